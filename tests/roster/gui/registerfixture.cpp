#include "registerfixture.h"

#include "basestation/transport.h"
#include "basestation/zizozevextensions.h"
#include "support/appinfo.h"
#include "widgetpart.h"

#include <QApplication>
#include <QPainter>

void RegisterTest::SetUp()
{
    TempDirTest::SetUp();
    AppInfo::setRootFolder(dirPath());
    m_link = std::make_unique<BaseStation::Link>();
    m_sim = std::make_unique<BaseSim::SimulatedBase>();
    m_sim->install();
    m_presenter = std::make_unique<DialogUtils::ScriptedPresenter>();
    m_ticks = std::make_unique<Ticks::FakeTicks>(1000);
}

void RegisterTest::TearDown()
{
    // The window and any deferred deletions go first, before the link, ticks, presenter and
    // simulated base are released.
    delete frmRegister::existing();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_link.reset();
    m_ticks.reset();
    m_presenter.reset();
    m_sim.reset();
}

frmRegister *RegisterTest::openWindow()
{
    // Only recorders registered at this call are linked; a null one is skipped.
    return frmRegister::instance([this](frmRegister *window) {
        if (m_recorders.bar)
            m_recorders.bar->link(window);
        if (m_recorders.warning)
            m_recorders.warning->link(window);
    });
}

void RegisterTest::roster(const QByteArray &lines)
{
    writeFile(QStringLiteral("Roster.txt"), lines);
}

void RegisterTest::connectBase()
{
    ASSERT_TRUE(ZizozevExtensions::ZizozevBase(true));
    // Initialisation traffic is dropped so tests see only what comes after.
    m_sim->clearReceived();
}

void RegisterTest::closeWindow()
{
    if (frmRegister *w = frmRegister::existing())
        w->close();
    // Flushing deferred deletions removes a window deleted later by its close, so a caller's check
    // of existing() sees the result.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QImage RegisterTest::paintLanes(frmRegister *window)
{
    // One picture for all the ticks of a test: a road test paints thousands,
    // and a fresh picture each time cost more than the painting.
    if (m_lanes.size() != part<QWidget>(window, "cvsReg")->size())
        m_lanes = QImage(part<QWidget>(window, "cvsReg")->size(), QImage::Format_RGB32);
    // The reused picture is whitened each time so no earlier paint shows through.
    m_lanes.fill(Qt::white);
    {
        // The painter's scope ends before the image is returned, so painting is finished.
        QPainter g(&m_lanes);
        window->drawLists(g);
    }
    return m_lanes;
}

QStringList RegisterTest::shownMessages() const
{
    QStringList out;
    for (const auto &s : m_presenter->shown())
        out << s.alert.message;
    return out;
}
