// Starting and stopping the base's acceptance of votes for a poll.
#include "basestation/linkstate.h"
#include "basestation/protocol.h"
#include "basestation/sessionaccess.h"
#include "basestation/voteread.h"
#include "basestation/zizozevextensions.h"

#include "support/logfileutils.h"

#include <QScopedValueRollback>

namespace ZizozevExtensions {

using Internal::state;

bool acceptingVotes(const TdxPtr &base)
{
    const auto &s = state();
    return s.pollingBases && s.pollingBases->contains(base);
}

bool startedAcceptingVotes(const TdxPtr &base)
{
    if (acceptingVotes(base))
        return true;
    if (!EnabledVoting(base))
        return false;
    ClearUSB(base);
    auto &s = state();
    if (!s.pollingBases)
        s.pollingBases.emplace();
    s.pollingBases->insert(base);
    return true;
}

bool stoppedAcceptingVotes(const TdxPtr &base)
{
    auto &s = state();
    if (s.pollingBases && !s.pollingBases->contains(base)) {
        LogFileUtils::LogAction(QStringLiteral("Fail on 00"));
        return false;
    }
    if (!DisabledVoting(base))
        return false;
    ClearUSB(base);
    if (s.pollingBases)
        s.pollingBases->remove(base);
    return true;
}

bool EnabledVoting(const TdxPtr &base)
{
    ClearVotes(base);
    if (!SentMessage(base, BaseProtocol::enableVotingCommand(), true))
        return false;
    if (!SetBaseFrequency(base))
        return false;
    if (!SentMessage(base, BaseProtocol::startCommand(), true))
        return false;
    state().NextVoteID = 0;
    return true;
}

bool DisabledVoting(const TdxPtr &base)
{
    // The stop sequence owns the link while it runs: a pump tick from a
    // nested event loop must not drain the last votes from under it.
    const QScopedValueRollback owned(state().stopSequenceRunning, true);

    LogFileUtils::LogAction(QStringLiteral("Enter DisabledVoting"));
    if (hasRequestPending(base))
        Internal::readVotesNow(base);
    if (!SentPollStop(base, true)) {
        LogFileUtils::LogAction(QStringLiteral("Fail on 02"));
        return false;
    }
    if (!Internal::requestVotesNow(base)) {
        LogFileUtils::LogAction(QStringLiteral("Fail on 03"));
        return false;
    }
    Internal::readVotesNow(base);
    if (!Internal::requestVotesNow(base)) {
        LogFileUtils::LogAction(QStringLiteral("Fail on 05"));
        return false;
    }
    Internal::readVotesNow(base);

    if (SessionAccess::inQuestion())
        SessionAccess::finishRunningPoll();

    ClearVotes(base);
    QString stats;
    // The query logs the text itself; the poll's end logs it once more.
    if (GotStatistics(base, stats))
        LogFileUtils::LogAction(stats);
    else
        LogFileUtils::LogAction(QStringLiteral("Failed To Get Statistics"));
    ClearUSB(base);
    return true;
}

} // namespace ZizozevExtensions
