// The game's entry point. The console's start-up and main loop live in
// app/Main.cpp; this installs the host window (the game is the one program
// that links the window library) and hands the host command line over.
#include "platform/window/SdlWindow.h"

int GameMain(int argc, char** argv);

int main(int argc, char** argv) {
    InstallSdlHostWindow();
    return GameMain(argc, argv);
}
