// Game-object readers.
#include "Common/Engine/qGoReader.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Reads one value from another game object by reflection, by calling a method without arguments or
// fetching a field. The reader is itself the owner of its target pointer and relays name lookups
// to the owner given to Initialize, so Initialize must come before Resolve. Resolving the target
// leads to a member lookup by id, and the member found is cached for CanRead, Read and the label
// functions. SceneChanged repeats the lookup when the target object changes, while Unresolve and
// Terminate drop the cached member.
qIMPLEMENT_CLASS(qCGoReader);

void qCGoReader::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Reader"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-file-page.png"_qs);
}

qCGoReader::qCGoReader() : m_oTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default) {}

// Unresolves while the reader is still whole, since the pointer reports the loss to its owner,
// which is this object.
qCGoReader::~qCGoReader() { m_oTarget.Unresolve(); }

void qCGoReader::Initialize(qIGoPtrOwner& a_roOwner, qIMetaType const& a_roValueType)
{
    // Only addresses are kept, so the owner and the value type must outlive their use here.
    m_pActualOwner = &a_roOwner;
    m_pValueType = &a_roValueType;
}

void qCGoReader::Terminate()
{
    m_oTarget.Unresolve();
    // Cleared by hand because GoPtrUnresolving drops the member only on a rename.
    m_pMember = nullptr;
    m_pActualOwner = nullptr;
}

qIMetaMember const* qCGoReader::FindMember(qCTGoPtr<qCGameObject> const& a_roTarget, unsigned int a_uId)
{
    qIMetaClass const* const pClass = a_roTarget.GetTargetBestMetaClass();
    return pClass ? FindMember(*pClass, a_uId) : nullptr;
}

qIMetaMember const* qCGoReader::FindMember(qIMetaClass const& a_roClass, unsigned int a_uId)
{
    // Methods win: an id that matches both a method and a field yields the method.
    if (qIMetaMember const* const pMethod = a_roClass.FindMethod(a_uId, true))
        return pMethod;
    return a_roClass.FindField(a_uId, true);
}

void qCGoReader::_FindMember()
{
    // Id 0 means no member is chosen and leaves m_pMember as it was; a failed lookup of any other
    // id sets it to null.
    if (m_uMemberId != 0)
        m_pMember = FindMember(m_oTarget, m_uMemberId);
}

void qCGoReader::Resolve()
{
    // Set before the attempt, so it records that resolution was requested, not that a target was
    // found.
    m_bResolved = true;
    if (m_oTarget._TryToResolve(qSGoPtrResolvingChangeReason::Registration))
        _FindMember();
}

void qCGoReader::SceneChanged()
{
    if (m_oTarget.SceneChanged())
        _FindMember();
}

void qCGoReader::Unresolve()
{
    m_oTarget.Unresolve();
    m_pMember = nullptr;
    m_bResolved = false;
}

void qCGoReader::GoPtrUnresolving(qSGoPtrResolvingChangeReason::EType a_eReason, qIGoPtr const& a_roPtr)
{
    qCGoPtrOwnerRelay::GoPtrUnresolving(a_eReason, a_roPtr);
    if (a_eReason != qSGoPtrResolvingChangeReason::TargetNameChanged || !m_pMember)
        return;
    qIMetaClass const* const pGameObject = _qGetGameObjectMetaClass();
    qCMetaClass const* const pDeclaring = m_pMember->GetClass();
    // A member declared by the game-object class or one of its bases exists on every game object
    // and survives a rename. One declared by a derived class may not exist on the new target, so
    // it is dropped; m_uMemberId stays for the next lookup.
    if (!pGameObject || !pDeclaring || !pGameObject->IsKindOf(*pDeclaring))
        m_pMember = nullptr;
}

bool qCGoReader::CanRead() const
{
    // Both are tested because the cached member can outlive the resolved object, for instance
    // after a scene change.
    if (!m_oTarget.Get() || !m_pMember)
        return false;
    // A method that wants arguments would be refused by reflection anyway.
    if (m_pMember->GetItemType() == qIMetaItem::c_uItemMethod)
        return static_cast<qIMetaMethod const*>(m_pMember)->GetArgumentsCount() == 0;
    return true;
}

void qCGoReader::Read(qCVariant& a_roOut) const
{
    // Reflection addresses an object by its most derived part.
    void* const pObject = dynamic_cast<void*>(m_oTarget.Get());
    if (m_pMember->GetItemType() == qIMetaItem::c_uItemMethod)
    {
        qCTBuffer<qCVariant> const aNoArguments;
        static_cast<qIMetaMethod const*>(m_pMember)->Invoke(pObject, aNoArguments, &a_roOut);
    }
    else
        static_cast<qIMetaField const*>(m_pMember)->_GetValue(pObject, a_roOut, 0xFFFFFFFFu, 0);
}

bool qCGoReader::TryRead(qCVariant& a_roOut) const
{
    // On failure a_roOut is left untouched.
    if (!CanRead())
        return false;
    Read(a_roOut);
    return true;
}

qCTStr<char> qCGoReader::_GetMemberCleanName() const
{
    // Needs a non-null m_pMember; both callers test it first.
    if (m_pMember->GetItemType() == qIMetaItem::c_uItemMethod)
        return static_cast<qIMetaMethod const*>(m_pMember)->GetCleanName();
    return qIMetaItem::GetCleanName(m_pMember->GetName());
}

void qCGoReader::BuildLabel(qCTString<char>& a_rsOut) const
{
    if (!m_oTarget.TestResolve())
        a_rsOut += "<not found>";
    // The level context is left out as the common case: "level:Door" gives "Door.", while
    // "scene:Door" stays "scene:Door.".
    if (m_oTarget.IsContextLevel())
        a_rsOut._AddStr(m_oTarget.GetGoNameOnly());
    else
        a_rsOut._AddStr(m_oTarget.GetTargetName());
    a_rsOut += ".";
    if (m_pMember)
        a_rsOut._AddStr(_GetMemberCleanName());
}

void qCGoReader::FormatTo(qCTString<char>& a_rsOut) const
{
    a_rsOut._AddStr(m_oTarget.GetTargetName());
    a_rsOut += ".";
    // Looks only at the cached member, so a non-zero id also shows "<not found>" before the first
    // resolution.
    if (m_uMemberId == 0)
        a_rsOut += "<None>";
    else if (!m_pMember)
        a_rsOut += "<not found>";
    else
        a_rsOut._AddStr(_GetMemberCleanName());
}

void qCGoReader::GameCheck(qSGameCheck::EType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom,
                           qCTStr<char> const& a_rsPrefix) const
{
    qCTString<char> sLabel;
    BuildLabel(sLabel);
    qCTString<char> const sPrefix(a_rsPrefix);
    qCTString<char> sText;
    qStringBlindFormat(sText, "{0} {1} target error", sPrefix, sLabel);
    qWarnIfGoPtrEmptyOrNotFound(a_roReport, m_oTarget, sText, 0, a_pAtom);
    if (!qGoPtrIsValid(m_oTarget))
        return;
    sText.Clear();
    if (m_uMemberId == 0)
    {
        qStringBlindFormat(sText, "{0} {1} method not set", sPrefix, sLabel);
        a_roReport.AddEntry(qSGameReportLevel::Error, sText, 0, a_pAtom);
        return;
    }
    // Looks the target up afresh and searches the object's own class, so the check does not depend
    // on an earlier Resolve.
    qCGameObject* const pTarget = m_oTarget.TestResolve();
    // A field is read as well as a method: the check looks for either.
    if (pTarget && !FindMember(*pTarget->GetMetaClass(), m_uMemberId))
    {
        qStringBlindFormat(sText, "{0} {1} method not found", sPrefix, sLabel);
        a_roReport.AddEntry(qSGameReportLevel::Error, sText, 0, a_pAtom);
    }
}

bool qCGoReader::Serialize(qISerializer& a_roSerializer, char const*)
{
    unsigned int uFormat = 0;
    if (!a_roSerializer.Serialize(uFormat, ""))
        return false;
    // Stays empty when there is no value type, which loads back as null.
    qCMetaTypeFullId oTypeId;
    if (a_roSerializer.IsSaving() && m_pValueType)
        oTypeId = m_pValueType->ComputeFullId();
    if (!qSTSerialize<qCMetaTypeFullId>::Serialize(a_roSerializer, oTypeId, ""))
        return false;
    if (!a_roSerializer.IsSaving())
    {
        // An id that matches no registered class keeps the current value type.
        if (oTypeId.GetCount() == 0)
            m_pValueType = nullptr;
        else if (qIMetaType const* const pType = qCMetaClassLister::GrabInstance().TryFindMetaClassByFullId(oTypeId))
            m_pValueType = pType;
    }
    return a_roSerializer.Serialize(m_uMemberId, "") && m_oTarget.Serialize(a_roSerializer, "");
}
