// The animation engine's object for a match: it owns the motion engine's
// pools, the list of running plans and the character contact table. Once per
// frame, after the match engine's update, it reports characters about to
// run into each other, destroys the plans nobody holds, lets submitted plans
// take over and advances every running plan (each plays its running motion
// and moves its character by it).
//
// It also holds the match's animation data: the animation pack (whose
// skeleton sets the match ball uses too), the player hierarchy and the
// motion database built from the animation and group packs.
#pragma once

#include "anim/CharacterMotionTable.h"

class AiCharacter;
namespace MotionUnit {
class CServerSidePlan;
}
class ChunkBlock;
class MotionDatabase;
class SkeletonHierarchy;

class AnimManager {
public:
    // Builds the plan pool (once per run) and becomes the instance.
    AnimManager();
    // Destroys every live plan; clears the instance.
    ~AnimManager();
    AnimManager(const AnimManager&) = delete;
    AnimManager& operator=(const AnimManager&) = delete;

    static AnimManager* Instance() { return ms_pInstance; }

    // One frame: the contact table reports characters that touch or are
    // about to, plans nobody holds are destroyed (newest first), submitted
    // plans take over, every running plan advances in list order, queries
    // nobody holds are destroyed.
    void Update();
    // Only the first part of the frame: plans nobody holds are destroyed
    // (newest first). For frames whose motions do not run (a cut-scene
    // poses the people), so that the requests the match goes on making
    // meanwhile do not pile up.
    void CollectReleasedPlans();
    // Where contact reports go (the match's current game state); none: the
    // table still runs, nothing is told.
    static void SetContactHandler(CharacterMotionTable::ReportHandler handler) { ms_ContactHandler = handler; }
    // 1 (from construction): the contact table runs every frame.
    int contactCheck = 1;
    // Stops every plan of the character (presence flag 31): a running one
    // leaves the running list and the character loses it as current plan;
    // each loses one reference.
    void CancelPlansOf(AiCharacter* character);

    // Match set-up: loads "animation/anim-pack.taf", builds the motion
    // database from it and "animation/group-pack.taf" (read into a block
    // that lives only for the build) and acquires the player hierarchy.
    // False when the animation pack cannot be read; a missing group pack or
    // a failed build leaves no database (a line on the debug channel).
    static bool LoadAnimationData();
    // Tear-down: the database, the hierarchy's reference, the pack.
    static void UnloadAnimationData();
    static const ChunkBlock* GetAnimationPack() { return ms_pAnimationPack; }
    static const MotionDatabase* GetMotionDatabase() { return ms_pDatabase; }
    static const SkeletonHierarchy* GetPlayerHierarchy() { return ms_pPlayerHierarchy; }

    unsigned GetFrame() const { return m_frame; }
    // Tear-down: every plan of the global list, and every clip player of
    // the players' global list that a selection still holds.
    void DeleteAllPlans();
    void DeleteAllPlayers();

    // Live plans (tests and leak checks).
    static int CountPlans();
    // Nodes of the running list (those naming no plan included until the
    // next update frees them).
    int CountRunning() const;
    // Every running plan leaves the list: the node is unlinked and freed,
    // the plan forgets it and its owner's current plan is cleared.
    void ReleaseRunningPlans();
    void ClearStatistics();

    // The running list's nodes (the plans' list places).
    static void* AddRunning(MotionUnit::CServerSidePlan* plan);
    static void RenameListPlace(void* place, MotionUnit::CServerSidePlan* plan);
    static void ForgetListPlace(void* place);
    // A character whose motions ran out this frame: told (RequestIdle)
    // once every character has moved.
    static void NoteFinished(AiCharacter* character);
    // Statistics of the plan starts.
    static void CountQueryFailure();
    static void CountServed();
    enum Statistic : int { kStatFrame = 0, kStatServed = 1, kStatQueryFailures = 2, kStatLastOutcome = 3 };
    int statistics[7] = {};

private:
    // Newest first: destroys the plans nobody holds; with takeOver the
    // submitted ones take over.
    void SweepPlans(bool takeOver);
    struct RunningNode {
        MotionUnit::CServerSidePlan* plan = nullptr;
        RunningNode* next = nullptr;
        RunningNode* prev = nullptr;
    };
    void Unlink(RunningNode* node);

    unsigned m_frame = 0;
    RunningNode* m_pRunningFirst = nullptr;
    RunningNode* m_pRunningLast = nullptr;
    int m_runningCount = 0;
    int m_lastCleared = 0;
    int m_lastIndex = -1;
    int m_phase = 0;
    AiCharacter* m_finished[CharacterMotionTable::kSlots] = {};
    int m_finishedCount = 0;

    static AnimManager* ms_pInstance;
    static CharacterMotionTable::ReportHandler ms_ContactHandler;
    static ChunkBlock* ms_pAnimationPack;
    static MotionDatabase* ms_pDatabase;
    static SkeletonHierarchy* ms_pPlayerHierarchy;
};
