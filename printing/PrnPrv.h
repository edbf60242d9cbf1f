#pragma once

// The print preview: an MDI child of the main window that shows one page of a document at a time at a
// chosen zoom, pages through it and scrolls the page. While it is the active window the main window's
// toolbars are hidden. Reports reach it through MostraAnteprima (printing/Anteprima.h).

#include "printing/DocumentoStampa.h"

#include <QCache>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QComboBox;
class QLabel;
class QMdiSubWindow;
class QScrollBar;
class QToolButton;

// Installs the preview behind the engine's hooks: "show this document" and "a job starts".
void InstallaAnteprima();

// The page surface `Prv`: the page image at the zoom; its scale is the page in twips whatever its size.
class SuperficieAnteprima : public QWidget {
    Q_OBJECT
public:
    explicit SuperficieAnteprima(QWidget* parent = nullptr);

    void impostaPagina(const QImage& immagine, const QSizeF& scala);
    // The page in twips (11907 × 16839.9 portrait, swapped for landscape).
    QSizeF scala() const { return scala_; }
    const QImage& immagine() const { return immagine_; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QImage immagine_;
    QSizeF scala_;
};

class PrnPrv : public QWidget {
    Q_OBJECT
public:
    PrnPrv(DocumentoStampa documento, short tipoStampa, QWidget* parent = nullptr);
    ~PrnPrv() override;

    // Opens the preview of the document in the main window, maximised and active, on its first page; an
    // open preview is replaced. Null without a main window.
    static PrnPrv* Mostra(const DocumentoStampa& documento, short tipoStampa);
    // The open preview, or null.
    static PrnPrv* aperta();
    // Unloads the open preview, if any.
    static void Chiudi();

    // Draws the shown page afresh at the zoom of zVal, from the top left.
    void MostraPagina();
    // Place the page at the scroll bars' positions.
    void SistemaHBAR();
    void SistemaVBAR();
    // Gives the main window's toolbars back and closes the window.
    void Scarica();
    // The zoom at which the shown page fits the window whole; a value the list lacks joins it, in order.
    void AdattaPagina();
    void ImpostaZoom(int zoom);
    static constexpr int ZoomMinimo = 10;
    static constexpr int ZoomMassimo = 400;

    const DocumentoStampa& documento() const { return documento_; }
    // The page list: its entries and the position (0-based) of the page shown.
    int numeroPagine() const;
    int paginaMostrata() const;
    // Surface twips per page twip: the zoom / 100.
    double FattoreZoom() const { return fattoreZoom_; }
    // How many times a page was drawn (MostraPagina), for the tests of what redraws.
    int disegni() const { return disegni_; }

    // Screen twips per pixel of the surface (96 dpi).
    static constexpr double TwipPerPixel = 15.0;

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaControlli();
    void Cmd_Click(int indice);
    void TempShow(int h, int v);
    void AggiornaStatoAnteprima();
    void sistemaBarre();
    void colloca(int h, int v);
    void spostaVoce(QComboBox* lista, int indice);
    void attivazione();
    void disattivazione();
    void restituisciBarre();
    QImage immagine(int voce, int zoom);

    DocumentoStampa documento_;
    short tipoStampa_;
    QMdiSubWindow* sub_ = nullptr;

    QWidget* bBar_ = nullptr;
    QToolButton* cmd_[11] = {};
    QComboBox* zVal_ = nullptr;
    QComboBox* ePag_ = nullptr;
    QWidget* area_ = nullptr;
    SuperficieAnteprima* prv_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    QScrollBar* hBar_ = nullptr;
    QLabel* aPag_ = nullptr;
    QLabel* tPag_ = nullptr;
    QLabel* zPag_ = nullptr;

    double fattoreZoom_ = 1.0;
    int disegni_ = 0;
    // The toolbars' visibility found at activation, given back when the preview stops being active.
    bool barreNascoste_ = false;
    bool toolbar1Visibile_ = true;
    bool toolbar2Visibile_ = true;
    // Page images by page and zoom, cost in KiB.
    QCache<quint32, QImage> immagini_{160 * 1024};
};
