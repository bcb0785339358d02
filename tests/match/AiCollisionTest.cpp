#include "anim/CharacterMotionTable.h"
#include "match/AiExtra.h"
#include "match/PadInputState.h"
#include "matchai/team/TeamComponents.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace AiClassId;

// A role of a given class whose say on a contact the test sets.
class SayingRole : public AiPlayerRole {
public:
    SayingRole(AiCharacter* owner, int classId, int say = 0) : AiPlayerRole(owner), answer(say) { SetClass(classId); }
    int OnGroupAssigned(AiTeamRole*) override { return 0; }
    int OnCharacterCollision(AiCharacter*) override { return answer; }
    int answer;
};

class AiCollisionTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Step(80);
        home = game->teams[0];
        away = game->teams[1];
        referee = static_cast<AiExtra*>(game->officialGroup->members[0]);
        linesman = static_cast<AiExtra*>(game->officialGroup->members[1]);
    }
    AiCharacter* Yielder(AiCharacter* a, AiCharacter* b, int kind)
    {
        CharacterContactReport contact;
        contact.first = a;
        contact.second = b;
        contact.kind = kind;
        AiCharacter* other = nullptr;
        AiCharacter* yielder = AiGameState::ChooseCollisionYielder(contact, &other);
        if (yielder != nullptr) {
            EXPECT_EQ(other, yielder == a ? b : a);
        }
        return yielder;
    }
    // Gives the player a role of the class with the given say.
    SayingRole* GiveRole(AiPlayer* p, int classId, int say = 0)
    {
        auto* role = new SayingRole(p, classId, say);
        role->Start();
        return role;
    }

    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
    AiExtra* referee = nullptr;
    AiExtra* linesman = nullptr;
};

TEST_F(AiCollisionTest, Officials)
{
    EXPECT_EQ(Yielder(referee, linesman, 0), referee);  // A yields unless A is a linesman
    EXPECT_EQ(Yielder(linesman, referee, 0), referee);
    AiExtra* other = static_cast<AiExtra*>(game->officialGroup->members[2]);
    EXPECT_EQ(Yielder(linesman, other, 1), other);
    EXPECT_NE(referee->status & AiCharacter::Collided, 0u);
    EXPECT_NE(linesman->status & AiCharacter::Collided, 0u);
    // A player against the referee never yields; against a linesman he does.
    AiPlayer* p = home->players[4];
    EXPECT_EQ(Yielder(p, referee, 0), referee);
    EXPECT_EQ(Yielder(referee, p, 1), referee);
    EXPECT_EQ(Yielder(p, linesman, 0), p);
    EXPECT_EQ(Yielder(linesman, p, 0), p);
}

TEST_F(AiCollisionTest, PlayersAboutToMeet)
{
    AiPlayer* a = home->players[2];
    AiPlayer* b = away->players[9];
    AiPlayer* third = away->players[8];
    // A pressing marker marking someone else does not step aside.
    GiveRole(a, PRPWBMARKER);
    a->marking->mark = third;
    GiveRole(b, PRDEFAULTDEF);
    EXPECT_EQ(Yielder(a, b, 1), b);
    EXPECT_EQ(Yielder(b, a, 1), b);
    // ... but when he marks the other player, he may; a plain marker beats
    // a default role.
    GiveRole(a, PRMARKER);
    EXPECT_EQ(Yielder(a, b, 1), b);
    EXPECT_EQ(Yielder(b, a, 1), b);
    // The keeper and a player in an action never step aside.
    AiPlayer* keeper = home->GetKeeper();
    EXPECT_EQ(Yielder(keeper, b, 1), b);
    auto* action = new aiworld::CountedAction(b, nullptr, PASHOT);
    action->Start();
    EXPECT_EQ(Yielder(keeper, b, 1), nullptr);  // neither may, and neither says more
    action->End();
}

TEST_F(AiCollisionTest, PlayersTouching)
{
    AiPlayer* a = home->players[6];
    AiPlayer* b = away->players[6];
    SayingRole* ra = GiveRole(a, PRRUNNER);
    SayingRole* rb = GiveRole(b, PRRUNNER);
    // Equal priorities between computer players: the behaviours decide.
    EXPECT_EQ(Yielder(a, b, 0), nullptr);
    ra->answer = 1;
    EXPECT_EQ(Yielder(a, b, 0), nullptr);
    ra->answer = 2;  // a swap: the other one responds
    EXPECT_EQ(Yielder(a, b, 0), b);
    ra->answer = 0;
    rb->answer = 2;
    EXPECT_EQ(Yielder(a, b, 0), a);
    rb->answer = 0;
    // The lower priority yields.
    ra->kindCode = 1;
    rb->kindCode = 5;
    EXPECT_EQ(Yielder(a, b, 0), a);
    EXPECT_EQ(Yielder(b, a, 0), a);
    // ... and the other's behaviour may still refuse a response.
    rb->answer = 1;
    EXPECT_EQ(Yielder(a, b, 0), nullptr);
    rb->answer = 0;
    ra->kindCode = rb->kindCode = 3;
    // On equal priority the computer player yields to the human one.
    PadInputState pad(0);
    home->AddPadState(&pad);
    a->AttachPadController(&pad);
    EXPECT_EQ(Yielder(a, b, 0), b);
    // Two human players standing still: left to their behaviours, which have
    // no preference.
    PadInputState pad2(1);
    away->AddPadState(&pad2);
    b->AttachPadController(&pad2);
    a->RequestStand(0, 0, 0);
    b->RequestStand(0, 0, 0);
    // Running players brake into their stands.
    for (int frame = 0; frame < 150 && (a->GetSpeed() > 1e-5f || b->GetSpeed() > 1e-5f); ++frame) {
        anim->Update();
        SetMatchTime(AiNow() + 0.02f);
    }
    EXPECT_EQ(Yielder(a, b, 0), nullptr);
    // A moving human player yields to a standing one.
    b->target = Vec4{0.0f, 0.0f, 30.0f, 1.0f};
    b->RequestMove(0, 0, 0, 0, 1.0f);
    // A standing player may turn towards his target before he gathers speed.
    for (int frame = 0; frame < 10 && b->GetSpeed() <= 1e-5f; ++frame) {
        anim->Update();
        SetMatchTime(AiNow() + 0.02f);
    }
    EXPECT_GT(b->GetSpeed(), 1e-5f);
    EXPECT_EQ(Yielder(a, b, 0), b);
    home->RemovePadState(&pad);
    away->RemovePadState(&pad2);
}

TEST_F(AiCollisionTest, BusyPlayersAndTackles)
{
    AiPlayer* a = home->players[7];
    AiPlayer* b = away->players[7];
    auto* tackleA = new aiworld::CountedAction(a, nullptr, PASLIDETACKLE);
    tackleA->Start();
    // Exactly one busy, nobody on the ground: undecided, no preference.
    EXPECT_EQ(Yielder(a, b, 0), nullptr);
    auto* tackleB = new aiworld::CountedAction(b, nullptr, PAHOOKTACKLE);
    tackleB->Start();
    tackleA->flags |= AiCharacterBehaviour::kFlagBit3;  // no contact pending: it yields
    EXPECT_EQ(Yielder(a, b, 0), a);
    tackleA->flags &= ~AiCharacterBehaviour::kFlagBit3;
    EXPECT_EQ(Yielder(a, b, 0), nullptr);  // both expect contact
    tackleA->End();
    tackleB->End();
}

TEST_F(AiCollisionTest, AResponseThatDoesNotApplyIsNotStarted)
{
    AiPlayer* a = home->players[8];
    AiPlayer* b = away->players[8];
    // Standing still, neither has a run to step aside from.
    referee->SetMotionPlan(nullptr);
    a->SetMotionPlan(nullptr);
    CharacterContactReport contact;
    contact.first = referee;
    contact.second = a;
    game->gameState->OnCharacterCollision(contact);
    EXPECT_EQ(referee->action, nullptr);
    contact.first = a;
    contact.second = linesman;
    game->gameState->OnCharacterCollision(contact);
    EXPECT_EQ(a->action, nullptr);
    (void)b;
}

}  // namespace
