#include "data/Database.h"
#include "schema/Catalogo.h"
#include "schema/PassiRecenti.h"
#include "schema/SchemaArchivio.h"

#include "AmbientePassi.h"
#include "support/FormeAllaVersione.h"
#include "support/ImprontaArchivio.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace AggiornaVersioni;

namespace {

class PassiRecentiTest : public AmbientePassi {
protected:
    // Archive n in the shape of the label.
    void allaVersione(int n, const QString& etichetta)
    {
        ASSERT_TRUE(copiaAllaVersione(Catalogo::ModelloArchivio(n), etichetta, arc(n)));
    }
    void sql(const QString& file, const QStringList& istruzioni)
    {
        Connessione cn = ApriConnessione(file);
        for (const QString& s : istruzioni)
            ASSERT_TRUE(cn.esegui(s)) << s.toStdString();
        cn.chiudi();
    }
    QStringList leggi(const QString& file, const QString& select)
    {
        QStringList out;
        Connessione cn = ApriConnessione(file);
        EXPECT_TRUE(cn.leggi(select, {}, [&](const QVariantList& r) {
            QStringList campi;
            for (const QVariant& v : r)
                campi << (v.isNull() ? u"<null>"_s : v.toString());
            out << campi.join(u'|');
            return true;
        }));
        cn.chiudi();
        return out;
    }
    QString colonna(const QString& file, const QString& tabella, const QString& nome)
    {
        Connessione cn = ApriConnessione(file);
        auto t = SchemaArchivio::LeggiTabella(cn, tabella);
        cn.chiudi();
        if (!t || !t->has_value())
            return u"-"_s;
        const int i = (*t)->indice(nome);
        return i < 0 ? u"-"_s : (*t)->colonne.at(i).tipoDichiarato;
    }
};

} // namespace

TEST_F(PassiRecentiTest, RegisteredInTheDriverTable)
{
    int n = 0;
    for (const Passo& p : TabellaPassi())
        if (p.soglia > 2.0107f) {
            EXPECT_TRUE(static_cast<bool>(p.esegui)) << p.nome.toStdString();
            ++n;
        }
    EXPECT_EQ(n, 19);
}

// Without its archive every step is done with nothing changed, except 2.0302.
TEST_F(PassiRecentiTest, MissingArchives)
{
    for (int n : {4, 9, 10, 24})
        QFile::remove(arc(n));
    const QString prima = impronta(erog());
    for (const auto& [nome, passo] : PassiRecenti())
        EXPECT_EQ(esegui(passo), nome == u"Aggiorna2_0302"_s ? EsitoPasso::NonFatto : EsitoPasso::Fatto)
            << nome.toStdString();
    EXPECT_EQ(impronta(erog()), prima);   // 2.0205 leaves the employers database alone without archive 04
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'|').toStdString();
}

// Archive 04 missing, 09 present: 2.0321 still makes the monthly attendance table.
TEST_F(PassiRecentiTest, Step2_0321WithoutArchive04)
{
    QFile::remove(arc(4));
    allaVersione(9, u"2.0318"_s);
    EXPECT_EQ(esegui(Aggiorna2_0321), EsitoPasso::Fatto);
    EXPECT_TRUE(forma(arc(9)) == forma(formaAllaVersione(u"TirvoGen9.mdb"_s, u"2.0321"_s)));
}

// Archive 09 missing: 2.0401 still makes a two-byte reason code long, values kept.
TEST_F(PassiRecentiTest, Step2_0401ConvertsAShortCodeWithoutArchive09)
{
    ASSERT_FALSE(QFile::exists(arc(9)));
    allaVersione(4, u"2.04"_s);
    sql(arc(4),
        {u"DROP TABLE TabCauPre"_s,
         u"CREATE TABLE TabCauPre (Codi SMALLINT, Caus VARCHAR(25), CONSTRAINT PrimaryKey PRIMARY KEY (Codi))"_s,
         u"INSERT INTO TabCauPre VALUES (1, 'Ordinario'), (99, 'Ferie')"_s});
    EXPECT_EQ(esegui(Aggiorna2_0401), EsitoPasso::Fatto);
    EXPECT_EQ(colonna(arc(4), u"TabCauPre"_s, u"Codi"_s), u"INTEGER"_s);
    EXPECT_EQ(leggi(arc(4), u"SELECT Codi, typeof(Codi), Caus FROM TabCauPre ORDER BY Codi"_s),
              (QStringList{u"1|integer|Ordinario"_s, u"99|integer|Ferie"_s}));
    const QString dopo = impronta(arc(4));
    EXPECT_EQ(esegui(Aggiorna2_0401), EsitoPasso::Fatto);
    EXPECT_EQ(impronta(arc(4)), dopo);
}

// TabCauPre as step 1.7 made it, with rows: the description and the significant character widened, values kept.
TEST_F(PassiRecentiTest, ReasonCodesOfStep1_7AreWidenedWithTheirValues)
{
    allaVersione(4, u"2.0318"_s);
    allaVersione(9, u"2.0318"_s);
    sql(arc(4), {u"INSERT INTO TabCauPre (Codi, Caus, Vmor, Vmgg, cagg) VALUES (1, 'Ordinario', 1, 2, 'O'), "
                 u"(2, '0123456789', 3, 4, 'F')"_s});
    EXPECT_EQ(colonna(arc(4), u"TabCauPre"_s, u"Caus"_s), u"VARCHAR(10)"_s);
    EXPECT_EQ(esegui(Aggiorna2_0321), EsitoPasso::Fatto);
    EXPECT_EQ(esegui(Aggiorna2_0400), EsitoPasso::Fatto);
    EXPECT_EQ(colonna(arc(4), u"TabCauPre"_s, u"Caus"_s), u"VARCHAR(25)"_s);
    EXPECT_EQ(colonna(arc(4), u"TabCauPre"_s, u"cagg"_s), u"VARCHAR(7)"_s);
    EXPECT_EQ(leggi(arc(4), u"SELECT Codi, Caus, Vmor, Vmgg, cagg, Evento FROM TabCauPre ORDER BY Codi"_s),
              (QStringList{u"1|Ordinario|1|2|O|0"_s, u"2|0123456789|3|4|F|0"_s}));
}

// A longer DescENPALS comes through 2.0209 and 2.0210 whole.
TEST_F(PassiRecentiTest, WiderJobDescriptionIsNeverNarrowed)
{
    allaVersione(4, u"2.0210"_s);
    const QString lunga = QString(120, u'x');
    sql(arc(4), {u"INSERT INTO TabMansioni (IDMans, DescENPALS) VALUES (1, '%1')"_s.arg(lunga)});
    EXPECT_EQ(esegui(Aggiorna2_0209), EsitoPasso::Fatto);
    EXPECT_EQ(esegui(Aggiorna2_0210), EsitoPasso::Fatto);
    EXPECT_EQ(colonna(arc(4), u"TabMansioni"_s, u"DescENPALS"_s), u"VARCHAR(150)"_s);
    EXPECT_EQ(leggi(arc(4), u"SELECT DescENPALS FROM TabMansioni"_s), QStringList{lunga});
}

// sess and selr: Null and empty become one blank for every employer; other values stay.
TEST_F(PassiRecentiTest, Step2_0205BlanksRepresentativeAndSexOfEveryEmployer)
{
    allaVersione(4, u"2.0202"_s);
    sql(erog(), {u"INSERT INTO AnaErog (Codice, Sess, selr) VALUES (2, NULL, ''), (3, '', NULL), (4, 'M', 'X')"_s});
    sql(arc(4), {u"INSERT INTO TabFiliali (Codice) VALUES (1), (2)"_s});
    EXPECT_EQ(esegui(Aggiorna2_0205), EsitoPasso::Fatto);
    EXPECT_EQ(leggi(erog(), u"SELECT Codice, '[' || Sess || ']', '[' || selr || ']' FROM AnaErog WHERE Codice > 1 "
                            u"ORDER BY Codice"_s),
              (QStringList{u"2|[ ]|[ ]"_s, u"3|[ ]|[ ]"_s, u"4|[M]|[X]"_s}));
    EXPECT_EQ(leggi(arc(4), u"SELECT '[' || Selr || ']', s21, flst FROM TabFiliali"_s),
              (QStringList{u"[ ]|<null>|<null>"_s, u"[ ]|<null>|<null>"_s}));
}

// A column there in other letters is not added again; an existing attendance table keeps rows and key.
TEST_F(PassiRecentiTest, ExistingColumnsAndTablesAreKept)
{
    allaVersione(4, u"2.0106"_s);
    sql(arc(4), {u"ALTER TABLE TabCauPre ADD COLUMN ope VARCHAR(1)"_s});
    EXPECT_EQ(esegui(Aggiorna2_0113), EsitoPasso::Fatto);
    EXPECT_EQ(leggi(arc(4), u"SELECT COUNT(*) FROM pragma_table_info('TabCauPre') WHERE name LIKE 'ope'"_s),
              QStringList{u"1"_s});

    allaVersione(9, u"2.0321"_s);
    sql(arc(9), {u"INSERT INTO GesPresenzeLU (Peri, Codi, CodDipendente, g01) VALUES ('01/2024', 1, 5, '8')"_s});
    const QString prima = impronta(arc(9));
    EXPECT_EQ(esegui(Aggiorna2_0321), EsitoPasso::Fatto);
    EXPECT_EQ(impronta(arc(9)), prima);
    EXPECT_EQ(esegui(Aggiorna2_0401), EsitoPasso::Fatto);
    EXPECT_EQ(leggi(arc(9), u"SELECT Peri, Codi, CodDipendente, g01, Blocco FROM GesPresenzeLU"_s),
              QStringList{u"01/2024|1|5|8|0"_s});
    EXPECT_EQ(leggi(arc(9), u"SELECT group_concat(name) FROM (SELECT name FROM pragma_table_info('GesPresenzeLU') "
                            u"WHERE pk > 0 ORDER BY pk)"_s),
              QStringList{u"Peri,CodDipendente,Codi"_s});
}

// An archive that is there but cannot be opened: the upgrade's connection refuses it, naming it, before any step
// runs: no label for a change never made.
TEST_F(PassiRecentiTest, AnArchiveThatCannotBeOpenedFails)
{
    contesto_.codErog = 7;
    QFile f(arc(4));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    ContestoPasso c = contesto_;
    const Esito e = ApriArchiviPassi(c, {4}, false);
    ASSERT_FALSE(e);
    // The archive named in its own words, with the restore of the employer as its way out.
    EXPECT_EQ(e.descrizione(), TestoArchivioDanneggiato(arc(4)));
    c.cnErog.chiudi();
}
