// Quantizer codes against fixed tables, the stored byte layouts, and loads
// that refuse what does not fit without touching the target.
#include "Common/Math/qQuantizer.h"

#include "Common/Math/qMathSerialize_testutil.h"

#include <cmath>
#include <cstring>

using namespace qMathSerTest;

namespace
{
// A buffer of vectors stored through one of the buffer forms.
template <class V, class T, bool t_bAuto>
struct qSBufferHolder
{
    qCTVector<V> m_v;
    qCTVecLinearQuantizer<V, sizeof(V) / sizeof(float)> m_oQuantizer;

    bool Serialize(qISerializer& a_roSerializer, char const*)
    {
        qCTBuffer<V> av(m_v.GetData(), m_v.GetLength());
        if constexpr (t_bAuto)
            return decltype(m_oQuantizer)::template SerializeQuantizedAutoCalibrated<T>(a_roSerializer, av);
        else
            return m_oQuantizer.template SerializeQuantized<T>(a_roSerializer, av);
    }
};

qCFloatQuantizer _Quantizer(float a_fMin, float a_fMax, unsigned int a_uCount)
{
    return qCFloatQuantizer(qCFloatQuantizerCalibration(a_fMin, a_fMax), a_uCount);
}
} // namespace

TEST(qCFloatQuantizer, CodesRoundToTheNearestAndClampAtTheEnds)
{
    struct
    {
        float m_fMin, m_fMax;
        unsigned int m_uCount;
        float m_fValue;
        unsigned int m_uCode;
    } const aCases[] = {
        {0.0f, 1.0f, 256, 0.5f, 128},   // 127.5 + 0.5 truncated
        {0.0f, 1.0f, 256, -1.0f, 0},
        {0.0f, 1.0f, 256, 2.0f, 255},
        {0.0f, 1.0f, 256, 0.0f, 0},
        {0.0f, 1.0f, 256, 1.0f, 255},
        {0.0f, 1.0f, 256, 0.0019f, 0},  // 0.48 + 0.5
        {0.0f, 1.0f, 256, 0.002f, 1},   // 0.51 + 0.5
        {2.0f, 2.0f, 256, 1.0f, 0},     // no step: at or below the minimum
        {2.0f, 2.0f, 256, 2.0f, 0},
        {2.0f, 2.0f, 256, 3.0f, 255},   // above it: the top
        {0.0f, 1.0f, 256, NAN, 0},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_fMin << ".." << c.m_fMax << " " << c.m_fValue);
        EXPECT_EQ(_Quantizer(c.m_fMin, c.m_fMax, c.m_uCount).Quantize(c.m_fValue), c.m_uCode);
    }

    qCFloatQuantizer const oFlat = _Quantizer(2.0f, 2.0f, 256);
    EXPECT_EQ(oFlat.GetStep(), 0.0f);
    EXPECT_EQ(oFlat.Dequantize(255), 2.0f);
    // Just above the 1e-7 limit a step exists.
    EXPECT_GT(_Quantizer(0.0f, 2e-7f, 3).GetStep(), 0.0f);
    EXPECT_EQ(_Quantizer(0.0f, 1e-7f, 3).GetStep(), 0.0f);

    // The end codes decode to the ends themselves (q x step + minimum rounds
    // past the maximum here, and 0 x step + -0 would be +0), so a range
    // calibrated again on decoded values stays the same.
    qCFloatQuantizer const oWide = _Quantizer(0.95f, 65536.0078f, 65535);
    ASSERT_GT(65534.0f * oWide.GetStep() + 0.95f, 65536.0078f);
    EXPECT_EQ(oWide.Dequantize(65534), 65536.0078f);
    EXPECT_EQ(oWide.Dequantize(0), 0.95f);
    EXPECT_TRUE(std::signbit(_Quantizer(-0.0f, 5.0f, 65535).Dequantize(0)));
    EXPECT_TRUE(std::signbit(_Quantizer(-5.0f, -0.0f, 65535).Dequantize(65534)));
    // Without a step the top code still decodes to the maximum it stands for.
    EXPECT_EQ(_Quantizer(0.0f, 5e-8f, 256).Dequantize(255), 5e-8f);
    EXPECT_EQ(_Quantizer(0.0f, 5e-8f, 256).Dequantize(7), 0.0f);

    qCFloatQuantizer const oByte = _Quantizer(0.0f, 1.0f, 256);
    EXPECT_EQ(oByte.Dequantize(128), 128.0f / 255.0f);
    EXPECT_NEAR(oByte.ComputeQuantizationError(0.3f), std::fabs(0.3f - 77.0f / 255.0f), 1e-7f);

    // A single code: no step, and code 0 decodes to the minimum (not 0 x infinity).
    qCFloatQuantizer const oOneCode = _Quantizer(0.0f, 1.0f, 1);
    EXPECT_EQ(oOneCode.GetStep(), 0.0f);
    EXPECT_EQ(oOneCode.Dequantize(0), 0.0f);
    EXPECT_EQ(oOneCode.Quantize(0.5f), 0u);

    qCFloatQuantizer const oZeroCount = _Quantizer(0.0f, 1.0f, 0);
    EXPECT_EQ(oZeroCount.GetTopQuantum(), 4294967295u);
    EXPECT_EQ(oZeroCount.GetQuantumsCount(), 0u);
    // The 32-bit code passes through a 64-bit integer whose low word is kept.
    EXPECT_EQ(_Quantizer(0.0f, 1.0f, 4294967295u).Quantize(0.75f), 3221225472u);
}

TEST(qCFloatQuantizer, ConstantQuantizersAndCalibration)
{
    struct
    {
        qCFloatQuantizer const& m_ro;
        float m_fMin, m_fMax;
        unsigned int m_uTop;
        float m_fStep, m_fInvStep;
    } const aCases[] = {
        {qCFloatQuantizer::UnsignedNorm16, 0.0f, 1.0f, 65534, 1.0f / 65534.0f, 65534.0f},
        {qCFloatQuantizer::SignedNorm16, -1.0f, 1.0f, 65534, 1.0f / 32767.0f, 32767.0f},
        {qCFloatQuantizer::SignedNorm15, -1.0f, 1.0f, 32766, 1.0f / 16383.0f, 16383.0f},
    };
    for (auto const& c : aCases)
    {
        EXPECT_EQ(c.m_ro.GetRangeMin(), c.m_fMin);
        EXPECT_EQ(c.m_ro.GetRangeMax(), c.m_fMax);
        EXPECT_EQ(c.m_ro.GetTopQuantum(), c.m_uTop);
        EXPECT_EQ(c.m_ro.GetStep(), c.m_fStep);
        EXPECT_EQ(c.m_ro.GetInvStep(), c.m_fInvStep);
    }

    qCFloatQuantizerCalibration oCalibration;
    EXPECT_EQ(oCalibration.m_fMin, FLT_MAX);
    EXPECT_EQ(oCalibration.m_fMax, -FLT_MAX);
    oCalibration.Add(0.25f);
    EXPECT_EQ(oCalibration.m_fMin, 0.25f);
    EXPECT_EQ(oCalibration.m_fMax, 0.25f);
    oCalibration.Set(0.0f, 1.0f);
    EXPECT_EQ(oCalibration.ComputeQuantumsCountForError(0.01f), 51u);
    EXPECT_FLOAT_EQ(oCalibration.ComputeErrorForQuantumsCount(51), 0.01f);
    oCalibration.Reset();
    EXPECT_EQ(oCalibration.m_fMin, FLT_MAX);

    qCVec3LinearQuantizerCalibration oVec;
    qCVec3 const av[] = {{1.0f, -2.0f, 0.0f}, {-1.0f, 4.0f, 0.5f}};
    oVec.Reset();
    oVec.Add(qCTBuffer<qCVec3 const>(av, 2));
    EXPECT_EQ(oVec.m_aoAxes[0].m_fMin, -1.0f);
    EXPECT_EQ(oVec.m_aoAxes[1].m_fMax, 4.0f);
    EXPECT_EQ(oVec.m_aoAxes[2].m_fMin, 0.0f);
    qCVec3LinearQuantizer oQuantizer;
    oQuantizer.Set(oVec, 0.01f);   // each axis its own count: ranges 2, 6, 0.5
    EXPECT_EQ(oQuantizer.m_aoAxes[0].GetQuantumsCount(), 101u);
    EXPECT_EQ(oQuantizer.m_aoAxes[1].GetQuantumsCount(), 301u);
    EXPECT_EQ(oQuantizer.m_aoAxes[2].GetQuantumsCount(), 26u);
    uint8_t au8[3];
    oQuantizer.Quantize(qCVec3(1.0f, 4.0f, 0.0f), au8);
    EXPECT_EQ(au8[0], 100);
    EXPECT_EQ(au8[1], 300 & 0xFF);  // cut to the code width
    EXPECT_EQ(au8[2], 0);

    qCVec2LinearQuantizerCalibration oVec2;
    oVec2.Set(qCVec2(0.0f, 0.0f), qCVec2(1.0f, 2.0f));
    qCVec2LinearQuantizer oQuantizer2;
    oQuantizer2.Set(oVec2, 11u, 3u);
    uint16_t au16[2];
    oQuantizer2.Quantize(qCVec2(0.5f, 1.0f), au16);
    EXPECT_EQ(au16[0], 5);
    EXPECT_EQ(au16[1], 1);
    qCVec2 v;
    oQuantizer2.Dequantize(au16, v);
    EXPECT_EQ(v, qCVec2(0.5f, 1.0f));
}

TEST(qCA16B15NormalQuantizer, ComponentsFromTheSums)
{
    struct
    {
        float m_afSums[3];
        unsigned int m_uA, m_uB, m_uC;
    } const aCases[] = {
        {{1, 2, 3}, 0, 1, 2},
        {{3, 2, 1}, 2, 1, 0},   // after 2 come 0 then 1; 0's sum is greater
        {{1, 1, 1}, 0, 1, 2},   // ties: the earlier A, the first B
        {{2, 1, 1}, 1, 2, 0},   // a later A only when strictly smaller
        {{1, 1, 2}, 0, 1, 2},
        {{2, 3, 1}, 2, 0, 1},
        {{5, 1, 5}, 1, 2, 0},   // equal sums after A: (A + 1) % 3
    };
    for (auto const& c : aCases)
    {
        qCA16B15NormalQuantizerCalibration oCalibration;
        oCalibration.Add(qCVec3(c.m_afSums[0], -c.m_afSums[1], c.m_afSums[2]));
        qCA16B15NormalQuantizer o;
        o.Set(oCalibration);
        SCOPED_TRACE(testing::Message() << c.m_afSums[0] << " " << c.m_afSums[1] << " " << c.m_afSums[2]);
        EXPECT_EQ(o.m_uA, c.m_uA);
        EXPECT_EQ(o.m_uB, c.m_uB);
        EXPECT_EQ(o.m_uC, c.m_uC);
    }
    unsigned int const aauC[3][3] = {{0xFFFFFFFF, 2, 1}, {2, 0xFFFFFFFF, 0}, {1, 0, 0xFFFFFFFF}};
    for (unsigned int a = 0; a < 3; ++a)
        for (unsigned int b = 0; b < 3; ++b)
            EXPECT_EQ(qCA16B15NormalQuantizer::c_aauCComp[a][b], aauC[a][b]);
}

TEST(qCA16B15NormalQuantizer, WordsAndDecoding)
{
    qCA16B15NormalQuantizer o;
    o.Set(0, 1);
    uint16_t au16[2];
    o.Quantize(qCVec3(0.0f, 0.0f, 1.0f), au16);
    EXPECT_EQ(au16[0], 32767);
    EXPECT_EQ(au16[1], 16383);
    qCVec3 v;
    o.Dequantize(au16, v);
    EXPECT_EQ(v, qCVec3(0.0f, 0.0f, 1.0f));
    o.Quantize(qCVec3(0.0f, 0.0f, -3.0f), au16);   // normalised first
    EXPECT_EQ(au16[0], 32767);
    EXPECT_EQ(au16[1], 16383 | 0x8000);
    EXPECT_EQ(o.Quantize(qCVec3(0.0f, 0.0f, -1.0f)), 32767u | ((16383u | 0x8000u) << 16));
    o.Dequantize(32767u | ((16383u | 0x8000u) << 16), v);
    EXPECT_EQ(v, qCVec3(0.0f, 0.0f, -1.0f));
    // -0.0 counts as negative.
    o.Quantize(qCVec3(1.0f, 0.0f, -0.0f), au16);
    EXPECT_EQ(au16[0], 65534);
    EXPECT_TRUE(au16[1] & 0x8000);
    // A and B so large that C's square would go below 0: C is 0.
    uint16_t const au16Big[2] = {65534, 32766};
    o.Dequantize(au16Big, v);
    EXPECT_NEAR(v.m_fX, 0.70710677f, 1e-6f);
    EXPECT_EQ(v.m_fZ, 0.0f);

    // Random normals come back within the 15-bit step for every choice of A and B.
    unsigned int uSeed = 12345;
    auto fRand = [&uSeed] { uSeed = uSeed * 1664525u + 1013904223u; return static_cast<float>(uSeed >> 8) / 8388608.0f - 1.0f; };
    for (unsigned int a = 0; a < 3; ++a)
        for (unsigned int b = 0; b < 3; ++b)
        {
            if (a == b)
                continue;
            o.Set(a, b);
            for (int i = 0; i < 200; ++i)
            {
                qCVec3 vIn(fRand(), fRand(), fRand());
                vIn = vIn / vIn.GetNorm();
                // The rebuilt component is precise only while it is the largest.
                if (std::fabs((&vIn.m_fX)[o.m_uC]) < 0.5f)
                    continue;
                o.Dequantize(o.Quantize(vIn), v);
                EXPECT_NEAR((v - vIn).GetNorm(), 0.0f, 2e-4f);
            }
        }

    qCA16B15NormalQuantizer oUnset;
    EXPECT_EQ(oUnset.Quantize(qCVec3(0.0f, 0.0f, 1.0f)), 0u);
}

// Whatever words a normal was read from, the words it is written with decode
// to a normal written with the same words again, so a file read and written
// once stays the same. The pairs near the unit circle, where A and B decode to
// squares adding past 1, are where decoding renormalises and codes could move.
TEST(qCA16B15NormalQuantizer, WrittenWordsReadBackToTheSameWords)
{
    struct SPair
    {
        unsigned int m_uA, m_uB;
    } const aPairs[] = {{2, 0}, {0, 1}, {1, 2}};
    for (SPair const& rPair : aPairs)
    {
        qCA16B15NormalQuantizer o;
        o.Set(rPair.m_uA, rPair.m_uB);
        unsigned int uMoved = 0;
        for (unsigned int uA = 0; uA <= 65535; ++uA)
        {
            // The B codes around the circle's edge for this A, and the ends.
            float const fA = qCFloatQuantizer::SignedNorm16.Dequantize(uA);
            float const fB = std::sqrt(std::fmax(0.0f, 1.0f - fA * fA));
            unsigned int const uEdge = qCFloatQuantizer::SignedNorm15.Quantize(fB);
            unsigned int const uMirror = qCFloatQuantizer::SignedNorm15.Quantize(-fB);
            for (unsigned int uB : {uEdge - 2, uEdge - 1, uEdge, uEdge + 1, uEdge + 2, uMirror - 1, uMirror, uMirror + 1,
                                    0u, 16383u, 32766u, 32767u})
                for (unsigned int uSign : {0u, 0x8000u})
                {
                    uint16_t const auRead[2] = {static_cast<uint16_t>(uA), static_cast<uint16_t>((uB & 0x7FFFu) | uSign)};
                    qCVec3 vRead;
                    o.Dequantize(auRead, vRead);
                    uint16_t auWritten[2];
                    o.Quantize(vRead, auWritten);
                    qCVec3 vAgain;
                    o.Dequantize(auWritten, vAgain);
                    uint16_t auAgain[2];
                    o.Quantize(vAgain, auAgain);
                    if ((auAgain[0] != auWritten[0] || auAgain[1] != auWritten[1]) && uMoved++ < 5)
                        ADD_FAILURE() << "A" << rPair.m_uA << " B" << rPair.m_uB << ": read " << auRead[0] << " "
                                      << auRead[1] << ", written " << auWritten[0] << " " << auWritten[1]
                                      << ", then " << auAgain[0] << " " << auAgain[1];
                }
        }
        EXPECT_EQ(uMoved, 0u);
    }
}

TEST(qC4F16QuaternionQuantizer, AxisAndAngleCodes)
{
    qC4F16QuaternionQuantizer o;
    EXPECT_EQ(o.m_oAngle.GetRangeMin(), -3.1415927f);
    EXPECT_EQ(o.m_oAngle.GetTopQuantum(), 65534u);
    uint16_t au16[4];
    qCQuaternion q;
    o.Quantize(qCQuaternion(0.0f, 0.0f, 0.0f, 1.0f), au16);
    EXPECT_EQ(au16[3], 32767);
    EXPECT_EQ(o.m_oAngle.Dequantize(32767), 0.0f);
    o.Dequantize(au16, q);
    EXPECT_EQ(q.m_fW, 1.0f);
    EXPECT_EQ(qCVec3(q.m_fX, q.m_fY, q.m_fZ).GetSquareNorm(), 0.0f);

    // 270 degrees about +Y is stored as half a turn.
    float const fHalf = 0.75f * 3.1415927f;
    o.Quantize(qCQuaternion(0.0f, std::sin(fHalf), 0.0f, std::cos(fHalf)), au16);
    EXPECT_EQ(au16[0], 32767);
    EXPECT_EQ(au16[1], 65534);
    EXPECT_EQ(au16[2], 32767);
    EXPECT_EQ(au16[3], 65534);
    o.Dequantize(au16, q);
    EXPECT_NEAR(q.m_fX, 0.0f, 1e-6f);
    EXPECT_NEAR(q.m_fY, 1.0f, 1e-6f);
    EXPECT_NEAR(q.m_fW, 0.0f, 1e-6f);

    // A quarter turn about a slanted axis comes back close.
    qCVec3 const vAxis = qCVec3(1.0f, 2.0f, -2.0f) / 3.0f;
    float const fS = std::sin(0.25f * 3.1415927f);
    qCQuaternion const qIn(vAxis.m_fX * fS, vAxis.m_fY * fS, vAxis.m_fZ * fS, std::cos(0.25f * 3.1415927f));
    o.Quantize(qIn, au16);
    EXPECT_EQ(au16[0], static_cast<uint16_t>((vAxis.m_fX + 1.0f) * 32767.0f + 0.5f));
    o.Dequantize(au16, q);
    EXPECT_NEAR(std::fabs(q.Dot(qIn)), 1.0f, 1e-4f);   // the axis is not renormalised
}

TEST(qCVec3LinearQuantizer, AutoCalibratedBufferLayoutIsByteExact)
{
    qSBufferHolder<qCVec3, uint16_t, true> oSaved;
    oSaved.m_v.AddParam(0.0f, 0.0f, 0.0f);
    oSaved.m_v.AddParam(0.5f, 1.0f, -1.5f);
    oSaved.m_v.AddParam(1.0f, 2.0f, -3.0f);
    std::string const sFile = _Save(oSaved, true);
    std::string sExpected(1, '\0');
    float const afMin[3] = {0.0f, 0.0f, -3.0f};
    float const afMax[3] = {1.0f, 2.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        sExpected += '\0';
        sExpected += qSWords().F32(afMin[i]).F32(afMax[i]).U32(65534).m_s;
    }
    sExpected += qSWords().U32(18).m_s;
    uint16_t const au16Codes[9] = {0, 0, 65534, 32767, 32767, 32767, 65534, 65534, 0};
    sExpected.append(reinterpret_cast<char const*>(au16Codes), sizeof(au16Codes));
    EXPECT_EQ(_BinaryPayload(sFile, sExpected.size()), sExpected);

    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        std::string const s = _Save(oSaved, bBinary);
        qSBufferHolder<qCVec3, uint16_t, true> oLoaded;
        oLoaded.m_v.SetLength(3, true);   // the count is the caller's
        ASSERT_TRUE(_Load(s, oLoaded, bBinary));
        for (unsigned int u = 0; u < 3; ++u)
            EXPECT_LT((oLoaded.m_v[u] - oSaved.m_v[u]).GetNorm(), 1e-4f);
        EXPECT_EQ(oLoaded.m_v[2], qCVec3(1.0f, 2.0f, -3.0f));

        // A buffer of another count refuses the block and keeps its vectors.
        for (unsigned int uCount : {2u, 4u})
        {
            qSBufferHolder<qCVec3, uint16_t, true> oWrong;
            oWrong.m_v.SetLength(uCount, true);
            for (auto& rv : oWrong.m_v)
                rv = qCVec3(7.0f, 7.0f, 7.0f);
            EXPECT_FALSE(_Load(s, oWrong, bBinary)) << uCount;
            for (auto& rv : oWrong.m_v)
                EXPECT_EQ(rv, qCVec3(7.0f, 7.0f, 7.0f));
        }
    }
}

TEST(qCVec3LinearQuantizer, EveryCodeWidthRoundTrips)
{
    qSBufferHolder<qCVec2, uint8_t, true> o8;
    o8.m_v.AddParam(-1.0f, 10.0f);
    o8.m_v.AddParam(1.0f, 20.0f);
    o8.m_v.AddParam(0.25f, 12.5f);
    std::string const s8 = _Save(o8, true);
    // 8-bit codes: top 254, so 0.25 over [-1, 1] is code 159 (158.75 + 0.5).
    EXPECT_EQ(static_cast<unsigned char>(s8[s8.size() - 4 - 2]), 159);
    qSBufferHolder<qCVec2, uint8_t, true> o8Loaded;
    o8Loaded.m_v.SetLength(3, true);
    ASSERT_TRUE(_Load(s8, o8Loaded, true));
    EXPECT_EQ(o8Loaded.m_v[1], qCVec2(1.0f, 20.0f));
    EXPECT_NEAR(o8Loaded.m_v[2].m_fY, 12.5f, 10.0f / 254.0f);

    qSBufferHolder<qCVec3, uint32_t, true> o32;
    o32.m_v.AddParam(0.0f, 0.0f, 0.0f);
    o32.m_v.AddParam(1.0f, 1.0f, 1.0f);
    std::string const s32 = _Save(o32, true);
    uint32_t uLast;
    std::memcpy(&uLast, s32.data() + s32.size() - 8, 4);
    EXPECT_EQ(uLast, 4294967294u);   // the largest value of T is never written

    // With a quantizer of its own, nothing but the block is stored.
    qSBufferHolder<qCVec3, uint16_t, false> oPlain;
    qCVec3LinearQuantizerCalibration oCalibration;
    oCalibration.Set(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(2.0f, 2.0f, 2.0f));
    oPlain.m_oQuantizer.Set(oCalibration, 3u);
    oPlain.m_v.AddParam(1.0f, 2.0f, 0.4f);
    std::string const sPlain = _Save(oPlain, true);
    qSWords oExpected;
    oExpected.U32(6);
    uint16_t const au16[3] = {1, 2, 0};
    oExpected.m_s.append(reinterpret_cast<char const*>(au16), 6);
    EXPECT_EQ(_BinaryPayload(sPlain, oExpected.m_s.size()), oExpected.m_s);
}

TEST(qCFloatQuantizer, StoredFormsStopAtTheFirstFailureAndRefuseBadNormalPairs)
{
    qCVec2LinearQuantizer oQuantizer;
    qCVec2LinearQuantizerCalibration oCalibration;
    oCalibration.Set(qCVec2(-1.0f, 0.0f), qCVec2(3.0f, 8.0f));
    oQuantizer.Set(oCalibration, 100u);
    std::string const sText = _Save(oQuantizer, false);
    EXPECT_EQ(_TextPayload(sText), "uc|=0\nuc|=0\nf|=-1\nf|=3\nu|=99\nuc|=0\nf|=0\nf|=8\nu|=99\n");
    qCVec2LinearQuantizer oLoaded;
    ASSERT_TRUE(_Load(sText, oLoaded, false));
    EXPECT_EQ(oLoaded.m_aoAxes[1].GetStep(), oQuantizer.m_aoAxes[1].GetStep());
    EXPECT_EQ(oLoaded.m_aoAxes[0].GetInvStep(), 99.0f / 4.0f);

    // Each value in turn fails: the quantizer keeps what it held.
    for (unsigned int uFail = 0; uFail < 9; ++uFail)
    {
        qCFailingSerializer oFailing;
        oFailing.m_bSaving = false;
        oFailing.m_uFailAt = uFail;
        qCVec2LinearQuantizer oTarget = oQuantizer;
        EXPECT_FALSE(oTarget.Serialize(oFailing, nullptr));
        EXPECT_EQ(oFailing.m_uCalls, uFail + 1);
        EXPECT_EQ(oTarget.m_aoAxes[0].GetRangeMax(), 3.0f);
        EXPECT_EQ(oTarget.m_aoAxes[1].GetTopQuantum(), 99u);
    }

    qCA16B15NormalQuantizer oNormal;
    oNormal.Set(2, 0);
    std::string const sNormal = _Save(oNormal, false);
    EXPECT_EQ(_TextPayload(sNormal), "uc|=0\nuc|=2\nuc|=0\n");
    qCA16B15NormalQuantizer oNormalLoaded;
    ASSERT_TRUE(_Load(sNormal, oNormalLoaded, false));
    EXPECT_EQ(oNormalLoaded.m_uC, 1u);
    for (char const* szBad : {"uc|=0\nuc|=1\nuc|=1\n", "uc|=0\nuc|=3\nuc|=0\n", "uc|=0\nuc|=0\nuc|=255\n"})
    {
        std::string sFile = sNormal;
        sFile.replace(sFile.find("uc|=0\nuc|=2\nuc|=0\n"), 18, szBad);
        qCA16B15NormalQuantizer oTarget;
        oTarget.Set(1, 2);
        EXPECT_FALSE(_Load(sFile, oTarget, false)) << szBad;
        EXPECT_EQ(oTarget.m_uA, 1u);
        EXPECT_EQ(oTarget.m_uC, 0u);
    }
}
