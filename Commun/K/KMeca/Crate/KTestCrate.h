// Test helpers of the crates: the writers of the component's, the hook's and
// the group's records, and a crate world (beacon sets of crate beacons, a
// group of crate hooks on branch nodes with their moving grounds, a pool of
// crate leaves each carrying a box volume, a recording outlet).
// Tests, benchmarks, the ".KWN" harness and the sample content's writers.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Commun/K/KMeca/Crate/CKHkCrate.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "Commun/K/KMeca/SpawnableMeca/KTestMecaBeacons.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

namespace kcrate
{
// A quake record: the keys of both curves (each a count, then time and value pairs) and the scale.
struct SQuakeRecord
{
    std::vector<float> m_Amplitude;  // pairs
    std::vector<float> m_Frequency;
    float m_fScale = 1.0f;
};

inline bool WriteQuake(IKFile* a_pFile, SQuakeRecord const& a_Q)
{
    bool bOk = kmeca::PutValue(a_pFile, uint32_t(a_Q.m_Amplitude.size() / 2));
    for (float f : a_Q.m_Amplitude)
    {
        bOk = bOk && kmeca::PutValue(a_pFile, f);
    }
    bOk = bOk && kmeca::PutValue(a_pFile, uint32_t(a_Q.m_Frequency.size() / 2));
    for (float f : a_Q.m_Frequency)
    {
        bOk = bOk && kmeca::PutValue(a_pFile, f);
    }
    return bOk && kmeca::PutValue(a_pFile, a_Q.m_fScale);
}

struct SCpntRecord
{
    IKSerializable* m_pGroup = nullptr;
    IKSerializable* m_pBreakFx = nullptr;
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pDebris = nullptr;
    IKSerializable* m_pFirstFree = nullptr;
    SQuakeRecord m_aQuakes[2];
    uint32_t m_u32BeaconType = 0xABCD0000u | 33u;  // only the low byte is the type
    float m_fHeight = 1.0f;
    float m_fGravity = 10.0f;
    float m_fLandingSpeed = 0.0f;
    float m_fChainRadius = 5.0f;
    float m_fChainMaxDelay = 0.5f;
    float m_fDebrisSpeed = 3.0f;
    uint8_t m_u8DebrisCount = 2;
    float m_afPositions[c_uLayouts][c_uMaxCrates][2] = {};
    float m_afAngles[c_uLayouts][c_uMaxCrates] = {};
    int32_t m_ai32Kinds[4] = {7, 8, -1, 5};
    uint16_t m_u16Flags = 0;
    uint8_t m_u8Reserved = 0x5A;
};

inline bool WriteCrateCpnt(IKFile* a_pFile, SCpntRecord const& a_R)
{
    using kmeca::PutValue;
    return KWriteReference(a_pFile, a_R.m_pGroup) && KWriteReference(a_pFile, a_R.m_pBreakFx) &&
           KWriteReference(a_pFile, a_R.m_pSounds) && KWriteReference(a_pFile, a_R.m_pDebris) &&
           KWriteReference(a_pFile, a_R.m_pFirstFree) && WriteQuake(a_pFile, a_R.m_aQuakes[0]) &&
           WriteQuake(a_pFile, a_R.m_aQuakes[1]) && PutValue(a_pFile, a_R.m_u32BeaconType) &&
           PutValue(a_pFile, a_R.m_fHeight) && PutValue(a_pFile, a_R.m_fGravity) &&
           PutValue(a_pFile, a_R.m_fLandingSpeed) && PutValue(a_pFile, a_R.m_fChainRadius) &&
           PutValue(a_pFile, a_R.m_fChainMaxDelay) && PutValue(a_pFile, a_R.m_fDebrisSpeed) &&
           PutValue(a_pFile, a_R.m_u8DebrisCount) && PutValue(a_pFile, a_R.m_afPositions) &&
           PutValue(a_pFile, a_R.m_afAngles) && PutValue(a_pFile, a_R.m_ai32Kinds) &&
           PutValue(a_pFile, a_R.m_u16Flags) && PutValue(a_pFile, a_R.m_u8Reserved);
}

// The hook's level fields after the hook's record: its ground and component.
inline bool WriteCrateHookFields(IKFile* a_pFile, IKSerializable* a_pGround, IKSerializable* a_pCpnt)
{
    return KWriteReference(a_pFile, a_pGround) && KWriteReference(a_pFile, a_pCpnt);
}

// The hook's record: the hook basics, then (level) its ground and component.
inline bool WriteCrateHook(IKFile* a_pFile, IKSerializable* a_pNode, IKSerializable* a_pGround,
                           IKSerializable* a_pCpnt, IKSerializable* a_pNextHook = nullptr)
{
    return kmeca::WriteHookBasics(a_pFile, a_pNode, 0, a_pNextHook) && WriteCrateHookFields(a_pFile, a_pGround, a_pCpnt);
}

// The group's field after the group's record: its component.
inline bool WriteCrateGroupFields(IKFile* a_pFile, IKSerializable* a_pCpnt)
{
    return KWriteReference(a_pFile, a_pCpnt);
}

inline bool WriteCrateGroup(IKFile* a_pFile, IKSerializable* a_pCpnt, IKSerializable* a_pFirstHook = nullptr)
{
    return kmeca::WriteGroupBasics(a_pFile, a_pFirstHook) && WriteCrateGroupFields(a_pFile, a_pCpnt);
}

// a_uSets sets of a_uBeacons crate beacons (kind 33), a_uHooks hooks and a
// pool of a_uLeaves leaves; crate height 1, gravity 10, no landing speed.
// Layout 0 puts crate i at (0.1 i, ., -0.1 i) turned 0.2 i radians.
struct SCrateWorld
{
    static constexpr uint8_t c_u8Kind = 33;

    SCrateWorld(unsigned a_uSets, unsigned a_uBeacons, unsigned a_uHooks, unsigned a_uLeaves)
        : SCrateWorld({{c_u8Kind, a_uSets, a_uBeacons, 8, 8, 0}}, a_uHooks, a_uLeaves)
    {
    }
    // The crate sets first, then the other kinds' sets the level holds beside them.
    SCrateWorld(std::vector<kmeca::SBeaconKind> const& a_Kinds, unsigned a_uHooks, unsigned a_uLeaves)
        : m_Beacons(a_Kinds), m_Nodes(a_uHooks), m_Grounds(a_uHooks), m_Hooks(a_uHooks), m_Leaves(a_uLeaves),
          m_Volumes(a_uLeaves)
    {
        m_Cpnt.m_pOutlet = &m_Outlet;
        m_Cpnt.m_pCrateGroup = &m_Group;
        m_Cpnt.m_uBeaconType = c_u8Kind;
        m_Cpnt.m_fCrateHeight = 1.0f;
        m_Cpnt.m_fGravity = 10.0f;
        m_Cpnt.m_fChainRadius = 5.0f;
        m_Cpnt.m_fChainMaxDelay = 0.5f;
        m_Cpnt.m_fDebrisSpeed = 3.0f;
        m_Cpnt.m_aiBonusKinds[0] = 7;
        for (unsigned i = 0; i < c_uMaxCrates; ++i)
        {
            m_Cpnt.m_aLayoutPositions[0][i][0] = 0.1f * float(i);
            m_Cpnt.m_aLayoutPositions[0][i][1] = -0.1f * float(i);
            m_Cpnt.m_aLayoutAngles[0][i] = 0.2f * float(i);
        }
        m_Group.m_pCrateCpnt = &m_Cpnt;
        for (unsigned i = a_uLeaves; i-- > 0;)
        {
            m_Leaves[i].AttachChild(&m_Volumes[i]);
            m_Cpnt.GiveLeaf(&m_Leaves[i]);
        }
        m_Edges.resize(size_t(a_uHooks) * 4, SGroundEdgeWithHeights{0, 1, 0.0f, 0.0f});
        for (unsigned i = a_uHooks; i-- > 0;)
        {
            CDynamicGround& ground = m_Grounds[i];
            ground.m_pEdgesWithHeights = &m_Edges[size_t(i) * 4];
            ground.m_ui16NbEdgesWithHeights = 4;
            m_Hooks[i].m_apRefs[1] = &m_Nodes[i];
            m_Hooks[i].m_pStackGround = &ground;
            m_Hooks[i].m_pCrateCpnt = &m_Cpnt;
            KMecaSetHidden(&m_Nodes[i], true);
            m_Group.AddHookToList(&m_Hooks[i]);  // the list ends in hook order
        }
    }
    ~SCrateWorld()
    {
        m_Group.m_pFirstHook = nullptr;
        for (CDynamicGround& ground : m_Grounds)
        {
            ground.m_pEdgesWithHeights = nullptr;
            ground.m_ui16NbEdgesWithHeights = 0;
        }
    }
    SCrateWorld(SCrateWorld const&) = delete;
    SCrateWorld& operator=(SCrateWorld const&) = delete;

    // A crate beacon at (x, y, z) tenths with its word, its field reset from the word.
    void SetBeacon(unsigned a_uSet, unsigned a_uBeacon, int16_t a_i16X, int16_t a_i16Y, int16_t a_i16Z,
                   unsigned a_uCount, unsigned a_uBonuses, unsigned a_uLayout = 0, unsigned a_uKind = 0)
    {
        uint16_t const u16Word = uint16_t(a_uCount | a_uBonuses << 3 | a_uLayout << 6 | a_uKind << 9);
        m_Beacons.SetRecord(a_uSet, a_uBeacon, a_i16X, a_i16Y, a_i16Z, u16Word);
        m_Beacons.SetBits(a_uSet, a_uBeacon, 0, c_u32FieldBits, a_uCount | a_uBonuses << 3);
    }
    uint32_t Left(unsigned a_uSet, unsigned a_uBeacon) const { return m_Beacons.Bits(a_uSet, a_uBeacon, 0, 3); }
    uint32_t Bonuses(unsigned a_uSet, unsigned a_uBeacon) const { return m_Beacons.Bits(a_uSet, a_uBeacon, 3, 3); }
    bool Attached(unsigned a_uSet, unsigned a_uBeacon) const { return m_Beacons.Bits(a_uSet, a_uBeacon, 6, 1) != 0; }

    // The placing pass over the given sets, then every hook's update, then the world matrices.
    void Frame(std::vector<unsigned> const& a_Seen, std::vector<unsigned> const& a_Unseen = {}, float a_fDt = 0.1f)
    {
        CKBeaconSet* pSeen = m_Beacons.Chain(a_Seen);
        CKBeaconSet* pUnseen = m_Beacons.Chain(a_Unseen);
        m_Cpnt.PlaceOnSets(&m_Beacons.m_Service, pSeen, pUnseen, m_Outlet.LeaderGround());
        m_Time.m_afDeltas[IKTime::eGame] = a_fDt;
        m_Time.m_afTotals[IKTime::eGame] += a_fDt;
        for (IKHook* p = m_Group.m_pFirstHook; p; p = p->m_pNext)
        {
            p->Update(&m_Time);
        }
        UpdateMatrices();
    }
    // The nodes' world matrices and, through them, their crates'.
    void UpdateMatrices()
    {
        for (CSGBranch& node : m_Nodes)
        {
            node.UpdateSceneGraph(true);
        }
    }
    unsigned PoolSize() const
    {
        unsigned n = 0;
        for (CSGLeaf* p = m_Cpnt.m_lFreeCrates; p; p = p->m_pNext)
        {
            ++n;
        }
        return n;
    }

    kgl::CGraphicWorld m_Graphic;
    kmeca::SBeaconWorld m_Beacons;
    kmeca::CRecordingOutlet m_Outlet;
    CKCrateCpnt m_Cpnt;
    CKGrpCrate m_Group;
    std::deque<CSGBranch> m_Nodes;
    std::deque<CDynamicGround> m_Grounds;
    std::vector<SGroundEdgeWithHeights> m_Edges;
    std::deque<CKHkCrate> m_Hooks;
    std::deque<CSGBranch> m_Leaves;
    std::deque<CKAABB> m_Volumes;
    kgl::CTestAnimClock m_Time;
};
}  // namespace kcrate
