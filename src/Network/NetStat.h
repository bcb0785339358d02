// The transport's connection statistics: once a second the kit's latency is
// asked, and at the end of each sample period the kit's traffic counters
// give the packet loss of both directions and the period's mean latency,
// from which the transport rates the link.
#pragma once

#include <cstdint>

struct GasClientObject;
class NetErrorQueue;

class NetStat {
public:
    NetStat(GasClientObject* gas, NetErrorQueue* errors);
    ~NetStat();
    NetStat(const NetStat&) = delete;
    NetStat& operator=(const NetStat&) = delete;

    // When the transport has connected; does nothing while the
    // configuration turns statistics off.
    void Start();
    // True when a sample period has just been evaluated.
    bool Update();

    // Loss of a period from the packets counted and lost: 100 for none
    // counted, 0 below 100 counted, else the truncated percentage.
    static std::uint32_t LossPercent(std::uint32_t counted, std::uint32_t lost);

    std::uint32_t GetPacketLoss(int direction) const { return direction == 0 ? m_PacketLoss0 : m_PacketLoss1; }
    std::uint32_t GetMeanLatency() const { return m_MeanLatency; }
    bool IsRunning() const { return m_Running != 0; }
    NetErrorQueue* GetErrorQueue() const { return m_pErrors; }

private:
    void Evaluate();
    void ClearSamples();

    struct Sample {
        Sample* next;
        std::uint32_t latency;
    };

    int m_SamplePeriod = 0;
    int m_Running = 0;
    int m_Print = 0;
    GasClientObject* m_pGas;
    NetErrorQueue* m_pErrors;
    std::uint32_t m_NextProbe = 0;
    Sample* m_pSamples = nullptr;
    std::uint32_t m_PacketLoss0 = 0;
    std::uint32_t m_PacketLoss1 = 0;
    std::uint32_t m_MeanLatency = 0;
    std::uint32_t m_Traffic0[12] = {};
    std::uint32_t m_Traffic1[12] = {};
    std::uint32_t m_PeriodEnd = 0;
};
