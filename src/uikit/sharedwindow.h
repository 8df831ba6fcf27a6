// The one shared instance of a window, created on first use by its accessor
// and forgotten when it is deleted (the holder is a QPointer). Every window
// with an accessor named after it keeps its instance here.
#pragma once

#include <QPointer>

template <class Window>
class SharedWindow
{
public:
    // The shared window if it exists, without creating it.
    static Window *existing() { return slot(); }

    // The shared window; `create` makes it (and runs its opening work) when
    // there is none. The window is held before its opening work runs, so
    // that work can reach it through the accessor.
    template <class Create>
    static Window *instance(Create &&create)
    {
        if (!slot())
            create([](Window *made) { slot() = made; });
        return slot();
    }

private:
    static QPointer<Window> &slot()
    {
        static QPointer<Window> window;
        return window;
    }
};
