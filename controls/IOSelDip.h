#pragma once

// The worker picker of the windows that show one worker at a time: the employer picker's two lists over
// the workers of archive 04 ("ROSSI MARIO - 00012"), and a search box that picks by code or by name.

#include "controls/IOSelErog.h"

class QLineEdit;

// The workers of AnaDP in code order; Tipo true keeps only those whose flst is true. The name part is the
// surname, a blank and the first name (each "" when Null).
Risultato<QList<VoceScelta>> LeggiDipendenti(const Connessione& cn, bool Tipo);

// The search of the box: a text that reads as a number picks the worker of that code; any other text is a
// Like pattern on the name part (apostrophes left out on both sides; no wildcard is added). A hit is a
// pick; false when nothing matches.
bool CercaDipendente(SceltaCodiceNome& scelta, const QString& testo);

class IOSelDip : public ControlloQuorid {
    Q_OBJECT
    Q_PROPERTY(int CodDipendente READ CodDipendente WRITE setCodDipendente)
    Q_PROPERTY(QString Dipendente READ Dipendente WRITE setDipendente)

public:
    explicit IOSelDip(QWidget* parent = nullptr);

    // Loads the lists only: nothing is picked and the host is not called.
    Esito CaricaLista(const Connessione& Glob04, bool Tipo);
    // Reloads and picks the first worker. Ope and Cod are kept as in the employer picker; nothing waits.
    Esito AggiornaLista(const Connessione& Glob04, bool Tipo, int Ope = 0, int Cod = 0);
    // Remembers the host, loads through its connection (used during the call only) and picks the first
    // worker, which calls the host's Form_Requery before returning.
    Esito Init(const Connessione& Glob04, QObject* Frm, bool Tipo);
    // Rewrites the current name item after a rename; no pick, no host call.
    void AggDip(int Cod, const QString& Cogd, const QString& Nomd);

    int CodDipendente() const;
    // Picks the listed worker of that code; a code that is not listed changes nothing.
    void setCodDipendente(int codice);
    QString Dipendente() const;
    void setDipendente(const QString& testo);

    const SceltaCodiceNome& scelta() const { return scelta_; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    Esito carica(const Connessione& cn, bool tipo);
    void cercaDallaCasella();
    void sincronizza();
    void richiamaHost();

    SceltaCodiceNome scelta_{5, true};
    QFrame* coolBar_ = nullptr;
    QComboBox* cerca_[2] = {nullptr, nullptr};
    QLineEdit* tx_ = nullptr;
    quint64 revisioneMostrata_ = ~quint64(0);
    QPointer<QObject> host_;
    int ope_ = 0;
    int cod_ = 0;
};
