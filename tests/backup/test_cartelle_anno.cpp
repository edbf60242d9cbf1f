// The new year's data folder, the month folder and the year-end reset: their copies and resets on a program
// folder with several employers, run as plain operations and through the archive operations window.

#include "backup/AzzeramentoAnno.h"
#include "backup/CartelleAnno.h"
#include "backup/KovFrmDuplica.h"
#include "backup/OperazioniArchivi.h"
#include "controls/IOSelezione.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/Vb.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/ArchivioDanneggiato.h"
#include "support/Fakes.h"
#include "support/ImprontaArchivio.h"
#include "support/ProgressoFinto.h"
#include "support/Trova.h"
#include "support/PresaProva.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTest>

#include <functional>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using Servizi::Risposta;

namespace {

TEST(CartelleAnno, ProposalsSpaceAndSubfolders)
{
    // Each case gives a data folder and the folder proposed for the next year. A numeric last name
    // is incremented, including across a century (1999 to 2000). A name with no number, such as
    // Dati, becomes 1 beside it in the same parent.
    const struct {
        QString dati, atteso;
    } casi[] = {
        {u"/srv/paghe/2024"_s, u"/srv/paghe/2025"_s},
        {u"/srv/Dati"_s, u"/srv/1"_s},
        {u"/srv/paghe/1999"_s, u"/srv/paghe/2000"_s},
    };
    for (const auto& c : casi)
        EXPECT_EQ(CartelleAnno::PropostaNuovoAnno(c.dati), c.atteso) << c.dati.toStdString();

    CartelleAnno::ParametriCartella p;
    // 512 KiB needed is half a megabyte. necessarioMB formats it with a decimal comma, two
    // decimals and no leading zero, giving ",50".
    p.necessario = 512 * 1024;
    // Free space equal to the need plus MargineSpazio is just enough. One byte less, two lines
    // below, is already too little, so the margin is part of the threshold itself.
    p.libero = p.necessario + CartelleAnno::MargineSpazio;
    EXPECT_FALSE(p.spazioInsufficiente());
    EXPECT_EQ(p.necessarioMB(), u",50"_s);
    p.libero -= 1;
    EXPECT_TRUE(p.spazioInsufficiente());
    // 1536 MiB twice is 3072 MiB. It is written with a dot between thousands and a comma before
    // the two decimals: "3.072,00".
    p.libero = 1536.0 * 1024 * 1024 * 2;
    EXPECT_EQ(p.liberoMB(), u"3.072,00"_s);

    // The list holds fifteen names: the twelve months as a two-digit number and name, then the
    // thirteenth and fourteenth payments, then the yearly history folder, in that order.
    const QStringList sotto = CartelleAnno::SottoCartelleBackup(2026);
    ASSERT_EQ(sotto.size(), 15);
    EXPECT_EQ(sotto.first(), u"01-gennaio"_s);
    EXPECT_EQ(sotto.at(11), u"12-dicembre"_s);
    EXPECT_EQ(sotto.mid(12), (QStringList{u"13-Tredicesima"_s, u"14-Quattordicesima"_s, u"Storico annuale"_s}));
}

// Fixture with a program folder holding employers 5, 7 and 12 besides employer 1, which is already
// there, as codiciErog's expected lists show. SetUp opens the GEN and Erog connections with -1 and
// TearDown closes them with 0 in the reverse order.
class CartelleAnnoProgramma : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        ApriConnessioniGEN(-1);
        ApriConnessioneErog(-1);
        for (int codice : {5, 7, 12})
            aggiungiErogante(codice);
        stato.CartellaOrigine = DirDati;
        // ListaFile is worked out by CalcolaParametri for a new year on the data folder for
        // employer 1. The copy tests check the destination against this list, so it must be
        // computed after the employers are added.
        stato.ListaFile = CartelleAnno::CalcolaParametri(NuovoAnno, DirDati, 1, {}).file;
        // The "2027" path is only named here, not made. Tests that need an existing destination
        // create it themselves.
        nuova = QDir(cartellaProgramma()).filePath(u"2027"_s);
    }
    void TearDown() override
    {
        // Slots 5, 6 and 8 are set back to empty handlers. This undoes FinestraCartelle::SetUp,
        // which binds them, so no later test finds them bound.
        TabellaOperazioni::registra(5, NuovoAnno, {});
        TabellaOperazioni::registra(6, AzzeramentoAnno, {});
        TabellaOperazioni::registra(8, CartellaMese, {});
        // Any duplicate window still open is closed before the main window is released. The
        // DeferredDelete events are then flushed so widgets scheduled for deletion are gone before
        // their connections are closed below.
        if (KovFrmDuplica* f = KovFrmDuplica::aperta())
            f->close();
        principale_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FinestreDatiAperte = 0;
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
        AmbienteProgramma::TearDown();
    }
    // Adds an employer as a row in AnaErog, then creates its test archives in the data folder.
    void aggiungiErogante(int codice)
    {
        ASSERT_TRUE(cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags) VALUES (?, ?)"_s,
                                  {codice, u"Erogante %1"_s.arg(codice)}));
        ASSERT_TRUE(CreaArchiviProva(static_cast<short>(codice)));
    }
    // Lists files and subfolders together, sorted by name, so two listings of the same folder
    // compare equal.
    QStringList fileDi(const QString& cartella) const
    {
        return QDir(cartella).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Opens ArchErog.mdb in the given folder and collects the code of every employer row in
    // ascending order. The callback returns true so reading goes on after each row.
    QList<int> codiciErog(const QString& cartella) const
    {
        QList<int> codici;
        Connessione cn = ApriConnessione(QDir(cartella).filePath(u"ArchErog.mdb"_s));
        EXPECT_TRUE(cn.leggi(u"SELECT Codice FROM AnaErog ORDER BY Codice"_s, {}, [&](const QVariantList& r) {
            codici << r.value(0).toInt();
            return true;
        }));
        cn.chiudi();
        return codici;
    }

    // The fixture's own operation state and fake progress. The progress object records valore,
    // massimo and the phase texts the code sets.
    StatoOperazioniArchivi stato;
    ProgressoFinto progresso;
    QString nuova;
    std::unique_ptr<frmMain> principale_;
};

TEST_F(CartelleAnnoProgramma, ChosenEmployersAndEmployerOneAreCopiedAndTheEmployersPruned)
{
    // The choice string is read three digits per code, so "005012" selects employers 5 and 12.
    stato.LeggiElencoErog(u"005012"_s);
    stato.Scelte.sottocartelle = true;
    // The bar's size is the number of listed files. The later check that valore equals that size
    // shows each listed file advances the bar once, copied or skipped; employer 7's files are
    // skipped here.
    progresso.impostaBarra(static_cast<int>(stato.ListaFile.size()));
    // The destination is passed with a trailing separator. The last argument true asks for a new
    // year's folder rather than a month folder.
    ASSERT_TRUE(CartelleAnno::CreaNuovaCartella(stato, progresso, nuova + u'/', true));

    const QStringList presenti = fileDi(nuova);
    for (const QString& f : std::as_const(stato.ListaFile)) {
        // Every listed file except employer 7's must be there. Employer 1's files are copied even
        // though it is not in the choice.
        const bool atteso = !f.startsWith(u"007"_s);
        EXPECT_EQ(presenti.contains(f), atteso) << f.toStdString();
    }
    EXPECT_TRUE(presenti.contains(u"ArchErog.mdb"_s));
    for (const QString& sotto : CartelleAnno::SottoCartelleBackup(2026))
        EXPECT_TRUE(QFileInfo(QDir(nuova).filePath(sotto)).isDir()) << sotto.toStdString();
    // In the copy, ArchErog keeps employer 1 and the chosen employers. The source still lists all
    // four.
    EXPECT_EQ(codiciErog(nuova), (QList<int>{1, 5, 12}));
    EXPECT_EQ(codiciErog(DirDati), (QList<int>{1, 5, 7, 12}));
    EXPECT_EQ(progresso.valore, stato.ListaFile.size());
    EXPECT_EQ(progresso.fasi, (QStringList{u"Copia files in corso..."_s, u"Creazione delle sotto-cartelle"_s}));
    // No name left in the destination may end in '~'.
    for (const QString& f : presenti)
        EXPECT_FALSE(f.endsWith(u'~')) << f.toStdString();
}

TEST_F(CartelleAnnoProgramma, NoChoiceCopiesEveryEmployerAndKeepsThemAll)
{
    // "000" chooses no employer. As the expectations below show, that copies every employer and
    // keeps all four in the copy's ArchErog.
    stato.LeggiElencoErog(u"000"_s);
    stato.Scelte.sottocartelle = false;
    ASSERT_TRUE(CartelleAnno::CreaNuovaCartella(stato, progresso, nuova, false));
    for (const QString& f : std::as_const(stato.ListaFile))
        EXPECT_TRUE(QFileInfo::exists(QDir(nuova).filePath(f))) << f.toStdString();
    EXPECT_EQ(codiciErog(nuova), (QList<int>{1, 5, 7, 12}));
    // The destination holds exactly the listed files. With sottocartelle off, none of the backup
    // subfolders are made.
    EXPECT_EQ(fileDi(nuova).size(), stato.ListaFile.size());
}

TEST_F(CartelleAnnoProgramma, AFailureLeavesAnExistingDestinationAsItWas)
{
    // A folder standing where a database must go.
    ASSERT_TRUE(QDir().mkpath(QDir(nuova).filePath(u"005ARC05.mdb"_s)));
    ASSERT_TRUE(QFile::copy(QDir(DirDati).filePath(u"ArchErog.mdb"_s), QDir(nuova).filePath(u"ArchErog.mdb"_s)));
    Connessione vecchio = ApriConnessione(QDir(nuova).filePath(u"ArchErog.mdb"_s));
    ASSERT_TRUE(vecchio.esegui(u"DELETE FROM AnaErog WHERE Codice <> 1"_s));
    vecchio.chiudi();
    const QStringList prima = fileDi(nuova);
    const QByteArray erogPrima = contenuto(QDir(nuova).filePath(u"ArchErog.mdb"_s));

    stato.LeggiElencoErog(u"005"_s);
    stato.Scelte.sottocartelle = true;
    // Answering Si to the overwrite question lets the copy start. The copy then fails on the
    // folder named 005ARC05.mdb.
    Fake::messaggi().rispondi(Risposta::Si);
    EXPECT_FALSE(CartelleAnno::CreaNuovaCartella(stato, progresso, nuova, true));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"La cartella di destinazione esiste già!\nI files in essa contenuti verranno "
                                         "sovrascritti.\nSi desidera proseguire ugualmente?"_s);
    // The overwrite question's default button is No, so a plain Enter refuses.
    EXPECT_EQ(Fake::messaggi().mostrati.last().predefinita, Risposta::No);
    // Neither the set of names nor ArchErog's bytes may change after the failure.
    EXPECT_EQ(fileDi(nuova), prima);
    EXPECT_EQ(contenuto(QDir(nuova).filePath(u"ArchErog.mdb"_s)), erogPrima);
}

TEST_F(CartelleAnnoProgramma, RefusalsChangeNothing)
{
    stato.Scelte.sottocartelle = true;
    // Answered No: nothing is copied.
    ASSERT_TRUE(QDir().mkpath(nuova));
    // The destination exists but is empty. Answering No to the overwrite question leaves it empty.
    Fake::messaggi().rispondi(Risposta::No);
    EXPECT_FALSE(CartelleAnno::CreaNuovaCartella(stato, progresso, nuova, true));
    EXPECT_TRUE(fileDi(nuova).isEmpty());

    // The data folder itself, with a trailing separator: refused before any question.
    const QStringList prima = fileDi(DirDati);
    const QString erog = impronta(QDir(DirDati).filePath(u"ArchErog.mdb"_s));
    stato.LeggiElencoErog(u"005"_s);
    Fake::messaggi().mostrati.clear();
    // The destination is the data folder itself, written with a trailing '/'. It is still
    // recognised and refused with a single message, so no question is shown before it.
    EXPECT_FALSE(CartelleAnno::CreaNuovaCartella(stato, progresso, DirDati + u'/', true));
    EXPECT_EQ(Fake::messaggi().testi(),
              (QStringList{u"Impossibile creare la cartella o cartella di destinazione non valida."_s}));
    EXPECT_EQ(fileDi(DirDati), prima);
    EXPECT_EQ(impronta(QDir(DirDati).filePath(u"ArchErog.mdb"_s)), erog);
}

// A new folder that cannot be made keeps its refusal's line and names, on the next, the folder and why; what stands
// in its place stays as it was.
TEST_F(CartelleAnnoProgramma, AFolderThatCannotBeMadeIsNamedWithItsCause)
{
    // The parent "manca" does not exist, so this case's metti puts nothing in place and returns
    // true.
    const QString senzaPadre = QDir(cartellaProgramma()).filePath(u"manca/2027"_s);
    const struct Caso {
        const char* nome;
        QString cartella;
        std::function<bool(const QString&)> metti;
        bool domanda;   // something is there: the question whether to go on comes first
        QString causa;
    } casi[] = {
        {"missing parent", senzaPadre, [](const QString&) { return true; }, false,
         u"la cartella %1 non esiste"_s.arg(QFileInfo(senzaPadre).absolutePath())},
        {"file", nuova,
         [](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly);
         },
         true, u"al suo posto c'è un file"_s},
        {"fifo", nuova, [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; }, true,
         u"al suo posto c'è un file speciale, non un file ordinario"_s},
        {"dangling link", nuova, [](const QString& p) { return QFile::link(p + u".manca"_s, p); }, false,
         u"è un collegamento a un file che non esiste"_s},
    };
    stato.LeggiElencoErog(u"005"_s);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Clears what the previous case left at the shared path. This covers the regular file, the
        // FIFO and the link; a missing path is simply left missing.
        QFile::remove(c.cartella);
        ASSERT_TRUE(c.metti(c.cartella));
        const QFileInfo prima(c.cartella);
        Fake::messaggi().mostrati.clear();
        if (c.domanda)
            Fake::messaggi().rispondi(Risposta::Si);
        EXPECT_FALSE(CartelleAnno::CreaNuovaCartella(stato, progresso, c.cartella, true));
        // The refusal's fixed line comes first. The next line names the folder and its cause. For
        // the missing parent, the cause names the absolute path of the parent that is missing.
        EXPECT_EQ(Fake::messaggi().ultimo(),
                  u"Impossibile creare la cartella o cartella di destinazione non valida.\nCartella %1: %2."_s.arg(
                      c.cartella, c.causa));
        // Whatever stood at the path keeps its kind: a link stays a link, existence does not
        // change, and no folder is made in its place.
        EXPECT_EQ(QFileInfo(c.cartella).isSymLink(), prima.isSymLink());
        EXPECT_EQ(QFileInfo(c.cartella).exists(), prima.exists());
        EXPECT_FALSE(QFileInfo(c.cartella).isDir());
    }
    // Removes the link the last case left, so nuova is free again for TearDown.
    QFile::remove(nuova);
}

TEST_F(CartelleAnnoProgramma, ANewYearWithoutTheArchivesOfAValidDataFolderIsNotMade)
{
    // Employer 1's archive 07 missing from the source: the copy could not be a data folder.
    ASSERT_TRUE(QFile::remove(QDir(DirDati).filePath(u"001ARC07.mdb"_s)));
    stato.ListaFile = CartelleAnno::CalcolaParametri(NuovoAnno, DirDati, 1, {}).file;
    stato.Scelte.sottocartelle = true;
    EXPECT_FALSE(CartelleAnno::CreaNuovaCartella(stato, progresso, nuova, true));
    // The new year's refusal comes before anything is made, so not even the destination folder
    // exists.
    EXPECT_FALSE(QFileInfo::exists(nuova));
    // A month folder has no such need.
    EXPECT_TRUE(CartelleAnno::CreaNuovaCartella(stato, progresso, nuova, false));
}

// The check of the employers database before a new year's folder calls it damaged only on SQLite's code of damage:
// a read error, memory short, a file SQLite cannot open or another program holding it are said as what they are,
// in the program's words, and nothing is asked or made.
TEST_F(CartelleAnnoProgramma, TheEmployersDatabaseIsCalledDamagedOnlyWhenItIs)
{
    const QString erog = QDir(DirDati).filePath(u"ArchErog.mdb"_s);
    const QString illeggibile = u"Impossibile leggere l'archivio degli eroganti %1 (%2): il file non è stato "
                                u"modificato.\n\n%3"_s;
    const QString rete = u"Verificare la connessione alla cartella condivisa o il disco che la contiene, poi "
                         u"avviare di nuovo il programma."_s;
    struct Caso {
        const char* caso;
        std::function<void()> prepara;
        QString atteso;
    };
    // SQLite's temporary folder, as SQLite names it for a file it cannot open.
    AttesaArchivi::SimulaErroreLettura(u"ArchErog.mdb"_s, SQLITE_CANTOPEN, 0);
    const QString temporanea = QDir::toNativeSeparators(CartellaTemporaneaSqlite(erog));
    AttesaArchivi::SimulaErroreLettura({});
    // Declared outside the cases so the exclusive transaction opened by "held by another program"
    // lasts through CreaNuovoAnno. Each iteration closes it afterwards.
    Connessione altro;
    const Caso casi[] = {
        {"a read error",
         [] { AttesaArchivi::SimulaErroreLettura(u"ArchErog.mdb"_s, SQLITE_IOERR_READ, 4096); },
         illeggibile.arg(erog,
                         u"errore di lettura o scrittura del disco o della cartella condivisa che contiene il file "
                         u"ArchErog.mdb"_s,
                         rete)},
        {"no memory",
         [] { AttesaArchivi::SimulaErroreLettura(u"ArchErog.mdb"_s, SQLITE_NOMEM, 0); },
         illeggibile.arg(erog, u"memoria del computer insufficiente per leggere o scrivere il file ArchErog.mdb"_s,
                         u"Chiudere gli altri programmi aperti, poi avviare di nuovo il programma."_s)},
        {"a file SQLite cannot open",
         [] { AttesaArchivi::SimulaErroreLettura(u"ArchErog.mdb"_s, SQLITE_CANTOPEN, 0); },
         illeggibile.arg(erog,
                         u"impossibile aprire il file ArchErog.mdb o un file temporaneo nella cartella "_s
                             + temporanea,
                         rete)},
        {"held by another program",
         [&] {
             altro = ApriConnessione(erog);
             // BEGIN EXCLUSIVE takes SQLite's exclusive lock on ArchErog.mdb. CreaNuovoAnno then
             // meets the file as busy, and the message must say it is in use rather than damaged.
             ASSERT_TRUE(altro.esegui(u"BEGIN EXCLUSIVE"_s));
         },
         u"Archivio in uso da un altro utente: riprovare tra qualche istante.\nArchErog.mdb"_s},
        {"damaged", [&] { ArchivioDanneggiato::Danneggia(erog, ArchivioDanneggiato::Danno::IntestazioneGuasta); },
         u"L'archivio degli eroganti %1 è danneggiato: il file non è stato modificato.\n\nChiudere il programma e "
         u"avviarlo di nuovo: all'avvio l'archivio sarà riparato."_s.arg(erog)},
    };
    StatoOperazioniArchivi s;
    s.TipoOperazione = NuovoAnno;
    s.NumUtente = 1;
    s.CartellaOrigine = DirDati;
    s.ListaFile = stato.ListaFile;
    // The destination of a new year is read from slot 3 of percorso, the same slot the window
    // fills from txtPercorso(3).
    s.Scelte.percorso[3] = nuova;
    ContestoOperazione contesto{s, progresso};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.caso);
        Fake::messaggi().mostrati.clear();
        c.prepara();
        (void)CartelleAnno::CreaNuovoAnno(contesto);
        // The simulated error is cleared before comparing, so a failed expectation cannot leave it
        // active for the next case.
        AttesaArchivi::SimulaErroreLettura({});
        altro.chiudi();
        // All messages are joined with a visible separator, so an extra or missing box shows up in
        // the comparison. Each case expects exactly one text.
        EXPECT_EQ(Fake::messaggi().testi().join(u"\n--\n"_s).toStdString(), c.atteso.toStdString());
        EXPECT_FALSE(QFileInfo::exists(nuova));
    }
}

// The new folder made, the options that could not record it say which file SQLite failed on and what happened, in
// the program's words within the box's frame, never SQLite's English; the folder of work stays the old one.
TEST_F(CartelleAnnoProgramma, OptionsThatCannotRecordTheNewFolderAreNamedInTheProgramsWords)
{
    // Native separators are used because the error text is expected to contain the options
    // database's path in that form.
    const QString setup = QDir::toNativeSeparators(cnSetup.percorso());
    const struct {
        const char* caso;
        int codice;
        QString detto;
    } casi[] = {
        {"a read error", SQLITE_IOERR_READ, u"Errore di lettura o scrittura del disco o della cartella condivisa"_s},
        {"no memory", SQLITE_IOERR_NOMEM, u"Memoria del computer insufficiente"_s},
    };
    const QString origine = DirDati;
    StatoOperazioniArchivi s;
    s.TipoOperazione = NuovoAnno;
    s.NumUtente = 1;
    s.CartellaOrigine = DirDati;
    s.ListaFile = stato.ListaFile;
    s.Scelte.percorso[3] = nuova;
    ContestoOperazione contesto{s, progresso};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        Fake::messaggi().mostrati.clear();
        // The test needs two boxes in all: the first is answered Si, and the last holds the error
        // checked below.
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        // The destination left by the previous case is removed, so each case makes the new folder
        // again.
        QDir(nuova).removeRecursively();
        // The simulated error hits only the options database file. The copy of the new folder can
        // therefore finish before the options fail to record it.
        AttesaArchivi::SimulaErroreLettura(QFileInfo(setup).fileName(), c.codice, 0);
        (void)CartelleAnno::CreaNuovoAnno(contesto);
        AttesaArchivi::SimulaErroreLettura({});
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 2) << Fake::messaggi().testi().join(u"\n--\n"_s).toStdString();
        const QString testo = Fake::messaggi().ultimo();
        // The text keeps the "Error … in procedure CreaNuovoAnno of Form KovFrmDuplica" frame
        // around the Italian description. None of SQLite's English phrases may appear in it.
        EXPECT_TRUE(testo.startsWith(u"Error "_s)) << testo.toStdString();
        EXPECT_TRUE(testo.endsWith(u") in procedure CreaNuovoAnno of Form KovFrmDuplica"_s)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(setup)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(c.detto)) << testo.toStdString();
        for (const QString& inglese : {u"disk I/O error"_s, u"out of memory"_s, u"unable to open"_s})
            EXPECT_FALSE(testo.contains(inglese, Qt::CaseInsensitive)) << testo.toStdString();
        // After the failure DirDati still names the source folder, so the program keeps working on
        // the old year.
        EXPECT_EQ(DirDati, origine);
    }
}

// --- Through the window ---------------------------------------------------------------------------------------

class FinestraCartelle : public CartelleAnnoProgramma {
protected:
    void SetUp() override
    {
        CartelleAnnoProgramma::SetUp();
        // Binds slots 5, 6 and 8 to the real operations. The window's buttons cmdPulsanti(5), (6)
        // and (8) then run them.
        TabellaOperazioni::registra(5, NuovoAnno, CartelleAnno::CreaNuovoAnno);
        TabellaOperazioni::registra(6, AzzeramentoAnno, AzzeramentoAnnuale::AzzeramentoAnnoPrecedente);
        TabellaOperazioni::registra(8, CartellaMese, CartelleAnno::CreaCartellaMese);
        // Employer 1 is made the connected employer, and its ERO connections are opened for the
        // window to use.
        CodErogConnesso = 1;
        EXPECT_TRUE(ApriConnessioniERO(-1));
    }
    KovFrmDuplica* apri(int tipo)
    {
        // Takes the window from KovFrmDuplica::finestra and sets it up for the given operation.
        // Queued events run before the caller reads any widget.
        f_ = KovFrmDuplica::finestra();
        f_->Init(tipo);
        QApplication::processEvents();
        return f_;
    }
    template <typename T = QWidget>
    T* w(const QString& nome) const
    {
        return trova<T>(f_, nome);
    }
    void premi(const QString& nome) const
    {
        // A real mouse click, followed by processing queued events, so work queued by the click is
        // done before the checks.
        QTest::mouseClick(w<QAbstractButton>(nome), Qt::LeftButton);
        QApplication::processEvents();
    }
    KovFrmDuplica* f_ = nullptr;
};

TEST_F(FinestraCartelle, NewYearSwitchesTheDataFolderAndOffersTheReset)
{
    apri(NuovoAnno);
    // The window shows employer 1 and the current data folder. It proposes the next year's folder
    // and keeps lblNY(4) hidden.
    EXPECT_EQ(w<QLabel>(u"lblNY(5)"_s)->text(), u"1"_s);
    EXPECT_EQ(w<QLabel>(u"lblNY(6)"_s)->text(), DirDati);
    EXPECT_EQ(w<QLineEdit>(u"txtPercorso(3)"_s)->text(), CartelleAnno::PropostaNuovoAnno(DirDati));
    EXPECT_FALSE(w(u"lblNY(4)"_s)->isVisibleTo(f_));
    EXPECT_TRUE(w(u"cmdPulsanti(5)"_s)->isEnabled());
    const QString vecchia = DirDati;

    w<QLineEdit>(u"txtPercorso(3)"_s)->setText(nuova);
    // Answers are consumed in order. The first Si confirms the creation, and the second accepts
    // the reset offered after it.
    Fake::messaggi().rispondi(Risposta::Si);   // create?
    Fake::messaggi().rispondi(Risposta::Si);   // reset now?
    premi(u"cmdPulsanti(5)"_s);

    // After success the program switches to the new folder. DirDati, the Erog and ARC04
    // connections, and user 1's DirDati in Opzioni all point into it.
    EXPECT_EQ(DirDati, nuova);
    EXPECT_EQ(QFileInfo(cnErog.percorso()).absolutePath(), nuova);
    ASSERT_TRUE(cnARC04.aperta());
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).absolutePath(), nuova);
    auto rs = GetADOrs(u"SELECT DirDati FROM Opzioni WHERE IDUtente = 1"_s, cnSetup);
    ASSERT_TRUE(rs);
    EXPECT_EQ((*rs)[u"DirDati"_s].toString(), nuova);
    EXPECT_EQ(Fake::messaggi().mostrati.at(1).testo,
              u"Operazioni eseguite.\nAttenzione: la cartella di lavoro corrente è: %1\nSi desidera eseguire "
              "l'azzeramento dei dati dell'anno precedente?"_s.arg(nuova));
    // Accepting the reset turns the same window into the reset operation, with its button 6 shown.
    EXPECT_EQ(f_->stato().TipoOperazione, AzzeramentoAnno);
    EXPECT_EQ(f_->windowTitle(), u"Azzeramento dati Anno Prececente"_s);
    EXPECT_TRUE(w(u"cmdPulsanti(6)"_s)->isVisibleTo(f_));
    // The old folder still holds employer 7's files, so the new year copies the data and does not
    // move it.
    EXPECT_TRUE(QFileInfo::exists(QDir(vecchia).filePath(u"007ARC04.mdb"_s)));
}

TEST_F(FinestraCartelle, NewYearAnsweredNoOnAnExistingFolderKeepsTheOldOne)
{
    apri(NuovoAnno);
    ASSERT_TRUE(QDir().mkpath(nuova));
    const QString vecchia = DirDati;
    w<QLineEdit>(u"txtPercorso(3)"_s)->setText(nuova);
    // Si answers the opening question as in the test above. No refuses writing into the existing
    // folder, and the window then reports the copy as not done.
    Fake::messaggi().rispondi(Risposta::Si);
    Fake::messaggi().rispondi(Risposta::No);
    premi(u"cmdPulsanti(5)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Errori durante la copia o copia non eseguita!"_s);
    EXPECT_EQ(DirDati, vecchia);
    EXPECT_TRUE(fileDi(nuova).isEmpty());
    auto rs = GetADOrs(u"SELECT DirDati FROM Opzioni WHERE IDUtente = 1"_s, cnSetup);
    // The stored folder is compared after converting separators, because Opzioni may hold it in
    // native form.
    EXPECT_EQ(QDir::fromNativeSeparators((*rs)[u"DirDati"_s].toString()), vecchia);
    EXPECT_EQ(f_->stato().TipoOperazione, NuovoAnno);
}

TEST_F(FinestraCartelle, MonthFolderNeedsAMonthAndChangesNoState)
{
    apri(CartellaMese);
    EXPECT_TRUE(w<QLineEdit>(u"txtPercorso(3)"_s)->text().isEmpty());
    // With no month chosen, pressing button 8 shows only the request for the month and starts no
    // copy.
    premi(u"cmdPulsanti(8)"_s);
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{u"Specificare la mensilità!"_s}));

    auto* mese = w<QComboBox>(u"M2"_s);
    // Index 2 is the third month. The proposal becomes "Elaborazione-03" inside the current data
    // folder. M2_Click is called directly to run what choosing a month does.
    mese->setCurrentIndex(2);
    f_->M2_Click();
    const QString cartella = QDir(DirDati).filePath(u"Elaborazione-03"_s);
    EXPECT_EQ(w<QLineEdit>(u"txtPercorso(3)"_s)->text(), cartella);
    const QString vecchia = DirDati;
    Fake::messaggi().rispondi(Risposta::Si);
    premi(u"cmdPulsanti(8)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Operazioni eseguite."_s);
    // A month folder does not change the folder of work. It copies all four employers and makes
    // none of the backup subfolders.
    EXPECT_EQ(DirDati, vecchia);
    EXPECT_EQ(codiciErog(cartella), (QList<int>{1, 5, 7, 12}));
    for (const QString& sotto : CartelleAnno::SottoCartelleBackup(2026))
        EXPECT_FALSE(QFileInfo::exists(QDir(cartella).filePath(sotto)));
}

// --- Year-end reset ------------------------------------------------------------------------------------------

class Azzeramento : public FinestraCartelle {
protected:
    void SetUp() override
    {
        FinestraCartelle::SetUp();
        // Employers 1, 5 and 7 get non-zero counters and fields in AnaErog and a NumeriLibroUnico
        // row. Their ARC04 gets addresses, four TabINAIL rows and a TabO1M row, and their ARC05
        // gets two NumDP05 rows. Every field the reset must clear or carry therefore starts with a
        // value.
        for (int codice : {1, 5, 7}) {
            ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET Ct15 = 3, n01 = 4, n05 = 5, n11 = 6, N12 = 7, n03 = 10, "
                                      "D01 = '2026-03-01', S01 = 'x', S12 = 'y' WHERE Codice = ?"_s,
                                      {codice}));
            ASSERT_TRUE(cnErog.esegui(u"INSERT INTO NumeriLibroUnico (Numced, Codice) VALUES (1, ?)"_s, {codice}));
            Connessione a04 = ApriConnessione(PercorsoArchivio(codice, 4));
            ASSERT_TRUE(a04.esegui(u"UPDATE AnaDP SET indd = 'Via A', cmre = 'Roma', Indd31 = 'Via B', "
                                   "Cmre31 = 'Milano', Pcf1 = 'p', m1 = 'm'"_s));
            // Comparing descrizione() with an empty string shows the database's error text if the
            // insert fails. TabINAIL's fourth row has nulls, so the reset also meets empty values.
            ASSERT_EQ(a04.esegui(u"INSERT INTO TabINAIL (Codice, DT00, ND35, ND44, ND01, AL00, TX03) "
                                 "VALUES (1, '01/01/2026', 3, 5, 9, 2, 'S'), (2, '01/01/2026', 7, 0, 9, 2, 'S'), "
                                 "(3, '01/01/2026', 0, 0, 9, 2, 'S'), (4, NULL, NULL, NULL, 9, 2, 'S')"_s)
                          .descrizione(),
                      QString());
            ASSERT_TRUE(a04.esegui(u"INSERT INTO TabO1M (Nuri, CodDipendente) VALUES (1, 1)"_s));
            a04.chiudi();
            Connessione a05 = ApriConnessione(PercorsoArchivio(codice, 5));
            ASSERT_EQ(a05.esegui(u"DELETE FROM NumDP05"_s).descrizione(), QString());
            // The two DP1104 values add up to 6.5, the value n02 is expected to hold after the
            // reset. 6.5 minus n03's 10 gives the -3.5 expected in n04.
            ASSERT_TRUE(a05.esegui(u"INSERT INTO NumDP05 (CodDipendente, DP1104) VALUES (1, 2.5), (2, 4)"_s));
            a05.chiudi();
            for (int numero : {24, 77}) {
                // The name is the employer code padded to three digits, then ARC and the number.
                // For employer 1 and 24 this gives "001ARC24.mdb". Existing files are left as they
                // are.
                QFile f(QDir(DirDati).filePath(u"%1ARC%2.mdb"_s.arg(codice, 3, 10, QChar(u'0')).arg(numero)));
                if (!f.exists()) {
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                }
            }
        }
        // Employer 5 is left without ARC77, so the reset must cope with one of these files
        // missing.
        QFile::remove(QDir(DirDati).filePath(u"005ARC77.mdb"_s));
    }
    // Opens the database at the given path and returns the first row of the query, or an empty
    // list when there is none. The callback returns false after storing the row.
    QVariantList riga(const QString& percorso, const QString& sql)
    {
        Connessione cn = ApriConnessione(percorso);
        QVariantList valori;
        EXPECT_TRUE(cn.leggi(sql, {}, [&](const QVariantList& r) {
            valori = r;
            return false;
        }));
        cn.chiudi();
        return valori;
    }
    QString bak() const
    {
        // The backup folder under BakFiles where the reset is expected to move the ARC24 and ARC77
        // files.
        return QDir(Percorsi::CartellaProgramma()).filePath(u"BakFiles/Azzeramento-20260115-100000"_s);
    }
};

TEST_F(Azzeramento, ResetsTheChosenEmployersInListOrder)
{
    apri(AzzeramentoAnno);
    premi(u"cmdPulsanti(6)"_s);
    // Pressing the button with nothing selected shows only this message and resets nothing.
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{u"Nessun erogante selezionato!"_s}));

    StatoOperazioniArchivi s;
    s.TipoOperazione = AzzeramentoAnno;
    // The choice "005001" keeps its order. The confirmation lists "005, 001" as chosen, not
    // sorted.
    s.LeggiElencoErog(u"005001"_s);
    ContestoOperazione contesto{s, progresso};
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Risposta::Si);
    ASSERT_TRUE(AzzeramentoAnnuale::AzzeramentoAnnoPrecedente(contesto));
    EXPECT_EQ(progresso.massimo, 3);
    EXPECT_EQ(progresso.valore, 2);
    EXPECT_EQ(Fake::messaggi().testi(),
              (QStringList{u"Si desidera veramente azzerare i dati dell'anno precedente degli eroganti 005, 001 nella "
                           "cartella %1?"_s.arg(DirDati),
                           u"Operazioni eseguite."_s}));

    for (int codice : {1, 5}) {
        // After the reset the counters are zero, D01 is null and S01 and S12 are empty. n02 and
        // n04 hold the values worked out from the rows set up in SetUp.
        const QVariantList e = riga(PathArchErog, u"SELECT Ct15, n01, n05, n11, N12, D01, S01, S12, n02, n04 FROM "
                                                  "AnaErog WHERE Codice = %1"_s.arg(codice));
        EXPECT_EQ(e.mid(0, 5), (QVariantList{0, 0, 0, 0, 0}));
        EXPECT_TRUE(e.at(5).isNull());
        EXPECT_EQ(e.at(6).toString(), QString());
        EXPECT_EQ(e.at(7).toString(), QString());
        EXPECT_DOUBLE_EQ(e.at(8).toDouble(), 6.5);
        EXPECT_DOUBLE_EQ(e.at(9).toDouble(), -3.5);
        EXPECT_TRUE(riga(PathArchErog, u"SELECT * FROM NumeriLibroUnico WHERE Codice = %1"_s.arg(codice)).isEmpty());

        const QString p04 = PercorsoArchivio(codice, 4);
        // The 31 December address becomes current. The previous current address goes into InddAP
        // and CmreAP, Indd31AP keeps a copy of Indd31, and Pcf1 and m1 are emptied.
        EXPECT_EQ(riga(p04, u"SELECT indd, cmre, InddAP, CmreAP, Indd31AP, Cmre31AP, Indd31, Pcf1, m1 FROM AnaDP"_s),
                  (QVariantList{u"Via B"_s, u"Milano"_s, u"Via A"_s, u"Roma"_s, u"Via B"_s, u"Milano"_s, u"Via B"_s,
                                QString(), QString()}));
        EXPECT_TRUE(riga(p04, u"SELECT * FROM TabO1M"_s).isEmpty());
        // The reset leaves -1 in ControlloStato's F8 and empties TabO1M.
        EXPECT_EQ(riga(p04, u"SELECT F8 FROM ControlloStato"_s).value(0).toInt(), -1);
        // 5 -> 5 carried, 7/0 untouched, 0/0 and Null/Null cleared.
        const struct {
            int codice;
            QVariantList atteso;
        } inail[] = {
            {1, {u" "_s, 5.0, 0.0, 0.0, 0.0, QString()}},
            {2, {u"01/01/2026"_s, 7.0, 0.0, 9.0, 2.0, u"S"_s}},
            {3, {u" "_s, 0.0, 0.0, 0.0, 0.0, QString()}},
            {4, {u" "_s, 0.0, 0.0, 0.0, 0.0, QString()}},
        };
        for (const auto& r : inail) {
            const QVariantList v =
                riga(p04, u"SELECT DT00, ND35, ND44, ND01, AL00, TX03 FROM TabINAIL WHERE Codice = %1"_s.arg(r.codice));
            // Every column is compared as text, so the row's Null, zero and blank values are
            // checked in one way.
            ASSERT_EQ(v.size(), r.atteso.size());
            for (int i = 0; i < v.size(); ++i)
                EXPECT_EQ(v.at(i).toString(), r.atteso.at(i).toString())
                    << codice << " row " << r.codice << " col " << i;
        }
        // Neither ARC24 nor ARC77 may remain in the data folder for a reset employer.
        for (int numero : {24, 77})
            EXPECT_FALSE(QFileInfo::exists(
                QDir(DirDati).filePath(u"%1ARC%2.mdb"_s.arg(codice, 3, 10, QChar(u'0')).arg(numero))));
    }
    // Moved aside, not deleted; employer 5 had no ARC77.
    EXPECT_EQ(fileDi(bak()), (QStringList{u"001ARC24.mdb"_s, u"001ARC77.mdb"_s, u"005ARC24.mdb"_s}));
    // Employer 7 was not chosen.
    EXPECT_EQ(riga(PathArchErog, u"SELECT Ct15 FROM AnaErog WHERE Codice = 7"_s).value(0).toInt(), 3);
}

// A reset carries the current address into last year's columns: run twice on the same data it would carry the 31
// December address over the kept one. The archive records the year the data go into, taken from the latest
// attendance month stored (from today without one): the name of the folder and the day of the run do not decide.
TEST_F(Azzeramento, ASecondResetOfTheSameDataChangesNothingANewerYearsRuns)
{
    const QString dati = DirDati;
    // Two more folders: one whose name has no year, and one named after a later year. Each is made
    // from the folder of the step before, the first time a step uses it.
    const QString nuovo = QDir(cartellaProgramma()).filePath(u"paghe/Nuovo"_s);
    const QString conAnno = QDir(cartellaProgramma()).filePath(u"paghe/2030"_s);
    const QString domanda = u"Si desidera veramente azzerare i dati dell'anno precedente degli eroganti %1 nella "
                            "cartella %2?"_s;
    const QString fatto = u"Operazioni eseguite."_s;
    const struct {
        const char* nome;
        QString cartella;   // made as a copy of the folder before when missing
        QDate oggi;
        QString mese;       // a month of attendance added for employer 1 (employer 5 has none)
        QString elenco;
        QStringList messaggi;
        bool azzerato1, azzerato5;   // employer 1's and 5's archives changed
        QString indirizzoAP;         // employer 1's address kept for last year
    } passi[] = {
        {"in January on the data up to December", dati, {2027, 1, 12}, u"12/2026"_s, u"001"_s,
         {domanda.arg(u"001"_s, dati), fatto}, true, false, u"Via A"_s},
        {"again after January was entered", dati, {2027, 2, 5}, u"01/2027"_s, u"001"_s,
         {u"Azzeramento già eseguito per l'anno 2027."_s}, false, false, u"Via A"_s},
        {"one of two done", dati, {2027, 2, 5}, {}, u"001005"_s,
         {u"Azzeramento già eseguito per l'anno 2027.\nEroganti: 001"_s, domanda.arg(u"005"_s, dati), fatto}, false,
         true, u"Via A"_s},
        {"both done", dati, {2027, 3, 1}, {}, u"005001"_s,
         {u"Azzeramento già eseguito per l'anno 2027.\nEroganti: 005, 001"_s}, false, false, u"Via A"_s},
        // The next year's folder prepared in December, under a name without a year.
        {"in December on the year's data", nuovo, {2027, 12, 20}, u"11/2027"_s, u"001005"_s,
         {domanda.arg(u"001, 005"_s, nuovo), fatto}, true, true, u"Via B"_s},
        {"again in January", nuovo, {2028, 1, 10}, {}, u"005001"_s,
         {u"Azzeramento già eseguito per l'anno 2028.\nEroganti: 005, 001"_s}, false, false, u"Via B"_s},
        {"a copy named after another year", conAnno, {2028, 1, 10}, {}, u"001"_s,
         {u"Azzeramento già eseguito per l'anno 2028."_s}, false, false, u"Via B"_s},
    };
    // Steps run in order on the same files, so each one starts from what the previous step left.
    // prima remembers the folder to copy from.
    QString prima = dati;
    for (const auto& p : passi) {
        SCOPED_TRACE(p.nome);
        if (!QFileInfo::exists(p.cartella)) {
            // A copy of the folder as the new year's folder makes it.
            ASSERT_TRUE(QDir().mkpath(p.cartella));
            for (const QString& f : QDir(prima).entryList({u"*.mdb"_s}, QDir::Files))
                ASSERT_TRUE(QFile::copy(QDir(prima).filePath(f), QDir(p.cartella).filePath(f)));
        }
        prima = p.cartella;
        DirDati = p.cartella;
        // The fake clock sets today for each step. The year is taken from today only when the
        // employer has no attendance month stored.
        Fake::orologio().ora = QDateTime(p.oggi, QTime(10, 0));
        // The month is stored in employer 1's ARC09, copied from the template when missing. For
        // example, 12/2026 gives the year 2027 and 11/2027 gives 2028.
        if (!p.mese.isEmpty()) {
            if (!QFileInfo::exists(PercorsoArchivio(1, 9))) {
                ASSERT_TRUE(CopiaModelloProva(1, 9));
            }
            Connessione a09 = ApriConnessione(PercorsoArchivio(1, 9));
            ASSERT_TRUE(a09.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, g01) VALUES (?, 1, 1, '8')"_s,
                                   {p.mese}));
            a09.chiudi();
        }
        // Byte copies taken before the run show whether each employer's ARC04 was written.
        const QByteArray prima1 = contenuto(PercorsoArchivio(1, 4)), prima5 = contenuto(PercorsoArchivio(5, 4));
        const QByteArray erogPrima = contenuto(QDir(DirDati).filePath(u"ArchErog.mdb"_s));

        StatoOperazioniArchivi s;
        s.TipoOperazione = AzzeramentoAnno;
        s.LeggiElencoErog(p.elenco);
        ContestoOperazione contesto{s, progresso};
        Fake::messaggi().mostrati.clear();
        // Exactly one Si is queued for the confirmation. The queue is cleared afterwards so an
        // unused answer cannot answer a box in the next step.
        Fake::messaggi().risposte = {Risposta::Si};
        ASSERT_TRUE(AzzeramentoAnnuale::AzzeramentoAnnoPrecedente(contesto));
        Fake::messaggi().risposte.clear();

        EXPECT_EQ(Fake::messaggi().testi(), p.messaggi);
        EXPECT_EQ(contenuto(PercorsoArchivio(1, 4)) != prima1, p.azzerato1);
        EXPECT_EQ(contenuto(PercorsoArchivio(5, 4)) != prima5, p.azzerato5);
        // When neither employer is reset, ArchErog must not be written either, so a refusal
        // changes no byte.
        if (!p.azzerato1 && !p.azzerato5) {
            EXPECT_EQ(contenuto(QDir(DirDati).filePath(u"ArchErog.mdb"_s)), erogPrima);
        }
        // After the first reset InddAP holds Via A and the current address becomes Via B. The
        // December reset then carries Via B, so a repeat in the same year would have overwritten
        // the kept Via A.
        EXPECT_EQ(riga(PercorsoArchivio(1, 4), u"SELECT InddAP, Indd31AP, indd FROM AnaDP"_s),
                  (QVariantList{p.indirizzoAP, u"Via B"_s, u"Via B"_s}));
    }
    DirDati = dati;
}

TEST(AzzeramentoAnnuale, TheYearOfAResetIsTheYearItsDataGoInto)
{
    // Months from January to June count toward their own year, and months from July onward toward
    // the next. December 2026 therefore gives 2027, and July 2027 gives 2028.
    const struct {
        QDate mese;
        int anno;
    } casi[] = {
        {{2026, 12, 1}, 2027}, {{2027, 1, 1}, 2027}, {{2027, 6, 1}, 2027},
        {{2027, 7, 1}, 2028}, {{2027, 11, 1}, 2028}, {{2027, 12, 31}, 2028},
    };
    for (const auto& c : casi)
        EXPECT_EQ(AzzeramentoAnnuale::AnnoAzzeramento(c.mese), c.anno) << c.mese.toString().toStdString();
}

TEST_F(Azzeramento, AFailingEmployerStaysAsItWasAndLeavesTheChoice)
{
    // Creates empty ARC24 and ARC77 files for employers 5 and 12. The QFile is destroyed at the
    // end of the statement, which closes it.
    for (const QString& f : {u"005ARC24.mdb"_s, u"012ARC24.mdb"_s, u"012ARC77.mdb"_s})
        QFile(QDir(DirDati).filePath(f)).open(QIODevice::WriteOnly);
    Connessione a04 = ApriConnessione(PercorsoArchivio(5, 4));
    // The trigger aborts any delete from employer 5's TabO1M, so that employer's reset fails
    // partway through.
    ASSERT_TRUE(
        a04.esegui(u"CREATE TRIGGER blocca BEFORE DELETE ON TabO1M BEGIN SELECT RAISE(ABORT, 'bloccato'); END"_s));
    a04.chiudi();
    // Byte copies of employer 5's ARC04 and ARC05 and employer 12's ARC04 show afterwards that
    // none was written.
    const QByteArray arc04 = contenuto(PercorsoArchivio(5, 4)), arc05 = contenuto(PercorsoArchivio(5, 5));
    const QByteArray arc04d = contenuto(PercorsoArchivio(12, 4));

    apri(AzzeramentoAnno);
    auto* lista = w<IOSelezione>(u"IOSel"_s);
    // The selection is 001, 005, 012. Employer 5 fails, and the summary box reports it together
    // with employer 1, already reset.
    lista->setElencoErog(u"001005012"_s);
    Fake::messaggi().rispondi(Risposta::Si);
    premi(u"cmdPulsanti(6)"_s);

    const QString box = Fake::messaggi().ultimo();
    EXPECT_TRUE(box.contains(u"Operazione non eseguita correttamente!"_s)) << box.toStdString();
    EXPECT_TRUE(box.contains(u"Erogante 005: nessun dato modificato."_s)) << box.toStdString();
    EXPECT_TRUE(box.contains(u"Eroganti già azzerati (tolti dalla selezione): 001"_s)) << box.toStdString();
    // Employer 1 reset, 5 as before in its three databases, 12 untouched.
    EXPECT_EQ(riga(PathArchErog, u"SELECT Ct15 FROM AnaErog WHERE Codice = 1"_s).value(0).toInt(), 0);
    EXPECT_EQ(riga(PathArchErog, u"SELECT Ct15 FROM AnaErog WHERE Codice = 5"_s).value(0).toInt(), 3);
    EXPECT_EQ(contenuto(PercorsoArchivio(5, 4)), arc04);
    EXPECT_EQ(contenuto(PercorsoArchivio(5, 5)), arc05);
    EXPECT_EQ(contenuto(PercorsoArchivio(12, 4)), arc04d);
    // The failed employer's ARC24 stays in the data folder, as do employer 12's files. Only
    // employer 1's were moved aside.
    EXPECT_TRUE(QFileInfo::exists(QDir(DirDati).filePath(u"005ARC24.mdb"_s)));
    EXPECT_TRUE(QFileInfo::exists(QDir(DirDati).filePath(u"012ARC77.mdb"_s)));
    EXPECT_FALSE(QFileInfo::exists(QDir(DirDati).filePath(u"001ARC24.mdb"_s)));
    // A second press must not reset employer 1 twice.
    EXPECT_EQ(lista->ElencoErog(), u"005012"_s);
}

} // namespace
