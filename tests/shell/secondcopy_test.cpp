// A second copy of the program on a course folder that a running copy
// holds: it is told which copy holds it and may quit; going on, it writes
// nothing into the folder: no session start or resume, no question, no
// settings, no script, no remote table at quit. A lock whose copy has ended
// is taken over.
#include "shellfixture.h"

#include "commandbar/frmcommand.h"
#include "settings/frmprefs.h"
#include "shell/frmwelcome.h"
#include "shell/main/wiring.h"
#include "widgetpart.h"
#include "session/courselock.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/remotetranslation.h"
#include "support/courseaccess.h"
#include "uikit/clickcanvas.h"
#include "uikit/covalbutton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>


namespace {

class SecondCopyTest : public ShellTest
{
protected:
    // Every entry of the course folder with its bytes, one text each.
    QStringList folderContents() const
    {
        QStringList entries;
        QDirIterator it(dirPath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            entries << file + QStringLiteral(": ")
                           + (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<folder>"));
        }
        entries.sort();
        return entries;
    }

    // A course folder in use: a session stored with its backup, and the
    // remote table.
    QString storeSession()
    {
        const auto stored = std::make_shared<Lecture>(QString());
        stored->newPoll(QStringLiteral("Warm-up"), QStringLiteral("C"));
        stored->recordVote(3, QStringLiteral("#00A1B2C3"), 1.5, -1);
        EXPECT_TRUE(stored->save());
        RemoteTranslation::updateRemote(QStringLiteral("#00A1B2C3"), QStringLiteral("student1"));
        EXPECT_TRUE(RemoteTranslation::saveRemotes());
        Voting::SetCurrentSession(nullptr);
        return stored->lectureID();
    }

    static frmPrefs *settingsWindow()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *prefs = qobject_cast<frmPrefs *>(top); prefs && prefs->isVisible())
                return prefs;
        }
        return nullptr;
    }

    QString lockFile() const { return QDir(dirPath()).filePath(CourseLock::lockFileName()); }
};

} // namespace

TEST_F(SecondCopyTest, WhileAnotherCopyHoldsTheFolderNothingIsWrittenIntoIt)
{
    storeSession();
    // The other copy, running.
    QLockFile other(lockFile());
    ASSERT_TRUE(other.tryLock(0));
    const QStringList before = folderContents();

    CourseLock lock(dirPath());
    ASSERT_TRUE(lock.inUse());
    // It names the copy that holds the folder, as the lock records it, and
    // says what to do.
    const QString told = lock.inUseMessage();
    EXPECT_TRUE(told.contains(QStringLiteral("process %1 on %2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QSysInfo::machineHostName())))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Quit the other copy"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("another course folder"))) << told.toStdString();

    // Start, resume, settings, and a question from the bar (as the
    // instructor's remote presses play): each refused with that message.
    frmWelcome *w = Wiring::welcomeWindow();
    const struct
    {
        const char *what;
        std::function<void()> attempt;
    } attempts[] = {
        {"start", [w] { part<COvalButton>(w, "clkStart")->Push(); }},
        {"resume", [w] { part<ClickCanvas>(w, "clkResume")->push(); }},
        {"settings", [w] { part<ClickCanvas>(w, "clkSettings")->push(); }},
        {"question", [] { Wiring::commandBar()->clkPlay_Action(); }},
    };
    for (const auto &a : attempts) {
        SCOPED_TRACE(a.what);
        m_presenter->clear();
        m_presenter->queueAnswer(1);
        a.attempt();
        ASSERT_EQ(shownMessages(), QStringList{told});
        EXPECT_EQ(m_presenter->shown().first().alert.button2, QStringLiteral("Quit"));
        EXPECT_EQ(Voting::CurrentSession(false), nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->startClicked());
        EXPECT_EQ(settingsWindow(), nullptr);
    }
    EXPECT_EQ(frmCommand::existing()->currentMode(), frmCommand::Mode::Idle);
    // No script runs for the course: its files and tables are the folder's.
    EXPECT_TRUE(m_events.isEmpty());

    // Quitting from the message, with a change to the remote table made in
    // this copy: the table stays as the folder holds it, and the instructor
    // is told the change was not saved.
    RemoteTranslation::updateRemote(QStringLiteral("#00D1E2F3"), QStringLiteral("student2"));
    m_presenter->clear();
    m_presenter->queueAnswer(2);
    part<COvalButton>(w, "clkStart")->Push();
    EXPECT_EQ(m_quits, 1);
    m_presenter->expectMessage();
    m_app->Event_Close();
    EXPECT_TRUE(shownMessages().last().startsWith(QStringLiteral("Roll call's bindings not saved\n\nThe remotes bound to "
                                                                 "students were not saved: another copy of Tallix "
                                                                 "holds the course folder")))
        << shownMessages().last().toStdString();
    EXPECT_TRUE(m_events.isEmpty());

    EXPECT_EQ(folderContents(), before);
}

TEST_F(SecondCopyTest, ALockWhoseCopyHasEndedIsTakenOver)
{
    storeSession();
    ASSERT_NO_FATAL_FAILURE(TestEnv::writeStaleLock(lockFile()));
    {
        CourseLock lock(dirPath());
        EXPECT_FALSE(lock.inUse());
        EXPECT_FALSE(CourseAccess::refused());
    }

    // A copy that held the folder when this one started and has quit since:
    // the next start takes the folder, and the session starts.
    auto other = std::make_unique<QLockFile>(lockFile());
    ASSERT_TRUE(other->tryLock(0));
    CourseLock lock(dirPath());
    ASSERT_TRUE(lock.inUse());
    other.reset();
    part<ClickCanvas>(Wiring::welcomeWindow(), "clkResume")->push();
    EXPECT_TRUE(m_presenter->shown().isEmpty());
    EXPECT_FALSE(CourseAccess::refused());
    ASSERT_NE(Voting::CurrentSession(false), nullptr);
    EXPECT_EQ(Voting::CurrentSession(false)->pollCount(), 1);
    EXPECT_EQ(m_events, QStringList{QStringLiteral("SessionStart")});
    ASSERT_NE(frmCommand::existing(), nullptr);
    EXPECT_TRUE(frmCommand::existing()->isVisible());
    // This copy holds the folder now: a third one is refused.
    CourseLock third(dirPath());
    EXPECT_TRUE(third.inUse());
}
