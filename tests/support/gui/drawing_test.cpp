/*
 * Checks the drawing helpers: the colour halving and highlighting table, rounding when centring
 * text on a point, text height with wrapping and newlines, and shrinking a label's font until its
 * text fits. The drawing tests paint into white 200 by 60 images with a fixed 14-pixel font, then
 * compare whole images or measured heights.
 */
#include "support/gui/graphicsextensions.h"
#include "support/gui/colourextensions.h"
#include "support/gui/picmover.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

using namespace GraphicsExtensions;

// The expected values halve each channel with the fraction dropped, and average each channel with
// 255: for 0x5A, 90 halves to 45 (0x2D) and (90+255)/2 = 172 (0xAC); black highlights to 0x7F and
// 0x01 to 0x80.
TEST(ColourHelpersTest, HalfBrightAndHighlight)
{
    struct Case
    {
        QRgb in, half, light;
    } cases[] = {
        {0x5A5A58, 0x2D2D2C, 0xACACAB},
        {0x6CC54F, 0x366227, 0xB5E2A7},
        {0x999999, 0x4C4C4C, 0xCCCCCC},
        {0xFFFFFF, 0x7F7F7F, 0xFFFFFF},
        {0x010101, 0x000000, 0x808080},
        {0x000000, 0x000000, 0x7F7F7F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QColor::fromRgb(c.in).name().toStdString());
        EXPECT_EQ(ColourExtensions::halfBright(QColor::fromRgb(c.in)).rgb(), QColor::fromRgb(c.half).rgb());
        EXPECT_EQ(ColourExtensions::highlight(QColor::fromRgb(c.in)).rgb(), QColor::fromRgb(c.light).rgb());
    }
}

// A width of 31 centred on 100 starts at 84, not 84.5 rounded up, and 31.9 also gives 84; a left
// edge below zero, as in 3 - 10/2 = -2, is returned unchanged.
TEST(DrawingTest, CentredLeftDropsTheHalfPixel)
{
    struct Case
    {
        double width;
        int x, left;
    } cases[] = {{31, 100, 84}, {30, 100, 85}, {31.9, 100, 84}, {0, 7, 7}, {10, 3, -2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(centredLeft(c.width, c.x), c.left);
    }
}

namespace {

// A fresh white canvas each call, so two drawings can be compared pixel for pixel and a drawing
// can be checked against an untouched one.
QImage blank()
{
    QImage img(200, 60, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}

// One fixed family and pixel size shared by drawing and measuring, so widths computed in a test
// match the ones the helpers see.
QFont testFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(14);
    return f;
}

} // namespace

// Centred drawing must produce exactly the pixels of a plain draw at centredLeft of the text's
// advance width.
TEST(DrawingTest, CentredStringIsTheStringDrawnAtTheCentredLeft)
{
    const QString text = QStringLiteral("Question 12");
    QImage centred = blank();
    QImage direct = blank();
    int expectedLeft = 0;
    {
        QPainter g(&centred);
        g.setFont(testFont());
        DrawCentredString(g, text, 100, 40);
        // Measured with the painter's own font and device, the same ones the drawing just used.
        expectedLeft = centredLeft(QFontMetricsF(g.font(), g.device()).horizontalAdvance(text), 100);
    }
    {
        QPainter g(&direct);
        g.setFont(testFont());
        drawString(g, text, expectedLeft, 40);
    }
    EXPECT_LT(expectedLeft, 100);
    EXPECT_EQ(centred, direct);
    // Without this check, both images staying blank would also pass the equality above.
    EXPECT_NE(centred, blank());
}

// A multi-line string's height is the sum of each line's wrapped height at the same width.
TEST(DrawingTest, RealStringHeightAddsTheLinesWrappedAtTheWidth)
{
    QImage img = blank();
    QPainter g(&img);
    g.setFont(testFont());
    const QString one = QStringLiteral("short");
    const QString two = QStringLiteral("a rather longer line that has to wrap at the width");
    const QString three = QStringLiteral("end");
    const int h1 = stringHeight(g, one, 80);
    const int h2 = stringHeight(g, two, 80);
    const int h3 = stringHeight(g, three, 80);
    EXPECT_GT(h2, h1); // the long line wraps
    EXPECT_EQ(RealStringHeight(g, one + QLatin1Char('\n') + two + QLatin1Char('\n') + three, 80), h1 + h2 + h3);
    EXPECT_EQ(RealStringHeight(g, two, 0), stringHeight(g, two, 0));
    // A width of zero gives the long line the height of one short line, so zero means no wrapping.
    EXPECT_EQ(RealStringHeight(g, two, 0), h1);
}

TEST(DrawingTest, StringHeightWrapsAtWordBoundaries)
{
    // Lines break between words, as labels and drawn text break them; only a
    // word wider than the line is broken inside.
    QImage img = blank();
    QPainter g(&img);
    g.setFont(testFont());
    const QFontMetrics fm(g.font(), g.device());
    QString text;
    // Adding one word at a time checks every break point against Qt's own word-wrapped rectangle
    // in a 150-wide box that is tall enough never to clip.
    for (int n = 0; n < 40; ++n) {
        text += QStringLiteral("word%1 ").arg(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(stringHeight(g, text, 150), fm.boundingRect(QRect(0, 0, 150, 100000), Qt::TextWordWrap, text).height());
    }
    // Sixty letters with no space cannot break between words, so they must be split inside the
    // word into at least four lines.
    EXPECT_GE(stringHeight(g, QString(60, QLatin1Char('x')), 100), 4 * stringHeight(g, QStringLiteral("x"), 100));
}

TEST(DrawingTest, AdjustFontForTextFindsTheLargestSizeThatFits)
{
    const QString text = QStringLiteral("Roll call: Jane Q. Student");
    QLabel label(text);
    label.setFont(testFont());
    auto widthAt = [&](int size) {
        QFont f = testFont();
        f.setPixelSize(size);
        return QFontMetricsF(f).horizontalAdvance(text);
    };
    struct Case
    {
        int labelWidth;
        int expected;
    } cases[] = {
        {int(widthAt(31)) + 10, 31}, // fits at the start size
        {int(widthAt(20)) + 5, 20},  // width less 4 pixels holds size 20 but not 21
        {5, 10},                     // nothing fits: the minimum
    };
    // The middle case needs sizes 20 and 21 to differ by more than a pixel, or a width of
    // int(widthAt(20)) + 1 could hold both.
    ASSERT_GT(widthAt(21), widthAt(20) + 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.labelWidth);
        label.resize(c.labelWidth, 30);
        PicMover::AdjustFontForText(&label, 31, 10);
        EXPECT_EQ(label.font().pixelSize(), c.expected);
    }
    // A start size at the minimum that does not fit is made one smaller.
    label.resize(5, 30);
    PicMover::AdjustFontForText(&label, 10, 10);
    EXPECT_EQ(label.font().pixelSize(), 9);
}
