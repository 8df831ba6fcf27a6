/*
 * Models the base station in software. Scheduled remote presses are heard once their time has
 * passed, are stored when the base takes them, and are handed out in vote blocks when the host
 * asks. receive records each command, updates the state and queues echoes and replies through
 * reply. A reply reaches the host only once its arrival time has come (available), and replyTaken
 * applies the silence and unplug faults as replies are taken. Each fault counter counts down as
 * its fault is applied, so it affects that many occurrences.
 */
#include "basestation/sim/simcore.h"

#include "basestation/baseclock.h"
#include "basestation/protocol.h"

#include <algorithm>

namespace BaseSim {

using Core = SimulatedBase::Core;
namespace P = BaseProtocol;

// Resets what the base holds between commands; plugged, the scheduled presses, the received
// commands, options and faults keep their values.
void Core::powerUp()
{
    accepting = false;
    enabled = false;
    frequency1 = 0;
    frequency2 = 0;
    instructor = 0;
    display[0] = display[1] = QString(P::DisplayWidth, QLatin1Char(' '));
    stored.clear();
    nextBlock = 0;
    retained.clear();
    outgoing.clear();
    silentUntil = 0;
    counters = Counters{};
}

void Core::unplug()
{
    // Presses already due are heard before the unplug; later ones are dropped unheard by catchUp.
    catchUp();
    plugged = false;
    outgoing.clear();
}

void Core::schedule(const Press &press)
{
    // upper_bound puts a press after any with the same time, so presses at equal times keep the
    // order they were scheduled in.
    const auto pos = std::upper_bound(scheduled.begin(), scheduled.end(), press.at,
                                      [](qint64 at, const Press &p) { return at < p.at; });
    scheduled.insert(pos, press);
}

void Core::catchUp()
{
    const qint64 now = BaseStation::nowMicroseconds();
    auto end = scheduled.begin();
    while (end != scheduled.end() && end->at <= now) {
        // crowdPending drops for every crowd press that falls due, heard or not.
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
    // Instructor 0 means none is set, so no remote counts as the instructor then.
    const bool isInstructor = instructor != 0 && remote == instructor;
    const bool store = accepting || (isInstructor && options.storeInstructorWhileIdle)
                       || (!isInstructor && options.storeStudentsWhileIdle);
    if (!store)
        return;
    // A vote with no room left is not stored and only counts as a full-buffer error.
    if (int(stored.size()) >= options.storeCapacity) {
        ++counters.fullBuffer;
        return;
    }
    // Only the low 24 bits are kept, the three bytes a vote slot holds.
    stored.push_back(StoredVote{answer, remote & 0xFFFFFF});
    ++counters.acknowledgements;
}

void Core::reply(const Block &block, qint64 extraDelayUs)
{
    const qint64 now = BaseStation::nowMicroseconds();
    // A silent base answers nothing: what it would have sent is gone.
    if (now < silentUntil)
        return;
    // Example: with latency 2000 µs, interval 1000 µs and the last queued report at 10000, a reply
    // made at 5000 arrives at max(7000, 11000) = 11000.
    qint64 at = now + options.replyLatencyUs + extraDelayUs;
    // The USB pipe keeps its order and carries one report per interval:
    // nothing overtakes a delayed echo.
    if (!outgoing.empty())
        at = std::max(at, outgoing.back().at + options.reportIntervalUs);
    outgoing.push_back(Outgoing{at, block});
}

void Core::echo(const Block &command)
{
    // Each missing echo swallows one echo; the command itself still takes effect.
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
    // Counts the replies due at or before now, which the queue's time order lets upper_bound find.
    const auto end = std::upper_bound(outgoing.begin(), outgoing.end(), now,
                                      [](qint64 t, const Outgoing &o) { return t < o.at; });
    return int(end - outgoing.begin());
}

void Core::replyTaken()
{
    // Post-decrement: a count of 2 lets two replies through and the third one taken starts the
    // silence; a negative count never fires.
    if (faults.repliesBeforeSilence >= 0 && faults.repliesBeforeSilence-- == 0) {
        silentUntil = BaseStation::nowMicroseconds() + faults.silenceUs;
        outgoing.clear();
    }
    if (faults.repliesBeforeUnplug >= 0 && faults.repliesBeforeUnplug-- == 0)
        unplug();
}

void Core::receive(const Block &command)
{
    // Every block is recorded with its time, command or not.
    received.append(ReceivedCommand{BaseStation::nowMicroseconds(), command});
    if (!P::isCommand(command))
        return; // not a command: the base ignores it

    switch (P::commandCode(command)) {
    case P::SetFrequency:
        frequency1 = P::frequencyFirstIndexOf(command);
        frequency2 = P::frequencySecondIndexOf(command);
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
    case P::DisplayLine2:
        display[P::displayLineOf(command) - 1] = P::displayTextOf(command);
        // Only this firmware confirms display writes.
        if (options.firmwareMajor == 1 && options.firmwareMinor == 7)
            echo(command);
        break;
    case P::Status:
        echo(command);
        // Queued after the echo, so the host receives the echo first.
        reply(P::statusReply(options.firmwareMajor, options.firmwareMinor, frequency1, frequency2));
        break;
    case P::Extended:
        // Every extended sub-command is echoed, unknown ones too, and the echo comes before any
        // vote or statistics reply.
        echo(command);
        switch (P::extendedCommandOf(command)) {
        case P::VoteRequest:
            answerVoteRequest(P::requestedBlockOf(command));
            break;
        case P::ClearVotes:
            // Drops both the stored votes and the retained chain and restarts the numbering at 0.
            stored.clear();
            retained.clear();
            nextBlock = 0;
            break;
        case P::Statistics: {
            P::StatisticsReply stats;
            stats.messages = counters.messages;
            stats.checksumErrors = counters.checksumErrors;
            stats.fullBufferErrors = counters.fullBuffer;
            stats.acknowledgements = counters.acknowledgements;
            stats.toCpu = counters.toCpu;
            reply(P::statisticsReply(stats));
            break;
        }
        case P::EnableVoting:
            enabled = true;
            break;
        case P::InstructorRemote:
            instructor = P::instructorRemoteOf(command);
            break;
        default:
            break;
        }
        break;
    default:
        // Unknown codes are echoed and change nothing else.
        echo(command);
        break;
    }
}

Block Core::newVoteBlock()
{
    P::VoteBlock v;
    v.number = nextBlock;
    // Numbers wrap at 256, and `next` names the number the following block will carry: block 255
    // has next 0.
    nextBlock = (nextBlock + 1) & 0xFF;
    v.next = nextBlock;
    const int perBlock = std::clamp(options.votesPerBlock, 1, P::MaxVotesPerBlock);
    while (v.count < perBlock && !stored.empty()) {
        const StoredVote s = stored.front();
        stored.pop_front();
        v.votes[size_t(v.count)] = P::Vote{s.answer, s.remote};
        ++v.count;
    }
    // Resent blocks come from retained, not from here, so they are not counted again.
    counters.toCpu += v.count;
    return P::voteBlockReply(v);
}

void Core::answerVoteRequest(int wanted)
{
    std::vector<Block> out;
    // The host asks for the block it expects next: every block before it in
    // the retained chain has arrived, the rest are sent again.
    const auto from = std::find_if(retained.begin(), retained.end(),
                                   [wanted](const Block &b) { return P::parseVoteBlock(b).number == wanted; });
    // Found: the blocks before it are dropped as delivered and the rest are resent ahead of new
    // ones. Not found: the whole chain is dropped and nothing is resent.
    if (from != retained.end()) {
        retained.erase(retained.begin(), from);
        out.assign(retained.begin(), retained.end());
    } else {
        retained.clear();
    }

    // New blocks are added while votes remain, until the answer holds blocksPerAnswer blocks (at
    // least 1), resends included.
    while (!stored.empty() && int(out.size()) < std::max(1, options.blocksPerAnswer)) {
        Block clean = newVoteBlock();
        // The clean block is retained, so a resend repeats the correct content and not the faulted
        // copy.
        retained.push_back(clean);
        P::VoteBlock sent = P::parseVoteBlock(clean);
        const bool badChecksum = faults.badChecksums > 0;
        if (faults.wrongBlockNumbers > 0) {
            --faults.wrongBlockNumbers;
            sent.number = (sent.number + 1) & 0xFF;
        }
        Block block = P::voteBlockReply(sent);
        if (badChecksum) {
            --faults.badChecksums;
            block[P::ChecksumByte] ^= 0x5A;
        }
        if (faults.overCounts > 0) {
            --faults.overCounts;
            // A count byte the block cannot hold: only a raw byte says it.
            block[P::VoteCountByte] = quint8(faults.overCountValue);
        }
        out.push_back(block);
    }
    // Only the newest retainedBlocks blocks (at least 1) stay in the chain.
    while (int(retained.size()) > std::max(1, options.retainedBlocks))
        retained.pop_front();

    if (out.empty()) {
        switch (options.emptyReply) {
        case EmptyReply::NothingStored:
            reply(P::nothingReply());
            break;
        case EmptyReply::EmptyVoteBlock: {
            P::VoteBlock empty;
            // Carries the number the next real block will have, without advancing it.
            empty.number = nextBlock;
            empty.next = nextBlock;
            reply(P::voteBlockReply(empty));
            break;
        }
        case EmptyReply::Silence:
            break;
        }
        return;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        // "More follows" on every block but the last of this answer.
        P::setMoreFollows(out[i], i + 1 < out.size());
        reply(out[i]);
    }
}

} // namespace BaseSim
