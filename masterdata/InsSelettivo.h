#pragma once

// The selective entry: one value written into one field of the chosen workers of every chosen employer. Mode 0
// writes a personal field of AnaDP (1..100, named by the personal-field catalogue of the general tables) or a
// data field DP101..DP2000; mode 1 a monthly variable VM1..VM900. KovFrmInsSelettivo offers the choice and the
// value editors; this class holds the field table, the checks of "&Conferma" and the writing.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

struct CampoSelettivo {
    QString descrizione;
    QString colonna;   // personal fields: the Campo of the catalogue
    QString tipo;      // personal fields: "CF", "DT", "ND", "SN", "SX", "TM", "TN", "TX" (or another kind)
    short lunghezza = 0;
};

class InsSelettivo {
public:
    static constexpr int MassimoPercipienti = 7500;
    static constexpr int UltimaVariabile = 900;

    InsSelettivo();

    // CaricaCampiDP: the personal fields with a Campo (cnTab) and the employer's DP descriptions (cn04); the
    // texts of List1 ("001 - Cognome") and of CodDP ("0101 - ..." for 101..2000).
    Esito CaricaCampiDP(const Connessione& cnTab, const Connessione& cn04, QStringList& personali, QStringList& dp);
    // CaricaVociVM: the names of the monthly variables (TeSCa) and the texts of SelVM ("001 - ..." for 1..900).
    Esito CaricaVociVM(const Connessione& cn04, QStringList& voci);

    const CampoSelettivo& campo(int n) const { return campi_.at(static_cast<size_t>(n)); }

    // The editor family a field takes ("" none): personal fields by kind, DP and VM by range.
    QString editorDi(int tipoFinestra, int n) const;

    // The refusal of "&Conferma" before anything is written, as the text and title of its warning; empty when
    // the choice may be written. titolo is the window's caption.
    struct Rifiuto {
        QString testo;
        QString titolo;
        bool azzera = false;   // the choice is cleared as after a save
        bool vuoto() const { return testo.isEmpty(); }
    };
    Rifiuto Verifica(int tipoFinestra, int n, const QString& elencoErog, const QString& elencoPerc,
                     const QString& titolo) const;

    // The value of the editor's text (or tick, for SN) as the column stores it: texts as typed, personal
    // dates as dates (empty: Null), DP dates as "dd/mm/yyyy" texts (empty: Null), numbers read the Italian way
    // (empty: 0, or Null for a monthly variable), yes/no as -1 or 0.
    QVariant Valore(int tipoFinestra, int n, const QString& testo, bool spunta) const;

    // The statements, one per employer in list order, on each employer's own archive in the data folder:
    // archive 04 for a personal field, 05 or 06 by tipoArch (1 "Elaborato") for a DP, 07 for a VM. The worker
    // condition names the listed codes, or none for "00000" or an empty list. The first employer that fails
    // ends the run, its error as it came with the employer added after it; scritti receives how many employers
    // were written.
    Esito Salva(int tipoFinestra, int n, const QVariant& valore, const QString& elencoErog,
                const QString& elencoPerc, int tipoArch, const QString& dirDati, int* scritti = nullptr) const;

private:
    std::vector<CampoSelettivo> campi_;   // 0..2000, used from 1
};
