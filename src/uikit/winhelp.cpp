/*
 * A floating help window that draws one picture at its top-left corner and sizes itself to the
 * picture's device-independent size. A text is first rendered into such a picture, wrapped, in the
 * theme's colours.
 */
#include "uikit/winhelp.h"

#include "support/gui/resources.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kWrapWidth = 400;
constexpr int kMargin = 10;

QFont helpFont()
{
    QFont f(QStringLiteral("Trebuchet MS"));
    f.setPixelSize(14);
    return f;
}

} // namespace

winHelp::winHelp(const QImage &picture, QWidget *parent)
    : FadeWindow(parent)
    , image(picture)
{
    setWindowTitle(QStringLiteral("Tallix Help"));
    // The wide maximum keeps a large picture's size from being clamped. The 64 by 64 floor still
    // holds for smaller pictures, and it is the size the window keeps when there is no picture.
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(64, 64);
    if (!image.isNull())
        takeImageSize();
    open();
}

winHelp::winHelp(const QString &text, QWidget *parent)
    : winHelp(renderText(text), parent)
{
}

QImage winHelp::renderText(const QString &text)
{
    const QFont font = helpFont();
    const QFontMetrics fm(font);
    const int oneLine = fm.horizontalAdvance(text);
    const QRect wrapped = fm.boundingRect(QRect(0, 0, kWrapWidth, 100000), Qt::TextWordWrap, text);
    // A text shorter than the wrap width keeps its own width. An advance of 150 gives 170, and any
    // longer text gives 420. The height comes from the wrapped rectangle.
    const int w = std::min(oneLine, kWrapWidth) + 2 * kMargin;
    const int h = wrapped.height() + 2 * kMargin;

    QImage pic(w, h, QImage::Format_ARGB32_Premultiplied);
    pic.fill(Resources::ThemeColour(QString(), QStringLiteral("WindowBackDrop")));
    QPainter p(&pic);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(Resources::ThemeColour(QString(), QStringLiteral("LabelText")));
    p.drawText(QRect(kMargin, kMargin, kWrapWidth, wrapped.height()), Qt::TextWordWrap, text);
    return pic;
}

void winHelp::takeImageSize()
{
    // Uses the device-independent size, so a high-DPI picture keeps its logical size.
    resize(image.deviceIndependentSize().toSize());
}

void winHelp::Event_Open()
{
    sideBar = false;
    closeBoxType = 0;
}

void winHelp::Event_Paint(QPainter &g)
{
    if (!image.isNull())
        g.drawImage(0, 0, image);
}

void winHelp::changeEvent(QEvent *event)
{
    // Each time the window becomes active it is resized back to the picture's size.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !image.isNull())
        takeImageSize();
    FadeWindow::changeEvent(event);
}
