// Host stand-in for the sub-processor interface: remote procedure calls
// between the main processor (EE) and the input/output processor (IOP),
// SIF DMA, the IOP heap, module loading and the IOP reboot.
//
// The IOP is in-process. Its modules are host code registered by file name
// (kvoSifRegisterHostModule); loading a module path whose file name matches
// starts that module, which registers its RPC servers. Every other module
// load only succeeds and is recorded. Each IOP server runs its calls on its
// own IOP worker thread; an EE server (the pack call-back thread's) is served
// by the thread that calls kvoSifRpcLoop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --------------------------------------------------------------------- RPC
enum : unsigned {
    KVO_SIF_RPC_M_NOWAIT = 0x01,  // kvoSifCallRpc returns at once
};

// A server function: gets the function number, the server's receive buffer
// (holding the data sent) and the size sent; returns the reply data, of
// which the caller's receive size is copied back.
using KvoSifRpcFunc = void* (*)(int function, void* data, int size);
// Completion function of a call: called with its argument once the reply is
// in the receive buffer, under the interrupt lock (it stands for the
// console's interrupt-time completion).
using KvoSifEndFunc = void (*)(void* arg);

struct KvoSifServer;  // a registered server (opaque)

enum class KvoSifSide { Ee, Iop };

// A client binding, default-constructed before the first bind. `server` is
// non-null once the server has answered the bind; a caller may spin on it.
struct KvoSifClient {
    std::atomic<KvoSifServer*> server{nullptr};
    unsigned rpcId = 0;
    unsigned mode = 0;
    std::atomic<int> busy{0};  // a call is in progress (kvoSifCheckStatRpc)
    std::atomic<int> heldBusy{0};  // test hook: busy answers still to give
};

// Prepares the RPC layer (again after an IOP reboot). Always succeeds.
void kvoSifInitRpc(int mode);

// Binds a client to the IOP server rpcId (the EE's call). Returns 0; the
// client's server stays null while no such server is registered (callers
// bind again until it answers). -1 for a null client.
int kvoSifBindRpc(KvoSifClient* client, unsigned rpcId, unsigned mode);
// The same from IOP module code, binding to an EE server.
int kvoIopSifBindRpc(KvoSifClient* client, unsigned rpcId, unsigned mode);

// Calls a server function: the send data is copied into the server's receive
// buffer, the server function runs on the server's thread, receiveSize bytes
// of its reply are copied to receive, then end(endArg) runs. Waits unless
// mode has KVO_SIF_RPC_M_NOWAIT. Returns 0, or -1 when unbound, -2 while the
// previous call of this client is still in progress, -3 when sendSize is
// negative or larger than the server's receive buffer.
int kvoSifCallRpc(KvoSifClient* client, int function, unsigned mode, const void* send,
                  int sendSize, void* receive, int receiveSize, KvoSifEndFunc end = nullptr,
                  void* endArg = nullptr);
// 1 while the client's last call is in progress, else 0.
int kvoSifCheckStatRpc(KvoSifClient* client);
// Test hook: the client's next n status checks answer busy (1) whatever the
// channel does.
void kvoSifHoldBusy(KvoSifClient* client, int n);

// Registers a server with a receive buffer of bufferSize bytes (the caller's
// memory; it must outlive the server). Returns null when the id is already
// taken on that side or the arguments are bad.
KvoSifServer* kvoSifRegisterRpc(KvoSifSide side, unsigned rpcId, KvoSifRpcFunc func, void* buffer,
                                std::size_t bufferSize);
// Serves a registered server's calls on the calling thread until the server
// is removed (or the IOP reboots, for an IOP server).
void kvoSifRpcLoop(KvoSifServer* server);
// Registers an IOP server and serves it on a new IOP worker thread of the
// given priority (the usual way for a host IOP module).
KvoSifServer* kvoIopStartRpcServer(unsigned rpcId, KvoSifRpcFunc func, void* buffer,
                                   std::size_t bufferSize, int priority = 40,
                                   const char* name = "iop rpc");
// Registers an IOP server whose calls run on the caller's thread inside
// kvoSifCallRpc, in either mode: the reply and its completion function are
// done when the call returns. For a module whose work is paced by the
// vertical blank rather than by its own thread.
KvoSifServer* kvoIopStartInlineRpcServer(unsigned rpcId, KvoSifRpcFunc func, void* buffer,
                                         std::size_t bufferSize);
// Unregisters a server; its loop ends after the call it is running.
void kvoSifRemoveRpc(KvoSifServer* server);

// ----------------------------------------------------------------- SIF DMA
struct KvoSifDmaTransfer {
    const void* src;
    void* dest;
    int size;
    int attr;
};
// Copies every transfer at once. Returns a transfer id (> 0), 0 on bad input.
unsigned kvoSifSetDma(const KvoSifDmaTransfer* transfers, int count);
// Negative once the transfer is done (always, here).
int kvoSifDmaStat(unsigned id);

// ---------------------------------------------------------------- IOP heap
// The IOP's memory is one arena (2 MiB unless set); allocations are 64-byte
// aligned. An IOP address is a 32-bit offset into it (never 0), which is what
// travels in RPC messages; kvoIopPointer turns it back.
void kvoSifSetIopHeapSize(std::size_t bytes);  // takes effect at the next init
int kvoSifInitIopHeap();                        // 0
void* kvoSifAllocIopHeap(std::size_t size);     // null when it does not fit
int kvoSifFreeIopHeap(void* block);             // 0, or -1 for an unknown block
// The bytes of the arena no block holds (the whole size before the first
// allocation).
std::size_t kvoSifQueryTotalFreeIopHeap();
std::uint32_t kvoIopAddress(const void* p);     // 0 for memory outside the heap
void* kvoIopPointer(std::uint32_t address);     // null for an address outside it

// ------------------------------------------------------ modules and reboot
// Starts a host IOP module: gets the argument block; a negative result fails
// the load.
using KvoIopModuleStart = int (*)(int argLength, const char* args);
// Registers a host module under its file name ("PACKFS.IRX"; matched without
// regard to case and without the ";1" version). Call from the start-up list.
void kvoSifRegisterHostModule(const char* fileName, KvoIopModuleStart start);

// Loads an IOP module. Returns a module id (>= 0) or a negative value when
// the attempt failed (a failure hook, or a host module's start failing). A
// host module is started once per IOP boot; loading it again returns its id.
int kvoSifLoadModule(const char* path, int argLength, const char* args);
// Reboots the IOP with a replacement image: every IOP server is removed and
// every host module must be loaded again. Returns 1 when accepted, 0 not.
int kvoSifRebootIop(const char* imagePath);
// 1 once the IOP has restarted (at once, here).
int kvoSifSyncIop();

struct KvoIopLogEntry {
    enum Kind { Load, Reboot } kind;
    std::string path;
    std::vector<std::uint8_t> args;  // the argument block, byte for byte
    bool succeeded;
};
// Every load and reboot attempt in order, failed ones included.
std::vector<KvoIopLogEntry> kvoIopLog();
void kvoIopClearLog();
// Test hook: the next n load or reboot attempts fail.
void kvoIopFailNextAttempts(int n);
