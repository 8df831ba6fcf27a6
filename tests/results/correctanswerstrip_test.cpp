// The correct-answer strip of the results chart window: when it shows and
// fades, what it paints for the shown poll, and what a click on it does.
// The timer is ticked by hand; the pointer is placed with QCursor.
#include "resultstest.h"
#include "widgetpart.h"

#include "results/eventcanvas.h"
#include "results/frmhistogram.h"
#include "session/appstate.h"
#include "session/sessionfolder.h"
#include "support/gui/resources.h"
#include "uikit/clickcanvas.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

const QColor kCorrect(7, 224, 23);
const QColor kWrong(135, 14, 5);

class StripTest : public ResultsTest
{
protected:
    void SetUp() override
    {
        ResultsTest::SetUp();
        AppState::state().ShowingGraph = true;
        // A strip of 288 x 30: slots of 48, starting at 2, 50, 98 ...
        w = frmHistogram::instance();
        w->resize(303, 300);
        // Parks the pointer at the screen origin so a pointer position left over from an earlier
        // test does not decide which slot counts as hovered.
        QCursor::setPos(0, 0);
    }

    // The chart drawn once, so the window has its chart picture.
    void drawChart()
    {
        // The picture is thrown away; only the window's side effect of drawing its chart matters,
        // and the image is sized like cvsHist so the chart draws at its real size.
        QImage image(part<EventCanvas>(w, "cvsHist")->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter g(&image);
        w->chartCounts(g);
    }
    // QCursor works in screen coordinates, so strip-local points are mapped to global ones; the
    // window reads hover and click positions from the cursor rather than from event arguments.
    void pointAt(int x, int y) { QCursor::setPos(part<EventCanvas>(w, "cvsSelectCorrect")->mapToGlobal(QPoint(x, y))); }
    void clickAt(int x, int y)
    {
        pointAt(x, y);
        // The arguments are -1, -1, yet clicks still land on slots, so the handler must take the
        // hit point from the cursor placed just above.
        w->cvsSelectCorrect_MouseDown(-1, -1);
    }
    // The default weight of 3.0 matches what a pointer move over the chart sets, so a face drawn
    // with it is fully opaque.
    QImage stripFace(double weight = 3.0)
    {
        w->setButtonWeight(weight);
        QImage image(part<EventCanvas>(w, "cvsSelectCorrect")->size(), QImage::Format_ARGB32_Premultiplied);
        // The black background makes any transparency measurable: unpainted pixels stay black and
        // a faded white reads as grey.
        image.fill(Qt::black);
        QPainter g(&image);
        w->cvsSelectCorrect_Paint(g);
        return image;
    }
    // A save is taken to have happened when the session folder holds exactly one CSV file.
    bool saved() const { return QDir(SessionFolder::path()).entryList({QStringLiteral("*.csv")}).size() == 1; }

    frmHistogram *w = nullptr;
};

// The timer repeats every 100 ms and each tick lowers the weight by 0.1, so 3.0 reaches 0.0 after
// 30 ticks and only the last 10 ticks fade.
TEST_F(StripTest, ThePointerOverTheChartShowsTheStripWhichFadesAfterThreeSeconds)
{
    addPoll(QStringLiteral("Q"), {1});
    drawChart();
    w->cvsHist_MouseMove(10, 10);
    EXPECT_EQ(w->buttonWeight(), 3.0);
    EXPECT_TRUE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());
    EXPECT_TRUE(part<QTimer>(w, "Timer1")->isActive());
    EXPECT_FALSE(part<QTimer>(w, "Timer1")->isSingleShot());
    EXPECT_EQ(part<QTimer>(w, "Timer1")->interval(), 100);
    // After 20 ticks the weight is 3.0 - 2.0 = 1.0, the last value that still paints at full
    // opacity.
    for (int tick = 1; tick <= 20; ++tick)
        w->Timer1_Action();
    EXPECT_GE(w->buttonWeight(), 1.0 - 1e-9); // still fully opaque after 2 s
    for (int tick = 21; tick <= 29; ++tick)
        w->Timer1_Action();
    EXPECT_TRUE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());
    EXPECT_GT(w->buttonWeight(), 0.0);
    // The weight is 3.0 - 30 × 0.1 = 0, so the strip hides and the timer stops.
    w->Timer1_Action(); // the 30th tick
    EXPECT_EQ(w->buttonWeight(), 0.0);
    EXPECT_FALSE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());
    EXPECT_FALSE(part<QTimer>(w, "Timer1")->isActive());
}

TEST_F(StripTest, MovingOverTheStripKeepsItUpAndIsNoLeavingOfTheChart)
{
    addPoll(QStringLiteral("Q"), {1});
    drawChart();
    w->cvsHist_MouseMove(1, 1);
    // After 25 ticks the weight is 0.5, part way through the fade.
    for (int tick = 0; tick < 25; ++tick)
        w->Timer1_Action();
    ASSERT_LT(w->buttonWeight(), 1.0);
    // A move over the strip reaches the chart beneath it.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 15), part<EventCanvas>(w, "cvsSelectCorrect")->mapToGlobal(QPointF(60, 15)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The event goes to the strip widget, not the chart, yet the weight resets to 3.0, so a move
    // over the strip still counts as being over the chart.
    QApplication::sendEvent(part<EventCanvas>(w, "cvsSelectCorrect"), &move);
    EXPECT_EQ(w->buttonWeight(), 3.0);
    EXPECT_TRUE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());
}

TEST_F(StripTest, LeavingTheChartHidesTheStripAtOnce)
{
    addPoll(QStringLiteral("Q"), {1});
    drawChart();
    w->cvsHist_MouseEnter();
    ASSERT_TRUE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());
    // Leaving the chart hides the strip without waiting for the fade and turns the timer into a
    // single shot; that one tick then drops the weight to 0 and stops.
    w->cvsHist_MouseExit();
    EXPECT_FALSE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());
    EXPECT_TRUE(part<QTimer>(w, "Timer1")->isSingleShot());
    w->Timer1_Action();
    EXPECT_FALSE(part<QTimer>(w, "Timer1")->isActive());
    EXPECT_EQ(w->buttonWeight(), 0.0);
}

TEST_F(StripTest, TheWeightIsNeverNegativeAndAnUnchangedWeightChangesNothing)
{
    // Negative weights clamp to 0, and since the weight was already 0 nothing changes and the
    // timer stays idle.
    w->setButtonWeight(-2);
    EXPECT_EQ(w->buttonWeight(), 0.0);
    EXPECT_FALSE(part<QTimer>(w, "Timer1")->isActive()); // nothing changed, nothing armed
    addPoll(QStringLiteral("Q"), {1});
    drawChart();
    w->setButtonWeight(3.0);
    // The timer is stopped by hand so the next call shows whether setting an equal weight arms it
    // again; it does not.
    part<QTimer>(w, "Timer1")->stop();
    w->setButtonWeight(3.0);
    EXPECT_FALSE(part<QTimer>(w, "Timer1")->isActive());
}

TEST_F(StripTest, TheStripStaysHiddenDuringAQuestionInAComparisonOrBeforeAChart)
{
    addPoll(QStringLiteral("Q1"), {1});
    // No chart picture yet.
    w->cvsHist_MouseMove(1, 1);
    EXPECT_FALSE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());
    // Without a chart picture the move still switches the timer to single-shot mode, but the strip
    // stays hidden.
    EXPECT_TRUE(part<QTimer>(w, "Timer1")->isSingleShot());
    // Resets the weight so the next move is a real change again.
    w->setButtonWeight(0);

    // A question runs: the weight still falls tick by tick, the strip hidden;
    // once the question stops, the next tick shows it.
    drawChart();
    auto running = session()->newPoll(QStringLiteral("Q2"), QString());
    running->start();
    w->cvsHist_MouseMove(1, 1);
    EXPECT_FALSE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());
    w->Timer1_Action();
    // While a question runs the fade keeps going, 3.0 to 2.9 in one tick, and the timer stays
    // armed.
    EXPECT_NEAR(w->buttonWeight(), 2.9, 1e-9);
    EXPECT_TRUE(part<QTimer>(w, "Timer1")->isActive());
    running->stop();
    // After the question stops, the next tick is what makes the strip visible again.
    w->Timer1_Action();
    EXPECT_TRUE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());

    // A comparison window never shows it.
    addPoll(QStringLiteral("Q3"), {1});
    // Pushing the compare button opens a second window, found below as the top-level frmHistogram
    // whose isComparison() is true.
    part<ClickCanvas>(w, "clkCompare1")->push();
    frmHistogram *other = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *h = qobject_cast<frmHistogram *>(top); h && h->isComparison())
            other = h;
    }
    ASSERT_TRUE(other);
    QImage image(part<EventCanvas>(other, "cvsHist")->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter g(&image);
    other->chartCounts(g);
    other->cvsHist_MouseMove(1, 1);
    // The comparison window still takes the weight of 3.0 from the move but never shows its strip.
    EXPECT_EQ(other->buttonWeight(), 3.0);
    EXPECT_FALSE(part<EventCanvas>(other, "cvsSelectCorrect")->isVisible());
}

TEST_F(StripTest, SlotsShowTheAnswerColoursAndTheHoveredSlotLightens)
{
    addPoll(QStringLiteral("Q"), {1});
    ASSERT_EQ(part<EventCanvas>(w, "cvsSelectCorrect")->size(), QSize(288, 30));
    pointAt(26, 15); // over slot 0
    QImage face = stripFace();
    // Slot 0 (the "?" slot) is white; slots 1 to 5 carry the answer colours in order.
    const QList<QColor> colours{Qt::white, QColor(36, 152, 218), QColor(195, 56, 105), QColor(238, 236, 43),
                                QColor(131, 77, 211), QColor(231, 140, 22)};
    // Slot i spans 48 i + 2 to 48 i + 45; sample beside its label.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixel(face, 48 * i + 8, 15), colours.at(i)) << i;
    const QColor button = Resources::ThemeColour(QString(), QStringLiteral("Button.1"));
    // Checks the top row of slot 1, x 50 to 93, for the theme's Button.1 colour within a tolerance
    // of 30.
    EXPECT_TRUE(hasColour(face, QRect(48 + 2, 1, 44, 1), button, 30)); // outlines in "Button.1"
    // Between slots: white.
    EXPECT_EQ(pixel(face, 48, 15), QColor(Qt::white));

    pointAt(48 + 20, 15); // over slot A
    face = stripFace();
    // Each channel moves halfway to 255: (36+255)/2 = 145, (152+255)/2 = 203, (218+255)/2 = 236.
    EXPECT_EQ(pixel(face, 48 + 8, 15), QColor(145, 203, 236)); // halfway to white

    // With ChartType 2, slots 1 to 5 all take the first answer colour; the pointer is moved off
    // the strip first so no slot lightens.
    setSetting(QStringLiteral("ChartType"), 2);
    pointAt(0, 0);
    face = stripFace();
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(pixel(face, 48 * i + 8, 15), QColor(36, 152, 218)) << i;
}

TEST_F(StripTest, ARevealedAnswerPaintsItsSlotGreenAndTheOthersDarkRed)
{
    auto poll = addPoll(QStringLiteral("Q"), {1});
    poll->setCorrectAnswer(3);
    poll->showAnswer = true;
    pointAt(48 * 3 + 20, 15); // hovering changes nothing once an answer is set
    const QImage face = stripFace();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixel(face, 48 * i + 8, 15), i == 3 ? kCorrect : kWrong) << i;
    EXPECT_TRUE(hasColour(face, QRect(48 * 3 + 2, 1, 44, 1), Qt::white)); // white outline
}

TEST_F(StripTest, AnAnswerNotYetRevealedShowsTheRevealButton)
{
    auto poll = addPoll(QStringLiteral("Q"), {1});
    poll->setCorrectAnswer(2);
    const QImage face = stripFace();
    // Until the answer is revealed, the left of the strip is plain white and no slot shows green.
    EXPECT_EQ(pixel(face, 10, 15), QColor(Qt::white));
    EXPECT_FALSE(hasColour(face, face.rect(), kCorrect));
    const QColor button = Resources::ThemeColour(QString(), QStringLiteral("Button.1"));
    EXPECT_TRUE(hasColour(face, QRect(120, 5, 50, 20), button, 40)); // "Show Answer"
}

TEST_F(StripTest, TheStripFadesThroughItsWeight)
{
    addPoll(QStringLiteral("Q"), {1});
    // Drawn over black: half the weight, half the white.
    const QImage half = stripFace(0.5);
    // Weight 0.5 over black gives about half of white's 255 in the red channel.
    EXPECT_NEAR(pixel(half, 8, 15).red(), 128, 3);
    // Weights above 1 clamp to full opacity, so 2.0 paints plain white.
    const QImage full = stripFace(2.0);
    EXPECT_EQ(pixel(full, 8, 15), QColor(Qt::white));
}

TEST_F(StripTest, NothingIsPaintedForAnAnonymousPollOrNone)
{
    const QImage none = stripFace();
    // With no poll at all, the black background stays untouched.
    EXPECT_EQ(pixel(none, 10, 15), QColor(Qt::black));
    auto poll = addPoll(QStringLiteral("Q"), {1});
    poll->AnonymousPolling = true;
    EXPECT_EQ(pixel(stripFace(), 10, 15), QColor(Qt::black));
    poll->AnonymousPolling = false;
    EXPECT_NE(pixel(stripFace(), 10, 15), QColor(Qt::black));
}

TEST_F(StripTest, ClickingASlotSetsTheAnswerRevealsItAndSaves)
{
    auto poll = addPoll(QStringLiteral("Q"), {1});
    drawChart();
    w->cvsHist_MouseMove(1, 1);
    ASSERT_TRUE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());
    // x = 166 falls in slot 3 (146 to 189): the click sets answer 3, reveals it, saves one CSV and
    // hides the strip until the next tick.
    clickAt(146 + 20, 15); // slot C
    EXPECT_EQ(poll->correctAnswer(), 3);
    EXPECT_TRUE(poll->showAnswer);
    EXPECT_TRUE(saved());
    EXPECT_FALSE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());
    // The next tick shows it again, now marked.
    w->Timer1_Action();
    EXPECT_TRUE(part<EventCanvas>(w, "cvsSelectCorrect")->isVisible());

    clickAt(194 + 20, 15); // slot D moves it
    EXPECT_EQ(poll->correctAnswer(), 4);
    // Slot 0 clears the answer to 0, but showAnswer stays true.
    clickAt(2 + 20, 15); // "?" takes it away
    EXPECT_EQ(poll->correctAnswer(), 0);
    EXPECT_TRUE(poll->showAnswer);
}

TEST_F(StripTest, ClicksBesideTheSlotsChangeAndSaveNothing)
{
    auto poll = addPoll(QStringLiteral("Q"), {1});
    // The points are the gaps just before and after slot 0 (x 0, 1 and 46), the gap just before
    // slot 1 (x 49), the margin past the last slot (x 286 and 287, since slot 5 ends at 285), and
    // the strip's top and bottom rows.
    const QList<QPoint> outside{{46, 15}, {49, 15}, {0, 15}, {1, 15}, {286, 15}, {287, 15}, {60, 0}, {60, 29}};
    for (const QPoint &p : outside) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        clickAt(p.x(), p.y());
        EXPECT_EQ(poll->correctAnswer(), 0);
        EXPECT_FALSE(poll->showAnswer);
    }
    EXPECT_FALSE(saved());
}

TEST_F(StripTest, AClickOnTheRevealButtonRevealsWithoutSaving)
{
    auto poll = addPoll(QStringLiteral("Q"), {1});
    poll->setCorrectAnswer(2);
    // With an answer set but not yet revealed, the top-left corner hits the reveal button, which
    // reveals the answer but saves nothing.
    clickAt(5, 5);
    EXPECT_TRUE(poll->showAnswer);
    EXPECT_EQ(poll->correctAnswer(), 2);
    EXPECT_FALSE(saved());
}

TEST_F(StripTest, ClicksAreIgnoredWhileThePollIsAnonymous)
{
    // The strip that shows nothing for an anonymous poll takes no click for
    // it either: no hidden slot sets its answer.
    auto poll = addPoll(QStringLiteral("Q"), {1});
    poll->AnonymousPolling = true;
    clickAt(146 + 20, 15);
    EXPECT_EQ(poll->correctAnswer(), 0);
    EXPECT_FALSE(poll->showAnswer);
    EXPECT_FALSE(saved());
    // Once anonymity is turned off, the same click sets answer 3, so only the anonymous flag
    // blocked it.
    poll->AnonymousPolling = false;
    clickAt(146 + 20, 15);
    EXPECT_EQ(poll->correctAnswer(), 3);
}

TEST_F(StripTest, ClicksWithoutAPollAreTakenAndIgnored)
{
    // Index 4 has no poll behind it, since none was added.
    w->setPollIndex(4);
    pointAt(146 + 20, 15);
    // The handler still reports the click as taken (returns true), but nothing is set or saved.
    EXPECT_TRUE(w->cvsSelectCorrect_MouseDown(0, 0));
    EXPECT_FALSE(saved());
}

} // namespace
