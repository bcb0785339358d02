// Text conversions of the generator: the settings are UTF-8, the name tables
// UTF-16, the XML files plain ASCII.
#pragma once

#include <string>

namespace Utf {
// UTF-8 to UTF-16 (characters of the basic plane; others become '?').
std::u16string ToUtf16(const std::string& utf8);
// UTF-16 to UTF-8.
std::string ToUtf8(const std::u16string& s);
// Upper-case ASCII letters and digits with '_' for anything else; accented
// Latin letters lose their accents first. Used for file-name tags.
std::string AsciiTag(const std::u16string& s);
}  // namespace Utf
