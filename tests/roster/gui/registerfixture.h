// Fixture of the roll-call window's tests: a course folder with a roster, the
// simulated base on a virtual clock, a fake tick count, scripted alerts, and
// recording stand-ins for the command bar and the frequency-code warning.
#pragma once

#include "basestation/baseclock.h"
#include "basestation/baselink.h"
#include "basestation/linkevents.h"
#include "basestation/sim/simulatedbase.h"
#include "roster/gui/frmregister.h"
#include "roster/gui/rollcallbar.h"
#include "roster/gui/rollcallwarning.h"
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

class RecordingBar final : public RollCallBar
{
public:
    void setRegisterPressed(bool pressed) override { calls << QStringLiteral("pressed %1").arg(pressed); }
    void refresh() override { calls << QStringLiteral("refresh"); }
    void startVotePump() override { calls << QStringLiteral("pump"); }
    QStringList calls;
    Seam<RollCallBar>::Scoped installed{this};
};

class RecordingWarning final : public RollCallWarning
{
public:
    bool showForRollCall() override
    {
        ++shown;
        if (whileShown)
            whileShown();
        return true;
    }
    void bringToFront() override { ++broughtToFront; }
    int shown = 0;
    int broughtToFront = 0;
    std::function<void()> whileShown;
    Seam<RollCallWarning>::Scoped installed{this};
};

class RegisterTest : public TempDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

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
};
