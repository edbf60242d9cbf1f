#include "data/ImpostazioniStampa.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Vb.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// The first row of the query on ArchSet.mdb; an empty recordset when the table has none. A file that does not open
// comes back as its opening's error, said once by the caller.
Risultato<Recordset> primaRiga(const QString& sql)
{
    Errore errore;
    const Connessione cn = ApriConnessione(QDir(DirDati).filePath(u"ArchSet.mdb"_s), &errore);
    if (!cn.aperta())
        return Esito::errore(errore);
    return GetADOrs(sql, cn);
}

// A size of the sheet's font: a whole number 7..12, else 7.
short dimensioneCarattere(const Valore& v)
{
    bool ok = false;
    const int n = Vb::CInt(ValoreNonNullo(v, 7).toDouble(), &ok);
    return ok && n >= 7 && n <= 12 ? static_cast<short>(n) : short(7);
}

} // namespace

Esito LeggiImpostazioniStampa(float& primaScala, float& sn4, float& sn5, float& secondaScala, const QString& fileLogo,
                              bool& o6)
{
    const Risultato<Recordset> rs = primaRiga(u"SELECT sn3, sn4, sn5, o6  FROM Globsetup"_s);
    if (!rs)
        return rs.esito();
    if (rs->vuoto())
        return Esito::ok();
    const QString logo = fileLogo.toLower();
    if (logo == u"inaillogo.gif"_s || logo == u"\\immagini\\inaillogo.gif"_s) {
        primaScala = 14.4f;
        secondaScala = 5.0f;
    } else {
        primaScala = secondaScala = static_cast<float>(ValoreNonNullo((*rs)[u"sn3"_s], 14.4).toDouble());
    }
    sn4 = static_cast<float>(ValoreNonNullo((*rs)[u"sn4"_s], 17).toDouble());
    sn5 = static_cast<float>(ValoreNonNullo((*rs)[u"sn5"_s], 13).toDouble());
    o6 = ValoreNonNullo((*rs)[u"o6"_s], false).toBool();
    return Esito::ok();
}

Esito LeggiCaratteriStampa(short& dimensione, short& secondaDimensione, bool& grassetto)
{
    const Risultato<Recordset> rs = primaRiga(u"SELECT sn1, sn2, o3 FROM GlobSetup"_s);
    if (!rs)
        return rs.esito();
    if (rs->vuoto())
        return Esito::ok();
    dimensione = dimensioneCarattere((*rs)[u"sn1"_s]);
    secondaDimensione = dimensioneCarattere((*rs)[u"sn2"_s]);
    grassetto = !ValoreNonNullo((*rs)[u"o3"_s], false).toBool();
    return Esito::ok();
}
