#include "attendance/TracciatoLU.h"

#include "platform/Avanzamento.h"
#include "platform/CausaSistema.h"
#include "platform/Clessidra.h"
#include "attendance/MainGesPre.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/GestioneFiles.h"
#include "data/IstruzioneSqlite.h"
#include "data/Utilita.h"
#include "platform/PermessiCondivisi.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifdef __linux__
#include <fcntl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr long ErroreArgomento = 5;   // VB's "invalid procedure call or argument"
constexpr long ErroreOverflow = 6;
constexpr long ErroreFile = 75;       // VB's "path/file access error"

QString cinqueCifre(qint32 n) { return u"%1"_s.arg(n, 5, 10, QChar(u'0')); }

Esito fuoriCampo(const QString& campo, const QString& valore)
{
    return Esito::errore(u"Il campo %1 (%2) non rientra nel tracciato"_s.arg(campo, valore), ErroreArgomento);
}

QString doveCella(qint32 codDipendente, qint32 codi, int giorno)
{
    return u"percipiente %1, causale %2, giorno %3"_s.arg(cinqueCifre(codDipendente))
        .arg(codi, 2, 10, QChar(u'0'))
        .arg(giorno, 2, 10, QChar(u'0'));
}

bool periodoValido(const QString& periodo, const QString& periodoAAAAMM)
{
    static const QRegularExpression mese(u"^\\d{4}(0[1-9]|1[0-2])$"_s);
    return mese.match(periodoAAAAMM).hasMatch()
           && periodo == periodoAAAAMM.right(2) + u'/' + periodoAAAAMM.left(4);
}

} // namespace

Risultato<QByteArray> TracciatoLU::record() const
{
    if (data.size() != 8 || !std::all_of(data.cbegin(), data.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return fuoriCampo(u"data"_s, data);
    if (codErog < 0 || codErog > 99999)
        return fuoriCampo(u"erogante"_s, QString::number(codErog));
    if (codDipendente < 0 || codDipendente > 99999)
        return fuoriCampo(u"percipiente"_s, QString::number(codDipendente));
    if (codi < 0 || codi > 99)
        return fuoriCampo(u"causale"_s, QString::number(codi));
    if (ore < 0 || ore > 99999)
        return fuoriCampo(u"ore"_s, QString::number(ore));
    if (centesimi.size() != 2)
        return fuoriCampo(u"centesimi"_s, centesimi);
    if (carattere.size() > 1)
        return fuoriCampo(u"carattere"_s, carattere);

    QString testo;
    testo.reserve(Lunghezza);
    testo += data;
    testo += cinqueCifre(codErog);
    testo += cinqueCifre(codDipendente);
    testo += carattere.leftJustified(7, u' ');
    testo += u"%1"_s.arg(codi, 2, 10, QChar(u'0'));
    testo += cinqueCifre(ore);
    testo += centesimi;
    testo += QString(94, u' ');
    testo += u"\r\n"_s;

    bool ok = true;
    QString errore;
    QByteArray byte = Vb::InCp1252(testo, &ok, &errore);
    if (!ok)
        return Esito::errore(errore, ErroreArgomento);
    return byte;
}

QString NomeFileLU(short codErog, const QString& periodoAAAAMM)
{
    return u"%1LU-%2.txt"_s.arg(codErog, 3, 10, QChar(u'0')).arg(periodoAAAAMM);
}

namespace {

// What a day cell writes: nothing, hours in hundredths, or the byte of a reason character.
struct Giorno {
    enum Tipo { Niente, Ore, Carattere } tipo = Niente;
    qint32 centesimi = 0;
    char byte = 0;
};

// The hours of a trimmed cell that reads as a number (nothing for zero), its refusal, or no verdict when the
// cell is no number.
template <typename Testo>
std::optional<Risultato<Giorno>> oreDi(const Testo& testo, qint32 codDipendente, qint32 codi, int giorno)
{
    bool numero = false;
    const double valore = Vb::NumeroItaliano(testo, &numero, Vb::FormaNumero::VirgolaAlMargine);
    if (!numero)
        return std::nullopt;
    if (valore == 0.0)
        return Risultato<Giorno>(Giorno{});
    if (valore < 0.0)
        return Risultato<Giorno>(Esito::errore(u"Valore negativo non esportabile (%1): \"%2\""_s
                                                   .arg(doveCella(codDipendente, codi, giorno), QString(testo)),
                                               ErroreArgomento));
    // Whole hours and hundredths from the same rounded figure, so 7,999 is 8 hours and 00.
    bool ok = false;
    const qint32 centesimi = Vb::CLng(valore * 100.0, &ok);
    if (!ok || centesimi / 100 > 99999)
        return Risultato<Giorno>(Esito::errore(u"Valore troppo grande per il tracciato (%1): \"%2\""_s
                                                   .arg(doveCella(codDipendente, codi, giorno), QString(testo)),
                                               ErroreOverflow));
    return Risultato<Giorno>(Giorno{Giorno::Ore, centesimi, 0});
}

// The verdict of one day cell, or the refusal of a cell that cannot travel. One pass over the text, no copy
// unless it has blanks around it.
Risultato<Giorno> leggiGiorno(const QString& cella, qint32 codDipendente, qint32 codi, int giorno)
{
    qsizetype inizio = 0, fine = cella.size();
    while (inizio < fine && cella.at(inizio).isSpace())
        ++inizio;
    if (inizio == fine)
        return Giorno{};
    while (cella.at(fine - 1).isSpace())
        --fine;
    QString ritagliato;
    if (inizio > 0 || fine < cella.size())
        ritagliato = cella.mid(inizio, fine - inizio);
    const QString& testo = inizio > 0 || fine < cella.size() ? ritagliato : cella;

    if (auto ore = oreDi(testo, codDipendente, codi, giorno))
        return std::move(*ore);
    // Only the first character travels (a whole code point, so that a pair is refused, not split).
    const char16_t primo = testo.at(0).unicode();
    if (primo < 0x80 || (primo >= 0xA0 && primo <= 0xFF))
        return Giorno{Giorno::Carattere, 0, static_cast<char>(primo)};
    const qsizetype lunghezza = testo.at(0).isHighSurrogate() && testo.size() > 1 ? 2 : 1;
    const QString carattere = testo.left(lunghezza);
    bool ok = true;
    const QByteArray byte = Vb::InCp1252(carattere, &ok);
    if (!ok || lunghezza != 1)
        return Esito::errore(u"Carattere non esportabile (%1): \"%2\""_s
                                 .arg(doveCella(codDipendente, codi, giorno), carattere),
                             ErroreArgomento);
    return Giorno{Giorno::Carattere, 0, byte.at(0)};
}

// Hours as most cells hold them, digits with at most two decimals after a comma ("8", "7,5", "12,25"), read
// without the general number reader: the hundredths are the digits themselves, which is what rounding the
// value times 100 gives for so few decimals. Anything else (blanks, signs, thousands, more decimals, more
// hours than the field takes) goes the general way.
std::optional<Giorno> oreSemplici(QByteArrayView cella)
{
    const qsizetype n = cella.size();
    qint32 cifre = 0;
    qsizetype i = 0;
    for (; i < n && i < 5; ++i) {
        const char c = cella.at(i);
        if (c < '0' || c > '9')
            break;
        cifre = cifre * 10 + (c - '0');
    }
    if (i == 0)
        return std::nullopt;
    qint32 centesimi = cifre * 100;
    if (i < n) {
        if (cella.at(i) != ',' || n - i < 2 || n - i > 3)
            return std::nullopt;
        const char d1 = cella.at(i + 1), d2 = n - i == 3 ? cella.at(i + 2) : '0';
        if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9')
            return std::nullopt;
        centesimi += (d1 - '0') * 10 + (d2 - '0');
    }
    if (centesimi == 0)
        return Giorno{};
    return Giorno{Giorno::Ore, centesimi, 0};
}

// The cells most months hold, decided on their bytes: one character (a digit is its hours, anything else but a
// blank its own character), or plain hours. False for the others, which need the whole reading.
inline bool giornoSemplice(QByteArrayView cella, Giorno& g)
{
    if (cella.size() == 1) {
        const auto c = static_cast<unsigned char>(cella.at(0));
        if (c >= '0' && c <= '9') {
            g = c == '0' ? Giorno{} : Giorno{Giorno::Ore, (c - '0') * 100, 0};
            return true;
        }
        if (c < 0x80 && c != ' ' && (c < '\t' || c > '\r')) {
            g = Giorno{Giorno::Carattere, 0, static_cast<char>(c)};
            return true;
        }
        return false;
    }
    if (const auto ore = oreSemplici(cella)) {
        g = *ore;
        return true;
    }
    return false;
}

// The same for a cell as the UTF-8 bytes of its text: plain ASCII is read where it lies, anything else as text.
Risultato<Giorno> leggiGiorno(QByteArrayView cella, qint32 codDipendente, qint32 codi, int giorno,
                              QString& appoggio)
{
    if (std::any_of(cella.cbegin(), cella.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        appoggio = QString::fromUtf8(cella);
        return leggiGiorno(appoggio, codDipendente, codi, giorno);
    }
    if (Giorno g; giornoSemplice(cella, g))
        return g;
    const auto spazio = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype inizio = 0, fine = cella.size();
    while (inizio < fine && spazio(cella.at(inizio)))
        ++inizio;
    if (inizio == fine)
        return Giorno{};
    while (spazio(cella.at(fine - 1)))
        --fine;
    const QLatin1String testo(cella.constData() + inizio, fine - inizio);
    if (auto ore = oreDi(testo, codDipendente, codi, giorno))
        return std::move(*ore);
    return Giorno{Giorno::Carattere, 0, testo.at(0).toLatin1()};
}

// The last N decimal digits of a number that is not negative, with leading zeros.
template <int N>
void cifre(char* dove, quint32 numero)
{
    for (int i = N - 1; i >= 0; --i) {
        dove[i] = static_cast<char>('0' + numero % 10);
        numero /= 10;
    }
}

// The records of one row in a fixed byte template: the date's month, employer, worker and reason are placed
// once; each day then puts its day, and its hours or its character, in place.
class ModelloRecord {
public:
    // The fields of `modello`, a record as TracciatoLU::record lays it (blank character, zero hours).
    explicit ModelloRecord(const QByteArray& modello) { std::copy_n(modello.constData(), TracciatoLU::Lunghezza, byte_); }

    void riga(qint32 codDipendente, qint32 codi)
    {
        cifre<5>(byte_ + 13, static_cast<quint32>(codDipendente));
        cifre<2>(byte_ + 25, static_cast<quint32>(codi));
    }

    // Appends the record of the day to `uscita`.
    void scrivi(int giorno, const Giorno& g, std::vector<char>& uscita) const
    {
        const std::size_t n = uscita.size();
        uscita.resize(n + TracciatoLU::Lunghezza);
        scrivi(giorno, g, uscita.data() + n);
    }

    // Lays the record of the day at `r` (Lunghezza bytes).
    void scrivi(int giorno, const Giorno& g, char* r) const
    {
        // In pieces of a fixed size, which the compiler copies inline.
        static_assert(TracciatoLU::Lunghezza == 8 * 16 + 2);
        for (int i = 0; i < 8 * 16; i += 16)
            std::memcpy(r + i, byte_ + i, 16);
        std::memcpy(r + 8 * 16, byte_ + 8 * 16, 2);
        cifre<2>(r + 6, static_cast<quint32>(giorno));
        if (g.tipo == Giorno::Carattere) {
            r[18] = g.byte;
            return;
        }
        cifre<5>(r + 27, static_cast<quint32>(g.centesimi / 100));
        // The last two characters of the hundredths' decimal text, left-aligned: 5 is "5 ", 105 is "05".
        if (g.centesimi < 10) {
            r[32] = static_cast<char>('0' + g.centesimi);
            r[33] = ' ';
        } else {
            cifre<2>(r + 32, static_cast<quint32>(g.centesimi % 100));
        }
    }

private:
    char byte_[TracciatoLU::Lunghezza];
};

} // namespace

Risultato<QByteArray> RecordGiornoLU(short codErog, const QString& periodoAAAAMM, qint32 codDipendente,
                                     qint32 codi, int giorno, const QString& cella)
{
    const auto g = leggiGiorno(cella, codDipendente, codi, giorno);
    if (!g)
        return g.esito();
    if (g->tipo == Giorno::Niente)
        return QByteArray();
    // The fields are checked by the record itself; a day that would not fit makes the date refuse.
    TracciatoLU r;
    r.data = periodoAAAAMM + u"%1"_s.arg(giorno, 2, 10, QChar(u'0'));
    r.codErog = codErog;
    r.codDipendente = codDipendente;
    r.codi = codi;
    const auto modello = r.record();
    if (!modello)
        return modello;
    std::vector<char> uscita;
    ModelloRecord(*modello).scrivi(giorno, *g, uscita);
    return QByteArray(uscita.data(), static_cast<qsizetype>(uscita.size()));
}

namespace {

// --- The export: rows read by several connections at once, written in order ----------------------------------
//
// Reading the rows back and laying out their records costs more than writing the bytes, so the month is cut into
// pieces of whole workers, read and laid out by a few threads, each on a connection of its own that sees the same
// snapshot of the archive, while the calling thread writes the finished pieces in their order.

// The rows that qualify for the export, per worker in the file's order; a worker code that is no integer (Null, a
// stray text) cannot bound a piece.
struct RigheDiPercipiente {
    std::optional<qint64> codice;
    qint64 righe = 0;
};

const QString SelezioneRighe = u"SELECT CodDipendente, Codi, "_s;
const QString CondizioneRighe = u" FROM GesPresenzeLU WHERE Peri = ? AND (tVmor <> 0 OR tVmgg <> 0)"_s;
const QString OrdineRighe = u" ORDER BY CodDipendente, Codi"_s;

Risultato<std::vector<RigheDiPercipiente>> righePerPercipiente(const Connessione& cn, const QString& periodo)
{
    IstruzioneSqlite conta;
    if (const Esito e = conta.prepara(cn, u"SELECT CodDipendente, COUNT(*)"_s + CondizioneRighe
                                              + u" GROUP BY CodDipendente ORDER BY CodDipendente"_s);
        !e)
        return e;
    conta.legaTesto(1, periodo);
    std::vector<RigheDiPercipiente> righe;
    const Esito e = conta.leggi([&] {
        RigheDiPercipiente r;
        if (conta.tipo(0) == IstruzioneSqlite::Tipo::Intero)
            r.codice = conta.intero(0);
        r.righe = conta.intero(1);
        righe.push_back(r);
        return true;
    });
    if (!e)
        return e;
    return righe;
}

// One piece of the file: the workers from `da` (none: from the first, Null codes included) up to `a` excluded
// (none: to the last, texts included), as SQLite orders them.
struct Pezzo {
    std::optional<qint64> da, a;
    qint64 righe = 0;
    // Filled by its reader.
    std::unique_ptr<char[]> byte;
    std::size_t capienza = 0, usati = 0;
    Esito esito;
    bool pronto = false;
};

// Pieces of about `dimensione` rows, cut where a worker with an integer code begins.
std::vector<Pezzo> dividi(const std::vector<RigheDiPercipiente>& percipienti, qint64 dimensione)
{
    std::vector<Pezzo> pezzi(1);
    for (const RigheDiPercipiente& p : percipienti) {
        if (pezzi.back().righe >= dimensione && p.codice) {
            pezzi.back().a = p.codice;
            pezzi.emplace_back().da = p.codice;
        }
        pezzi.back().righe += p.righe;
    }
    return pezzi;
}

// What a day cell writes, or its refusal; the cell as the row holds it.
Risultato<Giorno> giornoDellaCella(const IstruzioneSqlite& righe, int colonna, qint32 dip, qint32 codi, int g,
                                   QString& appoggio)
{
    QByteArrayView byte;
    const IstruzioneSqlite::Tipo tipo = righe.tipoEByte(colonna, byte);
    if (tipo == IstruzioneSqlite::Tipo::Nullo)
        return Giorno{};   // the empty text: nothing
    Giorno giorno;
    if (tipo == IstruzioneSqlite::Tipo::Testo || tipo == IstruzioneSqlite::Tipo::Blob)
        return giornoSemplice(byte, giorno) ? Risultato<Giorno>(giorno) : leggiGiorno(byte, dip, codi, g, appoggio);
    // A cell that is no text (a number of a column without text affinity) as the data layer would read it.
    return leggiGiorno(TestoCella(righe.valore(colonna), appoggio), dip, codi, g);
}

// Reads the rows of one piece with its statement (bound but for the period) and lays out the records of the
// month's `giorni` days.
void leggiPezzo(IstruzioneSqlite& righe, ModelloRecord& record, Pezzo& pezzo, int giorni)
{
    // Room for every day of every row (a buffer of an earlier piece when it is large enough).
    const auto necessari = static_cast<std::size_t>(pezzo.righe) * 31 * TracciatoLU::Lunghezza;
    if (pezzo.capienza < necessari) {
        pezzo.byte.reset(new char[necessari]);
        pezzo.capienza = necessari;
    }
    pezzo.usati = 0;
    const auto codice = [&](int colonna) {
        return righe.tipo(colonna) == IstruzioneSqlite::Tipo::Intero ? righe.intero(colonna)
                                                                      : Valore(righe.valore(colonna)).toLongLong();
    };
    QString appoggio;
    qint64 lette = 0;
    Esito esito;
    const Esito lettura = righe.leggi([&] {
        // A row more than counted would not fit: the snapshot changed, which it cannot.
        if (++lette > pezzo.righe) {
            esito = Esito::errore(u"Righe cambiate durante l'esportazione"_s, ErroreFile);
            return false;
        }
        const qint64 dip = codice(0);
        const qint64 codi = codice(1);
        if (dip < 0 || dip > 99999 || codi < 0 || codi > 99) {
            esito = Esito::errore(u"Codici fuori tracciato: percipiente %1, causale %2"_s.arg(dip).arg(codi),
                                  ErroreArgomento);
            return false;
        }
        record.riga(static_cast<qint32>(dip), static_cast<qint32>(codi));
        // A cell stored past the month's end names no day: no record, which no import would take back.
        for (int g = 1; g <= giorni; ++g) {
            const auto giorno =
                giornoDellaCella(righe, g + 1, static_cast<qint32>(dip), static_cast<qint32>(codi), g, appoggio);
            if (!giorno) {
                esito = giorno.esito();
                return false;
            }
            if (giorno->tipo != Giorno::Niente) {
                record.scrivi(g, *giorno, pezzo.byte.get() + pezzo.usati);
                pezzo.usati += TracciatoLU::Lunghezza;
            }
        }
        return true;
    });
    pezzo.esito = lettura ? esito : lettura;
    if (pezzo.esito && lette != pezzo.righe)
        pezzo.esito = Esito::errore(u"Righe cambiate durante l'esportazione"_s, ErroreFile);
}

// One reader: a connection that sees the snapshot of the export's own, and its statements for the kinds of piece
// the month has (the first, a middle one, the last; or the whole month in one piece).
struct Lettore {
    Connessione cn;
    std::optional<Transazione> istantanea;   // for a connection of its own
    IstruzioneSqlite primo, mezzo, ultimo, tutto;

    Esito prepara(const QString& periodo, std::size_t pezzi)
    {
        const QString colonne = SelezioneRighe + CampiGiorni().join(u", "_s) + CondizioneRighe;
        for (const auto& [istruzione, limiti, serve] :
             {std::tuple{&primo, u" AND (CodDipendente < ? OR CodDipendente IS NULL)"_s, pezzi > 1},
              {&mezzo, u" AND CodDipendente >= ? AND CodDipendente < ?"_s, pezzi > 2},
              {&ultimo, u" AND CodDipendente >= ?"_s, pezzi > 1}, {&tutto, QString(), pezzi == 1}}) {
            if (!serve)
                continue;
            if (const Esito e = istruzione->prepara(cn, colonne + limiti + OrdineRighe); !e)
                return e;
            istruzione->legaTesto(1, periodo);
        }
        return {};
    }
    IstruzioneSqlite& per(const Pezzo& p)
    {
        if (!p.da && !p.a)
            return tutto;
        if (!p.da) {
            primo.legaIntero(2, *p.a);
            return primo;
        }
        if (!p.a) {
            ultimo.legaIntero(2, *p.da);
            return ultimo;
        }
        mezzo.legaIntero(2, *p.da);
        mezzo.legaIntero(3, *p.a);
        return mezzo;
    }
};

// The export's own connection, then up to `quanti` - 1 more, each reading within the snapshot that the export's
// read transaction holds (an archive in rollback-journal mode takes no commit while a reader holds it). One that
// cannot open, read or prepare is left out: the others do its share.
Risultato<std::vector<std::unique_ptr<Lettore>>> lettori(const Connessione& cn, const QString& periodo,
                                                         std::size_t pezzi, std::size_t quanti)
{
    std::vector<std::unique_ptr<Lettore>> l;
    l.push_back(std::make_unique<Lettore>());
    l.back()->cn = cn;
    if (const Esito e = l.back()->prepara(periodo, pezzi); !e)
        return e;
    while (l.size() < quanti) {
        auto altro = std::make_unique<Lettore>();
        altro->cn = ApriConnessione(cn.percorso());
        if (!altro->cn.aperta())
            break;
        altro->istantanea.emplace(altro->cn);
        IstruzioneSqlite prima;
        bool letta = false;
        const auto leggiUna = [&] {
            letta = true;
            return false;
        };
        if (!altro->istantanea->iniziata() || !prima.prepara(altro->cn, u"SELECT 1 FROM GesPresenzeLU LIMIT 1"_s)
            || !prima.leggi(leggiUna) || !letta || !altro->prepara(periodo, pezzi)) {
            altro->istantanea.reset();
            altro->cn.chiudi();
            break;
        }
        l.push_back(std::move(altro));
    }
    return l;
}

// Pieces read ahead of the writing, at most: bounds the memory.
constexpr std::size_t PezziInAnticipo = 8;
// Rows a reader of its own is worth: fewer are read sooner than another connection is opened and prepared.
constexpr qint64 RighePerLettore = 400;
// Bytes written between two requests to the disk to start writing them out, so that the final flush finds
// little left to do.
constexpr qint64 PassoScritturaDisco = 1 << 20;

// The exchange file written under a name of its own beside its place and renamed over it once whole and on disk:
// another clerk imports it, so it is made for the clerks' group (as the file it replaces was) before a byte is in it.
class FileEsportato {
public:
    explicit FileEsportato(const QString& percorso)
        : percorso_(percorso),
          file_(percorso + u".%1~"_s.arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0')))
    {}
    ~FileEsportato()
    {
        if (!fatto_) {
            file_.close();
            QFile::remove(file_.fileName());
        }
    }
    [[nodiscard]] bool open()
    {
        if (PermessiCondivisi::ApriNuovo(file_, percorso_))
            return true;
        nonCreato(PermessiCondivisi::CausaFileNonScritto(percorso_, errno));
        return false;
    }
    qint64 write(const char* dati, qint64 n)
    {
        const qint64 scritti = file_.write(dati, n);
        if (scritti != n)
            nonScritto(errno);
        return scritti;
    }
    bool flush() { return file_.flush(); }
    qint64 pos() const { return file_.pos(); }
    int handle() const { return file_.handle(); }
    QString errorString() const
    {
        return errore_.isEmpty() ? u"Impossibile scrivere il file %1."_s.arg(QDir::toNativeSeparators(percorso_))
                                 : errore_;
    }
    [[nodiscard]] bool commit()
    {
        if (!file_.flush() || ::fsync(file_.handle()) != 0) {
            nonScritto(errno);
            return false;
        }
        file_.close();
        if (QString perche; !SostituisciFile(file_.fileName(), percorso_, &perche)) {
            nonCreato(perche);
            return false;
        }
        fatto_ = true;
        return true;
    }

private:
    // The file the clerk asked for, whatever name it was being written under.
    void nonCreato(const QString& causa)
    {
        errore_ = u"Impossibile creare il file %1: %2."_s.arg(QDir::toNativeSeparators(percorso_), causa);
    }
    void nonScritto(int errore)
    {
        if (errore_.isEmpty())
            errore_ = u"Impossibile scrivere il file %1: %2."_s.arg(QDir::toNativeSeparators(percorso_),
                                                                    CausaFile(file_, errore));
    }

    QString percorso_;
    QFile file_;
    QString errore_;
    bool fatto_ = false;
};

Esito esporta(const Connessione& cn, const QString& periodo, short codErog, const QString& periodoAAAAMM,
              const QString& percorso, const std::vector<RigheDiPercipiente>& percipienti, qint64 totale,
              Avanzamento* avanzamento)
{
    FileEsportato file(percorso);
    if (!file.open())
        return Esito::errore(file.errorString(), ErroreFile);

    const QStringList colonne = QStringList{u"CodDipendente"_s, u"Codi"_s} + CampiGiorni();
    if (const Esito e = VerificaCampi(cn, u"GesPresenzeLU"_s, colonne); !e)
        return e;

    const int giorni = GiorniDelPeriodo(periodo);
    TracciatoLU base;
    base.data = periodoAAAAMM + u"01"_s;
    base.codErog = codErog;
    const auto modello = base.record();
    if (!modello)
        return modello.esito();

    // A few pieces per reader, small enough for the writing to start soon, large enough to be few.
    const auto processori = static_cast<qint64>(std::max(2U, std::thread::hardware_concurrency()));
    const qint64 quanti = std::clamp<qint64>(totale / RighePerLettore + 1, 1, std::min<qint64>(processori - 1, 4));
    std::vector<Pezzo> pezzi = dividi(percipienti, std::clamp<qint64>(totale / (quanti * 4), 32, 512));
    auto pronti = lettori(cn, periodo, pezzi.size(), std::min(static_cast<std::size_t>(quanti), pezzi.size()));
    if (!pronti)
        return pronti.esito();

    std::mutex m;
    std::condition_variable cv;
    std::size_t prossimo = 0, scritti = 0;
    bool basta = false;
    // Buffers of pieces written, for the next pieces: memory touched once, not mapped anew for each piece.
    std::vector<std::pair<std::unique_ptr<char[]>, std::size_t>> liberi;
    const auto riusa = [&](Pezzo& pezzo) {
        if (!liberi.empty()) {
            pezzo.byte = std::move(liberi.back().first);
            pezzo.capienza = liberi.back().second;
            liberi.pop_back();
        }
    };
    std::vector<std::thread> fili;
    for (auto& lettore : *pronti) {
        try {
            fili.emplace_back([&, l = lettore.get()] {
                ModelloRecord record(*modello);
                std::unique_lock blocco(m);
                for (;;) {
                    cv.wait(blocco, [&] {
                        return basta || prossimo >= pezzi.size() || prossimo < scritti + PezziInAnticipo;
                    });
                    if (basta || prossimo >= pezzi.size())
                        return;
                    Pezzo& pezzo = pezzi[prossimo++];
                    riusa(pezzo);
                    blocco.unlock();
                    leggiPezzo(l->per(pezzo), record, pezzo, giorni);
                    blocco.lock();
                    pezzo.pronto = true;
                    cv.notify_all();
                }
            });
        } catch (const std::system_error&) {
            break;   // no thread to be had: fewer readers, or the calling thread reads alone
        }
    }

    ModelloRecord record(*modello);
    Esito esito;
    qint64 scrittiSuDisco = 0;
    for (Pezzo& pezzo : pezzi) {
        if (fili.empty()) {
            riusa(pezzo);
            leggiPezzo(pronti->front()->per(pezzo), record, pezzo, giorni);
        } else {
            std::unique_lock blocco(m);
            cv.wait(blocco, [&] { return pezzo.pronto; });
        }
        if (!pezzo.esito) {
            esito = pezzo.esito;
            break;
        }
        if (avanzamento)
            avanzamento->incBar(u'E', static_cast<int>(pezzo.righe));
        const auto n = static_cast<qint64>(pezzo.usati);
        if (n > 0 && file.write(pezzo.byte.get(), n) != n) {
            esito = Esito::errore(file.errorString(), ErroreFile);
            break;
        }
#ifdef __linux__
        if (file.pos() - scrittiSuDisco >= PassoScritturaDisco && file.flush()) {
            // Only a request: the commit's flush to the disk still makes sure of every byte.
            ::sync_file_range(file.handle(), scrittiSuDisco, file.pos() - scrittiSuDisco, SYNC_FILE_RANGE_WRITE);
            scrittiSuDisco = file.pos();
        }
#endif
        {
            const std::lock_guard blocco(m);
            liberi.emplace_back(std::move(pezzo.byte), pezzo.capienza);
            ++scritti;
        }
        cv.notify_all();
    }
    {
        const std::lock_guard blocco(m);
        basta = true;
    }
    cv.notify_all();
    for (std::thread& f : fili)
        f.join();
    if (!esito)
        return esito;
    if (!file.commit())
        return Esito::errore(file.errorString(), ErroreFile);
    return {};
}

} // namespace

bool EsportaPresenzeLU(short codErog, const QString& periodo, const QString& periodoAAAAMM,
                       const QString& cartella, Avanzamento* avanzamento)
{
    const Clessidra clessidra;
    if (AvvisaArchivioPresenzeDanneggiato(PathARC09))
        return false;
    Connessione cn = GetADOcn(PathARC09, QString());
    // Not opened (damaged, unreadable, missing): the opening's box has said why, nothing more follows. A busy one is
    // opened again by the read.
    if (!cn.aperta() && cn.percorso().isEmpty())
        return false;
    bool aperto = false;

    const auto chiudi = [&] {
        if (aperto && avanzamento)
            avanzamento->chiudi();
        cn.chiudi();
    };

    if (!periodoValido(periodo, periodoAAAAMM)) {
        MostraErrore(0, Errore{ErroreArgomento, u"Periodo non valido: %1 (%2)"_s.arg(periodo, periodoAAAAMM)});
        chiudi();
        return false;
    }

    // The count and the rows from one snapshot of the archive.
    Transazione lettura(cn);
    const auto percipienti = righePerPercipiente(cn, periodo);
    if (!percipienti) {
        MostraErrore(0, percipienti.esito().errore());
        chiudi();
        return false;
    }
    qint64 totale = 0;
    for (const RigheDiPercipiente& p : *percipienti)
        totale += p.righe;
    const auto righe = static_cast<qint32>(totale);
    if (righe == 0) {
        Servizi::messaggi().informazione(u"Nessun dato da esportare!"_s);
        chiudi();
        return false;
    }

    if (avanzamento) {
        avanzamento->init(righe, u"ESPORTAZIONE FILE PRESENZE"_s, AvanzamentoImportazione);
        aperto = true;
    }

    QString destinazione = cartella.trimmed();
    while (destinazione.size() > 1 && (destinazione.endsWith(u'/') || destinazione.endsWith(u'\\')))
        destinazione.chop(1);
    Esito esito;
    QString percorso;
    if (destinazione.isEmpty()) {
        esito = Esito::errore(u"Cartella di destinazione non indicata"_s, ErroreFile);
    } else {
        (void)CreaCartellaSeManca(destinazione);
        percorso = QDir(destinazione).filePath(NomeFileLU(codErog, periodoAAAAMM));
        esito = esporta(cn, periodo, codErog, periodoAAAAMM, percorso, *percipienti, totale, avanzamento);
    }

    if (esito)
        Servizi::messaggi().informazione(
            u"Operazioni eseguite.\nFile generato: "_s + QDir::toNativeSeparators(percorso), u"Esportazione Dati"_s);
    else
        MostraErrore(0, esito.errore());
    chiudi();
    return esito.riuscito();
}

void MenuEsportaPresenze(short codErogante, int mese, int anno, const QString& periodoAAAAMM,
                         Avanzamento* avanzamento)
{
    if (!Servizi::messaggi().domandaSiNo(
            u"Si desidera veramente eseguire l'esportazione?\nI dati esistenti verranno sovrascritti."_s,
            u"Esportazione ad altro Gestione Presenze"_s))
        return;
    const QString cartella = SelezionaCartella(u"0"_s);
    if (cartella.isEmpty())
        return;
    EsportaPresenzeLU(codErogante, ChiaveDelMese(mese, anno), periodoAAAAMM, cartella, avanzamento);
}
