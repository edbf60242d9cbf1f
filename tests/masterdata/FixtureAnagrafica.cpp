/*
 * Prepares a program folder with employer 1 connected, his test archives copied and the employers
 * database open. Each helper opens a fresh connection to one file, either to run a statement or to
 * read a single count. righeScheda counts one worker's rows in AnaDP and in every table
 * TabelleScheda lists. ovunque builds a map with those same keys to compare against.
 */
#include "FixtureAnagrafica.h"

#include "masterdata/SchedaPercipiente.h"
#include "support/PresaProva.h"

#include <QDir>

using namespace Qt::StringLiterals;

void FixtureAnagrafica::SetUp()
{
    AmbienteProgramma::SetUp();
    // The connected employer is set to 1 before its connections are opened.
    CodErogConnesso = 1;
    EXPECT_TRUE(ApriConnessioniERO(-1));
    ASSERT_TRUE(cnARC04.aperta());
    PathARC10 = PercorsoArchivio(1, 10);
    // The streamed number names the archive whose copy failed.
    for (short numero : {6, 8, 9, 10})
        ASSERT_TRUE(CopiaModelloProva(1, numero)) << numero;
    cnErog = ApriConnessione(QDir(DirDati).filePath(u"ArchErog.mdb"_s));
    ASSERT_TRUE(cnErog.aperta());
}

void FixtureAnagrafica::TearDown()
{
    (void)ApriConnessioniERO(0);
    cnErog.chiudi();
    cnErog = Connessione();
    AmbienteProgramma::TearDown();
}

void FixtureAnagrafica::esegui(const QString& file, const QString& sql, const QVariantList& parametri)
{
    Connessione cn = ApriConnessione(file);
    ASSERT_TRUE(cn.aperta()) << file.toStdString();
    const Esito esito = cn.esegui(sql, parametri);
    ASSERT_TRUE(esito.riuscito()) << sql.toStdString() << ": " << esito.descrizione().toStdString();
    cn.chiudi();
}

qint64 FixtureAnagrafica::conta(const QString& file, const QString& sql, const QVariantList& parametri)
{
    Connessione cn = ApriConnessione(file);
    const auto rs = GetADOrs(sql, cn, nullptr, parametri);
    cn.chiudi();
    // COUNT(*) yields one row, so -1 means the query gave no recordset or no row.
    return rs && !rs->vuoto() ? rs->valore(0, 0).toLongLong() : -1;
}

QMap<QString, qint64> FixtureAnagrafica::righeScheda(qint64 codice)
{
    QMap<QString, qint64> righe;
    righe[u"AnaDP"_s] = conta(PathARC04, u"SELECT COUNT(*) FROM AnaDP WHERE CodDipendente = ?"_s, {codice});
    for (const TabellaScheda& t : TabelleScheda())
        righe[t.nome] = conta(t.archivio == 5 ? PathARC05 : PathARC07,
                              u"SELECT COUNT(*) FROM %1 WHERE CodDipendente = ?"_s.arg(t.nome), {codice});
    return righe;
}

QMap<QString, qint64> FixtureAnagrafica::ovunque(qint64 n)
{
    QMap<QString, qint64> righe;
    righe[u"AnaDP"_s] = n;
    for (const TabellaScheda& t : TabelleScheda())
        righe[t.nome] = n;
    return righe;
}
