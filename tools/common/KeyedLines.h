// The line reader of the tools' text descriptions: "#" starts a comment,
// blank lines are skipped, and every other line is handed to the handler as
// "file:line" (for messages), its first word and a stream of the words after
// it. The handler answers false to stop the read.
#pragma once

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

enum class KeyedLinesResult { kDone, kUnreadable, kStopped };

template <class Handler>
KeyedLinesResult ReadKeyedLines(const std::string& path, Handler&& handle)
{
    std::ifstream in(path);
    if (!in) {
        return KeyedLinesResult::kUnreadable;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) {
            continue;
        }
        if (!handle(path + ":" + std::to_string(lineNo), key, words)) {
            return KeyedLinesResult::kStopped;
        }
    }
    return KeyedLinesResult::kDone;
}
