// A box that a save judges warns as leaving it by Tab would: a tax code or VAT number with a wrong check character, a
// required box emptied. Each row types into a box of a data window opened from its menu and saves without leaving
// it (Alt+C), with a click on "&Conferma", or with a Tab before or after Alt+C. The warning comes once, before the
// save writes anything, and the archive read back holds the value as typed: a warning is no refusal.

#include "controls/CasellaIO.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelezione.h"
#include "masterdata/KovFrmDatiDipendenti.h"
#include "masterdata/KovFrmInsSelettivo.h"
#include "masterdata/KovfrmAnagErogantiGP.h"
#include "support/FinestreProva.h"

#include <QListWidget>

using namespace Qt::StringLiterals;

// Texts in the failures as texts.
inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

const char16_t CodiceErrato[] = u"Codice Fiscale o Partita IVA ERRATO/A!!!";
const char16_t Obbligatorio[] = u"CAMPO OBBLIGATORIO!!!";

enum class Finestra { Dipendente, Erogante, Selettivo };

// How the clerk saves: the box not left, or left by Tab before or after the save.
enum class Via { AltC, Clic, TabPoiAltC, AltCPoiTab };
const struct {
    const char* nome;
    Via via;
} Vie[] = {
    {"Alt+C, the box not left", Via::AltC},
    {"a click on Conferma", Via::Clic},
    {"Tab, then Alt+C", Via::TabPoiAltC},
    {"Alt+C, then Tab", Via::AltCPoiTab},
};

struct Caso {
    const char* nome;
    Finestra finestra;
    const char16_t* casella;
    const char16_t* digitato;
    const char16_t* avviso;
    const char16_t* titolo;   // the box's caption, as its leaving names it
    const char16_t* file;
    const char16_t* lettura;
    const char16_t* prima;         // what the archive holds before the save
    const char16_t* memorizzato;   // and after it
    bool restaDopo = true;         // the box is still there after the save (the selective entry hides its editor)
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

QString T(const char16_t* t) { return QString::fromUtf16(t); }

class AvvisiSalvati : public ProgrammaProva, public ::testing::WithParamInterface<Caso> {
protected:
    void TearDown() override
    {
        Fake::messaggi().alMostrare = {};
        chiudiProgramma();
        ProgrammaProva::TearDown();
    }

    // Worker 1 and employer 1 as each row starts from them: no other worker with the codes typed, every box of the
    // employer filled and his tax code his personal data's.
    void datiIniziali()
    {
        esegui(u"001ARC04.mdb"_s, u"UPDATE AnaDP SET Cofi = NULL"_s);
        esegui(u"001ARC04.mdb"_s, u"UPDATE AnaDP SET Cogd = 'ROSSI', Nomd = 'MARIO' WHERE CodDipendente = 1"_s);
        esegui(u"ArchErog.mdb"_s,
               u"UPDATE AnaErog SET Rags = 'BIANCHI LAURA', Debr = 'BIANCHI', PiCf = 'BNCLRA70A41F205E', Piva = "
               u"NULL, Ragn = 'BIANCHI', Reno = 'LAURA', dnas = '01/01/1970', Sess = 'F', Cona = 'MILANO', Prna = "
               u"'MI', Indi = 'VIA ROMA 1', Indf = 'VIA ROMA 1', Indl = 'VIA ROMA 1', Comu = 'MILANO', Comf = "
               u"'MILANO', Coml = 'MILANO', Prov = 'MI', Prof = 'MI', Prol = 'MI', Coap = '20121', Capf = '20121', "
               u"Capl = '20121', s22 = 'F205' WHERE Codice = 1"_s);
    }

    // The window opened from its menu on worker 1 or employer 1; the selective entry on the worker's tax code.
    QWidget* apri(Finestra finestra)
    {
        switch (finestra) {
        case Finestra::Dipendente: {
            trovaAzione(principale_.get(), u"mnuPerc(0)"_s)->trigger();
            QApplication::processEvents();
            auto* f = principale_->findChild<KovFrmDatiDipendenti*>(u"KovFrmDatiDipendenti"_s);
            if (f) {
                trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(1);
                QApplication::processEvents();
            }
            return f;
        }
        case Finestra::Erogante:
            trovaAzione(principale_.get(), u"mnuAE(0)"_s)->trigger();
            QApplication::processEvents();
            return principale_->findChild<KovfrmAnagErogantiGP*>(u"KovfrmAnagErogantiGP"_s);
        case Finestra::Selettivo: {
            trovaAzione(principale_.get(), u"mnuPerc(3)"_s)->trigger();
            QApplication::processEvents();
            auto* f = principale_->findChild<KovFrmInsSelettivo*>(u"KovFrmInsSelettivo"_s);
            if (!f)
                return nullptr;
            auto* lista = trova<QListWidget>(f, u"List1"_s);
            const QList<QListWidgetItem*> righe = lista->findItems(u" - Codice fiscale"_s, Qt::MatchEndsWith);
            EXPECT_EQ(righe.size(), 1);
            if (righe.size() != 1)
                return nullptr;
            lista->setCurrentItem(righe.first());
            trova<IOSelezione>(f, u"IoSel"_s)->setElencoErog(u"001"_s);
            trova<IOSelezione>(f, u"IoSel"_s)->setElencoPerc(u"00001"_s);
            QApplication::processEvents();
            return f;
        }
        }
        return nullptr;
    }

    // Alt+C as the keyboard gives it to the widget with the focus: the button's shortcut clicks it a moment later,
    // the focus left where it was.
    static void altC(QPushButton* conferma)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_C, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), focus);
        for (int i = 0; i < 300 && conferma->isDown(); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(conferma->isDown());
        QApplication::processEvents();
    }
};

// clang-format off
const Caso Casi[] = {
    {"WorkersTaxCode", Finestra::Dipendente, u"CF(0)", u"RSSMRA80A01H501X", CodiceErrato, u"Codice fiscale",
     u"001ARC04.mdb", u"SELECT Cofi FROM AnaDP WHERE CodDipendente = 1", u"Null", u"RSSMRA80A01H501X"},
    {"WorkersSurnameEmptied", Finestra::Dipendente, u"TX(0)", u"", Obbligatorio, u"Cognome",
     u"001ARC04.mdb", u"SELECT Cogd FROM AnaDP WHERE CodDipendente = 1", u"ROSSI", u""},
    {"EmployersTaxCode", Finestra::Erogante, u"CF(0)", u"BNCLRA70A41F205X", CodiceErrato, u"Codice fiscale",
     u"ArchErog.mdb", u"SELECT PiCf FROM AnaErog WHERE Codice = 1", u"BNCLRA70A41F205E", u"BNCLRA70A41F205X"},
    {"EmployersVatNumber", Finestra::Erogante, u"CF(1)", u"01234567890", CodiceErrato, u"P. IVA",
     u"ArchErog.mdb", u"SELECT Piva FROM AnaErog WHERE Codice = 1", u"Null", u"01234567890"},
    {"EmployersTaxCodeEmptied", Finestra::Erogante, u"CF(0)", u"", Obbligatorio, u"Codice fiscale",
     u"ArchErog.mdb", u"SELECT PiCf FROM AnaErog WHERE Codice = 1", u"BNCLRA70A41F205E", u""},
    {"SelectiveEntrysTaxCode", Finestra::Selettivo, u"CF(0)", u"RSSMRA80A01H501X", CodiceErrato,
     u"Cod. Fisc./P.IVA", u"001ARC04.mdb", u"SELECT Cofi FROM AnaDP WHERE CodDipendente = 1", u"Null",
     u"RSSMRA80A01H501X", false},
};
// clang-format on

} // namespace

TEST_P(AvvisiSalvati, ABoxJudgedByASaveWarnsOnceBeforeTheSaveAndIsStoredAsTyped)
{
    const Caso& caso = GetParam();
    const QString avviso = T(caso.avviso), file = T(caso.file), lettura = T(caso.lettura);
    for (const auto& v : Vie) {
        SCOPED_TRACE(v.nome);
        datiIniziali();
        ASSERT_EQ(letto(file, lettura), T(caso.prima));
        Fake::messaggi().mostrati.clear();
        avvia();
        QWidget* f = apri(caso.finestra);
        ASSERT_NE(f, nullptr);
        auto* box = trova<CasellaIO>(f, T(caso.casella));
        auto* conferma = trova<QPushButton>(f, u"cmdPulsanti(0)"_s);
        ASSERT_TRUE(box && conferma);
        ASSERT_TRUE(box->isVisible());
        // What the archive holds while the warning is up.
        QStringList allAvviso;
        Fake::messaggi().alMostrare = [&](const Servizi::Messaggio& m) {
            if (m.testo == avviso)
                allAvviso << letto(file, lettura);
        };

        digita(box, T(caso.digitato));
        ASSERT_EQ(box->text(), T(caso.digitato));
        switch (v.via) {
        case Via::AltC: altC(conferma); break;
        case Via::Clic: clicca(conferma); break;
        case Via::TabPoiAltC:
            QTest::keyClick(box, Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), box);
            altC(conferma);
            break;
        case Via::AltCPoiTab:
            altC(conferma);
            if (!caso.restaDopo) {
                EXPECT_FALSE(box->isVisible());
                break;
            }
            ASSERT_EQ(QApplication::focusWidget(), box);
            QTest::keyClick(box, Qt::Key_Tab);
            QApplication::processEvents();
            break;
        }
        QApplication::processEvents();
        Fake::messaggi().alMostrare = {};

        // Once, first, with the box's caption, and before the save wrote anything.
        const QStringList testi = Fake::messaggi().testi();
        EXPECT_EQ(testi.count(avviso), 1) << testi.join(u" / "_s).toStdString();
        const Servizi::Messaggio primo = Fake::messaggi().mostrati.value(0);
        EXPECT_EQ(primo.testo, avviso);
        EXPECT_EQ(primo.titolo, T(caso.titolo));
        EXPECT_EQ(primo.icona, Servizi::Icona::Critico);
        EXPECT_EQ(allAvviso, QStringList{T(caso.prima)});
        // A warning, not a refusal: the value is stored as typed.
        EXPECT_EQ(letto(file, lettura), T(caso.memorizzato));
        chiudiProgramma();
    }
}

INSTANTIATE_TEST_SUITE_P(Caselle, AvvisiSalvati, ::testing::ValuesIn(Casi),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });
