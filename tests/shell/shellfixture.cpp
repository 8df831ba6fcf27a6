/*
 * Sets up and removes the world of the shell window tests. It provides a temporary folder as the
 * program's root, a base link, a simulated base, scripted alerts, an application whose quitter
 * only counts, the program's wiring and a recorder for script events. The helpers read back what
 * the simulated base and the presenter received.
 */
#include "shellfixture.h"

#include "commandbar/frmcommand.h"
#include "shell/frmassign.h"
#include "shell/main/wiring.h"
#include "shell/frmwelcome.h"
#include "basestation/protocol.h"
#include "basestation/transport.h"
#include "basestation/zizozevextensions.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/modgeneralfunctions.h"
#include "session/questions.h"
#include "session/remotetranslation.h"
#include "support/appinfo.h"
#include "uikit/fadetimer.h"
#include "uikit/fadewindow.h"

#include <QApplication>

void ShellTest::SetUp()
{
    TempDirTest::SetUp();
    AppInfo::setRootFolder(dirPath());

    m_link = std::make_unique<BaseStation::Link>();
    m_sim = std::make_unique<BaseSim::SimulatedBase>();
    m_sim->install();
    m_presenter = std::make_unique<DialogUtils::ScriptedPresenter>();
    m_app = std::make_unique<App>();
    m_app->setQuitter([this] { ++m_quits; });
    m_app->Event_Open(dirPath());
    m_scripts.setHandler([this](const QString &name, const QStringList &, qint32) {
        m_events << name;
        return false;
    });
    Wiring::install();
    // The window tests record the events raised; the program's own script
    // runner is tested on its own.
    Seam<ScriptEventRunner>::set(&m_scripts);
}

void ShellTest::TearDown()
{
    // Windows go first, before the wiring is uninstalled and the application reset; the fade timer
    // is switched off before the remaining events run.
    delete frmWelcome::existing();
    delete frmAssign::existing();
    delete frmCommand::existing();
    FadeWindow::uiTimer()->setMode(FadeTimer::ModeOff);
    QApplication::processEvents(); // deferred deletes
    Wiring::uninstall();
    m_link.reset();
    m_app.reset();
    m_presenter.reset();
    m_sim.reset();
}

QStringList ShellTest::displayWrites() const
{
    QStringList out;
    for (const auto &r : m_sim->received()) {
        // Only blocks led by the command lead with a display-line code count; the text is the
        // DisplayWidth bytes from index 2, one character each.
        const int code = r.block[1];
        if (r.block[0] != BaseProtocol::CommandLead
            || (code != BaseProtocol::DisplayLine1 && code != BaseProtocol::DisplayLine2))
            continue;
        QString text;
        for (int i = 0; i < BaseProtocol::DisplayWidth; ++i)
            text += QChar(r.block[size_t(2 + i)]);
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out << QStringLiteral("%1:%2").arg(code - BaseProtocol::DisplayLine1 + 1).arg(text);
    }
    return out;
}

QString ShellTest::line(int n) const
{
    QString text = m_sim->displayLine(n);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

void ShellTest::pump()
{
    frmCommand *bar = frmCommand::existing();
    // A failed ASSERT_NE returns from pump, so a test without a command bar fails here rather than
    // using a null bar.
    ASSERT_NE(bar, nullptr);
    bar->pumpOnce();
    bar->pumpOnce();
}

QStringList ShellTest::shownMessages() const
{
    QStringList out;
    for (const auto &s : m_presenter->shown())
        out << s.alert.message;
    return out;
}
