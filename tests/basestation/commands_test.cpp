// The command set against the simulated base: the blocks on the wire and how
// the replies are read.
#include "linkfixture.h"

#include "support/preferences.h"

#include <gtest/gtest.h>

using namespace ZizozevExtensions;

class CommandsTest : public LinkTest
{
};

TEST_F(CommandsTest, FrequencyFromSettingsThenPollStop)
{
    const struct
    {
        const char *first;
        const char *second;
        std::string block;
    } cases[] = {
        {nullptr, nullptr, "01 10 21 41"},
        {"b", "d", "01 10 22 44"},
        {"B", "D", "01 10 22 44"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block + (c.first ? " from settings" : " by default"));
        TestEnv::resetSettings();
        if (c.first) {
            Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QString::fromLatin1(c.first));
            Preferences::PrefsSetValue(QStringLiteral("Frequency2"), QString::fromLatin1(c.second));
        }
        const TdxPtr base = connectBase();
        EXPECT_TRUE(SetBaseFrequency(base));
        EXPECT_EQ(sent(), (std::vector<std::string>{c.block, "01 16"}));
        EXPECT_EQ(NextVoteID(), 0);
    }
    EXPECT_EQ(m_sim->frequencyCode(), QStringLiteral("BD"));
}

TEST_F(CommandsTest, RefusedFrequencySendsNoPollStop)
{
    const TdxPtr base = connectBase();
    m_sim->faults().refusedSends = 1;
    EXPECT_FALSE(SetBaseFrequency(base));
    EXPECT_TRUE(sent().empty());
}

TEST_F(CommandsTest, InstructorRemote)
{
    const TdxPtr base = connectBase();
    EXPECT_TRUE(SetInstructorRemote(base, QString()));
    EXPECT_TRUE(SetInstructorRemote(base, QStringLiteral("#00000000")));
    EXPECT_TRUE(sent().empty());
    // The check digits play no part, right or wrong.
    EXPECT_TRUE(SetInstructorRemote(base, QStringLiteral("#12ABCD00")));
    EXPECT_EQ(sent(), (std::vector<std::string>{"01 17 06 12 AB CD"}));
    EXPECT_EQ(m_sim->instructorRemote(), 0x12ABCD);
}

TEST_F(CommandsTest, DisplayLinesAndTheirEchoes)
{
    const TdxPtr base = connectBase(); // firmware 1.7: display writes are confirmed
    ASSERT_TRUE(lcdAck());
    EXPECT_TRUE(LCDWrite(base, QStringLiteral("Vote w/ Zizozev"), 1));
    EXPECT_TRUE(LCDWrite(base, QStringLiteral("to show ID"), 2));
    EXPECT_EQ(m_sim->displayLine(1), QStringLiteral("Vote w/ Zizozev "));
    EXPECT_EQ(m_sim->displayLine(2), QStringLiteral("to show ID      "));
    EXPECT_EQ(base->messagesWaiting(), 0) << "both echoes were read";

    // With an echo missing, firmware 1.7 waits the full second for it.
    m_sim->faults().missingEchoes = 1;
    qint64 before = now();
    EXPECT_TRUE(LCDWrite(base, QStringLiteral("x"), 1));
    EXPECT_GE(now() - before, 1'000'000);

    // Other firmware: no echo is awaited, and the base sends none.
    for (int minor : {6, 0}) {
        SCOPED_TRACE(minor);
        resetLink();
        m_sim->options().firmwareMajor = minor == 0 ? 2 : 1;
        m_sim->options().firmwareMinor = minor;
        m_sim->replug();
        const TdxPtr other = connectBase();
        EXPECT_FALSE(lcdAck());
        m_clock.advance(1'000'000);
        before = now();
        EXPECT_TRUE(LCDWrite(other, QStringLiteral("ABCDEFGHIJKLMNOPQRST"), 2));
        EXPECT_EQ(now(), before);
        EXPECT_EQ(m_sim->displayLine(2), QStringLiteral("ABCDEFGHIJKLMNOP"));
    }
}

TEST_F(CommandsTest, StatusStoresTheFirmwareText)
{
    const TdxPtr base = connectBase();
    m_sim->options().firmwareMinor = 10;
    qint32 first = -1;
    qint32 second = -1;
    QString firmware;
    ASSERT_TRUE(GotStatus(base, first, second, firmware));
    EXPECT_EQ(firmware, QStringLiteral("1.10"));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("BaseFirmwareVersion"), QString()), QStringLiteral("1.10"));

    // No reply after the echo (the missing echo's wait took the status
    // reply): False, and the stored text stays.
    m_sim->options().firmwareMinor = 7;
    m_sim->faults().missingEchoes = 1;
    EXPECT_FALSE(GotStatus(base, first, second, firmware));
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("BaseFirmwareVersion"), QString()), QStringLiteral("1.10"));
}

TEST_F(CommandsTest, StatisticsReplyIsFoundAmongOtherReplies)
{
    const TdxPtr base = connectBase();
    m_sim->press(0x111111, 1); // heard but not stored: the base is not accepting
    m_sim->counters().fullBuffer = 2;
    m_sim->faults().missingEchoes = 1; // the stray 02 17 below is taken as the echo
    m_sim->queueReply(blockOf({0x02, 0x17}));
    m_sim->queueReply(blockOf({0x01, 0x15}));
    QString text;
    ASSERT_TRUE(GotStatistics(base, text));
    EXPECT_EQ(text, QStringLiteral("Question Statistics: Messages=1: Xsum Err=0 : FullBuff Err=2: Ack=0 : ToCPU=0 Recorded= 0"));
    EXPECT_EQ(actions().last(), text);
}

TEST_F(CommandsTest, StatisticsGiveUpAfterTwentySixMisses)
{
    const TdxPtr base = connectBase();
    m_clock.advance(1'000'000);
    // The base answers with something else only.
    m_sim->faults().missingEchoes = 1;
    for (int i = 0; i < 30; ++i)
        m_sim->queueReply(blockOf({0x02, 0x17}));
    QString text;
    EXPECT_FALSE(GotStatistics(base, text));
    // The echo read took one stray reply, the 26 misses took 26 more.
    EXPECT_EQ(base->messagesWaiting(), 30 - 1 - 26 + 1) << "the statistics reply itself is still queued";
}

TEST_F(CommandsTest, ClearVotes)
{
    const TdxPtr base = connectBase();
    m_sim->queueReply(blockOf({0x02, 0x17}));
    ClearVotes(base);
    EXPECT_EQ(sent(), (std::vector<std::string>{"01 17 03"}));
    EXPECT_EQ(actions().size(), 1) << "the drain logged the waiting block";
    m_sim->faults().refusedSends = 1;
    ClearVotes(base);
    EXPECT_EQ(actions().last(), QStringLiteral("Error clearing votes"));
    EXPECT_EQ(NextVoteID(), 0);
}
