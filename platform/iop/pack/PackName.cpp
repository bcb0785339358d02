/*
 * Folds a name's characters first, then takes off device names and last the root prefixes, because
 * these match only a name already in that form.
 */
#include "platform/iop/pack/PackName.h"

#include <cstring>

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

void StripPrefix(std::string& n, std::string_view prefix) {
    if (prefix.empty()) return;
    // The prefix may end in a backslash or not. The name has to end there or go on with a
    // backslash, so the prefix "data" turns "data\x" into "x" but leaves "database" alone.
    std::size_t bare = prefix.back() == '\\' ? prefix.size() - 1 : prefix.size();
    if (n.compare(0, bare, prefix.data(), bare) != 0) return;
    if (n.size() == bare) n.clear();
    else if (n[bare] == '\\') n.erase(0, bare + 1);
}

}  // namespace

std::string PackNormalisePrefix(std::string_view prefix) {
    std::string p;
    for (char c : prefix) p += c == '/' ? '\\' : Lower(c);
    return p;
}

std::string PackNormaliseName(std::string_view name, std::string_view prefix0, std::string_view prefix1) {
    std::string n;
    for (char c : name) {
        char l = c == '/' ? '\\' : Lower(c);
        if (l == '\\' && !n.empty() && n.back() == '\\') continue;
        n += l;
    }
    for (const char* device : {"host0:", "cdrom0:", "host:", "cdrom:"})
        if (n.compare(0, std::strlen(device), device) == 0) n.erase(0, std::strlen(device));
    std::size_t b = n.find_first_not_of('\\');
    n.erase(0, b == std::string::npos ? n.size() : b);
    while (!n.empty() && n.back() == '\\') n.pop_back();
    StripPrefix(n, prefix0);
    StripPrefix(n, prefix1);
    return n;
}
