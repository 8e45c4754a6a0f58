// The mesh particle renderer: instancing or a primitive per particle and mesh,
// the per-particle transforms, the shader mappings and user flags through
// overrides, meshes without material, stops, and the settings' stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qI3dMeshParticleRenderer.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSceneGraph_testutil.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Serves both as a mesh's own material and as the settings' replacement for it. The tests compare
// it with null or by pointer and never look at its content.
qCTResourcePtr<qCMaterial> _qMeshRendMaterial()
{
    return qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
        qCRscRequest(4u));
}

// A geometry of unit boxes; mesh i has a material unless its bit is set in a_uBare.
qCTResourcePtr<qCGeometry> _qMeshRendGeometry(unsigned int a_uMeshes, unsigned int a_uBare = 0)
{
    qCTResourcePtr<qCGeometry> p = qCGeometry::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
        qCRscRequest(0u));
    // With two meshes and a_uBare 0b10, mesh 0 tests bit 0, finds it clear and gets a material,
    // while mesh 1 finds bit 1 set and keeps a null one. The shift limits the mask to the first 32
    // meshes.
    for (unsigned int i = 0; i < a_uMeshes; ++i)
    {
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        // The default content has to be loaded before the box is computed, because the box is
        // derived from it.
        pMesh->m_pMeshBuffer->LoadDefault();
        pMesh->m_pMeshBuffer->RecomputeBBox();
        if (!(a_uBare & (1u << i)))
            pMesh->m_pMaterial = _qMeshRendMaterial();
        p->_AddMesh(pMesh);
    }
    return p;
}

// An emitter object on a node of a graph with one mesh renderer; the tank is filled by hand.
struct qSMeshRendFixture
{
    // The order matters: the settings object must be in the render settings before the pool is
    // synchronized, since that step makes the renderer that Renderer() later fetches. The node is
    // attached to the graph and has its world transform before the emitter object is put on it.
    qSMeshRendFixture()
    {
        // Created through the class registry and handed over to the render settings. The fixture
        // keeps a plain pointer so that tests can change single settings, and never deletes it.
        m_pSettings = static_cast<qI3dMeshParticleRendererSettings*>(
            qCTRegisterClass<qI3dMeshParticleRendererSettings>::MetaClass()->CreateObject());
        m_oSettings.m_oRenderSettings.AddSetting(*m_pSettings);
        m_oSettings.SynchronizeRuntimePool(m_oObject.m_oEffect);
        m_pNode = new qCMatrix3dGraphNode();
        m_oGraph.GrabRootNode().AttachChild(*m_pNode);
        m_pNode->ComputeWorldTransform();
        m_pNode->AttachObject(m_oObject);
        // In world space a particle's position is also the translation of its transform, which the
        // tests read directly. Those about local space switch this on themselves.
        m_oObject.m_bLocalSpace = false;
    }
    // The object is a member of the fixture and not an allocation made for the node. The graph is
    // declared after it and therefore destroyed first, so the node must let go of the object
    // before the members are torn down.
    ~qSMeshRendFixture() { m_pNode->DetachAllObject(); }
    // The renderer has a geometry pointer of its own, so writing the settings' field alone is not
    // enough and the renderer is told of the change. Call this before Draw.
    void SetGeometry(unsigned int a_uMeshes, unsigned int a_uBare = 0)
    {
        m_pSettings->m_pGeometry = _qMeshRendGeometry(a_uMeshes, a_uBare);
        Renderer().OnSettingsChanged();
    }
    // Replaces whatever the tank held, so a test may call it again with another count. Particle u
    // lies at x = u with red 0.25 * u, which tells the particles apart: particle 2 is at (2, 0, 0)
    // with red 0.5. Each has a quarter of its life left (1 of 4) and a half size of 0.5, hence
    // width 1.
    void Fill(unsigned int a_uCount)
    {
        m_oObject.m_pTank->ClearParticles();
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            // The sprite is reached through the returned index. The tests themselves index the
            // sprites from 0 after a fill, which relies on the clear above.
            unsigned int const i = m_oObject.m_pTank->RequestParticle(qCVec3(float(u), 0, 0), 0.5f);
            qCParticleTankSprite& r = m_oObject.m_pTank->m_vSprites[i];
            r.m_fLife = 1.0f;
            r.m_fLifeTime = 4.0f;
            r.m_cColor = qCColor(0.25f * float(u), 0.5f, 1.0f, 1.0f);
        }
    }
    qI3dMeshParticleRenderer& Renderer()
    {
        // The cast is unchecked and holds because the constructor's mesh settings are the first
        // ones added, so their renderer stays at index 0 even when a test adds more settings
        // behind it.
        return static_cast<qI3dMeshParticleRenderer&>(m_oObject.m_oEffect.m_oRenderers.Get(0));
    }
    void Draw()
    {
        // Clearing first makes the primitive count that of this one draw and not a running total.
        m_oHandler.m_vPrimitives.clear();
        m_oObject.InsertToPipeline2(m_oHandler, *m_pNode);
    }

    // Members are destroyed from the bottom up: the graph goes before the object, and the object
    // before the settings its renderer was made from.
    qC3dParticleEffectSetting m_oSettings;
    qI3dMeshParticleRendererSettings* m_pSettings = nullptr;
    qCParticlesEmitter3dObject m_oObject;
    qCSceneGraph m_oGraph;
    qCMatrix3dGraphNode* m_pNode = nullptr;
    qCTestPrimitiveHandler m_oHandler;
};

// The parameter of that name and class in an override's pixel-shader set, or null.
template <class P>
P const* _qMeshRendParam(qCMaterialOverride const& a_ro, char const* a_szName)
{
    // The cast turns both failures into the same null: no parameter of that name, and one of
    // another class. Callers therefore check for null before reading a value.
    return dynamic_cast<P const*>(a_ro.m_oPxParams._FindParam(qCGfxId(a_szName)));
}

// Rows 0 to 2 are the left, up and forward axes and row 3 is the position. The fourth column is
// not compared. Taking the array by reference makes the compiler insist on exactly four rows.
void _qMeshRendExpectRows(qCMatrix4 const& a_m, qCVec3 const (&a_av)[4])
{
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            EXPECT_NEAR(a_m.m_af[r][c], (&a_av[r].m_fX)[c], 1e-5f) << "row " << r << " column " << c;
}
} // namespace

// Each case gets a fresh fixture, so no override or instance list is carried over from the case
// before. Overrides are expected for a colour mapping or a user flag that isn't Default, and
// these, like a second mesh or a lone particle, rule out instancing.
TEST(qI3dMeshParticleRenderer, InstancedOnlyWithoutPerParticleWork)
{
    struct qSCase
    {
        char const* m_szName;
        unsigned int m_uParticles, m_uMeshes;
        char const* m_szColor;
        char const* m_szLife;
        qCTriBool::EType m_aeFlags[4];
        // Without instancing this is particles times meshes, so two particles and two meshes give
        // 4. With instancing one primitive stands for all the particles.
        size_t m_uPrimitives;
        unsigned int m_uInstances;          // of every primitive
        bool m_bOverrides;
    };
    constexpr qCTriBool::EType D = qCTriBool::Default, T = qCTriBool::True, F = qCTriBool::False;
    qSCase const aCases[] = {
        {"one particle is never instanced", 1, 1, "", "", {D, D, D, D}, 1, 0, false},
        {"two particles: one instanced primitive", 2, 1, "", "", {D, D, D, D}, 1, 2, false},
        {"two meshes: a primitive per particle and mesh", 2, 2, "", "", {D, D, D, D}, 4, 0, false},
        {"a colour mapping: a primitive per particle", 2, 1, "u_color", "", {D, D, D, D}, 2, 0, true},
        {"only a life mapping changes nothing", 2, 1, "", "u_life", {D, D, D, D}, 1, 2, false},
        {"user flags: a primitive per particle", 2, 1, "", "", {D, T, D, F}, 2, 0, true},
        {"an empty tank draws nothing", 0, 1, "", "", {D, D, D, D}, 0, 0, false},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qSMeshRendFixture o;
        o.SetGeometry(r.m_uMeshes);
        o.m_pSettings->UiSetMapColorToShader(qCTString<char>(r.m_szColor));
        o.m_pSettings->UiSetMapLifeToShader(qCTString<char>(r.m_szLife));
        // The table holds plain enum values, which are copied into the array type the setter
        // takes. Most cases set four Defaults, which must have the same effect as setting no
        // flags.
        qCTArrayBase<qCTriBool, 4> aFlags;
        for (unsigned int u = 0; u < 4; ++u)
            aFlags[u] = r.m_aeFlags[u];
        o.m_pSettings->UiSetShaderUserFlags(aFlags);
        o.Fill(r.m_uParticles);
        o.Draw();
        // A fatal check, because the block below reads the first primitive and would index an
        // empty list if the draw had produced nothing.
        ASSERT_EQ(o.m_oHandler.m_vPrimitives.size(), r.m_uPrimitives);
        for (qCDrawPrimitive const& rP : o.m_oHandler.m_vPrimitives)
        {
            EXPECT_EQ(rP.m_uInstanceCount, r.m_uInstances);
            EXPECT_EQ(rP.m_pMaterialOverride != nullptr, r.m_bOverrides);
            EXPECT_NE(rP.m_pMaterial, nullptr);
        }
        // The renderer holds one override per particle, and none at all when neither the colour
        // nor a flag asks for it.
        EXPECT_EQ(o.Renderer().m_vpOverrides.GetLength(), r.m_bOverrides ? r.m_uParticles : 0u);
        if (r.m_uInstances != 0)
        {
            // The instance arrays are the renderer's per-particle lists.
            qCDrawPrimitive const& rP = o.m_oHandler.m_vPrimitives[0];
            // Compared by address: the primitive points into the renderer's own list and holds no
            // copy, so that list must stay unchanged for as long as the primitive is in use.
            EXPECT_EQ(rP.m_pWorldMatrix, &o.Renderer().m_vTransforms[0]);
            ASSERT_NE(rP.m_pInstanceColors, nullptr);
            // Index 1 is the second particle, whose red is 0.25 * 1 and whose x is 1. This shows
            // that colours and transforms follow the same particle order.
            EXPECT_EQ(rP.m_pInstanceColors[1], qCColor(0.25f, 0.5f, 1.0f, 1.0f));
            EXPECT_EQ(rP.m_pWorldMatrix[1].GetTranslation(), qCVec3(1, 0, 0));
            // One primitive covers all the particles, so its box is that of the whole object and
            // not that of a single mesh.
            EXPECT_EQ(rP.m_pWorldBox, &o.m_oObject.GetWorldBounds());
        }
    }
}

// The third particle is examined, because its red of 0.5 and its scale of 3 differ from what the
// other two have. A value taken from the wrong particle would then be noticed.
TEST(qI3dMeshParticleRenderer, OverridesCarryColourLifeSizeAndTheFlagMask)
{
    qSMeshRendFixture o;
    o.SetGeometry(1);
    o.m_pSettings->UiSetMapColorToShader("u_tint"_qs);
    o.m_pSettings->UiSetMapLifeToShader("u_life"_qs);
    o.m_pSettings->UiSetMapSizeToShader("u_size"_qs);
    qCTArrayBase<qCTriBool, 4> aFlags;
    aFlags[0] = qCTriBool::Default;
    aFlags[1] = qCTriBool::True;
    aFlags[2] = qCTriBool::Default;
    aFlags[3] = qCTriBool::False;
    o.m_pSettings->UiSetShaderUserFlags(aFlags);
    o.Fill(3);
    // Life and lifetime repeat what Fill has set, to keep the expected 1 / 4 in view. The scale is
    // the value that is new here.
    o.m_oObject.m_pTank->m_vSprites[2].m_fLife = 1.0f;
    o.m_oObject.m_pTank->m_vSprites[2].m_fLifeTime = 4.0f;
    o.m_oObject.m_pTank->m_vSprites[2].m_fSizeScale = 3.0f;
    o.Draw();
    ASSERT_EQ(o.m_oHandler.m_vPrimitives.size(), 3u);
    qCMaterialOverride const* const p = o.m_oHandler.m_vPrimitives[2].m_pMaterialOverride;
    ASSERT_NE(p, nullptr);
    // Flag i stands for bit i. True at index 1 sets bit 1, while Default and False both leave
    // their bits clear, so the False at index 3 adds nothing to the mask.
    EXPECT_EQ(p->m_uUserFlags, 0b0010u);
    qCVec4ShaderParam const* const pColor = _qMeshRendParam<qCVec4ShaderParam>(*p, "u_tint");
    qCFloatShaderParam const* const pLife = _qMeshRendParam<qCFloatShaderParam>(*p, "u_life");
    qCFloatShaderParam const* const pSize = _qMeshRendParam<qCFloatShaderParam>(*p, "u_size");
    // All three lookups must succeed before the values are read, since each returns null on a
    // missing name or another class.
    ASSERT_TRUE(pColor && pLife && pSize);
    EXPECT_EQ(pColor->GetValue(), qCVec4(qCColor(0.5f, 0.5f, 1.0f, 1.0f)));
    EXPECT_FLOAT_EQ(pLife->GetValue(), 0.25f);    // remaining over initial life
    EXPECT_FLOAT_EQ(pSize->GetValue(), 3.0f);     // width 1, scaled 3

    // A soft stop keeps the overrides, a hard one releases them.
    o.Renderer().Stop(false);
    EXPECT_EQ(o.Renderer().m_vpOverrides.GetLength(), 3u);
    o.Renderer().Stop(true);
    EXPECT_EQ(o.Renderer().m_vpOverrides.GetLength(), 0u);
    EXPECT_EQ(o.Renderer().m_vpColorParams.GetLength(), 0u);
    // Dropping the colour name and the flags drops the overrides at the next render.
    o.Draw();
    EXPECT_EQ(o.Renderer().m_vpOverrides.GetLength(), 3u);
    // The life and size names stay set. They need an override only as a passenger of the colour or
    // the flags, so with those two gone the three particles go back to one instanced primitive.
    o.m_pSettings->UiSetMapColorToShader(qCTString<char>());
    o.m_pSettings->UiSetShaderUserFlags(qCTArrayBase<qCTriBool, 4>());
    o.Draw();
    EXPECT_EQ(o.Renderer().m_vpOverrides.GetLength(), 0u);
    ASSERT_EQ(o.m_oHandler.m_vPrimitives.size(), 1u);
    EXPECT_EQ(o.m_oHandler.m_vPrimitives[0].m_uInstanceCount, 3u);
}

TEST(qI3dMeshParticleRenderer, AMappingChangedAfterTheOverridesWereMadeReachesEveryParticleItsOwnValue)
{
    // Overrides made for the colour and the first user flag alone, then life
    // and size named, the flags changed and the tank grown: every particle's
    // override carries its own life and size, a renamed colour parameter is
    // the one written and the new flags are forced.
    qSMeshRendFixture o;
    o.SetGeometry(1);
    o.m_pSettings->UiSetMapColorToShader("u_tint"_qs);
    qCTArrayBase<qCTriBool, 4> aFlags;
    // The other three entries keep their default, so the first overrides are made with bit 0 alone
    // and have no life or size parameter yet.
    aFlags[0] = qCTriBool::True;
    o.m_pSettings->UiSetShaderUserFlags(aFlags);
    o.Fill(2);
    // This draw makes the two overrides that the changes below must not leave stale.
    o.Draw();
    ASSERT_EQ(o.Renderer().m_vpOverrides.GetLength(), 2u);
    // The names change between two draws with no stop in between, so the renderer has to notice by
    // itself that its overrides no longer fit.
    o.m_pSettings->UiSetMapLifeToShader("u_life"_qs);
    o.m_pSettings->UiSetMapSizeToShader("u_size"_qs);
    o.m_pSettings->UiSetMapColorToShader("u_paint"_qs);
    // The flag moves from index 0 to index 1. A mask that was only added to would read 0b0011 in
    // the check below instead of 0b0010.
    aFlags[0] = qCTriBool::Default;
    aFlags[1] = qCTriBool::True;
    o.m_pSettings->UiSetShaderUserFlags(aFlags);
    // Refilling resets life and colour and adds a third particle, for which no override was made
    // in the first draw.
    o.Fill(3);
    for (unsigned int u = 0; u < 3; ++u)
    {
        qCParticleTankSprite& r = o.m_oObject.m_pTank->m_vSprites[u];
        // The values differ per particle: lives 1, 2 and 3 over a lifetime of 4 give 0.25, 0.5 and
        // 0.75, and the scales are 2, 3 and 4. A parameter shared between the overrides would show
        // one value for all of them.
        r.m_fLife = float(u + 1);
        r.m_fSizeScale = float(u + 2);
    }
    o.Draw();
    ASSERT_EQ(o.m_oHandler.m_vPrimitives.size(), 3u);
    for (unsigned int u = 0; u < 3; ++u)
    {
        SCOPED_TRACE(u);
        qCMaterialOverride const* const p = o.m_oHandler.m_vPrimitives[u].m_pMaterialOverride;
        ASSERT_NE(p, nullptr);
        qCFloatShaderParam const* const pLife = _qMeshRendParam<qCFloatShaderParam>(*p, "u_life");
        qCFloatShaderParam const* const pSize = _qMeshRendParam<qCFloatShaderParam>(*p, "u_size");
        qCVec4ShaderParam const* const pColor = _qMeshRendParam<qCVec4ShaderParam>(*p, "u_paint");
        ASSERT_TRUE(pLife && pSize && pColor);
        EXPECT_FLOAT_EQ(pLife->GetValue(), float(u + 1) / 4.0f);
        EXPECT_FLOAT_EQ(pSize->GetValue(), float(u + 2));     // width 1, scaled
        EXPECT_EQ(pColor->GetValue(), qCVec4(qCColor(0.25f * float(u), 0.5f, 1.0f, 1.0f)));
        // The parameter under the former name must be gone, not merely left unwritten beside the
        // new one.
        EXPECT_EQ(p->m_oPxParams._FindParam(qCGfxId("u_tint")), nullptr);
        EXPECT_EQ(p->m_uUserFlags, 0b0010u);
    }
    // The flags alone changed: the overrides made for the others go too.
    aFlags[1] = qCTriBool::Default;
    // Bit 1 is given up and bit 2 taken, with every name left as it was, so the mask is the one
    // thing that can trigger the change to 0b0100.
    aFlags[2] = qCTriBool::True;
    o.m_pSettings->UiSetShaderUserFlags(aFlags);
    o.Draw();
    ASSERT_EQ(o.m_oHandler.m_vPrimitives.size(), 3u);
    for (unsigned int u = 0; u < 3; ++u)
    {
        ASSERT_NE(o.m_oHandler.m_vPrimitives[u].m_pMaterialOverride, nullptr);
        EXPECT_EQ(o.m_oHandler.m_vPrimitives[u].m_pMaterialOverride->m_uUserFlags, 0b0100u) << u;
    }
}

// A mesh is drawn with the settings' material if there is one and otherwise with its own. With
// neither it yields no primitive, while the other meshes of the geometry are still drawn.
TEST(qI3dMeshParticleRenderer, AMeshWithoutMaterialIsSkipped)
{
    struct qSCase
    {
        char const* m_szName;
        unsigned int m_uParticles, m_uMeshes, m_uBare;
        bool m_bOverride;
        size_t m_uPrimitives;
    };
    // Two particles with one usable mesh of two give 2 primitives. With both meshes bare but a
    // material in the settings nothing is skipped, which gives 2 * 2 = 4. The two cases with a
    // single bare mesh cover the instanced and the plain path.
    qSCase const aCases[] = {
        {"second of two meshes bare", 2, 2, 0b10, false, 2},
        {"instanced, bare", 3, 1, 0b1, false, 0},
        {"single, bare", 1, 1, 0b1, false, 0},
        {"bare meshes take the override", 2, 2, 0b11, true, 4},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qSMeshRendFixture o;
        o.SetGeometry(r.m_uMeshes, r.m_uBare);
        if (r.m_bOverride)
            o.m_pSettings->m_pMaterial = _qMeshRendMaterial();
        o.Fill(r.m_uParticles);
        o.Draw();
        ASSERT_EQ(o.m_oHandler.m_vPrimitives.size(), r.m_uPrimitives);
        for (qCDrawPrimitive const& rP : o.m_oHandler.m_vPrimitives)
        {
            ASSERT_NE(rP.m_pMaterial, nullptr);
            if (r.m_bOverride)
            {
                // Compared by pointer, which proves that the material is the settings' one and not
                // just some material.
                EXPECT_EQ(rP.m_pMaterial, o.m_pSettings->m_pMaterial.Get());
            }
        }
    }
}

// Calls the static function directly, without a renderer or a tank, so each case depends on its
// arguments and one sprite alone.
TEST(qI3dMeshParticleRenderer, TransformRows)
{
    float const fHalfPi = 1.57079632679f;
    qCMatrix4 mMoved = qCMatrix4::Identity;
    // Row 3 holds the translation, so this base moves points by 10 along x and turns nothing.
    mMoved.SetRow(3, qCVec3(10, 0, 0));
    qCMatrix4 mTurn;                        // a quarter turn about z, for the axis cases
    mTurn.SetRotation(qCVec3(0, 0, fHalfPi));
    // The velocity counts only if m_bOrient is set. The up and side axes and the angle go into the
    // sprite, while the rotation axis, like the flags, is an argument of the call.
    struct qSCase
    {
        char const* m_szName;
        qCVec3 m_vSpeed, m_vUp, m_vSide;
        float m_fAngle;
        qCVec3 m_vAxis;
        bool m_bOrient, m_bScale, m_bLocal;
        qCMatrix4 const* m_pBase;
        qCVec3 m_avRows[4];
    };
    // Stands for a velocity or an axis that a case leaves out.
    qCVec3 const v0;
    // For the level velocity (3, 0, 4) the length is 5, so forward is (0.6, 0, 0.8), up stays (0,
    // 1, 0) and left is their cross product (0.8, 0, -0.6). Straight up has no such cross product,
    // so left is fixed to (1, 0, 0) and up becomes (0, 0, -1). A sprite's own axes give the
    // negated side axis as left. In local space the base's 10 is added to x = 1, giving 11.
    qSCase const aCases[] = {
        {"straight up: left (1, 0, 0)", {0, 5, 0}, v0, v0, 0, v0, true, false, false, &qCMatrix4::Identity,
         {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 2, 3}}},
        {"level velocity", {3, 0, 4}, v0, v0, 0, v0, true, false, false, &qCMatrix4::Identity,
         {{0.8f, 0, -0.6f}, {0, 1, 0}, {0.6f, 0, 0.8f}, {1, 2, 3}}},
        {"squared speed 2e-6 falls back to the base rows", {0.001f, 0, 0.001f}, v0, v0, 0, v0, true, false, false,
         &qCMatrix4::Identity, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}}},
        {"own axes", v0, {0, 1, 0}, {1, 0, 0}, 0, v0, false, false, false, &qCMatrix4::Identity,
         {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 2, 3}}},
        {"scaled by the size (width 2)", {0, 5, 0}, v0, v0, 0, v0, true, true, false, &qCMatrix4::Identity,
         {{2, 0, 0}, {0, 0, -2}, {0, 2, 0}, {1, 2, 3}}},
        {"axis with angle 0: no turn", v0, v0, v0, 0, {0, 0, 1}, false, false, false, &qCMatrix4::Identity,
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}}},
        {"axis z, a quarter turn", v0, v0, v0, fHalfPi, {0, 0, 1}, false, false, false, &qCMatrix4::Identity,
         {mTurn.GetRow(0), mTurn.GetRow(1), mTurn.GetRow(2), {1, 2, 3}}},
        {"local space moves the position", v0, v0, v0, 0, v0, false, false, true, &mMoved,
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {11, 2, 3}}},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qCParticleTankSprite o;
        // The same position in every case, with three different coordinates, so that swapped
        // components or a scaled translation would show in row 3.
        o.m_v3Pos = qCVec3(1, 2, 3);
        o.m_v3Speed = r.m_vSpeed;
        o.m_v3UpAxis = r.m_vUp;
        o.m_v3SideAxis = r.m_vSide;
        o.m_fAngle = r.m_fAngle;
        qCMatrix4 m;
        qI3dMeshParticleRenderer::ComputeTransform(o, *r.m_pBase, r.m_bLocal, r.m_bOrient, r.m_vAxis, r.m_bScale, m);
        _qMeshRendExpectRows(m, r.m_avRows);
    }
    // The turn about the axis comes before the velocity frame: straight up,
    // a quarter turn about z maps left to the velocity frame's up.
    qCParticleTankSprite o;
    o.m_v3Speed = qCVec3(0, 5, 0);
    o.m_fAngle = fHalfPi;
    qCMatrix4 m;
    qI3dMeshParticleRenderer::ComputeTransform(o, qCMatrix4::Identity, false, true, qCVec3(0, 0, 1), false, m);
    // In the velocity frame alone row 0 is (1, 0, 0) and its z is 0. Turning first carries left
    // onto that frame's up, (0, 0, -1), hence the -1. Turning last would leave z at 0.
    EXPECT_NEAR(m.m_af[0][2], -1.0f, 1e-5f);
}

namespace
{
// Cuts from the first a_sFrom up to (not including) the first a_sTo after it.
std::string _qMeshRendCut(std::string const& a_s, std::string const& a_sFrom, std::string const& a_sTo)
{
    // Cutting from "b" to "d" turns "abcd" into "ad": the first text goes and the second stays. If
    // either is not found the input comes back whole.
    size_t const uFrom = a_s.find(a_sFrom);
    // The second search starts where the first text was found, so an earlier occurrence of a_sTo
    // is ignored. That matters when the text to stop at also stands at the head of the data.
    size_t const uTo = uFrom == std::string::npos ? std::string::npos : a_s.find(a_sTo, uFrom);
    if (uTo == std::string::npos)
        return a_s;
    return a_s.substr(0, uFrom) + a_s.substr(uTo);
}
} // namespace

// The current text is saved once and the older forms are derived from it, each by lowering the
// minor number and removing what that minor did not store. Every form is then loaded, and fields
// that were not stored must have their defaults.
TEST(qI3dMeshParticleRenderer, StoredFormAtEachMinor)
{
    qI3dMeshParticleRendererSettings oSettings;
    // The fields are given values other than their defaults, since a field that failed to load
    // could otherwise not be told from one that did.
    oSettings.m_bActive = false;
    oSettings.m_bOrientWithSpeed = true;
    oSettings.m_vRotationAxis = qCVec3(0, 0, 1);
    oSettings.m_rrMaterial = qCTResourceRef<qCMaterial>("nowhere"_qs, "Materials/none.mat.ot"_qs);
    oSettings.m_oColorId.SetName("u_tint"_qs);
    oSettings.m_oLifeId.SetName("u_life"_qs);
    oSettings.m_oSizeId.SetName("u_size"_qs);
    oSettings.m_bScaleWithSize = true;
    // Index 2 is left out on purpose and stays Default. The stored form is the count 4 followed by
    // 1 for True, 0 for False, 2 for Default and 1 for True.
    oSettings.m_aShaderUserFlag[0] = qCTriBool::True;
    oSettings.m_aShaderUserFlag[1] = qCTriBool::False;
    oSettings.m_aShaderUserFlag[3] = qCTriBool::True;
    std::string const s = SaveText(oSettings);
    std::string const sHead = "qI3dMeshParticleRendererSettings[79652064](1.4)";
    std::string const sFlags = "u|=4\nu|=1\nu|=0\nu|=2\nu|=1\n";
    std::string const sTail = "s|=u_life\ns|=u_size\nb|=1\n";
    // The older forms and the flag cases are all made by editing this exact run of lines, so the
    // test stops here if the text is written differently.
    ASSERT_NE(s.find(sFlags), std::string::npos) << s;
    // Going down from minor 4, the life and size names and the scale switch go first, then the
    // flags, then the colour name.
    std::string const s3 = Replace(Replace(s, sHead, "qI3dMeshParticleRendererSettings[79652064](1.3)"), sTail, "");
    std::string const s2 = Replace(Replace(s3, "(1.3)", "(1.2)"), sFlags, "");
    std::string const s1 = Replace(Replace(s2, "(1.2)", "(1.1)"), "s|=u_tint\n", "");
    // Minor 0 has neither the rotation axis nor the material reference. The cut runs from the axis
    // 0, 0, 1 to the next class head, which takes out both in one piece.
    std::string const s0 = _qMeshRendCut(Replace(s1, "(1.1)", "(1.0)"), "f|=0\nf|=0\nf|=1\n", "qI3dMeshParticleRendererSettings[");
    struct qSCase
    {
        char const* m_szName;
        std::string m_sData;
        bool m_bLoads;
        unsigned int m_uMinor;
        qCTriBool::EType m_aeFlags[4];
    };
    constexpr qCTriBool::EType D = qCTriBool::Default, T = qCTriBool::True, F = qCTriBool::False;
    // The last four cases vary the stored flag count. A count of 0 or 2 leaves the remaining flags
    // Default, and a fifth flag must be consumed without disturbing the other fields. A count far
    // beyond the data must make the load fail.
    qSCase const aCases[] = {
        {"minor 4", s, true, 4, {T, F, D, T}},
        {"minor 3", s3, true, 3, {T, F, D, T}},
        {"minor 2", s2, true, 2, {D, D, D, D}},
        {"minor 1", s1, true, 1, {D, D, D, D}},
        {"minor 0", s0, true, 0, {D, D, D, D}},
        {"former class name", Replace(s, "qI3dMeshParticleRendererSettings[", "qI3dParticleRendererMeshSettings["), true, 4,
         {T, F, D, T}},
        {"no flag stored: all Default", Replace(s, sFlags, "u|=0\n"), true, 4, {D, D, D, D}},
        {"five flags: the fifth read and dropped", Replace(s, sFlags, "u|=5\nu|=1\nu|=0\nu|=2\nu|=1\nu|=1\n"), true, 4,
         {T, F, D, T}},
        {"two flags: the rest Default", Replace(s, sFlags, "u|=2\nu|=1\nu|=0\n"), true, 4, {T, F, D, D}},
        {"a flag count of 0xFFFFFFFF", Replace(s, sFlags, "u|=4294967295\nu|=1\n"), false, 4, {D, D, D, D}},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        // Makes sure that the edits have left a text with a class name in it, so a failed load can
        // be put down to the case itself.
        ASSERT_NE(r.m_sData.find("qI3d"), std::string::npos);
        qI3dMeshParticleRendererSettings oLoaded;
        bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(r.m_sData.data()), r.m_sData.size(), oLoaded);
        ASSERT_EQ(bLoaded, r.m_bLoads) << r.m_sData;
        // After a refused load the object's fields are not looked at.
        if (!bLoaded)
            continue;
        EXPECT_FALSE(oLoaded.m_bActive);
        EXPECT_TRUE(oLoaded.m_bOrientWithSpeed);
        // From here the minor number decides what is expected: the axis and the material from 1,
        // the colour name from 2, the life and size names and the scale switch from 4. The flags
        // come from the table, as they also depend on the stored count.
        EXPECT_EQ(oLoaded.m_vRotationAxis, r.m_uMinor >= 1 ? qCVec3(0, 0, 1) : qCVec3());
        EXPECT_EQ(oLoaded.m_rrMaterial.IsEmpty(), r.m_uMinor == 0);
        EXPECT_EQ(oLoaded.m_oColorId, r.m_uMinor >= 2 ? qCGfxId("u_tint") : qCGfxId());
        EXPECT_EQ(oLoaded.m_oLifeId, r.m_uMinor >= 4 ? qCGfxId("u_life") : qCGfxId());
        EXPECT_EQ(oLoaded.m_oSizeId.GetId(), r.m_uMinor >= 4 ? qCGfxId("u_size").GetId() : 0u);
        EXPECT_EQ(oLoaded.m_bScaleWithSize, r.m_uMinor >= 4);
        for (unsigned int u = 0; u < 4; ++u)
            EXPECT_EQ(oLoaded.m_aShaderUserFlag[u], qCTriBool(r.m_aeFlags[u])) << u;
        EXPECT_EQ(oLoaded.m_pMaterial.Get(), nullptr);   // a reference to nowhere loads nothing
    }
}

// Compares what a real draw leaves in the renderer's list with ComputeTransform called for each
// particle, so the two cannot drift apart. All four combinations of scaling and local space are
// run.
TEST(qI3dMeshParticleRenderer, RenderedTransformsAreTheParticlesOwn)
{
    // In order: straight up, level, too slow to give a direction (squared speed 2e-6), an ordinary
    // slant, at rest, and straight down but for a trace of z.
    qCVec3 const avSpeeds[] = {{0, 5, 0}, {3, 0, 4}, {0.001f, 0, 0.001f}, {-2, 1, 0.5f}, {0, 0, 0}, {0, -1, 1e-4f}};
    for (bool bScale : {false, true})
        for (bool bLocal : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "scale " << bScale << " local " << bLocal);
            qSMeshRendFixture o;
            o.SetGeometry(1);
            o.m_pSettings->m_bOrientWithSpeed = true;
            o.m_pSettings->m_bScaleWithSize = bScale;
            o.m_oObject.m_bLocalSpace = bLocal;
            qCMatrix4 m = qCMatrix4::Identity;
            m.SetRow(3, qCVec3(0, 0, 5));
            o.m_pNode->SetLocalTransform(m);
            // The local transform has just been changed, so the world transform must be computed
            // again before the draw and before it serves as the base below.
            o.m_pNode->ComputeWorldTransform();
            o.Fill(6);
            for (unsigned int u = 0; u < 6; ++u)
            {
                o.m_oObject.m_pTank->m_vSprites[u].m_v3Speed = avSpeeds[u];
                // Half widths run from 0.25 to 1.5, so every particle has a scale of its own when
                // scaling is on.
                o.m_oObject.m_pTank->m_vSprites[u].m_v2HalfSize = qCVec2(0.25f * float(u + 1), 1.0f);
            }
            o.m_oObject.m_pTank->m_vSprites[4].m_v3UpAxis = qCVec3(0, 0, 1);   // at rest: its own axes
            o.m_oObject.m_pTank->m_vSprites[4].m_v3SideAxis = qCVec3(0, 1, 0);
            o.Draw();
            ASSERT_EQ(o.m_oHandler.m_vPrimitives.size(), 1u);
            // The node's transform is the base in local space only. In world space the particles
            // ignore the node's offset of 5.
            qCMatrix4 const& rBase = bLocal ? o.m_pNode->GetWorldTransform() : qCMatrix4::Identity;
            for (unsigned int u = 0; u < 6; ++u)
            {
                qCMatrix4 mExpected;
                qI3dMeshParticleRenderer::ComputeTransform(o.m_oObject.m_pTank->m_vSprites[u], rBase, bLocal, true,
                                                           qCVec3(), bScale, mExpected);
                // All sixteen elements are compared here, the fourth column included.
                for (unsigned int r = 0; r < 4; ++r)
                    for (unsigned int c = 0; c < 4; ++c)
                        EXPECT_NEAR(o.Renderer().m_vTransforms[u].m_af[r][c], mExpected.m_af[r][c], 1e-6f)
                            << u << " " << r << " " << c;
            }
            // A check against a plain number, because the loop would also pass if both sides had
            // the same error. Particle 0 has z = 0, so its z is 5 with the node's offset and 0
            // without.
            EXPECT_NEAR(o.Renderer().m_vTransforms[0].m_af[3][2], bLocal ? 5.0f : 0.0f, 1e-6f);
        }
}

// The traverser gives its geometry to the mesh renderers of an effect. The billboard renderer is
// there to show that a runtime of another kind in the same pool does no harm.
TEST(qI3dMeshParticleRenderer, GeometryTraverserSwapsEveryMeshRendererOnly)
{
    qSMeshRendFixture o;
    o.SetGeometry(1);
    // A second mesh renderer and a renderer of another kind in the same effect.
    o.m_oSettings.m_oRenderSettings.AddSetting(*static_cast<qIRsSettings*>(
        qCTRegisterClass<qI3dMeshParticleRendererSettings>::MetaClass()->CreateObject()));
    o.m_oSettings.m_oRenderSettings.AddSetting(*static_cast<qIRsSettings*>(
        qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass()->CreateObject()));
    // Synchronizing again makes renderers for the two added settings. The checks below rely on
    // their order: the mesh renderers at 0 and 1, the billboard renderer at 2.
    o.m_oSettings.SynchronizeRuntimePool(o.m_oObject.m_oEffect);
    ASSERT_EQ(o.m_oObject.m_oEffect.m_oRenderers.GetCount(), 3u);
    qCTResourcePtr<qCGeometry> const pOther = _qMeshRendGeometry(2);
    qC3dMeshParticleRendererGeomTraverser oTraverser(pOther);
    EXPECT_TRUE(o.m_oObject.m_oEffect.TraverseRuntimes(oTraverser));
    // Stops before index 2, since the cast would be wrong for the billboard renderer.
    for (unsigned int u = 0; u < 2; ++u)
        EXPECT_EQ(static_cast<qI3dMeshParticleRenderer&>(o.m_oObject.m_oEffect.m_oRenderers.Get(u)).m_pGeometry.Get(),
                  pOther.Get())
            << u;
    // The swapped geometry draws: two meshes, a primitive per particle and mesh.
    o.Fill(2);
    // Cleared by hand, because Draw, which does this otherwise, is not used here. Render is called
    // on the first renderer alone, so the count of 2 particles * 2 meshes = 4 has no share from
    // the other two.
    o.m_oHandler.m_vPrimitives.clear();
    o.Renderer().Render(o.m_oHandler, *o.m_pNode, o.m_oObject);
    EXPECT_EQ(o.m_oHandler.m_vPrimitives.size(), 4u);
}
