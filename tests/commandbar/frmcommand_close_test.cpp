// Closing the bar: it asks first while a base is connected, keeps a running
// question (stopped on the base and saved), closes the windows that hang on
// it and quits the program.
#include "barfixture.h"

#include "commandbar/frmcommand.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "shell/frmassign.h"
#include "uikit/fadetimer.h"

class FrmCommandCloseTest : public BarTest
{
};

TEST_F(FrmCommandCloseTest, NoKeepsTheBarAndItsQuestion)
{
    frmCommand *bar = openWithStartWindow();
    bar->show();
    play();
    m_presenter->queueAnswer(2);
    bar->close();
    EXPECT_EQ(m_presenter->messages(), QStringList{QStringLiteral("Do you want to quit Tallix?")});
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(frmAssign::existing()->isVisible());
    EXPECT_TRUE(AppState::InQuestion());
    EXPECT_TRUE(m_results.calls.filter(QStringLiteral("close")).isEmpty());
    EXPECT_EQ(m_quits, 0);
}

TEST_F(FrmCommandCloseTest, YesSavesTheRunningQuestionClosesTheOtherWindowsAndQuits)
{
    frmCommand *bar = openWithStartWindow();
    bar->show();
    play();
    m_sim->press(0x12ABCD, 2);
    m_sim->press(0x3F0011, 4);
    AppState::state().Registering = true;
    m_results.calls.clear();

    m_presenter->queueAnswer(1);
    bar->close();
    EXPECT_EQ(m_results.calls, (QStringList{QStringLiteral("closeGrid"), QStringLiteral("closeChart")}));
    EXPECT_EQ(m_rollCall.calls, QStringList{QStringLiteral("close")});
    EXPECT_FALSE(frmAssign::existing()->isVisible());
    EXPECT_EQ(m_quits, 1);
    EXPECT_FALSE(m_sim->acceptingVotes());
    EXPECT_FALSE(FadeWindow::uiTimer()->isRegistered(bar));
    // The votes still on the base were drained into the poll, and the file
    // holds them.
    const auto session = Voting::CurrentSession(false);
    EXPECT_FALSE(session->runningPoll());
    const Lecture stored(session->lectureID());
    ASSERT_EQ(stored.pollCount(), 1);
    EXPECT_EQ(stored.poll(0)->uniqueVoteCount(), 2);
}

TEST_F(FrmCommandCloseTest, WithoutABaseNothingIsAsked)
{
    m_sim->unplug();
    frmCommand *bar = openBar();
    bar->show();
    bar->close();
    EXPECT_TRUE(m_presenter->messages().isEmpty());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(m_quits, 1);
    EXPECT_TRUE(m_rollCall.calls.isEmpty());
}
