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
#include "session/sessionfolder.h"
#include "shell/frmassign.h"
#include "shell/signalquit.h"
#include "support/logfileutils.h"
#include "uikit/clickcanvas.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <csignal>
#include <cstdio>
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
        TestEnv::finishStep();
        m_events.clear();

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
        // The question's end is told on the signal's road, before the
        // program's close steps raise "SessionStop".
        m_app->Event_Close();
        QStringList told = m_events;
        told.removeAll(QStringLiteral("SessionProgress"));
        told.removeAll(QStringLiteral("PollProgress"));
        EXPECT_EQ(told, (QStringList{QStringLiteral("PollEnd"), QStringLiteral("SessionStop")}));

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

TEST_F(SignalQuitTest, ASaveThatFailsOnTheSignalsRoadIsToldWithoutAWindowAndTheProgramEnds)
{
    m_app = std::make_unique<App>();
    int quits = 0;
    m_app->setQuitter([&quits] { ++quits; });
    Wiring::assignWindow();
    part<ClickCanvas>(frmCommand::existing(), "clkPlay0")->push();
    ASSERT_TRUE(AppState::InQuestion());
    m_sim->press(0x12ABCD, 2);
    const QString id = Voting::CurrentSession(false)->lectureID();
    // The course's SessionData folder refuses the stop's save, for root too:
    // a file stands in its place.
    ASSERT_TRUE(QDir(SessionFolder::path()).removeRecursively());
    QFile blocker(SessionFolder::path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // What the road writes to the standard error, caught in a file.
    QTemporaryFile told;
    ASSERT_TRUE(told.open());
    std::fflush(stderr);
    const int standardError = ::dup(2);
    ASSERT_GE(standardError, 0);
    ASSERT_GE(::dup2(told.handle(), 2), 0);
    int caught = 0;
    {
        SignalQuit catcher(m_app.get());
        Wiring::connectSignalQuit(&catcher);
        QObject::connect(&catcher, &SignalQuit::caught, [&caught](int n) { caught = n; });
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        for (int i = 0; i < 50 && !caught; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::fflush(stderr);
    ::dup2(standardError, 2);
    ::close(standardError);

    // No window waited for a press: the road went on to its end.
    EXPECT_EQ(caught, SIGTERM);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(m_presenter->shown().isEmpty());
    const QString kept = QDir(SessionFolder::fallbackPath()).filePath(id + QStringLiteral(".csv"));
    told.seek(0);
    const QString written = QString::fromLocal8Bit(told.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("Tallix: Error saving lecture data\n\nCouldn't open "))) << written.toStdString();
    EXPECT_TRUE(written.contains(QDir::toNativeSeparators(kept))) << written.toStdString();
    const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
    EXPECT_TRUE(log.contains(QStringLiteral("Told without a window (no one to answer): Error saving lecture data")))
        << log.toStdString();
    // The question's votes are kept.
    const std::shared_ptr<Lecture> copy = Lecture::fromKeptCopy(id, kept);
    ASSERT_NE(copy, nullptr);
    ASSERT_GE(copy->pollCount(), 1);
    EXPECT_EQ(copy->poll(copy->pollCount() - 1)->uniqueVoteCount(), 1);

    QFile::remove(SessionFolder::path());
    delete frmAssign::existing();
    delete frmCommand::existing();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
