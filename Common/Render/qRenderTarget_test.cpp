/*
 * Checks how a render target gets its size, owns or links its textures and talks to the render
 * module. A recording module stands in for the back end and writes each install into a log, so the
 * tests compare both the target's state and the exact calls it caused. The size test runs a table
 * of view sizes and factors; the surface test walks one target through creation, replacement,
 * resizing, linking and refusals, each step building on the slots filled before. Released targets
 * wait in a library shared by the tests until it is flushed.
 */
#include "Common/Render/qRenderTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule_testutil.h"

namespace
{
// Adds the two render-target calls to the shared recording module. Both report success.
class qCRenderTargetRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    bool InstallRenderTarget(qCRenderTarget& a_roTarget) override
    {
        // The size is read at the moment of the call, so the log tells an install made before
        // Create (0x0) from one made after a resize (100x50).
        m_roLog.Add("InstallRenderTarget(" + std::to_string(a_roTarget.GetSize().m_uX) + "x" +
                    std::to_string(a_roTarget.GetSize().m_uY) + ")");
        return true;
    }
    bool UninstallRenderTarget(qCRenderTarget&) override
    {
        m_roLog.Add("UninstallRenderTarget");
        return true;
    }
};

// Counts the places where a_sCall starts in the log. The search is case-sensitive, so
// "InstallRenderTarget" does not match inside "UninstallRenderTarget".
size_t RenderTargetLogCount(std::string const& a_sLog, std::string const& a_sCall)
{
    size_t uCount = 0;
    // The next search starts one character after the last hit, so the loop always moves on and
    // ends at npos.
    for (size_t u = a_sLog.find(a_sCall); u != std::string::npos; u = a_sLog.find(a_sCall, u + 1))
        ++uCount;
    return uCount;
}
} // namespace

// Each row starts from a fresh 7x9 target and applies one view size and factor. No accepted row
// yields 7x9, so true always means a real change, and a refused row must leave 7x9 behind.
TEST(qCRenderTarget, SizeFromAViewRoundsUpAndRefusesUnusableFactors)
{
    float const fNan = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    struct qSRow
    {
        unsigned int m_uWidth, m_uHeight;
        float m_fFactor;
        bool m_bRoundUp;
        bool m_bAccepted;
        unsigned int m_uExpectedWidth, m_uExpectedHeight;
    };
    // Half of 1279 is 639.5: 640 when rounding up, 639 when not. A quarter of 50 is 12.5, giving
    // 13, while a quarter of 100 is exactly 25 and must not grow. 4294967040 is 2^32 - 256, the
    // largest float that still fits an unsigned int.
    qSRow const aRows[] = {
        {1279, 720, 0.5f, true, true, 640, 360},
        {1279, 720, 0.5f, false, true, 639, 360},
        {100, 50, 0.25f, true, true, 25, 13},    // k = 3
        {1280, 720, 1.0f, true, true, 1280, 720},
        {640, 360, 2.0f, true, true, 1280, 720}, // no round-up term above a factor of 1
        {1280, 720, 1e30f, false, true, 4294967040u, 4294967040u},
        // Tiny factors: the round-up term is clamped to the side, sizes stay 1 x 1.
        {1279, 720, 1e-30f, true, true, 1, 1},
        {1279, 720, 1e-30f, false, true, 1, 1},
        {1279, 720, 1e-45f, true, true, 1, 1},   // 1 / factor is infinite
        {0, 0, 0.5f, true, true, 1, 1},
        {1279, 720, 0.0f, true, false, 0, 0},
        {1279, 720, -0.5f, true, false, 0, 0},
        {1279, 720, fNan, true, false, 0, 0},
        {1279, 720, fInf, false, false, 0, 0},
    };
    // Declared before the module, which keeps a reference to it, and so destroyed after it.
    qSRenderCallLog oLog;
    qCRenderTargetRecordingModule oModule(oLog);
    qCGfxView oView;
    // Without this flush, leftovers would be added to the count checked at the end of the test.
    g_oRenderTargetLibrary.FlushPendingResources();   // what tests run before left behind
    for (qSRow const& r : aRows)
    {
        qCTResourcePtr<qCRenderTarget> pTarget = qCRenderTarget::Request(qCRenderTarget::DynamicRef(), qCRscRequest::Default);
        ASSERT_NE(pTarget.Get(), nullptr);
        pTarget->Create(qCUInt2(7, 9));
        oView.SetSize(qCUInt2(r.m_uWidth, r.m_uHeight));
        EXPECT_EQ(pTarget->UpdateSizeIfNeeded(oView, r.m_fFactor, r.m_bRoundUp), r.m_bAccepted) << r.m_fFactor;
        qCUInt2 const oExpected = r.m_bAccepted ? qCUInt2(r.m_uExpectedWidth, r.m_uExpectedHeight) : qCUInt2(7, 9);
        EXPECT_EQ(pTarget->GetSize(), oExpected) << r.m_uWidth << "x" << r.m_uHeight << " by " << r.m_fFactor
                                                 << (r.m_bRoundUp ? " up" : "");
    }
    // Every row dropped its only pointer at the end of its pass, so the flush must release exactly
    // one target per row, 14 in all.
    EXPECT_EQ(g_oRenderTargetLibrary.FlushPendingResources(), std::size(aRows));
}

// Follows one target through its whole life. The log is cleared before a step whose calls matter,
// so each comparison covers that step alone.
TEST(qCRenderTarget, SurfacesAreMadeSizedAndCountedAndResizedInPlaceOnce)
{
    qSRenderCallLog oLog;
    qCRenderTargetRecordingModule oModule(oLog);
    {
        // The inner block ends the life of the pointers before the libraries are flushed below.
        qCTResourcePtr<qCRenderTarget> pTarget = qCRenderTarget::Request(qCRenderTarget::DynamicRef(), qCRscRequest::Default);
        ASSERT_NE(pTarget.Get(), nullptr);
        qCRenderTarget& r = *pTarget;
        EXPECT_EQ(oLog.m_s, "InstallRenderTarget(0x0) ");   // the library installs a new target at once
        EXPECT_FALSE(r.HasSize());
        r.Create(qCUInt2(64, 32));
        EXPECT_TRUE(r.HasSize());

        oLog.m_s.clear();
        r.CreateColor(qSTexturePixelFormat::RGBA8, 0);
        // Installed sizeless at the request, then once more for all its settings.
        EXPECT_EQ(RenderTargetLogCount(oLog.m_s, "InstallTexture"), 1u) << oLog.m_s;
        // A pointer of its own keeps the first texture alive after the slot is refilled, so the
        // later address comparison cannot be fooled by reused memory.
        qCTResourcePtr<qCTexture> const pFirst = r.GetColor(0);
        ASSERT_NE(pFirst.Get(), nullptr);
        EXPECT_EQ(pFirst->m_uRenderTargetKind, unsigned(qCTexture::RenderTargetColor));
        EXPECT_FALSE(pFirst->m_bGenerateMips);
        EXPECT_EQ(pFirst->m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA8));
        EXPECT_EQ(pFirst->m_uUvClampMode, unsigned(qSTextureUvClampMode::Clamp));
        EXPECT_EQ(pFirst->GetWidth(), 64u);
        EXPECT_EQ(pFirst->GetHeight(), 32u);
        // No request was passed, so the default flags of 1 apply; the next CreateColor passes its
        // own request and must keep its 5.
        EXPECT_EQ(pFirst->m_oRequest.m_uWord, 1u);
        EXPECT_TRUE(r.m_bHasColor);

        // A used slot gets a new texture.
        qCRscRequest const oKeep(5);
        r.CreateColor(qSTexturePixelFormat::RGBA16F, 0, &oKeep);
        ASSERT_NE(r.GetColor(0).Get(), nullptr);
        EXPECT_NE(r.GetColor(0).Get(), pFirst.Get());
        EXPECT_EQ(r.GetColor(0)->m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA16F));
        EXPECT_EQ(r.GetColor(0)->m_oRequest.m_uWord, 5u);

        // Slot 1 is left empty on purpose, to tell the leading count from the set of filled slots.
        r.CreateColor(qSTexturePixelFormat::RGBA8, 2);
        EXPECT_EQ(r.GetColorCount(), 1u);       // counting stops at empty slot 1
        r.CreateDepth(qSTexturePixelFormat::Depth, false);
        EXPECT_EQ(r.GetDepth()->m_oRequest.m_uWord, 1u);
        // Creating depth again replaces the first depth texture; 0x401 is the plain 1 with 0x400
        // added.
        r.CreateDepth(qSTexturePixelFormat::Depth, true);
        EXPECT_EQ(r.GetDepth()->m_oRequest.m_uWord, 0x401u);
        EXPECT_EQ(r.GetDepth()->m_uRenderTargetKind, unsigned(qCTexture::RenderTargetDepth));
        EXPECT_TRUE(r.m_bHasDepth);
        // Slot 2 counts here although GetColorCount stops before it, and the replaced colour and
        // depth textures do not. The sum is 2048 pixels of 16 bytes, 32768 in all.
        uint64_t const uExpected = r.GetColor(0)->GetVideoMemorySize() + r.GetColor(2)->GetVideoMemorySize() +
                                   r.GetDepth()->GetVideoMemorySize();
        EXPECT_EQ(uExpected, 64u * 32u * (8 + 4 + 4));   // RGBA16F, RGBA8 and 32-bit depth
        EXPECT_EQ(r.GetVideoMemorySize(), uExpected);

        // The current size changes and reinstalls nothing.
        oLog.m_s.clear();
        // False means that nothing changed, not that the call failed.
        EXPECT_FALSE(r.UpdateSizeIfNeeded(qCUInt2(64, 32)));
        EXPECT_EQ(oLog.m_s, "");
        // A new one: each texture once, then the target once, in place.
        qCTexture const* const pColor = r.GetColor(0).Get();
        EXPECT_TRUE(r.UpdateSizeIfNeeded(qCUInt2(100, 50)));
        EXPECT_EQ(oLog.m_s, "InstallTexture(1) InstallTexture(1) InstallTexture(1) InstallRenderTarget(100x50) ");
        // The same address as before the resize: the texture was changed, not replaced, so
        // pointers held elsewhere stay valid.
        EXPECT_EQ(r.GetColor(0).Get(), pColor);
        for (qCTexture const* p : {r.GetColor(0).Get(), r.GetColor(2).Get(), r.GetDepth().Get()})
        {
            EXPECT_EQ(p->GetWidth(), 100u);
            EXPECT_EQ(p->GetHeight(), 50u);
        }
        // The resize must leave the target unlocked again.
        EXPECT_FALSE(r.m_bLocked);

        // Linked textures keep their size and format.
        qCTResourcePtr<qCTexture> pLinked = qCTexture::RequestEmpty(qCUInt2(3, 3), qCRscRequest(1));
        // Filling slot 1 closes the gap, so the leading count jumps from 1 to 3.
        r.LinkColor(pLinked, 1);
        EXPECT_EQ(r.GetColorCount(), 3u);
        EXPECT_EQ(r.GetColor(1)->GetWidth(), 3u);
        // The overload taking a reference must end up with the same texture object, which now
        // serves as a colour slot and as depth at once.
        r.LinkDepth(*pLinked);
        EXPECT_EQ(r.GetDepth().Get(), pLinked.Get());

        // Slots past 3 are refused, and so is a clamp mode for an empty slot.
        oLog.m_s.clear();
        r.CreateColor(qSTexturePixelFormat::RGBA8, 4);
        r.LinkColor(pLinked, 7);
        r.LinkColor(*pLinked, 4);
        r.ModifyColorClampMode(qSTextureUvClampMode::Repeat, 4);
        r.ModifyColorClampMode(qSTextureUvClampMode::Repeat, 3);
        // An empty log shows that the refused calls made no texture and installed nothing again.
        EXPECT_EQ(oLog.m_s, "");
        EXPECT_EQ(r.GetColor(4).Get(), nullptr);
        EXPECT_EQ(r.GetColor(3).Get(), nullptr);
        EXPECT_EQ(r.GetColorCount(), 3u);
        r.ModifyColorClampMode(qSTextureUvClampMode::Repeat, 2);
        EXPECT_EQ(r.GetColor(2)->m_uUvClampMode, unsigned(qSTextureUvClampMode::Repeat));
        // Changing the clamp mode reinstalls that one texture and not the target.
        EXPECT_EQ(oLog.m_s, "InstallTexture(10) ");
    }
    // The target holds textures, so its library is flushed first; the texture library can then
    // release what the target let go.
    g_oRenderTargetLibrary.FlushPendingResources();
    g_oTextureLibrary.FlushPendingResources();
    EXPECT_NE(oLog.m_s.find("UninstallRenderTarget"), std::string::npos);
}

// The id must equal the number given to qDECLARE_CLASS, and the label is the class name without
// its qC prefix.
TEST(qCRenderTarget, IsRegisteredWithAGraphicsLibrary)
{
    qIMetaClass const* const p = qCTRegisterClass<qCRenderTarget>::MetaClass();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetId(), 42140684u);
    EXPECT_EQ(std::string(p->GetLabel().m_sz), "RenderTarget");
    EXPECT_EQ(g_oRenderTargetLibrary.m_eHardwareContext, EHardwareRessourceContext::Graphics);
}
