// The one shared instance of a window, created on first use by its accessor
// and forgotten when it is deleted (the holder is a QPointer). Every window
// with an accessor named after it keeps its instance here. The holder is part
// of the program's state: a window made in one run (or test) is not the
// shared one of the next; the window itself belongs to its parent or to
// whoever closes the program's windows.
#pragma once

#include "support/programstate.h"

#include <QPointer>

template <class Window>
class SharedWindow
{
public:
    // The shared window if it exists, without creating it; none while there
    // is no program state.
    static Window *existing() { return ProgramState::exists() ? holder().window.data() : nullptr; }

    // The shared window; `create` makes it (and runs its opening work) when
    // there is none. The window is held before its opening work runs, so
    // that work can reach it through the accessor.
    template <class Create>
    static Window *instance(Create &&create)
    {
        if (!holder().window)
            create([](Window *made) { holder().window = made; });
        return holder().window;
    }

private:
    struct Holder
    {
        QPointer<Window> window;
    };
    static Holder &holder() { return ProgramState::current().part<Holder>(); }
};
