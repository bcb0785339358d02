// A debug sink that drops everything: benchmarks whose set-up prints.
#pragma once

#include <cstddef>

inline void QuietDebugSink(const char*, std::size_t, void*) {}
