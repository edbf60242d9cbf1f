/*
 * Prepares each attendance test with employer 7 in a "Dati" folder under the test's temporary
 * path. SetUp sets the global DirDati, CodErogConnesso and archive paths, creates archives 04 and
 * 09, and keeps cnARC04 open. TearDown closes that connection before the base teardown. The
 * helpers each open a fresh connection to archive 09.
 */
#include "FixturePresenze.h"

#include "data/Database.h"
#include "data/MarcaArchivio.h"

#include <QDir>

#include <cmath>

using namespace Qt::StringLiterals;

void FixturePresenze::SetUp()
{
    AmbienteTest::SetUp();
    dati_ = percorso(u"Dati"_s);
    QDir().mkpath(dati_);
    DirDati = dati_;
    CodErogConnesso = 7;
    PathARC04 = PercorsoArchivio(7, 4);
    PathARC09 = PercorsoArchivio(7, 9);
    ArchiviProva::creaArchivio04(PathARC04);
    ArchiviProva::creaArchivio09(PathARC09);
    cnARC04 = ApriConnessione(PathARC04);
    // A fatal assertion here ends SetUp, so the test body does not run against an archive that
    // failed to open.
    ASSERT_TRUE(cnARC04.aperta());
}

void FixturePresenze::TearDown()
{
    cnARC04.chiudi();
    // The global is reset to an empty connection, so it no longer refers to this test's folder.
    cnARC04 = Connessione();
    AmbienteTest::TearDown();
}

Connessione FixturePresenze::cn09() const { return ApriConnessione(PathARC09); }

quint32 FixturePresenze::marca09Nuova() const
{
    const Risultato<quint32> m = ScriviNuovaMarca(PathARC09);
    EXPECT_TRUE(m) << m.descrizione().toStdString();
    // On failure this records a non-fatal test failure and returns 0 instead of a mark.
    return m ? *m : 0;
}

quint32 FixturePresenze::marca09() const
{
    const Risultato<quint32> m = LeggiMarca(cn09());
    EXPECT_TRUE(m) << m.descrizione().toStdString();
    return m ? *m : 0;
}

std::pair<double, double> FixturePresenze::totali(const QString& peri, int dipendente, int codi) const
{
    const auto rs = GetADOrs(u"SELECT tVmor, tVmgg FROM GesPresenzeLU WHERE Peri = ? AND CodDipendente = ? AND Codi = ?"_s,
                             cn09(), nullptr, {peri, dipendente, codi});
    // A failed query and a missing row both give NaN, which equals no expected total, so the
    // comparison fails.
    if (!rs || rs->vuoto())
        return {std::nan(""), std::nan("")};
    return {rs->valore(0, 0).toDouble(), rs->valore(0, 1).toDouble()};
}
