// The menu script reader: the commands it takes and the lines it refuses.
#include "app/MenuScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MenuScriptReader, ReadsEveryCommand) {
    const std::string text =
        "# a whole run\n"
        "wait MainMenu|PadMenu 20\n"
        "choose #2088\n"
        "set Half length = 1\n"
        "expect Kits = Automatic  # trailing comment\n"
        "side 1 away\n"
        "accept\n"
        "back 2\n"
        "press 0 CROSS START 5\n"
        "skip 0 on\n"
        "frames 100\n"
        "end\n";
    std::vector<MenuScript::Command> commands;
    std::string error;
    ASSERT_TRUE(MenuScript::Parse(text, &commands, &error)) << error;
    ASSERT_EQ(commands.size(), 11u);
    EXPECT_EQ(commands[0].names, (std::vector<std::string>{"MainMenu", "PadMenu"}));
    EXPECT_EQ(commands[0].number, 20);
    EXPECT_EQ(commands[0].line, 2);
    // A # that starts the title stays part of it, while the one after "Automatic" below begins a
    // comment and is dropped together with the blanks before it.
    EXPECT_EQ(commands[1].title, "#2088");
    EXPECT_EQ(commands[2].title, "Half length");
    EXPECT_EQ(commands[2].value, "1");
    EXPECT_EQ(commands[3].value, "Automatic");
    EXPECT_EQ(commands[4].pad, 1);
    // The side word is kept as a number, and away reads as 2.
    EXPECT_EQ(commands[4].number, 2);
    EXPECT_EQ(commands[6].pad, 2);
    // Buttons named on one press are held together, so their bits are joined: CROSS 0x0040 | START
    // 0x0800 = 0x0840. The number after the last name is the count of frames.
    EXPECT_EQ(commands[7].buttons, 0x0840u);
    EXPECT_EQ(commands[7].number, 5);
    EXPECT_TRUE(commands[8].on);
    EXPECT_EQ(commands[10].kind, MenuScript::Command::kEnd);
    // A wait without a limit takes 1000 frames; press without one holds one.
    commands.clear();
    ASSERT_TRUE(MenuScript::Parse("wait MainMenu\npress 3 L1\npause 2\n", &commands, &error));
    EXPECT_EQ(commands[0].number, 1000);
    EXPECT_EQ(commands[1].number, 1);
    EXPECT_EQ(commands[2].kind, MenuScript::Command::kPause);
    EXPECT_EQ(commands[2].pad, 2);
    // type keeps its text, blanks inside it too.
    commands.clear();
    ASSERT_TRUE(MenuScript::Parse("type Robin 7\n", &commands, &error)) << error;
    EXPECT_EQ(commands[0].kind, MenuScript::Command::kType);
    EXPECT_EQ(commands[0].title, "Robin 7");
    commands.clear();
    ASSERT_TRUE(MenuScript::Parse("pull\nplug\n", &commands, &error)) << error;
    EXPECT_EQ(commands[0].kind, MenuScript::Command::kPull);
    EXPECT_EQ(commands[1].kind, MenuScript::Command::kPlug);
}

TEST(MenuScriptReader, RefusesBadLinesWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"jump\n", "line 1: \"jump\" is no command"},
        {"\nwait\n", "line 2: wait NAME[|NAME] [FRAMES]"},
        {"wait A||B\n", "line 1: an empty screen name"},
        {"wait MainMenu soon\n", "line 1: \"soon\" is no frame count"},
        {"set Kits\n", "line 1: set TITLE = VALUE"},
        {"side 8 home\n", "line 1: side PAD home|away|centre"},
        {"side 0 left\n", "line 1: \"left\" is not home, away or centre"},
        {"press 0 JUMP\n", "line 1: \"JUMP\" is no button"},
        {"press 0 CROSS 0\n", "line 1: a button is held at least one frame"},
        {"skip 0 maybe\n", "line 1: skip PAD on|off"},
        {"frames -1\n", "line 1: frames N"},
        {"end now\n", "line 1: end takes nothing"},
        {"accept 9\n", "line 1: accept [PAD]"},
        {"pause\n", "line 1: pause PAD"},
        {"pause 8\n", "line 1: pause PAD"},
        {"type O'Neill\n", "line 1: \"'\" cannot be typed"},
        {"pull 1\n", "line 1: pull takes nothing"},
    };
    for (const Case& c : cases) {
        std::vector<MenuScript::Command> commands;
        std::string error;
        EXPECT_FALSE(MenuScript::Parse(c.text, &commands, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
