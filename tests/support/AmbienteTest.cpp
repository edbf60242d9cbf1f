/*
 * Each test gets a fresh temporary root whose "programma" subfolder is registered as the program
 * folder, with fakes bound to a settings file in that root and the data windows reset.
 */
#include "support/AmbienteTest.h"

#include "data/Utilita.h"
#include "platform/Percorsi.h"

#include <QDir>

#include <atomic>

using namespace Qt::StringLiterals;

void AmbienteTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath(u"programma"_s);
    Percorsi::ImpostaCartellaProgramma(cartellaProgramma());
    Fake::installaTutti(percorso(u"impostazioni"_s));
    AzzeraFinestreDati();
}

void AmbienteTest::TearDown() {}

QString AmbienteTest::cartellaProgramma() const { return percorso(u"programma"_s); }

QString AmbienteTest::percorso(const QString& relativo) const { return QDir(dir_.path()).filePath(relativo); }

QString AmbienteTest::nomeConnessione(const QString& base)
{
    // The counter is atomic, so names such as "test-1" and "test-2" never repeat.
    static std::atomic<int> contatore{0};
    return u"%1-%2"_s.arg(base).arg(++contatore);
}
