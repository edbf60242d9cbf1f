/*
 * Checks the tax-code functions. CalcolaCodiceFiscale builds a code from personal data, and
 * ControllaCodiceFiscale compares a given code with the one it builds, reporting through the fake
 * message box. FormaCodiceFiscale normalises a code, and TestaPresenzaCodFisc looks in the
 * workers' table of the global cnARC04 for another holder of a code. The verdict tests run on
 * AmbienteComuni, whose municipalities database at PercorsoComuni() they consult and one of them
 * removes. The holder test uses TestaPresenzaCodFisc_, which closes cnARC04 afterwards.
 */
#include "ComuniProva.h"

#include "data/CodiceFiscale.h"
#include "data/Database.h"
#include "data/TrovaComune.h"
#include "support/AmbienteTest.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

TEST(CalcolaCodiceFiscale, PartsOfTheCode)
{
    struct Caso {
        QString cognome, nome;
        QDate nascita;
        QString sesso, comune, atteso;
    };
    // In each expected code the month is a letter (A for January, T for December), and a woman's
    // day has 40 added, so 5 December gives T45 and 29 February 2000 gives B69. An invalid date
    // gives no code at all.
    const Caso casi[] = {
        {u"ROSSI"_s, u"MARIO"_s, QDate(1980, 1, 1), u"M"_s, u"H501"_s, u"RSSMRA80A01H501U"_s},
        {u"BIANCHI"_s, u"LAURA"_s, QDate(1985, 12, 5), u"F"_s, u"F205"_s, u"BNCLRA85T45F205L"_s},
        // The apostrophe is skipped; more than three consonants in the name take the 1st, 3rd and 4th.
        {u"D'ANGELO"_s, u"GIANFRANCO"_s, QDate(2005, 6, 30), u"M"_s, u"H501"_s, u"DNGGFR05H30H501O"_s},
        // Accented letters and blanks are skipped, lower case counts; "m" is a man.
        {u"Bù"_s, u"José Maria"_s, QDate(1999, 10, 31), u"m"_s, u"F205"_s, u"BXXJMR99R31F205A"_s},
        // A name without letters; one consonant and one vowel; "f" is a woman.
        {u"RE"_s, u"123"_s, QDate(2000, 2, 29), u"f"_s, u"H501"_s, u"REXXXX00B69H501A"_s},
        {u"DUPONT"_s, u"JEANNE"_s, QDate(1970, 8, 1), u"F"_s, u"Z110"_s, u"DPNJNN70M41Z110U"_s},
        // The municipality code goes in as it is.
        {u"RE"_s, u"MARIO"_s, QDate(1980, 1, 1), u"M"_s, u"K12"_s, u"REXMRA80A01K12L"_s},
        {u"ROSSI"_s, u"MARIO"_s, QDate(), u"M"_s, u"H501"_s, {}},
    };
    for (const Caso& c : casi) {
        const QString codice = CalcolaCodiceFiscale(c.cognome, c.nome, c.nascita, c.sesso, c.comune);
        EXPECT_EQ(codice, c.atteso) << c.cognome.toStdString();
        // Only a full 16-character code goes to VerificaCodiceFiscale: the three-character
        // municipality gives 15 characters and the invalid date an empty result.
        if (codice.size() == 16) {
            EXPECT_TRUE(VerificaCodiceFiscale(codice)) << codice.toStdString();
        }
    }
}

TEST(CalcolaCodiceFiscale, ControlLetterCountsOtherCharactersAsZero)
{
    // The code's 14th character is in an even position, where "0" counts 0; the 15th in an odd one, where "1"
    // counts 0: a "-" in either place gives the control letter of H501.
    for (const QString& comune : {u"H5-1"_s, u"H50-"_s})
        EXPECT_EQ(CalcolaCodiceFiscale(u"ROSSI"_s, u"MARIO"_s, QDate(1980, 1, 1), u"M"_s, comune),
                  u"RSSMRA80A01"_s + comune + u'U');
}

// An empty subclass gives these tests their own suite name while keeping AmbienteComuni's setup of
// the municipalities database.
class ControllaCodiceFiscale_ : public AmbienteComuni {};

TEST_F(ControllaCodiceFiscale_, VerdictsAndBoxes)
{
    struct Caso {
        const char* caso;
        // Whether ControllaCodiceFiscale may show a box; when it is false no case shows one,
        // whether for a mismatch or for an error.
        bool mostra;
        QString codice, cognome, nome, nascita, sesso, comune, provincia;
        bool atteso;
        QString box, titolo;   // empty box: nothing shown
    };
    const QString errori = u"Calcolo codice fiscale"_s;
    const QString rossi = u"RSSMRA80A01H501U"_s;
    // The pairs of faults show the order of the checks: a lower-case sex is refused before the bad
    // date is looked at, and a wrong municipality is reported before the bad sex. Names and places
    // are trimmed and their case ignored, the date needs two digits for day and month, and an
    // empty province passes.
    const Caso casi[] = {
        {"right", true, rossi, u"Rossi"_s, u"Mario"_s, u"01/01/1980"_s, u"M"_s, u" ROMA "_s, u" RM"_s, true, {}, {}},
        {"right, province not given", true, rossi, u"ROSSI"_s, u"MARIO"_s, u"01/01/1980"_s, u"M"_s, u"ROMA"_s, {},
         true, {}, {}},
        {"foreign state", true, u"DPNJNN70M41Z110U"_s, u"DUPONT"_s, u"JEANNE"_s, u"01/08/1970"_s, u"F"_s,
         u"FRANCIA"_s, u"EE"_s, true, {}, {}},
        {"date", true, rossi, u"ROSSI"_s, u"MARIO"_s, u"1/1/1980"_s, u"M"_s, u"ROMA"_s, u"RM"_s, false,
         u"Errore in data di nascita!"_s, errori},
        {"no such date", true, rossi, u"ROSSI"_s, u"MARIO"_s, u"30/02/1980"_s, u"M"_s, u"ROMA"_s, u"RM"_s, false,
         u"Errore in data di nascita!"_s, errori},
        {"surname", true, rossi, {}, u"MARIO"_s, u"01/01/1980"_s, u"M"_s, u"ROMA"_s, u"RM"_s, false,
         u"Errore in Cognome o Nome!"_s, errori},
        {"name", true, rossi, u"ROSSI"_s, u" "_s, u"01/01/1980"_s, u"M"_s, u"ROMA"_s, u"RM"_s, false,
         u"Errore in Cognome o Nome!"_s, errori},
        {"sex over the date", true, rossi, u"ROSSI"_s, u"MARIO"_s, u"x"_s, u"m"_s, u"ROMA"_s, u"RM"_s, false,
         u"Errore in sesso!"_s, errori},
        {"municipality over the sex", true, rossi, u"ROSSI"_s, u"MARIO"_s, u"01/01/1980"_s, u"X"_s, u"NAPOLI"_s,
         u"RM"_s, false, u"Errore in Comune o provincia di nascita!"_s, errori},
        {"province", true, rossi, u"ROSSI"_s, u"MARIO"_s, u"01/01/1980"_s, u"M"_s, u"ROMA"_s, u"MI"_s, false,
         u"Errore in Comune o provincia di nascita!"_s, errori},
        {"mismatch", true, rossi, u"ROSSI"_s, u"MARIA"_s, u"01/01/1980"_s, u"F"_s, u"ROMA"_s, u"RM"_s, false,
         u"Codice fiscale non congruo con dati anagrafici!\nCodice calcolato = RSSMRA80A41H501Y\n(C.F. Erogante)"_s,
         {}},
        {"letter case counts", true, u"rssmra80a01h501u"_s, u"ROSSI"_s, u"MARIO"_s, u"01/01/1980"_s, u"M"_s,
         u"ROMA"_s, u"RM"_s, false,
         u"Codice fiscale non congruo con dati anagrafici!\nCodice calcolato = RSSMRA80A01H501U\n(C.F. Erogante)"_s,
         {}},
        {"mismatch, silent", false, rossi, u"ROSSI"_s, u"MARIA"_s, u"01/01/1980"_s, u"F"_s, u"ROMA"_s, u"RM"_s,
         false, {}, {}},
        {"error, silent", false, rossi, u"ROSSI"_s, u"MARIO"_s, u"01/01/1980"_s, u"M"_s, u"NAPOLI"_s, u"RM"_s,
         false, {}, {}},
        {"code of three characters", true, u"REXMRA80A01K12LL"_s, u"RE"_s, u"MARIO"_s, u"01/01/1980"_s, u"M"_s,
         u"CORTO"_s, u"CC"_s, false, {}, {}},
        {"short code", true, u"RSSMRA80A01H501"_s, {}, {}, {}, {}, {}, {}, true, {}, {}},
    };
    // In the two last cases, a code shorter than 16 characters is accepted without any check, even
    // with every datum empty. A 16-character code whose computed one has 15 characters is refused
    // with no box, though mostra is true.
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.caso);
        // The fake keeps every box shown, so it is emptied before each case to count only that
        // case's boxes.
        Fake::messaggi().mostrati.clear();
        const auto esito = ControllaCodiceFiscale(c.mostra, c.codice, c.cognome, c.nome, c.nascita, c.sesso,
                                                  c.comune, c.provincia, u"(C.F. Erogante)"_s);
        // riuscito() tells that the check could run; a wrong code still succeeds, holding false.
        ASSERT_TRUE(esito.riuscito());
        EXPECT_EQ(*esito, c.atteso);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
        } else {
            // A fault or a mismatch shows exactly one box. A mismatch's text carries the computed
            // code and the last argument, with an empty title.
            ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
            const auto& m = Fake::messaggi().mostrati.first();
            EXPECT_EQ(m.testo, c.box);
            EXPECT_EQ(m.titolo, c.titolo);
            EXPECT_EQ(m.icona, Servizi::Icona::Avviso);
        }
        // Each call closes its connection to the municipalities database, whatever the verdict.
        EXPECT_EQ(ConnessioniAperteSu(PercorsoComuni()), 0);
    }
}

TEST_F(ControllaCodiceFiscale_, WithoutTheMunicipalitiesDatabase)
{
    // With the file gone, any lookup of a municipality has to open a database that is not there.
    ASSERT_TRUE(QFile::remove(PercorsoComuni()));
    // Nothing to check: no database needed, nothing shown.
    for (const QString& codice : {QString(), u"12345678903"_s}) {
        const auto esito = ControllaCodiceFiscale(true, codice, u"ROSSI"_s, u"MARIO"_s, u"01/01/1980"_s, u"M"_s,
                                                  u"ROMA"_s, u"RM"_s, {});
        ASSERT_TRUE(esito.riuscito());
        EXPECT_TRUE(*esito);
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // A code to check: the opening box, then an error for the caller, not a verdict.
    const auto esito = ControllaCodiceFiscale(true, u"RSSMRA80A01H501U"_s, u"ROSSI"_s, u"MARIO"_s,
                                              u"01/01/1980"_s, u"M"_s, u"ROMA"_s, u"RM"_s, {});
    EXPECT_FALSE(esito.riuscito());
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"in procedure GetADOcn of Modulo UtilDatabase"_s));
}

// Closes and resets the global cnARC04 after each test, before the base TearDown runs, so no later
// test finds the archive connection this one opened.
class TestaPresenzaCodFisc_ : public AmbienteTest {
protected:
    void TearDown() override
    {
        // Assigning a default Connessione after closing leaves cnARC04 no longer tied to this
        // test's file.
        cnARC04.chiudi();
        cnARC04 = Connessione();
        AmbienteTest::TearDown();
    }
};

// The form of a tax code drops every character that shows nothing, wherever it stands, and keeps every one that
// shows something, in capitals.
TEST(FormaCodiceFiscale, DropsWhatShowsNothingAndKeepsWhatShows)
{
    const QString codice = u"RSSMRA80A01H501U"_s;
    const struct {
        const char* nome;
        const char16_t* carattere;
    } invisibili[] = {
        {"soft hyphen", u"\u00ad"},
        {"zero-width space", u"\u200b"},
        {"zero-width joiner", u"\u200d"},
        {"word joiner", u"\u2060"},
        {"byte order mark", u"\ufeff"},
        {"tag", u"\U000E0041"},
        {"cancel tag", u"\U000E007F"},
        {"null", u"\x00"},
        {"tab", u"\t"},
        {"escape", u"\x1b"},
        {"delete", u"\x7f"},
        {"a C1 control", u"\x9c"},
        {"variation selector 1", u"\ufe00"},
        {"variation selector 16", u"\ufe0f"},
        {"variation selector 17", u"\U000E0100"},
        {"variation selector 256", u"\U000E01EF"},
        {"combining grapheme joiner", u"\u034f"},
        {"Hangul choseong filler", u"\u115f"},
        {"Hangul jungseong filler", u"\u1160"},
        {"Hangul filler", u"\u3164"},
        {"halfwidth Hangul filler", u"\uffa0"},
        {"no-break space", u"\u00a0"},
        {"ideographic space", u"\u3000"},
        {"line separator", u"\u2028"},
    };
    for (const auto& i : invisibili) {
        // A literal's null character ends it: the character is taken with its length.
        const QString c = i.carattere[0] == 0 ? QString(QChar(0)) : QString::fromUtf16(i.carattere);
        // Each invisible character goes in twice, at the start, after the sixth character or at
        // the end, with the part after it in lower case. The result must be the capitalised code
        // without it.
        for (const qsizetype dove : {0, 6, 16})
            EXPECT_EQ(FormaCodiceFiscale(codice.left(dove) + c + c + codice.mid(dove).toLower()), codice)
                << i.nome << " at " << dove;
    }
    // What shows something stays: a letter with its accent, a combining accent, a letter outside the first plane.
    EXPECT_EQ(FormaCodiceFiscale(u"rssmr\u00e0"_s), u"RSSMR\u00c0"_s);
    // A combining accent is not a letter but shows something, so it stays after the capitalised a.
    EXPECT_EQ(FormaCodiceFiscale(u"a\u0301"_s), u"A\u0301"_s);
    // A character outside the first plane, held as a surrogate pair, stays whole while the x after
    // it is capitalised.
    EXPECT_EQ(FormaCodiceFiscale(u"\U0001D400x"_s), u"\U0001D400X"_s);
}

TEST_F(TestaPresenzaCodFisc_, AnotherHolderOfTheCode)
{
    const QString percorsoArchivio = percorso(u"001ARC04.mdb"_s);
    {
        // An empty file is enough: SQLite opens it as a new database, and the table is made below.
        QFile f(percorsoArchivio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    cnARC04 = ApriConnessione(percorsoArchivio);
    ASSERT_TRUE(cnARC04.aperta());
    ASSERT_TRUE(cnARC04.esegui(u"CREATE TABLE AnaDP (CodDipendente INTEGER, Cofi VARCHAR(16) COLLATE NOCASE)"_s));
    // Workers 3 and 1 share a code. Worker 4 has Null and 7 an empty code, 6 has a code stored
    // with blanks in lower case, and 8 one with a soft hyphen inside.
    const QList<QVariantList> dipendenti = {{3, u"RSSMRA80A01H501U"_s},
                                            {1, u"RSSMRA80A01H501U"_s},
                                            {2, u"BNCLRA85T45F205L"_s},
                                            {4, QVariant(QMetaType::fromType<QString>())},
                                            {6, u"vrd gpp 90b02 l219 x"_s},
                                            {7, u""_s},
                                            {8, u"GLLMRC75\u00adC10F839K"_s}};
    for (const auto& d : dipendenti)
        ASSERT_TRUE(cnARC04.esegui(u"INSERT INTO AnaDP (CodDipendente, Cofi) VALUES (?, ?)"_s, d));

    struct Caso {
        qint32 dipendente;
        QString codice;
        qint32 atteso;
    };
    // The result is the CodDipendente of another worker holding the code, the lowest when several
    // do, and -1 when none does. The worker asked about never counts as a holder of his own code;
    // worker 5 is not in the table.
    const Caso casi[] = {
        {1, u"RSSMRA80A01H501U"_s, 3},
        {3, u"RSSMRA80A01H501U"_s, 1},
        {5, u"rssmra80a01h501u"_s, 1},   // compared without regard to case, the lowest code first
        {2, u"BNCLRA85T45F205L"_s, -1},  // the only holder
        {5, u"BNCLRA85T45F205L"_s, 2},
        {5, u"X'Y"_s, -1},
        // Both codes without their blanks and in capitals.
        {5, u"RSSMRA 80A01 H501U"_s, 1},
        {5, u"VRDGPP90B02L219X"_s, 6},
        {6, u"vrdgpp90b02l219x"_s, -1},
        {5, u"  "_s, -1},   // no code: nobody holds it, the workers without one least of all
        // Characters that show nothing go with the blanks, in the code asked and in the stored ones.
        {5, u"GLLMRC75C10F839K"_s, 8},
        {5, u"\u200bVRDGPP90B02\u2060L219X\ufeff"_s, 6},
        {5, u" \u200b "_s, -1},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(TestaPresenzaCodFisc(c.dipendente, c.codice), c.atteso) << c.dipendente << " " << c.codice.toStdString();
    // No lookup, whether it finds a holder or not, shows anything.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // Without the table the query fails. The result is -1, as when nobody holds the code, but one
    // box with an Ok button reports the error, naming the archive with native separators.
    ASSERT_TRUE(cnARC04.esegui(u"DROP TABLE AnaDP"_s));
    EXPECT_EQ(TestaPresenzaCodFisc(1, u"RSSMRA80A01H501U"_s), -1);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const auto& box = Fake::messaggi().mostrati.first();
    EXPECT_EQ(box.testo, u"Error 1 (Istruzione non eseguita sull'archivio %1: l'archivio non ha la struttura che il "
                         u"programma si aspetta, o l'istruzione non è valida.) in procedure TestaPresenzaCodFisc of "
                         u"Modulo Utilità"_s.arg(QDir::toNativeSeparators(cnARC04.percorso())));
    EXPECT_EQ(box.pulsanti, Servizi::Pulsanti::Ok);
}
