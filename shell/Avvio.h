#pragma once

// Start-up: one instance per user, the employer named by the command line, the program folder.

#include "platform/Esito.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLockFile;

// Holds the per-user lock of the running instance; a lock left by a crashed run is taken over.
class IstanzaUnica {
public:
    explicit IstanzaUnica(const QString& fileBlocco);
    ~IstanzaUnica();
    bool acquisita() const { return acquisita_; }
    // The lock file of the current user, in a folder of that user alone.
    static QString fileUtente();

private:
    std::unique_ptr<QLockFile> blocco_;
    bool acquisita_ = false;
};

struct RigaComando {
    QString testo;            // the command line without the program and its own options
    bool vuota = true;        // exactly empty
    QString codiceTesto;      // last three characters of the trimmed line, or "001"
    int codice = 1;           // the employer to open
    bool codiceValido = true; // the text names an employer code 1..999
};

// The arguments after the program name; "--cartella-programma DIR" is the program's own and is skipped.
RigaComando AnalizzaRigaComando(const QStringList& argomenti);

// Copies into the program folder the shipped files it lacks; a fresh program folder (no setup database yet)
// also gets the first data folder "Dati", and its setup database is pointed at it.
Esito PreparaCartellaProgramma(const QString& cartella, const QString& risorse);

// The normal geometry of the main window (it still starts maximised): the saved one when its title bar lies on
// one of the screens' available areas, otherwise the saved size (at most the primary area) centred on the
// primary area; with nothing saved, a default size centred there.
QRect GeometriaIniziale(const std::optional<QRect>& salvata, const QList<QRect>& schermi, const QRect& primario);
