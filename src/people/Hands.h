// Every person's hands: six parts of the first level of detail (left and
// right, in high, middle and low detail, on the wrist joints), bare or
// gloved, and the second level's fists or gloves. Only the low-detail hands
// are shown until a cut-scene shows the detailed ones. Goalkeepers wear
// gloves; the referee holds the whistle in one hand while he signals.
//
// The hand meshes are the soft meshes of "Hands.xml" (LoadPeopleResources, people/models/PeopleSetup).
// A mesh the managers do not hold is skipped.
#pragma once

class PlayerModel;

// The hand mesh's label: side 0 left, 1 right; detail 0 high, 1 middle, 2 low.
const char* HandMeshLabel(int side, int detail, bool gloves);
// The folder of the hands' skeletons and curves.
constexpr const char* kHandsPath = "resources/entity/player/hands/";
// The body joints the hands hang on (right wrist 11, left 17).
constexpr int kRightHandJoint = 11;
constexpr int kLeftHandJoint = 17;

void AttachCutsceneHands(PlayerModel* model, bool gloves);
void SwapHandsAndGloves(PlayerModel* model, bool gloves);
// The whistle into (out of) the left (0) or right (1) hand; nothing for a
// model without a second level or without its hands.
void AttachWhistle(PlayerModel* model, int side);
void DetachWhistle(PlayerModel* model, int side);
