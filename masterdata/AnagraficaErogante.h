#pragma once

// The employer master-data row (AnaErog) as the employer window shows it: which box holds which column, how
// each box is judged, reading the row of one employer and writing back only the columns the user changed.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace AnagraficaErogante {

// One input box of the window: its family (the validator's field type), its index in the family, its column.
struct Casella {
    QString famiglia;   // "CF", "DT", "TM", "TN", "TX"
    int indice = 0;
    QString colonna;
    int lunghezza = 0;  // the box's maximum length
    bool obbligatoria = false;

    QString nome() const { return famiglia + u'(' + QString::number(indice) + u')'; }
};

// Every box of the "Generali" tab, in the order of the recolouring (CF, DT, TM, TN, TX; index order).
const QList<Casella>& Caselle();
// The box of a family and index; null when the window has none.
const Casella* TrovaCasella(const QString& famiglia, int indice);

// The attribute procedures: 0 required; 1 and 2 as each family defines them (DT: 1 special False, 2 Tipo 0;
// TM: 1 the maximum length; TN: 1 Tipo = the maximum length, 2 and 3 the range, 0).
QVariant Attributo(const QString& famiglia, int indice, int attributo);

// The columns beside the boxes: sex, import layout, and the save stamp.
inline const QString ColonnaSesso = QStringLiteral("Sess");
inline const QString ColonnaTracciato = QStringLiteral("n14");
// The archive version label, which the schema upgrade reads: shown, never written by the window.
inline const QString ColonnaVersione = QStringLiteral("s20");
// Every column the window shows (the boxes, sex and layout), and those it may write (all but the version).
QStringList ColonneLette();
QStringList ColonneModificabili();

// The import layout option selected by the text of Tracciato: its value when it lies between 1 and 6, else 0
// ("Nessuno").
int OpzioneTracciato(const QString& testo);

// The employer's row as texts by column name (a Null as ""); nothing when no row has the code.
Risultato<std::optional<QHash<QString, QString>>> LeggiErogante(const Connessione& cn, int codice);

// Writes the changed columns (only those of ColonneModificabili) with the user and the day of the save in one
// bound UPDATE of the employer's row. An empty text is stored as Null in n14 and as "" elsewhere. A row that
// no longer exists is an error: nothing was saved.
Esito SalvaErogante(const Connessione& cn, int codice, const QHash<QString, QString>& modifiche, const QString& utente,
                    const QDate& giorno);

} // namespace AnagraficaErogante
