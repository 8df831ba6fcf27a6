/*
 * Drives the command bar through the Retrieve Remote ID window: frmAssign::instance() is called
 * first in each test, and the bar is then found with frmCommand::existing(). Presses come from the
 * simulated base m_sim and reach the window or the poll only once pump() has run the event loop.
 * The bar's Play button and the instructor's remote start and stop questions, and the look-up
 * window keeps taking presses between them.
 */
#include "shellfixture.h"

#include "shell/frmassign.h"
#include "commandbar/frmcommand.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/sessionfolder.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "uikit/clickcanvas.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>

class FrmCommandTest : public ShellTest
{
};

TEST_F(FrmCommandTest, PlayRunsAQuestionFromTheListAndKeepsTheLookUpGoing)
{
    // Each line is a question and its answer letter; "A" comes out as correctAnswer() 1, and the
    // second line feeds the second Play.
    writeFile(QStringLiteral("QuestionList.csv"), "Which planet is closest to the Sun?,A\r\nSecond,C\r\n");
    frmAssign::instance();
    frmCommand *bar = frmCommand::existing();

    // Play toggles: mode is 1 while a question runs and -1 once it stops.
    bar->clkPlay->push();
    EXPECT_EQ(bar->mode, 1);
    const auto session = Voting::CurrentSession(false);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->pollCount(), 1);
    EXPECT_EQ(session->poll(-1)->Name, QStringLiteral("Which planet is closest to the Sun?"));
    EXPECT_EQ(session->poll(-1)->correctAnswer(), 1);
    EXPECT_TRUE(AppState::InQuestion());
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_EQ(m_events.count(QStringLiteral("PollStart")), 1);

    // Presses during the question are the poll's votes.
    m_sim->press(0x12ABCD, 1);
    m_sim->press(0x3F0011, 3);
    pump();
    pump();
    EXPECT_EQ(session->poll(-1)->uniqueVoteCount(), 2);
    EXPECT_TRUE(bar->lblStatus->text().contains(QStringLiteral("2 votes")));

    // Play again stops it: the poll is saved and the look-up goes on.
    bar->clkPlay->push();
    EXPECT_EQ(bar->mode, -1);
    EXPECT_FALSE(AppState::InQuestion());
    EXPECT_EQ(m_events.count(QStringLiteral("PollEnd")), 1);
    EXPECT_TRUE(QFileInfo::exists(session->dataFile()));
    EXPECT_TRUE(m_sim->acceptingVotes());
    // (The question's first press is still on show there: clear it first.)
    frmAssign::existing()->btnClear->click();
    // The look-up window ignores presses while an ID is on show, so the clear above is needed
    // before button 2 shows as "B".
    m_sim->press(0x0A0B0C, 2);
    pump();
    EXPECT_EQ(frmAssign::existing()->txtButton->text(), QStringLiteral("B"));

    // The next question takes the next line of the list.
    bar->clkPlay->push();
    EXPECT_EQ(session->poll(-1)->Name, QStringLiteral("Second"));
}

TEST_F(FrmCommandTest, InstructorRemoteStartsAndStopsAQuestion)
{
    // Button 1 from this remote starts a question and the next press of it stops it; with no
    // question list written, the poll is named "Question 1".
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), ZizozevChecksum::normalisedRemoteID(0x00BEEF));
    frmAssign::instance();
    m_sim->press(0x00BEEF, 1);
    pump();
    EXPECT_TRUE(AppState::InQuestion());
    EXPECT_EQ(Voting::CurrentSession(false)->poll(-1)->Name, QStringLiteral("Question 1"));
    m_sim->press(0x00BEEF, 1);
    pump();
    pump();
    EXPECT_FALSE(AppState::InQuestion());
}

TEST_F(FrmCommandTest, ClosingTheBarAsksFirstThenQuits)
{
    frmAssign::instance();
    frmCommand *bar = frmCommand::existing();
    bar->show();

    // Answer 2 keeps the bar open; answer 1 below quits once, hides the look-up window and stops
    // the base taking votes.
    m_presenter->queueAnswer(2); // Cancel: stay
    bar->close();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(m_presenter->messages(), QStringList{QStringLiteral("Do you want to quit Tallix?")});
    EXPECT_EQ(m_quits, 0);

    m_presenter->queueAnswer(1);
    bar->close();
    EXPECT_EQ(m_quits, 1);
    EXPECT_FALSE(frmAssign::existing()->isVisible());
    EXPECT_FALSE(m_sim->acceptingVotes());
}
