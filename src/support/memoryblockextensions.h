// Byte blocks written out as text for log lines, and cleared. Free functions
// on the block; they keep no state.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <span>

namespace MemoryBlockExtensions {

// The bytes separated by single blanks: two upper-case hexadecimal digits
// each, or three decimal digits each. The third argument has no effect; every
// caller passes -1.
QString toString(QByteArrayView block, bool hexadecimal, qint32 unused = -1);

// Sets every byte to 0; the size stays.
void bzero(QByteArray &block);
void bzero(std::span<quint8> block);

} // namespace MemoryBlockExtensions
