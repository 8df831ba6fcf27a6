// The sandbox keeps every script file inside "Sandbox": names that reach out
// are refused, folders are never deleted, links that lead out are not
// followed, and an offset outside a file is the script's error.
#include "scriptingfixture.h"

#include "fifoprobe.h"
#include "scripting/eventscripts.h"
#include "scripting/sandbox.h"
#include "scripting/scripttables.h"
#include "support/appinfo.h"
#include "support/logfileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

class SandboxTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // No case here is about the scripts' time limits: a run that reads
        // a file near its bound takes what a loaded machine needs, and only
        // the bound itself may stop it.
        useStillClock();
        writeFile(QStringLiteral("outside.txt"), "keep me");
    }
};

TEST_F(SandboxTest, NamesAreCutToTheirLastPart)
{
    for (const char *name : {"notes.txt", "a/b/notes.txt", "x:y\\notes.txt", "../../notes.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Sandbox::file(QString::fromLatin1(name), QStringLiteral("test")),
                  QDir(dirPath()).filePath(QStringLiteral("Sandbox/notes.txt")));
    }
}

TEST_F(SandboxTest, NamesThatNameNoFileAreRefused)
{
    const QString names[] = {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/"),
                             QStringLiteral("x:.."), QStringLiteral("a\\."), QStringLiteral("bad") + QChar(0) + QStringLiteral("name")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(Sandbox::file(name, QStringLiteral("test")).isEmpty());
    }
    EXPECT_TRUE(actions().last().startsWith(QStringLiteral("Script test refused for \"bad\\x00name\"")));
    // From a script: nothing is written or deleted, and each refusal is
    // logged.
    LogFileUtils::resetForTesting();
    run(QStringLiteral("FileWrite('..', 'x'); FileWrite('.', 'x'); FileWriteLine('', 'x'); FileDelete('..');"
                       "FileDelete('sub/..'); globalThis.result = [FileRead('..'), FileSize('..')]"));
    EXPECT_TRUE(QFileInfo(dirPath()).isDir());
    EXPECT_EQ(readFile(QStringLiteral("outside.txt")), QByteArray("keep me"));
    EXPECT_EQ(actions().filter(QStringLiteral("refused")).size(), 7);
}

TEST_F(SandboxTest, FoldersAreNeverDeleted)
{
    QDir().mkpath(sandbox(QStringLiteral("kept/inner")));
    writeSandbox(QStringLiteral("kept/inner/file.txt"), "x");
    run(QStringLiteral("FileDelete('kept'); FileWrite('kept', 'x')"));
    EXPECT_TRUE(QFileInfo::exists(sandbox(QStringLiteral("kept/inner/file.txt"))));
    EXPECT_TRUE(actions().filter(QStringLiteral("it is a folder")).size() == 1);
}

TEST_F(SandboxTest, LinksThatLeadOutAreRefused)
{
    const QString out = path(QStringLiteral("outside.txt"));
    QDir().mkpath(sandbox(QString()));
    writeSandbox(QStringLiteral("inside.txt"), "inside");
    ASSERT_TRUE(QFile::link(out, sandbox(QStringLiteral("out-link"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("not-yet.txt")), sandbox(QStringLiteral("dangling-out"))));
    ASSERT_TRUE(QFile::link(sandbox(QStringLiteral("out-link")), sandbox(QStringLiteral("link-to-link"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("inside.txt"), sandbox(QStringLiteral("in-link"))));

    EXPECT_EQ(run(QStringLiteral("FileWrite('out-link', ' changed'); FileWrite('dangling-out', 'made');"
                                 "FileWrite('link-to-link', ' changed'); FileDelete('out-link');"
                                 "globalThis.result = [FileRead('out-link'), FileSize('link-to-link'), FileRead('in-link')]")),
              QStringLiteral(R"(["",0,"inside"])"));
    EXPECT_EQ(readFile(QStringLiteral("outside.txt")), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("not-yet.txt"))));
    EXPECT_TRUE(QFileInfo(sandbox(QStringLiteral("out-link"))).isSymLink());
    // A link that stays inside reads like the file it names; appends never
    // go through a link.
    run(QStringLiteral("FileWrite('in-link', ' more')"));
    EXPECT_EQ(sandboxBytes(QStringLiteral("inside.txt")), QByteArray("inside"));
}

TEST_F(SandboxTest, AnOffsetOutsideTheFileIsTheScriptsError)
{
    writeSandbox(QStringLiteral("abc.txt"), "abcdef");
    const struct
    {
        const char *call;
        const char *message;
    } cases[] = {
        {"FileRead('abc.txt', 7)", "FileRead: offset 7 is outside \"abc.txt\" (6 bytes)"},
        {"FileRead('abc.txt', -1)", "FileRead: offset -1 is outside \"abc.txt\" (6 bytes)"},
        {"FileRead('missing.txt', 1)", "FileRead: offset 1 is outside \"missing.txt\" (0 bytes)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(run(QStringLiteral("globalThis.result = 'before'; globalThis.result = ") + QString::fromLatin1(c.call)),
                  QStringLiteral("\"before\""));
        EXPECT_TRUE(actions().last().endsWith(QStringLiteral("exception message : ") + QString::fromLatin1(c.message)))
            << actions().last().toStdString();
    }
    // The end of the file itself, and a missing file from its start, are
    // fine: they read as nothing.
    EXPECT_EQ(eval(QStringLiteral("[FileRead('abc.txt', 6), FileRead('missing.txt'), FileRead('missing.txt', 0)]")),
              QStringLiteral(R"(["","",""])"));
}

// Holes, not bytes on the disk: a file's size is what its bound looks at.
static void makeSparse(const QString &path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(size));
}

TEST_F(SandboxTest, AFileTooLargeToReadStopsTheScriptThatReadsItWhole)
{
    QDir().mkpath(sandbox(QString()));
    const QString file = sandbox(QStringLiteral("big.bin"));
    makeSparse(file, Sandbox::MaxReadBytes + 10);
    // Compared, not printed: a failure must not print the file.
    const QString result = run(QStringLiteral("globalThis.result = 'before'; globalThis.result = FileRead('big.bin')"));
    EXPECT_TRUE(result == QStringLiteral("\"before\"")) << result.size() << " characters";
    ASSERT_FALSE(actions().isEmpty());
    EXPECT_TRUE(actions().last().endsWith(
        QStringLiteral("exception message : FileRead: \"big.bin\" holds more than 16 MB from offset 0 (16777226 bytes)")))
        << actions().last().toStdString();
    // Its last part is read.
    EXPECT_EQ(eval(QStringLiteral("FileRead('big.bin', 20).length")), QStringLiteral("16777206"));
}

TEST_F(SandboxTest, ATableFileTooLargeToReadIsNeitherReadNorReplaced)
{
    QDir().mkpath(sandbox(QString()));
    const QString file = sandbox(QStringLiteral("Big.csv"));
    makeSparse(file, ScriptTables::MaxFileBytes + 1);
    EXPECT_EQ(ScriptTables::table(QStringLiteral("Big")).count(), 0);
    EXPECT_EQ(actions().filter(file + QStringLiteral(": it is larger than 16 MB")).size(), 1)
        << actions().join(u'\n').toStdString();
    ScriptTables::table(QStringLiteral("Big")).setValue(QStringLiteral("k"), QStringLiteral("v"));
    ScriptTables::saveTable(QStringLiteral("Big"));
    EXPECT_EQ(QFileInfo(file).size(), ScriptTables::MaxFileBytes + 1);
    EXPECT_EQ(actions().filter(QStringLiteral("not saved: ") + file + QStringLiteral(" was not read, as it is larger than 16 MB")).size(), 1)
        << actions().join(u'\n').toStdString();
    // A file at its bound is read, and saved as usual.
    QFile table(sandbox(QStringLiteral("Edge.csv")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    ASSERT_EQ(table.write("\"k\",\"v\"\r\n"), 9);
    ASSERT_TRUE(table.resize(ScriptTables::MaxFileBytes));
    table.close();
    EXPECT_EQ(ScriptTables::table(QStringLiteral("Edge")).value(QStringLiteral("k")), QVariant(QStringLiteral("v")));
    ScriptTables::saveTable(QStringLiteral("Edge"));
    EXPECT_EQ(QFileInfo(table.fileName()).size(), 9);
}

TEST_F(SandboxTest, AScriptsFileTooLargeToReadGivesNoScript)
{
    writeScripts({{QStringLiteral("PollStart"), QStringLiteral("FileWrite('ran', 'x')")}});
    const QString file = path(QStringLiteral("Scripts.plist"));
    const QByteArray scripts = readFile(QStringLiteral("Scripts.plist"));
    // A byte past the bound, and a file of gigabytes, are not read.
    for (const qint64 size : {EventScripts::MaxScriptsFileBytes + 1, qint64(3) << 30}) {
        SCOPED_TRACE(size);
        LogFileUtils::resetForTesting();
        makeSparse(file, size);
        EventScripts::revertChanges();
        EXPECT_FALSE(EventScripts::TriggeredEvent(QStringLiteral("PollStart"), {}, 0));
        EXPECT_EQ(actions().filter(file + QStringLiteral(": it is larger than 1 MB")).size(), 1)
            << actions().join(u'\n').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(sandbox(QStringLiteral("ran"))));
    // Padded to its bound with blanks, it runs.
    writeScriptsText(scripts + QByteArray(EventScripts::MaxScriptsFileBytes - scripts.size(), ' '));
    EXPECT_TRUE(EventScripts::TriggeredEvent(QStringLiteral("PollStart"), {}, 0));
    EXPECT_EQ(sandboxBytes(QStringLiteral("ran")), "x");
}

TEST_F(SandboxTest, SetEnvDoesNotWriteTheValueToTheDebugLog)
{
    run(QStringLiteral("setEnv('API_TOKEN', 'very-secret-value'); setEnv('K', 'v')"));
    const QString log = QString::fromUtf8(sandboxBytes(QStringLiteral("debug.log")));
    EXPECT_FALSE(log.contains(QStringLiteral("very-secret-value")));
    EXPECT_TRUE(log.contains(QStringLiteral("\tAPI_TOKEN=***\n")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("\tK=***\n")));
}

TEST_F(SandboxTest, WithoutACourseFolderNothingIsWritten)
{
    const QString cwd = QDir::currentPath();
    AppInfo::setRootFolder(QString());
    EXPECT_TRUE(Sandbox::folder().isEmpty());
    EXPECT_TRUE(Sandbox::file(QStringLiteral("x.txt"), QStringLiteral("test")).isEmpty());
    Sandbox::debugLog(1, QStringLiteral("nowhere"));
    EXPECT_FALSE(QFileInfo::exists(QDir(cwd).filePath(QStringLiteral("Sandbox"))));
}

// The course folder moved away while a script runs: its Sandbox, and with
// it the course folder, is never made again.
TEST_F(SandboxTest, TheSandboxOfACourseFolderThatIsGoneIsNotMadeAgain)
{
    const QString course = path(QStringLiteral("course"));
    ASSERT_TRUE(QDir().mkpath(course));
    AppInfo::setRootFolder(course);
    ASSERT_TRUE(QDir().rename(course, path(QStringLiteral("course_away"))));
    EXPECT_TRUE(Sandbox::file(QStringLiteral("x.txt"), QStringLiteral("test")).isEmpty());
    EXPECT_TRUE(actions().last().contains(QStringLiteral("is gone"))) << actions().last().toStdString();
    // The scripts' file calls and their debug log.
    Sandbox::append(QStringLiteral("notes.txt"), "x", QStringLiteral("FileWrite"));
    Sandbox::debugLog(1, QStringLiteral("z"));
    EXPECT_FALSE(QFileInfo::exists(course));
}

// A "Sandbox" that is a link (to a folder elsewhere) would take every file
// call there: it is refused as a whole, one log line per call, and nothing
// elsewhere is made, changed or deleted.
TEST_F(SandboxTest, ALinkedSandboxFolderIsRefused)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    writeFile(QStringLiteral("elsewhere/victim.txt"), "victim");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), path(QStringLiteral("Sandbox"))));
    LogFileUtils::resetForTesting();
    EXPECT_EQ(run(QStringLiteral("FileWrite('made.txt', 'x'); FileWriteLine('victim.txt', 'x'); FileDelete('victim.txt');"
                                 "DebugLog('a line'); globalThis.result = [FileRead('victim.txt'), FileSize('victim.txt')]")),
              QStringLiteral(R"(["",0])"));
    EXPECT_EQ(readFile(QStringLiteral("elsewhere/victim.txt")), QByteArray("victim"));
    EXPECT_EQ(QDir(path(QStringLiteral("elsewhere"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("victim.txt")});
    EXPECT_EQ(actions().filter(QStringLiteral("the Sandbox folder is a link")).size(), 6);
    EXPECT_TRUE(Sandbox::folder().isEmpty());

    // A file where the folder belongs is refused the same way.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Sandbox"))));
    writeFile(QStringLiteral("Sandbox"), "a file");
    EXPECT_TRUE(Sandbox::file(QStringLiteral("x.txt"), QStringLiteral("test")).isEmpty());
    EXPECT_TRUE(actions().last().contains(QStringLiteral("not a folder"))) << actions().last().toStdString();
    EXPECT_EQ(readFile(QStringLiteral("Sandbox")), QByteArray("a file"));
}

// A file in the Sandbox that is another name of a file outside is never
// appended to; a table saved over it replaces the name only.
TEST_F(SandboxTest, AHardLinkedFileIsNotWrittenInPlace)
{
    QDir().mkpath(sandbox(QString()));
    const QString outside = path(QStringLiteral("outside.txt"));
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(sandbox(QStringLiteral("notes.txt"))).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(sandbox(QStringLiteral("t.csv"))).constData()), 0);
    EXPECT_EQ(run(QStringLiteral("FileWrite('notes.txt', ' changed'); FileWriteLine('notes.txt', 'x');"
                                 "setTableValue('t', 'k', 'v'); saveTable('t'); globalThis.result = FileRead('notes.txt')")),
              QStringLiteral(R"("keep me")"));
    EXPECT_EQ(readFile(QStringLiteral("outside.txt")), QByteArray("keep me"));
    EXPECT_EQ(actions().filter(QStringLiteral("hard link")).size(), 2);
    EXPECT_TRUE(sandboxBytes(QStringLiteral("t.csv")).contains("\"k\""));
}

// A named pipe in place of a Sandbox file never hangs a script's file call,
// the debug log (DebugLog, setEnv and HTTPRequest write it) or a table's
// load; each refusal is logged.
TEST_F(SandboxTest, APipeInTheSandboxNeverHangs)
{
    QDir().mkpath(sandbox(QString()));
    const QString log = sandbox(QStringLiteral("debug.log"));
    const QString data = sandbox(QStringLiteral("data.txt"));
    const QString table = sandbox(QStringLiteral("Pipe.csv"));
    ASSERT_TRUE(FifoProbe::make(log));
    ASSERT_TRUE(FifoProbe::make(data));
    ASSERT_TRUE(FifoProbe::make(table));
    EXPECT_TRUE(FifoProbe::returns(log, [] { Sandbox::debugLog(1, QStringLiteral("a line")); }));
    EXPECT_TRUE(FifoProbe::returns(data, [] { Sandbox::append(QStringLiteral("data.txt"), "x", QStringLiteral("FileWrite")); }));
    EXPECT_TRUE(FifoProbe::returns(data, [] {
        QByteArray bytes;
        qint64 length = -1;
        EXPECT_EQ(Sandbox::read(QStringLiteral("data.txt"), 0, bytes, length), Sandbox::ReadResult::Read);
        EXPECT_EQ(length, 0);
    }));
    EXPECT_TRUE(FifoProbe::returns(table, [] { EXPECT_EQ(ScriptTables::table(QStringLiteral("Pipe")).count(), 0); }));
    EXPECT_EQ(actions().filter(QStringLiteral("named pipe")).size(), 4) << actions().join(u'\n').toStdString();
    // What feeds the pipe keeps it: the table read from it is not saved in
    // its place.
    EXPECT_TRUE(FifoProbe::returns(table, [] {
        ScriptTables::table(QStringLiteral("Pipe")).setValue(QStringLiteral("k"), QStringLiteral("v"));
        ScriptTables::saveTable(QStringLiteral("Pipe"));
    }));
    EXPECT_FALSE(QFileInfo(table).isFile());
    EXPECT_EQ(actions().filter(QStringLiteral("not saved: ") + table).size(), 1) << actions().join(u'\n').toStdString();
}
