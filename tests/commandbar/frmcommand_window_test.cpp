// The bar's window: its making, place, sizes, pages, marks and the internal
// commands outside its visible area.
#include "barfixture.h"
#include "waitfor.h"
#include "widgetpart.h"

#include "commandbar/frmcommand.h"
#include "session/currentsession.h"
#include "session/modgeneralfunctions.h"
#include "support/atomicwrite.h"
#include "support/gui/uideclares.h"
#include "support/preferences.h"
#include "uikit/clickcanvas.h"
#include "uikit/fadetimer.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

// The primary screen's whole geometry, not its available area, which leaves out panels; the
// off-screen check below compares the bar's frame with it.
QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// A value of the settings file as written to disk (-1 when absent).
int storedSetting(const QString &key)
{
    // Reads the settings file itself rather than asking Preferences, so only values already
    // written to disk are seen; a value still held in memory and not yet flushed is not seen.
    QFile f(Preferences::storeFile());
    // A missing or unreadable file counts as "absent" and gives -1.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The file is taken as a JSON array of {"key", "value"} objects; a document that is not an
    // array reads as an empty array, so the result is -1.
    for (const QJsonValue &entry : QJsonDocument::fromJson(f.readAll()).array()) {
        // The first entry whose key matches wins; a "value" that is not a number comes back as 0
        // through QJsonValue::toInt.
        if (entry.toObject().value(QStringLiteral("key")).toString() == key)
            return entry.toObject().value(QStringLiteral("value")).toInt();
    }
    return -1;
}

} // namespace

// Adds nothing to BarTest; every test opens its bar through the fixture's openBar.
class FrmCommandWindowTest : public BarTest
{
};

TEST_F(FrmCommandWindowTest, OneSharedBarMadeHiddenAndNotOnTheHeartbeat)
{
    // The bar openBar returns must be the one frmCommand::instance() hands out, and it must start
    // hidden, idle, off the FadeWindow heartbeat, with its execute timer stopped.
    frmCommand *bar = openBar();
    EXPECT_EQ(frmCommand::instance(), bar);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(FadeWindow::uiTimer()->isRegistered(bar));
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_EQ(bar->minimiseBoxKind(), 2);
    EXPECT_FALSE(modGeneralFunctions::state().blnPollStart);
    EXPECT_FALSE(part<QTimer>(bar, "tmrExecuteThread")->isActive());
    // 200 x 36 is the Small size's collapsed bar, the same pair as the first row of
    // EachSizeAndPageHasItsHeight.
    EXPECT_EQ(bar->size(), QSize(200, 36));
}

TEST_F(FrmCommandWindowTest, OpensAtItsSavedPlaceKeptInsideTheScreens)
{
    {
        frmCommand *bar = openBar();
        // With no saved place the bar opens at x 0 and at the top of the available geometry, so it
        // sits below any panel along the screen's top rather than at y 0.
        EXPECT_EQ(bar->pos(), QPoint(0, QGuiApplication::primaryScreen()->availableGeometry().top()));
        // Deleted before the next openBar, so each block checks a bar opened after its settings
        // were set.
        delete bar;
    }
    Preferences::PrefsSetValue(QStringLiteral("CommandBarLeft"), 120);
    Preferences::PrefsSetValue(QStringLiteral("CommandBarTop"), 90);
    {
        frmCommand *bar = openBar();
        EXPECT_EQ(bar->pos(), QPoint(120, 90));
        delete bar;
    }
    // Far outside every screen on both axes, so the opened bar must be pulled back until its whole
    // frame, border included, lies inside the primary screen.
    Preferences::PrefsSetValue(QStringLiteral("CommandBarLeft"), -5000);
    Preferences::PrefsSetValue(QStringLiteral("CommandBarTop"), 90000);
    frmCommand *bar = openBar();
    // On failure the frame's x and y are printed, showing which way the clamp fell short.
    EXPECT_TRUE(screenRect().contains(bar->frameGeometry())) << bar->frameGeometry().x() << ","
                                                             << bar->frameGeometry().y();
}

TEST_F(FrmCommandWindowTest, EachSizeAndPageHasItsHeight)
{
    // One row per bar size: width and collapsed height, then the height with page 0 (the question
    // box) and with page 1 (the clock page). Large adds 53 to the width and 7 to each height: 36
    // to 43, 120 to 127, 86 to 93.
    struct Case
    {
        const char *size;
        int width;
        int collapsed;
        int questionBox;
        int clockPage;
    };
    const Case cases[] = {{"Small", 200, 36, 120, 86}, {"Large", 253, 43, 127, 93}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        Preferences::PrefsSetValue(QStringLiteral("CommandBarSize"), QString::fromLatin1(c.size));
        frmCommand *bar = openBar();
        // visiblePage gives 1 for the Large size and 0 for Small; the 253 width identifies the
        // Large row.
        EXPECT_EQ(bar->visiblePage(), c.width == 253 ? 1 : 0);
        EXPECT_EQ(bar->size(), QSize(c.width, c.collapsed));
        // Page 0 grows the bar to the question box's height, puts the stacked panel on index 0 and
        // disables the first function-menu canvas; collapsing with -1 re-enables the second one.
        bar->ResizeToPage(0);
        EXPECT_EQ(bar->height(), c.questionBox);
        EXPECT_EQ(part<QStackedWidget>(bar, "PagePanel1")->currentIndex(), 0);
        EXPECT_FALSE(part<ClickCanvas>(bar, "clkFuncMenu0")->isEnabled());
        bar->ResizeToPage(1);
        EXPECT_EQ(bar->height(), c.clockPage);
        bar->ResizeToPage(-1);
        EXPECT_EQ(bar->height(), c.collapsed);
        EXPECT_TRUE(part<ClickCanvas>(bar, "clkFuncMenu1")->isEnabled());
        // Collapsing a collapsed bar changes no size but sets the start icons.
        bar->ResizeToPage(-1);
        EXPECT_EQ(bar->height(), c.collapsed);
        delete bar;
    }
}

// makeBig(true) moves the panel to y 43, the Large strip's collapsed height, so it starts just
// under the strip; makeBig(false) puts it back at (0, 36) under the Small strip, and the bar is
// collapsed at 200 x 36.
TEST_F(FrmCommandWindowTest, BigSizeCentresTheLowerPanelUnderTheStrip)
{
    frmCommand *bar = openBar();
    bar->makeBig(true);
    EXPECT_EQ(part<QStackedWidget>(bar, "PagePanel1")->pos(), QPoint(26, 43));
    EXPECT_EQ(part<ClickCanvas>(bar, "clkPlay1")->mapTo(bar, QPoint()), QPoint(8, 8));
    bar->makeBig(false);
    EXPECT_EQ(part<QStackedWidget>(bar, "PagePanel1")->pos(), QPoint(0, 36));
    EXPECT_EQ(bar->size(), QSize(200, 36));
}

// A size switch made while page 0 is open leaves the bar at the Large collapsed size, 253 x 43,
// yet the stacked panel still holds page 0.
TEST_F(FrmCommandWindowTest, SwitchingSizeCollapsesTheBarAndKeepsThePanelsPage)
{
    frmCommand *bar = openBar();
    bar->ResizeToPage(0);
    bar->makeBig(true);
    EXPECT_EQ(bar->size(), QSize(253, 43));
    EXPECT_EQ(part<QStackedWidget>(bar, "PagePanel1")->currentIndex(), 0);
}

TEST_F(FrmCommandWindowTest, ABarAtTheScreensBottomKeepsItsBottomEdgeThere)
{
    frmCommand *bar = openBar();
    // bottom is the screen's height, so a bar at y = bottom - 36 with height 36 has
    // geometry().bottom() == bottom - 1; QRect::bottom() is top + height - 1, which is why each
    // check adds 1.
    const int bottom = screenRect().height();
    bar->move(40, bottom - 36);
    // Growing to page 0 from the bottom edge keeps that edge in place, so the bar grows upward;
    // collapsing again brings it back down to the same edge at 36 high.
    bar->ResizeToPage(0);
    EXPECT_EQ(bar->geometry().bottom() + 1, bottom);
    bar->ResizeToPage(-1);
    EXPECT_EQ(bar->geometry().bottom() + 1, bottom);
    EXPECT_EQ(bar->height(), 36);

    // Higher up, the top stays where it is.
    bar->move(40, 100);
    // With room below, growing to page 1 leaves y at 100 and the bar grows downward.
    bar->ResizeToPage(1);
    EXPECT_EQ(bar->y(), 100);
    // Growing that would pass the bottom edge moves the bar up just enough.
    bar->ResizeToPage(-1);
    // A 60-pixel gap is less than the question box's height, so growing must push the bar up just
    // until its bottom edge meets the screen's.
    bar->move(40, bottom - 60);
    bar->ResizeToPage(0);
    EXPECT_EQ(bar->geometry().bottom() + 1, bottom);
}

TEST_F(FrmCommandWindowTest, ADeferredHeightChangeWaitsForItsTimerAndTheLastAskWins)
{
    frmCommand *bar = openBar();
    bar->ResizeToPage(1);
    // Once deferred, ResizeToPage calls only record a target height: the bar keeps page 1's 86 and
    // tmrDelayedClose runs with a 5000 ms interval.
    bar->deferHeightChanges();
    bar->ResizeToPage(0);
    bar->ResizeToPage(-1);
    EXPECT_EQ(bar->height(), 86);
    EXPECT_TRUE(part<QTimer>(bar, "tmrDelayedClose")->isActive());
    EXPECT_EQ(part<QTimer>(bar, "tmrDelayedClose")->interval(), 5000);
    // The last ask wins: -1 came after 0, so the recorded height is the collapsed 36, not the
    // question box's 120.
    EXPECT_EQ(bar->deferredHeight(), 36);
    // The timer is stopped and its action called by hand so the test need not wait five seconds;
    // afterwards nothing is deferred and the stored 36 is applied.
    part<QTimer>(bar, "tmrDelayedClose")->stop();
    bar->tmrDelayedClose_Action();
    EXPECT_FALSE(bar->heightChangeDeferred());
    EXPECT_EQ(bar->height(), 36);
}

TEST_F(FrmCommandWindowTest, TheQuestionBoxTakesTheListsRowsThenNumbersTheSessionsPolls)
{
    // A blank line is no row: the untitled row on line 3 is named by its
    // place in the list.
    writeFile(QStringLiteral("QuestionList.csv"), "Capitals, b \r\n\r\n,C\r\nThird,\r\n");
    frmCommand *bar = openBar();
    const QStringList titles{QStringLiteral("Capitals"), QStringLiteral("Question 2"), QStringLiteral("Third")};
    const QStringList answers{QStringLiteral("b"), QStringLiteral("C"), QString()};
    // Each prepNextQuestion takes the next row: "Capitals, b " gives "Capitals" and "b" trimmed,
    // ",C" gives the place name "Question 2", "Third," gives an empty answer.
    for (int i = 0; i < 3; ++i) {
        bar->prepNextQuestion();
        EXPECT_EQ(part<QLineEdit>(bar, "txtQuestion")->text(), titles.at(i));
        EXPECT_EQ(part<QLineEdit>(bar, "txtAnswer")->text(), answers.at(i));
    }
    const auto session = Voting::CurrentSession(true);
    session->newPoll(QStringLiteral("one"), QString());
    session->newPoll(QStringLiteral("two"), QString());
    // With the list's three rows used up and two polls in the session, the title is numbered after
    // those polls, "Question 3", and the answer box is cleared.
    bar->prepNextQuestion();
    EXPECT_EQ(part<QLineEdit>(bar, "txtQuestion")->text(), QStringLiteral("Question 3"));
    EXPECT_EQ(part<QLineEdit>(bar, "txtAnswer")->text(), QString());
}

TEST_F(FrmCommandWindowTest, TheAnonymousMarkerStandsBesideThePlayButtonOfEitherSize)
{
    struct Case
    {
        const char *size;
        QPoint at;
        int pixelSize;
    };
    for (const Case &c : {Case{"Small", {63, 8}, 15}, Case{"Large", {86, 8}, 22}}) {
        SCOPED_TRACE(c.size);
        Preferences::PrefsSetValue(QStringLiteral("CommandBarSize"), QString::fromLatin1(c.size));
        frmCommand *bar = openBar();
        // The bar is shown because QWidget::isVisible is true for a child only while its window is
        // visible too; without show the marker could never be seen.
        bar->show();
        // The flag lives in shared program state and PaintMe reads it: true shows a "*" beside the
        // play button at the size's place and pixel size, false hides it.
        modGeneralFunctions::state().blnAnonymousPolling = true;
        bar->PaintMe();
        EXPECT_TRUE(part<QLabel>(bar, "lblMsg")->isVisible());
        EXPECT_EQ(part<QLabel>(bar, "lblMsg")->text(), QStringLiteral("*"));
        EXPECT_EQ(part<QLabel>(bar, "lblMsg")->pos(), c.at);
        EXPECT_EQ(part<QLabel>(bar, "lblMsg")->font().pixelSize(), c.pixelSize);
        // Reset before the bar is deleted, so the next size and later tests start with anonymous
        // polling off.
        modGeneralFunctions::state().blnAnonymousPolling = false;
        bar->PaintMe();
        EXPECT_FALSE(part<QLabel>(bar, "lblMsg")->isVisible());
        delete bar;
    }
}

TEST_F(FrmCommandWindowTest, ButtonPairsTakeTheirStateTogether)
{
    Preferences::PrefsSetValue(QStringLiteral("CommandBarSize"), QStringLiteral("Large"));
    frmCommand *bar = openBar();
    // Each setter sets both canvases of its pair, the 0 and the 1 of the same name, to the one
    // value.
    bar->setRegButtonValue(true);
    EXPECT_TRUE(part<ClickCanvas>(bar, "clkRegister0")->value());
    EXPECT_TRUE(part<ClickCanvas>(bar, "clkRegister1")->value());
    bar->setStartButtonValue(false);
    EXPECT_FALSE(part<ClickCanvas>(bar, "clkPlay0")->value());
    EXPECT_FALSE(part<ClickCanvas>(bar, "clkPlay1")->value());
    bar->setDisplayButtonValue(true);
    EXPECT_TRUE(part<ClickCanvas>(bar, "clkGraph0")->value() && part<ClickCanvas>(bar, "clkGraph1")->value());
    bar->queueLCD(QStringLiteral("hello"), 2);
    EXPECT_EQ(bar->baseDisplayLines(), (QStringList{QString(), QString(), QStringLiteral("hello")}));
}

TEST_F(FrmCommandWindowTest, InternalCommandsLieOutsideEveryPageOfEverySize)
{
    frmCommand *bar = openBar();
    // These widgets exist on the bar but must stay outside its visible rect at both sizes and on
    // both pages; each w->geometry() is in its parent's coordinates and is compared with the bar's
    // own rect.
    const QList<QWidget *> internal{part<ClickCanvas>(bar, "clkRegister0"), part<ClickCanvas>(bar, "clkRegister1"), part<QPushButton>(bar, "cmdOnTheFly"),
                                    part<QPushButton>(bar, "cmdPrefs"),       part<QPushButton>(bar, "cmdEndSession"),  part<QPushButton>(bar, "cmdLog"),
                                    part<QPushButton>(bar, "cmdStartPolling"), part<QPushButton>(bar, "CmdStopPolling"), part<QPushButton>(bar, "cmdPostTotals"),
                                    part<QPushButton>(bar, "cmdGrab"),        part<QLabel>(bar, "lblQuestion2")};
    for (const bool big : {false, true}) {
        bar->makeBig(big);
        for (const int page : {0, 1}) {
            bar->ResizeToPage(page);
            for (QWidget *w : internal)
                EXPECT_FALSE(bar->rect().intersects(w->geometry())) << w->objectName().toStdString();
        }
        // Collapsed before the size switch, so each size starts its pages from the collapsed bar.
        bar->ResizeToPage(-1);
    }
}

TEST_F(FrmCommandWindowTest, MovesAreKeptAtOnceAndWrittenWhenADragEnds)
{
    frmCommand *bar = openBar();
    bar->show();
    // The shown window's pending events are handled before the first move.
    QApplication::processEvents();
    bar->move(50, 60);
    // move() stores the place at once; flush writes it, so storedSetting sees 50 and 60.
    Preferences::flush();
    EXPECT_EQ(storedSetting(QStringLiteral("CommandBarLeft")), 50);
    EXPECT_EQ(storedSetting(QStringLiteral("CommandBarTop")), 60);

    // A drag by the bar's background: the file is written on release only.
    const QPoint grip(100, 30);
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    // Built by hand so that the move carries the held left button in its buttons() while the
    // button that caused it is NoButton; the 30, 20 step takes the bar from (50, 60) to (80, 80).
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 20)), bar->mapToGlobal(QPointF(grip + QPoint(30, 20))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(bar, &move);
    EXPECT_EQ(bar->pos(), QPoint(80, 80));
    // During the drag the new place is already in Preferences, yet a flush still leaves the file
    // at the old 50: a dragged place is written only once the button is released.
    EXPECT_EQ(Preferences::PrefsInt(QStringLiteral("CommandBarLeft"), 0), 80);
    Preferences::flush();
    EXPECT_EQ(storedSetting(QStringLiteral("CommandBarLeft")), 50);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip);
    Preferences::flush();
    EXPECT_EQ(storedSetting(QStringLiteral("CommandBarLeft")), 80);
    EXPECT_EQ(storedSetting(QStringLiteral("CommandBarTop")), 80);
}

// Every frame of the bar's unfolding and folding moves it: its place reaches
// the file once per slide, after it, never from the window thread.
TEST_F(FrmCommandWindowTest, ASlideWritesThePlaceOnceAfterwardsNotOncePerFrame)
{
    struct SteppedSlide : UIDeclares::WindowBackend
    {
        int frames = 0;
        // Stands in for the window backend's slide: instead of animating, it moves the window
        // through 12 frames at once, counting each, so the test can see how many moves one slide
        // makes.
        void transition(QWidget *window, const QRect &target) override
        {
            const QRect from = window->frameGeometry();
            const QRect inner = window->geometry();
            // The gaps between the frame geometry and the inner geometry on each side; the frame
            // rects are interpolated, and subtracting these margins turns each one back into the
            // inner geometry setGeometry expects.
            const QMargins frame(inner.left() - from.left(), inner.top() - from.top(), from.right() - inner.right(),
                                 from.bottom() - inner.bottom());
            for (int step = 1; step <= 12; ++step) {
                ++frames;
                // Integer steps from a to b: from a top of 1000 to 914, step 6 gives 1000 + (-86)
                // * 6 / 12 = 957, and step 12 gives exactly 914, so the last frame lands on the
                // target.
                const auto at = [step](int a, int b) { return a + (b - a) * step / 12; };
                window->setGeometry(QRect(QPoint(at(from.left(), target.left()), at(from.top(), target.top())),
                                          QPoint(at(from.right(), target.right()), at(from.bottom(), target.bottom())))
                                    - frame);
            }
        }
    } slide;
    // The test's slide backend is put in place through a scoped Seam object before the bar is
    // opened.
    Seam<UIDeclares::WindowBackend>::Scoped sliding(&slide);
    frmCommand *bar = openBar();
    bar->show();
    QApplication::processEvents();
    // At the foot of the screen, so unfolding pushes the bar up.
    bar->move(40, QGuiApplication::primaryScreen()->geometry().height() - bar->height());
    Preferences::flush();
    const int restingTop = bar->y();
    // Counts writes of the settings file from here on, so writes made while setting up are not
    // counted.
    AtomicWrite::WriteCounter writes(Preferences::storeFile());

    // Unfolding at the screen's foot pushes the bar up over many frames, yet no write happens
    // during the slide; waitFor then sees one come afterwards, and a flush adds no second.
    bar->ResizeToPage(1);
    EXPECT_GT(slide.frames, 1);
    EXPECT_LT(bar->y(), restingTop);
    EXPECT_EQ(writes.count(), 0);
    ASSERT_TRUE(waitFor([&] { return writes.count() > 0; }));
    Preferences::flush();
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(storedSetting(QStringLiteral("CommandBarTop")), bar->y());

    // Folding brings the bar back to its resting top; just after that the count is still 1, the
    // flush makes the second write, and the file then holds the resting place.
    bar->ResizeToPage(-1);
    EXPECT_EQ(bar->y(), restingTop);
    EXPECT_EQ(writes.count(), 1);
    Preferences::flush();
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(storedSetting(QStringLiteral("CommandBarTop")), restingTop);
    EXPECT_EQ(storedSetting(QStringLiteral("CommandBarLeft")), 40);
}
