#include "barfixture.h"

#include "commandbar/frmcommand.h"
#include "session/currentsession.h"
#include "shell/frmassign.h"
#include "uikit/clickcanvas.h"

#include <QFile>

void BarTest::SetUp()
{
    ShellTest::SetUp();
    // Registered after the program's wiring, so these win while they live.
    m_resultsSeam = std::make_unique<Seam<ResultsWindows>::Scoped>(&m_results);
    m_rollCallSeam = std::make_unique<Seam<RollCallLink>::Scoped>(&m_rollCall);
    m_menuSeam = std::make_unique<Seam<MenuChooser>::Scoped>(&m_menus);
}

void BarTest::TearDown()
{
    ShellTest::TearDown();
    m_menuSeam.reset();
    m_rollCallSeam.reset();
    m_resultsSeam.reset();
}

frmCommand *BarTest::openWithStartWindow()
{
    frmAssign::instance();
    m_bar = frmCommand::existing();
    return m_bar;
}

frmCommand *BarTest::openBar()
{
    m_bar = frmCommand::instance();
    return m_bar;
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
