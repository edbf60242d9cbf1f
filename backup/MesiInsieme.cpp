#include "backup/MesiInsieme.h"

#include "backup/Compressione.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/CausaSistema.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The subfield of the gzip extra field that carries the months: its two-letter id and the form of its data.
constexpr char IdCampo1 = 'V', IdCampo2 = 'm';
constexpr char FormaCampo = '1';
// The most a member read whole takes in memory; a larger one is said unread, and asked about.
constexpr qint64 MassimoInMemoria = qint64(1) << 30;

QString tabellaMesi(short numero) { return numero == 10 ? u"ContPresenze"_s : u"GesPresenzeLU"_s; }
QString colonnaMese(short numero) { return numero == 10 ? u"Codi"_s : u"Peri"_s; }

QString citato(const QString& nome) { return u'"' + QString(nome).replace(u'"', u"\"\""_s) + u'"'; }

// The statements of a reading, on whatever connection holds the archive: the tables, then a query row by row.
struct Lettore {
    std::function<std::optional<QStringList>()> tabelle;
    std::function<bool(const QString& sql, const std::function<void(const QVariantList&)>& riga)> leggi;
};

// False when a statement failed: the caller says why.
bool leggiMesi(const Lettore& l, short numero, LetturaMesi& out)
{
    const auto tabelle = l.tabelle();
    if (!tabelle)
        return false;
    out.righe = 0;
    out.mesi.clear();
    for (const QString& t : *tabelle) {
        if (t.startsWith(u"sqlite_"_s, Qt::CaseInsensitive))
            continue;
        if (!l.leggi(u"SELECT COUNT(*) FROM "_s + citato(t),
                     [&](const QVariantList& r) { out.righe += r.value(0).toLongLong(); }))
            return false;
    }
    const QString tabella = tabellaMesi(numero);
    if (!tabelle->contains(tabella, Qt::CaseInsensitive))
        return true;
    return l.leggi(
        u"SELECT DISTINCT CodDipendente, %1 FROM %2"_s.arg(colonnaMese(numero), tabella),
        [&](const QVariantList& r) { out.mesi.emplace(r.value(0).toLongLong(), r.value(1).toString().trimmed()); });
}

// The months of an archive decompressed into memory, through SQLite's own in-memory file: no room taken on a disk.
bool leggiInMemoria(QByteArray& dati, short numero, LetturaMesi& out)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> chiusura(db, sqlite3_close);
    if (sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char*>(dati.data()), dati.size(), dati.size(),
                            SQLITE_DESERIALIZE_READONLY)
        != SQLITE_OK)
        return false;
    Lettore l;
    l.leggi = [db](const QString& sql, const std::function<void(const QVariantList&)>& riga) {
        sqlite3_stmt* st = nullptr;
        const QByteArray testo = sql.toUtf8();
        if (sqlite3_prepare_v2(db, testo.constData(), static_cast<int>(testo.size()), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return false;
        }
        int r;
        while ((r = sqlite3_step(st)) == SQLITE_ROW) {
            QVariantList valori;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_INTEGER)
                    valori << QVariant(static_cast<qint64>(sqlite3_column_int64(st, c)));
                else
                    valori << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                         sqlite3_column_bytes(st, c)));
            }
            riga(valori);
        }
        sqlite3_finalize(st);
        return r == SQLITE_DONE;
    };
    l.tabelle = [&l]() -> std::optional<QStringList> {
        QStringList nomi;
        if (!l.leggi(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s,
                     [&](const QVariantList& r) { nomi << r.value(0).toString(); }))
            return std::nullopt;
        return nomi;
    };
    return leggiMesi(l, numero, out);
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

// The months the field carries, when it is of this form and was written for the bytes the member holds (`isize`:
// its trailer's size).
bool mesiDalCampo(const QByteArray& campo, quint32 isize, LetturaMesi& out)
{
    if (campo.size() < 6 || campo[0] != FormaCampo || intero32(campo, 1) != isize)
        return false;
    const QByteArray testo = qUncompress(campo.mid(5));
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

// The member decompressed whole into `dati`, checked as every reading of a set's member is (CRC-32, length, nothing
// after its end), and bounded by what memory may take; false with `perche`, in words that follow a colon.
bool decomprimiInMemoria(const QString& membro, QByteArray& dati, QString& perche)
{
    dati.clear();
    bool troppo = false, rifiutata = false;
    QString stato;
    if (LeggiDecompressoIn(
            membro,
            [&](const char* blocco, qint64 n) {
                troppo = dati.size() + n > MassimoInMemoria;
                if (!troppo)
                    dati.append(blocco, n);
                return !troppo;
            },
            stato, MassimoDecompresso, &rifiutata))
        return true;
    if (troppo)
        perche = u"il file %1 decompresso supera %2 e non può essere letto per intero"_s.arg(
            QFileInfo(membro).fileName(), SpazioNecessario(MassimoInMemoria));
    else if (rifiutata)
        perche = CausaSistema(EIO, membro);
    else
        perche = stato.endsWith(u'.') ? stato.chopped(1) : stato;
    return false;
}

} // namespace

LetturaMesi MesiArchivio(const QString& percorso, short numero)
{
    LetturaMesi out;
    const QFileInfo info(percorso);
    if (!info.exists() && !info.isSymLink())
        return out;
    const quint64 rifiutate = AttesaArchivi::LettureRifiutate(percorso);
    Errore errore;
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
        ok = leggiMesi(l, numero, out);
        cn.chiudi();
    }
    if (AttesaArchivi::LettureRifiutate(percorso) != rifiutate) {
        out = {};
        out.esito = LetturaMesi::Esito::Illeggibile;
        out.perche = TestoErroreSqlite(AttesaArchivi::ErroreLetturaRifiutata(percorso), FormaErrore::Descrizione);
        return out;
    }
    if (!ok) {
        out = {};
        out.esito = LetturaMesi::Esito::Illeggibile;
        if (errore.archivio.isEmpty())
            errore.archivio = percorso;
        out.perche = TestoErroreSqlite(errore, FormaErrore::Descrizione);
        return out;
    }
    out.esito = LetturaMesi::Esito::Letto;
    return out;
}

LetturaMesi MesiMembro(const QString& membro, short numero)
{
    LetturaMesi out;
    if (membro.isEmpty())
        return out;
    const QFileInfo info(membro);
    if (!info.exists() && !info.isSymLink())
        return out;
    const auto illeggibile = [&](const QString& perche) {
        out = {};
        out.esito = LetturaMesi::Esito::Illeggibile;
        out.perche = perche;
        return out;
    };
    if (const QString alPosto = AlPostoDelFile(membro); !alPosto.isEmpty())
        return illeggibile(alPosto);
    QFile f(membro);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        // Gone since it was looked at: nothing there.
        if (errno == ENOENT && !QFileInfo::exists(membro))
            return out;
        return illeggibile(CausaFile(f, errno));
    }
    QString perche;
    const std::optional<QByteArray> campo = campoNellIntestazione(f, perche);
    if (!campo)
        return illeggibile(perche);
    if (!campo->isEmpty()) {
        const qint64 dimensione = DimensioneDecompressa(membro);
        if (dimensione >= 0 && mesiDalCampo(*campo, static_cast<quint32>(dimensione), out))
            return out;
    }
    f.close();
    QByteArray dati;
    if (!decomprimiInMemoria(membro, dati, perche))
        return illeggibile(perche);
    if (!leggiInMemoria(dati, numero, out))
        return illeggibile(u"il file %1 non contiene un archivio integro"_s.arg(info.fileName()));
    out.esito = LetturaMesi::Esito::Letto;
    return out;
}

QByteArray CampoMesi(const LetturaMesi& lettura, qint64 dimensioneArchivio)
{
    if (!lettura.letto())
        return {};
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
    QByteArray dati(1, FormaCampo);
    aggiungi32(dati, static_cast<quint32>(dimensioneArchivio));
    dati += qCompress(testo, 9);
    // The whole extra field is at most 65535 bytes, its subfield's header included.
    if (dati.size() > 65535 - 4)
        return {};
    QByteArray campo;
    campo.append(IdCampo1).append(IdCampo2);
    campo.append(static_cast<char>(dati.size() & 0xff)).append(static_cast<char>(dati.size() >> 8));
    return campo + dati;
}

MesiDipendenti MesiMancanti(const MesiDipendenti& insieme, const MesiDipendenti& archivio)
{
    MesiDipendenti out;
    for (const MeseDipendente& m : insieme)
        if (!archivio.contains(m))
            out.insert(m);
    return out;
}

namespace {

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

// One worker's months as runs, in their order in time; texts that are no month after them.
QString corse(const QStringList& mesi)
{
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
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
        const int quanti = a - da + 1;
        if (quanti >= 3)
            parti << u"da %1 a %2, %3 mesi"_s.arg(testoMese(da), testoMese(a), italiano.toString(quanti));
        else
            for (int n = da; n <= a; ++n)
                parti << testoMese(n);
    }
    return (parti + altri).join(u"; "_s);
}

} // namespace

QString DescriviMesi(const MesiDipendenti& mesi, int righe)
{
    QMap<qint64, QStringList> perDipendente;
    for (const auto& [dipendente, mese] : mesi)
        perDipendente[dipendente] << mese;
    // Workers lacking the same months share a line, in the order of their first code.
    QList<QPair<QString, QList<qint64>>> gruppi;
    for (auto it = perDipendente.cbegin(); it != perDipendente.cend(); ++it) {
        const QString testo = corse(it.value());
        auto g = std::find_if(gruppi.begin(), gruppi.end(), [&](const auto& x) { return x.first == testo; });
        if (g == gruppi.end())
            gruppi.append({testo, {it.key()}});
        else
            g->second << it.key();
    }
    QStringList linee;
    qsizetype restanti = 0;
    for (const auto& [testo, codici] : std::as_const(gruppi)) {
        if (linee.size() >= righe) {
            restanti += codici.size();
            continue;
        }
        QStringList c;
        for (const qint64 k : codici)
            c << QString::number(k);
        linee << (codici.size() == 1 ? u"percipiente %1: %2"_s : u"percipienti %1: %2"_s).arg(c.join(u", "_s), testo);
    }
    if (restanti == 1)
        linee << u"e i mesi di un altro percipiente"_s;
    else if (restanti > 1)
        linee << u"e i mesi di altri %1 percipienti"_s.arg(restanti);
    return linee.join(u'\n');
}

QString ContaRighe(qint64 righe)
{
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
    return righe == 1 ? u"1 riga"_s : u"%1 righe"_s.arg(italiano.toString(righe));
}
