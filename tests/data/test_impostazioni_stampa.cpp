/*
 * Tests the readers of print settings in data/ImpostazioniStampa.h against an ArchSet.mdb rebuilt
 * for each case, with its GlobSetup table as the catalogue defines it. LeggiCaratteriStampa fills
 * the font sizes and bold from sn1, sn2 and o3; LeggiImpostazioniStampa fills two logo scales and
 * sn4, sn5 and o6. Every case writes its row followed by a second row of other values, so the
 * results show that only the first row is read. With no rows the outputs keep the caller's values;
 * a missing file or column gives an error and no message.
 */
#include "data/Database.h"
#include "data/ImpostazioniStampa.h"
#include "schema/Catalogo.h"
#include "support/AmbienteTest.h"

#include <QDir>
#include <QFile>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A GlobSetup row: column -> value (an invalid QVariant is Null; columns not named stay Null).
using RigaGlob = QList<QPair<QString, QVariant>>;
const QVariant Null;

class ImpostazioniStampa_ : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        // Points DirDati at the fixture's Dati folder, the folder archSet() builds on.
        DirDati = percorso(u"Dati"_s);
        QDir().mkpath(DirDati);
    }

    QString archSet() const { return QDir(DirDati).filePath(u"ArchSet.mdb"_s); }

    // ArchSet.mdb with GlobSetup as the catalogue defines it, holding the given rows.
    void creaArchSet(const QList<RigaGlob>& righe)
    {
        // Removing the old file drops the previous case's table and rows; an empty file is then
        // written for the connection to open.
        QFile::remove(archSet());
        QFile f(archSet());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        Connessione cn = ApriConnessione(archSet());
        ASSERT_TRUE(cn.aperta());
        const Catalogo::Tabella* t = Catalogo::TrovaDatabase(u"ArchSet.mdb"_s)->tabella(u"GlobSetup"_s);
        ASSERT_TRUE(cn.esegui(Catalogo::SqlCreaTabella(*t)));
        for (const RigaGlob& riga : righe) {
            QStringList colonne, segnaposto;
            QVariantList valori;
            for (const auto& [colonna, valore] : riga) {
                colonne << colonna;
                segnaposto << u"?"_s;
                // An invalid value is bound as a null double, so the column is written as SQL
                // NULL.
                valori << (valore.isValid() ? valore : QVariant(QMetaType::fromType<double>()));
            }
            ASSERT_TRUE(cn.esegui(
                u"INSERT INTO GlobSetup (%1) VALUES (%2)"_s.arg(colonne.join(u','), segnaposto.join(u',')), valori));
        }
    }
};

} // namespace

TEST_F(ImpostazioniStampa_, CaratteriDallaPrimaRiga)
{
    struct Caso {
        RigaGlob riga;
        short dimensione, seconda;
        bool grassetto;
    };
    // Both sizes are rounded to whole numbers and must lie between 7 and 12, else they become 7.
    // For example, 12.5 rounds to 12 and stays, 12.6 rounds to 13 and falls back to 7, and 6.5
    // rounds to 6 and becomes 7. An o3 of -1 gives no bold; 0 or Null gives bold.
    const QList<Caso> casi = {
        {{{u"sn1"_s, 14}, {u"sn2"_s, 10}, {u"o3"_s, -1}}, 7, 10, false},
        {{{u"sn1"_s, 10}, {u"sn2"_s, 12}, {u"o3"_s, 0}}, 10, 12, true},
        {{{u"sn1"_s, Null}, {u"sn2"_s, Null}, {u"o3"_s, Null}}, 7, 7, true},
        {{{u"sn1"_s, 7}, {u"sn2"_s, 6}, {u"o3"_s, 0}}, 7, 7, true},
        // A whole number by the runtime's rounding (half to even), then the range.
        {{{u"sn1"_s, 12.5}, {u"sn2"_s, 6.5}}, 12, 7, true},
        {{{u"sn1"_s, 12.6}, {u"sn2"_s, 6.6}}, 7, 7, true},
        {{{u"sn1"_s, -3}, {u"sn2"_s, 1e12}}, 7, 7, true},
    };
    for (const Caso& c : casi) {
        // The second row, which would give 11, 11 and no bold, is never read.
        creaArchSet({c.riga, {{u"sn1"_s, 11}, {u"sn2"_s, 11}, {u"o3"_s, -1}}});
        // Starting from 99 shows that each output is written.
        short dimensione = 99, seconda = 99;
        bool grassetto = false;
        ASSERT_TRUE(LeggiCaratteriStampa(dimensione, seconda, grassetto));
        const auto riga = c.riga.first().second.toString().toStdString();
        EXPECT_EQ(dimensione, c.dimensione) << riga;
        EXPECT_EQ(seconda, c.seconda) << riga;
        EXPECT_EQ(grassetto, c.grassetto) << riga;
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(ImpostazioniStampa_, ScaleDelLogoEOpzioni)
{
    struct Caso {
        QString logo;
        RigaGlob riga;
        float prima, seconda, sn4, sn5;
        bool o6;
    };
    const RigaGlob valori = {{u"sn3"_s, 12}, {u"sn4"_s, 20}, {u"sn5"_s, 9.5}, {u"o6"_s, -1}};
    // The logo's bare name, in any letter case, or that name after '\immagini\', sets the scales
    // to 14.4 and 5 whatever sn3 holds; any other logo puts sn3 in both. Null columns fall back to
    // 14.4 for sn3, 17 for sn4, 13 for sn5 and false for o6; an o6 of -1 gives true.
    const QList<Caso> casi = {
        {u"\\IMMAGINI\\INAILLOGO.GIF"_s, valori, 14.4f, 5.0f, 20, 9.5f, true},
        {u"\\immagini\\inaillogo.gif"_s, valori, 14.4f, 5.0f, 20, 9.5f, true},
        {u"InailLogo.Gif"_s, valori, 14.4f, 5.0f, 20, 9.5f, true},
        {u""_s, valori, 12, 12, 20, 9.5f, true},
        {u"\\immagini\\altro.gif"_s, valori, 12, 12, 20, 9.5f, true},
        // The logo's name only, not a path ending in it.
        {u"c:\\immagini\\inaillogo.gif"_s, valori, 12, 12, 20, 9.5f, true},
        {u""_s, {{u"sn3"_s, Null}, {u"sn4"_s, Null}, {u"sn5"_s, Null}, {u"o6"_s, Null}}, 14.4f, 14.4f, 17, 13, false},
        {u"inaillogo.gif"_s, {{u"o6"_s, 0}}, 14.4f, 5.0f, 17, 13, false},
    };
    for (const Caso& c : casi) {
        // This second row holds other values and is never read.
        creaArchSet({c.riga, {{u"sn3"_s, 1}, {u"sn4"_s, 1}, {u"sn5"_s, 1}, {u"o6"_s, 0}}});
        float prima = -1, sn4 = -1, sn5 = -1, seconda = -1;
        // o6 starts opposite to the expected value, so leaving it untouched fails the check.
        bool o6 = !c.o6;
        ASSERT_TRUE(LeggiImpostazioniStampa(prima, sn4, sn5, seconda, c.logo, o6));
        const auto logo = c.logo.toStdString();
        EXPECT_FLOAT_EQ(prima, c.prima) << logo;
        EXPECT_FLOAT_EQ(seconda, c.seconda) << logo;
        EXPECT_FLOAT_EQ(sn4, c.sn4) << logo;
        EXPECT_FLOAT_EQ(sn5, c.sn5) << logo;
        EXPECT_EQ(o6, c.o6) << logo;
    }
}

TEST_F(ImpostazioniStampa_, SenzaRigheLeUsciteRestanoQuelleDelChiamante)
{
    creaArchSet({});
    float prima = 1, sn4 = 2, sn5 = 3, seconda = 4;
    bool o6 = true;
    ASSERT_TRUE(LeggiImpostazioniStampa(prima, sn4, sn5, seconda, u"inaillogo.gif"_s, o6));
    EXPECT_EQ(std::vector<float>({prima, sn4, sn5, seconda}), std::vector<float>({1, 2, 3, 4}));
    EXPECT_TRUE(o6);
    short dimensione = 30, seconda2 = 31;
    bool grassetto = false;
    ASSERT_TRUE(LeggiCaratteriStampa(dimensione, seconda2, grassetto));
    EXPECT_EQ(dimensione, 30);
    EXPECT_EQ(seconda2, 31);
    EXPECT_FALSE(grassetto);
}

// The caller says the failure once: the readers show nothing and give the opening's error, the file named as missing.
TEST_F(ImpostazioniStampa_, ArchSetMancanteDaErroreSenzaBox)
{
    float prima = 1, sn4 = 2, sn5 = 3, seconda = 4;
    bool o6 = false;
    const Esito impostazioni = LeggiImpostazioniStampa(prima, sn4, sn5, seconda, {}, o6);
    short dimensione = 30, seconda2 = 31;
    bool grassetto = false;
    const Esito caratteri = LeggiCaratteriStampa(dimensione, seconda2, grassetto);
    for (const Esito& e : {impostazioni, caratteri}) {
        ASSERT_FALSE(e);
        // The error carries the archive's path, and its description text names that file as not
        // found.
        EXPECT_EQ(e.errore().archivio, archSet());
        const QString testo = TestoErroreSqlite(e.errore(), FormaErrore::Descrizione);
        EXPECT_TRUE(testo.contains(u"Impossibile trovare il file '%1'"_s.arg(archSet()))) << testo.toStdString();
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(prima, 1);
    EXPECT_EQ(dimensione, 30);
}

TEST_F(ImpostazioniStampa_, UnaColonnaMancanteDaErroreSenzaBox)
{
    QFile f(archSet());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Connessione cn = ApriConnessione(archSet());
    // GlobSetup lacks o3 here: the reader fails with a description naming the missing column and
    // leaves its outputs as they were.
    ASSERT_TRUE(cn.esegui(u"CREATE TABLE GlobSetup (sn1 FLOAT, sn2 FLOAT)"_s));
    ASSERT_TRUE(cn.esegui(u"INSERT INTO GlobSetup VALUES (10, 10)"_s));
    short dimensione = 30, seconda = 31;
    bool grassetto = false;
    const Esito e = LeggiCaratteriStampa(dimensione, seconda, grassetto);
    EXPECT_FALSE(e);
    EXPECT_TRUE(e.descrizione().contains(u"o3"_s)) << e.descrizione().toStdString();
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(dimensione, 30);
}
