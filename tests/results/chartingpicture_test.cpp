// The chart renderer: layout, header, scale and grid, bars with their
// captions and tags, the pie, the line chart, entry colours and the text
// shortening, all on pictures off the screen. Text geometry is computed from
// the fonts' own metrics, never written down in pixels.
#include "resultstest.h"

#include "results/chartingpicture.h"
#include "results/frmhistogram.h"
#include "support/gui/graphicsextensions.h"
#include "support/gui/resources.h"

#include <QClipboard>
#include <QFileInfo>
#include <QPainter>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Makes the protected createEllipse and outerWidth callable from the text-shortening tests; it
// adds no other members.
class TestChart : public chartingPicture
{
public:
    using chartingPicture::chartingPicture;
    using chartingPicture::createEllipse;
    using chartingPicture::outerWidth;
};

// The charts draw in the application's font at pixel sizes.
QFont chartFont(int size, bool bold)
{
    // A default QFont, so the application's own family, given the pixel size and weight the charts
    // use.
    QFont f;
    f.setPixelSize(size);
    f.setBold(bold);
    return f;
}

double textWidth(const QString &text, int size, bool bold)
{
    // Metrics taken against a 1 x 1 image measure text at an image's resolution, as the charts
    // draw it, not at the screen's; static, so the image is made once.
    static const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    return QFontMetricsF(chartFont(size, bold), &probe).horizontalAdvance(text);
}

int whole(double v)
{
    // Truncates toward zero like an int cast: 2.9 gives 2, -2.9 gives -2.
    return int(v);
}

double kHalfPi()
{
    // Pi cut to 3.1415926, the same constant sliceAngles uses.
    return 3.1415926 / 2;
}

// The height the drawing helpers give a caption wrapped at the width.
int captionHeight(const QString &text, int size, int wrapWidth)
{
    // A painter on a throwaway image carries the regular caption face so
    // GraphicsExtensions::RealStringHeight can measure the text as wrapped at wrapWidth.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter g(&probe);
    g.setFont(chartFont(size, false));
    return GraphicsExtensions::RealStringHeight(g, text, wrapWidth);
}

QColor themeColour(const char *name)
{
    // A theme colour looked up with an empty first argument.
    return Resources::ThemeColour(QString(), QString::fromLatin1(name));
}

// The fill colours of the tags A to E in order, then the correct answer's green and the other
// answers' dark red.
const QColor kA(36, 152, 218);
const QColor kB(195, 56, 105);
const QColor kC(238, 236, 43);
const QColor kD(131, 77, 211);
const QColor kE(231, 140, 22);
const QColor kCorrect(7, 224, 23);
const QColor kWrong(135, 14, 5);

// Tags cycle through A to E by i % 5; with captions each is the value as a whole number plus "%",
// such as "50%". The colour is left invalid: the tag decides it, as
// EntryColoursFollowTheTagAndTheMonochromeSetting shows.
void addAnswers(chartingPicture &chart, const QList<double> &values, bool captions = false)
{
    const QString letters = QStringLiteral("ABCDE");
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString caption = captions ? chartingPicture::formatValue(values.at(i), QStringLiteral("0")) + QLatin1Char('%')
                                         : QString();
        chart.addColoredValue(values.at(i), caption, QColor(), QString(letters.at(i % 5)));
    }
}

class ChartTest : public ResultsTest
{
protected:
    // A bar chart of the values on a 400 x 300 picture, drawn.
    std::unique_ptr<TestChart> bars(const QList<double> &values, bool captions = false, int correct = 0)
    {
        // chartType 1 draws bars, and "#\\%" writes scale labels such as "100%" (see
        // NumberPatternsGiveWholeNumbersWithTheirText); correct is 1-based, 0 for none.
        auto chart = std::make_unique<TestChart>(400, 300);
        chart->chartType = 1;
        chart->yFormat = QStringLiteral("#\\%");
        chart->showValues = captions;
        addAnswers(*chart, values, captions);
        chart->correctAnswer = correct;
        chart->drawChart();
        return chart;
    }

    struct Bar
    {
        int x, top, w, h;
    };
    // Where bar i stands, from the layout the chart left behind.
    static Bar barAt(const chartingPicture &c, int i)
    {
        // s is half a slot: each entry owns 2s of chartWidth and its bar is s wide, 10 pixels in
        // from the slot's start. With chartWidth 350 and 5 entries s is 35; for xOffset 40, left
        // is 85, bar 0 starts at 50 and bar 1 at 120.
        const double s = c.chartWidth / (2.0 * double(c.values.size()));
        const int left = whole(c.xOffset + s + 10);
        // A bar's height is its value times yscale, truncated: 50 * 2.34 = 117, so with
        // bottomOfChart 244 its top is 127, the middle grid line.
        const int h = whole(c.values.at(i) * c.yscale);
        return {whole((2.0 * i - 1) * s + left), c.bottomOfChart - h, whole(s), h};
    }
};

// --- Layout, header, scale and grid -------------------------------------------------

TEST_F(ChartTest, LaysOutHeaderPlotAndGridOfA400By300Chart)
{
    auto chart = bars({50, 50, 0, 0, 0});
    // 390 x 260 is the plot picture, copied into the 400 x 300 picture at (5, 35) below the
    // 30-pixel header, leaving 5 pixels on each side and at the foot.
    EXPECT_EQ(chart->chartPicture.size(), QSize(390, 260));
    EXPECT_EQ(chart->headerHeight, 30);
    EXPECT_EQ(chart->yOffset, 10);
    EXPECT_EQ(chart->numberOfLines, 4);
    EXPECT_DOUBLE_EQ(chart->max, 100);
    EXPECT_DOUBLE_EQ(chart->min, 0);
    // The scale runs from topOfChart 10 to bottomOfChart 244: 234 pixels over 100 gives 2.34, and
    // four intervals of 58.5 put the grid lines at 10, 68, 127, 185 and 244 once truncated.
    EXPECT_DOUBLE_EQ(chart->yscale, 2.34);
    EXPECT_DOUBLE_EQ(chart->interval, 58.5);
    EXPECT_EQ(chart->topOfChart, 10);
    EXPECT_EQ(chart->bottomOfChart, 244);
    // The y labels' column is measured in the header's face: bold, the
    // title's size (14 for a short title).
    EXPECT_EQ(chart->xOffset, whole(textWidth(QStringLiteral("100%"), 14, true) + 5));
    EXPECT_DOUBLE_EQ(chart->chartWidth, 390.0 - chart->xOffset);

    const QImage &out = chart->picture();
    // Sampled at the picture's corners: the header band at both ends, white in the 5-pixel gap
    // below it, and white frame near the bottom right.
    EXPECT_EQ(pixel(out, 2, 2), themeColour("WindowBorder"));      // header band
    EXPECT_EQ(pixel(out, 399, 29), themeColour("WindowBorder"));
    EXPECT_EQ(pixel(out, 2, 32), QColor(Qt::white));               // gap under it
    EXPECT_EQ(pixel(out, 397, 297), QColor(Qt::white));            // frame around the plot
    // The grid lines, copied at (5, 35), in "Button.1".
    for (int lineY : {10, 68, 127, 185, 244})
        EXPECT_EQ(pixel(out, 5 + 385 - 1, 35 + lineY), themeColour("Button.1")) << lineY;
}

TEST_F(ChartTest, ATitleShrinksThenTakesTwoLinesAndIsNeverHiddenOrCutWithoutSayingSo)
{
    struct Case
    {
        const char *name;
        QString title;
        int lines;
        bool shortened;
    };
    const QString word = QStringLiteral("Wide question title ");
    const QList<Case> cases{{"short", QStringLiteral("Q1"), 1, false},
                            {"long", word.repeated(2).trimmed(), 1, false},
                            {"two lines", word.repeated(4).trimmed(), 2, false},
                            {"one long word", QStringLiteral("W").repeated(50), 2, false},
                            {"too long for two lines", word.repeated(20).trimmed(), 2, true}};
    // keep is the room left free at the header's right, narrow then wide; each title case must fit
    // beside it in 9 to 14 pixels and at most two lines.
    for (int keep : {15, 80}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", keeping " << keep);
            TestChart chart(400, 300);
            chart.title = c.title;
            chart.headerRightKeep = keep;
            chart.yFormat = QStringLiteral("#\\%");
            // Drawn twice: the second drawing lays out exactly as the first.
            for (int drawing = 0; drawing < 2; ++drawing) {
                chart.drawChart();
                // The width the title may use: everything right of kTitleLeft except the kept
                // room.
                const int room = 400 - chartingPicture::kTitleLeft - keep;
                const int size = chart.titleTextSize();
                EXPECT_GE(size, 9);
                EXPECT_LE(size, 14);
                const QStringList lines = chart.titleLines();
                if (c.lines == 1)
                    EXPECT_EQ(lines, QStringList{c.title});
                else
                    EXPECT_EQ(lines.size(), 2);
                for (const QString &line : lines)
                    EXPECT_LE(textWidth(line, size, true), room) << line.toStdString();
                // Both lines stand in the 30-pixel band.
                EXPECT_LE(QFontMetricsF(chartFont(size, true)).height() * double(lines.size()), 30.0);
                EXPECT_EQ(chart.titleShortened(), c.shortened);
                // Spaces are dropped from both sides before comparing, since a line break may
                // swallow the space it falls on.
                QString joined = lines.join(QString());
                joined.remove(QLatin1Char(' '));
                QString all = c.title;
                all.remove(QLatin1Char(' '));
                if (c.shortened) {
                    // A cut title ends its second line in the ellipsis character, and what stands
                    // before that character begins the title.
                    EXPECT_TRUE(lines.constLast().endsWith(QChar(0x2026)));
                    EXPECT_TRUE(all.startsWith(joined.chopped(1)));
                } else {
                    EXPECT_EQ(joined, all);
                }
                // The y labels' column is measured in the title's face.
                EXPECT_EQ(chart.xOffset, whole(textWidth(QStringLiteral("100%"), size, true) + 5));
                // No ink of the title in the kept room or at the picture's edge.
                EXPECT_FALSE(hasColour(chart.picture(), QRect(400 - keep + 1, 0, keep - 1, 30),
                                       themeColour("Button.1"), 60));
            }
        }
    }
}

TEST_F(ChartTest, ChartTypeZeroDrawsGroundHeaderAndGridButNoChart)
{
    // chartType 0 still draws the ground, header and "Button.1" grid, but none of the entries'
    // fills.
    TestChart chart(400, 300);
    chart.chartType = 0;
    addAnswers(chart, {60, 40, 0, 0, 0});
    chart.drawChart();
    const QRect plot(5, 35, 390, 260);
    EXPECT_TRUE(hasColour(chart.picture(), plot, themeColour("Button.1")));
    EXPECT_FALSE(hasColour(chart.picture(), plot, kA));
    EXPECT_FALSE(hasColour(chart.picture(), plot, kB));
}

// --- Bars -------------------------------------------------------------------------------

TEST_F(ChartTest, BarsStandOnTheBottomLineAndReachTheirValue)
{
    // The entry of 0 has no bar at all; each other bar's colour is checked at its top row and its
    // bottom row, and must be absent one row above its top, so no bar is too tall.
    auto chart = bars({100, 50, 0, 25, 75});
    const QImage &plot = chart->chartPicture;
    const QList<QColor> colours{kA, kB, kC, kD, kE};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Bar b = barAt(*chart, i);
        if (b.h == 0) {
            EXPECT_FALSE(hasColour(plot, QRect(b.x, 0, b.w, plot.height()), colours.at(i)));
            continue;
        }
        EXPECT_EQ(pixel(plot, b.x + b.w / 2, b.top), colours.at(i));
        EXPECT_EQ(pixel(plot, b.x + b.w / 2, chart->bottomOfChart - 1), colours.at(i));
        EXPECT_NE(pixel(plot, b.x + b.w / 2, b.top - 1), colours.at(i));
    }
    // 100 reaches the top line, since 100 * 2.34 = 234 = 244 - 10.
    EXPECT_EQ(barAt(*chart, 0).top, chart->topOfChart);  // 100 reaches the top line
    EXPECT_EQ(barAt(*chart, 1).top, 127);                 // 50 the middle line
}

TEST_F(ChartTest, ACorrectAnswerColoursItsBarGreenAndTheOthersDarkRed)
{
    // correctAnswer is 1-based, so 2 marks the bar at index 1.
    auto chart = bars({20, 20, 20, 20, 20}, false, 2);
    for (int i = 0; i < 5; ++i) {
        const Bar b = barAt(*chart, i);
        EXPECT_EQ(pixel(chart->chartPicture, b.x + b.w / 2, b.top + b.h / 2), i == 1 ? kCorrect : kWrong) << i;
    }
}

TEST_F(ChartTest, WithEveryValueZeroNoBarIsFilledAndCaptionsStandAboveTheBottomLine)
{
    // With all values 0 no fill colour appears anywhere right of the grid column above the bottom
    // line, yet the captions still leave ink in the 39 rows just above that line.
    auto chart = bars({0, 0, 0, 0, 0}, true);
    const QImage &plot = chart->chartPicture;
    for (const QColor &c : {kA, kB, kC, kD, kE})
        EXPECT_FALSE(hasColour(plot, QRect(chart->xOffset + 1, 0, plot.width(), chart->bottomOfChart), c));
    // Each "0%" stands above the bottom line, none below it but the tags.
    const Bar b = barAt(*chart, 0);
    EXPECT_GT(inkCount(plot, QRect(b.x, chart->bottomOfChart - 40, b.w, 39)), 0);
}

TEST_F(ChartTest, CaptionsShrinkFrom28ForNarrowBarsButNeverBelow8)
{
    // Three picture widths give three bar widths; the wide picture must keep 28 and the narrow one
    // must reach the floor of 8.
    for (int width : {1200, 400, 120}) {
        SCOPED_TRACE(width);
        TestChart chart(width, 300);
        chart.chartType = 1;
        chart.showValues = true;
        chart.yFormat = QStringLiteral("#\\%");
        addAnswers(chart, {90, 90, 90, 90, 90}, true);
        chart.drawChart();
        const Bar b = barAt(chart, 0);
        // The renderer's size choice, repeated: from 28 down while "100%" is at least as wide as
        // the bar, stopping at 8. "100%" is measured instead of the caption itself, so every bar
        // of the chart gets the same size.
        int size = 28;
        while (textWidth(QStringLiteral("100%"), size, false) >= b.w && size > 8)
            --size;
        // The caption "90%" in that size, its block centred in the bar.
        const QFontMetricsF fm(chartFont(size, false));
        const QString caption = QStringLiteral("90%");
        const int h = captionHeight(caption, size, b.w);
        // The caption block must fit inside the bar; a bar too short for it gets its caption above
        // instead (next test).
        ASSERT_LT(h, b.h);
        const int captionX = whole(b.x + b.w / 2.0 - textWidth(caption, size, false) / 2);
        // The block is centred on the bar's middle, so its first baseline lies half the block's
        // height above that middle plus the ascent.
        const int baseline = whole(b.top + b.h / 2.0 - h / 2.0 + fm.ascent());
        // The box covers 0.7 of the ascent above the baseline, where the glyphs' bodies lie, so
        // the letters' ink falls inside it.
        const QRect glyphs(captionX, baseline - int(fm.ascent() * 0.7), int(textWidth(caption, size, false)),
                           int(fm.ascent() * 0.7));
        // Captions inside bars of the colour mode with no poll shown are black.
        EXPECT_TRUE(hasColour(chart.chartPicture, glyphs, Qt::black, 60));
        // Nothing of the caption lies a line above or below that place.
        EXPECT_FALSE(hasColour(chart.chartPicture, glyphs.translated(0, -int(fm.height()) - 2), Qt::black, 60));
        EXPECT_FALSE(hasColour(chart.chartPicture, glyphs.translated(0, int(fm.height()) + 2), Qt::black, 60));
        if (width == 1200) {
            EXPECT_EQ(size, 28);
        }
        if (width == 120) {
            EXPECT_EQ(size, 8);
        }
    }
}

TEST_F(ChartTest, ACaptionAboveItsBarIsReadableWhateverThePollsAnswer)
{
    // The shown poll (index 0) has its correct answer C revealed: inside a
    // bar the captions of the other answers are white.
    auto poll = addPoll(QStringLiteral("Q"), {1, 0, 9, 0, 0});
    // setCorrectAnswer is 1-based: 3 is answer C, the bar at index 2.
    poll->setCorrectAnswer(3);
    poll->showAnswer = true;
    // Values 4 and 1 give bars about 9 and 2 pixels high, far too short to hold a caption.
    auto chart = bars({4, 4, 90, 1, 1}, true, 3);
    const QImage &plot = chart->chartPicture;
    for (int i : {0, 1, 3, 4}) {
        SCOPED_TRACE(i);
        const Bar b = barAt(*chart, i);
        // Too low for its caption: the caption stands above, on white, below
        // the last grid line over it (at 185).
        const QRect above(b.x - 10, 187, b.w + 20, b.top - 187);
        EXPECT_TRUE(hasColour(plot, above, Qt::black, 40));
    }
    // Inside the tall bar C, the correct one, the caption is black in the
    // colour mode.
    const Bar c = barAt(*chart, 2);
    EXPECT_TRUE(hasColour(plot, QRect(c.x, c.top, c.w, c.h), Qt::black, 60));
}

TEST_F(ChartTest, CaptionAndLabelColoursFollowTheShownPollsAnswer)
{
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // A colour no case should produce, passed as the fallback: labelColour gives it back where no
    // special colour applies.
    const QColor none(1, 2, 3);
    struct Case
    {
        int correct;
        bool shown;
        int entry;
        QColor colour;
        QColor monochrome;
    };
    // The entry is 0-based and the correct answer 1-based, so correct 3 is entry 2. A correct
    // answer of 0 always gives the fallback. In the first row of each pair of columns the colour
    // mode is expected, then monochrome; the two rows with correct 3 and entry 2 show that
    // revealing the answer makes no difference there.
    const Case cases[] = {
        {0, false, 0, none, none},   {0, true, 2, none, none},    {3, false, 2, black, white},
        {3, false, 0, white, white}, {3, true, 2, black, white},  {1, true, 2, white, white},
        {1, true, 0, black, black},  {4, true, 0, white, white},  {5, false, 4, white, white},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "correct " << c.correct << " shown " << c.shown << " entry " << c.entry);
        PollData poll;
        poll.setCorrectAnswer(c.correct);
        poll.showAnswer = c.shown;
        EXPECT_EQ(chartingPicture::labelColour(&poll, c.entry, false, none), c.colour);
        EXPECT_EQ(chartingPicture::labelColour(&poll, c.entry, true, none), c.monochrome);
    }
    // With no poll at all the fallback comes back.
    EXPECT_EQ(chartingPicture::labelColour(nullptr, 2, false, none), none);
}

TEST_F(ChartTest, CaptionColoursComeFromThePollTheChartShows)
{
    auto first = addPoll(QStringLiteral("first"), {9, 1, 0, 0, 0});
    auto second = addPoll(QStringLiteral("second"), {9, 1, 0, 0, 0});
    second->setCorrectAnswer(1);
    second->showAnswer = true;
    // Whatever poll the main window shows, a chart of the first poll (no
    // answer) has black captions in its bars, one of the second (A revealed)
    // a white caption in bar B.
    for (int shownByWindow : {0, 1}) {
        SCOPED_TRACE(shownByWindow);
        // The main window's shown poll changes, but each chart takes its caption colours from its
        // own labelPoll, so both rounds expect the same colours.
        frmHistogram::instance()->setPollIndex(shownByWindow);
        const auto chartOf = [&](const std::shared_ptr<PollData> &poll) {
            auto chart = std::make_unique<TestChart>(400, 300);
            chart->chartType = 1;
            chart->showValues = true;
            chart->labelPoll = poll;
            addAnswers(*chart, {90, 90, 0, 0, 0}, true);
            chart->drawChart();
            return chart;
        };
        auto plain = chartOf(first);
        // The same bar rect is used for the revealed chart: same size and values give the same
        // layout.
        const Bar b = barAt(*plain, 1);
        EXPECT_FALSE(hasColour(plain->chartPicture, QRect(b.x, b.top, b.w, b.h), Qt::white, 30));
        EXPECT_TRUE(hasColour(plain->chartPicture, QRect(b.x, b.top, b.w, b.h), Qt::black, 60));
        auto revealed = chartOf(second);
        // In the second poll A is revealed as correct, so bar B's caption is white.
        EXPECT_TRUE(hasColour(revealed->chartPicture, QRect(b.x, b.top, b.w, b.h), Qt::white, 30));
    }
}

TEST_F(ChartTest, TagsTakeHalfTheirBarsColourOrTheCorrectAnswersColours)
{
    // Wide bars keep their captions at 28, and the tags take that size: their
    // strokes hold pixels of the exact colour.
    const auto wide = [](int correct) {
        auto chart = std::make_unique<TestChart>(1200, 300);
        chart->chartType = 1;
        chart->showValues = true;
        addAnswers(*chart, {50, 50, 50, 50, 50}, true);
        chart->correctAnswer = correct;
        chart->drawChart();
        return chart;
    };
    auto plain = wide(0);
    auto marked = wide(4);
    const QList<QColor> colours{kA, kB, kC, kD, kE};
    // Tags are drawn below the bottom line, so the box starts one row under it and runs to the
    // picture's foot.
    const int tagTop = plain->bottomOfChart + 1;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Bar b = barAt(*plain, i);
        const QRect tag(b.x - 20, tagTop, b.w + 40, plain->chartPicture.height() - tagTop);
        const QColor c = colours.at(i);
        // Half each channel, truncated: kA (36, 152, 218) gives (18, 76, 109), with a tolerance of
        // 6.
        EXPECT_TRUE(hasColour(plain->chartPicture, tag, QColor(c.red() / 2, c.green() / 2, c.blue() / 2), 6));
        // correctAnswer 4 marks the tag at index 3 pure green and every other tag pure red.
        EXPECT_TRUE(hasColour(marked->chartPicture, tag, i == 3 ? QColor(0, 255, 0) : QColor(255, 0, 0), 6));
    }
}

// --- Pie ----------------------------------------------------------------------------------

class PieTest : public ChartTest
{
protected:
    std::unique_ptr<TestChart> pie(const QList<double> &values, int correct = 0)
    {
        auto chart = std::make_unique<TestChart>(400, 300);
        // chartType 2 draws a pie, with each entry's "n%" caption for its label.
        chart->chartType = 2;
        addAnswers(*chart, values, true);
        chart->correctAnswer = correct;
        chart->drawChart();
        return chart;
    }
    // A point of the plot at an angle (0 below the centre, pi/2 right of it)
    // and a fraction of the radius.
    static QPoint at(const chartingPicture &c, double angle, double fraction)
    {
        // d is the plot's smaller side; the integer division puts the centre of the 390 x 260 plot
        // at (195, 130).
        const int d = qMin(c.chartPicture.width(), c.chartPicture.height());
        const double cx = c.chartPicture.width() / 2, cy = c.chartPicture.height() / 2;
        // x uses sin and y uses cos, and y grows downward, so angle 0 points straight down and
        // pi/2 to the right.
        return {int(cx + std::sin(angle) * d / 2 * fraction), int(cy + std::cos(angle) * d / 2 * fraction)};
    }
};

TEST_F(PieTest, ASingleEntryFillsTheWholeCircle)
{
    auto chart = pie({100});
    for (double a : {0.3, 1.5, 3.0, 4.5, 6.0}) {
        const QPoint p = at(*chart, a, 0.9);
        EXPECT_EQ(pixel(chart->chartPicture, p.x(), p.y()), kA) << a;
    }
    // Just outside the circle, at 1.05 of the radius, the ground stays white.
    const QPoint outside = at(*chart, kHalfPi(), 1.05);
    EXPECT_EQ(pixel(chart->chartPicture, outside.x(), outside.y()), QColor(Qt::white));
    EXPECT_EQ(chart->xOffset, 0); // the pie has no grid
}

TEST_F(PieTest, TwoHalvesRunRightThenLeftFromTheBottom)
{
    auto chart = pie({50, 50});
    // Sampled near the rim, away from the labels at a third of the diameter.
    const QPoint right = at(*chart, kHalfPi() + 0.3, 0.95);
    // The first half runs from the bottom round through the right (0 to pi), the second from the
    // top round through the left (pi to 2 pi).
    const QPoint left = at(*chart, 3 * kHalfPi() + 0.3, 0.95);
    EXPECT_EQ(pixel(chart->chartPicture, right.x(), right.y()), kA);
    EXPECT_EQ(pixel(chart->chartPicture, left.x(), left.y()), kB);
}

TEST_F(PieTest, OnlyTheEntriesUpToTheLastWithAValueAreDrawn)
{
    // The zero entries before C take no angle, so C's slice fills the whole circle and neither kA
    // nor kD appears anywhere.
    auto chart = pie({0, 0, 100, 0, 0});
    for (double a : {0.5, 2.0, 4.0}) {
        const QPoint p = at(*chart, a, 0.9);
        EXPECT_EQ(pixel(chart->chartPicture, p.x(), p.y()), kC) << a;
    }
    const QRect all = chart->chartPicture.rect();
    EXPECT_FALSE(hasColour(chart->chartPicture, all, kA));
    EXPECT_FALSE(hasColour(chart->chartPicture, all, kD));
}

TEST_F(PieTest, ACorrectAnswerColoursItsSliceGreenAndTheRestDarkRed)
{
    auto chart = pie({50, 50}, 2);
    // Sampled near the rim, away from the labels at a third of the diameter.
    const QPoint right = at(*chart, kHalfPi() + 0.3, 0.95);
    const QPoint left = at(*chart, 3 * kHalfPi() + 0.3, 0.95);
    // With answer 2 correct, the first slice is dark red and the second green.
    EXPECT_EQ(pixel(chart->chartPicture, right.x(), right.y()), kWrong);
    EXPECT_EQ(pixel(chart->chartPicture, left.x(), left.y()), kCorrect);
}

TEST_F(PieTest, LabelsWithoutAShownAnswerAreInButtonColourAndCentredOnTheSlice)
{
    addPoll(QStringLiteral("Q"), {1});
    auto chart = pie({100});
    // "100% A" centred on x = cx, its baseline half a text height below
    // cy - d/3: above the centre.
    const QFontMetricsF fm(chartFont(12, false));
    const int cx = 195;
    // The label sits on the centre's x; its baseline is half a 12-pixel line's height below cy - d
    // / 3, that is below 130 - 86.67, above the centre.
    const int baseline = int(130 - 260 / 3.0 + fm.height() / 2);
    const QRect label(cx - 40, baseline - int(fm.ascent()), 80, int(fm.ascent()));
    EXPECT_TRUE(hasColour(chart->chartPicture, label, themeColour("Button.1"), 40));
}

TEST_F(PieTest, NoEntryOrNoTotalDrawsNoPie)
{
    // No entries, all zeros, and values whose sum stays below 1: with the total truncated as
    // sliceAngles does, 0.4 then 0.7 both give 0, so there is no total and nothing is drawn.
    for (const QList<double> &values : {QList<double>{}, QList<double>{0, 0, 0}, QList<double>{0.4, 0.3}}) {
        auto chart = pie(values);
        EXPECT_EQ(inkCount(chart->chartPicture, chart->chartPicture.rect()), 0);
    }
}

// The slice of entry i on the chart's circle: its angles from the values,
// as the slices are laid out.
static std::pair<double, double> sliceAngles(const chartingPicture &c, int entry)
{
    // The total and each start are truncated at every step, as the slices are laid out; last is
    // the last non-zero entry.
    double total = 0;
    int last = 0;
    for (int i = 0; i < c.values.size(); ++i) {
        if (c.values.at(i) != 0) {
            total = whole(total + c.values.at(i));
            last = i;
        }
    }
    double start = 0;
    for (int i = 0; i < entry; ++i)
        start = whole(start + c.values.at(i));
    // The last drawn entry ends at the total, so the circle closes despite the truncation; for
    // {50, 50}, entry 1 runs from 50 to 100, that is from pi to 2 pi.
    const double end = entry == last ? total : start + c.values.at(entry);
    return {2 * 3.1415926 * start / total, 2 * 3.1415926 * end / total};
}

TEST_F(PieTest, LabelsOfSmallSlicesNeitherOverlapNorLieUnderASlice)
{
    // One large share with tiny ones at each end, in the middle, a falling run, equal shares,
    // halves, a zero among them and a single entry, on four picture sizes.
    const QList<QList<double>> distributions{{96, 1, 1, 1, 1}, {1, 1, 1, 1, 96}, {1, 96, 1, 1, 1},
                                             {90, 4, 3, 2, 1},  {20, 20, 20, 20, 20}, {50, 50},
                                             {97, 0, 1, 1, 1},  {2, 2, 92, 2, 2},    {100}};
    const QList<QSize> sizes{{400, 300}, {502, 431}, {285, 250}, {900, 300}};
    const QList<QColor> fills{kA, kB, kC, kD, kE};
    for (const QSize &size : sizes) {
        for (const QList<double> &values : distributions) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " "
                                            << QStringList([&] {
                                                   QStringList t;
                                                   for (double v : values)
                                                       t << QString::number(v);
                                                   return t;
                                               }())
                                                   .join(QLatin1Char('/'))
                                                   .toStdString());
            TestChart chart(size.width(), size.height());
            chart.chartType = 2;
            for (int i = 0; i < values.size(); ++i) {
                // Two-line captions such as "96%" over "(96)", so labels are tall enough to
                // collide.
                const QString caption = chartingPicture::formatValue(values.at(i), QStringLiteral("0"))
                                        + QStringLiteral("%\n(%1)").arg(values.at(i));
                chart.addColoredValue(values.at(i), caption, QColor(), QString(QStringLiteral("ABCDE").at(i)));
            }
            chart.drawChart();
            const QImage &plot = chart.chartPicture;
            const QRect circle = chart.pieCircle();
            // Half a pixel added so the centre is that of the circle's pixels rather than its
            // top-left pixel.
            const double cx = circle.center().x() + 0.5;
            const double cy = circle.center().y() + 0.5;
            const double r = circle.width() / 2.0;
            // The pie keeps at least half the height it would have alone.
            EXPECT_GE(circle.width(), qMin(plot.width(), plot.height()) / 2);

            const QList<chartingPicture::PieLabel> labels = chart.pieLabels();
            int expected = 0;
            for (double v : values)
                expected += v > 0 ? 1 : 0;
            ASSERT_EQ(labels.size(), expected);
            for (int a = 0; a < labels.size(); ++a) {
                const chartingPicture::PieLabel &label = labels.at(a);
                SCOPED_TRACE(label.entry);
                EXPECT_TRUE(plot.rect().contains(label.box)) << label.box.x() << "," << label.box.y();
                for (int b = a + 1; b < labels.size(); ++b)
                    EXPECT_FALSE(label.box.intersects(labels.at(b).box)) << "with " << labels.at(b).entry;
                const auto [a0, a1] = sliceAngles(chart, label.entry);
                // QRect's right() and bottom() are one short of the far edge, so 1 is added to
                // reach the box's true outer corners.
                const QList<QPointF> corners{label.box.topLeft(), label.box.topRight() + QPointF(1, 0),
                                             label.box.bottomLeft() + QPointF(0, 1),
                                             label.box.bottomRight() + QPointF(1, 1)};
                for (const QPointF &p : corners) {
                    const double dx = p.x() - cx;
                    const double dy = p.y() - cy;
                    if (label.inside) {
                        // atan2(dx, dy) matches at(): 0 straight down, growing to the right;
                        // negative angles are moved into 0 to 2 pi.
                        double angle = std::atan2(dx, dy);
                        if (angle < 0)
                            angle += 2 * 3.1415926;
                        EXPECT_LE(std::hypot(dx, dy), r + 1);
                        // A slice of the whole circle, about 6.283, has no angle limits and is
                        // skipped.
                        if (a1 - a0 < 6.28) {
                            EXPECT_GE(angle, a0 - 0.01);
                            EXPECT_LE(angle, a1 + 0.01);
                        }
                    }
                }
                if (!label.inside) {
                    // Beside the pie: no point of the box within the circle.
                    const double nx = qBound(double(label.box.left()), cx, double(label.box.left() + label.box.width()));
                    const double ny = qBound(double(label.box.top()), cy, double(label.box.top() + label.box.height()));
                    EXPECT_GT(std::hypot(nx - cx, ny - cy), r);
                }
                // Drawn after every slice: within the box no other slice's
                // colour, and beside the pie none at all.
                for (int other = 0; other < values.size(); ++other) {
                    if (label.inside && other == label.entry)
                        continue;
                    EXPECT_FALSE(hasColour(plot, label.box, fills.at(other))) << "colour of " << other;
                }
                // Each box still holds the label's own ink, in "Button.1".
                EXPECT_TRUE(hasColour(plot, label.box, themeColour("Button.1"), 40));
            }
        }
    }
}

// --- Line chart ----------------------------------------------------------------------------

TEST_F(ChartTest, LineChartJoinsItsPointsInTheLaterPointsColourUnderItsDots)
{
    TestChart chart(400, 300);
    chart.chartType = 3;
    chart.yFormat = QStringLiteral("#\\%");
    addAnswers(chart, {0, 100, 50});
    chart.drawChart();
    // Three points share the width: point i stands at xOffset + i * chartWidth / 3, raised from
    // the plot's foot by its value times yscale.
    const double step = chart.chartWidth / 3;
    const auto point = [&](int i) {
        return QPoint(whole(chart.xOffset + i * step), whole(260 - 10 - 6 - chart.values.at(i) * chart.yscale));
    };
    // The dots: a 4 x 4 disc at each point.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(pixel(chart.chartPicture, point(i).x(), point(i).y() - 1), QColor(Qt::white)) << i;
    // The second segment runs in the third entry's colour (C).
    const QPoint mid = (point(1) + point(2)) / 2;
    EXPECT_TRUE(hasColour(chart.chartPicture, QRect(mid.x() - 2, mid.y() - 2, 5, 5), kC));
}

TEST_F(ChartTest, LineChartWithOneValueDrawsADotAndNoLine)
{
    TestChart chart(400, 300);
    chart.chartType = 3;
    addAnswers(chart, {40});
    chart.drawChart();
    // The only dot stands at xOffset; from four pixels right of it up to the bottom line, no kA
    // means no line was drawn.
    const QRect plotArea(chart.xOffset + 4, 0, 390 - chart.xOffset - 4, chart.bottomOfChart - 1);
    EXPECT_FALSE(hasColour(chart.chartPicture, plotArea, kA));
}

// --- Entries -------------------------------------------------------------------------------

TEST_F(ChartTest, EntryColoursFollowTheTagAndTheMonochromeSetting)
{
    TestChart chart(100, 100);
    for (const char *tag : {"A", "B", " c ", "D", "E", "Z"})
        chart.addColoredValue(10, QStringLiteral("x"), QColor(1, 1, 1), QLatin1String(tag));
    EXPECT_EQ(chart.values.size(), 6);
    EXPECT_EQ(chart.yTag.at(2), QStringLiteral(" c ")); // kept as given
    // "Z" adds a value and a tag but no colour, so the colour lists hold 5 entries for 6 values.
    ASSERT_EQ(chart.valueR.size(), 5);                  // "Z" has no colour
    const QList<QColor> expected{kA, kB, kC, kD, kE};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QColor(chart.valueR.at(i), chart.valueG.at(i), chart.valueB.at(i)), expected.at(i)) << i;

    // With the "ChartType" setting at 2, every tag gets kA.
    setSetting(QStringLiteral("ChartType"), 2);
    chart.clearValues();
    for (const char *tag : {"A", "B", "C", "D", "E"})
        chart.addColoredValue(10, QString(), QColor(), QLatin1String(tag));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QColor(chart.valueR.at(i), chart.valueG.at(i), chart.valueB.at(i)), kA) << i;
}

TEST_F(ChartTest, ClearValuesEmptiesTheEntriesAndKeepsTheSettings)
{
    TestChart chart(100, 100);
    chart.title = QStringLiteral("T");
    chart.chartType = 2;
    chart.showValues = true;
    chart.min = -5;
    chart.max = 100;
    chart.correctAnswer = 3;
    chart.addColoredValue(1, QStringLiteral("c"), QColor(), QStringLiteral("A"));
    chart.addValue(2, QStringLiteral("d"));
    // Entries, colours, the correct answer and max are cleared; title, type, showValues and min
    // stay.
    chart.clearValues();
    EXPECT_TRUE(chart.values.isEmpty() && chart.captions.isEmpty() && chart.yTag.isEmpty());
    EXPECT_TRUE(chart.valueR.isEmpty() && chart.valueG.isEmpty() && chart.valueB.isEmpty());
    EXPECT_EQ(chart.correctAnswer, 0);
    EXPECT_EQ(chart.max, 0.0);
    EXPECT_EQ(chart.title, QStringLiteral("T"));
    EXPECT_EQ(chart.chartType, 2);
    EXPECT_TRUE(chart.showValues);
    EXPECT_EQ(chart.min, -5.0);
}

TEST_F(ChartTest, NumberPatternsGiveWholeNumbersWithTheirText)
{
    struct Case
    {
        double value;
        const char *pattern;
        const char *text;
    };
    // Rounded to the nearest, halves upward: 12.5 gives "13", -0.2 gives "0" with no minus sign,
    // and "0.00" keeps two decimals, 2.345 giving "2.35".
    const Case cases[] = {{100, "#\\%", "100%"}, {0, "#\\%", "0%"},      {75, "#\\%", "75%"},
                          {100.0 / 3, "0", "33"}, {200.0 / 3, "0", "67"}, {12.5, "0", "13"},
                          {-0.2, "0", "0"},       {2.345, "0.00", "2.35"}};
    for (const Case &c : cases)
        EXPECT_EQ(chartingPicture::formatValue(c.value, QLatin1String(c.pattern)), QLatin1String(c.text)) << c.value;
}

// --- Text shortening -----------------------------------------------------------------------

TEST_F(ChartTest, CreateEllipseShortensTextsAsWideAsTheWidthOrWider)
{
    TestChart chart(400, 300);
    const QString text = QStringLiteral("Anonymous");
    const double full = chart.outerWidth(text);
    // Two pixels to spare keep the text whole.
    EXPECT_EQ(chart.createEllipse(text, int(full) + 2), text);

    // A width equal to the text's, truncated, already cuts it: the result is the longest prefix
    // narrower than the width, then "...", and one more character would reach the width.
    const QString cut = chart.createEllipse(text, int(full));
    ASSERT_TRUE(cut.endsWith(QStringLiteral("...")));
    const QString rest = cut.chopped(3);
    EXPECT_TRUE(text.startsWith(rest));
    EXPECT_LT(chart.outerWidth(rest), int(full));
    EXPECT_GE(chart.outerWidth(text.left(rest.size() + 1)), int(full));

    // forceNoEllipse returns the text whole, even for a width of 1.
    chart.forceNoEllipse = true;
    EXPECT_EQ(chart.createEllipse(text, 1), text);
}

TEST_F(ChartTest, CreateEllipseEndsForAWidthOfZeroOrLess)
{
    TestChart chart(400, 300);
    // A width of zero or less leaves only "...", even for an empty text.
    for (int width : {0, -1, -500})
        EXPECT_EQ(chart.createEllipse(QStringLiteral("ABC"), width), QStringLiteral("...")) << width;
    EXPECT_EQ(chart.createEllipse(QString(), 0), QStringLiteral("..."));
}

// --- Clipboard and printer -------------------------------------------------------------------

TEST_F(ChartTest, CopyChartPutsTheRenderedChartOnTheClipboard)
{
    TestChart chart(400, 300);
    chart.chartType = 1;
    addAnswers(chart, {100});
    // copyChart is called with no drawChart first; the clipboard image must still be 400 x 300 and
    // equal picture(), both turned into RGB32 so alpha and format differences don't count.
    chart.copyChart();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(400, 300));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), chart.picture().convertToFormat(QImage::Format_RGB32));
}

TEST_F(ChartTest, PrintOnDrawsTheChartOnThePage)
{
    QTemporaryDir dir;
    // A high-resolution PDF printer writing to a temporary file; more than 1000 bytes shows the
    // page got the drawing, not just an empty PDF.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("chart.pdf")));
    TestChart chart(400, 300);
    chart.chartType = 1;
    addAnswers(chart, {100});
    chart.printOn(printer);
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("chart.pdf"))).size(), 1000);
}

} // namespace
