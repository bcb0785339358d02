/*
 * Stands between the match code and its presentation: three settable object pointers, and a table
 * of functions that the wrappers forward to. Set the pointers and install the table before relying
 * on them, as the getters return null until then. Wrappers that need an answer use Ask with a
 * fallback value; the others use Call.
 */
#include "match/MatchPresentationLink.h"

#include "foundation/CallTable.h"

namespace MatchPresentationLink {

namespace {
// These pointers are borrowed: nothing here deletes them, so their owner must clear them before
// the objects go.
Cutscenes* s_Cutscenes = nullptr;
Wipes* s_Wipes = nullptr;
const PitchView* s_PitchView = nullptr;
// constinit has the table ready before any dynamic initialisation, so an early Install is not
// undone by a later constructor.
constinit CallTable<Calls> s_Calls;
}  // namespace

Cutscenes* GetCutscenes() { return s_Cutscenes; }
void SetCutscenes(Cutscenes* cutscenes) { s_Cutscenes = cutscenes; }
Wipes* GetWipes() { return s_Wipes; }
void SetWipes(Wipes* wipes) { s_Wipes = wipes; }
const PitchView* GetPitchView() { return s_PitchView; }
void SetPitchView(const PitchView* view) { s_PitchView = view; }

void Install(const Calls* calls) { s_Calls.Install(calls); }
bool IsInstalled() { return s_Calls.IsInstalled(); }

int AreParamedicsReady() { return s_Calls.Ask(&Calls::paramedicsReady, 0); }
int ProcessPeopleAssetQueue() { return s_Calls.Ask(&Calls::processPeopleAssetQueue, 1); }
void AttachRefereeWhistle(int hand) { s_Calls.Call(&Calls::attachRefereeWhistle, hand); }
void DetachRefereeWhistle(int hand) { s_Calls.Call(&Calls::detachRefereeWhistle, hand); }
void SetCursorMode(int mode) { s_Calls.Call(&Calls::setCursorMode, mode); }
bool IsFlightMarkerAllowed() { return s_Calls.Ask(&Calls::flightMarkerAllowed, true); }
void DrawPlayerMarker(const PlayerMarkerRequest& request) { s_Calls.Call(&Calls::drawPlayerMarker, request); }

bool DrawPlayerCursor(const Vec4& position, int r, int g, int b)
{
    // The true is the fallback answer; the forwarded arguments start at position.
    return s_Calls.Ask(&Calls::drawPlayerCursor, true, position, r, g, b);
}

void DrawSetPieceIcon(const SetPieceIconRequest& request) { s_Calls.Call(&Calls::drawSetPieceIcon, request); }
void DrawAimArrow(const AimArrowRequest& request) { s_Calls.Call(&Calls::drawAimArrow, request); }
void DrawFlightMarker(const Vec4& position) { s_Calls.Call(&Calls::drawFlightMarker, position); }
void UpdateSound() { s_Calls.Call(&Calls::updateSound); }
void AccumulateChallengeCode(int value, int count) { s_Calls.Call(&Calls::accumulateChallengeCode, value, count); }

}  // namespace MatchPresentationLink
