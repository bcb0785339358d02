// The skinned-mesh managers of the run and their part in a frame: made at
// start-up, bound to the scene's nodes by the match, cleared at the start
// of each frame, and after the skeletons' frame has closed (so that the
// joints read are this frame's) drawn into the frame's list and submitted.
//
// A match frame: ClearDrawLists first; the person models queue themselves
// while the scene is drawn; DrawFrame (camera, the frame's list) after
// IAL0_EndFrame; the renderer then draws every submitted manager through
// its render link (RenderSubmitted until the scene's render graph does).
#pragma once

class Camera;
class DrawList;
class HardSkinnedManager;
class SoftSkinnedManager;
class TextureList;

namespace SkinnedManagers {

// Two managers of each kind: hard 0 and soft 0 the match and the front
// end, hard 1 the crowd, soft 1 the debug drawing.
void Create();
void Destroy();
HardSkinnedManager* Hard(int i);
SoftSkinnedManager* Soft(int i);

// Soft 0 and both hard managers to "EntityNode", soft 1 to "DebugNode".
void BindToScene();
void ClearDrawLists();
void DrawFrame(const Camera& camera, DrawList& list);
void RenderSubmitted(const Camera& camera, DrawList& list, TextureList* textures);

}  // namespace SkinnedManagers

class ChunkEntry;
// The chunk handlers of the skinned meshes: the named mesh referenced, else
// made from the chunk's bytes (which stay the chunk file's) with the
// shader of its kind: ".hsm" "PlayerShader", ".sha" "PlayerShadow",
// "crwd" "Lit_Static_Tex_Ctxt2", "mhsm" "ManagerShader".
void LoadHardMeshChunk(const void* data, const ChunkEntry& entry, unsigned size, const char* folder);
void LoadShadowMeshChunk(const void* data, const ChunkEntry& entry, unsigned size, const char* folder);
void LoadCrowdMeshChunk(const void* data, const ChunkEntry& entry, unsigned size, const char* folder);
void LoadManagerMeshChunk(const void* data, const ChunkEntry& entry, unsigned size, const char* folder);
// ".ssm": the soft mesh, made with "PlayerShader".
void LoadSoftMeshChunk(const void* data, const ChunkEntry& entry, unsigned size, const char* folder);
