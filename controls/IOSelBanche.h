#pragma once

// The bank picker: one sorted choose-only list `Cerca` of the banks of an archive 04 (TabBanche), the entry
// "00 - Da anagrafica eroganti" (code 0) for the bank of the employer's master data, or both. It opens its own
// connection to the archive for each load and reports a pick with ChangeBanche.

#include "controls/ControlloQuorid.h"
#include "controls/Quorid.h"

#include <QString>
#include <QStringList>

class QComboBox;

class IOSelBanche : public ControlloQuorid {
    Q_OBJECT
    Q_PROPERTY(int CodBanca READ CodBanca WRITE setCodBanca)

public:
    explicit IOSelBanche(QWidget* parent = nullptr);

    // Loads the list again with the stored sede and Path04; no pick, the guard as it is. A failure shows its
    // box and keeps the items read so far.
    void CaricaLista();
    // The same as Init.
    void AggiornaLista(int Erogante, int sede, const QString& Path04) { Init(Erogante, sede, Path04); }
    // Stores the arguments (Erogante plays no part in loading; sede as Quorid::e_lista, any other value not 0 as
    // sedeANCHE), loads, opens the guard and picks the first entry, which raises ChangeBanche.
    void Init(int Erogante, int sede, const QString& Path04);
    int CodBanca() const { return codBanca_; }
    // Above 0 the listed bank of that code, else the first entry; the guard opens. Nothing changes when there is
    // no such entry.
    void setCodBanca(int codice);

    const QStringList& voci() const { return voci_; }
    int corrente() const { return corrente_; }

    // The code of an entry: the number before " - ".
    static int codiceDiVoce(const QString& voce);

signals:
    void ChangeBanche();

private:
    void aggiungi(const QString& voce);
    void scegli(int indice);
    void mostra();

    QComboBox* cerca_ = nullptr;
    QStringList voci_;
    int corrente_ = -1;
    bool guardia_ = false;
    int codBanca_ = 0;
    int sede_ = Quorid::sedeNO;
    int erogante_ = 0;
    QString path04_;
};
