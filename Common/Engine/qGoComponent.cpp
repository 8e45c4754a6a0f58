// Game-object components: registrations, the stored form with the legacy
// settings reference, forwarding to the owner object and the transformed
// component's transform callbacks.
#include "Common/Engine/qGoComponent.h"

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCGoComponent);
qIMPLEMENT_CLASS(qITransformedGoCpt);

void qCGoComponent::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetLabel("Component"_qs);
    a_roMetaClass.SetIcon(qIcons::Component);
    // The C++ copy constructor is deleted, so reflection is given none to call.
    a_roMetaClass.m_pfCopyConstruct = nullptr;
}

bool qCGoComponent::Serialize(qISerializer& a_roSerializer)
{
    if (!qIGameAtom::Serialize(a_roSerializer))
        return false;
    // Saving writes nothing beyond the base part; the rest of this method only concerns loading.
    if (a_roSerializer.IsSaving())
        return true;
    unsigned int const uMinor = a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor != 1 && uMinor != 2)
        return true;
    // The reference is read into a temporary only to move the stream past it. Without this read, a
    // derived class would start reading its own fields from the middle of the old reference.
    qCGoSettingsRef oDropped(this);
    return a_roSerializer.Serialize(static_cast<qISerializable&>(oDropped), "");
}

bool qCGoComponent::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qIGameAtom::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    // This matches data in which qISerializable stands where the current hierarchy has qIGameAtom.
    // The loaded entry is rewritten as qIGameAtom and one added class is counted, and returning
    // true reports the mismatch as handled. Any other mismatch is left to the caller.
    if (!a_roInfo.m_rsLoadedName.Equals(qISerializable::ClassName())
        || !a_roInfo.m_rsCurrentName.Equals(qIGameAtom::ClassName()))
        return false;
    a_roInfo.m_rsLoadedName = qIGameAtom::ClassName();
    a_roInfo.m_uLoadedId = qIGameAtom::c_uClassId;
    ++a_roInfo.m_riAddedClasses;
    return true;
}

void qCGoComponent::BuildShortName(qCTString<char>& a_rsOut) const
{
    // With neither a name nor a meta class, a_rsOut keeps what the caller passed in.
    if (m_sName.GetLength())
        a_rsOut = m_sName;
    else if (qIMetaClass const* const pClass = GetMetaClass())
        a_rsOut = pClass->GetLabel();
}

qCTBuffer<qCGameObject*> const& qCGoComponent::GetSelectableGoList(qCTStr<char> const& a_rsContext) const
{
    // The method returns a reference, so the case without an owner needs a shared empty buffer
    // that outlives the call.
    return m_pOwner ? m_pOwner->GetSelectableGoList(a_rsContext) : qCGameObject::c_vpEmptyGameObjectBuffer;
}

qCGameObject* qCGoComponent::ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const
{
    return m_pOwner ? m_pOwner->ResolveGo(a_rsName, a_rsContext) : nullptr;
}

void qCGoComponent::GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const
{
    if (m_pOwner)
        m_pOwner->GetAvaliableContexts(a_roLister);
}

void qCGoComponent::_RegisterGoTransformChangedCallbacks(void (qCGoComponent::*a_pfOnInit)(unsigned int),
                                                         void (qCGoComponent::*a_pfOnCur)(unsigned int), bool a_bRegister)
{
    // Without an owner nothing is registered, and setting m_pOwner later does not make up for it.
    // Removal must be given the same two functions that were added.
    if (m_pOwner)
        m_pOwner->RegisterTransformChangedCallbacks(qCTCall1<unsigned int>(this, a_pfOnInit),
                                                    qCTCall1<unsigned int>(this, a_pfOnCur), a_bRegister);
}

// ---------------------------------------------------- transformed component

void qITransformedGoCpt::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Transformed component"_qs);
    a_roMetaClass.SetIcon(qIcons::ToolMove);
    a_roMetaClass.m_pfCopyConstruct = nullptr;
}

bool qITransformedGoCpt::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGoComponent::Serialize(a_roSerializer))
        return false;
    // Data older than minor 1 has no flag to read, so m_bFollowGoTransform keeps its current
    // value, false on a new component.
    if (!a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor < 1)
        return true;
    return a_roSerializer.Serialize(m_bFollowGoTransform, "");
}

void qITransformedGoCpt::_RegisterTransformCallbacks(bool a_bRegister)
{
    // C++ does not implicitly convert a pointer to a derived member into one to a base member,
    // hence the casts. Calling through them is valid because the object bound in the base method
    // is this same qITransformedGoCpt.
    _RegisterGoTransformChangedCallbacks(
        static_cast<void (qCGoComponent::*)(unsigned int)>(&qITransformedGoCpt::_GoInitTransformChanged),
        static_cast<void (qCGoComponent::*)(unsigned int)>(&qITransformedGoCpt::_GoCurTransformChanged), a_bRegister);
}

void qITransformedGoCpt::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    if (m_bFollowGoTransform)
        _RegisterTransformCallbacks(true);
}

// The reverse order of OnGameRegister: the callbacks come off before the base class is
// unregistered.
void qITransformedGoCpt::OnGameUnregister()
{
    if (m_bFollowGoTransform)
        _RegisterTransformCallbacks(false);
    qCGoComponent::OnGameUnregister();
}

void qITransformedGoCpt::SetFollowGoTransform(bool a_bFollow)
{
    // Returning on an unchanged value keeps the callbacks from being added twice or removed when
    // they were never added.
    if (a_bFollow == m_bFollowGoTransform)
        return;
    m_bFollowGoTransform = a_bFollow;
    if (IsGameRegistered())
        _RegisterTransformCallbacks(a_bFollow);
}

void qCGoComponent::Ui_PasteFromClipboard(qCUIEvent const&)
{
    // Unregistering lets go of the components' links: the owner is held here.
    qCGameObject* const pOwner = m_pOwner;
    // The level is also read before the owner is unregistered, so the notification goes to the
    // level the paste started in. An owner without a level is left alone.
    qCGameLevel* const pLevel = pOwner ? pOwner->GetLevel() : nullptr;
    if (!pLevel)
        return;
    pOwner->OnGameUnregister();
    pOwner->OnGameRegister();
    pLevel->_NotifyChange(qSGameLevelChange::Clear);
}
