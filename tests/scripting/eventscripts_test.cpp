// The scripts file and the trigger: records and their links, bad files,
// compile and run-time errors, the minimum interval, the properties each
// trigger sets, and what keeps the scripts of events apart.
#include "scriptingfixture.h"

#include "scripting/eventscript.h"
#include "scripting/eventscripts.h"
#include "scripting/httprequest.h"
#include "scripting/sandbox.h"
#include "scripting/scriptcontext.h"
#include "scripting/scriptengine.h"
#include "scripting/scripttables.h"
#include "scripting/shellcommands.h"
#include "session/currentsession.h"
#include "support/appinfo.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

using EventScripts::TriggeredEvent;

// Tests of how the events' scripts are read from the scripts file, compiled, run, held back and
// reported. Each test writes the file through the fixture, then raises events with TriggeredEvent,
// which takes a name, a list of alternating property keys and values, and a minimum interval in
// ticks. The tests then check its result, the files that FileWrite left in the sandbox, the log
// lines from actions(), the cached EventScript, and any message boxes a presenter records. The
// fixture's tick clock, the engine's limits and the installed presenter are shared state that
// tests set before triggering. The class adds nothing to the fixture.
class EventScriptsTest : public ScriptingTest
{
};

TEST_F(EventScriptsTest, RecordsMatchWhateverTheirCaseAndFollowTheirLinks)
{
    // Each record is a name and a source, then optionally whether it is enabled and the name it
    // links to. PollStart gives only two fields and still runs below, so a record without the
    // third field counts as enabled.
    writeScripts({
        {QStringLiteral("pollstart"), QStringLiteral("FileWrite('ran.txt', 'start ')")},
        {QStringLiteral("Idle"), QStringLiteral("FileWrite('ran.txt', 'not used')"), true, QStringLiteral("Middle")},
        {QStringLiteral("Middle"), QStringLiteral("ignored"), false, QStringLiteral("End")},
        {QStringLiteral("End"), QStringLiteral("FileWrite('ran.txt', 'end ')"), false},
    });
    // The record is written "pollstart" and raised as "PollStart", so event names match whatever
    // their case. The result is true because a script ran.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("PollStart"), {}, 0));
    // Idle takes End's source through Middle, whatever either one's
    // "enabled" says.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Idle"), {}, 0));
    // The two runs' texts follow each other in one file, so FileWrite adds to what is there. "not
    // used" is absent, so Idle's own source never ran.
    EXPECT_EQ(sandboxBytes(QStringLiteral("ran.txt")), QByteArray("start end "));
    // Disabled records run nothing of their own.
    EXPECT_FALSE(TriggeredEvent(QStringLiteral("Middle"), {}, 0));
    // End's source ran through Idle's link, but raised under its own name a disabled record
    // reports false.
    EXPECT_FALSE(TriggeredEvent(QStringLiteral("End"), {}, 0));
}

TEST_F(EventScriptsTest, EventsWithoutAScript)
{
    // Cases: a source of only whitespace, a link to a name the file lacks, a link to itself
    // spelled in another case, a two-record loop, a disabled record, and, in the loop below, a
    // name with no record.
    writeScripts({
        {QStringLiteral("Blank"), QStringLiteral("  \n\t \r\n ")},
        {QStringLiteral("ToNowhere"), QString(), true, QStringLiteral("Missing")},
        {QStringLiteral("Self"), QStringLiteral("FileWrite('x', 'x')"), true, QStringLiteral("self")},
        {QStringLiteral("A"), QStringLiteral("FileWrite('x', 'a')"), true, QStringLiteral("B")},
        {QStringLiteral("B"), QStringLiteral("FileWrite('x', 'b')"), true, QStringLiteral("A")},
        {QStringLiteral("Off"), QStringLiteral("FileWrite('x', 'off')"), false},
    });
    // For each name the trigger reports false and no compiled script is left in the engine's
    // cache.
    for (const char *name : {"Blank", "ToNowhere", "Self", "A", "B", "Off", "NotInTheFile"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(TriggeredEvent(QString::fromLatin1(name), {}, 0));
        EXPECT_EQ(ScriptEngine::cachedScript(QString::fromLatin1(name)), nullptr);
    }
    // Several of these records hold a FileWrite to "x", so a missing file shows that none of them
    // ran.
    EXPECT_FALSE(QFileInfo::exists(sandbox(QStringLiteral("x"))));
    // A link to an event the file lacks leaves a placeholder in memory.
    const Dictionary *placeholder = EventScripts::eventDict(QStringLiteral("Missing"), false);
    // The false argument is passed when looking up "Missing", and a record still comes back,
    // though the file never named it.
    ASSERT_NE(placeholder, nullptr);
    EXPECT_FALSE(placeholder->value(QStringLiteral("enabled")).toBool());
    EXPECT_EQ(placeholder->value(QStringLiteral("Source")).toString(), QString());
    // The links that cannot lead anywhere were logged once, when the file
    // was read.
    const QString log = actions().join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("\"ToNowhere\" is linked to \"Missing\", which the file does not have")));
    EXPECT_TRUE(log.contains(QStringLiteral("the links of the event \"Self\" come back to \"self\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("the links of the event \"A\" come back to \"A\"")));
    // The loop above raised ToNowhere again, but its message appears only once, because it comes
    // from reading the file.
    EXPECT_EQ(log.count(QStringLiteral("\"ToNowhere\" is linked")), 1);
}

TEST_F(EventScriptsTest, BadScriptsFilesAreLoggedAndGiveNoScript)
{
    // Each case gives a label for the trace, the file's bytes, and a piece of text its log must
    // hold.
    const struct
    {
        const char *what;
        QByteArray text;
        const char *logged;
    } cases[] = {
        {"not a property list", "this is not XML at all", "could not be read as a property list"},
        {"top level an array", "<plist><array><string>PollStart</string></array></plist>",
         "does not hold a dictionary of events"},
        {"record a text", "<plist><dict><key>PollStart</key><string>FileWrite('x','x')</string></dict></plist>",
         "the entry \"PollStart\" is not a dictionary"},
        {"enabled a number",
         "<plist><dict><key>PollStart</key><dict><key>enabled</key><integer>2</integer>"
         "<key>Source</key><string>FileWrite('x','x')</string></dict></dict></plist>",
         "\"enabled\" of the event \"PollStart\" is not true or false"},
        {"Source a dictionary",
         "<plist><dict><key>PollStart</key><dict><key>enabled</key><true/>"
         "<key>Source</key><dict><key>a</key><string>b</string></dict></dict></dict></plist>",
         "\"Source\" of the event \"PollStart\" is not a text"},
        {"LinkedTo an array",
         "<plist><dict><key>PollStart</key><dict><key>enabled</key><true/><key>LinkedTo</key><array/>"
         "<key>Source</key><string>FileWrite('x','x')</string></dict></dict></plist>",
         "\"LinkedTo\" of the event \"PollStart\" is not a text"},
        {"no enabled key",
         "<plist><dict><key>PollStart</key><dict><key>Source</key><string>FileWrite('x','x')</string></dict></dict>"
         "</plist>",
         "the event \"PollStart\" has no \"enabled\" key"},
        {"no Source key", "<plist><dict><key>PollStart</key><dict><key>enabled</key><true/></dict></dict></plist>",
         "the event \"PollStart\" is enabled but has no \"Source\""},
        {"cut short", "<plist><dict><key>PollStart</key><dict><key>enabled</key><tr", "could not be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset before each case, so the cases do not depend on one another's logging.
        LogFileUtils::resetForTesting();
        writeScriptsText(c.text);
        // Any message box would fail the test: a bad file never reaches the
        // error road.
        EXPECT_FALSE(TriggeredEvent(QStringLiteral("PollStart"), {}, 0));
        // Every case whose record has a source writes "x", so the file's absence shows that
        // nothing ran.
        EXPECT_FALSE(QFileInfo::exists(sandbox(QStringLiteral("x"))));
        const QStringList log = actions();
        ASSERT_FALSE(log.isEmpty());
        // On failure the whole log is printed, to show which message came instead.
        EXPECT_TRUE(log.join(u'\n').contains(QString::fromLatin1(c.logged))) << log.join(u'\n').toStdString();
        // A second trigger of the same file logs nothing more.
        EXPECT_FALSE(TriggeredEvent(QStringLiteral("PollStart"), {}, 0));
        // The log has the same number of lines as before the second trigger: a file that is not
        // rewritten is not judged again.
        EXPECT_EQ(actions().size(), log.size());
    }
    // Enabled given as the text "TRUE" counts as true.
    writeScriptsText("<plist><dict><key>PollStart</key><dict><key>enabled</key><string>TRUE</string>"
                     "<key>Source</key><string>FileWrite('x','x')</string></dict></dict></plist>");
    // The earlier cases left "x" absent and its file is unchanged, so true here means the record
    // ran with "TRUE" taken as enabled.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("PollStart"), {}, 0));
}

TEST_F(EventScriptsTest, MissingFileAndMissingCourseFolderMeanNoScripts)
{
    // No scripts file was written in this test, so there is nothing to run and, as the next line
    // checks, nothing to log.
    EXPECT_FALSE(TriggeredEvent(QStringLiteral("PollStart"), {}, 0));
    EXPECT_TRUE(actions().isEmpty());
    // With an empty root folder there is no place to look for the file, and the trigger still just
    // reports false.
    AppInfo::setRootFolder(QString());
    EXPECT_FALSE(TriggeredEvent(QStringLiteral("PollStart"), {}, 0));
}

// The heartbeat raises its periodic events fifty times a second: a step
// whose events have no script creates no folder, reads no file date more
// than once a second and posts no work for after the step.
TEST_F(EventScriptsTest, EventsWithNoScriptCostNextToNothing)
{
    // A folder path under the test folder that does not exist yet.
    const QString missing = QDir(dirPath()).filePath(QStringLiteral("NotYetMade"));
    AppInfo::setRootFolder(missing);
    // Raised with Idle's usual interval of 60 ticks, as the heartbeat would raise it.
    EXPECT_FALSE(TriggeredEvent(QStringLiteral("Idle"), {}, 60));
    EXPECT_FALSE(QFileInfo::exists(missing)) << "looking a script up creates no folder";
    // The real folder is restored, and it has no scripts file yet.
    AppInfo::setRootFolder(dirPath());

    // Nothing is posted for an event with no script.
    struct PostedCalls : QObject
    {
        // Number of queued slot calls seen since the filter was installed.
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The bool adds one for each MetaCall event and nothing for any other.
            count += event->type() == QEvent::MetaCall;
            // Returning false lets every event go on to its receiver, so the filter only counts.
            return false;
        }
    } posted;
    // Calls queued before this point are delivered first, so the count holds only what the loop
    // below posts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    qApp->installEventFilter(&posted);
    // Fifty steps, each raising the two periodic events with their minimum intervals: one second
    // of heartbeat by the rate given above.
    for (int step = 0; step < 50; ++step) {
        EventScripts::TriggerAfterStep(QStringLiteral("SessionProgress"), {}, 18000);
        EventScripts::TriggerAfterStep(QStringLiteral("Idle"), {}, 60);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(posted.count, 0);

    // An event with a script is posted and runs after the step.
    writeScripts({{QStringLiteral("Idle"), QStringLiteral("FileWrite('idle', 'x')")}});
    // Idle now has a script and is posted. SessionProgress still has none, so only one call is
    // expected.
    EventScripts::TriggerAfterStep(QStringLiteral("Idle"), {}, 0);
    EventScripts::TriggerAfterStep(QStringLiteral("SessionProgress"), {}, 0);
    // Delivering the queued call is what runs Idle's script, after the step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    qApp->removeEventFilter(&posted);
    EXPECT_EQ(posted.count, 1);
    EXPECT_EQ(sandboxBytes(QStringLiteral("idle")), QByteArray("x"));

    // An edit within the same second is seen once the second is over.
    const QString file = QDir(dirPath()).filePath(QStringLiteral("Scripts.plist"));
    // The file is removed and written again by hand with only a PollEnd record, within the second
    // in which it was last looked at.
    QFile::remove(file);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write("<plist><dict><key>PollEnd</key><dict><key>enabled</key><true/>"
              "<key>Source</key><string>FileWrite('end', 'e')</string></dict></dict></plist>");
    raw.close();
    // The tick clock has not moved, so the old contents without PollEnd are still in use.
    EXPECT_FALSE(TriggeredEvent(QStringLiteral("PollEnd"), {}, 0)) << "the date is not looked at again yet";
    // Moving the clock 60 ticks is enough for the file's date to be looked at again and the edit
    // to be read.
    m_ticks.advance(60);
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("PollEnd"), {}, 0));
    EXPECT_EQ(sandboxBytes(QStringLiteral("end")), QByteArray("e"));
}

TEST_F(EventScriptsTest, ACompileErrorIsShownOnceAndTheEventReportsFalse)
{
    DialogUtils::ScriptedPresenter presenter;
    // The presenter is told one message is coming; without this call a box would fail the test.
    presenter.expectMessage();
    writeScripts({{QStringLiteral("instructorVote"), QStringLiteral("FileWrite('x', 'x');\n\nvar = ;")}});
    EXPECT_FALSE(TriggeredEvent(QStringLiteral("instructorVote"), {}, 0));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown().at(0).kind, DialogUtils::ScriptedPresenter::Shown::Plain);
    // The box's text is the event name run straight into "compile error", then the result message,
    // then a closing warning, with blank lines between them.
    EXPECT_EQ(presenter.shown().at(0).alert.message,
              QStringLiteral("instructorVotecompile error\n\nCompile error 5 on line 3 message : Expected token "
                             "`identifier'\n\nThis application may not function as expected quit"));
    // The script that failed stays in the cache, marked with its error, and is not thrown away.
    EventScript *script = ScriptEngine::cachedScript(QStringLiteral("instructorVote"));
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->compileError);
    // hadError is true for a compile error as well as for the compileError flag.
    EXPECT_TRUE(script->hadError());
    EXPECT_EQ(script->resultMessage,
              QStringLiteral("Compile error 5 on line 3 message : Expected token `identifier'"));
    // Nothing of it ran, and later triggers neither run it nor show the box
    // again.
    EXPECT_FALSE(TriggeredEvent(QStringLiteral("instructorVote"), {}, 0));
    EXPECT_FALSE(QFileInfo::exists(sandbox(QStringLiteral("x"))));
    EXPECT_EQ(presenter.shown().size(), 1);
    // The log line is the event name, " script: " and the result message.
    EXPECT_TRUE(actions().join(u'\n').contains(QStringLiteral("instructorVote script: Compile error 5")));
}

// The compile error's box waits in an event loop of its own, in which the
// heartbeat goes on raising the periodic events: the script that failed
// must not be compiled, nor its box shown, again for each of them.
TEST_F(EventScriptsTest, ACompileErrorOfAPeriodicEventIsShownOnceWhileItsBoxIsOpen)
{
    // A presenter that, when a plain message is shown, first runs an event loop of its own, as a
    // real box would.
    class PumpingPresenter final : public DialogUtils::ScriptedPresenter
    {
    public:
        PumpingPresenter(QString event, qint32 minimumTicks)
            : m_event(std::move(event))
            , m_minimumTicks(minimumTicks)
        {
        }
        // The nested loop stands in for the box's own loop while it waits. The message is recorded
        // only after the loop ends.
        void plainMessage(const QString &message) override
        {
            QEventLoop box;
            QTimer heartbeat;
            // A zero-interval timer acts as the heartbeat. It raises the event five times, then
            // quits the loop on the sixth timeout.
            QObject::connect(&heartbeat, &QTimer::timeout, &box, [this, &box] {
                if (raised >= 5) {
                    box.quit();
                    return;
                }
                ++raised;
                // Each nested trigger is passed the periodic event's usual interval and must
                // report false without compiling again or showing another box.
                EXPECT_FALSE(TriggeredEvent(m_event, {}, m_minimumTicks));
            });
            heartbeat.start(0);
            box.exec();
            // The base class records the message, which is what shown() counts.
            ScriptedPresenter::plainMessage(message);
        }
        int raised = 0;

    private:
        QString m_event;
        qint32 m_minimumTicks;
    };

    // The two periodic events, each with its usual minimum interval in ticks.
    for (const auto &[event, minimumTicks] : {std::pair(QStringLiteral("SessionProgress"), 18000),
                                              std::pair(QStringLiteral("PollProgress"), 60)}) {
        SCOPED_TRACE(event.toStdString());
        PumpingPresenter presenter(event, minimumTicks);
        presenter.expectMessage();
        // "var x = ;" cannot compile, so the first trigger opens the pumping box.
        writeScripts({{event, QStringLiteral("var x = ;")}});
        EXPECT_FALSE(TriggeredEvent(event, {}, minimumTicks));
        // Five means all of the nested triggers ran while the box was open.
        EXPECT_EQ(presenter.raised, 5);
        EXPECT_EQ(presenter.shown().size(), 1);
        // Later heartbeats neither compile it nor show it again.
        m_ticks.advance(20000);
        EXPECT_FALSE(TriggeredEvent(event, {}, minimumTicks));
        EXPECT_EQ(presenter.shown().size(), 1);
        // Exactly one log line for the event's compile error, however many times it was raised.
        EXPECT_EQ(actions().filter(event + QStringLiteral(" script: Compile error")).size(), 1);
    }
}

TEST_F(EventScriptsTest, RunTimeErrorsAreReportedAndLoggedAndTheEventStillRan)
{
    // Each case gives a source and a piece of text its result message must contain.
    const struct
    {
        const char *source;
        const char *message;
    } cases[] = {
        {"FileWrite('x', '1');\n\nnoSuchFunction();",
         "Runtime error on line 3 exception message : noSuchFunction is not defined"},
        {"undeclared = 5", "Runtime error on line 1 exception message : undeclared is not defined"},
        {"var a = 1;\nthrow new TypeError('checked')", "Runtime error on line 2 exception message : checked"},
        {"throw 'plain text'", "exception message : uncaught exception plain text"},
        {"tableValue('only one')", "exception message : Unable to determine callable overload"},
        {"ExecuteCommand('echo hi', 'not an object')", "exception message : ExecuteCommand needs an object"},
    };
    // Numbers the events Broken1 to Broken6, so each case compiles and caches its own script.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        const QString event = QStringLiteral("Broken%1").arg(++n);
        writeScripts({{event, QString::fromLatin1(c.source)}});
        // True even though each run failed: a script did run for the event.
        EXPECT_TRUE(TriggeredEvent(event, {}, 0));
        EventScript *script = ScriptEngine::cachedScript(event);
        ASSERT_NE(script, nullptr);
        EXPECT_TRUE(script->runtimeError);
        EXPECT_FALSE(script->compileError);
        // contains is used because some messages carry more before or after the checked part.
        EXPECT_TRUE(script->resultMessage.contains(QString::fromLatin1(c.message))) << script->resultMessage.toStdString();
        // The last log line starts with the event name and "Runtime error on line", even for the
        // cases whose message gives no line.
        EXPECT_TRUE(actions().last().startsWith(event + QStringLiteral(" script: Runtime error on line ")));
    }
    // The first case wrote before it failed: what ran stays done.
    EXPECT_EQ(sandboxBytes(QStringLiteral("x")), QByteArray("1"));
}

TEST_F(EventScriptsTest, ARunawayScriptIsStoppedAndReported)
{
    // The limit passes once the script is in its loop, however fast the
    // machine compiles and runs up to there.
    useStillClock();
    // A 100 ms run limit, matched by the 100 ms the clock moves by below.
    ScriptEngine::setRunLimit(std::chrono::milliseconds(100));
    writeScripts({{QStringLiteral("Idle"), QStringLiteral("FileWrite('x', 'before');\nwhile (true) {}")},
                  {QStringLiteral("PollEnd"), QStringLiteral("FileWrite('x', ' after')")}});
    // The clock is moved 100 ms only once the script has written "before", that is, once it has
    // entered its loop. The thread is joined when the jthread leaves scope.
    const std::jthread limit = moveClockWhen([this] { return sandboxBytes(QStringLiteral("x")) == "before"; },
                                             std::chrono::milliseconds(100));
    // True because the script ran, even though it was stopped.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Idle"), {}, 0));
    EventScript *script = ScriptEngine::cachedScript(QStringLiteral("Idle"));
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->runtimeError);
    EXPECT_EQ(script->resultMessage, QStringLiteral("Runtime error on line 0 exception message : the script ran for more "
                                                    "than 100 ms without waiting and was stopped"));
    EXPECT_TRUE(actions().last().startsWith(QStringLiteral("Idle script: Runtime error")));
    // The engine works on for the next script.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("PollEnd"), {}, 0));
    EXPECT_EQ(sandboxBytes(QStringLiteral("x")), QByteArray("before after"));
}

TEST_F(EventScriptsTest, MinimumInterval)
{
    writeScripts({{QStringLiteral("Idle"), QStringLiteral("FileWrite('runs', 'x')")}});
    // The fixture's tick clock is set by hand, so the start time can be checked exactly.
    m_ticks.set(1000);
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Idle"), {}, 60));
    EventScript *script = ScriptEngine::cachedScript(QStringLiteral("Idle"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->lastStartTime, 1000);
    // The run ended at 1010 (as if it had taken ten ticks).
    script->lastEndTime = 1010;
    // The run's end time is set by hand to 1010. At 1069 only 59 ticks have passed since 1010,
    // under the 60 asked for, so the script is held back. Measured from the start at 1000 it would
    // already be 69.
    m_ticks.set(1069);
    EXPECT_FALSE(TriggeredEvent(QStringLiteral("Idle"), {}, 60));
    // At 1070 exactly 60 ticks have passed since the end, and an interval equal to the minimum
    // lets the script run.
    m_ticks.set(1070);
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Idle"), {}, 60));
    // 0 or less never holds a script back.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Idle"), {}, 0));
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Idle"), {}, -5));
    // Four runs: at 1000, at 1070, and the two with a minimum of 0 or less.
    EXPECT_EQ(sandboxBytes(QStringLiteral("runs")), QByteArray("xxxx"));
}

TEST_F(EventScriptsTest, PropertiesOfATrigger)
{
    // No current session before the trigger, so the test sees the session that raising the event
    // creates.
    Voting::SetCurrentSession(nullptr);
    writeScripts({{QStringLiteral("Idle"), QStringLiteral("FileWrite('props', scriptPropsString() + '|')")}});
    // The properties a to 1 and then a lone b. b has no value, and the output below does not
    // contain it.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Idle"), {QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("b")}, 0));
    // Raising an event that has a script made an empty current session.
    const auto session = Voting::CurrentSession(false);
    ASSERT_NE(session, nullptr);
    const QString id = session->lectureID();
    // Each property is written as quoted key and value joined by a comma and followed by a tab:
    // first the trigger's own, then sessionID holding the session's lectureID, then scriptName.
    EXPECT_EQ(QString::fromUtf8(sandboxBytes(QStringLiteral("props"))),
              QStringLiteral("\"a\",\"1\"\t\"sessionID\",\"%1\"\t\"scriptName\",\"Idle\"\t|").arg(id));

    // A single argument sets nothing; a trigger held back by its interval
    // still sets the properties; earlier ones stay.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Idle"), {QStringLiteral("lonely")}, 0));
    // A minimum of 100000 ticks holds this run back, so the result is false, yet a still becomes
    // 2.
    EXPECT_FALSE(TriggeredEvent(QStringLiteral("Idle"), {QStringLiteral("a"), QStringLiteral("2")}, 100000));
    // The context is looked up with the lower-case name and finds the one Idle's triggers used.
    ScriptContext *context = ScriptContext::instance(QStringLiteral("idle"));
    EXPECT_EQ(context->scriptProps.value(QStringLiteral("a")).toString(), QStringLiteral("2"));
    // The single argument "lonely" set no key.
    EXPECT_FALSE(context->scriptProps.hasKey(QStringLiteral("lonely")));
    EXPECT_EQ(context->scriptName(), QStringLiteral("Idle"));
}

TEST_F(EventScriptsTest, ACompiledScriptStaysAndANewRecordIsPickedUpAfterAnEdit)
{
    writeScripts({{QStringLiteral("PollStart"), QStringLiteral("FileWrite('x', 'first ')")}});
    // The first trigger compiles PollStart and caches it. PollEnd is not in the file yet.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("PollStart"), {}, 0));
    EXPECT_FALSE(TriggeredEvent(QStringLiteral("PollEnd"), {}, 0));

    // The edit disables PollStart and changes its source, and adds PollEnd.
    writeScripts({{QStringLiteral("PollStart"), QStringLiteral("FileWrite('x', 'edited ')"), false},
                  {QStringLiteral("PollEnd"), QStringLiteral("FileWrite('x', 'end ')")}});
    // PollStart still runs, disabled or not, and its output below is "first", so its compiled
    // script stayed in the cache unchanged.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("PollStart"), {}, 0));
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("PollEnd"), {}, 0));
    // "first " from each PollStart run, then "end " from the newly read PollEnd record.
    EXPECT_EQ(sandboxBytes(QStringLiteral("x")), QByteArray("first first end "));
}

TEST_F(EventScriptsTest, EventsShareNoVariables)
{
    // One counts its runs in a global and declares a function. Two checks whether it can see
    // either of them.
    writeScripts({
        {QStringLiteral("One"), QStringLiteral("var counter = (typeof counter === 'undefined') ? 1 : counter + 1;\n"
                                                "function helper() { return 'one'; }\nFileWrite('x', counter + helper())")},
        {QStringLiteral("Two"), QStringLiteral("FileWrite('x', ' ' + typeof counter + ' ' + typeof helper)")},
    });
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("One"), {}, 0));
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("One"), {}, 0));
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Two"), {}, 0));
    // Each run starts afresh, and the other event sees none of it.
    EXPECT_EQ(sandboxBytes(QStringLiteral("x")), QByteArray("1one1one undefined undefined"));
}

TEST_F(EventScriptsTest, AScriptMayNameItsOwnVariablesLikeTheCalls)
{
    // A function-local variable may be called FileSize, and eval gives back the result as text.
    EXPECT_EQ(eval(QStringLiteral("(function () { var FileSize = 3; return FileSize; })()")), QStringLiteral("3"));
    // A script's own let may be named env. run gives back globalThis.result, quoted as the
    // expected text shows.
    EXPECT_EQ(run(QStringLiteral("let env = 'mine'; globalThis.result = env;")), QStringLiteral("\"mine\""));
}

TEST_F(EventScriptsTest, AnEventIsNotRunInsideItself)
{
    // The script's message box runs while the script waits; the same event
    // raised from there (as the heartbeat raises it, with an interval) is not
    // run a second time inside the first.
    writeScripts({{QStringLiteral("Idle"), QStringLiteral("FileWrite('x', 'in '); ShowMsg('hello'); FileWrite('x', 'out ')")},
                  {QStringLiteral("PollProgress"), QStringLiteral("FileWrite('x', 'other ')")}});
    // When a script shows a message, this presenter raises Idle and PollProgress, each with a
    // minimum of 60, and notes what each trigger reported.
    struct Nesting final : DialogUtils::Presenter
    {
        QList<bool> ran;
        void plainMessage(const QString &) override
        {
            ran << TriggeredEvent(QStringLiteral("Idle"), {}, 60) << TriggeredEvent(QStringLiteral("PollProgress"), {}, 60);
        }
    } nesting;
    // The presenter is installed for the rest of this scope, so ShowMsg reaches it.
    Seam<DialogUtils::Presenter>::Scoped scoped(&nesting);
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Idle"), {}, 0));
    // Another event's script does run inside it.
    EXPECT_EQ(nesting.ran, (QList<bool>{false, true}));
    // "other " falls between "in " and "out ", so the other script ran while Idle waited in
    // ShowMsg.
    EXPECT_EQ(sandboxBytes(QStringLiteral("x")), QByteArray("in other out "));
    // Once it has returned, the event runs again.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Idle"), {}, 0));
}

TEST_F(EventScriptsTest, TheHelpPagesExamplesCompile)
{
    // The help page is read from the source tree, so the test checks the page that is shipped.
    QFile page(QStringLiteral(TALLIX_SOURCE_DIR "/resources/help/event-scripts.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // Each example is an h3 holding one word, the event name, followed by a pre block. The lazy
    // match stops at the first closing pre, and the option lets it span lines.
    static const QRegularExpression example(QStringLiteral("<h3>(\\w+)</h3>\\s*<pre>(.*?)</pre>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QList<ScriptRecord> records;
    QStringList names;
    for (auto it = example.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString source = m.captured(2);
        // The page's entities are undone. "&amp;" is done last, so a written "&amp;lt;" becomes
        // "&lt;" and not "<".
        source.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        records << ScriptRecord{m.captured(1), source};
        names << m.captured(1);
    }
    // The page must hold exactly these seven examples, in this order.
    EXPECT_EQ(names, (QStringList{QStringLiteral("SessionStart"), QStringLiteral("SessionStop"), QStringLiteral("PollStart"),
                                  QStringLiteral("PollEnd"), QStringLiteral("SessionProgress"), QStringLiteral("PollProgress"),
                                  QStringLiteral("instructorVote")}));
    writeScripts(records);
    // A compile error would show a message box, which fails the test.
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // The script is fetched, and compiled on the way, without being triggered, so no example
        // runs.
        EventScript *script = EventScripts::eventInstance(name, QStringList());
        ASSERT_NE(script, nullptr);
        EXPECT_TRUE(script->compiled());
    }
}

TEST_F(EventScriptsTest, NothingOfASourceRunsWhenItIsCompiled)
{
    // Each source tries to close the function it is placed in and run at
    // once; none may run, each is a compile error, and the event keeps its
    // built-in action.
    const char *sources[] = {
        "}; FileWrite('escaped', 'x'); const z = function () {",
        "}; FileWrite('escaped', 'x'); function z() {",
        "}\n}; FileWrite('escaped', 'x'); (function () {\n{",
        "FileWrite('escaped', 'x') }); (function () {",
    };
    int n = 0;
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        DialogUtils::ScriptedPresenter presenter;
        presenter.expectMessage();
        // A fresh event name for each case, so no compiled script is taken from the cache.
        const QString event = QStringLiteral("Escape%1").arg(++n);
        writeScripts({{event, QString::fromLatin1(source)}});
        EXPECT_FALSE(TriggeredEvent(event, {}, 0));
        EventScript *script = ScriptEngine::cachedScript(event);
        ASSERT_NE(script, nullptr);
        EXPECT_TRUE(script->compileError);
        // Every attempt fails to compile, with the same error number as an ordinary syntax error.
        EXPECT_TRUE(script->resultMessage.startsWith(QStringLiteral("Compile error 5 on line ")))
            << script->resultMessage.toStdString();
        EXPECT_EQ(presenter.shown().size(), 1);
        // The escaped FileWrite never ran, in any case.
        EXPECT_FALSE(QFileInfo::exists(sandbox(QStringLiteral("escaped"))));
    }
}

TEST_F(EventScriptsTest, ReportedLinesAreTheScriptsOwn)
{
    const struct
    {
        const char *source;
        const char *message; // the start of the result message
        bool compileError;
    } cases[] = {
        {"var a = 1;\nvar b = 2;\nthrow new Error('three')", "Runtime error on line 3 ", false},
        {"var a = 1;\nvar b = 2;\nthrow new Error('three')\n", "Runtime error on line 3 ", false},
        {"var a = 1;\n\nthrow 'plain text';\nvar d = 4;", "Runtime error on line 3 ", false},
        {"var a = 1;\nif (a) {", "Compile error 5 on line 2 ", true},
        {"var a = 1;\nif (a) {\n", "Compile error 5 on line 2 ", true},
        {"var a = 1;\nvar = ;\nvar c = 3;", "Compile error 5 on line 2 ", true},
        {"var s = 'open", "Compile error 5 on line 1 ", true},
        {"var a = 1;\n}", "Compile error 5 on line 2 ", true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        DialogUtils::ScriptedPresenter presenter;
        // Only the cases that fail to compile show a box, so only they announce one.
        if (c.compileError)
            presenter.expectMessage();
        const QString event = QStringLiteral("Lines%1").arg(++n);
        writeScripts({{event, QString::fromLatin1(c.source)}});
        // A run-time error still counts as a run, and a compile error does not.
        EXPECT_EQ(TriggeredEvent(event, {}, 0), !c.compileError);
        EventScript *script = ScriptEngine::cachedScript(event);
        ASSERT_NE(script, nullptr);
        EXPECT_TRUE(script->resultMessage.startsWith(QString::fromLatin1(c.message))) << script->resultMessage.toStdString();
    }
}

// A compile is held to the same two bounds as a run, and its report names
// the one that stopped it. The clock moves a second each time the watchdog
// looks, so every look after the start finds a bound passed.
TEST_F(EventScriptsTest, ACompileStoppedByABoundNamesIt)
{
    const struct
    {
        int limitMs;
        int budgetMs;
        const char *message;
    } cases[] = {
        {500, 120000, "preparing the script took more than 500 ms and was stopped"},
        {5000, 500, "preparing the script took more than 500 ms, the most a script's whole run may take, and was stopped"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // The count of clock readings is shared and atomic, so the clock the engine keeps and the
        // test count the same readings.
        auto looks = std::make_shared<std::atomic<int>>(0);
        const Watchdog::Clock::time_point start = Watchdog::Clock::now();
        // Each reading is one second after the one before. The first is the start, and every later
        // reading has passed either bound.
        ScriptEngine::setClock([looks, start] { return start + std::chrono::seconds(looks->fetch_add(1)); });
        // Case 1: a 500 ms limit trips at the first later reading while the two-minute budget does
        // not. Case 2: the 5000 ms limit holds at one second, but the 500 ms budget does not, and
        // the message names the budget.
        ScriptEngine::setRunLimit(std::chrono::milliseconds(c.limitMs));
        ScriptEngine::setRunBudget(std::chrono::milliseconds(c.budgetMs));
        DialogUtils::ScriptedPresenter presenter;
        presenter.expectMessage();
        const QString event = QStringLiteral("Bound%1").arg(++n);
        writeScripts({{event, QStringLiteral("FileWrite('ran', 'x')")}});
        EXPECT_FALSE(TriggeredEvent(event, {}, 0));
        EventScript *script = ScriptEngine::cachedScript(event);
        ASSERT_NE(script, nullptr);
        EXPECT_TRUE(script->compileError);
        EXPECT_EQ(script->resultMessage, QStringLiteral("Compile error 1 on line 0 message : ") + QLatin1String(c.message));
        EXPECT_FALSE(QFileInfo::exists(sandbox(QStringLiteral("ran"))));
    }
    // An empty function puts the engine's own clock back for later tests.
    ScriptEngine::setClock({});
}

TEST_F(EventScriptsTest, ARunThatKeepsWaitingIsStoppedAtItsBudget)
{
    // Every command gives the run its limit back; the budget counts all.
    useStillClock();
    // A 300 ms budget. The loop would keep calling ExecuteCommand for 20 seconds of Date.now time.
    ScriptEngine::setRunBudget(std::chrono::milliseconds(300));
    writeScripts({{QStringLiteral("PollStart"),
                   QStringLiteral("FileWrite('x', 'before');\nvar out = {};\nvar start = Date.now();\n"
                                  "while (Date.now() - start < 20000) ExecuteCommand('true', out);\n"
                                  "FileWrite('x', ' to its end');")}});
    // The clock moves 300 ms once "before" is written, so the budget is passed while the loop
    // runs.
    const std::jthread budget = moveClockWhen([this] { return sandboxBytes(QStringLiteral("x")) == "before"; },
                                              std::chrono::milliseconds(300));
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("PollStart"), {}, 0));
    EventScript *script = ScriptEngine::cachedScript(QStringLiteral("PollStart"));
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->runtimeError);
    EXPECT_EQ(script->resultMessage, QStringLiteral("Runtime error on line 0 exception message : the script took more "
                                                    "than 300 ms in all, waiting included, and was stopped"));
    // The run was stopped before the line that writes " to its end".
    EXPECT_EQ(sandboxBytes(QStringLiteral("x")), QByteArray("before"));
}

TEST_F(EventScriptsTest, AScriptStoppedAgainAndAgainIsSwitchedOffAndTheInstructorIsToldOnce)
{
    useStillClock();
    // A 50 ms run limit, the same amount the clock moves each time below.
    ScriptEngine::setRunLimit(std::chrono::milliseconds(50));
    DialogUtils::ScriptedPresenter presenter;
    presenter.expectMessage();
    writeScripts({{QStringLiteral("PollProgress"), QStringLiteral("FileWrite('runs', 'x');\nwhile (true) {}")},
                  {QStringLiteral("Idle"), QStringLiteral("FileWrite('idle', 'x')")}});
    // The script is stopped once in each pass of this loop, as many times as it takes to switch it
    // off.
    for (int stop = 1; stop <= EventScript::StopsBeforeSwitchOff; ++stop) {
        SCOPED_TRACE(stop);
        // The clock moves 50 ms only once this run's FileWrite has made the file stop bytes long,
        // that is, once this run has reached its loop.
        const std::jthread limit
            = moveClockWhen([this, stop] { return sandboxBytes(QStringLiteral("runs")).size() == stop; },
                            std::chrono::milliseconds(50));
        EXPECT_TRUE(TriggeredEvent(QStringLiteral("PollProgress"), {}, 0));
        // No box for the earlier stops. Exactly one comes with the stop that switches the script
        // off.
        EXPECT_EQ(presenter.shown().size(), stop == EventScript::StopsBeforeSwitchOff ? 1 : 0);
    }
    ASSERT_EQ(presenter.shown().size(), 1);
    const QString told = presenter.shown().at(0).alert.message;
    EXPECT_TRUE(told.contains(QStringLiteral("\"PollProgress\""))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("switched it off"))) << told.toStdString();
    // 50 ms is given to the instructor as 0.05 seconds.
    EXPECT_TRUE(told.contains(QStringLiteral("more than 0.05 seconds without waiting"))) << told.toStdString();

    // Off for the rest of the run: nothing runs, nothing more is shown, and
    // the event reports that no script ran.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(TriggeredEvent(QStringLiteral("PollProgress"), {}, 0));
    // One "x" per stopped run and none from the three triggers after the switch-off.
    EXPECT_EQ(sandboxBytes(QStringLiteral("runs")), QByteArray(EventScript::StopsBeforeSwitchOff, 'x'));
    EXPECT_EQ(presenter.shown().size(), 1);
    // The log names the switched-off script.
    EXPECT_TRUE(actions().join(u'\n').contains(QStringLiteral("PollProgress script: switched off")));
    // The other events' scripts run on.
    EXPECT_TRUE(TriggeredEvent(QStringLiteral("Idle"), {}, 0));
    EXPECT_EQ(sandboxBytes(QStringLiteral("idle")), QByteArray("x"));
}

TEST_F(EventScriptsTest, PressesWhileTheInstructorVoteScriptWaitsRunAfterItInOrder)
{
    writeScripts({{QStringLiteral("instructorVote"),
                   QStringLiteral("FileWrite('x', 'in ' + receivedVote() + ' ');\nShowMsg('wait');\n"
                                  "FileWrite('x', 'out ' + receivedVote() + ' ');")}});
    // Each press gives the button's letter as receivedVote and a remote's id as votingRemote, with
    // no minimum interval.
    const auto press = [](const char *letter) {
        return TriggeredEvent(QStringLiteral("instructorVote"),
                              {QStringLiteral("receivedVote"), QString::fromLatin1(letter), QStringLiteral("votingRemote"),
                               QStringLiteral("12ABCD74")},
                              0);
    };
    struct Presses final : DialogUtils::Presenter
    {
        std::function<bool(const char *)> press;
        QList<bool> handled;
        int shown = 0;
        // Only the first box, A's, presses B and C. The later boxes, from B's and C's runs, press
        // nothing.
        void plainMessage(const QString &) override
        {
            // The instructor presses twice more while the first press's
            // script shows its message.
            if (++shown == 1)
                handled << press("B") << press("C");
        }
    } presses;
    presses.press = press;
    Seam<DialogUtils::Presenter>::Scoped scoped(&presses);
    // A's script writes "in A", then waits in ShowMsg, where B and C are pressed.
    EXPECT_TRUE(press("A"));
    // Both presses were taken by the script (so the remote's own action
    // never runs for them), each after the one before, with its own button.
    EXPECT_EQ(presses.handled, (QList<bool>{true, true}));
    // Each run sees its own button before and after its wait, and B and C run in the order
    // pressed.
    EXPECT_EQ(sandboxBytes(QStringLiteral("x")), QByteArray("in A out A in B out B in C out C "));
    // Three boxes, one from each run.
    EXPECT_EQ(presses.shown, 3);
}

TEST_F(EventScriptsTest, TheHelpPageStatesTheLimitsTheProgramKeeps)
{
    QFile page(QStringLiteral(TALLIX_SOURCE_DIR "/resources/help/event-scripts.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // Runs of whitespace are collapsed, so the page's line breaks do not split the texts searched
    // for.
    const QString html = QString::fromUtf8(page.readAll()).simplified();
    // English formatting groups thousands with commas, for the longer character counts.
    const QLocale english(QLocale::English);
    const QString limits[] = {
        QStringLiteral("<td>running without waiting</td><td>%1 seconds")
            .arg(ScriptEngine::DefaultRunLimit.count() / 1000),
        QStringLiteral("<td>one run in all, waiting included</td><td>%1 minutes")
            .arg(ScriptEngine::DefaultRunBudget.count() / 60000),
        QStringLiteral("<td>stops of one event's script</td><td>%1,").arg(EventScript::StopsBeforeSwitchOff),
        QStringLiteral("a script that waits</td><td>%1;").arg(EventScripts::MaxWaitingTriggers),
        QStringLiteral("<td><code>ExecuteCommand</code></td><td>%1 seconds").arg(ScriptShells::CommandTimeLimit / 1000),
        QStringLiteral("<td><code>QueueCommand</code> at closing</td><td>%1 seconds").arg(ScriptShells::QueueGraceAtExit / 1000),
        QStringLiteral("<td><code>HTTPRequest</code></td><td>%1 seconds per attempt, at most %2 retries")
            .arg(HttpRequest::AttemptTimeLimit / 1000)
            .arg(HttpRequest::MaxRetries),
        QStringLiteral("%1 redirects").arg(HttpRequest::MaxRedirects),
        QStringLiteral("<td><code>QueueCommand</code> queues</td><td>%1 running at once").arg(ScriptShells::MaxQueues),
        QStringLiteral("<td><code>HTTPRequest</code> reply</td><td>%1 MB").arg(HttpRequest::MaxBodyBytes / (1024 * 1024)),
        QStringLiteral("<code>Scripts.plist</code></td><td>%1 MB;").arg(EventScripts::MaxScriptsFileBytes >> 20),
        QStringLiteral("<td>a table's file</td><td>%1 MB;").arg(ScriptTables::MaxFileBytes >> 20),
        QStringLiteral("<td><code>FileRead</code></td><td>%1 MB from the offset").arg(Sandbox::MaxReadBytes >> 20),
        QStringLiteral("or more than %1 MB from the offset to the end").arg(Sandbox::MaxReadBytes >> 20),
        QStringLiteral("<td><code>env(key, texts...)</code></td><td>%1 characters")
            .arg(english.toString(qlonglong(ScriptContext::MaxEnvLength))),
        QStringLiteral("resolved</td><td>%1 characters").arg(english.toString(qlonglong(ScriptTables::MaxValueLength))),
        QStringLiteral("<td>the whole Environment table with its references resolved</td><td>%1 characters")
            .arg(english.toString(qlonglong(ScriptTables::MaxTableLength))),
    };
    // On failure the missing text is printed, so it can be found on the page.
    for (const QString &limit : limits)
        EXPECT_TRUE(html.contains(limit)) << limit.toStdString();
}
