// The base station's 64-byte protocol as pure functions: command blocks are
// built here and replies are taken apart here, field by field, so the link,
// the simulated base and the tests share one reading of the wire format.
#pragma once

#include "basestation/block.h"

#include <QString>

namespace BaseProtocol {

using BaseStation::Block;

constexpr quint8 CommandLead = 0x01;
constexpr quint8 ReplyLead = 0x02;

enum Code : quint8 {
    SetFrequency = 0x10,
    Start = 0x11,
    PollStopOther = 0x12,
    DisplayLine1 = 0x13,
    DisplayLine2 = 0x14,
    Status = 0x15,
    PollStopEnding = 0x16,
    Extended = 0x17, // the vote-request, clear, statistics, enable and instructor-remote family
    VoteData = 0x18, // replies: vote blocks and the statistics reply
};

enum ExtendedCommand : quint8 {
    VoteRequest = 0x01,
    ClearVotes = 0x03,
    Statistics = 0x04,
    EnableVoting = 0x05,
    InstructorRemote = 0x06,
};

constexpr int MaxVotesPerBlock = 14;
constexpr int FirstVoteByte = 7;
constexpr int ChecksumByte = 63;
constexpr int DisplayWidth = 16;

// Command blocks; every byte not named is 0.
Block command(quint8 code);
Block frequencyCommand(int firstIndex, int secondIndex);
Block startCommand();
Block pollStopCommand(bool ending);
// Line 1 or 2: the first 16 characters (low byte of each code), spaces up to
// and including byte 18.
Block displayCommand(const QString &text, int line);
Block statusCommand();
Block voteRequestCommand(int nextBlock);
Block clearVotesCommand();
Block statisticsCommand();
Block enableVotingCommand();
Block instructorRemoteCommand(qint32 remote);

// A reply confirms a command when its first two bytes equal the command's.
bool isEchoOf(const Block &command, const Block &reply);

// Replies 02 18: vote blocks and the statistics reply.
bool isVoteData(const Block &reply);
// Replies 02 17: the base's answer with nothing to hand out.
bool isNothingReply(const Block &reply);
// The exclusive-or of bytes 7 to 62.
quint8 voteChecksum(const Block &block);

struct Vote
{
    int answer = 0;     // answer byte minus 0x60; 1..6 are answer codes
    qint32 remote = 0;  // the 24-bit remote number
};

struct VoteBlock
{
    bool more = false;       // byte 2 is 0x01: further blocks follow
    int number = 0;          // byte 4
    int next = 0;            // byte 5
    int declaredCount = 0;   // byte 6 as sent
    int count = 0;           // votes that fit in the block: never past byte 62
    bool checksumOk = false;
    std::array<Vote, MaxVotesPerBlock> votes{};
};

VoteBlock parseVoteBlock(const Block &reply);

struct StatusReply
{
    int firstIndex = 0;
    int secondIndex = 0;
    QString firmware; // "major.minor" in decimal
};

StatusReply parseStatus(const Block &reply);

struct StatisticsReply
{
    int messages = 0;
    int checksumErrors = 0;
    int fullBufferErrors = 0;
    int acknowledgements = 0;
    int toCpu = 0;
};

StatisticsReply parseStatistics(const Block &reply);
QString statisticsText(const StatisticsReply &stats, qint32 recorded);

} // namespace BaseProtocol
