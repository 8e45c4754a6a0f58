// Reflected delegates and their argument values.
#include "Common/Engine/qGoDelegate.h"

#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qTextSerializationAccess.h"

qIMPLEMENT_CLASS(qCGoDelegate);
qIMPLEMENT_CLASS(qCGoDelegateArgument);

namespace
{
constexpr unsigned int c_uGoDelegateVec3ClassId = 1882833;

// The object a method of the class is called on: its most derived address,
// which is where the reflected class of the object starts.
void* GoDelegateCallObject(qCGameObject* a_pTarget, qISerializable* a_pSubObject)
{
    return a_pSubObject ? dynamic_cast<void*>(a_pSubObject) : dynamic_cast<void*>(a_pTarget);
}

// Whether reflection builds a default object of the type: natives and other
// kinds of type build their own; a class needs its constructor and no refusal.
bool GoDelegateCanBuild(qIMetaType const& a_roType)
{
    // A native type can also be a qCMetaClass, so it is let through before the constructor and
    // abstract flag are looked at.
    qCMetaClass const* const pClass = dynamic_cast<qCMetaClass const*>(&a_roType);
    if (!pClass || dynamic_cast<qINativeMetaClass const*>(pClass))
        return true;
    return pClass->m_pfDefaultConstruct && !pClass->HasFlag(qIMetaItem::c_uFlagAbstract);
}
}

// ---------------------------------------------------------------- argument

bool qCGoDelegateArgument::IsValidType(qIMetaType const& a_roType)
{
    // This list is narrower than the one qGoDelegateResultAsDouble converts: ids 4, 16, 22 and 23
    // are accepted as results but not as arguments.
    switch (a_roType.GetId())
    {
    case 3: case 5: case 6: case 7: case 8: case 9: case 15: case c_uGoDelegateVec3ClassId: return true;
    default: return false;
    }
}

void qCGoDelegateArgument::Setup(qCGoDelegate& a_roDelegate, qCMetaArgument const& a_roArgument)
{
    // A repeated setup for the same argument returns here and keeps the value already entered.
    if (m_pArgument == &a_roArgument && m_pDelegate == &a_roDelegate)
        return;
    m_pDelegate = &a_roDelegate;
    m_pArgument = &a_roArgument;
    qIMetaType const* pType = a_roArgument.m_pType;
    // A T const& parameter reads the variant's value as a T: an address cell
    // of the reference type would be read as one, so the value is a T.
    if (pType && pType->GetItemType() == qIMetaItem::c_uItemReference)
        pType = static_cast<qCReferenceMetaType const*>(pType)->m_pReferee;
    // A value of the right type survives a change of argument: an int set to 5 stays 5 when the
    // delegate moves to another method whose argument here is also an int. This also keeps a
    // loaded value, since loading leaves m_pArgument unset and the first Setup gets past the test
    // above.
    if (!pType || m_oValue.GetType() == pType)
        return;
    m_oValue.Destruct();
    // A class reflection cannot build (abstract, refused) leaves no value, and
    // an invocation with it is refused.
    if (GoDelegateCanBuild(*pType))
        m_oValue.Construct(pType->CreateObject(), *pType, true);
}

template <class T>
void qCGoDelegateArgument::_Set(T const& a_tValue)
{
    // The value takes type T whatever type m_pArgument asks for, so callers should pick the setter
    // that matches, for example by asking IsInt or IsFloat first.
    qIMetaType const& roType = *qTGetMetaType<T>();
    m_oValue.Destruct();
    m_oValue.Construct(roType.CopyCreateObject(&a_tValue), roType, true);
}

template <class T>
T qCGoDelegateArgument::_Get() const
{
    // The type must match exactly and nothing is converted: GetFloat on a stored int 5 gives 0.0,
    // not 5.0.
    if (m_oValue.IsEmpty() || m_oValue.GetType() != qTGetMetaType<T>())
        return T();
    return m_oValue.GetValue<T>();
}

bool qCGoDelegateArgument::_Is(unsigned int a_uTypeId) const
{
    return !m_oValue.IsEmpty() && m_oValue.GetType() && m_oValue.GetType()->GetId() == a_uTypeId;
}

void qCGoDelegateArgument::Ui_SetBool(bool a_b) { _Set(a_b); }
void qCGoDelegateArgument::Ui_SetInt(int a_i) { _Set(a_i); }
void qCGoDelegateArgument::Ui_SetUInt(unsigned int a_u) { _Set(a_u); }
void qCGoDelegateArgument::Ui_SetFloat(float a_f) { _Set(a_f); }
void qCGoDelegateArgument::Ui_SetVec3(qCVec3 const& a_v) { _Set(a_v); }
bool qCGoDelegateArgument::IsBool() const { return _Is(9); }
bool qCGoDelegateArgument::IsInt() const { return _Is(8); }
bool qCGoDelegateArgument::IsUInt() const { return _Is(7); }
bool qCGoDelegateArgument::IsFloat() const { return _Is(15); }
bool qCGoDelegateArgument::IsVec3() const { return _Is(c_uGoDelegateVec3ClassId); }
bool qCGoDelegateArgument::GetBool() const { return _Get<bool>(); }
int qCGoDelegateArgument::GetInt() const { return _Get<int>(); }
unsigned int qCGoDelegateArgument::GetUInt() const { return _Get<unsigned int>(); }
float qCGoDelegateArgument::GetFloat() const { return _Get<float>(); }
// The fallback is named explicitly here instead of going through _Get, whose T() would depend on
// what qCVec3's default constructor does.
qCVec3 qCGoDelegateArgument::GetVec3() const { return IsVec3() ? m_oValue.GetValue<qCVec3>() : qCVec3::Null; }

bool qCGoDelegateArgument::Serialize(qISerializer& a_roSerializer, char const*)
{
    // Only the value is stored. The links to the delegate and to the argument are not, so Setup
    // has to run again after loading.
    unsigned int uFormat = 0;
    return a_roSerializer.Serialize(uFormat, "") && qSTSerialize<qCVariant>::Serialize(a_roSerializer, m_oValue, "Value");
}

// ---------------------------------------------------------------- delegate

void qCGoDelegate::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Method"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-file-page.png"_qs);
}

// The target pointer's owner is the delegate itself, which passes requests on through
// GetActualOwner. That answers null until Initialize has run, so the target should not be resolved
// earlier.
qCGoDelegate::qCGoDelegate() : m_oTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default) {}

qCGoDelegate::~qCGoDelegate() { m_oTarget.Unresolve(); }

void qCGoDelegate::Initialize(qIGoPtrOwner& a_roOwner)
{
    m_pOuterOwner = &a_roOwner;
}

qCGameObject* qCGoDelegate::Resolve()
{
    qCGameObject* const pTarget = m_oTarget._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    // The flag records that resolving was attempted, not that it worked: it is set even when
    // pTarget is null. Test the returned pointer to know whether there is a target.
    m_bResolved = true;
    return pTarget;
}

void qCGoDelegate::Unresolve()
{
    m_oTarget.Unresolve();
    m_bResolved = false;
}

void qCGoDelegate::Terminate()
{
    // The pointer is the delegate's own and keeps its name: a call moved to
    // another signal names the same target there.
    Unresolve();
    m_pOuterOwner = nullptr;
}

qIMetaMethod* qCGoDelegate::FindMethod(qCTGoPtr<qCGameObject> const& a_roTarget, qISerializable* a_pSubObject,
                                       unsigned int a_uMethodId)
{
    // With a sub-object, the method is looked up in the sub-object's class and the target's class
    // is not consulted.
    qIMetaClass const* const pClass = a_pSubObject ? a_pSubObject->GetMetaClass() : a_roTarget.GetTargetBestMetaClass();
    return pClass ? pClass->FindMethod(a_uMethodId, true) : nullptr;
}

qISerializable* qCGoDelegate::FindSubObject(qCTGoPtr<qCGameObject> const& a_roTarget, int a_iId)
{
    // Only a resolved target is searched, so the result is null before Resolve even if the named
    // object exists.
    qCGameObject* const pTarget = a_roTarget.Get();
    return pTarget ? pTarget->GetSubOjectFromId(a_iId) : nullptr;
}

bool qCGoDelegate::CanInvoke() const
{
    if (!m_oTarget.Get() || m_uMethodId == 0)
        return false;
    qISerializable* pSubObject = nullptr;
    // An id of -1 means the target itself. Any other id that finds nothing is a failure and must
    // not fall back to the target, because the method id would then be searched for in the wrong
    // class.
    if (m_iSubObjectId != -1 && !(pSubObject = FindSubObject(m_oTarget, m_iSubObjectId)))
        return false;
    return FindMethod(m_oTarget, pSubObject, m_uMethodId) != nullptr;
}

// Unlike CanInvoke, this does not require a resolved target when m_iSubObjectId is -1: the class
// then comes from GetTargetBestMetaClass. With a sub-object id it still does, because
// FindSubObject needs the object itself.
qIMetaMethod* qCGoDelegate::GetMethod() const
{
    if (m_uMethodId == 0)
        return nullptr;
    qISerializable* pSubObject = nullptr;
    if (m_iSubObjectId != -1 && !(pSubObject = FindSubObject(m_oTarget, m_iSubObjectId)))
        return nullptr;
    return FindMethod(m_oTarget, pSubObject, m_uMethodId);
}

bool qCGoDelegate::Invoke(qCTBuffer<qCVariant> const& a_aArguments, qCVariant* a_pResult) const
{
    if (!CanInvoke())
        return false;
    // CanInvoke has just made the same two lookups successfully, so pMethod can be used without a
    // null test. The arguments are the caller's; the values prepared in m_vArguments are not read
    // here.
    qISerializable* const pSubObject = m_iSubObjectId != -1 ? FindSubObject(m_oTarget, m_iSubObjectId) : nullptr;
    qIMetaMethod* const pMethod = FindMethod(m_oTarget, pSubObject, m_uMethodId);
    return pMethod->Invoke(GoDelegateCallObject(m_oTarget.Get(), pSubObject), a_aArguments, a_pResult);
}

bool qCGoDelegate::TryInvoke(qCTBuffer<qCVariant> const& a_aArguments, qCVariant* a_pResult) const
{
    return CanInvoke() && Invoke(a_aArguments, a_pResult);
}

void qCGoDelegate::SetupArguments()
{
    qIMetaMethod* const pMethod = GetMethod();
    if (!pMethod)
    {
        // Without a method there is nothing to match the values against, so they are dropped. With
        // a sub-object id this also happens while the target is unresolved, so resolve it before
        // calling if the values must be kept.
        m_vArguments.Clear();
        return;
    }
    unsigned int const uCount = pMethod->GetArgumentsCount();
    m_vArguments.SetLength(uCount, true);
    for (unsigned int u = 0; u < uCount; ++u)
        m_vArguments[u].Setup(*this, pMethod->GrabArgument(u));
}

qCGameObject* qCGoDelegate::GetTargetNow() const
{
    // Labels and checks can thus describe a target before registration. CanInvoke does not use
    // this lookup, so an object found here is not necessarily one that can be invoked.
    return m_oTarget.Get() ? m_oTarget.Get() : m_oTarget.TestResolve();
}

void qCGoDelegate::BuildLabel(qCTString<char>& a_rsOut) const
{
    qCGameObject* const pTarget = GetTargetNow();
    // The marker goes in front of the name and does not replace it. A missing target "Door" with
    // sub-object id 3 gives "<not found>Door.Sub Object (3)", with no method part because
    // GetMethod then returns null. The text is appended to whatever a_rsOut already holds.
    if (!pTarget)
        a_rsOut += "<not found>";
    if (m_oTarget.IsContextLevel())
        a_rsOut._AddStr(m_oTarget.GetGoNameOnly());
    else
        a_rsOut._AddStr(m_oTarget.GetTargetName());
    if (m_iSubObjectId != -1)
    {
        a_rsOut += ".";
        qCTString<char> sName;
        if (pTarget)
        {
            pTarget->GetSubObjectName(m_iSubObjectId, sName);
            a_rsOut._AddStr(sName);
        }
        else
        {
            qStringBlindFormat(sName, "Sub Object ({0})", m_iSubObjectId);
            a_rsOut._AddStr(sName);
        }
    }
    if (qIMetaMethod const* const pMethod = GetMethod())
    {
        a_rsOut += ".";
        a_rsOut._AddStr(pMethod->GetCleanName());
    }
}

void qCGoDelegate::FormatTo(qCTString<char>& a_rsOut) const
{
    a_rsOut._AddStr(m_oTarget.GetTargetName());
    a_rsOut += ".";
    // An unset method and one that cannot be found read differently. A sub-object's method also
    // shows as not found while the target is unresolved.
    if (m_uMethodId == 0)
        a_rsOut += "<None>";
    else if (qIMetaMethod const* const pMethod = GetMethod())
        a_rsOut._AddStr(pMethod->GetCleanName());
    else
        a_rsOut += "<not found>";
}

void qCGoDelegate::GameCheck(qSGameCheck::EType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom,
                             qCTStr<char> const& a_rsPrefix) const
{
    qCTString<char> sLabel;
    BuildLabel(sLabel);
    qCTString<char> const sPrefix(a_rsPrefix);
    qCTString<char> sText;
    qStringBlindFormat(sText, "{0} {1} target error", sPrefix, sLabel);
    qWarnIfGoPtrEmptyOrNotFound(a_roReport, m_oTarget, sText, 0, a_pAtom);
    // An empty or unknown target has been reported just above, so the checks that depend on it are
    // skipped.
    if (!qGoPtrIsValid(m_oTarget))
        return;
    qCGameObject* const pTarget = GetTargetNow();
    // This does not return after reporting, so a bad sub-object and an unset method can both
    // appear in one check.
    if (m_iSubObjectId != -1 && (!pTarget || !pTarget->GetSubOjectFromId(m_iSubObjectId)))
    {
        sText.Clear();
        qStringBlindFormat(sText, "{0} {1} Sub Object Invalid", sPrefix, sLabel);
        a_roReport.AddEntry(qSGameReportLevel::Error, sText, 0, a_pAtom);
    }
    if (m_uMethodId == 0)
    {
        sText.Clear();
        qStringBlindFormat(sText, "{0} {1} method not set", sPrefix, sLabel);
        a_roReport.AddEntry(qSGameReportLevel::Error, sText, 0, a_pAtom);
    }
    else if (pTarget && !pTarget->GetMetaClass()->FindMethod(m_uMethodId, true))
    {
        sText.Clear();
        qStringBlindFormat(sText, "{0} {1} method not found", sPrefix, sLabel);
        a_roReport.AddEntry(qSGameReportLevel::Error, sText, 0, a_pAtom);
    }
}

bool qCGoDelegate::Serialize(qISerializer& a_roSerializer, char const*)
{
    // Saving writes 3, while loading overwrites it with the stored word or, for older files, sets
    // it to 0. Format 0 holds the method id and the target, formats 1 and 2 add the trailing bool,
    // and format 3 also has the sub-object id between method and target. The reads must keep this
    // order.
    unsigned int uFormat = 3;
    if (a_roSerializer.IsSaving() || a_roSerializer.IsFileVersionAtLeast(9))
    {
        if (!a_roSerializer.Serialize(uFormat, ""))
            return false;
    }
    else
        uFormat = 0;
    if (!a_roSerializer.Serialize(m_uMethodId, ""))
        return false;
    // When the id is not in the data, m_iSubObjectId keeps its current value, which on a new
    // delegate is -1, the target itself.
    if (uFormat >= 3 && !a_roSerializer.Serialize(m_iSubObjectId, ""))
        return false;
    if (!m_oTarget.Serialize(a_roSerializer, ""))
        return false;
    bool bUnused = false;
    return uFormat == 0 || a_roSerializer.Serialize(bUnused, "");
}

// ----------------------------------------------------------------- results

bool qGoDelegateResultAsDouble(qCVariant const& a_roResult, double& a_rdOut)
{
    // On every false return a_rdOut is left as it was, so callers must test the result before
    // using it.
    if (a_roResult.IsEmpty() || !a_roResult.GetType())
        return false;
    void const* const p = a_roResult.GetValuePtr();
    // Each case reads the raw storage as the exact C++ type of that id, so a wrong pairing would
    // misread memory instead of converting the value.
    switch (a_roResult.GetType()->GetId())
    {
    case 3: a_rdOut = *static_cast<unsigned char const*>(p); return true;
    case 4: a_rdOut = *static_cast<signed char const*>(p); return true;
    case 5: a_rdOut = *static_cast<unsigned short const*>(p); return true;
    case 6: a_rdOut = *static_cast<short const*>(p); return true;
    case 7: a_rdOut = *static_cast<unsigned int const*>(p); return true;
    case 8: a_rdOut = *static_cast<int const*>(p); return true;
    case 9: a_rdOut = *static_cast<bool const*>(p) ? 1.0 : 0.0; return true;
    case 15: a_rdOut = *static_cast<float const*>(p); return true;
    case 16: a_rdOut = *static_cast<double const*>(p); return true;
    // A double holds whole numbers exactly only up to 2^53, so larger 64-bit results may be
    // rounded: 9007199254740993 becomes 9007199254740992. Comparing such results for equality can
    // therefore match neighbouring values.
    case 22: a_rdOut = static_cast<double>(*static_cast<unsigned long long const*>(p)); return true;
    case 23: a_rdOut = static_cast<double>(*static_cast<long long const*>(p)); return true;
    default: return false;
    }
}
