// qCTRamp<T>: a piecewise-linear curve of keys (position, value) sorted by
// position, for floats, 2D vectors and colours. Evaluation is on hot paths
// (every particle, every frame): each change of keys or valid range, and each
// load, picks the cheapest evaluator for the ramp's shape, called through a
// stored member-function pointer; nothing is chosen while evaluating.
#pragma once

#include "Common/Containers/qSortedVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec2.h"
#include "Common/Reflection/qRegisterClass.h"

#include <cfloat>

class qISerializer;

template <class T>
class qCTRamp
{
public:
    using tPair = qSTIndexVectorPair<float, T>;
    using tKeys = qCTIndexVector<float, T>;
    using tEvaluator = T (qCTRamp::*)(float) const;

    // What a ramp without keys gives: zero, or opaque white for colours.
    static T GetEmptyValue();

    qCTRamp() = default;
    qCTRamp(qCTRamp const&) = default;
    qCTRamp& operator=(qCTRamp const&) = default;

    // The owner promises positions inside the valid range.
    T EvalAt(float a_fX) const { return (this->*m_pfEvaluator)(a_fX); }
    void SetOrInsertAt(float a_fX, T const& a_rtValue);         // replaces the value of a key exactly at x
    void RemoveAt(float a_fX);                                  // nothing when no key is exactly at x
    void Clear();                                               // the valid range stays
    void SetValidRange(float a_fMin, float a_fMax);
    float GetValidRangeMin() const { return m_fValidRangeMin; }
    float GetValidRangeMax() const { return m_fValidRangeMax; }
    bool IsEmpty() const { return m_vKeys.GetLength() == 0; }
    bool IsNotEmpty() const { return m_vKeys.GetLength() != 0; }
    unsigned int GetKeysCount() const { return m_vKeys.GetLength(); }
    bool HasKeyAt(float a_fX) const { return m_vKeys.FindByKey(a_fX) != nullptr; }
    // The value of the key exactly at x; the empty value when there is none.
    T const& GetValueAtKey(float a_fX) const;
    // The key meant by pointing at x within the tolerance; its position in
    // *a_pfKey when found (and a_pfKey is not null).
    bool FindNearestKey(float a_fX, float a_fTolerance, float* a_pfKey) const;
    tKeys const& GetData() const { return m_vKeys; }
    tEvaluator GetEvaluator() const { return m_pfEvaluator; }

    // Saving and files of 1.12 on: u32 format 0, the valid range, the keys in
    // the vector form. Older files: the keys' map storage, and the default
    // range. A failed load leaves the ramp as it was.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    // The evaluators, public so that tests and tools can name the choice.
    T _EvalEmpty(float a_fX) const;
    T _EvalConstant(float a_fX) const;
    T _Eval2Clamped(float a_fX) const;
    T _Eval2Covered(float a_fX) const;
    T _Eval3Clamped(float a_fX) const;
    T _Eval3Covered(float a_fX) const;
    T _EvalScanClamped(float a_fX) const;
    T _EvalScanCovered(float a_fX) const;

protected:
    void _SelectEvaluator();

    tEvaluator m_pfEvaluator = &qCTRamp::_EvalEmpty;
    float m_fValidRangeMin = -FLT_MAX;
    float m_fValidRangeMax = FLT_MAX;
    tKeys m_vKeys;
};

template <> float qCTRamp<float>::GetEmptyValue();
template <> qCVec2 qCTRamp<qCVec2>::GetEmptyValue();
template <> qCColor qCTRamp<qCColor>::GetEmptyValue();

class qCFloatRamp : public qCTRamp<float>
{
public:
    qDECLARE_CLASS(qCFloatRamp, qCNullClass, 36421566)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    float GetValueMax() const;                                  // -FLT_MAX without keys
};

class qCVec2Ramp : public qCTRamp<qCVec2>
{
public:
    qDECLARE_CLASS(qCVec2Ramp, qCNullClass, 263908461)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    qCVec2 GetValueMax() const;                                 // per component; -FLT_MAX without keys
};

class qCColorRamp : public qCTRamp<qCColor>
{
public:
    qDECLARE_CLASS(qCColorRamp, qCNullClass, 34440114)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
};

extern template class qCTRamp<float>;
extern template class qCTRamp<qCVec2>;
extern template class qCTRamp<qCColor>;
