#pragma once

// Tests that run out of room for real: one DISABLED_ test of this binary runs in a child process (as in Figlio.h)
// inside a private mount namespace of its own, where each given folder is a fresh tmpfs of the given size. What
// the child writes there goes with it: the child checks what it needs itself (its gtest result comes back in the
// output), and the parent's folders stay as they were. It takes the right to unshare a mount namespace (root,
// as in CI, or a user namespace where the system allows one); DischiPiccoliPossibili() says whether it is there
// and, when not, why, for a GTEST_SKIP or a fall-back to SimulaDiscoPieno.
//
//     if (QString perche; !DischiPiccoliPossibili(&perche))
//         GTEST_SKIP() << perche.toStdString();
//     const EsitoFiglio e =
//         EseguiFiglioSuDischiPiccoli(u"Suite.DISABLED_Caso"_s, {{cartella, 2048}}, {{u"VARNEL_PROVA_X"_s, u"x"_s}});
//     EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
//
// The folders must exist in the parent. In the child, DiscoPiccolo::attivo(cartella) tells that it is on one.

#include "support/Figlio.h"

#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringList>
#include <QTemporaryDir>

struct DiscoPiccolo {
    QString cartella;
    qint64 kib = 0;   // the tmpfs's size, in KiB

    // In the child: the folder is a tmpfs (a test that meant to run out of room must not run on a large disk).
    static bool attivo(const QString& cartella)
    {
        const QStorageInfo disco(cartella);
        return disco.isValid() && disco.fileSystemType() == "tmpfs"
               && disco.rootPath() == QFileInfo(cartella).canonicalFilePath();
    }
};

namespace DiscoPiccoloDettagli {

// `unshare` and its options, then a shell that mounts each tmpfs ("$1" the folder, "$2" the size) and becomes the
// program with the rest of its arguments.
inline QStringList comando(const QStringList& unshare, const QList<DiscoPiccolo>& dischi, const QStringList& programma)
{
    QString copione;
    for (qsizetype i = 0; i < dischi.size(); ++i)
        copione += QStringLiteral("mount -t tmpfs -o size=\"$2\"k tmpfs \"$1\" && shift 2 && ");
    copione += QStringLiteral("exec \"$@\"");
    QStringList argomenti = unshare.mid(1);
    argomenti << QStringLiteral("sh") << QStringLiteral("-c") << copione << QStringLiteral("sh");
    for (const DiscoPiccolo& d : dischi)
        argomenti << d.cartella << QString::number(d.kib);
    argomenti << programma;
    return argomenti;
}

// The first way of unsharing that mounts a tmpfs here (empty when none), and why none did.
inline const std::pair<QStringList, QString>& modo()
{
    static const std::pair<QStringList, QString> trovato = []() -> std::pair<QStringList, QString> {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            return {{}, QStringLiteral("unshare non trovato")};
        QTemporaryDir prova;
        if (!prova.isValid())
            return {{}, QStringLiteral("cartella temporanea non creata")};
        QString perche;
        const QStringList modi[] = {
            {unshare, QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")},
            {unshare, QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
             QStringLiteral("--propagation"), QStringLiteral("private")}};
        for (const QStringList& m : modi) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(m.first(), comando(m, {{prova.path(), 64}},
                                       {QStringLiteral("sh"), QStringLiteral("-c"),
                                        QStringLiteral("[ \"$(stat -f -c %T \"$0\")\" = tmpfs ]"), prova.path()}));
            if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return {m, {}};
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished();
            }
            perche += m.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()).trimmed()
                      + QStringLiteral("; ");
        }
        return {{}, QStringLiteral("nessun tmpfs privato montabile qui (") + perche + QStringLiteral(")")};
    }();
    return trovato;
}

} // namespace DiscoPiccoloDettagli

// Whether a child can run on small disks here; when not, *perche says why.
inline bool DischiPiccoliPossibili(QString* perche = nullptr)
{
    const auto& [modo, motivo] = DiscoPiccoloDettagli::modo();
    if (perche)
        *perche = motivo;
    return !modo.isEmpty();
}

// Runs DISABLED_<test> of this binary with the extra variables, each folder of `dischi` a tmpfs of its size for
// it alone; waits at most a minute. Without the right to unshare, the result says so in `uscita`, codice -1.
inline EsitoFiglio EseguiFiglioSuDischiPiccoli(const QString& test, const QList<DiscoPiccolo>& dischi,
                                               const QMap<QString, QString>& variabili = {})
{
    EsitoFiglio esito;
    QString perche;
    if (!DischiPiccoliPossibili(&perche)) {
        esito.uscita = perche;
        return esito;
    }
    const QStringList& modo = DiscoPiccoloDettagli::modo().first;
    return EseguiFiglio(test, variabili, QStringList{modo.first()} + DiscoPiccoloDettagli::comando(modo, dischi, {}));
}

// The child ran its one test and it passed.
inline bool FiglioRiuscito(const EsitoFiglio& esito)
{
    return esito.codice == 0 && esito.uscita.contains(QStringLiteral("[  PASSED  ] 1 test"));
}
