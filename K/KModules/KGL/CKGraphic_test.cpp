// The graphics module on the null device: start-up and its failures, video
// mode choice, the renderer and its managers' order, the frame counter, the
// singletons handed to the loader, the error texts, and what the game loop
// asks of the screen, the loading video and the input module.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "K/KModules/KGL/2d/CMenuManager.h"
#include "K/KModules/KGL/CKGLError.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestVideo.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KIL/CKInput.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/plugin/matfx/LpMultiTexture.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStd.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/src/LwDevice.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/tool/anim/LtCompressedKeyFrame.h"
#include "SceneLib/world/LpWorld.h"
#include "SceneLib/world/LpWorldMembership.h"

namespace
{
using kgl::CGraphicWorld;
using kgl::Log;

// The null device's system function replaced while it lives: requests in
// s_aRefused fail, and the mode table (when set) answers the mode requests.
struct SGraphicDevice
{
    // Keep an object of this type declared before the CGraphicWorld it serves. It then catches the
    // requests of the world's start and, being destroyed after the world, those of its shutdown
    // too. The statics are cleared here, so no refusal or mode table carries over from an earlier
    // case.
    SGraphicDevice() : m_fpSaved(dGNullDevice.m_fpSystem)
    {
        // System is a plain function with no object to ask, so it reaches the real device through
        // this static copy, while the destructor restores from the member.
        s_fpNull = m_fpSaved;
        s_Refused.clear();
        s_bModes = false;
        s_Modes.clear();
        // -2 is an index no case expects, so a start that asks for no mode at all shows up as a
        // mismatch rather than passing as mode 0.
        s_iUsed = -2;
        dGNullDevice.m_fpSystem = System;
    }
    ~SGraphicDevice() { dGNullDevice.m_fpSystem = m_fpSaved; }
    static LwBool System(LwInt32 a_iRequest, void* a_pOut, void* a_pIn, LwInt32 a_iParam)
    {
        // Refusals are checked before the mode table, so a request listed in s_Refused fails even
        // when s_bModes is set.
        if (std::find(s_Refused.begin(), s_Refused.end(), a_iRequest) != s_Refused.end())
        {
            return 0;
        }
        // The count comes from s_iCount and not from the table's size, so a case can report -1
        // modes with an empty table.
        if (s_bModes && a_iRequest == lwDEVICESYSTEMGETNUMMODES)
        {
            *static_cast<LwInt32*>(a_pOut) = s_iCount;
            return 1;
        }
        if (s_bModes && a_iRequest == lwDEVICESYSTEMGETMODEINFO)
        {
            // As the reported count and the table can differ, an index outside the table is
            // refused here instead of being read past the vector's end.
            if (a_iParam < 0 || a_iParam >= LwInt32(s_Modes.size()))
            {
                return 0;
            }
            *static_cast<LwVideoMode*>(a_pOut) = s_Modes[size_t(a_iParam)];
            return 1;
        }
        // The chosen index is only recorded and reported as accepted. The null device does not see
        // it, since it belongs to the made-up table and not to the device's own modes.
        if (s_bModes && a_iRequest == lwDEVICESYSTEMUSEMODE)
        {
            s_iUsed = a_iParam;
            return 1;
        }
        return s_fpNull(a_iRequest, a_pOut, a_pIn, a_iParam);
    }

    LwSystemFunc m_fpSaved;
    static inline LwSystemFunc s_fpNull = nullptr;
    static inline std::vector<LwInt32> s_Refused;
    static inline bool s_bModes = false;
    static inline LwInt32 s_iCount = 0;
    static inline std::vector<LwVideoMode> s_Modes;
    static inline LwInt32 s_iUsed = -2;
};

// The position of each plug-in in the library's engine registry, in attach order.
std::vector<LwUInt32> GraphicPluginOrder()
{
    std::vector<LwUInt32> order;
    for (LwPluginRegEntry const* p = engineTKList.m_pFirstRegEntry; p; p = p->m_pNext)
    {
        // Entries with other ids are passed over, so callers compare only the relative order of
        // these nine. A plug-in registered twice would appear twice and fail the comparison.
        if (p->m_uPluginID == lpID_WORLDMODULE || p->m_uPluginID == lwID_SKINPLUGIN ||
            p->m_uPluginID == lwID_HANIMPLUGIN || p->m_uPluginID == lwID_MATERIALEFFECTSPLUGIN ||
            p->m_uPluginID == lwID_MULTITEXPLUGIN || p->m_uPluginID == lwID_PTANKPLUGIN ||
            p->m_uPluginID == lwID_PRTSTDPLUGIN || p->m_uPluginID == lwID_PRTADVPLUGIN ||
            p->m_uPluginID == lwID_TEAMPLUGIN)
        {
            order.push_back(p->m_uPluginID);
        }
    }
    return order;
}
}  // namespace

// The whole start and shutdown runs twice in one process: the second pass succeeds only if the
// first left the library in a state from which it can start again.
TEST(CKGraphicTest, StartsTheLibraryAndMakesTheRendererTwice)
{
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        {
            // The world lives in an inner block so that its destructor has finished before the
            // checks on leftover memory and globals below.
            CGraphicWorld w;
            ASSERT_EQ(w.m_iInitialized, 1) << iRun;
            // The multi-texture id is expected straight after material effects, although
            // PluginAttach's declared order does not list it as a step of its own.
            EXPECT_EQ(GraphicPluginOrder(),
                      (std::vector<LwUInt32>{lpID_WORLDMODULE, lwID_SKINPLUGIN, lwID_HANIMPLUGIN,
                                             lwID_MATERIALEFFECTSPLUGIN, lwID_MULTITEXPLUGIN, lwID_PTANKPLUGIN,
                                             lwID_PRTSTDPLUGIN, lwID_PRTADVPLUGIN, lwID_TEAMPLUGIN}));
            // Zero is an acceptable offset, so these checks ask for 0 or more and not for a
            // nonzero value.
            EXPECT_GE(MatFXMaterialDataOffset, 0);
            EXPECT_GE(TeamMaterialDataOffset, 0);
            EXPECT_TRUE(LpMaterialQueryMultiTexturePlatform(5) && LpMaterialQueryMultiTexturePlatform(6));
            // The advanced particle plug-in works through hooks stored in the standard one's
            // globals. Finding its callbacks there shows that both were attached and linked.
            EXPECT_EQ(lpPrtStdGlobals.eClassSetupHook, LpPrtAdvEClassStdSetupCB);
            EXPECT_EQ(lpPrtStdGlobals.propTabAfterReadHook, lpPrtAdvPropTabPostReadCBack);
            EXPECT_GE(_lpPTankAtomicDataOffset, 0);
            EXPECT_GE(lpPrtStdGlobals.atomicExtOffset, 0);
            EXPECT_EQ(LpPrtStdGlobalDataGetStreamEmbedded(), 1);
            EXPECT_NE(LtAnimGetInterpolatorInfo(ltCOMPRESSEDSCHEMEID), nullptr);
            EXPECT_FALSE(LwTextureGetMipmapping());
            EXPECT_FALSE(LwTextureGetAutoMipmapping());
            ASSERT_NE(g_pIdentityMatrix, nullptr);
            EXPECT_EQ(g_pIdentityMatrix->flags, 0x20003u);
            EXPECT_EQ(w.m_Params.m_u8VideoModeSet, 1);

            ASSERT_NE(w.m_pRenderer, nullptr);
            EXPECT_EQ(w.m_Graphic.m_pRenderer, w.m_pRenderer);
            // The address is compared, not the value: callers get a pointer to the renderer's live
            // flags, and a write through it changes the renderer.
            EXPECT_EQ(w.m_Graphic.GetRendererFlags(), &w.m_pRenderer->m_ui32Flags);
            CScreen* pScreen = w.Screen();
            ASSERT_NE(pScreen, nullptr);
            EXPECT_EQ(w.m_World.m_pPages->GetScreen(), pScreen);
            ASSERT_NE(w.m_pRenderer->m_pWorld, nullptr);
            // The main and the screen-space camera must both belong to the renderer's world, not
            // just the one that draws the scene.
            EXPECT_EQ(LwCameraGetWorld(pScreen->m_pMainCamera), w.m_pRenderer->m_pWorld);
            EXPECT_EQ(LwCameraGetWorld(pScreen->m_pScreenSpaceCamera), w.m_pRenderer->m_pWorld);
            LwBBox const* pBox = LpWorldGetBBox(w.m_pRenderer->m_pWorld);
            EXPECT_EQ(pBox->sup.x, 100000.0f);
            EXPECT_EQ(pBox->inf.z, -100000.0f);
            // Each accumulator slot must be filled, and an accumulator starts with nothing queued.
            // The null check is an ASSERT because the next line dereferences the pointer.
            for (IAccumulator* pAccumulator : w.m_pRenderer->m_apAccumulators)
            {
                ASSERT_NE(pAccumulator, nullptr);
                EXPECT_TRUE(pAccumulator->IsEmpty());
            }
            // The managers that register themselves are made; the frame runs without the others.
            ASSERT_NE(w.m_pRenderer->m_pManager2d, nullptr);
            EXPECT_EQ(w.m_World.m_pPages->GetManager2d(), w.m_pRenderer->m_pManager2d);
            ASSERT_NE(w.m_pRenderer->m_pVideoManager, nullptr);
            EXPECT_EQ(w.m_World.m_pPages->GetVideoManager(), w.m_pRenderer->m_pVideoManager);
            w.m_Graphic.Update(nullptr);
            w.m_Graphic.Start();
            w.m_Graphic.Stop();
        }
        // Stopped, closed and terminated: nothing of the library's is left.
        EXPECT_TRUE(LwTestMemory::s_Live.empty()) << iRun;
        EXPECT_EQ(g_pIdentityMatrix, nullptr);
        EXPECT_EQ(g_spLwCamera, nullptr);
    }
}

// Refuses the first allocation, then the second, and so on, one per pass, until a pass finishes
// without reaching its refused one. Each possible failure point of the start and of the renderer's
// creation is thus hit once, and after each the module must give back all it took.
TEST(CKGraphicTest, EveryRefusedAllocationFailsTheStartSoundly)
{
    CGraphicWorld w(false, false);
    bool bDone = false;
    for (long iFailAt = 1; !bDone && iFailAt < 5000; ++iFailAt)
    {
        LwTestMemory::Reset();
        LwTestMemory::s_iFailAt = iFailAt;
        int iResult = w.m_Graphic.InitializeModule(&w.m_Params);
        // A refused allocation may still end in 1, because the refusal can fall later, inside
        // CreateRender, or be one the start can do without. Any third result is a failure.
        ASSERT_TRUE(iResult == 1 || iResult == 0x10001) << iFailAt << ": " << iResult;
        CRenderer* pRenderer = iResult == 1 ? w.m_Graphic.CreateRender(&w.m_Params) : nullptr;
        // After a failed CreateRender the module must hold null too, not a pointer to a half-made
        // renderer.
        EXPECT_EQ(w.m_Graphic.m_pRenderer, pRenderer);
        // A renderer alone does not end the sweep, as a tolerated refusal can still yield one. The
        // allocation count must also have stayed below the failure point: if a full start took 300
        // allocations, passes 1 to 300 would each refuse one, and pass 301 would end the loop with
        // 300 < 301.
        bDone = pRenderer && LwTestMemory::s_iCount < iFailAt;
        // Called after failed starts as well: DestroyModule has to cope with any stage the start
        // reached, including none.
        w.m_Graphic.DestroyModule();
        // An ASSERT, because blocks left by one pass would make the results of the following
        // passes meaningless.
        ASSERT_TRUE(LwTestMemory::s_Live.empty()) << iFailAt;
        EXPECT_EQ(w.m_World.m_pPages->GetScreen(), nullptr);
    }
    // False when the loop ran into its limit of 5000 without one undisturbed pass, in which case
    // the sweep did not cover the whole start.
    EXPECT_TRUE(bDone);
    LwTestMemory::Reset();
    // The same module object, after all those failed starts, must still start normally and make
    // its renderer.
    EXPECT_EQ(w.m_Graphic.InitializeModule(&w.m_Params), 1);
    EXPECT_NE(w.m_Graphic.CreateRender(&w.m_Params), nullptr);
}

// The two requests stop the start at different depths: a refused open leaves the library only
// initialised, a refused start leaves it opened. Both must be undone before InitializeModule
// returns 0x10001.
TEST(CKGraphicTest, ARefusedOpenOrStartUndoesTheLibrary)
{
    for (LwInt32 iRequest : {lwDEVICESYSTEMOPEN, lwDEVICESYSTEMSTART})
    {
        {
            SGraphicDevice device;
            // Set after the device is constructed, since its constructor empties the list, and
            // before the world, whose construction makes the requests.
            SGraphicDevice::s_Refused = {iRequest};
            CGraphicWorld w;
            EXPECT_EQ(w.m_iInitialized, 0x10001) << iRequest;
            EXPECT_EQ(w.m_pRenderer, nullptr);
            EXPECT_EQ(g_pIdentityMatrix, nullptr);
            // The library is already terminated: a second start is possible at once.
            SGraphicDevice::s_Refused.clear();
            EXPECT_EQ(w.m_Graphic.InitializeModule(&w.m_Params), 1) << iRequest;
        }
        EXPECT_TRUE(LwTestMemory::s_Live.empty()) << iRequest;
    }
}

// Covers the choice of video mode: the last entry of 1920 x 1080 at 32 bits whose flags are
// exactly 1 wins, and mode 0 is used when none matches or when the count is zero or negative.
TEST(CKGraphicTest, ChoosesTheLastExclusiveFullHdModeElseModeZero)
{
    struct Case
    {
        LwInt32 m_iCount;
        std::vector<LwVideoMode> m_Modes;
        LwInt32 m_iChosen;
    };
    // The first two differ only in the last field, 1 against 3. As 3 also has bit 0 set, a test of
    // that bit alone would wrongly accept the windowed mode.
    LwVideoMode const full = {1920, 1080, 32, 1}, windowed = {1920, 1080, 32, 3}, small = {640, 480, 32, 1};
    // In the four-mode case entries 0 and 2 both match and the later one wins, while entry 3 is
    // rejected for its flags, so the answer is 2. In the last case one mode fails on depth (16)
    // and the other on height (1200), which leaves 0.
    Case const cases[] = {
        {0, {}, 0},
        {-1, {}, 0},
        {3, {small, full, small}, 1},
        {4, {full, small, full, windowed}, 2},
        {2, {windowed, small}, 0},
        {2, {{1920, 1080, 16, 1}, {1920, 1200, 32, 1}}, 0},
    };
    for (Case const& c : cases)
    {
        SGraphicDevice device;
        SGraphicDevice::s_bModes = true;
        SGraphicDevice::s_iCount = c.m_iCount;
        SGraphicDevice::s_Modes = c.m_Modes;
        CGraphicWorld w;
        EXPECT_EQ(w.m_iInitialized, 1);
        EXPECT_EQ(SGraphicDevice::s_iUsed, c.m_iChosen) << c.m_iCount << " modes";
    }
}

TEST(CKGraphicTest, CreateRenderWithoutARendererClassAnswersNull)
{
    CGraphicWorld w(false, false);
    // Blanking the factory's entry for the renderer leaves CreateRender nothing to make. The
    // library itself still starts, so this is a null renderer on a running module.
    w.m_World.m_Factory.m_aRows[CRenderer::c_uClassType].m_pEntries[CRenderer::c_uClassID] = {};
    ASSERT_EQ(w.m_Graphic.InitializeModule(&w.m_Params), 1);
    EXPECT_EQ(w.m_Graphic.CreateRender(&w.m_Params), nullptr);
    EXPECT_EQ(w.m_Graphic.GetRendererFlags(), nullptr);
    // These calls have no result to compare. The check is that they return at all while
    // m_pRenderer is null.
    w.m_Graphic.Update(nullptr);
    w.m_Graphic.UpdateAllWorldMatrices();
    EXPECT_EQ(w.m_Graphic.DisplaySettingsChanged(), 0);
    w.m_Graphic.DestroyModule();
    EXPECT_TRUE(LwTestMemory::s_Live.empty());
}

TEST(CKGraphicTest, ManagersAreMadeAndEndedInTheirOrder)
{
    {
        CGraphicWorld w(true);
        ASSERT_NE(w.m_pRenderer, nullptr);
        // The clone manager writes no line when it is made, so it is missing from this list and
        // its pointer is checked separately below.
        EXPECT_EQ(Log(), (std::vector<std::string>{"2d.InitializeManager", "background.InitializeManager",
                                                   "light.InitializeManager", "flash.InitializeManager",
                                                   "video.InitializeManager", "spawn.InitializeManager"}));
        EXPECT_EQ(w.m_World.m_pPages->GetManager2d(), w.m_pRenderer->m_pManager2d);
        ASSERT_NE(w.m_pRenderer->m_pCloneManager, nullptr);

        struct Case
        {
            void (*m_fpCall)(CKGraphic&);
            std::vector<std::string> m_Log;
        };
        // Each row pairs one module call with exactly the managers it must reach, in order. Start,
        // for example, goes to video and spawn only, while Stop also reaches flash, between those
        // two.
        Case const cases[] = {
            {[](CKGraphic& g) { g.Start(); }, {"video.Start", "spawn.Start"}},
            {[](CKGraphic& g) { g.Stop(); }, {"video.Stop", "flash.Stop", "spawn.Stop"}},
            {[](CKGraphic& g) { g.Pause(); }, {"video.Pause"}},
            {[](CKGraphic& g) { g.Resume(); }, {"video.Resume"}},
            {[](CKGraphic& g) { g.PreSectorLoaded(3); }, {"spawn.PreSectorLoaded 3"}},
            {[](CKGraphic& g) { g.PostSectorUnload(4); }, {"spawn.PostSectorUnload 4"}},
            {[](CKGraphic& g) { EXPECT_EQ(g.MessageProc(7, nullptr), 1u); }, {"video.MessageProc 7"}},
            {[](CKGraphic& g) { g.RecursiveNodeReach(3, nullptr); }, {"2d.RecursiveNodeReach 3"}},
        };
        for (Case const& c : cases)
        {
            Log().clear();
            c.m_fpCall(w.m_Graphic);
            EXPECT_EQ(Log(), c.m_Log);
        }
        // Emptied just before the world is destroyed, so that the list compared after the block
        // holds only the shutdown's lines.
        Log().clear();
    }
    // The ending order is not the reverse of the creation order, nor quite the same: flash ends
    // before light, though light was made first. Where a manager logs DestroyManager, that line
    // comes before its delete.
    EXPECT_EQ(Log(), (std::vector<std::string>{"2d.DestroyManager", "2d.delete", "clone.delete", "background.delete",
                                               "flash.DestroyManager", "flash.delete", "light.DestroyManager",
                                               "light.delete", "video.DestroyManager", "video.delete",
                                               "spawn.DestroyManager", "spawn.delete"}));
}

TEST(CKGraphicTest, HandsItsSingletonsToTheLoader)
{
    CGraphicWorld w(true);
    ASSERT_NE(w.m_pRenderer, nullptr);
    CRenderer& r = *w.m_pRenderer;
    CMenuManager menus;  // a level's menu manager, as the 2D manager's record names it
    r.m_pManager2d->m_pMenuManager = &menus;
    ASSERT_NE(w.m_Graphic.m_pAnimationManager, nullptr);
    struct Case
    {
        unsigned m_uType, m_uId;
        IKSerializable* m_pExpected;
    };
    // Each row is a class type and id with the object the module should hand over. The null rows,
    // (11, 6) and (13, 1), are pairs it must not claim.
    Case const cases[] = {
        {11, 5, w.Screen()->m_pCameraMovable}, {13, 3, r.m_pCloneManager},    {13, 16, r.m_pManager2d},
        {13, 26, r.m_pBackgroundManager},      {13, 28, r.m_pFlashManager},   {13, 36, r.m_pLightManager},
        {13, 39, r.m_pVideoManager},           {13, 46, r.m_pSpawnManager},   {11, 6, nullptr},
        {13, 1, nullptr},                      {13, 17, r.m_pManager2d->GetMenuManager()},
        {13, 8, w.m_Graphic.m_pAnimationManager},
    };
    for (Case const& c : cases)
    {
        IKSerializable* aOut[1] = {reinterpret_cast<IKSerializable*>(&w)};  // a marker the call must keep
        // The call takes this pointer by reference and may move it, so the result is read from
        // aOut[0] and not through ppOut. The marker is only compared, not used as an object.
        IKSerializable** ppOut = aOut;
        bool bFound = w.m_Graphic.FindNonRecreableInstances(c.m_uType, c.m_uId, 1, ppOut);
        EXPECT_EQ(bFound, c.m_pExpected != nullptr) << c.m_uType << ", " << c.m_uId;
        EXPECT_EQ(aOut[0], c.m_pExpected ? c.m_pExpected : reinterpret_cast<IKSerializable*>(&w));
    }
    EXPECT_NE(w.Screen()->m_pCameraMovable, nullptr);
    EXPECT_EQ(g_spCameraMovable, w.Screen()->m_pCameraMovable);
    // The menu manager is a local declared after the world and so destroyed before it. The pointer
    // is cleared here so that the 2D manager does not hold a dead object during shutdown.
    r.m_pManager2d->m_pMenuManager = nullptr;
}

TEST(CKGraphicTest, TheFrameCounterAdvancesFirstAndSkipsZeroAndFfff)
{
    // A listed object sees the counter already advanced when it pre-updates.
    struct CSeenFrame : public IRendableObject
    {
        void PreUpdate(IKTime*) override { m_Seen.push_back(g_ui16ThisRenderFrame); }
        void Render(IKTime*) override {}
        std::vector<uint16_t> m_Seen;
    };
    CGraphicWorld w;
    ASSERT_NE(w.m_pRenderer, nullptr);
    CSeenFrame seen;
    w.m_pRenderer->AddRendeableObject(&seen);
    // Traced from 0xFFFD: the first update gives 0xFFFE; the second would give 0xFFFF, passes over
    // it and over 0, and lands on 1; the third gives 2.
    g_ui16ThisRenderFrame = 0xFFFD;
    for (int i = 0; i < 3; ++i)
    {
        w.m_Graphic.Update(nullptr);
    }
    EXPECT_EQ(seen.m_Seen, (std::vector<uint16_t>{0xFFFE, 1, 2}));
    EXPECT_EQ(w.m_Graphic.GetFrameNumber(), 2);
    // The object dies before the world, so it has to leave the renderer's list first. The counter
    // is global to the process and is put back to an ordinary value for the tests that follow.
    w.m_pRenderer->RemoveRendableObject(&seen);
    g_ui16ThisRenderFrame = 1;
}

TEST(CKGraphicTest, ErrorTextsByCode)
{
    CKGLError error;
    struct Case
    {
        int m_iCode;
        char const* m_szText;
    };
    // The last rows probe the edges of the table: 0x1001C is one past the last code with a text,
    // 0xFFFF one below the first, and -1 is negative. All three get the fallback text.
    Case const cases[] = {
        {0x10000, "L'attachement du plugin a echoue."},
        {0x10003, "La destruction du raster a echouee"},
        {0x10005, "La geometrie n'a pu etre creee"},
        {0x1001B, "OwnerType du BoundingVolume non valide"},
        {0x1001C, "L'erreur n'est pas documentee par le module KGL"},
        {0xFFFF, "L'erreur n'est pas documentee par le module KGL"},
        {-1, "L'erreur n'est pas documentee par le module KGL"},
    };
    for (Case const& c : cases)
    {
        EXPECT_STREQ(error.GetErrorMessage(c.m_iCode), c.m_szText) << std::hex << c.m_iCode;
    }
    EXPECT_TRUE(error.IsKindOfClass(78));
    EXPECT_TRUE(CKGraphic().IsKindOfClass(128));
}

TEST(CKGraphicTest, SectorRootsGoUnderTheRenderersRootOnce)
{
    CGraphicWorld w;
    ASSERT_NE(w.m_pRenderer, nullptr);
    CSGSectorRoot sector;
    CSGLeaf notASector;
    EXPECT_FALSE(w.m_Graphic.AttachSectorRoot(&sector));  // no root node yet
    CSGRootNode root;
    // The root node is a local of this test, lent to the renderer. The pointer is cleared at the
    // end because the node is destroyed before the world.
    w.m_pRenderer->m_pRootNode = &root;
    EXPECT_FALSE(w.m_Graphic.AttachSectorRoot(&notASector));
    EXPECT_FALSE(w.m_Graphic.AttachSectorRoot(nullptr));
    EXPECT_TRUE(w.m_Graphic.AttachSectorRoot(&sector));
    EXPECT_EQ(root.m_pFirstChild, &sector);
    EXPECT_EQ(sector.m_pParent, &root);
    // A second attach must be refused rather than linked again: the sector is already the first
    // child, and inserting it once more could make it its own sibling, which the m_pNext check
    // would show.
    EXPECT_FALSE(w.m_Graphic.AttachSectorRoot(&sector));  // already under a parent
    EXPECT_EQ(sector.m_pNext, nullptr);
    w.m_Graphic.DetachSectorRoot(&sector);
    EXPECT_EQ(root.m_pFirstChild, nullptr);
    EXPECT_EQ(sector.m_pParent, nullptr);
    CSGBranch other;
    other.AttachChild(&sector);
    w.m_Graphic.DetachSectorRoot(&sector);  // not the renderer root's child: left alone
    EXPECT_EQ(sector.m_pParent, &other);
    other.DetachChild(&sector);
    w.m_pRenderer->m_pRootNode = nullptr;
}

namespace
{
// The main camera's clears while it lives, in place of the null device's.
struct SRecordedClears
{
    // Swaps one entry of the library's standard function table, so the library must already be
    // running. Declare it after the world: it is then destroyed first and restores the entry while
    // the engine still exists.
    SRecordedClears() : m_fpSaved(LwEngineInstance->m_aStdFunc[lwSTANDARDCAMERACLEAR])
    {
        s_Colours.clear();
        LwEngineInstance->m_aStdFunc[lwSTANDARDCAMERACLEAR] = &Record;
    }
    ~SRecordedClears() { LwEngineInstance->m_aStdFunc[lwSTANDARDCAMERACLEAR] = m_fpSaved; }
    // Not copyable, because a copy's destructor would put the old function back while the original
    // was still recording.
    SRecordedClears(SRecordedClears const&) = delete;
    SRecordedClears& operator=(SRecordedClears const&) = delete;
    // Returns true so that the caller sees a clear that succeeded. Only the colour is kept; the
    // device and the last argument are ignored.
    static LwBool Record(void*, void* a_pColour, LwInt32)
    {
        LwRGBA const& c = *static_cast<LwRGBA*>(a_pColour);
        s_Colours.push_back({c.red, c.green, c.blue, c.alpha});
        return true;
    }
    LwStandardFunc m_fpSaved;
    static inline std::vector<std::vector<int>> s_Colours;
};
}  // namespace

TEST(CKGraphicLoopServicesTest, MappingGoesToTheInputModuleAndTheBlankScreenToTheScreen)
{
    CGraphicWorld w;
    ASSERT_NE(w.Screen(), nullptr);
    ASSERT_TRUE(w.Screen()->HasRasters());
    IKGraphicLoopServices& loop = w.m_Graphic;

    CKInput input;
    w.m_World.m_pPages->SetInputModule(&input);
    loop.ActivateMappingConfig(3);
    EXPECT_EQ(input.m_u32ActiveMappingConfig, 3u);
    w.m_World.m_pPages->SetInputModule(nullptr);
    loop.ActivateMappingConfig(1);  // no input module: skipped
    // Still 3, not 1: with no input module registered the call must not reach the one used before.
    EXPECT_EQ(input.m_u32ActiveMappingConfig, 3u);

    SRecordedClears clears;
    loop.DisplayBlankScreen(g_opacBlack);
    // The expected value is two identical entries: one call clears exactly twice, both times in
    // opaque black.
    EXPECT_EQ(SRecordedClears::s_Colours, (std::vector<std::vector<int>>(2, {0, 0, 0, 255})));
    // Without rasters the screen clears nothing.
    SRecordedClears::s_Colours.clear();
    CScreen* pScreen = w.Screen();
    // Taking out the frame buffer raster alone is enough for the screen to count as having none.
    // It is put back before the checks so that the world shuts down with the screen as it was
    // made.
    LwRaster* pFrameBuffer = std::exchange(pScreen->m_pFrameBufferRaster, nullptr);
    loop.DisplayBlankScreen(g_opacBlack);
    pScreen->m_pFrameBufferRaster = pFrameBuffer;
    EXPECT_TRUE(SRecordedClears::s_Colours.empty());
}

TEST(CKGraphicLoopServicesTest, TheLoadEndStopsTheLoadingVideoSoTheNextLoadStartsItAgain)
{
    kvideo::CVideoWorld w;
    ASSERT_NE(w.m_pManager, nullptr);
    IKGraphicLoopServices& loop = w.m_S.m_W.m_Graphic;
    kvideo::CRecordingVideo video;
    w.Ready(video, 0x8000);
    w.FadeInAStream();
    w.m_Game.m_pLevelVideo = &video;

    // Without a loading video the progress calls do nothing.
    loop.ProgressLoadingStart();
    loop.ProgressLoadingStop();
    EXPECT_TRUE(w.Messages().empty());

    // ProgressLoadingStart leaves a playing loading video as it is.
    loop.StartCurrentLoadingVideo(&video);
    // The flags are kept from just after the start, so the comparison catches any bit that
    // ProgressLoadingStart might change, not only the playing state.
    uint32_t const u32Playing = video.m_ui32Flags;
    loop.ProgressLoadingStart();
    EXPECT_EQ(video.m_ui32Flags, u32Playing);
    EXPECT_TRUE(w.m_pManager->IsLoadingVideoRunning());
    // 9473 is the message the game manager hears when the loading video starts, and 9474 the one
    // when it stops. Counting them shows how often each really happened.
    EXPECT_EQ(w.Messages(), (std::vector<unsigned>{9473}));

    // The stop: flags cleared, the game manager told, no trigger, the
    // streams left as they were; a second stop does nothing.
    loop.ProgressLoadingStop();
    EXPECT_FALSE(video.IsPlaying());
    EXPECT_FALSE(video.m_ui32Flags & IKVideo::eFlagUnmanaged);
    EXPECT_EQ(w.Messages(), (std::vector<unsigned>{9473, 9474}));
    EXPECT_EQ(w.m_Event.m_ui8EventFlags, 0);
    EXPECT_TRUE(w.StreamLog().empty());
    EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 0u);
    // The video no longer plays, so this call must not send a second 9474.
    loop.ProgressLoadingStop();
    EXPECT_EQ(w.Messages(), (std::vector<unsigned>{9473, 9474}));

    // Two level loads (this world has no loading manager, so each fails
    // after its video started): each starts the video and each ends it.
    w.m_Game.m_Heard.clear();
    w.m_Game.m_i32NumNextLevel = 9;
    // The result is false, yet the start and stop messages are still expected: a load that fails
    // must end its video too. Were the video left playing after the first load, the second would
    // not start it and the list would lack its second 9473.
    EXPECT_FALSE(w.m_Game.LoadNextLevel());
    EXPECT_FALSE(w.m_Game.LoadNextLevel());
    EXPECT_EQ(w.Messages(), (std::vector<unsigned>{9473, 9474, 9473, 9474}));
    EXPECT_FALSE(video.IsPlaying());
    EXPECT_EQ(w.m_Event.m_ui8EventFlags, 0);
    EXPECT_TRUE(w.StreamLog().empty());
}
