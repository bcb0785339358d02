/*
 * Compiles small input files from text into the InputEvents singleton and inspects the tree that
 * comes out: configurations hold activities, activities hold groups, groups hold events, and
 * configured events hold triggers. A test builds its XML with the helper functions, passes it
 * through Load and then walks the result by Find calls and next links. The fixture creates the
 * singleton before each test and destroys it afterwards, then compares the heap and the button
 * trigger pool with their earlier state. Rejected input is thus tested twice, for what it leaves
 * in the tree and for what it leaves allocated.
 */
#include "match/InputEvents.h"

#include "match/AiClassRegistry.h"

#include "InputTestSupport.h"

#include <string>
#include <vector>

namespace {

using namespace inputtest;

// Owns the singleton's lifetime for one test. The base fixture supplies the heap and the trigger
// pools, so both exist before Create and outlast Destroy.
class InputEventsTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // Counted after the base has allocated its pools but before Create, so the singleton's own
        // blocks belong to the balance that TearDown checks.
        blocksBefore = UsedBlocks();
        events = InputEvents::Create();
        ASSERT_NE(events, nullptr);
    }
    void TearDown() override
    {
        // Must run before the counts below and before the base's TearDown, which destroys the
        // pools the triggers come from.
        InputEvents::Destroy();
        EXPECT_EQ(UsedBlocks(), blocksBefore);
        // Compared with the present capacity rather than a constant, because a pool can grow
        // beyond its first records.
        EXPECT_EQ(InputTrigger::AvailableRecords(InputTrigger::kButton),
                  InputTrigger::PoolCapacity(InputTrigger::kButton));
        InputTest::TearDown();
    }
    // The parsed texts are locals that die when this returns, while the tests read names and
    // triggers afterwards, so whatever LoadFrom keeps must not depend on them. An empty configs
    // list passes a count of 0, which loads the master alone.
    void Load(const std::string& master, const std::vector<std::string>& configs)
    {
        XmlText m(master);
        // Held by pointer so that the XmlText objects stay where they are when the vector grows;
        // roots refers to them until LoadFrom is done.
        std::vector<std::unique_ptr<XmlText>> texts;
        std::vector<const XmlNode*> roots;
        for (const std::string& c : configs) {
            texts.push_back(std::make_unique<XmlText>(c));
            roots.push_back(texts.back()->Root());
        }
        events->LoadFrom(m.Root(), roots.data(), static_cast<int>(roots.size()));
    }
    // Keeps the order of the linked list, which is what the priority test compares.
    static std::vector<std::string> Names(const InputEventSet* group)
    {
        std::vector<std::string> names;
        for (const InputEvent* e = group->events; e != nullptr; e = e->next) {
            names.emplace_back(e->GetName());
        }
        return names;
    }

    InputEvents* events = nullptr;
    int blocksBefore = 0;
};

const std::string kButtonStart = "<Type>BUTTON</Type><Stages>ONSTART</Stages><Button>CROSS</Button>";

TEST_F(InputEventsTest, MasterActivitiesGroupsAndTheirParents)
{
    Load("<InputEvents>" + Activity("PLAYERROLE", Event("SPRINT") + "<Group><Name>DEFENSE</Name>" +
                                                      Event("SLIDETACKLE") + "</Group>") +
             Activity("PRMARKER", "<Group><Name>DEFENSE</Name>" + Event("BLOCKTACKLE") + "</Group>") +
             Activity("NOSUCHCLASS", Event("SHOT")) + Activity("PRKEEPER", "") + "</InputEvents>",
         {Config("", "CONFIG_T")});
    const InputConfiguration* master = events->GetMaster();
    ASSERT_NE(master, nullptr);
    EXPECT_STREQ(master->name, "MASTER");
    EXPECT_EQ(master->cloned, 0);
    // The unknown tag and the empty activity are dropped.
    EXPECT_EQ(master->FindActivity(AiClassId::PRKEEPER), nullptr);
    InputActivity* role = master->FindActivity(AiClassId::PLAYERROLE);
    InputActivity* marker = master->FindActivity(AiClassId::PRMARKER);
    ASSERT_NE(role, nullptr);
    ASSERT_NE(marker, nullptr);
    // The parent is the activity of the nearest ancestor class that has one. PLAYERROLE has no
    // such ancestor here, so its own parent is null.
    EXPECT_EQ(marker->parent, role);
    EXPECT_EQ(role->parent, nullptr);
    // A class without an activity uses its nearest ancestor's.
    EXPECT_EQ(master->FindActivityFor(AiClassRegistry::Get(AiClassId::PRDEFENSIVEASSISTER)), marker);
    EXPECT_EQ(master->FindActivityFor(AiClassRegistry::Get(AiClassId::PLAYERACTION)), nullptr);
    // SPRINT was written directly under the activity with no group around it, so it lands in a
    // group named DEFAULT that the loader makes itself.
    ASSERT_NE(role->FindGroup("DEFAULT"), nullptr);
    EXPECT_EQ(role->FindGroup("DEFAULT")->isDefault, 1);
    // Groups link by name across activities: the marker's DEFENSE continues in the DEFENSE of its
    // parent activity.
    EXPECT_EQ(marker->FindGroup("DEFENSE")->parent, role->FindGroup("DEFENSE"));
    // The marker's one event sits in DEFENSE, so it has no DEFAULT group and the search climbs to
    // the parent activity's.
    EXPECT_EQ(InputEventSet::FindByName(marker, "DEFAULT"), role->FindGroup("DEFAULT"));

    // The configuration is a copy with its own activities, relinked.
    const InputConfiguration* t = events->FindSet("CONFIG_T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->cloned, 1);
    // The configuration's body was empty, so this activity can only have come from the master.
    const InputActivity* copy = t->FindActivity(AiClassId::PRMARKER);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, marker);
    // The link must stay inside the copy; a parent still pointing into the master would mix the
    // two trees.
    EXPECT_EQ(copy->parent, t->FindActivity(AiClassId::PLAYERROLE));
    EXPECT_EQ(events->FindSet("CONFIG_P"), nullptr);
    // Names are stored once.
    EXPECT_EQ(role->FindGroup("DEFENSE")->name, marker->FindGroup("DEFENSE")->name);
}

TEST_F(InputEventsTest, FilesWithOtherRootsAreIgnored)
{
    Load("<Inputs>" + Activity("PLAYERROLE", Event("SPRINT")) + "</Inputs>", {Config("")});
    // The configuration file is well formed, yet without a usable master nothing is loaded, not
    // even that.
    EXPECT_EQ(events->GetConfigurationCount(), 0);
    Load("<InputEvents>" + Activity("PLAYERROLE", Event("SPRINT")) + "</InputEvents>",
         {"<Config><Name>CONFIG_T</Name></Config>", Config("", "CONFIG_A")});
    // The same instance loads again after the refused attempt. The two are the master and
    // CONFIG_A; the file with the wrong root is skipped without stopping the one after it.
    EXPECT_EQ(events->GetConfigurationCount(), 2);
    EXPECT_EQ(events->FindSet("CONFIG_T"), nullptr);
    EXPECT_NE(events->FindSet("CONFIG_A"), nullptr);
}

TEST_F(InputEventsTest, ExclusionsStopAtTheFirstUnknownTag)
{
    Load("<InputEvents>" +
             Activity("PLAYERROLE",
                      Event("SHOT", "<Exclusions>PRKEEPER,\tPRMARKER NOTACLASS PRRUNNER</Exclusions>"
                                    "<Arbitration>FIRSTSERVED</Arbitration>")) +
             "</InputEvents>",
         {});
    const InputEvent* shot = events->GetMaster()->FindActivity(AiClassId::PLAYERROLE)->FindEvent("SHOT");
    ASSERT_NE(shot, nullptr);
    const InputEventInfo* info = shot->definition;
    // Comma, tab and space all separate tags. PRKEEPER and PRMARKER are taken, NOTACLASS ends the
    // list, and PRRUNNER behind it is never reached.
    ASSERT_EQ(info->excludedCount, 2);
    EXPECT_EQ(info->arbitration, InputEventInfo::kFirstServed);
    EXPECT_EQ(info->Excludes(AiClassRegistry::Get(AiClassId::PRPWBMARKER)), 1);  // derived
    EXPECT_EQ(info->Excludes(AiClassRegistry::Get(AiClassId::PRRUNNER)), 0);
}

TEST_F(InputEventsTest, TriggersTheirDefaultsAndTheEventOrder)
{
    const std::string master = "<InputEvents>" +
                               Activity("PLAYERROLE", Event("SWITCHPLAYER") + Event("SPRINT") + Event("SHOT") +
                                                          Event("JUMP")) +
                               "</InputEvents>";
    const std::string config = Config(Activity(
        "PLAYERROLE",
        // ONSTART: -5.
        Input("SWITCHPLAYER", Trigger(kButtonStart)) +
            // Exactly ONSTOP: +20, with a stick trigger of ONSTART ONSTOP: +10.
            Input("SPRINT", Trigger("<Type>BUTTON</Type><Stages>ONSTOP</Stages><Button>R1</Button>") +
                                Trigger("<Type>LSTICK</Type><Stages>ONSTART|ONSTOP</Stages>")) +
            // Tap with the default limit, a pressure hold, a modifier.
            Input("SHOT", Trigger("<Type>BUTTON</Type><Stages>ONTAP</Stages><Button>SQUARE</Button>") +
                              Trigger("<Type>BUTTON</Type><Stages>ONHOLD</Stages><Mode>PRESSURE</Mode>"
                                      "<Button>SQUARE</Button><Modifier>L2</Modifier>") +
                              Trigger("<Type>RSTICK</Type><Stages>ONTAP</Stages><StageLimit>0.2</StageLimit>"
                                      "<StickMode>ADJUSTED</StickMode><ButtonIndependent>yes</ButtonIndependent>")) +
            // Rejected: no stages, a one-button combo, a stick combo without
            // angles, an unknown type; kept: a combo, a stick combo.
            Input("JUMP", Trigger("<Type>BUTTON</Type><Button>CROSS</Button>") +
                              Trigger("<Type>BUTTON</Type><Stages>ONCOMBO</Stages><Buttons>L1</Buttons>") +
                              Trigger("<Type>LSTICK</Type><Stages>ONCOMBO</Stages><Angles>400 -5</Angles>") +
                              Trigger("<Type>PEDAL</Type><Stages>ONSTART</Stages>") +
                              Trigger("<Type>BUTTON</Type><Stages>ONCOMBO</Stages><Buttons>L1 R1 CROSS "
                                      "SQUARE</Buttons>") +
                              Trigger("<Type>LSTICK</Type><Stages>ONCOMBO</Stages><StickMode>ADJUSTED</StickMode>"
                                      "<Angles>0 90 400 180</Angles>"))));
    Load(master, {config});
    const InputConfiguration* t = events->FindSet("CONFIG_T");
    ASSERT_NE(t, nullptr);
    const InputActivity* role = t->FindActivity(AiClassId::PLAYERROLE);
    const InputEventSet* group = role->FindGroup("DEFAULT");
    // The list runs from high priority to low, not in the master's order: SWITCHPLAYER is declared
    // first but ends last.
    EXPECT_EQ(Names(group), (std::vector<std::string>{"SPRINT", "SHOT", "JUMP", "SWITCHPLAYER"}));
    // Trigger contributions add up: 20 for the ONSTOP button and 10 for the stick give 30.
    EXPECT_EQ(role->FindEvent("SPRINT")->priority, 30);
    EXPECT_EQ(role->FindEvent("SWITCHPLAYER")->priority, -5);

    const InputEvent* shot = role->FindEvent("SHOT");
    // Triggers keep their file order, and these casts depend on it: two button triggers, then a
    // stick trigger. Reordering the XML above would make them invalid.
    const auto* tap = static_cast<const ButtonTrigger*>(shot->triggers);
    const auto* hold = static_cast<const ButtonTrigger*>(tap->next);
    const auto* flick = static_cast<const StickTrigger*>(hold->next);
    ASSERT_NE(flick, nullptr);
    // No StageLimit was given, so this is the default for a button tap; the hold below defaults to
    // 0.35, and the right stick's explicit 0.2 replaces its default.
    EXPECT_FLOAT_EQ(tap->stageLimit, 0.15f);
    EXPECT_EQ(tap->buttons[0], PAD_SQUARE);
    EXPECT_EQ(tap->stickMode, InputTrigger::kAdjusted);
    EXPECT_EQ(hold->mode, ButtonTrigger::kPressure);
    EXPECT_FLOAT_EQ(hold->stageLimit, 0.35f);
    EXPECT_EQ(hold->modifier, PAD_L2);
    EXPECT_EQ(flick->inputType, InputTrigger::kRightStick);
    EXPECT_FLOAT_EQ(flick->stageLimit, 0.2f);
    EXPECT_EQ(flick->stickMode, InputTrigger::kAdjusted);
    EXPECT_EQ(flick->buttonIndependent, 1);
    const auto* stick = static_cast<const StickTrigger*>(role->FindEvent("SPRINT")->triggers->next);
    // With no StickMode a stick trigger is physical, whereas the button tap above came out
    // adjusted.
    EXPECT_EQ(stick->stickMode, InputTrigger::kPhysical);
    EXPECT_FLOAT_EQ(stick->stageLimit, 0.085f);

    const InputEvent* jump = role->FindEvent("JUMP");
    // The four rejected triggers leave no nodes behind, so the list starts at the button combo,
    // the fifth in the file.
    const auto* combo = static_cast<const ButtonTrigger*>(jump->triggers);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->buttons[0], PAD_L1);
    EXPECT_EQ(combo->buttons[1], PAD_R1);
    EXPECT_EQ(combo->buttons[2], PAD_CROSS);
    const auto* angles = static_cast<const StickTrigger*>(combo->next);
    ASSERT_NE(angles, nullptr);
    EXPECT_EQ(angles->next, nullptr);
    // Of 0, 90, 400 and 180 the 400 is out of range and dropped; the rest close up, which puts 180
    // at index 2.
    EXPECT_EQ(angles->angleCount, 3);
    EXPECT_FLOAT_EQ(angles->angles[2], 180.0f);
    // The file asked for ADJUSTED, but a stick combo is made physical regardless; the plain stick
    // trigger of SHOT kept its ADJUSTED.
    EXPECT_EQ(angles->stickMode, InputTrigger::kPhysical);
}

// Malformed pieces are mixed with good ones, and the good ones must still load. The fixture's
// TearDown then also shows that the discarded pieces gave back their memory.
TEST_F(InputEventsTest, DamagedFilesLoadWhatMakesSense)
{
    std::string exclusions;
    // Repeats of one tag are not merged: each takes a slot until kMaxExclusions is reached, and
    // the rest are ignored.
    for (int i = 0; i < 40; ++i) {
        exclusions += "PRKEEPER ";
    }
    const std::string master =
        "<InputEvents>" +
        Activity("PLAYERROLE", Event("SPRINT", "<Exclusions>" + exclusions + "</Exclusions>") + "<Event/>" +
                                   Event("") + "<Group/>" + "<Group><Name>G</Name><Event>7</Event></Group>" +
                                   Event(std::string(300, 'A'))) +
        Activity("PLAYERROLE", Event("SHOT")) + "<Activity/>" + "<Activity><Name>12</Name></Activity>" +
        "</InputEvents>";
    const std::string config = Config(
        "<Activity/>" + Activity("PRKEEPER", Input("SPRINT", Trigger(kButtonStart))) +
        Activity("PLAYERROLE",
                 "<Input/>" + Input("NOSUCHEVENT", Trigger(kButtonStart)) +
                     Input("SPRINT", "<Trigger/>" + Trigger("<Type>5</Type><Stages>1</Stages>") +
                                         Trigger("<Type>BUTTON</Type><Stages>|||</Stages>") +
                                         Trigger("<Type>BUTTON</Type><Stages>ONSTART</Stages><Button>NOSUCH</Button>"
                                                 "<StageLimit>-3</StageLimit><Modifier></Modifier>") +
                                         Trigger("<Type>RSTICK</Type><Stages>ONCOMBO ONSTART</Stages>"
                                                 "<Angles>1 2 3 4 5 6 7 8</Angles><Angle>x</Angle>"))));
    Load(master, {config, config});
    // The master plus the same file twice; a repeated configuration name is not refused.
    ASSERT_EQ(events->GetConfigurationCount(), 3);
    const InputActivity* role = events->GetMaster()->FindActivity(AiClassId::PLAYERROLE);
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->next, nullptr);  // the second activity of the class is left out
    const InputEvent* sprint = role->FindEvent("SPRINT");
    ASSERT_NE(sprint, nullptr);
    EXPECT_EQ(sprint->definition->excludedCount, InputEventInfo::kMaxExclusions);
    // The second PLAYERROLE activity is not merged into the first, so its SHOT is lost with it.
    EXPECT_EQ(role->FindEvent("SHOT"), nullptr);
    const InputEvent* copy = events->FindSet("CONFIG_T")->FindActivity(AiClassId::PLAYERROLE)->FindEvent("SPRINT");
    ASSERT_NE(copy, nullptr);
    int triggers = 0;
    for (const InputTrigger* t = copy->triggers; t != nullptr; t = t->next) {
        ++triggers;
    }
    // Five triggers were given. The empty one, the one of type 5 and the one whose stages are just
    // separators are dropped, leaving the button and the stick combo.
    EXPECT_EQ(triggers, 2);
    // An unknown button name does not reject the trigger; the button falls back to CROSS.
    EXPECT_EQ(static_cast<const ButtonTrigger*>(copy->triggers)->buttons[0], PAD_CROSS);
    const auto* combo = static_cast<const StickTrigger*>(copy->triggers->next);
    // Eight angles were listed, and the count ends at the array's limit instead of running past
    // it.
    EXPECT_EQ(combo->angleCount, StickTrigger::kMaxAngles);
}

}  // namespace
