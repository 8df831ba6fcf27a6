#include "shell/main/wiring.h"

#include "voting/assignwindow.h"
#include "commandbar/startwindowlink.h"
#include "roster/gui/rollcallwarning.h"
#include "settings/frmprefs.h"
#include "shell/frmassign.h"
#include "shell/frmwarnbasecode.h"
#include "shell/frmwelcome.h"
#include "shell/winonthefly.h"

#include <QApplication>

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

class StartWindowsForBar final : public StartWindowLink
{
public:
    void showAssignWindow() override
    {
        frmAssign *window = frmAssign::instance();
        window->show();
        window->raise();
        window->activateWindow();
    }
    void closeAssignWindow() override
    {
        if (frmAssign *assign = frmAssign::existing())
            assign->close();
    }
    QWidget *showFrequencyWarning(const std::shared_ptr<PollData> &poll) override
    {
        auto *warning = new frmWarnBasecode(poll);
        warning->open();
        return warning;
    }
    QWidget *makeOnTheFlyWindow() override
    {
        auto *window = new winOnTheFly();
        window->open();
        return window;
    }
    QString onTheFlyTitle(QWidget *window) override
    {
        const auto *w = qobject_cast<winOnTheFly *>(window);
        return w ? w->title() : QString();
    }
    QString onTheFlyAnswer(QWidget *window) override
    {
        const auto *w = qobject_cast<winOnTheFly *>(window);
        return w ? w->answer() : QString();
    }
    void setOnTheFlyAnswer(QWidget *window, const QString &text) override
    {
        if (auto *w = qobject_cast<winOnTheFly *>(window))
            w->setAnswer(text);
    }
};

class WelcomeForSettings final : public SettingsWindowLinks
{
public:
    void showWelcomeWindow() override { frmWelcome::instance()->show(); }
};

// Roll call's frequency-code warning: a new window without a poll, shown
// modally; its Close button goes on with roll call.
class WarningForRollCall final : public RollCallWarning
{
public:
    bool showForRollCall() override
    {
        auto *warning = new frmWarnBasecode();
        warning->runModal();
        return true;
    }
    void bringToFront() override
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *warning = qobject_cast<frmWarnBasecode *>(window);
            if (warning && warning->isVisible())
                warning->switchToRollCall();
        }
    }
};

} // namespace

void installShell()
{
    static AssignWindowFields assign;
    static StartWindowsForBar startForBar;
    static WelcomeForSettings welcomeForSettings;
    static WarningForRollCall warningForRollCall;
    bind<AssignWindow>(&assign);
    bind<StartWindowLink>(&startForBar);
    bind<SettingsWindowLinks>(&welcomeForSettings);
    bind<RollCallWarning>(&warningForRollCall);
}

} // namespace Wiring
