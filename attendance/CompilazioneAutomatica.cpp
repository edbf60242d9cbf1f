/*
 * Turns the weekly timetable in a worker's AnaDP row into the day texts of one month and writes
 * them, with the reason's totals, as a GesPresenzeLU row in archive 09. LeggiTabellaOraria,
 * LeggiDateRapporto, IdoneitaMese and GiorniDaOrario serve two callers: the bulk run
 * (CompilaPresenze, then CompilaPresenzeMese) and the one-worker schema import
 * (SchemaOrarioDipendente). The bulk run records each worker it passes over and goes on to the
 * next. The import stops at its first refusal and returns it as text. A database error ends either
 * at once and comes back as an Esito.
 */
#include "attendance/CompilazioneAutomatica.h"

#include "attendance/SalvaPresenze.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

std::optional<QDate> DataImpostata(const Valore& valore)
{
    // A value already holding a date is used as it is; anything else is read back as text and
    // parsed, so unparsable text gives no date.
    const Valore v = ValoreNonNullo(valore);
    if (v.isData())
        return v.toDate();
    const QDate data = Valore(v.toString()).toDate();
    if (!data.isValid())
        return std::nullopt;
    return data;
}

// The key is "mm/yyyy", so the prefix makes a full "01/mm/yyyy" text; an unreadable key gives an
// invalid QDate, which callers test.
QDate PrimoDelPeriodo(const ChiavePeriodo& periodo) { return Valore(u"01/"_s + periodo).toDate(); }

// The reason's rules; a code without a row in TabCauPre, or beyond the table's codes, has none.
const DatiCausale& RegoleDestinazione(const ArrayCausali& causali, qint64 codi)
{
    static const DatiCausale nessuna;
    // The array is indexed by the code itself, so slot 0 is never read from it and out-of-range
    // codes get the shared empty entry.
    return codi >= 1 && codi <= CausaliMassime ? causali[static_cast<size_t>(codi)] : nessuna;
}

// The insert of a compiled row: the days of the month only.
QString InserimentoCompilato(int giorni)
{
    QString colonne = u"Peri, CodDipendente, Codi"_s;
    QString valori = u"?, ?, ?"_s;
    const QStringList campi = CampiGiorni();
    // Only the first giorni day columns are named, so in a 30-day month the 31st column is left
    // out of the insert.
    for (int g = 0; g < giorni; ++g) {
        colonne += u", "_s + campi.at(g);
        valori += u", ?"_s;
    }
    // Callers must bind in this order: Peri, CodDipendente, Codi, one value per day, then the two
    // totals.
    return u"INSERT INTO GesPresenzeLU (%1, tVMor, tVMgg) VALUES (%2, ?, ?)"_s.arg(colonne, valori);
}

} // namespace

qint64 CentesimiOreGiorno(double valore)
{
    // Rounding to whole hundredths first removes the floating error of 7.3 read as 7.2999…; 7.30
    // gives 730, hence ore 7 and minuti 30, then 30*100/60 = 50, so 750.
    const qint64 centesimi = std::llround(valore * 100.0);
    const qint64 ore = centesimi / 100;
    // C++ division truncates toward zero, so -7.30 gives ore -7 and minuti -30, and the result is
    // -750, symmetric with the positive case.
    const qint64 minuti = centesimi % 100;
    // minuti * 100 / 60 never ends in a half, so rounding to the nearest is the rounding of the system.
    return ore * 100 + std::llround(static_cast<double>(minuti) * 100.0 / 60.0);
}

QString TestoOre(qint64 centesimi)
{
    const QString segno = centesimi < 0 ? u"-"_s : QString();
    // The sign is split off so that the remainder below is never negative.
    const qint64 assoluto = centesimi < 0 ? -centesimi : centesimi;
    const qint64 intero = assoluto / 100;
    qint64 decimali = assoluto % 100;
    if (decimali == 0)
        return segno + QString::number(intero);
    if (decimali % 10 == 0)
        return segno + u"%1,%2"_s.arg(intero).arg(decimali / 10);
    // Two digits with zero padding: 705 gives "7,05", while 750 took the branch above and gave
    // "7,5".
    return segno + u"%1,%2"_s.arg(intero).arg(decimali, 2, 10, QChar(u'0'));
}

TabellaOraria LeggiTabellaOraria(const Recordset& rs, int r)
{
    TabellaOraria t;
    // Field n(28+d) for d = 1..7 puts Monday at index 1, matching QDate::dayOfWeek, so
    // GiorniDaOrario can index by the weekday directly.
    for (int d = 1; d <= 7; ++d)
        t.centesimi[static_cast<size_t>(d)] =
            CentesimiOreGiorno(ValoreNonNullo(rs.valore(r, u"n%1"_s.arg(28 + d)), 0).toDouble());
    t.settimana = ValoreNonNullo(rs.valore(r, u"n36"_s), 0).toDouble();
    t.destinazione = ValoreNonNullo(rs.valore(r, u"n37"_s), 0).toDouble();
    t.festivi = ValoreNonNullo(rs.valore(r, u"O3"_s), false).toBool();
    return t;
}

Risultato<DateRapporto> LeggiDateRapporto(const Connessione& cn05, qint32 dipendente)
{
    const auto rs = GetADOrs(u"SELECT dp267, DP268 FROM DateDP WHERE CodDipendente = ?"_s, cn05, nullptr, {dipendente});
    if (!rs)
        return rs.esito();
    DateRapporto date;
    // Only the first matching row is read; the columns are taken by position, DP267 then DP268.
    if (!rs->vuoto()) {
        date.assunzione = DataImpostata(rs->valore(0, 0));
        date.cessazione = DataImpostata(rs->valore(0, 1));
    }
    return date;
}

Idoneita IdoneitaMese(const DateRapporto& date, const ChiavePeriodo& periodo)
{
    const QDate primo = PrimoDelPeriodo(periodo);
    const QDate ultimo = primo.addDays(GiorniMese(primo.month(), primo.year()) - 1);
    // A missing hiring date is reported before any bound is checked, whatever the termination
    // date.
    if (!date.assunzione)
        return Idoneita::AssunzioneMancante;
    // Both bounds are inclusive: hiring on the month's last day or termination on its first still
    // leaves the month compilable; no termination date means still employed.
    if (*date.assunzione > ultimo)
        return Idoneita::AssuntoDopo;
    if (date.cessazione && *date.cessazione < primo)
        return Idoneita::CessatoPrima;
    return Idoneita::Compilabile;
}

QStringList GiorniDaOrario(const TabellaOraria& tabella, const DateRapporto& date, const ChiavePeriodo& periodo)
{
    // Starts as 31 empty texts, so days past the month's end and every day of an unreadable period
    // stay "".
    QStringList giorni(31);
    const QDate primo = PrimoDelPeriodo(periodo);
    if (!primo.isValid())
        return giorni;
    const int fine = GiorniMese(primo.month(), primo.year());
    for (int i = 1; i <= fine; ++i) {
        const QDate data(primo.year(), primo.month(), i);
        if (date.assunzione && data < *date.assunzione)
            continue;
        if (date.cessazione && data > *date.cessazione)
            continue;
        // A holiday is skipped unless the timetable fills holidays; a weekday with 0 hundredths
        // stays empty as well.
        if (IsFestivo(data) && !tabella.festivi)
            continue;
        const qint64 centesimi = tabella.centesimi[static_cast<size_t>(data.dayOfWeek())];
        if (centesimi == 0)
            continue;
        giorni[i - 1] = TestoOre(centesimi);
    }
    return giorni;
}

QString TestoRapportoCompilazione(const RapportoCompilazione& rapporto)
{
    if (rapporto.esclusi.isEmpty())
        return u"Operazioni eseguite."_s;
    // One line per reason, an unknown code each on its own line, in the order of the reasons.
    QList<std::pair<QString, QStringList>> righe;
    const auto motivo = [](const EsclusoCompilazione& e) -> QString {
        switch (e.motivo) {
        case MotivoEsclusione::NonTrovato: return u"percipiente non presente in archivio"_s;
        case MotivoEsclusione::SenzaCausale: return u"nessuna causale nell'orario settimanale"_s;
        case MotivoEsclusione::CausaleInesistente:
            return u"causale %1 non presente nella tabella causali"_s.arg(e.causale);
        case MotivoEsclusione::AssunzioneMancante: return u"data di assunzione non specificata"_s;
        case MotivoEsclusione::AssuntoDopo: return u"data di assunzione successiva al periodo"_s;
        case MotivoEsclusione::CessatoPrima: return u"data di cessazione precedente al periodo"_s;
        }
        return {};
    };
    QList<EsclusoCompilazione> ordinati = rapporto.esclusi;
    // The sort is stable and keyed on reason, then code, so workers of the same line keep their
    // input order and each unknown code gathers its workers.
    std::stable_sort(ordinati.begin(), ordinati.end(), [](const EsclusoCompilazione& a, const EsclusoCompilazione& b) {
        return a.motivo != b.motivo ? a.motivo < b.motivo : a.causale < b.causale;
    });
    for (const EsclusoCompilazione& e : std::as_const(ordinati)) {
        const QString testo = motivo(e);
        // Consecutive entries are grouped by their text; because the unknown-reason text carries
        // the code, each code gets its own line.
        if (righe.isEmpty() || righe.last().first != testo)
            righe.append({testo, {}});
        // Workers are shown as five-digit zero-padded codes, so 42 becomes "00042".
        righe.last().second << u"%1"_s.arg(e.dipendente, 5, 10, QChar(u'0'));
    }
    // The first element already ends in a newline, so the join leaves an empty line between it and
    // the lists.
    QStringList testo{rapporto.compilati > 0 ? u"Operazioni eseguite.\n"_s : u"Nessun percipiente compilato.\n"_s};
    for (const auto& [perche, chi] : std::as_const(righe))
        testo << u"Percipienti non compilati (%1): %2"_s.arg(perche, chi.join(u", "_s));
    return testo.join(u'\n');
}

Risultato<RapportoCompilazione> CompilaPresenzeMese(const QList<qint32>& dipendenti, const ChiavePeriodo& periodo,
                                                    const QString& percorso05, const QString& percorso09,
                                                    Avanzamento* avanzamento)
{
    // The reason rules come from cnARC04 and are read once for the whole run, before any
    // connection to 05 or 09 is opened.
    ArrayCausali causali{};
    if (const Esito e = LeggiCausali(cnARC04, causali); !e)
        return e;
    const QDate primo = PrimoDelPeriodo(periodo);
    if (!primo.isValid())
        return Esito::errore(u"Tipo non corrispondente: \"%1\""_s.arg(periodo), 13);
    const int giorniMese = GiorniMese(primo.month(), primo.year());

    Errore errore;
    Connessione cn05 = ApriConnessione(percorso05, &errore);
    if (!cn05.aperta())
        return Esito::errore(errore);
    Connessione cn09 = ApriConnessione(percorso09, &errore);
    if (!cn09.aperta())
        return Esito::errore(errore);

    // Both statements are built once for the month; the insert's day count must match the trimmed
    // day list bound below.
    const QString elimina = u"DELETE FROM GesPresenzeLU WHERE CodDipendente = ? AND Peri = ? AND Codi = ?"_s;
    const QString inserisci = InserimentoCompilato(giorniMese);
    RapportoCompilazione rapporto;
    const auto escludi = [&rapporto](qint32 dipendente, MotivoEsclusione motivo, qint64 causale = 0) {
        rapporto.esclusi.append({dipendente, motivo, causale});
    };
    for (const qint32 dipendente : dipendenti) {
        // The bar advances before any check, so workers passed over count as steps too.
        if (avanzamento)
            avanzamento->incBar(u'E');
        const auto anagrafica = GetADOrs(u"SELECT * FROM AnaDP WHERE CodDipendente = ?"_s, cnARC04, nullptr,
                                         {dipendente});
        if (!anagrafica)
            return anagrafica.esito();
        if (anagrafica->vuoto()) {
            escludi(dipendente, MotivoEsclusione::NonTrovato);
            continue;
        }
        const auto date = LeggiDateRapporto(cn05, dipendente);
        if (!date)
            return date.esito();
        const TabellaOraria tabella = LeggiTabellaOraria(*anagrafica, 0);
        // n37 is rounded, so 0.4 becomes 0 and counts as no destination.
        const qint64 destinazione = std::llround(tabella.destinazione);
        if (destinazione <= 0) {
            escludi(dipendente, MotivoEsclusione::SenzaCausale);
            continue;
        }
        // A row for a reason the employer does not have would belong to nothing.
        if (RegoleDestinazione(causali, destinazione).Codi != destinazione) {
            escludi(dipendente, MotivoEsclusione::CausaleInesistente, destinazione);
            continue;
        }
        // Eligibility is checked only after the reason, so a worker lacking both is listed under
        // the reason alone.
        switch (IdoneitaMese(*date, periodo)) {
        case Idoneita::AssunzioneMancante: escludi(dipendente, MotivoEsclusione::AssunzioneMancante); continue;
        case Idoneita::AssuntoDopo: escludi(dipendente, MotivoEsclusione::AssuntoDopo); continue;
        case Idoneita::CessatoPrima: escludi(dipendente, MotivoEsclusione::CessatoPrima); continue;
        case Idoneita::Compilabile: break;
        }

        // Trimmed to the month so the bound values match the insert's placeholders.
        const QStringList giorni = GiorniDaOrario(tabella, *date, periodo).mid(0, giorniMese);
        // Totals are computed on the texts with empty days still empty, before they are written as
        // "0".
        const auto totali = TotaliMemorizzati(RegoleDestinazione(causali, destinazione), giorni);
        QVariantList valori{periodo, dipendente, destinazione};
        for (const QString& giorno : giorni)
            valori << (giorno.isEmpty() ? u"0"_s : giorno);
        valori << totali.ore << totali.giorni;

        // The old row goes only when the new one is in.
        Transazione transazione(cn09);
        if (!transazione.iniziata())
            return Esito::errore(u"Impossibile avviare la transazione"_s, 3246);
        // The delete binds CodDipendente, Peri, Codi in the order of its own WHERE clause, unlike
        // the insert.
        if (const Esito e = cn09.esegui(elimina, {dipendente, periodo, destinazione}); !e)
            return e;
        if (const Esito e = cn09.esegui(inserisci, valori); !e)
            return e;
        if (const Esito e = transazione.commit(); !e)
            return e;
        ++rapporto.compilati;
    }
    return rapporto;
}

bool CompilaPresenze(const QString& Elenco, int mese, int anno, Avanzamento* avanzamento)
{
    const Clessidra clessidra;
    const QList<qint32> dipendenti = DipendentiElenco(Elenco);
    // One bar step per five characters of Elenco.
    if (avanzamento)
        avanzamento->init(static_cast<qint32>(Elenco.size() / 5), u"COMPILAZIONE AUTOMATICA PRESENZE"_s, 5);
    // The local guard closes the progress window on every return path, the error one included.
    struct Chiusura {
        Avanzamento* a;
        ~Chiusura()
        {
            if (a)
                a->chiudi();
        }
    } chiusura{avanzamento};

    // The global period is set before the run, so it stays changed even when the run fails.
    PeriodoCorrente = ChiaveDelMese(mese, anno);
    const auto rapporto = CompilaPresenzeMese(dipendenti, PeriodoCorrente, PathARC05, PathARC09, avanzamento);
    // Only a run error gives false; a run that passed workers over still returns true.
    if (!rapporto) {
        MostraErrore(0, rapporto.esito().errore());
        return false;
    }
    // Workers passed over are named with the reason: the run is not "done" for them.
    if (rapporto->esclusi.isEmpty())
        Servizi::messaggi().informazione(TestoRapportoCompilazione(*rapporto));
    else
        Servizi::messaggi().avviso(TestoRapportoCompilazione(*rapporto));
    return true;
}

Risultato<SchemaOrario> SchemaOrarioDipendente(const Connessione& cn05, qint32 dipendente,
                                               const ChiavePeriodo& periodo, const ArrayCausali& causali)
{
    SchemaOrario schema;
    const auto anagrafica = GetADOrs(u"SELECT * FROM AnaDP WHERE CodDipendente = ?"_s, cnARC04, nullptr, {dipendente});
    if (!anagrafica)
        return anagrafica.esito();
    if (anagrafica->vuoto())
        return schema;
    schema.trovato = true;
    const auto date = LeggiDateRapporto(cn05, dipendente);
    if (!date)
        return date.esito();
    const TabellaOraria tabella = LeggiTabellaOraria(*anagrafica, 0);
    const qint64 destinazione = std::llround(tabella.destinazione);
    // Unlike the bulk run, the import refuses a worker with no weekly total; the negated test also
    // refuses a NaN.
    if (!(tabella.settimana > 0)) {
        schema.avviso = u"Non è stato specificato nessun orario settimanale!"_s;
        return schema;
    }
    if (destinazione < 1) {
        schema.avviso = u"Non è stata specificata nessuna causale di destinazione!"_s;
        return schema;
    }
    // A grid row of 0 means the window has no row for that reason, which covers codes outside the
    // table too.
    schema.riga = RegoleDestinazione(causali, destinazione).Riga;
    if (schema.riga == 0) {
        schema.avviso = u"Nessuna causale corrisponde a quella indicata!\nCausale %1"_s.arg(destinazione);
        return schema;
    }
    switch (IdoneitaMese(*date, periodo)) {
    case Idoneita::AssunzioneMancante:
        schema.avviso = u"Impossibile caricare!\nData di assunzione non specificata!"_s;
        return schema;
    case Idoneita::AssuntoDopo:
        schema.avviso = u"Impossibile caricare!\nData di assunzione successiva al periodo di riferimento!"_s;
        return schema;
    case Idoneita::CessatoPrima:
        schema.avviso = u"Impossibile caricare!\nData di cessazione precedente al periodo specificato!"_s;
        return schema;
    case Idoneita::Compilabile:
        break;
    }
    // Reached only when every check passes; the list keeps all 31 entries, untrimmed.
    schema.giorni = GiorniDaOrario(tabella, *date, periodo);
    return schema;
}
