#include "data/Database.h"
#include "schema/Catalogo.h"
#include "schema/ControlloIndici.h"
#include "schema/GeneratoreModelli.h"
#include "support/AmbienteProgramma.h"

#include "support/FormeAllaVersione.h"
#include "support/ImprontaArchivio.h"   // forma, differenze

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace AggiornaVersioni;

namespace {

// A file of an installation the upgrade brings to today's shape.
struct File {
    QString database;      // its catalogue database
    QString relativo;      // its place in the program folder
    QString riferimento;   // today's file it must then equal, in the program folder
};

// The program folder's work database, the data folder's general databases and one employer's archives.
const QList<File>& fileInstallazione()
{
    static const QList<File> elenco = [] {
        QList<File> out = {{u"KovTMP.mdb"_s, u"KovTMP.mdb"_s, u"KovTMP.mdb"_s},
                           {u"ArchErog.mdb"_s, u"Dati/ArchErog.mdb"_s, u"Dati/ArchErog.mdb"_s},
                           {u"ArchSet.mdb"_s, u"Dati/ArchSet.mdb"_s, u"Dati/ArchSet.mdb"_s}};
        for (int n : {4, 5, 6, 7, 8, 9, 10, 24}) {
            const QString modello = Catalogo::ModelloArchivio(n);
            out.append({modello, u"Dati/001ARC%1.mdb"_s.arg(n, 2, 10, QLatin1Char('0')), modello});
        }
        return out;
    }();
    return elenco;
}

// A few rows of the user's, each in a table and columns every shape has. `s20` is the employer's label;
// `vuoti` gives the representative and sex that step 2.0205 blanks.
QStringList righeUtente(const QString& database, const QString& s20, bool vuoti)
{
    if (database == u"ArchErog.mdb"_s)
        return {u"DELETE FROM AnaErog"_s,
                u"INSERT INTO AnaErog (Codice, Rags, Debr, PiCf, Sess, selr, s20) VALUES (1, 'Rossi Spettacoli', "
                u"'ROSSI', '01234567890', %1, %2, '%3')"_s.arg(vuoti ? u"' '"_s : u"NULL"_s, vuoti ? u"' '"_s : u"''"_s,
                                                               s20)};
    if (database == u"KovTMP.mdb"_s)
        return {u"INSERT INTO Ordinamenti (CodDipendente, Liv1, Dipe) VALUES (2, 'A', 'Bianchi Anna')"_s};
    if (database == u"TirvoGen4.mdb"_s)
        return {u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, Cofi) VALUES (2, 'Bianchi', 'Anna', "
                u"'BNCNNA80A41F205X'), (3, 'Verdi', 'Luca', NULL)"_s,
                u"INSERT INTO TeSCa (Covo, Devo, Tipo) VALUES (5, 'Straordinario', 'A')"_s};
    if (database == u"TirvoGen5.mdb"_s)
        return {u"INSERT INTO CodiciDP (CodDipendente, DP101) VALUES (2, 'S')"_s,
                u"INSERT INTO NumDP01 (CodDipendente, DP301) VALUES (2, 1250.5)"_s};
    if (database == u"TirvoGen7.mdb"_s)
        return {u"INSERT INTO VarDP01 (CodDipendente, VM1) VALUES (2, 8)"_s};
    if (database == u"TirvoGen8.mdb"_s)
        return {u"INSERT INTO TabRisultati (CodDipendente) VALUES (2)"_s};
    if (database == u"TirvoGen9.mdb"_s)
        return {u"INSERT INTO GesPresenze (CodDipendente, Codi, tvmor, g01) VALUES (2, 10, 8, '8')"_s};
    if (database == u"TirvoGen10.mdb"_s)
        return {u"INSERT INTO ContPresenze (CodDipendente, Codi, tvmor, g02) VALUES (2, 'ORD', 8, '8')"_s};
    if (database == u"TirvoGen24.mdb"_s)
        return {u"INSERT INTO F24Erario (Peri, Cotr, Anno, Imde) VALUES ('01/2009', '1001', '2009', 150.25)"_s};
    return {};
}

bool eseguiIn(const QString& percorso, const QStringList& istruzioni)
{
    Connessione cn = ApriConnessione(percorso);
    // The test's own writes need not reach the disk before the next statement.
    bool ok = cn.aperta() && cn.esegui(u"PRAGMA synchronous = OFF"_s);
    for (const QString& s : istruzioni)
        if (ok && !cn.esegui(s)) {
            ADD_FAILURE() << percorso.toStdString() << ": " << s.toStdString();
            ok = false;
        }
    cn.chiudi();
    return ok;
}

// The shape a file is compared by; the key check's date is the run's own.
QStringList confronto(const QString& percorso)
{
    QStringList f = forma(percorso);
    f.removeIf([](const QString& x) { return x.startsWith(u"TestIndex rows "_s); });
    return f;
}

QString testo(const Connessione& cn, const QString& sql)
{
    QString out = u"<none>"_s;
    EXPECT_TRUE(cn.leggi(sql, {}, [&](const QVariantList& r) {
        out = r.value(0).isNull() ? u"<null>"_s : r.value(0).toString();
        return false;
    }));
    return out;
}

// The installation of employer 1, its files replaced by a test, and what they must equal at the end.
class AmbienteAggiornamento : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // Today's files as generated, before a test replaces them.
        ASSERT_TRUE(QDir().mkpath(percorso(u"oggi/Dati"_s)));
        for (const File& f : fileInstallazione()) {
            const QString oggi = percorso(u"oggi/"_s + f.riferimento);
            ASSERT_TRUE(QFile::exists(oggi) || QFile::copy(nelProgramma(f.riferimento), oggi)) << oggi.toStdString();
        }
    }
    void TearDown() override
    {
        chiudi();
        AmbienteProgramma::TearDown();
    }
    static void chiudi()
    {
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
        (void)ApriConnessioniERO(0);
    }
    QString nelProgramma(const QString& relativo) const { return QDir(cartellaProgramma()).filePath(relativo); }

    // The shape of today's file with the user's rows (the employer at the program's label); made once per process.
    QStringList riferimento(const File& f, bool vuoti)
    {
        static QHash<QString, QStringList> fatte;
        static QTemporaryDir dir;
        const QString chiave = f.relativo + (vuoti ? u"+"_s : u"-"_s);
        if (!fatte.contains(chiave)) {
            const QString copia = QDir(dir.path()).filePath(QString::number(fatte.size()));
            EXPECT_TRUE(QFile::copy(percorso(u"oggi/"_s + f.riferimento), copia));
            QFile::setPermissions(copia, QFile::permissions(copia) | QFileDevice::WriteOwner);
            eseguiIn(copia, righeUtente(f.database, GeneratoreModelli::EtichettaProgramma(), vuoti));
            fatte.insert(chiave, confronto(copia));
        }
        return fatte.value(chiave);
    }
    // What every file must equal, in the order of fileInstallazione(); with `vuoti` step 2.0205 has run.
    QList<QStringList> attese(bool vuoti)
    {
        QList<QStringList> out;
        for (const File& f : fileInstallazione())
            out << riferimento(f, vuoti);
        return out;
    }

    // Every file in the shape of `etichetta`, with the user's rows and the employer at that label.
    void installaAllaVersione(const QString& etichetta)
    {
        for (const File& f : fileInstallazione()) {
            const QString p = nelProgramma(f.relativo);
            ASSERT_TRUE(copiaAllaVersione(f.database, etichetta, p)) << p.toStdString();
            ASSERT_TRUE(eseguiIn(p, righeUtente(f.database, etichetta, false)));
        }
    }
    // Today's files, with the user's rows and the employer at `s20`.
    void installaOggi(const QString& s20)
    {
        for (const File& f : fileInstallazione()) {
            const QString p = nelProgramma(f.relativo);
            QFile::remove(p);
            ASSERT_TRUE(QFile::copy(percorso(u"oggi/"_s + f.riferimento), p)) << p.toStdString();
            QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::WriteOwner);
            ASSERT_TRUE(eseguiIn(p, righeUtente(f.database, s20, false)));
        }
    }

    // One run for employer 1 with the older steps, as after a restore.
    bool esegui()
    {
        ApriConnessioniGEN(-1);
        ApriConnessioneErog(-1);
        const bool ok = ControlloIndici(1, false, true);
        chiudi();
        return ok;
    }

    // Each file against what it must equal; the files in `assenti` must not exist.
    void confrontaConOggi(const QList<QStringList>& attese, const QStringList& assenti = {})
    {
        for (int i = 0; i < attese.size(); ++i) {
            const File& f = fileInstallazione().at(i);
            const QString p = nelProgramma(f.relativo);
            if (assenti.contains(f.relativo)) {
                EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
                continue;
            }
            const QStringList ottenuta = confronto(p);
            if (ottenuta != attese.at(i))
                ADD_FAILURE() << f.relativo.toStdString() << ":\n" << differenze(attese.at(i), ottenuta).toStdString();
        }
    }
    QString s20() const
    {
        Connessione erog = ApriConnessione(nelProgramma(u"Dati/ArchErog.mdb"_s));
        return testo(erog, u"SELECT s20 FROM AnaErog WHERE Codice = 1"_s);
    }
};

class AggiornamentoCompleto : public AmbienteAggiornamento, public ::testing::WithParamInterface<std::string> {};
using AggiornamentoOggi = AmbienteAggiornamento;

// Only the key check speaks on archives older than step 1.6, whose data-field tables have no key yet: it keys
// them before the steps run and says so.
bool soloVerificaChiavi(const QStringList& messaggi)
{
    for (const QString& m : messaggi)
        if (!m.contains(u" non era provvista di chiave.\n"_s)
            && m != u"Errori di verifica sull'erogante n. 001\nConsultare il servizio di assistenza."_s)
            return false;
    return true;
}

} // namespace

// A program and data folder in the shape of an earlier label ("0": before any step or general block), one run
// of the driver with the older steps: every file equals today's template, shipped file or first data folder,
// the user's rows kept; the employer and the three general databases hold the program's label, no step failed.
// A second run changes no schema and no row.
TEST_P(AggiornamentoCompleto, BringsEveryFileToTodaysShape)
{
    const QString etichetta = QString::fromStdString(GetParam());
    const QList<QStringList> oggi = attese(Catalogo::ValoreEtichetta(etichetta) < 2.0205);
    installaAllaVersione(etichetta);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_TRUE(esegui());
    if (Catalogo::ValoreEtichetta(etichetta) < 1.6) {
        EXPECT_TRUE(soloVerificaChiavi(Fake::messaggi().testi())) << Fake::messaggi().testi().join(u'\n').toStdString();
    } else {
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'\n').toStdString();
    }
    confrontaConOggi(oggi);
    const QString programma = GeneratoreModelli::EtichettaProgramma();
    EXPECT_EQ(programma, u"2.0401"_s);
    EXPECT_EQ(s20(), programma);
    for (const QString& f : {u"Dati/ArchErog.mdb"_s, u"KovTMP.mdb"_s, u"Dati/ArchSet.mdb"_s}) {
        Connessione cn = ApriConnessione(nelProgramma(f));
        EXPECT_EQ(testo(cn, u"SELECT group_concat(Versione) FROM Versione"_s), programma) << f.toStdString();
    }

    // The second run finds everything in place: the same schema and rows.
    Fake::messaggi().mostrati.clear();
    EXPECT_TRUE(esegui());
    confrontaConOggi(oggi);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OgniEtichetta, AggiornamentoCompleto, ::testing::ValuesIn([] {
                             std::vector<std::string> etichette = {"0"};
                             for (const Passo& p : TabellaPassi())
                                 etichette.push_back(p.etichetta.toStdString());
                             return etichette;
                         }()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string nome = "V" + info.param;
                             std::replace(nome.begin(), nome.end(), '.', '_');
                             return nome;
                         });

// An employer recorded at "0.0100" (a label written before the program had its version in the labels) whose
// archives are current, as after a restore: every step runs again, older ones included, and changes nothing
// but the blanks of step 2.0205. Without archive 24, step 2.0302 is not done and the label is that of the
// last step done.
TEST_F(AggiornamentoOggi, AnEmployerLabelledBeforeTheProgramVersionKeepsItsCurrentArchives)
{
    const QList<QStringList> oggi = attese(true);
    for (bool conArc24 : {true, false}) {
        SCOPED_TRACE(conArc24 ? "with archive 24" : "without archive 24");
        installaOggi(u"0.0100"_s);
        ASSERT_FALSE(HasFatalFailure());
        if (!conArc24) {
            ASSERT_TRUE(QFile::remove(nelProgramma(u"Dati/001ARC24.mdb"_s)));
        }
        EXPECT_TRUE(esegui());
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'\n').toStdString();
        confrontaConOggi(oggi, conArc24 ? QStringList() : QStringList{u"Dati/001ARC24.mdb"_s});
        EXPECT_EQ(s20(), u"2.0401"_s);
    }
}
