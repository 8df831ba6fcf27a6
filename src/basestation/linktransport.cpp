// Sending with pacing and confirmation, receiving and draining; the link's
// state and what a job carries between the link's thread and the windows.
#include "basestation/baseclock.h"
#include "basestation/baselink.h"
#include "basestation/linkstate.h"
#include "basestation/protocol.h"
#include "basestation/votedispatcher.h"
#include "basestation/zizozevextensions.h"

#include "support/logfileutils.h"
#include "support/preferences.h"

#include <atomic>

namespace ZizozevExtensions {
namespace Internal {

LinkState &state()
{
    static LinkState s;
    // The link puts this state back at every module reset (after ending its
    // thread), so it must exist whenever the state does.
    static const bool resettable = (BaseStation::Link::instance(), true);
    Q_UNUSED(resettable);
    return s;
}

LinkSettings LinkSettings::fromPreferences()
{
    return LinkSettings{Preferences::PrefsText(QStringLiteral("Frequency1"), QStringLiteral("A")),
                        Preferences::PrefsText(QStringLiteral("Frequency2"), QStringLiteral("A")),
                        Preferences::PrefsText(QStringLiteral("InstructorRemote"), QString())};
}

LinkSettings settings()
{
    const JobContext *job = state().job;
    return job ? job->settings : LinkSettings::fromPreferences();
}

void handOn(qint32 remote, qint32 answer)
{
    auto &s = state();
    ++s.nVotesRecorded;
    if (s.job)
        s.job->handOn(VoteRecord{remote, answer});
    else
        Voting::ProcessVote(remote, answer, false);
}

void storeFirmware(const QString &firmware)
{
    if (JobContext *job = state().job)
        job->firmware = firmware;
    else
        Preferences::PrefsSetValue(QStringLiteral("BaseFirmwareVersion"), firmware);
}

} // namespace Internal

using Internal::state;

namespace {

std::atomic<bool> &commsTrace()
{
    static std::atomic<bool> on{false};
    return on;
}

// The "Comms" category keeps no file, so the byte dump is only built when
// someone has asked to see the traffic: on the vote path it would cost more
// than everything else together.
void logComms(const char *direction, const Block &block)
{
    if (commsTrace())
        LogFileUtils::LogComms(QLatin1String(direction) + BaseStation::decimalDump(block));
}

} // namespace

void setCommsTrace(bool on)
{
    commsTrace() = on;
}

TdxMgrWrapper &DeviceManager()
{
    auto &s = state();
    if (!s.mDM)
        s.mDM = std::make_unique<TdxMgrWrapper>();
    return *s.mDM;
}

Block SendBuffer(bool)
{
    return Block{};
}

bool SentMessage(const TdxPtr &base, const Block &block, bool confirm)
{
    if (!base)
        return false;
    auto &s = state();
    // On the link's thread: the rest of the spacing exactly, so a vote
    // request goes out 80 ms after the last and not up to 10 ms later.
    BaseStation::clock().sleepMicroseconds(s.safeTime - BaseStation::nowMicroseconds());

    logComms("TX : ", block);
    if (!base->sendMessage(block))
        return false;
    // The spacing counts from the end of this send.
    s.safeTime = BaseStation::nowMicroseconds() + (block[1] == BaseProtocol::Extended ? 80000 : 10000);
    if (!confirm)
        return true;

    s.confirmation = Response(base, 1000);
    if (!s.confirmation || !BaseProtocol::isEchoOf(block, *s.confirmation))
        LogFileUtils::LogAction(QStringLiteral("Failed confirmation on ") + QString::number(block[1]));
    return true;
}

OptionalBlock Response(const TdxPtr &base, qint32 timeMs)
{
    if (!base)
        return std::nullopt;
    OptionalBlock reply = base->waitForMessage(timeMs);
    if (reply)
        logComms("RX : ", *reply);
    return reply;
}

void ClearUSB(const TdxPtr &base)
{
    qint32 counter = 0;
    while (OptionalBlock reply = Response(base, 10)) {
        LogFileUtils::LogAction(QStringLiteral("clearing (") + QString::number(counter) + QStringLiteral(") ")
                                + BaseStation::decimalDump(*reply));
        ++counter;
    }
}

} // namespace ZizozevExtensions
