#include "backup/PreparazioneCopia.h"

#include "backup/Compressione.h"
#include "backup/CopieRiserva.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "platform/Servizi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <utility>

using namespace Qt::StringLiterals;

QString CodiceTre(int codice) { return QString::number(codice).rightJustified(3, u'0'); }

bool SuDischetto(const QString& percorso) { return percorso.left(2) == u"A:"_s; }

namespace {

// The names of the folder whose whole name matches the expression, case aside, in name order, of the entries the
// filter lets through.
QStringList nomiCome(const QString& cartella, const QRegularExpression& re, QDir::Filters filtro)
{
    QStringList trovati;
    const QDir dir(cartella);
    if (cartella.isEmpty() || !dir.exists())
        return trovati;
    for (const QString& f : dir.entryList(filtro, QDir::Name | QDir::IgnoreCase))
        if (re.match(f).hasMatch())
            trovati << f;
    return trovati;
}

constexpr QDir::Filters OgniVoce = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;

QRegularExpression espressioneIntera(const QString& espressione)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(espressione),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

QStringList FileCome(const QString& cartella, const QString& espressione)
{
    return nomiCome(cartella, espressioneIntera(espressione), QDir::Files | QDir::Hidden);
}

QStringList VociCome(const QString& cartella, const QString& espressione)
{
    return nomiCome(cartella, espressioneIntera(espressione), OgniVoce);
}

QStringList MembriInsieme(const QString& cartella, const QString& nnn)
{
    return VociCome(cartella, QRegularExpression::escape(nnn) + u"ARC(01|04|05|06|07|08|09|10|24|77)\\.zdt"_s);
}

QString ArchivioInservibile(const QStringList& voci)
{
    for (const QString& voce : voci)
        if (const QString perche = PermessiCondivisi::TestoFileInutilizzabile(
                QDir(DirDati).filePath(voce + QString::fromUtf16(Percorsi::EstensioneDatabase)));
            !perche.isEmpty())
            return perche;
    return {};
}

const QStringList& MembriSempre()
{
    static const QStringList numeri{u"01"_s, u"04"_s, u"05"_s, u"07"_s};
    return numeri;
}

namespace {

// The members every backup writes that are not among `trovati` (the folder's member names), by their names.
QStringList membriMancanti(const QStringList& trovati, const QString& nnn)
{
    QStringList mancanti;
    for (const QString& nn : MembriSempre())
        if (const QString nome = nnn + u"ARC"_s + nn + u".zdt"_s; !trovati.contains(nome, Qt::CaseInsensitive))
            mancanti << nome;
    return mancanti;
}

// A folder whose label stands without a whole set of the employer (a label run into an empty folder, a backup
// stopped after its label): the folder and what it lacks, said before anything of the employer is read.
void insiemeIncompleto(const QString& cartella, const QString& nnn, const QStringList& mancanti)
{
    const QString cosa = mancanti.size() == 1 ? u"manca il file "_s + mancanti.first()
                                              : u"mancano i file "_s + mancanti.join(u", "_s);
    Servizi::messaggi().errore(
        u"La cartella '%1' non contiene una copia intera dell'erogante %2: %3.\nNessun archivio dell'erogante è "
        u"stato ripristinato: ripristinare da un'altra copia, oppure eseguire di nuovo la copia dell'erogante in "
        u"questa cartella."_s.arg(QDir::toNativeSeparators(cartella), nnn, cosa));
}

} // namespace

bool PreparaFiles(ContestoOperazione& ctx, int modo)
{
    StatoOperazioniArchivi& s = ctx.stato;
    const QString nnn = CodiceTre(s.CodErogElab);
    ctx.progresso.statoOperazione(u"Preparazione files Erogante "_s + nnn);
    QStringList trovati;
    if (modo == 1) {
        // Every name, whatever stands at it: something that is no file there is refused by the backup, never taken
        // for a missing archive.
        trovati = VociCome(DirDati, QRegularExpression::escape(nnn) + u"ARC.*\\.mdb"_s);
    } else if (modo == 2) {
        // The set is listed and copied under the folder's mark: no backup replaces it meanwhile.
        if (!PrendiCartellaInLettura(ctx))
            return false;
        // Only the set's members (a stray name would later be decompressed under that name), but every one of them:
        // a member that is no file is refused by the copy, never left out.
        trovati = MembriInsieme(s.Scelte.percorso[0], nnn);
        if (const QStringList mancanti = membriMancanti(trovati, nnn); !mancanti.isEmpty()) {
            LasciaCartellaInLettura(s);
            insiemeIncompleto(s.Scelte.percorso[0], nnn, mancanti);
            return false;
        }
    }
    s.ListaFile.clear();
    for (const QString& f : std::as_const(trovati))
        s.ListaFile << f.left(f.size() - 4);
    if (s.UltimoFile() <= 0) {
        if (modo == 2)
            LasciaCartellaInLettura(s);
        return false;
    }
    if (s.Scelte.tipoCopia == 1)
        ctx.progresso.impostaBarra((s.UltimoFile() + 1) * 5, ctx.progresso.valoreBarra());
    else if (s.Scelte.tipoCopia == 5)
        ctx.progresso.impostaBarra((s.UltimoFile() + 1) * 2, ctx.progresso.valoreBarra());
    return true;
}

namespace {

// The words the closing box gives a read the system refused or damage SQLite found, met reading `file` (or the file
// the error names); empty for any other failure.
QString paroleIlleggibile(const Errore& e, const QString& file)
{
    const QString letto = e.archivio.isEmpty() ? file : e.archivio;
    if (e.codiceSqlite == SQLITE_IOERR_READ)
        return TestoErroreSqlite(AttesaArchivi::ErroreLetturaRifiutata(letto), FormaErrore::Descrizione);
    // Said as SQLite's, so that the words are those of the file the damage is in.
    if (ErroreArchivioDanneggiato(e))
        return TestoErroreSqlite(Errore{e.codiceSqlite, {}, letto, e.codiceSqlite}, FormaErrore::Descrizione);
    return {};
}

} // namespace

bool CompattaFiles(ContestoOperazione& ctx, bool* presenzeDanneggiate, bool* spazio, QString* illeggibile)
{
    StatoOperazioniArchivi& s = ctx.stato;
    if (presenzeDanneggiate)
        *presenzeDanneggiate = false;
    if (spazio)
        *spazio = false;
    if (illeggibile)
        illeggibile->clear();
    ctx.progresso.statoOperazione(u"Compattazione files Erogante "_s + CodiceTre(s.CodErogElab));
    QCoreApplication::processEvents();
    bool esito = true;
    for (const QString& voce : std::as_const(s.ListaFile)) {
        bool occupato = false;
        bool pieno = false;
        bool danneggiato = false;
        Errore letto;
        // Damage and refused reads go to the caller when it asks (the attendance archive's damage alone with
        // presenzeDanneggiate), the run stops at them.
        const bool presenze = presenzeDanneggiate && ArchivioPresenze(voce + u".mdb"_s);
        if (!CompattaDatabase(DirDati, voce, &occupato, presenze ? &danneggiato : nullptr, &pieno,
                              illeggibile ? &letto : nullptr))
            esito = false;
        if (danneggiato)
            *presenzeDanneggiate = true;
        if (illeggibile)
            *illeggibile = paroleIlleggibile(letto, QDir(DirDati).filePath(voce + u".mdb"_s));
        if (danneggiato || (illeggibile && !illeggibile->isEmpty()))
            return false;
        if (pieno) {
            if (spazio)
                *spazio = true;
            return false;
        }
        ctx.progresso.AvanzaBarra();
        // Another clerk is working on the employer: his backup stops here, after the one message.
        if (occupato)
            return false;
    }
    return esito;
}

namespace {

QString identificatore(const QString& nome) { return u'"' + QString(nome).replace(u'"', u"\"\""_s) + u'"'; }

} // namespace

Risultato<QStringList> ColonneTabella(const Connessione& cn, const QString& tabella)
{
    QStringList nomi;
    if (Esito e = cn.leggi(u"SELECT name FROM pragma_table_info(?)"_s, {tabella},
                           [&](const QVariantList& r) {
                               nomi << r.value(0).toString();
                               return true;
                           });
        !e)
        return e;
    return nomi;
}

Esito InserisciPerNome(const Connessione& cn, const QString& tabella, const QStringList& nomi, const Recordset& righe)
{
    QList<int> posizioni;
    QStringList campi, segnaposto;
    for (const QString& n : nomi) {
        const int i = righe.indiceCampo(n);
        if (i < 0)
            return Esito::errore(u"Elemento '%1' non trovato nella tabella %2."_s.arg(n, tabella), 3265);
        posizioni << i;
        campi << identificatore(n);
        segnaposto << u"?"_s;
    }
    const QString sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(identificatore(tabella), campi.join(u", "_s),
                                                                 segnaposto.join(u", "_s));
    QList<QVariantList> parametri;
    for (int r = 0; r < righe.conteggio(); ++r) {
        QVariantList valori;
        for (int i : std::as_const(posizioni))
            valori << righe.riga(r).value(i);
        parametri << valori;
    }
    return parametri.isEmpty() ? Esito::ok() : cn.eseguiMolti(sql, parametri);
}

QString IdentificatoreSql(const QString& nome) { return identificatore(nome); }

namespace {

// The extract NNNARC01.mdk: the employer's rows of the employers database. True when its AnaErog row went in.
Risultato<bool> costruisciEstratto(int codErog, const QString& percorso)
{
    Errore errore;
    Connessione cn = ApriConnessione(percorso, &errore);
    if (!cn.aperta())
        return Esito::errore(errore);
    bool copiato = false;
    Transazione t(cn);
    const QStringList cascata{u"AnaErog"_s, u"RiepINAILnew"_s, u"NumeriLibroUnico"_s, u"MemoEMENS"_s};
    for (const QString& tabella : cascata) {
        bool ok = false;
        auto rs = GetADOrs(u"SELECT * FROM %1 WHERE Codice = ?"_s.arg(tabella), cnErog, &ok, {codErog});
        if (!ok)
            return rs.esito();
        const Risultato<QStringList> nomi = ColonneTabella(cn, tabella);
        if (!nomi)
            return nomi.esito();
        if (nomi->isEmpty())
            return Esito::errore(u"Tabella '%1' non trovata."_s.arg(tabella), 3078);
        const qint64 aggiunte = rs->conteggio();
        if (const Esito e = InserisciPerNome(cn, tabella, *nomi, *rs); !e)
            return e;
        if (tabella == u"AnaErog"_s)
            copiato = aggiunte > 0;
        // Each table follows only when the one before it gave rows.
        if (aggiunte == 0)
            break;
    }
    if (const Esito e = t.commit(); !e)
        return e;
    cn.chiudi();
    return copiato;
}

Esito adattaArchivio04(const QString& copia, int genereCopia)
{
    Errore errore;
    Connessione cn = ApriConnessione(copia, &errore);
    if (!cn.aperta())
        return Esito::errore(errore);
    if (genereCopia == 3)
        if (const Esito e = cn.esegui(u"UPDATE ControlloStato SET F1 = -1, F5 = 0, F9 = 0"_s); !e)
            return e;
    const Esito e = cn.esegui(u"UPDATE AnaDP SET Flst = 0"_s);
    cn.chiudi();
    return e;
}

} // namespace

namespace {

// A copy into the run's folder of the data folder that could not be made: false when the data folder's disk has room
// for its `necessari` bytes; else, after the box that names the folder, the copy (`perche` and `nome`) and the room
// needed and free, true with `spazio` set: the next copy would find none either.
bool senzaSpazioPerCopia(const QString& perche, const QString& nome, qint64 necessari, bool* spazio)
{
    const qint64 liberi = SpazioLiberoDisco(DirDati);
    if (liberi >= necessari)
        return false;
    if (spazio)
        *spazio = true;
    MostraErrore(0, Errore{61, TestoSpazioInsufficiente(DirDati, false, perche, nome, necessari, liberi)},
                 u"Aggiornamento Database"_s);
    return true;
}

// A step of the work copies or the extract that failed with `e` (writing or reading `file`): a read the system refused
// or damage in `illeggibile` when asked for; no room on the data folder's disk as senzaSpazioPerCopia says it (`spazio`
// set also where another disk was short); anything else in its box. False.
bool copiaFallita(const Errore& e, const QString& file, const QString& perche, const QString& nome, qint64 necessari,
                  QString* illeggibile, bool* spazio)
{
    if (illeggibile)
        if (QString parole = paroleIlleggibile(e, file); !parole.isEmpty()) {
            *illeggibile = std::move(parole);
            return false;
        }
    if (DiscoPieno(e)) {
        if (senzaSpazioPerCopia(perche, nome, necessari, spazio))
            return false;
        if (spazio)
            *spazio = true;
    }
    MostraErrore(0, e, u"Aggiornamento Database"_s);
    return false;
}

} // namespace

bool PreparaCopia(ContestoOperazione& ctx, int modo, QString* illeggibile, bool* spazio)
{
    StatoOperazioniArchivi& s = ctx.stato;
    if (illeggibile)
        illeggibile->clear();
    if (spazio)
        *spazio = false;
    if (modo == 2) {
        if (s.Scelte.genereCopia != 3 && s.Scelte.genereCopia != 4)
            return true;
        Errore errore;
        Connessione cn = ApriConnessione(PercorsoArchivio(s.CodErogElab, 4), &errore);
        Esito e = cn.aperta() ? Esito::ok() : Esito::errore(errore);
        if (e)
            e = cn.esegui(s.Scelte.genereCopia == 3 ? u"UPDATE ControlloStato SET F9 = -1"_s
                                                    : u"UPDATE ControlloStato SET F10 = -1"_s);
        cn.chiudi();
        if (!e) {
            MostraErrore(0, e.errore(), u"Aggiornamento Database"_s);
            return false;
        }
        return true;
    }
    if (modo != 1 && modo != 4)
        return false;

    // Every copy and the extract in a new folder of this run's own: another backup of the employer, in this
    // program or another, has its own, so nothing here removes or reads a file of his.
    if (!NuovaCartellaLavoro(s, u"Aggiornamento Database"_s))
        return false;
    bool esito = false;
    for (const QString& voce : QStringList(s.ListaFile)) {
        if (EntraNellInsieme(voce, s.Scelte.copiaElaborati) && voce.right(2) != u"01"_s) {
            const QString archivio = QDir(DirDati).filePath(voce + QString::fromUtf16(Percorsi::EstensioneDatabase));
            const QString copia = PercorsoCopiaLavoro(s, voce);
            // Read through SQLite under its lock, so that another clerk's save is either wholly in the copy or not
            // at all; a plain file copy of an archive being written is not a copy. The copy holds at most what the
            // archive, just compacted, holds.
            const QString perche = u"la copia di lavoro dell'archivio"_s;
            if (const Esito e = CompattaIn(archivio, copia); !e)
                return copiaFallita(e.errore(), archivio, perche, QFileInfo(archivio).fileName(),
                                    QFileInfo(archivio).size(), illeggibile, spazio);
            if (modo == 4)
                esito = true;
            if (voce.right(2) == u"04"_s && !s.Scelte.copiaElaborati)
                if (const Esito e = adattaArchivio04(copia, s.Scelte.genereCopia); !e)
                    return copiaFallita(e.errore(), copia, perche, QFileInfo(archivio).fileName(),
                                        QFileInfo(copia).size(), illeggibile, spazio);
            PuntiControllo::Passa(u"PreparaCopia:copia"_s);
        }
        ctx.progresso.AvanzaBarra();
    }
    if (modo == 4)
        return esito;

    const QString voce01 = CodiceTre(s.CodErogElab) + u"ARC01"_s;
    const QString percorso01 = PercorsoCopiaLavoro(s, voce01);
    const QString modello = QDir(Percorsi::CartellaProgramma()).filePath(u"TirvoGen1.mdb"_s);
    const QString perche01 = u"l'estratto dell'erogante"_s, nome01 = QFileInfo(percorso01).fileName();
    if (QString causa; !CopiaSicura(modello, percorso01, &causa)) {
        if (!senzaSpazioPerCopia(perche01, nome01, QFileInfo(modello).size(), spazio))
            MostraErrore(0, Errore{75, causa}, u"Aggiornamento Database"_s);
        return false;
    }
    const Risultato<bool> estratto = costruisciEstratto(s.CodErogElab, percorso01);
    if (!estratto)
        return copiaFallita(estratto.esito().errore(), percorso01, perche01, nome01, QFileInfo(percorso01).size(),
                            illeggibile, spazio);
    s.ListaFile << voce01;
    return *estratto;
}
