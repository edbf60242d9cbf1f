// What stands where a file or a folder is expected is said as it is: a FIFO or a socket is never called a folder,
// a link to nothing is no missing file, and a file that is there is never refused for what it is.

#include "platform/CausaSistema.h"
#include "platform/PermessiCondivisi.h"
#include "support/AltroUtente.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool socketIn(const QString& p)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un indirizzo{};
    indirizzo.sun_family = AF_UNIX;
    const QByteArray nome = QFile::encodeName(p);
    if (s < 0 || static_cast<size_t>(nome.size()) >= sizeof indirizzo.sun_path)
        return false;
    std::memcpy(indirizzo.sun_path, nome.constData(), static_cast<size_t>(nome.size()));
    const bool fatto = ::bind(s, reinterpret_cast<sockaddr*>(&indirizzo), sizeof indirizzo) == 0;
    ::close(s);
    return fatto;
}

}   // namespace

TEST(CausaFile, WhatStandsInAFilesPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cartella = u"al suo posto c'è una cartella"_s;
    const QString speciale = u"al suo posto c'è un file speciale, non un file ordinario"_s;
    const QString collegamento = u"è un collegamento a un file che non esiste"_s;
    const struct Caso {
        const char* nome;
        std::function<bool(const QString&)> metti;
        QString alPosto;
    } casi[] = {
        {"file",
         [](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly);
         },
         {}},
        {"nothing", [](const QString&) { return true; }, {}},
        {"folder", [](const QString& p) { return QDir().mkdir(p); }, cartella},
        {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; }, speciale},
        {"socket", socketIn, speciale},
        {"dangling link", [](const QString& p) { return QFile::link(p + u".manca"_s, p); }, collegamento},
        {"link to a folder", [&dir](const QString& p) { return QFile::link(dir.path(), p); }, cartella},
    };
    int n = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString p = dir.filePath(u"f%1.mdb"_s.arg(++n));
        ASSERT_TRUE(c.metti(p));
        EXPECT_EQ(AlPostoDelFile(p), c.alPosto);
        // The system's error on it names what is there, whatever the error.
        if (!c.alPosto.isEmpty()) {
            EXPECT_EQ(CausaSistema(EISDIR, p), c.alPosto);
            EXPECT_EQ(CausaSistema(ENXIO, p), c.alPosto);
        }
        // This account (which may read and write every file) meets nothing else in its way.
        EXPECT_EQ(PermessiCondivisi::CausaFileInutilizzabile(p, true),
                  c.alPosto.isEmpty() ? QString() : u"impossibile usare il file %1: %2"_s.arg(p, c.alPosto));
    }
}

// In a child process, run as another account: why VARNEL_PROVA_PERCORSO cannot be used (VARNEL_PROVA_MODO "lettura",
// "scrittura") or made as a folder ("cartella").
TEST(FiglioCause, DISABLED_Causa)
{
    const QString p = qEnvironmentVariable("VARNEL_PROVA_PERCORSO");
    const QString modo = qEnvironmentVariable("VARNEL_PROVA_MODO");
    const QString causa = modo == u"cartella"_s ? PermessiCondivisi::CausaCartellaNonCreata(p)
                                                : PermessiCondivisi::CausaFileInutilizzabile(p, modo == u"scrittura"_s);
    std::printf("causa:%s\n", qPrintable(causa));
}

// Files and a folder of another account, as this account meets them.
TEST(CausaFile, WhatAnotherAccountIsRefused)
{
    QString perche;
    const AltroUtente altro = AltroUtente::prepara(&perche);
    if (!altro)
        GTEST_SKIP() << perche.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString chiuso = dir.filePath(u"chiuso.mdb"_s), lettura = dir.filePath(u"lettura.mdb"_s);
    const QString dentro = dir.filePath(u"riservata/dentro.mdb"_s);
    for (const auto& [file, modo] : {std::pair{chiuso, 0600}, std::pair{lettura, 0644}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(modo)), 0);
    }
    ASSERT_TRUE(QDir().mkdir(dir.filePath(u"riservata"_s)));
    {
        QFile f(dentro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(u"riservata"_s)).constData(), 0700), 0);
    const struct Caso {
        const char* nome;
        QString percorso;
        const char* modo;
        QString causa;
    } casi[] = {
        {"closed file", chiuso, "lettura", PermessiCondivisi::CausaAccessoNegato(chiuso)},
        {"file in a closed folder", dentro, "lettura", PermessiCondivisi::CausaAccessoNegato(dentro)},
        {"read only, read", lettura, "lettura", {}},
        {"read only, written", lettura, "scrittura", PermessiCondivisi::CausaScritturaNegata(lettura)},
        {"new folder", dir.filePath(u"2027"_s), "cartella",
         u"accesso negato alla cartella %1: chiedere all'ufficio di dare al gruppo degli utenti del programma "
         u"l'accesso in scrittura a questa cartella"_s.arg(dir.path())},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const EsitoFiglio figlio = EseguiFiglio(
            u"FiglioCause.DISABLED_Causa"_s,
            {{u"VARNEL_PROVA_PERCORSO"_s, c.percorso}, {u"VARNEL_PROVA_MODO"_s, QString::fromLatin1(c.modo)}},
            altro.lanciatore({u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s}), altro.programma());
        const qsizetype i = figlio.uscita.indexOf(u"causa:"_s);
        ASSERT_GE(i, 0) << figlio.uscita.toStdString();
        EXPECT_EQ(figlio.uscita.mid(i + 6).section(u'\n', 0, 0).toStdString(), c.causa.toStdString());
    }
}

// What stopped an operation that threw is said in the program's words, never the library's English; a failed call
// on a file names the file.
TEST(CausaEccezione, SaysWhatStoppedTheOperationInItalian)
{
    QTemporaryDir dir;
    const QString manca = QDir(dir.path()).filePath(u"manca/file.zdt"_s);
    const struct {
        const char* caso;
        std::function<void()> lancia;
        QString detto;
    } casi[] = {
        {"no memory", [] { throw std::bad_alloc(); }, u"memoria del computer insufficiente"_s},
        {"a file operation",
         [&] { std::filesystem::copy_file(manca.toStdString(), (manca + u".copia"_s).toStdString()); },
         u"file %1: la cartella non esiste"_s.arg(QDir::toNativeSeparators(manca))},
        {"a system call", [] { throw std::system_error(EACCES, std::generic_category(), "open"); },
         u"accesso negato"_s},
        {"any other", [] { throw std::runtime_error("vector::_M_range_check"); }, u"errore interno del programma"_s},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        try {
            c.lancia();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& e) {
            EXPECT_EQ(CausaEccezione(e).toStdString(), c.detto.toStdString());
        }
    }
}
