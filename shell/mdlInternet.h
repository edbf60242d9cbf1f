#pragma once

// The information and update site: its pages open in the desktop's browser, and the update check asks it
// for a newer version. The query the site receives is scrambled with the date; the site decodes it, so the
// scramble stays byte-exact, and it hides nothing.

#include "Versione.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The version texts come from TestiDellaVersione (Versione.h).

// The version the program says it is: the build's one, unless a test has set another.
QString& VersioneImpostata();
QString VersioneInUso();

// The sum of the character codes of today's date as "dd/MM/yyyy" (the clock service).
short ChiaveData();
// The number in upper-case hexadecimal without leading zeros, its digits reversed.
QString HexInvertito(short numero);
QString InvertiTesto(const QString& testo);
// Each character's cp1252 code plus the date sum, as HexInvertito, one after the other.
QString CodificaParametri(const QString& testo);

// "?STR=" and the scrambled "&IDAPP=41&VER=" + the site's version text.
QString QueryPagina(const QString& versioneSito);
// The address of a page of the table (0 to 4, 11); "" for any other number.
QString IndirizzoPagina(short pagina, const QString& server, const QString& query);

// How long the update check waits for the site, in milliseconds, before it gives up.
int& TempoMassimoAggiornamenti();

// The first row of a recordset persisted as XML: field names in the schema's order with their values (a
// missing attribute is ""). Nothing when the text is not such a recordset or has no row.
struct RigaRecordset {
    QStringList campi;
    QStringList valori;
    QString valore(const QString& campo) const;
};
std::optional<RigaRecordset> PrimaRigaRecordset(const QByteArray& xml);

// Opens page `pagina` of the site in the browser, or runs the update check (page 11). The server address is
// the setting ServerIPAdress of `applicazione`; `indirizzo` is the address of page 100. `termina` ends the
// program after an accepted offer.
void ApriPaginaWeb(short pagina, const QString& indirizzo, const QString& applicazione,
                   const std::function<void()>& termina = {});
