// A player's tackle brain: whether he wants to tackle now and which tackle
// he chooses. Keepers, markers and pressing players each have their type,
// with a level.
//
// This first version never wants to tackle.
#pragma once

#include <cstddef>

class AiPlayer;
class AiPlayerAction;

class BaseTackleBrain {
public:
    enum Type { kKeeper = 0, kMarker = 1, kPressing = 2 };

    BaseTackleBrain(AiPlayer* owner, Type brainType, int brainLevel)
        : player(owner), type(brainType), level(brainLevel)
    {
    }
    virtual ~BaseTackleBrain() = default;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // Told by an action's Exit that the player's action ended: the current
    // attempt is over.
    static void OnActionEnded(BaseTackleBrain* brain);

    virtual int WantsToAct() { return 0; }
    // The tackle to start (the caller starts it), null for none.
    virtual AiPlayerAction* ChooseTackle() { return nullptr; }

    AiPlayer* player;
    Type type;
    int level;
    int attempt = 0;
};

class TackleBrain : public BaseTackleBrain {
public:
    using BaseTackleBrain::BaseTackleBrain;
};
