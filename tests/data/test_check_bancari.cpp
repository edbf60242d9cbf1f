#include "data/clsCheckBancari.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

clsCheckBancari coordinate(const QString& abi, const QString& cab, const QString& conto)
{
    clsCheckBancari b;
    b.setAbi(abi);
    b.setCab(cab);
    b.setContoCorrente(conto);
    return b;
}

const QString ibanProva = u"IT12N0123456789000000001234"_s;

} // namespace

TEST(clsCheckBancari, StartsEmptyWithItalyAnd97)
{
    const clsCheckBancari b;
    for (const QString& p : {b.Abi(), b.Cab(), b.ContoCorrente(), b.Cin(), b.iban(), b.BBAN(), b.CheckDigitIBAN()})
        EXPECT_TRUE(p.isEmpty());
    EXPECT_EQ(b.Paese(), u"IT"_s);
    EXPECT_EQ(b.Divisore(), 97);
}

TEST(clsCheckBancari, FromCoordinatesToIban)
{
    clsCheckBancari b = coordinate(u"1234"_s, u"56789"_s, u"1234"_s);
    EXPECT_EQ(b.CalcolaCin(), u"N"_s);
    EXPECT_EQ(b.Abi(), u"01234"_s);
    EXPECT_EQ(b.Cab(), u"56789"_s);
    EXPECT_EQ(b.ContoCorrente(), u"000000001234"_s);
    EXPECT_EQ(b.CalcolaBBAN(), u"N0123456789000000001234"_s);
    EXPECT_EQ(b.CalcolaIBAN({}, {}), ibanProva);
    EXPECT_EQ(b.CalcolaCheckIBAN({}, {}), u"12"_s);
    // No method stores the IBAN or its check digits.
    EXPECT_TRUE(b.iban().isEmpty());
    EXPECT_TRUE(b.CheckDigitIBAN().isEmpty());
    EXPECT_TRUE(b.VerificaCin(u"N"_s));
    EXPECT_FALSE(b.VerificaCin(u"n"_s));
    EXPECT_FALSE(b.VerificaCin(u"M"_s));
    EXPECT_FALSE(b.VerificaCin({}));
}

TEST(clsCheckBancari, CinOfPublishedCoordinates)
{
    // The BBAN of the ISO 13616 Italian example, and letters, "-", "." and blanks in the account.
    struct Caso {
        QString abi, cab, conto, cin;
    };
    const Caso casi[] = {
        {u"05428"_s, u"11101"_s, u"000000123456"_s, u"X"_s},
        {u"05428"_s, u"11101"_s, u"123 456"_s, u"X"_s},
        {u"01234"_s, u"56789"_s, u"cc-12.a"_s, u"K"_s},
        // Blanks around a code are trimmed, one inside it counts.
        {u"0123 "_s, u"56789"_s, u"1"_s, u"U"_s},
        {u"01 34"_s, u"56789"_s, u"1"_s, u"Y"_s},
    };
    for (const Caso& c : casi) {
        clsCheckBancari b = coordinate(c.abi, c.cab, c.conto);
        EXPECT_EQ(b.CalcolaCin(), c.cin) << c.conto.toStdString();
    }
}

TEST(clsCheckBancari, SymbolWithoutCinValueGivesNoCin)
{
    for (const auto& [abi, cab, conto] : {std::tuple{u"01/34"_s, u"56789"_s, u"1234"_s},
                                          std::tuple{u"01234"_s, u"56789"_s, u"12/34"_s},
                                          std::tuple{u"01234"_s, u"5678€"_s, u"1234"_s},
                                          std::tuple{u"01234"_s, u"56789"_s, u"123ß"_s}}) {
        clsCheckBancari b = coordinate(abi, cab, conto);
        EXPECT_EQ(b.CalcolaCin(), QString()) << conto.toStdString();
        // An empty CIN verifies nothing.
        EXPECT_FALSE(b.VerificaCin({})) << conto.toStdString();
    }
}

TEST(clsCheckBancari, NormalizzaContoCorrente)
{
    EXPECT_EQ(clsCheckBancari::NormalizzaContoCorrente(u"12 345"_s), u"000000012345"_s);
    EXPECT_EQ(clsCheckBancari::NormalizzaContoCorrente(u"AB123456789012"_s), u"123456789012"_s);
    EXPECT_EQ(clsCheckBancari::NormalizzaContoCorrente(u"cc 12x"_s), u"0000000CC12X"_s);
    EXPECT_EQ(clsCheckBancari::NormalizzaContoCorrente({}), u"000000000000"_s);
    // Upper case never lengthens the account.
    EXPECT_EQ(clsCheckBancari::NormalizzaContoCorrente(u"123ß"_s), u"00000000123ß"_s);
}

TEST(clsCheckBancari, CheckIBAN)
{
    const clsCheckBancari b;
    EXPECT_TRUE(b.CheckIBAN(ibanProva));
    EXPECT_TRUE(b.CheckIBAN(u"it12 n012 3456 7890 0000 0001 234"_s));
    // One zero too many in the groups: 28 characters.
    EXPECT_FALSE(b.CheckIBAN(u"it12 n012 3456 7890 0000 0000 1234"_s));
    EXPECT_TRUE(b.CheckIBAN(u"IT60X0542811101000000123456"_s));
    EXPECT_TRUE(b.CheckIBAN(u"GB82 WEST 1234 5698 7654 32"_s));
    EXPECT_TRUE(b.CheckIBAN(u"NO9386011117947"_s));   // the shortest length
    // Any one digit changed.
    for (qsizetype i = 0; i < ibanProva.size(); ++i) {
        if (!ibanProva.at(i).isDigit())
            continue;
        QString iban = ibanProva;
        iban[i] = QChar(u'0' + (iban.at(i).unicode() - u'0' + 1) % 10);
        EXPECT_FALSE(b.CheckIBAN(iban)) << iban.toStdString();
    }
}

TEST(clsCheckBancari, CheckIBANRefusesEmptyAndWrongLengths)
{
    clsCheckBancari b = coordinate(u"01234"_s, u"56789"_s, u"000000001234"_s);
    b.setCin(u"N"_s);
    b.setBBAN(u"N0123456789000000001234"_s);
    // An empty argument checks nothing of the properties.
    EXPECT_FALSE(b.CheckIBAN({}));
    EXPECT_FALSE(b.CheckIBAN(u" - "_s));
    // "ß" is dropped like any other symbol, not turned into "SS".
    EXPECT_TRUE(b.CheckIBAN(u"IT12N01234567890000000012ß34"_s));
    // Check digits right, lengths wrong: 14 and 35 characters, and Italian ones of 26 and 28.
    clsCheckBancari c;
    for (const QString& bban : {u"0000000000"_s, u"0000000000000000000000000000000"_s}) {
        const QString iban = c.CalcolaIBAN(u"NO"_s, bban);
        ASSERT_FALSE(iban.isEmpty());
        EXPECT_FALSE(c.CheckIBAN(iban)) << iban.toStdString();
    }
    for (const QString& bban : {u"N012345678900000000123"_s, u"N01234567890000000012345"_s}) {
        const QString iban = c.CalcolaIBAN({}, bban);
        EXPECT_FALSE(c.CheckIBAN(iban)) << iban.toStdString();
        // The same digits pass under a country without that rule.
        EXPECT_TRUE(c.CheckIBAN(c.CalcolaIBAN(u"SM"_s, bban)));
    }
}

TEST(clsCheckBancari, IbanFromArgumentsAndProperties)
{
    clsCheckBancari b;
    EXPECT_EQ(b.CalcolaIBAN(u"IT"_s, u"X0542811101000000123456"_s), u"IT60X0542811101000000123456"_s);
    EXPECT_EQ(b.CalcolaIBAN(u"IT"_s, u"x 05428 11101 000000123456"_s), u"IT60X0542811101000000123456"_s);
    EXPECT_EQ(b.CalcolaCheckIBAN(u"IT"_s, u"X0542811101000000123456"_s), u"60"_s);
    // The BBAN property before the coordinates; Paese for an empty country.
    b.setBBAN(u"X0542811101000000123456"_s);
    EXPECT_EQ(b.CalcolaIBAN({}, {}), u"IT60X0542811101000000123456"_s);
    b.setPaese(u"SM"_s);
    const QString sm = b.CalcolaIBAN({}, {});
    EXPECT_TRUE(sm.startsWith(u"SM"_s));
    EXPECT_TRUE(b.CheckIBAN(sm));
    // A country that is not letters has no check digits.
    EXPECT_EQ(b.CalcolaIBAN(u"I-"_s, {}), QString());
    // Check digits below 10 keep their leading zero.
    for (int n = 0; n < 100; ++n) {
        const QString iban = b.CalcolaIBAN(u"IT"_s, u"A%1"_s.arg(n, 22, 10, QLatin1Char('0')));
        ASSERT_EQ(iban.size(), 27);
        EXPECT_TRUE(b.CheckIBAN(iban)) << iban.toStdString();
    }
}

TEST(clsCheckBancari, BbanOfStoredIbanAndGivenCin)
{
    clsCheckBancari b = coordinate(u"1234"_s, u"56789"_s, u"1234"_s);
    b.setCin(u"Q"_s);
    // A given CIN is used as it is, and the properties stay as they were.
    EXPECT_EQ(b.CalcolaBBAN(), u"Q0123456789000000001234"_s);
    EXPECT_EQ(b.Abi(), u"1234"_s);
    b.setIban(u"it60 x054 2811 1010 0000 0123 456"_s);
    EXPECT_EQ(b.CalcolaBBAN(), u"X0542811101000000123456"_s);
}

TEST(clsCheckBancari, DivisoreMustBePositive)
{
    clsCheckBancari b;
    EXPECT_FALSE(b.setDivisore(0));
    EXPECT_FALSE(b.setDivisore(-97));
    EXPECT_EQ(b.Divisore(), 97);
    EXPECT_EQ(b.CalcolaIBAN(u"IT"_s, u"X0542811101000000123456"_s), u"IT60X0542811101000000123456"_s);
    // Another modulus: check digits Divisore + 1 - remainder, verified by a remainder of 1.
    ASSERT_TRUE(b.setDivisore(89));
    const QString iban = b.CalcolaIBAN(u"IT"_s, u"X0542811101000000123456"_s);
    EXPECT_TRUE(b.CheckIBAN(iban));
    EXPECT_NE(iban, u"IT60X0542811101000000123456"_s);
}
