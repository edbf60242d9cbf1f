#pragma once

// Running the poppler tools (pdftotext, pdfinfo) on the PDF files a test writes.

#include <QProcess>
#include <QString>
#include <QStringList>

// Output of a poppler tool; empty when it fails.
inline QString Poppler(const QString& programma, const QStringList& argomenti)
{
    QProcess p;
    p.start(programma, argomenti);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
