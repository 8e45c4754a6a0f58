// The VFX window drawn through the recording 2D module: particles put into
// the playing effect's tank by hand (its emitter made silent) come out as
// rectangles, or as quads of the renderer material's "u_diffuse" texture;
// the pixel maths with its clamping and skipped NaN; only the first particle
// runtime drawn; a new description; the window's defaults; and the layout
// description (stored form, names, the window it builds).
#include "Common/Game/qUIVfxWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Kernel/qStream.h"
#include "Common/Render/qParticleSample_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
struct qSParticle
{
    qCVec2 vPos, vHalf;
};

// Silent: the effect's one emitter emits nothing, so the tank holds only what a test puts in.
void qSilentParticleSetup(qCScheduledVfxSettings& a_ro, unsigned int a_uEffects = 1)
{
    a_ro.CreateDefaultParticleSetup();
    for (unsigned int u = 1; u < a_uEffects; ++u)
    {
        auto* const p = qCTRegisterClass<qCVisualEffectParticleSetting>::MetaClass()->CreateObjectPtrT<qCVisualEffectParticleSetting>();
        p->m_sName = qCTStr<char>(u == 1 ? "Particle2" : "Particle3");
        p->m_oEffectSetting.CreateDefaultSphereBillboardSetup();
        a_ro.m_oSetting.AddSetting(*p);
    }
    for (qIRsSettings* pSetting : a_ro.m_oSetting.m_vpSettings)
    {
        auto& ro = static_cast<qCVisualEffectParticleSetting&>(*pSetting).m_oEffectSetting;
        static_cast<qC3dParticleEmitterPointSettings&>(*ro.m_oEmitSettings.m_vpSettings[0]).m_fEmissionRate = 0.0f;
    }
}

qCParticleTank& qTankOf(qIRsRuntime* a_p) { return *static_cast<qCVisualEffectParticle*>(a_p)->m_oEmitter.m_pTank; }

void qPut(qCParticleTank& a_ro, qSParticle const& a_r, qCColor const& a_c)
{
    unsigned int const u = a_ro.RequestParticle(qCVec3(a_r.vPos.m_fX, a_r.vPos.m_fY, 7.0f), 1.0f);
    qCParticleTankSprite& r = a_ro.m_vSprites[u];
    r.m_v2HalfSize = a_r.vHalf;
    r.m_cColor = a_c;
    r.m_fLife = 10.0f;
    r.m_fAngle = 1.0f;                          // plays no part
}

class UiVfxWindow : public qCRenderResourceTreeTest
{
protected:
    void SetUp() override
    {
        qAddParticleSampleSources(m_oTree.Path());
        Scan();
        ASSERT_TRUE(qWriteParticleSample());
        m_o2d.m_bLogQuads = true;
        m_pWindow = new qCUIVfxWindow();
        m_pWindow->SetSize(200, 100, true);
    }
    void TearDown() override
    {
        m_pWindow->DestroyAndDelete();
        qCRenderResourceTreeTest::TearDown();
    }
    // One draw with the client origin there; the lines it logged.
    std::vector<std::string> Draw(qCInt2 const& a_i2Origin = qCInt2(0, 0))
    {
        m_oLog.m_vLines.clear();
        qCUiDrawer oDrawer;
        oDrawer.m_i2WindowOrigin = oDrawer.m_i2ClientOrigin = a_i2Origin;
        m_pWindow->Draw(oDrawer);
        m_o2d.Flush2DTextureBuffer();
        return m_oLog.m_vLines;
    }
    qCParticleTank& FirstTank()
    {
        return qTankOf(m_pWindow->GrabInstance().FindRuntimeByType(*qCTRegisterClass<qCVisualEffectParticle>::MetaClass()));
    }

    qSUiLog m_oLog;
    qCRecording2dModule m_o2d{m_oLog};
    qCUIVfxWindow* m_pWindow = nullptr;
    qCScheduledVfxSettings m_oSettings;
};
}   // namespace

TEST_F(UiVfxWindow, NoMarginsNoClippingNothingWithoutADescription)
{
    EXPECT_EQ(m_pWindow->m_InnerMargin, qCUIMargin(0, 0, 0, 0));
    EXPECT_FALSE(m_pWindow->HasFlag(qCUIWindow::c_uFlagClip));
    EXPECT_TRUE(Draw().empty());
    EXPECT_FALSE(m_pWindow->GrabInstance().IsStarted());
}

// Client 200 x 100 (W2 100, H2 50): w = trunc(hx * 100), h = trunc(hy * 50),
// x = trunc(px * 200) + x0 + 100 - w / 2, y = trunc(py * 100) + y0 + 50 - h / 2,
// halves toward zero; z and the angle play no part. Out-of-range values are
// clamped to +-2^30, NaN particles skipped.
TEST_F(UiVfxWindow, EachLivingParticleIsARectangleOfTheClientArea)
{
    qSilentParticleSetup(m_oSettings);
    m_pWindow->SetFxSettings(&m_oSettings);
    EXPECT_TRUE(Draw().empty());                // started: an empty tank draws nothing
    ASSERT_TRUE(m_pWindow->GrabInstance().IsStarted());
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    struct qSCase
    {
        char const* szWhat;
        qSParticle oParticle;
        qCInt2 i2Origin;
        char const* szExpected;                 // null: skipped
    };
    qSCase const aCases[] = {
        {"centre", {qCVec2(0.0f, 0.0f), qCVec2(0.1f, 0.1f)}, qCInt2(0, 0), "rect 95.00 48.00 10.00 5.00 "},
        {"moved origin", {qCVec2(0.0f, 0.0f), qCVec2(0.1f, 0.1f)}, qCInt2(30, 20), "rect 125.00 68.00 10.00 5.00 "},
        {"right and up", {qCVec2(0.25f, -0.25f), qCVec2(0.2f, 0.1f)}, qCInt2(30, 20), "rect 170.00 43.00 20.00 5.00 "},
        {"truncations", {qCVec2(0.0049f, -0.0149f), qCVec2(0.119f, 0.139f)}, qCInt2(0, 0), "rect 95.00 46.00 11.00 6.00 "},
        {"negative half size", {qCVec2(0.0f, 0.0f), qCVec2(-0.1f, -0.1f)}, qCInt2(0, 0), "rect 105.00 52.00 -10.00 -5.00 "},
        // The module takes floats: -2^30 + 48 and the infinite size's corners show rounded.
        {"huge position", {qCVec2(1e30f, -1e30f), qCVec2(0.1f, 0.1f)}, qCInt2(0, 0), "rect 1073741824.00 -1073741760.00 10.00 5.00 "},
        {"infinite size", {qCVec2(0.0f, 0.0f), qCVec2(fInf, -fInf)}, qCInt2(0, 0), "rect -536870816.00 536870976.00 1073741824.00 -1073741824.00 "},
        {"NaN x", {qCVec2(fNaN, 0.0f), qCVec2(0.1f, 0.1f)}, qCInt2(0, 0), nullptr},
        {"NaN half height", {qCVec2(0.0f, 0.0f), qCVec2(0.1f, fNaN)}, qCInt2(0, 0), nullptr},
    };
    qCColor const cColor(1.0f, 0.5f, 0.25f, 0.75f);
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        qCParticleTank& roTank = FirstTank();
        while (roTank.m_uLivingCount)
            roTank.KillParticle(0);
        qPut(roTank, c.oParticle, cColor);
        std::vector<std::string> const v = Draw(c.i2Origin);
        if (!c.szExpected)
        {
            EXPECT_TRUE(v.empty()) << v[0];
            continue;
        }
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0], std::string(c.szExpected) + qUiColor(cColor));
    }
}

// Two particles in tank order, the effect advancing 0.01 s a draw: a
// moving particle is drawn where that step put it.
TEST_F(UiVfxWindow, ParticlesInTankOrderAfterAFixedStep)
{
    qSilentParticleSetup(m_oSettings);
    m_pWindow->SetFxSettings(&m_oSettings);
    Draw();
    qCParticleTank& roTank = FirstTank();
    qPut(roTank, {qCVec2(-0.25f, 0.0f), qCVec2(0.05f, 0.1f)}, qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    qPut(roTank, {qCVec2(0.25f, 0.0f), qCVec2(0.05f, 0.1f)}, qCColor(0.0f, 0.0f, 1.0f, 0.5f));
    roTank.m_vSprites[1].m_v3Speed = qCVec3(0.0f, 50.0f, 0.0f);   // 0.5 down in one step: 50 pixels
    std::vector<std::string> const v = Draw();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], "rect 48.00 48.00 5.00 5.00 " + qUiColor(qCColor(1.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(v[1], "rect 148.00 98.00 5.00 5.00 " + qUiColor(qCColor(0.0f, 0.0f, 1.0f, 0.5f)));
}

// With a texture on "u_diffuse" of the first billboard renderer's material,
// each particle is a blended quad of the whole texture.
TEST_F(UiVfxWindow, TheRendererMaterialsDiffuseTextureGivesQuads)
{
    qSilentParticleSetup(m_oSettings);
    auto& roEffect = static_cast<qCVisualEffectParticleSetting&>(*m_oSettings.m_oSetting.m_vpSettings[0]).m_oEffectSetting;
    auto& roRenderer = static_cast<qI3dBillboardParticleRendererSettings&>(*roEffect.m_oRenderSettings.m_vpSettings[0]);
    ASSERT_NE(roRenderer.m_pMaterial.Get(), nullptr);
    qCTResourcePtr<qCTexture> const pTexture =
        qCTexture::Request(TextureRef("samples", c_szParticleSampleTexture), qCRscRequest::Default);
    ASSERT_NE(pTexture.Get(), nullptr);
    // The sample material names its texture "u_texture": drawn as rectangles.
    m_pWindow->SetFxSettings(&m_oSettings);
    Draw();
    qPut(FirstTank(), {qCVec2(0.0f, 0.0f), qCVec2(0.1f, 0.1f)}, qCColor(1.0f, 1.0f, 1.0f, 0.5f));
    std::vector<std::string> v = Draw();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].rfind("rect 95.00 48.00 10.00 5.00", 0), 0u) << v[0];

    roRenderer.m_pMaterial->Lock();
    roRenderer.m_pMaterial->m_oParams.AddParamTexture(qCGfxId("u_diffuse"))->m_tValue = pTexture;
    roRenderer.m_pMaterial->Unlock();
    m_o2d.m_pNamedTexture = pTexture.Get();
    m_o2d.m_szTextureName = "white";
    m_pWindow->SetFxSettings(&m_oSettings);     // the material is read at each draw; restart for a clean tank
    Draw();
    qPut(FirstTank(), {qCVec2(0.0f, 0.0f), qCVec2(0.1f, 0.1f)}, qCColor(1.0f, 1.0f, 1.0f, 0.5f));
    v = Draw();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].rfind("quad white 95.00 48.00 105.00 53.00", 0), 0u) << v[0];
    EXPECT_NE(v[0].find(qUiColor(qCColor(1.0f, 1.0f, 1.0f, 0.5f))), std::string::npos) << v[0];
}

TEST_F(UiVfxWindow, OnlyTheFirstParticleRuntimeIsDrawn)
{
    qSilentParticleSetup(m_oSettings, 2);
    m_pWindow->SetFxSettings(&m_oSettings);
    Draw();
    struct qSCollect : qIRsRuntimeTraverser
    {
        bool Traverse(qIRsRuntime& a_ro) override
        {
            if (auto* p = dynamic_cast<qCVisualEffectParticle*>(&a_ro))
                m_vp.push_back(p);
            return true;
        }
        std::vector<qCVisualEffectParticle*> m_vp;
    } oCollect;
    m_pWindow->GrabInstance().TraverseRuntimes(oCollect);
    ASSERT_EQ(oCollect.m_vp.size(), 2u);
    ASSERT_EQ(oCollect.m_vp[0], m_pWindow->GrabInstance().FindRuntimeByType(*qCTRegisterClass<qCVisualEffectParticle>::MetaClass()));
    qPut(*oCollect.m_vp[1]->m_oEmitter.m_pTank, {qCVec2(0.25f, 0.25f), qCVec2(0.1f, 0.1f)}, qCColor(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_TRUE(Draw().empty());
    qPut(*oCollect.m_vp[0]->m_oEmitter.m_pTank, {qCVec2(0.0f, 0.0f), qCVec2(0.1f, 0.1f)}, qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    std::vector<std::string> const v = Draw();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], "rect 95.00 48.00 10.00 5.00 " + qUiColor(qCColor(1.0f, 0.0f, 0.0f, 1.0f)));
}

// A new description stops the playing effect at once (its particles gone
// from the window); the next draw starts the new one.
TEST_F(UiVfxWindow, ANewDescriptionStopsAtOnceAndStartsAtTheNextDraw)
{
    qCScheduledVfxSettings oOther;
    qSilentParticleSetup(m_oSettings);
    qSilentParticleSetup(oOther, 2);
    m_pWindow->SetFxSettings(&m_oSettings);
    Draw();
    qPut(FirstTank(), {qCVec2(0.0f, 0.0f), qCVec2(0.1f, 0.1f)}, qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_EQ(Draw().size(), 1u);
    m_pWindow->SetFxSettings(&oOther);
    EXPECT_EQ(m_pWindow->GetFxSettings(), &oOther);
    EXPECT_FALSE(m_pWindow->GrabInstance().IsStarted());
    EXPECT_FALSE(m_pWindow->GrabInstance().IsAttached());
    EXPECT_TRUE(Draw().empty());
    EXPECT_TRUE(m_pWindow->GrabInstance().IsStarted());
    auto const* p = static_cast<qCVisualEffectParticle*>(
        m_pWindow->GrabInstance().FindRuntimeByType(*qCTRegisterClass<qCVisualEffectParticle>::MetaClass()));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_pSettings, oOther.m_oSetting.m_vpSettings[0]);
    // Destroying the window stops it too.
    m_pWindow->OnDestroying();
    EXPECT_FALSE(m_pWindow->GrabInstance().IsStarted());
}

TEST(qCUIVfxWindowDesc, StoredFormAndShortNames)
{
    qCUIVfxWindowDesc o;
    o.m_fSizeX = 0.25f;
    o.m_pSettings.SetTargetName("MenuFx"_qs);
    qCMemoryTextStream oText;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(o, oText));
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(o, oBinary));
    qCUIVfxWindowDesc oFromText, oFromBinary;
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oFromText, oText)) << oText.m_sContent.m_sz;
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oFromBinary, oBinary));
    for (qCUIVfxWindowDesc const* p : {&oFromText, &oFromBinary})
    {
        EXPECT_EQ(p->m_fSizeX, 0.25f);
        EXPECT_STREQ(p->m_pSettings.GetTargetName().m_sz, "MenuFx");
    }
    struct qSCase
    {
        char const* szName;
        char const* szTarget;
        char const* szExpected;                 // null: the base name
    };
    for (qSCase const c : {qSCase{"Window", "MenuFx", "Window"}, qSCase{"", "MenuFx", "MenuFx"}, qSCase{"", "", nullptr}})
    {
        qCUIVfxWindowDesc oDesc;
        oDesc.m_sName = qCTStr<char>(c.szName);
        oDesc.m_pSettings.SetTargetName(qCTStr<char>(c.szTarget));
        qCTString<char> s, sBase;
        oDesc.BuildShortName(s);
        oDesc.qC2dElementDesc::BuildShortName(sBase);
        EXPECT_STREQ(s.m_sz, c.szExpected ? c.szExpected : sBase.m_sz) << c.szName << "/" << c.szTarget;
    }
}

namespace
{
// Resolves one name to one settings object, as a level would.
class qCOneSettingsOwner : public qIGoPtrOwner
{
public:
    qCTBuffer<qCGameObject*> const& GetSelectableGoList(qCTStr<char> const&) const override
    {
        return qCGameObject::c_vpEmptyGameObjectBuffer;
    }
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const&) const override
    {
        return a_rsName.Equals(m_pSettings->GetGoName()) ? m_pSettings : nullptr;
    }
    void GetAvaliableContexts(qIGoPtrOwnerContextLister&) const override {}
    qCVFxSettingsGo* m_pSettings = nullptr;
};
}   // namespace

// The built window takes the effect of the settings object the pointer
// resolves to, through the description's game owner; none without it.
TEST(qCUIVfxWindowDesc, TheBuiltWindowTakesTheResolvedSettingsEffect)
{
    qSUiLog oLog;
    qCRecording2dModule o2d(oLog);
    qCVFxSettingsGo oSettings;
    oSettings.SetGoName("MenuFx"_qs);
    qCOneSettingsOwner oOwner;
    oOwner.m_pSettings = &oSettings;
    qCUIWindow* const pParent = new qCUIWindow();
    for (bool bOwned : {false, true})
    {
        qCUIVfxWindowDesc oDesc;
        oDesc.m_pSettings.SetTargetName("MenuFx"_qs);
        if (bOwned)
            oDesc.SetGameOwner(&oOwner);
        EXPECT_EQ(oDesc.GetActualOwner(), bOwned ? &oOwner : nullptr);
        auto* const pWindow = dynamic_cast<qCUIVfxWindow*>(oDesc.Create2dElement(*pParent));
        ASSERT_NE(pWindow, nullptr);
        EXPECT_EQ(pWindow->m_pParent, pParent);
        EXPECT_EQ(pWindow->GetFxSettings(), bOwned ? &oSettings.m_oVfxSettings : nullptr);
        pWindow->DestroyAndDelete();
        oDesc.OnGameUnregister();
        EXPECT_FALSE(oDesc.m_pSettings.IsResolved());
    }
    pParent->DestroyAndDelete();
}
// A stored description written by hand: the element part (width 0.25, name
// "Win"), then the settings pointer (version 2, "MenuFx").
TEST(qCUIVfxWindowDesc, StoredFormWrittenByHand)
{
    std::string const sFile = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=3\n"
                              "*Class0=qCUIVfxWindowDesc[263736480](1.0)<[126437069]\n"
                              "*Class1=qC2dElementDesc[126437069](1.11)<[1941868]\n*Class2=qISerializable[1941868](1.0)\n"
                              "*Objects=0\nObject=C0\n{\nb|=0\nb|=0\nf|=0.5\nf|=0.5\nb|=0\nb|=0\nb|=0\nf|=0.25\n"
                              "f|=0.5\nb|=0\nb|=0\nf|=0\nf|=0\ns|=Win\nb|=1\nb|=0\nf|=0\ns|=\nf|=0\nu|=0\n"
                              "// typeof(_qCVector)\nu|Vector.Length=0\ns|=\ni|=2\ns|=MenuFx\n}\n";
    qCMemoryTextStream oText;
    oText.m_sContent = sFile.c_str();
    qCUIVfxWindowDesc o;
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(o, oText));
    EXPECT_EQ(o.m_fSizeX, 0.25f);
    EXPECT_STREQ(o.m_sName.m_sz, "Win");
    EXPECT_STREQ(o.m_pSettings.GetTargetName().m_sz, "MenuFx");
}
