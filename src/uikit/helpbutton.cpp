/*
 * Draws the help button in three looks cut to a mask's shape and tests presses against that mask.
 * The looks and a click mask are built once per run in program state. A press counts only where
 * the click mask is dark. An optional MouseDown handler can take a press over, and the drag and
 * release are then reported through MouseDrag and MouseUp. Action is emitted on a release that is
 * still over the shape, or by push(); Open is emitted once, at the first show.
 */
#include "uikit/helpbutton.h"

#include "support/gui/resources.h"
#include "support/programstate.h"
#include "uikit/stencil.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

QImage picture(const char *name)
{
    return Resources::ThemePicture(QString(), QString::fromLatin1(name)).toImage();
}

// The look made transparent outside the mask's shape (dark = kept).
QImage masked(const QImage &look, const QImage &mask)
{
    if (look.isNull())
        return look;
    // ARGB32 so each pixel's alpha can be written in place.
    QImage out = look.convertToFormat(QImage::Format_ARGB32);
    if (mask.isNull())
        return out;
    // The mask's coverage is the stencil icons' own: dark opaque, white clear.
    const QImage cover = Stencil::maskOf(mask);
    for (int y = 0; y < out.height(); ++y) {
        auto *px = reinterpret_cast<QRgb *>(out.scanLine(y));
        const auto *mk = y < cover.height() ? reinterpret_cast<const QRgb *>(cover.constScanLine(y)) : nullptr;
        for (int x = 0; x < out.width(); ++x) {
            // Pixels beyond the mask's coverage get keep 0 and turn fully transparent.
            const int keep = mk && x < cover.width() ? qAlpha(mk[x]) : 0;
            // The look's alpha is scaled by the coverage: 255 × 128 / 255 gives 128.
            px[x] = qRgba(qRed(px[x]), qGreen(px[x]), qBlue(px[x]), qAlpha(px[x]) * keep / 255);
        }
    }
    return out;
}

} // namespace

const HelpButton::Looks &HelpButton::looks()
{
    // Made from the run's theme on first use and kept for the run.
    struct Kept
    {
        // make() runs once, when the Kept part is first created.
        Looks looks = make();

        static Looks make()
        {
            Looks out;
            const QImage mask = picture("PurpleHelpButtonMask");
            const QImage disabledMask = picture("PurpleHelpButtonDisabledMask");
            out.normal = masked(picture("PurpleHelpButton"), mask);
            out.pushed = masked(picture("PurpleHelpButtonPushed"), mask);
            out.disabled = masked(picture("PurpleHelpButtonDisabled"), disabledMask);
            // The mask over white, so a clear pixel reads as light (off the shape).
            out.clickMask = QImage(mask.size(), QImage::Format_RGB32);
            out.clickMask.fill(Qt::white);
            // A missing mask leaves the click mask all white, so no point hits.
            if (!mask.isNull()) {
                QPainter p(&out.clickMask);
                p.drawImage(0, 0, mask);
            }
            return out;
        }
    };
    return ProgramState::current().part<Kept>().looks;
}

HelpButton::HelpButton(QWidget *parent)
    : QWidget(parent)
{
    // Builds the looks now, so the first paint does not have to.
    looks();
    setCursor(Qt::PointingHandCursor);
}

QSize HelpButton::sizeHint() const
{
    const QSize s = looks().normal.size();
    // Without a picture the button still asks for 20×20.
    return s.isEmpty() ? QSize(20, 20) : s;
}

bool HelpButton::hitTest(int x, int y) const
{
    const QImage &m = looks().clickMask;
    if (!m.valid(x, y))
        return false;
    const QRgb c = m.pixel(x, y);
    // Dark means all three channels are below 100: (90, 90, 90) hits, (100, 0, 0) does not.
    return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100;
}

void HelpButton::Activate()
{
    m_activated = true;
    // Hiding and showing again makes the toolkit paint it afresh. The
    // button's own visibility is what comes back: a button whose window is
    // not on screen yet must not end up hidden for good.
    const bool hidden = isHidden();
    setVisible(false);
    setVisible(!hidden);
}

void HelpButton::Deactivate()
{
    m_activated = false;
    repaintNow();
}

void HelpButton::push()
{
    if (!isEnabled())
        return;
    ButtonDown = true;
    repaintNow();
    QPointer<HelpButton> self(this);
    emit Action();
    // A slot of Action may delete the button; nothing is touched after that.
    if (!self)
        return;
    ButtonDown = false;
    repaintNow();
}

void HelpButton::repaintNow()
{
    // repaint() paints at once only when the button is visible; otherwise update() queues a paint.
    if (isVisible())
        repaint();
    else
        update();
}

void HelpButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        emit Open();
    }
}

void HelpButton::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    const Looks &l = looks();
    // A deactivated or disabled button always shows the disabled look.
    if (m_activated && isEnabled())
        g.drawImage(0, 0, ButtonDown ? l.pushed : l.normal);
    else
        g.drawImage(0, 0, l.disabled);
}

void HelpButton::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    m_overrideDown = false;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The handler is asked first; when it takes the press there is no pressed look, and the
    // release emits no Action.
    if (m_mouseDown && m_mouseDown(p.x(), p.y())) {
        m_overrideDown = true;
        event->accept();
        return;
    }
    if (hitTest(p.x(), p.y())) {
        ButtonDown = true;
        repaintNow();
        event->accept();
        return;
    }
    event->ignore();
}

void HelpButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint p = event->position().toPoint();
    if (m_overrideDown) {
        emit MouseDrag(p.x(), p.y());
        return;
    }
    const bool on = rect().contains(p) && hitTest(p.x(), p.y());
    // The pressed look follows the pointer on and off the shape while the button is held.
    if (on != ButtonDown) {
        ButtonDown = on;
        repaintNow();
    }
}

void HelpButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    if (m_overrideDown) {
        m_overrideDown = false;
        emit MouseUp(p.x(), p.y());
        return;
    }
    // Action is emitted only when the release comes while the button is drawn down.
    if (ButtonDown) {
        QPointer<HelpButton> self(this);
        emit Action();
        if (!self)
            return;
    }
    ButtonDown = false;
    repaintNow();
}
