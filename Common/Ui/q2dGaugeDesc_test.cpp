// The gauge element: stored forms of every minor, the gauge it builds with
// and without a secondary picture, and its editor preview.
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Ui/q2dGaugeDesc.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

#include <string>

namespace
{
// The text form at an older minor: the newest values of the object dropped.
std::string qGaugeDescOlder(std::string a_s, char const* a_szMinor, unsigned int a_uDrop)
{
    // Expects text saved at the newest minor; the six characters replaced are the whole mark, so
    // "(1.3)<" becomes "(1.1)<" for minor "1".
    size_t const u = a_s.find("(1.3)<");
    EXPECT_NE(u, std::string::npos);
    a_s.replace(u, 6, std::string("(1.") + a_szMinor + ")<");
    // Each pass removes the last line before the closing brace. With "\na\nb\n}", uEnd is the
    // break before the brace, the search from uEnd - 1 finds the break before b, and "\nb" is
    // erased. Starting at uEnd itself would find the same break again and erase nothing.
    for (unsigned int k = 0; k < a_uDrop; ++k)
    {
        size_t const uEnd = a_s.rfind("\n}");
        a_s.erase(a_s.rfind('\n', uEnd - 1), uEnd - a_s.rfind('\n', uEnd - 1));
    }
    return a_s;
}

// Hands out a pointer to one of three static textures, index 0 to 2. They are shared by the tests
// and outlive every descriptor, so the tests set their pointers to null again when a case ends.
qCTResourcePtr<qCTexture> qGaugeDescTexture(unsigned int a_uIndex)
{
    static qCTexture s_aTextures[3];
    s_aTextures[a_uIndex]._SetDimensions(qCUInt2(16, 16));
    qCTResourcePtr<qCTexture> p;
    p._Set(&s_aTextures[a_uIndex]);
    return p;
}

// Slot 1, the direction and the clipped flag all get values other than their defaults, so a value
// that was not read back shows up as white, 0 or false. Slot 2 stays empty.
qCUIGaugeDesc& qGaugeDescFill(qCUIGaugeDesc& a_ro)
{
    a_ro.m_arrTextures[0] = qCResourceRef("ui"_qs, "Ui/Back.png"_qs, qCTRegisterClass<qCTexture>::MetaClass());
    a_ro.m_arrTextures[1] = qCResourceRef("ui"_qs, "Ui/Fill.png"_qs, qCTRegisterClass<qCTexture>::MetaClass());
    a_ro.m_acColors[1] = qColors::Red;
    a_ro.m_uDirection = 3;
    a_ro.m_bClipped = true;
    return a_ro;
}
} // namespace

// Saves once at minor 3 and derives the older forms by cutting values off the end. Minor 2 loses
// two lines, direction and clipped; minors 1 and 0 lose 13 more, the colours. What a form lacks
// must come back as the constructor's default, while the picture name must survive in each.
TEST(qCUIGaugeDesc, EveryMinorReadsWhatItStores)
{
    qCUIGaugeDesc oSaved;
    std::string const sText = SaveText(qGaugeDescFill(oSaved));
    ASSERT_NE(sText.find("qCUIGaugeDesc[208256776](1.3)"), std::string::npos);
    struct qSCase
    {
        char const* m_szMinor;
        unsigned int m_uDrop;
        bool m_bColours, m_bDirection;
    } const aCases[] = {{"3", 0, true, true}, {"2", 2, true, false}, {"1", 2 + 13, false, false},
                        {"0", 2 + 13, false, false}};
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szMinor);
        qCUIGaugeDesc o;
        ASSERT_TRUE(qUiLoadObject(qGaugeDescOlder(sText, c.m_szMinor, c.m_uDrop), o, false));
        EXPECT_EQ("Ui/Fill.png"_qs, o.m_arrTextures[1].m_sStreamId);
        EXPECT_EQ(c.m_bColours ? qColors::Red : qColors::White, o.m_acColors[1]);
        EXPECT_EQ(c.m_bDirection ? 3 : 0, o.m_uDirection);
        EXPECT_EQ(c.m_bDirection, o.m_bClipped);
    }
    // The binary form is checked through its text: loading it and saving as text must give the
    // same string as the original object.
    qCUIGaugeDesc oBinary;
    ASSERT_TRUE(qUiLoadObject(SaveBinary(oSaved), oBinary, true));
    EXPECT_EQ(sText, SaveText(oBinary));
}

// Builds a real gauge window per case and compares it with the descriptor. Directions outside the
// known range, 7 and -1, must end up as left to right instead of being passed on.
TEST_F(qCUiTest, AGaugeElementBuildsItsGauge)
{
    struct qSCase
    {
        char const* m_szName;
        int32_t m_iDirection;
        bool m_bSecondary;
        qEUIGaugeDirection::Type m_eExpected;
    } const aCases[] = {
        {"every picture", 1, true, qEUIGaugeDirection::RightToLeft},
        {"an empty secondary", 3, false, qEUIGaugeDirection::DownToUp},
        {"an unknown direction fills left to right", 7, true, qEUIGaugeDirection::LeftToRight},
        {"a negative one too", -1, true, qEUIGaugeDirection::LeftToRight},
    };
    for (qSCase const& c : aCases)
    {
        qCUIGaugeDesc oDesc;
        oDesc.m_uDirection = c.m_iDirection;
        oDesc.m_bClipped = true;
        oDesc.m_acColors[2] = qColors::Blue;
        // Slot 2 is the secondary picture; it is left unset in the case that expects the gauge to
        // have none.
        for (unsigned int u = 0; u < 3; ++u)
            if (u != 2 || c.m_bSecondary)
                oDesc.m_apTextures[u] = qGaugeDescTexture(u);
        oDesc.Build(*m_pDesktop);
        auto* const pGauge = dynamic_cast<qCUIGauge*>(oDesc.m_pWindow);
        ASSERT_NE(nullptr, pGauge) << c.m_szName;
        EXPECT_EQ(c.m_eExpected, pGauge->m_eDirection) << c.m_szName;
        EXPECT_TRUE(pGauge->m_bClipped);
        EXPECT_EQ(oDesc.m_apTextures[0].Get(), pGauge->m_apTextures[0].Get());
        EXPECT_EQ(oDesc.m_apTextures[1].Get(), pGauge->m_apTextures[1].Get());
        EXPECT_EQ(c.m_bSecondary, pGauge->m_apTextures[2].Get() != nullptr) << c.m_szName;
        EXPECT_EQ(qColors::Blue, pGauge->m_acColors[2]);
        // The window goes first, then the descriptor lets go of the static textures before it is
        // destroyed itself.
        oDesc.Destroy(false);
        for (qCTResourcePtr<qCTexture>& p : oDesc.m_apTextures)
            p._Set(nullptr);
    }
    // A minor-1 description: white, left to right, not clipped.
    qCUIGaugeDesc oSaved;
    qCUIGaugeDesc oOld;
    ASSERT_TRUE(qUiLoadObject(qGaugeDescOlder(SaveText(qGaugeDescFill(oSaved)), "1", 2 + 13), oOld, false));
    oOld.Build(*m_pDesktop);
    auto* const pGauge = dynamic_cast<qCUIGauge*>(oOld.m_pWindow);
    ASSERT_NE(nullptr, pGauge);
    EXPECT_EQ(qColors::White, pGauge->m_acColors[1]);
    EXPECT_EQ(qEUIGaugeDirection::LeftToRight, pGauge->m_eDirection);
    EXPECT_FALSE(pGauge->m_bClipped);
    oOld.Destroy(false);
}

// The element is 4 units wide and 2 high, so along x the halves and quarters are 2 and 1 units,
// along y 1 and 0.5. For direction 0 that gives the primary 2..4, the secondary 4..5 and the back
// 5..6. The secondary has no picture here, and its quarter must stay a gap: the back may not move
// up to fill it.
TEST(qCUIGaugeDesc, ThePreviewLaysPrimarySecondaryAndBackAlongTheDirection)
{
    // Parent at (100, 50) 400x200: the element runs x 2..6, y -1..-3 in world units.
    struct qSCase
    {
        int32_t m_iDirection;
        float m_afPrimary[4];                              // left, top, right, bottom
        float m_afBack[4];
    } const aCases[] = {
        {0, {2, -1, 4, -3}, {5, -1, 6, -3}},
        {1, {4, -1, 6, -3}, {2, -1, 3, -3}},               // the primary half at the right end
        {2, {2, -1, 6, -2}, {2, -2.5f, 6, -3}},
        {3, {2, -2, 6, -3}, {2, -1, 6, -1.5f}},
    };
    for (qSCase const& c : aCases)
    {
        qCUIGaugeDesc oDesc;
        oDesc.m_oPos.m_fPosX = oDesc.m_oPos.m_fPosY = 0.0f;
        oDesc.m_uDirection = c.m_iDirection;
        oDesc.m_acColors[1] = qColors::Red;
        oDesc.m_apTextures[0] = qGaugeDescTexture(0);
        oDesc.m_apTextures[1] = qGaugeDescTexture(1);     // no secondary: not drawn
        qCRecordingImRenderer oRenderer;
        oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
        ASSERT_EQ(2u, oRenderer.m_vDrawn.size()) << oRenderer.Log();
        // The primary is expected first in the recording, the back second. Points 0 and 2 are
        // opposite corners, left top and right bottom, which is enough to fix the rectangle.
        for (unsigned int u = 0; u < 2; ++u)
        {
            float const* const af = u == 0 ? c.m_afPrimary : c.m_afBack;
            std::vector<qCVec3> const& v = oRenderer.m_vDrawn[u].m_vPoints;
            ASSERT_EQ(4u, v.size());
            EXPECT_NEAR(af[0], v[0].m_fX, 1e-5f) << c.m_iDirection << " " << u;
            EXPECT_NEAR(af[1], v[0].m_fY, 1e-5f) << c.m_iDirection << " " << u;
            EXPECT_NEAR(af[2], v[2].m_fX, 1e-5f) << c.m_iDirection << " " << u;
            EXPECT_NEAR(af[3], v[2].m_fY, 1e-5f) << c.m_iDirection << " " << u;
        }
        // Only slot 1 was coloured red, so this shows that the first quad drawn is the primary
        // one.
        EXPECT_EQ(qColors::Red, oRenderer.m_vDrawn[0].m_oOptions.m_cColor);
        for (qCTResourcePtr<qCTexture>& p : oDesc.m_apTextures)
            p._Set(nullptr);
    }
}
