#include "backup/AzzeramentoAnno.h"

#include "data/PresaErogante.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/MessaggiTrattenuti.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"
#include "schema/Catalogo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

using namespace Qt::StringLiterals;

namespace AzzeramentoAnnuale {

namespace {

QString fileArchivio(const QString& cartella, int codice, int numero)
{
    return QDir(cartella).filePath(u"%1ARC%2.mdb"_s.arg(codice, 3, 10, QChar(u'0')).arg(numero, 2, 10, QChar(u'0')));
}

Esito nonTrovato(const QString& percorso)
{
    return Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(percorso), 3024);
}

// Numbers read as the engine gives them; Null and empty as 0.
double numero(const QVariant& v) { return v.isNull() || !v.isValid() ? 0.0 : v.toDouble(); }

// The roll-over of TabINAIL: a row whose ND44 is 0 while ND35 is not was rolled over already and stays. Any
// other row: ND35 takes the old ND44, ND44 and every other number 0, texts empty, the two dates one blank.
Esito RiportoINAIL(const Connessione& cn)
{
    const Catalogo::Database* arc04 = Catalogo::TrovaDatabase(Catalogo::ModelloArchivio(4));
    const Catalogo::Tabella* catalogo = arc04 ? arc04->tabella(u"TabINAIL"_s) : nullptr;
    auto righe = GetADOrs(u"SELECT rowid AS riga__, * FROM TabINAIL"_s, cn);
    if (!righe)
        return righe.esito();
    const Recordset& rs = *righe;
    for (int r = 0; r < rs.conteggio(); ++r) {
        const QVariant nd44 = rs.valore(r, u"ND44"_s).variant();
        const QVariant nd35 = rs.valore(r, u"ND35"_s).variant();
        if (numero(nd44) == 0 && numero(nd35) != 0)
            continue;
        QStringList assegnazioni;
        QVariantList valori;
        for (int c = 1; c < rs.campi(); ++c) {
            const QString nome = rs.nomiCampi().at(c);
            const QString maiuscolo = nome.toUpper();
            const Catalogo::Colonna* col = catalogo ? catalogo->colonna(nome) : nullptr;
            QVariant nuovo;
            if (maiuscolo == u"CODICE"_s || maiuscolo == u"ND35"_s)
                continue;
            if (maiuscolo == u"DT00"_s || maiuscolo == u"DT01"_s)
                nuovo = u" "_s;
            else if (maiuscolo == u"ND44"_s) {
                assegnazioni << u"ND35 = ?"_s;
                valori << QVariant(numero(nd44));
                nuovo = 0.0;
            } else if (col && (col->tipo == Catalogo::Tipo::Single || col->tipo == Catalogo::Tipo::Double))
                nuovo = 0.0;
            else if (col && col->tipo == Catalogo::Tipo::Text)
                nuovo = QString();
            else
                continue;
            assegnazioni << u"[%1] = ?"_s.arg(nome);
            valori << nuovo;
        }
        // A table without ND44 still has its ND35 cleared with the other numbers.
        if (!rs.nomiCampi().contains(u"ND44"_s, Qt::CaseInsensitive)
            && rs.nomiCampi().contains(u"ND35"_s, Qt::CaseInsensitive)) {
            assegnazioni << u"ND35 = ?"_s;
            valori << QVariant(0.0);
        }
        if (assegnazioni.isEmpty())
            continue;
        valori << rs.valore(r, 0).variant();
        if (const Esito e =
                cn.esegui(u"UPDATE TabINAIL SET %1 WHERE rowid = ?"_s.arg(assegnazioni.join(u", "_s)), valori);
            !e)
            return e;
    }
    return {};
}

// The record of the years an archive was reset for; made by the first reset.
const QString SqlCreaStorico = u"CREATE TABLE IF NOT EXISTS StoricoAzzeramenti (Anno SMALLINT, Eseguito DATETIME, "
                               "CONSTRAINT PrimaryKey PRIMARY KEY (Anno))"_s;

// Whether the archive of `cn` records a reset for `anno`; an archive never reset has no record table.
Risultato<bool> annoRegistrato(const Connessione& cn, int anno)
{
    auto tabella = GetADOrs(u"SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'table' AND name = "
                            "'StoricoAzzeramenti' COLLATE NOCASE"_s,
                            cn);
    if (!tabella)
        return tabella.esito();
    if (tabella->valore(0, 0).toLongLong() == 0)
        return false;
    auto riga = GetADOrs(u"SELECT COUNT(*) FROM main.StoricoAzzeramenti WHERE Anno = ?"_s, cn, nullptr, {anno});
    if (!riga)
        return riga.esito();
    return riga->valore(0, 0).toLongLong() > 0;
}

// Moves the file into the folder (made when needed); a file that is not there is no failure.
void SpostaDaParte(const QString& file, const QString& cartella)
{
    if (!QFileInfo(file).isFile())
        return;
    if (!QFileInfo(cartella).isDir()
        && (!QDir().mkpath(QFileInfo(cartella).absolutePath()) || !PermessiCondivisi::CreaCartella(cartella)))
        return;
    const QString destinazione = QDir(cartella).filePath(QFileInfo(file).fileName());
    QFile::remove(destinazione);
    // Another disk: a copy made for its folder, never with the moved file's mode.
    if (!QFile::rename(file, destinazione) && PermessiCondivisi::CopiaFile(file, destinazione))
        QFile::remove(file);
}

} // namespace

namespace {

// The reset of one employer whose exclusive hold the caller has.
Risultato<EsitoAzzeramento> azzeraSottoPresa(int codice, const QString& cartella, const QString& cartellaBak,
                                             int anno)
{
    const QString p04 = fileArchivio(cartella, codice, 4);
    const QString p05 = fileArchivio(cartella, codice, 5);
    QString pErog = QDir(cartella).filePath(u"ArchErog.mdb"_s);
    if (const QStringList c = QDir(cartella).entryList({u"ArchErog.mdb"_s}, QDir::Files); !c.isEmpty())
        pErog = QDir(cartella).filePath(c.first());
    // Attaching a file that is not there would make an empty one.
    for (const QString& p : {pErog, p05})
        if (!QFileInfo(p).isFile())
            return nonTrovato(p);
    // A missing or locked archive gives the connection's own box first.
    Connessione cn = GetADOcn(p04, PasswordDatabase());
    if (!cn.aperta())
        return Esito::errore(u"Impossibile aprire il file '%1'."_s.arg(p04), 3044);

    Esito esito;
    bool giaEseguito = false;
    const auto passo = [&](const QString& sql, const QVariantList& parametri = {}) {
        if (esito)
            esito = cn.esegui(sql, parametri);
    };
    esito = cn.attacca(pErog, u"erog"_s);
    if (esito)
        esito = cn.attacca(p05, u"a05"_s);
    if (esito) {
        Transazione transazione(cn);
        // Read inside the transaction: another clerk's reset of the same year is either seen here, or its
        // record makes this one's collide on the key.
        if (const Risultato<bool> gia = annoRegistrato(cn, anno); !gia)
            esito = gia.esito();
        else
            giaEseguito = *gia;
        if (esito && !giaEseguito) {
            const QVariantList cod{codice};
            passo(u"UPDATE erog.AnaErog SET Ct15 = 0, n01 = 0, n05 = 0, n06 = 0, n07 = 0, n08 = 0, n09 = 0, "
                  "n10 = 0, n11 = 0 WHERE Codice = ?"_s,
                  cod);
            passo(u"UPDATE erog.AnaErog SET D01 = NULL, S01 = '', D02 = NULL, S02 = '' WHERE Codice = ?"_s, cod);
            passo(u"UPDATE erog.AnaErog SET N12 = 0, S12 = '' WHERE Codice = ?"_s, cod);
            passo(u"DELETE FROM erog.RiepINAILNew WHERE Codice = ?"_s, cod);
            passo(u"DELETE FROM erog.NumeriLibroUnico WHERE Codice = ?"_s, cod);
            passo(u"UPDATE AnaDP SET Pcf1 = '', Pcf2 = '', Pca1 = '', Pca2 = '', s23 = '', s24 = '', m1 = ''"_s);
            passo(u"UPDATE TabRegioni SET IMAC = 0, IMAP = 0"_s);
            passo(u"DELETE FROM TabO1M"_s);
            if (esito)
                esito = RiportoINAIL(cn);
            passo(u"UPDATE ControlloStato SET F8 = -1"_s);
            // The previous year's columns take both addresses before the current one is overwritten.
            passo(u"UPDATE AnaDP SET inddAP = indd, cmreAP = cmre, pvreAP = pvre, capdAP = capd, cocoAP = coco, "
                  "indd31AP = indd31, cmre31AP = cmre31, pvre31AP = pvre31, capd31AP = capd31, coco31AP = coco31"_s);
            passo(u"UPDATE AnaDP SET indd = indd31, cmre = cmre31, pvre = pvre31, capd = capd31, coco = coco31"_s);
            if (esito) {
                auto tot = GetADOrs(u"SELECT SUM(DP1104) AS Tot1104 FROM a05.NumDP05"_s, cn);
                if (!tot)
                    esito = tot.esito();
                else {
                    const double t = ValoreNonNullo((*tot)[u"Tot1104"_s], 0).toDouble();
                    passo(u"UPDATE erog.AnaErog SET n02 = ?, n04 = ? - n03 WHERE Codice = ?"_s, {t, t, codice});
                }
            }
            passo(SqlCreaStorico);
            passo(u"INSERT INTO StoricoAzzeramenti (Anno, Eseguito) VALUES (?, ?)"_s,
                  {anno, Servizi::orologio().adesso().toString(u"yyyy-MM-dd HH:mm:ss"_s)});
            if (esito)
                esito = transazione.commit();
        }
    }
    // Closing the connection detaches them as well.
    (void)cn.stacca(u"a05"_s);
    (void)cn.stacca(u"erog"_s);
    cn.chiudi();
    if (giaEseguito)
        return EsitoAzzeramento::GiaEseguito;
    if (!esito)
        return esito;

    SpostaDaParte(fileArchivio(cartella, codice, 24), cartellaBak);
    SpostaDaParte(fileArchivio(cartella, codice, 77), cartellaBak);
    return EsitoAzzeramento::Eseguito;
}

} // namespace

Risultato<EsitoAzzeramento> AzzeraErogante(int codice, const QString& cartella, const QString& cartellaBak, int anno)
{
    // Nobody has the employer open while its archives change and two of them are moved aside; boxes wait until the
    // mark is let go.
    Servizi::MessaggiTrattenuti trattenuti;
    const auto segno = PresaErogante::Esclusiva(static_cast<short>(codice), cartella);
    if (!segno.presa())
        return Esito::errore(segno.perche(u"azzeramento non eseguito"_s), ErroreEroganteImpegnato);
    return azzeraSottoPresa(codice, cartella, cartellaBak, anno);
}

int AnnoAzzeramento(const QDate& ultimoMese) { return ultimoMese.addMonths(6).year(); }

int AnnoAzzeramento(int codice, const QString& cartella)
{
    QDate ultimo;
    const QString p09 = fileArchivio(cartella, codice, 9);
    if (QFileInfo(p09).isFile()) {
        Connessione cn = ApriConnessione(p09);
        // Months as "mm/yyyy"; a stray text is no month.
        if (const auto mesi = GetADOrs(u"SELECT DISTINCT Peri FROM GesPresenzeLU"_s, cn))
            for (int r = 0; r < mesi->conteggio(); ++r) {
                const QDate mese = QDate::fromString(mesi->valore(r, 0).toString().trimmed(), u"MM/yyyy"_s);
                if (mese.isValid() && mese.year() >= 1900 && (!ultimo.isValid() || mese > ultimo))
                    ultimo = mese;
            }
        cn.chiudi();
    }
    return AnnoAzzeramento(ultimo.isValid() ? ultimo : Servizi::orologio().oggi());
}

bool GiaAzzerato(int codice, const QString& cartella, int anno)
{
    const QString p04 = fileArchivio(cartella, codice, 4);
    if (!QFileInfo(p04).isFile())
        return false;
    Connessione cn = ApriConnessione(p04);
    const Risultato<bool> gia = annoRegistrato(cn, anno);
    cn.chiudi();
    return gia && *gia;
}

Esito AzzeramentoAnnoPrecedente(ContestoOperazione& contesto)
{
    StatoOperazioniArchivi& stato = contesto.stato;
    ProgressoOperazioni& progresso = contesto.progresso;
    auto& messaggi = Servizi::messaggi();
    const QString titolo = AssettoPerTipo(AzzeramentoAnno)->titolo;

    if (stato.ElencoErogSel().isEmpty()) {
        messaggi.avviso(u"Nessun erogante selezionato!"_s, titolo);
        return {};
    }
    QStringList codici;
    QList<int> anni;
    QMap<int, QStringList> giaAzzerati;   // by year
    for (int i = 0; i < stato.NumeroErogSel(); ++i) {
        const QString codice = stato.ElencoErogSel().mid(i * 3, 3);
        // Its year is read under the mark the reset takes: one that another clerk or operation holds is said now,
        // before the question, and nothing is done.
        int anno = 0;
        bool gia = false;
        {
            const auto segno = PresaErogante::Esclusiva(static_cast<short>(stato.ErogSel(i)));
            if (!segno.presa()) {
                messaggi.mostra({segno.perche(u"azzeramento non eseguito"_s), titolo, Servizi::Pulsanti::Ok,
                                 Servizi::Icona::Avviso});
                return {};
            }
            anno = AnnoAzzeramento(stato.ErogSel(i), DirDati);
            gia = GiaAzzerato(stato.ErogSel(i), DirDati, anno);
        }
        if (gia) {
            giaAzzerati[anno] << codice;
        } else {
            codici << codice;
            anni << anno;
        }
    }
    // A second reset of the same year would clear what the first one carried over: those employers are left out.
    if (!giaAzzerati.isEmpty()) {
        QStringList righe;
        for (auto a = giaAzzerati.cbegin(); a != giaAzzerati.cend(); ++a) {
            righe << u"Azzeramento già eseguito per l'anno %1."_s.arg(a.key());
            if (stato.NumeroErogSel() > 1)
                righe << u"Eroganti: "_s + a.value().join(u", "_s);
        }
        messaggi.avviso(righe.join(u'\n'), titolo);
        if (codici.isEmpty())
            return {};
    }
    // Nothing can undo a reset: the user confirms which employers and which folder.
    if (!messaggi.domandaSiNo(u"Si desidera veramente azzerare i dati dell'anno precedente degli eroganti %1 nella "
                              "cartella %2?"_s.arg(codici.join(u", "_s), DirDati),
                              titolo))
        return {};

    progresso.mostraAvanzamento(true);
    Clessidra clessidra;
    progresso.impostaBarra(static_cast<int>(codici.size()) + 1, 0);
    progresso.statoOperazione(u"Azzeramento in corso..."_s);

    const QString cartellaBak =
        QDir(Percorsi::CartellaProgramma())
            .filePath(u"BakFiles/Azzeramento-"_s + Servizi::orologio().adesso().toString(u"yyyyMMdd-HHmmss"_s));
    // Every employer to reset is held before the first write, so that one another clerk or operation took after
    // the question refuses the whole reset; the boxes wait until the holds are let go.
    QString fallito;
    {
        Servizi::MessaggiTrattenuti trattenuti;
        QList<short> daTenere;
        for (const QString& c : std::as_const(codici))
            daTenere << static_cast<short>(c.toInt());
        PreseEroganti prese(daTenere, PresaErogante::Modo::Esclusiva, PresaErogante::Attesa::Usuale,
                            PresaErogante::Interrotto::Rifiutato, PreseEroganti::SeRifiutata::LasciaTutte);
        if (!prese.tutte())
            fallito = prese.perche(u"azzeramento non eseguito"_s);
        for (int i = 0; fallito.isEmpty() && i < codici.size(); ++i) {
            progresso.AvanzaBarra();
            const auto esito = azzeraSottoPresa(codici.at(i).toInt(), DirDati, cartellaBak, anni.at(i));
            if (esito)
                continue;
            // A second run must not reset an employer twice: those already done leave the choice.
            fallito = TestoOperazioneNonEseguita(esito.esito().errore()) + u"\nErogante "_s + codici.at(i)
                      + u": nessun dato modificato."_s;
            if (i > 0) {
                fallito += u"\nEroganti già azzerati (tolti dalla selezione): "_s + codici.mid(0, i).join(u", "_s);
                stato.NuovoElencoErog = codici.mid(i).join(QString());
            }
        }
    }
    if (!fallito.isEmpty()) {
        progresso.nascondi();
        messaggi.mostra({fallito, titolo, Servizi::Pulsanti::Ok, Servizi::Icona::Avviso});
        return {};
    }
    progresso.mostraAvanzamento(false);
    messaggi.informazione(u"Operazioni eseguite."_s, titolo);
    return {};
}

} // namespace AzzeramentoAnnuale
