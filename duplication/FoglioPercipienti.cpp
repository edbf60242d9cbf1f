/*
 * Reads the worker-import workbook and collects what the import writes back to it. `apri`
 * identifies the file by its first sheet's name and the texts in B1 and C1, then keeps the read
 * sheet and the layout from the settings. `leggiRiga` turns a data row into typed fields through
 * the `CellePercipienti` conversions, using the column map of the general or extended layout.
 * `impostaEsito` gathers three result cells per row, and `salva` writes them either into the .xlsx
 * itself or into a new workbook beside an .xls.
 */
#include "duplication/FoglioPercipienti.h"

#include "data/CodiceFiscale.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

// --- Settings ------------------------------------------------------------------------------------------------------

ImpostazioniImportaPercipienti ImpostazioniImportaPercipienti::leggi()
{
    // The two identification texts are stored upper-cased. The layout is Esteso only when the
    // setting, trimmed, equals "esteso" in any case; a missing or different value gives Generale.
    auto& servizio = Servizi::impostazioni();
    const QString app = u"VARNEL"_s;
    const QString sezione = u"Settings"_s;
    ImpostazioniImportaPercipienti i;
    i.testoB1 =
        servizio.leggi(app, sezione, QString::fromUtf16(ChiaveTesto1), QString::fromUtf16(Testo1Predefinito)).toUpper();
    i.testoC1 =
        servizio.leggi(app, sezione, QString::fromUtf16(ChiaveTesto2), QString::fromUtf16(Testo2Predefinito)).toUpper();
    const QString tracciato = servizio.leggi(app, sezione, QString::fromUtf16(ChiaveTracciato));
    i.tracciato = tracciato.trimmed().compare(u"esteso"_s, Qt::CaseInsensitive) == 0 ? TracciatoPercipienti::Esteso
                                                                                     : TracciatoPercipienti::Generale;
    return i;
}

// --- Conversions ---------------------------------------------------------------------------------------------------

namespace CellePercipienti {

QString Testo(const Valore& cella)
{
    // An empty cell is the empty text, never a null one (which would reach the archive as Null).
    const QString testo = cella.toString();
    return testo.isNull() ? u""_s : testo;
}

// A cell cut to its column's length never keeps half of a character.
QString Primi(const Valore& cella, int n) { return PrimiCaratteri(Testo(cella), n); }

double Numero(const Valore& cella)
{
    // A date is no number here, and a text counts only when it reads as one the Italian way.
    return cella.isData() ? 0.0 : cella.toDouble();
}

QDate LeggiData(const QString& testo)
{
    // Day first, with the same separator used twice (the backreference \2). So "12/03/2024" and
    // "1-3-24" match, but "1/3-24" does not.
    static const QRegularExpression giornoPrima(u"^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{2}|\\d{4})$"_s);
    static const QRegularExpression iso(u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"_s);
    const QString t = testo.trimmed();
    if (const auto m = giornoPrima.match(t); m.hasMatch()) {
        int anno = m.captured(4).toInt();
        // Two-digit years as the regional settings read them: 00-29 in this century, 30-99 in the last.
        if (m.captured(4).size() == 2)
            anno += anno < 30 ? 2000 : 1900;
        // QDate rejects a day or month out of range, so "31/02/2024" gives an invalid date.
        // Callers then produce "" or Null.
        return QDate(anno, m.captured(3).toInt(), m.captured(1).toInt());
    }
    // The year-first form is accepted only with dashes.
    if (const auto m = iso.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

QString DataTesto(const Valore& cella)
{
    // Only the first 10 characters are read here, while `DataONull` reads the whole text. So
    // "12/03/2024 10:00" gives "12/03/2024" here, but Null there, because both patterns are
    // anchored at the end.
    const QDate data = cella.isData() ? cella.toDate() : LeggiData(Primi(cella, 10));
    return data.isValid() ? data.toString(u"dd/MM/yyyy"_s) : u""_s;
}

Valore DataONull(const Valore& cella)
{
    const QDate data = cella.isData() ? cella.toDate() : LeggiData(Testo(cella));
    return data.isValid() ? Valore(data) : Valore::null();
}

QString Cap(const Valore& cella)
{
    const QString primi = Primi(cella, 5);
    if (primi.trimmed().isEmpty())
        return u""_s;
    // A numeric code is zero-padded, so "1234" becomes "01234". Anything else keeps its five
    // characters as typed.
    return Vb::IsNumeroItaliano(primi) ? Vb::Format(Vb::NumeroItaliano(primi), u"00000"_s) : primi;
}

} // namespace CellePercipienti

// --- FoglioPercipienti ---------------------------------------------------------------------------------------------

Risultato<FoglioPercipienti> FoglioPercipienti::apri(const QString& percorso,
                                                     const ImpostazioniImportaPercipienti& impostazioni)
{
    // Every identification failure gives this same message.
    const Esito rifiuto = Esito::errore(QString::fromUtf16(MessaggioNonValido));
    // A workbook the .xls helper could not read is not judged invalid: its own error says why.
    const auto nonLetta = [](const Esito& e) { return e.errore().numero == CartellaLavoro::ErroreLettoreXls; };
    auto cartella = CartellaLavoro::apri(percorso);
    if (!cartella)
        return nonLetta(cartella.esito()) ? cartella.esito() : rifiuto;
    // The name must match exactly, including case. A workbook with no sheets gives an empty name
    // and is refused.
    if ((*cartella)->fogli().value(0) != QString::fromUtf16(NomeFoglio))
        return rifiuto;
    auto foglio = (*cartella)->leggiFoglio(0);
    if (!foglio)
        return nonLetta(foglio.esito()) ? foglio.esito() : rifiuto;
    // Row 1, columns 2 and 3 are B1 and C1, both compared in capitals.
    if (CellePercipienti::Testo(foglio->valore(1, 2)).toUpper() != impostazioni.testoB1.toUpper()
        || CellePercipienti::Testo(foglio->valore(1, 3)).toUpper() != impostazioni.testoC1.toUpper())
        return rifiuto;
    FoglioPercipienti f;
    // The workbook is kept so that `salva` can tell its format and path.
    f.cartella_ = *cartella;
    f.foglio_ = std::move(*foglio);
    f.tracciato_ = impostazioni.tracciato;
    return f;
}

RigaPercipiente FoglioPercipienti::leggiRiga(int riga) const
{
    using namespace CellePercipienti;
    // Columns are counted from 1, so A is 1.
    auto c = [&](int colonna) { return foglio_.valore(riga, colonna); };
    RigaPercipiente r;
    r.riga = riga;
    // Judged on the whole trimmed texts, not on the 40-character cuts.
    r.cognomeONomeMancante = Testo(c(1)).trimmed().isEmpty() || Testo(c(2)).trimmed().isEmpty();
    r.cogd = Primi(c(1), 40);
    r.nomd = Primi(c(2), 40);
    // The tax code is normalised first and cut to 16 characters afterwards.
    r.cofi = PrimiCaratteri(FormaCodiceFiscale(Testo(c(3))), 16);
    r.cmna = Primi(c(4), 40);
    r.pvna = Primi(c(5), 2);
    r.DP266 = DataTesto(c(6));
    r.DP126 = Primi(c(7), 1);
    r.indd = Primi(c(8), 40);
    r.cmre = Primi(c(9), 40);
    r.comuneRicerca = Testo(c(9));
    r.pvre = Primi(c(10), 2);
    r.provinciaRicerca = Testo(c(10));
    r.capd = Cap(c(11));
    r.maen = Primi(c(12), 10);
    r.DP155 = Primi(c(13), 1);
    r.nazi = Primi(c(14), 3);
    r.nuff = Primi(c(15), 15);
    r.d01 = DataONull(c(16));
    r.DP428 = Numero(c(17));
    // R (18) is never read.
    if (tracciato_ == TracciatoPercipienti::Generale) {
        r.Doba = Primi(c(19), 30);
        r.Fiba = Primi(c(20), 20);
        r.Abib = Primi(c(21), 5);
        r.Cabb = Primi(c(22), 5);
        r.Nuco = Primi(c(23), 15);
        r.S26 = Primi(c(24), 1);
        r.S09 = Primi(c(25), 27);
        return r;
    }
    // In the extended layout, column N feeds both `nazi` (3 characters) and `s07` (30 characters).
    r.s07 = Primi(c(14), 30);
    r.DP1022 = Numero(c(19));
    r.PVla = Primi(c(20), 20);
    r.Cap1 = Primi(c(21), 5);
    r.DP122 = Primi(c(22), 1);
    r.DP267 = DataTesto(c(23));
    r.DP407 = Numero(c(24));
    // A blank or unreadable rate becomes 100.
    if (r.DP407 == 0)
        r.DP407 = 100;
    r.CCon = Primi(c(25), 4);
    r.DP1026 = Numero(c(26));
    r.DP468 = Numero(c(27));
    r.DP998 = Numero(c(28));
    r.DP405 = Numero(c(29));
    r.DP146 = Primi(c(30), 1);
    r.DP437 = Numero(c(31));
    r.DP147 = Primi(c(32), 1);
    r.DP472 = Numero(c(33));
    return r;
}

bool FoglioPercipienti::rigaVuota(int riga) const
{
    // Only the data columns are checked (A to Y in general, A to AG in extended), so result cells
    // alone leave a row empty.
    for (int colonna = 1; colonna < colonnaEsito(); ++colonna)
        if (!CellePercipienti::Testo(foglio_.valore(riga, colonna)).trimmed().isEmpty())
            return false;
    return true;
}

long FoglioPercipienti::codiceImportato(int riga) const
{
    const int col = colonnaEsito();
    // The row counts only with "SI" in any case, and its code must lie between 1 and 2147483647. A
    // fraction is cut, so 12.7 gives 12; anything else gives 0.
    if (CellePercipienti::Testo(foglio_.valore(riga, col)).trimmed().compare(u"SI"_s, Qt::CaseInsensitive) != 0)
        return 0;
    const double codice = CellePercipienti::Numero(foglio_.valore(riga, col + 1));
    return codice >= 1 && codice <= 2147483647.0 ? static_cast<long>(codice) : 0;
}

void FoglioPercipienti::impostaEsito(int riga, const EsitoRigaPercipiente& esito)
{
    const int col = colonnaEsito();
    using T = EsitoRigaPercipiente::Tipo;
    const bool importato = esito.tipo == T::Importato;
    const bool allinea = esito.tipo == T::Mancante || esito.tipo == T::Esistente;
    QString nota;
    // A failed row gets no note, and an imported row gets one only when its tax code did not
    // check.
    if (esito.tipo == T::Mancante)
        nota = u"Cognome o nome non presenti"_s;
    else if (esito.tipo == T::Esistente)
        nota = u"Percipiente già esistente"_s;
    else if (importato && !esito.codiceFiscaleValido)
        nota = u"Codice fiscale non corretto!"_s;
    // The outcome goes at `col`, the worker code at `col+1` (only for an imported row), and the
    // note at `col+2`.
    const CellaRisultato celle[] = {
        {riga, col, importato ? u"SI"_s : u"NO"_s, false},
        {riga, col + 1, importato ? Valore(double(esito.codDipendente)) : Valore(), allinea},
        {riga, col + 2, nota.isEmpty() ? Valore() : Valore(nota), false},
    };
    // A row set again keeps its place: found through the row's first cell, not by a walk over every row.
    if (const auto it = posizioni_.constFind(riga); it != posizioni_.cend()) {
        std::copy(std::begin(celle), std::end(celle), celle_.begin() + *it);
        return;
    }
    // A new row's three cells are appended together, so its stored position points to the first of
    // three consecutive cells.
    posizioni_.insert(riga, celle_.size());
    celle_.append(celle[0]);
    celle_.append(celle[1]);
    celle_.append(celle[2]);
}

QString FoglioPercipienti::percorsoEsiti() const
{
    if (cartella_->formato() == CartellaLavoro::Formato::Xlsx)
        return cartella_->percorso();
    // The results of an earlier run are its record of the codes given: kept, the new ones under a free name.
    const QFileInfo info(cartella_->percorso());
    const QString base = info.absolutePath() + u'/' + info.completeBaseName() + u"-esiti"_s;
    QString percorso = base + u".xlsx"_s;
    // A name that is a symbolic link is also skipped, even a broken one that `exists` reports as
    // absent. For example, "paghe.xls" gives "paghe-esiti.xlsx", then "paghe-esiti-2.xlsx".
    for (int n = 2; QFileInfo::exists(percorso) || QFileInfo(percorso).isSymLink(); ++n)
        percorso = base + u"-%1.xlsx"_s.arg(n);
    return percorso;
}

Risultato<QString> FoglioPercipienti::salva() const
{
    const QString nome = QString::fromUtf16(NomeFoglio);
    const QString destinazione = percorsoEsiti();
    // An .xlsx gets only the result cells. An .xls gets a new workbook built from the read sheet
    // plus those cells.
    const Esito esito = cartella_->formato() == CartellaLavoro::Formato::Xlsx
                            ? ScriviCelleXlsx(destinazione, nome, celle_)
                            : ScriviCartellaNuova(destinazione, nome, foglio_, celle_);
    if (!esito)
        return esito;
    return destinazione;
}
