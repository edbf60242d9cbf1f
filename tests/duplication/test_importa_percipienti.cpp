// The worker import as the user meets it: workbooks made with libxlsxwriter, employer 1 of a fresh program
// folder, the boxes answered through the fakes, the workers read back from the archives and the results from
// the workbook.

#include "backup/KovFrmDuplica.h"
#include "backup/OperazioniArchivi.h"
#include "data/CartellaLavoro.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "duplication/AltroUtente.h"
#include "duplication/FoglioPercipienti.h"
#include "duplication/ImportaPercipienti.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/Figlio.h"
#include "support/Trova.h"

#include "platform/Percorsi.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <xlsxwriter.h>

#include <csignal>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// One data row as typed: column letter (0-based index) to text or number.
struct Cella {
    int colonna;
    QString testo;
    std::optional<double> numero{};
};
using Riga = QList<Cella>;

Riga RigaCompleta(const QString& cognome, const QString& cofi, const QString& comune = u"ABANO TERME"_s,
                  const QString& cap = u"35031"_s)
{
    return {{0, cognome},         {1, u"MARIO"_s}, {2, cofi},    {3, u"PADOVA"_s}, {4, u"PD"_s},
            {7, u"VIA ROMA 1"_s}, {8, comune},     {9, u"PD"_s}, {10, cap},        {16, {}, 12.5}};
}

void CreaLibro(const QString& percorso, const QList<Riga>& righe,
               const std::function<void(lxw_workbook*, lxw_worksheet*)>& altro = {})
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(percorso).constData());
    ASSERT_NE(wb, nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Percipienti");
    worksheet_write_string(ws, 0, 1, "Anagrafica Percipienti", nullptr);
    worksheet_write_string(ws, 0, 2, "Varnel", nullptr);
    worksheet_write_string(ws, 1, 0, "Cognome", nullptr);
    for (int i = 0; i < righe.size(); ++i)
        for (const Cella& c : righe.at(i)) {
            const auto r = lxw_row_t(i + 2);
            const auto col = lxw_col_t(c.colonna);
            if (c.numero)
                worksheet_write_number(ws, r, col, *c.numero, nullptr);
            else
                worksheet_write_string(ws, r, col, c.testo.toUtf8().constData(), nullptr);
        }
    if (altro)
        altro(wb, ws);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

class ProgressoProva final : public ProgressoOperazioni {
public:
    void mostraAvanzamento(bool) override {}
    void impostaBarra(int m, int v = 0) override { massimo = m, valore = v; }
    int valoreBarra() const override { return valore; }
    int massimoBarra() const override { return massimo; }
    void impostaValoreBarra(int v) override { valore = v; }
    void statoOperazione(const QString& testo) override
    {
        stati << testo;
        if (primaDellaRiga)
            primaDellaRiga(valore + 3);
    }
    void mostraStatoCompressione(bool) override {}
    void statoCompressione(const QString&) override {}
    int massimo = 0, valore = 0;
    QStringList stati;
    std::function<void(int riga)> primaDellaRiga;
};

class ImportaPercipientiTest : public AmbienteProgramma {
protected:
    QString libro() const { return percorso(u"Percipienti.xlsx"_s); }

    static Connessione apri(int archivio, int erogante = 1)
    {
        Connessione cn = ApriConnessione(PercorsoArchivio(erogante, archivio));
        EXPECT_TRUE(cn.aperta());
        return cn;
    }
    static void esegui(int archivio, const QString& sql, int erogante = 1)
    {
        const Connessione cn = apri(archivio, erogante);
        ASSERT_TRUE(cn.esegui(sql)) << qPrintable(sql);
    }
    static Valore valore(int archivio, const QString& sql, int erogante = 1)
    {
        const Connessione cn = apri(archivio, erogante);
        auto rs = GetADOrs(sql, cn);
        EXPECT_TRUE(rs) << qPrintable(sql);
        return rs && !rs->vuoto() ? rs->valore(0, 0) : Valore();
    }
    static long conta(int archivio, const QString& tabella, long codice)
    {
        return long(valore(archivio, u"SELECT COUNT(*) FROM %1 WHERE CodDipendente = %2"_s.arg(tabella).arg(codice))
                        .toLongLong());
    }
    // Rows of the worker in every table of his record: 23 when whole, 0 when absent.
    static int righeScheda(long codice)
    {
        int n = int(conta(4, u"AnaDP"_s, codice)) + int(conta(5, u"CodiciDP"_s, codice))
                + int(conta(5, u"DateDP"_s, codice));
        for (int i = 1; i <= 10; ++i) {
            n += int(conta(5, u"NumDP%1"_s.arg(i, 2, 10, QLatin1Char('0')), codice));
            n += int(conta(7, u"VarDP%1"_s.arg(i, 2, 10, QLatin1Char('0')), codice));
        }
        return n;
    }
    // The worker with the highest code is 12.
    static void dodiciPercipienti()
    {
        esegui(4, u"DELETE FROM AnaDP WHERE CodDipendente > 12"_s);
        esegui(4, u"INSERT INTO AnaDP (CodDipendente, cogd, nomd) VALUES (12, 'DODICI', 'X')"_s);
    }
    // The three result cells of a row, as text.
    QStringList esiti(int riga, int colonna = 26) const
    {
        auto cartella = CartellaLavoro::apri(libro());
        EXPECT_TRUE(cartella);
        if (!cartella)
            return {};
        auto foglio = (*cartella)->leggiFoglio(0);
        return {foglio->valore(riga, colonna).toString(), foglio->valore(riga, colonna + 1).toString(),
                foglio->valore(riga, colonna + 2).toString()};
    }
    RiepilogoImportazione importa(ProgressoOperazioni* progresso = nullptr, int erogante = 1)
    {
        auto r = ImportazionePercipienti::Esegui(erogante, libro(), progresso);
        EXPECT_TRUE(r);
        return r ? *r : RiepilogoImportazione{};
    }
};

TEST_F(ImportaPercipientiTest, ThreeRowsBecomeThreeWholeWorkers)
{
    dodiciPercipienti();
    CreaLibro(libro(),
              {RigaCompleta(u"ROSSI"_s, u"RSSMRA80A01G224W"_s), RigaCompleta(u"BIANCHI"_s, u"BNCMRA80A01G224C"_s),
               RigaCompleta(u"VERDI"_s, u"VRDMRA80A01G224S"_s, u"ABANO TERME"_s, QString())});
    const RiepilogoImportazione r = importa();
    EXPECT_EQ(r.analizzati, 3);
    EXPECT_EQ(r.importati, 3);
    EXPECT_EQ(r.nonImportati, 0);
    for (long codice : {13L, 14L, 15L})
        EXPECT_EQ(righeScheda(codice), 23) << codice;
    EXPECT_EQ(valore(4, u"SELECT cogd FROM AnaDP WHERE CodDipendente = 14"_s).toString(), u"BIANCHI"_s);
    EXPECT_EQ(valore(4, u"SELECT coco31 FROM AnaDP WHERE CodDipendente = 13"_s).toString(), u"A001"_s);
    // Postal code by the prefix lookup when K is blank.
    EXPECT_EQ(valore(4, u"SELECT capd FROM AnaDP WHERE CodDipendente = 15"_s).toString(), u"35031"_s);
    EXPECT_EQ(valore(5, u"SELECT DP133 || DP134 || DP148 || DP149 FROM CodiciDP WHERE CodDipendente = 13"_s).toString(),
              u"6011"_s);
    // A rate with a decimal point is bound, not rewritten as text.
    EXPECT_DOUBLE_EQ(valore(5, u"SELECT DP428 FROM NumDP01 WHERE CodDipendente = 13"_s).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(valore(5, u"SELECT DP474 FROM NumDP02 WHERE CodDipendente = 13"_s).toDouble(), 5);
    for (int riga : {3, 4, 5})
        EXPECT_EQ(esiti(riga), (QStringList{u"SI"_s, QString::number(10 + riga), QString()})) << riga;
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Informazione);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Sono stati analizzati n. 3 records.\rdi cui n. 3 sono stati importati,\r"
              "e n. 0 non sono stati importati.\r\rI risultati sono stati salvati sul file originale.\r"_s
                  + libro());
    EXPECT_FALSE(QFile::exists(PercorsoEsitiInCorso(libro())));
}

TEST_F(ImportaPercipientiTest, ATaxCodeIsImportedOnceInItsNormalisedForm)
{
    dodiciPercipienti();
    CreaLibro(libro(), {RigaCompleta(u"ROSSI"_s, u"RSSMRA80A01G224W"_s),
                        RigaCompleta(u"ROSSI"_s, u"RSSMRA80A01G224W"_s),
                        RigaCompleta(u"NERI"_s, u"  nrimra80a01g224oEXTRA"_s),
                        RigaCompleta(u"NERI"_s, u"NRIMRA80A01G224O"_s),
                        {{0, u"SENZA"_s}, {2, u"XXXXXXXXXXXXXXXX"_s}}});
    RiepilogoImportazione r = importa();
    EXPECT_EQ(r.importati, 2);
    EXPECT_EQ(r.nonImportati, 3);
    EXPECT_EQ(r.analizzati, r.importati + r.nonImportati);
    EXPECT_EQ(esiti(4), (QStringList{u"NO"_s, QString(), u"Percipiente già esistente"_s}));
    EXPECT_EQ(valore(4, u"SELECT cofi FROM AnaDP WHERE CodDipendente = 14"_s).toString(), u"NRIMRA80A01G224O"_s);
    EXPECT_EQ(esiti(6), (QStringList{u"NO"_s, QString(), u"Percipiente già esistente"_s}));
    EXPECT_EQ(esiti(7), (QStringList{u"NO"_s, QString(), u"Cognome o nome non presenti"_s}));

    // The same sheet again: the rows it imported are passed over, the others are still already there.
    r = importa();
    EXPECT_EQ(r.importati, 0);
    EXPECT_EQ(r.nonImportati, 3);
    EXPECT_EQ(esiti(3), (QStringList{u"SI"_s, u"13"_s, QString()}));
    EXPECT_EQ(esiti(5), (QStringList{u"SI"_s, u"14"_s, QString()}));
    for (int riga : {4, 6})
        EXPECT_EQ(esiti(riga).last(), u"Percipiente già esistente"_s) << riga;
    EXPECT_EQ(valore(4, u"SELECT MAX(CodDipendente) FROM AnaDP"_s).toLongLong(), 14);
}

// A workbook run again (or its .xls, whose results go elsewhere, run again as it is) creates nobody twice; rows
// with nothing typed in them, however formatted, are no records and get no result.
TEST_F(ImportaPercipientiTest, AWorkbookImportedTwiceCreatesNoDuplicates)
{
    dodiciPercipienti();
    const auto nato = [](Riga r, const QString& data) {
        r << Cella{5, data};
        return r;
    };
    const Riga rossi = nato(RigaCompleta(u"ROSSI"_s, QString()), u"01/01/1980"_s);
    const Riga verdi = RigaCompleta(u"VERDI"_s, QString());
    // Imported by an earlier run as worker 99 of another employer, and this employer holds him as 11.
    esegui(4, u"DELETE FROM AnaDP WHERE CodDipendente = 11"_s);
    esegui(4, u"INSERT INTO AnaDP (CodDipendente, cogd, nomd, cofi) VALUES (11, 'NERI', 'MARIO', 'NRIMRA80A01G224O')"_s);
    Riga giaImportato = RigaCompleta(u"NERI"_s, u"NRIMRA80A01G224O"_s);
    giaImportato << Cella{25, u"SI"_s} << Cella{26, {}, 99.0};
    const QList<Riga> righe = {rossi, RigaCompleta(u"BIANCHI"_s, u"BNCMRA80A01G224C"_s), {}, verdi, giaImportato};
    // The empty result cells formatted down to row 20, as a template has them.
    const auto formattate = [](lxw_workbook* wb, lxw_worksheet* ws) {
        lxw_format* bordo = workbook_add_format(wb);
        format_set_border(bordo, LXW_BORDER_THIN);
        for (lxw_row_t r = 2; r < 20; ++r)
            if (r == 4 || r > 6)
                for (lxw_col_t c = 25; c <= 27; ++c)
                    worksheet_write_blank(ws, r, c, bordo);
    };
    const QStringList nessuno{QString(), QString(), QString()};
    const QStringList esistente{u"NO"_s, QString(), u"Percipiente già esistente"_s};
    const auto creato = [](const char* codice, bool conCodiceFiscale) {
        return QStringList{u"SI"_s, QString::fromLatin1(codice),
                           conCodiceFiscale ? QString() : u"Codice fiscale non corretto!"_s};
    };
    const QList<QStringList> dopoLaPrima = {creato("13", false), creato("14", true), nessuno,
                                            creato("15", false), creato("99", true), nessuno};
    const struct {
        const char* nome;
        QList<Riga> righe;   // empty: the workbook as the run before left it
        int analizzati, importati;
        QList<QStringList> esiti;   // rows 3 to 8
        qint64 ultimoCodice;
    } corse[] = {
        {"first run", righe, 3, 3, dopoLaPrima, 15},
        {"the same workbook again", {}, 0, 0, dopoLaPrima, 15},
        {"the rows again without their results",
         righe.mid(0, 4) << nato(RigaCompleta(u"ROSSI"_s, QString()), u"02/01/1980"_s),
         4,
         1,
         {esistente, esistente, nessuno, esistente, creato("16", false), nessuno},
         16},
    };
    for (const auto& c : corse) {
        SCOPED_TRACE(c.nome);
        if (!c.righe.isEmpty())
            CreaLibro(libro(), c.righe, formattate);
        Fake::messaggi().mostrati.clear();
        const RiepilogoImportazione r = importa();
        EXPECT_EQ(r.analizzati, c.analizzati);
        EXPECT_EQ(r.importati, c.importati);
        EXPECT_EQ(r.nonImportati, c.analizzati - c.importati);
        EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(
            u"Sono stati analizzati n. %1 records.\rdi cui n. %2 sono stati importati,\re n. %3 non sono stati "
            "importati."_s.arg(c.analizzati)
                .arg(c.importati)
                .arg(c.analizzati - c.importati)))
            << Fake::messaggi().ultimo().toStdString();
        for (int riga = 3; riga <= 8; ++riga)
            EXPECT_EQ(esiti(riga), c.esiti.at(riga - 3)) << riga;
        // Nothing is written into the rows below the data, however far their formats go.
        for (int riga = 9; riga <= 20; ++riga)
            EXPECT_EQ(esiti(riga), nessuno) << riga;
        EXPECT_EQ(valore(4, u"SELECT MAX(CodDipendente) FROM AnaDP"_s).toLongLong(), c.ultimoCodice);
        EXPECT_EQ(valore(4, u"SELECT COUNT(*) FROM AnaDP WHERE cogd = 'NERI'"_s).toLongLong(), 1);
    }
}

// One workbook imported into employer 1, then into employer 2, then into employer 1 again: a row an earlier run
// imported is passed over only by the employer that holds its worker; for another it is a row like any other.
TEST_F(ImportaPercipientiTest, AWorkbookImportedIntoOneEmployerIsImportedIntoAnother)
{
    dodiciPercipienti();
    // Employer 2: the same archives, with BIANCHI already there as worker 40.
    for (int archivio : {4, 5, 7}) {
        QFile::remove(PercorsoArchivio(2, archivio));
        ASSERT_TRUE(QFile::copy(PercorsoArchivio(1, archivio), PercorsoArchivio(2, archivio)));
    }
    esegui(4, u"INSERT INTO AnaDP (CodDipendente, cogd, nomd, cofi) VALUES (40, 'BIANCHI', 'MARIO', 'BNCMRA80A01G224C')"_s,
           2);
    Riga verdi = RigaCompleta(u"VERDI"_s, QString());
    verdi << Cella{5, u"01/01/1980"_s};
    CreaLibro(libro(), {RigaCompleta(u"ROSSI"_s, u"RSSMRA80A01G224W"_s), verdi,
                        RigaCompleta(u"BIANCHI"_s, u"BNCMRA80A01G224C"_s)});
    const auto si = [](const char* codice, bool conCodiceFiscale = true) {
        return QStringList{u"SI"_s, QString::fromLatin1(codice),
                           conCodiceFiscale ? QString() : u"Codice fiscale non corretto!"_s};
    };
    const struct {
        const char* nome;
        int erogante;
        int importati, nonImportati, saltati;
        QList<QStringList> esiti;   // rows 3 to 5 afterwards
    } corse[] = {
        {"into 001", 1, 3, 0, 0, {si("13"), si("14", false), si("15")}},
        // BIANCHI is worker 40 of employer 2: his row stays as employer 1's run left it.
        {"into 002", 2, 2, 0, 1, {si("41"), si("42", false), si("15")}},
        {"into 001 again", 1, 0, 0, 3, {si("41"), si("42", false), si("15")}},
    };
    for (const auto& c : corse) {
        SCOPED_TRACE(c.nome);
        Fake::messaggi().mostrati.clear();
        const RiepilogoImportazione r = importa(nullptr, c.erogante);
        EXPECT_EQ(r.importati, c.importati);
        EXPECT_EQ(r.nonImportati, c.nonImportati);
        EXPECT_EQ(r.giaImportati, c.saltati);
        EXPECT_EQ(r.analizzati, c.importati + c.nonImportati);
        const QString saltati =
            c.saltati ? u"Sono stati saltati n. %1 records già importati in precedenza.\r"_s.arg(c.saltati) : QString();
        EXPECT_EQ(Fake::messaggi().ultimo(),
                  u"Sono stati analizzati n. %1 records.\rdi cui n. %2 sono stati importati,\re n. %3 non sono stati "
                  "importati.\r%4\rI risultati sono stati salvati sul file originale.\r%5"_s.arg(c.importati + c.nonImportati)
                      .arg(c.importati)
                      .arg(c.nonImportati)
                      .arg(saltati, libro()));
        for (int riga = 3; riga <= 5; ++riga)
            EXPECT_EQ(esiti(riga), c.esiti.at(riga - 3)) << riga;
    }
    for (int erogante : {1, 2})
        for (const QString& cognome : {u"ROSSI"_s, u"VERDI"_s, u"BIANCHI"_s})
            EXPECT_EQ(valore(4, u"SELECT COUNT(*) FROM AnaDP WHERE cogd = '%1'"_s.arg(cognome), erogante).toLongLong(), 1)
                << erogante << " " << cognome.toStdString();
    EXPECT_EQ(righeScheda(15), 23);
}

// A tax code typed with blanks inside, as clerks copy it, is the code without them: against a stored code with or
// without blanks, for the check and for what is stored.
TEST_F(ImportaPercipientiTest, ATaxCodeIsComparedAndStoredWithoutBlanks)
{
    dodiciPercipienti();
    esegui(4, u"DELETE FROM AnaDP WHERE CodDipendente IN (10, 11)"_s);
    esegui(4, u"INSERT INTO AnaDP (CodDipendente, cogd, nomd, cofi) VALUES (10, 'ROSSI', 'MARIO', 'RSSMRA80A01G224W')"_s);
    esegui(4, u"INSERT INTO AnaDP (CodDipendente, cogd, nomd, cofi) VALUES (11, 'BIANCHI', 'MARIO', 'BNC MRA 80A01 G224C')"_s);
    const QStringList esistente{u"NO"_s, QString(), u"Percipiente già esistente"_s};
    const struct {
        QString cofi;
        QStringList esito;
        QString memorizzato;   // the created worker's tax code
    } casi[] = {
        // Typed with a blank, stored without.
        {u"RSSMRA 80A01G224W"_s, esistente, {}},
        // Typed without, stored with blanks (a row typed by hand in the worker window).
        {u"BNCMRA80A01G224C"_s, esistente, {}},
        {u"bnc mra80a01g224c"_s, esistente, {}},
        // New: checked and stored without the blanks (and 16 characters after their removal).
        {u" vrd mra 80a01 g224s "_s, {u"SI"_s, u"13"_s, QString()}, u"VRDMRA80A01G224S"_s},
        {u"NRI\u00a0MRA80A01G224OX"_s, {u"SI"_s, u"14"_s, QString()}, u"NRIMRA80A01G224O"_s},
        // The same worker again within the run.
        {u"NRIMRA80A01 G224O"_s, esistente, {}},
        {u"XYZ 123"_s, {u"SI"_s, u"15"_s, u"Codice fiscale non corretto!"_s}, u"XYZ123"_s},
    };
    QList<Riga> righe;
    for (const auto& c : casi)
        righe << RigaCompleta(u"COGNOME"_s, c.cofi);
    CreaLibro(libro(), righe);
    importa();
    for (int i = 0; i < int(std::size(casi)); ++i) {
        SCOPED_TRACE(casi[i].cofi.toStdString());
        EXPECT_EQ(esiti(i + 3), casi[i].esito);
        if (!casi[i].memorizzato.isEmpty()) {
            EXPECT_EQ(valore(4, u"SELECT cofi FROM AnaDP WHERE CodDipendente = %1"_s.arg(casi[i].esito.at(1))).toString(),
                      casi[i].memorizzato);
        }
    }
    // The stored codes are left as they were typed.
    EXPECT_EQ(valore(4, u"SELECT cofi FROM AnaDP WHERE CodDipendente = 11"_s).toString(), u"BNC MRA 80A01 G224C"_s);
    EXPECT_EQ(valore(4, u"SELECT MAX(CodDipendente) FROM AnaDP"_s).toLongLong(), 15);
}

// A tax code pasted into the sheet with a character that shows nothing inside (a soft hyphen, a zero-width space,
// a word joiner, a byte order mark, a tag outside the first plane, a variation selector, a Hangul filler)
// is the code without it: for the 16-character cut, the check, the comparison with the stored codes and within the
// run, and for what is stored. The cut never stores half of a character outside the first plane.
TEST_F(ImportaPercipientiTest, ATaxCodeHoldsNoInvisibleCharacter)
{
    dodiciPercipienti();
    esegui(4, u"DELETE FROM AnaDP WHERE CodDipendente = 10"_s);
    esegui(4,
           u"INSERT INTO AnaDP (CodDipendente, cogd, nomd, cofi) VALUES (10, 'ROSSI', 'MARIO', 'RSSMRA80A01G224W')"_s);
    const QStringList esistente{u"NO"_s, QString(), u"Percipiente già esistente"_s};
    const struct {
        QString cofi;
        QStringList esito;
        QString memorizzato;   // the created worker's tax code
    } casi[] = {
        {u"RSSMRA\u00ad80A01G224W"_s, esistente, {}},
        {u"RSSMRA80A01G224W\ufeff"_s, esistente, {}},
        {u"VRD\u200bMRA80A01G224S"_s, {u"SI"_s, u"13"_s, QString()}, u"VRDMRA80A01G224S"_s},
        {u"\ufeffnrimra80a01g224o"_s, {u"SI"_s, u"14"_s, QString()}, u"NRIMRA80A01G224O"_s},
        {u"NRIMRA80A01\u2060G224O"_s, esistente, {}},
        {u"VRDMRA80A01G224S\U000E0020"_s, esistente, {}},
        {u"VRDMRA80\ufe0fA01G224S\U000E0100"_s, esistente, {}},
        {u"\u115f\u1160NRIMRA80A01G224O\u034f"_s, esistente, {}},
        {u"RSSMRA\u316480A01\uffa0G224W"_s, esistente, {}},
        {u"GLLMRC75C10F839\U0001D400"_s, {u"SI"_s, u"15"_s, u"Codice fiscale non corretto!"_s}, u"GLLMRC75C10F839"_s},
    };
    QList<Riga> righe;
    for (const auto& c : casi)
        righe << RigaCompleta(u"COGNOME"_s, c.cofi);
    CreaLibro(libro(), righe);
    importa();
    for (int i = 0; i < int(std::size(casi)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(esiti(i + 3), casi[i].esito);
        if (!casi[i].memorizzato.isEmpty()) {
            EXPECT_EQ(
                valore(4, u"SELECT cofi FROM AnaDP WHERE CodDipendente = %1"_s.arg(casi[i].esito.at(1))).toString(),
                casi[i].memorizzato);
        }
    }
    EXPECT_EQ(valore(4, u"SELECT MAX(CodDipendente) FROM AnaDP"_s).toLongLong(), 15);
}

// A text cell longer than its column is cut to the column's length without leaving half of a character that
// stands across the cut (it would be stored as a replacement character).
TEST_F(ImportaPercipientiTest, ACutCellKeepsEveryCharacterWhole)
{
    dodiciPercipienti();
    const QString cognome = QString(39, u'A') + u"\U0001D400B"_s;
    Riga riga = RigaCompleta(cognome, u"VRDMRA80A01G224S"_s);
    for (Cella& c : riga)
        if (c.colonna == 7)
            c.testo = u"VIA "_s + QString(35, u'C') + u"\U0001F3E0"_s;
    CreaLibro(libro(), {riga});
    importa();
    ASSERT_EQ(esiti(3).value(0), u"SI"_s);
    const QString codice = esiti(3).at(1);
    EXPECT_EQ(valore(4, u"SELECT cogd FROM AnaDP WHERE CodDipendente = %1"_s.arg(codice)).toString().toStdString(),
              std::string(39, 'A'));
    EXPECT_EQ(valore(4, u"SELECT indd FROM AnaDP WHERE CodDipendente = %1"_s.arg(codice)).toString().toStdString(),
              "VIA " + std::string(35, 'C'));
}

// An .xls run again: the results of the run before are its record of the codes given and stay; each run's
// results go to a free name, which the summary gives.
TEST_F(ImportaPercipientiTest, ARerunOfAnXlsKeepsTheEarlierResultsFile)
{
    dodiciPercipienti();
    const QString xls = percorso(u"Dipendenti marzo.xls"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNEL_DATI_TEST "/percipienti.xls"), xls));
    const struct {
        const char* nome;
        QString file;
        QStringList riga3;
    } corse[] = {
        {"first run", u"Dipendenti marzo-esiti.xlsx"_s, {u"SI"_s, u"13"_s, QString()}},
        {"second run", u"Dipendenti marzo-esiti-2.xlsx"_s, {u"NO"_s, QString(), u"Percipiente già esistente"_s}},
        {"third run", u"Dipendenti marzo-esiti-3.xlsx"_s, {u"NO"_s, QString(), u"Percipiente già esistente"_s}},
    };
    QMap<QString, QByteArray> scritti;
    for (const auto& c : corse) {
        SCOPED_TRACE(c.nome);
        Fake::messaggi().mostrati.clear();
        const auto r = ImportazionePercipienti::Esegui(1, xls, nullptr);
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->salvataggio);
        EXPECT_EQ(*r->salvataggio, percorso(c.file));
        EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"I risultati sono stati salvati sul file:\r"_s + percorso(c.file)))
            << Fake::messaggi().ultimo().toStdString();
        auto cartella = CartellaLavoro::apri(percorso(c.file));
        ASSERT_TRUE(cartella);
        auto foglio = (*cartella)->leggiFoglio(0);
        ASSERT_TRUE(foglio);
        EXPECT_EQ((QStringList{foglio->valore(3, 26).toString(), foglio->valore(3, 27).toString(),
                               foglio->valore(3, 28).toString()}),
                  c.riga3);
        // The files of the runs before are as they were written.
        for (auto it = scritti.cbegin(); it != scritti.cend(); ++it) {
            QFile f(it.key());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), it.value()) << it.key().toStdString();
        }
        QFile f(percorso(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        scritti.insert(percorso(c.file), f.readAll());
    }
}

// An .xls the reader program cannot read (missing, crashing, answering nonsense, hanging) is named as such, not as
// an invalid sheet; while the reader runs, the events go on and the window says what it is doing.
TEST_F(ImportaPercipientiTest, AnXlsTheReaderCannotReadIsNamedAsSuch)
{
    const QString xls = percorso(u"Dipendenti.xls"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNEL_DATI_TEST "/percipienti.xls"), xls));
    const auto lettore = [this](const QString& nome, const QByteArray& corpo) {
        return ScriviCopione(percorso(nome), corpo);
    };
    const struct {
        const char* nome;
        QString programma;
        int tempo;
        QString motivo;
    } casi[] = {
        {"missing", percorso(u"varnel-xls"_s), 0, u"programma di lettura dei file .xls non trovato"_s},
        {"crashing", lettore(u"cade"_s, "kill -SEGV $$"), 0, u"programma di lettura dei file .xls interrotto"_s},
        {"nonsense", lettore(u"confuso"_s, "echo VXLS2"), 0,
         u"risposta non valida del programma di lettura dei file .xls"_s},
        {"hanging", lettore(u"fermo"_s, "exec sleep 60"), 1000,
         u"programma di lettura dei file .xls fermato, tempo scaduto (1 s)"_s},
    };
    const long prima = long(valore(4, u"SELECT COUNT(*) FROM AnaDP"_s).toLongLong());
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        CartellaLavoro::impostaLettoreXls(c.programma, c.tempo);
        Fake::messaggi().mostrati.clear();
        ProgressoProva progresso;
        int scatti = 0;
        QTimer finestra;
        QObject::connect(&finestra, &QTimer::timeout, [&] { ++scatti; });
        finestra.start(10);
        EXPECT_FALSE(ImportazionePercipienti::Esegui(1, xls, &progresso));
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        EXPECT_EQ(Fake::messaggi().ultimo(), u"Impossibile leggere la cartella di lavoro '%1': %2."_s.arg(xls, c.motivo));
        EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Avviso);
        EXPECT_EQ(progresso.stati, QStringList{u"Lettura della cartella di lavoro in corso..."_s});
        if (c.tempo > 0) {
            EXPECT_GT(scatti, 0);
        }
    }
    CartellaLavoro::impostaLettoreXls({});
    EXPECT_EQ(valore(4, u"SELECT COUNT(*) FROM AnaDP"_s).toLongLong(), prima);
    EXPECT_EQ(QDir(radice()).entryList({u"*esiti*"_s}), QStringList());
}

TEST_F(ImportaPercipientiTest, EmptyTaxCodeUnknownTownAndExtendedNumbers)
{
    dodiciPercipienti();
    CreaLibro(libro(), {RigaCompleta(u"ROSSI"_s, QString()), RigaCompleta(u"BIANCHI"_s, QString(), u"NESSUNO"_s)});
    RiepilogoImportazione r = importa();
    EXPECT_EQ(r.importati, 2);
    EXPECT_EQ(esiti(3), (QStringList{u"SI"_s, u"13"_s, u"Codice fiscale non corretto!"_s}));
    EXPECT_EQ(esiti(4), (QStringList{u"SI"_s, u"14"_s, u"Codice fiscale non corretto!"_s}));
    EXPECT_EQ(valore(4, u"SELECT coco || '|' || coco31 FROM AnaDP WHERE CodDipendente = 14"_s).toString(), u"|"_s);
    // General layout: 0 in the four other numbers of NumDP01; no region and DP472 0: NumDP02 untouched.
    EXPECT_EQ(valore(5, u"SELECT DP407 + DP468 + DP405 + DP437 FROM NumDP01 WHERE CodDipendente = 14"_s).toDouble(), 0);
    const Valore predefinito474 = valore(5, u"SELECT DP474 FROM NumDP02 WHERE CodDipendente = 1"_s);
    EXPECT_EQ(valore(5, u"SELECT DP474 FROM NumDP02 WHERE CodDipendente = 14"_s), predefinito474);

    // Extended layout: X empty gives 100 in DP407; DP472 not 0 with an unknown town: NumDP02 with DP474 0.
    ASSERT_TRUE(Servizi::impostazioni().scrivi(
        u"VARNEL"_s, u"Settings"_s, QString::fromUtf16(ImpostazioniImportaPercipienti::ChiaveTracciato), u"esteso"_s));
    Fake::messaggi().mostrati.clear();
    Riga esteso = RigaCompleta(u"VERDI"_s, u"VRDMRA80A01G224S"_s, u"NESSUNO"_s);
    esteso << Cella{32, {}, 7.0} << Cella{27, {}, 3.0};
    CreaLibro(libro(), {esteso});
    r = importa();
    EXPECT_EQ(r.importati, 1);
    EXPECT_EQ(esiti(3, 34), (QStringList{u"SI"_s, u"15"_s, QString()}));
    EXPECT_EQ(valore(5, u"SELECT DP407 FROM NumDP01 WHERE CodDipendente = 15"_s).toDouble(), 100);
    EXPECT_EQ(
        valore(
            5,
            u"SELECT CAST(DP474 AS INTEGER) || '/' || CAST(DP472 AS INTEGER) FROM NumDP02 WHERE CodDipendente = 15"_s)
            .toString(),
        u"0/7"_s);
    EXPECT_EQ(valore(5, u"SELECT DP998 FROM NumDP05 WHERE CodDipendente = 15"_s).toDouble(), 3);
}

TEST_F(ImportaPercipientiTest, AFailedStatementUndoesTheWholeWorker)
{
    dodiciPercipienti();
    // The NumDP05 insert of the worker born on 1 January 1999 (row 4, after its VarDP01 to VarDP04 rows went into
    // archive 07) fails. The rows share one transaction: the failure is in the data, not made between rows.
    esegui(5, u"CREATE TRIGGER guasto BEFORE INSERT ON NumDP05 WHEN (SELECT DP266 FROM DateDP WHERE "
              "CodDipendente = NEW.CodDipendente) = '01/01/1999' BEGIN SELECT RAISE(ABORT, 'guasto'); END"_s);
    // The AnaDP insert of "GUASTO" fails.
    esegui(4, u"CREATE TRIGGER guasto BEFORE INSERT ON AnaDP WHEN NEW.cogd = 'GUASTO' "
              "BEGIN SELECT RAISE(ABORT, 'guasto'); END"_s);
    CreaLibro(libro(),
              {RigaCompleta(u"ROSSI"_s, u"A"_s), RigaCompleta(u"BIANCHI"_s, u"B"_s) << Cella{5, u"01/01/1999"_s},
               RigaCompleta(u"VERDI"_s, u"C"_s), RigaCompleta(u"GUASTO"_s, u"D"_s)});
    ProgressoProva progresso;
    const RiepilogoImportazione r = importa(&progresso);
    EXPECT_EQ(r.importati, 2);
    EXPECT_EQ(r.nonImportati, 2);
    EXPECT_EQ(esiti(4), (QStringList{u"NO"_s, QString(), QString()}));
    EXPECT_EQ(esiti(5), (QStringList{u"SI"_s, u"14"_s, u"Codice fiscale non corretto!"_s}));
    EXPECT_EQ(valore(4, u"SELECT cogd FROM AnaDP WHERE CodDipendente = 14"_s).toString(), u"VERDI"_s);
    EXPECT_EQ(righeScheda(14), 23);
    EXPECT_EQ(esiti(6), (QStringList{u"NO"_s, QString(), QString()}));
    EXPECT_EQ(righeScheda(15), 0);
    EXPECT_EQ(progresso.valore, 4);
}

TEST_F(ImportaPercipientiTest, ResultsOfAnInterruptedRunAreAppliedFirst)
{
    dodiciPercipienti();
    CreaLibro(libro(), {RigaCompleta(u"ROSSI"_s, QString()), RigaCompleta(u"BIANCHI"_s, QString())});
    // A run killed after committing row 3 as worker 13.
    esegui(4, u"INSERT INTO AnaDP (CodDipendente, cogd, nomd) VALUES (13, 'ROSSI', 'MARIO')"_s);
    {
        QFile lato(PercorsoEsitiInCorso(libro()));
        ASSERT_TRUE(lato.open(QIODevice::WriteOnly));
        lato.write("3;13;0\n4;1");   // the second line was cut by the kill
    }
    const RiepilogoImportazione r = importa();
    EXPECT_EQ(r.importati, 2);
    EXPECT_EQ(esiti(3), (QStringList{u"SI"_s, u"13"_s, u"Codice fiscale non corretto!"_s}));
    EXPECT_EQ(esiti(4), (QStringList{u"SI"_s, u"14"_s, u"Codice fiscale non corretto!"_s}));
    EXPECT_EQ(conta(4, u"AnaDP"_s, 15), 0);
    EXPECT_FALSE(QFile::exists(PercorsoEsitiInCorso(libro())));
}

// The side file names a batch before the batch commits: a run killed between the two leaves lines whose workers
// never reached the archive (or whose codes another clerk has taken since). Those rows are imported now, once.
TEST_F(ImportaPercipientiTest, SideFileLinesOfABatchThatDidNotCommitAreImportedAgain)
{
    dodiciPercipienti();
    CreaLibro(libro(), {RigaCompleta(u"ROSSI"_s, u"RSSMRA80A01G224W"_s), RigaCompleta(u"BIANCHI"_s, QString()),
                        RigaCompleta(u"VERDI"_s, u"VRDMRA80A01G224S"_s)});
    // Row 3's worker 13 was committed; rows 4 and 5 were named as 14 and 15, and 14 is now another clerk's.
    esegui(4,
           u"INSERT INTO AnaDP (CodDipendente, cogd, nomd, cofi) VALUES (13, 'ROSSI', 'MARIO', 'RSSMRA80A01G224W')"_s);
    esegui(4, u"INSERT INTO AnaDP (CodDipendente, cogd, nomd) VALUES (14, 'NERI', 'LUCA')"_s);
    {
        QFile lato(PercorsoEsitiInCorso(libro()));
        ASSERT_TRUE(lato.open(QIODevice::WriteOnly));
        lato.write("3;13;1\n4;14;0\n5;15;1\n");
    }
    const RiepilogoImportazione r = importa();
    EXPECT_EQ(r.importati, 3);
    EXPECT_EQ(r.nonImportati, 0);
    EXPECT_EQ(esiti(3), (QStringList{u"SI"_s, u"13"_s, QString()}));
    EXPECT_EQ(esiti(4), (QStringList{u"SI"_s, u"15"_s, u"Codice fiscale non corretto!"_s}));
    EXPECT_EQ(esiti(5), (QStringList{u"SI"_s, u"16"_s, QString()}));
    EXPECT_EQ(valore(4, u"SELECT COUNT(*) FROM AnaDP WHERE cogd IN ('ROSSI', 'BIANCHI', 'VERDI')"_s).toLongLong(), 3);
    EXPECT_EQ(righeScheda(15), 23);
    EXPECT_EQ(righeScheda(16), 23);
    EXPECT_FALSE(QFile::exists(PercorsoEsitiInCorso(libro())));
}

// Workers another clerk creates while a long import runs are seen by the batches after it: a row with the same tax
// code is already there, and the codes go on after his.
TEST_F(ImportaPercipientiTest, WorkersCreatedByAnotherClerkBetweenBatchesAreSeen)
{
    dodiciPercipienti();
    QList<Riga> righe;
    for (int i = 0; i < 1100; ++i)
        righe << RigaCompleta(u"COGNOME%1"_s.arg(i), u"CF%1"_s.arg(i, 14, 10, QLatin1Char('0')));
    CreaLibro(libro(), righe);
    ProgressoProva progresso;
    // Before the row that opens the second batch (row 1003), the other clerk creates worker 2000 with the tax code
    // of row 1050.
    progresso.primaDellaRiga = [](int riga) {
        if (riga == 1003)
            esegui(4, u"INSERT INTO AnaDP (CodDipendente, cogd, nomd, cofi) VALUES (2000, 'ALTRO', 'X', "
                      "'CF00000000001047')"_s);
    };
    const RiepilogoImportazione r = importa(&progresso);
    EXPECT_EQ(r.importati, 1099);
    EXPECT_EQ(r.nonImportati, 1);
    EXPECT_EQ(esiti(1002), (QStringList{u"SI"_s, u"1012"_s, u"Codice fiscale non corretto!"_s}));
    EXPECT_EQ(esiti(1003), (QStringList{u"SI"_s, u"2001"_s, u"Codice fiscale non corretto!"_s}));
    EXPECT_EQ(esiti(1050), (QStringList{u"NO"_s, QString(), u"Percipiente già esistente"_s}));
    EXPECT_EQ(valore(4, u"SELECT MAX(CodDipendente) FROM AnaDP"_s).toLongLong(), 2000 + 1099 - 1000);
}

TEST_F(ImportaPercipientiTest, EmptySheetInvalidSheetAndSummaries)
{
    CreaLibro(libro(), {});
    const RiepilogoImportazione r = importa();
    EXPECT_EQ(r.analizzati, 0);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Sono stati analizzati n. 0 records.\rdi cui n. 0 sono stati "
                                                     "importati,\re n. 0 non sono stati importati."_s));
    EXPECT_TRUE(r.salvataggio);

    Fake::messaggi().mostrati.clear();
    lxw_workbook* wb = workbook_new(QFile::encodeName(libro()).constData());
    workbook_add_worksheet(wb, "Altro");
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    EXPECT_FALSE(ImportazionePercipienti::Esegui(1, libro(), nullptr));
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Il foglio selezionato non è valido per l'elaborazione!"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Avviso);

    RiepilogoImportazione s;
    s.analizzati = 1, s.importati = 1, s.percorso = u"/f/p.xls"_s;
    s.salvataggio = u"/f/p-esiti.xlsx"_s;
    EXPECT_TRUE(
        TestoRiepilogoImportazione(s).endsWith(u"\r\rI risultati sono stati salvati sul file:\r/f/p-esiti.xlsx"_s));
    s.salvataggio = Esito::errore(u"x"_s);
    EXPECT_TRUE(TestoRiepilogoImportazione(s).endsWith(u"\r\rImpossibile salvare i risultati sul file:\r/f/p.xls"_s));
}

TEST_F(ImportaPercipientiTest, EntryChecks)
{
    CreaLibro(libro(), {});
    const struct {
        QString elenco, percorso, messaggio;
        bool titoloFinestra;
    } casi[] = {
        {QString(), libro(), u"Nessun erogante selezionato!"_s, true},
        {u"000"_s, libro(), u"Nessun erogante selezionato!"_s, true},
        {u"001002"_s, libro(), u"Troppi eroganti selezionati!"_s, true},
        {u"001"_s, percorso(u"manca.xlsx"_s), u"Il file specificato non esiste o non è disponibile!"_s, false},
        {u"001"_s, QString(), u"Il file specificato non esiste o non è disponibile!"_s, false},
    };
    for (const auto& c : casi) {
        Fake::messaggi().mostrati.clear();
        StatoOperazioniArchivi stato;
        stato.LeggiElencoErog(c.elenco);
        EXPECT_FALSE(ImportazionePercipienti::ControlliIngresso(stato, c.percorso, u"Titolo"_s));
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        EXPECT_EQ(Fake::messaggi().ultimo(), c.messaggio);
        EXPECT_EQ(Fake::messaggi().mostrati.first().titolo, c.titoloFinestra ? u"Titolo"_s : QString());
    }
    StatoOperazioniArchivi stato;
    stato.LeggiElencoErog(u"001"_s);
    EXPECT_TRUE(ImportazionePercipienti::ControlliIngresso(stato, libro(), u"Titolo"_s));
}

TEST_F(ImportaPercipientiTest, TheWindowImportsThroughItsButton)
{
    dodiciPercipienti();
    CreaLibro(libro(), {RigaCompleta(u"ROSSI"_s, u"RSSMRA80A01G224W"_s)});
    RegistraAzioniMenu();
    CodErogConnesso = 1;
    ApriConnessioneErog(-1);
    EXPECT_TRUE(ApriConnessioniERO(-1));
    KovFrmDuplica* f = KovFrmDuplica::finestra();
    f->Init(ImportaPercipienti);
    QApplication::processEvents();
    Fake::dialoghi().rispondi(libro());
    QTest::mouseClick(trova<QPushButton>(f, u"cmdPercorso(1)"_s), Qt::LeftButton);
    EXPECT_EQ(trova<QLineEdit>(f, u"txtPercorso(1)"_s)->text(), libro());
    auto* lista = trova<QListWidget>(f, u"List1(0)"_s);
    ASSERT_GE(lista->count(), 1);
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(0)).center());
    QTest::mouseClick(trova<QPushButton>(f, u"cmdPulsanti(7)"_s), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(esiti(3), (QStringList{u"SI"_s, u"13"_s, QString()}));
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Sono stati analizzati n. 1 records."_s));
    // The current employer's connection stays open.
    EXPECT_TRUE(cnARC04.aperta());
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FinestreDatiAperte = 0;
    TabellaOperazioni::registra(7, ImportaPercipienti, {});
    (void)ApriConnessioniERO(0);
    ApriConnessioneErog(0);
}

// A hanging .xls reader as the clerk meets it: the window goes on repainting and shows what it is doing until the
// reader's time runs out, then names the cause.
TEST_F(ImportaPercipientiTest, TheWindowShowsTheReadingWhileTheXlsReaderHangs)
{
    const QString xls = percorso(u"Dipendenti.xls"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNEL_DATI_TEST "/percipienti.xls"), xls));
    const QString fermo = ScriviCopione(percorso(u"fermo"_s), "exec sleep 60");
    CartellaLavoro::impostaLettoreXls(fermo, 1000);
    RegistraAzioniMenu();
    CodErogConnesso = 1;
    ApriConnessioneErog(-1);
    EXPECT_TRUE(ApriConnessioniERO(-1));
    KovFrmDuplica* f = KovFrmDuplica::finestra();
    f->Init(ImportaPercipienti);
    f->show();
    QApplication::processEvents();
    Fake::dialoghi().rispondi(xls);
    QTest::mouseClick(trova<QPushButton>(f, u"cmdPercorso(1)"_s), Qt::LeftButton);
    auto* lista = trova<QListWidget>(f, u"List1(0)"_s);
    ASSERT_GE(lista->count(), 1);
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(0)).center());
    // What the window shows while the reader hangs, seen by a timer of the event loop.
    QStringList visto;
    QTimer sguardo;
    QObject::connect(&sguardo, &QTimer::timeout, [&] {
        auto* stato = trova<QLabel>(f, u"OpStatus"_s);
        if (stato->isVisible() && visto.isEmpty())
            visto << stato->text();
    });
    sguardo.start(10);
    QTest::mouseClick(trova<QPushButton>(f, u"cmdPulsanti(7)"_s), Qt::LeftButton);
    sguardo.stop();
    CartellaLavoro::impostaLettoreXls({});
    EXPECT_EQ(visto, QStringList{u"Lettura della cartella di lavoro in corso..."_s});
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"Impossibile leggere la cartella di lavoro '%1': programma di lettura dei file .xls fermato, "
                          "tempo scaduto (1 s)."_s.arg(xls)});
    EXPECT_FALSE(trova<QLabel>(f, u"OpStatus"_s)->isVisible());
    EXPECT_TRUE(trova<QPushButton>(f, u"cmdPulsanti(7)"_s)->isEnabled());
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FinestreDatiAperte = 0;
    TabellaOperazioni::registra(7, ImportaPercipienti, {});
    (void)ApriConnessioniERO(0);
    ApriConnessioneErog(0);
}

// A worker import into employer 1 beside another clerk's program on it: while a restore of employer 1 has begun
// there, it is refused in words that name employer 1 and the restore, no worker written and the workbook as it was;
// beside a clerk who only has employer 1 open, it is done, as a save is.
TEST_F(ImportaPercipientiTest, BesideAnotherProgramOnTheEmployer)
{
    dodiciPercipienti();
    const struct Caso {
        const char* nome;
        bool ripristino;
    } casi[] = {{"a restore begun", true}, {"a clerk with it open", false}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        CreaLibro(libro(), {RigaCompleta(u"ROSSI"_s, u"RSSMRA80A01G224W"_s)});
        const AltroUtente altro(DirDati, radice(), 1, c.ripristino);
        ASSERT_TRUE(altro.pronto);
        Fake::messaggi().mostrati.clear();
        const auto r = ImportazionePercipienti::Esegui(1, libro(), nullptr);
        if (c.ripristino) {
            EXPECT_FALSE(r);
            EXPECT_EQ(Fake::messaggi().testi(),
                      QStringList{AltroUtente::Ripristino(1, u"importazione non eseguita"_s)});
            EXPECT_EQ(righeScheda(13), 0);
            EXPECT_EQ(esiti(3), (QStringList{QString(), QString(), QString()}));
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->importati, 1);
            EXPECT_EQ(righeScheda(13), 23);
            EXPECT_EQ(esiti(3), (QStringList{u"SI"_s, u"13"_s, QString()}));
        }
    }
}

// --- A run killed for real --------------------------------------------------------------------------------------

// What the killed process gets from the test: the program folder, the workbook, and the row before which it dies.
constexpr char CartellaUccisa[] = "VARNEL_PROVA_PROGRAMMA";
constexpr char LibroUcciso[] = "VARNEL_PROVA_LIBRO";
constexpr char RigaUccisa[] = "VARNEL_PROVA_RIGA";

constexpr int RigheUccise = 1500;

// Run only by the test below, as a process of its own: imports the workbook and is killed before the given row,
// with whatever transaction and side file the run holds then.
TEST(ImportazioneUccisa, DISABLED_ImportaEMuori)
{
    const QString cartella = qEnvironmentVariable(CartellaUccisa);
    ASSERT_FALSE(cartella.isEmpty());
    Percorsi::ImpostaCartellaProgramma(cartella);
    DirDati = QDir(cartella).filePath(u"Dati"_s);
    Fake::installaTutti(QDir(cartella).filePath(u"impostazioni-uccisa"_s));
    const int uccidi = qEnvironmentVariableIntValue(RigaUccisa);
    ProgressoProva progresso;
    progresso.primaDellaRiga = [uccidi](int riga) {
        if (riga == uccidi)
            std::raise(SIGKILL);
    };
    ImportazionePercipienti::Esegui(1, qEnvironmentVariable(LibroUcciso), &progresso);
    FAIL() << "not killed";
}

class ImportazioneUccisaTest : public ImportaPercipientiTest, public ::testing::WithParamInterface<int> {};

// Killed within a batch (the first, nothing committed yet; or the second, after the first committed and was named
// in the side file), then run again: every row is imported once, each worker whole, the results all in the
// workbook and the side file gone.
TEST_P(ImportazioneUccisaTest, AKilledRunImportsNoRowTwice)
{
    dodiciPercipienti();
    QList<Riga> righe;
    for (int i = 0; i < RigheUccise; ++i)
        righe << RigaCompleta(u"UCCISO%1"_s.arg(i),
                              i % 3 == 0 ? QString() : u"CF%1"_s.arg(i, 14, 10, QLatin1Char('0')));
    CreaLibro(libro(), righe);

    QProcess figlio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(CartellaUccisa), cartellaProgramma());
    env.insert(QString::fromLatin1(LibroUcciso), libro());
    env.insert(QString::fromLatin1(RigaUccisa), QString::number(GetParam()));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    figlio.setProcessEnvironment(env);
    figlio.setProcessChannelMode(QProcess::MergedChannels);
    figlio.start(QCoreApplication::applicationFilePath(),
                 {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=ImportazioneUccisa.DISABLED_ImportaEMuori"_s});
    ASSERT_TRUE(figlio.waitForFinished(120000));
    ASSERT_EQ(figlio.exitStatus(), QProcess::CrashExit) << figlio.readAll().toStdString();

    const qint64 primaDellaCorsa = valore(4, u"SELECT COUNT(*) FROM AnaDP WHERE cogd LIKE 'UCCISO%'"_s).toLongLong();
    EXPECT_EQ(primaDellaCorsa, GetParam() > 1003 ? 1000 : 0);
    EXPECT_EQ(QFile::exists(PercorsoEsitiInCorso(libro())), GetParam() > 1003);

    const RiepilogoImportazione r = importa();
    EXPECT_EQ(r.importati, RigheUccise);
    EXPECT_EQ(r.nonImportati, 0);
    EXPECT_EQ(valore(4, u"SELECT COUNT(*) FROM AnaDP WHERE cogd LIKE 'UCCISO%'"_s).toLongLong(), RigheUccise);
    EXPECT_EQ(valore(4, u"SELECT COUNT(DISTINCT cogd) FROM AnaDP WHERE cogd LIKE 'UCCISO%'"_s).toLongLong(),
              RigheUccise);
    for (const QString& tabella : {u"CodiciDP"_s, u"DateDP"_s, u"NumDP01"_s, u"NumDP10"_s})
        EXPECT_EQ(valore(5, u"SELECT COUNT(*) FROM %1 WHERE CodDipendente > 12"_s.arg(tabella)).toLongLong(),
                  RigheUccise)
            << tabella.toStdString();
    EXPECT_EQ(valore(7, u"SELECT COUNT(*) FROM VarDP10 WHERE CodDipendente > 12"_s).toLongLong(), RigheUccise);
    auto cartella = CartellaLavoro::apri(libro());
    ASSERT_TRUE(cartella);
    auto foglio = (*cartella)->leggiFoglio(0);
    ASSERT_TRUE(foglio);
    for (int riga = 3; riga < RigheUccise + 3; ++riga) {
        ASSERT_EQ(foglio->valore(riga, 26).toString(), u"SI"_s) << riga;
        const long codice = static_cast<long>(foglio->valore(riga, 27).toDouble());
        ASSERT_EQ(valore(4, u"SELECT cogd FROM AnaDP WHERE CodDipendente = %1"_s.arg(codice)).toString(),
                  u"UCCISO%1"_s.arg(riga - 3))
            << riga;
    }
    EXPECT_FALSE(QFile::exists(PercorsoEsitiInCorso(libro())));
}

INSTANTIATE_TEST_SUITE_P(NelPrimoENelSecondoLotto, ImportazioneUccisaTest, ::testing::Values(503, 1203));

} // namespace
