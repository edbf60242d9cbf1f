#include "backup/Compressione.h"

#include "backup/CopieRiserva.h"
#include "backup/MesiInsieme.h"
#include "backup/PreparazioneCopia.h"
#include "backup/RipristinoArchivi.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/MarcaArchivio.h"
#include "data/ScritturaArchivi.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Blocco = 1024 * 1024;

// The output under its temporary name; removed unless kept. Every output is a work file (the compressed set in
// "ZipFiles", which the copy to the backup folder writes to disk, or a file being restored, which reaches the
// live archive through SQLite's own synced writes): it is not flushed to disk itself, which would only wait.
class Uscita {
public:
    explicit Uscita(const QString& destinazione, const QString& sostituisce = {})
        : destinazione_(destinazione), sostituisce_(sostituisce.isEmpty() ? destinazione : sostituisce),
          file_(destinazione + u".parziale"_s)
    {}
    ~Uscita()
    {
        if (!tenuta_) {
            file_.close();
            QFile::remove(file_.fileName());
        }
    }
    // Made with the access of the file it is to replace, else for its folder's group; false with the status text.
    bool apri(QString& stato)
    {
        QFile::remove(file_.fileName());
        if (PermessiCondivisi::ApriNuovo(file_, sostituisce_))
            return true;
        const int errore = errno;
        stato = u"Impossibile scrivere il file %1: %2."_s.arg(
            QFileInfo(destinazione_).fileName(), PermessiCondivisi::CausaFileNonScritto(destinazione_, errore));
        return false;
    }
    // What was written goes at once, so that its room is free again.
    void scarta()
    {
        file_.close();
        QFile::remove(file_.fileName());
    }
    bool scrivi(const char* dati, qint64 n) { return n == 0 || file_.write(dati, n) == n; }
    // Renamed over the destination once whole; `causa` receives why the rename could not be done.
    bool completa(QString& causa)
    {
        if (!file_.flush())
            return false;
        file_.close();
        if (file_.error() != QFileDevice::NoError || !SostituisciFile(file_.fileName(), destinazione_, &causa))
            return false;
        tenuta_ = true;
        return true;
    }
    QString destinazione() const { return destinazione_; }

private:
    QString destinazione_, sostituisce_;
    QFile file_;
    bool tenuta_ = false;
};

QString nomeFile(const QString& percorso) { return QFileInfo(percorso).fileName(); }

// The disk of the folder has no room left for another block.
bool discoPieno(const QString& cartella)
{
    const QStorageInfo disco(cartella);
    return disco.isValid() && disco.bytesAvailable() < 2 * Blocco;
}

// Opens the source and the output; false with the status text when either cannot be opened.
bool apri(QFile& in, Uscita& out, QString& stato)
{
    if (!in.open(QIODevice::ReadOnly)) {
        stato = PermessiCondivisi::LetturaNegata(in.fileName())
                    ? PermessiCondivisi::TestoAccessoNegato(in.fileName())
                    : u"Impossibile leggere il file %1."_s.arg(nomeFile(in.fileName()));
        return false;
    }
    return out.apri(stato);
}

// One block of output written; false with the status text when it cannot be.
bool scriviBlocco(Uscita& out, const char* dati, qint64 n, QString& stato)
{
    if (out.scrivi(dati, n))
        return true;
    stato = u"Errore di scrittura del file %1."_s.arg(nomeFile(out.destinazione()));
    return false;
}

// The end of a stream: the output kept under its name when everything went, the status text set either way.
bool concludi(Uscita& out, bool ok, const QString& riuscito, QString& stato)
{
    if (!ok)
        return false;
    if (QString causa; !out.completa(causa)) {
        stato = causa.isEmpty() ? u"Errore di scrittura del file %1."_s.arg(nomeFile(out.destinazione()))
                                : u"Errore di scrittura del file %1: %2."_s.arg(nomeFile(out.destinazione()), causa);
        return false;
    }
    stato = riuscito;
    return true;
}

} // namespace

bool ComprimiFile(const QString& sorgente, const QString& destinazione, QString& stato, QByteArray* hash,
                  qint64* dimensione, bool* senzaSpazio, const QByteArray& campoExtra)
{
    if (senzaSpazio)
        *senzaSpazio = false;
    QFile in(sorgente);
    Uscita out(destinazione);
    if (!apri(in, out, stato))
        return false;
    // A write the full disk refuses stops the writing, not the compression: read on to the end, the room is said
    // with the size the output really has.
    const QString cartella = QFileInfo(destinazione).absolutePath();
    bool scrivendo = true;
    qint64 compressi = 0;
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        stato = u"Errore di inizializzazione della compressione."_s;
        return false;
    }
    // The header's extra field, which zlib reads from here while it writes the header.
    QByteArray extra = campoExtra;
    gz_header intestazione{};
    if (!extra.isEmpty()) {
        intestazione.os = 3;
        intestazione.extra = reinterpret_cast<Bytef*>(extra.data());
        intestazione.extra_len = static_cast<uInt>(extra.size());
        if (deflateSetHeader(&z, &intestazione) != Z_OK) {
            deflateEnd(&z);
            stato = u"Errore di inizializzazione della compressione."_s;
            return false;
        }
    }
    // The fingerprint of the bytes as they are read for the compression: no second reading of the file.
    std::optional<ImprontaFlusso> impronta;
    if (hash)
        impronta.emplace();
    qint64 totale = 0;
    std::vector<char> bufIn(Blocco), bufOut(Blocco);
    bool ok = true;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 letti = in.read(bufIn.data(), Blocco);
        if (letti < 0) {
            stato = u"Errore di lettura del file %1."_s.arg(nomeFile(sorgente));
            ok = false;
            break;
        }
        if (impronta)
            impronta->aggiungi(bufIn.data(), letti);
        totale += letti;
        flush = in.atEnd() || letti == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(bufIn.data());
        z.avail_in = static_cast<uInt>(letti);
        do {
            z.next_out = reinterpret_cast<Bytef*>(bufOut.data());
            z.avail_out = static_cast<uInt>(Blocco);
            const int r = deflate(&z, flush);
            if (r == Z_STREAM_ERROR) {
                stato = u"Errore di compressione (%1)."_s.arg(r);
                ok = false;
                break;
            }
            const qint64 prodotti = Blocco - z.avail_out;
            compressi += prodotti;
            if (scrivendo && !scriviBlocco(out, bufOut.data(), prodotti, stato)) {
                if (!discoPieno(cartella)) {
                    ok = false;
                    break;
                }
                scrivendo = false;
                out.scarta();
            }
        } while (z.avail_out == 0);
    } while (ok && flush != Z_FINISH);
    deflateEnd(&z);
    // The last bytes reach the disk only here.
    if (ok && scrivendo && !concludi(out, ok, u"Compressione completata."_s, stato)) {
        if (!discoPieno(cartella))
            return false;
        scrivendo = false;
        out.scarta();
    }
    if (ok && !scrivendo) {
        if (senzaSpazio)
            *senzaSpazio = true;
        const QStorageInfo disco(cartella);
        stato = u"Spazio insufficiente sul disco della cartella '%1' per comprimere il file %2: servono %3, liberi %4. "
                u"Liberare spazio sul disco e ripetere l'operazione."_s.arg(
                    QDir::toNativeSeparators(cartella), nomeFile(sorgente), SpazioNecessario(compressi),
                    SpazioLibero(disco.isValid() ? std::max<qint64>(disco.bytesAvailable(), 0) : 0));
        return false;
    }
    if (!ok)
        return false;
    if (hash)
        *hash = impronta->esadecimale();
    if (dimensione)
        *dimensione = totale;
    return true;
}

qint64 DimensioneDecompressa(const QString& compresso)
{
    QFile f(compresso);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 18 || !f.seek(f.size() - 4))
        return -1;
    const QByteArray coda = f.read(4);
    if (coda.size() != 4)
        return -1;
    qint64 n = 0;
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<quint8>(coda[i]);
    return n;
}

namespace {

// The refusal of a file that decompresses past its bound or past what its trailer declares.
QString oltreArchivio(const QString& sorgente)
{
    return u"File compresso %1 non valido: decompresso sarebbe più grande di qualsiasi archivio."_s.arg(
        nomeFile(sorgente));
}

// What the output of a gzip file may reach: the bound `massimo` (0 or less: none). Not the size its last four bytes
// declare: in a file cut short or followed by other data they are no trailer, and the stream says where its end is.
// -1, with the status text, when those bytes declare more than the bound.
qint64 limiteUscita(const QString& sorgente, qint64 massimo, QString& stato)
{
    const qint64 dichiarata = DimensioneDecompressa(sorgente);
    const qint64 limite = massimo > 0 ? massimo : std::numeric_limits<qint64>::max();
    if (dichiarata > limite) {
        stato = oltreArchivio(sorgente);
        return -1;
    }
    return limite;
}

// The gzip file opened to read, and the limit of its output (limiteUscita); -1 with the status text when it cannot be
// read (a file closed to this account said as such) or declares more than the bound.
qint64 apriCompresso(QFile& in, qint64 massimo, QString& stato)
{
    if (!in.open(QIODevice::ReadOnly)) {
        stato = PermessiCondivisi::LetturaNegata(in.fileName())
                    ? PermessiCondivisi::TestoAccessoNegato(in.fileName())
                    : u"Impossibile leggere il file %1."_s.arg(nomeFile(in.fileName()));
        return -1;
    }
    return limiteUscita(in.fileName(), massimo, stato);
}

// The gzip file `in` inflated block by block into `scrivi`, its output never past `limite` (limiteUscita: a crafted
// file is stopped at the bound). zlib checks the CRC-32 and the length of the stream's own trailer: an output that
// passes what the trailer declares is damage. False with the status text; `rifiutata`, when given, set when the system
// refused a read of the file.
bool decomprimi(QFile& in, qint64 limite, const std::function<bool(const char*, qint64)>& scrivi, QString& stato,
                bool* rifiutata = nullptr)
{
    const QString sorgente = in.fileName();
    z_stream z{};
    // 15 + 16: the gzip wrapper only, so that its CRC-32 and length are checked.
    if (inflateInit2(&z, 15 + 16) != Z_OK) {
        stato = u"Errore di inizializzazione della decompressione."_s;
        return false;
    }
    std::vector<char> bufIn(Blocco), bufOut(Blocco);
    bool ok = true, fine = false;
    qint64 scritti = 0;
    while (ok && !fine) {
        const qint64 letti = in.read(bufIn.data(), Blocco);
        if (letti <= 0) {
            stato = letti < 0 ? u"Errore di lettura del file %1."_s.arg(nomeFile(sorgente))
                              : u"File compresso %1 incompleto."_s.arg(nomeFile(sorgente));
            if (rifiutata)
                *rifiutata = letti < 0;
            ok = false;
            break;
        }
        z.next_in = reinterpret_cast<Bytef*>(bufIn.data());
        z.avail_in = static_cast<uInt>(letti);
        do {
            z.next_out = reinterpret_cast<Bytef*>(bufOut.data());
            z.avail_out = static_cast<uInt>(Blocco);
            const int r = inflate(&z, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
                stato = u"File compresso %1 danneggiato (%2)."_s.arg(nomeFile(sorgente)).arg(r);
                ok = false;
                break;
            }
            scritti += Blocco - z.avail_out;
            if (scritti > limite) {
                stato = oltreArchivio(sorgente);
                ok = false;
                break;
            }
            if (!scrivi(bufOut.data(), Blocco - z.avail_out)) {
                ok = false;
                break;
            }
            if (r == Z_STREAM_END) {
                fine = true;
                break;
            }
            if (r == Z_BUF_ERROR)
                break;   // this block's input is used up
        } while (z.avail_out == 0 || z.avail_in > 0);
    }
    // Anything after the end of the stream (another member included) is refused.
    if (ok && fine && (z.avail_in > 0 || !in.atEnd())) {
        stato = u"Dati estranei in coda al file compresso %1."_s.arg(nomeFile(sorgente));
        ok = false;
    }
    inflateEnd(&z);
    return ok;
}

} // namespace

bool DecomprimiFile(const QString& sorgente, const QString& destinazione, QString& stato, const QString& sostituisce)
{
    const QStorageInfo disco(QFileInfo(destinazione).absolutePath());
    const qint64 liberi = disco.isValid() ? std::max<qint64>(disco.bytesAvailable(), -1) : -1;
    return DecomprimiFile(sorgente, destinazione, stato, MassimoDecompresso, liberi, nullptr, sostituisce);
}

bool DecomprimiFile(const QString& sorgente, const QString& destinazione, QString& stato, qint64 massimo, qint64 liberi,
                    EsitoDecompressione* esito, const QString& sostituisce)
{
    EsitoDecompressione e;
    const auto fine = qScopeGuard([&] {
        if (esito)
            *esito = e;
    });
    QFile in(sorgente);
    const qint64 limite = apriCompresso(in, massimo, stato);
    if (limite < 0)
        return false;
    Uscita out(destinazione, sostituisce);
    if (!out.apri(stato))
        return false;
    // Written while what stays free keeps its margin. Past it, or when the disk fills under the write, nothing more
    // is written and the file is read on to its end: a damaged file is said as such, never as a want of room, and
    // the room is said with the size the file really has.
    const QString cartella = QFileInfo(destinazione).absolutePath();
    const QStorageInfo discoAllInizio(cartella);
    const qint64 liberiDetti = liberi >= 0 ? liberi : discoAllInizio.isValid() ? discoAllInizio.bytesAvailable() : 0;
    bool scrivendo = true;
    qint64 totale = 0;
    const bool ok = decomprimi(
        in, limite,
        [&](const char* dati, qint64 n) {
            totale += n;
            if (!scrivendo)
                return true;
            if (liberi >= 0 && totale + MargineDisco > liberi) {
                scrivendo = false;
                out.scarta();
                return true;
            }
            if (!out.scrivi(dati, n)) {
                const QStorageInfo disco(cartella);
                if (disco.isValid() && disco.bytesAvailable() < 2 * Blocco) {
                    scrivendo = false;
                    out.scarta();
                    return true;
                }
                stato = u"Errore di scrittura del file %1."_s.arg(nomeFile(destinazione));
                return false;
            }
            return true;
        },
        stato, &e.letturaRifiutata);
    if (!ok)
        return false;
    e.integro = true;
    e.dimensione = totale;
    if (!scrivendo) {
        e.senzaSpazio = true;
        stato = u"Spazio insufficiente sul disco della cartella '%1' per decomprimere il file %2: servono %3, liberi "
                u"%4."_s.arg(QDir::toNativeSeparators(cartella), nomeFile(sorgente),
                             SpazioNecessario(totale + MargineDisco), SpazioLibero(liberiDetti));
        return false;
    }
    return concludi(out, true, u"Decompressione completata."_s, stato);
}

bool LeggiDecompressoIn(const QString& sorgente, const std::function<bool(const char*, qint64)>& scrivi, QString& stato,
                        qint64 massimo, bool* letturaRifiutata)
{
    if (letturaRifiutata)
        *letturaRifiutata = false;
    QFile in(sorgente);
    const qint64 limite = apriCompresso(in, massimo, stato);
    return limite >= 0 && decomprimi(in, limite, scrivi, stato, letturaRifiutata);
}

bool LeggiDecompresso(const QString& sorgente, QString& stato, QByteArray* hash, qint64* dimensione, qint64 massimo,
                      bool* letturaRifiutata)
{
    ImprontaFlusso impronta;
    qint64 totale = 0;
    const bool ok = LeggiDecompressoIn(
        sorgente,
        [&](const char* dati, qint64 n) {
            impronta.aggiungi(dati, n);
            totale += n;
            return true;
        },
        stato, massimo, letturaRifiutata);
    if (!ok)
        return false;
    stato = u"Decompressione completata."_s;
    *hash = impronta.esadecimale();
    *dimensione = totale;
    return true;
}

bool NumeroInsieme(const QString& nn)
{
    static const QStringList numeri{u"01"_s, u"04"_s, u"05"_s, u"06"_s, u"07"_s,
                                    u"08"_s, u"09"_s, u"10"_s, u"24"_s, u"77"_s};
    return numeri.contains(nn);
}

bool EntraNellInsieme(const QString& voce, bool copiaElaborati)
{
    const QString nn = voce.right(2);
    if (!NumeroInsieme(nn))
        return false;
    return copiaElaborati || (nn != u"06"_s && nn != u"08"_s);
}

CartellaOperazione* CartellaDiLavoro(StatoOperazioniArchivi& s, const QString& titolo)
{
    if (s.Lavoro)
        return s.Lavoro.get();
    auto cartella = std::make_unique<CartellaOperazione>(DirDati);
    if (!cartella->valida()) {
        MostraErrore(0, cartella->errore(), titolo);
        return nullptr;
    }
    s.Lavoro = std::move(cartella);
    return s.Lavoro.get();
}

CartellaOperazione* NuovaCartellaLavoro(StatoOperazioniArchivi& s, const QString& titolo)
{
    s.Lavoro.reset();
    return CartellaDiLavoro(s, titolo);
}

QString NomeCopiaLavoro(const QString& voce)
{
    // The extension of the database with its last letter turned into "k".
    return voce + QString::fromUtf16(Percorsi::EstensioneDatabase).left(3) + u"k"_s;
}

QString PercorsoCopiaLavoro(const StatoOperazioniArchivi& s, const QString& voce)
{
    return s.Lavoro ? s.Lavoro->file(NomeCopiaLavoro(voce)) : QString();
}

QString PercorsoCompresso(const QString& voce) { return QDir(CartellaZipFiles()).filePath(voce + u".zdt"_s); }

namespace {

bool comprimiInsieme(ContestoOperazione& ctx, bool* spazio)
{
    StatoOperazioniArchivi& s = ctx.stato;
    ctx.progresso.statoOperazione(u"Compressione files Erogante "_s + CodiceTre(s.CodErogElab));
    QCoreApplication::processEvents();
    s.TotaleByteCompressi = 0;
    s.ImpronteCopie.clear();
    ctx.progresso.mostraStatoCompressione(true);
    qint64 totale = 0;
    for (const QString& voce : std::as_const(s.ListaFile)) {
        if (EntraNellInsieme(voce, s.Scelte.copiaElaborati)) {
            const QString origine = PercorsoCopiaLavoro(s, voce);
            const QString compresso = PercorsoCompresso(voce);
            if (origine.isEmpty()) {
                ctx.progresso.mostraStatoCompressione(false);
                MostraErrore(0, Errore{75, u"Impossibile leggere il file %1."_s.arg(NomeCopiaLavoro(voce))},
                             u"Compressione Database"_s);
                return false;
            }
            if (Esiste(compresso) && !EliminaFile(compresso)) {
                ctx.progresso.mostraStatoCompressione(false);
                MostraErrore(0, Errore{75, u"Impossibile eliminare il file '%1'."_s.arg(compresso)},
                             u"Compressione Database"_s);
                return false;
            }
            // An attendance or annual archive's member carries its mark and months in its header alone.
            QByteArray campo;
            if (ArchivioConMarca(voce + QString::fromUtf16(Percorsi::EstensioneDatabase))) {
                const auto letta = s.LettureCopie.constFind(voce);
                const Risultato<QByteArray> preparato =
                    PreparaMembro(origine, letta != s.LettureCopie.cend() ? &*letta : nullptr,
                                  s.TimbriCopie.value(voce, 0));
                if (!preparato) {
                    ctx.progresso.mostraStatoCompressione(false);
                    MostraErrore(0, preparato.esito().errore(), u"Compressione Database"_s);
                    return false;
                }
                campo = *preparato;
            }
            ctx.progresso.statoCompressione(u"Compressione file:"_s + origine.toUpper());
            QString stato;
            ImprontaCopia impronta;
            bool pieno = false;
            const bool ok =
                ComprimiFile(origine, compresso, stato, &impronta.hash, &impronta.dimensione, &pieno, campo);
            ctx.progresso.statoCompressione(stato);
            if (!ok) {
                ctx.progresso.mostraStatoCompressione(false);
                if (spazio)
                    *spazio = pieno;
                MostraErrore(0, Errore{pieno ? 61 : 75, stato}, u"Compressione Database"_s);
                return false;
            }
            s.ImpronteCopie.insert(voce, impronta);
            totale += QFileInfo(compresso).size();
            s.TotaleByteCompressi = static_cast<double>(totale);
        }
        ctx.progresso.AvanzaBarra();
    }
    ctx.progresso.mostraStatoCompressione(false);
    return true;
}

} // namespace

bool ComprimiFiles(ContestoOperazione& ctx, int modo, bool* spazio)
{
    if (spazio)
        *spazio = false;
    switch (modo) {
    case 0: return comprimiInsieme(ctx, spazio);
    case 1:
    case 3: return DecomprimiInsieme(ctx, modo);
    case 2: return RecuperaNumerazioneINAIL(ctx);
    default: return true;
    }
}
