// The month's Libro Unico print run and the blank attendance sheet, on a generated program folder with two
// employers (the sheet models replaced by a two-line stand-in where the page file is compared).

#include "printing/Anteprima.h"
#include "printing/CEDLibroUnico.h"
#include "printing/StampaFoglioBianco.h"
#include "printing/StampaLibroUnico.h"

#include "FixtureLibroUnico.h"
#include "data/AttesaArchivi.h"
#include "data/Utilita.h"
#include "platform/CausaSistema.h"
#include "support/ArchivioDanneggiato.h"
#include "support/AvanzamentoFinto.h"
#include "support/PresaProva.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>

#include <cerrno>
#include <functional>

#include <sqlite3.h>

using namespace LibroUnicoProva;

class StampaLibroUnico_ : public ArchiviLibroUnico {
protected:
    void SetUp() override
    {
        ArchiviLibroUnico::SetUp();
        modelliVeri(false);
        cnErog = GetADOcn(QDir(dirDati()).filePath(u"ArchErog.mdb"_s));
        cnTMP = GetADOcn(QDir(cartellaProgramma()).filePath(u"KovTMP.mdb"_s));

        esegui(u"ArchErog.mdb"_s, u"UPDATE AnaErog SET Rags = 'PRIMA SRL' WHERE Codice = 1"_s);
        esegui(4, u"DELETE FROM AnaDP"_s);
        esegui(4, u"DELETE FROM TabCauPre"_s);
        causale(5, u"FERIE"_s);
        lavoratore(1, 1, u"VERDI"_s);
        lavoratore(1, 2, u"NERI"_s);
        lavoratore(1, 3, u"BIANCHI"_s);
        lavoratore(1, 4, u"ROSSI"_s);
        presenza(u"03/2009"_s, 1, 5, {{2, u"8"_s}}, 8, 1);
        presenza(u"03/2009"_s, 2, 5, {{3, u"4"_s}}, 4, 1);
        presenza(u"03/2009"_s, 3, 5, {{4, u"2"_s}}, 2, 1);
        presenza(u"03/2009"_s, 4, 5, {{5, u"0"_s}}, 0, 0);   // no positive total: no sheet
        presenza(u"04/2009"_s, 1, 5, {{6, u"7"_s}}, 7, 1);

        esegui(u"ArchErog.mdb"_s, u"INSERT INTO AnaErog (Codice, Rags) VALUES (2, 'SECONDA SPA')"_s);
        ASSERT_TRUE(CreaArchiviProva(2));
        ASSERT_TRUE(QFile::copy(QDir(cartellaProgramma()).filePath(Catalogo::ModelloArchivio(9)),
                                PercorsoArchivio(2, 9)));
        eseguiErogante(2, 4, u"DELETE FROM AnaDP"_s);
        eseguiErogante(2, 4, u"DELETE FROM TabCauPre"_s);
        causale(5, u"FERIE"_s, {}, 2);
        lavoratore(2, 1, u"GIALLI"_s);
        lavoratore(2, 2, u"VIOLA"_s);
        presenza(u"03/2009"_s, 1, 5, {{2, u"8"_s}}, 8, 1, 2);
        presenza(u"03/2009"_s, 2, 5, {{2, u"8"_s}}, 8, 1, 2);
    }

    void TearDown() override
    {
        cnErog = Connessione();
        cnTMP = Connessione();
        ArchiviLibroUnico::TearDown();
    }

    void lavoratore(int erogante, int codice, const QString& cognome) const
    {
        eseguiErogante(erogante, 4, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (?, ?, 'LUCA')"_s,
                       {codice, cognome});
    }

    // Runs the print on a job of the landscape sheet and returns the page file.
    QByteArray stampa(const QString& eroganti, const QString& dipendenti, const QString& periodo = u"3/2009"_s)
    {
        EXPECT_TRUE(InizializzaStampa(104));
        StampaLibroUnico(eroganti, dipendenti, periodo, &avanzamento);
        return paginaFile();
    }

    // The workers whose sheets the page file holds, in order, as "employer/surname".
    static QStringList Fogli(const QByteArray& pagina)
    {
        QStringList fogli;
        QString erogante;
        for (const Blocco& b : Blocchi(pagina)) {
            if (b.testo.endsWith(u" SRL"_s) || b.testo.endsWith(u" SPA"_s))
                erogante = b.testo.section(u' ', 0, 0);
            else if (b.testo.endsWith(u" LUCA"_s))
                fogli << erogante + u'/' + b.testo.section(u' ', 0, 0);
        }
        return fogli;
    }

    AvanzamentoFinto avanzamento;
    Anteprime anteprime;
};

TEST_F(StampaLibroUnico_, AOneDigitMonthPrintsTheRowsOfItsTwoDigitKey)
{
    const QByteArray pagina = stampa(u"001"_s, u"00001"_s);
    EXPECT_EQ(Fogli(pagina), QStringList{u"PRIMA/VERDI"_s});
    EXPECT_TRUE(Testo(pagina).contains(u"MARZO 2009"_s));
    // Day 2 holds the March row's 8, not the April row's 7 of day 6.
    EXPECT_TRUE(Testo(pagina).contains(u"8,00"_s));
    EXPECT_FALSE(Testo(pagina).contains(u"7,00"_s));
    EXPECT_EQ(anteprime.pagine, QList<int>{1});
    EXPECT_EQ(anteprime.tipi, QList<short>{104});
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(StampaLibroUnico_, OneEmployerPrintsTheSelectionOnceEachInTheOrderOfDefinition10)
{
    // One level: DP101 of the workers, then the name.
    Connessione tab = cn(QDir(cartellaProgramma()).filePath(u"TirvoTab.mdb"_s));
    ASSERT_TRUE(tab.esegui(u"INSERT OR REPLACE INTO TabOEPar (Nuri, NumDP) VALUES (99, 101)"_s));
    esegui(4, u"UPDATE TabOrdEla SET Liv1 = 99 WHERE Nuri = 10"_s);
    for (const auto& [codice, valore] : {std::pair{1, u"C"_s}, {2, u"A"_s}, {3, u"B"_s}}) {
        esegui(5, u"DELETE FROM CodiciDP WHERE CodDipendente = ?"_s, {codice});
        esegui(5, u"INSERT INTO CodiciDP (CodDipendente, DP101) VALUES (?, ?)"_s, {codice, valore});
    }

    const QByteArray pagina = stampa(u"001"_s, u"00001000030000100004"_s);
    EXPECT_EQ(Fogli(pagina), (QStringList{u"PRIMA/BIANCHI"_s, u"PRIMA/VERDI"_s}));
    EXPECT_EQ(anteprime.pagine, QList<int>{2});
    // Three workers ordered, bar "P" at the list's length + 1.
    EXPECT_EQ(avanzamento.eventi, (QStringList{u"init 1 LIBRO UNICO 0"_s, u"P 4 0"_s, u"chiudi"_s}));
    EXPECT_EQ(avanzamento.barraE, 1);
    EXPECT_EQ(avanzamento.barraP, 3);
}

TEST_F(StampaLibroUnico_, SeveralEmployersPrintEveryWorkerOfEachWhateverTheSelection)
{
    const QByteArray pagina = stampa(u"001002"_s, u"00001"_s);
    // Definition 10 as shipped: by name.
    EXPECT_EQ(Fogli(pagina), (QStringList{u"PRIMA/BIANCHI"_s, u"PRIMA/NERI"_s, u"PRIMA/VERDI"_s,
                                          u"SECONDA/GIALLI"_s, u"SECONDA/VIOLA"_s}));
    EXPECT_EQ(anteprime.pagine, QList<int>{5});
    EXPECT_EQ(avanzamento.barraE, 2);
}

TEST_F(StampaLibroUnico_, AnEmployerMissingFromTheEmployersIsSkippedWithoutAMessage)
{
    // Two employers in the list: every worker of the one that exists.
    const QByteArray pagina = stampa(u"007001"_s, u"00001"_s);
    EXPECT_EQ(Fogli(pagina), (QStringList{u"PRIMA/BIANCHI"_s, u"PRIMA/NERI"_s, u"PRIMA/VERDI"_s}));
    EXPECT_EQ(avanzamento.barraE, 2);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();

    // Only the missing one: nothing printed, the engine says there is no page (once the progress window is
    // gone), no preview.
    avanzamento = AvanzamentoFinto();
    bool chiusa = false;
    Fake::messaggi().alMostrare = [this, &chiusa](const Servizi::Messaggio&) {
        chiusa = avanzamento.eventi.contains(u"chiudi"_s);
    };
    EXPECT_TRUE(stampa(u"007"_s, u"00001"_s).isEmpty());
    EXPECT_TRUE(chiusa);
    EXPECT_EQ(avanzamento.barraE, 1);
    EXPECT_EQ(avanzamento.eventi, (QStringList{u"init 1 LIBRO UNICO 0"_s, u"chiudi"_s}));
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Non ci sono pagine da stampare!"_s});
    EXPECT_EQ(anteprime.pagine, QList<int>{3});
}

TEST_F(StampaLibroUnico_, AWorkerWithoutAPositiveTotalGetsNoPageAndTheRunGoesOn)
{
    const QByteArray pagina = stampa(u"001"_s, u"000040000200003"_s);
    EXPECT_EQ(Fogli(pagina), (QStringList{u"PRIMA/BIANCHI"_s, u"PRIMA/NERI"_s}));
    EXPECT_EQ(avanzamento.barraP, 3);
}

TEST_F(StampaLibroUnico_, AFailureMidRunShowsTheErrorBoxAndLeavesNothingOpen)
{
    ASSERT_TRUE(QFile::remove(PercorsoArchivio(2, 5)));
    // The run's error box comes once its progress window is gone.
    QList<bool> chiusa;
    Fake::messaggi().alMostrare = [this, &chiusa](const Servizi::Messaggio&) {
        chiusa << avanzamento.eventi.contains(u"chiudi"_s);
    };
    stampa(u"001002"_s, u"00001"_s);
    EXPECT_EQ(chiusa, (QList<bool>{false, true}));
    const QStringList testi = Fake::messaggi().testi();
    ASSERT_EQ(testi.size(), 2);
    EXPECT_TRUE(testi[0].startsWith(u"Error "_s) && testi[0].contains(u"GetADOcn"_s)) << testi[0].toStdString();
    EXPECT_TRUE(testi[1].startsWith(u"Errore: "_s)) << testi[1].toStdString();
    EXPECT_EQ(Fake::messaggi().mostrati[1].icona, Servizi::Icona::Critico);
    EXPECT_EQ(avanzamento.eventi.last(), u"chiudi"_s);
    EXPECT_TRUE(anteprime.pagine.isEmpty());
    for (const int erogante : {1, 2})
        for (const int archivio : {4, 5, 9})
            EXPECT_EQ(ConnessioniAperteSu(PercorsoArchivio(erogante, archivio)), 0) << erogante << " " << archivio;
    EXPECT_EQ(ConnessioniAperteSu(QDir(dirDati()).filePath(u"ArchSet.mdb"_s)), 0);
}

// Employer 1's attendance archive damaged: where SQLite meets the damage his sheets are refused in one box for the
// run, and the preview shows employer 2's; a run of employer 1 alone ends with that box, and the file is as it was.
class LibroUnicoPresenzeDanneggiate : public StampaLibroUnico_,
                                      public ::testing::WithParamInterface<ArchivioDanneggiato::Caso> {};

INSTANTIATE_TEST_SUITE_P(Danni, LibroUnicoPresenzeDanneggiate, ::testing::ValuesIn(ArchivioDanneggiato::Casi),
                         ArchivioDanneggiato::Nome);

TEST_P(LibroUnicoPresenzeDanneggiate, OneBoxForTheDamagedEmployerAndThePreviewOfTheOthers)
{
    const QString archivio = PercorsoArchivio(1, 9);
    ArchivioDanneggiato::ConRighe(archivio);
    ArchivioDanneggiato::Danneggia(archivio, GetParam().danno);
    QFile f(archivio);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray prima = f.readAll();
    f.close();
    const bool incontrato = GetParam().allApertura();
    const QStringList parole = incontrato ? QStringList{TestoArchivioPresenzeDanneggiato(archivio)} : QStringList{};
    const QStringList primo{u"PRIMA/BIANCHI"_s, u"PRIMA/NERI"_s, u"PRIMA/VERDI"_s};
    const QStringList secondo{u"SECONDA/GIALLI"_s, u"SECONDA/VIOLA"_s};

    EXPECT_EQ(Fogli(stampa(u"001002"_s, u"00001"_s)), incontrato ? secondo : primo + secondo);
    EXPECT_EQ(Fake::messaggi().testi(), parole);
    EXPECT_EQ(anteprime.pagine, QList<int>{incontrato ? 2 : 5});

    Fake::messaggi().mostrati.clear();
    anteprime.pagine.clear();
    EXPECT_EQ(Fogli(stampa(u"001"_s, u"00001"_s)), incontrato ? QStringList{} : QStringList{u"PRIMA/VERDI"_s});
    EXPECT_EQ(Fake::messaggi().testi(), parole);
    // No preview at all when the only employer was refused; an empty list is not compared (Qt 6.4 hands memcmp a
    // null pointer for it).
    if (incontrato)
        EXPECT_TRUE(anteprime.pagine.isEmpty());
    else
        EXPECT_EQ(anteprime.pagine, QList<int>{1});
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prima);
}

TEST_F(StampaLibroUnico_, TheTwoWorkerRunWritesItsCheckedInPageFile)
{
    ConfrontaConAtteso(u"stampa_due_lavoratori"_s, stampa(u"001"_s, u"0000100002"_s));
}

// --- Blank sheet --------------------------------------------------------------------------------------------------

class FoglioBianco : public StampaLibroUnico_ {
protected:
    void SetUp() override
    {
        StampaLibroUnico_::SetUp();
        modelliVeri(true);
        cnARC04 = GetADOcn(PercorsoArchivio(1, 4));
    }
    void TearDown() override
    {
        cnARC04 = Connessione();
        StampaLibroUnico_::TearDown();
    }

    static QByteArray Modello(const QString& nome)
    {
        QFile f(QDir(Stampa::CartellaModelli()).filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    void globSetup(const QString& sql) const { esegui(u"ArchSet.mdb"_s, sql); }
};

namespace {

// The texts of a page file's blocks, in order.
QStringList TestiBlocchi(const QByteArray& pagina)
{
    QStringList testi;
    for (const Blocco& b : Blocchi(pagina))
        testi << b.testo;
    return testi;
}

// The day numbers of a sheet without a month, 1 to 31.
QStringList NumeriGiorni()
{
    QStringList n;
    for (int d = 1; d <= 31; ++d)
        n << QString::number(d);
    return n;
}

} // namespace

TEST_F(FoglioBianco, WithoutTheLegendItIsTheModelTheDayNumbersAndTheEndOfPage)
{
    struct Caso {
        const char* nome;
        QString sql;
        short tipo;
    };
    const QList<Caso> casi = {
        {"o6 set", u"UPDATE GlobSetup SET o6 = -1"_s, 103},
        {"o6 clear", u"UPDATE GlobSetup SET o6 = 0"_s, 104},
        {"o6 Null", u"UPDATE GlobSetup SET o6 = NULL"_s, 104},
        {"no row", u"DELETE FROM GlobSetup"_s, 104},
    };
    for (const Caso& c : casi) {
        globSetup(c.sql);
        MenuStampaFoglioBianco(false);
        const QByteArray modello = Modello(c.tipo == 103 ? u"Presenze01.Lay"_s : u"Presenze02.Lay"_s);
        ASSERT_FALSE(modello.isEmpty());
        QByteArray atteso = modello;
        if (!atteso.endsWith("\r\n"))
            atteso += "\r\n";
        // After the model only the day numbers, each centred in its day's column, and the end of the page.
        const QByteArray pagina = paginaFile();
        ASSERT_TRUE(pagina.startsWith(atteso)) << c.nome;
        EXPECT_TRUE(pagina.endsWith("\r\n#endpage\r\n")) << c.nome;
        const QList<Blocco> numeri = Blocchi(pagina.mid(atteso.size()));
        EXPECT_EQ(TestiBlocchi(pagina.mid(atteso.size())), NumeriGiorni()) << c.nome;
        for (int d = 1; d <= numeri.size(); ++d) {
            const Blocco& n = numeri[d - 1];
            EXPECT_EQ(n.parola, Parola::TxtC);
            EXPECT_EQ(n.font + n.dimensione + n.grassetto, u"Arial60"_s);
            const double larghezza = CaratteriStampa::Larghezza(FontStampa{n.font, 6, false}, n.testo);
            EXPECT_NEAR(Twips(n.x) + larghezza / 2, (10.1 + 3 * d) * 144, 1.0) << d;
        }
        EXPECT_EQ(LavoroCorrente().TipoStampa, c.tipo) << c.nome;
    }
    EXPECT_EQ(anteprime.pagine, (QList<int>{1, 1, 1, 1}));
    EXPECT_EQ(anteprime.tipi, (QList<short>{103, 104, 104, 104}));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(FoglioBianco, TheLegendListsOnlyTheReasonsMarkedPrintable)
{
    modelliVeri(false);   // the page holds only what the legend writes
    causale(9, u"PERMESSO"_s, u"X"_s);
    causale(12, u"ORE ORDINARIE"_s);
    MenuStampaFoglioBianco(true, 1);
    EXPECT_EQ(TestiBlocchi(paginaFile()),
              NumeriGiorni() + (QStringList{u"5"_s, u"FERIE"_s, u"12"_s, u"ORE ORDINARIE"_s}));

    // Every reason kept off the sheet: no legend entry, the page as without the legend.
    esegui(4, u"UPDATE TabCauPre SET Stampa = 'X'"_s);
    MenuStampaFoglioBianco(true, 1);
    const QByteArray pagina = paginaFile();
    EXPECT_EQ(TestiBlocchi(pagina), NumeriGiorni());
    EXPECT_TRUE(pagina.startsWith("#startpage\r\n#PRORLandscape\r\n"));
    EXPECT_TRUE(pagina.endsWith("\r\n#endpage\r\n"));
    EXPECT_EQ(anteprime.pagine, (QList<int>{1, 1}));
}

TEST_F(FoglioBianco, FailuresShowTheErrorBoxAndNoPreview)
{
    // The settings unreadable.
    globSetup(u"DROP TABLE GlobSetup"_s);
    MenuStampaFoglioBianco(false);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << Fake::messaggi().ultimo().toStdString();

    // The reason table unreadable.
    esegui(4, u"DROP TABLE TabCauPre"_s);
    Fake::messaggi().mostrati.clear();
    globSetup(u"CREATE TABLE GlobSetup (sn3 FLOAT, sn4 FLOAT, sn5 FLOAT, o6 BOOLEAN)"_s);
    MenuStampaFoglioBianco(true, 1);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    // The archive without the table named in the program's words.
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: 1 - Istruzione non eseguita sull'archivio "_s)
                && Fake::messaggi().ultimo().contains(
                    u"001ARC04.mdb: l'archivio non ha la struttura che il programma si aspetta"_s))
        << Fake::messaggi().ultimo().toStdString();

    // The model missing: the engine's message.
    Fake::messaggi().mostrati.clear();
    ASSERT_TRUE(QFile::remove(QDir(Stampa::CartellaModelli()).filePath(u"Presenze02.Lay"_s)));
    MenuStampaFoglioBianco(false);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Modello di stampa non trovato"_s))
        << Fake::messaggi().ultimo().toStdString();
    EXPECT_TRUE(anteprime.pagine.isEmpty());
}

// --- Official numbering -------------------------------------------------------------------------------------------

namespace {

// A progress window that lets a test act before a worker's sheet (bar "P" steps once per worker).
struct AvanzamentoConPasso final : Avanzamento {
    void init(qint32, const QString&, short) override {}
    void incBar(QChar barra, int) override
    {
        if (barra == u'P' && prima)
            prima(++lavoratore);
    }
    void impostaBarraP(int, int) override {}
    void chiudi() override {}
    std::function<void(int)> prima;
    int lavoratore = 0;
};

// The page file with the stamp's work-file path (a new name in every job) as a fixed mark.
QByteArray SenzaPercorsiImmagine(QByteArray pagina, QStringList* percorsi = nullptr)
{
    QList<QByteArray> righe = pagina.split('\n');
    for (qsizetype i = 0; i + 1 < righe.size(); ++i)
        if (righe[i].trimmed() == "#img") {
            if (percorsi)
                *percorsi << QString::fromUtf8(righe[i + 1].trimmed());
            righe[i + 1] = "<bollino>\r";
        }
    return righe.join('\n');
}

} // namespace

class NumerazioneLibroUnico_ : public StampaLibroUnico_ {
protected:
    void SetUp() override
    {
        StampaLibroUnico_::SetUp();
        NumerazioneLibroUnico& n = numerazione();
        n = NumerazioneLibroUnico{};
        n.NumerazioneUfficiale = true;
        n.Bollino = QImage(20, 20, QImage::Format_RGB32);
        n.Bollino.fill(Qt::red);
        n.DataStampaUfficiale = u"14/12/2026"_s;
        n.CodSedeUfficiale = u"MI'01"_s;
        esegui(4, u"UPDATE AnaDP SET pvla = 'MI' WHERE CodDipendente = 1"_s);
        esegui(5, u"DELETE FROM NumDP01 WHERE CodDipendente = 1"_s);
        esegui(5, u"INSERT INTO NumDP01 (CodDipendente, DP468) VALUES (1, 3)"_s);
    }
    void TearDown() override
    {
        numerazione() = NumerazioneLibroUnico{};
        StampaLibroUnico_::TearDown();
    }

    static NumerazioneLibroUnico& numerazione() { return NumerazioneLibroUnico::Programma(); }

    // The numbers printed, in order.
    static QStringList Numeri(const QByteArray& pagina)
    {
        QStringList numeri;
        for (const Blocco& b : Blocchi(pagina))
            if (b.testo.startsWith(u"N. "_s))
                numeri << b.testo;
        return numeri;
    }

    // The records of the work table, one text per row in key order.
    QStringList Record() const
    {
        auto rs = GetADOrs(u"SELECT NumCed, Codice, Periodo, Data, Tipo, CodSede, Prov, Filiale, CodPercipiente "
                           u"FROM RiepINAILNewtmp ORDER BY NumCed"_s,
                           cn(QDir(cartellaProgramma()).filePath(u"KovTMP.mdb"_s)));
        EXPECT_TRUE(rs);
        QStringList righe;
        for (int r = 0; rs && r < rs->conteggio(); ++r) {
            QStringList campi;
            for (int c = 0; c < 9; ++c) {
                const Valore v = rs->valore(r, c);
                campi << (v.isNull() ? u"<Null>"_s : v.toString());
            }
            righe << campi.join(u'|');
        }
        return righe;
    }
};

TEST_F(NumerazioneLibroUnico_, WithTheModeOffOrNoStampASheetCarriesNoNumberAndLeavesNoRecord)
{
    for (const bool modo : {false, true}) {
        numerazione().NumerazioneUfficiale = modo;
        numerazione().Bollino = modo ? QImage() : numerazione().Bollino;
        numerazione().DataStampaUfficiale = u"non una data"_s;   // not looked at either
        SCOPED_TRACE(modo);
        ConfrontaConAtteso(u"stampa_due_lavoratori"_s, stampa(u"001"_s, u"0000100002"_s));
        EXPECT_TRUE(Record().isEmpty());
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    }
}

TEST_F(NumerazioneLibroUnico_, NumbersGoOnAcrossEmployersRunsAndARestart)
{
    QStringList percorsi;
    const QByteArray prima = SenzaPercorsiImmagine(stampa(u"001002"_s, u"00001"_s), &percorsi);
    ConfrontaConAtteso(u"numerazione_due_eroganti"_s, prima);
    EXPECT_EQ(Fogli(prima), (QStringList{u"PRIMA/BIANCHI"_s, u"PRIMA/NERI"_s, u"PRIMA/VERDI"_s,
                                         u"SECONDA/GIALLI"_s, u"SECONDA/VIOLA"_s}));
    EXPECT_EQ(Numeri(prima), (QStringList{u"N. 0000000"_s, u"N. 0000001"_s, u"N. 0000002"_s, u"N. 0000003"_s,
                                          u"N. 0000004"_s}));
    // The stamp is saved once per employer.
    ASSERT_EQ(percorsi.size(), 5);
    EXPECT_EQ(QSet<QString>(percorsi.begin(), percorsi.begin() + 3).size(), 1);
    EXPECT_EQ(percorsi[3], percorsi[4]);
    EXPECT_NE(percorsi[0], percorsi[3]);

    // Every column of a record: VERDI of employer 1 is the third sheet.
    const QStringList record = Record();
    ASSERT_EQ(record.size(), 5);
    EXPECT_EQ(record[2], u"2|1||2026-12-14|4|MI'01|MI|3|1"_s);
    EXPECT_EQ(record[0], u"0|1||2026-12-14|4|MI'01||0|3"_s) << "a Null pvla is stored empty";
    EXPECT_EQ(record[4], u"4|2||2026-12-14|4|MI'01||0|2"_s);
    EXPECT_EQ(anteprime.pagine, QList<int>{5});

    // A second run goes on.
    EXPECT_EQ(Numeri(stampa(u"001"_s, u"00001"_s)), QStringList{u"N. 0000005"_s});
    EXPECT_EQ(numerazione().RiepilogoNumerazione.size(), 1);
    EXPECT_EQ(numerazione().RiepilogoNumerazione.last().NumCed, 5);
    EXPECT_TRUE(numerazione().RiepilogoNumerazione.last().Periodo.isEmpty());

    // A new numbering state, as after a restart, goes on from the stored records instead of overwriting them.
    const NumerazioneLibroUnico vecchia = numerazione();
    numerazione() = NumerazioneLibroUnico{};
    numerazione().NumerazioneUfficiale = true;
    numerazione().Bollino = vecchia.Bollino;
    numerazione().DataStampaUfficiale = vecchia.DataStampaUfficiale;
    EXPECT_EQ(Numeri(stampa(u"001"_s, u"00002"_s)), QStringList{u"N. 0000006"_s});
    EXPECT_EQ(Record().size(), 7);
    EXPECT_EQ(Record()[2], record[2]);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

struct CasoAutorizzazione {
    const char* caso;
    const char* numero;
    const char* data;
    const char* riga;   // the authorisation line, "" for none
};

class AutorizzazioneNumerazione : public NumerazioneLibroUnico_,
                                  public ::testing::WithParamInterface<CasoAutorizzazione> {};

TEST_P(AutorizzazioneNumerazione, PrintsTheAuthorisationLine)
{
    const CasoAutorizzazione& c = GetParam();
    impostazione(AutorizzazioniLibroUnico::ChiaveNumeroNumerazione, QString::fromUtf8(c.numero));
    impostazione(AutorizzazioniLibroUnico::ChiaveDataNumerazione, QString::fromUtf8(c.data));
    const QByteArray pagina = SenzaPercorsiImmagine(stampa(u"001"_s, u"00001"_s));
    ConfrontaConAtteso(QString::fromUtf8(c.caso), pagina);

    // M is 2 and the first row 1: the line ends at column 89, the print date at 112, both at row 2.2.
    const QList<Blocco> b = Blocchi(pagina);
    const Blocco* riga = Trova(b, u"12816"_s, u"528"_s);
    if (*c.riga) {
        ASSERT_TRUE(riga);
        EXPECT_EQ(riga->testo, QString::fromUtf8(c.riga));
        EXPECT_EQ(riga->parola, Parola::TxtR);
        EXPECT_EQ(riga->dimensione, u"8"_s);
        EXPECT_EQ(riga->grassetto, u"0"_s);
    } else {
        EXPECT_FALSE(riga);
    }
    EXPECT_EQ(TestoA(b, u"16128"_s, u"528"_s), u"Stampato il 14/12/2026"_s);
    // The number: 2 columns left of the stamp, which is 1000 twips scaled by the logo factors (100 columns).
    ASSERT_TRUE(Trova(b, u"1440"_s, u"240"_s));
    EXPECT_EQ(Trova(b, u"1440"_s, u"240"_s)->testo, u"N. 0000000"_s);
    EXPECT_EQ(Trova(b, u"1440"_s, u"240"_s)->dimensione, u"16"_s);
    EXPECT_EQ(Trova(b, u"1440"_s, u"240"_s)->grassetto, u"-1"_s);
}

INSTANTIATE_TEST_SUITE_P(
    LibroUnico, AutorizzazioneNumerazione,
    ::testing::Values(
        CasoAutorizzazione{"numerazione_autorizzazione_completa", "123/A", "01/02/2009",
                           "Autorizzazione Numerazione Unica 123/A - del 01/02/2009"},
        CasoAutorizzazione{"numerazione_autorizzazione_solo_data", "", "01/02/2009",
                           "Autorizzazione Numerazione Unica del 01/02/2009"},
        CasoAutorizzazione{"numerazione_autorizzazione_vuota", "", "", ""}),
    [](const auto& info) { return std::string(info.param.caso); });

TEST_F(NumerazioneLibroUnico_, ADashLeavesOutThePrintDateAndStoresNone)
{
    numerazione().DataStampaUfficiale = u" - "_s;
    const QByteArray pagina = SenzaPercorsiImmagine(stampa(u"001"_s, u"00001"_s));
    EXPECT_EQ(Numeri(pagina), QStringList{u"N. 0000000"_s});
    EXPECT_FALSE(Testo(pagina).contains(u"Stampato il"_s));
    EXPECT_EQ(Record(), QStringList{u"0|1||<Null>|4|MI'01|MI|3|1"_s});
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(NumerazioneLibroUnico_, APrintDateThatIsNoDateRefusesTheRun)
{
    for (const QString& data : {u""_s, u"31/02/2026"_s, u"domani"_s}) {
        SCOPED_TRACE(data.toStdString());
        Fake::messaggi().mostrati.clear();
        numerazione().DataStampaUfficiale = data;
        EXPECT_TRUE(stampa(u"001"_s, u"00001"_s).isEmpty());
        ASSERT_EQ(Fake::messaggi().testi().size(), 1);
        EXPECT_TRUE(Fake::messaggi().testi()[0].startsWith(u"Errore: 13 - "_s)) << Fake::messaggi().ultimo().toStdString();
        EXPECT_TRUE(Record().isEmpty());
    }
    EXPECT_TRUE(anteprime.pagine.isEmpty());
    EXPECT_EQ(numerazione().NumCedLU, 0);
}

TEST_F(NumerazioneLibroUnico_, ANumberStoredBehindTheRunsBackStopsItWithNoNumberPrintedTwice)
{
    AvanzamentoConPasso passo;
    passo.prima = [&](int lavoratore) {
        if (lavoratore == 2)
            esegui(QDir(cartellaProgramma()).filePath(u"KovTMP.mdb"_s),
                   u"INSERT INTO RiepINAILNewtmp (NumCed, Codice, Periodo, Tipo, CodSede) VALUES (1, 9, 'ALTRO', 4, 'X')"_s);
    };
    ASSERT_TRUE(InizializzaStampa(104));
    StampaLibroUnico(u"001"_s, u"000010000200003"_s, u"3/2009"_s, &passo);
    const QByteArray pagina = paginaFile();

    // The first sheet stays; the second, which would have carried 1, is cut and the run stops there.
    EXPECT_EQ(Numeri(pagina), QStringList{u"N. 0000000"_s});
    EXPECT_EQ(pagine(pagina), 1);
    EXPECT_EQ(passo.lavoratore, 2);
    const QStringList testi = Fake::messaggi().testi();
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi[0].startsWith(u"Errore: "_s)) << testi[0].toStdString();
    EXPECT_TRUE(testi[0].endsWith(u"\nMemoNumCed of aStLibroUnico"_s)) << testi[0].toStdString();
    EXPECT_TRUE(anteprime.pagine.isEmpty());
    // The stored record is left as it was.
    const QStringList record = Record();
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record[1], u"1|9|ALTRO|<Null>|4|X|<Null>|<Null>|<Null>"_s);
    EXPECT_EQ(numerazione().NumCedLU, 1);
    for (const int archivio : {4, 5, 9})
        EXPECT_EQ(ConnessioniAperteSu(PercorsoArchivio(1, archivio)), 0) << archivio;
}

// Employer 1's attendance archive sound at its opening, with the page holding VERDI's March rows spoilt: the run has
// written the sheets of BIANCHI and NERI (by name) when it meets the damage. They are taken back, with their numbers
// and records when the sheets are numbered, and the preview shows employer 2's alone, numbered from employer 1's
// first number.
struct CasoMeseGuasto {
    const char* nome;
    const char16_t* eroganti;
    bool numerata;
};

inline void PrintTo(const CasoMeseGuasto& c, std::ostream* os) { *os << c.nome; }

class LibroUnicoMeseGuasto : public NumerazioneLibroUnico_, public ::testing::WithParamInterface<CasoMeseGuasto> {};

INSTANTIATE_TEST_SUITE_P(Casi, LibroUnicoMeseGuasto,
                         ::testing::Values(CasoMeseGuasto{"employer1", u"001", false},
                                           CasoMeseGuasto{"employers1and2", u"001002", false},
                                           CasoMeseGuasto{"employer1Numbered", u"001", true},
                                           CasoMeseGuasto{"employers1and2Numbered", u"001002", true}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_P(LibroUnicoMeseGuasto, TakesBackEverySheetOfTheEmployerAndShowsTheOthers)
{
    const CasoMeseGuasto& c = GetParam();
    numerazione().NumerazioneUfficiale = c.numerata;
    const QString archivio = PercorsoArchivio(1, 9);
    ArchivioDanneggiato::GuastaMeseDipendente(archivio, u"03/2009"_s, 1);
    const QByteArray prima = LeggiFile(archivio);
    const bool conSecondo = QString::fromUtf16(c.eroganti).contains(u"002"_s);

    // Every worker of employer 1 picked: alone, it prints the selection.
    const QByteArray pagina = stampa(QString::fromUtf16(c.eroganti), u"000010000200003"_s);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{TestoArchivioPresenzeDanneggiato(archivio)});
    EXPECT_EQ(Fogli(pagina), conSecondo ? (QStringList{u"SECONDA/GIALLI"_s, u"SECONDA/VIOLA"_s}) : QStringList{});
    if (conSecondo)
        EXPECT_EQ(anteprime.pagine, QList<int>{2});
    else
        EXPECT_TRUE(anteprime.pagine.isEmpty());
    QStringList numeri, record;
    if (c.numerata && conSecondo) {
        numeri = QStringList{u"N. 0000000"_s, u"N. 0000001"_s};
        record = QStringList{u"0|2||2026-12-14|4|MI'01||0|1"_s, u"1|2||2026-12-14|4|MI'01||0|2"_s};
    }
    EXPECT_EQ(Numeri(pagina), numeri);
    EXPECT_EQ(Record(), record);
    EXPECT_EQ(numerazione().NumCedLU, numeri.size());
    EXPECT_EQ(LeggiFile(archivio), prima);
}

// Employer 1's archives read well up to VERDI, the fourth worker by name (after the sheets of BIANCHI and NERI, and
// ROSSI without one): a read of his archives that fails there, whatever SQLite answers, or the 04's table of workers
// found damaged before any sheet, refuses the employer in one box that names the file and says none of his sheets is
// printed. The sheets already written are taken back with their numbers and records, and the preview shows employer
// 2's alone, numbered from the first number; a run of employer 1 alone ends with that box.
struct CasoLetturaFallita {
    const char* nome;
    int archivio;   // 9: the read of VERDI's March rows fails; 4: every read of the 04 from VERDI on
    int codice;     // what SQLite answers to it; 0: the 04's table of workers spoilt before the run
    bool numerata;
    const char16_t* eroganti = u"001002";
    bool unaVolta = false;       // only the first read that fails, given at a second try
    bool dalPrimoByte = false;   // every read of the file, from its first byte
};

inline void PrintTo(const CasoLetturaFallita& c, std::ostream* os) { *os << c.nome; }

class LibroUnicoLetturaFallita : public NumerazioneLibroUnico_,
                                 public ::testing::WithParamInterface<CasoLetturaFallita> {
protected:
    void TearDown() override
    {
        AttesaArchivi::SimulaErroreLettura({});
        NumerazioneLibroUnico_::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(
    Casi, LibroUnicoLetturaFallita,
    ::testing::Values(CasoLetturaFallita{"aReadErrorOfHisRows", 9, SQLITE_IOERR_READ, false},
                      CasoLetturaFallita{"aReadErrorOfHisRowsNumbered", 9, SQLITE_IOERR_READ, true},
                      // The system's layer gives a read the disk refused (EIO) so, and SQLite would call it damage.
                      CasoLetturaFallita{"theSystemRefusingHisRows", 9, SQLITE_IOERR_CORRUPTFS, false},
                      CasoLetturaFallita{"theSystemRefusingHisRowsOnce", 9, SQLITE_IOERR_CORRUPTFS, true, u"001002",
                                         true},
                      CasoLetturaFallita{"theSystemRefusingThe09FromItsFirstByte", 9, SQLITE_IOERR_CORRUPTFS, false,
                                         u"001002", false, true},
                      CasoLetturaFallita{"noMemoryNumbered", 9, SQLITE_NOMEM, true},
                      CasoLetturaFallita{"busyPastTheWait", 9, SQLITE_BUSY, false},
                      CasoLetturaFallita{"aReadErrorOfThe04Numbered", 4, SQLITE_IOERR_READ, true},
                      CasoLetturaFallita{"theWorkersTableOfThe04Damaged", 4, 0, false},
                      CasoLetturaFallita{"theWorkersTableOfThe04DamagedNumbered", 4, 0, true},
                      CasoLetturaFallita{"theWorkersTableOfThe04DamagedAlone", 4, 0, true, u"001"}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_P(LibroUnicoLetturaFallita, RefusesTheEmployerInOneBoxAndShowsTheOthers)
{
    const CasoLetturaFallita& c = GetParam();
    numerazione().NumerazioneUfficiale = c.numerata;
    const QString archivio = PercorsoArchivio(1, c.archivio);
    qint64 daByte = 0;
    if (c.archivio == 9) {
        QList<qint64> pagine;
        ASSERT_NO_FATAL_FAILURE(ArchivioDanneggiato::SpostaMeseDipendente(archivio, u"03/2009"_s, 1, pagine));
        daByte = (pagine.first() - 1) * ArchivioDanneggiato::Dettaglio::DimensionePagina(archivio);
    } else if (c.codice == 0) {
        ArchivioDanneggiato::GuastaTabella(archivio, u"AnaDP"_s);
    }
    const QByteArray prima = LeggiFile(archivio);

    AvanzamentoConPasso passo;
    QStringList lettiPrima;
    passo.prima = [&](int lavoratore) {
        if (lavoratore == 4 && c.codice != 0) {
            lettiPrima = Fogli(paginaFile());
            AttesaArchivi::SimulaErroreLettura(QFileInfo(archivio).fileName(), c.codice, c.dalPrimoByte ? 0 : daByte,
                                               c.unaVolta);
        }
    };
    ASSERT_TRUE(InizializzaStampa(104));
    const bool conSecondo = QString::fromUtf16(c.eroganti).contains(u"002"_s);
    StampaLibroUnico(QString::fromUtf16(c.eroganti), u"00001"_s, u"3/2009"_s, &passo);
    AttesaArchivi::SimulaErroreLettura({});
    const QByteArray pagina = paginaFile();

    if (c.codice != 0) {
        EXPECT_EQ(lettiPrima.join(u' ').toStdString(), "PRIMA/BIANCHI PRIMA/NERI");
    }
    const QStringList testi = Fake::messaggi().testi();
    ASSERT_EQ(testi.size(), 1) << testi.join(u"\n---\n"_s).toStdString();
    const QString detto = testi.first();
    // Said in the program's words, the file named once.
    for (const QString& inglese : {u"disk I/O error"_s, u"out of memory"_s, u"database is locked"_s})
        EXPECT_FALSE(detto.contains(inglese)) << detto.toStdString();
    EXPECT_EQ(detto.count(QFileInfo(archivio).fileName()), 1) << detto.toStdString();
    EXPECT_TRUE(detto.contains(QFileInfo(archivio).fileName())) << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"nessun foglio dell'erogante 001 viene stampato"_s, Qt::CaseInsensitive)) << detto.toStdString();
    // Met at VERDI's sheet, or before any sheet; a 09 refused from its first byte already at its opening for him.
    EXPECT_EQ(detto.contains(u"VERDI"_s), c.codice != 0 && !c.dalPrimoByte) << detto.toStdString();
    // Only what SQLite found spoilt with every read given is damage; a read the disk refused is its read error.
    EXPECT_EQ(detto.contains(u"danneggiat"_s), c.codice == 0) << detto.toStdString();
    if ((c.codice & 0xFF) == SQLITE_IOERR) {
        EXPECT_TRUE(detto.contains(u"errore di lettura o scrittura del disco o della cartella condivisa che contiene "
                                   u"il file"_s,
                                   Qt::CaseInsensitive))
            << detto.toStdString();
    }
    if (c.codice == 0) {
        EXPECT_TRUE(detto.startsWith(TestoArchivioDanneggiato(archivio))) << detto.toStdString();
        EXPECT_FALSE(detto.contains(u"malformed"_s)) << detto.toStdString();
    }

    QStringList numeri, record;
    if (conSecondo) {
        EXPECT_EQ(Fogli(pagina).join(u' ').toStdString(), "SECONDA/GIALLI SECONDA/VIOLA");
        EXPECT_EQ(anteprime.pagine, QList<int>{2});
    } else {
        EXPECT_TRUE(Fogli(pagina).isEmpty());
        EXPECT_TRUE(anteprime.pagine.isEmpty());
    }
    if (c.numerata && conSecondo) {
        numeri = QStringList{u"N. 0000000"_s, u"N. 0000001"_s};
        record = QStringList{u"0|2||2026-12-14|4|MI'01||0|1"_s, u"1|2||2026-12-14|4|MI'01||0|2"_s};
    }
    EXPECT_EQ(Numeri(pagina).join(u' ').toStdString(), numeri.join(u' ').toStdString());
    EXPECT_EQ(Record().join(u' ').toStdString(), record.join(u' ').toStdString());
    EXPECT_EQ(numerazione().NumCedLU, numeri.size());
    EXPECT_EQ(LeggiFile(archivio), prima);
    for (const int a : {4, 5, 9})
        EXPECT_EQ(ConnessioniAperteSu(PercorsoArchivio(1, a)), 0) << a;
}

// The data folder's settings archive (ArchSet.mdb) whose reads the system refuses, met by the print as the clerk starts
// it: its read error in one box, never a database that cannot be opened nor a missing file, no sheet and no preview;
// the footer's authorisation it could not read is never printed from the settings in its place.
struct CasoArchSetRifiutato {
    const char* nome;
    int codice;             // what the system's layer answers
    bool autorizzazioni;    // from the page of the authorisations the folder holds on, else from the first byte
    bool unaVolta = false;  // only the first read
};

inline void PrintTo(const CasoArchSetRifiutato& c, std::ostream* os) { *os << c.nome; }

class LibroUnicoArchSetRifiutato : public StampaLibroUnico_,
                                   public ::testing::WithParamInterface<CasoArchSetRifiutato> {
protected:
    void TearDown() override
    {
        AttesaArchivi::SimulaErroreLettura({});
        StampaLibroUnico_::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(
    Casi, LibroUnicoArchSetRifiutato,
    ::testing::Values(CasoArchSetRifiutato{"aReadErrorFromTheFirstByte", SQLITE_IOERR_READ, false},
                      // The system's layer gives a read the disk refused (EIO) so, and SQLite would call it damage.
                      CasoArchSetRifiutato{"theSystemRefusingEveryRead", SQLITE_IOERR_CORRUPTFS, false},
                      CasoArchSetRifiutato{"theSystemRefusingTheFirstReadOnce", SQLITE_IOERR_CORRUPTFS, false, true},
                      CasoArchSetRifiutato{"theSystemRefusingTheAuthorisations", SQLITE_IOERR_CORRUPTFS, true}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_P(LibroUnicoArchSetRifiutato, SaysItsReadErrorOnceAndPrintsNothing)
{
    const CasoArchSetRifiutato& c = GetParam();
    const QString archSet = QDir(dirDati()).filePath(u"ArchSet.mdb"_s);
    impostazione(AutorizzazioniLibroUnico::ChiaveNumero, u"99"_s);
    AutorizzazioniLibroUnico cartella;
    cartella.numero = u"45"_s;
    ASSERT_TRUE(cartella.SalvaCartellaDati());
    qint64 daByte = 0;
    if (c.autorizzazioni) {
        // The table made last: its page is the file's last, past every page of the sheet's settings.
        auto rs = GetADOrs(u"SELECT (SELECT rootpage FROM sqlite_master WHERE name = 'AutorizzazioniLibroUnico'), "
                           u"(SELECT page_count FROM pragma_page_count), (SELECT page_size FROM pragma_page_size)"_s,
                           cn(archSet));
        ASSERT_TRUE(rs && !rs->vuoto());
        ASSERT_EQ(rs->valore(0, 0).toLongLong(), rs->valore(0, 1).toLongLong());
        daByte = (rs->valore(0, 0).toLongLong() - 1) * rs->valore(0, 2).toLongLong();
    }
    const QByteArray prima = LeggiFile(archSet);

    AttesaArchivi::SimulaErroreLettura(u"ArchSet.mdb"_s, c.codice, daByte, c.unaVolta);
    MenuStampaLibroUnico(1, u"00001"_s, 3, 2009, &avanzamento);
    AttesaArchivi::SimulaErroreLettura({});

    const QStringList testi = Fake::messaggi().testi();
    ASSERT_EQ(testi.size(), 1) << testi.join(u"\n---\n"_s).toStdString();
    const QString& detto = testi.first();
    EXPECT_TRUE(detto.contains(u"errore di lettura o scrittura del disco o della cartella condivisa che contiene il "
                               u"file %1"_s.arg(QDir::toNativeSeparators(archSet)),
                               Qt::CaseInsensitive))
        << detto.toStdString();
    for (const QString& fuori : {u"Impossibile aprire il database"_s, u"Impossibile trovare"_s, u"non esiste"_s,
                                 u"danneggiat"_s, u"disk I/O"_s})
        EXPECT_FALSE(detto.contains(fuori, Qt::CaseInsensitive)) << detto.toStdString();
    EXPECT_TRUE(anteprime.pagine.isEmpty());
    EXPECT_EQ(LeggiFile(archSet), prima);
    EXPECT_EQ(ConnessioniAperteSu(archSet), 0);
}

TEST_F(NumerazioneLibroUnico_, ASheetThatFailsGivesBackItsNumberAndLeavesNoRecord)
{
    // The second sheet (NERI, by name) fails in its body, after its header was numbered.
    AvanzamentoConPasso passo;
    passo.prima = [&](int lavoratore) {
        if (lavoratore == 2)
            esegui(9, u"ALTER TABLE GesPresenzeLU DROP COLUMN g15"_s);
        else if (lavoratore == 3)
            esegui(9, u"ALTER TABLE GesPresenzeLU ADD COLUMN g15 VARCHAR(5)"_s);
    };
    ASSERT_TRUE(InizializzaStampa(104));
    StampaLibroUnico(u"001"_s, u"000010000200003"_s, u"3/2009"_s, &passo);
    const QByteArray pagina = paginaFile();

    ASSERT_EQ(Fake::messaggi().testi().size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: 3265 - "_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(Fogli(pagina), (QStringList{u"PRIMA/BIANCHI"_s, u"PRIMA/VERDI"_s}));
    EXPECT_EQ(Numeri(pagina), (QStringList{u"N. 0000000"_s, u"N. 0000001"_s}));
    EXPECT_EQ(Record(), (QStringList{u"0|1||2026-12-14|4|MI'01||0|3"_s, u"1|1||2026-12-14|4|MI'01|MI|3|1"_s}));
    EXPECT_EQ(anteprime.pagine, QList<int>{2});
}

// A page file that cannot be cut back (the system refuses it, as a failing disk does): where a refused employer's
// sheets are taken back (his March rows spoilt at VERDI, after BIANCHI's and NERI's sheets), or where a failed sheet
// is cut (NERI's, a column gone). The run ends after the failure's box with the page file's box, naming it and why
// in the program's words; nothing is previewed, and employer 2 is not printed.
TEST_F(NumerazioneLibroUnico_, APageFileThatCannotBeCutBackEndsTheRunWithItsBox)
{
    struct Caso {
        const char* nome;
        std::function<void()> guasta;
        std::function<void(int)> prima;   // before each worker's sheet
        std::function<bool(const QString&)> primoBox;
    };
    const QString archivio9 = PercorsoArchivio(1, 9);
    const Caso casi[] = {
        {"a refused employer's sheets taken back",
         [&] { ArchivioDanneggiato::GuastaMeseDipendente(archivio9, u"03/2009"_s, 1); }, [](int) {},
         [&](const QString& testo) { return testo == TestoArchivioPresenzeDanneggiato(archivio9); }},
        {"a failed sheet cut", [] {},
         [&](int lavoratore) {
             if (lavoratore == 2)
                 esegui(9, u"ALTER TABLE GesPresenzeLU DROP COLUMN g15"_s);
         },
         [](const QString& testo) { return testo.startsWith(u"Errore: 3265 - "_s); }},
    };
    const QByteArray sano = LeggiFile(archivio9);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        {
            QFile f(archivio9);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(sano), sano.size());
        }
        c.guasta();
        Fake::messaggi().mostrati.clear();
        anteprime.pagine.clear();
        AvanzamentoConPasso passo;
        passo.prima = c.prima;
        ASSERT_TRUE(InizializzaStampa(104));
        Stampa::SimulaTaglioFallito(EIO);
        StampaLibroUnico(u"001002"_s, u"000010000200003"_s, u"3/2009"_s, &passo);
        Stampa::SimulaTaglioFallito(0);

        const QStringList testi = Fake::messaggi().testi();
        EXPECT_EQ(testi.size(), 2) << testi.join(u"\n---\n"_s).toStdString();
        if (testi.size() != 2)
            continue;
        EXPECT_TRUE(c.primoBox(testi.first())) << testi.first().toStdString();
        EXPECT_EQ(testi.last().toStdString(),
                  u"002Impossibile scrivere il file di stampa %1: %2."_s
                      .arg(QDir::toNativeSeparators(LavoroCorrente().FileStampa), CausaSistema(EIO))
                      .toStdString());
        EXPECT_TRUE(anteprime.pagine.isEmpty());
        EXPECT_FALSE(Fogli(paginaFile()).contains(u"SECONDA/GIALLI"_s));
    }
}
