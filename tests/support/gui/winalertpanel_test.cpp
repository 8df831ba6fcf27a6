/*
 * Exercises winAlertPanel, its sheet form winAlertSheet, and the DialogUtils calls that show
 * alerts and messages through whichever Presenter is installed with Seam. Layout tests build a
 * panel and set its message and buttons. They then find each child by object name with part<> and
 * compare geometry, fonts and visibility, while WithIcon sets the shared alert icon for a test's
 * span. Tests that need a real modal box start a polling timer with whenModal before the blocking
 * call, so the action runs inside that call's event loop. ScriptedPresenter tests record each
 * request instead of showing it and check text, buttons, the sheet flag and the instructor-wait
 * watcher.
 */
#include "support/gui/winalertpanel.h"
#include "widgetpart.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace DialogUtils;

namespace {

// A plain red icon, so any pixel the scaled icon covers reads as red.
QPixmap solidIcon()
{
    QPixmap pix(16, 16);
    pix.fill(Qt::red);
    return pix;
}

// Installs an alert icon for the test's lifetime.
struct WithIcon
{
    // The icon is shared by every panel built afterwards; the destructor puts back a null pixmap
    // so later tests, such as the one asserting alertIcon() is null, start without one.
    explicit WithIcon(const QPixmap &icon) { setAlertIcon(icon); }
    ~WithIcon() { setAlertIcon(QPixmap()); }
};

// Runs `act` on the modal window once it is up, while the caller waits in it.
void whenModal(std::function<void(QWidget *)> act)
{
    // The timer has no parent and polls every 5 ms; it must be started before the caller enters
    // its blocking call, whose nested event loop is what lets the timeout run at all.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            // Stopped before act runs, since act may itself open or wait in a modal loop in which
            // the timer would otherwise fire again.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

void pressKey(QWidget *w, int key)
{
    // Only the press is sent; the key tests expect the press alone to choose a button and close
    // the box.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// A heading, a blank line, then two lines meant for the rest label.
const QString LostBase = QStringLiteral(
    "Lost connection to base!\n\nPlease reconnect the base station to a USB port.\nThen press Retry, or Quit to stop.");

} // namespace

TEST(AlertWindowTest, LostBaseQuestionLayout)
{
    WithIcon icon(solidIcon());
    winAlertPanel w;
    w.setTitle(QString());
    w.setMessage(LostBase);
    w.setButtons(QStringLiteral("Retry"), QStringLiteral("Quit"), QString());

    // The blank line splits the message: text before it is the heading, text after it the rest.
    QLabel *head = part<QLabel>(&w, "lblMessage1");
    QLabel *rest = part<QLabel>(&w, "lblMessage2");
    EXPECT_EQ(head->text(), QStringLiteral("Lost connection to base!"));
    EXPECT_EQ(rest->text(), QStringLiteral("Please reconnect the base station to a USB port.\nThen press Retry, or Quit to stop."));
    EXPECT_TRUE(head->font().bold());
    EXPECT_EQ(head->font().pixelSize(), 12);
    EXPECT_FALSE(rest->font().bold());
    EXPECT_EQ(rest->font().pixelSize(), 11);

    const int h1 = head->height();
    const int h2 = rest->height();
    EXPECT_GT(h1, 0);
    EXPECT_GT(h2, h1); // two lines of the smaller type
    // With an icon the text column starts at x 105 and is 379 wide; the rest sits 6 pixels below
    // the heading (14 + h1 + 6), the buttons 20 below the rest, and the window ends 20 below the
    // 20-pixel-high buttons, so its height is h1 + h2 + 80.
    EXPECT_EQ(head->geometry(), QRect(105, 14, 379, h1));
    EXPECT_EQ(rest->geometry(), QRect(105, h1 + 20, 379, h2));
    EXPECT_EQ(part<QPushButton>(&w, "cmdButton1")->geometry(), QRect(382, h1 + h2 + 40, 100, 20));
    // Button 1 is rightmost, ending at 482, 22 short of the 504-pixel width; button 2 stands 112
    // pixels to its left.
    EXPECT_EQ(part<QPushButton>(&w, "cmdButton2")->geometry(), QRect(270, h1 + h2 + 40, 100, 20));
    EXPECT_EQ(w.size(), QSize(504, h1 + h2 + 80));
    EXPECT_EQ(part<QPushButton>(&w, "cmdButton1")->text(), QStringLiteral("Retry"));
    EXPECT_EQ(part<QPushButton>(&w, "cmdButton2")->text(), QStringLiteral("Quit"));
    EXPECT_TRUE(part<QPushButton>(&w, "cmdButton1")->isDefault());
    EXPECT_FALSE(part<QPushButton>(&w, "cmdButton1")->isHidden());
    EXPECT_FALSE(part<QPushButton>(&w, "cmdButton2")->isHidden());
    EXPECT_TRUE(part<QPushButton>(&w, "cmdButton3")->isHidden());
    EXPECT_EQ(w.windowTitle(), QString());
    EXPECT_EQ(part<QWidget>(&w, "Canvas1")->geometry(), QRect(20, 14, 64, 64));

    // The icon is drawn scaled into the whole canvas.
    w.show();
    const QImage canvas = part<QWidget>(&w, "Canvas1")->grab().toImage();
    // Pixels near opposite corners of the 64-by-64 canvas are red, so the 16-pixel icon was scaled
    // to fill it rather than drawn at its own size.
    EXPECT_EQ(canvas.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(61, 61), QColor(Qt::red));
}

TEST(AlertWindowTest, HeadingAndRestSplit)
{
    struct Case
    {
        const char *message;
        const char *heading;
        const char *rest;
        bool bold;
    } cases[] = {
        {"Just one line", "Just one line", "", false},
        {"Line one\nline two", "Line one\nline two", "", false},
        {"\n\nAll in the rest", "", "All in the rest", true},
        {"Head\n\n\nThird line end", "Head", "\nThird line end", true},
        {"", "", "", false},
    };
    // Only a blank line splits: a single newline keeps everything in the heading in plain type, a
    // leading blank line leaves an empty heading that is still bold, and newlines past the first
    // pair stay in the rest. The heading is bold exactly when a split happened, and is 12 pixels
    // either way.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        winAlertPanel w;
        w.setMessage(QString::fromUtf8(c.message));
        EXPECT_EQ(part<QLabel>(&w, "lblMessage1")->text(), QString::fromUtf8(c.heading));
        EXPECT_EQ(part<QLabel>(&w, "lblMessage2")->text(), QString::fromUtf8(c.rest));
        EXPECT_EQ(part<QLabel>(&w, "lblMessage1")->font().bold(), c.bold);
        EXPECT_EQ(part<QLabel>(&w, "lblMessage1")->font().pixelSize(), 12);
        // 20 pixels below the buttons whatever the text.
        EXPECT_EQ(w.height() - (part<QPushButton>(&w, "cmdButton1")->y() + 20), 20);
    }
}

TEST(AlertWindowTest, LongMessagesAreShownWhole)
{
    // Headings and rests of every length up to several lines: each label is
    // at least as tall as its text needs, the bold heading included, and the
    // buttons stand below the text.
    WithIcon icon(solidIcon());
    QStringList words;
    for (int n = 0; n < 60; ++n)
        words.append(QStringLiteral("abcdefghij%1").arg(n));
    // n runs 1, 4, ..., 58, giving 20 lengths, each tried as a heading alone and as the same text
    // repeated as the rest.
    for (int n = 1; n <= words.size(); n += 3) {
        const QString text = words.mid(0, n).join(QLatin1Char(' '));
        for (const QString &message : {text, text + QStringLiteral("\n\n") + text}) {
            SCOPED_TRACE(message.toStdString());
            winAlertPanel w;
            w.setMessage(message);
            for (int i : {1, 2}) {
                QLabel *label = part<QLabel>(&w, qPrintable(QStringLiteral("lblMessage%1").arg(i)));
                if (!label->text().isEmpty()) {
                    // heightForWidth is the height the wrapped text needs at the label's own
                    // width, so a label shorter than that would cut lines off.
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << i;
                }
            }
            // bottom() is the last row inside the label, so + 1 is the first row below it and + 20
            // the required gap.
            EXPECT_GE(part<QPushButton>(&w, "cmdButton1")->y(), part<QLabel>(&w, "lblMessage2")->geometry().bottom() + 1 + 20);
        }
    }
}

TEST(AlertWindowTest, ButtonRules)
{
    struct Case
    {
        const char *b1, *b2, *b3;
        const char *shown1, *shown2, *shown3;
    } cases[] = {
        {"", "", "", "OK", nullptr, nullptr},
        {"OK", "Cancel", "", "OK", "Cancel", nullptr},
        {"OK", "Send Report", "Save Report", "OK", "Send Report", "Save Report"},
        {"", "", "Third", "OK", nullptr, "Third"},
        {"Q&A", "", "", "Q&&A", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.b1);
        winAlertPanel w;
        w.setButtons(QString::fromUtf8(c.b1), QString::fromUtf8(c.b2), QString::fromUtf8(c.b3));
        const char *shown[] = {nullptr, c.shown1, c.shown2, c.shown3};
        for (int i = 1; i <= 3; ++i) {
            // A button is hidden exactly when the case gives it no text: an empty first button
            // still shows as OK, an empty second or third is hidden, and an ampersand is doubled
            // so it shows as itself rather than marking a shortcut.
            EXPECT_EQ(part<QPushButton>(&w, qPrintable(QStringLiteral("cmdButton%1").arg(i)))->isHidden(), shown[i] == nullptr) << i;
            if (shown[i]) {
                EXPECT_EQ(part<QPushButton>(&w, qPrintable(QStringLiteral("cmdButton%1").arg(i)))->text(), QString::fromUtf8(shown[i])) << i;
            }
        }
    }
}

TEST(AlertWindowTest, WithoutIconTheTextTakesTheIconColumn)
{
    // Holds only if every earlier test's WithIcon has put back a null icon.
    ASSERT_TRUE(alertIcon().isNull());
    winAlertPanel w;
    w.setMessage(LostBase);
    // Without the icon the layout shifts 85 pixels left: the width falls from 504 to 419, the
    // heading moves from 105 to 20 and buttons 1 and 2 by the same amount, while the rest label
    // sits at 22.
    EXPECT_EQ(w.width(), 419);
    EXPECT_EQ(part<QLabel>(&w, "lblMessage1")->x(), 20);
    EXPECT_EQ(part<QLabel>(&w, "lblMessage2")->x(), 22);
    EXPECT_EQ(part<QPushButton>(&w, "cmdButton3")->x(), 20);
    EXPECT_EQ(part<QPushButton>(&w, "cmdButton1")->x(), 382 - 85);
    EXPECT_EQ(part<QPushButton>(&w, "cmdButton2")->x(), 270 - 85);
    EXPECT_TRUE(w.icon().isNull());
}

TEST(AlertWindowTest, KeysAndClosing)
{
    struct Case
    {
        const char *b2;
        const char *b3;
        int key; // 0: closed by the window system
        int expected;
    } cases[] = {
        {"Quit", "", Qt::Key_Return, 1},
        {"Quit", "", Qt::Key_Enter, 1},
        {"Quit", "", Qt::Key_Escape, 2},
        {"", "", Qt::Key_Escape, 1}, // the only button answers Escape too
        {"Quit", "", 0, 0},
        // No cancel button: Escape never presses the other choice, and the
        // box goes unanswered, as closed.
        {"", "More", Qt::Key_Escape, 0},
        {"", "More", Qt::Key_Return, 1},
        {"", "More", 0, 0},
    };
    // Return and Enter press button 1; Escape presses button 2 when there is one, or the only
    // button when it stands alone; with a third button but no second, Escape leaves the box closed
    // unanswered, and a close by the window system answers 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.b2 << "/" << c.b3 << " key " << c.key);
        winAlertPanel w;
        w.setMessage(QStringLiteral("Question?"));
        w.setButtons(QStringLiteral("Retry"), QString::fromUtf8(c.b2), QString::fromUtf8(c.b3));
        w.show();
        if (c.key)
            pressKey(&w, c.key);
        else
            w.close();
        EXPECT_FALSE(w.isVisible());
        // The button number is both clickedButton() and the dialog result, 0 when none was
        // pressed.
        EXPECT_EQ(w.clickedButton(), c.expected);
        EXPECT_EQ(w.result(), c.expected);
    }
}

// The part of the alert's text area (the scroll area when there is one) that
// the window shows, in window coordinates.
QRect shownTextArea(const winAlertPanel &w)
{
    if (auto *area = w.findChild<QScrollArea *>())
        return area->geometry();
    return part<QLabel>(&w, "lblMessage1")->geometry().united(part<QLabel>(&w, "lblMessage2")->geometry());
}

TEST(AlertWindowTest, BoxesStayWithinTheScreen)
{
    WithIcon icon(solidIcon());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QString manyLines;
    for (int i = 0; i < 3000; ++i)
        manyLines += QStringLiteral("Line %1 of the list\n").arg(i);
    // Each case would overflow the screen in a different way: wrapped words, one 10000-character
    // run in the rest, the same run as the heading, and 3000 short lines.
    const struct
    {
        const char *name;
        QString message;
    } cases[] = {
        {"long text", QStringLiteral("Heading\n\n") + QStringLiteral("word ").repeated(2000)},
        {"unbroken run", QStringLiteral("Heading\n\n") + QString(10000, u'x')},
        {"unbroken heading", QString(10000, u'y')},
        {"3000 lines", QStringLiteral("Heading\n\n") + manyLines},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        winAlertPanel w;
        w.setMessage(c.message);
        w.setButtons(QStringLiteral("OK"), QStringLiteral("Cancel"), QString());
        w.show();
        // Room for the window's frame stays too.
        EXPECT_LE(w.frameGeometry().height(), screen.height());
        EXPECT_LE(w.height(), screen.height() - 40);
        EXPECT_TRUE(screen.contains(w.frameGeometry())) << w.frameGeometry().height();
        // The buttons stand inside the window, below the text area.
        for (int i : {1, 2}) {
            EXPECT_TRUE(w.rect().contains(part<QPushButton>(&w, qPrintable(QStringLiteral("cmdButton%1").arg(i)))->geometry())) << i;
            // Each button must lie inside the window and start at or below the first row under the
            // shown text area.
            EXPECT_GE(part<QPushButton>(&w, qPrintable(QStringLiteral("cmdButton%1").arg(i)))->y(), shownTextArea(w).bottom() + 1);
        }
        // The text scrolls: the whole of it can be brought into view.
        auto *area = w.findChild<QScrollArea *>();
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->isVisible());
        // The scrolled widget reaches at least to the rest label's bottom edge, so scrolling can
        // bring the last line into view; a scroll bar maximum above 0 shows the text is taller
        // than its viewport.
        EXPECT_GE(area->widget()->height(), part<QLabel>(&w, "lblMessage2")->geometry().bottom());
        EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
        w.close();
    }
}

TEST(AlertWindowTest, UnbrokenRunsBreakWhereNoBlankIs)
{
    // A run of 10,000 characters shows as many lines, each within the
    // label, not as one clipped line.
    winAlertPanel w;
    w.setMessage(QStringLiteral("Heading\n\n") + QString(10000, u'x'));
    QLabel *rest = part<QLabel>(&w, "lblMessage2");
    const QFontMetrics fm(rest->font());
    // The expected line count is the run's total width over the label width: with an x 7 pixels
    // wide in a 300-pixel label, 70000 / 300 gives about 233 lines; the 0.9 allows for lines that
    // break short of the full width.
    const double lines = 10000 * QFontMetricsF(rest->font()).horizontalAdvance(u'x') / rest->width();
    EXPECT_GE(rest->height(), 0.9 * lines * fm.lineSpacing());
    // Painted, the label has ink on its last line and nothing past its right
    // edge is lost: each line is full up to the width.
    w.show();
    const QImage image = rest->grab().toImage();
    const auto inkInRow = [&image](int y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                return true;
        }
        return false;
    };
    // ascent - 2 lies inside the first line's glyphs, so ink there shows the first line was
    // painted.
    EXPECT_TRUE(inkInRow(fm.ascent() - 2));
    bool inkNearTheEnd = false;
    // Searches the last two line spacings of the image for ink, so a label taller than its text
    // but blank at the end fails.
    for (int y = image.height() - 2 * fm.lineSpacing(); y < image.height(); ++y)
        inkNearTheEnd = inkNearTheEnd || inkInRow(y);
    EXPECT_TRUE(inkNearTheEnd);
    w.close();
}

TEST(AlertWindowTest, ShortMessagesDoNotScroll)
{
    winAlertPanel w;
    w.setMessage(LostBase);
    // A message that fits gets no scroll area at all.
    EXPECT_EQ(w.findChild<QScrollArea *>(), nullptr);
}

TEST(AlertWindowTest, SheetPlacesItsButtonsTwoPixelsRight)
{
    WithIcon icon(solidIcon());
    QWidget parent;
    winAlertSheet sheet(&parent);
    sheet.setButtons(QStringLiteral("OK"), QStringLiteral("Cancel"), QStringLiteral("More"));
    // Buttons 1 and 2 stand 2 pixels right of the panel's 382 and 270; button 3 is at 105, the
    // text column's x.
    EXPECT_EQ(part<QPushButton>(&sheet, "cmdButton1")->x(), 384);
    EXPECT_EQ(part<QPushButton>(&sheet, "cmdButton2")->x(), 272);
    EXPECT_EQ(part<QPushButton>(&sheet, "cmdButton3")->x(), 105);
    EXPECT_TRUE(sheet.windowFlags().testFlag(Qt::Sheet));
}

TEST(WidgetPresenterTest, AlertsReturnTheButtonPressed)
{
    WidgetPresenter presenter;
    // The widget presenter is installed for this scope, so the calls below open actual modal
    // boxes.
    Seam<Presenter>::Scoped registered(&presenter);

    QString heading;
    // Queued before the blocking call; it reads the heading and presses button 2 from inside that
    // call's event loop.
    whenModal([&](QWidget *w) {
        auto *alert = qobject_cast<winAlertPanel *>(w);
        ASSERT_NE(alert, nullptr);
        heading = part<QLabel>(alert, "lblMessage1")->text();
        part<QPushButton>(alert, "cmdButton2")->click();
    });
    // Button 2 answers 2, and the heading seen shows the same blank-line split as the panel tests.
    EXPECT_EQ(RunAlertPanel(QString(), LostBase, QStringLiteral("Retry"), QStringLiteral("Quit")), 2);
    EXPECT_EQ(heading, QStringLiteral("Lost connection to base!"));

    // Return presses the default button, so AnsweredOK gives true; Escape presses the second,
    // giving false.
    whenModal([](QWidget *w) { pressKey(w, Qt::Key_Return); });
    EXPECT_TRUE(AnsweredOK(QStringLiteral("Do you want to quit Tallix?")));
    whenModal([](QWidget *w) { pressKey(w, Qt::Key_Escape); });
    EXPECT_FALSE(AnsweredOK(QStringLiteral("Do you want to quit Tallix?")));

    // With a parent window the alert is its sheet.
    QWidget parent;
    parent.show();
    bool wasSheet = false;
    whenModal([&](QWidget *w) {
        // With a shown parent the alert comes up as winAlertSheet; pressing button 1 answers OK.
        wasSheet = qobject_cast<winAlertSheet *>(w) != nullptr;
        part<QPushButton>(w, "cmdButton1")->click();
    });
    EXPECT_TRUE(AnsweredOK(QStringLiteral("Sure?"), &parent));
    EXPECT_TRUE(wasSheet);

}

TEST(WidgetPresenterTest, StandardMessageIsTrimmedWithOnlyOK)
{
    WidgetPresenter presenter;
    Seam<Presenter>::Scoped registered(&presenter);
    QString text, informative, title;
    QStringList buttons;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        informative = box->informativeText();
        title = box->windowTitle();
        for (QAbstractButton *b : box->buttons())
            buttons.append(b->text().remove(QLatin1Char('&')));
        box->button(QMessageBox::Ok)->click();
    });
    // Text, title and informative text are each trimmed of surrounding blanks and newlines.
    ShowMessage(QStringLiteral("  Saved.\n"), QStringLiteral(" Settings "), nullptr, QStringLiteral("\n  Until next time. "));
    EXPECT_EQ(text, QStringLiteral("Saved."));
    EXPECT_EQ(informative, QStringLiteral("Until next time."));
    EXPECT_EQ(title, QStringLiteral("Settings"));
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.at(0), QStringLiteral("OK"));
}

// Once no one is there to answer (the program ends on a signal), the boxes
// already up close as boxes closed without a press do, from the innermost
// out, and each call goes on: an alert answers 0.
TEST(WidgetPresenterTest, BoxesUpCloseUnansweredWhenNoOneIsThereToAnswer)
{
    WidgetPresenter presenter;
    Seam<Presenter>::Scoped registered(&presenter);
    // Runs `act` once a modal window other than `below` is up.
    const auto whenModalOver = [](QWidget *below, std::function<void(QWidget *)> act) {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, below, act] {
            QWidget *w = QApplication::activeModalWidget();
            if (w && w != below) {
                timer->stop();
                timer->deleteLater();
                act(w);
            }
        });
        timer->start();
    };
    QList<QPointer<QWidget>> boxes;
    QStringList kinds;
    QStringList leftUp;
    bool plainReturned = false;
    bool messageReturned = false;
    // The lost-base question, over it a script's plain message, over that
    // the standard message box.
    whenModalOver(nullptr, [&](QWidget *alert) {
        boxes << alert;
        kinds << QString::fromLatin1(alert->metaObject()->className());
        whenModalOver(alert, [&](QWidget *plain) {
            boxes << plain;
            kinds << QString::fromLatin1(plain->metaObject()->className());
            whenModalOver(plain, [&](QWidget *message) {
                boxes << message;
                kinds << QString::fromLatin1(message->metaObject()->className());
                // After setUnattended the boxes are expected to be gone already; any still visible
                // is named in leftUp and closed here so the nested calls can return and the test
                // fails rather than hangs.
                setUnattended();
                for (const QPointer<QWidget> &box : std::as_const(boxes)) {
                    if (box && box->isVisible()) {
                        leftUp << QString::fromLatin1(box->metaObject()->className());
                        qobject_cast<QDialog *>(box.data())->done(0); // the test goes on to say so
                    }
                }
            });
            // Each nested call must return before the one enclosing it can, so these flags show
            // the boxes closed from the innermost out.
            ShowMessage(QStringLiteral("Saved."), QStringLiteral("Settings"), nullptr, QString());
            messageReturned = true;
        });
        PlainMessage(QStringLiteral("Tallix Message\n\nQuestion over"));
        plainReturned = true;
    });
    // Unattended, the outer alert answers 0, as a box closed without a press does.
    EXPECT_EQ(RunAlertPanel(QString(), LostBase, QStringLiteral("Retry"), QStringLiteral("Quit")), 0);
    EXPECT_TRUE(plainReturned);
    EXPECT_TRUE(messageReturned);
    // PlainMessage and ShowMessage both come up as QMessageBox, listed from the outer box in.
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("winAlertPanel"), QStringLiteral("QMessageBox"),
                                  QStringLiteral("QMessageBox")}));
    EXPECT_TRUE(leftUp.isEmpty()) << leftUp.join(u' ').toStdString();
}

TEST(DialogUtilsTest, EachCallShowsItsAlert)
{
    // Nothing is shown on screen; each request is recorded and answered from the queue.
    ScriptedPresenter presenter;
    QObject parent;
    struct Case
    {
        const char *what;
        std::function<int()> call;
        int answer;
        int result;
        const char *b1, *b2;
        bool sheet;
    } cases[] = {
        {"MsgBox", [] { MsgBox(QStringLiteral("m")); return -1; }, 1, -1, "OK", "", false},
        {"FMsgBox with parent", [&] { FMsgBox(QStringLiteral("m"), &parent); return -1; }, 1, -1, "OK", "", true},
        {"AnsweredOK OK", [] { return int(AnsweredOK(QStringLiteral("m"))); }, 1, 1, "OK", "Cancel", false},
        {"AnsweredOK Cancel", [] { return int(AnsweredOK(QStringLiteral("m"))); }, 2, 0, "OK", "Cancel", false},
        {"AnsweredOK closed", [] { return int(AnsweredOK(QStringLiteral("m"))); }, 0, 0, "OK", "Cancel", false},
        {"AnsweredOK sheet", [&] { return int(AnsweredOK(QStringLiteral("m"), &parent)); }, 1, 1, "OK", "Cancel", true},
        {"panel, no buttons",
         [] { return RunAlertPanel(QStringLiteral("T"), QStringLiteral("m"), QString(), QString(), QString()); }, 3, 3,
         "OK", "", false},
        {"sheet without parent",
         [] { return RunAlertSheet(QStringLiteral("T"), QStringLiteral("m"), QStringLiteral("Retry"),
                                   QStringLiteral("Quit"), nullptr); },
         2, 2, "Retry", "Quit", false},
        {"sheet", [&] { return RunAlertSheet(QStringLiteral("T"), QStringLiteral("m"), QStringLiteral("A"), &parent); },
         1, 1, "A", "", true},
    };
    // MsgBox and FMsgBox return nothing, so their lambdas return -1 as the expected result;
    // AnsweredOK is true only for answer 1, a panel given no buttons still shows OK and passes
    // answer 3 back unchanged, and RunAlertSheet with a null parent is not a sheet.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared each time so shown() holds only this case's one request.
        presenter.clear();
        presenter.queueAnswer(c.answer);
        EXPECT_EQ(c.call(), c.result);
        ASSERT_EQ(presenter.shown().size(), 1);
        // Button 3 is empty in every case.
        const AlertRequest &alert = presenter.shown().at(0).alert;
        EXPECT_EQ(presenter.shown().at(0).kind, ScriptedPresenter::Shown::Alert);
        EXPECT_EQ(alert.message, QStringLiteral("m"));
        EXPECT_EQ(alert.button1, QString::fromLatin1(c.b1));
        EXPECT_EQ(alert.button2, QString::fromLatin1(c.b2));
        EXPECT_EQ(alert.button3, QString());
        EXPECT_EQ(alert.sheet, c.sheet);
        EXPECT_EQ(alert.parent, c.sheet ? &parent : nullptr);
    }

    // The standard message is trimmed; the error box gets its message as is.
    presenter.clear();
    presenter.expectMessage();
    presenter.expectMessage();
    ShowMessage(QStringLiteral("  Saved.\n"), QStringLiteral(" Settings "), nullptr, QStringLiteral("\n why "));
    // FErrBox keeps the leading blank and trailing newline, unlike ShowMessage.
    FErrBox(QStringLiteral(" Nil object\n"));
    ASSERT_EQ(presenter.shown().size(), 2);
    EXPECT_EQ(presenter.shown().at(0).kind, ScriptedPresenter::Shown::Message);
    EXPECT_EQ(presenter.shown().at(0).alert.message, QStringLiteral("Saved."));
    EXPECT_EQ(presenter.shown().at(0).alert.title, QStringLiteral("Settings"));
    EXPECT_EQ(presenter.shown().at(0).explanation, QStringLiteral("why"));
    EXPECT_EQ(presenter.shown().at(1).kind, ScriptedPresenter::Shown::ErrorBox);
    EXPECT_EQ(presenter.shown().at(1).alert.message, QStringLiteral(" Nil object\n"));
}

TEST(DialogUtilsTest, WithoutAWindowSystemAlertsAnswerNothing)
{
    // A bare Presenter stands for no window system: the alert answers 0 and AnsweredOK false.
    Presenter none;
    Seam<Presenter>::Scoped registered(&none);
    EXPECT_EQ(RunAlertPanel(QString(), QStringLiteral("Lost connection to base!"), QStringLiteral("Retry")), 0);
    EXPECT_FALSE(AnsweredOK(QStringLiteral("Do you want to quit Tallix?")));
}

// Every box shown waits for the instructor from its call until the call
// returns, and the run's watcher is told when the first comes up and when
// the last has closed: a box within a box is one wait. Once no one is there
// to answer, the boxes up close and wait for no one at once, before their
// calls return, and boxes told without a window wait for nothing.
TEST(DialogUtilsTest, TheWatcherIsToldWhileABoxWaitsForTheInstructor)
{
    ScriptedPresenter presenter;
    QList<bool> told;
    // Records each change the watcher is told, true when waiting begins and false when it ends.
    setInstructorWaitWatcher([&told](bool waiting) { told << waiting; });
    const struct
    {
        const char *what;
        std::function<void()> show;
    } boxes[] = {
        {"alert", [] { RunAlertPanel(QString(), QStringLiteral("m"), QStringLiteral("OK")); }},
        {"message", [] { ShowMessage(QStringLiteral("m"), QString(), nullptr, QString()); }},
        {"error box", [] { FErrBox(QStringLiteral("m")); }},
        {"plain message", [] { PlainMessage(QStringLiteral("m")); }},
    };
    for (const auto &box : boxes) {
        SCOPED_TRACE(box.what);
        told.clear();
        QList<bool> whileUp;
        // The queued action runs while the next box shown is up; it opens a second box over it,
        // whose own queued action closes that inner box.
        presenter.queueWait([&] {
            whileUp << waitingForInstructor();
            // A box over it.
            presenter.queueWait([&] {
                whileUp << waitingForInstructor();
                presenter.closeBoxes();
            });
            PlainMessage(QStringLiteral("over it"));
            whileUp << waitingForInstructor();
            presenter.closeBoxes();
        });
        box.show();
        // Waiting holds in the outer box, in the inner one, and again after the inner returns; the
        // watcher hears one true and one false for the pair.
        EXPECT_EQ(whileUp, (QList<bool>{true, true, true}));
        EXPECT_EQ(told, (QList<bool>{true, false}));
        EXPECT_FALSE(waitingForInstructor());
    }

    // No one to answer: the boxes up wait for no one from then on.
    told.clear();
    QList<bool> afterwards;
    presenter.queueWait([&] {
        presenter.queueWait([&] {
            // Unattended inside the inner box: from then on neither box waits, and the false is
            // told at once, before either call returns.
            setUnattended();
            afterwards << waitingForInstructor();
        });
        PlainMessage(QStringLiteral("over it"));
        afterwards << waitingForInstructor();
    });
    RunAlertPanel(QString(), QStringLiteral("m"), QStringLiteral("OK"));
    EXPECT_EQ(afterwards, (QList<bool>{false, false}));
    EXPECT_EQ(told, (QList<bool>{true, false}));
    // Shown after the run went unattended, this box waits for nothing and tells the watcher
    // nothing new.
    PlainMessage(QStringLiteral("told without a window"));
    EXPECT_FALSE(waitingForInstructor());
    EXPECT_EQ(told, (QList<bool>{true, false}));
    // Clears the watcher, whose lambda holds a reference to told, a local that ends with this
    // test.
    setInstructorWaitWatcher({});
}
