/*
 * Builds 64-byte blocks from raw bytes and renders them in the log's decimal form.
 */
#include "basestation/block.h"

#include "support/memoryblockextensions.h"

#include <algorithm>

namespace BaseStation {

Block blockFrom(QByteArrayView bytes)
{
    Block block{};
    // At most 64 bytes are copied; the zero-initialised remainder pads shorter input.
    const auto n = std::min<qsizetype>(bytes.size(), BlockSize);
    std::copy_n(reinterpret_cast<const quint8 *>(bytes.data()), n, block.begin());
    return block;
}

QString decimalDump(const Block &block)
{
    return MemoryBlockExtensions::toString(bytesOf(block), false, -1);
}

} // namespace BaseStation
