// The heartbeat shared by every floating window: one 20 ms single-shot timer
// that re-arms itself while a registered window still wants updates. Each
// tick gives every registered window one update step (fade and UIUpdate);
// the command bar's UIUpdate is the program's vote pump.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class FadeWindow;

class FadeTimer : public QObject
{
    Q_OBJECT
public:
    // The framework timer's modes.
    enum Mode { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };

    explicit FadeTimer(QObject *parent = nullptr);
    ~FadeTimer() override;

    int period() const { return m_period; }
    void setPeriod(int milliseconds);
    Mode mode() const { return m_mode; }
    // Single-shot arms the timer for one more period, also from inside a tick.
    void setMode(Mode mode);
    // The current period starts again (nothing for a timer that is off).
    void reset();

    // Registering twice changes nothing, and a timer already armed keeps its
    // running period, so a registration never delays the next tick.
    void addToUpdateList(FadeWindow *window);
    // The timer goes off when the last window leaves.
    void removeFromUpdateList(FadeWindow *window);
    bool isRegistered(const FadeWindow *window) const;
    qsizetype registeredCount() const;

    // The period ran out: what the timer does when it fires (a single-shot
    // timer is off from then on until something arms it again). Public so
    // tests can tick by hand.
    void fire();

    // How often a period has been started (armed or reset): lets tests see
    // when the next tick was scheduled without waiting for it.
    int periodStarts() const { return m_periodStarts; }

private:
    void tick();
    void startPeriod();

    QTimer m_timer;
    int m_period = 20;
    Mode m_mode = ModeOff;
    int m_periodStarts = 0;
    bool m_inTick = false;
    // Weak references: a window deleted without closing (or inside a tick)
    // must never be called through a dangling pointer.
    QList<QPointer<FadeWindow>> m_windows;
};
