// The control and event blocs of scheduled visual effects.
#include "Common/Game/qVfxCineBlocs.h"

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qVisualEffect.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"

// Gives a visual-effect schedule its two kinds of bloc. ResolveVfx binds the control bloc by name
// to a runtime in an effect pool, and has to run before Entering and Exiting can start or softly
// stop that runtime. The event bloc builds a named event from its own bloc name on entering and
// hands it to up to two receivers. Both Serialize methods branch on the stored minor version, so
// older data still loads.
qIMPLEMENT_CLASS(qCVfxControlCineBloc);
qIMPLEMENT_CLASS(qCVfxEventCineBloc);

bool qCVfxControlCineBloc::m_bLowPerfFxEnable = false;

namespace qVfxCineBlocsLocal
{
// The attributes have no fixed ids (the blocs store them by their own
// Serialize); offsets are measured on a sample, the class not being standard layout.
template <class T, class C>
void AddAttribute(qCMetaClass& a_roMetaClass, C const& a_roSample, T const& a_rtMember, char const* a_szName)
{
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rtMember)
                                                             - reinterpret_cast<char const*>(&a_roSample));
    qTRegisterAttribute<T>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), qCTStr<char>(a_szName, true, true), uOffset);
}
} // namespace qVfxCineBlocsLocal

void qCVfxControlCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("VFX Schedule"_qs);
    a_roMetaClass.SetIcon(qIcons::VFx);
    qCVfxControlCineBloc const oSample;
    qVfxCineBlocsLocal::AddAttribute(a_roMetaClass, oSample, oSample.m_sEffectName, "m_sEffectName");
    qVfxCineBlocsLocal::AddAttribute(a_roMetaClass, oSample, oSample.m_bLowPerf, "m_bLowPerf");
}

bool qCVfxControlCineBloc::Serialize(qISerializer& s)
{
    // Saving has no loaded class info to ask, so the minor is taken as 1; keep it equal to the
    // version set in StaticConstructor.
    unsigned int const uMinor = s.IsSaving() ? 1u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!(qIDurationCineBloc::Serialize(s) && s.Serialize(m_sEffectName, "")))
        return false;
    // Data of minor 0 ends with the effect name, so nothing more is read and m_bLowPerf keeps its
    // present value.
    return uMinor < 1 || s.Serialize(m_bLowPerf, "");
}

void qCVfxControlCineBloc::ResolveVfx(qCVisualEffectSettings const& a_roSettings, qCVisualEffectRtPool& a_roPool)
{
    // Cleared first, so that an empty or unknown name leaves no runtime from an earlier resolve.
    m_pResolvedVfx = nullptr;
    if (m_sEffectName.GetLength() == 0)
        return;
    for (unsigned int u = 0; u < a_roSettings.GetCount(); ++u)
    {
        if (!a_roSettings.Get(u).m_sName.Equals(m_sEffectName))
            continue;
        // The pool may hold fewer runtimes than settings (a class that could not be made).
        if (u < a_roPool.GetCount())
            m_pResolvedVfx = &a_roPool.Get(u);
        // With settings A, B, B the name B means index 1: the search ends there even when the pool
        // has no runtime 1.
        return;
    }
}

void qCVfxControlCineBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    if (_Acts() && m_pResolvedVfx)
        m_pResolvedVfx->Start(a_roTime);
}

void qCVfxControlCineBloc::Exiting(qSTime const& a_roTime)
{
    qIDurationCineBloc::Exiting(a_roTime);
    if (_Acts() && m_pResolvedVfx)
        m_pResolvedVfx->Stop(false);
}

void qCVfxEventCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Game Named Event"_qs);
    a_roMetaClass.SetIcon(qIcons::Lightning);
}

bool qCVfxEventCineBloc::Serialize(qISerializer& s)
{
    unsigned int const uMinor = s.IsSaving() ? 1u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qICineBloc::Serialize(s))
        return false;
    // Only minor 0 has this extra string; it overwrites whatever name the base part left, because
    // Entering sends m_sBlocName.
    return s.IsSaving() || uMinor >= 1 || s.Serialize(m_sBlocName, "");
}

void qCVfxEventCineBloc::Entering(qSTime const& a_roTime)
{
    qIInstantCineBloc::Entering(a_roTime);
    qCGameNamedEvent const oEvent(m_sBlocName);
    if (m_pNotified)
        m_pNotified->OnGameNamedEvent(oEvent);
    // Either receiver may be absent; one object set as both gets the event twice.
    if (m_pCinematic && m_pCinematic->m_oContext.m_pEventReceiver)
        m_pCinematic->m_oContext.m_pEventReceiver->OnGameNamedEvent(oEvent);
}
