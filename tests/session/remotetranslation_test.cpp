#include "session/remotetranslation.h"
#include "sessiontestenv.h"

namespace {

class RemoteTranslationTest : public SessionTest
{
};

} // namespace

TEST_F(RemoteTranslationTest, ReadsTheTableFromItsFile)
{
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
    EXPECT_EQ(RemoteTranslation::remotes().count(), 3);
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral("S100")), QStringLiteral("#0012ABCD"));
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral("nobody")), QString());
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00000001")), QString());
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#0F0F0F0F")), QStringLiteral("Doe, Jane"));
}

TEST_F(RemoteTranslationTest, FreeBeforeFirstUseRemovesNothing)
{
    writeSessionFile(QStringLiteral("RemoteTranslation.csv"), "12ABCD, s100\r\n");
    RemoteTranslation::freeRemote(QStringLiteral("12ABCD"));
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("12ABCD")), QStringLiteral(" s100"));
    EXPECT_EQ(RemoteTranslation::remoteForStudent(QStringLiteral(" s100")), QStringLiteral("#0012ABCD"));
    RemoteTranslation::freeRemote(QStringLiteral("#0012ABCD"));
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("12ABCD")), QString());
}

TEST_F(RemoteTranslationTest, SavedTableReadsBack)
{
    RemoteTranslation::updateRemote(QStringLiteral("12ABCD"), QStringLiteral("s100"));
    RemoteTranslation::updateRemote(QStringLiteral("#0012abcd"), QStringLiteral("s101")); // replaces
    RemoteTranslation::updateRemote(QStringLiteral("A1B2C3"), QStringLiteral(" Doe, \"JJ\""));
    EXPECT_EQ(RemoteTranslation::remotes().count(), 2);
    ASSERT_TRUE(RemoteTranslation::saveRemotes());
    EXPECT_EQ(readSessionFile(QStringLiteral("RemoteTranslation.csv")),
              QByteArray("#0012ABCD,\"s101\"\r\n#00A1B2C3,\" Doe, 'JJ'\"\r\n"));
    RemoteTranslation::resetForTests();
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#0012ABCD")), QStringLiteral("s101"));
    EXPECT_EQ(RemoteTranslation::studentForRemote(QStringLiteral("#00A1B2C3")), QStringLiteral(" Doe, 'JJ'"));
}

TEST_F(RemoteTranslationTest, AnUnusedTableWritesNothing)
{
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
