// The animation engine's object for a match: it owns the pool of motion
// plans, takes submitted plans over and moves every character by its
// current plan once per frame, after the match engine's update.
//
// This first engine moves a character straight towards its plan's target at
// the plan's speed: locomotion towards the destination, the target point or
// the target character; stick runs along the plan's direction; stands stop.
// It also holds the match's animation data: the animation pack (whose
// skeleton sets the match ball uses too), the player hierarchy and the
// motion database built from the animation and group packs. The clip
// players and the contact table come with the animation engine proper.
#pragma once

#include "anim/CharacterMotionTable.h"

class AiCharacter;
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
    // about to, plans nobody holds are destroyed, submitted plans take
    // over, then every character of the motion table moves by its plan.
    void Update();
    // Where contact reports go (the match's current game state); none: the
    // table still runs, nothing is told.
    static void SetContactHandler(CharacterMotionTable::ReportHandler handler) { ms_ContactHandler = handler; }
    // 1 (from construction): the contact table runs every frame.
    int contactCheck = 1;
    // Stops every plan of the character: the character loses its current
    // plan and each plan loses the reference its submission gave it.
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

private:
    void TakeOver();
    void Advance(float dt);

    unsigned m_frame = 0;

    static AnimManager* ms_pInstance;
    static CharacterMotionTable::ReportHandler ms_ContactHandler;
    static ChunkBlock* ms_pAnimationPack;
    static MotionDatabase* ms_pDatabase;
    static SkeletonHierarchy* ms_pPlayerHierarchy;
};
