/*
 * Tests IstruzioneSqlite, a statement prepared on a Connessione, against a table T made fresh in
 * prova.mdb before each test. A statement is prepared once, bound by 1-based position, then run
 * with esegui or stepped with leggi, whose callback reads the current row and returns false to
 * stop. Bindings stay set across runs, so one statement serves many rows. Stored forms and read
 * values are compared with those that Connessione::esegui and GetADOrs give, and errors, busy
 * archives, transactions and statements left over when the connection closes are covered too.
 */
#include "data/Database.h"
#include "data/IstruzioneSqlite.h"
#include "support/AmbienteTest.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

// How many descriptors of this process are open on the file: a statement left on a closed connection would
// keep the handle, and the file, open.
int descrittoriSu(const QString& percorso)
{
    // Each entry of /proc/self/fd is a symlink to the file a descriptor has open, so comparing its
    // target with the canonical path counts the descriptors on this file; the error_code overloads
    // keep the walk from throwing.
    const std::filesystem::path bersaglio = QFileInfo(percorso).canonicalFilePath().toStdString();
    int n = 0;
    std::error_code errore;
    for (const auto& voce : std::filesystem::directory_iterator("/proc/self/fd", errore))
        if (std::filesystem::read_symlink(voce.path(), errore) == bersaglio)
            ++n;
    return n;
}

} // namespace

class IstruzioneSqlite_ : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        file_ = percorso(u"prova.mdb"_s);
        // prova.mdb is created empty before the connection opens it.
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        cn_ = ApriConnessione(file_);
        ASSERT_TRUE(cn_.aperta());
        // v has no declared type, so it keeps whatever storage class is bound; t, declared
        // VARCHAR, turns numbers into text.
        ASSERT_TRUE(cn_.esegui(u"CREATE TABLE T (k INTEGER, v, t VARCHAR(10) COLLATE NOCASE, "
                               "CONSTRAINT PrimaryKey PRIMARY KEY (k))"_s));
    }
    void TearDown() override
    {
        cn_.chiudi();
        AmbienteTest::TearDown();
    }

    // typeof and hex of v of row k, as stored.
    QString memorizzato(int k) const
    {
        const auto rs = GetADOrs(u"SELECT typeof(v) || ':' || hex(v) FROM T WHERE k = ?"_s, cn_, nullptr, {k});
        return rs && !rs->vuoto() ? rs->valore(0, 0).toString() : u"<none>"_s;
    }
    int righe() const
    {
        const auto rs = GetADOrs(u"SELECT COUNT(*) FROM T"_s, cn_);
        // Returns -1 when the query fails.
        return rs ? rs->valore(0, 0).toInt() : -1;
    }

    QString file_;
    Connessione cn_;
};

TEST_F(IstruzioneSqlite_, EachTypedBindingStoresTheHouseForm)
{
    IstruzioneSqlite st;
    ASSERT_TRUE(st.prepara(cn_, u"INSERT INTO T (k, v) VALUES (?, ?)"_s));
    struct Caso {
        std::function<void(IstruzioneSqlite&)> lega;
        QString atteso;
    };
    // Each case binds position 2 only, while position 1 takes the case index as key. Integers,
    // reals and booleans keep the integer or real class, '7,5' stays text, dates are stored as
    // 'yyyy-MM-dd' and 'yyyy-MM-dd HH:mm:ss' text, and an invalid date as Null.
    const QList<Caso> casi = {
        {[](IstruzioneSqlite& s) { s.legaIntero(2, 42); }, u"integer:3432"_s},
        {[](IstruzioneSqlite& s) { s.legaIntero(2, -9007199254740993LL); }, u"integer:2D39303037313939323534373430393933"_s},
        {[](IstruzioneSqlite& s) { s.legaReale(2, 8.5); }, u"real:382E35"_s},
        {[](IstruzioneSqlite& s) { s.legaTesto(2, u"7,5"_s); }, u"text:372C35"_s},
        {[](IstruzioneSqlite& s) { s.legaTesto(2, u"è€"_s); }, u"text:C3A8E282AC"_s},
        {[](IstruzioneSqlite& s) { s.legaUtf8(2, "F"); }, u"text:46"_s},
        {[](IstruzioneSqlite& s) { s.legaBooleano(2, true); }, u"integer:2D31"_s},
        {[](IstruzioneSqlite& s) { s.legaBooleano(2, false); }, u"integer:30"_s},
        {[](IstruzioneSqlite& s) { s.legaData(2, QDate(2024, 4, 3)); }, u"text:"_s + QString::fromLatin1(QByteArray("2024-04-03").toHex().toUpper())},
        {[](IstruzioneSqlite& s) { s.legaDataOra(2, QDateTime(QDate(2024, 4, 3), QTime(8, 5, 9))); },
         u"text:"_s + QString::fromLatin1(QByteArray("2024-04-03 08:05:09").toHex().toUpper())},
        {[](IstruzioneSqlite& s) { s.legaData(2, QDate()); }, u"null:"_s},
        {[](IstruzioneSqlite& s) { s.legaNullo(2); }, u"null:"_s},
    };
    for (int i = 0; i < casi.size(); ++i) {
        st.legaIntero(1, i);
        casi.at(i).lega(st);
        ASSERT_TRUE(st.esegui()) << i;
        EXPECT_EQ(memorizzato(i), casi.at(i).atteso) << i;
    }
}

TEST_F(IstruzioneSqlite_, AVariantIsBoundAsTheDataLayerBindsIt)
{
    // The same value once through Connessione::esegui (key 2n) and once through the statement (key 2n + 1).
    const QVariantList valori = {
        QVariant(7), QVariant(7u), QVariant(qint64(1) << 40), QVariant(2.25), QVariant(true), QVariant(false),
        QVariant(u"testo"_s), QVariant(QString()), QVariant(u""_s), QVariant(QDate(2009, 3, 1)), QVariant(QDate()),
        QVariant(QDateTime(QDate(2009, 3, 1), QTime(10, 0))), QVariant(QByteArray("\x01\x02", 2)),
        QVariant(QByteArray()), QVariant(), QVariant(QMetaType::fromType<int>()), QVariant(qulonglong(5)),
        QVariant(1.5f), QVariant(short(3)),
    };
    // The values include unsigned, 64-bit, float and short numbers, null and empty strings and
    // byte arrays, valid and invalid dates, and typed and untyped nulls; each must be stored
    // exactly as the data layer stores it.
    IstruzioneSqlite st;
    ASSERT_TRUE(st.prepara(cn_, u"INSERT INTO T (k, v) VALUES (?, ?)"_s));
    for (int n = 0; n < valori.size(); ++n) {
        ASSERT_TRUE(cn_.esegui(u"INSERT INTO T (k, v) VALUES (?, ?)"_s, {2 * n, valori.at(n)}));
        st.legaIntero(1, 2 * n + 1);
        st.lega(2, valori.at(n));
        ASSERT_TRUE(st.esegui());
        EXPECT_EQ(memorizzato(2 * n + 1), memorizzato(2 * n)) << n << " " << valori.at(n).typeName();
    }
}

TEST_F(IstruzioneSqlite_, NullIsKeptApartFromTheEmptyText)
{
    IstruzioneSqlite st;
    ASSERT_TRUE(st.prepara(cn_, u"INSERT INTO T (k, v) VALUES (?, ?)"_s));
    // Keys 1, 3 and 5 get null values and keys 2, 4 and 6 empty ones, through legaTesto, legaUtf8
    // and legaUtf8Statico in turn.
    st.legaIntero(1, 1);
    st.legaTesto(2, QString());
    ASSERT_TRUE(st.esegui());
    st.legaIntero(1, 2);
    st.legaTesto(2, u""_s);
    ASSERT_TRUE(st.esegui());
    st.legaIntero(1, 3);
    st.legaUtf8(2, QByteArrayView());
    ASSERT_TRUE(st.esegui());
    st.legaIntero(1, 4);
    st.legaUtf8(2, QByteArrayView(""));
    ASSERT_TRUE(st.esegui());
    // vuoto has static storage, so the bytes given to legaUtf8Statico outlive every run below.
    static const QByteArray vuoto("");
    st.legaIntero(1, 5);
    st.legaUtf8Statico(2, QByteArrayView());
    ASSERT_TRUE(st.esegui());
    st.legaIntero(1, 6);
    st.legaUtf8Statico(2, vuoto);
    ASSERT_TRUE(st.esegui());
    EXPECT_EQ(memorizzato(5), u"null:"_s);
    EXPECT_EQ(memorizzato(6), u"text:"_s);
    EXPECT_EQ(memorizzato(1), u"null:"_s);
    EXPECT_EQ(memorizzato(2), u"text:"_s);
    EXPECT_EQ(memorizzato(3), u"null:"_s);
    EXPECT_EQ(memorizzato(4), u"text:"_s);

    // Read back: Null as a null text and a null view, the empty text as empty but not null.
    IstruzioneSqlite q;
    ASSERT_TRUE(q.prepara(cn_, u"SELECT k, v FROM T ORDER BY k"_s));
    QList<bool> testiNulli, byteNulli, vuoti;
    ASSERT_TRUE(q.leggi([&] {
        testiNulli << q.testo(1).isNull();
        byteNulli << q.byte(1).isNull();
        vuoti << q.testo(1).isEmpty();
        // Odd keys were bound null, so nullo must hold exactly for them.
        EXPECT_EQ(q.nullo(1), q.intero(0) % 2 == 1);
        return true;
    }));
    EXPECT_EQ(testiNulli, (QList<bool>{true, false, true, false, true, false}));
    EXPECT_EQ(byteNulli, (QList<bool>{true, false, true, false, true, false}));
    // Null and empty both read as empty text.
    EXPECT_EQ(vuoti, (QList<bool>{true, true, true, true, true, true}));
}

TEST_F(IstruzioneSqlite_, ColumnsReadAsARecordsetReadsThem)
{
    // The rows hold a real, an integer, a blob, two Nulls, accented text and an empty text.
    ASSERT_TRUE(cn_.esegui(u"INSERT INTO T (k, v, t) VALUES (1, 8.5, 'a'), (2, 12, 'b'), (3, X'00FF', 'c'), "
                           "(4, NULL, NULL), (5, 'perché', '')"_s));
    const auto rs = GetADOrs(u"SELECT k, v, t FROM T ORDER BY k"_s, cn_);
    ASSERT_TRUE(rs);
    IstruzioneSqlite q;
    ASSERT_TRUE(q.prepara(cn_, u"SELECT k, v, t FROM T ORDER BY k"_s));
    int r = 0;
    ASSERT_TRUE(q.leggi([&] {
        EXPECT_EQ(q.colonne(), 3);
        for (int c = 0; c < 3; ++c) {
            // The recordset's row r is the reference: each column must match its type and value,
            // and for text also whether it is null.
            const QVariant atteso = rs->riga(r).at(c), letto = q.valore(c);
            EXPECT_EQ(letto.typeId(), atteso.typeId()) << r << "," << c;
            EXPECT_EQ(letto, atteso) << r << "," << c;
            if (atteso.typeId() == QMetaType::QString) {
                EXPECT_EQ(letto.toString().isNull(), atteso.toString().isNull()) << r << "," << c;
            }
            // Type and bytes in one step, as the two questions give them.
            QByteArrayView byte;
            const IstruzioneSqlite::Tipo tipo = q.tipo(c);
            // tipoEByte gives the same type as tipo; for text, blob and Null its view equals
            // byte(c) and is null only for Null.
            EXPECT_EQ(q.tipoEByte(c, byte), tipo) << r << "," << c;
            if (tipo == IstruzioneSqlite::Tipo::Testo || tipo == IstruzioneSqlite::Tipo::Blob
                || tipo == IstruzioneSqlite::Tipo::Nullo) {
                EXPECT_EQ(byte.isNull(), tipo == IstruzioneSqlite::Tipo::Nullo) << r << "," << c;
                EXPECT_EQ(byte, q.byte(c)) << r << "," << c;
            }
        }
        ++r;
        return true;
    }));
    EXPECT_EQ(r, 5);
}

TEST_F(IstruzioneSqlite_, OneStatementServesManyRows)
{
    // Texts of changing length through the same parameter: no byte of a longer text is left behind.
    IstruzioneSqlite st;
    ASSERT_TRUE(st.prepara(cn_, u"INSERT INTO T (k, v, t) VALUES (?, ?, ?)"_s));
    // The 2000 inserts run inside one transaction and are committed together.
    Transazione tr(cn_);
    constexpr int Righe = 2000;
    for (int i = 0; i < Righe; ++i) {
        st.legaIntero(1, i);
        if (i % 7 == 0)
            st.legaNullo(2);
        else
            st.legaTesto(2, QString(i % 5 + 1, QChar(u'a' + i % 26)) + (i % 3 == 0 ? u"é"_s : QString()));
        st.legaReale(3, i / 4.0);
        qint64 cambiate = -1;
        // cambiate receives the rows changed by the run, one per insert.
        ASSERT_TRUE(st.esegui(&cambiate)) << i;
        ASSERT_EQ(cambiate, 1);
    }
    ASSERT_TRUE(tr.commit());
    IstruzioneSqlite q;
    ASSERT_TRUE(q.prepara(cn_, u"SELECT k, v, t FROM T WHERE k >= ? ORDER BY k"_s));
    // k >= 0 selects all rows.
    q.legaIntero(1, 0);
    int i = 0;
    ASSERT_TRUE(q.leggi([&] {
        EXPECT_EQ(q.intero(0), i);
        const QString atteso =
            i % 7 == 0 ? QString() : QString(i % 5 + 1, QChar(u'a' + i % 26)) + (i % 3 == 0 ? u"é"_s : QString());
        EXPECT_EQ(q.testo(1), atteso) << i;
        EXPECT_EQ(q.testo(1).isNull(), atteso.isNull()) << i;
        // The VARCHAR column keeps the number as text.
        EXPECT_EQ(q.tipo(2), IstruzioneSqlite::Tipo::Testo);
        ++i;
        return true;
    }));
    EXPECT_EQ(i, Righe);

    // Run again with another parameter, and stopped early.
    q.legaIntero(1, Righe - 3);
    QList<qint64> lette;
    ASSERT_TRUE(q.leggi([&] {
        lette << q.intero(0);
        // Returning false once two keys are read stops the stepping.
        return lette.size() < 2;
    }));
    EXPECT_EQ(lette, (QList<qint64>{Righe - 3, Righe - 2}));

    IstruzioneSqlite aggiorna;
    ASSERT_TRUE(aggiorna.prepara(cn_, u"UPDATE T SET v = ? WHERE k < ?"_s));
    aggiorna.legaUtf8(1, "x");
    aggiorna.legaIntero(2, 100);
    qint64 cambiate = 0;
    ASSERT_TRUE(aggiorna.esegui(&cambiate));
    // Keys 0 to 99 match k < 100.
    EXPECT_EQ(cambiate, 100);
}

TEST_F(IstruzioneSqlite_, ErrorsComeBackWithSqliteCodeAndText)
{
    IstruzioneSqlite st;
    // A syntax error fails at preparing with code 1 and SQLite's own text; the statement is left
    // unprepared and running it fails.
    const Esito sintassi = st.prepara(cn_, u"INSER INTO T VALUES (?)"_s);
    ASSERT_FALSE(sintassi);
    EXPECT_EQ(sintassi.errore().numero, 1);
    EXPECT_TRUE(sintassi.descrizione().contains(u"syntax error"_s)) << sintassi.descrizione().toStdString();
    EXPECT_FALSE(st.pronta());
    EXPECT_FALSE(st.esegui());

    // A missing table fails at preparing, and so does text holding two statements; one statement
    // with a trailing semicolon is accepted.
    EXPECT_FALSE(st.prepara(cn_, u"SELECT * FROM Manca"_s));
    EXPECT_FALSE(st.prepara(cn_, u"DELETE FROM T; DELETE FROM T"_s));
    EXPECT_TRUE(st.prepara(cn_, u"DELETE FROM T;"_s));

    // A position the statement lacks fails the run that follows, not the rows after it.
    ASSERT_TRUE(st.prepara(cn_, u"INSERT INTO T (k, v) VALUES (?, ?)"_s));
    st.legaIntero(1, 1);
    // Position 3 is past the two placeholders.
    st.legaTesto(3, u"fuori"_s);
    const Esito fuori = st.esegui();
    ASSERT_FALSE(fuori);
    // Code 25 comes from the run, and no row is written.
    EXPECT_EQ(fuori.errore().numero, 25);
    EXPECT_EQ(righe(), 0);
    // Key 1 stays bound from before, so only position 2 needs binding.
    st.legaTesto(2, u"dentro"_s);
    ASSERT_TRUE(st.esegui());

    // A key violation names its constraint, with the code and text the rest of the data layer reports; the
    // statement serves the next row.
    const Esito doppia = st.esegui();
    ASSERT_FALSE(doppia);
    EXPECT_EQ(doppia.errore().numero & 0xff, 19);   // SQLITE_CONSTRAINT
    // The same duplicate through Connessione::esegui gives the reference code and text.
    const Esito comeQt = cn_.esegui(u"INSERT INTO T (k, v) VALUES (1, 'x')"_s);
    ASSERT_FALSE(comeQt);
    EXPECT_EQ(doppia.errore().numero, comeQt.errore().numero);
    EXPECT_EQ(doppia.descrizione(), comeQt.descrizione());
    EXPECT_TRUE(doppia.descrizione().contains(u"UNIQUE constraint failed"_s)) << doppia.descrizione().toStdString();
    // With a new key the same statement inserts the second row.
    st.legaIntero(1, 2);
    ASSERT_TRUE(st.esegui());
    EXPECT_EQ(righe(), 2);

    Connessione chiusa;
    // A Connessione that was never opened cannot prepare.
    EXPECT_EQ(IstruzioneSqlite().prepara(chiusa, u"SELECT 1"_s).errore().numero, 3704);
}

TEST_F(IstruzioneSqlite_, ABusyArchiveIsToldAsSuch)
{
    Connessione altro = ApriConnessione(file_);
    // The second connection waits only 50 ms for a lock before giving up.
    ASSERT_TRUE(altro.esegui(u"PRAGMA busy_timeout=50"_s));
    // cn_ keeps a write transaction open with an uncommitted insert, so the other connection's
    // insert cannot get the lock.
    Transazione tiene(cn_);
    ASSERT_TRUE(cn_.esegui(u"INSERT INTO T (k) VALUES (1)"_s));
    IstruzioneSqlite st;
    ASSERT_TRUE(st.prepara(altro, u"INSERT INTO T (k) VALUES (2)"_s));
    const Esito occupato = st.esegui();
    ASSERT_FALSE(occupato);
    EXPECT_TRUE(ArchivioOccupato(occupato.errore())) << occupato.descrizione().toStdString();
}

TEST_F(IstruzioneSqlite_, WritesShareTheConnectionsTransaction)
{
    IstruzioneSqlite st;
    ASSERT_TRUE(st.prepara(cn_, u"INSERT INTO T (k) VALUES (?)"_s));
    {
        Transazione tr(cn_);
        ASSERT_TRUE(tr.iniziata());
        for (int k = 1; k <= 10; ++k) {
            st.legaIntero(1, k);
            ASSERT_TRUE(st.esegui());
        }
        // The statement writes in cn_'s transaction, so its rows are already counted through the
        // same connection.
        EXPECT_EQ(righe(), 10);
    }   // not committed: rolled back
    EXPECT_EQ(righe(), 0);

    Transazione tr(cn_);
    st.legaIntero(1, 1);
    ASSERT_TRUE(st.esegui());
    ASSERT_TRUE(tr.commit());
    // Another connection sees the committed row.
    Connessione altro = ApriConnessione(file_);
    const auto rs = GetADOrs(u"SELECT COUNT(*) FROM T"_s, altro);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->valore(0, 0).toInt(), 1);
}

TEST_F(IstruzioneSqlite_, ClosingTheConnectionFinalisesItsStatements)
{
    IstruzioneSqlite scrive, legge;
    ASSERT_TRUE(scrive.prepara(cn_, u"INSERT INTO T (k) VALUES (?)"_s));
    ASSERT_TRUE(legge.prepara(cn_, u"SELECT k FROM T"_s));
    // The open connection holds the file.
    ASSERT_GT(descrittoriSu(file_), 0);
    cn_.chiudi();
    // Closing finalised both statements, so no descriptor stays on the file, and from then on the
    // statements report 3704.
    EXPECT_EQ(descrittoriSu(file_), 0);
    EXPECT_FALSE(scrive.pronta());
    scrive.legaIntero(1, 1);
    EXPECT_EQ(scrive.esegui().errore().numero, 3704);
    EXPECT_EQ(legge.leggi([] { return true; }).errore().numero, 3704);

    // A statement that goes first leaves the connection to close by itself.
    Connessione cn = ApriConnessione(file_);
    {
        IstruzioneSqlite breve;
        ASSERT_TRUE(breve.prepara(cn, u"SELECT 1"_s));
        // Moving leaves the source unprepared; the moved statement is finalised when the block
        // ends, before chiudi.
        IstruzioneSqlite spostata = std::move(breve);
        EXPECT_TRUE(spostata.pronta());
        EXPECT_FALSE(breve.pronta());
    }
    cn.chiudi();
    EXPECT_EQ(descrittoriSu(file_), 0);
}
