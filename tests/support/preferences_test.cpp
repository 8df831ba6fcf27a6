#include "support/preferences.h"
#include "testenv.h"

#include <gtest/gtest.h>

using namespace Preferences;

class PreferencesTest : public TempDirTest
{
};

TEST_F(PreferencesTest, ReadsNeverStoreTheDefault)
{
    EXPECT_EQ(PrefsText(QStringLiteral("InstructorRemote"), QStringLiteral("00000000")), QStringLiteral("00000000"));
    EXPECT_EQ(PrefsText(QStringLiteral("InstructorRemote"), QString()), QString());
    EXPECT_FALSE(PrefsDictionary().hasKey(QStringLiteral("InstructorRemote")));
    PrefsSetValue(QStringLiteral("instructorremote"), QStringLiteral("#12345612"));
    EXPECT_EQ(PrefsText(QStringLiteral("InstructorRemote"), QStringLiteral("00000000")), QStringLiteral("#12345612"));
    EXPECT_EQ(PrefsText(QStringLiteral("INSTRUCTORREMOTE"), QString()), QStringLiteral("#12345612"));
}
