/*
 * Parses the trophy XML into a fixed array inside one shared store and answers lookups by category
 * or competition from it. The first call to Instance triggers the load, and lookups scan only the
 * first m_Count entries. Results are pointers into that array, so another Load changes what they
 * show. AwardAllTrophies walks the same catalogue to fill the user records of the profile.
 */
#include "gamedata/TrophyStore.h"

#include "foundation/XmlFile.h"
#include "gamedata/X5GameSettings.h"
#include "platform/kernel/Kernel.h"

#include <cstring>

TrophyStore& TrophyStore::Instance() {
    // The lambda runs once, so a failed read leaves the store empty until someone calls Load
    // again.
    static TrophyStore* s_Store = [] {
        TrophyStore* store = new TrophyStore;
        store->Load("Trophies/Trophies.xml");
        return store;
    }();
    return *s_Store;
}

void TrophyStore::Load(const char* path) {
    m_Count = 0;
    // Elements absent from the XML keep these defaults, and the zeroed model buffer supplies the
    // terminator for the strncpy below.
    for (TrophyInfo& trophy : m_Trophies) trophy = TrophyInfo();
    XmlFile file(path);
    XmlNode* root = file.RootNode();
    if (!root) {
        kvoPrintf("TrophyStore: %s not read\n", path);
        return;
    }
    XmlNodeList trophies;
    root->SelectNodes("TROPHY", trophies);
    while (XmlNode* node = trophies.NextNode()) {
        // With 85 entries stored, the 86th node stops the loop before it can write past the array.
        if (m_Count >= kMaxTrophies) {
            kvoPrintf("TrophyStore: more than %d trophies, the rest ignored\n", kMaxTrophies);
            break;
        }
        TrophyInfo& trophy = m_Trophies[m_Count++];
        if (XmlNode* n = node->SelectSingleNode("COMPID")) trophy.m_CompetitionId = n->NodeIntValue();
        if (XmlNode* n = node->SelectSingleNode("TROPHYCATEGORY")) trophy.m_Category = n->NodeIntValue();
        // Copies at most 63 characters; longer names are cut.
        if (XmlNode* n = node->SelectSingleNode("TROPHYMODEL"))
            std::strncpy(trophy.m_Model, n->NodeValue(), TrophyInfo::kModelSize - 1);
        if (XmlNode* n = node->SelectSingleNode("MODELSIZE")) {
            const char* size = n->NodeValue();
            // The match is exact and case-sensitive: "Large" or an unknown word gives MODEL_SMALL.
            trophy.m_ModelSize = std::strcmp(size, "medium") == 0  ? TrophyInfo::MODEL_MEDIUM
                                 : std::strcmp(size, "large") == 0 ? TrophyInfo::MODEL_LARGE
                                                                   : TrophyInfo::MODEL_SMALL;
        }
        if (XmlNode* n = node->SelectSingleNode("TOKENAWARD")) trophy.m_TokenAward = n->NodeIntValue();
        // Only the element's presence counts, so one containing 0 still sets the flag.
        trophy.m_SubtractsTeamRating = node->SelectSingleNode("TOKENAWARD_SUBTRACT_TEAMRATING") != nullptr;
        trophy.m_HasCustomCompetitionBonus = node->SelectSingleNode("CUSTOM_COMP_BONUS") != nullptr;
    }
}

std::vector<const TrophyInfo*> TrophyStore::GetTrophies(int category) const {
    std::vector<const TrophyInfo*> result;
    for (int i = 0; i < m_Count; ++i)
        if (category == -1 || m_Trophies[i].m_Category == category) result.push_back(&m_Trophies[i]);
    return result;
}

const TrophyInfo* TrophyStore::FindTrophy(int competition) const {
    // Trophies without a COMPID hold -1, so searching for it would return an unrelated one.
    if (competition == -1) return nullptr;
    for (int i = 0; i < m_Count; ++i)
        if (m_Trophies[i].m_CompetitionId == competition) return &m_Trophies[i];
    return nullptr;
}

void TrophyStore::LoadGraphics() {
    // The meshes and their shaders go to the renderer's mesh store once it
    // reads mesh descriptions; until then only the state is kept.
    m_GraphicsLoaded = true;
}

void TrophyStore::UnloadGraphics() { m_GraphicsLoaded = false; }

void AwardAllTrophies() {
    TrophyStore& store = TrophyStore::Instance();
    UserProfile& profile = X5GameSettings::m_UserProfile;
    for (const TrophyInfo* trophy : store.GetTrophies(-1)) {
        if (trophy->GetCompetitionId() == -1) continue;
        for (int r = 0; r < UserProfile::kUserRecords; ++r) {
            UserRecord& record = profile.GetUserRecord(r);
            if (!record.IsInUse()) continue;
            for (int difficulty = 0; difficulty < 4; ++difficulty)
                record.AwardTrophy(trophy->GetCompetitionId(), difficulty, -1);
        }
    }
}
