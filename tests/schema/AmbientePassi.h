#pragma once

// The base of the upgrade step tests: employer 1 of the first data folder, its archives opened and changed by
// the tests, and a step run as the driver runs it: on the upgrade's connection, inside one transaction.

#include "data/Database.h"
#include "schema/ControlloIndici.h"
#include "support/AmbienteProgramma.h"

#include <QDir>
#include <QFileInfo>

class AmbientePassi : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        contesto_.codErog = 1;
        contesto_.cartellaProgramma = cartellaProgramma();
        DirDati = dirDati();
    }
    void TearDown() override
    {
        cn_.chiudi();
        contesto_.cnErog.chiudi();
        AmbienteProgramma::TearDown();
    }
    QString arc(int n) const { return QDir(dirDati()).filePath(QFileInfo(contesto_.archivio(n)).fileName()); }
    QString erog() const { return QDir(dirDati()).filePath(QStringLiteral("ArchErog.mdb")); }
    Connessione& apri(int n)
    {
        cn_.chiudi();
        cn_ = ApriConnessione(arc(n));
        return cn_;
    }
    void sql(int n, const QStringList& istruzioni)
    {
        Connessione& cn = apri(n);
        for (const QString& s : istruzioni)
            ASSERT_TRUE(cn.esegui(s)) << s.toStdString();
        cn.chiudi();
    }
    // On the driver's connection (every archive of the employer attached, the template too), committed when
    // the step did not fail.
    AggiornaVersioni::EsitoPasso esegui(const AggiornaVersioni::FunzionePasso& passo)
    {
        cn_.chiudi();
        using AggiornaVersioni::EsitoPasso;
        AggiornaVersioni::ContestoPasso c = contesto_;
        c.cnErog = Connessione();   // a connection the test keeps stays its own
        if (!AggiornaVersioni::ApriArchiviPassi(c, {4, 5, 6, 7, 8, 9, 10, 24}, true)
            || !c.cnErog.esegui(QStringLiteral("BEGIN EXCLUSIVE"))) {
            ADD_FAILURE() << "connessione dei passi";
            return EsitoPasso::Fallito;
        }
        const EsitoPasso e = passo(c);
        EXPECT_TRUE(c.cnErog.esegui(e == EsitoPasso::Fallito ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT")));
        c.cnErog.chiudi();
        return e;
    }

    AggiornaVersioni::ContestoPasso contesto_;
    Connessione cn_;
};
