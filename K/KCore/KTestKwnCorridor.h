// The ".KWN" malformed-input harness's rows for the corridor enemy and its
// component: the formation's level data read over a table of what it names
// (row, end and top figures, spear nodes, five volumes, the component, four
// particle effects, a projectile type, a squad, an item); seeds put the row
// count at 1 and 255, the action count at 1 and 256, action kinds at 5 and
// 255, and the tuning at zero, negative and NaN; the harness's mutations
// give the rest (counts of 0 or past the bytes, other classes, cuts). An
// accepted formation is run: started, its sector made valid, 300 frames
// (a seed) or 6 (a mutation) with touches on its body, its messages, then
// destroyed.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <cmath>
#include <limits>

#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"
#include "Commun/K/KEnemy/KTestCorridor.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "K/KCore/KTestKwnHero.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceProjectiles/KTestProjectiles.h"

namespace kwnmalformed
{
struct SKwnCorridor
{
    SKwnCorridor()
        : m_Table({&m_aAnimated[0], &m_aAnimated[1], &m_aAnimated[2], &m_aAnimated[3], &m_aAnimated[4],
                   &m_aSpears[0], &m_aSpears[1], &m_aVolumes[0], &m_aVolumes[1], &m_aVolumes[2], &m_aVolumes[3],
                   &m_aVolumes[4], &m_Cpnt, &m_aFx[0], &m_aFx[1], &m_aFx[2], &m_aFx[3], &m_Projectiles, &m_Squad,
                   &m_Leaf, &m_Item})
    {
    }
    CAnimatedNode m_aAnimated[5];  // rows, end 0, end 1, top object
    CNode m_aSpears[2];
    CKAABB m_aVolumes[5];          // top, body, roof, spears
    CKCorridorEnemyCpnt m_Cpnt;
    CParticlesNodeFx m_aFx[4];
    kprojectiles::CTestProjectileType m_Projectiles;
    CKGrpSquad m_Squad;
    CNode m_Leaf;
    kwn::CItem m_Item;
    CKwnHeroTable m_Table;
};

template <class TWrite>
Bytes KwnCorridorWritten(SKwnCorridor& a_O, TWrite a_Write)
{
    kwn::CHandleWriter handles;
    a_O.m_Table.FillWriter(handles);
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    return a_Write(&file) ? file.m_Bytes : Bytes();
}

inline kcorridor::SCorridorData KwnCorridorBase(SKwnCorridor& a_O)
{
    kcorridor::SCorridorData d;
    d.m_u32LifeFlags = CKHkCorridorEnemy::eLifeRandomRowFacing | CKHkCorridorEnemy::eLifeSpearsStartOut;
    d.m_pLeaf = &a_O.m_Leaf;
    d.m_apLinks[4] = &a_O.m_aAnimated[4];
    d.m_apLinks[5] = &a_O.m_aVolumes[0];
    d.m_apLinks[6] = &a_O.m_aVolumes[1];
    d.m_apLinks[7] = &a_O.m_aVolumes[2];
    d.m_apLinks[8] = &a_O.m_Squad;
    d.m_apLinks[9] = &a_O.m_Projectiles;
    d.m_apLinks[10] = &a_O.m_Projectiles;
    d.m_pComponent = &a_O.m_Cpnt;
    d.m_Tuning = kcorridor::CorridorTuning();
    d.m_au8Bytes[1] = 1;  // one hit fells a row: the rows fall within the run
    d.m_Rows = {&a_O.m_aAnimated[0], &a_O.m_aAnimated[0], &a_O.m_aAnimated[0]};
    for (int e = 0; e < 2; ++e)
    {
        d.m_apEnds[e][0] = &a_O.m_aAnimated[1 + e];
        d.m_apEnds[e][1] = &a_O.m_aSpears[e];
        d.m_apEnds[e][2] = &a_O.m_aVolumes[3 + e];
    }
    d.m_Actions = {{0, 0, 0.2f}, {1, 0, 1.0f}, {2, 2, 0.0f}, {1, 0, -1.0f}, {3, 1, 0.0f}, {4, 0, 0.0f}};
    return d;
}

inline std::vector<Bytes> CorridorSeeds(CKwnWorld&)
{
    SKwnCorridor o;
    kcorridor::SCorridorData const base = KwnCorridorBase(o);
    auto written = [&o](kcorridor::SCorridorData const& a_D) {
        return KwnCorridorWritten(o, [&](IKFile* f) { return kcorridor::WriteCorridorData(f, a_D); });
    };
    std::vector<Bytes> seeds = {written(base)};
    for (size_t uRows : {size_t(1), size_t(255)})
    {
        kcorridor::SCorridorData d = base;
        d.m_Rows.assign(uRows, &o.m_aAnimated[0]);
        seeds.push_back(written(d));
    }
    for (size_t uActions : {size_t(1), size_t(256)})
    {
        kcorridor::SCorridorData d = base;
        d.m_Actions.assign(uActions, {1, 2, 2.0f});
        seeds.push_back(written(d));
    }
    for (uint8_t u8Kind : {uint8_t(5), uint8_t(255)})
    {
        kcorridor::SCorridorData d = base;
        d.m_Actions[1].m_u8Kind = u8Kind;
        seeds.push_back(written(d));
    }
    float const afFill[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float fFill : afFill)
    {
        kcorridor::SCorridorData d = base;
        auto* pf = reinterpret_cast<float*>(&d.m_Tuning);
        for (size_t i = 0; i < sizeof d.m_Tuning / 4; ++i)
        {
            pf[i] = fFill;
        }
        d.m_fEndAttackDelay = fFill;
        d.m_Actions[0].m_fValue = fFill;
        seeds.push_back(written(d));
    }
    // Nothing optional: no squad, projectiles, top object, volumes or ends.
    kcorridor::SCorridorData bare = base;
    for (IKSerializable*& p : bare.m_apLinks)
    {
        p = nullptr;
    }
    for (auto& end : bare.m_apEnds)
    {
        for (IKSerializable*& p : end)
        {
            p = nullptr;
        }
    }
    seeds.push_back(written(bare));
    return seeds;
}

inline int ReadCorridor(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnCorridor o;
    CKHkCorridorEnemy corridor;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return corridor.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        corridor.PostLoad(eSerializationLevel);
        for (CKAABB& v : o.m_aVolumes)
        {
            v.m_pOwner = &corridor;
        }
        corridor.Start();
        corridor.SectorNowValid();
        CKAABB fist;
        kgl::CFxClock time(IKTime::eRunning, 1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f);
        // The seeds themselves (the odd tunings among them) run 300 frames;
        // their thousands of mutations a few frames each.
        static std::vector<Bytes> const s_Seeds = CorridorSeeds(a_W);
        bool bSeed = false;
        for (Bytes const& seed : s_Seeds)
        {
            bSeed = bSeed || seed == a_Input;
        }
        int const iFrames = bSeed ? 300 : 6;
        for (int i = 0; i < iFrames; ++i)
        {
            if (i % 25 == 2 && corridor.m_pBodyVolume)
            {
                corridor.OnCollision(&fist, corridor.m_pBodyVolume, CVector3(0.0f, 1.0f, float(i % 50) * 0.2f));
            }
            corridor.Update(&time);
        }
        SHeroHitProperties hit;
        hit.m_pVolume = corridor.m_pTopVolume;
        corridor.MessageProc(CKHkCorridorEnemy::c_u16MsgHeroHit, &hit);
        corridor.MessageProc(CKHkCorridorEnemy::c_u16MsgReInit, nullptr);
        corridor.Update(&time);
        corridor.MessageProc(CKHkCorridorEnemy::c_u16MsgInstantKill, nullptr);
        corridor.Update(&time);
        corridor.SectorNowInvalid();
        // Hung figures let go before the nodes go.
        if (o.m_aAnimated[4].m_pParent)
        {
            o.m_aAnimated[4].m_pParent->DetachChild(&o.m_aAnimated[4]);
        }
    }
    corridor.Destroy();
    return iResult;
}

inline std::vector<Bytes> CorridorCpntSeeds(CKwnWorld&)
{
    SKwnCorridor o;
    IKSerializable* const apAll[4] = {&o.m_aFx[0], &o.m_aFx[1], &o.m_aFx[2], &o.m_aFx[3]};
    IKSerializable* const apNone[4] = {nullptr, nullptr, nullptr, nullptr};
    return {KwnCorridorWritten(o, [&](IKFile* f) { return kcorridor::WriteCorridorCpnt(f, apAll); }),
            KwnCorridorWritten(o, [&](IKFile* f) { return kcorridor::WriteCorridorCpnt(f, apNone); })};
}

inline int ReadCorridorCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnCorridor o;
    CKCorridorEnemyCpnt cpnt;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    cpnt.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
