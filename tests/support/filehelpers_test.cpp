#include "support/folderitemextensions.h"
#include "support/appinfo.h"
#include "support/atomicwrite.h"
#include "support/courseaccess.h"
#include "support/csv.h"
#include "support/logfileutils.h"
#include "support/plistutils.h"
#include "support/unicodestuff.h"
#include "support/dateutils.h"
#include "fifoprobe.h"
#include "testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace FolderItemExtensions;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class FileHelpersTest : public TempDirTest
{
};

TEST_F(FileHelpersTest, StringDataReadsRawBytes)
{
    const QByteArray bytes("\xEF\xBB\xBF\0\xFF\r\n", 7);
    EXPECT_EQ(stringData(writeFile(QStringLiteral("raw.bin"), bytes)), bytes);
    EXPECT_EQ(stringData(writeFile(QStringLiteral("empty"), QByteArray())), QByteArray());
    EXPECT_EQ(stringData(path(QStringLiteral("missing"))), QByteArray());
    EXPECT_EQ(stringData(QString()), QByteArray());
    EXPECT_EQ(stringData(dirPath()), QByteArray());
}

TEST_F(FileHelpersTest, SetStringDataCreatesFoldersAndReplaces)
{
    const QString file = path(QStringLiteral("Sandbox/tables/Environment.txt"));
    EXPECT_TRUE(setStringData(file, QByteArray("first version, longer")));
    EXPECT_EQ(stringData(file), QByteArray("first version, longer"));
    const QByteArray raw("a\r\nb\0\xFF", 6); // written exactly as it stands
    EXPECT_TRUE(setStringData(file, raw));
    EXPECT_EQ(stringData(file), raw);
    EXPECT_TRUE(setStringData(file, s("caf\xC3\xA9")));
    EXPECT_EQ(stringData(file), QByteArray("caf\xC3\xA9"));
    EXPECT_EQ(QDir(path(QStringLiteral("Sandbox/tables"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Environment.txt")});

    EXPECT_FALSE(setStringData(QString(), QByteArray("x")));
    // A folder that cannot be made (a file stands in its place): nothing written.
    writeFile(QStringLiteral("plain"), "keep");
    EXPECT_FALSE(setStringData(path(QStringLiteral("plain/inner.txt")), QByteArray("x")));
    EXPECT_EQ(readFile(QStringLiteral("plain")), QByteArray("keep"));
}

TEST_F(FileHelpersTest, CreateParentAndCreateTextFile)
{
    const QString deep = path(QStringLiteral("a/b/c/file.txt"));
    EXPECT_TRUE(createParent(deep));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("a/b/c"))).isDir());
    EXPECT_FALSE(QFile::exists(deep));
    EXPECT_TRUE(createParent(deep)); // an existing parent ends the walk

    writeFile(QStringLiteral("old.txt"), "old content");
    auto stream = createTextFile(path(QStringLiteral("old.txt")), false);
    ASSERT_NE(stream, nullptr);
    stream->write("new");
    stream.reset();
    EXPECT_EQ(readFile(QStringLiteral("old.txt")), QByteArray("new"));

    EXPECT_EQ(createTextFile(path(QStringLiteral("x/y/new.txt")), false), nullptr);
    EXPECT_NE(createTextFile(path(QStringLiteral("x/y/new.txt")), true), nullptr);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("x/y/new.txt"))));
}

TEST_F(FileHelpersTest, AppendTextAddsWithoutLineEnds)
{
    const QString file = path(QStringLiteral("reports/BugReports.txt"));
    EXPECT_TRUE(appendText(file, s("a")));
    EXPECT_TRUE(appendText(file, QByteArray("b")));
    EXPECT_TRUE(appendText(file, QByteArray()));
    EXPECT_EQ(stringData(file), QByteArray("ab"));
    EXPECT_FALSE(appendText(dirPath(), QByteArray("x")));
    EXPECT_FALSE(appendText(QString(), QByteArray("x")));
}

TEST_F(FileHelpersTest, AppendTextNeverFollowsALink)
{
    writeFile(QStringLiteral("target.txt"), "target");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target.txt")), path(QStringLiteral("link.txt"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nothing.txt")), path(QStringLiteral("dangling.txt"))));
    EXPECT_FALSE(appendText(path(QStringLiteral("link.txt")), QByteArray("x")));
    EXPECT_FALSE(appendText(path(QStringLiteral("dangling.txt")), QByteArray("x")));
    EXPECT_EQ(readFile(QStringLiteral("target.txt")), QByteArray("target"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nothing.txt"))));
}

// Every way of opening meets a pipe nobody writes to or reads from without
// waiting, and every helper built on it refuses it in plain words.
TEST_F(FileHelpersTest, APipeInPlaceOfAFileNeverBlocks)
{
    const QString fifo = path(QStringLiteral("pipe.csv"));
    ASSERT_TRUE(FifoProbe::make(fifo));
    for (const Access access : {Access::Read, Access::Append, Access::Rewrite}) {
        for (const Links links : {Links::Follow, Links::Refuse, Links::InsideFolder}) {
            SCOPED_TRACE(int(access) * 10 + int(links));
            bool opened = true;
            QString why;
            EXPECT_TRUE(FifoProbe::returns(fifo, [&] {
                QFile file;
                opened = openFile(file, fifo, access, links, &why);
            }));
            EXPECT_FALSE(opened);
            EXPECT_TRUE(why.contains(QStringLiteral("named pipe"))) << why.toStdString();
        }
    }
    QString why;
    EXPECT_TRUE(FifoProbe::returns(fifo, [&] { EXPECT_EQ(stringData(fifo, Links::Follow, &why), QByteArray()); }));
    EXPECT_TRUE(why.contains(QStringLiteral("named pipe"))) << why.toStdString();
    EXPECT_TRUE(FifoProbe::returns(fifo, [&] { EXPECT_FALSE(appendText(fifo, QByteArray("x"))); }));
    EXPECT_TRUE(FifoProbe::returns(fifo, [&] { EXPECT_EQ(createTextFile(fifo, false), nullptr); }));
    // A whole-file write replaces the pipe with a file.
    EXPECT_TRUE(FifoProbe::returns(fifo, [&] { EXPECT_TRUE(setStringData(fifo, QByteArray("rows"))); }));
    EXPECT_EQ(readFile(QStringLiteral("pipe.csv")), QByteArray("rows"));
}

// The readers of course files built on the helper: questions (CSV), the
// scripts file (property list) and text files by their mark.
TEST_F(FileHelpersTest, TheReadersOfCourseFilesMeetAPipeWithoutWaiting)
{
    const QString fifo = path(QStringLiteral("questions.csv"));
    ASSERT_TRUE(FifoProbe::make(fifo));
    EXPECT_TRUE(FifoProbe::returns(fifo, [&] {
        QStringList names;
        EXPECT_TRUE(CSV::LoadCSVFile(fifo, names).isEmpty());
    }));
    EXPECT_TRUE(FifoProbe::returns(fifo, [&] {
        QVariant value;
        EXPECT_FALSE(PlistUtils::readItemFromFile(fifo, value));
    }));
    EXPECT_TRUE(FifoProbe::returns(fifo, [&] { EXPECT_TRUE(UnicodeStuff::unicodeStringData(fifo).isEmpty()); }));
    EXPECT_EQ(LogFileUtils::RecentActions(QStringLiteral("\n")).split(u'\n').filter(QStringLiteral("named pipe")).size(), 2);
}

TEST_F(FileHelpersTest, OnlyRegularFilesAreUsed)
{
    // A socket, a device and a folder, each named in the reason.
    const QString socketPath = path(QStringLiteral("socket"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    ASSERT_LT(size_t(encoded.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const struct
    {
        QString path;
        const char *kind;
    } cases[] = {
        {socketPath, "socket"},
        {QStringLiteral("/dev/null"), "device"},
        {dirPath(), "folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        QString why;
        QFile file;
        EXPECT_FALSE(openFile(file, c.path, Access::Read, Links::Follow, &why));
        EXPECT_TRUE(why.contains(QLatin1StringView(c.kind))) << why.toStdString();
        EXPECT_FALSE(file.isOpen());
    }
    ::close(sock);
    // A regular file opens, and a rewrite empties it.
    const QString plain = writeFile(QStringLiteral("plain.txt"), "old text");
    {
        QFile file;
        ASSERT_TRUE(openFile(file, plain, Access::Rewrite, Links::Refuse));
        file.write("new");
    }
    EXPECT_EQ(readFile(QStringLiteral("plain.txt")), QByteArray("new"));
}

// A file with a second name elsewhere is read, but never written in place:
// the other name's file would change with it.
TEST_F(FileHelpersTest, AHardLinkedFileIsNeverWrittenInPlace)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    const QString outside = writeFile(QStringLiteral("elsewhere/private.txt"), "private");
    const QString inside = path(QStringLiteral("linked.txt"));
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(inside).constData()), 0);
    QString why;
    EXPECT_FALSE(appendText(inside, QByteArray("appended"), false, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("hard link"))) << why.toStdString();
    QFile file;
    EXPECT_FALSE(openFile(file, inside, Access::Rewrite, Links::Refuse, &why));
    EXPECT_EQ(createTextFile(inside, false), nullptr);
    EXPECT_EQ(stringData(inside), QByteArray("private"));
    // A whole-file write replaces the name, leaving the other one alone.
    EXPECT_TRUE(setStringData(inside, QByteArray("mine")));
    EXPECT_EQ(readFile(QStringLiteral("elsewhere/private.txt")), QByteArray("private"));
    EXPECT_EQ(readFile(QStringLiteral("linked.txt")), QByteArray("mine"));
}

TEST_F(FileHelpersTest, LinksAreFollowedOnlyAsAsked)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("course/Sandbox"))));
    const QString secret = writeFile(QStringLiteral("secret.txt"), "secret");
    const QString own = writeFile(QStringLiteral("course/own.txt"), "own");
    const QString out = path(QStringLiteral("course/out.csv"));
    const QString in = path(QStringLiteral("course/Sandbox/in.csv"));
    const QString nowhere = path(QStringLiteral("course/nowhere.csv"));
    ASSERT_TRUE(QFile::link(secret, out));
    ASSERT_TRUE(QFile::link(own, in)); // one folder up: out of the folder it is named in
    ASSERT_TRUE(QFile::link(path(QStringLiteral("course/missing")), nowhere));
    const QString sibling = path(QStringLiteral("course/sibling.csv"));
    ASSERT_TRUE(QFile::link(QStringLiteral("own.txt"), sibling));

    QString why;
    EXPECT_EQ(stringData(out, Links::Follow), QByteArray("secret"));
    EXPECT_EQ(stringData(out, Links::InsideFolder, &why), QByteArray());
    EXPECT_TRUE(why.contains(QStringLiteral("leads out of"))) << why.toStdString();
    EXPECT_EQ(stringData(in, Links::InsideFolder), QByteArray());
    EXPECT_EQ(stringData(sibling, Links::InsideFolder), QByteArray("own"));
    EXPECT_EQ(stringData(sibling, Links::Refuse, &why), QByteArray());
    EXPECT_TRUE(why.contains(QStringLiteral("symbolic link"))) << why.toStdString();
    EXPECT_EQ(stringData(nowhere, Links::InsideFolder), QByteArray());
    EXPECT_EQ(stringData(own, Links::InsideFolder), QByteArray("own"));
}

TEST_F(FileHelpersTest, AWholeFileWriteReplacesALinkNotItsTarget)
{
    const QString target = writeFile(QStringLiteral("target.txt"), "target");
    ::chmod(QFile::encodeName(target).constData(), 0644);
    const QString link = path(QStringLiteral("settings.json"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(AtomicWrite::writeFile(link, QByteArray("secret settings"), nullptr,
                                       AtomicWrite::Permissions::OwnerOnly));
    EXPECT_EQ(readFile(QStringLiteral("target.txt")), QByteArray("target"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(QStringLiteral("settings.json")), QByteArray("secret settings"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(QFile::encodeName(link).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileHelpersTest, OpenAsColor)
{
    const struct
    {
        const char *name;
        QByteArray content;
        qint32 index;
        RgbColour expected;
    } cases[] = {
        {"decimal", "255,128,0", 0, {255, 128, 0}},
        {"hex", "FF8000", 0, {255, 128, 0}},
        {"lower hex", "ff8000\n", 0, {255, 128, 0}},
        {"second line", "FF0000\r\n00FF00\r\n", 2, {0, 255, 0}},
        {"first line", "FF0000\n00FF00", 1, {255, 0, 0}},
        {"beyond last line", "FF0000\n00FF00", 3, {255, 0, 0}},
        {"negative index", "FF0000\n00FF00", -1, {255, 0, 0}},
        {"decimal with blanks", " 10 , 20 ,30 \n", 0, {10, 20, 30}},
        {"decimal line", "1,2,3\r4,5,6", 2, {4, 5, 6}},
        {"short decimal", "7,8", 0, {7, 8, 0}},
        {"out of range", "300,-5,12.9", 0, {255, 0, 12}},
        {"short hex", "F", 0, {15, 0, 0}},
        {"not hex", "zzzzzz", 0, {0, 0, 0}},
        {"empty", "", 0, {0, 0, 0}},
        {"empty line", "FF0000\n\n00FF00", 2, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RgbColour colour = openAsColor(writeFile(QString::fromLatin1(c.name), c.content), c.index);
        EXPECT_EQ(colour, c.expected) << colour.red << "," << colour.green << "," << colour.blue;
    }
    EXPECT_EQ(openAsColor(path(QStringLiteral("missing")), 0), (RgbColour{0, 0, 0}));
    EXPECT_EQ((RgbColour{0xFF, 0x80, 0x01}).packed(), 0xFF8001u);
}

TEST(DateUtilsTest, DateForString)
{
    const QDate zeroDay = DateUtils::zeroPoint().date();
    const struct
    {
        const char *text;
        QDateTime expected; // invalid: none
    } cases[] = {
        {"2009-10-28 12:08:53", QDateTime(QDate(2009, 10, 28), QTime(12, 8, 53))},
        {"2009-10-28", QDateTime(QDate(2009, 10, 28), QTime(0, 0))},
        {"12:08", QDateTime(zeroDay, QTime(12, 8))},
        {"9:30", QDateTime(zeroDay, QTime(9, 30))},
        {"12:08:53", QDateTime(zeroDay, QTime(12, 8, 53))},
        {"2009-10-28 12:08", QDateTime(QDate(2009, 10, 28), QTime(12, 8))},
        {"2009-10-28,12:08:53", QDateTime(QDate(2009, 10, 28), QTime(12, 8, 53))},
        {"  2009-10-28\t \t12:08:53 \r\n", QDateTime(QDate(2009, 10, 28), QTime(12, 8, 53))},
        {"2009-10-28 at noon, 12:08:53", QDateTime(QDate(2009, 10, 28), QTime(12, 8, 53))},
        {"2009-10-28 junk", QDateTime(QDate(2009, 10, 28), QTime(0, 0))},
        {"junk 12:08", QDateTime(zeroDay, QTime(12, 8))},
        {"2009-10-28T12:08:53", QDateTime()},
        {"", QDateTime()},
        {"   ", QDateTime()},
        {"1208", QDateTime()},
        {"12:08:530", QDateTime()},
        {"2009-1-28", QDateTime()},
        {"2009/10/28", QDateTime()},
        {"2009-10-28 1:2:3:4", QDateTime(QDate(2009, 10, 28), QTime(0, 0))}, // four time fields: no time
        // Fields beyond their range roll over into the next unit.
        {"2009-13-01", QDateTime(QDate(2010, 1, 1), QTime(0, 0))},
        {"2009-02-30", QDateTime(QDate(2009, 3, 2), QTime(0, 0))},
        {"2009-10-28 25:61:61", QDateTime(QDate(2009, 10, 29), QTime(2, 2, 1))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateUtils::DateForString(s(c.text)), c.expected);
    }
}

TEST(DateUtilsTest, ParseResetsTheGivenDate)
{
    QDateTime date(QDate(2020, 5, 5), QTime(5, 5, 5));
    EXPECT_FALSE(DateUtils::ParseStdDateTime(s("nothing here"), &date));
    EXPECT_EQ(date, DateUtils::zeroPoint());
    EXPECT_TRUE(DateUtils::ParseStdDateTime(s("12:00"), nullptr));

    // Letters in a date part of the right shape read as 0 and still count.
    EXPECT_TRUE(DateUtils::ParseStdDateTime(s("ab-cd-efgh"), &date));
    EXPECT_TRUE(date.isValid());
    // Huge fields do not overflow.
    EXPECT_TRUE(DateUtils::ParseStdDateTime(s("99999999-- 99999:99"), &date));
    EXPECT_TRUE(date.isValid());
    EXPECT_TRUE(DateUtils::ParseStdDateTime(s("--99999999 99:99999"), &date));
    EXPECT_TRUE(date.isValid());
}

TEST(DateUtilsTest, TimesSkippedByDaylightSavingMoveForward)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    // 02:00 to 03:00 does not exist on that day: a time in the gap is read
    // as the clock would show it had it not been put forward, one hour later.
    const QDateTime gap = DateUtils::DateForString(s("2009-03-08 02:30:00"));
    const QDateTime gapStart = DateUtils::DateForString(s("2009-03-08 02:00"));
    const QDateTime ordinary = DateUtils::DateForString(s("2009-03-08 01:30:00"));
    const QDateTime rolled = DateUtils::dateTimeFromFields(2009, 3, 7, 26, 45, 0);
    // Read while the zone is in force.
    const QDate gapDate = gap.date();
    const QTime times[] = {gap.time(), gapStart.time(), rolled.time(), ordinary.time()};
    const qint64 apart = gap.toSecsSinceEpoch() - ordinary.toSecsSinceEpoch();
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    EXPECT_EQ(gapDate, QDate(2009, 3, 8));
    EXPECT_EQ(times[0], QTime(3, 30));
    EXPECT_EQ(times[1], QTime(3, 0));
    EXPECT_EQ(times[2], QTime(3, 45));
    EXPECT_EQ(times[3], QTime(1, 30));
    // Still one real hour after 01:30: the clock jumped in between.
    EXPECT_EQ(apart, 3600);
}

TEST(DateUtilsTest, VeryShortDate)
{
    EXPECT_EQ(DateUtils::shortenYear(s("10/28/2009"), 2009), s("10/28/09"));
    EXPECT_EQ(DateUtils::shortenYear(s("2009-10-28"), 2009), s("09-10-28"));
    EXPECT_EQ(DateUtils::shortenYear(s("20/09/2009"), 2009), s("20/09/09"));
    EXPECT_EQ(DateUtils::shortenYear(s("10/28/09"), 2009), s("10/28/09"));
    const QDateTime date(QDate(2009, 10, 28), QTime(9, 0));
    const QString shortText = DateUtils::veryShortDate(date, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(shortText.contains(s("28")));
    EXPECT_FALSE(shortText.contains(s("2009")));
    EXPECT_EQ(DateUtils::veryShortDate(date, QLocale(QLocale::German, QLocale::Germany)),
              DateUtils::shortenYear(QLocale(QLocale::German, QLocale::Germany).toString(date.date(), QLocale::ShortFormat), 2009));
}

namespace {

// Every kind of write into the course folder `course`, and one through
// `link`, a link from outside that leads into it.
struct CourseWrite
{
    const char *what;
    std::function<bool()> write;
};

std::vector<CourseWrite> writesInto(const QString &course, const QString &link)
{
    return {
        {"a whole file", [course] { return AtomicWrite::writeFile(course + QStringLiteral("/SessionData/L2603141005.csv"), "x"); }},
        {"a private file", [course] { return AtomicWrite::writePrivateFile(course + QStringLiteral("/settings.json"), "{}"); }},
        {"a file's text", [course] { return setStringData(course + QStringLiteral("/Sandbox/tables/T.txt"), QByteArray("x")); }},
        {"an append", [course] { return appendText(course + QStringLiteral("/Sandbox/debug.log"), QByteArray("x")); }},
        {"a new text file", [course] { return createTextFile(course + QStringLiteral("/made.txt"), true) != nullptr; }},
        {"a rewrite in place",
         [course] {
             QFile f;
             return openFile(f, course + QStringLiteral("/notes.txt"), Access::Rewrite, Links::Refuse);
         }},
        {"a folder", [course] { return createParent(course + QStringLiteral("/Sandbox/files/a.txt")); }},
        {"through a link", [link] { return AtomicWrite::writeFile(link + QStringLiteral("/notes.txt"), "x"); }},
    };
}

// Every entry in `folder` with its content, in order.
QStringList entriesOf(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        entries << file + QStringLiteral(": ")
                       + (QFileInfo(file).isDir() ? QStringLiteral("<folder>") : QString::fromLatin1(stringData(file)));
    }
    entries.sort();
    return entries;
}

} // namespace

TEST_F(FileHelpersTest, NoWriteReachesACourseFolderAnotherCopyHolds)
{
    const QString course = path(QStringLiteral("course"));
    writeFile(QStringLiteral("course/notes.txt"), "kept\n");
    QDir().mkpath(path(QStringLiteral("outside")));
    // A link from outside into the folder leads a write there all the same.
    ASSERT_TRUE(QFile::link(QStringLiteral("../course"), path(QStringLiteral("outside/into"))));
    const QStringList before = entriesOf(course);
    const CourseAccess::Refusal held{QStringLiteral("held"),
                                     QStringLiteral("another copy of Tallix holds the course folder")};
    CourseAccess::setHeldElsewhere(course, held, [held] { return held; });

    const std::vector<CourseWrite> writes = writesInto(course, path(QStringLiteral("outside/into")));
    for (const auto &w : writes)
        EXPECT_FALSE(w.write()) << w.what;
    QString why;
    EXPECT_FALSE(AtomicWrite::writeFile(course + QStringLiteral("/notes.txt"), "x", &why));
    EXPECT_TRUE(why.contains(QStringLiteral("another copy"))) << why.toStdString();
    EXPECT_EQ(entriesOf(course), before);
    // Reading the folder, and writing elsewhere, go on as before.
    EXPECT_EQ(stringData(course + QStringLiteral("/notes.txt")), QByteArray("kept\n"));
    EXPECT_TRUE(AtomicWrite::writeFile(path(QStringLiteral("outside/file.txt")), "x"));
    EXPECT_TRUE(appendText(path(QStringLiteral("outside/log.txt")), QByteArray("x")));

    // Once the folder is this copy's, every write goes through.
    CourseAccess::clear();
    for (const auto &w : writes)
        EXPECT_TRUE(w.write()) << w.what;
}

TEST_F(FileHelpersTest, NoWriteMakesACourseFolderThatIsGoneAgain)
{
    // The course folder is reached through a link as well as by its own
    // name; the run's folder is named through the link.
    const QString course = path(QStringLiteral("course"));
    const QString named = path(QStringLiteral("courselink"));
    writeFile(QStringLiteral("course/notes.txt"), "kept\n");
    QDir().mkpath(path(QStringLiteral("outside")));
    ASSERT_TRUE(QFile::link(QStringLiteral("course"), named));
    ASSERT_TRUE(QFile::link(QStringLiteral("../course"), path(QStringLiteral("outside/into"))));
    AppInfo::setRootFolder(named);

    // Moved away mid-class: no write, by either name, makes an empty folder
    // in its place.
    ASSERT_TRUE(QDir().rename(course, path(QStringLiteral("course_away"))));
    for (const QString &folder : {course, named}) {
        SCOPED_TRACE(folder.toStdString());
        for (const auto &w : writesInto(folder, path(QStringLiteral("outside/into"))))
            EXPECT_FALSE(w.write()) << w.what;
        EXPECT_FALSE(QFileInfo::exists(course));
        QString why;
        EXPECT_FALSE(AtomicWrite::writeFile(folder + QStringLiteral("/SessionData/RemoteTranslation.csv"), "x", &why));
        EXPECT_TRUE(why.contains(QStringLiteral("is gone"))) << why.toStdString();
    }
    EXPECT_FALSE(QFileInfo(named).exists());
    EXPECT_EQ(entriesOf(path(QStringLiteral("course_away"))),
              QStringList{path(QStringLiteral("course_away/notes.txt: kept\n"))});
    // Writing elsewhere goes on.
    EXPECT_TRUE(AtomicWrite::writeFile(path(QStringLiteral("outside/file.txt")), "x"));

    // Back in its place, every write goes through again.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("course_away")), course));
    for (const QString &folder : {course, named}) {
        SCOPED_TRACE(folder.toStdString());
        for (const auto &w : writesInto(folder, path(QStringLiteral("outside/into"))))
            EXPECT_TRUE(w.write()) << w.what;
    }
}
