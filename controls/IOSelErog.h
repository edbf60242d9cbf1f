#pragma once

// The employer picker, and the two-list pattern it shares with the worker picker: a code list and a name
// list whose items end in the code, kept on the same row; a pick in either sets the code and the
// description and calls the host's Form_Requery.

#include "controls/ControlloQuorid.h"
#include "data/Database.h"
#include "platform/Esito.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QFrame;

// One row to list: the code and the name part of its name item.
struct VoceScelta {
    int codice = 0;
    QString nome;
};

// The two lists, their current items, the re-entry guard and the picks, without widgets. Items are kept
// sorted: codes by value, names by the name part (case aside) and then by code.
class SceltaCodiceNome {
public:
    enum Lista { Codici = 0, Nomi = 1 };

    // cifre: digits of the code items (3 for employers, 5 for workers). descrizioneIntera: the description
    // of a pick is the whole name item (workers) rather than the name without its code tail (employers).
    SceltaCodiceNome(int cifre, bool descrizioneIntera);

    QString voceCodice(int codice) const;                        // "007"
    QString voceNome(const QString& nome, int codice) const;     // "ACME SRL - 007"
    // The code at the end of a name item (after its last " - ").
    static int codiceDiVoceNome(const QString& voce);

    const QStringList& codici() const { return codici_; }
    const QStringList& nomi() const { return nomi_; }
    int correnteCodici() const { return correnteCodici_; }   // -1: none
    int correnteNomi() const { return correnteNomi_; }
    // Grows at every change of the items, so that a view knows when to rebuild.
    quint64 revisione() const { return revisione_; }

    int codice() const { return codice_; }
    QString descrizione() const { return descrizione_; }
    bool guardiaAperta() const { return guardia_; }

    // Replaces the items; nothing is current afterwards and the guard is left as it is.
    void carica(const QList<VoceScelta>& voci);
    // Adds a row's two items in sorted order; nothing is picked.
    void aggiungi(int codice, const QString& nome);
    // Removes the first code item and the first name item with that code.
    void rimuovi(int codice);
    // Rewrites the current name item with the given name and code; it stays current and becomes the
    // description. No pick, no host call.
    void rinominaCorrente(int codice, const QString& nome);

    // After a load by Init or AggiornaLista: opens the guard and picks the first code, if there is one.
    void scegliPrimo();
    // Makes the item of that list current, as the user's choice does: a pick.
    void scegli(Lista lista, int indice);
    // Selects by code: the code is stored, prima runs (the property's notification), then the first code item
    // of that value is picked (also when it is current already) and, with apri, the guard opens. False when no
    // item has the code: code, description and lists stay as they were and prima does not run.
    bool scegliCodice(int codice, const std::function<void()>& prima = {}, bool apri = true);
    // Stores a description and runs prima; then a text equal to a whole name item selects that item, as a pick.
    void impostaDescrizione(const QString& testo, const std::function<void()>& prima = {});

    // Makes the listed row of that code current again without a pick (the host does not hear); false when no
    // item has the code. nessuna: nothing current, code 0, no description.
    bool mostraCodice(int codice);
    void nessuna();

    // Opens the guard without a pick; stores a code without a pick (a reload that forgets the pick).
    void apriGuardia() { guardia_ = true; }
    void impostaCodice(int codice) { codice_ = codice; }
    // The first code item of that value, or -1.
    int indiceCodice(int codice) const;

    // Called at the end of every complete pick (the host's Form_Requery).
    std::function<void()> richiamaHost;

private:
    void scelta(Lista lista);
    void allinea(Lista lista);
    int posizioneNome(const QString& nome, int codice) const;

    int cifre_;
    bool descrizioneIntera_;
    QStringList codici_;
    QStringList nomi_;
    int correnteCodici_ = -1;
    int correnteNomi_ = -1;
    quint64 revisione_ = 0;
    bool guardia_ = false;
    int codice_ = 0;
    QString descrizione_;
};

// Shows the items and the current rows in the code and name combo boxes, raising none of their picks; the
// items are rebuilt only when their revision differs from the one shown.
void MostraScelta(const SceltaCodiceNome& scelta, QComboBox* const liste[2], quint64& revisioneMostrata);
// The band that fills a picker and carries its lists (its layout is a QHBoxLayout).
QFrame* CreaCoolBar(QWidget* controllo);
// Adds a picker's choose-only lists to its cool bar, named as given (the code list 1215 twips wide, the name
// list after it taking the rest), in the pickers' colour. The user's choice in list i is a pick of the
// scelta's list i, then mostra runs; liste receives the lists.
void CreaListeScelta(QWidget* controllo, QFrame* coolBar, SceltaCodiceNome& scelta, const QStringList& nomi,
                     QComboBox** liste, const std::function<void()>& mostra);
// The pickers' back colour (&H00FFC0FF) on a list or box.
void ColoraPicker(QWidget* controllo);

// The employers of the employers database (AnaErog), rows with a code only; a Null name is "".
Risultato<QList<VoceScelta>> LeggiErogatori(const Connessione& cn);

// The employer picker of the main toolbar.
class IOSelErog : public ControlloQuorid {
    Q_OBJECT
    Q_PROPERTY(int CodErogante READ CodErogante WRITE setCodErogante)
    Q_PROPERTY(QString Erogante READ Erogante WRITE setErogante)
    Q_PROPERTY(bool Enabled READ Enabled WRITE impostaEnabled)

public:
    explicit IOSelErog(QWidget* parent = nullptr);

    // Remembers the host, loads the employers through the host's connection (used during the call only)
    // and picks the first one, which calls the host's Form_Requery before returning.
    Esito Init(const Connessione& GlobDB, QObject* Frm);
    // Reloads and picks the first employer. Ope (1 wait for an inserted code, 2 for a deleted one) and Cod
    // are kept for the later loads; one query already sees every committed change, so nothing waits.
    Esito AggiornaLista(const Connessione& GlobDB, int Ope = 0, int Cod = 0);
    // Reloads and picks the employer of code Cod when it is still listed, else the first one (a single pick, so
    // the host hears once). True when Cod is current again.
    Risultato<bool> RicaricaLista(const Connessione& GlobDB, int Cod);
    // The employer of that code shown as current again, without a pick: the host has refused to open the one
    // just picked. False when it is not listed.
    bool MostraErogante(int Cod);
    // Reloads and shows the employer of code Cod as current without a pick (none when it is not listed): the
    // host has refused to open an employer no longer listed. True when Cod is shown.
    Risultato<bool> RicaricaMostrando(const Connessione& GlobDB, int Cod);
    // No employer shown as current, until the next pick.
    void AzzeraScelta();
    void DelErog(int Cod);
    void AddErog(int Cod, const QString& Erog);
    void AggErog(int Cod, const QString& Erog);

    int CodErogante() const;
    // Picks the listed employer of that code; a code that is not listed changes nothing.
    void setCodErogante(int codice);
    QString Erogante() const;
    void setErogante(const QString& testo);
    bool Enabled() const { return enabled_; }
    void impostaEnabled(bool abilitato);

    const SceltaCodiceNome& scelta() const { return scelta_; }

private:
    Esito carica(const Connessione& cn);
    void sincronizza();
    void richiamaHost();

    SceltaCodiceNome scelta_{3, false};
    QFrame* coolBar_ = nullptr;
    QComboBox* cerca_[2] = {nullptr, nullptr};
    quint64 revisioneMostrata_ = ~quint64(0);
    QPointer<QObject> host_;
    bool enabled_ = false;
    int ope_ = 0;
    int cod_ = 0;
};
