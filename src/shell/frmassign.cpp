#include "shell/frmassign.h"

#include "shell/app.h"
#include "basestation/baseconnection.h"
#include "session/appstate.h"
#include "support/logfileutils.h"
#include "support/dialogutils.h"
#include "support/gui/resources.h"
#include "support/gui/modgraphics.h"

#include "uikit/sharedwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

frmAssign *frmAssign::instance(const std::function<void(frmAssign *)> &link)
{
    return SharedWindow<frmAssign>::instance([&link](auto hold) {
        auto *window = new frmAssign(false);
        hold(window);
        if (link)
            link(window);
        // Centred before it shows: opening may first bring up a message (a
        // damaged settings file), and the window must not wait behind it
        // in a corner.
        modGraphics::MoveToCenter(window);
        window->show();
        window->Event_Open();
    });
}

frmAssign *frmAssign::existing()
{
    return SharedWindow<frmAssign>::existing();
}

QString frmAssign::noBaseMessage()
{
    return QStringLiteral("In order to use the Remote ID look up tool, your Tallix base (receiver) must be "
                          "connected to your computer");
}

frmAssign::frmAssign(bool fromWelcome)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint)
    , m_fromWelcome(fromWelcome)
{
    setObjectName(QStringLiteral("frmAssign"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Retrieve Remote ID"));
    setFixedSize(297, 195);
    buildControls();
}


bool frmAssign::assignTimerActive() const
{
    return tmr10->isActive();
}

void frmAssign::restartAssignTimer()
{
    // start() on a running timer starts its interval again.
    tmr10->start();
}

bool frmAssign::displayOnBase() const
{
    return chkDisplayOnBase->isChecked();
}

void frmAssign::setRemoteText(const QString &text)
{
    txtRemote->setText(text);
}

void frmAssign::setButtonText(const QString &text)
{
    txtButton->setText(text);
}

void frmAssign::setInstructionVisible(bool visible)
{
    textInstruction->setVisible(visible);
}

void frmAssign::buildControls()
{
    const auto place = [this](QWidget *w, const char *name, int left, int top, int width, int height) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(left, top, width, height);
    };

    textInstruction = new QLabel(instructionText(), this);
    textInstruction->setWordWrap(true);
    textInstruction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(textInstruction, "textInstruction", 17, 14, 269, 42);

    StaticText1 = new QLabel(QStringLiteral("Tallix ID:"), this);
    place(StaticText1, "StaticText1", 17, 73, 81, 20);

    txtRemote = new QLineEdit(this);
    place(txtRemote, "txtRemote", 104, 73, 182, 20);

    StaticText2 = new QLabel(QStringLiteral("Vote:"), this);
    place(StaticText2, "StaticText2", 17, 104, 79, 20);

    txtButton = new QLineEdit(this);
    place(txtButton, "txtButton", 104, 105, 24, 21);

    chkDisplayOnBase = new QCheckBox(QStringLiteral("Display on Base"), this);
    chkDisplayOnBase->setChecked(true);
    place(chkDisplayOnBase, "chkDisplayOnBase", 154, 106, 132, 20);

    btnStartSession = new QPushButton(QStringLiteral("Start Session…"), this);
    btnStartSession->setToolTip(QStringLiteral("Open the welcome window to start or resume a class session"));
    place(btnStartSession, "btnStartSession", 17, 153, 125, 22);
    connect(btnStartSession, &QPushButton::clicked, this, &frmAssign::btnStartSession_Action);

    btnExit = new QPushButton(QStringLiteral("Exit"), this);
    place(btnExit, "btnExit", 154, 153, 60, 22);
    connect(btnExit, &QPushButton::clicked, this, &frmAssign::btnExit_Action);

    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    place(btnClear, "btnClear", 226, 153, 60, 22);
    connect(btnClear, &QPushButton::clicked, this, &frmAssign::btnClear_Action);

    tmr10 = new QTimer(this);
    tmr10->setObjectName(QStringLiteral("tmr10"));
    tmr10->setInterval(10000);
    tmr10->setSingleShot(false);
    connect(tmr10, &QTimer::timeout, this, &frmAssign::tmr10_Action);

    // Controls that lie outside the visible area: kept because the window's
    // neighbours may name them, never seen.
    chkLoan = new QCheckBox(QStringLiteral("Loan"), this);
    place(chkLoan, "chkLoan", 51, -53, 55, 20);
    label0 = new QLabel(QStringLiteral("Tallix ID :"), this);
    place(label0, "label0", 66, 250, 100, 20);
    label1 = new QLabel(QStringLiteral("Vote:"), this);
    place(label1, "label1", 6, 282, 68, 20);
    for (QLabel *l : {label0, label1}) {
        QFont f = l->font();
        f.setBold(true);
        f.setPointSize(14);
        l->setFont(f);
        label_Open(l);
    }
}

void frmAssign::label_Open(QLabel *label)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Resources::ThemeColour(QString(), QStringLiteral("LabelText")));
    label->setPalette(p);
}

void frmAssign::Event_Open()
{
    // At start-up this is where the command bar comes into being, hidden,
    // its register buttons pressed.
    if (!m_fromWelcome)
        emit lookupOpened();
    AppState::state().AssigningRemote = true;
    btnClear->setFocus();
    modGraphics::MoveToCenter(this);

    // Finding and setting up the base takes a good part of a second: the
    // window is on screen and says so meanwhile.
    textInstruction->setText(lookingText());
    BaseConnection::lookUpInBackground(this, [this](bool connected) { baseLookedUp(connected); });
    tmr10->stop();
}

QString frmAssign::instructionText()
{
    return QStringLiteral("Vote with your Tallix.  Your Tallix ID and vote will display below");
}

QString frmAssign::lookingText()
{
    return QStringLiteral("Looking for your Tallix base (receiver)\u2026");
}

void frmAssign::baseLookedUp(bool connected)
{
    if (connected) {
        textInstruction->setText(instructionText());
        writePrompt();
        // Nothing else reads votes while only this window is open: the bar's
        // pump is started here, without a poll, so that presses show.
        emit baseFound();
    } else {
        LogFileUtils::LogAction(QStringLiteral("No base station at start-up"));
        // The reason, which would otherwise be only in the action log that
        // nothing on this road shows.
        const QString why = BaseConnection::whyNotConnected();
        DialogUtils::PlainMessage(why.isEmpty() ? noBaseMessage() : noBaseMessage() + QStringLiteral("\n\n") + why);
        if (App *app = App::instance())
            app->quit();
    }
}

void frmAssign::writePrompt()
{
    BaseConnection::writeDisplay(promptLine1(), 1);
    BaseConnection::writeDisplay(promptLine2(), 2);
}

void frmAssign::baseWasReset()
{
    if (isVisible() && !tmr10->isActive())
        writePrompt();
}

void frmAssign::showPrompt()
{
    // Stopped first: writing the prompt may wait in the lost-base loop, and
    // the timer must not come due again meanwhile.
    tmr10->stop();
    writePrompt();
    txtButton->clear();
    txtRemote->clear();
    textInstruction->setVisible(true);
}

void frmAssign::btnClear_Action()
{
    showPrompt();
}

void frmAssign::tmr10_Action()
{
    showPrompt();
}

void frmAssign::btnExit_Action()
{
    if (App *app = App::instance())
        app->quit();
}

void frmAssign::btnStartSession_Action()
{
    emit sessionStartRequested();
}

QStringList frmAssign::studentMenuLabels(const QList<Student> &students)
{
    // Each entry sorts by name and ID and carries its label after a NUL.
    QStringList entries;
    entries.reserve(students.size());
    for (const Student &s : students) {
        const QString name = (s.firstName + QStringLiteral(", ") + s.lastName).trimmed();
        const QString label
            = name == QLatin1String(",") ? s.id : s.id + QStringLiteral(" (") + name + QStringLiteral(")");
        entries << name + s.id + QChar(0) + label;
    }
    std::sort(entries.begin(), entries.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (QString &entry : entries)
        entry = entry.mid(entry.indexOf(QChar(0)) + 1);
    return entries;
}

QStringList frmAssign::studentMenuEntries() const
{
    return studentMenuLabels(m_students ? m_students() : QList<Student>());
}

void frmAssign::cmmStudentsOpen()
{
    QMenu menu(this);
    for (const QString &label : studentMenuEntries())
        menu.addAction(label);
    if (const QAction *picked = menu.exec(QCursor::pos()))
        cmmStudentsAction(picked->text());
}

void frmAssign::cmmStudentsAction(const QString &text)
{
    Q_UNUSED(text);
}

void frmAssign::closeEvent(QCloseEvent *event)
{
    event->accept();
    tmr10->stop();
    if (App *app = App::instance())
        app->quit();
}

void frmAssign::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    setFocus();
    if (m_focusControl)
        m_focusControl->setFocus();
}
