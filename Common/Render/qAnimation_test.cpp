// Animation tracks and animations: sampling and its wrap, key editing, both
// stored forms read back (16-bit keys within half a code), refused track data,
// copying and appending.
#include "Common/Render/qAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <limits>
#include <string>
#include <vector>

#include "Common/Render/qSkeleton.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
qCAnimKeyTr _qAnimKey(float a_fX, float a_fY = 0.0f, float a_fZ = 0.0f)
{
    qCAnimKeyTr o;
    o.m_v3Translation = qCVec3(a_fX, a_fY, a_fZ);
    return o;
}

// A quarter turn about z by a_fTurns quarters.
qCAnimKeyTr _qAnimTurnKey(float a_fTurns, float a_fX)
{
    qCAnimKeyTr o = _qAnimKey(a_fX);
    float const fHalf = a_fTurns * 3.14159265f * 0.25f;
    o.m_qRotation = qCQuaternion(0.0f, 0.0f, std::sin(fHalf), std::cos(fHalf));
    return o;
}

void _qAnimFill(qCAnimationTrack& a_ro, std::vector<float> const& a_vfTimes)
{
    for (unsigned int u = 0; u < a_vfTimes.size(); ++u)
        a_ro.AddEndKey(a_vfTimes[u], _qAnimKey(float(u) * 10.0f), false);
}
}  // namespace

TEST(qCAnimationTrack, SamplingClampsInterpolatesAndWrapsLoopingTimes)
{
    struct qSCase
    {
        char const* szWhat;
        std::vector<float> vfTimes;
        float fTime;
        bool bLoop;
        float fExpectedX;   // key u has x = 10 u
    };
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    qSCase const aCases[] = {
        {"before the first time", {0, 1, 2}, -1.0f, false, 0.0f},
        {"halfway", {0, 1, 2}, 1.5f, false, 15.0f},
        {"past the end, clamped", {0, 1, 2}, 9.0f, false, 20.0f},
        {"looping 4 lands on the end", {0, 1, 2}, 4.0f, true, 20.0f},
        {"looping 4.5 lands at 0.5", {0, 1, 2}, 4.5f, true, 5.0f},
        {"last time 0: first key", {0, 0}, 0.5f, true, 0.0f},
        {"one key", {3}, 7.0f, true, 0.0f},
        {"equal times: the later key", {0, 1, 1, 2}, 1.0f, false, 20.0f},
        {"NaN time counts as 0", {0, 1, 2}, fNaN, true, 0.0f},
        {"a huge looping time ends", {0, 1, 2}, 1e9f, true, 20.0f},   // 1e9 is a multiple of 2
        {"infinite looping time", {0, 1, 2}, std::numeric_limits<float>::infinity(), true, 20.0f},
        {"past 16 periods, closed form", {0, 1, 2}, 40.5f, true, 5.0f},
    };
    for (qSCase const& r : aCases)
    {
        qCAnimationTrack o;
        _qAnimFill(o, r.vfTimes);
        qCAnimKeyTr oKey = _qAnimKey(-99.0f);
        ASSERT_TRUE(o.ComputeValueAtTime(r.fTime, oKey, r.bLoop)) << r.szWhat;
        EXPECT_NEAR(oKey.m_v3Translation.m_fX, r.fExpectedX, 1e-4f) << r.szWhat;
    }
    qCAnimationTrack oEmpty;
    qCAnimKeyTr oKey = _qAnimKey(-99.0f);
    EXPECT_FALSE(oEmpty.ComputeValueAtTime(1.0f, oKey, true));
    EXPECT_EQ(oKey.m_v3Translation.m_fX, -99.0f);   // untouched

    // Rotations are slerped: half of a quarter turn is an eighth.
    qCAnimationTrack oTurn;
    oTurn.AddEndKey(0.0f, _qAnimTurnKey(0.0f, 0.0f), false);
    oTurn.AddEndKey(1.0f, _qAnimTurnKey(1.0f, 0.0f), false);
    ASSERT_TRUE(oTurn.ComputeValueAtTime(0.5f, oKey, false));
    EXPECT_NEAR(oKey.m_qRotation.m_fZ, std::sin(3.14159265f / 8.0f), 1e-5f);

    // The wrap: bit-identical to subtraction up to 16 periods, (0, T] after.
    EXPECT_EQ(qAnimWrapTime(4.0f, 2.0f), 2.0f);
    EXPECT_EQ(qAnimWrapTime(2.05f + 2.0f * 15.0f, 2.0f), [] { float f = 32.05f; while (f > 2.0f) f -= 2.0f; return f; }());
    float const fFar = qAnimWrapTime(1e30f, 1.0f);
    EXPECT_GT(fFar, 0.0f);
    EXPECT_LE(fFar, 1.0f);
}

TEST(qCAnimationTrack, TimeModulo)
{
    qCAnimationTrack o;
    EXPECT_EQ(o.TimeModulo(3.0f, true), 0.0f);   // no keys
    _qAnimFill(o, {0, 1, 2});
    struct
    {
        float fTime;
        bool bLoop;
        float fExpected;
    } const aCases[] = {{5.0f, true, 1.0f},  {-0.5f, true, 1.5f}, {4.0f, true, 2.0f}, {5.0f, false, 2.0f},
                        {-1.0f, false, 0.0f}, {1.25f, false, 1.25f}, {std::numeric_limits<float>::quiet_NaN(), true, 0.0f}};
    for (auto const& c : aCases)
        EXPECT_EQ(o.TimeModulo(c.fTime, c.bLoop), c.fExpected) << c.fTime << ' ' << c.bLoop;
    float const fFar = o.TimeModulo(1e20f, true);   // ends, inside the clip
    EXPECT_GT(fFar, 0.0f);
    EXPECT_LE(fFar, 2.0f);
}

TEST(qCAnimationTrack, KeyEditing)
{
    qCAnimationTrack o;
    o.AddEndKey(0.0f, _qAnimKey(1), true);
    o.AddEndKey(1.0f, _qAnimKey(1), true);   // same key: moves the last time
    o.AddEndKey(2.0f, _qAnimKey(1), true);
    ASSERT_EQ(o.GetKeyCount(), 1u);
    EXPECT_EQ(o.GetDuration(), 2.0f);
    o.AddEndKey(3.0f, _qAnimKey(1), false);
    EXPECT_EQ(o.GetKeyCount(), 2u);

    o.ClearKeys();
    _qAnimFill(o, {0, 1, 2});
    o.SetOrInsertKey(1.05f, _qAnimKey(7), 0.1f);   // within tolerance of 1: replaces, time kept
    o.SetOrInsertKey(1.5f, _qAnimKey(8), 0.1f);    // inserted before 2
    o.SetOrInsertKey(5.0f, _qAnimKey(9), 0.1f);    // after the end: appended
    std::vector<float> vfTimes, vfX;
    for (unsigned int u = 0; u < o.GetKeyCount(); ++u)
    {
        vfTimes.push_back(o.m_vfTimes[u]);
        vfX.push_back(o.m_vKeys[u].m_v3Translation.m_fX);
    }
    EXPECT_EQ(vfTimes, (std::vector<float>{0, 1, 1.5f, 2, 5}));
    EXPECT_EQ(vfX, (std::vector<float>{0, 7, 8, 20, 9}));

    EXPECT_TRUE(o.DeleteKey(1.45f, 0.1f));
    EXPECT_FALSE(o.DeleteKey(3.0f, 0.1f));
    EXPECT_EQ(o.GetKeyCount(), 4u);
    EXPECT_EQ(o.m_vfTimes[2], 2.0f);

    qCBox3 oBox(qCVec3(-5.0f), qCVec3(-4.0f));
    qCAnimationTrack().ComputeBounding(oBox);
    EXPECT_EQ(oBox, qCBox3(qCVec3(-5.0f), qCVec3(-4.0f)));
    o.ComputeBounding(oBox);
    EXPECT_EQ(oBox, qCBox3(qCVec3(0.0f), qCVec3(20.0f, 0.0f, 0.0f)));
}

namespace
{
void _qAnimBuild(qCAnimation& a_ro, qSAnimationKeyFormat::EType a_eFormat)
{
    qCAnimationTrack& rRoot = *a_ro._AddTrack(qCTStr<char>("Rig:Root"));
    qCAnimationTrack& rArm = *a_ro._AddTrack(qCTStr<char>("Arm"));
    for (unsigned int u = 0; u < 5; ++u)
    {
        rRoot.AddEndKey(0.25f * float(u), _qAnimTurnKey(0.3f * float(u), float(u) * 0.5f - 1.0f), false);
        rArm.AddEndKey(0.25f * float(u), _qAnimTurnKey(-0.7f * float(u), 2.0f), false);
    }
    rArm.m_vKeys[1].m_qRotation = qCQuaternion::Identity;   // no axis: (0, 0, 1), angle 0
    a_ro._AddTrack(qCTStr<char>("Empty"));
    a_ro.m_fDuration = 1.0f;
    a_ro.m_sSourcePath = "anims/wave.anm"_qs;
    a_ro.m_oBox = qCBox3(qCVec3(-1.0f), qCVec3(2.0f));
    a_ro.SetSerializationFormat(a_eFormat);
}
}  // namespace

TEST(qCAnimation, BothKeyFormatsReadBackInTextAndBinary)
{
    for (qSAnimationKeyFormat::EType eFormat : {qSAnimationKeyFormat::Plain, qSAnimationKeyFormat::F2A2})
        for (bool bBinary : {false, true})
        {
            std::string const sWhat = std::string(qSAnimationKeyFormat::GetName(eFormat)) + (bBinary ? " binary" : " text");
            qCAnimation oSaved;
            _qAnimBuild(oSaved, eFormat);
            qCAnimation oLoaded;
            bool bOk = false;
            if (bBinary)
                ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oSaved, &bOk), oLoaded)) << sWhat;
            else
                ASSERT_TRUE(qTestLoadText(qTestSaveText(oSaved, &bOk), oLoaded)) << sWhat;
            ASSERT_TRUE(bOk);
            EXPECT_STREQ(oLoaded.m_sSourcePath.m_sz, "anims/wave.anm");
            EXPECT_EQ(oLoaded.m_fDuration, 1.0f);
            EXPECT_EQ(oLoaded.m_oBox, oSaved.m_oBox);
            ASSERT_EQ(oLoaded.m_vTracks.GetLength(), 3u) << sWhat;
            EXPECT_EQ(oLoaded.m_vTracks[2].GetKeyCount(), 0u);
            // 65,534 codes over each range: half a code is range / 131,068.
            float const fTimeTol = eFormat == qSAnimationKeyFormat::Plain ? 0.0f : 1.0f / 131068.0f * 1.01f;
            float const fTrTol = eFormat == qSAnimationKeyFormat::Plain ? 0.0f : 2.0f / 131068.0f * 1.01f;
            float const fRotTol = eFormat == qSAnimationKeyFormat::Plain ? 0.0f : 2e-4f;
            for (unsigned int t = 0; t < 2; ++t)
            {
                qCAnimationTrack const& rA = oSaved.m_vTracks[t];
                qCAnimationTrack const& rB = oLoaded.m_vTracks[t];
                EXPECT_EQ(rB.m_sName, rA.m_sName);
                EXPECT_EQ(rB.m_uKeyFormat, unsigned(eFormat));
                ASSERT_EQ(rB.GetKeyCount(), rA.GetKeyCount());
                for (unsigned int k = 0; k < rA.GetKeyCount(); ++k)
                {
                    EXPECT_NEAR(rB.m_vfTimes[k], rA.m_vfTimes[k], fTimeTol) << sWhat;
                    EXPECT_NEAR(rB.m_vKeys[k].m_v3Translation.m_fX, rA.m_vKeys[k].m_v3Translation.m_fX, fTrTol) << sWhat;
                    qCQuaternion const& qA = rA.m_vKeys[k].m_qRotation;
                    qCQuaternion const& qB = rB.m_vKeys[k].m_qRotation;
                    float const fSign = qA.m_fW * qB.m_fW + qA.m_fZ * qB.m_fZ < 0.0f ? -1.0f : 1.0f;
                    EXPECT_NEAR(qB.m_fZ * fSign, qA.m_fZ, fRotTol) << sWhat << " key " << k;
                    EXPECT_NEAR(qB.m_fW * fSign, qA.m_fW, fRotTol) << sWhat << " key " << k;
                }
            }
            // Saving what was read gives the same bytes again.
            qCAnimation oAgain;
            if (bBinary)
            {
                std::vector<unsigned char> const v1 = qTestSaveBinary(oLoaded);
                ASSERT_TRUE(qTestLoadBinary(v1, oAgain));
                EXPECT_EQ(qTestSaveBinary(oAgain), v1) << sWhat;
            }
            else
            {
                std::string const s1 = qTestSaveText(oLoaded);
                ASSERT_TRUE(qTestLoadText(s1, oAgain));
                EXPECT_EQ(qTestSaveText(oAgain), s1) << sWhat;
            }
        }
}

TEST(qCAnimationTrack, TheSixteenBitCodecEdges)
{
    qCVec3 vAxis;
    float fAngle = 1.0f;
    qCF2A2AnimKeyQuantizer::ToAxisAngle(qCQuaternion::Identity, vAxis, fAngle);
    EXPECT_EQ(vAxis, qCVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(fAngle, 0.0f);
    // Three quarter turns come out as minus one quarter.
    qCF2A2AnimKeyQuantizer::ToAxisAngle(_qAnimTurnKey(3.0f, 0.0f).m_qRotation, vAxis, fAngle);
    EXPECT_NEAR(fAngle, -3.14159265f / 2.0f, 1e-5f);

    // A single key: time range [0, 0], every time decodes to 0.
    qCAnimKeyTr const oKey = _qAnimTurnKey(1.0f, 3.0f);
    qCF2A2AnimKeyQuantizer oCodec;
    oCodec.Setup(0.0f, qCTBuffer<qCAnimKeyTr const>(&oKey, 1));
    EXPECT_EQ(oCodec.m_oTime.GetStep(), 0.0f);
    EXPECT_EQ(oCodec.m_oTime.GetTopQuantum(), 0xFFFEu);
    qSF2A2AnimKey oRecord;
    oCodec.Quantize(5.0f, oKey, oRecord);
    float fTime = -1.0f;
    qCAnimKeyTr oBack;
    oRecord.m_auCodes[0] = 1234;
    oCodec.Dequantize(oRecord, fTime, oBack);
    EXPECT_EQ(fTime, 0.0f);
    EXPECT_NEAR(oBack.m_v3Translation.m_fX, 3.0f, 1e-6f);
    EXPECT_NEAR(oBack.m_qRotation.m_fZ, oKey.m_qRotation.m_fZ, 1e-5f);
}

TEST(qCAnimationTrack, UnsoundStoredTracksAreRefused)
{
    // A time that is not finite has no text form: the text save fails already.
    struct qSCase
    {
        char const* szWhat;
        void (*pBreak)(qCAnimationTrack&);
        bool bTextSaves;
    };
    qSCase const aCases[] = {
        {"more times than keys", [](qCAnimationTrack& r) { r.m_vfTimes.AddParam(9.0f); }, true},
        {"decreasing times", [](qCAnimationTrack& r) { r.m_vfTimes[1] = -1.0f; }, true},
        {"NaN time", [](qCAnimationTrack& r) { r.m_vfTimes[1] = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"infinite time", [](qCAnimationTrack& r) { r.m_vfTimes[2] = std::numeric_limits<float>::infinity(); }, false},
    };
    for (qSCase const& r : aCases)
    {
        qCAnimationTrack oSaved;
        _qAnimFill(oSaved, {0, 1, 2});
        r.pBreak(oSaved);
        qCAnimationTrack oText, oBinary;
        bool bTextSaved = false;
        std::string const sText = qTestSaveText(oSaved, &bTextSaved);
        EXPECT_EQ(bTextSaved, r.bTextSaves) << r.szWhat;
        EXPECT_FALSE(qTestLoadText(sText, oText)) << r.szWhat;
        EXPECT_FALSE(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary)) << r.szWhat;
    }

    // A 16-bit track whose count promises more keys than its block holds, or
    // more than a million: refused.
    qCAnimationTrack oSaved;
    _qAnimFill(oSaved, {0, 1, 2});
    oSaved.m_uKeyFormat = qSAnimationKeyFormat::F2A2;
    std::string const sText = qTestSaveText(oSaved);
    for (char const* szCount : {"4", "1000001", "4294967295"})
    {
        std::string sBad = sText;
        std::size_t const uAt = sBad.find("\nu|=3\n");   // the key count
        ASSERT_NE(uAt, std::string::npos) << sText;
        sBad.replace(uAt + 4, 1, szCount);
        qCAnimationTrack oLoaded;
        _qAnimFill(oLoaded, {0, 5});
        EXPECT_FALSE(qTestLoadText(sBad, oLoaded)) << szCount;
    }
}

TEST(qCAnimation, CopyAppendAndLookUp)
{
    qCAnimation oA;
    _qAnimBuild(oA, qSAnimationKeyFormat::F2A2);
    EXPECT_EQ(oA.FindTrackIndex(qCTStr<char>("Root")), 0xFFFFFFFFu);
    EXPECT_EQ(oA.FindTrackIndexIgnoreNameSpace(qCTStr<char>("Other:Root")), 0u);
    EXPECT_EQ(oA.FindTrackByName(qCTStr<char>("Arm")), &oA.m_vTracks[1]);
    EXPECT_EQ(oA.FindTrackByNameIgnoreNameSpace(qCTStr<char>("Leg")), nullptr);
    qCTString<char> sInfo;
    oA.DumpInfo(sInfo);
    EXPECT_STREQ(sInfo.m_sz, "3Tr x 1s");

    qCAnimation oCopy;
    oCopy.m_fDuration = 7.0f;
    oCopy.CopyFrom(oA);
    ASSERT_EQ(oCopy.m_vTracks.GetLength(), 3u);
    EXPECT_EQ(oCopy.m_fDuration, 1.0f);   // the longest track
    EXPECT_EQ(oCopy.m_vTracks[0].m_uKeyFormat, unsigned(qSAnimationKeyFormat::Plain));
    EXPECT_EQ(oCopy.m_vTracks[1].m_vKeys[4], oA.m_vTracks[1].m_vKeys[4]);
    EXPECT_STREQ(oCopy.m_sSourcePath.m_sz, "anims/wave.anm");

    qCAnimation oTail;
    qCAnimationTrack& rTail = *oTail._AddTrack(qCTStr<char>("Other:Root"));
    rTail.AddEndKey(0.0f, _qAnimKey(100.0f), false);   // would repeat the end: skipped
    rTail.AddEndKey(0.5f, _qAnimKey(101.0f), false);
    oTail._AddTrack(qCTStr<char>("Tail"))->AddEndKey(0.5f, _qAnimKey(5.0f), false);
    oTail.m_fDuration = 0.5f;
    oTail.m_oBox = qCBox3(qCVec3(4.0f), qCVec3(5.0f));
    oCopy.AppendAnimation(oTail);
    EXPECT_EQ(oCopy.m_fDuration, 1.5f);
    EXPECT_EQ(oCopy.m_oBox, qCBox3(qCVec3(-1.0f), qCVec3(5.0f)));
    qCAnimationTrack const& rRoot = oCopy.m_vTracks[0];
    ASSERT_EQ(rRoot.GetKeyCount(), 6u);
    EXPECT_EQ(rRoot.m_vfTimes[5], 1.5f);
    EXPECT_EQ(rRoot.m_vKeys[5].m_v3Translation.m_fX, 101.0f);
    EXPECT_EQ(oCopy.m_vTracks.GetLength(), 3u);   // no track for "Tail"

    // The root track is the one named after the skeleton's first root bone.
    qCSkeleton oSkeleton;
    oSkeleton._AddBone(qCTStr<char>("Hand"))->m_uParent = 1;
    oSkeleton._AddBone(qCTStr<char>("Arm"));
    oSkeleton.EndModification();
    qCMatrix4 m;
    ASSERT_TRUE(oA.ComputeRootTrackBaseMatrix(oSkeleton, m));
    EXPECT_EQ(m.GetTranslation(), qCVec3(2.0f, 0.0f, 0.0f));
    oSkeleton.m_vBones[1].m_sName = "Nothing"_qs;
    EXPECT_FALSE(oA.ComputeRootTrackBaseMatrix(oSkeleton, m));
}

TEST(qCAnimationTrack, RemoveConstantKeysKeepsEndsAndChangingKeys)
{
    struct
    {
        char const* szWhat;
        float fPosition, fAngle;
        std::vector<float> vfExpectedTimes;
    } const aCases[] = {
        {"both tolerances 0: nothing", 0.0f, 0.0f, {0, 1, 2, 3, 4}},
        {"(0, 0.01): key 1 turns under 0.01 rad, key 3 moves", 0.0f, 0.01f, {0, 2, 3, 4}},
        {"(0.5, 0.01): key 3 moved by 0.1 too", 0.5f, 0.01f, {0, 4}},
        {"(0.5, 0): rotations must be equal", 0.5f, 0.0f, {0, 1, 2, 4}},
    };
    for (auto const& c : aCases)
    {
        qCAnimationTrack o;
        for (unsigned int u = 0; u < 5; ++u)
            o.AddEndKey(float(u), _qAnimKey(1.0f), false);
        o.m_vKeys[1] = _qAnimTurnKey(0.004f, 1.0f);   // about 0.006 rad
        o.m_vKeys[3].m_v3Translation.m_fX = 1.1f;
        qCAnimationUtils::RemoveConstantKeys(o, c.fPosition, c.fAngle);
        EXPECT_EQ(std::vector<float>(o.m_vfTimes.GetData(), o.m_vfTimes.GetData() + o.m_vfTimes.GetLength()),
                  c.vfExpectedTimes)
            << c.szWhat;
        EXPECT_EQ(o.m_vKeys.GetLength(), o.m_vfTimes.GetLength()) << c.szWhat;
    }
}

TEST(qCAnimation, RegisteredClasses)
{
    struct
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        qCVersion oVersion;
        qIMetaClass const* pSuper;
    } const aCases[] = {
        {qCTRegisterClass<qCBone>::MetaClass(), 5652, qCVersion::Null, qCTRegisterClass<qISerializable>::MetaClass()},
        {qCTRegisterClass<qCSkeleton>::MetaClass(), 5655, qMakeClassVersion(1, 1), qCTRegisterClass<qIResource>::MetaClass()},
        {qCTRegisterClass<qCAnimationTrack>::MetaClass(), 5624, qMakeClassVersion(1, 2),
         qCTRegisterClass<qISerializable>::MetaClass()},
        {qCTRegisterClass<qCAnimation>::MetaClass(), 5533, qMakeClassVersion(1, 1), qCTRegisterClass<qIResource>::MetaClass()},
    };
    for (auto const& c : aCases)
    {
        ASSERT_NE(c.pClass, nullptr) << c.uId;
        EXPECT_EQ(c.pClass->GetSuperClass(), c.pSuper) << c.uId;
        if (!(c.oVersion == qCVersion::Null))
        {
            EXPECT_EQ(c.pClass->GetVersion(), c.oVersion) << c.uId;
        }
    }
    EXPECT_EQ(qCBone::c_uClassId, 5652u);
    EXPECT_EQ(qCSkeleton::c_uClassId, 5655u);
    EXPECT_EQ(qCAnimationTrack::c_uClassId, 5624u);
    EXPECT_EQ(qCAnimation::c_uClassId, 5533u);
    static_assert(!std::is_copy_constructible_v<qCSkeleton> && !std::is_copy_constructible_v<qCAnimation>);
}
