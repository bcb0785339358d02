#include "people/PlayerModels.h"

#include "match/AiCharacter.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "people/models/PeopleSetup.h"
#include "people/Hands.h"
#include "people/models/Dressing.h"
#include "people/PlayerModel.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "people/skinned/SkinnedFrame.h"
#include "platform/kernel/Kernel.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "render/scene/Scene.h"

#include <cstring>
#include <string>


namespace {

constexpr int kOfficialSide = 2;
// The officials' heads: the first official's id, then one more each.
constexpr int kOfficialHeadId = 60000;

struct Entry {
    PlayerModel* model;
    int side;
    short playerId;  // the official index for side 2
    bool goalkeeper;
    PlayerMeshChoice wears;  // a footballer's sleeves, armband and chest number
};

// Two squads of 26 and the three officials.
constexpr int kMaxModels = 55;
Entry s_Models[kMaxModels] = {};
int s_Count = 0;

// The kit of the side's variant (the keeper's with gloves), his face,
// skin, boots, name and numbers; the officials' kit in their colour.
void Dress(PlayerModel* model, int side, short playerId, bool goalkeeper)
{
    if (side == kOfficialSide) {
        DressOfficialTextures(model, kOfficialHeadId + playerId);
        return;
    }
    const StaticTeamData& team = side == 0 ? gMatchData.m_HomeTeam : gMatchData.m_AwayTeam;
    const int slot = team.FindSlot(playerId);
    if (slot < 0) return;
    DressPlayerTextures(model, side, side * 2 + (goalkeeper ? 1 : 0), team, team.m_Squad[slot]);
}

const StaticTeamData& TeamOfSide(int side) { return side == 0 ? gMatchData.m_HomeTeam : gMatchData.m_AwayTeam; }

bool IsCaptain(int side, short playerId) {
    return side >= 0 && side <= 1 && playerId >= 0 && gMatchManager.GetTeamManager(side).GetCaptain() == playerId;
}

// What the footballer wears by his record (the record's sleeve bits), the
// match's sleeve setting, the captaincy and his team's front numbers.
PlayerMeshChoice ChoiceFor(int side, short playerId, bool goalkeeper) {
    PlayerMeshChoice c;
    c.goalkeeper = goalkeeper;
    if (side < 0 || side > 1) return c;
    const StaticTeamData& team = TeamOfSide(side);
    const int slot = team.FindSlot(playerId);
    c.longSleeves = slot >= 0 && WearsLongSleeves(team.m_Squad[slot].m_AppearanceB, gLongSleeves);
    c.captain = IsCaptain(side, playerId);
    c.frontNumber = GetKitVariant(side * 2 + (goalkeeper ? 1 : 0)).frontNumbers != 0;
    return c;
}

// A run that draws (its skinned managers made) dresses the models from the
// people's entity files and puts them in the scene; others need only the
// skeletons.
PlayerModel* MakeModel(int side, short playerId, bool goalkeeper, const PlayerMeshChoice& wears)
{
    IAL0_AnimatedSkeleton* skeleton = CharacterModel::MakeBodySkeleton();
    PlayerModel* model = nullptr;
    if (SkinnedManagers::Hard(0) != nullptr) {
        const char* file = side == kOfficialSide ? "resources/entity/official.xml" : "resources/entity/player.xml";
        XmlFile xml(file);
        const XmlNode* root = xml.RootNode();
        if (root == nullptr) {
            // The compiled file is what is read.
            std::string read = file;
            read[read.rfind('.') + 1] = 'c';
            kvoPrintf("PlayerModels: \"%s\" cannot be read: the model is not drawn\n", read.c_str());
        }
        const XmlNode* entity = root == nullptr || (root->NodeName() != nullptr && std::strcmp(root->NodeName(), "ANIM_ENTITY") == 0)
                                    ? root
                                    : root->SelectSingleNode("ANIM_ENTITY");
        model = new PlayerModel(skeleton, entity, PlayerModel::kEntityPath);
        // Goalkeepers wear gloves.
        AttachCutsceneHands(model, goalkeeper);
        if (side != kOfficialSide) DressPlayerMeshes(model, wears);
        Dress(model, side, playerId, goalkeeper);
        // The replays show everyone on the pitch as he moved (a run that
        // draws nothing has no replay to show him in).
        model->RecordForReplays();
    } else {
        model = new PlayerModel(skeleton);
    }
    model->m_Kind = side == kOfficialSide ? PlayerModel::kOfficial : side * 2 + (goalkeeper ? 1 : 0);
    if (Scene* scene = Scene::Current()) scene->AddNode(model, 0);
    return model;
}

PlayerModel* AddModel(int side, short playerId, bool goalkeeper)
{
    if (s_Count >= kMaxModels) return nullptr;
    const PlayerMeshChoice wears = ChoiceFor(side, playerId, goalkeeper);
    PlayerModel* model = MakeModel(side, playerId, goalkeeper, wears);
    s_Models[s_Count++] = Entry{model, side, playerId, goalkeeper, wears};
    return model;
}

// The first player of the side with that id who has no model yet.
AiCharacter* FindWorldPlayer(int side, short playerId)
{
    const AiGame* game = gAiGame;
    if (game == nullptr || side < 0 || side > 1 || game->teams[side] == nullptr) return nullptr;
    const AiTeam* team = game->teams[side];
    for (int i = 0; i < team->players.size(); ++i)
        if (team->players[i] != nullptr && team->players[i]->id == playerId && team->players[i]->model == nullptr)
            return team->players[i];
    return nullptr;
}

IAL0_EventCallback s_OfficialEventHandler = nullptr;
IAL0_EventCallback s_PlayerEventHandler = nullptr;
std::uint32_t s_PlayerEventIds[2] = {0, 0};

// The footballer of the side the character is, null when he is none (an
// official, or a character outside the match world).
const AiPlayer* KitWearerOf(int side, const AiCharacter* character)
{
    const AiGame* game = gAiGame;
    if (character == nullptr || game == nullptr || side < 0 || side > 1 || game->teams[side] == nullptr) return nullptr;
    const AiTeam* team = game->teams[side];
    for (int i = 0; i < team->players.size(); ++i)
        if (team->players[i] == character) return team->players[i];
    return nullptr;
}

Entry* PlayerModelEntryOf(const PlayerModel* model)
{
    for (int i = 0; i < s_Count; ++i)
        if (s_Models[i].model == model) return &s_Models[i];
    return nullptr;
}

AiCharacter* FindWorldOfficial(int index)
{
    const AiGame* game = gAiGame;
    if (game == nullptr || game->officialGroup == nullptr || index < 0 ||
        index >= game->officialGroup->members.size())
        return nullptr;
    return game->officialGroup->members[index];
}

}  // namespace

void UpdateCaptainArmband(int side)
{
    if (side < 0 || side > 1) return;
    for (int i = 0; i < s_Count; ++i) {
        Entry& e = s_Models[i];
        const bool captain = IsCaptain(side, e.playerId);
        if (e.side != side || e.wears.captain == captain) continue;
        PlayerMeshChoice now = e.wears;
        now.captain = captain;
        ChangePlayerSleeves(e.model, e.wears, now, side, side * 2 + (e.goalkeeper ? 1 : 0));
        e.wears = now;
    }
}

void SwapGoalkeeperKit(PlayerModel* model)
{
    Entry* entry = PlayerModelEntryOf(model);
    if (entry == nullptr || entry->side == kOfficialSide) return;
    entry->goalkeeper = !entry->goalkeeper;
    const int variant = entry->side * 2 + (entry->goalkeeper ? 1 : 0);
    model->m_Kind = variant;
    PlayerMeshChoice now = entry->wears;
    now.goalkeeper = entry->goalkeeper;
    ChangePlayerSleeves(model, entry->wears, now, entry->side, variant);
    entry->wears = now;
    SwapHandsAndGloves(model, entry->goalkeeper);
    const StaticTeamData& team = entry->side == 0 ? gMatchData.m_HomeTeam : gMatchData.m_AwayTeam;
    SwapGoalkeeperKitTextures(model, entry->side, variant, team, entry->playerId);
}

PlayerModel* CreatePlayerModel(int side, short playerId, bool goalkeeper)
{
    PlayerModel* model = AddModel(side, playerId, goalkeeper);
    if (model != nullptr) BindPlayerModel(model, FindWorldPlayer(side, playerId));
    if (model != nullptr && s_PlayerEventHandler != nullptr && model->GetSkeleton() != nullptr)
        for (std::uint32_t id = s_PlayerEventIds[0]; id <= s_PlayerEventIds[1]; ++id)
            model->GetSkeleton()->SubscribeEvent(id, model, s_PlayerEventHandler);
    return model;
}

void SetPlayerEventHandler(std::uint32_t firstId, std::uint32_t lastId, IAL0_EventCallback handler)
{
    s_PlayerEventHandler = firstId <= lastId && lastId - firstId < 8 ? handler : nullptr;
    s_PlayerEventIds[0] = firstId;
    s_PlayerEventIds[1] = lastId;
}

PlayerModel* CreateOfficialModel(int index)
{
    PlayerModel* model = AddModel(kOfficialSide, short(index), false);
    if (model == nullptr) return nullptr;
    BindPlayerModel(model, FindWorldOfficial(index));
    if (s_OfficialEventHandler != nullptr && model->GetSkeleton() != nullptr)
        model->GetSkeleton()->SubscribeEvent(kOfficialSoundEvent, nullptr, s_OfficialEventHandler);
    return model;
}

void SetOfficialEventHandler(IAL0_EventCallback handler) { s_OfficialEventHandler = handler; }

PlayerModel* FindPlayerModel(int side, short playerId)
{
    for (int i = 0; i < s_Count; ++i)
        if (s_Models[i].side == side && s_Models[i].playerId == playerId) return s_Models[i].model;
    return nullptr;
}

PlayerModel* FindPlayerModelOf(const CharacterModel* model)
{
    for (int i = 0; i < s_Count; ++i)
        if (static_cast<const CharacterModel*>(s_Models[i].model) == model) return s_Models[i].model;
    return nullptr;
}

bool IsGoalkeeperModel(const PlayerModel* model)
{
    const Entry* entry = PlayerModelEntryOf(model);
    return entry != nullptr && entry->goalkeeper;
}

void BindPlayerModel(PlayerModel* model, AiCharacter* character)
{
    if (model != nullptr) model->Bind(character);
}

void ReleasePlayerModel(PlayerModel* model)
{
    for (int i = 0; i < s_Count; ++i) {
        if (s_Models[i].model != model) continue;
        BindPlayerModel(model, nullptr);
        if (Scene* scene = Scene::Current()) scene->RemoveNode(model);
        model->ReleaseSkeleton();
        delete model;
        s_Models[i] = s_Models[--s_Count];
        return;
    }
}

void ReleaseAllPlayerModels()
{
    while (s_Count > 0) ReleasePlayerModel(s_Models[s_Count - 1].model);
}

int CountPlayerModels() { return s_Count; }

void RebindPlayerModels()
{
    for (int i = 0; i < s_Count; ++i)
        if (s_Models[i].side != kOfficialSide && s_Models[i].model->m_pCharacter == nullptr)
            BindPlayerModel(s_Models[i].model, FindWorldPlayer(s_Models[i].side, s_Models[i].playerId));
    // A player who went into goal (or came out of it) since the model was
    // dressed wears the other kit: the match engine's line-up moves keepers
    // on its own frames.
    for (int i = 0; i < s_Count; ++i)
        if (const AiPlayer* player = KitWearerOf(s_Models[i].side, s_Models[i].model->m_pCharacter))
            if ((player->IsKeeper() != 0) != s_Models[i].goalkeeper) SwapGoalkeeperKit(s_Models[i].model);
}

void UpdatePlayerModels()
{
    // A substitute's character comes after his model.
    RebindPlayerModels();
    for (int i = 0; i < s_Count; ++i) UpdatePlayerModel(*s_Models[i].model);
}

void UpdatePlayerModel(PlayerModel& model) { model.Pose(); }
