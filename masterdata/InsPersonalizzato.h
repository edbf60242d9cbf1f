#pragma once

// The personalised entry of one worker's chosen fields: the employer's list of up to 200 field numbers
// (CampiPer: data fields DP101-DP2000, mode 0; CampiPerVM: monthly variables VM1-VM999, mode 1), their
// descriptions, the picked worker's values of them, the marks of what changed and the save. KovFrmMultiIns
// shows it in its grid.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QString>
#include <QVariant>

#include <vector>

// A list row (IDDP, RigaModificata) and, for field n, its value (Valore, ValoreModificato). The row data of
// list row r live in entry r + 100 (mode 0) or r (mode 1), the value of field n in entry n.
struct DatoCampo {
    short IDDP = 0;   // 0: an empty row
    bool RigaModificata = false;
    QVariant Valore;   // text (codes, dates "dd/mm/yyyy"), double, or null (a monthly variable without value)
    bool ValoreModificato = false;
};

class InsPersonalizzato {
public:
    static constexpr int RigheElenco = 200;

    explicit InsPersonalizzato(short tipo = 0);

    short Tipo() const { return tipo_; }
    // The field numbers a list row may hold: 101..2000 in mode 0, 1..999 in mode 1.
    int minimo() const { return tipo_ == 0 ? 101 : 1; }
    int massimo() const { return tipo_ == 0 ? 2000 : 999; }
    bool valido(int n) const { return n >= minimo() && n <= massimo(); }

    // CaricaDescrizioni: the descriptions of the DP (CampiDP) or the names of the monthly variables (TeSCa).
    Esito CaricaDescrizioni(const Connessione& cn04);
    // CaricaCampiPer / CaricaCampiPerVM: the 200 list rows; numeri receives the text of column 1 of each row
    // ("0" for a null number). A VM above 999 stands on its row as 0 (see descrizioneRiga).
    Esito CaricaCampiPer(const Connessione& cn04, QStringList& numeri);
    // CaricaValoriDP / CaricaValoriVM: the worker's values. A table without the worker's row gives its fields
    // empty values; every value mark of the tables read is cleared. The list marks stay.
    Esito CaricaValori(const Connessione& cnArchivio, qint64 codice);

    // The description shown for field n: empty when none.
    QString descrizione(int n) const;
    // The text of column 2 of a row whose column 1 reads numero, as the load shows it.
    QString descrizioneRiga(int numero) const;
    // The display form of field n's value: codes and dates as held, numbers "#,##0.00000" (an empty text or
    // a null monthly variable: empty).
    QString testoValore(int n) const;

    DatoCampo& riga(int r) { return tipo_ == 0 ? dp_.at(r + 100) : vm_.at(r); }
    DatoCampo& campo(int n) { return tipo_ == 0 ? dp_.at(n) : vm_.at(n); }
    const DatoCampo& campo(int n) const { return tipo_ == 0 ? dp_.at(n) : vm_.at(n); }

    // A value typed over column 3 of field n: codes and dates as texts (an emptied date Null), numbers read the
    // Italian way (an empty box: 0 in mode 0, Null in mode 1). The value is marked.
    void impostaValore(int n, const QString& testo);

    // SalvaInsPerDP / SalvaInsPerVM: for each list row in order, a changed row number into the list table,
    // then the changed value of the field on it into the worker's row. Each statement on its own; the first that
    // fails ends the save, and the marks of what was not written stay.
    Esito Salva(const Connessione& cn04, const Connessione& cnArchivio, qint64 codice);

private:
    short tipo_;
    std::vector<QString> descrizioni_;
    std::vector<DatoCampo> dp_;   // 0..2000, used from 101
    std::vector<DatoCampo> vm_;   // 0..1000, used from 1
};
