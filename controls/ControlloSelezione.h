#pragma once

// The widgets of the multi-selection lists over their engine (MotoreSelezione): the worker part that every
// member of the family has (Label1(1), cmdTutte(1), List1(1), Frame2 with OrdinP(0)/OrdinP(1)), the showing
// of the engine's lists and options, the user's selection handed back to the engine, and the properties
// the members share. The employer half (List1(0), Frame1, Frame3) is built on request; a member places the
// widgets, adds its own ones and its public Init.

#include "controls/ControlloQuorid.h"
#include "controls/MotoreSelezione.h"
#include "platform/Vb.h"

#include <QList>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

// Shows one list's rows and selection without raising the list's own signals; the rows are rebuilt only
// when their revision differs from the one shown.
void MostraRighe(const Selezione::RigheLista& righe, QListWidget* lista, quint64& revisioneMostrata);

class ControlloSelezione : public ControlloQuorid {
    Q_OBJECT
public:
    // Adds a row's code to the selection by code or by name (Selezione::MotoreSelezione::SelPerc).
    bool SelPerc(const QString& s);
    int TipoArch() const { return motore_.TipoArch(); }
    void setTipoArch(int valore);
    QString ElencoErog() const { return motore_.ElencoErog(); }
    void setElencoErog(const QString& testo);
    QString ElencoPerc() const { return motore_.ElencoPerc(); }
    void setElencoPerc(const QString& testo);

    const Selezione::MotoreSelezione& motore() const { return motore_; }

protected:
    ControlloSelezione(QWidget* parent, Selezione::OpzioniSelezione opzioni);

    // Offered by the members that have them (made public there with using).
    int OrdiPerc() const { return motore_.OrdiPerc(); }
    // Chooses the worker order as the user's click on OrdinP(valore) does; 0 and 1 only.
    Esito setOrdiPerc(int valore);
    Vb::Colore BackCol() const { return backCol_; }
    void setBackCol(Vb::Colore colore);
    Vb::Colore ForeCol() const { return foreCol_; }
    void setForeCol(Vb::Colore colore);

    // Builds the worker part, its caption named etichetta; the member places its widgets.
    void creaParteDipendenti(const QString& etichetta = QStringLiteral("Label1(1)"));
    // Builds the employer half: the caption, List1(0), Frame1 with OrdinE and Frame3 with Archi, and
    // cmdTutte(0) "Tutti gli eroganti" when conTutti.
    void creaParteEroganti(const QString& etichetta, const QString& testo, bool conTutti);
    // A list of the family (extended selection) whose user changes go to the engine.
    QListWidget* creaLista(Selezione::Lista lista);
    // A frame with its two option buttons nome(0) and nome(1), "Alfabetico"/"Per codice" by default.
    QGroupBox* creaFrame(const QString& nome, const QString& titolo, const QString& suggerimento,
                         const QString& nomeOpzioni, QRadioButton* opzioni[2],
                         const QStringList& didascalie = {});
    QLabel* creaEtichetta(const QString& nome, const QString& testo);
    QPushButton* creaPulsante(const QString& nome, const QString& testo, const QString& suggerimento);
    // Brings every widget in line with the engine.
    virtual void sincronizza();
    // Paints the captions in their colour once every widget is built.
    void coloraDidascalie();

    Selezione::MotoreSelezione motore_;
    QListWidget* liste_[2] = {nullptr, nullptr};
    quint64 revisioni_[2] = {~quint64(0), ~quint64(0)};
    QLabel* etichettaP_ = nullptr;
    QPushButton* tuttiP_ = nullptr;
    QGroupBox* frameP_ = nullptr;
    QRadioButton* ordinP_[2] = {nullptr, nullptr};
    QLabel* etichettaE_ = nullptr;
    QPushButton* tuttiE_ = nullptr;
    QGroupBox* frameE_ = nullptr;
    QGroupBox* frameA_ = nullptr;
    QRadioButton* ordinE_[2] = {nullptr, nullptr};
    QRadioButton* archi_[2] = {nullptr, nullptr};
    // What BackCol and ForeCol paint, besides the control itself.
    QList<QWidget*> sfondo_;
    QList<QWidget*> testo_;

private:
    Vb::Colore backCol_ = 0x8000000F;   // the system's button face, as at creation
    Vb::Colore foreCol_ = 0xFF0000;     // blue captions
};
