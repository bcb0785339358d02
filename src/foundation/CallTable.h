// The installed table of calls through which a lower layer reaches a higher
// one at run time (the match process, the network game, the presentation):
// the lower layer declares the table's type, the higher one installs its
// calls at start-up. A call that is not installed, or that the table leaves
// out, answers as the idle feature would.
#pragma once

#include <type_traits>
#include <utility>

template <class Calls>
class CallTable {
public:
    // nullptr removes the installed calls.
    void Install(const Calls* calls) { m_Calls = calls; }
    bool IsInstalled() const { return m_Calls != nullptr; }

    // Makes the call; nothing happens when it is not there.
    template <class... Params, class... Args>
    void Call(void (*Calls::*call)(Params...), Args&&... args) const
    {
        if (m_Calls != nullptr && m_Calls->*call != nullptr) (m_Calls->*call)(std::forward<Args>(args)...);
    }

    // The call's answer, or `idle` when it is not there.
    template <class Result, class... Params, class... Args>
    Result Ask(Result (*Calls::*call)(Params...), std::type_identity_t<Result> idle, Args&&... args) const
    {
        if (m_Calls == nullptr || m_Calls->*call == nullptr) return idle;
        return (m_Calls->*call)(std::forward<Args>(args)...);
    }

private:
    const Calls* m_Calls = nullptr;
};
