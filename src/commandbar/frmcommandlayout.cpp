// The command bar's controls, its two sizes and three pages, and the marks
// it shows (button states, the anonymous-question marker).
#include "commandbar/frmcommand.h"
#include "commandbar/webvotinglink.h"

#include "commandbar/barwidgets.h"
#include "session/currentsession.h"
#include "session/modgeneralfunctions.h"
#include "session/questions.h"
#include "support/gui/graphicsextensions.h"
#include "support/gui/picmover.h"
#include "support/gui/resources.h"
#include "support/gui/uideclares.h"
#include "support/prefshelpers.h"
#include "uikit/answerkeyfilter.h"
#include "uikit/clickcanvas.h"
#include "uikit/countdownclock.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

namespace {

// The lower panel's place in the small size: the question box's and the
// clock page's controls are laid out in window coordinates of that size.
constexpr int kPanelTop = 36;

// Names and places a newly made widget and returns the same pointer with its own type, so each
// maker below can go on setting up the result without a cast.
template <class W>
W *named(W *widget, const char *name, const QRect &geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

// A null icon gives a ClickCanvas without a picture, which the question box uses as the frames
// (cvsBorder) behind its text fields. By default the button is a push button with a border.
ClickCanvas *button(const char *icon, QWidget *parent, const char *name, const QRect &geometry,
                    int mode = ClickCanvas::PushMode, bool border = true)
{
    auto *b = icon ? new ClickCanvas(QString::fromLatin1(icon), parent) : new ClickCanvas(parent);
    b->setMode(mode);
    b->setHasBorder(border);
    return named(b, name, geometry);
}

// Captions use bold 11-pixel Trebuchet MS in black, and are then fitted to their text.
QLabel *caption(const QString &text, QWidget *parent, const char *name, const QRect &geometry)
{
    auto *label = named(new QLabel(text, parent), name, geometry);
    label->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Trebuchet MS"), 11, true));
    // Where the design's face is missing, a wider one must still fit.
    PicMover::AdjustFontForText(label, 11, 8);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}

// Text fields have no frame, no macOS focus ring, black text on white, and typing capped at
// maxLength characters by AnswerKeyFilter.
QLineEdit *boxField(QWidget *parent, const char *name, const QRect &geometry, int maxLength)
{
    auto *field = named(new QLineEdit(parent), name, geometry);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Arial Rounded MT Bold"), 11));
    AnswerKeyFilter::limitTyping(field, maxLength);
    QPalette p = field->palette();
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    field->setPalette(p);
    return field;
}

// The lower panel's controls are given in window coordinates of the small
// size; on their page they sit relative to the panel.
QRect inPanel(int left, int top, int width, int height)
{
    // For example, the OK button given as (128, 90) in the window lands at (128, 54) on its page,
    // because the panel itself starts at y 36.
    return {left, top - kPanelTop, width, height};
}

} // namespace

// The strip is built first, then the lower panel. Its pages are added in a fixed order: index 0 is
// the question box and index 1 is the clock page, the indices that ResizeToPage passes to
// setCurrentIndex.
void frmCommand::buildControls()
{
    // Every 2 seconds while browser voting runs, this timer calls tmrExecuteThread_Action.
    // handOverToBrowserVoting starts it when a question opens and stops it when the question
    // closes.
    tmrExecuteThread = new QTimer(this);
    tmrExecuteThread->setObjectName(QStringLiteral("tmrExecuteThread"));
    tmrExecuteThread->setInterval(2000);
    connect(tmrExecuteThread, &QTimer::timeout, this, &frmCommand::tmrExecuteThread_Action);

    buildStrip();

    // The lower panel is 200 by 100 and sits under the small strip. makeBig moves it below the big
    // strip instead.
    PagePanel1 = named(new QStackedWidget(this), "PagePanel1", {0, kPanelTop, 200, 100});
    auto *questionBox = new QWidget(PagePanel1);
    auto *clockPage = new QWidget(PagePanel1);
    PagePanel1->addWidget(questionBox);
    PagePanel1->addWidget(clockPage);
    buildClockPage(clockPage);
    buildQuestionBox(questionBox);

    buildInternalCommands();
}

void frmCommand::buildStrip()
{
    // The strip holds one page per size: index 0 is small and index 1 is big. makeBig switches
    // between them, and each button array below is indexed the same way.
    PagePanel2 = named(new QStackedWidget(this), "PagePanel2", {0, 0, 253, 43});
    auto *small = new QWidget(PagePanel2);
    auto *big = new QWidget(PagePanel2);
    PagePanel2->addWidget(small);
    PagePanel2->addWidget(big);

    clkPlay[1] = button("StartBig", big, "clkPlay1", {8, 8, 87, 28}, ClickCanvas::RadioMode);
    ProgressWheel2 = named(new BusyWheel(big), "ProgressWheel2", {20, 14, 16, 16});
    clkGraph[0] = button("Display", small, "clkGraph0", {78, 7, 72, 22});
    clkGraph[1] = button("DisplayBig", big, "clkGraph1", {100, 8, 99, 28});
    clkFuncMenu[0] = button("DownArrow", small, "clkFuncMenu0", {158, 7, 22, 22});
    clkFuncMenu[1] = button("DownArrow", big, "clkFuncMenu1", {204, 8, 30, 28});
    clkPlay[0] = button("Start", small, "clkPlay0", {8, 6, 62, 22}, ClickCanvas::RadioMode);
    ProgressWheel1 = named(new BusyWheel(small), "ProgressWheel1", {13, 9, 16, 16});

    // Both sizes share the same handlers. The graph buttons pass their index so that
    // clkGraph_Action changes only the pressed button's icon, and both play buttons start with
    // value true.
    for (int i = 0; i < 2; ++i) {
        clkPlay[i]->setValue(true);
        clkPlay[i]->setToolTip(QStringLiteral("Start or stop a question"));
        clkGraph[i]->setToolTip(QStringLiteral("Show/hide histogram"));
        connect(clkPlay[i], &ClickCanvas::Action, this, &frmCommand::clkPlay_Action);
        connect(clkGraph[i], &ClickCanvas::Action, this, [this, i] { clkGraph_Action(i); });
        connect(clkFuncMenu[i], &ClickCanvas::Action, this, &frmCommand::clkFuncMenu_Action);
    }
    // The busy wheels sit over the play buttons and stay hidden until showWheels(true).
    ProgressWheel1->hide();
    ProgressWheel2->hide();
}

void frmCommand::buildClockPage(QWidget *page)
{
    // In page coordinates the clock sits at (29, 0), 40 high. ResizeToPage adds its bottom edge
    // plus 10 to size the window for the clock page.
    cvsClock = named(new CountdownClock(page), "cvsClock", inPanel(29, 36, 121, 40));
    cvsClock->setToolTip(QStringLiteral("Time remaining"));
    cvsClock->setHiliteColor(QColor::fromRgb(0x888888));

    // The borderless plus and minus buttons only change the clock while it counts down: clkInc
    // adds 20, and clkDec shrinks the time in steps.
    clkInc = button("plus", page, "clkInc", inPanel(7, 42, 15, 15), ClickCanvas::PushMode, false);
    clkDec = button("minus", page, "clkDec", inPanel(7, 56, 15, 15), ClickCanvas::PushMode, false);
    clkInc->setScale(true);
    clkDec->setScale(true);
    clkInc->setToolTip(QStringLiteral("Increase time remaining"));
    clkDec->setToolTip(QStringLiteral("Decrease time remaining"));
    connect(clkInc, &ClickCanvas::Action, this, &frmCommand::clkInc_Action);
    connect(clkDec, &ClickCanvas::Action, this, &frmCommand::clkDec_Action);

    // The canvas to the right of the clock shows the current poll's unique vote count, drawn by
    // cvsCount_Paint.
    cvsCount = named(new PaintCanvas(page), "cvsCount", inPanel(151, 36, 37, 40));
    connect(cvsCount, &PaintCanvas::Paint, this, &frmCommand::cvsCount_Paint);
}

void frmCommand::buildQuestionBox(QWidget *page)
{
    // On the page, OK and Cancel sit at y 54 and are 20 high. In the small size ResizeToPage(0)
    // therefore sizes the window to 36 + 54 + 20 + 10 = 120.
    clkOK = button("OK", page, "clkOK", inPanel(128, 90, 50, 20));
    clkCancel = button("Cancel", page, "clkCancel", inPanel(8, 90, 50, 20));
    connect(clkOK, &ClickCanvas::Action, this, &frmCommand::clkOK_Action);
    connect(clkCancel, &ClickCanvas::Action, this, &frmCommand::clkCancel_Action);

    lblQuestion[0] = caption(QStringLiteral("Question:"), page, "lblQuestion0", inPanel(9, 42, 61, 18));
    // Each text field is drawn inside its frame button: the question frame spans x 64 to 179 and
    // holds the field from x 72 to 157 plus the menu arrow from x 159 to 179.
    cvsBorder[0] = button(nullptr, page, "cvsBorder0", inPanel(64, 40, 115, 22));
    clkMenu = button("DownArrow", page, "clkMenu", inPanel(159, 40, 20, 22), ClickCanvas::PushMode, false);
    connect(clkMenu, &ClickCanvas::Action, this, &frmCommand::clkMenu_Action);
    // Question titles are limited to 30 characters.
    txtQuestion = boxField(page, "txtQuestion", inPanel(72, 45, 85, 16), 30);
    // txtQuestion_Open: the title in the theme's label colour.
    QPalette title = txtQuestion->palette();
    title.setColor(QPalette::Text, Resources::ThemeColour(QString(), QStringLiteral("LabelText")));
    txtQuestion->setPalette(title);

    lblQuestion[1] = caption(QStringLiteral("Answer:"), page, "lblQuestion1", inPanel(9, 65, 61, 18));
    cvsBorder[1] = button(nullptr, page, "cvsBorder1", inPanel(63, 62, 33, 22));
    // The answer is one masked character, and AnswerKeyFilter is installed on the field.
    txtAnswer = boxField(page, "txtAnswer", inPanel(71, 67, 18, 16), 1);
    txtAnswer->setEchoMode(QLineEdit::Password);
    AnswerKeyFilter::install(txtAnswer);
}

void frmCommand::buildInternalCommands()
{
    // Outside the visible area of every size: pressed in code only.
    clkRegister[0] = button("LoanRegister", this, "clkRegister0", {424, -56, 111, 22}, ClickCanvas::ToggleMode);
    // While delayClose is set, ResizeToHeight only stores the requested height and restarts this
    // 5-second single shot. Only the last height asked for is applied when it fires.
    tmrDelayedClose = new QTimer(this);
    tmrDelayedClose->setObjectName(QStringLiteral("tmrDelayedClose"));
    tmrDelayedClose->setSingleShot(true);
    tmrDelayedClose->setInterval(5000);
    connect(tmrDelayedClose, &QTimer::timeout, this, &frmCommand::tmrDelayedClose_Action);

    // The "Capture Screen" caption and its button start hidden. cmdGrab_Action flips captureScreen
    // and uses the text "X" as the on mark.
    lblQuestion[2] = caption(QStringLiteral("Capture Screen"), this, "lblQuestion2", {265, 73, 87, 18});
    lblQuestion[2]->hide();
    cmdGrab = named(new QPushButton(this), "cmdGrab", {336, 73, 16, 16});
    cmdGrab->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Sans"), 12));
    cmdGrab->setCheckable(true);
    // cmdGrab_Open: the caption and the pressed look follow the switch.
    cmdGrab->setText(captureScreen ? QStringLiteral("X") : QString());
    cmdGrab->setChecked(captureScreen);
    cmdGrab->hide();
    connect(cmdGrab, &QPushButton::clicked, this, &frmCommand::cmdGrab_Action);

    clkRegister[1] = button("LoanRegisterBig", this, "clkRegister1", {241, -56, 162, 28}, ClickCanvas::ToggleMode);
    for (int i = 0; i < 2; ++i) {
        clkRegister[i]->setToolTip(QStringLiteral("Register remotes"));
        connect(clkRegister[i], &ClickCanvas::Action, this, [this, i] { clkRegister_Action(i); });
    }

    // Every internal command is a plain QPushButton parented to the bar.
    const auto command = [this](const QString &text, const char *name, const QRect &geometry) {
        return named(new QPushButton(text, this), name, geometry);
    };
    // Like Prefs, this sits above the visible area and is clicked from the function menu.
    cmdOnTheFly = command(QStringLiteral("On The Fly"), "cmdOnTheFly", {-15, -56, 103, 20});
    connect(cmdOnTheFly, &QPushButton::clicked, this, &frmCommand::cmdOnTheFly_Action);
    cmdPrefs = command(QStringLiteral("Prefs"), "cmdPrefs", {113, -56, 103, 20});
    connect(cmdPrefs, &QPushButton::clicked, this, &frmCommand::cmdPrefs_Action);
    // "Stop Nimbra Session": ends the web session.
    cmdEndSession = command(QStringLiteral("Stop Session"), "cmdEndSession", {128, 363, 106, 20});
    cmdEndSession->hide();
    connect(cmdEndSession, &QPushButton::clicked, this, [] { Seam<WebVotingLink>::get().endSession(); });
    // The student login status window belongs to browser voting: the press
    // asks for it, and the program opens it.
    cmdLog = command(QStringLiteral("Log"), "cmdLog", {571, 364, 80, 20});
    cmdLog->hide();
    connect(cmdLog, &QPushButton::clicked, this, &frmCommand::loginStatusRequested);
    // The question's announcement to the browser-voting service. Its end
    // goes with the session's save, so "Stop Polling" sends nothing.
    cmdStartPolling = command(QStringLiteral("Start Polling"), "cmdStartPolling", {122, 460, 112, 20});
    cmdStartPolling->hide();
    connect(cmdStartPolling, &QPushButton::clicked, this, &frmCommand::cmdStartPolling_Action);
    CmdStopPolling = command(QStringLiteral("Stop Polling"), "CmdStopPolling", {525, 452, 126, 20});

    // The anonymous-question marker is red. PaintMe replaces the "(*)" text with "*" and sizes it.
    lblMsg = named(new QLabel(QStringLiteral("(*)"), this), "lblMsg", {44, 187, 26, 20});
    lblMsg->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Sans"), 10, true));
    QPalette marker = lblMsg->palette();
    marker.setColor(QPalette::WindowText, QColor::fromRgb(0xC62422));
    lblMsg->setPalette(marker);
    // The anonymous question's mark lies over the play button's end: a
    // click there is the button's.
    lblMsg->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblMsg->hide();

    // Shown while calls to the browser-voting service keep failing.
    lblWebTrouble = named(new QLabel(QStringLiteral("!"), this), "lblWebTrouble", {4, 2, 10, 14});
    lblWebTrouble->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Sans"), 12, true));
    lblWebTrouble->setPalette(marker);
    lblWebTrouble->setToolTip(QStringLiteral("Browser voting: the web service is not answering"));
    lblWebTrouble->hide();

    // The remote-polling check: only that mode, which nothing switches on,
    // starts it.
    tmrCheckPolling = new QTimer(this);
    tmrCheckPolling->setObjectName(QStringLiteral("tmrCheckPolling"));
    tmrCheckPolling->setInterval(1000);
    connect(tmrCheckPolling, &QTimer::timeout, this, [] {});

    // The answer totals go to the browser-voting service after each save.
    cmdPostTotals = command(QStringLiteral("Post Totals"), "cmdPostTotals", {355, 467, 141, 20});
    connect(cmdPostTotals, &QPushButton::clicked, this, [] { Seam<WebVotingLink>::get().postTotals(); });
}

// Big size: the 200-wide panel is centred under the 253-wide strip at x (253 - 200) / 2 = 26 and y
// 43. The window becomes 253 by 43, only the strip, until ResizeToPage grows it. Small size: the
// window is 200 wide and 36 high, and the small strip's buttons end at x 180.
void frmCommand::makeBig(bool big)
{
    if (big) {
        PagePanel1->move((PagePanel2->width() - PagePanel1->width()) / 2, PagePanel2->height());
        PagePanel2->setCurrentIndex(1);
        setGeometry(geometry().x(), geometry().y(), PagePanel2->width(), PagePanel1->y());
    } else {
        PagePanel1->move(0, kPanelTop);
        PagePanel2->setCurrentIndex(0);
        setGeometry(geometry().x(), geometry().y(), PagePanel1->width(), PagePanel1->y());
    }
}

// Both sizes' play buttons always show the same icon, Stop while a page is open.
void frmCommand::setPlayIcons(bool stop)
{
    clkPlay[0]->setIcon(stop ? QStringLiteral("Stop") : QStringLiteral("Start"));
    clkPlay[1]->setIcon(stop ? QStringLiteral("StopBig") : QStringLiteral("StartBig"));
}

void frmCommand::showWheels(bool shown)
{
    ProgressWheel1->setVisible(shown);
    ProgressWheel2->setVisible(shown);
}

// Page -1 is idle and shows only the strip. Any other page is shown in the lower panel with the
// window grown to 10 pixels below that page's bottom control. The function menus work only when
// idle. For example, the clock page in the small size gives 36 + 0 + 40 + 10 = 86.
void frmCommand::ResizeToPage(int page)
{
    const int h = height();
    for (ClickCanvas *menu : clkFuncMenu)
        menu->setEnabled(page == -1);
    if (page == -1) {
        if (h != PagePanel1->y())
            ResizeToHeight(PagePanel1->y());
        setPlayIcons(false);
        return;
    }
    PagePanel1->setCurrentIndex(page);
    int target = 0;
    if (page == 0) {
        target = PagePanel1->y() + clkOK->y() + clkOK->height() + 10;
        setPlayIcons(true);
        // Opening the question box fills it with the next question's title and answer.
        prepNextQuestion();
    } else {
        target = PagePanel1->y() + cvsClock->y() + cvsClock->height() + 10;
        setPlayIcons(true);
    }
    ResizeToHeight(target);
}

// The window keeps its left edge and width, and changes its top so the bar stays on screen. On a
// 1080-high screen, a 43-high bar docked at top 1037 that grows to 120 moves up to top 960.
// Shrinking back from 960, where it touches the bottom, puts it at 1037 again. A bar above the
// bottom keeps its top when it shrinks.
void frmCommand::ResizeToHeight(int h)
{
    if (delayClose) {
        newHeight = h;
        tmrDelayedClose->start();
        return;
    }
    const QRect frame = geometry();
    int top = frame.top();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    const int current = frame.height();
    if (h > current) {
        if (top > screenHeight - h)
            top = screenHeight - h;
    } else if (top >= screenHeight - current) {
        top = screenHeight - h;
    }
    UIDeclares::SmoothMovement(this, top, frame.left(), frame.width(), h);
    update();
}

// If there is a next question row, its title and answer are used. An empty title becomes "Question
// N" from the list position, so questionIndex 2 gives "Question 3". Without a row the title counts
// polls, so 4 polls give "Question 5", and the answer is left empty.
void frmCommand::prepNextQuestion()
{
    QString title;
    QString answer;
    if (const Dictionary *row = Questions::nextQuestion()) {
        title = row->value(QStringLiteral("Question"), QString()).toString();
        // A row with an empty title cell counts as a row without one.
        if (title.isEmpty())
            title = QStringLiteral("Question ") + QString::number(Questions::state().questionIndex + 1);
        answer = row->value(QStringLiteral("Answer"), QString()).toString();
    } else {
        title = QStringLiteral("Question ") + QString::number(Voting::CurrentSession(true)->pollCount() + 1);
    }
    txtQuestion->setText(title.trimmed());
    // With the cursor at 0, a title longer than the field shows its start.
    txtQuestion->setCursorPosition(0);
    txtAnswer->setText(answer.trimmed());
}

// The values are set in both sizes, so switching size shows the right state. Only the button of
// the page that visiblePage returns is repainted.
void frmCommand::setStartButtonValue(bool value)
{
    for (ClickCanvas *b : clkPlay)
        b->setValue(value);
    clkPlay[size_t(visiblePage())]->update();
}

void frmCommand::setRegButtonValue(bool value)
{
    for (ClickCanvas *b : clkRegister)
        b->setValue(value);
    clkRegister[size_t(visiblePage())]->update();
}

void frmCommand::setDisplayButtonValue(bool value)
{
    for (ClickCanvas *b : clkGraph)
        b->setValue(value);
    clkGraph[size_t(visiblePage())]->update();
}

// A line number outside lcdDesired is ignored; the text is only queued here.
void frmCommand::queueLCD(const QString &text, int line)
{
    if (line >= 0 && line < lcdDesired.size())
        lcdDesired[line] = text;
}

// With anonymous polling off, the marker is hidden. With it on, the text is "*" at 22 pixels in
// the big size or 15 in the small one. With the big play button at x 8 and y 8, the mark goes to x
// 86 (big) or x 63 (small), and it is raised above the strip.
void frmCommand::PaintMe()
{
    if (!modGeneralFunctions::state().blnAnonymousPolling) {
        lblMsg->hide();
        return;
    }
    const bool big = PrefsHelpers::UsingBigCommandBar();
    lblMsg->setText(QStringLiteral("*"));
    QFont f = lblMsg->font();
    f.setPixelSize(big ? 22 : 15);
    lblMsg->setFont(f);
    // Both sizes measure from the big play button.
    lblMsg->move(clkPlay[1]->x() + (big ? 78 : 55), clkPlay[1]->y());
    lblMsg->show();
    lblMsg->raise();
}
