#include "foundation/CrashScreen.h"

#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"

#include <cstdlib>

const int ExceptionHandlerEnabled = 0;

void InstallExceptionHandlers(int, int, int) {
    // The handlers and their diagnostic screen exist only behind the setting.
    if (!ExceptionHandlerEnabled) kvoPrintf("Exception Handler not enabled\n");
}

void ReportOutOfMemory(std::size_t size, std::size_t alignment) {
    kvoPrintf("OUT OF MEMORY: %zu bytes (alignment %zu) could not be allocated\n", size, alignment);
    const CMemPool& heap = CMemPoolGlobal::globalHeap;
    if (heap.IsReady()) {
        CMemPool::Statistics s = heap.GetStatistics();
        kvoPrintf("OUT OF MEMORY: heap %s: %u of %u bytes free in %u blocks, %u blocks allocated\n",
                  heap.GetName() ? heap.GetName() : "", s.freeBytes, s.regionBytes, s.freeBlocks,
                  s.allocatedBlocks);
    }
    std::abort();
}
