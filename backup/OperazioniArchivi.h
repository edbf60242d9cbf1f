#pragma once

// The shared state of the archive operations window and the dispatch of its buttons, without widgets: every
// operation is written against StatoOperazioniArchivi and ProgressoOperazioni, and is registered as an entry
// of the button table; the window only shows what they say.

#include "backup/EtichettaDisco.h"
#include "backup/MesiInsieme.h"
#include "data/CartellaOperazione.h"
#include "data/Database.h"
#include "data/PresaErogante.h"
#include "platform/Esito.h"
#include "platform/MessaggiTrattenuti.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The operation of the window (the Tipo of its Init).
enum OperazioneArchivi : int {
    DuplicazioneManuale = 0,
    CopiaRiservaArchivi = 1,
    RipristinoArchivi = 2,
    CompattazioneArchivi = 3,
    NuovoAnno = 4,
    AzzeramentoAnno = 5,
    ImportaPercipienti = 6,
    RecuperoNumerazioniINAIL = 7,
    CartellaMese = 8,
    EsportaFilePresenze = 10,
    ImportaFilePresenze = 11,
    DuplicazioneAutomatica = 12,
};

// How the window is arranged for one operation: caption, action button and its caption. Null for Tipo 9 and
// unknown values, which change neither.
struct AssettoOperazione {
    QString titolo;
    int pulsante = -1;
    QString didascalia;
};
std::optional<AssettoOperazione> AssettoPerTipo(int tipo);

// The items of the month-folder combo: "01 - gennaio" .. "12 - dicembre", then "13", "14", "15".
QStringList VociMeseElaborazione(int anno);

// The month folder under `cartella`: "Elaborazione-" and the first two characters of the month item.
QString CartellaElaborazione(const QString& cartella, const QString& voceMese);

// What an operation shows while it runs: the bar PB1, the phase label OpStatus and the compression label
// ZipStatus. The window implements it; tests fake it.
class ProgressoOperazioni {
public:
    virtual ~ProgressoOperazioni() = default;
    // PB1 and OpStatus shown or hidden together.
    virtual void mostraAvanzamento(bool visibile) = 0;
    virtual void impostaBarra(int massimo, int valore = 0) = 0;
    virtual int valoreBarra() const = 0;
    virtual int massimoBarra() const = 0;
    virtual void impostaValoreBarra(int valore) = 0;
    // The phase text; the window repaints before the operation goes on.
    virtual void statoOperazione(const QString& testo) = 0;
    virtual void mostraStatoCompressione(bool visibile) = 0;
    virtual void statoCompressione(const QString& testo) = 0;

    // Adds the step unless the bar would pass its maximum.
    void AvanzaBarra(int passo = 1);
    // PB1 and OpStatus hidden, as after a failure.
    void nascondi() { mostraAvanzamento(false); }
};

// The choices of the window read when an operation starts, so that operations never read widgets.
struct SceltePannello {
    int tipoCopia = 5;     // the chosen option of Frame2: 0 label, 1 backup, 5 restore
    int genereCopia = 2;   // the chosen option of Frame3: 2 transitory, 3 monthly, 4 yearly
    QString mensilita;     // the M1 text, "" when none is chosen
    bool copiaElaborati = false;
    QString percorso[4];         // txtPercorso(0)..(3)
    bool sottocartelle = true;   // SubFolder
    QString meseCartella;        // the M2 text
};

// What the backup knows of a work copy it puts into the set: the size and BLAKE2b-256 fingerprint (hex) of its bytes.
struct ImprontaCopia {
    qint64 dimensione = -1;
    QByteArray hash;
};
// Entry by entry (NNNARCnn).
using RegistroInsieme = QMap<QString, ImprontaCopia>;

// The window's members that the operations share.
class StatoOperazioniArchivi {
public:
    int TipoOperazione = -1;

    // The employers chosen in the list, as three-digit codes run together; "" when none.
    const QString& ElencoErogSel() const { return elencoErogSel_; }
    // Reads the list's ElencoErog: the "000" the list shows before any choice counts as none.
    void LeggiElencoErog(const QString& elencoErog);
    int NumeroErogSel() const { return static_cast<int>(elencoErogSel_.size() / 3); }
    // The code of the n-th chosen employer (from 0); 0 outside the list.
    int ErogSel(int n) const;

    int CodErogElab = 0;

    // File names of the running operation, from index 0, and the folder they were listed in.
    QStringList ListaFile;
    QString CartellaOrigine;
    // Index of the last entry; below 0 when the list is empty.
    int UltimoFile() const { return static_cast<int>(ListaFile.size()) - 1; }

    double TotaleByteCompressi = 0;
    // The work copies the last compression of a set read (backup/Compressione.h), which the copy into the set
    // folder reads its members back against.
    RegistroInsieme ImpronteCopie;
    // The months and mark of the attendance and annual work copies, entry by entry, which their members' headers carry
    // (backup/MesiInsieme.h); set by the backup once it has read them under the employer's mark.
    QMap<QString, LetturaMesi> LettureCopie;
    // The stamp the backup added to the record of each attendance and annual archive it copies, which the members'
    // headers carry (data/MarcaArchivio.h).
    QMap<QString, quint64> TimbriCopie;

    // The folder of this run's own in the data folder for the work files of the employer in hand (work copies,
    // the extract): made by the step that needs it, removed when the driver ends the employer's steps, however
    // they end (backup/Compressione.h).
    std::unique_ptr<CartellaOperazione> Lavoro;
    // The backup folder held while a backup or an export of the employer in hand writes into it
    // (backup/CopieRiserva.h).
    std::unique_ptr<SegnoPresenza> SegnoCartellaCopia;
    // The plain boxes kept back while the backup folder is held, shown once it is let go.
    std::unique_ptr<Servizi::MessaggiTrattenuti> BoxCartellaCopia;
    // The backup folder read by a restore or an import of the employer in hand: its mark held shared, or, where the
    // mark cannot be made there, each member's identity as it was listed (backup/CopieRiserva.h).
    struct LetturaInsieme {
        // The plain boxes kept back while the mark is held, shown once it is let go (destroyed after it).
        std::unique_ptr<Servizi::MessaggiTrattenuti> box;
        std::unique_ptr<SegnoPresenza> segno;
        QString cartella;
        QMap<QString, QString> membri;
    };
    std::unique_ptr<LetturaInsieme> LetturaCartella;

    // Per duplicable table (minimum, maximum) of its default copy range.
    QList<QPair<QString, QString>> Limiti;

    // The disk-label record read or written last, and the employer whose label the last test found.
    EtichettaDisco Etichetta;
    QString ErogEtichetta;
    // The identity of the label the backup of the employer in hand wrote into a folder that held none of it; empty
    // when it wrote none (backup/CopieRiserva.h).
    QString EtichettaCreata;
    // The user number and the program version that labels are written with; an empty version is the
    // program's own.
    int NumUtente = 1;
    QString VersioneEtichetta;

    // The archive of the employer in hand that an operation writes, and the year-end reset's second one.
    QString PercorsoDestinazione;
    Connessione cnDestinazione;
    QString PercorsoDestinazione05;
    Connessione cnDestinazione05;

    // The window's choices at the start of the operation.
    SceltePannello Scelte;
    // The operation the window is arranged for once the running one ends (Init), -1 for none.
    int TipoSuccessivo = -1;
    // The choice the employer list gets once the running operation ends, when it must change.
    std::optional<QString> NuovoElencoErog;

    // What the window does on its own widgets for an operation: the focus to a control by name ("M1",
    // "txtPercorso(0)"), and the main selector and the employer list reloaded after archives came back.
    std::function<void(const QString& controllo)> Fuoco;
    std::function<void()> RicaricaEroganti;

    // Files kept open for record input and output (the disk label), closed by "C&hiudi".
    std::vector<std::unique_ptr<QFile>> FileAperti;
    void ChiudiFileAperti();

private:
    QString elencoErogSel_;
};

// What a button runs: the window's state and progress; a failure it does not handle itself comes back as
// the result (or as an exception) and ends the operation with the window's catch-all message.
struct ContestoOperazione {
    StatoOperazioniArchivi& stato;
    ProgressoOperazioni& progresso;
};
using VoceOperazione = std::function<Esito(ContestoOperazione&)>;

// The button table: an entry for a button and a Tipo, or for a button whatever the Tipo (nullopt). The
// operations register here; an index with no entry for the Tipo runs nothing.
class TabellaOperazioni {
public:
    static void registra(int pulsante, std::optional<int> tipo, VoceOperazione voce);
    // The entry for the pressed button: the Tipo's own, else the one for every Tipo; null when none.
    static VoceOperazione voce(int pulsante, int tipo);
};

// The buttons around whose operation the current employer's archive connection is closed and reopened.
bool PulsanteSuArchivi(int pulsante);

// The hold of an employer whose archives an operation reads or writes in place, shared as an open employer's, from
// the operation's first read of them to its last, within the usual wait: a restore or a deletion asked elsewhere
// meanwhile is refused as for an employer in use, and clerks who only have the employer open go on. Null, after a
// box titled `titolo` that names the employer and says why (another clerk's operation holds it, or its mark could
// not be asked), and the operation leaves that employer alone.
std::unique_ptr<PresaErogante> SegnoPerOperazione(int codErog, const QString& titolo);

// Runs one button press: cnARC04 closed before the buttons on whole archives and reopened after them in every
// case, the current employer's mark kept meanwhile (it stays the employer open here, and no restore or deletion of
// it asked elsewhere runs under the operation), the entry run, an unhandled failure shown as the catch-all box
// titled `titolo` with the progress hidden, the default pointer restored. A press while another runs is ignored;
// returns whether it ran.
class EsecutoreOperazioni {
public:
    bool esegui(int pulsante, StatoOperazioniArchivi& stato, ProgressoOperazioni& progresso, const QString& titolo);
    bool inCorso() const { return inCorso_; }

    // Called as an operation starts and ends (the window locks its buttons meanwhile).
    std::function<void(bool inCorso)> cambioStato;

private:
    bool inCorso_ = false;
};

// The default mouse pointer, whatever hourglass an operation left behind.
void PuntatorePredefinito();

// The catch-all text: "n - description", a line break and "Operazione non eseguita correttamente!".
QString TestoOperazioneNonEseguita(const Errore& errore);
