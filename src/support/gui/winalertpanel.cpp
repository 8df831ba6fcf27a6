#include "support/gui/winalertpanel.h"

#include "support/gui/graphicsextensions.h"
#include "support/gui/bugreporting.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include <memory>

namespace DialogUtils {
namespace {

QPixmap &iconRef()
{
    static QPixmap icon;
    return icon;
}

QWidget *asWidget(QObject *parent)
{
    return qobject_cast<QWidget *>(parent);
}

} // namespace

QPixmap alertIcon()
{
    return iconRef();
}

void setAlertIcon(const QPixmap &icon)
{
    iconRef() = icon;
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
    alert->exec();
    return alert->ButtonClicked;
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
    box.exec();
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
    box.exec();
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
        if (m_alert->Icon.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), m_alert->Icon);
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

QLabel *makeLabel(QWidget *parent, const QString &name, const QRect &geometry, int pixelSize, bool bold)
{
    auto *label = new QLabel(parent);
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
    const int wrapWidth = m_lblMessage[1]->width();
    const int h1 = measuredHeight(heading, systemFont(HeadingPixelSize, boldHeading), wrapWidth);
    const int h2 = measuredHeight(rest, systemFont(RestPixelSize, false), wrapWidth);

    QLabel *head = m_lblMessage[1];
    QLabel *body = m_lblMessage[2];
    head->setGeometry(head->x(), 14, head->width(), h1);
    body->setGeometry(body->x(), h1 + 20, body->width(), h2);
    for (int i = 1; i <= 3; ++i)
        m_cmdButton[i]->move(m_cmdButton[i]->x(), h1 + h2 + 40);
    setFixedSize(width(), h1 + h2 + 60 + m_cmdButton[1]->height());

    head->setText(heading);
    body->setText(rest);
    head->setFont(systemFont(HeadingPixelSize, boldHeading));
    if (!m_sheet)
        update();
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
        // Escape presses the cancel button, the second one, when it is there.
        if (!m_cmdButton[2]->isHidden())
            m_cmdButton[2]->click();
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
