// The signal, named-event and value-set blocs.
#include "Common/CinematicGame/qCCineBlocGameCall.h"

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qSerializer.h"

// Three blocs act on the game when a cinematic enters them: one fires a signal, one sends a named
// event to an object, one writes a boolean into an object's reflected member. The signal depends
// on loading, since LoadData registers it with the scene of the cinematic's context and Entering
// then builds the call info from that same context. The other two resolve their target pointer
// again on entering, so they can reach an object that was absent earlier, and do nothing when
// there is none.
qIMPLEMENT_CLASS(qCCineBlocGameCall);
qIMPLEMENT_CLASS(qCGoNamedEventCineBloc);
qIMPLEMENT_CLASS(qCCineBlocObjectValueSet);

namespace
{
template <class T>
unsigned long CineCallOffset(T const& a_roSample, void const* a_pMember)
{
    return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&a_roSample));
}
} // namespace

// ------------------------------------------------------------ game signal

void qCCineBlocGameCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Game signal"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_signal_32.png"_qs);
    // A throwaway instance, needed because the offset is taken from real member addresses.
    qCCineBlocGameCall const o;
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 119464670, "m_oGameSignal"_qs, CineCallOffset(o, &o.m_oGameSignal))
        .SetLabel("Signal"_qs);
}

// Calls qICineBloc directly, the base that the class macro names, although the C++ parent is
// qIInstantCineBloc.
bool qCCineBlocGameCall::Serialize(qISerializer& s) { return qICineBloc::Serialize(s) && m_oGameSignal.Serialize(s, ""); }

void qCCineBlocGameCall::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    // Every check type is passed on, unlike the delegate blocs, which check at pre-start only.
    m_oGameSignal.GameCheck(a_eType, a_roReport, a_pAtom);
}

void qCCineBlocGameCall::LoadData()
{
    qIInstantCineBloc::LoadData();
    // Without a cinematic or a scene the signal stays unregistered. Entering still calls it then,
    // but with no schedule its game calls do not run.
    if (qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr)
        m_oGameSignal.OnGameRegister(*pScene);
}

void qCCineBlocGameCall::UnloadData()
{
    // Runs even if LoadData found no scene and registered nothing, so unregistering has to
    // tolerate that state.
    m_oGameSignal.OnGameUnregister();
    qIInstantCineBloc::UnloadData();
}

void qCCineBlocGameCall::Entering(qSTime const& a_roTime)
{
    qIInstantCineBloc::Entering(a_roTime);
    qCGameCallSignalInfo oInfo;
    if (m_pCinematic)
    {
        qCCinematicContext const& roContext = m_pCinematic->m_oContext;
        oInfo.m_pScene = roContext.m_pScene;
        // The game is reached through the scene, so a null scene also gives a null game. Without a
        // cinematic the info keeps its default values.
        oInfo.m_pGame = roContext.m_pScene ? roContext.m_pScene->GetGame() : nullptr;
        // Only the translation of the origin is used: an origin whose row 3 is (1, 2, 3) gives
        // that position, whatever its rotation.
        oInfo.m_vPosition = roContext.m_m4Origin.GetTranslation();
    }
    m_oGameSignal.Call(oInfo);
}

// ------------------------------------------------------------ named event

void qCGoNamedEventCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Game Object Named Event"_qs);
    a_roMetaClass.SetIcon(qIcons::Lightning);
    qCGoNamedEventCineBloc const o;
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 110188076, "m_pTarget"_qs, CineCallOffset(o, &o.m_pTarget));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 110188075, "m_sEventName"_qs, CineCallOffset(o, &o.m_sEventName));
}

qCGoNamedEventCineBloc::qCGoNamedEventCineBloc()
    : m_pTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

bool qCGoNamedEventCineBloc::Serialize(qISerializer& s)
{
    return qICineBloc::Serialize(s) && m_pTarget.Serialize(s, "") && s.Serialize(m_sEventName, "");
}

void qCGoNamedEventCineBloc::Entering(qSTime const& a_roTime)
{
    qIInstantCineBloc::Entering(a_roTime);
    // The class has no LoadData of its own, so the target is looked up here at each entering. If
    // it cannot be found, the event is dropped and not kept for later.
    if (qCGameObject* const pTarget = m_pTarget._TryToResolve(qSGoPtrResolvingChangeReason::Registration))
        pTarget->OnGameNamedEvent(qCGameNamedEvent(m_sEventName));
}

// ------------------------------------------------------------ value set

void qCCineBlocObjectValueSet::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Object value set cinematic bloc"_qs);
    qCCineBlocObjectValueSet const o;
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 41420311, "m_pTargetGoPtr"_qs, CineCallOffset(o, &o.m_pTargetGoPtr))
        .SetLabel("Target"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 41425478, "m_bBoolValue"_qs, CineCallOffset(o, &o.m_bBoolValue))
        .SetLabel("Value to set"_qs);
    qTRegisterAttribute<unsigned int>(a_roMetaClass, 41425544, "m_uMetaMemberId"_qs, CineCallOffset(o, &o.m_uMetaMemberId))
        .SetLabel("Member Id"_qs);
}

qCCineBlocObjectValueSet::qCCineBlocObjectValueSet()
    : m_pTargetGoPtr(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

bool qCCineBlocObjectValueSet::Serialize(qISerializer& s)
{
    // Target, value, member id is the stored order; changing it makes saved blocs unreadable.
    return qICineBloc::Serialize(s) && m_pTargetGoPtr.Serialize(s, "") && s.Serialize(m_bBoolValue, "") &&
           s.Serialize(m_uMetaMemberId, "");
}

void qCCineBlocObjectValueSet::LoadData()
{
    qICineBloc::LoadData();
    // Fills the pointer early, but Entering does not rely on it.
    m_pResolvedTarget = m_pTargetGoPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCCineBlocObjectValueSet::Entering(qSTime const& a_roTime)
{
    qICineBloc::Entering(a_roTime);
    // Looked up anew because the object may have come or gone since loading. A failed lookup
    // overwrites the old pointer with null, so a stale target is never written to.
    m_pResolvedTarget = m_pTargetGoPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    if (!m_pResolvedTarget)
        return;
    // The search uses the target's own class, so one id can match on one object and not on
    // another. An unknown id, such as 123 in the tests, finds no field and the bloc does nothing.
    qIMetaField const* const pField = m_pResolvedTarget->GetMetaClass()->FindField(m_uMetaMemberId, false);
    // An untyped field would take the boolean whatever the member holds.
    if (!pField || !pField->GetType())
        return;
    qCVariant oValue;
    // The variant is typed as bool, which lets SetValue turn down a member of another type: aimed
    // at a float holding 0.5, the write leaves 0.5 in place.
    oValue.Construct(&m_bBoolValue, *qTGetMetaType<bool>(), false);
    pField->SetValue(m_pResolvedTarget, oValue, 0xFFFFFFFFu, 0);
}
