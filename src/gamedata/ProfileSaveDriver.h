// Saves the user profile to the memory card and loads it back: the block
// X5GameSettings::m_UserProfile.PrepareForSave writes, stored as one file
// of the card. The front end calls these where the save and load screens
// would.
#pragma once

class ProfileSaveDriver {
public:
    static constexpr const char* kProfileFile = "GAMEDATA/PROFILE.BIN";

    enum Result : int {
        RESULT_OK = 0,
        RESULT_NO_CARD,       // no memory card
        RESULT_NO_SAVE,       // nothing saved yet
        RESULT_DAMAGED,       // the saved block is refused (size, header, sum)
        RESULT_WRITE_FAILED,  // the card could not be written
    };

    // The reward state goes into the profile first.
    static Result SaveProfile();
    // A refused save leaves the profile as it was. After a load the reward
    // handler takes the saved balance and purchases.
    static Result LoadProfile();
};
