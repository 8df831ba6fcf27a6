// The sandbox keeps every script file inside "Sandbox": names that reach out
// are refused, folders are never deleted, links that lead out are not
// followed, and an offset outside a file is the script's error.
#include "scriptingfixture.h"

#include "scripting/sandbox.h"
#include "support/appinfo.h"
#include "support/logfileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

class SandboxTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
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
