// The effect service: registration of the effect classes, the level record,
// the pooled list, the effects' states, the uniques and the emitters.
#include "K/KCore/CKSrvFx.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/Main/ScreenFx/CPostRenderingFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKLightningObjectNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKHedgeHopTrailNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKQuadNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"

namespace
{
struct SPool
{
    uint8_t m_u8Variant;
    std::vector<IKSerializable*> m_Instances;
};
struct SEntry
{
    std::vector<SPool> m_Pools;
    uint32_t m_u32Ident;
};

// The service's level record, references as raw pointers (a file without
// loading interface), counts as given.
kwn::Bytes ServiceRecord(std::vector<SEntry> const& a_Entries, std::vector<IKSerializable*> const& a_Particles,
                         std::vector<IKSerializable*> const& a_Impulses, std::vector<IKSerializable*> const& a_Uniques)
{
    kwn::COut out(nullptr);
    bool bOk = out.Put(uint8_t(a_Entries.size()));
    for (SEntry const& entry : a_Entries)
    {
        bOk = bOk && out.Put(uint8_t(entry.m_Pools.size()));
        for (SPool const& pool : entry.m_Pools)
        {
            bOk = bOk && out.Put(uint8_t(pool.m_Instances.size())) && out.Put(pool.m_u8Variant);
            for (IKSerializable* p : pool.m_Instances)
            {
                bOk = bOk && KWriteReference(out.File(), p);
            }
        }
        bOk = bOk && out.Put(entry.m_u32Ident);
    }
    bOk = bOk && out.Put(uint32_t(a_Particles.size()));
    for (IKSerializable* p : a_Particles)
    {
        bOk = bOk && KWriteReference(out.File(), p);
    }
    bOk = bOk && out.Put(uint32_t(a_Impulses.size()));
    for (IKSerializable* p : a_Impulses)
    {
        bOk = bOk && KWriteReference(out.File(), p);
    }
    bOk = bOk && out.Put(uint8_t(a_Uniques.size()));
    for (IKSerializable* p : a_Uniques)
    {
        bOk = bOk && KWriteReference(out.File(), p);
    }
    EXPECT_TRUE(bOk);
    return out.Take();
}

int LoadFrom(IKSerializable& a_Object, kwn::Bytes a_Bytes, ESerializationType a_eType = eSerializationLevel)
{
    CFileInMem block;
    block.Create(a_Bytes.data(), unsigned(a_Bytes.size()));
    CKFileMem file;
    if (!file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr))
    {
        return -1;
    }
    return a_Object.Load(&file, a_eType);
}

constexpr unsigned c_uArc = CKElectricArcNodeFx::c_uIdent;

// A world with the service's level: entry 0 = arcs {variant 0: a0, a1},
// {variant 1: none}; entry 1 = arcs {variant 1: b0}, {variant 2: b1, b2};
// three particle emitters, two impulse emitters, the HDR unique.
struct SServiceLevel
{
    SServiceLevel()
    {
        m_HDR.m_pStackSetting = &m_StackSetting;
        m_HDR.m_pDefaultSetting = &m_DefaultSetting;
        m_Record = ServiceRecord({{{{0, {&m_aArcs[0], &m_aArcs[1]}}, {1, {}}}, c_uArc},
                                  {{{1, {&m_aArcs[2]}}, {2, {&m_aArcs[3], &m_aArcs[4]}}}, c_uArc}},
                                 {&m_aEmitters[0], &m_aEmitters[1], &m_aEmitters[2]},
                                 {&m_aImpulses[0], &m_aImpulses[1]}, {&m_HDR});
        for (CKElectricArcNodeFx& arc : m_aArcs)
        {
            arc.m_u8State = 0;  // anything: PostLoad frees them
            arc.m_pOwner = &m_Other;
        }
    }
    bool Load() { return LoadFrom(m_Service, m_Record) == 1 && m_Service.PostLoad(eSerializationLevel) == 1; }
    CKElectricArcFxData& Data(uint8_t a_u8Variant)
    {
        m_Data.m_u8Variant = a_u8Variant;
        return m_Data;
    }

    CKTestWorld m_World;
    CKSrvFx m_Service;
    CKElectricArcNodeFx m_aArcs[5];
    CParticlesNodeFx m_aEmitters[3];
    CParticlesNodeFx m_aImpulses[2];
    CHDRData m_StackSetting, m_DefaultSetting;
    CKHDRNodeFx m_HDR;
    CKElectricArcFxData m_Data;
    TKTestClass<12, 900, IKSerializable> m_Owner, m_Other;
    kwn::Bytes m_Record;
};
}  // namespace

TEST(CKSrvFxTest, RegistersEveryEffectClassWithItsKindsAndItsPlayer)
{
    CKTestWorld w;
    struct SRow
    {
        unsigned m_uData, m_uFx, m_uFxIdent, m_uFxBase;
    };
    unsigned const uNode = IKNodeFx::c_uIdent, u2d = IKNode2dFx::c_uIdent;
    SRow const aRows[] = {{60, 62, 3980, uNode},   {92, 87, 5580, u2d},    {93, 89, 5708, uNode},
                          {95, 94, 6028, uNode},   {102, 101, 6476, uNode}, {104, 103, 6604, u2d},
                          {106, 105, 6732, uNode}, {181, 177, 11340, uNode}, {196, 195, 12492, uNode},
                          {206, 207, 13260, uNode}};
    EXPECT_EQ(IKFx::c_uIdent, 5452u);
    EXPECT_EQ(IKNodeFx::c_uIdent, 5260u);
    EXPECT_EQ(IKNode2dFx::c_uIdent, 5516u);
    EXPECT_EQ(IKFxData::c_uIdent, 12364u);
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_uData);
        auto* pData = dynamic_cast<IKFxData*>(InternKCreateClassTI(12, row.m_uData));
        auto* pFx = dynamic_cast<IKFx*>(InternKCreateClassTI(12, row.m_uFx));
        ASSERT_NE(pData, nullptr);
        ASSERT_NE(pFx, nullptr);
        EXPECT_EQ(KMakeIdent(12, row.m_uFx), row.m_uFxIdent);
        EXPECT_EQ(pData->GetAssociatedFxClassIdentifier(), row.m_uFxIdent);
        EXPECT_EQ(pFx->IsUniqueFx(), row.m_uFx == 62);
        unsigned const uOtherBase = row.m_uFxBase == uNode ? u2d : uNode;
        for (unsigned uIdent : {KMakeIdent(12, row.m_uData), 12364u, 6u, 12u})
        {
            EXPECT_TRUE(pData->IsKindOfClass(uIdent)) << uIdent;
        }
        for (unsigned uIdent : {row.m_uFxIdent, 5452u, row.m_uFxBase, 1u})
        {
            EXPECT_FALSE(pData->IsKindOfClass(uIdent)) << uIdent;
        }
        for (unsigned uIdent : {row.m_uFxIdent, 5452u, row.m_uFxBase, 12u})
        {
            EXPECT_TRUE(pFx->IsKindOfClass(uIdent)) << uIdent;
        }
        for (unsigned uIdent : {KMakeIdent(12, row.m_uData), uOtherBase, 12364u, 6u})
        {
            EXPECT_FALSE(pFx->IsKindOfClass(uIdent)) << uIdent;
        }
        EXPECT_EQ(pFx->m_u8State, IKFx::c_u8Free);
        EXPECT_EQ(pFx->m_pOwner, nullptr);
        EXPECT_EQ(pData->m_u8Variant, 0);
        KDeleteClass(pData);
        KDeleteClass(pFx);
    }
    auto* pService = dynamic_cast<CKSrvFx*>(InternKCreateClassTI(1, 14));
    ASSERT_NE(pService, nullptr);
    EXPECT_EQ(pService->m_i32Priority, 100);
    EXPECT_EQ(w.m_pPages->GetServiceFx(), pService);
    EXPECT_TRUE(pService->IsKindOfClass(KMakeIdent(1, 14)));
    EXPECT_TRUE(pService->IsKindOfClass(eIdentIKService));
    KDeleteClass(pService);
    EXPECT_EQ(w.m_pPages->GetServiceFx(), nullptr);
}

TEST(CKSrvFxTest, PostLoadListsThePoolsInTableOrderAllFreeWithoutOwner)
{
    SServiceLevel l;
    ASSERT_TRUE(l.Load());
    ASSERT_EQ(l.m_Service.m_u8PooledCount, 5);
    for (unsigned i = 0; i < 5; ++i)
    {
        EXPECT_EQ(l.m_Service.m_ppPooled[i], &l.m_aArcs[i]) << i;
        EXPECT_EQ(l.m_aArcs[i].m_u8State, IKFx::c_u8Free);
        EXPECT_EQ(l.m_aArcs[i].m_pOwner, nullptr);
    }
    ASSERT_EQ(l.m_Service.m_u8UniqueCount, 1);
    EXPECT_EQ(l.m_Service.m_ppUniques[0], &l.m_HDR);
    EXPECT_TRUE(l.m_HDR.IsFree());
    EXPECT_EQ(l.m_Service.GetNbParticlesEmitter(), 3u);
    EXPECT_EQ(l.m_Service.GetNbImpulseEmitter(), 2u);
    EXPECT_EQ(l.m_Service.GetParticlesEmitter(2), &l.m_aEmitters[2]);
    EXPECT_EQ(l.m_Service.GetImpulseEmitter(1), &l.m_aImpulses[1]);
    // The game pass reads nothing.
    CKSrvFx other;
    EXPECT_EQ(LoadFrom(other, l.m_Record, eSerializationGame), 1);
    EXPECT_EQ(other.m_u8MappingCount, 0);
}

TEST(CKSrvFxTest, EffectStatesFollowStartsStopsAndTheOwnersReturns)
{
    enum EStep
    {
        eStart,
        eStartReserved,
        eSelfStop,
        eUnLockOwner,
        eUnLockOther,
        eReleaseOwner,
        eReleaseOther,
        eServiceStop,
        eServiceRestart,
    };
    struct SScenario
    {
        char const* m_szName;
        std::vector<std::pair<EStep, uint8_t>> m_Steps;  // step, state afterwards
    };
    SScenario const aScenarios[] = {
        {"plain run", {{eStart, 0}, {eSelfStop, 1}}},
        {"reserved run", {{eStartReserved, 2}, {eSelfStop, 3}, {eUnLockOther, 3}, {eUnLockOwner, 1}}},
        {"released", {{eStartReserved, 2}, {eReleaseOther, 2}, {eReleaseOwner, 1}}},
        {"unlocked running", {{eStartReserved, 2}, {eUnLockOwner, 0}, {eSelfStop, 1}}},
        {"service stop", {{eStartReserved, 2}, {eServiceStop, 1}}},
        {"service restart", {{eStartReserved, 2}, {eSelfStop, 3}, {eServiceRestart, 1}}},
        {"plain stopped by the service", {{eStart, 0}, {eServiceStop, 1}}},
    };
    for (SScenario const& scenario : aScenarios)
    {
        SCOPED_TRACE(scenario.m_szName);
        SServiceLevel l;
        ASSERT_TRUE(l.Load());
        CKElectricArcNodeFx& arc = l.m_aArcs[0];
        for (auto const& [eStep, u8State] : scenario.m_Steps)
        {
            switch (eStep)
            {
            case eStart: EXPECT_EQ(l.m_Service.StartEffect(&l.Data(0), &l.m_Owner), &arc); break;
            case eStartReserved: EXPECT_EQ(l.m_Service.StartReservedEffect(&l.Data(0), &l.m_Owner), &arc); break;
            case eSelfStop: arc.StopFx(); break;
            case eUnLockOwner: arc.UnLockFx(&l.m_Owner); break;
            case eUnLockOther: arc.UnLockFx(&l.m_Other); break;
            case eReleaseOwner: arc.ReleaseFx(&l.m_Owner); break;
            case eReleaseOther: arc.ReleaseFx(&l.m_Other); break;
            case eServiceStop: l.m_Service.Stop(); break;
            case eServiceRestart: l.m_Service.Restart(); break;
            }
            EXPECT_EQ(arc.m_u8State, u8State) << "after step " << int(eStep);
            if (u8State == 2)
            {
                EXPECT_EQ(arc.m_pOwner, &l.m_Owner);
                EXPECT_EQ(arc.m_pData, &l.m_Data);
                EXPECT_TRUE(arc.IsReservedBy(&l.m_Owner));
                EXPECT_FALSE(arc.IsReservedBy(&l.m_Other));
            }
            // Only free effects are handed out: the next start takes the second arc.
            EXPECT_EQ(arc.IsFree(), u8State == 1);
        }
    }
}

TEST(CKSrvFxTest, StartsTakeTheFirstPoolOfTheVariantAndTheFirstFreeInstance)
{
    SServiceLevel l;
    ASSERT_TRUE(l.Load());
    // Variant 1's first pool (entry 0) is empty: null, although entry 1 has one.
    EXPECT_EQ(l.m_Service.StartEffect(&l.Data(1), &l.m_Owner), nullptr);
    EXPECT_TRUE(l.m_aArcs[2].IsFree());
    // Variant 2 lives in entry 1 only.
    EXPECT_EQ(l.m_Service.StartEffect(&l.Data(2), &l.m_Owner), &l.m_aArcs[3]);
    EXPECT_EQ(l.m_Service.StartReservedEffect(&l.Data(2), &l.m_Owner), &l.m_aArcs[4]);
    // Every instance busy: null until the owner gives one back.
    EXPECT_EQ(l.m_Service.StartEffect(&l.Data(2), &l.m_Owner), nullptr);
    l.m_aArcs[4].ReleaseFx(&l.m_Owner);
    EXPECT_EQ(l.m_Service.StartEffect(&l.Data(2), &l.m_Other), &l.m_aArcs[4]);
    EXPECT_EQ(l.m_aArcs[4].m_pOwner, &l.m_Other);
    // An unknown variant, unique data without a unique of its class, no data.
    EXPECT_EQ(l.m_Service.StartEffect(&l.Data(7), &l.m_Owner), nullptr);
    l.m_Data.m_u8Unique = 1;
    EXPECT_EQ(l.m_Service.StartEffect(&l.Data(0), &l.m_Owner), nullptr);
    EXPECT_EQ(l.m_Service.StartEffect(nullptr, &l.m_Owner), nullptr);
    // A running effect is updated, a free one not; a stopped reserved one still is.
    l.m_aArcs[3].StopFx();
    EXPECT_TRUE(l.m_aArcs[3].IsFree());
}

TEST(CKSrvFxTest, ARunningUniqueTakesNewDataAndOwnerWithoutARestart)
{
    SServiceLevel l;
    ASSERT_TRUE(l.Load());
    CKHDRFxData first, second;
    first.m_u8Unique = second.m_u8Unique = 1;
    first.m_fCurrentSpeed = second.m_fCurrentSpeed = 1.0f;
    l.m_DefaultSetting.m_fHDRLevel = 0.7f;
    EXPECT_EQ(l.m_Service.StartEffect(&first, &l.m_Owner), &l.m_HDR);
    EXPECT_EQ(l.m_HDR.m_u8State, 0);
    EXPECT_EQ(l.m_DefaultSetting.m_fHDRLevel, 0.0f);  // the start's reset
    EXPECT_EQ(l.m_HDR.m_pDefaultData, &first);
    l.m_DefaultSetting.m_fHDRLevel = 0.4f;
    EXPECT_EQ(l.m_Service.StartEffect(&second, &l.m_Other), &l.m_HDR);
    EXPECT_EQ(l.m_HDR.m_pDefaultData, &second);
    EXPECT_EQ(l.m_HDR.m_pOwner, &l.m_Other);
    EXPECT_EQ(l.m_DefaultSetting.m_fHDRLevel, 0.4f);  // not started again
    l.m_Service.Stop();
    EXPECT_TRUE(l.m_HDR.IsFree());
}

TEST(CKSrvFxTest, ParticleEmittersTakePointsAndImpulseEmittersFireOnceAFrame)
{
    CKTestWorld w;
    std::vector<std::unique_ptr<CParticlesNodeFx>> particles, impulses;
    std::vector<IKSerializable*> particleRefs, impulseRefs;
    for (int i = 0; i < 50; ++i)
    {
        particles.push_back(std::make_unique<CParticlesNodeFx>());
        particleRefs.push_back(particles.back().get());
    }
    for (int i = 0; i < 2; ++i)
    {
        impulses.push_back(std::make_unique<CParticlesNodeFx>());
        impulseRefs.push_back(impulses.back().get());
    }
    impulseRefs.push_back(nullptr);  // an impulse entry without emitter
    CKSrvFx service;
    ASSERT_EQ(LoadFrom(service, ServiceRecord({}, particleRefs, impulseRefs, {})), 1);
    ASSERT_EQ(service.PostLoad(eSerializationLevel), 1);
    CVector3 const vAt(1.0f, 2.0f, 3.0f), vDir(0.0f, 1.0f, 0.0f);

    // Emitter 49, not emitting: shown and switched on, and a point added.
    CParticlesNodeFx& last = *particles[49];
    last.m_ui32Flags |= CSGLeaf::eFlagHidden;
    last.m_ui32EmitterKind = CParticlesNodeFx::c_u32PointListKind;  // no entity to make without a host
    service.ImpulseEmitter(49, vAt, vDir);
    EXPECT_FALSE(last.m_ui32Flags & CSGLeaf::eFlagHidden);
    EXPECT_EQ(last.m_ui8PointCount, 1);
    // Emitting already: left hidden, the point added all the same.
    CParticlesNodeFx& first = *particles[0];
    first.m_ui32Flags |= uint32_t(CSGLeaf::eFlagHidden) | uint32_t(CParticlesNodeFx::eFlagEmitting);
    service.ImpulseEmitter(0, vAt, vDir);
    EXPECT_TRUE(first.m_ui32Flags & CSGLeaf::eFlagHidden);
    EXPECT_EQ(first.m_ui8PointCount, 1);
    EXPECT_EQ(first.m_pPointPositions[0], vAt);

    // 50 is impulse entry 0: fired once until the next update.
    service.ImpulseEmitter(50, vAt, vDir);
    EXPECT_TRUE(impulses[0]->m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
    EXPECT_EQ(service.m_pImpulseEmitters[0].m_u8Fired, 1);
    EXPECT_EQ(service.m_pImpulseEmitters[1].m_u8Fired, 0);
    impulses[0]->m_ui32Flags &= ~uint32_t(CParticlesNodeFx::eFlagImpulse);
    service.ImpulseEmitter(50, vAt, vDir);
    EXPECT_FALSE(impulses[0]->m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
    service.ImpulseEmitter(51, vAt, vDir);
    EXPECT_EQ(service.m_pImpulseEmitters[1].m_u8Fired, 1);
    service.Update(nullptr);
    EXPECT_EQ(service.m_pImpulseEmitters[0].m_u8Fired, 0);
    EXPECT_EQ(service.m_pImpulseEmitters[1].m_u8Fired, 0);
    service.ImpulseEmitter(50, vAt, vDir);
    EXPECT_TRUE(impulses[0]->m_ui32Flags & CParticlesNodeFx::eFlagImpulse);

    // Past the counts, negative, an entry without emitter: nothing, and the getters answer null.
    for (int32_t i32Index : {-1, 52, 53, 1000, INT32_MAX})
    {
        service.ImpulseEmitter(i32Index, vAt, vDir);
    }
    EXPECT_EQ(service.m_pImpulseEmitters[2].m_u8Fired, 0);
    EXPECT_EQ(service.GetParticlesEmitter(50), nullptr);
    EXPECT_EQ(service.GetImpulseEmitter(3), nullptr);
    EXPECT_EQ(service.GetImpulseEmitter(2), nullptr);
}

TEST(CKSrvFxTest, RecordsWithTooManyEffectsOrReferencesOfTheWrongKindFail)
{
    CKTestWorld w;
    std::vector<std::unique_ptr<CKElectricArcNodeFx>> arcs;
    std::vector<IKSerializable*> all;
    for (int i = 0; i < 256; ++i)
    {
        arcs.push_back(std::make_unique<CKElectricArcNodeFx>());
        all.push_back(arcs.back().get());
    }
    std::vector<IKSerializable*> const first255(all.begin(), all.begin() + 255);
    CKQuadNodeFx quad;
    CKFlashFxData data;
    CParticlesNodeFx emitter;
    struct SRow
    {
        char const* m_szName;
        kwn::Bytes m_Record;
        int m_iResult;
    };
    SRow const aRows[] = {
        {"255 pooled", ServiceRecord({{{{0, first255}}, c_uArc}}, {}, {}, {}), 1},
        {"256 pooled over two pools",
         ServiceRecord({{{{0, first255}, {1, {all[255]}}}, c_uArc}}, {}, {}, {}), 0},
        {"256 pooled over two entries",
         ServiceRecord({{{{0, first255}}, c_uArc}, {{{0, {all[255]}}}, c_uArc}}, {}, {}, {}), 0},
        {"instance of another class", ServiceRecord({{{{0, {all[0], &quad}}}, c_uArc}}, {}, {}, {}), 0},
        {"null instance", ServiceRecord({{{{0, {nullptr}}}, c_uArc}}, {}, {}, {}), 0},
        {"unregistered identifier, empty pool", ServiceRecord({{{{0, {}}}, KMakeIdent(12, 999)}}, {}, {}, {}), 1},
        {"unregistered identifier", ServiceRecord({{{{0, {all[0]}}}, KMakeIdent(12, 999)}}, {}, {}, {}), 0},
        {"particle emitter of another kind", ServiceRecord({}, {&emitter, &quad}, {}, {}), 0},
        {"impulse emitter of another kind", ServiceRecord({}, {}, {&data}, {}), 0},
        {"unique that is no effect", ServiceRecord({}, {}, {}, {&data}), 0},
        {"null emitters", ServiceRecord({}, {nullptr}, {nullptr}, {}), 1},
    };
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_szName);
        CKSrvFx service;
        EXPECT_EQ(LoadFrom(service, row.m_Record), row.m_iResult);
        if (row.m_iResult == 0)
        {
            // Nothing kept.
            EXPECT_EQ(service.m_pMapping, nullptr);
            EXPECT_EQ(service.m_u8MappingCount, 0);
            EXPECT_EQ(service.m_ppUniques, nullptr);
            EXPECT_EQ(service.m_ppParticleEmitters, nullptr);
        }
        // Every cut of the record fails.
        for (size_t uCut = 1; uCut < row.m_Record.size() && row.m_iResult == 1; ++uCut)
        {
            CKSrvFx cut;
            EXPECT_EQ(LoadFrom(cut, kwn::Bytes(row.m_Record.begin(), row.m_Record.begin() + long(uCut))), 0)
                << uCut;
        }
    }
}
