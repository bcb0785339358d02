/*
 * Measures the link in sample periods. Start reads the settings and opens the first period; Update
 * then gathers latency samples in a linked list and, when the period has run out, evaluates it,
 * resets the kit's counters and empties the list. The getters thus show the last evaluated period,
 * not the one in progress.
 */
#include "Network/NetStat.h"

#include "Network/NetworkClock.h"
#include "Network/NetworkConfig.h"
#include "foundation/SmallBlockAllocator.h"
#include "platform/netkit/GasKit.h"

#include <cstring>

NetStat::NetStat(GasClientObject* gas, NetErrorQueue* errors) : m_pGas(gas), m_pErrors(errors) {}

NetStat::~NetStat() { ClearSamples(); }

void NetStat::Start()
{
    m_Running = GetNetworkConfig()->m_NetStatRunStatistics;
    if (!m_Running) return;
    m_SamplePeriod = GetNetworkConfig()->m_NetStatStatisticsSamplePeriod;
    m_Print = GetNetworkConfig()->m_NetStatPrintStatistics;
    gasResetStatistics(m_pGas, 0);
    m_PeriodEnd = gNetworkClock.GetMilliseconds() + static_cast<std::uint32_t>(m_SamplePeriod);
}

bool NetStat::Update()
{
    if (!m_Running) return false;
    std::uint32_t now = gNetworkClock.GetMilliseconds();
    if (m_NextProbe < now) {
        // Set before the query, so a failed one also waits a second for the next try.
        m_NextProbe = now + 1000;
        int latency = 0;
        if (gasLatency(m_pGas, &latency) == GASOK) {
            if (void* memory = SmallBlockAllocator::Alloc(sizeof(Sample))) {
                auto* s = static_cast<Sample*>(memory);
                s->latency = static_cast<std::uint32_t>(latency);
                s->next = m_pSamples;
                m_pSamples = s;
            }
        }
    }
    if (!(m_PeriodEnd < now)) return false;
    // Counted from now rather than from the old end, so a late call does not cause several short
    // periods in a row.
    m_PeriodEnd = now + static_cast<std::uint32_t>(m_SamplePeriod);
    gasUpdateStatistics(m_pGas);
    Evaluate();
    gasResetStatistics(m_pGas, 0);
    ClearSamples();
    return true;
}

std::uint32_t NetStat::LossPercent(std::uint32_t counted, std::uint32_t lost)
{
    if (counted == 0) return 100;
    if (counted < 100) return 0;
    // 3 lost of 200 counted is 1.5 percent and gives 1.
    return static_cast<std::uint32_t>(static_cast<float>(lost) / static_cast<float>(counted) * 100.0f);
}

void NetStat::Evaluate()
{
    // When a query fails, the words of the earlier period stay and the loss is worked out from
    // them again.
    GasTrafficRecord record{};
    if (gasTrafficStatistics(m_pGas, 0, &record) == GASOK) std::memcpy(m_Traffic0, record.words, sizeof m_Traffic0);
    if (gasTrafficStatistics(m_pGas, 1, &record) == GASOK) std::memcpy(m_Traffic1, record.words, sizeof m_Traffic1);
    m_PacketLoss0 = LossPercent(m_Traffic0[8], m_Traffic0[10]);
    m_PacketLoss1 = LossPercent(m_Traffic1[8], m_Traffic1[10]);
    std::uint32_t n = 0;
    float sum = 0.0f;
    for (const Sample* s = m_pSamples; s; s = s->next) {
        sum += static_cast<float>(s->latency);
        ++n;
    }
    // Without samples the earlier mean stays, and the division by zero is avoided.
    if (n > 0) m_MeanLatency = static_cast<std::uint32_t>(sum / static_cast<float>(n));
}

void NetStat::ClearSamples()
{
    while (m_pSamples) {
        // The link is read before its block is freed. Blocks go back with the same size they were
        // allocated with.
        Sample* next = m_pSamples->next;
        SmallBlockAllocator::OutlineFree(m_pSamples, sizeof(Sample));
        m_pSamples = next;
    }
}
