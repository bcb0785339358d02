// Writes a tool's output file, leaving it untouched (its time too) when it
// already holds the same bytes: the build then sees nothing new downstream,
// and the packs that take the file are not made again.
#pragma once

#include <cstddef>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

inline bool WriteOutputFile(const std::string& path, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            const std::vector<char> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old.size() == size && std::equal(old.begin(), old.end(), bytes)) {
                return true;
            }
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return out && out.write(bytes, static_cast<std::streamsize>(size)) && out.flush();
}
