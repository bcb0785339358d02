// A crowd figure: one animated fan in a side's stand, drawn into the
// crowd's render targets rather than the match scene, and dressed once when
// made from "resources/entity/crowd/CrowdMeshAndTextures.xml": which
// clothes it wears (by its index within the side and the match's weather),
// which hard meshes make up its body and which texture each sub-mesh gets
// (by its race's ethnic group, its side and random colours), so that the
// eight figures of a side look different from each other and from the
// other side. Every random draw comes from PresentationRandom.
//
// Main thread only.
#pragma once

#include "people/PlayerModel.h"

#include <cstdint>

class IAL0_Animation;
class IAL0_BlendCard;
class IAL0_Card;
class Texture;
class XmlNode;
struct CrowdAnimationEntry;

class CrowdFigure : public PlayerModel {
public:
    static constexpr const char* kEntityFile = "resources/entity/crowd/crowd.xml";
    static constexpr const char* kPathPrefix = "resources/entity/crowd/";
    static constexpr int kStateBytes = 16;

    // The figure from the crowd's "ANIM_ENTITY", then Setup.
    CrowdFigure(int race, int index, int side, const XmlNode* entity, const char* pathPrefix);
    ~CrowdFigure() override;

    // Always its first level, never culled, drawn by the crowd's managers;
    // then dressed.
    void Setup(int race, int index, int side);
    void Update() override;

    // The replay state: the card's time (the blend's while one runs), the
    // blend weight, the current and the previous animation.
    void SaveState(std::uint8_t (&out)[kStateBytes]);
    // Playback jumps to the next state (a figure does not tween): cards are
    // remade only for animations that changed.
    void Interpolate(const std::uint8_t* previous, const std::uint8_t* next, float fraction, float elapsed);
    void RestoreLastState();

    IAL0_BlendCard* m_pBlendCard = nullptr;
    std::uint8_t m_SavedState[kStateBytes] = {};
    const CrowdAnimationEntry* m_pEntry = nullptr;
    std::int32_t m_Kind = 0;
    IAL0_Card* m_pCurrentCard = nullptr;
    const IAL0_Animation* m_pCurrentAnimation = nullptr;
    IAL0_Card* m_pPreviousCard = nullptr;
    const IAL0_Animation* m_pPreviousAnimation = nullptr;
    std::int32_t m_Race = 0;
    std::uint8_t m_LoopCount = 0;
    std::uint8_t m_CurrentGroup = 255;
    std::int8_t m_LoopTarget = -1;
    // What dressing chose (tools and tests): the "TOP" item, or empty.
    char m_Top[24] = {};
};

// The ethnic group (1-5) of a race code; 1 for codes outside 0-8.
int CrowdEthnicGroup(int race);

// What a dressing chose, for tools and tests.
struct CrowdDressResult {
    int clothingCount = 0;
    const char* clothingTypes[16] = {};
    const char* clothingItems[16] = {};
    int subMeshCount = 0;
    const char* subMeshNames[32] = {};
    Texture* subMeshTextures[32] = {};
    char subMeshTextureNames[32][48] = {};  // the name looked up, empty for none
    int meshesAdded = 0;
    bool scratchFull = false;
};

// Dresses the figure (group: the ethnic group; index 0-7 within the side;
// side 0 home, 1 away) from the crowd's dressing file; weather 0 clear, 1
// overcast, 2 rain, 3 snow (-1: the match's). A figure may be null to
// dress nothing but see the choices.
void DressCrowdFigure(PlayerModel* figure, int group, int index, int side, int weather = -1,
                      CrowdDressResult* result = nullptr);
// The same on a dressing file already read (fuzzing, tests).
void DressCrowdFigureFrom(const XmlNode* root, PlayerModel* figure, int group, int index, int side, int weather,
                          CrowdDressResult* result);
