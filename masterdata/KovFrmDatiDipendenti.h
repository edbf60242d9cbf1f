#pragma once

// The worker general-data window: one worker of the current employer at a time (names, fiscal code, dates,
// qualification, home-worker flag and weekly timetable), with the creation and deletion of workers and the copy
// of the timetable onto others. What it reads and writes is DatiDipendente's; this window wires the boxes, the
// picker and the buttons, and locks the employer selector while it is open.

#include "data/Database.h"
#include "masterdata/DatiDipendente.h"
#include "platform/LavoroInSospeso.h"

#include <QPointer>
#include <QWidget>

class CasellaIO;
class IOSelDip;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

class KovFrmDatiDipendenti : public QWidget, public LavoroInSospeso {
    Q_OBJECT

public:
    // The one window: made at the first call, brought forward afterwards.
    static KovFrmDatiDipendenti* finestra();
    // The window when it is open, else null.
    static KovFrmDatiDipendenti* aperta();

    // Shows the window; a code of 1 or more is shown once the window has loaded.
    void Init(qint32 codice);
    // Shows the worker the picker holds, once the window is active; typed texts are saved or dropped as the user
    // answers, and Cancel keeps the worker shown.
    Q_INVOKABLE void Form_Requery();
    void cmdPulsanti_Click(int Index);
    void cmdTab0_Click(int Index);

    bool lavoroNonSalvato() const override { return modificata(); }
    bool lasciaLavoro() override { return lasciaModifiche(); }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    KovFrmDatiDipendenti();

    // The load; false when the window must not open, its box said (no employer, the workers not read from the 04).
    bool carica();
    void scarica();
    void mostraDipendente(qint32 codice);
    void RiapriDati();
    void CancColor();
    void CaricaQualifiche();
    void aggiornaElimina();
    QHash<QString, QString> testiMostrati() const;
    void mostraTesti(const QHash<QString, QString>& testi);
    // "&Conferma"; true when the worker was written.
    bool Conferma();
    // A box's text differs from the one read.
    bool modificata() const;
    // Unsaved texts: the question; true when the window may drop or has saved them.
    bool lasciaModifiche();
    // Puts the picker on a worker without showing him (Form_Requery does nothing meanwhile).
    void scegliSenzaMostrare(qint32 codice);
    void Nuovo();
    void Elimina();
    void CopiaOrari();
    void chiudi();

    // The validator's attributes of each family of boxes: attribute 0 the required flag, then as the family says.
    static int AttributiCF(int indice, int attributo);
    static int AttributiDT(int indice, int attributo);
    static int AttributiHR(int indice, int attributo);
    static int AttributiTM(int indice, int attributo);
    static int AttributiTN(int indice, int attributo);
    static int AttributiTX(int indice, int attributo);

    // Timetable: mode 0 the total of day `giorno` (1 Monday .. 7 Sunday), mode 1 the week's total.
    void CalcolaTotaliOrario(int giorno, int modo);
    bool DuplicaTabellaOraria(const QString& elenco);
    OrarioSettimanale::Tabella tabellaMostrata() const;
    void erroreDuplica(const Esito& esito);
    void attivazione();
    void orarioLasciato(int indice);
    void qualificaScelta(int voce);
    void qualificaCambiata();

    bool Attivata = false;
    bool caricata_ = false;
    bool scaricata_ = false;
    qint32 preseleziona_ = 0;
    bool sincronizzaQualifica_ = false;
    bool ripristinaScelta_ = false;   // the picker is being put back on the worker shown

    DatiDipendente dati_;
    Connessione cn05_;

    IOSelDip* SelDip = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QLineEdit* Codice = nullptr;
    QLineEdit* CTabC0 = nullptr;
    QComboBox* CTab0 = nullptr;
    QCheckBox* Check1[2] = {};
    CasellaIO* HR[37] = {};
    QHash<QString, QLineEdit*> testi_;   // the boxes that show a column, by object name
    QList<CasellaIO*> caselle_;   // every box of the families, in the recolouring order
    QPushButton* cmdPulsanti[6] = {};
    QPushButton* cmdTab0[14] = {};

    static QPointer<KovFrmDatiDipendenti> istanza_;
};
