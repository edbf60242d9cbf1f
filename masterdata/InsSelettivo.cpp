/*
 * Builds the field table for selective entry and writes one value into one field for the chosen
 * workers of several employers. CaricaCampiDP or CaricaVociVM fill campi_ and the pick lists;
 * editorDi picks the editor family from the field's kind or range; Verifica screens the choice
 * before writing; Valore turns the editor's text into the stored value; Salva opens each
 * employer's archive in turn and runs one UPDATE there. Both loads write descriptions into the
 * same campi_, so a later load overwrites the descriptions of the numbers it reads.
 */
#include "masterdata/InsSelettivo.h"

#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/Vb.h"
#include "schema/SerieColonne.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Catalogue kinds that have an editor; a personal field of any other kind gets no editor, which
// Verifica refuses.
const QStringList TipiConEditor = {u"CF"_s, u"DT"_s, u"ND"_s, u"SN"_s, u"SX"_s, u"TM"_s, u"TN"_s, u"TX"_s};

QString Testo(const Valore& v) { return v.presente() ? v.toString() : QString(); }

// Error 9, which both loads return for a number outside 1..2000.
Esito FuoriIntervallo() { return Esito::errore(u"Subscript out of range"_s, 9); }

// The number of a box in the validator's form ("1.234,50000"); an empty box gives 0.
double NumeroCasella(const QString& testo)
{
    return testo.trimmed().isEmpty() ? 0.0 : Vb::NumeroItaliano(testo.trimmed());
}

} // namespace

// Entries 0..2000, indexed by field or variable number; entry 0 stays unused.
InsSelettivo::InsSelettivo() : campi_(2001) {}

Esito InsSelettivo::CaricaCampiDP(const Connessione& cnTab, const Connessione& cn04, QStringList& personali,
                                  QStringList& dp)
{
    personali.clear();
    dp.clear();
    const Risultato<Recordset> pers = GetADOrs(u"SELECT * FROM CampiDP WHERE (Campo <> '') ORDER BY IDDP;"_s, cnTab);
    if (!pers)
        return pers.esito();
    for (int i = 0; i < pers->conteggio(); ++i) {
        const qint64 n = pers->valore(i, u"IDDP"_s).toLongLong();
        // The catalogue's numbers must be 1..2000. One outside that range ends the load with error
        // 9, and the entries set before it stay.
        if (n < 1 || n > 2000)
            return FuoriIntervallo();
        CampoSelettivo& c = campi_[static_cast<size_t>(n)];
        c.descrizione = Testo(pers->valore(i, u"Deco"_s));
        c.colonna = Testo(pers->valore(i, u"Campo"_s));
        c.tipo = Testo(pers->valore(i, u"Tipo"_s));
        const ::Valore lung = pers->valore(i, u"Lung"_s);
        c.lunghezza = static_cast<short>(lung.presente() ? lung.toLongLong() : 0);
        // Three-digit zero-padded label: field 7 reads "007 - " followed by its description.
        personali << u"%1 - %2"_s.arg(n, 3, 10, QChar(u'0')).arg(c.descrizione);
    }
    const Risultato<Recordset> rs = GetADOrs(u"SELECT * FROM CampiDP ORDER BY IDDP;"_s, cn04);
    if (!rs)
        return rs.esito();
    for (int i = 0; i < rs->conteggio(); ++i) {
        const qint64 n = rs->valore(i, u"IDDP"_s).toLongLong();
        if (n < 1 || n > 2000)
            return FuoriIntervallo();
        // The employer's descriptions replace the catalogue's for the same numbers; personali was
        // already built from the catalogue's.
        campi_[static_cast<size_t>(n)].descrizione = Testo(rs->valore(i, u"Deco"_s));
    }
    // Every DP from 101 to 2000 gets a line, four digits wide ("0101 - ..."), whether it has a
    // description or not.
    for (int n = 101; n <= 2000; ++n)
        dp << u"%1 - %2"_s.arg(n, 4, 10, QChar(u'0')).arg(campo(n).descrizione);
    return Esito::ok();
}

Esito InsSelettivo::CaricaVociVM(const Connessione& cn04, QStringList& voci)
{
    voci.clear();
    const Risultato<Recordset> rs = GetADOrs(u"SELECT Covo, Devo FROM Tesca ORDER BY Covo;"_s, cn04);
    if (!rs)
        return rs.esito();
    for (int i = 0; i < rs->conteggio(); ++i) {
        const qint64 n = rs->valore(i, 0).toLongLong();
        // Names numbered 1..2000 are stored, but only 1..UltimaVariabile are listed.
        if (n < 1 || n > 2000)
            return FuoriIntervallo();
        campi_[static_cast<size_t>(n)].descrizione = Testo(rs->valore(i, 1));
    }
    for (int n = 1; n <= UltimaVariabile; ++n)
        voci << u"%1 - %2"_s.arg(n, 3, 10, QChar(u'0')).arg(campo(n).descrizione);
    return Esito::ok();
}

QString InsSelettivo::editorDi(int tipoFinestra, int n) const
{
    // In mode 1 every variable 1..900 takes the numeric editor, and any other number takes none.
    if (tipoFinestra == 1)
        return n >= 1 && n <= UltimaVariabile ? u"ND"_s : QString();
    // A personal field takes its catalogue kind only when that kind is one of TipiConEditor. The
    // DP ranges take TM for codes, DT for dates and ND for the rest; numbers outside every range
    // take none.
    if (n >= 1 && n <= 100) {
        const QString tipo = campo(n).tipo;
        return TipiConEditor.contains(tipo) ? tipo : QString();
    }
    if (n >= 101 && n <= 250)
        return u"TM"_s;
    if (n >= 251 && n <= 300)
        return u"DT"_s;
    return n >= 301 && n <= 2000 ? u"ND"_s : QString();
}

InsSelettivo::Rifiuto InsSelettivo::Verifica(int tipoFinestra, int n, const QString& elencoErog,
                                             const QString& elencoPerc, const QString& titolo) const
{
    // The checks run in this order and the first match is returned; only the case with no field
    // chosen has no title.
    if (n < 1)
        return {u"Per eseguire l'inserimento è necessario selezionare un DP"_s, {}};
    if (elencoErog.isEmpty())
        return {u"Nessun erogante selezionato!"_s, titolo};
    // An empty worker list is refused in mode 1 or for a single employer (one three-character
    // code). With several employers in mode 0 it passes, and Salva then writes without a worker
    // condition.
    if (elencoPerc.isEmpty() && (tipoFinestra == 1 || elencoErog.size() == 3))
        return {u"Nessun percipiente selezionato!"_s, titolo};
    // Worker codes are five characters each, so the limit is 37500 characters.
    if (tipoFinestra == 0 && elencoPerc.size() > MassimoPercipienti * 5)
        return {u"Troppi percipienti selezionati!\nNumero massimo pari a 7500"_s, {}, true};
    // A personal field without an editor, or without a column of its own in AnaDP, has nothing to write.
    if (tipoFinestra == 0 && n <= 100
        && (editorDi(0, n).isEmpty() || SerieColonne::ColonnaAnagraficaDP(n, campo(n).colonna).isEmpty()))
        return {u"Il campo scelto non può essere inserito in modo selettivo."_s, titolo, true};
    return {};
}

QVariant InsSelettivo::Valore(int tipoFinestra, int n, const QString& testo, bool spunta) const
{
    const QString editore = editorDi(tipoFinestra, n);
    // A blank variable is stored as a null, not as 0.
    if (tipoFinestra == 1)
        return testo.trimmed().isEmpty() ? QVariant() : QVariant(NumeroCasella(testo));
    // A tick is stored as -1 and no tick as 0.
    if (editore == u"SN"_s)
        return spunta ? -1 : 0;
    if (editore == u"ND"_s)
        return NumeroCasella(testo);
    if (editore == u"DT"_s) {
        if (testo.trimmed().isEmpty())
            return {};
        if (n > 100)
            return testo;   // DP251..DP300 keep the "dd/mm/yyyy" text
        const QDate data = QDate::fromString(testo, u"dd/MM/yyyy"_s);
        // A text that does not parse as dd/MM/yyyy is passed on as typed.
        return data.isValid() ? QVariant(data) : QVariant(testo);
    }
    // All other editors (CF, SX, TM, TN, TX, or none) store the text as typed, untrimmed.
    return testo;
}

Esito InsSelettivo::Salva(int tipoFinestra, int n, const QVariant& valore, const QString& elencoErog,
                          const QString& elencoPerc, int tipoArch, const QString& dirDati, int* scritti) const
{
    if (scritti)
        *scritti = 0;
    QString tabella, colonna, archivio;
    // The table, column and archive name follow the mode and the field's range; the archive name
    // becomes part of each employer's file name.
    if (tipoFinestra == 1) {
        tabella = SerieColonne::TabellaVariabile(n);
        colonna = SerieColonne::ColonnaVariabile(n);
        archivio = u"ARC07"_s;
    } else if (n <= 100) {
        tabella = u"AnaDP"_s;
        colonna = SerieColonne::ColonnaAnagraficaDP(n, campo(n).colonna);
        archivio = u"ARC04"_s;
    } else {
        tabella = SerieColonne::TabellaCampoDP(n);
        colonna = SerieColonne::ColonnaCampoDP(n);
        archivio = tipoArch == 1 ? u"ARC06"_s : u"ARC05"_s;
    }
    // An empty table or column name ends the call before any archive is opened.
    if (tabella.isEmpty() || colonna.isEmpty())
        return Esito::errore(u"Campo non valido: %1"_s.arg(n));

    // The worker condition: the listed codes, bound one by one.
    QVariantList codici;
    QString condizione;
    if (!elencoPerc.isEmpty() && elencoPerc != u"00000"_s) {
        QStringList segnaposti;
        // The list is cut into five-character codes and a shorter tail is ignored: "0000100002"
        // gives codes 1 and 2 and the condition " WHERE CodDipendente IN (?,?)".
        for (qsizetype i = 0; i + 5 <= elencoPerc.size(); i += 5) {
            codici << elencoPerc.mid(i, 5).toLongLong();
            segnaposti << u"?"_s;
        }
        condizione = u" WHERE CodDipendente IN (%1)"_s.arg(segnaposti.join(u','));
    }
    // The parameters follow the placeholders: the value first, then the codes. Without a
    // condition, the statement updates every row of the table.
    const QString sql = u"UPDATE %1 SET %2 = ?"_s.arg(tabella, colonna) + condizione;
    QVariantList parametri{valore};
    parametri += codici;

    // Employer codes are three characters each, and a shorter tail is ignored. The file in dirDati
    // is the code, the archive name and the database extension: code 001 with a personal field
    // gives 001ARC04 plus the extension.
    for (qsizetype i = 0; i + 3 <= elencoErog.size(); i += 3) {
        const QString erogante = elencoErog.mid(i, 3);
        const QString percorso =
            QDir(dirDati).filePath(erogante + archivio + QString::fromUtf16(Percorsi::EstensioneDatabase));
        Esito esito = Esito::ok();
        // A missing archive is an error of that employer, never a new empty file.
        if (!Esiste(percorso)) {
            // Error 53 names the path with native separators.
            esito = Esito::errore(u"File non trovato: %1"_s.arg(QDir::toNativeSeparators(percorso)), 53);
        } else {
            Errore errore;
            const Connessione cn = ApriConnessione(percorso, &errore);
            esito = cn.aperta() ? cn.esegui(sql, parametri) : Esito::errore(errore);
        }
        // The first failure ends the loop; the employers before it stay written, and scritti
        // counts them.
        if (!esito) {
            // Kept as it came, so that the box words it by its code (a busy or damaged archive in its own words).
            Errore errore = esito.errore();
            errore.aggiungi(u"Erogante %1 non aggiornato."_s.arg(erogante));
            return Esito::errore(errore);
        }
        if (scritti)
            ++*scritti;
    }
    return Esito::ok();
}
