// The animation tester: registration, stored form by minor, the frozen pose
// with its clamp, the bone twist, the debug drawing and the curve export.
#include "Common/Game/qAnimTesterGO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qGoCptGeometry_testutil.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qStream.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Resource/qArchiveManager.h"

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

// Files this code did not write: every number and name its own value, and
// the nine switches given the bits of 1 to 9 over four files, so that any
// two fields swapped in the reader fail one of them.
TEST(qCAnimTesterGO, HandWrittenFilesFillEachField)
{
    for (unsigned int uBit = 0; uBit < 4; ++uBit)
    {
        SCOPED_TRACE(uBit);
        auto const Switch = [uBit](unsigned int a_uCode) { return ((a_uCode >> uBit) & 1u) != 0; };
        auto const Line = [&Switch](unsigned int a_uCode) { return std::string(Switch(a_uCode) ? "b|=1\n" : "b|=0\n"); };
        std::string const sFile =
            "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=9\n"
            "*Class0=qCAnimTesterGO[85395920](1.7)<[6034]\n*Class1=qCGameObject[6034](1.11)<[6033]\n"
            "*Class2=qIGameObject[6033](1.0)<[45427]\n*Class3=qIGameComposite[45427](1.0)<[45428]\n"
            "*Class4=qIGameAtom[45428](1.1)<[836570]\n*Class5=qISynchronizable[836570](1.1)<[1941868]\n"
            "*Class6=qISerializable[1941868](1.0)\n*Class7=qCGoCptGeometry[3862826](1.13)<[3845428]\n"
            "*Class8=qCGoComponent[3845428](1.3)<[45428]\n*Objects=0\nObject=C0\n{\n"
            // The game object at its defaults.
            "b|SyncAllowed=0\ns|=\ns|=\nb|=0\nb|=1\nb|=1\nb|=1\nu|=0\nu|=0\nb|=0\n"
            // Initial position and rotation.
            "f|=1.5\nf|=2.5\nf|=3.5\nf|=0\nf|=0.6\nf|=0\nf|=0.8\n"
            // The geometry at its defaults but for its model.
            "=C7\n{\nb|SyncAllowed=0\ns|=Models\ns|=Strip.qgeo\nf|=1\nf|=1\nf|=1\nb|=1\nb|=1\nb|=0\ns|=\nf|=0\nf|=0\n"
            "u|Vector.Length=0\nb|=1\nb|=0\nb|=1\n}\n" +
            Line(1) + Line(2) + Line(3) + "s|=Anims\ns|=Bend.qanm\nf|=2.5\nf|=0.75\n" + Line(4) + Line(5) +
            "s|=Mid\nf|=0.5\ns|=Tip\nf|=-0.25\n" + Line(6) + Line(7) + Line(8) + Line(9) + "}\n";
        qCAnimTesterGO* const p = AnimTesterNew();
        ASSERT_TRUE(AnimTesterLoad(*p, sFile)) << sFile;
        EXPECT_EQ(p->GetInitialPos(), qCVec3(1.5f, 2.5f, 3.5f));
        EXPECT_EQ(p->GetInitialRot(), qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
        EXPECT_STREQ(p->m_oGeometry.m_rrGeometry.m_sArchiveId.m_sz, "Models");
        EXPECT_STREQ(p->m_oGeometry.m_rrGeometry.m_sStreamId.m_sz, "Strip.qgeo");
        EXPECT_STREQ(p->m_rrAnimation.m_sArchiveId.m_sz, "Anims");
        EXPECT_STREQ(p->m_rrAnimation.m_sStreamId.m_sz, "Bend.qanm");
        EXPECT_EQ(p->m_fSpeed, 2.5f);
        EXPECT_EQ(p->m_fFixedTime, 0.75f);
        EXPECT_STREQ(p->m_asTwistBoneNames[0].m_sz, "Mid");
        EXPECT_EQ(p->m_afTwistAngles[0], 0.5f);
        EXPECT_STREQ(p->m_asTwistBoneNames[1].m_sz, "Tip");
        EXPECT_EQ(p->m_afTwistAngles[1], -0.25f);
        bool const abSwitches[] = {p->m_bDrawSkeleton, p->m_bDrawBindPose, p->m_bDrawSkeletonAtTime,
                                   p->m_bFrozen,       p->m_bDrawMatrices, p->m_bDrawOnionSkin,
                                   p->m_bDrawPoseBox,  p->m_bDrawModelBox, p->m_bDrawGrownBox};
        for (unsigned int u = 0; u < 9; ++u)
            EXPECT_EQ(abSwitches[u], Switch(u + 1)) << "switch " << u;
        delete p;
    }
}

namespace
{
// The skinned strip registered for real (its animated graphic built by the
// tester's geometry component) on a model a quarter turn about y at
// (10, 0, 0), with the strip's bend (Mid from 0 to 90 degrees about z over
// 1 s) built in memory as the held animation.
class AnimTesterPlay : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qCSkinnedStripFixture::WriteGeometry(m_oTree, "Models/Strip.qgeo"));
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        ASSERT_TRUE(qGeometryCptStartTree(m_oTree, {"Strip.qgeo"}));
        m_pTester = AnimTesterNew();
        m_pTester->SetGoName("Tester"_qs);
        m_pTester->SetInitialPos(qCVec3(10.0f, 0.0f, 0.0f));
        m_pTester->SetInitialRot(qCQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f));
        m_pTester->m_oGeometry.m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
        m_oLevel.AddGameObject(*m_pTester);
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
        m_oScene.GrabSceneGraph().ForceUpdateAllNodes();
        m_pGraphic = dynamic_cast<qCAnimGraphic3dObject*>(m_pTester->m_oGeometry.GetGraphic3dObject());
        ASSERT_NE(m_pGraphic, nullptr);
        m_pTester->m_rrAnimation.m_ptrResource = qCAnimation::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCAnimation>::MetaClass(), false),
            qCRscRequest::Default);
        qCAnimation& ro = *m_pTester->m_rrAnimation.m_ptrResource;
        for (unsigned int u = 0; u < 3; ++u)
        {
            qCAnimationTrack* const pTrack = ro._AddTrack(qCTStr<char>(qCSkinnedStripFixture::BoneName(u)));
            qCVec3 const v = qCSkinnedStripFixture::BindTranslation(u);
            pTrack->AddEndKey(0.0f, qCSkinnedStripFixture::ZTurn(0.0f, v), false);
            pTrack->AddEndKey(1.0f, qCSkinnedStripFixture::ZTurn(u == 1 ? 90.0f : 0.0f, v), false);
        }
        ro.m_fDuration = 1.0f;
    }
    void TearDown() override
    {
        if (m_pTester)
            m_pTester->m_rrAnimation.Unload();
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);           // the tester lets go of the graphic's pose first
        qGeometryCptStopTree();
    }
    // The tip's model-space position after one step at the given time.
    qCVec3 TipAfterStep(float a_fTime)
    {
        m_pTester->ApplySettingsToAnim();
        qSTime t;
        t.SetCurrent(a_fTime);
        m_pTester->StepRun(t);
        if (m_pTester->m_oWorldPose.m_vMatrices.GetLength() != 3)
            return qCVec3(1e9f, 1e9f, 1e9f);
        return m_pTester->m_oWorldPose.m_vMatrices[2].GetRow(3);
    }

    qCTestResourceTree m_oTree;
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    bool m_bIn = false;
    qCAnimGraphic3dObject* m_pGraphic = nullptr;        // the tester's geometry component's
    qCAnimTesterGO* m_pTester = nullptr;                // the level's
};

// Mid at (0, 1, 0) turned by the angle; the tip one unit along its y.
qCVec3 AnimTesterTip(float a_fRadians) { return qCVec3(-std::sin(a_fRadians), 1.0f + std::cos(a_fRadians), 0.0f); }
}   // namespace

TEST_F(AnimTesterPlay, FrozenTimeClampsAndTwistsTurnAboutZ)
{
    float const fQuarter = 3.14159265f / 2.0f;
    struct qSCase
    {
        char const* szWhat;
        float fFixedTime;
        char const* szTwistBone;
        float fTwist;
        float fExpected;                                 // Mid's angle about z
        int iTwistedId;
    };
    for (qSCase const c : {qSCase{"frozen at half", 0.5f, "weapon", 0.0f, fQuarter * 0.5f, -1},
                           qSCase{"past the end: the end", 5.0f, "weapon", 0.0f, fQuarter, -1},
                           qSCase{"before the start: 0", -1.0f, "weapon", 0.0f, 0.0f, -1},
                           qSCase{"not a number: 0", std::nanf(""), "weapon", 0.0f, 0.0f, -1},
                           qSCase{"twist on Mid", 0.0f, "Mid", 0.5f, 0.5f, 1},
                           qSCase{"twist added to the pose", 0.5f, "Mid", 0.5f, fQuarter * 0.5f + 0.5f, 1},
                           qSCase{"unknown twist bone", 0.5f, "weapon", 0.5f, fQuarter * 0.5f, -1},
                           qSCase{"empty twist bone", 0.5f, "", 0.5f, fQuarter * 0.5f, -1}})
    {
        SCOPED_TRACE(c.szWhat);
        m_pTester->m_bFrozen = true;
        m_pTester->m_fFixedTime = c.fFixedTime;
        m_pTester->m_asTwistBoneNames[0] = c.szTwistBone;
        m_pTester->m_afTwistAngles[0] = c.fTwist;
        m_pTester->m_aiTwistedBoneIds[0] = -1;
        qCVec3 const v = TipAfterStep(3.0f);
        qCVec3 const vExpected = AnimTesterTip(c.fExpected);
        EXPECT_NEAR(v.m_fX, vExpected.m_fX, 1e-4f);
        EXPECT_NEAR(v.m_fY, vExpected.m_fY, 1e-4f);
        EXPECT_NEAR(v.m_fZ, vExpected.m_fZ, 1e-4f);
        EXPECT_EQ(m_pTester->m_aiTwistedBoneIds[0], c.iTwistedId);
    }
    // Playing: the speed moves the time on from the step's delta.
    m_pTester->m_bFrozen = false;
    m_pTester->m_fFixedTime = 0.0f;
    m_pTester->m_afTwistAngles[0] = 0.0f;
    m_pTester->m_fSpeed = 0.5f;
    m_pTester->m_oBlendNode.SetAnimationTime(0.0f);
    qSTime t;
    t.SetCurrent(10.0f);
    t.SetCurrent(10.5f);                                 // a delta of 0.5 s at half speed: time 0.25
    m_pTester->ApplySettingsToAnim();
    m_pTester->UpdateAnim(t);                            // the scene's own time stands still here
    ASSERT_EQ(m_pTester->m_oWorldPose.m_vMatrices.GetLength(), 3u);
    EXPECT_NEAR(m_pTester->m_oWorldPose.m_vMatrices[2].GetRow(3).m_fX, AnimTesterTip(fQuarter * 0.25f).m_fX, 1e-4f);
}

// What the editor asks of the turned model: its world box, not turned
// again, and the list of its meshes.
TEST_F(AnimTesterPlay, EditorBoxAndMeshesAreTheGeometrys)
{
    m_pGraphic->UpdateWorldBounds(true);
    qCBox3 const oWorld = m_pGraphic->GetWorldBounds();
    ASSERT_TRUE(qIsBox3Valid(oWorld));
    qCOBox3 o;
    m_pTester->GetWorldOBox(o);
    EXPECT_EQ(o.m_m4Transform, qCMatrix4::Identity);
    EXPECT_EQ(o.m_b3Box, oWorld);
    qCGeometry const* const pGeometry = m_pTester->m_oGeometry.m_rrGeometry.GetResource();
    ASSERT_NE(pGeometry, nullptr);
    ASSERT_NE(pGeometry->m_vpMeshes.GetLength(), 0u);
    qCTVector<qCMesh*> const vpMeshes = m_pTester->UiGetMeshes();
    ASSERT_EQ(vpMeshes.GetLength(), pGeometry->m_vpMeshes.GetLength());
    for (unsigned int u = 0; u < vpMeshes.GetLength(); ++u)
        EXPECT_EQ(vpMeshes[u], pGeometry->m_vpMeshes[u].Get());
}

TEST_F(AnimTesterPlay, NothingPlaysWithoutAnAnimatedGraphicOrAnimation)
{
    m_pTester->m_oGeometry.m_bActive = false;
    TipAfterStep(0.5f);
    EXPECT_EQ(m_pTester->m_oWorldPose.m_vMatrices.GetLength(), 0u);
    m_pTester->m_oGeometry.m_bActive = true;
    m_pTester->m_rrAnimation.Unload();
    TipAfterStep(0.5f);
    EXPECT_EQ(m_pTester->m_oWorldPose.m_vMatrices.GetLength(), 0u);
}

TEST_F(AnimTesterPlay, CurveTextAndAnExportWithoutAChosenFile)
{
    qCAnimation& ro = *m_pTester->m_rrAnimation.m_ptrResource;
    ro.m_vTracks.SetLength(2, true);                     // Root and Mid
    ro.m_vTracks[0].m_vKeys[1].m_v3Translation = qCVec3(0.5f, -2.0f, 0.25f);
    qCTString<char> s;
    qCAnimTesterGO::BuildCurvesText(ro, s);
    EXPECT_STREQ(s.m_sz,
                 "Root\nTIME;0;1;\nRoot.tX;0;0.5;\nRoot.tY;0;-2;\nRoot.tZ;0;0.25;\nRoot.rX;0;0;\nRoot.rY;0;0;\nRoot.rZ;0;0;\n"
                 "Mid\nTIME;0;1;\nMid.tX;0;0;\nMid.tY;1;1;\nMid.tZ;0;0;\nMid.rX;0;0;\nMid.rY;0;0;\nMid.rZ;0;1.5708;\n");
    // The platform's chooser answers no file here: nothing is written.
    m_pTester->m_rrAnimation.m_sStreamId = "Anims/TesterExportProbe.qanm";
    std::filesystem::path const oProposed =
        std::filesystem::path(g_sArchiveManagerResourceRootDirectory.m_sz) / "TesterExportProbe.qanm_Export.csv";
    m_pTester->Ui_ExportAnimCurves();
    EXPECT_FALSE(std::filesystem::exists(oProposed));
}

// The whole bend exported to the chooser's answer: the file beside the
// reference "{0}_Export.csv" in testdata, byte for byte (line feeds only).
TEST_F(AnimTesterPlay, ExportWritesTheCurvesFileAtTheGivenPath)
{
    qCAnimation& ro = *m_pTester->m_rrAnimation.m_ptrResource;
    ro.m_vTracks[0].m_vKeys[1].m_v3Translation = qCVec3(0.5f, -2.0f, 0.25f);   // Root moves
    m_pTester->m_rrAnimation.m_sStreamId = "Anims/Strip/StripBend.qanm";
    qCTString<char> sName;
    m_pTester->BuildExportFileName(sName);
    EXPECT_STREQ(sName.m_sz, "StripBend.qanm_Export.csv");

    qCTestFolder oFolder;
    ASSERT_FALSE(oFolder.Path().empty());
    std::string const sPath = oFolder / sName.m_sz;
    std::string const sReference = qCTestFolder::Read(std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + sName.m_sz);
    ASSERT_FALSE(sReference.empty());
    qCTestFolder::Write(sPath, std::string(4 * sReference.size(), 'x'));   // a longer file is replaced whole
    EXPECT_TRUE(m_pTester->ExportAnimCurvesTo(qCTStr<char>(sPath.c_str())));
    EXPECT_EQ(qCTestFolder::Read(sPath), sReference);

    // Nothing to write, or nowhere to write it: false, and no file.
    std::string const sMissingFolder = oFolder / "missing/out.csv";
    EXPECT_FALSE(m_pTester->ExportAnimCurvesTo(qCTStr<char>(sMissingFolder.c_str())));
    EXPECT_FALSE(qCTestFolder::Exists(sMissingFolder));
    EXPECT_FALSE(m_pTester->ExportAnimCurvesTo(qCTStr<char>()));
    m_pTester->m_rrAnimation.Unload();
    std::string const sNoAnimation = oFolder / "none.csv";
    EXPECT_FALSE(m_pTester->ExportAnimCurvesTo(qCTStr<char>(sNoAnimation.c_str())));
    EXPECT_FALSE(qCTestFolder::Exists(sNoAnimation));
}

namespace
{
// One line per bone frame, arrow and path: the skeleton drawings stay readable.
class AnimTesterRecorder : public qCRecordingImRenderer
{
public:
    void DrawMatrix(qCMatrix4 const& a_m, float, float, qCImDrawOpt const&) const override
    {
        m_vDrawn.push_back({"Frame " + M(a_m), {}, {}});
    }
    void DrawArrow(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float, qCImDrawOpt const& a_o) const override
    {
        m_vDrawn.push_back({"Arrow " + V(a_vFrom) + " " + V(a_vTo) + " " + C(a_o.m_cColor), a_o, {}});
    }
    void DrawLine3d(qCTBuffer<qCVec3 const> const& a_av, qCImDrawOpt const& a_o) const override
    {
        std::string s = "Path " + std::to_string(a_av.GetLength());
        if (a_av.GetLength())
            s += " " + V(a_av[0]) + ".." + V(a_av[a_av.GetLength() - 1]);
        m_vDrawn.push_back({s + " " + C(a_o.m_cColor), a_o, {}});
    }
    using qCRecordingImRenderer::DrawLine3d;
};
}   // namespace

// Frozen at 0.5 s (Mid turned 45 degrees about z) on a model a quarter turn
// about y at (10, 0, 0): model point (x, y, z) is drawn at (z + 10, y, -x).
// The geometry box's largest half-extent is 1 and its centre (0, 1, 0).
TEST_F(AnimTesterPlay, DebugDrawingShowsPosesAndBoxesAtTheModelsPlace)
{
    qCTResourcePtr<qCGeometry> const pStrip = m_pGraphic->m_pGeometry;
    qCTResourcePtr<qCGeometry> const pGeometry = qCGeometry::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
        qCRscRequest::Default);
    pGeometry->m_oBox = qCBox3(qCVec3(-0.5f, 0.0f, -0.25f), qCVec3(0.5f, 2.0f, 0.25f));
    m_pGraphic->m_pGeometry = pGeometry;
    m_pGraphic->_RecomputeMaxDistanceBoneToVx();        // a box without meshes: no reach
    m_pTester->m_bFrozen = true;
    m_pTester->m_fFixedTime = 0.5f;
    TipAfterStep(3.0f);
    m_pGraphic->UpdateWorldBounds(true);

    std::string const sRows = " rows (0|0|-1)(0|1|0)(1|0|0)";
    std::string const sMidRows = " rows (0|0.70711|-0.70711)(0|0.70711|0.70711)(1|0|0)";
    // The skeleton's own drawing: the bind pose, white, where the skeleton is.
    std::string const sSkeleton =
        "LineWC (0|0|0) (0|0|0) w1 c(1 1 1 1) [WDT s1]\nFrame at (0|0|0)\nText \"Root\" (0|0|0) size 1 c(1 1 1 1)\n"
        "LineWC (0|0|0) (0|1|0) w1 c(1 1 1 1) [WDT s1]\nFrame at (0|1|0)\nText \"Mid\" (0|0.5|0) size 1 c(1 1 1 1)\n"
        "LineWC (0|1|0) (0|2|0) w1 c(1 1 1 1) [WDT s1]\nFrame at (0|2|0)\nText \"Tip\" (0|1.5|0) size 1 c(1 1 1 1)\n";
    std::string const sBindPose =
        "LineWC (10|0|0) (10|0|0) w1 c(0 0 1 1) [WDT s1]\nFrame at (10|0|0)" + sRows
        + "\nText \"Root\" (10|0|0) size 1 c(0 0 1 1)\nLineWC (10|0|0) (10|1|0) w1 c(0 0 1 1) [WDT s1]\nFrame at (10|1|0)" + sRows
        + "\nText \"Mid\" (10|0.5|0) size 1 c(0 0 1 1)\nLineWC (10|1|0) (10|2|0) w1 c(0 0 1 1) [WDT s1]\nFrame at (10|2|0)" + sRows
        + "\nText \"Tip\" (10|1.5|0) size 1 c(0 0 1 1)\n";
    // The model's local box: the pose box grown by the geometry box's
    // largest edge (2), moved by its centre.
    std::string const sModelBox = "AABox (8|-1|-2) (12|4.7071|2.7071) c(0.5 0.5 0.5 1) [WDT s1]\n";
    std::string const sPoseBox = "OBox (-0.70711|0|0) (0|1.7071|0) at (10|0|0)" + sRows + " c(1 1 0 1) [WDT s1]\n";
    std::string const sGrownBox = "OBox (-1.7071|0|-1) (1|3.7071|1) at (10|0|0)" + sRows + " c(1 0 0 1) [WDT s1]\n";
    // A posed skeleton: Mid turned 45 degrees, so the tip at (-0.707, 1.707, 0) in the model.
    auto const Posed = [&](std::string const& c)
    {
        return "Arrow (10|0|0) (10|0|0) c(" + c + ")\nFrame at (10|0|0)" + sRows + "\nText \"Root\" (10|0|0) size 1 c(" + c
               + ")\nArrow (10|0|0) (10|1|0) c(" + c + ")\nFrame at (10|1|0)" + sMidRows + "\nText \"Mid\" (10|0.5|0) size 1 c(" + c
               + ")\nArrow (10|1|0) (10|1.7071|0.70711) c(" + c + ")\nFrame at (10|1.7071|0.70711)" + sMidRows
               + "\nText \"Tip\" (10|1.3536|0.35355) size 1 c(" + c + ")\n";
    };
    std::string const sAtTime = Posed("1 0 0 1");
    std::string const sMatrices = Posed("1 1 0 1");
    // 0 to 1 s every 0.1 s: the tip sweeps from straight up to a quarter turn.
    std::string const sOnion = "Path 11 (10|0|0)..(10|0|0) c(1 0 1 1)\nPath 11 (10|1|0)..(10|1|0) c(1 0 1 1)\n"
                               "Path 11 (10|2|0)..(10|1|1) c(1 0 1 1)\n";

    qCAnimTesterGO& r = *m_pTester;
    auto const Draw = [&]
    {
        AnimTesterRecorder oRenderer;
        r.DebugDraw(oRenderer, qCDebugDrawInfo());
        return oRenderer.Log();
    };
    // The defaults draw the skeleton and the bind pose only.
    EXPECT_EQ(Draw(), sSkeleton + sBindPose);

    struct qSSwitch
    {
        bool qCAnimTesterGO::*pbSwitch;
        std::string const* psSection;
    };
    qSSwitch const aoSwitches[] = {{&qCAnimTesterGO::m_bDrawSkeleton, &sSkeleton},
                                   {&qCAnimTesterGO::m_bDrawBindPose, &sBindPose},
                                   {&qCAnimTesterGO::m_bDrawModelBox, &sModelBox},
                                   {&qCAnimTesterGO::m_bDrawPoseBox, &sPoseBox},
                                   {&qCAnimTesterGO::m_bDrawGrownBox, &sGrownBox},
                                   {&qCAnimTesterGO::m_bDrawSkeletonAtTime, &sAtTime},
                                   {&qCAnimTesterGO::m_bDrawMatrices, &sMatrices},
                                   {&qCAnimTesterGO::m_bDrawOnionSkin, &sOnion}};
    auto const AllBut = [&](std::string const* a_psLeftOut)
    {
        std::string s;
        for (qSSwitch const& o : aoSwitches)
            s += o.psSection == a_psLeftOut ? "" : *o.psSection;
        return s;
    };
    for (qSSwitch const& o : aoSwitches)
        r.*o.pbSwitch = true;
    EXPECT_EQ(Draw(), AllBut(nullptr));
    // Each switch takes its own drawing away, and only that.
    for (qSSwitch const& o : aoSwitches)
    {
        r.*o.pbSwitch = false;
        EXPECT_EQ(Draw(), AllBut(o.psSection)) << *o.psSection;
        r.*o.pbSwitch = true;
    }
    // Without the geometry resource there is no box to grow by.
    m_pGraphic->m_pGeometry = qCTResourcePtr<qCGeometry>();
    EXPECT_EQ(Draw(), AllBut(&sGrownBox));
    m_pGraphic->m_pGeometry = pGeometry;
    // Without an animation: the skeleton, the bind pose and the model's box.
    qCTResourcePtr<qCAnimation> const pAnimation = r.m_rrAnimation.m_ptrResource;
    r.m_rrAnimation.Unload();
    EXPECT_EQ(Draw(), sSkeleton + sBindPose + sModelBox);
    r.m_rrAnimation.m_ptrResource = pAnimation;
    // An inactive geometry draws nothing.
    r.m_oGeometry.m_bActive = false;
    EXPECT_EQ(Draw(), "");
    r.m_oGeometry.m_bActive = true;
    m_pGraphic->m_pGeometry = pStrip;
}
