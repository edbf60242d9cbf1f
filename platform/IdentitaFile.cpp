/*
 * Gives a path a key shared by every spelling of the same file, so StessoFile compares files by
 * identity rather than by text.
 */
#include "platform/IdentitaFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

QString IdentitaFile(const QString& percorso)
{
#ifdef Q_OS_WIN
    const QString canonico = QFileInfo(percorso).canonicalFilePath();
    if (!canonico.isEmpty())
        return canonico.toLower();
#else
    struct stat st = {};
    if (!percorso.isEmpty() && ::stat(QFile::encodeName(percorso).constData(), &st) == 0)
        return u"%1:%2"_s.arg(static_cast<quint64>(st.st_dev)).arg(static_cast<quint64>(st.st_ino));
#endif
    // Reached when nothing is at the path or it cannot be resolved, so two missing paths match
    // only when their cleaned absolute texts do.
    return QDir::cleanPath(QFileInfo(percorso).absoluteFilePath());
}

bool StessoFile(const QString& a, const QString& b) { return IdentitaFile(a) == IdentitaFile(b); }
