// The stands' sixteen animated fans (eight a side), dressed by their race,
// index, side and the weather, each playing what the crowd chose for it,
// and drawn into the crowd's pictures in a line through the crowd's
// hard-skinned manager. Drawing only: posing draws no random numbers.
#pragma once

class Camera;
class DrawList;
class RenderTarget;
class TextureList;
class XmlNode;

namespace CrowdFigures {

// From the crowd's entity ("resources/entity/crowd/crowd.xml"), once the
// footballers' meshes and the crowd's races are there; installs the crowd
// pictures' drawer. False (and nothing drawn) without the entity.
bool Create();
bool CreateFrom(const XmlNode* entityRoot);
void Destroy();
int Count();

// Each figure takes its clip at its time (once a drawn frame is enough).
void Pose();
// Figures [first, end) of a side through the camera into the target.
void Draw(int side, int first, int end, const Camera& camera, RenderTarget& target, DrawList& list,
          TextureList* textures);

}  // namespace CrowdFigures
