// Flip-books: the cells a sequence plays over time (read back from the drawn
// quads), wrapping, holding and reverse play, the time signal joined exactly
// while playing is possible, and the element's stored form, frame rules and
// built window.
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Ui/q2dAnimPictureDesc.h"
#include "Common/Ui/qUIAnimPicture.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

#include <cstdio>
#include <limits>

namespace
{
// 64 x 64 texels: a 4 x 4 grid has cells of 16.
qCTexture& qAnimPictureTestTexture()
{
    static qCTexture s_oTexture;
    s_oTexture._SetDimensions(qCUInt2(64, 64));
    s_oTexture.SetResourceState(qIResource::Loaded);
    s_oTexture.m_uInstallState = 1;
    return s_oTexture;
}

struct qSAnimEnds
{
    unsigned int m_uCount = 0;
    void OnEnd(qCUIAnimPicture&) { ++m_uCount; }
};

class qCAnimPictureTest : public qCUiTest
{
public:
    qCAnimPictureTest()
    {
        m_o2d.m_bLogQuads = true;
        m_o2d.m_pNamedTexture = &qAnimPictureTestTexture();
        m_o2d.m_szTextureName = "sheet";
    }

    // A 4 x 4 sheet on the desktop at (10, 20), 32 x 32.
    qCUIAnimPicture& Add(uint32_t a_uStart, uint32_t a_uLoop, uint32_t a_uEnd, float a_fFps)
    {
        qCUIAnimPicture* const p = new qCUIAnimPicture();
        m_pDesktop->AddChild(*p);
        p->_SetPosition(qCInt2(10, 20));
        p->SetSize(32, 32, true);
        p->m_oInput.m_u2Grid = qCUInt2(4, 4);
        p->m_oInput.m_pTexture._Set(&qAnimPictureTestTexture());
        p->m_oSequence.m_uStartFrame = a_uStart;
        p->m_oSequence.m_uLoopStartFrame = a_uLoop;
        p->m_oSequence.m_uEndFrame = a_uEnd;
        p->m_oSequence.m_fFps = a_fFps;
        p->m_oOnEnd = qCTCall1<qCUIAnimPicture&>(&m_oEnds, &qSAnimEnds::OnEnd);
        return *p;
    }
    // The cell of the drawn quad, -1 when none is drawn.
    int DrawnCell()
    {
        m_oLog.m_vLines.clear();
        Draw();
        for (std::string const& r : m_oLog.m_vLines)
        {
            float l, t, rr, b, u0, v0, u1, v1;
            if (std::sscanf(r.c_str(), "quad sheet %f %f %f %f uv %f %f %f %f", &l, &t, &rr, &b, &u0, &v0, &u1, &v1) == 8)
            {
                EXPECT_EQ(qCVec2(l, t), qCVec2(10.0f, 20.0f));
                EXPECT_EQ(qCVec2(rr, b), qCVec2(42.0f, 52.0f));
                EXPECT_FLOAT_EQ(u1 - u0, 0.25f);
                return static_cast<int>(u0 * 4.0f + 0.5f) + 4 * static_cast<int>(v0 * 4.0f + 0.5f);
            }
        }
        return -1;
    }

    qSAnimEnds m_oEnds;
};

std::string const c_sAnimDescBase =
    "b|=0\nb|=0\nf|=0.5\nf|=0.5\nb|=0\nb|=0\nb|=0\nf|=0.5\nf|=0.5\nb|=0\nb|=0\nf|=0\nf|=0\ns|=n\nb|=1\nb|=0\nf|=0\n"
    "s|=\nf|=0\nu|=0\n// typeof(_qCVector)\nu|Vector.Length=0\ns|=\n";

std::string AnimFixture(char const* a_szMinor, std::string const& a_sBody)
{
    return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=3\n*Class0=qC2dAnimPictureDesc[126647341](1.") +
           a_szMinor +
           ")<[126437069]\n*Class1=qC2dElementDesc[126437069](1.11)<[1941868]\n*Class2=qISerializable[1941868](1.0)\n"
           "*Objects=0\nObject=C0\n{\n" + c_sAnimDescBase + a_sBody + "}\n";
}

// Picture ui/Fire.png, grid 4 x 2, red, mouse on.
std::string const c_sAnimHead = "s|=ui\ns|=Fire.png\nu|=4\nu|=2\nf|=1\nf|=0\nf|=0\nf|=1\nb|=1\n";
} // namespace

TEST_F(qCAnimPictureTest, AnIntroPlaysOnceThenTheLoopPartRepeats)
{
    qCUIAnimPicture& r = Add(0, 4, 7, 12.0f);
    r.StartAutoPlay();
    std::vector<int> vCells{DrawnCell()};
    // Sampled half a cell in, so no sample sits on a cell boundary.
    Run(qSUiFrame(0.5f / 12.0f));
    for (int i = 0; i < 8; ++i)
    {
        vCells.push_back(DrawnCell());
        Run(qSUiFrame(1.0f / 12.0f));
    }
    EXPECT_EQ(vCells, (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 7}));
    // Past the 8 cells' 0.667 s: back at 5/12 s, the excess dropped.
    EXPECT_FLOAT_EQ(r.m_fTime, 5.0f / 12.0f);
    EXPECT_EQ(m_oEnds.m_uCount, 1u);
    vCells.clear();
    Run(qSUiFrame(0.5f / 12.0f));
    for (int i = 0; i < 4; ++i)
    {
        vCells.push_back(DrawnCell());
        Run(qSUiFrame(1.0f / 12.0f));
    }
    EXPECT_EQ(vCells, (std::vector<int>{5, 6, 7, 5}));
    EXPECT_EQ(m_oEnds.m_uCount, 2u);
    r.DestroyAndDelete();
}

TEST_F(qCAnimPictureTest, ALoopStartAtTheEndHoldsTheLastCellAndReversePlayStopsAtZero)
{
    qCUIAnimPicture& r = Add(2, 5, 5, 10.0f);
    r.StartAutoPlay();
    std::vector<int> vCells;
    for (int i = 0; i < 8; ++i)
    {
        Run(qSUiFrame(0.1f));
        vCells.push_back(DrawnCell());
    }
    EXPECT_EQ(vCells, (std::vector<int>{3, 4, 5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(m_oEnds.m_uCount, 4u);                       // every update past the end wraps
    EXPECT_FALSE(r.m_oInput.IsFinished(r.m_oSequence, 0.39f));
    EXPECT_TRUE(r.m_oInput.IsFinished(r.m_oSequence, 0.4f));

    m_oEnds.m_uCount = 0;
    r.m_bReverse = true;
    r.m_fTime = 0.25f;
    for (int i = 0; i < 5; ++i)
        Run(qSUiFrame(0.1f));
    EXPECT_EQ(r.m_fTime, 0.0f);
    EXPECT_EQ(m_oEnds.m_uCount, 3u);                       // at 0 on each of the last three updates
    EXPECT_EQ(DrawnCell(), 2);

    // A rate and time whose product passes any integer give the end cell,
    // a product that is not a number the start cell.
    r.m_oSequence.m_fFps = 1e30f;
    r.m_fTime = 1e30f;
    EXPECT_EQ(DrawnCell(), 5);
    r.m_fTime = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(DrawnCell(), 2);

    // A rate of exactly 0 draws nothing, nor does an empty grid.
    r.m_oSequence.m_fFps = 0.0f;
    EXPECT_EQ(DrawnCell(), -1);
    r.m_oSequence.m_fFps = 10.0f;
    r.m_oInput.m_u2Grid = qCUInt2(0, 4);
    EXPECT_EQ(DrawnCell(), -1);
    r.DestroyAndDelete();
}

TEST_F(qCAnimPictureTest, ItIsTickedExactlyWhileAutoPlayIsOnAndItIsVisibleInADesktop)
{
    // Made outside any desktop: auto play waits.
    qCUIWindow oFree;
    qCUIAnimPicture* const p = new qCUIAnimPicture();
    oFree.AddChild(*p);
    p->m_oSequence.m_uEndFrame = 15;
    p->StartAutoPlay();
    EXPECT_FALSE(p->IsRegisteredForUpdate());
    oFree.RemoveChild(*p);                                 // detached: auto play off
    EXPECT_FALSE(p->m_bAutoPlay);
    m_pDesktop->AddChild(*p);
    EXPECT_FALSE(p->IsRegisteredForUpdate());              // and it stays off
    p->StartAutoPlay();
    EXPECT_TRUE(p->IsRegisteredForUpdate());
    Run(qSUiFrame(0.25f));
    EXPECT_FLOAT_EQ(p->m_fTime, 0.25f);

    // Hidden: off the signal with auto play kept; shown: from 0 again.
    p->HideRightNow();
    EXPECT_FALSE(p->IsRegisteredForUpdate());
    EXPECT_TRUE(p->m_bAutoPlay);
    Run(qSUiFrame(0.25f));
    EXPECT_FLOAT_EQ(p->m_fTime, 0.25f);
    p->_SetVisible(true, true);
    EXPECT_TRUE(p->IsRegisteredForUpdate());
    EXPECT_EQ(p->m_fTime, 0.0f);
    Run(qSUiFrame(0.125f));
    EXPECT_FLOAT_EQ(p->m_fTime, 0.125f);
    p->StopAutoPlay();
    EXPECT_FALSE(p->IsRegisteredForUpdate());
    Run(qSUiFrame(0.125f));
    EXPECT_FLOAT_EQ(p->m_fTime, 0.125f);

    // Moved with its parent out of the desktop: off the signal, back on when it returns.
    qCUIWindow* const pHolder = m_pDesktop->AddWindow();
    m_pDesktop->RemoveChild(*p);
    pHolder->AddChild(*p);
    p->StartAutoPlay();
    EXPECT_TRUE(p->IsRegisteredForUpdate());
    m_pDesktop->RemoveChild(*pHolder);
    EXPECT_FALSE(p->IsRegisteredForUpdate());
    EXPECT_TRUE(p->m_bAutoPlay);
    m_pDesktop->AddChild(*pHolder);
    EXPECT_TRUE(p->IsRegisteredForUpdate());
    pHolder->DestroyAndDelete();                           // destroyed while playing: leaves the signal
    Run(qSUiFrame(0.125f));
    oFree.Destroy();
}

TEST(qC2dAnimPictureDesc, EveryMinorLoadsAndSavesAtTwo)
{
    struct
    {
        char const* m_szMinor;
        std::string m_sFrames;
        uint32_t m_uDebug, m_uStart, m_uLoop, m_uEnd;
    } const aCases[] = {
        {"0", "u|=2\nu|=6\nf|=24\n", 0, 2, 2, 6},         // the loop starts at the start
        {"1", "u|=2\nu|=4\nu|=6\nf|=24\n", 0, 2, 4, 6},   // no debug frame
        {"2", "u|=5\nu|=2\nu|=4\nu|=6\nf|=24\n", 5, 2, 4, 6},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szMinor);
        std::string const sFile = AnimFixture(c.m_szMinor, c_sAnimHead + c.m_sFrames);
        qC2dAnimPictureDesc oDesc;
        ASSERT_TRUE(qUiLoadObject(sFile, oDesc, false));
        EXPECT_EQ(oDesc.m_rrPic.m_sStreamId, "Fire.png"_qs);
        EXPECT_EQ(oDesc.m_u2GridSize, qCUInt2(4, 2));
        EXPECT_EQ(oDesc.m_cColor, qColors::Red);
        EXPECT_TRUE(oDesc.m_bReceiveMouseEvents);
        EXPECT_EQ(oDesc.m_uDebugFrame, c.m_uDebug);
        EXPECT_EQ(oDesc.m_uStartFrame, c.m_uStart);
        EXPECT_EQ(oDesc.m_uLoopStartFrame, c.m_uLoop);
        EXPECT_EQ(oDesc.m_uEndFrame, c.m_uEnd);
        EXPECT_EQ(oDesc.m_fFps, 24.0f);
        std::string const sText = SaveText(oDesc);
        EXPECT_NE(sText.find("qC2dAnimPictureDesc[126647341](1.2)"), std::string::npos);
        qC2dAnimPictureDesc oText, oBinary;
        ASSERT_TRUE(qUiLoadObject(sText, oText, false));
        ASSERT_TRUE(qUiLoadObject(SaveBinary(oDesc), oBinary, true));
        EXPECT_EQ(SaveText(oText), sText);
        EXPECT_EQ(SaveText(oBinary), sText);
        qC2dAnimPictureDesc oCut;
        EXPECT_FALSE(qUiLoadObject(sFile.substr(0, sFile.rfind("f|=")) + "}\n", oCut, false));
    }
}

TEST(qC2dAnimPictureDesc, StoredFramesThatBreakTheRulesAreBroughtBackWithinThem)
{
    struct
    {
        char const* m_szName;
        std::string m_sGrid, m_sFrames;                    // frames at minor 2: debug, start, loop, end
        qCUInt2 m_u2Grid;
        uint32_t m_uDebug, m_uStart, m_uLoop, m_uEnd;
    } const aCases[] = {
        {"end one before the start", "u|=4\nu|=2\n", "u|=0\nu|=5\nu|=5\nu|=4\n", qCUInt2(4, 2), 0, 4, 4, 4},
        {"end far below the start", "u|=4\nu|=2\n", "u|=0\nu|=4294967295\nu|=7\nu|=0\n", qCUInt2(4, 2), 0, 0, 0, 0},
        {"loop start past the end", "u|=4\nu|=2\n", "u|=9\nu|=1\nu|=9\nu|=6\n", qCUInt2(4, 2), 6, 1, 6, 6},
        {"frames past the grid", "u|=4\nu|=2\n", "u|=0\nu|=20\nu|=30\nu|=40\n", qCUInt2(4, 2), 0, 7, 7, 7},
        {"empty grid", "u|=0\nu|=0\n", "u|=0\nu|=0\nu|=2\nu|=3\n", qCUInt2(1, 1), 0, 0, 0, 0},
        {"grid of 2^32 cells", "u|=65536\nu|=65536\n", "u|=0\nu|=1\nu|=2\nu|=4294967295\n", qCUInt2(65536, 65536), 0, 1,
         2, 4294967295u},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        std::string const sHead = "s|=ui\ns|=Fire.png\n" + c.m_sGrid + "f|=1\nf|=0\nf|=0\nf|=1\nb|=1\n";
        qC2dAnimPictureDesc oDesc;
        ASSERT_TRUE(qUiLoadObject(AnimFixture("2", sHead + c.m_sFrames + "f|=24\n"), oDesc, false));
        EXPECT_EQ(oDesc.m_u2GridSize, c.m_u2Grid);
        EXPECT_EQ(oDesc.m_uDebugFrame, c.m_uDebug);
        EXPECT_EQ(oDesc.m_uStartFrame, c.m_uStart);
        EXPECT_EQ(oDesc.m_uLoopStartFrame, c.m_uLoop);
        EXPECT_EQ(oDesc.m_uEndFrame, c.m_uEnd);
    }
}

TEST(qC2dAnimPictureDesc, TheSettersKeepTheFramesWithinTheGrid)
{
    qC2dAnimPictureDesc oDesc;
    oDesc.Ui_SetEndFrame(10);
    EXPECT_EQ(oDesc.m_uEndFrame, 10u);
    oDesc.Ui_SetGridSize(qCUInt2(0, 3));
    EXPECT_EQ(oDesc.m_u2GridSize, qCUInt2(1, 3));
    EXPECT_EQ(oDesc.m_uEndFrame, 2u);
    oDesc.Ui_SetStartLoopFrame(5);
    EXPECT_EQ(oDesc.m_uLoopStartFrame, 2u);
    oDesc.Ui_SetStartFrame(1);
    EXPECT_EQ(oDesc.m_uStartFrame, 1u);
    EXPECT_EQ(oDesc.m_uLoopStartFrame, 2u);
    oDesc.Ui_SetStartLoopFrame(0);
    EXPECT_EQ(oDesc.m_uLoopStartFrame, 1u);                // not before the start
    oDesc.Ui_SetDebugFrame(9);
    EXPECT_EQ(oDesc.m_uDebugFrame, 1u);                    // past the end: the loop start
    oDesc.Ui_SetDebugFrame(2);
    EXPECT_EQ(oDesc.m_uDebugFrame, 2u);
    oDesc.Ui_SetEndFrame(0);
    EXPECT_EQ(oDesc.m_uStartFrame, 0u);
    EXPECT_EQ(oDesc.m_uLoopStartFrame, 0u);
}

TEST_F(qCUiTest, AnAnimPictureElementBuildsAPlayingFlipBookOrAPlainWindow)
{
    qC2dAnimPictureDesc oPlain;
    oPlain.m_bReceiveMouseEvents = true;
    oPlain.Build(*m_pDesktop);
    ASSERT_NE(oPlain.m_pWindow, nullptr);
    EXPECT_EQ(oPlain.m_pWindow->GetClassId(), 5736u);      // a layout window
    EXPECT_TRUE(oPlain.m_pWindow->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    oPlain.Destroy(false);

    qC2dAnimPictureDesc oDesc;
    oDesc.m_rrPic.Set("ui"_qs, "Fire.png"_qs);
    oDesc.m_u2GridSize = qCUInt2(4, 2);
    oDesc.Ui_SetEndFrame(7);
    oDesc.Ui_SetStartLoopFrame(3);
    oDesc.m_cColor = qColors::Green;
    oDesc.m_fRotation = 0.5f;
    oDesc.Build(*m_pDesktop);
    auto* const p = dynamic_cast<qCUIAnimPicture*>(oDesc.m_pWindow);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->HasFlag(qCUIWindow::c_uFlagClip));
    EXPECT_FALSE(p->HasFlag(qCUIWindow::c_uFlagFocusOnClick));
    EXPECT_FALSE(p->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    EXPECT_EQ(p->m_fAngle, 0.5f);
    EXPECT_EQ(p->m_cColor, qColors::Green);
    EXPECT_EQ(p->m_oInput.m_u2Grid, qCUInt2(4, 2));
    EXPECT_EQ(p->m_oSequence.m_uLoopStartFrame, 3u);
    EXPECT_EQ(p->m_oSequence.m_uEndFrame, 7u);
    EXPECT_TRUE(p->m_oSequence.m_bLoop);
    EXPECT_TRUE(p->m_bAutoPlay);
    EXPECT_TRUE(p->IsRegisteredForUpdate());
    EXPECT_EQ(p->m_InnerMargin, qCUIMargin(0, 0, 0, 0));
    oDesc.Destroy(false);

    // One cell's aspect: a 64 x 32 sheet of 4 x 2 cells has square ones.
    qCTexture oSheet;
    oSheet._SetDimensions(qCUInt2(64, 32));
    oSheet.SetResourceState(qIResource::Loaded);
    EXPECT_EQ(oDesc.GetDefaultAspectRatio(), 1.0f);        // nothing loaded
    oDesc.m_pPic._Set(&oSheet);
    oDesc.m_u2GridSize = qCUInt2(8, 2);
    EXPECT_FLOAT_EQ(oDesc.GetDefaultAspectRatio(), 0.5f);
    oDesc.m_pPic._Set(nullptr);
}

class qCAnimPictureDescResourceTest : public qCRenderResourceTreeTest
{
};

// A 64 x 32 sheet in a grid of 2 columns and 4 rows: one cell is 32 x 8, an
// aspect of 4. The preview shows the debug frame's cell (5: column 1, row 2)
// over the rectangle, x 2..6, y -1..-3 in world units; either asks for the
// picture when it is not yet.
TEST_F(qCAnimPictureDescResourceTest, ThePreviewAndTheAspectAskForThePictureAndShowOneCell)
{
    AddSource("ui/Sheet.png");
    Scan();
    ASSERT_TRUE(WriteRgba(TextureRef("ui", "Sheet.png"), 64, 32));
    qC2dAnimPictureDesc oAspect;
    oAspect.m_rrPic = TextureRef("ui", "Sheet.png");
    oAspect.m_u2GridSize = qCUInt2(2, 4);
    EXPECT_FLOAT_EQ(oAspect.GetDefaultAspectRatio(), 4.0f);

    qC2dAnimPictureDesc oDesc;
    oDesc.m_oPos.m_fPosX = oDesc.m_oPos.m_fPosY = 0.0f;
    oDesc.m_rrPic = TextureRef("ui", "Sheet.png");
    oDesc.m_u2GridSize = qCUInt2(2, 4);
    oDesc.m_uDebugFrame = 5;
    oDesc.m_cColor = qCColor(1.0f, 0.0f, 0.0f, 0.5f);
    ASSERT_EQ(oDesc.m_pPic.Get(), nullptr);
    qCRecordingImRenderer oRenderer;
    oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
    ASSERT_NE(oDesc.m_pPic.Get(), nullptr);
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 1u) << oRenderer.Log();
    std::string const sQuad = "Quad (2|-1|0)uv0.5,0.5 (6|-1|0)uv1,0.5 (6|-3|0)uv1,0.75 (2|-3|0)uv0.5,0.75 c(1 0 0 0.5)";
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine.substr(0, sQuad.size()), sQuad);

    // A grid with a side of 0 has no cell: nothing.
    oDesc.m_u2GridSize = qCUInt2(0, 4);
    qCRecordingImRenderer oNone;
    oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oNone, qCDebugDrawInfo());
    EXPECT_TRUE(oNone.m_vDrawn.empty());
    oDesc.OnGameUnregister();
    oAspect.OnGameUnregister();
}
