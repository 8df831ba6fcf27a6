/*
 * Checks the key-posting and window-service helpers. Key tests use a RecordingKeyPoster to check
 * the down-then-up order and the keysym each virtual key code maps to. A third key test checks
 * that outside X11 the posts are dropped with a single log line. Window tests either install
 * FakeBackend, which records each level, alpha, attribute and transition call and returns error
 * codes the test sets, or run with no fake against the Qt widget itself. A ScriptedPresenter
 * catches any error message shown, and centring is checked both as plain arithmetic and on a real
 * widget.
 */
#include "support/gui/uideclares.h"
#include "support/logfileutils.h"
#include "support/dialogutils.h"
#include "support/gui/modgraphics.h"
#include "support/gui/windowextensions.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <X11/keysym.h>

using namespace UIDeclares;

namespace {

// Records the window-service calls and answers with chosen error codes.
class FakeBackend : public WindowBackend
{
public:
    int setGroupLevel(QWidget *, int level) override
    {
        levels.append(level);
        return levelResult;
    }
    void setAlpha(QWidget *, double a) override { alphas.append(a); }
    int changeAttributes(QWidget *, quint32 set, quint32 clear) override
    {
        attributes.append({set, clear});
        return attributeResult;
    }
    // Grows the window by 3 left, 22 top, 3 right and 5 bottom, so a window at (90, 210) sized 300
    // by 140 gives a frame at (87, 188) sized 306 by 167.
    QRect structureBounds(QWidget *w) override { return w->geometry().marginsAdded(QMargins(3, 22, 3, 5)); }
    void transition(QWidget *, const QRect &target) override { transitions.append(target); }

    int levelResult = 0;
    int attributeResult = 0;
    QList<int> levels;
    QList<double> alphas;
    QList<QPair<quint32, quint32>> attributes;
    QList<QRect> transitions;

private:
    // Built with this, so while the fake lives the window-service calls made by the tests below
    // are recorded here instead of acting on the widget.
    Seam<UIDeclares::WindowBackend>::Scoped m_installed{this};
};

} // namespace

TEST(KeyPostTest, AKeyPressIsDownThenUp)
{
    RecordingKeyPoster recorder;
    PostKeyboardEvent(0, 124, true);
    PostKeyboardEvent(0, 124, false);
    const QList<RecordingKeyPoster::Event> expected{{0, 124, true}, {0, 124, false}};
    EXPECT_EQ(recorder.events(), expected);
}

TEST(KeyPostTest, VirtualKeyCodesMapToKeysyms)
{
    struct Case
    {
        qint16 charCode, keyCode;
        unsigned long keysym;
    } cases[] = {
        {0, 123, XK_Left},     {0, 124, XK_Right}, {0, 125, XK_Down},      {0, 126, XK_Up},
        {0, 36, XK_Return},    {0, 49, XK_space},  {0, 53, XK_Escape},     {0, 0, XK_a},
        {0, 116, XK_Page_Up},  {0, 121, XK_Page_Down}, {0, 122, XK_F1},    {0, 96, XK_F5},
        {'b', 300, XK_b},      {0, 300, 0},        {0, -1, 0},
    };
    // Key code 0 is a real key, XK_a; a code with no table entry falls back to its character code
    // ('b' gives XK_b), and with neither, or with a negative code, the answer is 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(keysymForKey(c.charCode, c.keyCode), c.keysym);
    }
}

TEST(KeyPostTest, OutsideAnX11SessionNothingIsPostedAndThatIsLoggedOnce)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    const qint32 before = LogFileUtils::actionCount();
    PostKeyboardEvent(0, 124, true);
    PostKeyboardEvent(0, 124, false);
    PostKeyboardEvent(0, 123, true);
    // Three posts but one line: the notice is logged once, not once per key.
    const qint32 logged = LogFileUtils::actionCount() - before;
    EXPECT_EQ(logged, 1);
    // The line names the window system, so a Wayland user learns why the
    // remote's C and D do not turn slides.
    const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
    EXPECT_TRUE(log.contains(QStringLiteral("Slide keys are not posted")));
    EXPECT_TRUE(log.contains(QStringLiteral("\"offscreen\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("X11 session")));
}

TEST(WindowServicesTest, ErrorsOfLevelAndAttributeCallsAreShown)
{
    DialogUtils::ScriptedPresenter presenter;
    FakeBackend fake;
    QWidget w;
    SetLevel(&w, 51);
    MakeFloat(&w);
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(fake.levels, QList<int>{51});
    ASSERT_EQ(fake.attributes.size(), 1);
    // One attribute call, with 0x200 to set and 0x4000000 to clear.
    EXPECT_EQ(fake.attributes.at(0), (QPair<quint32, quint32>(0x200, 0x4000000)));

    // Nonzero answers make the level call and the attribute call each show one message carrying
    // the code returned, the level's first.
    fake.levelResult = -5603;
    fake.attributeResult = 12;
    presenter.expectMessage();
    presenter.expectMessage();
    SetLevel(&w, 8);
    MakeFloat(&w);
    EXPECT_EQ(presenter.messages(),
              (QStringList{QStringLiteral("SetNoActivates result=-5603"), QStringLiteral("SetNoActivates err=12")}));
}

TEST(WindowServicesTest, QtBackendFloatsFadesAndStopsActivating)
{
    QWidget w;
    w.resize(100, 80);
    w.show();
    SetLevel(&w, 51);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.isVisible());
    SetLevel(&w, 0);
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.isVisible());
    SetAlpha(&w, 0.25f);
    EXPECT_NEAR(w.windowOpacity(), 0.25, 1.0 / 255); // kept in steps of 1/255
    // Values above 1 are clamped to full opacity.
    SetAlpha(&w, 3.0f);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
    MakeFloat(&w);
    EXPECT_TRUE(w.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST(WindowServicesTest, SmoothMovementSlidesTheFrameThenSetsTheWindow)
{
    FakeBackend fake;
    QWidget w;
    w.setGeometry(100, 200, 300, 40);
    // Arguments go top, left, width, height, as the final geometry (90, 210, 300, 140) shows; the
    // transition target is that rectangle widened by the fake's frame margins.
    SmoothMovement(&w, 210, 90, 300, 140);
    ASSERT_EQ(fake.transitions.size(), 1);
    // The frame (3, 22, 3, 5 around the window) moved and grown alike.
    EXPECT_EQ(fake.transitions.at(0), QRect(87, 188, 306, 167));
    EXPECT_EQ(w.geometry(), QRect(90, 210, 300, 140));

    // The present frame still runs the transition, with the same rectangle.
    SmoothMovement(&w, 210, 90, 300, 140);
    ASSERT_EQ(fake.transitions.size(), 2);
    EXPECT_EQ(fake.transitions.at(1), QRect(87, 188, 306, 167));
    EXPECT_EQ(w.geometry(), QRect(90, 210, 300, 140));
}

TEST(WindowServicesTest, CentredOnTheScreen)
{
    struct Case
    {
        QSize screen, window;
        QPoint topLeft;
    } cases[] = {
        {{1280, 800}, {300, 200}, {490, 300}},
        {{1280, 800}, {301, 201}, {489, 299}}, // half pixels dropped
        {{1024, 600}, {400, 900}, {312, -150}}, // higher than the screen
    };
    // Top-left is half the spare room with fractions dropped: (1280 - 301) / 2 = 489.5 gives 489,
    // and a window taller than the screen gets a negative y, (600 - 900) / 2 = -150.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window.width());
        EXPECT_EQ(modGraphics::centredTopLeft(c.screen, c.window), c.topLeft);
    }
    QWidget w;
    w.resize(200, 100);
    modGraphics::MoveToCenter(&w);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w.geometry().center(), screen.center());
    EXPECT_EQ(w.size(), QSize(200, 100));
    // The widget was never shown; the test expects setTopmost to leave its stays-on-top flag
    // unset.
    WindowExtensions::setTopmost(&w, true);
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}
