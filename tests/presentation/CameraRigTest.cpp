// The named cameras and their rigs: reading a "Camera" element, the
// components of each family on their own cases, the dampers, the shot
// enumeration order, the camera subject, and the demo disc's files.
#include "foundation/PadDevice.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "match/CharacterModel.h"
#include "match/MatchQuery.h"
#include "match/Pitch.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraAnimList.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "presentation/camera/CameraComponents.h"
#include "presentation/camera/CameraInput.h"
#include "support/DebugCapture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The numbers pass through the stream's default six significant digits, enough for values such as
// -3600 or 0.35 to come back as written.
std::string V(const char* name, float x, float y, float z) {
    std::ostringstream s;
    s << "<" << name << "><X>" << x << "</X><Y>" << y << "</Y><Z>" << z << "</Z></" << name << ">";
    return s.str();
}

// A compiled document kept alive with what was read from it.
struct Doc {
    // Declared before doc so that the bytes are there when doc attaches to them and are released
    // after it.
    std::vector<std::uint8_t> image;
    XmlDocument doc;
    explicit Doc(const std::string& xml) : image(testsupport::CompileXml(xml)) {
        EXPECT_TRUE(doc.Attach(image.data(), image.size())) << xml;
    }
    const XmlNode* Root() const { return doc.RootNode(); }
};

// A camera from the XML of its element.
struct TestCamera {
    // Must stay above camera: the camera is built from this document's root node and is destroyed
    // before the document is.
    Doc doc;
    std::unique_ptr<GameCamera> camera;
    explicit TestCamera(const std::string& xml) : doc(xml), camera(new GameCamera(CameraFrame{}, doc.Root(), "test.xml")) {}
    GameCamera* operator->() const { return camera.get(); }
};

// Builds a camera with id 5 around one crane, one pan and one truck component. The tag picks the
// rig element, the standard one unless told otherwise.
std::string Rig(const std::string& crane, const std::string& pan, const std::string& truck,
                const char* tag = "Dynamics") {
    return std::string("<Camera name=\"5\"><") + tag + "><Crane>" + crane + "</Crane><Pan>" + pan + "</Pan><Truck>" +
           truck + "</Truck></" + tag + "></Camera>";
}

// One main component made from the element.
struct Component {
    // The order of these three matters: c is made from a node of doc and a pointer to owner, so
    // both must be built before it and destroyed after it.
    Doc doc;
    GameCamera owner{5};
    std::unique_ptr<CameraComponent> c;
    Component(const std::string& xml, CameraComponent* (*create)(const XmlNode*, GameCamera*))
        : doc("<E>" + xml + "</E>"), c(create(doc.Root(), &owner)) {
        EXPECT_NE(c, nullptr) << xml;
    }
    // The pose is taken by value, so each run starts from the pose passed in or from a default
    // one. Whatever carries over between runs is state inside the component.
    CameraPose Run(const CameraTargetInfo& info, CameraPose pose = {}) {
        c->Update(info, pose);
        return pose;
    }
};

// Only the subject is set; boxes and other inputs keep the defaults of CameraTargetInfo unless a
// test adds them.
CameraTargetInfo At(float x, float y, float z) {
    CameraTargetInfo info;
    info.subject = Vec4{x, y, z, 1.0f};
    return info;
}

TEST(GameCameraDefinition, ReadsItsIdFlagsAndRigFromTheElement) {
    struct Case {
        std::string xml;
        int id;
        bool rig, replay, overhead;
        int replayText;
    };
    const std::string comps = "<Crane><FixedPos>" + V("Pos", 1, 2, 3) + "</FixedPos></Crane><Pan><FixedPan/></Pan>" +
                              "<Truck><FixedFocal><FocalLength>7</FocalLength></FixedFocal></Truck>";
    // The first row gives the defaults: id 54 without a name, text 490 without a replayName, and
    // no rig. The second spells DYNAMICS in capitals and still expects a rig, so element names
    // match whatever their case. The third shows that a manual rig alone does not make a replay
    // camera.
    const Case cases[] = {
        {"<Camera><Graphics/></Camera>", 54, false, false, false, 490},
        {"<Camera name=\"11\" replayName=\"2\"><ManualReplay/><DYNAMICS>" + comps + "</DYNAMICS><OverHead/></Camera>", 11,
         true, true, true, 869},
        {"<Camera name=\"3\" replayName=\"4\"><ManualDynamics>" + comps + "</ManualDynamics></Camera>", 3, true, false,
         false, 870},
    };
    for (const Case& c : cases) {
        TestCamera camera(c.xml);
        EXPECT_EQ(camera->id, c.id) << c.xml;
        EXPECT_EQ(camera->rig != nullptr, c.rig) << c.xml;
        EXPECT_EQ(camera->replay, c.replay) << c.xml;
        EXPECT_EQ(camera->overhead, c.overhead) << c.xml;
        EXPECT_EQ(camera->GetReplayNameText(), c.replayText) << c.xml;
        EXPECT_STREQ(camera->source, "test.xml");
        // Placed at (0, 0, 1000) until first evaluated.
        EXPECT_EQ(camera->camera.position.z, 1000.0f);
    }
    // The standard rig wins over a manual one in the same definition.
    TestCamera both("<Camera><ManualDynamics>" + comps + "</ManualDynamics><Dynamics>" + comps + "</Dynamics></Camera>");
    ASSERT_NE(both->rig, nullptr);
    // ManualDynamics comes first in the document, so the choice is by kind of rig and not by
    // position.
    EXPECT_EQ(both->rig->m_Order, CameraDynamics::Order::kStandard);
    both->Evaluate();
    EXPECT_EQ(both->camera.position.y, 2.0f);
    EXPECT_EQ(both->camera.m_FocalLength, 7.0f);
    EXPECT_NEAR(both->camera.m_Zoom, 0.5f, 1e-6f);
}

TEST(GameCameraDefinition, MissingPartsAreSkippedWithADebugLine) {
    testsupport::DebugCapture debug;
    // The set has to exist before the camera is read. It is never passed to the camera, yet camera
    // 8 is expected in its open-play list below, so a camera enters its states through shared
    // access to the set.
    CameraBehaviourSet set(nullptr, nullptr);
    TestCamera camera("<Camera name=\"8\"><InGame><CAM_STATE_open_play/><NO_SUCH_STATE/></InGame>"
                      "<Dynamics><Pan><TargetPan><PanY/></TargetPan></Pan></Dynamics></Camera>");
    // The unknown state is reported and skipped, and the open_play entry beside it still counts,
    // although it is written in small letters.
    EXPECT_NE(debug.text.find("\"NO_SUCH_STATE\" names no camera state"), std::string::npos) << debug.text;
    EXPECT_NE(debug.text.find("no position component"), std::string::npos);
    EXPECT_NE(debug.text.find("no focal component"), std::string::npos);
    EXPECT_EQ(set.Cameras(CameraBehaviourSet::kOpenPlay), std::vector<int>{8});
    // An evaluation runs the pan alone; the empty slots count one shot.
    camera->Evaluate();
    EXPECT_TRUE(std::isfinite(camera->camera.m_Angles.y));
    ShotList shots;
    camera->rig->EnumerateShots(CameraTargetInfo{}, shots);
    // An empty slot must count as one way to shoot and not as none, or a rig with a missing
    // component would offer no shots at all.
    EXPECT_EQ(shots.count, 1);
    // No lens definition: the lens's defaults.
    EXPECT_EQ(camera->camera.m_Near, 1.0f);
    EXPECT_NEAR(camera->camera.m_ViewPlaneWidth, 3.192779779f, 1e-5f);
}

TEST(GameCameraDefinition, ShotsAreEnumeratedInTheRigsEvaluationOrder) {
    // Three listed positions are three position modes. The pan and the focal add no choices, so
    // the rig offers three shots, numbered 0 to 2.
    const std::string list = "<FixedPosList>" + V("Pos", 1, 0, 0) + V("Pos", 2, 0, 0) + V("Pos", 3, 0, 0) + "</FixedPosList>";
    const std::string flips = "<FixedPos>" + V("Pos", 10, 0, 20) + "<FlipX/><FlipZ/></FixedPos>";
    TestCamera standard(Rig(list, "<FixedPan/>", "<FixedFocal/>"));
    ShotList shots;
    standard->rig->EnumerateShots(CameraTargetInfo{}, shots);
    ASSERT_EQ(shots.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shots.shots[i].settings.cameraId, 5);
        EXPECT_EQ(shots.shots[i].settings.positionMode, i);
        EXPECT_EQ(shots.shots[i].pose.position.x, float(i + 1));
    }
    // Both mirrors: x the outer choice, z the inner.
    TestCamera mirrored(Rig(flips, "<FixedPan>" + V("Ang", 0, 30, 0) + "<Flip/></FixedPan>", "<FixedFocal/>"));
    ShotList four;
    mirrored->rig->EnumerateShots(CameraTargetInfo{}, four);
    ASSERT_EQ(four.count, 4);
    // The pan follows the mirrors of the position. Starting from 30, the z mirror gives 180 - 30 =
    // 150, the x mirror gives 360 - 30 = 330, and both give 180 - 330 = -150. The comparison is
    // exact, so -150 must not be folded into 210.
    const float xs[4] = {10, 10, -10, -10}, zs[4] = {20, -20, 20, -20}, headings[4] = {30, 150, 330, -150};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(four.shots[i].pose.position.x, xs[i]) << i;
        EXPECT_EQ(four.shots[i].pose.position.z, zs[i]) << i;
        EXPECT_EQ(four.shots[i].pose.angles.y, headings[i]) << i;
    }
    // A targeted orbit offers nothing without a second point.
    TestCamera orbit(Rig("<TargetedOrbital><MinDist>100</MinDist><MaxDist>100</MaxDist></TargetedOrbital>", "<FixedPan/>",
                         "<FixedFocal/>"));
    ShotList none;
    orbit->rig->EnumerateShots(CameraTargetInfo{}, none);
    // Unlike an empty slot, which counts one shot, a component that is present but cannot work for
    // this target brings the whole count to zero.
    EXPECT_EQ(none.count, 0);
    EXPECT_NE(orbit->needs.bits & 4u, 0u);
    // Settings choose the modes of the next cut.
    CameraSettings settings;
    settings.cameraId = 5;
    // Mode 3 is the last of the four shots above, with both mirrors: (-10, -20). The settings must
    // be in place before Activate, which makes the cut that uses them.
    settings.positionMode = 3;
    mirrored->rig->SetSettings(settings);
    ActiveCameraState subject;
    mirrored->Activate();
    EXPECT_EQ(mirrored->camera.position.x, -10.0f);
    EXPECT_EQ(mirrored->camera.position.z, -20.0f);
}

TEST(CameraPositions, EachFamilyOnItsCases) {
    // The rail: beyond its end at the end; a rail of no length at its start.
    Component rail("<RailPos>" + V("StartPos", -100, 50, 0) + V("EndPos", 100, 50, 0) + "</RailPos>",
                   &CreatePositionComponent);
    // The camera takes the subject's place along the rail. 500 is stopped at the end, 100; with x
    // at 50 the camera is at 50, and the 999 in z changes nothing because this rail runs along x
    // only.
    EXPECT_EQ(rail.Run(At(500, 0, 0)).position.x, 100.0f);
    EXPECT_EQ(rail.Run(At(50, 0, 999)).position.x, 50.0f);
    // Start and end are the same point, so a place along the rail would mean dividing by a length
    // of zero; the start is expected instead.
    Component point("<RailPos>" + V("StartPos", 7, 7, 7) + V("EndPos", 7, 7, 7) + "</RailPos>", &CreatePositionComponent);
    EXPECT_EQ(point.Run(At(500, 0, 0)).position.x, 7.0f);
    // The height dolly divides by MaxTargetHeight and clamps.
    Component dolly("<HeightDollyPos><MinTargetHeight>100</MinTargetHeight><MaxTargetHeight>200</MaxTargetHeight>" +
                        V("MaxDolly", 0, 400, 0) + "</HeightDollyPos>",
                    &CreatePositionComponent);
    // The share is (height - min) / max, with the maximum itself as divisor and not the range. At
    // 300 it is 200 / 200 = 1, the full 400. At 200 it is 100 / 200 = 0.5, which gives 200. At 50
    // it is negative and clamps to 0.
    EXPECT_EQ(dolly.Run(At(0, 300, 0)).position.y, 400.0f);
    EXPECT_EQ(dolly.Run(At(0, 50, 0)).position.y, 0.0f);
    EXPECT_EQ(dolly.Run(At(0, 200, 0)).position.y, 200.0f);
    Component flat("<HeightDollyPos><MinTargetHeight>100</MinTargetHeight>" + V("MaxDolly", 0, 400, 0) + "</HeightDollyPos>",
                   &CreatePositionComponent);
    // With MaxTargetHeight left out there is no usable divisor: a height above the minimum takes
    // the full dolly, and one exactly at the minimum takes none.
    EXPECT_EQ(flat.Run(At(0, 150, 0)).position.y, 400.0f);
    EXPECT_EQ(flat.Run(At(0, 100, 0)).position.y, 0.0f);
    // The volume map: a corner of the target cell gives the camera cell's corner.
    const std::string cells = "<TargetVol>" + V("Num0", -100, 0, -50) + V("Num1", -100, 0, 50) + V("Num2", 100, 0, -50) +
                              V("Num3", 100, 0, 50) + "</TargetVol><CameraVol>" + V("Num0", 1, 2, 3) + V("Num1", 4, 5, 6) +
                              V("Num2", 7, 8, 9) + V("Num3", 10, 11, 12) + "</CameraVol>";
    Component volume("<VolumeMap>" + cells + "</VolumeMap>", &CreatePositionComponent);
    // Corners are paired by name: the subject on Num3 of the target cell puts the camera on Num3
    // of the camera cell, (10, 11, 12).
    const Vec4 c3 = volume.Run(At(100, 0, 50)).position;
    EXPECT_NEAR(c3.x, 10.0f, 1e-4f);
    EXPECT_NEAR(c3.z, 12.0f, 1e-4f);
    // Far outside the cell on both axes, the subject is held to the nearest corner, Num0, so the
    // camera stands at (1, 2, 3) and does not run on beyond its own cell.
    const Vec4 c0 = volume.Run(At(-500, 0, -500)).position;
    EXPECT_NEAR(c0.y, 2.0f, 1e-4f);
    Component flatCell("<VolumeMap><TargetVol>" + V("Num0", 0, 0, 0) + V("Num1", 0, 0, 0) + V("Num2", 0, 0, 0) +
                           V("Num3", 0, 0, 0) + "</TargetVol></VolumeMap>",
                       &CreatePositionComponent);
    // All four corners coincide, so the cell has no width or depth to divide by. The test asks
    // only for a finite result.
    EXPECT_TRUE(std::isfinite(flatCell.Run(At(3, 0, 3)).position.x));
    // A manual orbit without limits keeps its elevation within 0 to 45.
    CameraInputs::Free();
    Component orbit("<ManualOrbital><MinDist>100</MinDist><MaxDist>300</MaxDist>" + V("Speed", 100, 0, 0) +
                        "</ManualOrbital>",
                    &CreatePositionComponent);
    // With no input definitions loaded nothing steers the orbit, so this is its starting place:
    // 200 out, halfway between 100 and 300, at elevation 0.
    const Vec4 placed = orbit.Run(At(0, 0, 0)).position;
    EXPECT_NEAR(placed.x, 200.0f, 1e-3f);
    EXPECT_NEAR(placed.y, 0.0f, 1e-3f);
}

TEST(CameraPanAndFocal, EachFamilyOnItsCases) {
    // The first of the family in the document wins.
    Component first("<FixedPan>" + V("Ang", 1, 2, 3) + "</FixedPan><TargetPan><PanY/></TargetPan>", &CreatePanComponent);
    EXPECT_EQ(first.Run(At(0, 0, 0)).angles.y, 2.0f);
    // The target pan looks at the subject: heading and elevation.
    Component target("<TargetPan><PanX/><PanY/></TargetPan>", &CreatePanComponent);
    // The camera is 1000 above the subject and 1000 short of it in z. Equal drop and distance give
    // an elevation of -45, and looking towards +z is heading 180, so heading 0 looks towards -z.
    CameraPose from;
    from.position = Vec4{0.0f, 1000.0f, -1000.0f, 1.0f};
    const CameraPose aimed = target.Run(At(0, 0, 0), from);
    EXPECT_NEAR(aimed.angles.y, 180.0f, 1e-3f);
    EXPECT_NEAR(aimed.angles.x, -45.0f, 1e-3f);
    // The focal length by distance, and its degenerate range.
    Component focal("<Focal><FocalMin>3</FocalMin><FocalMax>9</FocalMax><Near>1000</Near><Far>3000</Far></Focal>",
                    &CreateFocalComponent);
    // The camera is at the origin, so the distance is 2000, halfway from 1000 to 3000: 3 + 0.5 *
    // (9 - 3) = 6. Beyond Far the length stays at 9.
    EXPECT_NEAR(focal.Run(At(0, 0, 2000)).focal, 6.0f, 1e-5f);
    EXPECT_EQ(focal.Run(At(0, 0, 5000)).focal, 9.0f);
    Component same("<Focal><FocalMin>3</FocalMin><FocalMax>9</FocalMax><Near>1000</Near><Far>1000</Far></Focal>",
                   &CreateFocalComponent);
    // Near and Far are equal, so there is no range to interpolate over: a distance of exactly 1000
    // takes the minimum, and one unit more takes the maximum.
    EXPECT_EQ(same.Run(At(0, 0, 1000)).focal, 3.0f);
    EXPECT_EQ(same.Run(At(0, 0, 1001)).focal, 9.0f);
    // Framing volumes never gives less than MinFrame; corners behind the lens keep the last value.
    Component frame("<Focal><FocalMin>3</FocalMin><MinFrame>2</MinFrame><FocalMax>9</FocalMax><Near>1</Near><Far>2</Far>"
                    "</Focal>",
                    &CreateFocalComponent);
    CameraTargetInfo huge = At(0, 0, -1000);
    // The box lies in front of a camera with heading 0. By distance alone the length would be 9,
    // and FocalMin is 3; the 2 shows that with a box present the framing decides and has its own
    // lower limit.
    huge.AddBox(Vec4{-5000, -5000, -1100, 1}, Vec4{5000, 5000, -900, 1});
    EXPECT_EQ(frame.Run(huge).focal, 2.0f);
    CameraTargetInfo small = At(0, 0, -1000);
    small.AddBox(Vec4{-10, -10, -1010, 1}, Vec4{10, 10, -990, 1});
    const float tight = frame.Run(small).focal;
    // Well above the FocalMax of 9: that maximum limits the length by distance but not the one
    // found by framing.
    EXPECT_GT(tight, 50.0f);
    CameraTargetInfo behind = At(0, 0, 1000);
    behind.AddBox(Vec4{-10, -10, 990, 1}, Vec4{10, 10, 1010, 1});
    // The same component runs all three cases in turn, so the order matters: the value kept here
    // is the one from the small box just before.
    EXPECT_EQ(frame.Run(behind).focal, tight);
    // The manual focal grows by the zoom axis up to its maximum.
    const Doc inputs("<Inputs><ManualInput name=\"7\"><Zoom><DigiButtonPair><Pos>R2</Pos></DigiButtonPair></Zoom>"
                     "</ManualInput></Inputs>");
    // Loaded before the manual focal is made, so that definition 7 is there to be found when the
    // component names it.
    CameraInputs::LoadFrom(inputs.Root());
    Component manual("<ManualFocal><ManualInput name=\"7\"/><FocalMax>5</FocalMax></ManualFocal>", &CreateFocalComponent);
    PadDevice pad(16);
    pad.m_Buttons = PAD_R2;
    // The axis is filled from the test's own pad. The component takes no pad, so this must come
    // before the runs that read the zoom.
    CameraInputs::Find(7)->UpdateFrom(&pad);
    manual.c->Reset();
    float last = 0.0f;
    // Each run is one frame with R2 still held. The length must reach 5 within four frames and
    // then stop there exactly.
    for (int i = 0; i < 4; ++i) last = manual.Run(CameraTargetInfo{}).focal;
    EXPECT_EQ(last, 5.0f);
    CameraInputs::Free();
}

TEST(CameraDampers, PassHoldTurnTheShortWayAndBrake) {
    // A vector damper of 1 passes its input; of 0 holds its first value.
    for (const auto& [coeff, expect] : {std::pair{1.0f, 50.0f}, std::pair{0.0f, 10.0f}}) {
        std::ostringstream xml;
        xml << "<E><StandardVectorDamp>" << V("VectorDampCoeff", coeff, coeff, coeff) << "</StandardVectorDamp></E>";
        Doc doc(xml.str());
        std::unique_ptr<VectorDamper> d(CreateVectorDamper(doc.Root(), nullptr));
        ASSERT_NE(d, nullptr);
        d->Damp(Vec4{10, 10, 10, 1});
        EXPECT_EQ(d->Damp(Vec4{50, 50, 50, 1}).x, expect);
    }
    // The angle damper turns from 170 to -170 through 180.
    Component angle("<StandardAngleDamp>" + V("VectorDampCoeff", 0.5f, 0.5f, 0.5f) + "</StandardAngleDamp>",
                    &CreateAngleDamper);
    CameraPose pose;
    pose.angles = Vec4{0, 170, 0, 0};
    // The first run takes 170 as it is. From there -170 is 20 degrees away across the wrap, and
    // half of that gives 180; a plain average of the two numbers would give 0 and swing the camera
    // right round.
    angle.Run(CameraTargetInfo{}, pose);
    pose.angles = Vec4{0, -170, 0, 0};
    EXPECT_NEAR(angle.Run(CameraTargetInfo{}, pose).angles.y, 180.0f, 1e-3f);
    // With distance coefficients, halfway gives the mean of the two.
    Component distance("<StandardAngleDamp>" + V("VectorDampCoeff", 0.2f, 0.2f, 0.2f) +
                           "<DistDampCoeff>" + V("FarDistDampCoeff", 0.6f, 0.6f, 0.6f) +
                           "<NearDist>100</NearDist><FarDist>300</FarDist></DistDampCoeff></StandardAngleDamp>",
                       &CreateAngleDamper);
    CameraPose p2;
    p2.angles = Vec4{0, 0, 0, 0};
    // The subject is 200 away, halfway between 100 and 300, so the coefficient is (0.2 + 0.6) / 2
    // = 0.4. After priming at 0, a target of 100 gives 40.
    distance.Run(At(0, 0, 200), p2);
    p2.angles = Vec4{0, 100, 0, 0};
    EXPECT_NEAR(distance.Run(At(0, 0, 200), p2).angles.y, 40.0f, 1e-3f);
    // Equal near and far distances take a side, never a division by zero.
    Component equal("<StandardAngleDamp>" + V("VectorDampCoeff", 0.2f, 0.2f, 0.2f) + "<DistDampCoeff>" +
                        V("FarDistDampCoeff", 0.6f, 0.6f, 0.6f) + "<NearDist>100</NearDist><FarDist>100</FarDist>" +
                        "</DistDampCoeff></StandardAngleDamp>",
                    &CreateAngleDamper);
    CameraPose p3;
    equal.Run(At(0, 0, 100), p3);
    p3.angles = Vec4{0, 100, 0, 0};
    EXPECT_TRUE(std::isfinite(equal.Run(At(0, 0, 100), p3).angles.y));
    // The velocity damper: 8 a frame while far, braking after, never past Max; Acc 0 never moves.
    Doc velocity("<E><VelocityVectorDamp>" + V("Max", 100, 100, 100) + V("Acc", 10, 0, 10) + "</VelocityVectorDamp></E>");
    std::unique_ptr<VectorDamper> v(CreateVectorDamper(velocity.Root(), nullptr));
    ASSERT_NE(v, nullptr);
    // Primes the damper at the origin, so the loop starts from rest with 1000 to cover on every
    // axis.
    v->Damp(Vec4{0, 0, 0, 1});
    float previous = 0.0f, speed = 0.0f, top = 0.0f;
    for (int frame = 0; frame < 200; ++frame) {
        const Vec4 at = v->Damp(Vec4{1000, 1000, 1000, 1});
        const float step = at.x - previous;
        if (frame < 5) {
            // Acc is 10, but the speed gains 8 a frame: the first five steps are 8, 16, 24, 32 and
            // 40.
            EXPECT_NEAR(step - speed, 8.0f, 1e-4f) << frame;
        }
        speed = step;
        top = std::max(top, step);
        previous = at.x;
        // Y has the same target but an Acc of 0, so it never gains speed and stays at its first
        // value.
        EXPECT_EQ(at.y, 0.0f);
        EXPECT_TRUE(std::isfinite(at.x));
    }
    EXPECT_LE(top, 100.0f);
    // Two hundred frames are enough to arrive. A damper that braked too late would still be
    // swinging about the target, and one that braked too early would stop short.
    EXPECT_NEAR(previous, 1000.0f, 1.0f);
}

TEST(CameraComponents, BlendsAndRecordedLists) {
    // A blend whose two parts write nothing stands at the origin.
    Component blend("<BlendPos><Primary><Nothing/></Primary><Secondary/></BlendPos>", &CreateBlend);
    CameraPose pose;
    // A start away from zero makes the result telling: the origin can only come from the blend
    // writing the position, which the flag confirms, and not from a pose left alone.
    pose.position = Vec4{5, 5, 5, 1};
    const CameraPose out = blend.Run(CameraTargetInfo{}, pose);
    EXPECT_EQ(out.position.x, 0.0f);
    EXPECT_NE(out.flags & CameraPose::kPosition, 0u);
    Component additive("<BlendPos><Additive/><Primary><FixedPos>" + V("Pos", 1, 2, 3) + "</FixedPos></Primary><Secondary>"
                           "<FixedPos>" + V("Pos", 10, 20, 30) + "</FixedPos></Secondary></BlendPos>",
                       &CreateBlend);
    // Additive parts are summed and not mixed: 3 + 30 = 33.
    EXPECT_EQ(additive.Run(CameraTargetInfo{}).position.z, 33.0f);
    // A list's count past its numbers is cut; frames past the end hold the last entry.
    std::vector<float> values;
    // The text announces 5 entries, but its 7 numbers make only two whole groups of 3. The seventh
    // is dropped, so a wrong count cannot lead to reading past the list.
    EXPECT_EQ(CameraAnimList::Parse("5 1 2 3 4 5 6 7", 3, values), 2);
    EXPECT_EQ(CameraAnimList::Parse("x", 3, values), 0);
    Component list("<AnimPosList><POSLIST>9 1 2 3 4 5 6</POSLIST><FRAMERATE>25</FRAMERATE></AnimPosList>",
                   &CreatePositionComponent);
    // Announced as 9 entries, the six numbers hold two: (1, 2, 3) and (4, 5, 6). Each run moves on
    // by one entry, and the third run stays on the second.
    EXPECT_EQ(list.Run(CameraTargetInfo{}).position.x, 1.0f);
    EXPECT_EQ(list.Run(CameraTargetInfo{}).position.x, 4.0f);
    EXPECT_EQ(list.Run(CameraTargetInfo{}).position.x, 4.0f);
    EXPECT_NE(list.owner.needs.bits & 1u, 0u);
    // A cut to the list's camera shows the first entry and uses none: the
    // frame's update that follows shows it again, one entry a frame.
    Component cut("<AnimPosList><POSLIST>3 1 0 0 2 0 0 3 0 0</POSLIST></AnimPosList>", &CreatePositionComponent);
    CameraPose pose0;
    cut.c->Reset();
    // Start shows x = 1 without using the entry up, so the first run gives 1 again and the second
    // gives 2.
    cut.c->Start(CameraTargetInfo{}, 0, pose0);
    EXPECT_EQ(pose0.position.x, 1.0f);
    EXPECT_EQ(cut.Run(CameraTargetInfo{}).position.x, 1.0f);
    EXPECT_EQ(cut.Run(CameraTargetInfo{}).position.x, 2.0f);
    CameraPose pose1;
    // There is no Reset before this Start, so the list goes on from where it was: entry 3 is next,
    // and it too is shown by both Start and the following run.
    cut.c->Start(CameraTargetInfo{}, 0, pose1);
    EXPECT_EQ(pose1.position.x, 3.0f);
    EXPECT_EQ(cut.Run(CameraTargetInfo{}).position.x, 3.0f);
}

// The subject is a member, so it is built before SetUp creates the pitch and destroyed after
// TearDown removes it. The replay flag is static and would leak into later tests; TearDown clears
// it even when a test fails.
class Subject : public ::testing::Test {
protected:
    void SetUp() override { Pitch::Create(1.0f); }
    void TearDown() override {
        ActiveCameraState::SetAutoReplayActive(false);
        Pitch::Destroy();
    }
    ActiveCameraState subject;
};

TEST_F(Subject, TargetsTurnTheModeAndAFullListKeepsItsFour) {
    CharacterModel a, b, c, d, e;
    subject.SetTargetEntity(&a, 1);
    subject.AddTargetEntity(&b);
    // Adding to a subject already on targets keeps the mode. The same call after a cut, when the
    // mode is kBall, turns it into kTargetsAndBall.
    EXPECT_EQ(subject.m_Mode, ActiveCameraState::kTargets);
    EXPECT_EQ(subject.m_TargetCount, 2);
    subject.Cut();
    EXPECT_EQ(subject.m_Mode, ActiveCameraState::kBall);
    EXPECT_EQ(subject.m_VolumeKind, -1);
    subject.AddTargetEntity(&c);
    EXPECT_EQ(subject.m_Mode, ActiveCameraState::kTargetsAndBall);
    // One and not three: the cut also emptied the list that held a and b.
    EXPECT_EQ(subject.m_TargetCount, 1);
    subject.AddTargetEntity(&a);
    subject.AddTargetEntity(&b);
    subject.AddTargetEntity(&d);
    subject.AddTargetEntity(&e);
    // c, a, b and d fill the four places. e arrives last and is ignored; it does not push out an
    // earlier target.
    EXPECT_EQ(subject.m_TargetCount, 4);
    EXPECT_TRUE(subject.IsTarget(&d, false));
    EXPECT_FALSE(subject.IsTarget(&e, true));
    // After a cut a target's point is its bone-6 place at a height of 100.
    a.m_Position = Vec4{300, 0, 400, 1};
    const Vec4 p = ActiveCameraState::TargetPoint(&a, -1);
    EXPECT_EQ(p.x, 300.0f);
    EXPECT_EQ(p.y, 100.0f);
    EXPECT_EQ(p.z, 400.0f);
    CameraTargetInfo info;
    ActiveCameraState::AddTargetBox(info, &a, -1);
    EXPECT_EQ(info.volumeCount, 2);
    EXPECT_EQ(info.volumes[0].x, info.volumes[1].x);
}

TEST_F(Subject, AHeldPointSettlesWithXAndZExactAndYAtNineTenths) {
    subject.SetTargetPoint(Vec4{2000, 300, -1500, 1});
    // The subject moves towards the point by smoothing, so it takes many updates to arrive; 400
    // leave it within half a unit. The height settles at 0.9 * 300 = 270.
    for (int i = 0; i < 400; ++i) {
        subject.SetTargetPoint(Vec4{2000, 300, -1500, 1});
        subject.UpdateSubject();
    }
    EXPECT_NEAR(subject.m_Subject.x, 2000.0f, 0.5f);
    EXPECT_NEAR(subject.m_Subject.z, -1500.0f, 0.5f);
    EXPECT_NEAR(subject.m_Subject.y, 270.0f, 0.5f);
}

TEST_F(Subject, AnAutomaticReplayHoldsTheSubjectOnThePitch) {
    ActiveCameraState::SetAutoReplayActive(true);
    subject.SetTargetPoint(Vec4{60000, 1000, 0, 1});
    // Drops the smoothing so that a single update goes straight to the limit, with no need to wait
    // for it to settle.
    subject.ResetSmoothing();
    subject.Update();
    float width = 0.0f, length = 0.0f;
    MatchQuery::GetPitchSize(width, length);
    // The limit is worked out from the pitch size in use. From 60000, x is held at 0.6 of the
    // length, and the height of 1000 is held at 500.
    EXPECT_NEAR(subject.m_Subject.x, 0.6f * length, 0.5f);
    EXPECT_EQ(subject.m_Subject.y, 500.0f);
}

TEST_F(Subject, TheSideCameraKeepsItsSubjectInThePicture) {
    // The rail, pan and focal of a broadcast camera over a subject that runs
    // the length of the pitch and back: the subject stays near the centre.
    TestCamera camera(Rig("<RailPos>" + V("StartPos", -3600, 1500, -6200) + V("EndPos", 3600, 1500, -6200) +
                              "<StandardScalarDamp><DampCoeff>0.06</DampCoeff></StandardScalarDamp></RailPos>",
                          "<TargetPan><PanX/><PanY/></TargetPan><StandardAngleDamp>" + V("VectorDampCoeff", 0.35f, 0.35f, 0.35f) +
                              "</StandardAngleDamp>",
                          "<Focal><FocalMin>3.4</FocalMin><FocalMax>5.5</FocalMax><Near>3000</Near><Far>9000</Far></Focal>"));
    // The cut happens before a target point has been set, so the dampers start from another
    // subject and need some frames to catch up.
    camera->Activate();
    float worst = 0.0f;
    for (int frame = 0; frame < 600; ++frame) {
        // x swings to 4500 either way, past the rail's ends at 3600, so near the turns only the
        // pan can keep the subject in view. The different rates for x and z keep the path from
        // being a straight line.
        const float x = 4500.0f * std::sin(frame * 0.01f), z = 2500.0f * std::cos(frame * 0.013f);
        subject.SetTargetPoint(Vec4{x, 50, z, 1});
        camera->Evaluate();
        float px = 0.0f, py = 0.0f;
        // Fatal on purpose: without a valid projection px and py would stay 0 and the distance
        // measured below would mean nothing.
        ASSERT_TRUE(camera->camera.WorldToScreen(Vec4{x, 50, z, 1}, &px, &py)) << frame;
        // Frames up to 20 are left out while the dampers catch up. After that both coordinates
        // must stay within 120 of the centre at 256, that is between 136 and 376.
        if (frame > 20) worst = std::max(worst, std::max(std::fabs(px - 256.0f), std::fabs(py - 256.0f)));
    }
    EXPECT_LT(worst, 120.0f);
}

TEST(DemoCameraFiles, GiveACameraToEveryCameraStateAndReadWithoutADebugLine) {
    testsupport::DebugCapture debug;
    const std::vector<std::string> files = {"cameras.xml", "corner.xml",  "goalkick.xml", "throwin.xml",
                                            "freekick.xml", "penalty.xml", "director.xml"};
    // Made before the files are read, because the cameras enter their states in this set as they
    // are constructed.
    CameraBehaviourSet set(nullptr, nullptr);
    std::set<int> ids;
    int cameras = 0;
    {
        // The inputs are read first, so that they are already loaded when a camera refers to one
        // by name.
        std::ifstream in(testsupport::SourcePath("data/demo/pack_ee/camera/inputs.xml"));
        std::stringstream text;
        text << in.rdbuf();
        Doc inputs(text.str());
        EXPECT_EQ(CameraInputs::LoadFrom(inputs.Root()), 2);
    }
    for (const std::string& f : files) {
        std::ifstream in(testsupport::SourcePath("data/demo/pack_ee/camera/" + f));
        std::stringstream text;
        text << in.rdbuf();
        Doc doc(text.str());
        for (const XmlNode* n = doc.Root()->FirstChild(); n; n = n->NextSibling()) {
            // Each camera lives for one pass of the loop only, but the set is questioned after it:
            // the set's lists hold ids and do not depend on the cameras still existing.
            GameCamera camera(CameraFrame{}, n, f.c_str());
            // One set of ids serves all seven files, so an id used again in another file is caught
            // as well as one repeated within a file.
            EXPECT_TRUE(ids.insert(camera.id).second) << "camera " << camera.id << " twice";
            // The automatic replay's cameras stand in the first file and
            // join no state of play.
            if (camera.id >= 40 && camera.id <= 47) {
                EXPECT_EQ(f, "cameras.xml") << camera.id;
                EXPECT_EQ(n->SelectSingleNode("InGame"), nullptr) << camera.id;
            }
            ++cameras;
        }
    }
    EXPECT_EQ(debug.text, "");
    EXPECT_EQ(cameras, 58);
    // The check in the loop only covers such cameras as it meets; this one makes sure that all
    // eight ids were there.
    for (int id = 40; id <= 47; ++id) EXPECT_EQ(ids.count(id), 1u) << id;
    for (int state = 0; state < CameraBehaviourSet::kStates; ++state)
        EXPECT_FALSE(set.Cameras(state).empty()) << CameraBehaviourSet::CameraStateName(state);
    for (int id : {1, 4, 7, 9, 11}) EXPECT_EQ(ids.count(id), 1u) << id;
    CameraInputs::Free();
}

}  // namespace

namespace {

// What the behaviours asked of the camera task.
struct TaskLog : CameraTaskLink {
    // Both ways of selecting write to this one list, so it shows the order of the requests
    // whichever call made them.
    std::vector<int> selected;
    int resets = 0;
    void SelectCamera(int id) override { selected.push_back(id); }
    void ResetCameras(bool) override { ++resets; }
    void SelectCameraWithSettings(const CameraSettings& s) override { selected.push_back(s.cameraId); }
    // Both lookups return null, so the behaviours have to work from camera ids alone in this test.
    GameCamera* FindCamera(int) const override { return nullptr; }
    CameraInputDefinition* FindCameraDefinition(int) const override { return nullptr; }
};

TEST(CameraBehaviours, TheUsersCameraShowsPlayOnTheIncidentAndComesBackAfterASuspension) {
    TaskLog task;
    CameraBehaviourSet set(&task, nullptr);
    // Not passed to the set, yet its mode is expected to change below: the behaviours reach the
    // current subject by themselves, so it has to be alive while they run.
    ActiveCameraState subject;
    const Doc states("<InGame><CAM_STATE_OPEN_PLAY/><cam_state_corner/></InGame>");
    const XmlNode* openPlay = states.Root()->FirstChild();
    EXPECT_TRUE(set.AddCamera(11, openPlay));
    EXPECT_TRUE(set.AddCamera(7, openPlay));
    EXPECT_FALSE(set.AddCamera(3, openPlay->NextSibling()));
    set.SelectUserCamera(7);
    EXPECT_EQ(set.GetUserCamera(), 7);
    set.Update();
    // The second update changes nothing: one selection and one reset are still all that is logged,
    // because the state acts on entry and not on every frame.
    set.Update();
    EXPECT_EQ(set.GetCurrentState(), CameraBehaviourSet::kOpenPlay);
    EXPECT_TRUE(set.IsPlayView());
    EXPECT_EQ(task.selected, std::vector<int>{7});
    EXPECT_EQ(task.resets, 1);
    EXPECT_EQ(subject.m_Mode, ActiveCameraState::kIncident);
    EXPECT_EQ(GetCameraInputMode(), 0);
    set.Suspend();
    EXPECT_EQ(set.GetCurrentState(), -1);
    set.Update();
    // Still only the first selection: while suspended, an update neither enters a state nor
    // selects a camera.
    EXPECT_EQ(task.selected.size(), 1u);
    // The user's camera re-enters and selects the kept camera again.
    set.Resume();
    EXPECT_EQ(task.selected, (std::vector<int>{7, 7, 7}));
    // A camera no open-play camera has selects nothing.
    set.SelectUserCamera(99);
    // 99 is neither 11 nor 7, the two cameras added for open play. The earlier choice of 7 is not
    // kept as a fallback.
    EXPECT_EQ(set.GetUserCamera(), -1);
    // Entering open play set the shared input mode to 0, so the inputs are turned off again for
    // later tests.
    DisableCameraInputs();
}

}  // namespace
