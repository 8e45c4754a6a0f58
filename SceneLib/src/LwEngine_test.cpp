// Engine lifecycle on the null device: states, refusals, device requests,
// module order and unwinding, and that a full cycle leaves no allocation.

#include "SceneLib/src/LwEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/src/plcore/LwResources.h"

namespace {

// Reading the error also clears it, and the tests lean on that: a call whose result is dropped
// discards what earlier steps recorded, so the next check sees just the error of the step under
// test.
LwError TakeError() {
    LwError error;
    LwErrorGet(&error);
    return error;
}

// Shared log of the recording plug-in callbacks below. It outlives a single test, so a test clears
// it before the step whose calls it compares.
std::vector<std::string> g_Calls;

// Handing the instance back is how an open callback reports success; a null result reports
// failure.
void *RecordOpen(const char *pName, void *pInstance) {
    g_Calls.push_back(std::string("open ") + pName);
    return pInstance;
}
void *OpenA(void *p, LwInt32, LwInt32) { return RecordOpen("A", p); }
void *OpenB(void *p, LwInt32, LwInt32) { return RecordOpen("B", p); }
// Logs its call before failing, so the log shows that the open was attempted and not skipped.
void *OpenFails(void *, LwInt32, LwInt32) {
    g_Calls.push_back("open C");
    return nullptr;
}
void *CloseA(void *p, LwInt32, LwInt32) {
    g_Calls.push_back("close A");
    return p;
}
void *CloseB(void *p, LwInt32, LwInt32) {
    g_Calls.push_back("close B");
    return p;
}

}  // namespace

// Runs the whole cycle once with free lists on and once with them off, since the two settings
// allocate differently and both must give every block back. The status is sampled after each step
// and compared as one sequence at the end.
TEST(LwEngine, StatusWalksTheLifecycleAndLeavesNoAllocation) {
    for (LwUInt32 uFlags : {0u, lwENGINEFLAG_FREELISTSOFF}) {
        LwTestMemory::Reset();
        LwEngineOpenParams params = {nullptr};
        std::vector<LwInt32> states;
        ASSERT_TRUE(LwEngineInit(LwTestMemory::Table(), uFlags, 0x800000));
        states.push_back(LwEngineInstance->m_iEngineStatus);
        ASSERT_TRUE(LwEngineOpen(&params));
        states.push_back(LwEngineInstance->m_iEngineStatus);
        // Open moves the engine from the static head to an allocated instance block, and close
        // moves it back. Code that keeps the old pointer across either call looks at the wrong
        // record.
        EXPECT_NE(LwEngineInstance, &staticGlobals);
        EXPECT_EQ(_lwGetNumEngineInstances(), 1);
        ASSERT_TRUE(LwEngineStart());
        states.push_back(LwEngineInstance->m_iEngineStatus);
        LwEngineStop();
        states.push_back(LwEngineInstance->m_iEngineStatus);
        ASSERT_TRUE(LwEngineClose());
        states.push_back(LwEngineInstance->m_iEngineStatus);
        EXPECT_EQ(LwEngineInstance, &staticGlobals);
        ASSERT_TRUE(LwEngineTerm());
        states.push_back(LwEngineInstance->m_iEngineStatus);
        EXPECT_EQ(states, (std::vector<LwInt32>{1, 2, 3, 2, 1, 0})) << "flags " << uFlags;
        EXPECT_TRUE(LwTestMemory::s_Live.empty()) << LwTestMemory::s_Live.size() << " blocks left, flags " << uFlags;
        EXPECT_EQ(TakeError().m_iErrorCode, E_LW_NOERROR);
    }
}

// The block is looked up by its address among the live allocations. Its size must be the
// registry's total and not just that of the head, because module and plug-in globals live in the
// same block behind the head.
TEST(LwEngine, InstanceBlockHasTheRegistrySizeAndEngineHint) {
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_TRUE(engine.Open());
    auto it = LwTestMemory::s_Live.find(LwEngineInstance);
    ASSERT_NE(it, LwTestMemory::s_Live.end());
    EXPECT_EQ(it->second.m_uSize, size_t(engineTKList.m_iSizeOfStruct));
    EXPECT_EQ(it->second.m_uHint, 0x40000u);
}

TEST(LwEngine, VersionAndNullDeviceQueries) {
    LwTestEngine engine;
    ASSERT_TRUE(engine.m_bStart);
    EXPECT_EQ(LwEngineGetVersion(), 0x37002);

    // The null device does not serve this request, so the wrapper returns its failure value and a
    // core error is recorded. The same holds for the video mode, focus and texture queries further
    // down, with null, false or -1 as the failure value.
    EXPECT_EQ(LwEngineGetNumVideoModes(), -1);
    LwError error = TakeError();
    EXPECT_EQ(error.m_iPluginID, lwCOREPLUGINID);
    EXPECT_EQ(error.m_iErrorCode, E_LW_SYSTEMREQUEST);
    // The message is formatted from the code and its argument, the argument in hex: 5 becomes 0x5.
    EXPECT_STREQ(_lwdb_errcore(E_LW_SYSTEMREQUEST, 5),
                 "E_LW_SYSTEMREQUEST : A system request call has failed, request code : 0x5");

    LwVideoMode mode;
    EXPECT_EQ(LwEngineGetVideoModeInfo(&mode, 0), nullptr);
    EXPECT_FALSE(LwEngineSetVideoMode(0));
    EXPECT_EQ(LwEngineGetCurrentVideoMode(), -1);
    EXPECT_FALSE(LwEngineSetFocus(1));
    EXPECT_EQ(LwEngineGetTextureMemorySize(), -1);
    EXPECT_EQ(LwEngineGetMaxTextureSize(), -1);
    // One read covers the whole group of failed calls above, so it shows that an error was
    // recorded but not which call did it.
    EXPECT_EQ(TakeError().m_iErrorCode, E_LW_SYSTEMREQUEST);

    // Subsystem queries have defaults and record nothing.
    EXPECT_EQ(LwEngineGetNumSubSystems(), 1);
    EXPECT_EQ(LwEngineGetCurrentSubSystem(), 0);
    LwSubSystemInfo info;
    ASSERT_EQ(LwEngineGetSubSystemInfo(&info, 0), &info);
    EXPECT_STREQ(info.m_aName, "Only rendering sub system");
    // With one subsystem, index 0 is the sole valid one. Index 1 is refused by the return value
    // alone, which the error check below confirms.
    EXPECT_EQ(LwEngineGetSubSystemInfo(&info, 1), nullptr);
    EXPECT_TRUE(LwEngineSetSubSystem(0));
    EXPECT_FALSE(LwEngineSetSubSystem(1));
    EXPECT_EQ(TakeError().m_iErrorCode, E_LW_NOERROR);
    EXPECT_EQ(LwEngineGetMetrics(), nullptr);
}

TEST(LwEngine, DeviceRequestDefaults) {
    LwTestEngine engine;
    ASSERT_TRUE(engine.m_bStart);
    LwDevice *pDevice = &LwEngineInstance->m_dDevice;
    // One request with its expected result, output and error. The output starts at -7, a value
    // none of these requests writes, so an untouched output can be told from a written 0.
    struct Case {
        LwInt32 iRequest;
        LwInt32 iParam;
        LwBool bResult;
        LwInt32 iOut;     // expected int32 written, or -7 for untouched
        LwInt32 iError;   // E_LW_NOERROR or E_LW_SYSTEMREQUEST
    };
    // A false result does not imply an error: request 16 with parameter 1 is refused silently,
    // while request 5 is refused and records one. Requests 13 and 15 are the two here that write
    // an output, 1 and 0.
    const Case cases[] = {
        {13, 0, 1, 1, E_LW_NOERROR},  {15, 0, 1, 0, E_LW_NOERROR},  {16, 0, 1, -7, E_LW_NOERROR},
        {16, 1, 0, -7, E_LW_NOERROR}, {17, 0, 1, -7, E_LW_NOERROR}, {18, 0, 1, -7, E_LW_NOERROR},
        {5, 0, 0, -7, E_LW_SYSTEMREQUEST}, {8, 0, 0, -7, E_LW_SYSTEMREQUEST},
        {12, 0, 0, -7, E_LW_SYSTEMREQUEST}, {19, 0, 0, -7, E_LW_SYSTEMREQUEST},
        {21, 0, 0, -7, E_LW_SYSTEMREQUEST}, {9, 0, 1, -7, E_LW_NOERROR},
    };
    for (const Case &c : cases) {
        LwInt32 iOut = -7;
        EXPECT_EQ(_lwDeviceSystemRequest(pDevice, c.iRequest, &iOut, nullptr, c.iParam), c.bResult) << c.iRequest;
        EXPECT_EQ(iOut, c.iOut) << c.iRequest;
        EXPECT_EQ(TakeError().m_iErrorCode, c.iError) << c.iRequest;
    }
    // Request 22 writes a 16-bit value, so it is checked apart from the table, whose output is 32
    // bits wide.
    LwUInt16 uId = 0;
    EXPECT_TRUE(_lwDeviceSystemRequest(pDevice, 22, &uId, nullptr, 0));
    EXPECT_EQ(uId, 4);
    // Starts as a non-null pointer, so that finding null afterwards proves the request wrote it.
    void *pPipe = &uId;
    EXPECT_TRUE(_lwDeviceSystemRequest(pDevice, 20, &pPipe, nullptr, 0));
    EXPECT_EQ(pPipe, nullptr);
    EXPECT_EQ(_lwNullDeviceGetMemoryFunctions(), &LwEngineInstance->m_sMemoryFuncs);
    EXPECT_FLOAT_EQ(pDevice->m_fGammaCorrection, 1.0f);
    // The near value is larger than the far one: depth runs downwards from 65535 to 0 on this
    // device.
    EXPECT_FLOAT_EQ(pDevice->m_fZBufferNear, 65535.0f);
    EXPECT_FLOAT_EQ(pDevice->m_fZBufferFar, 0.0f);
}

TEST(LwEngine, StandardSlotsStartAsPlaceholders) {
    LwTestEngine engine;
    ASSERT_TRUE(engine.m_bOpen);
    // No slot may be null once the engine is open, so a caller can call through the table without
    // testing the pointer first.
    for (LwInt32 i = 0; i < lwSTANDARDNUMOFSTANDARD; ++i) {
        ASSERT_NE(LwEngineInstance->m_aStdFunc[i], nullptr) << i;
    }
    // These slots still hold the placeholder after open. It accepts null arguments and reports
    // failure by returning false.
    for (LwInt32 i : {0, 25, 26, 27}) {
        EXPECT_EQ(LwEngineInstance->m_aStdFunc[i], _lwStandardFuncPlaceholder) << i;
        EXPECT_FALSE(LwEngineInstance->m_aStdFunc[i](nullptr, nullptr, 0));
    }
}

TEST(LwEngine, OpenChecksStateAndParameters) {
    LwEngineOpenParams params = {nullptr};
    // Drops whatever an earlier test left behind, so the error read next belongs to the open
    // below.
    TakeError();
    EXPECT_FALSE(LwEngineOpen(&params));  // before init
    EXPECT_EQ(TakeError().m_iErrorCode, E_LW_BADENGINESTATE);

    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_TRUE(engine.m_bInit);
    EXPECT_FALSE(LwEngineInit(LwTestMemory::Table(), 1, 0));  // already initialised
    EXPECT_FALSE(LwEngineOpen(nullptr));
    LwError error = TakeError();
    EXPECT_EQ(error.m_iErrorCode, E_LW_NULLP);
    EXPECT_EQ(error.m_iPluginID, 0);
    // A refused open leaves the engine initialised, which is why the proper open that follows can
    // succeed.
    EXPECT_EQ(LwEngineInstance->m_iEngineStatus, lwENGINESTATUSINITED);

    ASSERT_TRUE(engine.Open());
    EXPECT_FALSE(LwEngineOpen(&params));  // already open
    EXPECT_EQ(TakeError().m_iErrorCode, E_LW_BADENGINESTATE);
    EXPECT_FALSE(LwEngineTerm());  // an instance is open: nothing changes
    EXPECT_EQ(LwEngineInstance->m_iEngineStatus, lwENGINESTATUSOPENED);
}

TEST(LwEngine, OpenWithoutMemoryFailsCleanly) {
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_TRUE(engine.m_bInit);
    // Init has already run, so the count restarts here; failure number 1 is then the first
    // allocation made by open.
    LwTestMemory::s_iCount = 0;
    LwTestMemory::s_iFailAt = 1;
    EXPECT_FALSE(engine.Open());
    LwTestMemory::s_iFailAt = 0;
    EXPECT_EQ(TakeError().m_iErrorCode, E_LW_NOMEM);
    // After the failure the current instance is the static head again, still initialised, and no
    // instance is counted.
    EXPECT_EQ(LwEngineInstance, &staticGlobals);
    EXPECT_EQ(staticGlobals.m_iEngineStatus, lwENGINESTATUSINITED);
    EXPECT_EQ(_lwGetNumEngineInstances(), 0);
}

// Fails the first, second and third allocation in turn. Whichever one it is, the engine must end
// idle with no block left, and a normal start must work afterwards.
TEST(LwEngine, InitWithoutMemoryFailsAndCanBeRetried) {
    for (long iFailAt = 1; iFailAt <= 3; ++iFailAt) {
        LwTestMemory::Reset();
        LwTestMemory::s_iFailAt = iFailAt;
        // Free lists on: init allocates the master block, entry blocks, records.
        LwBool bInit = LwEngineInit(LwTestMemory::Table(), 0, 0);
        LwTestMemory::s_iFailAt = 0;
        // The result is not asserted, since init may get through without reaching the failing
        // allocation. If it succeeds it is terminated here, so both outcomes meet the same checks.
        if (bInit) {
            EXPECT_TRUE(LwEngineTerm());
        }
        EXPECT_EQ(staticGlobals.m_iEngineStatus, lwENGINESTATUSIDLE) << iFailAt;
        EXPECT_TRUE(LwTestMemory::s_Live.empty()) << iFailAt;
        TakeError();
    }
    LwTestEngine engine;
    EXPECT_TRUE(engine.m_bStart);
}

TEST(LwEngine, RefusedOpenCopiesTheHeadBack) {
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_TRUE(engine.m_bInit);
    LwSystemFunc fpNull = dGNullDevice.m_fpSystem;
    // The replacement below must convert to a plain function pointer and so cannot capture; it
    // reaches the real device function through this static.
    static LwSystemFunc s_fpNull;
    s_fpNull = fpNull;
    // Refuses just the open request and passes the others on, so open gets as far as filling in
    // the device record before it fails.
    dGNullDevice.m_fpSystem = [](LwInt32 iRequest, void *pOut, void *pIn, LwInt32 iParam) -> LwBool {
        return iRequest == lwDEVICESYSTEMOPEN ? 0 : s_fpNull(iRequest, pOut, pIn, iParam);
    };
    // The device record in the static head is zeroed first, so a non-null function in it
    // afterwards can only have been copied back from the instance.
    memset(&staticGlobals.m_dDevice, 0, sizeof(LwDevice));
    size_t uLiveBefore = LwTestMemory::s_Live.size();
    EXPECT_FALSE(engine.Open());
    // Put back before the checks, because the device is global and the second open at the end
    // needs the real function.
    dGNullDevice.m_fpSystem = fpNull;
    EXPECT_EQ(LwEngineInstance, &staticGlobals);
    EXPECT_NE(staticGlobals.m_dDevice.m_fpSystem, nullptr);  // the device record taken before the refusal
    EXPECT_FLOAT_EQ(staticGlobals.m_dDevice.m_fZBufferNear, 65535.0f);
    EXPECT_EQ(_lwGetNumEngineInstances(), 0);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLiveBefore);  // the block was freed
    // No instance block: start, stop and close leave the static head alone.
    EXPECT_FALSE(LwEngineStart());
    LwEngineStop();
    EXPECT_FALSE(LwEngineClose());
    EXPECT_EQ(staticGlobals.m_iEngineStatus, lwENGINESTATUSINITED);
    EXPECT_TRUE(engine.Open());  // the refusal left nothing behind
}

// Covers the calls on an idle engine first and then on one that is initialised but not open.
// Terminating an idle engine counts as success, unlike starting or closing it.
TEST(LwEngine, LifecycleCallsOutOfOrderAreRefused) {
    EXPECT_FALSE(LwEngineStart());
    LwEngineStop();
    EXPECT_FALSE(LwEngineClose());
    EXPECT_TRUE(LwEngineTerm());
    LwSubSystemInfo info;
    EXPECT_EQ(LwEngineGetSubSystemInfo(&info, 0), nullptr);   // the string table is not filled yet
    EXPECT_EQ(TakeError().m_iErrorCode, E_LW_BADENGINESTATE);
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    EXPECT_FALSE(LwEngineStart());
    EXPECT_FALSE(LwEngineClose());
    EXPECT_EQ(staticGlobals.m_iEngineStatus, lwENGINESTATUSINITED);
}

TEST(LwEngine, EachStepChecksTheStatusItStartsFromAndLeavesTheEngineUsable) {
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_TRUE(engine.Open());
    TakeError();
    LwEngineStop();   // opened, never started
    EXPECT_EQ(TakeError().m_iErrorCode, E_LW_BADENGINESTATE);
    EXPECT_EQ(LwEngineInstance->m_iEngineStatus, lwENGINESTATUSOPENED);

    ASSERT_TRUE(LwEngineStart());
    // The number of live blocks is kept to show that the refused start and close below neither
    // allocate nor free anything.
    size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_FALSE(LwEngineStart());   // twice
    EXPECT_EQ(TakeError().m_iErrorCode, E_LW_BADENGINESTATE);
    EXPECT_FALSE(LwEngineClose());   // still started
    EXPECT_EQ(TakeError().m_iErrorCode, E_LW_BADENGINESTATE);
    EXPECT_EQ(LwEngineInstance->m_iEngineStatus, lwENGINESTATUSSTARTED);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);

    // Still usable: the arena answers, and the proper order closes everything.
    LwResEntry *pEntry = nullptr;
    EXPECT_NE(LwResourcesAllocateResEntry(&pEntry, &pEntry, 16, nullptr), nullptr);
    // Exactly the 16 bytes just requested are in use, so the refused calls did not reset or reopen
    // the arena.
    EXPECT_EQ(LwResourcesGetArenaUsage(), 16u);
    LwEngineStop();
    EXPECT_EQ(LwEngineInstance->m_iEngineStatus, lwENGINESTATUSOPENED);
    EXPECT_TRUE(LwEngineClose());
    // The steps were done by hand here, so the helper's flags are lowered to match; otherwise it
    // would still count the engine as started and open.
    engine.m_bStart = engine.m_bOpen = false;
    EXPECT_TRUE(LwEngineTerm());
    engine.m_bInit = false;
    EXPECT_TRUE(LwTestMemory::s_Live.empty());
}

TEST(LwEngine, CloseCopiesChangesOfTheHeadBack) {
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_TRUE(engine.Open());
    auto fpHandler = [](LwInt32, const LwChar *) {};
    LwDebugSetHandler(fpHandler);
    // Written to the instance while the engine is open and read from the static head after close,
    // which shows that close copies the head back before the block goes.
    LwEngineInstance->m_uLightFrame = 77;
    ASSERT_TRUE(LwEngineClose());
    engine.m_bOpen = false;
    // The unary plus turns the lambda into a plain function pointer, so both sides of the
    // comparison have the same type.
    EXPECT_EQ(staticGlobals.m_fpDebugFunction, +fpHandler);
    EXPECT_EQ(staticGlobals.m_uLightFrame, 77);
}

TEST(LwEngine, CoreModulesRegisterInOrder) {
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_TRUE(engine.m_bInit);
    // Spelled out as numbers instead of taken from the module table, so that a reordering of the
    // table or a changed id fails here.
    const LwUInt32 aOrder[] = {0x40F, 0x401, 0x40D, 0x402, 0x403, 0x404, 0x405,
                               0x406, 0x407, 0x408, 0x409, 0x412, 0x40A, 0x40B};
    std::vector<LwUInt32> registered;
    for (const LwPluginRegEntry *p = engineTKList.m_pFirstRegEntry; p; p = p->m_pNext) {
        registered.push_back(p->m_uPluginID);
    }
    EXPECT_EQ(registered, std::vector<LwUInt32>(std::begin(aOrder), std::end(aOrder)));
    // The first module starts at the head's size plus 4, rounded up to a multiple of 8. With a
    // head of 400 bytes that is 404, rounded to 408.
    EXPECT_EQ(LwEngineGetPluginOffset(0x40F), (LwInt32(sizeof(LwGlobals)) + 4 + 7) / 8 * 8);  // right after the head
    EXPECT_EQ(LwEngineGetPluginOffset(0x999), -1);
}

// Registration has to end before open, because open allocates the instance block with the size the
// registry has by then; a later plug-in would have no room in it.
TEST(LwEngine, PluginsRegisterOnlyBetweenInitAndOpen) {
    EXPECT_EQ(LwEngineRegisterPlugin(4, 0x1234, nullptr, nullptr), -1);  // before init
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    LwInt32 iOffset = LwEngineRegisterPlugin(4, 0x1234, nullptr, nullptr);
    EXPECT_GT(iOffset, 0);
    EXPECT_EQ(LwEngineGetPluginOffset(0x1234), iOffset);
    ASSERT_TRUE(engine.Open());
    TakeError();
    EXPECT_EQ(LwEngineRegisterPlugin(4, 0x1235, nullptr, nullptr), -1);
    EXPECT_EQ(TakeError().m_iErrorCode, E_LW_PLUGININIT);
}

TEST(LwEngine, FailingOpenUnwindsInReverseAndStartFails) {
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_GT(LwEngineRegisterPlugin(0, 0xA0, OpenA, CloseA), 0);
    ASSERT_GT(LwEngineRegisterPlugin(0, 0xB0, OpenB, CloseB), 0);
    // The failing plug-in is given the second one's close on purpose: if its own close were
    // called, the log would hold "close B" twice. A plug-in whose open failed is not closed.
    ASSERT_GT(LwEngineRegisterPlugin(0, 0xC0, OpenFails, CloseB), 0);
    ASSERT_TRUE(engine.Open());
    // Cleared after open, so the log holds just what the failed start does: opens in registration
    // order up to the failure, then closes in reverse.
    g_Calls.clear();
    EXPECT_FALSE(engine.Start());
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"open A", "open B", "open C", "close B", "close A"}));
    EXPECT_EQ(LwEngineInstance->m_iEngineStatus, lwENGINESTATUSOPENED);
    // The core modules were closed again too: the arena is not open.
    EXPECT_TRUE(LwResourcesSetArenaSize(1234));
    EXPECT_EQ(LwEngineInstance->m_uResArenaInitSize, 1234u);
}

TEST(LwEngine, CpuQueriesReportNothing) {
    // Filled beforehand, so the empty name below shows that the query wrote to the buffer.
    LwChar aName[8] = "x";
    _lwCPUGetCPUName(aName);
    EXPECT_STREQ(aName, "");
    EXPECT_FALSE(_lwCPUHaveMMX() || _lwCPUHaveSSE() || _lwCPUHaveSSE2() || _lwCPUHave3DNow());
    EXPECT_TRUE(_lwDeviceRegisterPlugin());
    EXPECT_EQ(_lwDeviceGetHandle(), &dGNullDevice);
}

// Both attempts to provide a module are refused, so the table shared by the whole program stays as
// it was for the other tests.
TEST(LwEngineModules, ProvidersFillOnlyTheirOwnSlotOnce) {
    auto fpOpen = [](void *p, LwInt32, LwInt32) { return p; };
    EXPECT_FALSE(_lwEngineModuleProvide({0x9999, 4, fpOpen, fpOpen}));           // not a core module
    EXPECT_FALSE(_lwEngineModuleProvide({lwID_RESOURCESMODULE, 4, fpOpen, fpOpen}));  // taken
    // Holds whether or not the error module is provided, as the entry for an empty slot carries
    // the id of its position too.
    EXPECT_EQ(_lwEngineModuleGet(0)->m_uPluginID, lwID_ERRORMODULE);
    // Position 13 is the last one and belongs to the resources module. Finding its real open
    // function shows that the refused attempt above did not overwrite the slot.
    EXPECT_EQ(_lwEngineModuleGet(13)->m_fpOpen, _lwResourcesOpen);
    EXPECT_EQ(_lwEngineModuleGet(14), nullptr);
}
