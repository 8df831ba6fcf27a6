// The on-the-fly question window: what it opens with, its answer field, its
// question menu and its close.
#include "shellfixture.h"
#include "widgetpart.h"

#include "commandbar/frmcommand.h"
#include "session/currentsession.h"
#include "session/questions.h"
#include "shell/main/wiring.h"
#include "shell/winonthefly.h"
#include "support/gui/resources.h"
#include "uikit/clickcanvas.h"
#include "uikit/popupmenu.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

namespace {

// Installed through its Scoped member as the menu chooser. Each choose call records the texts of
// the entries offered and returns pick, where -1 stands for a dismissed menu.
class PickingMenu final : public MenuChooser
{
public:
    int choose(const QList<MenuEntry> &entries) override
    {
        // Cleared on each call, so shown holds only the latest menu's entries.
        shown.clear();
        for (const MenuEntry &e : entries)
            shown << e.text;
        return pick;
    }
    QStringList shown;
    int pick = -1;
    // Declared last, so shown and pick are initialised before this object is installed.
    Seam<MenuChooser>::Scoped installed{this};
};

} // namespace

class WinOnTheFlyTest : public ShellTest
{
protected:
    winOnTheFly *openWindow()
    {
        return Wiring::openOnTheFly(Wiring::commandBar());
    }
};

TEST_F(WinOnTheFlyTest, OpensWithTheNextQuestionsNumberAndTheBarsAnswer)
{
    const auto session = Voting::CurrentSession(true);
    // With two questions already in the session, the window must offer the third as its title.
    session->newPoll(QStringLiteral("one"), QString());
    session->newPoll(QStringLiteral("two"), QString());
    part<QLineEdit>(Wiring::commandBar(), "txtAnswer")->setText(QStringLiteral("D"));
    winOnTheFly *w = openWindow();
    EXPECT_EQ(part<QLineEdit>(w, "txtTitle")->text(), QStringLiteral("Question 3"));
    EXPECT_EQ(part<QLineEdit>(w, "txtTitle")->palette().color(QPalette::Text),
              Resources::ThemeColour(QString(), QStringLiteral("LabelText")));
    EXPECT_EQ(part<QLineEdit>(w, "txtAnswer")->text(), QStringLiteral("D"));
    EXPECT_EQ(part<QLineEdit>(w, "txtAnswer")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(part<QTextEdit>(w, "txtQuestion")->toPlainText(), QString());
    EXPECT_FALSE(part<QTextEdit>(w, "txtQuestion")->isVisible());
    EXPECT_TRUE(part<ClickCanvas>(w, "clkMenu1")->isVisible());
    delete w;
}

TEST_F(WinOnTheFlyTest, OpensCentredOrBesideTheBarNeverOverIt)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize size(681, 484);
    const QPoint centred(299, 158);
    struct Case
    {
        const char *name;
        QRect bar;
        QPoint place;
    };
    // On a 1280 by 800 screen, a 681 by 484 window is centred at (299, 158). A bar that would
    // overlap it moves the window 8 pixels past the bar's edge: 200+58+8 = 266 below, 600-8-484 =
    // 108 above, 250+200+8 = 458 to the right, 900-8-681 = 211 to the left. The top-left bar
    // misses the centred window, so the window stays centred.
    const Case cases[] = {
        {"no bar", QRect(), centred},
        {"bar at the top left", QRect(0, 0, 262, 58), centred},
        {"bar over the window's top", QRect(500, 200, 262, 58), QPoint(299, 200 + 58 + 8)},
        {"bar over the window's bottom", QRect(500, 600, 262, 58), QPoint(299, 600 - 8 - 484)},
        {"tall bar left of the middle", QRect(250, 150, 200, 500), QPoint(250 + 200 + 8, 158)},
        {"tall bar right of the middle", QRect(900, 150, 200, 500), QPoint(900 - 8 - 681, 158)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint p = winOnTheFly::openingPlace(size, c.bar, screen);
        const QRect window(p, size);
        EXPECT_TRUE(screen.contains(window)) << p.x() << "," << p.y();
        EXPECT_FALSE(window.intersects(c.bar));
        EXPECT_EQ(p, c.place);
    }
    // Too big for any side: inside the screen, below the bar.
    const QPoint squeezed = winOnTheFly::openingPlace(size, QRect(300, 100, 700, 600), screen);
    // No side has room here (300 left, 280 right, 100 above and below), so only staying on the
    // screen is checked.
    EXPECT_TRUE(screen.contains(QRect(squeezed, size)));
}

TEST_F(WinOnTheFlyTest, OpensAwayFromTheShownBar)
{
    frmCommand *bar = Wiring::commandBar();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    bar->show();
    // Where the bar opens by default: the top left of the screen.
    bar->move(available.topLeft());
    // The window must lie within the available area and away from the bar's frame.
    winOnTheFly *w = openWindow();
    EXPECT_TRUE(available.contains(w->frameGeometry()));
    EXPECT_FALSE(w->frameGeometry().intersects(bar->frameGeometry()));
    EXPECT_NE(w->pos(), QPoint(0, 0));
    delete w;
    bar->hide();
}

TEST_F(WinOnTheFlyTest, TheAnswerFieldTakesOneAnswerLetter)
{
    winOnTheFly *w = openWindow();
    CountingBeep beep;
    for (const char key : {'F', '1', ' '})
        QTest::keyClicks(part<QLineEdit>(w, "txtAnswer"), QString(QLatin1Char(key)));
    EXPECT_EQ(part<QLineEdit>(w, "txtAnswer")->text(), QString());
    EXPECT_EQ(beep.beeps, 3);
    // Once one letter is in, a second is refused without a beep: the count stays 3 after "bC", and
    // the lowercase b is kept as typed.
    QTest::keyClicks(part<QLineEdit>(w, "txtAnswer"), QStringLiteral("bC"));
    EXPECT_EQ(part<QLineEdit>(w, "txtAnswer")->text(), QStringLiteral("b"));
    QTest::keyClick(part<QLineEdit>(w, "txtAnswer"), Qt::Key_Backspace);
    EXPECT_EQ(part<QLineEdit>(w, "txtAnswer")->text(), QString());
    EXPECT_EQ(beep.beeps, 3);
    delete w;
}

TEST_F(WinOnTheFlyTest, TheQuestionMenuFillsTitleAndAnswerFromTheList)
{
    QByteArray list;
    for (int i = 1; i <= 10; ++i)
        list += (i == 2 ? QByteArray() : "Question text " + QByteArray::number(i)) + ", " + "ABCDE"[i % 5] + " \r\n";
    writeFile(QStringLiteral("QuestionList.csv"), list);
    PickingMenu menu;
    winOnTheFly *w = openWindow();

    menu.pick = 9;
    part<ClickCanvas>(w, "clkMenu1")->push();
    ASSERT_EQ(menu.shown.size(), 10);
    EXPECT_EQ(menu.shown.at(0), QStringLiteral("Q1. Question text 1"));
    EXPECT_EQ(menu.shown.at(1), QStringLiteral("Q2"));
    // Pick 9 is the tenth entry. Its text fills both title and body, and its answer comes back as
    // "A" with no trailing blank.
    EXPECT_EQ(Questions::state().questionIndex, 9);
    EXPECT_EQ(part<QLineEdit>(w, "txtTitle")->text(), QStringLiteral("Question text 10"));
    EXPECT_EQ(part<QTextEdit>(w, "txtQuestion")->toPlainText(), QStringLiteral("Question text 10"));
    EXPECT_EQ(part<QLineEdit>(w, "txtAnswer")->text(), QStringLiteral("A"));

    // An entry without question text shows as "Q2" alone and gives that as the title.
    menu.pick = 1;
    part<ClickCanvas>(w, "clkMenu1")->push();
    EXPECT_EQ(Questions::state().questionIndex, 1);
    EXPECT_EQ(part<QLineEdit>(w, "txtTitle")->text(), QStringLiteral("Q2"));
    EXPECT_EQ(part<QLineEdit>(w, "txtAnswer")->text(), QStringLiteral("C"));

    // Dismissed: nothing changes.
    menu.pick = -1;
    part<ClickCanvas>(w, "clkMenu1")->push();
    EXPECT_EQ(Questions::state().questionIndex, 1);
    delete w;
}

TEST_F(WinOnTheFlyTest, WithoutAListTheMenuHasOneEntry)
{
    PickingMenu menu;
    winOnTheFly *w = openWindow();
    part<QLineEdit>(w, "txtAnswer")->setText(QStringLiteral("B"));
    // The lone entry "Q1. " has no text and no answer, so choosing it empties both fields.
    menu.pick = 0;
    part<ClickCanvas>(w, "clkMenu1")->push();
    EXPECT_EQ(menu.shown, QStringList{QStringLiteral("Q1. ")});
    EXPECT_EQ(Questions::state().questionIndex, 0);
    EXPECT_EQ(part<QLineEdit>(w, "txtAnswer")->text(), QString());
    EXPECT_EQ(part<QLineEdit>(w, "txtTitle")->text(), QString());
    delete w;
}

TEST_F(WinOnTheFlyTest, ClosingShowsTheBarAndLetsItForgetTheWindow)
{
    frmCommand *bar = Wiring::commandBar();
    // Opened by the bar's "On The Fly" command, so the bar knows the window.
    bar->cmdOnTheFly_Action();
    // qobject_cast gives null if the bar holds no winOnTheFly, which the ASSERT then stops.
    auto *w = qobject_cast<winOnTheFly *>(bar->onTheFlyWindow());
    ASSERT_NE(w, nullptr);
    w->close();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->onTheFlyWindow(), nullptr);
}

TEST_F(WinOnTheFlyTest, ControlsFollowTheWindowsEdges)
{
    winOnTheFly *w = openWindow();
    w->resize(781, 584);
    // The window is resized 100 pixels larger each way. The menu ends at 739+22 = 761 and the body
    // at 160+601 = 761, both 20 from the 781 width. The body's bottom is 48+485 = 533, and the
    // answer field sits at 584-38 = 546.
    EXPECT_EQ(part<QLineEdit>(w, "txtTitle")->geometry(), QRect(169, 18, 570, 17));
    EXPECT_EQ(part<ClickCanvas>(w, "clkMenu1")->geometry(), QRect(739, 14, 22, 22));
    EXPECT_EQ(part<QTextEdit>(w, "TxtQuestionBody")->geometry(), QRect(160, 48, 601, 485));
    EXPECT_EQ(part<QLineEdit>(w, "txtAnswer")->geometry(), QRect(168, 546, 18, 16));
    delete w;
}
