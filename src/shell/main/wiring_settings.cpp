#include "shell/main/wiring.h"

#include "voting/votedispatcher.h"
#include "basestation/zizozevextensions.h"
#include "commandbar/frmcommand.h"
#include "results/frmhistogram.h"
#include "session/currentsession.h"
#include "settings/frmprefs.h"
#include "shell/frmwelcome.h"
#include "webvoting/gui/frminstructorregistration.h"
#include "roster/studentroster.h"
#include "support/logfileutils.h"
#include "support/prefshelpers.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace Wiring {
namespace {

bool questionRunning()
{
    const auto session = Voting::CurrentSession(false);
    return session && session->runningPoll();
}

// A question runs, or the base has not yet answered a start or stop of its
// acceptance (the remote look-up's begins again as a question ends): the
// reset waits, so that what the answer starts is not ended unseen.
bool resetMustWait()
{
    return questionRunning() || ZizozevExtensions::changingAcceptance();
}

// The base set up anew with the settings as they now stand. That ends its
// acceptance of votes, so what was taking votes without a question takes
// them again.
void resetBase()
{
    ZizozevExtensions::ResetBase();
    resumeVotesWithoutQuestion();
}

// Resetting the base forgets it, and the base stops taking votes until it is
// set up again: while a question runs the reset waits for its end, so the
// settings window never silently ends a question's voting.
class BaseResetAfterQuestion final
{
public:
    void request()
    {
        if (!resetMustWait()) {
            stop();
            resetBase();
            return;
        }
        if (m_timer && m_timer->isActive())
            return;
        if (questionRunning())
            LogFileUtils::LogAction(
                QStringLiteral("Settings: the base takes the new settings when the running question stops"));
        if (!m_timer) {
            m_timer = new QTimer(QCoreApplication::instance());
            m_timer->setInterval(250);
            QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
                if (resetMustWait())
                    return;
                stop();
                resetBase();
            });
        }
        m_timer->start();
    }
    bool waiting() const { return m_timer && m_timer->isActive(); }
    void stop()
    {
        if (m_timer)
            m_timer->stop();
    }

private:
    QPointer<QTimer> m_timer;
};

// The settings window's close: with the bar as its opener, the bar takes the
// chosen size, the base is set up anew with the new settings at its next
// access, and the roster is checked; whoever opened it, a changed frequency
// code brings the frequency-code reminder back and a shown results chart is
// drawn again with the settings as they now stand. The window then shows its
// opener.
void watchClose(frmPrefs *window, BaseResetAfterQuestion *baseReset)
{
    QObject::connect(window, &frmPrefs::closing, window, [window, baseReset] {
        if (window->opener() && baseReset) {
            if (frmCommand *bar = frmCommand::existing())
                bar->makeBig(PrefsHelpers::UsingBigCommandBar());
            baseReset->request();
            StudentRoster::CheckCMSRoster();
        }
        if (window->frequencyCodeChanged())
            Voting::state().ShouldWarn = true;
        // A shown chart draws itself only when asked: it follows a new chart
        // type now rather than at the next vote or question. After Cancel
        // too, as a repaint meanwhile may have used a choice now taken back.
        if (frmHistogram *chart = frmHistogram::existing(); chart && chart->isVisible())
            chart->UpdateSelf();
    });
    // The browser-voting setup: the settings window hides itself while the
    // instructor registration window (modal) is open, and shows itself again
    // once it closes, so it waits here for that close. The wait is the modal
    // window's own event loop on the window thread, as a dialog's exec() is:
    // it waits for the instructor, never for the network (the registration's
    // calls are asynchronous), and the heartbeat and painting go on.
    QObject::connect(window, &frmPrefs::registrationRequested, window, [](const QString &, bool) {
        QPointer<QDialog> registration = openInstructorRegistration(nullptr);
        if (!registration)
            return;
        QEventLoop loop;
        QObject::connect(registration, &QDialog::finished, &loop, &QEventLoop::quit);
        QObject::connect(registration, &QObject::destroyed, &loop, &QEventLoop::quit);
        if (registration && registration->isVisible())
            loop.exec();
    });
}

// The bar's one settings window, opened by its Preferences command with the
// bar as its opener, and the base reset its closes ask for. Owned by the bar.
class SettingsForBar final : public QObject
{
public:
    explicit SettingsForBar(frmCommand *bar)
        : QObject(bar)
        , m_bar(bar)
    {
        setObjectName(QStringLiteral("settingsForBar"));
        connect(bar, &frmCommand::settingsRequested, this, &SettingsForBar::open);
    }
    ~SettingsForBar() override { m_baseReset.stop(); }

    void open()
    {
        if (!m_window) {
            m_window = new frmPrefs();
            watchClose(m_window, &m_baseReset);
        }
        m_window->show();
        m_window->raise();
        m_window->setOpener(m_bar);
    }

private:
    frmCommand *m_bar;
    QPointer<frmPrefs> m_window;
    BaseResetAfterQuestion m_baseReset;
};

} // namespace

void openSettingsForWelcome()
{
    auto *window = new frmPrefs();
    watchClose(window, nullptr);
    // Connected after watchClose: the welcome window comes back once the
    // close's other steps have run.
    QObject::connect(window, &frmPrefs::closing, window, [] { welcomeWindow()->show(); });
    window->show();
}

void connectBarToSettings(frmCommand *bar)
{
    new SettingsForBar(bar);
}

} // namespace Wiring
