#pragma once

// Encryption of a text with a password, and the encoding of any text in printable characters that goes with
// it. Texts are single bytes in cp1252, one character per byte; a character without a cp1252 byte is an error.
// The class keeps nothing between calls.
//
// Encrypt derives a key from the password with Argon2id and a random salt, then encrypts with
// XChaCha20-Poly1305 and a random nonce; its output carries salt, nonce, ciphertext and tag, so it is 56 bytes
// longer than the input and differs at every call. A wrong password or an altered text fails to decrypt.

#include "platform/Esito.h"

#include <QByteArray>
#include <QString>

class clsCrypto {
public:
    // The sources that errors of Encrypt and Decrypt name at the start of their description.
    static constexpr QStringView FonteEncrypt = u"CryptoAPI.Encrypt";
    static constexpr QStringView FonteDecrypt = u"CryptoAPI.Decrypt";

    // An empty input gives an empty text without touching the cipher; an empty password is allowed.
    Risultato<QString> Encrypt(const QString& InputBuffer, const QString& EncryptionKey, bool UseUUEncoding) const;
    Risultato<QString> Decrypt(const QString& InputBuffer, const QString& EncryptionKey, bool UUEncoded) const;

    // Each 6-bit value v as the character 32 + v, 0 as "`"; no length character, no line break, no filler:
    // a short last group gives 2 or 3 characters.
    Risultato<QString> UUEncode(const QString& InputBuffer) const;
    // A lone character left after the groups of four (which UUEncode never writes) is ignored.
    Risultato<QString> UUDecode(const QString& InputBuffer) const;

private:
    static QByteArray uuEncode(const QByteArray& byte);
    static QByteArray uuDecode(const QByteArray& testo);
};
