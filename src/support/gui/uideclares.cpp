#include "support/gui/uideclares.h"

#include "support/logfileutils.h"
#include "support/programstate.h"
#include "support/dialogutils.h"
#include "support/variantconv.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

namespace UIDeclares {
namespace {

// Bits of the attribute change the floating windows ask for.
constexpr quint32 NoActivatesBit = 0x200;

bool realWindowSystem()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1StringView("offscreen") && platform != QLatin1StringView("minimal");
}

// Posts nothing; says once a run why.
class NullKeyPoster : public KeyPoster
{
public:
    void post(qint16, qint16, bool) override
    {
        if (m_logged)
            return;
        m_logged = true;
        // Wayland, by design, lets no program type into another; XTest on
        // Xwayland would reach only the X programs.
        LogFileUtils::LogAction(QStringLiteral("Slide keys are not posted: the window system is \"%1\"; synthetic "
                                               "key presses reach other programs only in an X11 session")
                                    .arg(QGuiApplication::platformName()));
    }

private:
    bool m_logged = false;
};

// What this module keeps for the run: the window slide in progress and the
// poster the slide keys go to when the program registered none of its own.
struct State
{
    int transitionDuration = 150;
    bool transitionRunning = false;
    std::unique_ptr<XTestKeyPoster> xtest; // made on first use, on X11 only
    NullKeyPoster none;
};

State &state()
{
    return ProgramState::current().part<State>();
}

KeyPoster *defaultPoster()
{
    // Only a program that runs on X11 posts to the X server; a test on the
    // offscreen platform must never type into the developer's desktop.
    State &s = state();
    if (QGuiApplication::platformName() == QLatin1StringView("xcb")) {
        if (!s.xtest)
            s.xtest = std::make_unique<XTestKeyPoster>();
        return s.xtest.get();
    }
    return &s.none;
}

} // namespace

int WindowBackend::setGroupLevel(QWidget *window, int level)
{
    if (!window)
        return -1;
    const bool onTop = level > 0;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        // Changing a flag hides a shown window; show it again.
        const bool shown = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown)
            window->show();
    }
    return 0;
}

void WindowBackend::setAlpha(QWidget *window, double alpha)
{
    if (window)
        window->setWindowOpacity(qBound(0.0, alpha, 1.0));
}

int WindowBackend::changeAttributes(QWidget *window, quint32 setBits, quint32 clearBits)
{
    if (!window)
        return -1;
    // The only attribute with a meaning here: showing the window must
    // not take the focus from the presentation program in front. Hiding
    // windows while the program is in the background does not exist on
    // these platforms, so clearing it needs nothing.
    if (setBits & NoActivatesBit)
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (clearBits & NoActivatesBit)
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    return 0;
}

QRect WindowBackend::structureBounds(QWidget *window)
{
    return window ? window->frameGeometry() : QRect();
}

void WindowBackend::transition(QWidget *window, const QRect &target)
{
    State &t = state();
    if (!window || t.transitionDuration <= 0 || !window->isVisible() || !realWindowSystem() || t.transitionRunning)
        return;
    t.transitionRunning = true;
    const QRect from = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins frame(inner.left() - from.left(), inner.top() - from.top(), from.right() - inner.right(),
                         from.bottom() - inner.bottom());
    QVariantAnimation animation;
    animation.setStartValue(from);
    animation.setEndValue(target);
    animation.setDuration(t.transitionDuration);
    animation.setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(&animation, &QVariantAnimation::valueChanged, window,
                     [window, frame](const QVariant &v) { window->setGeometry(v.toRect() - frame); });
    QEventLoop loop;
    QObject::connect(&animation, &QVariantAnimation::finished, &loop, &QEventLoop::quit);
    animation.start();
    // The caller goes on only once the window has arrived, as the slide
    // it stands for does; input waits until then. A nested loop on the
    // window thread, which keeps serving timers and painting meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    t.transitionRunning = false;
}

void setTransitionDuration(int milliseconds)
{
    state().transitionDuration = milliseconds;
}

void SetLevel(QWidget *window, qint32 level)
{
    const int result = Seam<WindowBackend>::get().setGroupLevel(window, level);
    if (result != 0)
        DialogUtils::FMsgBox(QStringLiteral("SetNoActivates result=") + QString::number(result));
}

void SetAlpha(QWidget *window, float alpha)
{
    Seam<WindowBackend>::get().setAlpha(window, alpha);
}

void MakeFloat(QWidget *window)
{
    const int result = Seam<WindowBackend>::get().changeAttributes(window, NoActivatesBit, 0x4000000);
    if (result != 0)
        DialogUtils::FMsgBox(QStringLiteral("SetNoActivates err=") + QString::number(result));
}

void SmoothMovement(QWidget *window, qint32 top, qint32 left, qint32 width, qint32 height)
{
    if (!window)
        return;
    const QRect bounds = Seam<WindowBackend>::get().structureBounds(window);
    const QRect frame = window->geometry();
    const int dTop = top - frame.top();
    const int dLeft = left - frame.left();
    const int dWidth = width - frame.width();
    const int dHeight = height - frame.height();
    // The structure moved by the change of position and grown by the change
    // of size, whatever the frame's thickness.
    const QRect target(bounds.left() + dLeft, bounds.top() + dTop, bounds.width() + dWidth,
                       bounds.height() + dHeight);
    Seam<WindowBackend>::get().transition(window, target);
    window->setGeometry(left, top, width, height);
    window->update();
}

void KeyPoster::post(qint16 charCode, qint16 keyCode, bool keyDown)
{
    defaultPoster()->post(charCode, keyCode, keyDown);
}

void PostKeyboardEvent(qint16 charCode, qint16 keyCode, bool keyDown)
{
    Seam<KeyPoster>::get().post(charCode, keyCode, keyDown);
}

void RecordingKeyPoster::post(qint16 charCode, qint16 keyCode, bool keyDown)
{
    m_events.append({charCode, keyCode, keyDown});
}

} // namespace UIDeclares
