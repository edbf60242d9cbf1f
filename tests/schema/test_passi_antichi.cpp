/*
 * Checks the registered upgrade steps of the driver table TabellaPassi. Each step with a callable
 * is run on files shaped as the previous step's label, and its result must have the shape of its
 * own label. A second run must then leave every file byte-identical. On current templates every
 * step, run twice, must change nothing. Further tests check data effects of single steps, missing
 * archives (NonFatto with no message), and a failure that keeps the archive and names the employer
 * and the step.
 */
#include "data/Database.h"
#include "schema/Catalogo.h"
#include "schema/PassiAntichi.h"
#include "schema/SchemaArchivio.h"

#include "AmbientePassi.h"
#include "FormaCatalogo.h"
#include "support/FormeAllaVersione.h"
#include "support/ImprontaArchivio.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace AggiornaVersioni;

namespace {

class PassiAntichiTest : public AmbientePassi {
protected:
    QList<QPair<QString, QString>> fileDelPasso(const Passo& p) const;
    using AmbientePassi::esegui;
    // The using-declaration keeps the base class's esegui overloads visible beside this one, which
    // runs a Passo's callable.
    EsitoPasso esegui(const Passo& p) { return esegui(p.esegui); }
};

// An AnaDP as an archive older than step 1.8 had it: Numa a wide text before other columns, no M1.
const QStringList anaDPVecchia = {
    u"DROP TABLE AnaDP"_s,
    u"CREATE TABLE AnaDP (CodDipendente INTEGER, Cogn VARCHAR(30), Numa VARCHAR(255), Cap2 VARCHAR(5), "
    u"Pev2 VARCHAR(2), Pcf2 VARCHAR(4), Pca2 VARCHAR(4), Nome VARCHAR(30), CONSTRAINT PrimaryKey PRIMARY KEY "
    u"(CodDipendente))"_s,
    u"INSERT INTO AnaDP VALUES (1, 'Rossi', 'A-17', '00100', 'RM', 'H501', 'H501', 'Mario')"_s,
    u"INSERT INTO AnaDP VALUES (2, 'Bianchi', '123456789012345', '20100', 'MI', 'F205', 'F205', 'Anna')"_s,
    u"INSERT INTO AnaDP VALUES (3, 'Verdi', NULL, NULL, NULL, NULL, NULL, 'Luca')"_s,
};

} // namespace

TEST_F(PassiAntichiTest, RegisteredInTheDriverTable)
{
    // Counts the steps that have a predecessor and a threshold below 1.85: each must have a
    // callable, and there must be exactly 9.
    int n = 0;
    for (const Passo& p : TabellaPassi())
        if (p.precedente && p.soglia < 1.85f) {
            EXPECT_TRUE(static_cast<bool>(p.esegui)) << p.nome.toStdString();
            ++n;
        }
    EXPECT_EQ(n, 9);
}

// The files a step may change: the archives it names and the employers database.
QList<QPair<QString, QString>> PassiAntichiTest::fileDelPasso(const Passo& p) const
{
    // Pairs each archive's catalogue template name with its file, and adds ArchErog.mdb last.
    QList<QPair<QString, QString>> out;   // catalogue database, file
    for (int n : p.archivi)
        out << qMakePair(Catalogo::ModelloArchivio(n), arc(n));
    out << qMakePair(u"ArchErog.mdb"_s, erog());
    return out;
}

// Every registered step, on the files in the shape of the label just below its own: the result has the
// shape of its label (tables, columns in order, declared types, NOT NULL, defaults, keys, seed rows), and a
// second run changes nothing. The employers database, which holds what the general blocks made as well,
// changes only through the steps that work on it.
TEST_F(PassiAntichiTest, EachStepTurnsTheShapeBelowItsLabelIntoTheShapeAtIt)
{
    const QList<Passo>& passi = TabellaPassi();
    // The employers database's version table is the driver's, not the step's.
    const auto senzaVersione = [](QStringList l) {
        l.removeIf([](const QString& x) { return x.startsWith(u"Versione "_s); });
        return l;
    };
    int provati = 0;
    for (int i = 0; i < passi.size(); ++i) {
        const Passo& p = passi.at(i);
        if (!p.esegui)
            continue;
        SCOPED_TRACE(p.nome.toStdString());
        // The shape to start from is the label of the previous entry in the table, or "0" for the
        // first.
        const QString sotto = i == 0 ? u"0"_s : passi.at(i - 1).etichetta;
        // Only steps with a nonzero flag, or Aggiorna2_0205, may change the employers database.
        // For every other step it must stay byte-identical.
        const bool suErog = p.flag != 0 || p.nome == u"Aggiorna2_0205"_s;
        const auto file = fileDelPasso(p);
        QStringList impronte;
        for (const auto& [database, percorso] : file) {
            ASSERT_TRUE(copiaAllaVersione(database, sotto, percorso)) << percorso.toStdString();
            impronte << impronta(percorso);
        }
        EXPECT_EQ(esegui(p), EsitoPasso::Fatto);
        for (int k = 0; k < file.size(); ++k) {
            const auto& [database, percorso] = file.at(k);
            if (database == u"ArchErog.mdb"_s && !suErog) {
                EXPECT_EQ(impronta(percorso), impronte.at(k)) << "employers database changed";
            } else {
                const QStringList ottenuta = senzaVersione(forma(percorso));
                const QStringList attesa = senzaVersione(forma(formaAllaVersione(database, p.etichetta)));
                if (ottenuta != attesa)
                    ADD_FAILURE() << database.toStdString() << ":\n" << differenze(attesa, ottenuta).toStdString();
            }
            // Fingerprints are retaken after the first run, so that the second run is checked
            // against the first run's result.
            impronte[k] = impronta(percorso);
        }
        EXPECT_EQ(esegui(p), EsitoPasso::Fatto);
        for (int k = 0; k < file.size(); ++k)
            EXPECT_EQ(impronta(file.at(k).second), impronte.at(k)) << file.at(k).first.toStdString();
        ++provati;
    }
    EXPECT_GE(provati, 9);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'|').toStdString();
}

// Current archives (the templates) already hold every change: every registered step, run twice in table
// order, is done and touches nothing.
TEST_F(PassiAntichiTest, CurrentArchivesPassUnchanged)
{
    QStringList file;
    // Each archive is copied in the shape of the program's own label, with the employers database
    // listed last.
    for (int n : {4, 5, 6, 7, 8, 9, 10, 24}) {
        ASSERT_TRUE(copiaAllaVersione(Catalogo::ModelloArchivio(n), GeneratoreModelli::EtichettaProgramma(), arc(n)));
        file << arc(n);
    }
    file << erog();
    // Step 2.0205 blanks an empty representative and sex: give employer 1 its blanks first.
    {
        Connessione cn = ApriConnessione(file.last());
        ASSERT_TRUE(cn.esegui(u"UPDATE AnaErog SET Sess = ' ', selr = ' '"_s));
        cn.chiudi();
    }
    QStringList prima;
    for (const QString& f : file)
        prima << impronta(f);
    // Two full rounds in table order. Every file must end byte-identical and no message may be
    // shown.
    for (int giro = 0; giro < 2; ++giro)
        for (const Passo& p : TabellaPassi())
            if (p.esegui) {
                EXPECT_EQ(esegui(p), EsitoPasso::Fatto) << p.nome.toStdString();
            }
    for (int k = 0; k < file.size(); ++k)
        EXPECT_EQ(impronta(file.at(k)), prima.at(k)) << file.at(k).toStdString();
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'|').toStdString();
}

TEST_F(PassiAntichiTest, Step1_5CopiesTheTemplateRows)
{
    ASSERT_TRUE(copiaAllaVersione(u"TirvoGen4.mdb"_s, u"1.4"_s, arc(4)));
    EXPECT_EQ(esegui(Aggiorna1_5), EsitoPasso::Fatto);
    Connessione& cn = apri(4);
    // The template is attached as "m", so that each table's row count can be compared with the
    // template's in a single connection.
    ASSERT_TRUE(cn.attacca(percorso(u"programma/TirvoGen4.mdb"_s), u"m"_s));
    for (const QString& t :
         {u"TabIRPEFTFR"_s, u"TabDM10"_s, u"TabOrdEla"_s, u"TabCodTR"_s, u"TabDate"_s, u"CampiPerVM"_s})
        EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM "_s + t), conta(cn, u"SELECT COUNT(*) FROM m."_s + t))
            << t.toStdString();
    EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM CampiPerVM"_s), 200);
    EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM TabFiliali"_s), 0);
}

TEST_F(PassiAntichiTest, Step1_7And1_72MakeTheOccupationalTables)
{
    ASSERT_TRUE(copiaAllaVersione(u"TirvoGen4.mdb"_s, u"1.6"_s, arc(4)));
    EXPECT_EQ(esegui(Aggiorna1_7), EsitoPasso::Fatto);
    Connessione& cn = apri(4);
    // formaFile gives one line per column and a final key line, so 25 + 1 means 25 columns. After
    // step 1.72 it gives only "-" for TabO1MA and TabO1MB, and TabO1M has 124 columns keyed on
    // Nuri.
    const QStringList a = formaFile(cn, u"TabO1MA"_s), b = formaFile(cn, u"TabO1MB"_s);
    EXPECT_EQ(a.size(), 25 + 1);
    EXPECT_EQ(a.last(), u"key Nuri,CodDipendente"_s);
    EXPECT_EQ(a.at(6), u"DP052 bit"_s);
    EXPECT_EQ(b.size(), 101 + 1);
    EXPECT_EQ(b.at(2), u"DP468 double"_s);
    EXPECT_EQ(b.at(3), u"DP1002 single"_s);
    cn.chiudi();
    EXPECT_EQ(esegui(Aggiorna1_72), EsitoPasso::Fatto);
    apri(4);
    EXPECT_EQ(formaFile(cn_, u"TabO1MA"_s), QStringList{u"-"_s});
    EXPECT_EQ(formaFile(cn_, u"TabO1MB"_s), QStringList{u"-"_s});
    const QStringList o = formaFile(cn_, u"TabO1M"_s);
    EXPECT_EQ(o.size(), 124 + 1);
    EXPECT_EQ(o.last(), u"key Nuri"_s);
}

TEST_F(PassiAntichiTest, Step1_2NumbersTheRatesTable)
{
    ASSERT_TRUE(copiaAllaVersione(u"TirvoGen4.mdb"_s, u"0"_s, arc(4)));
    QStringList s;
    // Twelve rates with scan = 100, 200, …, 1200.
    for (int i = 1; i <= 12; ++i)
        s << u"INSERT INTO TabIRPEF VALUES (%1, 1, 2, 3, 4)"_s.arg(i * 100);
    sql(4, s);
    EXPECT_EQ(esegui(Aggiorna1_2), EsitoPasso::Fatto);
    Connessione& cn = apri(4);
    // 87 = the 12 original rows renumbered as NuTa 1 with Nuri = scan / 100, plus 75 zero rows
    // (NuTa 2 to 6 times Nuri 1 to 15, 5 × 15).
    EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM TabIRPEF"_s), 87);
    EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM TabIRPEF WHERE NuTa = 1 AND Nuri * 100 = scan"_s), 12);
    EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM TabIRPEF WHERE NuTa BETWEEN 2 AND 6 AND Nuri BETWEEN 1 AND 15 "
                        u"AND scan = 0 AND scme = 0 AND iman = 0 AND imme = 0 AND perc = 0"_s),
              75);
    EXPECT_EQ(formaFile(cn, u"TabIRPEF"_s).last(), u"key NuTa,Nuri"_s);
    cn.chiudi();
    const QString dopo = impronta(arc(4));
    EXPECT_EQ(esegui(Aggiorna1_2), EsitoPasso::Fatto);
    EXPECT_EQ(impronta(arc(4)), dopo);
}

TEST_F(PassiAntichiTest, Step1_8KeepsNumaValuesAnd1_804EmptiesOnlyTheSecondAddress)
{
    sql(4, anaDPVecchia);
    EXPECT_EQ(esegui(Aggiorna1_800), EsitoPasso::Fatto);
    Connessione& cn = apri(4);
    // Step 1.800 moves Numa to the end as text(15). It keeps all three values, including the
    // 15-character one and the null.
    EXPECT_EQ(formaFile(cn, u"AnaDP"_s), (QStringList{u"CodDipendente long"_s, u"Cogn text(30)"_s, u"Cap2 text(5)"_s,
                                                      u"Pev2 text(2)"_s, u"Pcf2 text(4)"_s, u"Pca2 text(4)"_s,
                                                      u"Nome text(30)"_s, u"Numa text(15)"_s, u"key CodDipendente"_s}));
    QStringList numa;
    EXPECT_TRUE(cn.leggi(u"SELECT Numa FROM AnaDP ORDER BY CodDipendente"_s, {}, [&](const QVariantList& r) {
        numa << (r.value(0).isNull() ? u"<null>"_s : r.value(0).toString());
        return true;
    }));
    EXPECT_EQ(numa, (QStringList{u"A-17"_s, u"123456789012345"_s, u"<null>"_s}));
    cn.chiudi();
    const QString dopo = impronta(arc(4));
    EXPECT_EQ(esegui(Aggiorna1_800), EsitoPasso::Fatto);
    EXPECT_EQ(impronta(arc(4)), dopo);

    EXPECT_EQ(esegui(Aggiorna1_804), EsitoPasso::Fatto);
    apri(4);
    // Step 1.804 empties only the four second-address columns in all three rows, while code,
    // surname, Numa and name keep their values.
    EXPECT_EQ(conta(cn_, u"SELECT COUNT(*) FROM AnaDP WHERE Cap2 IS NULL AND Pev2 IS NULL AND Pcf2 IS NULL "
                         u"AND Pca2 IS NULL"_s),
              3);
    EXPECT_EQ(conta(cn_, u"SELECT COUNT(*) FROM AnaDP WHERE (CodDipendente, Cogn, Numa, Nome) IN (VALUES "
                         u"(1, 'Rossi', 'A-17', 'Mario'), (2, 'Bianchi', '123456789012345', 'Anna'))"_s),
              2);
}

TEST_F(PassiAntichiTest, Step1_6AddsMissingKeysAndReportsDuplicates)
{
    // Primary keys are removed from CodiciDP and DateDP, and DateDP is given a duplicate worker 5.
    // Archive 6 does not exist.
    ASSERT_TRUE(SchemaArchivio::EliminaChiavePrimaria(apri(5), u"CodiciDP"_s));
    ASSERT_TRUE(SchemaArchivio::EliminaChiavePrimaria(cn_, u"DateDP"_s));
    ASSERT_TRUE(cn_.esegui(u"INSERT INTO DateDP (CodDipendente) VALUES (5), (5)"_s));
    cn_.chiudi();
    ASSERT_FALSE(QFileInfo::exists(arc(6)));
    EXPECT_EQ(esegui(Aggiorna1_6), EsitoPasso::Fatto);
    apri(5);
    // CodiciDP gets its key back. DateDP, which cannot be keyed because of the duplicate, ends
    // with an empty key line and a single "Errore: 3022" message naming DATEDP.
    EXPECT_EQ(formaFile(cn_, u"CodiciDP"_s).last(), u"key CodDipendente"_s);
    EXPECT_EQ(formaFile(cn_, u"DateDP"_s).last(), u"key "_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: 3022 - "_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"DATEDP"_s));
}

TEST_F(PassiAntichiTest, MissingArchives)
{
    ASSERT_FALSE(QFileInfo::exists(arc(24)));
    // Step 1.4 still counts as done without archive 24. Without archive 4, steps 1.2 and 1.800 are
    // not done, and no message is shown.
    EXPECT_EQ(esegui(Aggiorna1_4), EsitoPasso::Fatto);
    ASSERT_TRUE(QFile::remove(arc(4)));
    EXPECT_EQ(esegui(Aggiorna1_2), EsitoPasso::NonFatto);
    EXPECT_EQ(esegui(Aggiorna1_800), EsitoPasso::NonFatto);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

// A failure part-way leaves the archive as it was and names the employer and the step.
TEST_F(PassiAntichiTest, FailureOnEmployer7)
{
    // Employer 7's archive 4 gets the old AnaDP plus a trigger that aborts every update. Step
    // 1.800 must fail and leave the file byte-identical, with one message ending in "Erogante 007
    // - Aggiorna1_800".
    contesto_.codErog = 7;
    ASSERT_TRUE(CopiaSicura(percorso(u"programma/TirvoGen4.mdb"_s), arc(4)));
    sql(4, anaDPVecchia
               + QStringList{u"CREATE TRIGGER Blocca BEFORE UPDATE ON AnaDP "
                             u"BEGIN SELECT RAISE(ABORT, 'bloccato'); END"_s});
    const QByteArray prima = contenuto(arc(4));
    EXPECT_EQ(esegui(Aggiorna1_800), EsitoPasso::Fallito);
    EXPECT_EQ(contenuto(arc(4)), prima);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s));
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nErogante 007 - Aggiorna1_800"_s))
        << Fake::messaggi().ultimo().toStdString();
}
