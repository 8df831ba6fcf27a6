#include "shell/main/wiring.h"

#include "voting/barremote.h"
#include "commandbar/frmcommand.h"
#include "roster/gui/rollcallbar.h"
#include "session/totalsposter.h"
#include "shell/commandbarlink.h"

namespace Wiring {
namespace {

class BarForRemote final : public BarRemote
{
public:
    int commandMode() override
    {
        frmCommand *bar = frmCommand::existing();
        return bar ? int(bar->currentMode()) : -1;
    }
    int visiblePage() override { return frmCommand::instance()->visiblePage(); }
    void pushPlay(int page) override { frmCommand::instance()->pressPlay(page); }
    void pushOK() override { frmCommand::instance()->pressOK(); }
    void pushGraph(int page) override { frmCommand::instance()->pressGraph(page); }
    void pushInc() override { frmCommand::instance()->pressInc(); }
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

class BarForStartWindows final : public CommandBarLink
{
public:
    QRect createBar() override
    {
        frmCommand *bar = frmCommand::instance();
        connectBarToWebVoting(bar);
        return bar->frameGeometry();
    }
    void setRegisterPressed(bool pressed) override { frmCommand::instance()->setRegButtonValue(pressed); }
    void startRemoteLookup() override { frmCommand::instance()->startRemoteLookup(); }
    void showBar() override
    {
        frmCommand *bar = frmCommand::instance();
        bar->show();
        bar->raise();
    }
    void stopVoteIntake() override
    {
        if (frmCommand *bar = frmCommand::existing())
            bar->stopVoteIntake();
    }
    void finishStartingQuestion(const std::shared_ptr<PollData> &poll) override
    {
        frmCommand::instance()->warningClosed(poll);
    }
    void questionWarningDismissed(const std::shared_ptr<PollData> &poll) override
    {
        if (frmCommand *bar = frmCommand::existing())
            bar->warningDismissed(poll);
    }
    QString answerText() override { return frmCommand::instance()->answerText(); }
    void onTheFlyClosed() override
    {
        frmCommand::instance()->onTheFlyClosed();
    }
    QRect barFrame() override
    {
        const frmCommand *bar = frmCommand::existing();
        return bar && bar->isVisible() ? bar->frameGeometry() : QRect();
    }
};

class BarForRollCall final : public RollCallBar
{
public:
    void setRegisterPressed(bool pressed) override { frmCommand::instance()->setRegButtonValue(pressed); }
    void refresh() override
    {
        if (frmCommand *bar = frmCommand::existing())
            bar->update();
    }
    void startVotePump() override { frmCommand::instance()->requestUIUpdates(); }
};

} // namespace

void installCommandBar()
{
    static BarForRemote barRemote;
    static BarTotals totals;
    static BarForStartWindows barForStart;
    static BarForRollCall barForRollCall;
    bind<BarRemote>(&barRemote);
    bind<TotalsPoster>(&totals);
    bind<CommandBarLink>(&barForStart);
    bind<RollCallBar>(&barForRollCall);
}

} // namespace Wiring
