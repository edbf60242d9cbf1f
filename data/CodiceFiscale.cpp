#include "data/CodiceFiscale.h"

#include "platform/Vb.h"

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

    if (codice.size() == 16) {
        int somma = 0;
        for (int i = 0; i < 15; ++i)
            somma += (i % 2 == 0) ? valoreDispari(codice.at(i)) : valorePari(codice.at(i));
        return codice.at(15) == QChar(u'A' + somma % 26);
    }
    return false;
}
