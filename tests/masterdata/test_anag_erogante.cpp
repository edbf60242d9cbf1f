// The employer master-data window as the user meets it: opened through the Eroganti menu of the started
// program on a data folder with employers 1 and 7, driven by the names of its controls, its questions answered
// through the message fake, its effect read back from the employers database.

#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "controls/IOSelErog.h"
#include "data/Database.h"
#include "data/TrovaComune.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmTabComuniLista.h"
#include "masterdata/KovfrmAnagErogantiGP.h"
#include "masterdata/frmCerca.h"
#include "shell/frmMain.h"
#include "SceltaCodice.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/FinestreProva.h"
#include "support/Tastiera.h"
#include "support/Trova.h"
#include "support/PresaProva.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;
using namespace ColoriValidazione;
using Servizi::Risposta;

// Texts in the failures as texts.
inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {
constexpr Vb::Colore Sfondo = ColoreSfondoFinestra;
} // namespace

class FinestraErogante : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // Employer 7: a sole proprietor whose fiscal code matches his personal data.
        esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, PiCf, Piva, Ragn, Reno, dnas, Sess, Cona, Prna, Indi, Comu, "
               "Prov, Coap, s22, Indf, Comf, Prof, Capf, s31, Indl, Coml, Prol, Capl, s32, n14, s20) VALUES (7, "
               "'ROSSI MARIO DITTA', 'ROSSI', 'RSSMRA80A01H501U', NULL, 'ROSSI', 'MARIO', '01/01/1980', 'M', 'ROMA', "
               "'RM', 'VIA ROMA 1', 'ROMA', 'RM', '00118', 'H501', 'VIA FISCO 2', 'MILANO', 'MI', '20121', 'F205', "
               "'VIA LEGGE 3', 'TORINO', 'TO', '10121', 'L219', 2, '7')"_s);
        DirDati = dirDati();
        ASSERT_TRUE(CreaArchiviProva(7));
        Fake::desktop().utente = u"operatore"_s;
        Fake::orologio().ora = QDateTime(QDate(2026, 3, 9), QTime(9, 0));
    }
    void TearDown() override
    {
        if (principale_) {
            Fake::messaggi().rispondi(Risposta::Si);
            principale_->Esci();
        }
        principale_.reset();
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    QString archErog() const { return QDir(dirDati()).filePath(u"ArchErog.mdb"_s); }
    void esegui(const QString& sql, const QVariantList& parametri = {}) const
    {
        const Esito e = ApriConnessione(archErog()).esegui(sql, parametri);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    QString campo(const QString& colonna, int codice = 7) const
    {
        return RigheQuery(archErog(), u"SELECT %1 FROM AnaErog WHERE Codice = %2"_s.arg(colonna).arg(codice)).value(0);
    }

    // The program started (on employer 1), the window opened from its menu item on the given employer.
    KovfrmAnagErogantiGP* apri(int codice = 7)
    {
        principale_ = AvviaProgrammaProva();
        principale_->SelErog()->setCodErogante(codice);
        selettoreAbilitato_ = principale_->SelErog()->Enabled();
        principale_->esegui(u"mnuAE"_s, 0);
        QApplication::processEvents();
        finestra_ = principale_->findChild<KovfrmAnagErogantiGP*>(u"KovfrmAnagErogantiGP"_s);
        return finestra_;
    }
    CasellaIO* box(const QString& nome) const { return trova<CasellaIO>(finestra_, nome); }
    QPushButton* pulsante(int i) const { return trova<QPushButton>(finestra_, u"cmdPulsanti(%1)"_s.arg(i)); }
    // Types into a box in place of its text and moves on to another box, as the keyboard does.
    void scrivi(const QString& nome, const QString& testo, const QString& verso = u"TX(18)"_s) const
    {
        CasellaIO* b = box(nome);
        b->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        b->clear();
        Digita(b, testo);
        box(verso)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    void doppioClic(const QString& nome) const
    {
        QTest::mouseDClick(box(nome), Qt::LeftButton);
        QApplication::processEvents();
    }

    std::unique_ptr<frmMain> principale_;
    KovfrmAnagErogantiGP* finestra_ = nullptr;
    bool selettoreAbilitato_ = false;
};

TEST_F(FinestraErogante, OpensOnThePickedEmployerAndFollowsThePicker)
{
    ASSERT_NE(apri(), nullptr);
    const QString titolo = u"Gestione dati anagrafici Eroganti"_s;
    EXPECT_EQ(finestra_->windowTitle(), titolo + u"ROSSI"_s);
    EXPECT_EQ(box(u"TX(0)"_s)->text(), u"ROSSI MARIO DITTA"_s);
    EXPECT_EQ(box(u"TN(2)"_s)->text(), u"10121"_s);
    EXPECT_EQ(trova<QComboBox>(finestra_, u"SX(0)"_s)->currentText(), u"M"_s);
    EXPECT_TRUE(trova<QRadioButton>(finestra_, u"OTracciato(2)"_s)->isChecked());
    EXPECT_TRUE(pulsante(3)->isEnabled());
    // A window that follows the picker: not counted, the picker free, the side menu hidden while open.
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_EQ(principale_->SelErog()->Enabled(), selettoreAbilitato_);
    EXPECT_FALSE(principale_->Toolbar2()->isVisibleTo(principale_.get()));
    // A second click on the item shows the same window.
    principale_->esegui(u"mnuAE"_s, 0);
    EXPECT_EQ(principale_->findChildren<KovfrmAnagErogantiGP*>().size(), 1);

    principale_->SelErog()->setCodErogante(1);
    QApplication::processEvents();
    EXPECT_EQ(finestra_->windowTitle(), titolo);
    EXPECT_EQ(box(u"TX(0)"_s)->text(), QString());
    EXPECT_FALSE(pulsante(3)->isEnabled());
    EXPECT_TRUE(pulsante(0)->isEnabled());

    QPointer<KovfrmAnagErogantiGP> f = finestra_;
    CliccaPulsante(finestra_, 1);
    EXPECT_TRUE(f.isNull());
    EXPECT_TRUE(principale_->Toolbar2()->isVisibleTo(principale_.get()));
}

TEST_F(FinestraErogante, APickWithPendingEditsAsksWhetherToSaveThem)
{
    ASSERT_NE(apri(), nullptr);
    const QString domanda = u"I dati dell'erogante sono stati modificati.\nSalvare le modifiche?"_s;
    // No: the edit is dropped and the picked employer shown.
    scrivi(u"TX(11)"_s, u"0611111"_s);
    Fake::messaggi().rispondi(Risposta::No);
    principale_->SelErog()->setCodErogante(1);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{domanda});
    EXPECT_EQ(campo(u"ntel"_s), u"Null"_s);
    EXPECT_EQ(box(u"TX(11)"_s)->text(), QString());

    // Yes: saved first, also a new short name, which the picker's item of employer 7 takes.
    principale_->SelErog()->setCodErogante(7);
    QApplication::processEvents();
    scrivi(u"TX(11)"_s, u"0622222"_s);
    scrivi(u"TX(1)"_s, u"ROSSI DUE"_s);
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Risposta::Si);
    principale_->SelErog()->setCodErogante(1);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{domanda});
    EXPECT_EQ(campo(u"ntel, Debr, s08, date(d10)"_s), u"0622222|ROSSI DUE|operatore|2026-03-09"_s);
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 1);
    EXPECT_TRUE(principale_->SelErog()->scelta().nomi().contains(u"ROSSI DUE - 007"_s));
    // Nothing pending: the next pick asks nothing.
    Fake::messaggi().mostrati.clear();
    principale_->SelErog()->setCodErogante(7);
    QApplication::processEvents();
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(box(u"TX(1)"_s)->text(), u"ROSSI DUE"_s);

    // Yes over a value its box refuses: nothing is stored, the typed texts stay, and the employer shown stays
    // the current one.
    scrivi(u"TX(11)"_s, u"0633333"_s);
    scrivi(u"TN(0)"_s, u"1234"_s);
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Risposta::Si);
    principale_->SelErog()->setCodErogante(1);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{domanda, u"DATO NON VALIDO!!!"_s}));
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 7);
    EXPECT_EQ(CodErogConnesso, 7);
    EXPECT_EQ(box(u"TX(11)"_s)->text(), u"0633333"_s);
    EXPECT_EQ(box(u"TN(0)"_s)->text(), u"1234"_s);
    EXPECT_EQ(campo(u"ntel, Coap"_s), u"0622222|00118"_s);
}

TEST_F(FinestraErogante, ConfirmWritesOnlyTheChangedColumnsAndRenamesThePickerItem)
{
    ASSERT_NE(apri(), nullptr);
    // Another hand changes a column the user leaves alone: the save keeps it.
    esegui(u"UPDATE AnaErog SET Rags = 'ALTRO NOME' WHERE Codice = 7"_s);
    scrivi(u"TX(12)"_s, u"06999"_s);
    CliccaPulsante(finestra_, 0);
    EXPECT_EQ(campo(u"Rags, nfax, s08, date(d10)"_s), u"ALTRO NOME|06999|operatore|2026-03-09"_s);
    EXPECT_EQ(trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(), u"Registrazione eseguita."_s);
    // The short name unchanged: the picker keeps its item.
    EXPECT_EQ(principale_->SelErog()->Erogante(), u"ROSSI"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    scrivi(u"TX(1)"_s, u"NUOVO NOME"_s);
    CliccaPulsante(finestra_, 0);
    EXPECT_EQ(campo(u"Debr"_s), u"NUOVO NOME"_s);
    EXPECT_EQ(principale_->SelErog()->Erogante(), u"NUOVO NOME"_s);
    EXPECT_TRUE(principale_->SelErog()->scelta().nomi().contains(u"NUOVO NOME - 007"_s));
    // The captions built from the employer's name take the new one: this window's, and a window opened now.
    EXPECT_EQ(finestra_->windowTitle(), u"Gestione dati anagrafici ErogantiNUOVO NOME"_s);
    principale_->esegui(u"mnuPerc"_s, 0);
    QApplication::processEvents();
    auto* dati = principale_->findChild<QWidget*>(u"KovFrmDatiDipendenti"_s);
    ASSERT_NE(dati, nullptr);
    EXPECT_EQ(dati->windowTitle(), u"Dati generali  - Erogante: NUOVO NOME"_s);
    CliccaPulsante(dati, 1);
    principale_->AreaFinestre()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(finestra_->parentWidget()));
    QApplication::processEvents();

    // The layout: a stored 9 shows "Nessuno"; "Tipo 54072" saved stores 3.
    esegui(u"UPDATE AnaErog SET n14 = 9 WHERE Codice = 7"_s);
    finestra_->RiapriDati();
    EXPECT_TRUE(trova<QRadioButton>(finestra_, u"OTracciato(0)"_s)->isChecked());
    trova<QRadioButton>(finestra_, u"OTracciato(3)"_s)->click();
    CliccaPulsante(finestra_, 0);
    EXPECT_EQ(campo(u"n14"_s), u"3"_s);

    // A row deleted meanwhile: the error box, not the success.
    esegui(u"DELETE FROM AnaErog WHERE Codice = 7"_s);
    scrivi(u"TX(12)"_s, u"06888"_s);
    CliccaPulsante(finestra_, 0);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s));
    // The requery of an employer still missing (the edit dropped): empty boxes, nothing to save, delete or
    // duplicate.
    Fake::messaggi().rispondi(Risposta::No);
    finestra_->Form_Requery();
    EXPECT_EQ(box(u"TX(0)"_s)->text() + box(u"TX(12)"_s)->text(), QString());
    for (const int i : {0, 3, 4})
        EXPECT_FALSE(pulsante(i)->isEnabled()) << i;
    EXPECT_TRUE(pulsante(1)->isEnabled());
}

// Every employer deleted: a name typed into the empty window and confirmed is not an employer that "no longer
// exists", and Nuovo asks nothing about saving it, since there is nothing to save it into. As the box says, Nuovo makes
// the employer with what was typed, which Conferma then registers.
TEST_F(FinestraErogante, WithoutEmployersConfirmSaysToMakeOneFirst)
{
    esegui(u"DELETE FROM AnaErog"_s);
    principale_ = AvviaProgrammaProva();
    ASSERT_EQ(principale_->SelErog()->CodErogante(), 0);
    trovaAzione(principale_.get(), u"mnuAE(0)"_s)->trigger();
    QApplication::processEvents();
    finestra_ = principale_->findChild<KovfrmAnagErogantiGP*>(u"KovfrmAnagErogantiGP"_s);
    ASSERT_NE(finestra_, nullptr);
    const struct {
        const char16_t* box;
        const char16_t* testo;
        const char16_t* colonna;
    } digitati[] = {
        {u"TX(0)", u"DITTA NUOVA", u"Rags"}, {u"TX(1)", u"NUOVA", u"Debr"}, {u"TX(5)", u"VIA NUOVA 1", u"Indi"}};
    for (const auto& d : digitati)
        scrivi(QString::fromUtf16(d.box), QString::fromUtf16(d.testo));
    ASSERT_TRUE(pulsante(0)->isEnabled());
    CliccaPulsante(finestra_, 0);
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"Nessun erogante da aggiornare: per registrare questi dati premere prima \"Nuovo\" e creare "
                          u"l'erogante."_s});
    EXPECT_EQ(RigheQuery(archErog(), u"SELECT COUNT(*) FROM AnaErog"_s).value(0), u"0"_s);
    EXPECT_EQ(box(u"TX(0)"_s)->text(), u"DITTA NUOVA"_s);

    // Nuovo goes straight to the new code's choice (the fake fails on any question).
    Fake::messaggi().mostrati.clear();
    bool scelta = false;
    QuandoAperto<frmCerca>([&scelta](frmCerca& d) {
        scelta = true;
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdCancel"_s), Qt::LeftButton);
    });
    CliccaPulsante(finestra_, 2);
    EXPECT_TRUE(scelta);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();

    // A code chosen: the new employer is shown with what was typed, and Conferma registers it there.
    ScegliCodice(u"003"_s);
    CliccaPulsante(finestra_, 2);
    ASSERT_EQ(principale_->SelErog()->CodErogante(), 3);
    for (const auto& d : digitati)
        EXPECT_EQ(box(QString::fromUtf16(d.box))->text(), QString::fromUtf16(d.testo));
    CliccaPulsante(finestra_, 0);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    for (const auto& d : digitati)
        EXPECT_EQ(campo(QString::fromUtf16(d.colonna), 3), QString::fromUtf16(d.testo));
    EXPECT_FALSE(finestra_->Modificato());
}

TEST_F(FinestraErogante, ColoursAfterARequeryAndOnLeavingABox)
{
    // Required operating-seat code empty, optional fax empty, a one-letter province stored.
    esegui(u"UPDATE AnaErog SET s22 = '', nfax = NULL, Prof = 'M' WHERE Codice = 7"_s);
    ASSERT_NE(apri(), nullptr);
    const struct {
        const char16_t* box;
        Vb::Colore colore;
    } dopoRequery[] = {{u"TX(3)", Sfondo}, {u"CF(0)", Sfondo},   {u"TX(14)", ColoreObbligatorio},
                       {u"TX(12)", Sfondo}, {u"TM(2)", Sfondo},  {u"TN(0)", Sfondo},
                       {u"CF(1)", Sfondo}, {u"DT(0)", Sfondo}};
    for (const auto& c : dopoRequery)
        EXPECT_EQ(box(QString::fromUtf16(c.box))->colore(), c.colore) << QString::fromUtf16(c.box).toStdString();
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // Leaving boxes: typed text, what the box then holds, its colour and whether the focus stayed.
    const struct {
        const char16_t* box;
        const char16_t* digitato;
        const char16_t* testo;
        Vb::Colore colore;
        bool trattenuto;
    } casi[] = {
        {u"TX(0)", u"DITTA NUOVA", u"DITTA NUOVA", ColoreValido, false},
        {u"DT(0)", u"01021980", u"01/02/1980", ColoreValido, false},
        {u"DT(0)", u"31/04/2009", u"31/04/2009", ColoreNonValido, true},
        {u"DT(0)", u"", u"", Sfondo, false},
        {u"TN(0)", u"1234", u"1234", ColoreNonValido, true},
        {u"TN(0)", u"0", u"0", ColoreObbligatorio, false},
        {u"TN(1)", u"20122", u"20122", ColoreValido, false},
        {u"TM(1)", u"r", u"R", ColoreNonValido, true},
        {u"TM(1)", u"rm", u"RM", ColoreValido, false},
        {u"TX(14)", u"", u"", ColoreObbligatorio, false},
    };
    for (const auto& c : casi) {
        const QString nome = QString::fromUtf16(c.box);
        const std::string caso = (nome + u" '"_s + QString::fromUtf16(c.digitato) + u"'"_s).toStdString();
        scrivi(nome, QString::fromUtf16(c.digitato));
        CasellaIO* b = box(nome);
        EXPECT_EQ(b->text(), QString::fromUtf16(c.testo)) << caso;
        EXPECT_EQ(b->colore(), c.colore) << caso;
        EXPECT_EQ(b->hasFocus(), c.trattenuto) << caso;
        if (c.trattenuto) {
            // A valid text lets the box go.
            b->setText(nome == u"DT(0)"_s ? u"01/01/1980"_s : nome == u"TN(0)"_s ? u"00118"_s : u"RM"_s);
            box(u"TX(18)"_s)->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            EXPECT_FALSE(b->hasFocus()) << caso;
        }
    }
}

// The required check waits for the user to leave a box: opening the window on an employer whose required boxes
// are empty, and "&Nuovo", say nothing, and what the user types goes into the box with the focus; a box the
// user leaves empty is named in the message's title.
TEST_F(FinestraErogante, TheRequiredCheckWaitsForTheUserToLeaveABox)
{
    ASSERT_NE(apri(1), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    ASSERT_EQ(QApplication::focusWidget(), box(u"TX(0)"_s));
    QTest::keyClicks(QApplication::focusWidget(), u"Ditta"_s);
    EXPECT_EQ(box(u"TX(0)"_s)->text(), u"Ditta"_s);

    // The user leaves an empty required box.
    box(u"TX(0)"_s)->clear();
    QTest::keyClick(box(u"TX(0)"_s), Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"CAMPO OBBLIGATORIO!!!"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, u"Ragione sociale"_s);
    // A box of the seats is named by its row and its seat.
    box(u"TX(6)"_s)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    Fake::messaggi().mostrati.clear();
    box(u"TX(7)"_s)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, u"Indirizzo - Sede Fiscale"_s);

    // "&Nuovo" with the cursor where the program put it: a new employer, empty; nothing is said until the user
    // leaves a box.
    box(u"TX(0)"_s)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    Fake::messaggi().mostrati.clear();
    ScegliCodice(u"002"_s);
    CliccaPulsante(finestra_, 2);
    QApplication::processEvents();
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 2);
    EXPECT_TRUE(Fake::messaggi().testi().filter(u"OBBLIGATORIO"_s).isEmpty()) << Fake::messaggi().testi().join(u'/')
                                                                                      .toStdString();
}

// The required-field message names the box it is about, row and seat, and never stands over another box: left
// by a click on a copy button, an empty box says nothing while the button's question is up.
TEST_F(FinestraErogante, TheRequiredMessageNamesItsBoxAndNeverStandsOverAnotherBox)
{
    ASSERT_NE(apri(1), nullptr);
    const struct {
        const char16_t* box;
        const char16_t* titolo;
    } casi[] = {{u"TX(0)", u"Ragione sociale"},
                {u"TX(5)", u"Indirizzo - Sede Operativa"},
                {u"TX(8)", u"Comune - Sede Operativa"},
                {u"TX(9)", u"Comune - Sede Fiscale"},
                {u"TX(10)", u"Comune - Sede Legale"},
                {u"TM(2)", u"Provincia - Sede Fiscale"},
                {u"TN(2)", u"C.A.P. - Sede Legale"},
                {u"TX(14)", u"Codice comune - Sede Operativa"}};
    for (const auto& c : casi) {
        const QString nome = QString::fromUtf16(c.box);
        // The cursor put elsewhere by the program, then the user enters the box.
        box(u"TX(18)"_s)->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        box(nome)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        Fake::messaggi().mostrati.clear();
        QTest::keyClick(box(nome), Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << nome.toStdString();
        EXPECT_EQ(Fake::messaggi().ultimo(), u"CAMPO OBBLIGATORIO!!!"_s);
        EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, QString::fromUtf16(c.titolo));
    }

    box(u"TX(6)"_s)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    Fake::messaggi().mostrati.clear();
    // The question's box runs the events meanwhile, as a modal box does.
    Fake::messaggi().alMostrare = [](const Servizi::Messaggio&) { QApplication::processEvents(); };
    Fake::messaggi().rispondi(Risposta::No);
    QTest::mouseClick(trova<QPushButton>(finestra_, u"cmdTab0(0)"_s), Qt::LeftButton);
    QApplication::processEvents();
    Fake::messaggi().alMostrare = nullptr;
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Si desidera veramente duplicare i dati?"_s});
}

TEST_F(FinestraErogante, TheFiscalCodeIsComparedWithThePersonalDataWhenItHasSixteenCharacters)
{
    const QString avviso = u"(C.F. Erogante)"_s;
    // Surname other than the code's: silent after the requery, the warning after "&Conferma".
    esegui(u"UPDATE AnaErog SET Ragn = 'VERDI' WHERE Codice = 7"_s);
    ASSERT_NE(apri(), nullptr);
    EXPECT_EQ(box(u"CF(0)"_s)->colore(), ColoreCodFiscErrato);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    CliccaPulsante(finestra_, 0);
    ASSERT_FALSE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_TRUE(Fake::messaggi().ultimo().trimmed().endsWith(avviso)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(box(u"CF(0)"_s)->colore(), ColoreCodFiscErrato);
    // Saved all the same.
    EXPECT_EQ(campo(u"s08"_s), u"operatore"_s);

    // An 11-digit company code is never compared.
    esegui(u"UPDATE AnaErog SET PiCf = '01234567897' WHERE Codice = 7"_s);
    Fake::messaggi().mostrati.clear();
    finestra_->RiapriDati();
    EXPECT_NE(box(u"CF(0)"_s)->colore(), ColoreCodFiscErrato);
    CliccaPulsante(finestra_, 0);
    EXPECT_FALSE(Fake::messaggi().testi().join(u'\n').contains(avviso));
}

TEST_F(FinestraErogante, TheMunicipalityListFillsTheSeatItWasOpenedFrom)
{
    ASSERT_NE(apri(), nullptr);
    // Confirms the first row of the list opened by a double-click, or closes it.
    const auto lista = [this](const QString& nome, bool conferma) {
        QTimer::singleShot(0, finestra_, [this, conferma] {
            auto* l = finestra_->findChild<KovFrmTabComuniLista*>();
            ASSERT_NE(l, nullptr);
            if (conferma) {
                const auto trovate = l->Grid()->findItems(u"TORINO"_s, Qt::MatchExactly);
                ASSERT_FALSE(trovate.isEmpty());
                l->Grid()->setCurrentCell(trovate.first()->row(), 0);
                l->Grid_Click();
            }
            l->cmdPulsanti_Click(conferma ? 0 : 1);
        });
        doppioClic(nome);
    };
    // From the operating seat: municipality, province, postcode and code.
    box(u"TX(8)"_s)->setText(u"TORINO"_s);
    lista(u"TX(8)"_s, true);
    EXPECT_EQ(box(u"TX(8)"_s)->text() + box(u"TM(1)"_s)->text() + box(u"TN(0)"_s)->text() + box(u"TX(14)"_s)->text(),
              u"TORINOTO10121L219"_s);
    // From the fiscal seat: no code.
    box(u"TX(9)"_s)->setText(u"TORINO"_s);
    lista(u"TX(9)"_s, true);
    EXPECT_EQ(box(u"TX(9)"_s)->text() + box(u"TM(2)"_s)->text() + box(u"TN(1)"_s)->text() + box(u"TX(15)"_s)->text(),
              u"TORINOTO10121F205"_s);
    // Cancelled: nothing changes.
    box(u"TX(10)"_s)->setText(u"TORINO"_s);
    lista(u"TX(10)"_s, false);
    EXPECT_EQ(box(u"TM(3)"_s)->text() + box(u"TN(2)"_s)->text(), u"TO10121"_s);
    box(u"TX(10)"_s)->setText(u"ROMA"_s);
    lista(u"TX(10)"_s, false);
    EXPECT_EQ(box(u"TX(10)"_s)->text() + box(u"TM(3)"_s)->text(), u"ROMATO"_s);

    CliccaPulsante(finestra_, 0);
    EXPECT_EQ(campo(u"Comu, Prov, Coap, s22, Comf, Prof, Capf, s31"_s), u"TORINO|TO|10121|L219|TORINO|TO|10121|F205"_s);

    // The legal seat's postcode looked up from its municipality and province.
    box(u"TX(10)"_s)->setText(u"TORINO"_s);
    box(u"TN(2)"_s)->clear();
    Fake::messaggi().rispondi(Risposta::Si);
    doppioClic(u"TN(2)"_s);
    EXPECT_EQ(box(u"TN(2)"_s)->text(), u"10121"_s);
    // The fiscal seat's code box with its municipality empty empties.
    box(u"TX(9)"_s)->clear();
    doppioClic(u"TX(15)"_s);
    EXPECT_EQ(box(u"TX(15)"_s)->text(), QString());
}

TEST_F(FinestraErogante, CopyButtonsAskFirstAndColourWhatTheyCopy)
{
    ASSERT_NE(apri(), nullptr);
    const QStringList fiscale = {u"TX(6)"_s, u"TN(1)"_s, u"TX(9)"_s, u"TM(2)"_s, u"TX(15)"_s};
    const auto testi = [this](const QStringList& nomi) {
        QStringList t;
        for (const QString& n : nomi)
            t << box(n)->text();
        return t;
    };
    const QStringList prima = testi(fiscale);
    Fake::messaggi().rispondi(Risposta::No);
    QTest::mouseClick(trova<QPushButton>(finestra_, u"cmdTab0(0)"_s), Qt::LeftButton);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Si desidera veramente duplicare i dati?"_s});
    EXPECT_EQ(testi(fiscale), prima);

    Fake::messaggi().rispondi(Risposta::Si);
    QTest::mouseClick(trova<QPushButton>(finestra_, u"cmdTab0(0)"_s), Qt::LeftButton);
    EXPECT_EQ(testi(fiscale), (QStringList{u"VIA ROMA 1"_s, u"00118"_s, u"ROMA"_s, u"RM"_s, u"H501"_s}));
    for (const QString& n : fiscale)
        EXPECT_EQ(box(n)->colore(), ColoreValido) << n.toStdString();

    box(u"CF(0)"_s)->setText(u"01234567897"_s);
    Fake::messaggi().rispondi(Risposta::Si);
    QTest::mouseClick(trova<QPushButton>(finestra_, u"cmdTab0(2)"_s), Qt::LeftButton);
    EXPECT_EQ(box(u"CF(1)"_s)->text(), u"01234567897"_s);
    CliccaPulsante(finestra_, 0);
    EXPECT_EQ(campo(u"Indf, Capf, Comf, Prof, s31, Piva"_s), u"VIA ROMA 1|00118|ROMA|RM|H501|01234567897"_s);
}

TEST_F(FinestraErogante, AFailureOfTheFiscalCodeCheckEndsTheRecolouringWithItsBox)
{
    ASSERT_NE(apri(), nullptr);
    // The municipalities cannot be read: the 16-character code cannot be checked.
    ASSERT_TRUE(QFile::remove(PercorsoComuni()));
    esegui(u"UPDATE AnaErog SET s22 = '' WHERE Codice = 7"_s);
    Fake::messaggi().mostrati.clear();
    finestra_->RiapriDati();
    const QStringList testi = Fake::messaggi().testi();
    ASSERT_FALSE(testi.isEmpty());
    EXPECT_TRUE(testi.last().startsWith(u"Error "_s)) << testi.last().toStdString();
    EXPECT_TRUE(testi.last().endsWith(u") in procedure CancColor of Form KovfrmAnagEroganti"_s))
        << testi.last().toStdString();
    // The pass ended there: the empty required code box after the fiscal codes was not recoloured.
    EXPECT_EQ(box(u"TX(14)"_s)->text(), QString());
    EXPECT_EQ(box(u"TX(14)"_s)->colore(), Sfondo);
}

TEST_F(FinestraErogante, EveryActivationReadsThePickedEmployerAgain)
{
    ASSERT_NE(apri(), nullptr);
    // Another data window comes forward; meanwhile the row changes in the archive.
    principale_->esegui(u"mnuInsert"_s, 0);
    QApplication::processEvents();
    ASSERT_NE(principale_->AreaFinestre()->activeSubWindow()->widget(), finestra_);
    esegui(u"UPDATE AnaErog SET Rags = 'RAGIONE NUOVA' WHERE Codice = 7"_s);
    EXPECT_EQ(box(u"TX(0)"_s)->text(), u"ROSSI MARIO DITTA"_s);
    // Back through its menu item: activated, not opened again, and showing the row as it is now.
    principale_->esegui(u"mnuAE"_s, 0);
    QApplication::processEvents();
    EXPECT_EQ(principale_->AreaFinestre()->activeSubWindow()->widget(), finestra_);
    EXPECT_EQ(principale_->findChildren<KovfrmAnagErogantiGP*>().size(), 1);
    EXPECT_EQ(box(u"TX(0)"_s)->text(), u"RAGIONE NUOVA"_s);
}

// A value its box refused is never stored: typed in a date box or a postcode, then "&Conferma" clicked with the
// mouse, "C&hiudi" answered Yes, or the program's end answered Yes. The message is said once, nothing is
// stored, the typed text stays and the focus is in the refused box with its text selected.
TEST_F(FinestraErogante, ARefusedValueStopsEverySave)
{
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
    const struct {
        const char16_t* box;
        const char16_t* digitato;
        const char16_t* colonna;
        const char16_t* salvato;
    } caselle[] = {{u"DT(0)", u"31022020", u"dnas", u"01/01/1980"}, {u"TN(0)", u"1234", u"Coap", u"00118"}};
    enum class Via { Conferma, ChiudiSi, EsciSi };
    for (const auto& c : caselle) {
        const QString nome = QString::fromUtf16(c.box), digitato = QString::fromUtf16(c.digitato);
        ASSERT_NE(apri(), nullptr);
        // A phone number typed as well: stored with nothing else.
        scrivi(u"TX(11)"_s, u"0611111"_s, nome);
        CasellaIO* b = box(nome);
        ASSERT_TRUE(b->hasFocus());
        b->selectAll();
        Digita(b, digitato);
        for (const Via via : {Via::Conferma, Via::ChiudiSi, Via::EsciSi}) {
            const std::string caso = nome.toStdString() + " via " + std::to_string(static_cast<int>(via));
            Fake::messaggi().mostrati.clear();
            QStringList attesi{u"DATO NON VALIDO!!!"_s};
            switch (via) {
            case Via::Conferma: CliccaPulsante(finestra_, 0); break;
            case Via::ChiudiSi:
                Fake::messaggi().rispondi(Risposta::Si);
                CliccaPulsante(finestra_, 1);
                attesi.prepend(domanda);
                break;
            case Via::EsciSi:
                Fake::messaggi().rispondi(Risposta::Si);
                EXPECT_FALSE(principale_->Esci()) << caso;
                QApplication::processEvents();
                attesi.prepend(domanda);
                break;
            }
            ASSERT_EQ(principale_->findChild<KovfrmAnagErogantiGP*>(), finestra_) << caso;
            EXPECT_EQ(Fake::messaggi().testi(), attesi) << caso;
            EXPECT_TRUE(Fake::messaggi().risposte.isEmpty()) << caso;
            EXPECT_EQ(campo(QString::fromUtf16(c.colonna) + u", ntel"_s),
                      QString::fromUtf16(c.salvato) + u"|Null"_s)
                << caso;
            EXPECT_NE(trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(), u"Registrazione eseguita."_s)
                << caso;
            EXPECT_EQ(b->text(), digitato) << caso;
            EXPECT_EQ(box(u"TX(11)"_s)->text(), u"0611111"_s) << caso;
            EXPECT_EQ(QApplication::focusWidget(), b) << caso;
            EXPECT_EQ(b->selectedText(), digitato) << caso;
        }
        // The next key replaces the refused text; mended, the save stores both.
        Digita(b, nome == u"DT(0)"_s ? u"1/2/1980"_s : u"00119"_s);
        CliccaPulsante(finestra_, 0);
        EXPECT_EQ(campo(QString::fromUtf16(c.colonna) + u", ntel"_s),
                  (nome == u"DT(0)"_s ? u"01/02/1980"_s : u"00119"_s) + u"|0611111"_s);
        Fake::messaggi().rispondi(Risposta::Si);
        principale_->Esci();
        principale_.reset();
        esegui(u"UPDATE AnaErog SET dnas = '01/01/1980', Coap = '00118', ntel = NULL WHERE Codice = 7"_s);
    }
}

// The window still showing employer 7 with edits its save refuses, while the clerk has picked 1 and opened
// "Dati generali" on it: brought forward, its requery asks, the save fails, and the current employer stays the one
// "Dati generali" shows; the edits stay in the window.
TEST_F(FinestraErogante, ARefusedSaveUnderAnOpenDataWindowLeavesTheCurrentEmployer)
{
    ASSERT_NE(apri(), nullptr);
    scrivi(u"TX(11)"_s, u"0633333"_s);
    scrivi(u"TN(0)"_s, u"1234"_s);
    // No window active: the pick reaches none of them.
    principale_->AreaFinestre()->setActiveSubWindow(nullptr);
    QApplication::processEvents();
    principale_->SelErog()->setCodErogante(1);
    QApplication::processEvents();
    ASSERT_EQ(box(u"TX(11)"_s)->text(), u"0633333"_s);
    principale_->esegui(u"mnuPerc"_s, 0);
    QApplication::processEvents();
    ASSERT_FALSE(principale_->SelErog()->Enabled());

    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Risposta::Si);
    principale_->esegui(u"mnuAE"_s, 0);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(),
              (QStringList{u"I dati dell'erogante sono stati modificati.\nSalvare le modifiche?"_s,
                           u"DATO NON VALIDO!!!"_s}));
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 1);
    EXPECT_EQ(CodErogConnesso, 1);
    EXPECT_EQ(EroganteAperto(), 1);
    EXPECT_FALSE(principale_->SelErog()->Enabled());
    EXPECT_EQ(box(u"TX(11)"_s)->text(), u"0633333"_s);
    EXPECT_EQ(campo(u"ntel"_s), u"Null"_s);
}
