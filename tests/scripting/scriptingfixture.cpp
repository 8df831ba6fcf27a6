/*
 * Fixture for the scripting tests. Each test gets a temporary folder as the application root, with
 * script files under its Sandbox subfolder, and seams that swap the script runner, key posting,
 * bar remote and network status for recorders. run() rewrites Scripts.plist with the test's own
 * records plus one new event holding the given source. It then triggers that event and reads back
 * globalThis.result as JSON. actions() returns the recent-actions log sorted by entry number, and
 * the clock helpers fix or move the engine's clock.
 */
#include "scriptingfixture.h"

#include "scripting/eventscripts.h"
#include "scripting/scriptengine.h"
#include "support/appinfo.h"
#include "support/logfileutils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJSEngine>

#include <algorithm>

namespace {

// Only &, < and > are replaced, because the texts are written as element content and never inside
// attributes.
QString escaped(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    t.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    t.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return t;
}

} // namespace

void ScriptingTest::SetUp()
{
    TempDirTest::SetUp();
    // The root is set before the seams, so script file paths resolve inside the test's own folder.
    AppInfo::setRootFolder(dirPath());
    m_runner = std::make_unique<Seam<ScriptEventRunner>::Scoped>(&EventScripts::runner());
    m_keyPosting = std::make_unique<Seam<KeyPosting>::Scoped>(&m_keys);
    m_barRemote = std::make_unique<Seam<BarRemote>::Scoped>(&m_bar);
    m_networkStatus = std::make_unique<Seam<NetworkStatus>::Scoped>(&m_network);
}

void ScriptingTest::TearDown()
{
    // The engine goes while the folder and the seams are still there.
    EventScripts::shutdown();
    m_networkStatus.reset();
    m_barRemote.reset();
    m_keyPosting.reset();
    m_runner.reset();
}

void ScriptingTest::writeScripts(const QList<ScriptRecord> &records)
{
    // Kept so that run() can add its own event to whatever the test wrote.
    m_records = records;
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const ScriptRecord &r : records) {
        text += "  <key>" + escaped(r.name).toUtf8() + "</key>\n  <dict>\n";
        // The enabled key is always written, while LinkedTo appears only when it is set.
        text += r.enabled ? "    <key>enabled</key><true/>\n" : "    <key>enabled</key><false/>\n";
        if (!r.linkedTo.isEmpty())
            text += "    <key>LinkedTo</key><string>" + escaped(r.linkedTo).toUtf8() + "</string>\n";
        text += "    <key>Source</key><string>" + escaped(r.source).toUtf8() + "</string>\n  </dict>\n";
    }
    text += "</dict>\n</plist>\n";
    writeScriptsText(text);
}

void ScriptingTest::writeScriptsText(const QByteArray &text)
{
    const QString file = writeFile(QStringLiteral("Scripts.plist"), text);
    ASSERT_FALSE(file.isEmpty());
    // Each version of the file gets its own modification time, whatever the
    // clock's resolution.
    static qint64 stamp = QDateTime::currentSecsSinceEpoch() - 100000;
    stamp += 10;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(stamp), QFileDevice::FileModificationTime));
    // The program looks at the file's date at most once a second.
    m_ticks.advance(60);
}

QString ScriptingTest::sandbox(const QString &name) const
{
    return QDir(dirPath()).filePath(QStringLiteral("Sandbox/") + name);
}

QByteArray ScriptingTest::sandboxBytes(const QString &name) const
{
    return readFile(QStringLiteral("Sandbox/") + name);
}

void ScriptingTest::writeSandbox(const QString &name, const QByteArray &bytes) const
{
    writeFile(QStringLiteral("Sandbox/") + name, bytes);
}

QString ScriptingTest::run(const QString &source)
{
    // Each run gets a new event name, Case1, Case2 and so on, which is what scriptName() sees.
    const QString event = QStringLiteral("Case%1").arg(++m_runs);
    QList<ScriptRecord> records = m_records;
    records << ScriptRecord{event, source};
    writeScripts(records);
    // The test's way out of the script (this engine has no globalThis of
    // its own).
    QJSValue global = ScriptEngine::engine().globalObject();
    // The global object serves as its own globalThis. The old result is deleted so that a script
    // setting none gives "undefined" and not the previous case's value.
    global.setProperty(QStringLiteral("globalThis"), global);
    global.deleteProperty(QStringLiteral("result"));
    // The trigger is expected to report true, and a failure prints the script's source.
    EXPECT_TRUE(EventScripts::TriggeredEvent(event, {}, 0)) << source.toStdString();
    const QJSValue result = global.property(QStringLiteral("result"));
    if (result.isUndefined())
        return QStringLiteral("undefined");
    const QJSValue json = global.property(QStringLiteral("JSON")).property(QStringLiteral("stringify"));
    // JSON.stringify is called on the result inside the engine, so numbers, texts and arrays come
    // back as their JSON text.
    return QJSValue(json).call({result}).toString();
}

void ScriptingTest::useStillClock()
{
    // Fixes the engine's clock at the fixture clock's current time.
    ScriptEngine::setClock(m_clock.now());
}

std::jthread ScriptingTest::moveClockWhen(std::function<bool()> condition, std::chrono::milliseconds by)
{
    return std::jthread([this, condition = std::move(condition), by] {
        // The loop checks once per millisecond for up to 60000 tries. The clock then moves by `by`
        // whether or not the condition ever held.
        for (int looked = 0; looked < 60000 && !condition(); ++looked)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_clock.advance(by);
    });
}

QStringList ScriptingTest::actions() const
{
    // The ring starts empty for each test; its entries carry their number.
    QList<QPair<int, QString>> numbered;
    for (const QString &line : LogFileUtils::RecentActions(QStringLiteral("\n")).split(QLatin1Char('\n'))) {
        // Each line is "<number> <text>". Lines with no space after the first character are
        // skipped.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank > 0)
            numbered.append({line.left(blank).toInt(), line.mid(blank + 1)});
    }
    // Sorted by entry number so the list follows the order of those numbers.
    std::sort(numbered.begin(), numbered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &n : numbered)
        out << n.second;
    return out;
}
