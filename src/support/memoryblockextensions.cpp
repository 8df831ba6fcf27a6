#include "support/memoryblockextensions.h"

#include <algorithm>

namespace MemoryBlockExtensions {

QString toString(QByteArrayView block, bool hexadecimal, qint32 /*unused*/)
{
    // Written digit by digit: the base link formats every 64-byte block it
    // logs, and a formatted number per byte costs ten times as much.
    if (block.isEmpty())
        return {};
    static constexpr char16_t hexDigits[] = u"0123456789ABCDEF";
    const qsizetype width = hexadecimal ? 2 : 3;
    QString result(block.size() * (width + 1) - 1, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0; i < block.size(); ++i) {
        if (i > 0)
            *out++ = u' ';
        const uint byte = quint8(block.at(i));
        if (hexadecimal) {
            *out++ = hexDigits[byte >> 4];
            *out++ = hexDigits[byte & 0xF];
        } else {
            *out++ = char16_t(u'0' + byte / 100);
            *out++ = char16_t(u'0' + byte / 10 % 10);
            *out++ = char16_t(u'0' + byte % 10);
        }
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
