#include "shell/displaycheck.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace DisplayCheck {
namespace {

// Kept outside the program state, by necessity: the toolkit's message
// handler is a plain function with no place for context, and the guard does
// its work while the application object is being made, before the start-up
// can make the program state (which must end before that object does). Only
// one guard lives at a time.
QByteArray g_message;
QtMessageHandler g_previous = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fputs(g_message.constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (g_previous)
        g_previous(type, context, text);
}

} // namespace

bool sessionNamed(const QProcessEnvironment &environment)
{
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM")).trimmed();
    const QString kind = platform.section(QLatin1Char(':'), 0, 0).toLower();
    if (!kind.isEmpty() && kind != QLatin1String("xcb") && !kind.startsWith(QLatin1String("wayland")))
        return true;
    return !environment.value(QStringLiteral("DISPLAY")).trimmed().isEmpty()
           || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).trimmed().isEmpty();
}

QString noDisplayMessage(const QStringList &command)
{
    // Each word as the shell reads it back: a path with a blank or a quote
    // stays one argument when the line is pasted.
    QStringList words;
    for (const QString &word : command) {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
        words << (plain.match(word).hasMatch()
                      ? word
                      : QLatin1Char('\'') + QString(word).replace(QLatin1String("'"), QLatin1String("'\\''"))
                            + QLatin1Char('\''));
    }
    const QString program = words.isEmpty() ? QStringLiteral("tallix") : words.constFirst();
    if (words.isEmpty())
        words << program;
    return QStringLiteral("Tallix needs a graphical session (an X11 or Wayland display) and could not open one.\n"
                          "Start it from a desktop session, or without a screen under a virtual X server:\n"
                          "    xvfb-run -a %1\n"
                          "(%2 --help works without a display.)\n")
        .arg(words.join(QLatin1Char(' ')), program);
}

FatalGuard::FatalGuard(const QStringList &command)
{
    g_message = noDisplayMessage(command).toLocal8Bit();
    g_previous = qInstallMessageHandler(onMessage);
}

FatalGuard::~FatalGuard()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
}

} // namespace DisplayCheck
