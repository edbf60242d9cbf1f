#include "attendance/LettoriTracciati.h"

#include "data/Utilita.h"
#include "platform/Vb.h"

using namespace Qt::StringLiterals;

namespace {

// The width of a day cell of GesPresenzeLU: a longer value would be stored and then refused by the export.
constexpr int LarghezzaCella = 5;

LetturaRecord errato(const QString& campo)
{
    LetturaRecord l;
    l.stato = LetturaRecord::Stato::Errato;
    l.campo = campo;
    return l;
}

LetturaRecord incompleto() { return errato(u"lunghezza del record"_s); }

// The day of a date's two characters, 0 unless they are two digits from 01 to 31: the day names a column.
int giornoDi(const QString& dueCifre)
{
    const auto cifra = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (dueCifre.size() != 2 || !cifra(dueCifre.at(0)) || !cifra(dueCifre.at(1)))
        return 0;
    const int g = dueCifre.toInt();
    return g >= 1 && g <= 31 ? g : 0;
}

// The last day of the month "mm/yyyy". A month that does not read keeps 31: the record is refused for its
// month anyway.
int ultimoGiorno(const ChiavePeriodo& mese) { return GiorniDelPeriodo(mese); }

// Whole hours and hundredths as a day cell: 8 and 50 give "8,50", 0 and 5 give "0,05".
QString testoOre(qint64 ore, qint64 centesimi)
{
    return u"%1,%2"_s.arg(ore).arg(centesimi, 2, 10, QChar(u'0'));
}

} // namespace

std::optional<qint64> NumeroCampo(const QString& campo)
{
    const QString t = campo.trimmed();
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toLongLong();
}

LettoreRecord::LettoreRecord(const QByteArray& record) : testo_(Vb::DaCp1252(record)) {}

namespace {

// A numeric field of a record: its name for the closing box, its text, where its value goes.
struct CampoNumerico {
    QString nome;
    QString testo;
    qint64* valore;
    bool positivo = false;   // must also be greater than zero
};

// Reads the fields in the layout's order; the name of the first that does not read.
std::optional<QString> leggiNumeri(std::initializer_list<CampoNumerico> campi)
{
    for (const CampoNumerico& c : campi) {
        const auto n = NumeroCampo(c.testo);
        if (!n || (c.positivo && *n <= 0))
            return c.nome;
        *c.valore = *n;
    }
    return std::nullopt;
}

// One worker, reason and day: reason 0 skips the record without an error; the day must be a day of the month
// (day 31 of April names a column of the table, but no day).
LetturaRecord recordDelGiorno(qint64 dipendente, qint64 codi, const ChiavePeriodo& mese, const QString& giorno)
{
    LetturaRecord l;
    if (codi <= 0) {
        l.stato = LetturaRecord::Stato::Saltato;
        return l;
    }
    const int g = giornoDi(giorno);
    if (g == 0 || g > ultimoGiorno(mese))
        return errato(u"data"_s);
    l.stato = LetturaRecord::Stato::Letto;
    l.codDipendente = static_cast<qint32>(dipendente);
    l.codi = static_cast<qint32>(codi);
    l.mese = mese;
    l.campoMese = u"data"_s;
    l.celle << CellaImportata{g, QString()};
    return l;
}

} // namespace

// --- Exchange file ---------------------------------------------------------------------------------------------------

LetturaRecord LettoreRecordLU::leggi() const
{
    if (lunghezza() < Lunghezza)
        return incompleto();
    const QString data = this->data();
    qint64 numeroData = 0, dipendente = 0, codi = 0, ore = 0, centesimi = 0;
    if (const auto errore = leggiNumeri({{u"data"_s, data, &numeroData, true},
                                         {u"percipiente"_s, campo(14, 5), &dipendente},
                                         {u"causale"_s, campo(26, 2), &codi},
                                         {u"ore"_s, campo(28, 5), &ore},
                                         {u"centesimi"_s, campo(33, 2), &centesimi}}))
        return errato(*errore);
    LetturaRecord l = recordDelGiorno(dipendente, codi, data.mid(4, 2) + u'/' + data.left(4), data.mid(6, 2));
    if (l.stato != LetturaRecord::Stato::Letto)
        return l;
    if (ore != 0 || centesimi != 0) {
        l.celle[0].testo = testoOre(ore, centesimi);
        if (l.celle[0].testo.size() > LarghezzaCella)
            return errato(u"ore"_s);
    } else if (const QString carattere = campo(19, 7).trimmed(); !carattere.isEmpty()) {
        l.celle[0].testo = carattere.left(LarghezzaCella);
    } else {
        l.celle.clear();   // nothing to write, and no error
    }
    return l;
}

// --- Layout 3 --------------------------------------------------------------------------------------------------------

LetturaRecord LettoreRecordTipo3::leggi() const
{
    const QString data = this->data();
    qint64 dipendente = 0, codi = 0, ore = 0, centesimi = 0, numeroData = 0;
    if (const auto errore = leggiNumeri({{u"percipiente"_s, campo(18, 6), &dipendente},
                                         {u"causale"_s, campo(24, 2), &codi},
                                         {u"ore"_s, campo(33, 2), &ore},
                                         {u"centesimi"_s, campo(35, 2), &centesimi},
                                         {u"data"_s, data, &numeroData, true}}))
        return errato(*errore);
    LetturaRecord l = recordDelGiorno(dipendente, codi, data.mid(2, 2) + u"/20"_s + data.left(2), data.mid(4, 2));
    l.ore = static_cast<double>(ore) + static_cast<double>(centesimi) / 100.0;
    return l;
}

// --- Layout 4 --------------------------------------------------------------------------------------------------------

LetturaRecord LettoreRecordTipo4::leggi() const
{
    if (lunghezza() < Lunghezza - 2)   // the record end is not read
        return incompleto();
    LetturaRecord l;
    l.stato = LetturaRecord::Stato::Letto;

    // The worker's code is looked up as a number: its leading digits without leading zeros.
    const QString dipendente = campo(9, 7).trimmed();
    qsizetype cifre = 0;
    while (cifre < dipendente.size() && dipendente.at(cifre) >= u'0' && dipendente.at(cifre) <= u'9')
        ++cifre;
    if (cifre > 0) {
        QString numero = dipendente.left(cifre);
        while (numero.size() > 1 && numero.startsWith(u'0'))
            numero.remove(0, 1);
        l.dipendenteEsterno = numero;
    }
    l.causaleEsterna = campo(129, 7).trimmed();
    const QString mese = this->mese();
    l.mese = mese.mid(4, 2) + u'/' + mese.left(4);
    l.campoMese = u"mese"_s;

    const int ultimo = ultimoGiorno(l.mese);
    for (int g = 1; g <= 31; ++g) {
        const int inizio = 136 + 6 * (g - 1);
        const QString oreTesto = campo(inizio, 4);
        const QString centesimiTesto = campo(inizio + 4, 2);
        if (oreTesto.trimmed().isEmpty() && centesimiTesto.trimmed().isEmpty())
            continue;
        const QString nomeCampo = u"giorno %1"_s.arg(g, 2, 10, QChar(u'0'));
        const auto ore = NumeroCampo(oreTesto);
        const auto centesimi = NumeroCampo(centesimiTesto);
        if (!ore || !centesimi)
            return errato(nomeCampo);
        if (*ore == 0 && *centesimi == 0)
            continue;
        const QString testo = testoOre(*ore, *centesimi);
        if (testo.size() > LarghezzaCella)
            return errato(nomeCampo);
        // The days of the month are in one record: only the day past its end is refused.
        if (g > ultimo) {
            l.giorniOltreMese << g;
            continue;
        }
        l.celle << CellaImportata{g, testo};
    }
    return l;
}
