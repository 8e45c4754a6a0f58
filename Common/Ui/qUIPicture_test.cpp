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
    // Static, so the textures outlive the windows that point at them. There are three slots, so
    // a_uIndex must be 0 to 2. Size and state are set anew on every call, which clears what an
    // earlier test left in a shared slot.
    static qCTexture s_aTextures[3];
    qCTexture& r = s_aTextures[a_uIndex];
    r._SetDimensions(qCUInt2(a_uSide, a_uSide));
    r.SetResourceState(a_bReady ? qIResource::Loaded : qIResource::NotLoaded);
    r.m_uInstallState = a_bReady ? 1 : 0;
    return r;
}

// Wraps a texture in the pointer type that the factories take.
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
    // Half alpha here, on the picture and in its tint together make 0.125 in the log.
    pParent->m_fAlpha = 0.5f;
    qCUIPicture* const p = pParent->AddPicture(qUIPictureTestPtr(rTexture));
    EXPECT_EQ(5737u, p->GetClassId());
    EXPECT_EQ(qCInt2(128, 128), p->GetSize());
    EXPECT_EQ(qCInt2(128, 128), p->m_i2MinSize);
    EXPECT_EQ(qCUIMargin(0, 0, 0, 0), p->m_InnerMargin);
    p->_SetPosition(qCInt2(10, 20));
    p->m_fAlpha = 0.5f;
    p->m_cTint = qCColor(1.0f, 0.5f, 0.25f, 0.5f);
    // On a texture 128 pixels wide and high, 64 and 32 become the coordinates 0.5 and 0.25.
    p->SetPixelUVs(qCIntRect(0, 0, 64, 32), rTexture);   // the left half of the top quarter
    Draw();
    std::vector<std::string> vQuads;
    // The log holds other lines too, so only those that begin with "quad" are kept.
    for (std::string const& s : m_oLog.m_vLines)
        if (s.rfind("quad", 0) == 0)
            vQuads.push_back(s);
    // The far corner is the position plus the texture size: 10 + 128 = 138 and 20 + 128 = 148. The
    // alpha of 0.125 is printed with two decimals as 0.12.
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
    // The ready picture is a child of the one still loading, so its quad proves that the parent's
    // early return does not stop the children.
    pOuter->AddPicture(qUIPictureTestPtr(rReady));
    Draw();
    std::vector<std::string> vQuads;
    for (std::string const& s : m_oLog.m_vLines)
        if (s.rfind("quad", 0) == 0)
            vQuads.push_back(s.substr(0, s.find(" uv")));
    EXPECT_EQ(std::vector<std::string>{"quad named 0.00 0.00 16.00 16.00"}, vQuads);

    // The install state is now 1 while the resource state remains NotLoaded, so the loading check
    // alone must hold the outer picture back.
    rLoading.m_uInstallState = 1;                        // loaded but not installed is still nothing
    m_oLog.m_vLines.clear();
    Draw();
    unsigned int uQuads = 0;
    // The comparison adds 1 for a line that begins with "quad" and 0 otherwise.
    for (std::string const& s : m_oLog.m_vLines)
        uQuads += s.rfind("quad", 0) == 0;
    // The one quad is the child's.
    EXPECT_EQ(1u, uQuads);
}

TEST_F(qCUiTest, TheFactoriesAddLabelsAndButtonsLast)
{
    qCUIWindow* const pFirst = m_pDesktop->AddWindow();
    qCUILabel* const pLabel = m_pDesktop->AddLabel("Hi"_qs, true);
    qCUIButton* const pButton = m_pDesktop->AddButton("Ok"_qs);
    // The sibling links show the order of creation: each factory adds its widget after the
    // existing children.
    EXPECT_EQ(pFirst->GetNextSibling(), pLabel);
    EXPECT_EQ(pLabel->GetNextSibling(), pButton);
    EXPECT_TRUE(pLabel->m_bDrawBackground);
    EXPECT_EQ(qCInt2(16, 16), pLabel->m_i2MinInternalClientSize);
    EXPECT_STREQ("Ok", pButton->m_sTitle.m_sz);
    EXPECT_EQ(qCInt2(16, 16), pButton->m_i2MinInternalClientSize);
}

namespace
{
// Records the 3D quads it is handed.
class qCPicture3dRenderModule : public qIRenderModule
{
public:
    char const* GetName() const override { return "Picture3dRenderModule"; }
    void Draw2DTexuresIn3d(qCTexture const*, qC2dUvRect const* a_pRects, unsigned int a_uCount, qCMaterial&) override
    {
        // Copies the rectangles, because the picture passes a pointer to a local quad that is gone
        // once its draw returns.
        m_vQuads.insert(m_vQuads.end(), a_pRects, a_pRects + a_uCount);
    }
    std::vector<qC2dUvRect> m_vQuads;
};

class qCSilentPicture2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "SilentPicture2dModule"; }
};
} // namespace

// With a material the quad takes the 3D path, its corners in the desktop's
// device coordinates: x / width x 2 - 1, 1 - y / height x 2.
TEST(qCUIPicture, WithAMaterialTheQuadGoesIn3dInDeviceCoordinates)
{
    // Both modules are declared before the window manager, so they are destroyed after it.
    qCSilentPicture2dModule o2d;
    qCPicture3dRenderModule oRender;
    qCUIWindowMgr oMgr;
    qCUIDesktop* const pDesktop = oMgr._AddDesktop(nullptr);
    pDesktop->SetSize(400, 200, true);
    qCTexture& rTexture = qUIPictureTestTexture(0, 128, true);
    qCUIPicture* const p = pDesktop->AddPicture(qUIPictureTestPtr(rTexture));
    p->_SetPosition(qCInt2(100, 50));
    p->SetSize(200, 100, true);
    qCMaterial oMaterial;
    p->m_rMaterial._Set(&oMaterial);
    qCUiDrawer oDrawer;
    // The clip covers the whole desktop, so the picture is not cut.
    oDrawer.m_oUiClip = qCIntRect(0, 0, 400, 200);
    pDesktop->DrawWithChildren(oDrawer);
    ASSERT_EQ(oRender.m_vQuads.size(), 1u);
    qC2dUvRect const& r = oRender.m_vQuads[0];
    // The picture spans x 100 to 300 of 400 and y 50 to 150 of 200, the middle half each way, so
    // every edge lands at 0.5 or -0.5. The top is the positive one.
    EXPECT_FLOAT_EQ(r.m_fLeft, -0.5f);
    EXPECT_FLOAT_EQ(r.m_fRight, 0.5f);
    EXPECT_FLOAT_EQ(r.m_fTop, 0.5f);
    EXPECT_FLOAT_EQ(r.m_fBottom, -0.5f);
    // The material is a local that goes out of scope before the manager does, so the picture lets
    // go of it before the desktop is removed.
    p->m_rMaterial._Set(nullptr);
    oMgr._RemoveDesktop(*pDesktop);
    oMgr.FreeModuleResources();
}
