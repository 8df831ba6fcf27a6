// The results chart window: its place, the chart it draws for the shown
// poll, paging and comparing, the settings it keeps, the picture stored with
// a poll, and its redraws.
#include "resultstest.h"
#include "widgetpart.h"

#include "results/chartingpicture.h"
#include "results/eventcanvas.h"
#include "results/frmhistogram.h"
#include "results/resultslayout.h"
#include "session/appstate.h"
#include "support/preferences.h"
#include "support/ticks.h"
#include "uikit/clickcanvas.h"
#include "uikit/fadetimer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <functional>
#include <thread>

namespace {

// This fixture finds the chart windows among the application's top-level widgets and paints their
// charts into images that the tests can inspect.
class HistogramTest : public ResultsTest
{
protected:
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static QList<frmHistogram *> windows()
    {
        QList<frmHistogram *> open;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *h = qobject_cast<frmHistogram *>(w);
            if (h && h->isVisible())
                open.append(h);
        }
        return open;
    }
    // Returns the first top-level chart window that is marked as a comparison and has not been
    // hidden, or null if there is none.
    static frmHistogram *comparison()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *h = qobject_cast<frmHistogram *>(w);
            if (h && h->isComparison() && !h->testAttribute(Qt::WA_WState_Hidden))
                return h;
        }
        return nullptr;
    }
    // The chart canvas drawn into a picture of its size.
    static QImage drawn(frmHistogram *w, QSize size)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter g(&image);
        w->chartCounts(g);
        return image;
    }
};

// A fresh window is shown at 517x431 with its frame's right edge on the available area's right
// edge and its top on the area's top, showing poll 0 with no close box. The loop then checks that
// a hand-set place of (100,120) at 400x300 is stored, and that each of three reopenings comes back
// within 4 pixels of that place, measured as a Manhattan distance.
TEST_F(HistogramTest, OpensAtTheRightEdgeOfTheScreenWithTheDefaultSize)
{
    frmHistogram *w = frmHistogram::instance();
    EXPECT_TRUE(w->isVisible());
    AppState::state().ShowingGraph = true; // its first UpdateSelf keeps it shown
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Results Chart"));
    EXPECT_EQ(w->size(), QSize(517, 431));
    EXPECT_EQ(w->frameGeometry().right(), available().right());
    EXPECT_EQ(w->frameGeometry().top(), available().top());
    EXPECT_EQ(w->closeBoxKind(), -1);
    EXPECT_EQ(w->pollIndex(), 0);
    EXPECT_FALSE(w->isComparison());
    // Opening leaves the buttons as designed, all shown.
    EXPECT_TRUE(part<ClickCanvas>(w, "clkPrev")->isVisible() && part<ClickCanvas>(w, "clkNext")->isVisible() && part<ClickCanvas>(w, "clkCompare1")->isVisible());
    // Opening saves nothing, and a saved place reopens where it was, time
    // after time (a frame added at showing never makes it creep).
    QApplication::processEvents();
    EXPECT_FALSE(Preferences::PrefsDictionary().hasKey(QStringLiteral("GraphWidth")));
    EXPECT_FALSE(Preferences::PrefsDictionary().hasKey(QStringLiteral("GraphLeft")));
    w->setGeometry(100, 120, 400, 300);
    for (int reopen = 0; reopen < 3; ++reopen) {
        dropWindows();
        w = frmHistogram::instance();
        QApplication::processEvents();
        EXPECT_EQ(w->size(), QSize(400, 300));
        EXPECT_LE((w->geometry().topLeft() - QPoint(100, 120)).manhattanLength(), 4);
        EXPECT_EQ(Preferences::PrefsInt(QStringLiteral("GraphLeft"), 0), 100);
        EXPECT_EQ(Preferences::PrefsInt(QStringLiteral("GraphTop"), 0), 120);
    }
}

// A saved left of 20000 is off any screen. The window keeps its saved 400x300 size and its top of
// 30, but it is pulled left until its frame's right edge meets the available area's right edge.
TEST_F(HistogramTest, OpensWithTheSavedGeometryPulledBackInsideTheScreen)
{
    setSetting(QStringLiteral("GraphWidth"), 400);
    setSetting(QStringLiteral("GraphHeight"), 300);
    setSetting(QStringLiteral("GraphLeft"), 20000);
    setSetting(QStringLiteral("GraphTop"), 30);
    frmHistogram *w = frmHistogram::instance();
    EXPECT_EQ(w->size(), QSize(400, 300));
    EXPECT_EQ(w->frameGeometry().right(), available().right());
    EXPECT_EQ(w->geometry().top(), 30);
}

// Resizing writes GraphWidth and GraphHeight and lays out the answer strip again: it gets a width
// of 400 - 15 = 385. Moving writes the client geometry's left and top, not the frame's.
TEST_F(HistogramTest, ResizingAndMovingTheMainWindowSaveItsGeometry)
{
    frmHistogram *w = frmHistogram::instance();
    w->resize(400, 300);
    EXPECT_EQ(Preferences::PrefsInt(QStringLiteral("GraphWidth"), 0), 400);
    EXPECT_EQ(Preferences::PrefsInt(QStringLiteral("GraphHeight"), 0), 300);
    // The strip keeps its top 30 pixels below the middle: 150 - 15 + 30.
    EXPECT_EQ(part<EventCanvas>(w, "cvsSelectCorrect")->mapTo(w, QPoint(0, 0)).y(), 165);
    EXPECT_EQ(part<EventCanvas>(w, "cvsSelectCorrect")->width(), 400 - 15);
    w->move(40, 50);
    EXPECT_EQ(Preferences::PrefsInt(QStringLiteral("GraphLeft"), 0), w->geometry().left());
    EXPECT_EQ(Preferences::PrefsInt(QStringLiteral("GraphTop"), 0), w->geometry().top());
}

// Counts become percentages of the poll's total: 3 and 1 of 4 give 75 and 25, and 1 and 2 of 3
// give 33.3 and 66.7, shown as 33% and 67%. An answer with votes adds its count on a second line;
// a zero shows just "0%". All five answers A to E are charted even when the later ones have no
// votes.
TEST_F(HistogramTest, DrawsThePollsAnswersInPercentWithTheirCounts)
{
    struct Case
    {
        std::initializer_list<int> counts;
        QList<double> values;
        QStringList captions;
    };
    const Case cases[] = {
        {{3, 1, 0, 0, 0},
         {75, 25, 0, 0, 0},
         {QStringLiteral("75%\n(3)"), QStringLiteral("25%\n(1)"), QStringLiteral("0%"), QStringLiteral("0%"),
          QStringLiteral("0%")}},
        {{1, 2, 0, 0, 0},
         {100.0 / 3, 200.0 / 3, 0, 0, 0},
         {QStringLiteral("33%\n(1)"), QStringLiteral("67%\n(2)"), QStringLiteral("0%"), QStringLiteral("0%"),
          QStringLiteral("0%")}},
    };
    frmHistogram *w = frmHistogram::instance();
    for (const Case &c : cases) {
        addPoll(QStringLiteral("Which?"), c.counts);
        // Each case adds a new poll, so the window is pointed at the last one before it draws.
        w->setPollIndex(session()->pollCount() - 1);
        drawn(w, {400, 300});
        ASSERT_TRUE(w->chartPicture());
        EXPECT_EQ(w->chartPicture()->values.size(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(w->chartPicture()->values.at(i), c.values.at(i)) << i;
        EXPECT_EQ(w->chartPicture()->captions, c.captions);
        EXPECT_EQ(w->chartPicture()->yTag, (QStringList{"A", "B", "C", "D", "E"}));
        EXPECT_EQ(w->chartPicture()->title, QStringLiteral("Which?"));
        EXPECT_EQ(w->chartPicture()->yFormat, QStringLiteral("#\\%"));
        EXPECT_TRUE(w->chartPicture()->showValues);
    }
}

// The setting persists between cases, so the unset case has to come first. Only setting 0 gives
// chartType 2. The values 1 and 2, no value at all, and an out-of-range 7 all give type 1, and
// only 2 adds the black theme.
TEST_F(HistogramTest, ChartTypeSettingChoosesPieBarsOrMonochromeBars)
{
    struct Case
    {
        QVariant setting;
        int chartType;
        bool black;
    };
    const Case cases[] = {{QVariant(), 1, false}, {0, 2, false}, {1, 1, false}, {2, 1, true}, {7, 1, false}};
    addPoll(QStringLiteral("Q"), {1});
    frmHistogram *w = frmHistogram::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting.toString().toStdString());
        if (c.setting.isValid())
            setSetting(QStringLiteral("ChartType"), c.setting);
        drawn(w, {400, 300});
        EXPECT_EQ(w->chartPicture()->chartType, c.chartType);
        EXPECT_EQ(w->chartPicture()->blackTheme, c.black);
    }
}

// correctAnswer follows the poll only while its answer is revealed. The first poll, with answer 2
// shown, gives 2; the second has answer 1 set but not shown, so it gives 0.
TEST_F(HistogramTest, MarksTheCorrectAnswerOnlyOnceItIsRevealed)
{
    auto first = addPoll(QStringLiteral("Q1"), {1, 1});
    auto second = addPoll(QStringLiteral("Q2"), {1, 1});
    first->setCorrectAnswer(2);
    first->showAnswer = true;
    second->setCorrectAnswer(1);
    frmHistogram *w = frmHistogram::instance();
    drawn(w, {400, 300});
    EXPECT_EQ(w->chartPicture()->correctAnswer, 2);
    w->setPollIndex(1);
    drawn(w, {400, 300});
    EXPECT_EQ(w->chartPicture()->correctAnswer, 0);
}

// A poll without votes still prepares a chart picture but draws no chart, so chartsDrawn stays 0.
// The black the target held is painted over with white, the grey message sits around the middle,
// and the top 120 rows stay empty.
TEST_F(HistogramTest, APollWithoutVotesShowsNoDataOnACleanGround)
{
    addPoll(QStringLiteral("Q"), {});
    frmHistogram *w = frmHistogram::instance();
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black); // whatever the target held before
    {
        QPainter g(&image);
        w->chartCounts(g);
    }
    EXPECT_TRUE(w->chartPicture()); // prepared all the same
    EXPECT_EQ(w->chartsDrawn(), 0);
    EXPECT_EQ(pixel(image, 5, 5), QColor(Qt::white));
    // The grey message around the middle, its baseline at 150.
    EXPECT_TRUE(hasColour(image, QRect(100, 130, 200, 21), QColor(102, 102, 102), 20));
    EXPECT_EQ(inkCount(image, QRect(0, 0, 400, 120)), 0);
}

// With no poll at index 3, nothing is painted over the white target and no chart picture is
// prepared.
TEST_F(HistogramTest, WithoutAPollAtTheIndexNothingIsDrawn)
{
    frmHistogram *w = frmHistogram::instance();
    w->setPollIndex(3);
    const QImage image = drawn(w, {400, 300});
    EXPECT_EQ(inkCount(image, image.rect()), 0);
    EXPECT_FALSE(w->chartPicture());
}

// Each case starts a new empty session before adding its polls. Previous shows for any index above
// 0, and Next shows only while a later poll exists. Compare stays hidden with one poll or none and
// shows at every index with three. An index past the end (5 of 3) keeps Previous and hides Next.
TEST_F(HistogramTest, PagingButtonsFollowTheShownPollAndTheSession)
{
    struct Case
    {
        int polls;
        int index;
        bool previous;
        bool next;
        bool compare;
    };
    const Case cases[] = {{0, 0, false, false, false}, {1, 0, false, false, false}, {3, 0, false, true, true},
                          {3, 1, true, true, true},    {3, 2, true, false, true},   {3, 5, true, false, true}};
    AppState::state().ShowingGraph = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.polls << " polls, index " << c.index);
        Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
        for (int p = 0; p < c.polls; ++p)
            addPoll(QStringLiteral("Q"), {1});
        frmHistogram *w = frmHistogram::instance();
        w->setPollIndex(c.index);
        w->UpdateSelf();
        EXPECT_EQ(part<ClickCanvas>(w, "clkPrev")->isVisible(), c.previous);
        EXPECT_EQ(part<ClickCanvas>(w, "clkNext")->isVisible(), c.next);
        EXPECT_EQ(part<ClickCanvas>(w, "clkCompare1")->isVisible(), c.compare);
    }
}

// From poll 0, two Next presses reach poll 2, the last one, where Next hides; Previous then steps
// back to poll 1.
TEST_F(HistogramTest, PagingButtonsMoveTheShownPoll)
{
    for (int p = 0; p < 3; ++p)
        addPoll(QStringLiteral("Q"), {1});
    AppState::state().ShowingGraph = true;
    frmHistogram *w = frmHistogram::instance();
    w->UpdateSelf();
    part<ClickCanvas>(w, "clkNext")->push();
    part<ClickCanvas>(w, "clkNext")->push();
    EXPECT_EQ(w->pollIndex(), 2);
    EXPECT_FALSE(part<ClickCanvas>(w, "clkNext")->isVisible());
    part<ClickCanvas>(w, "clkPrev")->push();
    EXPECT_EQ(w->pollIndex(), 1);
}

// UpdateSelf applies ShowingGraph to the main window and to its open comparison together.
TEST_F(HistogramTest, UpdateSelfShowsAndHidesTheWindowsWithTheFlag)
{
    addPoll(QStringLiteral("Q1"), {1});
    addPoll(QStringLiteral("Q2"), {1});
    frmHistogram *w = frmHistogram::instance();
    part<ClickCanvas>(w, "clkCompare1")->push();
    frmHistogram *other = comparison();
    ASSERT_TRUE(other);
    AppState::state().ShowingGraph = false;
    w->UpdateSelf();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(other->isVisible());
    AppState::state().ShowingGraph = true;
    w->UpdateSelf();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(other->isVisible());
}

// Compare opens the poll before the main one, or poll 0 when the main window already shows poll 0.
// The comparison has the same size, and its frame stands left-aligned 4 pixels below the main
// frame. A second click releases the pressed button and closes the comparison.
TEST_F(HistogramTest, CompareOpensTheEarlierPollBelowTheMainWindow)
{
    for (int p = 0; p < 5; ++p)
        addPoll(QStringLiteral("Q"), {1});
    struct Case
    {
        int mainIndex;
        int shown;
    };
    for (const Case &c : {Case{0, 0}, Case{4, 3}}) {
        SCOPED_TRACE(c.mainIndex);
        frmHistogram *w = frmHistogram::instance();
        w->setGeometry(100, 40, 300, 200);
        w->setPollIndex(c.mainIndex);
        part<ClickCanvas>(w, "clkCompare1")->push();
        frmHistogram *other = comparison();
        ASSERT_TRUE(other);
        EXPECT_TRUE(other->isComparison());
        EXPECT_EQ(other->pollIndex(), c.shown);
        EXPECT_EQ(other->size(), w->size());
        // QRect::bottom() is the frame's last pixel row, so +1 reaches the row below it, and the
        // extra 4 is the gap.
        EXPECT_EQ(other->frameGeometry().topLeft(), QPoint(w->frameGeometry().left(), w->frameGeometry().bottom() + 1 + 4));
        EXPECT_FALSE(part<ClickCanvas>(other, "clkCompare1")->isVisible());
        EXPECT_NE(frmHistogram::instance(), other);
        QTest::mouseClick(part<ClickCanvas>(w, "clkCompare1"), Qt::LeftButton); // released: the comparison window closes
        EXPECT_FALSE(part<ClickCanvas>(w, "clkCompare1")->value());
        EXPECT_FALSE(comparison());
        dropWindows();
    }
}

TEST_F(HistogramTest, AComparisonTakesItsCaptionColoursFromThePollItDraws)
{
    // The main window shows a poll whose answer A is revealed (its captions
    // white on dark red); the comparison shows one without an answer: its
    // captions are black, on the yellow C too.
    addPoll(QStringLiteral("no answer"), {10, 10, 60, 10, 10});
    auto revealed = addPoll(QStringLiteral("revealed"), {10, 10, 60, 10, 10});
    revealed->setCorrectAnswer(1);
    revealed->showAnswer = true;
    frmHistogram *w = frmHistogram::instance();
    w->setPollIndex(1);
    w->UpdateSelf();
    part<ClickCanvas>(w, "clkCompare1")->push();
    frmHistogram *other = comparison();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->pollIndex(), 0);
    // The main window's chart, with its answer revealed, is drawn just before the comparison's, so
    // the comparison's captions have to come from its own poll.
    drawn(w, QSize(500, 400));
    const QImage compared = drawn(other, QSize(500, 400));
    // The yellow bar C, found by its colour.
    QRect barC;
    // Collects every pixel in the C bar's yellow into one bounding rectangle. Requiring it to be
    // over 100 pixels high shows the bar, which holds 60 % of the votes, was really found.
    for (int y = 0; y < compared.height(); ++y)
        for (int x = 0; x < compared.width(); ++x)
            if (pixel(compared, x, y) == QColor(238, 236, 43))
                barC |= QRect(x, y, 1, 1);
    ASSERT_GT(barC.height(), 100);
    EXPECT_FALSE(hasColour(compared, barC, Qt::white, 30));
    EXPECT_TRUE(hasColour(compared, barC, Qt::black, 60));
    // The main window's chart keeps its own: white captions on dark red.
    EXPECT_EQ(w->chartPicture()->labelPoll, revealed);
}

TEST_F(HistogramTest, ALongTitleKeepsClearOfTheButtonsAndItsWholeTextIsTheTooltip)
{
    const QString title = QStringLiteral("Which of the following statements about the conservation of angular "
                                         "momentum in a closed system holds when the moment of inertia of the "
                                         "spinning body halves and no outside torque acts on it at any time?");
    addPoll(QStringLiteral("Q1"), {3, 1});
    addPoll(title, {3, 1});
    addPoll(QStringLiteral("Q3"), {3, 1});
    frmHistogram *w = frmHistogram::instance();
    AppState::state().ShowingGraph = true;
    w->resize(517, 431);
    w->setPollIndex(1);
    w->UpdateSelf();
    ASSERT_TRUE(part<ClickCanvas>(w, "clkCompare1")->isVisible());
    ASSERT_TRUE(part<ClickCanvas>(w, "clkNext")->isVisible());
    const QImage canvas = part<EventCanvas>(w, "cvsHist")->grab().toImage();
    ASSERT_TRUE(w->chartPicture());
    // Every line of the title ends left of the compare button.
    QFont f;
    // Measures each title line with a bold font at titleTextSize() on the grabbed image's device,
    // and checks that each line ends left of Compare.
    f.setPixelSize(w->chartPicture()->titleTextSize());
    f.setBold(true);
    const QFontMetricsF fm(f, &canvas);
    for (const QString &line : w->chartPicture()->titleLines())
        EXPECT_LT(chartingPicture::kTitleLeft + fm.horizontalAdvance(line), part<ClickCanvas>(w, "clkCompare1")->x());
    ASSERT_TRUE(w->chartPicture()->titleShortened());
    EXPECT_EQ(part<EventCanvas>(w, "cvsHist")->toolTip(), title);

    // A short title needs no tooltip.
    part<ClickCanvas>(w, "clkPrev")->push();
    // Grabbing the canvas forces a paint, so chartPicture() then holds poll 0's title.
    part<EventCanvas>(w, "cvsHist")->grab();
    EXPECT_EQ(w->chartPicture()->titleLines(), QStringList{QStringLiteral("Q1")});
    EXPECT_TRUE(part<EventCanvas>(w, "cvsHist")->toolTip().isEmpty());
    // The stored picture has no buttons: the title may use the whole band.
    w->setPollIndex(1);
    // currentChart() prepares the picture that is stored with a poll, which keeps only 15 pixels
    // free at the right of the header.
    w->currentChart();
    EXPECT_EQ(w->chartPicture()->headerRightKeep, 15);
}

// The screens instructors use, with the main window where it first opens
// (its default size at the right edge, at the top) or where it was moved.
TEST(ComparisonPlaceTest, TheComparisonLeavesTheMainChartUncoveredWheneverTheScreenHasRoom)
{
    const QSize chart(517, 431);
    // Places the main chart where it first opens: at the screen's top-right. On a 1920-wide screen
    // its left edge is 1920 - 517 = 1403.
    const auto rightTop = [&](const QRect &screen) {
        return QRect(QPoint(screen.right() + 1 - chart.width(), screen.top()), chart);
    };
    const QRect wide(0, 0, 1920, 1080);
    const QRect laptop(0, 0, 1280, 800);
    const QRect laptopUnderPanel(0, 28, 1280, 772);
    const QRect small(0, 0, 1024, 600);
    const QRect tiny(0, 0, 800, 600);
    const struct
    {
        const char *what;
        QRect screen;
        QRect main;
        QPoint expected;
        bool covers;
    } rows[] = {
        {"1920x1080: below", wide, rightTop(wide), {1403, 435}, false},
        {"1280x800: no room below, to the left", laptop, rightTop(laptop), {242, 0}, false},
        {"1280x800 under a panel: to the left", laptopUnderPanel, rightTop(laptopUnderPanel), {242, 28}, false},
        {"1280x800, main at the left edge: to the right", laptop, QRect(QPoint(0, 0), chart), {521, 0}, false},
        {"1280x800, main at the bottom left: to the right", laptop, QRect(QPoint(0, 369), chart), {521, 369}, false},
        {"1280x1024, main at the bottom middle: above", QRect(0, 0, 1280, 1024), QRect(QPoint(380, 593), chart),
         {380, 158}, false},
        // No room anywhere: the place that covers least, a strip 10 wide.
        {"1024x600: over its left edge", small, rightTop(small), {0, 0}, true},
        {"800x600, main at the bottom left: over its right part", tiny, QRect(QPoint(0, 169), chart), {283, 169},
         true},
        // Only the four moves are weighed: the one to the left covers 57 % of
        // this chart, though the top-left corner would cover 40 %.
        {"1280x800, a 700x500 main in the middle: the move to the left", laptop, QRect(300, 150, 700, 500), {0, 150},
         true},
    };
    // The expected places follow from the 4-pixel gap. Below the chart is 431 + 4 = 435. To the
    // left on a 1280 screen is 1280 - 517 - 4 - 517 = 242. On 1024x600 the move to the left would
    // be -14, so it is clamped to 0 and overlaps 10 columns. The 700-wide chart moved left is
    // clamped to 0 and covers 400 of its 700 columns.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const QPoint at = ResultsLayout::placeNextTo(row.main, row.screen, 4);
        EXPECT_EQ(at, row.expected);
        const QRect placed(at, row.main.size());
        // Every place must lie wholly on the screen and must overlap the main chart exactly when
        // the row says it covers it.
        EXPECT_TRUE(row.screen.contains(placed));
        EXPECT_EQ(placed.intersects(row.main), row.covers);
    }
}

// The main frame is moved flush into each corner before Compare is pressed. The comparison's frame
// has to land where placeNextTo puts it on the available area, and it may overlap the main frame
// only when the screen has no room for two charts with the gap, either side by side or stacked.
TEST_F(HistogramTest, AComparisonWindowStandsNextToTheMainWindowOnTheScreen)
{
    addPoll(QStringLiteral("Q"), {1});
    const QRect screen = available();
    const struct
    {
        const char *what;
        QSize size;
        Qt::Alignment corner;
    } rows[] = {
        {"top left: below", {300, 200}, Qt::AlignLeft | Qt::AlignTop},
        {"bottom left: to the right", {300, 200}, Qt::AlignLeft | Qt::AlignBottom},
        {"bottom right: to the left", {300, 200}, Qt::AlignRight | Qt::AlignBottom},
        {"default size at the bottom right", {517, 431}, Qt::AlignRight | Qt::AlignBottom},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        frmHistogram *w = frmHistogram::instance();
        w->resize(row.size);
        QApplication::processEvents();
        const QSize frame = w->frameGeometry().size();
        // Flush right or bottom subtracts the frame's size, not the client's, so the frame's edge
        // meets the screen edge.
        const int left = row.corner & Qt::AlignLeft ? screen.left() : screen.right() + 1 - frame.width();
        const int top = row.corner & Qt::AlignTop ? screen.top() : screen.bottom() + 1 - frame.height();
        w->move(left, top);
        ASSERT_EQ(w->frameGeometry().topLeft(), QPoint(left, top));
        part<ClickCanvas>(w, "clkCompare1")->push();
        frmHistogram *other = comparison();
        ASSERT_TRUE(other);
        QApplication::processEvents();
        const QRect main = w->frameGeometry();
        EXPECT_EQ(other->frameGeometry().topLeft(), ResultsLayout::placeNextTo(main, screen, 4));
        EXPECT_EQ(other->size(), w->size());
        EXPECT_TRUE(screen.contains(other->frameGeometry()));
        // Two charts fit side by side or one above the other: nothing covered.
        if (screen.width() >= 2 * main.width() + 4 || screen.height() >= 2 * main.height() + 4) {
            EXPECT_FALSE(other->frameGeometry().intersects(main));
        }
        dropWindows();
    }
}

// The preferences are cleared after the comparison opens, so any write made by resizing or moving
// it would show up.
TEST_F(HistogramTest, AComparisonWindowSavesNoGeometry)
{
    addPoll(QStringLiteral("Q"), {1});
    part<ClickCanvas>(frmHistogram::instance(), "clkCompare1")->push();
    frmHistogram *other = comparison();
    ASSERT_TRUE(other);
    Preferences::PrefsDictionary().clear();
    other->resize(350, 280);
    other->move(10, 10);
    EXPECT_TRUE(Preferences::PrefsDictionary().isEmpty());
}

// Closing the main window also closes its comparison. The next instance() builds a new window that
// is shown, on poll 0, with Compare released.
TEST_F(HistogramTest, ClosingTheMainWindowClosesTheComparisonAndTheNextUseMakesANewOne)
{
    addPoll(QStringLiteral("Q1"), {1});
    addPoll(QStringLiteral("Q2"), {1});
    frmHistogram *w = frmHistogram::instance();
    w->setPollIndex(1);
    part<ClickCanvas>(w, "clkCompare1")->push();
    ASSERT_TRUE(comparison());
    w->close();
    EXPECT_FALSE(comparison());
    frmHistogram *fresh = frmHistogram::instance();
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->pollIndex(), 0);
    EXPECT_FALSE(part<ClickCanvas>(fresh, "clkCompare1")->value());
    EXPECT_TRUE(fresh->isVisible());
}

// When the comparison closes by itself, the main window's Compare button stays pressed. Posted
// deferred deletions are flushed so the closed window is gone before comparison() looks. The first
// click only releases the button; the second presses it again and opens a new comparison.
TEST_F(HistogramTest, AComparisonClosedByItselfNeedsTwoPressesForANewOne)
{
    addPoll(QStringLiteral("Q1"), {1});
    addPoll(QStringLiteral("Q2"), {1});
    frmHistogram *w = frmHistogram::instance();
    part<ClickCanvas>(w, "clkCompare1")->push();
    comparison()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(comparison());
    EXPECT_TRUE(part<ClickCanvas>(w, "clkCompare1")->value());
    QTest::mouseClick(part<ClickCanvas>(w, "clkCompare1"), Qt::LeftButton); // releases, closing nothing
    EXPECT_FALSE(comparison());
    QTest::mouseClick(part<ClickCanvas>(w, "clkCompare1"), Qt::LeftButton);
    EXPECT_TRUE(comparison());
    EXPECT_TRUE(w->isVisible());
}

// currentChart() always renders at 400x300 and leaves chartPicture() at width 400. The next paint
// of the canvas rebuilds the picture at the canvas's own size. The blue check shows that bars were
// drawn.
TEST_F(HistogramTest, CurrentChartIsA400By300PictureWhateverTheWindowsSize)
{
    addPoll(QStringLiteral("Q"), {2, 1});
    frmHistogram *w = frmHistogram::instance();
    const QImage chart = w->currentChart();
    EXPECT_EQ(chart.size(), QSize(400, 300));
    EXPECT_EQ(w->chartPicture()->width(), 400);
    // The next paint of the canvas remakes the chart picture at its size.
    part<EventCanvas>(w, "cvsHist")->grab();
    EXPECT_EQ(QSize(w->chartPicture()->width(), w->chartPicture()->height()), part<EventCanvas>(w, "cvsHist")->size());
    EXPECT_TRUE(hasColour(chart, chart.rect(), QColor(36, 152, 218)));
}

// The picture stored with a stopped poll is drawn on another thread: what it
// shows is the chart as it stood when asked for, pixel for pixel, whatever
// the poll, its answer or the settings do meanwhile.
TEST_F(HistogramTest, TheChartDrawnOnAnotherThreadIsTheChartAsAskedFor)
{
    // Each case records the chart from currentChart() and takes its renderer, then changes the
    // chart type, the correct answer, the reveal and the poll's name. Run on a separate thread,
    // the renderer must still give the recorded image, pixel for pixel.
    struct Case
    {
        const char *name;
        int chartType;
        std::initializer_list<int> counts;
        int correct; // revealed when not 0
    };
    const Case cases[] = {
        {"bars", 1, {3, 1, 0, 2, 0}, 0},
        {"bars, answer revealed", 1, {3, 1, 0, 2, 0}, 3},
        {"pie, answer revealed", 0, {1, 2, 4, 0, 1}, 2},
        {"monochrome bars, answer revealed", 2, {0, 5, 1, 0, 0}, 3},
        {"no votes", 1, {}, 0},
    };
    frmHistogram *w = frmHistogram::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(QStringLiteral("ChartType"), c.chartType);
        const auto poll = addPoll(QString::fromUtf8(c.name), c.counts);
        poll->setCorrectAnswer(c.correct);
        poll->showAnswer = c.correct != 0;
        w->setPollIndex(session()->pollCount() - 1);
        // copy() gives the expected image pixels of its own, apart from the image returned by
        // currentChart().
        const QImage expected = w->currentChart().copy();
        const std::function<QImage()> render = w->chartRenderer();

        // Adding 1 modulo 3 always picks a different chart type. The correct answer switches
        // between 1 and 2, so it always changes too.
        setSetting(QStringLiteral("ChartType"), (c.chartType + 1) % 3);
        poll->setCorrectAnswer(c.correct == 1 ? 2 : 1);
        poll->showAnswer = !poll->showAnswer;
        poll->Name = QStringLiteral("Renamed");
        QImage drawn;
        std::thread worker([&] { drawn = render(); });
        worker.join();
        EXPECT_EQ(drawn.size(), QSize(400, 300));
        EXPECT_TRUE(drawn == expected);
    }
    // No poll at that index: a white picture.
    w->setPollIndex(session()->pollCount());
    const std::function<QImage()> render = w->chartRenderer();
    QImage drawn;
    std::thread worker([&] { drawn = render(); });
    worker.join();
    EXPECT_EQ(inkCount(drawn, drawn.rect()), 0);
}

// The first chart still equals its copy after the second one is drawn, so a later draw does not
// change an image already handed out. The no-votes picture shows only the grey message and neither
// of the bar colours.
TEST_F(HistogramTest, EachPollKeepsItsOwnPictureAndNoDataCoversNoEarlierChart)
{
    addPoll(QStringLiteral("Voted"), {3, 1});
    addPoll(QStringLiteral("Silent"), {});
    frmHistogram *w = frmHistogram::instance();
    const QImage voted = w->currentChart();
    const QImage votedCopy = voted.copy();
    w->setPollIndex(1);
    const QImage silent = w->currentChart();
    // The first picture is still the first poll's chart.
    EXPECT_EQ(voted, votedCopy);
    EXPECT_NE(voted, silent);
    // The second holds the message alone: no bar of the first shows through.
    EXPECT_FALSE(hasColour(silent, silent.rect(), QColor(36, 152, 218), 10));
    EXPECT_FALSE(hasColour(silent, silent.rect(), QColor(195, 56, 105), 10));
    EXPECT_TRUE(hasColour(silent, silent.rect(), QColor(102, 102, 102), 20));
}

// Fifty UpdateSelf calls in one event round give one chart. Fifty scheduleUpdate calls draw
// nothing until the UI timer fires, and then draw once; a further fire with nothing pending draws
// none.
TEST_F(HistogramTest, RedrawsAreCoalescedIntoOnePerPaintAndOnePerTick)
{
    addPoll(QStringLiteral("Q"), {1});
    AppState::state().ShowingGraph = true;
    frmHistogram *w = frmHistogram::instance();
    QApplication::processEvents();
    const int before = w->chartsDrawn();
    for (int k = 0; k < 50; ++k)
        w->UpdateSelf();
    QApplication::processEvents();
    EXPECT_EQ(w->chartsDrawn(), before + 1);

    // Browser votes: many requests before the heartbeat's next tick give one
    // UpdateSelf at that tick, hence one chart.
    for (int k = 0; k < 50; ++k)
        w->scheduleUpdate();
    QApplication::processEvents();
    EXPECT_EQ(w->chartsDrawn(), before + 1);
    FadeWindow::uiTimer()->fire();
    QApplication::processEvents();
    EXPECT_EQ(w->chartsDrawn(), before + 2);
    FadeWindow::uiTimer()->fire();
    QApplication::processEvents();
    EXPECT_EQ(w->chartsDrawn(), before + 2);
}

// A chart shown during a question follows the votes as the session records
// them, whatever their source, a few redraws a second at most, and shows the
// poll stopped once it stops.
TEST_F(HistogramTest, AShownChartFollowsTheVotesAndTheStop)
{
    // Ticks are faked, starting at 1000, and advance only by hand. Fifteen of them make the
    // quarter second the chart waits between redraws: 14 single-tick steps bring no redraw, and
    // the 15th does.
    Ticks::FakeTicks ticks(1000);
    const auto s = session();
    const auto poll = s->newPoll(QStringLiteral("Running"), QString());
    poll->start();
    AppState::state().ShowingGraph = true;
    frmHistogram *w = frmHistogram::instance();
    // Shows the session's current poll, the one just started, so the votes recorded below land in
    // the charted poll.
    w->setPollIndex(s->pollIndex());
    w->UpdateSelf();
    const auto step = [&] {
        FadeWindow::uiTimer()->fire();
        QApplication::processEvents();
    };
    step();
    const int before = w->chartsDrawn();
    EXPECT_EQ(before, 0) << "no votes yet: the message, no chart";

    // Votes come between heartbeat steps: the chart is drawn with them.
    s->recordVote(1, QStringLiteral("#11111111"), 1.0, -1);
    s->recordVote(2, QStringLiteral("#22222222"), 1.5, -1);
    ticks.advance(15);
    step();
    EXPECT_EQ(w->chartsDrawn(), before + 1);
    const QImage shown = part<EventCanvas>(w, "cvsHist")->grab().toImage();
    EXPECT_TRUE(hasColour(shown, shown.rect(), QColor(36, 152, 218), 10)) << "the bars, not the message";

    // A vote at every step: no redraw within a quarter second of the last,
    // then one with all of them.
    const int drawn = w->chartsDrawn();
    for (int k = 0; k < 14; ++k) {
        ticks.advance(1);
        // Makes 14 distinct IDs, "#3" followed by k padded to 7 digits with zeros, with answers
        // cycling from 1 to 5.
        s->recordVote(1 + k % 5, QStringLiteral("#3%1").arg(k, 7, 10, QLatin1Char('0')), 2.0 + k, -1);
        step();
    }
    EXPECT_EQ(w->chartsDrawn(), drawn);
    ticks.advance(1);
    step();
    EXPECT_EQ(w->chartsDrawn(), drawn + 1);
    ticks.advance(15);
    step();
    EXPECT_EQ(w->chartsDrawn(), drawn + 1) << "nothing new: no redraw";
    const int settled = w->chartsDrawn();

    // The stop is shown without a press of the chart button.
    poll->stop();
    ticks.advance(15);
    step();
    // Fifteen ticks after the stop, the next step redraws the chart once to show the poll stopped.
    EXPECT_EQ(w->chartsDrawn(), settled + 1);
}

} // namespace
