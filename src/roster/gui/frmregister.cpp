#include "roster/gui/frmregister.h"

#include "voting/votedispatcher.h"
#include "basestation/zizozevextensions.h"
#include "roster/studentroster.h"
#include "session/appstate.h"
#include "session/remotetranslation.h"
#include "support/dialogutils.h"
#include "support/gui/graphicsextensions.h"
#include "support/gui/modgraphics.h"
#include "support/gui/picmover.h"
#include "support/gui/resources.h"
#include "support/gui/windowextensions.h"
#include "support/logfileutils.h"
#include "support/preferences.h"
#include "support/ticks.h"
#include "uikit/clickcanvas.h"
#include "uikit/sharedwindow.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QTimer>

namespace {

const QColor kGreen(0, 255, 0);
const QColor kWhite(255, 255, 255);
const QColor kGray(130, 131, 130);
// The letters and the check mark in the boxes: gray on the bright green
// (and even on white) is lost from the back of a room; this dark ink reads
// on both, while the fills keep saying open (white) and taken (green).
const QColor kBoxInk(34, 34, 34);

constexpr int kBoxWidth = 30;
constexpr int kFirstBoxRight = 65;  // from the canvas's right edge
constexpr int kSecondBoxRight = 30;
constexpr int kTextRight = 70;
constexpr int kSpeedPeriodMs[] = {55, 35, 15};

// The design places the backdrop's children in window coordinates, with the
// backdrop at 20, 10; they are its children, moved and clipped with it.
const QPoint kBackdropAt(20, 10);
QRect onBackdrop(const QRect &inWindow)
{
    return inWindow.translated(-kBackdropAt);
}

const QString kCouldNotCommunicate = QStringLiteral("There was an error comunicating with the Tallix base.");

QFont laneFont()
{
    QFont f(QStringLiteral("Trebuchet MS"));
    f.setPixelSize(23);
    return f;
}

QFont boxFont()
{
    QFont f = laneFont();
    f.setBold(true);
    return f;
}

// The backdrop picture under the lanes, the speed buttons and the look-for
// text.
class BackdropCanvas final : public QWidget
{
public:
    explicit BackdropCanvas(QWidget *parent)
        : QWidget(parent)
        , m_picture(Resources::ThemePicture(QString(), QStringLiteral("RegistrationBackdrop")))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_picture.isNull())
            return;
        QPainter g(this);
        g.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

// The lane canvas: it draws nothing of its own, so the backdrop shows
// between the rows, and hands its painting to the window.
class LaneCanvas final : public QWidget
{
public:
    explicit LaneCanvas(frmRegister *window, QWidget *parent)
        : QWidget(parent)
        , m_window(window)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        m_window->drawLists(g);
    }

private:
    frmRegister *m_window;
};

} // namespace

frmRegister *frmRegister::instance(const std::function<void(frmRegister *)> &link)
{
    return SharedWindow<frmRegister>::instance([&link](auto hold) {
        auto *window = new frmRegister();
        hold(window);
        if (link)
            link(window);
        window->open();
    });
}

frmRegister *frmRegister::existing()
{
    return SharedWindow<frmRegister>::existing();
}

frmRegister::frmRegister()
{
    setObjectName(QStringLiteral("frmRegister"));
    // A closed roll call is gone: the next one starts with blank lanes.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    buildControls();
    lblClear_Open();
    txtLookFor_Open();
    showWhyNoStudent();
}

void frmRegister::buildControls()
{
    Canvas1 = new BackdropCanvas(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(QRect(kBackdropAt, QSize(729, 590)));

    clkClose = new ClickCanvas(QStringLiteral("Close"), this);
    clkClose->setObjectName(QStringLiteral("clkClose"));
    clkClose->setGeometry(727, 603, 34, 12);
    clkClose->setMode(ClickCanvas::PushMode);
    clkClose->setButtonClass(QString());
    clkClose->setScale(true);
    clkClose->setHasBorder(false);
    clkClose->setFocusPolicy(Qt::NoFocus);
    connect(clkClose, &ClickCanvas::Action, this, &frmRegister::clkClose_Action);
    connect(clkClose, &ClickCanvas::MouseEnter, this, &frmRegister::clkClose_MouseEnter);
    connect(clkClose, &ClickCanvas::MouseExit, this, &frmRegister::clkClose_MouseExit);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kSpeedPeriodMs[1]);
    connect(Timer1, &QTimer::timeout, this, &frmRegister::Timer1_Action);
    Timer1->start();

    lblClear = new QLabel(QStringLiteral("Press D to Confirm Clear"), this);
    lblClear->setObjectName(QStringLiteral("lblClear"));
    lblClear->setGeometry(306, 563, 471, 36);
    QFont clearFont(QStringLiteral("Trebuchet MS"));
    clearFont.setPixelSize(31);
    lblClear->setFont(clearFont);
    lblClear->setAlignment(Qt::AlignCenter);
    lblClear->setTextFormat(Qt::PlainText);
    QPalette clearPalette = lblClear->palette();
    clearPalette.setColor(QPalette::WindowText, QColor(130, 130, 130));
    lblClear->setPalette(clearPalette);

    Canvas2 = new QWidget(this);
    Canvas2->setObjectName(QStringLiteral("Canvas2"));
    Canvas2->setGeometry(789, 164, 16, 347);

    cvsReg = new LaneCanvas(this, Canvas1);
    cvsReg->setObjectName(QStringLiteral("cvsReg"));
    cvsReg->setGeometry(onBackdrop({325, 87, 415, 456}));

    const int speedLeft[] = {463, 553, 666};
    for (int i = 0; i < 3; ++i) {
        auto *option = new QRadioButton(Canvas1);
        option->setObjectName(QStringLiteral("optSpeed%1").arg(i));
        option->setGeometry(onBackdrop({speedLeft[i], 55, 20, 20}));
        option->setChecked(i == 1);
        connect(option, &QRadioButton::clicked, this, [this, i] { optSpeed_Action(i); });
        optSpeed.append(option);
    }

    txtLookFor = new QLabel(QStringLiteral("Look for your Student ID"), Canvas1);
    txtLookFor->setObjectName(QStringLiteral("txtLookFor"));
    txtLookFor->setGeometry(onBackdrop({71, 129, 260, 112}));
    QFont lookFont(QStringLiteral("Trebuchet MS"));
    lookFont.setPixelSize(20);
    lookFont.setBold(true);
    txtLookFor->setFont(lookFont);
    txtLookFor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtLookFor->setWordWrap(true);
    txtLookFor->setTextFormat(Qt::PlainText);
    QPalette lookPalette = txtLookFor->palette();
    lookPalette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    txtLookFor->setPalette(lookPalette);

    // Over the lanes, which stay blank while it shows.
    lblNoStudent = new QLabel(Canvas1);
    lblNoStudent->setObjectName(QStringLiteral("lblNoStudent"));
    lblNoStudent->setGeometry(onBackdrop({345, 120, 375, 300}));
    QFont noStudentFont(QStringLiteral("Trebuchet MS"));
    noStudentFont.setPixelSize(18);
    lblNoStudent->setFont(noStudentFont);
    lblNoStudent->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblNoStudent->setWordWrap(true);
    lblNoStudent->setTextFormat(Qt::PlainText);
    QPalette noStudentPalette = lblNoStudent->palette();
    noStudentPalette.setColor(QPalette::WindowText, QColor(68, 68, 68));
    lblNoStudent->setPalette(noStudentPalette);
    lblNoStudent->hide();
}

void frmRegister::showWhyNoStudent()
{
    // The roster is read again only once its export changed, so asking at
    // every tick costs a look at the file while nobody is there.
    const QString why = StudentRoster::noStudentToCall();
    const QString text = why.isEmpty() ? QString() : QStringLiteral("No students to call\n\n") + why;
    if (text == lblNoStudent->text())
        return;
    lblNoStudent->setText(text);
    lblNoStudent->setVisible(!text.isEmpty());
}

void frmRegister::lblClear_Open()
{
    lblClear->setText(QString());
}

void frmRegister::txtLookFor_Open()
{
    txtLookFor->setText(lookForText());
}

QString frmRegister::lookForText()
{
    QString what;
    switch (Preferences::PrefsInt(QStringLiteral("CLASSREGISTRATION"), 2)) {
    case 0:
        what = QStringLiteral("Last Name, First Name");
        break;
    case 2:
        what = QStringLiteral("Last Name, First Initial & Student ID");
        break;
    default:
        what = QStringLiteral("Student ID");
        break;
    }
    return QStringLiteral("Look for your ") + what;
}

// --- Opening and closing -------------------------------------------------------------

void frmRegister::Event_Open()
{
    closeBoxType = 2;
    sideBar = false;
    fast = true;
    m_rollCall.preregister.clear();
    LogFileUtils::LogAction(QStringLiteral("frmRegister.open"));
    AppState::state().Registering = true;
    modGraphics::MoveToCenter(this);
    if (!Voting::WarnBaseCode()) {
        finishStartingRegistration();
        return;
    }
    // The warning is modal: the window is on the screen first, so that the
    // warning stands above the roll call it speaks of rather than alone.
    appear();
    // The warning's Close button goes on with finishStartingRegistration;
    // closed any other way, roll call does not start.
    if (!m_showWarning || !m_showWarning())
        finishStartingRegistration();
}

void frmRegister::finishStartingRegistration()
{
    m_rollCall.findDuplicateDisplayNames();
    // Without a base nothing can be accepted: the same message, and the
    // lanes scroll all the same.
    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    if (!base || !ZizozevExtensions::startedAcceptingVotes(base))
        DialogUtils::FMsgBox(QStringLiteral("Couldn't start registration\n\n") + kCouldNotCommunicate);
    running = true;
    requestUIUpdates();
    // The bar's register buttons show pressed, and its heartbeat, the only
    // reader of the base's votes, runs.
    emit started();
}

void frmRegister::baseWasReset()
{
    if (!running)
        return;
    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    if (!base || !ZizozevExtensions::startedAcceptingVotes(base))
        DialogUtils::FMsgBox(QStringLiteral("Couldn't start registration\n\n") + kCouldNotCommunicate);
}

void frmRegister::Event_Close()
{
    if (const TdxPtr base = ZizozevExtensions::ZizozevBase(true); base && ZizozevExtensions::acceptingVotes(base)) {
        if (!ZizozevExtensions::stoppedAcceptingVotes(ZizozevExtensions::ZizozevBase(true)))
            DialogUtils::FMsgBox(QStringLiteral("Couldn't stop registration\n\n") + kCouldNotCommunicate);
    }
    AppState::state().Registering = false;
    emit ended();
    // The bindings of this roll call go to disk now rather than only when
    // the program ends, so a crash later in the session keeps them.
    if (!RemoteTranslation::saveRemotes())
        LogFileUtils::LogAction(QStringLiteral("Couldn't save the remotes registered in roll call"));
}

void frmRegister::clkClose_Action()
{
    close();
}

bool frmRegister::triggersCloseBox(int x, int y) const
{
    const QRect r = clkClose->geometry();
    if (containsPoint(r.left(), r.top(), r.width(), r.height(), x, y))
        return true;
    return FadeWindow::triggersCloseBox(x, y);
}

void frmRegister::clkClose_MouseEnter()
{
    updateCloseBox();
}

void frmRegister::clkClose_MouseExit()
{
    updateCloseBox();
}

void frmRegister::updateCloseBox()
{
    // The kit's close box lights up while the pointer is over the button.
    update(QRect(width() - kStripWidth + 4, height() - 12, 6, 6));
}

void frmRegister::Event_Resized()
{
    Canvas1->move((width() - Canvas1->width()) / 2, (height() - Canvas1->height()) / 2);
}

void frmRegister::Event_Paint(QPainter &g)
{
    g.fillRect(rect(), kWhite);
}

// --- Scrolling --------------------------------------------------------------------------

void frmRegister::setFastScrolling(bool everyTick)
{
    fast = everyTick;
    flipflop = false;
}

void frmRegister::Timer1_Action()
{
    if (!running)
        return;
    flipflop = !flipflop;
    if (flipflop && !fast)
        return;
    if (iter == 0)
        bringWarnToFront();
    cvsReg->update();
    ++iter;
    showWhyNoStudent();
    if (m_rollCall.clearTimeout < Ticks::now() && !lblClear->text().isEmpty())
        lblClear->setText(QString());
}

void frmRegister::optSpeed_Action(int index)
{
    if (index < 0 || index > 2)
        return;
    Timer1->setInterval(kSpeedPeriodMs[index]);
    Timer1->start(); // the new period counts from now
}

void frmRegister::bringWarnToFront()
{
    emit scrollingStarted();
}

// --- Presses ------------------------------------------------------------------------------

void frmRegister::processVote(qint32 button, const QString &remoteID)
{
    if (const std::optional<QString> text = m_rollCall.processVote(button, remoteID)) {
        lblClear->setText(*text);
        PicMover::AdjustFontForText(lblClear, 31, 10);
    }
}

// --- Drawing ------------------------------------------------------------------------------

void frmRegister::drawLists(QPainter &g)
{
    const int w = g.device()->width();
    const int h = g.device()->height();
    g.setFont(laneFont());
    const QFontMetrics metrics(g.font(), g.device());
    const int th = std::max(1, metrics.height());
    const int ascent = metrics.ascent();

    const int offset = iter % th;
    if (offset == 0)
        m_rollCall.moveDownOne();
    int y = h + offset;

    g.setRenderHint(QPainter::Antialiasing);
    const auto box = [&](int right, const QColor &fill) {
        // The outline runs half a pixel inside the box, so the box at the
        // canvas's right edge keeps its whole border.
        QPainterPath path;
        path.addRoundedRect(QRectF(w - right, y - ascent, kBoxWidth, th).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        g.fillPath(path, fill);
        g.setPen(kGray);
        g.drawPath(path);
    };
    const auto letter = [&](int centreFromRight, const QString &text) {
        g.setPen(kBoxInk);
        g.setFont(boxFont());
        GraphicsExtensions::DrawCentredString(g, text, w - centreFromRight, y, 0, false);
        g.setFont(laneFont());
    };

    const QStringList *lanes[] = {&m_rollCall.listThree, &m_rollCall.listTwo, &m_rollCall.listOne};
    for (int lane = 0; lane < 3; ++lane) {
        const QStringList &rows = *lanes[lane];
        for (qsizetype i = 1; i < rows.size(); ++i, y -= th) {
            const QString &row = rows.at(i);
            if (row.isEmpty())
                continue;
            const QString id = RollCall::rowField(row, 1);
            const bool named = !RollCall::rowField(row, 2).isEmpty();
            QString text = m_rollCall.listDisplayStr(id, false);

            if (lane == 1 && named) {
                const QString first = m_rollCall.preregisteredRemoteID(id);
                box(kFirstBoxRight, first.isEmpty() ? kWhite : kGreen);
                if (!first.isEmpty())
                    text = first + QLatin1Char('=') + text;
                letter(kFirstBoxRight - kBoxWidth / 2, RollCall::rowField(row, 3));
            } else if (lane == 0 && named) {
                const QString first = m_rollCall.preregisteredRemoteID(id);
                const QString bound = RemoteTranslation::remoteForStudent(id);
                if (!bound.isEmpty()) {
                    text = bound + QLatin1Char('=') + text;
                    box(kSecondBoxRight, kGreen);
                    letter(kSecondBoxRight - kBoxWidth / 2, QStringLiteral("\u2713"));
                } else if (!first.isEmpty()) {
                    box(kFirstBoxRight, kGreen);
                    text = first + QLatin1Char('=') + text;
                    box(kSecondBoxRight, kWhite);
                    letter(kSecondBoxRight - kBoxWidth / 2, RollCall::rowField(row, 4));
                }
            }

            if (text.isEmpty())
                continue;
            const Fitted &fit = fitted(text, w - kTextRight, g);
            g.setPen(kGray);
            GraphicsExtensions::drawString(g, fit.shown, fit.x, y);
        }
    }
}

const frmRegister::Fitted &frmRegister::fitted(const QString &text, int room, const QPainter &g)
{
    // The texts on the lanes, with their remote prefixes, are a few dozen;
    // more than this many means the earlier ones have scrolled away.
    constexpr qsizetype kKept = 256;
    if (room != m_fittedRoom || m_fitted.size() >= kKept) {
        m_fitted.clear();
        m_fittedRoom = room;
    }
    if (const auto it = m_fitted.constFind(text); it != m_fitted.constEnd())
        return *it;
    // Right-aligned against the boxes; a text too wide for the room starts
    // at the left edge and is shortened.
    const QFontMetrics metrics(g.font(), g.device());
    const int width = int(metrics.horizontalAdvance(text));
    Fitted fit;
    if (width <= room)
        fit = {text, room - width};
    else
        fit = {QFontMetricsF(g.font(), g.device()).elidedText(text, Qt::ElideRight, room), 0};
    return *m_fitted.insert(text, fit);
}
