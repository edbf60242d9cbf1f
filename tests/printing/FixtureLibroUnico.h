#pragma once

// What the tests of the Libro Unico sheets share: a generated program folder whose employer 1 has its
// attendance archive, helpers to fill the archives, the page file of the current job, and the comparison of a
// page file with its checked-in copy under libro_unico/ (rewritten with VARNEL_AGGIORNA_ATTESI set).

#include "printing/Anteprima.h"
#include "printing/CaratteriStampa.h"
#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"
#include "printing/LinguaggioStampa.h"

#include "data/Database.h"
#include "platform/Vb.h"
#include "schema/Catalogo.h"

#include "support/AmbienteProgramma.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <cmath>

using namespace Qt::StringLiterals;

namespace LibroUnicoProva {

using PrnScript::Parola;

inline const QString Attesi = QStringLiteral(VARNEL_ATTESI_LIBRO_UNICO);

inline bool Aggiorna() { return qEnvironmentVariableIsSet("VARNEL_AGGIORNA_ATTESI"); }

// A text of the page with its block as the writers put it.
struct Blocco {
    Parola parola;
    QString x, y, testo, font, dimensione, grassetto;
};

inline QList<Blocco> Blocchi(const QByteArray& pagina)
{
    QList<Blocco> blocchi;
    Blocco corrente{};
    for (const auto& c : PrnScript::LeggiComandi(pagina)) {
        switch (c.parola) {
        case Parola::FontName: corrente.font = c.argomenti[0]; break;
        case Parola::FontSize: corrente.dimensione = c.argomenti[0]; break;
        case Parola::FontBold: corrente.grassetto = c.argomenti[0]; break;
        case Parola::X: corrente.x = c.argomenti[0]; break;
        case Parola::Y: corrente.y = c.argomenti[0]; break;
        case Parola::TxtL:
        case Parola::TxtR:
        case Parola::TxtC:
            corrente.parola = c.parola;
            corrente.testo = c.argomenti[0];
            blocchi.append(corrente);
            break;
        default: break;
        }
    }
    return blocchi;
}

// The blocks at a height (twips as written).
inline QList<Blocco> AllaRiga(const QList<Blocco>& blocchi, const QString& y)
{
    QList<Blocco> out;
    for (const Blocco& b : blocchi)
        if (b.y == y)
            out.append(b);
    return out;
}

inline const Blocco* Trova(const QList<Blocco>& blocchi, const QString& x, const QString& y)
{
    for (const Blocco& b : blocchi)
        if (b.x == x && b.y == y)
            return &b;
    return nullptr;
}

// The text at a place, or a mark that none is there.
inline QString TestoA(const QList<Blocco>& blocchi, const QString& x, const QString& y)
{
    const Blocco* b = Trova(blocchi, x, y);
    return b ? b->testo : u"<nessun testo in %1,%2>"_s.arg(x, y);
}

// Twips of a column offset (margin 2 added) and of a row, as the page file writes them.
inline QString X(double colonne) { return PrnScript::FormattaNumero(static_cast<float>((2 + colonne) * 144)); }
inline QString Y(double riga) { return PrnScript::FormattaNumero(static_cast<float>(riga * 240)); }

inline double Twips(const QString& numero) { return QString(numero).replace(u',', u'.').toDouble(); }

// Where a text is, by column offset and row: a centred text starts half its width (as the writer measures it)
// before its centre.
inline const Blocco* Cerca(const QList<Blocco>& blocchi, double colonne, double riga)
{
    for (const Blocco& b : blocchi) {
        if (b.y != Y(riga))
            continue;
        QString x = X(colonne);
        if (b.parola == Parola::TxtC) {
            const double larghezza =
                CaratteriStampa::Larghezza(FontStampa{b.font, b.dimensione.toFloat(), b.grassetto != u"0"_s}, b.testo);
            x = PrnScript::FormattaNumero(static_cast<float>((2 + colonne) * 144)
                                          - static_cast<float>(std::floor(larghezza / 2.0)));
        }
        if (b.x == x)
            return &b;
    }
    return nullptr;
}

inline QString TestoIn(const QList<Blocco>& blocchi, double colonne, double riga)
{
    const Blocco* b = Cerca(blocchi, colonne, riga);
    return b ? b->testo : u"<nessun testo in %1,%2>"_s.arg(colonne).arg(riga);
}

// The pages of a page file, one byte block each.
inline QList<QByteArray> Pagine(const QByteArray& file)
{
    QList<QByteArray> pagine;
    for (const QByteArray& parte : file.split('#'))
        if (parte.startsWith("startpage"))
            pagine.append('#' + parte);
        else if (!pagine.isEmpty())
            pagine.last() += '#' + parte;
    return pagine;
}

// The previews asked for: their page count and job type.
struct Anteprime {
    Anteprime()
    {
        Anteprima::installaMostra([this](const DocumentoStampa& d, short tipo) {
            pagine.append(d.numeroPagine());
            tipi.append(tipo);
        });
    }
    ~Anteprime() { Anteprima::installaMostra({}); }
    Anteprime(const Anteprime&) = delete;
    Anteprime& operator=(const Anteprime&) = delete;
    QList<int> pagine;
    QList<short> tipi;
};

inline QByteArray LeggiFile(const QString& percorso)
{
    QFile f(percorso);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << percorso.toStdString();
    return f.readAll();
}

// A line of a page file: a rule, or an outline box ("B").
struct Linea {
    double x1, y1, x2, y2;
    bool riquadro;
};

inline QList<Linea> Linee(const QList<PrnScript::Comando>& comandi)
{
    QList<Linea> linee;
    for (const auto& c : comandi) {
        if (c.parola != Parola::Line)
            continue;
        QStringList a = c.argomenti;
        linee.append({PrnScript::LeggiNumero(a[0]), PrnScript::LeggiNumero(a[1]), PrnScript::LeggiNumero(a[2]),
                      PrnScript::LeggiNumero(a[3]), !a[5].isEmpty() && a[4].isEmpty()});
    }
    return linee;
}

// The page file as text, one line per line.
inline QString Testo(const QByteArray& pagina)
{
    QString t = Vb::DaCp1252(pagina);
    t.replace(u"\r\n"_s, u"\n"_s);
    return t;
}

// Compares the page file with its checked-in copy; with VARNEL_AGGIORNA_ATTESI set it rewrites the copy.
inline void ConfrontaConAtteso(const QString& caso, const QByteArray& pagina)
{
    const QString file = QDir(Attesi).filePath(caso + u".txt"_s);
    const QString ottenuto = Testo(pagina);
    if (Aggiorna()) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ottenuto.toUtf8());
        return;
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing " << file.toStdString();
    const QStringList atteso = QString::fromUtf8(f.readAll()).split(u'\n');
    const QStringList righe = ottenuto.split(u'\n');
    for (qsizetype i = 0; i < std::min(atteso.size(), righe.size()); ++i)
        ASSERT_EQ(righe[i], atteso[i]) << caso.toStdString() << ": line " << i + 1;
    ASSERT_EQ(righe.size(), atteso.size()) << caso.toStdString();
}

} // namespace LibroUnicoProva

class ArchiviLibroUnico : public AmbienteProgramma {
public:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        ASSERT_TRUE(
            QFile::copy(QDir(cartellaProgramma()).filePath(Catalogo::ModelloArchivio(9)), PercorsoArchivio(1, 9)));
    }

    void modelliVeri(bool veri)
    {
        for (const QString& nome : {u"Presenze01.Lay"_s, u"Presenze02.Lay"_s}) {
            const QString percorso = QDir(Stampa::CartellaModelli()).filePath(nome);
            QFile::remove(percorso);
            if (veri) {
                ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(VARNEL_MODELLI)).filePath(nome), percorso));
            } else {
                QFile f(percorso);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("#startpage\r\n#PRORLandscape\r\n");
            }
        }
    }

    Connessione cn(const QString& file) const
    {
        return ApriConnessione(file.endsWith(u".mdb"_s) ? QDir(dirDati()).filePath(file) : file);
    }

    void esegui(const QString& file, const QString& sql, const QVariantList& parametri = {}) const
    {
        const Esito e = cn(file).esegui(sql, parametri);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    void esegui(int archivio, const QString& sql, const QVariantList& parametri = {}) const
    {
        esegui(PercorsoArchivio(1, archivio), sql, parametri);
    }
    void eseguiErogante(int erogante, int archivio, const QString& sql, const QVariantList& parametri = {}) const
    {
        esegui(PercorsoArchivio(erogante, archivio), sql, parametri);
    }

    void causale(int codi, const QString& caus, const QString& stampa = {}, int erogante = 1) const
    {
        eseguiErogante(erogante, 4, u"INSERT INTO TabCauPre (Codi, Caus, Stampa) VALUES (?, ?, ?)"_s,
                       {codi, caus, stampa});
    }

    void presenza(const QString& peri, int dip, int codi, const QMap<int, QString>& giorni, double ore, double gg,
                  int erogante = 1) const
    {
        QStringList colonne{u"Peri"_s, u"CodDipendente"_s, u"Codi"_s, u"tVMor"_s, u"tVMgg"_s};
        QVariantList valori{peri, dip, codi, ore, gg};
        for (auto it = giorni.begin(); it != giorni.end(); ++it) {
            colonne << u"g%1"_s.arg(it.key(), 2, 10, QLatin1Char('0'));
            valori << it.value();
        }
        eseguiErogante(erogante, 9,
                       u"INSERT INTO GesPresenzeLU (%1) VALUES (%2)"_s.arg(
                           colonne.join(u", "_s), QStringList(colonne.size(), u"?"_s).join(u", "_s)),
                       valori);
    }

    void impostazione(const QString& chiave, const QString& valore) const
    {
        Servizi::impostazioni().scrivi(u"VARNEL"_s, u"Settings"_s, chiave, valore);
    }

    QByteArray paginaFile() const
    {
        LavoroCorrente().ChiudiFileStampa();
        QFile f(LavoroCorrente().FileStampa);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    int pagine(const QByteArray& pagina) const { return DocumentoStampa(pagina).numeroPagine(); }
};

// The annual prints: cnErog and cnARC04 of employer 1 open, its annual archive at PathARC10 made from the
// template, and stored months written into it.
class ArchiviAnnuali : public ArchiviLibroUnico {
protected:
    void SetUp() override
    {
        ArchiviLibroUnico::SetUp();
        cnErog = GetADOcn(QDir(dirDati()).filePath(u"ArchErog.mdb"_s));
        cnARC04 = GetADOcn(PercorsoArchivio(1, 4));
        ASSERT_TRUE(cnErog.aperta() && cnARC04.aperta());
        esegui(4, u"DELETE FROM AnaDP"_s);
        PathARC10 = PercorsoArchivio(1, 10);
        QFile::remove(PathARC10);
        ASSERT_TRUE(QFile::copy(QDir(cartellaProgramma()).filePath(Catalogo::ModelloArchivio(10)), PathARC10));
    }

    void TearDown() override
    {
        cnErog = Connessione();
        cnARC04 = Connessione();
        PathARC10.clear();
        ArchiviLibroUnico::TearDown();
    }

    // A stored month: day cells by day (an invalid QVariant is a Null) and other columns by name.
    void meseAnnuale(const QString& codi, const QMap<int, QVariant>& giorni, const QVariantMap& valori = {},
                     int dip = 7) const
    {
        QStringList colonne{u"CodDipendente"_s, u"Codi"_s};
        QVariantList v{dip, codi};
        for (auto it = valori.begin(); it != valori.end(); ++it) {
            colonne << it.key();
            v << it.value();
        }
        for (auto it = giorni.begin(); it != giorni.end(); ++it) {
            colonne << u"g%1"_s.arg(it.key(), 2, 10, QLatin1Char('0'));
            v << it.value();
        }
        esegui(PathARC10,
               u"INSERT INTO ContPresenze (%1) VALUES (%2)"_s.arg(colonne.join(u", "_s),
                                                                  QStringList(colonne.size(), u"?"_s).join(u", "_s)),
               v);
    }
};
