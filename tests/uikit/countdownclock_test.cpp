/*
 * Tests the countdown clock against a fake tick source running at 60 ticks per second, checking
 * remaining time, the running state, and the face() description of text, colours, disc, wedge
 * sweep, font size and baseline. A negative duration counts up without end. A count-down stops
 * only at the first reading past its end. One test grabs the painted widget to locate the wedge.
 */
#include "support/ticks.h"
#include "uikit/countdownclock.h"

#include <QImage>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// advance(6 * kSecond) therefore moves the fake clock by six seconds.
constexpr qint64 kSecond = 60; // ticks

class CountdownClockTest : public ::testing::Test
{
protected:
    CountdownClockTest() { clock.resize(121, 40); }
    // Members are built in declaration order, so the tick source exists before the clock and
    // outlives it.
    Ticks::FakeTicks ticks{5000};
    CountdownClock clock;
};

TEST_F(CountdownClockTest, CountingUpNeverStops)
{
    clock.start(-1);
    EXPECT_TRUE(clock.countUp());
    EXPECT_EQ(clock.remaining(), 0);
    EXPECT_EQ(clock.face().text, QStringLiteral("0:00"));
    ticks.advance(kSecond);
    EXPECT_EQ(clock.remaining(), 0);
    EXPECT_TRUE(clock.running());
    const auto f = clock.face();
    EXPECT_EQ(f.text, QStringLiteral("0:01"));
    EXPECT_EQ(f.textColour, clock.hiliteColor());
    // 0:01 plus thirty minutes reads 30:01.
    ticks.advance(30 * 60 * kSecond);
    EXPECT_TRUE(clock.running());
    EXPECT_EQ(clock.face().text, QStringLiteral("30:01"));
    EXPECT_GT(clock.face().sweepRadians, 0) << "a count-up's wedge runs clockwise";
}

TEST_F(CountdownClockTest, CountDownStopsAtTheFirstReadingPastItsEnd)
{
    clock.start(0);
    EXPECT_EQ(clock.remaining(), 0);
    EXPECT_TRUE(clock.running());
    // One tick past a zero-length count-down stops the clock.
    ticks.advance(1);
    EXPECT_EQ(clock.remaining(), 0);
    EXPECT_FALSE(clock.running());

    clock.start(15);
    ticks.advance(6 * kSecond);
    // 6 of the 15 seconds have passed, leaving 9.0.
    EXPECT_DOUBLE_EQ(clock.remaining(), 9.0);
    ticks.advance(9 * kSecond);
    EXPECT_EQ(clock.remaining(), 0);
    EXPECT_TRUE(clock.running()) << "exactly at the end it is not yet past it";
    ticks.advance(1);
    EXPECT_EQ(clock.remaining(), 0);
    EXPECT_FALSE(clock.running());
    // A stopped count-down reports zero elapsed.
    EXPECT_EQ(clock.elapsed(), 0);
    const auto f = clock.face();
    EXPECT_EQ(f.text, QStringLiteral("0:00"));
    EXPECT_EQ(f.textColour, clock.hiliteColor()) << "a stopped clock shows in the highlight";
    EXPECT_EQ(f.sweepRadians, 0);
}

TEST_F(CountdownClockTest, TextBlinkAndPieFollowTheTimeLeft)
{
    struct Row
    {
        // duration is in seconds and elapsedTicks is in ticks. For example, 306 ticks is 5.1 s,
        // which leaves 4.9 s of a 10 s count.
        int duration;
        qint64 elapsedTicks;
        const char *text;
        bool hilite;
        bool disc;
        bool wedgeHilite;
    } rows[] = {
        {10, 306, "0:05", true, false, true},    // 4.9 s left: 19.6 -> 20, even
        {10, 312, "0:05", false, false, false},  // 4.8 s: 19.2 -> 19, odd
        {10, 294, "0:05", false, false, false},  // 5.1 s
        {60, 24, "1:00", false, false, false},   // 59.6 s rounds up to a minute
        {60, 36, "0:59", false, false, false},   // 59.4 s
        {61, 0, "1:01", false, true, true},      // a whole minute: disc, odd minute
        {90, 0, "1:30", false, true, true},      // disc in normal, wedge in highlight
        {150, 0, "2:30", false, true, false},    // two minutes: even
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        // Each row starts its own tick source at 1000 before calling start. The expectations rely
        // on the clock reading from this newest source.
        Ticks::FakeTicks t(1000);
        clock.start(r.duration);
        t.advance(r.elapsedTicks);
        const auto f = clock.face();
        EXPECT_EQ(f.text, QString::fromLatin1(r.text));
        EXPECT_EQ(f.textColour, r.hilite ? clock.hiliteColor() : clock.normalColor());
        EXPECT_EQ(f.disc, r.disc);
        if (r.disc) {
            EXPECT_EQ(f.discColour, clock.normalColor());
        }
        EXPECT_EQ(f.wedgeColour, r.wedgeHilite ? clock.hiliteColor() : clock.normalColor());
        // Every row counts down, so every wedge sweeps anticlockwise.
        EXPECT_LT(f.sweepRadians, 0) << "a count-down's wedge runs anticlockwise";
    }
}

TEST_F(CountdownClockTest, PaintsTheWedgeOfTheCurrentMinute)
{
    clock.setNormalColor(QColor(0x66, 0x66, 0x66));
    clock.setHiliteColor(QColor(0x88, 0x00, 0x00));
    clock.start(15);
    // 15 s left: a quarter wedge from twelve o'clock anticlockwise to nine.
    const QImage img = clock.grab().toImage();
    // The disc diameter is the height less 4, so 36. It sits 2 pixels in from the right and top
    // edges, which puts its centre at (101, 20).
    const int d = 40 - 4;
    const QPoint centre(121 - d - 2 + d / 2, 2 + d / 2);
    // With 15 s left the wedge spans twelve o'clock back to nine, so only the upper-left quadrant
    // is inked in the normal colour.
    EXPECT_EQ(img.pixelColor(centre + QPoint(-8, -8)), clock.normalColor());
    EXPECT_NE(img.pixelColor(centre + QPoint(8, -8)), clock.normalColor());
    EXPECT_NE(img.pixelColor(centre + QPoint(-8, 8)), clock.normalColor());
}

TEST_F(CountdownClockTest, TextShrinksUntilItFits)
{
    clock.resize(300, 40);
    clock.start(600);
    const int roomy = clock.face().fontPixelSize;
    // 40 high gives a starting size of 36.
    EXPECT_EQ(roomy, 36) << "the size starts at the height less 4";
    clock.resize(70, 40);
    const auto narrow = clock.face();
    EXPECT_LT(narrow.fontPixelSize, roomy);
    QFont f = clock.font();
    f.setPixelSize(narrow.fontPixelSize);
    // The text has 70 less the 36-pixel disc less 4 pixels of width, so 30. The chosen size is the
    // largest whose advance fits.
    EXPECT_LE(QFontMetrics(f).horizontalAdvance(narrow.text), 70 - 36 - 4);
    f.setPixelSize(narrow.fontPixelSize + 1);
    EXPECT_GT(QFontMetrics(f).horizontalAdvance(narrow.text), 70 - 36 - 4);
}

TEST_F(CountdownClockTest, TextLineIsCentredWithTheHalfPixelAbove)
{
    clock.start(600);
    // Odd and even heights against odd and even line heights: the line box
    // sits centred, and a half pixel left over goes to the space above.
    for (int h = 20; h <= 60; ++h) {
        SCOPED_TRACE(h);
        clock.resize(400, h);
        const auto face = clock.face();
        QFont font = clock.font();
        font.setPixelSize(face.fontPixelSize);
        const QFontMetrics fm(font);
        // above is the gap from the widget's top edge to the line box, and below is what remains
        // under the box. They may differ by at most one pixel, with any extra pixel going below.
        const int above = face.textBaseline - fm.ascent();
        const int below = h - (above + fm.height());
        EXPECT_LE(above, below);
        EXPECT_LE(below - above, 1);
    }
}

} // namespace
