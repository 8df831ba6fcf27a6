#include "support/programstate.h"

#include <QtGlobal>
#include <atomic>

namespace {

// The one pointer kept outside the owner: how libraries find it.
std::atomic<ProgramState *> g_current{nullptr};

} // namespace

ProgramState::ProgramState()
{
    ProgramState *none = nullptr;
    const bool first = g_current.compare_exchange_strong(none, this);
    Q_ASSERT_X(first, "ProgramState", "a second program state while one is alive");
    Q_UNUSED(first);
}

ProgramState::~ProgramState()
{
    // A part's destructor may still ask for a part: take them one by one,
    // newest first, and end each outside the lock.
    for (;;) {
        Part last{typeid(void), nullptr, nullptr};
        {
            const std::lock_guard lock(m_mutex);
            if (m_parts.empty())
                break;
            last = m_parts.back();
            m_parts.pop_back();
            m_byType.erase(last.type);
        }
        last.destroy(last.object);
    }
    ProgramState *self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

ProgramState &ProgramState::current()
{
    ProgramState *s = g_current.load();
    if (!s)
        qFatal("No program state: the program's start, or a test's set-up, makes one before anything runs");
    return *s;
}

bool ProgramState::exists()
{
    return g_current.load() != nullptr;
}

void *ProgramState::find(std::type_index type)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

void *ProgramState::adopt(std::type_index type, void *object, void (*destroy)(void *))
{
    void *first = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        const auto [it, added] = m_byType.emplace(type, object);
        if (added)
            m_parts.push_back({type, object, destroy});
        else
            first = it->second;
    }
    if (!first)
        return object;
    // Another thread made it meanwhile; ending ours may ask for parts, so
    // not under the lock.
    destroy(object);
    return first;
}
