// Events as handler-and-target pairs, and the ordered handler list.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <vector>

// A handler bound to a target object. Two events are equal when both the
// handler code and the target are equal, which is what lets a list keep
// each handler once and remove exactly the one registered.
template <typename... Args> class TEvent
{
public:
    TEvent() = default;

    template <class T>
    TEvent(T *target, void (T::*method)(Args...))
        : m_target(target)
        , m_call([target, method](Args... args) { (target->*method)(args...); })
    {
        static_assert(sizeof(method) <= sizeof(Code), "member pointer too large");
        std::memcpy(m_code.data(), &method, sizeof(method));
    }

    // For handlers that are not member functions: `key` identifies the code.
    TEvent(const void *target, const void *key, std::function<void(Args...)> call)
        : m_target(target)
        , m_call(std::move(call))
    {
        std::memcpy(m_code.data(), &key, sizeof(key));
    }

    explicit operator bool() const { return static_cast<bool>(m_call); }
    void operator()(Args... args) const { m_call(args...); }
    const void *target() const { return m_target; }

    bool operator==(const TEvent &other) const { return m_target == other.m_target && m_code == other.m_code; }

private:
    using Code = std::array<unsigned char, 2 * sizeof(void *)>;
    const void *m_target = nullptr;
    Code m_code{};
    std::function<void(Args...)> m_call;
};

class TMulBlock;
using TMulBlockEvent = TEvent<TMulBlock *>;
using TMulProgressEvent = TEvent<int, int>; // (Max, Position)

// The ordered list of registered block handlers of a provider.
class TMulEventHandler
{
public:
    void RegisterEvent(const TMulBlockEvent &event)
    {
        UnregisterEvent(event);
        m_events.push_back(event);
    }
    void UnregisterEvent(const TMulBlockEvent &event)
    {
        for (auto it = m_events.begin(); it != m_events.end(); ++it) {
            if (*it == event) {
                m_events.erase(it);
                return;
            }
        }
    }
    void FireEvent(TMulBlock *block) const
    {
        // Copies the list so that a handler that (wrongly) edits it cannot
        // invalidate the iteration.
        const auto events = m_events;
        for (const auto &event : events)
            event(block);
    }
    int count() const { return static_cast<int>(m_events.size()); }

private:
    std::vector<TMulBlockEvent> m_events;
};
