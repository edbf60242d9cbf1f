/*
 * Keeps the program and resource folders in function-local statics, filled on first request or by
 * the setters. It also keeps a temporary folder made once per run and removed at exit.
 */
#include "platform/Percorsi.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace Percorsi {

namespace {

QString& programma()
{
    static QString cartella;
    return cartella;
}

QString& risorse()
{
    static QString cartella;
    return cartella;
}

} // namespace

QString RisolviCartellaProgramma(const QStringList& argomenti)
{
    // The option's value is the argument after it; an option given last with no value is ignored
    // and the environment is tried instead.
    const qsizetype i = argomenti.indexOf(u"--cartella-programma"_s);
    if (i >= 0 && i + 1 < argomenti.size())
        return QDir(argomenti.at(i + 1)).absolutePath();
    const QString env = qEnvironmentVariable("VARNEL_PROGRAMMA");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString CartellaProgramma()
{
    // Resolved lazily with no arguments, so only the environment or the standard location count
    // unless ImpostaCartellaProgramma ran first.
    if (programma().isEmpty())
        programma() = RisolviCartellaProgramma({});
    return programma();
}

void ImpostaCartellaProgramma(const QString& cartella) { programma() = QDir(cartella).absolutePath(); }

QString CartellaRisorse()
{
    // Stays empty while no application object exists, so a call made before QCoreApplication is
    // built returns empty and is tried again on the next call.
    if (risorse().isEmpty() && QCoreApplication::instance())
        risorse() = QDir(QCoreApplication::applicationDirPath()).filePath(u"programma"_s);
    return risorse();
}

void ImpostaCartellaRisorse(const QString& cartella) { risorse() = QDir(cartella).absolutePath(); }

QString CartellaTemporanea()
{
    static std::unique_ptr<QTemporaryDir> dir;
    // Made on the first call only; every later call returns the same folder, and autoRemove
    // deletes it when the static is destroyed.
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(u"varnel-XXXXXX"_s));
        dir->setAutoRemove(true);
    }
    return dir->path();
}

} // namespace Percorsi
