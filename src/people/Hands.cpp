/*
 * Hangs hand, glove and whistle meshes on a person's model and exchanges or removes them later.
 * The first level of detail holds one part per side and detail, found again by its part id, while
 * the second level takes the fists directly as hard meshes. Attaching must come before swapping or
 * whistling, since those look up the parts it made and skip or give up when they are absent.
 */
#include "people/Hands.h"

#include "people/PlayerModel.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "people/skinned/SoftSkinned.h"
#include "render/images/TexManager.h"

namespace {

// Indexed by side * 6 + detail * 2 + gloves, so the order of the entries matters.
const char* const kHandLabels[12] = {
    "LHAND_CUTSCENE_HIGH", "LGLOVE_CUTSCENE_HIGH", "LHAND_CUTSCENE_MID", "LGLOVE_CUTSCENE_MID",
    "LHAND_CUTSCENE_LOW",  "LGLOVE_CUTSCENE_LOW",  "RHAND_CUTSCENE_HIGH", "RGLOVE_CUTSCENE_HIGH",
    "RHAND_CUTSCENE_MID",  "RGLOVE_CUTSCENE_MID",  "RHAND_CUTSCENE_LOW",  "RGLOVE_CUTSCENE_LOW",
};
// First index 0 bare, 1 gloved; second index 0 left, 1 right.
const char* const kFists[2][2] = {{"LF_FIST_mid", "RT_FIST_mid"}, {"LF_GLOVE_mid", "RT_GLOVE_mid"}};
const char* const kWhistleHigh[2] = {"LWHISTLE_high", "RWHISTLE_high"};
const char* const kWhistleMid[2] = {"LWHISTLE_mid", "RWHISTLE_mid"};

// Gives ids 0-2 on the left and 3-5 on the right. SwapHandsAndGloves divides by 3 to undo this, so
// both must change together.
int HandPartId(int side, int detail) { return side * 3 + detail; }

// A part's mesh: the hard manager's when it holds the name, else the soft one's.
void AddPartMesh(ModelPart& part, const char* name, int priority) {
    if (HardSkinnedManager::ReferenceMesh(name) != nullptr)
        part.AddHardMesh(name, priority);
    else
        part.AddSoftMesh(name, priority);
}

// The second level's hands and the low-detail hand of the side, when the
// model has both.
bool WhistleHands(PlayerModel* model, int side, ModelPart*& hand, ModelLod*& second) {
    // The side check also keeps the callers' indexing of the two-entry whistle tables in range.
    if (model == nullptr || model->LevelCount() < 2 || side < 0 || side > 1) return false;
    hand = FindPlayerModelPart(model->Level(0), HandPartId(side, 2));
    second = model->Level(1);
    return hand != nullptr;
}

}  // namespace

const char* HandMeshLabel(int side, int detail, bool gloves) {
    if (side < 0 || side > 1 || detail < 0 || detail > 2) return nullptr;
    // Right side, low detail, gloved: 6 + 4 + 1 = 11, the last label.
    return kHandLabels[side * 6 + detail * 2 + (gloves ? 1 : 0)];
}

void AttachCutsceneHands(PlayerModel* model, bool gloves) {
    ModelLod* first = model != nullptr ? model->Level(0) : nullptr;
    if (first == nullptr) return;
    // Gloves go in at priority 2 and bare hands at 0, here and in the swap.
    const int priority = gloves ? 2 : 0;
    for (int detail = 0; detail < 3; ++detail)
        for (int side = 0; side < 2; ++side) {
            ModelPart* part =
                first->AttachPart(side == 0 ? kLeftHandJoint : kRightHandJoint, HandPartId(side, detail));
            AddPartMesh(*part, HandMeshLabel(side, detail, gloves), priority);
            // The detailed hands are a cut-scene's to show.
            if (detail < 2) part->m_Enabled = false;
        }
    if (ModelLod* second = model->Level(1)) {
        second->AddHardMesh(kFists[gloves ? 1 : 0][0], priority);
        second->AddHardMesh(kFists[gloves ? 1 : 0][1], priority);
    }
}

void SwapHandsAndGloves(PlayerModel* model, bool gloves) {
    ModelLod* first = model != nullptr ? model->Level(0) : nullptr;
    if (first == nullptr) return;
    const int priority = gloves ? 2 : 0;
    for (int id = 5; id >= 0; --id) {
        ModelPart* part = FindPlayerModelPart(first, id);
        if (part == nullptr) continue;
        // Part 5 gives side 1, detail 2: the right low-detail hand.
        const int side = id / 3, detail = id % 3;
        // The inverted flag names the set being replaced, so the old hand goes before the new one
        // is added.
        if (part->m_pSoft != nullptr) part->m_pSoft->RemoveMesh(HandMeshLabel(side, detail, !gloves));
        AddPartMesh(*part, HandMeshLabel(side, detail, gloves), priority);
    }
    if (ModelLod* second = model->Level(1)) {
        if (second->m_pHard != nullptr)
            for (const char* name : kFists[gloves ? 0 : 1]) second->m_pHard->RemoveMesh(name);
        second->AddHardMesh(kFists[gloves ? 1 : 0][0], priority);
        second->AddHardMesh(kFists[gloves ? 1 : 0][1], priority);
    }
}

void AttachWhistle(PlayerModel* model, int side) {
    ModelPart* hand = nullptr;
    ModelLod* second = nullptr;
    if (!WhistleHands(model, side, hand, second)) return;
    Texture* watch = TexManager::GetNamedTexture("WATCH.pim");
    AddPartMesh(*hand, kWhistleHigh[side], 0);
    // Follows the adding of the mesh, so that its sub-mesh is there to match. The soft list is
    // tested because AddPartMesh may have chosen the hard one; without the texture the whistle
    // still attaches, with no override.
    if (hand->m_pSoft != nullptr && watch != nullptr) hand->m_pSoft->OverrideTextureOnSubMesh("*|WATCH", watch);
    second->AddHardMesh(kWhistleMid[side], 0);
    if (second->m_pHard != nullptr && watch != nullptr) second->m_pHard->OverrideTextureOnSubMesh("*|WATCH", watch);
}

void DetachWhistle(PlayerModel* model, int side) {
    ModelPart* hand = nullptr;
    ModelLod* second = nullptr;
    if (!WhistleHands(model, side, hand, second)) return;
    // Uses the same labels as AttachWhistle; a change to one must be made in both.
    hand->RemoveMesh(kWhistleHigh[side]);
    second->RemoveMesh(kWhistleMid[side]);
}
