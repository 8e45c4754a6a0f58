// The ".KWN" malformed-input harness's rows for the common characters' data:
// the water splash and water wave data (their curves and key counts), both
// water nodes (their emitters, outer column, ids and state byte), the power
// ball's data (its three curves, growth and alpha share) and node (its four
// handles), the extended marker beacon's switch word and the three
// screen-effect data (the blur's source and keys, the tint's and the
// distortion's descriptions).
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include <type_traits>

#include "Commun/K/KCommonServiceFx/CKCommonScreenFx.h"
#include "Commun/K/KCommonServiceFx/CKPowerBallFx.h"
#include "Commun/K/KCommonServiceFx/CKWaterFx.h"
#include "Commun/K/KExtendedMarkerBeacon/CKExtendedMarkerBeacon.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/Main/ScreenFx/CDistortionScreenFx.h"
#include "K/KModules/KGL/Main/ScreenFx/CPostRenderingFx.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace kwnmalformed
{
inline bool KwnCommonPut(IKFile* a_pFile, void const* a_p, unsigned a_uSize)
{
    return a_pFile->Write(a_p, a_uSize) == a_uSize;
}

// A curve's count, then a_uKeys keys of (i, 10 i) whatever the count says.
inline bool KwnCommonCurve(IKFile* a_pFile, uint32_t a_u32Count, unsigned a_uKeys)
{
    bool bOk = KwnCommonPut(a_pFile, &a_u32Count, 4);
    for (unsigned i = 0; bOk && i < a_uKeys; ++i)
    {
        float const afKey[2] = {float(i), 10.0f * float(i)};
        bOk = KwnCommonPut(a_pFile, afKey, 8);
    }
    return bOk;
}

inline bool KwnCommonFxHeader(IKFile* a_pFile)
{
    uint8_t const au8Flags[2] = {0, 1};
    return KwnCommonPut(a_pFile, &IKFxData::s_ui32Sign, 4) && KwnCommonPut(a_pFile, au8Flags, 2);
}

// A splash whose alpha curve has a_u32AlphaCount keys; the outer curves
// have 2 and 3, the inner height none.
inline Bytes KwnSplashRecord(uint32_t a_u32AlphaCount)
{
    return KwnWritten([&](IKFile* f) {
        float const fDuration = 0.5f;
        return KwnCommonFxHeader(f) && KwnCommonPut(f, &fDuration, 4) && KwnCommonCurve(f, 2, 2) &&
               KwnCommonCurve(f, 3, 3) && KwnCommonCurve(f, 0, 0) && KwnCommonCurve(f, a_u32AlphaCount, a_u32AlphaCount);
    });
}

// Whole curves, and an alpha curve without keys. The mutations set every
// count to 0, 0xFFFFFFFF and one past its keys (the bytes left) as well.
inline std::vector<Bytes> WaterSplashDataSeeds(CKwnWorld&)
{
    return {KwnSplashRecord(2), KwnSplashRecord(0)};
}

inline int ReadWaterSplashData(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKWaterSplashFxData data;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return data.Load(f, eSerializationLevel); });
    if (iResult == 1)
    {
        // What a loaded curve answers must be readable anywhere.
        for (float t : {-1.0f, 0.0f, 0.25f, 1.0f, 100.0f})
        {
            volatile float fSum = data.GetScaleExtRay(t) + data.GetScaleExtHeight(t) + data.GetScaleIntHeight(t) +
                                  data.GetAlpha(t);
            (void)fSum;
        }
    }
    data.Destroy();
    return iResult;
}

inline std::vector<Bytes> WaterWaveDataSeeds(CKwnWorld&)
{
    return {KwnWritten([](IKFile* f) {
        float const afData[2] = {0.3f, 4.0f};
        return KwnCommonFxHeader(f) && KwnCommonPut(f, afData, 8);
    })};
}

inline int ReadWaterWaveData(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKWaterWaveFxData data;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return data.Load(f, eSerializationLevel); });
}

// What the water nodes name: columns, emitters, and a marker beacon that is
// none of those, for a mutated handle to name.
struct SKwnWater
{
    SKwnWater() : m_Table({&m_Inner, &m_Outer, &m_aEmitters[0], &m_aEmitters[1], &m_Marker}) {}
    ~SKwnWater()
    {
        m_Inner.Destroy();
        m_Outer.Destroy();
    }
    CNode m_Inner, m_Outer;
    CParticlesNodeFx m_aEmitters[2];
    CKMarkerBeacon m_Marker;
    CKwnObjectTable m_Table;
};

// The splash node (the service's emitters option on) then the wave node.
inline std::vector<Bytes> WaterNodeSeeds(CKwnWorld&)
{
    SKwnWater o;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        uint32_t const au32Ids[2] = {50, 3};
        uint8_t const u8Splash = 0x9, u8Wave = 0x1;
        return KWriteReference(f, &o.m_Inner) && KWriteReference(f, &o.m_aEmitters[0]) &&
               KWriteReference(f, &o.m_aEmitters[1]) && KWriteReference(f, &o.m_Outer) &&
               KwnCommonPut(f, au32Ids, 8) && KwnCommonPut(f, &u8Splash, 1) && KWriteReference(f, &o.m_Outer) &&
               KWriteReference(f, &o.m_aEmitters[1]) && KwnCommonPut(f, au32Ids, 4) && KwnCommonPut(f, &u8Wave, 1);
    })};
}

inline int ReadWaterNodes(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnWater o;
    CKWaterSplashNodeFx splash;
    CKWaterWaveNodeFx wave;
    IKFx* apAll[] = {&splash, &wave};
    int const iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKFx* p : apAll)
            {
                if (p->Load(f, eSerializationLevel) != 1 || p->PostLoad(eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            return 1;
        },
        &o.m_Table);
    for (IKFx* p : apAll)
    {
        p->Destroy();
    }
    return iResult;
}

inline std::vector<Bytes> ExtendedMarkerBeaconSeeds(CKwnWorld&)
{
    float const afData[7] = {1, 2, 3, 0, 0, 0, 1};
    uint32_t const u32Switch = 0x3;
    Bytes bytes(32);
    std::memcpy(bytes.data(), afData, 28);
    std::memcpy(bytes.data() + 28, &u32Switch, 4);
    return {bytes};
}

// The level pass, which reads the switch word, then a saving pass over what
// is left, which does not.
inline int ReadExtendedMarkerBeacon(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKExtendedMarkerBeacon beacon;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) {
        return beacon.Load(f, eSerializationLevel) == 1 &&
                       (KFileBytesLeft(f) < 28 || beacon.Load(f, eSerializationActivePlayer) == 1)
                   ? 1
                   : 0;
    });
}

// What the screen-effect data name: a blur source, a tint and a distortion
// description, and a marker beacon that is none of those, for a mutated
// handle to name.
struct SKwnScreenFx
{
    SKwnScreenFx() : m_Table({&m_Source, &m_Tint, &m_Warp, &m_Marker}) {}
    CBlurData m_Source;
    CColorizedScreenData m_Tint;
    CDistortionScreenData m_Warp;
    CKMarkerBeacon m_Marker;
    CKwnObjectTable m_Table;
};

// A timed blur whose byte count says a_u8Count and which carries a_uKeys keys.
inline Bytes KwnBlurRecord(SKwnScreenFx const& a_O, uint8_t a_u8Count, unsigned a_uKeys)
{
    return KwnWrittenWithHandles(a_O.m_Table, [&](IKFile* f) {
        uint8_t const au8Fields[2] = {CKBlurFxData::c_u8Timed, a_u8Count};
        float const fDuration = 2.0f;
        bool bOk = KwnCommonFxHeader(f) && KWriteReference(f, const_cast<CBlurData*>(&a_O.m_Source)) &&
                   KwnCommonPut(f, au8Fields, 2) && KwnCommonPut(f, &fDuration, 4);
        for (unsigned i = 0; bOk && i < a_uKeys; ++i)
        {
            float const afKey[2] = {0.01f * float(i), float(i % 7)};
            bOk = KwnCommonPut(f, afKey, 8);
        }
        return bOk;
    });
}

// Key counts 2, 0 and 255. The mutations' cuts and byte changes put the
// count beyond the keys left.
inline std::vector<Bytes> BlurDataSeeds(CKwnWorld&)
{
    SKwnScreenFx o;
    return {KwnBlurRecord(o, 2, 2), KwnBlurRecord(o, 0, 0), KwnBlurRecord(o, 255, 255)};
}

inline int ReadBlurData(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnScreenFx o;
    CKBlurFxData data;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return data.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        for (float t : {-1.0f, 0.0f, 0.015f, 1.0f, 2.55f, 100.0f})
        {
            volatile float fValue = data.GetIntensityCoef(t);
            (void)fValue;
        }
    }
    data.Destroy();
    return iResult;
}

// A tint's or a distortion's record: its description, then nothing.
template <class TData>
std::vector<Bytes> ScreenDescriptionSeeds(CKwnWorld&)
{
    SKwnScreenFx o;
    IKSerializable* pDescription = std::is_same_v<TData, CKScreenColorFxData>
                                       ? static_cast<IKSerializable*>(&o.m_Tint)
                                       : static_cast<IKSerializable*>(&o.m_Warp);
    return {KwnWrittenWithHandles(o.m_Table,
                                  [&](IKFile* f) { return KwnCommonFxHeader(f) && KWriteReference(f, pDescription); })};
}

template <class TData>
int ReadScreenDescriptionData(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnScreenFx o;
    TData data;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            return data.Load(f, eSerializationLevel) == 1 && data.PostLoad(eSerializationLevel) == 1 ? 1 : 0;
        },
        &o.m_Table);
}

// ---- The power ball ----------------------------------------------------------------------

// A running clock of 1/30 s frames.
class CKwnPowerBallClock : public IKTime
{
public:
    CKwnPowerBallClock()
    {
        m_i32State = eRunning;
        m_afDeltas[0] = m_afDeltas[1] = m_afDeltas[2] = 1.0f / 30.0f;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

// A power-ball record: ten head fields (a_fGrowth tenth), the scale curve of
// a_u32Scale keys, ring and spin speeds, the Z and Y curves, the options and
// the alpha share.
inline Bytes KwnPowerBallRecord(uint32_t a_u32Scale, uint32_t a_u32Z, uint32_t a_u32Y, float a_fGrowth,
                                uint8_t a_u8Options, float a_fShare)
{
    return KwnWritten([&](IKFile* f) {
        float const afHead[10] = {1.0f, 2.0f, 0.2f, 0.5f, 0.25f, -0.5f, 1.5f, 0.3f, 2.0f, a_fGrowth};
        float const afRing[3] = {3.0f, 1.0f, 2.0f};
        return KwnCommonFxHeader(f) && KwnCommonPut(f, afHead, sizeof afHead) &&
               KwnCommonCurve(f, a_u32Scale, a_u32Scale) && KwnCommonPut(f, afRing, sizeof afRing) &&
               KwnCommonCurve(f, a_u32Z, a_u32Z) && KwnCommonCurve(f, a_u32Y, a_u32Y) &&
               KwnCommonPut(f, &a_u8Options, 1) && KwnCommonPut(f, &a_fShare, 4);
    });
}

// Whole curves; a growth of 0 with a share of 0 and curves without keys;
// a share of 0 under a growth (no fade-in). The mutations set every count to
// 0, 0xFFFFFFFF and past the bytes left as well.
inline std::vector<Bytes> PowerBallDataSeeds(CKwnWorld&)
{
    return {KwnPowerBallRecord(3, 2, 2, 1.0f, 0x0, 0.5f), KwnPowerBallRecord(0, 0, 0, 0.0f, 0x2, 0.0f),
            KwnPowerBallRecord(2, 0, 3, 0.5f, 0x1, 0.0f)};
}

// What loads plays on a bare ball for 300 frames: every value the record
// gives (NaN, infinities, no keys) must run without a fault or a hang.
inline int ReadPowerBallData(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKPowerBallFxData data;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return data.Load(f, eSerializationLevel); });
    if (iResult == 1)
    {
        CNode ball;
        CKPowerBallNodeFx fx;
        fx.m_pNode = &ball;
        fx.SetFxData(&data);
        fx.StartFx();
        CKwnPowerBallClock clock;
        for (int i = 0; i < 300 && !(fx.m_u8State & IKFx::eStateStopped); ++i)
        {
            fx.UpdateFx(&clock);
        }
        fx.StopFx();
        fx.Destroy();
        ball.Destroy();
    }
    data.Destroy();
    return iResult;
}

// What the node names: its ball, emitters, a ring, a spinning part, and a
// marker beacon that is none of those, for a mutated handle to name.
struct SKwnPowerBall
{
    SKwnPowerBall() : m_Table({&m_Ball, &m_aEmitters[0], &m_Ring, &m_aEmitters[1], &m_Spinner, &m_Marker}) {}
    ~SKwnPowerBall()
    {
        m_Ball.Destroy();
        m_Ring.Destroy();
    }
    CNode m_Ball, m_Ring;
    CParticlesNodeFx m_aEmitters[2];
    CSGLeaf m_Spinner;
    CKMarkerBeacon m_Marker;
    CKwnObjectTable m_Table;
};

// Every handle set; then the node alone with the other four null.
inline std::vector<Bytes> PowerBallNodeSeeds(CKwnWorld&)
{
    SKwnPowerBall o;
    return {KwnWrittenWithHandles(o.m_Table,
                                  [&](IKFile* f) {
                                      return KWriteReference(f, &o.m_Ball) && KWriteReference(f, &o.m_aEmitters[0]) &&
                                             KWriteReference(f, &o.m_Ring) && KWriteReference(f, &o.m_aEmitters[1]) &&
                                             KWriteReference(f, &o.m_Spinner);
                                  }),
            KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
                bool bOk = KWriteReference(f, &o.m_Ball);
                for (int i = 0; bOk && i < 4; ++i)
                {
                    bOk = KWriteReference(f, nullptr);
                }
                return bOk;
            })};
}

// A node that loads starts and plays a few frames with whatever its handles
// name (the same object twice, the ball as its own spinning part).
inline int ReadPowerBallNode(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPowerBall o;
    CKPowerBallNodeFx fx;
    int const iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            return fx.Load(f, eSerializationLevel) == 1 && fx.PostLoad(eSerializationLevel) == 1 ? 1 : 0;
        },
        &o.m_Table);
    if (iResult == 1)
    {
        CKPowerBallFxData data;
        data.m_fRadius = 1.0f;
        data.m_fGrowthTime = 0.1f;
        data.m_fGatheringPeriod = 0.01f;
        data.m_fGatheringRadiusFactor = 2.0f;
        fx.SetFxData(&data);
        fx.StartFx();
        CKwnPowerBallClock clock;
        for (int i = 0; i < 10; ++i)
        {
            fx.UpdateFx(&clock);
        }
        fx.StopFx();
        if (fx.m_pSpinningPart && fx.m_pSpinningPart->m_pParent)
        {
            fx.m_pSpinningPart->m_pParent->DetachChild(fx.m_pSpinningPart);
        }
    }
    fx.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
