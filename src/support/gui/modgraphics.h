// Placing windows on the main screen.
#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace modGraphics {

// Centres the window on the main screen.
void MoveToCenter(QWidget *window);
// The top-left that centres a window of `window` size on a screen of
// `screen` size (fractions dropped).
QPoint centredTopLeft(const QSize &screen, const QSize &window);

} // namespace modGraphics
