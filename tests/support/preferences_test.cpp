#include "support/preferences.h"
#include "support/prefshelpers.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Preferences;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class PreferencesTest : public TempDirTest
{
};

TEST_F(PreferencesTest, ReadsNeverStoreTheDefault)
{
    EXPECT_EQ(PrefsText(s("InstructorRemote"), s("00000000")), s("00000000"));
    EXPECT_EQ(PrefsText(s("InstructorRemote"), QString()), QString());
    EXPECT_FALSE(PrefsDictionary().hasKey(s("InstructorRemote")));
    EXPECT_EQ(PrefsString(s("InstructorRemote")), QString());
    PrefsSetValue(s("instructorremote"), s("#12345612"));
    EXPECT_EQ(PrefsText(s("InstructorRemote"), s("00000000")), s("#12345612"));
    EXPECT_EQ(PrefsText(s("INSTRUCTORREMOTE"), QString()), s("#12345612"));
    EXPECT_EQ(PrefsDictionary().count(), 1);
}

TEST_F(PreferencesTest, ValuesKeepTheirTypeAndConvertOnRead)
{
    PrefsSetValue(s("Text"), s("1.7"));
    PrefsSetValue(s("Real"), 1.7);
    PrefsSetValue(s("Int"), 3);
    PrefsSetValue(s("FlagText"), s("tRUE"));
    PrefsSetValue(s("FalseText"), s("FALSE"));
    EXPECT_EQ(PrefsValue(s("Real"), 0).typeId(), QMetaType::Double);
    EXPECT_EQ(PrefsInt(s("Real"), 9), 1);
    EXPECT_EQ(PrefsInt(s("Text"), 9), 1);
    EXPECT_DOUBLE_EQ(PrefsDouble(s("Int"), 0), 3.0);
    EXPECT_EQ(PrefsText(s("Int"), QString()), s("3"));
    EXPECT_TRUE(PrefsBool(s("FlagText"), false));
    EXPECT_FALSE(PrefsBool(s("FalseText"), true));
    // A default is converted like a stored value of its type.
    EXPECT_DOUBLE_EQ(PrefsDouble(s("Absent"), 1), 1.0);
    EXPECT_EQ(PrefsInt(s("Absent"), 1), 1);
}

TEST_F(PreferencesTest, HelpersFollowTheirKeys)
{
    EXPECT_FALSE(PrefsHelpers::ShowingGrid());
    EXPECT_FALSE(PrefsHelpers::UsingBigCommandBar());
    EXPECT_EQ(PrefsHelpers::countDownTime(), -1);

    struct Case
    {
        const char *stored;
        bool expected;
    };
    const Case grid[] = {{"false", false}, {"FALSE", false}, {"True", true}, {"true", true}, {"", true}, {"maybe", true}};
    for (const Case &c : grid) {
        SCOPED_TRACE(c.stored);
        PrefsSetValue(s("ShowGrid"), s(c.stored));
        EXPECT_EQ(PrefsHelpers::ShowingGrid(), c.expected);
    }
    // A Boolean stored by a bound check box reads like its text.
    PrefsSetValue(s("ShowGrid"), false);
    EXPECT_FALSE(PrefsHelpers::ShowingGrid());

    const Case bar[] = {{"small", false}, {"SMALL", false}, {"Small", false}, {"Large", true}, {"", true}};
    for (const Case &c : bar) {
        SCOPED_TRACE(c.stored);
        PrefsSetValue(s("CommandBarSize"), s(c.stored));
        EXPECT_EQ(PrefsHelpers::UsingBigCommandBar(), c.expected);
    }
}

TEST_F(PreferencesTest, CountDownTimeReadsMinutesAndSeconds)
{
    struct Case
    {
        const char *mode;
        const char *timer;
        qint32 expected;
    };
    const Case cases[] = {
        {"Up", "01:30", -1},
        {"up", "01:30", -1},
        {"UP", "01:30", -1},
        {"Down", "01:30", 90},
        {"Down", "04:00", 240},
        {"Down", "00:15", 15},
        {"Down", " 2 : 05 ", 125},
        {"Sideways", "01:00", 60}, // anything but Up counts down
        {"Down", "1:2:3", 62},     // parts after the second are ignored
        {"Down", "ab:cd", 0},
        {"Down", "1.5:10", 100},   // 1.5 minutes is 90 seconds
        {"Down", "45", 45},        // no colon: seconds alone
        {"Down", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " / " + c.timer);
        PrefsSetValue(s("TimerMode"), s(c.mode));
        PrefsSetValue(s("Timer"), s(c.timer));
        EXPECT_EQ(PrefsHelpers::countDownTime(), c.expected);
    }
}

TEST_F(PreferencesTest, SaveAndRevertRoundTripThroughTheStoreFile)
{
    PrefsSetValue(s("CourseName"), s("Biology 101"));
    PrefsSetValue(s("Timer"), s("01:30"));
    PrefsSetValue(s("ChartType"), 2);
    PrefsSetValue(s("ParticipationPoints"), 1.5);
    PrefsSetValue(s("ShowQuestionBox"), true);
    PrefsSave();
    ASSERT_TRUE(QFile::exists(storeFile()));

    // Changes after the save are dropped by a revert.
    PrefsSetValue(s("CourseName"), s("Chemistry"));
    PrefsSetValue(s("Unsaved"), s("x"));
    PrefsRevert();
    EXPECT_EQ(PrefsString(s("CourseName")), s("Biology 101"));
    EXPECT_FALSE(PrefsDictionary().hasKey(s("Unsaved")));

    // A new run reads the same table back, each value with its type.
    const QString file = storeFile();
    setStoreFile(file);
    EXPECT_EQ(PrefsDictionary().count(), 5);
    EXPECT_EQ(PrefsValue(s("courseNAME"), {}), QVariant(s("Biology 101")));
    EXPECT_EQ(PrefsValue(s("ChartType"), {}).typeId(), QMetaType::Int);
    EXPECT_EQ(PrefsValue(s("ChartType"), {}).toInt(), 2);
    EXPECT_EQ(PrefsValue(s("ParticipationPoints"), {}).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(PrefsValue(s("ParticipationPoints"), {}).toDouble(), 1.5);
    EXPECT_EQ(PrefsValue(s("ShowQuestionBox"), {}).typeId(), QMetaType::Bool);
    EXPECT_TRUE(PrefsValue(s("ShowQuestionBox"), {}).toBool());
    EXPECT_EQ(PrefsDictionary().keys().first(), s("CourseName"));
}

TEST_F(PreferencesTest, SaveSingleValueStoresOnlyThatKey)
{
    PrefsSetValue(s("CourseName"), s("Stored"));
    PrefsSave();
    PrefsSetValue(s("CourseName"), s("Memory only"));
    PrefsSaveSingleValue(s("GraphLeft"), 140);
    EXPECT_EQ(PrefsInt(s("GraphLeft"), 0), 140);

    setStoreFile(storeFile());
    EXPECT_EQ(PrefsInt(s("GraphLeft"), 0), 140);
    EXPECT_EQ(PrefsString(s("CourseName")), s("Stored"));
}

TEST_F(PreferencesTest, WriteIsWholeAndLeavesNoTemporaryFiles)
{
    PrefsSetValue(s("A"), 1);
    PrefsSave();
    PrefsSetValue(s("B"), 2);
    PrefsSave();
    const QFileInfo info(storeFile());
    const QStringList files = info.dir().entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList{info.fileName()});
    QFile f(storeFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError);
    EXPECT_EQ(doc.array().size(), 2);
}

TEST_F(PreferencesTest, MalformedStoreFileReadsAsEmptyTable)
{
    const QByteArray bad[] = {
        QByteArray(),
        QByteArray("{not json", 9),
        QByteArray("\0\0\0", 3),
        QByteArray("{\"key\": \"x\"}"),                          // not a list
        QByteArray("[1, \"two\", {\"value\": 3}, {\"key\": \"K\", \"type\": \"int\", \"value\": 7}]"),
    };
    int i = 0;
    for (const QByteArray &bytes : bad) {
        SCOPED_TRACE(i);
        const QString file = writeFile(QStringLiteral("bad%1.json").arg(i++), bytes);
        setStoreFile(file);
        EXPECT_EQ(PrefsText(s("CourseName"), s("none")), s("none"));
    }
    // Entries that make sense survive next to junk.
    EXPECT_EQ(PrefsInt(s("K"), 0), 7);
    EXPECT_EQ(PrefsDictionary().count(), 1);
}

TEST_F(PreferencesTest, FailedSaveDoesNotLetRevertWipeTheTable)
{
    // The store's folder cannot be made: its parent is a plain file.
    writeFile(QStringLiteral("blocker"), "x");
    setStoreFile(path(QStringLiteral("blocker/settings.json")));
    PrefsSetValue(s("CourseName"), s("Physics"));
    PrefsSave();
    EXPECT_FALSE(QFile::exists(storeFile()));
    PrefsRevert();
    EXPECT_EQ(PrefsString(s("CourseName")), s("Physics"));
}

TEST_F(PreferencesTest, RevertWithUnreadableStoreKeepsTheTable)
{
    const QString file = writeFile(QStringLiteral("settings.json"), "[");
    setStoreFile(file);
    PrefsSetValue(s("CourseName"), s("Physics"));
    PrefsRevert();
    EXPECT_EQ(PrefsString(s("CourseName")), s("Physics"));
}
