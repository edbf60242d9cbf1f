// The restore of employer 1 from a sound set, and the import of its attendance archive, while the system refuses
// reads of a file they read (the set's member, its copy in the program's ZipFiles, its decompressed copy in the data
// folder): said as that file's read error, naming it, with the disk or the share to check and the operation to try
// again; never as a member that is not intact. The archives and the set stay byte for byte, and the closing words say
// so.

#include "FinestraOperazioni.h"
#include "data/AttesaArchivi.h"
#include "data/SegnaleRipristino.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "support/ArchivioDanneggiato.h"
#include "support/Figlio.h"

#include <sqlite3.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

class LettureRipristino : public OperazioniArchiviMenu {
protected:
    void TearDown() override
    {
        PuntiControllo::Installa({});
        AttesaArchivi::SimulaErroreLettura({});
        OperazioniArchiviMenu::TearDown();
    }

    QString archivio09() const { return dati(u"001ARC09.mdb"_s); }
    // The member's decompressed copy, in the restore's staging folder in the data folder.
    QString preparato() const { return QDir(dati(SegnaleRipristino::NomePreparazione(1))).filePath(u"001ARC09.mdb"_s); }
    // Its path from its folder on: the file alone, not the live archive of the same name.
    static QString finale(const QString& percorso)
    {
        return QFileInfo(QFileInfo(percorso).absolutePath()).fileName() + u'/' + QFileInfo(percorso).fileName();
    }

    // An operation of the archive window on employer 1 with the folder of its set, its question answered Yes.
    void opera(const QString& voce, int pulsante, const QString& cartella, bool domanda)
    {
        apri(voce);
        scegli({0});
        percorsoOperazione(cartella);
        if (domanda)
            Fake::messaggi().rispondi(Servizi::Risposta::Si);
        Fake::messaggi().mostrati.clear();
        premi(pulsante);
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The program ended, its connections closed, as before another process works on the folders.
    void esci()
    {
        principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
    }
    // Employer 1 with months of attendance (many pages), its set made by the program's backup.
    void insiemeErogante1()
    {
        eroganti({{1, {9}}});
        ArchivioDanneggiato::ConRighe(archivio09());
        opera(u"mnuOA(4)"_s, 2, copie, false);
        ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    }
    QMap<QString, QByteArray> contenuti(const QString& cartella) const
    {
        QMap<QString, QByteArray> c;
        for (const QString& f : fileIn(cartella))
            c.insert(f, contenuto(QDir(cartella).filePath(f)));
        return c;
    }
    // The employers database and employer 1's archives with their bytes, or by their schema and rows (what an archive
    // written and put back through SQLite keeps).
    QMap<QString, QByteArray> archivi(bool righe = false) const
    {
        QMap<QString, QByteArray> c;
        for (const QString& f : fileIn(dirDati()))
            if (f.startsWith(u"001ARC"_s) || f == u"ArchErog.mdb"_s)
                c.insert(f, righe ? impronta(dati(f)).toUtf8() : contenuto(dati(f)));
        return c;
    }
    // What the restore leaves of itself in the data folder, folders included: nothing.
    QStringList tracce() const
    {
        return QDir(dirDati()).entryList({u"Ripristino*"_s}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // What the words of a read error of the file hold, and how the restore's words close: the set as it was.
    static QString paroleLettura(const QString& file)
    {
        return u"Errore di lettura o scrittura del disco o della cartella condivisa che contiene il file %1: il file "
               u"è rimasto com'è. Verificare il disco o la connessione alla cartella condivisa, poi ripetere "
               u"l'operazione."_s.arg(QDir::toNativeSeparators(file));
    }
    QString chiusura() const
    {
        return u"Erogante 001: archivi come prima; la copia nella cartella %1 è rimasta com'era."_s.arg(
            QDir::toNativeSeparators(copie));
    }
    // The words said, checked: one box of the read error of `file`, closing with the set as it was; no damage.
    void verificaDetto(const QString& detto, const QString& file, const QString& passo)
    {
        EXPECT_TRUE(detto.contains(u"Errore: 266 - "_s + paroleLettura(file) + u'\n' + passo + u'\n' + chiusura()))
            << detto.toStdString();
        for (const QString& mai : {u"integr"_s, u"danneggiat"_s, u"Impossibile copiare"_s, u"Operazioni eseguite."_s})
            EXPECT_FALSE(detto.contains(mai)) << mai.toStdString() << ": " << detto.toStdString();
    }
};

// How the system refuses the reads of the decompressed copy: every read from its first byte, every read from a page in
// its middle, or one read there, given at a second try; or every read once it has been checked, as the archives are
// written from it. The system's layer gives such a read as SQLITE_IOERR_CORRUPTFS, which SQLite would turn into damage.
struct Rifiuto {
    const char* nome;
    bool dalPrimoByte;
    bool unaVolta;
    bool allaScrittura = false;
};

// The restore of the whole set and the import of the attendance archive, the reads of the member's decompressed copy
// refused: that copy's read error, the set's words, nothing replaced or left behind (archives written before the
// refusal are put back). The same run without the refusal then puts the set back.
TEST_F(LettureRipristino, ARefusedReadOfTheDecompressedMemberIsItsReadErrorAndLeavesTheSetAndTheArchives)
{
    insiemeErogante1();
    const QMap<QString, QByteArray> insieme = contenuti(copie);
    const qint64 pagina = ArchivioDanneggiato::Dettaglio::DimensionePagina(archivio09());
    const qint64 mezzo = QFileInfo(archivio09()).size() / pagina / 2 * pagina;
    const struct {
        const char* nome;
        QString voce;
        QString domanda;
    } operazioni[] = {
        {"restore", u"mnuOA(5)"_s,
         u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\nI dati attuali saranno sostituiti."_s},
        {"import", u"mnuOA(8)"_s,
         u"Si desidera veramente importare l'archivio presenze degli eroganti 001?\nI dati attuali saranno "
         u"sostituiti."_s},
    };
    const Rifiuto rifiuti[] = {
        {"everyReadFromTheFirstByte", true, false},
        {"everyReadFromAMiddlePage", false, false},
        {"oneReadInTheMiddleOnce", false, true},
        {"everyReadAsTheArchivesAreWritten", true, false, true},
    };
    for (const auto& op : operazioni) {
        for (const Rifiuto& r : rifiuti) {
            SCOPED_TRACE(std::string(op.nome) + ", " + r.nome);
            const QMap<QString, QByteArray> prima = archivi(r.allaScrittura);
            const auto rifiuta = [&] {
                AttesaArchivi::SimulaErroreLettura(finale(preparato()), SQLITE_IOERR_CORRUPTFS,
                                                   r.dalPrimoByte ? 0 : mezzo, r.unaVolta);
            };
            if (r.allaScrittura)
                PuntiControllo::Installa([&](const QString& punto) {
                    if (punto == u"Ripristino:segnale"_s)
                        rifiuta();
                });
            else
                rifiuta();
            opera(op.voce, 3, copie, true);
            PuntiControllo::Installa({});
            AttesaArchivi::SimulaErroreLettura({});
            ASSERT_FALSE(testi().isEmpty());
            EXPECT_EQ(testi().first(), op.domanda);
            verificaDetto(testi().join(u"\n--\n"_s), preparato(), u"Decompressione Database"_s);
            EXPECT_TRUE(contenuti(copie) == insieme);
            EXPECT_TRUE(archivi(r.allaScrittura) == prima);
            EXPECT_EQ(tracce(), QStringList());
        }
    }

    opera(u"mnuOA(5)"_s, 3, copie, true);
    EXPECT_EQ(testi().value(testi().size() - 1), u"Operazioni eseguite."_s) << testi().join(u'\n').toStdString();
    EXPECT_TRUE(contenuti(copie) == insieme);
}

// In a child process, with the library that makes the system refuse reads preloaded: the restore of employer 1 from
// VARNEL_PROVA_COPIE, with the program folder VARNEL_PROVA_PROGRAMMA; prints "detto:" and its boxes.
TEST_F(LettureRipristino, DISABLED_RipristinoNelFiglio)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    avvia();
    opera(u"mnuOA(5)"_s, 3, qEnvironmentVariable("VARNEL_PROVA_COPIE"), true);
    std::printf("detto:%s\n", testi().join(u'|').toUtf8().constData());
}

// The same restore while the system itself refuses (EIO, as a failing disk gives them) the reads, from the middle of
// the file, of the set's member, of its copy in ZipFiles, or of its decompressed copy: the read error of that file,
// named, in the step that read it; the set and the archives byte for byte.
TEST_F(LettureRipristino, ARestoreWhoseReadsTheSystemItselfRefusesSaysTheFilesReadErrorAndKeepsTheSet)
{
    insiemeErogante1();
    const QMap<QString, QByteArray> insieme = contenuti(copie), prima = archivi();
    const qint64 pagina = ArchivioDanneggiato::Dettaglio::DimensionePagina(archivio09());
    const QString membro = QDir(copie).filePath(u"001ARC09.zdt"_s);
    const QString zip = QDir(QDir(cartellaProgramma()).filePath(u"ZipFiles"_s)).filePath(u"001ARC09.zdt"_s);
    esci();
    const struct {
        const char* nome;
        QString file;
        qint64 daByte;
        QString passo;
    } casi[] = {
        {"theSetsMember", membro, QFileInfo(membro).size() / 2, u"Copia files"_s},
        {"itsCopyInZipFiles", zip, QFileInfo(membro).size() / 2, u"Decompressione Database"_s},
        {"itsDecompressedCopy", preparato(), QFileInfo(archivio09()).size() / pagina / 2 * pagina,
         u"Decompressione Database"_s},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const EsitoFiglio figlio = EseguiFiglio(
            u"LettureRipristino.DISABLED_RipristinoNelFiglio"_s,
            {{u"LD_PRELOAD"_s, QStringLiteral(VARNEL_PROVA_EIO)},
             // A build with the address sanitizer takes a library preloaded before its own.
             {u"ASAN_OPTIONS"_s, qEnvironmentVariable("ASAN_OPTIONS") + u":detect_leaks=0:verify_asan_link_order=0"_s},
             {u"VARNEL_PROVA_EIO_FILE"_s, finale(c.file)},
             {u"VARNEL_PROVA_EIO_DA"_s, QString::number(c.daByte)},
             {u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
             {u"VARNEL_PROVA_COPIE"_s, copie}});
        const qsizetype i = figlio.uscita.indexOf(u"detto:"_s);
        ASSERT_GE(i, 0) << figlio.uscita.toStdString();
        const QString detto = figlio.uscita.mid(i + 6).section(u"\n["_s, 0, 0).trimmed();
        verificaDetto(detto, c.file, c.passo);
        EXPECT_TRUE(contenuti(copie) == insieme);
        EXPECT_TRUE(archivi() == prima);
        EXPECT_EQ(tracce(), QStringList());
    }
}

}   // namespace
