// The frequency-code warning: its texts, its count-down and auto-close, and
// where its Close button and its close box lead.
#include "shellfixture.h"

#include "voting/votedispatcher.h"
#include "commandbar/frmcommand.h"
#include "session/currentsession.h"
#include "shell/frmwarnbasecode.h"
#include "widgetpart.h"
#include "windowstack.h"
#include "support/gui/resources.h"
#include "support/preferences.h"
#include "support/ticks.h"
#include "uikit/clickcanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>

// The fixture sets the base codes to B and C, which the warning shows joined as "BC", and starts
// the fake clock at 5000 ticks.
class FrmWarnBasecodeTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
        Preferences::PrefsSetValue(QStringLiteral("Frequency2"), QStringLiteral("C"));
    }
    // A warning as the bar opens it, for a poll of the current session (or
    // for roll call: no poll); its releases of roll call are counted.
    frmWarnBasecode *openFor(const std::shared_ptr<PollData> &poll)
    {
        auto *w = new frmWarnBasecode(poll);
        count(w);
        w->open();
        return w;
    }
    void count(frmWarnBasecode *w)
    {
        // Each emission of rollCallReleased adds one to m_rollCallStarts, which the tests compare
        // against 0 or 1.
        QObject::connect(w, &frmWarnBasecode::rollCallReleased, [this] { ++m_rollCallStarts; });
    }
    // The warning reads this clock at 60 ticks a second: setting 1 gives 5 seconds, so closeTime()
    // is 5000 + 5 × 60 = 5300.
    Ticks::FakeTicks m_ticks{5000};
    int m_rollCallStarts = 0;
};

TEST_F(FrmWarnBasecodeTest, NamesTheCodeAndTellsHowToSwitch)
{
    QPointer<frmWarnBasecode> w = openFor(nullptr);
    EXPECT_EQ(part<QLabel>(w, "StaticText1")->text(), QStringLiteral("Base Frequency set to BC"));
    EXPECT_EQ(part<QLabel>(w, "StaticText1")->palette().color(QPalette::WindowText),
              Resources::ThemeColour(QString(), QStringLiteral("H1Button.1")));
    const QStringList lines = part<QLabel>(w, "StaticText2")->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.at(3), QStringLiteral("2. Press B Then C."));
    EXPECT_EQ(lines.at(1), QStringLiteral("    (the blue light will flash)."));
    EXPECT_EQ(lines.at(5), QStringLiteral("3. Your \"Vote Status\" will turn green"));
    EXPECT_EQ(part<QLabel>(w, "StaticText2")->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(part<QCheckBox>(w, "chkWarn")->isChecked());
    EXPECT_EQ(part<QCheckBox>(w, "chkWarn")->text(), QStringLiteral("Warn again on next question"));
    EXPECT_EQ(part<QLabel>(w, "lblCloseTime")->text(), QString());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(400, 380));
    delete w;
}

TEST_F(FrmWarnBasecodeTest, AutoCloseCountsDownAndPressesClose)
{
    struct Case
    {
        int setting;
        int seconds;
    };
    // FREQUENCYALERT 1, 2 and 3 choose 5, 15 and 30 seconds; the single-shot close timer gets that
    // period in milliseconds, e.g. 15000 for setting 2.
    for (const Case &c : {Case{1, 5}, Case{2, 15}, Case{3, 30}}) {
        SCOPED_TRACE(c.setting);
        Preferences::PrefsSetValue(QStringLiteral("FREQUENCYALERT"), c.setting);
        const auto poll = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q"), QString());
        QPointer<frmWarnBasecode> w = openFor(poll);
        EXPECT_EQ(w->closeTime(), m_ticks.value() + c.seconds * 60);
        EXPECT_TRUE(part<QTimer>(w, "tmrClose")->isActive());
        EXPECT_TRUE(part<QTimer>(w, "tmrClose")->isSingleShot());
        EXPECT_EQ(part<QTimer>(w, "tmrClose")->interval(), c.seconds * 1000);
        EXPECT_TRUE(part<QTimer>(w, "tmrUpdate")->isActive());
        // Each 60-tick step is one second gone; for setting 1 the label reads 4, 3, 2 and 1
        // seconds, and once none are left it is blank.
        for (int left = c.seconds - 1; left >= 1; --left) {
            m_ticks.advance(60);
            w->tmrUpdate_Action();
            EXPECT_EQ(part<QLabel>(w, "lblCloseTime")->text(),
                      QStringLiteral("Warning will disappear in %1 seconds...").arg(left));
        }
        m_ticks.advance(60);
        w->tmrUpdate_Action();
        EXPECT_EQ(part<QLabel>(w, "lblCloseTime")->text(), QString());
        // The close timer acts as Close does: the unticked box stores false into ShouldWarn.
        Voting::state().ShouldWarn = true;
        part<QCheckBox>(w, "chkWarn")->setChecked(false);
        w->tmrClose_Action();
        EXPECT_FALSE(Voting::state().ShouldWarn);
        // The window is deleted later, so the deferred delete is run before the QPointer is
        // checked for null.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w);
    }
}

TEST_F(FrmWarnBasecodeTest, UntilClosedItNeverClosesByItself)
{
    // 0 and 7 lie outside 1 to 3: no close timer, yet the update timer runs and the label stays
    // blank.
    for (const int setting : {0, 7}) {
        Preferences::PrefsSetValue(QStringLiteral("FREQUENCYALERT"), setting);
        frmWarnBasecode *w = openFor(nullptr);
        EXPECT_FALSE(part<QTimer>(w, "tmrClose")->isActive());
        EXPECT_TRUE(part<QTimer>(w, "tmrUpdate")->isActive());
        m_ticks.advance(60);
        w->tmrUpdate_Action();
        EXPECT_EQ(part<QLabel>(w, "lblCloseTime")->text(), QString());
        delete w;
    }
}

TEST_F(FrmWarnBasecodeTest, NeverSettingLeavesTheTimersOffAndTheWindowWhereItIs)
{
    // -1 leaves both timers off and closeTime() at 0; the position set before open() is still
    // there afterwards.
    Preferences::PrefsSetValue(QStringLiteral("FREQUENCYALERT"), -1);
    auto *w = new frmWarnBasecode();
    w->move(3, 4);
    w->open();
    EXPECT_EQ(w->closeTime(), 0);
    EXPECT_FALSE(part<QTimer>(w, "tmrClose")->isActive());
    EXPECT_FALSE(part<QTimer>(w, "tmrUpdate")->isActive());
    EXPECT_EQ(w->pos(), QPoint(3, 4));
    delete w;
}

TEST_F(FrmWarnBasecodeTest, CloseGoesOnWithRollCallWhenNoPollWaits)
{
    // With no poll, Close releases roll call once and, the box left ticked, ShouldWarn stays true.
    frmWarnBasecode *w = openFor(nullptr);
    part<ClickCanvas>(w, "clkClose")->push();
    EXPECT_EQ(m_rollCallStarts, 1);
    EXPECT_TRUE(Voting::state().ShouldWarn);
}

TEST_F(FrmWarnBasecodeTest, TheCloseBoxStoresNothingAndStartsNothing)
{
    // Set true first so that a store of the unticked box would show as false.
    Voting::state().ShouldWarn = true;
    frmWarnBasecode *w = openFor(nullptr);
    part<QCheckBox>(w, "chkWarn")->setChecked(false);
    w->close();
    EXPECT_TRUE(Voting::state().ShouldWarn);
    EXPECT_EQ(m_rollCallStarts, 0);
}

TEST_F(FrmWarnBasecodeTest, ForRollCallItSpeaksOfRollCallOnceItRuns)
{
    frmWarnBasecode *w = openFor(nullptr);
    // Only the box's wording changes; the window stays up.
    w->switchToRollCall();
    EXPECT_EQ(part<QCheckBox>(w, "chkWarn")->text(), QStringLiteral("Warn again on next roll call"));
    EXPECT_TRUE(w->isVisible());
    delete w;
}

TEST_F(FrmWarnBasecodeTest, RunModalReturnsOnceTheWindowClosed)
{
    Preferences::PrefsSetValue(QStringLiteral("FREQUENCYALERT"), 1);
    auto *w = new frmWarnBasecode();
    count(w);
    // runModal() blocks in its own loop; this zero-delay shot fires inside it and presses Close,
    // which ends the loop, so the count is read after the return.
    QTimer::singleShot(0, w, [w] { part<ClickCanvas>(w, "clkClose")->push(); });
    w->runModal();
    EXPECT_EQ(m_rollCallStarts, 1);
}

// While it is up, the warning stands above every window that opens after it,
// so its Close button can always be pressed; boxes that must be answered
// first, and menus, stay above it.
TEST_F(FrmWarnBasecodeTest, StaysAboveEveryWindowThatOpensAfterIt)
{
    // WindowStack::above(a, b) is checked both ways for each row below.
    WindowStack stack;
    QPointer<frmWarnBasecode> w = openFor(Voting::CurrentSession(true)->newPoll(QStringLiteral("Q"), QString()));
    ASSERT_TRUE(w->isVisible());

    // The helper windows turn off WA_QuitOnClose so that closing them is not taken as the last
    // window closing.
    const auto floating = [] {
        auto *window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        window->setAttribute(Qt::WA_QuitOnClose, false);
        return window;
    };
    const auto plain = [] {
        auto *window = new QWidget();
        window->setAttribute(Qt::WA_QuitOnClose, false);
        return window;
    };
    const auto modalBox = [] {
        auto *box = new QDialog();
        box->setModal(true);
        return static_cast<QWidget *>(box);
    };
    const auto menu = [] { return static_cast<QWidget *>(new QMenu()); };
    const auto anotherWarning = [] { return static_cast<QWidget *>(new frmWarnBasecode()); };
    const struct
    {
        const char *what;
        std::function<QWidget *()> make;
        // True where the warning must stay above the newly shown window; false for modal boxes,
        // menus and a second warning, which rise above it.
        bool warningOnTop;
    } rows[] = {
        {"a floating window", floating, true},
        {"a plain window", plain, true},
        {"a modal box", modalBox, false},
        {"a menu", menu, false},
        {"another warning", anotherWarning, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QWidget *other = row.make();
        other->show();
        // What the show set going has run.
        QApplication::sendPostedEvents();
        // The two checks mirror each other, so a window that is neither above nor below fails one
        // of them.
        EXPECT_EQ(stack.above(w, other), row.warningOnTop);
        EXPECT_EQ(stack.above(other, w), !row.warningOnTop);
        // Deleted before the next row so that only the warning and one other window are compared.
        delete other;
    }

    delete w;
}
