#pragma once

// A file layer of the program over another one of SQLite's (a VFS): the layer opens its files itself and hands
// every other call of the VFS to the layer below, which it keeps in pAppData. The program's layers (the names of
// busy archives, the whole-archive copies) are built on it.

#include <sqlite3.h>

#include <cstring>

namespace VfsSopra {

inline sqlite3_vfs* sotto(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(v->pAppData); }

inline int elimina(sqlite3_vfs* v, const char* nome, int sinc) { return sotto(v)->xDelete(sotto(v), nome, sinc); }
inline int accesso(sqlite3_vfs* v, const char* nome, int flag, int* esito)
{
    return sotto(v)->xAccess(sotto(v), nome, flag, esito);
}
inline int percorsoPieno(sqlite3_vfs* v, const char* nome, int n, char* uscita)
{
    return sotto(v)->xFullPathname(sotto(v), nome, n, uscita);
}
inline void* apriLibreria(sqlite3_vfs* v, const char* nome) { return sotto(v)->xDlOpen(sotto(v), nome); }
inline void erroreLibreria(sqlite3_vfs* v, int n, char* testo) { sotto(v)->xDlError(sotto(v), n, testo); }
inline void (*simbolo(sqlite3_vfs* v, void* libreria, const char* nome))(void)
{
    return sotto(v)->xDlSym(sotto(v), libreria, nome);
}
inline void chiudiLibreria(sqlite3_vfs* v, void* libreria) { sotto(v)->xDlClose(sotto(v), libreria); }
inline int casuale(sqlite3_vfs* v, int n, char* uscita) { return sotto(v)->xRandomness(sotto(v), n, uscita); }
inline int dormi(sqlite3_vfs* v, int microsecondi) { return sotto(v)->xSleep(sotto(v), microsecondi); }
inline int adesso(sqlite3_vfs* v, double* giorno) { return sotto(v)->xCurrentTime(sotto(v), giorno); }
inline int ultimoErrore(sqlite3_vfs* v, int n, char* testo) { return sotto(v)->xGetLastError(sotto(v), n, testo); }
inline int adessoIntero(sqlite3_vfs* v, sqlite3_int64* ms) { return sotto(v)->xCurrentTimeInt64(sotto(v), ms); }

// A file of the layer below, opened into a block of its own in *reale; nothing is left of one that fails.
inline int apriSotto(sqlite3_vfs* base, const char* nome, sqlite3_file** reale, int flag, int* flagUscita)
{
    auto* file = static_cast<sqlite3_file*>(sqlite3_malloc(base->szOsFile));
    *reale = nullptr;
    if (!file)
        return SQLITE_NOMEM;
    std::memset(file, 0, static_cast<size_t>(base->szOsFile));
    const int rc = base->xOpen(base, nome, file, flag, flagUscita);
    if (rc != SQLITE_OK) {
        if (file->pMethods)
            file->pMethods->xClose(file);
        sqlite3_free(file);
        return rc;
    }
    *reale = file;
    return SQLITE_OK;
}

// `vfs` made a layer named `nome` over `base`, whose files are `dimensioneFile` bytes and opened by `apri`.
inline void Riempi(sqlite3_vfs& vfs, sqlite3_vfs* base, const char* nome, int dimensioneFile,
                   int (*apri)(sqlite3_vfs*, const char*, sqlite3_file*, int, int*))
{
    vfs.iVersion = 2;
    vfs.szOsFile = dimensioneFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = nome;
    vfs.pAppData = base;
    vfs.xOpen = apri;
    vfs.xDelete = elimina;
    vfs.xAccess = accesso;
    vfs.xFullPathname = percorsoPieno;
    vfs.xDlOpen = apriLibreria;
    vfs.xDlError = erroreLibreria;
    vfs.xDlSym = simbolo;
    vfs.xDlClose = chiudiLibreria;
    vfs.xRandomness = casuale;
    vfs.xSleep = dormi;
    vfs.xCurrentTime = adesso;
    vfs.xGetLastError = ultimoErrore;
    vfs.xCurrentTimeInt64 = adessoIntero;
}

} // namespace VfsSopra
