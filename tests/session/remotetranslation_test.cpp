/*
 * Tests RemoteTranslation, the table binding remote IDs to students, read from
 * RemoteTranslation.csv in the session folder. It covers how the file's lines are read, how
 * lookups in both directions follow every update, free and direct edit, and when saveRemotes
 * rewrites the file. A file past its size or line bounds is read only as far as allowed and is
 * never overwritten. The save then fails with one message, and the bindings are kept elsewhere,
 * where settleKept finds them on the next run.
 */
#include "session/remotetranslation.h"
#include "sessiontestenv.h"
#include "support/appinfo.h"
#include "support/logfileutils.h"

#include <QFile>
#include <QFileInfo>

namespace {

class RemoteTranslationTest : public SessionTest
{
};

} // namespace

TEST_F(RemoteTranslationTest, ReadsTheTableFromItsFile)
{
    // Blanks around a remote are dropped and short IDs are padded. Blank lines and a line with no
    // student are skipped, cells past the second are ignored, and a quoted student keeps its
    // comma.
    writeSessionFile(QStringLiteral("RemoteTranslation.csv"),
                     "  12ABCD ,s100\r\n"
                     "\r\n"
                     "#00A1B2C3, s200,ignored\n"
                     "lonely\r\n"
                     "00a1b2c3,s300\r\n"
                     "#0F0F0F0F,\"Doe, Jane\"\r\n");
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#0012ABCD")), QStringLiteral("s100"));
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("12abcd")), QStringLiteral("s100"));
    // The later line for the same remote wins; the student keeps its blanks.
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00A1B2C3")), QStringLiteral("s300"));
    // There are three entries: "00a1b2c3" is the same key as "#00A1B2C3", and "lonely" adds none.
    // Students are matched in either case.
    EXPECT_EQ(RemoteTranslation::remotes().count(), 3);
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral("S100")), QStringLiteral("#0012ABCD"));
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral("nobody")), QString());
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000001")), QString());
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#0F0F0F0F")), QStringLiteral("Doe, Jane"));
}

TEST_F(RemoteTranslationTest, FreeBeforeFirstUseRemovesNothing)
{
    writeSessionFile(QStringLiteral("RemoteTranslation.csv"), "12ABCD, s100\r\n");
    // This free comes before any lookup, and the binding survives it with its leading blank. The
    // free of the long form, made after the lookups, removes it.
    RemoteTranslation::freeRemote(QStringLiteral("12ABCD"));
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("12ABCD")), QStringLiteral(" s100"));
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral(" s100")), QStringLiteral("#0012ABCD"));
    RemoteTranslation::freeRemote(QStringLiteral("#0012ABCD"));
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("12ABCD")), QString());
}

TEST_F(RemoteTranslationTest, SavedTableReadsBack)
{
    // IDs are kept as '#' and eight upper-case characters, zero-padded on the left. So "12ABCD"
    // and "#0012abcd" are one key, and the second update replaces the first.
    RemoteTranslation::updateRemote(QStringLiteral("12ABCD"), QStringLiteral("s100"));
    RemoteTranslation::updateRemote(QStringLiteral("#0012abcd"), QStringLiteral("s101")); // replaces
    RemoteTranslation::updateRemote(QStringLiteral("A1B2C3"), QStringLiteral(" Doe, \"JJ\""));
    EXPECT_EQ(RemoteTranslation::remotes().count(), 2);
    ASSERT_TRUE(RemoteTranslation::saveRemotes());
    // Each entry is written as the long ID, a comma and the student in double quotes, ending in
    // CRLF. Double quotes inside the student become single quotes, and leading blanks stay.
    EXPECT_EQ(readSessionFile(QStringLiteral("RemoteTranslation.csv")),
              QByteArray("#0012ABCD,\"s101\"\r\n#00A1B2C3,\" Doe, 'JJ'\"\r\n"));
    // resetForTests drops the table held in memory, so the next lookup reads the saved file back.
    RemoteTranslation::resetForTests();
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#0012ABCD")), QStringLiteral("s101"));
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00A1B2C3")), QStringLiteral(" Doe, 'JJ'"));
}

TEST_F(RemoteTranslationTest, AnUnusedTableWritesNothing)
{
    // Nothing has changed since the read, so saveRemotes succeeds without writing, and the file
    // keeps its short ID and bare LF.
    writeSessionFile(QStringLiteral("RemoteTranslation.csv"), "12ABCD,s100\n");
    EXPECT_TRUE(RemoteTranslation::saveRemotes());
    EXPECT_EQ(readSessionFile(QStringLiteral("RemoteTranslation.csv")), QByteArray("12ABCD,s100\n"));
}

TEST_F(RemoteTranslationTest, AStudentsRemoteFollowsEveryChangeOfTheTable)
{
    RemoteTranslation::updateRemote(QStringLiteral("#00000101"), QStringLiteral("s1"));
    RemoteTranslation::updateRemote(QStringLiteral("#00000202"), QStringLiteral("S1"));
    RemoteTranslation::updateRemote(QStringLiteral("#00000303"), QStringLiteral("s3"));
    // The first remote in the table that stands for the student.
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral("s1")), QStringLiteral("#00000101"));
    RemoteTranslation::freeRemote(QStringLiteral("#00000101"));
    // Freeing #00000101 leaves #00000202 as the first match, since "S1" matches "s1".
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral("s1")), QStringLiteral("#00000202"));
    RemoteTranslation::updateRemote(QStringLiteral("#00000202"), QStringLiteral("s2"));
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral("s1")), QString());
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral("S2")), QStringLiteral("#00000202"));
    // A change made through the table itself counts too.
    RemoteTranslation::remotes().setValue(QStringLiteral("#00000404"), QStringLiteral("s4"));
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral("s4")), QStringLiteral("#00000404"));
    RemoteTranslation::remotes().remove(QStringLiteral("#00000303"));
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral("s3")), QString());
}

TEST_F(RemoteTranslationTest, ATablePastItsBoundsIsReadOnceAndNeverReplaced)
{
    const QString name = QStringLiteral("RemoteTranslation.csv");
    const QString file = sessionPath(name);
    const auto logged = [](const QString &text) {
        return LogFileUtils::RecentActions(QStringLiteral("\n")).split(u'\n').filter(text).size();
    };
    // The remote, a comma and kMaxLineLength bytes of 'x' take this line past the line bound.
    const QByteArray longLine = "#00000001," + QByteArray(RemoteTranslation::kMaxLineLength, 'x') + "\r\n";
    const struct
    {
        const char *what;
        QByteArray bytes;
        qint64 size; // holes up to it, not bytes on the disk
        QStringList students;
        const char *logged;
        const char *told;
    } cases[] = {
        {"too large", "12ABCD,s100\r\n", RemoteTranslation::kMaxFileBytes + 1, {QString()}, ": it is larger than 16 MB",
         "as it is larger than 16 MB, so it does not replace it"},
        {"a line too long", "12ABCD,s100\r\n" + longLine + "\r\n" + longLine, 0, {QStringLiteral("s100")},
         ": 2 lines were left out, the first (line 2) as it is longer than 10,000 characters",
         "as its line 2 is longer than 10,000 characters, so it does not replace it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv::renewState();
        AppInfo::setRootFolder(dirPath());
        writeSessionFile(name, c.bytes);
        if (c.size > 0) {
            QFile sparse(file);
            ASSERT_TRUE(sparse.open(QIODevice::ReadWrite));
            ASSERT_TRUE(sparse.resize(c.size));
        }
        // This is the size before the save, so the save can be shown to leave the file as it was.
        const qint64 size = QFileInfo(file).size();
        EXPECT_EQ(QStringList{RemoteTranslation::studentForRemote(QStringLiteral("12ABCD"))}, c.students);
        EXPECT_EQ(logged(file + QString::fromUtf8(c.logged)), 1);
        // Roll call's bindings are kept outside the course folder, and the
        // instructor is told why the course's file stays as it is.
        RemoteTranslation::updateRemote(QStringLiteral("A1B2C3"), QStringLiteral("s200"));
        DialogUtils::ScriptedPresenter presenter;
        presenter.expectMessage();
        EXPECT_FALSE(RemoteTranslation::saveRemotes());
        EXPECT_EQ(QFileInfo(file).size(), size);
        ASSERT_EQ(presenter.messages().size(), 1);
        EXPECT_TRUE(presenter.messages().first().contains(QString::fromUtf8(c.told)))
            << presenter.messages().first().toStdString();
        EXPECT_TRUE(presenter.messages().first().contains(QStringLiteral("The remotes bound to students are kept in ")))
            << presenter.messages().first().toStdString();
        // The next run takes them up from there, and its start says why
        // they stay there.
        RemoteTranslation::resetForTests();
        const QString settled = RemoteTranslation::settleKept();
        // The told text up to ", so", for example "as it is larger than 16 MB", is the reason the
        // start text has to repeat.
        EXPECT_TRUE(settled.contains(QStringLiteral("yet (RemoteTranslation.csv there was not read whole, ")
                                     + QString::fromUtf8(c.told).section(QStringLiteral(", so"), 0, 0)))
            << settled.toStdString();
        // The binding made before the failed save is found again after the reset.
        EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("A1B2C3")), QStringLiteral("s200"));
        ASSERT_TRUE(QFile::remove(file));
    }

    // At its bound the file is read, and replaced by a save.
    TestEnv::renewState();
    AppInfo::setRootFolder(dirPath());
    writeSessionFile(name, "12ABCD,s100\r\n");
    {
        QFile edge(file);
        ASSERT_TRUE(edge.open(QIODevice::ReadWrite));
        // A file of exactly kMaxFileBytes is within the bound: it is read, and the save replaces
        // it whole, holes included, with just its two entries.
        ASSERT_TRUE(edge.resize(RemoteTranslation::kMaxFileBytes));
    }
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("12ABCD")), QStringLiteral("s100"));
    RemoteTranslation::updateRemote(QStringLiteral("A1B2C3"), QStringLiteral("s200"));
    EXPECT_TRUE(RemoteTranslation::saveRemotes());
    EXPECT_EQ(readSessionFile(name), QByteArray("#0012ABCD,\"s100\"\r\n#00A1B2C3,\"s200\"\r\n"));
}
