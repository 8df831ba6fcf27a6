// The window side of the core's hooks: the vote dispatcher reaches the
// Retrieve Remote ID window and the command bar through them, and the
// session save reaches the bar's totals button and the system beep.
#pragma once

#include "basestation/dispatcherhooks.h"
#include "session/sessionhooks.h"

class ShellDispatcherHooks : public DispatcherHooks
{
public:
    int commandMode() override;
    int visiblePage() override;
    void pushPlay(int page) override;
    void pushOK() override;
    void pushGraph(int page) override;
    void pushInc() override;

    bool assignTimerEnabled() override;
    void restartAssignTimer() override;
    bool displayOnBase() override;
    void setRemoteText(const QString &text) override;
    void setButtonText(const QString &text) override;
    void setInstructionVisible(bool visible) override;

    void postKeyboardEvent(int charCode, int virtualKeyCode, bool keyDown) override;
    void quitApplication() override;
};

class ShellSessionHooks : public SessionHooks
{
public:
    void postTotals() override;
    void beep() override;
};

namespace ShellHooks {

// Registers both for the rest of the run; uninstall() puts the do-nothing
// hooks back (tests, and the program's end).
void install();
void uninstall();

} // namespace ShellHooks
