// What the command bar needs of roll call: its register buttons open the
// roll-call window, and the bar closes that window (which ends roll call)
// when it closes while roll call runs. Roll call tells the bar of its state
// through AppState::Registering and frmCommand::setRegButtonValue. The
// roll-call window registers it.
#pragma once

#include "support/seam.h"

class RollCallLink
{
public:
    virtual ~RollCallLink() = default;
    // frmRegister shown in front (made when there is none).
    virtual void openRollCall() {}
    // frmRegister closed when it is open; roll call ends with it.
    virtual void closeRollCall() {}
};
