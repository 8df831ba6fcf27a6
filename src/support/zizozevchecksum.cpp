/*
 * Builds and reads remote IDs: "#" and eight hex digits, the last two being the XOR of the first
 * three bytes. The text path strips a "#" and blanks, pads with zeros and reads digits with
 * valHex. The numeric path writes the digits straight from the number for values that fit in 24
 * bits.
 */
#include "support/zizozevchecksum.h"

namespace ZizozevChecksum {

namespace {

QString withoutHash(const QString &id)
{
    QString t = id.trimmed();
    if (t.startsWith(u'#'))
        t.remove(0, 1);
    return t;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

qint32 valHex(const QString &text)
{
    quint32 value = 0;
    for (const QChar c : text) {
        const int d = hexDigit(c);
        if (d < 0)
            break;
        // Each digit shifts the value four bits, so only the last eight digits survive in the 32
        // bits: "1F" gives 31.
        value = (value << 4) | quint32(d);
    }
    return qint32(value);
}

QString checkDigits(const QString &id)
{
    QString t = withoutHash(id);
    if (t.size() < 6)
        t = QString(6 - t.size(), u'0') + t;
    // "12AB34" gives 0x12 ^ 0xAB ^ 0x34 = 0x8D, written as "8D".
    const qint32 x = valHex(t.mid(0, 2)) ^ valHex(t.mid(2, 2)) ^ valHex(t.mid(4, 2));
    return QStringLiteral("%1").arg(x & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString normalisedRemoteID(const QString &id)
{
    const QString t = withoutHash(id);
    if (t.isEmpty())
        return {};
    // Eight zeros go in front and the last eight characters are kept: "12AB" becomes "#000012AB",
    // and a longer text loses its leading characters.
    return u'#' + (QStringLiteral("00000000") + t).right(8);
}

QString normalisedRemoteID(qint32 number)
{
    // Every vote formats its remote's number, so the 24-bit numbers the base
    // delivers are written straight out: zero-padded digits, then the XOR of
    // the three bytes. Other numbers take the text steps, whose padding and
    // cutting differ for them.
    if (number < 0 || number > 0xFFFFFF) {
        const QString hex = QString::number(quint32(number), 16).toUpper();
        return normalisedRemoteID(hex + checkDigits(hex));
    }
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    // 0x12AB34 gives the check 0x8D, so all is 0x12AB348D and the text is "#12AB348D".
    const quint32 check = (quint32(number) ^ (quint32(number) >> 8) ^ (quint32(number) >> 16)) & 0xFF;
    const quint32 all = (quint32(number) << 8) | check;
    QString text(9, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    out[0] = u'#';
    // Digits are taken from the highest nibble down, so the 32 bits fill the eight places in
    // order.
    for (int i = 0; i < 8; ++i)
        out[1 + i] = digits[(all >> (28 - 4 * i)) & 0xF];
    return text;
}

bool isWrittenRemoteID(QStringView id)
{
    if (id.size() != 9 || id.front() != u'#')
        return false;
    for (const QChar c : id.sliced(1)) {
        if (hexDigit(c) < 0)
            return false;
    }
    return true;
}

qint32 numericRemoteID(const QString &id)
{
    const QString n = normalisedRemoteID(id);
    if (n.isEmpty())
        return 0;
    // Characters 1 to 6 of the normalised ID are the number; the check digits are not compared.
    return valHex(n.mid(1, 6));
}

} // namespace ZizozevChecksum
