/*
 * Finds rows in a grid of numbered fields: by an exact match of column 1, or by a case-blind
 * substring of the column 2 description. Both loops start at row 1, so row 0 is never searched.
 * Each description hit is brought to the top with PortaRigaInAlto, whose current-cell change is
 * made with the grid's signals blocked.
 */
#include "data/RicercaGriglia.h"

#include "data/GestGriglie.h"
#include "platform/Servizi.h"

#include <QSignalBlocker>
#include <QTableWidget>

using namespace Qt::StringLiterals;

int RigaDelNumero(const QTableWidget* griglia, const QString& testo)
{
    // The first matching row wins when numbers repeat.
    for (int r = 1; r < griglia->rowCount(); ++r)
        if (LeggiCella(griglia, r, 1) == testo)
            return r;
    return -1;
}

void PortaRigaInAlto(QTableWidget* griglia, int riga)
{
    griglia->setFocus(Qt::OtherFocusReason);
    // With no current column (-1), column 1 is used.
    const int colonna = griglia->currentColumn() >= 0 ? griglia->currentColumn() : 1;
    {
        // The editor over the grid follows the user's moves only.
        const QSignalBlocker blocco(griglia);
        griglia->setCurrentCell(riga, colonna);
    }
    ImpostaRigaInAlto(griglia, riga);
}

bool CercaDescrizione(QTableWidget* griglia, const QString& testo, const QString& intestazione)
{
    // An empty testo is contained in every description, so it stops at row 1.
    const QString cercato = testo.toUpper();
    for (int r = 1; r < griglia->rowCount(); ++r) {
        const QString descrizione = LeggiCella(griglia, r, 2);
        if (!descrizione.toUpper().contains(cercato))
            continue;
        PortaRigaInAlto(griglia, r);
        Servizi::Messaggio domanda;
        domanda.testo = intestazione + LeggiCella(griglia, r, 1) + u"\n"_s + descrizione
                        + u"\n\nContinuare la ricerca?"_s;
        domanda.pulsanti = Servizi::Pulsanti::SiNoAnnulla;
        domanda.icona = Servizi::Icona::Informazione;
        domanda.predefinita = Servizi::Risposta::No;
        if (Servizi::messaggi().mostra(domanda) != Servizi::Risposta::Si)
            return true;
    }
    // Also reached after Yes at the last hit, so this box can follow earlier hits.
    Servizi::Messaggio fine;
    fine.testo = u"Nessuna ricorrenza trovata!"_s;
    fine.pulsanti = Servizi::Pulsanti::OkAnnulla;
    fine.icona = Servizi::Icona::Informazione;
    Servizi::messaggi().mostra(fine);
    return false;
}
