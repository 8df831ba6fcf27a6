// The 64-byte report that every command to the base station and every reply
// from it is made of. A reply that may not come is a std::optional<Block>.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace BaseStation {

constexpr int BlockSize = 64;
using Block = std::array<quint8, BlockSize>;
using OptionalBlock = std::optional<Block>;

inline QByteArrayView bytesOf(const Block &block)
{
    return QByteArrayView(reinterpret_cast<const char *>(block.data()), BlockSize);
}

// A block from bytes: shorter input is padded with zeros, longer input cut.
Block blockFrom(QByteArrayView bytes);

// The block's bytes in the log's three-digit decimal form ("001 023 ...").
QString decimalDump(const Block &block);

} // namespace BaseStation
