// The one registry behind every seam between libraries. A library that needs
// something of another declares a small interface whose virtual functions do
// nothing by default; the program's composition root registers the real
// implementation at start-up, and tests register fakes for a scope. No
// library includes the implementation's headers, so no link points back.
#pragma once

#include "support/modulestate.h"

template <class Interface>
class Seam
{
public:
    // The registered implementation; the interface's own do-nothing one while
    // none is registered.
    static Interface &get()
    {
        Interface *registered = slot();
        return registered ? *registered : fallback();
    }
    static bool isSet() { return slot() != nullptr; }

    // Registers `impl` (not owned) for the rest of the run; nullptr goes back
    // to the do-nothing one. Tests start from nothing registered.
    static void set(Interface *impl)
    {
        static const ModuleState::Reset clear([] { slot() = nullptr; });
        slot() = impl;
    }

    // Registers `impl` for as long as it lives, then restores whatever was
    // registered before (not the do-nothing one).
    class Scoped
    {
    public:
        explicit Scoped(Interface *impl)
            : m_previous(slot())
        {
            set(impl);
        }
        ~Scoped() { slot() = m_previous; }
        Scoped(const Scoped &) = delete;
        Scoped &operator=(const Scoped &) = delete;

    private:
        Interface *m_previous;
    };

private:
    static Interface *&slot()
    {
        static Interface *registered = nullptr;
        return registered;
    }
    static Interface &fallback()
    {
        static Interface none;
        return none;
    }
};
