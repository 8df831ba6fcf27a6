// The command bar's function and question menus, and the windows its internal
// commands open: roll call, the on-the-fly question, the settings.
#include "commandbar/frmcommand.h"

#include "commandbar/webvotinglink.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/modgeneralfunctions.h"
#include "session/questions.h"
#include "uikit/clickcanvas.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// Three entries are always present. Log and StopSession appear only during a web session.
// Anonymous comes last, with its third field set from the current anonymous flag. The second field
// of each entry is the tag that cmmFuncAction matches.
QList<MenuEntry> frmCommand::funcMenuEntries() const
{
    QList<MenuEntry> entries{{QStringLiteral("Loan/Register Zizozevs"), QStringLiteral("Register")},
                             {QStringLiteral("Question On The Fly"), QStringLiteral("On The Fly")},
                             {QStringLiteral("Settings and Preferences"), QStringLiteral("Settings")}};
    if (Seam<WebVotingLink>::get().inWebSession()) {
        entries.append({QStringLiteral("Student Login Status"), QStringLiteral("Log")});
        entries.append({QStringLiteral("Stop Nimbra Session"), QStringLiteral("StopSession")});
    }
    entries.append({QStringLiteral("Anonymous Polling"), QStringLiteral("Anonymous"),
                    modGeneralFunctions::state().blnAnonymousPolling});
    return entries;
}

// Only an index inside the list runs an entry, so a negative choice does nothing.
void frmCommand::popupFuncMenu()
{
    const QList<MenuEntry> entries = funcMenuEntries();
    const int chosen = PopupMenu::choose(entries);
    if (chosen >= 0 && chosen < entries.size())
        cmmFuncAction(entries.at(chosen).tag);
}

// Tags are trimmed and compared without case, and an unknown tag does nothing. Each known tag
// presses or clicks the matching off-view control, so a menu choice runs the same handler as that
// control.
void frmCommand::cmmFuncAction(const QString &tag)
{
    const QString t = tag.trimmed();
    const auto is = [&t](const char *name) { return t.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("Register")) {
        clkRegister[0]->push();
    } else if (is("On The Fly")) {
        cmdOnTheFly->click();
    } else if (is("Settings")) {
        cmdPrefs->click();
    } else if (is("Log")) {
        cmdLog->click();
    } else if (is("StopSession")) {
        cmdEndSession->click();
    } else if (is("Anonymous")) {
        // The flag is flipped in the shared state, and PaintMe then shows or hides the marker to
        // match.
        bool &anonymous = modGeneralFunctions::state().blnAnonymousPolling;
        anonymous = !anonymous;
        PaintMe();
    }
}

void frmCommand::popupQuestionMenu()
{
    QStringList texts = Questions::menuEntries();
    // With no question list, the menu has one entry built from the poll count and the current
    // title. For example, 4 polls give "Q5. " followed by the title.
    if (texts.isEmpty())
        texts << QStringLiteral("Q") + QString::number(Voting::CurrentSession(true)->pollCount() + 1)
                     + QStringLiteral(". ") + txtQuestion->text();
    const QString chosen = PopupMenu::chooseText(texts);
    // A null string means nothing was chosen.
    if (!chosen.isNull())
        cmmQuestionAction(chosen);
}

void frmCommand::cmmQuestionAction(const QString &text)
{
    const Questions::MenuChoice choice = Questions::chooseMenuEntry(text);
    txtAnswer->setText(choice.answer);
    txtQuestion->setText(choice.title);
    txtQuestion->setCursorPosition(0);
}

void frmCommand::clkRegister_Action(int index)
{
    // When the toggle turns on, roll call is requested. When it turns off, either the roll call or
    // the remote-assignment window is asked to close, whichever AppState shows open.
    if (clkRegister[size_t(index)]->value()) {
        emit rollCallRequested();
        return;
    }
    if (AppState::state().Registering)
        emit rollCallEndRequested();
    if (AppState::state().AssigningRemote)
        emit assignWindowCloseRequested();
}

void frmCommand::cmdOnTheFly_Action()
{
    // The on-the-fly window is made once through the factory and reused until closeRunningQuestion
    // clears it. Its typed answer is cleared on each opening.
    if (!flyWin && m_makeOnTheFly)
        flyWin = m_makeOnTheFly();
    if (!flyWin)
        return;
    flyWin->show();
    flyWin->raise();
    flyWin->setProperty("answer", QString());
}

void frmCommand::cmdPrefs_Action()
{
    hide();
    emit settingsRequested();
}

// The button's text "X" is the only record of the pressed look; captureScreen follows it.
void frmCommand::cmdGrab_Action()
{
    if (cmdGrab->text() == QLatin1String("X")) {
        cmdGrab->setText(QString());
        captureScreen = false;
    } else {
        cmdGrab->setText(QStringLiteral("X"));
        captureScreen = true;
    }
}

void frmCommand::tmrDelayedClose_Action()
{
    // delayClose is cleared before resizing, so ResizeToHeight applies the stored height instead
    // of deferring it again.
    if (delayClose) {
        delayClose = false;
        ResizeToHeight(newHeight);
    }
    tmrDelayedClose->stop();
}
