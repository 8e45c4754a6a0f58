// The 2D manager on the null device: font slots and the localized font file,
// the screen update at the screen's aspect, the 2D pass's order, its
// accumulator and sorting coefficient.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CMenuManager.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Main/IAccumulator.h"
#include "SceneLib/src/LwDevice.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dFont.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"

namespace
{
using kgl::CGraphicWorld;

// Runs the 2D manager against a small graphic world and checks what it leaves behind. Test nodes
// append their calls to this one log, so the order of scenes can be compared as a list of strings.
// The helpers build a localized font record in memory and feed it to Load through a real file
// object. The log is shared by the tests, so it has to be cleared before each step that compares
// it.
std::vector<std::string> g_Manager2dTestLog;

// A node that records its reaches and draws by name.
class CManager2dTestNode : public IKNode2d
{
public:
    // The name pointer is kept, not copied, so it has to outlive the node; the tests pass
    // literals.
    explicit CManager2dTestNode(char const* a_szName = "") : m_szName(a_szName) {}
    unsigned GetClassID() const override { return 61; }
    void GetBoundingBox(CBox2D&) const override {}
    void Scale(CVector2 const&) override {}
    void Render(IKTime*) override { g_Manager2dTestLog.push_back(std::string("render ") + m_szName); }
    // Logs the code after the name, so node a reached with code 0 gives "reach a 0". The data
    // pointer is ignored.
    void RecursiveNodeReach(unsigned char a_u8Code, void*) override
    {
        g_Manager2dTestLog.push_back(std::string("reach ") + m_szName + " " + std::to_string(a_u8Code));
    }
    char const* m_szName;
};

// The graphics module started with a screen of the given size.
struct SManager2dWorld
{
    SManager2dWorld(uint32_t a_u32Width, uint32_t a_u32Height) : m_W(false, false)
    {
        // Host and parameters get the same size, and both are set before the module starts because
        // InitializeModule and CreateRender receive these parameters.
        m_W.m_Host.m_u32Width = m_W.m_Params.m_u32Width = a_u32Width;
        m_W.m_Host.m_u32Height = m_W.m_Params.m_u32Height = a_u32Height;
        m_W.m_Params.m_u32Depth = 32;
        if (m_W.m_Graphic.InitializeModule(&m_W.m_Params) == 1 && m_W.m_Graphic.CreateRender(&m_W.m_Params))
        {
            m_W.m_pRenderer = m_W.m_Graphic.m_pRenderer;
            // Remains null when either start step fails, which is why the tests assert on it
            // before using the manager.
            m_pManager = m_W.m_pRenderer->m_pManager2d;
        }
    }
    CGraphicWorld m_W;
    CManager2d* m_pManager = nullptr;
};

// A localized-data record: images, then fonts (id, chunk, name).
std::vector<unsigned char> Manager2dFontFile(CGraphicWorld& a_W, unsigned a_uImages, std::vector<uint32_t> const& a_Ids)
{
    // The record is a 4-byte image count and the images, then a 4-byte font count and the fonts.
    // The order here has to follow what Load reads.
    CKTestMemFile file;
    uint32_t u32Count = a_uImages;
    file.Write(&u32Count, 4);
    for (unsigned i = 0; i < a_uImages; ++i)
    {
        // Names carry a 2-byte length and no terminator, so the length must equal the bytes
        // written next, here 4.
        int16_t i16Length = 4;
        file.Write(&i16Length, 2);
        file.Write("glyp", 4);
        EXPECT_TRUE(kgl::WithFileStream(&file, kgl::WriteTestImage));
    }
    u32Count = static_cast<uint32_t>(a_Ids.size());
    file.Write(&u32Count, 4);
    for (uint32_t u32Id : a_Ids)
    {
        file.Write(&u32Id, 4);
        Lt2dFont* pFont = Lt2dTestFont({{'A', 0.5f}, {'B', 0.75f}}, true);
        // The font goes in as a stream chunk between its id and its name.
        EXPECT_TRUE(kgl::WithFileStream(&file, [pFont](LwStream* a_pStream) {
            return Lt2dFontStreamWrite(pFont, a_pStream) != nullptr;
        }));
        // The bytes are already in the file, so the source font can go; what Load later creates is
        // a separate font.
        Lt2dFontDestroy(pFont);
        // The name comes from the id, so id 7 writes length 5 and "font7", and a test can look the
        // font up by either.
        std::string const sName = "font" + std::to_string(u32Id);
        int16_t i16Length = static_cast<int16_t>(sName.size());
        file.Write(&i16Length, 2);
        file.Write(sName.data(), static_cast<unsigned>(sName.size()));
    }
    (void)a_W;
    return file.m_Bytes;
}

// A record read by the manager from a memory file with its stream.
int Manager2dLoad(CGraphicWorld& a_W, CManager2d& a_rManager, std::vector<unsigned char> a_Bytes,
                  ESerializationType a_eType)
{
    // The block must live until CloseFile, since the open file reads from it.
    CFileInMem block;
    block.Create(a_Bytes.data(), static_cast<unsigned>(a_Bytes.size()));
    // For a memory file the path argument carries the address of the block instead of a name.
    IKFile* pFile = a_W.m_World.m_Files.OpenFile(reinterpret_cast<char const*>(&block), IKFile::eOpenRead,
                                                 CFileIOManager::eFileMemory, CFileIOManager::ePathData, true, -1,
                                                 nullptr);
    // A file that did not open gives -1, which keeps it apart from Load's own 0; a test expecting
    // 0 cannot pass on a failed open.
    int iResult = pFile && pFile->m_pLwStream ? a_rManager.Load(pFile, a_eType) : -1;
    a_W.m_World.m_Files.CloseFile(pFile);
    return iResult;
}

TEST(CManager2d, UpdateScreenFollowsTheAspectAndLaysTextsOut)
{
    struct SCase
    {
        uint32_t m_u32W, m_u32H;
        float m_fAspect;
    };
    // The expected aspects are width over height: 1280 / 720 is 1.7777778 and 640 / 480 is
    // 1.3333334. A new world is started for each size.
    for (SCase const& r : {SCase{1280, 720, 1.7777778f}, SCase{640, 480, 1.3333334f}})
    {
        SManager2dWorld w(r.m_u32W, r.m_u32H);
        ASSERT_NE(w.m_pManager, nullptr);
        CManager2d& m = *w.m_pManager;
        CScene2d main, back, boxes;
        CManager2dTestNode a("a"), b("b"), c("c");
        // One node per scene is enough to tell from the log which scene was visited and when.
        main.AddNode(&a);
        boxes.AddNode(&b);
        back.AddNode(&c);
        m.m_pMainScene = &main;
        m.m_pTextBoxScene = &boxes;
        m.m_pBackScene = &back;
        g_Manager2dTestLog.clear();
        // The flag is already set at this point, so the first call does the work and the second,
        // further down, returns false.
        ASSERT_TRUE(m.UpdateScreen());
        EXPECT_FLOAT_EQ(m.m_fAspect, r.m_fAspect);
        // Starting at -1 shows that all four values are really written, including the two expected
        // to be 0.
        LwReal x = -1, y = -1, fW = -1, fH = -1;
        ASSERT_TRUE(Lt2dDeviceGetMetric(&x, &y, &fW, &fH));
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
        // The metric is one unit high and as wide as the aspect, so a unit has the same length on
        // both axes.
        EXPECT_FLOAT_EQ(fW, r.m_fAspect);
        EXPECT_EQ(fH, 1.0f);
        EXPECT_EQ(Lt2dDeviceGetCamera(), w.m_W.Screen()->m_pScreenSpaceCamera);
        // The nodes are reached in the order main, text-box, back, which differs from the drawing
        // order checked below.
        EXPECT_EQ(g_Manager2dTestLog, (std::vector<std::string>{"reach a 0", "reach b 0", "reach c 0"}));
        EXPECT_FALSE(m.UpdateScreen());  // the flag was cleared

        // Pixel conversions at this size, y down in pixels.
        CVector2 v;
        CManager2d::Coord01ToPixel(v, CVector2{0.25f, 0.25f});
        EXPECT_FLOAT_EQ(v.x, 0.25f * static_cast<float>(r.m_u32W));
        // The flip turns 0.25 into 0.75 of the height: 540 of 720, or 360 of 480.
        EXPECT_FLOAT_EQ(v.y, 0.75f * static_cast<float>(r.m_u32H));
        // Input and output are the same vector here, so the conversion has to give the right
        // result in place. At 720 high, 540 comes back as 0.25.
        CManager2d::CoordPixelTo01(v, v);
        EXPECT_FLOAT_EQ(v.x, 0.25f);
        EXPECT_FLOAT_EQ(v.y, 0.25f);

        // The pass: back, main and text-box scenes in order, a disabled one skipped.
        g_Manager2dTestLog.clear();
        m.Render(nullptr);
        EXPECT_EQ(g_Manager2dTestLog, (std::vector<std::string>{"render c", "render a", "render b"}));
        // A depth of 0 shows that each render state pushed during the pass was popped again.
        EXPECT_EQ(w.m_W.m_pRenderer->m_ui32RenderStateDepth, 0u);
        // Disabling one scene must not stop the pass, so the text-box scene after it is still
        // drawn.
        main.Disable();
        g_Manager2dTestLog.clear();
        m.Render(nullptr);
        EXPECT_EQ(g_Manager2dTestLog, (std::vector<std::string>{"render c", "render b"}));

        // Without rasters the flag stays set.
        EXPECT_TRUE(m.ChangeCam(w.m_W.Screen()->m_pMainCamera));
        // The raster is put aside and restored, since the screen still needs it afterwards. The
        // update that then succeeds shows that the failed one did not use up the request.
        LwRaster* pZ = w.m_W.Screen()->m_pZRaster;
        w.m_W.Screen()->m_pZRaster = nullptr;
        EXPECT_FALSE(m.UpdateScreen());
        w.m_W.Screen()->m_pZRaster = pZ;
        EXPECT_TRUE(m.UpdateScreen());
        // The scenes and nodes are locals that die before the world does, so the manager must let
        // go of them first.
        m.m_pMainScene = m.m_pTextBoxScene = m.m_pBackScene = nullptr;
        // Nodes are taken out before they go out of scope, so no scene is left linked to a dead
        // node.
        main.RemoveNode(&a);
        boxes.RemoveNode(&b);
        back.RemoveNode(&c);
    }
}

TEST(CManager2d, ExtractionSortingAndStates)
{
    SManager2dWorld w(1280, 720);
    ASSERT_NE(w.m_pManager, nullptr);
    CManager2d& m = *w.m_pManager;
    struct SCase
    {
        IRendableObject::ESortingOrder m_eOrder;
        float m_fCoef;
    };
    for (SCase const& r : {SCase{IRendableObject::ESortingOrder(0), 0.0f}, SCase{IRendableObject::ESortingOrder(1), 0.5f},
                           SCase{IRendableObject::ESortingOrder(2), 0.5f}, SCase{IRendableObject::ESortingOrder(3), 0.0f}})
    {
        // A value that no case expects, so the cases with 0 also prove that the coefficient was
        // written.
        m.m_fSortingCoef = -1.0f;
        m.ComputeSortingCoef(r.m_eOrder);
        EXPECT_EQ(m.m_fSortingCoef, r.m_fCoef) << r.m_eOrder;
    }
    CRenderer& rRenderer = *w.m_W.m_pRenderer;
    // The manager is entered in the renderer's own accumulators, and its index must name the one
    // that was filled.
    m.UpdateAndExtract(rRenderer.m_apAccumulators, nullptr);
    EXPECT_EQ(m.GetAccumulatorIndex(), 17u);
    EXPECT_FALSE(rRenderer.m_apAccumulators[17]->IsEmpty());
    // Takes the entry out again, so the extraction leaves nothing queued in the renderer.
    rRenderer.m_apAccumulators[17]->Clear();
    EXPECT_TRUE(m.CanBeUpdated());
    // Just this bit is set and later masked off, which leaves the renderer's other flags as they
    // were.
    rRenderer.m_ui32Flags |= CRenderer::eFlag2DSuspended;
    EXPECT_FALSE(m.CanBeUpdated());
    rRenderer.m_ui32Flags &= ~uint32_t(CRenderer::eFlag2DSuspended);

    // Each output starts at the opposite of its expected value, so one left unwritten would fail.
    bool bFog = true, bZ = true;
    unsigned char u8Alpha = 0;
    CMaterial::EBlendMode eBlend = CMaterial::eBlendOpaque;
    EXPECT_FALSE(m.GetRenderingProperties(bFog, u8Alpha, bZ, eBlend));
    EXPECT_FALSE(bFog || bZ);
    EXPECT_EQ(u8Alpha, 255);
    EXPECT_EQ(eBlend, CMaterial::eBlendAlpha);

    // The states in their order, through a device that records what it is set.
    static std::vector<std::pair<int, uintptr_t>> s_States;
    // The vector is static because a lambda used as a plain function pointer cannot capture.
    // Clearing it drops entries from an earlier run in the same process.
    s_States.clear();
    LwDevice& rDevice = LwEngineInstance->m_dDevice;
    // The device belongs to the whole engine, so its function is saved and put back before the
    // result is checked.
    LwRenderStateSetFunction const fpSaved = rDevice.m_fpRenderStateSet;
    rDevice.m_fpRenderStateSet = [](LwInt32 a_iState, void* a_pValue) -> LwBool {
        s_States.emplace_back(a_iState, reinterpret_cast<uintptr_t>(a_pValue));
        return 1;
    };
    CManager2d::Apply2DDefaultRenderStates();
    rDevice.m_fpRenderStateSet = fpSaved;
    // Pairs of state and value, compared as a sequence: a changed order fails as well as a changed
    // value.
    EXPECT_EQ(s_States, (std::vector<std::pair<int, uintptr_t>>{
                            {29, 8}, {6, 0}, {8, 0}, {7, 2}, {20, 1}, {10, 5}, {11, 6}, {14, 0}}));
}

TEST(CManager2d, FontsBySlotAndByNumber)
{
    SManager2dWorld w(1280, 720);
    ASSERT_NE(w.m_pManager, nullptr);
    CManager2d& m = *w.m_pManager;
    // Slots 3 and 7 are filled directly and the gaps are left empty, to tell numbers from ids. The
    // manager then holds the fonts, and DestroyLocalizedData clears them below.
    m.m_apFonts[3] = Lt2dTestFont({{'A', 0.5f}}, true);
    m.m_apFonts[7] = Lt2dTestFont({{'A', 0.5f}}, true);
    // 99 is no valid slot, so reading 7 afterwards proves that the output was written.
    unsigned uSlot = 99;
    EXPECT_EQ(m.GetFontByNum(1, &uSlot), m.m_apFonts[7]);
    EXPECT_EQ(uSlot, 7u);
    EXPECT_EQ(m.GetFontByNum(0), m.m_apFonts[3]);
    // Two fonts are present, so number 2 is the first one past the end.
    EXPECT_EQ(m.GetFontByNum(2), nullptr);
    EXPECT_EQ(m.GetFontByNum(10), nullptr);
    EXPECT_EQ(m.GetFontById(10), nullptr);
    EXPECT_TRUE(m.SetIntergapSpacing(3, 0.25f));
    // Slot 4 is in range but empty, and 10 is out of range; both must be refused.
    EXPECT_FALSE(m.SetIntergapSpacing(4, 0.25f));
    EXPECT_FALSE(m.SetIntergapSpacing(10, 0.25f));
    m.DestroyLocalizedData();
    EXPECT_EQ(m.GetFontByNum(0), nullptr);
}

TEST(CManager2d, LocalizedFontFile)
{
    SManager2dWorld w(1280, 720);
    ASSERT_NE(w.m_pManager, nullptr);
    ASSERT_TRUE(OpenLwFileSystem());
    CManager2d& m = *w.m_pManager;
    // Cleared first, so finding it set afterwards can be put down to this load.
    m.m_bScreenUpdate = false;
    // Remembered because loading must leave the current texture dictionary as it was, with the
    // font textures in a dictionary of their own.
    LwTexDictionary* pCurrent = LwTexDictionaryGetCurrent();
    ASSERT_EQ(Manager2dLoad(w.m_W, m, Manager2dFontFile(w.m_W, 2, {3, 7}), eSerializationGlobalTexts), 1);
    EXPECT_TRUE(m.m_bScreenUpdate);
    ASSERT_NE(m.GetFontById(3), nullptr);
    ASSERT_NE(m.GetFontById(7), nullptr);
    EXPECT_EQ(Lt2dFontGetFont("font3"), m.GetFontById(3));
    EXPECT_EQ(Lt2dFontGetFont("font7"), m.GetFontById(7));
    // Font 7 was the second in the record, so its name is at index 1 while the font itself is in
    // slot 7.
    EXPECT_STREQ(m.m_aszFontNames[1], "font7");
    EXPECT_EQ(LwTexDictionaryGetCurrent(), pCurrent);
    ASSERT_NE(Lt2dFontTexDictionaryGet(), nullptr);
    EXPECT_NE(Lt2dFontTexDictionaryGet(), pCurrent);

    // A font id of 10, and an eleventh font, fail; fonts read before stay, the flag is not set.
    Lt2dFont* pKept = m.GetFontById(3);
    // The first list has one good id and then one past the last slot. The second repeats id 2,
    // valid each time, and fails on the count of eleven alone.
    for (std::vector<uint32_t> const& rIds : {std::vector<uint32_t>{1, 10}, std::vector<uint32_t>(11, 2)})
    {
        m.m_bScreenUpdate = false;
        EXPECT_EQ(Manager2dLoad(w.m_W, m, Manager2dFontFile(w.m_W, 0, rIds), eSerializationGlobalTexts), 0);
        EXPECT_FALSE(m.m_bScreenUpdate);
        EXPECT_EQ(m.GetFontById(3), pKept);
        // The first font of each record stays in its slot, so a failed load is not rolled back.
        EXPECT_NE(m.GetFontById(rIds[0]), nullptr);
    }
    // Every cut of a file fails without leaving anything behind (LSan).
    std::vector<unsigned char> const file = Manager2dFontFile(w.m_W, 1, {4});
    // Lengths 1, 8, 15 and so on cut the record inside counts, names and chunks. The loop stops
    // short of the full size, so a complete file is never among them.
    for (size_t uLength = 1; uLength < file.size(); uLength += 7)
    {
        EXPECT_EQ(Manager2dLoad(w.m_W, m, std::vector<unsigned char>(file.begin(), file.begin() + long(uLength)),
                               eSerializationGlobalTexts),
                  0)
            << uLength;
    }
    m.DestroyLocalizedData();
    // The fonts must also be gone from the lookup by name, not just from the slots.
    EXPECT_EQ(Lt2dFontGetFont("font3"), nullptr);
    EXPECT_EQ(m.GetFontByNum(0), nullptr);

    // The game word, and a level's four references.
    uint32_t u32Word = 0x1234;
    std::vector<unsigned char> game(4);
    // The game record is this one word in the machine's own byte order, with nothing before it.
    std::memcpy(game.data(), &u32Word, 4);
    EXPECT_EQ(Manager2dLoad(w.m_W, m, game, eSerializationGame), 1);
    EXPECT_EQ(m.m_u32GameWord, 0x1234u);
    CloseLwFileSystem();
}

// A level's record, bytes of the test's own: the rendable header (no priority
// parent, no light set, flags), then menu manager, main, back and text-box
// scenes, each a different object so that a swap shows.
TEST(CManager2d, LevelReferencesInOrder)
{
    CManager2d m;
    CMenuManager menu;
    CScene2d main, back, boxes;
    // A reference in the record is an index into this list: 0 is the menu manager and 1 the main
    // scene.
    std::vector<IKSerializable*> objects = {&menu, &main, &back, &boxes};
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    // Seven 4-byte words, low byte first: two of -1, the flags 17, then the references 0, 1, 2 and
    // 3. The menu manager's reference therefore starts at byte 12.
    std::vector<unsigned char> bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 17, 0, 0, 0,
                                        0,    0,    0,    0,    1,    0,    0,    0,    2,  0, 0, 0, 3, 0, 0, 0};
    CKTestMemFile file(bytes, &loading);
    ASSERT_EQ(m.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(m.m_pMenuManager, &menu);
    EXPECT_EQ(m.m_pMainScene, &main);
    EXPECT_EQ(m.m_pBackScene, &back);
    EXPECT_EQ(m.m_pTextBoxScene, &boxes);
    EXPECT_TRUE(m.m_bScreenUpdate);
    // A scene where the menu manager belongs fails the load.
    bytes[12] = 1;
    CKTestMemFile wrong(bytes, &loading);
    // A fresh manager is used, so nothing from the good load can hide the failure.
    EXPECT_EQ(CManager2d().Load(&wrong, eSerializationLevel), 0);
}
}  // namespace
