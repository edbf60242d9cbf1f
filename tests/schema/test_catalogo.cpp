/*
 * Checks the archive files of a generated program folder against the catalogue, and the
 * catalogue's own helpers. Hand-written expectations give, per file and table, the key and a run
 * of columns that must appear in that order with those types; a second pass demands that each file
 * hold exactly the catalogue's tables, columns, nullability and defaults. Further tests run views
 * and prepare the statements the windows, prints and services use, then test the catalogue's
 * records of origins, its SQL types and the mapping of numbered data fields, variables and days to
 * tables and columns. conFile hands an open QSqlDatabase to a lambda; colonneDi lists a table's
 * columns as ColonnaLetta.
 */
#include "Schema.h"

#include "schema/Catalogo.h"
#include "schema/SerieColonne.h"
#include "support/AmbienteProgramma.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>

using namespace SerieColonne;

namespace {

// "g01..g31 text(5)" -> g01 text(5), ..., g31 text(5); "Codice long" -> itself.
QList<QPair<QString, QString>> espandi(const QString& elenco)
{
    // Entries are split on ", " and each is "name type", the name being the text before the first
    // space; types such as "text(5)" hold no ", ", so they stay whole.
    QList<QPair<QString, QString>> out;
    // Captures the prefix and both numbers of a series; the second prefix is matched but not
    // captured, so "Riga1..Riga7" takes its names from the first, "Riga".
    static const QRegularExpression serie(u"^([A-Za-z_]+)(\\d+)\\.\\.[A-Za-z_]+(\\d+)$"_s);
    for (const QString& voce : elenco.split(u", "_s)) {
        const qsizetype spazio = voce.indexOf(u' ');
        const QString nome = voce.left(spazio), tipo = voce.mid(spazio + 1);
        // A name that is not a series is kept with its type as it stands, e.g. "Codice long".
        const auto m = serie.match(nome);
        if (!m.hasMatch()) {
            out.append({nome, tipo});
            continue;
        }
        // The width of the first number fixes the zero padding, so "Mese01..Mese12" gives Mese01
        // to Mese12, "DP1002..DP1099" keeps four digits, and "Riga1..Riga7" gives Riga1 to Riga7
        // unpadded.
        const int cifre = static_cast<int>(m.captured(2).size());
        // Both ends are inclusive: "g01..g31" yields 31 entries, each with the same type.
        for (int i = m.captured(2).toInt(); i <= m.captured(3).toInt(); ++i)
            out.append({m.captured(1) + u"%1"_s.arg(i, cifre, 10, QLatin1Char('0')), tipo});
    }
    return out;
}

// One expectation of the first test; the columns are a subsequence, not the whole table, so other
// columns may sit between or around them and the key's columns need not be listed (AnaErog is
// keyed on Codice but lists only later columns).
struct Attesa {
    const char16_t* file;
    const char16_t* tabella;
    // Compared as written with the key the file reports, joined by "," in key order, so case
    // counts here, e.g. "Numced,Codice".
    const char16_t* chiave;    // columns of the key, "" for none
    const char16_t* colonne;   // in this relative order, with their types
};

// The tables whose columns and types the catalogue fixes, as it lists them.
const Attesa attese[] = {
    {u"Dati/ArchErog.mdb", u"TestIndex", u"", u"Data date, Errori bit"},
    {u"Dati/ArchErog.mdb", u"Versione", u"", u"Versione text(10)"},
    {u"Dati/ArchErog.mdb", u"RiepINAILNew", u"NumCed,Codice",
     u"NumCed long, Codice long, Periodo text(10), Data date, Tipo long, CodSede text(10), Prov text(2), Filiale long"},
    {u"Dati/ArchErog.mdb", u"SediCollocamento", u"IDSede", u"IDSede long, Riga1..Riga7 text(50), Modello long"},
    {u"Dati/ArchErog.mdb", u"MemoEmens", u"Codice", u"Codice long, Mese01..Mese12 text(255), Data01..Data12 text(10)"},
    {u"Dati/ArchErog.mdb", u"NumeriLibroUnico", u"Numced,Codice",
     u"Numced long, Codice long, Periodo text(10), Data date, Tipo long, CodSede text(10), Prov text(2), Filiale long, "
     u"CodPercipiente long"},
    {u"Dati/ArchErog.mdb", u"AnaErog", u"Codice",
     u"Rags text(50), Debr text(20), PiCf text(16), Piva text(11), Ragn text(30), Reno text(30), dnas text(10), "
     u"Cona text(40), Prna text(2), Indi text(40), Coap text(5), Comu text(40), Prov text(2), Indf text(40), "
     u"Capf text(5), Comf text(40), Prof text(2), Indl text(40), Capl text(5), Coml text(40), Prol text(2), "
     u"ntel text(20), nfax text(20), emai text(35), vasl text(10), Euro bit, Boll1 text(255), Fiel text(60), "
     u"s19 text(15), CDP7 long, s31 text(5), s32 text(5), P01..P10 text(255), CDP8..CDP14 long, "
     u"CDP15..CDP17 text(50), s33..s40 text(50), O6..O10 bit, s41..s50 text(50)"},
    {u"ArchSet.mdb", u"GlobSetup", u"",
     u"o3 bit, o6 bit, sn1..sn5 single, st1 text(5), st2 text(60), st3 text(16), st4 text(40), st5 text(40), "
     u"st6 text(1), st7 text(40), st8 text(10), st9 text(2), st10 text(40), st11 text(40), st12 text(2), "
     u"st13 text(5), st14 text(40), st15 text(40), st16 text(2), st17 text(5), st18 byte, st19 byte, st20 text(10), "
     u"EM01..EM12 text(255), e1..e10 single, st21..st30 text(50)"},
    {u"ArchSet.mdb", u"Versione", u"", u"Versione text(10)"},
    {u"KovSetup.mdb", u"Opzioni", u"idutente", u"idutente long, DirDati text(255)"},
    {u"KovTMP.mdb", u"RiepVarMe", u"Codice,CodDipendente,VM",
     u"Codice long, CodDipendente long, VM long, Deco text(26), Valore double"},
    {u"KovTMP.mdb", u"SpoolStTMP", u"", u"Num long"},
    {u"KovTMP.mdb", u"031CMCorpo", u"", u"Taal text(2)"},
    {u"KovTMP.mdb", u"tmpMalattia", u"",
     u"TyDPVM text(2), CodDipendente long, Descri text(255), Valore double, NoExpo text(1), Increm text(1)"},
    {u"KovTMP.mdb", u"RiepINAILNewTmp", u"NumCed",
     u"NumCed long, Codice long, Periodo text(10), Data date, Tipo long, CodSede text(10), Prov text(2), Filiale long, "
     u"CodPercipiente long"},
    {u"KovTMP.mdb", u"EmensToDM10", u"",
     u"Codice long, Filiale long, Main text(13), Picf text(16), ImpDm10 double, ImpEmens double, Periodo text(7), "
     u"PeriEmens text(7), FileEmens text(255)"},
    {u"KovTMP.mdb", u"F24TMP", u"", u"DP long, Valore double, CodComune text(10), CodTributo text(10)"},
    {u"KovTMP.mdb", u"F24TMP1", u"", u"Filiale long, Valore double"},
    {u"KovTMP.mdb", u"Versione", u"", u"Versione text(10)"},
    {u"TirvoComuni.mdb", u"Comuni", u"", u"Codice text(4), Provincia text(2), CAP text(5)"},
    {u"TirvoGen4.mdb", u"AnaDP", u"CodDipendente",
     u"CodDipendente long, Cogd text(40), Nomd text(40), Cofi text(16), Flst bit, s14 text(15), Numa text(15), "
     u"M1 memo, M2 memo, Indd31 text(40), Cmre31 text(40), Pvre31 text(2), Capd31 text(5), Coco31 text(5), "
     u"InddAP text(40), CmreAP text(40), PvreAP text(2), CapdAP text(5), CocoAP text(4), Indd31AP text(40), "
     u"Cmre31AP text(40), Pvre31AP text(2), Capd31AP text(5), Coco31AP text(4), Cmre01AS text(40), "
     u"Pvre01AS text(2), Coco01AS text(4), n21..n40 double"},
    {u"TirvoGen4.mdb", u"AnaFami", u"CodDipendente,Progr",
     u"CodDipendente long, Progr long, C1 long, C2 long, C3 long, Cofi text(16), Mesi long, Min3 long, Perc single, "
     u"Codi text(5)"},
    {u"TirvoGen4.mdb", u"CampiPerVM", u"", u"IDCampo long, IDDP long"},
    {u"TirvoGen4.mdb", u"TabCauPre", u"Codi",
     u"Codi long, Caus text(25), Vmor long, Vmgg long, cagg text(7), Ope text(1), Blocco long, CodExt text(15), "
     u"Stampa text(1), Tipo text(1), Evento long"},
    {u"TirvoGen4.mdb", u"TeSCa", u"Covo",
     u"Covo long, STCe byte, STBo byte, Modificata date, Utente text(25), T_Modifica long, Origine long"},
    {u"TirvoGen4.mdb", u"TabIRPEF", u"NuTa,Nuri", u"NuTa long, Nuri long"},
    {u"TirvoGen4.mdb", u"TabIRPEFTFR", u"Mese", u"Mese long, RIDU single, COEF single"},
    {u"TirvoGen4.mdb", u"TabDate", u"Nuri", u"Nuri short, Descri text(25), Data text(10)"},
    {u"TirvoGen4.mdb", u"TabCodTR", u"Nuri", u"Nuri short, Codi text(2), Descri text(30)"},
    {u"TirvoGen4.mdb", u"TabOrdEla", u"Nuri",
     u"Nuri short, Liv1 short, Liv2 short, Liv3 short, Dett text(1), Cres text(1)"},
    {u"TirvoGen4.mdb", u"TabDM10", u"Codice,Nuri",
     u"Codice short, Nuri short, Descri text(20), Codi text(4), Stam text(1), Aliq single, DP1..DP4 short, Emens long"},
    {u"TirvoGen4.mdb", u"TabFiliali", u"Codice",
     u"Codice long, Rags text(50), Indi text(40), Coap text(5), Comu text(40), Prov text(2), Main text(13), "
     u"Sein text(30), Tiat text(50), Csap text(4), Fila text(17), Dmqi bit, Cois text(10), Csc1 text(5), "
     u"Coau text(15), CCin text(4), Sias text(1), Mail text(15), Vota text(4), Gein text(1), Maen text(15), "
     u"Caim text(3), Csen text(5), Inpd text(10), Cofr text(16), Cclr text(2), Colr text(30), Nolr text(30), "
     u"Selr text(1), Dnlr text(10), Cnlr text(40), Pnlr text(2), Inlr text(40), Crlr text(40), Cplr text(5), "
     u"Prlr text(2), Telr text(20)"},
    {u"TirvoGen4.mdb", u"TabMansioni", u"IDMans",
     u"IDMans long, DeMa text(20), CodENPALS text(3), Livello text(5), Minimo double, CodCont text(20), "
     u"DescENPALS text(150), Categoria text(10)"},
    {u"TirvoGen4.mdb", u"TabCentriCosto", u"IDCent", u"IDCent long, Decc text(30)"},
    {u"TirvoGen4.mdb", u"TabPersonali", u"IDTab", u"De01..De10 text(45)"},
    {u"TirvoGen4.mdb", u"TabPersonaliEx", u"IDTab,Riga",
     u"IDTab long, Riga long, Tito text(30), Descri text(45), DP long, Conto text(15), DaAv text(1)"},
    {u"TirvoGen4.mdb", u"TabINAIL", u"Codice",
     u"Codice long, DT00 text(10), DT01 text(10), ND00..ND51 double, AL00..AL03 single, TX03..TX17 text(1), "
     u"AL04..AL15 single, ND52..ND70 double"},
    {u"TirvoGen4.mdb", u"TabO1M", u"Nuri",
     u"Nuri long, CodDipendente long, DP009 text(2), DP016 text(4), DP017 text(1), DP051 text(4), DP052 bit, "
     u"DP121 text(1), DP134 text(1), DP149 text(1), DP152 text(1), DP156 text(1), DP160..DP163 text(1), "
     u"DP268..DP276 text(10), DP468 double, DP1002..DP1099 double"},
    {u"TirvoGen4.mdb", u"TabMalattia", u"IDPratica",
     u"IDPratica long, CodDipendente long, CFis text(16), Qualifica text(25), CoNo text(60), Mese text(2), "
     u"Anno text(4), CodEvento long, TipoEvento long, FineEvento long, DT01..DT60 text(10), ND01..ND60 double, "
     u"TN01..TN40 long, TX01..TX20 text(25), AL01..AL20 single, FamCar byte"},
    {u"TirvoGen4.mdb", u"TabMalattiaGen", u"",
     u"IDPratica long, CodDipendente long, CFis text(16), Qualifica text(25), CoNo text(60), Mese text(2), "
     u"Anno text(4), CodEvento long, TipoEvento long, FineEvento long, FamCar byte, DT01..DT60 text(10), "
     u"ND01..ND60 double, TN01..TN40 long, TX01..TX20 text(25), AL01..AL20 single"},
    {u"TirvoGen4.mdb", u"TabCollocTesta", u"",
     u"IDRec long, Settore text(50), Produzione text(50), SedeProd text(50), Ordina byte, Ordina1 long, "
     u"CodProduzione long, CDL text(15), DataPaga date"},
    {u"TirvoGen4.mdb", u"TabCollocamento", u"Matr",
     u"Matr long, CodDipendente long, CoNo text(80), Inizio1 date, Inizio date, Fine date, Tipodich text(3), "
     u"Importo double, TipoRet text(1), Cate text(20), CodCat long, Maen text(10), Nuff text(15), Dnas date, "
     u"Indd text(40), Cmre text(40), LNas text(40), Pvre text(2), CodProduzione long, DP122 double, DP428 double, "
     u"DP468 double, DP998 double, DP1026 double"},
    {u"TirvoGen4.mdb", u"TabLibroMatricola", u"Matr",
     u"Matr long, Flst byte, CodDipendente long, Cogd text(40), Nomd text(40), Cofi text(16), Nasc text(40), "
     u"pNasc text(2), dNasc date, Indd text(40), Cmre text(40), Inizio date, Fine date, Cate text(20), "
     u"Ente text(15), Maen text(10), ComComu text(40), ComNume text(15), ComData date, Annotazioni text(255), "
     u"Retribuzione text(20), Livello text(20)"},
    {u"TirvoGen4.mdb", u"TabBanche", u"ID",
     u"ID long, Azcr text(40), Azdi text(40), Azpr text(2), Azco text(5), Azca text(5), s01..s04 text(50), "
     u"s05..s10 text(30), s11..s32 text(16), Predefinita long"},
    {u"TirvoGen4.mdb", u"ControlloStato", u"", u"F1 bit, F5 bit, F8 bit, F9 bit, F10 bit, LibMat text(30)"},
    {u"TirvoGen4.mdb", u"TabDupliche", u"ID", u"ID long, Versione text(15), Allegato text(255), Descrizione text(255)"},
    {u"TirvoGen4.mdb", u"TabDuplicheDett", u"ID,Nuri",
     u"ID long, Nuri long, Tabella long, D1 text(5), A1 text(5), D2 text(5), A2 text(5), No long, Protette long"},
    {u"TirvoGen5.mdb", u"CodiciDP", u"CodDipendente",
     u"CodDipendente long, DP101..DP132 text(1), DP133 text(2), DP134..DP250 text(1)"},
    {u"TirvoGen5.mdb", u"DateDP", u"CodDipendente", u"CodDipendente long, DP251..DP300 text(10)"},
    {u"TirvoGen5.mdb", u"NumDP01", u"CodDipendente", u"CodDipendente long, DP301..DP470 double"},
    {u"TirvoGen5.mdb", u"NumDP05", u"CodDipendente", u"CodDipendente long, DP981..DP1150 double"},
    {u"TirvoGen5.mdb", u"NumDP10", u"CodDipendente", u"CodDipendente long, DP1831..DP2000 double"},
    {u"TirvoGen7.mdb", u"VarDP01", u"CodDipendente", u"CodDipendente long, VM1..VM100 double"},
    {u"TirvoGen7.mdb", u"VarDP10", u"CodDipendente", u"CodDipendente long, VM901..VM1000 double"},
    {u"TirvoGen8.mdb", u"TabRisultati", u"", u"CodDipendente long, STCe byte, STBo byte"},
    {u"TirvoGen9.mdb", u"GesPresenzeLU", u"Peri,CodDipendente,Codi",
     u"Peri text(7), Codi long, CodDipendente long, Cofi text(16), tVmor single, tVmgg single, g01..g31 text(5), "
     u"Blocco bit"},
    {u"TirvoGen9.mdb", u"GesPresenzeLULavDom", u"Peri,CodDipendente",
     u"Peri text(7), CodDipendente long, Cofi text(16), Presenze memo"},
    {u"TirvoGen9.mdb", u"GesPresenze", u"", u"g01..g31 text(5)"},
    {u"TirvoGen9.mdb", u"ContPresenze", u"", u"g01..g31 text(5)"},
    {u"TirvoGen10.mdb", u"ContPresenze", u"",
     u"g01..g31 text(5), RetSpett double, nGGnRet long, RetMens double, nGGANF long"},
    {u"TirvoGen24.mdb", u"F24Erario", u"", u"Rest double, Cred double"},
    {u"TirvoGen24.mdb", u"F24Regioni", u"", u"Core text(4), Rest double, Cred double"},
    {u"TirvoGen24.mdb", u"F24Comuni", u"",
     u"Rest double, Cred double, Core text(4), Ravv text(1), Varia text(1), Acc text(1), Saldo text(1), Nimm single"},
    {u"TirvoGen24.mdb", u"F24Gen", u"", u"Euro bit, Detra double, CFCob text(16), CodID text(2), IDBanca long"},
    {u"TirvoGen1.mdb", u"AnaErog", u"Codice", u"Rags text(50), Debr text(20)"},
    {u"TirvoGen1.mdb", u"RiepINAILnew", u"NumCed,Codice", u"NumCed long, Codice long"},
    {u"TirvoGen1.mdb", u"NumeriLibroUnico", u"Numced,Codice", u"Numced long, Codice long"},
    {u"TirvoGen1.mdb", u"MemoEMENS", u"Codice", u"Codice long"},
};

// Every test here reads files from the folder AmbienteProgramma sets up; names starting with
// "Dati/" resolve into its data subfolder.
class CatalogoGenerato : public AmbienteProgramma {
protected:
    // Joins a relative name such as "Dati/ArchErog.mdb" to the program folder.
    QString file(const QString& nome) const { return QDir(cartellaProgramma()).filePath(nome); }
};

} // namespace

// For each expected table, walks its expanded columns forward through the columns the file
// reports, so order is checked while extra columns are allowed, then rebuilds the key from the
// reported key positions.
TEST_F(CatalogoGenerato, EveryListedTableHasItsKeyAndColumnsInOrderWithTheirTypes)
{
    for (const Attesa& a : attese) {
        const QString tabella = QString::fromUtf16(a.tabella);
        // Every failure below is tagged with the file and table, since one test covers all of
        // them.
        SCOPED_TRACE(QString::fromUtf16(a.file).toStdString() + " " + tabella.toStdString());
        // Stays false if conFile never runs the lambda, so a file it does not open fails at the
        // end instead of passing with no checks.
        bool aperto = false;
        conFile(file(QString::fromUtf16(a.file)), [&](QSqlDatabase& db) {
            aperto = true;
            const QList<ColonnaLetta> lette = colonneDi(db, tabella);
            // A fatal assertion in the lambda only leaves the lambda, so the loop goes on with the
            // next table.
            ASSERT_FALSE(lette.isEmpty()) << "table missing";
            // Start of the search for the next column; after a match it moves past it. For
            // SediCollocamento, IDSede found at 0 moves it to 1, and Riga1 must then be found at 1
            // or later.
            int da = 0;
            for (const auto& [nome, tipo] : espandi(QString::fromUtf16(a.colonne))) {
                int trovata = -1;
                // Names match without regard to case, unlike the types, which must equal the
                // listed text exactly.
                for (int i = da; i < lette.size(); ++i)
                    if (lette.at(i).nome.compare(nome, Qt::CaseInsensitive) == 0) {
                        trovata = i;
                        break;
                    }
                // Fails both when the column is absent and when it only appears before the
                // previous match.
                ASSERT_GE(trovata, 0) << nome.toStdString() << " missing or out of order";
                EXPECT_EQ(lette.at(trovata).tipo, tipo) << nome.toStdString();
                da = trovata + 1;
            }
            // Collects columns by key position from 1 upward, so the joined key follows the key's
            // order, not the columns' order; a column whose position lies outside 1..size never
            // enters, giving "" for tables without a key.
            QStringList chiave;
            for (int k = 1; k <= lette.size(); ++k)
                for (const ColonnaLetta& c : lette)
                    if (c.chiave == k)
                        chiave << c.nome;
            // The names come from the file, so the expectation must spell them as the file does.
            EXPECT_EQ(chiave.join(u','), QString::fromUtf16(a.chiave));
        });
        EXPECT_TRUE(aperto);
    }
}

// Goes from the catalogue to the files: every table's columns, by position, must match in name,
// type, required flag and default, and the file may hold no other tables.
TEST_F(CatalogoGenerato, EveryFileHoldsTheCatalogueExactly)
{
    for (const Catalogo::Database& d : Catalogo::Databases()) {
        // Databases placed in Luogo::Dati live in the data subfolder, the others at the top of the
        // program folder.
        const QString percorso = file(d.luogo == Catalogo::Luogo::Dati ? u"Dati/"_s + d.nome : d.nome);
        conFile(percorso, [&](QSqlDatabase& db) {
            QStringList attese;
            for (const Catalogo::Tabella& t : d.tabelle) {
                attese << t.nome;
                const QList<ColonnaLetta> lette = colonneDi(db, t.nome);
                // Equal counts make the index-wise loop below cover every column both ways; a
                // fatal failure here skips the rest of that file.
                ASSERT_EQ(lette.size(), t.colonne.size()) << d.nome.toStdString() << " " << t.nome.toStdString();
                for (int i = 0; i < lette.size(); ++i) {
                    EXPECT_EQ(lette.at(i).nome, t.colonne.at(i).nome);
                    // NomeTipo renders the catalogue's type and size in the same text colonneDi
                    // reports, e.g. "text(50)".
                    EXPECT_EQ(lette.at(i).tipo, Catalogo::NomeTipo(t.colonne.at(i).tipo, t.colonne.at(i).dimensione));
                    // A column is required exactly when the catalogue marks it not nullable.
                    EXPECT_EQ(lette.at(i).obbligatoria, !t.colonne.at(i).nullable)
                        << t.colonne.at(i).nome.toStdString();
                    const QVariant& def = t.colonne.at(i).predefinito;
                    // A column without a default in the catalogue must report an empty default;
                    // one with a default must report its SQL literal as LetteraleSql writes it.
                    EXPECT_EQ(lette.at(i).predefinito, def.isValid() ? Catalogo::LetteraleSql(def) : QString())
                        << t.colonne.at(i).nome.toStdString();
                }
            }
            // QSqlDatabase::tables() lists only tables by default, so views do not enter this
            // comparison and are checked by the loop below; both lists are sorted ignoring case,
            // so the catalogue's order does not matter.
            QStringList tabelle = db.tables();
            tabelle.sort(Qt::CaseInsensitive);
            attese.sort(Qt::CaseInsensitive);
            EXPECT_EQ(tabelle, attese) << d.nome.toStdString();
            for (const Catalogo::Vista& v : d.viste) {
                QSqlQuery q(db);
                // A view only has to run; the name is quoted so names that are not plain
                // identifiers still parse.
                EXPECT_TRUE(q.exec(u"SELECT * FROM \"%1\""_s.arg(v.nome))) << v.nome.toStdString();
            }
        });
    }
}

// Views answer with rows, read with column names in other case than the catalogue's, which SQLite
// resolves without regard to case.
TEST_F(CatalogoGenerato, ViewsAnswerWithTheirColumns)
{
    conFile(file(u"Dati/ArchErog.mdb"_s), [](QSqlDatabase& db) {
        QSqlQuery q(db);
        // The first row of AnaErogCod must carry codice 1 and Euro read as -1.
        ASSERT_TRUE(q.exec(u"SELECT debr, codice, Euro FROM AnaErogCod"_s));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(1).toInt(), 1);
        EXPECT_EQ(q.value(2).toInt(), -1);
        ASSERT_TRUE(q.exec(u"SELECT debr, codice, Euro FROM AnaErogRags"_s));
        EXPECT_TRUE(q.next());
        ASSERT_TRUE(q.exec(u"SELECT Codice, Rags, PiCf, Indi, Coap, Comu, Prov, n02, n03, n04 FROM qeroganti"_s));
        EXPECT_TRUE(q.next());
    });
    conFile(file(u"TirvoComuni.mdb"_s), [](QSqlDatabase& db) {
        QSqlQuery q(db);
        // The bound values reach the view as parameters; the lowercase name still matches through
        // case-insensitive comparison.
        ASSERT_TRUE(q.prepare(u"SELECT Comune, Provincia, Codice, CAP, CodReg, regcod, Aliquota FROM comuniQ "
                              u"WHERE Comune = ? AND Provincia = ?"_s));
        q.addBindValue(u"abano terme"_s);   // compared without regard to case
        q.addBindValue(u"PD"_s);
        ASSERT_TRUE(q.exec());
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(2).toString(), u"A001"_s);
        EXPECT_EQ(q.value(3).toString(), u"35031"_s);
        // A lower bound, not an exact count, so rows can be added to the list of places under 'EE'
        // without changing the test.
        ASSERT_TRUE(q.exec(u"SELECT COUNT(*) FROM comuniQ WHERE Provincia = 'EE'"_s));
        ASSERT_TRUE(q.next());
        EXPECT_GT(q.value(0).toInt(), 200);
        // Only the first column of the first row is read, and it must parse as an ISO date.
        ASSERT_TRUE(q.exec(u"SELECT * FROM Aggiornamento"_s));
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(QDate::fromString(q.value(0).toString(), Qt::ISODate).isValid());
    });
}

// Prepare is enough: SQLite refuses to prepare a statement naming a table or column that does not
// exist, so each list proves its columns are there without running the query.
TEST_F(CatalogoGenerato, StatementsOfTheSystemFindTheirColumns)
{
    // Column lists that the windows, prints and services read, by file.
    const QList<QPair<QString, QString>> letture = {
        {u"Dati/ArchErog.mdb"_s, u"SELECT codice, debr FROM AnaErog"_s},
        {u"Dati/ArchErog.mdb"_s,
         u"SELECT rags, Picf, Indi, Comu, Mail, Main, csc1, coau, sein, s22, s31, s32, n14, "
         u"vasl, s20, d07, s07, cdp1, cdp17, Ct15, n01, N12, D01, D02, S01, S02, S12 FROM AnaErog"_s},
        {u"ArchSet.mdb"_s, u"SELECT sn3, sn4, sn5, o6  FROM Globsetup"_s},
        {u"ArchSet.mdb"_s, u"SELECT sn1, sn2, o3 FROM GlobSetup"_s},
        {u"KovSetup.mdb"_s, u"SELECT idutente, DirDati FROM opzioni"_s},
        {u"KovTMP.mdb"_s, u"SELECT CodDipendente, Liv1, Liv2, Liv3, Dipe FROM Ordinamenti"_s},
        {u"KovTMP.mdb"_s, u"SELECT Erogante, Messaggio, Voce FROM MsgElaborazione"_s},
        {u"TirvoTab.mdb"_s, u"SELECT IDDP, Deco, Campo, Tipo, Lung FROM CampiDP WHERE (Campo <> '') ORDER BY IDDP"_s},
        {u"TirvoComuni.mdb"_s, u"SELECT Comune, Provincia, Codice, CAP, CodReg, regcod, Aliquota FROM comuniQ"_s},
        {u"TirvoComuni.mdb"_s, u"SELECT Codice, Comune, Provincia, CAP, Aliquota, Comune1, Comune2 FROM Comuni"_s},
        {u"TirvoComuni.mdb"_s, u"SELECT aggiornamento FROM Aggiornamento"_s},
        {u"TirvoGen4.mdb"_s, u"SELECT CodDipendente, Cogd, Nomd, Cofi, Flst, Cmna FROM AnaDP"_s},
        {u"TirvoGen4.mdb"_s, u"SELECT CodDipendente, Indd, Cmre, Pvre, Capd, Cmna, Pvna, Cofi, Cita, Maen, Tedi, IVAd, "
                             u"Nuff, Nazi, Numa FROM AnaDP"_s},
        {u"TirvoGen4.mdb"_s, u"SELECT s14, n01, n37, O3, O4, s08, d10, pvla, Doba, S09, CCon FROM AnaDP"_s},
        {u"TirvoGen4.mdb"_s,
         u"SELECT Codi, CodExt, Caus, Vmor, Vmgg, CaGG, Ope, Blocco, Stampa, Tipo, Evento FROM TabCauPre"_s},
        {u"TirvoGen4.mdb"_s, u"SELECT dat1, dat2, dat4, desp FROM AusMeseTab"_s},
        {u"TirvoGen4.mdb"_s, u"SELECT Codice, Indi, Comu, Mail, Main, csc1, coau, sein, s21, flst FROM TabFiliali"_s},
        {u"TirvoGen4.mdb"_s, u"SELECT F1, F5, F8, F9, F10 FROM ControlloStato"_s},
        {u"TirvoGen4.mdb"_s, u"SELECT Covo, Devo, Tipo, Prot FROM TeSCa"_s},
        {u"TirvoGen4.mdb"_s, u"SELECT IDRi, Deri FROM TabSerRiga"_s},
        {u"TirvoGen4.mdb"_s, u"SELECT Qudi, Lidi, Deta, aeta, Danz, aanz, IM01, IM40 FROM TabCatDati"_s},
        {u"TirvoGen5.mdb"_s,
         u"SELECT CodiciDP.codDipendente, CodiciDP.DP128, CodiciDP.DP133, CodiciDP.DP134, DateDP.DP267, "
         u"DateDP.DP268, DateDP.DP269 FROM CodiciDP INNER JOIN DAteDP "
         u"ON CodiciDP.coddipendente = datedp.coddipendente"_s},
        {u"TirvoGen9.mdb"_s, u"SELECT Peri, CodDipendente, Codi, tvmor, tvmgg, g01, g31, Blocco FROM GesPresenzeLU"_s},
        {u"TirvoGen10.mdb"_s, u"SELECT Sum(tvmgg) as TotGG, Sum(RetSpett) as TotRS, Sum(nGGnRet) as TotnGGr, "
                              u"Sum(RetMens) as TotRM, Sum(nGGANF) as TotANF FROM ContPresenze"_s},
        {u"TirvoGen24.mdb"_s, u"SELECT Peri, Dave, Sald FROM F24Gen"_s},
    };
    // One connection per statement, and a failure names the file and SQLite's error text.
    for (const auto& [nome, sql] : letture)
        conFile(file(nome), [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.prepare(sql)) << nome.toStdString() << ": " << q.lastError().text().toStdString();
        });
}

// Ties the personal field list of TirvoTab to AnaDP's columns in the catalogue, and the field
// descriptions of TirvoGen4 to their numbers.
TEST_F(CatalogoGenerato, PersonalFieldsAgreeWithAnaDPAndFieldMeaningsAreDescribed)
{
    QStringList colonneAnaDP;
    // The names come from the catalogue, not from the file, so a field naming a column the
    // catalogue lacks fails.
    for (const Catalogo::Colonna& c : Catalogo::TrovaDatabase(u"TirvoGen4.mdb"_s)->tabella(u"AnaDP"_s)->colonne)
        colonneAnaDP << c.nome;
    conFile(file(u"TirvoTab.mdb"_s), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // Only rows with a non-empty Campo count, in IDDP order.
        ASSERT_TRUE(q.exec(u"SELECT IDDP, Campo, Tipo, Lung FROM CampiDP WHERE Campo <> '' ORDER BY IDDP"_s));
        int n = 0;
        while (q.next()) {
            ++n;
            // The n-th such row must have IDDP n, so the numbers run 1, 2, 3 with no gap.
            EXPECT_EQ(q.value(0).toInt(), n);
            EXPECT_TRUE(colonneAnaDP.contains(q.value(1).toString(), Qt::CaseInsensitive))
                << q.value(1).toString().toStdString();
        }
        // Between 21 and 100 fields inclusive; fields 1 to 100 are the ones SerieColonne sends to
        // AnaDP.
        EXPECT_GT(n, 20);
        EXPECT_LE(n, 100);
    });
    conFile(file(u"TirvoGen4.mdb"_s), [](QSqlDatabase& db) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(u"SELECT COUNT(*), MIN(IDDP), MAX(IDDP) FROM CampiDP"_s));
        ASSERT_TRUE(q.next());
        // 1900 is the count of numbers from 101 to 2000, the same range the data fields of
        // TirvoGen5 cover.
        EXPECT_EQ(q.value(0).toInt(), 1900);
        EXPECT_EQ(q.value(1).toInt(), 101);
        EXPECT_EQ(q.value(2).toInt(), 2000);
        for (auto [n, deco] : {std::pair{133, u"Qualifica"_s},
                               {267, u"Data assunzione"_s},
                               {268, u"Data cessazione"_s},
                               {404, u"Assegno"_s},
                               {606, u"Fascia reddito"_s},
                               {607, u"Componenti Famiglia"_s},
                               {608, u"Tabella INPS"_s}}) {
            // The numbers are fixed in this list, so building the statement with arg leaves
            // nothing else to quote.
            ASSERT_TRUE(q.exec(u"SELECT Deco FROM CampiDP WHERE IDDP = %1"_s.arg(n)));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), deco);
        }
        // For these two only a description must exist, whatever its text.
        for (int n : {128, 134}) {
            ASSERT_TRUE(q.exec(u"SELECT Deco FROM CampiDP WHERE IDDP = %1"_s.arg(n)));
            ASSERT_TRUE(q.next());
            EXPECT_FALSE(q.value(0).toString().isEmpty()) << n;
        }
    });
}

// Checks the catalogue alone, no file: names unique per table ignoring case, as SQLite would
// refuse duplicates that differ only in case, each column with a recorded origin, each key naming
// a column of its table.
TEST(Catalogo, ColumnNamesAreUniqueInEveryTableAndKeysNameColumns)
{
    for (const Catalogo::Database& d : Catalogo::Databases())
        for (const Catalogo::Tabella& t : d.tabelle) {
            QStringList visti;
            for (const Catalogo::Colonna& c : t.colonne) {
                EXPECT_FALSE(visti.contains(c.nome, Qt::CaseInsensitive))
                    << t.nome.toStdString() << "." << c.nome.toStdString();
                visti << c.nome;
                EXPECT_FALSE(c.origine.isEmpty()) << t.nome.toStdString() << "." << c.nome.toStdString();
            }
            for (const QString& k : t.chiave)
                EXPECT_NE(t.colonna(k), nullptr) << t.nome.toStdString() << " key " << k.toStdString();
        }
}

// Each table and column records the step that made it, and a changed column keeps its earlier size
// and the step that changed it.
TEST(Catalogo, RecordsWhatMadeEachColumnAndItsEarlierShape)
{
    const Catalogo::Tabella* cau = Catalogo::TrovaDatabase(u"TirvoGen4.mdb"_s)->tabella(u"TabCauPre"_s);
    ASSERT_NE(cau, nullptr);
    EXPECT_EQ(cau->origine, u"step 1.7"_s);
    EXPECT_EQ(cau->colonna(u"Ope"_s)->origine, u"step 2.0113"_s);
    // Caus was 10 wide until step 2.0321 gave it its present size of 25.
    ASSERT_TRUE(cau->colonna(u"Caus"_s)->precedente.has_value());
    EXPECT_EQ(cau->colonna(u"Caus"_s)->precedente->dimensione, 10);
    EXPECT_EQ(cau->colonna(u"Caus"_s)->precedente->passo, u"step 2.0321"_s);
    // cagg, now text(7), was 1 wide before.
    EXPECT_EQ(cau->colonna(u"cagg"_s)->precedente->dimensione, 1);
    EXPECT_FALSE(cau->colonna(u"Codi"_s)->precedente.has_value());   // long since step 1.7 made it
    const Catalogo::Tabella* erog = Catalogo::TrovaDatabase(u"ArchErog.mdb"_s)->tabella(u"AnaErog"_s);
    EXPECT_EQ(erog->colonna(u"s41"_s)->origine, u"general L22"_s);
    EXPECT_EQ(Catalogo::TrovaDatabase(u"ArchErog.mdb"_s)->tabella(u"RiepINAILNew"_s)->origineChiave, u"step 2.0021"_s);
    // Maps an archive number to the file it is modelled on; number 6 is not modelled on a file of
    // its own number.
    EXPECT_EQ(Catalogo::ModelloArchivio(6), u"TirvoGen5.mdb"_s);
    EXPECT_EQ(Catalogo::ModelloArchivio(24), u"TirvoGen24.mdb"_s);
}

// The SQL the catalogue writes for its types and tables.
TEST(Catalogo, TypesAreDeclaredAsTheHouseRulesSay)
{
    using Catalogo::Tipo;
    // Text columns compare without regard to ASCII case through NOCASE, which is what lets the
    // comuniQ lookup above match "abano terme".
    EXPECT_EQ(Catalogo::TipoSql(Tipo::Text, 40), u"VARCHAR(40) COLLATE NOCASE"_s);
    EXPECT_EQ(Catalogo::TipoSql(Tipo::Memo, 0), u"TEXT COLLATE NOCASE"_s);
    EXPECT_EQ(Catalogo::TipoSql(Tipo::Bit, 0), u"BOOLEAN"_s);
    const Catalogo::Tabella* sedi = Catalogo::TrovaDatabase(u"ArchErog.mdb"_s)->tabella(u"SediCollocamento"_s);
    // The key is written as a named table constraint at the end of the CREATE statement, with each
    // column name quoted.
    EXPECT_TRUE(Catalogo::SqlCreaTabella(*sedi).endsWith(u"CONSTRAINT PrimaryKey PRIMARY KEY (\"IDSede\"))"_s));
}

TEST(Catalogo, InferredColumnListIsUpToDate)
{
    // The path is fixed at build time; the file must equal the list the catalogue produces now,
    // character for character.
    QFile f(QStringLiteral(VARNEL_COLONNE_DEDOTTE));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()) == Catalogo::ElencoColonneDedotte())
        << "regenerate with: varnel-modelli --colonne-dedotte schema/colonne-dedotte.txt";
}

// Data fields 101 to 2000 lie in CodiciDP (101 to 250), DateDP (251 to 300) and ten NumDP tables
// of 170 each from 301. So NumDP05 starts at 301 + 4 * 170 = 981, and 1010 sits at 1010 - 981 + 1
// = 30.
TEST(SerieColonne, DataFieldsMapToTheirTablesAndPositions)
{
    struct Caso {
        int n;
        const char16_t* tabella;
        int posizione;
    };
    // Positions start at 1, since column 0 of each table is CodDipendente.
    const Caso casi[] = {{101, u"CodiciDP", 1},   {250, u"CodiciDP", 150}, {251, u"DateDP", 1},  {300, u"DateDP", 50},
                         {301, u"NumDP01", 1},    {470, u"NumDP01", 170},  {471, u"NumDP02", 1}, {1010, u"NumDP05", 30},
                         {1104, u"NumDP05", 124}, {2000, u"NumDP10", 170}};
    for (const Caso& c : casi) {
        EXPECT_EQ(TabellaCampoDP(c.n), QString::fromUtf16(c.tabella)) << c.n;
        EXPECT_EQ(PosizioneCampoDP(c.n), c.posizione) << c.n;
        EXPECT_EQ(ColonnaCampoDP(c.n), u"DP%1"_s.arg(c.n));
    }
    // Outside 1..2000 there is no table.
    for (int n : {0, 2001})
        EXPECT_TRUE(TabellaCampoDP(n).isEmpty()) << n;
    EXPECT_EQ(PosizioneCampoDP(2001), -1);
    // The personal fields lie in AnaDP, by name only.
    for (int n : {1, 100}) {
        EXPECT_EQ(TabellaCampoDP(n), u"AnaDP"_s) << n;
        EXPECT_EQ(PosizioneCampoDP(n), -1) << n;
        EXPECT_TRUE(ColonnaCampoDP(n).isEmpty()) << n;
    }
    // Every field's position is its column's index in the catalogue's table.
    const Catalogo::Database* arc05 = Catalogo::TrovaDatabase(u"TirvoGen5.mdb"_s);
    // Checks all 1900 fields against the catalogue's tables; ASSERT stops at the first mismatch
    // instead of reporting hundreds.
    for (int n = 101; n <= 2000; ++n)
        ASSERT_EQ(arc05->tabella(TabellaCampoDP(n))->indice(ColonnaCampoDP(n)), PosizioneCampoDP(n)) << n;
}

// Variables lie 100 to a table, VarDP01 to VarDP10, n going to table (n - 1) / 100 + 1 at position
// (n - 1) % 100 + 1; 101 gives VarDP02 at 1, 1000 gives VarDP10 at 100. Column names keep the
// number itself, VM901 to VM1000 in VarDP10.
TEST(SerieColonne, VariablesAndDays)
{
    EXPECT_EQ(TabellaVariabile(100), u"VarDP01"_s);
    EXPECT_EQ(ColonnaVariabile(100), u"VM100"_s);
    EXPECT_EQ(PosizioneVariabile(100), 100);
    EXPECT_EQ(TabellaVariabile(101), u"VarDP02"_s);
    EXPECT_EQ(PosizioneVariabile(101), 1);
    EXPECT_EQ(TabellaVariabile(1000), u"VarDP10"_s);
    EXPECT_EQ(PosizioneVariabile(1000), 100);
    EXPECT_TRUE(TabellaVariabile(1001).isEmpty());
    EXPECT_TRUE(ColonnaVariabile(0).isEmpty());
    const Catalogo::Database* arc07 = Catalogo::TrovaDatabase(u"TirvoGen7.mdb"_s);
    // All 1000 variables against TirvoGen7's tables, where CodDipendente takes index 0 so VM1 sits
    // at index 1.
    for (int n = 1; n <= 1000; ++n)
        ASSERT_EQ(arc07->tabella(TabellaVariabile(n))->indice(ColonnaVariabile(n)), PosizioneVariabile(n)) << n;
    // Day columns are padded to two digits, for days 1 to 31 only; 0 and 32 give an empty name.
    EXPECT_EQ(ColonnaGiorno(5), u"g05"_s);
    EXPECT_EQ(ColonnaGiorno(31), u"g31"_s);
    EXPECT_TRUE(ColonnaGiorno(0).isEmpty());
    EXPECT_TRUE(ColonnaGiorno(32).isEmpty());
}
