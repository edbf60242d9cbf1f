/*
 * Encrypts and decrypts cp1252 text with a password through libsodium, and turns bytes into
 * printable characters and back. Both directions convert the text to cp1252 bytes with byteDi
 * first. Encrypt then derives a key with Argon2id from the password and a fresh salt, and writes
 * salt, nonce, ciphertext and tag into one buffer. Decrypt reads those four parts back from the
 * same layout. The optional uu step runs on those bytes after encryption and before decryption.
 * Each Chiave wipes its key bytes on every return path, including the error paths.
 */
#include "data/clsCrypto.h"

#include "platform/Vb.h"

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace {

// The libsodium sizes are 16 bytes of salt, 24 of nonce and 16 of tag, so a 10-byte text encrypts
// to 16 + 24 + 10 + 16 = 66 bytes.
constexpr qsizetype lunghezzaSale = crypto_pwhash_SALTBYTES;
constexpr qsizetype lunghezzaNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype lunghezzaTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t lunghezzaChiave = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

// Prefixes the source and ": " to the message, so callers can tell Encrypt errors from Decrypt
// errors.
Esito errore(QStringView fonte, const QString& testo) { return Esito::errore(fonte.toString() + u": "_s + testo); }

// The cp1252 bytes of a text, or the error naming the character that has none.
Risultato<QByteArray> byteDi(const QString& testo, QStringView fonte)
{
    bool ok = false;
    QString messaggio;
    QByteArray byte = Vb::InCp1252(testo, &ok, &messaggio);
    if (!ok)
        return fonte.isEmpty() ? Esito::errore(messaggio) : errore(fonte, messaggio);
    return byte;
}

// The key wiped when it goes out of scope.
struct Chiave {
    unsigned char byte[lunghezzaChiave];
    ~Chiave() { sodium_memzero(byte, sizeof byte); }
};

// The same password and salt always give the same key, which is why the salt travels inside the
// output. A failure of crypto_pwhash is reported by the callers as lack of memory.
bool derivaChiave(Chiave& chiave, const QByteArray& password, const unsigned char* sale)
{
    return crypto_pwhash(chiave.byte, sizeof chiave.byte, password.constData(),
                         static_cast<unsigned long long>(password.size()), sale, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                         crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

const unsigned char* dati(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }
unsigned char* dati(QByteArray& a) { return reinterpret_cast<unsigned char*>(a.data()); }

} // namespace

Risultato<QString> clsCrypto::Encrypt(const QString& InputBuffer, const QString& EncryptionKey,
                                      bool UseUUEncoding) const
{
    if (InputBuffer.isEmpty())
        return QString();
    const auto chiaro = byteDi(InputBuffer, FonteEncrypt);
    if (!chiaro)
        return chiaro.esito();
    const auto password = byteDi(EncryptionKey, FonteEncrypt);
    if (!password)
        return password.esito();
    // sodium_init returns 1 when it has already run, so only a negative value means failure; it
    // must succeed before randombytes_buf is called.
    if (sodium_init() < 0)
        return errore(FonteEncrypt, u"La libreria di cifratura non si avvia."_s);

    // The buffer is exactly salt, nonce, plaintext length and tag, so the encrypt call below fills
    // everything after the nonce with the ciphertext and its tag.
    QByteArray out(lunghezzaSale + lunghezzaNonce + chiaro->size() + lunghezzaTag, Qt::Uninitialized);
    unsigned char* sale = dati(out);
    unsigned char* nonce = sale + lunghezzaSale;
    unsigned char* cifrato = nonce + lunghezzaNonce;
    randombytes_buf(sale, lunghezzaSale);
    randombytes_buf(nonce, lunghezzaNonce);
    // Declared after the salt is drawn and wiped on every return that follows.
    Chiave chiave;
    if (!derivaChiave(chiave, *password, sale))
        return errore(FonteEncrypt, u"Memoria insufficiente per derivare la chiave."_s);
    unsigned long long lunghezza = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(cifrato, &lunghezza, dati(*chiaro),
                                               static_cast<unsigned long long>(chiaro->size()), nullptr, 0,
                                               nullptr, nonce, chiave.byte);
    return Vb::DaCp1252(UseUUEncoding ? uuEncode(out) : out);
}

Risultato<QString> clsCrypto::Decrypt(const QString& InputBuffer, const QString& EncryptionKey, bool UUEncoded) const
{
    if (InputBuffer.isEmpty())
        return QString();
    const auto testo = byteDi(InputBuffer, FonteDecrypt);
    if (!testo)
        return testo.esito();
    // The uu decoding works on the cp1252 bytes of the input, the reverse of Encrypt, which
    // encodes before converting back to text.
    const QByteArray in = UUEncoded ? uuDecode(*testo) : *testo;
    const auto password = byteDi(EncryptionKey, FonteDecrypt);
    if (!password)
        return password.esito();
    // Checked before any pointer arithmetic, so the plaintext size at the allocation below is
    // never negative; 56 bytes decrypts to an empty text.
    if (in.size() < lunghezzaSale + lunghezzaNonce + lunghezzaTag)
        return errore(FonteDecrypt, u"Il testo cifrato è troppo corto."_s);
    if (sodium_init() < 0)
        return errore(FonteDecrypt, u"La libreria di cifratura non si avvia."_s);

    const unsigned char* sale = dati(in);
    const unsigned char* nonce = sale + lunghezzaSale;
    const unsigned char* cifrato = nonce + lunghezzaNonce;
    // Includes the tag, which the decrypt call verifies and strips.
    const qsizetype lunghezzaCifrato = in.size() - lunghezzaSale - lunghezzaNonce;
    Chiave chiave;
    if (!derivaChiave(chiave, *password, sale))
        return errore(FonteDecrypt, u"Memoria insufficiente per derivare la chiave."_s);
    QByteArray chiaro(lunghezzaCifrato - lunghezzaTag, Qt::Uninitialized);
    unsigned long long lunghezza = 0;
    // A non-zero result covers both a wrong password and altered bytes, since either one fails the
    // tag check.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(dati(chiaro), &lunghezza, nullptr, cifrato,
                                                   static_cast<unsigned long long>(lunghezzaCifrato), nullptr, 0,
                                                   nonce, chiave.byte) != 0)
        return errore(FonteDecrypt, u"Il testo non si decifra: password errata o testo alterato."_s);
    return Vb::DaCp1252(chiaro);
}

Risultato<QString> clsCrypto::UUEncode(const QString& InputBuffer) const
{
    const auto byte = byteDi(InputBuffer, {});
    if (!byte)
        return byte.esito();
    return Vb::DaCp1252(uuEncode(*byte));
}

Risultato<QString> clsCrypto::UUDecode(const QString& InputBuffer) const
{
    const auto testo = byteDi(InputBuffer, {});
    if (!testo)
        return testo.esito();
    return Vb::DaCp1252(uuDecode(*testo));
}

QByteArray clsCrypto::uuEncode(const QByteArray& byte)
{
    // Value 0 becomes 96 ("`") instead of a space; decoding masks with 63, so (96 - 32) & 63 gives
    // 0 again.
    const auto carattere = [](unsigned v) { return static_cast<char>(v == 0 ? 96 : 32 + v); };
    QByteArray out;
    out.reserve((byte.size() + 2) / 3 * 4);
    // Example: "Man" (77, 97, 110) gives the values 19, 22, 5, 46, which become the characters
    // "36%N". One trailing byte gives 2 characters and two trailing bytes give 3.
    for (qsizetype i = 0; i < byte.size(); i += 3) {
        const qsizetype resto = byte.size() - i;
        const unsigned b0 = static_cast<unsigned char>(byte[i]);
        const unsigned b1 = resto > 1 ? static_cast<unsigned char>(byte[i + 1]) : 0;
        const unsigned b2 = resto > 2 ? static_cast<unsigned char>(byte[i + 2]) : 0;
        out.append(carattere(b0 >> 2));
        out.append(carattere(((b0 & 3) << 4) | (b1 >> 4)));
        if (resto > 1)
            out.append(carattere(((b1 & 15) << 2) | (b2 >> 6)));
        if (resto > 2)
            out.append(carattere(b2 & 63));
    }
    return out;
}

QByteArray clsCrypto::uuDecode(const QByteArray& testo)
{
    const auto valore = [&](qsizetype i) { return (static_cast<unsigned char>(testo[i]) - 32u) & 63u; };
    QByteArray out;
    out.reserve(testo.size() / 4 * 3 + 2);
    // Needs at least two characters per group: 2 characters give 1 byte, 3 give 2 and 4 give 3.
    // The reserve above allows for that short last group.
    for (qsizetype i = 0; i + 1 < testo.size(); i += 4) {
        const qsizetype resto = testo.size() - i;
        const unsigned a = valore(i);
        const unsigned b = valore(i + 1);
        const unsigned c = resto > 2 ? valore(i + 2) : 0;
        const unsigned d = resto > 3 ? valore(i + 3) : 0;
        out.append(static_cast<char>(((a << 2) | (b >> 4)) & 0xFF));
        if (resto > 2)
            out.append(static_cast<char>(((b << 4) | (c >> 2)) & 0xFF));
        if (resto > 3)
            out.append(static_cast<char>(((c << 6) | d) & 0xFF));
    }
    return out;
}
