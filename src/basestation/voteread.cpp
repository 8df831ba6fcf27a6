// The vote request and the read-out of the vote blocks.
#include "basestation/linkstate.h"
#include "basestation/protocol.h"
#include "basestation/zizozevextensions.h"

#include "support/logfileutils.h"

namespace ZizozevExtensions {

using Internal::state;

namespace Internal {

bool requestVotesNow(const TdxPtr &base)
{
    auto &s = state();
    ClearUSB(base);
    // The request carries the next expected block number, and only a request that was actually
    // sent marks the base as requesting.
    const bool sent = SentMessage(base, BaseProtocol::voteRequestCommand(s.NextVoteID), true);
    if (sent)
        s.requestingBases.insert(base);
    return sent;
}

namespace {

void handOnBlock(const BaseProtocol::VoteBlock &block)
{
    for (int k = 0; k < block.count; ++k) {
        const auto &vote = block.votes[size_t(k)];
        // Only answers 1..6 from a positive remote number are handed on; anything else is logged
        // and dropped.
        if (vote.answer >= 1 && vote.answer <= 6 && vote.remote > 0) {
            handOn(vote.remote, vote.answer);
        } else {
            LogFileUtils::LogAction(QStringLiteral("Got vote ") + QString::number(vote.answer) + QStringLiteral(" and ID ")
                                    + QString::number(vote.remote));
        }
    }
}

} // namespace

bool readVotesNow(const TdxPtr &base)
{
    auto &s = state();
    // With no base there is nothing to read, and that still counts as success, as every return
    // here does.
    if (!base)
        return true;

    const qint32 waiting = base->messagesWaiting();
    if (waiting > 1)
        LogFileUtils::LogToFile(QStringLiteral("mult"), QString::number(waiting) + QStringLiteral(" messages waiting"),
                                false);

    int passes = 0;
    bool done = false;
    // At most 55 passes, and a pass that gets no reply still counts, so a silent base uses up all
    // of them.
    while (!done && passes < 55) {
        if (const OptionalBlock reply = Response(base, 10)) {
            // The read is done when nothing more is waiting, unless the block itself says more
            // follow.
            done = base->messagesWaiting() <= 0;
            if (BaseProtocol::isVoteData(*reply)) {
                const BaseProtocol::VoteBlock block = BaseProtocol::parseVoteBlock(*reply);
                if (!block.checksumOk)
                    LogFileUtils::LogAction(QStringLiteral("Cksum doesn't match"));
                if (block.more)
                    done = false;
                // For an in-sequence block, the number moves on to the one the block names as next
                // and its votes are handed on. For an out-of-sequence block, the code jumps to
                // that next number, drops the votes and asks again.
                if (block.number == s.NextVoteID) {
                    s.NextVoteID = block.next;
                    if (block.declaredCount > block.count)
                        LogFileUtils::LogAction(QStringLiteral("Vote count %1 in block %2 is above %3; read %3")
                                                    .arg(block.declaredCount)
                                                    .arg(block.number)
                                                    .arg(BaseProtocol::MaxVotesPerBlock));
                    handOnBlock(block);
                } else {
                    LogFileUtils::LogAction(QStringLiteral("Got vote ID ") + QString::number(block.number)
                                            + QStringLiteral(" expected ") + QString::number(s.NextVoteID));
                    s.NextVoteID = block.next;
                    requestVotesNow(base);
                }
            } else if (!BaseProtocol::isNothingReply(*reply)) {
                requestVotesNow(base);
            }
        }
        ++passes;
    }
    LogFileUtils::LogAction(QStringLiteral("Ending on try ") + QString::number(passes));
    // The base is unmarked whichever way the loop ended.
    s.requestingBases.remove(base);
    return true;
}

} // namespace Internal

qint32 NextVoteID()
{
    return state().NextVoteID;
}

qint32 nVotesRecorded()
{
    return state().nVotesRecorded;
}

} // namespace ZizozevExtensions
