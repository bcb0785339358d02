// The game's entry point. The console's start-up and main loop live in
// app/Main.cpp; this only hands the host command line to it.
int GameMain(int argc, char** argv);

int main(int argc, char** argv) { return GameMain(argc, argv); }
