// The camera control inputs: bindings with and without modifiers, the
// averaging of active entries, specials with and without toggling, inputs
// off, and the record's limits.
#include "foundation/PadDevice.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "presentation/camera/CameraInput.h"
#include "support/DebugCapture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A definition read from the XML of one "ManualInput" element.
struct Definition {
    // The image is declared first because members are built in this order and destroyed in
    // reverse: the bytes exist before doc attaches to them and outlast both doc and def.
    std::vector<std::uint8_t> image;
    XmlDocument doc;
    CameraInputDefinition def;
    explicit Definition(const std::string& xml) : image(testsupport::CompileXml(xml)) {
        // EXPECT and not ASSERT, since a constructor cannot use the fatal form; after a failed
        // Attach the test is marked failed and the reading still goes on.
        EXPECT_TRUE(doc.Attach(image.data(), image.size()));
        def.Read(doc.RootNode());
    }
};

// R1 guards both the yaw pair and Sp2, so the definition has two uses of one modifier. Only the
// pitch stick is reversed, which gives the two sticks opposite signs in the cases below.
const char kStickAndPair[] =
    "<ManualInput name=\"7\"><Yaw>"
    "<AnaStick><Stick>LeftStickLR</Stick></AnaStick>"
    "<DigiButtonPair><Pos>DPadLeft</Pos><Neg>DPadRight</Neg><Modifier>R1</Modifier></DigiButtonPair>"
    "</Yaw><Pitch>"
    "<AnaStick><Stick>LeftStickUD</Stick><Reversed/></AnaStick>"
    "<DigiButtonPair><Pos>DPadUp</Pos><Neg>DPadDown</Neg></DigiButtonPair>"
    "</Pitch><Specials>"
    "<Sp0><DigiButton>Cross</DigiButton></Sp0>"
    "<Sp1><DigiButton>Square</DigiButton><NoToggle/></Sp1>"
    "<Sp2><DigiButton>Circle</DigiButton><Modifier>R1</Modifier></Sp2>"
    "</Specials></ManualInput>";

TEST(CameraInput, ModifiersChooseTheEntriesAndActiveEntriesAreAveraged) {
    Definition d(kStickAndPair);
    EXPECT_EQ(d.def.id, 7);
    // One, not two: the count is of different modifiers, and R1 on the yaw pair and on Sp2 is the
    // same one.
    EXPECT_EQ(d.def.modifierCount, 1);
    PadDevice pad(16);
    pad.m_Type = PAD_TYPE_ANALOG;
    struct Case {
        const char* what;
        std::uint16_t held;
        float leftX, leftY;
        float yaw, pitch;
    };
    // The dead zone is 0.15 and is taken off what remains: a stick at -0.8 gives 0.8 - 0.15 =
    // 0.65. In the third row the reversed stick keeps its sign, 0.65 - 0.15 = 0.5, and joins the
    // pair's 1 for 1.5 / 2 = 0.75. In the second row an average that counted the stick would give
    // 0.825 instead of 1. The last row has -0.15, exactly on the edge, which still reads 0.
    const Case cases[] = {
        // Without R1 the yaw follows the stick alone (minus its value, past the dead zone).
        {"stick alone", 0, -0.8f, 0.0f, 0.65f, 0.0f},
        // With R1 held the stick entry is inactive: the pair alone.
        {"R1 held", PAD_R1 | PAD_LEFT, -0.8f, 0.0f, 1.0f, 0.0f},
        // Two active entries: (0.5 + 1) / 2 on the reversed stick and the pair.
        {"two entries", PAD_UP, 0.0f, 0.65f, 0.0f, 0.75f},
        {"dead zone", 0, 0.1f, -0.15f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        pad.m_Buttons = c.held;
        pad.m_pChannels[2] = c.leftX;
        pad.m_pChannels[3] = c.leftY;
        d.def.UpdateFrom(&pad);
        EXPECT_NEAR(d.def.Axis(CameraInputDefinition::kYaw), c.yaw, 1e-5f) << c.what;
        EXPECT_NEAR(d.def.Axis(CameraInputDefinition::kPitch), c.pitch, 1e-5f) << c.what;
    }
}

TEST(CameraInput, SpecialsToggleOnThePressOrHoldAndObeyTheirModifier) {
    Definition d(kStickAndPair);
    PadDevice pad(16);
    pad.m_Type = PAD_TYPE_ANALOG;
    // The press frame: both 1.
    pad.m_Buttons = PAD_CROSS | PAD_SQUARE;
    // The test sets held and newly pressed buttons separately, as no device fills them in. Special
    // 0 follows m_Pressed, while special 1, marked NoToggle, follows m_Buttons.
    pad.m_Pressed = PAD_CROSS | PAD_SQUARE;
    d.def.UpdateFrom(&pad);
    EXPECT_TRUE(d.def.SpecialActive(0));
    EXPECT_TRUE(d.def.SpecialActive(1));
    // Held on: only the special without toggling stays.
    pad.m_Pressed = 0;
    // Cross is still in m_Buttons here, so the drop of special 0 comes from the cleared press
    // alone.
    d.def.UpdateFrom(&pad);
    EXPECT_FALSE(d.def.SpecialActive(0));
    EXPECT_TRUE(d.def.SpecialActive(1));
    // Circle counts only with R1 held; with R1 held the others are not live.
    pad.m_Buttons = PAD_CIRCLE | PAD_SQUARE;
    pad.m_Pressed = PAD_CIRCLE;
    d.def.UpdateFrom(&pad);
    EXPECT_FALSE(d.def.SpecialActive(2));
    // m_Pressed still holds Circle from the step before, so R1 is the only change. Square stays
    // held, yet its special has no modifier and goes off as soon as R1 is down.
    pad.m_Buttons = PAD_CIRCLE | PAD_R1 | PAD_SQUARE;
    d.def.UpdateFrom(&pad);
    EXPECT_TRUE(d.def.SpecialActive(2));
    EXPECT_FALSE(d.def.SpecialActive(1));
}

TEST(CameraInput, InputsOffGiveZerosWhateverIsHeld) {
    Definition d(kStickAndPair);
    PadDevice pad(16);
    pad.m_Buttons = PAD_UP | PAD_CROSS;
    pad.m_Pressed = PAD_CROSS;
    d.def.UpdateFrom(&pad);
    // Proves that something was on before the inputs are turned off; without it the zeros below
    // could pass on a definition that never read the pad.
    ASSERT_TRUE(d.def.SpecialActive(0));
    DisableCameraInputs();
    EXPECT_EQ(GetCameraInputMode(), 2);
    // This form takes no pad and goes by the shared mode. It has to clear what UpdateFrom left
    // behind, not merely skip the update.
    d.def.Update();
    for (int a = 0; a < CameraInputDefinition::kAxes; ++a) EXPECT_EQ(d.def.Axis(a), 0.0f);
    for (int s = 0; s < CameraInputDefinition::kSpecials; ++s) EXPECT_FALSE(d.def.SpecialActive(s));
    SetCameraInputPad(3);
    EXPECT_EQ(GetCameraInputMode(), 1);
    EXPECT_EQ(GetCameraInputPad(), 3);
    // Mode and pad number are shared by the whole program, so the test leaves the inputs off for
    // whatever runs next.
    DisableCameraInputs();
}

TEST(CameraInput, AnaloguePairsReadPressuresOrTheirButtons) {
    Definition d("<ManualInput name=\"2\"><Zoom><AnaButtonPair><Pos>R2</Pos><Neg>L2</Neg></AnaButtonPair></Zoom>"
                 "</ManualInput>");
    PadDevice pad(16);
    pad.m_Type = PAD_TYPE_PRESSURE;
    // Pressures lose 0.2, more than the sticks' 0.15: 0.7 gives 0.5 here, and 0.9 on the negative
    // side gives -0.7 below.
    pad.m_pChannels[15] = 0.7f;  // R2
    d.def.UpdateFrom(&pad);
    EXPECT_NEAR(d.def.Axis(CameraInputDefinition::kZoom), 0.5f, 1e-5f);
    pad.m_pChannels[15] = 0.0f;
    pad.m_pChannels[14] = 0.9f;  // L2
    d.def.UpdateFrom(&pad);
    EXPECT_NEAR(d.def.Axis(CameraInputDefinition::kZoom), -0.7f, 1e-5f);
    // Without pressures: the buttons as a digital pair.
    pad.m_Type = PAD_TYPE_ANALOG;
    // Channel 14 still holds 0.9, which would give -0.7; the exact -1 shows that the button was
    // read and the pressure ignored.
    pad.m_Buttons = PAD_L2;
    d.def.UpdateFrom(&pad);
    EXPECT_EQ(d.def.Axis(CameraInputDefinition::kZoom), -1.0f);
}

TEST(CameraInput, ARecordTakesFourEntriesAnAxisAndEightModifiers) {
    std::string xml = "<ManualInput name=\"3\"><Yaw>";
    // Six pairs for an axis that keeps four: the last two are dropped with a debug line, and the
    // count stays at 4.
    for (int i = 0; i < 6; ++i) xml += "<DigiButtonPair><Pos>Cross</Pos><Neg>Circle</Neg></DigiButtonPair>";
    xml += "</Yaw><Zoom>";
    const char* mods[] = {"L1", "L2", "R1", "R2"};
    // An axis holds four entries, so eight different modifiers need two axes: four on Zoom and
    // four on Pitch. Square on Roll is then one too many.
    for (const char* m : mods)
        xml += std::string("<DigiButtonPair><Pos>Cross</Pos><Modifier>") + m + "</Modifier></DigiButtonPair>";
    xml += "</Zoom><Pitch>";
    const char* more[] = {"L3", "Start", "Select", "Triangle"};
    for (const char* m : more)
        xml += std::string("<AnaStick><Stick>LeftStickUD</Stick><Modifier>") + m + "</Modifier></AnaStick>";
    xml += "</Pitch><Roll><AnaStick><Stick>Bogus</Stick><Modifier>Square</Modifier></AnaStick>"
           "<AnaStick><Stick>LeftStickUD</Stick><Modifier>Bogus</Modifier></AnaStick></Roll></ManualInput>";
    // The capture must exist before the definition, because the messages are written while the XML
    // is read.
    testsupport::DebugCapture debug;
    Definition d(xml);
    EXPECT_EQ(d.def.bindings[CameraInputDefinition::kYaw].count, 4);
    EXPECT_EQ(d.def.modifierCount, 8);
    EXPECT_NE(debug.text.find("more than 4 bindings"), std::string::npos) << debug.text;
    EXPECT_NE(debug.text.find("more than 8 modifiers"), std::string::npos) << debug.text;
    // The ninth modifier stays on its entry but never counts as held; an
    // unknown name is no button.
    EXPECT_EQ(d.def.bindings[CameraInputDefinition::kRoll].entries[0].modifier, CameraButtonMask("Square"));
    // Unknown sticks and buttons give -1 because 0 is a real analogue index, that of RightStickLR.
    // An unknown axis name gives 0 instead, so callers cannot test all these lookups the same way.
    EXPECT_EQ(d.def.bindings[CameraInputDefinition::kRoll].entries[0].a, -1);
    EXPECT_EQ(d.def.bindings[CameraInputDefinition::kRoll].entries[1].modifier, -1);
    EXPECT_EQ(CameraButtonMask("Bogus"), -1);
    EXPECT_EQ(CameraAnalogueIndex("RightStickLR"), 0);
    EXPECT_EQ(CameraAxisNumber("Zoom"), 6);
    EXPECT_EQ(CameraAxisNumber("Nothing"), 0);
}

TEST(CameraInput, FindingADefinitionFallsBackToTheFirstOrNone) {
    // The loaded definitions are shared between tests, so the list is emptied first; only an empty
    // list makes Find return null.
    CameraInputs::Free();
    EXPECT_EQ(CameraInputs::Find(7), nullptr);
    std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<Inputs><ManualInput name=\"7\"/><Other/><ManualInput name=\"8\"/></Inputs>");
    XmlDocument doc;
    ASSERT_TRUE(doc.Attach(image.data(), image.size()));
    // The count is of ManualInput elements: the Other element between them is passed over and does
    // not end the reading.
    EXPECT_EQ(CameraInputs::LoadFrom(doc.RootNode()), 2);
    EXPECT_EQ(CameraInputs::Find(8)->id, 8);
    // No definition has id 99, so the first one loaded, 7, is returned. A caller that needs an
    // exact match must compare the id itself.
    EXPECT_EQ(CameraInputs::Find(99)->id, 7);
    CameraInputs::Free();
}

}  // namespace
