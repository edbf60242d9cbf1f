// The connections of the run, the archive paths, compaction and the data folder with its archive set.

#include "data/Database.h"

#include "data/AttesaArchivi.h"
#include "data/BloccoRipristino.h"
#include "data/CartellaOperazione.h"
#include "data/FileSicuri.h"
#include "data/GuardiaScritture.h"
#include "data/MarcaArchivio.h"
#include "data/PresaErogante.h"
#include "data/ScritturaArchivi.h"
#include "data/SegnaleInizializzazione.h"
#include "data/SegnaleRipristino.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/IdentitaFile.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "platform/SegnoPresenza.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

Connessione cnTMP;
Connessione cnTab;
Connessione cnSetup;
Connessione cnErog;
Connessione cnARC04;

QString PathArchErog, PathTab;
QString PathARC04, PathARC05, PathARC06, PathARC07, PathARC08, PathARC09, PathARC10, PathARC24;

QString DirDati;
bool DirDatiDefault = false;
short CodErogConnesso = 0;
short NumUtente = 1;

namespace {

QString nelProgramma(const QString& file) { return QDir(Percorsi::CartellaProgramma()).filePath(file); }

QString nellaCartella(const QString& cartella, const QString& file) { return QDir(cartella).filePath(file); }

// The current employer's hold, shared while its archives are open here.
std::unique_ptr<PresaErogante>& presenzaErogante()
{
    static auto* segno = new std::unique_ptr<PresaErogante>;
    return *segno;
}

// Why the employers database of the data folder could not be opened, when it could not.
QString& archivioErogantiGuasto()
{
    static auto* testo = new QString;
    return *testo;
}

// Left unopened for a cause found without a repair: unreadable, empty, without its employers' table.
bool& archivioErogantiInutilizzabile()
{
    static bool inutilizzabile = false;
    return inutilizzabile;
}

// What the clerk can do about an employers database that no repair can mend.
QString perContinuare()
{
    return u"\n\nPer continuare:\n- rimettere al suo posto il file da una copia della cartella dati fatta fuori dal "
           "programma (le copie di backup del programma non contengono questo file);\n- oppure scegliere un'altra "
           "cartella dati in File > Opzioni."_s;
}

QString testoErogantiMancante(const QString& archivio)
{
    return u"Il file %1 non esiste o non è disponibile: nessun erogante può essere aperto.\n\nScegliere la cartella "
           "dei dati in File > Opzioni, oppure verificare la corretta connessione alla rete."_s.arg(archivio);
}

// What kept the employers database from being read, other than damage: `causa` in TestoErroreSqlite's words, and
// the way out for what SQLite met (`errore`).
QString testoErogantiIlleggibile(const QString& archivio, const QString& causa, const Errore& errore)
{
    const bool memoria = (errore.codiceSqlite & 0xFF) == SQLITE_NOMEM || errore.codiceSqlite == SQLITE_IOERR_NOMEM;
    return u"Impossibile leggere l'archivio degli eroganti %1 (%2): il file non è stato modificato.\n\n%3"_s.arg(
        archivio, causa,
        memoria ? u"Chiudere gli altri programmi aperti, poi avviare di nuovo il programma."_s
                : u"Verificare la connessione alla cartella condivisa o il disco che la contiene, poi avviare di "
                  u"nuovo il programma."_s);
}

// An employers database SQLite finds damaged: the start repairs it.
QString testoErogantiDanneggiato(const QString& archivio)
{
    return u"L'archivio degli eroganti %1 è danneggiato: il file non è stato modificato.\n\nChiudere il programma e "
           "avviarlo di nuovo: all'avvio l'archivio sarà riparato."_s.arg(archivio);
}

// Why an employers database that opens has no employers to read (emptied, or without its employers' table): its
// words, empty when it has them; the error when it could not be asked.
Risultato<QString> senzaEroganti(const Connessione& cn)
{
    bool ok = false;
    const auto pagine = GetADOrs(u"PRAGMA page_count"_s, cn, &ok);
    if (!ok)
        return pagine.esito();
    if (pagine->valore(0, 0).toLongLong() == 0)
        return u"L'archivio degli eroganti %1 è vuoto: nessun erogante può essere aperto."_s.arg(cn.percorso())
               + perContinuare();
    const auto tabella =
        GetADOrs(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'AnaErog' COLLATE NOCASE"_s, cn, &ok);
    if (!ok)
        return tabella.esito();
    if (tabella->vuoto())
        return u"L'archivio degli eroganti %1 è danneggiato: non contiene la tabella degli eroganti, e nessun "
               "erogante può essere aperto."_s.arg(cn.percorso())
               + perContinuare();
    return QString();
}

// A repair refused for lack of room, with its figures in MB: the need rounded up and the room free rounded down,
// and a need that was not met never shown as no more than the room free.
QString testoSpazioRiparazione(const QString& archivio, const SpazioRiparazione& spazio)
{
    constexpr qint64 MB = 1024 * 1024;
    const qint64 liberi = std::max<qint64>(spazio.liberi, 0) / MB;
    const qint64 necessari = std::max((spazio.necessari + MB - 1) / MB, liberi + 1);
    return u"L'archivio degli eroganti %1 è danneggiato e non è stato possibile ripararlo per mancanza di spazio su "
           "disco: la riparazione richiede %2 MB liberi in %3 e ne sono liberi %4 MB. Il file è stato lasciato "
           "com'è.\n\nLiberare almeno %5 MB in %3 e riavviare il programma: la riparazione sarà ripetuta "
           "all'avvio."_s.arg(archivio)
               .arg(necessari)
               .arg(QDir::toNativeSeparators(spazio.cartella))
               .arg(liberi)
               .arg(necessari - liberi);
}

} // namespace

// --- Connections of the run ---------------------------------------------------------------------------------------

void ApriConnessioniGEN(short modo)
{
    if (modo == -1) {
        const QString pw = PasswordDatabase();
        cnTMP = GetADOcn(nelProgramma(u"KovTMP.mdb"_s), pw);
        cnTab = GetADOcn(nelProgramma(u"TirvoTab.mdb"_s), pw);
        cnSetup = GetADOcn(nelProgramma(u"KovSetup.mdb"_s), pw);
    } else if (modo == 0) {
        for (Connessione* cn : {&cnTMP, &cnTab, &cnSetup}) {
            cn->chiudi();
            *cn = Connessione();
        }
    }
}

void ApriConnessioneErog(short modo)
{
    if (modo == 0) {
        cnErog.chiudi();
        cnErog = Connessione();
        archivioErogantiGuasto().clear();
        archivioErogantiInutilizzabile() = false;
        return;
    }
    if (modo != -1)
        return;
    PathArchErog = nellaCartella(DirDati, u"ArchErog.mdb"_s);
    PathTab = nelProgramma(u"TirvoTab.mdb"_s);
    archivioErogantiGuasto().clear();
    archivioErogantiInutilizzabile() = false;

    // Whole but closed to this account, or no file in its place: said as such, never repaired nor replaced.
    if (const QString testo = PermessiCondivisi::TestoFileInutilizzabile(PathArchErog); !testo.isEmpty()) {
        archivioErogantiGuasto() = testo;
        archivioErogantiInutilizzabile() = true;
        Servizi::messaggi().errore(testo);
        return;
    }
    if (!Esiste(PathArchErog)) {
        // The check of the data folder has named the folder and the file; a command that needs an employer says it
        // again, never as a raw error of the connection.
        archivioErogantiGuasto() = testoErogantiMancante(PathArchErog);
        return;
    }
    // Repair only a file that is really damaged; a busy one is left alone, and so is one the system could not read:
    // nothing was found damaged in it.
    QString causa;
    Errore illeggibile;
    const StatoDatabase stato = VerificaDatabase(PathArchErog, &causa, &illeggibile);
    if (stato == StatoDatabase::Illeggibile) {
        archivioErogantiGuasto() = testoErogantiIlleggibile(PathArchErog, causa, illeggibile);
        archivioErogantiInutilizzabile() = true;
        Servizi::messaggi().errore(archivioErogantiGuasto());
        return;
    }
    if (stato == StatoDatabase::Danneggiato) {
        Clessidra clessidra;
        Servizi::finestraPrincipale().messaggioStato(u"Ripristino database in corso. Attendere ..."_s);
        const QString copia = PathArchErog.left(PathArchErog.size() - 1) + u'x';
        // Written back into the live file through SQLite under its lock, held from the copy it compacts to the
        // end: another clerk's open connection goes on with the repaired content, and none of his commits is
        // overwritten.
        SpazioRiparazione spazio;
        const Esito e = RiparaArchivio(
            PathArchErog, copia,
            [] { Servizi::finestraPrincipale().messaggioStato(u"Compattazione database in corso. Attendere ..."_s); },
            &spazio);
        if (!e) {
            // The file stays as it is and unopened: no employer can be worked on until it is put right. Only a
            // file that cannot be repaired sends the clerk to a copy made outside the program.
            archivioErogantiGuasto() =
                ArchivioOccupato(e.errore())
                    ? u"L'archivio degli eroganti %1 è danneggiato e non può essere riparato ora perché è in uso da "
                      "un altro utente: il file è stato lasciato com'è.\n\nChiudere il programma e riavviarlo quando "
                      "gli altri utenti hanno terminato il lavoro in corso."_s.arg(PathArchErog)
                : e.errore().numero == SQLITE_FULL
                    ? testoSpazioRiparazione(PathArchErog, spazio)
                    : u"L'archivio degli eroganti %1 è danneggiato e non è stato possibile ripararlo: il file è stato "
                      "lasciato com'è."_s.arg(PathArchErog)
                          + perContinuare();
            Servizi::messaggi().errore(archivioErogantiGuasto());
            return;
        }
    }
    cnErog = GetADOcn(PathArchErog, PasswordDatabase());
    // One that opens with no employers to read (emptied, or without its employers' table) has nothing a repair
    // could mend: left unopened as one that cannot be repaired, so that nothing runs its statements on it.
    if (cnErog.aperta())
        if (const auto senza = senzaEroganti(cnErog); senza && !senza->isEmpty()) {
            cnErog.chiudi();
            cnErog = Connessione();
            archivioErogantiGuasto() = *senza;
            archivioErogantiInutilizzabile() = true;
            Servizi::messaggi().errore(*senza);
        }
}

QString ArchivioErogantiGuasto() { return archivioErogantiGuasto(); }

bool ArchivioErogantiInutilizzabile() { return archivioErogantiInutilizzabile(); }

bool AvvisaArchivioErogantiNonLeggibile(const QString& percorso)
{
    const auto errore = [](const QString& testo) {
        Servizi::messaggi().errore(testo);
        return true;
    };
    if (const QString testo = PermessiCondivisi::TestoFileInutilizzabile(percorso); !testo.isEmpty())
        return errore(testo);
    if (!Esiste(percorso))
        return errore(testoErogantiMancante(percorso));
    const quint64 rifiutate = AttesaArchivi::LettureRifiutate(percorso);
    Errore err;
    Connessione cn = ApriConnessione(percorso, &err);
    std::optional<Errore> fallito;
    if (!cn.aperta()) {
        fallito = err;
    } else if (const auto senza = senzaEroganti(cn); !senza) {
        fallito = senza.esito().errore();
    } else if (!senza->isEmpty()) {
        cn.chiudi();
        return errore(*senza);
    } else if (const auto rs = GetADOrs(u"SELECT COUNT(*) FROM AnaErog"_s, cn); !rs) {
        fallito = rs.esito().errore();
    }
    cn.chiudi();
    if (!fallito)
        return false;
    if (ArchivioOccupato(*fallito)) {
        Servizi::messaggi().avviso(TestoArchivioOccupato(percorso));
        return true;
    }
    // Damaged only by SQLite's code of damage, met with every read of the file given: anything else it met is said
    // as what it is.
    if (ErroreArchivioDanneggiato(*fallito) && AttesaArchivi::LettureRifiutate(percorso) != rifiutate)
        fallito = AttesaArchivi::ErroreLetturaRifiutata(percorso);
    if (ErroreArchivioDanneggiato(*fallito))
        return errore(testoErogantiDanneggiato(percorso));
    if (fallito->archivio.isEmpty())
        fallito->archivio = percorso;
    return errore(testoErogantiIlleggibile(percorso, TestoErroreSqlite(*fallito), *fallito));
}

QString PercorsoArchivio(int codErog, int numero)
{
    const QString codice = QString::number(codErog).rightJustified(3, u'0');
    if (numero == 66)
        return nellaCartella(DirDati, codice + u"ARC66.ela"_s);
    return nellaCartella(DirDati, codice + u"ARC"_s + QString::number(numero).rightJustified(2, u'0') + u".mdb"_s);
}

QString SegnoErogante(short codErog, const QString& cartellaDati)
{
    return nellaCartella(cartellaDati, u".Erogante-%1.lck"_s.arg(QString::number(codErog).rightJustified(3, u'0')));
}

QString SegnoErogante(short codErog) { return SegnoErogante(codErog, DirDati); }

namespace {

// The employer whose mark is held, with its archives open.
short& codiceAperto()
{
    static short codice = 0;
    return codice;
}

// The employer whose archives were open here until the last close, and in which data folder.
struct Chiuso {
    short codice = 0;
    QString cartella;
};

Chiuso& ultimoChiuso()
{
    static auto* chiuso = new Chiuso;
    return *chiuso;
}

// Whether the employers database still lists the employer: ErroreEroganteAssente when it does not, another error
// when it could not be read. Without the employers database open there is no list to hold it to.
Esito EroganteElencato(short codErog, bool riapertura)
{
    if (!cnErog.aperta())
        return {};
    bool ok = false;
    const auto rs = GetADOrs(u"SELECT Codice FROM AnaErog WHERE Codice = ?"_s, cnErog, &ok, {codErog});
    const QString nnn = QString::number(codErog).rightJustified(3, u'0');
    // Held by another program past the wait: the busy words said of it everywhere (the restore's, where another
    // computer's restore holds it).
    // The employer open here until just now (an operation or the archive check closed its archives and kept it held)
    // opens again all the same: its row is read again at the next pick.
    if (!ok && ArchivioOccupato(rs.esito().errore()))
        return riapertura ? Esito() : Esito::errore(TestoArchivioOccupato(cnErog.percorso()), ErroreEroganteImpegnato);
    if (!ok)
        return Esito::errore(u"L'erogante %1 non può essere aperto ora: impossibile leggere l'archivio degli eroganti "
                             "(%2)."_s.arg(nnn, TestoErroreSqlite(rs.esito().errore())),
                             ErroreEroganteImpegnato);
    if (rs->conteggio() == 0)
        return Esito::errore(u"L'erogante %1 non è più presente (eliminato da un altro utente?): non può essere "
                             "aperto."_s.arg(nnn),
                             ErroreEroganteAssente);
    return {};
}

} // namespace

Esito ApriConnessioniERO(short modo)
{
    if (modo == 0) {
        cnARC04.chiudi();
        cnARC04 = Connessione();
        presenzaErogante().reset();
        if (codiceAperto() > 0)
            ultimoChiuso() = {codiceAperto(), DirDati};
        codiceAperto() = 0;
        return {};
    }
    if (modo != -1)
        return {};
    // Other clerks see that the employer is open here, so that none deletes or restores it meanwhile; a deletion
    // or restore running now is waited for as a busy archive is, and then the employer is not opened. The mark
    // of the employer open until now is let go only once the new one is had (the same employer's never is).
    const bool segnoPresente = QFileInfo::exists(SegnoErogante(CodErogConnesso));
    // A standing restore marker refuses the saves (GuardiaScritture), not the opening.
    auto segno = std::make_unique<PresaErogante>(CodErogConnesso, PresaErogante::Modo::Condivisa,
                                                 PresaErogante::Attesa::Usuale, PresaErogante::Interrotto::Ammesso);
    if (!segno->presa()) {
        const QString testo = segno->percheErogante(u"non può essere aperto ora"_s);
        CodErogConnesso = codiceAperto();
        return Esito::errore(testo, ErroreEroganteImpegnato);
    }
    // An initialization cut short: its archives are neither the old set nor the new one until it is completed.
    if (const QString testo = SegnaleInizializzazione::TestoInterrotta(DirDati, CodErogConnesso); !testo.isEmpty()) {
        CodErogConnesso = codiceAperto();
        return Esito::errore(testo, ErroreEroganteImpegnato);
    }
    // Read under the hold, so that a deletion that another clerk ends now is seen: an employer no longer listed
    // is not opened, and the mark file its take made goes.
    const bool riapertura = ultimoChiuso().codice == CodErogConnesso && ultimoChiuso().cartella == DirDati;
    if (const Esito e = EroganteElencato(CodErogConnesso, riapertura); !e) {
        segno.reset();
        if (!segnoPresente && e.errore().numero == ErroreEroganteAssente) {
            // Only the mark file its own take made goes.
            PresaErogante vuoto(CodErogConnesso, PresaErogante::Modo::Esclusiva, PresaErogante::Attesa::Subito,
                                PresaErogante::Interrotto::Ammesso);
            if (vuoto.presa())
                vuoto.rimuoviAlRilascio();
        }
        CodErogConnesso = codiceAperto();
        return e;
    }
    PathARC04 = PercorsoArchivio(CodErogConnesso, 4);
    PathARC05 = PercorsoArchivio(CodErogConnesso, 5);
    PathARC06 = PercorsoArchivio(CodErogConnesso, 6);
    PathARC07 = PercorsoArchivio(CodErogConnesso, 7);
    PathARC08 = PercorsoArchivio(CodErogConnesso, 8);
    PathARC09 = PercorsoArchivio(CodErogConnesso, 9);
    PathARC24 = PercorsoArchivio(CodErogConnesso, 24);
    cnARC04.chiudi();
    cnARC04 = Connessione();
    presenzaErogante() = std::move(segno);
    codiceAperto() = CodErogConnesso;
    ultimoChiuso() = {};
    cnARC04 = GetADOcn(PathARC04, PasswordDatabase());
    return {};
}

short EroganteAperto()
{
    const auto& segno = presenzaErogante();
    // A mark of the data folder used before the options changed it holds nothing of this one.
    return segno && segno->presa() && codiceAperto() > 0 && StessoFile(segno->percorso(), SegnoErogante(codiceAperto()))
               ? codiceAperto()
               : 0;
}

bool RiapriConnessioniERO()
{
    const Esito e = ApriConnessioniERO(-1);
    if (e)
        return true;
    // Closing cannot fail.
    (void)ApriConnessioniERO(0);
    CodErogConnesso = 0;
    Servizi::finestraPrincipale().mostraNessunErogante();
    if (e.errore().numero == ErroreEroganteAssente)
        Servizi::finestraPrincipale().ricaricaElencoEroganti();
    Servizi::messaggi().avviso(TestoErroreSqlite(e.errore(), FormaErrore::Descrizione));
    return false;
}

// --- Compaction ---------------------------------------------------------------------------------------------------

QString TestoSpazioInsufficiente(const QString& cartella, bool temporanea, const QString& perche,
                                 const QString& archivio, qint64 necessari, qint64 liberi)
{
    return u"Spazio insufficiente sul disco della cartella %1'%2' per %3 %4: servono %5, liberi %6. Liberare spazio "
           u"sul disco e ripetere l'operazione."_s.arg(temporanea ? u"temporanea "_s : QString(),
                                                       QDir::toNativeSeparators(cartella), perche,
                                                       QFileInfo(archivio).fileName(), SpazioNecessario(necessari),
                                                       SpazioLibero(liberi));
}

namespace {

// A step of the compaction that ran out of room, said with the folder that is short, the room the step needs there
// and the room free; `necessari` is what the step writes into `cartella`. The error as it was when that folder has the
// room (another disk filled meanwhile): nothing is said of a folder that was not short.
Esito spazioCompattazione(const Esito& e, const QString& cartella, bool temporanea, const QString& archivio,
                          qint64 necessari, const QString& perche)
{
    if (e || !DiscoPieno(e.errore()))
        return e;
    const qint64 liberi = SpazioLiberoDisco(cartella);
    if (liberi >= necessari)
        return e;
    return Esito::errore(TestoSpazioInsufficiente(cartella, temporanea, perche, archivio, necessari, liberi), 61);
}

} // namespace

bool CompattaDatabase(const QString& cartella, const QString& nome, bool* occupato, bool* danneggiato, bool* spazio,
                      Errore* illeggibile)
{
    if (occupato)
        *occupato = false;
    if (danneggiato)
        *danneggiato = false;
    if (spazio)
        *spazio = false;
    if (illeggibile)
        *illeggibile = Errore{};
    const QString sorgente = nellaCartella(cartella, nome + u".mdb"_s);
    // One safety copy per file: files of the same name in other data folders keep their own.
    const QByteArray impronta =
        QCryptographicHash::hash(QFileInfo(cartella).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(8);
    const QString copia =
        QDir(nelProgramma(u"BakFiles"_s)).filePath(u"%1-%2.bak"_s.arg(nome, QString::fromLatin1(impronta)));
    const auto fallisce = [occupato, danneggiato, spazio, illeggibile](const Esito& e) {
        if (occupato)
            *occupato = ArchivioOccupato(e.errore());
        // No room: as SQLite gave it, or in spazioCompattazione's words (61).
        if (spazio)
            *spazio = DiscoPieno(e.errore()) || e.errore().numero == 61;
        const bool danno = ErroreArchivioDanneggiato(e.errore());
        if (danneggiato && danno)
            *danneggiato = true;
        // A read the system refused comes up as that file's read error (data/AttesaArchivi.h).
        if (illeggibile && (danno || e.errore().codiceSqlite == SQLITE_IOERR_READ)) {
            *illeggibile = e.errore();
            return false;
        }
        if (danneggiato && danno)
            return false;
        MostraErrore(0, e.errore(), u"Compattazione database"_s);
        return false;
    };

    if (!Esiste(sorgente))
        return fallisce(Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(sorgente), 53));
    // Other clerks may hold the archive open in their own processes: it is never replaced by another file, whose
    // rename would leave their connections writing into the unlinked one. The safety copy is read through SQLite
    // (a consistent state even while another process writes), then VACUUM rewrites the file in place under its
    // lock: another clerk's transaction commits before it or waits and commits after it. The mark beside the
    // archive tells their programs to wait for the compaction however long it lasts, rather than give up after
    // the busy timeout; another compaction of the same archive is waited for first.
    SegnoPresenza segno(AttesaArchivi::SegnoCompattazione(sorgente));
    if (!segno.prendi(SegnoPresenza::Modo::Esclusivo, -1))
        return fallisce(Esito::errore(u"Impossibile scrivere '%1'."_s.arg(segno.percorso()), 75));
    const auto fine = qScopeGuard([&segno] { segno.rilasciaERimuovi(); });
    QDir().mkpath(nelProgramma(u"BakFiles"_s));
    const QString temporanea = copia + u".tmp"_s;
    // The safety copy holds what the archive holds, at most its size.
    if (Esito e = CompattaIn(sorgente, temporanea, copia); !e)
        return fallisce(spazioCompattazione(e, QFileInfo(copia).absolutePath(), false, sorgente,
                                            QFileInfo(sorgente).size(), u"la copia di sicurezza dell'archivio"_s));
    QString errore;
    if (!ScriviSuDisco(temporanea) || !SostituisciFile(temporanea, copia, &errore)) {
        QFile::remove(temporanea);
        return fallisce(Esito::errore(errore.isEmpty() ? u"Impossibile scrivere '%1'."_s.arg(copia)
                                                       : u"Impossibile scrivere '%1': %2."_s.arg(copia, errore),
                                      75));
    }
    Errore err;
    Connessione cn = ApriConnessione(sorgente, &err);
    if (!cn.aperta())
        return fallisce(Esito::errore(err));
    // Tests slow the compaction down here to hold its lock as a large archive would.
    if (const QVariant h = cn.db().driver()->handle(); h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        sqlite3_progress_handler(
            *static_cast<sqlite3* const*>(h.constData()), 100,
            [](void*) {
                PuntiControllo::Passa(u"CompattaDatabase:vacuum"_s);
                return 0;
            },
            nullptr);
    // VACUUM builds the compacted archive in SQLite's temporary folder (as large as the safety copy just made from it)
    // and then writes it back into the archive through the journal beside it, which keeps the pages it overwrites.
    const qint64 compattato = QFileInfo(copia).size();
    if (const Esito e = cn.esegui(u"VACUUM"_s); !e) {
        const QString temporanea = CartellaTemporaneaSqlite(cn);
        cn.chiudi();
        Esito detto = spazioCompattazione(e, temporanea, true, sorgente, compattato,
                                          u"compattare l'archivio"_s);
        if (detto.errore().descrizione == e.errore().descrizione)
            detto = spazioCompattazione(e, QFileInfo(sorgente).absolutePath(), false, sorgente, compattato,
                                        u"compattare l'archivio"_s);
        return fallisce(detto);
    }
    return true;
}

void CreaCartelleBackup()
{
    for (const auto* nome : {u"BakFiles", u"ZipFiles"}) {
        const QString cartella = nelProgramma(QString::fromUtf16(nome));
        if (!Esiste(cartella, nullptr, true))
            QDir().mkpath(cartella);
    }
}

// --- Data folder and archive set --------------------------------------------------------------------------------

QString CercaDirDati(short utente, bool& valido)
{
    bool ok = false;
    auto tutte = GetADOrs(u"SELECT COUNT(*) FROM Opzioni"_s, cnSetup, &ok);
    auto rs = ok ? GetADOrs(u"SELECT * FROM Opzioni WHERE idutente = ?"_s, cnSetup, &ok, {utente})
                 : Risultato<Recordset>(tutte.esito());
    if (!ok) {
        MostraErrore(0, rs.esito().errore(),
                     u"Il file di Setup non è disponibile!\nConsultare il servizio di assistenza."_s);
        return {};
    }
    if (tutte->valore(0, 0).toLongLong() == 0)
        return {};
    if (rs->vuoto()) {
        MostraErrore(0, Errore{3021, u"Nessuna impostazione per l'utente %1."_s.arg(utente)},
                     u"Il file di Setup non è disponibile!\nConsultare il servizio di assistenza."_s);
        return {};
    }
    return ControllaDirDati(ValoreNonNullo((*rs)[u"DirDati"_s]).toString(), valido);
}

namespace {

QString senzaSeparatoreFinale(const QString& cartella)
{
    QString c = cartella.trimmed();
    while (c.size() > 1 && (c.endsWith(u'/') || c.endsWith(u'\\')))
        c.chop(1);
    return c;
}

} // namespace

QString FileMancanteDirDati(const QString& cartella)
{
    const QString c = senzaSeparatoreFinale(cartella);
    for (const auto* file : {u"ArchErog.mdb", u"ArchSet.mdb", u"001ARC04.mdb", u"001ARC05.mdb", u"001ARC07.mdb"}) {
        const QString p = nellaCartella(c, QString::fromUtf16(file));
        if (c.isEmpty() || !Esiste(p))
            return p;
    }
    return {};
}

QString ControllaDirDati(const QString& registrata, bool& valido)
{
    const QString cartella = senzaSeparatoreFinale(registrata);
    DirDatiDefault = false;

    const QString mancante = FileMancanteDirDati(cartella);
    // A file the folder holds but this account may not reach (its folder closed, or no file in its place) is not
    // missing: the folder stays the clerk's, never the fallback nor the setup function, and the employers
    // database's opening says why.
    if (mancante.isEmpty() || !PermessiCondivisi::CausaFileInutilizzabile(mancante).isEmpty()) {
        valido = true;
        return cartella;
    }

    const QString ripiego = nelProgramma(Vb::Format(Servizi::orologio().oggi(), u"yyyy"_s));
    if (Esiste(nellaCartella(ripiego, u"ArchErog.mdb"_s))) {
        valido = true;
        DirDatiDefault = true;
        Servizi::messaggi().errore(u"Il file %1 non esiste o non è disponibile!\n\nVerrà impostato il percorso di "
                                   "default.\nSi consiglia di verificare il percorso nella sezione opzioni,\noppure "
                                   "la corretta connessione alla rete."_s.arg(mancante));
    } else {
        valido = false;
        DirDatiDefault = false;
        // The clerk chose the recorded folder, never the fallback: both are named, with the file that is missing.
        if (!cartella.isEmpty() && QFileInfo(mancante).fileName() == u"ArchErog.mdb"_s)
            Servizi::messaggi().errore(
                u"La cartella %1 non contiene dati validi!\nIl file %2 non esiste o non è disponibile.\nNemmeno la "
                "cartella %3 contiene dati validi.\n\nVerrà avviata la funzione di impostazione."_s.arg(
                    cartella, mancante, ripiego));
        else
            Servizi::messaggi().errore(
                u"La cartella %1 non contiene dati validi!\n\nVerrà avviata la funzione di impostazione."_s.arg(
                    ripiego));
    }
    return ripiego;
}

namespace {

// The template of an archive in the program folder; empty for an archive that has none.
QString modelloArchivio(short numero)
{
    switch (numero) {
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 24: return nelProgramma(u"TirvoGen%1.mdb"_s.arg(numero));
    case 6:
    case 66: return nelProgramma(u"TirvoGen5.mdb"_s);
    default: return {};
    }
}

// The hold an employer's files are replaced or removed under: its own, exclusive, in the current data folder.
bool TenutoInEsclusiva(const PresaErogante& presa)
{
    if (presa.presa() && presa.modo() == PresaErogante::Modo::Esclusiva
        && StessoFile(presa.percorso(), SegnoErogante(presa.codice())))
        return true;
    MostraErrore(0, Errore{70, u"L'erogante %1 non è tenuto in esclusiva: archivi non modificati."_s.arg(
                                   QString::number(presa.codice()).rightJustified(3, u'0'))});
    return false;
}

} // namespace

bool CopiaArchivioModello(const PresaErogante& presa, short numero, QString* perche)
{
    if (!TenutoInEsclusiva(presa))
        return false;
    const auto fallito = [perche](long numero, const QString& testo) {
        if (perche)
            *perche = testo;
        else
            MostraErrore(0, Errore{numero, testo});
        return false;
    };
    const short codErog = presa.codice();
    const QString sorgente = modelloArchivio(numero);
    const QString destinazione = PercorsoArchivio(codErog, numero);
    if (sorgente.isEmpty())
        return false;
    if (!Esiste(sorgente)) {
        if (perche)
            *perche = u"Impossibile creare il file %1: il modello %2 non esiste."_s.arg(
                QDir::toNativeSeparators(destinazione), QDir::toNativeSeparators(sorgente));
        return false;
    }
    if (ConnessioniAperteSu(destinazione) > 0)
        return fallito(70, u"Il file '%1' è in uso."_s.arg(destinazione));
    QString errore;
    if (!CopiaSicura(sorgente, destinazione, &errore))
        return fallito(75, errore);
    return true;
}

namespace {

// A copy of the template cut short: at least SQLite's header, and nothing but the template's first bytes, so it holds
// nothing of the clerk's. Nothing else is, whatever SQLite finds in it or beside it: a file shorter than the header
// (an empty one included) is never the program's own, since a making lands only whole. A journal beside it (an
// earlier version wrote the template in place) is rolled back through SQLite first, and the file judged as it then
// is; one whose journal stays is left as it is.
bool CopiaIncompiutaDelModello(const QString& archivio, const QString& modello)
{
    // Read by a descriptor of its own only where no connection of this process has the file open: closing it would
    // drop their locks.
    if (ConnessioniAperteSu(archivio) > 0)
        return false;
    const QString giornale = archivio + u"-journal"_s;
    if (QFileInfo::exists(giornale))
        ApriConnessione(archivio).chiudi();   // its opening rolls the journal back
    // One still there holding bytes was not rolled back; an empty one (a lock's, that wrote nothing) holds nothing
    // to roll back.
    if (QFileInfo(giornale).size() > 0)
        return false;
    const qint64 dimensione = QFileInfo(archivio).size();
    if (dimensione < DimensioneTestataSqlite || dimensione >= QFileInfo(modello).size())
        return false;
    QFile f(archivio);
    QFile m(modello);
    if (!f.open(QIODevice::ReadOnly) || !m.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 Blocco = 64 * 1024;
    for (qint64 letti = 0; letti < dimensione;) {
        const QByteArray a = f.read(Blocco);
        if (a.isEmpty() || m.read(a.size()) != a)
            return false;
        letti += a.size();
    }
    return f.atEnd();
}

bool ArchivioIncompiuto(const QString& archivio, short numero)
{
    return CopiaIncompiutaDelModello(archivio, modelloArchivio(numero));
}

// The unfinished copy goes, its journal first: it holds only the template's bytes, and a journal left beside the
// archive made in its place would be taken for that one's.
bool RimuoviCopiaIncompiuta(const QString& archivio)
{
    const QString giornale = archivio + u"-journal"_s;
    if (QFileInfo::exists(giornale) && !QFile::remove(giornale))
        return false;
    return QFile::remove(archivio);
}

} // namespace

namespace {

// An employer's archive made from its template when missing (09, 10): one shorter than SQLite's header is judged by
// the proof of its making.
bool giudicatoDallaDimensione(const QString& percorso)
{
    static const QRegularExpression nome(u"^\\d{3}ARC(09|10)\\.mdb$"_s, QRegularExpression::CaseInsensitiveOption);
    return nome.match(QFileInfo(percorso).fileName()).hasMatch();
}

} // namespace

QString SegnoCreazione(const QString& archivio)
{
    const QFileInfo info(archivio);
    return info.dir().filePath(u".Creazione-"_s + info.fileName() + u".lck"_s);
}

namespace {

// A mark a killed making left beside the archive goes once this program holds it, never while another does.
void togliSegnoLasciato(const QString& segnoCreazione)
{
    const QFileInfo info(segnoCreazione);
    if (!info.exists() && !info.isSymLink())
        return;
    SegnoPresenza segno(segnoCreazione);
    if (segno.prova(SegnoPresenza::Modo::Esclusivo) == SegnoPresenza::Risposta::Preso)
        segno.rilasciaERimuovi();
}

} // namespace

bool CreaArchivioMancante(short codErog, short numero)
{
    const QString destinazione = PercorsoArchivio(codErog, numero);
    // Closed to this account, or no file in its place: said as such, and nothing is made over it.
    if (const QString testo = PermessiCondivisi::TestoFileInutilizzabile(destinazione); !testo.isEmpty()) {
        Servizi::messaggi().errore(testo);
        return false;
    }
    const QString segnoCreazione = SegnoCreazione(destinazione);
    // Every making lands a whole file: one found there is kept for the caller to judge, unless it is only the
    // template's first bytes.
    if (Esiste(destinazione) && !ArchivioIncompiuto(destinazione, numero)) {
        togliSegnoLasciato(segnoCreazione);
        return true;
    }
    const QString sorgente = modelloArchivio(numero);
    if (sorgente.isEmpty())
        return false;
    const QString nome = numero == 10 ? u"l'archivio annuale delle presenze"_s : u"l'archivio delle presenze"_s;
    if (!Esiste(sorgente)) {
        MostraErrore(0,
                     Errore{53, u"Impossibile creare %1 %2: il modello %3 non esiste."_s.arg(
                                    nome, QDir::toNativeSeparators(destinazione), QDir::toNativeSeparators(sorgente))});
        return false;
    }
    // Another program opening the employer may be making the same archive: each copies under a name of its own
    // run, and only the first to land keeps its copy; the others open that one, whose saves are then kept.
    CartellaOperazione cartella;
    if (!cartella.valida()) {
        MostraErrore(0, cartella.errore());
        return false;
    }
    const QString copia = cartella.file(QFileInfo(destinazione).fileName());
    QString errore;
    if (!CopiaSicura(sorgente, copia, &errore)) {
        MostraErrore(0, Errore{75, errore});
        return false;
    }
    // A line of its own from its first moment: the mark goes into the copy before it lands.
    if (const Risultato<quint32> marca = ScriviNuovaMarca(copia); !marca) {
        MostraErrore(0, marca.esito().errore());
        return false;
    }
    PuntiControllo::Passa(u"ArchivioMancante:copiato"_s);

    // The judging of what is there and the landing under the making's mark, which keeps other makings off the
    // name meanwhile.
    SegnoPresenza segno(segnoCreazione);
    SegnoPresenza::Risposta risposta = SegnoPresenza::Risposta::Tenuto;
    {
        const Clessidra clessidra;
        risposta = segno.prova(SegnoPresenza::Modo::Esclusivo, AttesaArchivi::Attesa);
    }
    if (risposta == SegnoPresenza::Risposta::Tenuto) {
        MostraErrore(0, Errore{SQLITE_BUSY, TestoArchivioOccupato(destinazione), destinazione});
        return false;
    }
    if (risposta == SegnoPresenza::Risposta::Impossibile) {
        // A folder this program cannot mark: a finished archive is still opened, none is made.
        if (Esiste(destinazione) && !ArchivioIncompiuto(destinazione, numero))
            return true;
        MostraErrore(0, Errore{75, u"Impossibile usare il file di segnalazione %1: %2."_s.arg(
                                       QDir::toNativeSeparators(segnoCreazione), segno.causa())});
        return false;
    }
    // Whatever a killed making left of the mark goes with this one's.
    auto rilascio = qScopeGuard([&segno] { segno.rilasciaERimuovi(); });
    PuntiControllo::Passa(u"ArchivioMancante:segnato"_s);
    if (Esiste(destinazione)) {
        if (!ArchivioIncompiuto(destinazione, numero))
            return true;
        if (!RimuoviCopiaIncompiuta(destinazione)) {
            MostraErrore(0, Errore{75, u"Impossibile eliminare il file '%1'."_s.arg(destinazione)});
            return false;
        }
    }
    // A plain rename to the name found free only where the employer is open here under its mark, which keeps a
    // restore from landing there meanwhile; the making's mark keeps the other makings off.
    const bool nomeTenuto = EroganteAperto() == codErog;
    if (PosaSeAssente(copia, destinazione, nomeTenuto) == EsitoPosa::Fallito) {
        MostraErrore(0, Errore{75, u"Impossibile creare %1 %2: la copia del modello non può essere messa al suo posto "
                                   "nella cartella dei dati."_s.arg(nome, QDir::toNativeSeparators(destinazione))});
        return false;
    }
    PuntiControllo::Passa(u"ArchivioMancante:posato"_s);
    return true;
}

namespace {

// The employer's files of the data folder named NNNARCnn.mdb followed by `coda` (a pattern), in the order of their
// names; with `filtri`, whatever stands at such a name.
QStringList fileArchiviCon(short codErog, const QString& coda,
                           QDir::Filters filtri = QDir::Files | QDir::Hidden | QDir::System)
{
    const QRegularExpression nome(
        u"^%1ARC\\d\\d\\.mdb%2$"_s.arg(QString::number(codErog).rightJustified(3, u'0'), coda),
        QRegularExpression::CaseInsensitiveOption);
    QStringList file;
    const QDir dir(DirDati);
    for (const QString& f : dir.entryList(filtri, QDir::Name))
        if (nome.match(f).hasMatch())
            file << dir.filePath(f);
    return file;
}

} // namespace

QStringList ArchiviAccantonati(short codErog) { return fileArchiviCon(codErog, u"\\.incompleto(-\\d+)?"_s); }

void NominaArchiviAccantonati(short codErog)
{
    // Named once per start: each file by its path as found, in the data folder of the moment.
    static QStringList nominati;
    QStringList righe;
    for (const QString& p : ArchiviAccantonati(codErog)) {
        const QString chiave = QFileInfo(p).absoluteFilePath();
        if (nominati.contains(chiave))
            continue;
        nominati << chiave;
        const QFileInfo info(p);
        righe << u"%1 (%2 byte, %3)"_s.arg(QDir::toNativeSeparators(p),
                                           Vb::Format(static_cast<double>(info.size()), u"#,##0"_s),
                                           Vb::Format(info.lastModified(), u"dd/mm/yyyy hh:nn"_s));
    }
    if (righe.isEmpty())
        return;
    Servizi::messaggi().avviso(
        u"Nella cartella dei dati ci sono file che una versione precedente del programma ha messo da parte al posto "
        "di archivi dell'erogante %1:\n%2\nPossono contenere presenze: sono conservati così come sono, il programma "
        "non li modifica né li elimina."_s.arg(QString::number(codErog).rightJustified(3, u'0'), righe.join(u'\n')));
}

bool ErroreArchivioDanneggiato(const Errore& errore)
{
    // By SQLite's code alone, extended codes included: "malformed database schema" is SQLITE_CORRUPT too.
    const long codice = errore.codiceSqlite & 0xFF;
    return codice == SQLITE_CORRUPT || codice == SQLITE_NOTADB;
}

namespace {

// An attendance archive, or the annual one, as a clerk calls it: the words' subject and the ways out.
struct ParoleArchivio {
    QString nome, presenze, quello, rifatto, dati;
};

ParoleArchivio paroleArchivio(const QString& percorso)
{
    if (QFileInfo(percorso).fileName().mid(3).startsWith(u"ARC10"_s, Qt::CaseInsensitive))
        return {u"L'archivio annuale delle presenze"_s, u"le presenze annuali"_s, u"annuale"_s,
                u"la finestra delle presenze annuali crea un archivio annuale vuoto quando manca"_s, u"i dati"_s};
    return {u"L'archivio delle presenze"_s, u"le presenze"_s, u"delle presenze"_s,
            u"alla prossima apertura dell'erogante il programma crea un archivio delle presenze vuoto"_s,
            u"le presenze"_s};
}

QString testoArchivioIlleggibile(const QString& percorso, const QString& stato)
{
    const ParoleArchivio p = paroleArchivio(percorso);
    return u"%1 %2 %3. Il file resta com'è e non viene né letto né modificato.\nPer recuperare %4:\n1. ripristinare "
           "l'erogante da una copia di riserva (menu \"Oper. Archivi\", \"Ripristino archivi\"): il ripristino rimette "
           "tutti gli archivi dell'erogante, non solo quello %5, così come sono nella copia;\n2. altrimenti spostare "
           "il file fuori dalla cartella dei dati: %6, e %7 del file spostato restano soltanto in quel file, che va "
           "conservato. Le copie di riserva già eseguite contengono ancora %8 com'era al momento della copia: una "
           "nuova copia di riserva nella loro cartella chiede conferma prima di sostituirlo."_s.arg(
               p.nome, QDir::toNativeSeparators(percorso), stato, p.presenze, p.quello, p.rifatto, p.dati,
               p.nome.toLower());
}

} // namespace

bool ArchivioTroncato(const QString& percorso)
{
    const QFileInfo info(percorso);
    return giudicatoDallaDimensione(percorso) && info.isFile() && DimensioneSenzaPagine(info.size());
}

QString TestoArchivioTroncato(const QString& percorso)
{
    return testoArchivioIlleggibile(percorso, u"è vuoto o troncato: ha %1 byte, non più della sola intestazione di "
                                              u"un archivio, e il suo contenuto non può essere letto"_s.arg(
                                                  QFileInfo(percorso).size()));
}

Errore ErroreArchivioTroncato(const QString& percorso)
{
    return Errore{ErrorePresenzeDanneggiate, TestoArchivioTroncato(percorso), percorso, SQLITE_NOTADB};
}

QString TestoArchivioPresenzeDanneggiato(const QString& percorso)
{
    if (ArchivioTroncato(percorso))
        return TestoArchivioTroncato(percorso);
    return testoArchivioIlleggibile(percorso, u"è danneggiato: il suo contenuto non può essere letto per intero "
                                              u"(incompleto o incoerente)"_s);
}

Errore ErroreArchivioPresenzeDanneggiato(const QString& percorso)
{
    return Errore{ErrorePresenzeDanneggiate, TestoArchivioPresenzeDanneggiato(percorso), percorso, SQLITE_CORRUPT};
}

namespace {

// SQLite's damage not yet said in a file's words: one already said as a file's stays that file's.
bool dannoDaDire(const Errore& errore)
{
    return ErroreArchivioDanneggiato(errore) && errore.numero != ErrorePresenzeDanneggiate
           && errore.numero != ErroreArchivioDanneggiatoDetto;
}

} // namespace

Errore DannoArchivioPresenze(const Errore& errore, const QString& percorso)
{
    if (!dannoDaDire(errore))
        return errore;
    return ErroreArchivioPresenzeDanneggiato(percorso);
}

QString TestoArchivioDanneggiato(const QString& percorso)
{
    // The employers database has a way out of its own, and a file of no employer has no employer's restore.
    static const QRegularExpression dellErogante(u"^\\d{3}ARC\\d{2}\\.mdb$"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    const QString nome = QFileInfo(percorso).fileName();
    if (nome.compare(u"ArchErog.mdb"_s, Qt::CaseInsensitive) == 0)
        return testoErogantiDanneggiato(percorso);
    if (!dellErogante.match(nome).hasMatch())
        return u"Il file %1 è danneggiato: il suo contenuto non può essere letto per intero (incompleto o incoerente). "
               "Il file resta com'è e non viene modificato."_s.arg(QDir::toNativeSeparators(percorso));
    return u"L'archivio %1 è danneggiato: il suo contenuto non può essere letto per intero (incompleto o "
           "incoerente). Il file resta com'è e non viene modificato.\nPer recuperarlo ripristinare l'erogante da una "
           "copia di riserva (menu \"Oper. Archivi\", \"Ripristino archivi\"): il ripristino rimette tutti gli archivi "
           "dell'erogante così come sono nella copia."_s.arg(QDir::toNativeSeparators(percorso));
}

Errore DannoSuConnessione(const Connessione& cn, const Errore& errore)
{
    if (!dannoDaDire(errore))
        return errore;
    // SQLite's code does not say which file of the connection it met the damage in: each file's own quick check does.
    const auto schemi = GetADOrs(u"PRAGMA database_list"_s, cn);
    if (!schemi)
        return errore;
    for (int r = 0; r < schemi->conteggio(); ++r) {
        const QString schema = schemi->valore(r, u"name"_s).toString();
        const QString file = cn.file(schema);
        if (file.isEmpty())
            continue;
        const quint64 rifiutate = AttesaArchivi::LettureRifiutate(file);
        bool ok = false;
        const auto controllo =
            GetADOrs(u"PRAGMA \"%1\".quick_check"_s.arg(QString(schema).replace(u'"', u"\"\""_s)), cn, &ok);
        const bool danneggiato =
            ok ? !(controllo->conteggio() == 1 && controllo->valore(0, 0).toString() == u"ok"_s)
               : ErroreArchivioDanneggiato(controllo.esito().errore());
        // A check that could not read the file found nothing of it.
        if (AttesaArchivi::LettureRifiutate(file) != rifiutate)
            return AttesaArchivi::ErroreLetturaRifiutata(file);
        if (danneggiato)
            return DannoArchivio(errore, file);
    }
    return errore;
}

Errore DannoArchivio(const Errore& errore, const QString& percorso)
{
    // The attendance and the annual archive (the 09 and the 10) have words of their own, with their ways out.
    if (giudicatoDallaDimensione(percorso))
        return DannoArchivioPresenze(errore, percorso);
    if (!dannoDaDire(errore))
        return errore;
    return Errore{ErroreArchivioDanneggiatoDetto, TestoArchivioDanneggiato(percorso), percorso, SQLITE_CORRUPT};
}

bool ArchivioPresenze(const QString& percorso)
{
    static const QRegularExpression nome(u"^\\d{3}ARC09\\.mdb$"_s, QRegularExpression::CaseInsensitiveOption);
    return nome.match(QFileInfo(percorso).fileName()).hasMatch();
}

Esito ControllaArchivioPresenze(const QString& percorso)
{
    if (!QFileInfo::exists(percorso))
        return Esito::ok();
    // What SQLite reads at an opening and at the first statement (the header and the schema), never a full check:
    // a file busy or closed to the account is not judged here, the ordinary opening says why.
    Errore err;
    Connessione cn = ApriConnessione(percorso, &err);
    if (cn.aperta())
        if (const Esito schema = cn.esegui(u"SELECT 1 FROM sqlite_master LIMIT 1"_s); !schema)
            err = schema.errore();
    if (!ErroreArchivioDanneggiato(err))
        return Esito::ok();
    return Esito::errore(ErroreArchivioPresenzeDanneggiato(percorso));
}

bool AvvisaArchivioPresenzeDanneggiato(const QString& percorso)
{
    const Esito e = ControllaArchivioPresenze(percorso);
    if (e)
        return false;
    Servizi::messaggi().errore(e.descrizione());
    return true;
}

bool CreaArchiviErogante(const PresaErogante& presa, QString* perche)
{
    if (!TenutoInEsclusiva(presa))
        return false;
    EliminaArchiviErogante(presa);
    for (short numero : {4, 5, 7})
        if (!CopiaArchivioModello(presa, numero, perche))
            return false;
    return true;
}

QStringList FileArchiviErogante(short codErog)
{
    // Exactly this employer's archive files (007ARC04.mdb, not 070ARC04.mdb nor 007ARC66.ela), with the
    // journal files SQLite may have left beside them.
    return fileArchiviCon(codErog, u"(-journal|-wal|-shm)?"_s);
}

QStringList NomiArchiviErogante(short codErog)
{
    return fileArchiviCon(codErog, u"(-journal|-wal|-shm)?"_s,
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool EliminaArchiviErogante(const PresaErogante& presa)
{
    if (!TenutoInEsclusiva(presa))
        return false;
    QStringList rimasti;
    for (const QString& p : FileArchiviErogante(presa.codice()))
        if (ConnessioniAperteSu(p) > 0 || !EliminaFile(p))
            rimasti << p;
    if (!rimasti.isEmpty()) {
        Servizi::messaggi().avviso(u"Impossibile eliminare i seguenti archivi:\n%1"_s.arg(rimasti.join(u'\n')));
        return false;
    }
    return true;
}
