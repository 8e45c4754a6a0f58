// A spawn point's effect: read by kind from its level record, started through
// the effect service, owned by the spawn point, before its triggers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/Main/ScreenFx/CPostRenderingFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"

namespace
{
using CEvent = TKTestClass<12, 901, CKComparedData>;
// Checks that a spawn point starts the effect named in its level record before it fires its
// triggers, and that both are gone once its level data is destroyed. The probes derive from the
// real effects and, when started, look at the event's fired bit through the shared pointer below,
// so the order of the two steps shows without touching the spawn point. The first test builds an
// effect service by hand, loads a record from memory and applies it once per row. The second fills
// the fields directly and destroys the spawn point.
CKComparedData* g_pEvent = nullptr;  // the spawn point's one trigger

// Effects that note whether the trigger had fired when they started.
struct SFlashProbe : public CKFlashNode2dFx
{
    void StartFx() override
    {
        m_iStarts++;
        // Bit 0 of the event's flags is the fired mark the tests read. The null check keeps a
        // start outside a row from reading an event that no longer exists.
        m_bTriggeredFirst = g_pEvent && (g_pEvent->m_ui8EventFlags & 1);
        // The real start still runs, so the probe only adds its notes to the effect's own
        // behaviour.
        CKFlashNode2dFx::StartFx();
    }
    int m_iStarts = 0;
    bool m_bTriggeredFirst = false;
};
// The same notes for the HDR effect, which the service below holds as a unique rather than in a
// pool.
struct SHDRProbe : public CKHDRNodeFx
{
    void StartFx() override
    {
        m_iStarts++;
        m_bTriggeredFirst = g_pEvent && (g_pEvent->m_ui8EventFlags & 1);
        CKHDRNodeFx::StartFx();
    }
    int m_iStarts = 0;
    bool m_bTriggeredFirst = false;
};

// The spawn point's level record (game-resident: no game block): beacon,
// effect data, one trigger reference (read and dropped until the trigger
// service keeps it); references raw.
kwn::Bytes SpawnRecord(IKSerializable* a_pFxData, CKComparedData* a_pEvent)
{
    kwn::COut out(nullptr);
    // The order has to match what the spawn point's Load reads. The && chain keeps that order and
    // stops at the first write that fails.
    bool const bOk = out.Put(uint32_t(0xFFFFFFFF)) && KWriteReference(out.File(), a_pFxData) &&
                     out.Put(uint32_t(1)) && KWriteReference(out.File(), a_pEvent);
    EXPECT_TRUE(bOk);
    return out.Take();
}

// The memory block stands in for a file: its address is passed to Open where a file name would go.
// An Open that fails gives -1, which can't be confused with Load's own 0 or 1.
int LoadSpawn(CKGameSpawnPoint& a_rSpawn, kwn::Bytes a_Bytes)
{
    CFileInMem block;
    block.Create(a_Bytes.data(), unsigned(a_Bytes.size()));
    CKFileMem file;
    return file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr)
               ? a_rSpawn.Load(&file, eSerializationLevel)
               : -1;
}
}  // namespace

TEST(CKGameSpawnPointTest, AppliedSpawnPointsStartTheirEffectBeforeTheirTriggers)
{
    // The values index apData below, and the two kinds of effect data come first, so "<= eFlash"
    // means that the load should keep the reference.
    enum EData
    {
        eHDR,
        eFlash,
        eOtherKind,
        eNone,
    };
    struct SRow
    {
        char const* m_szName;
        EData m_eData;
        bool m_bService;
    };
    SRow const aRows[] = {{"HDR data", eHDR, true},
                          {"flash data", eFlash, true},
                          {"data of another kind", eOtherKind, true},
                          {"no data", eNone, true},
                          {"no effect service", eHDR, false}};
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_szName);
        CKTestWorld w;
        CKSrvFx service;
        // Declared before the probe that points at them, so they outlive it: locals are destroyed
        // in reverse order.
        CHDRData stack, defaults, target;
        SHDRProbe hdr;
        hdr.m_pStackSetting = &stack;
        hdr.m_pDefaultSetting = &defaults;
        SFlashProbe flash;
        CKHDRFxData hdrData;
        hdrData.m_u8Unique = 1;
        hdrData.m_pTarget = &target;
        hdrData.m_fSpeed = 2.0f;
        // What a message may have left behind: a push at another speed.
        hdrData.m_u8Options = CKHDRFxData::c_u8OptionPush;
        // Differs from the stored speed of 2.0, so a proper start shows as 9.0 turning into 2.0,
        // and data left alone still reads 9.0.
        hdrData.m_fCurrentSpeed = 9.0f;
        CKFlashFxData flashData;
        CEvent event;
        g_pEvent = &event;
        // The service: the flash in a pool of variant 0, the HDR unique.
        service.m_u8UniqueCount = 1;
        service.m_ppUniques = static_cast<IKFx**>(std::calloc(1, sizeof(IKFx*)));
        service.m_ppUniques[0] = &hdr;
        service.m_u8MappingCount = 1;
        // calloc zeroes the entry, so the fields not set below are 0.
        service.m_pMapping = static_cast<CKSrvFx::CMappingindex*>(std::calloc(1, sizeof(CKSrvFx::CMappingindex)));
        service.m_pMapping[0].m_u32Ident = CKFlashNode2dFx::c_uIdent;
        service.m_pMapping[0].m_u8PoolCount = 1;
        service.m_pMapping[0].m_pPools = static_cast<CKSrvFx::CTypePool*>(std::calloc(1, sizeof(CKSrvFx::CTypePool)));
        service.m_pMapping[0].m_pPools[0].m_u8Count = 1;
        service.m_pMapping[0].m_pPools[0].m_ppInstances = static_cast<IKFx**>(std::calloc(1, sizeof(IKFx*)));
        service.m_pMapping[0].m_pPools[0].m_ppInstances[0] = &flash;
        ASSERT_EQ(service.PostLoad(eSerializationLevel), 1);
        if (!row.m_bService)
        {
            // Done after the service's PostLoad, so the spawn point finds no effect service
            // although the tables are filled.
            w.m_pPages->SetServiceFx(nullptr);
        }

        // In the order of EData. The third entry is a valid object but not effect data, which
        // tests the check of the kind.
        IKSerializable* apData[] = {&hdrData, &flashData, &target, nullptr};
        CKGameSpawnPoint spawn;
        spawn.m_u32Flags = c_u32GameObjectResident;
        // The load succeeds in every row: a reference of the wrong kind is dropped and doesn't
        // fail the record.
        ASSERT_EQ(LoadSpawn(spawn, SpawnRecord(apData[row.m_eData], &event)), 1);
        EXPECT_EQ(spawn.m_pFxData, row.m_eData <= eFlash ? apData[row.m_eData] : nullptr);
        // The trigger service's part: the starter's entry.
        CKComparedData* apEvents[1] = {&event};
        // The load dropped the record's trigger reference, so the starter gets its one event by
        // hand.
        spawn.m_oTriggerStarter.m_ppEvents = apEvents;
        spawn.m_oTriggerStarter.m_ui32Count = 1;
        EXPECT_FALSE(spawn.ApplyToLevel());  // no level: no sector
        EXPECT_EQ(event.m_ui8EventFlags & 1, 1) << "the triggers fire in every case";

        bool const bHDR = row.m_bService && row.m_eData == eHDR;
        bool const bFlash = row.m_bService && row.m_eData == eFlash;
        EXPECT_EQ(hdr.m_iStarts, bHDR ? 1 : 0);
        EXPECT_EQ(flash.m_iStarts, bFlash ? 1 : 0);
        if (bHDR)
        {
            // False means the event's bit was still clear when the effect started, so the effect
            // came first.
            EXPECT_FALSE(hdr.m_bTriggeredFirst);
            EXPECT_EQ(hdr.m_pOwner, &spawn);
            // Started as default data at its stored speed, not pushed.
            EXPECT_EQ(hdr.m_pDefaultData, &hdrData);
            EXPECT_EQ(hdr.GetStackSize(), 0u);
            EXPECT_EQ(hdrData.m_u8Options & CKHDRFxData::c_u8OptionPush, 0);
            EXPECT_EQ(hdrData.m_fCurrentSpeed, 2.0f);
            EXPECT_EQ(hdr.m_fDefaultRate, 2.0f);
        }
        if (bFlash)
        {
            EXPECT_FALSE(flash.m_bTriggeredFirst);
            EXPECT_EQ(flash.m_pOwner, &spawn);
            EXPECT_EQ(flash.m_pData, &flashData);
        }
        if (!bHDR)
        {
            EXPECT_EQ(hdrData.m_fCurrentSpeed, 9.0f) << "data not started is left alone";
        }
        // The event ends with this row, so the shared pointer must not keep its address.
        g_pEvent = nullptr;
        // hdrData was declared after hdr and is destroyed before it, so the effect is stopped
        // while its data still exists.
        hdr.StopFx();
    }
}

TEST(CKGameSpawnPointTest, TheLevelGoingTakesItsEffectAndTriggersFromTheSpawnPoint)
{
    CKTestWorld w;
    CKGameSpawnPoint spawn;
    spawn.m_u32Flags = c_u32GameObjectResident;
    CKFlashFxData data;
    CKComparedData event;
    CKComparedData* apEvents[1] = {&event};
    spawn.m_pFxData = &data;
    spawn.m_oTriggerStarter.m_ppEvents = apEvents;
    spawn.m_oTriggerStarter.m_ui32Count = 1;
    // The checks below expect this to reach DestroyLevelData, which clears the effect pointer and
    // replaces the starter with an empty one.
    spawn.Destroy();  // what every unload of the level calls
    EXPECT_EQ(spawn.m_pFxData, nullptr);
    EXPECT_EQ(spawn.m_oTriggerStarter.m_ppEvents, nullptr);
    EXPECT_EQ(spawn.m_oTriggerStarter.m_ui32Count, 0u);
    EXPECT_FALSE(spawn.ApplyToLevel());
    // The event itself is still alive here, so a trigger fired through a leftover pointer would
    // show in its bit.
    EXPECT_EQ(event.m_ui8EventFlags & 1, 0) << "no trigger of the gone level fires";
}
