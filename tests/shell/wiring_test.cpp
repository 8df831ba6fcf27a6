// The composition root leaves no product seam unset: a seam the program
// needs and nobody filled would do nothing in silence.
#include "shellfixture.h"

#include "session/totalsposter.h"
#include "shell/main/wiring.h"

#include <gtest/gtest.h>

using WiringTest = ShellTest;

TEST_F(WiringTest, InstallSetsEveryProductSeamAndTheCheckNamesAnyLeftOut)
{
    EXPECT_EQ(Wiring::unsetProductSeams(), QStringList()) << "the program's own wiring leaves a seam unset";
    Wiring::checkInstalled();

    // One taken back is named, and only that one.
    Seam<TotalsPoster>::set(nullptr);
    EXPECT_EQ(Wiring::unsetProductSeams(), QStringList{QStringLiteral("TotalsPoster")});

    // Without the wiring every one is named, the browser-voting client's too.
    Wiring::uninstall();
    QStringList unset = Wiring::unsetProductSeams();
    EXPECT_EQ(unset.size(), 15) << unset.join(QStringLiteral(", ")).toStdString();
    for (const char *name :
         {"StopPollingHandler", "WebSessionStarter", "WebVotingLink", "BarRemote", "RollCallVotes", "BaseStation::LinkEvents"})
        EXPECT_TRUE(unset.contains(QLatin1String(name))) << name;
    EXPECT_EQ(unset.removeDuplicates(), 0);
}
