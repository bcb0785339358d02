#include "match/MatchPresentationLink.h"

namespace MatchPresentationLink {

namespace {
Cutscenes* s_Cutscenes = nullptr;
Wipes* s_Wipes = nullptr;
const PitchView* s_PitchView = nullptr;
const Calls* s_Calls = nullptr;
}  // namespace

Cutscenes* GetCutscenes() { return s_Cutscenes; }
void SetCutscenes(Cutscenes* cutscenes) { s_Cutscenes = cutscenes; }
Wipes* GetWipes() { return s_Wipes; }
void SetWipes(Wipes* wipes) { s_Wipes = wipes; }
const PitchView* GetPitchView() { return s_PitchView; }
void SetPitchView(const PitchView* view) { s_PitchView = view; }

void Install(const Calls* calls) { s_Calls = calls; }
bool IsInstalled() { return s_Calls != nullptr; }

int AreParamedicsReady()
{
    return s_Calls != nullptr && s_Calls->paramedicsReady != nullptr ? s_Calls->paramedicsReady() : 0;
}

int ProcessPeopleAssetQueue()
{
    return s_Calls != nullptr && s_Calls->processPeopleAssetQueue != nullptr ? s_Calls->processPeopleAssetQueue() : 1;
}

void AttachRefereeWhistle(int hand)
{
    if (s_Calls != nullptr && s_Calls->attachRefereeWhistle != nullptr) {
        s_Calls->attachRefereeWhistle(hand);
    }
}

void DetachRefereeWhistle(int hand)
{
    if (s_Calls != nullptr && s_Calls->detachRefereeWhistle != nullptr) {
        s_Calls->detachRefereeWhistle(hand);
    }
}

void SetCursorMode(int mode)
{
    if (s_Calls != nullptr && s_Calls->setCursorMode != nullptr) {
        s_Calls->setCursorMode(mode);
    }
}

bool IsFlightMarkerAllowed()
{
    return s_Calls == nullptr || s_Calls->flightMarkerAllowed == nullptr || s_Calls->flightMarkerAllowed();
}

void DrawPlayerMarker(const PlayerMarkerRequest& request)
{
    if (s_Calls != nullptr && s_Calls->drawPlayerMarker != nullptr) {
        s_Calls->drawPlayerMarker(request);
    }
}

bool DrawPlayerCursor(const Vec4& position, int r, int g, int b)
{
    return s_Calls == nullptr || s_Calls->drawPlayerCursor == nullptr || s_Calls->drawPlayerCursor(position, r, g, b);
}

void DrawSetPieceIcon(const SetPieceIconRequest& request)
{
    if (s_Calls != nullptr && s_Calls->drawSetPieceIcon != nullptr) {
        s_Calls->drawSetPieceIcon(request);
    }
}

void DrawAimArrow(const AimArrowRequest& request)
{
    if (s_Calls != nullptr && s_Calls->drawAimArrow != nullptr) {
        s_Calls->drawAimArrow(request);
    }
}

void DrawFlightMarker(const Vec4& position)
{
    if (s_Calls != nullptr && s_Calls->drawFlightMarker != nullptr) {
        s_Calls->drawFlightMarker(position);
    }
}

void UpdateSound()
{
    if (s_Calls != nullptr && s_Calls->updateSound != nullptr) {
        s_Calls->updateSound();
    }
}

void AccumulateChallengeCode(int value, int count)
{
    if (s_Calls != nullptr && s_Calls->accumulateChallengeCode != nullptr) {
        s_Calls->accumulateChallengeCode(value, count);
    }
}

}  // namespace MatchPresentationLink
