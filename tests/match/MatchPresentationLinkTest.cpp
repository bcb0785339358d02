// The match engine's door to the presentation with nothing behind it: the
// answers are those of an idle presentation, which the match (and every
// engine test without a presentation) relies on.
#include "gamedata/TeamPresentationLink.h"
#include "match/MatchPresentationLink.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchPresentationLink, WithNothingInPlaceThePresentationIsIdle)
{
    MatchPresentationLink::Install(nullptr);
    ASSERT_FALSE(MatchPresentationLink::IsInstalled());
    EXPECT_EQ(MatchPresentationLink::GetCutscenes(), nullptr);
    EXPECT_EQ(MatchPresentationLink::GetWipes(), nullptr);
    EXPECT_EQ(MatchPresentationLink::GetPitchView(), nullptr);
    EXPECT_EQ(MatchPresentationLink::AreParamedicsReady(), 0);
    EXPECT_NE(MatchPresentationLink::ProcessPeopleAssetQueue(), 0) << "nothing is left to load";
    EXPECT_TRUE(MatchPresentationLink::IsFlightMarkerAllowed());
    EXPECT_TRUE(MatchPresentationLink::DrawPlayerCursor(Vec4{1.0f, 0.0f, 2.0f, 1.0f}, 1, 2, 3));
    // The requests without answers do nothing (and do not fail).
    MatchPresentationLink::AttachRefereeWhistle(1);
    MatchPresentationLink::DetachRefereeWhistle(1);
    MatchPresentationLink::SetCursorMode(2);
    MatchPresentationLink::DrawPlayerMarker(PlayerMarkerRequest{});
    MatchPresentationLink::DrawSetPieceIcon(SetPieceIconRequest{});
    MatchPresentationLink::DrawAimArrow(AimArrowRequest{});
    MatchPresentationLink::DrawFlightMarker(Vec4{});
    MatchPresentationLink::UpdateSound();
    MatchPresentationLink::AccumulateChallengeCode(30, 1);

    TeamPresentationLink::Install(nullptr);
    ASSERT_FALSE(TeamPresentationLink::IsInstalled());
    TeamPresentationLink::DetachSubstitutePerson(0, 0);
    TeamPresentationLink::ResetReplayRecord();
    TeamPresentationLink::UpdateCaptainArmband(1);
}

// A table with some calls missing answers the missing ones as idle.
TEST(MatchPresentationLink, AMissingCallAnswersAsIdle)
{
    static int s_Ready = 1;
    static const MatchPresentationLink::Calls calls = {.paramedicsReady = [] { return s_Ready; }};
    MatchPresentationLink::Install(&calls);
    EXPECT_EQ(MatchPresentationLink::AreParamedicsReady(), 1);
    EXPECT_NE(MatchPresentationLink::ProcessPeopleAssetQueue(), 0);
    EXPECT_TRUE(MatchPresentationLink::IsFlightMarkerAllowed());
    EXPECT_TRUE(MatchPresentationLink::DrawPlayerCursor(Vec4{}, 0, 0, 0));
    MatchPresentationLink::Install(nullptr);
    EXPECT_EQ(MatchPresentationLink::AreParamedicsReady(), 0);
}

}  // namespace
