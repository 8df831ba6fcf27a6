// Posts a right-arrow press through XTest to a real X server (a private
// Xvfb) and checks that a plain X client window receives it.
#include "support/gui/uideclares.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// How long a look for the X server or an event may take at most: a bound
// for a loaded machine (a busy 2-core machine can keep Xvfb from running for
// seconds), not an expected duration.
constexpr int kPatienceMs = 60000;

// Waits for an event of the type on the window.
bool waitFor(Display *d, Window w, int type, XEvent &event)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kPatienceMs) {
        if (XCheckTypedWindowEvent(d, w, type, &event))
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace

TEST(XvfbTest, RightArrowReachesAnXClient)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // Xvfb picks a free display itself and writes its number to stdout, so
    // parallel tests never race for one.
    QProcess server;
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(kPatienceMs));
    struct Stop
    {
        QProcess &p;
        ~Stop()
        {
            p.terminate();
            if (!p.waitForFinished(3000))
                p.kill();
            p.waitForFinished(1000);
        }
    } stop{server};
    QByteArray announced;
    while (!announced.contains('\n') && server.waitForReadyRead(kPatienceMs))
        announced += server.readAllStandardOutput();
    bool ok = false;
    const int number = announced.trimmed().toInt(&ok);
    ASSERT_TRUE(ok) << "Xvfb announced no display: " << announced.constData();
    const QString name = QStringLiteral(":%1").arg(number);

    Display *d = nullptr;
    const QByteArray display = name.toLatin1();
    QElapsedTimer opening;
    opening.start();
    while (!d && opening.elapsed() < kPatienceMs) {
        d = XOpenDisplay(display.constData());
        if (!d)
            QThread::msleep(10);
    }
    ASSERT_NE(d, nullptr) << "Xvfb did not come up";

    const int screen = DefaultScreen(d);
    const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 10, 10, 100, 100, 0, BlackPixel(d, screen),
                                         WhitePixel(d, screen));
    XSelectInput(d, w, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(d, w);
    XEvent event;
    ASSERT_TRUE(waitFor(d, w, MapNotify, event));
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);

    {
        UIDeclares::XTestKeyPoster poster(name);
        ASSERT_TRUE(poster.available());
        Seam<UIDeclares::KeyPoster>::Scoped registered(&poster);
        UIDeclares::PostKeyboardEvent(0, 124, true);
        UIDeclares::PostKeyboardEvent(0, 124, false);
    }

    ASSERT_TRUE(waitFor(d, w, KeyPress, event));
    EXPECT_EQ(XLookupKeysym(&event.xkey, 0), static_cast<KeySym>(XK_Right));
    ASSERT_TRUE(waitFor(d, w, KeyRelease, event));
    EXPECT_EQ(XLookupKeysym(&event.xkey, 0), static_cast<KeySym>(XK_Right));
    XDestroyWindow(d, w);
    XCloseDisplay(d);
}
