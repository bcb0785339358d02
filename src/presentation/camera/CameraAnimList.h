// A recorded list a cut-scene camera plays one entry a frame: positions
// ("POSLIST"), angles ("ANGLIST") or focal lengths ("FOCALLIST"). A list is
// its count followed by its entries (three numbers each, one for focal
// lengths); a count past the numbers present is cut to the entries there,
// and frames past the end hold the last entry.
#pragma once

#include "presentation/camera/CameraComponents.h"

#include <vector>

class CameraAnimList : public CameraComponent {
public:
    enum Channel { kPositions, kAngles, kFocals };
    CameraAnimList(const XmlNode* node, GameCamera* owner, Channel channel);
    // Each update shows the entry of the index and moves the index on; a
    // cut (Start) shows it and leaves the index, so that a list plays one
    // entry a frame however its camera was cut to.
    void Update(const CameraTargetInfo& info, CameraPose& pose) override;
    void Start(const CameraTargetInfo& info, int mode, CameraPose& pose) override;
    void Reset() override { m_Index = 0; }
    void Show(CameraPose& pose) const;

    // Parses the packed list text; returns the entries read.
    static int Parse(const char* text, int width, std::vector<float>& out);

    Channel m_Channel;
    std::vector<float> m_Values;
    int m_Count = 0;
    int m_FrameRate = 25;
    int m_Index = 0;
};
