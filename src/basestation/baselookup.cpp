// Finding the base, initialising a base seen for the first time, and holding
// the program on the lost-base alert until the base is back or the instructor
// quits.
#include "support/appquit.h"
#include "basestation/linkstate.h"
#include "basestation/sessionaccess.h"
#include "basestation/zizozevextensions.h"

#include "support/logfileutils.h"
#include "support/dialogutils.h"
#include "support/preferences.h"

#include <QScopedValueRollback>

namespace ZizozevExtensions {

using Internal::state;

namespace {

QString lostBaseMessage()
{
    return QStringLiteral("Lost connection to base!\n\n"
                          "Please check your connection and click 'Retry', or click 'Quit' to end your Tallix session.\n"
                          "Any current session data has already been saved.");
}

void initialise(const TdxPtr &base)
{
    auto &s = state();
    s.lastBase = base;
    if (!SetBaseFrequency(base))
        LogFileUtils::LogAction(QStringLiteral("Error setting base frequency"));
    if (!SetInstructorRemote(base, Preferences::PrefsText(QStringLiteral("InstructorRemote"), QString())))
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

TdxPtr lookUp(bool retry)
{
    auto &s = state();
    if (s.quiting)
        return nullptr;

    TdxPtr base;
    TdxMgrWrapper &manager = DeviceManager();
    if (manager.deviceCount() > 0)
        base = manager.device(0);

    if (!base && s.lastBase && retry) {
        const QScopedValueRollback inLoop(s.inLostBaseLoop, true);
        bool firstPass = true;
        while (!base) {
            if (firstPass) {
                firstPass = false;
                SessionAccess::stopRunningPollAndSave();
            }
            const int answer = DialogUtils::RunAlertPanel(QString(), lostBaseMessage(), QStringLiteral("Retry"),
                                                          QStringLiteral("Quit"));
            if (answer != 1) {
                // "Quit", and also an alert closed without a press or shown
                // by no one (no presenter): looping on those would hang.
                s.quiting = true;
                Seam<AppQuit>::get().quit();
                return nullptr;
            }
            base = lookUp(false);
            if (s.quiting)
                return nullptr;
        }
        // The look-up inside the loop initialised a base that came back.
        return base;
    }

    if (!base)
        return nullptr;
    if (base != s.lastBase)
        initialise(base);
    return s.lastBase;
}

} // namespace

TdxPtr ZizozevBase(bool retry)
{
    // The lost-base alert runs a nested event loop in which the pump's timer
    // still asks for the base: those asks get no base instead of a second
    // alert stacked on the first.
    if (state().inLostBaseLoop)
        return nullptr;
    return lookUp(retry);
}

void ResetBase()
{
    auto &s = state();
    if (s.lastBase)
        ClearUSB(s.lastBase);
    s.lastBase = nullptr;
}

bool quiting()
{
    return state().quiting;
}

} // namespace ZizozevExtensions
