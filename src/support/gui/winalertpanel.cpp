#include "support/gui/winalertpanel.h"

#include "support/gui/graphicsextensions.h"
#include "support/gui/bugreporting.h"
#include "support/programstate.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace DialogUtils {
namespace {

// The program's icon on every alert, once the start-up has set it.
struct AlertLooks
{
    QPixmap icon;
};

AlertLooks &looks()
{
    return ProgramState::current().part<AlertLooks>();
}

QWidget *asWidget(QObject *parent)
{
    return qobject_cast<QWidget *>(parent);
}

} // namespace

QPixmap alertIcon()
{
    return looks().icon;
}

void setAlertIcon(const QPixmap &icon)
{
    looks().icon = icon;
}

int WidgetPresenter::runAlert(const AlertRequest &request)
{
    QWidget *parent = asWidget(request.parent);
    std::unique_ptr<winAlertPanel> alert;
    if (request.sheet && parent)
        alert = std::make_unique<winAlertSheet>(parent);
    else
        alert = std::make_unique<winAlertPanel>();
    alert->setTitle(request.title);
    alert->setMessage(request.message);
    alert->setButtons(request.button1, request.button2, request.button3);
    runBox(*alert);
    return alert->clickedButton();
}

void WidgetPresenter::showMessage(const QString &message, const QString &title, QObject *parent,
                                  const QString &explanation)
{
    QWidget *p = asWidget(parent);
    QMessageBox box(p);
    box.setWindowModality(p ? Qt::WindowModal : Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(title.trimmed());
    box.setText(message.trimmed());
    box.setInformativeText(explanation.trimmed());
    box.setStandardButtons(QMessageBox::Ok);
    runBox(box);
}

void WidgetPresenter::errorBox(const QString &message, QObject *parent)
{
    BugReporting::runErrorBox(message, parent);
}

void WidgetPresenter::plainMessage(const QString &message)
{
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setStandardButtons(QMessageBox::Ok);
    runBox(box);
}

void WidgetPresenter::runBox(QDialog &box)
{
    m_up.append(&box);
    box.exec();
    m_up.removeAll(&box);
}

void WidgetPresenter::closeBoxes()
{
    // Innermost first: each box's call returns as its own loop ends. An
    // alert closed this way answers 0 (no button was pressed).
    const QList<QPointer<QDialog>> up = std::exchange(m_up, {});
    for (qsizetype i = up.size() - 1; i >= 0; --i) {
        if (QDialog *box = up.at(i))
            box->done(0);
    }
}

} // namespace DialogUtils

namespace {

// Draws the alert's icon scaled into the whole canvas.
class IconCanvas : public QWidget
{
public:
    IconCanvas(winAlertPanel *alert, QWidget *parent)
        : QWidget(parent)
        , m_alert(alert)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_alert->icon().isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), m_alert->icon());
    }

private:
    winAlertPanel *m_alert;
};

QFont systemFont(int pixelSize, bool bold)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// A message label drawn as the alert measures it: wrapped at word
// boundaries, and inside a run without blanks where the run is wider than
// the label (a long path, a pasted key), so no text is clipped.
class MessageLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        g.setFont(font());
        g.setPen(palette().color(QPalette::WindowText));
        GraphicsExtensions::drawString(g, text(), 0, QFontMetrics(font()).ascent(), width());
    }
};

QLabel *makeLabel(QWidget *parent, const QString &name, const QRect &geometry, int pixelSize, bool bold)
{
    auto *label = new MessageLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(systemFont(pixelSize, bold));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    return label;
}

// The height of the text wrapped at the width in the font; 0 for no text.
int measuredHeight(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty())
        return 0;
    QImage scratch(2, 2, QImage::Format_ARGB32);
    QPainter g(&scratch);
    g.setFont(font);
    return GraphicsExtensions::stringHeight(g, text, width);
}

} // namespace

winAlertPanel::winAlertPanel(QWidget *parent)
    : winAlertPanel(parent, false)
{
}

winAlertPanel::winAlertPanel(QWidget *parent, bool sheet)
    : QDialog(parent,
              (sheet ? Qt::Sheet : Qt::Dialog | Qt::WindowStaysOnTopHint) | Qt::CustomizeWindowHint
                  | Qt::WindowTitleHint)
    , m_sheet(sheet)
{
    setObjectName(sheet ? QStringLiteral("winAlertSheet") : QStringLiteral("winAlertPanel"));
    setModal(true);
    setFixedSize(504, 140);
    setAutoFillBackground(true);

    m_lblMessage[1] = makeLabel(this, QStringLiteral("lblMessage1"), QRect(105, 14, 379, 76), HeadingPixelSize, true);
    const int buttonLeft[4] = {0, sheet ? 384 : 382, sheet ? 272 : 270, 105};
    for (int i = 1; i <= 3; ++i) {
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("cmdButton%1").arg(i));
        button->setGeometry(buttonLeft[i], 100, 100, 20);
        button->setFont(systemFont(HeadingPixelSize, false));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { cmdButton_Action(i); });
        m_cmdButton[i] = button;
    }
    m_cmdButton[1]->setDefault(true);
    m_canvas = new IconCanvas(this, this);
    m_canvas->setObjectName(QStringLiteral("Canvas1"));
    m_canvas->setGeometry(20, 14, 64, 64);
    m_canvas->setFocusPolicy(Qt::NoFocus);
    m_lblMessage[2] = makeLabel(this, QStringLiteral("lblMessage2"), QRect(105, 50, 379, 42), RestPixelSize, false);

    Event_Open();
}

void winAlertPanel::Event_Open()
{
    if (Icon.isNull())
        Icon = DialogUtils::alertIcon();
    if (!Icon.isNull())
        return;
    // No icon: the text and the buttons take the icon's column.
    const int d = m_lblMessage[1]->x() - 20;
    for (int i : {1, 2})
        m_cmdButton[i]->move(m_cmdButton[i]->x() - d, m_cmdButton[i]->y());
    m_cmdButton[3]->move(20, m_cmdButton[3]->y());
    m_lblMessage[1]->move(20, m_lblMessage[1]->y());
    m_lblMessage[2]->move(22, m_lblMessage[2]->y());
    setFixedSize(width() - d, height());
}

void winAlertPanel::setTitle(const QString &title)
{
    setWindowTitle(title);
}

void winAlertPanel::setButtons(const QString &button1, const QString &button2, const QString &button3)
{
    const QString texts[4] = {QString(), button1.isEmpty() ? QStringLiteral("OK") : button1, button2, button3};
    for (int i = 1; i <= 3; ++i) {
        m_cmdButton[i]->setVisible(!texts[i].isEmpty());
        // A caption is shown as written, ampersands included.
        m_cmdButton[i]->setText(QString(texts[i]).replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
}

void winAlertPanel::setMessage(const QString &message)
{
    const QString paragraphBreak = QStringLiteral("\n\n");
    const qsizetype split = message.indexOf(paragraphBreak);
    const QString heading = split < 0 ? message : message.left(split);
    const QString rest = split < 0 ? QString() : message.mid(split + 2);

    // Both parts are measured at the heading's width. The heading is measured
    // in the type it is shown in: a bold heading can need one line more than
    // a regular one, and a box sized for the regular type would cut it off.
    const bool boldHeading = !rest.isEmpty();
    const QFont headingFont = systemFont(HeadingPixelSize, boldHeading);
    const QFont restFont = systemFont(RestPixelSize, false);
    QLabel *head = m_lblMessage[1];
    QLabel *body = m_lblMessage[2];
    const int labelWidth = head->width();
    const int buttonHeight = m_cmdButton[1]->height();
    int h1 = measuredHeight(heading, headingFont, labelWidth);
    int h2 = measuredHeight(rest, restFont, labelWidth);

    // The box never grows past the screen's free area (less room for its
    // frame): a longer text scrolls between the heading's top and the buttons.
    const int tallest = maximumBoxHeight();
    int boxHeight = h1 + h2 + 60 + buttonHeight;
    if (boxHeight > tallest) {
        if (!m_scroll) {
            m_scroll = new QScrollArea(this);
            m_scroll->setObjectName(QStringLiteral("scrMessage"));
            m_scroll->setFrameShape(QFrame::NoFrame);
            m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m_scroll->setFocusPolicy(Qt::NoFocus);
            auto *text = new QWidget;
            text->setAutoFillBackground(false);
            m_scroll->setWidget(text);
            m_scroll->viewport()->setAutoFillBackground(false);
        }
        const int bodyIndent = body->x() - head->x();
        const int wrapWidth = labelWidth - m_scroll->verticalScrollBar()->sizeHint().width() - 4;
        h1 = measuredHeight(heading, headingFont, wrapWidth);
        h2 = measuredHeight(rest, restFont, wrapWidth - bodyIndent);
        boxHeight = tallest;
        const int buttonsTop = boxHeight - 20 - buttonHeight;
        m_scroll->setGeometry(head->x(), 14, labelWidth, buttonsTop - 20 - 14);
        QWidget *text = m_scroll->widget();
        text->resize(wrapWidth, h1 + 6 + h2);
        head->setParent(text);
        body->setParent(text);
        head->setGeometry(0, 0, wrapWidth, h1);
        body->setGeometry(bodyIndent, h1 + 6, wrapWidth - bodyIndent, h2);
        head->show();
        body->show();
        for (int i = 1; i <= 3; ++i)
            m_cmdButton[i]->move(m_cmdButton[i]->x(), buttonsTop);
    } else {
        head->setGeometry(head->x(), 14, labelWidth, h1);
        body->setGeometry(body->x(), h1 + 20, body->width(), h2);
        for (int i = 1; i <= 3; ++i)
            m_cmdButton[i]->move(m_cmdButton[i]->x(), h1 + h2 + 40);
    }
    setFixedSize(width(), boxHeight);

    head->setText(heading);
    body->setText(rest);
    head->setFont(headingFont);
    if (!m_sheet)
        update();
}

int winAlertPanel::maximumBoxHeight() const
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return std::numeric_limits<int>::max();
    // The frame's size is known only once the window is shown; a title bar
    // and borders take less than this on every desktop.
    constexpr int FrameAllowance = 40;
    return std::max(s->availableGeometry().height() - FrameAllowance, 140);
}

void winAlertPanel::setIcon(const QPixmap &icon)
{
    Icon = icon;
    m_canvas->update();
}

void winAlertPanel::cmdButton_Action(int index)
{
    ButtonClicked = index;
    done(index);
}

void winAlertPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape presses the cancel button, the second one, when it is there;
        // an alert with one button has nothing else to answer with. Without
        // a cancel button but with a choice, Escape answers nothing and
        // closes the box, as its close does: the key never makes a choice.
        if (!m_cmdButton[2]->isHidden())
            m_cmdButton[2]->click();
        else if (m_cmdButton[3]->isHidden())
            m_cmdButton[1]->click();
        else
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void winAlertPanel::reject()
{
    // Closed without a button: ButtonClicked stays as it is (0). A close is
    // never refused.
    done(ButtonClicked);
}

winAlertSheet::winAlertSheet(QWidget *parent)
    : winAlertPanel(parent, true)
{
}
