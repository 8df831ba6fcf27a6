// The base station's replies: the input is cut into 64-byte blocks (the last
// padded) and each is read as every kind of reply the link reads.
#include "basestation/block.h"
#include "basestation/protocol.h"
#include "support/programstate.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ProgramState state;
    using namespace BaseStation;
    const QByteArrayView all(reinterpret_cast<const char *>(data), qsizetype(size));
    for (qsizetype at = 0; at < all.size() || at == 0; at += BlockSize) {
        const Block block = blockFrom(all.sliced(at, std::min<qsizetype>(BlockSize, all.size() - at)));
        decimalDump(block);
        BaseProtocol::isEchoOf(BaseProtocol::statusCommand(), block);
        BaseProtocol::isNothingReply(block);
        if (BaseProtocol::isVoteData(block)) {
            const BaseProtocol::VoteBlock votes = BaseProtocol::parseVoteBlock(block);
            if (votes.count < 0 || votes.count > BaseProtocol::MaxVotesPerBlock)
                std::abort();
            for (int i = 0; i < votes.count; ++i) {
                if (votes.votes[size_t(i)].remote < 0 || votes.votes[size_t(i)].remote > 0xFFFFFF)
                    std::abort();
            }
        }
        BaseProtocol::parseStatus(block);
        BaseProtocol::statisticsText(BaseProtocol::parseStatistics(block), 0);
        if (all.isEmpty())
            break;
    }
    return 0;
}
