/*
 * Holds three replaceable callbacks, each in a function-local static reached through an accessor:
 * the settings-window factory, the roster check and the roster source. Later libraries register
 * them with the setters, and callers here reach them without linking to those libraries. Each
 * caller tests whether its callback is set and otherwise falls back to a new frmPrefs window, no
 * action, or an empty list. frmPrefs shows the settings store's file and, when closed, shows
 * winFrom or the welcome window.
 */
#include "shell/neighbours.h"

#include "shell/frmwelcome.h"
#include "support/preferences.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ShellNeighbours {
namespace {

std::function<QWidget *()> &factory()
{
    // A function-local static is built on first use, so a setter called during another file's
    // static initialisation still finds it constructed.
    static std::function<QWidget *()> f;
    return f;
}

std::function<void()> &rosterCheck()
{
    static std::function<void()> f;
    return f;
}

std::function<QList<RosterStudent>()> &rosterSource()
{
    static std::function<QList<RosterStudent>()> f;
    return f;
}

} // namespace

QWidget *newSettingsWindow()
{
    // An empty std::function tests false, and calling one would throw std::bad_function_call, so
    // each call here and below is guarded.
    if (factory())
        return factory()();
    return new frmPrefs();
}

void setSettingsWindowFactory(std::function<QWidget *()> f)
{
    // Passing an empty function unregisters the factory, and the frmPrefs fallback applies again.
    factory() = std::move(f);
}

void CheckCMSRoster()
{
    if (rosterCheck())
        rosterCheck()();
}

void setRosterCheck(std::function<void()> check)
{
    rosterCheck() = std::move(check);
}

QList<RosterStudent> rosterStudents()
{
    return rosterSource() ? rosterSource()() : QList<RosterStudent>();
}

void setRosterSource(std::function<QList<RosterStudent>()> source)
{
    rosterSource() = std::move(source);
}

} // namespace ShellNeighbours

frmPrefs::frmPrefs()
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("frmPrefs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Settings and Preferences"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("The settings of this course are kept in\n%1\n\n"
                                           "This version has no settings pages yet; every part of the "
                                           "program uses its own default for a setting that is not there.")
                                .arg(Preferences::storeFile()),
                            this);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(380, 170);
}

void frmPrefs::closeEvent(QCloseEvent *event)
{
    // Accepting lets the close go ahead; with WA_DeleteOnClose the window is deleted once the
    // event is handled.
    event->accept();
    // winFrom is read only at close time, so an opener set after construction still takes effect;
    // with none, the welcome window's instance is shown.
    if (!winFrom)
        winFrom = frmWelcome::instance();
    winFrom->show();
}
