/*
 * Sets the command bar's tests up on top of the shell fixture: it installs the scripted menu
 * chooser, opens the bar the way the program does, and reroutes the bar's six requests for roll
 * call and the results windows into recorded call lists. The helpers then press play, fetch the
 * current poll or the session's data file, and collect the script events raised since the last
 * look.
 */
#include "barfixture.h"

#include "commandbar/frmcommand.h"
#include "session/currentsession.h"
#include "shell/frmassign.h"
#include "shell/main/wiring.h"
#include "uikit/clickcanvas.h"

#include <QFile>

void BarTest::SetUp()
{
    ShellTest::SetUp();
    // Registered after the program's wiring, so these win while they live.
    m_menuSeam = std::make_unique<Seam<MenuChooser>::Scoped>(&m_menus);
}

void BarTest::TearDown()
{
    // The shell's teardown runs while the scripted menus are still installed; the menu seam goes
    // only after it.
    ShellTest::TearDown();
    m_menuSeam.reset();
}

frmCommand *BarTest::openWithStartWindow()
{
    // The bar is fetched through frmCommand::existing() once assignWindow has run.
    Wiring::assignWindow();
    m_bar = recordRequests(frmCommand::existing());
    return m_bar;
}

frmCommand *BarTest::openBar()
{
    m_bar = recordRequests(Wiring::commandBar());
    return m_bar;
}

frmCommand *BarTest::recordRequests(frmCommand *bar)
{
    // Returning early for the bar already recorded keeps the signals from being connected twice,
    // which would record every request twice.
    if (bar == m_bar)
        return bar;
    // Dropping every receiver of these signals first cuts the program's own windows off, so only
    // the recordings below hear the bar.
    QObject::disconnect(bar, &frmCommand::rollCallRequested, nullptr, nullptr);
    QObject::disconnect(bar, &frmCommand::rollCallEndRequested, nullptr, nullptr);
    QObject::disconnect(bar, &frmCommand::chartPollChosen, nullptr, nullptr);
    QObject::disconnect(bar, &frmCommand::chartUpdateRequested, nullptr, nullptr);
    QObject::disconnect(bar, &frmCommand::gridClearRequested, nullptr, nullptr);
    QObject::disconnect(bar, &frmCommand::resultsCloseRequested, nullptr, nullptr);
    // With the bar as context, each connection ends when the bar is destroyed.
    QObject::connect(bar, &frmCommand::rollCallRequested, bar,
                     [this] { m_rollCall.calls << QStringLiteral("open"); });
    QObject::connect(bar, &frmCommand::rollCallEndRequested, bar,
                     [this] { m_rollCall.calls << QStringLiteral("close"); });
    QObject::connect(bar, &frmCommand::chartPollChosen, bar,
                     [this](qint32 pollIndex) { m_results.calls << QStringLiteral("showPoll %1").arg(pollIndex); });
    QObject::connect(bar, &frmCommand::chartUpdateRequested, bar,
                     [this] { m_results.calls << QStringLiteral("updateChart"); });
    QObject::connect(bar, &frmCommand::gridClearRequested, bar, [this] { m_results.calls << QStringLiteral("clearGrid"); });
    // One close request is recorded as two calls, closing the grid and then the chart.
    QObject::connect(bar, &frmCommand::resultsCloseRequested, bar,
                     [this] { m_results.calls << QStringLiteral("closeGrid") << QStringLiteral("closeChart"); });
    return bar;
}

void BarTest::play()
{
    m_bar->pressPlay(m_bar->visiblePage());
    TestEnv::finishStep();
}

std::shared_ptr<PollData> BarTest::currentPoll() const
{
    const auto session = Voting::CurrentSession(false);
    // poll(-1) gives the current poll; without a session the result is null.
    return session ? session->poll(-1) : nullptr;
}

QByteArray BarTest::sessionFile() const
{
    const auto session = Voting::CurrentSession(false);
    if (!session)
        return {};
    QFile f(session->dataFile());
    // A missing session or a file that cannot be opened gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList BarTest::takeEvents()
{
    // The pump's periodic events are left out.
    static const QStringList periodic{QStringLiteral("SessionProgress"), QStringLiteral("PollProgress"),
                                      QStringLiteral("Idle")};
    // finishStep runs first so that events still pending are counted in this call.
    TestEnv::finishStep();
    QStringList out;
    for (const QString &name : std::as_const(m_events))
        if (!periodic.contains(name))
            out << name;
    m_events.clear();
    return out;
}
