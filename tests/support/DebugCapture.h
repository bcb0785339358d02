// Catches what the program prints on the debug channel while it lives, so
// a test can read it back.
#pragma once

#include "platform/kernel/Kernel.h"

#include <string>

namespace testsupport {

struct DebugCapture {
    std::string text;
    KvoDebugSink previous;
    DebugCapture() { previous = kvoSetDebugSink(&DebugCapture::Sink, this); }
    ~DebugCapture() { kvoSetDebugSink(previous, nullptr); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;
    static void Sink(const char* t, std::size_t n, void* user) { static_cast<DebugCapture*>(user)->text.append(t, n); }
};

}  // namespace testsupport
