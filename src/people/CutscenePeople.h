// The people of the cut-scenes: both teams' managers and assistant coaches,
// their physios, paramedics, supporters, the trophy presenter and the
// substitutes who come on.
//
// Person types (slots 0-22 are requested, 16-21 standing for the same
// supporters as 10-15):
//   0, 1 managers of team 0 (home) and 1 (away); 2, 3 assistant coaches;
//   4, 5 physios; 6-9 paramedics; 10-15 supporters; 16-21 second copies of
//   supporters 10-15; 22 the trophy presenter; 23-34 substitutes
//   (SubstitutePersonType), built as footballers by the people-asset queue.
//
// A cut-scene resets the pool, requests the people it shows (their heads
// and clothes are read by the people-asset queue while the match goes on),
// waits until they are ready and the queue is empty, then asks for each
// person's model: the first of 16 pool models free is dressed as that type
// on first use and found by it afterwards.
//
// Main thread only.
#pragma once

#include "people/PlayerModel.h"

#include <cstdint>

// One of the 16 bodies of the pool: a person model of "cutscene.xml" with
// bare hands, hidden until a cut-scene shows it.
class CutscenePersonModel : public PlayerModel {
public:
    static constexpr int kPoolSize = 16;
    // Needs the entity file (LoadCutscenePeopleResources opens it); appended
    // to the person list.
    CutscenePersonModel();
    // A dressed model is undressed first.
    ~CutscenePersonModel() override;

    int m_PersonType = -1;  // -1 free
};

// The person type of a player in the substitution cut-scene: 23 + 6 x team
// + 2 x substitution slot, plus 1 for the second variant.
int SubstitutePersonType(int team, int slot, bool secondVariant);

// Match set-up, after the players' and officials' models: the cut-scene
// chunk files, the managers' clothes textures and hat colours, the entity
// file, the people ring. The game manager then makes the 16 models, adds
// them to the scene (priority 38), lets the cut-scenes prepare their
// people and calls FreeCutsceneEntityFile.
void LoadCutscenePeopleResources();
void FreeCutsceneEntityFile();
// The whole set-up as the game manager runs it: the resources, the 16
// models in the current scene (priority 38), the cut-scenes' preparation of
// their people (null: ResetCutscenePeople alone), the entity file freed.
void CreateCutscenePeople(void (*prepare)() = nullptr);
// Match teardown: the ring, the chunk file, the pool's lists and the
// queue's requests (the models themselves are the scene's).
void FreeCutscenePeopleResources();

// Before a cut-scene requests its people: every dressed model undressed,
// the ring and the queue emptied, every slot unrequested.
void ResetCutscenePeople();
// Queues what person slot 0-22 needs (once per slot until the next reset);
// variant 0 home, non-zero away for supporters (slots below 10 and 22 use
// variant 0; 16-21 request 10-15). Other slots do nothing.
void RequestCutscenePerson(int slot, int variant);
// Whether the slot's files are still in the ring (variant 255: any). Says
// nothing of whether the queue has finished them: wait for the queue too.
bool IsCutscenePersonReady(int slot, int variant);
// The model of the person type: a built substitute (taken off the built
// list with take), else the pool's model dressed as that type (dressed now
// when none is yet); null when he cannot be dressed or the pool is full.
PlayerModel* GetCutscenePerson(int personType, bool take);
// Takes the person's head and clothes off; the model becomes free.
void UndressCutscenePerson(PlayerModel* model);

// The pool's models, in the order made (tests and tools).
int CutscenePersonCount();
CutscenePersonModel* CutscenePersonAt(int i);

// What people needs from the crowd (the stadium installs it at start-up):
// the race of figure `index` of the side's stand, and the side's ethnic
// mix (the share of each of the nine races). Absent: race 0.
struct CrowdRaceSource {
    int (*figureRace)(int side, int index) = nullptr;
    void (*ethnicMix)(int side, std::uint8_t (&shares)[9]) = nullptr;
};
void SetCrowdRaceSource(const CrowdRaceSource& source);
int CrowdFigureRace(int side, int index);
// The race with the largest share in the side's mix (the first on ties; 0
// when every share is 0 or no source is installed).
int CrowdMainRace(int side);
// The replay buffer gives up its memory for the trophy presenter (installed
// by the replays; absent: nothing).
void SetReplayMemoryRelease(void (*release)());
