/*
 * Keeps one path and one connection per Collegamento, indexed by the enum's value; each connection
 * is opened on first use. The MSGElaborazione reads and writes run on the KovTMP connection, and
 * each opens it first if needed.
 */
#include "data/TirvoDE.h"

#include "platform/Percorsi.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

int indice(TirvoDE::Collegamento c) { return static_cast<int>(c); }

QVariant testoONull(const std::optional<QString>& testo)
{
    // A Null of text type, so a message or item not given is bound as Null rather than as an empty
    // text.
    return testo ? QVariant(*testo) : QVariant(QMetaType::fromType<QString>());
}

} // namespace

TirvoDE::TirvoDE()
{
    percorsi_[indice(Collegamento::Arc04)] = PathARC04;
    percorsi_[indice(Collegamento::AnaErog)] = cnErog.percorso();
    percorsi_[indice(Collegamento::KOVTMP)] = QDir(Percorsi::CartellaProgramma()).filePath(u"KovTMP.mdb"_s);
    percorsi_[indice(Collegamento::F24)] = PathARC24;
}

QString TirvoDE::percorso(Collegamento collegamento) const { return percorsi_[indice(collegamento)]; }

Risultato<Connessione> TirvoDE::apri(Collegamento collegamento)
{
    Connessione& cn = connessioni_[indice(collegamento)];
    // An open connection is reused; one that failed is tried again on the next call, since nothing
    // records the failure.
    if (!cn.aperta()) {
        cn = GetADOcn(percorso(collegamento), PasswordDatabase());
        if (!cn.aperta())
            return Esito::errore(u"Impossibile aprire il database '%1'."_s.arg(percorso(collegamento)), -2147467259);
    }
    return cn;
}

Risultato<Recordset> TirvoDE::MSGElaboraz()
{
    const Risultato<Connessione> cn = apri(Collegamento::KOVTMP);
    if (!cn)
        return cn.esito();
    return GetADOrs(u"SELECT Erogante, Messaggio, Voce FROM MSGElaborazione ORDER BY rowid"_s, *cn);
}

Esito TirvoDE::SvuotaMSGElaborazione()
{
    const Risultato<Connessione> cn = apri(Collegamento::KOVTMP);
    if (!cn)
        return cn.esito();
    return cn->esegui(u"DELETE FROM MSGElaborazione"_s);
}

Esito TirvoDE::AggiungiMSGElaborazione(const QString& erogante, const std::optional<QString>& messaggio,
                                       const std::optional<QString>& voce)
{
    const Risultato<Connessione> cn = apri(Collegamento::KOVTMP);
    if (!cn)
        return cn.esito();
    // The texts go in as bound parameters, so quotes inside them need no escaping.
    return cn->esegui(u"INSERT INTO MSGElaborazione (Erogante, Messaggio, Voce) VALUES (?, ?, ?)"_s,
                      {erogante, testoONull(messaggio), testoONull(voce)});
}
