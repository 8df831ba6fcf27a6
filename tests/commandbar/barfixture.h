// Fixture for the command bar's tests: the shell's fixture (simulated base on
// a virtual clock, the application object, scripted alerts, the program's
// wiring, recorded script events, a course folder) plus a fake tick clock, a
// menu chooser that answers from the test, and fakes that record what the
// bar asks of the results windows and of roll call.
#pragma once

#include "shellfixture.h"

#include "session/polldata.h"
#include "support/ticks.h"
#include "uikit/popupmenu.h"

#include <functional>
#include <memory>

class frmCommand;

// What the bar asks of the results windows: "showPoll N", "updateChart",
// "clearGrid", "closeGrid" and "closeChart".
struct RecordingResults
{
    QStringList calls;
};

// What the bar asks of roll call: "open" and "close".
struct RecordingRollCall
{
    QStringList calls;
};

// Every menu the windows pop up is recorded; `pick` chooses (by default the
// menu is dismissed).
class ScriptedMenus final : public MenuChooser
{
public:
    int choose(const QList<MenuEntry> &entries) override
    {
        shown.append(entries);
        return pick ? pick(entries) : -1;
    }
    // Picks the entry with this text.
    void pickText(const QString &text)
    {
        pick = [text](const QList<MenuEntry> &entries) {
            for (qsizetype i = 0; i < entries.size(); ++i)
                if (entries.at(i).text == text)
                    return int(i);
            return -1;
        };
    }
    QList<QList<MenuEntry>> shown;
    std::function<int(const QList<MenuEntry> &)> pick;
};

// Alerts scripted as an instructor who, at "Lost connection to base!",
// plugs the simulated base in again before answering (queue "Retry", 1).
class ReplugOnAlert final : public DialogUtils::ScriptedPresenter
{
public:
    explicit ReplugOnAlert(BaseSim::SimulatedBase *sim)
        : m_sim(sim)
    {
    }
    int runAlert(const DialogUtils::AlertRequest &request) override
    {
        m_sim->replug();
        return ScriptedPresenter::runAlert(request);
    }

private:
    BaseSim::SimulatedBase *m_sim;
};

class BarTest : public ShellTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The bar as the program makes it: with the Retrieve Remote ID window
    // (remotes being assigned, the base accepting presses for it).
    frmCommand *openWithStartWindow();
    // The bar alone, made hidden as the program makes it.
    frmCommand *openBar();

    // One press of the visible play button.
    void play();
    // The current session's current poll.
    std::shared_ptr<PollData> currentPoll() const;
    // The session data file read back.
    QByteArray sessionFile() const;
    // Events raised since the last call, by name, without the pump's
    // periodic ones.
    QStringList takeEvents();

    frmCommand *m_bar = nullptr;
    Ticks::FakeTicks m_ticks{100000};
    RecordingResults m_results;
    RecordingRollCall m_rollCall;
    ScriptedMenus m_menus;

private:
    // The bar's requests to roll call and to the results windows go to
    // m_rollCall and m_results instead of the composition root's windows.
    frmCommand *recordRequests(frmCommand *bar);

    std::unique_ptr<Seam<MenuChooser>::Scoped> m_menuSeam;
};
