// Sprite animations: frames over time looping or not, a range that ends
// before it starts, the stored versions, sheets read from INI files and
// their animation map in both file kinds; the equality of quad UVs.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "Common/Render/q2dQuadUv.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Render/qSpriteSheet.h"
#include "Common/Reflection/qKernelTypesReflection.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// Checks animation timing, the stored form, reflection and sheets, then the equality of quad UVs.
// Timing runs through a table that puts the same definition and time to both query methods. Stored
// forms go through a map: one test saves the current version and edits its text into older ones,
// another loads a text written by hand. The sheet test scans a source tree, requests the sheet
// from the global library, applies its ranges to separate definitions, then saves and reloads its
// map as text and as binary.
TEST(qCSpriteAnimDef, FramesFollowTimeLoopingOrNot)
{
    // Range 4..7 has four frames, so at 10 fps it lasts 0.4 s. At exactly 0.4 s the run is not yet
    // past its end, and frame number 4 wraps to the start: 4 % 4 = 0 gives frame 4. At 0.41 s a
    // one-shot run holds frame 7, while a loop shows frame 4.
    struct qSCase
    {
        int m_iStart, m_iEnd;
        bool m_bLoop;
        float m_fTime;
        float m_fFrame;
        bool m_bFinished;
        // Stays last so that rows can leave it out and run at 10 fps; the final row sets 25.
        float m_fFps = 10.0f;
    } const aCases[] = {
        {4, 7, false, 0.25f, 6.0f, false}, {4, 7, false, 0.4f, 4.0f, false}, {4, 7, false, 0.41f, 7.0f, true},
        {4, 7, true, 0.41f, 4.0f, false},  {4, 7, true, 0.55f, 5.0f, false}, {4, 7, true, 100.0f, 4.0f, false},
        // End before start: no frame to count, the start frame stands.
        // A one-shot run past count / fps (negative here) keeps its end frame.
        {7, 4, true, 0.55f, 7.0f, false},  {7, 4, false, -1.0f, 7.0f, false}, {7, 4, false, 0.0f, 4.0f, true},
        {5, 4, false, 0.3f, 4.0f, true},   {5, 4, true, 0.3f, 5.0f, false},
        // The whole int range: 2^32 frames, counted without overflow.
        {INT_MIN, INT_MAX, false, 0.55f, float(INT_MIN + 5), false},
        // No frame number for the time: frame 0 of the range.
        {4, 7, true, std::numeric_limits<float>::infinity(), 4.0f, false},
        {4, 7, true, std::numeric_limits<float>::quiet_NaN(), 4.0f, false},
        // At 25 frames per second, 0.04 s is one whole frame in.
        {0, 9, true, 0.04f, 1.0f, false, 25.0f},
    };
    for (qSCase const& c : aCases)
    {
        qCSpriteAnimDef o;
        o.m_fFps = c.m_fFps;
        o.m_iStart = c.m_iStart;
        o.m_iEnd = c.m_iEnd;
        o.m_bLoop = c.m_bLoop;
        // Exact comparison works because the method returns whole frame numbers converted to
        // float.
        EXPECT_EQ(o.ComputeOffset(c.m_fTime), c.m_fFrame) << c.m_iStart << ".." << c.m_iEnd << " at " << c.m_fTime;
        EXPECT_EQ(o.IsFinished(c.m_fTime), c.m_bFinished) << c.m_iStart << ".." << c.m_iEnd << " at " << c.m_fTime;
    }
}

TEST(qCSpriteAnimDef, OlderVersionsKeepWhatTheyLack)
{
    for (int iVersion : {1, 2, 3})
    {
        qCSpriteAnimDef oStored;
        oStored.m_sName = "Run"_qs;
        oStored.m_bHorizontalFlip = true;
        // An end of 3 differs from the default 9, so the check below shows that the value came
        // from the text.
        oStored.m_iEnd = 3;
        qCTMapStorage<qCTString<char>, qCSpriteAnimDef> oMap;
        oMap._Add("a"_qs).m_Value = oStored;
        std::string s = qTestSaveText(oMap);
        // The version is written before the frame range, so its "i|=3" comes ahead of the
        // identical text of the end frame. The end must stay 3, or the check below fails.
        s = qTestReplace(s, "i|=3", "i|=" + std::to_string(iVersion));
        qCTMapStorage<qCTString<char>, qCSpriteAnimDef> oLoaded;
        // The loop flag is stored as "b|=1" too; including the closing brace in the match picks
        // the flip, which is the last value.
        if (iVersion < 3)                 // the values an older version lacks are not in its file
            s = qTestReplace(s, "b|=1\n}", "}");
        if (iVersion < 2)
            s = qTestReplace(s, "s|=Run\n", "");
        ASSERT_TRUE(qTestLoadText(s, oLoaded)) << iVersion;
        // The map builds this definition while loading, so a value absent from the text shows its
        // member default: an empty name, no flip.
        qCSpriteAnimDef const& r = oLoaded.m_oPairs.GetFirst()->m_Value;
        EXPECT_EQ(r.m_iEnd, 3);
        EXPECT_EQ(std::string(r.m_sName.m_sz), iVersion >= 2 ? "Run" : "");
        EXPECT_EQ(r.m_bHorizontalFlip, iVersion >= 3);
    }
}

TEST(qCSpriteAnimDef, SixMembersAreReflectedInOrderWithTheirLabelsAndDefaults)
{
    qCMetaClass const& roClass = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCSpriteAnimDef>::MetaClass());
    // Serves as the base address for the offset checks, so the member pointers in the table must
    // point into this same object.
    qCSpriteAnimDef const oDefaults;
    struct
    {
        char const* m_szName;
        char const* m_szLabel;
        void const* m_pMember;
        qIMetaType const* m_pType;
    } const aCases[] = {
        {"m_sName", "Name", &oDefaults.m_sName, qCTRegisterClass<qCTString<char>>::MetaClass()},
        {"m_fFps", "FPS", &oDefaults.m_fFps, qTGetNativeMetaClass<float>()},
        {"m_iStart", "Start frame", &oDefaults.m_iStart, qTGetNativeMetaClass<int>()},
        {"m_iEnd", "End frame", &oDefaults.m_iEnd, qTGetNativeMetaClass<int>()},
        {"m_bLoop", "Loop", &oDefaults.m_bLoop, qTGetNativeMetaClass<bool>()},
        {"m_bHorizontalFlip", "Horizontal Flip", &oDefaults.m_bHorizontalFlip,
         qTGetNativeMetaClass<bool>()},
    };
    // Stops the test here on a mismatch, because the loop indexes six attributes.
    ASSERT_EQ(roClass.GetAttributes().GetLength(), 6u);
    for (unsigned int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(aCases[i].m_szName);
        qIMetaAttribute const& ro = *roClass.GetAttributes()[i];
        EXPECT_STREQ(ro.GetName().m_sz, aCases[i].m_szName);
        EXPECT_STREQ(ro.GetLabel().m_sz, aCases[i].m_szLabel);
        EXPECT_EQ(reinterpret_cast<char const*>(&oDefaults) + ro.GetAttributeOffset(0), aCases[i].m_pMember);
        EXPECT_EQ(ro.GetType(), aCases[i].m_pType);
        // The frame rate, at index 1, is the one member registered with a unit.
        EXPECT_EQ(ro.m_oUnit.m_pCompute, i == 1 ? &qCUnit::FPS : nullptr);
    }
    // Built by its meta-class: the defaults; copied: all six members.
    alignas(qCSpriteAnimDef) unsigned char abObject[sizeof(qCSpriteAnimDef)];
    // The meta-class constructs into raw aligned storage, so nothing destroys the object
    // automatically.
    roClass.DefaultConstructObject(abObject);
    qCSpriteAnimDef* const pMade = reinterpret_cast<qCSpriteAnimDef*>(abObject);
    EXPECT_EQ(pMade->m_fFps, 25.0f);
    EXPECT_EQ(pMade->m_iEnd, 9);
    EXPECT_TRUE(pMade->m_bLoop);
    EXPECT_FALSE(pMade->m_bHorizontalFlip);
    // The string member must be destroyed before the same storage receives the copy below.
    pMade->~qCSpriteAnimDef();
    qCSpriteAnimDef oSource;
    oSource.m_sName = "Run"_qs;
    oSource.m_iStart = 3;
    oSource.m_bHorizontalFlip = true;
    roClass.CopyConstructObject(abObject, &oSource);
    qCSpriteAnimDef* const pCopy = reinterpret_cast<qCSpriteAnimDef*>(abObject);
    EXPECT_STREQ(pCopy->m_sName.m_sz, "Run");
    EXPECT_EQ(pCopy->m_iStart, 3);
    EXPECT_TRUE(pCopy->m_bHorizontalFlip);
    pCopy->~qCSpriteAnimDef();
}

// Adds nothing to its base; it gives the sheet tests a suite name of their own.
class qCSpriteSheetTest : public qCRenderResourceTreeTest
{
};

// A stored map written by hand, a different value in every field of its one
// definition: a swap of two fields in the stored order fails here.
TEST(qCSpriteAnimDef, HandWrittenVersionThreeLoadsFieldByField)
{
    // After the key come version 3, 12.5 fps, start 2, end 5, loop off, name and flip on. Both
    // flags are the opposite of their defaults, and the key differs from the name, so mixing up
    // either pair shows.
    std::string const s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n"
                          "*Class0=qIMapStorage[32651106](1.0)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n"
                          "*Objects=0\nObject=C0\n{\nu|=1\ns|Key=Hop\ni|=3\nf|=12.5\ni|=2\ni|=5\nb|=0\n"
                          "s|=Jump\nb|=1\n}\n";
    qCTMapStorage<qCTString<char>, qCSpriteAnimDef> oLoaded;
    ASSERT_TRUE(qTestLoadText(s, oLoaded));
    ASSERT_EQ(oLoaded.GetLength(), 1u);
    auto const it = oLoaded.m_oPairs.GetFirst();
    EXPECT_STREQ(it->m_Key.m_sz, "Hop");
    qCSpriteAnimDef const& r = it->m_Value;
    EXPECT_EQ(r.m_fFps, 12.5f);
    EXPECT_EQ(r.m_iStart, 2);
    EXPECT_EQ(r.m_iEnd, 5);
    EXPECT_FALSE(r.m_bLoop);
    EXPECT_STREQ(r.m_sName.m_sz, "Jump");
    EXPECT_TRUE(r.m_bHorizontalFlip);
}

TEST_F(qCSpriteSheetTest, SheetsListRangesUpToTheFirstMissingName)
{
    // Anim1 has no start key, and there is no Anim2, so reading stops at n = 2 and never reaches
    // Anim3.
    AddSource("Sprites/Hero.ini",
              "[Animations]\nAnim0Name=Walk\nAnim0Start=4\nAnim0End=7\nAnim1Name=Jump\nAnim1End=2\n"
              "Anim3Name=Lost\n");
    Scan();
    qCTResourcePtr<qCSpriteSheet> pSheet;
    g_oSpriteSheetLibrary.RequestResource(
        qCResourceRef("Sprites"_qs, "Hero.ini"_qs, qCTRegisterClass<qCSpriteSheet>::MetaClass(), false),
        qCRscRequest(1 | qCRscRequest::c_uNoCooking), pSheet, nullptr);
    ASSERT_NE(pSheet.Get(), nullptr);
    EXPECT_FALSE(pSheet->m_bDefaultLoaded);
    ASSERT_EQ(pSheet->m_oAnimations.GetLength(), 2u);
    qCSpriteAnimDef oWalk;
    oWalk.m_sName = "Walk"_qs;
    // A rate other than the default 25 shows that applying a sheet leaves it alone.
    oWalk.m_fFps = 12.0f;
    pSheet->ApplySettings(oWalk);
    EXPECT_EQ(oWalk.m_iStart, 4);
    EXPECT_EQ(oWalk.m_iEnd, 7);
    EXPECT_EQ(oWalk.m_fFps, 12.0f);
    qCSpriteAnimDef oJump;
    oJump.m_sName = "Jump"_qs;
    pSheet->ApplySettings(oJump);
    EXPECT_EQ(oJump.m_iStart, 0);                        // a missing key is frame 0
    EXPECT_EQ(oJump.m_iEnd, 2);
    // "Lost" stands after the gap and is not in the sheet, so the definition keeps its default end
    // of 9.
    qCSpriteAnimDef oOther;
    oOther.m_sName = "Lost"_qs;
    pSheet->ApplySettings(oOther);
    EXPECT_EQ(oOther.m_iEnd, 9);

    for (bool bBinary : {false, true})
    {
        qCTMapStorage<qCTString<char>, qCSpriteAnimDef> oLoaded;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(pSheet->m_oAnimations), oLoaded)
                            : qTestLoadText(qTestSaveText(pSheet->m_oAnimations), oLoaded));
        ASSERT_EQ(oLoaded.GetLength(), 2u);
        auto it = oLoaded.m_oPairs.GetFirst();
        EXPECT_EQ(std::string(it->m_Key.m_sz), "Jump");  // map order
        it.Next();
        // The second entry is Walk. The INI file supplies just its range, so rate and loop are the
        // defaults, carried through the save.
        EXPECT_EQ(it->m_Value.m_iStart, 4);
        EXPECT_EQ(it->m_Value.m_fFps, 25.0f);
        EXPECT_TRUE(it->m_Value.m_bLoop);
    }
    qCSpriteSheet oMissing;
    EXPECT_TRUE(oMissing.LoadFromEntry());               // no file: an empty sheet
    EXPECT_EQ(oMissing.m_oAnimations.GetLength(), 0u);
}

TEST(qC2dQuadUv, PixelRectsScaleAndEqualityIsPerFloat)
{
    qCTexture oTexture;
    oTexture._SetDimensions(qCUInt2(64, 32));
    qC2dQuadUv a, b;
    // The rectangle is a position and a size: the bottom edge is (8 + 16) / 32 = 0.75. The
    // overload used for b takes two corners instead, and (48, 24) is the same far corner.
    a.SetAsPixelRect(qCIntRect(16, 8, 32, 16), oTexture);
    EXPECT_EQ(a.m_av[0].m_fX, 0.25f);
    EXPECT_EQ(a.m_av[2].m_fY, 0.75f);
    EXPECT_EQ(a.m_av[3].m_fX, 0.25f);
    b.SetAsPixelRect(qCInt2(16, 8), qCInt2(48, 24), oTexture);
    EXPECT_TRUE(a == b);
    b.m_av[3].m_fY = 0.5f;
    EXPECT_FALSE(a == b);
    // Both sides get the same NaN and the one differing float is restored, so a bytewise
    // comparison would call them equal. A float comparison does not, as NaN never equals itself.
    a.m_av[0].m_fX = b.m_av[0].m_fX = std::numeric_limits<float>::quiet_NaN();
    b.m_av[3].m_fY = a.m_av[3].m_fY;
    EXPECT_FALSE(a == b);
}
