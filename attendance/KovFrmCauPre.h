#pragma once

// "Tabella Causali Presenze": the reason codes of the current employer in one grid, edited through boxes laid
// over the cells and written back whole by "&Conferma". The rules live in TabellaCausali; this window shows
// the grid and wires its buttons and boxes.

#include "attendance/TabellaCausali.h"

#include "platform/LavoroInSospeso.h"

#include <QStringList>
#include <QWidget>

class EditorGriglia;
class EditorGrigliaVista;
class QPushButton;
class QTableWidget;
namespace Servizi {
class FinestraPrincipale;
}

class KovFrmCauPre : public QWidget, public LavoroInSospeso {
    Q_OBJECT

public:
    // Shows the one window of the program, or brings it forward when it is open already. Null when the
    // opening could not find or make the attendance archive and the window closed again.
    static KovFrmCauPre* Mostra(Servizi::FinestraPrincipale& principale);

    explicit KovFrmCauPre(QWidget* parent = nullptr);
    ~KovFrmCauPre() override;

    // 0 "&Conferma", 1 "C&hiudi", 2 "&Nuovo", 3 "&Elimina", 4 "&Stampa", 5 "?".
    void cmdPulsanti_Click(int indice);
    // Appends the stored reasons to the grid in code order; false after the error box, with nothing appended (the
    // window then does not open).
    bool CaricaTabCauPre(QTableWidget* griglia);
    // Writes the grid into the archive; false after the error box.
    bool SalvaTabCauPre();
    bool CodiceUnico(const QString& testo, int riga) const;
    // The grid differs from the table as last loaded or saved.
    bool modificata() const;
    bool lavoroNonSalvato() const override { return modificata(); }
    bool lasciaLavoro() override;
    void CaricaNoteColonne();

    QTableWidget* Grid() const { return grid_; }
    short UltimoTasto() const;
    bool ApriEditor() const;
    const QStringList& NoteColonne() const { return noteColonne_; }

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    // The opening; false when the window must close at once.
    bool Form_Load();
    // The closing: the count of data windows, the selector and the side menu. Runs once.
    void Form_Unload();
    void impostaColonne();
    void aggiungiRiga(QTableWidget* griglia, const TabellaCausali::RigaCausale& celle);
    QStringList codiciGriglia() const;
    // The reason rows' cells, one text per row.
    QStringList righeGriglia() const;
    // "&Conferma": the save and its confirmation; true when saved.
    bool conferma();

    QTableWidget* grid_ = nullptr;
    QPushButton* cmdPulsanti_[6] = {};
    EditorGriglia* editor_ = nullptr;
    EditorGrigliaVista* vista_ = nullptr;
    QStringList noteColonne_;
    QStringList salvate_;   // righeGriglia as last loaded or saved
    bool caricata_ = false;
    bool scaricata_ = false;
};
