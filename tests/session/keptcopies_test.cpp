// Sessions a course folder refused, kept in the user's data folder: brought
// back at Start and Resume when they hold all the course's file holds and
// more, told of and left as they are otherwise, never replaced by a copy that
// holds less; a course folder that is gone mid-class is never made again;
// and a disk with little room left is told as it is.
#include "session/keptcopies.h"
#include "session/lecture.h"
#include "session/remotetranslation.h"
#include "session/sessionfolder.h"
#include "support/appinfo.h"
#include "support/courseaccess.h"
#include "sessiontestenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString kID = QStringLiteral("L2603141005");
const QString kFile = kID + QStringLiteral(".csv");

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

class KeptCopiesTest : public PointsSessionTest
{
protected:
    void SetUp() override
    {
        PointsSessionTest::SetUp();
        QDir().mkpath(course());
        AppInfo::setRootFolder(course());
    }

    QString course() const { return path(QStringLiteral("course")); }
    QString sessions() const { return course() + QStringLiteral("/SessionData"); }
    QString courseFile(const QString &name = kFile) const { return sessions() + u'/' + name; }
    static QString kept(const QString &name = kFile) { return QDir(SessionFolder::fallbackPath()).filePath(name); }

    // The course's SessionData folder refuses every save, for root too: a
    // file stands in its place while the folder waits aside.
    void blockSessionData() const
    {
        QDir().mkpath(sessions());
        ASSERT_TRUE(QDir().rename(sessions(), sessions() + QStringLiteral(".aside")));
        QFile blocker(sessions());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    void unblockSessionData() const
    {
        ASSERT_TRUE(QFile::remove(sessions()));
        ASSERT_TRUE(QDir().rename(sessions() + QStringLiteral(".aside"), sessions()));
    }

    // "Question `n`", answered by `remotes` remotes, the first with `answer`.
    static void ask(Lecture &s, int n, int remotes, int answer = 2)
    {
        s.newPoll(QStringLiteral("Question %1").arg(n), QStringLiteral("B"));
        for (int r = 0; r < remotes; ++r)
            s.recordVote(1 + (answer - 1 + r) % 5, QStringLiteral("#00A1B2%1").arg(r, 2, 10, QLatin1Char('0')), 1.5 + r,
                         -1);
    }

    // A class's road up to a shutdown signal: questions 1 and 2 saved in the
    // course folder, then question 3, which the course folder refused, kept
    // in the user's data folder. The course folder still refuses.
    void keepTheThirdQuestion()
    {
        Lecture s(kID);
        ask(s, 1, 3);
        ask(s, 2, 3);
        ASSERT_TRUE(s.save());
        ASSERT_NO_FATAL_FAILURE(blockSessionData());
        ask(s, 3, 4);
        m_presenter->expectMessage();
        ASSERT_FALSE(s.save());
        ASSERT_TRUE(QFileInfo::exists(kept()));
    }
};

TEST_F(KeptCopiesTest, ACopyHoldingAllTheCourseFileHoldsAndMoreIsBroughtBack)
{
    ASSERT_NO_FATAL_FAILURE(keepTheThirdQuestion());
    const QByteArray keptBytes = bytesOf(kept());
    // The note names the course the copy belongs to.
    EXPECT_EQ(bytesOf(kept(kID + QStringLiteral(".course.txt"))), course().toUtf8() + '\n');
    ASSERT_NO_FATAL_FAILURE(unblockSessionData());

    const KeptCopies::Settled settled = KeptCopies::settle();
    const QString message = settled.message;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Sessions kept outside the course folder\n\nSession L2603141005 was "
                                                  "kept in ")
                                   + native(kept())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("everything the course's file held and more (3 polls and 10 answers in "
                                                "the copy, 2 polls and 6 answers in the course's file): it adds poll 3 "
                                                "(\"Question 3\").")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Tallix has put it back into ") + native(sessions()))) << message.toStdString();
    EXPECT_TRUE(settled.waiting.isEmpty());
    // The course's file and its backup hold the copy; the copy and its note
    // are gone.
    EXPECT_EQ(bytesOf(courseFile()), keptBytes);
    EXPECT_EQ(bytesOf(courseFile(kID + QStringLiteral(".raw"))), keptBytes);
    EXPECT_FALSE(QFileInfo::exists(kept()));
    EXPECT_FALSE(QFileInfo::exists(kept(kID + QStringLiteral(".course.txt"))));

    // Resume goes on with all three questions.
    const std::shared_ptr<Lecture> resumed = KeptCopies::mostRecentLecture(settled);
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->lectureID(), kID);
    ASSERT_EQ(resumed->pollCount(), 3);
    EXPECT_EQ(resumed->poll(2)->uniqueVoteCount(), 4);
    // Nothing is left to tell.
    EXPECT_TRUE(KeptCopies::settle().message.isEmpty());
}

TEST_F(KeptCopiesTest, ACopyLackingWhatTheCourseFileHoldsIsToldAndBothStay)
{
    ASSERT_NO_FATAL_FAILURE(keepTheThirdQuestion());
    ASSERT_NO_FATAL_FAILURE(unblockSessionData());
    // The older course file was resumed and another third question added
    // there (as before this was mended): neither file is whole.
    {
        Lecture older(kID);
        ASSERT_EQ(older.pollCount(), 2);
        ask(older, 3, 2, 4);
        ASSERT_TRUE(older.save());
    }
    const QByteArray courseBytes = bytesOf(courseFile());
    const QByteArray keptBytes = bytesOf(kept());

    const KeptCopies::Settled settled = KeptCopies::settle();
    const QString message = settled.message;
    EXPECT_TRUE(message.contains(QStringLiteral("Session L2603141005 has two files that each hold what the other lacks: "
                                                "the copy kept in ")
                                 + native(kept())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("They differ in poll 3 (\"Question 3\")."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Tallix leaves both as they are"))) << message.toStdString();
    EXPECT_TRUE(settled.waiting.isEmpty());
    EXPECT_EQ(bytesOf(courseFile()), courseBytes);
    EXPECT_EQ(bytesOf(kept()), keptBytes);
    // Resume goes on with the course's file, as the message says.
    const std::shared_ptr<Lecture> resumed = KeptCopies::mostRecentLecture(settled);
    ASSERT_NE(resumed, nullptr);
    ASSERT_EQ(resumed->pollCount(), 3);
    EXPECT_EQ(resumed->poll(2)->uniqueVoteCount(), 2);
}

TEST_F(KeptCopiesTest, ACopyWaitsWhileTheCourseFolderCannotTakeItAndResumeGoesOnFromIt)
{
    ASSERT_NO_FATAL_FAILURE(keepTheThirdQuestion());
    const KeptCopies::Settled settled = KeptCopies::settle();
    EXPECT_TRUE(settled.message.contains(QStringLiteral("Tallix can't put it back into ") + native(sessions())
                                         + QStringLiteral(" yet")))
        << settled.message.toStdString();
    EXPECT_TRUE(settled.message.contains(QStringLiteral("until then Resume goes on from the kept copy")))
        << settled.message.toStdString();
    EXPECT_EQ(settled.waiting.value(kID), kept());

    const std::shared_ptr<Lecture> resumed = KeptCopies::mostRecentLecture(settled);
    ASSERT_NE(resumed, nullptr);
    ASSERT_EQ(resumed->pollCount(), 3);
    // A fourth question, refused too, replaces the copy it came from and no
    // other.
    ask(*resumed, 4, 1);
    m_presenter->expectMessage();
    EXPECT_FALSE(resumed->save());
    EXPECT_FALSE(QFileInfo::exists(kept(kID + QStringLiteral("-2.csv"))));
    const std::shared_ptr<Lecture> copy = Lecture::fromKeptCopy(kID, kept());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pollCount(), 4);

    // Once the folder takes the session's save, the copy goes.
    ASSERT_NO_FATAL_FAILURE(unblockSessionData());
    EXPECT_TRUE(resumed->save());
    EXPECT_FALSE(QFileInfo::exists(kept()));
    EXPECT_EQ(Lecture(kID).pollCount(), 4);
}

TEST_F(KeptCopiesTest, OnlyThisCoursesCopiesThatHoldMoreComeBack)
{
    ASSERT_TRUE(QDir(SessionFolder::fallbackPath()).mkpath(QStringLiteral(".")));
    QDir().mkpath(sessions());
    // A session's file as the course folder holds it, with `polls` questions.
    const auto sessionBytes = [this](const QString &id, int polls) {
        Lecture s(id);
        for (int n = 1; n <= polls; ++n)
            ask(s, n, 2);
        return s.fileBytes();
    };
    const auto place = [](const QString &file, const QByteArray &bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const struct
    {
        const char *what;
        QString id;
        int coursePolls; // 0: the course folder has no file of the session
        int keptPolls;
        const char *note; // nullptr: none (a copy kept before notes were written)
        bool comesBack;
    } cases[] = {
        {"another course's, in a folder of the same name", QStringLiteral("L2603141100"), 0, 2, "/elsewhere/course",
         false},
        {"another course's, with a file of this course's ID", QStringLiteral("L2603141110"), 1, 2, "/elsewhere/course",
         false},
        {"holding nothing more", QStringLiteral("L2603141200"), 2, 2, "", false},
        {"holding less", QStringLiteral("L2603141210"), 2, 1, "", false},
        {"kept without a note, holding more", QStringLiteral("L2603141300"), 1, 2, nullptr, true},
        {"kept without a note, of a session the course has no file of", QStringLiteral("L2603141310"), 0, 2, nullptr,
         false},
        {"this course's, of a session whose first save was refused", QStringLiteral("L2603141400"), 0, 2, "", true},
    };
    // Made before any is placed: a session reads its course file first.
    QList<std::pair<QByteArray, QByteArray>> files;
    for (const auto &c : cases)
        files.append({sessionBytes(c.id, c.coursePolls), sessionBytes(c.id, c.keptPolls)});
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const auto &c = cases[i];
        if (c.coursePolls > 0) {
            ASSERT_TRUE(place(courseFile(c.id + QStringLiteral(".csv")), files.at(i).first)) << c.what;
        }
        ASSERT_TRUE(place(kept(c.id + QStringLiteral(".csv")), files.at(i).second)) << c.what;
        if (c.note) {
            const QString named = *c.note ? QString::fromUtf8(c.note) : course();
            ASSERT_TRUE(place(kept(c.id + QStringLiteral(".course.txt")), named.toUtf8() + '\n')) << c.what;
        }
    }

    // While another copy of the program holds the course folder, nothing
    // comes back and nothing is written.
    CourseAccess::setHeldElsewhere(course(), QStringLiteral("held"), [] { return QStringLiteral("held"); });
    EXPECT_TRUE(KeptCopies::settle().message.isEmpty());
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo(courseFile(c.id + QStringLiteral(".csv"))).exists(), c.coursePolls > 0) << c.what;
    CourseAccess::clear();

    const QString message = KeptCopies::settle().message;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(message.contains(c.id), c.comesBack) << message.toStdString();
        EXPECT_EQ(QFileInfo::exists(kept(c.id + QStringLiteral(".csv"))), !c.comesBack);
        const int inCourse = c.comesBack ? c.keptPolls : c.coursePolls;
        if (inCourse > 0)
            EXPECT_EQ(Lecture(c.id).pollCount(), inCourse);
        else
            EXPECT_FALSE(QFileInfo::exists(courseFile(c.id + QStringLiteral(".csv"))));
    }
}

TEST_F(KeptCopiesTest, ASaveNeverReplacesACopyThatAnotherRunKept)
{
    // Another run's copy of the same session, which may hold what this one
    // does not.
    const QByteArray other = "another run's copy\r\n";
    ASSERT_TRUE(QDir(SessionFolder::fallbackPath()).mkpath(QStringLiteral(".")));
    QFile otherFile(kept());
    ASSERT_TRUE(otherFile.open(QIODevice::WriteOnly));
    otherFile.write(other);
    otherFile.close();

    Lecture s(kID);
    ask(s, 1, 2);
    ASSERT_NO_FATAL_FAILURE(blockSessionData());
    for (int round = 0; round < 2; ++round) {
        m_presenter->clear();
        m_presenter->expectMessage();
        EXPECT_FALSE(s.save());
        ASSERT_EQ(m_presenter->messages().size(), 1);
        EXPECT_TRUE(m_presenter->messages().first().contains(native(kept(kID + QStringLiteral("-2.csv")))));
    }
    EXPECT_EQ(bytesOf(kept()), other);
    EXPECT_EQ(bytesOf(kept(kID + QStringLiteral("-2.csv"))), s.fileBytes());
    EXPECT_FALSE(QFileInfo::exists(kept(kID + QStringLiteral("-3.csv"))));
}

TEST_F(KeptCopiesTest, ACourseFolderMovedAwayMidClassIsNeverMadeAgain)
{
    Lecture s(kID);
    ask(s, 1, 2);
    ASSERT_TRUE(s.save());
    s.setChart(0, QByteArray("picture"));
    ASSERT_TRUE(QDir().rename(course(), path(QStringLiteral("course_away"))));

    // The stop's save says the folder is gone and keeps the votes where a
    // read-only folder's go.
    ask(s, 2, 3);
    m_presenter->expectMessage();
    EXPECT_FALSE(s.save());
    ASSERT_EQ(m_presenter->messages().size(), 1);
    const QString message = m_presenter->messages().first();
    EXPECT_TRUE(message.contains(QStringLiteral("(the course folder ") + native(course())
                                 + QStringLiteral(" is gone (moved, renamed or deleted, or its disk removed), and "
                                                  "Tallix makes no new, empty one in its place)")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("The session's votes are kept in ") + native(kept()))) << message.toStdString();
    const std::shared_ptr<Lecture> copy = Lecture::fromKeptCopy(kID, kept());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->pollCount(), 2);
    EXPECT_EQ(copy->poll(1)->uniqueVoteCount(), 3);

    // Nothing else makes it again: the poll's picture, the remote table at
    // quit, a new session's claim of its ID, a look at the folder.
    s.setChart(1, QByteArray("picture"));
    RemoteTranslation::updateRemote(QStringLiteral("#00A1B201"), QStringLiteral("student1"));
    EXPECT_FALSE(RemoteTranslation::saveRemotes());
    {
        Lecture fresh{QString()};
        fresh.lectureID();
    }
    EXPECT_TRUE(SessionFolder::writeProblem().contains(QStringLiteral("is gone")));
    EXPECT_TRUE(KeptCopies::settle().message.contains(QStringLiteral("is gone")));
    EXPECT_FALSE(QFileInfo::exists(course()));

    // Back in its place: the next save reaches it, and the kept copy goes.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("course_away")), course()));
    EXPECT_TRUE(s.save());
    EXPECT_FALSE(QFileInfo::exists(kept()));
    EXPECT_EQ(Lecture(kID).pollCount(), 2);
}

TEST_F(KeptCopiesTest, LittleRoomLeftIsToldAsItIsAndOnlyNoRoomIsFull)
{
    {
        // 2 MB left: the session is saved in the course folder, and the
        // room left is told as it is.
        SessionFolder::FreeSpaceForTests room(2'000'000);
        EXPECT_EQ(SessionFolder::writeProblem(), QString());
        EXPECT_EQ(SessionFolder::lowSpace(),
                  QStringLiteral("the disk holding it has only %1 left")
                      .arg(QLocale().formattedDataSize(2'000'000, 1, QLocale::DataSizeSIFormat)));
        Lecture s(kID);
        ask(s, 1, 2);
        EXPECT_TRUE(s.save());
        EXPECT_EQ(Lecture(kID).pollCount(), 1);
    }
    {
        SessionFolder::FreeSpaceForTests none(0);
        EXPECT_TRUE(SessionFolder::writeProblem().contains(QStringLiteral("full")));
        EXPECT_EQ(SessionFolder::lowSpace(), QString());
    }
    {
        SessionFolder::FreeSpaceForTests plenty(64 * 1024 * 1024);
        EXPECT_EQ(SessionFolder::writeProblem(), QString());
        EXPECT_EQ(SessionFolder::lowSpace(), QString());
    }
}

} // namespace
