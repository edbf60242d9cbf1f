#include "shell/Avvio.h"

#include "data/Database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

IstanzaUnica::IstanzaUnica(const QString& fileBlocco) : blocco_(std::make_unique<QLockFile>(fileBlocco))
{
    // A lock whose process is gone is stale whatever its age; QLockFile checks the owner's pid.
    blocco_->setStaleLockTime(0);
    acquisita_ = blocco_->tryLock(0);
}

IstanzaUnica::~IstanzaUnica() = default;

QString IstanzaUnica::fileUtente()
{
    // The runtime folder belongs to the user who runs the program (Qt checks its owner and makes one for that
    // user when the session gives none), whatever USER or USERNAME say; the application data folder is in
    // the user's home.
    QString cartella = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (cartella.isEmpty()) {
        cartella = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(cartella);
    }
    return QDir(cartella).filePath(u"varnel.lock"_s);
}

RigaComando AnalizzaRigaComando(const QStringList& argomenti)
{
    QStringList parti;
    for (qsizetype i = 1; i < argomenti.size(); ++i) {
        if (argomenti.at(i) == u"--cartella-programma"_s) {
            ++i;
            continue;
        }
        parti << argomenti.at(i);
    }
    RigaComando r;
    r.testo = parti.join(u' ');
    r.vuota = r.testo.isEmpty();
    const QString pulita = r.testo.trimmed();
    r.codiceTesto = pulita.isEmpty() ? u"001"_s : pulita.right(3);
    static const QRegularExpression cifre(u"^\\s*\\d+$"_s);
    const int n = r.codiceTesto.trimmed().toInt();
    r.codiceValido = cifre.match(r.codiceTesto).hasMatch() && n >= 1 && n <= 999;
    r.codice = r.codiceValido ? n : 1;
    return r;
}

Esito PreparaCartellaProgramma(const QString& cartella, const QString& risorse)
{
    if (!QDir().mkpath(cartella))
        return Esito::errore(u"Impossibile creare la cartella del programma %1."_s.arg(cartella));
    if (risorse.isEmpty() || !QDir(risorse).exists())
        return Esito::ok();
    const bool setupNuovo = !QFile::exists(QDir(cartella).filePath(u"KovSetup.mdb"_s));
    QDirIterator it(risorse, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString sorgente = it.next();
        const QString relativo = QDir(risorse).relativeFilePath(sorgente);
        const QString destinazione = QDir(cartella).filePath(relativo);
        // The first data folder belongs to a fresh program folder only: an archive missing later is the
        // user's business, not something to replace with an empty one.
        if (QFile::exists(destinazione) || (!setupNuovo && relativo.startsWith(u"Dati/"_s)))
            continue;
        QDir().mkpath(QFileInfo(destinazione).absolutePath());
        if (!QFile::copy(sorgente, destinazione))
            return Esito::errore(u"Impossibile copiare %1 nella cartella del programma."_s.arg(relativo));
        QFile::setPermissions(destinazione, QFile::permissions(destinazione) | QFileDevice::WriteOwner
                                                | QFileDevice::WriteUser);
    }
    if (setupNuovo && QFile::exists(QDir(cartella).filePath(u"KovSetup.mdb"_s))) {
        Errore err;
        Connessione cn = ApriConnessione(QDir(cartella).filePath(u"KovSetup.mdb"_s), &err);
        if (!cn.aperta())
            return Esito::errore(err);
        const QString dati = QDir::toNativeSeparators(QDir(cartella).filePath(u"Dati"_s));
        if (Esito e = cn.esegui(u"UPDATE Opzioni SET DirDati = ? WHERE idutente = 1"_s, {dati}); !e)
            return e;
    }
    return Esito::ok();
}

QRect GeometriaIniziale(const std::optional<QRect>& salvata, const QList<QRect>& schermi, const QRect& primario)
{
    // The strip the user grabs to move the window: enough of it must be on one screen, its whole height.
    constexpr int altezzaBarra = 24;
    constexpr int larghezzaPresa = 100;
    if (salvata && salvata->isValid()) {
        const QRect barra(salvata->left(), salvata->top(), salvata->width(), altezzaBarra);
        for (const QRect& schermo : schermi) {
            const QRect visibile = barra.intersected(schermo);
            if (visibile.height() == altezzaBarra && visibile.width() >= qMin(larghezzaPresa, barra.width()))
                return *salvata;
        }
    }
    const QSize dimensione = (salvata && salvata->isValid() ? salvata->size() : QSize(1024, 700))
                                 .boundedTo(primario.size());
    QRect centrata(QPoint(), dimensione);
    centrata.moveCenter(primario.center());
    return centrata;
}
