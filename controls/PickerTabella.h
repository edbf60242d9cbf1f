#pragma once

// The table pickers of an employer's archive 04 (IOSistCal, IOTabPer, IOTabFil, IOTabSer): the two-list pattern
// of the employer picker over one code table read on the host's connection. Description items are the trimmed
// description, " - " and the code item; rows with a Null code give no item. IOTabFil shows the code list only.

#include "controls/ControlloQuorid.h"
#include "controls/IOSelErog.h"
#include "data/Database.h"
#include "platform/Esito.h"

#include <QPointer>
#include <QString>

class QComboBox;

class PickerTabella : public ControlloQuorid {
    Q_OBJECT
public:
    const SceltaCodiceNome& scelta() const { return scelta_; }

protected:
    // cifre: digits of the code items; query: code in its first column, description in its second (if any).
    PickerTabella(QWidget* parent, int cifre, const QString& query, bool conDescrizioni);

    // Reads the rows into the lists (nothing picked; the guard as it is); on failure the lists are empty and
    // the error comes back. With sede the head office "000" heads the codes.
    Esito carica(const Connessione& cn, bool sede = false);
    // Opens the guard and picks the first code, if there is one (a pick calls the host).
    void scegliPrimo();
    // The first item when the code is 0 or below, else the item of the code; the guard opens. False (and
    // nothing changes) when there is no such item.
    bool scegliCodiceOPrimo(int codice, const QString& proprieta);
    void sincronizza();

    // IOTabPer and IOTabSer. Cerca_AggLista: loads (azzera: the code becomes 0 first), opens the guard and picks
    // the first code.
    Esito cercaAggLista(const Connessione& cn, bool azzera);
    // Sel_Agglista: the guard opens, then the item of the code is picked; nothing for an unlisted code.
    void selAgglista(int codice);
    // CodTab / CodRiga written: the item of the code is picked with the guard as it is; nothing for an
    // unlisted code.
    void scriviCodice(int codice, const QString& proprieta);

    SceltaCodiceNome scelta_;
    QPointer<QObject> host_;

private:
    void richiamaHost();

    QString query_;
    bool conDescrizioni_;
    QComboBox* cerca_[2] = {nullptr, nullptr};
    quint64 revisioneMostrata_ = ~quint64(0);
};
