// The simulated base's state and protocol handling, shared by the facade,
// its transport and its device manager. The link's thread reaches it through
// the transport and the window side through the facade, so every entry point
// takes `mutex` first. Not part of the public interface.
#pragma once

#include "basestation/sim/simulatedbase.h"

#include <deque>
#include <mutex>
#include <vector>

namespace BaseSim {

class SimTransport;

struct SimulatedBase::Core
{
    struct Press
    {
        qint64 at = 0;
        qint32 remote = 0;
        int answer = 0;
        bool crowd = false;
    };
    struct StoredVote
    {
        int answer = 0; // answer code as pressed (0x60 + answer goes on the wire)
        qint32 remote = 0;
    };
    struct Outgoing
    {
        qint64 at = 0;
        Block block{};
    };

    std::mutex mutex;

    SimOptions options;
    Faults faults;
    Counters counters;

    bool plugged = true;
    int generation = 0;
    std::shared_ptr<SimTransport> transport;
    qint64 silentUntil = 0;

    // The base's own state; a power-up resets it.
    bool accepting = false;
    bool enabled = false;
    int frequency1 = 0; // letter indexes, 0 for "A"
    int frequency2 = 0;
    qint32 instructor = 0;
    QString display[2];
    std::deque<StoredVote> stored;
    int nextBlock = 0;
    std::deque<Block> retained; // sent and not yet acknowledged, oldest first

    std::deque<Outgoing> outgoing;
    std::vector<Press> scheduled; // sorted by time
    int crowdPending = 0;
    QList<qint32> crowdRemotes;
    QList<ReceivedCommand> received;

    void powerUp();
    void unplug();
    void catchUp();
    void schedule(const Press &press);
    void hear(qint32 remote, int answer);
    void receive(const Block &command);
    void reply(const Block &block, qint64 extraDelayUs = 0);
    void echo(const Block &command);
    void answerVoteRequest(int wanted);
    Block newVoteBlock();
    int available() const;
    // A reply has been taken by the host: counts down the faults that strike
    // after a number of replies.
    void replyTaken();
};

} // namespace BaseSim
