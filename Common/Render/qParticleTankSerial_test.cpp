// The tank's particle serials: one per slot taken, never 0, moving with the
// record whenever the tank moves it, fresh for appended and loaded records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Common/Kernel/qTime.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// A record carries its serial in its rand key, so a test can tell that the
// serial moved with the record.
unsigned int _qSerialTankAdd(qCParticleTank& a_ro, float a_fLife)
{
    unsigned int const u = a_ro.RequestParticle(qCVec3(0, 0, 0), 0.0f);
    a_ro.m_vSprites[u].m_fLife = a_fLife;
    a_ro.m_vSprites[u].m_uRandKey = a_ro.GetParticleSerial(u);
    return u;
}

void _qSerialsFollowRecords(qCParticleTank const& a_ro)
{
    for (unsigned int u = 0; u < a_ro.m_uLivingCount; ++u)
        EXPECT_EQ(a_ro.GetParticleSerial(u), a_ro.m_vSprites[u].m_uRandKey) << "slot " << u;
}

qSTime _qSerialStep(float a_fDt)
{
    qSTime o;
    o.Increment(a_fDt);
    return o;
}
} // namespace

TEST(qCParticleTankSerial, EverySlotTakenStepsTheCounterAndZeroIsNeverGiven)
{
    struct qSCase
    {
        char const* m_szName;
        unsigned int m_uLastGiven;
        unsigned int m_aExpected[3];
    };
    qSCase const aCases[] = {
        {"fresh tank", 0u, {1u, 2u, 3u}},
        {"wraps past the top to 1", 0xFFFFFFFEu, {0xFFFFFFFFu, 1u, 2u}},
        {"the top itself", 0xFFFFFFFFu, {1u, 2u, 3u}},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qCParticleTank o;
        o._SetSerialCounterForTest(r.m_uLastGiven);
        // The general request, the emitters' fast path, and a hole search.
        unsigned int const u0 = o.RequestParticle();
        unsigned int const u1 = o.RequestParticle(qCVec3(1, 0, 0), 0.5f);
        o.m_iCompact = 0;
        unsigned int const u2 = o.RequestParticle();
        EXPECT_EQ(o.GetParticleSerial(u0), r.m_aExpected[0]);
        EXPECT_EQ(o.GetParticleSerial(u1), r.m_aExpected[1]);
        EXPECT_EQ(o.GetParticleSerial(u2), r.m_aExpected[2]);
    }
}

TEST(qCParticleTankSerial, ASerialMovesWithItsRecord)
{
    qCParticleTank o;
    for (float f : {1.0f, 0.01f, 1.0f, 0.01f, 1.0f, 1.0f})
        _qSerialTankAdd(o, f);
    // The kill moves the last record (serial 6) into slot 0.
    EXPECT_FALSE(o.KillParticle(0));
    EXPECT_EQ(o.GetParticleSerial(0), 6u);
    _qSerialsFollowRecords(o);
    // The update's compaction moves records over the two dying ones.
    o.UpdateParticlePositionAndLife(_qSerialStep(0.1f));
    ASSERT_EQ(o.m_uLivingCount, 3u);
    _qSerialsFollowRecords(o);
    // A slot freed and taken again gets a new serial, not the dead one's.
    unsigned int const uSlot = _qSerialTankAdd(o, 1.0f);
    EXPECT_EQ(o.GetParticleSerial(uSlot), 7u);
    // A holed tank does not move records: serials stay in their slots.
    o.m_iCompact = 0;
    unsigned int const uBefore = o.GetParticleSerial(2);
    o.KillParticle(1);
    EXPECT_EQ(o.GetParticleSerial(2), uBefore);
    // The next request fills the hole with a fresh serial.
    EXPECT_EQ(o.RequestParticle(), 1u);
    EXPECT_EQ(o.GetParticleSerial(1), 8u);
}

TEST(qCParticleTankSerial, AppendedAndLoadedRecordsGetFreshSerialsThatAreNotStored)
{
    qCParticleTank oSource;
    oSource._SetSerialCounterForTest(100);
    _qSerialTankAdd(oSource, 1.0f);
    _qSerialTankAdd(oSource, 2.0f);
    for (bool bMatrix : {false, true})
    {
        SCOPED_TRACE(bMatrix);
        qCParticleTank o;
        _qSerialTankAdd(o, 1.0f);
        if (bMatrix)
            o.AddParticles(oSource, qCMatrix4::Identity);
        else
            o.AddParticles(oSource);
        ASSERT_EQ(o.m_uLivingCount, 3u);
        EXPECT_EQ(o.GetParticleSerial(0), 1u);
        EXPECT_EQ(o.GetParticleSerial(1), 2u);
        EXPECT_EQ(o.GetParticleSerial(2), 3u);
    }
    // Two tanks differing only in their serials save the same bytes.
    qCParticleTank oOther;
    _qSerialTankAdd(oOther, 1.0f);
    _qSerialTankAdd(oOther, 2.0f);
    for (unsigned int u : {0u, 1u})
        oOther.m_vSprites[u].m_uRandKey = oSource.m_vSprites[u].m_uRandKey;
    for (bool bBinary : {true, false})
    {
        SCOPED_TRACE(bBinary);
        std::string const s = bBinary ? SaveBinary(oSource) : SaveText(oSource);
        EXPECT_EQ(s, bBinary ? SaveBinary(oOther) : SaveText(oOther));
        qCParticleTank oLoaded;
        oLoaded._SetSerialCounterForTest(40);
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
        ASSERT_EQ(oLoaded.m_uLivingCount, 2u);
        EXPECT_EQ(oLoaded.GetParticleSerial(0), 41u);
        EXPECT_EQ(oLoaded.GetParticleSerial(1), 42u);
    }
}

TEST(qCParticleTankSerial, HandFilledSlotsHaveNoSerialAndClearingDropsThem)
{
    qCParticleTank o;
    o.m_vSprites.SetLength(3, true);
    o.m_uLivingCount = 3;
    for (unsigned int u = 0; u < 3; ++u)
        o.m_vSprites[u].m_fLife = 1.0f;
    for (unsigned int u : {0u, 2u, 3u, 0xFFFFFFFFu})
        EXPECT_EQ(o.GetParticleSerial(u), 0u);
    o.KillParticle(0);   // a move between slots without serials reads nothing
    EXPECT_EQ(o.GetParticleSerial(0), 0u);
    EXPECT_EQ(o.RequestParticle(), 2u);
    EXPECT_EQ(o.GetParticleSerial(2), 1u);
    o.ClearParticles();
    EXPECT_EQ(o.GetParticleSerial(2), 0u);
    EXPECT_EQ(o.m_vSerials.GetLength(), 0u);
}
