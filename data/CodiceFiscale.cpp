#include "data/CodiceFiscale.h"

#include "data/Database.h"
#include "data/TrovaComune.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

using namespace Qt::StringLiterals;

namespace {

// Value of a character in an odd position (1st, 3rd, ...): digits count as the letters A to J.
int valoreDispari(QChar c)
{
    static constexpr int valori[26] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18,
                                       20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    if (c >= u'0' && c <= u'9')
        return valori[c.unicode() - u'0'];
    if (c >= u'A' && c <= u'Z')
        return valori[c.unicode() - u'A'];
    return 0;
}

// Value of a character in an even position: a digit its value, a letter its rank.
int valorePari(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'Z')
        return c.unicode() - u'A';
    return 0;
}

int cifra(QChar c) { return (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : -1; }

// The control letter of the first 15 characters; a character outside A-Z and 0-9 counts 0.
QChar letteraControllo(QStringView codice)
{
    int somma = 0;
    for (int i = 0; i < 15 && i < codice.size(); ++i)
        somma += (i % 2 == 0) ? valoreDispari(codice.at(i)) : valorePari(codice.at(i));
    return QChar(u'A' + somma % 26);
}

bool vocale(QChar c) { return c == u'A' || c == u'E' || c == u'I' || c == u'O' || c == u'U'; }

// The consonants and the vowels of a text, each in order; anything outside A-Z is skipped. With
// `massimoConsonanti` the scan stops once that many consonants are collected.
void lettere(const QString& testo, QString& consonanti, QString& vocali, int massimoConsonanti = -1)
{
    for (const QChar c : testo.toUpper()) {
        if (c < u'A' || c > u'Z')
            continue;
        if (vocale(c)) {
            vocali += c;
        } else {
            consonanti += c;
            if (consonanti.size() == massimoConsonanti)
                break;
        }
    }
}

QString treLettere(const QString& lettere) { return (lettere + u"XXX"_s).left(3); }

QString parteCognome(const QString& cognome)
{
    QString consonanti, vocali;
    lettere(cognome, consonanti, vocali, 3);
    return treLettere(consonanti + vocali);
}

QString parteNome(const QString& nome)
{
    QString consonanti, vocali;
    lettere(nome, consonanti, vocali);
    if (consonanti.size() > 3)
        return QString(consonanti.at(0)) + consonanti.at(2) + consonanti.at(3);
    return treLettere(consonanti + vocali);
}

} // namespace

int CifraDoppia(int cifra)
{
    const int doppio = 2 * cifra;
    return doppio >= 10 ? doppio / 10 + doppio % 10 : doppio;
}

bool VerificaCodiceFiscale(const QString& codice)
{
    // These three have a right control letter but are no one's code.
    if (codice == QString(16, u'C') || codice == QString(16, u'G') || codice == QString(16, u'X'))
        return false;

    if (codice.size() == 11 && Vb::IsNumeroItaliano(codice)) {
        int somma = 0;
        for (int i = 0; i < 10; ++i) {
            const int c = cifra(codice.at(i));
            if (c < 0)
                continue;
            somma += (i % 2 == 0) ? c : CifraDoppia(c);
        }
        const int controllo = (10 - somma % 10) % 10;
        return cifra(codice.at(10)) == controllo;
    }

    if (codice.size() == 16)
        return codice.at(15) == letteraControllo(codice);
    return false;
}

QString CalcolaCodiceFiscale(const QString& cognome, const QString& nome, const QDate& nascita,
                             const QString& sesso, const QString& codiceComune)
{
    if (!nascita.isValid())
        return {};
    static const QString mesi = u"ABCDEHLMPRST"_s;
    const int giorno = nascita.day() + (sesso.compare(u"F"_s, Qt::CaseInsensitive) == 0 ? 40 : 0);
    QString codice = parteCognome(cognome) + parteNome(nome)
                     + QString::number(nascita.year() % 100).rightJustified(2, u'0') + mesi.at(nascita.month() - 1)
                     + QString::number(giorno).rightJustified(2, u'0') + codiceComune;
    return codice + letteraControllo(codice);
}

Risultato<bool> ControllaCodiceFiscale(bool mostra, const QString& codice, const QString& cognome,
                                       const QString& nome, const QString& dataNascita, const QString& sesso,
                                       const QString& comune, const QString& provincia, const QString& aggiunta)
{
    if (codice.size() < 16)
        return true;

    Connessione cn = GetADOcn(PercorsoComuni(), PasswordDatabase());
    if (!cn.aperta())
        return Esito::errore(u"Impossibile aprire il database dei comuni '%1'."_s.arg(PercorsoComuni()));

    // The later tests override the earlier ones.
    const QDate nascita = QDate::fromString(dataNascita, u"dd/MM/yyyy"_s);
    QString errore;
    if (!nascita.isValid())
        errore = u"Errore in data di nascita!"_s;
    else if (cognome.trimmed().isEmpty() || nome.trimmed().isEmpty())
        errore = u"Errore in Cognome o Nome!"_s;
    if (sesso != u"M"_s && sesso != u"F"_s)
        errore = u"Errore in sesso!"_s;

    const QString prov = provincia.trimmed();
    QString sql = u"SELECT Codice FROM comuniQ WHERE Comune = ?"_s;
    QVariantList parametri{comune.trimmed()};
    if (!prov.isEmpty() && prov != u"EE"_s) {
        sql += u" AND Provincia = ?"_s;
        parametri << prov;
    }
    const auto rs = GetADOrs(sql, cn, nullptr, parametri);
    if (!rs)
        return rs.esito();
    const QString codiceComune = rs->vuoto() ? QString() : ValoreNonNullo(rs->valore(0, 0)).toString();
    if (codiceComune.isEmpty())
        errore = u"Errore in Comune o provincia di nascita!"_s;

    if (!errore.isEmpty()) {
        if (mostra)
            Servizi::messaggi().avviso(errore, u"Calcolo codice fiscale"_s);
        return false;
    }

    const QString calcolato = CalcolaCodiceFiscale(cognome, nome, nascita, sesso, codiceComune);
    if (calcolato.size() == 16 && calcolato == codice && VerificaCodiceFiscale(calcolato))
        return true;
    if (calcolato.size() == 16 && mostra)
        Servizi::messaggi().avviso(u"Codice fiscale non congruo con dati anagrafici!\nCodice calcolato = "_s
                                   + calcolato + u'\n' + aggiunta);
    return false;
}

namespace {

// A character that shows nothing in a code: a blank, a format character (soft hyphen, zero-width space, joiners,
// byte order mark, tags), a control, a variation selector, the combining grapheme joiner and the Hangul fillers.
bool Invisibile(char32_t c)
{
    if (QChar::isSpace(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Control: return true;
    default: break;
    }
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || c == 0x034F || c == 0x115F || c == 0x1160
           || c == 0x3164 || c == 0xFFA0;
}

} // namespace

QString FormaCodiceFiscale(const QString& testo)
{
    QString codice;
    codice.reserve(testo.size());
    // By code point: a character that shows nothing may lie outside the first plane.
    for (const char32_t c : testo.toUcs4())
        if (!Invisibile(c))
            codice.append(QChar::fromUcs4(QChar::toUpper(c)));
    return codice;
}

qint32 TestaPresenzaCodFisc(qint32 codDipendente, const QString& codiceFiscale)
{
    const QString cercato = FormaCodiceFiscale(codiceFiscale);
    if (cercato.isEmpty())
        return -1;
    // Stored codes may hold blanks typed by hand: each is compared in its form.
    const auto rs = GetADOrs(u"SELECT CodDipendente, Cofi FROM AnaDP WHERE CodDipendente <> ? AND Cofi <> '' "
                             u"ORDER BY CodDipendente"_s,
                             cnARC04, nullptr, {codDipendente});
    if (!rs) {
        const Errore e = rs.esito().errore();
        Servizi::messaggi().semplice(u"Error %1 (%2) in procedure TestaPresenzaCodFisc of Modulo Utilità"_s
                                         .arg(e.numero)
                                         .arg(TestoErroreSqlite(e, FormaErrore::Descrizione)));
        return -1;
    }
    for (int i = 0; i < rs->conteggio(); ++i)
        if (FormaCodiceFiscale(rs->valore(i, 1).toString()) == cercato)
            return static_cast<qint32>(rs->valore(i, 0).toLongLong());
    return -1;
}
