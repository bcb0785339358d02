// Canonical resource names: forward slashes only, no empty, "." or ".."
// steps, no leading or trailing slash, upper case. Resource managers key
// their objects by them, so that differently written names of one file meet
// ("Textures\Kits\..\Balls\Ball.pim" is "TEXTURES/BALLS/BALL.PIM").
#pragma once

#include "foundation/SmallBlockAllocator.h"

#include <string>

// The program's string type: its storage comes from the small-block
// allocator.
using GameString = std::basic_string<char, std::char_traits<char>, SmallBlockAllocTemplate<char>>;

template <int N>
class PathString : public GameString {
public:
    PathString() = default;
    // The canonical form of text (null gives the empty name).
    explicit PathString(const char* text) : GameString(Normalise(GameString(text ? text : ""))) {}
    static GameString Normalise(const GameString& name);
};

template <>
GameString PathString<0>::Normalise(const GameString& name);
