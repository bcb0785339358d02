// The budget of person models per level of detail: four levels, each with
// the most models it may draw in a frame and how many took it this frame.
//
// Person models register during the scene's render pass; SelectModelLods,
// once a frame after that pass, gives the nearest models (those with a
// forced level first) the most detailed level that has room and admits
// their distance, queues that level for drawing, and empties the list.
// Models out of view are queued for their shadows without using the budget.
#pragma once

#include <vector>

class PlayerModel;

constexpr int kLodModelLevels = 4;

// Makes the budget table exactly four entries long, all zero (start-up).
void ResetLodModelLimits();
// Sets the limit of a level (0 to 3); other levels are ignored.
void SetLodModelLimit(int level, int limit);
int GetLodModelLimit(int level);
// How many visible models took the level in the last selection.
int GetLodModelCount(int level);

// A model to be drawn this frame (its distance key and visibility written).
void RegisterLodModel(PlayerModel* model);
int CountRegisteredLodModels();
// The frame's selection; the models' m_DrawnLevel tells what each drew.
void SelectModelLods();
// The last selection: the models drawn in view (in drawing order), and how
// many were queued out of view for their shadows only.
const std::vector<PlayerModel*>& LastDrawnLodModels();
int LastShadowOnlyLodModels();
// Empties the list and gives its storage back (match teardown).
void FreeLodModelList();
