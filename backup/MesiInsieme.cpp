#include "backup/MesiInsieme.h"

#include "backup/Compressione.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/IstruzioneSqlite.h"
#include "data/MarcaArchivio.h"
#include "data/Utilita.h"
#include "data/ValoriPresenze.h"
#include "platform/CausaSistema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

// One row's days with an entry: the entry of each day as a number of the process's own (0: none), so that two
// readings compare by number.
struct RigaGiorni {
    qint64 dipendente = 0;
    int numeroMese = -1;   // the month as a number where it reads as "MM/AAAA": the order without comparing texts
    QString mese;
    qint64 causale = 0;
    std::array<quint32, 31> voci{};

    bool operator<(const RigaGiorni& altra) const
    {
        if (dipendente != altra.dipendente)
            return dipendente < altra.dipendente;
        if (numeroMese != altra.numeroMese)
            return numeroMese < altra.numeroMese;
        if (numeroMese < 0)
            if (const int c = QString::compare(mese, altra.mese); c != 0)
                return c < 0;
        return causale < altra.causale;
    }
    bool stessaChiave(const RigaGiorni& altra) const
    {
        return dipendente == altra.dipendente && causale == altra.causale && numeroMese == altra.numeroMese
               && (numeroMese >= 0 || mese == altra.mese);
    }
};

struct GiorniLetti {
    std::vector<RigaGiorni> righe;   // rows holding an entry, in key order
    MesiDipendenti conVoci;          // the workers' months holding an entry
    MesiDipendenti soloPaga;         // the annual archive's months holding a pay value and no entry

    // Whether the worker's month holds something: an entry, or a pay value.
    bool pieno(const MeseDipendente& m) const { return conVoci.contains(m) || soloPaga.contains(m); }
};

namespace {

// The subfield of the gzip extra field that carries the months: its two-letter id and the form of its data (4: the
// archive's size and CRC-32, the mark of its line, the stamp of the backup, then the months, or nothing where they did
// not fit; 3, written before the stamps: the size, CRC-32 and mark, then the months; 2, written before members lost
// their own mark: the size and CRC-32, then the months).
constexpr char IdCampo1 = 'V', IdCampo2 = 'm';
constexpr char FormaCampo = '4';
constexpr char FormaCampoSenzaTimbro = '3';
constexpr char FormaCampoConMarcaNeiByte = '2';
// The whole extra field is at most 65535 bytes, its subfield's header included.
constexpr qint64 MassimoCampo = 65535 - 4;
qint64 massimoMesiNelCampo = MassimoCampo;
std::atomic<qint64> lettureGiorni{0};
// The most a member read whole takes in memory; a larger one is said unread for lack of memory, and asked about.
constexpr qint64 MassimoProgramma = qint64(1) << 30;
qint64 massimoInMemoria = MassimoProgramma;

QString tabellaMesi(short numero) { return numero == 10 ? u"ContPresenze"_s : u"GesPresenzeLU"_s; }
QString colonnaMese(short numero) { return numero == 10 ? u"Codi"_s : u"Peri"_s; }

QString citato(const QString& nome) { return u'"' + QString(nome).replace(u'"', u"\"\""_s) + u'"'; }

// The annual archive's pay values of a month: none of them set, and no day with an entry, is a month holding nothing.
const QStringList& colonnePaga()
{
    static const QStringList colonne{u"RetSpett"_s, u"RetMens"_s, u"nGGnRet"_s, u"nGGANF"_s, u"tvmgg"_s};
    return colonne;
}

// The days' statement: worker, month, reason (the annual archive has a row a month, with no reason), the 31 cells,
// then, given the annual archive's pay columns `paga`, one that is Null unless one of them holds a value other than 0.
QString sqlGiorni(short numero, const QStringList& paga)
{
    QStringList celle;
    for (int g = 1; g <= 31; ++g)
        celle << u"g%1"_s.arg(g, 2, 10, QChar(u'0'));
    if (!paga.isEmpty()) {
        QStringList impostate;
        for (const QString& c : paga)
            impostate << u"COALESCE(CAST(%1 AS REAL), 0) <> 0"_s.arg(c);
        celle << u"CASE WHEN %1 THEN 1 END"_s.arg(impostate.join(u" OR "_s));
    }
    return numero == 10 ? u"SELECT CodDipendente, Codi, 0, %1 FROM ContPresenze"_s.arg(celle.join(u", "_s))
                        : u"SELECT CodDipendente, Peri, Codi, %1 FROM GesPresenzeLU"_s.arg(celle.join(u", "_s));
}

// The process's numbers of the entries: one for each entry as compared ("8" and "8,00" are one).
quint32 numeroVoce(const QString& voce)
{
    static QMutex guardia;
    static QHash<QString, quint32> numeri;
    const QMutexLocker chiave(&guardia);
    const auto it = numeri.constFind(voce);
    if (it != numeri.cend())
        return *it;
    const auto n = static_cast<quint32>(numeri.size() + 1);
    numeri.insert(voce, n);
    return n;
}

// The rows of the days' statement into a reading, from SQLite's own values (no text made for a cell): a day cell's
// entry is 0 where it holds none (blank, or a number equal to zero as the attendance reads it).
class LettoreGiorni {
public:
    // `paga`: the statement's column after the 31 cells says whether a pay value is set.
    LettoreGiorni(GiorniLetti& out, bool paga) : out_(out), paga_(paga) {}

    // One row: `cella(c)` gives SQLite's type of column c and the bytes of a text.
    template <typename Cella>
    void riga(qint64 dipendente, int tipoMese, QByteArrayView mese, qint64 causale, Cella cella)
    {
        RigaGiorni r;
        const auto& [testo, numero] = meseDi(tipoMese, mese);
        r.mese = testo;
        r.numeroMese = numero;
        const int ultimo = numero >= 0 ? GiorniMese(numero % 12 + 1, numero / 12) : GiorniDelPeriodo(testo);
        bool voce = false;
        for (int g = 0; g < ultimo; ++g) {
            QByteArrayView byte;
            const int tipo = cella(3 + g, byte);
            const quint32 v = this->voce(tipo, byte);
            r.voci[static_cast<size_t>(g)] = v;
            voce = voce || v != 0;
        }
        if (!voce) {
            QByteArrayView paga;
            if (paga_ && cella(3 + 31, paga) != SQLITE_NULL)
                out_.soloPaga.emplace(dipendente, r.mese);
            return;
        }
        r.dipendente = dipendente;
        r.causale = causale;
        // The rows of a worker's month follow each other in the key's order: one look-up for them.
        if (dipendente != ultimoDipendente_ || numero != ultimoNumero_ || numero < 0) {
            out_.conVoci.emplace(dipendente, r.mese);
            ultimoDipendente_ = dipendente;
            ultimoNumero_ = numero;
        }
        out_.righe.push_back(std::move(r));
    }
    void fine() { std::sort(out_.righe.begin(), out_.righe.end()); }

private:
    quint32 voce(int tipo, QByteArrayView byte)
    {
        if (tipo == SQLITE_NULL)
            return 0;
        if (tipo == SQLITE_TEXT && byte.size() <= 7) {
            // A short cell packed whole into the key: the few texts of a month's cells stand in most of them.
            quint64 chiave = static_cast<quint64>(byte.size()) << 56;
            for (qsizetype i = 0; i < byte.size(); ++i)
                chiave |= static_cast<quint64>(static_cast<quint8>(byte[i])) << (8 * i);
            // Cells side by side mostly hold the same text.
            if (chiave == ultimaChiave_)
                return ultimaVoce_;
            const auto it = brevi_.find(chiave);
            const quint32 v = it != brevi_.end() ? it->second : voceTesto(QString::fromUtf8(byte));
            if (it == brevi_.end())
                brevi_.emplace(chiave, v);
            ultimaChiave_ = chiave;
            ultimaVoce_ = v;
            return v;
        }
        if (tipo == SQLITE_TEXT || tipo == SQLITE_BLOB)
            return voceTesto(QString::fromUtf8(byte));
        // A number stored as such: its value.
        bool ok = false;
        const double d = QByteArray(byte.data(), byte.size()).toDouble(&ok);
        return !ok || d == 0.0 ? 0 : numeroVoce(u"N"_s + QString::number(d, 'g', 17));
    }
    static quint32 voceTesto(const QString& testo)
    {
        const ValoreGiorno g(testo);
        if (g.numero())
            return g.valore() == 0.0 ? 0 : numeroVoce(u"N"_s + QString::number(g.valore(), 'g', 17));
        return g.vuoto() ? 0 : numeroVoce(u"T"_s + testo.trimmed());
    }
    const std::pair<QString, int>& meseDi(int tipo, QByteArrayView mese)
    {
        // The rows come month by month.
        if (ultimoMese_ && tipo == ultimoTipoMese_ && mese == QByteArrayView(ultimoTestoMese_))
            return *ultimoMese_;
        ultimoTipoMese_ = tipo;
        ultimoTestoMese_ = QByteArray(mese.data(), mese.size());
        ultimoMese_ = &meseNuovo(tipo, mese);
        return *ultimoMese_;
    }
    const std::pair<QString, int>& meseNuovo(int tipo, QByteArrayView mese)
    {
        const QByteArray chiave = QByteArray::number(tipo) + ':' + QByteArray(mese.data(), mese.size());
        auto it = mesi_.find(chiave);
        if (it == mesi_.end()) {
            const QString testo = QString::fromUtf8(mese).trimmed();
            int numero = -1;
            static const QRegularExpression forma(u"^(\\d{1,2})/(\\d{4})$"_s);
            if (const auto m = forma.match(testo); m.hasMatch() && m.captured(1).toInt() >= 1
                                                      && m.captured(1).toInt() <= 12)
                numero = m.captured(2).toInt() * 12 + m.captured(1).toInt() - 1;
            it = mesi_.emplace(chiave, std::make_pair(testo, numero)).first;
        }
        return it->second;
    }

    GiorniLetti& out_;
    const bool paga_;
    std::unordered_map<quint64, quint32> brevi_;
    quint64 ultimaChiave_ = ~quint64(0);
    quint32 ultimaVoce_ = 0;
    std::map<QByteArray, std::pair<QString, int>> mesi_;
    const std::pair<QString, int>* ultimoMese_ = nullptr;
    int ultimoTipoMese_ = 0;
    QByteArray ultimoTestoMese_;
    qint64 ultimoDipendente_ = 0;
    int ultimoNumero_ = -1;
};

// The statements of a reading, on whatever connection holds the archive: the tables, then a query row by row.
struct Lettore {
    std::function<std::optional<QStringList>()> tabelle;
    std::function<bool(const QString& sql, const std::function<void(const QVariantList&)>& riga)> leggi;
    // The days' statement run into `giorni`.
    std::function<bool(const QString& sql, LettoreGiorni& giorni)> leggiGiorni;
};

// False when a statement failed: the caller says why.
bool leggiMesi(const Lettore& l, short numero, bool giorni, LetturaMesi& out)
{
    const auto tabelle = l.tabelle();
    if (!tabelle)
        return false;
    out.righe = 0;
    out.mesi.clear();
    for (const QString& t : *tabelle) {
        if (t.startsWith(u"sqlite_"_s, Qt::CaseInsensitive) || TabellaDeiTimbri(t))
            continue;
        if (!l.leggi(u"SELECT COUNT(*) FROM "_s + citato(t),
                     [&](const QVariantList& r) { out.righe += r.value(0).toLongLong(); }))
            return false;
    }
    const QString tabella = tabellaMesi(numero);
    const bool presente = tabelle->contains(tabella, Qt::CaseInsensitive);
    if (presente
        && !l.leggi(u"SELECT DISTINCT CodDipendente, %1 FROM %2"_s.arg(colonnaMese(numero), tabella),
                    [&](const QVariantList& r) {
                        out.mesi.emplace(r.value(0).toLongLong(), r.value(1).toString().trimmed());
                    }))
        return false;
    if (!giorni)
        return true;
    auto letti = std::make_shared<GiorniLetti>();
    if (presente) {
        ++lettureGiorni;
        // The pay columns the annual archive has (an archive of an earlier version may lack some).
        QStringList paga;
        if (numero == 10
            && !l.leggi(u"SELECT name FROM pragma_table_info('ContPresenze')"_s, [&](const QVariantList& r) {
                   const QString nome = r.value(0).toString();
                   if (colonnePaga().contains(nome, Qt::CaseInsensitive))
                       paga << citato(nome);
               }))
            return false;
        LettoreGiorni lettore(*letti, !paga.isEmpty());
        if (!l.leggiGiorni(sqlGiorni(numero, paga), lettore))
            return false;
        lettore.fine();
    }
    out.giorni = std::move(letti);
    return true;
}

// What SQLite said of the in-memory reading, as the failure of the member: no memory is its own cause.
struct EsitoInMemoria {
    bool letto = false;
    bool memoria = false;
};

// The months (and days) of an archive decompressed into memory, through SQLite's own in-memory file: no room taken on
// a disk.
EsitoInMemoria leggiInMemoria(QByteArray& dati, short numero, bool giorni, LetturaMesi& out)
{
    EsitoInMemoria esito;
    sqlite3* db = nullptr;
    // A connection of this reading alone: no mutex around each of its millions of cells.
    if (const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        rc != SQLITE_OK) {
        esito.memoria = rc == SQLITE_NOMEM;
        sqlite3_close(db);
        return esito;
    }
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> chiusura(db, sqlite3_close);
    if (const int rc = sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char*>(dati.data()), dati.size(),
                                           dati.size(), SQLITE_DESERIALIZE_READONLY);
        rc != SQLITE_OK) {
        esito.memoria = rc == SQLITE_NOMEM;
        return esito;
    }
    // A statement run to its end, `riga` at each row; false when it failed (no memory noted).
    const auto esegui = [db, &esito](const QString& sql, const std::function<void(sqlite3_stmt*)>& riga) {
        sqlite3_stmt* st = nullptr;
        const QByteArray testo = sql.toUtf8();
        if (const int rc = sqlite3_prepare_v2(db, testo.constData(), static_cast<int>(testo.size()), &st, nullptr);
            rc != SQLITE_OK) {
            esito.memoria = rc == SQLITE_NOMEM;
            sqlite3_finalize(st);
            return false;
        }
        int r;
        while ((r = sqlite3_step(st)) == SQLITE_ROW)
            riga(st);
        sqlite3_finalize(st);
        esito.memoria = esito.memoria || r == SQLITE_NOMEM;
        return r == SQLITE_DONE;
    };
    Lettore l;
    l.leggi = [&esegui](const QString& sql, const std::function<void(const QVariantList&)>& riga) {
        QVariantList valori;
        return esegui(sql, [&](sqlite3_stmt* st) {
            valori.clear();
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: valori << QVariant(static_cast<qint64>(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: valori << QVariant(sqlite3_column_double(st, c)); break;
                case SQLITE_NULL: valori << QVariant(QMetaType::fromType<QString>()); break;
                default:
                    valori << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                         sqlite3_column_bytes(st, c)));
                }
            }
            riga(valori);
        });
    };
    l.tabelle = [&l]() -> std::optional<QStringList> {
        QStringList nomi;
        if (!l.leggi(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s,
                     [&](const QVariantList& r) { nomi << r.value(0).toString(); }))
            return std::nullopt;
        return nomi;
    };
    l.leggiGiorni = [&esegui](const QString& sql, LettoreGiorni& lettore) {
        return esegui(sql, [&](sqlite3_stmt* st) {
            // The column's value taken once: its type, then its bytes.
            const auto cella = [st](int c, QByteArrayView& b) {
                sqlite3_value* v = sqlite3_column_value(st, c);
                const int tipo = sqlite3_value_type(v);
                const auto* t = tipo == SQLITE_NULL ? nullptr : reinterpret_cast<const char*>(sqlite3_value_text(v));
                b = t ? QByteArrayView(t, sqlite3_value_bytes(v)) : QByteArrayView();
                return tipo;
            };
            QByteArrayView mese;
            const int tipoMese = cella(1, mese);
            lettore.riga(sqlite3_column_int64(st, 0), tipoMese, mese, sqlite3_column_int64(st, 2), cella);
        });
    };
    esito.letto = leggiMesi(l, numero, giorni, out);
    if (esito.letto)
        out.marca = MarcaDaIntestazione(dati.left(100)).value_or(0);
    return esito;
}

quint32 intero32(const QByteArray& b, qsizetype da)
{
    quint32 n = 0;
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<quint8>(b[da + i]);
    return n;
}

void aggiungi32(QByteArray& b, quint32 n)
{
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((n >> (8 * i)) & 0xff));
}

// The months' field of a gzip header, when it has one: its data. Reads the header alone. nullopt with `perche` when
// the file could not be read.
std::optional<QByteArray> campoNellIntestazione(QFile& f, QString& perche)
{
    errno = 0;
    const QByteArray testa = f.read(12);
    if (testa.size() < 12 && f.error() != QFileDevice::NoError) {
        perche = CausaFile(f, errno);
        return std::nullopt;
    }
    // Not a gzip file with an extra field: nothing here; the whole reading says what the file is.
    if (testa.size() < 12 || static_cast<quint8>(testa[0]) != 0x1f || static_cast<quint8>(testa[1]) != 0x8b
        || (testa[3] & 0x04) == 0)
        return QByteArray();
    const int lunghezza = static_cast<quint8>(testa[10]) | static_cast<quint8>(testa[11]) << 8;
    errno = 0;
    const QByteArray extra = f.read(lunghezza);
    if (extra.size() != lunghezza) {
        if (f.error() != QFileDevice::NoError) {
            perche = CausaFile(f, errno);
            return std::nullopt;
        }
        return QByteArray();
    }
    for (qsizetype i = 0; i + 4 <= extra.size();) {
        const int n = static_cast<quint8>(extra[i + 2]) | static_cast<quint8>(extra[i + 3]) << 8;
        if (i + 4 + n > extra.size())
            break;
        if (extra[i] == IdCampo1 && extra[i + 1] == IdCampo2)
            return extra.mid(i + 4, n);
        i += 4 + n;
    }
    return QByteArray();
}

// The CRC-32 and size the member's trailer states (its last eight bytes); nullopt when they cannot be read.
std::optional<std::pair<quint32, quint32>> codaGzip(QFile& f)
{
    if (f.size() < 18 || !f.seek(f.size() - 8))
        return std::nullopt;
    const QByteArray coda = f.read(8);
    if (coda.size() != 8)
        return std::nullopt;
    return std::make_pair(intero32(coda, 0), intero32(coda, 4));
}

quint64 intero64(const QByteArray& b, qsizetype da)
{
    return static_cast<quint64>(intero32(b, da)) | static_cast<quint64>(intero32(b, da + 4)) << 32;
}

// A months' field written for the bytes the member holds: its form, the mark it carries (from form 3), the stamp (of
// form 4), its months (none where they did not fit).
struct CampoCreduto {
    char forma = FormaCampo;
    quint32 marca = 0;
    quint64 timbro = 0;
    QByteArray mesi;   // compressed

    bool marcaNelCampo() const { return forma != FormaCampoConMarcaNeiByte; }
};

// The field, when it is of a form this version reads and was written for the bytes whose CRC-32 and size the member's
// trailer states.
std::optional<CampoCreduto> campoCreduto(const QByteArray& campo, quint32 crc, quint32 isize)
{
    if (campo.isEmpty())
        return std::nullopt;
    const char forma = campo[0];
    if (forma != FormaCampo && forma != FormaCampoSenzaTimbro && forma != FormaCampoConMarcaNeiByte)
        return std::nullopt;
    const qsizetype mesi = forma == FormaCampo ? 21 : forma == FormaCampoSenzaTimbro ? 13 : 9;
    // Only the newest form may leave its months out.
    if (campo.size() < mesi || (forma != FormaCampo && campo.size() == mesi) || intero32(campo, 1) != isize
        || intero32(campo, 5) != crc)
        return std::nullopt;
    CampoCreduto c;
    c.forma = forma;
    c.marca = forma != FormaCampoConMarcaNeiByte ? intero32(campo, 9) : 0;
    c.timbro = forma == FormaCampo ? intero64(campo, 13) : 0;
    c.mesi = campo.mid(mesi);
    return c;
}

// The field of the member open in `f` that is believed for its bytes; nullopt when it has none (or none believed).
// False with `perche` when the file could not be read.
bool campoDelMembro(QFile& f, std::optional<CampoCreduto>& creduto, QString& perche)
{
    creduto.reset();
    const std::optional<QByteArray> campo = campoNellIntestazione(f, perche);
    if (!campo)
        return false;
    if (const auto coda = campo->isEmpty() ? std::nullopt : codaGzip(f))
        creduto = campoCreduto(*campo, coda->first, coda->second);
    return true;
}

// The months a believed field carries; false when they cannot be read from it, or it carries none.
bool mesiDalCampo(const CampoCreduto& campo, LetturaMesi& out)
{
    if (campo.mesi.isEmpty())
        return false;
    const QByteArray testo = qUncompress(campo.mesi);
    if (testo.isEmpty())
        return false;
    const QList<QByteArray> righe = testo.split('\n');
    bool ok = false;
    out.righe = righe.value(0).toLongLong(&ok);
    if (!ok)
        return false;
    out.mesi.clear();
    for (qsizetype r = 1; r < righe.size(); ++r) {
        if (righe[r].isEmpty())
            continue;
        const QList<QByteArray> parti = righe[r].split('\t');
        const qint64 dipendente = parti[0].toLongLong(&ok);
        if (!ok)
            return false;
        for (qsizetype k = 1; k < parti.size(); ++k)
            out.mesi.emplace(dipendente, QString::fromUtf8(QByteArray::fromPercentEncoding(parti[k])));
    }
    out.esito = LetturaMesi::Esito::Letto;
    return true;
}

// The first `n` bytes the member decompresses to (its archive's header), by one small inflate; fewer when it holds
// fewer. nullopt with `perche` when the file could not be read or is no gzip stream.
std::optional<QByteArray> primiByte(QFile& f, int n, QString& perche, bool& rifiutata)
{
    rifiutata = false;
    if (!f.seek(0)) {
        perche = CausaFile(f, errno);
        return std::nullopt;
    }
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        perche = CausaSistema(ENOMEM);
        return std::nullopt;
    }
    QByteArray uscita(n, '\0');
    z.next_out = reinterpret_cast<Bytef*>(uscita.data());
    z.avail_out = static_cast<uInt>(n);
    char blocco[4096];
    int rc = Z_OK;
    while (z.avail_out > 0 && rc == Z_OK) {
        errno = 0;
        const qint64 letti = f.read(blocco, sizeof blocco);
        if (letti < 0) {
            perche = CausaFile(f, errno);
            rifiutata = true;
            inflateEnd(&z);
            return std::nullopt;
        }
        if (letti == 0)
            break;
        z.next_in = reinterpret_cast<Bytef*>(blocco);
        z.avail_in = static_cast<uInt>(letti);
        while (z.avail_in > 0 && z.avail_out > 0 && rc == Z_OK)
            rc = inflate(&z, Z_NO_FLUSH);
    }
    const qsizetype fatti = n - static_cast<qsizetype>(z.avail_out);
    inflateEnd(&z);
    if (rc != Z_OK && rc != Z_STREAM_END) {
        perche = u"il file %1 non contiene un archivio integro"_s.arg(QFileInfo(f.fileName()).fileName());
        return std::nullopt;
    }
    uscita.truncate(fatti);
    return uscita;
}

// The member decompressed whole into `dati`, checked as every reading of a set's member is (CRC-32, length, nothing
// after its end), and bounded by what memory may take; false with `perche`, in words that follow a colon, and `causa`.
bool decomprimiInMemoria(const QString& membro, QByteArray& dati, QString& perche, LetturaMesi::Causa& causa)
{
    dati.clear();
    bool troppo = false, rifiutata = false;
    QString stato;
    bool letto = false;
    try {
        letto = LeggiDecompressoIn(
            membro,
            [&](const char* blocco, qint64 n) {
                troppo = dati.size() + n > massimoInMemoria;
                if (!troppo)
                    dati.append(blocco, n);
                return !troppo;
            },
            stato, MassimoDecompresso, &rifiutata);
    } catch (const std::bad_alloc&) {
        dati = QByteArray();
        troppo = true;
    }
    if (letto)
        return true;
    dati = QByteArray();
    if (troppo) {
        causa = LetturaMesi::Causa::Memoria;
        perche = CausaSistema(ENOMEM);
    } else if (rifiutata) {
        causa = LetturaMesi::Causa::Rifiutata;
        perche = CausaSistema(EIO, membro);
    } else {
        perche = stato.endsWith(u'.') ? stato.chopped(1) : stato;
    }
    return false;
}

LetturaMesi::Causa causaErrno(int errore)
{
    switch (errore) {
    case EACCES:
    case EPERM: return LetturaMesi::Causa::Negata;
    case ENOMEM: return LetturaMesi::Causa::Memoria;
    case EIO:
    case ETIMEDOUT:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH: return LetturaMesi::Causa::Rifiutata;
    default: return LetturaMesi::Causa::Altro;
    }
}

} // namespace

void ImpostaMassimoInMemoria(qint64 byte) { massimoInMemoria = byte > 0 ? byte : MassimoProgramma; }

qint64 LettureGiorni() { return lettureGiorni; }

void ImpostaMassimoCampo(qint64 byte) { massimoMesiNelCampo = byte > 0 ? std::min(byte, MassimoCampo) : MassimoCampo; }

LetturaMesi MesiArchivio(const QString& percorso, short numero, bool giorni,
                         std::optional<LineaMembro> giorniSeNonDiscende)
{
    LetturaMesi out;
    const QFileInfo info(percorso);
    if (!info.exists() && !info.isSymLink())
        return out;
    const quint64 rifiutate = AttesaArchivi::LettureRifiutate(percorso);
    Errore errore;
    bool memoria = false;
    Connessione cn = ApriConnessione(percorso, &errore);
    bool ok = cn.aperta();
    if (ok) {
        Lettore l;
        l.tabelle = [&]() -> std::optional<QStringList> {
            // The schema read first, so that a refused read there fails the reading.
            const auto rs = GetADOrs(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s, cn);
            if (!rs) {
                errore = rs.esito().errore();
                return std::nullopt;
            }
            QStringList nomi;
            for (int r = 0; r < rs->conteggio(); ++r)
                nomi << rs->valore(r, 0).toString();
            return nomi;
        };
        l.leggi = [&](const QString& sql, const std::function<void(const QVariantList&)>& riga) {
            const Esito e = cn.leggi(sql, {}, [&](const QVariantList& r) {
                riga(r);
                return true;
            });
            if (!e)
                errore = e.errore();
            return e.riuscito();
        };
        // Hundreds of thousands of rows of 31 cells: read as SQLite's bytes on the connection's own handle.
        l.leggiGiorni = [&](const QString& sql, LettoreGiorni& lettore) {
            IstruzioneSqlite st;
            Esito e = st.prepara(cn, sql);
            if (e)
                e = st.leggi([&] {
                    QByteArrayView mese;
                    const auto tipoMese = st.tipoEByte(1, mese);
                    lettore.riga(st.intero(0), static_cast<int>(tipoMese), mese, st.intero(2),
                                 [&](int c, QByteArrayView& b) { return static_cast<int>(st.tipoEByte(c, b)); });
                    return true;
                });
            if (!e)
                errore = e.errore();
            return e.riuscito();
        };
        // The mark, the record and what they are compared with, in one read transaction: no commit falls between
        // them.
        Transazione lettura(cn);
        ok = lettura.iniziata();
        if (!ok)
            errore = lettura.erroreInizio();
        if (ok) {
            const Risultato<quint32> marca = LeggiMarca(cn);
            ok = marca.riuscito();
            if (ok)
                out.marca = *marca;
            else
                errore = marca.esito().errore();
        }
        if (ok) {
            Risultato<TimbriArchivio> timbri = LeggiTimbri(cn);
            ok = timbri.riuscito();
            if (ok)
                out.timbri = std::move(*timbri);
            else
                errore = timbri.esito().errore();
        }
        try {
            // The days only where the mark and record read in this transaction call for them.
            ok = ok
                 && leggiMesi(l, numero, giorni || (giorniSeNonDiscende && !Discende(*giorniSeNonDiscende, out)),
                              out);
        } catch (const std::bad_alloc&) {
            ok = false;
            memoria = true;
        }
        lettura.rollback();
        cn.chiudi();
    }
    if (AttesaArchivi::LettureRifiutate(percorso) != rifiutate) {
        out = {};
        out.esito = LetturaMesi::Esito::Illeggibile;
        out.causa = LetturaMesi::Causa::Rifiutata;
        out.perche = TestoErroreSqlite(AttesaArchivi::ErroreLetturaRifiutata(percorso), FormaErrore::Descrizione);
        return out;
    }
    if (!ok) {
        out = {};
        out.esito = LetturaMesi::Esito::Illeggibile;
        if (memoria || (errore.codiceSqlite & 0xff) == SQLITE_NOMEM) {
            out.causa = LetturaMesi::Causa::Memoria;
            out.perche = CausaSistema(ENOMEM);
            return out;
        }
        if (errore.archivio.isEmpty())
            errore.archivio = percorso;
        out.perche = TestoErroreSqlite(errore, FormaErrore::Descrizione);
        return out;
    }
    out.esito = LetturaMesi::Esito::Letto;
    return out;
}

std::optional<LineaMembro> LineaDelMembro(const QString& membro)
{
    QFile f(membro);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString perche;
    std::optional<CampoCreduto> campo;
    if (!campoDelMembro(f, campo, perche))
        return std::nullopt;
    if (campo && campo->marcaNelCampo())
        return LineaMembro{campo->marca, campo->timbro};
    bool rifiutata = false;
    const std::optional<QByteArray> testa = primiByte(f, 100, perche, rifiutata);
    if (!testa)
        return std::nullopt;
    return LineaMembro{MarcaDaIntestazione(*testa).value_or(0), 0};
}

LetturaMesi MesiMembro(const QString& membro, short numero, bool giorni)
{
    LetturaMesi out;
    if (membro.isEmpty())
        return out;
    const QFileInfo info(membro);
    if (!info.exists() && !info.isSymLink())
        return out;
    const auto illeggibile = [&](const QString& perche, LetturaMesi::Causa causa) {
        out = {};
        out.esito = LetturaMesi::Esito::Illeggibile;
        out.causa = causa;
        out.perche = perche;
        return out;
    };
    if (const QString alPosto = AlPostoDelFile(membro); !alPosto.isEmpty())
        return illeggibile(alPosto, LetturaMesi::Causa::Altro);
    QFile f(membro);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        const int errore = errno;
        // Gone since it was looked at: nothing there.
        if (errore == ENOENT && !QFileInfo::exists(membro))
            return out;
        return illeggibile(CausaFile(f, errore), causaErrno(errore));
    }
    QString perche;
    std::optional<CampoCreduto> campo;
    if (!campoDelMembro(f, campo, perche))
        return illeggibile(perche, causaErrno(errno));
    // A field of these forms carries the mark; the member's own bytes carry none.
    const bool marcaNelCampo = campo && campo->marcaNelCampo();
    const quint32 marcaDelCampo = marcaNelCampo ? campo->marca : 0;
    const quint64 timbroDelCampo = campo ? campo->timbro : 0;
    if (!giorni && campo) {
        if (mesiDalCampo(*campo, out)) {
            if (marcaNelCampo) {
                out.marca = marcaDelCampo;
                out.timbro = timbroDelCampo;
                return out;
            }
            bool rifiutata = false;
            const std::optional<QByteArray> testa = primiByte(f, 100, perche, rifiutata);
            if (!testa)
                return illeggibile(perche, rifiutata ? LetturaMesi::Causa::Rifiutata : LetturaMesi::Causa::Altro);
            out.marca = MarcaDaIntestazione(*testa).value_or(0);
            return out;
        }
        out = {};
    }
    f.close();
    try {
        QByteArray dati;
        LetturaMesi::Causa causa = LetturaMesi::Causa::Altro;
        if (!decomprimiInMemoria(membro, dati, perche, causa))
            return illeggibile(perche, causa);
        const EsitoInMemoria letto = leggiInMemoria(dati, numero, giorni, out);
        if (letto.memoria)
            return illeggibile(CausaSistema(ENOMEM), LetturaMesi::Causa::Memoria);
        if (!letto.letto)
            return illeggibile(u"il file %1 non contiene un archivio integro"_s.arg(info.fileName()),
                               LetturaMesi::Causa::Altro);
    } catch (const std::bad_alloc&) {
        return illeggibile(CausaSistema(ENOMEM), LetturaMesi::Causa::Memoria);
    }
    // Read whole, its trailer checked: the field written for these bytes is the one believed.
    if (marcaNelCampo)
        out.marca = marcaDelCampo;
    out.timbro = timbroDelCampo;
    out.esito = LetturaMesi::Esito::Letto;
    return out;
}

QByteArray CampoMesi(const LetturaMesi& lettura, qint64 dimensione, quint32 crc, quint64 timbro)
{
    QByteArray dati(1, FormaCampo);
    aggiungi32(dati, static_cast<quint32>(dimensione));
    aggiungi32(dati, crc);
    aggiungi32(dati, lettura.marca);
    aggiungi32(dati, static_cast<quint32>(timbro));
    aggiungi32(dati, static_cast<quint32>(timbro >> 32));
    if (lettura.letto()) {
        QByteArray testo = QByteArray::number(lettura.righe);
        qint64 ultimo = 0;
        bool primo = true;
        for (const auto& [dipendente, mese] : lettura.mesi) {
            if (primo || dipendente != ultimo) {
                testo += '\n' + QByteArray::number(dipendente);
                ultimo = dipendente;
                primo = false;
            }
            testo += '\t' + mese.toUtf8().toPercentEncoding();
        }
        // Months that do not fit are left out: the mark and the stamp stay, and the member is read for its months.
        const QByteArray mesi = qCompress(testo, 9);
        if (dati.size() + mesi.size() <= massimoMesiNelCampo)
            dati += mesi;
    }
    QByteArray campo;
    campo.append(IdCampo1).append(IdCampo2);
    campo.append(static_cast<char>(dati.size() & 0xff)).append(static_cast<char>(dati.size() >> 8));
    return campo + dati;
}

Risultato<QByteArray> PreparaMembro(const QString& copia, const LetturaMesi* lettura, quint64 timbro)
{
    const Risultato<quint32> tolta = TogliMarca(copia);
    if (!tolta)
        return tolta.esito();
    const auto crc = Crc32File(copia);
    if (!crc)
        return QByteArray();
    // Without a reading of its months the field carries the mark the copy carried.
    LetturaMesi soloMarca;
    soloMarca.marca = *tolta;
    return CampoMesi(lettura ? *lettura : soloMarca, QFileInfo(copia).size(), *crc, timbro);
}

std::optional<quint32> Crc32File(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    uLong crc = crc32(0L, Z_NULL, 0);
    QByteArray blocco(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(blocco.data(), blocco.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(blocco.constData()), static_cast<uInt>(n));
    }
    return static_cast<quint32>(crc);
}

// --- What a replacement would take out --------------------------------------------------------------------------

bool Perdita::compresaIn(const Perdita& consentita) const
{
    if (!std::includes(consentita.mesi.begin(), consentita.mesi.end(), mesi.begin(), mesi.end()))
        return false;
    for (const auto& [mese, giorniPersi] : giorni) {
        if (consentita.mesi.contains(mese))
            continue;
        const auto it = consentita.giorni.find(mese);
        if (it == consentita.giorni.end()
            || !std::includes(it->second.begin(), it->second.end(), giorniPersi.begin(), giorniPersi.end()))
            return false;
    }
    return true;
}

qint64 Perdita::numeroGiorni() const
{
    qint64 n = 0;
    for (const auto& [mese, g] : giorni)
        n += static_cast<qint64>(g.size());
    return n;
}

qsizetype Perdita::numeroPercipienti() const
{
    std::set<qint64> chi;
    for (const auto& m : mesi)
        chi.insert(m.first);
    for (const auto& [m, g] : giorni)
        chi.insert(m.first);
    return static_cast<qsizetype>(chi.size());
}

Perdita PerditaMesi(const LetturaMesi& insieme, const LetturaMesi& archivio)
{
    Perdita p;
    for (const MeseDipendente& m : insieme.mesi)
        if (!archivio.mesi.contains(m) && (!insieme.giorni || insieme.giorni->pieno(m)))
            p.mesi.insert(m);
    return p;
}

Perdita PerditaGiorni(const LetturaMesi& insieme, const LetturaMesi& archivio)
{
    Perdita p = PerditaMesi(insieme, archivio);
    if (!insieme.giorni)
        return p;
    static const std::vector<RigaGiorni> nessuna;
    const std::vector<RigaGiorni>& suoi = insieme.giorni->righe;
    const std::vector<RigaGiorni>& vive = archivio.giorni ? archivio.giorni->righe : nessuna;
    GiorniDipendenti persi;
    auto v = vive.begin();
    for (const RigaGiorni& r : suoi) {
        while (v != vive.end() && *v < r)
            ++v;
        auto fine = v;
        while (fine != vive.end() && fine->stessaChiave(r))
            ++fine;
        for (size_t g = 0; g < r.voci.size(); ++g) {
            if (r.voci[g] == 0)
                continue;
            if (std::none_of(v, fine, [&](const RigaGiorni& a) { return a.voci[g] == r.voci[g]; }))
                persi[{r.dipendente, r.mese}].insert(static_cast<int>(g) + 1);
        }
    }
    for (auto& [mese, giorni] : persi) {
        if (p.mesi.contains(mese))
            continue;
        if (!archivio.giorni || !archivio.giorni->conVoci.contains(mese))
            p.mesi.insert(mese);
        else
            p.giorni.emplace(mese, std::move(giorni));
    }
    return p;
}

// --- The words ----------------------------------------------------------------------------------------------------

namespace {

const QLocale& italiano()
{
    static const QLocale l(QLocale::Italian, QLocale::Italy);
    return l;
}

QString quanti(qint64 n, const QString& uno, const QString& molti)
{
    return n == 1 ? u"1 "_s + uno : italiano().toString(n) + u' ' + molti;
}

// What is left of a list: "e un altro giorno", "e altri 3 giorni"; with no noun "e un altro", "e altri 3".
QString eAltri(qint64 n, const QString& uno = {}, const QString& molti = {})
{
    const QString cosa = n == 1 ? uno : molti;
    return (n == 1 ? u"e un altro"_s : u"e altri "_s + italiano().toString(n))
           + (cosa.isEmpty() ? QString() : u' ' + cosa);
}

// A month as a number that follows the previous month's; nullopt for a text that is no "MM/AAAA".
std::optional<int> numeroMese(const QString& mese)
{
    static const QRegularExpression forma(u"^(\\d{1,2})/(\\d{4})$"_s);
    const auto m = forma.match(mese);
    if (!m.hasMatch())
        return std::nullopt;
    const int mm = m.captured(1).toInt();
    if (mm < 1 || mm > 12)
        return std::nullopt;
    return m.captured(2).toInt() * 12 + mm - 1;
}

QString testoMese(int n) { return u"%1/%2"_s.arg(n % 12 + 1, 2, 10, QChar(u'0')).arg(n / 12); }

// Months in their order in time, texts that are no month after them.
bool primaNelTempo(const QString& a, const QString& b)
{
    const auto na = numeroMese(a), nb = numeroMese(b);
    if (na && nb)
        return *na < *nb;
    if (na || nb)
        return na.has_value();
    return a < b;
}

// One worker's months as runs ("da 01/2012 a 10/2026, 178 mesi" where three or more follow each other); more than
// three runs as their count and their ends.
QString corse(const QStringList& mesi)
{
    std::set<int> numeri;
    QStringList altri;
    for (const QString& m : mesi) {
        if (const auto n = numeroMese(m))
            numeri.insert(*n);
        else
            altri << (m.isEmpty() ? u"(mese vuoto)"_s : m);
    }
    QStringList parti;
    for (auto it = numeri.begin(); it != numeri.end();) {
        const int da = *it;
        int a = da;
        for (++it; it != numeri.end() && *it == a + 1; ++it)
            a = *it;
        const int quantiMesi = a - da + 1;
        if (quantiMesi >= 3)
            parti << u"da %1 a %2, %3 mesi"_s.arg(testoMese(da), testoMese(a), italiano().toString(quantiMesi));
        else
            for (int n = da; n <= a; ++n)
                parti << testoMese(n);
    }
    parti += altri;
    if (parti.size() <= 3)
        return parti.join(u"; "_s);
    QStringList ordinati = mesi;
    std::sort(ordinati.begin(), ordinati.end(), primaNelTempo);
    return u"%1 dal %2 al %3"_s.arg(quanti(mesi.size(), u"mese"_s, u"mesi"_s), ordinati.first(), ordinati.last());
}

// Days as at most `massimo` runs ("6-10, 14"); how many are left out goes to `altri`.
QString corseGiorni(const std::set<int>& giorni, int massimo, qint64& altri)
{
    QStringList parti;
    altri = 0;
    for (auto it = giorni.begin(); it != giorni.end();) {
        const int da = *it;
        int a = da;
        for (++it; it != giorni.end() && *it == a + 1; ++it)
            a = *it;
        if (parti.size() < massimo)
            parti << (a == da ? QString::number(da) : u"%1-%2"_s.arg(da).arg(a));
        else
            altri += a - da + 1;
    }
    return parti.join(u", "_s);
}

// One worker's loss, as a line says it after the codes.
struct PerditaDipendente {
    QStringList mesi;
    std::map<QString, std::set<int>, bool (*)(const QString&, const QString&)> giorni{primaNelTempo};

    qint64 peso() const
    {
        qint64 n = static_cast<qint64>(mesi.size()) * 31;
        for (const auto& [m, g] : giorni)
            n += static_cast<qint64>(g.size());
        return n;
    }
    qint64 numeroGiorni() const
    {
        qint64 n = 0;
        for (const auto& [m, g] : giorni)
            n += static_cast<qint64>(g.size());
        return n;
    }
    QString testo() const
    {
        QStringList parti;
        if (!mesi.isEmpty())
            parti << corse(mesi);
        int detti = 0;
        for (const auto& [mese, g] : giorni) {
            if (detti == 3)
                break;
            qint64 altri = 0;
            const QString corsa = corseGiorni(g, 6, altri);
            QString t = u"%1, %2 %3"_s.arg(mese, g.size() == 1 ? u"giorno"_s : u"giorni"_s, corsa);
            if (altri > 0)
                t += u' ' + eAltri(altri, u"giorno"_s, u"giorni"_s);
            parti << t;
            ++detti;
        }
        if (const auto restanti = static_cast<qint64>(giorni.size()) - detti; restanti > 0)
            parti << eAltri(restanti, u"mese"_s, u"mesi"_s);
        return parti.join(u"; "_s);
    }
};

QString codici(const QList<qint64>& chi)
{
    QStringList c;
    for (qsizetype i = 0; i < chi.size() && i < 10; ++i)
        c << QString::number(chi[i]);
    QString t = (chi.size() == 1 ? u"percipiente "_s : u"percipienti "_s) + c.join(u", "_s);
    if (chi.size() > 10)
        t += u' ' + eAltri(chi.size() - 10);
    return t;
}

// A name in quotes (a folder, a file) from the quote that opens a word to the next quote that closes one: a line never
// breaks inside it, whatever spaces or full stops the name holds. The places of its two quotes.
struct NomeTraApici {
    qsizetype da, a;
};

QList<NomeTraApici> nomiTraApici(const QString& testo)
{
    const auto chiude = [&](qsizetype j) {
        return j + 1 == testo.size() || testo[j + 1] == u' ' || u",.;:)!?"_s.contains(testo[j + 1]);
    };
    QList<NomeTraApici> nomi;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (testo[i] != u'\'' || (i > 0 && testo[i - 1] != u' ' && testo[i - 1] != u'('))
            continue;
        for (qsizetype j = i + 2; j < testo.size(); ++j)
            if (testo[j] == u'\'' && chiude(j)) {
                nomi.append({i, j});
                i = j;
                break;
            }
    }
    return nomi;
}

bool dentroUnNome(const QList<NomeTraApici>& nomi, qsizetype i)
{
    return std::any_of(nomi.cbegin(), nomi.cend(), [i](const NomeTraApici& n) { return n.da < i && i < n.a; });
}

// Whether the word that ends before the space at `spazio` stays with the word after it: a number ("14 giorni",
// "3.999 percipienti"), or a month's "giorni" or "giorno" before its days ("giorni 2-3").
bool legatoAlSeguente(const QString& testo, qsizetype spazio)
{
    qsizetype i = spazio;
    while (i > 0 && testo[i - 1] != u' ')
        --i;
    const QStringView parola = QStringView(testo).mid(i, spazio - i);
    if ((parola == u"giorni" || parola == u"giorno") && spazio + 1 < testo.size() && testo[spazio + 1].isDigit())
        return true;
    if (parola.isEmpty() || parola.back() == u'.')
        return false;
    return std::all_of(parola.begin(), parola.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
}

// A sentence too long for a line in the fewest lines of at most `larghezza` characters, of about equal length (the
// least sum of their squares): broken at a single space, never where legatoAlSeguente keeps two words together nor
// inside a name in quotes; a word longer than a line is cut, but one holding a name keeps a line of its own, however
// long (the box wraps it only where the screen has no room for it).
QStringList lineeUguali(const QString& frase, int larghezza)
{
    const QList<NomeTraApici> nomi = nomiTraApici(frase);
    // Where a line may end: at `fine`, the next one starting `salto` further (past the space, or none inside a word).
    struct Taglio {
        qsizetype fine, salto;
    };
    QList<Taglio> tagli;
    qsizetype inizio = 0;
    const auto aggiungi = [&](qsizetype fine, qsizetype salto) {
        const bool conNome = std::any_of(nomi.cbegin(), nomi.cend(),
                                         [&](const NomeTraApici& n) { return n.da < fine && n.a >= inizio; });
        for (; !conNome && fine - inizio > larghezza; inizio += larghezza)
            tagli.append({inizio + larghezza, 0});
        tagli.append({fine, salto});
        inizio = fine + salto;
    };
    for (qsizetype i = 1; i + 1 < frase.size(); ++i)
        if (frase[i] == u' ' && frase[i - 1] != u' ' && frase[i + 1] != u' ' && !legatoAlSeguente(frase, i)
            && !dentroUnNome(nomi, i))
            aggiungi(i, 1);
    aggiungi(frase.size(), 0);

    // The best lines up to each place: fewest, then most even. Place 0 is the sentence's start.
    struct Migliore {
        qsizetype linee = 0;
        qint64 costo = 0;
        qsizetype da = -1;   // the place the last line starts at
    };
    const auto partenza = [&](qsizetype n) { return n == 0 ? 0 : tagli[n - 1].fine + tagli[n - 1].salto; };
    std::vector<Migliore> migliore(static_cast<size_t>(tagli.size()) + 1);
    for (qsizetype b = 1; b <= tagli.size(); ++b) {
        Migliore& m = migliore[static_cast<size_t>(b)];
        for (qsizetype a = b - 1; a >= 0; --a) {
            const qsizetype lunga = tagli[b - 1].fine - partenza(a);
            // Longer than a line only as one word: a name's.
            if (lunga > larghezza && a < b - 1)
                break;
            const Migliore& prima = migliore[static_cast<size_t>(a)];
            if (a > 0 && prima.da < 0)
                continue;
            const Migliore prova{prima.linee + 1, prima.costo + static_cast<qint64>(lunga) * lunga, a};
            if (m.da < 0 || prova.linee < m.linee || (prova.linee == m.linee && prova.costo < m.costo))
                m = prova;
        }
    }
    QStringList linee;
    for (qsizetype b = tagli.size(); b > 0; b = migliore[static_cast<size_t>(b)].da) {
        const qsizetype a = migliore[static_cast<size_t>(b)].da;
        linee.prepend(frase.mid(partenza(a), tagli[b - 1].fine - partenza(a)));
    }
    return linee;
}

} // namespace

QStringList Avvolgi(const QString& testo, int larghezza)
{
    larghezza = std::max(larghezza, 1);
    QStringList out;
    for (const QString& riga : testo.split(u'\n')) {
        if (riga.size() <= larghezza) {
            out << riga;
            continue;
        }
        // Its sentences, as many whole ones on a line as fit ("Dott. Rossi" in a folder's name is none).
        const QList<NomeTraApici> nomi = nomiTraApici(riga);
        QStringList frasi;
        qsizetype da = 0;
        for (qsizetype i = 1; i + 1 < riga.size(); ++i)
            if (riga[i] == u' ' && u".?!"_s.contains(riga[i - 1]) && riga[i + 1].isUpper() && !dentroUnNome(nomi, i)) {
                frasi << riga.mid(da, i - da);
                da = i + 1;
            }
        frasi << riga.mid(da);
        std::optional<QString> linea;
        for (const QString& frase : std::as_const(frasi)) {
            if (linea && linea->size() + 1 + frase.size() <= larghezza) {
                *linea += u' ' + frase;
                continue;
            }
            if (linea)
                out << *std::exchange(linea, std::nullopt);
            if (frase.size() <= larghezza)
                linea = frase;
            else
                out += lineeUguali(frase, larghezza);
        }
        if (linea)
            out << *linea;
    }
    return out;
}

QString TotaliPerdita(const Perdita& perdita)
{
    QStringList parti{quanti(perdita.numeroPercipienti(), u"percipiente"_s, u"percipienti"_s)};
    if (!perdita.mesi.empty() || perdita.giorni.empty())
        parti << quanti(static_cast<qint64>(perdita.mesi.size()), u"mese"_s, u"mesi"_s)
                     + (perdita.giorni.empty() ? QString() : u" senza alcun giorno nell'archivio"_s);
    if (!perdita.giorni.empty())
        parti << quanti(perdita.numeroGiorni(), u"giorno"_s, u"giorni"_s)
                     + (perdita.mesi.empty() ? QString() : u" di altri mesi,"_s)
                     + (perdita.numeroGiorni() == 1 ? u" mancante o con un altro valore"_s
                                                    : u" mancanti o con un altro valore"_s);
    return parti.join(u", "_s);
}

QString DescriviPerdita(const Perdita& perdita, int righe, int larghezza)
{
    std::map<qint64, PerditaDipendente> perDipendente;
    for (const auto& [chi, mese] : perdita.mesi)
        perDipendente[chi].mesi << mese;
    for (const auto& [m, g] : perdita.giorni)
        perDipendente[m.first].giorni.emplace(m.second, g);
    // Workers losing the same share a line.
    struct Gruppo {
        QString testo;
        QList<qint64> chi;
        qint64 peso = 0;
        qint64 mesi = 0, giorni = 0;   // of each worker
    };
    QList<Gruppo> gruppi;
    QHash<QString, qsizetype> perTesto;
    for (const auto& [chi, p] : perDipendente) {
        const QString testo = p.testo();
        if (const auto it = perTesto.constFind(testo); it != perTesto.cend()) {
            gruppi[*it].chi << chi;
            continue;
        }
        perTesto.insert(testo, gruppi.size());
        gruppi.append({testo, {chi}, p.peso(), p.mesi.size(), p.numeroGiorni()});
    }
    // Those that lose the most first.
    std::stable_sort(gruppi.begin(), gruppi.end(), [](const Gruppo& a, const Gruppo& b) {
        return a.peso * a.chi.size() > b.peso * b.chi.size();
    });
    QStringList linee;
    qsizetype g = 0;
    for (; g < gruppi.size(); ++g) {
        const QStringList sue = Avvolgi(codici(gruppi[g].chi) + u": "_s + gruppi[g].testo, larghezza);
        const int riserva = g + 1 < gruppi.size() ? 1 : 0;
        if (linee.size() + sue.size() + riserva > std::max(righe, 1))
            break;
        linee += sue;
    }
    if (g < gruppi.size()) {
        qint64 chi = 0, mesi = 0, giorni = 0;
        for (qsizetype r = g; r < gruppi.size(); ++r) {
            chi += gruppi[r].chi.size();
            mesi += gruppi[r].mesi * gruppi[r].chi.size();
            giorni += gruppi[r].giorni * gruppi[r].chi.size();
        }
        QStringList cosa;
        if (mesi > 0)
            cosa << quanti(mesi, u"mese"_s, u"mesi"_s);
        if (giorni > 0)
            cosa << quanti(giorni, u"giorno"_s, u"giorni"_s);
        linee += Avvolgi(u"%1: %2"_s.arg(eAltri(chi, u"percipiente"_s, u"percipienti"_s), cosa.join(u", "_s)),
                         larghezza);
    }
    return linee.join(u'\n');
}

QString TestoPerdita(const QString& prima, const Perdita& perdita, const QString& dopo)
{
    QStringList testa = Avvolgi(prima, LarghezzaRiquadro);
    const QStringList coda = Avvolgi(dopo, LarghezzaRiquadro);
    const QStringList totali = perdita.vuota() ? QStringList()
                                               : Avvolgi(u"In tutto: "_s + TotaliPerdita(perdita) + u'.',
                                                         LarghezzaRiquadro);
    // The loss's lines keep at least two; what asks, the totals and the question are never cut.
    const int perTesta = RigheRiquadro - static_cast<int>(coda.size() + totali.size()) - 2;
    if (testa.size() > perTesta) {
        testa = testa.mid(0, std::max(perTesta, 1));
        testa.last() = testa.last().left(LarghezzaRiquadro - 1) + u'…';
    }
    if (perdita.vuota())
        return (testa + coda).join(u'\n');
    const int perLinee =
        std::min(8, RigheRiquadro - static_cast<int>(testa.size() + coda.size() + totali.size()));
    return (testa + totali + QStringList{DescriviPerdita(perdita, perLinee, LarghezzaRiquadro)} + coda).join(u'\n');
}

QString ContaRighe(qint64 righe) { return quanti(righe, u"riga"_s, u"righe"_s); }
