#include "schema/Catalogo.h"

#include "platform/Vb.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace Catalogo {

namespace {

// --- Column builders --------------------------------------------------------------------------------------

Colonna col(const QString& nome, Tipo tipo, int dimensione = 0)
{
    Colonna c;
    c.nome = nome;
    c.tipo = tipo;
    c.dimensione = tipo == Tipo::Text ? dimensione : 0;
    return c;
}

Colonna L(const QString& n) { return col(n, Tipo::Long); }
Colonna Sh(const QString& n) { return col(n, Tipo::Short); }
Colonna By(const QString& n) { return col(n, Tipo::Byte); }
Colonna Sg(const QString& n) { return col(n, Tipo::Single); }
Colonna D(const QString& n) { return col(n, Tipo::Double); }
Colonna Dt(const QString& n) { return col(n, Tipo::Date); }
Colonna Bt(const QString& n) { return col(n, Tipo::Bit); }
Colonna T(const QString& n, int dim) { return col(n, Tipo::Text, dim); }
Colonna M(const QString& n) { return col(n, Tipo::Memo); }

// The fixed rule for columns that the system names without a type.
Colonna LD(const QString& n) { return L(n).dedotto(u"code or count: long"_s); }
Colonna DD(const QString& n) { return D(n).dedotto(u"amount or number of unstated kind: double"_s); }
Colonna BD(const QString& n) { return Bt(n).dedotto(u"flag: bit"_s); }
Colonna TD(const QString& n) { return T(n, 255).dedotto(u"text without a stated size: text(255)"_s); }
Colonna TG(const QString& n, int dim, const QString& gemella)
{
    return T(n, dim).dedotto(u"text sized as its twin %1"_s.arg(gemella));
}
Colonna SgG(const QString& n, const QString& gemella)
{
    return Sg(n).dedotto(u"number typed as its twin %1"_s.arg(gemella));
}
Colonna ShG(const QString& n, const QString& gemella)
{
    return Sh(n).dedotto(u"number typed as its twin %1"_s.arg(gemella));
}

QString numero(int n, int cifre)
{
    return cifre > 0 ? u"%1"_s.arg(n, cifre, 10, QLatin1Char('0')) : QString::number(n);
}

// A series of columns "prefix" + number, from..to, with the number written with `cifre` digits (0: as is).
QList<Colonna> serie(const QString& prefisso, int da, int a, int cifre,
                     const std::function<Colonna(const QString&)>& fa)
{
    QList<Colonna> out;
    for (int i = da; i <= a; ++i)
        out.append(fa(prefisso + numero(i, cifre)));
    return out;
}

// Sets the origin of every column that has none to `origine`.
QList<Colonna> da(const QString& origine, QList<Colonna> colonne)
{
    for (Colonna& c : colonne)
        if (c.origine.isEmpty())
            c.origine = origine;
    return colonne;
}

Tabella tab(const QString& nome, const QString& origine, const QStringList& chiave, const QList<Colonna>& colonne,
            const QString& origineChiave = {})
{
    Tabella t;
    t.nome = nome;
    t.origine = origine;
    t.chiave = chiave;
    t.origineChiave = origineChiave.isEmpty() && !chiave.isEmpty() ? origine : origineChiave;
    t.colonne = da(origine, colonne);
    t.origineRighe = origine;
    return t;
}

using Riga = QList<QPair<QString, QVariant>>;

// The catalogue is laid out by hand, as tables: the formatter leaves it alone.
// clang-format off
const QString modello = u"template"_s;
const QString spedito = u"shipped"_s;
QString passo(const char16_t* etichetta) { return u"step "_s + QString::fromUtf16(etichetta); }
QString generale(const char16_t* blocco) { return u"general "_s + QString::fromUtf16(blocco); }

Tabella versione()
{
    return tab(u"Versione"_s, u"general (driver)"_s, {}, {T(u"Versione"_s, 10)});
}

// --- Employers database ----------------------------------------------------------------------------------

QList<Colonna> colonneAnaErog()
{
    QList<Colonna> c = {
        Sh(u"Codice"_s), T(u"Rags"_s, 50), T(u"Debr"_s, 20), T(u"PiCf"_s, 16), T(u"Piva"_s, 11), T(u"Ragn"_s, 30),
        T(u"Reno"_s, 30), T(u"dnas"_s, 10), T(u"Sess"_s, 1), T(u"Cona"_s, 40), T(u"Prna"_s, 2),
        T(u"Indi"_s, 40), T(u"Coap"_s, 5), T(u"Comu"_s, 40), T(u"Prov"_s, 2), T(u"s22"_s, 4),
        T(u"Indf"_s, 40), T(u"Capf"_s, 5), T(u"Comf"_s, 40), T(u"Prof"_s, 2),
        T(u"Indl"_s, 40), T(u"Capl"_s, 5), T(u"Coml"_s, 40), T(u"Prol"_s, 2),
        T(u"ntel"_s, 20), T(u"nfax"_s, 20), T(u"emai"_s, 35), T(u"vasl"_s, 10), LD(u"n14"_s),
        TG(u"s20"_s, 10, u"Versione.Versione"_s), TD(u"s08"_s), Dt(u"d10"_s), Bt(u"Euro"_s),
        TD(u"s28"_s), TD(u"s29"_s), TD(u"s30"_s), LD(u"s14"_s), TG(u"selr"_s, 1, u"TabFiliali.Selr"_s),
        Dt(u"d07"_s), TD(u"s07"_s)};
    c += serie(u"cdp"_s, 1, 6, 0, [](const QString& n) { return L(n).dedotto(u"typed as its twin CDP7: long"_s); });
    c += {DD(u"Ct15"_s)};
    c += serie(u"n"_s, 1, 12, 2, DD);
    c += {Dt(u"D01"_s), Dt(u"D02"_s), TD(u"S01"_s), TD(u"S02"_s), TD(u"S12"_s),
          T(u"Main"_s, 13), T(u"csc1"_s, 5), T(u"coau"_s, 15), T(u"sein"_s, 30),
          TG(u"Mail"_s, 15, u"TabFiliali.Mail"_s)};
    c = da(modello, c);
    c += {T(u"Boll1"_s, 255).da(generale(u"E3")), T(u"Fiel"_s, 60).da(generale(u"L5")),
          T(u"s19"_s, 15).da(generale(u"L6")), L(u"CDP7"_s).def(0).da(generale(u"L8")),
          T(u"s31"_s, 5).da(generale(u"L15")), T(u"s32"_s, 5).da(generale(u"L15"))};
    c += da(generale(u"L18"), serie(u"P"_s, 1, 10, 2, [](const QString& n) { return T(n, 255); }));
    c += da(generale(u"L19"), serie(u"CDP"_s, 8, 14, 0, L) + serie(u"CDP"_s, 15, 17, 0, [](const QString& n) { return T(n, 50); })
                                  + serie(u"s"_s, 33, 40, 0, [](const QString& n) { return T(n, 50); }));
    c += da(generale(u"L22"), serie(u"O"_s, 6, 10, 0, [](const QString& n) { return Bt(n).def(0).obbligatoria(); })
                                  + serie(u"s"_s, 41, 50, 0, [](const QString& n) { return T(n, 50); }));
    return c;
}

Tabella anaErog() { return tab(u"AnaErog"_s, modello, {u"Codice"_s}, colonneAnaErog()); }

Tabella riepInailNew(const QString& nome = u"RiepINAILNew"_s)
{
    Tabella t = tab(nome, generale(u"L9"), {u"NumCed"_s, u"Codice"_s},
                    {L(u"NumCed"_s), L(u"Codice"_s), T(u"Periodo"_s, 10), Dt(u"Data"_s), L(u"Tipo"_s),
                     T(u"CodSede"_s, 10), T(u"Prov"_s, 2), L(u"Filiale"_s)},
                    passo(u"2.0021"));
    // Block L9 keyed it on NumCed alone; step 2.0021 added the employer to the key.
    t.chiavePrecedente = {u"NumCed"_s};
    t.origineChiavePrecedente = generale(u"L9");
    return t;
}

Tabella numeriLibroUnico()
{
    return tab(u"NumeriLibroUnico"_s, generale(u"L20"), {u"Numced"_s, u"Codice"_s},
               {L(u"Numced"_s), L(u"Codice"_s), T(u"Periodo"_s, 10), Dt(u"Data"_s), L(u"Tipo"_s), T(u"CodSede"_s, 10),
                T(u"Prov"_s, 2), L(u"Filiale"_s), L(u"CodPercipiente"_s)});
}

Tabella memoEmens(const QString& nome = u"MemoEmens"_s)
{
    return tab(nome, generale(u"L11"), {u"Codice"_s},
               QList<Colonna>{L(u"Codice"_s)} + serie(u"Mese"_s, 1, 12, 2, [](const QString& n) { return T(n, 255); })
                   + serie(u"Data"_s, 1, 12, 2, [](const QString& n) { return T(n, 10); }));
}

Database archErog()
{
    Database db;
    db.nome = u"ArchErog.mdb"_s;
    db.luogo = Luogo::Dati;
    Tabella testIndex = tab(u"TestIndex"_s, generale(u"E1"), {}, {Dt(u"Data"_s), Bt(u"Errori"_s)});
    testIndex.righe = {Riga{{u"Data"_s, QVariant()}}};
    testIndex.origineRighe = generale(u"E1");
    Tabella riepInail = tab(u"RiepINAIL"_s, modello, {}, {LD(u"Codice"_s), LD(u"Nuri"_s)});
    Tabella sedi = tab(u"SediCollocamento"_s, generale(u"L10"), {u"IDSede"_s},
                       QList<Colonna>{L(u"IDSede"_s)} + serie(u"Riga"_s, 1, 7, 0, [](const QString& n) { return T(n, 50); })
                           + QList<Colonna>{L(u"Modello"_s).def(1).da(passo(u"2.0100"))});
    sedi.righe = {
        Riga{{u"IDSede"_s, 1}, {u"Riga1"_s, u"Spett.le"_s}, {u"Riga2"_s, u"Provincia di Milano"_s},
             {u"Riga3"_s, u"Servizi di Collocamento"_s}, {u"Riga4"_s, u"dello spettacolo"_s},
             {u"Riga5"_s, u"Viale Jenner 24/A"_s}, {u"Riga6"_s, u"20159 - MILANO"_s}, {u"Riga7"_s, u""_s}},
        Riga{{u"IDSede"_s, 2}, {u"Riga1"_s, u"Spett.le"_s}, {u"Riga2"_s, u"Provincia di Roma"_s},
             {u"Riga3"_s, u"Dipartimento VIII"_s}, {u"Riga4"_s, u"Ufficio I"_s},
             {u"Riga5"_s, u"Servizi per l'Impiego dello Spettacolo"_s}, {u"Riga6"_s, u""_s}, {u"Riga7"_s, u""_s}}};
    sedi.origineRighe = generale(u"L10");
    db.tabelle = {anaErog(), testIndex, versione(), riepInailNew(), riepInail, sedi, memoEmens(), numeriLibroUnico()};
    db.viste = {
        {u"AnaErogCod"_s, u"SELECT Debr, Codice, Euro FROM AnaErog ORDER BY Codice"_s},
        {u"AnaErogRags"_s, u"SELECT Debr, Codice, Euro FROM AnaErog ORDER BY Debr"_s},
        {u"qeroganti"_s, u"SELECT Codice, Rags, PiCf, Indi, Coap, Comu, Prov, n02, n03, n04 FROM AnaErog ORDER BY Rags"_s}};
    return db;
}

// --- Global setup, setup and work databases ----------------------------------------------------------------

Database archSet()
{
    Database db;
    db.nome = u"ArchSet.mdb"_s;
    db.luogo = Luogo::Programma;
    QList<Colonna> c = {Bt(u"o3"_s).da(modello), Bt(u"o6"_s).da(modello)};
    c += da(generale(u"L1"), serie(u"sn"_s, 1, 5, 0, Sg));
    const int dimensioni[] = {5, 60, 16, 40, 40, 1, 40, 10, 2, 40, 40, 2, 5, 40, 40, 2, 5, 0, 0, 10};
    for (int i = 1; i <= 20; ++i) {
        const QString nome = u"st%1"_s.arg(i);
        Colonna x = (i == 18 || i == 19) ? By(nome).def(0).obbligatoria() : T(nome, dimensioni[i - 1]);
        c.append(x.da(generale(i <= 10 ? u"L3" : u"L4")));
    }
    c += da(generale(u"L13"), serie(u"EM"_s, 1, 12, 2, [](const QString& n) { return T(n, 255); }));
    c += da(generale(u"L14"), serie(u"e"_s, 1, 10, 0, Sg));
    c += da(generale(u"L23"), serie(u"st"_s, 21, 30, 0, [](const QString& n) { return T(n, 50); }));
    Tabella glob = tab(u"GlobSetup"_s, modello, {}, c);
    glob.righe = {Riga{{u"o3"_s, 0}, {u"o6"_s, 0}}};
    db.tabelle = {glob, versione()};
    return db;
}

Database kovSetup()
{
    Database db;
    db.nome = u"KovSetup.mdb"_s;
    db.tabelle = {tab(u"Opzioni"_s, spedito, {u"idutente"_s}, {LD(u"idutente"_s), TD(u"DirDati"_s)})};
    return db;
}

Database kovTmp()
{
    Database db;
    db.nome = u"KovTMP.mdb"_s;
    Tabella riepTmp = riepInailNew(u"RiepINAILNewTmp"_s);
    riepTmp.chiave = {u"NumCed"_s};
    riepTmp.origineChiave = generale(u"L9");
    riepTmp.chiavePrecedente.clear();
    riepTmp.origineChiavePrecedente.clear();
    riepTmp.colonne.append(L(u"CodPercipiente"_s).da(generale(u"L21")));
    db.tabelle = {
        tab(u"Ordinamenti"_s, spedito, {}, {LD(u"CodDipendente"_s), TD(u"Liv1"_s), TD(u"Liv2"_s), TD(u"Liv3"_s), TD(u"Dipe"_s)}),
        tab(u"MSGElaborazione"_s, spedito, {}, {TD(u"Erogante"_s), TD(u"Messaggio"_s), TD(u"Voce"_s)}),
        tab(u"RiepVarMe"_s, generale(u"E2"), {u"Codice"_s, u"CodDipendente"_s, u"VM"_s},
            {L(u"Codice"_s), L(u"CodDipendente"_s), L(u"VM"_s), T(u"Deco"_s, 26), D(u"Valore"_s)}),
        // The print spool's line and the form body's worker are ours: the system names only the columns its
        // blocks add, and a table holds at least one column before them.
        tab(u"SpoolStTMP"_s, spedito, {}, {M(u"Riga"_s), L(u"Num"_s).da(generale(u"E2"))}),
        tab(u"031CMCorpo"_s, spedito, {}, {L(u"CodDipendente"_s), T(u"Taal"_s, 2).da(generale(u"L2"))}),
        tab(u"tmpMalattia"_s, generale(u"L7"), {},
            {T(u"TyDPVM"_s, 2), L(u"CodDipendente"_s).def(0), T(u"Descri"_s, 255), D(u"Valore"_s).def(0),
             T(u"NoExpo"_s, 1), T(u"Increm"_s, 1)}),
        riepTmp,
        tab(u"EmensToDM10"_s, generale(u"L12"), {},
            {L(u"Codice"_s), L(u"Filiale"_s), T(u"Main"_s, 13), T(u"Picf"_s, 16), D(u"ImpDm10"_s), D(u"ImpEmens"_s),
             T(u"Periodo"_s, 7), T(u"PeriEmens"_s, 7), T(u"FileEmens"_s, 255)}),
        tab(u"F24TMP"_s, generale(u"L16"), {},
            {L(u"DP"_s), D(u"Valore"_s), T(u"CodComune"_s, 10), T(u"CodTributo"_s, 10)}),
        tab(u"F24TMP1"_s, generale(u"L17"), {}, {L(u"Filiale"_s), D(u"Valore"_s)}),
        versione()};
    return db;
}

// --- General tables and municipalities ---------------------------------------------------------------------

Tabella campiDP(const QString& origine)
{
    return tab(u"CampiDP"_s, origine, {u"IDDP"_s},
               {LD(u"IDDP"_s), TD(u"Deco"_s), TD(u"Campo"_s), TD(u"Tipo"_s), LD(u"Lung"_s)});
}

Database tirvoTab()
{
    Database db;
    db.nome = u"TirvoTab.mdb"_s;
    db.tabelle = {
        tab(u"TabOEPar"_s, spedito, {u"Nuri"_s}, {ShG(u"Nuri"_s, u"TabOrdEla.Nuri"_s), LD(u"NumDP"_s)}),
        tab(u"ANFTabelle"_s, spedito, {u"IDTabella"_s},
            {LD(u"IDTabella"_s), TG(u"Anno"_s, 4, u"TabMalattia.Anno"_s), LD(u"numtabella"_s), TD(u"Descrizione"_s),
             TD(u"note"_s)}),
        tab(u"ANFAssegni"_s, spedito, {},
            QList<Colonna>{LD(u"IDTabella"_s), LD(u"Fascia"_s), DD(u"FasciaDA"_s), DD(u"FasciaA"_s)}
                + serie(u"C"_s, 1, 12, 0, DD)),
        campiDP(spedito)};
    return db;
}

Database tirvoComuni()
{
    Database db;
    db.nome = u"TirvoComuni.mdb"_s;
    db.tabelle = {
        tab(u"Comuni"_s, spedito, {},
            {T(u"Codice"_s, 4), TD(u"Comune"_s), T(u"Provincia"_s, 2), T(u"CAP"_s, 5), DD(u"Aliquota"_s),
             TD(u"Comune1"_s), TD(u"Comune2"_s), T(u"CodReg"_s, 2), T(u"CodIstat"_s, 6), TD(u"Regione"_s)}),
        tab(u"Aggiornamento"_s, spedito, {}, {Dt(u"Aggiornamento"_s)})};
    db.viste = {{u"comuniQ"_s,
                 u"SELECT Comune, Provincia, Codice, CAP, CodReg, Regione AS regcod, Aliquota FROM Comuni"_s}};
    return db;
}

// --- Employer archive 04 ----------------------------------------------------------------------------------

QList<Colonna> colonneAnaDP()
{
    QList<Colonna> c = {L(u"CodDipendente"_s), T(u"Cogd"_s, 40), T(u"Nomd"_s, 40), T(u"Cofi"_s, 16), Bt(u"Flst"_s),
                        T(u"s14"_s, 15)};
    c += serie(u"n"_s, 1, 20, 2, [](const QString& n) { return D(n).dedotto(u"timetable number (h.mm): double"_s); });
    c += {BD(u"O3"_s), BD(u"O4"_s), TD(u"s08"_s), Dt(u"d10"_s),
          T(u"indd"_s, 40), T(u"cmre"_s, 40), T(u"pvre"_s, 2), TG(u"capd"_s, 5, u"Capd31"_s), TG(u"coco"_s, 5, u"Coco31"_s),
          T(u"cmna"_s, 40), T(u"pvna"_s, 2), T(u"maen"_s, 10), T(u"nazi"_s, 3), T(u"nuff"_s, 15), Dt(u"d01"_s),
          T(u"Doba"_s, 30), T(u"Fiba"_s, 20), T(u"Abib"_s, 5), T(u"Cabb"_s, 5), T(u"Nuco"_s, 15), T(u"S26"_s, 1),
          T(u"S09"_s, 27), T(u"s07"_s, 30), T(u"PVla"_s, 20), T(u"Cap1"_s, 5), T(u"CCon"_s, 4),
          TG(u"Cap2"_s, 5, u"Cap1"_s), TD(u"Pev2"_s), TD(u"Pcf1"_s), TD(u"Pcf2"_s), TD(u"Pca1"_s), TD(u"Pca2"_s),
          TD(u"s23"_s), TD(u"s24"_s),
          // Read by the workers command of the duplication report's data environment.
          TD(u"Cita"_s), TD(u"Tedi"_s), TG(u"IVAd"_s, 11, u"AnaErog.Piva"_s)};
    c = da(modello, c);
    // Step 1.8 re-makes Numa after the other columns, as text(15).
    c += {T(u"Numa"_s, 15).da(passo(u"1.8")).prima(passo(u"1.8"), Tipo::Text, 255)};
    c += {M(u"M1"_s).da(passo(u"1.98")), M(u"M2"_s).da(passo(u"1.98"))};
    c += da(passo(u"2.0200"), {T(u"Indd31"_s, 40), T(u"Cmre31"_s, 40), T(u"Pvre31"_s, 2), T(u"Capd31"_s, 5),
                                T(u"Coco31"_s, 5)});
    c += da(passo(u"2.0301"), {T(u"InddAP"_s, 40), T(u"CmreAP"_s, 40), T(u"PvreAP"_s, 2), T(u"CapdAP"_s, 5),
                                T(u"CocoAP"_s, 4), T(u"Indd31AP"_s, 40), T(u"Cmre31AP"_s, 40), T(u"Pvre31AP"_s, 2),
                                T(u"Capd31AP"_s, 5), T(u"Coco31AP"_s, 4), T(u"Cmre01AS"_s, 40), T(u"Pvre01AS"_s, 2),
                                T(u"Coco01AS"_s, 4)});
    c += da(passo(u"2.0321"), serie(u"n"_s, 21, 40, 0, [](const QString& n) { return D(n).def(0); }));
    return c;
}

QList<Colonna> colonneMalattia(bool generale)
{
    auto conDefault = [generale](Colonna c, const QVariant& v) { return generale ? c.def(v) : c; };
    QList<Colonna> c = {L(u"IDPratica"_s), L(u"CodDipendente"_s), T(u"CFis"_s, 16), T(u"Qualifica"_s, 25),
                        T(u"CoNo"_s, 60), T(u"Mese"_s, 2), T(u"Anno"_s, 4), L(u"CodEvento"_s), L(u"TipoEvento"_s),
                        L(u"FineEvento"_s)};
    if (generale)
        c += {By(u"FamCar"_s).def(0)};
    c += serie(u"DT"_s, 1, 60, 2, [&](const QString& n) { return conDefault(T(n, 10), u"0"_s); });
    c += serie(u"ND"_s, 1, 60, 2, [&](const QString& n) { return conDefault(D(n), 0); });
    c += serie(u"TN"_s, 1, 40, 2, [&](const QString& n) { return conDefault(L(n), 0); });
    c += serie(u"TX"_s, 1, 20, 2, [&](const QString& n) { return conDefault(T(n, 25), u"0"_s); });
    c += serie(u"AL"_s, 1, 20, 2, [&](const QString& n) { return conDefault(Sg(n), 0); });
    if (!generale)
        c += {By(u"FamCar"_s).def(0).da(passo(u"2.0000"))};
    return c;
}

// The 23 typed worker data fields of the occupational tables.
QList<Colonna> campiO1M()
{
    QList<Colonna> c = {T(u"DP009"_s, 2), T(u"DP016"_s, 4), T(u"DP017"_s, 1), T(u"DP051"_s, 4), Bt(u"DP052"_s)};
    for (int n : {121, 134, 149, 152, 156, 160, 161, 162, 163})
        c.append(T(u"DP%1"_s.arg(n), 1));
    c += serie(u"DP"_s, 268, 276, 3, [](const QString& n) { return T(n, 10); });
    return c;
}

// Step 1.7's two forerunners of TabO1M, which step 1.72 drops.
QList<Tabella> passateArc04()
{
    const QList<Colonna> base = {L(u"Nuri"_s), L(u"CodDipendente"_s)};
    const QStringList chiave = {u"Nuri"_s, u"CodDipendente"_s};
    Tabella a = tab(u"TabO1MA"_s, passo(u"1.7"), chiave, base + campiO1M());
    Tabella b = tab(u"TabO1MB"_s, passo(u"1.7"), chiave, base + QList<Colonna>{D(u"DP468"_s)} + serie(u"DP"_s, 1002, 1099, 4, Sg));
    a.eliminataDa = b.eliminataDa = passo(u"1.72");
    return {a, b};
}

QList<Tabella> tabelleArc04()
{
    QList<Tabella> t;
    Tabella anaDP = tab(u"AnaDP"_s, modello, {u"CodDipendente"_s}, colonneAnaDP(), u"key check"_s);
    anaDP.righe = {Riga{{u"CodDipendente"_s, 1}, {u"Cogd"_s, u""_s}, {u"Nomd"_s, u""_s}}};
    t << anaDP;
    t << tab(u"AnaFami"_s, passo(u"2.0212"), {u"CodDipendente"_s, u"Progr"_s},
             {L(u"CodDipendente"_s), L(u"Progr"_s).obbligatoria(), L(u"C1"_s), L(u"C2"_s), L(u"C3"_s), T(u"Cofi"_s, 16),
              L(u"Mesi"_s), L(u"Min3"_s), Sg(u"Perc"_s), T(u"Codi"_s, 5)});
    t << campiDP(modello);
    t << tab(u"CampiPer"_s, modello, {u"IDCampo"_s}, {LD(u"IDCampo"_s), LD(u"IDDP"_s)});
    t << tab(u"CampiPerVM"_s, passo(u"1.5"), {}, {L(u"IDCampo"_s), L(u"IDDP"_s)});
    t << tab(u"TabCauPre"_s, passo(u"1.7"), {u"Codi"_s},
             {L(u"Codi"_s), T(u"Caus"_s, 25).prima(passo(u"2.0321"), Tipo::Text, 10),
              L(u"Vmor"_s), L(u"Vmgg"_s), T(u"cagg"_s, 7).prima(passo(u"2.04"), Tipo::Text, 1),
              T(u"Ope"_s, 1).da(passo(u"2.0113")), L(u"Blocco"_s).def(0).da(passo(u"2.0314")),
              T(u"CodExt"_s, 15).da(passo(u"2.0321")), T(u"Stampa"_s, 1).da(passo(u"2.0321")),
              T(u"Tipo"_s, 1).da(passo(u"2.0321")), L(u"Evento"_s).def(0).da(passo(u"2.0321"))});
    Tabella tesca = tab(u"TeSCa"_s, modello, {u"Covo"_s},
                        {LD(u"Covo"_s), TD(u"Devo"_s), TG(u"Tipo"_s, 1, u"TabCauPre.Tipo"_s), BD(u"Prot"_s),
                         By(u"STCe"_s).def(0).da(passo(u"2.0000")), By(u"STBo"_s).def(0).da(passo(u"2.0000")),
                         Dt(u"Modificata"_s).da(passo(u"2.0114")), T(u"Utente"_s, 25).da(passo(u"2.0114")),
                         L(u"T_Modifica"_s).da(passo(u"2.0114")), L(u"Origine"_s).da(passo(u"2.0114"))});
    tesca.righe = {Riga{{u"Covo"_s, 1}, {u"Devo"_s, u"Voce di default"_s}, {u"Tipo"_s, u"I"_s}}};
    t << tesca;
    t << tab(u"RiSCa"_s, modello, {}, {LD(u"Covo"_s), LD(u"Nuri"_s)});
    Tabella ausDes = tab(u"AusMeseDes"_s, modello, {u"IDDeco"_s}, {LD(u"IDDeco"_s), TD(u"Deco"_s)});
    for (int i = 1; i <= 40; ++i)
        ausDes.righe.append(Riga{{u"IDDeco"_s, i}});
    t << ausDes;
    // One row of 40 values read by position: a text, four dates kept as "dd/mm/yyyy", 35 numbers.
    QList<Colonna> aus = {TD(u"desp"_s)};
    aus += serie(u"dat"_s, 1, 4, 0, [](const QString& n) { return TG(n, 10, u"a date as text dd/mm/yyyy"_s); });
    aus += serie(u"Val"_s, 6, 40, 2, DD);
    Tabella ausTab = tab(u"AusMeseTab"_s, modello, {}, aus);
    ausTab.righe = {Riga{{u"desp"_s, u""_s}}};
    t << ausTab;
    Tabella irpef = tab(u"TabIRPEF"_s, modello, {u"NuTa"_s, u"Nuri"_s},
                        {DD(u"scan"_s), DD(u"scme"_s), DD(u"iman"_s), DD(u"imme"_s), DD(u"perc"_s),
                         L(u"NuTa"_s).da(passo(u"1.2")), L(u"Nuri"_s).da(passo(u"1.2"))},
                        passo(u"1.2"));
    for (int nuta = 2; nuta <= 6; ++nuta)
        for (int nuri = 1; nuri <= 15; ++nuri)
            irpef.righe.append(Riga{{u"NuTa"_s, nuta}, {u"Nuri"_s, nuri}, {u"scan"_s, 0}, {u"scme"_s, 0}, {u"iman"_s, 0},
                                    {u"imme"_s, 0}, {u"perc"_s, 0}});
    irpef.origineRighe = passo(u"1.2");
    t << irpef;
    t << tab(u"TabIRPEFTFR"_s, passo(u"1.5"), {u"Mese"_s}, {L(u"Mese"_s), Sg(u"RIDU"_s), Sg(u"COEF"_s)});
    t << tab(u"TabDate"_s, passo(u"1.5"), {u"Nuri"_s}, {Sh(u"Nuri"_s), T(u"Descri"_s, 25), T(u"Data"_s, 10)});
    t << tab(u"TabCodTR"_s, passo(u"1.5"), {u"Nuri"_s}, {Sh(u"Nuri"_s), T(u"Codi"_s, 2), T(u"Descri"_s, 30)});
    Tabella ordEla = tab(u"TabOrdEla"_s, passo(u"1.5"), {u"Nuri"_s},
                         {Sh(u"Nuri"_s), Sh(u"Liv1"_s), Sh(u"Liv2"_s), Sh(u"Liv3"_s), T(u"Dett"_s, 1), T(u"Cres"_s, 1)});
    // The Libro Unico print (procedure 10) lists its workers by name, ascending; level 0 has no parameter row.
    ordEla.righe = {Riga{{u"Nuri"_s, 10}, {u"Liv1"_s, 0}, {u"Liv2"_s, 0}, {u"Liv3"_s, 0}, {u"Dett"_s, u"A"_s},
                         {u"Cres"_s, u"C"_s}}};
    t << ordEla;
    t << tab(u"TabDM10"_s, passo(u"1.5"), {u"Codice"_s, u"Nuri"_s},
             {Sh(u"Codice"_s), Sh(u"Nuri"_s), T(u"Descri"_s, 20), T(u"Codi"_s, 4), T(u"Stam"_s, 1), Sg(u"Aliq"_s),
              Sh(u"DP1"_s), Sh(u"DP2"_s), Sh(u"DP3"_s), Sh(u"DP4"_s), L(u"Emens"_s).da(passo(u"2.0012"))});
    t << tab(u"TabFiliali"_s, passo(u"1.5"), {u"Codice"_s},
             QList<Colonna>{L(u"Codice"_s), T(u"Rags"_s, 50), T(u"Indi"_s, 40), T(u"Coap"_s, 5), T(u"Comu"_s, 40), T(u"Prov"_s, 2),
              T(u"Main"_s, 13), T(u"Sein"_s, 30), T(u"Tiat"_s, 50), T(u"Csap"_s, 4), T(u"Fila"_s, 17), Bt(u"Dmqi"_s),
              T(u"Cois"_s, 10), T(u"Csc1"_s, 5), T(u"Coau"_s, 15), T(u"CCin"_s, 4), T(u"Sias"_s, 1), T(u"Mail"_s, 15),
              T(u"Vota"_s, 4), T(u"Gein"_s, 1), T(u"Maen"_s, 15), T(u"Caim"_s, 3), T(u"Csen"_s, 5), T(u"Inpd"_s, 10)}
                 + da(passo(u"2.0205"),
                      {T(u"Cofr"_s, 16), T(u"Cclr"_s, 2), T(u"Colr"_s, 30), T(u"Nolr"_s, 30), T(u"Selr"_s, 1),
                       T(u"Dnlr"_s, 10), T(u"Cnlr"_s, 40), T(u"Pnlr"_s, 2), T(u"Inlr"_s, 40), T(u"Crlr"_s, 40),
                       T(u"Cplr"_s, 5), T(u"Prlr"_s, 2), T(u"Telr"_s, 20),
                       // Read by the Libro Unico print; no statement makes them, so the step that gives the
                       // table its other late columns makes them too.
                       TD(u"s21"_s), BD(u"flst"_s)}));
    t << tab(u"TabTrascodifica"_s, modello, {u"IDLi"_s}, {TD(u"IDLi"_s), TD(u"deli"_s)}, passo(u"1.5"));
    t << tab(u"TabCatDati"_s, modello, {},
             QList<Colonna>{TD(u"Qudi"_s), TD(u"Lidi"_s), LD(u"Deta"_s), LD(u"aeta"_s), LD(u"Danz"_s), LD(u"aanz"_s)}
                 + serie(u"IM"_s, 1, 40, 2, DD));
    t << tab(u"TabCatDes"_s, modello, {u"IDDeco"_s}, {LD(u"IDDeco"_s), TD(u"Deco"_s)});
    t << tab(u"TabQualifiche"_s, modello, {u"Codice"_s}, {TD(u"Codice"_s), TD(u"Descrizione"_s)});
    t << tab(u"TabRegioni"_s, modello, {u"IDReg"_s}, {LD(u"IDReg"_s), DD(u"IMAC"_s), DD(u"IMAP"_s)});
    // Service rows are numbered codes shown as "00" and selected by numeric ranges.
    t << tab(u"TabSerRiga"_s, modello, {u"IDRi"_s}, {LD(u"IDRi"_s), TD(u"Deri"_s)});
    t << tab(u"TabSerDati"_s, modello, {}, {LD(u"idri"_s), LD(u"idco"_s)});
    t << tab(u"TabMansioni"_s, passo(u"1.3"), {u"IDMans"_s},
             {L(u"IDMans"_s), T(u"DeMa"_s, 20), T(u"CodENPALS"_s, 3).da(passo(u"2.0200")),
              T(u"Livello"_s, 5).da(passo(u"2.0200")), D(u"Minimo"_s).da(passo(u"2.0200")),
              T(u"CodCont"_s, 20).da(passo(u"2.0200")),
              T(u"DescENPALS"_s, 150).da(passo(u"2.0209")).prima(passo(u"2.0210"), Tipo::Text, 20),
              T(u"Categoria"_s, 10).da(passo(u"2.0209"))});
    t << tab(u"TabCentriCosto"_s, passo(u"1.7"), {u"IDCent"_s}, {L(u"IDCent"_s), T(u"Decc"_s, 30)});
    t << tab(u"TabPersonali"_s, modello, {u"IDTab"_s},
             QList<Colonna>{LD(u"IDTab"_s), TG(u"Tito"_s, 30, u"TabPersonaliEx.Tito"_s)}
                 + da(passo(u"2.0000"), serie(u"De"_s, 1, 10, 2, [](const QString& n) { return T(n, 45); })));
    t << tab(u"TabPersonaliEx"_s, passo(u"1.883"), {u"IDTab"_s, u"Riga"_s},
             {L(u"IDTab"_s), L(u"Riga"_s), T(u"Tito"_s, 30), T(u"Descri"_s, 45).prima(passo(u"2.0000"), Tipo::Text, 14),
              L(u"DP"_s), T(u"Conto"_s, 15).da(passo(u"2.0106")), T(u"DaAv"_s, 1).da(passo(u"2.0106"))});
    t << tab(u"TabINAIL"_s, passo(u"1.871"), {u"Codice"_s},
             QList<Colonna>{L(u"Codice"_s), T(u"DT00"_s, 10), T(u"DT01"_s, 10)} + serie(u"ND"_s, 0, 51, 2, D)
                 + serie(u"AL"_s, 0, 3, 2, Sg) + serie(u"TX"_s, 3, 17, 2, [](const QString& n) { return T(n, 1); })
                 + da(passo(u"2.0001"), serie(u"AL"_s, 4, 15, 2, [](const QString& n) { return Sg(n).def(0); })
                                            + serie(u"ND"_s, 52, 70, 2, [](const QString& n) { return D(n).def(0); })));
    t << tab(u"TabO1M"_s, passo(u"1.72"), {u"Nuri"_s},
             QList<Colonna>{L(u"Nuri"_s), L(u"CodDipendente"_s)} + campiO1M() + QList<Colonna>{D(u"DP468"_s)}
                 + serie(u"DP"_s, 1002, 1099, 4, D));
    t << tab(u"TabMalattia"_s, passo(u"1.994"), {u"IDPratica"_s}, colonneMalattia(false));
    Tabella malGen = tab(u"TabMalattiaGen"_s, passo(u"2.0000"), {}, colonneMalattia(true));
    malGen.righe = {Riga{{u"IDPratica"_s, 0}}};
    t << malGen;
    t << tab(u"TabCollocTesta"_s, passo(u"1.87"), {},
             {L(u"IDRec"_s), T(u"Settore"_s, 50), T(u"Produzione"_s, 50), T(u"SedeProd"_s, 50), By(u"Ordina"_s),
              L(u"Ordina1"_s).da(passo(u"1.885")), L(u"CodProduzione"_s).da(passo(u"2.0200")),
              T(u"CDL"_s, 15).da(passo(u"2.0200")), Dt(u"DataPaga"_s).da(passo(u"2.0200"))});
    t << tab(u"TabCollocamento"_s, passo(u"1.87"), {u"Matr"_s},
             QList<Colonna>{L(u"Matr"_s), L(u"CodDipendente"_s), T(u"CoNo"_s, 80), Dt(u"Inizio1"_s), Dt(u"Inizio"_s),
                            Dt(u"Fine"_s), T(u"Tipodich"_s, 3), D(u"Importo"_s), T(u"TipoRet"_s, 1), T(u"Cate"_s, 20),
                            L(u"CodCat"_s), T(u"Maen"_s, 10), T(u"Nuff"_s, 15), Dt(u"Dnas"_s), T(u"Indd"_s, 40),
                            T(u"Cmre"_s, 40), T(u"LNas"_s, 40).da(passo(u"2.0003")), T(u"Pvre"_s, 2).da(passo(u"2.0106"))}
                 + da(passo(u"2.0200"), {L(u"CodProduzione"_s), D(u"DP122"_s), D(u"DP428"_s), D(u"DP468"_s),
                                         D(u"DP998"_s), D(u"DP1026"_s)}));
    t << tab(u"TabLibroMatricola"_s, passo(u"1.87"), {u"Matr"_s},
             {L(u"Matr"_s), By(u"Flst"_s), L(u"CodDipendente"_s), T(u"Cogd"_s, 40), T(u"Nomd"_s, 40), T(u"Cofi"_s, 16),
              T(u"Nasc"_s, 40), T(u"pNasc"_s, 2), Dt(u"dNasc"_s), T(u"Indd"_s, 40), T(u"Cmre"_s, 40), Dt(u"Inizio"_s),
              Dt(u"Fine"_s), T(u"Cate"_s, 20), T(u"Ente"_s, 15), T(u"Maen"_s, 10), T(u"ComComu"_s, 40),
              T(u"ComNume"_s, 15), Dt(u"ComData"_s), T(u"Annotazioni"_s, 255).da(passo(u"2.0202")),
              T(u"Retribuzione"_s, 20).da(passo(u"2.0206")), T(u"Livello"_s, 20).da(passo(u"2.0206"))},
             u"key check"_s);
    t << tab(u"TabBanche"_s, passo(u"2.0314"), {u"ID"_s},
             QList<Colonna>{L(u"ID"_s), T(u"Azcr"_s, 40), T(u"Azdi"_s, 40), T(u"Azpr"_s, 2), T(u"Azco"_s, 5),
                            T(u"Azca"_s, 5)}
                 + serie(u"s"_s, 1, 4, 2, [](const QString& n) { return T(n, 50); })
                 + serie(u"s"_s, 5, 10, 2, [](const QString& n) { return T(n, 30); })
                 + serie(u"s"_s, 11, 32, 0, [](const QString& n) { return T(n, 16); })
                 + QList<Colonna>{L(u"Predefinita"_s)});
    Tabella stato = tab(u"ControlloStato"_s, modello, {},
                        {Bt(u"F1"_s), Bt(u"F5"_s), Bt(u"F8"_s), Bt(u"F9"_s), Bt(u"F10"_s),
                         T(u"LibMat"_s, 30).da(passo(u"2.0202"))});
    stato.righe = {Riga{{u"F1"_s, 0}, {u"F5"_s, 0}, {u"F8"_s, 0}, {u"F9"_s, 0}, {u"F10"_s, 0}}};
    t << stato;
    t << tab(u"TabDupliche"_s, passo(u"2.0318"), {u"ID"_s},
             {L(u"ID"_s), T(u"Versione"_s, 15), T(u"Allegato"_s, 255), T(u"Descrizione"_s, 255)});
    t << tab(u"TabDuplicheDett"_s, passo(u"2.0318"), {u"ID"_s, u"Nuri"_s},
             {L(u"ID"_s), L(u"Nuri"_s), L(u"Tabella"_s), T(u"D1"_s, 5), T(u"A1"_s, 5), T(u"D2"_s, 5), T(u"A2"_s, 5),
              L(u"No"_s).def(0), L(u"Protette"_s).def(0)});
    return t;
}

// --- Per-worker field archives, attendance and F24 ---------------------------------------------------------

Tabella perDipendente(const QString& nome, const QList<Colonna>& campi)
{
    Tabella t = tab(nome, modello, {u"CodDipendente"_s}, QList<Colonna>{L(u"CodDipendente"_s)} + campi, passo(u"1.6"));
    t.righe = {Riga{{u"CodDipendente"_s, 1}}};
    return t;
}

QList<Tabella> tabelleArc05()
{
    QList<Tabella> t;
    // DP133, the qualification, holds codes of up to two digits.
    t << perDipendente(u"CodiciDP"_s, serie(u"DP"_s, 101, 250, 0, [](const QString& n) {
                           return T(n, n == u"DP133"_s ? 2 : 1);
                       }));
    t << perDipendente(u"DateDP"_s, serie(u"DP"_s, 251, 300, 0, [](const QString& n) {
                           return TG(n, 10, u"a date as text dd/mm/yyyy"_s);
                       }));
    for (int i = 1; i <= 10; ++i) {
        const int primo = 301 + 170 * (i - 1);
        t << perDipendente(u"NumDP%1"_s.arg(i, 2, 10, QLatin1Char('0')), serie(u"DP"_s, primo, primo + 169, 0, DD));
    }
    return t;
}

QList<Tabella> tabelleArc07()
{
    QList<Tabella> t;
    for (int i = 1; i <= 10; ++i)
        t << perDipendente(u"VarDP%1"_s.arg(i, 2, 10, QLatin1Char('0')),
                           serie(u"VM"_s, 100 * (i - 1) + 1, 100 * i, 0, DD));
    return t;
}

QList<Colonna> giorni()
{
    return serie(u"g"_s, 1, 31, 2, [](const QString& n) { return TG(n, 5, u"GesPresenzeLU.g01"_s); });
}

Tabella contPresenze()
{
    return tab(u"ContPresenze"_s, modello, {},
               QList<Colonna>{LD(u"CodDipendente"_s), TG(u"Codi"_s, 7, u"GesPresenzeLU.Peri"_s),
                              SgG(u"tvmor"_s, u"GesPresenzeLU.tVmor"_s), SgG(u"tvmgg"_s, u"GesPresenzeLU.tVmgg"_s)}
                   + giorni());
}

QList<Tabella> tabelleArc09()
{
    QList<Tabella> t;
    t << tab(u"GesPresenzeLU"_s, passo(u"2.0321"), {u"Peri"_s, u"CodDipendente"_s, u"Codi"_s},
             QList<Colonna>{T(u"Peri"_s, 7), L(u"Codi"_s).def(0), L(u"CodDipendente"_s).def(0), T(u"Cofi"_s, 16),
                            Sg(u"tVmor"_s).def(0), Sg(u"tVmgg"_s).def(0)}
                 + serie(u"g"_s, 1, 31, 2, [](const QString& n) { return T(n, 5); })
                 + QList<Colonna>{Bt(u"Blocco"_s).def(0).obbligatoria().da(passo(u"2.0401"))});
    t << tab(u"GesPresenzeLULavDom"_s, passo(u"2.0401"), {u"Peri"_s, u"CodDipendente"_s},
             {T(u"Peri"_s, 7), L(u"CodDipendente"_s).def(0), T(u"Cofi"_s, 16), M(u"Presenze"_s)});
    t << tab(u"GesPresenze"_s, modello, {},
             QList<Colonna>{LD(u"CodDipendente"_s), LD(u"Codi"_s), SgG(u"tvmor"_s, u"GesPresenzeLU.tVmor"_s),
                            SgG(u"tvmgg"_s, u"GesPresenzeLU.tVmgg"_s)}
                 + giorni());
    t << contPresenze();
    return t;
}

QList<Tabella> tabelleArc10()
{
    Tabella c = contPresenze();
    c.colonne += da(passo(u"2.0201"), {D(u"RetSpett"_s), L(u"nGGnRet"_s), D(u"RetMens"_s), L(u"nGGANF"_s)});
    return {c};
}

QList<Tabella> tabelleArc24()
{
    auto comuni = [](const QList<Colonna>& dopo) {
        // The form's period is no attendance month: the forms list read characters 7 and 8 of it.
        return QList<Colonna>{TD(u"Peri"_s), TD(u"Cotr"_s), TG(u"Anno"_s, 4, u"TabMalattia.Anno"_s),
                              TD(u"Rite"_s), DD(u"Imde"_s), DD(u"Imcr"_s)}
               + dopo + da(passo(u"1.4"), {D(u"Rest"_s), D(u"Cred"_s)});
    };
    QList<Tabella> t;
    t << tab(u"F24Erario"_s, modello, {}, comuni({}));
    t << tab(u"F24Regioni"_s, modello, {}, comuni({TG(u"Core"_s, 4, u"F24Comuni.Core"_s)}));
    t << tab(u"F24Comuni"_s, modello, {},
             comuni({}) + da(passo(u"1.88"), {T(u"Core"_s, 4), T(u"Ravv"_s, 1), T(u"Varia"_s, 1), T(u"Acc"_s, 1),
                                              T(u"Saldo"_s, 1), Sg(u"Nimm"_s)}));
    t << tab(u"F24Gen"_s, modello, {},
             {TD(u"Peri"_s), TD(u"Dave"_s), TD(u"Sald"_s), Bt(u"Euro"_s).da(passo(u"1.6")),
              D(u"Detra"_s).da(passo(u"1.88")), T(u"CFCob"_s, 16).da(passo(u"2.0211")),
              T(u"CodID"_s, 2).da(passo(u"2.0211")), L(u"IDBanca"_s).da(passo(u"2.0315"))});
    return t;
}

Database modelloGen(int n, const QList<Tabella>& tabelle)
{
    Database db;
    db.nome = u"TirvoGen%1.mdb"_s.arg(n);
    db.tabelle = tabelle;
    return db;
}

QList<Database> costruisci()
{
    QList<Database> out;
    out << archErog() << archSet() << kovSetup() << kovTmp() << tirvoTab() << tirvoComuni();
    out << modelloGen(1, {anaErog(), riepInailNew(u"RiepINAILnew"_s), numeriLibroUnico(), memoEmens(u"MemoEMENS"_s)});
    Database arc04 = modelloGen(4, tabelleArc04());
    arc04.passate = passateArc04();
    out << arc04 << modelloGen(5, tabelleArc05()) << modelloGen(7, tabelleArc07())
        << modelloGen(8, {tab(u"TabRisultati"_s, modello, {},
                              {LD(u"CodDipendente"_s), By(u"STCe"_s).def(0).da(passo(u"2.0000")),
                               By(u"STBo"_s).def(0).da(passo(u"2.0000"))})})
        << modelloGen(9, tabelleArc09()) << modelloGen(10, tabelleArc10()) << modelloGen(24, tabelleArc24());
    return out;
}

QString virgolette(const QString& identificatore) { return u"\""_s + identificatore + u"\""_s; }

} // namespace

QString LetteraleSql(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return u"NULL"_s;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? u"-1"_s : u"0"_s;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::SChar: case QMetaType::Long: case QMetaType::ULong:
        return v.toString();
    case QMetaType::Double: case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return u"'"_s + v.toDate().toString(u"yyyy-MM-dd"_s) + u"'"_s;
    default:
        // Anything else is text: quoted, its quotes doubled.
        return u"'"_s + v.toString().replace(u"'"_s, u"''"_s) + u"'"_s;
    }
}

const Colonna* Tabella::colonna(const QString& n) const
{
    const int i = indice(n);
    return i < 0 ? nullptr : &colonne.at(i);
}

int Tabella::indice(const QString& n) const
{
    for (int i = 0; i < colonne.size(); ++i)
        if (colonne.at(i).nome.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Tabella* Database::tabella(const QString& n) const
{
    for (const Tabella& t : tabelle)
        if (t.nome.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const Vista* Database::vista(const QString& n) const
{
    for (const Vista& v : viste)
        if (v.nome.compare(n, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

const QList<Database>& Databases()
{
    static const QList<Database> tutti = costruisci();
    return tutti;
}

const Database* TrovaDatabase(const QString& nome)
{
    for (const Database& db : Databases())
        if (db.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &db;
    return nullptr;
}

QString ModelloArchivio(int numero)
{
    if (numero == 6 || numero == 66)
        numero = 5;
    return u"TirvoGen%1.mdb"_s.arg(numero);
}

double ValoreEtichetta(const QString& etichetta) { return Vb::Val(etichetta); }

std::optional<double> Collocazione(const QString& origine)
{
    if (origine == modello || origine == spedito || origine == u"key check"_s)
        return 0.0;
    // The driver makes its version table at every run, so only a file never run lacks it.
    if (origine == u"general (driver)"_s)
        return std::nextafter(0.0, 1.0);
    if (origine.startsWith(u"step "_s))
        return ValoreEtichetta(origine.mid(5));
    // A block runs while its database's version is below its threshold, so a file at the threshold holds it.
    // L17 runs up to 2.031 included, so the first label above holds it; L22's threshold 2.041 lies above
    // the program's own label, whose files hold it.
    static const QHash<QString, double> blocchi = {
        {u"E1"_s, 1.83},     {u"E2"_s, 1.85},     {u"E3"_s, 1.85},     {u"L1"_s, 1.9},      {u"L2"_s, 1.9},
        {u"L3"_s, 1.92},     {u"L4"_s, 1.92},     {u"L5"_s, 1.98},     {u"L6"_s, 1.999},    {u"L7"_s, 2.0001},
        {u"L8"_s, 2.0002},   {u"L9"_s, 2.0007},   {u"L10"_s, 2.001},   {u"L11"_s, 2.0011},  {u"L12"_s, 2.0012},
        {u"L13"_s, 2.0101},  {u"L14"_s, 2.0119},  {u"L15"_s, 2.0206},  {u"L16"_s, 2.0302},  {u"L17"_s, 2.0311},
        {u"L18"_s, 2.0314},  {u"L19"_s, 2.032},   {u"L20"_s, 2.0321},  {u"L21"_s, 2.0321},  {u"L22"_s, 2.0401},
        {u"L23"_s, 2.0401}};
    if (origine.startsWith(u"general "_s))
        if (const auto i = blocchi.constFind(origine.mid(8)); i != blocchi.cend())
            return *i;
    return std::nullopt;
}

bool Presente(const QString& origine, double valore)
{
    const std::optional<double> c = Collocazione(origine);
    return c && *c <= valore;
}

Database AllaVersione(const Database& db, const QString& etichetta)
{
    const double v = ValoreEtichetta(etichetta);
    Database out;
    out.nome = db.nome;
    out.luogo = db.luogo;
    out.viste = db.viste;
    for (const Tabella& t : db.tabelle + db.passate) {
        if (!Presente(t.origine, v) || (!t.eliminataDa.isEmpty() && Presente(t.eliminataDa, v)))
            continue;
        Tabella x = t;
        x.colonne.clear();
        x.eliminataDa.clear();
        for (const Colonna& c : t.colonne) {
            // A column a step re-made (Numa) was there before it, in its earlier shape.
            const bool rifatta = c.precedente && c.precedente->passo == c.origine;
            if (!rifatta && !Presente(c.origine, v))
                continue;
            Colonna y = c;
            if (c.precedente && !Presente(c.precedente->passo, v)) {
                y.tipo = c.precedente->tipo;
                y.dimensione = c.precedente->dimensione;
            }
            x.colonne.append(y);
        }
        if (t.chiave.isEmpty() || Presente(t.origineChiave, v)) {
            x.chiave = t.chiave;
        } else if (!t.chiavePrecedente.isEmpty() && Presente(t.origineChiavePrecedente, v)) {
            x.chiave = t.chiavePrecedente;
            x.origineChiave = t.origineChiavePrecedente;
        } else {
            x.chiave.clear();
            x.origineChiave.clear();
        }
        x.chiavePrecedente.clear();
        x.origineChiavePrecedente.clear();
        x.righe.clear();
        if (!Presente(t.origineRighe, v))
            x.origineRighe.clear();
        else
            for (const auto& riga : t.righe) {
                const bool completa = std::all_of(riga.begin(), riga.end(),
                                                  [&x](const auto& campo) { return x.indice(campo.first) >= 0; });
                if (completa)
                    x.righe.append(riga);
            }
        out.tabelle.append(x);
    }
    return out;
}

QString TipoSql(Tipo tipo, int dimensione)
{
    switch (tipo) {
    case Tipo::Long: return u"INTEGER"_s;
    case Tipo::Short: return u"SMALLINT"_s;
    case Tipo::Byte: return u"TINYINT"_s;
    case Tipo::Single: return u"FLOAT"_s;
    case Tipo::Double: return u"DOUBLE"_s;
    case Tipo::Date: return u"DATETIME"_s;
    case Tipo::Bit: return u"BOOLEAN"_s;
    case Tipo::Text: return u"VARCHAR(%1) COLLATE NOCASE"_s.arg(dimensione);
    case Tipo::Memo: return u"TEXT COLLATE NOCASE"_s;
    }
    return {};
}

QString TipoSql(const Colonna& c) { return TipoSql(c.tipo, c.dimensione); }

QString NomeTipo(Tipo tipo, int dimensione)
{
    switch (tipo) {
    case Tipo::Long: return u"long"_s;
    case Tipo::Short: return u"short"_s;
    case Tipo::Byte: return u"byte"_s;
    case Tipo::Single: return u"single"_s;
    case Tipo::Double: return u"double"_s;
    case Tipo::Date: return u"date"_s;
    case Tipo::Bit: return u"bit"_s;
    case Tipo::Text: return u"text(%1)"_s.arg(dimensione);
    case Tipo::Memo: return u"memo"_s;
    }
    return {};
}

QString SqlCreaTabella(const Tabella& t)
{
    QStringList parti;
    for (const Colonna& c : t.colonne) {
        QString d = virgolette(c.nome) + u' ' + TipoSql(c);
        if (!c.nullable)
            d += u" NOT NULL"_s;
        if (c.predefinito.isValid())
            d += u" DEFAULT "_s + LetteraleSql(c.predefinito);
        parti << d;
    }
    if (!t.chiave.isEmpty()) {
        QStringList k;
        for (const QString& c : t.chiave)
            k << virgolette(c);
        parti << u"CONSTRAINT PrimaryKey PRIMARY KEY (%1)"_s.arg(k.join(u", "_s));
    }
    return u"CREATE TABLE %1 (%2)"_s.arg(virgolette(t.nome), parti.join(u", "_s));
}

QString SqlCreaVista(const Vista& v) { return u"CREATE VIEW %1 AS %2"_s.arg(virgolette(v.nome), v.sql); }

QString ElencoColonneDedotte()
{
    QString out = u"# Columns that the system names without a type, typed by one fixed rule.\n"
                  u"# Generated from the table catalogue (varnel-modelli --colonne-dedotte FILE); do not edit.\n"
                  u"# database\ttable\tcolumn\ttype\trule\n"_s;
    for (const Database& db : Databases())
        for (const Tabella& t : db.tabelle)
            for (const Colonna& c : t.colonne)
                if (c.dedotta)
                    out += u"%1\t%2\t%3\t%4\t%5\n"_s.arg(db.nome, t.nome, c.nome, NomeTipo(c.tipo, c.dimensione), c.regola);
    return out;
}

// clang-format on
} // namespace Catalogo
