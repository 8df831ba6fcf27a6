// What the vote dispatcher and the link need of the windows and the system:
// the command bar's buttons, the Retrieve Remote ID window, the response grid,
// synthetic key presses and quitting. The core links no widgets; the window
// side registers an implementation at start-up, tests register recording
// fakes, and until then every hook does nothing.
#pragma once

#include <QString>

class DispatcherHooks
{
public:
    virtual ~DispatcherHooks() = default;

    // frmCommand: `mode` (-1 idle, 0 question box open, 1 question runs), the
    // visible page of PagePanel2, and pressing its buttons in code (push).
    virtual int commandMode() { return -1; }
    virtual int visiblePage() { return 0; }
    virtual void pushPlay(int page) { Q_UNUSED(page); }
    virtual void pushOK() {}
    virtual void pushGraph(int page) { Q_UNUSED(page); }
    virtual void pushInc() {}

    // frmAssign: an ID is on show while tmr10 is enabled.
    virtual bool assignTimerEnabled() { return false; }
    // Disables and enables tmr10, so a full period starts now.
    virtual void restartAssignTimer() {}
    virtual bool displayOnBase() { return false; } // chkDisplayOnBase
    virtual void setRemoteText(const QString &text) { Q_UNUSED(text); }  // txtRemote
    virtual void setButtonText(const QString &text) { Q_UNUSED(text); }  // txtButton
    virtual void setInstructionVisible(bool visible) { Q_UNUSED(visible); } // textInstruction

    // frmGrid.recordVote: the vote's letter and the remote's normalised ID.
    virtual void recordGridVote(const QString &letter, const QString &remoteId)
    {
        Q_UNUSED(letter);
        Q_UNUSED(remoteId);
    }

    // UIDeclares.PostKeyboardEvent.
    virtual void postKeyboardEvent(int charCode, int virtualKeyCode, bool keyDown)
    {
        Q_UNUSED(charCode);
        Q_UNUSED(virtualKeyCode);
        Q_UNUSED(keyDown);
    }

    // Ends the program (the instructor chose "Quit" on the lost-base alert).
    virtual void quitApplication();
};

namespace DispatcherHooksRegistry {

// The hooks in use; never null (the do-nothing hooks until one is set).
DispatcherHooks &hooks();
// Installs `hooks` (not owned); nullptr restores the do-nothing hooks.
void setHooks(DispatcherHooks *hooks);

} // namespace DispatcherHooksRegistry
