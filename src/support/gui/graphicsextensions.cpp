#include "support/gui/graphicsextensions.h"

#include "support/variantconv.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <limits>

namespace GraphicsExtensions {
namespace {

constexpr int Unbounded = std::numeric_limits<int>::max() / 4;

QString withLineSeparators(const QString &text)
{
    return QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator);
}

// Breaks the layout's lines at its line ends and, with a wrap width, at word
// boundaries (inside a word only when it is wider than the line). Returns the
// height of all its lines.
double layOut(QTextLayout &layout, int wrapWidth)
{
    QTextOption option;
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double offset = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrapWidth > 0 ? wrapWidth : Unbounded);
        line.setPosition(QPointF(0, offset));
        offset += line.height();
    }
    layout.endLayout();
    return offset;
}

} // namespace

int centredLeft(double textWidth, int x)
{
    const int w = VariantConv::realToInt32(textWidth);
    return VariantConv::realToInt32(x - w / 2.0);
}

void DrawCentredString(QPainter &g, const QString &text, int x, int y, int wrapWidth, bool condense)
{
    const double w = QFontMetricsF(g.font(), g.device()).horizontalAdvance(text);
    drawString(g, text, centredLeft(w, x), y, wrapWidth, condense);
}

int RealStringHeight(QPainter &g, const QString &text, int wrapWidth)
{
    int total = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        total += stringHeight(g, line, wrapWidth);
    return total;
}

void drawString(QPainter &g, const QString &text, int x, int y, int wrapWidth, bool condense)
{
    const QFontMetricsF fm(g.font(), g.device());
    if (condense && wrapWidth > 0) {
        // One line, cut with an ellipsis where it would pass the width.
        g.drawText(QPointF(x, y), fm.elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                Qt::ElideRight, wrapWidth));
        return;
    }
    QTextLayout layout(withLineSeparators(text), g.font(), g.device());
    layOut(layout, wrapWidth);
    layout.draw(&g, QPointF(x, y - fm.ascent()));
}

int stringHeight(QPainter &g, const QString &text, int wrapWidth)
{
    // Laid out exactly as drawString lays it out, so a measured box always
    // holds the drawn text.
    QTextLayout layout(withLineSeparators(text), g.font(), g.device());
    return qCeil(layOut(layout, wrapWidth) - 0.001);
}

QFont pixelFont(const QString &family, int pixelSize, bool bold, bool italic)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

} // namespace GraphicsExtensions
