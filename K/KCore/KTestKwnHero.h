// The ".KWN" malformed-input harness's rows for the hero hook: a test hero's
// level data read over a table of the objects it names (the test hero
// group, two hot spots, a shadow component, an item). Seeds put each of the
// five reference-array counts at 0, 1, the group's count + 1 and 0xFF, and
// a hot spot and the shadow reference at none, an unknown GUID (handle -3),
// a handle past the table and an object of the wrong class (the group's
// handle is mutated by the harness: a hero without its group fails); the
// harness cuts each at every byte, so at every row. An accepted hero is
// then used: its engines built, initialised, three frames, messages, locked,
// restarted, destroyed.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <cstring>

#include "Commun/K/KHero/KTestHero.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace kwnmalformed
{
// Handles as the loader reads them: i (from 1) names the table's object
// i - 1, -3 is followed by a GUID looked up among the core's objects.
class CKwnHeroTable : public CKwnObjectTable
{
public:
    using CKwnObjectTable::CKwnObjectTable;
    unsigned ReadHandle(IKFile* a_pFile, IKSerializable*& a_pObject) override
    {
        a_pObject = nullptr;
        uint32_t u32Handle = 0;
        if (!KFileReadExact(a_pFile, &u32Handle, 4))
        {
            return 0;
        }
        if (u32Handle == 0xFFFFFFFDu)
        {
            CGuid guid;
            if (guid.Load(a_pFile) != 1)
            {
                return 0;
            }
            CKCoreManager* pCore = g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
            a_pObject = pCore ? pCore->GetGuidObject(guid) : nullptr;
            return 20;
        }
        a_pObject = u32Handle >= 1 && u32Handle <= m_Objects.size() ? m_Objects[u32Handle - 1] : nullptr;
        return 4;
    }
};

// What a hero names.
struct SKwnHero
{
    SKwnHero() : m_Table({&m_Group, &m_aSpots[0], &m_aSpots[1], &m_Shadow, &m_Item}) { m_Unknown.m_Guid = {{9, 9, 9, 9}}; }
    khero::CTestHeroGroup m_Group;
    CSGHotSpot m_aSpots[2];
    CKShadowCpnt m_Shadow;
    kwn::CItem m_Item;
    kwn::CItem m_OutOfRange;  // written as a handle past the table
    kwn::CItem m_Unknown;     // written by a GUID no object has
    CKwnHeroTable m_Table;
};

inline Bytes KwnHeroWritten(SKwnHero& a_O, khero::SHeroRowsData const& a_Rows)
{
    kwn::CHandleWriter handles;
    a_O.m_Table.FillWriter(handles);
    handles.m_Handles[&a_O.m_OutOfRange] = 40;
    handles.m_Handles[&a_O.m_Unknown] = 0;
    handles.m_ByGuid.insert(&a_O.m_Unknown);
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    bool const bOk = khero::WriteHookBasics(&file, nullptr) && khero::WriteHeroRows(&file, a_Rows);
    return bOk ? file.m_Bytes : Bytes();
}

inline std::vector<Bytes> HeroSeeds(CKwnWorld&)
{
    SKwnHero o;
    khero::SHeroRowsData base;
    base.m_pGroup = &o.m_Group;
    base.m_aRefs[0] = {&o.m_aSpots[0], &o.m_aSpots[1]};
    base.m_aRefs[1] = {nullptr};
    base.m_aRefs[2] = {nullptr, nullptr, nullptr};
    base.m_aRefs[3] = {&o.m_Item};
    base.m_aRefs[4] = {nullptr};
    base.m_apSingles[0] = &o.m_Shadow;
    std::vector<Bytes> seeds = {KwnHeroWritten(o, base)};
    khero::SGroupCounts const counts;
    uint8_t const au8GroupCounts[5] = {counts.m_u8HotSpots, counts.m_u8Particles, counts.m_u8Boundings,
                                       counts.m_u8Objects, counts.m_u8Trails};
    for (int a = 0; a < 5; ++a)
    {
        for (size_t uCount : {size_t(0), size_t(1), size_t(au8GroupCounts[a] + 1), size_t(0xFF)})
        {
            khero::SHeroRowsData rows = base;
            rows.m_aRefs[a].assign(uCount, a == 0 ? &o.m_aSpots[1] : nullptr);
            seeds.push_back(KwnHeroWritten(o, rows));
        }
    }
    IKSerializable* const apOdd[4] = {nullptr, &o.m_Unknown, &o.m_OutOfRange, &o.m_Item};
    // (A group that is none or not a hero group fails the hero: seeds must
    // read, so the mutations of the group's handle cover it.)
    for (IKSerializable* pOdd : apOdd)
    {
        khero::SHeroRowsData rows = base;
        rows.m_aRefs[0][0] = pOdd;
        rows.m_apSingles[0] = pOdd == &o.m_Item ? &o.m_aSpots[0] : pOdd;
        seeds.push_back(KwnHeroWritten(o, rows));
    }
    return seeds;
}

inline int ReadHero(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnHero o;
    khero::CTestHero hero;
    hero.m_bLog = false;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return hero.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        o.m_Group.m_apTable[0] = &hero;
        hero.PostLoad(eSerializationLevel);
        hero.SectorLoaded(hero.m_i32Sector);
        hero.InitializeDatas(true);
        kgl::CFxClock time(IKTime::eRunning, 0.125f, 0.125f, 0.125f);
        hero.m_aabWant[khero::eAnim][3] = true;
        for (int i = 0; i < 3; ++i)
        {
            hero.m_u32DynamicFlags |= IKHkHero::eDynInAir;
            hero.Update(&time);
        }
        // Ten frames of the common dynamics on the loaded tuning, whatever its
        // numbers: locomotion, a push, a curve timed by a loaded value, a
        // bounce, the slope slide, the water and the ground effects.
        hero.m_vWantedDirection = CVector3(0.6f, 0.0f, 0.8f);
        hero.m_fWantedSpeed = hero.m_Tuning.m_fSlopeSlideSpeed;
        hero.MakeImpactImpulse(hero.m_ImpactImpulse, CVector3(1.0f, 0.0f, 1.0f));
        hero.m_fCurveDuration = hero.m_Tuning.m_fSlopeSlideDelay;
        hero.m_vBounceVelocity = CVector3(0.0f, hero.m_Tuning.m_fGravity, 0.0f);
        for (int i = 0; i < 10; ++i)
        {
            hero.m_u32ControlFlags |= IKHkHero::eCtrlHarmfulGround | IKHkHero::eCtrlBounceGround;
            hero.Update(&time);
            for (uint8_t (IKHkHero::*pfState)(IKTime*, STATE_EVENT, uint8_t) :
                 {&IKHkHero::DynamicStateGround, &IKHkHero::DynamicStateImpulse, &IKHkHero::DynamicStateSlopeSlide,
                  &IKHkHero::DynamicStateCurve, &IKHkHero::DynamicStateBounce, &IKHkHero::DynamicStateSwim})
            {
                (hero.*pfState)(&time, eStateUpdate, 0);
            }
            hero.MakeJump(&time, true);
            hero.ConstructObjectMatrix(&time);
        }
        for (unsigned short u16Id : {0x0C33, 0x0C36, 0x0C3A, 0x0C42, 0x0C44})
        {
            hero.MessageProc(u16Id, nullptr);
        }
        hero.Lock();
        hero.Unlock();
        hero.Restart();
    }
    hero.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
