// A small program that puts the kit's pieces on screen as the windows use
// them (command bar strip, clock page, welcome tiles, a settings page with
// bound controls and help) and saves a picture of each window. Run under
// xvfb-run to look at the kit; it is not one of the tests.
#include "support/dictionary.h"
#include "support/gui/resources.h"
#include "uikit/clickcanvas.h"
#include "uikit/countdownclock.h"
#include "uikit/covalbutton.h"
#include "uikit/dictionarycontrols.h"
#include "uikit/fadetimer.h"
#include "uikit/fadewindow.h"
#include "uikit/helpbutton.h"
#include "uikit/winhelp.h"
#include "support/programstate.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

// Makes a ClickCanvas with its picture name, place, mode, border and button class set in one call;
// the class defaults to empty, and the parent widget owns the result.
ClickCanvas *button(QWidget *parent, const char *icon, QRect geometry, int mode, bool border,
                    const char *cls = "")
{
    auto *b = new ClickCanvas(QString::fromLatin1(icon), parent);
    b->setGeometry(geometry);
    b->setMode(mode);
    b->setHasBorder(border);
    b->setButtonClass(QString::fromLatin1(cls));
    return b;
}

class DemoBar : public FadeWindow
{
public:
    DemoBar()
    {
        setWindowTitle(QStringLiteral("Command bar"));
        minBoxType = 2;
        resize(200, 86);
        auto *play = button(this, "Stop", {8, 6, 62, 22}, ClickCanvas::RadioMode, true);
        // setValue(true) shows this radio-mode button selected.
        play->setValue(true);
        button(this, "Display", {78, 7, 72, 22}, ClickCanvas::PushMode, true);
        button(this, "DownArrow", {158, 7, 22, 22}, ClickCanvas::PushMode, true);
        clock = new CountdownClock(this);
        clock->setGeometry(29, 36, 121, 40);
        clock->setHiliteColor(QColor(0x88, 0x88, 0x88));
        auto *inc = button(this, "plus", {7, 42, 15, 15}, ClickCanvas::PushMode, false);
        inc->setScale(true);
        auto *dec = button(this, "minus", {7, 56, 15, 15}, ClickCanvas::PushMode, false);
        dec->setScale(true);
        count = new QLabel(QStringLiteral("23"), this);
        count->setGeometry(151, 36, 37, 40);
        count->setAlignment(Qt::AlignCenter);
        QFont f = count->font();
        f.setPixelSize(20);
        f.setBold(true);
        count->setFont(f);
        count->setStyleSheet(QStringLiteral("color: #5A5A58"));
        // Starts the clock; Event_UIUpdate below repaints it each time the window is updated.
        clock->start(75);
    }
    bool Event_UIUpdate() override
    {
        clock->update();
        return true;
    }
    CountdownClock *clock;
    QLabel *count;
};

class DemoQuestionBox : public FadeWindow
{
public:
    DemoQuestionBox()
    {
        setWindowTitle(QStringLiteral("Question box"));
        resize(200, 120);
        auto *play = button(this, "Stop", {8, 6, 62, 22}, ClickCanvas::RadioMode, true);
        play->setValue(true);
        button(this, "Display", {78, 7, 72, 22}, ClickCanvas::PushMode, true);
        button(this, "DownArrow", {158, 7, 22, 22}, ClickCanvas::PushMode, true);
        // Adds a bold 11-pixel caption in the left column at the given y.
        auto label = [this](const char *text, int y) {
            auto *l = new QLabel(QString::fromLatin1(text), this);
            l->setGeometry(9, y, 61, 18);
            QFont f = l->font();
            f.setPixelSize(11);
            f.setBold(true);
            l->setFont(f);
        };
        label("Question:", 42);
        label("Answer:", 65);
        // Buttons with no picture name are placed behind the question and answer fields.
        button(this, "", {64, 40, 115, 22}, ClickCanvas::PushMode, true);
        button(this, "", {63, 62, 33, 22}, ClickCanvas::PushMode, true);
        auto *q = new QLabel(QStringLiteral("Question 3"), this);
        q->setGeometry(72, 43, 85, 16);
        button(this, "DownArrow", {159, 40, 20, 22}, ClickCanvas::PushMode, false);
        button(this, "Cancel", {8, 90, 50, 20}, ClickCanvas::PushMode, true);
        auto *ok = button(this, "OK", {128, 90, 50, 20}, ClickCanvas::PushMode, true);
        ok->setValue(true); // shows the pressed colour
    }
};

class DemoPrefs : public QWidget
{
public:
    DemoPrefs()
    {
        setWindowTitle(QStringLiteral("Settings page"));
        resize(420, 190);
        setStyleSheet(QStringLiteral("background: white"));
        // The controls below read these values, so the second radio ('Down') shows selected and
        // the field shows 01:15.
        table.setValue(QStringLiteral("TimerMode"), QStringLiteral("Down"));
        table.setValue(QStringLiteral("Timer"), QStringLiteral("01:15"));
        auto *heading = button(this, "QuestionAndPolling", {10, 10, 219, 34}, ClickCanvas::RadioMode, false, "Tab");
        heading->setValue(true);
        button(this, "Scoring", {232, 10, 98, 34}, ClickCanvas::RadioMode, false, "Tab");
        auto *title = new QLabel(QStringLiteral("<b>Clock</b>"), this);
        title->setGeometry(20, 60, 200, 20);
        int y = 86;
        for (const auto &[caption, value] : {std::pair{"Count up", "Up"}, std::pair{"Count down from", "Down"}}) {
            auto *r = new DictionaryRadioButton(QString::fromLatin1(caption), this);
            r->bind(QStringLiteral("TimerMode"), QString::fromLatin1(value), QStringLiteral("Up"));
            // The callback returns the page's own table, so each control looks it up through this
            // page.
            r->setSourceDictionary([this] { return &table; });
            r->setGeometry(40, y, 150, 22);
            // Stacks the radios 26 pixels apart, at y 86 and 112; the edit field sits on the
            // second row at 112.
            y += 26;
        }
        auto *field = new DictionaryEditField(this);
        field->bind(QStringLiteral("Timer"), QStringLiteral("00:30"));
        field->setSourceDictionary([this] { return &table; });
        field->setGeometry(196, 112, 60, 22);
        auto *help = new HelpButton(this);
        help->setGeometry(380, 60, 20, 20);
        auto *off = new HelpButton(this);
        off->setGeometry(380, 90, 20, 20);
        // The second help button is deactivated to show the disabled look next to the normal one.
        off->Deactivate();
        auto *close = button(this, "Close", {340, 150, 67, 21}, ClickCanvas::PushMode, true);
        (void)close;
    }
    Dictionary table;
};

class DemoWelcome : public QWidget
{
public:
    DemoWelcome()
    {
        setWindowTitle(QStringLiteral("Welcome tiles"));
        resize(500, 500);
        setStyleSheet(QStringLiteral("background: white"));
        auto *logo = button(this, "Tallix", {10, 11, 234, 233}, ClickCanvas::InertMode, false, "Logo");
        // The logo tile is inert and disabled, so it only shows its picture.
        logo->setEnabled(false);
        button(this, "Register", {256, 11, 234, 233}, ClickCanvas::PushMode, false, "WelcomeBlue");
        button(this, "Settings", {10, 255, 234, 234}, ClickCanvas::PushMode, false, "Welcome");
        button(this, "resume", {256, 255, 234, 234}, ClickCanvas::PushMode, false, "Welcome");
        // The oval covers 180,180 to 321,321, over the gap between the four tiles (244 to 256 on
        // each axis), and its shape comes from the StartSession mask picture.
        auto *start = new COvalButton(this);
        start->setGeometry(180, 180, 141, 141);
        start->setFillColor(Qt::white);
        start->setBorderColor(QColor(0x6C, 0xC5, 0x4F));
        start->setBorderWidth(0);
        start->setMaskPic(QStringLiteral("StartSession"));
    }
};

void save(QWidget *w, const QString &dir, const char *name)
{
    // Grabs the widget's current drawing and writes it as name.png in dir.
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ProgramState state;
    // The timer below ends the program, so closing windows does not.
    app.setQuitOnLastWindowClosed(false);
    // The output folder is the first argument, or else the current directory; mkpath creates it
    // along with any missing parents.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    DemoBar bar;
    bar.move(20, 20);
    // The FadeWindow subclasses appear through open, the plain widgets through show.
    bar.open();
    DemoQuestionBox box;
    box.move(20, 130);
    box.open();
    DemoPrefs prefs;
    prefs.move(240, 20);
    prefs.show();
    DemoWelcome welcome;
    welcome.move(500, 250);
    welcome.show();
    // winHelp shows itself when built, as the popup test checks, so it only needs a position.
    winHelp popup(QStringLiteral("The clock counts down from this time and closes the question when it runs out."));
    popup.move(20, 280);

    // The 1500 ms delay lets the event loop show and paint every window before each is grabbed and
    // saved; the loop then quits.
    QTimer::singleShot(1500, &app, [&] {
        save(&bar, out, "bar");
        save(&box, out, "questionbox");
        save(&prefs, out, "prefs");
        save(&welcome, out, "welcome");
        save(&popup, out, "helppopup");
        app.quit();
    });
    return app.exec();
}
