// Saves the user profile and the statistics database's customisations to
// the memory card and loads them back: the profile's block as
// X5GameSettings::m_UserProfile.PrepareForSave writes it, and the whole
// customisation buffer, each one file of the card. The front end calls these
// where the save and load screens would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ProfileSaveDriver {
public:
    static constexpr const char* kProfileFile = "GAMEDATA/PROFILE.BIN";
    static constexpr const char* kCustomisationFile = "GAMEDATA/CUSTOM.BIN";
    // The running career's season save (career/SeasonSave.h writes and
    // reads its bytes).
    static constexpr const char* kSeasonFile = "GAMEDATA/SEASON.BIN";
    // The most a season save's file may hold (a save of the largest
    // database's career stays well below it).
    static constexpr std::size_t kSeasonFileLimit = std::size_t(8) << 20;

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

    // The database's main customisation buffer. A buffer that is not
    // exactly its size is refused and the customisations stay; one whose
    // records do not parse, or whose check word (the last four bytes, when
    // the records leave them free) fails, leaves no customisations. The
    // database is loaded
    // again for the front end after a load.
    static Result SaveCustomisation();
    static Result LoadCustomisation();

    // The season save's bytes to the card, and back (RESULT_DAMAGED for an
    // empty file or one past the limit; the bytes' own checks are the
    // season reader's).
    static Result SaveSeason(const std::vector<std::uint8_t>& bytes);
    static Result LoadSeason(std::vector<std::uint8_t>& bytes);
};
