#pragma once

// The base of the upgrade step tests: employer 1 of the test data folder, its archives opened and changed by
// the tests, the context a step is given.

#include "archives/ControlloIndici.h"
#include "data/Database.h"
#include "support/AmbienteProgramma.h"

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
        AmbienteProgramma::TearDown();
    }
    QString arc(int n) const { return contesto_.archivio(n); }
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

    AggiornaVersioni::ContestoPasso contesto_;
    Connessione cn_;
};
