// The bar's browser-voting side: the question's announcement, the 2 s tick,
// the totals after a save, the web session's end and the failure marker, all
// handed to the browser-voting client through its link.
#include "barfixture.h"
#include "widgetpart.h"

#include "commandbar/frmcommand.h"
#include "commandbar/webvotinglink.h"
#include "session/modgeneralfunctions.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

class RecordingWebVoting final : public WebVotingLink
{
public:
    bool inWebSession() override { return true; }
    void announceQuestion() override { calls << QStringLiteral("announce"); }
    int voteTick() override
    {
        calls << QStringLiteral("tick");
        return 2;
    }
    void postTotals() override { calls << QStringLiteral("totals"); }
    void programEnding() override { calls << QStringLiteral("quit"); }
    void endSession() override { calls << QStringLiteral("end"); }
    bool inTrouble() override { return trouble; }
    QString troubleText() override { return why; }
    QStringList calls;
    bool trouble = false;
    QString why;
};

} // namespace

class FrmCommandWebVotingTest : public BarTest
{
protected:
    void SetUp() override
    {
        BarTest::SetUp();
        // Over the program's own link, which the fixture's wiring registered.
        m_registered = std::make_unique<Seam<WebVotingLink>::Scoped>(&m_web);
    }
    void TearDown() override
    {
        m_registered.reset();
        BarTest::TearDown();
    }
    RecordingWebVoting m_web;
    std::unique_ptr<Seam<WebVotingLink>::Scoped> m_registered;
};

TEST_F(FrmCommandWebVotingTest, AQuestionIsAnnouncedTickedAndItsStopSendsNothing)
{
    writeFile(QStringLiteral("QuestionList.csv"), "Q,A\r\n");
    frmCommand *bar = openBar();
    play();
    EXPECT_EQ(m_web.calls, QStringList{QStringLiteral("announce")});
    ASSERT_TRUE(part<QTimer>(bar, "tmrExecuteThread")->isActive());
    EXPECT_EQ(part<QTimer>(bar, "tmrExecuteThread")->interval(), 2000);
    emit part<QTimer>(bar, "tmrExecuteThread")->timeout({});
    EXPECT_EQ(m_web.calls.last(), QStringLiteral("tick"));

    m_web.calls.clear();
    play();
    EXPECT_FALSE(part<QTimer>(bar, "tmrExecuteThread")->isActive());
    // The stop's save posts the totals; the question's end goes with the save.
    EXPECT_EQ(m_web.calls, QStringList{QStringLiteral("totals")});
    // The hidden button alone announces nothing while no question starts.
    part<QPushButton>(bar, "cmdStartPolling")->click();
    EXPECT_EQ(m_web.calls, QStringList{QStringLiteral("totals")});
}

TEST_F(FrmCommandWebVotingTest, StopSessionAndTheBarsCloseEndTheWebSession)
{
    frmCommand *bar = openBar();
    bar->cmmFuncAction(QStringLiteral("StopSession"));
    EXPECT_EQ(m_web.calls, QStringList{QStringLiteral("end")});
    bar->show();
    m_presenter->queueAnswer(1); // "Do you want to quit Tallix?" Yes
    bar->close();
    EXPECT_EQ(m_web.calls.count(QStringLiteral("end")), 2);
}

// Closing the bar while a question runs: the program's end is told first,
// so that the bound of the last calls to the service counts from before the
// save of the question it stops, and the web session's end follows that
// save.
TEST_F(FrmCommandWebVotingTest, TheBarsCloseTellsTheProgramsEndBeforeItsLastSave)
{
    writeFile(QStringLiteral("QuestionList.csv"), "Q,A\r\n");
    frmCommand *bar = openBar();
    play();
    ASSERT_TRUE(currentPoll()->running());
    m_web.calls.clear();
    m_presenter->queueAnswer(1); // "Do you want to quit Tallix?" Yes
    bar->close();
    EXPECT_FALSE(currentPoll()->running());
    EXPECT_EQ(m_web.calls, (QStringList{QStringLiteral("quit"), QStringLiteral("totals"), QStringLiteral("end")}));
}

TEST_F(FrmCommandWebVotingTest, TheMarkerShowsWhileTheServiceKeepsFailing)
{
    m_web.trouble = true;
    m_web.why = QStringLiteral("Browser voting: the web session could not be opened at Start.\nCheck <wsHost>.");
    frmCommand *bar = openBar();
    bar->show();
    QLabel *marker = part<QLabel>(bar, "lblWebTrouble");
    EXPECT_TRUE(marker->isVisible());
    // Its tooltip says why, each line apart, as text.
    EXPECT_TRUE(marker->toolTip().contains(QStringLiteral("could not be opened at Start."))) << marker->toolTip().toStdString();
    EXPECT_TRUE(marker->toolTip().contains(QStringLiteral("Check &lt;wsHost&gt;."))) << marker->toolTip().toStdString();
    bar->showWebVotingTrouble(false);
    EXPECT_FALSE(marker->isVisible());
    bar->showWebVotingTrouble(true, QStringLiteral("Browser voting: the votes of 2 students are not taken:"));
    EXPECT_TRUE(marker->isVisible());
    EXPECT_TRUE(marker->toolTip().contains(QStringLiteral("the votes of 2 students are not taken")));
}
