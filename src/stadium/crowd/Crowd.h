// The crowd's animation requests: the crowd reactions ask a number of one
// side's animated crowd figures to celebrate, chant, get angry, gasp at a
// near miss or clap. A new request replaces the side's current one.
//
// The crowd of the match (one, made when the match is built): the
// attendance and the fill of each side's stands, the animation graph, and
// for each side eight figures that carry out the requests and otherwise
// play general animations by their side's mood. Requests advance on one
// frame in four; each side's figures are refreshed every other frame. Every
// random draw comes from PresentationRandom, so the match never moves.
#pragma once

#include "stadium/crowd/CrowdAnimation.h"

#include <cstdint>

class XmlNode;

struct CrowdAnimationRequest {
    std::int32_t active = 0;
    std::int32_t kind = -1;  // category 0 general, 1 celebration, 2 chant, 3 sudden anger, 4 near miss, 5 light clapping
    std::int32_t side = 0;
    std::int32_t allGroups = 0;
    std::uint8_t groupsDone = 0;
    std::int8_t exciteLevel = -1;
    std::int8_t happyLevel = -1;
    std::uint8_t groupsWanted = 0;
};

class Crowd {
public:
    static constexpr int kFigures = 8;

    static void RequestGeneral(int side);
    static void RequestCelebration(int side, int exciteLevel);
    // groups -1: a draw of 1 to 8.
    static void RequestChant(int side, int groups);
    static void RequestSuddenAnger(int side, int groups);
    static void RequestNearMiss(int side, int groups);
    static void RequestLightClapping(int side, int groups);

    // The side's current request, and how many were made for it since the
    // last reset (side 0 or 1).
    static const CrowdAnimationRequest& GetRequest(int side);
    static int GetRequestCount(int side);
    static void ResetRequests();

    // The match's crowd: attendance 0-100 (above 100 a draw of 1-100), the
    // teams' ratings for the fill.
    static void Create(int attendance, int homeRating, int awayRating);
    // The animation graph (CrowdAnimAi.xml's root) over the pack's clips,
    // and each side's races of its eight figures.
    static void LoadAnimations(const XmlNode* graphRoot, CrowdAnimationGraph::ClipLookup lookup, void* user,
                               const int (&homeRaces)[kFigures], const int (&awayRaces)[kFigures]);
    static void Destroy();
    static bool Exists();
    // Every frame: the requests of both sides advance, then one side's
    // figures are refreshed.
    static void Update();
    // The figures' last recorded states (a paused match): the figures keep
    // their logic state, nothing to undo.
    static void RestoreFigures();

    // Carries out one side's request step (also the tests'): r's figure.
    static void AdvanceRequest(CrowdAnimationRequest& request);

    // The crowd pictures (render targets "crowdh1", ... and "crowda1", ...)
    // of a texture set.
    static int TargetCount(int side);
    static int Attendance();
    static int FillHome();
    static int FillAway();
    static int FigureRace(int side, int index);
    static const CrowdFigurePlay& Figure(int side, int index);
    static const CrowdAnimationGraph& Graph();
    static float EthnicMix(int side, int race);

    // Told whenever a figure starts an animation other than a general one.
    using PlayObserver = void (*)(int side, int figure, int category, int group);
    static void SetPlayObserver(PlayObserver observer);
};
