// The XTest key poster. Kept in its own file: the X headers define macros
// (None, Bool, KeyPress, ...) that clash with Qt's names.
#include "support/gui/uideclares.h"

#include "support/logfileutils.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace UIDeclares {

XTestKeyPoster::XTestKeyPoster(const QString &displayName)
    : m_displayName(displayName)
{
}

XTestKeyPoster::~XTestKeyPoster()
{
    // Only a display that available() opened and kept, that is one with XTest, is closed here.
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

bool XTestKeyPoster::available()
{
    // The display is opened once per poster; after a failure m_tried stays set, so later keys do
    // not retry the connection.
    if (!m_tried) {
        m_tried = true;
        const QByteArray name = m_displayName.toLocal8Bit();
        // An empty name passes null, so Xlib opens the display named by the DISPLAY environment
        // variable.
        Display *d = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
        int event = 0, error = 0, major = 0, minor = 0;
        // A display without the XTest extension is closed and counted as none.
        if (d && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
            XCloseDisplay(d);
            d = nullptr;
        }
        m_display = d;
    }
    // The missing display is logged once per poster, not on every key.
    if (!m_display && !m_logged) {
        m_logged = true;
        LogFileUtils::LogAction(QStringLiteral("Key presses are not posted: no X display with the XTest extension"));
    }
    return m_display != nullptr;
}

void XTestKeyPoster::post(qint16 charCode, qint16 keyCode, bool keyDown)
{
    if (!available())
        return;
    auto *d = static_cast<Display *>(m_display);
    const KeySym sym = keysymForKey(charCode, keyCode);
    // A keysym of 0, or one that no key of this keyboard produces, leaves code 0.
    const KeyCode code = sym ? XKeysymToKeycode(d, sym) : 0;
    if (code == 0) {
        LogFileUtils::LogAction(QStringLiteral("Key press not posted: no key for key code %1, character %2")
                                    .arg(keyCode)
                                    .arg(charCode));
        return;
    }
    XTestFakeKeyEvent(d, code, keyDown ? True : False, CurrentTime);
    // Without the flush the event would wait in Xlib's output buffer.
    XFlush(d);
}

} // namespace UIDeclares
