// An in-process base station: the base's side of the whole protocol (echoes,
// status, statistics, the two display lines, stored presses handed out in
// numbered, checksummed vote blocks), virtual remotes that press buttons, a
// crowd mode for demonstrations, and injected faults. It runs on the link's
// clock, so under a virtual clock no test waits in real time. The link's
// thread uses its device while the window side presses its remotes: every
// call below is safe from any thread, but options(), faults(), counters()
// and received() hand out the state itself, to be changed or read only
// while the link is idle.
#pragma once

#include "basestation/transport.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace BaseSim {

using BaseStation::Block;

// What the base answers to a vote request when it holds no votes. The host
// must come through each of these forms with every vote read, so the
// simulator can give any of them.
enum class EmptyReply {
    NothingStored,   // a 02 17 reply, which ends the host's read-out at once
    EmptyVoteBlock,  // a vote block with no votes that does not use up a number
    Silence,         // only the echo: the host's read-out waits out its 55 passes
};

struct SimOptions
{
    int firmwareMajor = 1;
    int firmwareMinor = 7;
    EmptyReply emptyReply = EmptyReply::NothingStored;
    // An ideal base answers at once. A real one answers a few milliseconds
    // after the command and sends at most one report per USB interval.
    qint64 replyLatencyUs = 0;   // every reply arrives this long after its command
    qint64 reportIntervalUs = 0; // replies in a row arrive at least this far apart
    int storeCapacity = 4096;    // presses the base holds; more count as full-buffer errors
    int votesPerBlock = 14;      // 1..14
    int retainedBlocks = 64;     // sent blocks kept for a request that asks for them again
    int blocksPerAnswer = 55;    // vote blocks handed out for one request at most (the host reads 55)
    // The base stores presses while it accepts votes (after 01 11, until a
    // poll stop). The instructor's remote is always stored, or it could never
    // start a question; students' presses while idle only when asked to.
    bool storeInstructorWhileIdle = true;
    bool storeStudentsWhileIdle = false;

    // A base as it behaves on a full-speed USB port: the first reply 3 ms
    // after its command, then one report a millisecond.
    static SimOptions realistic();
};

// One-shot faults: each counter says how many of the next events it spoils.
struct Faults
{
    int missingEchoes = 0;      // commands processed without an echo
    int badChecksums = 0;       // new vote blocks with a wrong checksum byte
    int wrongBlockNumbers = 0;  // new vote blocks whose byte 4 is one above the true number
    int overCounts = 0;         // new vote blocks whose count byte says `overCountValue`
    int overCountValue = 20;
    int refusedSends = 0;       // sends the device refuses (the command never arrives)
    int sendsBeforeRefusal = 0; // sends that still go through before the refusals start
    qint64 echoDelayUs = 0;     // echoes arrive this much later than other replies
    // After this many more replies taken by the host (-1: never) the base is
    // unplugged, or falls silent for `silenceUs`: mid-read-out on demand.
    int repliesBeforeUnplug = -1;
    int repliesBeforeSilence = -1;
    qint64 silenceUs = 0;
};

struct Counters
{
    int messages = 0;        // presses heard from remotes
    int checksumErrors = 0;  // garbled radio messages (set by tests)
    int fullBuffer = 0;      // presses lost to a full store
    int acknowledgements = 0;// presses stored
    int toCpu = 0;           // votes handed to the host in new blocks
};

struct ReceivedCommand
{
    qint64 at = 0; // link clock, microseconds
    Block block{};
};

class SimulatedBase : public QObject
{
    Q_OBJECT

public:
    explicit SimulatedBase(SimOptions options = {}, QObject *parent = nullptr);
    ~SimulatedBase() override;

    // The device manager of this base. install() registers it as the link's
    // backend (Seam<DeviceManager>) until the simulated base is destroyed,
    // then whatever was registered before is back.
    std::shared_ptr<BaseStation::DeviceManager> deviceManager() const;
    void install();

    // Virtual remotes. `answer` is the code 1..6 (any byte value 0..0x9F is
    // sent as 0x60 + answer, so tests can press impossible buttons).
    void press(qint32 remote, int answer);
    void press(const QString &remoteId, const QString &letter);
    void pressAfter(int milliseconds, qint32 remote, int answer);
    // `remotes` remotes answer A..E at random moments over `seconds`
    // seconds, some changing their minds; a timer feeds the presses in and
    // crowdFinished() follows the last one. A crowd of the same size is
    // always the same remotes; the seed decides the moments and answers.
    void startCrowd(int remotes, int seconds, quint32 seed = 1);
    void stopCrowd();
    bool crowdRunning() const;
    QList<qint32> crowdRemotes() const;

    // What the base shows and holds.
    QString displayLine(int line) const; // 16 characters
    bool acceptingVotes() const;
    bool votingEnabled() const;
    QString frequencyCode() const;
    qint32 instructorRemote() const;
    int storedPresses() const;
    int nextBlockNumber() const;
    Counters &counters();

    // Every command the base received, in order, with its arrival time.
    const QList<ReceivedCommand> &received() const;
    QList<Block> commands() const;
    void clearReceived();
    // A reply nobody asked for (a stray or garbled block).
    void queueReply(const Block &reply);

    SimOptions &options();
    Faults &faults();
    // Changes the options while the link may be using the base.
    void changeOptions(const std::function<void(SimOptions &)> &change);

    // Unplugging makes the device vanish (sends refused, reads empty);
    // plugging in again powers the base up afresh as a new device object.
    void unplug();
    void replug();
    bool pluggedIn() const;
    // The base stays connected and keeps hearing remotes and commands but
    // sends nothing (echoes and replies are lost) for this long.
    void goSilent(qint64 microseconds);
    bool silent() const;

    // Delivers the presses whose moment has come; every device access does
    // this too.
    void catchUp();

    struct Core;

signals:
    void crowdFinished();

private:
    void crowdTick();

    std::shared_ptr<Core> m_core;
    std::shared_ptr<BaseStation::DeviceManager> m_manager;
    QTimer m_crowdTimer;
    std::optional<Seam<BaseStation::DeviceManager>::Scoped> m_installed;
};

} // namespace BaseSim
