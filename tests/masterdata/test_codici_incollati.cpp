// A tax code or VAT number pasted with a character that shows nothing (a format character, a control, a variation
// selector, a Hangul filler, a blank) is the visible code in every tax-code box: the employer's "Codice fiscale" and
// "P. IVA" and the selective entry's code, each in a window opened from its menu, read back from the archive, and the
// employer's code seen whole on the Libro Unico sheet.

#include "controls/CasellaIO.h"
#include "controls/IOSelPeriodo.h"
#include "controls/IOSelezione.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmInsSelettivo.h"
#include "masterdata/KovFrmSelDip.h"
#include "masterdata/KovfrmAnagErogantiGP.h"
#include "printing/Anteprima.h"
#include "printing/DocumentoStampa.h"
#include "printing/LinguaggioStampa.h"
#include "schema/Catalogo.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/FinestreProva.h"
#include "support/Trova.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using Servizi::Risposta;

// Texts in the failures as texts.
inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

// A code as the clerk pastes it: the character inside it, and one at each end.
struct Invisibile {
    const char* nome;
    const char16_t* carattere;
};
const Invisibile Invisibili[] = {
    {"soft hyphen", u"\u00ad"},
    {"zero-width space", u"\u200b"},
    {"zero-width joiner", u"\u200d"},
    {"word joiner", u"\u2060"},
    {"byte order mark", u"\ufeff"},
    {"tag", u"\U000E0041"},
    {"bell", u"\x07"},
    {"escape", u"\x1b"},
    {"delete", u"\x7f"},
    {"a C1 control", u"\x90"},
    {"variation selector 16", u"\ufe0f"},
    {"variation selector 1", u"\ufe00"},
    {"variation selector 17", u"\U000E0100"},
    {"variation selector 256", u"\U000E01EF"},
    {"combining grapheme joiner", u"\u034f"},
    {"Hangul choseong filler", u"\u115f"},
    {"Hangul jungseong filler", u"\u1160"},
    {"Hangul filler", u"\u3164"},
    {"halfwidth Hangul filler", u"\uffa0"},
    {"blank", u" "},
    {"no-break space", u"\u00a0"},
    {"thin space", u"\u2009"},
    {"ideographic space", u"\u3000"},
};

QString conInvisibile(const QString& codice, const QString& c, qsizetype dove)
{
    return c + codice.left(dove) + c + codice.mid(dove) + c;
}

class CodiciIncollati : public ProgrammaProva {
protected:
    void SetUp() override
    {
        ProgrammaProva::SetUp();
        // Employer 1 a sole proprietor whose personal data give the code pasted, every required box filled.
        esegui(u"ArchErog.mdb"_s,
               u"UPDATE AnaErog SET Rags = 'BIANCHI LAURA', Debr = 'BIANCHI', PiCf = NULL, Piva = NULL, Ragn = "
               u"'BIANCHI', Reno = 'LAURA', dnas = '01/01/1970', Sess = 'F', Cona = 'MILANO', Prna = 'MI', Indi = "
               u"'VIA ROMA 1', Indf = 'VIA ROMA 1', Indl = 'VIA ROMA 1', Comu = 'MILANO', Comf = 'MILANO', Coml = "
               u"'MILANO', Prov = 'MI', Prof = 'MI', Prol = 'MI', Coap = '20121', Capf = '20121', Capl = '20121', "
               u"s22 = 'F205' WHERE Codice = 1"_s);
    }

    // Pastes in place of the box's text, as the clerk does after entering it, and leaves it with Tab.
    static void incolla(CasellaIO* box, const QString& testo)
    {
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        box->selectAll();
        QApplication::clipboard()->setText(testo);
        QTest::keySequence(box, QKeySequence::Paste);
        QTest::keyClick(box, Qt::Key_Tab);
        QApplication::processEvents();
    }

    // The texts the month's Libro Unico sheets of employer 1 print, through the Stampa menu.
    QStringList testiLibroUnico()
    {
        QStringList testi;
        Anteprima::installaMostra([&testi](const DocumentoStampa& d, short) {
            for (const PrnScript::Comando& c : d.comandi())
                if (c.parola == PrnScript::Parola::TxtL || c.parola == PrnScript::Parola::TxtR
                    || c.parola == PrnScript::Parola::TxtC)
                    testi << c.argomenti.value(0);
        });
        QuandoAperto<KovFrmSelDip>([](KovFrmSelDip& dialogo) {
            QTest::mouseClick(trova<QPushButton>(&dialogo, u"cmdTutte"_s), Qt::LeftButton);
            QTest::mouseClick(trova<QPushButton>(&dialogo, u"cmdPulsanti(0)"_s), Qt::LeftButton);
        });
        principale_->esegui(u"mnuStampa"_s, 1);
        QApplication::processEvents();
        Anteprima::installaMostra({});
        return testi;
    }
};

}   // namespace

TEST_F(CodiciIncollati, TheEmployersTaxCodeAndVatNumberAreTheVisibleCodes)
{
    const QString codice = u"BNCLRA70A41F205E"_s, partitaIva = u"01234567897"_s;
    // A month of attendance of worker 1, so that the Libro Unico prints his sheet with the employer's code.
    if (!QFile::exists(PercorsoArchivio(1, 9))) {
        ASSERT_TRUE(
            QFile::copy(QDir(cartellaProgramma()).filePath(Catalogo::ModelloArchivio(9)), PercorsoArchivio(1, 9)));
    }
    esegui(u"001ARC04.mdb"_s, u"DELETE FROM AnaDP WHERE CodDipendente <> 1"_s);
    esegui(u"001ARC04.mdb"_s, u"UPDATE AnaDP SET Cogd = 'VERDI', Nomd = 'GIUSEPPE' WHERE CodDipendente = 1"_s);
    esegui(u"001ARC04.mdb"_s, u"DELETE FROM TabCauPre"_s);
    esegui(u"001ARC04.mdb"_s, u"INSERT INTO TabCauPre (Codi, Caus) VALUES (5, 'FERIE')"_s);
    avvia();
    const QString periodo =
        u"%1/%2"_s.arg(principale_->SelPeriodo()->mese(), 2, 10, QChar(u'0')).arg(principale_->SelPeriodo()->Anno());
    esegui(u"001ARC09.mdb"_s,
           u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, tVMor, tVMgg, g02) VALUES (?, 1, 5, 8, 1, '8')"_s,
           {periodo});
    principale_->esegui(u"mnuAE"_s, 0);
    QApplication::processEvents();
    auto* f = principale_->findChild<KovfrmAnagErogantiGP*>(u"KovfrmAnagErogantiGP"_s);
    ASSERT_NE(f, nullptr);
    for (const Invisibile& i : Invisibili) {
        SCOPED_TRACE(i.nome);
        const QString c = QString::fromUtf16(i.carattere);
        esegui(u"ArchErog.mdb"_s, u"UPDATE AnaErog SET PiCf = NULL, Piva = NULL WHERE Codice = 1"_s);
        f->RiapriDati();
        Fake::messaggi().mostrati.clear();
        incolla(trova<CasellaIO>(f, u"CF(0)"_s), conInvisibile(codice, c, 6));
        EXPECT_EQ(trova<CasellaIO>(f, u"CF(0)"_s)->text(), codice);
        incolla(trova<CasellaIO>(f, u"CF(1)"_s), conInvisibile(partitaIva.toLower(), c, 5));
        EXPECT_EQ(trova<CasellaIO>(f, u"CF(1)"_s)->text(), partitaIva);
        CliccaPulsante(f, 0);
        // Valid, and the personal data's own: no word from the validator or the check.
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u" / "_s).toStdString();
        EXPECT_EQ(letto(u"ArchErog.mdb"_s, u"SELECT PiCf || '|' || Piva FROM AnaErog WHERE Codice = 1"_s),
                  codice + u'|' + partitaIva);
        EXPECT_TRUE(testiLibroUnico().contains(codice));
    }
}

TEST_F(CodiciIncollati, TheSelectiveEntrysTaxCodeIsTheVisibleCode)
{
    const QString codice = u"RSSMRA80A01H501U"_s;
    avvia();
    principale_->esegui(u"mnuPerc"_s, 3);
    QApplication::processEvents();
    auto* f = principale_->findChild<KovFrmInsSelettivo*>(u"KovFrmInsSelettivo"_s);
    ASSERT_NE(f, nullptr);
    for (const Invisibile& i : Invisibili) {
        SCOPED_TRACE(i.nome);
        esegui(u"001ARC04.mdb"_s, u"UPDATE AnaDP SET Cofi = NULL"_s);
        auto* lista = trova<QListWidget>(f, u"List1"_s);
        const QList<QListWidgetItem*> righe = lista->findItems(u" - Codice fiscale"_s, Qt::MatchEndsWith);
        ASSERT_EQ(righe.size(), 1);
        lista->setCurrentItem(righe.first());
        QApplication::processEvents();
        auto* cf = trova<CasellaIO>(f, u"CF(0)"_s);
        ASSERT_TRUE(cf->isVisible());
        Fake::messaggi().mostrati.clear();
        incolla(cf, conInvisibile(codice.toLower(), QString::fromUtf16(i.carattere), 8));
        EXPECT_EQ(cf->text(), codice);
        trova<IOSelezione>(f, u"IoSel"_s)->setElencoErog(u"001"_s);
        trova<IOSelezione>(f, u"IoSel"_s)->setElencoPerc(u"00001"_s);
        CliccaPulsante(f, 0);
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u" / "_s).toStdString();
        EXPECT_EQ(letto(u"001ARC04.mdb"_s, u"SELECT Cofi FROM AnaDP WHERE CodDipendente = 1"_s), codice);
    }
}
