/*
 * Describes the boxes of the employer record form. Each Casella links a box family and index to an
 * AnaErog column, a maximum length and a required flag. Attributo answers the form's per-box
 * questions from this list, and ColonneLette and ColonneModificabili build column lists from it.
 * LeggiErogante reads one employer as texts keyed by column. SalvaErogante writes back only the
 * listed columns that appear in its changes, binds every value and always stamps the user and the
 * day.
 */
#include "masterdata/AnagraficaErogante.h"

#include "platform/Vb.h"

using namespace Qt::StringLiterals;

namespace AnagraficaErogante {

const QList<Casella>& Caselle()
{
    // The list is built once. TrovaCasella returns pointers into it, and those pointers stay valid
    // for the program's life.
    static const QList<Casella> caselle = {
        {u"CF"_s, 0, u"PiCf"_s, 16, true},   {u"CF"_s, 1, u"Piva"_s, 11, false},
        {u"DT"_s, 0, u"dnas"_s, 10, false},
        {u"TM"_s, 0, u"Prna"_s, 2, false},   {u"TM"_s, 1, u"Prov"_s, 2, true},
        {u"TM"_s, 2, u"Prof"_s, 2, true},    {u"TM"_s, 3, u"Prol"_s, 2, true},
        {u"TN"_s, 0, u"Coap"_s, 5, true},    {u"TN"_s, 1, u"Capf"_s, 5, true},
        {u"TN"_s, 2, u"Capl"_s, 5, true},
        {u"TX"_s, 0, u"Rags"_s, 50, true},   {u"TX"_s, 1, u"Debr"_s, 20, true},
        {u"TX"_s, 2, u"Ragn"_s, 30, false},  {u"TX"_s, 3, u"Reno"_s, 30, false},
        {u"TX"_s, 4, u"Cona"_s, 40, false},  {u"TX"_s, 5, u"Indi"_s, 40, true},
        {u"TX"_s, 6, u"Indf"_s, 40, true},   {u"TX"_s, 7, u"Indl"_s, 40, true},
        {u"TX"_s, 8, u"Comu"_s, 40, true},   {u"TX"_s, 9, u"Comf"_s, 40, true},
        {u"TX"_s, 10, u"Coml"_s, 40, true},  {u"TX"_s, 11, u"ntel"_s, 20, false},
        {u"TX"_s, 12, u"nfax"_s, 20, false}, {u"TX"_s, 13, u"emai"_s, 35, false},
        {u"TX"_s, 14, u"s22"_s, 4, true},    {u"TX"_s, 15, u"s31"_s, 4, false},
        {u"TX"_s, 16, u"s32"_s, 4, false},   {u"TX"_s, 17, u"s20"_s, 40, false},
        {u"TX"_s, 18, u"vasl"_s, 10, false}};
    return caselle;
}

const Casella* TrovaCasella(const QString& famiglia, int indice)
{
    // A linear search that returns the first match, or nullptr when the family and index match no
    // box.
    for (const Casella& c : Caselle())
        if (c.famiglia == famiglia && c.indice == indice)
            return &c;
    return nullptr;
}

QVariant Attributo(const QString& famiglia, int indice, int attributo)
{
    const Casella* c = TrovaCasella(famiglia, indice);
    // Attribute 0 is the required flag for every family, and an unknown box reads as not required.
    if (attributo == 0)
        return c && c->obbligatoria;
    if (famiglia == u"DT"_s)
        return attributo == 1 ? QVariant(false) : QVariant(0);
    // A length is given only for TM 0-3 and TN 0-2: ("TN", 1, 1) gives 5, while ("TM", 4, 1) gives
    // 0.
    if ((famiglia == u"TM"_s || famiglia == u"TN"_s) && attributo == 1) {
        const int ultimo = famiglia == u"TM"_s ? 3 : 2;
        return c && indice <= ultimo ? c->lunghezza : 0;
    }
    // Every other attribute, including the TX lengths, reads as 0.
    return 0;
}

QStringList ColonneLette()
{
    QStringList colonne;
    for (const Casella& c : Caselle())
        colonne << c.colonna;
    // The columns come in the list's order, followed by ColonnaSesso and ColonnaTracciato.
    return colonne << ColonnaSesso << ColonnaTracciato;
}

QStringList ColonneModificabili()
{
    QStringList colonne = ColonneLette();
    // removeOne drops only the first occurrence of ColonnaVersione.
    colonne.removeOne(ColonnaVersione);
    return colonne;
}

int OpzioneTracciato(const QString& testo)
{
    bool ok = false;
    const double valore = testo.trimmed().toDouble(&ok);
    // For example, "3" gives 3 and " 4.0 " gives 4, while "2.5", "7" and "abc" all give 0.
    if (!ok || valore != static_cast<int>(valore))
        return 0;
    const int opzione = static_cast<int>(valore);
    return opzione >= 1 && opzione <= 6 ? opzione : 0;
}

Risultato<std::optional<QHash<QString, QString>>> LeggiErogante(const Connessione& cn, int codice)
{
    // Codice comes first so that each column index c matches position c in `colonne`. Only row 0
    // is read.
    const QStringList colonne = QStringList{u"Codice"_s} + ColonneLette();
    const auto rs = GetADOrs(u"SELECT %1 FROM AnaErog WHERE Codice = ?"_s.arg(colonne.join(u", "_s)), cn, nullptr,
                             {codice});
    if (!rs)
        return rs.esito();
    if (rs->vuoto())
        return std::optional<QHash<QString, QString>>();
    QHash<QString, QString> riga;
    for (int c = 0; c < colonne.size(); ++c) {
        const Valore v = rs->valore(0, c);
        QString testo = v.toString();
        // A whole number shows without decimals, whatever type the archive gave it.
        if (v.isNumero() && v.toDouble() == static_cast<double>(v.toLongLong()))
            testo = QString::number(v.toLongLong());
        riga.insert(colonne.at(c), testo);
    }
    return std::optional(riga);
}

Esito SalvaErogante(const Connessione& cn, int codice, const QHash<QString, QString>& modifiche, const QString& utente,
                    const QDate& giorno)
{
    QStringList assegnazioni;
    QVariantList parametri;
    // Only known column names reach the statement text; every value is bound.
    for (const QString& colonna : ColonneModificabili()) {
        if (!modifiche.contains(colonna))
            continue;
        const QString testo = modifiche.value(colonna);
        assegnazioni << colonna + u" = ?"_s;
        // A record layout value that is not a whole number is bound as null: "3" binds 3, while ""
        // binds null.
        if (colonna == ColonnaTracciato) {
            bool ok = false;
            const int n = testo.trimmed().toInt(&ok);
            parametri << (ok ? QVariant(n) : QVariant());
        } else {
            parametri << testo;
        }
    }
    // The user and day stamps are written even when `modifiche` holds no known column. The code is
    // the last parameter, matching the WHERE placeholder.
    assegnazioni << u"s08 = ?"_s << u"d10 = ?"_s;
    parametri << utente << giorno << codice;
    qint64 righe = 0;
    if (Esito e = cn.esegui(u"UPDATE AnaErog SET %1 WHERE Codice = ?"_s.arg(assegnazioni.join(u", "_s)), parametri, &righe);
        !e)
        return e;
    // When no row is updated, the error shows the code padded to three digits, so 7 appears as
    // "007".
    if (righe == 0)
        return Esito::errore(u"L'erogante %1 non esiste più: i dati non sono stati registrati."_s.arg(QString::number(codice).rightJustified(3, u'0')));
    return Esito::ok();
}

} // namespace AnagraficaErogante
