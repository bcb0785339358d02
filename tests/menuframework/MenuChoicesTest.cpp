// Menu variables, selection entries and sliders: bounded and cyclic steps,
// filters, floats, the value texts, slider steps and the stat slider's
// budget.
#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "menuframework/Menu.h"
#include "menuframework/MenuVariable.h"
#include "menuframework/SelectionItem.h"
#include "support/DebugCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Returns the types of the sounds waiting in the shared manager and empties it, so each call
// reports just what came since the one before. Tests also call it only to discard earlier sounds.
std::vector<int> ChoiceSounds() {
    std::vector<int> sounds;
    for (MenuAnim* a : Menu::mStaticAnimManager.Animations())
        if (auto* s = dynamic_cast<MenuSFXAnim*>(a)) sounds.push_back(s->m_Type);
    Menu::mStaticAnimManager.KillAll();
    return sounds;
}

// Binds a new variable to the caller's own storage, so a test can read each result straight from
// target. The storage has to match the type passed and outlive the variable.
template <class V = MenuVariable>
std::unique_ptr<V> Over(MenuVariable::Type type, void* target, long min, long max, bool (*filter)(long) = nullptr) {
    auto v = std::make_unique<V>();
    v->Bind(type, target, min, max, filter);
    return v;
}

bool EvenOnly(long v) { return v % 2 == 0; }
bool Nothing(long) { return false; }

TEST(MenuVariable, BoundedAndCyclicSteps) {
    std::int8_t s8 = 10;
    auto bounded = Over(MenuVariable::kS8, &s8, 0, 10);
    EXPECT_FALSE(bounded->Increment(1));
    EXPECT_EQ(s8, 10);
    auto cyclic = Over<CyclicMenuVariable>(MenuVariable::kS8, &s8, 0, 10);
    EXPECT_TRUE(cyclic->Increment(1));
    EXPECT_EQ(s8, 0);
    // No wrap through the type's own limits: 120 + 10 is compared as 130.
    s8 = 120;
    auto wide = Over(MenuVariable::kS8, &s8, 0, 127);
    EXPECT_FALSE(wide->Increment(10));
    EXPECT_EQ(s8, 120);

    std::uint16_t u16 = 3;
    auto u = Over<CyclicMenuVariable>(MenuVariable::kU16, &u16, 3, 7);
    // 3 - 2 falls below the minimum and lands on the maximum itself; the size of the overshoot is
    // not carried over.
    EXPECT_TRUE(u->Decrement(2));
    EXPECT_EQ(u16, 7);
    // Unsigned bounds compare as unsigned: 0xFFFFFFFF is above 5.
    std::uint32_t u32 = 1;
    // Where long has 32 bits this bound is -1, and a signed comparison would refuse every value
    // above it.
    auto big = Over(MenuVariable::kU32, &u32, 0, long(0xFFFFFFFFu));
    EXPECT_TRUE(big->Set(long(0xFFFFFFF0u)));
    long got = 0;
    big->Get(&got);
    EXPECT_EQ(got, long(0xFFFFFFF0u));

    std::uint32_t flag = 1;
    // A bool ignores the bounds it is bound with: 0 and 0 still let it step between 0 and 1, and
    // HasRange is true.
    auto b = Over(MenuVariable::kBool, &flag, 0, 0);
    EXPECT_FALSE(b->StepUp());
    EXPECT_TRUE(b->StepDown());
    EXPECT_EQ(flag, 0u);
    flag = 1;
    auto cb = Over<CyclicMenuVariable>(MenuVariable::kBool, &flag, 0, 0);
    cb->Next();
    EXPECT_EQ(flag, 0u);
    EXPECT_TRUE(cb->HasRange());

    std::int32_t i = 4;
    auto set = Over(MenuVariable::kS32, &i, 0, 5);
    // Values outside the bounds are refused, not clamped, while the maximum itself is allowed.
    EXPECT_FALSE(set->Set(6));
    EXPECT_FALSE(set->Set(-1));
    EXPECT_EQ(i, 4);
    EXPECT_TRUE(set->Set(5));
    EXPECT_EQ(i, 5);
}

TEST(MenuVariable, FiltersSkipAndRestore) {
    std::int32_t v = 0;
    auto even = Over(MenuVariable::kS32, &v, 0, 7, &EvenOnly);
    // The filter rejects 1, so a single Next goes on to 2.
    even->Next();
    EXPECT_EQ(v, 2);
    v = 6;
    even->Next();  // nothing allowed above 6: the old value comes back
    EXPECT_EQ(v, 6);
    auto cyclicEven = Over<CyclicMenuVariable>(MenuVariable::kS32, &v, 0, 7, &EvenOnly);
    // 7 is rejected, and the search wraps round to 0.
    cyclicEven->Next();
    EXPECT_EQ(v, 0);
    // Going down from 0 wraps to 7, which is rejected, and ends on 6.
    cyclicEven->Previous();
    EXPECT_EQ(v, 6);
    // A filter that allows nothing: one turn at most, then the value stays.
    v = 3;
    auto none = Over<CyclicMenuVariable>(MenuVariable::kS32, &v, 0, 7, &Nothing);
    none->Next();
    EXPECT_EQ(v, 3);
    none->Previous();
    EXPECT_EQ(v, 3);
    // The first available value: the minimum when allowed, else the next.
    auto odd = Over(MenuVariable::kS32, &v, 0, 7, [](long x) { return x % 2 == 1; });
    odd->SetToFirstAvailableValue();
    EXPECT_EQ(v, 1);
    // The value was 1 and ends at the minimum although the filter rejects that too, unlike Next
    // and Previous, which restore the old value.
    auto never = Over(MenuVariable::kS32, &v, 0, 7, &Nothing);
    never->SetToFirstAvailableValue();
    EXPECT_EQ(v, 0);
}

TEST(MenuVariable, FloatsStepByTheirOwnBounds) {
    float f = 0.95f;
    MenuVariable bounded;
    bounded.BindFloat(&f, 0.0f, 1.0f);
    // 0.95 + 0.1 passes 1.0, so the step is refused whole and not cut short at the bound.
    EXPECT_FALSE(bounded.IncrementFloat(0.1f));
    EXPECT_FLOAT_EQ(f, 0.95f);
    EXPECT_TRUE(bounded.DecrementFloat(0.5f));
    EXPECT_FLOAT_EQ(f, 0.45f);
    EXPECT_FALSE(bounded.Set(1));  // floats are not set as integers
    // Get has no integer to give for a float and leaves the caller's value alone, so a caller has
    // to initialise it.
    long untouched = 77;
    bounded.Get(&untouched);
    EXPECT_EQ(untouched, 77);
    CyclicMenuVariable cyclic;
    cyclic.BindFloat(&f, 0.0f, 1.0f);
    f = 0.95f;
    EXPECT_TRUE(cyclic.IncrementFloat(0.1f));
    EXPECT_FLOAT_EQ(f, 0.0f);
    EXPECT_TRUE(cyclic.DecrementFloat(0.1f));
    EXPECT_FLOAT_EQ(f, 1.0f);
    float lo = 0, hi = 0;
    cyclic.GetMinimumFloat(&lo);
    cyclic.GetMaximumFloat(&hi);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 1.0f);
}

// A menu holding one entry under the cursor, driven by one pad.
class ChoiceMenu : public ::testing::Test {
protected:
    void SetUp() override {
        pads.m_Devices[0] = &pad;
        menu = std::make_unique<Menu>(1307, &control, &TrueFunc, nullptr);
    }
    // The sounds wait in a static manager that outlives the fixture, so they are cleared here to
    // keep them out of the next test.
    void TearDown() override {
        Menu::ReleaseAll();
        menu.reset();
        Menu::mStaticAnimManager.KillAll();
    }
    // Plays one frame of input for one entry. A key counts as newly pressed by comparison with the
    // frame before, so tests put a frame with no buttons between two presses of the same key.
    void Press(MenuItem& item, std::uint16_t buttons) {
        pad.BeginFrame();
        pad.m_Buttons = buttons;
        pad.UpdateHoldCounters();
        item.Execute(pads);
    }
    LocalPadDevice pad;
    ControllerTable pads;
    MenuItemControl control;
    std::unique_ptr<Menu> menu;
    testsupport::DebugCapture debug;
};

TEST_F(ChoiceMenu, SelectionStepsAndItsSounds) {
    std::int32_t value = 0;
    // The value table may be text ids or strings; the cast says which kind of null pointer is
    // meant.
    auto* item = new SelectionItem(1307, &control, &TrueFunc,
                                   Over(MenuVariable::kS32, &value, 0, 2).release(), static_cast<const TextID*>(nullptr));
    menu->AddItem(item);
    ChoiceSounds();
    Press(*item, 0x2000);  // right
    EXPECT_EQ(value, 1);
    EXPECT_EQ(ChoiceSounds(), std::vector<int>{2});
    Press(*item, 0);
    Press(*item, 0x2000);
    Press(*item, 0);
    Press(*item, 0x2000);  // at its end: the value stays, the step still sounds
    EXPECT_EQ(value, 2);
    EXPECT_EQ(ChoiceSounds(), (std::vector<int>{2, 2}));
    Press(*item, 0);
    Press(*item, 0x8000);  // left
    EXPECT_EQ(value, 1);
    EXPECT_NE(debug.text.find("Menu: value 1307 item 0 1"), std::string::npos) << debug.text;
    // No range: left and right are refused.
    std::int32_t fixed = 0;
    SelectionItem still(1307, &control, &TrueFunc, Over(MenuVariable::kS32, &fixed, 0, 0).release(),
                        static_cast<const TextID*>(nullptr));
    // This entry lives on the stack, so it is only linked to the menu, not added, and is unlinked
    // again before it goes out of scope.
    still.SetParent(menu.get());
    ChoiceSounds();
    // The last frame held left, so right is a new press here without a released frame.
    Press(still, 0x2000);
    EXPECT_EQ(ChoiceSounds(), std::vector<int>{3});
    // Not available: select and the arrows are refused.
    SelectionItem off(1307, &control, &FalseFunc, Over(MenuVariable::kS32, &fixed, 0, 3).release(),
                      static_cast<const TextID*>(nullptr));
    off.SetParent(menu.get());
    // Right is still down from the entry before and has to be released first.
    Press(off, 0);
    Press(off, 0x2000);
    EXPECT_EQ(fixed, 0);
    EXPECT_EQ(ChoiceSounds(), std::vector<int>{3});
    still.ClearParent();
    off.ClearParent();
}

TEST_F(ChoiceMenu, ValueTextsFromTablesNumbersAndSuffix) {
    std::int32_t value = 1;
    static const TextID kTexts[] = {336, 335};
    UnicodeString strings[2];
    strings[0].BuildFromAsciiString("left");
    strings[1].BuildFromAsciiString("right");
    SelectionItem both(1307, &control, &TrueFunc, Over(MenuVariable::kS32, &value, 0, 1).release(), strings);
    both.valueTexts = kTexts;
    both.Update();
    // Value 1 picks the second entry, which is "right" here and text 335 in the table below.
    EXPECT_EQ(both.GetValueString().m_Text, strings[1]);  // the strings win over the texts
    SelectionItem texts(1307, &control, &TrueFunc, Over(MenuVariable::kS32, &value, 0, 1).release(), kTexts);
    texts.Update();
    EXPECT_EQ(texts.GetValueString().m_Text, GetText(335));
    std::int32_t n = 0;
    SelectionItem number(1307, &control, &TrueFunc, Over(MenuVariable::kS32, &n, 0, 9).release(),
                         static_cast<const TextID*>(nullptr));
    // With this set, 0 is shown as a text of its own; other values stay numbers.
    number.zeroText = 1;
    number.Update();
    EXPECT_EQ(number.GetValueString().m_Text, GetText(364));
    n = 5;
    // The suffix has no space of its own; the entry puts one between number and suffix.
    number.suffix.BuildFromAsciiString("mins");
    number.Update();
    UnicodeString expected;
    expected.BuildFromAsciiString("5 mins");
    EXPECT_EQ(number.GetValueString().m_Text, expected);
    // A variable that reaches its type's largest value measures the shown value only.
    std::uint8_t u8 = 7;
    SelectionItem full(1307, &control, &TrueFunc, Over(MenuVariable::kU8, &u8, 0, 255).release(),
                       static_cast<const TextID*>(nullptr));
    full.Update();
    EXPECT_FLOAT_EQ(full.RightWidth(), full.GetValueString().Width());
}

TEST_F(ChoiceMenu, SlidersStepClampAndKeepTheirBudget) {
    std::int32_t value = 5;
    // The last argument is the step: 5 + 3 = 8.
    auto* slider = new Slider(1307, &control, &TrueFunc, Over(MenuVariable::kS32, &value, 0, 10).release(), 3);
    menu->AddItem(slider);
    ChoiceSounds();
    Press(*slider, 0x2000);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(ChoiceSounds(), std::vector<int>{2});
    Press(*slider, 0);
    // This differs from a selection entry, which sounds even when its value stays at the end.
    Press(*slider, 0x2000);  // 11 would pass the maximum: refused, no sound
    EXPECT_EQ(value, 8);
    EXPECT_TRUE(ChoiceSounds().empty());
    // Both keys in one frame: the increment (refused), then the decrement;
    // the sound follows the decrement.
    Press(*slider, 0xA000);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(ChoiceSounds(), std::vector<int>{2});
    float f = 0.95f;
    // FloatStep marks the step as a float one. The variable is attached afterwards, since Over
    // binds integers only.
    auto* floats = new Slider(1307, &control, &TrueFunc, nullptr, Slider::FloatStep(0.1f));
    floats->variable = new MenuVariable;
    floats->variable->BindFloat(&f, 0.0f, 1.0f);
    menu->AddItem(floats);
    // Both keys were down in the last frame, so they are released before the next press.
    Press(*floats, 0);
    Press(*floats, 0x2000);
    EXPECT_FLOAT_EQ(f, 0.95f);
    EXPECT_TRUE(ChoiceSounds().empty());
    Press(*floats, 0);
    Press(*floats, 0x8000);
    EXPECT_NEAR(f, 0.85f, 1e-6);

    // The stat slider: a step past the budget is undone with sound 3.
    static int s_Remaining = 0;
    static std::int32_t* s_Skill = nullptr;
    std::int32_t skill = 50;
    s_Skill = &skill;
    StatSlider::ms_pRemainingSkill = &s_Remaining;
    // The budget is 55 points: at 53 there are 2 left, and the step to 56 would leave -1.
    StatSlider::ms_CalcSkillRemaining = [] { s_Remaining = 55 - *s_Skill; };
    auto* stat = new StatSlider(1307, &control, &TrueFunc, Over(MenuVariable::kS32, &skill, 0, 99).release(), 3);
    menu->AddItem(stat);
    ChoiceSounds();
    Press(*stat, 0);
    Press(*stat, 0x2000);
    EXPECT_EQ(skill, 53);
    EXPECT_EQ(ChoiceSounds(), std::vector<int>{2});
    Press(*stat, 0);
    Press(*stat, 0x2000);  // 56 leaves -1 points: undone
    EXPECT_EQ(skill, 53);
    // The remainder is worked out again after the undo; otherwise it would still be -1.
    EXPECT_EQ(s_Remaining, 2);
    // The step sounds first and the refusal follows, so an undone step leaves both.
    EXPECT_EQ(ChoiceSounds(), (std::vector<int>{2, 3}));
    // The hooks are static and the function reads skill, a local of this test, so they must not
    // stay set after it ends.
    StatSlider::ms_pRemainingSkill = nullptr;
    StatSlider::ms_CalcSkillRemaining = nullptr;
}

}  // namespace
