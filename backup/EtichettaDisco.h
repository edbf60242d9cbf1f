#pragma once

// The disk label beside a backup set: NNNcopia.txt, one record of 41 bytes in cp1252 with no line end.

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct EtichettaDisco {
    static constexpr int Lunghezza = 41;

    QString UtenteCopia;     // 2: the user number, "01"
    QString TipoCopia;       // 4: "1000" transitory, "2000" yearly, "0001".."0015" the month of a monthly copy
    QString DataOraCopia;    // 20: "dd/mm/yyyy hh:nn:ss" and a blank
    QString VersioneCopia;   // 15: "000.000.00" and blanks

    // The 41 bytes: each field padded with blanks or cut to its length.
    QByteArray record() const;
    // Reads a record; a short one reads as padded with blanks.
    static EtichettaDisco daRecord(const QByteArray& record);

    // The kind as the number TipoCopia begins with (0 when none).
    int tipo() const;

    // Date, time and version of a write.
    void timbra(const QDateTime& adesso, const QString& versioneProgramma);
};

// "2.0.3" as the label writes it: "002.000.03".
QString VersioneEtichetta(const QString& versioneProgramma);
