#include "printing/CEDLibroUnico.h"

#include "printing/CaratteriStampa.h"
#include "printing/LavoroStampa.h"

#include "data/Utilita.h"
#include "platform/PermessiCondivisi.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString Courier = u"Courier new"_s;
const QString Arial = u"Arial"_s;

// A field read as the archives' own code reads it: a column the table lacks (an archive of an older shape) is a
// failure of the procedure, not an empty value. The first missing column is kept in `esito`.
Valore Campo(const Recordset& rs, int riga, const QString& nome, Esito& esito)
{
    const int indice = rs.indiceCampo(nome);
    if (indice < 0) {
        if (esito)
            esito = Esito::errore(u"Elemento non trovato nell'insieme: campo %1"_s.arg(nome), 3265);
        return {};
    }
    return rs.valore(riga, indice);
}

Valore Campo(const Recordset& rs, const QString& nome, Esito& esito)
{
    return Campo(rs, rs.posizione(), nome, esito);
}

short Grassetto(bool grassetto) { return grassetto ? short(-1) : short(0); }

// --- The sheet's places, beside the rules of its models (scripts/modelli-presenze.py) ---------------------------

constexpr double TwipColonna = 144;
constexpr double TwipRiga = 240;

// A band of the header between two rules: its texts sit at its foot, this far from the rules.
struct Fascia {
    float alto, basso;
};
constexpr Fascia FasciaDitta{2.6f, 3.82f};
constexpr Fascia FasciaLavoratore{3.82f, 5.04f};
constexpr Fascia FasciaMese{5.04f, 6.24f};
constexpr float DistanzaRegola = 0.03f;
// The day header below them, down to the first reason line's rule (7.4): each day's number over its weekday,
// both in Arial 6 and centred in the day's column.
constexpr float RigaNumeriGiorni = 6.26f;
constexpr float RigaNomiGiorni = 6.82f;

// Day d's column runs from M + 5.6 + 3d to M + 8.6 + 3d; its values end at M + 8.5 + 3d. The totals' columns
// run from M + 101.6 and M + 105.6, their values end at M + 105.5 and M + 109.5.
constexpr float CentroGiorno = 7.1f;
constexpr float InizioGiorno = 5.6f;
constexpr float LarghezzaGiorno = 3.0f;
// A value keeps this far from the column's left edge (and a centred one from both), so that two neighbours never
// run together.
constexpr float Spazio = 0.3f;
constexpr short DimensioneValori = 7;
constexpr short DimensioneMinima = 4;

// The largest size from `dimensione` down to the smallest that fits the text into `larghezza` (twips).
short DimensioneCheEntra(const QString& testo, const QString& font, short dimensione, bool grassetto,
                         double larghezza)
{
    short d = dimensione;
    while (d > DimensioneMinima
           && CaratteriStampa::Larghezza(FontStampa{font, static_cast<float>(d), grassetto}, testo) > larghezza)
        --d;
    return d;
}

// A row in hundredths, as the sheet's rows are written; `suGiu` rounds down (up the page) or up.
float Centesimi(double riga, bool suGiu)
{
    return static_cast<float>((suGiu ? std::floor(riga * 100 + 1e-6) : std::ceil(riga * 100 - 1e-6)) / 100);
}

// The row that puts a text of size `dimensione` on the baseline a text of size `riferimento` has at `riga`.
float RigaStessaLinea(float riga, const QString& font, short dimensione, short riferimento, bool grassetto)
{
    if (dimensione == riferimento)
        return riga;
    const auto ascendente = [&](short d) {
        return CaratteriStampa::Ascendente(FontStampa{font, static_cast<float>(d), grassetto});
    };
    return Centesimi(riga + (ascendente(riferimento) - ascendente(dimensione)) / TwipRiga, false);
}

// A header text cut as PrintInSxTroncato cuts it: to `larghezza` units of 58 twips in the font it prints in.
QString Troncato(const QString& testo, short dimensione, bool grassetto, float larghezza)
{
    QString riga = Stampa::UnaRiga(testo);
    const FontStampa f{Courier, static_cast<float>(dimensione), grassetto};
    while (!riga.isEmpty() && CaratteriStampa::Larghezza(f, riga) > static_cast<double>(larghezza) * 58.0)
        riga.chop(1);
    return riga;
}

bool Attivo(const QString& valore)
{
    const QString v = valore.trimmed();
    return v.toInt() != 0 || v.compare(u"true"_s, Qt::CaseInsensitive) == 0
           || v.compare(u"vero"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

// --- Footer settings -----------------------------------------------------------------------------------------

const QString AutorizzazioniLibroUnico::ChiaveTestoStandardAttivo = u"AutorizzazioneLUTestoStandardAttivo"_s;
const QString AutorizzazioniLibroUnico::ChiaveTestoStandard = u"AutorizzazioneLUTestoStandard"_s;
const QString AutorizzazioniLibroUnico::ChiaveNumero = u"AutorizzazioneLUNumero"_s;
const QString AutorizzazioniLibroUnico::ChiaveData = u"AutorizzazioneLUData"_s;
const QString AutorizzazioniLibroUnico::ChiaveCodiceSede = u"AutorizzazioneLUCodiceSede"_s;
const QString AutorizzazioniLibroUnico::ChiaveNumeroNumerazione = u"AutorizzazioneLUNumerazioneNumero"_s;
const QString AutorizzazioniLibroUnico::ChiaveDataNumerazione = u"AutorizzazioneLUNumerazioneData"_s;

const QString AutorizzazioniLibroUnico::TabellaCartellaDati = u"AutorizzazioniLibroUnico"_s;

namespace {

QString PercorsoArchSet() { return QDir(DirDati).filePath(u"ArchSet.mdb"_s); }

// The columns of the table, in the order the values are written.
const QString ColonneAutorizzazioni =
    u"TestoStandardAttivo, TestoStandard, CodiceSede, Numero, Data, NumerazioneNumero, NumerazioneData"_s;

} // namespace

Risultato<AutorizzazioniLibroUnico> AutorizzazioniLibroUnico::LeggiPerStampa()
{
    const Risultato<std::optional<AutorizzazioniLibroUnico>> cartella = LeggiCartellaDati();
    if (!cartella)
        return cartella.esito();
    return cartella->has_value() ? **cartella : LeggiImpostazioni();
}

AutorizzazioniLibroUnico AutorizzazioniLibroUnico::Leggi()
{
    const Risultato<AutorizzazioniLibroUnico> lette = LeggiPerStampa();
    return lette ? *lette : LeggiImpostazioni();
}

Risultato<std::optional<AutorizzazioniLibroUnico>> AutorizzazioniLibroUnico::LeggiCartellaDati()
{
    Errore errore;
    const Connessione cn = ApriConnessione(PercorsoArchSet(), &errore);
    if (!cn.aperta())
        return Esito::errore(errore);
    if (!cn.tabelle().contains(TabellaCartellaDati, Qt::CaseInsensitive))
        return std::optional<AutorizzazioniLibroUnico>();
    auto rs = GetADOrs(u"SELECT %1 FROM %2"_s.arg(ColonneAutorizzazioni, TabellaCartellaDati), cn);
    if (!rs)
        return rs.esito();
    if (rs->vuoto())
        return std::optional<AutorizzazioniLibroUnico>();
    const auto testo = [&rs](int i) { return ValoreNonNullo(rs->valore(0, i)).toString(); };
    AutorizzazioniLibroUnico a;
    a.testoStandardAttivo = ValoreNonNullo(rs->valore(0, 0), 0).toDouble() != 0;
    a.testoStandard = testo(1);
    a.codiceSede = testo(2);
    a.numero = testo(3);
    a.data = testo(4);
    a.numeroNumerazione = testo(5);
    a.dataNumerazione = testo(6);
    return std::optional<AutorizzazioniLibroUnico>(a);
}

Esito AutorizzazioniLibroUnico::SalvaCartellaDati() const
{
    Errore errore;
    const Connessione cn = ApriConnessione(PercorsoArchSet(), &errore);
    if (!cn.aperta())
        return Esito::errore(errore);
    Transazione t(cn);
    // One row: the folder's footer.
    if (Esito e = cn.esegui(u"CREATE TABLE IF NOT EXISTS %1 (TestoStandardAttivo BOOLEAN, "
                            u"TestoStandard TEXT COLLATE NOCASE, CodiceSede VARCHAR(50) COLLATE NOCASE, "
                            u"Numero VARCHAR(50) COLLATE NOCASE, Data VARCHAR(50) COLLATE NOCASE, "
                            u"NumerazioneNumero VARCHAR(50) COLLATE NOCASE, "
                            u"NumerazioneData VARCHAR(50) COLLATE NOCASE)"_s.arg(TabellaCartellaDati));
        !e)
        return e;
    if (Esito e = cn.esegui(u"DELETE FROM %1"_s.arg(TabellaCartellaDati)); !e)
        return e;
    const auto testo = [](const QString& t) { return t.isNull() ? u""_s : t; };
    if (Esito e = cn.esegui(u"INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?)"_s.arg(TabellaCartellaDati,
                                                                                   ColonneAutorizzazioni),
                            {testoStandardAttivo ? -1 : 0, testo(testoStandard), testo(codiceSede), testo(numero),
                             testo(data), testo(numeroNumerazione), testo(dataNumerazione)});
        !e)
        return e;
    return t.commit();
}

AutorizzazioniLibroUnico AutorizzazioniLibroUnico::LeggiImpostazioni()
{
    const auto& imp = Servizi::impostazioni();
    const auto leggi = [&](const QString& chiave) { return imp.leggi(u"VARNEL"_s, u"Settings"_s, chiave); };
    AutorizzazioniLibroUnico a;
    a.testoStandardAttivo = Attivo(leggi(ChiaveTestoStandardAttivo));
    a.testoStandard = leggi(ChiaveTestoStandard);
    a.numero = leggi(ChiaveNumero);
    a.data = leggi(ChiaveData);
    a.codiceSede = leggi(ChiaveCodiceSede);
    a.numeroNumerazione = leggi(ChiaveNumeroNumerazione);
    a.dataNumerazione = leggi(ChiaveDataNumerazione);
    return a;
}

QString AutorizzazioniLibroUnico::Testo() const
{
    if (testoStandardAttivo)
        return testoStandard;
    QString testo;
    if (!codiceSede.isEmpty())
        testo += u"Codice sede "_s + codiceSede + u" - "_s;
    if (!numero.isEmpty())
        testo += u"Autorizzazione n. "_s + numero + u" - "_s;
    if (!data.isEmpty())
        testo += (numero.isEmpty() ? u"Autorizzazione del "_s : u"del "_s) + data;
    return testo;
}

QString AutorizzazioniLibroUnico::TestoNumerazione() const
{
    if (numeroNumerazione.isEmpty() && dataNumerazione.isEmpty())
        return {};
    QString testo;
    if (!numeroNumerazione.isEmpty())
        testo += u"Autorizzazione Numerazione Unica "_s + numeroNumerazione + u" - "_s;
    if (!dataNumerazione.isEmpty())
        testo += (numeroNumerazione.isEmpty() ? u"Autorizzazione Numerazione Unica del "_s : u"del "_s)
                 + dataNumerazione;
    return testo;
}

// --- Numbering state -----------------------------------------------------------------------------------------

QDate NumerazioneLibroUnico::DataStampa() const
{
    return QDate::fromString(DataStampaUfficiale.left(10), u"dd/MM/yyyy"_s);
}

NumerazioneLibroUnico& NumerazioneLibroUnico::Programma()
{
    static NumerazioneLibroUnico numerazione;
    return numerazione;
}

// --- Run state -----------------------------------------------------------------------------------------------

CEDLibroUnico::CEDLibroUnico(LavoroStampa& lavoro) : lavoro_(lavoro)
{
    ValoriCodiciDP.fill(u" "_s);
}

CEDLibroUnico::CEDLibroUnico() : CEDLibroUnico(LavoroCorrente()) {}

QString CEDLibroUnico::Percipiente() const
{
    const QString nome = (rsAnaDPLU[u"cogd"_s].toString().trimmed() + u' ' + rsAnaDPLU[u"nomd"_s].toString().trimmed())
                             .trimmed();
    return u"Percipiente %1 %2 - Erogante %3"_s.arg(Vb::Format(CodDipLU, u"00000"_s), nome,
                                                   Vb::Format(CodErogLU, u"000"_s));
}

QDate CEDLibroUnico::PrimoGiorno() const { return QDate::fromString(PrimoGiornoLU, u"dd/MM/yyyy"_s); }

// --- Period --------------------------------------------------------------------------------------------------

Esito CEDLibroUnico::ImpostaPeriodoLibroUnico(const QString& periodo)
{
    auto campi = GetADOrs(u"SELECT * FROM CampiDP LIMIT 1"_s, cnARC04LU);
    if (!campi)
        return campi.esito();
    if (campi->vuoto())
        Servizi::messaggi().avviso(
            u"Tabella Campi dati generali non corretta!\nInizializzarla e duplicarla da erogante valido."_s);

    // The month is read as month and year, whatever the regional settings would make of "01/" + period.
    static const QRegularExpression mese(u"^\\s*(\\d{1,2})/(\\d{4})\\s*$"_s);
    const QRegularExpressionMatch m = mese.match(periodo);
    const QDate primo = m.hasMatch() ? QDate(m.captured(2).toInt(), m.captured(1).toInt(), 1) : QDate();
    if (!primo.isValid())
        return Esito::errore(u"Tipo non corrispondente: periodo \"%1\""_s.arg(periodo), 13);
    PrimoGiornoLU = primo.toString(u"dd/MM/yyyy"_s);
    if (!Numerazione->RiepilogoNumerazione.isEmpty())
        Numerazione->RiepilogoNumerazione.last().Periodo.clear();
    return {};
}

// --- Official numbering --------------------------------------------------------------------------------------

Esito CEDLibroUnico::IniziaNumerazione()
{
    NumerazioneLibroUnico& n = *Numerazione;
    n.RiepilogoNumerazione = {RecordNumerazione{}};
    // A stamp file of an earlier job may be gone with that job.
    n.PercorsoBollino.clear();
    if (!n.Attiva())
        return {};
    // Refused before any sheet: a record needs a real date, or none at all with "-".
    if (!n.SenzaData() && !n.DataStampa().isValid())
        return Esito::errore(u"Tipo non corrispondente: data di stampa \"%1\""_s.arg(n.DataStampaUfficiale), 13);
    if (!cnTMP.aperta())
        return Esito::errore(u"Database di lavoro non aperto"_s, 91);
    // A number already stored belongs to a sheet already printed: the numbers go on past it.
    auto rs = GetADOrs(u"SELECT MAX(NumCed) FROM RiepINAILNewtmp"_s, cnTMP);
    if (!rs)
        return rs.esito();
    if (!rs->vuoto() && rs->valore(0, 0).presente())
        n.NumCedLU = std::max(n.NumCedLU, static_cast<qint32>(rs->valore(0, 0).toLongLong() + 1));
    return {};
}

Esito CEDLibroUnico::BloccoNumerazione()
{
    NumerazioneLibroUnico& n = *Numerazione;
    const float m = lavoro_.MargineSx;
    const float riga = lavoro_.RigaIniziale;
    const float w = static_cast<float>(n.LarghezzaBollino) / 144 * FattoriImmagine[0];
    const float h = static_cast<float>(n.AltezzaBollino) / 240 * FattoriImmagine[1];
    n.PercorsoBollino = lavoro_.PrintImmagine(n.Bollino, m + 110 - w, riga, w, h, n.PercorsoBollino);
    lavoro_.PrintInDx(m + 110 - w - 2, riga, u"N. "_s + Vb::Format(n.NumCedLU, u"0000000"_s), Courier, 16,
                      Grassetto(true));
    if (n.RiepilogoNumerazione.isEmpty())
        n.RiepilogoNumerazione.append(RecordNumerazione{});
    n.RiepilogoNumerazione.last().NumCed = n.NumCedLU;
    StampaNumerazioneUnica();
    if (!n.SenzaData())
        lavoro_.PrintInDx(m + 110, riga + 1.2f, u"Stampato il "_s + n.DataStampaUfficiale, Courier, 8, 0);
    if (Esito e = MemoNumCed(4); !e) {
        erroreMemoNumCed_ = e.errore();
        return e;
    }
    ++n.NumCedLU;
    return {};
}

void CEDLibroUnico::StampaNumerazioneUnica()
{
    const QString testo = Autorizzazioni.TestoNumerazione();
    if (!testo.isEmpty())
        lavoro_.PrintInDx(lavoro_.MargineSx + 87, lavoro_.RigaIniziale + 1.2f, testo, Courier, 8, 0);
}

Esito CEDLibroUnico::MemoNumCed(qint32 tipo)
{
    const NumerazioneLibroUnico& n = *Numerazione;
    Esito esito;
    const Valore prov = Campo(rsAnaDPLU, u"pvla"_s, esito);
    const Valore codDip = Campo(rsAnaDPLU, u"CodDipendente"_s, esito);
    if (!esito)
        return esito;
    if (!cnTMP.aperta())
        return Esito::errore(u"Database di lavoro non aperto"_s, 91);
    // Only ever added: a number already stored is a sheet already printed, and its record stays as it is.
    const QVariant data = n.SenzaData() ? QVariant() : QVariant(n.DataStampa());
    // Texts are stored as texts, empty rather than Null.
    const auto testo = [](const QString& t) { return t.isNull() ? u""_s : t; };
    return cnTMP.esegui(u"INSERT INTO RiepINAILNewtmp (NumCed, Codice, Periodo, Data, Tipo, CodSede, Prov, "
                        u"Filiale, CodPercipiente) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                        {n.NumCedLU, static_cast<qint32>(CodErogLU),
                         testo(n.RiepilogoNumerazione.isEmpty() ? QString() : n.RiepilogoNumerazione.last().Periodo),
                         data, tipo, testo(n.CodSedeUfficiale), testo(prov.toString()), Vb::CLng(ValoreNumDP(468)),
                         codDip.toLongLong()});
}

// --- Worker data ---------------------------------------------------------------------------------------------

Esito CEDLibroUnico::LeggiDatiPercipiente()
{
    TabelleDPLU.trova(CodDipLU);
    for (int dp = 101; dp <= 250; ++dp) {
        const QString v = TabelleDPLU.valore(dp).toString();
        ValoriCodiciDP.at(static_cast<std::size_t>(dp - 101)) = v.isEmpty() ? u" "_s : v;
    }
    for (int dp = 301; dp <= 2000; ++dp)
        ValoriNumDP.at(static_cast<std::size_t>(dp - 301)) = TabelleDPLU.valore(dp).toDouble();

    Esito esito;
    QualificaLU.clear();
    const QString dp133 = ValoreCodiceDP(133);
    auto qualifica = GetADOrs(u"SELECT * FROM TabQualifiche WHERE Codice = ?"_s, cnARC04LU, nullptr, {dp133});
    if (!qualifica)
        return qualifica.esito();
    if (!qualifica->vuoto()) {
        QualificaLU = Campo(*qualifica, u"Descrizione"_s, esito).toString();
        if (Vb::Val(dp133) == 4)
            QualificaLU = QualificaLU.left(11) + u'.';
    }
    auto livello = GetADOrs(u"SELECT * FROM TabTrascodifica WHERE IDli = ?"_s, cnARC04LU, nullptr,
                            {ValoreCodiceDP(134)});
    if (!livello)
        return livello.esito();
    if (!livello->vuoto())
        QualificaLU += u' ' + Campo(*livello, u"deli"_s, esito).toString();
    if (Vb::Val(ValoreCodiceDP(129)) != 0)
        QualificaLU += u" (C.F.)"_s;
    if (ValoreCodiceDP(138) == u"A"_s)
        QualificaLU += u" (App.)"_s;
    if (ValoreCodiceDP(158) == u"1"_s)
        QualificaLU += u" (Ex App.)"_s;

    MailLU.clear();
    IndirizzoLU = Campo(rsAnaErogLU, u"Indi"_s, esito).toString().trimmed();
    ComuneLU = Campo(rsAnaErogLU, u"Comu"_s, esito).toString().trimmed();
    const bool conMail = !ValoreCodiceDP(121).trimmed().isEmpty();
    const double filiale = ValoreNumDP(468);
    if (filiale != 0) {
        auto rs = GetADOrs(u"SELECT * FROM TabFiliali WHERE Codice = ?"_s, cnARC04LU, nullptr,
                           {static_cast<qint64>(std::floor(filiale))});
        if (!rs)
            return rs.esito();
        if (!rs->vuoto()) {
            if (conMail)
                MailLU = Campo(*rs, u"Mail"_s, esito).toString().trimmed();
            IndirizzoLU = Campo(*rs, u"Indi"_s, esito).toString().trimmed();
            ComuneLU = Campo(*rs, u"Comu"_s, esito).toString().trimmed();
        }
    } else if (conMail) {
        MailLU = Campo(rsAnaErogLU, u"Mail"_s, esito).toString().trimmed();
    }
    if (MailLU.size() > 2)
        MailLU = MailLU.left(MailLU.size() - 2).trimmed() + u' ' + MailLU.right(2);
    return esito;
}

// --- Sheet ---------------------------------------------------------------------------------------------------

bool CEDLibroUnico::PrintPresenzeCorpo()
{
    const QString modello =
        QDir(Stampa::CartellaModelli()).filePath(ModelloPresenze01 ? u"Presenze01.Lay"_s : u"Presenze02.Lay"_s);
    lavoro_.MargineSx = 2;
    lavoro_.MargineSup = 1;
    lavoro_.RigaIniziale = 1;

    Esito esito;
    const int codErog = Campo(rsAnaErogLU, u"Codice"_s, esito).toInt();
    const qint64 codDip = Campo(rsAnaDPLU, u"CodDipendente"_s, esito).toLongLong();
    if (!esito) {
        MostraErrore(0, esito.errore(), Percipiente());
        return true;
    }
    const QString archivio = PercorsoArchivio(codErog, 9);
    // Only a name with nothing at it is a missing archive: anything else there is refused below by its opening.
    if (!Esiste(archivio) && PermessiCondivisi::CausaFileInutilizzabile(archivio).isEmpty()) {
        // Said once for the employer: every worker of his would meet the same missing file.
        if (!archivioMancanteSegnalato_.contains(codErog)) {
            archivioMancanteSegnalato_.insert(codErog);
            Servizi::messaggi().mostra({u"File Gestione presenze Libro unico non presente: "_s
                                            + QDir::toNativeSeparators(archivio),
                                        {}, Servizi::Pulsanti::Ok, Servizi::Icona::Critico});
        }
        return true;
    }
    // Any read of his archives that fails refuses the employer, said once whichever read it was.
    const auto rifiuta = [&](const Errore& errore, bool percipiente = true) {
        RifiutaErogante(errore, percipiente);
        return true;
    };
    if (rifiutati_.contains(codErog))
        return true;
    if (Esito e = ControllaArchivioPresenze(archivio); !e)
        return rifiuta(e.errore(), false);
    Errore apertura;
    cnARC09LU = ApriConnessione(archivio, &apertura);
    if (!cnARC09LU.aperta() && LetturaFallita(apertura))
        return rifiuta(apertura, false);
    if (!cnARC09LU.aperta()) {
        // The opening's own box says why (closed to the account), once: every other worker of the employer would
        // meet the same file.
        cnARC09LU = GetADOcn(archivio);
        if (!cnARC09LU.aperta()) {
            rifiutati_.insert(codErog);
            archivioMancanteSegnalato_.insert(codErog);
            return true;
        }
    }
    struct Chiudi {
        Connessione& cn;
        ~Chiudi() { cn = Connessione(); }
    } chiudi{cnARC09LU};

    auto causali = GetADOrs(u"SELECT * FROM TabCauPre ORDER BY Codi"_s, cnARC04LU);
    auto presenze = causali ? GetADOrs(u"SELECT * FROM GesPresenzeLU WHERE Peri = ? AND CodDipendente = ? "
                                       u"AND (tVMor > 0 OR tVMgg > 0)"_s,
                                       cnARC09LU, nullptr, {ChiavePeriodo(), codDip})
                            : Risultato<Recordset>(causali.esito());
    if (!presenze && LetturaFallita(presenze.esito().errore()))
        return rifiuta(presenze.esito().errore());
    if (!presenze) {
        MostraErrore(0, presenze.esito().errore(), Percipiente());
        return true;
    }
    if (causali->vuoto() || presenze->vuoto())
        return true;

    // The printable reasons with attendance, in code order: the attendance row of each.
    QList<int> righe;
    QHash<int, TotaliCausale<double>> totali;
    int senzaNulla = 0;
    const QDate primo = PrimoGiorno();
    const int giorni = primo.isValid() ? GiorniMese(primo.month(), primo.year()) : 31;
    for (int r = 0; r < causali->conteggio(); ++r) {
        const QString stampa = Campo(*causali, r, u"Stampa"_s, esito).toString();
        const Valore codice = Campo(*causali, r, u"Codi"_s, esito);
        if (!esito)
            break;
        if (!stampa.trimmed().isEmpty())
            continue;
        if (!presenze->trova(u"Codi"_s, codice))
            continue;
        const int riga = presenze->posizione();
        // A cell stored past the month's end (April's 31st, kept from before the imports refused it) is no day of
        // the sheet, and the totals stored with it would not agree with the days printed: when such a cell counts,
        // the totals are counted again from the month's days, and a line left with nothing is not printed.
        DatiCausale regole;
        regole.Vmor = ValoreNonNullo(Campo(*causali, r, u"Vmor"_s, esito), 0).toInt();
        regole.Vmgg = ValoreNonNullo(Campo(*causali, r, u"Vmgg"_s, esito), 0).toInt();
        regole.CaGG = ValoreNonNullo(Campo(*causali, r, u"CaGG"_s, esito)).toString().trimmed();
        regole.Ope = ValoreNonNullo(Campo(*causali, r, u"Ope"_s, esito)).toString().trimmed();
        const auto conta = [&](int da, int a) {
            TotaliCausale<double> t;
            for (int g = da; g <= a; ++g) {
                const Valore cella = Campo(*presenze, riga, u"g%1"_s.arg(g, 2, 10, QLatin1Char('0')), esito);
                Totalizza(regole, cella.toString().trimmed(), t);
            }
            return t;
        };
        if (const TotaliCausale<double> oltre = conta(giorni + 1, 31); oltre.ore != 0 || oltre.giorni != 0) {
            const TotaliCausale<double> t = conta(1, giorni);
            if (!esito)
                break;
            if (t.ore <= 0 && t.giorni <= 0) {
                ++senzaNulla;
                continue;
            }
            totali.insert(riga, t);
        }
        if (!esito)
            break;
        righe.append(riga);
    }
    if (!esito) {
        MostraErrore(0, esito.errore(), Percipiente());
        return true;
    }
    // As when no row had a total: no sheet.
    if (senzaNulla == presenze->conteggio())
        return true;

    // The records of numbered sheets are kept only with their sheets: until the sheet is whole they stay in a
    // transaction, and its numbers are given back when it is not kept.
    std::optional<Transazione> numerati;
    const qint32 primoNumero = Numerazione->NumCedLU;
    if (Numerazione->Attiva())
        numerati.emplace(cnTMP);
    struct Restituisci {
        CEDLibroUnico& lu;
        qint32 numero;
        bool tenuto = false;
        ~Restituisci()
        {
            if (!tenuto)
                lu.Numerazione->NumCedLU = numero;
        }
    } restituisci{*this, primoNumero};
    erroreMemoNumCed_.reset();

    // A failed sheet is cut back to where it began, after its box, so that no half page reaches the preview; a page
    // file that cannot be cut back ends the run (`avanti` false) after its own box.
    lavoro_.ChiudiFileStampa();
    const qint64 inizio = QFileInfo(lavoro_.FileStampa).size();
    const auto taglia = [&](bool avanti) { return TagliaFileStampa(inizio) && avanti; };
    struct FineFogli {
        std::optional<QSet<qint64>>& causali;
        ~FineFogli() { causali.reset(); }
    } fineFogli{causaliFoglio_};
    for (qsizetype da = 0; da == 0 || da < righe.size(); da += RighePerPagina) {
        causaliFoglio_.emplace();
        for (const int r : righe.mid(da, RighePerPagina))
            causaliFoglio_->insert(Campo(*presenze, r, u"Codi"_s, esito).toLongLong());
        if (!lavoro_.AccodaModello(modello))
            return true;   // the job stops with the engine's message
        if (Esito e = PrintPresenzeTesta(); !e) {
            if (erroreMemoNumCed_) {
                MostraErrore(0, *erroreMemoNumCed_, u"MemoNumCed of aStLibroUnico"_s);
                return taglia(false);
            }
            if (LetturaFallita(e.errore()))
                return taglia(rifiuta(e.errore()));
            Servizi::messaggi().semplice(
                u"Error %1 (%2) in procedure PrintPresenzeTesta of Modulo CEDLibroUnico\n%3"_s.arg(e.errore().numero)
                    .arg(TestoErroreSqlite(e.errore(), FormaErrore::Descrizione), Percipiente()));
            return taglia(true);
        }
        if (Esito e = PaginaPresenze(*presenze, righe.mid(da, RighePerPagina), totali); !e) {
            MostraErrore(0, e.errore(), Percipiente());
            return taglia(true);
        }
        StampaAutorizzazione();
        lavoro_.FinePagina();
        if (lavoro_.fallito())
            return true;
    }
    if (numerati && numerati->iniziata()) {
        if (Esito e = numerati->commit(); !e) {
            MostraErrore(0, e.errore(), u"MemoNumCed of aStLibroUnico"_s);
            return taglia(false);
        }
    }
    restituisci.tenuto = true;
    return true;
}

void CEDLibroUnico::RifiutaErogante(const Errore& errore, bool percipiente)
{
    rifiutati_.insert(CodErogLU);
    if (archivioMancanteSegnalato_.contains(CodErogLU))
        return;
    archivioMancanteSegnalato_.insert(CodErogLU);
    // Damage is said in the words of the employer's archive it lies in; another file's (the work database) as it is.
    const QString erogante = Vb::Format(CodErogLU, u"000"_s);
    const bool suo = QFileInfo(errore.archivio).fileName().startsWith(erogante + u"ARC"_s, Qt::CaseInsensitive);
    const Errore detto = suo ? DannoArchivio(errore, errore.archivio) : errore;
    // An attendance archive in its own words, which say it is neither read nor written, with its ways out.
    if (detto.numero == ErrorePresenzeDanneggiate) {
        Servizi::messaggi().errore(detto.descrizione);
        return;
    }
    QStringList righe;
    if (percipiente)
        righe << Percipiente();
    // The file is named once: here only when the failure's own words do not name it.
    const QString file = QFileInfo(detto.archivio).fileName();
    if (!file.isEmpty() && !TestoMostraErrore(0, detto).contains(file, Qt::CaseInsensitive))
        righe << u"Non è stato possibile leggere l'archivio %1: nessun foglio dell'erogante %2 viene stampato."_s.arg(
            file, erogante);
    else
        righe << u"Nessun foglio dell'erogante %1 viene stampato."_s.arg(erogante);
    MostraErrore(0, detto, righe.join(u'\n'));
}

bool CEDLibroUnico::TagliaFileStampa(qint64 dimensione) { return lavoro_.TagliaFileStampa(dimensione); }

CEDLibroUnico::InizioErogante CEDLibroUnico::IniziaErogante()
{
    lavoro_.ChiudiFileStampa();
    return {QFileInfo(lavoro_.FileStampa).size(), Numerazione->NumCedLU, Numerazione->RiepilogoNumerazione};
}

Esito CEDLibroUnico::RitiraErogante(const InizioErogante& inizio)
{
    NumerazioneLibroUnico& n = *Numerazione;
    if (n.NumCedLU == inizio.numero)
        return {};
    // The numbered book keeps no gap: the next employer's sheets take the numbers these took.
    if (!cnTMP.aperta())
        return Esito::errore(u"Database di lavoro non aperto"_s, 91);
    if (Esito e = cnTMP.esegui(u"DELETE FROM RiepINAILNewtmp WHERE Codice = ? AND NumCed >= ? AND NumCed < ?"_s,
                               {static_cast<qint32>(CodErogLU), inizio.numero, n.NumCedLU});
        !e)
        return e;
    n.NumCedLU = inizio.numero;
    n.RiepilogoNumerazione = inizio.riepilogo;
    return {};
}

Esito CEDLibroUnico::PaginaPresenze(const Recordset& presenze, const QList<int>& righe,
                                    const QHash<int, TotaliCausale<double>>& totali)
{
    const float m = lavoro_.MargineSx;
    const float base = lavoro_.MargineSup + 3.5;
    const QDate primo = PrimoGiorno();
    const int giorni = GiorniMese(primo.month(), primo.year());
    Esito esito;
    int n = 0;
    for (const int r : righe) {
        ++n;
        const float riga = base + 0.8 * n;
        const QString codice = Campo(presenze, r, u"Codi"_s, esito).toString();
        QList<Valore> valori;
        for (int ch = 1; ch <= 33; ++ch) {
            if (ch <= 31)
                valori.append(ch <= giorni ? Campo(presenze, r, u"g%1"_s.arg(ch, 2, 10, QLatin1Char('0')), esito)
                                           : Valore());
            else if (const auto t = totali.constFind(r); t != totali.cend())
                valori.append(Valore(ch == 32 ? t->ore : t->giorni));
            else
                valori.append(Campo(presenze, r, ch == 32 ? u"tVMor"_s : u"tVMgg"_s, esito));
        }
        if (!esito)
            return esito;
        lavoro_.PrintInDx(m + 6, riga, codice, Courier, DimensioneValori, 0);
        for (int ch = 1; ch <= 33; ++ch) {
            const Valore& v = valori.at(ch - 1);
            double numero = 0;
            bool numerico = v.isNumero() || !v.presente();
            if (numerico)
                numero = v.toDouble();
            else {
                // As the totals count them: "8," and ",5" are hours too.
                numero = Vb::NumeroItaliano(v.toString(), &numerico, Vb::FormaNumero::VirgolaAlMargine);
            }
            // Every value stays inside its column, on the line's baseline: one that does not fit takes a smaller
            // size, never other digits.
            if (numerico) {
                if (numero == 0)
                    continue;
                const float inizio = ch == 32 ? m + 101.6f : ch == 33 ? m + 105.6f : m + InizioGiorno + LarghezzaGiorno * ch;
                const float fine = ch == 32 ? m + 105.5f : ch == 33 ? m + 109.5f : m + 8.5f + LarghezzaGiorno * ch;
                const QString testo = Vb::Format(numero, u"0.00"_s);
                const short d = DimensioneCheEntra(testo, Courier, DimensioneValori, false,
                                                   (fine - inizio - Spazio) * TwipColonna);
                lavoro_.PrintInDx(fine, RigaStessaLinea(riga, Courier, d, DimensioneValori, false), testo, Courier, d, 0);
            } else if (!v.toString().trimmed().isEmpty()) {
                const QString testo = v.toString();
                const short d = DimensioneCheEntra(Stampa::UnaRiga(testo), Courier, DimensioneValori, false,
                                                   (LarghezzaGiorno - 2 * Spazio) * TwipColonna);
                lavoro_.PrintInCen(m + 7 + LarghezzaGiorno * ch, RigaStessaLinea(riga, Courier, d, DimensioneValori, false),
                                   testo, Courier, d, 0);
            }
        }
    }
    return {};
}

// --- Header --------------------------------------------------------------------------------------------------

Esito CEDLibroUnico::PrintPresenzeTesta()
{
    // Written while the margin is still the body's 2.
    if (Numerazione->Attiva())
        if (Esito e = BloccoNumerazione(); !e)
            return e;
    lavoro_.MargineSx = 3;
    lavoro_.MargineSup = 3.2f;
    const float m = lavoro_.MargineSx;
    const short dim = CarattereTestata;
    const short b = Grassetto(GrassettoTestata);

    Esito esito;
    const QString rags = Campo(rsAnaErogLU, u"rags"_s, esito).toString();
    const QString picf = Campo(rsAnaErogLU, u"Picf"_s, esito).toString();
    const double codErog = Campo(rsAnaErogLU, u"Codice"_s, esito).toDouble();
    const QString cogd = Campo(rsAnaDPLU, u"cogd"_s, esito).toString();
    const QString nomd = Campo(rsAnaDPLU, u"nomd"_s, esito).toString();
    const QString cofi = Campo(rsAnaDPLU, u"cofi"_s, esito).toString();
    const qint64 codDip = Campo(rsAnaDPLU, u"CodDipendente"_s, esito).toLongLong();
    if (!esito)
        return esito;

    // Each text at the foot of its band, at the header size when it fits the band and the room before the next
    // label (or after the one before, for a text that ends at a column), else at the largest size that does.
    const auto testata = [&](const Fascia& fascia, float x, float limite, const QString& testo, bool destra) {
        const double altezza = (fascia.basso - fascia.alto - 2 * DistanzaRegola) * TwipRiga;
        const double larghezza = std::abs(limite - x) * TwipColonna;
        short d = dim;
        QSizeF misura;
        for (;; --d) {
            misura = CaratteriStampa::Misura(FontStampa{Courier, static_cast<float>(d), GrassettoTestata}, testo);
            if (d <= DimensioneMinima || (misura.height() <= altezza && misura.width() <= larghezza))
                break;
        }
        // At the foot of the band, rounded up the page: the room left below grows by less than a hundredth.
        const float y = Centesimi(fascia.basso - DistanzaRegola - misura.height() / TwipRiga, true);
        if (destra)
            lavoro_.PrintInDx(x, y, testo, Courier, d, b);
        else
            lavoro_.PrintInSx(x, y, testo, Courier, d, b);
    };
    // The labels of the models start at columns 40.5, 60.8, 89.5 and 104 and end before 106.2; a text keeps half
    // a column from them.
    testata(FasciaDitta, m + 5.75f, 40.0f, Troncato(rags, dim, GrassettoTestata, 62), false);
    testata(FasciaDitta, m + 40.25f, 60.3f, picf, false);
    testata(FasciaDitta, m + 61.25f, 103.5f, Troncato(IndirizzoLU + u' ' + ComuneLU, dim, GrassettoTestata, 70), false);
    testata(FasciaDitta, m + 109.5f, 106.7f, Vb::Format(codErog, u"00000"_s), true);

    testata(FasciaLavoratore, m + 8.75f, 40.0f, Troncato(cogd + u' ' + nomd, dim, GrassettoTestata, 62), false);
    testata(FasciaLavoratore, m + 40.25f, 60.3f, cofi, false);
    testata(FasciaLavoratore, m + 62.25f, 89.0f, QualificaLU.left(26), false);
    testata(FasciaLavoratore, m + 90.25f, 103.5f, MailLU.left(8), false);
    testata(FasciaLavoratore, m + 109.5f, 106.7f, Vb::Format(CodDipLU, u"00000"_s), true);

    testata(FasciaMese, m + 52.25f, 112.7f, Vb::Format(PrimoGiorno(), u"mmmm yyyy"_s).toUpper(), false);

    float riga = 6.7f;
    return StampaGrigliaCausali(riga, cnARC04LU, true, static_cast<qint32>(codDip), causaliFoglio_ ? &*causaliFoglio_ : nullptr);
}

// --- Weekday row and legend ----------------------------------------------------------------------------------

void CEDLibroUnico::StampaIntestazioneGiorni(const QDate& primo)
{
    lavoro_.MargineSx = 3;
    lavoro_.MargineSup = 3.2f;
    const float m = lavoro_.MargineSx;
    const int giorni = primo.isValid() ? GiorniMese(primo.month(), primo.year()) : 31;
    for (int d = 1; d <= 31; ++d) {
        const float centro = m + CentroGiorno + LarghezzaGiorno * d;
        // A day the month does not have shows the filler alone: no number that could be read as a day.
        if (d > giorni) {
            lavoro_.PrintInCen(centro, RigaNomiGiorni, u"===="_s, Arial, 6, 0);
            continue;
        }
        if (!primo.isValid()) {
            lavoro_.PrintInCen(centro, RigaNumeriGiorni, QString::number(d), Arial, 6, 0);
            continue;
        }
        const QDate giorno = primo.addDays(d - 1);
        const QString nome = Vb::Format(giorno, u"ddd"_s).left(2);
        const bool festivo = giorno.dayOfWeek() == 7 || IsFestivo(giorno);
        lavoro_.PrintInCen(centro, RigaNumeriGiorni, QString::number(d), Arial, 6, Grassetto(festivo));
        lavoro_.PrintInCen(centro, RigaNomiGiorni, festivo ? nome.toUpper() : nome.toLower(), Arial, 6,
                           Grassetto(festivo));
    }
}

Esito CEDLibroUnico::StampaGrigliaCausali(float& riga, const Connessione& cn, bool intestazioneGiorni,
                                          qint32 codDipendente, const QSet<qint64>* causaliFoglio)
{
    lavoro_.MargineSx = 3;
    lavoro_.MargineSup = 3.2f;
    const float m = lavoro_.MargineSx;

    if (intestazioneGiorni)
        StampaIntestazioneGiorni(PrimoGiorno());
    riga = riga + 1;

    auto causali = GetADOrs(u"SELECT * FROM TabCauPre ORDER BY Codi"_s, cn);
    if (!causali)
        return causali.esito();
    if (causali->vuoto())
        return {};

    // The reasons of the worker's attendance in the period.
    QSet<qint64> conPresenze;
    if (codDipendente >= 1) {
        auto rs = GetADOrs(u"SELECT Codi FROM GesPresenzeLU WHERE Peri = ? AND CodDipendente = ? "
                           u"AND (tVMor > 0 OR tVMgg > 0)"_s,
                           cnARC09LU, nullptr, {ChiavePeriodo(), codDipendente});
        if (!rs)
            return rs.esito();
        for (int r = 0; r < rs->conteggio(); ++r)
            conPresenze.insert(rs->valore(r, 0).toLongLong());
    }

    float c = 6;
    riga = riga + 29.4;
    int i = 1;
    int voci = 0;
    Esito esito;
    // Only the entries written take a slot: a reason kept off the sheet leaves room for the next one.
    for (int r = 0; r < causali->conteggio() && voci < VociLegenda; ++r) {
        const Valore codice = Campo(*causali, r, u"Codi"_s, esito);
        const QString stampa = Campo(*causali, r, u"Stampa"_s, esito).toString();
        const QString descrizione = Campo(*causali, r, u"Caus"_s, esito).toString().trimmed();
        if (!esito)
            return esito;
        const bool qualifica = (codDipendente < 1 || conPresenze.contains(codice.toLongLong()))
                               && (!causaliFoglio || causaliFoglio->contains(codice.toLongLong()));
        if (!qualifica || !stampa.trimmed().isEmpty())
            continue;
        lavoro_.PrintInDx(m + c, riga + 0.8 * i, codice.toString(), Courier, 7, 0);
        lavoro_.PrintInSx(m + c + 1, riga + 0.8 * i, descrizione, Courier, 7, 0);
        ++i;
        if (i > 9) {
            i = 1;
            c = c + 26.5;
        }
        ++voci;
    }
    return {};
}

// --- Footer --------------------------------------------------------------------------------------------------

void CEDLibroUnico::StampaAutorizzazione()
{
    lavoro_.PrintInSx(lavoro_.MargineSx + 3, 45, Autorizzazioni.Testo(), Courier, 8, 0);
}
