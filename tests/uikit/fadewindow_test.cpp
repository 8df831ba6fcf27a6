#include "kittest.h"
#include "testenv.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <memory>

namespace {

using FadeTimerTest = KitTest;
using FadeWindowTest = KitTest;

// A mouse move as the window system delivers it to the window.
void moveMouse(QWidget *w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

TEST_F(FadeTimerTest, RunsWhileAnyWindowWantsMoreAndStopsWhenNoneDoes)
{
    ScriptedWindow a, b;
    a.answers = {true, false};
    b.answers = {false, false};

    a.requestUIUpdates();
    EXPECT_EQ(timer()->mode(), FadeTimer::ModeSingle);
    const int startsAfterFirst = timer()->periodStarts();
    // A second registration neither restarts the running period nor doubles
    // the window in the table.
    b.requestUIUpdates();
    a.requestUIUpdates();
    EXPECT_EQ(timer()->periodStarts(), startsAfterFirst);
    EXPECT_EQ(timer()->registeredCount(), 2);

    // One window asking for more keeps the timer armed; every window is
    // still visited.
    timer()->fire();
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(timer()->mode(), FadeTimer::ModeSingle);

    // Nobody asks: the timer is off, the windows stay registered.
    timer()->fire();
    EXPECT_EQ(timer()->mode(), FadeTimer::ModeOff);
    EXPECT_EQ(timer()->registeredCount(), 2);

    // Any window asking again starts the ticks for all of them.
    b.requestUIUpdates();
    EXPECT_EQ(timer()->mode(), FadeTimer::ModeSingle);
    timer()->fire();
    EXPECT_EQ(a.updates, 3);
    EXPECT_EQ(b.updates, 3);
}

TEST_F(FadeTimerTest, ClosingTheLastRegisteredWindowSwitchesTheTimerOff)
{
    ScriptedWindow a(true), b(true);
    a.requestUIUpdates();
    b.requestUIUpdates();

    a.close();
    EXPECT_EQ(a.closes, 1);
    EXPECT_EQ(timer()->mode(), FadeTimer::ModeSingle);
    b.close();
    EXPECT_EQ(timer()->mode(), FadeTimer::ModeOff);
    EXPECT_EQ(timer()->registeredCount(), 0);

    // A window that refuses to close stays registered.
    ScriptedWindow c(true);
    c.refuseClose = true;
    c.requestUIUpdates();
    c.close();
    EXPECT_TRUE(timer()->isRegistered(&c));
    EXPECT_EQ(c.closes, 0);
}

TEST_F(FadeTimerTest, WindowsClosedOrDeletedInsideATickAreSkippedWithoutSkippingOthers)
{
    ScriptedWindow first(true), third(true);
    auto second = std::make_unique<ScriptedWindow>(true);
    auto fourth = std::make_unique<ScriptedWindow>(true);
    first.requestUIUpdates();
    second->requestUIUpdates();
    third.requestUIUpdates();
    fourth->requestUIUpdates();

    // The first window closes the second and deletes the fourth.
    first.onUpdate = [&] {
        if (second)
            second->close();
        fourth.reset();
    };
    timer()->fire();
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(second->updates, 0);
    EXPECT_EQ(third.updates, 1) << "a removal must not push a window out of its turn";
    EXPECT_EQ(timer()->registeredCount(), 2);

    timer()->fire();
    EXPECT_EQ(third.updates, 2);
}

TEST_F(FadeTimerTest, AWindowThatDeletesItselfLaterLeavesTheTable)
{
    QPointer<ScriptedWindow> self = new ScriptedWindow(true);
    ScriptedWindow other(true);
    self->requestUIUpdates();
    other.requestUIUpdates();
    ScriptedWindow *raw = self.data();
    raw->onUpdate = [raw] { raw->deleteLater(); };
    timer()->fire();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(self.isNull());
    EXPECT_EQ(timer()->registeredCount(), 1);
    timer()->fire();
    EXPECT_EQ(other.updates, 2);
}

TEST_F(FadeTimerTest, AWindowOutlivingTheTimerLeavesQuietly)
{
    // A timer gone before a window registered with it (at the end of the
    // program state, which owns it): the window must not reach for it, and
    // the next use makes a fresh one.
    auto w = std::make_unique<ScriptedWindow>(true);
    w->requestUIUpdates();
    delete FadeWindow::uiTimer();
    w.reset();
    FadeTimer *fresh = FadeWindow::uiTimer();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->registeredCount(), 0);
}

TEST_F(FadeTimerTest, AWindowOutlivingTheProgramStateLeavesQuietly)
{
    // The timer ends with the program state, before the application object;
    // a floating window still open then goes later, with nothing to leave.
    auto w = std::make_unique<ScriptedWindow>(true);
    w->requestUIUpdates();
    ASSERT_EQ(timer()->registeredCount(), 1);
    TestEnv::renewState([&w] { w.reset(); });
    // The next run's timer knows nothing of the last run's windows.
    EXPECT_EQ(timer()->registeredCount(), 0);
    EXPECT_EQ(timer()->mode(), FadeTimer::ModeOff);
}

TEST_F(FadeTimerTest, AWindowRegisteringInsideATickIsVisitedFromTheNextTick)
{
    ScriptedWindow opener(false);
    ScriptedWindow late(false);
    opener.onUpdate = [&] { late.requestUIUpdates(); };
    opener.requestUIUpdates();

    timer()->fire();
    EXPECT_EQ(late.updates, 0);
    // Nobody asked for more, but the registration inside the tick armed the
    // timer, and the tick's reset keeps it armed for one full period.
    EXPECT_EQ(timer()->mode(), FadeTimer::ModeSingle);
    timer()->fire();
    EXPECT_EQ(late.updates, 1);
}

TEST_F(FadeTimerTest, ATickThatComesDueInsideAnUpdateDoesNotReenterTheWindows)
{
    // A modal dialog inside the vote pump runs an event loop in which the
    // timer can fire again.
    ScriptedWindow pump(false);
    int depth = 0;
    int deepest = 0;
    pump.onUpdate = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (pump.updates == 1) {
            pump.requestUIUpdates();
            timer()->fire();
        }
        --depth;
    };
    pump.requestUIUpdates();
    timer()->fire();
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(pump.updates, 1);
    // The missed period is made up after the running tick.
    EXPECT_EQ(timer()->mode(), FadeTimer::ModeSingle);
    timer()->fire();
    EXPECT_EQ(pump.updates, 2);
}

TEST_F(FadeTimerTest, TheRealTimerTicksFromTheEventLoop)
{
    ScriptedWindow w(false);
    w.answers = {true, true};
    w.requestUIUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(w.updates, 3, 2000);
    EXPECT_EQ(timer()->mode(), FadeTimer::ModeOff);
}

TEST_F(FadeWindowTest, FadeStepsReachTheTargetExactlyInTheExpectedTicks)
{
    ScriptedWindow w, other;
    w.requestUIUpdates();

    w.setDesirredAlpha(0.2f);
    int ticks = 0;
    while (w.currentAlpha() != 0.2f && ticks < 100) {
        timer()->fire();
        ++ticks;
    }
    EXPECT_EQ(ticks, 16);
    EXPECT_EQ(backend.alphaCallsFor(&w), 16);
    EXPECT_FLOAT_EQ(float(backend.alphas.last().second), 0.2f);
    // The unregistered window keeps its transparency.
    EXPECT_EQ(other.currentAlpha(), 1.0f);
    EXPECT_EQ(backend.alphaCallsFor(&other), 0);

    w.setDesirredAlpha(1.0f);
    ticks = 0;
    while (w.currentAlpha() != 1.0f && ticks < 100) {
        timer()->fire();
        ++ticks;
    }
    EXPECT_EQ(ticks, 11);
    EXPECT_EQ(w.currentAlpha(), 1.0f);

    // At the target no window-system call is made and the answer is the
    // window's own.
    backend.alphas.clear();
    w.answers = {false, true};
    EXPECT_FALSE(w.NeedsUpdate());
    EXPECT_TRUE(w.NeedsUpdate());
    EXPECT_TRUE(backend.alphas.isEmpty());
}

TEST_F(FadeWindowTest, OnlyAWindowVisibleAtOpenFloatsAndRegisters)
{
    ScriptedWindow shown;
    shown.open();
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(timer()->isRegistered(&shown));
    ASSERT_EQ(backend.levels.size(), 1);
    EXPECT_EQ(backend.levels[0].second, FadeWindow::kFloatingLevel);
    ASSERT_EQ(backend.attributes.size(), 1);
    EXPECT_EQ(backend.attributes[0].second, 0x200u);

    ScriptedWindow hidden;
    hidden.visibleAtOpen = false;
    hidden.open();
    hidden.show();
    EXPECT_FALSE(timer()->isRegistered(&hidden));
    EXPECT_EQ(backend.levels.size(), 1);
    EXPECT_EQ(backend.attributes.size(), 1);

    ScriptedWindow tool;
    tool.floater = false;
    tool.open();
    EXPECT_TRUE(timer()->isRegistered(&tool));
    EXPECT_EQ(backend.levels.size(), 1);

    // Closing a tool window never quits the program by itself.
    EXPECT_FALSE(shown.testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(FadeWindowTest, AWindowThatFadesUpStartsInvisibleAndReachesTheTarget)
{
    ScriptedWindow w;
    w.fadeUp = true;
    w.open();
    ASSERT_FALSE(backend.alphas.isEmpty());
    EXPECT_EQ(backend.alphas.first().second, 0.0);
    int ticks = 0;
    while (w.currentAlpha() != 1.0f && ticks < 100) {
        timer()->fire();
        ++ticks;
    }
    EXPECT_EQ(ticks, 13);
}

TEST_F(FadeWindowTest, PointerLeavingAFadingWindowLowersTheSharedTarget)
{
    ScriptedWindow steady, fading;
    fading.fadeOut = true;
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&steady, &leave);
    EXPECT_EQ(FadeWindow::desiredAlpha(), 1.0);
    EXPECT_FALSE(timer()->isRegistered(&steady));

    QCoreApplication::sendEvent(&fading, &leave);
    EXPECT_DOUBLE_EQ(FadeWindow::desiredAlpha(), double(0.2f));
    EXPECT_TRUE(timer()->isRegistered(&fading)) << "a window away from the target steps towards it";

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&steady, &enter);
    EXPECT_EQ(FadeWindow::desiredAlpha(), 1.0);
}

TEST(FadeWindowGeometry, ClampKeepsWindowsInsideTheScreens)
{
    const QRect bounds(0, 25, 1000, 700); // right 1000, bottom 725
    struct Case
    {
        QRect window;
        QPoint expected;
    } cases[] = {
        {{100, 100, 200, 100}, {100, 100}},  // inside: unchanged
        {{-50, 0, 200, 100}, {0, 25}},       // left and top pulled in
        {{900, 700, 200, 100}, {800, 625}},  // right and bottom pushed back
        {{-10, -10, 1200, 900}, {-200, -175}}, // too big: flush right and bottom
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4").arg(c.window.x()).arg(c.window.y()).arg(c.window.width()).arg(c.window.height()).toStdString());
        EXPECT_EQ(FadeWindow::clampedTopLeft(c.window, bounds), c.expected);
    }
}

TEST_F(FadeWindowTest, ClampToScreenBoundsMovesTheWindow)
{
    ScriptedWindow w;
    w.move(-500, -500);
    FadeWindow::clampToScreenBounds(&w);
    QRect all;
    for (const QScreen *s : QGuiApplication::screens())
        all = all.united(s->availableGeometry());
    EXPECT_EQ(w.frameGeometry().topLeft(), all.topLeft());
}

TEST_F(FadeWindowTest, ContainsPointLeavesOutRightAndBottomAndReadsThePointer)
{
    ScriptedWindow w;
    w.move(40, 40);
    w.show();
    EXPECT_TRUE(w.containsPoint(10, 10, 5, 5, 10, 14));
    EXPECT_FALSE(w.containsPoint(10, 10, 5, 5, 15, 12));
    EXPECT_FALSE(w.containsPoint(10, 10, 5, 5, 12, 15));
    EXPECT_TRUE(w.containsPoint(-20, -20, 5, 5, -20, -16)); // other negatives are coordinates

    moveMouse(&w, QPoint(12, 13));
    EXPECT_TRUE(w.containsPoint(10, 10, 5, 5, -10000, -10000));
    EXPECT_TRUE(w.containsPoint(10, 0, 5, 5, -10000, 3));
    EXPECT_FALSE(w.containsPoint(0, 10, 5, 5, -10000, -10000));
}

// The pointer a paint goes by is the one the window's own mouse events
// reported: asking the window system instead costs a round trip per paint.
TEST_F(FadeWindowTest, BoxesFollowThePointerOfTheWindowsEventsNotTheSystemCursor)
{
    ScriptedWindow w;
    w.minBoxType = 2;
    w.setGeometry(300, 300, 100, 60);
    w.show();
    const QColor border(0xDA, 0xDA, 0xDA);
    const QPoint closeBox(100 - 11 + 3, 9);

    // The system cursor sits on the close box, but the window last heard of
    // the pointer in its middle.
    moveMouse(&w, QPoint(40, 30));
    QCursor::setPos(w.mapToGlobal(closeBox));
    EXPECT_EQ(w.grab().toImage().pixelColor(closeBox), QColor(Qt::white));
    EXPECT_FALSE(w.containsPoint(100 - 11, 6, 6, 6, -10000, -10000));

    moveMouse(&w, closeBox);
    EXPECT_EQ(w.grab().toImage().pixelColor(closeBox), border);

    // Gone from the window: no box is marked, wherever the cursor is.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);
    EXPECT_EQ(w.grab().toImage().pixelColor(closeBox), QColor(Qt::white));
    EXPECT_FALSE(w.containsPoint(-5, -5, 200, 200, -10000, -10000));
    QCursor::setPos(QPoint(0, 0));
}

TEST_F(FadeWindowTest, MouseDownClosesDragsOrIsRefused)
{
    ScriptedWindow w;
    w.setGeometry(100, 100, 120, 80);
    w.show();
    // On the right edge itself: a drag starts although containsPoint would
    // leave the edge out.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(120, 40));
    dragTo(&w, QPoint(130, 50));
    EXPECT_EQ(w.pos(), QPoint(110, 110));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(120, 40));

    // The close box at the top of the strip: 6x6 at (W - 11, 6).
    w.closeBoxType = 0;
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(120 - 11 + 2, 8));
    EXPECT_TRUE(w.isVisible());
    w.closeBoxType = 2;
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(120 - 11 + 2, 80 - 12 + 2));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.closes, 1);
}

TEST_F(FadeWindowTest, MinimiseBoxCollapsesAndRestoresUnlessAPollIsStarting)
{
    ScriptedWindow w;
    w.minBoxType = 2;
    w.setGeometry(100, 100, 200, 90);
    w.setMinimumWidth(150);
    auto *shownLabel = new QLabel(QStringLiteral("shown"), &w);
    auto *hiddenLabel = new QLabel(QStringLiteral("hidden"), &w);
    hiddenLabel->hide();
    w.show();
    const QPoint box(200 - 11 + 2, 90 - 12 + 2);

    struct Query : PollStartQuery
    {
        bool pollStarting() override { return starting; }
        bool starting = true;
    } query;
    Seam<PollStartQuery>::Scoped registered(&query);
    QTest::mouseClick(&w, Qt::LeftButton, {}, box);
    EXPECT_EQ(w.width(), 200);
    EXPECT_FALSE(w.isCollapsed());

    query.starting = false;
    QTest::mouseClick(&w, Qt::LeftButton, {}, box);
    EXPECT_TRUE(w.isCollapsed());
    EXPECT_EQ(w.width(), FadeWindow::kStripWidth);
    EXPECT_EQ(w.pos(), QPoint(100, 100));
    EXPECT_TRUE(shownLabel->isHidden());

    w.toggleMinimise();
    EXPECT_EQ(w.width(), 200);
    EXPECT_EQ(w.minimumWidth(), 150) << "the window's own limits come back";
    EXPECT_FALSE(shownLabel->isHidden());
    EXPECT_TRUE(hiddenLabel->isHidden()) << "a control hidden before the collapse stays hidden";
}

class GroupedWindow : public ScriptedWindow
{
public:
    GroupedWindow()
    {
        a = new QLabel(this);
        a->setGeometry(10, 10, 20, 10);
        b = new QLabel(this);
        b->setGeometry(50, 40, 10, 10);
    }
    void defineBorders() override
    {
        ++declared;
        addBorder(a, 3);
        addBorder(b, 3);
    }
    QLabel *a;
    QLabel *b;
    int declared = 0;
};

TEST_F(FadeWindowTest, ControlGroupsEncloseTheirControlsAndAreDeclaredAgainAfterAResize)
{
    GroupedWindow w;
    w.show();
    const auto &groups = w.borders();
    ASSERT_EQ(groups.size(), 1);
    const auto &g = groups.value(3);
    EXPECT_EQ(QRect(g.left, g.top, g.width, g.height), QRect(10, 10, 50, 40));

    // Groups without a number each start a new one, counting down below the
    // lowest number used so far.
    w.addBorder(w.a);
    w.addBorder(w.b);
    EXPECT_TRUE(w.borders().contains(-1));
    EXPECT_TRUE(w.borders().contains(-2));

    w.resize(300, 200);
    EXPECT_EQ(w.declared, 1);
    EXPECT_EQ(w.borders().size(), 1);
    EXPECT_EQ(w.declared, 2);
    w.addBorder(w.a);
    EXPECT_TRUE(w.borders().contains(-3)) << "numbers go on downwards after a resize";
}

TEST_F(FadeWindowTest, PaintsBackdropFrameStripAndBoxes)
{
    ScriptedWindow w;
    w.minBoxType = 2;
    w.resize(100, 60);
    const QImage img = w.grab().toImage();
    const QColor border(0xDA, 0xDA, 0xDA);
    EXPECT_EQ(img.pixelColor(0, 0), border);
    EXPECT_EQ(img.pixelColor(40, 30), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(100 - 3, 30), border);         // the strip
    EXPECT_EQ(img.pixelColor(100 - 11 + 1, 7), QColor(Qt::white)); // close box
    EXPECT_EQ(img.pixelColor(100 - 11, 60 - 12 + 2), border);      // minimise bar
    EXPECT_EQ(img.pixelColor(100 - 11, 60 - 12), QColor(Qt::white));

    // The pointer over a box marks it with a disc in the strip's colour.
    w.move(300, 300);
    w.show();
    moveMouse(&w, QPoint(100 - 11 + 3, 9));
    EXPECT_EQ(w.grab().toImage().pixelColor(100 - 11 + 3, 9), border);
    moveMouse(&w, QPoint(100 - 11 + 3, 60 - 12 + 3));
    const QImage overMin = w.grab().toImage();
    EXPECT_EQ(overMin.pixelColor(100 - 11 + 3, 60 - 12 + 3), border);
    EXPECT_EQ(overMin.pixelColor(100 - 11, 60 - 12 + 2), QColor(Qt::white)) << "the disc replaces the bar";
    EXPECT_EQ(overMin.pixelColor(100 - 11 + 3, 9), QColor(Qt::white));
    moveMouse(&w, QPoint(40, 30));

    w.sideBar = false;
    const QImage plain = w.grab().toImage();
    EXPECT_EQ(plain.pixelColor(100 - 3, 30), QColor(Qt::white));
    EXPECT_EQ(plain.pixelColor(100 - 11 + 1, 7), border) << "without a strip the box colours swap";
}

} // namespace
