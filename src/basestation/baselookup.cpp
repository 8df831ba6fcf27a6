// Finding the base, initialising a base seen for the first time, and the
// reset that makes the next look-up initialise it again. The lost-base alert
// belongs to the window side of the link (baselink.cpp).
#include "basestation/linkstate.h"
#include "basestation/zizozevextensions.h"

#include "support/logfileutils.h"

namespace ZizozevExtensions {

using Internal::state;

namespace {

void initialise(const TdxPtr &base)
{
    auto &s = state();
    s.lastBase = base;
    if (!SetBaseFrequency(base))
        LogFileUtils::LogAction(QStringLiteral("Error setting base frequency"));
    if (!SetInstructorRemote(base, Internal::settings().instructorRemote))
        LogFileUtils::LogAction(QStringLiteral("Error setting instructor remote"));
    if (!SentPollStop(base, true))
        LogFileUtils::LogAction(QStringLiteral("Error sending pollstop"));
    qint32 first = 0;
    qint32 second = 0;
    QString firmware;
    if (!GotStatus(base, first, second, firmware))
        LogFileUtils::LogAction(QStringLiteral("Error getting status"));
    QString stats;
    if (!GotStatistics(base, stats))
        LogFileUtils::LogAction(QStringLiteral("Error getting stats"));
    ClearVotes(base);
    s.lcdAck = firmware == QLatin1String("1.7");
}

} // namespace

namespace Internal {

TdxPtr lookUpNow()
{
    auto &s = state();
    TdxPtr base;
    TdxMgrWrapper &manager = DeviceManager();
    if (manager.deviceCount() > 0)
        base = manager.device(0);
    if (base && base != s.lastBase)
        initialise(base);
    s.present = base;
    s.whyNone = base ? QString() : manager.whyNone();
    return base;
}

void resetBaseNow()
{
    auto &s = state();
    if (s.lastBase)
        ClearUSB(s.lastBase);
    s.lastBase = nullptr;
}

} // namespace Internal

} // namespace ZizozevExtensions
