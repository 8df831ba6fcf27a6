#include "shell/main/wiring.h"

#include "settings/frmprefs.h"
#include "shell/settingslink.h"

namespace Wiring {
namespace {

class SettingsForWelcome final : public SettingsLink
{
public:
    void openSettings() override { (new frmPrefs())->show(); }
};

} // namespace

void installSettings()
{
    static SettingsForWelcome settingsForWelcome;
    bind<SettingsLink>(&settingsForWelcome);
}

} // namespace Wiring
