// Every call of the scripts' interface, made from a real JavaScript script:
// its result as the script sees it (as JSON) and what it did to the program,
// the settings, the sandbox and the seams.
#include "scriptingfixture.h"

#include "voting/votedispatcher.h"
#include "scripting/eventscripts.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

// Adds nothing of its own: folder, seams, run(), eval() and actions() all come from ScriptingTest.
class ScriptContextTest : public ScriptingTest
{
};

// The cases run in order as separate scripts but share settings, tables, sandbox files and
// recorded key posts, so later cases build on earlier ones: the saveTable case writes the 'cy' row
// set just before it, and the FileDelete case removes the new.txt written by the case above.
TEST_F(ScriptContextTest, EveryCallFromAScript)
{
    // instructorRemote() returns this value, and it sends ProcessVote('#12ABCD74', ...) down the
    // instructor path further on.
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#12ABCD74"));
    // BIN refers to ROOT through $ROOT, so env('BIN') gives "/opt/app/bin". GREET holds the
    // placeholders @1 and @2, which env fills from its extra arguments.
    writeSandbox(QStringLiteral("Environment.csv"),
                 "\"ROOT\",\"/opt/app\"\r\n\"BIN\",\"$ROOT/bin\"\r\n\"GREET\",\"Hi @1 and @2\"\r\n");
    writeSandbox(QStringLiteral("abc.txt"), "abcdef");
    // One row holds a bare number and one a quoted text, so tableValue returns 12 as a number and
    // "late" as a string.
    writeSandbox(QStringLiteral("Scores.csv"), "\"ann\",12\r\n\"bo\",\"late\"\r\n");

    const struct
    {
        const char *script; // sets globalThis.result
        const char *json;   // the result as JSON
        // Runs after the script has finished. It is empty where the JSON result already shows
        // everything.
        std::function<void()> check;
    } cases[] = {
        // The event and its properties.
        {"globalThis.result = [receivedVote(), votingRemote(), questionID()]", R"(["","",""])", {}},
        {"globalThis.result = scriptName().startsWith('Case')", "true", {}},
        {"globalThis.result = sessionID() === '' ? 'none' : 'set'", R"("set")", {}},
        {"setProps({x: 1, y: 'two'}); globalThis.result = /\"x\",1\t\"y\",\"two\"\t$/.test(scriptPropsString())", "true", {}},
        // Settings.
        {"globalThis.result = settingsValue('NotSet', 7)", "7", {}},
        {"setSettingsValue('CourseName', 'Biology 101'); globalThis.result = [settingsValue('coursename', ''), courseName()]",
         R"(["Biology 101","Biology 101"])",
         [] { EXPECT_EQ(Preferences::PrefsText(QStringLiteral("CourseName"), {}), QStringLiteral("Biology 101")); }},
        {"globalThis.result = instructorRemote()", R"("#12ABCD74")", {}},
        {"setTableValue('settings', 'ShowGrid', true); globalThis.result = tableValue('SETTINGS', 'showgrid', false)", "true",
         [] { EXPECT_TRUE(Preferences::PrefsBool(QStringLiteral("ShowGrid"), false)); }},
        // Tables.
        {"globalThis.result = [tableValue('Scores', 'ANN'), tableValue('Scores', 'bo'), tableValue('Scores', 'cy'), "
         "tableValue('Scores', 'cy', 0)]",
         R"([12,"late","",0])", {}},
        {"setTableValue(' Scores ', 'cy', 3.5); globalThis.result = [tableValue('scores', 'cy'), tableString('Scores')]",
         R"([3.5,"\"ann\",12\t\"bo\",\"late\"\t\"cy\",3.5\t"])", {}},
        {"saveTable('Scores'); globalThis.result = FileRead('Scores.csv')", R"("\"ann\",12\r\n\"bo\",\"late\"\r\n\"cy\",3.5\r\n")",
         {}},
        {"setTableValue('Scores', 'dee', 1); revertTableData('Scores'); globalThis.result = tableValue('Scores', 'dee', 'gone')",
         R"("gone")", {}},
        // The environment.
        {"globalThis.result = [env('BIN'), tableValue('Environment', 'bin'), tableValue('', 'BIN'), env('GREET', 'Ann', 'Bo'), "
         "env('GREET')]",
         R"(["/opt/app/bin","/opt/app/bin","/opt/app/bin","Hi Ann and Bo","Hi @1 and @2"])", {}},
        {"setEnv('TOKEN', 's3cret'); saveEnv(); globalThis.result = env('TOKEN')", R"("s3cret")",
         [this] {
             // After saveEnv the file holds the new key, and BIN is written with its reference
             // already expanded: "$ROOT/bin" becomes "/opt/app/bin".
             EXPECT_TRUE(sandboxBytes(QStringLiteral("Environment.csv")).contains("\"TOKEN\",\"s3cret\"\r\n"));
             EXPECT_TRUE(sandboxBytes(QStringLiteral("Environment.csv")).contains("\"BIN\",\"/opt/app/bin\"\r\n"));
         }},
        {"globalThis.result = /^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$/.test(timestamp())", "true", {}},
        // Sandbox files and the debug log.
        {"globalThis.result = [FileRead('abc.txt'), FileRead('abc.txt', 2), FileRead('abc.txt', 6), FileSize('abc.txt')]",
         R"(["abcdef","cdef","",6])", {}},
        {"FileWrite('new.txt', 'x'); FileWrite('new.txt', 'x'); FileWriteLine('new.txt', 'y'); "
         "globalThis.result = [FileRead('new.txt'), FileSize('new.txt')]",
         R"(["xxy\n",4])", {}},
        {"FileDelete('new.txt'); FileDelete('never.txt'); globalThis.result = [FileSize('new.txt'), FileRead('new.txt')]",
         R"([0,""])", [this] { EXPECT_FALSE(QFileInfo::exists(sandbox(QStringLiteral("new.txt")))); }},
        {"DebugLog(-1, 'hidden'); DebugLog(0, 'zero'); DebugLog('one')", "undefined",
         [this] {
             // The log ends with a newline, so the split leaves an empty last entry. That puts
             // "one" at size-2 and "zero" at size-3.
             const QStringList lines = QString::fromUtf8(sandboxBytes(QStringLiteral("debug.log"))).split(u'\n');
             ASSERT_GE(lines.size(), 2);
             // Level 0 is still written, as a timestamp, a tab and the text with nothing else.
             EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tzero$"))
                             .match(lines.at(lines.size() - 3))
                             .hasMatch());
             EXPECT_TRUE(lines.at(lines.size() - 2).endsWith(QStringLiteral("\tone")));
             // A level below 0 leaves no line at all.
             EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("hidden")));
         }},
        // Texts.
        {"globalThis.result = [EndOfLine(), splitLines('a\\rb\\nc\\r\\nd'), splitStr('a,b,,c', ','), splitStr('abc', ''), "
         "splitStr('aXbxc', 'x')]",
         R"(["\n",["a","b","c","d"],["a","b","","c"],["a","b","c"],["aXb","c"]])", {}},
        {"globalThis.result = EncodeURLPart('a b&c=d/\u00e9')", R"("a%20b%26c%3Dd%2F%C3%A9")", {}},
        // Actions.
        {"KeyTap(124); KeyPress(123); KeyRelease(123)", "undefined",
         [this] {
             // KeyTap posts a down and then an up, while KeyPress and KeyRelease post one each.
             EXPECT_EQ(m_keys.posted, (QStringList{QStringLiteral("0 124 down"), QStringLiteral("0 124 up"),
                                                   QStringLiteral("0 123 down"), QStringLiteral("0 123 up")}));
             // Cleared so the ProcessVote case below sees only its own posts.
             m_keys.posted.clear();
         }},
        {"ProcessInstructorVote('b'); ProcessInstructorVote('F'); ProcessInstructorVote('')", "undefined",
         [this] {
             // Of the three calls, only one push to the bar results. The 'F' and empty votes add
             // nothing.
             EXPECT_EQ(m_bar.pushed, QStringList{QStringLiteral("graph 0")});
             m_bar.pushed.clear();
         }},
        {"ProcessVote('#12ABCD74', 'C')", "undefined",
         [this] {
             // The instructor's remote, from a script: straight to its action.
             EXPECT_EQ(m_keys.posted, (QStringList{QStringLiteral("0 124 down"), QStringLiteral("0 124 up")}));
             // Cleared so the recorder starts empty again for the cases after this one.
             m_keys.posted.clear();
         }},
        {"var out = {}; var status = ExecuteCommand('printf \"%s-%s\" one two', out); globalThis.result = [status, out.value]",
         R"([0,"one-two"])", {}},
        {"var out = {value: 'old'}; globalThis.result = [ExecuteCommand('echo failing >&2; exit 3', out), out.value]",
         R"([3,"failing\n"])", {}},
    };
    // Counted so the end confirms the loop went through every case. A failing ASSERT inside a
    // check returns only from that lambda.
    int n = 0;
    for (const auto &c : cases) {
        // Each failure is labelled with the script that caused it.
        SCOPED_TRACE(c.script);
        // run() gives "undefined" when the script sets no result, as in the action cases.
        EXPECT_EQ(run(QString::fromUtf8(c.script)), QString::fromUtf8(c.json));
        if (c.check)
            c.check();
        ++n;
    }
    EXPECT_EQ(n, int(std::size(cases)));
    // No call failed on the way.
    for (const QString &line : actions())
        EXPECT_FALSE(line.contains(QStringLiteral("Runtime error"))) << line.toStdString();
}

// A text of a single paragraph gets a fixed heading ending in "Message" and a blank line in front
// of it. A text that already has a blank line is shown as it stands.
TEST_F(ScriptContextTest, ShowMsgGivesAOneParagraphTextAHeading)
{
    DialogUtils::ScriptedPresenter presenter;
    // One expectation for each of the two ShowMsg calls in the script.
    presenter.expectMessage();
    presenter.expectMessage();
    run(QStringLiteral("ShowMsg('Slides are ready'); ShowMsg('Heading' + EndOfLine() + EndOfLine() + 'body')"));
    ASSERT_EQ(presenter.shown().size(), 2);
    EXPECT_EQ(presenter.shown().at(0).kind, DialogUtils::ScriptedPresenter::Shown::Plain);
    EXPECT_EQ(presenter.shown().at(0).alert.message, QStringLiteral("Tallix Message\n\nSlides are ready"));
    EXPECT_EQ(presenter.shown().at(1).alert.message, QStringLiteral("Heading\n\nbody"));
}

TEST_F(ScriptContextTest, SessionIdIsTheCurrentSessions)
{
    // sessionID() returns this lecture ID, which eval shows as a JSON string.
    const QString id = Voting::CurrentSession(true)->lectureID();
    EXPECT_EQ(eval(QStringLiteral("sessionID()")), QStringLiteral("\"%1\"").arg(id));
}

// Extra arguments fall to the overload with the most parameters: a fourth tableValue argument is
// ignored. Since GREETING is unset, env gives "" however many texts follow.
TEST_F(ScriptContextTest, OverloadsAreChosenByTheNumberOfArguments)
{
    // Written again because each TEST_F starts with its own fresh folder.
    writeSandbox(QStringLiteral("abc.txt"), "abcdef");
    const struct
    {
        const char *call;
        const char *json; // what the chosen overload gives
    } cases[] = {
        {"tableValue('T', 'k')", R"("")"},              // (table, key): the empty default
        {"tableValue('T', 'k', 'dflt')", R"("dflt")"},  // (table, key, default)
        {"tableValue('T', 'k', 'dflt', 'extra')", R"("dflt")"},
        {"FileRead('abc.txt')", R"("abcdef")"},         // (name): from the start
        {"FileRead('abc.txt', 4)", R"("ef")"},          // (name, offset)
        {"env('GREETING')", R"("")"},
        {"env('GREETING', 'a', 'b', 'c', 'd')", R"("")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(QString::fromLatin1(c.call)), QString::fromLatin1(c.json));
    }

    // DebugLog(text) writes at level 1; DebugLog(level, text) with a level
    // below 0 writes nothing: only the one-argument call leaves a line.
    run(QStringLiteral("DebugLog('one argument'); DebugLog(-1, 'two arguments')"));
    const QString log = QString::fromUtf8(sandboxBytes(QStringLiteral("debug.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("\tone argument\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("two arguments")));

    // Too few arguments is the script's run-time error, with the choices.
    for (const char *call : {"tableValue('T')", "FileRead()", "DebugLog()", "HTTPRequest()"}) {
        SCOPED_TRACE(call);
        // Empties the action ring so that last() is this call's error and not one from before.
        LogFileUtils::resetForTesting();
        run(QString::fromLatin1(call));
        // A fatal failure here ends the whole test, not just this call.
        ASSERT_FALSE(actions().isEmpty());
        EXPECT_TRUE(actions().last().contains(QStringLiteral("Unable to determine callable overload")))
            << actions().last().toStdString();
    }
}

// The key holds @1, and argument n holds "@(n+1)@(n+1)", so each level doubles the number of
// references. With i up to 22, @22 is never replaced, and 2^21 copies of the three-character "@22"
// go far past the bound.
TEST_F(ScriptContextTest, EnvExpansionIsBounded)
{
    // Each text holds the next reference twice: the value doubles with
    // every replacement.
    const QString doubling = QStringLiteral(
        "setEnv('K', '@1'); var a = ['K'];\nfor (var i = 2; i <= 22; i++) a.push('@' + i + '@' + i);\n");
    // The bound surfaces as a RangeError that the script can catch, naming the key and the limit.
    EXPECT_EQ(run(doubling + QStringLiteral("try { globalThis.result = env.apply(null, a).length; } catch (e) { "
                                            "globalThis.result = e.name + ': ' + e.message; }")),
              QStringLiteral("\"RangeError: env: \\\"K\\\" with the texts given would be longer than 1048576 "
                             "characters\""));
    // Up to the bound, the value is what it always was.
    EXPECT_EQ(run(QStringLiteral("setEnv('K', '@1'); var a = ['K'];\nfor (var i = 2; i <= 12; i++) a.push('@' + i + "
                                 "'@' + i);\na.push('x');\nglobalThis.result = env.apply(null, a).length;")),
              QStringLiteral("2048"));
}

// A ProcessVote made for the instructor remote from inside instructorVote goes straight to that
// vote's action, so the script does not run again.
TEST_F(ScriptContextTest, ProcessVoteFromTheInstructorsOwnScriptDoesNotRaiseItAgain)
{
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#12ABCD74"));
    writeScripts({{QStringLiteral("instructorVote"),
                   QStringLiteral("FileWriteLine('votes', votingRemote() + ' ' + receivedVote());\n"
                                  "if (receivedVote() === 'D') ProcessVote(votingRemote(), 'C');")}});
    // A press of the instructor's remote runs the script instead of the
    // remote's own action.
    Voting::ProcessVote(0x12ABCD, 4, false);
    TestEnv::finishStep();
    EXPECT_EQ(sandboxBytes(QStringLiteral("votes")), QByteArray("12ABCD74 D\n"));
    // The script's vote went straight to the action of C (a right arrow),
    // not to the script again.
    EXPECT_EQ(m_keys.posted, (QStringList{QStringLiteral("0 124 down"), QStringLiteral("0 124 up")}));
}

// The script fails to compile, and its error is shown as a message. The press of vote 2 then still
// gets the remote's own action, the results graph.
TEST_F(ScriptContextTest, ABrokenInstructorScriptLeavesTheRemoteItsOwnActions)
{
    DialogUtils::ScriptedPresenter presenter;
    presenter.expectMessage(); // the compile error
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#12ABCD74"));
    // The missing closing parenthesis makes the source fail to compile.
    writeScripts({{QStringLiteral("instructorVote"), QStringLiteral("KeyTap(124")}});
    Voting::ProcessVote(0x12ABCD, 2, false);
    TestEnv::finishStep();
    EXPECT_EQ(m_bar.pushed, QStringList{QStringLiteral("graph 0")});
}

// While A's script waits in ShowMsg, a press of B is held back. B's script then runs after A's,
// and B's own action never runs. That gives "AABB": A's script writes A on both sides of its
// message, then B's does the same.
TEST_F(ScriptContextTest, ASecondPressWhileTheInstructorScriptWaitsNeverRunsTheRemotesOwnAction)
{
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#12ABCD74"));
    writeScripts({{QStringLiteral("instructorVote"),
                   QStringLiteral("FileWrite('x', receivedVote());\nShowMsg('wait');\nFileWrite('x', receivedVote());")}});
    struct SecondPress final : DialogUtils::Presenter
    {
        int shown = 0;
        // Only the first message, from A's script, makes the nested press. The second, from B's
        // script, is only counted.
        void plainMessage(const QString &) override
        {
            // B, pressed while the script for A shows its message.
            if (++shown == 1) {
                Voting::ProcessVote(0x12ABCD, 2, false);
                TestEnv::finishStep();
            }
        }
    } secondPress;
    // Puts secondPress in place of the fixture's presenter until the end of the test.
    Seam<DialogUtils::Presenter>::Scoped scoped(&secondPress);
    Voting::ProcessVote(0x12ABCD, 1, false);
    TestEnv::finishStep();
    EXPECT_EQ(sandboxBytes(QStringLiteral("x")), QByteArray("AABB"));
    EXPECT_EQ(secondPress.shown, 2);
    // B's own action (the results graph) never ran.
    EXPECT_TRUE(m_bar.pushed.isEmpty()) << m_bar.pushed.join(u',').toStdString();
}

// Votes from a script for remotes other than the instructor's go into the running poll. IDs are
// accepted with or without '#', a lowercase 'b' counts as choice 2, and 'E' counts as choice 5.
TEST_F(ScriptContextTest, AStudentVoteFromAScriptIsRecordedDuringAQuestion)
{
    auto poll = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QString());
    // The poll is started so that the votes land in a running question.
    poll->start();
    run(QStringLiteral("ProcessVote('#0F0F0F00', 'b'); ProcessVote('0A0B0C', 'E')"));
    EXPECT_EQ(poll->uniqueVoteCount(), 2);
    EXPECT_EQ(poll->voteCount(2), 1);
    EXPECT_EQ(poll->voteCount(5), 1);
}
