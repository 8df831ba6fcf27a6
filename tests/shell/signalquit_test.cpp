// A logout or kill during a session: the real signal takes the road of Quit
// without asking, and the running question is stopped on the base and saved,
// whatever further signals come meanwhile.
#include "shellfixture.h"
#include "shell/main/wiring.h"
#include "widgetpart.h"

#include "commandbar/frmcommand.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "shell/frmassign.h"
#include "shell/signalquit.h"
#include "support/logfileutils.h"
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
        Wiring::assignWindow();
        frmCommand *bar = frmCommand::existing();
        part<ClickCanvas>(bar, "clkPlay0")->push();
        ASSERT_TRUE(AppState::InQuestion());
        m_sim->press(0x12ABCD, 2);
        m_sim->press(0x3F0011, 5);

        int caught = 0;
        {
            SignalQuit catcher(m_app.get());
            Wiring::connectSignalQuit(&catcher);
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

TEST_F(SignalQuitTest, FurtherSignalsDuringTheQuitRoadAreLoggedAndTheVotesSaved)
{
    m_app = std::make_unique<App>();
    int quits = 0;
    Wiring::assignWindow();
    frmCommand *bar = frmCommand::existing();
    part<ClickCanvas>(bar, "clkPlay0")->push();
    ASSERT_TRUE(AppState::InQuestion());
    m_sim->press(0x12ABCD, 2);
    m_sim->press(0x3F0011, 5);

    std::vector<int> caught;
    {
        SignalQuit catcher(m_app.get());
        Wiring::connectSignalQuit(&catcher);
        QObject::connect(&catcher, &SignalQuit::caught, [&caught](int n) { caught.push_back(n); });
        // One more of each while the road quits the application.
        m_app->setQuitter([&quits] {
            ++quits;
            for (const int number : {SIGTERM, SIGHUP, SIGINT})
                ::kill(::getpid(), number);
        });
        // Two signals before the road begins, as from a logout and an
        // impatient kill.
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        for (int i = 0; i < 50 && caught.empty(); ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The signals sent by the quitter reach the pipe too.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(caught, std::vector<int>{SIGTERM});
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(m_presenter->shown().isEmpty());
    EXPECT_FALSE(m_sim->acceptingVotes());
    const auto session = Voting::CurrentSession(false);
    ASSERT_NE(session, nullptr);
    const Lecture stored(session->lectureID());
    ASSERT_GE(stored.pollCount(), 1);
    EXPECT_EQ(stored.poll(stored.pollCount() - 1)->uniqueVoteCount(), 2);
    const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
    EXPECT_EQ(log.count(QStringLiteral("Quit on signal")), 1) << log.toStdString();
    EXPECT_GE(log.count(QStringLiteral("while quitting: ignored")), 1) << log.toStdString();

    delete frmAssign::existing();
    delete frmCommand::existing();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
