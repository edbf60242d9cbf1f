#pragma once

// The pay-item picker: the items of the calculation system (TeSCa), codes "000".

#include "controls/PickerTabella.h"

class IOSistCal : public PickerTabella {
    Q_OBJECT
    Q_PROPERTY(int CodVoce READ CodVoce WRITE setCodVoce)
    Q_PROPERTY(QString Voce READ Voce WRITE setVoce)

public:
    explicit IOSistCal(QWidget* parent = nullptr);

    // Reloads and picks the first item. Ope (1 wait for an inserted code, 2 for a removed one) and Cod are kept;
    // one query already sees every committed change, so nothing waits.
    Esito AggiornaLista(const Connessione& Glob04, int Ope = 0, int Cod = 0);
    // Remembers the host, loads through its connection (used during the call only) and picks the first item,
    // which calls the host's Form_Requery.
    Esito Init(const Connessione& Glob04, QObject* Frm);
    int CodVoce() const { return scelta_.codice(); }
    // Picks the listed item of that code and opens the guard; an unlisted code changes nothing.
    void setCodVoce(int codice);
    // The picked description, without " - " and the code.
    QString Voce() const { return scelta_.descrizione(); }
    // A whole description item ("DESCRIPTION - 007") picks that item; any other text changes nothing.
    void setVoce(const QString& testo);

private:
    int ope_ = 0;
    int cod_ = 0;
};
