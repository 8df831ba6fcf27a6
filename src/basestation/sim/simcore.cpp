#include "basestation/sim/simcore.h"

#include "basestation/baseclock.h"
#include "basestation/protocol.h"

#include <algorithm>

namespace BaseSim {

using Core = SimulatedBase::Core;
namespace P = BaseProtocol;

void Core::powerUp()
{
    accepting = false;
    enabled = false;
    frequency1 = 0x21;
    frequency2 = 0x41;
    instructor = 0;
    display[0] = display[1] = QString(P::DisplayWidth, QLatin1Char(' '));
    stored.clear();
    nextBlock = 0;
    retained.clear();
    outgoing.clear();
    counters = Counters{};
}

void Core::schedule(const Press &press)
{
    const auto pos = std::upper_bound(scheduled.begin(), scheduled.end(), press.at,
                                      [](qint64 at, const Press &p) { return at < p.at; });
    scheduled.insert(pos, press);
}

void Core::catchUp()
{
    const qint64 now = BaseStation::nowMicroseconds();
    auto end = scheduled.begin();
    while (end != scheduled.end() && end->at <= now) {
        if (end->crowd)
            --crowdPending;
        // An unplugged base hears nothing.
        if (plugged)
            hear(end->remote, end->answer);
        ++end;
    }
    scheduled.erase(scheduled.begin(), end);
}

void Core::hear(qint32 remote, int answer)
{
    ++counters.messages;
    const bool isInstructor = instructor != 0 && remote == instructor;
    const bool store = accepting || (isInstructor && options.storeInstructorWhileIdle)
                       || (!isInstructor && options.storeStudentsWhileIdle);
    if (!store)
        return;
    if (int(stored.size()) >= options.storeCapacity) {
        ++counters.fullBuffer;
        return;
    }
    stored.push_back(StoredVote{quint8(0x60 + answer), remote & 0xFFFFFF});
    ++counters.acknowledgements;
}

void Core::reply(const Block &block, qint64 extraDelayUs)
{
    qint64 at = BaseStation::nowMicroseconds() + options.replyLatencyUs + extraDelayUs;
    // The USB pipe keeps its order: nothing overtakes a delayed echo.
    if (!outgoing.empty())
        at = std::max(at, outgoing.back().at);
    outgoing.push_back(Outgoing{at, block});
}

void Core::echo(const Block &command)
{
    if (faults.missingEchoes > 0) {
        --faults.missingEchoes;
        return;
    }
    reply(command, faults.echoDelayUs);
}

int Core::available() const
{
    // Arrival times never decrease along the queue (see reply).
    const qint64 now = BaseStation::nowMicroseconds();
    const auto end = std::upper_bound(outgoing.begin(), outgoing.end(), now,
                                      [](qint64 t, const Outgoing &o) { return t < o.at; });
    return int(end - outgoing.begin());
}

void Core::receive(const Block &command)
{
    received.append(ReceivedCommand{BaseStation::nowMicroseconds(), command});
    if (command[0] != P::CommandLead)
        return; // not a command: the base ignores it

    switch (command[1]) {
    case P::SetFrequency:
        frequency1 = command[2];
        frequency2 = command[3];
        // A new channel starts a new chain of blocks, as the host expects.
        nextBlock = 0;
        retained.clear();
        echo(command);
        break;
    case P::Start:
        accepting = true;
        echo(command);
        break;
    case P::PollStopOther:
    case P::PollStopEnding:
        accepting = false;
        echo(command);
        break;
    case P::DisplayLine1:
    case P::DisplayLine2: {
        QString text;
        for (int i = 2; i < 2 + P::DisplayWidth; ++i)
            text += QChar(command[size_t(i)]);
        display[command[1] - P::DisplayLine1] = text;
        // Only this firmware confirms display writes.
        if (options.firmwareMajor == 1 && options.firmwareMinor == 7)
            echo(command);
        break;
    }
    case P::Status: {
        echo(command);
        Block status{};
        status[0] = P::ReplyLead;
        status[1] = P::Status;
        status[2] = quint8(options.firmwareMajor);
        status[3] = quint8(options.firmwareMinor);
        status[4] = frequency1;
        status[5] = frequency2;
        reply(status);
        break;
    }
    case P::Extended:
        echo(command);
        switch (command[2]) {
        case P::VoteRequest:
            answerVoteRequest(command[3]);
            break;
        case P::ClearVotes:
            stored.clear();
            retained.clear();
            nextBlock = 0;
            break;
        case P::Statistics: {
            Block stats{};
            stats[0] = P::ReplyLead;
            stats[1] = P::VoteData;
            stats[2] = P::Statistics;
            const auto put = [&stats](int at, int value) {
                stats[size_t(at)] = quint8((value >> 8) & 0xFF);
                stats[size_t(at + 1)] = quint8(value & 0xFF);
            };
            put(4, counters.messages);
            put(6, counters.checksumErrors);
            put(8, counters.fullBuffer);
            put(12, counters.acknowledgements);
            put(18, counters.toCpu);
            reply(stats);
            break;
        }
        case P::EnableVoting:
            enabled = true;
            break;
        case P::InstructorRemote:
            instructor = (qint32(command[3]) << 16) | (qint32(command[4]) << 8) | qint32(command[5]);
            break;
        default:
            break;
        }
        break;
    default:
        echo(command);
        break;
    }
}

Block Core::newVoteBlock()
{
    Block b{};
    b[0] = P::ReplyLead;
    b[1] = P::VoteData;
    b[4] = quint8(nextBlock);
    nextBlock = (nextBlock + 1) & 0xFF;
    b[5] = quint8(nextBlock);
    const int perBlock = std::clamp(options.votesPerBlock, 1, P::MaxVotesPerBlock);
    int count = 0;
    while (count < perBlock && !stored.empty()) {
        const StoredVote v = stored.front();
        stored.pop_front();
        const size_t at = size_t(P::FirstVoteByte + 4 * count);
        b[at] = v.answerByte;
        b[at + 1] = quint8((v.remote >> 16) & 0xFF);
        b[at + 2] = quint8((v.remote >> 8) & 0xFF);
        b[at + 3] = quint8(v.remote & 0xFF);
        ++count;
    }
    b[6] = quint8(count);
    b[P::ChecksumByte] = P::voteChecksum(b);
    counters.toCpu += count;
    return b;
}

void Core::answerVoteRequest(int wanted)
{
    std::vector<Block> out;
    // The host asks for the block it expects next: every block before it in
    // the retained chain has arrived, the rest are sent again.
    const auto from = std::find_if(retained.begin(), retained.end(), [wanted](const Block &b) { return b[4] == wanted; });
    if (from != retained.end()) {
        retained.erase(retained.begin(), from);
        out.assign(retained.begin(), retained.end());
    } else {
        retained.clear();
    }

    while (!stored.empty()) {
        Block clean = newVoteBlock();
        retained.push_back(clean);
        Block sent = clean;
        if (faults.badChecksums > 0) {
            --faults.badChecksums;
            sent[P::ChecksumByte] ^= 0x5A;
        }
        if (faults.wrongBlockNumbers > 0) {
            --faults.wrongBlockNumbers;
            sent[4] = quint8(sent[4] + 1);
        }
        if (faults.overCounts > 0) {
            --faults.overCounts;
            sent[6] = quint8(faults.overCountValue);
        }
        out.push_back(sent);
    }
    while (int(retained.size()) > std::max(1, options.retainedBlocks))
        retained.pop_front();

    if (out.empty()) {
        Block empty{};
        empty[0] = P::ReplyLead;
        switch (options.emptyReply) {
        case EmptyReply::NothingStored:
            empty[1] = P::Extended;
            reply(empty);
            break;
        case EmptyReply::EmptyVoteBlock:
            empty[1] = P::VoteData;
            empty[4] = quint8(nextBlock);
            empty[5] = quint8(nextBlock);
            reply(empty);
            break;
        case EmptyReply::Silence:
            break;
        }
        return;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        out[i][2] = i + 1 < out.size() ? 0x01 : 0x00;
        reply(out[i]);
    }
}

} // namespace BaseSim
