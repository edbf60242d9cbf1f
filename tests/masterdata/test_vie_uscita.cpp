// The ways out of the data windows that could lose what a clerk typed: "C&hiudi" of the employer window and the
// program's end (File > "Esci") with typed work in one or two windows or a value still in a grid's box, each answer
// in turn. The program is started on a fresh data folder, the windows opened from their menu items and typed in
// with key events, the questions answered through the message fake, the outcome read back from the archives.

#include "attendance/KovFrmCauPre.h"
#include "controls/CasellaIO.h"
#include "controls/IOSelDip.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmDatiDipendenti.h"
#include "masterdata/KovfrmAnagErogantiGP.h"
#include "platform/LavoroInSospeso.h"
#include "support/FinestreProva.h"

#include <QDir>
#include <QMdiArea>
#include <QPointer>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;
using Servizi::Risposta;

namespace {

constexpr auto Si = Risposta::Si;
constexpr auto No = Risposta::No;
constexpr auto Annulla = Risposta::Annulla;

const QString DomandaFinestra = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
const QString DomandaUscita = u"Si desidera veramente uscire dall'applicazione?\nI dati non salvati verranno persi."_s;

enum class Via { ChiudiErogante, Esci };

struct Caso {
    const char* nome;
    Via via;
    bool telefono;       // a phone number typed in the employer window
    bool dipendente;     // the worker window open too, a name typed in it when `digitaNome`
    bool digitaNome;
    std::vector<Risposta> risposte;
    QStringList domande;     // the questions, as their texts
    bool resta;              // the window ("C&hiudi") or the program (the end) stays open
    QString telefonoSalvato; // "Null" when not stored
    QString nomeSalvato;
    QString codice;          // typed in the code box of a new reason, the box left open (empty: no such window)
    QStringList codiciSalvati;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class VieUscita : public ProgrammaProva, public ::testing::WithParamInterface<Caso> {
protected:
    QString archivio(const QString& nome) const { return QDir(dirDati()).filePath(nome); }
    void esegui(const QString& file, const QString& sql) const
    {
        const Esito e = ApriConnessione(archivio(file)).esegui(sql);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    QString leggi(const QString& file, const QString& sql) const { return RigheQuery(archivio(file), sql).value(0); }
    // Enters the box with Tab, types in place of its text and leaves it with Tab.
    static void digita(CasellaIO* box, const QString& testo)
    {
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        box->selectAll();
        Digita(box, testo);
        QTest::keyClick(box, Qt::Key_Tab);
        QApplication::processEvents();
    }
};

TEST_P(VieUscita, TypedWorkIsSavedDroppedOrKeptAsTheClerkAnswers)
{
    const Caso& c = GetParam();
    esegui(u"001ARC04.mdb"_s, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (12, 'ROSSI', 'MARIO')"_s);
    esegui(u"001ARC05.mdb"_s, u"INSERT INTO DateDP (CodDipendente) VALUES (12)"_s);
    esegui(u"001ARC05.mdb"_s, u"INSERT INTO CodiciDP (CodDipendente) VALUES (12)"_s);
    principale_ = AvviaProgrammaProva();
    principale_->esegui(u"mnuAE"_s, 0);
    QApplication::processEvents();
    QPointer<KovfrmAnagErogantiGP> erogante = principale_->findChild<KovfrmAnagErogantiGP*>();
    ASSERT_FALSE(erogante.isNull());
    if (c.telefono)
        digita(trova<CasellaIO>(erogante, u"TX(11)"_s), u"0611111"_s);
    QPointer<KovFrmDatiDipendenti> dipendente;
    if (c.dipendente) {
        trovaAzione(principale_.get(), u"mnuPerc(0)"_s)->trigger();
        QApplication::processEvents();
        dipendente = KovFrmDatiDipendenti::aperta();
        ASSERT_FALSE(dipendente.isNull());
        trova<IOSelDip>(dipendente, u"SelDip"_s)->setCodDipendente(12);
        QApplication::processEvents();
        if (c.digitaNome)
            digita(trova<CasellaIO>(dipendente, u"TX(1)"_s), u"LUIGI"_s);
    }

    QPointer<KovFrmCauPre> causali;
    if (!c.codice.isEmpty()) {
        trovaAzione(principale_.get(), u"mnuInsert(0)"_s)->trigger();
        QApplication::processEvents();
        causali = principale_->findChild<KovFrmCauPre*>();
        ASSERT_FALSE(causali.isNull());
        CliccaPulsante(causali, 2);   // "&Nuovo": the new row's code box takes the keys
        QLineEdit* box = CasellaVisibile(causali);
        ASSERT_NE(box, nullptr);
        Digita(box, c.codice);
    }

    Fake::messaggi().mostrati.clear();
    for (const Risposta r : c.risposte)
        Fake::messaggi().rispondi(r);
    if (c.via == Via::ChiudiErogante) {
        CliccaPulsante(erogante, 1);
        EXPECT_EQ(erogante.isNull(), !c.resta);
    } else {
        EXPECT_EQ(principale_->Esci(), !c.resta);
        QApplication::processEvents();
        EXPECT_EQ(principale_->AreaFinestre()->subWindowList().isEmpty(), !c.resta);
    }
    EXPECT_EQ(Fake::messaggi().testi(), c.domande);
    EXPECT_TRUE(Fake::messaggi().risposte.isEmpty());
    EXPECT_EQ(leggi(u"ArchErog.mdb"_s, u"SELECT ntel FROM AnaErog WHERE Codice = 1"_s), c.telefonoSalvato);
    EXPECT_EQ(leggi(u"001ARC04.mdb"_s, u"SELECT Nomd FROM AnaDP WHERE CodDipendente = 12"_s), c.nomeSalvato);
    EXPECT_EQ(RigheQuery(archivio(u"001ARC04.mdb"_s), u"SELECT Codi FROM TabCauPre"_s), c.codiciSalvati);
    // Whatever stays open keeps what was typed in it.
    if (c.resta && c.telefono && !erogante.isNull()) {
        EXPECT_EQ(trova<CasellaIO>(erogante, u"TX(11)"_s)->text(), u"0611111"_s);
    }
    if (c.resta && c.digitaNome && !dipendente.isNull()) {
        EXPECT_EQ(trova<CasellaIO>(dipendente, u"TX(1)"_s)->text(), u"LUIGI"_s);
    }
    if (!c.resta) {
        principale_.reset();
        return;
    }
    // The program ends dropping what is left: No to each window with work, else Yes to the general question.
    Fake::messaggi().risposte.clear();
    // A refused value in a grid box goes first.
    if (!causali.isNull())
        if (QLineEdit* box = CasellaVisibile(causali))
            QTest::keyClick(box, Qt::Key_Escape);
    for (LavoroInSospeso* finestra : {static_cast<LavoroInSospeso*>(erogante.data()),
                                      static_cast<LavoroInSospeso*>(dipendente.data()),
                                      static_cast<LavoroInSospeso*>(causali.data())})
        if (finestra && finestra->lavoroNonSalvato())
            Fake::messaggi().rispondi(No);
    if (Fake::messaggi().risposte.isEmpty())
        Fake::messaggi().rispondi(Si);
    EXPECT_TRUE(principale_->Esci());
    principale_.reset();
}

// clang-format off
const Caso Casi[] = {
    {"CloseWithNothingTyped", Via::ChiudiErogante, false, false, false, {}, {}, false, u"Null"_s, u"MARIO"_s, {}, {}},
    {"CloseCancelled", Via::ChiudiErogante, true, false, false, {Annulla}, {DomandaFinestra}, true, u"Null"_s,
     u"MARIO"_s, {}, {}},
    {"CloseDroppingTheEdit", Via::ChiudiErogante, true, false, false, {No}, {DomandaFinestra}, false, u"Null"_s,
     u"MARIO"_s, {}, {}},
    {"CloseSavingTheEdit", Via::ChiudiErogante, true, false, false, {Si}, {DomandaFinestra}, false, u"0611111"_s,
     u"MARIO"_s, {}, {}},
    {"EndWithNothingTypedAsksTheGeneralQuestion", Via::Esci, false, true, false, {No}, {DomandaUscita}, true,
     u"Null"_s, u"MARIO"_s, {}, {}},
    {"EndCancelledInTheOneWindow", Via::Esci, true, false, false, {Annulla}, {DomandaFinestra}, true, u"Null"_s,
     u"MARIO"_s, {}, {}},
    {"EndDroppingTheOneWindow", Via::Esci, true, false, false, {No}, {DomandaFinestra}, false, u"Null"_s,
     u"MARIO"_s, {}, {}},
    {"EndSavingTheOneWindow", Via::Esci, true, false, false, {Si}, {DomandaFinestra}, false, u"0611111"_s,
     u"MARIO"_s, {}, {}},
    {"EndWithTheWorkInTheSecondWindowOnly", Via::Esci, false, true, true, {Si}, {DomandaFinestra}, false,
     u"Null"_s, u"LUIGI"_s, {}, {}},
    {"EndSavingBothWindows", Via::Esci, true, true, true, {Si, Si}, {DomandaFinestra, DomandaFinestra}, false,
     u"0611111"_s, u"LUIGI"_s, {}, {}},
    {"EndDroppingBothWindows", Via::Esci, true, true, true, {No, No}, {DomandaFinestra, DomandaFinestra}, false,
     u"Null"_s, u"MARIO"_s, {}, {}},
    {"EndDroppingOneSavingTheOther", Via::Esci, true, true, true, {No, Si}, {DomandaFinestra, DomandaFinestra},
     false, u"Null"_s, u"LUIGI"_s, {}, {}},
    {"EndSavingOneDroppingTheOther", Via::Esci, true, true, true, {Si, No}, {DomandaFinestra, DomandaFinestra},
     false, u"0611111"_s, u"MARIO"_s, {}, {}},
    {"EndCancelledInTheSecondWindow", Via::Esci, true, true, true, {No, Annulla},
     {DomandaFinestra, DomandaFinestra}, true, u"Null"_s, u"MARIO"_s, {}, {}},
    {"EndWithAValueStillInAGridBoxSavingIt", Via::Esci, false, false, false, {Si}, {DomandaFinestra}, false,
     u"Null"_s, u"MARIO"_s, u"7"_s, {u"7"_s}},
    {"EndWithAValueStillInAGridBoxDroppingIt", Via::Esci, false, false, false, {No}, {DomandaFinestra}, false,
     u"Null"_s, u"MARIO"_s, u"7"_s, {}},
    {"EndStoppedByARefusedValueInAGridBox", Via::Esci, false, false, false, {},
     {u"Il codice causale deve essere compreso tra 1 e 999!"_s}, true, u"Null"_s, u"MARIO"_s, u"00"_s, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Finestre, VieUscita, ::testing::ValuesIn(Casi),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace
