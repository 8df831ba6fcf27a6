// Fixture for the scripting tests: a temporary course folder, the real
// script runner registered for the event seam, an online network, recorded
// key presses and bar buttons, and helpers that write "Scripts.plist" and
// run a piece of JavaScript as an event's script.
#pragma once

#include "voting/barremote.h"
#include "scripting/networkstatus.h"
#include "scripting/watchdog.h"
#include "support/eventscripts.h"
#include "support/keyposting.h"
#include "support/ticks.h"
#include "testenv.h"

#include <QJSValue>
#include <QList>
#include <QPair>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// One record of the scripts file.
struct ScriptRecord
{
    QString name;
    QString source;
    bool enabled = true;
    QString linkedTo;
};

// A clock for the scripts' watchdog that stands still until the test moves
// it, so no run limit or budget is reached by the machine's speed. It may be
// moved from any thread, and outlives the engine that reads it.
class StillClock
{
public:
    Watchdog::Now now() const
    {
        return [start = m_start, passed = m_passed] { return start + std::chrono::milliseconds(passed->load()); };
    }
    void advance(std::chrono::milliseconds by) { *m_passed += by.count(); }

private:
    Watchdog::Clock::time_point m_start = Watchdog::Clock::now();
    std::shared_ptr<std::atomic<qint64>> m_passed = std::make_shared<std::atomic<qint64>>(0);
};

class ScriptingTest : public TempDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the scripts file with these records (and a new modification
    // time, so a file already read is read again).
    void writeScripts(const QList<ScriptRecord> &records);
    void writeScriptsText(const QByteArray &text);
    QString sandbox(const QString &name) const;
    QByteArray sandboxBytes(const QString &name) const;
    void writeSandbox(const QString &name, const QByteArray &bytes) const;

    // Runs `source` as the script of a new event and gives what it left in
    // `globalThis.result` as JSON text ("undefined" when nothing).
    QString run(const QString &source);
    // The same with `expression`'s value.
    QString eval(const QString &expression) { return run(QStringLiteral("globalThis.result = ") + expression + u';'); }

    // The action log's entries since the test began, oldest first.
    QStringList actions() const;

    // Measures the scripts' limits on m_clock from now on.
    void useStillClock();
    // From a thread of its own (a script that runs without end holds the
    // test's), moves m_clock by `by` once `condition` holds, looking every
    // millisecond for at most a minute; the thread is joined when the
    // result goes.
    std::jthread moveClockWhen(std::function<bool()> condition, std::chrono::milliseconds by);

    struct Keys final : KeyPosting
    {
        QStringList posted;
        void postKeyboardEvent(qint16 charCode, qint16 keyCode, bool keyDown) override
        {
            posted << QStringLiteral("%1 %2 %3").arg(charCode).arg(keyCode).arg(keyDown ? "down" : "up");
        }
    };
    struct Bar final : BarRemote
    {
        QStringList pushed;
        int mode = -1;
        int commandMode() override { return mode; }
        void pushPlay(int page) override { pushed << QStringLiteral("play %1").arg(page); }
        void pushOK() override { pushed << QStringLiteral("ok"); }
        void pushGraph(int page) override { pushed << QStringLiteral("graph %1").arg(page); }
        void pushInc() override { pushed << QStringLiteral("inc"); }
    };
    struct Network final : NetworkStatus
    {
        bool isOnline = true;
        bool online() override { return isOnline; }
    };

    Ticks::FakeTicks m_ticks{100000};
    StillClock m_clock;
    Keys m_keys;
    Bar m_bar;
    Network m_network;
    std::unique_ptr<Seam<ScriptEventRunner>::Scoped> m_runner;
    std::unique_ptr<Seam<KeyPosting>::Scoped> m_keyPosting;
    std::unique_ptr<Seam<BarRemote>::Scoped> m_barRemote;
    std::unique_ptr<Seam<NetworkStatus>::Scoped> m_networkStatus;
    int m_runs = 0;
    QList<ScriptRecord> m_records;
};
