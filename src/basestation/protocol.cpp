/*
 * Builds and takes apart the base station's 64-byte blocks. Commands start with CommandLead and
 * replies with ReplyLead, with a code in byte 1, and every byte not written stays 0. Each builder
 * has a reader that undoes the same offsets (frequency, display, vote block, status, statistics),
 * so both sides of the link read the layout alike. Multi-byte numbers are stored most significant
 * byte first: two-byte counters through word and putWord, three-byte remote numbers through
 * putRemote and remoteAt.
 */
#include "basestation/protocol.h"

#include <QList>

#include <algorithm>

namespace BaseProtocol {
namespace {

// Extended commands carry 0x17 in byte 1 and the sub-command in byte 2, so their arguments start
// at byte 3.
Block extended(quint8 sub)
{
    Block b = command(Extended);
    b[2] = sub;
    return b;
}

// Big-endian pair: bytes 0x01 0x2C at `at` give 300.
int word(const Block &b, int at)
{
    return (int(b[size_t(at)]) << 8) | int(b[size_t(at + 1)]);
}

// Only the low 16 bits of value are kept: 70000 (0x11170) is stored as 0x11 0x70.
void putWord(Block &b, int at, int value)
{
    b[size_t(at)] = quint8((value >> 8) & 0xFF);
    b[size_t(at + 1)] = quint8(value & 0xFF);
}

// A remote's 24-bit number, most significant byte first.
void putRemote(Block &b, int at, qint32 remote)
{
    // Bits above 24 are dropped: remote 0x123456 is written as 0x12 0x34 0x56.
    b[size_t(at)] = quint8((remote >> 16) & 0xFF);
    b[size_t(at + 1)] = quint8((remote >> 8) & 0xFF);
    b[size_t(at + 2)] = quint8(remote & 0xFF);
}

// The inverse of putRemote; the result always lies in 0..0xFFFFFF.
qint32 remoteAt(const Block &b, int at)
{
    return (qint32(b[size_t(at)]) << 16) | (qint32(b[size_t(at + 1)]) << 8) | qint32(b[size_t(at + 2)]);
}

Block replyOf(quint8 code)
{
    Block b{};
    b[0] = ReplyLead;
    b[1] = code;
    return b;
}

} // namespace

Block command(quint8 code)
{
    // Value-initialised, so every byte after the code is 0.
    Block b{};
    b[0] = CommandLead;
    b[1] = code;
    return b;
}

Block frequencyCommand(int firstIndex, int secondIndex)
{
    // The first index is offset from 0x21 and the second from 0x41: indexes 0 and 2 give bytes
    // 0x21 and 0x43, which frequencyFirstIndexOf and frequencySecondIndexOf undo.
    Block b = command(SetFrequency);
    // Not validated: whatever the letters were, their bytes go out as computed.
    b[2] = quint8(0x21 + firstIndex);
    b[3] = quint8(0x41 + secondIndex);
    return b;
}

Block startCommand()
{
    return command(Start);
}

Block pollStopCommand(bool ending)
{
    return command(ending ? PollStopEnding : PollStopOther);
}

Block displayCommand(const QString &text, int line)
{
    Block b = command(quint8(0x12 + line));
    // Bytes 2 to 18 become spaces, one more than the 16 text positions, so a short text is padded
    // and byte 18 is always a space.
    for (int i = 2; i <= 18; ++i)
        b[size_t(i)] = 0x20;
    // Counted in characters, not UTF-16 units: a character outside the basic
    // plane takes one position like any other.
    const QList<uint> shown = text.toUcs4().mid(0, DisplayWidth);
    for (qsizetype i = 0; i < shown.size(); ++i)
        b[size_t(2 + i)] = quint8(shown.at(i) & 0xFF);
    return b;
}

Block statusCommand()
{
    return command(Status);
}

Block voteRequestCommand(int nextBlock)
{
    Block b = extended(VoteRequest);
    b[3] = quint8(nextBlock);
    b[4] = 0x04;
    return b;
}

Block clearVotesCommand()
{
    return extended(ClearVotes);
}

Block statisticsCommand()
{
    return extended(Statistics);
}

Block enableVotingCommand()
{
    return extended(EnableVoting);
}

Block instructorRemoteCommand(qint32 remote)
{
    Block b = extended(InstructorRemote);
    putRemote(b, 3, remote);
    return b;
}

bool isEchoOf(const Block &command, const Block &reply)
{
    // Only the lead and the code are compared; the rest of the reply is not looked at.
    return reply[0] == command[0] && reply[1] == command[1];
}

bool isCommand(const Block &block)
{
    return block[0] == CommandLead;
}

quint8 commandCode(const Block &command)
{
    return command[1];
}

quint8 extendedCommandOf(const Block &command)
{
    return command[2];
}

int frequencyFirstIndexOf(const Block &command)
{
    // A byte below 0x21 gives a negative index.
    return int(command[2]) - 0x21;
}

int frequencySecondIndexOf(const Block &command)
{
    return int(command[3]) - 0x41;
}

int displayLineOf(const Block &command)
{
    return int(command[1]) - 0x12;
}

QString displayTextOf(const Block &command)
{
    QString text;
    for (int i = 0; i < DisplayWidth; ++i)
        text += QChar(command[size_t(2 + i)]);
    return text;
}

int requestedBlockOf(const Block &command)
{
    return command[3];
}

qint32 instructorRemoteOf(const Block &command)
{
    return remoteAt(command, 3);
}

bool isVoteData(const Block &reply)
{
    return reply[0] == ReplyLead && reply[1] == VoteData;
}

bool isNothingReply(const Block &reply)
{
    // The same code as the extended commands, told apart by the reply lead.
    return reply[0] == ReplyLead && reply[1] == Extended;
}

quint8 voteChecksum(const Block &block)
{
    quint8 x = 0;
    // Covers bytes 7 to 62 only: the header and count byte are outside it, and byte 63 holds the
    // result.
    for (int i = FirstVoteByte; i < ChecksumByte; ++i)
        x ^= block[size_t(i)];
    return x;
}

VoteBlock parseVoteBlock(const Block &reply)
{
    VoteBlock v;
    // Any byte 2 other than 0x01 reads as the last block.
    v.more = reply[2] == 0x01;
    v.number = reply[4];
    v.next = reply[5];
    v.declaredCount = reply[VoteCountByte];
    // A count above 14 would reach past byte 62 into the checksum and beyond
    // the block: only the 14 slots that exist are read.
    v.count = std::min(v.declaredCount, MaxVotesPerBlock);
    // Taken over all of bytes 7 to 62, unused slots included, whatever the count byte says.
    v.checksumOk = voteChecksum(reply) == reply[ChecksumByte];
    for (int k = 0; k < v.count; ++k) {
        // Each vote takes 4 bytes, the answer byte then the remote; slot 13 starts at 7 + 52 = 59
        // and ends at byte 62.
        const int at = FirstVoteByte + 4 * k;
        v.votes[size_t(k)].answer = int(reply[size_t(at)]) - 0x60;
        v.votes[size_t(k)].remote = remoteAt(reply, at + 1);
    }
    return v;
}

Block voteBlockReply(const VoteBlock &block)
{
    Block b = replyOf(VoteData);
    setMoreFollows(b, block.more);
    b[4] = quint8(block.number);
    b[5] = quint8(block.next);
    // A negative count sends no votes and a count above 14 sends 14, so the count byte always
    // matches the slots filled.
    const int count = std::clamp(block.count, 0, MaxVotesPerBlock);
    b[VoteCountByte] = quint8(count);
    for (int k = 0; k < count; ++k) {
        const int at = FirstVoteByte + 4 * k;
        b[size_t(at)] = quint8(0x60 + block.votes[size_t(k)].answer);
        putRemote(b, at + 1, block.votes[size_t(k)].remote);
    }
    // Written after every vote byte, so it covers the final content.
    b[ChecksumByte] = voteChecksum(b);
    return b;
}

void setMoreFollows(Block &voteBlock, bool more)
{
    voteBlock[2] = more ? 0x01 : 0x00;
}

Block nothingReply()
{
    return replyOf(Extended);
}

StatusReply parseStatus(const Block &reply)
{
    StatusReply s;
    s.firstIndex = int(reply[4]) - 0x21;
    s.secondIndex = int(reply[5]) - 0x41;
    // Firmware bytes 1 and 7 give the text "1.7".
    s.firmware = QString::number(reply[2]) + QLatin1Char('.') + QString::number(reply[3]);
    return s;
}

Block statusReply(int firmwareMajor, int firmwareMinor, int firstIndex, int secondIndex)
{
    Block b = replyOf(Status);
    b[2] = quint8(firmwareMajor);
    b[3] = quint8(firmwareMinor);
    b[4] = quint8(0x21 + firstIndex);
    b[5] = quint8(0x41 + secondIndex);
    return b;
}

StatisticsReply parseStatistics(const Block &reply)
{
    StatisticsReply s;
    s.messages = word(reply, 4);
    s.checksumErrors = word(reply, 6);
    s.fullBufferErrors = word(reply, 8);
    s.acknowledgements = word(reply, 12);
    s.toCpu = word(reply, 18);
    return s;
}

Block statisticsReply(const StatisticsReply &stats)
{
    // Shares the vote-data code, with Statistics in byte 2; the counters sit at bytes 4, 6, 8, 12
    // and 18, as parseStatistics reads them.
    Block b = replyOf(VoteData);
    b[2] = Statistics;
    putWord(b, 4, stats.messages);
    putWord(b, 6, stats.checksumErrors);
    putWord(b, 8, stats.fullBufferErrors);
    putWord(b, 12, stats.acknowledgements);
    putWord(b, 18, stats.toCpu);
    return b;
}

QString statisticsText(const StatisticsReply &s, qint32 recorded)
{
    return QStringLiteral("Question Statistics: Messages=") + QString::number(s.messages)
           + QStringLiteral(": Xsum Err=") + QString::number(s.checksumErrors)
           + QStringLiteral(" : FullBuff Err=") + QString::number(s.fullBufferErrors)
           + QStringLiteral(": Ack=") + QString::number(s.acknowledgements)
           + QStringLiteral(" : ToCPU=") + QString::number(s.toCpu) + QStringLiteral(" Recorded= ")
           + QString::number(recorded);
}

} // namespace BaseProtocol
