#pragma once

// An attendance archive holding months of rows, damaged the ways a failing disk or an interrupted copy leaves one:
// cut short by a page, one table page deep inside spoilt, a header that is no database's, a schema SQLite calls
// malformed, emptied (a copy cut at its start, or never flushed to disk). Only the first and the last three are met
// at an opening (the empty file by its size: SQLite takes it for a sound, empty database); a page deep inside only
// by a read of the whole file. Besides, damage in rows the operations read (header and schema sound): the page
// holding one worker's rows of a month, or the page a small table lives in, met only by the read that reaches it.

#include "data/Database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

namespace ArchivioDanneggiato {

using namespace Qt::StringLiterals;

enum class Danno { TagliatoDiUnaPagina, PaginaGuasta, IntestazioneGuasta, SchemaMalformato, Svuotato };

struct Caso {
    const char* nome;
    Danno danno;
    // SQLite meets it at the opening of the file and the reading of its schema.
    bool allApertura() const { return danno != Danno::PaginaGuasta; }
};

inline const Caso Casi[] = {
    {"cutByOnePage", Danno::TagliatoDiUnaPagina},
    {"aTablePageDeepInsideSpoilt", Danno::PaginaGuasta},
    {"aMalformedSchema", Danno::SchemaMalformato},
    {"emptied", Danno::Svuotato},
};

inline std::string Nome(const ::testing::TestParamInfo<Caso>& i) { return i.param.nome; }

// Thousands of rows in a table of their own: many pages, so that a cut of one page or one spoilt page leaves
// most rows in the file.
inline void ConRighe(const QString& archivio, int righe = 20000)
{
    Connessione cn = ApriConnessione(archivio);
    ASSERT_TRUE(cn.aperta()) << archivio.toStdString();
    ASSERT_TRUE(cn.esegui(u"CREATE TABLE Storico (Codice INTEGER, Nota VARCHAR(60))"_s));
    ASSERT_TRUE(cn.esegui(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                          u"INSERT INTO Storico SELECT i, printf('presenza del giorno %d', i) FROM n"_s,
                          {righe}));
}

inline void Danneggia(const QString& archivio, Danno danno)
{
    if (danno == Danno::SchemaMalformato) {
        Connessione cn = ApriConnessione(archivio);
        ASSERT_TRUE(cn.aperta());
        const auto versione = GetADOrs(u"PRAGMA schema_version"_s, cn);
        ASSERT_TRUE(versione);
        ASSERT_TRUE(cn.esegui(u"PRAGMA writable_schema = ON"_s));
        ASSERT_TRUE(cn.esegui(u"UPDATE sqlite_master SET sql = 'CREATE TABLE Storico (Codice INTEGER, Nota' "
                              u"WHERE name = 'Storico'"_s));
        // Other connections read the schema again.
        ASSERT_TRUE(cn.esegui(u"PRAGMA schema_version = %1"_s.arg(versione->valore(0, 0).toLongLong() + 1)));
        cn.chiudi();
        return;
    }
    QFile f(archivio);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << archivio.toStdString();
    if (danno == Danno::Svuotato) {
        ASSERT_TRUE(f.resize(0));
        return;
    }
    const QByteArray testata = f.read(100);
    ASSERT_EQ(testata.size(), 100);
    const qint64 dimensionePagina = (static_cast<quint8>(testata[16]) << 8 | static_cast<quint8>(testata[17])) == 1
                                        ? 65536
                                        : (static_cast<quint8>(testata[16]) << 8 | static_cast<quint8>(testata[17]));
    const qint64 pagine = f.size() / dimensionePagina;
    switch (danno) {
    case Danno::TagliatoDiUnaPagina: ASSERT_TRUE(f.resize(f.size() - dimensionePagina)); break;
    case Danno::IntestazioneGuasta:
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(QByteArray(16, 'x')), 16);
        break;
    case Danno::PaginaGuasta:
        // A page among the last rows written: a leaf of the table, far from the schema.
        ASSERT_TRUE(f.seek((pagine - pagine / 8) * dimensionePagina));
        ASSERT_EQ(f.write(QByteArray(dimensionePagina, '\x5a')), dimensionePagina);
        break;
    case Danno::SchemaMalformato:
    case Danno::Svuotato: break;
    }
}

namespace Dettaglio {

inline qint64 DimensionePagina(const QString& archivio)
{
    Connessione cn = ApriConnessione(archivio);
    const auto rs = GetADOrs(u"PRAGMA page_size"_s, cn);
    return rs && !rs->vuoto() ? rs->valore(0, 0).toLongLong() : 0;
}

inline void GuastaPagina(const QString& archivio, qint64 pagina)
{
    const qint64 dimensione = DimensionePagina(archivio);
    ASSERT_GT(dimensione, 0);
    ASSERT_GT(pagina, 1);   // never the header's page
    QFile f(archivio);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << archivio.toStdString();
    ASSERT_TRUE(f.seek((pagina - 1) * dimensione));
    ASSERT_EQ(f.write(QByteArray(dimensione, '\x5a')), dimensione);
}

}   // namespace Dettaglio

// The page a table starts from spoilt: for a table of a few rows, the one leaf page that holds them all, so that
// every read of the table meets the damage and nothing else does.
inline void GuastaTabella(const QString& archivio, const QString& tabella)
{
    qint64 radice = 0;
    {
        Connessione cn = ApriConnessione(archivio);
        ASSERT_TRUE(cn.aperta()) << archivio.toStdString();
        const auto rs = GetADOrs(u"SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?"_s, cn,
                                 nullptr, {tabella});
        ASSERT_TRUE(rs && !rs->vuoto()) << tabella.toStdString();
        radice = rs->valore(0, 0).toLongLong();
    }
    Dettaglio::GuastaPagina(archivio, radice);
}

// One worker's rows of a month in GesPresenzeLU moved behind a thousand rows of an old month: the pages that now hold
// them (in file order) are read by the read of his month and by no read of another worker's.
inline void SpostaMeseDipendente(const QString& archivio, const QString& periodo, qint64 dipendente,
                                 QList<qint64>& pagine)
{
    // Found again in the file by a mark only the moved rows carry.
    const QByteArray segno = "PAGINAGUASTA";
    {
        Connessione cn = ApriConnessione(archivio);
        ASSERT_TRUE(cn.aperta()) << archivio.toStdString();
        const QVariantList chiave{periodo, dipendente};
        ASSERT_TRUE(cn.esegui(u"CREATE TEMP TABLE Spostate AS SELECT * FROM main.GesPresenzeLU "
                              u"WHERE Peri = ? AND CodDipendente = ?"_s,
                              chiave));
        const auto n = GetADOrs(u"SELECT COUNT(*) FROM temp.Spostate"_s, cn);
        ASSERT_TRUE(n && n->valore(0, 0).toLongLong() > 0) << "no rows to move";
        ASSERT_TRUE(cn.esegui(u"UPDATE temp.Spostate SET Cofi = ?"_s, {QString::fromLatin1(segno)}));
        ASSERT_TRUE(cn.esegui(u"DELETE FROM main.GesPresenzeLU WHERE Peri = ? AND CodDipendente = ?"_s, chiave));
        ASSERT_TRUE(cn.esegui(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                              u"INSERT INTO main.GesPresenzeLU (Peri, CodDipendente, Codi, Cofi, g01) "
                              u"SELECT '01/1990', 100000 + i, 1, 'RIEMPITIVO', '8' FROM n"_s));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO main.GesPresenzeLU SELECT * FROM temp.Spostate"_s));
    }
    QFile f(archivio);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << archivio.toStdString();
    const QByteArray file = f.readAll();
    f.close();
    const qint64 dimensione = Dettaglio::DimensionePagina(archivio);
    ASSERT_GT(dimensione, 0);
    pagine.clear();
    for (qsizetype i = file.indexOf(segno); i >= 0; i = file.indexOf(segno, i + 1))
        if (const qint64 p = i / dimensione + 1; !pagine.contains(p))
            pagine.append(p);
    ASSERT_FALSE(pagine.isEmpty());
}

// The same rows moved, and the pages that hold them spoilt: a read of any other worker's month stays whole, the read
// of his meets the damage.
inline void GuastaMeseDipendente(const QString& archivio, const QString& periodo, qint64 dipendente)
{
    QList<qint64> pagine;
    ASSERT_NO_FATAL_FAILURE(SpostaMeseDipendente(archivio, periodo, dipendente, pagine));
    for (const qint64 p : pagine)
        Dettaglio::GuastaPagina(archivio, p);
}

}   // namespace ArchivioDanneggiato
