#include "shell/frmwarnbasecode.h"

#include "voting/votedispatcher.h"
#include "support/gui/graphicsextensions.h"
#include "support/gui/modgraphics.h"
#include "support/gui/picmover.h"
#include "support/gui/resources.h"
#include "support/gui/windowextensions.h"
#include "support/preferences.h"
#include "support/ticks.h"
#include "uikit/clickcanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

QString frequencyCode(int which)
{
    return Preferences::PrefsText(which == 1 ? QStringLiteral("Frequency1") : QStringLiteral("Frequency2"),
                                  QStringLiteral("A"));
}

} // namespace

QString frmWarnBasecode::instructionText()
{
    return QStringList{QStringLiteral("1. Hold your On/Off button for 2 seconds"),
                       QStringLiteral("    (the blue light will flash)."),
                       QString(),
                       QStringLiteral("2. Press [BASECODE]."),
                       QString(),
                       QStringLiteral("3. Your \"Vote Status\" will turn green"),
                       QStringLiteral("    after you've entered the code. Your"),
                       QStringLiteral("    frequency has changed."),
                       QString(),
                       QStringLiteral("4. Vote.")}
        .join(QLatin1Char('\n'));
}

frmWarnBasecode::frmWarnBasecode(std::shared_ptr<PollData> waitingPoll)
    : m_poll(std::move(waitingPoll))
{
    setObjectName(QStringLiteral("frmWarnBasecode"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(400, 380);
    setMinimumSize(64, 64);
    buildControls();
}

void frmWarnBasecode::buildControls()
{
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(25, 14, 350, 29);
    StaticText1->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Trebuchet MS"), 24, true));
    StaticText1->setAlignment(Qt::AlignCenter);
    QPalette heading = StaticText1->palette();
    heading.setColor(QPalette::WindowText, Resources::ThemeColour(QString(), QStringLiteral("H1Button.1")));
    StaticText1->setPalette(heading);
    StaticText1->setText(headingText() + frequencyCode(1) + frequencyCode(2));

    StaticText2 = new QLabel(this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setGeometry(40, 89, 321, 203);
    StaticText2->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Trebuchet MS"), 16));
    StaticText2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText2->setTextFormat(Qt::PlainText);
    QPalette black = StaticText2->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    StaticText2->setPalette(black);
    StaticText2->setText(QString(instructionText())
                             .replace(QStringLiteral("[BASECODE]"),
                                      frequencyCode(1) + QStringLiteral(" Then ") + frequencyCode(2)));
    // Where the design's face is missing, a wider one must still fit its
    // longest line.
    QString longest;
    for (const QString &line : StaticText2->text().split(QLatin1Char('\n')))
        if (line.size() > longest.size())
            longest = line;
    QFont instructions = StaticText2->font();
    instructions.setPixelSize(PicMover::fittingPixelSize(instructions, longest, StaticText2->width() - 4, 16, 10));
    StaticText2->setFont(instructions);

    chkWarn = new QCheckBox(QStringLiteral("Warn again on next question"), this);
    chkWarn->setObjectName(QStringLiteral("chkWarn"));
    chkWarn->setGeometry(20, 339, 163, 16);
    chkWarn->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Trebuchet MS"), 10));
    chkWarn->setPalette(black);
    chkWarn->setChecked(Voting::WarnBaseCode());

    clkClose = new ClickCanvas(QStringLiteral("Close"), this);
    clkClose->setObjectName(QStringLiteral("clkClose"));
    clkClose->setGeometry(308, 339, 67, 21);
    clkClose->setMode(ClickCanvas::PushMode);
    clkClose->setHasBorder(true);
    connect(clkClose, &ClickCanvas::Action, this, &frmWarnBasecode::clkClose_Action);

    lblCloseTime = new QLabel(this);
    lblCloseTime->setObjectName(QStringLiteral("lblCloseTime"));
    lblCloseTime->setGeometry(0, 367, 400, 13);
    lblCloseTime->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Trebuchet MS"), 10, false, true));
    lblCloseTime->setAlignment(Qt::AlignCenter);
    QPalette grey = lblCloseTime->palette();
    grey.setColor(QPalette::WindowText, QColor::fromRgb(0x808080));
    lblCloseTime->setPalette(grey);
    // The design's dashes never show.
    lblCloseTime->setText(QString());

    tmrClose = new QTimer(this);
    tmrClose->setObjectName(QStringLiteral("tmrClose"));
    tmrClose->setSingleShot(true);
    tmrClose->setInterval(1000);
    connect(tmrClose, &QTimer::timeout, this, &frmWarnBasecode::tmrClose_Action);

    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(1000);
    connect(tmrUpdate, &QTimer::timeout, this, &frmWarnBasecode::tmrUpdate_Action);
}

void frmWarnBasecode::Event_Open()
{
    const qint32 n = Preferences::PrefsInt(QStringLiteral("FREQUENCYALERT"), 0);
    if (n < 0)
        return;
    int seconds = 0;
    switch (n) {
    case 1:
        seconds = 5;
        break;
    case 2:
        seconds = 15;
        break;
    case 3:
        seconds = 30;
        break;
    default:
        // "Until manually closed": the auto-close never fires.
        break;
    }
    m_closeTime = Ticks::now() + qint64(seconds) * 60;
    if (seconds > 0) {
        tmrClose->setInterval(seconds * 1000);
        tmrClose->start();
    }
    tmrUpdate->start();
    modGraphics::MoveToCenter(this);
    WindowExtensions::setTopmost(this, true);
}

void frmWarnBasecode::Event_Paint(QPainter &g)
{
    g.fillRect(rect(), Qt::white);
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(Qt::white);
    g.drawRect(25, 71, 350 - 1, 238 - 1);
}

void frmWarnBasecode::tmrUpdate_Action()
{
    if (m_closeTime == 0)
        tmrUpdate->stop();
    const qint64 seconds = std::llround(double(m_closeTime - Ticks::now()) / 60.0);
    if (seconds <= 0)
        lblCloseTime->setText(QString());
    else
        lblCloseTime->setText(QStringLiteral("Warning will disappear in ") + QString::number(seconds)
                              + QStringLiteral(" seconds..."));
}

void frmWarnBasecode::tmrClose_Action()
{
    clkClose->push();
}

void frmWarnBasecode::clkClose_Action()
{
    Voting::state().ShouldWarn = chkWarn->isChecked();
    m_closedByButton = true;
    // The window is deleted later, so its poll is still there to hand on.
    const std::shared_ptr<PollData> waiting = m_poll;
    close();
    if (waiting)
        emit questionReleased(waiting);
    else
        emit rollCallReleased();
}

void frmWarnBasecode::Event_Close()
{
    tmrClose->stop();
    tmrUpdate->stop();
    // Closed any other way than by its Close button, the question it held
    // back does not start; the bar must not wait for it any longer.
    if (!m_closedByButton && m_poll)
        emit questionDismissed(m_poll);
}

void frmWarnBasecode::showEvent(QShowEvent *event)
{
    FadeWindow::showEvent(event);
    // The question (or roll call) waits for the Close button: no window that
    // opens while the warning is up may cover it, whatever opens it (the
    // results grid, say, which the question's start opens a heartbeat later).
    qApp->installEventFilter(this);
}

void frmWarnBasecode::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    FadeWindow::hideEvent(event);
}

bool frmWarnBasecode::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        const auto *window = static_cast<QWidget *>(watched);
        // A window is mapped after its Show event: the warning rises once
        // the other stands.
        if (window->isWindow() && staysBelow(window))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (isVisible())
                        raise();
                },
                Qt::QueuedConnection);
    }
    return FadeWindow::eventFilter(watched, event);
}

bool frmWarnBasecode::staysBelow(const QWidget *window) const
{
    // A modal box is answered first: below the warning it would hide while
    // it blocks the Close button. Menus and tooltips open over everything
    // and go again by themselves. Two warnings would raise each other in turn.
    if (window == this || window->isModal() || qobject_cast<const frmWarnBasecode *>(window))
        return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

void frmWarnBasecode::runModal()
{
    WindowExtensions::setTopmost(this, true);
    setWindowModality(Qt::ApplicationModal);
    // A modal window on the window thread: the nested loop serves every event
    // (the heartbeat included) until the warning is gone.
    QEventLoop loop;
    QPointer<frmWarnBasecode> self(this);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    open();
    if (self && self->isVisible())
        loop.exec();
}

void frmWarnBasecode::switchToRollCall()
{
    chkWarn->setText(chkWarn->text().replace(QStringLiteral("question"), QStringLiteral("roll call")));
    show();
    raise();
}
