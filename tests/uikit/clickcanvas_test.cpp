/*
 * Tests a clickable icon control and an oval button by placing each in a shown parent window,
 * driving it with synthetic mouse events or direct push calls, and checking the Action signal
 * count, the value flag, hit tests and grabbed pixel colours. Host and OvalHost build the fixture:
 * a window holding one control offset from the window origin, with a lambda on Action that counts
 * calls and records what the control reports during the signal. Later tests close or delete the
 * window from inside Action and check that the control neither misbehaves nor survives as a
 * dangling object.
 */
#include "kittest.h"
#include "uikit/clickcanvas.h"
#include "uikit/covalbutton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <memory>

namespace {

// A black square on white: the stencil covers the square only.
QImage squareIcon(int side, int square)
{
    // ARGB32 keeps pixel colours exact. With side 16 and square 10, off is 3, so the black square
    // covers pixels 3..12 in both directions and the white border is what the stencil leaves out.
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const int off = (side - square) / 2;
    p.fillRect(off, off, square, square, Qt::black);
    return img;
}

// A parent with a button at (10, 10), 40 x 20: window coordinates differ
// from the button's own, as in every real window.
struct Host
{
    Host()
    {
        window.resize(100, 60);
        // The button is a child of the window, so the window owns and deletes it; Host never
        // deletes the button itself.
        button = new ClickCanvas(&window);
        // Button-local (0, 0) is window (10, 10), and the button's last pixel is window (49, 29).
        // containsPoint relies on this offset.
        button->setGeometry(10, 10, 40, 20);
        button->setIcon(squareIcon(16, 10));
        // The value is read inside the signal, so valueSeen records the state while Action runs
        // rather than after the control finishes the click.
        QObject::connect(button, &ClickCanvas::Action, [this] {
            ++actions;
            valueSeen = button->value();
            if (onAction)
                onAction();
        });
        window.show();
    }
    QWidget window;
    ClickCanvas *button;
    int actions = 0;
    bool valueSeen = false;
    // An empty hook is skipped. Tests set it to close the window from inside Action.
    std::function<void()> onAction;
};

// Each row gives a mode, the starting value, how the control is triggered, the expected value
// afterwards, the number of Action signals, and the value seen inside Action. For example,
// PushMode with Push is seen as true during Action and reads false afterwards.
TEST(ClickCanvasTest, ModeTableForMouseAndPush)
{
    // ReleaseInside ends at (39, 19), the last pixel of the 40 x 20 button. ReleaseOutside ends at
    // (40, 5), the first column past its right edge.
    enum How { ReleaseInside, ReleaseOutside, Push };
    struct Row
    {
        int mode;
        bool before;
        How how;
        bool after;
        int actions;
        bool seenInAction;
    } rows[] = {
        {ClickCanvas::PushMode, false, ReleaseInside, false, 1, false},
        {ClickCanvas::PushMode, false, ReleaseOutside, false, 0, false},
        {ClickCanvas::PushMode, false, Push, false, 1, true},
        {ClickCanvas::ToggleMode, false, ReleaseInside, true, 1, true},
        {ClickCanvas::ToggleMode, true, ReleaseInside, false, 1, false},
        {ClickCanvas::ToggleMode, true, ReleaseOutside, true, 0, false},
        {ClickCanvas::ToggleMode, false, ReleaseOutside, false, 0, false},
        {ClickCanvas::ToggleMode, true, Push, true, 1, true},
        {ClickCanvas::RadioMode, false, ReleaseInside, true, 1, true},
        {ClickCanvas::RadioMode, false, ReleaseOutside, true, 0, false},
        {ClickCanvas::RadioMode, false, Push, true, 1, true},
        {ClickCanvas::InertMode, false, ReleaseInside, false, 0, false},
        {ClickCanvas::InertMode, true, ReleaseOutside, true, 0, false},
        {ClickCanvas::InertMode, false, Push, true, 1, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " value " << r.before << " how " << r.how);
        // A fresh Host per row keeps each row's value, mode and counters from leaking into the
        // next.
        Host h;
        h.button->setMode(r.mode);
        h.button->setValue(r.before);
        if (r.how == Push) {
            h.button->push();
        } else {
            // The press always lands inside, so only the release point decides whether the click
            // counts.
            QTest::mousePress(h.button, Qt::LeftButton, {}, QPoint(5, 5));
            const QPoint release = r.how == ReleaseInside ? QPoint(39, 19) : QPoint(40, 5);
            QTest::mouseRelease(h.button, Qt::LeftButton, {}, release);
        }
        EXPECT_EQ(h.button->value(), r.after);
        EXPECT_EQ(h.actions, r.actions);
        // valueSeen keeps its false default when no Action fires, so it is compared only for rows
        // that expect one.
        if (r.actions) {
            EXPECT_EQ(h.valueSeen, r.seenInAction);
        }
    }
}

TEST(ClickCanvasTest, DisabledButtonRefusesTheMouseButStillTakesPush)
{
    Host h;
    h.button->setEnabled(false);
    h.button->setValue(true);
    // With value true the pressed colour would apply, but the disabled grey takes precedence.
    EXPECT_EQ(h.button->stateColor(), QColor(0x99, 0x99, 0x99)) << "disabled wins over pressed";
    QTest::mouseClick(h.button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(h.actions, 0);
    h.button->push();
    EXPECT_EQ(h.actions, 1);
}

// containsPoint takes the parent's coordinates. The button spans x 10..49 and y 10..29, so (50,
// 20) is one column past the right edge and (5, 5) lies above and to the left.
TEST(ClickCanvasTest, ContainsPointUsesTheParentsCoordinates)
{
    Host h;
    EXPECT_TRUE(h.button->containsPoint(10, 10));
    EXPECT_TRUE(h.button->containsPoint(49, 29));
    EXPECT_FALSE(h.button->containsPoint(50, 20));
    EXPECT_FALSE(h.button->containsPoint(5, 5));
}

void sendEnter(QWidget *w, QPoint local)
{
    // The event carries the local point, the same point in window coordinates and in screen
    // coordinates, as a real enter event would.
    QEnterEvent e(local, w->mapTo(w->window(), local), w->mapToGlobal(local));
    QCoreApplication::sendEvent(w, &e);
}

TEST(ClickCanvasTest, HoverLookCanBeVetoedAndIsTrackedForInertButtons)
{
    Host h;
    int vetoCalls = 0;
    bool veto = true;
    // Returning true vetoes the hover look. The counter shows when the control consults the
    // callback.
    h.button->setFalseMouseOver([&](int, int) {
        ++vetoCalls;
        return veto;
    });
    sendEnter(h.button, QPoint(3, 3));
    EXPECT_FALSE(h.button->mouseOver());
    EXPECT_EQ(h.button->stateColor(), h.button->normalColor());

    veto = false;
    // InertMode ignores clicks but still tracks hover and shows the hover colour.
    h.button->setMode(ClickCanvas::InertMode);
    sendEnter(h.button, QPoint(3, 3));
    EXPECT_TRUE(h.button->mouseOver());
    EXPECT_EQ(h.button->stateColor(), QColor(0x6C, 0xC5, 0x4F));

    // Never asked while the pointer is outside the button, nor while it is
    // disabled.
    const int before = vetoCalls;
    // Local x 45 is outside the 40-wide button, so the callback is not asked and mouseOver stays
    // false.
    sendEnter(h.button, QPoint(45, 3));
    EXPECT_EQ(vetoCalls, before);
    EXPECT_FALSE(h.button->mouseOver());
    h.button->setEnabled(false);
    sendEnter(h.button, QPoint(3, 3));
    EXPECT_EQ(vetoCalls, before);
    EXPECT_FALSE(h.button->mouseOver());
}

TEST(ClickCanvasTest, ActionThatClosesTheWindowLeavesTheButtonAlone)
{
    Host h;
    // The Action lambda closes the shared window while push is still running.
    h.onAction = [&] { h.window.close(); };
    h.button->push();
    EXPECT_EQ(h.actions, 1);
    EXPECT_TRUE(h.button->closing());
    // push never releases the button after the close, so value stays true.
    EXPECT_TRUE(h.button->value()) << "a closed button is not released again";

    // Shown again, the shared window is open again and behaves as before.
    h.onAction = nullptr;
    // Showing the window again clears the closing state, and a push without the hook releases the
    // button as usual.
    h.window.show();
    h.button->push();
    EXPECT_FALSE(h.button->value());
}

TEST(ClickCanvasTest, ActionThatDeletesTheWindowIsSafe)
{
    auto *window = new QWidget;
    window->resize(60, 40);
    auto *button = new ClickCanvas(window);
    button->setGeometry(0, 0, 40, 20);
    QPointer<ClickCanvas> guard(button);
    // Deleting the window destroys its child button during Action. The QPointer becomes null once
    // that happens.
    QObject::connect(button, &ClickCanvas::Action, [window] { delete window; });
    window->show();
    button->push();
    EXPECT_TRUE(guard.isNull());

    window = new QWidget;
    window->resize(60, 40);
    button = new ClickCanvas(window);
    button->setGeometry(0, 0, 40, 20);
    guard = button;
    QObject::connect(button, &ClickCanvas::Action, [window] { delete window; });
    window->show();
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // The release deletes the button; nothing may touch it afterwards (the
    // sanitizer build catches a touch).
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The event is sent straight to the button. After this line the button pointer dangles, so
    // only the guard is read.
    QCoreApplication::sendEvent(button, &release);
    EXPECT_TRUE(guard.isNull());
}

TEST(ClickCanvasTest, RefusedCloseIsNoClose)
{
    ScriptedWindow window;
    window.refuseClose = true;
    auto *button = new ClickCanvas(&window);
    button->setGeometry(0, 0, 40, 20);
    // close() is refused by the ScriptedWindow, so the control does not treat it as closing and
    // releases the button after the push.
    QObject::connect(button, &ClickCanvas::Action, &window, [&] { window.close(); });
    window.show();
    button->push();
    EXPECT_FALSE(button->closing());
    EXPECT_FALSE(button->value());
}

TEST(ClickCanvasTest, PaintsTheStencilInTheStateColourAndCachesIt)
{
    Host h;
    // At 20 x 20 the 16-pixel icon starts at offset 2, and its square covers 5..14, so (10, 10) is
    // ink and (2, 2) is a white icon pixel.
    h.button->resize(20, 20);
    const QImage normal = h.button->grab().toImage();
    // The 10 x 10 square is centred: (20 - 16) / 2 + 3 = 5 .. 14.
    EXPECT_EQ(normal.pixelColor(10, 10), QColor(0x5A, 0x5A, 0x58));
    const QColor behind = h.button->palette().color(QPalette::Window);
    EXPECT_EQ(normal.pixelColor(2, 2), behind) << "white parts of the icon show nothing";
    // stencilBuilds counts how often the control rebuilds its coloured picture. A second grab in
    // the same state must not add a build.
    EXPECT_EQ(h.button->stencilBuilds(), 1);
    h.button->grab();
    EXPECT_EQ(h.button->stencilBuilds(), 1) << "a repaint in the same state reuses the picture";

    h.button->setValue(true);
    EXPECT_EQ(h.button->grab().toImage().pixelColor(10, 10), QColor(0x6C, 0xAA, 0x4F));
    h.button->setValue(false);
    h.button->grab();
    // The count is read after both state changes, so across the pressed paint and the return to
    // normal it may grow by one build only.
    EXPECT_EQ(h.button->stencilBuilds(), 2);

    // The button class alone changes the ink colour drawn for the normal state.
    h.button->setButtonClass(QStringLiteral("Dark"));
    EXPECT_EQ(h.button->grab().toImage().pixelColor(10, 10), QColor(0x2D, 0x2D, 0x2C));
}

TEST(ClickCanvasTest, IconPlacementCentredOrStretched)
{
    QWidget window;
    window.resize(100, 100);
    auto *button = new ClickCanvas(&window);
    // The control is 10 x 10, and the 20 x 4 icon is placed at x offset (10 - 20) / 2 = -5 and y
    // offset (10 - 4) / 2 = 3. The icon therefore occupies rows 3..6, and row 2 is empty.
    button->setGeometry(0, 0, 10, 10);
    // Left half black, right half white, 20 wide: centred at its own size the
    // control sees the middle 10 columns: 5 black, 5 clear.
    QImage half(20, 4, QImage::Format_ARGB32);
    half.fill(Qt::white);
    QPainter(&half).fillRect(0, 0, 10, 4, Qt::black);
    button->setIcon(half);
    const QColor ink = button->normalColor();
    QImage img = button->grab().toImage();
    EXPECT_EQ(img.pixelColor(4, 5), ink);
    EXPECT_NE(img.pixelColor(5, 5), ink);
    EXPECT_NE(img.pixelColor(4, 2), ink) << "above the icon's own height";

    // When scaled, the icon is stretched to 10 x 10, so the black half fills columns 0..4 on every
    // row, and (8, 8) falls in the white half.
    button->setScale(true);
    button->setIcon(half); // a placement change needs a fresh stencil
    img = button->grab().toImage();
    EXPECT_EQ(img.pixelColor(2, 1), ink);
    EXPECT_NE(img.pixelColor(8, 8), ink);
}

TEST(ClickCanvasTest, UnknownIconNameKeepsTheIcon)
{
    ClickCanvas b;
    b.setIcon(squareIcon(8, 4));
    const QImage before = b.icon();
    // Neither an unknown picture name nor a null image replaces the icon that is already set.
    b.setIcon(QStringLiteral("NoSuchPictureAnywhere"));
    b.setIcon(QImage());
    EXPECT_EQ(b.icon(), before);
}

TEST(ClickCanvasTest, BorderWithoutIconPaintsOnlyTheFrame)
{
    QWidget window;
    auto *frame = new ClickCanvas(&window);
    frame->setGeometry(0, 0, 30, 20);
    frame->setHasBorder(true);
    frame->setBackColor(QColor(0x12, 0x34, 0x56));
    int painted = 0;
    QObject::connect(frame, &ClickCanvas::Paint, [&](QPainter *) { ++painted; });
    // Without an icon, the interior shows the back colour and the edge row shows the border
    // colour.
    const QImage img = frame->grab().toImage();
    EXPECT_EQ(img.pixelColor(15, 10), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(img.pixelColor(15, 0), QColor(0xDA, 0xDA, 0xDA));
    EXPECT_EQ(painted, 0) << "no Paint event without an icon";
}

struct OvalHost
{
    OvalHost()
    {
        window.resize(300, 200);
        oval = new COvalButton(&window);
        // The oval sits at window (50, 50) and is 200 x 100, so its circle has centre (150, 100)
        // and radius 50 in window coordinates.
        oval->setGeometry(50, 50, 200, 100);
        QObject::connect(oval, &COvalButton::Action, [this] { ++actions; });
        window.show();
    }
    QWidget window;
    COvalButton *oval;
    int actions = 0;
};

TEST(COvalButtonTest, HitAreaIsTheInscribedCircle)
{
    OvalHost h;
    // Centre (150, 100), radius 50.
    EXPECT_TRUE(h.oval->ovalContainsPoint(150, 100));
    // (101, 100) is 49 from the centre, so it is inside. (100, 100) is exactly 50 away, and the
    // test requires strict containment.
    EXPECT_TRUE(h.oval->ovalContainsPoint(101, 100));
    EXPECT_FALSE(h.oval->ovalContainsPoint(100, 100)) << "strictly inside";
    // (52, 100) lies inside the ellipse's bounding box but 98 from the centre, well outside the
    // circle.
    EXPECT_FALSE(h.oval->ovalContainsPoint(52, 100)) << "the ellipse's left end is not the button";
}

TEST(COvalButtonTest, PressesOutsideTheCircleRaiseNothing)
{
    OvalHost h;
    // A corner: the press is taken, the release there raises nothing.
    QTest::mousePress(h.oval, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(h.oval->MouseIsDown());
    EXPECT_EQ(h.oval->currentFillColor(), h.oval->restingFillColor());
    QTest::mouseRelease(h.oval, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(h.actions, 0);
    EXPECT_FALSE(h.oval->MouseIsDown());

    // Inside, dragged out, released outside: nothing.
    QTest::mousePress(h.oval, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseRelease(h.oval, Qt::LeftButton, {}, QPoint(190, 5));
    EXPECT_EQ(h.actions, 0);

    QTest::mouseClick(h.oval, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(h.actions, 1);
}

TEST(COvalButtonTest, PushLeavesTheStateAsItWas)
{
    OvalHost h;
    h.oval->setClickFillColor(Qt::green);
    QColor fillDuringAction;
    QObject::connect(h.oval, &COvalButton::Action, [&] { fillDuringAction = h.oval->currentFillColor(); });
    // During Action, Push shows the click fill. Afterwards it leaves neither the over state nor
    // the down state set.
    h.oval->Push();
    EXPECT_EQ(h.actions, 1);
    EXPECT_EQ(fillDuringAction, QColor(Qt::green));
    EXPECT_FALSE(h.oval->MouseIsOver());
    EXPECT_FALSE(h.oval->MouseIsDown());
}

TEST(COvalButtonTest, IconShowsInTheBorderColourEvenWithoutOutline)
{
    QWidget window;
    auto *oval = new COvalButton(&window);
    oval->setGeometry(0, 0, 40, 40);
    oval->setBorderWidth(0);
    oval->setFillColor(Qt::white);
    oval->setBorderColor(QColor(0x6C, 0xC5, 0x4F));
    // The 40 x 40 oval centres the 20 x 20 icon at 10..29 and its square at 15..24, so (20, 20) is
    // ink and (20, 8) lies above the icon in the white fill.
    oval->setMaskPic(squareIcon(20, 10));
    const QImage img = oval->grab().toImage();
    EXPECT_EQ(img.pixelColor(20, 20), QColor(0x6C, 0xC5, 0x4F));
    EXPECT_EQ(img.pixelColor(20, 8), QColor(Qt::white));
}

} // namespace
