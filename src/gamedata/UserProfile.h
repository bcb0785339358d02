// The user profile: everything kept for the players between runs. Only its
// entry points exist yet; the record itself comes with the game data.
#pragma once

class UserProfile {
public:
    void SetDefaults() { m_DefaultsSet = 1; }

    int m_DefaultsSet = 0;
};
