/*
 * Implements the game variables and the default flags manager. A variable keeps an initial value,
 * which is serialized, and a current one, which play changes and Reset restores. The unsigned
 * variable steps towards a bound, and the delay adds a time at which it is ready again. The flags
 * manager writes each flags word behind a reserved zero.
 */
#include "Common/Engine/qGameVar.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"

#include <cmath>

qIMPLEMENT_CLASS(qIGameVar);
qIMPLEMENT_CLASS(qCFloatGameVar);
qIMPLEMENT_CLASS(qCUIntGameVar);
qIMPLEMENT_CLASS(qCDelayGameVar);

// Loading changes the initial value only; the current one follows at the next Reset.
template <class T>
bool qCTGameVar<T>::Serialize(qISerializer& a_roSerializer)
{
    return qIGameVar::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_tInitial, "");
}
// The body above is visible only in this source file, so the types used elsewhere are instantiated
// here.
template class qCTGameVar<float>;
template class qCTGameVar<unsigned int>;

void qCFloatGameVar::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Float game variable"_qs);
}

void qCUIntGameVar::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("UInt game variable"_qs);
}

// With 5 left to the bound and a step of 10, the result is the bound. A value already beyond the
// bound is brought back to it.
void qCUIntGameVar::IncrementValue(unsigned int a_uStep, unsigned int a_uBound)
{
    // Compared by subtraction, so a value near the top of the range cannot wrap.
    m_tCurrent = (m_tCurrent >= a_uBound || a_uBound - m_tCurrent <= a_uStep) ? a_uBound : m_tCurrent + a_uStep;
}

void qCUIntGameVar::DecrementValue(unsigned int a_uStep, unsigned int a_uBound)
{
    m_tCurrent = (m_tCurrent <= a_uBound || m_tCurrent - a_uBound <= a_uStep) ? a_uBound : m_tCurrent - a_uStep;
}

void qCDelayGameVar::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Delay"_qs);
    qIMetaProperty& roDuration = _qRegisterAccessorProperty<qCDelayGameVar>(
        a_roMetaClass, 44513959, "GetInitialValue/SetInitialValue"_qs, &qCDelayGameVar::GetInitialValue,
        &qCDelayGameVar::SetInitialValue);
    roDuration.SetUnit(qCUnit::S);
    roDuration.AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
}

bool qCDelayGameVar::Serialize(qISerializer& a_roSerializer)
{
    // Started at t, a delay of NaN seconds would be neither started nor
    // stopped at any time after, and never start again.
    return qCTGameVar<float>::Serialize(a_roSerializer) && (a_roSerializer.IsSaving() || !std::isnan(m_tInitial));
}

// Also ends a running delay, which the base version would leave running.
void qCDelayGameVar::Reset()
{
    m_tCurrent = m_tInitial;
    m_fNextReady = -FLT_MAX;
}

// A delay of 2 started at 10 refuses until 12 and starts again at exactly 12. A refused call
// changes nothing.
bool qCDelayGameVar::TryStart(float a_fTime)
{
    if (a_fTime < m_fNextReady)
        return false;
    m_fNextReady = a_fTime + m_tCurrent;
    return true;
}

// Lengthens the duration as well as the current wait, so later starts use it until Reset. A delay
// of 2 started at 10 and postponed by 1 is ready at 13 and then lasts 3.
void qCDelayGameVar::PostponeNextReady(float a_fTime, float a_fExtra)
{
    if (a_fTime >= m_fNextReady)
        return;
    m_tCurrent += a_fExtra;
    m_fNextReady += a_fExtra;
}

bool qCGameFlagsMgr::SerializeFlags(qISerializer& a_roSerializer, qIGameObject const&, unsigned int& a_ruFlags) const
{
    // On reading, the stored value lands here and is dropped.
    unsigned int uReserved = 0;
    return a_roSerializer.Serialize(uReserved, "") && a_roSerializer.Serialize(a_ruFlags, "");
}

namespace
{
qCGameFlagsMgr s_oDefaultGameFlagsMgr;

// The manager's clean-up slot; it has nothing to free.
void _qGameFlagsMgrCleanUp(bool) {}
qCGlobalFunction _qGameFlagsMgrCleanUp_GlobFunc(&_qGameFlagsMgrCleanUp, 1750);
} // namespace
