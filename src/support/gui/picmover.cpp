#include "support/gui/picmover.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>

namespace PicMover {
namespace {

QFont sized(QFont font, int size)
{
    font.setPixelSize(qMax(1, size));
    return font;
}

} // namespace

int fittingPixelSize(const QFont &font, const QString &text, double available, int startSize, int minimumSize)
{
    // Measured as an image's text, whatever screen the label is on; a
    // surface of one pixel costs next to nothing.
    QImage surface(1, 1, QImage::Format_ARGB32);
    int size = startSize;
    for (;;) {
        if (QFontMetricsF(sized(font, size), &surface).horizontalAdvance(text) <= available)
            break;
        --size;
        if (size <= minimumSize)
            break;
    }
    return size;
}

void AdjustFontForText(QLabel *label, int startSize, int minimumSize)
{
    if (!label)
        return;
    const QFont base = label->font();
    label->setFont(sized(base, fittingPixelSize(base, label->text(), label->width() - 4, startSize, minimumSize)));
}

} // namespace PicMover
