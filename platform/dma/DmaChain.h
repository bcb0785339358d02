// The walk of a source chain, shared by the DMA channels and the chain
// printer: tag by tag, following CNT/NEXT/REF/REFS/CALL/RET/END/REFE with
// two levels of CALL, checking every address.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct DmaChainStep {
    std::uint32_t tagAddress;
    std::uint64_t tagLow;   // the tag proper
    std::uint64_t tagHigh;  // its upper half (two VIF codes with TTE)
    int id;
    std::uint32_t qwc;
    std::uint32_t dataAddress;
    const std::uint8_t* data;  // qwc quadwords
};

// Calls step for each tag. Returns "" at the chain's end, or the reason it
// stopped, with the failing tag in *failed. step returns false to stop
// (its message in *error). irqEnds: an IRQ bit ends the chain (TIE).
std::string DmaWalkChain(std::uint32_t tadr, bool irqEnds,
                         const std::function<bool(const DmaChainStep&, std::string* error)>& step,
                         DmaChainStep* failed);
