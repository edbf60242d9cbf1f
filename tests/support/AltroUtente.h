#pragma once

// A child of this test binary run as another account (through setpriv, as root). The build tree may lie where
// that account cannot enter (a clone under a 0700 home): the binary and the libraries of the build tree it loads
// are copied once per test process into a folder every account may enter, and the child runs that copy from there.
//
//     QString perche;
//     const AltroUtente altro = AltroUtente::prepara(&perche);
//     if (!altro)
//         GTEST_SKIP() << perche.toStdString();
//     EseguiFiglio(u"Suite.DISABLED_Caso"_s, {...}, altro.lanciatore({u"--reuid=nobody"_s, ...}), altro.programma());
//
// prepara() answers only once the copy has answered as the other account ("nobody"): a machine where it cannot
// (no root, no setpriv, no folder every account may enter) skips with the reason.

#include "support/Figlio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

class AltroUtente {
public:
    explicit operator bool() const { return !programma_.isEmpty(); }
    // The copy of this test binary that another account can run.
    const QString& programma() const { return programma_; }
    // setpriv with the options given, then the variable that finds the copied libraries; the program follows it.
    QStringList lanciatore(const QStringList& opzioniSetpriv) const
    {
        return QStringList{setpriv_} << opzioniSetpriv << QStringLiteral("/usr/bin/env")
                                     << QStringLiteral("LD_LIBRARY_PATH=") + cartella_;
    }
    // The same, with the account's umask set first.
    QStringList lanciatoreConUmask(const QStringList& opzioniSetpriv, const QString& umask) const
    {
        return lanciatore(opzioniSetpriv) << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                                          << QStringLiteral("umask %1; exec \"$@\"").arg(umask) << QStringLiteral("sh");
    }

    static AltroUtente prepara(QString* perche)
    {
        static const std::pair<AltroUtente, QString> pronto = prepara_();
        if (perche)
            *perche = pronto.second;
        return pronto.first;
    }

private:
    QString setpriv_;
    QString cartella_;
    QString programma_;

    // The libraries this process loaded from the build tree (beside the binary): they go with the copy.
    static QStringList librerieDellaCompilazione()
    {
        QFile mappe(QStringLiteral("/proc/self/maps"));
        QSet<QString> viste;
        QStringList librerie;
        if (!mappe.open(QIODevice::ReadOnly))
            return librerie;
        const QString cartellaBinario = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
        for (const QByteArray& riga : mappe.readAll().split('\n')) {
            const qsizetype i = riga.indexOf('/');
            if (i < 0)
                continue;
            const QString file = QString::fromLocal8Bit(riga.mid(i));
            if (!file.contains(QStringLiteral(".so")) || viste.contains(file))
                continue;
            viste.insert(file);
            if (QFileInfo(file).canonicalPath() == cartellaBinario)
                librerie << file;
        }
        return librerie;
    }

    static bool copia(const QString& da, const QString& a, QString* perche)
    {
        if (!QFile::copy(da, a)) {
            *perche = QStringLiteral("impossibile copiare %1 in %2").arg(da, a);
            return false;
        }
        ::chmod(QFile::encodeName(a).constData(), 0755);
        return true;
    }

    static std::pair<AltroUtente, QString> prepara_()
    {
        AltroUtente u;
        u.setpriv_ = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (::geteuid() != 0 || u.setpriv_.isEmpty())
            return {AltroUtente(), QStringLiteral("servono root e setpriv per un processo di un altro utente")};
        // Kept until the test process ends: every child of this process runs the same copy.
        static QTemporaryDir cartella(QDir::tempPath() + QStringLiteral("/varnel-altro-utente-XXXXXX"));
        if (!cartella.isValid())
            return {AltroUtente(), QStringLiteral("impossibile creare la cartella per l'altro utente")};
        ::chmod(QFile::encodeName(cartella.path()).constData(), 0755);
        u.cartella_ = cartella.path();
        QString perche;
        const QString binario = QCoreApplication::applicationFilePath();
        const QString copiaBinario = QDir(u.cartella_).filePath(QFileInfo(binario).fileName());
        if (!copia(binario, copiaBinario, &perche))
            return {AltroUtente(), perche};
        for (const QString& libreria : librerieDellaCompilazione())
            if (!copia(libreria, QDir(u.cartella_).filePath(QFileInfo(libreria).fileName()), &perche))
                return {AltroUtente(), perche};
        u.programma_ = copiaBinario;

        // The copy must answer as the other account; its folder's parents may still be closed to it.
        QProcess prova;
        prova.setWorkingDirectory(QStringLiteral("/"));
        prova.setProcessChannelMode(QProcess::MergedChannels);
        QStringList argomenti = u.lanciatore({QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                              QStringLiteral("--clear-groups")});
        const QString primo = argomenti.takeFirst();
        prova.start(primo, argomenti << u.programma_ << QStringLiteral("--gtest_list_tests")
                                     << QStringLiteral("--gtest_filter=NessunTest.Nessuno"));
        if (!prova.waitForFinished(60000) || prova.exitStatus() != QProcess::NormalExit || prova.exitCode() != 0)
            return {AltroUtente(), QStringLiteral("la copia del programma di prova in %1 non si avvia come altro "
                                                  "utente: %2")
                                       .arg(u.cartella_, QString::fromLocal8Bit(prova.readAll()).trimmed())};
        return {u, QString()};
    }
};
