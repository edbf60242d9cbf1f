#pragma once

// Another clerk's program on the test's data folder, in a process of its own that presents itself as another
// computer: it has begun a restore of an employer (its restore lock and the employer's hold, as a restore has them
// until its end), or only has the employer open. It stays so until the test lets it go.

#include "data/BloccoRipristino.h"
#include "data/GuardiaScritture.h"
#include "support/Figlio.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

class AltroUtente {
public:
    static constexpr const char* Computer = "PC-RIPRISTINO";
    static constexpr const char* Test = "FiglioAltroUtente.DISABLED_TieneErogante";

    // Returns once the other program holds the employer.
    AltroUtente(const QString& cartellaDati, const QString& radice, int codErog, bool ripristino)
        : pronto_(QDir(radice).filePath(QStringLiteral("altro-pronto"))),
          fine_(QDir(radice).filePath(QStringLiteral("altro-fine")))
    {
        QFile::remove(pronto_);
        QFile::remove(fine_);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), radice);
        env.insert(QStringLiteral("VARNEL_PROVA_DATI"), cartellaDati);
        env.insert(QStringLiteral("VARNEL_PROVA_EROGANTE"), QString::number(codErog));
        env.insert(QStringLiteral("VARNEL_PROVA_RIPRISTINO"), ripristino ? QStringLiteral("1") : QString());
        env.insert(QStringLiteral("VARNEL_PROVA_PRONTO"), pronto_);
        env.insert(QStringLiteral("VARNEL_PROVA_FINE"), fine_);
        processo_.setProcessEnvironment(env);
        processo_.setProcessChannelMode(QProcess::MergedChannels);
        processo_.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_also_run_disabled_tests"),
                         QStringLiteral("--gtest_filter=") + QString::fromLatin1(Test)});
        pronto = AttendiSegnale(pronto_);
        EXPECT_TRUE(pronto) << processo_.readAll().toStdString();
    }
    ~AltroUtente()
    {
        Segnala(fine_);
        if (!processo_.waitForFinished(60000))
            processo_.kill();
        processo_.waitForFinished();
    }
    AltroUtente(const AltroUtente&) = delete;
    AltroUtente& operator=(const AltroUtente&) = delete;

    // Why an operation on the employer is not done while the restore runs, as the program says it.
    static QString Ripristino(int codErog, const QString& nonEseguita)
    {
        return GuardiaScritture::TestoRipristinoInCorso(codErog, QString::fromLatin1(Computer)) + u'\n'
               + nonEseguita.left(1).toUpper() + nonEseguita.mid(1) + u'.';
    }

    bool pronto = false;

private:
    QString pronto_, fine_;
    QProcess processo_;
};
