// The user profile's saved block and the game text file: each input, cut or
// padded to the block's size and given a matching header, is loaded over a
// profile, which is then walked and edited through its operations; the same
// bytes are read as a game text file and a competition text block.
#include "foundation/SaveHeader.h"
#include "gamedata/CompTextSystem.h"
#include "gamedata/UserProfile.h"
#include "foundation/TextSystem.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

volatile std::int64_t g_Sink;

void Exercise(UserProfile& profile) {
    for (int r = 0; r < UserProfile::kUserRecords; ++r) {
        UserRecord& record = profile.GetUserRecord(r);
        g_Sink = g_Sink + (record.GetTrophySave(3, -1) != nullptr);
        for (TeamRecordStats* s = record.GetTotalManagementStatsBegin(); s != record.GetTotalManagementStatsEnd(); ++s)
            g_Sink = g_Sink + s->m_TeamId;
        record.AddTotalManagementStat();
        UserRecordStatIterator it(profile, std::uint16_t(r));
        while (UserRecordStat* stat = it.GetNextRecordStat()) g_Sink = g_Sink + stat->m_MatchesPlayed;
    }
    UserRecordStatIterator all(profile);
    while (all.GetNextRecordStat()) g_Sink = g_Sink + 1;
    profile.RecordResultBetweenUsers(1, 6, 2, 1);
    HighScoreEntry entry{};
    entry.m_Score = 500;
    g_Sink = g_Sink + profile.InsertHighScore(entry) + profile.IsHighScore(0);
    for (int i = 0; i < profile.GetNumHighScores(); ++i) g_Sink = g_Sink + std::int64_t(std::strlen(profile.GetHighScore(i).m_Name));
    profile.AddOfflineExhibitionFavourite(3);
    profile.AddOnlineExhibitionFavourite(4);
    g_Sink = g_Sink + profile.GetOfflineExhibitionFavourite(9) + profile.AddPurchasedReward(7);
    for (int i = 0; i < profile.GetNumPurchasedRewards(); ++i) g_Sink = g_Sink + profile.GetPurchasedReward(i);
    for (int s = 0; s < UserProfile::kAccounts; ++s) g_Sink = g_Sink + std::int64_t(std::strlen(profile.GetBxtAccount(s).m_Name));
    profile.ClearPurchasedRewards();
    std::vector<std::uint8_t> out(UserProfile::kSaveSize);
    profile.WriteSaveBlock(out.data());
    g_Sink = g_Sink + out[40000];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static UserProfile* s_Profile = new UserProfile;
    std::vector<std::uint8_t> block(UserProfile::kSaveSize, 0);
    std::memcpy(block.data(), data, size < block.size() ? size : block.size());
    SaveHeader::Finalise(block.data(), block.size());
    s_Profile->SetDefaults();
    if (s_Profile->ReadSaveBlock(block.data(), block.size())) Exercise(*s_Profile);
    // A block as it came is refused unless its header holds.
    s_Profile->ReadSaveBlock(data, size);

    std::vector<char> text(data, data + size);
    InitialiseTextSystem(TEXT_SYSTEM_TABLE, text.data(), text.size());
    for (TextID id : {0, 1, 100, 2093}) g_Sink = g_Sink + GetText(id).GetLength();
    InitialiseCompTextSystem(TEXT_SYSTEM_TABLE, text.data(), text.size());
    for (CompTextID id : {0, 5, 46}) g_Sink = g_Sink + FindCompTextString(id).GetLength();
    return 0;
}
