// The annual attendance window as the clerk meets it, opened through its (hidden) menu item on the generated
// program folder.

#include "ArchiviDP.h"
#include "attendance/GrigliaAnnuale.h"
#include "attendance/KovFrmPresenzeAnnuali.h"
#include "attendance/MainGesPre.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "masterdata/frmCerca.h"
#include "printing/Anteprima.h"
#include "printing/LavoroStampa.h"
#include "support/AmbienteProgramma.h"
#include "support/ArchivioDanneggiato.h"
#include "support/ImprontaArchivio.h"
#include "support/Fakes.h"
#include "support/FinestreProva.h"
#include "support/Tastiera.h"
#include "support/PresaProva.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString Giorno(int g) { return u"g%1"_s.arg(g, 2, 10, QChar(u'0')); }

} // namespace

class FinestraAnnuale : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        principale_ = AvviaProgrammaProva();
        principale_->SelPeriodo()->setPeriodo(u"2026/01"_s);
        QApplication::processEvents();
        Connessione cn04 = ApriConnessione(archivio(4));
        for (int i = 1; i <= 2; ++i)
            ArchiviDP::dipendente(cn04, 900 + i, u"COGNOME%1"_s.arg(i), u"NOME"_s);
        Anteprima::installaMostra([this](const DocumentoStampa&, short tipo) { anteprime_ << tipo; });
    }
    void TearDown() override
    {
        Anteprima::installaMostra({});
        KovFrmPresenzeAnnuali::StampaModelloDL8688() = {};
        // Unsaved edits a test left are dropped.
        if (KovFrmPresenzeAnnuali* f = KovFrmPresenzeAnnuali::aperta()) {
            Fake::messaggi().rispondi(Servizi::Risposta::No);
            f->cmdPulsanti_Click(1);
            Fake::messaggi().risposte.clear();
        }
        if (principale_)
            principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    QString archivio(int numero) const
    {
        return QDir(dirDati()).filePath(u"001ARC%1.mdb"_s.arg(numero, 2, 10, QChar(u'0')));
    }
    // One stored month of a worker; giorni maps day to its cell.
    void mese(int codice, const QString& codi, const QMap<int, QString>& giorni = {})
    {
        if (!Esiste(archivio(10))) {
            ASSERT_TRUE(CopiaModelloProva(1, 10));
        }
        Connessione cn10 = ApriConnessione(archivio(10));
        ArchiviDP::esegui(cn10, u"INSERT INTO ContPresenze (CodDipendente, Codi, tvmor, tvmgg) VALUES (?, ?, 5, 0)"_s,
                          {codice, codi});
        for (auto it = giorni.cbegin(); it != giorni.cend(); ++it)
            ArchiviDP::esegui(cn10, u"UPDATE ContPresenze SET %1 = ? WHERE CodDipendente = ? AND Codi = ?"_s.arg(
                                        Giorno(it.key())),
                              {it.value(), codice, codi});
    }
    void esegui10(const QString& sql) { ArchiviDP::esegui(ApriConnessione(archivio(10)), sql); }
    // Opens the window through its menu item, on worker 901.
    KovFrmPresenzeAnnuali* apri()
    {
        principale_->esegui(u"mnuInsert"_s, 7);
        QApplication::processEvents();
        KovFrmPresenzeAnnuali* f = KovFrmPresenzeAnnuali::aperta();
        if (f) {
            griglia_ = trova<QTableWidget>(f, u"Grid"_s);
            anno_ = trova<QComboBox>(f, u"Anno"_s);
            trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(901);
            QApplication::processEvents();
        }
        return f;
    }
    void scegliAnno(const QString& anno)
    {
        anno_->setCurrentIndex(anno_->findText(anno));
        QApplication::processEvents();
    }
    QLineEdit* casella() const
    {
        for (const QString& nome : {u"TM(0)"_s, u"ND(0)"_s, u"TN(0)"_s})
            if (auto* box = griglia_->findChild<QLineEdit*>(nome); box && box->isVisible())
                return box;
        return nullptr;
    }
    QLineEdit* clicca(int riga, int colonna)
    {
        CliccaCella(griglia_, riga, colonna);
        return casella();
    }
    QString cella(int r, int c) const { return LeggiCella(griglia_, r, c); }
    QStringList mesiGriglia() const
    {
        QStringList mesi;
        for (int r = 1; r < griglia_->rowCount(); ++r)
            mesi << cella(r, 1);
        return mesi;
    }
    QStringList tabella(const QString& colonne = u"CodDipendente, Codi, tvmor, tvmgg, g01, g02, RetSpett, nGGANF"_s)
    {
        return RigheQuery(archivio(10), u"SELECT %1 FROM ContPresenze ORDER BY CodDipendente, Codi"_s.arg(colonne));
    }
    QString stato() const { return trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(); }
    // Runs frmCerca from the button while the list is read and `codice` picked ("" cancels).
    QStringList inserisci(KovFrmPresenzeAnnuali* f, const QString& codice)
    {
        QStringList offerti;
        QuandoAperto<frmCerca>([&offerti, codice](frmCerca& d) {
            auto* lista = trova<QComboBox>(&d, u"Cerca(0)"_s);
            for (int i = 0; i < lista->count(); ++i)
                offerti << lista->itemText(i);
            if (codice.isEmpty()) {
                d.cmdCancel_Click();
                return;
            }
            const int i = lista->findText(codice);
            lista->setCurrentIndex(i);
            emit lista->activated(i);
            QTest::mouseClick(trova<QPushButton>(&d, u"cmdOK"_s), Qt::LeftButton);
        });
        CliccaPulsante(f, 5);
        return offerti;
    }

    std::unique_ptr<frmMain> principale_;
    QTableWidget* griglia_ = nullptr;
    QComboBox* anno_ = nullptr;
    QList<short> anteprime_;
};

TEST_F(FinestraAnnuale, OpensThroughTheHiddenItemAndLocksTheEmployer)
{
    EXPECT_FALSE(trovaAzione(principale_.get(), u"mnuInsert(7)"_s)->isVisible());
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), u"Rilevamento presenze"_s);
    EXPECT_FALSE(principale_->SelErog()->Enabled());
    EXPECT_TRUE(Esiste(archivio(10)));
    EXPECT_EQ(trova<QLabel>(f, u"Label1"_s)->text(), u"ANNO:"_s);
    EXPECT_EQ(trova<QLabel>(f, u"Label2"_s)->text(), u"PERCIPIENTE:"_s);
    ASSERT_EQ(anno_->count(), 27);
    EXPECT_EQ(anno_->currentText(), u"2026"_s);
    EXPECT_EQ(anno_->itemText(26), u"2000"_s);
    EXPECT_EQ(ColoreSfondo(anno_), 0xFFC0FFu);
    EXPECT_EQ(griglia_->columnCount(), 39);
    EXPECT_TRUE(griglia_->isHidden());
    QStringList ordine;
    for (const QPushButton* b : trova<QWidget>(f, u"Toolbar1"_s)->findChildren<QPushButton*>())
        ordine << b->objectName() + u' ' + b->text();
    EXPECT_EQ(ordine, (QStringList{u"cmdPulsanti(0) &Conferma"_s, u"cmdPulsanti(1) C&hiudi"_s,
                                   u"cmdPulsanti(2) &Stampa"_s, u"cmdPulsanti(4) &Modello DL86/88"_s,
                                   u"cmdPulsanti(6) Elimina Festivi"_s, u"cmdPulsanti(7) Carica retribuzioni"_s,
                                   u"cmdPulsanti(5) &Inserisci periodo"_s, u"cmdPulsanti(3) &Legenda"_s}));
    EXPECT_TRUE(trova<QPushButton>(f, u"cmdPulsanti(2)"_s)->isEnabled());
    // The DL86/88 form is wired in by the menu's registration.
    EXPECT_TRUE(trova<QPushButton>(f, u"cmdPulsanti(4)"_s)->isEnabled());

    // With no month, the save writes nothing and says so.
    CliccaPulsante(f, 0);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    EXPECT_TRUE(tabella().isEmpty());

    CliccaPulsante(f, 1);
    EXPECT_EQ(KovFrmPresenzeAnnuali::aperta(), nullptr);
    EXPECT_TRUE(principale_->SelErog()->Enabled());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

// An annual archive left empty (a copy cut at its start), which SQLite would open as a sound, empty archive: the
// window is refused in one box that names the file and the ways out, and the file stays as it is; once it is moved
// out of the data folder, the window makes an empty one.
TEST_F(FinestraAnnuale, AnEmptyAnnualArchiveIsRefusedInOneBoxAndLeftAsItIs)
{
    {
        QFile vuoto(archivio(10));
        ASSERT_TRUE(vuoto.open(QIODevice::WriteOnly));
    }
    Fake::messaggi().mostrati.clear();
    EXPECT_EQ(apri(), nullptr);
    const QStringList testi = Fake::messaggi().testi();
    ASSERT_EQ(testi.size(), 1) << testi.join(u"\n--\n"_s).toStdString();
    EXPECT_TRUE(testi[0].startsWith(
        u"L'archivio annuale delle presenze %1 è vuoto o troncato"_s.arg(QDir::toNativeSeparators(archivio(10)))))
        << testi[0].toStdString();
    EXPECT_TRUE(testi[0].contains(u"la finestra delle presenze annuali crea un archivio annuale vuoto quando manca"_s))
        << testi[0].toStdString();
    EXPECT_EQ(QFileInfo(archivio(10)).size(), 0);
    EXPECT_TRUE(principale_->SelErog()->Enabled());

    ASSERT_TRUE(QFile::rename(archivio(10), percorso(u"spostato.mdb"_s)));
    Fake::messaggi().mostrati.clear();
    ASSERT_NE(apri(), nullptr);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{});
    EXPECT_GE(QFileInfo(archivio(10)).size(), DimensioneTestataSqlite);
}

TEST_F(FinestraAnnuale, AClockBefore2000GivesNoYear)
{
    Fake::orologio().ora = QDateTime(QDate(1999, 12, 31), QTime(9, 0));
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(anno_->count(), 0);
    EXPECT_EQ(griglia_->rowCount(), 1);
}

TEST_F(FinestraAnnuale, WorkerAndYearChoicesReloadTheGrid)
{
    mese(901, u"03/2026"_s);
    mese(901, u"01/2026"_s);
    mese(901, u"07/2024"_s);
    mese(902, u"02/2026"_s);
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(mesiGriglia(), (QStringList{u"01"_s, u"03"_s}));
    EXPECT_FALSE(griglia_->isHidden());
    ScriviCella(griglia_, 1, 4, u"X"_s);
    // The edit is unsaved: another year asks; Cancel keeps the year and the edit, No drops them.
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
    Fake::messaggi().rispondi(Servizi::Risposta::Annulla);
    scegliAnno(u"2024"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), domanda);
    EXPECT_EQ(anno_->currentText(), u"2026"_s);
    EXPECT_EQ(cella(1, 4), u"X"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Annulla);
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(902);
    QApplication::processEvents();
    EXPECT_EQ(trova<IOSelDip>(f, u"SelDip"_s)->CodDipendente(), 901);
    EXPECT_EQ(mesiGriglia(), (QStringList{u"01"_s, u"03"_s}));
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    scegliAnno(u"2024"_s);
    EXPECT_EQ(mesiGriglia(), QStringList{u"07"_s});
    scegliAnno(u"2026"_s);
    EXPECT_EQ(cella(1, 4), u" "_s);   // the reload dropped the edit
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(902);
    QApplication::processEvents();
    EXPECT_EQ(mesiGriglia(), QStringList{u"02"_s});
    scegliAnno(u"2025"_s);
    EXPECT_EQ(griglia_->rowCount(), 1);
    EXPECT_TRUE(griglia_->isHidden());
}

// The annual archive's table page spoilt (header and schema sound): after the window read the year, met at a later
// pick once the question on the edit is answered, and before, met at the opening. One box naming the annual archive
// each time, no window left on a year it could not read, the employer unlocked, the file as it was.
TEST_F(FinestraAnnuale, AYearThatCannotBeReadIsNotShown)
{
    mese(901, u"03/2026"_s);
    mese(902, u"02/2026"_s);
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(mesiGriglia(), QStringList{u"03"_s});
    ScriviCella(griglia_, 1, 4, u"X"_s);
    ArchivioDanneggiato::GuastaTabella(archivio(10), u"ContPresenze"_s);
    const QByteArray danneggiato = contenuto(archivio(10));
    const QString parole = TestoArchivioPresenzeDanneggiato(archivio(10));

    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(902);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{u"I dati sono stati modificati.\nSalvare le modifiche?"_s, parole}));
    EXPECT_EQ(KovFrmPresenzeAnnuali::aperta(), nullptr);
    EXPECT_TRUE(principale_->SelErog()->Enabled());

    Fake::messaggi().mostrati.clear();
    EXPECT_EQ(apri(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{parole});
    EXPECT_TRUE(principale_->SelErog()->Enabled());
    EXPECT_EQ(contenuto(archivio(10)), danneggiato);
}

// The annual archive spoilt under an open window: its print meets the damage through the worker archive's connection,
// says it in one box naming the annual archive, and shows no preview.
TEST_F(FinestraAnnuale, APrintThatMeetsADamagedAnnualArchiveNamesItAndShowsNothing)
{
    mese(901, u"03/2026"_s);
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(mesiGriglia(), QStringList{u"03"_s});
    ArchivioDanneggiato::GuastaTabella(archivio(10), u"ContPresenze"_s);
    const QByteArray danneggiato = contenuto(archivio(10));

    Fake::messaggi().mostrati.clear();
    trova<QPushButton>(f, u"cmdPulsanti(2)"_s)->click();
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{TestoArchivioPresenzeDanneggiato(archivio(10))});
    EXPECT_TRUE(anteprime_.isEmpty());
    EXPECT_EQ(contenuto(archivio(10)), danneggiato);
}

// The DL86/88 form of a worker with no month of the year shown (the save before it writes nothing), printed through its
// button over an annual archive spoilt meanwhile: its first read of the archive says it once, naming the annual archive
// in its words, and nothing is previewed.
TEST_F(FinestraAnnuale, TheFormOverADamagedAnnualArchiveNamesItOnceAtItsFirstReadAndShowsNothing)
{
    mese(902, u"03/2026"_s);
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(mesiGriglia().isEmpty());
    ASSERT_TRUE(trova<QPushButton>(f, u"cmdPulsanti(4)"_s)->isEnabled());
    ArchivioDanneggiato::GuastaTabella(archivio(10), u"ContPresenze"_s);
    const QByteArray danneggiato = contenuto(archivio(10));

    Fake::messaggi().mostrati.clear();
    CliccaPulsante(f, 4);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi().join(u"\n---\n"_s).toStdString(),
              TestoArchivioPresenzeDanneggiato(archivio(10)).toStdString());
    EXPECT_TRUE(anteprime_.isEmpty());
    EXPECT_EQ(contenuto(archivio(10)), danneggiato);
}

TEST_F(FinestraAnnuale, TypedCellsCountAndSave)
{
    mese(901, u"02/2026"_s);
    mese(901, u"03/2026"_s);
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);
    QLineEdit* box = clicca(1, 4);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), u"TM(0)"_s);
    EXPECT_EQ(box->maxLength(), 5);
    Digita(box, u"8.5"_s);
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(cella(1, 4), u"8,5"_s);
    EXPECT_EQ(ColoreCella(griglia_, 1, 4), 0xC0FFC0u);
    EXPECT_EQ(cella(1, 3), u"1"_s);
    box = casella();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(griglia_->currentColumn(), 5);
    Digita(box, u"x"_s);
    EXPECT_EQ(box->text(), u"X"_s);
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(cella(1, 5), u"X"_s);
    EXPECT_EQ(cella(1, 3), u"2"_s);

    // An amount shows in its form; a count box empties to a blank.
    box = clicca(1, 35);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), u"ND(0)"_s);
    box->selectAll();
    Digita(box, u"1234,5"_s);
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(cella(1, 35), u"1.234,50"_s);
    box = casella();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), u"TN(0)"_s);
    box->clear();
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(cella(1, 36), u" "_s);

    // Enter in the last pay column goes to the hidden hours of the next month, where no box opens.
    box = clicca(1, 38);
    ASSERT_NE(box, nullptr);
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(griglia_->currentRow(), 2);
    EXPECT_EQ(griglia_->currentColumn(), 2);
    EXPECT_EQ(casella(), nullptr);

    CliccaPulsante(f, 0);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    // The marks go: 1 February 2026 is a Sunday again, the 2nd a plain weekday.
    EXPECT_EQ(ColoreCella(griglia_, 1, 4), 0xC0C0FFu);
    EXPECT_EQ(ColoreCella(griglia_, 1, 5), Vb::ColoreSistemaSfondoFinestra);
    EXPECT_EQ(ColoreCella(griglia_, 1, 35), 0x80C0FFu);
    EXPECT_EQ(tabella(), (QStringList{u"901|02/2026|5|2|8,5|X|1234,5|0"_s, u"901|03/2026|5|0| | |0|0"_s}));
}

TEST_F(FinestraAnnuale, ThePrintsStartTheirJobsTheFormOnlyAfterItsSave)
{
    mese(901, u"02/2026"_s, {{1, u"8"_s}});
    QList<std::pair<QString, short>> moduli;
    KovFrmPresenzeAnnuali::StampaModelloDL8688() = [&moduli](const QString& codice, short anno) {
        moduli.append({codice, anno});
    };
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(trova<QPushButton>(f, u"cmdPulsanti(4)"_s)->isEnabled());

    // The control print reads the archive; the edit waits in the grid.
    ScriviCella(griglia_, 1, 5, u"X"_s);
    CliccaPulsante(f, 2);
    EXPECT_EQ(anteprime_, QList<short>{-1});
    EXPECT_EQ(tabella(u"g02"_s), QStringList{u"Null"_s});

    // The form counts the days, saves, then prints what was saved.
    CliccaPulsante(f, 4);
    EXPECT_EQ(LavoroCorrente().TipoStampa, 0);
    EXPECT_EQ(moduli, (QList<std::pair<QString, short>>{{u"901"_s, 2026}}));
    EXPECT_EQ(tabella(u"tvmgg, g02"_s), QStringList{u"2|X"_s});
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);

    // A save that fails prints nothing.
    esegui10(u"DELETE FROM ContPresenze"_s);
    CliccaPulsante(f, 4);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Errori nel salvataggio. Dati non salvati!"_s);
    EXPECT_EQ(moduli.size(), 1);
}

TEST_F(FinestraAnnuale, APeriodIsInsertedAfterTheQuestionOnEdits)
{
    mese(901, u"01/2026"_s);
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);

    // Cancelled: nothing inserted.
    EXPECT_EQ(inserisci(f, {}).size(), 11);
    EXPECT_EQ(tabella(u"Codi"_s), QStringList{u"01/2026"_s});

    // Unsaved edits and "No": the month goes in and the reload drops the edit.
    QLineEdit* box = clicca(1, 4);
    ASSERT_NE(box, nullptr);
    Digita(box, u"8"_s);
    Premi(box, Qt::Key_Return);
    ASSERT_EQ(cella(1, 4), u"8"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    inserisci(f, u"05"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.first().testo,
              u"Ci sono modifiche non salvate. Si desidera salvarle prima di inserire il periodo?"_s);
    EXPECT_EQ(mesiGriglia(), (QStringList{u"01"_s, u"05"_s}));
    EXPECT_EQ(cella(1, 4), u" "_s);
    EXPECT_EQ(tabella(u"Codi, tvmor, tvmgg, g01"_s), (QStringList{u"01/2026|5|0|Null"_s, u"05/2026|0|0|Null"_s}));

    // "Yes": saved first.
    box = clicca(2, 4);
    ASSERT_NE(box, nullptr);
    Digita(box, u"X"_s);
    Premi(box, Qt::Key_Return);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    inserisci(f, u"12"_s);
    EXPECT_EQ(mesiGriglia(), (QStringList{u"01"_s, u"05"_s, u"12"_s}));
    EXPECT_EQ(tabella(u"Codi, g01"_s), (QStringList{u"01/2026| "_s, u"05/2026|X"_s, u"12/2026|Null"_s}));
}

TEST_F(FinestraAnnuale, AFailedSaveBeforeTheInsertStopsIt)
{
    mese(901, u"01/2026"_s);
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);
    QLineEdit* box = clicca(1, 5);
    ASSERT_NE(box, nullptr);
    Digita(box, u"8"_s);
    Premi(box, Qt::Key_Return);
    esegui10(u"DELETE FROM ContPresenze"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // No picker opens: an unexpected dialog would wait for nobody.
    CliccaPulsante(f, 5);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Errori nel salvataggio. Dati non salvati!"_s);
    EXPECT_TRUE(tabella().isEmpty());
    EXPECT_EQ(cella(1, 5), u"8"_s);
    EXPECT_EQ(ColoreCella(griglia_, 1, 5), 0xC0FFC0u);
}

TEST_F(FinestraAnnuale, TwelveMonthsLeaveNothingToInsert)
{
    for (int m = 1; m <= 12; ++m)
        mese(901, u"%1/2026"_s.arg(m, 2, 10, QChar(u'0')));
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);
    const QStringList prima = tabella();
    QuandoAperto<frmCerca>([](frmCerca& d) {
        EXPECT_EQ(trova<QComboBox>(&d, u"Cerca(0)"_s)->count(), 0);
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdOK"_s), Qt::LeftButton);
    });
    CliccaPulsante(f, 5);
    EXPECT_EQ(tabella(), prima);
    EXPECT_EQ(griglia_->rowCount(), 13);
}

TEST_F(FinestraAnnuale, HolidaysPayAndLegendOnTheirAnswers)
{
    QMap<int, QString> pieno;
    for (int g = 1; g <= 30; ++g)
        pieno.insert(g, u"8"_s);
    mese(901, u"04/2026"_s, pieno);
    {
        Connessione cn05 = ApriConnessione(archivio(5));
        ArchiviDP::campo(cn05, 901, 1013, 2100.0);
    }
    KovFrmPresenzeAnnuali* f = apri();
    ASSERT_NE(f, nullptr);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    CliccaPulsante(f, 6);
    EXPECT_EQ(cella(1, 3 + 25), u"8"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    CliccaPulsante(f, 6);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Si desidera cancellare anche i sabati?"_s);
    EXPECT_EQ(cella(1, 3 + 25), u" "_s);   // a Saturday holiday
    EXPECT_EQ(cella(1, 3 + 18), u"8"_s);
    EXPECT_EQ(cella(1, 3), u"24"_s);

    Fake::messaggi().rispondi(Servizi::Risposta::No);
    CliccaPulsante(f, 7);
    EXPECT_EQ(cella(1, 35), u"0,00"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    CliccaPulsante(f, 7);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Si desidera veramente caricare le retribuzioni per il percipiente selezionato?"_s);
    EXPECT_EQ(cella(1, 35), u"2.100,00"_s);

    bool nascosto = false;
    QTimer::singleShot(0, [&nascosto] {
        auto* legenda = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(legenda, nullptr);
        nascosto = legenda->findChild<QFrame*>(u"Campione(4)"_s)->isHidden();
        QTest::mouseClick(legenda->findChild<QPushButton*>(u"cmdChiudi"_s), Qt::LeftButton);
    });
    CliccaPulsante(f, 3);
    EXPECT_TRUE(nascosto);
}
