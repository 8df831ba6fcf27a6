#include "results/resultslayout.h"

#include "support/variantconv.h"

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

} // namespace ResultsLayout
