// What the command bar needs of the settings window: the one shared settings
// window opened with the bar as its opener. Its closing switches the bar to
// the chosen size and shows it again. The settings window registers it.
#pragma once

#include "support/seam.h"

class SettingsOpener
{
public:
    virtual ~SettingsOpener() = default;
    // The bar has hidden itself; the settings window is shown and takes the
    // bar as its opener.
    virtual void openSettingsFromBar() {}
};
