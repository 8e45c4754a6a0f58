// The cine-controller bloc.
#include "Common/CinematicGame/qCCineControlerCineBloc.h"

#include <cmath>

#include "Common/CinematicGame/qCCinematicGo.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Plays another cinematic object from inside a bloc by setting its time on each update and
// stopping it on exit. The object pointer is resolved on load and released on unload, and while it
// yields no object the bloc does nothing to it. Update turns the bloc's time into the driven time
// through ComputeDrivenTime; Update and Exiting share a busy flag that cuts off calls coming back
// from the driven object.
qIMPLEMENT_CLASS(qCCineControlerCineBloc);

void qCCineControlerCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
    a_roMetaClass.SetLabel("Cine controller"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Cinematic.png"_qs);
    qCCineControlerCineBloc const o;
    char const* const pBase = reinterpret_cast<char const*>(&o);
    // Attribute offsets are byte distances from a sample object to its members, so the sample must
    // live until the registrations below are done.
    auto const Offset = [pBase](void const* a_p) { return static_cast<unsigned long>(static_cast<char const*>(a_p) - pBase); };
    qTRegisterAttribute<qCTGoPtr<qCCinematicGo>>(a_roMetaClass, 127740999, "m_pCineGo"_qs, Offset(&o.m_pCineGo));
    qTRegisterAttribute<bool>(a_roMetaClass, 227740999, "m_bLoop"_qs, Offset(&o.m_bLoop));
    qTRegisterAttribute<bool>(a_roMetaClass, 127740299, "m_bStretch"_qs, Offset(&o.m_bStretch))
        .SetHelp("If not stretched, cinematic is cut at the end of the bloc"_qs);
}

qCCineControlerCineBloc::qCCineControlerCineBloc()
    : qIDurationCineBloc(1.0f), m_pCineGo(this, static_cast<qCCinematicGo*>(nullptr), qSGoPtrContext::Default)
{
}

qCCineControlerCineBloc::~qCCineControlerCineBloc() { m_pCineGo._Terminate(); }

// The order is the stored format, and the chain stops at the first field that fails.
bool qCCineControlerCineBloc::Serialize(qISerializer& s)
{
    return qIDurationCineBloc::Serialize(s) && m_pCineGo.Serialize(s, "") && s.Serialize(m_bLoop, "") &&
           s.Serialize(m_bStretch, "");
}

void qCCineControlerCineBloc::LoadData()
{
    qIDurationCineBloc::LoadData();
    m_pCineGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

// Undoes LoadData in reverse: the pointer is released before the base unloads.
void qCCineControlerCineBloc::UnloadData()
{
    m_pCineGo.Unresolve();
    qIDurationCineBloc::UnloadData();
}

// Stretch wins over loop when both are set. For a driven duration of 10, bloc time 1 of 4
// stretched gives 2.5; looped, bloc time 12 gives 2.
float qCCineControlerCineBloc::ComputeDrivenTime(float a_fTime, float a_fDrivenDuration) const
{
    if (m_bStretch)
    {
        float const f = a_fTime / m_fDuration;
        // The negated test also catches 0 / 0, which is not a number: it yields the start rather
        // than spreading to the driven object.
        return a_fDrivenDuration * (!(f > 0.0f) ? 0.0f : (f > 1.0f ? 1.0f : f));
    }
    // The remainder by 0 (or by a duration that is not a number) is not a number.
    if (m_bLoop && a_fDrivenDuration != 0.0f && !std::isnan(a_fDrivenDuration))
        return std::fmod(a_fTime, a_fDrivenDuration);
    return a_fTime;
}

void qCCineControlerCineBloc::Update(qSTime const& a_roTime)
{
    qCCinematicGo* const pGo = m_pCineGo.Get();
    if (!pGo || m_bDriving)
        return;
    // Set before the call, since the call itself may lead back here.
    m_bDriving = true;
    pGo->SetCinematicTime(ComputeDrivenTime(a_roTime.m_fTime, pGo->m_oCineCpt.GetCinematicDuration()));
    m_bDriving = false;
}

void qCCineControlerCineBloc::Exiting(qSTime const& a_roTime)
{
    qCCinematicGo* const pGo = m_pCineGo.Get();
    if (pGo && !m_bDriving)
    {
        m_bDriving = true;
        pGo->StopCinematic();
        m_bDriving = false;
    }
    // Runs even when the stop was skipped, so the base always sees the exit.
    qIDurationCineBloc::Exiting(a_roTime);
}
