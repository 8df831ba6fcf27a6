// Darker and lighter shades of a theme colour.
#pragma once

#include <QColor>

namespace ColourExtensions {

// Every channel halved (#6CC54F -> #366227).
QColor halfBright(const QColor &c);
// Every channel halfway to white (#000000 -> #7F7F7F).
QColor highlight(const QColor &c);

} // namespace ColourExtensions
