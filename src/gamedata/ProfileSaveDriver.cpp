/*
 * Saves and loads the profile, the customisations and the season as whole memory card files,
 * turning the card's codes into Result values. Loads read into a separate block or the caller's
 * vector before any game state changes. The customisation file alone gets a check word here, added
 * to a copy when saving and taken off before the records are parsed. Loading the profile also
 * restores gRewardHandler from it, while the season's bytes pass through uninterpreted.
 */
#include "gamedata/ProfileSaveDriver.h"

#include "gamedata/RewardHandler.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"
#include "platform/kernel/Kernel.h"
#include "platform/memcard/MemCard.h"

#include <cstdint>
#include <cstring>
#include <memory>

ProfileSaveDriver::Result ProfileSaveDriver::SaveProfile() {
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[UserProfile::kSaveSize]);
    X5GameSettings::m_UserProfile.PrepareForSave(block.get());
    const int result = kvoMcWriteFile(kProfileFile, block.get(), UserProfile::kSaveSize);
    if (result == KVO_MC_OK) return RESULT_OK;
    kvoPrintf("ProfileSaveDriver: the profile was not saved (%d)\n", result);
    return result == KVO_MC_NO_CARD ? RESULT_NO_CARD : RESULT_WRITE_FAILED;
}

ProfileSaveDriver::Result ProfileSaveDriver::LoadProfile() {
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[UserProfile::kSaveSize]);
    const long read = kvoMcReadFile(kProfileFile, block.get(), UserProfile::kSaveSize);
    if (read == KVO_MC_NO_CARD) return RESULT_NO_CARD;
    if (read == KVO_MC_NO_FILE) return RESULT_NO_SAVE;
    // The read < 0 test has to precede the cast, which would turn a negative code into a huge
    // size.
    if (read < 0 || !X5GameSettings::m_UserProfile.ReadSaveBlock(block.get(), std::size_t(read))) {
        kvoPrintf("ProfileSaveDriver: the saved profile is damaged and was not loaded\n");
        return RESULT_DAMAGED;
    }
    // Runs only once the profile has accepted the block, so a failed load leaves the rewards
    // alone.
    gRewardHandler.RestoreFromProfile(X5GameSettings::m_UserProfile);
    return RESULT_OK;
}

namespace {

// The customisation file is the buffer as it is, except that its last four
// bytes, unused (0xff) unless the records fill the buffer to its end, carry
// a check word of the bytes before them. A file whose last word is 0xffffffff
// has no check (a full buffer's records, or a save made before the check).
constexpr std::uint32_t kCheckAt = StatsDatabase::kCustomisationBufferSize - 4;
constexpr std::uint32_t kNoCheck = 0xFFFFFFFFu;

// A 32-bit FNV-1a hash of the bytes before the check word, wrapping on overflow. A result of
// 0xffffffff is lowered to 0xfffffffe, so a real check is never mistaken for kNoCheck.
std::uint32_t CheckWord(const std::uint8_t* bytes) {
    std::uint32_t h = 2166136261u;
    for (std::uint32_t i = 0; i < kCheckAt; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h == kNoCheck ? kNoCheck - 1 : h;
}

// Reads the low byte first, matching the loop in SaveCustomisation whatever the machine's byte
// order: 78 56 34 12 gives 0x12345678.
std::uint32_t StoredWord(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[kCheckAt]) | std::uint32_t(bytes[kCheckAt + 1]) << 8 |
           std::uint32_t(bytes[kCheckAt + 2]) << 16 | std::uint32_t(bytes[kCheckAt + 3]) << 24;
}

}  // namespace

ProfileSaveDriver::Result ProfileSaveDriver::SaveCustomisation() {
    const std::uint8_t* buffer = gStatsDatabase.GetCustomisationBuffer();
    if (!buffer) return RESULT_WRITE_FAILED;
    const std::size_t size = StatsDatabase::kCustomisationBufferSize;
    std::unique_ptr<std::uint8_t[]> file(new std::uint8_t[size]);
    // The check word goes into this copy, so the live buffer keeps its unused 0xff bytes.
    std::memcpy(file.get(), buffer, size);
    // Any other value means that records reach into the last four bytes; they are then written as
    // they are, without a check.
    if (StoredWord(file.get()) == kNoCheck) {
        const std::uint32_t check = CheckWord(file.get());
        for (int k = 0; k < 4; ++k) file[kCheckAt + std::uint32_t(k)] = std::uint8_t(check >> (8 * k));
    }
    const int result = kvoMcWriteFile(kCustomisationFile, file.get(), size);
    if (result == KVO_MC_OK) return RESULT_OK;
    kvoPrintf("ProfileSaveDriver: the customisations were not saved (%d)\n", result);
    return result == KVO_MC_NO_CARD ? RESULT_NO_CARD : RESULT_WRITE_FAILED;
}

ProfileSaveDriver::Result ProfileSaveDriver::LoadCustomisation() {
    const std::size_t size = StatsDatabase::kCustomisationBufferSize;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size]);
    const long read = kvoMcReadFile(kCustomisationFile, block.get(), size);
    if (read == KVO_MC_NO_CARD) return RESULT_NO_CARD;
    if (read == KVO_MC_NO_FILE) return RESULT_NO_SAVE;
    // Only a file of exactly the buffer's size is accepted. Up to this point the live buffer is
    // untouched, so a failure here keeps the current customisations.
    if (read != long(size) || !gStatsDatabase.GetCustomisationBuffer()) {
        kvoPrintf("ProfileSaveDriver: the saved customisations are damaged and were not loaded\n");
        return RESULT_DAMAGED;
    }
    // A check word that agrees is taken off; one that does not is either a
    // full buffer's last record bytes or damage, which the records tell.
    const std::uint32_t stored = StoredWord(block.get());
    const bool checked = stored != kNoCheck && stored == CheckWord(block.get());
    // Restores the unused 0xff bytes, so that the next save finds kNoCheck there and adds a fresh
    // check.
    if (checked) std::memset(block.get() + kCheckAt, 0xff, 4);
    gStatsDatabase.PrepareForFullLoad();
    std::memcpy(gStatsDatabase.GetCustomisationBuffer(), block.get(), size);
    if (!gStatsDatabase.ParseLoadedData()) return RESULT_DAMAGED;
    // This waits for ParseLoadedData because the end of the records is needed. A mismatch counts
    // as damage only if the records stop early enough: an end at kCheckAt - 2 is damage, while at
    // kCheckAt - 1 the last bytes are taken as record data.
    if (stored != kNoCheck && !checked && gStatsDatabase.CustomisationRecordsEnd() + 2 <= kCheckAt) {
        kvoPrintf("ProfileSaveDriver: the saved customisations are damaged (their check fails); defaults kept\n");
        // The damaged data is already in the live buffer by now, so it has to be cleared, not just
        // refused.
        gStatsDatabase.ClearCustomisations();
        return RESULT_DAMAGED;
    }
    return RESULT_OK;
}

ProfileSaveDriver::Result ProfileSaveDriver::SaveSeason(const std::vector<std::uint8_t>& bytes) {
    // The limit is the most that LoadSeason reads back, so a longer file could not be restored
    // whole. Exactly kSeasonFileLimit bytes still pass.
    if (bytes.empty() || bytes.size() > kSeasonFileLimit) return RESULT_WRITE_FAILED;
    const int result = kvoMcWriteFile(kSeasonFile, bytes.data(), bytes.size());
    if (result == KVO_MC_OK) return RESULT_OK;
    kvoPrintf("ProfileSaveDriver: the season was not saved (%d)\n", result);
    return result == KVO_MC_NO_CARD ? RESULT_NO_CARD : RESULT_WRITE_FAILED;
}

ProfileSaveDriver::Result ProfileSaveDriver::LoadSeason(std::vector<std::uint8_t>& bytes) {
    // The vector starts at the largest size allowed and is cut down to the bytes actually read.
    bytes.assign(kSeasonFileLimit, 0);
    const long read = kvoMcReadFile(kSeasonFile, bytes.data(), bytes.size());
    // Clearing before the returns below ensures that no failure hands the caller a vector of
    // zeros. A read of 0 bytes also ends as RESULT_DAMAGED, unless it equals one of the two card
    // codes.
    if (read <= 0) bytes.clear();
    if (read == KVO_MC_NO_CARD) return RESULT_NO_CARD;
    if (read == KVO_MC_NO_FILE) return RESULT_NO_SAVE;
    if (read <= 0) {
        kvoPrintf("ProfileSaveDriver: the saved season cannot be read (%ld)\n", read);
        return RESULT_DAMAGED;
    }
    bytes.resize(std::size_t(read));
    bytes.shrink_to_fit();
    return RESULT_OK;
}
