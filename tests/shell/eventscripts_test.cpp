// The program's own event scripts, wired as the program wires them, driven
// through the windows and the simulated base: each event the program raises
// runs its script with its properties, and the demo course's scripts keep
// their table and log through a question.
#include "shellfixture.h"

#include "commandbar/frmcommand.h"
#include "scripting/eventscripts.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "shell/frmassign.h"
#include "shell/frmwelcome.h"
#include "support/preferences.h"
#include "support/ticks.h"
#include "support/zizozevchecksum.h"
#include "uikit/clickcanvas.h"
#include "uikit/covalbutton.h"

#include <QDir>
#include <QFile>

// Fixture for tests that drive the windows while the program's own script runner handles the
// events, with time under test control.
class EventScriptsShellTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The base setup runs first; the seam then points at the program's EventScripts runner, so
        // each event the windows raise runs a real script from the sandbox's Scripts.plist.
        Seam<ScriptEventRunner>::set(&EventScripts::runner());
    }
    QByteArray sandboxFile(const QString &name) const { return readFile(QStringLiteral("Sandbox/") + name); }
    QStringList sandboxLines(const QString &name) const
    {
        QStringList lines = QString::fromUtf8(sandboxFile(name)).split(u'\n');
        // A file ending in a newline would otherwise give a trailing empty entry, so the list
        // holds exactly one entry per written line.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Fake clock starting at 100000; advance() moves time so that the following pump() delivers
    // whatever became due.
    Ticks::FakeTicks m_ticks{100000};
};

TEST_F(EventScriptsShellTest, EachEventTheProgramRaisesRunsItsScript)
{
    const char *events[] = {"SessionStart", "SessionStop",   "PollStart", "PollEnd",
                            "SessionProgress", "PollProgress", "Idle",      "instructorVote"};
    // Every event gets the same enabled script, which writes its script name, votingRemote() and
    // receivedVote() joined by '/', and whether a session ID exists. Outside an instructor vote
    // both values are empty, which gives the bare "/" in the expected lines.
    QByteArray plist = "<plist><dict>";
    for (const char *event : events) {
        plist += QByteArray("<key>") + event + "</key><dict><key>enabled</key><true/><key>Source</key><string>"
                 + "FileWriteLine('events.txt', scriptName() + ' ' + [votingRemote(), receivedVote()].join('/') + ' '"
                   " + (sessionID() === '' ? 'no session' : 'session'))</string></dict>";
    }
    plist += "</dict></plist>";
    writeFile(QStringLiteral("Scripts.plist"), plist);
    // Registers remote 0x00BEEF as the instructor's remote, so its press raises instructorVote
    // instead of counting as an answer.
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), ZizozevChecksum::normalisedRemoteID(0x00BEEF));

    frmAssign::instance();
    frmWelcome::instance()->clkStart->Push();
    frmCommand *bar = frmCommand::existing();
    ASSERT_NE(bar, nullptr);
    pump(); // SessionProgress, then PollProgress (remotes are being assigned)
    // The first push starts a poll (PollStart). After 60 ticks and a pump (PollProgress), the
    // second push ends it (PollEnd and SessionProgress).
    bar->clkPlay->push();
    m_ticks.advance(60);
    pump();
    bar->clkPlay->push();
    // The instructor's press goes to its script, which handles it: no
    // question starts.
    m_sim->press(0x00BEEF, 1);
    m_ticks.advance(18000);
    pump();
    EXPECT_FALSE(AppState::InQuestion());
    m_app->Event_Close();

    // Order is checked exactly. The instructor line carries the remote shown as 00BEEF plus the
    // last two characters of its normalised ID, and button 1 read as A.
    EXPECT_EQ(sandboxLines(QStringLiteral("events.txt")),
              (QStringList{
                  QStringLiteral("SessionStart / session"),
                  QStringLiteral("SessionProgress / session"),
                  QStringLiteral("PollProgress / session"),
                  QStringLiteral("PollStart / session"),
                  QStringLiteral("PollProgress / session"),
                  QStringLiteral("PollEnd / session"),
                  QStringLiteral("SessionProgress / session"),
                  QStringLiteral("PollProgress / session"),
                  QStringLiteral("instructorVote 00BEEF%1/A session")
                      .arg(ZizozevChecksum::normalisedRemoteID(0x00BEEF).right(2)),
                  QStringLiteral("SessionStop / session"),
              }));
}

TEST_F(EventScriptsShellTest, TheDemoCoursesScriptsFollowAQuestion)
{
    // The demo course's own Scripts.plist replaces any sandbox script table.
    QFile::copy(QStringLiteral(TALLIX_SOURCE_DIR "/demo/course/Scripts.plist"), path(QStringLiteral("Scripts.plist")));
    writeFile(QStringLiteral("QuestionList.csv"), "Which planet is closest to the Sun?,A\r\n");

    frmAssign::instance();
    frmWelcome::instance()->clkStart->Push();
    frmCommand *bar = frmCommand::existing();
    // Play pushes alternate start and end: question 1 with one answer from 0x12ABCD, then question
    // 2 with none. This gives two started/ended pairs and "questions asked",2.
    bar->clkPlay->push();
    m_sim->press(0x12ABCD, 1);
    pump();
    bar->clkPlay->push();
    bar->clkPlay->push();
    bar->clkPlay->push();
    m_app->Event_Close();

    const QString id = Voting::CurrentSession(false)->lectureID();
    const QString log = QString::fromUtf8(sandboxFile(QStringLiteral("ClassLog.txt")));
    const QStringList lines = sandboxLines(QStringLiteral("ClassLog.txt"));
    QStringList texts;
    for (const QString &line : lines)
        texts << line.section(u'\t', 1);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("session %1 started").arg(id), QStringLiteral("question 1 started"),
                                  QStringLiteral("question 1 ended"), QStringLiteral("question 2 started"),
                                  QStringLiteral("question 2 ended"), QStringLiteral("Tallix closed")}))
        << log.toStdString();

    const QString table = QString::fromUtf8(sandboxFile(QStringLiteral("QuestionLog.csv")));
    // Only a prefix is compared because the value after "last question started" is not fixed by
    // the test.
    EXPECT_TRUE(table.startsWith(QStringLiteral("\"questions asked\",2\r\n\"session\",\"%1\"\r\n\"last question started\",\"")
                                     .arg(id)))
        << table.toStdString();
    // The ended row follows a CRLF, which shows it sits on its own line of the table.
    EXPECT_TRUE(table.contains(QStringLiteral("\r\n\"last question ended\",\""))) << table.toStdString();
    // Nothing went wrong on the way.
    EXPECT_TRUE(m_presenter->shown().isEmpty());
}
