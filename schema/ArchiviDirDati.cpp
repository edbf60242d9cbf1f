#include "schema/ArchiviDirDati.h"

#include "data/AttesaArchivi.h"
#include "schema/Catalogo.h"

#include <QDir>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <atomic>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The tables of a file, read through a read-only connection of its own; none when it is no database.
std::optional<QSet<QString>> TabelleInSolaLettura(const QString& percorso)
{
    static std::atomic<int> contatore{0};
    const QString nome = u"varnel-controllo-dati-%1"_s.arg(++contatore);
    std::optional<QSet<QString>> tabelle;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, nome);
        db.setDatabaseName(percorso);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT="_s + QString::number(AttesaArchivi::Attesa));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s)) {
                tabelle.emplace();
                while (q.next())
                    tabelle->insert(q.value(0).toString().toLower());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return tabelle;
}

// The tables an employer archive has held since its template and still holds.
QStringList TabelleDalModello(int numero)
{
    QStringList nomi;
    const Catalogo::Database* db = Catalogo::TrovaDatabase(Catalogo::ModelloArchivio(numero));
    if (!db)
        return nomi;
    for (const Catalogo::Tabella& t : Catalogo::AllaVersione(*db, u"0"_s).tabelle)
        if (db->tabella(t.nome))
            nomi << t.nome;
    return nomi;
}

} // namespace

QString FileNonArchivioDirDati(const QString& cartella)
{
    const std::pair<QString, QStringList> insieme[] = {
        {u"ArchErog.mdb"_s, {u"AnaErog"_s}},
        {u"ArchSet.mdb"_s, {u"GlobSetup"_s}},
        {u"001ARC04.mdb"_s, {u"AnaDP"_s}},
        {u"001ARC05.mdb"_s, TabelleDalModello(5)},
        {u"001ARC07.mdb"_s, TabelleDalModello(7)},
    };
    for (const auto& [file, proprie] : insieme) {
        const QString percorso = QDir(cartella).filePath(file);
        const auto tabelle = TabelleInSolaLettura(percorso);
        if (!tabelle || proprie.isEmpty())
            return percorso;
        for (const QString& t : proprie)
            if (!tabelle->contains(t.toLower()))
                return percorso;
    }
    return {};
}
