#pragma once

// The options dialog's page "Libro Unico": the authorisation printed in the footer of the Libro Unico sheets,
// kept in the data folder in use so that every clerk of the folder prints the same footer.

#include "printing/CEDLibroUnico.h"

#include "platform/Esito.h"

#include <QWidget>

class CasellaIO;
class QCheckBox;
class QLabel;
class QLineEdit;

class PaginaLibroUnico : public QWidget {
    Q_OBJECT
public:
    explicit PaginaLibroUnico(QWidget* parent = nullptr);

    // The values the sheets print now: the data folder's, else the user's settings.
    void Carica();
    // Judges the two dates the clerk typed as on leaving their boxes, however they were left (a real date in its
    // form or empty; a stored value as it stands until changed): the first that is not valid, told with the
    // validator's message and given the focus; none when both are.
    QLineEdit* DataNonValida();
    // Stores the values in the data folder when the user changed them; nothing to do otherwise.
    Esito Salva();
    // Whether the page shows values other than those loaded or last stored.
    bool modificata() const { return !(valori() == caricati_); }
    // The values as the page shows them.
    AutorizzazioniLibroUnico valori() const;

private:
    QLabel* cartella_ = nullptr;
    QCheckBox* testoStandardAttivo_ = nullptr;
    QLineEdit* testoStandard_ = nullptr;
    QLineEdit* codiceSede_ = nullptr;
    QLineEdit* numero_ = nullptr;
    CasellaIO* data_ = nullptr;
    QLineEdit* numeroNumerazione_ = nullptr;
    CasellaIO* dataNumerazione_ = nullptr;
    AutorizzazioniLibroUnico caricati_;
};
