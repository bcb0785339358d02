/*
 * Rewrites a path in successive passes over one string until differently written names compare
 * equal.
 */
#include "foundation/PathString.h"

template <>
GameString PathString<0>::Normalise(const GameString& name) {
    GameString s = name;
    for (char& c : s)
        if (c == '\\') c = '/';
    // Doubled slashes must go before the ".." pass: "A//../B" becomes "A/../B" and then "B", where
    // an empty step would have been removed instead of A.
    for (std::size_t at; (at = s.find("//")) != GameString::npos;) s.erase(at, 1);
    for (std::size_t at; (at = s.find("/./")) != GameString::npos;) s.erase(at, 2);
    for (std::size_t at; (at = s.find("/../")) != GameString::npos;) {
        std::size_t q = at == 0 ? GameString::npos : s.rfind('/', at - 1);
        std::size_t from = q == GameString::npos ? 0 : q;
        s = GameString(s, 0, from) + '/' + GameString(s, at + 4);
    }
    std::size_t b = s.find_first_not_of('/');
    if (b == GameString::npos) return GameString();
    s.erase(0, b);
    while (!s.empty() && s.back() == '/') s.pop_back();
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}
