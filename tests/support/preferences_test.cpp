#include "support/preferences.h"
#include "support/prefshelpers.h"
#include "fifoprobe.h"
#include "testenv.h"
#include "waitfor.h"

#include "support/atomicwrite.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"
#include "support/privateplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Preferences;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The file's permission bits (rwx for owner, group, others).
int modeOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

void setMode(const QString &path, int mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

QJsonArray storedEntries(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

QJsonObject storedEntry(const QString &path, const QString &key)
{
    for (const QJsonValue &v : storedEntries(path)) {
        if (v.toObject().value(QStringLiteral("key")).toString() == key)
            return v.toObject();
    }
    return {};
}

} // namespace

class PreferencesTest : public TempDirTest
{
protected:
    // A folder holding a settings file, both open to the ordinary user of
    // AsOrdinaryUser; the folder is made read-only, the file keeps `fileMode`.
    QString readOnlyFolderWith(const QByteArray &contents, int fileMode)
    {
        setMode(dirPath(), 0777);
        const QString file = writeFile(s("ro/settings.json"), contents);
        setMode(file, fileMode);
        setMode(path(s("ro")), 0555);
        return file;
    }
    void TearDown() override
    {
        // QTemporaryDir must be able to remove what the test made.
        if (QFileInfo::exists(path(s("ro"))))
            setMode(path(s("ro")), 0755);
    }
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
        {"Down", "1.5:10", 100},   // 1.5 minutes is 90 seconds
        {"Down", "45", 45},        // no colon: seconds alone
        // No time above zero: the settings window's default, never a clock
        // that ends the question at once.
        {"Down", "ab:cd", 30},
        {"Down", "", 30},
        {"Down", "00:00", 30},
        {"Down", "-1:00", 30},
        {"Down", nullptr, 30},     // absent
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " / " + (c.timer ? c.timer : "absent"));
        PrefsSetValue(s("TimerMode"), s(c.mode));
        if (c.timer)
            PrefsSetValue(s("Timer"), s(c.timer));
        else
            PrefsDictionary().remove(s("Timer"));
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

TEST_F(PreferencesTest, DamagedFileIsKeptAsideAndTheUserToldOnce)
{
    const QByteArray damaged[] = {
        QByteArray(),                                                   // emptied
        QByteArray("[{\"key\": \"CourseName\", \"type\": \"text\", \"val"), // cut off
        QByteArray("\0\x17garbage\xff", 11),
        QByteArray("{\"key\": \"CourseName\"}"),                       // another shape
    };
    int i = 0;
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(i);
        const QString file = writeFile(QStringLiteral("case%1/settings.json").arg(i++), bytes);
        setStoreFile(file);
        DialogUtils::ScriptedPresenter presenter;
        presenter.queueAnswer(1);

        EXPECT_EQ(PrefsText(s("CourseName"), s("none")), s("none"));
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_TRUE(presenter.messages().at(0).startsWith(s("Tallix could not read its settings file")));
        EXPECT_TRUE(presenter.messages().at(0).contains(s("settings.json.damaged")));
        // Kept whole beside the new file, never deleted.
        EXPECT_EQ(readFile(QStringLiteral("case%1/settings.json.damaged").arg(i - 1)), bytes);
        EXPECT_FALSE(QFile::exists(file));

        // A window move saves one key: it goes into a new file, without a
        // second word to the user, and the damaged copy stays as it was.
        PrefsSaveSingleValue(s("CommandBarLeft"), 12);
        PrefsSaveSingleValue(s("CommandBarTop"), 34);
        flush();
        EXPECT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(storedEntries(file).size(), 2);
        EXPECT_EQ(readFile(QStringLiteral("case%1/settings.json.damaged").arg(i - 1)), bytes);
    }

    // A second damaged file in the same folder does not replace the first.
    writeFile(s("case0/settings.json"), "[");
    setStoreFile(path(s("case0/settings.json")));
    DialogUtils::ScriptedPresenter presenter;
    presenter.queueAnswer(1);
    EXPECT_EQ(PrefsDictionary().count(), 0);
    EXPECT_EQ(readFile(s("case0/settings.json.damaged-2")), QByteArray("["));
    EXPECT_EQ(readFile(s("case0/settings.json.damaged")), QByteArray());
}

TEST_F(PreferencesTest, DamagedFileThatCannotBeMovedIsNeverSavedOver)
{
    const QByteArray bytes("[{\"key\": \"WebCode\", \"type\": \"te");
    const QString file = readOnlyFolderWith(bytes, 0666);
    setStoreFile(file);
    DialogUtils::ScriptedPresenter presenter;
    presenter.queueAnswer(1);
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        EXPECT_EQ(PrefsText(s("WebCode"), s("-")), s("-"));
        PrefsSaveSingleValue(s("CommandBarLeft"), 12);
        PrefsSetValue(s("CourseName"), s("Physics"));
        PrefsSave();
        PrefsRevert();
    }
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.messages().at(0).contains(s("not saved")));
    EXPECT_EQ(readFile(s("ro/settings.json")), bytes);
    // The running table is what the user works with until the end of the run.
    EXPECT_EQ(PrefsString(s("CourseName")), s("Physics"));
}

TEST_F(PreferencesTest, MistypedEntriesConvertWhenLosslessElseStayInTheFile)
{
    const QByteArray bytes = R"([
        {"key": "Timer", "type": "int", "value": "01:30"},
        {"key": "ParticipationPoints", "type": "double", "value": "1.5"},
        {"key": "ShowQuestionBox", "type": "bool", "value": "True"},
        {"key": "CourseName", "type": "text", "value": 5},
        {"key": "ChartType", "type": "int", "value": "2"},
        {"key": "GraphLeft", "type": "int", "value": 1.5},
        {"key": "Frequency1", "type": "text", "value": {"letter": "A"}},
        {"key": "ShowGrid", "type": "bool", "value": "maybe"},
        17,
        {"value": "no key"},
        {"key": "Frequency2", "type": "text", "value": "B"}
    ])";
    const QString file = writeFile(s("settings.json"), bytes);
    setStoreFile(file);
    LogFileUtils::resetForTesting();

    EXPECT_DOUBLE_EQ(PrefsDouble(s("ParticipationPoints"), 0), 1.5);
    EXPECT_EQ(PrefsValue(s("ShowQuestionBox"), {}), QVariant(true));
    EXPECT_EQ(PrefsValue(s("CourseName"), {}), QVariant(s("5")));
    EXPECT_EQ(PrefsValue(s("ChartType"), {}), QVariant(2));
    EXPECT_EQ(PrefsText(s("Frequency2"), s("A")), s("B"));
    // What does not convert reads as absent: each reader gets its default.
    EXPECT_EQ(PrefsText(s("Timer"), s("00:15")), s("00:15"));
    EXPECT_EQ(PrefsInt(s("GraphLeft"), 40), 40);
    EXPECT_EQ(PrefsText(s("Frequency1"), s("A")), s("A"));
    EXPECT_EQ(PrefsText(s("ShowGrid"), s("False")), s("False"));
    const QString log = LogFileUtils::RecentActions(QString());
    EXPECT_TRUE(log.contains(s("\"Timer\" holds \"01:30\"")));
    EXPECT_TRUE(log.contains(s("\"GraphLeft\" holds 1.5")));
    EXPECT_TRUE(log.contains(s("\"ShowGrid\" holds \"maybe\"")));
    // The window's commit asks which keys the file keeps so.
    EXPECT_TRUE(PrefsKeptAsStored(s("timer")));
    EXPECT_FALSE(PrefsKeptAsStored(s("ChartType")));
    EXPECT_FALSE(PrefsKeptAsStored(s("NoSuchKey")));

    // Saves keep those entries as they stand until something sets them.
    PrefsSaveSingleValue(s("CommandBarLeft"), 5);
    PrefsSave();
    const QJsonDocument original = QJsonDocument::fromJson(bytes);
    for (const char *key : {"Timer", "GraphLeft", "Frequency1", "ShowGrid"}) {
        SCOPED_TRACE(key);
        QJsonObject before;
        for (const QJsonValue &v : original.array()) {
            if (v.toObject().value(s("key")).toString() == s(key))
                before = v.toObject();
        }
        EXPECT_EQ(storedEntry(file, s(key)), before);
    }
    EXPECT_TRUE(storedEntries(file).contains(QJsonValue(17)));
    EXPECT_EQ(storedEntry(file, s("ParticipationPoints")).value(s("value")), QJsonValue(1.5));

    PrefsSetValue(s("Timer"), s("02:00"));
    EXPECT_FALSE(PrefsKeptAsStored(s("Timer")));
    PrefsSaveSingleValue(s("GraphLeft"), 60);
    PrefsSave();
    setStoreFile(file);
    EXPECT_EQ(PrefsText(s("Timer"), QString()), s("02:00"));
    EXPECT_EQ(PrefsInt(s("GraphLeft"), 0), 60);
    EXPECT_EQ(storedEntry(file, s("Frequency1")).value(s("value")).toObject().value(s("letter")), QJsonValue(s("A")));
}

TEST_F(PreferencesTest, ReadOnlyFolderWithWritableFileStillSaves)
{
    const QString file = readOnlyFolderWith("[]", 0666);
    setStoreFile(file);
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        PrefsSetValue(s("CourseName"), s("Physics"));
        PrefsSave();
        PrefsSaveSingleValue(s("CommandBarLeft"), 12);
        flush();
    }
    setStoreFile(file);
    EXPECT_EQ(PrefsString(s("CourseName")), s("Physics"));
    EXPECT_EQ(PrefsInt(s("CommandBarLeft"), 0), 12);
}

TEST_F(PreferencesTest, SettingsThatCannotBeWrittenAreToldOncePerRun)
{
    const QString file = readOnlyFolderWith("[]", 0444);
    setStoreFile(file);
    DialogUtils::ScriptedPresenter presenter;
    presenter.queueAnswer(1);
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        PrefsSetValue(s("CourseName"), s("Physics"));
        PrefsSave();
        PrefsSaveSingleValue(s("CommandBarLeft"), 12);
        PrefsSaveSingleValue(s("CommandBarLeft"), 13);
        PrefsRevert();
    }
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.messages().at(0).startsWith(s("Tallix cannot save its settings.")));
    EXPECT_EQ(PrefsString(s("CourseName")), s("Physics"));
    EXPECT_EQ(readFile(s("ro/settings.json")), QByteArray("[]"));

    // The folder's parent is a plain file: the folder cannot even be made.
    writeFile(s("blocker"), "x");
    setStoreFile(path(s("blocker/settings.json")));
    presenter.clear();
    presenter.queueAnswer(1);
    PrefsSetValue(s("CourseName"), s("Chemistry"));
    PrefsSave();
    EXPECT_EQ(presenter.shown().size(), 1);
    EXPECT_FALSE(QFile::exists(storeFile()));
    // A revert after a failed save keeps what is in use.
    PrefsRevert();
    EXPECT_EQ(PrefsString(s("CourseName")), s("Chemistry"));
}

TEST_F(PreferencesTest, SaveThatReportsItsOwnFailureShowsNothingAndKeepsTheTable)
{
    writeFile(s("blocker"), "x");
    setStoreFile(path(s("blocker/settings.json")));
    DialogUtils::ScriptedPresenter presenter;
    PrefsSetValue(s("CourseName"), s("Chemistry"));
    QString why;
    EXPECT_FALSE(PrefsSave(&why));
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_TRUE(why.contains(s("blocker")));
    PrefsRevert();
    EXPECT_EQ(PrefsString(s("CourseName")), s("Chemistry"));

    setStoreFile(path(s("ok.json")));
    PrefsSetValue(s("CourseName"), s("Biology"));
    why.clear();
    EXPECT_TRUE(PrefsSave(&why));
    EXPECT_TRUE(why.isEmpty());
}

TEST_F(PreferencesTest, FileIsReadableByItsOwnerOnly)
{
    PrefsSetValue(s("WebCode"), s("s3cret"));
    PrefsSave();
    EXPECT_EQ(modeOf(storeFile()), 0600);
    PrefsSaveSingleValue(s("CommandBarLeft"), 3);
    flush();
    EXPECT_EQ(modeOf(storeFile()), 0600);

    // A file saved by an older version, readable by everyone, is closed on
    // the next save of either kind.
    setMode(storeFile(), 0644);
    PrefsSaveSingleValue(s("CommandBarLeft"), 4);
    flush();
    EXPECT_EQ(modeOf(storeFile()), 0600);
    setMode(storeFile(), 0644);
    PrefsSave();
    EXPECT_EQ(modeOf(storeFile()), 0600);
}

// A link planted where the settings file belongs is replaced by the file;
// the file it pointed to keeps its text and its mode.
TEST_F(PreferencesTest, ALinkInPlaceOfTheFileIsReplacedNotWrittenThrough)
{
    const QString target = writeFile(s("elsewhere.txt"), "[]");
    setMode(target, 0644);
    const QString file = path(s("config/settings.json"));
    QDir().mkpath(path(s("config")));
    ASSERT_TRUE(QFile::link(target, file));
    setStoreFile(file);
    PrefsSetValue(s("WebCode"), s("s3cret"));
    PrefsSave();
    PrefsSaveSingleValue(s("CommandBarLeft"), 5);
    flush();
    EXPECT_EQ(readFile(s("elsewhere.txt")), QByteArray("[]"));
    EXPECT_EQ(modeOf(target), 0644);
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(storedEntry(file, s("WebCode")).value(s("value")).toString(), s("s3cret"));
}

TEST_F(PreferencesTest, APipeInPlaceOfTheFileIsToldNotWaitedOn)
{
    const QString file = path(s("settings.json"));
    ASSERT_TRUE(FifoProbe::make(file));
    setStoreFile(file);
    DialogUtils::ScriptedPresenter presenter;
    presenter.queueAnswer(1);
    QString value;
    EXPECT_TRUE(FifoProbe::returns(file, [&] { value = PrefsText(s("CourseName"), s("none")); }));
    EXPECT_EQ(value, s("none"));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.messages().at(0).contains(s("it is a named pipe"))) << presenter.messages().at(0).toStdString();
}

TEST_F(PreferencesTest, RevertWithUnreadableStoreKeepsTheTable)
{
    setStoreFile(writeFile(s("settings.json"), R"([{"key": "CourseName", "type": "text", "value": "Physics"}])"));
    EXPECT_EQ(PrefsString(s("CourseName")), s("Physics"));
    // Something else damages the file while the program runs.
    writeFile(s("settings.json"), "[");
    PrefsSetValue(s("Timer"), s("01:00"));
    PrefsRevert();
    EXPECT_EQ(PrefsString(s("CourseName")), s("Physics"));
    EXPECT_EQ(PrefsString(s("Timer")), s("01:00"));
}

TEST_F(PreferencesTest, DefaultFileIgnoresARelativeXdgConfigHome)
{
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    const auto defaultFile = [](const char *xdg) {
        qputenv("XDG_CONFIG_HOME", xdg);
        setStoreFile(QString());
        return storeFile();
    };
    const QString relative = defaultFile("relative/config");
    const QString dotted = defaultFile("./config");
    const QString absolute = defaultFile("/srv/cfg/");
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
    TestEnv::resetSettings();

    const QString home = QDir::homePath() + s("/.config/Tallix/settings.json");
    EXPECT_EQ(relative, home);
    EXPECT_EQ(dotted, home);
    EXPECT_EQ(absolute, s("/srv/cfg/Tallix/settings.json"));
}

// Window places are saved on every move, frame after frame of a slide: the
// file is written on a worker thread, once for the whole burst, with the
// last place; a value the file holds already is not written again.
TEST_F(PreferencesTest, SingleValuesOfABurstOfMovesAreWrittenOnceOnAWorker)
{
    PrefsSave();
    const QString file = storeFile();
    AtomicWrite::WriteCounter writes(file);
    for (int frame = 0; frame < 30; ++frame) {
        PrefsSaveSingleValue(s("CommandBarTop"), 500 - frame);
        PrefsSaveSingleValue(s("CommandBarLeft"), 7);
    }
    EXPECT_EQ(writes.count(), 0) << "written on the window thread";
    EXPECT_EQ(PrefsInt(s("CommandBarTop"), 0), 471);
    ASSERT_TRUE(waitFor([&] { return writes.count() > 0; }));
    EXPECT_EQ(storedEntry(file, s("CommandBarTop")).value(s("value")).toInt(), 471);
    EXPECT_EQ(storedEntry(file, s("CommandBarLeft")).value(s("value")).toInt(), 7);

    // The same place again beside a new value: one write, of the new one.
    PrefsSaveSingleValue(s("CommandBarTop"), 471);
    PrefsSaveSingleValue(s("GraphLeft"), 300);
    PrefsSaveSingleValue(s("GraphLeft"), 200);
    flush();
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(storedEntry(file, s("GraphLeft")).value(s("value")).toInt(), 200);

    // Moves that came back to the stored place before the write: none.
    PrefsSaveSingleValue(s("CommandBarTop"), 300);
    PrefsSaveSingleValue(s("CommandBarTop"), 471);
    PrefsSaveSingleValue(s("GraphLeft"), 200);
    flush();
    EXPECT_EQ(writes.count(), 2);
}

// A place saved just before the end of the run reaches the file.
TEST_F(PreferencesTest, AValueStillWaitingIsWrittenAsTheRunEnds)
{
    const QString file = path(s("settings.json"));
    setStoreFile(file);
    PrefsSaveSingleValue(s("CommandBarLeft"), 33);
    EXPECT_FALSE(QFile::exists(file));
    TestEnv::renewState();
    EXPECT_EQ(storedEntry(file, s("CommandBarLeft")).value(s("value")).toInt(), 33);
}

// A flush says whether the file now holds the single values saved, so a
// caller can tell the user; each case starts a fresh file.
TEST_F(PreferencesTest, FlushSaysWhetherTheFileHoldsTheSingleValues)
{
    struct Case
    {
        const char *name;
        std::function<QString()> prepare; // the store file
        int messages;                     // the store's own word to the user
        bool held;
    };
    const Case cases[] = {
        {"a new file", [&] { return path(s("new/settings.json")); }, 0, true},
        {"a damaged file, moved aside", [&] { return writeFile(s("damaged/settings.json"), "[{"); }, 1, true},
        {"a plain file in place of the folder",
         [&] {
             writeFile(s("blocker"), "x");
             return path(s("blocker/settings.json"));
         },
         1, false},
        {"a folder in place of the file",
         [&] {
             const QString file = path(s("folder/settings.json"));
             EXPECT_TRUE(QDir().mkpath(file));
             return file;
         },
         1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.prepare();
        setStoreFile(file);
        DialogUtils::ScriptedPresenter presenter;
        for (int i = 0; i < c.messages; ++i)
            presenter.queueAnswer(1);
        PrefsSaveSingleValue(s("CommandBarTop"), 22);
        PrefsSaveSingleValue(s("CommandBarLeft"), 0);
        EXPECT_EQ(flush(), c.held);
        EXPECT_EQ(presenter.shown().size(), c.messages);
        EXPECT_EQ(storedEntry(file, s("CommandBarTop")).value(s("value")).toInt(), c.held ? 22 : 0);
        if (!c.held)
            continue;
        // Saved again as they stand, nothing is written, and they are held.
        AtomicWrite::WriteCounter writes(file);
        PrefsSaveSingleValue(s("CommandBarTop"), 22);
        EXPECT_TRUE(flush());
        EXPECT_EQ(writes.count(), 0);
    }
}

// A settings file that cannot be read is never saved over, but every save
// looks at it again: once the cause is mended, the next save goes through,
// and keeps what the file holds that the running table lacks.
TEST_F(PreferencesTest, SavingResumesOnceTheFileCanBeReadAgain)
{
    DialogUtils::ScriptedPresenter presenter;
    {
        SCOPED_TRACE("a folder in its place from the start");
        const QString file = path(s("a/settings.json"));
        ASSERT_TRUE(QDir().mkpath(file));
        setStoreFile(file);
        presenter.queueAnswer(1);
        PrefsSetValue(s("CourseName"), s("Physics"));
        QString why;
        EXPECT_FALSE(PrefsSave(&why));
        EXPECT_TRUE(why.contains(s("cannot be read"))) << why.toStdString();
        PrefsSaveSingleValue(s("CommandBarLeft"), 12);
        flush();
        EXPECT_FALSE(PrefsSave(&why));
        ASSERT_TRUE(QDir().rmdir(file));
        why.clear();
        EXPECT_TRUE(PrefsSave(&why)) << why.toStdString();
        setStoreFile(file);
        EXPECT_EQ(PrefsString(s("CourseName")), s("Physics"));
        EXPECT_EQ(PrefsInt(s("CommandBarLeft"), 0), 12);
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_TRUE(presenter.messages().at(0).contains(s("not saved until Tallix can read it or it is removed")));
    }
    presenter.clear();
    {
        SCOPED_TRACE("a folder in its place while the program runs");
        const QString file = writeFile(s("b/settings.json"), R"([{"key": "Timer", "type": "text", "value": "01:00"}])");
        setStoreFile(file);
        EXPECT_EQ(PrefsString(s("Timer")), s("01:00"));
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkpath(file));
        presenter.queueAnswer(1);
        // The settings window saves its page when it opens.
        PrefsSaveSingleValue(s("Zentrel"), s("2"));
        flush();
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_TRUE(presenter.messages().at(0).startsWith(s("Tallix cannot read its settings file.")));
        PrefsSetValue(s("CourseName"), s("Chemistry"));
        QString why;
        EXPECT_FALSE(PrefsSave(&why));
        ASSERT_TRUE(QDir().rmdir(file));
        EXPECT_TRUE(PrefsSave(&why)) << why.toStdString();
        setStoreFile(file);
        EXPECT_EQ(PrefsString(s("Timer")), s("01:00"));
        EXPECT_EQ(PrefsString(s("Zentrel")), s("2"));
        EXPECT_EQ(PrefsString(s("CourseName")), s("Chemistry"));
        EXPECT_EQ(presenter.shown().size(), 1);
    }
    presenter.clear();
    {
        SCOPED_TRACE("a file its owner may not read, until it may");
        setMode(dirPath(), 0777);
        const QString file = writeFile(s("settings.json"), R"([{"key": "WebCode", "type": "text", "value": "s3cret"},
            {"key": "CourseName", "type": "text", "value": "Old"}])");
        setMode(file, 0);
        setStoreFile(file);
        presenter.queueAnswer(1);
        QString why;
        {
            AsOrdinaryUser user;
            ASSERT_TRUE(user.ok());
            PrefsSetValue(s("CourseName"), s("New"));
            EXPECT_FALSE(PrefsSave(&why));
        }
        setMode(file, 0666);
        AsOrdinaryUser user;
        EXPECT_TRUE(PrefsSave(&why)) << why.toStdString();
        PrefsRevert();
        EXPECT_EQ(PrefsString(s("CourseName")), s("New"));
        EXPECT_EQ(PrefsString(s("WebCode")), s("s3cret"));
        EXPECT_EQ(presenter.shown().size(), 1);
    }
}

// The user's own settings folder is this user's alone whatever the umask;
// one that others could have written in is neither read nor saved in, and
// the user is told why once: a settings file planted there (a service
// address, a login) is never taken.
TEST_F(PreferencesTest, TheUsersSettingsFolderIsTheirsAloneAndOneOthersCouldWriteInIsNeverTaken)
{
    const UmaskFor anyoneMay(0);
    const EnvironmentFor config("XDG_CONFIG_HOME", path(s("config")));
    setStoreFile(QString());
    const QString top = path(s("config/Tallix"));
    ASSERT_EQ(storeFile(), top + s("/settings.json"));
    PrefsSetValue(s("CourseName"), s("Physics"));
    ASSERT_TRUE(PrefsSave());
    EXPECT_EQ(modeOf(path(s("config"))), 0700);
    EXPECT_EQ(modeOf(top), 0700);
    EXPECT_EQ(modeOf(storeFile()), 0600);

    const QByteArray planted = R"([{"key": "CourseName", "type": "text", "value": "Forged"}])";
    const struct
    {
        const char *what;
        bool asAdministrator; // giving a folder to another user or group
        std::function<void()> make;
    } cases[] = {
        {"open to everyone", false, [&] { setMode(top, 0777); }},
        {"writable by a group that is not its owner's own", true,
         [&] {
             const struct group *users = ::getgrnam("users");
             ASSERT_NE(users, nullptr);
             ASSERT_EQ(::chown(QFile::encodeName(top).constData(), ::geteuid(), users->gr_gid), 0);
             setMode(top, 0770);
         }},
        {"a link to a folder others may write in", false,
         [&] {
             ASSERT_TRUE(QDir(top).removeRecursively());
             ASSERT_TRUE(QDir().mkpath(path(s("open"))));
             setMode(path(s("open")), 0777);
             ASSERT_TRUE(QFile::link(path(s("open")), top));
         }},
        {"a link another user made", true,
         [&] {
             ASSERT_TRUE(QDir(top).removeRecursively());
             ASSERT_TRUE(QDir().mkpath(path(s("elsewhere"))));
             ASSERT_TRUE(QFile::link(path(s("elsewhere")), top));
             ASSERT_EQ(::lchown(QFile::encodeName(top).constData(), 4242, 4242), 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asAdministrator && ::geteuid() != 0)
            continue;
        ASSERT_NO_FATAL_FAILURE(c.make());
        ASSERT_TRUE(AtomicWrite::writeFile(top + s("/settings.json"), planted));
        setStoreFile(QString());
        DialogUtils::ScriptedPresenter presenter;
        presenter.queueAnswer(1);
        EXPECT_EQ(PrefsText(s("CourseName"), s("none")), s("none"));
        ASSERT_EQ(presenter.messages().size(), 1);
        EXPECT_TRUE(presenter.messages().at(0).contains(s("is not a folder of this user's alone")))
            << presenter.messages().at(0).toStdString();
        // Nothing is saved there either, with no second word.
        PrefsSetValue(s("CourseName"), s("Chemistry"));
        EXPECT_FALSE(PrefsSave());
        PrefsSaveSingleValue(s("CommandBarLeft"), 12);
        flush();
        EXPECT_EQ(presenter.messages().size(), 1);
        EXPECT_EQ(readFile(s("config/Tallix/settings.json")), planted);
        // The next case starts from a folder of this user's alone.
        QFile::remove(top);
        if (QFileInfo(top).isDir())
            setMode(top, 0700);
        ASSERT_TRUE(QDir().mkpath(top));
        setMode(top, 0700);
    }
    TestEnv::resetSettings();
}

// The user's own settings folder as ordinary set-ups leave it is used: one
// an earlier version made 0775 under umask 002, with a group of the user's
// own, and one that is the user's own link to their own 0700 folder kept
// elsewhere (dotfiles). Settings are read and saved there with no word, and
// no mode of a folder Tallix did not make is changed.
TEST_F(PreferencesTest, TheUsersOwnSettingsFolderMadeUnderUmask002OrLinkedElsewhereIsUsed)
{
    if (!PrivatePlace::privateGroup(::getegid(), ::geteuid()))
        GTEST_SKIP() << "this user's group has other members here";
    const UmaskFor groupMay(002);
    const EnvironmentFor config("XDG_CONFIG_HOME", path(s("config")));
    const QString top = path(s("config/Tallix"));
    const QString dotfiles = path(s("dotfiles/tallix"));
    const QByteArray saved = R"([{"key": "CourseName", "type": "text", "value": "Physics"}])";
    const struct
    {
        const char *what;
        QString folder; // where the settings file lies
        int mode;
        std::function<void()> make;
    } cases[] = {
        {"made 0775 by an earlier version", top, 0775,
         [&] {
             ASSERT_TRUE(QDir().mkpath(top));
             setMode(path(s("config")), 0775);
             setMode(top, 0775);
         }},
        {"the user's own link to their own 0700 folder", dotfiles, 0700,
         [&] {
             ASSERT_TRUE(QDir().mkpath(dotfiles) && QDir().mkpath(path(s("config"))));
             setMode(dotfiles, 0700);
             ASSERT_EQ(::symlink("../dotfiles/tallix", QFile::encodeName(top).constData()), 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(path(s("config"))).removeRecursively() && QDir(path(s("dotfiles"))).removeRecursively());
        ASSERT_NO_FATAL_FAILURE(c.make());
        const QString file = c.folder + s("/settings.json");
        ASSERT_TRUE(AtomicWrite::writeFile(file, saved));
        // Any message box fails the test.
        setStoreFile(QString());
        EXPECT_EQ(PrefsText(s("CourseName"), s("none")), s("Physics"));
        PrefsSetValue(s("CourseName"), s("Chemistry"));
        EXPECT_TRUE(PrefsSave());
        PrefsSaveSingleValue(s("CommandBarLeft"), 12);
        flush();
        EXPECT_EQ(storedEntry(file, s("CourseName")).value(s("value")).toString(), s("Chemistry"));
        EXPECT_EQ(storedEntry(file, s("CommandBarLeft")).value(s("value")).toInt(), 12);
        EXPECT_EQ(modeOf(file), 0600);
        EXPECT_EQ(modeOf(c.folder), c.mode);
    }
    TestEnv::resetSettings();
}
