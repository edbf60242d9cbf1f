// The monthly attendance window as a clerk meets it: opened from the menu on the generated program folder,
// a worker picked, days typed through the grid's boxes, saved, exported.

#include "ArchiviProva.h"
#include "attendance/ColoriGiorno.h"
#include "attendance/KovFrmPresenze.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Trova.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

void Premi(QWidget* w, Qt::Key tasto, const QString& testo = {}, Qt::KeyboardModifiers modificatori = {})
{
    QKeyEvent giu(QEvent::KeyPress, tasto, modificatori, testo);
    QApplication::sendEvent(w, &giu);
    QKeyEvent su(QEvent::KeyRelease, tasto, modificatori, testo);
    QApplication::sendEvent(w, &su);
}

void Digita(QWidget* w, const QString& testo)
{
    for (QChar c : testo)
        Premi(w, Qt::Key_A, QString(c));   // the text is what counts
}

QByteArray Record(const char* data, const char* dip, const QByteArray& carattere7, const char* codi, const char* ore,
                  const char* centesimi)
{
    return QByteArray(data) + "00001" + dip + carattere7 + codi + ore + centesimi + QByteArray(94, ' ') + "\r\n";
}

// Reasons of employer 1: 1 hours, 2 holidays locked on F, 3 locked without a character, 4 and 5 free.
const ArchiviProva::Causale Causali[] = {
    {1, 1, {}, {}, u"S"_s, 0, {}, u"ORE ORDINARIE"_s},
    {2, {}, 2, u"F"_s, u"S"_s, 1, {}, u"FERIE"_s},
    {3, {}, 3, {}, u"S"_s, 1, {}, u"BLOCCATA"_s},
    {4, 4, {}, u"M"_s, u"S"_s, 0, {}, u"MALATTIA"_s},
    {5, 5, {}, {}, u"S"_s, 0, {}, u"PERMESSO"_s},
};

} // namespace

class FinestraPresenze : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        {
            Connessione cn = ApriConnessione(archivio(4));
            ASSERT_TRUE(cn.aperta());
            for (const auto& c : Causali)
                ArchiviProva::inserisci(cn, c);
            ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (42, 'ROSSI', 'MARIO')"_s));
            cn.chiudi();
        }
        principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        principale_->SelPeriodo()->setPeriodo(u"2024/04"_s);   // picked as an item of the list
        principale_->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (KovFrmPresenze* f = KovFrmPresenze::aperta())
            f->cmdPulsanti_Click(1);
        if (principale_)
            principale_->Esci();
        principale_.reset();
        ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    QString archivio(int numero) const
    {
        return QDir(dirDati()).filePath(u"001ARC%1.mdb"_s.arg(numero, 2, 10, QChar(u'0')));
    }
    KovFrmPresenze* apri(int voce = 2)
    {
        trovaAzione(principale_.get(), u"mnuInsert(%1)"_s.arg(voce))->trigger();
        KovFrmPresenze* f = KovFrmPresenze::aperta();
        if (f) {
            griglia_ = f->findChild<QTableWidget*>(u"Grid"_s);
            QApplication::processEvents();
        }
        return f;
    }
    QPushButton* pulsante(int indice) const
    {
        return trova<QPushButton>(KovFrmPresenze::aperta(), u"cmdPulsanti(%1)"_s.arg(indice));
    }
    // Clicks a cell as the user does; the box laid over it, if any.
    QLineEdit* clicca(int riga, int colonna)
    {
        griglia_->scrollToItem(griglia_->item(riga, colonna));
        QTest::mouseClick(griglia_->viewport(), Qt::LeftButton, {},
                          griglia_->visualItemRect(griglia_->item(riga, colonna)).center());
        return casellaAperta();
    }
    QLineEdit* casellaAperta() const
    {
        for (const QString& nome : {u"TM(0)"_s, u"ND(0)"_s})
            if (auto* box = griglia_->findChild<QLineEdit*>(nome); box && box->isVisible())
                return box;
        return nullptr;
    }
    QString cella(int riga, int colonna) const { return LeggiCella(griglia_, riga, colonna); }
    QString stato() const { return trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(); }
    // The rows of one worker and month: code, totals and the 31 days.
    QStringList righe(const QString& peri, int dipendente) const
    {
        Connessione cn = ApriConnessione(archivio(9));
        QStringList testo;
        const auto rs = GetADOrs(u"SELECT * FROM GesPresenzeLU WHERE Peri = ? AND CodDipendente = ? ORDER BY Codi"_s,
                                 cn, nullptr, {peri, dipendente});
        EXPECT_TRUE(rs);
        for (int r = 0; rs && r < rs->conteggio(); ++r) {
            QStringList campi{rs->valore(r, u"Codi"_s).toString(), rs->valore(r, u"tvmor"_s).toString(),
                              rs->valore(r, u"tvmgg"_s).toString()};
            for (const QString& g : CampiGiorni())
                campi << rs->valore(r, g).toString();
            testo << campi.join(u'|');
        }
        return testo;
    }

    std::unique_ptr<frmMain> principale_;
    QTableWidget* griglia_ = nullptr;
};

// The main road: a worker's month typed, confirmed and exported.
TEST_F(FinestraPresenze, TypedDaysAreSavedAndExported)
{
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), u"Inserimento presenze su singolo percipiente"_s);
    auto* selDip = trova<IOSelDip>(f, u"SelDip"_s);
    selDip->setCodDipendente(42);
    ASSERT_EQ(selDip->CodDipendente(), 42);

    QLineEdit* box = clicca(1, 4);   // reason 1, day 1
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), u"TM(0)"_s);
    Digita(box, u"7.5"_s);
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(cella(1, 4), u"7,5"_s);
    EXPECT_EQ(cella(1, 2), u"7,50"_s);
    box = clicca(2, 5);              // reason 2, day 2
    ASSERT_NE(box, nullptr);
    Digita(box, u"f"_s);
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(cella(2, 5), u"F"_s);

    QTest::mouseClick(pulsante(0), Qt::LeftButton);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(ColoreCella(griglia_, 2, 5), Vb::ColoreSistemaSfondoFinestra);   // the marks are gone
    EXPECT_EQ(ColoreCella(griglia_, 1, 4), ColoriGiorno::Festivo);              // Easter Monday

    const QString zeri = u"|0"_s.repeated(29);
    EXPECT_EQ(righe(u"04/2024"_s, 42),
              (QStringList{u"1|7,5|0|7,5"_s + zeri + u"|0"_s, u"2|0|1|0|F"_s + zeri,
                           u"3|0|0|0|0"_s + zeri, u"4|0|0|0|0"_s + zeri, u"5|0|0|0|0"_s + zeri}));

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::dialoghi().rispondi(percorso(u"export"_s));
    QDir().mkpath(percorso(u"export"_s));
    trovaAzione(principale_.get(), u"mnuImpExp(0)"_s)->trigger();
    QFile file(QDir(percorso(u"export"_s)).filePath(u"001LU-202404.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Record("20240401", "00042", QByteArray(7, ' '), "01", "00007", "50")
                                  + Record("20240402", "00042", "F      ", "02", "00000", "00"));
}

