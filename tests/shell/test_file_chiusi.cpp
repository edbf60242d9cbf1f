// A file of the data folder that this clerk's account may not open, or may read but not write, and something that
// is no file in an archive's place: the program's start, the employer's opening, a backup's compaction, an
// initialization and a save say so in words that name the file and what to do. Nothing is called damaged or missing,
// the setup function is not started, and the file stays as it was. The clerk is another account (this one, root, may
// open every file). The same for the exchange file's export into a folder the clerk may not write: the file asked for
// and why, nothing left there.

#include "attendance/SalvaPresenze.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "masterdata/AnagraficaErogante.h"
#include "platform/Percorsi.h"
#include "printing/PrnPrv.h"
#include "platform/PermessiCondivisi.h"
#include "schema/InizializzaArchivi.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AltroUtente.h"
#include "support/AmbienteProgramma.h"
#include "support/CartellaImmutabile.h"
#include "support/Fakes.h"
#include "support/PresaProva.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// In a child process, run as another account: the program's start on VARNEL_PROVA_PROGRAMMA's data folder, then
// (VARNEL_PROVA_MOMENTO) nothing more, the opening of employer 1 again, the clerk's pick of employer 1 in the code
// list of a program started on employer 2, the compaction of its attendance archive as a
// backup runs it, its "Totale" initialization, a save into VARNEL_PROVA_ARCHIVIO
// ("erogante": the employers database; "presenze": employer 1's attendance archive), the export of January 2026's
// exchange file through the Import/Export menu into the folder VARNEL_PROVA_CARTELLA, or January 2026's Libro Unico
// sheets of every worker through the print menu, or the two prints of employer 1's reasons. Prints what it was told
// after the start ("detto:", one box a line, its new lines as "|", then what the operation reported to its window),
// and "impostazione" where the setup function came up.
TEST(FiglioFileChiusi, DISABLED_Giornata)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    const QString momento = qEnvironmentVariable("VARNEL_PROVA_MOMENTO");
    // The setup function is the options dialog, modal: seen and given up.
    QTimer guardia;
    QObject::connect(&guardia, &QTimer::timeout, [] {
        if (QWidget* dialogo = QApplication::activeModalWidget(); dialogo && dialogo->inherits("KovFrmOptions")) {
            std::printf("impostazione\n");
            dialogo->close();
        }
    });
    guardia.start(20);
    // The pick starts on employer 2, to pick employer 1 from there.
    const bool scelta = momento == u"scelta"_s;
    std::unique_ptr<frmMain> principale = AvviaFinestraPrincipale(
        AnalizzaRigaComando(scelta ? QStringList{u"varnel"_s, u"PAGHE002"_s} : QStringList{u"varnel"_s}));
    // What an operation reports to its window, after the boxes.
    QStringList riportati;
    if (momento == u"apertura"_s) {
        Fake::messaggi().mostrati.clear();
        principale->Form_Requery();
    } else if (scelta) {
        // The clerk's pick of employer 1, the first of the code list, from the keyboard.
        principale->activateWindow();
        Fake::messaggi().mostrati.clear();
        auto* codici = trova<QComboBox>(principale->SelErog(), u"Cerca(0)"_s);
        codici->setFocus();
        Premi(codici, Qt::Key_Home);
        QApplication::processEvents();
    } else if (momento == u"compattazione"_s) {
        // As a backup compacts each archive.
        Fake::messaggi().mostrati.clear();
        (void)CompattaDatabase(DirDati, u"001ARC09"_s);
    } else if (momento == u"inizializzazione"_s) {
        // The "Totale" initialization of employer 1, as its window runs it; what the window says of it follows.
        Fake::messaggi().mostrati.clear();
        InizializzazioneArchivi op;
        op.ElencoErog = u"001"_s;
        InizializzazioneArchivi::Caselle caselle{};
        caselle[0] = true;
        (void)op.Esegui(
            caselle, {}, [](int) {}, [] {});
        riportati = op.Rifiuti + op.Falliti;
    } else if (momento == u"salvataggio"_s) {
        Fake::messaggi().mostrati.clear();
        if (qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO") == u"erogante"_s) {
            // As the employer's window saves.
            if (const Esito e = AnagraficaErogante::SalvaErogante(cnErog, 1, {{u"Debr"_s, u"Nuovo nome"_s}}, u"prova"_s,
                                                                  QDate(2026, 1, 15));
                !e)
                MostraErrore(0, e.errore());
        } else {
            RigaPresenze riga{u"1"_s, {}, {}, QStringList(31, QString())};
            riga.celle[0] = u"8"_s;
            (void)SalvaPresenzeMese(PercorsoArchivio(1, 9), u"01/2026"_s, {1}, 1, {riga}, nullptr);
        }
    } else if (momento == u"stampa"_s) {
        principale->SelPeriodo()->setPeriodo(u"2026/01"_s);   // picked as an item of the list
        Fake::messaggi().mostrati.clear();
        // The selection dialog is modal: every worker, then "&Ok".
        QTimer scelta;
        QObject::connect(&scelta, &QTimer::timeout, [&scelta] {
            QWidget* dialogo = QApplication::activeModalWidget();
            if (!dialogo || !dialogo->inherits("KovFrmSelDip"))
                return;
            scelta.stop();
            trova<QPushButton>(dialogo, u"cmdTutte"_s)->click();
            trova<QPushButton>(dialogo, u"cmdPulsanti(0)"_s)->click();
        });
        scelta.start(20);
        trovaAzione(principale.get(), u"mnuStampa(1)"_s)->trigger();
    } else if (momento == u"causali"_s) {
        // The two prints of his reasons, each as a click; a preview left open is reported.
        Fake::messaggi().mostrati.clear();
        for (const QString& voce : {u"mnuStampa(0)"_s, u"mnuStampa(4)"_s}) {
            trovaAzione(principale.get(), voce)->trigger();
            if (PrnPrv::aperta())
                riportati << u"anteprima di "_s + voce;
            PrnPrv::Chiudi();
        }
    } else if (momento == u"esportazione"_s) {
        principale->SelPeriodo()->setPeriodo(u"2026/01"_s);   // picked as an item of the list
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        Fake::dialoghi().rispondi(qEnvironmentVariable("VARNEL_PROVA_CARTELLA"));
        trovaAzione(principale.get(), u"mnuImpExp(0)"_s)->trigger();
    }
    guardia.stop();
    QStringList detti;
    for (const Servizi::Messaggio& m : std::as_const(Fake::messaggi().mostrati))
        detti << QString(m.testo).replace(u'\n', u'|');
    detti << riportati;
    std::printf("detto:\n%s\n", qPrintable(detti.join(u'\n')));
    principale->Esci();
    principale.reset();
}

namespace {

// What stands at a path, as far as a test can tell it apart: its kind, mode and owner, and a file's bytes or a
// link's target.
QString posto(const QString& percorso)
{
    struct stat s {};
    if (::lstat(QFile::encodeName(percorso).constData(), &s) != 0)
        return u"niente"_s;
    QString cosa = u"modo %1 utente %2 "_s.arg(s.st_mode, 0, 8).arg(s.st_uid);
    if (S_ISLNK(s.st_mode))
        return cosa + u"collegamento a "_s + QFile::symLinkTarget(percorso);
    if (S_ISDIR(s.st_mode))
        return cosa + u"cartella di "_s + QDir(percorso).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u',');
    if (!S_ISREG(s.st_mode))
        return cosa + u"speciale"_s;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return cosa + u"illeggibile"_s;
    return cosa + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
}

}   // namespace

class FileChiusi : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        archivio09 = QDir(dirDati()).filePath(u"001ARC09.mdb"_s);
        eroganti = QDir(dirDati()).filePath(u"ArchErog.mdb"_s);
        ASSERT_TRUE(QFile::copy(QDir(cartellaProgramma()).filePath(u"TirvoGen9.mdb"_s), archivio09));
    }

    // Everything of the test open to the other account: its program folder and the data folder are its own.
    void apriATutti()
    {
        for (const QString& p : {radice(), cartellaProgramma(), dirDati()})
            ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0777), 0) << p.toStdString();
        for (const QString& cartella : {cartellaProgramma(), dirDati()})
            for (const QString& f : QDir(cartella).entryList(QDir::Files | QDir::Hidden))
                ASSERT_EQ(::chmod(QFile::encodeName(QDir(cartella).filePath(f)).constData(), 0666), 0);
    }

    QString archivio09, eroganti;
};

// The employers database and the attendance archive closed to the clerk (0600 of another account) or readable only
// (0644), and a folder, a FIFO and a link to nothing in the attendance archive's place; at the start, at the
// employer's opening and at his pick in the code list, at a backup's compaction, at an initialization and at a save.
TEST_F(FileChiusi, AreSaidAsSuchAndLeftAsTheyAre)
{
    QString perche;
    const AltroUtente altro = AltroUtente::prepara(&perche);
    if (!altro)
        GTEST_SKIP() << perche.toStdString();
    // Employer 2, which the pick starts on.
    {
        Connessione erog = ApriConnessione(eroganti);
        ASSERT_TRUE(erog.esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, Euro) VALUES (2, 'Due', 'DUE', -1)"_s));
    }
    ASSERT_TRUE(CreaArchiviProva(2));
    {
        // Three workers the print's selection lists.
        Connessione cn04 = ApriConnessione(QDir(dirDati()).filePath(u"001ARC04.mdb"_s));
        Connessione cn05 = ApriConnessione(QDir(dirDati()).filePath(u"001ARC05.mdb"_s));
        for (const int codice : {1, 2, 3}) {
            ASSERT_TRUE(cn04.esegui(u"INSERT OR IGNORE INTO AnaDP (CodDipendente) VALUES (?)"_s, {codice}));
            ASSERT_TRUE(cn04.esegui(u"UPDATE AnaDP SET Cogd = 'ROSSI', Nomd = 'LUCA' WHERE CodDipendente = ?"_s,
                                    {codice}));
            ASSERT_TRUE(cn05.esegui(u"INSERT OR IGNORE INTO DateDP (CodDipendente) VALUES (?)"_s, {codice}));
        }
    }
    apriATutti();

    const auto modo = [](mode_t m) {
        return [m](const QString& p) { return ::chmod(QFile::encodeName(p).constData(), m) == 0; };
    };
    const auto sostituisci = [](std::function<bool(const QString&)> metti) {
        return [metti](const QString& p) { return QFile::remove(p) && metti(p); };
    };
    const auto cartella = sostituisci([](const QString& p) { return QDir().mkdir(p); });
    const auto fifo =
        sostituisci([](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0666) == 0; });
    const auto collegamento = sostituisci([](const QString& p) { return QFile::link(p + u".manca"_s, p); });
    const auto usare = [](const QString& p, const QString& cosa) {
        return u"Impossibile usare il file %1: %2. Non è stato modificato nulla: chiedere all'ufficio di controllare "
               u"che "
               u"cosa occupa quel nome nella cartella, poi riprovare."_s.arg(p, cosa);
    };
    const QString cartellaAlPosto = u"al suo posto c'è una cartella"_s;
    const QString specialeAlPosto = u"al suo posto c'è un file speciale, non un file ordinario"_s;
    const QString collegamentoAlPosto = u"è un collegamento a un file che non esiste"_s;

    const QString dati = dirDati();
    const struct Caso {
        const char* nome;
        QString file;   // the employers database, the attendance archive, or the data folder itself
        std::function<bool(const QString&)> metti;
        const char16_t* momento;
        QStringList detto;
    } casi[] = {
        {"employers database closed, start",
         eroganti,
         modo(0600),
         u"avvio",
         {PermessiCondivisi::TestoAccessoNegato(eroganti)}},
        // Another clerk's folder closed to this one: its files are not missing, nor is it a reason for the fallback.
        {"data folder closed, start", dati, modo(0700), u"avvio", {PermessiCondivisi::TestoAccessoNegato(eroganti)}},
        // The start's check of the archives writes into it.
        {"employers database read only, start",
         eroganti,
         modo(0644),
         u"avvio",
         {u"Errore: 70 - "_s + PermessiCondivisi::TestoScritturaNegata(eroganti)}},
        {"employers database read only, save",
         eroganti,
         modo(0644),
         u"salvataggio",
         {u"Errore: 70 - "_s + PermessiCondivisi::TestoScritturaNegata(eroganti)}},
        {"attendance closed, start",
         archivio09,
         modo(0600),
         u"avvio",
         {PermessiCondivisi::TestoAccessoNegato(archivio09)}},
        {"attendance closed, opening",
         archivio09,
         modo(0600),
         u"apertura",
         {PermessiCondivisi::TestoAccessoNegato(archivio09)}},
        // The clerk's pick opens the employer once: one box, whatever else of the opening meets the file.
        {"attendance closed, pick", archivio09, modo(0600), u"scelta", {PermessiCondivisi::TestoAccessoNegato(archivio09)}},
        {"attendance closed, save",
         archivio09,
         modo(0600),
         u"salvataggio",
         {PermessiCondivisi::TestoAccessoNegato(archivio09)}},
        // Said once for the employer, whatever the number of his workers; no word of pages after it.
        {"attendance closed, Libro Unico print",
         archivio09,
         modo(0600),
         u"stampa",
         {PermessiCondivisi::TestoAccessoNegato(archivio09)}},
        {"attendance closed, compaction",
         archivio09,
         modo(0600),
         u"compattazione",
         {u"Errore: 70 - "_s + PermessiCondivisi::TestoAccessoNegato(archivio09) + u"\nCompattazione database"_s}},
        {"attendance read only, compaction",
         archivio09,
         modo(0644),
         u"compattazione",
         {u"Errore: 70 - "_s + PermessiCondivisi::TestoScritturaNegata(archivio09) + u"\nCompattazione database"_s}},
        // The pick could not open it: each print of the reasons says so, naming it, and prints nothing.
        {"archive 04 closed, reason prints",
         QDir(dati).filePath(u"001ARC04.mdb"_s),
         modo(0600),
         u"causali",
         QStringList(2, u"Il file %1 non è stato aperto alla scelta dell'erogante: le causali non possono essere "
                        u"lette. Scegliere di nuovo l'erogante quando il file è di nuovo disponibile."_s
                            .arg(QDir(dati).filePath(u"001ARC04.mdb"_s)))},
        {"archive 04 read only, initialization",
         QDir(dati).filePath(u"001ARC04.mdb"_s),
         modo(0644),
         u"inizializzazione",
         {u"Erogante 001: "_s + PermessiCondivisi::TestoScritturaNegata(QDir(dati).filePath(u"001ARC04.mdb"_s))}},
        {"attendance read only, opening", archivio09, modo(0644), u"apertura", {}},
        {"attendance read only, save",
         archivio09,
         modo(0644),
         u"salvataggio",
         {u"Errore: 70 - "_s + PermessiCondivisi::TestoScritturaNegata(archivio09)}},
        {"folder, start", archivio09, cartella, u"avvio", {usare(archivio09, cartellaAlPosto)}},
        {"folder, save", archivio09, cartella, u"salvataggio", {usare(archivio09, cartellaAlPosto)}},
        {"fifo, opening", archivio09, fifo, u"apertura", {usare(archivio09, specialeAlPosto)}},
        {"fifo, save", archivio09, fifo, u"salvataggio", {usare(archivio09, specialeAlPosto)}},
        {"dangling link, start", archivio09, collegamento, u"avvio", {usare(archivio09, collegamentoAlPosto)}},
        {"dangling link, save", archivio09, collegamento, u"salvataggio", {usare(archivio09, collegamentoAlPosto)}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Kept outside the data folder, where the program sees nothing of it.
        const QString originale = QDir(radice()).filePath(QFileInfo(c.file).fileName());
        ASSERT_TRUE(c.file == dati || QFile::copy(c.file, originale));
        ASSERT_TRUE(c.metti(c.file));
        const QString prima = posto(c.file);
        const EsitoFiglio figlio = EseguiFiglio(
            u"FiglioFileChiusi.DISABLED_Giornata"_s,
            {{u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
             {u"VARNEL_PROVA_MOMENTO"_s, QString::fromUtf16(c.momento)},
             {u"VARNEL_PROVA_ARCHIVIO"_s, c.file == eroganti ? u"erogante"_s : u"presenze"_s},
             {u"TMPDIR"_s, radice()},
             {u"HOME"_s, radice()}},
            altro.lanciatore({u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s}), altro.programma());
        const qsizetype i = figlio.uscita.indexOf(u"detto:\n"_s);
        ASSERT_GE(i, 0) << figlio.uscita.toStdString();
        const QString detto = figlio.uscita.mid(i + 7).section(u"\n["_s, 0, 0).trimmed();
        QStringList attesi;
        for (const QString& t : c.detto)
            attesi << QString(t).replace(u'\n', u'|');
        EXPECT_EQ(detto.toStdString(), attesi.join(u'\n').toStdString()) << figlio.uscita.toStdString();
        EXPECT_FALSE(figlio.uscita.left(i).contains(u"impostazione"_s)) << figlio.uscita.toStdString();
        EXPECT_EQ(posto(c.file).toStdString(), prima.toStdString());
        // Put back for the next case.
        if (c.file == dati) {
            ASSERT_EQ(::chmod(QFile::encodeName(dati).constData(), 0777), 0);
            continue;
        }
        if (QFileInfo(c.file).isDir() && !QFileInfo(c.file).isSymLink())
            QDir(c.file).removeRecursively();
        QFile::remove(c.file);
        ASSERT_TRUE(QFile::rename(originale, c.file));
        ASSERT_EQ(::chmod(QFile::encodeName(c.file).constData(), 0666), 0);
    }
}

// The month's exchange file exported through the menu into a folder the clerk's account may not write: its mode
// refuses the account ("Permission denied"), its immutable flag refuses every account ("Operation not permitted"), or
// it lets only its owner replace the earlier export there (the sticky bit). The words name the file asked for and
// why, in the program's words; the folder is left as it was, with no file of the export in it.
TEST_F(FileChiusi, AnExportIntoAFolderClosedToTheClerkNamesTheFileAndLeavesNothing)
{
    QString perche;
    const AltroUtente altro = AltroUtente::prepara(&perche);
    // Without root the folder's mode refuses this account itself, in a child run as it.
    if (!altro && ::geteuid() == 0)
        GTEST_SKIP() << perche.toStdString();
    apriATutti();
    {
        Connessione cn = ApriConnessione(archivio09);
        ASSERT_TRUE(cn.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, tVmor, tVmgg, g03) "
                              "VALUES ('01/2026', 42, 1, 8, 0, '8')"_s));
    }

    const QString cartella = QDir(radice()).filePath(u"uscita"_s);
    const QString file = QDir(cartella).filePath(u"001LU-202601.txt"_s);
    const QString chiusa = u"accesso negato alla cartella %1: chiedere all'ufficio di dare al gruppo degli utenti del "
                           u"programma l'accesso in scrittura a questa cartella"_s.arg(cartella);
    const struct Caso {
        const char* nome;
        mode_t modo;        // the folder's
        bool immutabile;    // the folder's flag
        bool precedente;    // an earlier export there, of this (root) account
        bool altroUtente;   // only another account is refused
        QString causa;
    } casi[] = {
        {"mode", 0755, false, false, false, chiusa},
        {"mode, earlier export", 0755, false, true, false, chiusa},
        {"immutable", 0777, true, false, false, chiusa},
        {"sticky, earlier export of another account", 01777, false, true, true,
         u"il file 001LU-202601.txt che c'è già è di un altro utente, e la cartella %1 permette di sostituirlo solo a "
         u"lui: chiedere all'ufficio di toglierlo dalla cartella, oppure scegliere un'altra cartella"_s.arg(cartella)},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.altroUtente && !altro)
            continue;
        QDir(cartella).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(cartella));
        if (c.precedente) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("esportazione precedente\r\n");
            f.close();
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        }
        // Without another account, the folder refuses this one by its mode alone.
        ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), altro ? c.modo : c.modo & 0555), 0);
        const auto apri = qScopeGuard([&] { ::chmod(QFile::encodeName(cartella).constData(), 0777); });
        std::optional<CartellaImmutabile> fissa;
        if (c.immutabile && !fissa.emplace(cartella)) {
            std::printf("%s: il flag immutabile non si può dare alla cartella, caso saltato\n", c.nome);
            continue;
        }
        const QString prima = posto(cartella), primaFile = posto(file);
        const QMap<QString, QString> variabili{{u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
                                               {u"VARNEL_PROVA_MOMENTO"_s, u"esportazione"_s},
                                               {u"VARNEL_PROVA_CARTELLA"_s, cartella},
                                               {u"TMPDIR"_s, radice()},
                                               {u"HOME"_s, radice()}};
        const EsitoFiglio figlio =
            altro ? EseguiFiglio(u"FiglioFileChiusi.DISABLED_Giornata"_s, variabili,
                                 altro.lanciatore({u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s}),
                                 altro.programma())
                  : EseguiFiglio(u"FiglioFileChiusi.DISABLED_Giornata"_s, variabili);
        const qsizetype i = figlio.uscita.indexOf(u"detto:\n"_s);
        ASSERT_GE(i, 0) << figlio.uscita.toStdString();
        const QString detto = figlio.uscita.mid(i + 7).section(u"\n["_s, 0, 0).trimmed();
        EXPECT_EQ(detto.toStdString(),
                  (u"Si desidera veramente eseguire l'esportazione?|I dati esistenti verranno sovrascritti.\n"_s
                   + u"Errore: 75 - Impossibile creare il file %1: %2."_s.arg(file, c.causa))
                      .toStdString())
            << figlio.uscita.toStdString();
        EXPECT_EQ(posto(cartella).toStdString(), prima.toStdString());
        EXPECT_EQ(posto(file).toStdString(), primaFile.toStdString());
    }
}
