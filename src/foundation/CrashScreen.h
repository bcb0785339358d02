// The crash screen: the processor's exception handlers. The setting is off
// in this program, so installing only reports that it is disabled.
#pragma once

#include <cstddef>

extern const int ExceptionHandlerEnabled;

void InstallExceptionHandlers(int width, int height, int pixelFormat);

// Stops the program when an allocation that has no failure path (operator
// new) cannot be served: reports the request and the global heap's state on
// the debug channel, then aborts. Allocates nothing.
[[noreturn]] void ReportOutOfMemory(std::size_t size, std::size_t alignment);
