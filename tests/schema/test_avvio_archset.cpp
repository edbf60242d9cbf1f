// The start of the program while the system refuses the reads of the data folder's settings archive (ArchSet.mdb):
// its check of the archives says that file's read error in one box, never a missing file, and changes nothing.

#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "platform/Percorsi.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/ArchivioDanneggiato.h"
#include "support/Figlio.h"
#include "support/ImprontaArchivio.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct RifiutoArchSet {
    const char* nome;
    int codice;          // what the system's layer answers
    bool dallaSeconda;   // from the second page on, else from the first byte
    bool unaVolta;
};

const RifiutoArchSet RifiutiArchSet[] = {
    {"aReadErrorFromTheFirstByte", SQLITE_IOERR_READ, false, false},
    // The system's layer gives a read the disk refused (EIO) so, and SQLite would call it damage.
    {"theSystemRefusingEveryRead", SQLITE_IOERR_CORRUPTFS, false, false},
    {"theSystemRefusingFromTheSecondPage", SQLITE_IOERR_CORRUPTFS, true, false},
    {"theSystemRefusingTheFirstReadOnce", SQLITE_IOERR_CORRUPTFS, false, true},
};

class AvvioArchSet : public AmbienteProgramma, public ::testing::WithParamInterface<RifiutoArchSet> {
protected:
    void TearDown() override
    {
        AttesaArchivi::SimulaErroreLettura({});
        esci();
        AmbienteProgramma::TearDown();
    }
    QString archSet() const { return QDir(dirDati()).filePath(u"ArchSet.mdb"_s); }
    // The start as the clerk makes it, its check of the archives due.
    void avvia()
    {
        principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        QApplication::processEvents();
    }
    void esci()
    {
        if (principale_)
            principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
    }
    std::unique_ptr<frmMain> principale_;
};

// What the start said: one box, ArchSet.mdb's read error.
void UnaLetturaRifiutata(const QStringList& detti, const QString& archSet)
{
    ASSERT_EQ(detti.size(), 1) << detti.join(u"\n--\n"_s).toStdString();
    const QString& detto = detti.first();
    EXPECT_TRUE(detto.contains(QDir::toNativeSeparators(archSet))) << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"errore di lettura o scrittura del disco o della cartella condivisa"_s,
                               Qt::CaseInsensitive))
        << detto.toStdString();
    for (const QString& fuori : {u"3024"_s, u"Impossibile trovare"_s, u"non esiste"_s, u"danneggiat"_s,
                                 u"Impossibile aprire il database"_s, u"disk I/O"_s})
        EXPECT_FALSE(detto.contains(fuori, Qt::CaseInsensitive)) << detto.toStdString();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Casi, AvvioArchSet, ::testing::ValuesIn(RifiutiArchSet),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_P(AvvioArchSet, SaysTheSettingsArchivesReadErrorOnceAndChangesNothing)
{
    const RifiutoArchSet& r = GetParam();
    const QByteArray prima = contenuto(archSet());
    AttesaArchivi::SimulaErroreLettura(u"ArchSet.mdb"_s, r.codice,
                                       r.dallaSeconda ? ArchivioDanneggiato::Dettaglio::DimensionePagina(archSet()) : 0,
                                       r.unaVolta);
    avvia();
    AttesaArchivi::SimulaErroreLettura({});
    UnaLetturaRifiutata(Fake::messaggi().testi(), archSet());
    EXPECT_TRUE(contenuto(archSet()) == prima);
}

// In a child process, with the library that makes the system refuse reads preloaded (no program folder is made
// there: the templates hold an ArchSet.mdb too): the start on the program folder VARNEL_PROVA_PROGRAMMA; prints
// "detto:" and its boxes.
TEST(FiglioAvvioArchSet, DISABLED_Avvio)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    auto principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    QApplication::processEvents();
    std::printf("detto:%s\n", Fake::messaggi().testi().join(u'|').toUtf8().constData());
    principale->Esci();
}

// The same start while the system itself refuses every read of ArchSet.mdb (EIO, as a failing disk gives them).
TEST_F(AvvioArchSet, TheSystemItselfRefusingItsReadsIsItsReadErrorOnce)
{
    const QByteArray prima = contenuto(archSet());
    const EsitoFiglio figlio =
        EseguiFiglio(u"FiglioAvvioArchSet.DISABLED_Avvio"_s,
                     {{u"LD_PRELOAD"_s, QStringLiteral(VARNEL_PROVA_EIO)},
                      // A build with the address sanitizer takes a library preloaded before its own.
                      {u"ASAN_OPTIONS"_s,
                       qEnvironmentVariable("ASAN_OPTIONS") + u":detect_leaks=0:verify_asan_link_order=0"_s},
                      {u"VARNEL_PROVA_EIO_FILE"_s, u"ArchSet.mdb"_s},
                      {u"VARNEL_PROVA_EIO_DA"_s, u"0"_s},
                      {u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()}});
    const qsizetype i = figlio.uscita.indexOf(u"detto:"_s);
    ASSERT_GE(i, 0) << figlio.uscita.toStdString();
    const QString detto = figlio.uscita.mid(i + 6).section(u"\n["_s, 0, 0).trimmed();
    UnaLetturaRifiutata(detto.split(u'|'), archSet());
    EXPECT_TRUE(contenuto(archSet()) == prima);
}
