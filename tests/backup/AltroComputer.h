#pragma once

// Processes of another computer of the office for the tests of several clerks: each runs a DISABLED_ test of this
// binary, reaches the shared data folder by a path of its own, and can crash or freeze at a chosen point. They run
// in a namespace of their own (their own host name, machine-id and boot id) where this machine allows it, else they
// present themselves through the restore lock's seam: either way the real lock and heartbeat code of two computers
// runs.

#include "data/BloccoRipristino.h"
#include "data/Database.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "support/Fakes.h"
#include "support/Figlio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

// How long a silent holder of another computer stays alive for a process that must find it dead: the tests wait
// well past it (the load of the machine only makes the holder staler). A process that must find a silent holder
// alive judges with the long limit, which no load reaches.
inline constexpr int LimiteBreve = 1000;
inline constexpr int OltreLimiteBreve = 2500;
inline constexpr int LimiteLungo = 10 * 60 * 1000;

struct Computer {
    QString nome, macchina, avvio;
};

inline const Computer AltroPc{u"altro-pc"_s, u"0123456789abcdef0123456789abcdef"_s,
                              u"11111111-2222-3333-4444-555555555555"_s};
inline const Computer TerzoPc{u"terzo-pc"_s, u"fedcba9876543210fedcba9876543210"_s,
                              u"66666666-7777-8888-9999-000000000000"_s};

inline QString copione(const QString& cartella)
{
    const QString percorso = QDir(cartella).filePath(u"altro-computer.sh"_s);
    if (!QFileInfo::exists(percorso))
        ScriviCopione(percorso, "hostname \"$1\" && mount --bind \"$2\" /etc/machine-id && "
                                "mount --bind \"$3\" /proc/sys/kernel/random/boot_id && shift 3 && exec \"$@\"");
    return percorso;
}

inline QStringList comandoAltroComputer(const QString& cartella, const Computer& c)
{
    const QString macchina = QDir(cartella).filePath(u"machine-id-"_s + c.nome);
    const QString avvio = QDir(cartella).filePath(u"boot-id-"_s + c.nome);
    for (const auto& [file, testo] : {std::pair{macchina, c.macchina}, std::pair{avvio, c.avvio}}) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(testo.toUtf8() + '\n');
    }
    return {u"--uts"_s,        u"--mount"_s, u"--propagation"_s, u"private"_s, u"sh"_s,
            copione(cartella), c.nome,       macchina,           avvio};
}

// Whether this machine lets a test process take a host name, machine-id and boot id of its own.
inline bool namespaceDisponibili(const QString& cartella)
{
    static const bool disponibili = [&] {
        QProcess p;
        p.start(u"unshare"_s, comandoAltroComputer(cartella, AltroPc) << u"true"_s);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return disponibili;
}

// Starts DISABLED_<test> of this binary as a process of computer `c`.
inline void avviaSuComputer(QProcess& p, const Computer& c, const QString& test,
                            const QMap<QString, QString>& variabili, const QString& radice)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    env.insert(u"TMPDIR"_s, radice);
    for (auto it = variabili.cbegin(); it != variabili.cend(); ++it)
        env.insert(it.key(), it.value());
    const QStringList argomenti{u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter="_s + test};
    if (namespaceDisponibili(radice)) {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"unshare"_s, comandoAltroComputer(radice, c) << QCoreApplication::applicationFilePath() << argomenti);
    } else {
        env.insert(u"VARNEL_PROVA_COMPUTER"_s, QStringList{c.nome, c.macchina, c.avvio}.join(u'|'));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), argomenti);
    }
    ASSERT_TRUE(p.waitForStarted());
}

// In a child: the computer it presents itself as when no namespace gives it one, the limit of the heartbeat,
// and the points where it stops: killed (VARNEL_PROVA_PUNTO, "name:n") or frozen (VARNEL_PROVA_SOSPENDI: it writes
// VARNEL_PROVA_FERMO, then stops itself with SIGSTOP until the test wakes it with SIGCONT). With VARNEL_PROVA_BOX its
// first box stays up, as its clerk is away: it writes that file, and goes on once VARNEL_PROVA_RIPRENDI exists.
inline void preparaFiglio()
{
    if (const QStringList c = qEnvironmentVariable("VARNEL_PROVA_COMPUTER").split(u'|'); c.size() == 3)
        BloccoRipristino::ImpostaComputer(c.at(0), c.at(1), c.at(2));
    BloccoRipristino::ImpostaLimite(LimiteBreve);
    if (const QString sospendi = qEnvironmentVariable("VARNEL_PROVA_SOSPENDI"); !sospendi.isEmpty())
        PuntiControllo::Installa([sospendi, contati = std::make_shared<int>(0)](const QString& punto) {
            if (punto != sospendi.section(u':', 0, -2) || ++*contati != sospendi.section(u':', -1).toInt())
                return;
            Segnala(qEnvironmentVariable("VARNEL_PROVA_FERMO"));
            std::raise(SIGSTOP);
        });
    else
        FermaAlPunto();
    if (const QString box = qEnvironmentVariable("VARNEL_PROVA_BOX"); !box.isEmpty())
        Fake::messaggi().alMostrare = [box](const Servizi::Messaggio&) {
            if (QFileInfo::exists(box))
                return;
            Segnala(box);
            AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_RIPRENDI"));
        };
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
}

// What a child was told, for the test to read: its outcome, then every message.
inline void scriviEsito(bool riuscito)
{
    QFile f(qEnvironmentVariable("VARNEL_PROVA_ESITO"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(riuscito ? "riuscito\n" : "fallito\n");
    for (const QString& t : Fake::messaggi().testi())
        f.write(t.toUtf8() + '\n');
}

inline bool attendiFine(QProcess& p)
{
    if (p.waitForFinished(90000))
        return true;
    p.kill();
    p.waitForFinished();
    return false;
}
