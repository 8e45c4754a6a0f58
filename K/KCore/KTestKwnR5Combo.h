// The ".KWN" malformed-input harness's row for the Twister's data object: its
// record with and without the meshes and ring named, with 0, 1 and 31
// levels, no window and one window, no capture room and the most of it, and
// nodes named by objects of another kind; the harness's mutations give the
// rest (a cut at any field, counts past the bytes left, handles out of
// range). An accepted object is used on a recording outlet: started, run
// for a bounded number of frames with its level ladder hammered, its spheres
// attached, stopped and destroyed. Included by KTestKwnMalformed.h after
// KTestKwnR5DeathFx.h. Tests only.
#pragma once

#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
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
}  // namespace kwnmalformed
