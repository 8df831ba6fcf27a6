// The link policy: what the program does when the base-station link reports
// a lost base (stop and save the running poll once, then the Retry/Quit alert
// until the base is back or the instructor quits).
#include "basestation/linkfixture.h"

#include "session/currentsession.h"
#include "session/sessionfolder.h"
#include "support/preferences.h"
#include "voting/chartpictures.h"
#include "voting/resultschart.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <future>
#include <utility>

#include <gtest/gtest.h>

using namespace ZizozevExtensions;

namespace {

const std::vector<std::string> kInitialisation = {"01 10 21 41", "01 16", "01 17 06 12 AB CD", "01 16",
                                                  "01 15",       "01 17 04", "01 17 03"};

QString lostBaseText()
{
    return QStringLiteral("Lost connection to base!\n\nPlease check your connection and click 'Retry', or click 'Quit' "
                          "to end your Tallix session.\nAny current session data has already been saved.");
}

} // namespace

class LinkPolicyTest : public LinkTest
{
protected:
    // A session whose current poll runs, as during a question.
    std::shared_ptr<PollData> runningPoll()
    {
        auto poll = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QStringLiteral("B"));
        poll->start();
        return poll;
    }
    bool sessionSaved() const
    {
        return QFile::exists(SessionFolder::filePath(Voting::CurrentSession(true)->lectureID() + QStringLiteral(".csv")));
    }
};

TEST_F(LinkPolicyTest, LostBaseSavesOnceAndRetriesUntilTheBaseIsBack)
{
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#12ABCD74"));
    const TdxPtr first = connectBase();
    ASSERT_TRUE(startedAcceptingVotes(first));
    const auto poll = runningPoll();
    m_sim->unplug();
    m_sim->clearReceived();

    m_presenter->queueAnswer(1);
    m_presenter->queueAnswer(1);
    int savesSeenAtAlert = -1;
    QList<int> chartsAtAlert;
    m_presenter->onAlert = [&](int n) {
        if (n == 0) {
            savesSeenAtAlert = m_session.totals;
            chartsAtAlert = m_session.charts;
        }
        if (n == 1)
            m_sim->replug(); // plugged back while the second alert is up
    };
    // What took votes without a question takes them again once the base is
    // back, after the step that found it: by then the base is in hand.
    QList<TdxPtr> resumedWith;
    m_policy.onBaseBack([&] { resumedWith << ZizozevBase(true); });
    const TdxPtr back = ZizozevBase(true);

    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, first) << "the base came back as a new device";
    EXPECT_FALSE(poll->running());
    EXPECT_TRUE(sessionSaved());
    EXPECT_EQ(savesSeenAtAlert, 1) << "saved before the first alert";
    EXPECT_EQ(m_session.totals, 1) << "and not again on Retry";
    // The stopped question's chart picture, as at any stop.
    EXPECT_EQ(chartsAtAlert, QList<int>{0});
    Voting::finishChartPictures();
    EXPECT_EQ(Voting::CurrentSession(true)->chart(0), QByteArray("chart of poll 0"));
    EXPECT_TRUE(resumedWith.isEmpty());
    TestEnv::finishStep();
    EXPECT_EQ(resumedWith, QList<TdxPtr>{back});
    ASSERT_EQ(m_presenter->shown().size(), 2);
    const auto &alert = m_presenter->shown().first().alert;
    EXPECT_EQ(alert.title, QString());
    EXPECT_EQ(alert.message, lostBaseText());
    EXPECT_EQ(alert.button1, QStringLiteral("Retry"));
    EXPECT_EQ(alert.button2, QStringLiteral("Quit"));
    // The returned base was initialised and is not accepting votes.
    EXPECT_EQ(sent(), kInitialisation);
    EXPECT_FALSE(acceptingVotes(back));
    EXPECT_EQ(ZizozevBase(true), back);
}

TEST_F(LinkPolicyTest, QuitEndsTheLookUpsForGood)
{
    // "Quit", and an alert closed without a press (or with no one to show
    // it), end the program rather than loop.
    for (int answer : {2, 0}) {
        SCOPED_TRACE(answer);
        resetLink();
        m_ui.calls.clear();
        m_sim->replug();
        connectBase();
        m_sim->unplug();
        m_presenter->queueAnswer(answer);
        int resumed = 0;
        m_policy.onBaseBack([&resumed] { ++resumed; });
        EXPECT_EQ(ZizozevBase(true), nullptr);
        EXPECT_TRUE(quiting());
        EXPECT_EQ(m_ui.calls, QStringList{QStringLiteral("quit")});
        TestEnv::finishStep();
        EXPECT_EQ(resumed, 0) << "no base back";

        m_sim->replug();
        m_sim->clearReceived();
        EXPECT_EQ(ZizozevBase(true), nullptr);
        EXPECT_TRUE(sent().empty());
    }
}

namespace {

// A chart whose pictures are drawn only once the test opens the gate (or
// after 30 s, should a stop wait for them).
class GatedChart : public ResultsChart
{
public:
    ~GatedChart() override
    {
        openGate();
        Voting::finishChartPictures();
    }
    std::function<QByteArray()> chartPicture(int pollIndex) override
    {
        return [gate = m_gate, pollIndex] {
            gate.wait_for(std::chrono::seconds(30));
            return QByteArray("picture of poll ") + QByteArray::number(pollIndex);
        };
    }
    void openGate()
    {
        if (!std::exchange(m_opened, true))
            m_open.set_value();
    }

private:
    std::promise<void> m_open;
    std::shared_future<void> m_gate = m_open.get_future().share();
    bool m_opened = false;
    Seam<ResultsChart>::Scoped m_installed{this};
};

} // namespace

// A question's stop saves the session and goes on: the chart picture is
// drawn and stored on the pictures' worker, each under its own poll, and
// under the session's new ID when the session was deleted meanwhile.
TEST_F(LinkPolicyTest, TheStopGoesOnWhileTheChartPictureIsDrawn)
{
    GatedChart chart;
    const TdxPtr base = connectBase();
    const auto session = Voting::CurrentSession(true);
    for (int question = 0; question < 2; ++question) {
        ASSERT_TRUE(startedAcceptingVotes(base));
        runningPoll();
        ASSERT_TRUE(stoppedAcceptingVotes(base));
        EXPECT_TRUE(sessionSaved());
        EXPECT_FALSE(session->hasChart(question)) << "the stop waited for the picture";
    }
    const QString oldID = session->lectureID();
    session->setDeleted(true);
    ASSERT_NE(session->lectureID(), oldID);

    chart.openGate();
    Voting::finishChartPictures();
    EXPECT_EQ(session->chart(0), QByteArray("picture of poll 0"));
    EXPECT_EQ(session->chart(1), QByteArray("picture of poll 1"));
    EXPECT_TRUE(QDir(SessionFolder::path()).entryList({oldID + QStringLiteral("*.jpg")}).isEmpty());
}
