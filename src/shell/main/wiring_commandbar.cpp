/*
 * Fits the command bar window to the BarRemote and TotalsPoster interfaces that voting and session
 * code call. Read-only queries and the totals post only look for an existing bar, so with none
 * open they answer -1 or false or do nothing. Page and button presses go through commandBar(),
 * which makes and links the bar first if it is missing.
 */
#include "shell/main/wiring.h"

#include "voting/barremote.h"
#include "commandbar/frmcommand.h"
#include "session/totalsposter.h"
#include "support/programstate.h"

namespace Wiring {
namespace {

class BarForRemote final : public BarRemote
{
public:
    int commandMode() override
    {
        frmCommand *bar = frmCommand::existing();
        // -1 means no bar is open; otherwise the caller gets the bar's current mode as an integer.
        return bar ? int(bar->currentMode()) : -1;
    }
    int visiblePage() override { return commandBar()->visiblePage(); }
    void pushPlay(int page) override { commandBar()->pressPlay(page); }
    void pushOK() override { commandBar()->pressOK(); }
    void pushGraph(int page) override { commandBar()->pressGraph(page); }
    void pushInc() override { commandBar()->pressInc(); }
    bool questionHeldBack() override
    {
        frmCommand *bar = frmCommand::existing();
        return bar && bar->waitingPoll();
    }
};

class BarTotals final : public TotalsPoster
{
public:
    void postTotals() override
    {
        if (frmCommand *bar = frmCommand::existing())
            bar->postTotals();
    }
};

} // namespace

void installCommandBar()
{
    auto &barRemote = ProgramState::current().part<BarForRemote>();
    auto &totals = ProgramState::current().part<BarTotals>();
    bind<BarRemote>(&barRemote);
    bind<TotalsPoster>(&totals);
}

} // namespace Wiring
