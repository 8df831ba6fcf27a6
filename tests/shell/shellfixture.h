// Fixture for the shell's window tests: a simulated base on a virtual clock
// installed as the link's backend, the application object with a counting
// quit, scripted alerts, the program's own wiring, recorded script
// events, and a temporary course folder.
#pragma once

#include "basestation/baseclock.h"
#include "basestation/baselink.h"
#include "basestation/sim/simulatedbase.h"
#include "shell/app.h"
#include "support/dialogutils.h"
#include "fakeseams.h"
#include "testenv.h"

#include <QStringList>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class ShellTest : public TempDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The texts written to the base's display since the last clearReceived,
    // in order, as "1:Vote w/ Zizozev" (line, text without trailing blanks).
    QStringList displayWrites() const;
    // The base's two display lines, without trailing blanks.
    QString line(int n) const;
    // Two heartbeat steps of the bar: the vote request, then the read-out.
    void pump();
    // The alert texts and plain messages shown so far.
    QStringList shownMessages() const;

    BaseStation::VirtualClock m_clock;
    // The test's own base-station link, in use while it lives.
    std::unique_ptr<BaseStation::Link> m_link;
    std::unique_ptr<BaseSim::SimulatedBase> m_sim;
    std::unique_ptr<DialogUtils::ScriptedPresenter> m_presenter;
    std::unique_ptr<App> m_app;
    int m_quits = 0;
    QStringList m_events; // script events raised, by name
    FakeScriptEvents m_scripts;
};
