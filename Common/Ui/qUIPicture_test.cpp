// The picture window: alpha, texture coordinates, loading textures, and the
// factories that size a picture to its texture.
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// Textures no library owns, loaded and installed unless asked otherwise.
qCTexture& qUIPictureTestTexture(unsigned int a_uIndex, unsigned int a_uSide, bool a_bReady)
{
    static qCTexture s_aTextures[3];
    qCTexture& r = s_aTextures[a_uIndex];
    r._SetDimensions(qCUInt2(a_uSide, a_uSide));
    r.SetResourceState(a_bReady ? qIResource::Loaded : qIResource::NotLoaded);
    r.m_uInstallState = a_bReady ? 1 : 0;
    return r;
}

qCTResourcePtr<qCTexture> qUIPictureTestPtr(qCTexture& a_ro)
{
    qCTResourcePtr<qCTexture> p;
    p._Set(&a_ro);
    return p;
}
} // namespace

TEST_F(qCUiTest, APictureTakesItsTextureSizeAndFadesWithItsAncestors)
{
    m_o2d.m_bLogQuads = true;
    qCTexture& rTexture = qUIPictureTestTexture(0, 128, true);
    m_o2d.m_pNamedTexture = &rTexture;
    qCUIWindow* const pParent = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
    pParent->SetSize(400, 400, true);
    pParent->m_fAlpha = 0.5f;
    qCUIPicture* const p = pParent->AddPicture(qUIPictureTestPtr(rTexture));
    EXPECT_EQ(5737u, p->GetClassId());
    EXPECT_EQ(qCInt2(128, 128), p->GetSize());
    EXPECT_EQ(qCInt2(128, 128), p->m_i2MinSize);
    EXPECT_EQ(qCUIMargin(0, 0, 0, 0), p->m_InnerMargin);
    p->_SetPosition(qCInt2(10, 20));
    p->m_fAlpha = 0.5f;
    p->m_cTint = qCColor(1.0f, 0.5f, 0.25f, 0.5f);
    p->SetPixelUVs(qCIntRect(0, 0, 64, 32), rTexture);   // the left half of the top quarter
    Draw();
    std::vector<std::string> vQuads;
    for (std::string const& s : m_oLog.m_vLines)
        if (s.rfind("quad", 0) == 0)
            vQuads.push_back(s);
    EXPECT_EQ(std::vector<std::string>{"quad named 10.00 20.00 138.00 148.00 uv 0.000 0.000 0.500 0.250 "
                                       "(1.00 0.50 0.25 0.12)"},
              vQuads);
}

TEST_F(qCUiTest, APictureStillLoadingDrawsNothingButItsChildrenDraw)
{
    m_o2d.m_bLogQuads = true;
    qCTexture& rLoading = qUIPictureTestTexture(1, 64, false);
    qCTexture& rReady = qUIPictureTestTexture(2, 16, true);
    m_o2d.m_pNamedTexture = &rReady;
    qCUIPicture* const pOuter = m_pDesktop->AddPicture(qUIPictureTestPtr(rLoading));
    pOuter->SetSize(100, 100, true);                      // not sized: not loaded
    pOuter->AddPicture(qUIPictureTestPtr(rReady));
    Draw();
    std::vector<std::string> vQuads;
    for (std::string const& s : m_oLog.m_vLines)
        if (s.rfind("quad", 0) == 0)
            vQuads.push_back(s.substr(0, s.find(" uv")));
    EXPECT_EQ(std::vector<std::string>{"quad named 0.00 0.00 16.00 16.00"}, vQuads);

    rLoading.m_uInstallState = 1;                        // loaded but not installed is still nothing
    m_oLog.m_vLines.clear();
    Draw();
    unsigned int uQuads = 0;
    for (std::string const& s : m_oLog.m_vLines)
        uQuads += s.rfind("quad", 0) == 0;
    EXPECT_EQ(1u, uQuads);
}

TEST_F(qCUiTest, TheFactoriesAddLabelsAndButtonsLast)
{
    qCUIWindow* const pFirst = m_pDesktop->AddWindow();
    qCUILabel* const pLabel = m_pDesktop->AddLabel("Hi"_qs, true);
    qCUIButton* const pButton = m_pDesktop->AddButton("Ok"_qs);
    EXPECT_EQ(pFirst->GetNextSibling(), pLabel);
    EXPECT_EQ(pLabel->GetNextSibling(), pButton);
    EXPECT_TRUE(pLabel->m_bDrawBackground);
    EXPECT_EQ(qCInt2(16, 16), pLabel->m_i2MinInternalClientSize);
    EXPECT_STREQ("Ok", pButton->m_sTitle.m_sz);
    EXPECT_EQ(qCInt2(16, 16), pButton->m_i2MinInternalClientSize);
}
