#include "uikit/fadetimer.h"

#include "uikit/fadewindow.h"

FadeTimer::FadeTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FadeTimer::fire);
}

FadeTimer::~FadeTimer() = default;

void FadeTimer::setPeriod(int milliseconds)
{
    m_period = milliseconds;
    if (m_timer.isActive())
        startPeriod();
}

void FadeTimer::setMode(Mode mode)
{
    m_mode = mode;
    if (mode == ModeOff) {
        m_timer.stop();
        return;
    }
    m_timer.setSingleShot(mode == ModeSingle);
    startPeriod();
}

void FadeTimer::reset()
{
    if (m_mode != ModeOff)
        startPeriod();
}

void FadeTimer::startPeriod()
{
    ++m_periodStarts;
    m_timer.start(m_period);
}

void FadeTimer::addToUpdateList(FadeWindow *window)
{
    if (!window)
        return;
    if (!isRegistered(window))
        m_windows.append(window);
    if (m_mode != ModeSingle)
        setMode(ModeSingle);
}

void FadeTimer::removeFromUpdateList(FadeWindow *window)
{
    const qsizetype before = m_windows.size();
    m_windows.removeIf([window](const QPointer<FadeWindow> &w) { return w.isNull() || w == window; });
    if (m_windows.size() != before && m_windows.isEmpty())
        setMode(ModeOff);
}

bool FadeTimer::isRegistered(const FadeWindow *window) const
{
    for (const auto &w : m_windows) {
        if (w == window)
            return true;
    }
    return false;
}

qsizetype FadeTimer::registeredCount() const
{
    qsizetype n = 0;
    for (const auto &w : m_windows)
        n += w.isNull() ? 0 : 1;
    return n;
}

void FadeTimer::fire()
{
    if (m_mode == ModeSingle)
        m_mode = ModeOff;
    if (m_inTick) {
        // A modal dialog inside a window's update runs its own event loop, in
        // which the timer can come due again. The windows are mid-update, so
        // no second step runs inside the first; the period starts again
        // when the running tick ends.
        if (m_mode == ModeOff)
            m_mode = ModeSingle;
        return;
    }
    tick();
}

void FadeTimer::tick()
{
    if (m_windows.isEmpty())
        return;
    m_inTick = true;
    // Visit the windows registered when the tick began. A window that closes
    // or is deleted inside the tick is skipped from then on, without shifting
    // the others out of their turn; one that registers inside the tick is
    // first visited by the next one.
    const QList<QPointer<FadeWindow>> visit = m_windows;
    bool more = false;
    for (const auto &w : visit) {
        if (w.isNull() || !isRegistered(w))
            continue;
        if (w->NeedsUpdate())
            more = true;
    }
    m_inTick = false;
    // One period start per tick: arming through setMode would start a period
    // that the reset below starts again at once.
    if (more && m_mode != ModeSingle) {
        m_mode = ModeSingle;
        m_timer.setSingleShot(true);
    }
    reset();
}
