// The command sequences that start and stop the base's acceptance of votes.
// The stop's middle step (the running poll) and the acceptance marks belong
// to the window side of the link (baselink.cpp).
#include "basestation/linkstate.h"
#include "basestation/protocol.h"
#include "basestation/zizozevextensions.h"

#include "support/logfileutils.h"

namespace ZizozevExtensions::Internal {

bool enableVotingNow(const TdxPtr &base)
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

bool disableUpToSessionNow(const TdxPtr &base)
{
    LogFileUtils::LogAction(QStringLiteral("Enter DisabledVoting"));
    if (state().requestingBases.contains(base))
        readVotesNow(base);
    if (!SentPollStop(base, true)) {
        LogFileUtils::LogAction(QStringLiteral("Fail on 02"));
        return false;
    }
    if (!requestVotesNow(base)) {
        LogFileUtils::LogAction(QStringLiteral("Fail on 03"));
        return false;
    }
    readVotesNow(base);
    if (!requestVotesNow(base)) {
        LogFileUtils::LogAction(QStringLiteral("Fail on 05"));
        return false;
    }
    readVotesNow(base);
    return true;
}

void disableAfterSessionNow(const TdxPtr &base)
{
    ClearVotes(base);
    QString stats;
    // The query logs the text itself; the poll's end logs it once more.
    if (GotStatistics(base, stats))
        LogFileUtils::LogAction(stats);
    else
        LogFileUtils::LogAction(QStringLiteral("Failed To Get Statistics"));
    ClearUSB(base);
}

} // namespace ZizozevExtensions::Internal
