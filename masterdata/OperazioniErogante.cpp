#include "masterdata/OperazioniErogante.h"

#include "data/BloccoRipristino.h"
#include "data/CartellaOperazione.h"
#include "data/GuardiaScritture.h"
#include "data/MarcaArchivio.h"
#include "data/PresaErogante.h"
#include "data/Utilita.h"
#include "platform/CausaSistema.h"
#include "platform/MessaggiTrattenuti.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "platform/Servizi.h"
#include "schema/GeneratoreModelli.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlRecord>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace OperazioniErogante {

namespace {

// A deletion's files set aside until the rows are gone. A duplication's copies were once written beside the
// archives under this suffix; they are now in a run folder of their own (CartellaOperazione).
const QString SuffissoAccantonato = u".eliminato"_s;
const QString SuffissoCopia = u".copia"_s;

QString TreCifre(int codice) { return QString::number(codice).rightJustified(3, u'0'); }

// The archive databases themselves, without SQLite's journal files.
QStringList Archivi(int codice)
{
    QStringList archivi;
    for (const QString& p : FileArchiviErogante(static_cast<short>(codice)))
        if (p.endsWith(u".mdb"_s, Qt::CaseInsensitive))
            archivi << p;
    return archivi;
}

void Rimuovi(const QStringList& file)
{
    for (const QString& p : file)
        QFile::remove(p);
}

QString Citato(const QString& nome) { return u"\""_s + QString(nome).replace(u"\""_s, u"\"\""_s) + u"\""_s; }

// The employer's hold for an operation on its files, refused also while an interrupted restore of it stands (the
// next start would write its archives back over what the operation did, or over an employer deleted meanwhile).
Esito Rifiuto(const PresaErogante& presa, const QString& operazione)
{
    return Esito::errore(presa.perche(operazione + u" non eseguita"_s), ErroreInUso);
}

// The names of the employer's archives that hold something the program cannot use as a file (a folder, a special
// file, a link to nothing or to no file, a file closed to the account): never a missing archive.
QStringList NomiInutilizzabili(int codice)
{
    QStringList nomi;
    for (const QString& p : NomiArchiviErogante(static_cast<short>(codice)))
        if (!PermessiCondivisi::CausaFileInutilizzabile(p).isEmpty())
            nomi << p;
    return nomi;
}

// The first of them in its words: the file, what stands there and what to do.
Esito NomiUtilizzabili(int codice)
{
    if (const QStringList nomi = NomiInutilizzabili(codice); !nomi.isEmpty())
        return Esito::errore(PermessiCondivisi::TestoFileInutilizzabile(nomi.first()), ErroreFileInutilizzabile);
    return {};
}

// Why the employers database's transaction did not begin (busy, unreadable...), naming it.
Esito NonIniziata(const Transazione& transazione)
{
    if (!transazione.erroreInizio().descrizione.isEmpty())
        return Esito::errore(transazione.erroreInizio());
    return Esito::errore(u"Impossibile iniziare una transazione sull'archivio degli eroganti."_s);
}

} // namespace

bool ConfermaArchiviPresenti(int codice, const QString& titolo)
{
    // What is no usable file is never deleted: the operation refuses it, naming it.
    QStringList file = FileArchiviErogante(static_cast<short>(codice));
    for (const QString& p : NomiInutilizzabili(codice))
        file.removeAll(p);
    if (file.isEmpty())
        return true;
    return Servizi::messaggi().domandaSiNo(
        u"Nella cartella dei dati esistono già archivi del codice %1.\nVerranno eliminati. Continuare?"_s.arg(
            TreCifre(codice)),
        titolo);
}

Esito CreaErogante(const Connessione& cn, int codice, const QString& utente, const QDate& giorno)
{
    // Its archives are written from templates over any left under the code: nobody may have them open meanwhile.
    // Boxes of the steps wait until the employer is let go.
    const Servizi::MessaggiTrattenuti trattenuti;
    auto presenza = PresaErogante::Esclusiva(static_cast<short>(codice));
    if (!presenza.presa())
        return Rifiuto(presenza, u"creazione"_s);
    presenza.rimuoviAlRilascio();
    if (Esito nomi = NomiUtilizzabili(codice); !nomi)
        return nomi;
    Transazione transazione(cn);
    if (!transazione.iniziata())
        return NonIniziata(transazione);
    qint64 righe = 0;
    if (Esito e = cn.esegui(
            u"INSERT INTO AnaErog (Codice, Rags, Debr, s20, Euro, s28, s29, s30, s08, d10) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {codice, u""_s, u""_s, GeneratoreModelli::EtichettaProgramma(), -1, u"2"_s, u"2"_s, u"2"_s, utente, giorno},
            &righe);
        !e)
        return e;
    if (righe != 1)
        return Esito::errore(u"Erogante %1 non inserito."_s.arg(codice));
    if (QString perche; !CreaArchiviErogante(presenza, &perche)) {
        EliminaArchiviErogante(presenza);
        return Esito::errore(perche.isEmpty() ? u"Archivi dell'erogante %1 non creati."_s.arg(codice) : perche, 75);
    }
    if (Esito e = transazione.commit(); !e) {
        EliminaArchiviErogante(presenza);
        return e;
    }
    return {};
}

Esito EliminaErogante(const Connessione& cn, int codice)
{
    // Another clerk with the employer open, even idle (he holds no lock of the archives), keeps its mark shared:
    // nothing is deleted under him. Held exclusive to the end, it also keeps others from opening it meanwhile.
    const Servizi::MessaggiTrattenuti trattenuti;
    auto presenza = PresaErogante::Esclusiva(static_cast<short>(codice));
    if (!presenza.presa())
        return Rifiuto(presenza, u"eliminazione"_s);
    RimuoviArchiviAccantonati();
    // A name that holds no usable file is no archive of the employer's: left as it is, and said.
    const QStringList lasciati = NomiInutilizzabili(codice);
    QStringList file = FileArchiviErogante(static_cast<short>(codice));
    for (const QString& p : lasciati)
        file.removeAll(p);
    for (const QString& p : std::as_const(file))
        if (ConnessioniAperteSu(p) > 0)
            return Esito::errore(u"Il file '%1' è in uso."_s.arg(p), 70);

    // The rows are deleted first, in a transaction that holds the employers database until the files are
    // aside: a kill before the commit leaves the employer listed, and the next clean-up puts its files back;
    // after it the employer is gone and the clean-up removes them.
    QStringList accantonati;
    const auto ripristina = [&accantonati] {
        for (const QString& a : accantonati)
            QFile::rename(a, a.chopped(SuffissoAccantonato.size()));
    };
    Esito esito;
    {
        Transazione transazione(cn);
        qint64 righe = 0;
        if (!transazione.iniziata())
            esito = NonIniziata(transazione);
        else if (esito = cn.esegui(u"DELETE FROM AnaErog WHERE Codice = ?"_s, {codice}, &righe); esito && righe != 1)
            esito = Esito::errore(u"Erogante %1 non trovato."_s.arg(codice));
        if (esito)
            esito = cn.esegui(u"DELETE FROM RiepINAILNew WHERE Codice = ?"_s, {codice});
        for (const QString& p : esito ? file : QStringList()) {
            const QString a = p + SuffissoAccantonato;
            QFile::remove(a);
            // By the system's call, so that its error says why.
            if (::rename(QFile::encodeName(p).constData(), QFile::encodeName(a).constData()) != 0) {
                const int e = errno;
                esito = Esito::errore(u"Impossibile spostare il file %1 in %2: %3."_s.arg(
                                          QDir::toNativeSeparators(p), QDir::toNativeSeparators(a), CausaSistema(e, a)),
                                      75);
                break;
            }
            accantonati << a;
            PuntiControllo::Passa(u"EliminaErogante:accantonato"_s);
        }
        if (esito)
            esito = transazione.commit();
    }
    if (!esito) {
        ripristina();
        return esito;
    }
    PuntiControllo::Passa(u"EliminaErogante:eliminato"_s);
    for (const QString& a : std::as_const(accantonati)) {
        QFile::remove(a);
        PuntiControllo::Passa(u"EliminaErogante:rimosso"_s);
    }
    presenza.rimuoviAlRilascio();
    if (!lasciati.isEmpty()) {
        QStringList righe;
        for (const QString& p : lasciati) {
            const QString causa = PermessiCondivisi::CausaFileInutilizzabile(p);
            righe << causa.left(1).toUpper() + causa.mid(1) + u'.';
        }
        Servizi::messaggi().avviso(
            u"L'erogante %1 è stato eliminato; questi nomi dei suoi archivi restano nella cartella dei dati come "
            u"sono:\n%2\nChiedere all'ufficio di controllare che cosa occupa quei nomi prima di usare di nuovo il "
            u"codice %1."_s.arg(TreCifre(codice), righe.join(u'\n')));
    }
    return {};
}

Esito DuplicaErogante(const Connessione& cn, int sorgente, int destinazione, const QString& utente, const QDate& giorno)
{
    // The source is read as an open employer is; the target's archives, any left under its code included, are
    // replaced, which nobody may have open meanwhile.
    const Servizi::MessaggiTrattenuti trattenuti;
    // Both in ascending code order, so that another operation over the two never waits for this one past the
    // usual wait, nor this one for it.
    PreseEroganti prese({{static_cast<short>(sorgente), PresaErogante::Modo::Condivisa},
                         {static_cast<short>(destinazione), PresaErogante::Modo::Esclusiva}},
                        PresaErogante::Attesa::Usuale, PresaErogante::Interrotto::Rifiutato,
                        PreseEroganti::SeRifiutata::LasciaTutte);
    if (!prese.tutte())
        return Rifiuto(prese.rifiutate().front(), u"duplicazione"_s);
    prese.presa(static_cast<short>(destinazione))->rimuoviAlRilascio();
    // Something that is no file the program can read under an archive's name, of either code, is no missing archive:
    // the source would lose it in the copy, the target would get an archive made anew beside it.
    for (const int codice : {sorgente, destinazione})
        if (Esito nomi = NomiUtilizzabili(codice); !nomi)
            return nomi;
    // A damaged attendance or annual archive is never copied: refused before anything is written.
    for (const short numero : {9, 10})
        if (const Esito danno = ControllaArchivioPresenze(PercorsoArchivio(sorgente, numero)); !danno)
            return danno;
    RimuoviArchiviAccantonati();
    // The copies are written in a folder of this run, so that nobody else's clean-up meets them by their names.
    CartellaOperazione lavoro(DirDati);
    if (!lavoro.valida())
        return Esito::errore(lavoro.errore());
    // Every column of the table, Codice first, by the names the table has now.
    const QSqlRecord campi = cn.db().record(u"AnaErog"_s);
    QStringList colonne;
    for (int i = 0; i < campi.count(); ++i)
        if (campi.fieldName(i).toUpper() != u"CODICE"_s)
            colonne << Citato(campi.fieldName(i));
    if (colonne.isEmpty())
        return Esito::errore(u"Tabella AnaErog non leggibile."_s);
    const QString elenco = colonne.join(u", "_s);

    QStringList fatti;   // copies written, temporary or in place
    Esito esito;
    {
        Transazione transazione(cn);
        qint64 righe = 0;
        if (!transazione.iniziata())
            esito = NonIniziata(transazione);
        else if (esito = cn.esegui(
                     u"INSERT INTO AnaErog (Codice, %1) SELECT ?, %1 FROM AnaErog WHERE Codice = ?"_s.arg(elenco),
                     {destinazione, sorgente}, &righe);
                 esito && righe != 1)
            esito = Esito::errore(u"Erogante %1 non trovato."_s.arg(sorgente));
        if (esito)
            esito =
                cn.esegui(u"UPDATE AnaErog SET s08 = ?, d10 = ? WHERE Codice = ?"_s, {utente, giorno, destinazione});
        if (esito)
            esito = cn.esegui(u"INSERT INTO RiepINAILNew (NumCED, Codice, Periodo, Data, Tipo, CodSede, Prov, Filiale) "
                              "SELECT NumCED, ?, Periodo, Data, Tipo, CodSede, Prov, Filiale FROM RiepINAILNew "
                              "WHERE Codice = ?"_s,
                              {destinazione, sorgente});
        // What the user agreed to drop under the target code goes first.
        if (esito && !EliminaArchiviErogante(*prese.presa(static_cast<short>(destinazione))))
            esito = Esito::errore(u"Archivi del codice %1 non eliminati."_s.arg(TreCifre(destinazione)), 75);

        // Each file through SQLite into a temporary name (the source may be open, archive 04 is), then all
        // renamed into place.
        QList<QPair<QString, QString>> copie;
        for (const QString& p : esito ? Archivi(sorgente) : QStringList()) {
            const QFileInfo info(p);
            const QString finale = QDir(info.absolutePath()).filePath(TreCifre(destinazione) + info.fileName().mid(3));
            const QString temporaneo = lavoro.file(QFileInfo(finale).fileName());
            // Damage SQLite meets in an archive, at its opening or in the copy's reads, in the words naming it.
            const auto danno = [&p](const Errore& e) { return Esito::errore(DannoArchivio(e, p)); };
            Errore errore;
            Connessione origine = ApriConnessione(p, &errore);
            if (!origine.aperta()) {
                esito = danno(errore);
                break;
            }
            // Made empty for the clerks' group before SQLite writes into it (SQLite would make it 0644).
            const int fd = PermessiCondivisi::CreaFile(temporaneo, finale);
            if (fd < 0) {
                const int e = errno;
                origine.chiudi();
                esito = Esito::errore(u"Impossibile creare il file %1: %2."_s.arg(QDir::toNativeSeparators(finale),
                                                                                   PermessiCondivisi::CausaFileNonScritto(
                                                                                       finale, e)),
                                      75);
                break;
            }
            ::close(fd);
            fatti << temporaneo;
            esito = origine.esegui(u"VACUUM INTO ?"_s, {temporaneo});
            origine.chiudi();
            if (!esito) {
                esito = danno(esito.errore());
                break;
            }
            // The new employer's attendance archives start lines of their own: never the source's mark.
            if (ArchivioConMarca(temporaneo))
                if (const Risultato<quint32> marca = ScriviNuovaMarca(temporaneo); !marca) {
                    esito = marca.esito();
                    break;
                }
            copie << qMakePair(temporaneo, finale);
        }
        if (esito)
            PuntiControllo::Passa(u"DuplicaErogante:copiato"_s);
        for (const auto& [temporaneo, finale] : esito ? copie : QList<QPair<QString, QString>>()) {
            if (!QFile::rename(temporaneo, finale)) {
                esito = Esito::errore(u"Impossibile scrivere il file '%1'."_s.arg(finale), 75);
                break;
            }
            fatti.replace(fatti.indexOf(temporaneo), finale);
        }
        if (esito)
            esito = transazione.commit();
    }
    if (!esito)
        Rimuovi(fatti);
    return esito;
}

void RimuoviArchiviAccantonati()
{
    if (DirDati.isEmpty())
        return;
    const QDir dir(DirDati);
    const QDir::Filters filtri = QDir::Files | QDir::Hidden | QDir::System;
    // The run folders of duplications that are gone (those of live runs stay).
    CartellaOperazione::EliminaAbbandonate(DirDati);
    static const QRegularExpression nome(u"^(\\d{3})ARC\\d\\d\\.mdb(-journal|-wal|-shm)?("_s
                                             + QRegularExpression::escape(SuffissoAccantonato) + u"|"_s
                                             + QRegularExpression::escape(SuffissoCopia) + u")$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    QMap<int, QStringList> perErogante;
    for (const QString& a : dir.entryList({u"*.mdb*"_s + SuffissoAccantonato, u"*.mdb"_s + SuffissoCopia}, filtri))
        if (const auto m = nome.match(a); m.hasMatch())
            perErogante[m.captured(1).toInt()] << a;
    if (perErogante.isEmpty())
        return;
    // Only what a run that is gone left: a live deletion or duplication holds its employer exclusive, and an
    // employer open elsewhere keeps its files where they are until a later start. Held before the list is read, so
    // that no deletion of them ends between the two.
    const QList<int> codici = perErogante.keys();
    PreseEroganti prese(QList<short>(codici.cbegin(), codici.cend()), PresaErogante::Modo::Esclusiva,
                        PresaErogante::Attesa::Subito, PresaErogante::Interrotto::Ammesso,
                        PreseEroganti::SeRifiutata::Prosegui, DirDati);

    // A deletion's files go only once its employer is no longer listed; those of a listed employer (a
    // deletion killed before its commit) go back. The list is read under the employers database's write lock,
    // so that a deletion another clerk is committing right now is seen as it ends. Without the list nothing
    // is decided.
    Connessione cn = ApriConnessione(dir.filePath(u"ArchErog.mdb"_s));
    if (!cn.aperta() || !cn.esegui(u"BEGIN IMMEDIATE"_s))
        return;
    QSet<int> elencati;
    const Esito letti = cn.leggi(u"SELECT Codice FROM AnaErog"_s, {}, [&elencati](const QVariantList& r) {
        elencati.insert(r.value(0).toInt());
        return true;
    });
    // Only read under it: closing ends it as well.
    (void)cn.esegui(u"ROLLBACK"_s);
    cn.chiudi();
    if (!letti)
        return;
    for (auto it = perErogante.cbegin(); it != perErogante.cend(); ++it) {
        PresaErogante* presa = prese.presa(static_cast<short>(it.key()));
        if (!presa)
            continue;
        const bool elencato = elencati.contains(it.key());
        if (!elencato)
            presa->rimuoviAlRilascio();
        for (const QString& a : it.value()) {
            const QString percorso = dir.filePath(a);
            // A copy is never the only copy of anything.
            if (a.endsWith(SuffissoCopia, Qt::CaseInsensitive)) {
                QFile::remove(percorso);
                continue;
            }
            const QString originale = percorso.chopped(SuffissoAccantonato.size());
            if (!elencato)
                QFile::remove(percorso);
            else if (!QFileInfo::exists(originale))
                QFile::rename(percorso, originale);
        }
    }
}

} // namespace OperazioniErogante
