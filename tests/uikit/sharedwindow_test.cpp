#include "uikit/sharedwindow.h"
#include "testenv.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ProbeWindow : public QWidget
{
};

// A shared window is the run's: made once, forgotten when deleted, and
// never handed to the next run (or test), nor asked for when there is none.
TEST(SharedWindowTest, OneInstancePerRunForgottenWhenDeleted)
{
    int made = 0;
    const auto make = [&made](auto hold) {
        ++made;
        hold(new ProbeWindow);
    };
    EXPECT_EQ(SharedWindow<ProbeWindow>::existing(), nullptr);
    std::unique_ptr<ProbeWindow> first(SharedWindow<ProbeWindow>::instance(make));
    EXPECT_EQ(SharedWindow<ProbeWindow>::instance(make), first.get());
    EXPECT_EQ(SharedWindow<ProbeWindow>::existing(), first.get());
    EXPECT_EQ(made, 1);

    first.reset();
    EXPECT_EQ(SharedWindow<ProbeWindow>::existing(), nullptr);
    std::unique_ptr<ProbeWindow> second(SharedWindow<ProbeWindow>::instance(make));
    EXPECT_EQ(made, 2);

    TestEnv::renewState([] { EXPECT_EQ(SharedWindow<ProbeWindow>::existing(), nullptr); });
    // Still open, but the window of an ended run.
    EXPECT_EQ(SharedWindow<ProbeWindow>::existing(), nullptr);
    std::unique_ptr<ProbeWindow> third(SharedWindow<ProbeWindow>::instance(make));
    EXPECT_NE(third.get(), second.get());
    EXPECT_EQ(made, 3);
}

} // namespace
