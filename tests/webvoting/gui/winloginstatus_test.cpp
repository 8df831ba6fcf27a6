// The student login status window: its seven headings over an empty list,
// prepared afresh at each opening, and how it resizes and closes.
#include "webvoting/gui/winloginstatus.h"

#include "testenv.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

// Two windows are built in turn. Each must come up titled and sized 504 by 258, with the same
// seven headings, no rows and no editing.
TEST(LoginStatusWindow, ShowsSevenHeadingsOverAnEmptyListEachTime)
{
    const QStringList headings{QStringLiteral("SrNo"),      QStringLiteral("First Name"),
                               QStringLiteral("Middle Name"), QStringLiteral("Last Name"),
                               QStringLiteral("Status"),    QStringLiteral("Login Date \\ Time"),
                               QStringLiteral("Logout Date \\ Time")};
    for (int opening = 0; opening < 2; ++opening) {
        winLoginStatus window;
        window.Event_Open();
        window.show();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Student Login Status"));
        EXPECT_EQ(window.size(), QSize(504, 258));
        EXPECT_EQ(window.headings(), headings);
        EXPECT_EQ(window.rowCount(), 0);
        auto *list = window.findChild<QTreeWidget *>(QStringLiteral("lstLoginStatus"));
        ASSERT_TRUE(list);
        // 20 % and 40 % of the list's width: together wider than the list.
        const int inner = list->width() - 2 * list->frameWidth();
        EXPECT_EQ(list->columnWidth(0), inner * 20 / 100);
        EXPECT_EQ(list->columnWidth(6), inner * 40 / 100);
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
}

// At 800 by 500 the list keeps 20-pixel side margins (20 + 760 + 20 = 800) and ends at 445. The 80
// by 23 Close button ends at x 780, in line with the list's right edge.
TEST(LoginStatusWindow, GrowsWithItsWindowAndKeepsCloseInTheCorner)
{
    winLoginStatus window;
    window.Event_Open();
    window.show();
    window.resize(800, 500);
    auto *list = window.findChild<QTreeWidget *>(QStringLiteral("lstLoginStatus"));
    auto *close = window.findChild<QPushButton *>(QStringLiteral("cmdClose"));
    ASSERT_TRUE(list && close);
    EXPECT_EQ(list->geometry(), QRect(20, 14, 760, 431));
    EXPECT_EQ(close->geometry(), QRect(700, 464, 80, 23));
    EXPECT_EQ(window.minimumSize(), QSize(64, 64));
}

// Return and Escape must not close the window; only the Close button does, emitting closed once.
// With WA_DeleteOnClose the window is then deleted, which the QPointer must observe within 5000
// ms.
TEST(LoginStatusWindow, CloseClosesButReturnAndEscapeDoNot)
{
    auto *window = new winLoginStatus;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<winLoginStatus> alive(window);
    QSignalSpy closed(window, &winLoginStatus::closed);
    window->Event_Open();
    window->show();
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closed.count(), 0);
    window->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    EXPECT_EQ(closed.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
}
