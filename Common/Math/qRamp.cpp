// Ramp editing, evaluators, stored forms and the three reflected ramps.
#include "Common/Math/qRamp.h"

#include "Common/Math/qVec3.h"
#include "Common/Serialization/qValueSerialization.h"

namespace
{
// Written as two products so that both ends are exact for finite values: a factor of 0 gives A and
// 1 gives B. The factor is not limited, so outside 0 to 1 the line is continued.
float _qRampMix(float a_fA, float a_fB, float a_fS) { return (1.0f - a_fS) * a_fA + a_fS * a_fB; }
qCVec2 _qRampMix(qCVec2 const& a_a, qCVec2 const& a_b, float a_fS)
{
    return {_qRampMix(a_a.m_fX, a_b.m_fX, a_fS), _qRampMix(a_a.m_fY, a_b.m_fY, a_fS)};
}
qCColor _qRampMix(qCColor const& a_a, qCColor const& a_b, float a_fS)
{
    return {_qRampMix(a_a.m_fR, a_b.m_fR, a_fS), _qRampMix(a_a.m_fG, a_b.m_fG, a_fS),
            _qRampMix(a_a.m_fB, a_b.m_fB, a_fS), _qRampMix(a_a.m_fA, a_b.m_fA, a_fS)};
}

// From key i towards key j (either order).
template <class T>
T _qRampLerp(qSTIndexVectorPair<float, T> const& a_ri, qSTIndexVectorPair<float, T> const& a_rj, float a_fX)
{
    // The two keys must lie at different positions, or this divides by zero. Between keys at 2 and
    // 6, position 3 gives 0.25; from 6 towards 2 it gives 0.75, the same point seen from the other
    // end.
    float const fS = (a_fX - a_ri.m_Key) / (a_rj.m_Key - a_ri.m_Key);
    return _qRampMix(a_ri.m_Value, a_rj.m_Value, fS);
}

// The value's floats in order: the ramp keys' stored form.
float* _qFloats(float& a_r) { return &a_r; }
// The pointer to the first component is used to walk the others, so they have to follow each other
// in memory in stored order.
float* _qFloats(qCVec2& a_r) { return &a_r.m_fX; }
float* _qFloats(qCColor& a_r) { return &a_r.m_fR; }
// Taken from the size of the type, so a value type may hold nothing besides its floats: anything
// else would be counted and stored as one.
template <class T> constexpr unsigned int c_uFloats = sizeof(T) / sizeof(float);
} // namespace

// One ramp key: its position, then its value's floats, all unnamed.
template <class T>
    requires(std::is_same_v<T, float> || std::is_same_v<T, qCVec2> || std::is_same_v<T, qCColor>)
struct qSTSerialize<qSTIndexVectorPair<float, T>>
{
    // One routine serves loading and saving, which keeps the order the same in both. A failure
    // midway leaves the pair partly read, so the ramp loads into a temporary.
    static bool Serialize(qISerializer& a_roSerializer, qSTIndexVectorPair<float, T>& a_rPair, char const*)
    {
        if (!a_roSerializer.Serialize(a_rPair.m_Key, nullptr))
            return false;
        float* const pf = _qFloats(a_rPair.m_Value);
        for (unsigned int u = 0; u < c_uFloats<T>; ++u)
            if (!a_roSerializer.Serialize(pf[u], nullptr))
                return false;
        return true;
    }
};

// The values of the keys' map storage in files before 1.12.
template <> struct qSTSerialize<qCVec2>
{
    static bool Serialize(qISerializer& a_roSerializer, qCVec2& a_rv, char const* a_szName)
    {
        return a_rv.Serialize(a_roSerializer, a_szName);
    }
};

template <> float qCTRamp<float>::GetEmptyValue() { return 0.0f; }
template <> qCVec2 qCTRamp<qCVec2>::GetEmptyValue() { return qCVec2(); }
template <> qCColor qCTRamp<qCColor>::GetEmptyValue() { return qColors::White; }

// ---------------------------------------------------------------- editing

template <class T>
void qCTRamp<T>::SetOrInsertAt(float a_fX, T const& a_rtValue)
{
    // The match is exact, so a position that differs in the last bit becomes a second key. New
    // keys go in by position, which the evaluators depend on.
    if (T* const pValue = m_vKeys.FindByKey(a_fX))
        *pValue = a_rtValue;
    else
        m_vKeys.AddCopy(a_fX, a_rtValue);
    // Needed after each edit, because the chosen evaluator assumes a key count: the one for three
    // keys would read past the end once a key is gone.
    _SelectEvaluator();
}

template <class T>
void qCTRamp<T>::RemoveAt(float a_fX)
{
    // Removes at most one key, matched exactly. The loop has to stop there, as the removal shifts
    // the keys behind it; with no match the ramp is unchanged.
    for (unsigned int u = 0; u < m_vKeys.GetLength(); ++u)
        if (m_vKeys[u].m_Key == a_fX)
        {
            m_vKeys.Remove(u);
            break;
        }
    _SelectEvaluator();
}

template <class T>
void qCTRamp<T>::Clear()
{
    m_vKeys.Clear();
    _SelectEvaluator();
}

template <class T>
void qCTRamp<T>::SetValidRange(float a_fMin, float a_fMax)
{
    // The range limits neither keys nor positions. It is the caller's promise about the positions
    // it will ask for, and decides whether evaluation may skip the end checks.
    m_fValidRangeMin = a_fMin;
    m_fValidRangeMax = a_fMax;
    _SelectEvaluator();
}

template <class T>
T const& qCTRamp<T>::GetValueAtKey(float a_fX) const
{
    // A static, because the function returns a reference and needs something that outlives the
    // call when there is no such key.
    static T const s_tEmpty = GetEmptyValue();
    T const* const pValue = m_vKeys.FindByKey(a_fX);
    return pValue ? *pValue : s_tEmpty;
}

// Looks for the key closest to a position and accepts it within the tolerance, ends included. With
// keys at 0 and 10 and a tolerance of 1, 0.5 finds 0, 9.2 finds 10 and 5 finds none. The output is
// written on success alone and may be null.
template <class T>
bool qCTRamp<T>::FindNearestKey(float a_fX, float a_fTolerance, float* a_pfKey) const
{
    unsigned int const n = m_vKeys.GetLength();
    tPair const* const p = m_vKeys.GetData();
    auto Found = [a_pfKey](float a_fKey)
    {
        if (a_pfKey)
            *a_pfKey = a_fKey;
        return true;
    };
    if (n == 0)
        return false;
    if (n == 1)
        return p[0].m_Key - a_fTolerance <= a_fX && a_fX <= p[0].m_Key + a_fTolerance ? Found(p[0].m_Key) : false;
    if (a_fX <= p[0].m_Key)
        return p[0].m_Key <= a_fX + a_fTolerance ? Found(p[0].m_Key) : false;
    if (p[n - 1].m_Key < a_fX - a_fTolerance)
        return false;
    for (unsigned int i = 0; i + 1 < n; ++i)
    {
        if (!(a_fX <= p[i + 1].m_Key))
            continue;
        // The midpoint itself belongs to the lower key. The nearer key is the only candidate: if
        // it is out of tolerance, so is the other.
        if (a_fX <= (p[i].m_Key + p[i + 1].m_Key) * 0.5f)
            return a_fX - a_fTolerance <= p[i].m_Key ? Found(p[i].m_Key) : false;
        return a_fX + a_fTolerance >= p[i + 1].m_Key ? Found(p[i + 1].m_Key) : false;
    }
    // Reached by a position past the last key but within tolerance of it, which the check before
    // the loop let through.
    return Found(p[n - 1].m_Key);
}

// ---------------------------------------------------------------- evaluation

template <class T>
void qCTRamp<T>::_SelectEvaluator()
{
    // Decides once per change what would otherwise be tested at each evaluation: how many keys
    // there are, whether they differ and whether the end checks are needed.
    unsigned int const n = m_vKeys.GetLength();
    tPair const* const p = m_vKeys.GetData();
    if (n == 0)
    {
        m_pfEvaluator = &qCTRamp::_EvalEmpty;
        return;
    }
    // A single key skips the loop and counts as constant, so the choices further down can rely on
    // at least two keys.
    bool bConstant = true;
    for (unsigned int u = 1; u < n && bConstant; ++u)
        bConstant = p[u].m_Value == p[0].m_Value;   // a NaN is never equal
    if (bConstant)
    {
        m_pfEvaluator = &qCTRamp::_EvalConstant;
        return;
    }
    // Covered means the keys reach both ends of the valid range. For a range of 0 to 1, keys at 0
    // and 1 cover it, while keys at 0.2 and 1 need the clamped form.
    bool const bCovered = m_fValidRangeMin >= p[0].m_Key && p[n - 1].m_Key >= m_fValidRangeMax;
    if (n == 2)
        m_pfEvaluator = bCovered ? &qCTRamp::_Eval2Covered : &qCTRamp::_Eval2Clamped;
    else if (n == 3)
        m_pfEvaluator = bCovered ? &qCTRamp::_Eval3Covered : &qCTRamp::_Eval3Clamped;
    else
        m_pfEvaluator = bCovered ? &qCTRamp::_EvalScanCovered : &qCTRamp::_EvalScanClamped;
}

template <class T>
T qCTRamp<T>::_EvalEmpty(float) const
{
    return GetEmptyValue();
}

template <class T>
T qCTRamp<T>::_EvalConstant(float) const
{
    return m_vKeys[0].m_Value;
}

template <class T>
T qCTRamp<T>::_Eval2Clamped(float a_fX) const
{
    tPair const* const p = m_vKeys.GetData();
    if (a_fX <= p[0].m_Key)
        return p[0].m_Value;
    if (a_fX >= p[1].m_Key)
        return p[1].m_Value;
    return _qRampLerp(p[0], p[1], a_fX);
}

template <class T>
T qCTRamp<T>::_Eval2Covered(float a_fX) const
{
    // Without end checks a position outside the keys continues the line: keys 0 and 1 with values
    // 0 and 10 give 20 at position 2.
    return _qRampLerp(m_vKeys[0], m_vKeys[1], a_fX);
}

template <class T>
T qCTRamp<T>::_Eval3Clamped(float a_fX) const
{
    tPair const* const p = m_vKeys.GetData();
    if (a_fX <= p[1].m_Key)
        return a_fX <= p[0].m_Key ? p[0].m_Value : _qRampLerp(p[0], p[1], a_fX);
    // Interpolates from the last key back to the middle one, so at the last key the factor is 0
    // and its value comes out exactly.
    return a_fX > p[2].m_Key ? p[2].m_Value : _qRampLerp(p[2], p[1], a_fX);
}

template <class T>
T qCTRamp<T>::_Eval3Covered(float a_fX) const
{
    tPair const* const p = m_vKeys.GetData();
    return a_fX >= p[1].m_Key ? _qRampLerp(p[2], p[1], a_fX) : _qRampLerp(p[0], p[1], a_fX);
}

template <class T>
T qCTRamp<T>::_EvalScanClamped(float a_fX) const
{
    tPair const* const p = m_vKeys.GetData();
    unsigned int const n = m_vKeys.GetLength();
    if (a_fX <= p[0].m_Key)
        return p[0].m_Value;
    // The strict comparison sends a position on an inner key to the segment that starts there,
    // where the factor is 0. A position at or past the last key, or a NaN, leaves the loop and
    // gets the last value.
    for (unsigned int i = 0; i + 1 < n; ++i)
        if (a_fX < p[i + 1].m_Key)
            return _qRampLerp(p[i], p[i + 1], a_fX);
    return p[n - 1].m_Value;
}

template <class T>
T qCTRamp<T>::_EvalScanCovered(float a_fX) const
{
    tPair const* const p = m_vKeys.GetData();
    // This evaluator is chosen for four keys or more, so the subtraction cannot wrap.
    unsigned int const uLast = m_vKeys.GetLength() - 1;
    // Inside the valid range the scan stops by the last key at the latest;
    // the bound keeps a position outside it (or a NaN) within the keys.
    unsigned int i = 1;
    while (i < uLast && !(a_fX <= p[i].m_Key))
        ++i;
    return _qRampLerp(p[i - 1], p[i], a_fX);
}

// ---------------------------------------------------------------- stored form

template <class T>
bool qCTRamp<T>::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    bool const bSaving = a_roSerializer.IsSaving();
    qCTVector<tPair>& rvKeys = m_vKeys;
    if (bSaving)
    {
        // The format number is written as 0 and read back without being looked at, but it still
        // has to be consumed to reach the range and the keys behind it.
        unsigned int uFormat = 0;
        return a_roSerializer.Serialize(uFormat, nullptr) && a_roSerializer.Serialize(m_fValidRangeMin, nullptr)
            && a_roSerializer.Serialize(m_fValidRangeMax, nullptr)
            && qSTSerialize<qCTVector<tPair>>::Serialize(a_roSerializer, rvKeys, a_szName);
    }
    // Everything is read into a separate ramp, so a failed load returns with this one unchanged.
    qCTRamp oRead;
    if (a_roSerializer.IsFileVersionAtLeast(12))
    {
        unsigned int uFormat = 0;
        qCTVector<tPair>& rvRead = oRead.m_vKeys;
        if (!a_roSerializer.Serialize(uFormat, nullptr) || !a_roSerializer.Serialize(oRead.m_fValidRangeMin, nullptr)
            || !a_roSerializer.Serialize(oRead.m_fValidRangeMax, nullptr)
            || !qSTSerialize<qCTVector<tPair>>::Serialize(a_roSerializer, rvRead, a_szName))
            return false;
    }
    else
    {
        // The older form carries keys but no valid range, so the range stays at a new ramp's
        // defaults.
        qCTMapStorage<float, T> oStorage;
        if (!a_roSerializer.Serialize(static_cast<qISerializable&>(oStorage), a_szName))
            return false;
        // The map keeps its file order; insertion sorts the keys (a repeated
        // position keeps the later value).
        for (auto it = oStorage.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
            oRead.SetOrInsertAt(it->m_Key, it->m_Value);
    }
    *this = oRead;
    // The newer form fills the key array directly, so the evaluator copied along was chosen before
    // those keys existed.
    _SelectEvaluator();
    return true;
}

// The member bodies are in this source file, so other code can link against these three value
// types alone. A further type also needs its own mix, float access and empty value above.
template class qCTRamp<float>;
template class qCTRamp<qCVec2>;
template class qCTRamp<qCColor>;

// ---------------------------------------------------------------- reflection

qIMPLEMENT_CLASS(qCFloatRamp);
qIMPLEMENT_CLASS(qCVec2Ramp);
qIMPLEMENT_CLASS(qCColorRamp);

// Ramps are edited through dedicated user-interface handlers: no members.
void qCFloatRamp::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Float ramp"_qs); }
void qCVec2Ramp::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Vec2 ramp"_qs); }
void qCColorRamp::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Color ramp"_qs); }

float qCFloatRamp::GetValueMax() const
{
    // An empty ramp returns this start value. A NaN is never greater, so it is passed over.
    float f = -FLT_MAX;
    for (tPair const& r : m_vKeys)
        f = r.m_Value > f ? r.m_Value : f;
    return f;
}

qCVec2 qCVec2Ramp::GetValueMax() const
{
    // The components are maximised separately: keys (1, 5) and (3, 2) give (3, 5), a pair no key
    // needs to hold.
    qCVec2 v(-FLT_MAX, -FLT_MAX);
    for (tPair const& r : m_vKeys)
    {
        v.m_fX = r.m_Value.m_fX > v.m_fX ? r.m_Value.m_fX : v.m_fX;
        v.m_fY = r.m_Value.m_fY > v.m_fY ? r.m_Value.m_fY : v.m_fY;
    }
    return v;
}
