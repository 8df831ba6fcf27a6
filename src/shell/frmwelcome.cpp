#include "shell/frmwelcome.h"

#include "shell/app.h"
#include "shell/frmassign.h"
#include "basestation/baseconnection.h"
#include "support/eventscripts.h"
#include "webvoting/modgeneralfunctions.h"
#include "webvoting/xmlescape.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/keptcopies.h"
#include "session/lecture.h"
#include "session/sessionfolder.h"
#include "support/logfileutils.h"
#include "support/appinfo.h"
#include "support/courseaccess.h"
#include "support/dialogutils.h"
#include "support/gui/picmover.h"
#include "support/gui/modgraphics.h"
#include "support/preferences.h"
#include "uikit/sharedwindow.h"
#include "uikit/clickcanvas.h"
#include "uikit/covalbutton.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

QColor hex(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

QPalette whitePalette(const QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, hex(0xFFFFFF));
    return p;
}

// Room between the course name and the edges of the logo tile it sits on.
constexpr int kCourseIndent = 12;

} // namespace

frmWelcome *frmWelcome::instance(const std::function<void(frmWelcome *)> &link)
{
    return SharedWindow<frmWelcome>::instance([&link](auto hold) {
        auto *window = new frmWelcome();
        hold(window);
        if (link)
            link(window);
        window->Event_Open();
        window->show();
    });
}

frmWelcome *frmWelcome::existing()
{
    return SharedWindow<frmWelcome>::existing();
}

frmWelcome::frmWelcome()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("frmWelcome"));
    // A closed welcome window is gone: the next use of the accessor makes a
    // new one that has not started a session.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Welcome"));
    setFixedSize(500, 500);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, hex(0xFFFFFF));
    setPalette(p);
    buildControls();
}


void frmWelcome::buildControls()
{
    const auto tile = [this](const char *name, const QString &picture, const QString &buttonClass, int left, int top,
                             int width, int height) {
        auto *t = new ClickCanvas(picture, this);
        t->setObjectName(QLatin1String(name));
        t->setGeometry(left, top, width, height);
        t->setButtonClass(buttonClass);
        return t;
    };
    clkRegister = tile("clkRegister", QStringLiteral("Register"), QStringLiteral("WelcomeBlue"), 256, 11, 234, 233);
    clkRegister->setToolTip(QStringLiteral("Look up remote IDs"));
    clkLogo = tile("clkLogo", QStringLiteral("Tallix"), QStringLiteral("Logo"), 10, 11, 234, 233);
    clkLogo->setMode(ClickCanvas::InertMode);
    clkLogo->setEnabled(false);
    clkSettings = tile("clkSettings", QStringLiteral("Settings"), QStringLiteral("Welcome"), 10, 255, 234, 234);
    clkSettings->setToolTip(QStringLiteral("Settings and preferences"));
    clkResume = tile("clkResume", QStringLiteral("resume"), QStringLiteral("Welcome"), 256, 255, 234, 234);
    clkResume->setToolTip(QStringLiteral("Resume the most recent session"));

    // The tiles take no hover look where the Start button's circle covers
    // them.
    const auto falseMouseOver = [this](int, int) {
        const QPoint at = mapFromGlobal(QCursor::pos());
        return ovalContainsPoint(at.x(), at.y());
    };
    for (ClickCanvas *t : {clkRegister, clkSettings, clkResume})
        t->setFalseMouseOver(falseMouseOver);

    connect(clkRegister, &ClickCanvas::Action, this, &frmWelcome::clkRegister_Action);
    connect(clkSettings, &ClickCanvas::Action, this, &frmWelcome::clkSettings_Action);
    connect(clkResume, &ClickCanvas::Action, this, &frmWelcome::clkResume_Action);

    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(376, 21, 100, 20);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setText(QStringLiteral("Version ") + AppInfo::versionText());
    const QPalette white = whitePalette(StaticText1);
    StaticText1->setPalette(white);
    StaticText1->hide();

    lblCourse = new QLabel(QStringLiteral("Course name"), this);
    lblCourse->setObjectName(QStringLiteral("lblCourse"));
    lblCourse->setGeometry(9, 135, 236, 101);
    lblCourse->setWordWrap(true);
    // The course name is outside text: never read as markup.
    lblCourse->setTextFormat(Qt::PlainText);
    lblCourse->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text keeps clear of the logo tile's edge.
    lblCourse->setIndent(kCourseIndent);
    QFont course = lblCourse->font();
    course.setPixelSize(16);
    lblCourse->setFont(course);
    lblCourse->setPalette(white);
    lblCourse_Open();

    clkStart = new COvalButton(this);
    clkStart->setObjectName(QStringLiteral("clkStart"));
    clkStart->setGeometry(180, 180, 141, 141);
    clkStart->setMaskPic(QStringLiteral("StartSession"));
    clkStart->setFillColor(hex(0xFFFFFF));
    clkStart->setBorderColor(hex(0x6CC54F));
    clkStart->setBorderWidth(0);
    clkStart->setHoverFillColor(hex(0x6CC54F));
    clkStart->setHoverBorderColor(hex(0xFFFFFF));
    clkStart->setClickFillColor(hex(0x6CC54F));
    clkStart->setClickBorderColor(hex(0x6CC54F));
    clkStart->setFocusPolicy(Qt::StrongFocus);
    clkStart->setToolTip(QStringLiteral("Start the class session"));
    clkStart->raise();
    connect(clkStart, &COvalButton::Action, this, &frmWelcome::clkStart_Action);

    tmrCheckSession = new QTimer(this);
    tmrCheckSession->setObjectName(QStringLiteral("tmrCheckSession"));
    tmrCheckSession->setInterval(1000);
}

QString frmWelcome::sessionStartPayload(const QString &courseName)
{
    const QChar q(34);
    return QStringLiteral("<Session>") + QStringLiteral("<Cd CourseName=") + q + WebVoting::xmlEscape(courseName.trimmed()) + q
        + QStringLiteral(" StartTime=") + q + QStringLiteral("000000") + q + QStringLiteral(" EndTime=") + q
        + QStringLiteral("000000") + q + QStringLiteral(" UnivName =") + q + q + QStringLiteral(" Zip=") + q + q
        + QStringLiteral(" Enabled=") + q + QStringLiteral("True") + q + QStringLiteral("/>")
        + QStringLiteral("</Session>");
}

int frmWelcome::fittedTextSize(const QString &text, const QFont &font, int width)
{
    return PicMover::fittingPixelSize(font, text, width - 4, 16, 10);
}

void frmWelcome::lblCourse_Open()
{
    const QString name = Preferences::PrefsString(QStringLiteral("CourseName")).trimmed();
    lblCourse->setText(QString());
    if (name.isEmpty())
        return;
    lblCourse->setText(QStringLiteral("[ ") + name + QStringLiteral(" ]"));
    lblCourse->setPalette(whitePalette(lblCourse));
    QFont f = lblCourse->font();
    f.setPixelSize(fittedTextSize(lblCourse->text(), f, lblCourse->width() - 2 * kCourseIndent));
    lblCourse->setFont(f);
}

void frmWelcome::Event_Open()
{
    tmrCheckSession->stop();
    modGraphics::MoveToCenter(this);
}

void frmWelcome::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const QString name = Preferences::PrefsText(QStringLiteral("CourseName"), QString()).trimmed();
    const QString text = name.isEmpty() ? QStringLiteral("[") + fallbackCourseName() + QStringLiteral("]") : name;
    if (lblCourse->text() != text) {
        lblCourse->setText(text);
        lblCourse->setPalette(whitePalette(lblCourse));
    }
}

QString frmWelcome::fallbackCourseName()
{
    // Until a course name is set, the browser-voting course's name, else the
    // course folder's: never an empty pair of brackets.
    const QString voting = modGeneralFunctions::webState().strCurrentCourseName.trimmed();
    if (!voting.isEmpty())
        return voting;
    return QDir(AppInfo::rootFolder()).dirName().trimmed();
}

void frmWelcome::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void frmWelcome::Event_Activate()
{
    setWindowTitle(QStringLiteral("Tallix ") + AppInfo::versionText().toLower());
}

bool frmWelcome::ovalContainsPoint(int x, int y) const
{
    return clkStart->ovalContainsPoint(x, y);
}

void frmWelcome::clkStart_Action()
{
    if (!modGeneralFunctions::webState().blnPlayAsOutvane)
        HandleSessionStart();
}

void frmWelcome::HandleSessionStart()
{
    // Another copy of the program holds the course folder: no session
    // starts here, and nothing is written.
    if (!CourseAccess::mayWrite())
        return;
    if (!BaseConnection::connected()) {
        DialogUtils::FMsgBox(BaseConnection::notConnectedMessage());
        return;
    }
    // The browser-voting payloads and the welcome window name the course.
    modGeneralFunctions::webState().strCurrentCourseName = Preferences::PrefsText(QStringLiteral("CourseName"), QString());
    // A course folder that cannot take the session's files is found out
    // now, not after the class has voted; the session's ID is claimed on
    // disk now, so that another program on the folder takes another one.
    const QString problem = SessionFolder::writeProblem();
    if (!problem.isEmpty()) {
        LogFileUtils::LogAction(QStringLiteral("Session folder cannot be written: ") + problem);
        const KeptCopies::Kept place = KeptCopies::placeForKeeping();
        DialogUtils::FMsgBox(QStringLiteral("The course folder can't be written\n\nTallix can't save this session in ")
                             + QDir::toNativeSeparators(SessionFolder::path()) + QStringLiteral(": ") + problem
                             + (place.path.isEmpty()
                                    ? QStringLiteral(".\n\nYou can still ask questions, but no other place can keep "
                                                     "their votes either (")
                                          + place.refusals.join(QStringLiteral("; "))
                                          + QStringLiteral("): until a save succeeds, they are only in Tallix's memory.")
                                    : QStringLiteral(".\n\nYou can still ask questions: until the course folder can "
                                                     "be written again, their votes will be kept ")
                                          + KeptCopies::where(place) + QStringLiteral(".")));
    } else if (const QString low = SessionFolder::lowSpace(); !low.isEmpty()) {
        LogFileUtils::LogAction(QStringLiteral("Session folder's disk nearly full: ") + low);
        const KeptCopies::Kept place = KeptCopies::placeForKeeping();
        DialogUtils::FMsgBox(QStringLiteral("Little room left for this session\n\nTallix saves this session in ")
                             + QDir::toNativeSeparators(SessionFolder::path()) + QStringLiteral(", but ") + low
                             + (place.path.isEmpty()
                                    ? QStringLiteral(". Free some room on that disk: no other place can keep a save "
                                                     "that no longer fits (")
                                          + place.refusals.join(QStringLiteral("; ")) + QStringLiteral(").")
                                    : QStringLiteral(". Free some room on that disk: Tallix tells you when a save no "
                                                     "longer fits, and keeps it instead ")
                                          + KeptCopies::where(place) + QStringLiteral(".")));
    }
    // Temporaries of saves an ended run left go before this run saves.
    SessionFolder::removeStaleTemporaries();
    // Sessions kept outside the course folder come back before a new one
    // begins (a Resume has seen to them already; in mid-class the open
    // session's own saves do), with those of a course folder gone that the
    // instructor takes in.
    if (!keptSettled && !AppState::state().SessionStarted) {
        offerUnclaimed();
        tellKept(KeptCopies::settle());
    }
    Voting::CurrentSession(true)->lectureID();
    // Started before in this run (the Retrieve Remote ID window's "Start
    // Session…" reaches this window in mid-class): the class goes on with
    // the session open, and the scripts, which count starts, hear of none.
    if (!std::exchange(AppState::state().SessionStarted, true))
        EventScripts::TriggeredEvent(QStringLiteral("SessionStart"), {}, 0);
    // A web session still open serves the class; one the bar has stopped
    // (or that could not be opened) is opened anew.
    if (!modGeneralFunctions::webState().blnPlayAsOutvane && modGeneralFunctions::webVotingEnabled()
        && !modGeneralFunctions::WsSessionOpen()) {
        if (!modGeneralFunctions::WsStartSession(
                sessionStartPayload(modGeneralFunctions::webState().strCurrentCourseName)))
            LogFileUtils::LogAction(QStringLiteral("Browser-voting session not opened"));
    }
    clickedStart = true;
    close();
    emit sessionStarted();
}

void frmWelcome::clkResume_Action()
{
    if (modGeneralFunctions::webState().blnPlayAsOutvane)
        return;
    // The most recent session may be the one another copy of the program is
    // running on this folder: while that copy holds the folder, no session
    // is read here.
    if (!CourseAccess::mayWrite())
        return;
    // A session with a question in it (running, waiting to start, or asked)
    // is this class's: taking up a stored one under it would lose a running
    // question. It goes on, as Start does.
    if (const auto open = Voting::CurrentSession(false); open && open->pollCount() > 0) {
        LogFileUtils::LogAction(QStringLiteral("Resume: the open session %1 goes on").arg(open->lectureID()));
        clkStart->Push();
        return;
    }
    // A session kept outside the course folder may hold more than its file
    // there: it comes back first, or Resume goes on from it.
    const QList<KeptCopies::Offer> left = offerUnclaimed();
    const KeptCopies::Settled kept = KeptCopies::settle();
    tellKept(kept);
    std::shared_ptr<Lecture> recent = KeptCopies::mostRecentLecture(kept);
    if (!recent) {
        QString message = QStringLiteral("Can't find previous log session data\n\nEnsure it is in the SessionData "
                                         "folder and named correctly (e.g. L1234567890.csv)");
        // Votes left outside the course folder are no session of this
        // course, but they are there: said where, where they go back by
        // themselves, and how this course takes them in if they are its own
        // (this folder may be theirs, come back from another disk).
        if (!left.isEmpty())
            message += QStringLiteral(".\n\nWhat was kept for another course folder, which is not there now, waits "
                                      "outside it: %1. Tallix puts it back by itself only into that folder, at its "
                                      "place or renamed or moved on its own disk; moved to another disk or restored "
                                      "from a backup elsewhere, it is another folder to Tallix. If this course folder "
                                      "is that one, click Resume again and then Take Them In.")
                           .arg(KeptCopies::stillWaiting(left));
        DialogUtils::FMsgBox(message);
        return;
    }
    Voting::SetCurrentSession(recent);
    keptSettled = true;
    clkStart->Push();
    keptSettled = false;
}

void frmWelcome::tellKept(const KeptCopies::Settled &kept)
{
    if (!kept.message.isEmpty())
        DialogUtils::FMsgBox(kept.message);
}

QList<KeptCopies::Offer> frmWelcome::offerUnclaimed()
{
    QList<KeptCopies::Offer> left;
    for (const KeptCopies::Offer &offer : KeptCopies::unclaimed()) {
        // They are another course folder's: leaving them is the default
        // button (Return), as are Escape and a box closed without a press.
        // Taking them in is a deliberate click on the box's far button,
        // never its cancel button, which Escape presses.
        if (DialogUtils::RunAlertPanel(QString(), offer.message, QStringLiteral("Leave Them"), QString(),
                                       QStringLiteral("Take Them In"))
            != 3) {
            LogFileUtils::LogAction(QStringLiteral("Kept votes of %1 left where they are").arg(offer.keptFor));
            left << offer;
            continue;
        }
        QString why;
        if (!KeptCopies::takeIn(offer, &why)) {
            DialogUtils::FMsgBox(QStringLiteral("The kept votes could not be taken in\n\nTallix could not take the "
                                                "%1 kept for %2 into this course: %3. They stay where they are.")
                                     .arg(offer.tables.isEmpty() ? QStringLiteral("votes")
                                                                 : QStringLiteral("votes and roll-call bindings"),
                                          QDir::toNativeSeparators(offer.keptFor), why));
            left << offer;
        }
    }
    return left;
}

void frmWelcome::clkSettings_Action()
{
    if (modGeneralFunctions::webState().blnPlayAsOutvane)
        return;
    // The settings window writes course files ("Set For Course", the
    // browser-voting setup): not while another copy holds the folder.
    if (!CourseAccess::mayWrite())
        return;
    emit settingsRequested();
    hide();
}

void frmWelcome::clkRegister_Action()
{
    if (modGeneralFunctions::webState().blnPlayAsOutvane)
        return;
    hide();
    // The register tile leads back to the remote ID look-up, which stays
    // open for the whole run.
    if (frmAssign *assign = frmAssign::existing()) {
        assign->show();
        assign->raise();
        assign->activateWindow();
    }
}

void frmWelcome::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Closed before any session started, the program ends; opened again in
    // mid-class, the window goes and the class goes on.
    if (!clickedStart && !AppState::state().SessionStarted) {
        if (App *app = App::instance())
            app->quit();
    }
}
