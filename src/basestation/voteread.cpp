// The vote request and the read-out of the vote blocks.
#include "basestation/linkstate.h"
#include "basestation/protocol.h"
#include "basestation/votedispatcher.h"
#include "basestation/voteread.h"
#include "basestation/zizozevextensions.h"

#include "support/logfileutils.h"

#include <QScopedValueRollback>

namespace ZizozevExtensions {

using Internal::state;

namespace Internal {

bool linkBusy()
{
    const auto &s = state();
    return s.readOutDepth > 0 || s.stopSequenceRunning;
}

bool requestVotesNow(const TdxPtr &base)
{
    auto &s = state();
    ClearUSB(base);
    const bool sent = SentMessage(base, BaseProtocol::voteRequestCommand(s.NextVoteID), true);
    if (sent) {
        if (!s.requestingBases)
            s.requestingBases.emplace();
        s.requestingBases->insert(base);
    }
    return sent;
}

void handOn(const BaseProtocol::VoteBlock &block)
{
    auto &s = state();
    for (int k = 0; k < block.count; ++k) {
        const auto &vote = block.votes[size_t(k)];
        if (vote.answer >= 1 && vote.answer <= 6 && vote.remote > 0) {
            ++s.nVotesRecorded;
            Voting::ProcessVote(vote.remote, vote.answer, false);
        } else {
            LogFileUtils::LogAction(QStringLiteral("Got vote ") + QString::number(vote.answer) + QStringLiteral(" and ID ")
                                    + QString::number(vote.remote));
        }
    }
}

bool readVotesNow(const TdxPtr &base)
{
    auto &s = state();
    const QScopedValueRollback depth(s.readOutDepth, s.readOutDepth + 1);
    if (!base)
        return true;

    const qint32 waiting = base->messagesWaiting();
    if (waiting > 1)
        LogFileUtils::LogToFile(QStringLiteral("mult"), QString::number(waiting) + QStringLiteral(" messages waiting"),
                                false);

    int passes = 0;
    bool done = false;
    while (!done && passes < 55) {
        if (const OptionalBlock reply = Response(base, 10)) {
            done = base->messagesWaiting() <= 0;
            if (BaseProtocol::isVoteData(*reply)) {
                const BaseProtocol::VoteBlock block = BaseProtocol::parseVoteBlock(*reply);
                if (!block.checksumOk)
                    LogFileUtils::LogAction(QStringLiteral("Cksum doesn't match"));
                if (block.more)
                    done = false;
                if (block.number == s.NextVoteID) {
                    s.NextVoteID = block.next;
                    if (block.declaredCount > block.count)
                        LogFileUtils::LogAction(QStringLiteral("Vote count %1 in block %2 is above %3; read %3")
                                                    .arg(block.declaredCount)
                                                    .arg(block.number)
                                                    .arg(BaseProtocol::MaxVotesPerBlock));
                    handOn(block);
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
    if (s.requestingBases)
        s.requestingBases->remove(base);
    return true;
}

} // namespace Internal

// While a read-out or the stop sequence holds the link, a request or read-out
// arriving from a nested event loop (the pump's timer firing under a modal
// alert) is skipped: its drain would throw away blocks that the read-out in
// progress has not read yet, and its votes could open further alerts. The
// read-out in progress fetches the votes all the same.
bool RequestVotes(const TdxPtr &base, qint32)
{
    if (Internal::linkBusy())
        return true;
    return Internal::requestVotesNow(base);
}

bool ReadVotes(const TdxPtr &base)
{
    if (Internal::linkBusy())
        return true;
    return Internal::readVotesNow(base);
}

bool hasRequestPending(const TdxPtr &base)
{
    const auto &s = state();
    return s.requestingBases && s.requestingBases->contains(base);
}

qint32 NextVoteID()
{
    return state().NextVoteID;
}

qint32 nVotesRecorded()
{
    return state().nVotesRecorded;
}

} // namespace ZizozevExtensions
