// The base station's 64-byte protocol as pure functions: command blocks and
// replies are built here and taken apart here, field by field, so the link,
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
constexpr int VoteCountByte = 6;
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

// What the base reads from the commands (the simulated base's side).
bool isCommand(const Block &block);
quint8 commandCode(const Block &command);
// The sub-command of the 0x17 family (VoteRequest ... InstructorRemote).
quint8 extendedCommandOf(const Block &command);
// The frequency code's two letter indexes (0 for "A") of a set-frequency command.
int frequencyFirstIndexOf(const Block &command);
int frequencySecondIndexOf(const Block &command);
// Display line (1 or 2) and its 16 characters, each the byte's Latin-1 character.
int displayLineOf(const Block &command);
QString displayTextOf(const Block &command);
// The block number a vote request asks for.
int requestedBlockOf(const Block &command);
qint32 instructorRemoteOf(const Block &command);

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
// The reply 02 18 of a vote block: `more`, `number`, `next` and the first
// `count` votes (at most 14), with the checksum over bytes 7 to 62.
Block voteBlockReply(const VoteBlock &block);
// Marks a vote block as followed by more (or as the last of an answer).
void setMoreFollows(Block &voteBlock, bool more);
// The base's answer with nothing to hand out (02 17).
Block nothingReply();

struct StatusReply
{
    int firstIndex = 0;
    int secondIndex = 0;
    QString firmware; // "major.minor" in decimal
};

StatusReply parseStatus(const Block &reply);
Block statusReply(int firmwareMajor, int firmwareMinor, int firstIndex, int secondIndex);

struct StatisticsReply
{
    int messages = 0;
    int checksumErrors = 0;
    int fullBufferErrors = 0;
    int acknowledgements = 0;
    int toCpu = 0;
};

StatisticsReply parseStatistics(const Block &reply);
Block statisticsReply(const StatisticsReply &stats);
QString statisticsText(const StatisticsReply &stats, qint32 recorded);

} // namespace BaseProtocol
