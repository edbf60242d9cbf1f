#pragma once

// The base of the upgrade step tests: employer 1 of the first data folder, its archives where the driver
// would put its copies, opened and changed by the tests, and a step run as the driver runs it.

#include "archives/ControlloIndici.h"
#include "data/Database.h"
#include "support/AmbienteProgramma.h"

#include <QDir>

class AmbientePassi : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        contesto_.codErog = 1;
        contesto_.cartellaArchivi = dirDati();
        contesto_.cartellaProgramma = cartellaProgramma();
    }
    void TearDown() override
    {
        cn_.chiudi();
        contesto_.cnErog.chiudi();
        AmbienteProgramma::TearDown();
    }
    QString arc(int n) const { return contesto_.archivio(n); }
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
    // With the employers database open, as the driver gives it.
    AggiornaVersioni::EsitoPasso esegui(const AggiornaVersioni::FunzionePasso& passo)
    {
        contesto_.cnErog = ApriConnessione(erog());
        const AggiornaVersioni::EsitoPasso e = passo(contesto_);
        contesto_.cnErog.chiudi();
        return e;
    }

    AggiornaVersioni::ContestoPasso contesto_;
    Connessione cn_;
};
