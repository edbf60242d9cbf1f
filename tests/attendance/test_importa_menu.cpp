// The import items as the user meets them: Import/Export of the started program on employer 1 of a fresh program
// folder, the question answered, the file picked, the month read back from the archive.

#include "controls/IOSelPeriodo.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "shell/MenuLaterale.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/ImprontaArchivio.h"
#include "support/Trova.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

// Fixture: each test starts with the main window open for employer 1, period April 2024, reason 1
// in the TabCauPre table of archive 04, and an import file holding one record.
class MenuImportazione : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        // The period is set before any import, so the month read back is April 2024 (Peri
        // '04/2024').
        principale_->SelPeriodo()->setPeriodo(u"202404"_s);
        esegui(u"001ARC04.mdb"_s, u"INSERT INTO TabCauPre (Codi, Caus, Vmor) VALUES (1, 'ORE', 1)"_s);
        // The record is 128 characters plus CRLF: the date 20240403 puts it on day 3 (column g03),
        // and "00008" followed by "00" reads back as "8,00".
        file_ = percorso(u"001LU-202404.txt"_s);
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Employer 1, worker 42, reason 1, 3 April 2024, 8 hours.
        f.write(QByteArray("20240403") + "00001" + "00042" + "       " + "01" + "00008" + "00" + QByteArray(94, ' ')
                + "\r\n");
    }
    // The window leaves first, then the employer connections are dropped, and only then does the
    // base teardown run on the folder they held. The null check covers a SetUp that stopped before
    // the window was made.
    void TearDown() override
    {
        if (principale_)
            principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    QString archivio(const QString& nome) const { return QDir(dirDati()).filePath(nome); }
    // Each call opens a fresh connection to the named file in the data folder. A failing ASSERT
    // here ends only this helper, not the calling test.
    void esegui(const QString& file, const QString& sql) const
    {
        const Esito e = ApriConnessione(QDir(dirDati()).filePath(file)).esegui(sql);
        ASSERT_TRUE(e) << e.descrizione().toStdString();
    }
    // The April rows of archive 09 as "worker reason g03".
    QStringList aprile() const
    {
        // Reading g03 (day 3) for April alone, ordered by worker and reason, gives a stable list
        // to compare. A null recordset gives an empty list.
        const auto rs = GetADOrs(u"SELECT CodDipendente, Codi, g03 FROM GesPresenzeLU WHERE Peri = '04/2024' "
                                 "ORDER BY CodDipendente, Codi"_s,
                                 ApriConnessione(QDir(dirDati()).filePath(u"001ARC09.mdb"_s)));
        QStringList righe;
        for (int r = 0; rs && r < rs->conteggio(); ++r)
            righe << u"%1 %2 %3"_s.arg(rs->valore(r, 0).toInt()).arg(rs->valore(r, 1).toInt())
                         .arg(rs->valore(r, 2).toString());
        return righe;
    }

    std::unique_ptr<frmMain> principale_;
    QString file_;
};

TEST_F(MenuImportazione, ImportaDaGestionePresenzeAsksPicksAndImportsTheSelectedMonth)
{
    // The toolbar action and left-menu item (3, 2) must both be enabled before they are used.
    EXPECT_TRUE(trovaAzione(principale_.get(), u"mnuImpExp(1)"_s)->isEnabled());
    EXPECT_TRUE(principale_->MenuSinistro()->voceAbilitata(3, 2));

    // The fake answers Yes to the confirmation question and the fake file dialog returns file_.
    // That makes exactly two boxes: the question, then the outcome.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::dialoghi().rispondi(file_);
    trovaAzione(principale_.get(), u"mnuImpExp(1)"_s)->trigger();
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
    EXPECT_EQ(Fake::messaggi().mostrati[0].titolo, u"Importazione da Gestione Presenze"_s);
    EXPECT_EQ(Fake::messaggi().mostrati[1].testo, u"Operazioni eseguite."_s);
    EXPECT_EQ(aprile(), QStringList{u"42 1 8,00"_s});
}

TEST_F(MenuImportazione, TracciatoEsternoFollowsTheEmployersLayout)
{
    EXPECT_TRUE(principale_->MenuSinistro()->voceAbilitata(3, 3));

    // With n14 at 0 for employer 1, the import stops with a box naming employer 001 and writes no
    // April row.
    esegui(u"ArchErog.mdb"_s, u"UPDATE AnaErog SET n14 = 0 WHERE Codice = 1"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::dialoghi().rispondi(file_);
    principale_->MenuSinistro()->clicca(3, 3);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
    EXPECT_EQ(Fake::messaggi().mostrati[0].titolo, u"Importazione da Tracciato esterno"_s);
    EXPECT_EQ(Fake::messaggi().mostrati[1].testo,
              u"Per l'erogante 001 non è stato specificato nessun tracciato di importazione!\n"
              "Vedere apposita sezione in anagrafica eroganti."_s);
    EXPECT_TRUE(aprile().isEmpty());

    // With n14 at 2, the same import goes through the action mnuImpExp(3) instead of the left
    // menu, and it reads the record in.
    esegui(u"ArchErog.mdb"_s, u"UPDATE AnaErog SET n14 = 2 WHERE Codice = 1"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::dialoghi().rispondi(file_);
    trovaAzione(principale_.get(), u"mnuImpExp(3)"_s)->trigger();
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Operazioni eseguite."_s);
    EXPECT_EQ(aprile(), QStringList{u"42 1 8,00"_s});
}

// "Importa da Gestione Presenze" over an archive it cannot use: the 09 it writes into (a folder at its name, its reads
// refused by the system), the 04 of the reasons not opened at the employer's pick (its reads refused then, a folder
// at its name). The import stops at its first failure in one box after its question, naming the file and why (never
// "Connessione non aperta"), and nothing is written. No employer at all is said before the question, as every menu
// item of an employer's archives says it.
TEST_F(MenuImportazione, TheExchangeImportStopsAtItsFirstFailureInOneBox)
{
    // Native separators are used because the failure box is checked for the path in that form.
    const QString arc04 = QDir::toNativeSeparators(archivio(u"001ARC04.mdb"_s));
    const QString arc09 = QDir::toNativeSeparators(archivio(u"001ARC09.mdb"_s));
    // Builds a check on the failure text: it must name the file and the reason, and it must never
    // call the archive damaged.
    const auto nomina = [](const QString& file, const QString& perche = {}) {
        return [file, perche](const QString& testo) {
            EXPECT_TRUE(testo.contains(file)) << testo.toStdString();
            EXPECT_TRUE(testo.contains(perche)) << testo.toStdString();
            EXPECT_FALSE(testo.contains(u"danneggiat"_s)) << testo.toStdString();
        };
    };
    struct Caso {
        const char* nome;
        std::function<void()> primaDellAvvio;
        std::function<void()> dopoLAvvio;
        std::function<void(const QString&)> verifica;
    };
    // Replaces an archive file with a directory of the same name, so opening it fails.
    const auto cartella = [this](const QString& nome) {
        return [this, nome] { ASSERT_TRUE(QFile::remove(archivio(nome)) && QDir().mkdir(archivio(nome))); };
    };
    const Caso casi[] = {
        {"a folder at the 09's name", [] {}, cartella(u"001ARC09.mdb"_s), nomina(arc09, u"cartella"_s)},
        {"the 09's reads refused", [] {},
         [] { AttesaArchivi::SimulaErroreLettura(u"001ARC09.mdb"_s, SQLITE_IOERR_READ, 0); }, nomina(arc09)},
        {"the 04 not opened at the pick",
         [] { AttesaArchivi::SimulaErroreLettura(u"001ARC04.mdb"_s, SQLITE_IOERR_READ, 0); }, [] {},
         nomina(arc04, u"non è stato aperto alla scelta dell'erogante"_s)},
        {"a folder at the 04's name", cartella(u"001ARC04.mdb"_s), [] {},
         nomina(arc04, u"non è stato aperto alla scelta dell'erogante"_s)},
    };
    // The healthy contents of the three archives are captured once and written back before each
    // case, so no case inherits the previous one's damage.
    QHash<QString, QByteArray> sani;
    for (const QString& nome : {u"ArchErog.mdb"_s, u"001ARC04.mdb"_s, u"001ARC09.mdb"_s})
        sani.insert(nome, contenuto(archivio(nome)));
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The window and connections are released before the archives are rewritten underneath
        // them.
        principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        for (auto it = sani.cbegin(); it != sani.cend(); ++it) {
            // A folder left at an archive's name by an earlier case must go before the file can be
            // written again.
            if (QFileInfo(archivio(it.key())).isDir()) {
                ASSERT_TRUE(QDir().rmdir(archivio(it.key())));
            }
            QFile f(archivio(it.key()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(*it), it->size());
        }
        // primaDellAvvio runs before the window starts, so its fault hits the opening at the
        // employer's pick. dopoLAvvio runs after, so its fault hits only the import.
        c.primaDellAvvio();
        principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        principale_->SelPeriodo()->setPeriodo(u"202404"_s);
        c.dopoLAvvio();
        const QByteArray prima09 = contenuto(archivio(u"001ARC09.mdb"_s));

        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        Fake::dialoghi().rispondi(file_);
        trovaAzione(principale_.get(), u"mnuImpExp(1)"_s)->trigger();
        // The simulated read failure is cleared right after the import, so the checks below read
        // the archives normally.
        AttesaArchivi::SimulaErroreLettura({});
        const QStringList testi = Fake::messaggi().testi();
        // Two boxes are expected: the question and a single failure box. The failure text is
        // checked only when that count holds.
        EXPECT_EQ(testi.size(), 2) << testi.join(u" // "_s).toStdString();
        EXPECT_EQ(Fake::messaggi().mostrati.value(0).titolo, u"Importazione da Gestione Presenze"_s);
        if (testi.size() == 2)
            c.verifica(testi.last());
        // Neither the raw code 3704 nor the generic connection text may reach the user.
        for (const QString& grezzo : {u"3704"_s, u"Connessione non aperta"_s})
            EXPECT_FALSE(testi.last().contains(grezzo)) << testi.last().toStdString();
        EXPECT_EQ(contenuto(archivio(u"001ARC09.mdb"_s)), prima09);
        // When the 09 is a folder it cannot be queried, so only its unchanged content is checked.
        if (!QFileInfo(archivio(u"001ARC09.mdb"_s)).isDir()) {
            EXPECT_TRUE(aprile().isEmpty());
        }
    }
}
