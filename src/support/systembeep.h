// The system's alert sound (a vote the poll refuses). Core code beeps
// through this seam; the program registers the window system's beep.
#pragma once

#include "support/seam.h"

class SystemBeep
{
public:
    virtual ~SystemBeep() = default;
    virtual void beep() {}
};
