/*
 * Writes the municipalities test database. ArchiviDP::crea makes the two tables, and the comuniQ
 * view is created from its catalogue text. The nine rows are then inserted in the order listed,
 * followed by the single update row.
 */
#include "ComuniProva.h"

#include "ArchiviDP.h"

#include "data/TrovaComune.h"
#include "schema/Catalogo.h"

#include <QDate>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace ComuniProva {

void crea(const QString& percorso)
{
    const Connessione cn = ArchiviDP::crea(percorso, u"TirvoComuni.mdb"_s, {u"Comuni"_s, u"Aggiornamento"_s});
    // The lookup result is dereferenced unchecked because ArchiviDP::crea has already thrown if
    // the catalogue lacks this database.
    const Catalogo::Vista* vista = Catalogo::TrovaDatabase(u"TirvoComuni.mdb"_s)->vista(u"comuniQ"_s);
    if (!vista)
        throw std::runtime_error("comuniQ missing from the catalogue");
    ArchiviDP::esegui(cn, Catalogo::SqlCreaVista(*vista));

    // Typed nulls: a string one for the text columns and a double one for Aliquota, so each column
    // gets Null.
    const QVariant nullo(QMetaType::fromType<QString>());
    const QVariant nessuna(QMetaType::fromType<double>());
    const QList<QVariantList> righe = {
        {u"MONTECALVO"_s, u"AA"_s, u"M001"_s, u"27040"_s, u"03"_s, u"LOMBARDIA"_s, 0.8},
        {u"MONTE"_s, u"AA"_s, u"M002"_s, u"27041"_s, nullo, nullo, nessuna},
        {u"ROMA"_s, u"RM"_s, u"H501"_s, u"00118"_s, u"12"_s, u"LAZIO"_s, 0.9},
        {u"SANT'ANGELO"_s, u"BB"_s, u"S001"_s, u"82010"_s, u"15"_s, u"CAMPANIA"_s, nessuna},
        {u"SAN MARCO"_s, u"BB"_s, u"S002"_s, u"82011"_s, u"15"_s, u"CAMPANIA"_s, nessuna},
        {u"SAN GIORGIO"_s, u"BB"_s, u"S003"_s, u"82012"_s, u"15"_s, u"CAMPANIA"_s, nessuna},
        {u"MILANO"_s, u"MI"_s, u"F205"_s, u"20121"_s, u"03"_s, u"LOMBARDIA"_s, 0.8},
        {u"CORTO"_s, u"CC"_s, u"K12"_s, u"00000"_s, u"01"_s, u"PIEMONTE"_s, nessuna},
        {u"FRANCIA"_s, u"EE"_s, u"Z110"_s, nullo, nullo, nullo, nessuna},
    };
    for (const QVariantList& r : righe)
        ArchiviDP::esegui(cn,
                          u"INSERT INTO Comuni (Comune, Provincia, Codice, CAP, CodReg, Regione, Aliquota) "
                          u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                          r);
    ArchiviDP::esegui(cn, u"INSERT INTO Aggiornamento (Aggiornamento) VALUES (?)"_s, {QDate(2025, 6, 30)});
}

} // namespace ComuniProva

void AmbienteComuni::SetUp()
{
    // The base set-up runs first, and only then is the database written at PercorsoComuni.
    AmbienteTest::SetUp();
    ComuniProva::crea(PercorsoComuni());
}
