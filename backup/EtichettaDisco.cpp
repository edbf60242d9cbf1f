/*
 * Converts the disk label to and from its fixed 41-byte record. Both directions walk one table of
 * fields, each a member pointer with its offset and length, so writing and reading share a single
 * layout.
 */
#include "backup/EtichettaDisco.h"

#include "platform/Vb.h"

using namespace Qt::StringLiterals;

namespace {

struct Campo {
    QString EtichettaDisco::*membro;
    int inizio;
    int lunghezza;
};

// Each field starts where the one before ends: 0+2=2, 2+4=6, 6+20=26, 26+15=41, which is
// Lunghezza.
constexpr Campo campi[] = {
    {&EtichettaDisco::UtenteCopia, 0, 2},
    {&EtichettaDisco::TipoCopia, 2, 4},
    {&EtichettaDisco::DataOraCopia, 6, 20},
    {&EtichettaDisco::VersioneCopia, 26, 15},
};

} // namespace

QByteArray EtichettaDisco::record() const
{
    QByteArray r;
    r.reserve(Lunghezza);
    for (const Campo& c : campi) {
        // The value is encoded first and then cut to the field's length, so an over-long value
        // loses its tail. The blanks added next fill a short value out to the full length.
        QByteArray byte = Vb::InCp1252(this->*c.membro).left(c.lunghezza);
        r += byte + QByteArray(c.lunghezza - byte.size(), ' ');
    }
    return r;
}

EtichettaDisco EtichettaDisco::daRecord(const QByteArray& record)
{
    // A longer record is cut to 41 bytes and a shorter one is padded with blanks, so every mid()
    // below reads a full field.
    QByteArray r = record.left(Lunghezza);
    r += QByteArray(Lunghezza - r.size(), ' ');
    EtichettaDisco e;
    for (const Campo& c : campi)
        e.*c.membro = Vb::DaCp1252(r.mid(c.inizio, c.lunghezza));
    return e;
}

int EtichettaDisco::tipo() const
{
    const double v = Vb::Val(TipoCopia);
    // Beyond an int no kind is known.
    return v > 1e9 || v < -1e9 ? -1 : static_cast<int>(v);
}

void EtichettaDisco::timbra(const QDateTime& adesso, const QString& versioneProgramma)
{
    DataOraCopia = Vb::Format(adesso, u"dd/mm/yyyy hh:nn:ss"_s);
    VersioneCopia = VersioneEtichetta(versioneProgramma);
}

QString VersioneEtichetta(const QString& versioneProgramma)
{
    // A missing part reads as 0, and so does one that is not a number (toInt), so "2.1" gives
    // "002.001.00".
    const QStringList parti = versioneProgramma.split(u'.');
    const auto parte = [&](int i) { return i < parti.size() ? parti[i].toInt() : 0; };
    return Vb::Format(parte(0), u"000"_s) + u'.' + Vb::Format(parte(1), u"000"_s) + u'.'
           + Vb::Format(parte(2), u"00"_s);
}
