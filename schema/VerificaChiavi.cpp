/*
 * Checks an employer's archives 04, 05, 07 and 06 table by table and adds a single-column primary
 * key to any listed table that lacks one. The fixed table list is built once by archivi().
 * VerificaChiaviErogante opens each archive in turn, reads the table schema and calls
 * CreaChiavePrimaria. ChiaveDuplicata separates a refusal caused by duplicate values, which is
 * reported and skipped, from other errors, which end the check. VerificaArchSet separately makes
 * sure the data folder holds the global setup archive.
 */
#include "schema/VerificaChiavi.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"
#include "schema/SchemaArchivio.h"

#include <QDir>
#include <QList>
#include <QPair>

using namespace Qt::StringLiterals;

namespace {

// One archive number with the tables to check in it and the key column each should get.
struct Archivio {
    int numero;
    QList<QPair<QString, QString>> tabelle;   // table, key column
};

QList<QPair<QString, QString>> perDipendente(const QString& prefisso)
{
    QList<QPair<QString, QString>> out;
    for (int i = 1; i <= 10; ++i)
        out.append({prefisso + u"%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"CodDipendente"_s});
    return out;
}

// The 37 tables, in the order they are visited.
const QList<Archivio>& archivi()
{
    // Built on the first call; archives 05 and 06 share the same twelve tables.
    static const QList<Archivio> elenco = [] {
        const QList<QPair<QString, QString>> campi =
            QList<QPair<QString, QString>>{{u"CodiciDP"_s, u"CodDipendente"_s}, {u"DateDP"_s, u"CodDipendente"_s}}
            + perDipendente(u"NumDP"_s);
        return QList<Archivio>{{4,
                                {{u"AnaDP"_s, u"CodDipendente"_s},
                                 {u"TabLibroMatricola"_s, u"Matr"_s},
                                 {u"TabMalattia"_s, u"IDPratica"_s}}},
                               {5, campi},
                               {7, perDipendente(u"VarDP"_s)},
                               {6, campi}};
    }();
    return elenco;
}

// SQLite's refusal of a key over duplicate values: SQLITE_CONSTRAINT_PRIMARYKEY and SQLITE_CONSTRAINT_UNIQUE.

} // namespace

bool VerificaChiaviErogante(int codice)
{
    bool risultato = false;
    for (const Archivio& a : archivi()) {
        const QString percorso = PercorsoArchivio(codice, a.numero);
        if (!Esiste(percorso)) {
            if (a.numero == 4)
                continue;
            // ARC06 comes last, so returning here still reports any key already found missing in
            // 04, 05 or 07.
            if (a.numero == 6)
                return risultato;
            // ARC05 and ARC07 belong to every employer: the opening box names the file.
        }
        Connessione cn = GetADOcn(percorso, PasswordDatabase());
        // A connection that cannot be opened ends the whole check as if a problem was found.
        if (!cn.aperta())
            return true;
        for (const auto& [tabella, colonna] : a.tabelle) {
            auto letta = SchemaArchivio::LeggiTabella(cn, tabella);
            if (!letta) {
                MostraErrore(0, letta.esito().errore());
                return true;
            }
            // A table the archive does not hold yet is the upgrade's to make.
            if (!letta.valore() || !letta.valore()->chiave.isEmpty())
                continue;
            // Set before the attempt, so a table counts as lacking its key whether or not the key
            // can be added.
            risultato = true;
            const QString dove = u"La tabella "_s + tabella.toUpper() + u" nel file \n"_s + percorso.toUpper();
            auto fatta = SchemaArchivio::CreaChiavePrimaria(cn, tabella, {colonna});
            if (fatta) {
                Servizi::messaggi().informazione(dove
                                                 + u" non era provvista di chiave.\n"
                                                   "Il problema è stato risolto e si potrà lavorare regolarmente.\n"
                                                   "Si consiglia di segnalare il caso al servizio di assistenza."_s);
            } else if (ChiaveDuplicata(fatta.esito().errore())) {
                // Duplicates leave this table unkeyed, and the loop goes on to the next table.
                MostraChiaveDuplicata(tabella, percorso);
            } else {
                MostraErrore(0, fatta.esito().errore());
                return true;
            }
        }
        cn.chiudi();
    }
    return risultato;
}

void VerificaArchSet()
{
    // An empty DirDati goes straight to the error box.
    if (!DirDati.isEmpty()) {
        const QString dati = QDir(DirDati).filePath(u"ArchSet.mdb"_s);
        if (Esiste(dati))
            return;
        const QString modello = QDir(Percorsi::CartellaProgramma()).filePath(u"ArchSet.mdb"_s);
        if (Esiste(modello) && CopiaSicura(modello, dati))
            return;
    }
    Servizi::messaggi().errore(u"Il file di Setup globale non è disponibile!\nConsultare il servizio di assistenza."_s);
}

// These are SQLite's primary-key and unique constraint codes.
bool ChiaveDuplicata(const Errore& e) { return e.numero == 1555 || e.numero == 2067; }

void MostraChiaveDuplicata(const QString& tabella, const QString& percorso)
{
    // The error is reported under number 3022 whatever the engine's own code was.
    MostraErrore(0, Errore{3022, u"Valori duplicati nella chiave primaria."_s},
                 u"La tabella "_s + tabella.toUpper() + u" nel file \n"_s + percorso.toUpper()
                     + u" è sprovvista di chiave!!!\nAvvertire immediatamente il servizio di assistenza."_s);
}
