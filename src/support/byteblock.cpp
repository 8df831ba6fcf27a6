/*
 * Renders byte blocks as space-separated hexadecimal or decimal text, and zeroes byte blocks in
 * place.
 */
#include "support/byteblock.h"

#include <algorithm>

namespace MemoryBlockExtensions {

QString toString(QByteArrayView block, bool hexadecimal, qint32 /*unused*/)
{
    QString result;
    // Each byte takes at most three characters in hexadecimal ("FF ") and four in decimal ("255
    // ").
    result.reserve(block.size() * (hexadecimal ? 3 : 4));
    for (qsizetype i = 0; i < block.size(); ++i) {
        if (i > 0)
            result += u' ';
        // The quint8 cast keeps bytes above 127 positive, so 0xFF prints as "FF" or "255", not as
        // a negative number.
        const uint byte = quint8(block.at(i));
        if (hexadecimal)
            result += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        else
            result += QStringLiteral("%1").arg(byte, 3, 10, QLatin1Char('0'));
    }
    return result;
}

void bzero(QByteArray &block)
{
    block.fill('\0');
}

void bzero(std::span<quint8> block)
{
    std::fill(block.begin(), block.end(), quint8(0));
}

} // namespace MemoryBlockExtensions
