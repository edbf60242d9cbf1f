#include "data/TrovaComune.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString sorgenteErrore = u"TrovaComune of UtilDatabase"_s;

// A field of a row as text; Empty and Null give the default.
QString campo(const Recordset& rs, int riga, const QString& nome, const Valore& predefinito = QString())
{
    return ValoreNonNullo(rs.valore(riga, nome), predefinito).toString();
}

QString domanda(const Recordset& rs, int riga, short modo)
{
    QString testo = u"Si conferma il dato trovato?"_s + u"\nComune: "_s + campo(rs, riga, u"Comune"_s)
                    + u"\nProv.: "_s + campo(rs, riga, u"Provincia"_s) + u"\nCodice: "_s
                    + campo(rs, riga, u"Codice"_s) + u"\nCAP: "_s + campo(rs, riga, u"CAP"_s)
                    + u"\nRegione: "_s + campo(rs, riga, u"regcod"_s);
    if (modo == ModoComune::CodiceEAliquota)
        testo += u"\nAliquota: "_s + campo(rs, riga, u"Aliquota"_s);
    return testo;
}

void imposta(Valore* destinazione, const Valore& valore)
{
    if (destinazione)
        *destinazione = valore;
}

} // namespace

QString PercorsoComuni() { return QDir(Percorsi::CartellaProgramma()).filePath(u"TirvoComuni.mdb"_s); }

Risultato<std::optional<QString>> DataAggiornamentoComuni(const Connessione& cn)
{
    const auto rs = GetADOrs(u"SELECT * FROM Aggiornamento"_s, cn);
    if (!rs)
        return rs.esito();
    if (rs->vuoto())
        return std::optional<QString>();
    const Valore data = ValoreNonNullo(rs->valore(0, 0));
    const QDate giorno = data.toDate();
    return std::optional<QString>(giorno.isValid() ? giorno.toString(u"dd/MM/yyyy"_s) : data.toString());
}

QString TrovaComune(short modo, const QString& comune, const QString& provincia, const QString& precedente,
                    bool& annullato, Valore* altro1, Valore* altro2)
{
    annullato = false;
    const QString nome = comune.trimmed();
    if (modo != ModoComune::DataAggiornamento && (provincia.isEmpty() || nome.isEmpty()))
        return {};

    // Opened per call; the handle closes the connection on every way out.
    Connessione cn = GetADOcn(PercorsoComuni(), PasswordDatabase());
    if (!cn.aperta())
        return precedente;

    const auto leggi = [&](const QString& sql, const QVariantList& parametri) -> std::optional<Recordset> {
        auto rs = GetADOrs(sql, cn, nullptr, parametri);
        if (!rs) {
            MostraErrore(0, rs.esito().errore(), sorgenteErrore);
            return std::nullopt;
        }
        return *rs;
    };

    if (modo == ModoComune::DataAggiornamento) {
        const auto data = DataAggiornamentoComuni(cn);
        if (!data) {
            MostraErrore(0, data.esito().errore(), sorgenteErrore);
            return precedente;
        }
        return data->value_or(QString());
    }

    // Name order: an exact name comes before the longer names that begin with it.
    const QString colonne = u"SELECT Comune, Provincia, Codice, CAP, CodReg, regcod, Aliquota FROM comuniQ "_s;
    const QString ordine = u" ORDER BY Comune, Codice"_s;

    if (modo >= ModoComune::Regione && modo <= ModoComune::CodiceEsatto) {
        const auto rs = leggi(colonne + u"WHERE Comune = ? AND Provincia = ?"_s + ordine, {nome, provincia});
        if (!rs)
            return precedente;
        if (rs->vuoto()) {
            if (modo == ModoComune::Aliquota) {
                imposta(altro2, QString());
                return u"0"_s;
            }
            return {};
        }
        switch (modo) {
        case ModoComune::Regione:
            return campo(*rs, 0, u"CodReg"_s);
        case ModoComune::CodiceAliquotaRegione:
            imposta(altro1, ValoreNonNullo(rs->valore(0, u"Aliquota"_s)));
            imposta(altro2, ValoreNonNullo(rs->valore(0, u"CodReg"_s)));
            return campo(*rs, 0, u"Codice"_s);
        case ModoComune::Aliquota:
            imposta(altro2, ValoreNonNullo(rs->valore(0, u"Codice"_s)));
            return campo(*rs, 0, u"Aliquota"_s, u"0"_s);
        default:
            return campo(*rs, 0, u"Codice"_s);
        }
    }

    const auto rs = leggi(colonne + u"WHERE Comune LIKE ? ESCAPE '\\' AND Provincia = ?"_s + ordine,
                          {TestoPerLike(nome) + u'%', provincia});
    if (!rs)
        return precedente;
    if (rs->vuoto()) {
        if (modo != ModoComune::PrimoCAP)
            Servizi::messaggi().mostra(
                {u"Il dato non è stato trovato."_s, {}, Servizi::Pulsanti::Ok, Servizi::Icona::Domanda});
        return {};
    }
    if (modo == ModoComune::PrimoCAP)
        return campo(*rs, 0, u"CAP"_s);

    QString risultato;
    for (int riga = 0; riga < rs->conteggio(); ++riga) {
        const auto risposta =
            Servizi::messaggi().domanda(domanda(*rs, riga, modo), Servizi::Pulsanti::SiNoAnnulla);
        if (risposta == Servizi::Risposta::Si) {
            switch (modo) {
            case ModoComune::Codice:
                return campo(*rs, riga, u"Codice"_s);
            case ModoComune::CAP:
                return campo(*rs, riga, u"CAP"_s);
            case ModoComune::Nome:
                return campo(*rs, riga, u"Comune"_s);
            case ModoComune::CodiceEAliquota:
                imposta(altro1, ValoreNonNullo(rs->valore(riga, u"Aliquota"_s), u"0"_s));
                return campo(*rs, riga, u"Codice"_s);
            default:
                // A mode without a value of its own: the Yes only ends the walk.
                return risultato;
            }
        }
        annullato = true;
        if (risposta != Servizi::Risposta::No)
            return precedente;
        risultato = precedente;
    }
    return precedente;
}
