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

#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Render/qAnimationProcessor.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Only the translation is set; the rotation stays at the quaternion's default, so tests built on
// this helper can tell keys apart by x alone.
qCAnimKeyTr _qAnimKey(float a_fX, float a_fY = 0.0f, float a_fZ = 0.0f)
{
    qCAnimKeyTr o;
    o.m_v3Translation = qCVec3(a_fX, a_fY, a_fZ);
    return o;
}

// A quarter turn about z by a_fTurns quarters.
qCAnimKeyTr _qAnimTurnKey(float a_fTurns, float a_fX)
{
    // A quaternion stores the half angle, and half of a quarter turn is pi / 4, hence the factor
    // 0.25. Three quarters give a half angle of 3 pi / 4 and so a negative w, which the angle
    // folding and the sign handling in later tests rely on.
    qCAnimKeyTr o = _qAnimKey(a_fX);
    float const fHalf = a_fTurns * 3.14159265f * 0.25f;
    o.m_qRotation = qCQuaternion(0.0f, 0.0f, std::sin(fHalf), std::cos(fHalf));
    return o;
}

// Merging is off, so each time gets a key of its own even when times repeat. That keeps key u at x
// = 10 u, the rule by which the expected values below are worked out.
void _qAnimFill(qCAnimationTrack& a_ro, std::vector<float> const& a_vfTimes)
{
    for (unsigned int u = 0; u < a_vfTimes.size(); ++u)
        a_ro.AddEndKey(a_vfTimes[u], _qAnimKey(float(u) * 10.0f), false);
}
}  // namespace

// Each row builds a fresh track and samples it once; the empty track, slerp and the bare wrap
// function follow, since they don't fit the table.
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
    // At 1.5 the sample lies midway between x = 10 and x = 20, giving 15. Looping 4.5 loses two
    // periods of 2 and becomes 0.5, hence x = 5. Looping 4 loses only one, because 2 is not past
    // the end, so it shows the last key and not the first.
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
        // No row expects -99, so a call that returned true without writing the key would fail the
        // comparison.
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
    // At half time the angle is pi / 4, so z is sin(pi / 8), about 0.383. Averaging the two z
    // values without renormalising would give about 0.354 and miss the tolerance.
    oTurn.AddEndKey(0.0f, _qAnimTurnKey(0.0f, 0.0f), false);
    oTurn.AddEndKey(1.0f, _qAnimTurnKey(1.0f, 0.0f), false);
    ASSERT_TRUE(oTurn.ComputeValueAtTime(0.5f, oKey, false));
    EXPECT_NEAR(oKey.m_qRotation.m_fZ, std::sin(3.14159265f / 8.0f), 1e-5f);

    // The wrap: bit-identical to subtraction up to 16 periods, (0, T] after.
    EXPECT_EQ(qAnimWrapTime(4.0f, 2.0f), 2.0f);
    // The lambda is the plain subtraction loop used as reference. 32.05 is just over 16 periods of
    // 2, so it subtracts sixteen times and ends near 0.05; the comparison is exact, without
    // tolerance.
    EXPECT_EQ(qAnimWrapTime(2.05f + 2.0f * 15.0f, 2.0f), [] { float f = 32.05f; while (f > 2.0f) f -= 2.0f; return f; }());
    // At 1e30 subtracting 1 leaves a float unchanged, so a subtraction loop would never end. No
    // meaningful phase is left at that size, which is why only the range (0, T] is asserted.
    float const fFar = qAnimWrapTime(1e30f, 1.0f);
    EXPECT_GT(fFar, 0.0f);
    EXPECT_LE(fFar, 1.0f);
}

// Unlike the table for sampling, this one also loops a negative time: -0.5 with a duration of 2
// becomes 1.5. Exact multiples stay at the end, so 4 gives 2 and not 0.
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
    // Neighbouring floats near 1e20 are trillions apart, far more than one period, so the test can
    // ask only that the call returns and lands inside the clip.
    float const fFar = o.TimeModulo(1e20f, true);   // ends, inside the clip
    EXPECT_GT(fFar, 0.0f);
    EXPECT_LE(fFar, 2.0f);
}

// The steps build on one another: the expected keys at each stage depend on the edits before it,
// so inserting or reordering a step changes the later expectations.
TEST(qCAnimationTrack, KeyEditing)
{
    qCAnimationTrack o;
    // With merging on, an equal key adds nothing and only carries the end forward: the single
    // key's time goes from 0 to 1 to 2, which is why the duration is 2 with one key.
    o.AddEndKey(0.0f, _qAnimKey(1), true);
    o.AddEndKey(1.0f, _qAnimKey(1), true);   // same key: moves the last time
    o.AddEndKey(2.0f, _qAnimKey(1), true);
    ASSERT_EQ(o.GetKeyCount(), 1u);
    EXPECT_EQ(o.GetDuration(), 2.0f);
    // The same key without merging is appended, so equal neighbours are allowed in a track.
    o.AddEndKey(3.0f, _qAnimKey(1), false);
    EXPECT_EQ(o.GetKeyCount(), 2u);

    o.ClearKeys();
    _qAnimFill(o, {0, 1, 2});
    // The tolerance decides between replacing and inserting. 1.05 is 0.05 from the key at 1 and
    // replaces it, while 1.5 is 0.5 away from both neighbours and becomes a new key.
    o.SetOrInsertKey(1.05f, _qAnimKey(7), 0.1f);   // within tolerance of 1: replaces, time kept
    o.SetOrInsertKey(1.5f, _qAnimKey(8), 0.1f);    // inserted before 2
    o.SetOrInsertKey(5.0f, _qAnimKey(9), 0.1f);    // after the end: appended
    // Times and keys live in two parallel vectors. Both are compared in full, so an edit that
    // shifted one and not the other would show up.
    std::vector<float> vfTimes, vfX;
    for (unsigned int u = 0; u < o.GetKeyCount(); ++u)
    {
        vfTimes.push_back(o.m_vfTimes[u]);
        vfX.push_back(o.m_vKeys[u].m_v3Translation.m_fX);
    }
    EXPECT_EQ(vfTimes, (std::vector<float>{0, 1, 1.5f, 2, 5}));
    EXPECT_EQ(vfX, (std::vector<float>{0, 7, 8, 20, 9}));

    // 1.45 is within 0.1 of the key at 1.5, which goes; 3 has only 2 and 5 around it, so nothing
    // is deleted. Index 2 then holds time 2, the key that had followed.
    EXPECT_TRUE(o.DeleteKey(1.45f, 0.1f));
    EXPECT_FALSE(o.DeleteKey(3.0f, 0.1f));
    EXPECT_EQ(o.GetKeyCount(), 4u);
    EXPECT_EQ(o.m_vfTimes[2], 2.0f);

    // The start box lies outside the range of the keys. A track without keys must leave it alone,
    // and one with keys must replace it: had it only been grown, its minimum would still be -5 and
    // not 0.
    qCBox3 oBox(qCVec3(-5.0f), qCVec3(-4.0f));
    qCAnimationTrack().ComputeBounding(oBox);
    EXPECT_EQ(oBox, qCBox3(qCVec3(-5.0f), qCVec3(-4.0f)));
    o.ComputeBounding(oBox);
    EXPECT_EQ(oBox, qCBox3(qCVec3(0.0f), qCVec3(20.0f, 0.0f, 0.0f)));
}

namespace
{
// Shared fixture of the round trip and copy tests. Their tolerances, track indices and counts
// depend on these exact values, so a change here has to be carried into them.
void _qAnimBuild(qCAnimation& a_ro, qSAnimationKeyFormat::EType a_eFormat)
{
    qCAnimationTrack& rRoot = *a_ro._AddTrack(qCTStr<char>("Rig:Root"));
    qCAnimationTrack& rArm = *a_ro._AddTrack(qCTStr<char>("Arm"));
    for (unsigned int u = 0; u < 5; ++u)
    {
        // The root's x runs from -1 to 1, the range of 2 behind the translation tolerance in the
        // round trip. The arm's x is constantly 2, which gives the codec a range of zero width.
        rRoot.AddEndKey(0.25f * float(u), _qAnimTurnKey(0.3f * float(u), float(u) * 0.5f - 1.0f), false);
        rArm.AddEndKey(0.25f * float(u), _qAnimTurnKey(-0.7f * float(u), 2.0f), false);
    }
    rArm.m_vKeys[1].m_qRotation = qCQuaternion::Identity;   // no axis: (0, 0, 1), angle 0
    // A track without keys must survive saving and loading as well; it also makes the track count
    // 3.
    a_ro._AddTrack(qCTStr<char>("Empty"));
    a_ro.m_fDuration = 1.0f;
    a_ro.m_sSourcePath = "anims/wave.anm"_qs;
    a_ro.m_oBox = qCBox3(qCVec3(-1.0f), qCVec3(2.0f));
    a_ro.SetSerializationFormat(a_eFormat);
}
}  // namespace

// Four combinations of key form and file form run through the same checks. The plain form must
// come back exactly, so its tolerances are 0.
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
            // The root's x spans 2, so half a code is 2 / 131,068, about 0.000015. The factor 1.01
            // leaves a little room for float rounding.
            float const fTrTol = eFormat == qSAnimationKeyFormat::Plain ? 0.0f : 2.0f / 131068.0f * 1.01f;
            // A rotation is rebuilt from a separately coded angle and axis, so both errors add up.
            // The angle spans less than 2 pi, which alone allows up to about 0.00005 rad of error.
            float const fRotTol = eFormat == qSAnimationKeyFormat::Plain ? 0.0f : 2e-4f;
            // The third track has no keys and was covered by its key count above.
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
                    // q and -q are the same rotation, and folding the angle can flip the sign. The
                    // arm's last key turns by -252 degrees and is stored as 108, which negates z
                    // and w. The dot product needs only z and w because these rotations are all
                    // about z.
                    float const fSign = qA.m_fW * qB.m_fW + qA.m_fZ * qB.m_fZ < 0.0f ? -1.0f : 1.0f;
                    EXPECT_NEAR(qB.m_fZ * fSign, qA.m_fZ, fRotTol) << sWhat << " key " << k;
                    EXPECT_NEAR(qB.m_fW * fSign, qA.m_fW, fRotTol) << sWhat << " key " << k;
                }
            }
            // Saving what was read gives the same bytes again.
            qCAnimation oAgain;
            if (bBinary)
            {
                // The comparison starts from the loaded object, not the saved one, because the
                // first coding already rounds the values. From then on, ranges and codes must stay
                // stable through another save and load.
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

// Covers the inputs for which a range or an axis degenerates: no rotation, more than half a turn,
// and a single key whose ranges all have zero width.
TEST(qCAnimationTrack, TheSixteenBitCodecEdges)
{
    qCVec3 vAxis;
    // Starting at 1 makes sure the 0 expected below was really written.
    float fAngle = 1.0f;
    qCF2A2AnimKeyQuantizer::ToAxisAngle(qCQuaternion::Identity, vAxis, fAngle);
    EXPECT_EQ(vAxis, qCVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(fAngle, 0.0f);
    // Three quarter turns come out as minus one quarter.
    qCF2A2AnimKeyQuantizer::ToAxisAngle(_qAnimTurnKey(3.0f, 0.0f).m_qRotation, vAxis, fAngle);
    // Three quarters are 3 pi / 2, outside (-pi, pi); taking off a full turn leaves -pi / 2 about
    // the same axis.
    EXPECT_NEAR(fAngle, -3.14159265f / 2.0f, 1e-5f);

    // A single key: time range [0, 0], every time decodes to 0.
    qCAnimKeyTr const oKey = _qAnimTurnKey(1.0f, 3.0f);
    qCF2A2AnimKeyQuantizer oCodec;
    oCodec.Setup(0.0f, qCTBuffer<qCAnimKeyTr const>(&oKey, 1));
    EXPECT_EQ(oCodec.m_oTime.GetStep(), 0.0f);
    // The top quantum is one less than the 65,535 codes, and it stays so even when the step is 0.
    EXPECT_EQ(oCodec.m_oTime.GetTopQuantum(), 0xFFFEu);
    qSF2A2AnimKey oRecord;
    oCodec.Quantize(5.0f, oKey, oRecord);
    float fTime = -1.0f;
    qCAnimKeyTr oBack;
    // The time code is overwritten with an arbitrary one after coding. With a step of 0 each code
    // must decode to the minimum, so the result can't depend on what Quantize stored for the time
    // 5.
    oRecord.m_auCodes[0] = 1234;
    oCodec.Dequantize(oRecord, fTime, oBack);
    EXPECT_EQ(fTime, 0.0f);
    EXPECT_NEAR(oBack.m_v3Translation.m_fX, 3.0f, 1e-6f);
    EXPECT_NEAR(oBack.m_qRotation.m_fZ, oKey.m_qRotation.m_fZ, 1e-5f);
}

// Sampling relies on sorted, finite times with one key each, so loading has to reject whatever
// breaks this. The rows damage the members directly, because that skips the editing methods.
TEST(qCAnimationTrack, UnsoundStoredTracksAreRefused)
{
    // A time that is not finite has no text form: the text save fails already.
    struct qSCase
    {
        char const* szWhat;
        // The lambdas below capture nothing, so they convert to a plain function pointer.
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
        // The text is loaded even where saving reported failure, so what was written up to that
        // point must be refused too.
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
    // 4 is one key more than the block holds, and 1000001 is one above c_uMaxStoredKeys. The last
    // is the largest 32-bit value; at 16 bytes a key its size would wrap in 32-bit arithmetic.
    for (char const* szCount : {"4", "1000001", "4294967295"})
    {
        std::string sBad = sText;
        std::size_t const uAt = sBad.find("\nu|=3\n");   // the key count
        ASSERT_NE(uAt, std::string::npos) << sText;
        // The match begins at the line break, so an offset of 4 skips the break, the letter u, the
        // bar and the equals sign, and only the digit 3 is replaced.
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
    // The plain lookup compares the whole name, and the track is called Rig:Root. The lookup below
    // ignores the prefix on both sides, so Other:Root finds the same track.
    EXPECT_EQ(oA.FindTrackIndex(qCTStr<char>("Root")), 0xFFFFFFFFu);
    EXPECT_EQ(oA.FindTrackIndexIgnoreNameSpace(qCTStr<char>("Other:Root")), 0u);
    EXPECT_EQ(oA.FindTrackByName(qCTStr<char>("Arm")), &oA.m_vTracks[1]);
    EXPECT_EQ(oA.FindTrackByNameIgnoreNameSpace(qCTStr<char>("Leg")), nullptr);
    qCTString<char> sInfo;
    oA.DumpInfo(sInfo);
    EXPECT_STREQ(sInfo.m_sz, "3Tr x 1s");
    // The estimate counts every track's times, keys and name beyond the object.
    unsigned int uBare = 0, uRam = 0, uVram = 0;
    qCAnimation().EstimateMemorySize(uBare, uVram);
    oA.EstimateMemorySize(uRam, uVram);
    // A key costs 4 bytes for its time and 28 for its seven floats. Capacity is used, not length,
    // to match what the estimate counts.
    unsigned int uTracks = 0;
    for (qCAnimationTrack const& r : oA.m_vTracks)
        uTracks += r.m_vfTimes.GetCapacity() * 4u + r.m_vKeys.GetCapacity() * 28u;
    EXPECT_GE(uRam, uBare + uTracks);
    EXPECT_LE(uRam, uBare + uTracks + 3u * 64u);   // the three names
    EXPECT_EQ(uVram, 0u);

    qCAnimation oCopy;
    // A stale duration that the copy must overwrite.
    oCopy.m_fDuration = 7.0f;
    oCopy.CopyFrom(oA);
    ASSERT_EQ(oCopy.m_vTracks.GetLength(), 3u);
    EXPECT_EQ(oCopy.m_fDuration, 1.0f);   // the longest track
    // The source is in the 16-bit form, yet the copy's tracks are plain: the storage choice is not
    // carried over.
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
    // Five keys plus two appended, less the one at the tail's time 0 that would repeat the end.
    // The remaining key moves from 0.5 to 1.5, behind the old duration of 1.
    ASSERT_EQ(rRoot.GetKeyCount(), 6u);
    EXPECT_EQ(rRoot.m_vfTimes[5], 1.5f);
    EXPECT_EQ(rRoot.m_vKeys[5].m_v3Translation.m_fX, 101.0f);
    EXPECT_EQ(oCopy.m_vTracks.GetLength(), 3u);   // no track for "Tail"

    // The root track is the one named after the skeleton's first root bone.
    qCSkeleton oSkeleton;
    // Hand comes first but has bone 1 as its parent, so the first root is Arm at index 1. A lookup
    // that simply took bone 0 would find no track.
    oSkeleton._AddBone(qCTStr<char>("Hand"))->m_uParent = 1;
    oSkeleton._AddBone(qCTStr<char>("Arm"));
    oSkeleton.EndModification();
    qCMatrix4 m;
    ASSERT_TRUE(oA.ComputeRootTrackBaseMatrix(oSkeleton, m));
    EXPECT_EQ(m.GetTranslation(), qCVec3(2.0f, 0.0f, 0.0f));
    // With the root bone renamed no track matches it, and the call must report failure.
    oSkeleton.m_vBones[1].m_sName = "Nothing"_qs;
    EXPECT_FALSE(oA.ComputeRootTrackBaseMatrix(oSkeleton, m));
}

// Five equal keys are disturbed in two places: key 1 turns slightly and key 3 moves by 0.1. Key 2
// is unchanged itself but stays wherever a neighbour differs beyond the tolerances, since it must
// equal both.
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
        // Removal has to shorten times and keys together.
        EXPECT_EQ(o.m_vKeys.GetLength(), o.m_vfTimes.GetLength()) << c.szWhat;
    }
}

// Ids and versions are part of stored files, as the class table in the hand-written headers below
// shows, so a change to them affects which files can be read.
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
        // Null in the table means that no version is expected for that class, not that the class
        // must have a null version.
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
    // The processor interfaces are found by id and are never made.
    for (unsigned int uId : {214316617u, 214316472u})
    {
        qIMetaClass const* const p = qCMetaClassLister::GrabInstance().TryFindMetaClass(uId);
        ASSERT_NE(p, nullptr) << uId;
        EXPECT_TRUE(p->HasFlag(qIMetaItem::c_uFlagAbstract)) << uId;
        EXPECT_EQ(p->GetSuperClass(), nullptr) << uId;
    }
}
namespace
{
// Only the two minors vary, as they select the stored layout. The track is class 4, hence the C4
// in the bodies below, and the text ends inside an open object, so the caller has to supply the
// closing brace.
std::string _qAnimHeader(unsigned int a_uAnimMinor, unsigned int a_uTrackMinor)
{
    return "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=5\n*Class0=qCAnimation[5533](1." +
           std::to_string(a_uAnimMinor) +
           ")<[6070]\n*Class1=qIResource[6070](1.1)<[126890]\n*Class2=qIApiObject[126890](1.0)<[1941868]\n"
           "*Class3=qISerializable[1941868](1.0)\n*Class4=qCAnimationTrack[5624](1." +
           std::to_string(a_uTrackMinor) + ")<[1941868]\n*Objects=0\nObject=C0\n{\n";
}

std::string _qAnimFloats(std::vector<float> const& a_vf, char const* a_szName = "")
{
    std::string s;
    for (float f : a_vf)
        s += std::string("f|") + a_szName + "=" + std::to_string(f) + "\n";
    return s;
}

// A stored float quantizer: version, minimum, maximum, top quantum.
std::string _qAnimQuantizer(float a_fMin, float a_fMax)
{
    return "uc|=0\n" + _qAnimFloats({a_fMin, a_fMax}) + "u|=65534\n";
}

// 16-bit codes as the text form's byte letters, low byte first.
std::string _qAnimCodes(std::vector<unsigned int> const& a_vu)
{
    // Each byte gives two letters, low half first, with a standing for 0 and p for 15. The code
    // 32767 is 0x7FFF, bytes FF and 7F, and becomes ppph.
    std::string s;
    for (unsigned int u : a_vu)
        for (unsigned int uByte : {u & 0xFFu, u >> 8})
        {
            s += char('a' + (uByte & 15u));
            s += char('a' + (uByte >> 4));
        }
    return s;
}

// Components are compared without folding the sign of the quaternion, so the loaded key must have
// the very sign the test writes down.
void _qAnimExpectKey(qCAnimKeyTr const& a_ro, qCQuaternion const& a_q, qCVec3 const& a_v, char const* a_szWhat)
{
    EXPECT_NEAR(a_ro.m_qRotation.m_fX, a_q.m_fX, 1e-4f) << a_szWhat;
    EXPECT_NEAR(a_ro.m_qRotation.m_fY, a_q.m_fY, 1e-4f) << a_szWhat;
    EXPECT_NEAR(a_ro.m_qRotation.m_fZ, a_q.m_fZ, 1e-4f) << a_szWhat;
    EXPECT_NEAR(a_ro.m_qRotation.m_fW, a_q.m_fW, 1e-4f) << a_szWhat;
    EXPECT_NEAR(a_ro.m_v3Translation.m_fX, a_v.m_fX, 1e-4f) << a_szWhat;
    EXPECT_NEAR(a_ro.m_v3Translation.m_fY, a_v.m_fY, 1e-4f) << a_szWhat;
    EXPECT_NEAR(a_ro.m_v3Translation.m_fZ, a_v.m_fZ, 1e-4f) << a_szWhat;
}
}  // namespace

TEST(qCAnimation, AHandWrittenFileLoadsEachFieldOfBothKeyForms)
{
    std::string const sPlain = "Vector[0]=C4\n{\nu|=0\ns|=Rig:Hips\n// typeof(_qCVector)\nu|Vector.Length=2\n"
                               "f|Vector[0]=0.5\nf|Vector[1]=2\n// typeof(_qCVector)\nu|Vector.Length=2\n" +
                               _qAnimFloats({0.1f, 0.2f, 0.3f, 0.9f, 4, 5, 6, -0.5f, -0.6f, -0.7f, 0.8f, 7, 8, 9}) + "}\n";
    // Time over [0, 2]; translation x over [-1, 1], y over [10, 20], z over
    // [0, 4]; the axis fixed at (0, 0, 1); the angle over [0, 1.5].
    std::string const sF2A2 = "Vector[1]=C4\n{\nu|=1\ns|=Arm\nu|=2\nu|=0\n" + _qAnimQuantizer(0, 2) + "uc|=0\n" +
                              _qAnimQuantizer(-1, 1) + _qAnimQuantizer(10, 20) + _qAnimQuantizer(0, 4) + "uc|=0\n" +
                              _qAnimQuantizer(0, 0) + _qAnimQuantizer(0, 0) + _qAnimQuantizer(1, 1) +
                              _qAnimQuantizer(0, 1.5f) + "vF2A1Keys(bin)=" +
                              _qAnimCodes({0, 0, 65534, 32767, 65534, 0, 0, 0, 65534, 65534, 0, 0, 0, 0, 0, 0}) + "z\n}\n";
    // The order is fixed by the reader: source path, track count, tracks, then the duration and
    // the box's minimum and maximum. The duration of 2.5 differs from the last key time of 2, so
    // it must come from the file.
    std::string const sText = _qAnimHeader(1, 2) + "s|=anims/run\n// typeof(_qCVector)\nu|Vector.Length=2\n" + sPlain +
                              sF2A2 + _qAnimFloats({2.5f, -1, -2, -3, 4, 5, 6}) + "}\n";
    qCAnimation o;
    ASSERT_TRUE(qTestLoadText(sText, o));
    EXPECT_STREQ(o.m_sSourcePath.m_sz, "anims/run");
    EXPECT_EQ(o.m_fDuration, 2.5f);
    EXPECT_EQ(o.m_oBox, qCBox3(qCVec3(-1, -2, -3), qCVec3(4, 5, 6)));
    ASSERT_EQ(o.m_vTracks.GetLength(), 2u);
    qCAnimationTrack const& rPlain = o.m_vTracks[0];
    EXPECT_STREQ(rPlain.m_sName.m_sz, "Rig:Hips");
    EXPECT_EQ(rPlain.m_uKeyFormat, unsigned(qSAnimationKeyFormat::Plain));
    ASSERT_EQ(rPlain.GetKeyCount(), 2u);
    EXPECT_EQ(rPlain.m_vfTimes[0], 0.5f);
    EXPECT_EQ(rPlain.m_vfTimes[1], 2.0f);
    _qAnimExpectKey(rPlain.m_vKeys[0], qCQuaternion(0.1f, 0.2f, 0.3f, 0.9f), qCVec3(4, 5, 6), "plain 0");
    // This quaternion is not of unit length, so the expectation holds only if loading keeps the
    // stored floats as they are.
    _qAnimExpectKey(rPlain.m_vKeys[1], qCQuaternion(-0.5f, -0.6f, -0.7f, 0.8f), qCVec3(7, 8, 9), "plain 1");
    qCAnimationTrack const& rCoded = o.m_vTracks[1];
    EXPECT_STREQ(rCoded.m_sName.m_sz, "Arm");
    EXPECT_EQ(rCoded.m_uKeyFormat, unsigned(qSAnimationKeyFormat::F2A2));
    ASSERT_EQ(rCoded.GetKeyCount(), 2u);
    EXPECT_NEAR(rCoded.m_vfTimes[0], 0.0f, 1e-5f);
    EXPECT_NEAR(rCoded.m_vfTimes[1], 2.0f, 1e-5f);
    // The first record's codes are 0, 0, 65534, 32767, 65534: time 0, x at its minimum -1, y at
    // its maximum 20, z halfway at 2, angle 1.5, whose half is 0.75. In a record the angle
    // precedes the axis, whereas the quantizers are stored axis first.
    _qAnimExpectKey(rCoded.m_vKeys[0], qCQuaternion(0, 0, std::sin(0.75f), std::cos(0.75f)), qCVec3(-1, 20, 2), "coded 0");
    _qAnimExpectKey(rCoded.m_vKeys[1], qCQuaternion(0, 0, 0, 1), qCVec3(1, 10, 0), "coded 1");

    // The oldest forms: a track of 1.0 holds matrices in place of keys, and
    // an animation of 1.0 ends after its duration.
    std::string sMatrices = "// typeof(_qCVector)\nu|Vector.Length=1\n";
    // Elements 0, 5, 10 and 15 are 1, forming an identity rotation, and elements 12 to 14 hold
    // their own index as the translation, so a transposed read would not give (12, 13, 14).
    for (unsigned int u = 0; u < 16; ++u)
        sMatrices += "f|value[]=" + std::to_string(u >= 12 && u < 15 ? float(u) : (u % 5 == 0 ? 1.0f : 0.0f)) + "\n";
    std::string const sOld = _qAnimHeader(0, 0) + "s|=old\n// typeof(_qCVector)\nu|Vector.Length=1\nVector[0]=C4\n{\n"
                             "s|=Leg\n// typeof(_qCVector)\nu|Vector.Length=1\nf|Vector[0]=0.25\n" +
                             sMatrices + "}\nf|=0.25\n}\n";
    qCAnimation oOld;
    // The old form stores no box, so the preset values must still be there after loading.
    oOld.m_oBox = qCBox3(qCVec3(7.0f), qCVec3(8.0f));
    ASSERT_TRUE(qTestLoadText(sOld, oOld));
    EXPECT_STREQ(oOld.m_sSourcePath.m_sz, "old");
    EXPECT_EQ(oOld.m_fDuration, 0.25f);
    EXPECT_EQ(oOld.m_oBox, qCBox3(qCVec3(7.0f), qCVec3(8.0f)));
    ASSERT_EQ(oOld.m_vTracks.GetLength(), 1u);
    EXPECT_STREQ(oOld.m_vTracks[0].m_sName.m_sz, "Leg");
    ASSERT_EQ(oOld.m_vTracks[0].GetKeyCount(), 1u);
    _qAnimExpectKey(oOld.m_vTracks[0].m_vKeys[0], qCQuaternion(0, 0, 0, 1), qCVec3(12, 13, 14), "matrix key");
}
