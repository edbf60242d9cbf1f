/*
 * Tests the export of worked periods in two parts. PeriodiLavorati turns month records of daily
 * cells into ranges of consecutive worked dates. EsportaFoglioExcel writes those ranges, under a
 * header, to a workbook in the program folder's Esportazioni directory, named from the employee
 * code. Local helpers build months, day lists and employee data, and the fixture reads the written
 * workbook back through CartellaLavoro. Messages and desktop openings are observed through the
 * Fake services or through a Messaggi replacement that queues answers, to check warnings, the
 * limit of 70 periods, over-long paths, retries on a busy file and other write errors.
 */
#include "data/CartellaLavoro.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"
#include "printing/FoglioPeriodiLavorati.h"
#include "support/AmbienteTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A month "mm/yyyy" with the listed days worked (8 hours each) and the given cells over them.
MesePeriodi Mese(const QString& chiave, const QList<int>& lavorati, const QList<std::pair<int, Valore>>& altri = {})
{
    // Days are 1-based, so day d goes to index d-1. The extra cells are written after the worked
    // days, so they overwrite them.
    MesePeriodi m;
    m.chiave = chiave;
    for (int d : lavorati)
        m.giorni[size_t(d - 1)] = 8;
    for (const auto& [d, v] : altri)
        m.giorni[size_t(d - 1)] = v;
    return m;
}

QList<int> Giorni(int dal, int al)
{
    QList<int> g;
    for (int d = dal; d <= al; ++d)
        g.append(d);
    return g;
}

// The two ends are given as day/month pairs within one year, so P(3, 3, 5, 3, 2009) is 3 to 5
// March 2009.
PeriodoLavorato P(int g1, int m1, int g2, int m2, int anno) { return {QDate(anno, m1, g1), QDate(anno, m2, g2)}; }

struct CasoPeriodi {
    const char* nome;
    QList<MesePeriodi> mesi;
    QList<PeriodoLavorato> attesi;
};

TEST(PeriodiLavorati, Tabella)
{
    // Worked days next to each other merge into one period, and any gap starts a new one, as in
    // 3-5 and 8 of the first case.
    const QList<CasoPeriodi> casi{
        {"giorni sparsi", {Mese(u"03/2009"_s, {3, 4, 5, 8})}, {P(3, 3, 5, 3, 2009), P(8, 3, 8, 3, 2009)}},
        {"mesi interi bisestile",
         {Mese(u"01/2008"_s, Giorni(1, 31)), Mese(u"02/2008"_s, Giorni(1, 29))},
         {P(1, 1, 31, 1, 2008), P(1, 2, 29, 2, 2008)}},
        // Day 29 of February 2009 does not exist: the period closes on the 28th, the cell is no date.
        {"febbraio non bisestile",
         {Mese(u"01/2009"_s, Giorni(1, 31)), Mese(u"02/2009"_s, Giorni(1, 29))},
         {P(1, 1, 31, 1, 2009), P(1, 2, 28, 2, 2009)}},
        {"fine mese", {Mese(u"04/2009"_s, {10, 28, 29, 30})}, {P(10, 4, 10, 4, 2009), P(28, 4, 30, 4, 2009)}},
        {"31 aprile saltato", {Mese(u"04/2009"_s, {31})}, {}},
        {"causale come giorno lavorato",
         {Mese(u"05/2009"_s, {2}, {{3, u"F"_s}, {4, u" M "_s}})},
         {P(2, 5, 4, 5, 2009)}},
        {"null e blank chiudono",
         {Mese(u"06/2009"_s, {1, 3, 4, 6}, {{2, Valore::null()}, {5, u"   "_s}})},
         {P(1, 6, 1, 6, 2009), P(3, 6, 4, 6, 2009), P(6, 6, 6, 6, 2009)}},
        {"anno senza lavoro", {Mese(u"01/2009"_s, {}), Mese(u"02/2009"_s, {})}, {}},
        {"chiave non valida", {Mese(u""_s, {1, 2}), Mese(u"13/2009"_s, {1})}, {}},
    };
    for (const auto& caso : casi) {
        // The trace names the failing row, since every case shares one assertion.
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(PeriodiLavorati(caso.mesi), caso.attesi);
    }
}

class FoglioPeriodi : public AmbienteTest {
protected:
    // The employee's name, tax code and company are fixed, so the header cells can be checked
    // against known text.
    DatiFoglioPeriodi Dati(int codice, QList<MesePeriodi> mesi = {}) const
    {
        DatiFoglioPeriodi d;
        d.codiceDipendente = codice;
        d.cogd = u"Rossi"_s;
        d.nomd = u"Mario"_s;
        d.cofi = u"RSSMRA70A01H501U"_s;
        d.rags = u"Officine Bianchi srl"_s;
        d.mesi = std::move(mesi);
        return d;
    }

    // Months of 2009 with every other day worked, enough for `n` one-day periods.
    static QList<MesePeriodi> Periodi(int n)
    {
        QList<MesePeriodi> mesi;
        // Only odd days from 1 to 27 are used, which gives at most 14 isolated one-day periods a
        // month. For example, n = 70 fills January to May exactly (5 × 14), and n = 73 adds 1, 3
        // and 5 June.
        for (int m = 1; m <= 12 && n > 0; ++m) {
            QList<int> giorni;
            for (int d = 1; d <= 27 && n > 0; d += 2, --n)
                giorni.append(d);
            // The month is zero-padded to two digits to match the "mm/yyyy" key.
            mesi.append(Mese(u"%1/2009"_s.arg(m, 2, 10, QChar(u'0')), giorni));
        }
        return mesi;
    }

    static FoglioLetto Leggi(const QString& percorso)
    {
        // If the workbook or its first sheet cannot be read, this becomes a test failure and an
        // empty sheet is returned, so the caller's later checks fail without crashing.
        auto cartella = CartellaLavoro::apri(percorso);
        EXPECT_TRUE(cartella) << cartella.descrizione().toStdString();
        if (!cartella)
            return {};
        auto foglio = (*cartella)->leggiFoglio(0);
        EXPECT_TRUE(foglio);
        return foglio ? *foglio : FoglioLetto{};
    }

    // Expected paths are built under the program folder's Esportazioni directory.
    QString Atteso(const QString& nome) const { return QDir(cartellaProgramma()).filePath(u"Esportazioni/"_s + nome); }
};

TEST_F(FoglioPeriodi, ScriveIntestazioneEPeriodi)
{
    // Employee code 7 gives the file name suffix -007.
    const QString scritto = EsportaFoglioExcel(Dati(7, {Mese(u"03/2009"_s, {3, 4, 5, 8})}), 2009);
    ASSERT_EQ(scritto, Atteso(u"Mod8688b-007.xlsx"_s));
    const FoglioLetto f = Leggi(scritto);
    // Rows 1 to 3 of column 2 hold the surname and name, the tax code and the company, and row 6,
    // column 7 holds the year as a number.
    EXPECT_EQ(f.valore(1, 2).toString(), u"Rossi Mario"_s);
    EXPECT_EQ(f.valore(2, 2).toString(), u"RSSMRA70A01H501U"_s);
    EXPECT_EQ(f.valore(3, 2).toString(), u"Officine Bianchi srl"_s);
    EXPECT_TRUE(f.valore(6, 7).isNumero());
    EXPECT_EQ(f.valore(6, 7).toInt(), 2009);
    // Periods start at row 9, with the start date in column 1 and the end date in column 3, one
    // period per row.
    ASSERT_TRUE(f.valore(9, 1).isData());
    EXPECT_EQ(f.valore(9, 1).toDate(), QDate(2009, 3, 3));
    EXPECT_EQ(f.valore(9, 3).toDate(), QDate(2009, 3, 5));
    EXPECT_EQ(f.valore(10, 1).toDate(), QDate(2009, 3, 8));
    EXPECT_EQ(f.valore(10, 3).toDate(), QDate(2009, 3, 8));
    EXPECT_FALSE(f.valore(11, 1).presente());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    // The workbook is opened on the desktop once, and the folder holds nothing but the workbook,
    // so no temporary file is left behind.
    EXPECT_EQ(Fake::desktop().documenti, QStringList{scritto});
    EXPECT_EQ(QDir(QFileInfo(scritto).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"Mod8688b-007.xlsx"_s});
}

TEST_F(FoglioPeriodi, NomeDelFile)
{
    EXPECT_EQ(NomeFileFoglioPeriodi(12345), Atteso(u"Mod8688b-12345.xlsx"_s));
    // A code given as text is padded or trimmed to three digits, so "00042" becomes 042, while
    // 12345 keeps all five digits.
    EXPECT_EQ(NomeFileFoglioPeriodi(u"00042"_s), Atteso(u"Mod8688b-042.xlsx"_s));
}

TEST_F(FoglioPeriodi, AnnoSenzaLavoroSoloIntestazione)
{
    const FoglioLetto f = Leggi(EsportaFoglioExcel(Dati(3, {Mese(u"01/2009"_s, {})}), 2009));
    EXPECT_EQ(f.valore(6, 7).toInt(), 2009);
    // Rows 9 to 43 with column pairs 1/3 and 5/7 make up the whole period grid: 35 rows × 2 = 70
    // slots, all of them empty here.
    for (int riga = 9; riga <= 43; ++riga)
        for (int colonna : {1, 3, 5, 7})
            EXPECT_FALSE(f.valore(riga, colonna).presente()) << riga << ' ' << colonna;
}

TEST_F(FoglioPeriodi, SettantaPeriodiPoiAvviso)
{
    struct Caso {
        int periodi;
        QString avviso;
    };
    for (const auto& caso :
         {Caso{70, {}}, Caso{73, u"Il foglio contiene 70 periodi: 3 periodi successivi non sono stati "
                                 u"riportati."_s}}) {
        SCOPED_TRACE(caso.periodi);
        Fake::messaggi().mostrati.clear();
        const FoglioLetto f = Leggi(EsportaFoglioExcel(Dati(1, Periodi(caso.periodi)), 2009));
        // 14 one-day periods a month: the 36th is 15 March, the 70th 27 May.
        EXPECT_EQ(f.valore(43, 1).toDate(), QDate(2009, 3, 13));
        // The second column pair starts with period 36 at row 9. Period 35, at row 43 of the first
        // pair, is 13 March, because January and February take 28 periods and the seventh odd day
        // of March is the 13th.
        EXPECT_EQ(f.valore(9, 5).toDate(), QDate(2009, 3, 15));
        EXPECT_EQ(f.valore(9, 7).toDate(), QDate(2009, 3, 15));
        EXPECT_EQ(f.valore(43, 5).toDate(), QDate(2009, 5, 27));
        EXPECT_EQ(f.valore(43, 7).toDate(), QDate(2009, 5, 27));
        // Row 44 stays empty even with 73 periods. The 3 extra periods are dropped, and a single
        // warning reports how many.
        EXPECT_FALSE(f.valore(44, 5).presente());
        EXPECT_FALSE(f.valore(44, 1).presente());
        if (caso.avviso.isEmpty()) {
            EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
        } else {
            ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
            EXPECT_EQ(Fake::messaggi().ultimo(), caso.avviso);
            EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
        }
    }
}

TEST_F(FoglioPeriodi, FileEsistenteSostituito)
{
    // A second export with the same code overwrites the first one's path, and only the 2010
    // contents survive.
    const QString primo = EsportaFoglioExcel(Dati(7, {Mese(u"03/2009"_s, Giorni(1, 31))}), 2009);
    ASSERT_FALSE(primo.isEmpty());
    const QString secondo = EsportaFoglioExcel(Dati(7, {Mese(u"04/2010"_s, {2})}), 2010);
    ASSERT_EQ(secondo, primo);
    const FoglioLetto f = Leggi(secondo);
    EXPECT_EQ(f.valore(6, 7).toInt(), 2010);
    EXPECT_EQ(f.valore(9, 1).toDate(), QDate(2010, 4, 2));
    EXPECT_EQ(f.valore(9, 3).toDate(), QDate(2010, 4, 2));
}

TEST_F(FoglioPeriodi, NomeTroppoLungoRifiutato)
{
    // The program folder padded so that the workbook's full name is 211 characters, then 210.
    const QString coda = u"/Esportazioni/Mod8688b-007.xlsx"_s;
    for (const int lunghezza : {211, 210}) {
        SCOPED_TRACE(lunghezza);
        Fake::messaggi().mostrati.clear();
        const QString base = radice() + u"/p"_s;
        // The folder name is padded with 'x' so that folder plus tail is exactly lunghezza
        // characters. 211 is refused and 210 is written, so 210 is the longest accepted.
        const QString cartella = base + QString(qsizetype(lunghezza) - base.size() - coda.size(), u'x');
        ASSERT_TRUE(QDir().mkpath(cartella));
        // The program folder is moved to the padded path, so the export builds its file name from
        // there.
        Percorsi::ImpostaCartellaProgramma(cartella);
        ASSERT_EQ((cartella + coda).size(), lunghezza);
        const QString scritto = EsportaFoglioExcel(Dati(7), 2009);
        if (lunghezza == 211) {
            EXPECT_TRUE(scritto.isEmpty());
            ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
            EXPECT_EQ(Fake::messaggi().ultimo(), u"Attenzione il nome del File Excel comprensivo del nome cartella è "
                                                 u"troppo lungo (211) , specificare un'altra destinazione"_s);
            // A refused path gets a critical message and no file, and nothing is opened.
            EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
            EXPECT_FALSE(QFile::exists(cartella + coda));
            EXPECT_TRUE(Fake::desktop().documenti.isEmpty());
        } else {
            EXPECT_EQ(scritto, cartella + coda);
            EXPECT_TRUE(QFile::exists(scritto));
        }
    }
}

// Answers the next questions and runs an action before each answer.
class MessaggiConAzione final : public Servizi::Messaggi {
public:
    // Every text is recorded. An Ok-only message is answered Ok without running the action. A
    // question first runs the action with the number of texts recorded so far, then takes the next
    // queued answer, falling back to No when the queue is empty.
    Servizi::Risposta mostra(const Servizi::Messaggio& m) override
    {
        testi.append(m.testo);
        if (m.pulsanti == Servizi::Pulsanti::Ok)
            return Servizi::Risposta::Ok;
        azione(testi.size());
        return risposte.isEmpty() ? Servizi::Risposta::No : risposte.takeFirst();
    }
    std::function<void(qsizetype)> azione = [](qsizetype) {};
    QList<Servizi::Risposta> risposte;
    QStringList testi;
};

TEST_F(FoglioPeriodi, FileOccupatoRiprovaOInterrompe)
{
    // Something that cannot be replaced stands where the workbook goes.
    const QString nome = NomeFileFoglioPeriodi(7);
    // A directory with content sits at the workbook's path, so the export cannot put its file
    // there and treats the target as busy.
    ASSERT_TRUE(QDir().mkpath(nome + u"/dentro"_s));
    const QString domanda =
        u"Il file "_s + QDir::toNativeSeparators(nome)
        + u" è attualmente aperto!\nChiuderlo e premere [SI] per riprovare.\nPremere [NO] per interrompere."_s;

    auto proprio = std::make_unique<MessaggiConAzione>();
    auto* messaggi = proprio.get();
    Servizi::installa(std::move(proprio));
    // With Yes and then No, the question is asked twice and the export gives up with an empty
    // result. The directory is untouched and no temporary file is left in the folder.
    messaggi->risposte = {Servizi::Risposta::Si, Servizi::Risposta::No};
    EXPECT_TRUE(EsportaFoglioExcel(Dati(7, {Mese(u"03/2009"_s, {1})}), 2009).isEmpty());
    EXPECT_EQ(messaggi->testi, (QStringList{domanda, domanda}));
    EXPECT_TRUE(QFileInfo(nome).isDir());
    EXPECT_EQ(QDir(QFileInfo(nome).path()).entryList(QDir::Files | QDir::Hidden), QStringList{});

    // Freed before the second Yes: the workbook is written.
    messaggi->testi.clear();
    messaggi->risposte = {Servizi::Risposta::Si, Servizi::Risposta::Si};
    // The blocking directory is removed as the second question is answered, so the retry after the
    // second Yes writes the workbook and there is no third question.
    messaggi->azione = [&](qsizetype n) {
        if (n == 2)
            QDir(nome).removeRecursively();
    };
    EXPECT_EQ(EsportaFoglioExcel(Dati(7, {Mese(u"03/2009"_s, {1})}), 2009), nome);
    EXPECT_EQ(messaggi->testi.size(), 2);
    EXPECT_EQ(Leggi(nome).valore(9, 1).toDate(), QDate(2009, 3, 1));
}

TEST_F(FoglioPeriodi, AltroErroreMostratoComeErrore)
{
    // The folder Esportazioni is one where no file can be made (not even by root): no temporary file, the
    // error box.
    const QString cartella = QDir(cartellaProgramma()).filePath(u"Esportazioni"_s);
    // Esportazioni is made a link to /proc, where no file can be created.
    ASSERT_TRUE(QFile::link(u"/proc"_s, cartella));
    EXPECT_TRUE(EsportaFoglioExcel(Dati(7), 2009).isEmpty());
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const auto& m = Fake::messaggi().mostrati.last();
    // The error box gives a code and description in parentheses and names the procedure and
    // module, with no icon and only an Ok button.
    EXPECT_TRUE(m.testo.startsWith(u"Error 0 ("_s)) << m.testo.toStdString();
    EXPECT_TRUE(m.testo.endsWith(u") in procedure EsportaFoglioExcel of Modulo astGestionePresenze"_s));
    EXPECT_EQ(m.icona, Servizi::Icona::Nessuna);
    EXPECT_EQ(m.pulsanti, Servizi::Pulsanti::Ok);
    EXPECT_TRUE(Fake::desktop().documenti.isEmpty());
}

} // namespace
