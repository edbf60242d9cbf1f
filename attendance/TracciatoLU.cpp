#include "attendance/TracciatoLU.h"

#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "attendance/MainGesPre.h"
#include "data/Database.h"
#include "data/GestioneFiles.h"
#include "data/IstruzioneSqlite.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr long ErroreArgomento = 5;   // VB's "invalid procedure call or argument"
constexpr long ErroreOverflow = 6;
constexpr long ErroreFile = 75;       // VB's "path/file access error"

QString cinqueCifre(qint32 n) { return u"%1"_s.arg(n, 5, 10, QChar(u'0')); }

Esito fuoriCampo(const QString& campo, const QString& valore)
{
    return Esito::errore(u"Il campo %1 (%2) non rientra nel tracciato"_s.arg(campo, valore), ErroreArgomento);
}

QString doveCella(qint32 codDipendente, qint32 codi, int giorno)
{
    return u"percipiente %1, causale %2, giorno %3"_s.arg(cinqueCifre(codDipendente))
        .arg(codi, 2, 10, QChar(u'0'))
        .arg(giorno, 2, 10, QChar(u'0'));
}

bool periodoValido(const QString& periodo, const QString& periodoAAAAMM)
{
    static const QRegularExpression mese(u"^\\d{4}(0[1-9]|1[0-2])$"_s);
    return mese.match(periodoAAAAMM).hasMatch()
           && periodo == periodoAAAAMM.right(2) + u'/' + periodoAAAAMM.left(4);
}

} // namespace

Risultato<QByteArray> TracciatoLU::record() const
{
    if (data.size() != 8 || !std::all_of(data.cbegin(), data.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return fuoriCampo(u"data"_s, data);
    if (codErog < 0 || codErog > 99999)
        return fuoriCampo(u"erogante"_s, QString::number(codErog));
    if (codDipendente < 0 || codDipendente > 99999)
        return fuoriCampo(u"percipiente"_s, QString::number(codDipendente));
    if (codi < 0 || codi > 99)
        return fuoriCampo(u"causale"_s, QString::number(codi));
    if (ore < 0 || ore > 99999)
        return fuoriCampo(u"ore"_s, QString::number(ore));
    if (centesimi.size() != 2)
        return fuoriCampo(u"centesimi"_s, centesimi);
    if (carattere.size() > 1)
        return fuoriCampo(u"carattere"_s, carattere);

    QString testo;
    testo.reserve(Lunghezza);
    testo += data;
    testo += cinqueCifre(codErog);
    testo += cinqueCifre(codDipendente);
    testo += carattere.leftJustified(7, u' ');
    testo += u"%1"_s.arg(codi, 2, 10, QChar(u'0'));
    testo += cinqueCifre(ore);
    testo += centesimi;
    testo += QString(94, u' ');
    testo += u"\r\n"_s;

    bool ok = true;
    QString errore;
    QByteArray byte = Vb::InCp1252(testo, &ok, &errore);
    if (!ok)
        return Esito::errore(errore, ErroreArgomento);
    return byte;
}

QString NomeFileLU(short codErog, const QString& periodoAAAAMM)
{
    return u"%1LU-%2.txt"_s.arg(codErog, 3, 10, QChar(u'0')).arg(periodoAAAAMM);
}

namespace {

// What a day cell writes: nothing, hours in hundredths, or the byte of a reason character.
struct Giorno {
    enum Tipo { Niente, Ore, Carattere } tipo = Niente;
    qint32 centesimi = 0;
    char byte = 0;
};

// The hours of a trimmed cell that reads as a number (nothing for zero), its refusal, or no verdict when the
// cell is no number.
template <typename Testo>
std::optional<Risultato<Giorno>> oreDi(const Testo& testo, qint32 codDipendente, qint32 codi, int giorno)
{
    bool numero = false;
    const double valore = Vb::NumeroItaliano(testo, &numero, Vb::FormaNumero::VirgolaAlMargine);
    if (!numero)
        return std::nullopt;
    if (valore == 0.0)
        return Risultato<Giorno>(Giorno{});
    if (valore < 0.0)
        return Risultato<Giorno>(Esito::errore(u"Valore negativo non esportabile (%1): \"%2\""_s
                                                   .arg(doveCella(codDipendente, codi, giorno), QString(testo)),
                                               ErroreArgomento));
    // Whole hours and hundredths from the same rounded figure, so 7,999 is 8 hours and 00.
    bool ok = false;
    const qint32 centesimi = Vb::CLng(valore * 100.0, &ok);
    if (!ok || centesimi / 100 > 99999)
        return Risultato<Giorno>(Esito::errore(u"Valore troppo grande per il tracciato (%1): \"%2\""_s
                                                   .arg(doveCella(codDipendente, codi, giorno), QString(testo)),
                                               ErroreOverflow));
    return Risultato<Giorno>(Giorno{Giorno::Ore, centesimi, 0});
}

// The verdict of one day cell, or the refusal of a cell that cannot travel. One pass over the text, no copy
// unless it has blanks around it.
Risultato<Giorno> leggiGiorno(const QString& cella, qint32 codDipendente, qint32 codi, int giorno)
{
    qsizetype inizio = 0, fine = cella.size();
    while (inizio < fine && cella.at(inizio).isSpace())
        ++inizio;
    if (inizio == fine)
        return Giorno{};
    while (cella.at(fine - 1).isSpace())
        --fine;
    QString ritagliato;
    if (inizio > 0 || fine < cella.size())
        ritagliato = cella.mid(inizio, fine - inizio);
    const QString& testo = inizio > 0 || fine < cella.size() ? ritagliato : cella;

    if (auto ore = oreDi(testo, codDipendente, codi, giorno))
        return std::move(*ore);
    // Only the first character travels (a whole code point, so that a pair is refused, not split).
    const char16_t primo = testo.at(0).unicode();
    if (primo < 0x80 || (primo >= 0xA0 && primo <= 0xFF))
        return Giorno{Giorno::Carattere, 0, static_cast<char>(primo)};
    const qsizetype lunghezza = testo.at(0).isHighSurrogate() && testo.size() > 1 ? 2 : 1;
    const QString carattere = testo.left(lunghezza);
    bool ok = true;
    const QByteArray byte = Vb::InCp1252(carattere, &ok);
    if (!ok || lunghezza != 1)
        return Esito::errore(u"Carattere non esportabile (%1): \"%2\""_s
                                 .arg(doveCella(codDipendente, codi, giorno), carattere),
                             ErroreArgomento);
    return Giorno{Giorno::Carattere, 0, byte.at(0)};
}

// The same for a cell as the UTF-8 bytes of its text: plain ASCII is read where it lies, anything else as text.
Risultato<Giorno> leggiGiorno(QByteArrayView cella, qint32 codDipendente, qint32 codi, int giorno,
                              QString& appoggio)
{
    if (std::any_of(cella.cbegin(), cella.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        appoggio = QString::fromUtf8(cella);
        return leggiGiorno(appoggio, codDipendente, codi, giorno);
    }
    // One character, as most cells are: a digit is its hours, anything else but a blank its own character.
    if (cella.size() == 1) {
        const char c = cella.at(0);
        if (c >= '0' && c <= '9')
            return c == '0' ? Giorno{} : Giorno{Giorno::Ore, (c - '0') * 100, 0};
        if (c != ' ' && (c < '\t' || c > '\r'))
            return Giorno{Giorno::Carattere, 0, c};
    }
    const auto spazio = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype inizio = 0, fine = cella.size();
    while (inizio < fine && spazio(cella.at(inizio)))
        ++inizio;
    if (inizio == fine)
        return Giorno{};
    while (spazio(cella.at(fine - 1)))
        --fine;
    const QLatin1String testo(cella.constData() + inizio, fine - inizio);
    if (auto ore = oreDi(testo, codDipendente, codi, giorno))
        return std::move(*ore);
    return Giorno{Giorno::Carattere, 0, testo.at(0).toLatin1()};
}

void cifre(char* dove, qint64 numero, int larghezza)
{
    for (int i = larghezza - 1; i >= 0; --i) {
        dove[i] = static_cast<char>('0' + numero % 10);
        numero /= 10;
    }
}

// The records of one row in a fixed byte template: the date's month, employer, worker and reason are placed
// once; each day then puts its day, and its hours or its character, in place.
class ModelloRecord {
public:
    // The fields of `modello`, a record as TracciatoLU::record lays it (blank character, zero hours).
    explicit ModelloRecord(const QByteArray& modello) { std::copy_n(modello.constData(), TracciatoLU::Lunghezza, byte_); }

    void riga(qint32 codDipendente, qint32 codi)
    {
        cifre(byte_ + 13, codDipendente, 5);
        cifre(byte_ + 25, codi, 2);
    }

    // Appends the record of the day to `uscita`.
    void scrivi(int giorno, const Giorno& g, std::vector<char>& uscita) const
    {
        const std::size_t n = uscita.size();
        uscita.resize(n + TracciatoLU::Lunghezza);
        char* r = uscita.data() + n;
        std::copy_n(byte_, TracciatoLU::Lunghezza, r);
        cifre(r + 6, giorno, 2);
        if (g.tipo == Giorno::Carattere) {
            r[18] = g.byte;
            return;
        }
        cifre(r + 27, g.centesimi / 100, 5);
        // The last two characters of the hundredths' decimal text, left-aligned: 5 is "5 ", 105 is "05".
        if (g.centesimi < 10) {
            r[32] = static_cast<char>('0' + g.centesimi);
            r[33] = ' ';
        } else {
            cifre(r + 32, g.centesimi % 100, 2);
        }
    }

private:
    char byte_[TracciatoLU::Lunghezza];
};

} // namespace

Risultato<QByteArray> RecordGiornoLU(short codErog, const QString& periodoAAAAMM, qint32 codDipendente,
                                     qint32 codi, int giorno, const QString& cella)
{
    const auto g = leggiGiorno(cella, codDipendente, codi, giorno);
    if (!g)
        return g.esito();
    if (g->tipo == Giorno::Niente)
        return QByteArray();
    // The fields are checked by the record itself; a day that would not fit makes the date refuse.
    TracciatoLU r;
    r.data = periodoAAAAMM + u"%1"_s.arg(giorno, 2, 10, QChar(u'0'));
    r.codErog = codErog;
    r.codDipendente = codDipendente;
    r.codi = codi;
    const auto modello = r.record();
    if (!modello)
        return modello;
    std::vector<char> uscita;
    ModelloRecord(*modello).scrivi(giorno, *g, uscita);
    return QByteArray(uscita.data(), static_cast<qsizetype>(uscita.size()));
}

namespace {

Esito esporta(const Connessione& cn, const QString& periodo, short codErog, const QString& periodoAAAAMM,
              const QString& percorso, Avanzamento* avanzamento)
{
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly))
        return Esito::errore(file.errorString(), ErroreFile);

    const QStringList colonne = QStringList{u"CodDipendente"_s, u"Codi"_s} + CampiGiorni();
    if (const Esito e = VerificaCampi(cn, u"GesPresenzeLU"_s, colonne); !e)
        return e;

    TracciatoLU base;
    base.data = periodoAAAAMM + u"01"_s;
    base.codErog = codErog;
    const auto modello = base.record();
    if (!modello)
        return modello.esito();
    ModelloRecord record(*modello);

    // Records go out in blocks of 64 KB: a buffer that stays in the processor's cache, written many times over.
    constexpr std::size_t Blocco = 512 * TracciatoLU::Lunghezza;
    std::vector<char> uscita;
    uscita.reserve(Blocco + 31 * TracciatoLU::Lunghezza);
    const auto svuota = [&] {
        const auto n = static_cast<qint64>(uscita.size());
        const bool scritto = n == 0 || file.write(uscita.data(), n) == n;
        uscita.clear();
        return scritto;
    };

    // The cells come as their UTF-8 bytes, straight from SQLite; a cell that is no text (a number of a column
    // without text affinity) as the data layer would read it.
    IstruzioneSqlite righe;
    if (const Esito e = righe.prepara(cn, u"SELECT CodDipendente, Codi, "_s + CampiGiorni().join(u", "_s)
                                              + u" FROM GesPresenzeLU WHERE Peri = ? AND (tVmor <> 0 OR tVmgg <> 0) "
                                                "ORDER BY CodDipendente, Codi"_s);
        !e)
        return e;
    righe.legaTesto(1, periodo);
    const auto codice = [&](int colonna) {
        return righe.tipo(colonna) == IstruzioneSqlite::Tipo::Intero ? righe.intero(colonna)
                                                                      : Valore(righe.valore(colonna)).toLongLong();
    };

    Esito esito;
    QString appoggio;
    const Esito lettura = righe.leggi([&] {
        if (avanzamento)
            avanzamento->incBar(u'E');
        const qint64 dip = codice(0);
        const qint64 codi = codice(1);
        if (dip < 0 || dip > 99999 || codi < 0 || codi > 99) {
            esito = Esito::errore(u"Codici fuori tracciato: percipiente %1, causale %2"_s.arg(dip).arg(codi),
                                  ErroreArgomento);
            return false;
        }
        record.riga(static_cast<qint32>(dip), static_cast<qint32>(codi));
        for (int g = 1; g <= 31; ++g) {
            QByteArrayView byte;
            const IstruzioneSqlite::Tipo tipo = righe.tipoEByte(g + 1, byte);
            if (tipo == IstruzioneSqlite::Tipo::Nullo)
                continue;   // the empty text: nothing
            const auto giorno =
                tipo == IstruzioneSqlite::Tipo::Testo || tipo == IstruzioneSqlite::Tipo::Blob
                    ? leggiGiorno(byte, static_cast<qint32>(dip), static_cast<qint32>(codi), g, appoggio)
                    : leggiGiorno(TestoCella(righe.valore(g + 1), appoggio), static_cast<qint32>(dip),
                                  static_cast<qint32>(codi), g);
            if (!giorno) {
                esito = giorno.esito();
                return false;
            }
            if (giorno->tipo != Giorno::Niente)
                record.scrivi(g, *giorno, uscita);
        }
        if (uscita.size() >= Blocco && !svuota()) {
            esito = Esito::errore(file.errorString(), ErroreFile);
            return false;
        }
        return true;
    });
    if (!lettura)
        return lettura;
    if (!esito)
        return esito;
    if (!svuota() || !file.commit())
        return Esito::errore(file.errorString(), ErroreFile);
    return {};
}

} // namespace

bool EsportaPresenzeLU(short codErog, const QString& periodo, const QString& periodoAAAAMM,
                       const QString& cartella, Avanzamento* avanzamento)
{
    const Clessidra clessidra;
    Connessione cn = GetADOcn(PathARC09, QString());
    bool aperto = false;

    const auto chiudi = [&] {
        if (aperto && avanzamento)
            avanzamento->chiudi();
        cn.chiudi();
    };

    if (!periodoValido(periodo, periodoAAAAMM)) {
        MostraErrore(0, Errore{ErroreArgomento, u"Periodo non valido: %1 (%2)"_s.arg(periodo, periodoAAAAMM)});
        chiudi();
        return false;
    }

    // The count and the rows from one snapshot of the archive.
    Transazione lettura(cn);
    const auto conteggio = GetADOrs(u"SELECT COUNT(*) FROM GesPresenzeLU WHERE Peri = ? AND (tVmor <> 0 OR tVmgg <> 0)"_s,
                                    cn, nullptr, {periodo});
    if (!conteggio) {
        MostraErrore(0, conteggio.esito().errore());
        chiudi();
        return false;
    }
    const qint32 righe = static_cast<qint32>(conteggio->valore(0, 0).toLongLong());
    if (righe == 0) {
        Servizi::messaggi().informazione(u"Nessun dato da esportare!"_s);
        chiudi();
        return false;
    }

    if (avanzamento) {
        avanzamento->init(righe, u"ESPORTAZIONE FILE PRESENZE"_s, AvanzamentoImportazione);
        aperto = true;
    }

    QString destinazione = cartella.trimmed();
    while (destinazione.size() > 1 && (destinazione.endsWith(u'/') || destinazione.endsWith(u'\\')))
        destinazione.chop(1);
    Esito esito;
    QString percorso;
    if (destinazione.isEmpty()) {
        esito = Esito::errore(u"Cartella di destinazione non indicata"_s, ErroreFile);
    } else {
        (void)CreaCartellaSeManca(destinazione);
        percorso = QDir(destinazione).filePath(NomeFileLU(codErog, periodoAAAAMM));
        esito = esporta(cn, periodo, codErog, periodoAAAAMM, percorso, avanzamento);
    }

    if (esito)
        Servizi::messaggi().informazione(
            u"Operazioni eseguite.\nFile generato: "_s + QDir::toNativeSeparators(percorso), u"Esportazione Dati"_s);
    else
        MostraErrore(0, esito.errore());
    chiudi();
    return esito.riuscito();
}

void MenuEsportaPresenze(short codErogante, int mese, int anno, const QString& periodoAAAAMM,
                         Avanzamento* avanzamento)
{
    if (!Servizi::messaggi().domandaSiNo(
            u"Si desidera veramente eseguire l'esportazione?\nI dati esistenti verranno sovrascritti."_s,
            u"Esportazione ad altro Gestione Presenze"_s))
        return;
    const QString cartella = SelezionaCartella(u"0"_s);
    if (cartella.isEmpty())
        return;
    EsportaPresenzeLU(codErogante, ChiaveDelMese(mese, anno), periodoAAAAMM, cartella, avanzamento);
}
