// The one registry behind every seam between libraries. A library that needs
// something of another declares a small interface whose virtual functions do
// nothing by default; the program's composition root registers the real
// implementation at start-up, and tests register fakes for a scope. No
// library includes the implementation's headers, so no link points back.
// What is registered is part of the program's state (ProgramState): it ends
// with the run, and each test starts from nothing registered.
#pragma once

#include "support/programstate.h"

template <class Interface>
class Seam
{
public:
    // The registered implementation; the interface's own do-nothing one while
    // none is registered.
    static Interface &get()
    {
        Slot &s = slot();
        return s.registered ? *s.registered : s.fallback;
    }
    static bool isSet() { return slot().registered != nullptr; }

    // Registers `impl` (not owned) for the rest of the run; nullptr goes back
    // to the do-nothing one.
    static void set(Interface *impl) { slot().registered = impl; }

    // Registers `impl` for as long as it lives, then restores whatever was
    // registered before (not the do-nothing one).
    class Scoped
    {
    public:
        explicit Scoped(Interface *impl)
            : m_previous(slot().registered)
        {
            set(impl);
        }
        ~Scoped()
        {
            if (ProgramState::exists())
                slot().registered = m_previous;
        }
        Scoped(const Scoped &) = delete;
        Scoped &operator=(const Scoped &) = delete;

    private:
        Interface *m_previous;
    };

private:
    struct Slot
    {
        Interface *registered = nullptr;
        Interface fallback;
    };
    static Slot &slot() { return ProgramState::current().part<Slot>(); }
};
