#include "shell/main/wiring.h"

#include "basestation/barremote.h"
#include "commandbar/frmcommand.h"
#include "session/totalsposter.h"
#include "shell/commandbarlink.h"
#include "support/logfileutils.h"
#include "uikit/clickcanvas.h"

#include <QPushButton>

namespace Wiring {
namespace {

class BarForRemote final : public BarRemote
{
public:
    int commandMode() override
    {
        frmCommand *bar = frmCommand::existing();
        return bar ? bar->mode : -1;
    }
    int visiblePage() override { return frmCommand::instance()->visiblePage(); }
    void pushPlay(int page) override
    {
        Q_UNUSED(page); // the stand-in bar has one layout
        frmCommand::instance()->clkPlay->push();
    }
    void pushOK() override
    {
        frmCommand *bar = frmCommand::instance();
        if (bar->mode == 0)
            bar->clkOK_Action();
    }
    void pushGraph(int page) override
    {
        Q_UNUSED(page);
        LogFileUtils::LogAction(QStringLiteral("Results chart asked for; this version has none"));
    }
};

class BarTotals final : public TotalsPoster
{
public:
    void postTotals() override
    {
        if (frmCommand *bar = frmCommand::existing())
            bar->cmdPostTotals->click();
    }
};

class BarForStartWindows final : public CommandBarLink
{
public:
    QRect createBar() override { return frmCommand::instance()->frameGeometry(); }
    void setRegisterPressed(bool pressed) override { frmCommand::instance()->setRegButtonValue(pressed); }
    void startRemoteLookup() override { frmCommand::instance()->startRemoteLookup(); }
    void showBar() override
    {
        frmCommand *bar = frmCommand::instance();
        bar->show();
        bar->raise();
    }
};

} // namespace

void installCommandBar()
{
    static BarForRemote barRemote;
    static BarTotals totals;
    static BarForStartWindows barForStart;
    bind<BarRemote>(&barRemote);
    bind<TotalsPoster>(&totals);
    bind<CommandBarLink>(&barForStart);
}

} // namespace Wiring
