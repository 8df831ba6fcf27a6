/*
 * Shared layout helpers for the results windows: the real-to-whole conversion goes through
 * VariantConv, the window frame is set up in one call, and placeNextTo searches for a second
 * window's spot. The search tries four candidates in a fixed order, pulls each inside `available`
 * with FadeWindow::clampedTopLeft, and measures how much of `main` each one covers.
 */
#include "results/resultslayout.h"

#include "support/variantconv.h"
#include "uikit/fadewindow.h"

#include <QWidget>

namespace ResultsLayout {

int whole(double v)
{
    return VariantConv::realToInt32(v);
}

void setUpWindow(QWidget *window, const QString &title, QSize minimum, QSize design)
{
    window->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                           | Qt::CustomizeWindowHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->setMinimumSize(minimum);
    window->setMaximumSize(32000, 32000);
    window->resize(design);
}

QPoint placeNextTo(const QRect &main, const QRect &available, int gap)
{
    const int w = main.width();
    const int h = main.height();
    const QPoint tries[] = {
        {main.left(), main.bottom() + 1 + gap},
        {main.left() - gap - w, main.top()},
        {main.right() + 1 + gap, main.top()},
        {main.left(), main.top() - gap - h},
    };
    QPoint best;
    qint64 bestCovered = -1;
    for (const QPoint &at : tries) {
        const QPoint inside = FadeWindow::clampedTopLeft(QRect(at, main.size()), available);
        const QRect covered = QRect(inside, main.size()).intersected(main);
        const qint64 area = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        // An uncovered try ends the search at once. For example, main at 0,0 sized 100 x 50 with
        // gap 10 tries 0,60 first; if clamping leaves it there, nothing is covered and 0,60 is
        // returned.
        if (area == 0)
            return inside;
        // The strict less-than keeps the earlier try when two cover the same area.
        if (bestCovered < 0 || area < bestCovered) {
            best = inside;
            bestCovered = area;
        }
    }
    return best;
}

} // namespace ResultsLayout
