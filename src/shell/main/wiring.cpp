#include "shell/main/wiring.h"

#include "basestation/assignwindow.h"
#include "basestation/barremote.h"
#include "commandbar/frmcommand.h"
#include "commandbar/startwindowlink.h"
#include "session/totalsposter.h"
#include "settings/frmprefs.h"
#include "shell/app.h"
#include "shell/commandbarlink.h"
#include "shell/frmassign.h"
#include "shell/frmwelcome.h"
#include "shell/settingslink.h"
#include "support/appquit.h"
#include "support/gui/uideclares.h"
#include "support/keyposting.h"
#include "support/logfileutils.h"
#include "support/systembeep.h"
#include "uikit/clickcanvas.h"
#include "uikit/fadewindow.h"
#include "session/modgeneralfunctions.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace Wiring {
namespace {

// --- The system ------------------------------------------------------------

class ApplicationQuit final : public AppQuit
{
public:
    void quit() override
    {
        if (App *app = App::instance())
            app->quit();
        else
            AppQuit::quit();
    }
};

class WindowSystemKeys final : public KeyPosting
{
public:
    void postKeyboardEvent(qint16 charCode, qint16 keyCode, bool keyDown) override
    {
        UIDeclares::PostKeyboardEvent(charCode, keyCode, keyDown);
    }
};

class ApplicationBeep final : public SystemBeep
{
public:
    void beep() override { QApplication::beep(); }
};

// --- The command bar for the dispatcher, the session and the start windows -

class BarForRemote final : public BarRemote
{
public:
    int commandMode() override
    {
        frmCommand *bar = frmCommand::existing();
        return bar ? bar->mode : -1;
    }
    int visiblePage() override { return frmCommand::instance()->visiblePage(); }
    void pushPlay(int page) override
    {
        Q_UNUSED(page); // the stand-in bar has one layout
        frmCommand::instance()->clkPlay->push();
    }
    void pushOK() override
    {
        frmCommand *bar = frmCommand::instance();
        if (bar->mode == 0)
            bar->clkOK_Action();
    }
    void pushGraph(int page) override
    {
        Q_UNUSED(page);
        LogFileUtils::LogAction(QStringLiteral("Results chart asked for; this version has none"));
    }
};

class BarTotals final : public TotalsPoster
{
public:
    void postTotals() override
    {
        if (frmCommand *bar = frmCommand::existing())
            bar->cmdPostTotals->click();
    }
};

class BarForStartWindows final : public CommandBarLink
{
public:
    QRect createBar() override { return frmCommand::instance()->frameGeometry(); }
    void setRegisterPressed(bool pressed) override { frmCommand::instance()->setRegButtonValue(pressed); }
    void startRemoteLookup() override { frmCommand::instance()->startRemoteLookup(); }
    void showBar() override
    {
        frmCommand *bar = frmCommand::instance();
        bar->show();
        bar->raise();
    }
};

// --- The start windows for the dispatcher, the bar and the settings ---------

class AssignWindowFields final : public AssignWindow
{
public:
    bool assignTimerEnabled() override
    {
        frmAssign *w = frmAssign::existing();
        return w && w->tmr10->isActive();
    }
    void restartAssignTimer() override
    {
        // start() on a running timer starts its interval again.
        if (frmAssign *w = frmAssign::existing())
            w->tmr10->start();
    }
    bool displayOnBase() override
    {
        frmAssign *w = frmAssign::existing();
        return w && w->chkDisplayOnBase->isChecked();
    }
    void setRemoteText(const QString &text) override
    {
        if (frmAssign *w = frmAssign::existing())
            w->txtRemote->setText(text);
    }
    void setButtonText(const QString &text) override
    {
        if (frmAssign *w = frmAssign::existing())
            w->txtButton->setText(text);
    }
    void setInstructionVisible(bool visible) override
    {
        if (frmAssign *w = frmAssign::existing())
            w->textInstruction->setVisible(visible);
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
};

class WelcomeForSettings final : public SettingsWindowLinks
{
public:
    void showWelcomeWindow() override { frmWelcome::instance()->show(); }
};

// --- The settings window for the welcome window -----------------------------

class SettingsForWelcome final : public SettingsLink
{
public:
    void openSettings() override { (new frmPrefs())->show(); }
};

// --- Polling state for the window kit ---------------------------------------

class PollStartFromSession final : public PollStartQuery
{
public:
    bool pollStarting() override { return modGeneralFunctions::blnPollStart(); }
};

struct Links
{
    ApplicationQuit quit;
    WindowSystemKeys keys;
    ApplicationBeep beep;
    BarForRemote barRemote;
    BarTotals totals;
    BarForStartWindows barForStart;
    AssignWindowFields assign;
    StartWindowsForBar startForBar;
    WelcomeForSettings welcomeForSettings;
    SettingsForWelcome settingsForWelcome;
    PollStartFromSession pollStart;
};

Links &links()
{
    static Links l;
    return l;
}

} // namespace

void install()
{
    Links &l = links();
    Seam<AppQuit>::set(&l.quit);
    Seam<KeyPosting>::set(&l.keys);
    Seam<SystemBeep>::set(&l.beep);
    Seam<BarRemote>::set(&l.barRemote);
    Seam<TotalsPoster>::set(&l.totals);
    Seam<CommandBarLink>::set(&l.barForStart);
    Seam<AssignWindow>::set(&l.assign);
    Seam<StartWindowLink>::set(&l.startForBar);
    Seam<SettingsWindowLinks>::set(&l.welcomeForSettings);
    Seam<SettingsLink>::set(&l.settingsForWelcome);
    Seam<PollStartQuery>::set(&l.pollStart);
}

void uninstall()
{
    Seam<AppQuit>::set(nullptr);
    Seam<KeyPosting>::set(nullptr);
    Seam<SystemBeep>::set(nullptr);
    Seam<BarRemote>::set(nullptr);
    Seam<TotalsPoster>::set(nullptr);
    Seam<CommandBarLink>::set(nullptr);
    Seam<AssignWindow>::set(nullptr);
    Seam<StartWindowLink>::set(nullptr);
    Seam<SettingsWindowLinks>::set(nullptr);
    Seam<SettingsLink>::set(nullptr);
    Seam<PollStartQuery>::set(nullptr);
}

} // namespace Wiring
