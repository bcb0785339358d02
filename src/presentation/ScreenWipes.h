// The match's screen wipes and the depth-of-field pass. One object a match,
// made by the on-screen-display task: it grabs the last finished picture,
// shows it over the new one and lets animated shapes (a slide, tiles,
// strips, cards, triangles, a fade) carry it away, asking the music system
// for the wipe's sound; in idle frames it can blur the distant parts of the
// picture with shifted, translucent copies of it.
//
// Wipes are vertex-animated meshes named by definition files (a root whose
// first child has the attribute "resfile", the mesh description under
// "resources/global/wipes/", and one child a wipe element: "type" "screen"
// for an element textured with the grabbed picture, anything else keeps its
// own textures; "label" the mesh entity). Ids 0-2 are the transitions into
// and out of replays and restarts, 3 the fade.
//
// The state moves once a frame (Step, the on-screen-display task's), drawn
// or not, so that a match plays the same with and without pictures; the
// display asks for the frame's packets (BuildDmaChains) after its listed
// layers.
#pragma once

#include "match/MatchPresentationLink.h"
#include "render/Camera.h"

#include <cstdint>
#include <string>
#include <vector>

class DrawList;
class FrameGrab;
class RenderLayer;
class Texture;
class VertAnimMesh;
class XmlNode;

class ScreenWipes : public MatchPresentationLink::Wipes {
public:
    static constexpr int kWipeIds = 4;
    static constexpr const char* kGrabTexture = "screenGrabT";
    static constexpr const char* kWipeDirectory = "resources/global/wipes/";
    // The table the on-screen display registers: ids 0-3.
    static constexpr const char* kTableFiles[kWipeIds] = {"wipes\\bottom_wipeCon.xml", "wipes\\upright_wipeCon.xml",
                                                          "wipes\\left_wipeCon.xml", "wipes\\fadeCon.xml"};
    static constexpr int kTableSounds[kWipeIds] = {11, 13, 12, 20};

    struct Element {
        VertAnimMesh* animation = nullptr;
        float time = 0.0f;   // animation frames since the wipe began
        float scale = 1.0f;
        float speed = 1.0f;
        bool screen = false;  // textured with the grabbed picture
    };
    struct Entry {
        std::vector<Element> elements;
        int id = -1;
        int sound = 0;
    };

    // Makes the match's object (replacing any) and puts it in the match
    // engine's slot.
    static ScreenWipes* Create();
    static void Destroy();
    static ScreenWipes* Instance() { return ms_pInstance; }
    // Whether matches make the object: the game sets it at start-up; the
    // headless runner only when asked (its frame-keyed fixtures predate
    // wipes), and matches built by tests have none.
    static bool ms_MakeInMatch;
    // Told when a wipe starts (ended false) and when it ends.
    using Observer = void (*)(int id, bool ended);
    static Observer ms_Observer;
    // Loads a mesh description of the wipes' folder (the fuzz target's
    // stand-in keeps the disc out of it); true when it loaded.
    static bool (*ms_LoadDescription)(const char* name);

    ScreenWipes();
    ~ScreenWipes() override;
    ScreenWipes(const ScreenWipes&) = delete;
    ScreenWipes& operator=(const ScreenWipes&) = delete;

    // The match engine's view of the wipes.
    void StartWipe(int id) override { Start(id); }
    bool IsBusy() const override { return m_Active || m_Grab; }
    void SetEndOfCutscene(bool ended) override { m_Reversed = ended ? 1 : 0; }
    void SetReplayOverlay(bool on, int copies, int row) override {
        m_DofOn = on ? 1 : 0;
        m_DofCopies = copies;
        m_DofRow = row;
    }

    void AddWipe(int id, const char* fileName, int soundCode);
    // Loads every added definition (those that do not load are left out)
    // and forgets the definitions; returns the wipes loaded.
    int LoadWipes();
    // One definition from its document's root; false (nothing kept) when
    // it has no mesh description, or no element that names an entity with
    // an animation. Elements naming no entity are refused, with a debug line.
    bool LoadWipe(const XmlNode* root, int id, int soundCode);
    int LoadedCount() const { return static_cast<int>(m_Wipes.size()); }
    const Entry* Loaded(int index) const;

    // 1 when a wipe of the id is loaded and starts: its sound is posted and
    // the next step grabs the picture. Another start before that step
    // replaces it.
    int Start(int id);
    void BeginWipe();

    // Once a frame: the grab step's and the wipe step's state.
    void Step();
    // The display's part of the frame: the grab, the wipe's drawing and the
    // depth-of-field pass; first chain as built, second empty.
    void BuildDmaChains(std::uint8_t** first, std::uint8_t** second);
    // The same into an open list (the tools' and benchmarks' door).
    void BuildFrame(DrawList& list);

    // The picture of the last grab (null before the first).
    const FrameGrab* GetGrab() const { return m_pGrab; }
    const Entry* Current() const { return m_pCurrent; }
    int CurrentId() const { return m_CurrentId; }
    bool IsActive() const { return m_Active != 0; }
    bool IsGrabPending() const { return m_Grab != 0; }
    int GetStarts() const { return m_Starts; }
    // The frame-step an element's time advances by: its animation's frames
    // per logic frame (1 when it has none).
    static float FrameStep(const Element& element);
    // Whether the element has reached its end: the integer part of its time
    // at or past its animation's last frame.
    static bool HasEnded(const Element& element);

    // Holds: the network menu hold stops the wipe; the menu hold lets its
    // elements advance without drawing them.
    int m_NetworkMenuHold = 0;
    int m_MenuHold = 0;
    // The depth-of-field pass.
    int m_DofCopies = 1;
    int m_DofRow = 5;
    int m_DofOn = 0;
    // Which display buffer the grab copies (set by the end of a cut-scene).
    int m_Reversed = 0;
    // The last wipe ran to its end.
    int m_Finished = 0;
    // The wipes' lens: looks at the wipe meshes from 146 units.
    Camera m_Lens;
    void SetUpLens();

private:
    struct Definition {
        int id;
        std::string file;
        int sound;
    };
    void DrawWipe(DrawList& list);
    void NoteScreenTextures(const VertAnimMesh& animation);

    int m_Active = 0;
    int m_Grab = 0;
    // Set by the step that took up the grab: this frame's packets copy the
    // picture.
    int m_GrabNow = 0;
    // Whether this frame's packets draw the wipe, and the times they draw.
    int m_DrawNow = 0;
    std::vector<float> m_DrawTimes;
    std::vector<Entry> m_Wipes;
    std::vector<Definition> m_Definitions;
    std::vector<std::string> m_Descriptions;  // loaded mesh descriptions
    Entry* m_pCurrent = nullptr;
    int m_CurrentId = -1;
    int m_Starts = 0;
    FrameGrab* m_pGrab = nullptr;
    // The grabbed picture as the screen elements' shaders draw it.
    std::vector<Texture*> m_ScreenTextures;
    RenderLayer* m_pLayer = nullptr;
    int m_SideTexture = -1;
    // Stretches the wipe meshes (4:3 units, 133.3 by 100 each side of the
    // centre) over the whole frame.
    Matrix44 m_Fit{};

    static ScreenWipes* ms_pInstance;
};

// The display's hook (installed while the object exists).
void BuildScreenWipeChains(std::uint8_t** first, std::uint8_t** second);
