#pragma once

// The Italian bank coordinates of one account (ABI, CAB, account number, CIN) and the codes derived from them:
// the CIN control letter, the Italian BBAN, the IBAN and its check digits (ISO 13616, MOD 97-10). A caller sets
// the properties, calls the methods and reads the results; the class keeps nothing else.

#include "platform/Esito.h"

#include <QString>

class clsCheckBancari {
public:
    QString Abi() const { return abi_; }
    void setAbi(const QString& valore) { abi_ = valore; }
    QString Cab() const { return cab_; }
    void setCab(const QString& valore) { cab_ = valore; }
    QString ContoCorrente() const { return contoCorrente_; }
    void setContoCorrente(const QString& valore) { contoCorrente_ = valore; }
    QString Cin() const { return cin_; }
    void setCin(const QString& valore) { cin_ = valore; }
    QString iban() const { return iban_; }
    void setIban(const QString& valore) { iban_ = valore; }
    QString BBAN() const { return bban_; }
    void setBBAN(const QString& valore) { bban_ = valore; }
    QString CheckDigitIBAN() const { return checkDigitIBAN_; }
    void setCheckDigitIBAN(const QString& valore) { checkDigitIBAN_ = valore; }
    QString Paese() const { return paese_; }
    void setPaese(const QString& valore) { paese_ = valore; }
    short Divisore() const { return divisore_; }
    // A divisor of 0 or below is refused and the property keeps its value.
    [[nodiscard]] Esito setDivisore(short valore);

    // 12 characters: the account without blanks, in upper case, padded on the left with "0" (a longer one keeps
    // its last 12 characters).
    static QString NormalizzaContoCorrente(const QString& conto);
    // True when the CIN equals the computed one exactly; false when none can be computed. Normalises the
    // coordinates as CalcolaCin does.
    bool VerificaCin(const QString& cin);
    // The CIN letter of the coordinates, or "" when one holds a character the CIN rule has no value for.
    // Writes Abi, Cab and ContoCorrente back normalised.
    QString CalcolaCin();
    // True when the IBAN (blanks and case do not count) has a length ISO 13616 allows, 27 for an Italian one,
    // and right check digits. An empty IBAN is false.
    bool CheckIBAN(const QString& iban) const;
    // The BBAN of the coordinates: Cin (computed when empty), ABI, CAB and account. With a stored iban, the
    // BBAN it carries.
    QString CalcolaBBAN();
    // The two check digits of CalcolaIBAN with the same arguments.
    QString CalcolaCheckIBAN(const QString& paese, const QString& bban);
    // Country (Paese when empty) + check digits + BBAN (the BBAN property, else CalcolaBBAN, when empty);
    // "" when the country holds anything but the letters A to Z (either case) and digits.
    QString CalcolaIBAN(const QString& paese, const QString& bban);
    // Upper case, keeping only A to Z and 0 to 9.
    static QString NormalizzaIBAN(const QString& codice);

private:
    static QString RiempiZeri(const QString& testo, int lunghezza);
    static QString LettereInNumeri(const QString& testo);
    // The remainder of the code turned into digits divided by Divisore.
    qint64 resto(const QString& codice) const;

    QString abi_;
    QString cab_;
    QString contoCorrente_;
    QString cin_;
    QString iban_;
    QString bban_;
    QString checkDigitIBAN_;
    QString paese_ = QStringLiteral("IT");
    short divisore_ = 97;
};
