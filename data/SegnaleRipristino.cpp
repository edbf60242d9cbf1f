#include "data/SegnaleRipristino.h"

#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "platform/PermessiCondivisi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sodium.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

namespace SegnaleRipristino {

namespace {

QString codice(int codErog) { return u"%1"_s.arg(codErog, 3, 10, QChar(u'0')); }

bool contieneNome(const QStringList& nomi, const QString& nome) { return nomi.contains(nome, Qt::CaseInsensitive); }

// The last element of a path written by any workstation (either separator).
QString ultimoElemento(const QString& percorso)
{
    QString p = percorso;
    while (p.endsWith(u'/') || p.endsWith(u'\\'))
        p.chop(1);
    const qsizetype barra = std::max(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\'));
    return barra < 0 ? p : p.mid(barra + 1);
}

bool haSeparatori(const QString& p) { return p.contains(u'/') || p.contains(u'\\'); }

// The name of a file of `cartella` as it is spelt there, compared without regard to case.
QString nomeNellaCartella(const QString& cartella, const QString& nome)
{
    const QStringList voci =
        QDir(cartella).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& v : voci)
        if (v.compare(nome, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// The proof that a marker is whole: its first line, the BLAKE2b-256 fingerprint (hex) of every byte after it. A
// marker cut anywhere, or spoilt, no longer matches it.
constexpr auto ChiaveImpronta = "impronta=";

} // namespace

QByteArray ImprontaTesto(const QByteArray& testo)
{
    static const bool pronta = sodium_init() >= 0;
    Q_UNUSED(pronta);
    unsigned char risultato[32];
    crypto_generichash(risultato, sizeof risultato, reinterpret_cast<const unsigned char*>(testo.constData()),
                       static_cast<unsigned long long>(testo.size()), nullptr, 0);
    return QByteArray(reinterpret_cast<const char*>(risultato), sizeof risultato).toHex();
}

QString Percorso(const QString& cartellaDati, int codErog)
{
    return QDir(cartellaDati).filePath(u"RipristinoInCorso-"_s + codice(codErog) + u".txt"_s);
}

QString NomePreparazione(int codErog) { return u"Ripristino-"_s + codice(codErog) + u".tmp"_s; }

Segnale Leggi(const QString& cartellaDati, int codErog)
{
    QFile f(Percorso(cartellaDati, codErog));
    if (!QFileInfo(f.fileName()).isFile() || f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly)) {
        Segnale seg;
        seg.codice = codice(codErog);
        seg.negato = PermessiCondivisi::LetturaNegata(f.fileName());
        return seg;
    }
    return Analizza(cartellaDati, codice(codErog), f.readAll());
}

Segnale Analizza(const QString& cartellaDati, const QString& nnn, const QByteArray& testo)
{
    Segnale seg;
    seg.codice = nnn;
    // A marker of this version is whole when its proof matches; one of an earlier version has none, and is read
    // only when it has every field its version always wrote.
    QByteArray corpo = testo;
    const bool provato = testo.startsWith(ChiaveImpronta);
    if (provato) {
        const qsizetype fine = testo.indexOf('\n');
        if (fine < 0
            || testo.mid(qsizetype(qstrlen(ChiaveImpronta)), fine - qsizetype(qstrlen(ChiaveImpronta)))
                   != ImprontaTesto(testo.mid(fine + 1)))
            return seg;
        corpo = testo.mid(fine + 1);
    }
    QString modello, archivi, esistenti, sicurezza, preparazione;
    bool conArchivi = false, conEsistenti = false, sigilloVecchio = false;
    for (const QString& riga : QString::fromUtf8(corpo).split(u'\n', Qt::SkipEmptyParts)) {
        const QString chiave = riga.section(u'=', 0, 0), valore = riga.section(u'=', 1);
        if (chiave == u"sicurezza"_s)
            sicurezza = valore;
        else if (chiave == u"preparazione"_s)
            preparazione = valore;
        else if (chiave == u"modello"_s)
            modello = valore;
        else if (chiave == u"archivi"_s) {
            archivi = valore;
            conArchivi = true;
        } else if (chiave == u"esistenti"_s) {
            esistenti = valore;
            conEsistenti = true;
        } else if (chiave == u"copia"_s) {
            const QStringList parti = valore.split(u':');
            bool numero = false;
            Copia c{parti.value(0), parti.value(1).toLongLong(&numero), parti.value(2).toLatin1()};
            if (parti.size() != 3 || !numero || c.dimensione < 0
                || !QRegularExpression(u"^[0-9a-f]{64}$"_s).match(parti.value(2)).hasMatch())
                return seg;
            seg.copie << c;
        } else if (chiave == u"sigillo"_s) {
            seg.sigillo = valore;
            sigilloVecchio = true;
        } else if (chiave == u"sigilloErogante"_s) {
            seg.sigillo = valore;
            seg.sigilloErogante = true;
        } else if (chiave == u"precedente"_s) {
            seg.precedente = QByteArray::fromBase64(valore.toLatin1());
        } else if (chiave == u"danneggiata"_s) {
            seg.danneggiata = valore;
        } else if (chiave == u"toccati"_s) {
            bool numero = false;
            seg.toccati = valore.toInt(&numero);
            if (!numero || seg.toccati < 0)
                return seg;
        } else if (chiave == u"controlliFalliti"_s) {
            seg.controlliFalliti = valore.toInt();
        } else if (chiave == u"computer"_s) {
            seg.computer = valore;
        } else
            return seg;
    }
    // This version names its folders by name alone, inside the data folder: a whole marker that names a path is
    // not one it wrote, and nothing is written from where it points.
    if (provato && (haSeparatori(sicurezza) || haSeparatori(preparazione)))
        return seg;
    // The staging folder and the safety folder of this employer in this data folder, by name.
    if (!preparazione.isEmpty()) {
        if (ultimoElemento(preparazione).compare(u"Ripristino-"_s + nnn + u".tmp"_s, Qt::CaseInsensitive) != 0)
            return seg;
        seg.preparazione = QDir(cartellaDati).filePath(u"Ripristino-"_s + nnn + u".tmp"_s);
    }
    static const QRegularExpression nomeSicurezza(u"^Ripristino-(\\d{3})-[0-9A-Za-z-]+$"_s);
    const QString nome = ultimoElemento(sicurezza);
    const auto m = nomeSicurezza.match(nome);
    if (!m.hasMatch() || m.captured(1) != nnn)
        return seg;
    const QString genitore = ultimoElemento(QString(sicurezza).chopped(std::min(sicurezza.size(), nome.size() + 1)));
    if (haSeparatori(sicurezza) && genitore.compare(u"BakFiles"_s, Qt::CaseInsensitive) == 0) {
        // An earlier version kept the safety folder in the BakFiles of the program that ran the restore.
        seg.sicurezza = QDir::cleanPath(sicurezza);
        seg.nomeSicurezza = sicurezza;
    } else {
        seg.sicurezza = QDir(cartellaDati).filePath(nome);
        seg.nomeSicurezza = nome;
    }
    if (sigilloVecchio && seg.sigilloErogante)
        return seg;
    if (!seg.sigillo.isEmpty() && !QRegularExpression(u"^\\d{1,10}$"_s).match(seg.sigillo).hasMatch())
        return seg;
    // The archives: named one by one (NNN's own), or by an older marker's pattern, which must be one of the
    // two a restore writes for NNN.
    const QRegularExpression archivio(QRegularExpression::anchoredPattern(nnn + u"ARC\\d\\d\\.md[bk]"_s),
                                      QRegularExpression::CaseInsensitiveOption);
    if (conArchivi == !modello.isEmpty() || (conEsistenti && !conArchivi))
        return seg;
    if (conArchivi) {
        for (const QString& n : archivi.split(u',', Qt::SkipEmptyParts)) {
            if (!archivio.match(n).hasMatch())
                return seg;
            seg.nomi << n;
        }
    } else {
        const QString radice = QRegularExpression::escape(nnn + u"ARC"_s);
        if (modello != radice + u".*\\.md.*"_s && modello != radice + u"09\\.md.*"_s)
            return seg;
        const QRegularExpression filtro(QRegularExpression::anchoredPattern(modello),
                                        QRegularExpression::CaseInsensitiveOption);
        for (const QString& cartella : {cartellaDati, seg.sicurezza})
            for (const QString& n : QDir(cartella).entryList(QDir::Files | QDir::Hidden))
                if (filtro.match(n).hasMatch() && archivio.match(n).hasMatch() && !contieneNome(seg.nomi, n))
                    seg.nomi << n;
    }
    if (seg.nomi.removeDuplicates() > 0)
        return seg;
    if (conEsistenti) {
        for (const QString& n : esistenti.split(u',', Qt::SkipEmptyParts)) {
            if (!contieneNome(seg.nomi, n) || contieneNome(seg.esistenti, n))
                return seg;
            seg.esistenti << n;
        }
    } else {
        // Written by an earlier version, which did not say: every archive it names existed.
        seg.esistenti = seg.nomi;
    }
    // Each safety copy's figures belong to an archive that existed, once.
    QStringList conCopia;
    for (const Copia& c : std::as_const(seg.copie)) {
        if (!contieneNome(seg.esistenti, c.nome) || contieneNome(conCopia, c.nome))
            return seg;
        conCopia << c.nome;
    }
    // Figures are kept for every copy or (a marker an earlier version wrote, rewritten since) for none.
    if ((!conCopia.isEmpty() && conCopia.size() != seg.esistenti.size()) || seg.toccati > seg.nomi.size())
        return seg;
    // The version before the proof named its safety folder by name alone, and always wrote which archives existed,
    // how many were touched, the figures of every copy and, for a whole set (any archive but the attendance one),
    // the employer's seal: one that lacks any of them was cut short.
    if (!provato && !haSeparatori(sicurezza)) {
        bool insiemeIntero = false;
        for (const QString& n : std::as_const(seg.nomi))
            insiemeIntero = insiemeIntero || n.mid(3).compare(u"ARC09.mdb"_s, Qt::CaseInsensitive) != 0;
        if (!conEsistenti || seg.toccati < 0 || conCopia.size() != seg.esistenti.size()
            || (insiemeIntero && !seg.sigilloErogante))
            return seg;
    }
    if (seg.toccati < 0)
        seg.toccati = seg.nomi.size();
    if (!seg.danneggiata.isEmpty() && !contieneNome(seg.nomi, seg.danneggiata))
        return seg;
    seg.valido = true;
    return seg;
}

QByteArray Testo(const Segnale& s)
{
    QStringList righe{u"sicurezza="_s + s.nomeSicurezza};
    if (!s.preparazione.isEmpty())
        righe << u"preparazione="_s + QFileInfo(s.preparazione).fileName();
    righe << u"archivi="_s + s.nomi.join(u',') << u"esistenti="_s + s.esistenti.join(u',');
    if (s.toccati >= 0)
        righe << u"toccati="_s + QString::number(s.toccati);
    for (const Copia& c : s.copie)
        righe << u"copia=%1:%2:%3"_s.arg(c.nome).arg(c.dimensione).arg(QString::fromLatin1(c.hash));
    if (!s.sigillo.isEmpty())
        righe << (s.sigilloErogante ? u"sigilloErogante="_s : u"sigillo="_s) + s.sigillo;
    if (!s.precedente.isEmpty())
        righe << u"precedente="_s + QString::fromLatin1(s.precedente.toBase64());
    if (!s.danneggiata.isEmpty())
        righe << u"danneggiata="_s + s.danneggiata;
    if (s.controlliFalliti > 0)
        righe << u"controlliFalliti="_s + QString::number(s.controlliFalliti);
    if (!s.computer.isEmpty())
        righe << u"computer="_s + s.computer;
    const QByteArray corpo = righe.join(u'\n').toUtf8() + '\n';
    return ChiaveImpronta + ImprontaTesto(corpo) + '\n' + corpo;
}

bool Scrivi(const QString& percorso, const QByteArray& testo)
{
    const QString temporaneo = percorso + u".tmp"_s;
    QFile f(temporaneo);
    // Read by every clerk's start: made for the clerks' group.
    QFile::remove(temporaneo);
    if (!PermessiCondivisi::ApriNuovo(f, percorso))
        return false;
    const bool scritto = f.write(testo) == testo.size() && f.flush();
    f.close();
    if (!scritto || !ScriviSuDisco(temporaneo) || !SostituisciFile(temporaneo, percorso)) {
        QFile::remove(temporaneo);
        return false;
    }
    return true;
}

namespace {

std::atomic<int> erroreProva{0};

// Why the employers database, though it opens, cannot say whether a restore sealed: empty, damaged (its quick check
// does not answer "ok": a file cut short loses pages of the seals' table too), or without its employers' table. A
// database that passes and has no seals' table has had no sealed restore.
using Passo = std::function<int(const char* sql, const std::function<void(sqlite3_stmt*)>& riga)>;

QString danno(const QString& nome, const Passo& passo, int* rc)
{
    QStringList risposte;
    *rc = passo("PRAGMA quick_check", [&](sqlite3_stmt* st) {
        risposte << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    });
    if (*rc != SQLITE_OK)
        return {};
    qint64 pagine = 0;
    *rc = passo("PRAGMA page_count", [&](sqlite3_stmt* st) { pagine = sqlite3_column_int64(st, 0); });
    if (*rc != SQLITE_OK)
        return {};
    if (pagine == 0)
        return u"l'archivio eroganti (%1) è vuoto"_s.arg(nome);
    if (risposte != QStringList{u"ok"_s})
        return u"l'archivio eroganti (%1) è danneggiato"_s.arg(nome);
    bool eroganti = false;
    *rc = passo("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'AnaErog' COLLATE NOCASE",
                [&](sqlite3_stmt*) { eroganti = true; });
    if (*rc == SQLITE_OK && !eroganti)
        return u"l'archivio eroganti (%1) è danneggiato: non contiene la tabella degli eroganti"_s.arg(nome);
    return {};
}

// One reading of the seal: SQLITE_OK with `valore` set, or with `guasto` saying why the database that opened cannot
// answer; else the error that kept it from being read.
int leggiUnaVolta(const QString& percorso, int codErog, bool perErogante, bool perDecidere, QString* valore,
                  QString* guasto)
{
    if (const int prova = erroreProva.load(); prova != 0)
        return prova;
    sqlite3* db = nullptr;
    const quint64 rifiutate = AttesaArchivi::LettureRifiutate(percorso);
    AttesaArchivi::Prepara();
    // Read-write, never created: a journal a killed commit left is rolled back before the seal is read, as any
    // connection of the program does.
    int rc = sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        AttesaArchivi::Installa(db);
        rc = sqlite3_exec(db, perDecidere ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
        // A file this program may only read: no commit of its own can come, and a read is all there is.
        if ((rc & 0xFF) == SQLITE_READONLY)
            rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    }
    const auto passo = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& riga) {
        sqlite3_stmt* st = nullptr;
        int r = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (r == SQLITE_OK) {
            if (perErogante && sqlite3_bind_parameter_count(st) > 0)
                sqlite3_bind_int(st, 1, codErog);
            while ((r = sqlite3_step(st)) == SQLITE_ROW)
                riga(st);
            if (r == SQLITE_DONE)
                r = SQLITE_OK;
        }
        sqlite3_finalize(st);
        return r;
    };
    QString letto;
    if (rc == SQLITE_OK)
        *guasto = danno(QFileInfo(percorso).fileName(), passo, &rc);
    // A check that met a read the system refused found nothing of the file: a read error, asked again.
    if (rc == SQLITE_OK && !guasto->isEmpty() && AttesaArchivi::LettureRifiutate(percorso) != rifiutate) {
        guasto->clear();
        rc = SQLITE_IOERR_READ;
    }
    if (rc == SQLITE_OK && guasto->isEmpty()) {
        if (perErogante) {
            // An employers database that never had a sealed restore has no table of seals: no seal.
            bool tabella = false;
            rc = passo("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'SigilliRipristino' COLLATE NOCASE",
                       [&](sqlite3_stmt*) { tabella = true; });
            if (rc == SQLITE_OK && tabella)
                rc = passo("SELECT Sigillo FROM SigilliRipristino WHERE Codice = ?", [&](sqlite3_stmt* st) {
                    letto = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                });
        } else {
            rc = passo("PRAGMA user_version", [&](sqlite3_stmt* st) {
                letto = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            });
        }
    }
    if (db) {
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    if (rc == SQLITE_OK)
        *valore = letto;
    return rc;
}

} // namespace

LetturaSigillo LeggiSigillo(const QString& cartellaDati, int codErog, bool perErogante, bool perDecidere)
{
    const QString nome = nomeNellaCartella(cartellaDati, u"ArchErog.mdb"_s);
    if (nome.isEmpty() || !QFileInfo(QDir(cartellaDati).filePath(nome)).isFile())
        return LetturaSigillo::NonLetto(u"l'archivio eroganti (ArchErog.mdb) non si trova nella cartella dei dati"_s);
    // A busy database has had the program's whole wait; an error of another kind (a share that drops a read) is
    // asked again a few times before it counts.
    for (int tentativo = 1;; ++tentativo) {
        QString guasto, valore;
        const int rc =
            leggiUnaVolta(QDir(cartellaDati).filePath(nome), codErog, perErogante, perDecidere, &valore, &guasto);
        // A damaged database answers nothing about the seal, not even that there is none.
        if (rc == SQLITE_OK && !guasto.isEmpty())
            return LetturaSigillo::NonLetto(guasto);
        if (rc == SQLITE_OK)
            return LetturaSigillo::Letto(valore);
        const int primario = rc & 0xFF;
        const bool occupato = primario == SQLITE_BUSY || primario == SQLITE_LOCKED;
        if (occupato)
            return LetturaSigillo::NonLetto(u"l'archivio eroganti (%1) è in uso da un altro programma"_s.arg(nome),
                                            true);
        if (tentativo >= 3)
            return LetturaSigillo::NonLetto(
                u"l'archivio eroganti (%1) non è leggibile (%2)"_s.arg(nome,
                                                                      TestoErroreSqlite(Errore{rc, {}, {}, rc})));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void SimulaErroreSigillo(int codice) { erroreProva.store(codice); }

QString CopiaDi(const QString& sicurezza, const QString& nome)
{
    const QString c = nomeNellaCartella(sicurezza, nome);
    if (c.isEmpty())
        return {};
    const QFileInfo info(QDir(sicurezza).filePath(c));
    return info.isFile() && !info.isSymLink() ? info.filePath() : QString();
}

Destino DestinoDi(const QString& cartellaDati, const Segnale& s, LetturaSigillo* lettura)
{
    // A marker closed to this account tells nothing; a damaged one is obeyed by nobody.
    if (!s.valido && s.negato) {
        if (lettura)
            *lettura = LetturaSigillo::NonLetto(
                PermessiCondivisi::CausaAccessoNegato(Percorso(cartellaDati, s.codice.toInt())));
        return Destino::Indeciso;
    }
    if (!s.valido)
        return Destino::Bloccato;
    if (!s.sigillo.isEmpty()) {
        // A seal that could not be read tells neither that the run was complete nor that it was not.
        const LetturaSigillo l = LeggiSigillo(cartellaDati, s.codice.toInt(), s.sigilloErogante);
        if (lettura)
            *lettura = l;
        switch (l.confronta(s.sigillo)) {
        case LetturaSigillo::Confronto::NonLetto: return Destino::Indeciso;
        case LetturaSigillo::Confronto::Stesso: return Destino::Completare;
        case LetturaSigillo::Confronto::Altro: break;
        }
    }
    // A restore asked over an employer that was not whole: its undo gives back that employer, and that marker.
    if (!s.precedente.isEmpty())
        return DestinoDi(cartellaDati, Analizza(cartellaDati, s.codice, s.precedente), lettura);
    const QFileInfo cartella(s.sicurezza);
    if (!s.danneggiata.isEmpty() || !cartella.isDir() || cartella.isSymLink())
        return Destino::Bloccato;
    for (const QString& nome : s.esistenti) {
        const QString copia = CopiaDi(s.sicurezza, nome);
        if (copia.isEmpty())
            return Destino::Bloccato;
        for (const Copia& c : s.copie)
            if (c.nome.compare(nome, Qt::CaseInsensitive) == 0 && QFileInfo(copia).size() != c.dimensione)
                return Destino::Bloccato;
    }
    return Destino::Annullare;
}

} // namespace SegnaleRipristino
