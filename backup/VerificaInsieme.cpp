#include "backup/VerificaInsieme.h"

#include "backup/Compressione.h"
#include "backup/PreparazioneCopia.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/ScritturaArchivi.h"
#include "data/Utilita.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The kind of an archive as the messages name it; empty where the number has no name of its own.
QString genere(const QString& nn)
{
    if (nn == u"01"_s)
        return u"eroganti"_s;
    if (nn == u"04"_s)
        return u"percipienti"_s;
    if (nn == u"09"_s)
        return u"presenze"_s;
    return {};
}

QString unArchivio(const QString& nn)
{
    const QString g = genere(nn);
    return g.isEmpty() ? u"un archivio"_s : u"un archivio "_s + g;
}

// What SQLite met in a file it could not read, in the program's words (the sentence names the file).
QString illeggibile(int rc, sqlite3* db)
{
    if ((rc & 0xFF) == SQLITE_NOTADB)
        return u"non è un database"_s;
    const int codice = db ? sqlite3_extended_errcode(db) : rc;
    return u"non si può leggere (%1)"_s.arg(TestoErroreSqlite(Errore{codice, {}, {}, codice}));
}

// The rows of the first column of a statement; false with the SQLite code in `rc` when it fails.
bool righe(sqlite3* db, const char* sql, QStringList& out, int& rc)
{
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return false;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return false;
    rc = SQLITE_OK;
    return true;
}

} // namespace

QStringList TabelleArchivio(const QString& nn)
{
    // Tables the templates made, which no step has dropped since: an archive of any version holds them.
    if (nn == u"01"_s)
        return {u"AnaErog"_s};
    if (nn == u"04"_s)
        return {u"AnaDP"_s, u"AusMeseTab"_s, u"ControlloStato"_s};
    if (nn == u"05"_s || nn == u"06"_s)
        return {u"CodiciDP"_s, u"DateDP"_s, u"NumDP01"_s};
    if (nn == u"07"_s)
        return {u"VarDP01"_s};
    if (nn == u"08"_s)
        return {u"TabRisultati"_s};
    // GesPresenzeLU came with 2.0321: a set made before it has not got it.
    if (nn == u"09"_s)
        return {u"GesPresenze"_s, u"ContPresenze"_s};
    if (nn == u"10"_s)
        return {u"ContPresenze"_s};
    if (nn == u"24"_s)
        return {u"F24Erario"_s, u"F24Gen"_s};
    return {};
}

QString DifettoArchivio(const QString& percorso, const QString& nn, ControlloArchivio controllo)
{
    const QFileInfo info(percorso);
    if (!info.isFile())
        return u"il file non c'è"_s;
    // SQLite takes an empty file for an empty database, and its check answers "ok".
    if (info.size() == 0)
        return u"il file è vuoto"_s;
    sqlite3* db = nullptr;
    const quint64 rifiutate = AttesaArchivi::LettureRifiutate(percorso);
    AttesaArchivi::Prepara();
    int rc = sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    struct Chiusura {
        sqlite3* db;
        ~Chiusura() { sqlite3_close_v2(db); }
    } chiusura{db};
    if (rc != SQLITE_OK)
        return illeggibile(rc, db);
    if (controllo != ControlloArchivio::Tabelle) {
        QStringList esito;
        if (!righe(db, controllo == ControlloArchivio::Rapido ? "PRAGMA quick_check" : "PRAGMA integrity_check", esito,
                   rc))
            return illeggibile(rc, db);
        // A check that met a read the system refused found nothing of the file.
        if (AttesaArchivi::LettureRifiutate(percorso) != rifiutate)
            return illeggibile(SQLITE_IOERR_READ, nullptr);
        if (esito != QStringList{u"ok"_s})
            return u"il controllo di integrità ha trovato errori (%1)"_s.arg(esito.value(0).left(200));
    }
    QStringList tabelle;
    if (!righe(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", tabelle, rc))
        return illeggibile(rc, db);
    if (tabelle.isEmpty())
        return u"non contiene alcuna tabella"_s;
    QStringList mancano;
    for (const QString& t : TabelleArchivio(nn))
        if (!tabelle.contains(t, Qt::CaseInsensitive))
            mancano << t;
    if (mancano.size() == 1)
        return u"manca la tabella %1"_s.arg(mancano.first());
    if (!mancano.isEmpty())
        return u"mancano le tabelle %1"_s.arg(mancano.join(u", "_s));
    return {};
}

QString TestoMembroNonIntegro(const QString& membro, const QString& nn, const QString& difetto)
{
    return u"Il file %1 non contiene %2 integro: %3."_s.arg(membro, unArchivio(nn), difetto);
}

QString DifettoMembro(const QString& membro, const QString& nome, const ImprontaCopia& attesa)
{
    if (!QFileInfo(membro).isFile())
        return u"Il file %1 manca nella cartella della copia."_s.arg(nome);
    QString stato;
    QByteArray hash;
    qint64 dimensione = -1;
    bool rifiutata = false;
    if (!LeggiDecompresso(membro, stato, &hash, &dimensione, MassimoDecompresso, &rifiutata)) {
        // A read the disk or the share refused says nothing of the member: the folder's disk is to be checked.
        if (rifiutata)
            return u"Il file %1 nella cartella della copia non può essere letto: errore di lettura o scrittura del "
                   u"disco "
                   u"o della cartella condivisa che lo contiene. Verificare il disco o la connessione alla cartella "
                   u"condivisa."_s.arg(nome);
        return u"Il file %1 non si può decomprimere: %2"_s.arg(nome, stato.replace(QFileInfo(membro).fileName(), nome));
    }
    if (dimensione != attesa.dimensione)
        return u"Il file %1 decompresso è di %2 byte invece dei %3 byte dell'archivio copiato."_s.arg(nome)
            .arg(dimensione)
            .arg(attesa.dimensione);
    // The bytes are those of the work copy, checked as an archive of its number before they were compressed.
    if (hash != attesa.hash)
        return u"Il file %1 decompresso è diverso dall'archivio copiato."_s.arg(nome);
    return {};
}

bool RegistraCopieLavoro(ContestoOperazione& ctx, QString* illeggibile)
{
    StatoOperazioniArchivi& s = ctx.stato;
    if (illeggibile)
        illeggibile->clear();
    for (const QString& voce : std::as_const(s.ListaFile)) {
        if (!EntraNellInsieme(voce, s.Scelte.copiaElaborati))
            continue;
        const QString nn = voce.right(2);
        const QString copia = PercorsoCopiaLavoro(s, voce);
        // The work copy stands for its live archive, whose name the clerk knows; the extract has none.
        const QString nome = nn == u"01"_s ? QFileInfo(copia).fileName() : voce + u".mdb"_s;
        // An archive's copy was made and checked whole just before (VACUUM INTO and its integrity check): its tables
        // are what is left to see. The extract, written row by row, gets the quick check.
        const auto controllo = nn == u"01"_s ? ControlloArchivio::Rapido : ControlloArchivio::Tabelle;
        const quint64 rifiutate = AttesaArchivi::LettureRifiutate(copia);
        const QString difetto = DifettoArchivio(copia, nn, controllo);
        // A read the system refused found nothing of the copy: its read error, never a copy that is not whole.
        if (AttesaArchivi::LettureRifiutate(copia) != rifiutate) {
            const Errore lettura = AttesaArchivi::ErroreLetturaRifiutata(copia);
            if (illeggibile)
                *illeggibile = TestoErroreSqlite(lettura, FormaErrore::Descrizione);
            else
                MostraErrore(0, lettura, u"Verifica copia"_s);
            return false;
        }
        if (!difetto.isEmpty()) {
            MostraErrore(0,
                         Errore{3049, u"L'archivio %1 non è %2 integro: %3. Copia dell'erogante %4 non eseguita."_s.arg(
                                          nome, unArchivio(nn), difetto, CodiceTre(s.CodErogElab))},
                         u"Verifica copia"_s);
            return false;
        }
    }
    return true;
}
