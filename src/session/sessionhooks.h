// What the session model needs of the windows, reached through an interface
// the window side registers at start-up. The core links no widgets; until a
// window side registers, every hook does nothing. Tests register recording
// fakes.
#pragma once

#include <QByteArray>

class SessionHooks
{
public:
    virtual ~SessionHooks() = default;

    // Presses the command bar's hidden "Post Totals" button, the last step of
    // every completed save.
    virtual void postTotals() {}
    // The system's alert sound, for a vote the poll refuses.
    virtual void beep() {}
    // The results chart's 400 x 300 rendering of the poll at `pollIndex` of
    // the current session, encoded as JPEG; empty when there is no chart
    // window. The base link stores it with the poll when the poll stops.
    virtual QByteArray chartPicture(int pollIndex)
    {
        Q_UNUSED(pollIndex);
        return {};
    }
    // Brings the results chart up to date (frmHistogram.UpdateSelf).
    virtual void updateResultsChart() {}
};

namespace SessionHooksRegistry {

// The hooks in use; never null (a do-nothing instance until one is set).
SessionHooks &hooks();
// Installs `hooks` (not owned); nullptr restores the do-nothing hooks.
void setHooks(SessionHooks *hooks);

} // namespace SessionHooksRegistry
