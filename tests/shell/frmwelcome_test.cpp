#include "shellfixture.h"

#include "voting/votedispatcher.h"
#include "commandbar/frmcommand.h"
#include "settings/frmprefs.h"
#include "shell/frmwelcome.h"
#include "shell/main/wiring.h"
#include "testenv.h"
#include "widgetpart.h"
#include "webvoting/modgeneralfunctions.h"
#include "session/appstate.h"
#include "session/courselock.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/remotetranslation.h"
#include "session/sessionfolder.h"
#include "voting/chartpictures.h"
#include "session/modgeneralfunctions.h"
#include "support/appinfo.h"
#include "support/preferences.h"
#include "support/gui/winalertpanel.h"
#include "support/seam.h"
#include "uikit/clickcanvas.h"
#include "uikit/covalbutton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QCursor>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScreen>

#include <functional>

#include <unistd.h>

// Records the payloads of the web sessions asked for; with `opens`, each
// start leaves a web session open until `open` is cleared.
class RecordingWebSessions final : public WebSessionStarter
{
public:
    bool startSession(const QString &payload) override
    {
        sent << payload;
        open = opens;
        return opens;
    }
    bool sessionOpen() const override { return open; }
    QStringList sent;
    bool opens = false;
    bool open = false;
};

class FrmWelcomeTest : public ShellTest
{
protected:
    // The course system's export the roster check looks for is missing, so
    // each check at a session's start says so.
    void missingCourseExport() const
    {
        Preferences::PrefsSetValue(QStringLiteral("CMS"), QStringLiteral("D2L"));
    }
    // The roster checks at a session's start, by what they said.
    int rosterChecks() const
    {
        return int(shownMessages().filter(QStringLiteral("\"gradesexport.csv\"")).size());
    }
    // The welcome window as the session start leaves it: deleted once the
    // event loop has run.
    static bool welcomeGone()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return frmWelcome::existing() == nullptr;
    }
    // A class's road before this start: question 1 was saved in the course
    // folder; then its SessionData folder refused the save of question 2
    // (for root too: a file stood in its place), whose votes went to the
    // user's data folder; now the folder can be written again. Gives the
    // session's ID.
    QString keepTheSecondQuestion()
    {
        const QString sessions = SessionFolder::path();
        Lecture s{QString()};
        s.newPoll(QStringLiteral("Question 1"), QStringLiteral("A"));
        s.recordVote(1, QStringLiteral("#00A1B2C3"), 1.5, -1);
        EXPECT_TRUE(s.save());
        EXPECT_TRUE(QDir().rename(sessions, sessions + QStringLiteral(".aside")));
        QFile blocker(sessions);
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        s.newPoll(QStringLiteral("Question 2"), QStringLiteral("B"));
        s.recordVote(2, QStringLiteral("#00A1B2C3"), 2.5, -1);
        m_presenter->expectMessage();
        EXPECT_FALSE(s.save());
        EXPECT_TRUE(QFile::remove(sessions));
        EXPECT_TRUE(QDir().rename(sessions + QStringLiteral(".aside"), sessions));
        m_presenter->clear();
        return s.lectureID();
    }

    // A class that began while the SessionData folder of the course folder
    // `course` refused writes (for root too: a file stood in its place), so
    // its session's file never reached it: `questions` questions, with the
    // last one's chart, were kept outside it; then the folder can be
    // written again and Tallix quit. Gives the session's ID.
    QString keepQuestionsBeforeTheFirstSave(const QString &course, int questions)
    {
        EXPECT_TRUE(QDir().mkpath(course));
        AppInfo::setRootFolder(course);
        {
            QFile blocker(SessionFolder::path());
            EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        Lecture s{QString()};
        for (int n = 1; n <= questions; ++n) {
            s.newPoll(QStringLiteral("Question %1").arg(n), QStringLiteral("A"));
            s.recordVote(n, QStringLiteral("#00A1B2C3"), 1.5, -1);
            m_presenter->expectMessage();
            EXPECT_FALSE(s.save());
        }
        s.setChart(questions - 1, QByteArray("chart ") + QByteArray::number(questions));
        EXPECT_TRUE(QFile::remove(SessionFolder::path()));
        m_presenter->clear();
        return s.lectureID();
    }

    // Roll call closes, having bound `remote` to `student`, while the
    // course's SessionData folder refuses writes (for root too: a file
    // stands in its place): the bindings are kept outside the course
    // folder. Then the folder can be written again.
    void keepBindingWhileTheFolderRefuses(const QString &remote, const QString &student)
    {
        {
            QFile blocker(SessionFolder::path());
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        RemoteTranslation::updateRemote(remote, student);
        m_presenter->expectMessage();
        ASSERT_FALSE(RemoteTranslation::saveRemotes());
        ASSERT_TRUE(QFile::remove(SessionFolder::path()));
        m_presenter->clear();
    }
    // The program ended and started again on the course folder opened.
    static void newRun()
    {
        delete frmCommand::existing();
        Voting::SetCurrentSession(nullptr);
        AppState::state().SessionStarted = false;
        RemoteTranslation::resetForTests();
    }
};

TEST_F(FrmWelcomeTest, OpensCentredWithItsTiles)
{
    frmWelcome *w = Wiring::welcomeWindow();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(500, 500));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w->geometry().topLeft(), QPoint(screen.width() / 2 - 250, screen.height() / 2 - 250));
    EXPECT_FALSE(part<QTimer>(w, "tmrCheckSession")->isActive());
    EXPECT_FALSE(part<QLabel>(w, "StaticText1")->isVisibleTo(w));
    EXPECT_EQ(part<QLabel>(w, "StaticText1")->text(), QStringLiteral("Version ") + AppInfo::versionText());
    // Each activation names the program and its version in the title.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Welcome"));
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    ASSERT_TRUE(w->isActiveWindow());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tallix ") + AppInfo::versionText().toLower());
    EXPECT_EQ(part<ClickCanvas>(w, "clkLogo")->mode(), ClickCanvas::InertMode);
    // The Start button's circle covers the tiles' inner corners.
    EXPECT_TRUE(w->ovalContainsPoint(250, 250));
    EXPECT_TRUE(w->ovalContainsPoint(230, 230));
    EXPECT_FALSE(w->ovalContainsPoint(182, 182));
    EXPECT_FALSE(w->ovalContainsPoint(100, 100));
}

TEST_F(FrmWelcomeTest, StartWithoutABaseStaysAndRaisesNothing)
{
    m_sim->unplug();
    missingCourseExport();
    frmWelcome *w = Wiring::welcomeWindow();
    m_presenter->expectMessage();
    part<COvalButton>(w, "clkStart")->Push();
    EXPECT_EQ(m_presenter->messages(),
              QStringList{QStringLiteral("Not connected to Tallix\n\nCheck your USB connection to the base unit")});
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_FALSE(w->startClicked());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(rosterChecks(), 0);
    // Closing it afterwards quits.
    w->close();
    EXPECT_EQ(m_quits, 1);
}

TEST_F(FrmWelcomeTest, StartClosesTheWindowAndShowsTheBar)
{
    missingCourseExport();
    m_presenter->expectMessage();
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    EXPECT_EQ(m_events, QStringList{QStringLiteral("SessionStart")});
    EXPECT_EQ(rosterChecks(), 1);
    ASSERT_NE(frmCommand::existing(), nullptr);
    EXPECT_TRUE(frmCommand::existing()->isVisible());
    EXPECT_TRUE(welcomeGone());
    EXPECT_EQ(m_quits, 0);
    EXPECT_EQ(m_presenter->shown().size(), 1); // the roster check's, nothing else
    // A later use of the accessor makes a fresh window.
    EXPECT_FALSE(Wiring::welcomeWindow()->startClicked());
}

TEST_F(FrmWelcomeTest, StartClaimsTheSessionOnDiskAndSaysWhenTheFolderCannotBeWritten)
{
    // A folder that can be written: nothing is said, and the new session's
    // ID is taken on disk at once.
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    EXPECT_TRUE(m_presenter->shown().isEmpty());
    const auto session = Voting::CurrentSession(false);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(QFileInfo::exists(session->dataFile()));
    delete frmCommand::existing();
    Voting::SetCurrentSession(nullptr);

    // A session folder that cannot be made, for root too: a file holds its
    // name. The instructor is told why, and where the votes will go.
    QDir(SessionFolder::path()).removeRecursively();
    QFile blocker(SessionFolder::path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_presenter->expectMessage();
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    ASSERT_EQ(m_presenter->messages().size(), 1);
    const QString message = m_presenter->messages().first();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The course folder can't be written"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral(": it is a file, not a folder."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(SessionFolder::fallbackPath()))) << message.toStdString();
    // The session goes on.
    ASSERT_NE(frmCommand::existing(), nullptr);
    EXPECT_TRUE(frmCommand::existing()->isVisible());
    QFile::remove(SessionFolder::path());
}

TEST_F(FrmWelcomeTest, StartNamesThePlaceThatWillKeepTheVotesWhenTheCourseFolderCannotBeWritten)
{
    // The course's SessionData folder refuses, for root too: a file stands
    // in its place.
    QDir(SessionFolder::path()).removeRecursively();
    QFile blocker(SessionFolder::path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString dataFolder = SessionFolder::fallbackPath();
    // The user's data folder refuses too: a file where its "Tallix" folder
    // would be.
    const QString tallix = QFileInfo(QFileInfo(dataFolder).absolutePath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(tallix).absolutePath()));
    QFile dataBlocker(tallix);
    ASSERT_TRUE(dataBlocker.open(QIODevice::WriteOnly));
    dataBlocker.close();
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    const bool hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
    const struct Restore
    {
        QByteArray value;
        bool set;
        ~Restore() { set ? qputenv("TMPDIR", value) : qunsetenv("TMPDIR"); }
    } restore{oldTemporary, hadTemporary};

    const auto startTells = [this]() {
        m_presenter->clear();
        m_presenter->expectMessage();
        part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
        delete frmCommand::existing();
        Voting::SetCurrentSession(nullptr);
        return m_presenter->messages().value(0);
    };
    // The temporary folder takes them, in a folder of the user's alone.
    const QString temporary = QDir(dirPath()).filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    qputenv("TMPDIR", QFile::encodeName(temporary));
    QString message = startTells();
    EXPECT_TRUE(message.contains(QStringLiteral("You can still ask questions: until the course folder can be written "
                                                "again, their votes will be kept in ")
                                 + QDir::toNativeSeparators(temporary)
                                 + QStringLiteral("/Tallix-%1/SessionData/").arg(::geteuid())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral(", in the system's temporary folder, which a restart of the computer "
                                                "may empty, as ")
                                 + QDir::toNativeSeparators(dataFolder)))
        << message.toStdString();
    // With the course folder writable but its disk nearly full, a save that
    // no longer fits would go there too: the box says so the same way.
    QFile::remove(SessionFolder::path());
    {
        SessionFolder::FreeSpaceForTests room(2'000'000);
        message = startTells();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("Little room left for this session"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Tallix tells you when a save no longer fits, and keeps it instead in ")
                                 + QDir::toNativeSeparators(temporary)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral(", in the system's temporary folder, which a restart of the computer "
                                                "may empty, as ")))
        << message.toStdString();
    QDir(SessionFolder::path()).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Nowhere takes them: the instructor hears it before the class votes.
    qputenv("TMPDIR", QFile::encodeName(tallix));
    message = startTells();
    EXPECT_TRUE(message.contains(QStringLiteral("You can still ask questions, but no other place can keep their votes "
                                                "either (")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("until a save succeeds, they are only in Tallix's memory.")))
        << message.toStdString();
    QFile::remove(SessionFolder::path());
    QFile::remove(tallix);
}

TEST_F(FrmWelcomeTest, StartWithLittleRoomLeftSaysHowLittleAndSavesInTheCourseFolder)
{
    SessionFolder::FreeSpaceForTests room(2'000'000);
    m_presenter->expectMessage();
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    ASSERT_EQ(m_presenter->messages().size(), 1);
    const QString message = m_presenter->messages().first();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Little room left for this session\n\nTallix saves this session in ")
                                   + QDir::toNativeSeparators(SessionFolder::path())
                                   + QStringLiteral(", but the disk holding it has only ")
                                   + QLocale().formattedDataSize(2'000'000, 1, QLocale::DataSizeSIFormat)
                                   + QStringLiteral(" left.")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("can't"))) << message.toStdString();
    // The session goes to the course folder, as the message says.
    const auto session = Voting::CurrentSession(false);
    ASSERT_NE(session, nullptr);
    session->newPoll(QStringLiteral("Question 1"), QStringLiteral("A"));
    EXPECT_TRUE(session->save());
    EXPECT_EQ(Lecture(session->lectureID()).pollCount(), 1);
}

TEST_F(FrmWelcomeTest, ResumeGoesOnWithAllAKeptCopyHoldsAndSaysSo)
{
    const QString id = keepTheSecondQuestion();
    // Tallix starts again and the instructor resumes.
    m_presenter->expectMessage();
    part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
    ASSERT_EQ(m_presenter->messages().size(), 1);
    const QString message = m_presenter->messages().first();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Sessions kept outside the course folder\n\nSession ") + id))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Tallix has put it back into ")
                                 + QDir::toNativeSeparators(SessionFolder::path())))
        << message.toStdString();
    const auto current = Voting::CurrentSession(false);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->lectureID(), id);
    EXPECT_EQ(current->pollCount(), 2);
    EXPECT_TRUE(frmCommand::existing()->isVisible());
    // Question 3 joins both earlier ones in the course's file.
    current->newPoll(QStringLiteral("Question 3"), QStringLiteral("C"));
    current->recordVote(3, QStringLiteral("#00A1B2C3"), 3.5, -1);
    ASSERT_TRUE(current->save());
    EXPECT_EQ(Lecture(id).pollCount(), 3);
}

TEST_F(FrmWelcomeTest, StartBringsBackAKeptCopyThatHoldsMoreAndSaysSo)
{
    const QString id = keepTheSecondQuestion();
    m_presenter->expectMessage();
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    ASSERT_EQ(m_presenter->messages().size(), 1);
    EXPECT_TRUE(m_presenter->messages().first().contains(QStringLiteral("Tallix has put it back")))
        << m_presenter->messages().first().toStdString();
    EXPECT_EQ(Lecture(id).pollCount(), 2);
    // The new session is another one.
    ASSERT_NE(Voting::CurrentSession(false), nullptr);
    EXPECT_NE(Voting::CurrentSession(false)->lectureID(), id);
}

TEST_F(FrmWelcomeTest, ResumeWithoutStoredSessions)
{
    frmWelcome *w = Wiring::welcomeWindow();
    m_presenter->expectMessage();
    part<ClickCanvas>(w, "clkResume")->push();
    EXPECT_EQ(m_presenter->messages(),
              QStringList{QStringLiteral("Can't find previous log session data\n\nEnsure it is in the SessionData "
                                         "folder and named correctly (e.g. L1234567890.csv)")});
    EXPECT_EQ(Voting::CurrentSession(false), nullptr);
    EXPECT_EQ(frmCommand::existing(), nullptr);
    EXPECT_TRUE(w->isVisible());
}

// A class began while the course's SessionData folder refused writes (for
// root too: a file stood in its place), so its session's file never reached
// the course folder: its votes and a chart were kept outside it, and Tallix
// quit. The course's disk is then not there (the folder moved away) and
// another course is opened: Start and Resume tell where the votes wait and
// for which folder, and Return leaves them; Resume's "can't find" says where
// they wait. Taking them in is the other button. The course folder back
// under a new name on its own disk takes them back unasked.
TEST_F(FrmWelcomeTest, VotesKeptForACourseFolderGoneGoBackOnlyIntoItAndAnotherCourseLeavesThemByDefault)
{
    const QString course = QDir(dirPath()).filePath(QStringLiteral("course"));
    const QString id = keepQuestionsBeforeTheFirstSave(course, 2);
    const QString copy = QDir(SessionFolder::fallbackPath()).filePath(id + QStringLiteral(".csv"));
    ASSERT_TRUE(QFileInfo::exists(copy));
    const QString away = QDir(dirPath()).filePath(QStringLiteral("stick/course"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(away).absolutePath()));
    ASSERT_TRUE(QDir().rename(course, away));
    const QString other = QDir(dirPath()).filePath(QStringLiteral("other course"));
    ASSERT_TRUE(QDir().mkpath(other));
    AppInfo::setRootFolder(other);
    m_presenter->clear();
    const auto told = [&](const DialogUtils::ScriptedPresenter::Shown &shown) {
        EXPECT_EQ(shown.kind, DialogUtils::ScriptedPresenter::Shown::Alert);
        EXPECT_EQ(shown.alert.button1, QStringLiteral("Leave Them"));
        EXPECT_EQ(shown.alert.button2, QString());
        EXPECT_EQ(shown.alert.button3, QStringLiteral("Take Them In"));
        const QString &message = shown.alert.message;
        EXPECT_TRUE(message.contains(QStringLiteral("the course folder ") + QDir::toNativeSeparators(course)
                                     + QStringLiteral(" could not take: session ") + id
                                     + QStringLiteral(" (2 polls and 2 answers) in ") + QDir::toNativeSeparators(copy)
                                     + QStringLiteral(", with its chart pictures.")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Only if they belong to this course folder, ")
                                     + QDir::toNativeSeparators(other) + QStringLiteral(", take them in")))
            << message.toStdString();
    };
    const auto quitAndStartAgain = [this] {
        delete frmCommand::existing();
        Voting::SetCurrentSession(nullptr);
        AppState::state().SessionStarted = false;
        m_presenter->clear();
    };

    // Start in the other course: told, and Return leaves them.
    m_presenter->queueAnswer(1);
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    ASSERT_EQ(m_presenter->shown().size(), 1);
    told(m_presenter->shown().first());
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(QDir(other).filePath(QStringLiteral("SessionData/") + id + QStringLiteral(".csv"))));
    ASSERT_NE(frmCommand::existing(), nullptr);

    // Resume there, the box closed without a press: left too, and "can't
    // find" says where they wait and that they go back into their own
    // folder.
    quitAndStartAgain();
    m_presenter->queueAnswer(0);
    m_presenter->expectMessage();
    part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
    ASSERT_EQ(m_presenter->shown().size(), 2);
    told(m_presenter->shown().first());
    const QString cantFind = m_presenter->messages().last();
    EXPECT_TRUE(cantFind.startsWith(QStringLiteral("Can't find previous log session data"))) << cantFind.toStdString();
    EXPECT_TRUE(cantFind.contains(QStringLiteral("waits outside it: session %1 in %2, kept for %3. Tallix puts it back "
                                                 "by itself only into that folder, at its place or renamed or moved on "
                                                 "its own disk; moved to another disk or restored from a backup "
                                                 "elsewhere, it is another folder to Tallix. If this course folder is "
                                                 "that one, click Resume again and then Take Them In.")
                                      .arg(id, QDir::toNativeSeparators(copy), QDir::toNativeSeparators(course))))
        << cantFind.toStdString();
    EXPECT_EQ(frmCommand::existing(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(copy));

    // The course's own folder, back under a new name: Resume asks nothing
    // and goes on with both questions, whose file and chart are in it now.
    const QString renamed = QDir(dirPath()).filePath(QStringLiteral("course 2026"));
    ASSERT_TRUE(QDir().rename(away, renamed));
    AppInfo::setRootFolder(renamed);
    m_presenter->clear();
    m_presenter->expectMessage();
    part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
    ASSERT_EQ(m_presenter->shown().size(), 1);
    EXPECT_TRUE(m_presenter->messages().last().contains(QStringLiteral("Tallix has put it back into ")
                                                        + QDir::toNativeSeparators(SessionFolder::path())))
        << m_presenter->messages().last().toStdString();
    const auto current = Voting::CurrentSession(false);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->lectureID(), id);
    EXPECT_EQ(current->pollCount(), 2);
    QFile chart(SessionFolder::filePath(id + QStringLiteral("_C1.jpg")));
    ASSERT_TRUE(chart.open(QIODevice::ReadOnly));
    EXPECT_EQ(chart.readAll(), QByteArray("chart 2"));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(frmCommand::existing()->isVisible());
}

// Taking another course folder's kept votes in is the instructor's choice:
// the box's other button brings them into the course opened.
TEST_F(FrmWelcomeTest, VotesOfAnotherCourseFolderComeInOnlyWithTheOtherButton)
{
    const QString course = QDir(dirPath()).filePath(QStringLiteral("course"));
    const QString id = keepQuestionsBeforeTheFirstSave(course, 1);
    ASSERT_TRUE(QDir(course).removeRecursively());
    const QString other = QDir(dirPath()).filePath(QStringLiteral("other course"));
    ASSERT_TRUE(QDir().mkpath(other));
    AppInfo::setRootFolder(other);
    m_presenter->clear();
    m_presenter->queueAnswer(3);
    m_presenter->expectMessage();
    part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
    ASSERT_EQ(m_presenter->shown().size(), 2);
    EXPECT_EQ(m_presenter->shown().first().alert.button3, QStringLiteral("Take Them In"));
    EXPECT_TRUE(m_presenter->messages().last().contains(QStringLiteral("Tallix has put it back into ")
                                                        + QDir::toNativeSeparators(SessionFolder::path())))
        << m_presenter->messages().last().toStdString();
    const auto current = Voting::CurrentSession(false);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->lectureID(), id);
    EXPECT_EQ(current->pollCount(), 1);
}

// Answers the real alert boxes as they come up, in turn, each with the next
// of the acts given; a box no act was left for, or one an act left up, is
// closed and fails the test.
class AlertAnswers
{
public:
    explicit AlertAnswers(QList<std::function<void(QWidget *)>> acts)
        : m_acts(std::move(acts))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }
    ~AlertAnswers() { EXPECT_TRUE(m_acts.isEmpty()) << m_acts.size() << " boxes did not come up"; }
    // The headings of the boxes answered, in turn, and the text under each.
    QStringList headings;
    QStringList bodies;

private:
    void answer()
    {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        const auto *heading = box->findChild<QLabel *>(QStringLiteral("lblMessage1"));
        headings << (heading ? heading->text() : box->metaObject()->className());
        const auto *body = box->findChild<QLabel *>(QStringLiteral("lblMessage2"));
        bodies << (body ? body->text() : QString());
        if (m_acts.isEmpty()) {
            ADD_FAILURE() << "a box no one expected: " << headings.last().toStdString();
            box->close();
            return;
        }
        m_acts.takeFirst()(box);
        if (box->isVisible()) {
            ADD_FAILURE() << "the box stayed up: " << headings.last().toStdString();
            box->close();
        }
    }

    QList<std::function<void(QWidget *)>> m_acts;
    QTimer m_timer;
};

void pressKeyOn(QWidget *box, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

void clickButton(QWidget *box, const QString &caption)
{
    for (QPushButton *button : box->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text() == caption) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
}

// The box that offers another course folder's kept votes, as the
// instructor meets it: Return, Escape and its close all leave them where
// they are, and the course opened gets nothing; only a click on "Take Them
// In" brings them in.
TEST_F(FrmWelcomeTest, EveryWayOutOfTheBoxOfAnotherCoursesVotesButItsTakeButtonLeavesThem)
{
    const QString course = QDir(dirPath()).filePath(QStringLiteral("course"));
    const QString id = keepQuestionsBeforeTheFirstSave(course, 1);
    const QString copy = QDir(SessionFolder::fallbackPath()).filePath(id + QStringLiteral(".csv"));
    ASSERT_TRUE(QDir(course).removeRecursively());
    const QString other = QDir(dirPath()).filePath(QStringLiteral("other course"));
    ASSERT_TRUE(QDir().mkpath(other));
    AppInfo::setRootFolder(other);
    const QString takenIn = QDir(other).filePath(QStringLiteral("SessionData/") + id + QStringLiteral(".csv"));
    DialogUtils::WidgetPresenter boxes;
    Seam<DialogUtils::Presenter>::Scoped real(&boxes);
    const QString offerHeading = QStringLiteral("Votes kept for another course folder");

    const struct
    {
        const char *way;
        std::function<void(QWidget *)> leave;
    } ways[] = {
        {"Return", [](QWidget *box) { pressKeyOn(box, Qt::Key_Return); }},
        {"Escape", [](QWidget *box) { pressKeyOn(box, Qt::Key_Escape); }},
        {"its close", [](QWidget *box) { box->close(); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        delete frmCommand::existing();
        Voting::SetCurrentSession(nullptr);
        AppState::state().SessionStarted = false;
        {
            AlertAnswers answers({w.leave});
            part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
            EXPECT_EQ(answers.headings, QStringList{offerHeading});
        }
        EXPECT_TRUE(QFileInfo::exists(copy));
        EXPECT_FALSE(QFileInfo::exists(takenIn));
        ASSERT_NE(Voting::CurrentSession(false), nullptr);
        EXPECT_NE(Voting::CurrentSession(false)->lectureID(), id);
    }

    // The deliberate click: they come in, and the instructor is told.
    delete frmCommand::existing();
    Voting::SetCurrentSession(nullptr);
    AppState::state().SessionStarted = false;
    {
        AlertAnswers answers({[](QWidget *box) { clickButton(box, QStringLiteral("Take Them In")); },
                              [](QWidget *box) { pressKeyOn(box, Qt::Key_Return); }});
        part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
        EXPECT_EQ(answers.headings,
                  (QStringList{offerHeading, QStringLiteral("Sessions kept outside the course folder")}));
    }
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(Lecture(id).pollCount(), 1);
    ASSERT_NE(Voting::CurrentSession(false), nullptr);
    EXPECT_EQ(Voting::CurrentSession(false)->lectureID(), id);
}

// A course folder whose votes and roll-call bindings were kept outside it
// comes back moved to another disk (copied whole, the original removed): a
// new place and a new identity, as a copy has. Start names both in the one
// box, and Return leaves both; the deliberate click on "Take Them In" at a
// Resume brings both in, and the next box says so.
TEST_F(FrmWelcomeTest, ACourseFolderMovedToAnotherDiskTakesInItsVotesAndBindingsWithTheOneClick)
{
    const QString course = QDir(dirPath()).filePath(QStringLiteral("course"));
    const QString id = keepQuestionsBeforeTheFirstSave(course, 1);
    ASSERT_NO_FATAL_FAILURE(keepBindingWhileTheFolderRefuses(QStringLiteral("#00000303"), QStringLiteral("s3")));
    const QString copy = QDir(SessionFolder::fallbackPath()).filePath(id + QStringLiteral(".csv"));
    const QString keptTable = QDir(SessionFolder::fallbackPath()).filePath(QStringLiteral("RemoteTranslation.csv"));
    ASSERT_TRUE(QFileInfo::exists(copy));
    ASSERT_TRUE(QFileInfo::exists(keptTable));
    const QString moved = QDir(dirPath()).filePath(QStringLiteral("other disk/course"));
    ASSERT_NO_FATAL_FAILURE(TestEnv::moveToAnotherDisk(course, moved));
    AppInfo::setRootFolder(moved);
    const QString table = QDir(moved).filePath(QStringLiteral("SessionData/RemoteTranslation.csv"));
    DialogUtils::WidgetPresenter boxes;
    Seam<DialogUtils::Presenter>::Scoped real(&boxes);
    const QString offerHeading = QStringLiteral("Votes and roll-call bindings kept for another course folder");

    newRun();
    {
        AlertAnswers answers({[](QWidget *box) { pressKeyOn(box, Qt::Key_Return); }});
        part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
        ASSERT_EQ(answers.headings, QStringList{offerHeading});
        const QString &offer = answers.bodies.first();
        EXPECT_TRUE(offer.contains(QStringLiteral("could not take: session ") + id + QStringLiteral(" (1 poll and 1 "
                                                                                              "answer) in ")
                                   + QDir::toNativeSeparators(copy)
                                   + QStringLiteral(", with its chart pictures; and the remotes it had bound to "
                                                    "students in roll call: 1 binding in ")
                                   + QDir::toNativeSeparators(keptTable)))
            << offer.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(keptTable));
    EXPECT_FALSE(QFileInfo::exists(table));
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000303")), QString());

    // Resume, the box left: this folder holds no session, and "can't find"
    // says where both wait and how this folder, if it is theirs, takes them.
    newRun();
    {
        AlertAnswers answers({[](QWidget *box) { pressKeyOn(box, Qt::Key_Return); },
                              [](QWidget *box) { pressKeyOn(box, Qt::Key_Return); }});
        part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
        ASSERT_EQ(answers.headings, (QStringList{offerHeading, QStringLiteral("Can't find previous log session data")}));
        const QString &cantFind = answers.bodies.last();
        EXPECT_TRUE(cantFind.contains(
            QStringLiteral("waits outside it: session %1 in %2 and the roll-call bindings (1 binding in %4), kept "
                           "for %3. Tallix puts it back by itself only into that folder, at its place or renamed "
                           "or moved on its own disk; moved to another disk or restored from a backup elsewhere, it is "
                           "another folder to Tallix. If this course folder is that one, click Resume again and then "
                           "Take Them In.")
                .arg(id, QDir::toNativeSeparators(copy), QDir::toNativeSeparators(course),
                     QDir::toNativeSeparators(keptTable))))
            << cantFind.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(keptTable));

    // As it says: Resume again, and the deliberate click.
    newRun();
    {
        AlertAnswers answers({[](QWidget *box) { clickButton(box, QStringLiteral("Take Them In")); },
                              [](QWidget *box) { pressKeyOn(box, Qt::Key_Return); }});
        part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
        ASSERT_EQ(answers.headings, (QStringList{offerHeading, QStringLiteral("Sessions kept outside the course folder")}));
        const QString &told = answers.bodies.last();
        EXPECT_TRUE(told.contains(QStringLiteral("Tallix has put it back into ")
                                  + QDir::toNativeSeparators(SessionFolder::path())))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("(1 binding) were kept in ") + QDir::toNativeSeparators(keptTable)
                                  + QStringLiteral(" when they could not be written into the course folder. Tallix "
                                                   "has put them back into ")
                                  + QDir::toNativeSeparators(table)))
            << told.toStdString();
    }
    QFile bindings(table);
    ASSERT_TRUE(bindings.open(QIODevice::ReadOnly));
    EXPECT_EQ(bindings.readAll(), QByteArray("#00000303,\"s3\"\r\n"));
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000303")), QStringLiteral("s3"));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(keptTable));
    ASSERT_NE(Voting::CurrentSession(false), nullptr);
    EXPECT_EQ(Voting::CurrentSession(false)->lectureID(), id);
    EXPECT_EQ(Voting::CurrentSession(false)->pollCount(), 1);
}

// The same folder, where roll call was run at its new place before the
// kept things were taken in: it bound the kept remote #17109295 to another
// student and the kept remote #00A1B2C3's student to another remote. The
// table made there stands: the click takes in the votes and none of those
// two bindings, the box names both and why, and the session resumed counts
// no student through two remotes.
TEST_F(FrmWelcomeTest, TakingInBindingsAfterRollCallAtTheNewPlaceLeavesOutAndNamesWhatItBoundOtherwise)
{
    const QString course = QDir(dirPath()).filePath(QStringLiteral("course"));
    const QString k = QStringLiteral("#17109295");
    const QString r1 = QStringLiteral("#00A1B2C3");
    const QString r2 = QStringLiteral("#00A1B2C4");
    ASSERT_TRUE(QDir().mkpath(course));
    AppInfo::setRootFolder(course);
    QString id;
    {
        QFile blocker(SessionFolder::path());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        Lecture s{QString()};
        s.newPoll(QStringLiteral("Question 1"), QStringLiteral("A"));
        for (const QString &remote : {k, r1, r2})
            s.recordVote(1, remote, 1.5, -1);
        m_presenter->expectMessage();
        EXPECT_FALSE(s.save());
        id = s.lectureID();
        ASSERT_TRUE(QFile::remove(SessionFolder::path()));
        m_presenter->clear();
    }
    ASSERT_NO_FATAL_FAILURE(keepBindingWhileTheFolderRefuses(k, QStringLiteral("S2001")));
    ASSERT_NO_FATAL_FAILURE(keepBindingWhileTheFolderRefuses(r1, QStringLiteral("S2010")));
    const QString keptTable = QDir(SessionFolder::fallbackPath()).filePath(QStringLiteral("RemoteTranslation.csv"));
    const QString moved = QDir(dirPath()).filePath(QStringLiteral("other disk/course"));
    ASSERT_NO_FATAL_FAILURE(TestEnv::moveToAnotherDisk(course, moved));
    AppInfo::setRootFolder(moved);
    const QString table = QDir(moved).filePath(QStringLiteral("SessionData/RemoteTranslation.csv"));
    // Roll call at the new place, the kept things left.
    newRun();
    RemoteTranslation::updateRemote(k, QStringLiteral("S2050"));
    RemoteTranslation::updateRemote(r2, QStringLiteral("S2010"));
    ASSERT_TRUE(RemoteTranslation::saveRemotes());
    const QByteArray madeThere = "#17109295,\"S2050\"\r\n#00A1B2C4,\"S2010\"\r\n";
    DialogUtils::WidgetPresenter boxes;
    Seam<DialogUtils::Presenter>::Scoped real(&boxes);

    newRun();
    {
        AlertAnswers answers({[](QWidget *box) { clickButton(box, QStringLiteral("Take Them In")); },
                              [](QWidget *box) { pressKeyOn(box, Qt::Key_Return); }});
        part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
        ASSERT_EQ(answers.headings,
                  (QStringList{QStringLiteral("Votes and roll-call bindings kept for another course folder"),
                               QStringLiteral("Sessions kept outside the course folder")}));
        const QString &told = answers.bodies.last();
        EXPECT_TRUE(told.contains(
            QStringLiteral("The remotes bound to students in roll call (2 bindings) were kept in %1 when they could "
                           "not be written into the course folder. The course's table changed after they were kept, "
                           "and what it holds stands. Tallix has put none of them back into %2. It left out 2, whose "
                           "remotes or students the table binds otherwise: #17109295 to S2001 (the course's table "
                           "binds #17109295 to S2050); #00A1B2C3 to S2010 (the course's table binds S2010 to "
                           "#00A1B2C4).")
                .arg(QDir::toNativeSeparators(keptTable), QDir::toNativeSeparators(table))))
            << told.toStdString();
    }
    QFile bindings(table);
    ASSERT_TRUE(bindings.open(QIODevice::ReadOnly));
    EXPECT_EQ(bindings.readAll(), madeThere);
    EXPECT_FALSE(QFileInfo::exists(keptTable));
    ASSERT_NE(Voting::CurrentSession(false), nullptr);
    EXPECT_EQ(Voting::CurrentSession(false)->lectureID(), id);
    EXPECT_EQ(Voting::CurrentSession(false)->remoteForStudent(QStringLiteral("S2010")), r2);
    EXPECT_EQ(Voting::CurrentSession(false)->studentForRemote(r1), QString());
}

// Roll-call bindings kept for a course folder that is gone, with no votes
// waiting for it: Start and Resume of the folder come back from another
// disk name them (where they wait, for which folder, how they go back) in a
// message; nothing is asked and nothing moves. Resume's "can't find" then
// comes as always.
TEST_F(FrmWelcomeTest, BindingsAloneKeptForAFolderGoneAreNamedByStartAndResumeAndStayWhereTheyAre)
{
    const QString course = QDir(dirPath()).filePath(QStringLiteral("course"));
    ASSERT_TRUE(QDir().mkpath(course));
    AppInfo::setRootFolder(course);
    ASSERT_NO_FATAL_FAILURE(keepBindingWhileTheFolderRefuses(QStringLiteral("#00000303"), QStringLiteral("s3")));
    const QString keptTable = QDir(SessionFolder::fallbackPath()).filePath(QStringLiteral("RemoteTranslation.csv"));
    ASSERT_TRUE(QFileInfo::exists(keptTable));
    const QString moved = QDir(dirPath()).filePath(QStringLiteral("other disk/course"));
    ASSERT_NO_FATAL_FAILURE(TestEnv::moveToAnotherDisk(course, moved));
    AppInfo::setRootFolder(moved);
    DialogUtils::WidgetPresenter boxes;
    Seam<DialogUtils::Presenter>::Scoped real(&boxes);
    const QString heading = QStringLiteral("Roll-call bindings kept for another course folder");
    const QString named = QStringLiteral("Tallix keeps roll-call bindings that the course folder %1 could not take: the "
                                         "remotes it had bound to students, 1 binding in %2.")
                              .arg(QDir::toNativeSeparators(course), QDir::toNativeSeparators(keptTable));
    const QString putBack = QStringLiteral("put it back at %1 and open it there").arg(QDir::toNativeSeparators(course));

    const struct
    {
        const char *way;
        std::function<void()> press;
        QStringList boxes;
    } ways[] = {
        {"Start", [] { part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push(); }, {heading}},
        {"Resume", [] { part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push(); },
         {heading, QStringLiteral("Can't find previous log session data")}},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        newRun();
        {
            QList<std::function<void(QWidget *)>> returns;
            for (qsizetype i = 0; i < w.boxes.size(); ++i)
                returns << [](QWidget *box) { pressKeyOn(box, Qt::Key_Return); };
            AlertAnswers answers(returns);
            w.press();
            ASSERT_EQ(answers.headings, w.boxes);
            const QString &told = answers.bodies.first();
            EXPECT_TRUE(told.startsWith(named)) << told.toStdString();
            EXPECT_TRUE(told.contains(putBack)) << told.toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(keptTable));
        EXPECT_FALSE(QFileInfo::exists(QDir(moved).filePath(QStringLiteral("SessionData/RemoteTranslation.csv"))));
        EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000303")), QString());
    }
}

// A save cut by a kill leaves its temporary beside the session's files.
// While this copy holds the course folder's lock, those of the session
// files an ended run left go at Start, however young; nothing else does.
TEST_F(FrmWelcomeTest, StartRemovesTheTemporariesOfSavesAnEndedRunLeft)
{
    const QString id = QStringLiteral("L2603141005");
    {
        Lecture s(id);
        s.newPoll(QStringLiteral("Question 1"), QStringLiteral("A"));
        s.recordVote(1, QStringLiteral("#00A1B2C3"), 1.5, -1);
        ASSERT_TRUE(s.save());
    }
    const QString sessions = SessionFolder::path();
    const auto leave = [&sessions](const QString &name) {
        QFile f(QDir(sessions).filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write("a save cut short") > 0;
    };
    const QStringList ended = {id + QStringLiteral(".csv.Ab3xYz"), id + QStringLiteral(".raw.q1W2e3")};
    // The temporary of a session whose file holds no save yet (its first
    // save was cut), of a picture, of no file of the session's, and a link
    // in a temporary's name, which leads to a file elsewhere.
    QStringList stay = {QStringLiteral("L2603141006.csv.Cd4eFg"), id + QStringLiteral("_C0.jpg.a1b2c3"),
                        QStringLiteral("notes.csv.Ab3xYz"), id + QStringLiteral(".csv.Lk5678")};
    {
        QFile claimed(QDir(sessions).filePath(QStringLiteral("L2603141006.csv")));
        ASSERT_TRUE(claimed.open(QIODevice::WriteOnly));
    }
    for (const QString &name : ended + stay.mid(0, 3))
        ASSERT_TRUE(leave(name)) << name.toStdString();
    ASSERT_TRUE(writeFile(QStringLiteral("elsewhere.txt"), "elsewhere\n").size() > 0);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere.txt")), QDir(sessions).filePath(stay.last())));

    // The lock an ended copy left is taken over; then this run's own save
    // begins, which is no ended run's.
    TestEnv::writeStaleLock(path(CourseLock::lockFileName()));
    CourseLock lock(dirPath());
    ASSERT_FALSE(lock.inUse());
    const QString ours = id + QStringLiteral(".csv.NoW999");
    ASSERT_TRUE(leave(ours));
    stay << ours;

    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    ASSERT_NE(frmCommand::existing(), nullptr);
    for (const QString &name : ended)
        EXPECT_FALSE(QFileInfo::exists(QDir(sessions).filePath(name))) << name.toStdString();
    for (const QString &name : stay)
        EXPECT_TRUE(QFileInfo(QDir(sessions).filePath(name)).isSymLink()
                    || QFileInfo::exists(QDir(sessions).filePath(name)))
            << name.toStdString();
    EXPECT_EQ(readFile(QStringLiteral("elsewhere.txt")), QByteArray("elsewhere\n"));
    EXPECT_EQ(Lecture(id).pollCount(), 1);
}

TEST_F(FrmWelcomeTest, ResumeMakesTheStoredSessionCurrentThenStarts)
{
    const auto stored = std::make_shared<Lecture>(QString());
    stored->newPoll(QStringLiteral("Warm-up"), QStringLiteral("C"));
    ASSERT_TRUE(stored->save());
    const QString id = stored->lectureID();
    Voting::SetCurrentSession(nullptr);

    part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
    const auto current = Voting::CurrentSession(false);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->lectureID(), id);
    EXPECT_EQ(current->pollCount(), 1);
    EXPECT_EQ(m_events, QStringList{QStringLiteral("SessionStart")});
    EXPECT_TRUE(frmCommand::existing()->isVisible());
}

TEST_F(FrmWelcomeTest, ResumeWithoutABaseKeepsTheStoredSessionCurrent)
{
    const auto stored = std::make_shared<Lecture>(QString());
    stored->newPoll(QStringLiteral("Warm-up"), QStringLiteral("C"));
    ASSERT_TRUE(stored->save());
    Voting::SetCurrentSession(nullptr);
    m_sim->unplug();

    frmWelcome *w = Wiring::welcomeWindow();
    m_presenter->expectMessage();
    part<ClickCanvas>(w, "clkResume")->push();
    ASSERT_NE(Voting::CurrentSession(false), nullptr);
    EXPECT_EQ(Voting::CurrentSession(false)->lectureID(), stored->lectureID());
    EXPECT_EQ(m_presenter->messages(),
              QStringList{QStringLiteral("Not connected to Tallix\n\nCheck your USB connection to the base unit")});
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_FALSE(w->startClicked());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(frmCommand::existing(), nullptr);
}

// The Retrieve Remote ID window's "Start Session…" opens this window at any
// time. Resume pressed while a question runs keeps the session open, so
// the question goes on and, once stopped, reaches the file with its votes
// and its chart picture; nothing hears of a second start.
TEST_F(FrmWelcomeTest, ResumeDuringAQuestionKeepsTheQuestionAndItsSession)
{
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    frmCommand *bar = frmCommand::existing();
    ASSERT_NE(bar, nullptr);
    const auto session = Voting::CurrentSession(false);
    const auto play = [bar] {
        bar->pressPlay(bar->visiblePage());
        TestEnv::finishStep();
    };
    play();
    m_sim->press(0x12ABCD, 2);
    pump();
    play();
    ASSERT_EQ(Lecture(session->lectureID()).pollCount(), 1);
    play();
    m_sim->press(0x3F0011, 4);
    pump();
    const auto second = session->poll(-1);
    ASSERT_TRUE(second && second->running());

    part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
    EXPECT_TRUE(welcomeGone());
    EXPECT_EQ(Voting::CurrentSession(false), session);
    EXPECT_TRUE(second->running());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(m_events.count(QStringLiteral("SessionStart")), 1);

    play();
    EXPECT_FALSE(second->running());
    Voting::finishChartPictures();
    const Lecture stored(session->lectureID());
    ASSERT_EQ(stored.pollCount(), 2);
    EXPECT_EQ(stored.poll(1)->uniqueVoteCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(SessionFolder::filePath(session->lectureID() + QStringLiteral("_C1.jpg"))));
}

// Start or Resume of the session already open in mid-class: the class goes
// on with it, and neither the scripts nor the browser-voting service hear
// of a second start.
TEST_F(FrmWelcomeTest, StartingOrResumingTheOpenSessionAgainStartsNothingTwice)
{
    RecordingWebSessions service;
    service.opens = true;
    Seam<WebSessionStarter>::Scoped registered(&service);
    writeFile(QStringLiteral("Web_Voting_Config.Xml"), "<config/>");
    Preferences::PrefsSetValue(QStringLiteral("EnableWebVoting"), QStringLiteral("TRUE"));
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    const auto session = Voting::CurrentSession(false);
    ASSERT_NE(session, nullptr);
    session->newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
    ASSERT_TRUE(session->save());

    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    EXPECT_TRUE(welcomeGone());
    part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
    EXPECT_TRUE(welcomeGone());
    EXPECT_EQ(Voting::CurrentSession(false), session);
    EXPECT_EQ(m_events.count(QStringLiteral("SessionStart")), 1);
    EXPECT_EQ(service.sent.size(), 1);
    EXPECT_TRUE(frmCommand::existing()->isVisible());
    // Closed in mid-class without a choice, the window goes; the class
    // goes on.
    Wiring::welcomeWindow()->close();
    EXPECT_TRUE(welcomeGone());
    EXPECT_EQ(m_quits, 0);

    // A web session the bar has stopped is opened anew by the next Start;
    // the scripts still hear of one start.
    service.open = false;
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    EXPECT_EQ(service.sent.size(), 2);
    EXPECT_EQ(m_events.count(QStringLiteral("SessionStart")), 1);
}

// Before its first question the session open holds nothing: Resume still
// takes up the most recent stored session (a Start pressed by mistake),
// and the class's start is told once.
TEST_F(FrmWelcomeTest, ResumeBeforeTheFirstQuestionStillTakesUpTheStoredSession)
{
    const auto stored = std::make_shared<Lecture>(QString());
    stored->newPoll(QStringLiteral("Warm-up"), QStringLiteral("C"));
    ASSERT_TRUE(stored->save());
    Voting::SetCurrentSession(nullptr);
    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    ASSERT_NE(Voting::CurrentSession(false)->lectureID(), stored->lectureID());

    part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
    EXPECT_TRUE(welcomeGone());
    EXPECT_EQ(Voting::CurrentSession(false)->lectureID(), stored->lectureID());
    EXPECT_EQ(Voting::CurrentSession(false)->pollCount(), 1);
    EXPECT_EQ(m_events.count(QStringLiteral("SessionStart")), 1);
}

TEST_F(FrmWelcomeTest, TilesTakeNoHoverLookUnderTheStartButton)
{
    frmWelcome *w = Wiring::welcomeWindow();
    const struct
    {
        const char *tile;
        QPoint at; // window coordinates
        bool hover;
    } rows[] = {
        {"clkRegister", {270, 230}, false}, {"clkRegister", {400, 100}, true},
        {"clkSettings", {230, 265}, false}, {"clkSettings", {100, 400}, true},
        {"clkResume", {270, 270}, false},   {"clkResume", {400, 400}, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.tile) + " " + std::to_string(row.at.x()) + "," + std::to_string(row.at.y()));
        auto *tile = w->findChild<ClickCanvas *>(QLatin1String(row.tile));
        ASSERT_NE(tile, nullptr);
        QCursor::setPos(w->mapToGlobal(row.at));
        ASSERT_EQ(w->mapFromGlobal(QCursor::pos()), row.at);
        const QPointF local = tile->mapFrom(w, row.at);
        QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(row.at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tile, &move);
        EXPECT_EQ(tile->mouseOver(), row.hover);
        EXPECT_EQ(tile->stateColor(), row.hover ? tile->hiliteColor() : tile->normalColor());
    }
}

TEST_F(FrmWelcomeTest, SessionStartPayload)
{
    EXPECT_EQ(frmWelcome::sessionStartPayload(QStringLiteral("  Bio 101 ")),
              QStringLiteral("<Session><Cd CourseName=\"Bio 101\" StartTime=\"000000\" EndTime=\"000000\" "
                             "UnivName =\"\" Zip=\"\" Enabled=\"True\"/></Session>"));
    // Escaped, so the payload stays well-formed whatever the name holds.
    EXPECT_EQ(frmWelcome::sessionStartPayload(QStringLiteral("A&B <\"x\">")),
              QStringLiteral("<Session><Cd CourseName=\"A&amp;B &lt;&quot;x&quot;&gt;\" StartTime=\"000000\" "
                             "EndTime=\"000000\" UnivName =\"\" Zip=\"\" Enabled=\"True\"/></Session>"));
}

TEST_F(FrmWelcomeTest, BrowserVotingSessionOpensOnlyWhenSwitchedOnAndConfigured)
{
    // The service refuses: the start goes on all the same.
    RecordingWebSessions service;
    Seam<WebSessionStarter>::Scoped registered(&service);
    QStringList &sent = service.sent;
    // The session's start takes the course's name from the settings.
    Preferences::PrefsSetValue(QStringLiteral("CourseName"), QStringLiteral("Bio 101"));
    const struct
    {
        QString setting;
        bool configFile;
        bool sends;
    } rows[] = {
        {QString(), true, false},
        {QStringLiteral("TRUE"), false, false},
        {QStringLiteral(" true "), true, true},
        {QStringLiteral("False"), true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting.toStdString());
        sent.clear();
        QFile::remove(path(QStringLiteral("Web_Voting_Config.Xml")));
        if (row.configFile)
            writeFile(QStringLiteral("Web_Voting_Config.Xml"), "<config/>");
        Preferences::PrefsSetValue(QStringLiteral("EnableWebVoting"), row.setting);
        // Each row is the first start of a run.
        AppState::state().SessionStarted = false;
        part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
        EXPECT_EQ(sent.size(), row.sends ? 1 : 0);
        if (row.sends) {
            EXPECT_EQ(sent.constFirst(), frmWelcome::sessionStartPayload(QStringLiteral("Bio 101")));
        }
        EXPECT_EQ(modGeneralFunctions::webState().strCurrentCourseName, QStringLiteral("Bio 101"));
        EXPECT_TRUE(welcomeGone());
    }
    EXPECT_EQ(m_quits, 0);
}

TEST_F(FrmWelcomeTest, SettingsWindowBringsTheWelcomeWindowBack)
{
    QPointer<frmWelcome> w = Wiring::welcomeWindow();
    part<ClickCanvas>(w, "clkSettings")->push();
    EXPECT_FALSE(w->isVisible());
    frmPrefs *settings = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *prefs = qobject_cast<frmPrefs *>(top); prefs && prefs->isVisible())
            settings = prefs;
    ASSERT_NE(settings, nullptr);
    settings->HandleButtonAction(frmPrefs::Cancel);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(m_quits, 0);
}

TEST_F(FrmWelcomeTest, ASettingsWindowOfTheWelcomeWindowBringsTheReminderBackForANewCodeOnly)
{
    QPointer<frmWelcome> w = Wiring::welcomeWindow();
    const auto visit = [&w](bool changeCode) {
        part<ClickCanvas>(w, "clkSettings")->push();
        frmPrefs *settings = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *prefs = qobject_cast<frmPrefs *>(top); prefs && prefs->isVisible())
                settings = prefs;
        ASSERT_NE(settings, nullptr);
        if (changeCode)
            settings->findChild<QRadioButton *>(QStringLiteral("optPref_6"))->click();
        settings->HandleButtonAction(frmPrefs::SetForSession);
        EXPECT_TRUE(w->isVisible());
    };
    Voting::state().ShouldWarn = false;
    visit(false);
    EXPECT_FALSE(Voting::state().ShouldWarn);
    visit(true);
    EXPECT_TRUE(Voting::state().ShouldWarn);
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("Frequency2"), QString()), QStringLiteral("B"));
}

TEST_F(FrmWelcomeTest, CourseLabel)
{
    // No course name: the course folder's name in brackets, never "[]";
    // the browser-voting course's name when there is one.
    const QString root = AppInfo::rootFolder();
    AppInfo::setRootFolder(path(QStringLiteral("Chemistry 2")));
    frmWelcome *w = Wiring::welcomeWindow();
    (void)w->grab(); // a repaint
    EXPECT_EQ(part<QLabel>(w, "lblCourse")->text(), QStringLiteral("[Chemistry 2]"));
    EXPECT_EQ(part<QLabel>(w, "lblCourse")->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0xFF));
    modGeneralFunctions::webState().strCurrentCourseName = QStringLiteral(" CHEM-2 ");
    (void)w->grab();
    EXPECT_EQ(part<QLabel>(w, "lblCourse")->text(), QStringLiteral("[CHEM-2]"));
    modGeneralFunctions::webState().strCurrentCourseName.clear();
    AppInfo::setRootFolder(root);
    delete w;

    Preferences::PrefsSetValue(QStringLiteral("CourseName"), QStringLiteral(" Biology 101 "));
    w = Wiring::welcomeWindow();
    (void)w->grab(); // a repaint
    EXPECT_EQ(part<QLabel>(w, "lblCourse")->text(), QStringLiteral("Biology 101"));
    // White on the logo tile, from the left.
    EXPECT_EQ(part<QLabel>(w, "lblCourse")->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_TRUE(part<QLabel>(w, "lblCourse")->alignment() & Qt::AlignLeft);
    EXPECT_EQ(part<QLabel>(w, "lblCourse")->font().pixelSize(), 16);

    // The name is the instructor's text, shown as written: no markup is
    // interpreted and no picture loaded.
    delete w;
    const QString markup = QStringLiteral("<img src=\"/etc/tallix.png\"><b>Bio</b> &amp; more");
    Preferences::PrefsSetValue(QStringLiteral("CourseName"), markup);
    w = Wiring::welcomeWindow();
    (void)w->grab();
    EXPECT_EQ(part<QLabel>(w, "lblCourse")->text(), markup);
    EXPECT_EQ(part<QLabel>(w, "lblCourse")->textFormat(), Qt::PlainText);

    // A name too long for one line at 16 is made smaller, but not below 10.
    QFont f = part<QLabel>(w, "lblCourse")->font();
    const QString shortName = QStringLiteral("[ Bio ]");
    EXPECT_EQ(frmWelcome::fittedTextSize(shortName, f, 236), 16);
    const QString longName = QStringLiteral("[ Introduction to Cellular and Molecular Biology ]");
    const int size = frmWelcome::fittedTextSize(longName, f, 236);
    EXPECT_LT(size, 16);
    EXPECT_GE(size, 10);
    f.setPixelSize(size);
    if (size > 10) {
        EXPECT_LE(QFontMetrics(f).horizontalAdvance(longName), 236 - 4);
    }
    EXPECT_EQ(frmWelcome::fittedTextSize(QString(400, QLatin1Char('W')), f, 236), 10);
}

TEST_F(FrmWelcomeTest, RegisterTileHidesTheWindow)
{
    frmWelcome *w = Wiring::welcomeWindow();
    part<ClickCanvas>(w, "clkRegister")->push();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(m_quits, 0);
}
