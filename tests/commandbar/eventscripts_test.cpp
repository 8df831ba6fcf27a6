// The program's own event scripts, wired as the program wires them, driven
// through the windows and the simulated base: each event the program raises
// runs its script with its properties, and the demo course's scripts keep
// their table and log through two questions.
#include "barfixture.h"

#include "commandbar/frmcommand.h"
#include "scripting/eventscripts.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "shell/frmwelcome.h"
#include "shell/main/wiring.h"
#include "widgetpart.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "uikit/covalbutton.h"

#include <QFile>

// Bar fixture whose event scripts run on the program's own script runner rather than on whatever
// the base fixture leaves.
class EventScriptsBarTest : public BarTest
{
protected:
    void SetUp() override
    {
        BarTest::SetUp();
        // Set after `BarTest::SetUp`, so this runner is the one in place when each test starts.
        Seam<ScriptEventRunner>::set(&EventScripts::runner());
    }
    // Reads `Sandbox/<name>` as lines. A trailing newline makes `split` give an empty last item,
    // which is dropped: "a\nb\n" gives {"a", "b"}, and an empty file gives {}.
    QStringList sandboxLines(const QString &name) const
    {
        QStringList lines = QString::fromUtf8(readFile(QStringLiteral("Sandbox/") + name)).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

TEST_F(EventScriptsBarTest, EachEventTheProgramRaisesRunsItsScript)
{
    // The same script goes under all eight events. It writes the event's name, then remote and
    // vote joined by '/', then whether there is a session, so an event without a vote writes "/",
    // as in "SessionStart / session".
    QByteArray plist = "<plist><dict>";
    for (const char *event : {"SessionStart", "SessionStop", "PollStart", "PollEnd", "SessionProgress", "PollProgress",
                              "Idle", "instructorVote"}) {
        plist += QByteArray("<key>") + event + "</key><dict><key>enabled</key><true/><key>Source</key><string>"
                 + "FileWriteLine('events.txt', scriptName() + ' ' + [votingRemote(), receivedVote()].join('/') + ' '"
                   " + (sessionID() === '' ? 'no session' : 'session'))</string></dict>";
    }
    plist += "</dict></plist>";
    writeFile(QStringLiteral("Scripts.plist"), plist);
    // Presses from the normalised ID of 0x00BEEF count as the instructor's, which raises
    // instructorVote.
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), ZizozevChecksum::normalisedRemoteID(0x00BEEF));

    openWithStartWindow();
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    pump();         // SessionProgress, then PollProgress (remotes are being assigned)
    play();         // PollStart
    m_ticks.advance(60);
    pump();         // PollProgress (a question runs)
    play();         // PollEnd
    // The instructor's press goes to its script, which handles it: no
    // question starts. (The pump asks for votes, then reads them.)
    m_sim->press(0x00BEEF, 1);
    m_ticks.advance(18000);
    pump();
    EXPECT_FALSE(AppState::InQuestion());
    EXPECT_EQ(m_bar->currentMode(), frmCommand::Mode::Idle);
    m_app->Event_Close(); // SessionStop

    // The log holds the normalised ID without its first character, and answer 1 appears as A.
    const QString instructor = ZizozevChecksum::normalisedRemoteID(0x00BEEF).mid(1);
    // SessionProgress and PollProgress come back after PollEnd from the pump that follows the
    // instructor's press.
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
                  QStringLiteral("instructorVote %1/A session").arg(instructor),
                  QStringLiteral("SessionStop / session"),
              }));
}

TEST_F(EventScriptsBarTest, IdleRunsWhenNothingElseDoes)
{
    // The Idle script appends one 'x' on each run.
    writeFile(QStringLiteral("Scripts.plist"),
              "<plist><dict><key>Idle</key><dict><key>enabled</key><true/><key>Source</key>"
              "<string>FileWrite('idle.txt', 'x')</string></dict></dict></plist>");
    openBar();
    pump();
    m_ticks.advance(59);
    pump();
    m_ticks.advance(1);
    pump();
    // Of the three pumps, exactly two run Idle, so the file ends as "xx".
    EXPECT_EQ(readFile(QStringLiteral("Sandbox/idle.txt")), QByteArray("xx"));
}

TEST_F(EventScriptsBarTest, TheDemoCoursesScriptsFollowTheQuestions)
{
    // The demo course's own scripts are copied from the source tree by string-literal
    // concatenation with `TALLIX_SOURCE_DIR`.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TALLIX_SOURCE_DIR "/demo/course/Scripts.plist"),
                            path(QStringLiteral("Scripts.plist"))));
    writeFile(QStringLiteral("QuestionList.csv"), "Which planet is closest to the Sun?,A\r\n");

    openWithStartWindow();
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    // Four plays: question 1 starts, ends, then question 2 starts and ends, as the expected log
    // shows. One vote is pressed and pumped during question 1.
    play();
    m_sim->press(0x12ABCD, 1);
    pump();
    play();
    play();
    play();
    m_app->Event_Close();

    const QString id = Voting::CurrentSession(false)->lectureID();
    QStringList texts;
    // Each log line keeps only what follows its first tab, so "x\tquestion 1 started" becomes
    // "question 1 started".
    for (const QString &line : sandboxLines(QStringLiteral("ClassLog.txt")))
        texts << line.section(u'\t', 1);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("session %1 started").arg(id), QStringLiteral("question 1 started"),
                                  QStringLiteral("question 1 ended"), QStringLiteral("question 2 started"),
                                  QStringLiteral("question 2 ended"), QStringLiteral("Tallix closed")}));

    const QString table = QString::fromUtf8(readFile(QStringLiteral("Sandbox/QuestionLog.csv")));
    // Only the prefix up to the opening quote of "last question started" is checked, since the
    // value after it is not fixed by the test.
    EXPECT_TRUE(table.startsWith(QStringLiteral("\"questions asked\",2\r\n\"session\",\"%1\"\r\n\"last question started\",\"")
                                     .arg(id)))
        << table.toStdString();
    EXPECT_TRUE(table.contains(QStringLiteral("\r\n\"last question ended\",\""))) << table.toStdString();
    // No box may have been shown by any script or step of the class.
    EXPECT_TRUE(m_presenter->shown().isEmpty());
}
