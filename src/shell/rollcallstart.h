// What the frequency-code warning needs of roll call: a warning opened for
// roll call (no poll waits on it) goes on with roll call when its Close
// button is pressed. The roll-call window registers it.
#pragma once

#include "support/seam.h"

class RollCallStart
{
public:
    virtual ~RollCallStart() = default;
    // frmRegister.finishStartingRegistration.
    virtual void finishStartingRegistration() {}
};
