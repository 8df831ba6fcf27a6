// The chart renderer: an off-screen picture that draws into itself a titled
// pie, bar or line chart of a short list of lettered entries (the answers A
// to E in percent). The results chart window fills one and copies it onto
// its canvas; nothing here needs a window, so a chart can be rendered
// anywhere (the picture stored with each poll, benchmarks, tests).
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class PollData;
class QPainter;
class QPrinter;

class chartingPicture
{
public:
    // A picture of that size; the depth is accepted for the callers' sake
    // (every picture is 32 bits deep).
    chartingPicture(int width, int height, int depth = 32);
    virtual ~chartingPicture() = default;

    int width() const { return m_outer.width(); }
    int height() const { return m_outer.height(); }
    // The finished chart as the last drawChart left it.
    const QImage &picture() const { return m_outer; }

    // --- Entries ------------------------------------------------------------
    // One entry; its colour follows from the tag (the colour argument is not
    // used). A tag that is no answer letter appends no colour.
    virtual void addColoredValue(double value, const QString &caption, const QColor &colour, const QString &tag);
    // One entry in a random colour, without a tag.
    virtual void addValue(double value, const QString &caption);
    // Empties the entry lists; correctAnswer and max go back to 0, every
    // other property keeps its value.
    virtual void clearValues();

    // --- Output -------------------------------------------------------------
    // Draws the chart. Only into the picture itself: with its look taken
    // (takeLook) and a labelPoll of its own, a picture draws on any thread.
    virtual void drawChart();
    // Renders and puts a copy of the chart on the clipboard.
    virtual void copyChart();
    // Renders and prints after the printer dialog (nothing when cancelled).
    virtual void printChart();
    // What printChart does once a printer is chosen: the chart at the top
    // left of the printable area, at its own size in points.
    void printOn(QPrinter &printer);

    // --- Properties, set by the caller before drawChart ---------------------
    QStringList captions;
    QColor chartColor{0, 0, 0};
    qint32 chartLineWidth = 0;
    // 1 bars, 2 pie, 3 lines; anything else draws no chart.
    qint32 chartType = 0;
    double interval = 0.0;
    double max = 0.0;
    double min = 0.0;
    std::optional<QPageLayout> pageSetup;
    QList<qint32> valueB;
    QList<qint32> valueG;
    QList<qint32> valueR;
    double yscale = 0.0;
    QList<double> values;
    qint32 yOffset = 0;
    qint32 xOffset = 0;
    QString yFormat;
    qint32 headerHeight = 0;
    // The plot picture, made anew by every drawChart.
    QImage chartPicture;
    double chartWidth = 0.0;
    qint32 chartHeight = 0;
    bool showValues = false;
    bool useRandomColors = false;
    qint32 topOfChart = 0;
    qint32 bottomOfChart = 0;
    qint32 chartYMargin = 0;
    QStringList yTag;
    qint32 chartLabelHeight = 0;
    bool forceNoEllipse = false;
    qint32 numberOfLines = 0;
    QList<QVariantMap> tempData;
    QColor titleColor{0, 0, 0};
    QString title;
    bool blackTheme = false;
    // The entry drawn as the correct one, from 1; 0 none.
    qint32 correctAnswer = 0;
    // The poll the chart shows: its correct answer, and whether that is
    // revealed, decide the colours of the captions and pie labels. None: as
    // for a poll without a correct answer.
    std::shared_ptr<const PollData> labelPoll;
    // Pixels kept free at the right end of the header band, where a window
    // lays its buttons over the chart; the title never runs into them.
    qint32 headerRightKeep = 15;

    // What a drawing takes from outside the picture: the theme's colours and
    // the chart-type setting, read as the chart is drawn unless taken before.
    struct Look
    {
        QColor windowBorder;
        QColor button1;
        bool monochromeLabels = false; // captions and labels as on a monochrome chart
    };
    static Look currentLook();
    // Takes the look now: every later drawing uses it.
    void takeLook() { m_look = currentLook(); }

    // --- What the last drawChart laid out -------------------------------------
    // The title's lines (one or two) and their text size. When even two
    // lines at 9 pixels cannot hold it, the second ends in an ellipsis and
    // titleShortened() is true: a window then shows the whole title as a tooltip.
    const QStringList &titleLines() const { return m_titleLines; }
    int titleTextSize() const { return m_outerText.size; }
    bool titleShortened() const { return m_titleShortened; }
    // The x at which the title's lines start.
    static constexpr int kTitleLeft = 35;
    struct PieLabel
    {
        int entry = 0;
        QRect box;        // on the plot picture
        bool inside = false; // on its slice; else beside the pie, with a leader line
    };
    // The pie's labels, none overlapping another, each on its own slice or
    // beside the pie; and the pie's circle on the plot picture.
    const QList<PieLabel> &pieLabels() const { return m_pieLabels; }
    QRect pieCircle() const { return m_pieCircle; }

    // A value in one of the charts' number patterns: "#" and "0" stand for
    // the digits (rounded half away from zero to the pattern's decimals), a
    // backslash quotes the next character, anything else is kept as it is.
    static QString formatValue(double value, const QString &pattern);
    // A caption's or label's colour on a slice or in a bar, by the poll the
    // chart shows: `none` when that poll has no correct answer.
    static QColor labelColour(const PollData *shown, int entry, bool monochrome, const QColor &none);

protected:
    // The drawing steps, in the order drawChart runs them.
    void drawHeader();
    void setYScale();
    void drawChartLines();
    void barChart();
    void pieChart();
    void lineChart();
    void createXAxisTags();
    QColor randomColor() const;
    // The text cut to fit the width, measured on the outer picture as it
    // stands: unchanged when narrower, else shortened and ended by "...".
    QString createEllipse(const QString &text, int width);

    // Text measured on the outer picture in its state of the moment.
    double outerWidth(const QString &text) const;
    double plotWidth(const QString &text) const;

private:
    // The drawing state each picture keeps from one drawing to the next.
    struct TextState
    {
        int size = 0; // 0: the default size
        bool bold = false;
    };
    static QFont fontFor(const TextState &state);
    void setOuterText(int size, bool bold);
    void setPlotTextSize(int size);
    QColor entryColour(int i) const;
    QColor fillColour(int i) const;

    // Lays out the labels of the pie of diameter d (which the labels beside
    // the pie may make smaller) and returns the diameter left.
    int layOutPieLabels(int d, const QList<double> &startAngles, const QList<double> &endAngles);

    QImage m_outer;
    std::optional<Look> m_look;
    // The look of the drawing under way.
    Look m_drawing;
    QStringList m_titleLines;
    bool m_titleShortened = false;
    QList<PieLabel> m_pieLabels;
    QRect m_pieCircle;
    TextState m_outerText;
    TextState m_plotText;
    // Open while drawChart runs.
    QPainter *m_og = nullptr;
    QPainter *m_pg = nullptr;
};
