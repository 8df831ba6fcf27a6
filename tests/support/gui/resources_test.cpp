/*
 * Checks theme resource lookup: built-in colours, colour files read line by line, pictures with
 * fallback to the default theme, strings, numbers and plists, folder naming, and where the
 * resources folder is found. The fixture points the resources folder at a temporary directory,
 * writes files under its Themes folder, and clears the theme cache before and after each test.
 * fileSearchCount shows when an answer came from the palette or the cache rather than a file
 * search.
 */
#include "support/appinfo.h"
#include "support/gui/resources.h"
#include "support/dictionary.h"
#include "support/plistutils.h"
#include "testenv.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace Resources;

namespace {

class ResourcesTest : public TempDirTest
{
protected:
    // The base SetUp runs first so that dirPath exists before lookups are pointed at it; clearing
    // the cache keeps hits and misses cached by an earlier test out of this one.
    void SetUp() override
    {
        TempDirTest::SetUp();
        setResourcesFolder(dirPath());
        resetThemeCache();
    }
    void TearDown() override
    {
        setResourcesFolder(QString());
        resetThemeCache();
    }
    // Paths are relative to the Themes folder; an empty path back from writeFile marks a failed
    // write.
    void themeFile(const QString &relative, const QByteArray &bytes)
    {
        ASSERT_FALSE(writeFile(QStringLiteral("Themes/") + relative, bytes).isEmpty());
    }
    // Encodes a solid-colour image as PNG bytes in memory, 4 by 4 unless a size is given.
    static QByteArray png(QColor colour, QSize size = QSize(4, 4))
    {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return bytes;
    }
};

} // namespace

// Each DarkButton entry is the matching Button entry with every channel halved, as in 0x6CAA4F to
// 0x365527.
TEST_F(ResourcesTest, BuiltInPaletteAnswersWithoutTouchingDisk)
{
    struct Case
    {
        const char *name;
        QRgb rgb;
    } cases[] = {
        {"Button.1", 0x5A5A58},           {"Button.2", 0x6CC54F},           {"Button.3", 0x6CAA4F},
        {"Button.4", 0x999999},           {"DarkButton.1", 0x2D2D2C},       {"DarkButton.2", 0x366227},
        {"DarkButton.3", 0x365527},       {"DarkButton.4", 0x4C4C4C},       {"CenterButton.1", 0x6CC54F},
        {"CenterButton.2", 0xFFFFFF},     {"CenterButton.3", 0x6CC54F},     {"CenterButton.4", 0x6CC54F},
        {"ControlBorder", 0xDADADA},      {"Grid.1", 0xB3D7FF},             {"Grid.2", 0xCBF1C2},
        {"Grid.3", 0xFFFDA6},             {"Grid.4", 0xDDD8E9},             {"Grid.5", 0xFFCC66},
        {"H1Button.1", 0x6CC44E},         {"H1Button.2", 0x6CC44E},         {"H1Button.3", 0x6CC44E},
        {"H1Button.4", 0x6CC44E},         {"H2Button.1", 0x5A5A58},         {"H2Button.2", 0x5A5A58},
        {"H2Button.3", 0x5A5A58},         {"H2Button.4", 0x5A5A58},         {"Histogram.1", 0x8FD6FC},
        {"Histogram.2", 0xAFFB88},        {"Histogram.3", 0xFFFF00},        {"Histogram.4", 0xA590FA},
        {"Histogram.5", 0xFFAA1E},        {"LabelButton.1", 0x3A91A6},      {"LabelButton.2", 0x3A91A6},
        {"LabelButton.3", 0x3A91A6},      {"LabelButton.4", 0x3A91A6},      {"LabelText", 0x3A91A6},
        {"LogoButton.1", 0x81AFC7},       {"LogoButton.2", 0x81AFC7},       {"LogoButton.3", 0x81AFC7},
        {"LogoButton.4", 0x81AFC7},       {"WelcomeBlueButton.1", 0x81AFC7}, {"WelcomeBlueButton.2", 0x33A2A5},
        {"WelcomeBlueButton.3", 0x3AB3B5}, {"TabButton.1", 0xDDDDDD},       {"TabButton.2", 0xDDDDDD},
        {"TabButton.3", 0x6CC44E},        {"WelcomeButton.1", 0xC4D271},    {"WelcomeButton.2", 0x6CC54F},
        {"WelcomeButton.3", 0x7DD65F},    {"WelcomeButton.4", 0xE2F08F},    {"WindowBackDrop", 0xFFFFFF},
        {"WindowBorder", 0xDADADA},
    };
    // Guards against a row going missing from the table above.
    ASSERT_EQ(std::size(cases), 52u);
    // A file that would answer every one of these names, were it asked.
    for (const char *family : {"Button", "Grid", "TabButton", "WindowBackDrop"})
        themeFile(QStringLiteral("default/Colors/%1.txt").arg(QLatin1StringView(family)), "010203\n010203\n010203\n010203\n010203");
    // The same answer with no theme and with theme Other, despite colour files that would answer
    // these names.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThemeColour(QString(), QString::fromLatin1(c.name)).rgb(), QColor::fromRgb(c.rgb).rgb());
        EXPECT_EQ(ThemeColour(QStringLiteral("Other"), QString::fromLatin1(c.name)).rgb(), QColor::fromRgb(c.rgb).rgb());
    }
    // Names match without regard to case.
    EXPECT_EQ(ThemeColour(QString(), QStringLiteral("WindowBackdrop")), QColor(255, 255, 255));
    EXPECT_EQ(ThemeColour(QString(), QStringLiteral("histogram.3")), QColor(255, 255, 0));
    // Every lookup above was answered by the built-in palette alone, with no search through the
    // files just written.
    EXPECT_EQ(fileSearchCount(), 0);
}

// A name of the form Family.N reads line N of the Family file, whether it ends in .txt, .clr or
// nothing; a line may be hex or comma-separated decimal, with surrounding spaces ignored.
TEST_F(ResourcesTest, ColourFilesReadTheLineOfTheSuffixAndMissesAreCached)
{
    themeFile(QStringLiteral("default/Colors/TabButton.txt"), "000000\n111111\n222222\n10,20,30\n");
    themeFile(QStringLiteral("default/Colors/Grid.clr"), "FF0000\n00FF00");
    themeFile(QStringLiteral("default/Colors/Accent"), "  255,128,0  \n");
    struct Case
    {
        const char *name;
        QColor expected;
    } cases[] = {
        {"TabButton.4", QColor(10, 20, 30)},  // the palette lacks the fourth tab colour
        {"Grid.1.5", QColor(255, 0, 0)},      // two dots: the palette's Grid.1 does not answer
        {"Grid.6", QColor(255, 0, 0)},        // beyond the last line: the whole text
        {"Accent", QColor(255, 128, 0)},      // no dot: the whole file
        {"Missing.2", QColor(0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThemeColour(QString(), QString::fromLatin1(c.name)), c.expected);
    }
    const int searches = fileSearchCount();
    // Each of the five names cost exactly one search, the miss included.
    EXPECT_EQ(searches, int(std::size(cases)));
    // A later file changes nothing, and a miss is not searched for again.
    themeFile(QStringLiteral("default/Colors/Missing.txt"), "FFFFFF");
    // The Missing file written afterwards is never read, because the miss is already cached.
    EXPECT_EQ(ThemeColour(QString(), QStringLiteral("Missing.2")), QColor(0, 0, 0));
    // Changing the theme and the case of the name still brings no new search.
    EXPECT_EQ(ThemeColour(QStringLiteral("Other"), QStringLiteral("missing.2")), QColor(0, 0, 0));
    EXPECT_EQ(fileSearchCount(), searches);
}

// logo matches Logo.png before logo.jpg.png, so the red image is expected; Dark's own Stop
// outranks default's, while Dark's Logo comes from default.
TEST_F(ResourcesTest, PicturesFallBackToDefaultAndFirstMatchWins)
{
    themeFile(QStringLiteral("default/Pictures/Logo.png"), png(Qt::red));
    themeFile(QStringLiteral("default/Pictures/logo.jpg.png"), png(Qt::blue));
    themeFile(QStringLiteral("default/Pictures/Stop.png"), png(Qt::green, QSize(7, 5)));
    themeFile(QStringLiteral("Dark/Pictures/Stop.png"), png(Qt::black, QSize(3, 3)));
    themeFile(QStringLiteral("default/Pictures/Broken.png"), "not a picture");

    const QPixmap logo = ThemePicture(QString(), QStringLiteral("logo"));
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.toImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(ThemePicture(QStringLiteral("Dark"), QStringLiteral("Stop")).size(), QSize(3, 3));
    // Fallback to "default" for a theme without the picture.
    EXPECT_EQ(ThemePicture(QStringLiteral("Dark"), QStringLiteral("Logo")).toImage().pixelColor(0, 0),
              QColor(Qt::red));
    EXPECT_TRUE(ThemePicture(QString(), QStringLiteral("Nothing")).isNull());
    // A file that cannot be decoded as an image gives a null pixmap, as a missing one does.
    EXPECT_TRUE(ThemePicture(QString(), QStringLiteral("Broken")).isNull());
}

TEST_F(ResourcesTest, OtherKindsAndTheirEmptyValues)
{
    themeFile(QStringLiteral("default/Strings/Greeting.txt"), "Hello\r\n");
    themeFile(QStringLiteral("default/Strings/Old.txt"), "Gr\xFC\xDF" "e \x96 caf\xE9"); // Windows-1252
    themeFile(QStringLiteral("default/Numbers/Speed.txt"), "12.5 fast");
    themeFile(QStringLiteral("default/Plists/Layout.plist"),
              "<plist><dict><key>width</key><integer>7</integer></dict></plist>");

    // The string comes back with its line ending unchanged.
    EXPECT_EQ(ThemeResource(QString(), QStringLiteral("String"), QStringLiteral("Greeting")),
              QVariant(QStringLiteral("Hello\r\n")));
    // Bytes that are not valid UTF-8 are read as Windows-1252, as the expected UTF-8 text shows.
    EXPECT_EQ(ThemeResource(QString(), QStringLiteral("String"), QStringLiteral("Old")),
              QVariant(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 caf\xC3\xA9")));
    // The leading number is taken and the trailing word ignored.
    EXPECT_EQ(ThemeResource(QString(), QStringLiteral("Number"), QStringLiteral("Speed")), QVariant(12.5));
    const QVariant plist = ThemeResource(QString(), QStringLiteral("Dictionary"), QStringLiteral("Layout"));
    // A plist integer comes back as the double 7.0.
    EXPECT_EQ(plist.value<Dictionary>().value(QStringLiteral("width")), QVariant(7.0));
    // "Dictionary", "Object" and "Plist" share one cache entry.
    const int searches = fileSearchCount();
    EXPECT_TRUE(ThemeResource(QString(), QStringLiteral("plist"), QStringLiteral("Layout")).isValid());
    EXPECT_TRUE(ThemeResource(QString(), QStringLiteral("Object"), QStringLiteral("Layout")).isValid());
    EXPECT_EQ(fileSearchCount(), searches);

    // A missing string is still typed as QString, only empty; a missing number is the integer 0,
    // while a missing plist and an unknown kind such as Sound give an invalid variant.
    const QVariant noString = ThemeResource(QString(), QStringLiteral("String"), QStringLiteral("Nope"));
    EXPECT_EQ(noString.metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(noString.toString(), QString());
    EXPECT_EQ(ThemeResource(QString(), QStringLiteral("Number"), QStringLiteral("Nope")), QVariant(0));
    EXPECT_FALSE(ThemeResource(QString(), QStringLiteral("Plist"), QStringLiteral("Nope")).isValid());
    EXPECT_FALSE(ThemeResource(QString(), QStringLiteral("Sound"), QStringLiteral("Greeting")).isValid());
}

// A folder that does not exist leaves file colours black and pictures null, but the built-in
// palette still answers.
TEST_F(ResourcesTest, MissingResourcesFolderGivesDefaults)
{
    setResourcesFolder(path(QStringLiteral("does/not/exist")));
    EXPECT_EQ(ThemeColour(QString(), QStringLiteral("TabButton.4")), QColor(0, 0, 0));
    EXPECT_EQ(ThemeColour(QString(), QStringLiteral("Button.2")), QColor(0x6C, 0xC5, 0x4F));
    EXPECT_TRUE(ThemePicture(QString(), QStringLiteral("Start")).isNull());
}

// Known kinds map to their folders without regard to case (Color to Colors, object to Plists); an
// unknown kind is used as the folder name unchanged.
TEST_F(ResourcesTest, FolderNamesFollowTheKind)
{
    EXPECT_EQ(ThemeResourceFolder(QStringLiteral("default"), QStringLiteral("Color")),
              dirPath() + QStringLiteral("/Themes/default/Colors"));
    EXPECT_EQ(ThemeResourceFolder(QStringLiteral("default"), QStringLiteral("object")),
              dirPath() + QStringLiteral("/Themes/default/Plists"));
    EXPECT_EQ(ThemeResourceFolder(QStringLiteral("x"), QStringLiteral("Things")),
              dirPath() + QStringLiteral("/Themes/x/Things"));
}

// A share/tallix folder is planted at every level from the temporary root down to the program's
// own folder, each holding a red TabButton colour.
TEST_F(ResourcesTest, ResourcesAreNotLookedForAboveTheProgram)
{
    // Folders anyone could have made near a program copied to a/b/c.
    for (const char *planted : {"share/tallix", "a/share/tallix", "a/b/share/tallix", "a/b/c/share/tallix"})
        writeFile(QStringLiteral("%1/Themes/default/Colors/TabButton.txt").arg(QLatin1StringView(planted)), "FF0000");
    writeFile(QStringLiteral("a/b/c/tallix"), "#!");
    AppInfo::setExecutableFile(path(QStringLiteral("a/b/c/tallix")));
    setResourcesFolder(QString());
    const QString folder = ResourcesFolder();
    // The executable path is reset at once, since TearDown does not restore it and later tests
    // would otherwise see it.
    AppInfo::setExecutableFile(QString());
    EXPECT_FALSE(folder.startsWith(dirPath())) << folder.toStdString();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/share/tallix")));

    // From the build tree the build tree's resources are used.
    EXPECT_TRUE(QDir(ResourcesFolder() + QStringLiteral("/Themes/default")).exists()) << ResourcesFolder().toStdString();
}

// The program's own default theme: every picture the windows ask for.
TEST(DefaultThemeTest, ShipsEveryPictureTheWindowsUse)
{
    // Not a fixture test, so it clears the folder override and the cache itself and uses the real
    // default theme.
    setResourcesFolder(QString());
    resetThemeCache();
    ASSERT_TRUE(QDir(ThemesFolder()).exists()) << ThemesFolder().toStdString();
    const char *names[] = {
        "base", "base_mask", "Start", "StartBig", "Stop", "StopBig", "Display", "DisplayBig", "Hide", "HideBig",
        "DownArrow", "Cancel", "OK", "plus", "minus", "LoanRegister", "LoanRegisterBig", "Close", "Register",
        "Tallix", "Settings", "resume", "StartSession", "PurpleHelpButton", "PurpleHelpButtonPushed",
        "PurpleHelpButtonDisabled", "PurpleHelpButtonMask", "prev_icon", "next_icon", "ComparePic", "YourResults",
        "GridColors", "Previous", "Next1", "chart_chisto", "chart_histo", "chart_pie", "SettingsAndPreferences",
        "prefshelp", "SeeSample", "CommandWindowSmall", "CommandWindowLarge", "SetForTerm", "SetForSession",
        "PrefsCancel", "Scoring", "General", "RegistrationExport", "QuestionAndPolling", "GridNoVoteFull",
        "GridVoteFull", "PurpleHelpButtonDisabledMask", "RegistrationBackdrop",
    };
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const QPixmap pix = ThemePicture(QString(), QString::fromLatin1(name));
        ASSERT_FALSE(pix.isNull());
        // Each shipped picture must be at least 8 pixels each way.
        EXPECT_GE(pix.width(), 8);
        EXPECT_GE(pix.height(), 8);
    }
    // Leaves no pictures from the real theme cached for later tests.
    resetThemeCache();
}
