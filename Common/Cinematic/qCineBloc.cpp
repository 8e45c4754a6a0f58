// The bloc bases: stored forms, target resolution through the cinematic's
// context, names and editor envelopes.
#include "Common/Cinematic/qCineBloc.h"

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"

// Gives timeline blocs their shared behaviour: reflected properties, a versioned stored form,
// target lookup and fade envelopes. Serialize reads or writes the base fields by minor version,
// and qIDurationCineBloc adds its duration after them. GetSelectableGoList and ResolveGo both go
// through m_pCinematic to the context's level and scene, so a bloc without an owner finds nothing.
qIMPLEMENT_CLASS(qICineBloc);
qIMPLEMENT_CLASS(qIDurationCineBloc);

namespace
{
// A bloc to measure the base's field offsets on: the base itself is abstract.
struct qSCineBlocSample : qICineBloc
{
    float GetDuration() const override { return 0.0f; }
};
} // namespace

void qICineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
    a_roMetaClass.SetLabel("Cinematic bloc"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_component.png"_qs);
    qSCineBlocSample const oSample;
    // Offsets are taken from the qICineBloc part of a live object, because the class has virtual
    // functions and two bases, where offsetof is not guaranteed to work.
    char const* const pBase = reinterpret_cast<char const*>(static_cast<qICineBloc const*>(&oSample));
    auto const uOffset = [pBase](void const* a_pMember)
    { return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - pBase); };
    // No member ids are given for the base's fields: they take dynamic ones.
    qTRegisterAttribute<float>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_fStartTime"_qs, uOffset(&oSample.m_fStartTime))
        .SetUnit(qCUnit::S);
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_sBlocName"_qs,
                                         uOffset(&oSample.m_sBlocName));
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bEnabled"_qs, uOffset(&oSample.m_bEnabled));
    // Registered through accessors because the base holds no duration field. The setter ignores
    // blocs that refuse a duration, so a write through reflection does not reach the fatal
    // SetDuration.
    qIMetaProperty& roDuration = _qRegisterAccessorProperty<qICineBloc>(
        a_roMetaClass, qIMetaItem::GetNewDynamicId(), "GetDuration/SetDuration"_qs, &qICineBloc::GetDuration,
        &qICineBloc::_SetDurationWhenSettable);
    roDuration.SetUnit(qCUnit::S);
    // The minimum belongs to the reflected property only; SetDuration called from code applies no
    // such limit.
    roDuration.AddConstraint(*new qCTMinMetaConstraint<float>(0.01f));
}

bool qICineBloc::Serialize(qISerializer& a_roSerializer)
{
    // The 4 written here must stay equal to the minor given to SetVersion, since a later load
    // picks its fields by that number.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 4u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qISerializable::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_fStartTime, ""))
        return false;
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_bEnabled, ""))
        return false;
    // Minors 2 and 3 dropped the name from cooked data; 4 always has it.
    bool const bName = uMinor >= 4 || (uMinor >= 2 && !a_roSerializer.m_bCooked);
    // Cooked data of minor 2 goes straight from the enabled flag to the end, while uncooked data
    // of minor 2 has the name here. Reading a field that was not written would shift all that
    // follows.
    if (bName && !a_roSerializer.Serialize(m_sBlocName, ""))
        return false;
    return uMinor < 3 || a_roSerializer.Serialize(m_uLine, "");
}

bool qICineBloc::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // Both the old name and version 1.0 exactly must match; any other change is left to the parent
    // class.
    if (a_roInfo.m_rsLoadedName == "qCCineBloc"_qs && a_roInfo.m_roLoadedInfo == qSClassInfo(1, 0))
        return a_roInfo.HandleClassNameChange("qCCineBloc"_qs, "qICineBloc"_qs);
    return qISerializable::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qICineBloc::SetDuration(float)
{
    qAssertion::_Fatal("qICineBloc::SetDuration", "this bloc has no settable duration", __LINE__);
}

// Returns a reference, so the shared empty buffer stands in whenever the context lacks what is
// asked for.
qCTBuffer<qCGameObject*> const& qICineBloc::GetSelectableGoList(qCTStr<char> const& a_rsContext) const
{
    qCCinematicContext const* const pContext = m_pCinematic ? &m_pCinematic->m_oContext : nullptr;
    if (!pContext)
        return qCGameObject::c_vpEmptyGameObjectBuffer;
    // Tested before the scene, so the level's objects can be listed even when no scene is set.
    if (a_rsContext == ContextLevel)
        return pContext->m_pLevel ? pContext->m_pLevel->GetGameObjects() : qCGameObject::c_vpEmptyGameObjectBuffer;
    if (!pContext->m_pScene)
        return qCGameObject::c_vpEmptyGameObjectBuffer;
    if (a_rsContext == ContextScene)
        return pContext->m_pScene->GetGameObjects();
    if (a_rsContext == ContextSibling)
        return pContext->m_pLevel ? pContext->m_pScene->GetSiblingGameObjects(*pContext->m_pLevel)
                                  : qCGameObject::c_vpEmptyGameObjectBuffer;
    // Any string other than the three fixed contexts is handed to the scene as the name of another
    // context.
    return pContext->m_pScene->GetOtherCtxGameObjects(a_rsContext);
}

// Follows the same order of tests as GetSelectableGoList. Keep the two in step, or an object
// offered for a context may not resolve in it.
qCGameObject* qICineBloc::ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const
{
    qCCinematicContext const* const pContext = m_pCinematic ? &m_pCinematic->m_oContext : nullptr;
    if (!pContext)
        return nullptr;
    if (a_rsContext == ContextLevel)
        return pContext->m_pLevel ? pContext->m_pLevel->_ResolveLevelGo(a_rsName) : nullptr;
    if (!pContext->m_pScene)
        return nullptr;
    if (a_rsContext == ContextScene)
        return pContext->m_pScene->_ResolveSceneGo(a_rsName);
    if (a_rsContext == ContextSibling)
        return pContext->m_pLevel ? pContext->m_pScene->_ResolveSiblingGo(*pContext->m_pLevel, a_rsName) : nullptr;
    return pContext->m_pScene->_ResolveOtherCtxGo(a_rsContext, a_rsName);
}

void qICineBloc::GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const
{
    if (m_pCinematic && m_pCinematic->m_oContext.m_pScene)
        m_pCinematic->m_oContext.m_pScene->_GetAvaliableContexts(a_roLister);
}

void qICineBloc::BuildBlocName(qCTString<char>& a_rsOut) const
{
    if (m_sBlocName.GetLength() != 0)
        a_rsOut = m_sBlocName;
    else
        BuildShortName(a_rsOut);
}

void qICineBloc::GetFadeInOutPoints(qCTVector<qCVec2>& a_rvPoints, float a_fFade) const
{
    if (a_fFade > 0.0f)
        GetFadeInOutPoints(a_rvPoints, a_fFade, a_fFade);
}

// Replaces what the vector held. With a duration of 5, a fade in of 1 and a fade out of 2, the
// points are (0, 0), (1, 1), (3, 1) and (5, 0). Fades are used as given: a fade in of 0 puts the
// first two points at the same time, an immediate rise.
void qICineBloc::GetFadeInOutPoints(qCTVector<qCVec2>& a_rvPoints, float a_fFadeIn, float a_fFadeOut) const
{
    float const fDuration = GetDuration();
    a_rvPoints.Clear();
    a_rvPoints.AddParam(qCVec2(0.0f, 0.0f));
    a_rvPoints.AddParam(qCVec2(a_fFadeIn, 1.0f));
    a_rvPoints.AddParam(qCVec2(fDuration - a_fFadeOut, 1.0f));
    a_rvPoints.AddParam(qCVec2(fDuration, 0.0f));
}

// Uses the stored name rather than BuildBlocName, so an unnamed bloc shows as its class followed
// by empty quotes.
void _qCineBlocContextStackAppend(qCTString<char>& a_rsText, qICineBloc const& a_roBloc)
{
    a_rsText._AddStr(a_roBloc.GetMetaClass()->GetName());
    a_rsText += " '";
    a_rsText._AddStr(a_roBloc.m_sBlocName);
    a_rsText += "'";
}

// No property is registered here because the base already reflects the duration through its
// accessors.
void qIDurationCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Duration cinematic bloc"_qs);
}

unsigned int qIDurationCineBloc::GetClassId() const
{
    return c_uClassId;
}

bool qIDurationCineBloc::Serialize(qISerializer& a_roSerializer)
{
    // If the base part fails, the duration is not read and m_fDuration keeps its value.
    return qICineBloc::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fDuration, "");
}
