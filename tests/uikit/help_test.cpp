/*
 * Checks the help system from the index file through to the page it opens, and the two widgets
 * that lead there. HelpIndexTest points Resources at a temporary folder, writes Help_Master.xml
 * and pages into it, and collects each page that modHelp::showHelp hands to the SystemOpener seam
 * through RecordingOpener. TearDown restores the resources folder and the theme cache. One test
 * reads the index shipped in the source tree instead. ButtonHost places a HelpButton for the
 * press, drag and look tests, and the WinHelpTest cases size and draw winHelp popups under
 * KitTest's scaffolding.
 */
#include "kittest.h"
#include "support/logfileutils.h"
#include "support/gui/resources.h"
#include "testenv.h"
#include "uikit/helpbutton.h"
#include "uikit/modhelp.h"
#include "support/gui/systemopener.h"
#include "uikit/winhelp.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTest>

namespace {

// Each entry tests one rule: a name and a page padded with blanks, two names that differ only in
// case, a blank page, an entry with no Name, and pages that climb out, are absolute, are scripts,
// are links leading out, are absent or sit in a subfolder. The tests below rely on these exact
// names.
const QByteArray kIndex = R"(<?xml version="1.0"?>
<Index>
  <Topic Name="  frmPrefs_General " HelpFile=" general.html "/>
  <Topic Name="frmPrefs_QP" HelpFile="first.html"/>
  <Topic Name="FRMPREFS_QP" HelpFile="second.html"/>
  <Topic Name="frmPrefs_Scoring" HelpFile="   "/>
  <Topic HelpFile="nameless.html"/>
  <Topic Name="escape" HelpFile="../outside.html"/>
  <Topic Name="absolute" HelpFile="/etc/hostname"/>
  <Topic Name="script" HelpFile="run.sh"/>
  <Topic Name="linked" HelpFile="link.html"/>
  <Topic Name="missing" HelpFile="gone.html"/>
  <Topic Name="nested" HelpFile="sub/page.txt"/>
</Index>
)";

// A resources folder of its own with an index and a help folder; the real
// theme comes back when the test ends.
// The pages handed to the system, as local paths.
class RecordingOpener final : public SystemOpener
{
public:
    // Keeps a reference to the caller's list, so the list must outlive the opener.
    explicit RecordingOpener(QStringList &opened)
        : m_opened(opened)
    {
    }
    // Records the local-file form of the URL, so the tests compare plain paths against the
    // canonical help folder.
    void openUrl(const QUrl &url) override { m_opened.append(url.toLocalFile()); }

private:
    QStringList &m_opened;
    // Ties the seam's installation to this object's lifetime, so every showHelp made while a
    // fixture exists reaches openUrl above.
    Seam<SystemOpener>::Scoped m_installed{this};
};

class HelpIndexTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // From here on, every getHelpMapping and showHelp call reads Help_Master.xml and help/
        // under the temporary directory.
        Resources::setResourcesFolder(dirPath());
    }
    void TearDown() override
    {
        // An empty folder gives up the temporary folder, and the theme cache is reset so later
        // tests do not keep pictures loaded from it.
        Resources::setResourcesFolder(QString());
        Resources::resetThemeCache();
    }
    void writePages()
    {
        // Only these five pages exist, so second.html, gone.html and nameless.html stay absent;
        // that is what leaves the topic 'missing' with nothing to open.
        for (const char *page : {"general.html", "first.html", "Index.html", "run.sh", "sub/page.txt"})
            writeFile(QStringLiteral("help/") + QString::fromLatin1(page), "<p>help</p>");
        writeFile(QStringLiteral("outside.html"), "<p>not help</p>");
        // outside.html sits beside help/, and help/link.html is a symbolic link to it, so the
        // link's own path lies inside the folder while its target does not.
        QFile::link(path(QStringLiteral("outside.html")), path(QStringLiteral("help/link.html")));
    }

    QStringList opened;
    // Declared after opened, which it refers to: members are built in declaration order and
    // destroyed in reverse.
    RecordingOpener m_opener{opened};
};

TEST_F(HelpIndexTest, MapsTopicsIgnoringBlanksAndCase)
{
    writeFile(QStringLiteral("Help_Master.xml"), kIndex);
    // Lookups trim blanks and ignore case, so '  frmprefs_general  ' matches the entry '
    // frmPrefs_General ' and yields 'general.html' with its blanks gone.
    struct Row
    {
        const char *topic;
        const char *page;
    } rows[] = {
        {"  frmprefs_general  ", "general.html"},
        {"frmPrefs_QP", "first.html"},         // the first entry wins
        {"frmPrefs_Scoring", "Index.html"},    // listed without a page
        {"frmPrefs_RE", "Index.html"},         // not listed
        {"", "nameless.html"},                 // an entry without a name has the empty name
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.topic);
        EXPECT_EQ(modHelp::getHelpMapping(QString::fromLatin1(r.topic)), QString::fromLatin1(r.page));
    }
}

TEST_F(HelpIndexTest, MissingOrDamagedIndex)
{
    // With no Help_Master.xml at all, the mapping is empty rather than the fallback page, and
    // showHelp opens nothing.
    EXPECT_EQ(modHelp::getHelpMapping(QStringLiteral("frmPrefs_General")), QString());
    modHelp::showHelp(QStringLiteral("frmPrefs_General"));
    EXPECT_TRUE(opened.isEmpty());

    // A damaged index is no index: the fallback page, and a line in the log,
    // even when the damage comes after a matching entry.
    writeFile(QStringLiteral("Help_Master.xml"),
              R"(<Index><Topic Name="frmPrefs_General" HelpFile="general.html"/><Topic Name="x" </Index>)");
    // Counting log actions around one lookup shows exactly one line is written for it.
    const qint32 before = LogFileUtils::actionCount();
    EXPECT_EQ(modHelp::getHelpMapping(QStringLiteral("frmPrefs_General")), QStringLiteral("Index.html"));
    EXPECT_EQ(LogFileUtils::actionCount(), before + 1);
    EXPECT_TRUE(LogFileUtils::RecentActions(QStringLiteral("\n")).contains(QStringLiteral("Help index")));

    // An empty file also gives the fallback page for any topic.
    writeFile(QStringLiteral("Help_Master.xml"), "");
    EXPECT_EQ(modHelp::getHelpMapping(QStringLiteral("anything")), QStringLiteral("Index.html"));
}

TEST_F(HelpIndexTest, DamagedIndexIsLoggedUnderItsOwnName)
{
    // Markers in the folder's name are text like any other.
    const QString folder = path(QStringLiteral("100%2 sure %1"));
    // writeFile creates the folder whose name holds %1 and %2, along with an index cut off
    // mid-tag.
    writeFile(QStringLiteral("100%2 sure %1/Help_Master.xml"), "<Index><Topic");
    Resources::setResourcesFolder(folder);
    // Resets the log before the lookup, so the check below looks at this lookup's line.
    LogFileUtils::resetForTesting();
    EXPECT_EQ(modHelp::getHelpMapping(QStringLiteral("frmPrefs_General")), QStringLiteral("Index.html"));
    const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
    EXPECT_TRUE(log.contains(QStringLiteral("Help index ") + folder + QStringLiteral("/Help_Master.xml unreadable (line 1: ")))
        << log.toStdString();
}

TEST_F(HelpIndexTest, OpensOnlyDocumentsInsideTheHelpFolder)
{
    writeFile(QStringLiteral("Help_Master.xml"), kIndex);
    writePages();
    // showHelp must hand over paths rooted at the canonical help folder, so the expected path is
    // built from it.
    const QString help = QFileInfo(path(QStringLiteral("help"))).canonicalFilePath();
    struct Row
    {
        const char *topic;
        const char *opens; // relative to the help folder; empty: nothing
    } rows[] = {
        {"frmPrefs_General", "general.html"},
        {"unlisted topic", "Index.html"},
        {"nested", "sub/page.txt"},
        {"escape", ""},   // climbs out of the folder
        {"absolute", ""}, // absolute path
        {"script", ""},   // not a document: the system would run it
        {"linked", ""},   // a link inside the folder pointing out of it
        {"missing", ""},  // the page is not there
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.topic);
        opened.clear();
        modHelp::showHelp(QString::fromLatin1(r.topic));
        // An empty 'opens' means nothing may open, not even the fallback page; for example,
        // 'missing' opens nothing although Index.html exists.
        if (*r.opens)
            EXPECT_EQ(opened, QStringList{help + QLatin1Char('/') + QString::fromLatin1(r.opens)});
        else
            EXPECT_TRUE(opened.isEmpty());
    }

    // Without its help folder nothing opens, silently.
    modHelp::setHelpFolder(path(QStringLiteral("no-such-folder")));
    opened.clear();
    // The index still maps this topic to general.html, so an empty list here comes from the
    // missing folder alone.
    modHelp::showHelp(QStringLiteral("frmPrefs_General"));
    EXPECT_TRUE(opened.isEmpty());
}

// Uses the resources under the source tree, so this fails when a topic the windows ask for falls
// back to Index.html or names a page that safePagePath refuses.
TEST(HelpIndexShipped, EveryTopicTheWindowsAskForHasItsOwnPage)
{
    const QString resources = QStringLiteral(TALLIX_SOURCE_DIR "/resources");
    Resources::setResourcesFolder(resources);
    for (const char *topic : {"frmPrefs_General", "frmPrefs_QP", "frmPrefs_Scoring", "frmPrefs_RE",
                              "frmInstructorRegistration", "Nimbra", "Outvane"}) {
        SCOPED_TRACE(topic);
        const QString page = modHelp::getHelpMapping(QString::fromLatin1(topic));
        EXPECT_NE(page, QStringLiteral("Index.html"));
        EXPECT_FALSE(modHelp::safePagePath(modHelp::helpFolder(), page).isEmpty());
    }
    // The fallback page must pass the same check, since every unlisted topic opens it.
    EXPECT_FALSE(modHelp::safePagePath(modHelp::helpFolder(), QStringLiteral("Index.html")).isEmpty());
    // Not a fixture, so the folder and theme cache are restored by hand.
    Resources::setResourcesFolder(QString());
    Resources::resetThemeCache();
}

// The button sits at 10,10 in a 60 by 60 window; the tests use button-local points, where 0,0 and
// 1,1 lie in a transparent corner and 10,10 is on the shape.
struct ButtonHost
{
    ButtonHost()
    {
        window.resize(60, 60);
        button = new HelpButton(&window);
        button->setGeometry(10, 10, 20, 20);
        QObject::connect(button, &HelpButton::Action, [this] { ++actions; });
        window.show();
    }
    QWidget window;
    HelpButton *button;
    int actions = 0;
};

TEST(HelpButtonTest, PressCountsOnlyOnTheShape)
{
    ButtonHost h;
    // Without the theme's pictures there is no click mask and the hit tests below would prove
    // nothing, so the test stops here.
    ASSERT_FALSE(HelpButton::looks().clickMask.isNull()) << "the theme's help button pictures are missing";
    EXPECT_TRUE(h.button->hitTest(10, 10));
    EXPECT_FALSE(h.button->hitTest(0, 0)) << "a transparent corner";
    EXPECT_FALSE(h.button->hitTest(25, 10)) << "beyond the mask";

    // (QTest reads the point 0,0 as "the centre".)
    QTest::mousePress(h.button, Qt::LeftButton, {}, QPoint(1, 1));
    // A press off the shape leaves the button up, and the matching release fires nothing.
    EXPECT_FALSE(h.button->isDown());
    QTest::mouseRelease(h.button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(h.actions, 0);

    // On the shape, dragged off, released there: no Action.
    QTest::mousePress(h.button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(h.button->isDown());
    // dragTo delivers the move at once, so isDown can be checked on the next line.
    dragTo(h.button, QPoint(1, 1));
    EXPECT_FALSE(h.button->isDown());
    QTest::mouseRelease(h.button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(h.actions, 0);

    // Dragged back on and released: Action.
    QTest::mousePress(h.button, Qt::LeftButton, {}, QPoint(10, 10));
    dragTo(h.button, QPoint(1, 1));
    // 11,9 is back on the shape, so the button is down again and the release there fires Action
    // once.
    dragTo(h.button, QPoint(11, 9));
    EXPECT_TRUE(h.button->isDown());
    QTest::mouseRelease(h.button, Qt::LeftButton, {}, QPoint(11, 9));
    EXPECT_EQ(h.actions, 1);
    EXPECT_FALSE(h.button->isDown());
}

TEST(HelpButtonTest, WindowCanTakeThePressOver)
{
    ButtonHost h;
    QList<QPoint> drags, ups;
    // A MouseDown handler that returns true takes the press over: the button never goes down, and
    // the drag and release arrive as MouseDrag and MouseUp in button-local points instead of an
    // Action.
    h.button->setMouseDown([](int, int) { return true; });
    QObject::connect(h.button, &HelpButton::MouseDrag, [&](int x, int y) { drags << QPoint(x, y); });
    QObject::connect(h.button, &HelpButton::MouseUp, [&](int x, int y) { ups << QPoint(x, y); });
    QTest::mousePress(h.button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(h.button->isDown());
    dragTo(h.button, QPoint(12, 12));
    QTest::mouseRelease(h.button, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(h.actions, 0);
    EXPECT_EQ(drags, QList<QPoint>{QPoint(12, 12)});
    EXPECT_EQ(ups, QList<QPoint>{QPoint(12, 12)});
}

TEST(HelpButtonTest, DeactivatedShowsDisabledLookButStillPresses)
{
    ButtonHost h;
    const QImage normal = h.button->grab().toImage();
    // Deactivate changes the look, yet a click afterwards still fires Action.
    h.button->Deactivate();
    const QImage inactive = h.button->grab().toImage();
    EXPECT_NE(normal.pixelColor(10, 5), inactive.pixelColor(10, 5));
    QTest::mouseClick(h.button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(h.actions, 1);
    h.button->Activate();
    // Activate must bring back exactly the original picture.
    EXPECT_EQ(h.button->grab().toImage(), normal);

    h.button->push();
    EXPECT_EQ(h.actions, 2);
    // Unlike Deactivate, setEnabled(false) stops push from firing Action.
    h.button->setEnabled(false);
    h.button->push();
    EXPECT_EQ(h.actions, 2) << "a disabled button ignores push";

    // Activated before its window is on screen, the button keeps its own
    // visibility; a button hidden on purpose stays hidden.
    QWidget later;
    auto *shown = new HelpButton(&later);
    auto *hidden = new HelpButton(&later);
    hidden->hide();
    shown->Activate();
    hidden->Activate();
    later.show();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(hidden->isVisible());
}

using WinHelpTest = KitTest;

TEST_F(WinHelpTest, TextPopupIsAsWideAsItsTextUpToTheWrapWidth)
{
    // The expected sizes use this font at 14 pixels: a short text gives its advance plus 20, and a
    // long one is capped at 420.
    QFont f(QStringLiteral("Trebuchet MS"));
    f.setPixelSize(14);
    const QFontMetrics fm(f);
    const QString shortText = QStringLiteral("Counts down");
    const QString longText = QStringLiteral("The two-letter frequency code helps prevent accidental interference "
                                            "between different bases in close proximity.");
    // Makes sure the long text really is too wide for one line.
    ASSERT_GT(fm.horizontalAdvance(longText), 400);

    winHelp small(shortText);
    EXPECT_EQ(small.width(), fm.horizontalAdvance(shortText) + 20);
    EXPECT_TRUE(small.isVisible());
    EXPECT_FALSE(small.hasSideBar());
    EXPECT_EQ(small.closeBoxKind(), 0);

    winHelp wide(longText);
    EXPECT_EQ(wide.width(), 420);
    // A height of at least two font lines plus 20 shows the text wrapped.
    EXPECT_GT(wide.height(), fm.height() * 2 + 20 - 1) << "wrapped onto more lines";

    // The text is drawn in the label colour on the window's backdrop.
    const QImage img = winHelp::renderText(QStringLiteral("MMMM"));
    // Searches every pixel for the label colour, since where the ink lands depends on the font.
    bool labelInk = false;
    for (int x = 0; x < img.width() && !labelInk; ++x)
        for (int y = 0; y < img.height() && !labelInk; ++y)
            labelInk = img.pixelColor(x, y) == QColor(0x3A, 0x91, 0xA6);
    EXPECT_TRUE(labelInk);
    // The pixel at 2,2 is outside the glyphs and shows the white backdrop.
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::white));
}

TEST_F(WinHelpTest, PicturePopupTakesThePicturesSize)
{
    QImage pic(200, 120, QImage::Format_ARGB32);
    pic.fill(Qt::red);
    winHelp popup(pic);
    EXPECT_EQ(popup.size(), QSize(200, 120));
    EXPECT_EQ(popup.grab().toImage().pixelColor(100, 60), QColor(Qt::red));
    // Building the popup puts it on the shared UI timer's list.
    EXPECT_TRUE(FadeWindow::uiTimer()->isRegistered(&popup));
}

} // namespace
