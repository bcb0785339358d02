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
    if (read < 0 || !X5GameSettings::m_UserProfile.ReadSaveBlock(block.get(), std::size_t(read))) {
        kvoPrintf("ProfileSaveDriver: the saved profile is damaged and was not loaded\n");
        return RESULT_DAMAGED;
    }
    gRewardHandler.RestoreFromProfile(X5GameSettings::m_UserProfile);
    return RESULT_OK;
}

ProfileSaveDriver::Result ProfileSaveDriver::SaveCustomisation() {
    const std::uint8_t* buffer = gStatsDatabase.GetCustomisationBuffer();
    if (!buffer) return RESULT_WRITE_FAILED;
    const int result = kvoMcWriteFile(kCustomisationFile, buffer, StatsDatabase::kCustomisationBufferSize);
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
    if (read != long(size) || !gStatsDatabase.GetCustomisationBuffer()) {
        kvoPrintf("ProfileSaveDriver: the saved customisations are damaged and were not loaded\n");
        return RESULT_DAMAGED;
    }
    gStatsDatabase.PrepareForFullLoad();
    std::memcpy(gStatsDatabase.GetCustomisationBuffer(), block.get(), size);
    return gStatsDatabase.ParseLoadedData() ? RESULT_OK : RESULT_DAMAGED;
}
