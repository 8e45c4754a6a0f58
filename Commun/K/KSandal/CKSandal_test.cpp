// The sandal: its factory row and level data, the blend by the angle to its
// owner's facing, the pose over its life, the fade and its death.
#include "Commun/K/KSandal/CKSandal.h"

#include <gtest/gtest.h>

#include <vector>

#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
// Checks the sandal type on level data written to a memory file: loading and refusing it, the
// blend chosen at firing, and the fade and death of one record. LoadSandal replaces the data's
// node list with the first m_u8Capacity nodes of a_rNodes, then writes and loads it. It succeeds
// only if the load also consumed every byte, so a reader and writer that disagree on the layout
// are caught. The sandal keeps pointers into the vector, which must hold that many nodes and not
// be resized meanwhile.
bool LoadSandal(CKSandal& a_rType, kproj::SSandalData a_D, std::vector<CAnimatedNode>& a_rNodes)
{
    a_D.m_Nodes.clear();
    for (unsigned i = 0; i < a_D.m_u8Capacity; ++i)
    {
        a_D.m_Nodes.push_back(&a_rNodes[i]);
    }
    CKTestMemFile file;
    kproj::WriteSandal(&file, a_D);
    CKTestMemFile in(file.m_Bytes);
    return a_rType.Load(&in, eSerializationLevel) == 1 && in.m_uPosition == file.m_Bytes.size();
}

// An owner hook whose node faces a_vAt.
struct SSandalOwner
{
    explicit SSandalOwner(CVector3 const& a_vAt)
    {
        m_Hook.m_Leaf.SetLocalAtWithRespectToUp(a_vAt, g_unitYVector);
        // FireFrom reads the leaf's world matrix, so the new local facing has to be carried into
        // it first.
        m_Hook.m_Leaf.UpdateSceneGraph(true);
    }
    kproj::CTarget m_Hook{"owner"};
};
}  // namespace

TEST(CKSandalTest, RegistrationAndLevelData)
{
    kgl::CGraphicWorld w;
    IKBaseClass* p = InternKCreateClassTI(12, 188);
    ASSERT_NE(p, nullptr);
    auto* pSandal = dynamic_cast<CKSandal*>(p);
    ASSERT_NE(pSandal, nullptr);
    // Sweeps 0 to 16383 so that an extra match shows up as well as a missing one. 12044 is the
    // type's own ident, 188 * 64 + 12; the other two are answered by the base class.
    for (unsigned uIdent = 0; uIdent < 16384; ++uIdent)
    {
        bool const bListed = uIdent == 12044 || uIdent == 4876 || uIdent == 12;
        EXPECT_EQ(pSandal->IsKindOfClass(uIdent), bListed) << uIdent;
    }
    KDeleteClass(p);

    std::vector<CAnimatedNode> nodes(2);
    CParticlesNodeFx death;
    CAnimationDictionary pair;
    kproj::SSandalData d;
    d.m_u32Flags = 3;
    d.m_pDeath = &death;
    d.m_Nodes = {&nodes[0], &nodes[1]};
    d.m_pAnimations = &pair;
    CKTestMemFile file;
    ASSERT_TRUE(kproj::WriteSandal(&file, d));
    CKSandal t;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(t.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(t.m_fLifetime, 1.0f);
    EXPECT_EQ(t.m_fFadeTime, 0.5f);
    EXPECT_EQ(t.m_pDeathFx, &death);
    EXPECT_EQ(t.m_pAnimations, &pair);
    EXPECT_EQ(t.Record(1).m_pNode, &nodes[1]);
    EXPECT_TRUE(nodes[1].IsHidden());
    // Each proper prefix of the file must be refused, from 0 bytes to one byte short. The same
    // sandal is reused, so the null checks also show that what an earlier load stored is gone.
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        ASSERT_EQ(t.Load(&cut, eSerializationLevel), 0) << uCut;
        EXPECT_EQ(t.m_ppRecords, nullptr);
        EXPECT_EQ(t.m_pAnimations, nullptr);
    }
    CSGBranch plainBranch;  // not an animated node
    kproj::SSandalData wrong = d;
    // The file is complete here, so only the kind of the first node can make the load fail.
    wrong.m_Nodes[0] = &plainBranch;
    CKTestMemFile bad;
    kproj::WriteSandal(&bad, wrong);
    CKTestMemFile badIn(bad.m_Bytes);
    EXPECT_EQ(t.Load(&badIn, eSerializationLevel), 0);
}

// Fired along the owner's facing the blend is 1, against it 0, across it
// 0.5 (the dot product clamped to +-0.7); the node is shown at the firing
// point facing the owner's way. No owner, an owner that is no hook, or a
// full type fires nothing.
TEST(CKSandalTest, BlendByTheAngleToTheOwnersFacing)
{
    kgl::CGraphicWorld w;
    SSandalOwner owner({1, 0, 0});
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vDirection;
        float m_fBlend;
    };
    SCase const aCases[] = {
        {"along", {1, 0, 0}, 1.0f},          {"against", {-1, 0, 0}, 0.0f}, {"sideways", {0, 0, 1}, 0.5f},
        {"half along", {0.35f, 0, 0}, 0.75f}, {"mostly along", {0.8f, 0.6f, 0}, 1.0f},
    };
    // Each case needs a new sandal, because one shot fills its single record. The dot product with
    // +X gives the blend: 0.35 becomes 1.05 / 1.4 = 0.75, while 0.8 is clamped to 0.7 and becomes
    // 1.
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        std::vector<CAnimatedNode> nodes(1);
        CKSandal t;
        kproj::SSandalData d;
        d.m_u8Capacity = 1;
        ASSERT_TRUE(LoadSandal(t, d, nodes));
        t.FireFrom({2, 3, 4}, c.m_vDirection, 0.0f, &owner.m_Hook, nullptr);
        ASSERT_EQ(t.m_ui8ActiveCount, 1);
        EXPECT_NEAR(t.Record(0).m_fBlend, c.m_fBlend, 1e-6f);
        EXPECT_FALSE(nodes[0].IsHidden());
        LwMatrix const& m = nodes[0].LocalMatrix();
        EXPECT_EQ(CVector3(m.pos), CVector3(2, 3, 4));
        EXPECT_NEAR(m.at.x, 1.0f, 1e-5f) << "facing the owner's way";
        t.FireFrom({2, 3, 4}, c.m_vDirection, 0.0f, &owner.m_Hook, nullptr);
        EXPECT_EQ(t.m_ui8ActiveCount, 1) << "full";
    }
    std::vector<CAnimatedNode> nodes(1);
    CKSandal t;
    kproj::SSandalData d;
    d.m_u8Capacity = 1;
    ASSERT_TRUE(LoadSandal(t, d, nodes));
    kproj::COwner notAHook;
    // Both shots meet an empty pool, so the count of 0 comes from the owner tests and not from a
    // full type. COwner is not null, which takes it as far as the kind test.
    t.FireFrom({}, {1, 0, 0}, 0.0f, &notAHook, nullptr);
    t.FireFrom({}, {1, 0, 0}, 0.0f, nullptr, nullptr);
    EXPECT_EQ(t.m_ui8ActiveCount, 0);
    EXPECT_TRUE(nodes[0].IsHidden());
}

// Over its life: the fade (flag 0x02) sets each geometry's alpha byte alone,
// keeping its colour and 255 on the opaque kinds; it dies the frame its age
// passes the lifetime, with its death effect (flag 0x01) at its position.
TEST(CKSandalTest, FadeKeepsColourThenDiesWithItsEffect)
{
    kgl::CGraphicWorld w;
    SSandalOwner owner({0, 0, 1});
    std::vector<CAnimatedNode> nodes(1);
    CMaterial opaqueKind, plainKind;
    opaqueKind.m_ui32Flags = 5u << 3;
    CGeometry geometries[2];
    geometries[0].m_pMaterial = &opaqueKind;
    geometries[0].m_ui32RenderingFlags = 0x1Fu | 0x800u;
    // The starting alphas, 4 here and 10 below, differ from 255, so finding 255 later proves that
    // it was written.
    geometries[0].m_Color = {1, 2, 3, 4};
    geometries[1].m_pMaterial = &plainKind;
    geometries[1].m_ui32RenderingFlags = 0x1Fu;
    geometries[1].m_Color = {70, 80, 90, 10};
    geometries[0].m_pNext = &geometries[1];
    nodes[0].m_pFirstGeometry = &geometries[0];
    CParticlesNodeFx death;
    CKSandal t;
    kproj::SSandalData d;
    d.m_u8Capacity = 1;
    d.m_u32Flags = CKSandal::c_u32FlagDeathFx | CKSandal::c_u32FlagFade;
    d.m_pDeath = &death;
    ASSERT_TRUE(LoadSandal(t, d, nodes));
    t.FireFrom({5, 0, 5}, {0, 0, 1}, 0.0f, &owner.m_Hook, nullptr);
    EXPECT_EQ(geometries[1].m_Color.alpha, 255) << "opaque at firing";
    EXPECT_EQ(geometries[1].m_Color.red, 70);
    struct SStep
    {
        float m_fDt;
        uint8_t m_u8Alpha;
        bool m_bDies;
    };
    // Lifetime 1, fade 0.5: untouched until age 0.5, then (1 - age) / 0.5 x 255.
    SStep const aSteps[] = {{0.25f, 255, false}, {0.5f, 127, false}, {0.125f, 63, false}, {0.125f, 0, false},
                            {0.125f, 0, true}};
    // The ages reached are 0.25, 0.75, 0.875, 1 and 1.125. At 0.875 the alpha is 0.125 / 0.5 * 255
    // = 63.75, cut to 63. The steps are exact in binary, so the fourth lands on exactly 1, where
    // the strict comparison with the lifetime still keeps the record alive; the fifth clamps a
    // negative alpha to 0 and ends it.
    for (SStep const& s : aSteps)
    {
        t.UpdateProjectilePosition(0, s.m_fDt);
        t.ApplyTransform(0);
        SCOPED_TRACE(t.Record(0).m_fAge);
        EXPECT_EQ(geometries[1].m_Color.alpha, s.m_u8Alpha);
        EXPECT_EQ(geometries[1].m_Color.red, 70);
        EXPECT_EQ(geometries[1].m_Color.green, 80);
        EXPECT_EQ(geometries[1].m_Color.blue, 90);
        // The 0x400 bit must follow the alpha: clear at 255, set as soon as it is lower.
        EXPECT_EQ((geometries[1].m_ui32RenderingFlags & 0x400u) != 0, s.m_u8Alpha != 255);
        EXPECT_EQ(geometries[0].m_Color.alpha, 255);
        EXPECT_EQ(geometries[0].m_Color.red, 1);
        EXPECT_EQ(t.IsProjectileNeedToBeKilled(0), s.m_bDies);
    }
    t.KillProjectile(0);
    EXPECT_EQ(t.m_ui8ActiveCount, 0);
    EXPECT_TRUE(nodes[0].IsHidden());
    EXPECT_EQ(death.m_ui8PointCount, 1);
    EXPECT_EQ(death.m_ui32Flags & CParticlesNodeFx::eFlagImpulse, CParticlesNodeFx::eFlagImpulse);
    // The geometries are declared after the nodes and so destroyed before them; cutting the link
    // keeps the node from pointing at destroyed objects.
    nodes[0].m_pFirstGeometry = nullptr;
}
