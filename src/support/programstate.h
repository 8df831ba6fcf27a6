// The program's state has one owner: a ProgramState that the composition
// root creates at start and ends at exit (a test program makes a fresh one
// for every test). Each library declares the state it keeps as a struct of
// its own and finds it in the owner (`ProgramState::current().part<S>()`);
// the owner makes a part on first use and ends the parts, newest first, when
// it ends. So nothing of a run outlives it, and nothing of one test reaches
// the next.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

class ProgramState
{
public:
    // Becomes the current owner; there is one at a time.
    ProgramState();
    // Ends every part, newest first, then there is no current owner.
    ~ProgramState();
    ProgramState(const ProgramState &) = delete;
    ProgramState &operator=(const ProgramState &) = delete;

    // The owner alive now; asserts that there is one.
    static ProgramState &current();
    static bool exists();

    // The part of type S, made (default-constructed) on first use. Parts may
    // be asked for from any thread; a part's own members are guarded by its
    // library where another thread touches them.
    template <class S>
    S &part()
    {
        if (void *found = find(typeid(S)))
            return *static_cast<S *>(found);
        // Made outside the lock: a part's constructor may ask for others.
        return *static_cast<S *>(adopt(typeid(S), new S(), [](void *p) { delete static_cast<S *>(p); }));
    }

    // The part of type S when one has been made, else nullptr; never makes
    // one, so a thread of its own may ask without making a part that would
    // end before it.
    template <class S>
    S *existingPart()
    {
        return static_cast<S *>(find(typeid(S)));
    }

private:
    struct Part
    {
        std::type_index type;
        void *object;
        void (*destroy)(void *);
    };

    void *find(std::type_index type);
    // Keeps `object` as the part `type` unless one came first meanwhile
    // (then `object` is ended and the first one given).
    void *adopt(std::type_index type, void *object, void (*destroy)(void *));

    std::mutex m_mutex;
    std::vector<Part> m_parts;                           // in the order made
    std::unordered_map<std::type_index, void *> m_byType; // the same, to find them
};
