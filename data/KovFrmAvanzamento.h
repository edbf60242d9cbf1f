#pragma once

// The progress window of long operations: two labelled bars, the upper one for the outer loop, the lower one
// for the inner loop. One shared instance: Init loads and shows it, the operation calls IncBar at each step,
// and the caller unloads it (Scarica) at the end and on failure. While it shows, the rest of the program
// takes no input, so that nobody closes the window whose work is running or starts a second job.

#include "platform/Avanzamento.h"
#include "platform/Vb.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QProgressBar;

// Paints a progress bar in the colour (the system's integer, kept in the bar's property "ColoreBarra").
void ColoreBarraAvanzamento(QProgressBar* barra, Vb::Colore colore);

class KovFrmAvanzamento : public QDialog {
    Q_OBJECT

public:
    // The shared instance, loaded when needed (owned by the main window when there is one).
    static KovFrmAvanzamento* istanza();
    // Unloads the shared instance; the next load starts from the design state.
    static void Scarica();
    static bool caricata();

    // Prepares and shows the window: passi outer steps, the operation's caption, its type (labels).
    void Init(int passi, const QString& caption, short tipo);
    // Advances bar "E" or "P" by passo unless that would reach its maximum (bar "E" also not to 0 or below);
    // a text given for the bar relabels it as the type's text, " - " and the text.
    void IncBar(const QString& barra, int passo = 1, const std::optional<QString>& testoE = std::nullopt,
                const std::optional<QString>& testoP = std::nullopt);

    QLabel* OpStatus(int indice) const { return indice == 0 ? opStatus0_ : opStatus1_; }
    QProgressBar* PBErog() const { return pbErog_; }
    QProgressBar* PBPerc() const { return pbPerc_; }
    short tipo() const { return tipoAvanzamento_; }

    // The two label texts of an operation type; nascondiInferiore tells whether the lower row is hidden.
    static void TestiOperazione(short tipo, QString& superiore, QString& inferiore, bool& nascondiInferiore);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

public slots:
    // No closing by Esc: the window lives as long as its operation.
    void reject() override {}

private:
    explicit KovFrmAvanzamento(QWidget* proprietario);

    QLabel* opStatus0_ = nullptr;
    QLabel* opStatus1_ = nullptr;
    QProgressBar* pbErog_ = nullptr;
    QProgressBar* pbPerc_ = nullptr;
    short tipoAvanzamento_ = 0;
};

// The operations' view of the shared progress window.
class AvanzamentoFinestra final : public Avanzamento {
public:
    void init(qint32 conteggio, const QString& testo, short tipo) override;
    void incBar(QChar barra, int quantita = 1) override;
    void impostaBarraP(int massimo, int valore) override;
    void chiudi() override;
};
