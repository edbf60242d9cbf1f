// Preloaded (LD_PRELOAD) into a child program: the system refuses with EIO every read of one file from a byte on, as
// a failing disk or a share that drops reads does. VARNEL_PROVA_EIO_FILE names the file (by its name, in any folder;
// or by the end of its path, "Cartella/nome", to tell apart files of one name), VARNEL_PROVA_EIO_DA the first byte
// refused. SQLite's system layer reads with pread64; the others are covered too.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool rifiutata(int fd, off64_t posizione, size_t n)
{
    const char* nome = std::getenv("VARNEL_PROVA_EIO_FILE");
    const char* da = std::getenv("VARNEL_PROVA_EIO_DA");
    if (!nome || !da || posizione + static_cast<off64_t>(n) <= std::strtoll(da, nullptr, 10))
        return false;
    char collegamento[64];
    std::snprintf(collegamento, sizeof collegamento, "/proc/self/fd/%d", fd);
    char percorso[4096];
    const ssize_t k = readlink(collegamento, percorso, sizeof percorso - 1);
    if (k <= 0)
        return false;
    percorso[k] = '\0';
    // The end of the path from a '/' on, as long as the name asked for.
    const size_t lunghezza = std::strlen(nome);
    if (static_cast<size_t>(k) <= lunghezza)
        return false;
    const char* fine = percorso + k - lunghezza;
    return fine[-1] == '/' && std::strcmp(fine, nome) == 0;
}

template <typename F>
F vera(const char* nome)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}

} // namespace

extern "C" {

ssize_t pread64(int fd, void* dati, size_t n, off64_t posizione)
{
    static const auto sistema = vera<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    if (rifiutata(fd, posizione, n)) {
        errno = EIO;
        return -1;
    }
    return sistema(fd, dati, n, posizione);
}

ssize_t pread(int fd, void* dati, size_t n, off_t posizione)
{
    static const auto sistema = vera<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (rifiutata(fd, posizione, n)) {
        errno = EIO;
        return -1;
    }
    return sistema(fd, dati, n, posizione);
}

ssize_t read(int fd, void* dati, size_t n)
{
    static const auto sistema = vera<ssize_t (*)(int, void*, size_t)>("read");
    const off64_t posizione = lseek64(fd, 0, SEEK_CUR);
    if (posizione >= 0 && rifiutata(fd, posizione, n)) {
        errno = EIO;
        return -1;
    }
    return sistema(fd, dati, n);
}

} // extern "C"
