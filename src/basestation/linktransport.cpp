// Sending with pacing and confirmation, receiving and draining; the link's
// state and what a job carries between the link's thread and the windows.
#include "basestation/baseclock.h"
#include "basestation/baselink.h"
#include "basestation/linkevents.h"
#include "basestation/linkstate.h"
#include "basestation/protocol.h"
#include "basestation/zizozevextensions.h"

#include "support/logfileutils.h"
#include "support/preferences.h"

namespace ZizozevExtensions {
namespace Internal {

LinkState &state()
{
    // The state belongs to the link in use; the program's composition root
    // creates it, a test creates its own.
    return BaseStation::Link::inUse().protocolState();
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
        Seam<BaseStation::LinkEvents>::get().voteRead(remote, answer);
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

TdxMgrWrapper &DeviceManager()
{
    auto &s = state();
    if (!s.mDM)
        s.mDM = std::make_unique<TdxMgrWrapper>();
    return *s.mDM;
}

bool SentMessage(const TdxPtr &base, const Block &block, bool confirm)
{
    if (!base)
        return false;
    auto &s = state();
    // On the link's thread: the rest of the spacing exactly, so a vote
    // request goes out 80 ms after the last and not up to 10 ms later.
    BaseStation::clock().sleepMicroseconds(s.safeTime - BaseStation::nowMicroseconds());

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
    return base->waitForMessage(timeMs);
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
