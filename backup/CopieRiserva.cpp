#include "backup/CopieRiserva.h"

#include "Versione.h"
#include "backup/Compressione.h"
#include "backup/PreparazioneCopia.h"
#include "backup/RipristinoArchivi.h"
#include "backup/ScambioInsieme.h"
#include "backup/VerificaInsieme.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/Utilita.h"
#include "platform/CausaSistema.h"
#include "platform/Clessidra.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <cerrno>
#include <exception>
#include <utility>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QString tre(int codice) { return QString::number(codice).rightJustified(3, u'0'); }

QString cartellaCasella(const ContestoOperazione& ctx, int casella)
{
    return ctx.stato.Scelte.percorso[casella == 1 ? 1 : 0];
}

// The file of that name in the folder, whatever the case of its letters; empty when none.
QString trovaFile(const QString& cartella, const QString& nome)
{
    const QDir dir(cartella);
    if (cartella.isEmpty() || !dir.exists())
        return {};
    if (QFileInfo(dir.filePath(nome)).isFile())
        return dir.filePath(nome);
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (f.compare(nome, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return {};
}

// The files of the folder whose whole name matches the expression, without regard to case, in name order.
QStringList fileCome(const QString& cartella, const QString& espressione)
{
    QStringList trovati;
    for (const QString& f : FileCome(cartella, espressione))
        trovati << QDir(cartella).filePath(f);
    return trovati;
}

QString nomeEtichetta(int codErog) { return tre(codErog) + u"copia.txt"_s; }

// Where the employer's label is or will be written.
QString percorsoEtichetta(const QString& cartella, int codErog)
{
    const QString esistente = trovaFile(cartella, nomeEtichetta(codErog));
    return esistente.isEmpty() ? QDir(cartella).filePath(nomeEtichetta(codErog)) : esistente;
}

bool leggiEtichetta(const QString& percorso, EtichettaDisco& etichetta)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    etichetta = EtichettaDisco::daRecord(f.read(EtichettaDisco::Lunghezza));
    return true;
}

// A file of the set folder that is there but closed to this account: said as such (never as missing), with what
// the office must do. False for any other file.
bool accessoNegato(const QString& percorso)
{
    if (!PermessiCondivisi::LetturaNegata(percorso))
        return false;
    Servizi::messaggi().errore(PermessiCondivisi::TestoAccessoNegato(percorso));
    return true;
}

// The label is written whole through a temporary file and a rename: never a short label under its name. With the
// access of `accessoDi` when given (the label it will replace), which the words of a failure name.
bool scriviEtichetta(const QString& percorso, const EtichettaDisco& etichetta, QString& errore,
                     const QString& accessoDi = {})
{
    const QString temporaneo = percorso + u".tmp"_s;
    const QString detta = accessoDi.isEmpty() ? percorso : accessoDi;
    const auto fallisce = [&](const QString& causa) {
        errore = causa.isEmpty() ? u"Impossibile scrivere il file '%1'."_s.arg(detta)
                                 : u"Impossibile scrivere il file '%1': %2."_s.arg(detta, causa);
        QFile::remove(temporaneo);
        return false;
    };
    QFile f(temporaneo);
    // For the clerks' group, as the label it replaces was.
    QFile::remove(temporaneo);
    if (!PermessiCondivisi::ApriNuovo(f, detta))
        return fallisce(PermessiCondivisi::CausaFileNonScritto(detta, errno));
    const QByteArray record = etichetta.record();
    const bool scritto = f.write(record) == record.size() && f.flush();
    f.close();
    if (!scritto || !ScriviSuDisco(temporaneo))
        return fallisce({});
    if (QString causa; !SostituisciFile(temporaneo, percorso, &causa))
        return fallisce(causa);
    return true;
}

QString versione(const StatoOperazioniArchivi& stato)
{
    return stato.VersioneEtichetta.isEmpty() ? VersioneProgramma() : stato.VersioneEtichetta;
}

// Step 1 of the test, for a backup: 4 when a monthly copy is chosen for a month other than the auxiliary
// table's; -1 when the archive could not be read.
int controlloMese(ContestoOperazione& ctx, Errore& errore)
{
    const QString percorso = PercorsoArchivio(ctx.stato.CodErogElab, 4);
    Connessione cn = GetADOcn(percorso, PasswordDatabase());
    if (!cn.aperta()) {
        errore = Errore{3024, u"Impossibile aprire il file '%1'."_s.arg(percorso)};
        return -1;
    }
    bool ok = false;
    auto rs = GetADOrs(u"select dat1 from AusMeseTab"_s, cn, &ok);
    if (!ok) {
        errore = rs.esito().errore();
        cn.chiudi();
        return -1;
    }
    int esito = 0;
    if (!rs->vuoto()) {
        const QString dat1 = ValoreNonNullo(rs->valore(0, 0)).toString();
        if (Vb::Val(dat1.mid(3, 2)) != Vb::Val(ctx.stato.Scelte.mensilita))
            esito = MeseIncongruente;
    }
    cn.chiudi();
    return esito;
}

bool insiemeCopia(const QString& voce, bool copiaElaborati)
{
    static const QStringList sempre{u"01"_s, u"04"_s, u"05"_s, u"07"_s, u"09"_s, u"10"_s, u"24"_s, u"77"_s};
    const QString n = voce.right(2);
    return sempre.contains(n) || (copiaElaborati && (n == u"06"_s || n == u"08"_s));
}

constexpr qint64 MiB = 1024 * 1024;

// A member copied under `destinazione` and flushed to disk, by hand so that what failed is known; false with why.
bool copiaMembro(const QString& sorgente, const QString& destinazione, const QString& sostituisce, const QString& nome,
                 QString& perche)
{
    QFile::remove(destinazione);
    QFile in(sorgente), out(destinazione);
    if (!in.open(QIODevice::ReadOnly)) {
        perche = u"Il file %1 non si può leggere: %2."_s.arg(QDir::toNativeSeparators(sorgente), CausaFile(in, errno));
        return false;
    }
    // For the clerks' group, as the member it replaces was: never the work copy's mode.
    if (!PermessiCondivisi::ApriNuovo(out, sostituisce)) {
        perche = u"Il file %1 non si può scrivere: %2."_s.arg(
            nome, PermessiCondivisi::CausaFileNonScritto(sostituisce, errno));
        return false;
    }
    std::vector<char> blocco(MiB);
    bool ok = true;
    int errore = 0;   // errno of the write that failed
    for (qint64 n; ok && (n = in.read(blocco.data(), MiB)) != 0;) {
        if (n < 0) {
            perche =
                u"Il file %1 non si può leggere: %2."_s.arg(QDir::toNativeSeparators(sorgente), CausaFile(in, errno));
            ok = false;
        } else if (out.write(blocco.data(), n) != n) {
            errore = errno;
            ok = false;
        }
    }
    if (ok && !out.flush()) {
        errore = errno;
        ok = false;
    }
    if (!ok && perche.isEmpty())
        perche = u"Il file %1 non si può scrivere: %2."_s.arg(nome, CausaFile(out, errore));
    out.close();
    if (ok && !ScriviSuDisco(destinazione)) {
        perche = u"Il file %1 non si può scrivere sul disco."_s.arg(nome);
        ok = false;
    }
    if (!ok) {
        QFile::remove(destinazione);
        return false;
    }
    return true;
}

// The box of a backup that left the employer's set in the folder as it was: that the copy failed, why, and whether
// the folder still holds a set of the employer or none.
void copiaNonRiuscita(const StatoOperazioniArchivi& s, const QString& cartella, const Errore& perche, bool precedente,
                      const QString& rimedio, const QString& titolo)
{
    QString testo = u"La copia dell'erogante %1 nella cartella '%2' non è riuscita.\n%3"_s.arg(
        tre(s.CodErogElab), QDir::toNativeSeparators(cartella), perche.descrizione);
    testo += precedente ? u"\nLa copia precedente dell'erogante in questa cartella è rimasta com'era."_s
                        : u"\nLa cartella non contiene una copia dell'erogante."_s;
    MostraErrore(0, Errore{perche.numero, testo + u'\n' + rimedio}, titolo);
}

// What tells a file from another that took its name or its place: its device and inode (of the file a link leads
// to), size and time of last change; "-" when it cannot be read.
QString identitaFile(const QString& percorso)
{
#ifdef Q_OS_WIN
    const QFileInfo f(percorso);
    if (!f.exists())
        return u"-"_s;
    return u"%1:%2:%3"_s.arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch()).arg(f.birthTime().toMSecsSinceEpoch());
#else
    struct stat st = {};
    if (::stat(QFile::encodeName(percorso).constData(), &st) != 0)
        return u"-"_s;
    return u"%1:%2:%3:%4.%5"_s.arg(static_cast<qulonglong>(st.st_dev))
        .arg(static_cast<qulonglong>(st.st_ino))
        .arg(static_cast<qlonglong>(st.st_size))
        .arg(static_cast<qlonglong>(st.st_mtim.tv_sec))
        .arg(static_cast<qlonglong>(st.st_mtim.tv_nsec));
#endif
}

// The employer's members in the folder, each with its identity.
QMap<QString, QString> identitaMembri(const QString& cartella, int codErog)
{
    QMap<QString, QString> out;
    for (const QString& f : MembriInsieme(cartella, tre(codErog)))
        out.insert(f, identitaFile(QDir(cartella).filePath(f)));
    return out;
}

// The member of that name in the folder, whatever stands under it and whatever the case of its letters; empty
// when none.
QString trovaMembro(const QString& cartella, int codErog, const QString& nome)
{
    for (const QString& f : MembriInsieme(cartella, tre(codErog)))
        if (f.compare(nome, Qt::CaseInsensitive) == 0)
            return QDir(cartella).filePath(f);
    return {};
}

// The reading of a set, in the words of its operation.
QString operazioneLettura(const StatoOperazioniArchivi& s)
{
    if (s.TipoOperazione == RecuperoNumerazioniINAIL)
        return u"recupero della numerazione INAIL dell'erogante %1 non eseguito"_s;
    return s.TipoOperazione == ImportaFilePresenze ? u"importazione dell'erogante %1 non eseguita"_s
                                                   : u"ripristino dell'erogante %1 non eseguito"_s;
}

constexpr auto suffissoNuovo = u".nuovo";

// Mode 1: every member is copied under a temporary name and read back from there against the work copy it was
// made from; only then is the new label written beside them, and the new set takes the place of the old one
// (backup/ScambioInsieme.h). A failure before that label leaves the old set and its label as they were.
int copiaInsieme(ContestoOperazione& ctx, const QString& destinazione, const QString& zip)
{
    StatoOperazioniArchivi& s = ctx.stato;
    // Never an empty prefix, which would take other employers' files.
    const QString nnn = s.ListaFile.isEmpty() ? tre(s.CodErogElab) : s.ListaFile.first().left(3);
    const QString nuovo = QString::fromUtf16(suffissoNuovo);
    const QDir p(destinazione);
    const bool precedente = InsiemePrecedente(s);

    QStringList voci;   // the set's entries, in order
    qint64 servono = 0;
    for (const QString& voce : std::as_const(s.ListaFile))
        if (insiemeCopia(voce, s.Scelte.copiaElaborati)) {
            voci << voce;
            servono += QFileInfo(trovaFile(zip, voce + u".zdt"_s)).size();
        }

    QStringList nuovi;   // final paths whose temporary copy is in place
    const auto togliNuovi = [&] {
        for (const QString& f : std::as_const(nuovi))
            QFile::remove(f + nuovo);
    };
    for (const QString& voce : std::as_const(s.ListaFile)) {
        if (insiemeCopia(voce, s.Scelte.copiaElaborati)) {
            const QString nome = voce + u".zdt"_s;
            const QString finale = p.filePath(nome);
            const QString sorgente = trovaFile(zip, nome);
            QString perche;
            if (sorgente.isEmpty())
                perche = u"Il file %1 manca nella cartella %2."_s.arg(nome, QDir::toNativeSeparators(zip));
            else if (copiaMembro(sorgente, finale + nuovo, finale, nome, perche)) {
                nuovi << finale;
            }
            if (!perche.isEmpty()) {
                togliNuovi();
                // The set did not fit beside the one it replaces: the disk is named with its figures.
                const QStorageInfo disco(destinazione);
                const qint64 liberi = disco.isValid() ? disco.bytesAvailable() : -1;
                if (!sorgente.isEmpty() && liberi >= 0 && liberi < servono)
                    copiaNonRiuscita(s, destinazione,
                                     Errore{61, u"Spazio insufficiente sul disco della cartella '%1': servono %2, "
                                                u"liberi %3."_s.arg(QDir::toNativeSeparators(destinazione),
                                                                    SpazioNecessario(servono), SpazioLibero(liberi))},
                                     precedente, u"Liberare spazio sul disco e ripetere la copia."_s, u"Copia files"_s);
                else
                    copiaNonRiuscita(s, destinazione, Errore{75, perche}, precedente, u"Ripetere la copia."_s,
                                     u"Copia files"_s);
                return 1;
            }
        }
        ctx.progresso.AvanzaBarra();
    }

    // Every member read back where it lies, before anything of the old set moves.
    ctx.progresso.statoOperazione(u"Verifica files Erogante "_s + nnn);
    QCoreApplication::processEvents();
    PuntiControllo::Passa(u"CopiaRiserva:rilettura"_s);
    for (const QString& voce : std::as_const(voci)) {
        const QString nome = voce + u".zdt"_s;
        const QString difetto = s.ImpronteCopie.contains(voce)
                                    ? DifettoMembro(p.filePath(nome) + nuovo, nome, s.ImpronteCopie.value(voce))
                                    : u"Il file %1 non è stato compresso da questa copia."_s.arg(nome);
        if (!difetto.isEmpty()) {
            togliNuovi();
            copiaNonRiuscita(s, destinazione, Errore{3049, difetto}, precedente, u"Ripetere la copia."_s,
                             u"Verifica copia"_s);
            return 1;
        }
        ctx.progresso.AvanzaBarra();
    }

    // Nothing stands where a new member goes but a file: checked before the swap, which then only goes forward.
    for (const QString& f : std::as_const(nuovi))
        if (QFileInfo::exists(f) && !QFileInfo(f).isFile()) {
            ScambioInsieme::Rinuncia(destinazione, s.CodErogElab);
            copiaNonRiuscita(
                s, destinazione,
                Errore{75, u"Al posto del file %1 c'è una cartella o un file speciale."_s.arg(QFileInfo(f).fileName())},
                precedente, u"Togliere quello che c'è al suo posto e ripetere la copia."_s, u"Copia files"_s);
            return 1;
        }

    // The new label, stamped, beside the new set and the list of both sets: from its writing on, the new set is the
    // one the folder will hold.
    const QString etichetta = percorsoEtichetta(destinazione, s.CodErogElab);
    EtichettaDisco nuova;
    QString errore;
    if (!leggiEtichetta(etichetta, nuova))
        errore = u"Impossibile leggere il file '%1'."_s.arg(QDir::toNativeSeparators(etichetta));
    QStringList nomi;
    for (const QString& f : std::as_const(nuovi))
        nomi << QFileInfo(f).fileName();
    if (errore.isEmpty())
        errore = ScambioInsieme::ScriviElenco(destinazione, s.CodErogElab, nomi);
    if (errore.isEmpty()) {
        nuova.timbra(Servizi::orologio().adesso(), versione(s));
        PuntiControllo::Passa(u"Scambio:passo"_s);
        scriviEtichetta(ScambioInsieme::EtichettaNuova(destinazione, s.CodErogElab), nuova, errore, etichetta);
    }
    if (!errore.isEmpty()) {
        ScambioInsieme::Rinuncia(destinazione, s.CodErogElab);
        copiaNonRiuscita(s, destinazione, Errore{75, errore}, precedente, u"Ripetere la copia."_s, u"Copia files"_s);
        return 1;
    }
    const ScambioInsieme::Completamento fatto = ScambioInsieme::Completa(destinazione, s.CodErogElab);
    if (fatto.esito == ScambioInsieme::Esito::Nuovo) {
        s.Etichetta = nuova;
        return 0;
    }
    // Written whole, but not yet in place: the next holder of the folder puts it there.
    MostraErrore(0,
                 Errore{75, u"La copia dell'erogante %1 nella cartella '%2' è stata scritta e verificata, ma non è "
                            u"stato possibile sostituirla alla copia precedente: %3.\nLa sostituzione sarà completata "
                            u"dalla prossima copia o esportazione dell'erogante in questa cartella, o dal prossimo "
                            u"ripristino da essa."_s.arg(tre(s.CodErogElab), QDir::toNativeSeparators(destinazione),
                                                         fatto.perche)},
                 u"Copia files"_s);
    return 1;
}

} // namespace

QString SegnoCartellaCopia(const QString& cartella) { return QDir(cartella).filePath(u".CopiaInCorso.lck"_s); }

bool InsiemePrecedente(const StatoOperazioniArchivi& s)
{
    const QString cartella = s.Scelte.percorso[0];
    const QString etichetta = trovaFile(cartella, nomeEtichetta(s.CodErogElab));
    return !etichetta.isEmpty() && (s.EtichettaCreata.isEmpty() || identitaFile(etichetta) != s.EtichettaCreata)
           && !fileCome(cartella, QRegularExpression::escape(tre(s.CodErogElab)) + u".*\\.zdt"_s).isEmpty();
}

void TogliEtichettaCreata(ContestoOperazione& ctx)
{
    StatoOperazioniArchivi& s = ctx.stato;
    const QString creata = std::exchange(s.EtichettaCreata, {});
    if (creata.isEmpty() || !PrendiCartellaCopia(ctx))
        return;
    const QString cartella = s.Scelte.percorso[0];
    const QString etichetta = trovaFile(cartella, nomeEtichetta(s.CodErogElab));
    // Still the label it wrote, and no swap of the employer begun there, whose set that label would stand for.
    if (etichetta.isEmpty() || identitaFile(etichetta) != creata
        || ScambioInsieme::TracceInterruzione(cartella, s.CodErogElab) == ScambioInsieme::Tracce::Interrotto)
        return;
    QFile::remove(etichetta);
}

namespace {

// Ends the employer's swap left unfinished in the folder, under its mark held exclusively: empty, or the words of
// why it could not be ended.
QString concludiScambio(const StatoOperazioniArchivi& s, const QString& cartella)
{
    const ScambioInsieme::Completamento fatto = ScambioInsieme::Completa(cartella, s.CodErogElab);
    if (fatto.esito != ScambioInsieme::Esito::Fallito)
        return {};
    return u"La copia dell'erogante %1 nella cartella '%2' era stata interrotta durante la sostituzione della copia "
           u"precedente, e non è stato possibile completarla: %3. Controllare la cartella e ripetere l'operazione."_s
               .arg(tre(s.CodErogElab), QDir::toNativeSeparators(cartella), fatto.perche);
}

// The words of a reading refused since the employer's interrupted swap there cannot be ended by this account.
QString scambioNonConcludibile(const StatoOperazioniArchivi& s, const QString& cartella)
{
    const QString nnn = tre(s.CodErogElab);
    return u"Una copia dell'erogante %1 nella cartella %2 è stata interrotta durante la sostituzione della copia "
           u"precedente, e questo utente non può scrivere nella cartella per completarla: %3. La completa una copia "
           u"dell'erogante %1 in questa cartella eseguita da un utente che può scrivere nella cartella."_s.arg(
               nnn, QDir::toNativeSeparators(cartella), operazioneLettura(s).arg(nnn));
}

// A reading refused since another copy keeps the folder.
void letturaInUso(const StatoOperazioniArchivi& s, const QString& cartella)
{
    const auto assetto = AssettoPerTipo(s.TipoOperazione);
    Servizi::messaggi().mostra(
        {u"La cartella %1 è in uso da un'altra copia degli archivi: %2. Riprovare al termine "
         u"dell'altra copia."_s.arg(QDir::toNativeSeparators(cartella), operazioneLettura(s).arg(tre(s.CodErogElab))),
         assetto ? assetto->titolo : QString(), Servizi::Pulsanti::Ok, Servizi::Icona::Avviso});
}

enum class EsitoScambio { Concluso, Rifiutato };

// A reader that found the employer's swap unfinished in the folder ends it under the mark held exclusively (the
// usual wait), then lets the mark go. Refused, after the box that says why, when the mark cannot be had or the swap
// cannot be ended; nothing is then changed there.
EsitoScambio concludiPerLettura(ContestoOperazione& ctx, const QString& cartella)
{
    StatoOperazioniArchivi& s = ctx.stato;
    const QString nnn = tre(s.CodErogElab);
    const QString riga = u"Copia files\n"_s + TestoArchiviComePrima(nnn);
    SegnoPresenza segno(SegnoCartellaCopia(cartella));
    SegnoPresenza::Risposta r = SegnoPresenza::Risposta::Impossibile;
    // Only an account that may write the folder ends the swap; another changes nothing there.
    if (QFileInfo(cartella).isWritable()) {
        r = segno.prova(SegnoPresenza::Modo::Esclusivo);
        if (r == SegnoPresenza::Risposta::Tenuto) {
            const Clessidra clessidra;
            r = segno.prova(SegnoPresenza::Modo::Esclusivo, AttesaArchivi::Attesa);
        }
    }
    if (r == SegnoPresenza::Risposta::Preso) {
        const QString perche = concludiScambio(s, cartella);
        segno.rilasciaERimuovi();
        if (perche.isEmpty())
            return EsitoScambio::Concluso;
        MostraErrore(0, Errore{75, perche}, riga);
        return EsitoScambio::Rifiutato;
    }
    if (r == SegnoPresenza::Risposta::Tenuto) {
        letturaInUso(s, cartella);
        return EsitoScambio::Rifiutato;
    }
    MostraErrore(0, Errore{75, scambioNonConcludibile(s, cartella)}, riga);
    return EsitoScambio::Rifiutato;
}

} // namespace

bool PrendiCartellaCopia(ContestoOperazione& ctx)
{
    StatoOperazioniArchivi& s = ctx.stato;
    if (s.SegnoCartellaCopia)
        return true;
    const QString cartella = s.Scelte.percorso[0];
    // No folder: nobody writes a set there, and the copy says why it cannot.
    if (!QFileInfo(cartella).isDir())
        return true;
    auto segno = std::make_unique<SegnoPresenza>(SegnoCartellaCopia(cartella));
    SegnoPresenza::Risposta r = segno->prova(SegnoPresenza::Modo::Esclusivo);
    if (r == SegnoPresenza::Risposta::Tenuto) {
        const Clessidra clessidra;
        r = segno->prova(SegnoPresenza::Modo::Esclusivo, AttesaArchivi::Attesa);
    }
    if (r == SegnoPresenza::Risposta::Preso) {
        // Before anything else, the employer's swap another backup left unfinished there is ended.
        if (const QString perche = concludiScambio(s, cartella); !perche.isEmpty()) {
            segno->rilasciaERimuovi();
            MostraErrore(0, Errore{75, perche}, u"Copia files"_s);
            return false;
        }
        s.SegnoCartellaCopia = std::move(segno);
        // No box waits for the clerk while another clerk's copy waits for the folder.
        s.BoxCartellaCopia = std::make_unique<Servizi::MessaggiTrattenuti>();
        return true;
    }
    if (r == SegnoPresenza::Risposta::Impossibile) {
        MostraErrore(0,
                     Errore{75, u"Impossibile usare il file '%1' (%2): controllare i permessi della cartella e "
                                u"riprovare."_s.arg(QDir::toNativeSeparators(segno->percorso()), segno->causa())},
                     u"Copia files"_s);
        return false;
    }
    const auto assetto = AssettoPerTipo(s.TipoOperazione);
    const QString operazione = s.TipoOperazione == EsportaFilePresenze ? u"esportazione"_s : u"copia"_s;
    // Held by readers alone (restores or imports, which hold it shared) when it can be had shared: said so.
    SegnoPresenza lettori(SegnoCartellaCopia(cartella));
    const bool soloLettura = lettori.prova(SegnoPresenza::Modo::Condiviso) == SegnoPresenza::Risposta::Preso;
    lettori.rilascia();
    // The file goes with the last reader, also when the readers left while this one looked.
    if (SegnoPresenza ultimo(SegnoCartellaCopia(cartella));
        soloLettura && ultimo.prova(SegnoPresenza::Modo::Esclusivo) == SegnoPresenza::Risposta::Preso)
        ultimo.rilasciaERimuovi();
    const QString testo =
        soloLettura ? u"La cartella %1 è in uso da un ripristino o da un'importazione che ne legge la copia degli "
                      u"archivi: %2 dell'erogante %3 non eseguita. Riprovare al termine del ripristino o "
                      u"dell'importazione."_s
                    : u"La cartella %1 è in uso da un'altra copia degli archivi: %2 dell'erogante %3 non eseguita. "
                      u"Riprovare al termine dell'altra copia."_s;
    Servizi::messaggi().mostra({testo.arg(QDir::toNativeSeparators(cartella), operazione, tre(s.CodErogElab)),
                                assetto ? assetto->titolo : QString(), Servizi::Pulsanti::Ok, Servizi::Icona::Avviso});
    return false;
}

void LasciaCartellaCopia(StatoOperazioniArchivi& s)
{
    if (s.SegnoCartellaCopia)
        s.SegnoCartellaCopia->rilasciaERimuovi();
    s.SegnoCartellaCopia.reset();
    // The boxes kept meanwhile, now that the folder is free.
    s.BoxCartellaCopia.reset();
}

bool ChiediSenzaCartella(ContestoOperazione& ctx, const std::function<bool()>& domanda)
{
    const bool teneva = ctx.stato.SegnoCartellaCopia != nullptr;
    LasciaCartellaCopia(ctx.stato);
    if (!domanda())
        return false;
    return !teneva || PrendiCartellaCopia(ctx);
}

namespace {

// The folder held shared for the reading, or read unmarked where no mark can be made there.
bool prendiLettura(ContestoOperazione& ctx, const QString& cartella)
{
    StatoOperazioniArchivi& s = ctx.stato;
    auto lettura = std::make_unique<StatoOperazioniArchivi::LetturaInsieme>();
    lettura->cartella = cartella;
    auto segno = std::make_unique<SegnoPresenza>(SegnoCartellaCopia(cartella));
    SegnoPresenza::Risposta r = segno->prova(SegnoPresenza::Modo::Condiviso);
    if (r == SegnoPresenza::Risposta::Tenuto) {
        const Clessidra clessidra;
        r = segno->prova(SegnoPresenza::Modo::Condiviso, AttesaArchivi::Attesa);
    }
    if (r == SegnoPresenza::Risposta::Preso) {
        lettura->segno = std::move(segno);
        // No box waits for the clerk while another clerk's backup waits for the folder.
        lettura->box = std::make_unique<Servizi::MessaggiTrattenuti>();
        s.LetturaCartella = std::move(lettura);
        return true;
    }
    if (r == SegnoPresenza::Risposta::Impossibile && segno->nonCreabile()) {
        // Nobody can write a set where no mark can be made by this account either: read as it is, and trusted only
        // when it is still so once copied.
        lettura->membri = identitaMembri(cartella, s.CodErogElab);
        s.LetturaCartella = std::move(lettura);
        return true;
    }
    const QString nnn = tre(s.CodErogElab);
    if (r == SegnoPresenza::Risposta::Impossibile) {
        MostraErrore(0,
                     Errore{75, u"Impossibile usare il file '%1' (%2): controllare i permessi della cartella e "
                                u"riprovare."_s.arg(QDir::toNativeSeparators(segno->percorso()), segno->causa())},
                     u"Copia files\n"_s + TestoArchiviComePrima(nnn));
        return false;
    }
    const auto assetto = AssettoPerTipo(s.TipoOperazione);
    Servizi::messaggi().mostra(
        {u"La cartella %1 è in uso da un'altra copia degli archivi: %2. Riprovare al termine "
         u"dell'altra copia."_s.arg(QDir::toNativeSeparators(cartella), operazioneLettura(s).arg(nnn)),
         assetto ? assetto->titolo : QString(), Servizi::Pulsanti::Ok, Servizi::Icona::Avviso});
    return false;
}

} // namespace

bool PrendiCartellaInLettura(ContestoOperazione& ctx)
{
    StatoOperazioniArchivi& s = ctx.stato;
    if (s.LetturaCartella)
        return true;
    const QString cartella = s.Scelte.percorso[0];
    // No folder: no set to read, and the steps say what is missing.
    if (!QFileInfo(cartella).isDir())
        return true;
    // What an interrupted backup of the employer left there is ended first, and the folder looked at again. Where it
    // cannot be ended, an earlier set beside a backup's leftovers is still read as it is; a swap begun, never.
    for (int volta = 0;; ++volta) {
        if (!prendiLettura(ctx, cartella))
            return false;
        const ScambioInsieme::Tracce tracce = ScambioInsieme::TracceInterruzione(cartella, s.CodErogElab);
        const bool concludibile = s.LetturaCartella->segno != nullptr && QFileInfo(cartella).isWritable();
        if (tracce == ScambioInsieme::Tracce::Nessuna || (tracce == ScambioInsieme::Tracce::Avanzi && !concludibile))
            return true;
        LasciaCartellaInLettura(s);
        // Other backups that keep being interrupted there between two looks.
        if (volta == 3) {
            letturaInUso(s, cartella);
            return false;
        }
        if (!concludibile) {
            MostraErrore(0, Errore{75, scambioNonConcludibile(s, cartella)},
                         u"Copia files\n"_s + TestoArchiviComePrima(tre(s.CodErogElab)));
            return false;
        }
        if (concludiPerLettura(ctx, cartella) == EsitoScambio::Rifiutato)
            return false;
    }
}

QString LasciaLetturaInsieme(StatoOperazioniArchivi& s)
{
    if (!s.LetturaCartella || s.LetturaCartella->segno) {
        LasciaCartellaInLettura(s);
        return {};
    }
    const std::unique_ptr<StatoOperazioniArchivi::LetturaInsieme> lettura = std::move(s.LetturaCartella);
    if (identitaMembri(lettura->cartella, s.CodErogElab) == lettura->membri)
        return {};
    const QString nnn = tre(s.CodErogElab);
    return u"La copia dell'erogante %1 nella cartella %2 è cambiata mentre veniva letta: %3. Ripetere l'operazione "
           u"al termine dell'altra copia."_s.arg(nnn, QDir::toNativeSeparators(lettura->cartella),
                                                 operazioneLettura(s).arg(nnn));
}

void LasciaCartellaInLettura(StatoOperazioniArchivi& s)
{
    if (!s.LetturaCartella)
        return;
    const std::unique_ptr<StatoOperazioniArchivi::LetturaInsieme> lettura = std::move(s.LetturaCartella);
    if (!lettura->segno)
        return;
    const QString percorso = lettura->segno->percorso();
    lettura->segno->rilascia();
    // The file goes with the last reader: only a mark this process then has at once, nobody else holding it.
    SegnoPresenza ultimo(percorso);
    if (ultimo.prova(SegnoPresenza::Modo::Esclusivo) == SegnoPresenza::Risposta::Preso)
        ultimo.rilasciaERimuovi();
}

QString DifettoFileMembro(const QString& percorso)
{
    const QFileInfo f(percorso);
    if (const QString alPosto = AlPostoDelFile(percorso); !alPosto.isEmpty())
        return alPosto;
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) {
        const int errore = errno;
        // A file gone since the listing is not readable either: said as missing, not as closed to the account.
        const bool negato = errore == EACCES || errore == EPERM
                            || (errore == 0 && (file.error() == QFileDevice::PermissionsError || !f.isReadable()));
        return negato ? PermessiCondivisi::CausaAccessoNegato(percorso) : CausaFile(file, errore);
    }
    return {};
}

MembroDellInsieme MembroInsieme(const StatoOperazioniArchivi& s, short numero)
{
    const QString nome = u"%1ARC%2.zdt"_s.arg(tre(s.CodErogElab)).arg(numero, 2, 10, QChar(u'0'));
    MembroDellInsieme m;
    m.percorso = trovaMembro(s.Scelte.percorso[0], s.CodErogElab, nome);
    if (!m.percorso.isEmpty())
        m.identita = identitaFile(m.percorso);
    return m;
}

QString CartellaZipFiles() { return QDir(Percorsi::CartellaProgramma()).filePath(u"ZipFiles"_s); }

bool SpazioForseInsufficiente(qint64 byteLiberi, qint64 byteBlocco, qint64 totaleCompressi, int ultimoIndice)
{
    if (byteBlocco <= 0)
        return true;
    const qint64 necessari = totaleCompressi / byteBlocco + ultimoIndice;
    // Free blocks compared with their fraction, as a division in floating point would.
    return byteLiberi < necessari * byteBlocco;
}

int TestEtichetta(ContestoOperazione& ctx, bool controllaTipo, int casella, bool perRipristino)
{
    StatoOperazioniArchivi& s = ctx.stato;
    const QString cartella = cartellaCasella(ctx, casella);
    try {
        // A monthly set is restored whatever month the live archive has reached since: only the backup
        // compares the chosen month with it.
        if (casella != 1 && s.Scelte.genereCopia == 3 && !perRipristino) {
            Errore errore;
            const int mese = controlloMese(ctx, errore);
            if (mese == MeseIncongruente)
                return MeseIncongruente;
            if (mese < 0) {
                MostraErrore(0, errore, u"Test Etichetta"_s);
                return EtichettaAssente;
            }
        }
        const QString propria = trovaFile(cartella, nomeEtichetta(s.CodErogElab));
        if (!propria.isEmpty()) {
            if (!leggiEtichetta(propria, s.Etichetta)) {
                if (accessoNegato(propria))
                    return EtichettaNegata;
                throw std::runtime_error("lettura");
            }
            s.ErogEtichetta = tre(s.CodErogElab);
            if (!controllaTipo)
                return EtichettaPropria;
            const int t = s.Etichetta.tipo();
            if (t >= 1 && t <= 15)
                return s.Scelte.genereCopia == 3 && Vb::Val(s.Scelte.mensilita) == t ? EtichettaPropria
                                                                                     : EtichettaNonConforme;
            if (t == 1000)
                return s.Scelte.genereCopia == 2 ? EtichettaPropria : EtichettaNonConforme;
            if (t == 2000)
                return s.Scelte.genereCopia == 4 ? EtichettaPropria : EtichettaNonConforme;
            return EtichettaAssente;
        }
        if (casella == 1)
            return EtichettaAssente;
        const QStringList altre = fileCome(cartella, u"...copia\\.txt"_s);
        if (altre.isEmpty())
            return EtichettaAssente;
        if (!leggiEtichetta(altre.first(), s.Etichetta)) {
            if (accessoNegato(altre.first()))
                return EtichettaNegata;
            throw std::runtime_error("lettura");
        }
        s.ErogEtichetta = QFileInfo(altre.first()).fileName().left(3);
        return EtichettaAltroErogante;
    } catch (const std::exception&) {
        MostraErrore(0, Errore{57, u"Errore di lettura dell'etichetta in '%1'."_s.arg(cartella)}, u"Test Etichetta"_s);
        return EtichettaAssente;
    }
}

bool CreaEtichetta(ContestoOperazione& ctx, bool silenzioso, bool* negata)
{
    StatoOperazioniArchivi& s = ctx.stato;
    if (negata)
        *negata = false;
    // A question waits with the backup folder let go; once it is taken again the label is tested again, and the
    // answer stands only for the label it was given for.
    QString risposta;
    for (;;) {
        const int r = TestEtichetta(ctx, false, 0);
        QString domanda;
        if (r == EtichettaPropria) {
            const int t = s.Etichetta.tipo();
            QString descrizione;
            if (t >= 1 && t <= 15)
                descrizione = u"Storico mensile - "_s + s.Etichetta.TipoCopia;
            else if (t == 1000)
                descrizione = u"Transitoria"_s;
            else if (t == 2000)
                descrizione = u"Storico annuale"_s;
            domanda = u"Etichetta disco già presente per questo erogante!\nTipo: "_s + descrizione
                      + u"\nProcedere ugualmente?"_s;
        } else if (r == EtichettaAltroErogante) {
            domanda = u"Sul disco indicato esiste un'etichetta per l'erogante "_s + s.ErogEtichetta
                      + u"\nProcedere ugualmente?"_s;
        } else if (r != EtichettaAssente) {
            return false;
        }
        if (silenzioso || domanda.isEmpty() || domanda == risposta)
            break;
        bool no = false;
        if (!ChiediSenzaCartella(ctx, [&domanda, &no] {
                no = !Servizi::messaggi().domandaSiNo(domanda);
                return !no;
            })) {
            if (negata)
                *negata = no;
            return false;
        }
        risposta = domanda;
    }

    const QString cartella = s.Scelte.percorso[0];
    qint64 blocco = 0;
    const qint64 liberi = SpazioLiberoDisco(cartella, &blocco);
    if (blocco <= 0 || liberi < blocco) {
        Servizi::messaggi().errore(u"Spazio su disco insufficiente!"_s);
        return false;
    }

    EtichettaDisco e;
    e.UtenteCopia = Vb::Format(s.NumUtente, u"00"_s);
    if (s.Scelte.genereCopia == 2)
        e.TipoCopia = u"1000"_s;
    else if (s.Scelte.genereCopia == 4)
        e.TipoCopia = u"2000"_s;
    else
        e.TipoCopia = Vb::Format(Vb::Val(s.Scelte.mensilita), u"0000"_s);
    e.timbra(Servizi::orologio().adesso(), versione(s));
    const bool primaEtichetta = trovaFile(cartella, nomeEtichetta(s.CodErogElab)).isEmpty();
    const QString percorso = percorsoEtichetta(cartella, s.CodErogElab);
    QString errore;
    if (!scriviEtichetta(percorso, e, errore)) {
        MostraErrore(0, Errore{75, errore});
        return false;
    }
    s.Etichetta = e;
    s.EtichettaCreata = primaEtichetta ? identitaFile(percorso) : QString();
    return true;
}

bool AggiornaEtichetta(ContestoOperazione& ctx)
{
    StatoOperazioniArchivi& s = ctx.stato;
    const QString percorso = trovaFile(s.Scelte.percorso[0], nomeEtichetta(s.CodErogElab));
    EtichettaDisco e;
    if (percorso.isEmpty() || !leggiEtichetta(percorso, e)) {
        if (!percorso.isEmpty() && accessoNegato(percorso))
            return false;
        MostraErrore(0, Errore{53, u"Impossibile trovare il file '%1'."_s.arg(
                                       QDir(s.Scelte.percorso[0]).filePath(nomeEtichetta(s.CodErogElab)))});
        return false;
    }
    e.timbra(Servizi::orologio().adesso(), versione(s));
    QString errore;
    if (!scriviEtichetta(percorso, e, errore)) {
        MostraErrore(0, Errore{75, errore});
        return false;
    }
    s.Etichetta = e;
    return true;
}

bool CopiaFiles(ContestoOperazione& ctx, int modo)
{
    if (modo < 1 || modo > 4)
        return true;
    StatoOperazioniArchivi& s = ctx.stato;
    ctx.progresso.statoOperazione(u"Copia files Erogante "_s + tre(s.CodErogElab));
    QCoreApplication::processEvents();

    const QString zip = CartellaZipFiles();
    const QString p = s.Scelte.percorso[0];
    int errori = 0;
    try {
        if (modo == 1 || modo == 4) {
            const auto senzaEtichetta = [&] {
                if (modo != 1 || !trovaFile(p, nomeEtichetta(s.CodErogElab)).isEmpty())
                    return false;
                Servizi::messaggi().errore(u"Etichetta disco non presente!"_s);
                return true;
            };
            if (senzaEtichetta())
                return false;
            qint64 blocco = 0;
            const qint64 liberi = SpazioLiberoDisco(p, &blocco);
            if (blocco <= 0) {
                MostraErrore(0, Errore{71, u"Impossibile leggere lo spazio libero di '%1'."_s.arg(p)},
                             u"Copia files"_s);
                return false;
            }
            const qint64 totale = static_cast<qint64>(s.TotaleByteCompressi);
            if (SpazioForseInsufficiente(liberi, blocco, totale, s.UltimoFile())) {
                if (!ChiediSenzaCartella(ctx, [] {
                        return Servizi::messaggi().domanda(u"Lo spazio su disco potrebbe essere insufficiente!\n"
                                                           "Tentare ugualmente la copia?"_s,
                                                           Servizi::Pulsanti::SiNo, {}, Servizi::Icona::Avviso)
                               == Servizi::Risposta::Si;
                    }))
                    return false;
                // The folder taken again: another copy may have written there meanwhile.
                if (senzaEtichetta())
                    return false;
            }
            if (modo == 1) {
                errori = copiaInsieme(ctx, p, zip);
            } else {
                for (const QString& voce : std::as_const(s.ListaFile)) {
                    if (insiemeCopia(voce, s.Scelte.copiaElaborati)) {
                        const QString sorgente = trovaFile(zip, voce + u".zdt"_s);
                        QString destinazione = trovaFile(p, voce + u".zdt"_s);
                        if (destinazione.isEmpty())
                            destinazione = QDir(p).filePath(voce + u".zdt"_s);
                        QString errore;
                        if (sorgente.isEmpty() || !CopiaSicura(sorgente, destinazione, &errore)) {
                            if (!errore.isEmpty())
                                MostraErrore(0, Errore{75, errore}, u"Copia files"_s);
                            ++errori;
                        }
                    }
                    ctx.progresso.AvanzaBarra();
                }
            }
        } else if (modo == 2) {
            // The set is copied under the folder's mark (an import takes it here, a restore took it to list).
            if (!PrendiCartellaInLettura(ctx))
                return false;
            QDir().mkpath(zip);
            const QString nnn = s.ListaFile.value(0).left(3);
            if (!nnn.isEmpty())
                for (const QString& f : fileCome(zip, QRegularExpression::escape(nnn) + u".*\\.zdt"_s))
                    EliminaFile(f);
            // The first member that cannot be read, and why: said once the folder is let go. A read the system
            // refused is that member's read error, and the set stays as it was.
            Errore difetto;
            bool rifiutata = false;
            for (const QString& voce : std::as_const(s.ListaFile)) {
                const QString destinazione = QDir(zip).filePath(voce + u".zdt"_s);
                if (Esiste(destinazione))
                    EliminaFile(destinazione);
                const QString membro = voce + u".zdt"_s;
                const QString sorgente = trovaMembro(p, s.CodErogElab, membro);
                // Found by the listing; it may be gone by the time it is read.
                PuntiControllo::Passa(u"CopiaFiles:letturaMembro:"_s + membro);
                const QString perche = sorgente.isEmpty() ? QString() : DifettoFileMembro(sorgente);
                Errore e;
                bool lettura = false;
                if (sorgente.isEmpty())
                    e = Errore{53, u"Il file %1 manca nella copia."_s.arg(membro)};
                else if (!perche.isEmpty())
                    e = Errore{75, u"Il file %1 della copia non può essere letto: %2."_s.arg(membro, perche)};
                // A work file, read back and checked before anything is written from it: not flushed to disk
                // (made writable, never with the mode of a member on read-only media).
                else if (!PermessiCondivisi::CopiaFile(sorgente, destinazione, {}, &lettura)) {
                    const int errore = errno;
                    if (lettura && errore == EIO)
                        e = AttesaArchivi::ErroreLetturaRifiutata(sorgente);
                    else if (lettura)
                        e = Errore{75, u"Il file %1 della copia non può essere letto: %2."_s.arg(
                                           membro, CausaSistema(errore, sorgente))};
                    else
                        e = Errore{75, u"Impossibile copiare il file %1 della copia in %2: %3."_s.arg(
                                           membro, QDir::toNativeSeparators(zip),
                                           PermessiCondivisi::CausaFileNonScritto(destinazione, errore))};
                }
                if (e.numero != 0) {
                    ++errori;
                    if (difetto.numero == 0) {
                        difetto = e;
                        rifiutata = lettura;
                    }
                }
                ctx.progresso.AvanzaBarra();
                PuntiControllo::Passa(u"CopiaFiles:membro"_s);
            }
            const QString cambiata = LasciaLetturaInsieme(s);
            const QString riga = u"Copia files\n"_s
                                 + (rifiutata ? TestoArchiviECopiaComePrima(tre(s.CodErogElab), p)
                                              : TestoArchiviComePrima(tre(s.CodErogElab)));
            if (difetto.numero != 0) {
                MostraErrore(0, difetto, riga);
                return false;
            }
            if (!cambiata.isEmpty()) {
                MostraErrore(0, Errore{75, cambiata}, riga);
                return false;
            }
        } else {
            // The origin may be a set folder: a swap of the employer left unfinished there is ended first.
            if (ScambioInsieme::TracceInterruzione(s.Scelte.percorso[1], s.CodErogElab)
                    == ScambioInsieme::Tracce::Interrotto
                && concludiPerLettura(ctx, s.Scelte.percorso[1]) == EsitoScambio::Rifiutato)
                return false;
            QDir().mkpath(zip);
            const QString voce = s.ListaFile.value(0);
            const QString destinazione = QDir(zip).filePath(voce + u".zdt"_s);
            if (Esiste(destinazione))
                EliminaFile(destinazione);
            const QString trovato = trovaFile(s.Scelte.percorso[1], voce + u".zdt"_s);
            PuntiControllo::Passa(u"CopiaFiles:letturaMembro:"_s + voce + u".zdt"_s);
            const QString sorgente = QDir(s.Scelte.percorso[1]).filePath(voce + u".zdt"_s);
            // There, but closed to this account or no file at all: said as such, never as missing.
            const QString membro = trovato.isEmpty() ? sorgente : trovato;
            const QString perche =
                QFileInfo(membro).isSymLink() || QFileInfo::exists(membro) ? DifettoFileMembro(membro) : QString();
            QString errore;
            if (!perche.isEmpty()) {
                Servizi::messaggi().avviso(
                    u"Il file %1\nnecessario per l'importazione non può essere letto: %2.\nNon è "
                    u"possibile importare i dati relativi all'erogante %3"_s.arg(membro, perche, voce.left(3)));
                ++errori;
            } else if (trovato.isEmpty()) {
                Servizi::messaggi().avviso(u"Il file "_s + sorgente
                                           + u"\nnecessario per l'importazione non è presente nella cartella origine."
                                             "\nNon è possibile importare i dati relativi all'erogante "_s
                                           + voce.left(3));
                ++errori;
            } else if (!CopiaSicura(trovato, destinazione, &errore)) {
                MostraErrore(0, Errore{75, errore}, u"Copia files"_s);
                ++errori;
            }
            ctx.progresso.AvanzaBarra();
        }
    } catch (const std::exception& e) {
        LasciaCartellaInLettura(s);
        MostraErrore(0, Errore{5, u"Copia dei file non eseguita: %1."_s.arg(CausaEccezione(e))}, u"Copia files"_s);
        return false;
    }
    return errori == 0;
}
