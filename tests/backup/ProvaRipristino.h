#pragma once

// The fixtures of the backup set and restore tests: a program folder with employer 1 and its archives, a backup
// folder, and the steps of a restore as the driver and a start run them.

#include "backup/Compressione.h"
#include "backup/CopieRiserva.h"
#include "backup/OperazioniArchivi.h"
#include "backup/PreparazioneCopia.h"
#include "backup/RipristinoArchivi.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "platform/PuntiControllo.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/Figlio.h"
#include "support/ImprontaArchivio.h"
#include "support/ProgressoFinto.h"
#include "support/PresaProva.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

inline void scrivi(const QString& percorso, const QByteArray& byte)
{
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << percorso.toStdString();
    f.write(byte);
}

inline QStringList fileIn(const QString& cartella)
{
    return QDir(cartella).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

class InsiemeCopiaTest : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        ApriConnessioneErog(-1);
        ASSERT_TRUE(cnErog.aperta());
        copie = percorso(u"copie"_s);
        QDir().mkpath(copie);
        CreaCartelleBackup();
        stato.CodErogElab = 1;
        stato.Scelte.percorso[0] = copie;
        stato.Scelte.tipoCopia = 1;
        stato.Scelte.genereCopia = 2;
        Fake::orologio().ora = QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0));
    }
    void TearDown() override
    {
        ApriConnessioneErog(0);
        AmbienteProgramma::TearDown();
    }

    QString dati(const QString& nome) const { return QDir(dirDati()).filePath(nome); }
    // An entry's work copy in the run's folder.
    QString lavoro(const QString& voce) const { return PercorsoCopiaLavoro(stato, voce); }

    void aggiungiArchivi(std::initializer_list<short> numeri)
    {
        for (short n : numeri)
            ASSERT_TRUE(CopiaModelloProva(1, n)) << n;
    }

    void lavoratori(const QString& archivio04, int quanti)
    {
        Connessione cn = ApriConnessione(archivio04);
        for (int i = 1; i <= quanti; ++i)
            ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, cogd, Flst) VALUES (?, ?, -1)"_s,
                                  {100 + i, u"Rossi %1"_s.arg(i)}));
        if (GetADOrs(u"SELECT * FROM ControlloStato"_s, cn)->vuoto())
            ASSERT_TRUE(cn.esegui(u"INSERT INTO ControlloStato (F1, F5, F9, F10) VALUES (0, -1, -1, 0)"_s));
        else
            ASSERT_TRUE(cn.esegui(u"UPDATE ControlloStato SET F1 = 0, F5 = -1, F9 = -1, F10 = 0"_s));
        cn.chiudi();
    }

    QVariantList controllo(const QString& archivio04)
    {
        Connessione cn = ApriConnessione(archivio04);
        auto rs = GetADOrs(u"SELECT F1, F5, F9, F10 FROM ControlloStato"_s, cn);
        QVariantList out;
        if (!rs->vuoto())
            for (int i = 0; i < 4; ++i)
                out << rs->valore(0, i).toInt();
        cn.chiudi();
        return out;
    }

    int conta(const Connessione& cn, const QString& sql) { return GetADOrs(sql, cn)->valore(0, 0).toInt(); }

    // Rows of the employer in the three tables that travel with AnaErog.
    void righeErogante(int nRiep, int nNumeri, int nMemo)
    {
        for (int i = 1; i <= nRiep; ++i)
            ASSERT_TRUE(cnErog.esegui(u"INSERT INTO RiepINAILnew (NumCed, Codice) VALUES (?, 1)"_s, {i}));
        for (int i = 1; i <= nNumeri; ++i)
            ASSERT_TRUE(cnErog.esegui(u"INSERT INTO NumeriLibroUnico (Numced, Codice) VALUES (?, 1)"_s, {i}));
        for (int i = 1; i <= nMemo; ++i)
            ASSERT_TRUE(cnErog.esegui(u"INSERT INTO MemoEMENS (Codice) VALUES (1)"_s));
    }

    // The chain of a backup up to the compression.
    bool preparaEComprimi()
    {
        return PreparaFiles(ctx, 1) && CompattaFiles(ctx) && PreparaCopia(ctx, 1) && ComprimiFiles(ctx, 0);
    }

    StatoOperazioniArchivi stato;
    ProgressoFinto progresso;
    ContestoOperazione ctx{stato, progresso};
    QString copie;
};

// Every file of the data folder by its schema and rows (the archives) or its bytes (the rest), without the
// restore's markers and SQLite's journals (a writer killed before its first sync leaves one that is not hot).
// Only the files whose name starts with `prefisso`, when given: another program may hold the others.
inline QMap<QString, QString> contenutiDati(const QString& cartella, const QString& prefisso = {})
{
    QMap<QString, QString> out;
    for (const QString& f : QDir(cartella).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!f.startsWith(prefisso))
            continue;
        // The employers' marks (.Erogante-NNN.lck) stay in the folder as every program leaves them.
        if (f.startsWith(u"RipristinoInCorso"_s) || f.endsWith(u"-journal"_s)
            || (f.startsWith(u'.') && f.endsWith(u".lck"_s))
            || (f.startsWith(u"Ripristino-"_s) && f.endsWith(u".lock"_s)))
            continue;
        const QString p = QDir(cartella).filePath(f);
        out.insert(f,
                   f.endsWith(u".mdb"_s, Qt::CaseInsensitive)
                       ? impronta(p)
                       : QString::fromLatin1(QCryptographicHash::hash(contenuto(p), QCryptographicHash::Sha1).toHex()));
    }
    return out;
}

// Every file and folder under `radice` (links not followed) with its bytes: what a start must leave as it is.
inline QMap<QString, QByteArray> ogniFile(const QString& radice)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(radice, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        const QString nome = QDir(radice).relativeFilePath(f.filePath());
        if (f.isSymLink())
            out.insert(nome, "-> " + QFile::encodeName(f.symLinkTarget()));
        else if (f.isDir())
            out.insert(nome, "<cartella>");
        else
            out.insert(nome, QCryptographicHash::hash(contenuto(f.filePath()), QCryptographicHash::Sha1).toHex());
    }
    return out;
}

inline QString rags(const QString& archErog)
{
    Connessione erog = ApriConnessione(archErog);
    const QString r = GetADOrs(u"SELECT Rags FROM AnaErog WHERE Codice = 1"_s, erog)->valore(0, 0).toString();
    erog.chiudi();
    return r;
}

class RipristinoTest : public InsiemeCopiaTest {
protected:
    void SetUp() override
    {
        InsiemeCopiaTest::SetUp();
        aggiungiArchivi({9});
        lavoratori(dati(u"001ARC04.mdb"_s), 4);
        ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET Rags = 'Alfa' WHERE Codice = 1"_s));
        righeErogante(2, 2, 1);
    }

    // A set of employer 1 in the backup folder; the work copies kept as `attesi`.
    void faiInsieme()
    {
        ASSERT_TRUE(preparaEComprimi());
        attesi.clear();
        for (const QString& v : std::as_const(stato.ListaFile)) {
            if (v.endsWith(u"01"_s))
                continue;
            if (QFile::exists(lavoro(v)))
                attesi.insert(v + u".mdb"_s, contenuto(lavoro(v)));
        }
        for (const QString& f : FileCome(CartellaZipFiles(), u"001ARC.*\\.zdt"_s))
            ASSERT_TRUE(CopiaSicura(QDir(CartellaZipFiles()).filePath(f), QDir(copie).filePath(f)));
        // The run's folder goes, as the driver lets it go after the employer's steps.
        stato.Lavoro.reset();
        stato.Scelte.tipoCopia = 5;
    }

    bool ripristina(int modo = 1)
    {
        if (modo == 3)
            stato.ListaFile = QStringList{u"001ARC09"_s};
        else if (!PreparaFiles(ctx, 2) || !CopiaFiles(ctx, 2))
            return false;
        // The restore ends as the driver ends it once its archive check is over.
        const bool ok = ComprimiFiles(ctx, modo);
        if (ok)
            ConcludiControlloRipristino(stato.CodErogElab);
        return ok;
    }

    // As a start does: interrupted restores undone, complete ones ended with their archive check. How many
    // were undone.
    int avvioSuccessivo(QList<int>* completatiVisti = nullptr)
    {
        QList<int> completati;
        const int annullati = AnnullaRipristiniInterrotti(dirDati(), &completati);
        if (!completati.isEmpty()) {
            const bool aperta = cnErog.aperta();
            ApriConnessioniGEN(-1);
            if (!aperta)
                ApriConnessioneErog(-1);
            for (const int cod : std::as_const(completati))
                EXPECT_TRUE(ConcludiRipristinoCompletato(cod)) << Fake::messaggi().ultimo().toStdString();
            ApriConnessioniGEN(0);
            if (!aperta)
                ApriConnessioneErog(0);
        }
        if (completatiVisti)
            *completatiVisti = completati;
        return annullati;
    }

    // The restore of employer 1 from the set by another process, of another program folder when given, that
    // kills itself at `punto` ("name:n").
    EsitoFiglio ripristinoUcciso(const QString& punto, const QString& programma = {})
    {
        return EseguiFiglio(u"FiglioRipristino.DISABLED_Ripristina"_s,
                            {{u"VARNEL_PROVA_PUNTO"_s, punto},
                             {u"VARNEL_PROVA_PROGRAMMA"_s, programma.isEmpty() ? cartellaProgramma() : programma},
                             {u"VARNEL_PROVA_DATI"_s, dirDati()},
                             {u"VARNEL_PROVA_COPIE"_s, copie},
                             {u"TMPDIR"_s, radice()}});
    }

    // Every file of the data folder with its bytes, the employers database by its rows.
    QMap<QString, QByteArray> fotografia()
    {
        QMap<QString, QByteArray> out;
        for (const QString& f : fileIn(dirDati()))
            out.insert(
                f, QCryptographicHash::hash(f == u"ArchErog.mdb"_s ? impronta(dati(f)).toUtf8() : contenuto(dati(f)),
                                            QCryptographicHash::Sha1)
                       .toHex());
        return out;
    }

    // Employer 1 changed since the set (archives 04 and 09, its row): what an undo must give back.
    void cambiaDopoInsieme()
    {
        Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"UPDATE AnaDP SET cogd = 'Cambiato' WHERE CodDipendente = 101"_s));
        cn.chiudi();
        cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Dopo (x)"_s));
        cn.chiudi();
        ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET Rags = 'Beta' WHERE Codice = 1"_s));
    }

    // The schema and rows of a member of the set, as `attesi` holds it.
    QString improntaAttesa(const QString& nome)
    {
        scrivi(percorso(u"atteso-"_s + nome), attesi.value(nome));
        return impronta(percorso(u"atteso-"_s + nome));
    }

    QMap<QString, QByteArray> attesi;
};

// In a child process: the employer's set in the backup folder `copie` put back as the driver does it, up to the end
// of the decompression step (its archive check is the caller's).
inline bool RipristinaInsiemeErogante(int codice, const QString& copie)
{
    StatoOperazioniArchivi stato;
    ProgressoFinto progresso;
    ContestoOperazione ctx{stato, progresso};
    stato.CodErogElab = codice;
    stato.Scelte.percorso[0] = copie;
    stato.Scelte.tipoCopia = 5;
    stato.Scelte.genereCopia = 2;
    if (!PreparaFiles(ctx, 2) || !CopiaFiles(ctx, 2)) {
        ADD_FAILURE() << "the set was not copied into ZipFiles";
        return false;
    }
    return ComprimiFiles(ctx, 1);
}

inline bool RipristinaInsiemeErogante1(const QString& copie) { return RipristinaInsiemeErogante(1, copie); }
