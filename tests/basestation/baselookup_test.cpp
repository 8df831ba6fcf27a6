// Finding the base, initialising a new one, and the lost-base loop (the
// policy behind it is tested in tests/voting).
#include "linkfixture.h"

#include "session/currentsession.h"
#include "support/preferences.h"

#include <gtest/gtest.h>

using namespace ZizozevExtensions;

namespace {

// The commands a fresh base gets on first access: frequency, poll stop, the instructor remote
// (bytes 12 AB CD come from the "#12ABCD74" preference), poll stop again, status, statistics and
// clear.
const std::vector<std::string> kInitialisation = {"01 10 21 41", "01 16", "01 17 06 12 AB CD", "01 16",
                                                  "01 15",       "01 17 04", "01 17 03"};

} // namespace

class BaseLookupTest : public LinkTest
{
protected:
    // A session whose current poll runs, as during a question.
    std::shared_ptr<PollData> runningPoll()
    {
        // Started so that the lost-base test can check the link leaves a running poll alone.
        auto poll = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QStringLiteral("B"));
        poll->start();
        return poll;
    }
};

TEST_F(BaseLookupTest, NoBaseAtStartUpGivesNilWithoutAnAlert)
{
    m_sim->unplug();
    // A base that was never found gives nil quietly; compare the later tests, where a connected
    // base is lost.
    EXPECT_EQ(ZizozevBase(true), nullptr);
    EXPECT_TRUE(m_presenter->shown().isEmpty());
}

TEST_F(BaseLookupTest, FirstAccessInitialisesTheBaseOnce)
{
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#12ABCD74"));
    const TdxPtr base = ZizozevBase(true);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(sent(), kInitialisation);
    // The base reports firmware 1.7, which lets display writes be confirmed; with minor version 6
    // they are not.
    EXPECT_TRUE(lcdAck());
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("BaseFirmwareVersion"), QString()), QStringLiteral("1.7"));
    EXPECT_EQ(m_sim->instructorRemote(), 0x12ABCD);
    EXPECT_EQ(actions(), QStringList{QStringLiteral(
                             "Question Statistics: Messages=0: Xsum Err=0 : FullBuff Err=0: Ack=0 : ToCPU=0 Recorded= 0")});

    // Forgetting the traffic lets the next line show that a known base is handed back with no
    // command sent.
    m_sim->clearReceived();
    EXPECT_EQ(ZizozevBase(true), base);
    EXPECT_TRUE(sent().empty());

    // After a reset the same handle is initialised again.
    ResetBase();
    EXPECT_EQ(ZizozevBase(true), base);
    EXPECT_EQ(sent(), kInitialisation);
}

// Each link has its own protocol state: a second link knows no base and
// initialises it; once it ends, the first is in use again with what it knew.
TEST_F(BaseLookupTest, EachLinkHasItsOwnStateAndTheOneBeforeComesBack)
{
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#12ABCD74"));
    EXPECT_EQ(BaseStation::Link::current(), m_link.get());
    const TdxPtr base = connectBase();
    ASSERT_NE(base, nullptr);
    {
        // Building a link makes it the current one, and destroying it restores the link before it.
        BaseStation::Link second;
        EXPECT_EQ(BaseStation::Link::current(), &second);
        EXPECT_NE(ZizozevBase(true), nullptr);
        // The second link knows no base, so it sends the whole initialisation even though the
        // first link already sent it.
        EXPECT_EQ(sent(), kInitialisation);
    }
    EXPECT_EQ(BaseStation::Link::current(), m_link.get());
    m_sim->clearReceived();
    EXPECT_EQ(ZizozevBase(true), base);
    EXPECT_TRUE(sent().empty()) << "the first link still knows its base";
}

TEST_F(BaseLookupTest, WithoutInstructorSettingNoRemoteIsRegistered)
{
    ZizozevBase(true);
    // With no instructor setting, the "01 17 06" registration is left out and the other steps keep
    // their order.
    EXPECT_EQ(sent(), (std::vector<std::string>{"01 10 21 41", "01 16", "01 16", "01 15", "01 17 04", "01 17 03"}));
}

TEST_F(BaseLookupTest, FailedInitialisationStepsAreLoggedAndTheBaseIsStillGiven)
{
    // A refusal count far above the seven commands refuses every send, so each step logs its error
    // and the display is left unconfirmed.
    m_sim->faults().refusedSends = 100;
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#12ABCD74"));
    EXPECT_NE(ZizozevBase(true), nullptr);
    EXPECT_EQ(actions(), (QStringList{QStringLiteral("Error setting base frequency"),
                                      QStringLiteral("Error setting instructor remote"),
                                      QStringLiteral("Error sending pollstop"), QStringLiteral("Error getting status"),
                                      QStringLiteral("Error getting stats"), QStringLiteral("Error clearing votes")}));
    EXPECT_FALSE(lcdAck());
}

TEST_F(BaseLookupTest, OtherFirmwareLeavesDisplayWritesUnconfirmed)
{
    m_sim->options().firmwareMinor = 6;
    ZizozevBase(true);
    EXPECT_FALSE(lcdAck());
}

TEST_F(BaseLookupTest, LookUpsFromANestedEventLoopGetNoBaseAndNoSecondAlert)
{
    connectBase();
    m_sim->unplug();
    // Starts non-null, so the check below shows that the nested look-up really returned nil.
    TdxPtr nested = std::make_shared<TdxWrapper>(nullptr);
    m_presenter->onAlert = [&](int n) {
        if (n == 0) {
            // This look-up runs from inside the alert, while the outer look-up is still waiting
            // for the answer.
            nested = ZizozevBase(true);
            m_sim->replug();
        }
    };
    // The queued answer is taken as Retry, and it finds the base that was replugged during the
    // alert.
    m_presenter->queueAnswer(1);
    EXPECT_NE(ZizozevBase(true), nullptr);
    EXPECT_EQ(nested, nullptr);
    EXPECT_EQ(m_presenter->shown().size(), 1);
}

TEST_F(BaseLookupTest, NoAlertWithoutRetry)
{
    connectBase();
    m_sim->unplug();
    // Without retry, the lost base gives nil at once and shows no alert.
    EXPECT_EQ(ZizozevBase(false), nullptr);
    EXPECT_TRUE(m_presenter->shown().isEmpty());
}

// The link alone: it reports the loss once and asks whether to look again,
// and does nothing to the session, the alerts or the program itself.
TEST_F(BaseLookupTest, TheLinkReportsALostBaseAndLeavesTheRestToItsEvents)
{
    class Recorder : public BaseStation::LinkEvents
    {
    public:
        void baseLost() override { events << QStringLiteral("lost"); }
        bool retryLostBase() override
        {
            events << QStringLiteral("retry");
            if (onRetry)
                return onRetry(int(events.count(QStringLiteral("retry"))));
            return false;
        }
        QStringList events;
        std::function<bool(int)> onRetry;
    };

    // One round where the base comes back and one where it does not; each starts with a fresh link
    // and a plugged base.
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack);
        resetLink();
        m_ui.calls.clear();
        m_sim->replug();
        const TdxPtr first = connectBase();
        const auto poll = runningPoll();
        const int savesBefore = m_session.totals;
        Recorder recorder;
        // Installs the recorder as the link's events for this round only.
        const Seam<BaseStation::LinkEvents>::Scoped events(&recorder);
        // The base is replugged only at the second retry, so when the answer is yes the first
        // retry still finds nothing. When the answer is no, the link stops after one retry and the
        // program is set to quit.
        recorder.onRetry = [&](int n) {
            if (n == 2)
                m_sim->replug();
            return comesBack;
        };
        m_sim->unplug();

        const TdxPtr back = ZizozevBase(true);
        EXPECT_EQ(back != nullptr, comesBack);
        EXPECT_EQ(quiting(), !comesBack);
        EXPECT_EQ(recorder.events, comesBack ? (QStringList{QStringLiteral("lost"), QStringLiteral("retry"),
                                                            QStringLiteral("retry")})
                                             : (QStringList{QStringLiteral("lost"), QStringLiteral("retry")}));
        EXPECT_TRUE(poll->running()) << "the poll is the events' business";
        EXPECT_EQ(m_session.totals, savesBefore) << "nor is saving";
        EXPECT_TRUE(m_presenter->shown().isEmpty());
        EXPECT_TRUE(m_ui.calls.isEmpty()) << "no quit from the link itself";
    }
}
