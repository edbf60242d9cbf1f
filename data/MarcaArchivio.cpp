#include "data/MarcaArchivio.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// Where SQLite keeps the application id in its header: four bytes, big-endian.
constexpr qsizetype PosizioneMarca = 68;
constexpr char Firma[] = "SQLite format 3";

} // namespace

quint32 NuovaMarca()
{
    quint32 marca = 0;
    while (marca == 0)
        marca = QRandomGenerator::system()->generate();
    return marca;
}

std::optional<quint32> MarcaDaIntestazione(const QByteArray& primiByte)
{
    if (primiByte.size() < 100 || !primiByte.startsWith(QByteArray(Firma, sizeof Firma)))
        return std::nullopt;
    quint32 marca = 0;
    for (qsizetype i = 0; i < 4; ++i)
        marca = (marca << 8) | static_cast<quint8>(primiByte[PosizioneMarca + i]);
    return marca;
}

Risultato<quint32> LeggiMarca(const Connessione& cn)
{
    std::optional<quint32> marca;
    const Esito e = cn.leggi(u"PRAGMA %1.application_id"_s.arg(cn.schema()), {}, [&](const QVariantList& r) {
        marca = static_cast<quint32>(r.value(0).toLongLong());
        return false;
    });
    if (!e)
        return e;
    return marca.value_or(0);
}

Risultato<quint32> ScriviNuovaMarca(const Connessione& cn)
{
    const quint32 marca = NuovaMarca();
    Transazione t(cn, TipoTransazione::Immediata);
    if (!t.iniziata())
        return Esito::errore(t.erroreInizio());
    // A validated number, never text: the pragma takes no parameter. SQLite keeps it as a signed 32-bit value.
    if (const Esito e = cn.esegui(u"PRAGMA %1.application_id = %2"_s.arg(cn.schema()).arg(static_cast<qint32>(marca)));
        !e)
        return e;
    if (const Esito e = t.commit(); !e)
        return e;
    return marca;
}

Risultato<quint32> ScriviNuovaMarca(const QString& percorso)
{
    Errore errore;
    Connessione cn = ApriConnessione(percorso, &errore);
    if (!cn.aperta()) {
        if (errore.archivio.isEmpty())
            errore.archivio = percorso;
        return Esito::errore(errore);
    }
    Risultato<quint32> r = ScriviNuovaMarca(cn);
    cn.chiudi();
    return r;
}

Risultato<quint32> MarcaNuovaSeAssente(const QString& percorso)
{
    Errore errore;
    Connessione cn = ApriConnessione(percorso, &errore);
    if (!cn.aperta()) {
        if (errore.archivio.isEmpty())
            errore.archivio = percorso;
        return Esito::errore(errore);
    }
    const auto fine = [&](Risultato<quint32> r) {
        cn.chiudi();
        return r;
    };
    Transazione t(cn, TipoTransazione::Immediata);
    if (!t.iniziata())
        return fine(Esito::errore(t.erroreInizio()));
    const Risultato<quint32> ora = LeggiMarca(cn);
    if (!ora)
        return fine(ora.esito());
    if (*ora != 0)
        return fine(quint32(0));
    const quint32 marca = NuovaMarca();
    if (const Esito e = cn.esegui(u"PRAGMA main.application_id = %1"_s.arg(static_cast<qint32>(marca))); !e)
        return fine(e);
    if (const Esito e = t.commit(); !e)
        return fine(e);
    return fine(marca);
}
