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
    m_resultsSeam = std::make_unique<Seam<ResultsWindows>::Scoped>(&m_results);
    m_menuSeam = std::make_unique<Seam<MenuChooser>::Scoped>(&m_menus);
}

void BarTest::TearDown()
{
    ShellTest::TearDown();
    m_menuSeam.reset();
    m_resultsSeam.reset();
}

frmCommand *BarTest::openWithStartWindow()
{
    Wiring::assignWindow();
    m_bar = recordRollCall(frmCommand::existing());
    return m_bar;
}

frmCommand *BarTest::openBar()
{
    m_bar = recordRollCall(Wiring::commandBar());
    return m_bar;
}

frmCommand *BarTest::recordRollCall(frmCommand *bar)
{
    if (bar == m_bar)
        return bar;
    QObject::disconnect(bar, &frmCommand::rollCallRequested, nullptr, nullptr);
    QObject::disconnect(bar, &frmCommand::rollCallEndRequested, nullptr, nullptr);
    QObject::connect(bar, &frmCommand::rollCallRequested, bar,
                     [this] { m_rollCall.calls << QStringLiteral("open"); });
    QObject::connect(bar, &frmCommand::rollCallEndRequested, bar,
                     [this] { m_rollCall.calls << QStringLiteral("close"); });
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
    return session ? session->poll(-1) : nullptr;
}

QByteArray BarTest::sessionFile() const
{
    const auto session = Voting::CurrentSession(false);
    if (!session)
        return {};
    QFile f(session->dataFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList BarTest::takeEvents()
{
    // The pump's periodic events are left out.
    static const QStringList periodic{QStringLiteral("SessionProgress"), QStringLiteral("PollProgress"),
                                      QStringLiteral("Idle")};
    TestEnv::finishStep();
    QStringList out;
    for (const QString &name : std::as_const(m_events))
        if (!periodic.contains(name))
            out << name;
    m_events.clear();
    return out;
}
