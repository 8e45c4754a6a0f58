// The method-call blocs.
#include "Common/CinematicGame/qCCineBlocDelegate.h"

#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qSerializer.h"

// Two cinematic blocs share one call path: entering a bloc runs qCineBlocDelegateTryCall on its
// delegate, and the duration bloc can repeat that from Update on later frames. The delegate's
// target is resolved in LoadData and released in UnloadData, but the call helper can look it up
// again in between. Both classes register their members by byte offset for reflection and store
// them in a fixed order.
qIMPLEMENT_CLASS(qCCineBlocDelegate);
qIMPLEMENT_CLASS(qCCineBlocDelegateDuration);

namespace
{
template <class T>
unsigned long CineDelegateOffset(T const& a_roSample, void const* a_pMember)
{
    return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&a_roSample));
}
} // namespace

void qCineBlocDelegateTryCall(qCGoDelegate& a_roDelegate, bool)
{
    // The test runs on every call, so a target that joins the scene after the bloc was loaded is
    // still found when the bloc is entered. A delegate that can already be invoked skips the
    // lookup.
    if (!a_roDelegate.CanInvoke())
        a_roDelegate.SceneChanged();
    a_roDelegate.TryInvoke(qCTBuffer<qCVariant>(), nullptr);
}

void qCCineBlocDelegate::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Invoke GO method"_qs);
    a_roMetaClass.SetIcon(qIcons::Script);
    // This sample exists only so that the member's address can be measured against the object's
    // own.
    qCCineBlocDelegate const o;
    qTRegisterAttribute<qCGoDelegate>(a_roMetaClass, 111025342, "m_oDelegate"_qs, CineDelegateOffset(o, &o.m_oDelegate));
}

bool qCCineBlocDelegate::Serialize(qISerializer& s) { return qICineBloc::Serialize(s) && m_oDelegate.Serialize(s, ""); }

void qCCineBlocDelegate::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    if (a_eType == qSGameCheck::PreStart)
        m_oDelegate.GameCheck(a_eType, a_roReport, a_pAtom, "CineBlocDelegate"_qs);
}

void qCCineBlocDelegate::LoadData()
{
    qIInstantCineBloc::LoadData();
    m_oDelegate.Resolve();
}

void qCCineBlocDelegate::UnloadData()
{
    // Undoes LoadData in reverse order: the delegate lets go of its target before the base
    // unloads.
    m_oDelegate.Unresolve();
    qIInstantCineBloc::UnloadData();
}

void qCCineBlocDelegate::Entering(qSTime const& a_roTime)
{
    qIInstantCineBloc::Entering(a_roTime);
    qCineBlocDelegateTryCall(m_oDelegate, false);
}

void qCCineBlocDelegateDuration::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Invoke GO method on duration"_qs);
    a_roMetaClass.SetIcon(qIcons::Script);
    qCCineBlocDelegateDuration const o;
    qTRegisterAttribute<qCGoDelegate>(a_roMetaClass, 140785530, "m_oDelegate"_qs, CineDelegateOffset(o, &o.m_oDelegate));
    qTRegisterAttribute<bool>(a_roMetaClass, 140785529, "m_bCallAtEveryFrame"_qs, CineDelegateOffset(o, &o.m_bCallAtEveryFrame));
}

bool qCCineBlocDelegateDuration::Serialize(qISerializer& s)
{
    // The order here is the stored layout, so moving a field breaks existing data. The chain stops
    // at the first read or write that fails.
    return qIDurationCineBloc::Serialize(s) && m_oDelegate.Serialize(s, "") && s.Serialize(m_bCallAtEveryFrame, "");
}

void qCCineBlocDelegateDuration::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport,
                                           qIGameAtom const* a_pAtom) const
{
    if (a_eType == qSGameCheck::PreStart)
        m_oDelegate.GameCheck(a_eType, a_roReport, a_pAtom, "CineBlocDelegateDuration"_qs);
}

void qCCineBlocDelegateDuration::LoadData()
{
    qIDurationCineBloc::LoadData();
    m_oDelegate.Resolve();
}

void qCCineBlocDelegateDuration::UnloadData()
{
    m_oDelegate.Unresolve();
    qIDurationCineBloc::UnloadData();
}

void qCCineBlocDelegateDuration::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    qCineBlocDelegateTryCall(m_oDelegate, false);
}

void qCCineBlocDelegateDuration::Update(qSTime const&)
{
    // With the flag set, a bloc from 1 s to 3 s stepped by 1 s has made 2, 3, 4, then 5 calls:
    // entering adds one to the first update, and the leaving frame updates once more.
    if (m_bCallAtEveryFrame)
        qCineBlocDelegateTryCall(m_oDelegate, false);
}
