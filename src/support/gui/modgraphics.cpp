/*
 * Centres a window on the primary screen. centredTopLeft does the arithmetic on sizes alone, and
 * MoveToCenter shifts that point by the screen's own top-left.
 */
#include "support/gui/modgraphics.h"

#include "support/variantconv.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace modGraphics {

QPoint centredTopLeft(const QSize &screen, const QSize &window)
{
    // For a 1920×1080 screen and an 800×600 window, top is 540 − 300 = 240 and left is 960 − 400 =
    // 560.
    const int top = VariantConv::realToInt32(screen.height() / 2.0 - window.height() / 2.0);
    const int left = VariantConv::realToInt32(screen.width() / 2.0 - window.width() / 2.0);
    return QPoint(left, top);
}

void MoveToCenter(QWidget *window)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!window || !screen)
        return;
    const QRect area = screen->geometry();
    // Adding area.topLeft() places the window correctly when the primary screen does not sit at
    // the desktop's origin.
    const QPoint p = centredTopLeft(area.size(), window->size()) + area.topLeft();
    window->setGeometry(QRect(p, window->size()));
}

} // namespace modGraphics
