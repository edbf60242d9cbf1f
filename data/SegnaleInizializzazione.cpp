/*
 * Builds and reads the marker of an interrupted initialization. Testo writes the body lines and
 * puts their fingerprint first; Scrivi hands that text to SegnaleRipristino::Scrivi. Leggi undoes
 * this in stages: the file must be readable and its fingerprint must match, then the parsed fields
 * must agree with each other, and finally every listed copy is fingerprinted again on disk.
 * TestoInterrotta turns the resulting Lettura into the message shown for the employer.
 */
#include "data/SegnaleInizializzazione.h"

#include "data/ScritturaArchivi.h"
#include "data/SegnaleRipristino.h"
#include "platform/PermessiCondivisi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace SegnaleInizializzazione {

namespace {

constexpr auto ChiaveImpronta = "impronta=";

// Pads to three digits, so 7 gives "007"; a code above 999 keeps all its digits, because
// rightJustified does not truncate by default.
QString codice(int codErog) { return QString::number(codErog).rightJustified(3, u'0'); }

// An archive of the employer by its bare file name: nothing outside the data folder is ever named.
bool nomeArchivio(const QString& nome, int codErog)
{
    // For employer 7 the pattern is "^007ARC\d\d\.mdb$", matched without regard to case:
    // "007arc09.MDB" passes, while any name with a path separator fails.
    const QRegularExpression re(u"^%1ARC\\d\\d\\.mdb$"_s.arg(codice(codErog)),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(nome).hasMatch();
}

} // namespace

QString Percorso(const QString& cartellaDati, int codErog)
{
    return QDir(cartellaDati).filePath(u"InizializzazioneInCorso-"_s + codice(codErog) + u".txt"_s);
}

QString PrefissoCartella(int codErog) { return u"Inizializzazione-"_s + codice(codErog) + u'-'; }

QByteArray Testo(const Segnale& s)
{
    QStringList righe{u"cartella="_s + s.cartella};
    for (const Copia& c : s.copie)
        righe << u"copia=%1:%2:%3"_s.arg(c.nome).arg(c.dimensione).arg(QString::fromLatin1(c.hash));
    for (const QString& t : s.tolti)
        righe << u"tolto="_s + t;
    const QByteArray corpo = righe.join(u'\n').toUtf8() + '\n';
    // The fingerprint covers the body including its final newline, which is exactly what Leggi
    // hashes after the first newline.
    return ChiaveImpronta + SegnaleRipristino::ImprontaTesto(corpo) + '\n' + corpo;
}

bool Scrivi(const QString& cartellaDati, int codErog, const Segnale& segnale)
{
    return SegnaleRipristino::Scrivi(Percorso(cartellaDati, codErog), Testo(segnale));
}

Lettura Leggi(const QString& cartellaDati, int codErog)
{
    Lettura l;
    QFile f(Percorso(cartellaDati, codErog));
    // A dangling symlink makes exists() false but isSymLink() true, so it still counts as a marker
    // present rather than as no marker.
    if (!QFileInfo::exists(f.fileName()) && !QFileInfo(f.fileName()).isSymLink())
        return l;
    l.presente = true;
    // A marker that is not a regular file, is larger than 1 MiB or cannot be opened is present but
    // unreadable; negato is filled only when a permission refuses the read.
    if (!QFileInfo(f.fileName()).isFile() || f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly)) {
        if (PermessiCondivisi::LetturaNegata(f.fileName()))
            l.negato = f.fileName();
        l.motivo = u"il segnale dell'inizializzazione non può essere letto"_s;
        return l;
    }
    const QByteArray testo = f.readAll();
    const qsizetype fine = testo.indexOf('\n');
    const qsizetype inizio = qsizetype(qstrlen(ChiaveImpronta));
    // The fingerprint is checked before any line is parsed, so a cut or altered marker is never
    // obeyed.
    if (!testo.startsWith(ChiaveImpronta) || fine < 0
        || testo.mid(inizio, fine - inizio) != SegnaleRipristino::ImprontaTesto(testo.mid(fine + 1))) {
        l.motivo = u"il segnale dell'inizializzazione è danneggiato"_s;
        return l;
    }
    Segnale& s = l.segnale;
    bool coerente = true;
    for (const QString& riga : QString::fromUtf8(testo.mid(fine + 1)).split(u'\n', Qt::SkipEmptyParts)) {
        // Only the first '=' splits a line, so a value may itself contain '='.
        const QString chiave = riga.section(u'=', 0, 0), valore = riga.section(u'=', 1);
        if (chiave == u"cartella"_s) {
            s.cartella = valore;
        } else if (chiave == u"copia"_s) {
            const QStringList parti = valore.split(u':');
            bool ok = false;
            // Missing parts give an empty name, 0 or an empty hash with ok false; the copy is
            // still appended, but coerente turns false.
            const Copia c{parti.value(0), parti.value(1).toLongLong(&ok), parti.value(2).toLatin1()};
            // 64 characters are the hex form of the 32-byte fingerprint.
            coerente = coerente && ok && parti.size() == 3 && nomeArchivio(c.nome, codErog) && c.hash.size() == 64;
            s.copie << c;
        } else if (chiave == u"tolto"_s) {
            coerente = coerente && nomeArchivio(valore, codErog);
            s.tolti << valore;
        }
    }
    const QString prefisso = PrefissoCartella(codErog);
    // The folder must be a bare name longer than the prefix, for example "Inizializzazione-007-x",
    // with no separator or "..", so it stays inside the data folder.
    coerente = coerente && s.cartella.startsWith(prefisso) && s.cartella.size() > prefisso.size()
               && !s.cartella.contains(u'/') && !s.cartella.contains(u'\\') && !s.cartella.contains(u".."_s)
               && !s.copie.isEmpty();
    // A copy also listed as removed is contradictory, and the whole marker is rejected.
    for (const Copia& c : std::as_const(s.copie))
        coerente = coerente && !s.tolti.contains(c.nome, Qt::CaseInsensitive);
    if (!coerente) {
        l.motivo = u"il segnale dell'inizializzazione è danneggiato"_s;
        return l;
    }
    const QDir cartella(QDir(cartellaDati).filePath(s.cartella));
    for (const Copia& c : std::as_const(s.copie)) {
        const QString copia = cartella.filePath(c.nome);
        QByteArray hash;
        qint64 dimensione = -1;
        // Each copy is fingerprinted again; a symlink is refused even when its target would match.
        if (QFileInfo(copia).isSymLink() || !QFileInfo(copia).isFile() || !ImprontaFile(copia, &hash, &dimensione)
            || dimensione != c.dimensione || hash != c.hash) {
            if (PermessiCondivisi::LetturaNegata(copia))
                l.negato = copia;
            l.motivo = u"la copia %1 preparata dall'inizializzazione manca o è danneggiata"_s.arg(c.nome);
            return l;
        }
    }
    l.valido = true;
    return l;
}

QString TestoInterrotta(const QString& cartellaDati, int codErog)
{
    const Lettura l = Leggi(cartellaDati, codErog);
    // No marker: the employer opens normally and the message is empty.
    if (!l.presente)
        return {};
    if (l.valido)
        return u"L'inizializzazione dell'erogante %1 si è interrotta: sarà completata al prossimo avvio del "
               u"programma. Fino ad allora l'erogante non può essere aperto."_s.arg(codice(codErog));
    if (!l.negato.isEmpty())
        return u"L'inizializzazione dell'erogante %1 si è interrotta e sarà completata a un prossimo avvio del "
               u"programma. %2 Fino ad allora l'erogante non può essere aperto."_s.arg(
                   codice(codErog), PermessiCondivisi::TestoAccessoNegato(l.negato));
    // Present but neither valid nor refused by a permission: the marker cannot be trusted, so only
    // a new Totale run clears it.
    return u"L'inizializzazione dell'erogante %1 si è interrotta e non può essere completata (%2): eseguire di "
           u"nuovo l'inizializzazione Totale dell'erogante. Fino ad allora l'erogante non può essere aperto."_s.arg(
               codice(codErog), l.motivo);
}

} // namespace SegnaleInizializzazione
