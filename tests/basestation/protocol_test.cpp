/*
 * Checks the protocol helpers byte by byte: the command blocks the host builds, the parsing of
 * vote, status and statistics replies, and the reply builders and command readers the simulated
 * base uses. Builders are compared with fixed upper-case hex strings, and each reply builder is
 * read back through the matching parser, so the host's and the base's sides of the wire must
 * agree.
 */
#include "basestation/protocol.h"
#include "linkfixture.h"

#include <gtest/gtest.h>

namespace P = BaseProtocol;

TEST(BaseProtocol, CommandBlocks)
{
    const struct
    {
        const char *name;
        BaseStation::Block block;
        std::string hex;
    } cases[] = {
        {"frequency AA", P::frequencyCommand(0, 0), "01 10 21 41"},
        {"frequency BD", P::frequencyCommand(1, 3), "01 10 22 44"},
        {"start", P::startCommand(), "01 11"},
        {"poll stop ending", P::pollStopCommand(true), "01 16"},
        {"poll stop other", P::pollStopCommand(false), "01 12"},
        {"status", P::statusCommand(), "01 15"},
        {"vote request", P::voteRequestCommand(7), "01 17 01 07 04"},
        {"clear", P::clearVotesCommand(), "01 17 03"},
        {"statistics", P::statisticsCommand(), "01 17 04"},
        {"enable", P::enableVotingCommand(), "01 17 05"},
        {"instructor", P::instructorRemoteCommand(0x12ABCD), "01 17 06 12 AB CD"},
        {"display 5 chars", P::displayCommand(QStringLiteral("HELLO"), 2),
         "01 14 48 45 4C 4C 4F 20 20 20 20 20 20 20 20 20 20 20 20"},
        {"display empty", P::displayCommand(QString(), 1),
         "01 13 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20"},
        {"display 20 chars cut to 16", P::displayCommand(QStringLiteral("ABCDEFGHIJKLMNOPQRST"), 1),
         "01 13 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 20"},
        // One byte per character (its code's low eight bits), even for a
        // character that takes two UTF-16 units.
        {"display by character", P::displayCommand(QString::fromUcs4(U"\u00E9\U0001F641x"), 1),
         "01 13 E9 41 78 20 20 20 20 20 20 20 20 20 20 20 20 20 20"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexOf(c.block), c.hex);
    }
}

TEST(BaseProtocol, VoteBlockFieldsAndChecksum)
{
    // The worked example: two votes, last block, matching checksum.
    BaseStation::Block b = voteBlock(0, 0, 1, {{1, 0x12ABCD}, {5, 7}});
    // The voteBlock arguments give the more flag 0, block number 0 and next number 1, then the
    // (answer, remote) pairs.
    auto v = P::parseVoteBlock(b);
    EXPECT_FALSE(v.more);
    EXPECT_EQ(v.number, 0);
    EXPECT_EQ(v.next, 1);
    ASSERT_EQ(v.count, 2);
    EXPECT_TRUE(v.checksumOk);
    EXPECT_EQ(v.votes[0].answer, 1);
    EXPECT_EQ(v.votes[0].remote, 0x12ABCD);
    EXPECT_EQ(v.votes[1].answer, 5);
    EXPECT_EQ(v.votes[1].remote, 7);

    // The checksum covers bytes 7..62 whatever the count, and nothing else.
    b[62] ^= 0x01;
    EXPECT_FALSE(P::parseVoteBlock(b).checksumOk);
    b[62] ^= 0x01;
    // Byte 2 is the more-follows flag; it lies outside the checksummed range, so the sum still
    // matches.
    b[2] = 0x01;
    v = P::parseVoteBlock(b);
    EXPECT_TRUE(v.checksumOk);
    EXPECT_TRUE(v.more);
}

TEST(BaseProtocol, VoteCountAboveFourteenStaysInsideTheBlock)
{
    BaseStation::Block b = voteBlock(0, 3, 4, {});
    for (int k = 0; k < 14; ++k) {
        // Slot k starts at byte 7 + 4k with the answer byte, and its byte at 10 + 4k is the
        // remote's lowest byte, so slot 13 carries remote 14.
        b[size_t(7 + 4 * k)] = 0x61;
        b[size_t(10 + 4 * k)] = quint8(k + 1);
    }
    // The checksum is recomputed after forcing the count to 255, so only the count is wrong; the
    // parser reports the declared value but reads no more than the fourteen slots.
    b[6] = 255;
    b[63] = P::voteChecksum(b);
    const auto v = P::parseVoteBlock(b);
    EXPECT_EQ(v.declaredCount, 255);
    EXPECT_EQ(v.count, 14);
    EXPECT_EQ(v.votes[13].remote, 14);
}

TEST(BaseProtocol, StatusAndStatisticsReplies)
{
    const struct
    {
        int major, minor;
        const char *firmware;
    } firmwares[] = {{1, 7, "1.7"}, {1, 10, "1.10"}, {2, 0, "2.0"}};
    for (const auto &f : firmwares) {
        SCOPED_TRACE(f.firmware);
        // Bytes 2 and 3 are the firmware's major and minor numbers, joined in decimal without
        // padding so minor 10 reads 1.10; the following 22 44 parse back to indices 1 and 3, the
        // same bytes the frequency command (1, 3) writes.
        const auto s = P::parseStatus(blockOf({0x02, 0x15, f.major, f.minor, 0x22, 0x44}));
        EXPECT_EQ(s.firmware, QString::fromLatin1(f.firmware));
        EXPECT_EQ(s.firstIndex, 1);
        EXPECT_EQ(s.secondIndex, 3);
    }

    // Counters are big-endian 16-bit pairs: bytes 4-5 (01 02 = 258), 6-7, 8-9 and 12-13, with
    // toCpu at bytes 18-19 (01 00 = 256); the FF bytes at 10-11 and 14-17 land in none of the
    // fields checked.
    const auto stats = P::parseStatistics(
        blockOf({0x02, 0x18, 0, 0, 0x01, 0x02, 0, 3, 0, 4, 0xFF, 0xFF, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00}));
    EXPECT_EQ(stats.messages, 258);
    EXPECT_EQ(stats.checksumErrors, 3);
    EXPECT_EQ(stats.fullBufferErrors, 4);
    EXPECT_EQ(stats.acknowledgements, 5);
    EXPECT_EQ(stats.toCpu, 256);
    // The second argument is printed after Recorded=.
    EXPECT_EQ(P::statisticsText(stats, 9),
              QStringLiteral("Question Statistics: Messages=258: Xsum Err=3 : FullBuff Err=4: Ack=5 : ToCPU=256 Recorded= 9"));
}

// The base's side of the wire, as the simulated base builds and reads it:
// each reply as bytes, and read back by the host's own parsers.
TEST(BaseProtocol, RepliesAsTheBaseBuildsThem)
{
    P::VoteBlock votes;
    votes.more = true;
    votes.number = 9;
    votes.next = 10;
    votes.count = 2;
    votes.votes[0] = P::Vote{1, 0x12ABCD};
    votes.votes[1] = P::Vote{5, 7};
    const BaseStation::Block block = P::voteBlockReply(votes);
    // The first fifteen bytes (44 hex characters) show the layout: 02 18, the more flag, 00,
    // number, next, count, then each vote as 0x60 plus the answer followed by the remote in three
    // big-endian bytes.
    EXPECT_EQ(hexOf(block).substr(0, 44), "02 18 01 00 09 0A 02 61 12 AB CD 65 00 00 07");
    const P::VoteBlock read = P::parseVoteBlock(block);
    EXPECT_TRUE(read.more && read.checksumOk);
    EXPECT_EQ(read.number, 9);
    EXPECT_EQ(read.next, 10);
    ASSERT_EQ(read.count, 2);
    EXPECT_EQ(read.votes[1].remote, 7);
    BaseStation::Block last = block;
    // Clearing only the flag is enough for the parser to report the block as the last one.
    P::setMoreFollows(last, false);
    EXPECT_FALSE(P::parseVoteBlock(last).more);

    EXPECT_EQ(hexOf(P::nothingReply()), "02 17");
    EXPECT_EQ(hexOf(P::statusReply(1, 7, 1, 3)), "02 15 01 07 22 44");
    const P::StatusReply status = P::parseStatus(P::statusReply(1, 10, 0, 0));
    EXPECT_EQ(status.firmware, QStringLiteral("1.10"));

    // A toCpu of 65535 checks that the top of the 16-bit range survives the round trip.
    const P::StatisticsReply stats{258, 1, 2, 3, 65535};
    const P::StatisticsReply back = P::parseStatistics(P::statisticsReply(stats));
    EXPECT_EQ(back.messages, 258);
    EXPECT_EQ(back.checksumErrors, 1);
    EXPECT_EQ(back.fullBufferErrors, 2);
    EXPECT_EQ(back.acknowledgements, 3);
    EXPECT_EQ(back.toCpu, 65535);
}

TEST(BaseProtocol, WhatTheBaseReadsFromTheCommands)
{
    EXPECT_TRUE(P::isCommand(P::statusCommand()));
    EXPECT_FALSE(P::isCommand(P::nothingReply()));
    // The base reads the indices back from the same bytes the host wrote.
    EXPECT_EQ(P::frequencyFirstIndexOf(P::frequencyCommand(1, 3)), 1);
    EXPECT_EQ(P::frequencySecondIndexOf(P::frequencyCommand(1, 3)), 3);
    const BaseStation::Block line2 = P::displayCommand(QStringLiteral("to show ID"), 2);
    EXPECT_EQ(P::displayLineOf(line2), 2);
    // The text comes back padded to sixteen characters.
    EXPECT_EQ(P::displayTextOf(line2), QStringLiteral("to show ID      "));
    EXPECT_EQ(P::requestedBlockOf(P::voteRequestCommand(200)), 200);
    EXPECT_EQ(P::extendedCommandOf(P::voteRequestCommand(0)), P::VoteRequest);
    EXPECT_EQ(P::instructorRemoteOf(P::instructorRemoteCommand(0x12ABCD)), 0x12ABCD);
}
