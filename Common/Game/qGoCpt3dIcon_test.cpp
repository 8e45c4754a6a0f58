// The 3D icon on a scene: what registration builds (a hidden node under the
// root holding one particle), placing with the offset, colour and showing,
// the texture on the holder's material or none, the setters before
// registration, and unregistration taking it all away.
#include "Common/Game/qGoCpt3dIcon.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qStream.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qParticleSample_testutil.h"
#include "Common/Render/qPartHolder3dObject.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Render/qShaderParam.h"

namespace
{
// Puts an icon on an owner in a scene, registers the owner, and inspects the node and holder that
// the icon built. The tests drive the icon through its owner's registration, so SetUp has to
// attach the component and the scene first. The last test needs no scene and checks storage alone.
class IconOnScene : public qCRenderResourceTreeTest
{
protected:
    void SetUp() override
    {
        // The sample sources go into the tree before Scan, and the sample is written after it.
        qAddParticleSampleSources(m_oTree.Path());
        Scan();
        ASSERT_TRUE(qWriteParticleSample());
        m_oOwner.AddExistingComponent(m_oIcon, "Icon"_qs);
        m_oOwner.SetScene(&m_oScene);
    }
    void TearDown() override
    {
        // Some tests unregister by themselves, so this is done only when still due. It comes
        // before the scene is taken away, because the icon's node hangs under that scene's root.
        if (m_oOwner.IsGameRegistered())
            m_oOwner.OnGameUnregister();
        m_oOwner.SetScene(nullptr);
        qCRenderResourceTreeTest::TearDown();
    }
    qI3dGraphNode& Root() { return m_oScene.GrabSceneGraph().GrabRootNode(); }
    qCTexture const* DiffuseOf(qCPartHolder3dObject const& a_ro) const
    {
        // Null can mean no material, no such parameter or no texture in it. A test that expects
        // null therefore has to check the material separately.
        if (!a_ro.m_pMaterial.Get())
            return nullptr;
        auto const* p = dynamic_cast<qCTextureShaderParam const*>(a_ro.m_pMaterial->m_oParams._FindParam(qCGfxId("u_diffuse")));
        return p ? p->m_tValue.Get() : nullptr;
    }

    // Members are destroyed in reverse order, the icon first and the scene last. TearDown has
    // unregistered the owner by then, so no icon node is left under the root.
    qCGameScene m_oScene;
    qCPosRotGo m_oOwner;
    qCGoCpt3dIcon m_oIcon;
};
}   // namespace

TEST_F(IconOnScene, RegistrationBuildsAHiddenSquareAtTheOrigin)
{
    EXPECT_EQ(m_oIcon.GetPosOffset(), qCVec3(0.0f, 2.0f, 0.0f));
    m_oOwner.OnGameRegister();
    qCBasic3dGraphNode* const pNode = m_oIcon.GetNode();
    qCPartHolder3dObject* const pHolder = m_oIcon.GetHolder();
    ASSERT_NE(pNode, nullptr);
    ASSERT_NE(pHolder, nullptr);
    EXPECT_EQ(pNode->GetParent(), &Root());
    EXPECT_FALSE(pNode->IsVisible());
    // Registration does not apply the offset: the node stays at the origin, though the offset is
    // (0, 2, 0), until SetTranslation is called.
    EXPECT_EQ(pNode->GetTranslation(), qCVec3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(pNode->m_oObjects.GetLength(), 1u);
    EXPECT_EQ(pNode->m_oObjects.GetFirst(), pHolder);
    ASSERT_EQ(pHolder->GetLivingParticleCount(), 1u);
    qCParticleTankSprite const& r = pHolder->GetParticle(0);
    EXPECT_EQ(r.m_v3Pos, qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(r.m_v2HalfSize, qCVec2(0.5f, 0.5f));
    EXPECT_EQ(r.m_fLife, 1.0f);
    // No texture named: the holder's default material, untextured.
    ASSERT_NE(pHolder->m_pMaterial.Get(), nullptr);
    EXPECT_EQ(DiffuseOf(*pHolder), nullptr);

    m_oOwner.OnGameUnregister();
    EXPECT_EQ(m_oIcon.GetNode(), nullptr);
    EXPECT_EQ(m_oIcon.GetHolder(), nullptr);
    // The node has to leave the root as well as the icon's own pointers.
    EXPECT_EQ(Root().m_oChildren.GetLength(), 0u);
}

TEST_F(IconOnScene, PlacedAboveColouredAndShown)
{
    m_oOwner.OnGameRegister();
    qCBasic3dGraphNode const& roNode = *m_oIcon.GetNode();
    struct qSCase
    {
        qCVec3 vOffset, vAt, vExpected;
    };
    // Each expected position is the sum of the two before it, as in (1, 0, 1) + (0.5, -1, 0.25) =
    // (1.5, -1, 1.25).
    for (qSCase const c : {qSCase{qCVec3(0.0f, 2.0f, 0.0f), qCVec3(1.0f, 0.0f, 1.0f), qCVec3(1.0f, 2.0f, 1.0f)},
                           qSCase{qCVec3(0.5f, -1.0f, 0.25f), qCVec3(1.0f, 0.0f, 1.0f), qCVec3(1.5f, -1.0f, 1.25f)},
                           qSCase{qCVec3(0.0f, 0.0f, 0.0f), qCVec3(-3.0f, 4.0f, 5.0f), qCVec3(-3.0f, 4.0f, 5.0f)}})
    {
        m_oIcon.SetPosOffset(c.vOffset);
        // Works because each case expects a position other than the one the node holds from the
        // case before; a new case has to keep to that.
        EXPECT_EQ(roNode.GetTranslation() == c.vExpected, false);   // only the next SetTranslation applies it
        m_oIcon.SetTranslation(c.vAt);
        EXPECT_EQ(roNode.GetTranslation(), c.vExpected);
    }
    m_oIcon.SetColor(qCColor(1.0f, 0.5f, 0.25f, 0.75f));
    EXPECT_EQ(m_oIcon.GetHolder()->GetParticle(0).m_cColor, qCColor(1.0f, 0.5f, 0.25f, 0.75f));
    m_oIcon.SetVisible(true);
    EXPECT_TRUE(roNode.IsVisible());
    m_oIcon.SetVisible(false);
    EXPECT_FALSE(roNode.IsVisible());
}

TEST_F(IconOnScene, TheNamedTextureGoesOnTheHolderMaterial)
{
    // The name is set ahead of registration, the only moment at which the icon requests its
    // texture.
    m_oIcon.UISetTextureRef(TextureRef("samples", c_szParticleSampleTexture));
    EXPECT_FALSE(m_oIcon.UIGetTextureRef().IsEmpty());
    EXPECT_STREQ(m_oIcon.UIGetTextureRef().m_sStreamId.m_sz, c_szParticleSampleTexture);
    m_oOwner.OnGameRegister();
    qCTexture const* const pTexture = DiffuseOf(*m_oIcon.GetHolder());
    ASSERT_NE(pTexture, nullptr);
    EXPECT_STREQ(pTexture->GetStreamId().m_sz, c_szParticleSampleTexture);
}

// Before registration there is nothing to act on: the setters change nothing
// and the first registration starts from the defaults.
TEST_F(IconOnScene, SettersBeforeRegistrationDoNothing)
{
    m_oIcon.SetTranslation(qCVec3(1.0f, 0.0f, 1.0f));
    m_oIcon.SetColor(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    m_oIcon.SetVisible(true);
    EXPECT_EQ(m_oIcon.GetNode(), nullptr);
    EXPECT_EQ(Root().m_oChildren.GetLength(), 0u);
    m_oOwner.OnGameRegister();
    EXPECT_FALSE(m_oIcon.GetNode()->IsVisible());
    EXPECT_EQ(m_oIcon.GetNode()->GetTranslation(), qCVec3(0.0f, 0.0f, 0.0f));
    // The red given before registration was dropped, so the particle has its default white.
    EXPECT_EQ(m_oIcon.GetHolder()->GetParticle(0).m_cColor, qCColor(1.0f, 1.0f, 1.0f, 1.0f));
    m_oOwner.OnGameUnregister();
    // The same calls once more after unregistration, when the pointers have been reset to null and
    // the setters have to stop at their checks.
    m_oIcon.SetTranslation(qCVec3(1.0f, 0.0f, 1.0f));
    m_oIcon.SetColor(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    m_oIcon.SetVisible(true);
    EXPECT_EQ(m_oIcon.GetNode(), nullptr);
}

// Offset and texture are not stored: two icons that differ only in them
// store the same bytes, and a loaded icon has the defaults.
TEST(qCGoCpt3dIcon, StoresOnlyTheComponentPart)
{
    // The two icons differ in nothing but the offset and the texture name, so any difference in
    // the bytes would come from one of these.
    qCGoCpt3dIcon oPlain, oSet;
    oSet.SetPosOffset(qCVec3(1.0f, 1.0f, 1.0f));
    oSet.UISetTextureRef(qCRenderResourceTreeTest::TextureRef("samples", c_szParticleSampleTexture));
    qCMemoryBinaryStream oPlainBytes, oSetBytes;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oPlain, oPlainBytes));
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oSet, oSetBytes));
    // The lengths are compared first, since memcmp reads the same number of bytes from both
    // buffers.
    ASSERT_EQ(oPlainBytes.m_vContent.GetLength(), oSetBytes.m_vContent.GetLength());
    EXPECT_EQ(0, memcmp(oPlainBytes.m_vContent.m_ptData, oSetBytes.m_vContent.m_ptData, oSetBytes.m_vContent.GetLength()));
    qCGoCpt3dIcon oRead;
    // Loads the bytes of the icon that had both values set; finding the defaults afterwards shows
    // that neither was written.
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oRead, oSetBytes));
    EXPECT_EQ(oRead.GetPosOffset(), qCVec3(0.0f, 2.0f, 0.0f));
    EXPECT_TRUE(oRead.UIGetTextureRef().IsEmpty());
}
