// The animation tester: registration, stored form by minor, the frozen pose
// with its clamp, the bone twist, and the curve export text.
#include "Common/Game/qAnimTesterGO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Kernel/qStream.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/qSkinnedStrip_testutil.h"

namespace
{
qCAnimTesterGO* AnimTesterNew()
{
    return qCTRegisterClass<qCAnimTesterGO>::ms_pMetaClass->CreateObjectPtrT<qCAnimTesterGO>();
}

std::string AnimTesterText(qISerializable& a_ro)
{
    qCMemoryTextStream o;
    EXPECT_TRUE(qISerializable::SaveContentToTextStream(a_ro, o));
    return o.m_sContent.m_sz;
}

bool AnimTesterLoad(qISerializable& a_ro, std::string const& a_s)
{
    qCMemoryTextStream o;
    o.m_sContent = a_s.c_str();
    return qISerializable::LoadContentFromTextStream(a_ro, o);
}

// Every stored setting away from its default.
void AnimTesterSetAll(qCAnimTesterGO& a_ro)
{
    a_ro.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    a_ro.SetInitialRot(qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    a_ro.m_oGeometry.m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
    a_ro.m_bDrawSkeleton = false;
    a_ro.m_bDrawBindPose = false;
    a_ro.m_bDrawSkeletonAtTime = true;
    a_ro.m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
    a_ro.m_fSpeed = 2.5f;
    a_ro.m_fFixedTime = 0.25f;
    a_ro.m_bFrozen = true;
    a_ro.m_bDrawMatrices = true;
    a_ro.m_asTwistBoneNames[0] = "Mid";
    a_ro.m_afTwistAngles[0] = 0.5f;
    a_ro.m_asTwistBoneNames[1] = "Tip";
    a_ro.m_afTwistAngles[1] = -0.25f;
    a_ro.m_bDrawOnionSkin = true;
    a_ro.m_bDrawPoseBox = true;
    a_ro.m_bDrawModelBox = true;
    a_ro.m_bDrawGrownBox = true;
}
}   // namespace

TEST(qCAnimTesterGO, RegistrationAndStoredFormsByMinor)
{
    qCMetaClass const* const pClass = dynamic_cast<qCMetaClass const*>(qCTRegisterClass<qCAnimTesterGO>::ms_pMetaClass);
    ASSERT_NE(pClass, nullptr);
    EXPECT_EQ(pClass->GetId(), 85395920u);
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Animation tester");
    EXPECT_EQ(pClass->GetSuperClass(), qCTRegisterClass<qCGameObject>::ms_pMetaClass);
    EXPECT_EQ(qGetClassInfo(*pClass), qSClassInfo(1, 7));

    qCAnimTesterGO* const p = AnimTesterNew();
    AnimTesterSetAll(*p);
    std::string const s = AnimTesterText(*p);
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(*p, oBinary));
    delete p;
    qCAnimTesterGO const oDefaults;

    // Each minor's form: the current text with the later items cut from the
    // end and the version lowered. Minor 7 read in text and in binary.
    struct qSCase
    {
        unsigned int uMinor;
        unsigned int uDroppedLines;
    };
    size_t const uEnd = s.rfind("}\n");
    ASSERT_NE(uEnd, std::string::npos);
    for (qSCase const c : {qSCase{0, 12}, qSCase{1, 10}, qSCase{2, 9}, qSCase{3, 8}, qSCase{4, 4}, qSCase{5, 3},
                           qSCase{6, 1}, qSCase{7, 0}, qSCase{8, 0}})
    {
        bool const bBinary = c.uMinor == 8;
        unsigned int const uMinor = bBinary ? 7 : c.uMinor;
        SCOPED_TRACE(bBinary ? "binary" : ("minor " + std::to_string(uMinor)).c_str());
        std::string sOld = s;
        size_t uCut = uEnd - 1;   // the line feed ending the last item
        for (unsigned int u = 0; u < c.uDroppedLines; ++u)
            uCut = sOld.rfind('\n', uCut - 1);
        if (c.uDroppedLines)
            sOld = sOld.substr(0, uCut + 1) + sOld.substr(uEnd);
        EXPECT_EQ(sOld.find("s|=Tip") == std::string::npos, uMinor < 4) << sOld;
        sOld.replace(sOld.find("qCAnimTesterGO[85395920](1.7)"), 29, "qCAnimTesterGO[85395920](1." + std::to_string(uMinor) + ")");
        qCAnimTesterGO* const pLoaded = AnimTesterNew();
        ASSERT_TRUE(bBinary ? qISerializable::LoadContentFromBinaryStream(*pLoaded, oBinary) : AnimTesterLoad(*pLoaded, sOld))
            << sOld;
        qCAnimTesterGO const& d = oDefaults;
        qCAnimTesterGO const& l = *pLoaded;
        EXPECT_EQ(l.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(l.GetInitialRot(), qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
        EXPECT_STREQ(l.m_oGeometry.m_rrGeometry.m_sStreamId.m_sz, "Strip.qgeo");
        EXPECT_FALSE(l.m_bDrawSkeleton);
        EXPECT_FALSE(l.m_bDrawBindPose);
        EXPECT_TRUE(l.m_bDrawSkeletonAtTime);
        EXPECT_STREQ(l.m_rrAnimation.m_sStreamId.m_sz, "Bend.qanm");
        EXPECT_EQ(l.m_fSpeed, uMinor >= 1 ? 2.5f : d.m_fSpeed);
        EXPECT_EQ(l.m_fFixedTime, uMinor >= 1 ? 0.25f : d.m_fFixedTime);
        EXPECT_EQ(l.m_bFrozen, uMinor >= 2 ? true : d.m_bFrozen);
        EXPECT_EQ(l.m_bDrawMatrices, uMinor >= 3 ? true : d.m_bDrawMatrices);
        EXPECT_STREQ(l.m_asTwistBoneNames[0].m_sz, uMinor >= 4 ? "Mid" : "weapon");
        EXPECT_EQ(l.m_afTwistAngles[0], uMinor >= 4 ? 0.5f : 0.0f);
        EXPECT_STREQ(l.m_asTwistBoneNames[1].m_sz, uMinor >= 4 ? "Tip" : "gatling");
        EXPECT_EQ(l.m_afTwistAngles[1], uMinor >= 4 ? -0.25f : 0.0f);
        EXPECT_EQ(l.m_bDrawOnionSkin, uMinor >= 5 ? true : d.m_bDrawOnionSkin);
        EXPECT_EQ(l.m_bDrawPoseBox, uMinor >= 6 ? true : d.m_bDrawPoseBox);
        EXPECT_EQ(l.m_bDrawModelBox, uMinor >= 6 ? true : d.m_bDrawModelBox);
        EXPECT_EQ(l.m_bDrawGrownBox, uMinor >= 7 ? true : d.m_bDrawGrownBox);
        delete pLoaded;
    }

    // Data cut short fails.
    std::string const sCut = s.substr(0, s.find("s|=Tip"));
    qCAnimTesterGO* const pCut = AnimTesterNew();
    EXPECT_FALSE(AnimTesterLoad(*pCut, sCut));
    delete pCut;
}
