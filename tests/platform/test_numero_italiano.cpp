// The hand-written Italian number reader against the regular-expression reader it replaced, side by side on a
// generated corpus: they agree on every string but the forms mended on purpose, which are checked apart.

#include "platform/Vb.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The reader as it stood: a regular expression for the test, Qt's conversion for the value.
struct Vecchio {
    static bool numero(const QString& testo)
    {
        static const QRegularExpression re(u"^\\s*[+-]?(\\d{1,3}(\\.\\d{3})+|\\d+)(,\\d+)?\\s*$"_s);
        return re.match(testo).hasMatch();
    }
    static double valore(const QString& testo, bool* ok)
    {
        if (!numero(testo)) {
            *ok = false;
            return 0.0;
        }
        QString s = testo.trimmed();
        s.remove(u'.');
        s.replace(u',', u'.');
        const double d = s.toDouble(ok);
        return *ok ? d : 0.0;
    }
};

// The forms with a comma at the margin ("8,", ",5", "-1.234,") that day cells accept.
bool virgolaAlMargine(const QString& testo)
{
    static const QRegularExpression re(u"^\\s*[+-]?((\\d{1,3}(\\.\\d{3})+|\\d+),|,\\d+)\\s*$"_s);
    return re.match(testo).hasMatch();
}

// The same value: bit for bit, so that the sign of a zero counts too.
bool uguali(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every string of up to four symbols of the alphabet, then longer random ones leaning on digits and marks.
QStringList corpus()
{
    const QString alfabeto = u"0159+-,. \teEaF\u00A0\u0663\n"_s;
    QStringList tutti{QString()};
    QStringList livello{QString()};
    for (int lunghezza = 1; lunghezza <= 4; ++lunghezza) {
        QStringList prossimo;
        for (const QString& s : std::as_const(livello))
            for (const QChar c : alfabeto)
                prossimo << s + c;
        tutti << prossimo;
        livello = prossimo;
    }
    const QString pesati = u"0123456789000111...,,,+- "_s + alfabeto;
    QRandomGenerator caso(20240403);
    for (int i = 0; i < 60000; ++i) {
        const int lunghezza = 5 + caso.bounded(20);
        QString s;
        for (int k = 0; k < lunghezza; ++k)
            s += pesati.at(caso.bounded(static_cast<int>(pesati.size())));
        tutti << s;
    }
    // Well-formed numbers of every length, for the values: sign, plain or grouped whole part, decimals, blanks.
    const auto cifre = [&](int n) {
        QString d;
        for (int k = 0; k < n; ++k)
            d += QChar(u'0' + caso.bounded(10));
        return d;
    };
    for (int i = 0; i < 20000; ++i) {
        QString s = QString(caso.bounded(2), u' ') + QStringList{QString(), u"+"_s, u"-"_s}.at(caso.bounded(3));
        if (caso.bounded(2)) {
            s += cifre(1 + caso.bounded(3));
            for (int g = caso.bounded(6); g > 0; --g)
                s += u'.' + cifre(3);
        } else {
            s += cifre(caso.bounded(20));
        }
        if (caso.bounded(3))
            s += u',' + cifre(caso.bounded(22));
        tutti << s + QString(caso.bounded(2), u'\t');
    }
    // Thousands groups of every shape, and runs of digits past the range of a double.
    for (const char16_t* s : {u"1.234", u"12.345.678", u"1234.567", u"1.23", u"1.2345", u"1.234.5678", u" -1.234,50 ",
                              u"0.000", u"+0,0", u"-0", u"00012,500", u"1e3", u"12.5"})
        tutti << QString::fromUtf16(s);
    for (const int n : {300, 308, 309, 310, 400, 1000}) {
        tutti << QString(n, u'9') << u"-"_s + QString(n, u'9') << u"1"_s + QString(n, u'0') + u",5"_s
              << u"0,"_s + QString(n, u'0') + u'1' << u"-0,"_s + QString(n, u'0') + u'7';
    }
    tutti << u"1"_s + QString(110, u'.').replace(u"."_s, u".000"_s);
    return tutti;
}

} // namespace

TEST(NumeroItaliano, AgreesWithTheOldReaderButForTheMendedForms)
{
    int numeri = 0, virgole = 0, fuoriScala = 0;
    for (const QString& s : corpus()) {
        const std::string nome = s.toStdString();
        bool okVecchio = false;
        const bool numeroVecchio = Vecchio::numero(s);
        const double vecchio = Vecchio::valore(s, &okVecchio);
        numeri += numeroVecchio;

        // The narrow test: the same verdict and the same value, except a number past the range of a double,
        // which now reads as a number (infinite, or zero for a fraction too small) instead of "not a number".
        EXPECT_EQ(Vb::IsNumeroItaliano(s), numeroVecchio) << nome;
        bool ok = false;
        const double nuovo = Vb::NumeroItaliano(s, &ok);
        if (numeroVecchio && !okVecchio) {
            ++fuoriScala;
            EXPECT_TRUE(ok) << nome;
            EXPECT_TRUE(std::isinf(nuovo) || nuovo == 0.0) << nome;
            EXPECT_EQ(std::signbit(nuovo), s.trimmed().startsWith(u'-')) << nome;
        } else {
            EXPECT_EQ(ok, okVecchio) << nome;
            EXPECT_TRUE(uguali(nuovo, vecchio)) << nome << ": " << nuovo << " / " << vecchio;
        }

        // The reader of Latin-1 bytes says the same.
        if (std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() <= 0xFF; })) {
            const QByteArray latino = s.toLatin1();
            for (const auto forma : {Vb::FormaNumero::Stretta, Vb::FormaNumero::VirgolaAlMargine}) {
                bool okTesto = false, okByte = false;
                const double testo = Vb::NumeroItaliano(s, &okTesto, forma);
                const double byte = Vb::NumeroItaliano(QLatin1String(latino), &okByte, forma);
                EXPECT_EQ(okByte, okTesto) << nome;
                EXPECT_EQ(Vb::IsNumeroItaliano(QLatin1String(latino), forma), okTesto) << nome;
                EXPECT_TRUE(uguali(byte, testo)) << nome;
            }
        }

        // Day cells also read a comma with digits on one side only, as the number with a 0 on that side.
        bool okCella = false;
        const double cella = Vb::NumeroItaliano(s, &okCella, Vb::FormaNumero::VirgolaAlMargine);
        EXPECT_EQ(Vb::IsNumeroItaliano(s, Vb::FormaNumero::VirgolaAlMargine), okCella) << nome;
        if (virgolaAlMargine(s)) {
            ++virgole;
            EXPECT_FALSE(numeroVecchio) << nome;
            ASSERT_TRUE(okCella) << nome;
            QString completo = s.trimmed();
            completo = completo.endsWith(u',') ? completo + u'0' : completo.replace(u","_s, u"0,"_s);
            bool okCompleto = false;
            const double atteso = Vecchio::valore(completo, &okCompleto);
            if (okCompleto) {
                EXPECT_TRUE(uguali(cella, atteso)) << nome << ": " << cella << " / " << atteso;
            }
        } else {
            EXPECT_EQ(okCella, ok) << nome;
            EXPECT_TRUE(uguali(cella, nuovo)) << nome;
        }
    }
    // The corpus reaches numbers of every kind and both mended forms.
    EXPECT_GT(numeri, 15000);
    EXPECT_GT(virgole, 100);
    EXPECT_GT(fuoriScala, 10);
}

TEST(NumeroItaliano, MendedForms)
{
    bool ok = false;
    EXPECT_TRUE(std::isinf(Vb::NumeroItaliano(QString(309, u'9'), &ok)));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Vb::IsNumeroItaliano(QString(400, u'9')));
    EXPECT_EQ(Vb::NumeroItaliano(u"-"_s + QString(309, u'9')), -std::numeric_limits<double>::infinity());

    struct Caso { const char16_t* testo; double valore; };
    for (const Caso c : {Caso{u"8,", 8}, {u",5", 0.5}, {u" -,5 ", -0.5}, {u"1.234,", 1234}, {u"+8,", 8}}) {
        const QString t = QString::fromUtf16(c.testo);
        EXPECT_FALSE(Vb::IsNumeroItaliano(t)) << t.toStdString();
        EXPECT_DOUBLE_EQ(Vb::NumeroItaliano(t, &ok, Vb::FormaNumero::VirgolaAlMargine), c.valore) << t.toStdString();
        EXPECT_TRUE(ok);
    }
    for (const char16_t* t : {u",", u" , ", u"-,", u"8,,", u",5,", u"1.23,"})
        EXPECT_FALSE(Vb::IsNumeroItaliano(QString::fromUtf16(t), Vb::FormaNumero::VirgolaAlMargine))
            << QString::fromUtf16(t).toStdString();
}
