// The pack module of the in-process IOP (PACKFS.IRX): serves the game's
// queued pack reads on an IOP worker thread.
//
// Reads by position come from the main pack at position x 2,048 bytes; a
// read by name reads the main pack itself (its name, or an empty one) or a
// file of the main pack found in its directory. The data reaches the
// destination in steps, and the status record's result word rises with each
// step, so that a reader of the destination can start on what has arrived.
// The last (size mod 64) bytes travel in the status record's tail. After
// every read the module tells the main processor's pack server that reads
// have finished.
#pragma once

#include <cstdint>

// Registers the module under "PACKFS.IRX", so that loading that module path
// starts it. Call once from the start-up list.
void IopPackModuleRegister();

// ------------------------------------------------------------- test hooks
// Bytes per step of a read (default 16 KiB; 0 restores the default).
void IopPackSetTransferStep(std::uint32_t bytes);
// Called on the IOP worker before each step's bytes are published in the
// result word, with the value it is about to take and the read's size.
using IopPackStepHook = void (*)(std::uint32_t arrived, std::uint32_t size, void* user);
void IopPackSetStepHook(IopPackStepHook hook, void* user);
// The next count reads deliver their data with one byte changed.
void IopPackCorruptNextReads(int count);
// The next count reads fail with the given status (-2, -3 or -4).
void IopPackFailNextReads(int count, std::int32_t status);
// While held, queued reads wait and stay pending.
void IopPackHoldReads(bool hold);
// Sends disc event 1 to 5 to the main processor's pack server.
void IopPackRaiseDiscEvent(int event);
// Reads served since the module started (failed ones included).
int IopPackReadCount();
// The paths the module was given (functions 3 and 4).
const char* IopPackMainPackPath();
const char* IopPackIopPackPath();

// Another IOP module's access to a file of the IOP pack (the stream module
// reads sound data this way): finds name in the IOP pack's directory.
// Returns false when there is no IOP pack or no such file.
bool IopPackFindInIopPack(const char* name, std::uint64_t* offset, std::uint32_t* size);
// Reads bytes of the IOP pack; returns the count read, or -1.
long IopPackReadIopPack(std::uint64_t offset, void* buffer, std::uint32_t size);
