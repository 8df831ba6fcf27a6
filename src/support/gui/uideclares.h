// Calls that reach past the widget toolkit to the window system: floating
// level, opacity, non-activating windows, the slide to new bounds, and
// synthetic key presses for the application in front (slide changes).
#pragma once

#include "support/seam.h"

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace UIDeclares {

// --- Window services -------------------------------------------------------

// What the window services do for one window, registered as
// Seam<WindowBackend>. Unless a test registers a fake (to see the calls or
// make them fail), these are done through Qt.
class WindowBackend
{
public:
    virtual ~WindowBackend() = default;
    // 0 on success, else an error code.
    virtual int setGroupLevel(QWidget *window, int level);
    virtual void setAlpha(QWidget *window, double alpha);
    // 0 on success, else an error code.
    virtual int changeAttributes(QWidget *window, quint32 setBits, quint32 clearBits);
    // The window with its frame, in global coordinates.
    virtual QRect structureBounds(QWidget *window);
    // Animates the window's frame to `target`; returns when done.
    virtual void transition(QWidget *window, const QRect &target);
};

// Level 0 is a normal window; any higher level keeps the window above normal
// ones. Shows "SetNoActivates result=<code>" when the level cannot be set.
void SetLevel(QWidget *window, qint32 level);
void SetAlpha(QWidget *window, float alpha);
// Showing the window no longer takes the focus from the application in front.
// Shows "SetNoActivates err=<code>" on failure.
void MakeFloat(QWidget *window);
// Slides the window to the new frame, then sets exactly that frame.
void SmoothMovement(QWidget *window, qint32 top, qint32 left, qint32 width, qint32 height);

// The Qt backend's slide lasts this long; 0 switches the animation off (the
// default on platforms without real windows).
void setTransitionDuration(int milliseconds);

// --- Synthetic key presses -------------------------------------------------

// Posts one key event to the application in front. Key codes are the
// virtual key codes the scripts and the instructor remote use (123 left
// arrow, 124 right arrow, ...).
// The poster in use is registered as Seam<KeyPoster>. The default is the
// XTest poster when the program runs on X11, else a poster that does nothing
// and says so once in the action log.
class KeyPoster
{
public:
    virtual ~KeyPoster() = default;
    virtual void post(qint16 charCode, qint16 keyCode, bool keyDown);
};

// A key press is two calls: keyDown true, then false.
void PostKeyboardEvent(qint16 charCode, qint16 keyCode, bool keyDown);

// Records the posted events; installs itself while it lives (for tests).
class RecordingKeyPoster : public KeyPoster
{
public:
    struct Event
    {
        qint16 charCode;
        qint16 keyCode;
        bool keyDown;
        bool operator==(const Event &) const = default;
    };
    void post(qint16 charCode, qint16 keyCode, bool keyDown) override;
    const QList<Event> &events() const { return m_events; }

private:
    QList<Event> m_events;
    Seam<KeyPoster>::Scoped m_installed{this};
};

// Posts through the X server's XTest extension. Opens the display lazily;
// when it cannot, posts nothing and logs that once.
class XTestKeyPoster : public KeyPoster
{
public:
    // An empty name means $DISPLAY.
    explicit XTestKeyPoster(const QString &displayName = QString());
    ~XTestKeyPoster() override;
    void post(qint16 charCode, qint16 keyCode, bool keyDown) override;
    bool available();

private:
    void *m_display = nullptr; // Display*, kept out of this header
    QString m_displayName;
    bool m_tried = false;
    bool m_logged = false;
};

// The X keysym for a virtual key code (0 when unknown). A character code
// stands in for an unknown key code when it is printable.
unsigned long keysymForKey(qint16 charCode, qint16 keyCode);

} // namespace UIDeclares
