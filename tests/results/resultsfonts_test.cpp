// The faces the results windows name map to installed stand-ins
// (scripts/setup.sh installs them), at pixel sizes.
#include "results/resultsfonts.h"

#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

TEST(ResultsFonts, NamedFacesResolveToInstalledStandIns)
{
    struct Case
    {
        const char *named;
        const char *installed;
    };
    const Case cases[] = {{"Trebuchet MS", "Open Sans"},
                          {"tebuchet ms", "Open Sans"},
                          {"Arial Rounded MT Bold", "Quicksand"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named);
        const QFont f = ResultsFonts::font(QLatin1String(c.named), 14);
        EXPECT_EQ(ResultsFonts::standIn(QLatin1String(c.named)), QLatin1String(c.installed));
        EXPECT_EQ(QFontInfo(f).family(), QLatin1String(c.installed));
        EXPECT_EQ(f.pixelSize(), 14);
    }
}

TEST(ResultsFonts, BoldAndPlainCutsDiffer)
{
    for (const char *named : {"Trebuchet MS", "Arial Rounded MT Bold"}) {
        SCOPED_TRACE(named);
        const QFontInfo plain(ResultsFonts::font(QLatin1String(named), 20, false));
        const QFontInfo bold(ResultsFonts::font(QLatin1String(named), 20, true));
        EXPECT_LT(plain.weight(), bold.weight());
    }
    // A face without a stand-in is asked for by its own name.
    EXPECT_EQ(ResultsFonts::font(QStringLiteral("DejaVu Sans"), 9).family(), QStringLiteral("DejaVu Sans"));
}

} // namespace
