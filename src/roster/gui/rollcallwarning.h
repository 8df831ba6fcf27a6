// What the roll-call window needs of the frequency-code warning: shown
// modally before roll call starts (its Close button goes on with
// frmRegister::finishStartingRegistration), and brought to the front once
// roll call runs, its check box then speaking of roll call. The shell
// registers it.
#pragma once

#include "support/seam.h"

class RollCallWarning
{
public:
    virtual ~RollCallWarning() = default;
    // Shows a new warning without a poll and returns when it has closed.
    // False when there is no warning window to show, and roll call is to
    // start at once.
    virtual bool showForRollCall() { return false; }
    // Every warning window still open: "question" becomes "roll call" in the
    // caption of its check box, and it comes to the front.
    virtual void bringToFront() {}
};
