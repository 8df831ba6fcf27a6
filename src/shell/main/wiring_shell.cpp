/*
 * Lets voting code reach the assign window's timer, its display flag and its texts through the
 * AssignWindow interface without ever creating that window. Every method looks for an existing
 * frmAssign: with none open, the queries answer false and the setters do nothing.
 */
#include "shell/main/wiring.h"

#include "voting/assignwindow.h"
#include "shell/frmassign.h"

namespace Wiring {
namespace {

class AssignWindowFields final : public AssignWindow
{
public:
    bool assignTimerEnabled() override
    {
        frmAssign *w = frmAssign::existing();
        return w && w->assignTimerActive();
    }
    void restartAssignTimer() override
    {
        if (frmAssign *w = frmAssign::existing())
            w->restartAssignTimer();
    }
    bool displayOnBase() override
    {
        frmAssign *w = frmAssign::existing();
        return w && w->displayOnBase();
    }
    void setRemoteText(const QString &text) override
    {
        if (frmAssign *w = frmAssign::existing())
            w->setRemoteText(text);
    }
    void setButtonText(const QString &text) override
    {
        if (frmAssign *w = frmAssign::existing())
            w->setButtonText(text);
    }
    void setInstructionVisible(bool visible) override
    {
        if (frmAssign *w = frmAssign::existing())
            w->setInstructionVisible(visible);
    }
};

} // namespace

void installShell()
{
    // This static lives for the whole run, so the pointer handed to bind stays valid.
    static AssignWindowFields assign;
    bind<AssignWindow>(&assign);
}

} // namespace Wiring
