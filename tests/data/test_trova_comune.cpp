/*
 * Tests TrovaComune, which looks up a municipality by name and province. By mode it returns the
 * code, postal code, name, rate, region or data date, and in some modes it asks the user to
 * confirm each candidate. It also tests RicercaComuni, which answers the same lookups over one
 * connection it keeps open. The fixture provides a small municipalities' database, and
 * Fake::messaggi supplies queued answers to the boxes and records every box shown. Further tests
 * cover a missing, empty or failing database, whose failure is told in one Italian box while the
 * previous value is kept, and lookups in the shipped database.
 */
#include "ComuniProva.h"

#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/TrovaComune.h"
#include "support/AmbienteProgramma.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using Servizi::Risposta;

namespace {

// The confirmation text for one candidate; a Null region leaves its line empty, as for MONTE.
QString domanda(const QString& comune, const QString& prov, const QString& codice, const QString& cap,
                const QString& regione)
{
    return u"Si conferma il dato trovato?\nComune: %1\nProv.: %2\nCodice: %3\nCAP: %4\nRegione: %5"_s.arg(
        comune, prov, codice, cap, regione);
}

const QString nonTrovato = u"Il dato non è stato trovato."_s;
// Out values start as this text so a case can tell "not written" from "written empty".
const QString intatto = u"intatto"_s;   // what out 1 and out 2 hold before the call

} // namespace

class TrovaComune_ : public AmbienteComuni {};

TEST_F(TrovaComune_, EveryModeWithTheUsersAnswers)
{
    struct Caso {
        const char* caso;
        short modo;
        QString comune, provincia;
        QList<Risposta> risposte;
        QString atteso;
        bool annullato;
        QStringList messaggi;   // every box, in order
        // Left at intatto, these assert that the mode does not touch that out value.
        QString altro1 = intatto, altro2 = intatto;
    };
    const QString prec = u"PREC"_s;
    const QString roma = domanda(u"ROMA"_s, u"RM"_s, u"H501"_s, u"00118"_s, u"LAZIO"_s);
    const QString monte = domanda(u"MONTE"_s, u"AA"_s, u"M002"_s, u"27041"_s, {});
    const QString montecalvo = domanda(u"MONTECALVO"_s, u"AA"_s, u"M001"_s, u"27040"_s, u"LOMBARDIA"_s);
    // What the cases show per mode. Mode 1 gives the code, mode 2 the postal code and mode 3 the
    // name in capitals, each after a Yes. Mode 4 gives the code, shows the rate in the box and
    // writes it to out 1 ("0" when Null). Modes 6 to 9 ask nothing: region; code with rate and
    // region; rate with the code in out 2; code only. Mode 20 gives the first postal code. Modes 1
    // to 4 match a trimmed, case-insensitive prefix; modes 6 and 9 need the exact name. % and _
    // match only themselves. Any refusal sets annullato; with no Yes the previous value comes
    // back.
    const Caso casi[] = {
        {"no province", 1, u"ROMA"_s, {}, {}, {}, false, {}},
        {"blank name", 1, u"  "_s, u"RM"_s, {}, {}, false, {}},
        {"one match, yes", 2, u"Rom"_s, u"RM"_s, {Risposta::Si}, u"00118"_s, false, {roma}},
        {"blanks around the name", 1, u"  roma "_s, u"RM"_s, {Risposta::Si}, u"H501"_s, false, {roma}},
        // The exact name comes first although it was stored after the longer one.
        {"no then yes", 1, u"MONTE"_s, u"AA"_s, {Risposta::No, Risposta::Si}, u"M001"_s, true, {monte, montecalvo}},
        {"no and no", 1, u"MONTE"_s, u"AA"_s, {Risposta::No, Risposta::No}, prec, true, {monte, montecalvo}},
        {"cancel at once", 1, u"MONTE"_s, u"AA"_s, {Risposta::Annulla}, prec, true, {monte}},
        {"name", 3, u"Sant'Angelo"_s, u"BB"_s, {Risposta::Si}, u"SANT'ANGELO"_s, false,
         {domanda(u"SANT'ANGELO"_s, u"BB"_s, u"S001"_s, u"82010"_s, u"CAMPANIA"_s)}},
        {"rate shown", 4, u"ROMA"_s, u"RM"_s, {Risposta::Si}, u"H501"_s, false, {roma + u"\nAliquota: 0,9"_s},
         u"0,9"_s},
        {"rate Null", 4, u"MONTE"_s, u"AA"_s, {Risposta::No, Risposta::Si}, u"M001"_s, true,
         {monte + u"\nAliquota: "_s, montecalvo + u"\nAliquota: 0,8"_s}, u"0,8"_s},
        {"rate Null, yes", 4, u"MONTE"_s, u"AA"_s, {Risposta::Si}, u"M002"_s, false, {monte + u"\nAliquota: "_s},
         u"0"_s},
        {"mode without a value", 10, u"ROMA"_s, u"RM"_s, {Risposta::Si}, {}, false, {roma}},
        {"mode without a value after a no", 0, u"MONTE"_s, u"AA"_s, {Risposta::No, Risposta::Si}, prec, true,
         {monte, montecalvo}},
        {"not found", 1, u"NAPOLI"_s, u"RM"_s, {}, {}, false, {nonTrovato}},
        {"other province", 2, u"ROMA"_s, u"MI"_s, {}, {}, false, {nonTrovato}},
        {"percent matches itself", 1, u"S%"_s, u"BB"_s, {}, {}, false, {nonTrovato}},
        {"underscore matches itself", 1, u"SAN_MARCO"_s, u"BB"_s, {}, {}, false, {nonTrovato}},
        {"first of three", 20, u"SAN"_s, u"BB"_s, {}, u"82012"_s, false, {}},
        {"first of none", 20, u"NAPOLI"_s, u"BB"_s, {}, {}, false, {}},
        {"data date", 5, {}, {}, {}, u"30/06/2025"_s, false, {}},
        {"region", 6, u"ROMA"_s, u"RM"_s, {}, u"12"_s, false, {}},
        {"region Null", 6, u"MONTE"_s, u"AA"_s, {}, {}, false, {}},
        {"exact, not a prefix", 6, u"ROM"_s, u"RM"_s, {}, {}, false, {}},
        {"code, rate, region", 7, u"ROMA"_s, u"RM"_s, {}, u"H501"_s, false, {}, u"0,9"_s, u"12"_s},
        {"code, Nulls", 7, u"MONTE"_s, u"AA"_s, {}, u"M002"_s, false, {}, {}, {}},
        {"rate", 8, u"ROMA"_s, u"RM"_s, {}, u"0,9"_s, false, {}, intatto, u"H501"_s},
        {"rate Null", 8, u"MONTE"_s, u"AA"_s, {}, u"0"_s, false, {}, intatto, u"M002"_s},
        {"rate, no row", 8, u"NAPOLI"_s, u"RM"_s, {}, u"0"_s, false, {}, intatto, {}},
        {"code", 9, u"MONTE"_s, u"AA"_s, {}, u"M002"_s, false, {}},
        {"code with an apostrophe", 9, u"sant'angelo"_s, u"BB"_s, {}, u"S001"_s, false, {}},
        {"code, no row", 9, u"NAPOLI"_s, u"RM"_s, {}, {}, false, {}},
    };
    // Each case starts with an empty box record and its own queued answers, so nothing carries
    // over between cases.
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.caso);
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().risposte = c.risposte;
        // Starting from the opposite of the expected value proves that TrovaComune writes
        // annullato in every case.
        bool annullato = !c.annullato;
        Valore altro1(intatto), altro2(intatto);
        EXPECT_EQ(TrovaComune(c.modo, c.comune, c.provincia, prec, annullato, &altro1, &altro2), c.atteso);
        EXPECT_EQ(annullato, c.annullato);
        EXPECT_EQ(Fake::messaggi().testi(), c.messaggi);
        // An answer left in the queue would mean fewer boxes were shown than the case expects.
        EXPECT_TRUE(Fake::messaggi().risposte.isEmpty());
        for (const auto& m : Fake::messaggi().mostrati) {
            EXPECT_EQ(m.icona, Servizi::Icona::Domanda);
            EXPECT_TRUE(m.titolo.isEmpty());
            // Only the not-found box offers OK alone; every confirmation offers Yes, No and
            // Cancel. All boxes use the question icon and no title.
            EXPECT_EQ(m.pulsanti, m.testo == nonTrovato ? Servizi::Pulsanti::Ok : Servizi::Pulsanti::SiNoAnnulla);
        }
        EXPECT_EQ(altro1.toString(), c.altro1);
        EXPECT_EQ(altro2.toString(), c.altro2);
        // TrovaComune opens and closes its own connection, so none is left after a call.
        EXPECT_EQ(ConnessioniAperteSu(PercorsoComuni()), 0);
    }
}

TEST_F(TrovaComune_, OutValuesAreOptional)
{
    bool annullato = true;
    // The out pointers default to none; mode 8 still returns the rate and clears annullato.
    EXPECT_EQ(TrovaComune(8, u"ROMA"_s, u"RM"_s, {}, annullato), u"0,9"_s);
    EXPECT_FALSE(annullato);
    Fake::messaggi().rispondi(Risposta::Si);
    // Mode 4 asks for confirmation, so one Yes is queued.
    EXPECT_EQ(TrovaComune(4, u"ROMA"_s, u"RM"_s, {}, annullato), u"H501"_s);
}

TEST_F(TrovaComune_, UnreadableDatabaseKeepsThePreviousValue)
{
    bool annullato = false;
    // Without a name nothing is opened, so nothing is said.
    ASSERT_TRUE(QFile::remove(PercorsoComuni()));
    // With no name, TrovaComune returns a null string, not the previous value, and opens nothing.
    EXPECT_EQ(TrovaComune(1, {}, u"RM"_s, u"H501"_s, annullato), QString());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // With a name, the missing file is reported by the opening's box and the previous value comes
    // back.
    EXPECT_EQ(TrovaComune(1, u"ROMA"_s, u"RM"_s, u"H501"_s, annullato), u"H501"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"in procedure GetADOcn of Modulo UtilDatabase"_s));

    // A database without the municipalities: the common error box.
    QFile vuoto(PercorsoComuni());
    // An empty file opens as a database without a Comuni table, so the failure comes from the
    // lookup. It is shown in the common error box with the critical icon.
    ASSERT_TRUE(vuoto.open(QIODevice::WriteOnly));
    vuoto.close();
    Fake::messaggi().mostrati.clear();
    EXPECT_EQ(TrovaComune(20, u"ROMA"_s, u"RM"_s, u"00118"_s, annullato), u"00118"_s);
    // Mode 5 needs no name, yet it reaches the same failing lookup and also keeps the previous
    // value.
    EXPECT_EQ(TrovaComune(5, {}, {}, u"01/01/2020"_s, annullato), u"01/01/2020"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
    EXPECT_TRUE(Fake::messaggi().mostrati.at(0).testo.startsWith(u"Errore: "_s));
    EXPECT_TRUE(Fake::messaggi().mostrati.at(0).testo.endsWith(u"\nTrovaComune of UtilDatabase"_s));
    EXPECT_EQ(Fake::messaggi().mostrati.at(0).icona, Servizi::Icona::Critico);
    EXPECT_EQ(ConnessioniAperteSu(PercorsoComuni()), 0);
}

// What the disk or the share did to the municipalities' database, memory short, a file SQLite cannot open: the box of
// the opening (GetADOcn's) or the one of the lookup's read (the common box) keeps its frame, and its description
// says in the program's words what happened to which file, never in SQLite's English. The file is named once: by the
// last line of GetADOcn's box, within the common box's description.
TEST_F(TrovaComune_, AFailureOfTheDatabaseIsSaidInItalianNamingTheFile)
{
    // The file appears in native separators, and the check at the end of the loop requires it
    // exactly once per box.
    const QString file = QDir::toNativeSeparators(PercorsoComuni());
    const QString apertura = u"Error -2147467259 ("_s;
    const QString finale = u") in procedure GetADOcn of Modulo UtilDatabase\n"_s + PercorsoComuni();
    const QString lettura = u"\nTrovaComune of UtilDatabase"_s;
    const QString rimasto = u": il file è rimasto com'è. "_s;
    const QString disco = u"Errore di lettura o scrittura del disco o della cartella condivisa che contiene il file "_s
                          + file + rimasto + u"Verificare il disco o la connessione alla cartella condivisa, poi "
                                             u"ripetere l'operazione."_s;
    const QString memoria = u"Memoria del computer insufficiente per leggere o scrivere il file "_s + file + rimasto
                            + u"Chiudere gli altri programmi aperti, poi ripetere l'operazione."_s;
    const QString nonAperto = u"Impossibile aprire il file "_s + file + u" o un file temporaneo nella cartella "_s;
    const QString discoApertura = u"Errore di lettura o scrittura del disco o della cartella condivisa: il file è "_s
                                  u"rimasto com'è. Verificare il disco o la connessione alla cartella condivisa, poi "
                                  u"ripetere l'operazione.)"_s;
    const QString memoriaApertura = u"Memoria del computer insufficiente: il file è rimasto com'è. Chiudere gli altri "_s
                                    u"programmi aperti, poi ripetere l'operazione.)"_s;
    const QString nonApertoApertura = u"Impossibile aprire il file o un file temporaneo nella cartella "_s;
    struct Caso {
        const char* caso;
        int codice;       // what SQLite meets reading the file
        qint64 daByte;    // 0: from the opening on; a page on: the opening reads, the lookup does not
        QString inizio;   // the box's frame and its description
        QString fine;
    };
    // With daByte 0 every read fails, so the opening fails and GetADOcn's frame wraps the
    // description. From 4096 on, the opening's reads succeed and the lookup fails. The common box
    // then starts with SQLite's numeric code: 266 for a read error, 7 for no memory, 14 for cannot
    // open.
    const Caso casi[] = {
        {"a read error at the opening", SQLITE_IOERR_READ, 0, apertura + discoApertura, finale},
        {"no memory at the opening", SQLITE_NOMEM, 0, apertura + memoriaApertura, finale},
        {"a file it cannot open at the opening", SQLITE_CANTOPEN, 0, apertura + nonApertoApertura, finale},
        {"a read error in the lookup", SQLITE_IOERR_READ, 4096, u"Errore: 266 - "_s + disco, lettura},
        {"no memory in the lookup", SQLITE_NOMEM, 4096, u"Errore: 7 - "_s + memoria, lettura},
        {"a file it cannot open in the lookup", SQLITE_CANTOPEN, 4096, u"Errore: 14 - "_s + nonAperto, lettura},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.caso);
        Fake::messaggi().mostrati.clear();
        bool annullato = false;
        // The simulated failure is set just for this lookup and cleared right after, so later
        // cases and tests read normally.
        AttesaArchivi::SimulaErroreLettura(u"TirvoComuni.mdb"_s, c.codice, c.daByte);
        const QString dato = TrovaComune(2, u"ROMA"_s, u"RM"_s, u"00118"_s, annullato);
        AttesaArchivi::SimulaErroreLettura({});
        EXPECT_EQ(dato, u"00118"_s);
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        const QString testo = Fake::messaggi().ultimo();
        EXPECT_TRUE(testo.startsWith(c.inizio)) << testo.toStdString();
        EXPECT_TRUE(testo.endsWith(c.fine)) << testo.toStdString();
        EXPECT_EQ(testo.count(file), 1) << testo.toStdString();
        // Neither SQLite's own English text for the code nor the word "database" may appear.
        EXPECT_FALSE(testo.contains(QString::fromUtf8(sqlite3_errstr(c.codice)))) << testo.toStdString();
        EXPECT_FALSE(testo.contains(u"database"_s)) << testo.toStdString();
    }
}

// The lookups of a long run give what TrovaComune gives for every mode that asks nothing, however the name and the
// province are written, with the database opened once.
TEST_F(TrovaComune_, ALongRunAnswersAsEachLookup)
{
    // Names cover case, blanks, prefixes, wildcards, an apostrophe, a null string and names with
    // no row; provinces include lower case, a trailing blank and a null string.
    const QStringList nomi = {u"ROMA"_s, u"roma"_s,        u" Roma "_s,      u"ROM"_s,    u"MONTE"_s,  u"monte"_s,
                              u"Mont"_s, u"SAN"_s,         u"san m"_s,       u"S%"_s,     u"SAN_MARCO"_s,
                              u"sant'angelo"_s, u"NAPOLI"_s, QString(),     u"CORTO"_s,  u"FRANCIA"_s};
    const QStringList province = {u"RM"_s, u"rm"_s, u"AA"_s, u"BB"_s, u"bb"_s, u"CC"_s, u"EE"_s, u"MI"_s, QString(),
                                  u"RM "_s};
    RicercaComuni ricerca;
    for (const short modo : {ModoComune::Regione, ModoComune::CodiceAliquotaRegione, ModoComune::Aliquota,
                             ModoComune::CodiceEsatto, ModoComune::PrimoCAP})
        for (const QString& nome : nomi)
            for (const QString& provincia : province) {
                SCOPED_TRACE(u"%1 [%2] [%3]"_s.arg(modo).arg(nome, provincia).toStdString());
                bool annullatoUno = true, annullatoRun = true;
                Valore uno1(intatto), uno2(intatto), run1(intatto), run2(intatto);
                // Each lookup runs twice, once alone and once through the long-run object.
                // Null-ness is compared separately because QString equality treats null and empty
                // as equal.
                const QString atteso = TrovaComune(modo, nome, provincia, u"PREC"_s, annullatoUno, &uno1, &uno2);
                const QString dato = ricerca.trova(modo, nome, provincia, u"PREC"_s, annullatoRun, &run1, &run2);
                EXPECT_EQ(dato, atteso);
                EXPECT_EQ(dato.isNull(), atteso.isNull());
                EXPECT_EQ(annullatoRun, annullatoUno);
                EXPECT_EQ(run1.toString(), uno1.toString());
                EXPECT_EQ(run2.toString(), uno2.toString());
                EXPECT_EQ(run1.isNull(), uno1.isNull());
                EXPECT_EQ(run2.isNull(), uno2.isNull());
            }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    // The long-run object still holds its single connection, which shows it opened the database
    // once for all the lookups.
    EXPECT_EQ(ConnessioniAperteSu(PercorsoComuni()), 1);
}

TEST_F(TrovaComune_, ALongRunWithoutTheDatabaseSaysSoOnce)
{
    ASSERT_TRUE(QFile::remove(PercorsoComuni()));
    RicercaComuni ricerca;
    bool annullato = false;
    // All three lookups return the previous value; the missing file is reported on the first only.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ricerca.trova(ModoComune::PrimoCAP, u"ROMA"_s, u"RM"_s, u"00118"_s, annullato), u"00118"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"in procedure GetADOcn of Modulo UtilDatabase"_s));
}

class TrovaComuneSpedito : public AmbienteProgramma {};

// This fixture uses the shipped municipalities' database, so these are its real values.
TEST_F(TrovaComuneSpedito, ShippedMunicipalities)
{
    bool annullato = false;
    EXPECT_EQ(TrovaComune(9, u"ROMA"_s, u"RM"_s, {}, annullato), u"H501"_s);
    EXPECT_EQ(TrovaComune(20, u"ROMA"_s, u"RM"_s, {}, annullato), u"00118"_s);
    EXPECT_EQ(TrovaComune(9, u"SANT'ANGELO A CUPOLO"_s, u"BN"_s, {}, annullato), u"I277"_s);
    EXPECT_EQ(TrovaComune(5, {}, {}, {}, annullato), u"31/12/2024"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}
