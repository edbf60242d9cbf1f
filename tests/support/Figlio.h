#pragma once

// Tests that kill: one DISABLED_ test of the same binary runs in a child process, which stops itself with
// SIGKILL, as a crash or a kill would stop it, when the operation it runs passes a chosen point for the n-th
// time. The parent then checks what the next start finds.
//
// In the child, FermaAlPunto() reads the point from the environment (VARNEL_PROVA_PUNTO="name:n") and
// installs the observer that kills.

#include "platform/PuntiControllo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

struct EsitoFiglio {
    bool ucciso = false;   // ended by SIGKILL at its point
    int codice = -1;       // exit code when it ended by itself
    QString uscita;
};

// Runs DISABLED_<test> of this binary with the extra variables; waits at most a minute. `lanciatore`, when given,
// is a program and its arguments that end by running what follows them (this binary and its own arguments).
// `programma`, when given, is a copy of this binary to run instead (see AltroUtente.h); it runs from "/".
inline EsitoFiglio EseguiFiglio(const QString& test, const QMap<QString, QString>& variabili,
                                const QStringList& lanciatore = {}, const QString& programma = {})
{
    QProcess figlio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A killed child leaves its memory to the system: only what it did to the files counts.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    for (auto it = variabili.cbegin(); it != variabili.cend(); ++it)
        env.insert(it.key(), it.value());
    figlio.setProcessEnvironment(env);
    figlio.setProcessChannelMode(QProcess::MergedChannels);
    QStringList argomenti{QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test};
    const QString binario = programma.isEmpty() ? QCoreApplication::applicationFilePath() : programma;
    if (!programma.isEmpty())
        figlio.setWorkingDirectory(QStringLiteral("/"));
    if (lanciatore.isEmpty())
        figlio.start(binario, argomenti);
    else
        figlio.start(lanciatore.first(), lanciatore.mid(1) << binario << argomenti);
    EsitoFiglio esito;
    if (!figlio.waitForFinished(60000)) {
        figlio.kill();
        figlio.waitForFinished();
        esito.uscita = QStringLiteral("il processo figlio non è terminato");
        return esito;
    }
    esito.uscita = QString::fromLocal8Bit(figlio.readAll());
    esito.ucciso = figlio.exitStatus() == QProcess::CrashExit;
    esito.codice = esito.ucciso ? -1 : figlio.exitCode();
    return esito;
}

// Waits up to two minutes for a child started by the test itself; one still running then is killed (false). A child
// that ended while a window's event loop ran counts as ended: waitForFinished would answer false for it.
inline bool AttendiFiglio(QProcess& p)
{
    if (p.state() == QProcess::NotRunning || p.waitForFinished(120000))
        return true;
    p.kill();
    p.waitForFinished();
    return false;
}

// In the child: SIGKILL at the n-th pass of the point named in VARNEL_PROVA_PUNTO ("name:n").
inline void FermaAlPunto()
{
    const QString richiesta = qEnvironmentVariable("VARNEL_PROVA_PUNTO");
    if (richiesta.isEmpty())
        return;
    const QString nome = richiesta.section(u':', 0, -2);
    const int volta = richiesta.section(u':', -1).toInt();
    auto contati = std::make_shared<int>(0);
    PuntiControllo::Installa([nome, volta, contati](const QString& punto) {
        if (punto == nome && ++*contati == volta)
            std::raise(SIGKILL);
    });
}

// Processes of one test tell each other where they got by files: waits for one, false after a minute.
inline bool AttendiSegnale(const QString& file)
{
    const QDeadlineTimer scadenza(60000);
    while (!QFile::exists(file)) {
        if (scadenza.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Writes the (empty) file another process waits for.
inline void Segnala(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
}

// A program of the test's own that a process under test starts: a shell script of `corpo`, executable.
inline QString ScriviCopione(const QString& percorso, const QByteArray& corpo)
{
    QFile f(percorso);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << percorso.toStdString();
    f.write("#!/bin/sh\n" + corpo + "\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return percorso;
}
