#pragma once

// "Gestione ANF": the modal family-allowance calculator. The user picks the income year and one of its
// allowance tables, types the family size and the total income (or clicks an amount in the grid of bands),
// and the dialog finds the band and the amount. On confirmation it hands back the values of data fields 404
// (amount), 606 (band), 607 (family size) and 608 (table number); it writes nothing itself. The values and
// the confirmed flag live in the object, readable after the window has closed.

#include "platform/Vb.h"

#include <QDialog>
#include <QString>

class CasellaIO;
class QCloseEvent;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class KovFrmANF : public QDialog {
    Q_OBJECT

public:
    explicit KovFrmANF(QWidget* parent = nullptr);

    // Resets the values, shows the window modally and returns the confirmed flag once it has closed.
    bool Init(qint32 codDipendente);

    static double TDP608(const QString& codice);

    int Tbl() const { return tbl_; }
    double Assegno() const { return assegno_; }
    int Fascia() const { return fascia_; }
    int Componenti() const { return componenti_; }

    // The colours of the amount cells: the found or clicked one, and the others.
    static constexpr Vb::Colore ColoreScelta = 0x00FF00;
    static constexpr Vb::Colore ColoreImporto = 0xFFFFFF;

    void cmdPulsanti_Click(int indice);
    void Grid_Click();

public slots:
    // Escape does not close the dialog.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void Form_Load();
    void Anno_Click();
    void Tabella_Click();
    QString CaricaDescNote(int modo, qint32 idTabella);
    void CalcolaAssegno();
    void MostraRiepilogo();
    // A lookup queued by a box that was left runs before anything else the user does.
    void eseguiRicercaSospesa();
    void azzeraValori();
    void marcaCella(int riga, int colonna);
    qint32 idTabella() const;
    static void mostraErrore(long numero, const QString& descrizione, const QString& procedura);

    QComboBox* anno_ = nullptr;
    QComboBox* tabella_ = nullptr;
    CasellaIO* tn_ = nullptr;
    CasellaIO* nd_ = nullptr;
    QPlainTextEdit* tbDesc_ = nullptr;
    QPlainTextEdit* tbNote_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPushButton* pulsanti_[2] = {};

    qint32 codDipendente_ = 0;
    int tbl_ = 0;
    int fascia_ = 0;
    int componenti_ = 0;
    double reddito_ = 0;
    double assegno_ = 0;
    bool confermato_ = false;
    bool ricercaSospesa_ = false;
};
