// A game text table for the career's tests: the given texts, every other
// one empty, installed as the game's table.
#pragma once

#include "foundation/TextSystem.h"

#include <map>
#include <string>
#include <vector>

namespace careertest {

inline void InstallTexts(const std::map<int, std::string>& texts) {
    // The table refers into its file, which stays for the whole run.
    static std::vector<char> s_Bytes;
    s_Bytes.clear();
    auto put = [](unsigned u) {
        s_Bytes.push_back(char(u & 0xff));
        s_Bytes.push_back(char(u >> 8));
    };
    for (int k = 0; k < kNumGameTexts; ++k) {
        const auto it = texts.find(k);
        if (it != texts.end())
            for (char c : it->second) put(static_cast<unsigned char>(c));
        put(0);
    }
    put('#');
    put(0);
    InitialiseTextSystem(TEXT_SYSTEM_TABLE, s_Bytes.data(), s_Bytes.size());
}

}  // namespace careertest
