/*
 * Derives darker and lighter shades of a colour one channel at a time; the result always has full
 * opacity.
 */
#include "support/gui/colourextensions.h"

#include "support/variantconv.h"

namespace ColourExtensions {

QColor halfBright(const QColor &c)
{
    return QColor(c.red() / 2, c.green() / 2, c.blue() / 2);
}

QColor highlight(const QColor &c)
{
    // Moves each channel halfway toward 255.
    auto up = [](int v) { return VariantConv::realToInt32((255 - v) / 2.0 + v); };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

} // namespace ColourExtensions
