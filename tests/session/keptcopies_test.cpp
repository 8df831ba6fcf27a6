// Sessions a course folder refused, kept in the user's data folder: brought
// back at Start and Resume when they hold all the course's file holds and
// more, told of and left as they are otherwise, never replaced by a copy that
// holds less; a course folder that is gone mid-class is never made again;
// and a disk with little room left is told as it is.
#include "session/currentsession.h"
#include "session/keptcopies.h"
#include "session/lecture.h"
#include "session/remotetranslation.h"
#include "session/sessionfolder.h"
#include "support/appinfo.h"
#include "support/atomicwrite.h"
#include "support/courseaccess.h"
#include "support/privateplace.h"
#include "sessiontestenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <filesystem>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The polls of session kID as the kept copy at `path` holds them; -1 when it
// is no whole session file.
qint32 keptPolls(const QString &path)
{
    const std::shared_ptr<Lecture> copy = Lecture::fromKeptCopy(kID, path);
    return copy ? copy->pollCount() : -1;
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

    // The SessionData folder of the course (or of the course folder `at`)
    // refuses every save, for root too: a file stands in its place while
    // the folder waits aside.
    void blockSessionData(const QString &at = {}) const
    {
        const QString folder = at.isEmpty() ? sessions() : at + QStringLiteral("/SessionData");
        QDir().mkpath(folder);
        ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".aside")));
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    void unblockSessionData(const QString &at = {}) const
    {
        const QString folder = at.isEmpty() ? sessions() : at + QStringLiteral("/SessionData");
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".aside"), folder));
    }

    // A file stands where the user's data folder keeps files, so that it
    // refuses them too.
    static void blockDataFolder()
    {
        const QString tallix = QFileInfo(QFileInfo(SessionFolder::fallbackPath()).absolutePath()).absolutePath();
        QDir().mkpath(QFileInfo(tallix).absolutePath());
        QFile blocker(tallix);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    // "Question `n`", answered by `remotes` remotes, the first with `answer`.
    static void ask(Lecture &s, int n, int remotes, int answer = 2)
    {
        s.newPoll(QStringLiteral("Question %1").arg(n), QStringLiteral("B"));
        for (int r = 0; r < remotes; ++r)
            s.recordVote(1 + (answer - 1 + r) % 5, QStringLiteral("#00A1B2%1").arg(r, 2, 10, QLatin1Char('0')), 1.5 + r,
                         -1);
    }

    // The course folder `original`, with question 1 saved and a roll-call
    // table (#00000101 s1, #00000202 s2) read; then its SessionData folder
    // refuses writes, and question 2 and roll call's changes (#00000202
    // freed, #00000303 bound to s3) are kept outside it. Then it is moved to
    // another disk, `moved`: copied whole and the original removed, so it
    // comes back at a new place with a new identity, as a copy does.
    void keepVotesAndBindingsThenMoveToAnotherDisk(const QString &original, const QString &moved)
    {
        AppInfo::setRootFolder(original);
        RemoteTranslation::resetForTests();
        QDir().mkpath(original + QStringLiteral("/SessionData"));
        {
            QFile f(original + QStringLiteral("/SessionData/RemoteTranslation.csv"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("#00000101,\"s1\"\r\n#00000202,\"s2\"\r\n");
        }
        const auto session = std::make_shared<Lecture>(kID);
        ask(*session, 1, 2);
        ASSERT_TRUE(session->save());
        Voting::SetCurrentSession(session);
        ASSERT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000202")), QStringLiteral("s2"));
        ASSERT_NO_FATAL_FAILURE(blockSessionData(original));
        ask(*session, 2, 3);
        m_presenter->expectMessage();
        ASSERT_FALSE(session->save());
        RemoteTranslation::freeRemote(QStringLiteral("#00000202"));
        RemoteTranslation::updateRemote(QStringLiteral("#00000303"), QStringLiteral("s3"));
        m_presenter->expectMessage();
        ASSERT_FALSE(RemoteTranslation::saveRemotes());
        Voting::SetCurrentSession(nullptr);
        ASSERT_NO_FATAL_FAILURE(unblockSessionData(original));
        ASSERT_EQ(keptPolls(kept()), 2);
        ASSERT_TRUE(QFileInfo::exists(kept(QStringLiteral("RemoteTranslation.csv"))));
        ASSERT_NO_FATAL_FAILURE(TestEnv::moveToAnotherDisk(original, moved));
    }

    // The class began while the course's SessionData folder could not be
    // written, so its session's file never reached the course folder: two
    // questions and a chart were kept. The folder can be written again.
    void keepTwoQuestionsBeforeTheFirstSave()
    {
        ASSERT_NO_FATAL_FAILURE(blockSessionData());
        {
            Lecture s(kID);
            for (int n = 1; n <= 2; ++n) {
                ask(s, n, n + 1);
                m_presenter->expectMessage();
                ASSERT_FALSE(s.save());
            }
            s.setChart(1, QByteArray("chart 2"));
        }
        ASSERT_NO_FATAL_FAILURE(unblockSessionData());
        ASSERT_TRUE(QFileInfo::exists(kept()));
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
    // The note names the course the copy belongs to, and records what
    // tells that folder from others; the course's file lacks its votes.
    const QList<QByteArray> note = bytesOf(kept(kID + QStringLiteral(".course.txt"))).split('\n');
    ASSERT_EQ(note.size(), 3);
    EXPECT_EQ(note.at(0), course().toUtf8());
    EXPECT_TRUE(note.at(1).startsWith("folder ")) << note.at(1).toStdString();
    EXPECT_EQ(note.at(2), QByteArray());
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

TEST_F(KeptCopiesTest, OnlyThisCoursesCopiesThatHoldMoreComeBackAndThoseItsFileHoldsGo)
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
    // Back: the copy comes back into the course folder and goes; Goes: the
    // course's file holds all it holds, and it goes; Stays: it is left.
    enum Fate { Back, Goes, Stays };
    const struct
    {
        const char *what;
        QString id;
        int coursePolls; // 0: the course folder has no file of the session
        int keptPolls;
        // The course folder the note names: "" this one, "elsewhere" another
        // course folder of the same name, "gone" one that is no more (moved
        // away or renamed); nullptr: no note (a copy kept before notes were
        // written).
        const char *note;
        Fate fate;
    } cases[] = {
        {"another course's, in a folder of the same name", QStringLiteral("L2603141100"), 0, 2, "elsewhere", Stays},
        {"another course's, with a file of this course's ID", QStringLiteral("L2603141110"), 1, 2, "elsewhere", Stays},
        {"of a course folder moved or renamed since, with a file of its session here", QStringLiteral("L2603141120"),
         1, 3, "gone", Back},
        {"of a course folder moved or renamed since, its session's ID claimed here", QStringLiteral("L2603141130"), -1,
         2, "gone", Back},
        {"of a course folder gone, whose session this course has no file of", QStringLiteral("L2603141140"), 0, 2,
         "gone", Stays},
        {"of a course folder moved or renamed since, holding less than the file here", QStringLiteral("L2603141150"), 2,
         1, "gone", Goes},
        {"holding nothing more", QStringLiteral("L2603141200"), 2, 2, "", Goes},
        {"holding less", QStringLiteral("L2603141210"), 2, 1, "", Goes},
        {"kept without a note, holding more", QStringLiteral("L2603141300"), 1, 2, nullptr, Back},
        {"kept without a note, of a session the course has no file of", QStringLiteral("L2603141310"), 0, 2, nullptr,
         Stays},
        {"this course's, of a session whose first save was refused", QStringLiteral("L2603141400"), 0, 2, "", Back},
    };
    // Made before any is placed: a session reads its course file first.
    QList<std::pair<QByteArray, QByteArray>> files;
    for (const auto &c : cases)
        files.append({sessionBytes(c.id, c.coursePolls), sessionBytes(c.id, c.keptPolls)});
    // A copy of a course folder moved or renamed since lies in the folder of
    // its old name.
    const auto copyOf = [](const auto &c) {
        return c.note && *c.note == 'g' ? QFileInfo(SessionFolder::fallbackPath()).absolutePath()
                                              + QStringLiteral("/before/") + c.id + QStringLiteral(".csv")
                                        : kept(c.id + QStringLiteral(".csv"));
    };
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere/course"))));
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const auto &c = cases[i];
        // -1: the session's ID claimed here (an empty file), nothing saved.
        if (c.coursePolls != 0) {
            ASSERT_TRUE(place(courseFile(c.id + QStringLiteral(".csv")), c.coursePolls > 0 ? files.at(i).first : ""))
                << c.what;
        }
        const QString copy = copyOf(c);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
        ASSERT_TRUE(place(copy, files.at(i).second)) << c.what;
        if (c.note) {
            const QString named = *c.note ? path(QString::fromUtf8(c.note) + QStringLiteral("/course")) : course();
            ASSERT_TRUE(place(QString(copy).replace(QStringLiteral(".csv"), QStringLiteral(".course.txt")),
                              named.toUtf8() + '\n'))
                << c.what;
        }
    }

    // While another copy of the program holds the course folder, nothing
    // comes back and nothing is written.
    CourseAccess::setHeldElsewhere(course(), {QStringLiteral("held"), QStringLiteral("held")},
                                   [] { return CourseAccess::Refusal{QStringLiteral("held"), QStringLiteral("held")}; });
    EXPECT_TRUE(KeptCopies::settle().message.isEmpty());
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo(courseFile(c.id + QStringLiteral(".csv"))).exists(), c.coursePolls != 0) << c.what;
    CourseAccess::clear();

    const QString message = KeptCopies::settle().message;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(message.contains(c.id), c.fate == Back) << message.toStdString();
        EXPECT_EQ(QFileInfo::exists(copyOf(c)), c.fate == Stays);
        const int inCourse = c.fate == Back ? c.keptPolls : c.coursePolls;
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
    // quit, a new session's claim of its ID, a look at the folder. The
    // picture goes with the kept votes, and the table is kept beside them.
    s.setChart(1, QByteArray("picture"));
    EXPECT_EQ(bytesOf(kept(kID + QStringLiteral("_C1.jpg"))), QByteArray("picture"));
    RemoteTranslation::updateRemote(QStringLiteral("#00A1B201"), QStringLiteral("student1"));
    m_presenter->clear();
    m_presenter->expectMessage();
    EXPECT_FALSE(RemoteTranslation::saveRemotes());
    ASSERT_EQ(m_presenter->messages().size(), 1);
    EXPECT_TRUE(m_presenter->messages().first().contains(QStringLiteral("The remotes bound to students are kept in ")
                                                          + native(kept(QStringLiteral("RemoteTranslation.csv")))))
        << m_presenter->messages().first().toStdString();
    // Told once: nothing changed since.
    EXPECT_FALSE(RemoteTranslation::saveRemotes());
    EXPECT_EQ(m_presenter->messages().size(), 1);
    {
        Lecture fresh{QString()};
        fresh.lectureID();
    }
    EXPECT_TRUE(SessionFolder::writeProblem().contains(QStringLiteral("is gone")));
    EXPECT_TRUE(KeptCopies::settle().message.contains(QStringLiteral("is gone")));
    EXPECT_FALSE(QFileInfo::exists(course()));

    // Back in its place: the next save reaches it, and the kept copy goes;
    // the picture and the roll-call bindings go back with it.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("course_away")), course()));
    EXPECT_TRUE(s.save());
    EXPECT_FALSE(QFileInfo::exists(kept()));
    EXPECT_EQ(Lecture(kID).pollCount(), 2);
    EXPECT_EQ(bytesOf(courseFile(kID + QStringLiteral("_C1.jpg"))), QByteArray("picture"));
    EXPECT_FALSE(QFileInfo::exists(kept(kID + QStringLiteral("_C1.jpg"))));
    EXPECT_EQ(bytesOf(courseFile(QStringLiteral("RemoteTranslation.csv"))), QByteArray("#00A1B201,\"student1\"\r\n"));
    EXPECT_FALSE(QFileInfo::exists(kept(QStringLiteral("RemoteTranslation.csv"))));
    EXPECT_TRUE(KeptCopies::onlyInMemory().isEmpty());
}

TEST_F(KeptCopiesTest, ChartPicturesTheCourseFolderRefusesGoWithTheVotesAndComeBackWithThem)
{
    ASSERT_NO_FATAL_FAILURE(keepTheThirdQuestion());
    // The third question's chart, drawn after its save, is refused too: it
    // is kept beside the votes.
    {
        const std::shared_ptr<Lecture> resumed = Lecture::fromKeptCopy(kID, kept());
        ASSERT_NE(resumed, nullptr);
        resumed->setChart(2, QByteArray("chart 3"));
    }
    EXPECT_EQ(bytesOf(kept(kID + QStringLiteral("_C2.jpg"))), QByteArray("chart 3"));

    // Once the folder takes writes, Start brings both back.
    ASSERT_NO_FATAL_FAILURE(unblockSessionData());
    EXPECT_TRUE(KeptCopies::settle().message.contains(QStringLiteral("Tallix has put it back")));
    EXPECT_EQ(Lecture(kID).pollCount(), 3);
    EXPECT_EQ(bytesOf(courseFile(kID + QStringLiteral("_C2.jpg"))), QByteArray("chart 3"));
    EXPECT_FALSE(QFileInfo::exists(kept(kID + QStringLiteral("_C2.jpg"))));

    // A picture refused while its session's file was saved (a folder stands
    // in its place) is kept with a copy of the session made for it; the
    // session's next save brings the picture back and the copy goes.
    const std::shared_ptr<Lecture> session = std::make_shared<Lecture>(kID);
    ASSERT_TRUE(QDir().mkpath(courseFile(kID + QStringLiteral("_C3.jpg"))));
    ask(*session, 4, 2);
    ASSERT_TRUE(session->save());
    session->setChart(3, QByteArray("chart 4"));
    EXPECT_EQ(bytesOf(kept(kID + QStringLiteral("_C3.jpg"))), QByteArray("chart 4"));
    EXPECT_EQ(keptPolls(kept()), 4);
    ASSERT_TRUE(QDir(courseFile(kID + QStringLiteral("_C3.jpg"))).removeRecursively());
    ASSERT_TRUE(session->save());
    EXPECT_EQ(bytesOf(courseFile(kID + QStringLiteral("_C3.jpg"))), QByteArray("chart 4"));
    EXPECT_FALSE(QFileInfo::exists(kept()));
    EXPECT_FALSE(QFileInfo::exists(kept(kID + QStringLiteral("_C3.jpg"))));
}

TEST_F(KeptCopiesTest, ChartsANearlyFullDiskRefusedQuestionAfterQuestionComeBackWithTheirSession)
{
    // The course folder's disk has room for each question's save but not
    // for its chart (a folder stands in each picture's place, as a disk with
    // a few KB left refuses a 12 KB picture): three questions in a row.
    const auto picture = [](int poll) { return kID + QStringLiteral("_C%1.jpg").arg(poll); };
    {
        Lecture s(kID);
        for (int poll = 0; poll < 3; ++poll) {
            ask(s, poll + 1, 2);
            ASSERT_TRUE(s.save());
            ASSERT_TRUE(QDir().mkpath(courseFile(picture(poll))));
            s.setChart(poll, QByteArray("chart ") + QByteArray::number(poll + 1));
            EXPECT_EQ(bytesOf(kept(picture(poll))), QByteArray("chart ") + QByteArray::number(poll + 1));
            // The copy the charts wait beside holds what the course's file
            // holds.
            EXPECT_EQ(keptPolls(kept()), poll + 1);
        }
    }
    // Room again: the next Start or Resume brings every chart back, and
    // nothing stays kept.
    for (int poll = 0; poll < 3; ++poll)
        ASSERT_TRUE(QDir(courseFile(picture(poll))).removeRecursively());
    EXPECT_EQ(KeptCopies::settle().message, QString());
    for (int poll = 0; poll < 3; ++poll)
        EXPECT_EQ(bytesOf(courseFile(picture(poll))), QByteArray("chart ") + QByteArray::number(poll + 1)) << poll;
    EXPECT_EQ(QDir(SessionFolder::fallbackPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(Lecture(kID).pollCount(), 3);
}

TEST_F(KeptCopiesTest, ChartsKeptOfPollsTheCourseFileHoldsComeBackWhateverTheCopyBesideThemHolds)
{
    const struct
    {
        const char *what;
        QString id;
        int keptPolls;
        int secondAnswer; // the kept copy's answer of poll 2 (the course's file: 2)
        bool toldBoth;
    } cases[] = {
        {"a copy holding fewer polls than the course's file", QStringLiteral("L2603141100"), 1, 2, false},
        {"a copy that differs in a poll and adds one", QStringLiteral("L2603141110"), 4, 4, true},
    };
    ASSERT_TRUE(QDir().mkpath(SessionFolder::fallbackPath()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The copy's bytes are made before the course's file is there.
        QByteArray copyBytes;
        {
            Lecture k(c.id);
            for (int n = 1; n <= c.keptPolls; ++n)
                ask(k, n, 2, n == 2 ? c.secondAnswer : 2);
            copyBytes = k.fileBytes();
        }
        {
            Lecture course(c.id);
            for (int n = 1; n <= 3; ++n)
                ask(course, n, 2);
            ASSERT_TRUE(course.save());
        }
        const QString copy = kept(c.id + QStringLiteral(".csv"));
        ASSERT_TRUE(AtomicWrite::writeFile(copy, copyBytes));
        ASSERT_TRUE(AtomicWrite::writeFile(kept(c.id + QStringLiteral(".course.txt")), course().toUtf8() + '\n'));
        for (int poll = 0; poll < 4; ++poll)
            ASSERT_TRUE(AtomicWrite::writeFile(kept(c.id + QStringLiteral("_C%1.jpg").arg(poll)),
                                               QByteArray("chart ") + QByteArray::number(poll + 1)));

        const QString message = KeptCopies::settle().message;
        EXPECT_EQ(message.contains(QStringLiteral("two files that each hold what the other lacks")), c.toldBoth)
            << message.toStdString();
        // The charts of the course's three polls are back; the fourth
        // poll's stays with the copy, which stays too.
        for (int poll = 0; poll < 3; ++poll) {
            EXPECT_EQ(bytesOf(courseFile(c.id + QStringLiteral("_C%1.jpg").arg(poll))),
                      QByteArray("chart ") + QByteArray::number(poll + 1))
                << poll;
            EXPECT_FALSE(QFileInfo::exists(kept(c.id + QStringLiteral("_C%1.jpg").arg(poll)))) << poll;
        }
        EXPECT_TRUE(QFileInfo::exists(kept(c.id + QStringLiteral("_C3.jpg"))));
        EXPECT_FALSE(QFileInfo::exists(courseFile(c.id + QStringLiteral("_C3.jpg"))));
        EXPECT_EQ(bytesOf(copy), copyBytes);
        EXPECT_EQ(Lecture(c.id).pollCount(), 3);
    }
}

// A nearly full disk took the session's saves but refused its charts, and a
// Resume while it still refused them kept a second copy of the session: the
// first holds 3 polls, the course's file 6. Neither copy holds a vote the
// course's file lacks: while the course's disk is not there, neither is
// offered to another course; once room is freed, every chart comes back
// and both copies go, with nothing told.
TEST_F(KeptCopiesTest, CopiesTheCourseFileHoldsWholeGoOnceTheirChartsAreBackAndAreNeverOffered)
{
    const auto picture = [](int poll) { return kID + QStringLiteral("_C%1.jpg").arg(poll); };
    const auto classOf = [&](Lecture &s, int from) {
        for (int poll = from; poll < from + 3; ++poll) {
            ask(s, poll + 1, 2);
            ASSERT_TRUE(s.save());
            ASSERT_TRUE(QDir().mkpath(courseFile(picture(poll))));
            s.setChart(poll, QByteArray("chart ") + QByteArray::number(poll + 1));
        }
    };
    {
        Lecture s(kID);
        ASSERT_NO_FATAL_FAILURE(classOf(s, 0));
    }
    EXPECT_EQ(KeptCopies::settle().message, QString());
    {
        Lecture resumed(kID);
        ASSERT_EQ(resumed.pollCount(), 3);
        ASSERT_NO_FATAL_FAILURE(classOf(resumed, 3));
    }
    ASSERT_EQ(keptPolls(kept()), 3);
    ASSERT_EQ(keptPolls(kept(kID + QStringLiteral("-2.csv"))), 6);

    // The course's disk is not there, and another course is opened.
    const QString away = path(QStringLiteral("away"));
    ASSERT_TRUE(QDir().rename(course(), away));
    const QString other = path(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    AppInfo::setRootFolder(other);
    EXPECT_TRUE(KeptCopies::unclaimed().isEmpty());
    EXPECT_EQ(KeptCopies::settle().message, QString());

    // Back, with room freed.
    ASSERT_TRUE(QDir().rename(away, course()));
    AppInfo::setRootFolder(course());
    for (int poll = 0; poll < 6; ++poll)
        ASSERT_TRUE(QDir(courseFile(picture(poll))).removeRecursively());
    EXPECT_EQ(KeptCopies::settle().message, QString());
    for (int poll = 0; poll < 6; ++poll)
        EXPECT_EQ(bytesOf(courseFile(picture(poll))), QByteArray("chart ") + QByteArray::number(poll + 1)) << poll;
    EXPECT_EQ(QDir(SessionFolder::fallbackPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(Lecture(kID).pollCount(), 6);
}

TEST_F(KeptCopiesTest, ACopyKeptAfterTheCourseFolderWasRenamedComesBackAtItsNewName)
{
    // Question 1 saved; the course folder renamed while question 2 runs;
    // questions 2 and 3 are kept, with question 3's chart, under a note
    // that names the old place.
    const QString renamed = path(QStringLiteral("course 2026"));
    {
        Lecture s(kID);
        ask(s, 1, 2);
        ASSERT_TRUE(s.save());
        ASSERT_TRUE(QDir().rename(course(), renamed));
        for (int n = 2; n <= 3; ++n) {
            ask(s, n, 3);
            m_presenter->clear();
            m_presenter->expectMessage();
            EXPECT_FALSE(s.save());
            ASSERT_EQ(m_presenter->messages().size(), 1);
            // The promise holds at the folder's new place.
            EXPECT_TRUE(m_presenter->messages().first().contains(
                QStringLiteral("at the next Start or Resume, also after the course folder is renamed or moved on its "
                               "own disk (moved to another disk, it takes them in when you choose Take Them In at a "
                               "Start or Resume)")))
                << m_presenter->messages().first().toStdString();
        }
        s.setChart(2, QByteArray("chart 3"));
    }
    ASSERT_EQ(keptPolls(kept()), 3);

    // Tallix started on the folder's new name: Start finds the copy by its
    // session, and Resume goes on with all three questions.
    AppInfo::setRootFolder(renamed);
    const QString sessionsNow = renamed + QStringLiteral("/SessionData/");
    const KeptCopies::Settled settled = KeptCopies::settle();
    EXPECT_TRUE(settled.message.contains(QStringLiteral("it adds poll 2 (\"Question 2\") and poll 3 (\"Question 3\"). "
                                                        "Tallix has put it back into ")
                                         + native(renamed + QStringLiteral("/SessionData"))))
        << settled.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(kept()));
    EXPECT_EQ(bytesOf(sessionsNow + kID + QStringLiteral("_C2.jpg")), QByteArray("chart 3"));
    const std::shared_ptr<Lecture> resumed = KeptCopies::mostRecentLecture(settled);
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->lectureID(), kID);
    EXPECT_EQ(resumed->pollCount(), 3);
    // Nothing came to be at the old place.
    EXPECT_FALSE(QFileInfo::exists(course()));
}

TEST_F(KeptCopiesTest, VotesKeptForACourseFolderGoneAreOfferedToAnotherOnlyAsItsChoice)
{
    ASSERT_NO_FATAL_FAILURE(keepTwoQuestionsBeforeTheFirstSave());
    const QString copy = kept();
    // The course's disk is not there (the folder moved away), and another
    // course is opened.
    const QString away = path(QStringLiteral("stick/course"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("stick"))));
    ASSERT_TRUE(QDir().rename(course(), away));
    // Yet another course folder's kept votes: that folder is there, so they
    // are its own.
    const QString third = path(QStringLiteral("third"));
    ASSERT_TRUE(QDir().mkpath(third));
    const QString thirdsCopy = QFileInfo(SessionFolder::fallbackPath()).absolutePath() + QStringLiteral("/third/")
                               + QStringLiteral("L2603141100.csv");
    ASSERT_TRUE(AtomicWrite::writeFile(thirdsCopy, bytesOf(copy)));
    ASSERT_TRUE(AtomicWrite::writeFile(QString(thirdsCopy).replace(QStringLiteral(".csv"), QStringLiteral(".course.txt")),
                                       third.toUtf8() + '\n'));
    const QString other = path(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    AppInfo::setRootFolder(other);

    // They are offered, saying where they wait, for which folder, and that
    // they go back into it by themselves.
    const QList<KeptCopies::Offer> offers = KeptCopies::unclaimed();
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers.first().keptFor, course());
    EXPECT_EQ(offers.first().copies, QStringList{copy});
    const QString message = offers.first().message;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Votes kept for another course folder\n\nTallix keeps the votes "
                                                  "that the course folder ")
                                   + native(course())
                                   + QStringLiteral(" could not take: session L2603141005 (2 polls and 5 answers) in ")
                                   + native(copy) + QStringLiteral(", with its chart pictures. That folder is not there "
                                                                   "now")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("They go back by themselves only into that folder, at its place or "
                                                "renamed or moved on its own disk; moved to another disk or restored "
                                                "from a backup elsewhere, it is another folder to Tallix")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Only if they belong to this course folder, ") + native(other)
                                 + QStringLiteral(", take them in")))
        << message.toStdString();

    // Left: nothing changes, and what is left says where they wait.
    EXPECT_EQ(KeptCopies::settle().message, QString());
    EXPECT_EQ(KeptCopies::mostRecentLecture(KeptCopies::settle()), nullptr);
    EXPECT_EQ(KeptCopies::stillWaiting(offers),
              QStringLiteral("session L2603141005 in %1, kept for %2").arg(native(copy), native(course())));
    EXPECT_EQ(KeptCopies::unclaimed().size(), 1);

    // Taken in, by the instructor's choice: they come back into this course
    // folder with their chart, and are offered no more; the third course's
    // stay its own.
    ASSERT_TRUE(KeptCopies::takeIn(offers.first()));
    EXPECT_TRUE(KeptCopies::unclaimed().isEmpty());
    const KeptCopies::Settled settled = KeptCopies::settle();
    EXPECT_TRUE(settled.message.contains(QStringLiteral("Tallix has put it back into ")
                                         + native(other + QStringLiteral("/SessionData"))))
        << settled.message.toStdString();
    const std::shared_ptr<Lecture> resumed = KeptCopies::mostRecentLecture(settled);
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->lectureID(), kID);
    EXPECT_EQ(resumed->pollCount(), 2);
    EXPECT_EQ(bytesOf(other + QStringLiteral("/SessionData/") + kID + QStringLiteral("_C1.jpg")), QByteArray("chart 2"));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(thirdsCopy));
    EXPECT_FALSE(QFileInfo::exists(course()));
}

TEST_F(KeptCopiesTest, VotesKeptBeforeTheFirstSaveGoBackUnaskedIntoTheirCourseFolderRenamedOnItsDisk)
{
    ASSERT_NO_FATAL_FAILURE(keepTwoQuestionsBeforeTheFirstSave());
    const QString copy = kept();
    const QString renamed = path(QStringLiteral("course 2026"));
    ASSERT_TRUE(QDir().rename(course(), renamed));
    AppInfo::setRootFolder(renamed);

    // The folder is known by what a rename keeps: nothing is offered, and
    // the votes and their chart go back into it.
    EXPECT_TRUE(KeptCopies::unclaimed().isEmpty());
    const KeptCopies::Settled settled = KeptCopies::settle();
    EXPECT_TRUE(settled.message.contains(QStringLiteral("Tallix has put it back into ")
                                         + native(renamed + QStringLiteral("/SessionData"))))
        << settled.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(bytesOf(renamed + QStringLiteral("/SessionData/") + kID + QStringLiteral("_C1.jpg")),
              QByteArray("chart 2"));
    // The students' records put back are the instructor's alone, as every
    // save of them is.
    for (const QString &name : {kFile, kID + QStringLiteral(".raw")}) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(renamed + QStringLiteral("/SessionData/") + name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name.toStdString();
    }
    const std::shared_ptr<Lecture> resumed = KeptCopies::mostRecentLecture(settled);
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->pollCount(), 2);
}

// A new term begun from a copy of last term's course folder holds that
// folder's sessions and roll-call table. Votes and bindings the first folder
// kept outside it after the copy was made are still its own, also once it
// is renamed: the copy takes neither by itself, and is offered the votes as
// any other course is; the first folder, at its new name, takes both back.
TEST_F(KeptCopiesTest, ACourseFolderCopiedFromAnotherTakesNothingThatOneKeptUnlessTakenIn)
{
    const QString table = courseFile(QStringLiteral("RemoteTranslation.csv"));
    const QString copied = path(QStringLiteral("next term"));
    const QString renamed = path(QStringLiteral("course 2025"));
    const auto student = [](const char *remote) { return RemoteTranslation::studentForRemote(QLatin1String(remote)); };
    {
        const auto session = std::make_shared<Lecture>(kID);
        ask(*session, 1, 2);
        ASSERT_TRUE(session->save());
        Voting::SetCurrentSession(session);
        RemoteTranslation::updateRemote(QStringLiteral("#00000101"), QStringLiteral("s1"));
        ASSERT_TRUE(RemoteTranslation::saveRemotes());
        std::error_code error;
        std::filesystem::copy(course().toStdString(), copied.toStdString(), std::filesystem::copy_options::recursive,
                              error);
        ASSERT_FALSE(error) << error.message();
        // The first folder's class goes on while its SessionData folder
        // refuses writes.
        ASSERT_NO_FATAL_FAILURE(blockSessionData());
        ask(*session, 2, 3);
        m_presenter->expectMessage();
        ASSERT_FALSE(session->save());
        RemoteTranslation::updateRemote(QStringLiteral("#00000303"), QStringLiteral("s3"));
        m_presenter->expectMessage();
        ASSERT_FALSE(RemoteTranslation::saveRemotes());
        Voting::SetCurrentSession(nullptr);
        ASSERT_NO_FATAL_FAILURE(unblockSessionData());
    }
    // Kept in the first folder's own kept folder, named after it.
    const QString keptVotes = kept();
    const QString keptTable = kept(QStringLiteral("RemoteTranslation.csv"));
    ASSERT_EQ(keptPolls(keptVotes), 2);
    ASSERT_TRUE(QFileInfo::exists(keptTable));
    ASSERT_TRUE(QDir().rename(course(), renamed));

    // The copy opened: nothing comes in by itself; the votes are offered,
    // saying that this folder holds a file of their session too.
    AppInfo::setRootFolder(copied);
    RemoteTranslation::resetForTests();
    EXPECT_EQ(student("#00000303"), QString());
    EXPECT_EQ(student("#00000101"), QStringLiteral("s1"));
    EXPECT_EQ(KeptCopies::settle().message, QString());
    EXPECT_EQ(Lecture(kID).pollCount(), 1);
    EXPECT_EQ(bytesOf(copied + QStringLiteral("/SessionData/RemoteTranslation.csv")), QByteArray("#00000101,\"s1\"\r\n"));
    const QList<KeptCopies::Offer> offers = KeptCopies::unclaimed();
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers.first().keptFor, course());
    EXPECT_EQ(offers.first().copies, QStringList{keptVotes});
    EXPECT_TRUE(offers.first().message.contains(
        QStringLiteral("This course folder holds a file of session L2603141005 too, as a copy made of that folder "
                       "does")))
        << offers.first().message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(keptVotes));
    EXPECT_TRUE(QFileInfo::exists(keptTable));

    // The first folder at its new name takes back both, unasked.
    AppInfo::setRootFolder(renamed);
    RemoteTranslation::resetForTests();
    EXPECT_TRUE(KeptCopies::unclaimed().isEmpty());
    EXPECT_EQ(student("#00000303"), QStringLiteral("s3"));
    const QString message = KeptCopies::settle().message;
    EXPECT_TRUE(message.contains(QStringLiteral("Tallix has put it back into ")
                                 + native(renamed + QStringLiteral("/SessionData"))))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Tallix has put them back into ")
                                 + native(renamed + QStringLiteral("/SessionData/RemoteTranslation.csv"))))
        << message.toStdString();
    EXPECT_EQ(Lecture(kID).pollCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(keptVotes));
    EXPECT_FALSE(QFileInfo::exists(keptTable));
    AppInfo::setRootFolder(copied);
    EXPECT_EQ(Lecture(kID).pollCount(), 1);
}

// A course folder moved to another disk (or restored from a backup
// elsewhere, or a stick mounted again with its folders numbered anew) comes
// back at a new place with a new identity, as a copy does, so nothing kept
// for it comes in unasked. What one click on "Take Them In" brings is all
// that waits for that folder: its votes and its roll-call bindings, which
// join the course's table as the folder's own kept bindings do when it comes
// back at its place: made from the table the course still holds, they stand
// for it (a remote freed in them stays free); made from another, they only
// add the remotes the course has no binding for.
TEST_F(KeptCopiesTest, VotesAndBindingsOfACourseFolderMovedToAnotherDiskComeInTogetherOnlyWhenTakenIn)
{
    const auto student = [](const char *remote) { return RemoteTranslation::studentForRemote(QLatin1String(remote)); };
    const struct
    {
        const char *road;
        QByteArray changedThere; // the moved folder's table changed since; empty: as it was
        QByteArray after;        // the moved folder's table once they are taken in
        const char *told;        // what is said of them, after "... into the course folder. "
    } roads[] = {
        {"the table as it was", {}, "#00000101,\"s1\"\r\n#00000303,\"s3\"\r\n", "Tallix has put them back into %1."},
        {"the table changed since", "#00000101,\"s9\"\r\n#00000202,\"s2\"\r\n#00000404,\"s4\"\r\n",
         "#00000101,\"s9\"\r\n#00000202,\"s2\"\r\n#00000404,\"s4\"\r\n#00000303,\"s3\"\r\n",
         "The course's table changed after they were kept, and what it holds stands. Tallix has put 1 of them back "
         "into %1. It left out 1, whose remote or student the table binds otherwise: #00000101 to s1 (the course's "
         "table binds #00000101 to s9)."},
    };
    int n = 0;
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        const QString original = path(QStringLiteral("course %1").arg(++n));
        const QString moved = path(QStringLiteral("other disk/course %1").arg(n));
        const QString table = moved + QStringLiteral("/SessionData/RemoteTranslation.csv");
        AppInfo::setRootFolder(original);
        const QString keptVotes = kept();
        const QString keptTable = kept(QStringLiteral("RemoteTranslation.csv"));
        ASSERT_NO_FATAL_FAILURE(keepVotesAndBindingsThenMoveToAnotherDisk(original, moved));
        if (!road.changedThere.isEmpty()) {
            QFile f(table);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(road.changedThere);
        }
        const QByteArray there = bytesOf(table);

        // Opened at its new place: nothing comes in unasked; the box names
        // the votes and the bindings, where they wait and for which folder.
        AppInfo::setRootFolder(moved);
        RemoteTranslation::resetForTests();
        EXPECT_EQ(student("#00000303"), QString());
        EXPECT_EQ(KeptCopies::settle().message, QString());
        EXPECT_EQ(Lecture(kID).pollCount(), 1);
        EXPECT_EQ(bytesOf(table), there);
        const QList<KeptCopies::Offer> offers = KeptCopies::unclaimed();
        ASSERT_EQ(offers.size(), 1);
        EXPECT_EQ(offers.first().keptFor, original);
        const QString message = offers.first().message;
        EXPECT_TRUE(message.startsWith(QStringLiteral("Votes and roll-call bindings kept for another course folder\n\n"
                                                      "Tallix keeps the votes that the course folder ")
                                       + native(original)
                                       + QStringLiteral(" could not take: session L2603141005 (2 polls and 5 "
                                                        "answers) in ")
                                       + native(keptVotes)
                                       + QStringLiteral("; and the remotes it had bound to students in roll call: 2 "
                                                        "bindings in ")
                                       + native(keptTable) + QStringLiteral(". That folder is not there now")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Both go back by themselves only into that folder, at its place "
                                                    "or renamed or moved on its own disk; moved to another disk or "
                                                    "restored from a backup elsewhere, it is another folder to Tallix")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("they then come back into its SessionData folder as its own "
                                                    "sessions and roll-call bindings.")))
            << message.toStdString();
        EXPECT_EQ(KeptCopies::stillWaiting(offers),
                  QStringLiteral("session L2603141005 in %1 and the roll-call bindings (2 bindings in %2), kept for %3")
                      .arg(native(keptVotes), native(keptTable), native(original)));
        EXPECT_EQ(bytesOf(table), there);
        EXPECT_TRUE(QFileInfo::exists(keptTable));

        // Taken in: the votes and the bindings come back, and both are said.
        ASSERT_TRUE(KeptCopies::takeIn(offers.first()));
        EXPECT_TRUE(KeptCopies::unclaimed().isEmpty());
        const QString settled = KeptCopies::settle().message;
        EXPECT_TRUE(settled.contains(QStringLiteral("Tallix has put it back into ")
                                     + native(moved + QStringLiteral("/SessionData"))))
            << settled.toStdString();
        EXPECT_TRUE(settled.contains(QStringLiteral("(2 bindings) were kept in ") + native(keptTable)
                                     + QStringLiteral(" when they could not be written into the course folder. ")
                                     + QString::fromUtf8(road.told).arg(native(table))))
            << settled.toStdString();
        EXPECT_EQ(Lecture(kID).pollCount(), 2);
        EXPECT_EQ(bytesOf(table), road.after);
        EXPECT_EQ(student("#00000303"), QStringLiteral("s3"));
        EXPECT_FALSE(QFileInfo::exists(keptVotes));
        EXPECT_FALSE(QFileInfo::exists(keptTable));
        EXPECT_TRUE(KeptCopies::settle().message.isEmpty());
    }
}

// The table of a course folder moved to another disk changes there before
// its kept bindings are taken in (roll call run there, or the table edited):
// what that table holds stands. A kept binding whose remote it binds to
// another student, or whose student it binds to another remote, is left
// out, and the box says which (remote and student) and why; so is one whose
// student other kept bindings already bind. No student ends up on two
// remotes the course's table did not give them, the count told is the count
// put back, and the kept session resumes without a student reached through
// two remotes.
TEST_F(KeptCopiesTest, KeptBindingsTakenIntoAChangedTableLeaveOutAndNameWhatItBindsOtherwise)
{
    const QString k = QStringLiteral("#17109295");
    const QString r1 = QStringLiteral("#00A1B200"); // votes in the kept session
    const QByteArray base = "#00000101,\"s1\"\r\n";
    const struct
    {
        const char *road;
        QByteArray original;  // the table the bindings were kept from
        QByteArray there;     // the moved folder's table when they are taken in
        QByteArray after;     // its table once they are taken in
        const char *outcome;  // what the box says of them, after "... stands. "
    } roads[] = {
        {"the remote now bound to another student", base, base + "#17109295,\"S2050\"\r\n",
         base + "#17109295,\"S2050\"\r\n#00A1B200,\"S2010\"\r\n",
         "Tallix has put 1 of them back into %1; it held 1 already. It left out 1, whose remote or student the table "
         "binds otherwise: #17109295 to S2001 (the course's table binds #17109295 to S2050)."},
        {"the student now on another remote", base, base + "#00A1B201,\"s2010\"\r\n",
         base + "#00A1B201,\"s2010\"\r\n#17109295,\"S2001\"\r\n",
         "Tallix has put 1 of them back into %1; it held 1 already. It left out 1, whose remote or student the table "
         "binds otherwise: #00A1B200 to S2010 (the course's table binds s2010 to #00A1B201)."},
        {"both", base, base + "#17109295,\"S2050\"\r\n#00A1B201,\"S2010\"\r\n",
         base + "#17109295,\"S2050\"\r\n#00A1B201,\"S2010\"\r\n",
         "Tallix has put none of them back into %1; it held 1 already. It left out 2, whose remotes or students the "
         "table binds otherwise: #17109295 to S2001 (the course's table binds #17109295 to S2050); #00A1B200 to S2010 "
         "(the course's table binds S2010 to #00A1B201)."},
        {"both sides of one binding", base, base + "#17109295,\"S2050\"\r\n#00000005,\"S2001\"\r\n",
         base + "#17109295,\"S2050\"\r\n#00000005,\"S2001\"\r\n#00A1B200,\"S2010\"\r\n",
         "Tallix has put 1 of them back into %1; it held 1 already. It left out 1, whose remote or student the table "
         "binds otherwise: #17109295 to S2001 (the course's table binds #17109295 to S2050 and S2001 to #00000005)."},
        {"a binding the course already has", base, base + "#00A1B200,\"S2010\"\r\n#00000404,\"s4\"\r\n",
         base + "#00A1B200,\"S2010\"\r\n#00000404,\"s4\"\r\n#17109295,\"S2001\"\r\n",
         "Tallix has put 1 of them back into %1; it held 2 already."},
        {"a student on two remotes in the kept bindings", base + "#00000102,\"S1\"\r\n", "#00000404,\"s4\"\r\n",
         "#00000404,\"s4\"\r\n#00000101,\"s1\"\r\n#17109295,\"S2001\"\r\n#00A1B200,\"S2010\"\r\n",
         "Tallix has put 3 of them back into %1. It left out 1, whose remote or student the table binds otherwise: "
         "#00000102 to S1 (the bindings kept in %2 bind s1 to #00000101)."},
    };
    int n = 0;
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        const QString original = path(QStringLiteral("course %1").arg(++n));
        const QString moved = path(QStringLiteral("other disk/course %1").arg(n));
        const QString table = moved + QStringLiteral("/SessionData/RemoteTranslation.csv");
        AppInfo::setRootFolder(original);
        RemoteTranslation::resetForTests();
        const QString keptTable = kept(QStringLiteral("RemoteTranslation.csv"));
        QDir().mkpath(original + QStringLiteral("/SessionData"));
        {
            QFile f(original + QStringLiteral("/SessionData/RemoteTranslation.csv"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(road.original);
        }
        // The class at the first place: its votes and roll call's bindings
        // are kept while the folder refuses them.
        {
            const auto session = std::make_shared<Lecture>(kID);
            ask(*session, 1, 2);
            ASSERT_TRUE(session->save());
            Voting::SetCurrentSession(session);
            ASSERT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000101")), QStringLiteral("s1"));
            ASSERT_NO_FATAL_FAILURE(blockSessionData(original));
            ask(*session, 2, 3);
            session->recordVote(1, k, 3.5, -1);
            m_presenter->expectMessage();
            ASSERT_FALSE(session->save());
            RemoteTranslation::updateRemote(k, QStringLiteral("S2001"));
            RemoteTranslation::updateRemote(r1, QStringLiteral("S2010"));
            m_presenter->expectMessage();
            ASSERT_FALSE(RemoteTranslation::saveRemotes());
            Voting::SetCurrentSession(nullptr);
            ASSERT_NO_FATAL_FAILURE(unblockSessionData(original));
        }
        ASSERT_NO_FATAL_FAILURE(TestEnv::moveToAnotherDisk(original, moved));
        {
            QFile f(table);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(road.there);
        }

        AppInfo::setRootFolder(moved);
        RemoteTranslation::resetForTests();
        m_presenter->clear();
        const QList<KeptCopies::Offer> offers = KeptCopies::unclaimed();
        ASSERT_EQ(offers.size(), 1);
        ASSERT_EQ(offers.first().tables, QStringList{keptTable});
        ASSERT_TRUE(KeptCopies::takeIn(offers.first()));
        const qsizetype keptBindings = RemoteTranslation::bindingsIn(keptTable);
        const QString settled = KeptCopies::settle().message;
        EXPECT_TRUE(settled.contains(QStringLiteral("The remotes bound to students in roll call (%1 bindings) were "
                                                    "kept in %2 when they could not be written into the course "
                                                    "folder. The course's table changed after they were kept, and "
                                                    "what it holds stands. ")
                                         .arg(keptBindings)
                                         .arg(native(keptTable))
                                     + QString::fromUtf8(road.outcome)
                                           .replace(QStringLiteral("%1"), native(table))
                                           .replace(QStringLiteral("%2"), native(keptTable))))
            << settled.toStdString();
        EXPECT_EQ(QString::fromUtf8(bytesOf(table)), QString::fromUtf8(road.after));
        EXPECT_FALSE(QFileInfo::exists(keptTable));
        // The kept session, resumed: no student reached through two remotes.
        RemoteTranslation::resetForTests();
        const Lecture resumed(kID);
        EXPECT_EQ(resumed.pollCount(), 2);
        EXPECT_TRUE(m_presenter->messages().filter(QStringLiteral("more than one remote")).isEmpty())
            << m_presenter->messages().join(u'\n').toStdString();
    }
}

// Taking in is all or nothing: when a note cannot be written, the notes
// already written name their own course folder again, and nothing comes in.
TEST_F(KeptCopiesTest, ATakeInThatCannotWriteEveryNoteTakesNothingIn)
{
    const QString original = path(QStringLiteral("course 1"));
    const QString moved = path(QStringLiteral("other disk/course 1"));
    AppInfo::setRootFolder(original);
    const QString keptVotes = kept();
    const QString votesNote = kept(kID + QStringLiteral(".course.txt"));
    const QString keptTable = kept(QStringLiteral("RemoteTranslation.csv"));
    ASSERT_NO_FATAL_FAILURE(keepVotesAndBindingsThenMoveToAnotherDisk(original, moved));
    AppInfo::setRootFolder(moved);
    RemoteTranslation::resetForTests();
    const QList<KeptCopies::Offer> offers = KeptCopies::unclaimed();
    ASSERT_EQ(offers.size(), 1);
    const QByteArray noteBefore = bytesOf(votesNote);
    ASSERT_TRUE(noteBefore.startsWith(original.toUtf8() + '\n'));
    // The table's note cannot be replaced: a folder stands in its place.
    const QString tableNote = kept(QStringLiteral("RemoteTranslation.course.txt"));
    ASSERT_TRUE(QFile::remove(tableNote));
    ASSERT_TRUE(QDir().mkpath(tableNote + QStringLiteral("/in the way")));

    QString why;
    EXPECT_FALSE(KeptCopies::takeIn(offers.first(), &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("the note beside ") + native(keptTable) + QStringLiteral(" could not be "
                                                                                                     "written")))
        << why.toStdString();
    EXPECT_EQ(bytesOf(votesNote), noteBefore);
    EXPECT_EQ(KeptCopies::unclaimed().size(), 1);
    KeptCopies::settle();
    EXPECT_EQ(Lecture(kID).pollCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(keptVotes));
    EXPECT_EQ(bytesOf(moved + QStringLiteral("/SessionData/RemoteTranslation.csv")),
              QByteArray("#00000101,\"s1\"\r\n#00000202,\"s2\"\r\n"));
}

// Roll-call bindings kept for a course folder that is gone, with no votes
// waiting for it, are named by Start and Resume of another course folder,
// a copy of it, or the folder itself come back from another disk: where
// they wait and for which folder. Nothing is asked and nothing moves; put
// back at its place, the folder takes them back.
TEST_F(KeptCopiesTest, BindingsAloneKeptForACourseFolderGoneAreNamedAndGoBackOnlyIntoThatFolderAtItsPlace)
{
    const QString table = courseFile(QStringLiteral("RemoteTranslation.csv"));
    {
        const auto session = std::make_shared<Lecture>(kID);
        ask(*session, 1, 2);
        ASSERT_TRUE(session->save());
        Voting::SetCurrentSession(session);
        RemoteTranslation::updateRemote(QStringLiteral("#00000101"), QStringLiteral("s1"));
        ASSERT_TRUE(RemoteTranslation::saveRemotes());
        // Roll call closes while the folder refuses writes; the session's
        // file holds every vote.
        ASSERT_NO_FATAL_FAILURE(blockSessionData());
        RemoteTranslation::updateRemote(QStringLiteral("#00000303"), QStringLiteral("s3"));
        m_presenter->expectMessage();
        ASSERT_FALSE(RemoteTranslation::saveRemotes());
        Voting::SetCurrentSession(nullptr);
        ASSERT_NO_FATAL_FAILURE(unblockSessionData());
    }
    const QString keptTable = kept(QStringLiteral("RemoteTranslation.csv"));
    ASSERT_TRUE(QFileInfo::exists(keptTable));
    const QString moved = path(QStringLiteral("other disk/course"));
    ASSERT_NO_FATAL_FAILURE(TestEnv::moveToAnotherDisk(course(), moved));

    AppInfo::setRootFolder(moved);
    RemoteTranslation::resetForTests();
    EXPECT_TRUE(KeptCopies::unclaimed().isEmpty());
    const QString message = KeptCopies::settle().message;
    EXPECT_EQ(message,
              QStringLiteral("Roll-call bindings kept for another course folder\n\nTallix keeps roll-call bindings that "
                             "the course folder %1 could not take: the remotes it had bound to students, 2 bindings in "
                             "%2. That folder is not there now: it was moved, renamed or deleted, or its disk is not "
                             "connected. They stay where they are, and this course's roll call and sessions do not use "
                             "them. They go back by themselves only into that folder, at its place or renamed or "
                             "moved on its own disk. If this course folder is that folder, moved to another disk or "
                             "restored from a backup elsewhere (which Tallix cannot tell from a copy), put it back at "
                             "%1 and open it there: Tallix then takes them back into it.")
                  .arg(native(course()), native(keptTable)));
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000303")), QString());
    EXPECT_EQ(bytesOf(moved + QStringLiteral("/SessionData/RemoteTranslation.csv")), QByteArray("#00000101,\"s1\"\r\n"));
    EXPECT_TRUE(QFileInfo::exists(keptTable));
    // Said again at the next Start or Resume, as long as they wait.
    EXPECT_EQ(KeptCopies::settle().message, message);

    // Put back at its place, as the message says: they come back.
    ASSERT_TRUE(QDir().rename(moved, course()));
    AppInfo::setRootFolder(course());
    RemoteTranslation::resetForTests();
    EXPECT_TRUE(KeptCopies::settle().message.contains(QStringLiteral("Tallix has put them back into ") + native(table)));
    EXPECT_EQ(bytesOf(table), QByteArray("#00000101,\"s1\"\r\n#00000303,\"s3\"\r\n"));
    EXPECT_FALSE(QFileInfo::exists(keptTable));
}

TEST_F(KeptCopiesTest, ADamagedCourseFileGivesWayToItsKeptCopyAndNoNewSessionIsSaidToBegin)
{
    ASSERT_NO_FATAL_FAILURE(keepTheThirdQuestion());
    ASSERT_NO_FATAL_FAILURE(unblockSessionData());
    {
        QFile damaged(courseFile());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a session\r\n");
    }
    ASSERT_TRUE(QFile::remove(courseFile(kID + QStringLiteral(".raw"))));

    const KeptCopies::Settled settled = KeptCopies::settle();
    const QString message = settled.message;
    EXPECT_TRUE(message.contains(QStringLiteral("The session file L2603141005.csv could not be read: it ends before its "
                                                "ten header lines. It was kept as L2603141005-damaged-")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Tallix has put it back into "))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("new session"))) << message.toStdString();
    // The reading told nothing itself (the one message is the refused
    // save's), and no other session was begun.
    EXPECT_EQ(m_presenter->shown().size(), 1);
    const QStringList damaged = QDir(sessions()).entryList({QStringLiteral("L*-damaged-*.csv")}, QDir::Files);
    EXPECT_EQ(damaged.size(), 1);
    QStringList expected = QStringList{kFile} + damaged;
    expected.sort();
    EXPECT_EQ(QDir(sessions()).entryList({QStringLiteral("L*.csv")}, QDir::Files, QDir::Name), expected);
    const std::shared_ptr<Lecture> resumed = KeptCopies::mostRecentLecture(settled);
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->lectureID(), kID);
    EXPECT_EQ(resumed->pollCount(), 3);
}

// The course folder comes back from the administrator's restore: the
// course's file of a session whose kept copy waits is another user's, which
// this user may not read. What it holds is not known, so the copy never goes
// over it: both stay, and the instructor is told why.
TEST_F(KeptCopiesTest, ACourseFileThisUserMayNotReadIsNeverWrittenOverByItsKeptCopy)
{
    ASSERT_NO_FATAL_FAILURE(keepTheThirdQuestion());
    ASSERT_NO_FATAL_FAILURE(unblockSessionData());
    const QByteArray courseBytes = bytesOf(courseFile());
    const QByteArray keptBytes = bytesOf(kept());
    const bool root = ::geteuid() == 0;
    if (root) {
        // Everything is the ordinary user's the reading runs as, but the
        // course's file and its backup, which stay root's alone.
        for (const QString &top : {dirPath(), qEnvironmentVariable("XDG_DATA_HOME")}) {
            ASSERT_EQ(::lchown(QFile::encodeName(top).constData(), 65534, 65534), 0);
            for (const auto &entry : std::filesystem::recursive_directory_iterator(top.toStdString()))
                ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
        }
        for (const QString &file : {courseFile(), courseFile(kID + QStringLiteral(".raw"))})
            ASSERT_EQ(::lchown(QFile::encodeName(file).constData(), 0, 0), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(courseFile()).constData(), root ? 0600 : 0), 0);

    KeptCopies::Settled settled;
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        settled = KeptCopies::settle();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(courseFile()).constData(), 0600), 0);
    const QString message = settled.message;
    EXPECT_TRUE(message.contains(QStringLiteral("The session file L2603141005.csv cannot be read: ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Session L2603141005 has a copy kept in %1, which stays there, as "
                                                "Tallix cannot read the course's file of the session to compare them.")
                                     .arg(native(kept()))))
        << message.toStdString();
    EXPECT_TRUE(settled.waiting.isEmpty());
    EXPECT_EQ(bytesOf(courseFile()), courseBytes);
    EXPECT_EQ(bytesOf(kept()), keptBytes);
    EXPECT_TRUE(QDir(sessions()).entryList({QStringLiteral("L*-damaged-*.csv")}, QDir::Files).isEmpty());
}

TEST_F(KeptCopiesTest, WhenTheUsersDataFolderRefusesTooTheVotesGoToTheTemporaryFolderOrAreToldLost)
{
    const QString temporary = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    const EnvironmentFor tmp("TMPDIR", temporary);
    const QString top = temporary + QStringLiteral("/Tallix-%1").arg(::geteuid());
    const QString last = top + QStringLiteral("/SessionData/course/") + kFile;
    ASSERT_NO_FATAL_FAILURE(blockDataFolder());
    ASSERT_NO_FATAL_FAILURE(blockSessionData());

    Lecture s(kID);
    ask(s, 1, 2);
    m_presenter->expectMessage();
    EXPECT_FALSE(s.save());
    ASSERT_EQ(m_presenter->messages().size(), 1);
    QString message = m_presenter->messages().first();
    EXPECT_TRUE(message.contains(QStringLiteral("The session's votes are kept in ") + native(last)
                                 + QStringLiteral(", in the system's temporary folder, as ")
                                 + native(SessionFolder::fallbackPath())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("unless the computer restarts before then"))) << message.toStdString();
    EXPECT_EQ(keptPolls(last), 1);
    // That folder is this user's alone.
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(top).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(KeptCopies::onlyInMemory().isEmpty());

    // Nowhere takes them: they are said to be only in memory, and the end
    // of the program will say they are lost.
    {
        AtomicWrite::FailAfter fail(0);
        ask(s, 2, 2);
        m_presenter->clear();
        m_presenter->expectMessage();
        EXPECT_FALSE(s.save());
        ASSERT_EQ(m_presenter->messages().size(), 1);
        message = m_presenter->messages().first();
        EXPECT_TRUE(message.contains(QStringLiteral("Keeping the session's votes elsewhere failed too, in ")
                                     + native(SessionFolder::fallbackPath())))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("they are only in Tallix's memory, and are lost when Tallix ends")))
            << message.toStdString();
        EXPECT_EQ(KeptCopies::onlyInMemory(), QStringList{QStringLiteral("the votes of session L2603141005")});
    }
    // The next save that keeps them somewhere ends that, and the copy in
    // the temporary folder is found and brought back by Start.
    m_presenter->clear();
    m_presenter->expectMessage();
    EXPECT_FALSE(s.save());
    EXPECT_TRUE(KeptCopies::onlyInMemory().isEmpty());
    // While the course folder still refuses, Start and Resume tell of the
    // copy waiting there and of what a restart may do to it.
    message = KeptCopies::settle().message;
    EXPECT_TRUE(message.contains(QStringLiteral("Session L2603141005 is kept in ") + native(last)
                                 + QStringLiteral(" (in the system's temporary folder, which a restart of the computer "
                                                  "may empty). That copy holds")))
        << message.toStdString();
    ASSERT_NO_FATAL_FAILURE(unblockSessionData());
    EXPECT_TRUE(KeptCopies::settle().message.contains(QStringLiteral("Tallix has put it back")));
    EXPECT_FALSE(QFileInfo::exists(last));
    EXPECT_EQ(Lecture(kID).pollCount(), 2);

    // A temporary folder of that name that others may write in is never
    // used: another user could read the votes or put files there.
    ASSERT_TRUE(QDir(top).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(top));
    ASSERT_TRUE(QFile::setPermissions(top, QFileDevice::Permissions(0x7777)));
    QString why;
    EXPECT_EQ(SessionFolder::lastResortPath(&why), QString());
    EXPECT_TRUE(why.contains(QStringLiteral("is not a folder of this user's alone"))) << why.toStdString();
    EXPECT_EQ(SessionFolder::keptRoots().size(), 1);
}

TEST_F(KeptCopiesTest, RollCallBindingsTheCourseFolderRefusesAreKeptUsedAndBroughtBack)
{
    QDir().mkpath(sessions());
    const QString table = courseFile(QStringLiteral("RemoteTranslation.csv"));
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#00000101,\"s1\"\r\n#00000202,\"s2\"\r\n");
    }
    const auto student = [](const char *remote) { return RemoteTranslation::studentForRemote(QLatin1String(remote)); };
    // Read at the class's start; then the folder refuses writes, and roll
    // call frees one remote and binds another.
    EXPECT_EQ(student("#00000202"), QStringLiteral("s2"));
    ASSERT_NO_FATAL_FAILURE(blockSessionData());
    RemoteTranslation::freeRemote(QStringLiteral("#00000202"));
    RemoteTranslation::updateRemote(QStringLiteral("#00000303"), QStringLiteral("s3"));
    m_presenter->expectMessage();
    EXPECT_FALSE(RemoteTranslation::saveRemotes());
    ASSERT_EQ(m_presenter->messages().size(), 1);
    const QString keptTable = kept(QStringLiteral("RemoteTranslation.csv"));
    EXPECT_TRUE(m_presenter->messages().first().startsWith(
        QStringLiteral("Roll call's bindings not saved in the course folder\n\nCouldn't write ")))
        << m_presenter->messages().first().toStdString();
    EXPECT_TRUE(m_presenter->messages().first().contains(
        QStringLiteral("The remotes bound to students are kept in ") + native(keptTable)
        + QStringLiteral(". Tallix puts them back into the course's SessionData folder by itself once that can be "
                         "written: with the next save that reaches it, or at the next Start or Resume, also after the "
                         "course folder is renamed or moved on its own disk (moved to another disk or restored from "
                         "a backup elsewhere, it takes them in only by Take Them In, which a Start or Resume there "
                         "offers with votes kept for it, or once it is back at ")
        + native(course())
        + QStringLiteral("). There is no need to copy the file yourself. Until then roll call and the sessions use "
                         "the kept bindings.")))
        << m_presenter->messages().first().toStdString();
    EXPECT_EQ(bytesOf(keptTable), QByteArray("#00000101,\"s1\"\r\n#00000303,\"s3\"\r\n"));

    // The next class, the folder still refusing: the kept bindings are the
    // course's, and Start says where they are.
    RemoteTranslation::resetForTests();
    EXPECT_EQ(student("#00000303"), QStringLiteral("s3"));
    EXPECT_EQ(student("#00000202"), QString());
    QString message = KeptCopies::settle().message;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Roll-call bindings kept outside the course folder\n\nThe remotes "
                                                  "bound to students in roll call (2 bindings) are kept in ")
                                   + native(keptTable)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("The remotes bound to students in roll call (2 bindings) are kept in ")
                                 + native(keptTable) + QStringLiteral(". Tallix can't put them back into ")))
        << message.toStdString();

    // The folder takes writes again: the next class's Start puts them back,
    // the freed remote staying free.
    ASSERT_NO_FATAL_FAILURE(unblockSessionData());
    RemoteTranslation::resetForTests();
    message = KeptCopies::settle().message;
    EXPECT_TRUE(message.contains(QStringLiteral("were kept in ") + native(keptTable)
                                 + QStringLiteral(" when they could not be written into the course folder. Tallix "
                                                  "has put them back into ")
                                 + native(table)))
        << message.toStdString();
    EXPECT_EQ(bytesOf(table), QByteArray("#00000101,\"s1\"\r\n#00000303,\"s3\"\r\n"));
    EXPECT_FALSE(QFileInfo::exists(keptTable));
    EXPECT_TRUE(KeptCopies::settle().message.isEmpty());
}

// Kept bindings made from an older table than the course's (another run
// wrote it since) are merged into it, whose bindings stand: one whose remote
// or student it binds otherwise is left out, and said, by whatever comes
// first: Start (or Resume), roll call closing before it, or Start while the
// course's table cannot be replaced, which keeps the table as it stands.
TEST_F(KeptCopiesTest, KeptBindingsMadeFromAnOlderTableAddOnlyWhatTheCourseLeavesFreeAndSayWhatTheyLeaveOut)
{
    QDir().mkpath(sessions());
    const QString table = courseFile(QStringLiteral("RemoteTranslation.csv"));
    const QString keptTable = kept(QStringLiteral("RemoteTranslation.csv"));
    const auto write = [](const QString &file, const QByteArray &bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    const QByteArray after = "#00000101,\"s1\"\r\n#00000202,\"s2\"\r\n#00000404,\"s4\"\r\n#00000303,\"s3\"\r\n";
    const QString heading = QStringLiteral("Roll-call bindings kept outside the course folder\n\n");
    const QString leftOut = QStringLiteral("left out 1, whose remote or student the table binds otherwise: "
                                           "#00000101 to s7 (the course's table binds #00000101 to s1).");
    const QString putBack = QStringLiteral("The remotes bound to students in roll call (2 bindings) were kept in %1 "
                                           "when they could not be written into the course folder. The course's "
                                           "table changed after they were kept, and what it holds stands. Tallix has "
                                           "put 1 of them back into %2. It ")
                                .arg(native(keptTable), native(table))
                            + leftOut;
    for (const char *road : {"Start", "roll call before Start", "Start while the course's table cannot be replaced"}) {
        SCOPED_TRACE(road);
        RemoteTranslation::resetForTests();
        m_presenter->clear();
        ASSERT_TRUE(write(table, "#00000101,\"s1\"\r\n#00000202,\"s2\"\r\n"));
        EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000101")), QStringLiteral("s1"));
        ASSERT_NO_FATAL_FAILURE(blockSessionData());
        RemoteTranslation::freeRemote(QStringLiteral("#00000202"));
        RemoteTranslation::updateRemote(QStringLiteral("#00000101"), QStringLiteral("s7"));
        RemoteTranslation::updateRemote(QStringLiteral("#00000303"), QStringLiteral("s3"));
        m_presenter->expectMessage();
        EXPECT_FALSE(RemoteTranslation::saveRemotes());
        ASSERT_NO_FATAL_FAILURE(unblockSessionData());
        // Meanwhile another run wrote the course's table anew.
        ASSERT_TRUE(write(table, "#00000101,\"s1\"\r\n#00000202,\"s2\"\r\n#00000404,\"s4\"\r\n"));
        RemoteTranslation::resetForTests();
        m_presenter->clear();

        if (std::string_view(road) == "Start") {
            EXPECT_EQ(KeptCopies::settle().message, heading + putBack);
            EXPECT_EQ(bytesOf(table), after);
        } else if (std::string_view(road) == "roll call before Start") {
            // Roll call takes them up and binds one more; as it closes, the
            // table is written and what was left out is said.
            RemoteTranslation::updateRemote(QStringLiteral("#00000505"), QStringLiteral("s5"));
            m_presenter->expectMessage();
            EXPECT_TRUE(RemoteTranslation::saveRemotes());
            EXPECT_EQ(m_presenter->messages(), QStringList{heading + putBack});
            EXPECT_EQ(bytesOf(table), after + "#00000505,\"s5\"\r\n");
            // Said once.
            EXPECT_EQ(KeptCopies::settle().message, QString());
        } else {
            // The course's table holds a line too long to read, so it is not
            // replaced: what is kept now is the table as it stands.
            const QByteArray newer = bytesOf(table);
            ASSERT_TRUE(
                write(table, newer + "#00000606," + QByteArray(RemoteTranslation::kMaxLineLength, 'x') + "\r\n"));
            const QString message = KeptCopies::settle().message;
            EXPECT_TRUE(message.startsWith(heading
                                           + QStringLiteral("The remotes bound to students in roll call (4 bindings) "
                                                            "are kept in %1. Tallix can't put them back into ")
                                                 .arg(native(keptTable))))
                << message.toStdString();
            EXPECT_TRUE(message.endsWith(QStringLiteral(" The course's table changed after some of them were kept, and "
                                                        "what it holds stands: taking them up, Tallix ")
                                         + leftOut))
                << message.toStdString();
            EXPECT_EQ(bytesOf(keptTable), after);
            // The long line gone, the next Start puts them in, and says
            // nothing more of what was left out.
            ASSERT_TRUE(write(table, newer));
            RemoteTranslation::resetForTests();
            EXPECT_EQ(KeptCopies::settle().message,
                      heading
                          + QStringLiteral("The remotes bound to students in roll call (4 bindings) were kept in %1 "
                                           "when they could not be written into the course folder. The course's "
                                           "table changed after they were kept, and what it holds stands. Tallix has "
                                           "put 1 of them back into %2; it held 3 already.")
                                .arg(native(keptTable), native(table)));
            EXPECT_EQ(bytesOf(table), after);
        }
        EXPECT_FALSE(QFileInfo::exists(keptTable));
    }
}

// Roll call run anew for a whole lecture hall binds every kept remote
// otherwise: the box names the first thousand left out and counts the
// rest.
TEST_F(KeptCopiesTest, ABoxNamesTheFirstThousandKeptBindingsLeftOutAndCountsTheRest)
{
    QDir().mkpath(sessions());
    const QString table = courseFile(QStringLiteral("RemoteTranslation.csv"));
    const auto write = [](const QString &file, const QByteArray &bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    QByteArray older;
    QByteArray newer;
    for (int i = 0; i < 1003; ++i) {
        const QByteArray remote = "#" + QByteArray::number(i, 16).rightJustified(8, '0').toUpper();
        older += remote + ",\"s" + QByteArray::number(i) + "\"\r\n";
        newer += remote + ",\"t" + QByteArray::number(i) + "\"\r\n";
    }
    ASSERT_TRUE(write(table, older));
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000000")), QStringLiteral("s0"));
    ASSERT_NO_FATAL_FAILURE(blockSessionData());
    RemoteTranslation::updateRemote(QStringLiteral("#0F0F0F0F"), QStringLiteral("x"));
    m_presenter->expectMessage();
    EXPECT_FALSE(RemoteTranslation::saveRemotes());
    ASSERT_NO_FATAL_FAILURE(unblockSessionData());
    ASSERT_TRUE(write(table, newer));

    RemoteTranslation::resetForTests();
    const QString message = KeptCopies::settle().message;
    EXPECT_TRUE(message.contains(QStringLiteral("Tallix has put 1 of them back into %1. It left out 1,003, whose remotes "
                                                "or students the table binds otherwise: #00000000 to s0 (the course's "
                                                "table binds #00000000 to t0); #00000001 to s1 (")
                                     .arg(native(table))))
        << message.left(2000).toStdString();
    EXPECT_EQ(message.count(QStringLiteral(" (the course's table binds ")), 1000);
    EXPECT_TRUE(message.endsWith(QStringLiteral("#000003E7 to s999 (the course's table binds #000003E7 to t999); and 3 "
                                                "more.")))
        << message.right(300).toStdString();
    EXPECT_EQ(bytesOf(table), newer + "#0F0F0F0F,\"x\"\r\n");
}

TEST_F(KeptCopiesTest, BindingsKeptAfterTheCourseFolderWasRenamedComeBackAtItsNewNameByTheirSession)
{
    // A course without a table: the class's session has its file in the
    // course folder, which is renamed before roll call closes.
    const QString renamed = path(QStringLiteral("course 2026"));
    const auto session = std::make_shared<Lecture>(kID);
    ask(*session, 1, 2);
    ASSERT_TRUE(session->save());
    Voting::SetCurrentSession(session);
    ASSERT_TRUE(QDir().rename(course(), renamed));
    RemoteTranslation::updateRemote(QStringLiteral("#00000303"), QStringLiteral("s3"));
    m_presenter->expectMessage();
    EXPECT_FALSE(RemoteTranslation::saveRemotes());
    const QString keptTable = kept(QStringLiteral("RemoteTranslation.csv"));
    ASSERT_EQ(bytesOf(keptTable), QByteArray("#00000303,\"s3\"\r\n"));
    Voting::SetCurrentSession(nullptr);

    // Another course without a table, and without that session, leaves
    // them as they are, and says where they wait and for which folder.
    const QString other = path(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/SessionData")));
    AppInfo::setRootFolder(other);
    RemoteTranslation::resetForTests();
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000303")), QString());
    const QString named = KeptCopies::settle().message;
    EXPECT_TRUE(named.startsWith(QStringLiteral("Roll-call bindings kept for another course folder\n\nTallix keeps "
                                                "roll-call bindings that the course folder ")
                                 + native(course()) + QStringLiteral(" could not take: the remotes it had bound to "
                                                                     "students, 1 binding in ")
                                 + native(keptTable)))
        << named.toStdString();
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral("/SessionData/RemoteTranslation.csv")));
    EXPECT_TRUE(QFileInfo::exists(keptTable));

    // Tallix started on the folder's new name: its session's file tells the
    // bindings are this course's, and Start puts them back.
    AppInfo::setRootFolder(renamed);
    RemoteTranslation::resetForTests();
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000303")), QStringLiteral("s3"));
    const QString message = KeptCopies::settle().message;
    EXPECT_TRUE(message.contains(QStringLiteral("Tallix has put them back into ")
                                 + native(renamed + QStringLiteral("/SessionData/RemoteTranslation.csv"))))
        << message.toStdString();
    EXPECT_EQ(bytesOf(renamed + QStringLiteral("/SessionData/RemoteTranslation.csv")),
              QByteArray("#00000303,\"s3\"\r\n"));
    EXPECT_FALSE(QFileInfo::exists(keptTable));
    EXPECT_FALSE(QFileInfo::exists(course()));
}

TEST_F(KeptCopiesTest, KeptFilesAreThisUsersAloneWhateverTheUmask)
{
    const UmaskFor anyoneMay(0);
    ASSERT_NO_FATAL_FAILURE(blockSessionData());
    Lecture s(kID);
    ask(s, 1, 2);
    m_presenter->expectMessage();
    ASSERT_FALSE(s.save());
    s.setChart(0, QByteArray("chart 1"));
    RemoteTranslation::updateRemote(QStringLiteral("#00000303"), QStringLiteral("s3"));
    m_presenter->expectMessage();
    ASSERT_FALSE(RemoteTranslation::saveRemotes());

    const auto mode = [](const QString &entry) {
        struct stat st;
        return ::lstat(QFile::encodeName(entry).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    const QString tallix = QFileInfo(QFileInfo(SessionFolder::fallbackPath()).absolutePath()).absolutePath();
    for (const QString &folder : {tallix, tallix + QStringLiteral("/SessionData"), SessionFolder::fallbackPath()})
        EXPECT_EQ(mode(folder), 0700u) << folder.toStdString();
    for (const QString &name : {kFile, kID + QStringLiteral(".course.txt"), kID + QStringLiteral("_C0.jpg"),
                                QStringLiteral("RemoteTranslation.csv"), QStringLiteral("RemoteTranslation.course.txt")})
        EXPECT_EQ(mode(kept(name)), 0600u) << name.toStdString();
}

TEST_F(KeptCopiesTest, APlaceOfKeptFilesOthersCouldWriteInIsRefusedAndNothingInItComesBack)
{
    const QString own = QStringLiteral("Tallix/SessionData/course");
    enum Kind { LinkByOther, LinkToOpen, Mode, Group, Owner };
    const struct
    {
        const char *what;
        QString refused; // the folder at fault, in the user's data folder; empty: where the link leads
        Kind kind;
        mode_t mode;
    } cases[] = {
        {"the course's kept folder is a link another user made", own, LinkByOther, 0},
        {"the course's kept folder is a link to a folder others may write in", QString(), LinkToOpen, 0777},
        {"the data folder's SessionData is open to everyone (made under umask 000)",
         QStringLiteral("Tallix/SessionData"), Mode, 0777},
        {"the Tallix folder is writable by a group that is not its owner's own", QStringLiteral("Tallix"), Group,
         0775},
        {"the course's kept folder belongs to another user", own, Owner, 0},
    };
    for (qsizetype row = 0; row < qsizetype(std::size(cases)); ++row) {
        const auto &c = cases[row];
        SCOPED_TRACE(c.what);
        // Only the administrator can give a folder to another user or group.
        if ((c.kind == LinkByOther || c.kind == Group || c.kind == Owner) && ::geteuid() != 0)
            continue;
        // The course's sessions anew, and a user's data folder and temporary
        // folder of the row's own.
        const QString base = path(QStringLiteral("row%1").arg(row));
        const QString home = base + QStringLiteral("/home");
        const QString temporary = base + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Tallix/SessionData")) && QDir().mkpath(temporary));
        const EnvironmentFor dataHome("XDG_DATA_HOME", home);
        const EnvironmentFor tmp("TMPDIR", temporary);
        ASSERT_TRUE(QDir(sessions()).removeRecursively() && QDir().mkpath(sessions()));
        RemoteTranslation::resetForTests();
        const QByteArray table = "#00000101,\"s1\"\r\n";
        ASSERT_TRUE(AtomicWrite::writeFile(courseFile(QStringLiteral("RemoteTranslation.csv")), table));
        QByteArray sessionBytes;
        {
            Lecture s(kID);
            ask(s, 1, 2);
            ASSERT_TRUE(s.save());
            ask(s, 2, 3);
            sessionBytes = s.fileBytes();
        }
        // What someone else put there: bindings made from the course's
        // table, and a session holding more than the course's file, each
        // with a note naming this course folder.
        const QString planted = base + QStringLiteral("/planted");
        ASSERT_TRUE(QDir().mkpath(planted));
        const QByteArray note = course().toUtf8() + '\n';
        const QByteArray forged = "#00000101,\"mallory\"\r\n";
        ASSERT_TRUE(AtomicWrite::writeFile(planted + QStringLiteral("/RemoteTranslation.csv"), forged));
        ASSERT_TRUE(AtomicWrite::writeFile(planted + QStringLiteral("/RemoteTranslation.course.txt"),
                                           note + "base " + KeptCopies::fingerprint(&table) + '\n'));
        ASSERT_TRUE(AtomicWrite::writeFile(planted + u'/' + kFile, sessionBytes));
        ASSERT_TRUE(AtomicWrite::writeFile(planted + u'/' + kID + QStringLiteral(".course.txt"), note));
        const QByteArray ownFolder = QFile::encodeName(home + u'/' + own);
        switch (c.kind) {
        case LinkByOther:
            ASSERT_TRUE(QFile::link(planted, home + u'/' + own));
            ASSERT_EQ(::lchown(ownFolder.constData(), 4242, 4242), 0);
            break;
        case LinkToOpen:
            ASSERT_TRUE(QFile::link(planted, home + u'/' + own));
            ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), c.mode), 0);
            break;
        case Mode:
            ASSERT_TRUE(QDir().rename(planted, home + u'/' + own));
            ASSERT_EQ(::chmod(QFile::encodeName(home + u'/' + c.refused).constData(), c.mode), 0);
            break;
        case Group: {
            // A group no user belongs to ("users" on a fresh system), or
            // one of several users: not the owner's alone either way.
            const struct group *users = ::getgrnam("users");
            ASSERT_NE(users, nullptr);
            ASSERT_TRUE(QDir().rename(planted, home + u'/' + own));
            const QByteArray refusedFolder = QFile::encodeName(home + u'/' + c.refused);
            ASSERT_EQ(::chown(refusedFolder.constData(), ::geteuid(), users->gr_gid), 0);
            ASSERT_EQ(::chmod(refusedFolder.constData(), c.mode), 0);
            break;
        }
        case Owner:
            ASSERT_TRUE(QDir().rename(planted, home + u'/' + own));
            ASSERT_EQ(::chown(ownFolder.constData(), 4242, 4242), 0);
            break;
        }
        const bool linked = c.kind == LinkByOther || c.kind == LinkToOpen;
        const QString inside = linked ? planted : home + u'/' + own;
        const auto entries = [&inside] {
            return QDir(inside).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
        };
        const QStringList before = entries();
        const QString refused = QDir::toNativeSeparators(c.refused.isEmpty() ? planted : home + u'/' + c.refused);

        // Nothing from there is taken, and Start says why.
        EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000101")), QStringLiteral("s1"));
        const QString message = KeptCopies::settle().message;
        EXPECT_TRUE(message.contains(QStringLiteral("Tallix takes nothing back from these places")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(refused + QStringLiteral(" is not a folder of this user's alone")))
            << message.toStdString();
        EXPECT_EQ(Lecture(kID).pollCount(), 1);
        EXPECT_EQ(bytesOf(courseFile(QStringLiteral("RemoteTranslation.csv"))), table);

        // A save the course folder refuses is kept in the temporary folder
        // instead, saying why the data folder was not used; nothing is
        // written there.
        ASSERT_NO_FATAL_FAILURE(blockSessionData());
        {
            Lecture s(QStringLiteral("L2603141006"));
            ask(s, 1, 2);
            m_presenter->clear();
            m_presenter->expectMessage();
            EXPECT_FALSE(s.save());
        }
        ASSERT_EQ(m_presenter->messages().size(), 1);
        EXPECT_TRUE(m_presenter->messages().first().contains(QStringLiteral(", in the system's temporary folder, as ")
                                                             + QDir::toNativeSeparators(SessionFolder::fallbackPath())
                                                             + QStringLiteral(" (")
                                                             + (c.refused == own ? QStringLiteral("it")
                                                                                 : refused)
                                                             + QStringLiteral(" is not a folder of this user's alone")))
            << m_presenter->messages().first().toStdString();
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(bytesOf(inside + u'/' + kFile), sessionBytes);
        EXPECT_EQ(bytesOf(inside + QStringLiteral("/RemoteTranslation.csv")), forged);
        ASSERT_NO_FATAL_FAILURE(unblockSessionData());
    }
}

// The user's own places, as an ordinary desktop makes them, keep the votes
// and give them back: a data tree an earlier run made under umask 002 with
// a group of the user's own (its kept files 0664 too), and a data folder
// that is the user's own link to a 0700 folder on another disk.
TEST_F(KeptCopiesTest, TheUsersOwnPlacesUnderUmask002OrLinkedElsewhereKeepTheVotesAndGiveThemBack)
{
    if (!PrivatePlace::privateGroup(::getegid(), ::geteuid()))
        GTEST_SKIP() << "this user's group has other members here";
    const UmaskFor groupMay(002);
    enum Kind { GroupTree, Linked };
    const struct
    {
        const char *what;
        Kind kind;
    } cases[] = {
        {"a data tree made 0775 under umask 002, its kept files 0664", GroupTree},
        {"the data folder's Tallix the user's own link to a 0700 folder on another disk", Linked},
    };
    const auto setMode = [](const QString &entry, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(entry).constData(), mode), 0) << entry.toStdString();
    };
    for (qsizetype row = 0; row < qsizetype(std::size(cases)); ++row) {
        const auto &c = cases[row];
        SCOPED_TRACE(c.what);
        const QString base = path(QStringLiteral("own%1").arg(row));
        const QString data = base + QStringLiteral("/data");
        const EnvironmentFor dataHome("XDG_DATA_HOME", data);
        ASSERT_TRUE(QDir().mkpath(data));
        QString stored; // where the kept files lie
        if (c.kind == GroupTree) {
            stored = SessionFolder::fallbackPath();
            ASSERT_TRUE(QDir().mkpath(stored));
            for (const QString &folder : {data + QStringLiteral("/Tallix"), data + QStringLiteral("/Tallix/SessionData"),
                                          stored})
                ASSERT_NO_FATAL_FAILURE(setMode(folder, 0775));
        } else {
            const QString disk = base + QStringLiteral("/disk/tallix");
            ASSERT_TRUE(QDir().mkpath(disk));
            ASSERT_NO_FATAL_FAILURE(setMode(disk, 0700));
            ASSERT_TRUE(QFile::link(disk, data + QStringLiteral("/Tallix")));
            stored = disk + QStringLiteral("/SessionData/course");
        }
        ASSERT_TRUE(QDir(sessions()).removeRecursively() && QDir().mkpath(sessions()));
        ASSERT_NO_FATAL_FAILURE(blockSessionData());
        {
            Lecture s(kID);
            ask(s, 1, 2);
            m_presenter->clear();
            m_presenter->expectMessage();
            EXPECT_FALSE(s.save());
        }
        ASSERT_EQ(m_presenter->messages().size(), 1);
        EXPECT_TRUE(m_presenter->messages().first().contains(QStringLiteral("The session's votes are kept in ")
                                                             + native(kept()) + QStringLiteral(". Tallix puts")))
            << m_presenter->messages().first().toStdString();
        EXPECT_EQ(keptPolls(stored + u'/' + kFile), 1);
        ASSERT_NO_FATAL_FAILURE(unblockSessionData());

        if (c.kind == GroupTree) {
            // Kept files others may write in are refused and left as they
            // are; 0664, as an earlier run left them, are taken.
            const QStringList files = QDir(stored).entryList(QDir::Files);
            ASSERT_FALSE(files.isEmpty());
            for (const QString &name : files)
                ASSERT_NO_FATAL_FAILURE(setMode(stored + u'/' + name, 0666));
            const QString refused = KeptCopies::settle().message;
            EXPECT_TRUE(refused.contains(native(stored + u'/' + kFile)
                                         + QStringLiteral(" is not a file of this user's alone: others may write in it")))
                << refused.toStdString();
            EXPECT_EQ(Lecture(kID).pollCount(), 0);
            for (const QString &name : files)
                ASSERT_NO_FATAL_FAILURE(setMode(stored + u'/' + name, 0664));
        }
        const QString message = KeptCopies::settle().message;
        EXPECT_TRUE(message.contains(QStringLiteral("Tallix has put it back into ") + native(sessions())))
            << message.toStdString();
        EXPECT_EQ(Lecture(kID).pollCount(), 1);
        EXPECT_FALSE(QFileInfo::exists(stored + u'/' + kFile));
    }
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
