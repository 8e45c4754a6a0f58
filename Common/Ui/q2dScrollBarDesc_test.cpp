// The scroll bar element: stored forms of both minors and other array
// lengths, the bar it builds, the pictures asked for again on a change, and
// its editor preview.
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Ui/q2dScrollBarDesc.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

#include <string>

namespace
{
// The text form with the class's minor changed and the last values of the
// object dropped (the newest ones, stored last).
std::string qScrollBarDescOlder(std::string a_s, char const* a_szHeader, char const* a_szOlder, unsigned int a_uDrop)
{
    // Only the first match is changed; a header that is not there fails the test and gives the
    // text back as it came, since replace() would throw on npos.
    size_t const uHeader = a_s.find(a_szHeader);
    EXPECT_NE(uHeader, std::string::npos) << a_szHeader;
    if (uHeader == std::string::npos)
        return a_s;
    a_s.replace(uHeader, std::string(a_szHeader).size(), a_szOlder);
    for (unsigned int u = 0; u < a_uDrop; ++u)
    {
        // The last closing brace marks the end of the outermost object. The search for the line
        // before it starts one character earlier, or it would find that same newline again. The
        // erased span runs from one newline up to the next, so the brace keeps its own line.
        size_t const uEnd = a_s.rfind("\n}");
        size_t const uStart = a_s.rfind('\n', uEnd - 1);
        a_s.erase(uStart, uEnd - uStart);
    }
    return a_s;
}

qCResourceRef qScrollBarDescRef(char const* a_szPath)
{
    return qCResourceRef("ui"_qs, qCTStr<char>(a_szPath), qCTRegisterClass<qCTexture>::MetaClass());
}

qC2dScrollBarDesc& qScrollBarDescFill(qC2dScrollBarDesc& a_ro)
{
    // The ratio of 0.3 differs from the 0.1 left in place when none is stored, so a load that
    // skips it shows.
    a_ro.m_arrPictures[0] = qScrollBarDescRef("Ui/Track.png");
    a_ro.m_arrPictures[1] = qScrollBarDescRef("Ui/Thumb.png");
    a_ro.m_arrPictures[2] = qScrollBarDescRef("Ui/ThumbOver.png");
    a_ro.m_iOrientation = 0;
    a_ro.m_fCursorSizeRatio = 0.3f;
    return a_ro;
}
} // namespace

TEST(qC2dScrollBarDesc, StoredFormsOfBothMinorsAndOtherArrayLengths)
{
    qC2dScrollBarDesc oSaved;
    std::string const sText = SaveText(qScrollBarDescFill(oSaved));
    ASSERT_NE(sText.find("qC2dScrollBarDesc[200243872](1.1)"), std::string::npos);
    // The edits below search for this exact length line, so its form is checked before they rely
    // on it.
    ASSERT_NE(sText.find("u|Array.Length=3\n"), std::string::npos);
    {
        qC2dScrollBarDesc oText, oBinary;
        ASSERT_TRUE(qUiLoadObject(sText, oText, false));
        ASSERT_TRUE(qUiLoadObject(SaveBinary(oSaved), oBinary, true));
        for (qC2dScrollBarDesc* p : {&oText, &oBinary})
        {
            EXPECT_EQ("Ui/ThumbOver.png"_qs, p->m_arrPictures[2].m_sStreamId);
            EXPECT_EQ(0, p->m_iOrientation);
            EXPECT_EQ(0.3f, p->m_fCursorSizeRatio);
        }
    }
    {
        qC2dScrollBarDesc o;                               // minor 0: no cursor ratio stored
        ASSERT_TRUE(qUiLoadObject(qScrollBarDescOlder(sText, "(1.1)<", "(1.0)<", 1), o, false));
        EXPECT_EQ(0.1f, o.m_fCursorSizeRatio);
        EXPECT_EQ(0, o.m_iOrientation);
    }
    // The third picture's lines (library, then path), to store four or one.
    auto const ElementStart = [&sText](char const* a_szPath) {
        // Steps back two newlines: the first ends the library line in front of the path, the
        // second ends whatever precedes it. One past that is where the element starts, so both of
        // its lines move together.
        size_t const uPathLine = sText.rfind('\n', sText.find(a_szPath));
        return sText.rfind('\n', uPathLine - 1) + 1;
    };
    size_t const uLineStart = ElementStart("ThumbOver.png");
    size_t const uLineEnd = sText.find('\n', sText.find("ThumbOver.png")) + 1;
    std::string const sThirdLine = sText.substr(uLineStart, uLineEnd - uLineStart);
    // "Thumb.png" cannot match inside "ThumbOver.png", because there "Over" follows "Thumb", so
    // this finds the second element.
    size_t const uSecondLineStart = ElementStart("Thumb.png");
    {
        std::string s = sText;
        // A copy of the third element, its path changed to "Ui/Fourth.png", goes in directly after
        // it. The 9 is the length of "ThumbOver".
        s.insert(uLineEnd, std::string(sThirdLine).replace(sThirdLine.find("ThumbOver"), 9, "Fourth"));
        s.replace(s.find("u|Array.Length=3\n"), 17, "u|Array.Length=4\n");
        qC2dScrollBarDesc o;
        ASSERT_TRUE(qUiLoadObject(s, o, false)) << s;
        EXPECT_EQ("Ui/ThumbOver.png"_qs, o.m_arrPictures[2].m_sStreamId);
        // Values are read by position, so the ratio comes out right only if both lines of the
        // surplus element were consumed.
        EXPECT_EQ(0.3f, o.m_fCursorSizeRatio) << "the fourth is read and dropped";
    }
    {
        std::string s = sText;
        // Cuts from the start of the second element to the end of the third, leaving one element
        // to match the length written next.
        s.erase(uSecondLineStart, uLineEnd - uSecondLineStart);
        s.replace(s.find("u|Array.Length=3\n"), 17, "u|Array.Length=1\n");
        qC2dScrollBarDesc o;
        ASSERT_TRUE(qUiLoadObject(s, o, false));
        EXPECT_EQ("Ui/Track.png"_qs, o.m_arrPictures[0].m_sStreamId);
        EXPECT_TRUE(o.m_arrPictures[1].IsEmpty());
        EXPECT_TRUE(o.m_arrPictures[2].IsEmpty());
        EXPECT_EQ(0.3f, o.m_fCursorSizeRatio);
    }
    {
        std::string s = sText;
        // The largest 32-bit length, with three elements behind it: the load has to report
        // failure.
        s.replace(s.find("u|Array.Length=3\n"), 17, "u|Array.Length=4294967295\n");
        qC2dScrollBarDesc o;
        EXPECT_FALSE(qUiLoadObject(s, o, false));
    }
}

TEST_F(qCUiTest, AScrollBarElementBuildsABarOfItsOrientation)
{
    struct qSCase
    {
        int32_t m_iOrientation;
        // Only 1 gives a vertical bar; 0 and the values outside the pair, 2 and -1, all give a
        // horizontal one.
        uint32_t m_uExpected;
    } const aCases[] = {{1, qSScrollDir::Vertical}, {0, qSScrollDir::Horizontal}, {2, qSScrollDir::Horizontal},
                        {-1, qSScrollDir::Horizontal}};
    for (qSCase const& c : aCases)
    {
        qC2dScrollBarDesc oDesc;
        oDesc.m_iOrientation = c.m_iOrientation;
        oDesc.m_fCursorSizeRatio = 0.2f;
        oDesc.Build(*m_pDesktop);
        auto* const pBar = dynamic_cast<qCUIScrollBar*>(oDesc.m_pWindow);
        ASSERT_NE(nullptr, pBar);
        EXPECT_EQ(c.m_uExpected, pBar->m_uDirection) << c.m_iOrientation;
        EXPECT_EQ(0.2f, pBar->m_fThumbRatio);
        EXPECT_EQ(0.0f, pBar->GetScrollPos());
        // The description lives for one pass of the loop while the desktop stays, so its window is
        // taken down before the next case.
        oDesc.Destroy(false);
    }
}

TEST(qC2dScrollBarDesc, ChangingOnePictureAsksForAllThreeAgain)
{
    qC2dScrollBarDesc oDesc;
    qScrollBarDescFill(oDesc);
    oDesc.OnGameRegister();
    for (qCTResourcePtr<qCTexture> const& p : oDesc.m_apPictures)
        ASSERT_NE(nullptr, p.Get());
    // The bare address is kept for comparison after the pointers are cleared: asking for the same
    // path again has to give the same texture object.
    qCTexture const* const pTrack = oDesc.m_apPictures[0].Get();
    for (qCTResourcePtr<qCTexture>& p : oDesc.m_apPictures)
        p._Set(nullptr);                                   // as if released behind its back
    oDesc.Ui_SetScrollTexture(qScrollBarDescRef("Ui/Other.png"), 1);
    EXPECT_EQ("Ui/Other.png"_qs, oDesc.Ui_GetScrollTexture(1).m_sStreamId);
    // Only index 1 was set, so pictures 0 and 2 can be back only if the setter requested the whole
    // array.
    EXPECT_EQ(pTrack, oDesc.m_apPictures[0].Get());
    EXPECT_NE(nullptr, oDesc.m_apPictures[1].Get());
    EXPECT_NE(nullptr, oDesc.m_apPictures[2].Get());
    oDesc.OnGameUnregister();
    EXPECT_EQ(nullptr, oDesc.m_apPictures[0].Get());
}

TEST(qC2dScrollBarDesc, ThePreviewDrawsTrackAndCursorShare)
{
    qC2dScrollBarDesc oDesc;
    qScrollBarDescFill(oDesc);
    // Orientation 1 makes the cursor's share run down the height; with 0.25 of 100 pixels it
    // covers 25.
    oDesc.m_iOrientation = 1;
    oDesc.m_fCursorSizeRatio = 0.25f;
    oDesc.m_oPos.m_fPosX = oDesc.m_oPos.m_fPosY = 0.0f;
    oDesc.OnGameRegister();
    qCRecordingImRenderer oRenderer;
    // Parent at (100, 50) 400x200: the element's pixels run (100, 50) to (300, 150).
    oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
    ASSERT_EQ(2u, oRenderer.m_vDrawn.size()) << oRenderer.Log();
    std::vector<qCVec3> const& vTrack = oRenderer.m_vDrawn[0].m_vPoints;
    std::vector<qCVec3> const& vCursor = oRenderer.m_vDrawn[1].m_vPoints;
    ASSERT_EQ(4u, vTrack.size());
    ASSERT_EQ(4u, vCursor.size());
    // Drawn units are pixels times 0.02 with Y negated: the top at 50 gives -1, the bottom at 150
    // gives -3. The cursor ends at 75, hence -1.5, and spans the full width to 300, hence 6.
    EXPECT_NEAR(-1.0f, vTrack[0].m_fY, 1e-5f);
    EXPECT_NEAR(-3.0f, vTrack[2].m_fY, 1e-5f);
    EXPECT_NEAR(-1.0f, vCursor[0].m_fY, 1e-5f);
    EXPECT_NEAR(-1.5f, vCursor[2].m_fY, 1e-5f);           // a quarter of the way down
    EXPECT_NEAR(6.0f, vCursor[2].m_fX, 1e-5f);
    oDesc.OnGameUnregister();
}
