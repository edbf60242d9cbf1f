/*
 * Checks clsCrypto on cp1252 text. UUEncode turns each three bytes into four characters from 33 to
 * 96 without padding, and UUDecode reverses it. Encrypt and Decrypt wrap a password-based cipher
 * whose output is 56 bytes longer than the text, optionally UU-encoded. Characters with no cp1252
 * byte, a wrong password, and altered or too short ciphertext each give an error whose description
 * starts with FonteEncrypt or FonteDecrypt.
 */
#include "data/clsCrypto.h"
#include "platform/Vb.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// Every byte value once, as the text of the 256 characters cp1252 holds.
QString tuttiICaratteri()
{
    QByteArray byte;
    for (int i = 0; i < 256; ++i)
        byte.append(static_cast<char>(i));
    return Vb::DaCp1252(byte);
}

} // namespace

TEST(clsCrypto, UUEncodeAndBack)
{
    const clsCrypto c;
    // Each 6-bit group is added to 32, with 0 written as "`". For example "abc" is 0x61 0x62 0x63,
    // split into 24, 22, 9 and 35, which gives "86)C". A short last group of one or two bytes
    // gives two or three characters.
    const std::pair<QString, QString> casi[] = {
        {u"abc"_s, u"86)C"_s}, {u"a"_s, u"80"_s}, {u"ab"_s, u"86("_s}, {u""_s, u""_s},
        // Values of 0 become "`"; a value of 63 is "_".
        {QString(QChar(0)), u"``"_s}, {u"\u00ff\u00ff\u00ff"_s, u"____"_s}, {u"abcd"_s, u"86)C9`"_s},
    };
    for (const auto& [testo, codificato] : casi) {
        EXPECT_EQ(*c.UUEncode(testo), codificato) << codificato.toStdString();
        EXPECT_EQ(*c.UUDecode(codificato), testo) << codificato.toStdString();
    }
}

TEST(clsCrypto, UURoundTripOfRandomBytes)
{
    const clsCrypto c;
    // A fixed seed repeats the same bytes on every run, so a failure can be reproduced.
    QRandomGenerator caso(51);
    for (int n = 0; n <= 64; ++n) {
        QByteArray byte(n, Qt::Uninitialized);
        for (char& b : byte)
            b = static_cast<char>(caso.bounded(256));
        const QString testo = Vb::DaCp1252(byte);
        const QString codificato = *c.UUEncode(testo);
        EXPECT_NE(codificato.size() % 4, 1) << n;
        // Each whole group gives four characters, and a leftover of one or two bytes gives one
        // character more than its bytes: 5 bytes give 4 + 3 = 7 characters, so no length leaves a
        // remainder of 1 when divided by 4.
        EXPECT_EQ(codificato.size(), n / 3 * 4 + (n % 3 == 0 ? 0 : n % 3 + 1)) << n;
        for (QChar ch : codificato)
            EXPECT_TRUE(ch.unicode() >= 33 && ch.unicode() <= 96) << n;
        EXPECT_EQ(*c.UUDecode(codificato), testo) << n;
    }
}

TEST(clsCrypto, UUDecodeIgnoresALoneLastCharacter)
{
    const clsCrypto c;
    // A single trailing character cannot hold a byte and is dropped.
    EXPECT_EQ(*c.UUDecode(u"86)C8"_s), u"abc"_s);
    EXPECT_EQ(*c.UUDecode(u"8"_s), QString());
}

TEST(clsCrypto, CharactersWithoutCp1252ByteAreErrors)
{
    const clsCrypto c;
    const QString fuori = u"prezzo \u20ac 5 \u2200"_s;   // the euro sign is cp1252, the "for all" sign is not
    EXPECT_FALSE(c.UUEncode(fuori));
    EXPECT_FALSE(c.UUDecode(fuori));
    const auto cifrato = c.Encrypt(fuori, u"chiave"_s, false);
    ASSERT_FALSE(cifrato);
    EXPECT_TRUE(cifrato.descrizione().startsWith(clsCrypto::FonteEncrypt));
    const auto password = c.Encrypt(u"testo"_s, u"chiave \u2200"_s, true);
    ASSERT_FALSE(password);
    EXPECT_TRUE(password.descrizione().startsWith(clsCrypto::FonteEncrypt));
    const auto decifrato = c.Decrypt(fuori, u"chiave"_s, true);
    ASSERT_FALSE(decifrato);
    EXPECT_TRUE(decifrato.descrizione().startsWith(clsCrypto::FonteDecrypt));
}

TEST(clsCrypto, EmptyTextNeverReachesTheCipher)
{
    const clsCrypto c;
    for (bool uu : {false, true}) {
        // Even a password the cipher would refuse.
        EXPECT_EQ(*c.Encrypt({}, u"\u2200"_s, uu), QString());
        EXPECT_EQ(*c.Decrypt({}, u"\u2200"_s, uu), QString());
    }
}

TEST(clsCrypto, EncryptDecryptRoundTrips)
{
    const clsCrypto c;
    struct Caso {
        QString testo, password;
    };
    const Caso casi[] = {
        {u"Registrazione eseguita."_s, u"gabbia#orizzonte"_s},
        {u"senza password"_s, QString()},
        {tuttiICaratteri(), tuttiICaratteri()},
    };
    for (const Caso& caso : casi) {
        for (bool uu : {false, true}) {
            const auto cifrato = c.Encrypt(caso.testo, caso.password, uu);
            ASSERT_TRUE(cifrato) << cifrato.descrizione().toStdString();
            EXPECT_NE(*cifrato, caso.testo);
            // The expected length is 56 bytes more than the text, and with uu it is the length
            // UUEncode gives for that many bytes.
            const QString atteso = uu ? *c.UUEncode(Vb::DaCp1252(QByteArray(56 + caso.testo.size(), 'x')))
                                      : QString(56 + caso.testo.size(), u'x');
            EXPECT_EQ(cifrato->size(), atteso.size());
            if (uu) {
                for (QChar ch : *cifrato)
                    EXPECT_TRUE(ch.unicode() >= 33 && ch.unicode() <= 96);
            }
            const auto decifrato = c.Decrypt(*cifrato, caso.password, uu);
            ASSERT_TRUE(decifrato) << decifrato.descrizione().toStdString();
            EXPECT_EQ(*decifrato, caso.testo);
        }
    }
}

TEST(clsCrypto, TwoEncryptionsOfOneTextDiffer)
{
    const clsCrypto c;
    const QString testo = u"stesso testo"_s;
    const auto primo = c.Encrypt(testo, u"chiave"_s, true);
    const auto secondo = c.Encrypt(testo, u"chiave"_s, true);
    ASSERT_TRUE(primo && secondo);
    EXPECT_NE(*primo, *secondo);
}

TEST(clsCrypto, WrongPasswordOrAlteredTextIsAnError)
{
    const clsCrypto c;
    const QString testo = u"importo 1.234,56"_s;
    const auto cifrato = c.Encrypt(testo, u"chiave"_s, false);
    ASSERT_TRUE(cifrato);

    // The password differs only in the case of its first letter, and still fails.
    const auto sbagliata = c.Decrypt(*cifrato, u"Chiave"_s, false);
    ASSERT_FALSE(sbagliata);
    EXPECT_TRUE(sbagliata.descrizione().startsWith(clsCrypto::FonteDecrypt));

    // One bit flipped in the ciphertext, past salt and nonce.
    QByteArray byte = Vb::InCp1252(*cifrato);
    byte[45] = static_cast<char>(byte[45] ^ 0x01);
    const auto alterato = c.Decrypt(Vb::DaCp1252(byte), u"chiave"_s, false);
    ASSERT_FALSE(alterato);
    EXPECT_TRUE(alterato.descrizione().startsWith(clsCrypto::FonteDecrypt));

    // Too short to hold salt, nonce and tag: refused before the key is derived.
    const auto corto = c.Decrypt(cifrato->left(55), u"chiave"_s, false);
    ASSERT_FALSE(corto);
    EXPECT_TRUE(corto.descrizione().startsWith(clsCrypto::FonteDecrypt));
}
