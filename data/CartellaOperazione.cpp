#include "data/CartellaOperazione.h"

#include "data/Database.h"
#include "platform/IdentitaFile.h"
#include "platform/PermessiCondivisi.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

QString nomeBlocco() { return QString::fromUtf16(CartellaOperazione::FileBlocco); }

// The folders of this process's live runs: its own locks never exclude each other (platform/SegnoPresenza), so a
// cleaning here would take them for its own and remove them. By their real path, whatever path reached them.
std::mutex& guardiaVive()
{
    static auto* m = new std::mutex;
    return *m;
}
QSet<QString>& vive()
{
    static auto* v = new QSet<QString>;
    return *v;
}
QString reale(const QString& cartella) { return IdentitaFile(cartella); }
bool viva(const QString& cartella)
{
    const std::lock_guard<std::mutex> lock(guardiaVive());
    return vive().contains(reale(cartella));
}

// Everything in the folder but its lock file: links go as links, folders with their content (not followed).
bool svuota(const QString& cartella)
{
    QDir dir(cartella);
    bool tutto = true;
    const auto voci = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& f : voci) {
        if (f.fileName() == nomeBlocco())
            continue;
        if (f.isDir() && !f.isSymLink())
            tutto = QDir(f.filePath()).removeRecursively() && tutto;
        else
            tutto = QFile::remove(f.filePath()) && tutto;
    }
    return tutto;
}

// Empties the folder under its lock, removes the lock file while it is still held, lets it go, then the folder.
bool eliminaSottoBlocco(const QString& cartella, std::unique_ptr<SegnoPresenza>& segno)
{
    const bool vuota = svuota(cartella);
    if (segno)
        segno->rilasciaERimuovi();
    segno.reset();
    return vuota && (QDir().rmdir(cartella) || !QFileInfo::exists(cartella));
}

} // namespace

bool CartellaOperazione::NomeDiCartella(const QString& nome)
{
    static const QRegularExpression re(u"^Lavoro-[0-9a-f]{16}$"_s);
    return re.match(nome).hasMatch();
}

CartellaOperazione::CartellaOperazione(const QString& cartellaDati)
{
    const QString dati = cartellaDati.isEmpty() ? DirDati : cartellaDati;
    EliminaAbbandonate(dati);
    // A cleaner of another program may remove the folder while it is still empty, before its lock is made: a
    // new name is tried then.
    for (int prova = 0; prova < 5; ++prova) {
        const QString nome = QString::fromUtf16(Prefisso)
                             + QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
        const QString percorso = QDir(dati).filePath(nome);
        // Another clerk's program removes it once its run is gone: made for the clerks' group.
        if (!PermessiCondivisi::CreaCartella(percorso)) {
            if (!QFileInfo(dati).isDir()) {
                errore_ = Errore{76, u"Impossibile trovare la cartella dei dati '%1'."_s.arg(dati)};
                return;
            }
            errore_ =
                Errore{75, u"Impossibile creare la cartella di lavoro '%1'."_s.arg(QDir::toNativeSeparators(percorso))};
            continue;
        }
        auto segno = std::make_unique<SegnoPresenza>(QDir(percorso).filePath(nomeBlocco()));
        if (segno->prova(SegnoPresenza::Modo::Esclusivo) == SegnoPresenza::Risposta::Preso) {
            {
                const std::lock_guard<std::mutex> lock(guardiaVive());
                vive().insert(reale(percorso));
            }
            percorso_ = percorso;
            segno_ = std::move(segno);
            errore_ = {};
            return;
        }
        const QString causa = segno->causa();
        segno.reset();
        QDir().rmdir(percorso);
        errore_ =
            Errore{75, u"Impossibile bloccare la cartella di lavoro '%1'%2."_s.arg(
                           QDir::toNativeSeparators(percorso), causa.isEmpty() ? QString() : u" ("_s + causa + u')')};
    }
}

CartellaOperazione::~CartellaOperazione() { elimina(); }

QString CartellaOperazione::file(const QString& nome) const { return QDir(percorso_).filePath(nome); }

bool CartellaOperazione::elimina()
{
    if (!segno_)
        return true;
    const QString r = reale(percorso_);
    const bool eliminata = eliminaSottoBlocco(percorso_, segno_);
    const std::lock_guard<std::mutex> lock(guardiaVive());
    vive().remove(r);
    return eliminata;
}

void CartellaOperazione::EliminaAbbandonate(const QString& cartellaDati)
{
    if (cartellaDati.isEmpty())
        return;
    const QDir dati(cartellaDati);
    const auto voci =
        dati.entryInfoList({QString::fromUtf16(Prefisso) + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& f : voci) {
        if (f.isSymLink() || !NomeDiCartella(f.fileName()))
            continue;
        const QString cartella = f.absoluteFilePath();
        if (viva(cartella))
            continue;   // a run of this process
        const QString blocco = QDir(cartella).filePath(nomeBlocco());
        if (!QFileInfo::exists(blocco)) {
            // Being made or being removed by its owner, or left empty: only an empty folder goes.
            QDir().rmdir(cartella);
            continue;
        }
        auto segno = std::make_unique<SegnoPresenza>(blocco);
        if (!segno->prendi(SegnoPresenza::Modo::Esclusivo))
            continue;   // its run is alive
        eliminaSottoBlocco(cartella, segno);
    }
}
