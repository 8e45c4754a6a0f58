// The circular gauge element: its picture pair as a fixed-size array (longer
// and shorter stored arrays, a count far past the data), both file kinds, and
// the gauge window it builds.
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Ui/q2dCircularGaugeDesc.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

#include <string>

namespace
{
// Checks the description by saving it, editing the saved text and loading it back, then by
// building a window and by recording what the preview draws. The stored-form tests start from
// TwoPictures and change the text through ReplaceOnce, which fails the test when its target is
// missing, so an edit that changed nothing cannot pass unnoticed. The window test runs without
// registering, which leaves the textures null. The preview test needs real textures: sources are
// added, scanned and written before the description registers and asks for them.
std::string ReplaceOnce(std::string a_s, std::string const& a_sFrom, std::string const& a_sTo)
{
    size_t const u = a_s.find(a_sFrom);
    EXPECT_NE(u, std::string::npos) << a_sFrom;
    if (u != std::string::npos)
        a_s.replace(u, a_sFrom.size(), a_sTo);
    return a_s;
}

// Adds a red key at 0.5 between the constructor's white ones, so a loaded ramp with three keys and
// red in the middle cannot be mistaken for the default one. Returns its argument to allow use
// inside a call.
qCUICircularGaugeDesc& TwoPictures(qCUICircularGaugeDesc& a_ro)
{
    a_ro.m_arrPictures[0] = qCResourceRef("ui"_qs, "Ui/Empty.png"_qs, qCTRegisterClass<qCTexture>::MetaClass());
    a_ro.m_arrPictures[1] = qCResourceRef("ui"_qs, "Ui/Full.png"_qs, qCTRegisterClass<qCTexture>::MetaClass());
    a_ro.m_oRamp.SetOrInsertAt(0.5f, qColors::Red);
    return a_ro;
}
} // namespace

TEST(qCUICircularGaugeDesc, ThePicturesAndTheRampRoundTripInBothFileKinds)
{
    qCUICircularGaugeDesc oSaved;
    std::string const sText = SaveText(TwoPictures(oSaved));
    EXPECT_NE(sText.find("u|Array.Length=2\n"), std::string::npos);
    qCUICircularGaugeDesc oText, oBinary;
    ASSERT_TRUE(qUiLoadObject(sText, oText, false));
    ASSERT_TRUE(qUiLoadObject(SaveBinary(oSaved), oBinary, true));
    for (qCUICircularGaugeDesc* p : {&oText, &oBinary})
    {
        EXPECT_EQ(p->m_arrPictures[0].m_sStreamId, "Ui/Empty.png"_qs);
        EXPECT_EQ(p->m_arrPictures[1].m_sStreamId, "Ui/Full.png"_qs);
        EXPECT_EQ(p->m_oRamp.GetKeysCount(), 3u);
        EXPECT_EQ(p->m_oRamp.EvalAt(0.5f), qColors::Red);
        // Saving the loaded object as text again compares everything stored at once, and holds the
        // binary load to the same text.
        EXPECT_EQ(SaveText(*p), sText);
    }
}

TEST(qCUICircularGaugeDesc, StoredArraysOfAnotherLengthFillWhatFits)
{
    qCUICircularGaugeDesc oSaved;
    std::string const sText = SaveText(TwoPictures(oSaved));
    // The second picture's lines, as the first one's are, to add or drop one.
    size_t const uFirst = sText.find("u|Array.Length=2\n") + std::string("u|Array.Length=2\n").size();
    size_t const uSecond = sText.find("Full.png");
    ASSERT_LT(uFirst, uSecond);
    size_t const uEnd = sText.find('\n', uSecond) + 1;
    size_t const uSecondBegin = sText.find('\n', sText.find("Empty.png")) + 1;
    // The slice runs from the line after the one naming Empty.png to the end of the line naming
    // Full.png, so inserting or erasing it adds or removes one whole element.
    std::string const sSecond = sText.substr(uSecondBegin, uEnd - uSecondBegin);
    {
        // Three stored: the third is read and dropped.
        std::string sThree = ReplaceOnce(sText, "u|Array.Length=2\n", "u|Array.Length=3\n");
        // The extra element goes right after the second and gets its own name, so that writing it
        // over the second slot would show in the check below.
        sThree.insert(sThree.find(sSecond) + sSecond.size(), ReplaceOnce(sSecond, "Full.png", "Third.png"));
        qCUICircularGaugeDesc o;
        ASSERT_TRUE(qUiLoadObject(sThree, o, false));
        EXPECT_EQ(o.m_arrPictures[1].m_sStreamId, "Ui/Full.png"_qs);
        EXPECT_EQ(o.m_oRamp.GetKeysCount(), 3u) << "what follows the array is read in its place";
    }
    {
        // One stored: the second stays empty.
        std::string sOne = ReplaceOnce(sText, "u|Array.Length=2\n", "u|Array.Length=1\n");
        // Count and lines shrink together; with the lines left in, the reader would meet a picture
        // where the ramp should start.
        sOne.erase(sOne.find(sSecond), sSecond.size());
        qCUICircularGaugeDesc o;
        ASSERT_TRUE(qUiLoadObject(sOne, o, false));
        EXPECT_EQ(o.m_arrPictures[0].m_sStreamId, "Ui/Empty.png"_qs);
        EXPECT_TRUE(o.m_arrPictures[1].IsEmpty());
        EXPECT_EQ(o.m_oRamp.GetKeysCount(), 3u);
    }
    {
        // A count far past the data stops at the first element it cannot read.
        qCUICircularGaugeDesc o;
        // 4294967295 is the largest 32-bit unsigned value. After the two real pictures the ramp's
        // lines stand where a third would be, so the load has to fail there instead of working
        // through the count.
        EXPECT_FALSE(qUiLoadObject(ReplaceOnce(sText, "u|Array.Length=2\n", "u|Array.Length=4294967295\n"), o, false));
    }
}

TEST_F(qCUiTest, ACircularGaugeElementBuildsAGaugeWithItsRampAndDirection)
{
    qCUICircularGaugeDesc oDesc;
    // Replaces the white key at 1 and leaves the one at 0, so the two checks on the gauge's ramp
    // tell a handed-over ramp from a default one.
    oDesc.m_oRamp.SetOrInsertAt(1.0f, qColors::Red);
    oDesc.Build(*m_pDesktop);
    auto* const pGauge = dynamic_cast<qCUICircularGauge*>(oDesc.m_pWindow);
    ASSERT_NE(pGauge, nullptr);
    EXPECT_TRUE(pGauge->m_bReversed);
    EXPECT_EQ(pGauge->m_oRamp.EvalAt(1.0f), qColors::Red);
    EXPECT_EQ(pGauge->m_oRamp.EvalAt(0.0f), qColors::White);
    // No pictures: a gauge that draws nothing.
    EXPECT_EQ(pGauge->m_apTextures[0].Get(), nullptr);
    EXPECT_EQ(pGauge->m_apTextures[1].Get(), nullptr);
    oDesc.Destroy(false);
}

// Adds nothing to its base; it gives the preview test a suite name of its own.
class qCCircularGaugeDescResourceTest : public qCRenderResourceTreeTest
{
};

// The preview over the rectangle x 2..6, y -1..-3 in world units, once both
// pictures are loaded: the gauge at half, the full picture in the ramp's
// colour at 0.5 and the empty one mirrored (corners swapped) in white; the
// direction swaps the halves.
TEST_F(qCCircularGaugeDescResourceTest, ThePreviewShowsTheGaugeAtHalfOnceBothPicturesAreLoaded)
{
    AddSource("ui/Empty.png");
    AddSource("ui/Full.png");
    Scan();
    ASSERT_TRUE(WriteRgba(TextureRef("ui", "Empty.png"), 32, 64));
    ASSERT_TRUE(WriteRgba(TextureRef("ui", "Full.png"), 32, 64));
    std::string const sAB = "Quad (2|-1|0)uv0,0 (6|-1|0)uv1,0 (6|-3|0)uv1,1 (2|-3|0)uv0,1 ";
    std::string const sBA = "Quad (6|-3|0)uv0,0 (2|-3|0)uv1,0 (2|-1|0)uv1,1 (6|-1|0)uv0,1 ";
    std::string const sRamp = "c(1 0.5 0.5 1)", sWhite = "c(1 1 1 1)";
    struct
    {
        bool m_bReversed;
        std::string m_sFirst, m_sSecond;
        unsigned int m_uFirst;
    } const aCases[] = {
        {true, sAB + sRamp, sBA + sWhite, qEUICircularGaugeTexture::HalfFullCircle},
        {false, sAB + sWhite, sBA + sRamp, qEUICircularGaugeTexture::HalfEmptyCircle},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_bReversed);
        qCUICircularGaugeDesc oDesc;
        oDesc.m_oPos.m_fPosX = oDesc.m_oPos.m_fPosY = 0.0f;
        oDesc.m_oRamp.SetOrInsertAt(1.0f, qColors::Red);
        oDesc.m_bReversed = c.m_bReversed;
        oDesc.m_arrPictures[qEUICircularGaugeTexture::HalfEmptyCircle] = TextureRef("ui", "Empty.png");
        // A recorder of its own keeps the first pass apart, so the two quads counted later come
        // from the second pass alone.
        qCRecordingImRenderer oOne;
        oDesc.OnGameRegister();
        oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oOne, qCDebugDrawInfo());
        EXPECT_TRUE(oOne.m_vDrawn.empty());                // one picture only: nothing
        oDesc.m_arrPictures[qEUICircularGaugeTexture::HalfFullCircle] = TextureRef("ui", "Full.png");
        oDesc.OnGameRegister();
        qCRecordingImRenderer oRenderer;
        oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
        ASSERT_EQ(oRenderer.m_vDrawn.size(), 2u) << oRenderer.Log();
        // Only the start of each recorded line is compared: the corners, UVs and colour, whatever
        // follows them.
        EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine.substr(0, c.m_sFirst.size()), c.m_sFirst);
        EXPECT_EQ(oRenderer.m_vDrawn[1].m_sLine.substr(0, c.m_sSecond.size()), c.m_sSecond);
        // The two slots are 0 and 1, so 1 - m_uFirst is the other one.
        unsigned int const uSecond = 1 - c.m_uFirst;
        ASSERT_NE(oRenderer.m_vDrawn[0].m_oOptions.m_pTexture, nullptr);
        ASSERT_NE(oRenderer.m_vDrawn[1].m_oOptions.m_pTexture, nullptr);
        EXPECT_EQ(static_cast<qCTResourcePtr<qCTexture> const*>(oRenderer.m_vDrawn[0].m_oOptions.m_pTexture)->Get(),
                  oDesc.m_apPictures[c.m_uFirst].Get());
        EXPECT_EQ(static_cast<qCTResourcePtr<qCTexture> const*>(oRenderer.m_vDrawn[1].m_oOptions.m_pTexture)->Get(),
                  oDesc.m_apPictures[uSecond].Get());
        oDesc.OnGameUnregister();
    }
}
