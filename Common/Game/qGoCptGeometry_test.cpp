// The geometry components' stored forms: the current minor in text and
// binary, and the older minors' scale and material forms.
#include "Common/Game/qGoCptGeometry.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Kernel/qStream.h"
#include "Common/Render/qMaterial.h"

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
