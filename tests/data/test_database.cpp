#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/IstruzioneSqlite.h"
#include "data/PresaErogante.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "support/AmbienteTest.h"
#include "support/ArchivioDanneggiato.h"
#include "support/DiscoPiccolo.h"
#include "support/Figlio.h"
#include "support/PresaProva.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QThread>

#include <sqlite3.h>

#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Writes a small SQLite file with the given statements, without the layer under test.
void creaDb(const QString& percorso, const QStringList& sql)
{
    const QString nome = AmbienteTest::nomeConnessione(u"crea"_s);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, nome);
        db.setDatabaseName(percorso);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& s : sql)
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

void scriviFile(const QString& percorso, const QByteArray& contenuto)
{
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenuto);
}



// A wrong count of free pages in the header, as a torn write of the first page would leave: every row reads,
// the integrity check fails, a compaction (which writes no free page) mends it.
void guastaPagineLibere(const QString& percorso)
{
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(36));
    ASSERT_EQ(f.write(QByteArray("\0\0\0\3", 4)), 4);
}

// A wrong count of fragmented bytes in the header of one page of the named index or table: the integrity check
// sees it, nothing else reads that page, and a compaction (which writes every page anew) mends it.
void guastaFrammentazione(const QString& percorso, const QString& nome)
{
    int pagina = 0;
    {
        const QString connessione = AmbienteTest::nomeConnessione(u"pagina"_s);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connessione);
            db.setDatabaseName(percorso);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(u"SELECT rootpage FROM sqlite_schema WHERE name = '%1'"_s.arg(nome)) && q.next());
            pagina = q.value(0).toInt();
            db.close();
        }
        QSqlDatabase::removeDatabase(connessione);
    }
    ASSERT_GT(pagina, 1);
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((pagina - 1) * 4096LL + 7));
    ASSERT_EQ(f.write(QByteArray("\x05", 1)), 1);
}

// Rows missing from an index, as a write torn between a table and its index leaves them: the index is made partial
// (covering no row) in the schema while more rows are written, then whole again. Every row reads through the
// table; the integrity check says "row N missing from index"; VACUUM copies the index as it is.
void guastaSoloIndice(const QString& percorso, const QString& tabella, const QString& indice, const QString& colonne,
                      const QStringList& righeNonIndicizzate)
{
    const QString intero = u"CREATE INDEX %1 ON %2 (%3)"_s.arg(indice, tabella, colonne);
    creaDb(percorso, {u"PRAGMA writable_schema = ON"_s,
                      u"UPDATE sqlite_schema SET sql = '%1 WHERE 0' WHERE name = '%2'"_s.arg(intero, indice)});
    creaDb(percorso, righeNonIndicizzate);
    creaDb(percorso, {u"PRAGMA writable_schema = ON"_s,
                      u"UPDATE sqlite_schema SET sql = '%1' WHERE name = '%2'"_s.arg(intero, indice)});
}

} // namespace

class Database_ : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        dati_ = percorso(u"Dati"_s);
        QDir().mkpath(dati_);
        DirDati = dati_;
        const QStringList tabellaModello = {u"CREATE TABLE Prova (Codice INTEGER, Nome VARCHAR(30) COLLATE NOCASE)"_s};
        for (const auto* t : {u"TirvoGen4.mdb", u"TirvoGen5.mdb", u"TirvoGen7.mdb", u"TirvoGen9.mdb"})
            creaDb(programma(QString::fromUtf16(t)), tabellaModello);
        creaDb(programma(u"KovSetup.mdb"_s),
               {u"CREATE TABLE Opzioni (idutente INTEGER, DirDati VARCHAR(255))"_s});
        for (const auto* t : {u"KovTMP.mdb", u"TirvoTab.mdb"})
            creaDb(programma(QString::fromUtf16(t)), {u"CREATE TABLE T (a INTEGER)"_s});
    }
    void TearDown() override
    {
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
        AmbienteTest::TearDown();
    }
    QString programma(const QString& file) const { return QDir(cartellaProgramma()).filePath(file); }
    // An employers database with 40 employers, a table Registrazioni for another clerk's saves, and a damage
    // in an index page of a third table.
    void archErogGuastoInUnIndice()
    {
        const QString archErog = dati(u"ArchErog.mdb"_s);
        QStringList sql = {u"CREATE TABLE AnaErog (Codice INTEGER, Rags VARCHAR(50))"_s,
                           u"CREATE TABLE Registrazioni (n INTEGER PRIMARY KEY)"_s,
                           u"CREATE TABLE Indicizzata (a INTEGER)"_s, u"CREATE INDEX Indice ON Indicizzata (a)"_s};
        for (int c = 1; c <= 40; ++c)
            sql << u"INSERT INTO AnaErog VALUES (%1, 'ditta %1')"_s.arg(c)
                << u"INSERT INTO Indicizzata VALUES (%1)"_s.arg(c);
        creaDb(archErog, sql);
        guastaFrammentazione(archErog, u"Indice"_s);
        ASSERT_EQ(VerificaDatabase(archErog), StatoDatabase::Danneggiato);
    }
    QString dati(const QString& file) const { return QDir(dati_).filePath(file); }
    void cartellaValida(const QString& cartella)
    {
        QDir().mkpath(cartella);
        for (const auto* f : {u"ArchErog.mdb", u"ArchSet.mdb", u"001ARC04.mdb", u"001ARC05.mdb", u"001ARC07.mdb"})
            creaDb(QDir(cartella).filePath(QString::fromUtf16(f)), {u"CREATE TABLE X (a INTEGER)"_s});
    }
    void opzioni(const QStringList& cartelle)
    {
        QStringList sql;
        int id = 0;
        for (const QString& c : cartelle)
            sql << u"INSERT INTO Opzioni VALUES (%1, '%2')"_s.arg(++id).arg(c);
        creaDb(programma(u"KovSetup.mdb"_s), sql);
    }
    QString dati_;
};

TEST_F(Database_, RecordsetsKeepNullApartAndReadByNameAndPosition)
{
    const QString f = dati(u"prova.mdb"_s);
    creaDb(f, {u"CREATE TABLE AnaDP (CodDipendente INTEGER, Cogd VARCHAR(30) COLLATE NOCASE, d10 DATETIME)"_s,
               u"INSERT INTO AnaDP VALUES (1, 'ROSSI', '2026-01-15')"_s,
               u"INSERT INTO AnaDP VALUES (2, NULL, NULL)"_s, u"INSERT INTO AnaDP VALUES (3, '', NULL)"_s});
    Connessione cn = GetADOcn(f);
    ASSERT_TRUE(cn.aperta());
    bool ok = false;
    auto rs = GetADOrs(u"AnaDP"_s, cn, &ok);   // a bare table name
    ASSERT_TRUE(ok);
    ASSERT_EQ(rs->conteggio(), 3);
    EXPECT_EQ(rs->nomiCampi(), (QStringList{u"CodDipendente"_s, u"Cogd"_s, u"d10"_s}));
    EXPECT_EQ((*rs)[u"cogd"_s].toString(), u"ROSSI"_s);   // names without regard to case
    EXPECT_EQ((*rs)[2].toDate(), QDate(2026, 1, 15));
    rs->prossimo();
    EXPECT_TRUE((*rs)[u"Cogd"_s].isNull());
    rs->prossimo();
    EXPECT_TRUE((*rs)[u"Cogd"_s].presente());
    EXPECT_EQ((*rs)[u"Cogd"_s].toString(), QString());
    rs->prossimo();
    EXPECT_TRUE(rs->fine());
    EXPECT_TRUE((*rs)[u"Cogd"_s].isEmpty());

    EXPECT_TRUE(rs->trova(u"Cogd"_s, u"rossi"_s));
    EXPECT_EQ(rs->posizione(), 0);
    EXPECT_TRUE(rs->trova(u"CodDipendente"_s, 3));
    EXPECT_EQ((*rs)[u"Cogd"_s].toString(), QString());
    EXPECT_FALSE(rs->trova(u"CodDipendente"_s, 9));
    EXPECT_TRUE(rs->fine());

    auto filtrato = GetADOrs(u"SELECT Cogd FROM AnaDP WHERE Cogd = ?"_s, cn, &ok, {u"rossi"_s});
    ASSERT_TRUE(ok);
    EXPECT_EQ(filtrato->conteggio(), 1);   // text compares without regard to case

    auto errato = GetADOrs(u"SELEC * FRM AnaDP"_s, cn, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(errato.riuscito());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(Database_, ParametersAreBoundAsTheHouseStoresThem)
{
    const QString f = dati(u"prova.mdb"_s);
    creaDb(f, {u"CREATE TABLE T (Nome VARCHAR(30), Flag BOOLEAN, Data DATETIME)"_s});
    Connessione cn = GetADOcn(f);
    const QString malizioso = u"x'); DROP TABLE T; --"_s;
    ASSERT_TRUE(cn.esegui(u"INSERT INTO T VALUES (?, ?, ?)"_s, {malizioso, true, QDate(2026, 2, 3)}));
    ASSERT_TRUE(cn.esegui(u"INSERT INTO T VALUES (?, ?, ?)"_s,
                          {u"b"_s, false, QDateTime(QDate(2026, 2, 3), QTime(8, 30))}));
    auto rs = GetADOrs(u"SELECT Nome, Flag, Data FROM T"_s, cn);
    ASSERT_TRUE(rs.riuscito());
    ASSERT_EQ(rs->conteggio(), 2);
    EXPECT_EQ(rs->valore(0, 0).toString(), malizioso);
    EXPECT_EQ(rs->valore(0, 1).toInt(), -1);
    EXPECT_TRUE(rs->valore(0, 1).toBool());
    EXPECT_EQ(rs->valore(1, 1).toInt(), 0);
    EXPECT_EQ(rs->valore(0, 2).toString(), u"2026-02-03"_s);
    EXPECT_EQ(rs->valore(1, 2).toString(), u"2026-02-03 08:30:00"_s);
}

TEST_F(Database_, AStatementReusedForManyRowsStoresEachRowAsGiven)
{
    const QString f = dati(u"prova.mdb"_s);
    creaDb(f, {u"CREATE TABLE T (n INTEGER, a, b, c, CONSTRAINT PrimaryKey PRIMARY KEY (n))"_s});
    Connessione cn = GetADOcn(f);
    const QString sql = u"INSERT INTO T VALUES (?, ?, ?, ?)"_s;
    // Neighbouring rows that differ only in type, Null against the empty text, or case.
    const QList<QVariantList> righe = {
        {1, 1, u"x"_s, 0.5},
        {2, 1.0, u"x"_s, 0.5},
        {3, 1, QString(), 0.25},
        {4, 1, u""_s, 0.25},
        {5, 1, u"X"_s, 0.25},
        {6, 1, u"X"_s, 0.25},
    };
    qint64 scritte = 0;
    ASSERT_TRUE(cn.eseguiMolti(sql, righe, &scritte));
    EXPECT_EQ(scritte, 6);
    ASSERT_TRUE(cn.esegui(sql, {7, 1.0, QString(), 0.5}));
    const auto rs = GetADOrs(u"SELECT typeof(a), b IS NULL, b, c FROM T ORDER BY n"_s, cn);
    ASSERT_TRUE(rs);
    QStringList visti;
    for (int r = 0; r < rs->conteggio(); ++r)
        visti << u"%1 %2 %3 %4"_s.arg(rs->valore(r, 0).toString(), rs->valore(r, 1).toString(),
                                      rs->valore(r, 2).toString(), rs->valore(r, 3).toString());
    EXPECT_EQ(visti, (QStringList{u"integer 0 x 0,5"_s, u"real 0 x 0,5"_s, u"integer 1  0,25"_s, u"integer 0  0,25"_s,
                                  u"integer 0 X 0,25"_s, u"integer 0 X 0,25"_s, u"real 1  0,5"_s}));

    // A failing row stops the run; the rows before it stay.
    EXPECT_FALSE(cn.eseguiMolti(sql, {{8, 1, u"a"_s, 0.0}, {1, 1, u"b"_s, 0.0}, {9, 1, u"c"_s, 0.0}}));
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM T"_s, cn)->valore(0, 0).toInt(), 8);
    // The same text with too few values is refused, not run with the values of the run before.
    EXPECT_FALSE(cn.esegui(sql, {10, 1, u"a"_s}));
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM T WHERE n = 10"_s, cn)->valore(0, 0).toInt(), 0);
}

TEST_F(Database_, KeptStatementsHoldNoLockAndGoWithTheirConnection)
{
    const QString f = dati(u"prova.mdb"_s);
    creaDb(f, {u"CREATE TABLE T (a INTEGER)"_s, u"CREATE TABLE U (a INTEGER)"_s, u"INSERT INTO T VALUES (1)"_s});
    Connessione cn = GetADOcn(f);
    ASSERT_TRUE(GetADOrs(u"SELECT a FROM T"_s, cn));
    ASSERT_TRUE(cn.esegui(u"INSERT INTO U VALUES (?)"_s, {1}));
    int righe = 0;
    ASSERT_TRUE(cn.leggi(u"SELECT a FROM T UNION ALL SELECT a FROM U"_s, {}, [&](const QVariantList&) {
        return ++righe < 1;   // stops after the first row
    }));
    EXPECT_EQ(righe, 1);
    // The same text read again while its rows are being read: each reading keeps its own rows.
    QStringList viste;
    const QString tutte = u"SELECT a FROM T UNION ALL SELECT a FROM U"_s;
    ASSERT_TRUE(cn.leggi(tutte, {}, [&](const QVariantList& riga) {
        viste << riga.at(0).toString() + u':' + QString::number(GetADOrs(tutte, cn)->conteggio());
        return true;
    }));
    EXPECT_EQ(viste, (QStringList{u"1:2"_s, u"1:2"_s}));
    // Another connection writes at once: no statement of the first one is left reading.
    Connessione altra = GetADOcn(f);
    ASSERT_TRUE(altra.esegui(u"INSERT INTO T VALUES (2)"_s));
    ASSERT_TRUE(cn.esegui(u"DROP TABLE U"_s));
    altra.chiudi();
    cn.chiudi();
    EXPECT_EQ(ConnessioniAperteSu(f), 0);
    EXPECT_TRUE(QFile::remove(f));
}

TEST_F(Database_, GetADOcnOnAMissingOrForeignFileShowsItsBox)
{
    const QString manca = dati(u"manca.mdb"_s);
    Connessione cn = GetADOcn(manca, PasswordDatabase());
    EXPECT_FALSE(cn.aperta());
    EXPECT_FALSE(QFile::exists(manca));   // never created by the attempt
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const auto& m = Fake::messaggi().mostrati[0];
    EXPECT_TRUE(m.testo.startsWith(u"Error -2147467259 ("_s)) << m.testo.toStdString();
    EXPECT_TRUE(m.testo.endsWith(u") in procedure GetADOcn of Modulo UtilDatabase\n"_s + manca));
    EXPECT_EQ(m.icona, Servizi::Icona::Nessuna);

    const QString testo = dati(u"testo.mdb"_s);
    scriviFile(testo, QByteArray(4096, 'z'));
    EXPECT_FALSE(GetADOcn(testo).aperta());
    EXPECT_FALSE(TestDataBase(testo, PasswordDatabase()));
    EXPECT_FALSE(TestDataBase(manca, PasswordDatabase()));
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 3);   // TestDataBase of a missing file says nothing
}

TEST_F(Database_, TransactionRollsBackUnlessCommitted)
{
    const QString f = dati(u"prova.mdb"_s);
    creaDb(f, {u"CREATE TABLE T (a INTEGER)"_s});
    Connessione cn = GetADOcn(f);
    {
        Transazione t(cn);
        ASSERT_TRUE(t.iniziata());
        ASSERT_TRUE(cn.esegui(u"INSERT INTO T VALUES (1)"_s));
        EXPECT_FALSE(cn.esegui(u"INSERT INTO Manca VALUES (1)"_s));
        // leaves scope without commit
    }
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM T"_s, cn)->valore(0, 0).toInt(), 0);
    {
        Transazione t(cn);
        ASSERT_TRUE(cn.esegui(u"INSERT INTO T VALUES (2)"_s));
        ASSERT_TRUE(t.commit());
    }
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM T"_s, cn)->valore(0, 0).toInt(), 1);
}

TEST_F(Database_, ABusyArchiveIsToldApartFromOtherErrors)
{
    const QString f = dati(u"001ARC09.mdb"_s);
    creaDb(f, {u"CREATE TABLE T (a INTEGER)"_s});
    Connessione primo = GetADOcn(f);
    Connessione secondo = ApriConnessione(f);
    ASSERT_TRUE(secondo.esegui(u"PRAGMA busy_timeout=50"_s));
    ASSERT_TRUE(primo.esegui(u"BEGIN EXCLUSIVE"_s));
    const Esito occupato = secondo.esegui(u"INSERT INTO T VALUES (1)"_s);
    ASSERT_FALSE(occupato);
    EXPECT_TRUE(ArchivioOccupato(occupato.errore())) << occupato.descrizione().toStdString();
    ASSERT_TRUE(primo.esegui(u"ROLLBACK"_s));

    const Esito altro = secondo.esegui(u"INSERT INTO Manca VALUES (1)"_s);
    ASSERT_FALSE(altro);
    EXPECT_FALSE(ArchivioOccupato(altro.errore()));
    EXPECT_FALSE(ArchivioOccupato(Errore{}));

    EXPECT_EQ(TestoArchivioOccupato(f),
              u"Archivio in uso da un altro utente: riprovare tra qualche istante.\n001ARC09.mdb"_s);
    EXPECT_EQ(TestoArchivioOccupato(), u"Archivio in uso da un altro utente: riprovare tra qualche istante."_s);
}

TEST_F(Database_, TheSystemsOwnErrorNumbersAreNotABusyArchive)
{
    // VB's "Overflow" and Jet's missing table share their numbers with SQLite's locked and busy codes.
    EXPECT_FALSE(ArchivioOccupato(Errore{6, u"Overflow"_s}));
    EXPECT_FALSE(ArchivioOccupato(Errore{5, u"Chiamata di routine o argomento non validi"_s}));
    EXPECT_FALSE(ArchivioOccupato(Errore{3078, u"Tabella 'AnaErog' non trovata."_s}));
    // SQLite's code kept in the error tells a busy archive, never its English words.
    EXPECT_FALSE(ArchivioOccupato(Errore{5, u"database is locked"_s}));
    EXPECT_TRUE(ArchivioOccupato(Errore{5, u"database is locked"_s, {}, SQLITE_BUSY}));
    EXPECT_TRUE(ArchivioOccupato(Errore{-2147467259, u"x"_s, {}, SQLITE_LOCKED_SHAREDCACHE}));
    EXPECT_TRUE(ArchivioOccupato(Errore{517, u"x"_s, dati(u"001ARC09.mdb"_s)}));
}

TEST_F(Database_, ABusyArchiveIsShownInItalianNamingItAndLeftAsItWas)
{
    const QString f = dati(u"001ARC09.mdb"_s);
    creaDb(f, {u"CREATE TABLE T (a INTEGER)"_s, u"INSERT INTO T VALUES (1)"_s});
    Connessione altro = ApriConnessione(f);
    Connessione mio = ApriConnessione(f);
    ASSERT_TRUE(mio.esegui(u"PRAGMA busy_timeout=50"_s));
    ASSERT_TRUE(altro.esegui(u"BEGIN IMMEDIATE"_s));
    ASSERT_TRUE(altro.esegui(u"INSERT INTO T VALUES (2)"_s));

    // A write transaction that cannot take the lock says why, with the archive.
    Transazione immediata(mio, TipoTransazione::Immediata);
    EXPECT_FALSE(immediata.iniziata());
    EXPECT_TRUE(ArchivioOccupato(immediata.erroreInizio()));
    EXPECT_EQ(immediata.erroreInizio().archivio, f);
    MostraErrore(0, immediata.erroreInizio(), u"Salvataggio"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Archivio in uso da un altro utente: riprovare tra qualche istante.\n001ARC09.mdb\nSalvataggio"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);

    // A deferred one begins and meets the lock at its first write, with the same message.
    Transazione differita(mio);
    ASSERT_TRUE(differita.iniziata());
    const Esito scritto = mio.esegui(u"INSERT INTO T VALUES (3)"_s);
    ASSERT_FALSE(scritto);
    EXPECT_EQ(TestoMostraErrore(0, scritto.errore()),
              u"Archivio in uso da un altro utente: riprovare tra qualche istante.\n001ARC09.mdb"_s);
    differita.rollback();
    ASSERT_TRUE(altro.esegui(u"ROLLBACK"_s));
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM T"_s, mio)->valore(0, 0).toInt(), 1);

    // Other errors keep their form.
    const Esito manca = mio.esegui(u"SELECT * FROM Manca"_s);
    EXPECT_TRUE(TestoMostraErrore(0, manca.errore()).startsWith(u"Errore: 1 - "_s));

    // A full archive says so in words and names it; the system's own error 13 ("Type mismatch") does not.
    ASSERT_TRUE(mio.esegui(u"PRAGMA max_page_count = 1"_s));
    const Esito pieno = mio.esegui(u"INSERT INTO T VALUES (zeroblob(100000))"_s);
    ASSERT_FALSE(pieno);
    // Told by SQLite's code, said with the folder short of room and the room free there.
    const QString spazio = TestoMostraErrore(0, pieno.errore());
    EXPECT_TRUE(spazio.startsWith(u"Errore: 13 - Spazio su disco esaurito nella cartella "_s)) << spazio.toStdString();
    EXPECT_TRUE(spazio.contains(u"(liberi "_s)) << spazio.toStdString();
    EXPECT_TRUE(spazio.endsWith(u"liberare spazio sul disco e ripetere l'operazione.\n001ARC09.mdb"_s))
        << spazio.toStdString();
    EXPECT_FALSE(spazio.contains(u"database or disk is full"_s)) << spazio.toStdString();
    EXPECT_FALSE(DiscoPieno(Errore{13, u"database or disk is full"_s}));
    EXPECT_EQ(TestoMostraErrore(0, Errore{13, u"Type mismatch"_s}), u"Errore: 13 - Type mismatch"_s);

    // An archive held beyond the busy timeout cannot even be opened: the same message, not GetADOcn's English box.
    ASSERT_TRUE(altro.esegui(u"BEGIN EXCLUSIVE"_s));
    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(GetADOcn(f).aperta());
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Archivio in uso da un altro utente: riprovare tra qualche istante.\n001ARC09.mdb"_s);
    ASSERT_TRUE(altro.esegui(u"ROLLBACK"_s));
}

TEST_F(Database_, JoinAcrossTwoArchives)
{
    creaDb(dati(u"001ARC04.mdb"_s), {u"CREATE TABLE AnaDP (CodDipendente INTEGER, Cogd VARCHAR(30))"_s,
                                     u"INSERT INTO AnaDP VALUES (12, 'BIANCHI')"_s});
    creaDb(dati(u"001ARC09.mdb"_s), {u"CREATE TABLE GesPresenzeLU (CodDipendente INTEGER, Ore DOUBLE)"_s,
                                     u"INSERT INTO GesPresenzeLU VALUES (12, 8.5)"_s});
    Connessione cn = GetADOcn(dati(u"001ARC09.mdb"_s));
    ASSERT_TRUE(cn.attacca(dati(u"001ARC04.mdb"_s), u"a04"_s));
    EXPECT_FALSE(cn.attacca(dati(u"001ARC04.mdb"_s), u"x; DROP"_s));
    auto rs = GetADOrs(u"SELECT a.Cogd, g.Ore FROM GesPresenzeLU g JOIN a04.AnaDP a "
                       "ON a.CodDipendente = g.CodDipendente"_s, cn);
    ASSERT_TRUE(rs.riuscito()) << rs.descrizione().toStdString();
    ASSERT_EQ(rs->conteggio(), 1);
    EXPECT_EQ(rs->valore(0, 0).toString(), u"BIANCHI"_s);
    EXPECT_DOUBLE_EQ(rs->valore(0, 1).toDouble(), 8.5);
    EXPECT_TRUE(cn.stacca(u"a04"_s));
}

TEST_F(Database_, GeneralAndEmployerConnections)
{
    cartellaValida(dati_);
    ApriConnessioniGEN(-1);
    EXPECT_TRUE(cnTMP.aperta());
    EXPECT_TRUE(cnTab.aperta());
    EXPECT_TRUE(cnSetup.aperta());
    ApriConnessioniGEN(5);   // other modes do nothing
    EXPECT_TRUE(cnSetup.aperta());

    // Both listed in the employers database; employer 7 without archives of its own here.
    creaDb(dati(u"ArchErog.mdb"_s), {u"CREATE TABLE AnaErog (Codice SMALLINT)"_s,
                                     u"INSERT INTO AnaErog VALUES (1), (7)"_s});
    ApriConnessioneErog(-1);
    EXPECT_TRUE(cnErog.aperta());
    EXPECT_EQ(PathArchErog, dati(u"ArchErog.mdb"_s));
    EXPECT_EQ(PathTab, programma(u"TirvoTab.mdb"_s));

    CodErogConnesso = 7;
    PathARC10 = u"invariato"_s;
    EXPECT_TRUE(ApriConnessioniERO(-1));
    EXPECT_EQ(PathARC04, dati(u"007ARC04.mdb"_s));
    EXPECT_EQ(PathARC24, dati(u"007ARC24.mdb"_s));
    EXPECT_EQ(PathARC10, u"invariato"_s);
    EXPECT_FALSE(cnARC04.aperta());   // employer 7 has no archives here
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);

    CodErogConnesso = 1;
    EXPECT_TRUE(ApriConnessioniERO(-1));
    EXPECT_TRUE(cnARC04.aperta());
    EXPECT_EQ(ConnessioniAperteSu(dati(u"001ARC04.mdb"_s)), 1);
    (void)ApriConnessioniERO(0);
    EXPECT_EQ(ConnessioniAperteSu(dati(u"001ARC04.mdb"_s)), 0);

    ApriConnessioniGEN(0);
    EXPECT_FALSE(cnTMP.aperta());
    EXPECT_FALSE(cnSetup.aperta());
}

TEST_F(Database_, DamagedEmployersDatabaseIsRepairedAndASoundOneIsLeftAlone)
{
    creaDb(dati(u"ArchErog.mdb"_s), {u"CREATE TABLE AnaErog (Codice INTEGER)"_s,
                                     u"INSERT INTO AnaErog VALUES (1)"_s});
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    EXPECT_FALSE(QFile::exists(dati(u"ArchErog.mdx"_s)));
    EXPECT_TRUE(Fake::finestra().messaggiStato.isEmpty());
    ApriConnessioneErog(0);

    // Damage a page in the middle of the file: the header still reads, the content does not.
    QFile f(dati(u"ArchErog.mdb"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray originale = f.readAll();
    QByteArray rotto = originale;
    for (qsizetype i = 100; i < rotto.size(); ++i)
        rotto[i] = static_cast<char>(0xA5);
    f.seek(0);
    f.write(rotto);
    f.close();

    ApriConnessioneErog(-1);
    EXPECT_TRUE(QFile::exists(dati(u"ArchErog.mdx"_s)));   // the damaged file as it was
    EXPECT_TRUE(QFile::exists(dati(u"ArchErog.mdb"_s)));   // never removed
    EXPECT_FALSE(cnErog.aperta());
    {
        // Too damaged to compact: reported once, by its name, and the original is still in place.
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        EXPECT_EQ(Fake::messaggi().ultimo(), ArchivioErogantiGuasto());
        EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"L'archivio degli eroganti "_s + dati(u"ArchErog.mdb"_s)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), rotto);
        ApriConnessioneErog(0);
        EXPECT_TRUE(ArchivioErogantiGuasto().isEmpty());
    }
    EXPECT_TRUE(Fake::finestra().messaggiStato.contains(u"Ripristino database in corso. Attendere ..."_s));
}

// A file whose only damage is in an index: rows missing from it (which a compaction copies as they are), or a page
// of it that does not read (which stops a compaction): the start repairs it with every row kept, each found
// through the index too.
TEST_F(Database_, AnEmployersDatabaseDamagedOnlyInAnIndexIsRepairedWithEveryRow)
{
    const QString archErog = dati(u"ArchErog.mdb"_s);
    const auto righe = [](int da, int a) {
        return u"WITH RECURSIVE c(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM c WHERE i < %2) "
               "INSERT INTO AnaErog SELECT i, 'ditta ' || i FROM c"_s.arg(da)
            .arg(a);
    };
    struct Guasto {
        const char* nome;
        std::function<void()> fai;
        QString controllo;   // how the integrity check begins
    };
    const Guasto guasti[] = {
        {"rows missing from the index",
         [&] { guastaSoloIndice(archErog, u"AnaErog"_s, u"RegT"_s, u"Rags"_s, {righe(1768, 1800)}); },
         u"row 1768 missing from index RegT"_s},
        {"an index page that does not read",
         [&] {
             creaDb(archErog, {righe(1768, 1800)});
             int pagina = 0;
             {
                 Connessione cn = ApriConnessione(archErog);
                 pagina = GetADOrs(u"SELECT rootpage FROM sqlite_schema WHERE name = 'RegT'"_s, cn)
                              ->valore(0, 0)
                              .toInt();
             }
             ASSERT_GT(pagina, 1);
             QFile f(archErog);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek((pagina - 1) * 4096LL + 12));
             ASSERT_EQ(f.write(QByteArray(200, '\xA5')), 200);
         },
         u"*** in database main ***"_s},
    };
    for (const Guasto& g : guasti) {
        SCOPED_TRACE(g.nome);
        QFile::remove(archErog);
        QFile::remove(dati(u"ArchErog.mdx"_s));
        Fake::messaggi().mostrati.clear();
        creaDb(archErog, {u"CREATE TABLE AnaErog (Codice INTEGER, Rags VARCHAR(50) COLLATE NOCASE)"_s,
                          u"CREATE INDEX RegT ON AnaErog (Rags)"_s, righe(1, 1767)});
        g.fai();
        {
            Connessione cn = ApriConnessione(archErog);
            const QString controllo = GetADOrs(u"PRAGMA integrity_check"_s, cn)->valore(0, 0).toString();
            ASSERT_TRUE(controllo.startsWith(g.controllo)) << controllo.toStdString();
            ASSERT_EQ(GetADOrs(u"SELECT COUNT(*) FROM AnaErog NOT INDEXED"_s, cn)->valore(0, 0).toInt(), 1800);
        }

        ApriConnessioneErog(-1);
        ASSERT_TRUE(cnErog.aperta()) << Fake::messaggi().ultimo().toStdString();
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
        EXPECT_EQ(GetADOrs(u"PRAGMA integrity_check"_s, cnErog)->valore(0, 0).toString(), u"ok"_s);
        EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) || '/' || SUM(Codice) FROM AnaErog"_s, cnErog)->valore(0, 0).toString(),
                  u"1800/1620900"_s);
        // Through the index.
        EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM AnaErog WHERE Rags > ''"_s, cnErog)->valore(0, 0).toInt(), 1800);
        EXPECT_EQ(GetADOrs(u"SELECT Codice FROM AnaErog WHERE Rags = 'DITTA 1790'"_s, cnErog)->valore(0, 0).toInt(),
                  1790);
        EXPECT_EQ(VerificaDatabase(dati(u"ArchErog.mdx"_s)), StatoDatabase::Danneggiato);   // the file as it was
        ApriConnessioneErog(0);
    }
}

namespace {

constexpr qint64 MB = 1024 * 1024;

qint64 liberi(const QString& cartella) { return QStorageInfo(cartella).bytesAvailable(); }

// Leaves `resta` bytes free on the disk of the folder, filling the rest with one file, which it gives.
QString zavorra(const QString& cartella, qint64 resta)
{
    const QString percorso = QDir(cartella).filePath(u"zavorra.bin"_s);
    QFile f(percorso);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    const QByteArray blocco(64 * 1024, 'z');
    for (qint64 n = liberi(cartella) - resta; n > 0; n -= blocco.size())
        f.write(blocco.constData(), std::min<qint64>(n, blocco.size()));
    f.close();
    return percorso;
}

QString testoSpazio(const QString& archivio, qint64 necessari, const QString& cartella, qint64 liberi)
{
    return u"L'archivio degli eroganti %1 è danneggiato e non è stato possibile ripararlo per mancanza di spazio su "
           "disco: la riparazione richiede %2 MB liberi in %3 e ne sono liberi %4 MB. Il file è stato lasciato "
           "com'è.\n\nLiberare almeno %5 MB in %3 e riavviare il programma: la riparazione sarà ripetuta "
           "all'avvio."_s.arg(archivio)
        .arg(necessari)
        .arg(cartella)
        .arg(liberi)
        .arg(necessari - liberi);
}

} // namespace

// In a process of its own, the data folder (VARNEL_PROVA_DATI) and the temporary folder (VARNEL_PROVA_TEMP) each
// on a small disk of its own: the repair at start runs short of room at the step VARNEL_PROVA_CASO names, says so
// with the figures; the clerk frees what it says, and the next start repairs the file.
TEST_F(Database_, DISABLED_RiparazioneSuDiscoPiccolo)
{
    const QString cartellaDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    const QString caso = qEnvironmentVariable("VARNEL_PROVA_CASO");
    ASSERT_TRUE(DiscoPiccolo::attivo(cartellaDati));
    ASSERT_TRUE(DiscoPiccolo::attivo(qEnvironmentVariable("VARNEL_PROVA_TEMP")));
    const QString temporanea =
        caso == u"stesso disco"_s ? QDir(cartellaDati).filePath(u"tmp"_s) : qEnvironmentVariable("VARNEL_PROVA_TEMP");
    ASSERT_TRUE(QDir().mkpath(temporanea));
    DirDati = cartellaDati;
    const QString archErog = QDir(cartellaDati).filePath(u"ArchErog.mdb"_s);
    // About 2 MB that do not compact, 300 rows missing from an index.
    const auto righe = [](int da, int a) {
        return u"WITH RECURSIVE c(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM c WHERE i < %2) "
               "INSERT INTO AnaErog SELECT i, 'ditta ' || i, hex(randomblob(450)) FROM c"_s.arg(da)
            .arg(a);
    };
    creaDb(archErog, {u"CREATE TABLE AnaErog (Codice INTEGER, Rags VARCHAR(50), Note TEXT)"_s,
                      u"CREATE INDEX RegT ON AnaErog (Rags)"_s, righe(1, 1700)});
    guastaSoloIndice(archErog, u"AnaErog"_s, u"RegT"_s, u"Rags"_s, {righe(1701, 2000)});
    const qint64 dimensione = QFileInfo(archErog).size();
    ASSERT_GE(dimensione, 2 * MB);
    QFile f(archErog);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray prima = f.readAll();
    f.close();

    // The room left where the case runs short, and the folder the message must name.
    struct Caso {
        QString nome, cartella;
        double resta;        // in sizes of the file
        double necessari;    // the least the repair needs there, in sizes of the file
    };
    const Caso casi[] = {
        {u"copia"_s, cartellaDati, 0.5, 2},          // the copy beside the file
        {u"compattata"_s, temporanea, 0.5, 1.9},     // the compacted copy
        {u"sorgente"_s, temporanea, 1.5, 1.9},       // the write-back's source
        {u"riscrittura"_s, cartellaDati, 1.5, 2},    // the write-back's journal
        {u"stesso disco"_s, cartellaDati, 2.5, 3},   // all on one disk
    };
    const auto c = std::find_if(std::begin(casi), std::end(casi), [&](const Caso& x) { return x.nome == caso; });
    ASSERT_NE(c, std::end(casi)) << caso.toStdString();
    qputenv("TMPDIR", QFile::encodeName(temporanea));
    const QString pieno = zavorra(c->cartella, static_cast<qint64>(c->resta * static_cast<double>(dimensione)));

    ApriConnessioneErog(-1);
    EXPECT_FALSE(cnErog.aperta());
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const QString messaggio = Fake::messaggi().ultimo();
    const auto m =
        QRegularExpression(u"richiede (\\d+) MB liberi in (.+) e ne sono liberi (\\d+) MB\\."_s).match(messaggio);
    ASSERT_TRUE(m.hasMatch()) << messaggio.toStdString();
    const qint64 necessari = m.captured(1).toLongLong(), liberiDetti = m.captured(3).toLongLong();
    EXPECT_EQ(messaggio, testoSpazio(archErog, necessari, QDir::toNativeSeparators(c->cartella), liberiDetti));
    EXPECT_EQ(liberiDetti, liberi(c->cartella) / MB);
    EXPECT_GT(necessari, liberiDetti);
    EXPECT_GE(necessari * MB, static_cast<qint64>(c->necessari * static_cast<double>(dimensione)));
    EXPECT_LE(necessari * MB, 4 * dimensione + 2 * MB);
    // The file as it was (but for the header's change counter: the journal of a write-back that failed is ended by
    // a commit of no change), and nothing of the repair left to hold room.
    const auto senzaContatore = [](QByteArray b) {
        b.replace(24, 4, QByteArray(4, '\0'));
        b.replace(92, 4, QByteArray(4, '\0'));
        return b;
    };
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(senzaContatore(f.readAll()) == senzaContatore(prima));
    f.close();
    const QStringList zavorraQui{u"zavorra.bin"_s};
    EXPECT_EQ(QDir(cartellaDati).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"ArchErog.mdb"_s} + (c->cartella == cartellaDati ? zavorraQui : QStringList{}));
    EXPECT_EQ(QDir(temporanea).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              c->cartella == temporanea && temporanea != cartellaDati ? zavorraQui : QStringList{});

    // Freed as it says: the next start repairs the file.
    ASSERT_TRUE(QFile::resize(pieno, QFileInfo(pieno).size() - (necessari - liberiDetti) * MB));
    ASSERT_GE(liberi(c->cartella), necessari * MB);
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(GetADOrs(u"PRAGMA integrity_check"_s, cnErog)->valore(0, 0).toString(), u"ok"_s);
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM AnaErog WHERE Rags > ''"_s, cnErog)->valore(0, 0).toInt(), 2000);
    EXPECT_TRUE(QFile::exists(QDir(cartellaDati).filePath(u"ArchErog.mdx"_s)));
}

// The repair short of room for real, at each of its steps, on small disks (tmpfs in a mount namespace of a child
// process): the start says where and how much room it needs and how much is free, and that freeing it and starting
// again repairs the file, which the next start then does.
TEST_F(Database_, ARepairShortOfRoomSaysWhereAndHowMuchAndRepairsOnceRoomIsFreed)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << "no small disk can be mounted here: " << perche.toStdString();
    for (const QString& caso : {u"copia"_s, u"compattata"_s, u"sorgente"_s, u"riscrittura"_s, u"stesso disco"_s}) {
        SCOPED_TRACE(caso.toStdString());
        const QString cartellaDati = percorso(u"dati "_s + caso), temporanea = percorso(u"temp "_s + caso);
        ASSERT_TRUE(QDir().mkpath(cartellaDati) && QDir().mkpath(temporanea));
        const EsitoFiglio e = EseguiFiglioSuDischiPiccoli(
            u"Database_.DISABLED_RiparazioneSuDiscoPiccolo"_s, {{cartellaDati, 12 * 1024}, {temporanea, 12 * 1024}},
            {{u"VARNEL_PROVA_DATI"_s, cartellaDati},
             {u"VARNEL_PROVA_TEMP"_s, temporanea},
             {u"VARNEL_PROVA_CASO"_s, caso}});
        EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
        EXPECT_TRUE(QDir(cartellaDati).isEmpty());
    }
}

// Another clerk's program, idle with the employers database open, then writing into it through the same
// connection once the first clerk's start has repaired it.
TEST(SecondoImpiegato, DISABLED_TieneArchErogAperto)
{
    const QString segnali = qEnvironmentVariable("VARNEL_PROVA_SEGNALI");
    Connessione cn = ApriConnessione(qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO"));
    ASSERT_TRUE(cn.aperta());
    ASSERT_EQ(GetADOrs(u"SELECT COUNT(*) FROM AnaErog"_s, cn)->valore(0, 0).toInt(), 40);
    Segnala(QDir(segnali).filePath(u"aperto"_s));
    ASSERT_TRUE(AttendiSegnale(QDir(segnali).filePath(u"scrivi"_s)));
    ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaErog VALUES (99, 'scritto dopo')"_s));
    Segnala(QDir(segnali).filePath(u"scritto"_s));
}

// The repair at start writes the compacted copy into the live file through SQLite: another clerk's program that
// holds it open goes on with it, and what it writes afterwards is in the file, not in one renamed away.
TEST_F(Database_, TheRepairOfTheEmployersDatabaseKeepsAnotherClerksConnection)
{
    QStringList sql = {u"CREATE TABLE AnaErog (Codice INTEGER, Rags VARCHAR(50))"_s};
    for (int c = 1; c <= 40; ++c)
        sql << u"INSERT INTO AnaErog VALUES (%1, 'ditta %1')"_s.arg(c);
    creaDb(dati(u"ArchErog.mdb"_s), sql);
    const QString segnali = percorso(u"segnali"_s);
    QDir().mkpath(segnali);
    QProcess altro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"VARNEL_PROVA_SEGNALI"_s, segnali);
    env.insert(u"VARNEL_PROVA_ARCHIVIO"_s, dati(u"ArchErog.mdb"_s));
    altro.setProcessEnvironment(env);
    altro.setProcessChannelMode(QProcess::MergedChannels);
    altro.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=SecondoImpiegato.DISABLED_TieneArchErogAperto"_s});
    ASSERT_TRUE(AttendiSegnale(QDir(segnali).filePath(u"aperto"_s)));

    guastaPagineLibere(dati(u"ArchErog.mdb"_s));
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_TRUE(Fake::finestra().messaggiStato.contains(u"Compattazione database in corso. Attendere ..."_s));
    EXPECT_TRUE(QFile::exists(dati(u"ArchErog.mdx"_s)));
    EXPECT_EQ(GetADOrs(u"PRAGMA integrity_check"_s, cnErog)->valore(0, 0).toString(), u"ok"_s);

    Segnala(QDir(segnali).filePath(u"scrivi"_s));
    ASSERT_TRUE(altro.waitForFinished(60000));
    const QString uscita = QString::fromLocal8Bit(altro.readAll());
    ASSERT_TRUE(uscita.contains(u"[  PASSED  ] 1 test"_s)) << uscita.toStdString();
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) || '/' || MAX(Codice) FROM AnaErog"_s, cnErog)->valore(0, 0).toString(),
              u"41/99"_s);
    EXPECT_EQ(GetADOrs(u"PRAGMA integrity_check"_s, cnErog)->valore(0, 0).toString(), u"ok"_s);
}

// Another clerk's program saving into the employers database, one row a commit, until told to stop: each commit
// and whether it was reported done, a line each.
TEST(SecondoImpiegato, DISABLED_SalvaInArchErog)
{
    QFile esiti(qEnvironmentVariable("VARNEL_PROVA_ESITI"));
    ASSERT_TRUE(esiti.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QString ferma = qEnvironmentVariable("VARNEL_PROVA_FERMA");
    Connessione cn = ApriConnessione(qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO"));
    ASSERT_TRUE(cn.aperta());
    for (qint64 n = 1; !QFile::exists(ferma); ++n) {
        const Esito e = cn.esegui(u"INSERT INTO Registrazioni (n) VALUES (?)"_s, {n});
        esiti.write((e ? "ok " : "no ") + QByteArray::number(n) + '\n');
        QThread::msleep(1);
    }
}

// The repair at start holds the file's write lock from the copy it compacts to the end of the write-back: every
// commit another clerk was told succeeded, before, during and after the repair, is in the repaired file.
TEST_F(Database_, TheRepairOfTheEmployersDatabaseLosesNoCommitOfAClerkSavingMeanwhile)
{
    const QString archErog = dati(u"ArchErog.mdb"_s);
    archErogGuastoInUnIndice();

    const QString esiti = percorso(u"esiti"_s), ferma = percorso(u"ferma"_s);
    const auto riusciti = [&esiti] {
        QFile f(esiti);
        QList<qint64> n;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& riga : f.readAll().split('\n'))
                if (riga.startsWith("ok "))
                    n << riga.mid(3).toLongLong();
        return n;
    };
    const auto attendiRiusciti = [&riusciti](qsizetype quanti) {
        const QDeadlineTimer scadenza(20000);
        while (riusciti().size() < quanti && !scadenza.hasExpired())
            QThread::msleep(5);
    };
    QProcess altro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"VARNEL_PROVA_ARCHIVIO"_s, archErog);
    env.insert(u"VARNEL_PROVA_ESITI"_s, esiti);
    env.insert(u"VARNEL_PROVA_FERMA"_s, ferma);
    altro.setProcessEnvironment(env);
    altro.setProcessChannelMode(QProcess::MergedChannels);
    altro.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=SecondoImpiegato.DISABLED_SalvaInArchErog"_s});
    attendiRiusciti(10);
    ASSERT_GE(riusciti().size(), 10) << altro.readAll().toStdString();

    // The repair takes its time between the compaction and the write-back, as on a large file: the other clerk
    // goes on saving meanwhile (or waits).
    PuntiControllo::Installa([](const QString& punto) {
        if (punto == u"RiparaArchivio:compattata"_s)
            QThread::msleep(400);
    });
    const auto togli = qScopeGuard([] { PuntiControllo::Installa({}); });
    ApriConnessioneErog(-1);
    PuntiControllo::Installa({});
    ASSERT_TRUE(cnErog.aperta()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    attendiRiusciti(riusciti().size() + 10);
    Segnala(ferma);
    ASSERT_TRUE(altro.waitForFinished(60000));
    ASSERT_EQ(altro.exitStatus(), QProcess::NormalExit);
    const QString uscita = QString::fromLocal8Bit(altro.readAll());
    ASSERT_TRUE(uscita.contains(u"[  PASSED  ] 1 test"_s)) << uscita.toStdString();

    EXPECT_EQ(VerificaDatabase(archErog), StatoDatabase::Sano);
    EXPECT_EQ(VerificaDatabase(dati(u"ArchErog.mdx"_s)), StatoDatabase::Danneggiato);   // the file as it was
    QSet<qint64> presenti;
    EXPECT_TRUE(cnErog.leggi(u"SELECT n FROM Registrazioni"_s, {}, [&presenti](const QVariantList& r) {
        presenti.insert(r.value(0).toLongLong());
        return true;
    }));
    const QList<qint64> detti = riusciti();
    QList<qint64> persi;
    for (const qint64 n : detti)
        if (!presenti.contains(n))
            persi << n;
    EXPECT_TRUE(persi.isEmpty()) << persi.size() << " of " << detti.size() << " reported commits lost, the first "
                                 << persi.value(0);
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM AnaErog"_s, cnErog)->valore(0, 0).toInt(), 40);
}

// Another clerk's save holding the damaged file beyond the busy timeout: the repair is not done, the file stays as
// it was, and the start says why, once.
TEST_F(Database_, ARepairRefusedByAnotherClerksSaveLeavesTheFileAndSaysWhy)
{
    archErogGuastoInUnIndice();
    const QString archErog = dati(u"ArchErog.mdb"_s);
    const auto contenuto = [&archErog] {
        QFile f(archErog);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    Connessione altro = ApriConnessione(archErog);
    ASSERT_TRUE(altro.esegui(u"BEGIN IMMEDIATE"_s));
    ASSERT_TRUE(altro.esegui(u"INSERT INTO Registrazioni VALUES (1)"_s));
    const QByteArray prima = contenuto();

    ApriConnessioneErog(-1);
    EXPECT_FALSE(cnErog.aperta());
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"L'archivio degli eroganti %1 è danneggiato e non può essere riparato ora perché è in uso da un altro "
              "utente: il file è stato lasciato com'è.\n\nChiudere il programma e riavviarlo quando gli altri utenti "
              "hanno terminato il lavoro in corso."_s.arg(archErog));
    EXPECT_EQ(ArchivioErogantiGuasto(), Fake::messaggi().ultimo());
    EXPECT_EQ(contenuto(), prima);
    EXPECT_FALSE(QFile::exists(dati(u"ArchErog.mdx"_s)));
    // The other clerk's save goes on and is kept; the next start repairs the file.
    ASSERT_TRUE(altro.esegui(u"COMMIT"_s));
    altro.chiudi();
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    EXPECT_TRUE(ArchivioErogantiGuasto().isEmpty());
    EXPECT_EQ(VerificaDatabase(archErog), StatoDatabase::Sano);
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM Registrazioni"_s, cnErog)->valore(0, 0).toInt(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
}

// An archive held beyond the busy timeout at the opening of the employer: the busy message then, and at each use
// while it stays busy; once free, the same connection (every copy of it) opens at its next use.
TEST_F(Database_, AnArchiveBusyAtItsOpeningIsOpenedAgainAtItsNextUse)
{
    cartellaValida(dati_);
    Connessione altro = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(altro.esegui(u"BEGIN EXCLUSIVE"_s));
    CodErogConnesso = 1;
    EXPECT_TRUE(ApriConnessioniERO(-1));
    const QString occupato = TestoArchivioOccupato(dati(u"001ARC04.mdb"_s));
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), occupato);
    EXPECT_FALSE(cnARC04.aperta());
    const Connessione copia = cnARC04;

    const auto ancora = GetADOrs(u"SELECT COUNT(*) FROM X"_s, cnARC04);
    ASSERT_FALSE(ancora);
    EXPECT_EQ(TestoMostraErrore(0, ancora.esito().errore()), occupato);

    ASSERT_TRUE(altro.esegui(u"ROLLBACK"_s));
    Transazione t(copia, TipoTransazione::Immediata);
    ASSERT_TRUE(t.iniziata()) << t.erroreInizio().descrizione.toStdString();
    ASSERT_TRUE(cnARC04.esegui(u"INSERT INTO X VALUES (7)"_s));
    ASSERT_TRUE(t.commit());
    EXPECT_TRUE(cnARC04.aperta());
    EXPECT_EQ(GetADOrs(u"SELECT a FROM X"_s, altro)->valore(0, 0).toInt(), 7);
    EXPECT_EQ(ConnessioniAperteSu(dati(u"001ARC04.mdb"_s)), 2);
    // A connection closed on purpose stays closed.
    cnARC04.chiudi();
    EXPECT_EQ(cnARC04.esegui(u"SELECT 1"_s).errore().numero, 3704);
    EXPECT_EQ(ConnessioniAperteSu(dati(u"001ARC04.mdb"_s)), 1);
}

// A busy archive attached to another's connection is named by its own name, whichever statement meets it.
TEST_F(Database_, ABusyAttachedArchiveIsNamedByItsOwnName)
{
    for (const auto* f : {u"001ARC04.mdb", u"001ARC05.mdb", u"001ARC07.mdb"})
        creaDb(dati(QString::fromUtf16(f)), {u"CREATE TABLE T (a INTEGER)"_s});
    Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(cn.attacca(dati(u"001ARC05.mdb"_s), u"a05"_s));
    ASSERT_TRUE(cn.attacca(dati(u"001ARC07.mdb"_s), u"a07"_s));
    ASSERT_TRUE(cn.esegui(u"PRAGMA busy_timeout = 50"_s));
    for (const QString& nome : {u"001ARC05.mdb"_s, u"001ARC07.mdb"_s}) {
        Connessione altro = ApriConnessione(dati(nome));
        ASSERT_TRUE(altro.esegui(u"BEGIN EXCLUSIVE"_s));
        const QString atteso = TestoArchivioOccupato(dati(nome));

        Transazione immediata(cn, TipoTransazione::Immediata);
        ASSERT_FALSE(immediata.iniziata());
        EXPECT_EQ(immediata.erroreInizio().archivio, dati(nome));
        EXPECT_EQ(TestoMostraErrore(0, immediata.erroreInizio()), atteso);

        const Esito scritto = cn.esegui(u"INSERT INTO a%1.T VALUES (1)"_s.arg(nome.mid(6, 2)));
        ASSERT_FALSE(scritto);
        EXPECT_EQ(TestoMostraErrore(0, scritto.errore()), atteso);
        const auto letto = GetADOrs(u"SELECT COUNT(*) FROM a%1.T"_s.arg(nome.mid(6, 2)), cn);
        ASSERT_FALSE(letto);
        EXPECT_EQ(TestoMostraErrore(0, letto.esito().errore()), atteso);
        // The bulk paths' statements on the handle too.
        IstruzioneSqlite diretta;
        ASSERT_TRUE(diretta.prepara(cn, u"INSERT INTO a%1.T VALUES (2)"_s.arg(nome.mid(6, 2))));
        EXPECT_EQ(TestoMostraErrore(0, diretta.esegui().errore()), atteso);
        ASSERT_TRUE(altro.esegui(u"ROLLBACK"_s));
    }
    // The main file keeps its name.
    Connessione altro = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(altro.esegui(u"BEGIN EXCLUSIVE"_s));
    EXPECT_EQ(TestoMostraErrore(0, cn.esegui(u"INSERT INTO T VALUES (1)"_s).errore()),
              TestoArchivioOccupato(dati(u"001ARC04.mdb"_s)));
    ASSERT_TRUE(altro.esegui(u"ROLLBACK"_s));
}

TEST_F(Database_, CompactionKeepsTheOriginalAndOneSafetyCopyPerFile)
{
    creaDb(dati(u"001ARC04.mdb"_s), {u"CREATE TABLE T (a INTEGER, b TEXT)"_s,
                                     u"INSERT INTO T VALUES (1, 'uno')"_s});
    const QString altra = percorso(u"Altra"_s);
    QDir().mkpath(altra);
    creaDb(QDir(altra).filePath(u"001ARC04.mdb"_s), {u"CREATE TABLE T (a INTEGER)"_s});

    ASSERT_TRUE(CompattaDatabase(dati_, u"001ARC04"_s));
    ASSERT_TRUE(CompattaDatabase(dati_, u"001ARC04"_s));
    ASSERT_TRUE(CompattaDatabase(altra, u"001ARC04"_s));
    const QStringList copie = QDir(programma(u"BakFiles"_s)).entryList({u"001ARC04*.bak"_s}, QDir::Files);
    EXPECT_EQ(copie.size(), 2);   // one for each folder, replaced at each run
    EXPECT_FALSE(QFile::exists(dati(u"001ARC04.mdk"_s)));
    Connessione cn = GetADOcn(dati(u"001ARC04.mdb"_s));
    EXPECT_EQ(GetADOrs(u"SELECT b FROM T"_s, cn)->valore(0, 0).toString(), u"uno"_s);

    // A file held open is compacted in place: the connection that holds it goes on reading and writing it.
    EXPECT_TRUE(CompattaDatabase(dati_, u"001ARC04"_s));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    ASSERT_TRUE(cn.esegui(u"INSERT INTO T VALUES (2, 'due')"_s));
    cn.chiudi();
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM T"_s, GetADOcn(dati(u"001ARC04.mdb"_s)))->valore(0, 0).toInt(), 2);

    const auto contenuto = [](const QString& f) {
        QFile x(f);
        return x.open(QIODevice::ReadOnly) ? x.readAll() : QByteArray();
    };
    // A compaction that fails midway (the safety copy cannot be written) leaves the original intact.
    const QString impronta = QString::fromLatin1(
        QCryptographicHash::hash(QFileInfo(dati_).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    const QString bloccata = programma(u"BakFiles/001ARC04-%1.bak.tmp/blocca"_s.arg(impronta));
    QDir().mkpath(bloccata);
    const QByteArray prima = contenuto(dati(u"001ARC04.mdb"_s));
    EXPECT_FALSE(CompattaDatabase(dati_, u"001ARC04"_s));
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nCompattazione database"_s));
    EXPECT_EQ(contenuto(dati(u"001ARC04.mdb"_s)), prima);
    QDir(programma(u"BakFiles"_s)).rmdir(u"001ARC04-%1.bak.tmp/blocca"_s.arg(impronta));
    QDir(programma(u"BakFiles"_s)).rmdir(u"001ARC04-%1.bak.tmp"_s.arg(impronta));

    EXPECT_FALSE(CompattaDatabase(dati_, u"manca"_s));
}

// The child of the test below: SQLite's temporary folder on a small disk (SQLITE_TMPDIR, given to the child), a 3 MB
// attendance archive to compact.
TEST_F(Database_, DISABLED_CompattazioneConTemporaneaPiccola)
{
    const QString piccolo = qEnvironmentVariable("SQLITE_TMPDIR");
    ASSERT_TRUE(DiscoPiccolo::attivo(piccolo));
    const QString f = dati(u"001ARC09.mdb"_s);
    creaDb(f, {u"CREATE TABLE T (b BLOB)"_s, u"INSERT INTO T VALUES (randomblob(1000000))"_s,
               u"INSERT INTO T VALUES (randomblob(1000000))"_s, u"INSERT INTO T VALUES (randomblob(1000000))"_s,
               u"INSERT INTO T VALUES (randomblob(500000))"_s, u"DELETE FROM T WHERE length(b) < 1000000"_s});
    const auto righe = [&f] {
        return GetADOrs(u"SELECT COUNT(*) || ' ' || SUM(length(b)) || ' ' || hex(substr(MAX(b), 1, 16)) FROM T"_s,
                        GetADOcn(f))
            ->valore(0, 0)
            .toString();
    };
    const QString prima = righe();
    EXPECT_FALSE(CompattaDatabase(dati_, u"001ARC09"_s));
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    // The safety copy was made (the program folder has the room): the compacted size the temporary folder lacks.
    const QStringList copie = QDir(programma(u"BakFiles"_s)).entryList({u"001ARC09-*.bak"_s}, QDir::Files);
    ASSERT_EQ(copie.size(), 1);
    const qint64 compattato = QFileInfo(QDir(programma(u"BakFiles"_s)).filePath(copie.first())).size();
    ASSERT_GE(compattato, 3000000);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Errore: 61 - Spazio insufficiente sul disco della cartella temporanea '%1' per compattare l'archivio "
              u"001ARC09.mdb: servono %2, liberi %3. Liberare spazio sul disco e ripetere l'operazione.\n"
              u"Compattazione database"_s.arg(QDir::toNativeSeparators(piccolo), SpazioNecessario(compattato),
                                               SpazioLibero(QStorageInfo(piccolo).bytesAvailable())));
    EXPECT_FALSE(QFile::exists(f + u"-journal"_s));
    EXPECT_EQ(righe(), prima);
    EXPECT_EQ(GetADOrs(u"PRAGMA integrity_check"_s, GetADOcn(f))->valore(0, 0).toString(), u"ok"_s);
}

// A compaction whose temporary folder is short of room names that folder, the room it needs and the room free, and
// leaves the archive as it was.
TEST_F(Database_, ACompactionShortOfRoomInItsTemporaryFolderNamesIt)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << perche.toStdString();
    const QString piccolo = percorso(u"temporanea"_s);
    ASSERT_TRUE(QDir().mkpath(piccolo));
    const EsitoFiglio e = EseguiFiglioSuDischiPiccoli(u"Database_.DISABLED_CompattazioneConTemporaneaPiccola"_s,
                                                      {{piccolo, 1024}}, {{u"SQLITE_TMPDIR"_s, piccolo}});
    EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
}

TEST_F(Database_, CompactionOfAnArchiveBusyBeyondTheTimeoutSaysSoAndChangesNothing)
{
    const QString f = dati(u"001ARC09.mdb"_s);
    creaDb(f, {u"CREATE TABLE T (a INTEGER)"_s, u"INSERT INTO T VALUES (1)"_s, u"DELETE FROM T"_s,
               u"INSERT INTO T VALUES (1)"_s});
    // Another clerk's save holds the write lock for longer than the busy timeout.
    Connessione altro = ApriConnessione(f);
    ASSERT_TRUE(altro.esegui(u"BEGIN IMMEDIATE"_s));
    ASSERT_TRUE(altro.esegui(u"INSERT INTO T VALUES (2)"_s));
    bool occupato = false;
    EXPECT_FALSE(CompattaDatabase(dati_, u"001ARC09"_s, &occupato));
    EXPECT_TRUE(occupato);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Archivio in uso da un altro utente: riprovare tra qualche istante.\n"
                                         "001ARC09.mdb\nCompattazione database"_s);
    // The other clerk's save goes on and is kept.
    ASSERT_TRUE(altro.esegui(u"COMMIT"_s));
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM T"_s, altro)->valore(0, 0).toInt(), 2);
    altro.chiudi();
    EXPECT_TRUE(CompattaDatabase(dati_, u"001ARC09"_s, &occupato));
    EXPECT_FALSE(occupato);
}

// Damage SQLite meets through a connection with other files attached belongs to the file that is damaged: the common
// box never sends the clerk to the way out of the connection's own file (the employers database's repair at the
// start) when that file is sound, and says the file's own words when it is the damaged one.
TEST_F(Database_, TheCommonBoxBlamesNoSoundFileForAnAttachedFilesDamage)
{
    const QString erog = dati(u"ArchErog.mdb"_s), arc04 = dati(u"001ARC04.mdb"_s);
    creaDb(erog, {u"CREATE TABLE AnaErog (Codice INTEGER)"_s, u"INSERT INTO AnaErog VALUES (1)"_s});
    creaDb(arc04, {u"CREATE TABLE AnaDP (CodDipendente INTEGER, Nome TEXT)"_s,
                   u"INSERT INTO AnaDP VALUES (1, 'Rossi')"_s});
    ArchivioDanneggiato::GuastaTabella(arc04, u"AnaDP"_s);
    Connessione cn = GetADOcn(erog);
    ASSERT_TRUE(cn.attacca(arc04, u"a04"_s));
    const auto rs = GetADOrs(u"SELECT * FROM a04.AnaDP"_s, cn);
    ASSERT_FALSE(rs);
    ASSERT_TRUE(ErroreArchivioDanneggiato(rs.esito().errore()));
    const QString detto = TestoMostraErrore(0, rs.esito().errore());
    EXPECT_EQ(detto.toStdString(),
              (u"Un archivio usato insieme al file %1 è danneggiato: il suo contenuto non può essere letto per intero "
               u"(incompleto o incoerente). I file restano come sono e non vengono modificati."_s.arg(
                   QDir::toNativeSeparators(erog)))
                  .toStdString());
    cn.chiudi();

    // The damaged file's own connection: its own words, with the employer's restore.
    Connessione solo = GetADOcn(arc04);
    const auto letto = GetADOrs(u"SELECT * FROM AnaDP"_s, solo);
    ASSERT_FALSE(letto);
    EXPECT_EQ(TestoMostraErrore(0, letto.esito().errore()), TestoArchivioDanneggiato(arc04));
}

TEST_F(Database_, ACheckThatMeetsNoRoomNoMemoryOrAFileItCannotOpenSaysSoAndCallsNothingDamaged)
{
    const QString f = dati(u"001ARC04.mdb"_s);
    creaDb(f, {u"CREATE TABLE T (a INTEGER, b TEXT)"_s,
               u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               u"INSERT INTO T SELECT i, printf('riga %d', i) FROM n"_s});
    ASSERT_EQ(VerificaDatabase(f), StatoDatabase::Sano);
    struct Caso {
        const char* nome;
        int codice;      // what SQLite answers to a read of the archive
        qint64 daByte;   // 0: from the opening on; a page: the opening reads, the check does not
        QString parole;
    };
    const Caso casi[] = {
        {"aFullTemporaryStoreInTheCheck", SQLITE_FULL, 4096,
         u"spazio su disco esaurito nella cartella %1"_s.arg(QDir::toNativeSeparators(CartellaTemporaneaSqlite(f)))},
        {"noMemoryInTheCheck", SQLITE_NOMEM, 4096, u"memoria del computer insufficiente"_s},
        {"aFileItCannotOpenInTheCheck", SQLITE_CANTOPEN, 4096, u"impossibile aprire il file 001ARC04.mdb"_s},
        {"aFileItCannotOpenAtTheOpening", SQLITE_CANTOPEN, 0, u"impossibile aprire il file 001ARC04.mdb"_s},
        {"noMemoryAtTheOpening", SQLITE_NOMEM, 0, u"memoria del computer insufficiente"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QString causa;
        AttesaArchivi::SimulaErroreLettura(QFileInfo(f).fileName(), c.codice, c.daByte);
        const StatoDatabase stato = VerificaDatabase(f, &causa);
        AttesaArchivi::SimulaErroreLettura({});
        EXPECT_EQ(stato, StatoDatabase::Illeggibile);
        EXPECT_TRUE(causa.contains(c.parole)) << causa.toStdString();
        EXPECT_FALSE(causa.contains(u"danneggiat"_s)) << causa.toStdString();
        EXPECT_EQ(VerificaDatabase(f), StatoDatabase::Sano);
    }
}

// A check whose reads past the first pages the disk refuses (every one, or one read given at a second try), as the
// seam's plain read error or as the system's layer gives EIO: the file is unreadable, never damaged.
TEST_F(Database_, ACheckWhoseReadsTheSystemRefusedCallsNothingDamaged)
{
    const QString f = dati(u"001ARC04.mdb"_s);
    creaDb(f, {u"CREATE TABLE T (a INTEGER, b TEXT)"_s,
               u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               u"INSERT INTO T SELECT i, printf('riga %d', i) FROM n"_s});
    ASSERT_EQ(VerificaDatabase(f), StatoDatabase::Sano);
    const struct {
        const char* nome;
        int codice;
        bool unaVolta;
    } casi[] = {
        {"aReadError", SQLITE_IOERR_READ, false},
        {"aReadErrorOnce", SQLITE_IOERR_READ, true},
        {"theSystemsEio", SQLITE_IOERR_CORRUPTFS, false},
        {"theSystemsEioOnce", SQLITE_IOERR_CORRUPTFS, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QString causa;
        Errore errore;
        AttesaArchivi::SimulaErroreLettura(QFileInfo(f).fileName(), c.codice, 3 * 4096, c.unaVolta);
        const StatoDatabase stato = VerificaDatabase(f, &causa, &errore);
        AttesaArchivi::SimulaErroreLettura({});
        EXPECT_EQ(stato, StatoDatabase::Illeggibile);
        EXPECT_FALSE(ErroreArchivioDanneggiato(errore));
        EXPECT_TRUE(causa.contains(u"errore di lettura o scrittura del disco o della cartella condivisa che contiene "
                                   u"il file 001ARC04.mdb"_s))
            << causa.toStdString();
        EXPECT_FALSE(causa.contains(u"danneggiat"_s)) << causa.toStdString();
        EXPECT_EQ(VerificaDatabase(f), StatoDatabase::Sano);
    }
}

TEST_F(Database_, ACompactedCopyWhoseChecksRunOutOfMemorySaysSoAndNotThatTheArchiveIsDamaged)
{
    const QString f = dati(u"001ARC04.mdb"_s);
    creaDb(f, {u"CREATE TABLE T (a INTEGER, b TEXT)"_s,
               u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               u"INSERT INTO T SELECT i, printf('riga %d', i) FROM n"_s});
    // The copy bears the archive's name in a folder of its own: once it is made, memory runs short for the reads of
    // both checks, the copy's and the archive's.
    const QString copia = percorso(u"Copia/001ARC04.mdb"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copia).absolutePath()));
    PuntiControllo::Installa([](const QString& punto) {
        if (punto == u"CompattaIn:copiata"_s)
            AttesaArchivi::SimulaErroreLettura(u"001ARC04.mdb"_s, SQLITE_NOMEM, 4096);
    });
    const Esito e = CompattaIn(f, copia);
    PuntiControllo::Installa({});
    AttesaArchivi::SimulaErroreLettura({});
    ASSERT_FALSE(e);
    EXPECT_FALSE(ErroreArchivioDanneggiato(e.errore()));
    EXPECT_TRUE(e.descrizione().contains(u"memoria del computer insufficiente"_s)) << e.descrizione().toStdString();
    const QString detto = TestoMostraErrore(0, e.errore());
    EXPECT_FALSE(detto.contains(u"danneggiat"_s)) << detto.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copia));
    EXPECT_EQ(VerificaDatabase(f), StatoDatabase::Sano);
}

TEST_F(Database_, CreaCartelleBackup)
{
    CreaCartelleBackup();
    CreaCartelleBackup();
    EXPECT_TRUE(QDir(programma(u"BakFiles"_s)).exists());
    EXPECT_TRUE(QDir(programma(u"ZipFiles"_s)).exists());
}

TEST_F(Database_, CercaDirDati)
{
    const QString registrata = percorso(u"Dati 2009"_s);
    const QString ripiego = programma(u"2026"_s);   // the fake clock's year
    bool valido = false;

    // Empty Opzioni: nothing, no message.
    ApriConnessioniGEN(-1);
    EXPECT_EQ(CercaDirDati(1, valido), QString());
    EXPECT_FALSE(valido);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    ApriConnessioniGEN(0);

    // The user's row is chosen by idutente, blanks trimmed.
    opzioni({u"/altrove"_s, u"  "_s + registrata + u" "_s});
    creaDb(programma(u"KovSetup.mdb"_s), {u"UPDATE Opzioni SET idutente = 3 - idutente"_s});
    cartellaValida(registrata);
    ApriConnessioniGEN(-1);
    EXPECT_EQ(CercaDirDati(1, valido), registrata);
    EXPECT_TRUE(valido);
    EXPECT_FALSE(DirDatiDefault);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // User 3 has no row.
    valido = false;
    EXPECT_EQ(CercaDirDati(3, valido), QString());
    EXPECT_FALSE(valido);
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(
        u"\nIl file di Setup non è disponibile!\nConsultare il servizio di assistenza."_s));

    // A missing archive with a usable fallback.
    QFile::remove(QDir(registrata).filePath(u"001ARC05.mdb"_s));
    QDir().mkpath(ripiego);
    creaDb(QDir(ripiego).filePath(u"ArchErog.mdb"_s), {u"CREATE TABLE X (a INTEGER)"_s});
    EXPECT_EQ(CercaDirDati(1, valido), ripiego);
    EXPECT_TRUE(valido);
    EXPECT_TRUE(DirDatiDefault);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Il file "_s + QDir(registrata).filePath(u"001ARC05.mdb"_s)
                  + u" non esiste o non è disponibile!\n\nVerrà impostato il percorso di default.\n"
                    "Si consiglia di verificare il percorso nella sezione opzioni,\noppure la corretta connessione "
                    "alla rete."_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);

    // Neither the recorded folder nor the fallback.
    QFile::remove(QDir(registrata).filePath(u"ArchErog.mdb"_s));
    QFile::remove(QDir(ripiego).filePath(u"ArchErog.mdb"_s));
    EXPECT_EQ(CercaDirDati(1, valido), ripiego);
    EXPECT_FALSE(valido);
    EXPECT_FALSE(DirDatiDefault);
    // The recorded folder is named with the file it lacks, beside the fallback.
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"La cartella %1 non contiene dati validi!\nIl file %2 non esiste o non è disponibile.\nNemmeno la "
              u"cartella %3 contiene dati validi.\n\nVerrà avviata la funzione di impostazione."_s.arg(
                  registrata, QDir(registrata).filePath(u"ArchErog.mdb"_s), ripiego));
}

// Employer 12 listed in the employers database and open here under its mark, as after a pick (its other archives
// are not there: the box of its master data archive is left out).
void apriErogante12()
{
    creaDb(QDir(DirDati).filePath(u"ArchErog.mdb"_s),
           {u"CREATE TABLE AnaErog (Codice SMALLINT)"_s, u"INSERT INTO AnaErog VALUES (12)"_s});
    ApriConnessioneErog(-1);
    CodErogConnesso = 12;
    ASSERT_TRUE(ApriConnessioniERO(-1));
    ASSERT_EQ(EroganteAperto(), 12);
    Fake::messaggi().mostrati.clear();
}

// A missing archive made from its template lands only where no file is: one another program made between this
// program's copy and its landing is kept byte for byte and opened instead, by every way of landing (a share without
// hard links, and one without a rename that never replaces either: then a plain rename to the name found free, under
// the making's mark and the employer's). Nothing of the copy stays in the data folder.
TEST_F(Database_, AMissingArchiveNeverLandsOverAFileMadeMeanwhile)
{
    apriErogante12();
    const auto cartella = [&] {
        return QDir(dati_)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .filter(QRegularExpression(u"^(012|Lavoro-|\\.Creazione-)"_s));
    };
    const auto ripristina = qScopeGuard([] {
        SimulaPosaDa(ModoPosa::Collegamento);
        PuntiControllo::Installa({});
    });
    const QString archivio = dati(u"012ARC09.mdb"_s);
    const QByteArray suo = "l'archivio di un altro programma";
    for (const ModoPosa modo : {ModoPosa::Collegamento, ModoPosa::RinominaEsclusiva, ModoPosa::RinominaLibera}) {
        SCOPED_TRACE(static_cast<int>(modo));
        SimulaPosaDa(modo);
        Fake::messaggi().mostrati.clear();
        for (const bool altro : {false, true}) {
            SCOPED_TRACE(altro);
            QFile::remove(archivio);
            PuntiControllo::Installa([&](const QString& punto) {
                if (altro && punto == u"ArchivioMancante:copiato"_s)
                    scriviFile(archivio, suo);
            });
            EXPECT_TRUE(CreaArchivioMancante(12, 9));
            EXPECT_EQ(cartella(), QStringList{u"012ARC09.mdb"_s});
            if (altro) {
                QFile f(archivio);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), suo);
            } else {
                Connessione cn = ApriConnessione(archivio);
                EXPECT_TRUE(GetADOrs(u"SELECT COUNT(*) FROM Prova"_s, cn));
            }
            // Already there: left alone.
            EXPECT_TRUE(CreaArchivioMancante(12, 9));
        }
        EXPECT_EQ(Fake::messaggi().testi(), QStringList{});
        // The landing alone, with the name held: a file or a link there is left as it is, and the new file goes.
        const QString nuovo = percorso(u"nuovo.mdb"_s);
        scriviFile(nuovo, "nuovo");
        EXPECT_EQ(PosaSeAssente(nuovo, archivio, true), EsitoPosa::Esistente);
        EXPECT_FALSE(QFileInfo::exists(nuovo));
        QFile f(archivio);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), suo);
        const QString collegato = dati(u"012ARC10.mdb"_s);
        ASSERT_TRUE(QFile::link(percorso(u"nessuno.mdb"_s), collegato));
        scriviFile(nuovo, "nuovo");
        EXPECT_EQ(PosaSeAssente(nuovo, collegato, true), EsitoPosa::Esistente);
        EXPECT_FALSE(QFileInfo::exists(nuovo));
        EXPECT_EQ(QFileInfo(collegato).symLinkTarget(), percorso(u"nessuno.mdb"_s));
        EXPECT_FALSE(QFileInfo::exists(percorso(u"nessuno.mdb"_s)));
        ASSERT_TRUE(QFile::remove(collegato));
    }
}

// On a share with neither a hard link nor a rename that never replaces, a file takes an archive's name only where
// the caller holds that name: a making without the employer open here under its mark (another program's restore could
// land there meanwhile) makes nothing, says so naming the file, and leaves nothing under the name nor beside it.
TEST_F(Database_, APlainRenameNeedsTheNameHeld)
{
    const auto ripristina = qScopeGuard([] { SimulaPosaDa(ModoPosa::Collegamento); });
    SimulaPosaDa(ModoPosa::RinominaLibera);
    const QString archivio = dati(u"012ARC09.mdb"_s);
    EXPECT_FALSE(CreaArchivioMancante(12, 9));
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"Errore: 75 - Impossibile creare l'archivio delle presenze %1: la copia del modello non può "
                          u"essere messa al suo posto nella cartella dei dati."_s.arg(
                              QDir::toNativeSeparators(archivio))});
    EXPECT_EQ(QDir(dati_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{});

    const QString nuovo = percorso(u"nuovo.mdb"_s);
    scriviFile(nuovo, "nuovo");
    EXPECT_EQ(PosaSeAssente(nuovo, archivio), EsitoPosa::Fallito);
    EXPECT_FALSE(QFileInfo::exists(nuovo));
    EXPECT_FALSE(QFileInfo::exists(archivio));
}

// Another program making employer 12's missing archive 09, in the data and program folders given, its landing forced
// to the way VARNEL_PROVA_MODO. Killed at VARNEL_PROVA_PUNTO; else once it holds the making's mark it waits until
// VARNEL_PROVA_VIA is there, having said so in VARNEL_PROVA_PRONTO.
TEST(FiglioArchivioMancante, DISABLED_Crea09)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    SimulaPosaDa(static_cast<ModoPosa>(qEnvironmentVariableIntValue("VARNEL_PROVA_MODO")));
    const QString pronto = qEnvironmentVariable("VARNEL_PROVA_PRONTO");
    const QString via = qEnvironmentVariable("VARNEL_PROVA_VIA");
    if (pronto.isEmpty())
        FermaAlPunto();
    else
        PuntiControllo::Installa([pronto, via](const QString& punto) {
            if (punto != u"ArchivioMancante:segnato"_s)
                return;
            Segnala(pronto);
            AttendiSegnale(via);
        });
    std::printf("esito:%d\n", CreaArchivioMancante(12, 9) ? 1 : 0);
}

// A missing archive 09 is never judged nor used while another program is still making it: an opening waits for the
// making to end and then finds the archive whole, by every way of landing. Only a copy of the template cut short past
// SQLite's header (nothing but the template's first bytes) is made again, and nothing of it is left beside the
// archive. Any other file is left byte for byte, whatever stands beside it: one SQLite finds cut short (rows that
// lost their last page, or half of them) is said to be damaged, and one shorter than the header (an empty one
// included, beside a making's mark or not: a making lands only whole, so it is never the program's own) to be empty
// or cut short, in words that name it and the ways out; a file set aside by an earlier version is never touched.
TEST_F(Database_, AnArchiveWhoseMakingNeverEndedIsNeverUsed)
{
    const QString archivio = dati(u"012ARC09.mdb"_s);
    const QString accantonato = archivio + u".incompleto"_s;
    const auto variabili = [&](QMap<QString, QString> v) {
        v.insert(u"VARNEL_PROVA_DATI"_s, dati_);
        v.insert(u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma());
        v.insert(u"TMPDIR"_s, radice());
        return v;
    };
    const auto leggi = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(manca)");
    };
    const auto dellaProva = [&] {
        Connessione cn = ApriConnessione(archivio);
        bool ok = false;
        const auto rs = GetADOrs(u"SELECT COUNT(*) FROM Prova"_s, cn, &ok);
        return ok ? QString() : rs.descrizione();
    };
    const auto pulisci = [&] {
        for (const QString& nome :
             QDir(dati_).entryList({u"012*"_s, u".Creazione-*"_s}, QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(dati(nome));
    };

    // Opened while another program holds its making midway: waited for, then whole.
    apriErogante12();
    for (const ModoPosa modo : {ModoPosa::Collegamento, ModoPosa::RinominaEsclusiva, ModoPosa::RinominaLibera}) {
        SCOPED_TRACE(static_cast<int>(modo));
        pulisci();
        const QString pronto = percorso(u"pronto"_s);
        const QString via = percorso(u"via"_s);
        QFile::remove(pronto);
        QFile::remove(via);
        QProcess figlio;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        const auto v = variabili({{u"VARNEL_PROVA_PRONTO"_s, pronto},
                                  {u"VARNEL_PROVA_VIA"_s, via},
                                  {u"VARNEL_PROVA_MODO"_s, QString::number(static_cast<int>(modo))}});
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            env.insert(it.key(), it.value());
        figlio.setProcessEnvironment(env);
        figlio.setProcessChannelMode(QProcess::MergedChannels);
        figlio.start(QCoreApplication::applicationFilePath(),
                     {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioArchivioMancante.DISABLED_Crea09"_s});
        const auto fine = qScopeGuard([&] {
            Segnala(via);
            figlio.waitForFinished(60000);
        });
        ASSERT_TRUE(AttendiSegnale(pronto));
        ASSERT_FALSE(QFileInfo::exists(archivio));
        std::thread lascia([via] {
            QThread::msleep(300);
            Segnala(via);
        });
        const bool fatto = CreaArchivioMancante(12, 9);
        lascia.join();
        EXPECT_TRUE(fatto);
        EXPECT_EQ(dellaProva().toStdString(), "");
        ASSERT_TRUE(figlio.waitForFinished(60000));
        const QString uscita = QString::fromLocal8Bit(figlio.readAll());
        // Without the employer open there, its plain rename is refused: this program's own copy lands.
        EXPECT_TRUE(uscita.contains(modo == ModoPosa::RinominaLibera ? u"esito:0"_s : u"esito:1"_s))
            << uscita.toStdString();
        EXPECT_FALSE(QFileInfo::exists(accantonato));
        EXPECT_EQ(Fake::messaggi().testi(), QStringList{});
    }
    (void)ApriConnessioniERO(0);

    const auto modello = [&] { return leggi(programma(u"TirvoGen9.mdb"_s)); };
    // Attendance of many months: more pages than a cut of one page can hide.
    const auto conRighe = [&] {
        creaDb(archivio, {u"CREATE TABLE Prova (Codice INTEGER, Nome VARCHAR(30) COLLATE NOCASE)"_s,
                          u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                          u"INSERT INTO Prova SELECT i, printf('presenza %d', i) FROM n"_s});
    };
    const auto taglia = [&](qint64 togli) {
        QFile f(archivio);
        ASSERT_TRUE(f.resize(f.size() - togli));
    };
    // Set aside by an earlier version: holds rows, with its journal.
    const QString vecchio = archivio + u".incompleto-2"_s;
    const auto accantonati = [&] {
        return QList<QByteArray>{leggi(accantonato), leggi(vecchio), leggi(vecchio + u"-journal"_s)};
    };
    enum class Dopo { RifattoDalModello, Lasciato, Danneggiato, Troncato };
    const struct Caso {
        const char* nome;
        std::function<void()> prepara;
        Dopo esito;
    } casi[] = {
        {"empty", [&] { scriviFile(archivio, {}); }, Dopo::Troncato},
        {"empty, beside a making's mark",
         [&] {
             scriviFile(archivio, {});
             scriviFile(SegnoCreazione(archivio), {});
         },
         Dopo::Troncato},
        {"the template cut short in its header, beside a link at the making's mark",
         [&] {
             scriviFile(archivio, modello().left(40));
             scriviFile(percorso(u"altrove"_s), "altrove");
             ASSERT_TRUE(QFile::link(percorso(u"altrove"_s), SegnoCreazione(archivio)));
         },
         Dopo::Troncato},
        {"the template cut short one byte before its header's end, beside a making's mark",
         [&] {
             scriviFile(archivio, modello().left(DimensioneTestataSqlite - 1));
             scriviFile(SegnoCreazione(archivio), {});
         },
         Dopo::Troncato},
        {"the template cut short at its header's end",
         [&] { scriviFile(archivio, modello().left(DimensioneTestataSqlite)); }, Dopo::RifattoDalModello},
        {"the template cut short", [&] { scriviFile(archivio, modello().left(4096)); }, Dopo::RifattoDalModello},
        {"the template cut short in its header", [&] { scriviFile(archivio, modello().left(40)); }, Dopo::Troncato},
        {"without a table", [&] { creaDb(archivio, {u"CREATE TABLE T (a)"_s, u"DROP TABLE T"_s}); }, Dopo::Lasciato},
        {"holding tables", [&] { creaDb(archivio, {u"CREATE TABLE Altro (a)"_s, u"INSERT INTO Altro VALUES (1)"_s}); },
         Dopo::Lasciato},
        {"holding rows, cut by one page",
         [&] {
             conRighe();
             taglia(4096);
         },
         Dopo::Danneggiato},
        {"holding rows, cut to half",
         [&] {
             conRighe();
             taglia(QFileInfo(archivio).size() / 2);
         },
         Dopo::Danneggiato},
        {"another file", [&] { scriviFile(archivio, "l'archivio di un altro programma"); }, Dopo::Danneggiato},
        {"holding rows, with a malformed schema",
         [&] {
             conRighe();
             creaDb(archivio, {u"PRAGMA writable_schema = ON"_s,
                               u"UPDATE sqlite_master SET sql = 'CREATE TABLE Prova (Codice' WHERE name = 'Prova'"_s});
         },
         Dopo::Danneggiato},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        pulisci();
        Fake::messaggi().mostrati.clear();
        scriviFile(accantonato, "presenze messe da parte");
        scriviFile(vecchio, "altre presenze messe da parte");
        scriviFile(vecchio + u"-journal"_s, "il suo giornale");
        const QList<QByteArray> accantonatiPrima = accantonati();
        c.prepara();
        const QByteArray prima = leggi(archivio);
        EXPECT_TRUE(CreaArchivioMancante(12, 9));
        EXPECT_EQ(Fake::messaggi().testi(), QStringList{});
        if (c.esito == Dopo::RifattoDalModello) {
            EXPECT_EQ(dellaProva().toStdString(), "");
        } else {
            EXPECT_EQ(leggi(archivio), prima);
        }
        const Esito danno = ControllaArchivioPresenze(archivio);
        EXPECT_EQ(danno.descrizione().toStdString(),
                  c.esito == Dopo::Danneggiato ? TestoArchivioPresenzeDanneggiato(archivio).toStdString()
                  : c.esito == Dopo::Troncato  ? TestoArchivioTroncato(archivio).toStdString()
                                               : "");
        if (c.esito == Dopo::Troncato) {
            EXPECT_TRUE(danno.descrizione().startsWith(
                u"L'archivio delle presenze %1 è vuoto o troncato"_s.arg(QDir::toNativeSeparators(archivio))))
                << danno.descrizione().toStdString();
        }
        // Nothing beside the archive but what was there: the sets-aside of an earlier version as they were.
        EXPECT_EQ(QDir(dati_).entryList({u"012*"_s, u".Creazione-*"_s}, QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList{u"012ARC09.mdb"_s, u"012ARC09.mdb.incompleto"_s, u"012ARC09.mdb.incompleto-2"_s,
                               u"012ARC09.mdb.incompleto-2-journal"_s}));
        EXPECT_EQ(accantonati(), accantonatiPrima);
    }
}

// An attendance archive held in a write by another connection is not damaged: nothing is said of damage, and it
// is neither made again nor touched.
TEST_F(Database_, AnArchiveHeldInAWriteIsNeverJudgedDamaged)
{
    const QString archivio = dati(u"012ARC09.mdb"_s);
    ASSERT_TRUE(CreaArchivioMancante(12, 9));
    Connessione altro = ApriConnessione(archivio);
    ASSERT_TRUE(altro.esegui(u"BEGIN EXCLUSIVE"_s));
    ASSERT_TRUE(altro.esegui(u"INSERT INTO Prova VALUES (1, 'in scrittura')"_s));
    Fake::messaggi().mostrati.clear();
    EXPECT_TRUE(ControllaArchivioPresenze(archivio));
    EXPECT_TRUE(CreaArchivioMancante(12, 9));
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{});
    ASSERT_TRUE(altro.esegui(u"COMMIT"_s));
    EXPECT_EQ(GetADOrs(u"SELECT Nome FROM Prova"_s, altro)->valore(0, 0).toString(), u"in scrittura"_s);
}

TEST_F(Database_, ArchiveSetCreationAndDeletion)
{
    EXPECT_TRUE(CopiaModelloProva(12, 6));
    EXPECT_TRUE(QFile::exists(dati(u"012ARC06.mdb"_s)));
    EXPECT_TRUE(CopiaModelloProva(12, 66));
    EXPECT_TRUE(QFile::exists(dati(u"012ARC66.ela"_s)));
    EXPECT_FALSE(CopiaModelloProva(12, 3));
    EXPECT_FALSE(QFile::exists(dati(u"012ARC03.mdb"_s)));

    // Template missing: the existing target stays as it is.
    scriviFile(dati(u"012ARC08.mdb"_s), "vecchio");
    EXPECT_FALSE(CopiaModelloProva(12, 8));
    QFile vecchio(dati(u"012ARC08.mdb"_s));
    ASSERT_TRUE(vecchio.open(QIODevice::ReadOnly));
    EXPECT_EQ(vecchio.readAll(), QByteArray("vecchio"));
    vecchio.close();

    // A held file is not replaced.
    ASSERT_TRUE(CopiaModelloProva(12, 9));
    {
        Connessione cn = GetADOcn(dati(u"012ARC09.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO Prova VALUES (1, 'dato')"_s));
        EXPECT_FALSE(CopiaModelloProva(12, 9));
        EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM Prova"_s, cn)->valore(0, 0).toInt(), 1);
    }
    Fake::messaggi().mostrati.clear();

    // Employers 7 and 70 share digits: only 7's archives go.
    for (const auto* f : {u"007ARC04.mdb", u"007ARC09.MDB", u"007ARC66.ela", u"070ARC04.mdb", u"0070ARC04.mdb",
                          u"007ARC04.mdb-journal"})
        scriviFile(dati(QString::fromUtf16(f)), "x");
    EXPECT_TRUE(EliminaArchiviProva(7));
    EXPECT_FALSE(QFile::exists(dati(u"007ARC04.mdb"_s)));
    EXPECT_FALSE(QFile::exists(dati(u"007ARC09.MDB"_s)));
    EXPECT_FALSE(QFile::exists(dati(u"007ARC04.mdb-journal"_s)));
    EXPECT_TRUE(QFile::exists(dati(u"007ARC66.ela"_s)));
    EXPECT_TRUE(QFile::exists(dati(u"070ARC04.mdb"_s)));
    EXPECT_TRUE(QFile::exists(dati(u"0070ARC04.mdb"_s)));

    // A file held open is reported.
    scriviFile(dati(u"007ARC05.mdb"_s), QByteArray());
    ASSERT_TRUE(CopiaModelloProva(7, 5));
    {
        Connessione cn = GetADOcn(dati(u"007ARC05.mdb"_s));
        EXPECT_FALSE(EliminaArchiviProva(7));
        EXPECT_TRUE(Fake::messaggi().ultimo().contains(dati(u"007ARC05.mdb"_s)));
    }

    // Creating the set: 04, 05, 07; a missing template stops it.
    EXPECT_TRUE(CreaArchiviProva(7));
    for (const auto* f : {u"007ARC04.mdb", u"007ARC05.mdb", u"007ARC07.mdb"})
        EXPECT_TRUE(QFile::exists(dati(QString::fromUtf16(f))));
    QFile::remove(programma(u"TirvoGen5.mdb"_s));
    scriviFile(dati(u"007ARC09.mdb"_s), "x");
    EXPECT_FALSE(CreaArchiviProva(7));
    EXPECT_TRUE(QFile::exists(dati(u"007ARC04.mdb"_s)));
    EXPECT_FALSE(QFile::exists(dati(u"007ARC05.mdb"_s)));
    EXPECT_FALSE(QFile::exists(dati(u"007ARC07.mdb"_s)));
    EXPECT_FALSE(QFile::exists(dati(u"007ARC09.mdb"_s)));
}

// An employer's files are replaced or removed only under its exclusive hold in the current data folder: without
// it (a shared hold, one let go, one of another data folder) nothing changes and the clerk is told.
TEST_F(Database_, AnEmployersFilesAreChangedOnlyUnderItsExclusiveHold)
{
    ASSERT_TRUE(CreaArchiviProva(7));
    const QString archivio = dati(u"007ARC04.mdb"_s);
    {
        Connessione cn = ApriConnessione(archivio);
        ASSERT_TRUE(cn.esegui(u"INSERT INTO Prova VALUES (1, 'dato')"_s));
    }
    const QString altra = percorso(u"Altra"_s);
    ASSERT_TRUE(QDir().mkpath(altra));
    PresaErogante lasciata(7, PresaErogante::Modo::Esclusiva);
    lasciata.rilascia();
    const struct {
        const char* nome;
        PresaErogante presa;
    } casi[] = {
        {"shared", PresaErogante(7, PresaErogante::Modo::Condivisa)},
        {"let go", std::move(lasciata)},
        {"another data folder", PresaErogante(7, PresaErogante::Modo::Esclusiva, PresaErogante::Attesa::Usuale,
                                              PresaErogante::Interrotto::Ammesso, altra)},
    };
    const QString detto = u"L'erogante 007 non è tenuto in esclusiva: archivi non modificati."_s;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(CreaArchiviErogante(c.presa));
        EXPECT_FALSE(EliminaArchiviErogante(c.presa));
        EXPECT_FALSE(CopiaArchivioModello(c.presa, 4));
        EXPECT_EQ(Fake::messaggi().mostrati.size(), 3);
        EXPECT_TRUE(Fake::messaggi().ultimo().contains(detto)) << Fake::messaggi().ultimo().toStdString();
        Connessione cn = ApriConnessione(archivio);
        EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM Prova"_s, cn)->valore(0, 0).toInt(), 1);
    }
}
