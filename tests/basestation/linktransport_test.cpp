// Sending with pacing and echoes, receiving, draining, and the handles.
#include "basestation/protocol.h"
#include "linkfixture.h"

#include <gtest/gtest.h>

using namespace ZizozevExtensions;
namespace P = BaseProtocol;

class LinkTransportTest : public LinkTest
{
};

TEST_F(LinkTransportTest, PacingAfterEachCommandCode)
{
    const TdxPtr base = connectBase();
    // Leave the pacing of the initialisation behind.
    m_clock.advance(1'000'000);

    // The clock counts microseconds; each send waits for a gap set by the code of the previous
    // accepted command, 80 ms after 0x17 and 10 ms after 0x10, as the three differences below
    // check.
    ASSERT_TRUE(SentMessage(base, P::voteRequestCommand(0), false));
    ASSERT_TRUE(SentMessage(base, P::voteRequestCommand(0), false));
    ASSERT_TRUE(SentMessage(base, P::frequencyCommand(0, 0), false));
    ASSERT_TRUE(SentMessage(base, P::statusCommand(), false));
    const auto &r = m_sim->received();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[1].at - r[0].at, 80'000) << "0x17 then 0x17";
    EXPECT_EQ(r[2].at - r[1].at, 80'000) << "0x17 then 0x10";
    EXPECT_EQ(r[3].at - r[2].at, 10'000) << "0x10 then 0x15";
}

TEST_F(LinkTransportTest, RefusedSendKeepsThePacingOfTheLastAcceptedOne)
{
    const TdxPtr base = connectBase();
    m_clock.advance(1'000'000);
    ASSERT_TRUE(SentMessage(base, P::statusCommand(), false));
    const qint64 firstSend = now();
    // The simulated base refuses one send, so SentMessage returns false and nothing new is
    // received.
    m_sim->faults().refusedSends = 1;
    EXPECT_FALSE(SentMessage(base, P::voteRequestCommand(0), true));
    // The refused 0x17 did not impose its 80 ms: the next one waits 10 ms
    // from the accepted status command only.
    ASSERT_TRUE(SentMessage(base, P::statusCommand(), false));
    // Only the two accepted status commands were received, the second 10 ms after the first.
    EXPECT_EQ(m_sim->received().last().at - firstSend, 10'000);
    EXPECT_EQ(m_sim->received().size(), 2);
}

TEST_F(LinkTransportTest, MissingOrWrongEchoIsLoggedAndStillASuccess)
{
    const TdxPtr base = connectBase();
    m_clock.advance(1'000'000);

    // With no echo the sender waits its full second, logs the command code in decimal (0x17 is 23)
    // and still reports success.
    m_sim->faults().missingEchoes = 1;
    const qint64 before = now();
    EXPECT_TRUE(SentMessage(base, P::clearVotesCommand(), true));
    EXPECT_EQ(now() - before, 1'000'000);
    EXPECT_EQ(actions().last(), QStringLiteral("Failed confirmation on 23"));

    // A reply that is not the command's echo is consumed as the confirmation.
    m_clock.advance(1'000'000);
    m_sim->faults().missingEchoes = 1;
    // The queued 02 17 reply is taken as the confirmation of the status command (0x15, logged as
    // 21), so the status reply itself stays queued.
    m_sim->queueReply(blockOf({0x02, 0x17}));
    EXPECT_TRUE(SentMessage(base, P::statusCommand(), true));
    EXPECT_EQ(actions().last(), QStringLiteral("Failed confirmation on 21"));
    EXPECT_EQ(base->messagesWaiting(), 1) << "only the status reply is left";
}

TEST_F(LinkTransportTest, ClearUSBLogsEachDrainedBlockAndStopsAfterOneEmptyRead)
{
    const TdxPtr base = connectBase();
    // Byte 2 of each queued block carries its index, which the log lines below show.
    for (int i = 0; i < 3; ++i)
        m_sim->queueReply(blockOf({0x02, 0x17, i}));
    const qint64 before = now();
    ClearUSB(base);
    // The three queued blocks are read without waiting; only the final empty read costs 10 ms.
    EXPECT_EQ(now() - before, 10'000);
    const QStringList logged = actions();
    ASSERT_EQ(logged.size(), 3);
    // Each log line numbers the drained block and lists all 64 of its bytes in three-digit
    // decimal, so 0x17 shows as 023.
    EXPECT_EQ(logged[0], QStringLiteral("clearing (0) 002 023 000 ") + QStringLiteral("000 ").repeated(60) + QStringLiteral("000"));
    EXPECT_TRUE(logged[1].startsWith(QStringLiteral("clearing (1) 002 023 001 ")));
    EXPECT_TRUE(logged[2].startsWith(QStringLiteral("clearing (2) 002 023 002 ")));

    // Nothing pending: one empty 10 ms wait and no log.
    ClearUSB(base);
    EXPECT_EQ(actions().size(), 3);
}

TEST_F(LinkTransportTest, DeviceHandleFollowsTheDeviceObject)
{
    TdxMgrWrapper &manager = DeviceManager();
    ASSERT_EQ(manager.deviceCount(), 1);
    const TdxPtr first = manager.device(0);
    // Asking for the same device again gives the same handle until the base is replugged.
    EXPECT_EQ(manager.device(0), first);
    m_sim->replug();
    const TdxPtr second = manager.device(0);
    EXPECT_NE(second, first);
    EXPECT_EQ(manager.device(0), second);
    // The old handle's device is gone: it refuses sends and reads nothing.
    EXPECT_FALSE(first->sendMessage(P::statusCommand()));
    EXPECT_FALSE(first->waitForMessage(10).has_value());

    m_sim->unplug();
    EXPECT_EQ(manager.deviceCount(), 0);
    EXPECT_EQ(manager.device(0), nullptr);
}

TEST_F(LinkTransportTest, NoBackendMeansNoBase)
{
    resetLink();
    // The scoped seam leaves no device manager installed for the rest of this test.
    const Seam<BaseStation::DeviceManager>::Scoped none(nullptr);
    EXPECT_EQ(DeviceManager().deviceCount(), 0);
    EXPECT_EQ(ZizozevBase(true), nullptr);
    // A missing backend brings up no alert either.
    EXPECT_TRUE(m_presenter->shown().isEmpty());
}
