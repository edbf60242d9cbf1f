#pragma once

// A page file as read for the preview and the printer: its commands and its page list. The list has one
// entry per "#endpage" command; an entry's number is the count of "#startpage" commands read up to it, and
// its orientation is the one in force at its end (the job's, changed by the orientation keywords in order).

#include "printing/LinguaggioStampa.h"

#include "platform/Esito.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class LavoroStampa;

struct VocePagina {
    qint32 numero = 0;         // the page's number (32 bits: a long print's labels never wrap)
    short orientamento = 1;    // 1 portrait, 2 landscape
    qsizetype fine = 0;        // index of its "#endpage" among the commands
};

class DocumentoStampa {
public:
    DocumentoStampa() = default;
    explicit DocumentoStampa(const QByteArray& contenuto, short orientamentoIniziale = 1);

    // Reads a page file; an error when it cannot be read.
    static Risultato<DocumentoStampa> Leggi(const QString& percorso, short orientamentoIniziale = 1);

    const QList<PrnScript::Comando>& comandi() const { return comandi_; }
    const QList<VocePagina>& pagine() const { return pagine_; }
    int numeroPagine() const { return static_cast<int>(pagine_.size()); }
    // The page list's texts: each entry's number in plain decimal.
    QStringList etichette() const;

    // A picture that cannot be drawn is reported once per document.
    void segnalaImmagineMancante(const QString& percorso) const;

    // The print's title: the job's name in a printer's queue and the name a PDF copy is offered under.
    const QString& titolo() const { return titolo_; }
    void impostaTitolo(const QString& titolo) { titolo_ = titolo; }

private:
    QList<PrnScript::Comando> comandi_;
    QList<VocePagina> pagine_;
    std::shared_ptr<QSet<QString>> immaginiSegnalate_ = std::make_shared<QSet<QString>>();
    QString titolo_;
};

// After the last page of a job: closes the page file and reads its pages. Nothing (after its message) when
// the job failed, the file cannot be read, or it holds no page ("Non ci sono pagine da stampare!" unless
// avvisaSenzaPagine is false: the run has said why already).
std::optional<DocumentoStampa> ApriAnteprima(LavoroStampa& lavoro, bool avvisaSenzaPagine = true);
std::optional<DocumentoStampa> ApriAnteprima();
