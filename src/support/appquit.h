// Ending the program from code that cannot reach the application object (the
// lost-base alert's "Quit", the command bar's close). The program registers
// the application object's own quit, which runs the close steps once.
#pragma once

#include "support/seam.h"

class AppQuit
{
public:
    virtual ~AppQuit() = default;
    // Without a registered quit: the event loop's.
    virtual void quit();
};
