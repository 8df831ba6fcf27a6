// What the welcome window needs of the settings window. The settings window
// registers it.
#pragma once

#include "support/seam.h"

class SettingsLink
{
public:
    virtual ~SettingsLink() = default;
    // Opens a settings window without an opener; closing it shows the
    // welcome window again.
    virtual void openSettings() {}
};
