// The stream module of the in-process IOP (STREAM.IRX). It streams sound
// data from the IOP's own pack file for the sound driver, through the pack
// module's access to that pack (IopPackFindInIopPack, IopPackReadIopPack).
// Starting it prepares nothing else: its callers come with the sound driver.
#pragma once

// Registers the module under "STREAM.IRX". Call once from the start-up list.
void IopStreamModuleRegister();
// True once the module has been started.
bool IopStreamModuleStarted();
