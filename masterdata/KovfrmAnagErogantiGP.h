#pragma once

// "Gestione dati anagrafici Eroganti": the master data of the employer picked in the main window, read into the
// boxes, edited there and written back by "&Conferma". The window follows the picker (every pick and every
// activation reads the picked employer again); it neither counts itself among the data windows nor locks the
// picker. The row and its columns live in AnagraficaErogante.

#include "platform/LavoroInSospeso.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CasellaIO;
class Esito;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QMdiSubWindow;
class QPushButton;
class QTabWidget;
namespace Servizi {
class FinestraPrincipale;
}

class KovfrmAnagErogantiGP : public QWidget, public LavoroInSospeso {
    Q_OBJECT

public:
    // Shows the one window of the program, or activates it when it is open already.
    static KovfrmAnagErogantiGP* Mostra(Servizi::FinestraPrincipale& principale);

    explicit KovfrmAnagErogantiGP(QWidget* parent = nullptr);
    ~KovfrmAnagErogantiGP() override;

    // 0 "&Conferma", 1 "C&hiudi", 2 "&Nuovo", 3 "&Elimina", 4 "&Duplica".
    void cmdPulsanti_Click(int indice);
    // Shows the picked employer again (the main window's requery calls it by name).
    Q_INVOKABLE void Form_Requery();
    // Reads the shown employer's row again from the archive, dropping pending edits.
    void RiapriDati();

    // Whether a box, the sex or the layout differs from the row as it was read.
    bool Modificato() const;
    // Before an operation that would drop pending edits: asks whether to save them (Yes saves as "&Conferma"
    // does, No drops them). False only when a wanted save failed.
    bool ChiediSalvataggio();

    CasellaIO* casella(const QString& famiglia, int indice) const;

    bool lavoroNonSalvato() const override { return Modificato(); }
    // "I dati sono stati modificati." / "Salvare le modifiche?": Yes saves as "&Conferma" does.
    bool lasciaLavoro() override;

protected:
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    // Silent recolouring of every box, or with the fiscal-code warnings when show is true.
    void CancColor(bool show);
    void FormattaDate();
    // The employer's row (or nothing) into the boxes; the row as read becomes the reference of the edits.
    void mostraRiga(const std::optional<QHash<QString, QString>>& riga);
    QHash<QString, QString> testiCorrenti() const;
    // "&Conferma": false after the error box.
    bool Salva();
    // Employer 1 made current, as creation and deletion need first, where the folder has one: Rifiutato, once
    // said, when it exists and cannot be opened now; Assente, nothing changed, when the folder has none.
    enum class EroganteUno { Corrente, Assente, Rifiutato };
    EroganteUno EroganteUnoCorrente(const QString& nonEseguita);
    // The operations on whole employers; each ends with the employer it leaves current shown.
    void CreazioneErogante();
    // Texts typed while the window showed no employer, over the new employer's row as edits that "&Conferma" saves
    // (a blank one leaves the row's own).
    void riportaDigitati(const QHash<QString, QString>& digitati);
    void EliminazioneErogante();
    void DuplicazioneErogante();
    // Runs an operation; on success reloads the row and the picker (which picks its first employer) and makes the
    // employer corrente current (0: the picker's pick stays). On failure the employer ripreso, let go before it,
    // is made current again where its mark can be had now, else none stays current.
    void ConcludiOperazione(const std::function<Esito()>& operazione, const QString& errore, int corrente,
                            const QString& stato, int ripreso = 0);
    void TN_DblClick(int indice);
    void TX_DblClick(int indice);
    void cmdTab0_Click(int indice);
    void OTracciato_Click(int indice);
    void Tracciato_Change();
    QString testo(const QString& famiglia, int indice) const;
    void scrivi(const QString& famiglia, int indice, const QString& testo);

    QTabWidget* sstab1_ = nullptr;
    QHash<QString, CasellaIO*> caselle_;
    QComboBox* sx0_ = nullptr;
    QLineEdit* codice_ = nullptr;
    QLineEdit* tracciato_ = nullptr;
    QButtonGroup* oTracciato_ = nullptr;
    QPushButton* cmdPulsanti_[5] = {};
    QHash<QString, QString> letti_;   // the texts of the row as shown after its reading
    bool attiva_ = false;             // the window is the active child
    bool caricata_ = false;
    bool scaricata_ = false;
    bool ripristinoScelta_ = false;   // the main window's employer is being put back: its requery passes
    bool salvando_ = false;           // a save runs: a refusal that brings the window forward reads nothing again
};
