// Ramps: the evaluator chosen for each shape and what it gives, key editing
// and picking, the stored forms (current and through the older map storage)
// and the three reflected ramps.
#include "Common/Math/qRamp.h"

#include "Common/Math/qMathSerialize_testutil.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qValueSerialization.h"

#include <cmath>

using namespace qMathSerTest;

namespace
{
using tFloatRamp = qCTRamp<float>;

// Builds the ramp one key at a time through SetOrInsertAt, so the keys may be listed in any order
// and a repeated position keeps the last value. The valid range stays at its default, -FLT_MAX to
// FLT_MAX, which finite keys cannot cover, so tests wanting a covered evaluator must call
// SetValidRange afterwards.
tFloatRamp _Ramp(std::initializer_list<std::pair<float, float>> a_lKeys)
{
    tFloatRamp o;
    for (auto const& r : a_lKeys)
        o.SetOrInsertAt(r.first, r.second);
    return o;
}

// The keys' map storage as files before 1.12 held it.
struct qSMapHolder
{
    qCTMapStorage<float, float> m_oMap;
    // The cast hands the map over as a qISerializable, so its class chain is stored with it; the
    // qIMapStorage test below edits that chain.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName)
    {
        return a_roSerializer.Serialize(static_cast<qISerializable&>(m_oMap), a_szName);
    }
};
} // namespace

TEST(qCTRamp, EvaluatorsPerShapeAndTheirValues)
{
    // Each row gives keys, a valid range, the evaluator they must lead to and sample points. Equal
    // values win over the key count: four keys of 3 choose _EvalConstant, not a scan. Clamped rows
    // also sample outside the keys, where the end value holds, while the sloped covered rows
    // sample only inside their range. Between (2, 0) and (4, 4), x = 3 is halfway and gives 2.
    struct
    {
        std::initializer_list<std::pair<float, float>> m_lKeys;
        float m_fMin, m_fMax;
        tFloatRamp::tEvaluator m_pfEvaluator;
        std::initializer_list<std::pair<float, float>> m_lValues;   // position, value
    } const aCases[] = {
        {{}, -FLT_MAX, FLT_MAX, &tFloatRamp::_EvalEmpty, {{0.5f, 0.0f}}},
        {{{1.0f, 4.0f}}, -FLT_MAX, FLT_MAX, &tFloatRamp::_EvalConstant, {{-9.0f, 4.0f}, {9.0f, 4.0f}}},
        {{{0.0f, 3.0f}, {1.0f, 3.0f}, {5.0f, 3.0f}, {6.0f, 3.0f}}, 0.0f, 1.0f, &tFloatRamp::_EvalConstant,
         {{-9.0f, 3.0f}, {9.0f, 3.0f}}},
        {{{0.0f, 0.0f}, {1.0f, 10.0f}}, -FLT_MAX, FLT_MAX, &tFloatRamp::_Eval2Clamped,
         {{-5.0f, 0.0f}, {0.5f, 5.0f}, {7.0f, 10.0f}}},
        {{{0.0f, 0.0f}, {1.0f, 10.0f}}, 0.0f, 1.0f, &tFloatRamp::_Eval2Covered, {{0.5f, 5.0f}, {0.0f, 0.0f}}},
        // Covered only when the keys reach both ends of the range.
        {{{0.0f, 0.0f}, {1.0f, 10.0f}}, 0.0f, 1.5f, &tFloatRamp::_Eval2Clamped, {{1.5f, 10.0f}}},
        {{{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 0.0f}}, -FLT_MAX, FLT_MAX, &tFloatRamp::_Eval3Clamped,
         {{0.5f, 5.0f}, {1.0f, 10.0f}, {1.5f, 5.0f}, {3.0f, 0.0f}, {-1.0f, 0.0f}}},
        {{{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 0.0f}}, 0.0f, 2.0f, &tFloatRamp::_Eval3Covered,
         {{0.5f, 5.0f}, {1.0f, 10.0f}, {1.5f, 5.0f}, {2.0f, 0.0f}}},
        {{{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 0.0f}, {4.0f, 4.0f}}, -FLT_MAX, FLT_MAX, &tFloatRamp::_EvalScanClamped,
         {{-1.0f, 0.0f}, {0.5f, 5.0f}, {1.0f, 10.0f}, {3.0f, 2.0f}, {4.0f, 4.0f}, {9.0f, 4.0f}}},
        {{{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 0.0f}, {4.0f, 4.0f}}, 0.0f, 4.0f, &tFloatRamp::_EvalScanCovered,
         {{0.0f, 0.0f}, {0.5f, 5.0f}, {1.0f, 10.0f}, {3.0f, 2.0f}, {4.0f, 4.0f}}},
    };
    for (auto const& c : aCases)
    {
        tFloatRamp o = _Ramp(c.m_lKeys);
        // The range is set after the keys, so the evaluator checked next must come from a new
        // choice made here, not from the last insertion.
        o.SetValidRange(c.m_fMin, c.m_fMax);
        SCOPED_TRACE(testing::Message() << o.GetKeysCount() << " keys, range " << c.m_fMin << ".." << c.m_fMax);
        EXPECT_TRUE(o.GetEvaluator() == c.m_pfEvaluator);
        for (auto const& rValue : c.m_lValues)
            EXPECT_FLOAT_EQ(o.EvalAt(rValue.first), rValue.second) << "at " << rValue.first;
        // The evaluator is a pointer to a member function and is not bound to an object, so a
        // memberwise copy carries a valid choice and evaluates the copy's own keys.
        tFloatRamp const oCopy(o);
        EXPECT_TRUE(oCopy.GetEvaluator() == c.m_pfEvaluator);
    }

    // A NaN value is never "the same": two NaN keys interpolate.
    EXPECT_TRUE(_Ramp({{0.0f, NAN}, {1.0f, NAN}}).GetEvaluator() == &tFloatRamp::_Eval2Clamped);
    // The covered scan stays within the keys for a position outside the
    // range it was promised, or a NaN.
    tFloatRamp oCovered = _Ramp({{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 0.0f}, {4.0f, 4.0f}});
    oCovered.SetValidRange(0.0f, 4.0f);
    // The last segment is extended rather than clamped: from (2, 0) to (4, 4) the slope is 2, so x
    // = 6 gives 0 + (6 - 2) * 2 = 8.
    EXPECT_FLOAT_EQ(oCovered.EvalAt(6.0f), 8.0f);
    EXPECT_TRUE(std::isnan(oCovered.EvalAt(NAN)));

    EXPECT_EQ(qCTRamp<qCColor>().EvalAt(0.5f), qCColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(qCTRamp<qCVec2>().EvalAt(0.5f), qCVec2(0.0f, 0.0f));
    // Colours interpolate all four channels, alpha included: halfway, green is (0 + 0.5) / 2 =
    // 0.25 and alpha is (1 + 0) / 2 = 0.5.
    qCTRamp<qCColor> oColor;
    oColor.SetOrInsertAt(0.0f, qCColor(0.0f, 0.0f, 0.0f, 1.0f));
    oColor.SetOrInsertAt(1.0f, qCColor(1.0f, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(oColor.EvalAt(0.5f), qCColor(0.5f, 0.25f, 0.0f, 0.5f));
    qCTRamp<qCVec2> oVec;
    oVec.SetOrInsertAt(0.0f, qCVec2(1.0f, 1.0f));
    oVec.SetOrInsertAt(2.0f, qCVec2(1.0f, 2.0f));   // x alone equal is not constant
    EXPECT_TRUE(oVec.GetEvaluator() == &qCTRamp<qCVec2>::_Eval2Clamped);
    // x = 1 is halfway between the keys at 0 and 2, so y is 1.5 while x stays 1.
    EXPECT_EQ(oVec.EvalAt(1.0f), qCVec2(1.0f, 1.5f));
}

TEST(qCTRamp, EditingKeepsOneSortedKeyPerPosition)
{
    // The keys go in as 2, 0, 1 and must come out sorted, because the evaluators and
    // FindNearestKey rely on neighbouring entries being neighbours in position.
    tFloatRamp o = _Ramp({{2.0f, 20.0f}, {0.0f, 0.0f}, {1.0f, 10.0f}});
    ASSERT_EQ(o.GetKeysCount(), 3u);
    EXPECT_EQ(o.GetData()[0].m_Key, 0.0f);
    EXPECT_EQ(o.GetData()[2].m_Key, 2.0f);
    // Writing to an existing position replaces its value, so the count stays at 3.
    o.SetOrInsertAt(1.0f, 5.0f);
    EXPECT_EQ(o.GetKeysCount(), 3u);
    EXPECT_EQ(o.GetValueAtKey(1.0f), 5.0f);
    EXPECT_TRUE(o.HasKeyAt(2.0f));
    EXPECT_FALSE(o.HasKeyAt(1.5f));
    // GetValueAtKey looks up exact positions and does not interpolate: EvalAt(1.5) would give 12.5
    // between 5 and 20, but without a key there the empty value 0 comes back.
    EXPECT_EQ(o.GetValueAtKey(1.5f), 0.0f);
    o.RemoveAt(1.5f);
    EXPECT_EQ(o.GetKeysCount(), 3u);
    o.RemoveAt(1.0f);
    EXPECT_EQ(o.GetKeysCount(), 2u);
    EXPECT_TRUE(o.GetEvaluator() == &tFloatRamp::_Eval2Clamped);
    // With keys at 0 and 2 this range is covered. Removing the key at 2 leaves a single key, which
    // is constant whatever the range is.
    o.SetValidRange(0.0f, 2.0f);
    o.RemoveAt(2.0f);
    EXPECT_TRUE(o.GetEvaluator() == &tFloatRamp::_EvalConstant);
    o.Clear();
    EXPECT_TRUE(o.IsEmpty());
    EXPECT_TRUE(o.GetEvaluator() == &tFloatRamp::_EvalEmpty);
    // Clear drops the keys but not the range set above, so keys added later are judged against 0
    // to 2 again.
    EXPECT_EQ(o.GetValidRangeMax(), 2.0f);

    qCFloatRamp oMax;
    EXPECT_EQ(oMax.GetValueMax(), -FLT_MAX);
    // Both values are negative, so a maximum that started from 0 instead of -FLT_MAX would be
    // wrong here.
    oMax.SetOrInsertAt(0.0f, -3.0f);
    oMax.SetOrInsertAt(1.0f, -1.0f);
    EXPECT_EQ(oMax.GetValueMax(), -1.0f);
    qCVec2Ramp oMax2;
    EXPECT_EQ(oMax2.GetValueMax(), qCVec2(-FLT_MAX, -FLT_MAX));
    oMax2.SetOrInsertAt(0.0f, qCVec2(1.0f, -5.0f));
    oMax2.SetOrInsertAt(1.0f, qCVec2(-1.0f, 2.0f));
    // The maximum is taken per component and need not equal any key's value: x = 1 comes from the
    // first key and y = 2 from the second.
    EXPECT_EQ(oMax2.GetValueMax(), qCVec2(1.0f, 2.0f));
}

TEST(qCTRamp, FindNearestKey)
{
    // The rows fix two rules. The nearest key is picked first and only then held against the
    // tolerance, and a distance equal to the tolerance still counts: x = 1.5 with tolerance 0.5
    // finds the key at 1, x = 1.6 does not. m_fKey is not compared in rows that expect nothing.
    struct
    {
        std::initializer_list<std::pair<float, float>> m_lKeys;
        float m_fX, m_fTolerance;
        bool m_bFound;
        float m_fKey;
    } const aCases[] = {
        {{}, 0.0f, 1.0f, false, 0.0f},
        {{{1.0f, 0.0f}}, 1.5f, 0.5f, true, 1.0f},
        {{{1.0f, 0.0f}}, 1.6f, 0.5f, false, 0.0f},
        {{{0.0f, 0.0f}, {1.0f, 1.0f}}, -0.1f, 0.2f, true, 0.0f},
        {{{0.0f, 0.0f}, {1.0f, 1.0f}}, -0.3f, 0.2f, false, 0.0f},
        {{{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.4f, 0.5f, true, 0.0f},
        {{{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.4f, 0.3f, false, 0.0f},   // nearer key out of reach: nothing
        {{{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.5f, 0.5f, true, 0.0f},    // the midpoint goes to the lower key
        {{{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.6f, 0.5f, true, 1.0f},
        {{{0.0f, 0.0f}, {1.0f, 1.0f}}, 1.2f, 0.3f, true, 1.0f},    // beyond the last key, within reach
        {{{0.0f, 0.0f}, {1.0f, 1.0f}}, 1.4f, 0.3f, false, 0.0f},
        {{{0.0f, 0.0f}, {1.0f, 1.0f}, {3.0f, 1.0f}}, 2.5f, 0.6f, true, 3.0f},
    };
    for (auto const& c : aCases)
    {
        tFloatRamp const o = _Ramp(c.m_lKeys);
        // A marker no row uses as a key, so the check below can tell that a miss leaves the output
        // untouched.
        float fKey = -99.0f;
        SCOPED_TRACE(testing::Message() << o.GetKeysCount() << " keys, x " << c.m_fX << " d " << c.m_fTolerance);
        EXPECT_EQ(o.FindNearestKey(c.m_fX, c.m_fTolerance, &fKey), c.m_bFound);
        EXPECT_EQ(fKey, c.m_bFound ? c.m_fKey : -99.0f);
        // A null output is allowed, and the answer must not depend on it.
        EXPECT_EQ(o.FindNearestKey(c.m_fX, c.m_fTolerance, nullptr), c.m_bFound);
    }
}

TEST(qCTRamp, StoredFormsCurrentAndBeforeVersion12)
{
    qCFloatRamp oFloat;
    oFloat.SetOrInsertAt(0.0f, 1.0f);
    oFloat.SetOrInsertAt(1.0f, 3.0f);
    oFloat.SetValidRange(0.0f, 1.0f);
    std::string const sText = _Save(oFloat, false);
    // The payload in order: format 0, range 0 to 1, the key count 2, then position and value of
    // each key, (0, 1) and (1, 3).
    EXPECT_EQ(_TextPayload(sText), "u|=0\nf|=0\nf|=1\n// typeof(_qCVector)\nu|Vector.Length=2\nf|=0\nf|=1\nf|=1\nf|=3\n");

    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        // Starts with the default range and _EvalEmpty, so _Eval2Covered below shows that both the
        // range and the keys were read before the evaluator was chosen.
        qCFloatRamp oLoaded;
        ASSERT_TRUE(_Load(_Save(oFloat, bBinary), oLoaded, bBinary));
        EXPECT_EQ(oLoaded.GetKeysCount(), 2u);
        EXPECT_EQ(oLoaded.GetValidRangeMin(), 0.0f);
        EXPECT_TRUE(oLoaded.GetEvaluator() == &tFloatRamp::_Eval2Covered);   // chosen again after the load
        EXPECT_EQ(oLoaded.EvalAt(0.5f), 2.0f);

        qCColorRamp oColor;
        oColor.SetOrInsertAt(0.25f, qCColor(0.1f, 0.2f, 0.3f, 0.4f));
        oColor.SetOrInsertAt(0.75f, qCColor(0.5f, 0.6f, 0.7f, 0.8f));
        qCColorRamp oColorLoaded;
        ASSERT_TRUE(_Load(_Save(oColor, bBinary), oColorLoaded, bBinary));
        EXPECT_EQ(oColorLoaded.GetValueAtKey(0.75f), qCColor(0.5f, 0.6f, 0.7f, 0.8f));
        EXPECT_TRUE(oColorLoaded.GetEvaluator() == &qCTRamp<qCColor>::_Eval2Clamped);

        qCVec2Ramp oVec;
        oVec.SetOrInsertAt(2.0f, qCVec2(1.0f, -1.0f));
        qCVec2Ramp oVecLoaded;
        ASSERT_TRUE(_Load(_Save(oVec, bBinary), oVecLoaded, bBinary));
        EXPECT_EQ(oVecLoaded.EvalAt(0.0f), qCVec2(1.0f, -1.0f));
    }
    EXPECT_NE(_TextPayload(_Save(oFloat, false)).find("f|=1\nf|=1\nf|=3\n"), std::string::npos);

    // More than a million keys, or a failing key, leave the ramp as it was.
    for (char const* szBad : {"u|Vector.Length=1000001\n", "u|Vector.Length=3\n"})
    {
        std::string sFile = sText;
        // 18 is the length of the replaced text with its line break. The first replacement exceeds
        // the key limit by one; the second announces three keys while the file holds two, so
        // reading the third fails.
        sFile.replace(sFile.find("u|Vector.Length=2\n"), 18, szBad);
        qCFloatRamp oTarget = oFloat;
        // The extra key makes the target differ from the file: keys 0, 1 and 5 cover the range 0
        // to 1. Finding three keys and _Eval3Covered after the failure shows that neither the keys
        // nor the choice were touched.
        oTarget.SetOrInsertAt(5.0f, 5.0f);
        EXPECT_FALSE(_Load(sFile, oTarget, false)) << szBad;
        EXPECT_EQ(oTarget.GetKeysCount(), 3u);
        EXPECT_TRUE(oTarget.GetEvaluator() == &tFloatRamp::_Eval3Covered);
    }

    // A 1.11 file holds the keys' map, in its own order; the range resets.
    qSMapHolder oOld;
    // Added out of order, so the loader has to sort what it reads from the map before the ramp can
    // use it.
    oOld.m_oMap.AddOrSet(1.0f, 10.0f);
    oOld.m_oMap.AddOrSet(0.0f, 0.0f);
    oOld.m_oMap.AddOrSet(2.0f, 0.0f);
    std::string sOld = _Save(oOld, false);
    size_t const uVersion = sOld.find("//V1.");
    ASSERT_NE(uVersion, std::string::npos);
    // Rewrites the version line up to its line break, which makes the loader take the path for
    // files before 1.12.
    sOld.replace(uVersion, sOld.find('\n', uVersion) - uVersion, "//V1.11");
    qCFloatRamp oFromOld;
    // A range other than the default, so that -FLT_MAX below proves the reset; without the reset
    // the choice would be _Eval3Covered.
    oFromOld.SetValidRange(0.0f, 2.0f);
    ASSERT_TRUE(_Load(sOld, oFromOld, false));
    ASSERT_EQ(oFromOld.GetKeysCount(), 3u);
    EXPECT_EQ(oFromOld.GetData()[0].m_Key, 0.0f);
    EXPECT_EQ(oFromOld.GetData()[1].m_Value, 10.0f);
    EXPECT_EQ(oFromOld.GetValidRangeMin(), -FLT_MAX);
    EXPECT_TRUE(oFromOld.GetEvaluator() == &tFloatRamp::_Eval3Clamped);
    EXPECT_EQ(oFromOld.EvalAt(1.5f), 5.0f);
    // Saved again, it takes the current form.
    EXPECT_EQ(_TextPayload(_Save(oFromOld, false)).substr(0, 4), "u|=0");
}

TEST(qCTRamp, ReflectedRampsAreRegisteredWithoutMembers)
{
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szLabel;
    } const aCases[] = {
        {36421566, "qCFloatRamp", "Float ramp"},
        {263908461, "qCVec2Ramp", "Vec2 ramp"},
        {34440114, "qCColorRamp", "Color ramp"},
    };
    for (auto const& c : aCases)
    {
        qIMetaClass const* const p = qCMetaClassLister::GrabInstance().TryFindMetaClass(c.m_uId);
        ASSERT_NE(p, nullptr) << c.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, c.m_szName);
        EXPECT_STREQ(p->GetLabel().m_sz, c.m_szLabel);
        // The ramps are declared with qCNullClass as their base, which shows up here as no
        // superclass.
        EXPECT_EQ(p->GetSuperClass(), nullptr);
        EXPECT_FALSE(p->HasFlag(0x20) || p->HasFlag(0x40));
    }
}
// The maps' storage base is a class of its own: files name it in the stored
// chain, and a chain written while it was not registered still reads.
TEST(qIMapStorage, RegisteredUnderItsOwnIdWithoutAStaticConstructor)
{
    qIMetaClass* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(32651106);
    ASSERT_NE(pClass, nullptr);
    qCMetaClass const& ro = *static_cast<qCMetaClass*>(pClass);
    EXPECT_TRUE(ro.GetName().Equals("qIMapStorage"_qs));
    EXPECT_EQ(ro.GetSuperClass(), qCTRegisterClass<qISerializable>::MetaClass());
    EXPECT_FALSE(ro.HasLabel()) << "the label qISerializable's static constructor sets";
    qCTMapStorage<float, float> oMap;
    // The map template has no registration of its own: an instance reports the class of its
    // storage base.
    EXPECT_EQ(oMap.GetMetaClass(), pClass);
    EXPECT_EQ(oMap.GetClassId(), 32651106u);

    qSMapHolder oHolder;
    oHolder.m_oMap.AddOrSet(1.0f, 10.0f);
    oHolder.m_oMap.AddOrSet(-2.0f, 4.0f);
    std::string const sFile = _Save(oHolder, false);
    ASSERT_NE(sFile.find("*Class2=qIMapStorage[32651106](1.0)<[1941868]\n"), std::string::npos) << sFile;
    // Builds the file as it would look without the class record. The record goes, the class count
    // falls from 3 to 2 and the value refers to C1 instead of C2; all three must change together
    // or the table would contradict itself.
    std::string sUnregistered = qTestReplace(sFile, "*Class2=qIMapStorage[32651106](1.0)<[1941868]\n", "");
    sUnregistered = qTestReplace(qTestReplace(sUnregistered, "*Classes=3", "*Classes=2"), "Value=C2", "Value=C1");
    for (std::string const& s : {sFile, sUnregistered})
    {
        qSMapHolder oRead;
        ASSERT_TRUE(_Load(s, oRead, false)) << s;
        // Both texts must give the same two entries, with or without the record.
        ASSERT_EQ(oRead.m_oMap.GetLength(), 2u);
        EXPECT_EQ(oRead.m_oMap.FindOrAdd(-2.0f), 4.0f);
    }
}
