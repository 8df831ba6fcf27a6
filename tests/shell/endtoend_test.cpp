// Starts the real program under a private X server with the simulated base
// and watches its start window until a virtual remote's press shows up.
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Asks a process to end and waits; a server ended this way removes its lock
// file, which a killed one leaves behind.
void stopProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

// Starts Xvfb on a display number it picks itself (so stale lock files of
// earlier servers do not matter); empty when it cannot.
QString startXvfb(QProcess &xvfb)
{
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(5000))
        return {};
    QByteArray announced;
    while (!announced.contains('\n') && xvfb.waitForReadyRead(10000))
        announced += xvfb.readAllStandardOutput();
    bool ok = false;
    const int number = announced.trimmed().toInt(&ok);
    if (!ok) {
        stopProcess(xvfb);
        return {};
    }
    return QStringLiteral(":%1").arg(number);
}

// The whole screen of the display, read straight from the X server.
QImage grab(const QString &display)
{
    Display *x = XOpenDisplay(display.toLocal8Bit().constData());
    if (!x)
        return {};
    const Window root = DefaultRootWindow(x);
    XWindowAttributes attributes;
    QImage image;
    if (XGetWindowAttributes(x, root, &attributes)) {
        if (XImage *shot = XGetImage(x, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                                     ZPixmap)) {
            image = QImage(attributes.width, attributes.height, QImage::Format_RGB32);
            const auto channel = [](unsigned long value, unsigned long mask) {
                if (!mask)
                    return 0;
                int shift = 0;
                while (!((mask >> shift) & 1))
                    ++shift;
                return int((value & mask) >> shift);
            };
            for (int row = 0; row < attributes.height; ++row)
                for (int col = 0; col < attributes.width; ++col) {
                    const unsigned long v = XGetPixel(shot, col, row);
                    image.setPixel(col, row,
                                   qRgb(channel(v, shot->red_mask), channel(v, shot->green_mask),
                                        channel(v, shot->blue_mask)));
                }
            XDestroyImage(shot);
        }
    }
    XCloseDisplay(x);
    return image;
}

// Dark pixels (text) inside a rectangle of the screen.
int darkPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 110)
                ++n;
    return n;
}

// The start window is on the screen: most of its area is the light window
// background (the empty screen is black).
bool windowShown(const QImage &image, const QRect &area)
{
    const int pixels = area.width() * area.height();
    return pixels - darkPixels(image, area) > pixels * 6 / 10;
}

} // namespace

TEST(EndToEndTest, SimulatedPressesShowInTheStartWindow)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";

    QProcess xvfb;
    const QString display = startXvfb(xvfb);
    if (display.isEmpty())
        GTEST_SKIP() << "Xvfb did not start";

    QTemporaryDir course;
    ASSERT_TRUE(course.isValid());
    QProcess tallix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    tallix.setProcessEnvironment(env);
    tallix.setProcessChannelMode(QProcess::ForwardedChannels);
    tallix.start(QStringLiteral(TALLIX_EXECUTABLE),
                 {QStringLiteral("--simulate"), QStringLiteral("--crowd"), QStringLiteral("40"),
                  QStringLiteral("--crowd-seconds"), QStringLiteral("2"), QStringLiteral("--course"), course.path(),
                  QStringLiteral("--settings"), course.filePath(QStringLiteral("settings.json"))});
    ASSERT_TRUE(tallix.waitForStarted(10000));

    // Without a window manager the window's client area sits centred on the
    // screen; the ID field lies at 104, 73 (182 x 20) inside it.
    const QPoint window((kScreenWidth - 297) / 2, (kScreenHeight - 195) / 2);
    const QRect idField = QRect(window + QPoint(104 + 4, 73 + 4), QSize(182 - 8, 20 - 8));

    QImage image;
    bool pressShown = false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000 && tallix.state() == QProcess::Running) {
        QThread::msleep(500);
        image = grab(display);
        if (!image.isNull() && windowShown(image, QRect(window, QSize(297, 195)))
            && darkPixels(image, idField) > 10) {
            pressShown = true;
            break;
        }
    }
    const bool stillRunning = tallix.state() == QProcess::Running;
    stopProcess(tallix);
    stopProcess(xvfb);

    ASSERT_TRUE(stillRunning) << "the program ended early";
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(pressShown) << "no remote ID appeared within a minute";

    // The screenshot is not blank: the window and its controls are there.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    EXPECT_GT(darkPixels(image, QRect(window, QSize(297, 195))), 200);
    // Kept beside the test program for a look, wherever the test was started.
    const QString kept = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tallix-endtoend.png"));
    image.save(kept);
}

TEST(EndToEndTest, CommandLineMistakesAndAMissingDisplayStopBeforeAnyWindow)
{
    const QString noDisplay = QStringLiteral("Tallix needs a graphical session");
    const struct
    {
        QStringList args;
        bool display;
        int exitCode;
        QStringList says;
    } rows[] = {
        {{QStringLiteral("--crowd"), QStringLiteral("lots")}, true, 2, {QStringLiteral("--crowd takes a whole number")}},
        {{QStringLiteral("--help")}, true, 0, {QStringLiteral("--simulate")}},
        {{QStringLiteral("--help")}, false, 0, {QStringLiteral("--simulate"), QStringLiteral("Usage: tallix")}},
        {{QStringLiteral("--simulate")}, false, 1, {noDisplay, QStringLiteral("xvfb-run -a")}},
        {{QStringLiteral("--course"), QStringLiteral("/nonexistent/course")}, false, 2,
         {QStringLiteral("Course folder not found: /nonexistent/course")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE((row.args.join(QLatin1Char(' ')) + (row.display ? QString() : QStringLiteral(" (no display)")))
                         .toStdString());
        QProcess tallix;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (row.display)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tallix.setProcessEnvironment(env);
        tallix.start(QStringLiteral(TALLIX_EXECUTABLE), row.args);
        ASSERT_TRUE(tallix.waitForFinished(30000));
        EXPECT_EQ(tallix.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tallix.exitCode(), row.exitCode);
        const QString output = QString::fromLocal8Bit(tallix.readAllStandardOutput() + tallix.readAllStandardError());
        for (const QString &part : row.says)
            EXPECT_TRUE(output.contains(part)) << output.toStdString();
    }
}

TEST(EndToEndTest, ADisplayThatCannotBeOpenedIsToldPlainlyWithoutACrash)
{
    QProcess tallix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // A display number no server listens on.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":64999"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    tallix.setProcessEnvironment(env);
    tallix.start(QStringLiteral(TALLIX_EXECUTABLE), {QStringLiteral("--simulate")});
    ASSERT_TRUE(tallix.waitForFinished(30000));
    EXPECT_EQ(tallix.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tallix.exitCode(), 1);
    const QString output = QString::fromLocal8Bit(tallix.readAllStandardError());
    EXPECT_TRUE(output.contains(QStringLiteral("Tallix needs a graphical session"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("reinstalling"))) << output.toStdString();
}
