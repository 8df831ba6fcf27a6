// Fixture of the roll-call window's tests: a course folder with a roster, the
// simulated base on a virtual clock, a fake tick count, scripted alerts, and
// recording stand-ins for the command bar and the frequency-code warning,
// linked to the window as the composition root links the real ones.
#pragma once

#include "basestation/baseclock.h"
#include "basestation/baselink.h"
#include "basestation/linkevents.h"
#include "basestation/sim/simulatedbase.h"
#include "roster/gui/frmregister.h"
#include "support/dialogutils.h"
#include "support/ticks.h"
#include "testenv.h"
#include "voting/linkpolicy.h"

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>

// Test texts are written in UTF-8.
inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *os << ']';
}

class RecordingBar;
class RecordingWarning;

// The stand-ins alive in a test; a window made by RegisterTest::openWindow
// is linked to them.
struct Recorders
{
    RecordingBar *bar = nullptr;
    RecordingWarning *warning = nullptr;
};

// What roll call asks of the bar, in the words of the bar's methods.
class RecordingBar final
{
public:
    explicit RecordingBar(Recorders &recorders)
        : m_recorders(recorders)
    {
        recorders.bar = this;
    }
    ~RecordingBar() { m_recorders.bar = nullptr; }
    void link(frmRegister *window)
    {
        QObject::connect(window, &frmRegister::started,
                         [this] { calls << QStringLiteral("pressed 1") << QStringLiteral("pump"); });
        QObject::connect(window, &frmRegister::ended, [this] { calls << QStringLiteral("pressed 0"); });
    }
    QStringList calls;

private:
    Recorders &m_recorders;
};

class RecordingWarning final
{
public:
    explicit RecordingWarning(Recorders &recorders)
        : m_recorders(recorders)
    {
        recorders.warning = this;
    }
    ~RecordingWarning() { m_recorders.warning = nullptr; }
    void link(frmRegister *window)
    {
        window->setFrequencyWarning([this] {
            ++shown;
            if (whileShown)
                whileShown();
            return true;
        });
        QObject::connect(window, &frmRegister::scrollingStarted, [this] { ++broughtToFront; });
    }
    int shown = 0;
    int broughtToFront = 0;
    std::function<void()> whileShown;

private:
    Recorders &m_recorders;
};

class RegisterTest : public TempDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The shared window (made and opened when there is none), linked to the
    // stand-ins alive.
    frmRegister *openWindow();
    // General roster lines written as the course's "Roster.txt".
    void roster(const QByteArray &lines);
    // The base found and initialised, its traffic forgotten.
    void connectBase();
    // Closes the shared window, if any, and lets it go.
    void closeWindow();
    // The lanes drawn on a picture of the lane canvas's size.
    QImage paintLanes(frmRegister *window);
    // The alerts and messages shown so far.
    QStringList shownMessages() const;

    BaseStation::VirtualClock m_clock;
    // The test's own base-station link, in use while it lives.
    std::unique_ptr<BaseStation::Link> m_link;
    // Votes the link reads go to the dispatcher, as in the program.
    Voting::LinkPolicy m_policy;
    Seam<BaseStation::LinkEvents>::Scoped m_events{&m_policy};
    std::unique_ptr<BaseSim::SimulatedBase> m_sim;
    std::unique_ptr<DialogUtils::ScriptedPresenter> m_presenter;
    std::unique_ptr<Ticks::FakeTicks> m_ticks;
    QImage m_lanes;
    Recorders m_recorders;
};
