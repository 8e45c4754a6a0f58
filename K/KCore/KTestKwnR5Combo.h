// The ".KWN" malformed-input harness's rows for the combos' data objects. The
// Monolith rain's: its record with table counts 0, 1 and 3, the passes other
// than the level's, and references of the wrong kinds; the Lightning's: 0,
// 1 and 255 arcs, no window and three, a ball volume of another kind. Each
// accepted object runs a bounded combo on a recording outlet. The Twister's:
// its
// record with and without the meshes and ring named, with 0, 1 and 31
// levels, no window and one window, no capture room and the most of it, and
// nodes named by objects of another kind; the harness's mutations give the
// rest (a cut at any field, counts past the bytes left, handles out of
// range). An accepted object is used on a recording outlet: started, run
// for a bounded number of frames with its level ladder hammered, its spheres
// attached, stopped and destroyed. Included by KTestKwnMalformed.h after
// KTestKwnR5DeathFx.h. Tests only.
#pragma once

#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboLightningData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "Corlan2/K/KR5Hero/R5Combos/KTestR5Combo.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

namespace kwnmalformed
{
struct SKwnTwister
{
    SKwnTwister() : m_Table({&m_Node, &m_Node2, &m_Ring, &m_Flash}) {}
    CSGBranch m_Node;
    CSGLeaf m_Node2;
    CSGLeaf m_Ring;
    CKFlashFxData m_Flash;  // of none of the referenced kinds
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> R5TwisterSeeds(CKwnWorld&)
{
    SKwnTwister o;
    struct SSeed
    {
        uint32_t m_u32Levels;
        std::vector<float> m_Windows;
        uint8_t m_u8MaxCaptured;
        int m_iRefs;  // 0 none, 1 the nodes, 2 nodes of another kind
    };
    SSeed const aSeeds[] = {
        {2, {1.0f, 0.5f}, 4, 0},
        {3, {1.0f, 0.75f, 0.5f}, 4, 1},
        {31, {0.5f}, 255, 1},
        {0, {}, 0, 1},
        {1, {0.5f}, 1, 1},
        {2, {1.0f, 0.5f}, 2, 2},
    };
    std::vector<Bytes> seeds;
    for (SSeed const& s : aSeeds)
    {
        CKR5ComboTwisterData d;
        d.Ladder.ui32Levels = s.m_u32Levels;
        kr5combo::SetWindows(d, s.m_Windows);
        d.ui8MaxCaptured = s.m_u8MaxCaptured;
        d.Ladder.ui8PunchesPerLevel = 2;
        d.fDuration = 2.0f;
        d.fSpeedLow = 2.0f;
        d.fSpeedHigh = 6.0f;
        d.fTurnRateLow = 4.0f;
        d.fCaptureRadiusLow = 1.0f;
        d.fCaptureRadiusHigh = 3.0f;
        d.fFunnelHeightTop = 4.0f;
        d.fFunnelRadiusTop = 2.0f;
        d.fRiseSpeedLow = 1.0f;
        d.fGroundArcPeriod = 0.25f;
        d.fRingSwingAngle = 0.5f;
        d.fRingSwingSpeed = 1.0f;
        kr5combo::STwisterRefs refs;
        if (s.m_iRefs)
        {
            refs.m_pNode = s.m_iRefs == 1 ? static_cast<IKSerializable*>(&o.m_Node) : &o.m_Flash;
            refs.m_pNode2 = &o.m_Node2;
            refs.m_pRing = s.m_iRefs == 1 ? static_cast<IKSerializable*>(&o.m_Ring) : &o.m_Flash;
        }
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return kr5combo::WriteTwisterRecord(f, d, refs);
        }));
    }
    return seeds;
}

inline int ReadR5Twister(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnTwister o;
    kr5combo::CTestComboOutlet outlet;
    CKR5ComboTwisterData d;
    d.m_pOutlet = &outlet;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return d.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        CKBoundingSphere s1, s2, centre;
        d.StartTwister(CVector3(), CVector3(0.0f, 0.0f, 1.0f));
        // Any tuning the mutations give: a bounded run.
        for (int i = 0; i < 40; ++i)
        {
            CVector3 vMove;
            d.CheckTwisterLevel(0.1f, (i & 1) != 0);
            d.UpdateTwister(0.1f, CVector3(1.0f, 0.0f, 0.0f), CVector3(float(i) * 0.1f, 0.0f, 0.0f), vMove);
            d.AttachBS(&s1, &s2, &centre);
            if (d.pSkyArcFx && (i & 3) == 0)
            {
                outlet.m_Ended.push_back(d.pSkyArcFx);
            }
        }
        d.StopTwister();
        for (CKBoundingSphere* pSphere : {&s1, &s2, &centre})
        {
            if (pSphere->m_pParent)
            {
                pSphere->m_pParent->DetachChild(pSphere);
            }
        }
    }
    d.Destroy();
    return iResult;
}
struct SKwnRain
{
    SKwnRain() : m_Table({&m_Emitter, &m_Sphere, &m_Flash, &m_Trail, &m_Box}) {}
    CParticlesNodeFx m_Emitter;
    CKBoundingSphere m_Sphere;
    CKFlashFxData m_Flash;  // of none of the referenced kinds
    CTrailNodeFx m_Trail;
    CKAABB m_Box;
    CKwnObjectTable m_Table;
};

inline void KwnRainTuning(CKR5ComboMonolithRainData& a_rD)
{
    a_rD.fDuration = 2.0f;
    a_rD.fPunchGain = 3.0f;
    a_rD.fGaugeDecay = 0.2f;
    a_rD.fRiseHeight = 2.0f;
    a_rD.fMonolithSpeed = 10.0f;
    a_rD.fTargetRadius = 4.0f;
    a_rD.fThrowSpread = 0.3f;
    a_rD.fSpawnCutPeriod = 1.0f;
    kr5combo::SetSavableWave(a_rD.ShockWaveData, 1.0f);
}

// Level records, then (after a byte naming the pass) the other passes' records.
inline std::vector<Bytes> R5MonolithSeeds(CKwnWorld&)
{
    SKwnRain o;
    std::vector<Bytes> seeds;
    struct SSeed
    {
        std::vector<float> m_Intervals;
        std::vector<float> m_Windows;
        bool m_bRefs;
    };
    SSeed const aSeeds[] = {
        {{}, {}, false}, {{0.5f}, {0.4f}, true}, {{0.5f, 0.25f, 0.1f}, {0.5f, 0.4f, 0.3f}, true}, {{0.2f}, {}, true}};
    for (SSeed const& seed : aSeeds)
    {
        CKR5ComboMonolithRainData d;
        KwnRainTuning(d);
        kr5combo::SetRainTable(d.afThrowIntervals, d.u32ThrowIntervalCount, seed.m_Intervals);
        kr5combo::SetRainTable(d.afPunchWindows, d.u32PunchWindowCount, seed.m_Windows);
        kr5combo::SMonolithRefs refs;
        if (seed.m_bRefs)
        {
            refs.m_pImpact = &o.m_Emitter;
            refs.m_pSounds = &o.m_Flash;  // another kind: null
        }
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kr5combo::WriteMonolithRecord(f, d, refs); }));
    }
    return seeds;
}

inline std::vector<Bytes> R5MonolithPassSeeds(CKwnWorld&)
{
    SKwnRain o;
    std::vector<Bytes> seeds;
    for (uint8_t u8Pass : {1, 4, 5, 6, 7})
    {
        CKR5ComboMonolithRainData d;
        KwnRainTuning(d);
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return f->Write(&u8Pass, 1) == 1 &&
                   (u8Pass >= 4 && u8Pass <= 6 ? true
                                               : kr5combo::WriteMonolithDescriptions(f, d, ESerializationType(u8Pass)));
        }));
    }
    return seeds;
}

inline void KwnRunRain(CKR5ComboMonolithRainData& a_rD)
{
    a_rD.Start(nullptr);
    for (int i = 0; i < 40; ++i)
    {
        if (i % 3 == 0)
        {
            a_rD.AddPunch();
        }
        a_rD.Update(0.1f, nullptr);
    }
    a_rD.MonolithCrash(CVector3(1.0f, 0.0f, 2.0f), nullptr);
    a_rD.Stop(nullptr);
}

inline int ReadR5Monolith(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnRain o;
    kr5combo::CTestComboOutlet outlet;
    CKR5ComboMonolithRainData d;
    d.m_pOutlet = &outlet;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return d.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        KwnRunRain(d);
    }
    d.Destroy();
    return iResult;
}

inline int ReadR5MonolithPass(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnRain o;
    kr5combo::CTestComboOutlet outlet;
    CKR5ComboMonolithRainData d;
    d.m_pOutlet = &outlet;
    int const iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            uint8_t u8Pass = 0;
            // Pass 0 is the level row's.
            return KFileReadExact(f, &u8Pass, 1) ? d.Load(f, ESerializationType(u8Pass % 8 ? u8Pass % 8 : 1)) : 0;
        },
        &o.m_Table);
    if (iResult == 1)
    {
        KwnRunRain(d);
    }
    d.Destroy();
    return iResult;
}

inline std::vector<Bytes> R5LightningSeeds(CKwnWorld&)
{
    SKwnRain o;
    std::vector<Bytes> seeds;
    struct SSeed
    {
        uint8_t m_u8Arcs;
        std::vector<float> m_Windows;
        uint32_t m_u32Levels;
        int m_iVolume;  // 0 none, 1 the sphere, 2 a volume of another kind
    };
    SSeed const aSeeds[] = {{0, {}, 2, 0}, {1, {0.5f}, 1, 1}, {255, {1.0f, 0.5f, 0.25f}, 3, 1}, {3, {0.5f}, 31, 2}};
    for (SSeed const& seed : aSeeds)
    {
        CKR5ComboLightningData d;
        d.ui8ArcCount = seed.m_u8Arcs;
        kr5combo::SetWindows(d, seed.m_Windows);
        d.Ladder.ui32Levels = seed.m_u32Levels;
        d.Ladder.ui8PunchesPerLevel = 1;
        d.fDuration = 1.0f;
        d.fBallScaleLow = 1.0f;
        d.fBallScaleHigh = 3.0f;
        d.fBallScaleRate = 2.0f;
        d.fBallFactorTop = 2.0f;
        d.fHitShowTime = 0.3f;
        d.fSpiralRadiusSpeed = 1.0f;
        d.fFlashPeriod = 0.2f;
        d.fTrailFollowSpeed = 5.0f;
        kr5combo::SetSavableWave(d.ShockWaveData, 1.0f);
        kr5combo::SLightningRefs refs;
        refs.m_apSpiral[0] = refs.m_pHit = refs.m_pBall = &o.m_Emitter;
        refs.m_pTrail = &o.m_Trail;
        refs.m_pVolume = seed.m_iVolume == 1 ? static_cast<IKSerializable*>(&o.m_Sphere)
                         : seed.m_iVolume == 2 ? static_cast<IKSerializable*>(&o.m_Flash)
                                               : nullptr;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kr5combo::WriteLightningRecord(f, d, refs); }));
    }
    return seeds;
}

inline int ReadR5Lightning(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnRain o;
    kr5combo::CTestComboOutlet outlet;
    CKR5ComboLightningData d;
    d.m_pOutlet = &outlet;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return d.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        CVector3 const vGrummet(1.0f, 0.0f, 0.0f);
        d.StartTransform(vGrummet, CVector3(3.0f, 0.0f, 0.0f));
        for (int i = 0; i < 10; ++i)
        {
            d.UpdateTransform(0.1f, vGrummet);
        }
        d.StartLightning(vGrummet, CVector3(1.0f, 1.0f, 0.0f));
        for (int i = 0; i < 30; ++i)
        {
            d.UpdateLightning(0.1f, vGrummet, CVector3(1.0f, 1.0f, 0.0f), (i & 1) != 0);
        }
        d.StopLightning();
        SHitProperties hit;
        d.MessageProc(CKR5ComboLightningData::c_u16MsgHitQuery, &hit);
    }
    d.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
