// The show/hide bloc.
#include "Common/CinematicGame/qCShowHideCineBloc.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Game/qBaseLightGo.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Sets the visibility of one target object on entry and the reverse on exit. The target is held by
// name, resolved in LoadData and released in UnloadData, and fetched anew at each use, so a target
// that is not there is skipped. With the forced-light option, Entering also saves the light's
// camera activation, Update keeps it on, and Exiting puts the saved value back.
qIMPLEMENT_CLASS(qCShowHideCineBloc);

namespace
{
unsigned long ShowHideOffset(qCShowHideCineBloc const& a_roSample, void const* a_pMember)
{
    // Byte distance of a member from the start of the object, measured on a real sample because
    // attributes are registered by offset.
    return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&a_roSample));
}

qCBaseLightGo* ShowHideAsLight(qCGameObject* a_pObject)
{
    qIMetaClass const* const pLight = qCTRegisterClass<qCBaseLightGo>::MetaClass();
    // Null for a null object or one that is not a light, so callers need a single test.
    return a_pObject && a_pObject->GetMetaClass()->IsKindOf(*pLight) ? static_cast<qCBaseLightGo*>(a_pObject) : nullptr;
}
} // namespace

void qCShowHideCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
    a_roMetaClass.SetLabel("Show/hide object"_qs);
    a_roMetaClass.SetIcon(qIcons::Eye);
    qCShowHideCineBloc const o;
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 127740999, "m_pGo"_qs, ShowHideOffset(o, &o.m_pGo))
        .SetLabel("Target"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 127740299, "m_bShow"_qs, ShowHideOffset(o, &o.m_bShow))
        .SetLabel("Show during bloc"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 127741000, "m_bWarnIfNotFound"_qs, ShowHideOffset(o, &o.m_bWarnIfNotFound));
    qTRegisterAttribute<bool>(a_roMetaClass, 137350414, "m_bForceLightVisibility"_qs,
                              ShowHideOffset(o, &o.m_bForceLightVisibility))
        .SetHelp("Ensures light is visible for the duration of the bloc\neven if camera said it is not visible"_qs);
}

qCShowHideCineBloc::qCShowHideCineBloc()
    : qIDurationCineBloc(1.0f), m_pGo(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

qCShowHideCineBloc::~qCShowHideCineBloc() { m_pGo._Terminate(); }

bool qCShowHideCineBloc::Serialize(qISerializer& s)
{
    unsigned int const uMinor = s.IsSaving() ? 4u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIDurationCineBloc::Serialize(s) || !m_pGo.Serialize(s, ""))
        return false;
    // The chain reads in stored order and stops at the first failure. Minor 3 data gives the
    // warning and forced-light flags, while m_bShow keeps its value, true on a new bloc.
    return (uMinor < 4 || s.Serialize(m_bShow, "")) && (uMinor < 1 || s.Serialize(m_bWarnIfNotFound, "")) &&
           (uMinor < 2 || s.Serialize(m_bForceLightVisibility, ""));
}

void qCShowHideCineBloc::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    if (a_eType == qSGameCheck::PreStart)
        qWarnIfGoPtrNotFound(a_roReport, m_pGo, "Unknown Go in show/hide"_qs, 0, a_pAtom);
}

void qCShowHideCineBloc::LoadData()
{
    qIDurationCineBloc::LoadData();
    m_pGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCShowHideCineBloc::UnloadData()
{
    m_pGo.Unresolve();
    qIDurationCineBloc::UnloadData();
}

void qCShowHideCineBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    qCGameObject* const pObject = m_pGo.Get();
    if (!pObject)
        return;
    if (m_bForceLightVisibility)
        if (qCBaseLightGo* const pLight = ShowHideAsLight(pObject))
        {
            // Saved before it is overwritten: a light at false is stored as False, forced to true,
            // and returned to false by Exiting.
            m_oSavedLightState = qCTriBool(pLight->IsCameraEnabled());
            pLight->SetCameraEnabled(true);
        }
    pObject->SetVisible(m_bShow);
}

void qCShowHideCineBloc::Update(qSTime const&)
{
    if (!m_bForceLightVisibility)
        return;
    // Repeated because a camera may apply its own light settings again between two updates.
    if (qCBaseLightGo* const pLight = ShowHideAsLight(m_pGo.Get()))
        pLight->SetCameraEnabled(true);
}

void qCShowHideCineBloc::Exiting(qSTime const& a_roTime)
{
    if (qCGameObject* const pObject = m_pGo.Get())
    {
        pObject->SetVisible(!m_bShow);
        // A bloc that has never forced a light leaves the camera activation alone.
        if (m_oSavedLightState.m_eState != qCTriBool::Default)
            if (qCBaseLightGo* const pLight = ShowHideAsLight(pObject))
                pLight->SetCameraEnabled(m_oSavedLightState.m_eState == qCTriBool::True);
    }
    qIDurationCineBloc::Exiting(a_roTime);
}
