#include "results/chartingpicture.h"

#include "results/answercolours.h"
#include "results/resultslayout.h"
#include "session/polldata.h"
#include "support/gui/graphicsextensions.h"
#include "support/gui/resources.h"
#include "support/morestringstuff.h"
#include "support/preferences.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using ResultsLayout::whole;

// Exactly this value: the slices' angles are laid out with it.
constexpr double kPi = 3.1415926;

// A new picture's text size when none was set.
constexpr int kDefaultTextSize = 12;


QImage whitePicture(int width, int height)
{
    // A picture always has at least one pixel, so a chart squeezed below its
    // margins still draws (into nothing) instead of failing.
    QImage image(qMax(1, width), qMax(1, height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

} // namespace

chartingPicture::chartingPicture(int width, int height, int depth)
    : m_outer(whitePicture(width, height))
{
    Q_UNUSED(depth);
}

// --- Entries ------------------------------------------------------------------

void chartingPicture::addColoredValue(double value, const QString &caption, const QColor &colour,
                                      const QString &tag)
{
    Q_UNUSED(colour);
    values.append(value);
    captions.append(caption);
    yTag.append(tag);
    const int code = QStringLiteral("ABCDE").indexOf(tag.trimmed().toUpper()) + 1;
    if (tag.trimmed().size() != 1 || code < 1)
        return;
    const QColor c = AnswerColours::monochromeChart() ? AnswerColours::monochrome() : AnswerColours::answer(code);
    valueR.append(c.red());
    valueG.append(c.green());
    valueB.append(c.blue());
}

void chartingPicture::addValue(double value, const QString &caption)
{
    values.append(value);
    captions.append(caption);
    QRandomGenerator *random = QRandomGenerator::global();
    valueR.append(whole(random->generateDouble() * 255));
    valueG.append(whole(random->generateDouble() * 255));
    valueB.append(whole(random->generateDouble() * 255));
}

void chartingPicture::clearValues()
{
    captions.clear();
    values.clear();
    yTag.clear();
    valueR.clear();
    valueG.clear();
    valueB.clear();
    correctAnswer = 0;
    max = 0.0;
}

// --- Helpers --------------------------------------------------------------------

chartingPicture::Look chartingPicture::currentLook()
{
    Look look;
    look.windowBorder = Resources::ThemeColour(QString(), QStringLiteral("WindowBorder"));
    look.button1 = Resources::ThemeColour(QString(), QStringLiteral("Button.1"));
    look.monochromeLabels = Preferences::PrefsText(QStringLiteral("ChartType"), QStringLiteral("0")).trimmed().toUpper()
                            == QLatin1String("2");
    return look;
}

QString chartingPicture::formatValue(double value, const QString &pattern)
{
    int decimals = 0;
    bool afterPoint = false;
    bool numberWritten = false;
    QString prefix;
    QString suffix;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            (numberWritten ? suffix : prefix).append(pattern.at(++i));
        } else if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            numberWritten = true;
            if (afterPoint)
                ++decimals;
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c != QLatin1Char(',')) {
            (numberWritten ? suffix : prefix).append(c);
        }
    }
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    // Never "-0": a value that rounds to nothing has no sign.
    return prefix + QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', decimals) + suffix;
}

QColor chartingPicture::labelColour(const PollData *shown, int entry, bool monochrome, const QColor &none)
{
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    if (!shown || shown->correctAnswer() <= 0)
        return none;
    const bool isC = entry == 2;
    const bool isCorrect = shown->correctAnswer() == entry + 1;
    if (!shown->showAnswer)
        return isC && !monochrome ? black : white;
    if (isC)
        return isCorrect && !monochrome ? black : white;
    return isCorrect ? black : white;
}

QFont chartingPicture::fontFor(const TextState &state)
{
    QFont f;
    f.setPixelSize(state.size > 0 ? state.size : kDefaultTextSize);
    f.setBold(state.bold);
    return f;
}

void chartingPicture::setOuterText(int size, bool bold)
{
    m_outerText = {size, bold};
    if (m_og)
        m_og->setFont(fontFor(m_outerText));
}

void chartingPicture::setPlotTextSize(int size)
{
    m_plotText.size = size;
    if (m_pg)
        m_pg->setFont(fontFor(m_plotText));
}

double chartingPicture::outerWidth(const QString &text) const
{
    return QFontMetricsF(fontFor(m_outerText), &m_outer).horizontalAdvance(text);
}

double chartingPicture::plotWidth(const QString &text) const
{
    return QFontMetricsF(fontFor(m_plotText), &chartPicture).horizontalAdvance(text);
}

QColor chartingPicture::entryColour(int i) const
{
    // An entry added without an answer letter has no colour of its own.
    if (i < 0 || i >= valueR.size() || i >= valueG.size() || i >= valueB.size())
        return {0, 0, 0};
    return QColor(qBound(0, valueR.at(i), 255), qBound(0, valueG.at(i), 255), qBound(0, valueB.at(i), 255));
}

QColor chartingPicture::fillColour(int i) const
{
    if (useRandomColors)
        return randomColor();
    if (correctAnswer != 0)
        return i + 1 == correctAnswer ? AnswerColours::correct() : AnswerColours::wrong();
    return entryColour(i);
}

QColor chartingPicture::randomColor() const
{
    QRandomGenerator *random = QRandomGenerator::global();
    const int r = random->bounded(30, 151);
    const int g = random->bounded(30, 151);
    const int b = random->bounded(30, 201);
    return {r, g, b};
}

QString chartingPicture::createEllipse(const QString &text, int width)
{
    if (forceNoEllipse || outerWidth(text) < width)
        return text;
    // Even nothing is not narrower than a width of 0 or less: the cut ends
    // at the empty text, and the dots alone are left.
    QString rest = text;
    while (!rest.isEmpty() && !(outerWidth(rest) < width))
        rest.chop(1);
    return rest + QStringLiteral("...");
}

// --- Layout and dispatch ----------------------------------------------------------

void chartingPicture::drawChart()
{
    const int wo = width();
    const int ho = height();
    yOffset = 10;
    headerHeight = 30;
    chartWidth = wo - 10;
    chartHeight = ho - yOffset - headerHeight;
    chartYMargin = 20;
    chartLabelHeight = 6;
    chartPicture = whitePicture(whole(chartWidth), chartHeight);
    m_drawing = m_look ? *m_look : currentLook();
    m_plotText = {};
    m_outer.fill(Qt::white);

    QPainter outer(&m_outer);
    {
        QPainter plot(&chartPicture);
        outer.setFont(fontFor(m_outerText));
        plot.setFont(fontFor(m_plotText));
        m_og = &outer;
        m_pg = &plot;
        drawHeader();
        setYScale();
        if (chartType != 2)
            drawChartLines();
        switch (chartType) {
        case 1:
            barChart();
            break;
        case 2:
            pieChart();
            break;
        case 3:
            lineChart();
            break;
        default:
            break;
        }
        m_pg = nullptr;
    }
    outer.drawImage(5, headerHeight + 5, chartPicture);
    m_og = nullptr;
}

namespace {

// The title cut into two lines, the first as long as fits the width: after
// its last blank that fits, or, for a word longer than the width, after its
// last character that fits (at least one).
QStringList twoLines(const QString &title, const QFontMetricsF &fm, int width)
{
    qsizetype cut = 0;
    for (qsizetype i = 1; i <= title.size(); ++i) {
        if (fm.horizontalAdvance(title.left(i)) > width)
            break;
        cut = i;
    }
    cut = qMax<qsizetype>(cut, 1);
    if (cut < title.size()) {
        const qsizetype blank = title.lastIndexOf(QLatin1Char(' '), cut);
        if (blank > 0)
            cut = blank;
    }
    return {title.left(cut).trimmed(), title.mid(cut).trimmed()};
}

} // namespace

void chartingPicture::drawHeader()
{
    const int w = width();
    m_og->fillRect(QRect(0, 0, w, headerHeight), m_drawing.windowBorder);
    // Measured in the bold face it is drawn in. One line from 14 down to 9
    // pixels; a title wider than that takes two lines at the largest size
    // from 12 down that holds it; still too long at 9, the second line ends
    // in an ellipsis. Nothing runs past the room: the window's buttons lie
    // beyond it, and the picture's edge.
    const int room = qMax(1, w - kTitleLeft - headerRightKeep);
    int size = 14;
    setOuterText(size, true);
    while (outerWidth(title) > room && size > 9)
        setOuterText(--size, true);
    m_titleLines = QStringList{title};
    m_titleShortened = false;
    if (outerWidth(title) > room) {
        for (size = 12; size >= 9; --size) {
            setOuterText(size, true);
            const QFontMetricsF fm(fontFor(m_outerText), &m_outer);
            m_titleLines = twoLines(title, fm, room);
            if (fm.horizontalAdvance(m_titleLines.constLast()) <= room)
                break;
        }
        if (size < 9) {
            setOuterText(9, true);
            const QFontMetricsF fm(fontFor(m_outerText), &m_outer);
            m_titleLines = twoLines(title, fm, room);
            m_titleLines.last() = fm.elidedText(m_titleLines.constLast(), Qt::ElideRight, room);
            m_titleShortened = true;
        }
    }
    const QFontMetricsF fm(m_og->font(), &m_outer);
    m_og->setPen(m_drawing.button1);
    const double block = fm.height() * double(m_titleLines.size());
    for (qsizetype k = 0; k < m_titleLines.size(); ++k) {
        const double baseline = headerHeight / 2.0 - block / 2 + fm.ascent() + double(k) * fm.height();
        m_og->drawText(QPointF(kTitleLeft, whole(baseline)), m_titleLines.at(k));
    }
    m_og->setPen(m_drawing.windowBorder);
}


// --- Scale, grid, bars and lines ---------------------------------------------------

void chartingPicture::setYScale()
{
    for (double v : std::as_const(values))
        min = qMin(min, v);
    max = 100;
    numberOfLines = max - min < 4 ? whole(max - min) : 4;
    const double plot = chartHeight - chartYMargin - chartLabelHeight;
    yscale = plot / (max - min);
    interval = plot / numberOfLines;
}

void chartingPicture::drawChartLines()
{
    QPen pen(m_drawing.button1);
    pen.setWidth(chartLineWidth);
    m_pg->setPen(pen);
    const int right = chartPicture.width() - 5;
    for (int k = 0; k <= numberOfLines; ++k) {
        const double label = (numberOfLines - k) * (max / numberOfLines);
        const double y = interval * k + chartYMargin / 2.0;
        if (k == 0)
            topOfChart = whole(y);
        if (k == numberOfLines)
            bottomOfChart = whole(y);
        setPlotTextSize(9);
        // Measured on the outer picture, in the header's bold title face,
        // though drawn here in the plot's own plain face.
        xOffset = whole(outerWidth(formatValue(max, yFormat)) + 5);
        const QString text = formatValue(label, yFormat);
        m_pg->drawText(QPointF(whole(xOffset - (outerWidth(text) + 5)), whole(y + 4)), text);
        m_pg->drawLine(xOffset, whole(y), right, whole(y));
    }
    chartWidth = chartWidth - xOffset;
}

void chartingPicture::barChart()
{
    const qsizetype n = values.size();
    const double s = chartWidth / (2.0 * double(n));
    const int left = whole(xOffset + s + 10);
    const bool monochrome = m_drawing.monochromeLabels;
    for (qsizetype i = 0; i < n; ++i) {
        const int x = whole((2.0 * double(i) - 1) * s + left);
        const int w = whole(s);
        const int h = whole(values.at(i) * yscale);
        const int top = bottomOfChart - h;
        m_pg->fillRect(QRect(x, top, w, h), fillColour(int(i)));

        if (!showValues)
            continue;
        const QString caption = i < captions.size() ? captions.at(i) : QString();
        int size = 28;
        setPlotTextSize(size);
        while (plotWidth(QStringLiteral("100%")) >= w && size > 8)
            setPlotTextSize(--size);
        const int captionX = whole(x + w / 2.0 - plotWidth(caption.section(QLatin1Char('\n'), 0, 0)) / 2);
        const int blockHeight = GraphicsExtensions::RealStringHeight(*m_pg, caption, w);
        const bool inside = blockHeight < h;
        int baseline = 0;
        QColor colour(0, 0, 0);
        if (inside) {
            colour = labelColour(labelPoll.get(), int(i), monochrome, QColor(0, 0, 0));
            baseline = whole(top + h / 2.0 - blockHeight / 2.0 + QFontMetricsF(m_pg->font(), &chartPicture).ascent());
        } else {
            // Above its bar a caption stands on the white plot ground, where
            // the white of the in-bar rules would vanish: it is always black.
            baseline = top - GraphicsExtensions::RealStringHeight(*m_pg, caption, w + 8);
        }
        m_pg->setPen(colour);
        GraphicsExtensions::drawString(*m_pg, caption, captionX, baseline);
    }
    createXAxisTags();
}

void chartingPicture::createXAxisTags()
{
    const qsizetype n = values.size();
    const double s = chartWidth / (2.0 * double(n));
    const int left = whole(xOffset + s);
    const int baseline = chartPicture.height() - 2;
    for (qsizetype i = 0; i < n; ++i) {
        const QString tag = createEllipse(i < yTag.size() ? yTag.at(i) : QString(), whole(2 * s));
        const int x0 = whole((2.0 * double(i) - 1) * s + left);
        const int x = chartType == 3 ? whole(x0 - outerWidth(tag) / 3) : whole(x0 + s / 2 - outerWidth(tag) / 2.5 + 10);
        QColor colour;
        if (correctAnswer != 0) {
            colour = i + 1 == correctAnswer ? QColor(0, 255, 0) : QColor(255, 0, 0);
        } else {
            const QColor c = entryColour(int(i));
            colour = QColor(whole(c.red() / 2.0), whole(c.green() / 2.0), whole(c.blue() / 2.0));
        }
        m_pg->setPen(colour);
        m_pg->drawText(QPointF(x, baseline), tag);
    }
}

void chartingPicture::lineChart()
{
    const qsizetype n = values.size();
    const double step = chartWidth / double(n);
    const auto point = [&](qsizetype i) {
        return QPoint(whole(xOffset + double(i) * step),
                      whole(chartHeight - chartYMargin / 2.0 - chartLabelHeight - (values.at(i) - min) * yscale));
    };
    for (qsizetype i = 1; i < n; ++i) {
        QPen pen(entryColour(int(i)));
        pen.setWidth(chartLineWidth);
        m_pg->setPen(pen);
        m_pg->drawLine(point(i - 1), point(i));
    }
    setPlotTextSize(9);
    m_pg->setRenderHint(QPainter::Antialiasing, true);
    for (qsizetype i = 0; i < n; ++i) {
        const QPoint p = point(i);
        m_pg->setPen(Qt::NoPen);
        m_pg->setBrush(randomColor());
        m_pg->drawEllipse(QRect(p.x() - 1, p.y() - 2, 4, 4));
        if (!showValues)
            continue;
        const QString text = formatValue(values.at(i), yFormat);
        const int lw = whole(outerWidth(text));
        const double lh = GraphicsExtensions::stringHeight(*m_og, text, chartPicture.width());
        int baseline = whole(p.y() - 1.5 * lh);
        if (baseline < topOfChart)
            baseline = whole(baseline + 1.5 * lh * 4);
        m_pg->setPen(QColor(0, 0, 0));
        m_pg->drawText(QPointF(whole(p.x() - lw / 2.0), baseline), text);
    }
    m_pg->setRenderHint(QPainter::Antialiasing, false);
    m_pg->setBrush(Qt::NoBrush);
    createXAxisTags();
}

// --- The pie ---------------------------------------------------------------------

namespace {

// The angle of a point seen from the centre, in the pie's terms: 0 straight
// below, pi/2 to the right, growing to 2 pi.
double angleOf(double dx, double dy)
{
    const double a = std::atan2(dx, dy);
    return a < 0 ? a + 2 * kPi : a;
}

// Whether the box lies on the slice from angle a0 to a1 of the circle of
// radius r round (cx, cy): points every few pixels round its edge are
// checked, since a slice of more than half the pie is no convex shape.
bool onSlice(const QRect &box, double cx, double cy, double r, double a0, double a1)
{
    const bool full = a1 - a0 >= 2 * kPi - 1e-9;
    if (!full && box.contains(QPoint(int(cx), int(cy))))
        return false;
    const auto inside = [&](double x, double y) {
        const double dx = x - cx;
        const double dy = y - cy;
        if (dx * dx + dy * dy > r * r)
            return false;
        if (full)
            return true;
        const double a = angleOf(dx, dy);
        return a >= a0 && a <= a1;
    };
    const double left = box.left();
    const double right = box.left() + box.width();
    const double top = box.top();
    const double bottom = box.top() + box.height();
    constexpr double step = 3;
    for (double x = left; x < right + step; x += step) {
        const double px = qMin(x, right);
        if (!inside(px, top) || !inside(px, bottom))
            return false;
    }
    for (double y = top; y < bottom + step; y += step) {
        const double py = qMin(y, bottom);
        if (!inside(left, py) || !inside(right, py))
            return false;
    }
    return true;
}

// A label's text: its caption's lines, the answer letter after the last.
QStringList labelLines(const QStringList &captions, qsizetype i)
{
    const QString text = (i < captions.size() ? captions.at(i) : QString()) + QLatin1Char(' ')
                         + MoreStringStuff::VoteLabel(int(i) + 1);
    return text.split(QLatin1Char('\n'));
}

} // namespace

int chartingPicture::layOutPieLabels(int d, const QList<double> &startAngles, const QList<double> &endAngles)
{
    const int w = chartPicture.width();
    const int h = chartPicture.height();
    const QFontMetricsF fm(m_pg->font(), &chartPicture);
    const int lineHeight = qCeil(fm.height());
    // A leader line runs over this gap from the rim to a label beside the pie.
    constexpr int kGap = 14;

    struct Wanted
    {
        int entry;
        QSize size;
        double middle;
    };
    QList<Wanted> wanted;
    for (qsizetype i = 0; i < startAngles.size(); ++i) {
        if (!(values.at(i) > 0))
            continue;
        int textWidth = 0;
        const QStringList lines = labelLines(captions, i);
        for (const QString &line : lines)
            textWidth = qMax(textWidth, qCeil(fm.horizontalAdvance(line)));
        wanted.append({int(i), QSize(textWidth + 2, lineHeight * int(lines.size())),
                       (startAngles.at(i) + endAngles.at(i)) / 2});
    }

    // The diameter shrinks (at most to half of what the plot allows) while
    // the labels that cannot stay on their slices find no room beside it.
    const int full = d;
    for (int round = 0; round < 4; ++round) {
        m_pieLabels.clear();
        const double cx = whole(w / 2.0);
        const double cy = whole(h / 2.0);
        const double r = d / 2.0;
        QList<Wanted> beside;
        // On its slice: where the design puts it (its first line's baseline
        // half a line below the point two thirds out from the centre), else
        // a little further in or out, and never over another label.
        for (const Wanted &label : std::as_const(wanted)) {
            bool placed = false;
            for (double fraction : {2.0 / 3.0, 0.55, 0.78, 0.45}) {
                const double x = cx + std::sin(label.middle) * r * fraction;
                const double y = cy + std::cos(label.middle) * r * fraction;
                const QRect box(whole(x - label.size.width() / 2.0), whole(y + fm.height() / 2 - fm.ascent()),
                                label.size.width(), label.size.height());
                bool free = onSlice(box, cx, cy, r, startAngles.at(label.entry), endAngles.at(label.entry));
                for (const PieLabel &other : std::as_const(m_pieLabels))
                    free = free && !other.box.intersects(box);
                if (free) {
                    m_pieLabels.append({label.entry, box, true});
                    placed = true;
                    break;
                }
            }
            if (!placed)
                beside.append(label);
        }
        if (beside.isEmpty())
            return d;

        // Beside the pie, in a column on the side of the slice's middle,
        // ordered by the height of the slice's middle on the rim and pushed
        // apart; the pie makes room for the widest.
        int widest = 0;
        for (const Wanted &label : std::as_const(beside))
            widest = qMax(widest, label.size.width());
        const int need = 2 * (widest + kGap);
        if (w - d < need && round < 3) {
            const int smaller = qMax(full / 2, qMin(d, w - need));
            if (smaller < d) {
                d = smaller;
                continue;
            }
        }
        for (const bool right : {false, true}) {
            QList<Wanted> column;
            for (const Wanted &label : std::as_const(beside))
                if ((std::sin(label.middle) > 0) == right)
                    column.append(label);
            const auto rimY = [&](const Wanted &label) { return cy + std::cos(label.middle) * r; };
            std::sort(column.begin(), column.end(),
                      [&](const Wanted &a, const Wanted &b) { return rimY(a) < rimY(b); });
            QList<QRect> boxes;
            int bottom = std::numeric_limits<int>::min();
            for (const Wanted &label : std::as_const(column)) {
                const int top = qMax(whole(rimY(label) - label.size.height() / 2.0), bottom + 2);
                const int left = right ? whole(cx + r + kGap) : whole(cx - r - kGap) - label.size.width();
                boxes.append(QRect(QPoint(qBound(0, left, qMax(0, w - label.size.width())), top), label.size));
                bottom = top + label.size.height();
            }
            // Pushed up from the bottom edge, then down from the top edge.
            int limit = h;
            for (qsizetype k = boxes.size() - 1; k >= 0; --k) {
                if (boxes.at(k).top() + boxes.at(k).height() > limit)
                    boxes[k].moveTop(limit - boxes.at(k).height());
                limit = boxes.at(k).top() - 2;
            }
            int floor = 0;
            for (QRect &box : boxes) {
                if (box.top() < floor)
                    box.moveTop(floor);
                floor = box.top() + box.height() + 2;
            }
            for (qsizetype k = 0; k < column.size(); ++k)
                m_pieLabels.append({column.at(k).entry, boxes.at(k), false});
        }
        return d;
    }
    return d;
}

void chartingPicture::pieChart()
{
    m_pieLabels.clear();
    m_pieCircle = QRect();
    const qsizetype n = values.size();
    double total = 0;
    qsizetype last = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (values.at(i) != 0) {
            total = whole(total + values.at(i));
            last = i;
        }
    }
    // The angles divide by the total: no pie without one.
    if (n == 0 || total < 1)
        return;

    const int w = chartPicture.width();
    const int h = chartPicture.height();
    const int cx = whole(w / 2.0);
    const int cy = whole(h / 2.0);

    // The slices' angles, in the whole-number steps the slices are drawn in.
    QList<double> startAngles;
    QList<double> endAngles;
    {
        double start = 0;
        for (qsizetype i = 0; i <= last; ++i) {
            startAngles.append(2 * kPi * start / total);
            endAngles.append(i == last ? 2 * kPi : 2 * kPi * (start + values.at(i)) / total);
            start = whole(start + values.at(i));
        }
    }
    // Labels that do not fit on their slices stand beside the pie, which
    // then gives up some of its width to them.
    const int d = layOutPieLabels(qMin(w, h), startAngles, endAngles);
    m_pieCircle = QRect(cx - d / 2, cy - d / 2, d, d);
    const auto at = [&](double angle) {
        return QPoint(whole(cx + std::sin(angle) * d / 2.0), whole(cy + std::cos(angle) * d / 2.0));
    };
    const bool monochrome = m_drawing.monochromeLabels;
    const QFontMetricsF fm(m_pg->font(), &chartPicture);

    m_pg->setRenderHint(QPainter::Antialiasing, true);
    double start = 0;
    for (qsizetype i = 0; i <= last; ++i) {
        const double v = values.at(i);
        QPolygon slice;
        slice.append(QPoint(cx, cy));
        // The rim has a vertex every 1/d of a unit of value, j = start * d up
        // to (start + v) * d: 26,000 round a pie of 260 pixels, some 30 per
        // pixel of rim. Every `stride`-th of them (a quarter of a pixel
        // apart) and the last trace the same outline; neighbours that land
        // on the same pixel add nothing and are left out.
        const double firstJ = start * d;
        const double lastJ = std::floor((start + v) * d);
        const double stride = qMax(1.0, std::floor(total / (4 * kPi)));
        for (double j = firstJ; j <= lastJ; j = (j < lastJ && j + stride > lastJ) ? lastJ : j + stride) {
            const QPoint p = at(2 * kPi * (j / d) / total);
            if (slice.last() != p)
                slice.append(p);
        }
        slice.append(i == last ? at(0) : at(2 * kPi * (start + v) / total));
        m_pg->setPen(Qt::NoPen);
        m_pg->setBrush(fillColour(int(i)));
        m_pg->drawPolygon(slice);
        start = whole(start + v);
    }

    // The labels after every slice, so that no slice covers one.
    for (const PieLabel &label : std::as_const(m_pieLabels)) {
        const QColor onSlice = labelColour(labelPoll.get(), label.entry, monochrome, m_drawing.button1);
        QColor colour = onSlice;
        if (!label.inside) {
            // On the white ground beside the pie a white label would vanish.
            if (onSlice == QColor(255, 255, 255))
                colour = m_drawing.button1;
            const double middle = (startAngles.at(label.entry) + endAngles.at(label.entry)) / 2;
            const QPointF rim(cx + std::sin(middle) * (d / 2.0 + 2), cy + std::cos(middle) * (d / 2.0 + 2));
            const bool right = label.box.center().x() > cx;
            const QPointF end(right ? label.box.left() - 2 : label.box.left() + label.box.width() + 2,
                              label.box.top() + fm.height() / 2);
            m_pg->setPen(QPen(m_drawing.windowBorder.darker(130), 1));
            m_pg->drawLine(rim, end);
        }
        m_pg->setPen(colour);
        const QStringList lines = labelLines(captions, label.entry);
        const int x = whole(label.box.left() + label.box.width() / 2.0);
        for (qsizetype k = 0; k < lines.size(); ++k)
            GraphicsExtensions::DrawCentredString(*m_pg, lines.at(k), x,
                                                  whole(label.box.top() + fm.ascent() + double(k) * fm.height()));
    }
    m_pg->setRenderHint(QPainter::Antialiasing, false);
    m_pg->setBrush(Qt::NoBrush);
}

// --- Clipboard and printer ---------------------------------------------------------

void chartingPicture::copyChart()
{
    drawChart();
    QImage copy = m_outer.convertToFormat(QImage::Format_RGB32);
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(copy);
}

void chartingPicture::printChart()
{
    QPrinter printer;
    if (pageSetup)
        printer.setPageLayout(*pageSetup);
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printOn(printer);
}

void chartingPicture::printOn(QPrinter &printer)
{
    drawChart();
    QPainter page(&printer);
    if (!page.isActive())
        return;
    const double scale = printer.resolution() / 72.0;
    page.scale(scale, scale);
    page.drawImage(QPointF(0, 0), m_outer);
}
