// The effect service: registration of the effect classes, the level record,
// and on an imported level the pooled list, the effects' states, the uniques
// and the emitters.
#include "K/KCore/CKSrvFx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestKwn.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestNodeFx.h"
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
// Checks the effect service by feeding it hand-written records and watching what it lists, starts,
// updates and frees. SEntry and SPool describe the pooled part of such a record and
// WriteServiceRecord turns it into bytes. These reach the service either directly through LoadFrom
// or inside a whole level that SServiceLevel writes and imports. PostLoad then lists the pooled
// effects and marks them free, after which starts pick a pooled effect by class and variant, a
// unique by class and an emitter by index.
struct SPool
{
    // Compared with the m_u8Variant of the data passed to a start; the first pool of the class
    // with an equal variant is the one used, even when it is empty.
    uint8_t m_u8Variant;
    // Written as references, with the count in a single byte, so one pool holds at most 255.
    std::vector<IKSerializable*> m_Instances;
};
// One mapping entry: the pools of a single effect class. The same class may appear in several
// entries, as the arcs do in SServiceLevel.
struct SEntry
{
    std::vector<SPool> m_Pools;
    // Written after the pools, so a loader meets the references before it knows which class they
    // have to belong to.
    uint32_t m_u32Ident;
};

// The service's level record through a_pFile's saving interface (handles in
// a level, raw pointers without one), counts as given.
bool WriteServiceRecord(IKFile* a_pFile, std::vector<SEntry> const& a_Entries,
                        std::vector<IKSerializable*> const& a_Particles, std::vector<IKSerializable*> const& a_Impulses,
                        std::vector<IKSerializable*> const& a_Uniques)
{
    // Writes the raw bytes of whatever type it is given, so the casts at the calls below decide
    // the field widths in the record. Dropping one would write a size_t instead of one or four
    // bytes.
    auto Put = [a_pFile](auto const& a_Value) { return a_pFile->Write(&a_Value, sizeof a_Value) == sizeof a_Value; };
    // Stops at the first reference that cannot be written; an empty list counts as success and
    // writes nothing.
    auto References = [a_pFile](std::vector<IKSerializable*> const& a_Objects) {
        return std::all_of(a_Objects.begin(), a_Objects.end(),
                           [a_pFile](IKSerializable* a_p) { return KWriteReference(a_pFile, a_p); });
    };
    bool bOk = Put(uint8_t(a_Entries.size()));
    for (SEntry const& entry : a_Entries)
    {
        bOk = bOk && Put(uint8_t(entry.m_Pools.size()));
        for (SPool const& pool : entry.m_Pools)
        {
            // The count comes before the variant here, the reverse of the order in SPool.
            bOk = bOk && Put(uint8_t(pool.m_Instances.size())) && Put(pool.m_u8Variant) && References(pool.m_Instances);
        }
        bOk = bOk && Put(entry.m_u32Ident);
    }
    // The two emitter counts take four bytes each, while the count of uniques takes one like those
    // of the entries and pools.
    return bOk && Put(uint32_t(a_Particles.size())) && References(a_Particles) && Put(uint32_t(a_Impulses.size())) &&
           References(a_Impulses) && Put(uint8_t(a_Uniques.size())) && References(a_Uniques);
}

// Writes the record without a level, so the references are raw addresses. The bytes are therefore
// good only in this process and while the named objects live. A failed write is reported as a test
// failure, but whatever was written is still returned.
kwn::Bytes ServiceRecord(std::vector<SEntry> const& a_Entries, std::vector<IKSerializable*> const& a_Particles,
                         std::vector<IKSerializable*> const& a_Impulses, std::vector<IKSerializable*> const& a_Uniques)
{
    kwn::COut out(nullptr);
    EXPECT_TRUE(WriteServiceRecord(out.File(), a_Entries, a_Particles, a_Impulses, a_Uniques));
    return out.Take();
}

// Loads the object from bytes in memory. The result -1 means that the file could not be opened,
// which keeps it apart from the 0 and 1 that Load itself gives for failure and success.
int LoadFrom(IKSerializable& a_Object, kwn::Bytes a_Bytes, ESerializationType a_eType = eSerializationLevel)
{
    // Only describes the bytes. a_Bytes is taken by value and so outlives the file that reads from
    // it.
    CFileInMem block;
    block.Create(a_Bytes.data(), unsigned(a_Bytes.size()));
    CKFileMem file;
    // The memory file takes the address of the block where a disk file would take its name, hence
    // the cast.
    if (!file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr))
    {
        return -1;
    }
    return a_Object.Load(&file, a_eType);
}

constexpr unsigned c_uArc = CKElectricArcNodeFx::c_uIdent;

// A level written by the builder and imported through the loading manager:
// the service manager lists the effect service, whose record names entry 0 =
// arcs {variant 0: 2 arcs}, {variant 1: none} and entry 1 = arcs {variant 1:
// 1 arc}, {variant 2: 2 arcs}, three particle emitters, two impulse emitters
// and the HDR unique. The record names the arcs out of their loading order
// (c_auArcOrder): m_apArcs holds them in the record's order.
struct SServiceLevel
{
    // Position i of the record names source arc c_auArcOrder[i], so the first pooled arc is
    // instance 3 and the second instance 0. With the plain order 0 to 4, a service that listed
    // effects by loading order would pass the tests too.
    static constexpr unsigned c_auArcOrder[5] = {3, 0, 4, 1, 2};

    // Describes the level section by section and stores the finished file, but does not import it.
    // That is left to Load, so that a test can stop on a failed import.
    SServiceLevel()
    {
        // Switched off for the lifetime of the fixture; the destructor turns it on again.
        kwn::Logging() = false;
        m_pService = dynamic_cast<CKSrvFx*>(m_W.m_Services.FindService(CKSrvFx::c_uClassID));
        std::vector<IKSerializable*> arcs;
        for (unsigned u : c_auArcOrder)
        {
            arcs.push_back(&m_aArcSources[u]);
        }
        // Indices into arcs are record positions and not instance numbers: variant 2, for example,
        // holds positions 3 and 4, which are source arcs 1 and 2.
        std::vector<SEntry> const entries = {{{{0, {arcs[0], arcs[1]}}, {1, {}}}, c_uArc},
                                             {{{1, {arcs[2]}}, {2, {arcs[3], arcs[4]}}}, c_uArc}};
        std::vector<IKSerializable*> const particles = {&m_aEmitterSources[0], &m_aEmitterSources[1],
                                                        &m_aEmitterSources[2]};
        std::vector<IKSerializable*> const impulses = {&m_aEmitterSources[3], &m_aEmitterSources[4]};
        // One section for each class, named by category and class id. Load asks for its instances
        // with the same pairs, such as 11 and 19 for the emitters.
        kwn::SLevelClass manager(0, 1, 0), service(1, CKSrvFx::c_uClassID, 0), arcClass(12, CKElectricArcNodeFx::c_uClassID),
            hdrClass(12, CKHDRNodeFx::c_uClassID), settings(13, 21), emitters(11, 19);
        // Copied into a local so that the writer below captures the service pointer itself and
        // does not need this.
        IKSerializable* pService = m_pService;
        manager.m_Level = {{&m_W.m_Services, [pService](IKFile* a_pFile) {
                                uint32_t const u32Count = 1;
                                return a_pFile->Write(&u32Count, 4) == 4 && KWriteReference(a_pFile, pService);
                            }}};
        IKSerializable* pHDR = &m_HDRSource;
        // Captures by value: the writer carries its own copies of the entry and emitter lists.
        service.m_Level = {{m_pService, [=](IKFile* a_pFile) {
                                return WriteServiceRecord(a_pFile, entries, particles, impulses, {pHDR});
                            }}};
        // The place in this list becomes the instance index that GetInstance takes later. The null
        // reference stands where the arc's scene node would be, so these arcs run without one.
        for (CKElectricArcNodeFx& arc : m_aArcSources)
        {
            arcClass.m_Level.push_back({&arc, [](IKFile* a_pFile) {
                                            uint8_t const au8Counts[3] = {4, 2, 4};  // segments, branch, bands
                                            return KWriteReference(a_pFile, nullptr) && a_pFile->Write(au8Counts, 3) == 3;
                                        }});
        }
        IKSerializable* pStack = &m_aSettingSources[0];
        IKSerializable* pDefault = &m_aSettingSources[1];
        // Three references: no scene node, then the two settings, the second of which becomes
        // m_pDefaultSetting.
        hdrClass.m_Level = {{pHDR, [pStack, pDefault](IKFile* a_pFile) {
                                 return KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, pStack) &&
                                        KWriteReference(a_pFile, pDefault);
                             }}};
        // Thirteen bytes for each setting: a four-byte level, a four-byte mode and five single
        // bytes.
        for (CHDRData& setting : m_aSettingSources)
        {
            settings.m_Level.push_back({&setting, [](IKFile* a_pFile) {
                                            float const fLevel = 0.5f;
                                            uint32_t const u32Mode = 2;
                                            uint8_t const au8Colour[5] = {255, 255, 255, 255, 1};  // colour, enabled
                                            return a_pFile->Write(&fLevel, 4) == 4 && a_pFile->Write(&u32Mode, 4) == 4 &&
                                                   a_pFile->Write(au8Colour, 5) == 5;
                                        }});
        }
        // Emitters keep their array order in the file: indices 0 to 2 are the particle emitters, 3
        // and 4 the impulse emitters.
        for (CParticlesNodeFx& emitter : m_aEmitterSources)
        {
            emitters.m_Level.push_back(
                {&emitter, [](IKFile* a_pFile) { return kgl::WriteTestParticleNode(a_pFile, kgl::SParticleFile()); }});
        }
        kwn::CLevelWriter writer({manager, service, arcClass, hdrClass, settings, emitters});
        // The name under which ImportKLevel(2) finds the level.
        m_W.Put("LVL002\\LVL02.KWN", writer.Level());
    }
    // Stops the service before the level is unloaded, while the effects it points to still exist.
    ~SServiceLevel()
    {
        if (m_pService)
        {
            m_pService->Stop();
        }
        m_W.m_Loading.UnloadKLevel();
        kwn::Logging() = true;
    }
    // Imported: the loaded arcs in the record's order, the HDR unique and the emitters.
    bool Load()
    {
        // A missing service or an import result other than 1 ends here, so the casts below work on
        // a loaded level.
        if (!m_pService || m_W.m_Loading.ImportKLevel(2) != 1)
        {
            return false;
        }
        for (unsigned i = 0; i < 5; ++i)
        {
            // GetInstance counts in loading order, so the record position i has to go through
            // c_auArcOrder first. After this, m_apArcs[i] is the arc expected at place i of the
            // service's pooled list.
            m_apArcs[i] = dynamic_cast<CKElectricArcNodeFx*>(
                m_W.m_Loading.GetInstance(12, CKElectricArcNodeFx::c_uClassID, c_auArcOrder[i]));
            m_apEmitters[i] = dynamic_cast<CParticlesNodeFx*>(m_W.m_Loading.GetInstance(11, 19, i));
        }
        m_pHDR = dynamic_cast<CKHDRNodeFx*>(m_W.m_Loading.GetInstance(12, CKHDRNodeFx::c_uClassID, 0));
        // The default setting is checked as well because the tests write its level directly.
        return m_pHDR && m_pHDR->m_pDefaultSetting &&
               std::all_of(std::begin(m_apArcs), std::end(m_apArcs), [](void* a_p) { return a_p != nullptr; }) &&
               std::all_of(std::begin(m_apEmitters), std::end(m_apEmitters), [](void* a_p) { return a_p != nullptr; });
    }
    // Returns the one shared data object with its variant changed. Effects started through it keep
    // pointing to that object, so a later call also changes the variant seen by those already
    // running.
    CKElectricArcFxData& Data(uint8_t a_u8Variant)
    {
        m_Data.m_u8Variant = a_u8Variant;
        return m_Data;
    }

    // Declared first and so destroyed last, after the source objects below it.
    kwn::CLoadingWorld m_W;
    CKSrvFx* m_pService = nullptr;
    // These supply the written records; the effects under test are the imported ones in m_apArcs.
    CKElectricArcNodeFx m_aArcSources[5];
    CKHDRNodeFx m_HDRSource;
    CHDRData m_aSettingSources[2];
    CParticlesNodeFx m_aEmitterSources[5];
    CKElectricArcNodeFx* m_apArcs[5] = {};
    CParticlesNodeFx* m_apEmitters[5] = {};  // three particle emitters, then two impulse emitters
    CKHDRNodeFx* m_pHDR = nullptr;
    CKElectricArcFxData m_Data;
    // Two objects that differ only in identity, used as the owner of a reservation and as a
    // stranger to it.
    TKTestClass<12, 900, IKSerializable> m_Owner, m_Other;
};
}  // namespace

// Builds each pair of data and effect classes from their numbers and checks that they name each
// other and answer to the right base classes. Identifiers follow class id × 64 + category: effect
// class 62 in category 12 gives 62 × 64 + 12 = 3980.
TEST(CKSrvFxTest, RegistersEveryEffectClassWithItsKindsAndItsPlayer)
{
    CKTestWorld w;
    struct SRow
    {
        // Class id of the data, class id of its effect, full identifier of that effect, and
        // identifier of the base the effect derives from.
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
        // This identifier leads the service from a data object to the pools of its effect class.
        EXPECT_EQ(pData->GetAssociatedFxClassIdentifier(), row.m_uFxIdent);
        // Class 62 is the single unique effect of the table; the others have to come from pools.
        EXPECT_EQ(pFx->IsUniqueFx(), row.m_uFx == 62);
        // A node effect must not pass for a 2D effect, nor the other way round.
        unsigned const uOtherBase = row.m_uFxBase == uNode ? u2d : uNode;
        // Data and effects share identifier 12 but split below it: 6 belongs to the data side and
        // is refused by the effects further down.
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
        // A new effect is free from the start, before any PostLoad has run.
        EXPECT_EQ(pFx->m_u8State, IKFx::c_u8Free);
        EXPECT_EQ(pFx->m_pOwner, nullptr);
        EXPECT_EQ(pData->m_u8Variant, 0);
        KDeleteClass(pData);
        KDeleteClass(pFx);
    }
    auto* pService = dynamic_cast<CKSrvFx*>(InternKCreateClassTI(1, 14));
    ASSERT_NE(pService, nullptr);
    EXPECT_EQ(pService->m_i32Priority, 100);
    // The service enters itself in the yellow pages when it is created and leaves them when
    // deleted, so the page reads null at the end.
    EXPECT_EQ(w.m_pPages->GetServiceFx(), pService);
    EXPECT_TRUE(pService->IsKindOfClass(KMakeIdent(1, 14)));
    EXPECT_TRUE(pService->IsKindOfClass(eIdentIKService));
    KDeleteClass(pService);
    EXPECT_EQ(w.m_pPages->GetServiceFx(), nullptr);
}

// Checks the flat list that PostLoad builds from the table, first on the fresh import and again
// after effects have been started, and that the game pass leaves both loading and effects alone.
TEST(CKSrvFxTest, PostLoadListsThePoolsInTableOrderAllFreeWithoutOwner)
{
    SServiceLevel l;
    ASSERT_TRUE(l.Load());
    CKSrvFx& service = *l.m_pService;
    // Used for both passes, so the second has to restore exactly what the first set up. A failed
    // ASSERT leaves only this lambda and not the whole test.
    auto ExpectListedFree = [&](char const* a_szWhen) {
        SCOPED_TRACE(a_szWhen);
        ASSERT_EQ(service.m_u8PooledCount, 5);
        for (unsigned i = 0; i < 5; ++i)
        {
            // The list runs entry by entry and pool by pool: 2 + 0 + 1 + 2 = 5 arcs, with the
            // empty pool of variant 1 adding nothing.
            EXPECT_EQ(service.m_ppPooled[i], l.m_apArcs[i]) << i;
            EXPECT_EQ(l.m_apArcs[i]->m_u8State, IKFx::c_u8Free) << i;
            EXPECT_EQ(l.m_apArcs[i]->m_pOwner, nullptr) << i;
        }
        ASSERT_EQ(service.m_u8UniqueCount, 1);
        EXPECT_EQ(service.m_ppUniques[0], l.m_pHDR);
        EXPECT_TRUE(l.m_pHDR->IsFree());
        EXPECT_EQ(l.m_pHDR->m_pOwner, nullptr);
    };
    ExpectListedFree("imported");
    ASSERT_EQ(service.GetNbParticlesEmitter(), 3u);
    ASSERT_EQ(service.GetNbImpulseEmitter(), 2u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(service.GetParticlesEmitter(i), l.m_apEmitters[i]) << i;
    }
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(service.GetImpulseEmitter(i), l.m_apEmitters[3 + i]) << i;
    }
    // A loaded impulse emitter fires where it is told, through its frame.
    service.ImpulseEmitter(51, CVector3(4.0f, 5.0f, 6.0f), CVector3(0.0f, 1.0f, 0.0f));
    // Index 51 means impulse entry 51 - 50 = 1, which is the fifth loaded emitter. The offset of
    // 50 is fixed and does not shrink to the three particle emitters present.
    EXPECT_TRUE(l.m_apEmitters[4]->m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
    EXPECT_EQ(l.m_apEmitters[4]->LocalMatrix().pos.y, 5.0f);

    // Whatever the effects were doing, PostLoad lists and frees them again.
    l.m_pHDR->m_pDefaultSetting->m_fHDRLevel = 0.5f;
    CKHDRFxData hdr;
    hdr.m_u8Unique = 1;
    hdr.m_fCurrentSpeed = 1.0f;
    // The HDR unique and arc 3 are set running and arc 0 is reserved, so that the second PostLoad
    // has different states and owners to clear.
    ASSERT_EQ(service.StartEffect(&hdr, &l.m_Owner), l.m_pHDR);
    ASSERT_EQ(service.StartReservedEffect(&l.Data(0), &l.m_Owner), l.m_apArcs[0]);
    ASSERT_EQ(service.StartEffect(&l.Data(2), &l.m_Other), l.m_apArcs[3]);
    ASSERT_EQ(service.PostLoad(eSerializationGame), 1);
    EXPECT_EQ(l.m_apArcs[0]->m_u8State, 2) << "the game pass touches nothing";
    ASSERT_EQ(service.PostLoad(eSerializationLevel), 1);
    ExpectListedFree("posted again");

    // The game pass reads nothing.
    CKSrvFx other;
    // The game pass reports success without reading, so even a valid record leaves the mapping
    // empty.
    EXPECT_EQ(LoadFrom(other, ServiceRecord({{{{0, {l.m_apArcs[0]}}}, c_uArc}}, {}, {}, {}), eSerializationGame), 1);
    EXPECT_EQ(other.m_u8MappingCount, 0);
}

// Plays short scripts on the first arc and compares its state after each step. The state is two
// bits: 1 for stopped and 2 for reserved. That makes 0 running, 1 free, 2 running under a
// reservation and 3 stopped but still held by its owner.
TEST(CKSrvFxTest, EffectStatesFollowStartsStopsAndTheOwnersReturns)
{
    enum EStep
    {
        eStart,
        eStartReserved,
        // The effect ends itself: 0 becomes 1, but 2 becomes 3, because the reservation stays
        // until the owner gives it up.
        eSelfStop,
        // Gives up the reservation without stopping: 2 becomes 0 and 3 becomes 1. A caller that is
        // not the owner changes nothing.
        eUnLockOwner,
        eUnLockOther,
        // Stops the effect and gives up the reservation in one step, so 2 goes straight to 1.
        eReleaseOwner,
        eReleaseOther,
        eSetOwner,     // a setter called by the owner: acts only while reserved
        eSetOther,     // by anyone else: nothing
        eUpdate,       // the service's frame: every effect but the free ones is updated
        eHandOut,      // a start of the same variant: the arc only when it is free, else the next one
        // Stop and restart free the effect whatever its state, a reservation included.
        eServiceStop,
        eServiceRestart,
    };
    struct SScenario
    {
        char const* m_szName;
        std::vector<std::pair<EStep, uint8_t>> m_Steps;  // step, state afterwards
    };
    // The reserved run shows why state 3 exists: the arc has stopped, yet a start passes over it
    // and takes the next one until eUnLockOwner brings it to 1. It is also still updated while in
    // state 3.
    SScenario const aScenarios[] = {
        {"plain run", {{eStart, 0}, {eSetOwner, 0}, {eUpdate, 0}, {eSelfStop, 1}, {eUpdate, 1}, {eHandOut, 0}}},
        {"reserved run",
         {{eStartReserved, 2}, {eSetOther, 2}, {eSetOwner, 2}, {eUpdate, 2}, {eSelfStop, 3}, {eUpdate, 3},
          {eHandOut, 3}, {eUnLockOther, 3}, {eReleaseOther, 3}, {eUnLockOwner, 1}, {eHandOut, 0}}},
        {"released", {{eStartReserved, 2}, {eReleaseOther, 2}, {eReleaseOwner, 1}, {eHandOut, 0}}},
        {"unlocked running", {{eStartReserved, 2}, {eUnLockOwner, 0}, {eSetOwner, 0}, {eSelfStop, 1}}},
        {"service stop", {{eStartReserved, 2}, {eServiceStop, 1}, {eHandOut, 0}}},
        {"service restart", {{eStartReserved, 2}, {eSelfStop, 3}, {eServiceRestart, 1}, {eHandOut, 0}}},
        {"plain stopped by the service", {{eStart, 0}, {eServiceStop, 1}}},
    };
    kgl::CFxClock clock(IKTime::eRunning, 0.25f, 0.25f, 0.25f);
    CVector3 const vSet(7.0f, 8.0f, 9.0f);
    for (SScenario const& scenario : aScenarios)
    {
        SCOPED_TRACE(scenario.m_szName);
        SServiceLevel l;
        ASSERT_TRUE(l.Load());
        l.m_Data.m_fLifetime = 100.0f;  // running arcs stay running through the frames
        CKElectricArcFxData other;
        // A second data object of the same default variant 0. Hand-outs use it so that l.m_Data
        // stays as the data of the arc under test.
        other.m_fLifetime = 100.0f;
        CKElectricArcNodeFx& arc = *l.m_apArcs[0];
        for (auto const& [eStep, u8State] : scenario.m_Steps)
        {
            SCOPED_TRACE(int(eStep));
            // These three values are read before the step, as the step itself may change them and
            // the checks depend on the state it started from.
            bool const bWasFree = arc.IsFree();
            bool const bReservedByOwner = arc.IsReservedBy(&l.m_Owner);
            float const fElapsed = arc.m_fElapsed;
            // Cleared before each step, so that a setter which was refused leaves a zero vector
            // and cannot be confused with an earlier accepted one.
            arc.m_vStart = CVector3();
            switch (eStep)
            {
            case eStart: EXPECT_EQ(l.m_pService->StartEffect(&l.Data(0), &l.m_Owner), &arc); break;
            case eStartReserved: EXPECT_EQ(l.m_pService->StartReservedEffect(&l.Data(0), &l.m_Owner), &arc); break;
            case eSelfStop: arc.StopFx(); break;
            case eUnLockOwner: arc.UnLockFx(&l.m_Owner); break;
            case eUnLockOther: arc.UnLockFx(&l.m_Other); break;
            case eReleaseOwner: arc.ReleaseFx(&l.m_Owner); break;
            case eReleaseOther: arc.ReleaseFx(&l.m_Other); break;
            case eSetOwner:
                arc.SetArcStartPosition(vSet, &l.m_Owner);
                // Running is not enough: in the plain run the owner started the arc, but without a
                // reservation the setter does nothing.
                EXPECT_EQ(arc.m_vStart, bReservedByOwner ? vSet : CVector3());
                break;
            case eSetOther:
                arc.SetArcStartPosition(vSet, &l.m_Other);
                EXPECT_EQ(arc.m_vStart, CVector3());
                break;
            case eUpdate:
                l.m_pService->Update(&clock);
                // A free arc keeps its elapsed time; any other, a stopped reserved one included,
                // gains the frame's 0.25.
                EXPECT_EQ(arc.m_fElapsed, bWasFree ? fElapsed : fElapsed + 0.25f);
                break;
            case eHandOut:
                // The pool of variant 0 holds arcs 0 and 1, so a busy arc 0 makes the service
                // answer with arc 1.
                EXPECT_EQ(l.m_pService->StartEffect(&other, &l.m_Other),
                          bWasFree ? &arc : static_cast<IKFx*>(l.m_apArcs[1]));
                break;
            case eServiceStop: l.m_pService->Stop(); break;
            case eServiceRestart: l.m_pService->Restart(); break;
            }
            EXPECT_EQ(arc.m_u8State, u8State);
            if (u8State == 2)
            {
                EXPECT_EQ(arc.m_pOwner, &l.m_Owner);
                EXPECT_EQ(arc.m_pData, &l.m_Data);
                EXPECT_TRUE(arc.IsReservedBy(&l.m_Owner));
                EXPECT_FALSE(arc.IsReservedBy(&l.m_Other));
            }
        }
    }
}

// Follows the search for an effect: the first pool with the right variant decides, and within it
// the first free instance. A search that fails returns null and starts nothing.
TEST(CKSrvFxTest, StartsTakeTheFirstPoolOfTheVariantAndTheFirstFreeInstance)
{
    SServiceLevel l;
    ASSERT_TRUE(l.Load());
    // Variant 1's first pool (entry 0) is empty: null, although entry 1 has one.
    EXPECT_EQ(l.m_pService->StartEffect(&l.Data(1), &l.m_Owner), nullptr);
    EXPECT_TRUE(l.m_apArcs[2]->IsFree());
    // Variant 2 lives in entry 1 only.
    EXPECT_EQ(l.m_pService->StartEffect(&l.Data(2), &l.m_Owner), l.m_apArcs[3]);
    // Arc 3 was taken just before, so the search moves on to arc 4, the last of this pool.
    EXPECT_EQ(l.m_pService->StartReservedEffect(&l.Data(2), &l.m_Owner), l.m_apArcs[4]);
    // Every instance busy: null until the owner gives one back.
    EXPECT_EQ(l.m_pService->StartEffect(&l.Data(2), &l.m_Owner), nullptr);
    l.m_apArcs[4]->ReleaseFx(&l.m_Owner);
    EXPECT_EQ(l.m_pService->StartEffect(&l.Data(2), &l.m_Other), l.m_apArcs[4]);
    // The new start replaces the owner that the release had given up.
    EXPECT_EQ(l.m_apArcs[4]->m_pOwner, &l.m_Other);
    // An unknown variant, unique data without a unique of its class, no data.
    EXPECT_EQ(l.m_pService->StartEffect(&l.Data(7), &l.m_Owner), nullptr);
    // With this flag the service looks among the uniques, where the level has only the HDR effect.
    // An arc is not found there, although its pool of variant 0 is free.
    l.m_Data.m_u8Unique = 1;
    EXPECT_EQ(l.m_pService->StartEffect(&l.Data(0), &l.m_Owner), nullptr);
    EXPECT_EQ(l.m_pService->StartEffect(nullptr, &l.m_Owner), nullptr);
    // An unreserved run that stops itself is free again.
    l.m_apArcs[3]->StopFx();
    EXPECT_TRUE(l.m_apArcs[3]->IsFree());
}

// A unique effect has one instance, so starting it again hands the same object new data and a new
// owner while it goes on running.
TEST(CKSrvFxTest, ARunningUniqueTakesNewDataAndOwnerWithoutARestart)
{
    SServiceLevel l;
    ASSERT_TRUE(l.Load());
    CKHDRFxData first, second;
    first.m_u8Unique = second.m_u8Unique = 1;
    first.m_fCurrentSpeed = second.m_fCurrentSpeed = 1.0f;
    // Any value other than zero will do: it makes the reset by the first start visible.
    l.m_pHDR->m_pDefaultSetting->m_fHDRLevel = 0.7f;
    EXPECT_EQ(l.m_pService->StartEffect(&first, &l.m_Owner), l.m_pHDR);
    EXPECT_EQ(l.m_pHDR->m_u8State, 0);
    EXPECT_EQ(l.m_pHDR->m_pDefaultSetting->m_fHDRLevel, 0.0f);  // the start's reset
    EXPECT_EQ(l.m_pHDR->m_pDefaultData, &first);
    // A second marker. If the next start ran the reset again, this would fall back to 0.
    l.m_pHDR->m_pDefaultSetting->m_fHDRLevel = 0.4f;
    EXPECT_EQ(l.m_pService->StartEffect(&second, &l.m_Other), l.m_pHDR);
    EXPECT_EQ(l.m_pHDR->m_pDefaultData, &second);
    EXPECT_EQ(l.m_pHDR->m_pOwner, &l.m_Other);
    EXPECT_EQ(l.m_pHDR->m_pDefaultSetting->m_fHDRLevel, 0.4f);  // not started again
    l.m_pService->Stop();
    EXPECT_TRUE(l.m_pHDR->IsFree());
}

// Indices 0 to 49 reach particle emitters, which may take several points in a frame. From 50 on
// they reach impulse emitters, which fire once and then wait for the service's next update.
TEST(CKSrvFxTest, ParticleEmittersTakePointsAndImpulseEmittersFireOnceAFrame)
{
    CKTestWorld w;
    std::vector<std::unique_ptr<CParticlesNodeFx>> particles, impulses;
    std::vector<IKSerializable*> particleRefs, impulseRefs;
    // Fifty fill the whole particle range, so that 49 and 50 test both sides of its border.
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
    // No level is involved, so the record refers to the emitters by address and the service uses
    // the very objects made above.
    ASSERT_EQ(LoadFrom(service, ServiceRecord({}, particleRefs, impulseRefs, {})), 1);
    ASSERT_EQ(service.PostLoad(eSerializationLevel), 1);
    CVector3 const vAt(1.0f, 2.0f, 3.0f), vDir(0.0f, 1.0f, 0.0f);

    // Emitter 49, not emitting: shown and switched on, and a point added.
    CParticlesNodeFx& last = *particles[49];
    // Hidden beforehand, so that the call has something to undo.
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
    // The position given in the call is stored as the first point.
    EXPECT_EQ(first.m_pPointPositions[0], vAt);

    // 50 is impulse entry 0: fired once until the next update.
    service.ImpulseEmitter(50, vAt, vDir);
    EXPECT_TRUE(impulses[0]->m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
    EXPECT_EQ(service.m_pImpulseEmitters[0].m_u8Fired, 1);
    EXPECT_EQ(service.m_pImpulseEmitters[1].m_u8Fired, 0);
    // Cleared by hand: if the second call fired again, the flag would come back.
    impulses[0]->m_ui32Flags &= ~uint32_t(CParticlesNodeFx::eFlagImpulse);
    service.ImpulseEmitter(50, vAt, vDir);
    EXPECT_FALSE(impulses[0]->m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
    service.ImpulseEmitter(51, vAt, vDir);
    EXPECT_EQ(service.m_pImpulseEmitters[1].m_u8Fired, 1);
    // The null clock will do here, as there are no effects to update; what matters is that the
    // fired flags are cleared.
    service.Update(nullptr);
    EXPECT_EQ(service.m_pImpulseEmitters[0].m_u8Fired, 0);
    EXPECT_EQ(service.m_pImpulseEmitters[1].m_u8Fired, 0);
    service.ImpulseEmitter(50, vAt, vDir);
    EXPECT_TRUE(impulses[0]->m_ui32Flags & CParticlesNodeFx::eFlagImpulse);

    // Past the counts, negative, an entry without emitter: nothing, and the getters answer null.
    for (int32_t i32Index : {-1, 52, 53, 1000, INT32_MAX})
    {
        // 52 is the entry with the null emitter, 53 and above lie past the three entries, and -1
        // lies before the particle range.
        service.ImpulseEmitter(i32Index, vAt, vDir);
    }
    EXPECT_EQ(service.m_pImpulseEmitters[2].m_u8Fired, 0);
    // The getters count from 0 within their own list and do not use the offset of 50 that
    // ImpulseEmitter applies.
    EXPECT_EQ(service.GetParticlesEmitter(50), nullptr);
    EXPECT_EQ(service.GetImpulseEmitter(3), nullptr);
    EXPECT_EQ(service.GetImpulseEmitter(2), nullptr);
}

// Feeds the loader records at and beyond its limits. A record is taken whole or refused whole, and
// a refusal must leave nothing behind in the service.
TEST(CKSrvFxTest, RecordsWithTooManyEffectsOrReferencesOfTheWrongKindFail)
{
    CKTestWorld w;
    std::vector<std::unique_ptr<CKElectricArcNodeFx>> arcs;
    std::vector<IKSerializable*> all;
    // One more than a byte can count. The service keeps the number of pooled effects in
    // m_u8PooledCount, so the limit applies to the sum over pools and entries.
    for (int i = 0; i < 256; ++i)
    {
        arcs.push_back(std::make_unique<CKElectricArcNodeFx>());
        all.push_back(arcs.back().get());
    }
    std::vector<IKSerializable*> const first255(all.begin(), all.begin() + 255);
    // An effect, but not an arc: it has the right base and still must not enter a pool of arcs.
    CKQuadNodeFx quad;
    // Not an effect at all, for the lists of uniques and impulse emitters.
    CKFlashFxData data;
    CParticlesNodeFx emitter;
    struct SRow
    {
        char const* m_szName;
        kwn::Bytes m_Record;
        int m_iResult;
    };
    // The limit rows add one arc to a full pool of 255, once in a second pool and once in a second
    // entry. Null is refused in a pool but accepted as an emitter. An unknown class identifier
    // matters only once a pool has an instance to check against it.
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
            // The count has to go back to zero together with the pointer, or later loops over the
            // mapping would run on a null table.
            EXPECT_EQ(service.m_u8MappingCount, 0);
            EXPECT_EQ(service.m_ppUniques, nullptr);
            EXPECT_EQ(service.m_ppParticleEmitters, nullptr);
        }
        // Every cut of the record fails.
        for (size_t uCut = 1; uCut < row.m_Record.size() && row.m_iResult == 1; ++uCut)
        {
            // A new service for each cut, so that nothing from a previous attempt can help. Rows
            // that already fail whole are not cut.
            CKSrvFx cut;
            EXPECT_EQ(LoadFrom(cut, kwn::Bytes(row.m_Record.begin(), row.m_Record.begin() + long(uCut))), 0)
                << uCut;
        }
    }
}
