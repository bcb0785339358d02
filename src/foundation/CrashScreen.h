// The crash screen: the processor's exception handlers. The setting is off
// in this program, so installing only reports that it is disabled.
#pragma once

extern const int ExceptionHandlerEnabled;

void InstallExceptionHandlers(int width, int height, int pixelFormat);
