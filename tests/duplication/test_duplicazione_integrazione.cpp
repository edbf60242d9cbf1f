// The duplication between employers as the user meets it in the started program: the archive operations window
// opened for the run by hand (Tipo 0) and for the run by schema (Tipo 12), driven by object names, with the copy
// rules of their own (tables 1, 4, 5, 6, 11, 13, 18) read back from the targets' archives and the employers
// database, and the report of the kept protected items in the preview.

#include "backup/KovFrmDuplica.h"
#include "backup/OperazioniArchivi.h"
#include "controls/CasellaIO.h"
#include "controls/IOSelErog.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "printing/Anteprima.h"
#include "printing/PrnPrv.h"
#include "printing/UscitaStampa.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/FinestreProva.h"
#include "support/Poppler.h"
#include "support/Trova.h"
#include "support/PresaProva.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs the duplication in the started program with employer 1 as source and employers 2 and 3 as
// targets. SetUp creates the targets, fills all three archives and then starts the program, so its
// employer list already holds three rows. Each test opens the window, ticks tables, presses the
// run button and reads the archives back.
class DuplicazioneNelProgramma : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // Opened here with -1 and closed in TearDown with 0. Employer 1 is the connected one, so
        // it is the source of every run.
        CodErogConnesso = 1;
        ApriConnessioneErog(-1);
        // The AnaErog rows and the archives of employers 2 and 3 must exist before prepara writes
        // into them. An ASSERT failing inside this loop returns from SetUp at once.
        for (int codice : {2, 3}) {
            ASSERT_TRUE(cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags) VALUES (?, ?)"_s,
                                      {codice, u"Erogante %1"_s.arg(codice)}));
            ASSERT_TRUE(CreaArchiviProva(static_cast<short>(codice)));
        }
        prepara();
        principale_ = AvviaProgrammaProva();
        // scegliEroganti relies on this: row 0 of the list is the source, and rows 1 and 2 are the
        // targets.
        ASSERT_EQ(principale_->SelErog()->CodErogante(), 1);
    }
    void TearDown() override
    {
        // The preview and the window are closed before the main window is reset. Sending the
        // DeferredDelete events destroys the widgets released with deleteLater now, so nothing
        // carries over into the next test.
        PrnPrv::Chiudi();
        if (KovFrmDuplica* f = KovFrmDuplica::aperta())
            f->close();
        principale_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Resets the hooks the window and the preview read: the operation registrations for types
        // 0 and 12, the limits, the schema reload and the preview callbacks. Without this the next
        // test would see the values this one left.
        for (int tipo : {0, 12})
            TabellaOperazioni::registra(0, tipo, {});
        KovFrmDuplica::ImpostaLimiti() = {};
        KovFrmDuplica::RicaricaSchemi() = {};
        Anteprima::installaMostra({});
        Anteprima::installaInizioLavoro({});
        FinestreDatiAperte = 0;
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
        AmbienteProgramma::TearDown();
    }

    // Archive 4 of an employer holds every table the tests fill apart from the payslip fields,
    // which live in the employers database.
    QString archivio(int codice) const { return PercorsoArchivio(codice, 4); }
    QString archivioEroganti() const { return QDir(dirDati()).filePath(u"ArchErog.mdb"_s); }
    // Each statement runs once per parameter row. The default `{{}}` is one empty row, so a plain
    // statement runs exactly once. The ASSERT stops at the first failing statement and names it.
    static void esegui(const QString& percorso, const QStringList& istruzioni, const QList<QVariantList>& righe = {{}})
    {
        const Connessione cn = ApriConnessione(percorso);
        for (const QString& sql : istruzioni) {
            const Esito e = cn.eseguiMolti(sql, righe);
            ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
        }
    }

    // Source (employer 1) and the two targets, one letter each ("S", "T"), for every ticked table.
    void prepara()
    {
        // The source is lettered S and each target T. Every value written carries its letter, so a
        // later check can tell a copied value from one the target kept.
        for (const auto& [codice, l] : {std::pair{1, u"S"_s}, std::pair{2, u"T"_s}, std::pair{3, u"T"_s}}) {
            const QString p = archivio(codice);
            // 1: descriptions and the values of the single row.
            esegui(p, {u"UPDATE AusMeseDes SET Deco = '%1' || IDDeco"_s.arg(l)});
            // The query returns no rows (`1=2`) and is used only to learn the column names. Each
            // column then gets the letter plus its 0-based index, so column 2 of the source holds
            // "S2".
            const Recordset colonne = *GetADOrs(u"SELECT * FROM AusMeseTab WHERE 1=2"_s, ApriConnessione(p));
            QStringList valori;
            for (int i = 0; i < colonne.campi(); ++i)
                valori << u"\"%1\" = '%2%3'"_s.arg(colonne.nomiCampi().at(i), l).arg(i);
            esegui(p, {u"UPDATE AusMeseTab SET "_s + valori.join(u", "_s)});
            // 4: service rows 1-3; the source's cells start at column 1.
            esegui(p, {u"DELETE FROM TabSerRiga"_s, u"DELETE FROM TabSerDati"_s});
            // The source's cells lie in column 1, and row 2 also has one in column 2. The targets
            // have cells only in column 5, for rows 1 and 3. After a copy of rows 1-2, only row 3
            // keeps a target cell (3|5).
            esegui(p, {u"INSERT INTO TabSerRiga (IDRi, Deri) VALUES (?, ?)"_s},
                   {{1, l + u'1'}, {2, l + u'2'}, {3, l + u'3'}});
            esegui(p, {u"INSERT INTO TabSerDati (idri, idco) VALUES (?, ?)"_s},
                   l == u"S"_s ? QList<QVariantList>{{1, 1}, {2, 1}, {2, 2}, {3, 1}}
                               : QList<QVariantList>{{1, 5}, {3, 5}});
            // 5: DM10 rows of code 0 (rows 1-2 in the source, 1 and 3 in the targets) and of code 1.
            esegui(p, {u"DELETE FROM TabDM10"_s});
            // Code 0 rows differ in their row numbers: 1-2 in the source, 1 and 3 in the targets.
            // The check expects 0|1|S, 0|2|S, 1|1|T, so code 0 is replaced whole and code 1 is
            // left alone.
            esegui(p, {u"INSERT INTO TabDM10 (Codice, Nuri, Descri) VALUES (?, ?, ?)"_s},
                   {{0, 1, l}, {0, l == u"S"_s ? 2 : 3, l}, {1, 1, l}});
            // 6: categories as text; "A" lies outside 1-9.
            esegui(p, {u"DELETE FROM TabCatDati"_s, u"DELETE FROM TabCatDes"_s});
            // The source has categories 1, 5 and A, with IM01 1000; the targets have 1, 3 and A,
            // with 1. For range 1-9 the check expects 1|S, 5|S and A|T, so the target's 3 is gone
            // and the non-numeric A is kept.
            for (const QString& q :
                 l == u"S"_s ? QStringList{u"1"_s, u"5"_s, u"A"_s} : QStringList{u"1"_s, u"3"_s, u"A"_s})
                esegui(p, {u"INSERT INTO TabCatDati (Qudi, Lidi, IM01) VALUES (?, ?, ?)"_s},
                       {{q, l, l == u"S"_s ? 1000 : 1}});
            // The checks expect only S1 and S2 afterwards, so the target's own description 5 does
            // not survive the copy.
            esegui(p, {u"INSERT INTO TabCatDes (IDDeco, Deco) VALUES (?, ?)"_s},
                   l == u"S"_s ? QList<QVariantList>{{1, u"S1"_s}, {2, u"S2"_s}}
                               : QList<QVariantList>{{1, u"T1"_s}, {5, u"T5"_s}});
            // 11: source items 5 and 7; the targets protect 7 and hold 9 unprotected.
            esegui(p, {u"DELETE FROM TeSCa"_s, u"DELETE FROM RiSCa"_s});
            // Prot -1 marks an item as protected. The fixed audit columns let the check tell a
            // rewritten row, which carries the copy's own stamp, from the protected target row,
            // which keeps these values.
            const QList<QVariantList> voci = l == u"S"_s ? QList<QVariantList>{{5, u"S5"_s, 0}, {7, u"S7"_s, 0}}
                                                         : QList<QVariantList>{{7, u"T7"_s, -1}, {9, u"T9"_s, 0}};
            esegui(p,
                   {u"INSERT INTO TeSCa (Covo, Devo, Prot, Modificata, Utente, T_Modifica, Origine) "
                    "VALUES (?, ?, ?, '2020-01-01', 'altri', 5, 9)"_s},
                   voci);
            // Nuri 2 is inserted before Nuri 1. The check reads item 5 by rowid and expects 1 then
            // 2, so the copy writes item rows in Nuri order.
            for (const QVariantList& v : voci)
                esegui(p, {u"INSERT INTO RiSCa (Covo, Nuri) VALUES (?, ?)"_s}, {{v.at(0), 2}, {v.at(0), 1}});
            // 13: eleven months.
            esegui(p, {u"DELETE FROM TabIRPEFTFR"_s});
            QList<QVariantList> mesi;
            // The source months are m, 100+m and 200+m; the targets' are m, m, m. After range 2-4,
            // month 3 reads 3|103|203 and month 6 reads 6|6|6.
            for (int m = 1; m <= 11; ++m)
                mesi.append(l == u"S"_s ? QVariantList{m, 100 + m, 200 + m} : QVariantList{m, m, m});
            esegui(p, {u"INSERT INTO TabIRPEFTFR (Mese, RIDU, COEF) VALUES (?, ?, ?)"_s}, mesi);
            // 18: the payslip fields of the employer's row.
            QStringList campi;
            // The fields are cdp1..cdp17 of the employer's AnaErog row. The source gets
            // "S1".."S17", so range 1-7 leaves a target with S1..S7 and T8..T17.
            for (int n = 1; n <= 17; ++n)
                campi << u"cdp%1 = '%2%1'"_s.arg(QString::number(n), l);
            esegui(archivioEroganti(),
                   {u"UPDATE AnaErog SET %1 WHERE Codice = %2"_s.arg(campi.join(u", "_s)).arg(codice)});
        }
    }

    // What the ticked tables leave in a target: the source's 1, 4, 5, 6, 13 and 18 in their ranges, the target's
    // own elsewhere; item 7 of table 11 when `protetta7` keeps it.
    void verificaCopiata(int codice, bool protetta7 = true) const
    {
        SCOPED_TRACE(codice);
        const QString p = archivio(codice);
        QStringList descrizioni;
        // There are forty description rows, checked whole. Only rows 3 to 5, the ticked range,
        // carry S.
        for (int n = 1; n <= 40; ++n)
            descrizioni << u"%1|%2%1"_s.arg(QString::number(n), n >= 3 && n <= 5 ? u"S"_s : u"T"_s);
        EXPECT_EQ(RigheQuery(p, u"SELECT IDDeco, Deco FROM AusMeseDes ORDER BY IDDeco"_s), descrizioni);
        const QStringList valori = RigheQuery(p, u"SELECT * FROM AusMeseTab"_s).value(0).split(u'|');
        // Range 3-5 counted from 1 selects the single row's columns at 0-based indexes 2 to 4.
        // Only the first eight columns are checked.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(valori.value(i), u"%1%2"_s.arg(i >= 2 && i <= 4 ? u"S"_s : u"T"_s).arg(i)) << i;
        EXPECT_EQ(RigheQuery(p, u"SELECT IDRi, Deri FROM TabSerRiga ORDER BY IDRi"_s),
                  (QStringList{u"1|S1"_s, u"2|S2"_s, u"3|T3"_s}));
        EXPECT_EQ(RigheQuery(p, u"SELECT idri, idco FROM TabSerDati ORDER BY idri, idco"_s),
                  (QStringList{u"1|1"_s, u"2|1"_s, u"2|2"_s, u"3|5"_s}));
        EXPECT_EQ(RigheQuery(p, u"SELECT Codice, Nuri, Descri FROM TabDM10 ORDER BY Codice, Nuri"_s),
                  (QStringList{u"0|1|S"_s, u"0|2|S"_s, u"1|1|T"_s}));
        EXPECT_EQ(RigheQuery(p, u"SELECT Qudi, Lidi, IM01 FROM TabCatDati ORDER BY Qudi"_s),
                  (QStringList{u"1|S|1000"_s, u"5|S|1000"_s, u"A|T|1"_s}));
        EXPECT_EQ(RigheQuery(p, u"SELECT IDDeco, Deco FROM TabCatDes ORDER BY IDDeco"_s),
                  (QStringList{u"1|S1"_s, u"2|S2"_s}));
        // Copied items carry the audit values the copy writes. The protected item 7 keeps the
        // target's own unless `protetta7` is false.
        const QString copiata = u"|2026-01-15|collaudo|1|1"_s;
        EXPECT_EQ(
            RigheQuery(p,
                       u"SELECT Covo, Devo, Prot, Modificata, Utente, T_Modifica, Origine FROM TeSCa ORDER BY Covo"_s),
            (QStringList{u"5|S5|0"_s + copiata,
                         protetta7 ? u"7|T7|-1|2020-01-01|altri|5|9"_s : u"7|S7|0"_s + copiata}));
        // Four item rows: two for item 5 and two for item 7. Item 9's rows went with the item,
        // since it lies inside 1-900 and is not protected.
        EXPECT_EQ(RigheQuery(p, u"SELECT Covo, Nuri FROM RiSCa ORDER BY rowid"_s).size(), 4);
        EXPECT_EQ(RigheQuery(p, u"SELECT Nuri FROM RiSCa WHERE Covo = 5 ORDER BY rowid"_s),
                  (QStringList{u"1"_s, u"2"_s}));
        QStringList mesi;
        for (int m = 1; m <= 11; ++m)
            mesi << (m >= 2 && m <= 4 ? u"%1|%2|%3"_s.arg(m).arg(100 + m).arg(200 + m) : u"%1|%1|%1"_s.arg(m));
        EXPECT_EQ(RigheQuery(
                      p, u"SELECT Mese, CAST(RIDU AS INTEGER), CAST(COEF AS INTEGER) FROM TabIRPEFTFR ORDER BY Mese"_s),
                  mesi);
        // Fields 1 to 7 come from the source because table 18 was ticked with range 1-7.
        EXPECT_EQ(campiCedolino(codice), campiAttesi(u"S"_s, 7));
    }

    QStringList campiCedolino(int codice) const
    {
        QStringList colonne;
        for (int n = 1; n <= 17; ++n)
            colonne << u"cdp%1"_s.arg(n);
        // RigheQuery returns each row as its values joined by '|', as the other checks read them.
        // Splitting the first row gives the 17 fields in order.
        return RigheQuery(archivioEroganti(),
                          u"SELECT %1 FROM AnaErog WHERE Codice = %2"_s.arg(colonne.join(u',')).arg(codice))
            .value(0)
            .split(u'|');
    }
    // Fields 1..fino of letter `l`, the others the target's own.
    static QStringList campiAttesi(const QString& l, int fino)
    {
        // For example, ("S", 3) gives S1, S2, S3, then T4..T17.
        QStringList c;
        for (int n = 1; n <= 17; ++n)
            c << u"%1%2"_s.arg(n <= fino ? l : u"T"_s).arg(n);
        return c;
    }

    // Everything the ticked tables could change in employer `codice`'s archive and row.
    QStringList istantanea(int codice) const
    {
        QStringList out;
        // TabQualifiche is included so that the table-20 failure test also proves nothing was
        // written there. The payslip fields are appended last.
        for (const QString& t :
             {u"AusMeseDes"_s, u"AusMeseTab"_s, u"TabSerRiga"_s, u"TabSerDati"_s, u"TabDM10"_s, u"TabCatDati"_s,
              u"TabCatDes"_s, u"TeSCa"_s, u"RiSCa"_s, u"TabIRPEFTFR"_s, u"TabQualifiche"_s})
            out << RigheQuery(archivio(codice), u"SELECT * FROM %1 ORDER BY rowid"_s.arg(t));
        return out << campiCedolino(codice);
    }

    KovFrmDuplica* apri(int tipo)
    {
        // The window is a single instance. Type 0 opens the run by hand and type 12 the run by
        // schema. processEvents lets the window fill its lists before the test touches them.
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
        QTest::mouseClick(w<QAbstractButton>(nome), Qt::LeftButton);
        QApplication::processEvents();
    }
    // The first click replaces any earlier selection and each later one adds with Ctrl. A second
    // run therefore selects only what is passed to it.
    void scegliEroganti(const QList<int>& righe) const
    {
        auto* lista = w<QListWidget>(u"List1(0)"_s);
        ASSERT_EQ(lista->count(), 3);
        for (int r : righe)
            QTest::mouseClick(lista->viewport(), Qt::LeftButton,
                              r == righe.first() ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                              lista->visualItemRect(lista->item(r)).center());
    }
    // Ticks table i and types its ranges into its boxes.
    void spunta(int i, const QString& da, const QString& a, const QString& da2 = {}, const QString& a2 = {}) const
    {
        auto* c = w<QCheckBox>(u"C1(%1)"_s.arg(i));
        // Clicking only when the box is unticked keeps a repeated call from unticking it.
        // `click()` emits the box's clicked signal, which `setChecked` would not.
        if (!c->isChecked())
            c->click();
        const auto scrivi = [&](int n, const QString& testo) { w<CasellaIO>(u"TN(%1)"_s.arg(n))->setText(testo); };
        // Table i uses boxes TN(2i) and TN(2i+1). Tables 4 to 6 also have a second pair at 100+2i;
        // for example, table 5 uses TN(110) and TN(111).
        scrivi(2 * i, da);
        scrivi(2 * i + 1, a);
        if (i >= 4 && i <= 6) {
            scrivi(100 + 2 * i, da2);
            scrivi(101 + 2 * i, a2);
        }
    }
    void spuntaLeRegoleProprie() const
    {
        // These ranges are matched to the data prepara wrote, and verificaCopiata expects exactly
        // their result.
        spunta(1, u"3"_s, u"5"_s);
        spunta(4, u"1"_s, u"2"_s);   // no columns: the rows with their cells
        spunta(5, u"0"_s, u"0"_s);   // code 0, no row range
        spunta(6, u"1"_s, u"9"_s);   // no columns: the categories whole
        spunta(11, u"1"_s, u"900"_s);
        spunta(13, u"2"_s, u"4"_s);
        spunta(18, u"1"_s, u"7"_s);
    }

    std::unique_ptr<frmMain> principale_;
    KovFrmDuplica* f_ = nullptr;
};

TEST_F(DuplicazioneNelProgramma, ByHandTheRulesOfTheirOwnReachBothTargets)
{
    const QStringList sorgente = istantanea(1);
    apri(0);
    scegliEroganti({1, 2});
    spuntaLeRegoleProprie();
    // With "Protette" unticked, the targets' protected item 7 must stay as it was.
    ASSERT_FALSE(w<QCheckBox>(u"Protette"_s)->isChecked());
    // The answer is queued before the press because the confirmation box is shown during the
    // click.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Duplicazione eseguita."_s);
    verificaCopiata(2);
    verificaCopiata(3);
    EXPECT_EQ(istantanea(1), sorgente);
    // The panel is cleared after a run that completes, so the second run below must select and
    // tick again.
    EXPECT_FALSE(w<QCheckBox>(u"C1(11)"_s)->isChecked());   // a complete run clears the panel

    // With "Sostituisci voci protette" the protected item goes too.
    scegliEroganti({1});
    spunta(11, u"1"_s, u"900"_s);
    w<QCheckBox>(u"Protette"_s)->setChecked(true);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Duplicazione eseguita."_s);
    verificaCopiata(2, false);
}

// The trigger in target 3's archive aborts the table-20 insert, which comes after table 18. Target
// 2 is still fully copied, while target 3's snapshot, including its payslip fields in the
// employers database, must equal the one taken before the run.
TEST_F(DuplicazioneNelProgramma, FailingSecondTargetKeepsAllItHad)
{
    // Table 20 comes after 18: its failure in target 3 must take back the payslip fields written before it.
    esegui(archivio(1),
           {u"DELETE FROM TabQualifiche"_s, u"INSERT INTO TabQualifiche (Codice, Descrizione) VALUES ('8', 'S')"_s});
    // The source's single qualification '8' lies in range 7-9, so the copy to target 3 always
    // reaches the trigger.
    esegui(archivio(3),
           {u"CREATE TRIGGER rifiuta BEFORE INSERT ON TabQualifiche BEGIN SELECT RAISE(ABORT, 'rifiutata'); END"_s});
    const QStringList prima = istantanea(3);
    apri(0);
    scegliEroganti({1, 2});
    spuntaLeRegoleProprie();
    spunta(20, u"7"_s, u"9"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nOperazione non eseguita correttamente!"_s))
        << Fake::messaggi().ultimo().toStdString();
    // The refusal of target 3's archive in the program's words, naming it; not the trigger's own text.
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Dati non ammessi dall'archivio %1. Dati non registrati."_s.arg(
        QDir::toNativeSeparators(archivio(3)))))
        << Fake::messaggi().ultimo().toStdString();
    verificaCopiata(2);
    EXPECT_EQ(istantanea(3), prima);
    EXPECT_TRUE(w<QCheckBox>(u"C1(18)"_s)->isChecked());   // the panel keeps the choice
}

// Target 3 protects items 5, 7 and 9, while target 2 protects only 7. Each item a target keeps
// must appear as one line of the report.
TEST_F(DuplicazioneNelProgramma, BySchemaTheKeptItemsEndInTheReport)
{
    // Target 3 also protects item 5; the schema keeps protected items (Protette 0) and copies fields 1-3.
    esegui(archivio(3), {u"UPDATE TeSCa SET Prot = -1 WHERE Covo = 9"_s,
                         u"INSERT INTO TeSCa (Covo, Devo, Prot) VALUES (5, 'T5', -1)"_s});
    // The schema lives in the source's archive. Detail rows 1 and 2 select table 11, range 1-900,
    // and table 18, fields 1-3.
    esegui(archivio(1),
           {u"INSERT INTO TabDupliche (ID, Versione, Descrizione) VALUES (1, 'Voci', 'Sistema di calcolo')"_s,
            u"INSERT INTO TabDuplicheDett (ID, Nuri, Tabella, D1, A1, Protette) VALUES "
            "(1, 1, 11, '1', '900', 0), (1, 2, 18, '1', '3', 0)"_s});
    apri(12);
    scegliEroganti({1, 2});
    auto* combo = w<QComboBox>(u"cmbAuto(1)"_s);
    const int k = combo->findText(u"Voci"_s);
    ASSERT_GE(k, 0);
    combo->setCurrentIndex(k);
    // `setCurrentIndex` does not emit `activated`, so it is emitted here to make the window load
    // the chosen schema.
    emit combo->activated(k);
    // Two answers: one for the confirmation and one for the report question that the run's final
    // message asks.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Duplicazione eseguita.\rSi desidera visualizzare il report di esportazione?"_s);

    EXPECT_EQ(RigheQuery(archivio(2), u"SELECT Covo, Devo FROM TeSCa ORDER BY Covo"_s),
              (QStringList{u"5|S5"_s, u"7|T7"_s}));
    EXPECT_EQ(RigheQuery(archivio(3), u"SELECT Covo, Devo FROM TeSCa ORDER BY Covo"_s),
              (QStringList{u"5|T5"_s, u"7|T7"_s, u"9|T9"_s}));
    for (int codice : {2, 3})
        EXPECT_EQ(campiCedolino(codice), campiAttesi(u"S"_s, 3)) << codice;
    // The source row keeps d07 and s07 Null. Each target's row gets them stamped by the schema
    // run.
    EXPECT_EQ(RigheQuery(archivioEroganti(), u"SELECT Codice, d07, s07 FROM AnaErog ORDER BY Codice"_s),
              (QStringList{u"1|Null|Null"_s, u"2|2026-01-15|001Voci"_s, u"3|2026-01-15|001Voci"_s}));

    // The report is checked as text: page 1 is exported to PDF and its text extracted.
    // `simplified()` collapses the spacing between the printed columns.
    PrnPrv* anteprima = PrnPrv::aperta();
    ASSERT_NE(anteprima, nullptr);
    ASSERT_EQ(anteprima->documento().numeroPagine(), 1);
    const QString pdf = QDir(cartellaProgramma()).filePath(u"rapporto.pdf"_s);
    ASSERT_TRUE(EsportaPdf(anteprima->documento(), 1, 1, pdf));
    const QString testo = Pdf::TestoPagina(pdf, 1);
    for (const QString& atteso : {u"RAPPORTO DI DUPLICAZIONE"_s, u"Erogante:"_s, u"Descrizione:"_s, u"Voce:"_s,
                                  u"Schema duplicazione: Voci"_s, u"Pag. 1 di 1"_s})
        EXPECT_TRUE(testo.contains(atteso)) << atteso.toStdString() << "\n" << testo.toStdString();
    // One line per kept item: the target, the message and the item, in the order they were kept.
    QStringList voci;
    for (const QString& riga : testo.split(u'\n'))
        if (riga.contains(u"Voce Protetta non duplicata"_s))
            voci << riga.simplified();
    // Lines come grouped by target, and within a target in item order.
    EXPECT_EQ(voci, (QStringList{u"002 - Erogante 2 Voce Protetta non duplicata 7"_s,
                                 u"003 - Erogante 3 Voce Protetta non duplicata 5"_s,
                                 u"003 - Erogante 3 Voce Protetta non duplicata 7"_s,
                                 u"003 - Erogante 3 Voce Protetta non duplicata 9"_s}));
}

} // namespace
