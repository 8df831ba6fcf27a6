// The session folder against what outside hands leave in it: damaged data
// files, symbolic links where the session writes, and temporary files of an
// interrupted save.
#include "session/atomicwrite.h"
#include "session/courselock.h"
#include "session/lecture.h"
#include "session/sessionclock.h"
#include "session/sessionfolder.h"
#include "support/privateplace.h"
#include "sessiontestenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kID = QStringLiteral("L2603141005");
const QString kFile = kID + QStringLiteral(".csv");
const QString kRaw = kID + QStringLiteral(".raw");
const QString kR1 = QStringLiteral("#00A1B2C3");

class SessionSafetyTest : public PointsSessionTest
{
protected:
    // A whole one-poll session file in which #00A1B2C3 answered B.
    QByteArray wholeFile(const QString &title = QStringLiteral("Q"))
    {
        Lecture s{QStringLiteral("L2601010000")};
        s.newPoll(title, QStringLiteral("B"));
        s.recordVote(2, kR1, 1.5, -1);
        return s.fileBytes();
    }

    // Two anonymous polls answered by six remotes: no row's answer shows in
    // the counts.
    QByteArray anonymousFile()
    {
        Lecture s{QStringLiteral("L2601010000")};
        for (int p = 0; p < 2; ++p) {
            s.newPoll(QStringLiteral("Q%1").arg(p + 1), QStringLiteral("B"))->AnonymousPolling = true;
            for (int r = 0; r < 6; ++r)
                s.recordVote(1 + (r + p) % 5, QStringLiteral("#00A1B2C%1").arg(r), 1.5 + r, -1);
        }
        return s.fileBytes();
    }

    // `polls` polls, each answered by `remotes` remotes.
    static void answerPolls(Lecture &s, int remotes, int polls)
    {
        for (int p = 0; p < polls; ++p) {
            s.newPoll(QStringLiteral("Question %1").arg(p + 1), QStringLiteral("B"));
            for (int r = 0; r < remotes; ++r)
                s.recordVote(1 + (r + p) % 5, QStringLiteral("#00A1B2%1").arg(r, 2, 10, QLatin1Char('0')), 1.5 + r, -1);
        }
    }

    // Reads the session whose backup holds more rows than its data file: the
    // user is told so once, the session has the backup's `rows`, and the data
    // file read is kept aside whole as `keptAside`.
    std::unique_ptr<Lecture> readFromTheBackup(int rows, const QByteArray &keptAside)
    {
        auto s = std::make_unique<Lecture>(kID);
        EXPECT_EQ(m_presenter->messages().size(), 1);
        if (!m_presenter->messages().isEmpty()) {
            EXPECT_TRUE(m_presenter->messages().first().contains(QStringLiteral("its backup holds %1").arg(rows)))
                << m_presenter->messages().first().toStdString();
        }
        EXPECT_EQ(s->participantCount(), rows);
        EXPECT_EQ(readSessionFile(onlyEntryStartingWith(kID + QStringLiteral("-damaged"), QString())), keptAside);
        return s;
    }

    QStringList sessionFolderEntries() const
    {
        return QDir(Lecture::lectureLogsFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // The one file of the session folder whose name starts with `prefix`
    // and is not `except`.
    QString onlyEntryStartingWith(const QString &prefix, const QString &except) const
    {
        QStringList found;
        for (const QString &name : sessionFolderEntries()) {
            if (name.startsWith(prefix) && name != except)
                found.append(name);
        }
        return found.size() == 1 ? found.first() : QString();
    }

    bool isLink(const QString &path) const { return QFileInfo(path).isSymLink(); }

    void makeLink(const QString &target, const QString &linkName)
    {
        QDir().mkpath(sessionPath(QString()));
        ASSERT_TRUE(QFile::link(target, sessionPath(linkName)));
    }
};

} // namespace

TEST_F(SessionSafetyTest, ADamagedFileIsSetAsideAndTheSessionComesFromItsBackup)
{
    const QByteArray whole = wholeFile();
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *reason;
    };
    QByteArray shortHeader = whole.left(whole.indexOf("Response C"));
    QByteArray badCounts = whole;
    badCounts.replace("Response B, , ,1,", "Response B, , ,0,");
    QByteArray morePolls = whole;
    morePolls.replace("\r\nStart Time, , , ", "\r\nStart Time, , , , , , , , , ");
    QByteArray longRow = whole;
    longRow.replace("1.500,\r\n", "1.500,B,3,1.000,1,B,1.000,\r\n");
    const Case cases[] = {
        {"empty", QByteArray(), "empty"},
        {"cut in its header", shortHeader, "ten header lines"},
        {"counts that disagree", badCounts, "answer counts"},
        {"header lines that disagree", morePolls, "number of polls"},
        {"a row longer than the polls", longRow, "line 11"},
    };
    // A backup of several mebibytes stands in as well: a damaged file's
    // size says nothing of how large its session is.
    const QByteArray large = wholeFile(QString(3 * 1024 * 1024, u'q'));
    for (const Case &c : cases)
    for (const QByteArray &backup : {whole, large}) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(backup.size());
        QDir(sessionPath(QString())).removeRecursively();
        m_presenter->clear();
        writeSessionFile(kFile, c.bytes);
        writeSessionFile(kRaw, backup);
        m_presenter->queueAnswer(1);

        Lecture s(kID);

        ASSERT_EQ(m_presenter->messages().size(), 1);
        const QString message = m_presenter->messages().first();
        EXPECT_TRUE(message.contains(kFile)) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("backup"))) << message.toStdString();
        // The damaged bytes are kept under another name, never deleted.
        const QString keptAs = onlyEntryStartingWith(kID + QStringLiteral("-damaged"), QString());
        ASSERT_FALSE(keptAs.isEmpty());
        EXPECT_TRUE(message.contains(keptAs)) << message.toStdString();
        EXPECT_EQ(readSessionFile(keptAs), c.bytes);
        EXPECT_FALSE(Lecture::availableIDs().contains(keptAs.section(u'.', 0, 0)));
        // The session is the backup's, and the data file is whole again.
        EXPECT_EQ(s.lectureID(), kID);
        ASSERT_EQ(s.pollCount(), 1);
        ASSERT_NE(s.poll(0)->participant(kR1), nullptr);
        EXPECT_EQ(s.poll(0)->participant(kR1)->Vote, 2);
        EXPECT_EQ(readSessionFile(kFile), backup);
        ASSERT_TRUE(s.save());
        EXPECT_EQ(readSessionFile(kRaw), backup);
    }
}

TEST_F(SessionSafetyTest, AnAnonymousSessionCutAnywhereIsDamageAndComesBackWhole)
{
    // No row's answer shows in the counts, so only the cut itself tells.
    const QByteArray whole = anonymousFile();
    ASSERT_EQ(whole.count("X,"), 2 * 2 * 6);
    ASSERT_TRUE(whole.endsWith(",\r\n"));
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        QDir(sessionPath(QString())).removeRecursively();
        m_presenter->clear();
        const QByteArray cutFile = whole.left(cut);
        writeSessionFile(kFile, cutFile);
        writeSessionFile(kRaw, whole);
        // Only the LF after the last CR may go: the line still ends.
        const bool damaged = cut < whole.size() - 1;
        if (damaged)
            m_presenter->queueAnswer(1);

        Lecture s(kID);

        ASSERT_EQ(m_presenter->messages().size(), damaged ? 1 : 0);
        if (damaged) {
            EXPECT_TRUE(m_presenter->messages().first().contains(QStringLiteral("restored from its backup")));
            const QString keptAs = onlyEntryStartingWith(kID + QStringLiteral("-damaged"), QString());
            ASSERT_FALSE(keptAs.isEmpty());
            EXPECT_EQ(readSessionFile(keptAs), cutFile);
        }
        // Every row is back, and a save keeps them in both files.
        EXPECT_EQ(s.lectureID(), kID);
        EXPECT_EQ(s.participantCount(), 6);
        EXPECT_EQ(s.fileBytes(), whole);
        if (cut % 50 == 0 || !damaged) {
            ASSERT_TRUE(s.save());
            EXPECT_EQ(readSessionFile(kFile), whole);
            EXPECT_EQ(readSessionFile(kRaw), whole);
        }
    }
}

TEST_F(SessionSafetyTest, NoSaveReplacesABackupHoldingMoreRows)
{
    // The data file is gone and its backup holds a whole session: a session
    // begun under the same ID writes its own data file but leaves the
    // backup alone, and the next reading finds the rows the backup has.
    const QByteArray whole = anonymousFile();
    writeSessionFile(kRaw, whole);
    QByteArray saved;
    {
        Lecture s(kID);
        s.newPoll(QStringLiteral("Other"), QString());
        s.recordVote(3, QStringLiteral("#00000777"), 2.0, -1);
        s.recordVote(3, QStringLiteral("#00000778"), 2.0, -1);
        ASSERT_TRUE(s.save());
        EXPECT_EQ(readSessionFile(kRaw), whole);
        saved = readSessionFile(kFile);
        EXPECT_TRUE(saved.contains("#00000777"));
    }
    // The data file the session wrote is kept aside, not lost.
    m_presenter->queueAnswer(1);
    readFromTheBackup(6, saved);
    // A save that merges two rows into one may shorten the backup: the
    // rows it drops are in the row that takes them.
    {
        QDir(sessionPath(QString())).removeRecursively();
        Lecture s(kID);
        s.newPoll(QStringLiteral("Q"), QString());
        s.recordVote(3, QStringLiteral("#00000777"), 2.0, -1);
        s.recordVote(2, QStringLiteral("#00000778"), 3.0, -1);
        ASSERT_TRUE(s.save());
        s.transferVotes(QStringLiteral("#00000777"), QStringLiteral("#00000778"));
        EXPECT_EQ(s.participantCount(), 1);
        EXPECT_EQ(readSessionFile(kRaw), readSessionFile(kFile));
    }
}

TEST_F(SessionSafetyTest, ABackupWithMoreRowsInFewerBytesIsCountedAndKept)
{
    // Nine remotes in one poll against four remotes in twelve polls: the
    // backup holds more rows in fewer bytes.
    const auto file = [](int remotes, int polls) {
        Lecture s{QStringLiteral("L2601010000")};
        answerPolls(s, remotes, polls);
        return s.fileBytes();
    };
    const QByteArray nine = file(9, 1);
    const QByteArray four = file(4, 12);
    ASSERT_LT(nine.size(), four.size());

    // Reading: the smaller backup tells the file was cut.
    writeSessionFile(kFile, four);
    writeSessionFile(kRaw, nine);
    m_presenter->queueAnswer(1);
    EXPECT_EQ(readFromTheBackup(9, four)->pollCount(), 1);

    // Saving: a session of four rows leaves the backup of nine alone.
    QDir(sessionPath(QString())).removeRecursively();
    m_presenter->clear();
    writeSessionFile(kRaw, nine);
    Lecture s(kID);
    answerPolls(s, 4, 12);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(readSessionFile(kFile), four);
    EXPECT_EQ(readSessionFile(kRaw), nine);
}

// A session file that reads whole stays the session when its backup gives
// nothing better: a backup that ends in a row cut short holds no more whole
// rows than the file, and one with more whole rows that does not read whole
// within the bound of its counting cannot stand in for it.
TEST_F(SessionSafetyTest, AReadableSessionStaysWhenItsBackupGivesNothingBetter)
{
    const QByteArray cut = fixture(QStringLiteral("four-rows-and-a-cut-row.csv"));
    ASSERT_FALSE(cut.isEmpty());
    ASSERT_FALSE(cut.endsWith("\r\n"));
    const QByteArray four = cut.left(cut.lastIndexOf("\r\n") + 2);
    const auto file = [](int remotes, int polls) {
        Lecture s{QStringLiteral("L2601010000")};
        answerPolls(s, remotes, polls);
        return s.fileBytes();
    };
    constexpr qint64 kFarPastTheBound = 64LL * 1024 * 1024;
    const struct
    {
        const char *what;
        QByteArray backup;
        qint64 size; // the backup made this long with NUL bytes, when not 0
        bool refreshed;
    } cases[] = {
        {"the same rows and a row cut short", cut, 0, true},
        {"more whole rows, then a row cut short", file(5, 2) + "#00A1B205,\"\",2,E,1", 0, false},
        {"more whole rows, then a line far past the bound", file(9, 2), kFarPastTheBound, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(sessionPath(QString())).removeRecursively();
        m_presenter->clear();
        writeSessionFile(kFile, four);
        {
            QFile raw(writeSessionFile(kRaw, c.backup));
            if (c.size > 0) {
                ASSERT_TRUE(raw.resize(c.size));
            }
        }

        Lecture s(kID);

        EXPECT_TRUE(m_presenter->messages().isEmpty());
        EXPECT_EQ(s.lectureID(), kID);
        EXPECT_EQ(s.pollCount(), 2);
        EXPECT_EQ(s.participantCount(), 4);
        EXPECT_EQ(onlyEntryStartingWith(kID + QStringLiteral("-damaged"), QString()), QString());
        EXPECT_EQ(Lecture::availableIDs(), QStringList{kID});
        EXPECT_EQ(readSessionFile(kFile), four);
        // A save refreshes a backup of no more whole rows; one of more is
        // kept, as every backup holding more rows is.
        ASSERT_TRUE(s.save());
        EXPECT_EQ(readSessionFile(kFile), four);
        if (c.refreshed)
            EXPECT_EQ(readSessionFile(kRaw), four);
        else
            EXPECT_EQ(QFileInfo(sessionPath(kRaw)).size(), c.size > 0 ? c.size : c.backup.size());
    }
}

TEST_F(SessionSafetyTest, AHugeBackupIsReadOnlyUpToABoundAndKept)
{
    // A backup of 256 MiB without a line end beside a small session file:
    // counting its rows reads a bounded part of it, and a backup not
    // counted to its end is never replaced.
    const QByteArray whole = wholeFile();
    writeSessionFile(kFile, whole);
    constexpr qint64 kHuge = 256LL * 1024 * 1024;
    {
        QFile huge(writeSessionFile(kRaw, "Scoring"));
        ASSERT_TRUE(huge.resize(kHuge));
    }
    Lecture s(kID);
    EXPECT_TRUE(m_presenter->messages().isEmpty());
    ASSERT_NE(s.poll(0), nullptr);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(QFileInfo(sessionPath(kRaw)).size(), kHuge);
    EXPECT_EQ(readSessionFile(kFile), whole);
}

TEST_F(SessionSafetyTest, WithoutAWholeBackupADamagedSessionStartsUnderANewID)
{
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 5, 0)));
    const QByteArray damaged = "Scoring, Performance = -1\r\nQuestion, , ,\"Q\"\r\n";
    // A whole session followed by a line past the most read of a backup
    // beside a file that cannot be read (256 MiB): refused by its size,
    // without reading it.
    constexpr qint64 kFarPastTheBound = 257LL * 1024 * 1024;
    const struct
    {
        QByteArray raw;
        qint64 size; // the backup made this long with NUL bytes, when not 0
        const char *reason;
    } cases[] = {
        {QByteArray(), 0, "there is none"},
        {QByteArray("also damaged\r\n"), 0, "ten header lines"},
        {wholeFile(), kFarPastTheBound, "larger than the 268435456 bytes read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        QDir(sessionPath(QString())).removeRecursively();
        m_presenter->clear();
        writeSessionFile(kFile, damaged);
        if (!c.raw.isEmpty()) {
            QFile raw(writeSessionFile(kRaw, c.raw));
            if (c.size > 0) {
                ASSERT_TRUE(raw.resize(c.size));
            }
        }
        m_presenter->queueAnswer(1);

        Lecture s(kID);

        ASSERT_EQ(m_presenter->messages().size(), 1);
        const QString message = m_presenter->messages().first();
        EXPECT_TRUE(message.contains(kFile)) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        EXPECT_EQ(s.pollCount(), 0);
        EXPECT_NE(s.lectureID(), kID);
        EXPECT_TRUE(message.contains(s.lectureID()));
        s.newPoll(QStringLiteral("Q"), QString());
        ASSERT_TRUE(s.save());
        // Nothing of the old session was written over.
        EXPECT_FALSE(QFile::exists(sessionPath(kFile)));
        EXPECT_EQ(QFile::exists(sessionPath(kRaw)), !c.raw.isEmpty());
        if (c.size > 0) {
            EXPECT_EQ(QFileInfo(sessionPath(kRaw)).size(), c.size);
        } else if (!c.raw.isEmpty()) {
            EXPECT_EQ(readSessionFile(kRaw), c.raw);
        }
        EXPECT_EQ(readSessionFile(onlyEntryStartingWith(kID + QStringLiteral("-damaged"), QString())), damaged);
    }
}

TEST_F(SessionSafetyTest, NewIDsPassOverLinksAndBackupNames)
{
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 5, 0)));
    const QString outside = writeFile(QStringLiteral("somefile"), "precious\n");
    makeLink(QStringLiteral("../somefile"), QStringLiteral("L2603141005.raw"));
    makeLink(QStringLiteral("../nowhere.csv"), QStringLiteral("L2603141006.csv"));
    writeSessionFile(QStringLiteral("L2603141007.raw"), "a backup without its data file\r\n");
    Lecture s{QString()};
    s.newPoll(QStringLiteral("Q"), QString());
    ASSERT_TRUE(s.save());
    EXPECT_EQ(s.lectureID(), QStringLiteral("L2603141008"));
    EXPECT_EQ(readFile(QStringLiteral("somefile")), QByteArray("precious\n"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nowhere.csv"))));
    EXPECT_EQ(readSessionFile(QStringLiteral("L2603141007.raw")), QByteArray("a backup without its data file\r\n"));
    EXPECT_EQ(outside, path(QStringLiteral("somefile")));
}

TEST_F(SessionSafetyTest, WritesNeverGoThroughALink)
{
    const QByteArray whole = wholeFile();
    writeFile(QStringLiteral("outside.csv"), "not a session\n");
    makeLink(QStringLiteral("../outside.csv"), kRaw);                 // a link to a file
    makeLink(QStringLiteral("../dangling.jpg"), kID + QStringLiteral("_C0.jpg")); // a link to nothing
    writeSessionFile(kFile, whole);

    Lecture s(kID);
    ASSERT_TRUE(s.save());
    s.setChart(0, QByteArray("\xff\xd8 picture", 10));

    EXPECT_EQ(readFile(QStringLiteral("outside.csv")), QByteArray("not a session\n"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("dangling.jpg"))));
    // The links themselves were replaced by the session's own files.
    EXPECT_FALSE(isLink(sessionPath(kRaw)));
    EXPECT_EQ(readSessionFile(kRaw), whole);
    EXPECT_FALSE(isLink(sessionPath(kID + QStringLiteral("_C0.jpg"))));
    EXPECT_EQ(s.chart(0), QByteArray("\xff\xd8 picture", 10));

    // The data file itself as a link.
    QFile::remove(sessionPath(kFile));
    makeLink(QStringLiteral("../outside.csv"), kFile);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(readFile(QStringLiteral("outside.csv")), QByteArray("not a session\n"));
    EXPECT_FALSE(isLink(sessionPath(kFile)));
    EXPECT_EQ(readSessionFile(kFile), whole);
}

TEST_F(SessionSafetyTest, StaleTemporariesOfAnInterruptedSaveAreCleanedWhenTheFolderIsOpened)
{
    const QByteArray whole = wholeFile();
    writeSessionFile(kFile, whole);
    const QStringList ours = {kFile + QStringLiteral(".Ab3xYz"), kRaw + QStringLiteral(".q1W2e3"),
                              QStringLiteral("xL2603141005.csv.AAAAAA"), QStringLiteral("RemoteTranslation.csv.zzzzzz"),
                              kID + QStringLiteral("_C0.jpg.a1b2c3")};
    const QStringList others = {QStringLiteral("notes.csv.Ab3xYz"), QStringLiteral("L2603141005.csv.toolong1"),
                                QStringLiteral("L2603141005.csv.bak"), QStringLiteral("L2603141005.txt.Ab3xYz")};
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &name : ours + others) {
        QFile f(writeSessionFile(name, whole));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    // One of another program run's saves, still going on.
    const QString fresh = kFile + QStringLiteral(".NeW123");
    writeSessionFile(fresh, whole);

    EXPECT_EQ(Lecture::availableIDs(), QStringList{kID});

    QStringList expected = others + QStringList{kFile, fresh};
    expected.sort();
    QStringList entries = sessionFolderEntries();
    entries.sort();
    EXPECT_EQ(entries, expected);
}

TEST_F(SessionSafetyTest, AnAtomicWriteReplacesALinkAndLeavesNoTemporaryOnFailure)
{
    QDir().mkpath(path(QStringLiteral("data")));
    writeFile(QStringLiteral("target.txt"), "target\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("../target.txt"), path(QStringLiteral("data/link.txt"))));
    {
        AtomicWrite::FailAfter fail(3);
        QString error;
        EXPECT_FALSE(AtomicWrite::writeFile(path(QStringLiteral("data/link.txt")), "new\n", &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(QDir(path(QStringLiteral("data"))).entryList(QDir::Files | QDir::System | QDir::Hidden),
              QStringList{QStringLiteral("link.txt")});
    EXPECT_TRUE(AtomicWrite::writeFile(path(QStringLiteral("data/link.txt")), "new\n"));
    EXPECT_EQ(readFile(QStringLiteral("target.txt")), QByteArray("target\n"));
    EXPECT_EQ(readFile(QStringLiteral("data/link.txt")), QByteArray("new\n"));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("data/link.txt"))).isSymLink());
}

TEST_F(SessionSafetyTest, ACourseFolderThatCannotBeWrittenIsToldAndTheVotesAreKeptElsewhere)
{
    // Plain words for each reason a file cannot be made.
    const struct
    {
        int error;
        const char *words;
    } reasons[] = {
        {EROFS, "read-only"}, {EACCES, "read-only"}, {EPERM, "read-only"}, {ENOSPC, "full"},
        {EDQUOT, "full"},     {ENOENT, "missing"},   {ENOTDIR, "a file, not a folder"},
    };
    for (const auto &r : reasons)
        EXPECT_TRUE(SessionFolder::problemText(r.error).contains(QLatin1String(r.words))) << r.error;
    EXPECT_TRUE(SessionFolder::writeProblem().isEmpty());

    // The user's data folder, for this test alone.
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    struct Restore
    {
        QByteArray value;
        bool set;
        ~Restore() { set ? qputenv("XDG_DATA_HOME", value) : qunsetenv("XDG_DATA_HOME"); }
    } restore{oldDataHome, hadDataHome};

    // A session folder that cannot be made, for root too: a link to nothing
    // or a file holds its name, and is told as what it is, not as a missing
    // folder or disk.
    QDir(sessionPath(QString())).removeRecursively();
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), sessionPath(QString()).chopped(1)));
    EXPECT_EQ(SessionFolder::writeProblem(), QStringLiteral("it is a link that leads nowhere"));
    ASSERT_TRUE(QFile::remove(sessionPath(QString()).chopped(1)));
    QFile blocker(sessionPath(QString()).chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(SessionFolder::writeProblem(), QStringLiteral("it is a file, not a folder"));

    Lecture s(kID);
    s.newPoll(QStringLiteral("Q"), QStringLiteral("B"));
    s.recordVote(2, kR1, 1.5, -1);
    m_presenter->queueAnswer(1);
    EXPECT_FALSE(s.save());
    ASSERT_EQ(m_presenter->messages().size(), 1);
    const QString message = m_presenter->messages().first();
    const QString kept = dataHome.filePath(QStringLiteral("Tallix/SessionData/") + QFileInfo(dirPath()).fileName()
                                           + QStringLiteral("/") + kFile);
    EXPECT_TRUE(message.contains(QStringLiteral("Couldn't open"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("(it is a file, not a folder)"))) << message.toStdString();
    EXPECT_TRUE(message.contains(kept)) << message.toStdString();
    // What Tallix does with the kept file, rather than advice to copy it by
    // hand over a course file that may hold later polls.
    EXPECT_TRUE(message.contains(QStringLiteral("Tallix puts them back into the course's SessionData folder by itself")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Copy that file"))) << message.toStdString();
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), s.fileBytes());
}

TEST_F(SessionSafetyTest, ASecondProgramOnACourseFolderIsToldItIsInUse)
{
    {
        CourseLock first(dirPath());
        EXPECT_FALSE(first.inUse());
        // Another program (another lock file holder while this one runs).
        CourseLock second(dirPath());
        ASSERT_TRUE(second.inUse());
        EXPECT_TRUE(second.inUseMessage().startsWith(QStringLiteral("This course folder is already in use")));
        EXPECT_TRUE(second.inUseMessage().contains(QString::number(QCoreApplication::applicationPid())))
            << second.inUseMessage().toStdString();
    }
    // Once the first is gone, the folder is free.
    EXPECT_FALSE(CourseLock(dirPath()).inUse());

    // A lock file left by a program that no longer runs is taken over.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    QFile stale(QDir(dirPath()).filePath(CourseLock::lockFileName()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(child) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n"
                + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    EXPECT_FALSE(CourseLock(dirPath()).inUse());
}

// A session's votes and scores are its students' records: its file and
// backup are the instructor's alone from their first byte, whatever the
// umask, also when an older run left them open to others.
TEST_F(SessionSafetyTest, TheSessionsFilesAreTheInstructorsAloneWhateverTheUmask)
{
    const UmaskFor anyoneMay(0);
    const auto mode = [this](const QString &name) {
        struct stat st;
        return ::lstat(QFile::encodeName(sessionPath(name)).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    // A new session's ID, claimed on disk before its first save.
    const QString claimed = QStringLiteral("L2603141006.csv");
    QDir().mkpath(sessionPath(QString()));
    ASSERT_EQ(SessionFolder::claim(claimed), 0);
    EXPECT_EQ(mode(claimed), 0600u);

    Lecture s(kID);
    s.newPoll(QStringLiteral("Q"), QStringLiteral("B"));
    s.recordVote(2, kR1, 1.5, -1);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(mode(kFile), 0600u);
    EXPECT_EQ(mode(kRaw), 0600u);

    for (const QString &name : {kFile, kRaw})
        ASSERT_EQ(::chmod(QFile::encodeName(sessionPath(name)).constData(), 0644), 0);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(mode(kFile), 0600u);
    EXPECT_EQ(mode(kRaw), 0600u);
}

// Another user's session file in a course folder both use (session files are
// their owner's alone) cannot be read: that is no damage. Every reading of a
// session file says it cannot be read and why, and leaves it and its backup
// as they are; a file that can be read but is damaged is still told as
// damaged.
TEST_F(SessionSafetyTest, AFileItsPermissionsKeepFromThisUserIsToldSoAndLeftAsItIs)
{
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 5, 0)));
    const QByteArray whole = wholeFile();
    const QByteArray damaged = "Scoring, Performance = -1\r\nQuestion, , ,\"Q\"\r\n";
    const QString unreadable = writeSessionFile(kFile, whole);
    writeSessionFile(kRaw, whole);
    const QString elsewhere = writeFile(QStringLiteral("kept/") + kFile, whole);
    // The files stay root's (the tests' user's) alone; the folders are open
    // to the ordinary user the readings run as. Run as an ordinary user, the
    // files are closed to their owner too.
    const mode_t closed = ::geteuid() == 0 ? 0600 : 0;
    for (const QString &file : {unreadable, sessionPath(kRaw), elsewhere})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), closed), 0);
    for (const QString &folder : {dirPath(), sessionPath(QString()), path(QStringLiteral("kept"))})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const auto name = [](uid_t uid) { return PrivatePlace::systemAccounts().userName(uid); };
    const QString owner = name(::geteuid());

    QString why;
    QString found;
    QString reader;
    bool refused = false;
    QString fresh;
    QString damagedMessage;
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        reader = name(::geteuid());
        // Resume: told with its own heading, and a new session begins.
        m_presenter->queueAnswer(1);
        {
            Lecture s(kID);
            EXPECT_EQ(s.pollCount(), 0);
            fresh = s.lectureID();
        }
        // Read to be compared with a kept copy, and a kept copy read.
        refused = Lecture::forComparison(kID, &found)->readRefused();
        EXPECT_EQ(Lecture::fromKeptCopy(kID, elsewhere, &why), nullptr);
        // A file this user can read that is damaged.
        writeSessionFile(QStringLiteral("L2603141007.csv"), damaged);
        m_presenter->queueAnswer(1);
        Lecture other(QStringLiteral("L2603141007"));
    }
    for (const QString &file : {unreadable, sessionPath(kRaw), elsewhere}) {
        if (QFileInfo::exists(file)) {
            EXPECT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        }
    }
    const QString permissions = ::geteuid() == 0 || owner != reader
                                    ? QStringLiteral("it belongs to %1, and its permissions do not let you (%2) read it")
                                          .arg(owner, reader)
                                    : QStringLiteral("its permissions do not let you (%1) read it").arg(reader);
    ASSERT_EQ(m_presenter->messages().size(), 2);
    const QString message = m_presenter->messages().at(0);
    EXPECT_EQ(message, QStringLiteral("Session file cannot be read\n\nThe session file %1 cannot be read: %2. Tallix "
                                      "leaves it as it is, and a new session %3 begins.")
                           .arg(kFile, permissions, fresh));
    EXPECT_NE(fresh, kID);
    EXPECT_EQ(found, QStringLiteral("The session file %1 cannot be read: %2. Tallix leaves it as it is.")
                         .arg(kFile, permissions));
    EXPECT_TRUE(refused);
    EXPECT_EQ(why, permissions);
    EXPECT_TRUE(m_presenter->messages().at(1).startsWith(QStringLiteral("Damaged session file\n\nThe session file "
                                                                        "L2603141007.csv could not be read: it ends "
                                                                        "before its ten header lines.")))
        << m_presenter->messages().at(1).toStdString();
    // Nothing of the unread session was renamed or written.
    EXPECT_EQ(readSessionFile(kFile), whole);
    EXPECT_EQ(readSessionFile(kRaw), whole);
    EXPECT_TRUE(onlyEntryStartingWith(kID + QStringLiteral("-damaged"), QString()).isEmpty());
}
