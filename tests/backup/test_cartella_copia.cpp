// What a backup leaves in a set folder and says of it when it does not copy an employer: a folder that held a set of
// the employer keeps it byte for byte and is said to, one that held none is said to hold none and keeps no label of
// the employer.

#include "FinestraOperazioni.h"
#include "platform/PuntiControllo.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

std::string righe(const QStringList& testi) { return testi.join(u"\n--\n"_s).toStdString(); }

class CartellaCopia : public OperazioniArchiviMenu {
protected:
    // An operation of the archive window on the employers at these rows, its question answered Yes when asked; what
    // it said.
    QStringList opera(const QString& voce, int pulsante, std::initializer_list<int> righe, bool domanda,
                      bool soloEtichetta = false, const QString& cartella = {})
    {
        apri(voce);
        scegli(righe);
        percorsoOperazione(cartella.isEmpty() ? copie : cartella);
        if (soloEtichetta)
            w<QRadioButton>(u"TC(0)"_s)->click();
        if (domanda)
            Fake::messaggi().rispondi(Servizi::Risposta::Si);
        Fake::messaggi().mostrati.clear();
        premi(pulsante);
        const QStringList detto = testi();
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return detto;
    }
    QMap<QString, QByteArray> contenuti() const
    {
        QMap<QString, QByteArray> c;
        for (const QString& f : fileIn(copie))
            c.insert(f, contenuto(QDir(copie).filePath(f)));
        return c;
    }
    QString archivio09() const { return dati(u"001ARC09.mdb"_s); }
};

// --- The words of a backup that did not copy an employer, and the folder after it -----------------------------

struct CasoCartella {
    const char* nome;
    bool insiemePrecedente;     // the folder holds a sound set of employer 1
    bool presenzeDanneggiate;   // employer 1's attendance archive cut by a page; else a member of its new set
                                // spoilt as the backup reads it back from the folder
};

void PrintTo(const CasoCartella& c, std::ostream* os) { *os << c.nome; }

class ParoleDellaCartella : public CartellaCopia, public ::testing::WithParamInterface<CasoCartella> {};

INSTANTIATE_TEST_SUITE_P(Casi, ParoleDellaCartella,
                         ::testing::Values(CasoCartella{"damagedAttendanceIntoAnEmptyFolder", false, true},
                                           CasoCartella{"damagedAttendanceIntoAFolderWithASet", true, true},
                                           CasoCartella{"memberSpoiltIntoAnEmptyFolder", false, false},
                                           CasoCartella{"memberSpoiltIntoAFolderWithASet", true, false}),
                         [](const ::testing::TestParamInfo<CasoCartella>& i) { return std::string(i.param.nome); });

// A backup of employers 1 and 2 where employer 1 is not copied: employer 2's set is made; of employer 1 the folder
// holds afterwards what it held before, byte for byte, with no label where it held no set; the words say which. A
// restore of employer 1 from a folder that held none of it finds no label.
TEST_P(ParoleDellaCartella, SayWhatTheFolderHoldsAndLeaveNoLabelWithoutASet)
{
    const CasoCartella& c = GetParam();
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    {
        // Months of attendance: many pages, so that a cut of one page leaves most rows in the file.
        Connessione cn = ApriConnessione(archivio09());
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Storico (Codice INTEGER, Nota VARCHAR(60))"_s));
        ASSERT_TRUE(cn.esegui(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                              u"INSERT INTO Storico SELECT i, printf('presenza del giorno %d', i) FROM n"_s));
    }
    if (c.insiemePrecedente) {
        ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, false), QStringList{u"Operazioni eseguite."_s});
    }
    if (principale_) {
        // Closed while its file is cut, as the office's copy of a damaged file would reach it.
        principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
    }
    if (c.presenzeDanneggiate) {
        QFile f(archivio09());
        ASSERT_TRUE(f.resize(f.size() - 4096));
    }
    // A damaged archive is kept byte for byte; a sound one is compacted by the backup.
    const QByteArray archivio = contenuto(archivio09());
    // A failing stick: the member spoilt once it lies in the folder under its temporary name.
    const QString spoilt = QDir(copie).filePath(u"001ARC04.zdt.nuovo"_s);
    if (!c.presenzeDanneggiate)
        PuntiControllo::Installa([spoilt](const QString& punto) {
            QFile f(spoilt);
            if (punto == u"CopiaRiserva:rilettura"_s && f.exists() && f.open(QIODevice::ReadWrite)
                && f.seek(f.size() / 2))
                f.write("guasto");
        });
    const auto togli = qScopeGuard([] { PuntiControllo::Installa({}); });
    const QMap<QString, QByteArray> prima = contenuti();
    avvia();

    const QStringList detto = opera(u"mnuOA(4)"_s, 2, {0, 1}, false);
    const QString cartella = c.insiemePrecedente ? u"la copia già presente nella cartella è rimasta com'era."_s
                                                 : u"la cartella non contiene una copia dell'erogante."_s;
    if (c.presenzeDanneggiate) {
        EXPECT_EQ(righe(detto), righe({u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\n"
                                       u"Erogante 001: copia non eseguita, "_s
                                       + cartella + u'\n' + TestoArchivioPresenzeDanneggiato(archivio09())}));
    } else {
        ASSERT_EQ(detto.size(), 2) << righe(detto);
        EXPECT_TRUE(detto.first().startsWith(
            u"Errore: 3049 - La copia dell'erogante 001 nella cartella '%1' non è riuscita.\n"_s.arg(copie)))
            << righe(detto);
        const QString riga = c.insiemePrecedente ? u"La copia precedente dell'erogante in questa cartella è rimasta "
                                                   u"com'era."_s
                                                 : u"La cartella non contiene una copia dell'erogante."_s;
        EXPECT_TRUE(detto.first().contains(u'\n' + riga + u"\nRipetere la copia."_s)) << righe(detto);
        EXPECT_EQ(detto.last(), u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001"_s);
    }
    QMap<QString, QByteArray> dopo = contenuti();
    for (auto it = dopo.begin(); it != dopo.end();)
        it = it.key().startsWith(u"002"_s) ? dopo.erase(it) : std::next(it);
    EXPECT_EQ(QStringList(dopo.keys()), QStringList(prima.keys()));
    EXPECT_EQ(dopo, prima);
    EXPECT_TRUE(fileIn(copie).contains(u"002ARC09.zdt"_s));
    EXPECT_TRUE(fileIn(copie).contains(u"002copia.txt"_s));
    if (c.presenzeDanneggiate) {
        EXPECT_EQ(contenuto(archivio09()), archivio);
    }

    if (!c.insiemePrecedente) {
        const QByteArray primaRipristino = contenuto(archivio09());
        EXPECT_EQ(righe(opera(u"mnuOA(5)"_s, 3, {0}, true)),
                  righe({u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\nI dati attuali saranno "
                         u"sostituiti."_s,
                         u"Etichetta disco non presente!\nImpossibile eseguire l'operazione"_s,
                         u"Errori durante il ripristino o ripristino non eseguito!\nEroganti non elaborati: 001"_s}));
        EXPECT_EQ(contenuto(archivio09()), primaRipristino);
    }
}

} // namespace
