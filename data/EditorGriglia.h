#pragma once

// The editor over a grid: the rules shared by every grid window whose cells are edited through an input box
// laid over the current cell (attendance, reason codes, data fields, monthly auxiliary table, ENPALS and
// annual grids). This class paints nothing: it follows the grid's cell changes and clicks, decides when and
// which box opens, filters the box's keys and judges its value through the field validator, hands an
// accepted value back to the cell and moves on after Enter. The window says, through RegoleGriglia, which
// box serves which cell and what each column accepts; the view (EditorGrigliaVista) lays the boxes.

#include "platform/Vb.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTableWidget;

// The attributes a box hands to the validator with its text.
struct AttributiCampo {
    bool obbligatorio = false;
    bool speciale = false;   // DT: zero day or month allowed
    int tipo = 0;            // DT: date form; ND: decimals; TM and TN: required length (0 any)
    long minimo = 0;         // TN range, used when either bound is not 0
    long massimo = 0;
};

// What the editor needs of the field validator: its key filter and its verdict.
struct ValidazioneCampi {
    // Filters a key typed in a box of the field type: the key may change (0: not typed) and so may the text
    // (the minus sign of "ND"). True when the key asks to leave the box for the next field (Enter).
    std::function<bool(const QString& tipo, int& tasto, QString& testo)> testKey;
    // The verdict (a colour) on the text of a box, which it may rewrite into its normal form.
    std::function<Vb::Colore(const QString& tipo, QString& testo, const AttributiCampo& attributi)> testColor;
    // The verdict that keeps the box from being left (the validator's ColoreNonValido).
    Vb::Colore coloreNonValido = 0x8080FF;
};

// Whether the box shows the text the validator gave back.
enum class TestoDalValidatore { Sempre, SeAccettato, Mai };

// A box of a field family and what it does over the cell it is laid on.
struct CasellaGriglia {
    QString famiglia;   // "ND", "TM", "TN", "DT"
    int indice = 0;
    AttributiCampo attributi;
    int lunghezzaMassima = 0;   // 0: no limit
    Qt::Alignment allineamento = Qt::AlignLeft | Qt::AlignVCenter;
    TestoDalValidatore testoIndietro = TestoDalValidatore::SeAccettato;
    bool cellaAncheSeRifiutata = false;   // the cell takes the text even when the validator refuses it
    bool puntoInVirgola = false;          // "." in the text becomes "," in the cell
    bool vuotoComeSpazio = false;         // an empty box writes a single blank into the cell
    // The move after Enter (AvanzaConInvio).
    short colonnaRitorno = 2;
    short modo = 0;
    short colonnaModo2 = 0;
    std::optional<int> ultimaColonna;   // the last column of the move across; none: the grid's last
};

// The window's word on a changed value: accepted (the cell takes testoCella, marked or not) or refused (the
// box keeps the focus, in coloreCasella or else the refusing colour; the cell keeps its text).
struct Decisione {
    bool accettata = true;
    QString testoCella;
    bool marca = true;
    std::optional<Vb::Colore> coloreCasella;
};

struct RegoleGriglia {
    int primaRigaDati = 1;
    // The columns whose entry (by move) or click asks for a box; by default entry from column 2 on, click
    // anywhere but column 0.
    std::function<bool(int colonna)> apreEntrando;
    std::function<bool(int colonna)> apreCliccando;
    // When set, the grid brought the focus from another control (by Tab or by a click that moves no cell) opens
    // the box of its current cell, so that the first key typed goes into it. A current cell left of this column
    // (where the layout leaves it) moves to it, one above the data to the first data row.
    std::optional<int> colonnaAlFuoco;
    // The box of a cell, or none (a visible data row is already checked).
    std::function<std::optional<CasellaGriglia>(int riga, int colonna)> casellaPer;
    // Checks of every value the validator let through, changed or not: the decision comes in with the box's
    // text, which it may rewrite (the box shows that text and it is what is compared with the cell), or refuse.
    std::function<void(int riga, int colonna, const CasellaGriglia& casella, Decisione& decisione)> verifica;
    // Checks of a value that differs from the cell's text; the decision comes in with the proposed cell text.
    std::function<void(int riga, int colonna, const CasellaGriglia& casella, Decisione& decisione)> decidi;
    // After a cell took a new value (change masks and the like).
    std::function<void(int riga, int colonna)> modificata;
    // A key pressed in the box before the validator sees it (shortcuts of the window): true when the rule took
    // it, and the box then shows testo.
    std::function<bool(int riga, int colonna, int tasto, Qt::KeyboardModifiers modificatori, QString& testo)>
        tastoPremuto;
    // After the box was left and the move after Enter was made (row totals and the like).
    std::function<void(int riga, int colonna, const CasellaGriglia& casella)> dopoUscita;
};

// A box to lay over a cell, with the cell's text (and its colour, which Esc gives back).
struct AperturaCasella {
    int riga = -1;
    int colonna = -1;
    CasellaGriglia casella;
    QString testo;
    Vb::Colore coloreCella = 0;
};

// The outcome of leaving a box: whether it may close, its new back colour and its text.
struct EsitoUscita {
    bool lascia = true;
    Vb::Colore colore = 0;
    QString testo;
};

class EditorGriglia : public QObject {
    Q_OBJECT

public:
    // Follows the grid's cell changes and clicks from now on.
    EditorGriglia(QTableWidget* griglia, RegoleGriglia regole, ValidazioneCampi validazione,
                  QObject* parent = nullptr);

    QTableWidget* griglia() const { return griglia_; }
    const RegoleGriglia& regole() const { return regole_; }

    // Grid events the view passes on: the grid got the focus (from another control of the window when
    // daAltroControllo); Enter typed on the grid itself.
    void fuocoGriglia(bool daAltroControllo = false);
    void invioSullaGriglia();

    // Box events. A key typed in the open box: true when the box is to be left (Enter).
    bool tasto(int& codice, QString& testo);
    // A key pressed in the open box, offered to the window's rule first: true when the rule took it.
    bool tastoPremuto(int tasto, Qt::KeyboardModifiers modificatori, QString& testo);
    // The box is being left with this text: its verdict; a refused box stays open and holds the grid.
    EsitoUscita esci(const QString& testo);
    // The box was hidden after an accepted exit: the move after Enter, then dopoUscita.
    void chiusa();
    // Esc: the box closes without judging and its cell gets back the text and colour it had when the box opened
    // (a refused total may have written it already); no move.
    void annulla();

    // The box laid now, if any.
    const std::optional<AperturaCasella>& aperta() const { return aperta_; }
    // A box whose value was refused: the grid's cell stays where the box is until it is accepted.
    bool trattenuta() const { return trattenuta_; }
    short ultimoTasto() const { return ultimoTasto_; }
    bool apriEditor() const { return apriEditor_; }

signals:
    // Lay the box over the cell, show it with the text, give it the focus.
    void apri(const AperturaCasella& apertura);

private:
    void cellaCambiata(int riga, int colonna);
    void cellaCliccata();
    // The one rule that opens a box on the current cell (the grid's RowColChange).
    void apriSeRichiesto();

    QTableWidget* griglia_;
    RegoleGriglia regole_;
    ValidazioneCampi validazione_;
    std::optional<AperturaCasella> aperta_;
    short ultimoTasto_ = 0;
    bool apriEditor_ = false;
    bool trattenuta_ = false;
    bool avanzando_ = false;
    bool ripristinando_ = false;
};
