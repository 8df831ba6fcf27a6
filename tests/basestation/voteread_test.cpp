// The vote request and the read-out: block numbers, checksums, bad votes,
// and the votes that reach the dispatcher (seen here through the response
// grid, which hears every student vote while a question runs).
#include "linkfixture.h"

#include "session/currentsession.h"
#include "support/logfileutils.h"

#include <gtest/gtest.h>

using namespace ZizozevExtensions;

class VoteReadTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        m_base = connectBase();
        Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QStringLiteral("A"))->start();
    }
    // Accepting votes, with the traffic and log lines of the start forgotten.
    void accept()
    {
        ASSERT_TRUE(startedAcceptingVotes(m_base));
        m_sim->clearReceived();
        m_firstAction = LogFileUtils::actionCount();
    }
    void pressMany(int n, int firstRemote = 0x100001)
    {
        for (int i = 0; i < n; ++i)
            m_sim->press(firstRemote + i, 1 + i % 5);
    }
    TdxPtr m_base;
};

TEST_F(VoteReadTest, WorkedExampleBlock)
{
    const qint32 before = nVotesRecorded();
    m_sim->queueReply(voteBlock(0, 0, 1, {{1, 0x12ABCD}, {5, 7}}));
    ASSERT_TRUE(ReadVotes(m_base));
    EXPECT_EQ(m_ui.gridVotes(), (QStringList{QStringLiteral("A #12ABCD74"), QStringLiteral("E #00000707")}));
    EXPECT_EQ(NextVoteID(), 1);
    EXPECT_EQ(nVotesRecorded() - before, 2);
    EXPECT_EQ(actions(), QStringList{QStringLiteral("Ending on try 1")});
}

TEST_F(VoteReadTest, BlockOutOfSequenceIsDroppedAndRequestedAgain)
{
    // An empty block announcing 3 moves the expected number there.
    m_sim->queueReply(voteBlock(0, 0, 3, {}));
    ReadVotes(m_base);
    ASSERT_EQ(NextVoteID(), 3);
    m_firstAction = LogFileUtils::actionCount();

    m_sim->queueReply(voteBlock(0, 0, 1, {{1, 0x12ABCD}, {5, 7}}));
    ReadVotes(m_base);
    EXPECT_TRUE(m_ui.gridVotes().isEmpty());
    EXPECT_EQ(sent(), (std::vector<std::string>{"01 17 01 01 04"}));
    EXPECT_EQ(actions().first(), QStringLiteral("Got vote ID 0 expected 3"));
    EXPECT_EQ(NextVoteID(), 1);
}

TEST_F(VoteReadTest, ImpossibleVotesAreLoggedAndSkipped)
{
    m_sim->queueReply(voteBlock(0, 0, 1, {{0, 0x111111}, {1, 0x222222}, {7, 0x333333}, {2, 0}, {6, 0x444444}}));
    ReadVotes(m_base);
    EXPECT_EQ(m_ui.gridVotes(), (QStringList{QStringLiteral("A #22222222"), QStringLiteral("L #44444444")}));
    EXPECT_EQ(actions().filter(QStringLiteral("Got vote")),
              (QStringList{QStringLiteral("Got vote 0 and ID 1118481"), QStringLiteral("Got vote 7 and ID 3355443"),
                           QStringLiteral("Got vote 2 and ID 0")}));
}

TEST_F(VoteReadTest, ChecksumMismatchIsLoggedOnceAndTheVotesAreUsed)
{
    auto block = voteBlock(0, 0, 1, {{3, 0x0F0F0F}, {4, 0x010203}});
    block[63] ^= 0xFF;
    m_sim->queueReply(block);
    ReadVotes(m_base);
    EXPECT_EQ(m_ui.gridVotes(), (QStringList{QStringLiteral("C #0F0F0F0F"), QStringLiteral("D #01020300")}));
    EXPECT_EQ(actions().count(QStringLiteral("Cksum doesn't match")), 1);
}

TEST_F(VoteReadTest, MoreFollowsKeepsReadingUntilTheLastPass)
{
    m_sim->queueReply(voteBlock(1, 0, 1, {{1, 0x111111}}));
    const qint64 before = now();
    ReadVotes(m_base);
    EXPECT_EQ(actions().last(), QStringLiteral("Ending on try 55"));
    EXPECT_EQ(now() - before, 54 * 10'000) << "one read found the block, 54 waited 10 ms each";
    EXPECT_FALSE(hasRequestPending(m_base));
}

TEST_F(VoteReadTest, SilentBaseTakesFiftyFivePasses)
{
    ASSERT_TRUE(RequestVotes(m_base, 5));
    EXPECT_TRUE(hasRequestPending(m_base));
    m_sim->options().emptyReply = BaseSim::EmptyReply::Silence;
    ReadVotes(m_base); // reads the 02 17 of the request above: ends at once
    EXPECT_EQ(actions().last(), QStringLiteral("Ending on try 1"));
    ASSERT_TRUE(RequestVotes(m_base, 5));
    const qint64 before = now();
    ReadVotes(m_base);
    EXPECT_EQ(actions().last(), QStringLiteral("Ending on try 55"));
    EXPECT_EQ(now() - before, 550'000);
    EXPECT_FALSE(hasRequestPending(m_base));
}

TEST_F(VoteReadTest, OtherRepliesAskAgainAndNothingRepliesAreIgnored)
{
    m_sim->queueReply(blockOf({0x02, 0x17}));
    ReadVotes(m_base);
    EXPECT_TRUE(sent().empty());
    m_sim->queueReply(blockOf({0x01, 0x13, 0x41}));
    ReadVotes(m_base);
    EXPECT_EQ(sent(), (std::vector<std::string>{"01 17 01 00 04"}));
}

TEST_F(VoteReadTest, CountAboveFourteenReadsOnlyTheBlock)
{
    accept();
    pressMany(14);
    m_sim->faults().overCounts = 1;
    m_sim->faults().overCountValue = 200;
    RequestVotes(m_base, 5);
    ReadVotes(m_base);
    EXPECT_EQ(m_ui.gridVotes().size(), 14);
    EXPECT_TRUE(actions().contains(QStringLiteral("Vote count 200 in block 0 is above 14; read 14")));
}

TEST_F(VoteReadTest, PressesComeBackInNumberedBlocksOfFourteen)
{
    accept();
    pressMany(30);
    ASSERT_TRUE(RequestVotes(m_base, 5));
    EXPECT_EQ(sent(), (std::vector<std::string>{"01 17 01 00 04"}));
    ReadVotes(m_base);
    const QStringList votes = m_ui.gridVotes();
    ASSERT_EQ(votes.size(), 30);
    EXPECT_EQ(votes.first(), QStringLiteral("A #10000111"));
    EXPECT_EQ(votes.last(), QStringLiteral("E #10001E0E"));
    EXPECT_EQ(NextVoteID(), 3);
    EXPECT_EQ(actions(), QStringList{QStringLiteral("Ending on try 3")});

    m_sim->press(0x100040, 2);
    RequestVotes(m_base, 5);
    ReadVotes(m_base);
    EXPECT_EQ(m_ui.gridVotes().last(), QStringLiteral("B #10004050"));
    EXPECT_EQ(NextVoteID(), 4);
}

TEST_F(VoteReadTest, BlocksDrainedUnreadAreSentAgain)
{
    accept();
    pressMany(30);
    RequestVotes(m_base, 5);
    // A second request before the read-out drains the three blocks; it asks
    // for block 0 again and the base still holds it.
    RequestVotes(m_base, 5);
    EXPECT_EQ(actions().size(), 3);
    ReadVotes(m_base);
    EXPECT_EQ(m_ui.gridVotes().size(), 30);
    EXPECT_EQ(NextVoteID(), 3);
}

TEST_F(VoteReadTest, FaultyBlocksFromTheBase)
{
    accept();
    // Wrong number: the block's votes are lost, the chain goes on from the
    // number it announced.
    pressMany(3);
    m_sim->faults().wrongBlockNumbers = 1;
    RequestVotes(m_base, 5);
    ReadVotes(m_base);
    EXPECT_TRUE(m_ui.gridVotes().isEmpty());
    EXPECT_TRUE(actions().contains(QStringLiteral("Got vote ID 1 expected 0")));
    EXPECT_EQ(NextVoteID(), 1);

    // Bad checksum: logged, votes used.
    pressMany(2, 0x200001);
    m_sim->faults().badChecksums = 1;
    RequestVotes(m_base, 5);
    ReadVotes(m_base);
    EXPECT_EQ(m_ui.gridVotes().size(), 2);
    EXPECT_TRUE(actions().contains(QStringLiteral("Cksum doesn't match")));
    EXPECT_EQ(NextVoteID(), 2);
}

TEST_F(VoteReadTest, NestedPumpDuringAReadOutIsSkipped)
{
    accept();
    pressMany(20);
    RequestVotes(m_base, 5);
    m_sim->clearReceived();
    int nested = 0;
    // A modal window opened by a vote runs a nested event loop in which the
    // pump's timer fires: its request would drain the second block.
    m_ui.onGridVote = [&] {
        if (nested++ == 0) {
            EXPECT_TRUE(RequestVotes(m_base, 5));
            EXPECT_TRUE(ReadVotes(m_base));
        }
    };
    ReadVotes(m_base);
    EXPECT_EQ(m_ui.gridVotes().size(), 20);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(actions().count(QStringLiteral("Ending on try 2")), 1);
}
