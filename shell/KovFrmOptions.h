#pragma once

// The options dialog: the data folder of program user 1, the address of the update site and the automatic
// update check, the Libro Unico footer of the data folder in use; and the options path of the main window,
// which re-reads the data folder afterwards.

#include <QDialog>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeView;
class PaginaLibroUnico;
class frmMain;

class KovFrmOptions : public QDialog {
    Q_OBJECT
public:
    // applicaSempre: "Applica" is available whatever the command line was (after a rejected folder).
    explicit KovFrmOptions(QWidget* parent = nullptr, bool applicaSempre = false);

    // Shows the dialog modally over `proprietario` until it is closed; the folder applied last, if any.
    static std::optional<QString> Mostra(QWidget* proprietario, bool applicaSempre = false);

    // The load: users' folders, user 1's folder shown, the settings. A failure is reported and leaves
    // "Applica" disabled.
    void Carica();
    // Shows the folder of program user n (1 to 10); a folder that does not exist shows the program folder.
    void MostraCartellaUtente(short n);

    QString cartellaSelezionata() const { return selezionata_; }
    // Whether "Applica" took a folder since the dialog opened, and which one (in its stored form). The
    // options path records it in Opzioni once the data-folder search has accepted it.
    bool applicato() const { return applicato_; }
    QString cartellaApplicata() const { return cartelle_.value(0); }

    // Esc: as "&Chiudi".
    void reject() override;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaControlli();
    void riempiVolumi();
    // Shows a folder: its volume in Drive1, the folder current in Dir1, its archives in File1.
    void mostraCartella(const QString& cartella);
    void aggiornaFile();
    // Scrolls the tree to the folder shown, until the user moves in it.
    void mostraSelezionata();
    void Drive1_Change(int indice);
    void Dir1_Change();
    // "Applica"; false when a check refused it or the footer could not be stored.
    bool cmdPercorsoDati_Click();
    void cmdOK_Click();
    // Before the dialog closes: typed changes of the page "Libro Unico" that "Applica" could store are not
    // dropped unasked. True when the dialog may close.
    bool lasciaModifiche();

    bool applicaSempre_ = false;
    bool applicato_ = false;
    bool interno_ = false;   // the lists are being moved by the dialog itself
    bool seguiSelezionata_ = true;
    QStringList cartelle_;
    QString selezionata_;
    QString volume_;         // root of the volume shown

    QTabWidget* SSTab1_ = nullptr;
    QComboBox* Drive1_ = nullptr;
    QTreeView* Dir1_ = nullptr;
    QFileSystemModel* modello_ = nullptr;
    QListWidget* File1_ = nullptr;
    QLineEdit* TX200_ = nullptr;
    QCheckBox* pwdchk2_ = nullptr;
    QCheckBox* pwdchk3_ = nullptr;
    QPushButton* cmdPercorsoDati_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    PaginaLibroUnico* libroUnico_ = nullptr;
};

// The dialog, then the data-folder search, until the search accepts a folder (DirDati is then set). A folder
// applied in the dialog is searched before it is recorded in Opzioni, so a rejected one is never stored; it must
// hold the data set itself (the search's fallback to the year folder is no acceptance of it).
// After a rejection the dialog comes back with "Applica" available; closing it without applying a folder
// ends the repetition with false, DirDati and DirDatiDefault as they were. giaRifiutata: the search has
// already rejected the folder once (start-up).
bool ScegliCartellaDati(QWidget* proprietario, bool giaRifiutata);

// File > "Opzioni" after the refusal rule: the dialog and the search, then the employers database, the
// status bar, the archive checks, the employer selector and the current employer follow the new folder.
void PercorsoOpzioni(frmMain& finestra);
