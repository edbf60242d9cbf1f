#pragma once

// What the attendance operations need of the progress window. The window implements it; the operations
// take a pointer and show no progress when it is null, so they run the same in tests and tools.

#include <QChar>
#include <QString>

#include <utility>

class Avanzamento {
public:
    virtual ~Avanzamento() = default;

    // Shows the window: caption "Avanzamento: " and the text, bar "E" from 0 to conteggio + 1, bar "P" from
    // 0 to 100, both at 0, labels by the operation type (tipo, as TipoAvanzamento).
    virtual void init(qint32 conteggio, const QString& testo, short tipo) = 0;
    // Adds to bar "E" or "P" (IncBar).
    virtual void incBar(QChar barra, int quantita = 1) = 0;
    // Sets the maximum and value of bar "P" directly.
    virtual void impostaBarraP(int massimo, int valore) = 0;
    // Unloads the window.
    virtual void chiudi() = 0;
};

// Unloads the progress window when it goes, or earlier through chiudi(), so that it goes on every path of an
// operation; a null window is left alone.
class ChiusuraAvanzamento {
public:
    explicit ChiusuraAvanzamento(Avanzamento* avanzamento) : avanzamento_(avanzamento) {}
    ~ChiusuraAvanzamento() { chiudi(); }
    ChiusuraAvanzamento(const ChiusuraAvanzamento&) = delete;
    ChiusuraAvanzamento& operator=(const ChiusuraAvanzamento&) = delete;
    void chiudi()
    {
        if (avanzamento_)
            std::exchange(avanzamento_, nullptr)->chiudi();
    }

private:
    Avanzamento* avanzamento_;
};

// The operation types of the progress window used here.
inline constexpr short AvanzamentoImportazione = 3;   // "Importazione" and "Ricalcolo"
