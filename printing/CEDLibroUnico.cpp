#include "printing/CEDLibroUnico.h"

#include "printing/LavoroStampa.h"

#include "data/Utilita.h"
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

AutorizzazioniLibroUnico AutorizzazioniLibroUnico::Leggi()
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
    if (!Esiste(archivio)) {
        // Said once for the employer: every worker of his would meet the same missing file.
        if (!archivioMancanteSegnalato_.contains(codErog)) {
            archivioMancanteSegnalato_.insert(codErog);
            Servizi::messaggi().mostra({u"File Gestione presenze Libro unico non presente: "_s
                                            + QDir::toNativeSeparators(archivio),
                                        {}, Servizi::Pulsanti::Ok, Servizi::Icona::Critico});
        }
        return true;
    }
    cnARC09LU = GetADOcn(archivio);
    if (!cnARC09LU.aperta())
        return true;
    struct Chiudi {
        Connessione& cn;
        ~Chiudi() { cn = Connessione(); }
    } chiudi{cnARC09LU};

    auto causali = GetADOrs(u"SELECT * FROM TabCauPre ORDER BY Codi"_s, cnARC04LU);
    auto presenze = causali ? GetADOrs(u"SELECT * FROM GesPresenzeLU WHERE Peri = ? AND CodDipendente = ? "
                                       u"AND (tVMor > 0 OR tVMgg > 0)"_s,
                                       cnARC09LU, nullptr, {ChiavePeriodo(), codDip})
                            : Risultato<Recordset>(causali.esito());
    if (!presenze) {
        MostraErrore(0, presenze.esito().errore(), Percipiente());
        return true;
    }
    if (causali->vuoto() || presenze->vuoto())
        return true;

    // The printable reasons with attendance, in code order: the attendance row of each.
    QList<int> righe;
    for (int r = 0; r < causali->conteggio(); ++r) {
        const QString stampa = Campo(*causali, r, u"Stampa"_s, esito).toString();
        const Valore codice = Campo(*causali, r, u"Codi"_s, esito);
        if (!esito)
            break;
        if (!stampa.trimmed().isEmpty())
            continue;
        if (presenze->trova(u"Codi"_s, codice))
            righe.append(presenze->posizione());
    }
    if (!esito) {
        MostraErrore(0, esito.errore(), Percipiente());
        return true;
    }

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

    // A failed sheet is cut back to where it began, so that no half page reaches the preview.
    lavoro_.ChiudiFileStampa();
    const qint64 inizio = QFileInfo(lavoro_.FileStampa).size();
    const auto taglia = [&] {
        lavoro_.ChiudiFileStampa();
        QFile file(lavoro_.FileStampa);
        if (file.exists())
            file.resize(inizio);
    };
    for (qsizetype da = 0; da == 0 || da < righe.size(); da += RighePerPagina) {
        if (!lavoro_.AccodaModello(modello))
            return true;   // the job stops with the engine's message
        if (Esito e = PrintPresenzeTesta(); !e) {
            taglia();
            if (erroreMemoNumCed_) {
                MostraErrore(0, *erroreMemoNumCed_, u"MemoNumCed of aStLibroUnico"_s);
                return false;
            }
            Servizi::messaggi().semplice(
                u"Error %1 (%2) in procedure PrintPresenzeTesta of Modulo CEDLibroUnico\n%3"_s.arg(e.errore().numero)
                    .arg(e.errore().descrizione, Percipiente()));
            return true;
        }
        if (Esito e = PaginaPresenze(*presenze, righe.mid(da, RighePerPagina)); !e) {
            taglia();
            MostraErrore(0, e.errore(), Percipiente());
            return true;
        }
        StampaAutorizzazione();
        lavoro_.FinePagina();
        if (lavoro_.fallito())
            return true;
    }
    if (numerati && numerati->iniziata()) {
        if (Esito e = numerati->commit(); !e) {
            taglia();
            MostraErrore(0, e.errore(), u"MemoNumCed of aStLibroUnico"_s);
            return false;
        }
    }
    restituisci.tenuto = true;
    return true;
}

Esito CEDLibroUnico::PaginaPresenze(const Recordset& presenze, const QList<int>& righe)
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
            else
                valori.append(Campo(presenze, r, ch == 32 ? u"tVMor"_s : u"tVMgg"_s, esito));
        }
        if (!esito)
            return esito;
        lavoro_.PrintInDx(m + 6, riga, codice, Courier, 7, 0);
        for (int ch = 1; ch <= 33; ++ch) {
            const Valore& v = valori.at(ch - 1);
            double numero = 0;
            bool numerico = v.isNumero() || !v.presente();
            if (numerico)
                numero = v.toDouble();
            else if (Vb::IsNumeroItaliano(v.toString())) {
                numerico = true;
                numero = Vb::NumeroItaliano(v.toString());
            }
            if (numerico) {
                if (numero == 0)
                    continue;
                const float x = ch == 32 ? m + 105.5 : ch == 33 ? m + 109.5 : m + 8.5 + 3 * ch;
                lavoro_.PrintInDx(x, riga, Vb::Format(numero, u"0.00"_s), Courier, 7, 0);
            } else if (!v.toString().trimmed().isEmpty()) {
                lavoro_.PrintInCen(m + 7 + 3 * ch, riga, v.toString(), Courier, 7, 0);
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

    lavoro_.PrintInSxTroncato(m + 5.75, 3.2f, rags, Courier, dim, 62, b);
    lavoro_.PrintInSx(m + 40.25, 3.2f, picf, Courier, dim, b);
    lavoro_.PrintInSxTroncato(m + 61.25, 3.2f, IndirizzoLU + u' ' + ComuneLU, Courier, dim, 70, b);
    lavoro_.PrintInDx(m + 109.5, 3.2f, Vb::Format(codErog, u"00000"_s), Courier, dim, b);

    lavoro_.PrintInSxTroncato(m + 8.75, 4.2f, cogd + u' ' + nomd, Courier, dim, 62, b);
    lavoro_.PrintInSx(m + 40.25, 4.2f, cofi, Courier, dim, b);
    lavoro_.PrintInSx(m + 62.25, 4.2f, QualificaLU.left(26), Courier, dim, b);
    lavoro_.PrintInSx(m + 90.25, 4.2f, MailLU.left(8), Courier, dim, b);
    lavoro_.PrintInDx(m + 109.5, 4.2f, Vb::Format(CodDipLU, u"00000"_s), Courier, dim, b);

    lavoro_.PrintInSx(m + 52.25, 5.6f, Vb::Format(PrimoGiorno(), u"mmmm yyyy"_s).toUpper(), Courier, dim, b);

    float riga = 6.7f;
    return StampaGrigliaCausali(riga, cnARC04LU, true, static_cast<qint32>(codDip));
}

// --- Weekday row and legend ----------------------------------------------------------------------------------

Esito CEDLibroUnico::StampaGrigliaCausali(float& riga, const Connessione& cn, bool intestazioneGiorni,
                                          qint32 codDipendente)
{
    lavoro_.MargineSx = 3;
    lavoro_.MargineSup = 3.2f;
    const float m = lavoro_.MargineSx;

    if (intestazioneGiorni) {
        const QDate primo = PrimoGiorno();
        for (int i = 1; i <= 31; ++i) {
            const QDate giorno = primo.addDays(i - 1);
            const QString nome = Vb::Format(giorno, u"ddd"_s).left(2);
            const bool festivo = giorno.dayOfWeek() == 7 || IsFestivo(giorno);
            lavoro_.PrintInSx(m + 5.7 + 3 * i, riga, festivo ? nome.toUpper() : nome.toLower(), Arial, 6,
                              Grassetto(festivo));
            if (giorno.addDays(1).month() != giorno.month()) {
                for (int j = i + 1; j <= 31; ++j)
                    lavoro_.PrintInSx(m + 5.8 + 3 * j, riga, u"===="_s, Arial, 6, 0);
                break;
            }
        }
    }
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
        const bool qualifica = codDipendente < 1 || conPresenze.contains(codice.toLongLong());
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
