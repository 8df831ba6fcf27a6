// Fixture for the base-station and voting tests: a virtual clock shared with a simulated
// base installed as the link's backend, the link and the session model back
// at their start values, scripted alerts, and recording fakes of the windows
// and the system behind the link's seams.
#pragma once

#include "basestation/baseclock.h"
#include "basestation/baselink.h"
#include "voting/assignwindow.h"
#include "voting/barremote.h"
#include "voting/gridvotes.h"
#include "voting/resultschart.h"
#include "basestation/linkevents.h"
#include "basestation/sim/simulatedbase.h"
#include "basestation/zizozevextensions.h"
#include "session/totalsposter.h"
#include "support/appquit.h"
#include "support/dialogutils.h"
#include "support/keyposting.h"
#include "fakeseams.h"
#include "testenv.h"
#include "voting/linkpolicy.h"

#include <QStringList>

#include <functional>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Every call the link and the dispatcher make of the windows and the
// system, written as a short line ("pushPlay 1", "grid A #12ABCD74" ...).
// Registered for as long as it lives.
class RecordingDispatcherHooks : public BarRemote,
                                 public AssignWindow,
                                 public GridVotes,
                                 public KeyPosting,
                                 public AppQuit
{
public:
    int commandMode() override { return mode; }
    int visiblePage() override { return page; }
    void pushPlay(int p) override { calls << QStringLiteral("pushPlay %1").arg(p); }
    void pushOK() override { calls << QStringLiteral("pushOK"); }
    void pushGraph(int p) override { calls << QStringLiteral("pushGraph %1").arg(p); }
    void pushInc() override { calls << QStringLiteral("pushInc"); }
    bool questionHeldBack() override { return heldBack; }
    bool assignTimerEnabled() override { return timerEnabled; }
    void restartAssignTimer() override
    {
        timerEnabled = true;
        calls << QStringLiteral("restartTimer");
    }
    bool displayOnBase() override { return onBase; }
    void setRemoteText(const QString &t) override { calls << QStringLiteral("txtRemote ") + t; }
    void setButtonText(const QString &t) override { calls << QStringLiteral("txtButton ") + t; }
    void setInstructionVisible(bool v) override { calls << QStringLiteral("instruction %1").arg(v); }
    void recordVote(const QString &letter, const QString &id) override
    {
        calls << QStringLiteral("grid %1 %2").arg(letter, id);
        if (onGridVote)
            onGridVote();
    }
    void postKeyboardEvent(qint16 c, qint16 key, bool down) override
    {
        calls << QStringLiteral("key %1 %2 %3").arg(c).arg(key).arg(down ? QStringLiteral("down") : QStringLiteral("up"));
    }
    void quit() override { calls << QStringLiteral("quit"); }

    int mode = -1;
    int page = 0;
    bool heldBack = false;
    bool timerEnabled = false;
    bool onBase = false;
    QStringList calls;
    std::function<void()> onGridVote; // runs inside the dispatch, as a window would

    // The votes handed to the grid, "A #12ABCD74" ...
    QStringList gridVotes() const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(QLatin1String("grid ")))
                out << c.mid(5);
        return out;
    }

private:
    Seam<BarRemote>::Scoped m_bar{this};
    Seam<AssignWindow>::Scoped m_assign{this};
    Seam<GridVotes>::Scoped m_grid{this};
    Seam<KeyPosting>::Scoped m_keys{this};
    Seam<AppQuit>::Scoped m_quit{this};
};

// The totals button and the results chart, counted; registered for as long as
// it lives.
class RecordingSessionHooks : public TotalsPoster, public ResultsChart
{
public:
    void postTotals() override { ++totals; }
    // Taken on the window thread; the picture itself is made on the
    // pictures' worker (Voting::finishChartPictures waits for it).
    std::function<QByteArray()> chartPicture(int pollIndex) override
    {
        charts << pollIndex;
        if (onChart)
            onChart();
        return [pollIndex] { return QByteArray("chart of poll ") + QByteArray::number(pollIndex); };
    }
    void update() override { ++chartUpdates; }
    int totals = 0;
    int chartUpdates = 0;
    QList<int> charts;
    std::function<void()> onChart;

private:
    Seam<TotalsPoster>::Scoped m_totals{this};
    Seam<ResultsChart>::Scoped m_chart{this};
};

class LinkTest : public TempDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The base after the first look-up, with the traffic and the log lines of
    // its initialisation forgotten.
    TdxPtr connectBase();
    // Commands the base received since the last clearReceived, as hex text
    // without trailing zero bytes ("01 17 01 00 04").
    std::vector<std::string> sent() const;
    // Actions logged since SetUp, without their numbers.
    QStringList actions() const;
    qint64 now() const { return m_clock.microseconds(); }

    BaseStation::VirtualClock m_clock;
    // The test's own link, the one the operations act on while it lives.
    std::unique_ptr<BaseStation::Link> m_link;
    std::unique_ptr<BaseSim::SimulatedBase> m_sim;
    std::unique_ptr<AlertScript> m_presenter;
    RecordingDispatcherHooks m_ui;
    RecordingSessionHooks m_session;
    // What the program does with what the link reports: the dispatcher, the
    // lost-base alert, the poll finished when acceptance stops.
    Voting::LinkPolicy m_policy;
    Seam<BaseStation::LinkEvents>::Scoped m_events{&m_policy};
    qint32 m_firstAction = 0;
};

// A block from its leading bytes; the rest are zero.
BaseStation::Block blockOf(std::initializer_list<int> bytes);
std::string hexOf(const BaseStation::Block &block);
// A vote block as the base would send it (checksum right unless told).
BaseStation::Block voteBlock(int more, int number, int next, std::initializer_list<std::array<int, 2>> votes);
