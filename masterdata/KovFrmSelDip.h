#pragma once

// The modal dialog "Selezione Percipienti" in which the user picks workers of the current employer (and in
// some modes a month) before a bulk operation. One dialog serves the whole run: it keeps the mode, the list
// and the month of its last use; every Init loads its form afresh.

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QString>

class CasellaIO;
class IOSelOnlyDipGP;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

class KovFrmSelDip : public QDialog {
    Q_OBJECT

public:
    // The one dialog, made at its first use (owned by the main window when there is one).
    static KovFrmSelDip& istanza();

    // Shows the dialog in mode Tipo (0 to 4) and waits for "&Ok" or "&Annulla". Elenco receives the picked
    // workers (five digits each; empty when cancelled, when nothing is picked and always in mode 2);
    // Ufficiale, Inizio and Fine 0, Compressa and Layout false whatever they held; data the null date in
    // mode 0, the first day of the picked month in mode 1 (when one was picked), unchanged otherwise.
    // VisTipo chooses whether the month shows (modes 0 and 1: when false; modes 3 and 4: when true).
    void Init(short Tipo, QString& Elenco, short& Ufficiale, qint32& Inizio, QDate& data, bool VisTipo, qint32& Fine,
              bool& Compressa, bool& Layout);

    // The values kept from the last use.
    short modo() const { return modo_; }
    QString testoElenco() const { return elenco_; }
    QString testoMese() const { return mese_; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    // Esc closes as "&Annulla" does.
    void reject() override;

private:
    explicit KovFrmSelDip(QWidget* parent);

    void costruisci();
    void carica();
    void dispone(bool VisTipo);
    void cmdPulsanti_Click(int Index);
    void cerca();

    short modo_ = 0;
    QString elenco_;
    QString mese_;

    QWidget* corpo_ = nullptr;
    IOSelOnlyDipGP* Seldip = nullptr;
    QCheckBox* Check1 = nullptr;
    QGroupBox* framePeriodo_ = nullptr;
    QComboBox* Periodo = nullptr;
    QGroupBox* FrameSel = nullptr;
    CasellaIO* TM0 = nullptr;
    QPushButton* cmdPulsanti[2] = {nullptr, nullptr};

    static QPointer<KovFrmSelDip> istanza_;
};
