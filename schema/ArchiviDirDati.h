#pragma once

// What makes a folder a data folder beyond the names of its files: each of the five files of the data set is an
// archive holding its own tables. The check of a folder the clerk picks in the options, before it is taken.

#include <QString>

#include <functional>

class Avanzamento;

// What the check of a folder found: a folder it could not check for a reason that is not the folder's content
// (a busy archive, a temporary folder short of room or not usable, a file that could not be read) is told apart
// from one whose file is not an archive.
struct ControlloDirDati {
    enum class Esito {
        Valida,
        NonArchivio,                // `file` is not the archive of its name
        NonLeggibile,               // `file` could not be opened or read
        Occupato,                   // another program held `file` beyond the busy timeout
        SenzaSpazio,                // the copy of `file` found no room in `temporanea`
        TemporaneaInutilizzabile,   // `temporanea` could not be written for another reason (`dettaglio`)
    };
    Esito esito = Esito::Valida;
    QString file;
    QString temporanea;     // the folder of the private copies
    qint64 necessari = 0;   // SenzaSpazio: the room the copies need there, in bytes
    qint64 liberi = -1;     // SenzaSpazio: the room free there when it was found short, -1 when unknown
    QString dettaglio;

    bool valida() const { return esito == Esito::Valida; }
};

// The check of the five files of the data set in the folder, in order: no regular file (a FIFO, a device, a
// folder, or a link to one, in place of an archive or of the journal or log SQLite keeps beside it; named at
// once, before any file is opened), not an SQLite database, or without its tables (AnaErog in ArchErog.mdb,
// GlobSetup in ArchSet.mdb, AnaDP in 001ARC04.mdb, and the tables archives 05 and 07 have held since their
// templates). A link is judged as the file it names, with the journal and log SQLite keeps beside that file.
// Each archive is read from a private copy of its bytes, its journal and its WAL log in a work folder inside
// `temporanea`, taken under its shared lock (waited for as long as the busy timeout): a journal left by a killed
// save is rolled back in the copy, and nothing is created or changed in the folder. Before copying, the room the
// largest copy needs is compared with the room free there. `passo`, when given, is called (on the thread that
// checks) as each archive's check begins, with its index (0 to 4) and its name. A missing file is
// FileMancanteDirDati's to name. Safe on any thread.
ControlloDirDati ControllaArchiviDirDati(const QString& cartella, const QString& temporanea,
                                         const std::function<void(int, const QString&)>& passo = {});

// The check above for the program's temporary folder, run beside the caller's thread: meanwhile the program
// stays painted with the busy pointer and takes no input, and a check that lasts more than a moment shows the
// progress window (`avanzamento`, none when null) with a step per archive.
ControlloDirDati ControllaArchiviDirDatiInAttesa(const QString& cartella, Avanzamento* avanzamento);
