// A logout or kill during a session: the real signal takes the road of Quit
// without asking, and the running question is stopped on the base and saved.
#include "shellfixture.h"

#include "commandbar/frmcommand.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "shell/frmassign.h"
#include "shell/signalquit.h"
#include "uikit/clickcanvas.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

#include <csignal>
#include <unistd.h>

class SignalQuitTest : public ShellTest
{
};

TEST_F(SignalQuitTest, EachSignalStopsAndSavesTheQuestionAndQuitsWithoutAsking)
{
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(number);
        m_app = std::make_unique<App>();
        int quits = 0;
        m_app->setQuitter([&quits] { ++quits; });
        frmAssign::instance();
        frmCommand *bar = frmCommand::existing();
        bar->clkPlay[0]->push();
        ASSERT_TRUE(AppState::InQuestion());
        m_sim->press(0x12ABCD, 2);
        m_sim->press(0x3F0011, 5);

        int caught = 0;
        {
            SignalQuit catcher(m_app.get());
            QObject::connect(&catcher, &SignalQuit::caught, [&caught](int n) { caught = n; });
            ASSERT_EQ(::kill(::getpid(), number), 0);
            for (int i = 0; i < 50 && !caught; ++i)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        EXPECT_EQ(caught, number);
        EXPECT_EQ(quits, 1);
        // No question was asked; the votes still on the base are in the file.
        EXPECT_TRUE(m_presenter->shown().isEmpty());
        EXPECT_FALSE(m_sim->acceptingVotes());
        const auto session = Voting::CurrentSession(false);
        ASSERT_NE(session, nullptr);
        EXPECT_FALSE(session->runningPoll());
        const Lecture stored(session->lectureID());
        ASSERT_GE(stored.pollCount(), 1);
        EXPECT_EQ(stored.poll(stored.pollCount() - 1)->uniqueVoteCount(), 2);

        // The next round starts from a fresh start window.
        delete frmAssign::existing();
        delete frmCommand::existing();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
