#include "backup/ScambioInsieme.h"

#include "backup/PreparazioneCopia.h"
#include "data/FileSicuri.h"
#include "platform/CausaSistema.h"
#include "platform/IdentitaFile.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ScambioInsieme {

namespace {

constexpr auto suffissoNuovo = u".nuovo";
constexpr auto suffissoVecchio = u".vecchio";
constexpr QByteArrayView intestazione = "Varnel scambio di una copia 1\n";
constexpr QByteArrayView firma = "FINE ";

QString nuovo(const QString& nome) { return nome + QString::fromUtf16(suffissoNuovo); }
QString vecchio(const QString& nome) { return nome + QString::fromUtf16(suffissoVecchio); }

QString prefisso(int codErog) { return QRegularExpression::escape(CodiceTre(codErog)); }

// A kill here leaves the folder as the next completion must find it.
void passo() { PuntiControllo::Passa(u"Scambio:passo"_s); }

struct ElencoLetto {
    bool integro = false;
    QStringList nuovi, precedenti;
};

// The list is trusted only whole: its last line is the digest of what comes before it, and every name in it is a
// member of the employer.
ElencoLetto leggiElenco(const QString& percorso, int codErog)
{
    ElencoLetto out;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray dati = f.read(1024 * 1024);
    const qsizetype fine = dati.lastIndexOf(firma);
    if (fine < 0 || !dati.startsWith(intestazione))
        return out;
    const QByteArray corpo = dati.left(fine);
    if (dati.mid(fine + firma.size()) != QCryptographicHash::hash(corpo, QCryptographicHash::Sha256).toHex() + '\n')
        return out;
    const QRegularExpression membro(QRegularExpression::anchoredPattern(prefisso(codErog) + u"[^/\\\\]*\\.zdt"_s),
                                    QRegularExpression::CaseInsensitiveOption);
    const QList<QByteArray> righe = corpo.mid(intestazione.size()).split('\n');
    for (qsizetype i = 0; i < righe.size(); ++i) {
        const QByteArray& r = righe.at(i);
        if (r.isEmpty() && i == righe.size() - 1)
            break;
        const QString nome = QString::fromUtf8(r.mid(2));
        if (r.size() < 3 || r.at(1) != ' ' || !membro.match(nome).hasMatch())
            return out;
        if (r.at(0) == 'N')
            out.nuovi << nome;
        else if (r.at(0) == 'P')
            out.precedenti << nome;
        else
            return out;
    }
    out.integro = !out.nuovi.isEmpty();
    return out;
}

class Cartella {
public:
    Cartella(const QString& percorso, int codErog) : dir_(percorso), pre_(prefisso(codErog)) {}

    QString percorso(const QString& nome) const { return dir_.filePath(nome); }
    bool esiste(const QString& nome) const { return QFileInfo(dir_.filePath(nome)).isFile(); }
    // The employer's files whose name, after NNN, matches `resto`.
    QStringList file(const QString& resto) const { return FileCome(dir_.path(), pre_ + resto); }

    bool rinomina(const QString& da, const QString& a, QString& perche) const
    {
        passo();
        QString errore;
        if (SostituisciFile(percorso(da), percorso(a), &errore))
            return true;
        perche = u"il file %1 non si può rinominare in %2 (%3)"_s.arg(da, a, errore);
        return false;
    }
    bool elimina(const QString& nome, QString& perche) const
    {
        passo();
        QFile f(percorso(nome));
        if (f.remove())
            return true;
        const int errore = errno;
        if (!QFileInfo::exists(percorso(nome)))
            return true;
        perche = u"il file %1 non si può eliminare (%2)"_s.arg(nome, CausaFile(f, errore));
        return false;
    }
    void suDisco() const { ScriviCartellaSuDisco(dir_.path()); }

private:
    QDir dir_;
    QString pre_;
};

Completamento fallito(const QString& perche) { return {Esito::Fallito, perche}; }

// Forward: the earlier members aside, the new ones in place, the new label into its name, then what is left of the
// earlier set and the list removed.
Completamento avanti(const Cartella& c, const ElencoLetto& e, const QString& nnn)
{
    QString perche;
    for (const QString& f : c.file(u".*\\.zdt"_s)) {
        // A new member already in place is the very file under its name (by identity: a folder that ignores the
        // case of letters gives one file two spellings).
        bool postoNuovo = false;
        for (const QString& n : e.nuovi)
            postoNuovo = postoNuovo
                         || (n.compare(f, Qt::CaseInsensitive) == 0 && !c.esiste(nuovo(n)) && c.esiste(n)
                             && StessoFile(c.percorso(n), c.percorso(f)));
        if (!postoNuovo && !c.rinomina(f, vecchio(f), perche))
            return fallito(perche);
    }
    for (const QString& n : e.nuovi)
        if (c.esiste(nuovo(n)) && !c.rinomina(nuovo(n), n, perche))
            return fallito(perche);
    c.suDisco();
    QString etichetta = nnn + u"copia.txt"_s;
    for (const QString& f : c.file(u"copia\\.txt"_s))
        etichetta = f;
    if (!c.rinomina(nuovo(nnn + u"copia.txt"_s), etichetta, perche))
        return fallito(perche);
    c.suDisco();
    for (const QString& f : c.file(u".*\\.zdt\\.vecchio"_s))
        if (!c.elimina(f, perche))
            return fallito(perche);
    // An earlier version's label left aside by a swap it never ended: the new label describes the folder now.
    for (const QString& f : c.file(u"copia\\.txt\\.vecchio"_s))
        if (!c.elimina(f, perche))
            return fallito(perche);
    if (!c.elimina(nnn + u"copia.elenco"_s, perche))
        return fallito(perche);
    return {Esito::Nuovo, {}};
}

// Back: the earlier members under their names again (over a new one of the same name), the new ones gone, then the
// new label, the members still waiting and the list removed. The earlier label never left its name.
Completamento indietro(const Cartella& c, const ElencoLetto& e, const QString& nnn)
{
    QString perche;
    for (const QString& p : e.precedenti)
        if (c.esiste(vecchio(p)) && !c.rinomina(vecchio(p), p, perche))
            return fallito(perche);
    for (const QString& n : e.nuovi) {
        // Never the earlier member just put back, whatever the spelling that reaches it.
        bool precedente = false;
        for (const QString& p : e.precedenti)
            precedente = precedente || (c.esiste(p) && StessoFile(c.percorso(p), c.percorso(n)));
        if (!precedente && c.esiste(n) && !c.esiste(nuovo(n)) && !c.elimina(n, perche))
            return fallito(perche);
    }
    c.suDisco();
    if (!c.elimina(nuovo(nnn + u"copia.txt"_s), perche))
        return fallito(perche);
    for (const QString& f : c.file(u".*\\.zdt\\.nuovo"_s))
        if (!c.elimina(f, perche))
            return fallito(perche);
    if (!c.elimina(nnn + u"copia.elenco"_s, perche))
        return fallito(perche);
    return {Esito::Precedente, {}};
}

} // namespace

QString EtichettaNuova(const QString& cartella, int codErog)
{
    return QDir(cartella).filePath(nuovo(CodiceTre(codErog) + u"copia.txt"_s));
}

QString Elenco(const QString& cartella, int codErog)
{
    return QDir(cartella).filePath(CodiceTre(codErog) + u"copia.elenco"_s);
}

Tracce TracceInterruzione(const QString& cartella, int codErog)
{
    const Cartella c(cartella, codErog);
    const QStringList tracce = c.file(u"(copia\\.txt\\.nuovo(\\.tmp)?|copia\\.elenco(\\.tmp)?|.*\\.zdt\\.nuovo)"_s);
    if (tracce.isEmpty())
        return Tracce::Nessuna;
    const QString nnn = CodiceTre(codErog);
    for (const QString& f : tracce)
        if (f.compare(nuovo(nnn + u"copia.txt"_s), Qt::CaseInsensitive) == 0
            || f.compare(nnn + u"copia.elenco"_s, Qt::CaseInsensitive) == 0)
            return Tracce::Interrotto;
    return Tracce::Avanzi;
}

bool EtichettaLasciataDaParte(const QString& cartella, int codErog)
{
    const Cartella c(cartella, codErog);
    return c.file(u"copia\\.txt"_s).isEmpty() && !c.file(u"copia\\.txt\\.vecchio"_s).isEmpty();
}

Completamento Completa(const QString& cartella, int codErog)
{
    const QString nnn = CodiceTre(codErog);
    const Cartella c(cartella, codErog);
    // One listing when there is nothing to end, as almost always.
    if (TracceInterruzione(cartella, codErog) == Tracce::Nessuna)
        return {};
    const QString etichettaNuova = nuovo(nnn + u"copia.txt"_s), elenco = nnn + u"copia.elenco"_s;
    QString perche;
    if (!c.esiste(etichettaNuova)) {
        // A backup stopped before its new label was written (the earlier set never moved), or after that label took
        // its name (the new set in place).
        const QStringList inAttesa = c.file(u".*\\.zdt\\.nuovo"_s);
        for (const QString& f : inAttesa + c.file(u"copia\\.(txt\\.nuovo|elenco)\\.tmp"_s))
            if (!c.elimina(f, perche))
                return fallito(perche);
        if (!c.esiste(elenco))
            return {};
        // Nothing of the earlier set goes while a new member still waited for its place.
        if (inAttesa.isEmpty())
            for (const QString& f : c.file(u".*\\.zdt\\.vecchio"_s))
                if (!c.elimina(f, perche))
                    return fallito(perche);
        if (!c.elimina(elenco, perche))
            return fallito(perche);
        return {inAttesa.isEmpty() ? Esito::Nuovo : Esito::Precedente, {}};
    }
    // The new label says the new set was whole: the list says which members are whose.
    const ElencoLetto e = leggiElenco(c.percorso(elenco), codErog);
    if (!e.integro)
        return fallito(c.esiste(elenco) ? u"il file %1 è danneggiato"_s.arg(elenco)
                                        : u"il file %1 manca"_s.arg(elenco));
    const auto precedente = [&](const QString& n) {
        for (const QString& p : e.precedenti)
            if (p.compare(n, Qt::CaseInsensitive) == 0)
                return p;
        return QString();
    };
    bool interi = true;
    for (const QString& n : e.nuovi) {
        const QString p = precedente(n);
        // In place only once its earlier namesake is aside: otherwise the file under its name is the earlier one.
        interi = interi && (c.esiste(nuovo(n)) || (c.esiste(n) && (p.isEmpty() || c.esiste(vecchio(p)))));
    }
    return interi ? avanti(c, e, nnn) : indietro(c, e, nnn);
}

QString ScriviElenco(const QString& cartella, int codErog, const QStringList& nuovi)
{
    const Cartella c(cartella, codErog);
    QByteArray corpo(intestazione.data(), intestazione.size());
    for (const QString& n : nuovi)
        corpo += "N " + n.toUtf8() + '\n';
    for (const QString& p : c.file(u".*\\.zdt"_s))
        corpo += "P " + p.toUtf8() + '\n';
    const QByteArray dati =
        corpo + firma.toByteArray() + QCryptographicHash::hash(corpo, QCryptographicHash::Sha256).toHex() + '\n';
    const QString elenco = Elenco(cartella, codErog), temporaneo = elenco + u".tmp"_s;
    // For the clerks' group, as every file of the set folder.
    QFile::remove(temporaneo);
    QFile f(temporaneo);
    const bool aperto = PermessiCondivisi::ApriNuovo(f, elenco);
    const QString causa = aperto ? QString() : PermessiCondivisi::CausaFileNonScritto(elenco, errno);
    bool ok = aperto && f.write(dati) == dati.size() && f.flush();
    const QString errore = aperto ? CausaFile(f, ok ? 0 : errno) : causa;
    f.close();
    ok = ok && ScriviSuDisco(temporaneo);
    QString perche;
    if (ok && c.rinomina(QFileInfo(temporaneo).fileName(), QFileInfo(elenco).fileName(), perche))
        return {};
    QFile::remove(temporaneo);
    return perche.isEmpty() ? u"Il file %1 non si può scrivere: %2."_s.arg(QDir::toNativeSeparators(elenco), errore)
                            : perche;
}

void Rinuncia(const QString& cartella, int codErog)
{
    const Cartella c(cartella, codErog);
    for (const QString& f : c.file(u"(.*\\.zdt\\.nuovo|copia\\.elenco(\\.tmp)?|copia\\.txt\\.nuovo\\.tmp)"_s))
        QFile::remove(c.percorso(f));
}

} // namespace ScambioInsieme
