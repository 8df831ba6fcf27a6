// The base's command set: frequency, instructor remote, display, poll stop,
// status, statistics and clearing the stored votes.
#include "basestation/linkstate.h"
#include "basestation/protocol.h"
#include "basestation/zizozevextensions.h"

#include "support/logfileutils.h"
#include "support/zizozevchecksum.h"

namespace ZizozevExtensions {

using Internal::state;

// Reads the two frequency letters from the current settings and passes them to the letter
// overload.
bool SetBaseFrequency(const TdxPtr &base)
{
    const Internal::LinkSettings now = Internal::settings();
    return SetBaseFrequency(base, now.frequency1, now.frequency2);
}

bool SetBaseFrequency(const TdxPtr &base, const QString &first, const QString &second)
{
    // An empty text has no first character; it counts as code 0 like the
    // framework's character code of an empty text.
    const auto index = [](const QString &t) { return t.isEmpty() ? -65 : int(t.at(0).toUpper().unicode()) - 65; };
    // Each letter becomes its offset from 'A' after upper-casing, so "b" gives 66 - 65 = 1 and an
    // empty text gives -65; the unnamed text argument goes unused.
    return SetBaseFrequency(base, index(first), index(second), QString());
}

bool SetBaseFrequency(const TdxPtr &base, qint32 firstIndex, qint32 secondIndex, const QString &)
{
    // Vote numbering restarts before the command is sent, so it restarts even when the send fails.
    state().NextVoteID = 0;
    if (!SentMessage(base, BaseProtocol::frequencyCommand(firstIndex, secondIndex), true))
        return false;
    // The frequency command is followed by an ending poll stop, and the result is true only when
    // both are sent.
    return SentPollStop(base, true);
}

bool SetInstructorRemote(const TdxPtr &base, const QString &remoteId)
{
    const qint32 number = ZizozevChecksum::numericRemoteID(remoteId);
    // A remote ID whose numeric form is 0 sends nothing and still counts as success.
    if (number == 0)
        return true;
    return SentMessage(base, BaseProtocol::instructorRemoteCommand(number), true);
}

namespace Internal {

bool displayWriteNow(const TdxPtr &base, const QString &text, qint32 line)
{
    // Waits for the base's acknowledgement only when the stored flag says so; the look-up sets
    // that flag only for firmware "1.7".
    return SentMessage(base, BaseProtocol::displayCommand(text, line), state().lcdAck);
}

} // namespace Internal

bool SentPollStop(const TdxPtr &base, bool ending)
{
    return SentMessage(base, BaseProtocol::pollStopCommand(ending), true);
}

bool GotStatus(const TdxPtr &base, qint32 &firstIndex, qint32 &secondIndex, QString &firmware)
{
    if (!SentMessage(base, BaseProtocol::statusCommand(), true))
        return false;
    // Waits up to 1000 ms for the status reply; without one the result is false and the
    // out-parameters keep their values.
    const OptionalBlock reply = Response(base, 1000);
    if (!reply)
        return false;
    const auto status = BaseProtocol::parseStatus(*reply);
    firstIndex = status.firstIndex;
    secondIndex = status.secondIndex;
    firmware = status.firmware;
    Internal::storeFirmware(firmware);
    return true;
}

bool GotStatistics(const TdxPtr &base, QString &text)
{
    if (!SentMessage(base, BaseProtocol::statisticsCommand(), true))
        return false;
    int misses = 0;
    // Tries up to 26 reads of 10 ms each, about 260 ms at most, and skips replies that are not
    // vote data; the first vote-data reply gives the text.
    while (misses < 26) {
        const OptionalBlock reply = Response(base, 10);
        if (reply && BaseProtocol::isVoteData(*reply)) {
            text = BaseProtocol::statisticsText(BaseProtocol::parseStatistics(*reply), state().nVotesRecorded);
            LogFileUtils::LogAction(text);
            return true;
        }
        ++misses;
    }
    return false;
}

void ClearVotes(const TdxPtr &base)
{
    ClearUSB(base);
    if (!SentMessage(base, BaseProtocol::clearVotesCommand(), true))
        LogFileUtils::LogAction(QStringLiteral("Error clearing votes"));
    // Numbering restarts even when the clear command fails, since that failure is only logged.
    state().NextVoteID = 0;
}

bool lcdAck()
{
    return state().lcdAck;
}

} // namespace ZizozevExtensions
