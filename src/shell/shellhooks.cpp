/*
 * Connects the core's dispatcher and session hook interfaces to the windows: each override looks
 * up the command bar (frmCommand) or the Retrieve Remote ID window (frmAssign) and acts on its
 * controls. Calls built on existing() do nothing, or return -1 or false, when that window is not
 * open. visiblePage, pushPlay and pushOK go through instance() instead. ShellHooks::install hands
 * one static object of each type to the registries, and uninstall clears both.
 */
#include "shell/shellhooks.h"

#include "shell/app.h"
#include "shell/frmassign.h"
#include "shell/frmcommand.h"
#include "support/logfileutils.h"
#include "support/gui/uideclares.h"
#include "uikit/clickcanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

int ShellDispatcherHooks::commandMode()
{
    frmCommand *bar = frmCommand::existing();
    // -1 tells callers that no command bar exists, apart from any real mode.
    return bar ? bar->mode : -1;
}

int ShellDispatcherHooks::visiblePage()
{
    return frmCommand::instance()->visiblePage();
}

void ShellDispatcherHooks::pushPlay(int page)
{
    Q_UNUSED(page); // the stand-in bar has one layout
    frmCommand::instance()->clkPlay->push();
}

void ShellDispatcherHooks::pushOK()
{
    frmCommand *bar = frmCommand::instance();
    // The OK press acts only in mode 0; in any other mode it is ignored.
    if (bar->mode == 0)
        bar->clkOK_Action();
}

void ShellDispatcherHooks::pushGraph(int page)
{
    Q_UNUSED(page);
    LogFileUtils::LogAction(QStringLiteral("Results chart asked for; this version has none"));
}

void ShellDispatcherHooks::pushInc()
{
    // The stand-in bar's questions have no count-down clock to lengthen.
}

bool ShellDispatcherHooks::assignTimerEnabled()
{
    frmAssign *w = frmAssign::existing();
    // False both when the window is closed and when its timer is stopped.
    return w && w->tmr10->isActive();
}

void ShellDispatcherHooks::restartAssignTimer()
{
    // start() on a running timer starts its interval again.
    if (frmAssign *w = frmAssign::existing())
        w->tmr10->start();
}

bool ShellDispatcherHooks::displayOnBase()
{
    frmAssign *w = frmAssign::existing();
    return w && w->chkDisplayOnBase->isChecked();
}

void ShellDispatcherHooks::setRemoteText(const QString &text)
{
    if (frmAssign *w = frmAssign::existing())
        w->txtRemote->setText(text);
}

void ShellDispatcherHooks::setButtonText(const QString &text)
{
    if (frmAssign *w = frmAssign::existing())
        w->txtButton->setText(text);
}

void ShellDispatcherHooks::setInstructionVisible(bool visible)
{
    if (frmAssign *w = frmAssign::existing())
        w->textInstruction->setVisible(visible);
}

void ShellDispatcherHooks::postKeyboardEvent(int charCode, int virtualKeyCode, bool keyDown)
{
    // Both codes are narrowed to qint16, so values outside -32768 to 32767 wrap.
    UIDeclares::PostKeyboardEvent(qint16(charCode), qint16(virtualKeyCode), keyDown);
}

void ShellDispatcherHooks::quitApplication()
{
    if (App *app = App::instance())
        app->quit();
}

void ShellSessionHooks::postTotals()
{
    if (frmCommand *bar = frmCommand::existing())
        bar->cmdPostTotals->click();
}

void ShellSessionHooks::beep()
{
    QApplication::beep();
}

namespace ShellHooks {
namespace {

ShellDispatcherHooks &dispatcherHooks()
{
    // Static, so the pointer given to the registry stays valid until uninstall or the program's
    // end.
    static ShellDispatcherHooks hooks;
    return hooks;
}

ShellSessionHooks &sessionHooks()
{
    static ShellSessionHooks hooks;
    return hooks;
}

} // namespace

void install()
{
    DispatcherHooksRegistry::setHooks(&dispatcherHooks());
    SessionHooksRegistry::setHooks(&sessionHooks());
}

void uninstall()
{
    DispatcherHooksRegistry::setHooks(nullptr);
    SessionHooksRegistry::setHooks(nullptr);
}

} // namespace ShellHooks
