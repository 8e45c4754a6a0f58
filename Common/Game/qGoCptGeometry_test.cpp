// The geometry components' stored forms: the current minor in text and
// binary, and the older minors' scale and material forms; the per-sub-mesh
// shader-parameter overrides.
#include "Common/Game/qGoCptGeometry.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Kernel/qStream.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"

namespace
{
std::string GeometryCptText(qISerializable& a_ro)
{
    qCMemoryTextStream o;
    EXPECT_TRUE(qISerializable::SaveContentToTextStream(a_ro, o));
    return o.m_sContent.m_sz;
}

bool GeometryCptLoad(qISerializable& a_ro, std::string const& a_s)
{
    qCMemoryTextStream o;
    o.m_sContent = a_s.c_str();
    return qISerializable::LoadContentFromTextStream(a_ro, o);
}
}   // namespace

TEST(qCGoCptGeometry, StoredFormRoundTripsAndOlderMinorsRead)
{
    qCGoCptGeometryAnim o;
    o.m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
    o.m_vScale = qCVec3(1.0f, 2.0f, 3.0f);
    o.m_bCastsShadow = false;
    o.m_bSelfIllum = true;
    o.m_sRenderPassName = "Glow";
    o.m_vSlidingUvSpeed = qCVec2(0.5f, -1.0f);
    o.m_vrrMaterials.SetLength(3, true);
    o.m_vrrMaterials[1].Set("Materials"_qs, "Red.qmat"_qs);
    o.m_bConstrainedUniformScale = false;
    o.m_bRestrictedUniformScale = true;
    o.m_bReserved = false;
    o.m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
    o.m_bFlag = true;
    std::string const s = GeometryCptText(o);
    qCGoCptGeometryAnim oText, oBinary;
    ASSERT_TRUE(GeometryCptLoad(oText, s)) << s;
    qCMemoryBinaryStream oStream;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(o, oStream));
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oBinary, oStream));
    for (qCGoCptGeometryAnim const* p : {&oText, &oBinary})
    {
        EXPECT_TRUE(p->m_rrGeometry == o.m_rrGeometry);
        EXPECT_EQ(p->m_vScale, qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_FALSE(p->m_bCastsShadow);
        EXPECT_TRUE(p->m_bReceivesShadow);
        EXPECT_TRUE(p->m_bSelfIllum);
        EXPECT_STREQ(p->m_sRenderPassName.m_sz, "Glow");
        EXPECT_EQ(p->m_vSlidingUvSpeed.m_fY, -1.0f);
        ASSERT_EQ(p->m_vrrMaterials.GetLength(), 2u);   // trailing empty entry dropped
        EXPECT_TRUE(p->m_vrrMaterials[1] == o.m_vrrMaterials[1]);
        EXPECT_FALSE(p->m_bConstrainedUniformScale);
        EXPECT_TRUE(p->m_bRestrictedUniformScale);
        EXPECT_FALSE(p->m_bReserved);
        EXPECT_TRUE(p->m_rrAnimation == o.m_rrAnimation);
        EXPECT_TRUE(p->m_bFlag);
    }

    // Minor 0 of the animated part: no flag. Cut data fails.
    std::string sOld = s;
    sOld.replace(sOld.find("qCGoCptGeometryAnim[5159192](1.1)"), 33, "qCGoCptGeometryAnim[5159192](1.0)");
    sOld.replace(sOld.rfind("b|=1\n"), 5, "");
    qCGoCptGeometryAnim oOld;
    ASSERT_TRUE(GeometryCptLoad(oOld, sOld)) << sOld;
    EXPECT_FALSE(oOld.m_bFlag);
    qCGoCptGeometryAnim oCut;
    EXPECT_FALSE(GeometryCptLoad(oCut, s.substr(0, s.find("s|=Glow"))));
}

TEST(qCGoCptGeometry, MinorOneScaleIsOneFloat)
{
    qCGoCptGeometry o;
    o.m_rrGeometry.Set("Models"_qs, "Box.qgeo"_qs);
    std::string s = GeometryCptText(o);
    // Keep the component part and the reference; then one float for the scale.
    size_t const uScale = s.find("f|=1\nf|=1\nf|=1\n");
    ASSERT_NE(uScale, std::string::npos) << s;
    std::string sOld = s.substr(0, uScale) + "f|=2.5\n";
    sOld.replace(sOld.find("qCGoCptGeometry[3862826](1.13)"), 30, "qCGoCptGeometry[3862826](1.1)");
    qCGoCptGeometry oOld;
    ASSERT_TRUE(GeometryCptLoad(oOld, sOld)) << sOld;
    EXPECT_EQ(oOld.m_vScale, qCVec3(2.5f));
    EXPECT_TRUE(oOld.m_bCastsShadow);
    EXPECT_EQ(oOld.m_vrrMaterials.GetLength(), 0u);
}

// Sub-meshes 0 to 15 take pixel-shader values, each id made once and then
// updated; past 15 nothing happens. Only while registered does a graphic
// object's empty slot take the override; a slot already taken is kept.
TEST(qCGoCptGeometry, ShaderParamOverridesPerSubMesh)
{
    qCGoCptGeometry o;
    qCGraphic3dObject oGraphic;
    qCMaterialOverride oOwn;
    oGraphic.GrabOverrides().m_apOverrides[3] = &oOwn;
    o.m_pGraphic = &oGraphic;

    o.OverrideShaderParam(2, qCGfxId("u_Strength"), 0.25f);
    EXPECT_EQ(oGraphic.GrabOverrides().m_apOverrides[2], nullptr) << "not registered: no slot taken";
    o.OnGameRegister();
    o.OverrideShaderParam(2, qCGfxId("u_Strength"), 0.75f);
    o.OverrideShaderParam(2, qCGfxId("u_objectColor"), qCColor(0.1f, 0.2f, 0.3f, 0.4f));
    o.OverrideShaderParam(15, qCGfxId("u_objectColor"), qCColor(1.0f, 0.5f, 0.0f, 1.0f));
    o.OverrideShaderParam(3, qCGfxId("u_Strength"), 2.0f);
    o.OverrideShaderParam(16, qCGfxId("u_Strength"), 9.0f);
    o.OverrideShaderParam(0xFFFFFFFFu, qCGfxId("u_Strength"), 9.0f);

    qCShaderParamSet const& ro2 = o.GrabMaterialOverride(2).m_oPxParams;
    ASSERT_EQ(ro2.GetParamCount(), 2u) << "the same id twice is one parameter";
    qCFloatShaderParam const* const pStrength = dynamic_cast<qCFloatShaderParam const*>(ro2._FindParam(qCGfxId("u_Strength")));
    ASSERT_NE(pStrength, nullptr);
    EXPECT_EQ(pStrength->GetValue(), 0.75f);
    EXPECT_TRUE(pStrength->m_bModified);
    qCVec4ShaderParam const* const pColor = dynamic_cast<qCVec4ShaderParam const*>(ro2._FindParam(qCGfxId("u_objectColor")));
    ASSERT_NE(pColor, nullptr);
    EXPECT_EQ(pColor->GetValue(), qCVec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(oGraphic.GrabOverrides().m_apOverrides[2], &o.GrabMaterialOverride(2));
    EXPECT_EQ(oGraphic.GrabOverrides().m_apOverrides[15], &o.GrabMaterialOverride(15));
    EXPECT_EQ(oGraphic.GrabOverrides().m_apOverrides[3], &oOwn) << "a taken slot is kept";
    EXPECT_EQ(o.GrabMaterialOverride(3).m_oPxParams.GetParamCount(), 1u);
    for (unsigned int u : {0u, 1u, 4u, 14u})
        EXPECT_EQ(o.GrabMaterialOverride(u).m_oPxParams.GetParamCount(), 0u) << u;
    for (unsigned int u = 16; u < qCMaterialOverrideSet::c_uCount; ++u)
        EXPECT_EQ(oGraphic.GrabOverrides().m_apOverrides[u], nullptr) << "past 15 nothing: " << u;
    o.OnGameUnregister();
    o.m_pGraphic = nullptr;
}
