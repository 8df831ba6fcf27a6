// The browser-voting windows through the program's own wiring: the command
// bar's "Student Login Status" opens the one login status window.
#include "commandbar/frmcommand.h"
#include "shell/commandbarlink.h"
#include "shell/main/wiring.h"
#include "testenv.h"
#include "uikit/fadetimer.h"
#include "webvoting/gui/winloginstatus.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace {

QList<winLoginStatus *> loginStatusWindows()
{
    QList<winLoginStatus *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *status = qobject_cast<winLoginStatus *>(w); status && status->isVisible())
            found.append(status);
    }
    return found;
}

} // namespace

class WebVotingRoadTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Wiring::install();
    }
    void TearDown() override
    {
        delete frmCommand::existing();
        FadeWindow::uiTimer()->setMode(FadeTimer::ModeOff);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Wiring::uninstall();
    }
};

TEST_F(WebVotingRoadTest, StudentLoginStatusOpensOneWindowFromTheBar)
{
    Seam<CommandBarLink>::get().createBar();
    frmCommand *bar = frmCommand::existing();
    ASSERT_TRUE(bar);
    // The start windows may ask for the bar again: still one window a press.
    Seam<CommandBarLink>::get().createBar();

    bar->cmmFuncAction(QStringLiteral("Log"));
    ASSERT_EQ(loginStatusWindows().size(), 1);
    QPointer<winLoginStatus> first = loginStatusWindows().constFirst();
    EXPECT_TRUE(first->isModal());
    EXPECT_EQ(first->headings().size(), 7);
    EXPECT_EQ(first->rowCount(), 0);
    bar->cmmFuncAction(QStringLiteral("Log"));
    EXPECT_EQ(loginStatusWindows(), QList<winLoginStatus *>{first.data()});

    first->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
    bar->cmmFuncAction(QStringLiteral("Log"));
    ASSERT_EQ(loginStatusWindows().size(), 1);
    EXPECT_EQ(loginStatusWindows().constFirst()->rowCount(), 0);
}
