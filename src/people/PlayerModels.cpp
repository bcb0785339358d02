#include "people/PlayerModels.h"

#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/SelectAnim.h"
#include "anim/ServerSidePlan.h"
#include "anim/SkeletonFileCache.h"
#include "match/AiBall.h"
#include "match/AiCharacter.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "people/PlayerModel.h"

#include <cmath>

namespace {

constexpr int kOfficialSide = 2;

struct Entry {
    PlayerModel* model;
    int side;
    short playerId;  // the official index for side 2
    bool goalkeeper;
};

// Two squads of 26 and the three officials.
constexpr int kMaxModels = 55;
Entry s_Models[kMaxModels] = {};
int s_Count = 0;

// A body skeleton bound to the player hierarchy; null (with the hierarchy's
// reference given back) when either cannot be had.
IAL0_AnimatedSkeleton* MakeBodySkeleton()
{
    SkeletonHierarchy* hierarchy = SkeletonFileCache::Acquire(PlayerModel::kSkeletonFile);
    if (hierarchy == nullptr) {
        return nullptr;
    }
    IAL0_AnimatedSkeleton* skeleton = IAL0_AnimatedSkeleton::Create();
    if (skeleton == nullptr || !skeleton->SetHierarchy(hierarchy)) {
        delete skeleton;
        SkeletonFileCache::Release(PlayerModel::kSkeletonFile);
        return nullptr;
    }
    // The model places the skeleton where its character stands, and the
    // match reads few of its bones in a frame.
    skeleton->ownerPlacesRoot = true;
    skeleton->deferMatrices = true;
    return skeleton;
}

PlayerModel* AddModel(int side, short playerId, bool goalkeeper)
{
    if (s_Count >= kMaxModels) return nullptr;
    PlayerModel* model = new PlayerModel(MakeBodySkeleton());
    s_Models[s_Count++] = Entry{model, side, playerId, goalkeeper};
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

AiCharacter* FindWorldOfficial(int index)
{
    const AiGame* game = gAiGame;
    if (game == nullptr || game->officialGroup == nullptr || index < 0 ||
        index >= game->officialGroup->members.size())
        return nullptr;
    return game->officialGroup->members[index];
}

// The selection the character's running motion plays now.
MotionUnit::CSelectAnim* RunningSelectionOf(const AiCharacter& character)
{
    return character.motionPlan != nullptr ? character.motionPlan->GetRunningSelection() : nullptr;
}

}  // namespace

void UpdateCaptainArmband(int) {}

PlayerModel* CreatePlayerModel(int side, short playerId, bool goalkeeper)
{
    PlayerModel* model = AddModel(side, playerId, goalkeeper);
    if (model != nullptr) BindPlayerModel(model, FindWorldPlayer(side, playerId));
    return model;
}

PlayerModel* CreateOfficialModel(int index)
{
    PlayerModel* model = AddModel(kOfficialSide, short(index), false);
    if (model != nullptr) BindPlayerModel(model, FindWorldOfficial(index));
    return model;
}

PlayerModel* FindPlayerModel(int side, short playerId)
{
    for (int i = 0; i < s_Count; ++i)
        if (s_Models[i].side == side && s_Models[i].playerId == playerId) return s_Models[i].model;
    return nullptr;
}

bool IsGoalkeeperModel(const PlayerModel* model)
{
    for (int i = 0; i < s_Count; ++i)
        if (s_Models[i].model == model) return s_Models[i].goalkeeper;
    return false;
}

void BindPlayerModel(PlayerModel* model, AiCharacter* character)
{
    if (model == nullptr) return;
    // Lying tests put off read the bindings as they are.
    if (model->m_pCharacter != nullptr) model->m_pCharacter->SettleLyingCheck();
    if (character != nullptr) character->SettleLyingCheck();
    if (AiCharacter* old = model->m_pCharacter) {
        // His subscriptions were on this model's skeleton.
        old->DetachAnimEventHandler();
        old->model = nullptr;
    }
    model->m_pCharacter = nullptr;
    model->m_Evaluated = 0;
    model->m_BonesPending = false;
    model->m_BonesRead = 0;
    if (character == nullptr) return;
    // Every model bound to a character is one of the people models'.
    if (character->model != nullptr && character->model != model)
        BindPlayerModel(static_cast<PlayerModel*>(character->model), nullptr);
    model->m_pCharacter = character;
    character->model = model;
}

void ReleasePlayerModel(PlayerModel* model)
{
    for (int i = 0; i < s_Count; ++i) {
        if (s_Models[i].model != model) continue;
        BindPlayerModel(model, nullptr);
        if (IAL0_AnimatedSkeleton* skeleton = model->m_pSkeleton) {
            // A ball in these hands would follow a skeleton that is gone.
            AiGame* game = gAiGame;
            if (game != nullptr && game->ball != nullptr && game->ball->model.holder != nullptr &&
                game->ball->model.holder->parent == skeleton)
                game->ball->model.Detach();
            skeleton->SetRootCard(nullptr);
            delete skeleton;
            SkeletonFileCache::Release(PlayerModel::kSkeletonFile);
        }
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
}

void UpdatePlayerModels()
{
    // A substitute's character comes after his model.
    RebindPlayerModels();
    for (int i = 0; i < s_Count; ++i) UpdatePlayerModel(*s_Models[i].model);
}

void UpdatePlayerModel(PlayerModel& model)
{
    IAL0_AnimatedSkeleton* skeleton = model.m_pSkeleton;
    const AiCharacter* character = model.m_pCharacter;
    if (skeleton == nullptr || character == nullptr) return;
    // A lying test put off reads the evaluation about to be replaced: it
    // keeps what it needs of it while the other matrix set is written, else
    // it is answered now.
    if (model.m_pCharacter->HasLyingCheckPutOff()) {
        if (model.m_Evaluated != 0 && model.m_BoneSet != skeleton->joints.buffer) {
            model.m_pCharacter->KeepLyingCheckBones(model.m_BoneSet, model.m_BoneRoot, model.m_Mirrored);
        } else {
            model.m_pCharacter->SettleLyingCheck();
        }
    }
    // Bones still owed from the matrix set written now are read first.
    if (model.m_BonesPending && model.m_BoneSet == skeleton->joints.buffer) model.ReadBones();

    MotionUnit::CSelectAnim* selection = RunningSelectionOf(*character);
    model.m_Mirrored = selection != nullptr && selection->mirrored ? 1 : 0;
    // The card tree lives only as long as the selections that make it: the
    // skeleton holds it for this evaluation alone.
    skeleton->SetRootCard(selection != nullptr ? selection->BuildCard() : nullptr);

    model.m_Position = Vec4{character->position.x * PlayerModel::kUnitsPerMetre,
                            character->position.y * PlayerModel::kUnitsPerMetre,
                            character->position.z * PlayerModel::kUnitsPerMetre, 1.0f};
    // The skeleton faces along its z axis; a facing too short to turn by
    // keeps the last heading.
    const float fx = character->facing.x, fz = character->facing.z;
    const float length = std::sqrt(fx * fx + fz * fz);
    float sx, cz;
    if (length > 1e-3f) {
        model.m_FacingX = fx;
        model.m_FacingZ = fz;
        model.m_HasFacing = true;
        sx = fx / length;
        cz = fz / length;
    } else {
        const float heading = model.Heading();
        sx = MathUtil::FastSin(heading);
        cz = MathUtil::FastCos(heading);
    }

    IAL0_UpdateHierarchy(skeleton, IAL0_AnimatedSkeleton::kAllSteps);
    skeleton->SetRootCard(nullptr);
    // The clip's root motion already moved the character: the placement is
    // his, not the skeleton's own accumulation of it.
    Matrix44& root = skeleton->root;
    root = Matrix44{{{cz, 0.0f, -sx, 0.0f},
                     {0.0f, 1.0f, 0.0f, 0.0f},
                     {sx, 0.0f, cz, 0.0f},
                     {model.m_Position.x, model.m_Position.y, model.m_Position.z, 1.0f}}};

    model.m_BoneRoot = root;
    model.m_BoneSet = skeleton->joints.buffer;
    model.m_BonesPending = true;
    model.m_BonesRead = 0;
    model.m_Evaluated = 1;
}
