int GameMain(int, char**) { return 0; }
