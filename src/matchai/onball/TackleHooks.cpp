/*
 * Holds the single table of function pointers through which tackles reach the match-wide tackle
 * state. It starts as a copy of defaults that ignore registration, contact and outcome, report
 * phase 2 and start a struck player's reaction on the spot. The defaults fill every slot and
 * neither install function stores a null, so a caller can use an entry from Get without checking
 * it.
 */
#include "matchai/onball/TackleHooks.h"

#include "match/AiClassRegistry.h"
#include "match/AiPlayer.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/PaTackled.h"

namespace {

void NoPlayer(AiPlayer*) {}
int LatePhase() { return 2; }
void NoOutcome(const PaTackle*) {}

// Without the tackle system the reaction starts at once.
void StartDirectly(int classId, PaTackle* tackle, AiPlayer* tackler, AiPlayer* victim)
{
    if (victim == nullptr) {
        return;
    }
    AiObject* made = AiClassRegistry::Create(classId, victim);
    if (made == nullptr) {
        return;
    }
    if (IsA(made, AiClassId::PATACKLED) == 0) {
        delete static_cast<AiBehaviour*>(made);
        return;
    }
    PaTackled* reaction = static_cast<PaTackled*>(made);
    if (!reaction->Setup(tackler, tackle)) {
        delete reaction;
        return;
    }
    reaction->Start();
}

const TackleHooks kDefaults{NoPlayer, NoPlayer, StartDirectly, NoPlayer, LatePhase, NoOutcome};
TackleHooks g_Hooks = kDefaults;

}  // namespace

const TackleHooks& TackleHooks::Get() { return g_Hooks; }

void TackleHooks::Install(const TackleHooks& hooks)
{
    // A null entry leaves whatever is installed at that moment, so a caller can replace some slots
    // and keep an outcome listener set earlier.
    if (hooks.registerTackler != nullptr) g_Hooks.registerTackler = hooks.registerTackler;
    if (hooks.clearTackler != nullptr) g_Hooks.clearTackler = hooks.clearTackler;
    if (hooks.startReaction != nullptr) g_Hooks.startReaction = hooks.startReaction;
    if (hooks.noteContact != nullptr) g_Hooks.noteContact = hooks.noteContact;
    if (hooks.phase != nullptr) g_Hooks.phase = hooks.phase;
    if (hooks.outcome != nullptr) g_Hooks.outcome = hooks.outcome;
}

void TackleHooks::InstallOutcomeListener(void (*listener)(const PaTackle* tackle))
{
    g_Hooks.outcome = listener != nullptr ? listener : NoOutcome;
}

void TackleHooks::ResetToDefaults() { g_Hooks = kDefaults; }
