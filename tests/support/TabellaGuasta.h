#pragma once

// One table of a sound archive spoilt where SQLite meets it at the first read of that table: its first page
// overwritten, as a failing disk leaves one. The header and the schema read, so that the file still opens and
// attaches; the rest of the file is as it was.

#include "support/ArchivioDanneggiato.h"
#include "data/Database.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

// A case of a table test: the archive (04, 09) whose table has its first page spoilt.
struct CasoTabellaGuasta {
    const char* nome;
    int archivio;
    const char* tabella;
};

inline std::string NomeCasoTabellaGuasta(const ::testing::TestParamInfo<CasoTabellaGuasta>& i) { return i.param.nome; }

// Spoilt as the damage fixture spoils a table: its first page.
using ArchivioDanneggiato::GuastaTabella;
