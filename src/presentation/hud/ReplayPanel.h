// The captions of the user's instant replay: the name of the replay camera
// in use, refreshed every frame, and the labels of the replay controls that
// the replay pad's picture shows (play, rewind and fast forward, roam, zoom
// in and out, exit, camera, swivel). Owned by the instant-replay task, which
// updates it while its replay runs; its texts are drawn with the panel.
#pragma once

#include "menuframework/graphics/MenuString.h"
#include "presentation/hud/InfoPanel.h"

class GameCamera;

class ReplayPanel : public InfoPanel {
public:
    static constexpr MenuGraphicInfo::Id kId = 43;

    explicit ReplayPanel(std::uint32_t duration = 0);
    ~ReplayPanel() override;

    void ReadDefaultValues(const XmlNode* node) override;
    void Setup() override;
    void Update() override;
    void Exit() override;
    // The panel, then its queued texts at once, in the same pass.
    void DrawPanel(ViewPort* viewport, DrawList& list, TextureList* textures);

    // The replay camera whose caption the panel shows (null: text 490).
    using CameraSource = const GameCamera* (*)();
    static void SetCameraSource(CameraSource source) { ms_CameraSource = source; }
    // The caption's text id of a camera (871, 869, 868 or 870 by its kind
    // 1-4, else 490).
    static int CaptionOf(const GameCamera* camera);
    int GetCameraText() const { return m_CameraText; }

    MenuString m_CameraName;
    MenuString m_Play;
    MenuString m_RewindForward;
    MenuString m_Roam;
    MenuString m_ZoomIn;
    MenuString m_ZoomOut;
    MenuString m_Exit;
    MenuString m_Camera;
    MenuString m_Swivel;

private:
    int m_CameraText = 0;
    static CameraSource ms_CameraSource;
};
