/*
 * Reads and writes an archive's mark, kept as the SQLite application id, and the table that
 * records its backup stamps. Each write runs in an immediate transaction on a Connessione, which
 * is either the caller's or one sulFile opens for that single step and closes after it.
 * MarcaSeAssente reads the mark again inside its own transaction before writing. Marks and stamps
 * come from the system random source and are drawn again on 0, which means no mark. AggiungiTimbro
 * gives its stamp even when a constraint refuses the commit, so the caller holds a stamp that the
 * table lacks.
 */
#include "data/MarcaArchivio.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <functional>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Where SQLite keeps the application id in its header: four bytes, big-endian.
constexpr qsizetype PosizioneMarca = 68;
// sizeof counts the closing NUL, so the header must begin with these 15 characters and a zero
// byte: 16 bytes in all.
constexpr char Firma[] = "SQLite format 3";

// Writes `marca` inside the caller's transaction. A validated number, never text: the pragma takes no parameter.
// SQLite keeps it as a signed 32-bit value.
Esito scriviMarca(const Connessione& cn, quint32 marca)
{
    // The cast makes marks above 0x7FFFFFFF negative in the text, so 0xFFFFFFFF is written as -1;
    // LeggiMarca's cast turns it back.
    return cn.esegui(u"PRAGMA %1.application_id = %2"_s.arg(cn.schema()).arg(static_cast<qint32>(marca)));
}

} // namespace

quint32 NuovaMarca()
{
    quint32 marca = 0;
    while (marca == 0)
        marca = QRandomGenerator::system()->generate();
    return marca;
}

std::optional<quint32> MarcaDaIntestazione(const QByteArray& primiByte)
{
    // Fewer than 100 bytes cannot hold the header.
    if (primiByte.size() < 100 || !primiByte.startsWith(QByteArray(Firma, sizeof Firma)))
        return std::nullopt;
    quint32 marca = 0;
    for (qsizetype i = 0; i < 4; ++i)
        marca = (marca << 8) | static_cast<quint8>(primiByte[PosizioneMarca + i]);
    return marca;
}

Risultato<quint32> LeggiMarca(const Connessione& cn)
{
    std::optional<quint32> marca;
    const Esito e = cn.leggi(u"PRAGMA %1.application_id"_s.arg(cn.schema()), {}, [&](const QVariantList& r) {
        // Only the first row is read. No row leaves marca empty, and that reads as 0.
        marca = static_cast<quint32>(r.value(0).toLongLong());
        return false;
    });
    if (!e)
        return e;
    return marca.value_or(0);
}

Risultato<quint32> ScriviNuovaMarca(const Connessione& cn)
{
    // The mark is drawn before the transaction; on any failure it is simply not returned.
    const quint32 marca = NuovaMarca();
    Transazione t(cn, TipoTransazione::Immediata);
    if (!t.iniziata())
        return Esito::errore(t.erroreInizio());
    if (const Esito e = scriviMarca(cn, marca); !e)
        return e;
    if (const Esito e = t.commit(); !e)
        return e;
    return marca;
}

namespace {

// `passo` on the file at `percorso`, opened for it alone and closed after it; a failed opening names the file.
Risultato<quint32> sulFile(const QString& percorso, const std::function<Risultato<quint32>(const Connessione&)>& passo)
{
    Errore errore;
    // ApriConnessione may leave archivio empty, and then the path is filled in. The step's result
    // is returned only after the connection is closed.
    Connessione cn = ApriConnessione(percorso, &errore);
    if (!cn.aperta()) {
        if (errore.archivio.isEmpty())
            errore.archivio = percorso;
        return Esito::errore(errore);
    }
    Risultato<quint32> r = passo(cn);
    cn.chiudi();
    return r;
}

} // namespace

Risultato<quint32> ScriviNuovaMarca(const QString& percorso)
{
    return sulFile(percorso, [](const Connessione& cn) { return ScriviNuovaMarca(cn); });
}

Risultato<quint32> TogliMarca(const QString& percorso)
{
    return sulFile(percorso, [](const Connessione& cn) -> Risultato<quint32> {
        const Risultato<quint32> marca = LeggiMarca(cn);
        if (!marca || *marca == 0)
            return marca;
        // Set on this connection alone, which sulFile closes right after; the commit then does not
        // wait for the disk.
        if (const Esito e = cn.esegui(u"PRAGMA %1.synchronous = OFF"_s.arg(cn.schema())); !e)
            return e;
        Transazione t(cn, TipoTransazione::Immediata);
        if (!t.iniziata())
            return Esito::errore(t.erroreInizio());
        if (const Esito e = scriviMarca(cn, 0); !e)
            return e;
        if (const Esito e = t.commit(); !e)
            return e;
        return marca;
    });
}

bool ArchivioConMarca(const QString& percorso)
{
    // Matched on the file name only, without regard to case: 001arc10.MDB matches, while
    // 001ARC11.mdb and 1ARC09.mdb do not.
    static const QRegularExpression nome(u"^\\d{3}ARC(09|10)\\.mdb$"_s, QRegularExpression::CaseInsensitiveOption);
    return nome.match(QFileInfo(percorso).fileName()).hasMatch();
}

Risultato<quint32> MarcaSeAssente(const Connessione& cn, bool* scritta)
{
    // Set false first, so it stays false on every failure path.
    if (scritta)
        *scritta = false;
    // The transaction opens before the read, so the read and the write happen under one write
    // lock. A mark already present, or a failed read, returns without a commit.
    Transazione t(cn, TipoTransazione::Immediata);
    if (!t.iniziata())
        return Esito::errore(t.erroreInizio());
    const Risultato<quint32> letta = LeggiMarca(cn);
    if (!letta || *letta != 0)
        return letta;
    const quint32 marca = NuovaMarca();
    if (const Esito e = scriviMarca(cn, marca); !e)
        return e;
    if (const Esito e = t.commit(); !e)
        return e;
    if (scritta)
        *scritta = true;
    return marca;
}

Risultato<quint32> MarcaNuovaSeAssente(const QString& percorso)
{
    return sulFile(percorso, [](const Connessione& cn) -> Risultato<quint32> {
        bool scritta = false;
        const Risultato<quint32> r = MarcaSeAssente(cn, &scritta);
        if (!r)
            return r;
        // 0 for an archive that already had a mark, even though *r holds that mark.
        return scritta ? *r : 0u;
    });
}

bool TabellaDeiTimbri(const QString& tabella)
{
    return tabella.compare(QString::fromUtf16(TabellaTimbri), Qt::CaseInsensitive) == 0;
}

Risultato<TimbriArchivio> LeggiTimbri(const Connessione& cn)
{
    bool tabella = false;
    // The table's existence is checked first, with the name bound and compared NOCASE. An archive
    // without a record gives an empty set rather than an error from the SELECT.
    Esito e = cn.leggi(u"SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"_s.arg(
                           cn.schema()),
                       {QString::fromUtf16(TabellaTimbri)}, [&](const QVariantList&) {
                           tabella = true;
                           return false;
                       });
    if (!e)
        return e;
    TimbriArchivio timbri;
    if (!tabella)
        return timbri;
    e = cn.leggi(u"SELECT Timbro FROM %1"_s.arg(cn.oggetto(QString::fromUtf16(TabellaTimbri))), {},
                 [&](const QVariantList& r) {
                     // Stamps are stored as qint64, and this cast maps negative values back to the
                     // full 64-bit range.
                     timbri.insert(static_cast<quint64>(r.value(0).toLongLong()));
                     return true;
                 });
    if (!e)
        return e;
    return timbri;
}

quint64 NuovoTimbro()
{
    quint64 timbro = 0;
    while (timbro == 0)
        timbro = QRandomGenerator::system()->generate64();
    return timbro;
}

Risultato<quint64> AggiungiTimbro(const QString& percorso)
{
    // The stamp is drawn before the file is opened, so it can be returned even when the commit is
    // refused.
    const quint64 timbro = NuovoTimbro();
    const Risultato<quint32> r = sulFile(percorso, [timbro](const Connessione& cn) -> Risultato<quint32> {
        Transazione t(cn, TipoTransazione::Immediata);
        if (!t.iniziata())
            return Esito::errore(t.erroreInizio());
        const QString tabella = cn.oggetto(QString::fromUtf16(TabellaTimbri));
        // Created inside the same transaction, so the first backup makes the record and adds its
        // stamp in a single commit.
        if (const Esito e = cn.esegui(u"CREATE TABLE IF NOT EXISTS %1 (Timbro INTEGER NOT NULL PRIMARY KEY)"_s.arg(
                tabella));
            !e)
            return e;
        if (const Esito e = cn.esegui(u"INSERT INTO %1 (Timbro) VALUES (?)"_s.arg(tabella),
                                      {static_cast<qint64>(timbro)});
            !e)
            return e;
        if (const Esito e = t.commit(); !e)
            return e;
        // This quint32 is not used: only success or failure of the step matters.
        return 0u;
    });
    // A commit the program refuses (a restore of the employer not ended): the stamp stays out of the record.
    if (!r && ((r.esito().errore().numero & 0xff) == SQLITE_CONSTRAINT
               || (r.esito().errore().codiceSqlite & 0xff) == SQLITE_CONSTRAINT))
        return timbro;
    if (!r)
        return r.esito();
    return timbro;
}
