#pragma once

// One table of a sound archive spoilt where SQLite meets it at the first read of that table: its first page
// overwritten, as a failing disk leaves one. The header and the schema read, so that the file still opens and
// attaches; the rest of the file is as it was.

#include "data/Database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <string>

// A case of a table test: the archive (04, 09) whose table has its first page spoilt.
struct CasoTabellaGuasta {
    const char* nome;
    int archivio;
    const char* tabella;
};

inline std::string NomeCasoTabellaGuasta(const ::testing::TestParamInfo<CasoTabellaGuasta>& i) { return i.param.nome; }

inline void GuastaTabella(const QString& archivio, const QString& tabella)
{
    using namespace Qt::StringLiterals;
    qint64 pagina = 0, dimensione = 0;
    {
        Connessione cn = ApriConnessione(archivio);
        ASSERT_TRUE(cn.aperta()) << archivio.toStdString();
        const auto radice = GetADOrs(u"SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?"_s, cn,
                                     nullptr, {tabella});
        const auto pagine = GetADOrs(u"PRAGMA page_size"_s, cn);
        ASSERT_TRUE(radice && pagine && radice->conteggio() == 1) << tabella.toStdString();
        pagina = radice->valore(0, 0).toLongLong();
        dimensione = pagine->valore(0, 0).toLongLong();
    }
    ASSERT_GT(pagina, 1);
    QFile f(archivio);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << archivio.toStdString();
    ASSERT_TRUE(f.seek((pagina - 1) * dimensione));
    ASSERT_EQ(f.write(QByteArray(dimensione, '\x5a')), dimensione);
}
