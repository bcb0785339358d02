/*
 * Shares out a frame's drawing budget among the registered person models, with its state in
 * variables at file scope. RegisterLodModel fills s_LodModels; SelectModelLods then sorts that
 * list, gives each model the first level that fits, and leaves the outcome in the counts,
 * s_LodDrawn, s_LodShadowOnly and the models' m_DrawnLevel. The model pointers are borrowed:
 * nothing here deletes a model.
 */
#include "people/LodModelLimits.h"

#include "people/PlayerModel.h"

#include <algorithm>
#include <vector>

namespace {

struct LodBudgetEntry {
    short limit;
    short count;
};
LodBudgetEntry s_LodBudget[kLodModelLevels] = {};
std::vector<PlayerModel*> s_LodModels;
std::vector<PlayerModel*> s_LodDrawn;
int s_LodShadowOnly = 0;

// Forced levels first (the higher first), then the nearer.
bool CompareLodModels(const PlayerModel* a, const PlayerModel* b) {
    // An unforced model holds -1, so level 2 sorts before 0 and 0 before -1.
    if (a->m_MinLevel != b->m_MinLevel) return a->m_MinLevel > b->m_MinLevel;
    return a->m_DistanceKey < b->m_DistanceKey;
}

}  // namespace

void ResetLodModelLimits() {
    for (LodBudgetEntry& e : s_LodBudget) e = LodBudgetEntry{0, 0};
}

void SetLodModelLimit(int level, int limit) {
    if (level >= 0 && level < kLodModelLevels) s_LodBudget[level].limit = static_cast<short>(limit);
}

int GetLodModelLimit(int level) { return level >= 0 && level < kLodModelLevels ? s_LodBudget[level].limit : 0; }

int GetLodModelCount(int level) { return level >= 0 && level < kLodModelLevels ? s_LodBudget[level].count : 0; }

void RegisterLodModel(PlayerModel* model) {
    if (model != nullptr) s_LodModels.push_back(model);
}

int CountRegisteredLodModels() { return static_cast<int>(s_LodModels.size()); }

void SelectModelLods() {
    for (LodBudgetEntry& e : s_LodBudget) e.count = 0;
    s_LodDrawn.clear();
    s_LodShadowOnly = 0;
    std::sort(s_LodModels.begin(), s_LodModels.end(), CompareLodModels);
    for (PlayerModel* model : s_LodModels) {
        model->m_DrawnLevel = -1;
        for (int i = 0; i < model->LevelCount(); ++i) {
            if (i < model->m_MinLevel) continue;
            ModelLod* level = model->Level(i);
            const LodRange& range = *level->m_pRange;
            // A forced model skips the distance test but still needs room in the budget.
            if (model->m_MinLevel == -1 && (model->m_DistanceKey < range.smallest || model->m_DistanceKey > range.largest))
                continue;
            LodBudgetEntry& entry = s_LodBudget[range.budgetLevel];
            // A full level passes the model on to the next one: with limit 2 and count 2, a third
            // model tries i + 1. Models out of view need room here too, though they do not raise
            // the count.
            if (entry.count >= entry.limit) continue;
            level->QueueForDrawing();
            if (model->m_Visible != 0) {
                ++entry.count;
                s_LodDrawn.push_back(model);
            } else {
                ++s_LodShadowOnly;
            }
            // This is the index in the model's own list, which can differ from range.budgetLevel;
            // it stays -1 when no level fits.
            model->m_DrawnLevel = i;
            break;
        }
    }
    s_LodModels.clear();
}

const std::vector<PlayerModel*>& LastDrawnLodModels() { return s_LodDrawn; }

int LastShadowOnlyLodModels() { return s_LodShadowOnly; }

void FreeLodModelList() {
    s_LodModels.clear();
    s_LodModels.shrink_to_fit();
    s_LodDrawn.clear();
    s_LodDrawn.shrink_to_fit();
    s_LodShadowOnly = 0;
}
