/*
 * Facade, transport and device manager share one Core, and every path into it takes the core's
 * mutex first. The transport and the manager hold only weak pointers, so once the facade and its
 * core are gone they refuse sends, return nothing and report no device. Window-side calls lock,
 * call catchUp so due presses are delivered, then act on the core; the link's calls lock, catch
 * up, then move blocks through receive() and the outgoing queue. Each replug raises the core's
 * generation and makes a new transport, so a transport from an earlier power-up is no longer live
 * and refuses everything.
 */
#include "basestation/sim/simulatedbase.h"

#include "basestation/baseclock.h"
#include "basestation/sim/simcore.h"

#include "support/morestringstuff.h"
#include "support/zizozevchecksum.h"

#include <QRandomGenerator>
#include <QSet>

namespace BaseSim {

using Core = SimulatedBase::Core;
using Lock = std::unique_lock<std::mutex>;

SimOptions SimOptions::realistic()
{
    SimOptions o;
    // The first reply comes 3 ms after its command and replies in a row come 1 ms apart; every
    // other option keeps its default.
    o.replyLatencyUs = 3000;
    o.reportIntervalUs = 1000;
    return o;
}

// The device as the link sees it. It stays tied to one power-up of the base:
// after an unplug it refuses everything, and a re-plug makes a new one.
class SimTransport : public BaseStation::Transport
{
public:
    // The generation is fixed here, and live() compares it with the core's, so this object goes
    // dead at the next replug even though the core lives on.
    SimTransport(std::weak_ptr<Core> core, int generation)
        : m_core(std::move(core))
        , m_generation(generation)
    {
    }

    bool sendReport(const Block &block) override
    {
        const auto c = m_core.lock();
        if (!c)
            return false;
        const Lock lock(c->mutex);
        if (!live(*c))
            return false;
        c->catchUp();
        // Refusals start only after sendsBeforeRefusal sends have passed. For example, with 1
        // refusal and 2 sends before it, sends one and two pass, send three is refused, and send
        // four passes again. A refused command never reaches receive().
        if (c->faults.refusedSends > 0) {
            if (c->faults.sendsBeforeRefusal > 0) {
                --c->faults.sendsBeforeRefusal;
            } else {
                --c->faults.refusedSends;
                return false;
            }
        }
        c->receive(block);
        return true;
    }

    BaseStation::OptionalBlock waitForReport(int timeoutMs) override
    {
        const auto c = m_core.lock();
        if (!c)
            return std::nullopt;
        Lock lock(c->mutex);
        if (!live(*c))
            return std::nullopt;
        c->catchUp();
        const qint64 start = BaseStation::nowMicroseconds();
        // A negative timeout counts as zero. The deadline is on the link clock in microseconds.
        const qint64 deadline = start + qint64(std::max(0, timeoutMs)) * 1000;
        // Nothing but the host's own commands puts replies into the pipe, and
        // the host is waiting here: what is queued now is all that can come.
        const bool comes = !c->outgoing.empty() && c->outgoing.front().at <= deadline;
        // Sleeps until the head reply's arrival time when that falls within the deadline,
        // otherwise until the deadline itself.
        const qint64 wakeAt = comes ? c->outgoing.front().at : deadline;
        // The window side may press remotes meanwhile: sleep unlocked.
        lock.unlock();
        BaseStation::clock().sleepMicroseconds(wakeAt - start);
        lock.lock();
        // The base may have been unplugged or replugged during the unlocked sleep, so liveness is
        // checked again.
        if (!live(*c))
            return std::nullopt;
        c->catchUp();
        // `comes` was decided before sleeping, so a reply queued during the sleep is not returned.
        // The queue may also have been emptied meanwhile, for example by goSilent().
        if (!comes || c->outgoing.empty())
            return std::nullopt;
        const Block b = c->outgoing.front().block;
        c->outgoing.pop_front();
        // Replies count only once the host takes them, so the unplug and silence faults strike
        // after that many replies have actually been read.
        c->replyTaken();
        return b;
    }

    int reportsWaiting() override
    {
        const auto c = m_core.lock();
        if (!c)
            return 0;
        const Lock lock(c->mutex);
        if (!live(*c))
            return 0;
        c->catchUp();
        return c->available();
    }

    QString name() const override { return QStringLiteral("Simulated base station"); }

private:
    bool live(const Core &c) const { return c.plugged && c.generation == m_generation; }

    std::weak_ptr<Core> m_core;
    int m_generation;
};

namespace {

class SimDeviceManager : public BaseStation::DeviceManager
{
public:
    explicit SimDeviceManager(std::weak_ptr<Core> core)
        : m_core(std::move(core))
    {
    }
    int deviceCount() override
    {
        const auto c = m_core.lock();
        if (!c)
            return 0;
        const Lock lock(c->mutex);
        // Reports the device while it is plugged in, whether or not it is silent.
        return c->plugged ? 1 : 0;
    }
    std::shared_ptr<BaseStation::Transport> device(int index) override
    {
        const auto c = m_core.lock();
        if (!c)
            return nullptr;
        const Lock lock(c->mutex);
        if (!c->plugged || index != 0)
            return nullptr;
        // Gives the same object until the next replug, which is how the link tells a replugged
        // base from the known one.
        return c->transport;
    }

private:
    std::weak_ptr<Core> m_core;
};

} // namespace

SimulatedBase::SimulatedBase(SimOptions options, QObject *parent)
    : QObject(parent)
    , m_core(std::make_shared<Core>())
{
    m_core->options = options;
    m_core->powerUp();
    // The transport holds only a weak pointer to the core. A link that keeps it after the base is
    // destroyed therefore gets refusals, not a dangling core.
    m_core->transport = std::make_shared<SimTransport>(m_core, m_core->generation);
    m_manager = std::make_shared<SimDeviceManager>(m_core);
    // The timer only polls; catchUp delivers each press against its own scheduled time.
    m_crowdTimer.setInterval(50);
    connect(&m_crowdTimer, &QTimer::timeout, this, &SimulatedBase::crowdTick);
}

SimulatedBase::~SimulatedBase() = default;

std::shared_ptr<BaseStation::DeviceManager> SimulatedBase::deviceManager() const
{
    return m_manager;
}

void SimulatedBase::install()
{
    // Resetting first ends the earlier registration before a new one is taken, so calling
    // install() twice does not stack registrations.
    m_installed.reset();
    m_installed.emplace(m_manager.get());
}

void SimulatedBase::press(qint32 remote, int answer)
{
    const Lock lock(m_core->mutex);
    m_core->catchUp();
    // A press made while unplugged is dropped, not stored for later.
    if (m_core->plugged)
        m_core->hear(remote, answer);
}

void SimulatedBase::press(const QString &remoteId, const QString &letter)
{
    press(ZizozevChecksum::numericRemoteID(remoteId), MoreStringStuff::VoteNumber(letter));
}

void SimulatedBase::pressAfter(int milliseconds, qint32 remote, int answer)
{
    const Lock lock(m_core->mutex);
    // The moment is absolute on the link clock and is reached by the next catchUp, whether from
    // the timer, the window side or a device access.
    m_core->schedule(Core::Press{BaseStation::nowMicroseconds() + qint64(milliseconds) * 1000, remote, answer, false});
}

void SimulatedBase::startCrowd(int remotes, int seconds, quint32 seed)
{
    const Lock lock(m_core->mutex);
    // The class is the same for every crowd of the same size, so a demo that
    // runs one question after another sees the same students answer; the
    // seed only decides when they press and what.
    QRandomGenerator classList(0x7A11);
    QSet<qint32> used;
    m_core->crowdRemotes.clear();
    while (m_core->crowdRemotes.size() < remotes) {
        // Numbers are drawn from 0x100000 up to 0x1FFFFE. Duplicates and the instructor's remote
        // are drawn again, so the loop ends only while `remotes` stays below the number of remotes
        // left to draw.
        const auto remote = qint32(0x100000 + classList.bounded(0xEFFFFF));
        if (used.contains(remote) || remote == m_core->instructor)
            continue;
        used.insert(remote);
        m_core->crowdRemotes.append(remote);
    }

    QRandomGenerator random(seed);
    const qint64 start = BaseStation::nowMicroseconds();
    // The span is at least one microsecond, so the random draw always has a range even when
    // `seconds` is zero or negative.
    const qint64 span = std::max<qint64>(1, qint64(seconds) * 1'000'000);
    for (const qint32 remote : std::as_const(m_core->crowdRemotes)) {
        const qint64 at = start + qint64(random.bounded(double(span)));
        // The answer is 1..5, that is A..E.
        m_core->schedule(Core::Press{at, remote, 1 + int(random.bounded(5)), true});
        // crowdPending counts every scheduled crowd press, changes of mind included, and crowdTick
        // waits for it to reach zero.
        ++m_core->crowdPending;
        // Some students change their minds a little later.
        if (random.bounded(100) < 15) {
            // The change comes within a quarter span of the first press and no later than the
            // crowd's end. For example, with a 10 s span and a first press at 9 s, the change is
            // drawn up to 11.5 s and clamped to 10 s.
            const qint64 later = std::min(start + span, at + qint64(random.bounded(double(span) / 4)));
            m_core->schedule(Core::Press{later, remote, 1 + int(random.bounded(5)), true});
            ++m_core->crowdPending;
        }
    }
    m_crowdTimer.start();
}

void SimulatedBase::stopCrowd()
{
    // No crowdFinished is emitted for a crowd that is stopped.
    m_crowdTimer.stop();
    const Lock lock(m_core->mutex);
    // Only crowd presses are removed; presses from pressAfter stay scheduled.
    std::erase_if(m_core->scheduled, [](const Core::Press &p) { return p.crowd; });
    m_core->crowdPending = 0;
}

bool SimulatedBase::crowdRunning() const
{
    const Lock lock(m_core->mutex);
    return m_core->crowdPending > 0;
}

QList<qint32> SimulatedBase::crowdRemotes() const
{
    const Lock lock(m_core->mutex);
    return m_core->crowdRemotes;
}

void SimulatedBase::crowdTick()
{
    bool finished = false;
    {
        const Lock lock(m_core->mutex);
        m_core->catchUp();
        finished = m_core->crowdPending <= 0;
    }
    // The signal is emitted after the lock is released, so a slot can call back into this base
    // without deadlocking on the non-recursive mutex.
    if (finished) {
        m_crowdTimer.stop();
        emit crowdFinished();
    }
}

void SimulatedBase::catchUp()
{
    const Lock lock(m_core->mutex);
    m_core->catchUp();
}

QString SimulatedBase::displayLine(int line) const
{
    const Lock lock(m_core->mutex);
    return line == 1 || line == 2 ? m_core->display[line - 1] : QString();
}

bool SimulatedBase::acceptingVotes() const
{
    const Lock lock(m_core->mutex);
    return m_core->accepting;
}

bool SimulatedBase::votingEnabled() const
{
    const Lock lock(m_core->mutex);
    return m_core->enabled;
}

QString SimulatedBase::frequencyCode() const
{
    const Lock lock(m_core->mutex);
    // Letter indexes count from 0 for A, so indexes 2 and 0 read "CA".
    return QString(QChar(u'A' + m_core->frequency1)) + QChar(u'A' + m_core->frequency2);
}

qint32 SimulatedBase::instructorRemote() const
{
    const Lock lock(m_core->mutex);
    return m_core->instructor;
}

int SimulatedBase::storedPresses() const
{
    const Lock lock(m_core->mutex);
    return int(m_core->stored.size());
}

int SimulatedBase::nextBlockNumber() const
{
    const Lock lock(m_core->mutex);
    return m_core->nextBlock;
}

Counters &SimulatedBase::counters()
{
    return m_core->counters;
}

const QList<ReceivedCommand> &SimulatedBase::received() const
{
    return m_core->received;
}

QList<Block> SimulatedBase::commands() const
{
    const Lock lock(m_core->mutex);
    QList<Block> out;
    out.reserve(m_core->received.size());
    // This copies under the lock, unlike received(), which returns the list itself.
    for (const auto &r : m_core->received)
        out.append(r.block);
    return out;
}

void SimulatedBase::clearReceived()
{
    const Lock lock(m_core->mutex);
    m_core->received.clear();
}

void SimulatedBase::queueReply(const Block &reply)
{
    const Lock lock(m_core->mutex);
    m_core->reply(reply);
}

SimOptions &SimulatedBase::options()
{
    return m_core->options;
}

void SimulatedBase::changeOptions(const std::function<void(SimOptions &)> &change)
{
    const Lock lock(m_core->mutex);
    // The change runs under the core's lock, so it must not call back into this base.
    change(m_core->options);
}

Faults &SimulatedBase::faults()
{
    return m_core->faults;
}

void SimulatedBase::unplug()
{
    const Lock lock(m_core->mutex);
    m_core->unplug();
}

void SimulatedBase::replug()
{
    const Lock lock(m_core->mutex);
    // A replug while still plugged goes through unplug first, just as pulling the cable and
    // plugging it in again would.
    if (m_core->plugged)
        m_core->unplug();
    // The new generation makes every older transport refuse from now on.
    ++m_core->generation;
    m_core->plugged = true;
    m_core->powerUp();
    m_core->transport = std::make_shared<SimTransport>(m_core, m_core->generation);
}

bool SimulatedBase::pluggedIn() const
{
    const Lock lock(m_core->mutex);
    return m_core->plugged;
}

void SimulatedBase::goSilent(qint64 microseconds)
{
    const Lock lock(m_core->mutex);
    m_core->catchUp();
    m_core->silentUntil = BaseStation::nowMicroseconds() + microseconds;
    // Replies already queued are dropped too, not only those that come later.
    m_core->outgoing.clear();
}

bool SimulatedBase::silent() const
{
    const Lock lock(m_core->mutex);
    // Silence ends by time alone; nothing else clears it.
    return BaseStation::nowMicroseconds() < m_core->silentUntil;
}

} // namespace BaseSim
