/*
 * Loads and stores the program's options in two places. Three settings are kept as text through
 * the settings service, under one application and section. The data folder of each user is kept in
 * table Opzioni of the setup database. SalvaCartellaUtente updates a user's row and inserts one
 * only when the update touched none.
 */
#include "data/Opzioni.h"

#include "data/Utilita.h"
#include "platform/Servizi.h"

using namespace Qt::StringLiterals;

namespace {

const QString Applicazione = u"TIRVO"_s;
const QString Sezione = u"Settings"_s;

} // namespace

QString IndirizzoServerPredefinito() { return u"https://www.varnel.example"_s; }

ImpostazioniOpzioni LeggiImpostazioniOpzioni()
{
    const auto& imp = Servizi::impostazioni();
    ImpostazioniOpzioni o;
    o.server = imp.leggi(Applicazione, Sezione, u"ServerIPAdress"_s, IndirizzoServerPredefinito());
    // Any stored text whose integer value is not zero reads as on. Text that is not a number gives
    // 0 and reads as off.
    o.autoAggiornamento = imp.leggi(Applicazione, Sezione, u"AutoAggiornamento"_s, u"0"_s).toInt() != 0;
    o.disabilitaControlloIndici = imp.leggi(Applicazione, Sezione, u"DisabilitaControlloIndici"_s, u"0"_s).toInt() != 0;
    return o;
}

Esito ScriviImpostazioniOpzioni(const ImpostazioniOpzioni& o)
{
    // The settings are written in this order. A failure stops the loop, so those before it stay
    // written and those after it keep their old values.
    const std::pair<QString, QString> valori[] = {
        {u"ServerIPAdress"_s, o.server},
        {u"AutoAggiornamento"_s, o.autoAggiornamento ? u"1"_s : u"0"_s},
        {u"DisabilitaControlloIndici"_s, o.disabilitaControlloIndici ? u"1"_s : u"0"_s},
    };
    for (const auto& [chiave, valore] : valori)
        if (!Servizi::impostazioni().scrivi(Applicazione, Sezione, chiave, valore))
            return Esito::errore(u"Impossibile salvare l'impostazione %1 (%2)."_s.arg(chiave, Applicazione));
    return Esito::ok();
}

Risultato<QStringList> LeggiCartelleUtenti(const Connessione& cnSetup)
{
    auto rs = GetADOrs(u"SELECT * FROM Opzioni"_s, cnSetup);
    if (!rs)
        return rs.esito();
    // The list starts as ten empty strings, so a user with no row keeps an empty folder.
    QStringList cartelle(UtentiOpzioni);
    for (rs->primo(); !rs->fine(); rs->prossimo()) {
        const Valore utente = (*rs)[u"idutente"_s];
        if (utente.isNull() || utente.isEmpty())
            continue;
        const int n = utente.toInt();
        // User numbers outside 1 to 10, such as 0 or 11, would index outside the list and are
        // ignored.
        if (n >= 1 && n <= UtentiOpzioni)
            cartelle[n - 1] = ValoreNonNullo((*rs)[u"DirDati"_s]).toString();
    }
    return cartelle;
}

QString CartellaDaSalvare(const QString& cartella)
{
    if (!cartella.endsWith(u'/') && !cartella.endsWith(u'\\'))
        return cartella;
    const QString senza = cartella.chopped(1);
    // Examples: "/" leaves "" and stays "/"; "C:\" leaves "C:" and stays "C:\"; "D:\Dati\" becomes
    // "D:\Dati".
    const bool radice = senza.isEmpty() || (senza.size() == 2 && senza.at(1) == u':' && senza.at(0).isLetter());
    return radice ? cartella : senza;
}

Esito SalvaCartellaUtente(const Connessione& cnSetup, short utente, const QString& cartella)
{
    qint64 righe = 0;
    if (Esito e = cnSetup.esegui(u"UPDATE Opzioni SET DirDati = ? WHERE idutente = ?"_s, {cartella, utente}, &righe);
        !e)
        return e;
    if (righe > 0)
        return Esito::ok();
    // Without its row the next start could not find the folder at all.
    return cnSetup.esegui(u"INSERT INTO Opzioni (idutente, DirDati) VALUES (?, ?)"_s, {utente, cartella});
}
