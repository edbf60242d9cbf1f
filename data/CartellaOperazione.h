#pragma once

// A folder of one run's own in the data folder, for the work files an operation makes there (work copies,
// extracts, the temporary of a template copy): two programs that run the same operation at once never meet on a
// file name, and nothing removes another run's work file by a pattern of names.
//
// The folder "Lavoro-<random>" holds the lock file ".Lavoro.lck", which the run keeps locked (a mark of
// platform/SegnoPresenza, gone with the process however it ends) until it has removed the folder. A later run
// removes a leftover folder only when it can take that lock, that is when its owner is gone; never by its age.

#include "platform/Esito.h"
#include "platform/SegnoPresenza.h"

#include <QString>

#include <memory>

class CartellaOperazione {
public:
    // Makes the folder in `cartellaDati` (the current data folder when empty) and locks it; first it removes
    // the leftover folders whose owners are gone. See valida() and errore().
    explicit CartellaOperazione(const QString& cartellaDati = {});
    // Removes the folder and everything in it (never following a link), then lets its lock go.
    ~CartellaOperazione();
    CartellaOperazione(const CartellaOperazione&) = delete;
    CartellaOperazione& operator=(const CartellaOperazione&) = delete;

    bool valida() const { return segno_ != nullptr; }
    // Why the folder could not be made, naming it and the data folder.
    const Errore& errore() const { return errore_; }
    // The folder, and a file in it by its name.
    const QString& percorso() const { return percorso_; }
    QString file(const QString& nome) const;
    // Removes the folder now (the destructor then does nothing); false when something of it stays.
    bool elimina();

    // The leftover folders of the data folder whose lock could be taken are removed, with their content; an
    // empty folder without a lock file too (rmdir removes only an empty one). Those of live runs stay.
    static void EliminaAbbandonate(const QString& cartellaDati);
    // Whether the name is one of these folders' ("Lavoro-" and hex digits).
    static bool NomeDiCartella(const QString& nome);

    static constexpr auto Prefisso = u"Lavoro-";
    static constexpr auto FileBlocco = u".Lavoro.lck";

private:
    QString percorso_;
    std::unique_ptr<SegnoPresenza> segno_;
    Errore errore_;
};
