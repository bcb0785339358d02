// The people-asset queue: the files of people built during a match
// (substitutes, later the cut-scene people) read one at a time while the
// match goes on, each handed under its label to the mesh managers, the
// image and colour-table stores, the texture manager or the skeleton and
// face-curve caches; then the requests that build a footballer's model or
// compose a face once their files have arrived.
//
// Only the first pending request makes progress, so requests complete in
// the order they were queued. While loading may block (the match's set-up)
// a file request completes in one step; during play it takes two: the read
// starts, and the next step runs it to its end, so the frame a file arrives
// on is the same in every run whatever the host or the sound streams do.
//
// Buffers come from the heap, from the people ring (the cut-scene people's
// files, filled in order; requests that may wrap then take the area below
// the wrap limit back piece by piece, and the cut-scene people whose slot
// records it overlaps lose their slot) or from a small scratch area for
// files converted at once (a soft mesh, a face's layers until the face is
// composed).
//
// Main thread only.
#pragma once

#include "people/appearance/GenericHead.h"

#include <cstddef>
#include <cstdint>

class AiCharacter;
class BackgroundFileLoad;
class PlayerModel;

class PeopleAssetRequest {
public:
    enum Kind {
        kSoftMesh = 0,     // ".ssm", shader "PlayerShader"
        kHardMesh = 1,     // ".hsm2", its shader or "PlayerShader"
        kImage = 2,        // ".bmp" into the group "SubBitmaps"
        kColourTable = 3,  // into the group "SubPalettes"
        kTexture = 4,      // ".pim"
        kSkeleton = 5,     // ".hir"
        kFaceCurves = 6,   // ".fcv3"
        kFootballer = 7,   // a footballer's model, once his files are in
        kGenericFace = 8,  // a face composed from the layers queued before it
    };
    static constexpr std::size_t kPathChars = 128;
    static constexpr std::size_t kShaderChars = 32;
    static constexpr std::size_t kLabelChars = 40;

    // A file request (kinds 0-6). The label names the asset (the path when
    // empty). A path, label or shader longer than its field, or a file whose
    // size cannot be read, makes a request that completes at once with
    // nothing; the first two say so.
    PeopleAssetRequest(const char* path, const char* label, int kind, bool mayWrap, bool ring, bool scratch,
                       const char* shader = nullptr);
    // Kind 7: the model of the player of team 0 or 1, bound to the character
    // when one is given, listed with its person type once built.
    PeopleAssetRequest(AiCharacter* character, int team, short playerId, int personType, bool goalkeeper);
    // Kind 8: the face texture of the head described, named by the format
    // ("%dg.pim") and the head's label, composed from the layers registered
    // by the requests before it; the scratch area is emptied afterwards.
    PeopleAssetRequest(const char* textureFormat, const GenericHeadInfo& head);
    ~PeopleAssetRequest();
    PeopleAssetRequest(const PeopleAssetRequest&) = delete;
    PeopleAssetRequest& operator=(const PeopleAssetRequest&) = delete;

    // One step; true once the request is complete.
    bool Process();
    // Hands the file's data to its consumer.
    void Finish(void* data, std::uint32_t size);
    // The asset is registered already: the file need not be read.
    bool AlreadyPresent() const;
    const char* Label() const { return m_Label[0] != '\0' ? m_Label : m_Path; }

    char m_Path[kPathChars] = {};
    char m_Shader[kShaderChars] = {};
    char m_Label[kLabelChars] = {};
    bool m_OwnsBuffer = false;
    bool m_Ring = false;
    bool m_Scratch = false;
    bool m_Refused = false;  // completes at once with nothing
    BackgroundFileLoad* m_pLoad = nullptr;
    int m_Kind = 0;
    void* m_pBuffer = nullptr;
    std::uint32_t m_Size = 0;  // the file's size up to a multiple of 64

    // Kind 7.
    AiCharacter* m_pCharacter = nullptr;
    int m_Team = 0;
    short m_PlayerId = 0;
    int m_PersonType = 0;
    bool m_Goalkeeper = false;
    // Kind 8.
    GenericHeadInfo m_Head;

private:
    void ReleaseBuffer();
};

// Appends the request; the queue owns it from then on.
void QueuePeopleAssetRequest(PeopleAssetRequest* request);
// One step of the first pending request: non-zero when nothing is pending
// afterwards.
int ProcessPeopleAssetQueue();
// Steps the queue until nothing is pending.
void FlushPeopleAssetQueue();
int CountPendingPeopleAssets();
// Deletes every pending and done request (not their buffers, which went to
// their consumers), rewinds the ring and scratch area and forgets the
// built people (their models stay where they are).
void ResetPeopleAssetQueue();

// While set, file requests read their files at once (the match's set-up);
// otherwise in the background. Set at start-up and while a match loads.
extern bool gMatchLoading;

// The ring of the cut-scene people's files (size up to a multiple of 64)
// and the 51,200-byte scratch area; freed with them.
void AllocatePeopleRing(std::uint32_t size);
void FreePeopleRing();
constexpr std::uint32_t kPeopleRingBytes = 563200;
constexpr std::uint32_t kPeopleScratchBytes = 51200;

struct PeopleMemory {
    std::uint8_t* base = nullptr;
    std::uint8_t* cursor = nullptr;
    std::uint8_t* end = nullptr;
    std::uint8_t* wrapCursor = nullptr;  // the ring only
    std::uint8_t* wrapLimit = nullptr;   // null until a request may wrap
};
const PeopleMemory& GetPeopleRing();
const PeopleMemory& GetPeopleScratch();

// The ring range of each cut-scene person slot; a wrap over a slot's range
// clears it (the person is no longer ready).
constexpr int kPersonSlots = 23;
struct PersonSlotRecord {
    std::uint8_t* start = nullptr;
    std::uint8_t* end = nullptr;
    std::uint8_t variant = 0;
};
PersonSlotRecord& GetPersonSlotRecord(int slot);
// Called for each slot a wrap clears (the cut-scene people undress it).
void SetPersonSlotEvictedHandler(void (*handler)(int slot));

// A model built by a kind 7 request, found by its person type; with detach
// it leaves the list (its new owner keeps it).
PlayerModel* FindBuiltPerson(int personType, bool detach);

// A generic face texture through the queue: the image and colour table of
// each of the description's layers from the disc's layer files (held in
// the scratch area under kQueuedFaceLayers' names), then the face composed
// from them as the texture named by the format (one "%d") and the person's
// number.
void QueueGenericHeadTextures(const GenericHeadInfo& description, const char* format, int person, bool mayWrap);
// One layer's image and colour table, both under the label.
void QueueGenericHeadLayer(const char* label, const char* image, const char* palette, bool mayWrap);

// A substitute prepared for team 0 or 1 in substitution slot `slot` (the
// second variant when asked): his face texture (his own picture for a
// unique head, else composed) and then his model, built through the queue
// and found by his substitution person type.
void QueueSubstitutePlayer(int team, short playerId, int slot, bool secondVariant, bool goalkeeper);
// The model the queue has built for that player of the team, taken off the
// built list; null when none is built (yet).
PlayerModel* TakeBuiltSubstitute(int team, short playerId);
