/*
 * The constructor builds the four labelled boxes from one table, with the three "TM" boxes in tm_
 * by index and the "TN" box in tn_. Init clears the criteria, runs the dialog and returns what the
 * buttons left in condizioneRicerca_. "&Cerca" reads the boxes through ComponiRicerca. "C&hiudi",
 * Esc and the close box clear the criteria.
 */
#include "masterdata/KovFrmTabComuniCerca.h"

#include "controls/CasellaIO.h"
#include "data/GestGriglie.h"
#include "platform/Servizi.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Unlike the list window, this dialog keeps a close box.
KovFrmTabComuniCerca::KovFrmTabComuniCerca(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"KovFrmTabComuniCerca"_s);
    setWindowTitle(u"Ricerca Comune"_s);
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    auto* principale = new QVBoxLayout(this);
    auto* titolo = new QLabel(u"Ricerca Comune"_s, this);
    titolo->setObjectName(u"lblTitolo"_s);
    QFont grassetto(u"MS Sans Serif"_s);
    grassetto.setPointSize(12);
    grassetto.setBold(true);
    titolo->setFont(grassetto);
    titolo->setAlignment(Qt::AlignCenter);
    principale->addWidget(titolo);

    // Nothing is required and no length is fixed, so the validator never refuses a box.
    QFont carattere(u"Arial"_s);
    carattere.setPointSizeF(9.75);
    struct Casella {
        const char16_t* etichetta;
        const char16_t* famiglia;
        int indice;
        int larghezza;   // twips
        int lunghezza;   // 0: no limit
    };
    // indice places a box: "TM" 0 to 2 go to tm_[indice], and the single "TN" goes to tn_.
    const Casella caselle[] = {{u"Codice", u"TM", 0, 555, 4},
                               {u"Comune", u"TM", 1, 3915, 0},
                               {u"Provincia", u"TM", 2, 375, 2},
                               {u"CAP", u"TN", 0, 675, 5}};
    auto* griglia = new QGridLayout;
    int riga = 0;
    for (const Casella& c : caselle) {
        const QString famiglia = QString::fromUtf16(c.famiglia);
        auto* etichetta = new QLabel(QString::fromUtf16(c.etichetta), this);
        etichetta->setFont(carattere);
        auto* casella = new CasellaIO(famiglia, {}, this);
        // The object name joins family and index, for example "TM(1)".
        casella->setObjectName(u"%1(%2)"_s.arg(famiglia).arg(c.indice));
        casella->setFont(carattere);
        if (c.lunghezza > 0)
            casella->setMaxLength(c.lunghezza);
        // Room for the text besides the frame.
        casella->setFixedWidth(TwipsInPixel(this, c.larghezza) + 8);
        etichetta->setBuddy(casella);
        griglia->addWidget(etichetta, riga, 0);
        griglia->addWidget(casella, riga, 1, Qt::AlignLeft);
        if (famiglia == u"TN"_s)
            tn_ = casella;
        else
            tm_[c.indice] = casella;
        ++riga;
    }
    griglia->setColumnStretch(1, 1);
    principale->addLayout(griglia);
    principale->addStretch();

    auto* barra = new QHBoxLayout;
    const QString testi[2] = {u"&Cerca"_s, u"C&hiudi"_s};
    for (int i = 0; i < 2; ++i) {
        auto* pulsante = new QPushButton(testi[i], this);
        pulsante->setObjectName(u"cmdPulsanti(%1)"_s.arg(i));
        pulsante->setAutoDefault(false);
        connect(pulsante, &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        barra->addWidget(pulsante);
    }
    barra->addStretch();
    principale->addLayout(barra);
    resize(TwipsInPixel(this, 5475), TwipsInPixel(this, 3000));
}

// The criteria are cleared first, so an earlier search never comes back from a closed dialog.
CriteriComune KovFrmTabComuniCerca::Init()
{
    condizioneRicerca_ = {};
    exec();
    return condizioneRicerca_;
}

CriteriComune KovFrmTabComuniCerca::ComponiRicerca()
{
    // The order is code, name, province, postcode.
    const CriteriComune criteri{tm_[0]->text(), tm_[1]->text(), tm_[2]->text(), tn_->text()};
    if (criteri.vuoti())
        Servizi::messaggi().errore(u"Compilare almeno un campo!!!"_s, u"Errore!!!"_s);
    return criteri;
}

// Indices other than 0 and 1 do nothing.
void KovFrmTabComuniCerca::cmdPulsanti_Click(int indice)
{
    if (indice == 0) {
        condizioneRicerca_ = ComponiRicerca();
        accept();
    } else if (indice == 1) {
        condizioneRicerca_ = {};
        QDialog::reject();
    }
}

void KovFrmTabComuniCerca::reject() { cmdPulsanti_Click(1); }
