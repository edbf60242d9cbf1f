#pragma once

// The engine of the library's multi-selection lists (IOSelezione and the controls built on it): an employer
// list and the worker list of one employer, their rows, selections, code lists and click handling, without
// widgets. A control shows the two lists (MostraRighe) and hands the user's selection changes back through
// selezioneUtente; what the variants change is an option or a hook of the engine.
//
// Code lists: ElencoErog is the selected employers' codes, three digits each, ElencoPerc the selected
// workers' codes, five digits each, joined in display order; "00000" alone means every worker of the one
// selected employer (the all-workers row).

#include "data/Database.h"
#include "platform/Esito.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace Selezione {

// Index of the two lists, as their controls are named: List1(0) employers, List1(1) workers.
enum Lista { Eroganti = 0, Percipienti = 1 };
// Index of the order options: OrdinE(i), OrdinP(i).
enum Ordine { Alfabetico = 0, PerCodice = 1 };
// Index of the archive options Archi(i), and the value of TipoArch.
enum Archivio { Permanente = 0, Elaborato = 1 };

inline constexpr int CifreErogante = 3;
inline constexpr int CifrePercipiente = 5;
inline constexpr int CifreTabulato = 4;

// "ROSSI SPA - 007" / "007 - ROSSI SPA": the name as stored.
QString RigaErogante(const QString& debr, int codice, Ordine ordine);
// "BIANCHI MARIO - 00012" / "00012 - BIANCHI MARIO": surname and first name each trimmed, joined by a blank.
QString RigaPercipiente(const QString& cogd, const QString& nomd, int codice, Ordine ordine);
// "  (*Tutti) - 00000" / "00000 - (*Tutti)".
QString RigaTutti(Ordine ordine);
// The code of a row: its last digits in the order "Alfabetico", its first ones in "Per codice".
QString CodiceRiga(const QString& riga, int cifre, Ordine ordine);
// The one order of the family's lists: by text without regard to case, then as written.
bool PrecedeRiga(const QString& a, const QString& b);
// A value read as a Boolean as the runtime reads it (a Boolean, a number, "True"/"False"); nullopt when it
// cannot be read so.
std::optional<bool> LeggiBooleano(const QVariant& valore);
// "Percipiente: ROSSI ANNA - Cod. Fisc.: ... - nato a: ..." of one worker of an archive 04 (a five-digit
// code); nullopt when the archive or the worker cannot be read.
std::optional<QString> DescriviPercipiente(const QString& archivio, const QString& codice);

// One list's rows with their selection and the row that has the focus.
struct RigheLista {
    QStringList righe;
    QList<bool> selezionate;
    int corrente = -1;
    quint64 revisione = 0;   // grows when the rows change, so that a view knows when to rebuild

    int conteggio() const { return static_cast<int>(righe.size()); }
    void svuota();
    void imposta(const QStringList& nuove);
    void deseleziona();
    QList<int> selezionati() const;
};

// What a member of the family changes of the engine.
struct OpzioniSelezione {
    bool erogantiMultipli = true;      // false: one employer at a time
    bool rigaTutti = true;             // Init's Tutti can head the worker list with the all-workers row
    bool filtroStato = true;           // Init's Tipo 4 lists only employers that pass TestControlloStato;
                                       // false: Tipo 4, as any value outside 0 to 3, changes nothing
    bool erogantePredefinito = true;   // the employer list's load selects ErogDefault
    bool soloTipoArchivio = true;      // "Elaborato" lists only workers whose Flst is true; false: all
    Ordine ordineIniziale = PerCodice; // both lists' order at creation
    bool clessidraEroganti = false;    // the hourglass while employers load
    bool clessidraPercipienti = true;  // the hourglass while workers load
};

class MotoreSelezione {
public:
    explicit MotoreSelezione(OpzioniSelezione opzioni = {});

    // --- Hooks of the control and of the variants (each may stay empty) ---
    // SelErogChange / SelPercChange; a variant without events leaves them empty.
    std::function<void()> selErogChange;
    std::function<void()> selPercChange;
    // After each listing of an employer's workers (a variant's further list of the same employer), also
    // when the workers could not be read; its failure is the listing's when the workers were read.
    std::function<Esito(const QString& codice)> dopoPercipienti;
    // At the start of each load of the employer list (a variant's further list empties with the others).
    std::function<void()> primaEroganti;
    // When the employer list's load selects the default employer while workers are not chosen.
    std::function<Esito(const QString& codice)> predefinitoSenzaPercipienti;
    // After the worker list's click handling built ElencoPerc (a variant's tooltip).
    std::function<void()> dopoClickPercipienti;
    // Tells the user that an archive could not be read during a click; by default a warning box.
    std::function<void(const Esito&)> avvisa;

    // --- Set-up ---
    // IOSelezione's Init. Vuoto must read as a Boolean; presence of Tutti counts, not its value. An error
    // (Vuoto, the employers' query) comes back with nothing changed; a default employer whose workers
    // cannot be read comes back as an error after the employer list loaded.
    Esito Init(int Tipo, const Connessione& GlobERO, const QString& PathPerc, int ErogDefault, const QString& Extens,
               bool SceltaPerc, const std::optional<QVariant>& Vuoto = std::nullopt,
               const std::optional<QString>& ElencoErog = std::nullopt,
               const std::optional<QString>& ElencoPerc = std::nullopt, const std::optional<bool>& Tutti = std::nullopt);
    // Stores the connection, the folder and Tutti, then reloads the employer list as Init does.
    Esito AggiornaLista(const Connessione& GlobERO, const QString& PathPerc, const std::optional<bool>& Tutti);
    // The worker half alone, for one fixed employer (IOSelOnlyDip): lists its workers at once.
    Esito InitErogante(const QString& Erogante, const QString& PathPerc, const QString& Extens,
                       const std::optional<QVariant>& Vuoto, const std::optional<bool>& Tutti);
    // Lists the fixed employer's workers again from another folder.
    Esito AggiornaErogante(const QString& PathPerc, const std::optional<bool>& Tutti);

    // --- Loads ---
    // Reloads the employer list and selects the default employer (listing its workers).
    Esito CaricaEroganti();
    // Whether the employer's archive 04 says its state allows it (F9 and F5 true, F1 false); any failure
    // gives false.
    bool TestControlloStato(int codice) const;
    // Lists the workers of the employer (three-digit code); on failure the list and ElencoPerc stay empty
    // and the error names the archive.
    Esito CaricaPercipienti(const QString& codice);
    // Selects the employers and the workers of two code lists; ElencoPerc is then built as by a click.
    Esito PreSeleziona(const QString& elencoErog, const QString& elencoPerc);

    // --- The user's actions ---
    // A list's selection as the user left it (rows selected, the row with the focus); the list's click
    // handling runs unless ClickAbilitato is false.
    void selezioneUtente(Lista lista, const QList<int>& selezionate, int corrente);
    void TuttiEroganti();      // cmdTutte(0)
    void TuttiPercipienti();   // cmdTutte(1)
    void sceltaArchivio(int indice);          // Archi(i)
    void sceltaOrdineEroganti(int indice);    // OrdinE(i)
    void sceltaOrdinePercipienti(int indice); // OrdinP(i)
    // Adds the worker of a code ("Per codice") or of a name pattern ("Alfabetico") to the selection; any
    // other pairing warns and gives false.
    bool SelPerc(const QString& s);

    // --- Properties ---
    int TipoArch() const { return tipoArch_; }
    void setTipoArch(int valore) { tipoArch_ = valore; }   // the number only: options and lists stay
    int OrdiPerc() const { return ordinePerc_ == Alfabetico ? 0 : 1; }
    Esito setOrdiPerc(int valore);
    QString ElencoErog() const { return elencoErog_; }
    void setElencoErog(const QString& testo) { elencoErog_ = testo; }
    QString ElencoPerc() const { return elencoPerc_; }
    void setElencoPerc(const QString& testo) { elencoPerc_ = testo; }

    // --- State the control shows ---
    const RigheLista& righe(Lista lista) const { return liste_[lista]; }
    Ordine ordineEroganti() const { return ordineErog_; }
    Ordine ordinePercipienti() const { return ordinePerc_; }
    Archivio archivio() const { return archivio_; }
    bool frameArchiviVisibile() const { return frameArchivi_; }
    bool parteDipendentiAbilitata() const { return parteAbilitata_; }
    bool parteDipendentiVisibile() const { return !parteNascosta_; }
    bool clickAbilitato() const { return clickAbilitato_; }
    QString erogSelezionato() const { return erogSelezionato_; }
    QString erogDefault() const { return erogDefault_; }
    bool tutti() const { return tutti_; }
    bool vuoto() const { return vuoto_; }
    bool sceltaPerc() const { return sceltaPerc_; }
    const OpzioniSelezione& opzioni() const { return opzioni_; }
    // The archive 04 of an employer: PathPerc, the code, "ARC04" and Extens.
    QString archivioPercipienti(const QString& codice) const;

private:
    Esito caricaErogantiDa(const Recordset& rs);
    Risultato<Recordset> leggiEroganti(const Connessione& cn) const;
    void clickEroganti();
    void clickPercipienti();
    void caricaInClick(const QString& codice);
    QString codici(Lista lista) const;
    int cifre(Lista lista) const { return lista == Eroganti ? CifreErogante : CifrePercipiente; }
    Ordine ordine(Lista lista) const { return lista == Eroganti ? ordineErog_ : ordinePerc_; }
    int trovaCodice(Lista lista, const QString& codice) const;
    void evento(const std::function<void()>& segnale) const;

    OpzioniSelezione opzioni_;
    RigheLista liste_[2];
    int tipoArch_ = 0;
    Archivio archivio_ = Elaborato;
    Ordine ordineErog_;
    Ordine ordinePerc_;
    QString elencoErog_;
    QString elencoPerc_;
    Connessione globERO_;
    QString pathPerc_;
    QString extens_;
    QString erogDefault_ = QStringLiteral("000");
    QString erogSelezionato_;
    QString erogante_;   // the fixed employer of the worker-only form
    bool sceltaPerc_ = true;
    bool parteNascosta_ = false;
    bool parteAbilitata_ = true;
    bool frameArchivi_ = true;
    bool vuoto_ = false;
    bool tutti_ = false;
    bool rigaTuttiListata_ = false;
    bool filtroControlloStato_ = false;
    bool clickAbilitato_ = false;
};

// The report tables of one employer (the third list of IOSelTabPer): rows "0012 - ORE MENSILI" from
// TabPersonali and TabPersonaliEx, one selection, the default table chosen after each load, ElencoTab.
QString RigaTabulato(const Valore& idTab, const Valore& tito);

class ElencoTabulati {
public:
    // Empties the list and ElencoTab, reads the archive 04's report tables and selects Tabdef when listed.
    // On failure the list stays empty and the error names the archive.
    Esito carica(const QString& archivio);
    // Empties the list; ElencoTab stays.
    void svuota() { righe_.svuota(); }
    // The user's selection (one row at most); ElencoTab follows it.
    void selezioneUtente(const QList<int>& selezionate, int corrente);

    QString Tabdef() const { return tabdef_; }
    void setTabdef(const std::optional<int>& tabdef);   // "0000" when missing
    QString ElencoTab() const { return elencoTab_; }
    void setElencoTab(const QString& testo) { elencoTab_ = testo; }
    const RigheLista& righe() const { return righe_; }

private:
    RigheLista righe_;
    QString tabdef_ = QStringLiteral("0000");
    QString elencoTab_;
};

} // namespace Selezione
