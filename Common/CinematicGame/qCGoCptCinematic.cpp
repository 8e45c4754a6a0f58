// The cinematic component.
#include "Common/CinematicGame/qCGoCptCinematic.h"

#include <cfloat>
#include <cmath>

#include "Common/CinematicGame/qCamAnimPointsCineBloc.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Serialization/qSerializer.h"

// Runs one cinematic on behalf of a game object. Registration binds the cinematic's context and
// loads its bloc data; play, stop and seek requests then drive the player held inside the
// cinematic. Playing enters a scheduler step of the scene, and that step calls _GameUpdate, which
// advances the player and leaves the step once the player has stopped. m_bInUpdateStep records the
// membership, so entering and leaving can be asked for repeatedly. A loaded play state changes the
// player directly, after which the step is brought back in line with it.
qIMPLEMENT_CLASS(qCGoCptCinematic);

// Read in two places: by the initialiser of m_bSavePlayState on a new component, and at the end of
// Serialize for data of minor 6 or less.
qCTriBool g_bCinematicDefaultSaveState = qCTriBool::Default;

namespace
{
using qCCinematicCptStep = qCTGameAtomArrayScheduleStep<qCGoCptCinematic, &qCGoCptCinematic::_GameUpdate, 10, 23534660, false>;
} // namespace

void qCGoCptCinematic::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 7 is also the number Serialize assumes when saving, so the two must change together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 7));
    a_roMetaClass.SetLabel("Cinematic component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/cine-go.png"_qs);
}

// A component destroyed while playing must not stay registered in the scene's scheduler.
qCGoCptCinematic::~qCGoCptCinematic() { _LeaveStep(); }

bool qCGoCptCinematic::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    // Saving takes the newest minor, so all fields are written; loading takes the stored one, and
    // the tests below let through just the fields that such data holds.
    unsigned int const uMinor = bSaving ? 7u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    bool const bBase = uMinor >= 6 ? qITransformedGoCpt::Serialize(s) : qCGoComponent::Serialize(s);
    if (!bBase)
        return false;
    if (uMinor >= 1 && !s.Serialize(static_cast<qISerializable&>(m_oCinematic), nullptr))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_bPlayAtStart, ""))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_bLoop, ""))
        return false;
    // Minor 3 data with play at start set therefore loads as once-only too, while the same data
    // with it clear can be played repeatedly.
    if (uMinor >= 4)
    {
        if (!s.Serialize(m_bPlayOnlyOnce, ""))
            return false;
    }
    else if (!bSaving)
        m_bPlayOnlyOnce = m_bPlayAtStart;
    if (uMinor >= 5 && !s.Serialize(m_bSavePlayState, ""))
        return false;
    // Minor 7 adds no field; it marks data whose stored flag is final. For minors 0 to 6 a global
    // True or False wins, even over the flag just read from minor 5 or 6.
    if (!bSaving && uMinor <= 6 && g_bCinematicDefaultSaveState.m_eState != qCTriBool::Default)
        m_bSavePlayState = g_bCinematicDefaultSaveState.m_eState == qCTriBool::True;
    return true;
}

bool qCGoCptCinematic::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (a_roInfo.HandleNewIntermediateClass(qCGoComponent::ClassName(), qITransformedGoCpt::ClassName(), 1, 0))
        return true;
    return qITransformedGoCpt::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCGoCptCinematic::OnGameRegister()
{
    qITransformedGoCpt::OnGameRegister();
    qCGameObject* const pOwner = GetOwnerGo();
    if (pOwner && pOwner->GetLevel())
    {
        // Set before LoadBlocsData, so that blocs can already rely on the context while they load.
        // Without an owner or level the context stays as it was, and the data is loaded all the
        // same.
        m_oCinematic.m_oContext.m_pLevel = pOwner->GetLevel();
        m_oCinematic.m_oContext.m_pScene = pOwner->GetScene();
        _ComputeOrigin(false);
    }
    m_oCinematic.LoadBlocsData();
}

void qCGoCptCinematic::OnPostGameRegister()
{
    qITransformedGoCpt::OnPostGameRegister();
    m_oCinematic.OnPostGameRegister();
}

void qCGoCptCinematic::OnGameUnregister()
{
    m_oCinematic.UnloadBlocsData();
    // The step belongs to the scene this component is leaving.
    _LeaveStep();
    qITransformedGoCpt::OnGameUnregister();
}

void qCGoCptCinematic::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    m_oCinematic.GameCheck(a_eType, a_roReport, GetOwnerGo());
    if (a_eType != qSGameCheck::SaveGame)
        return;
    qCGameObject const* const pOwner = GetOwnerGo();
    // A missing owner counts as not saved. With both options set and no state store, two separate
    // warnings are added.
    bool const bSaved = pOwner && pOwner->TryGetStateStore();
    if (m_bSavePlayState && !bSaved)
        a_roReport.AddEntry(qSGameReportLevel::Warn, "Cinematic component is 'save play state' but is not saved"_qs, 0,
                            pOwner);
    if (m_bPlayOnlyOnce && !bSaved)
        a_roReport.AddEntry(qSGameReportLevel::Warn, "Cinematic component is 'play only once' but is not saved"_qs, 0,
                            pOwner);
}

void qCGoCptCinematic::GameStart()
{
    qITransformedGoCpt::GameStart();
    // Cleared before the play request, because PlayCinematic refuses a once-only cinematic that
    // has already played.
    m_bHasEverPlayed = false;
    if (m_bPlayAtStart)
        PlayCinematic(m_bLoop, false);
}

void qCGoCptCinematic::GameStop()
{
    StopCinematic();
    m_bHasEverPlayed = false;
    qITransformedGoCpt::GameStop();
}

void qCGoCptCinematic::OffsetEnginePos(qCVec3 const& a_vOffset)
{
    qIMetaClass const& roPoints = *qCTRegisterClass<qCCamAnimPointsCineBloc>::MetaClass();
    qCTVector<qICineBloc*> const& rvpBlocs = m_oCinematic.m_vpBlocs;
    // The class test is what makes the static_cast valid, and it admits derived classes as well.
    // The offset is assigned, so a second call replaces the first and does not add to it.
    for (unsigned int u = 0; u < rvpBlocs.GetLength(); ++u)
        if (rvpBlocs[u]->GetMetaClass()->IsKindOf(roPoints))
            static_cast<qCCamAnimPointsCineBloc*>(rvpBlocs[u])->m_v3EnginePosOffset = a_vOffset;
}

// The change bits are ignored: the whole origin is rebuilt whichever part of the transform moved.
void qCGoCptCinematic::GoTransformChanged(unsigned int, bool a_bInitial) { _ComputeOrigin(a_bInitial); }

void qCGoCptCinematic::_ComputeOrigin(bool a_bInitial)
{
    qCGameObject const* const pOwner = GetOwnerGo();
    if (!pOwner)
        return;
    qCQuaternion const q = a_bInitial ? pOwner->GetInitialRot() : pOwner->GetRot();
    qCVec3 const v = a_bInitial ? pOwner->GetInitialPos() : pOwner->GetPos();
    qCMatrix4 m;
    m.SetOrientation(q);
    // Row 3 holds the translation, so a position of (1, 2, 3) lands in m_af[3][0] to m_af[3][2];
    // the corner element is set by hand because the vector has no fourth component.
    m.SetRow(3, v);
    m.m_af[3][3] = 1.0f;
    m_oCinematic.m_oContext.m_m4Origin = m;
}

void qCGoCptCinematic::PlayCinematic(bool a_bLoop, bool a_bUpdateNow)
{
    qCCinematicPlayer& roPlayer = m_oCinematic.m_oPlayer;
    if (roPlayer.m_bIsPlaying || (m_bPlayOnlyOnce && m_bHasEverPlayed))
        return;
    m_bHasEverPlayed = true;
    roPlayer.Restart(a_bLoop, 0.0f, a_bUpdateNow);
    // Entered even if an immediate update has already ended playback; the next _GameUpdate then
    // leaves the step again.
    _EnterStep();
}

void qCGoCptCinematic::StopCinematic()
{
    // The flag is tested before Stop can change it. Stop itself is called even when nothing is
    // playing.
    if (m_oCinematic.m_oPlayer.m_bIsPlaying)
        _LeaveStep();
    m_oCinematic.m_oPlayer.Stop();
}

void qCGoCptCinematic::SetCinematicTime(float a_fTime)
{
    qCGameScene* const pScene = GetScene();
    float const fDelta = pScene ? pScene->GetTime().m_fDelta : 0.0f;
    float const fDuration = m_oCinematic.m_fDuration;
    // Not a number clamps to 0, as a time before the start would.
    float const fTime = !(a_fTime > 0.0f) ? 0.0f : (a_fTime > fDuration ? fDuration : a_fTime);
    qCCinematicPlayer& roPlayer = m_oCinematic.m_oPlayer;
    // Starting one delta early makes the forced step land on the wanted time. With a duration of
    // 10, a delta of 0.02 and a request for 12, the time is clamped to 10, set to 9.98 and stepped
    // to 10.
    roPlayer.m_fCurTime = fTime - fDelta;
    roPlayer._ForceUpdate(fDelta);
}

void qCGoCptCinematic::StickCinematic()
{
    if (!m_oCinematic.m_oPlayer.m_bIsStuck)
        m_oCinematic.m_oPlayer.Stick();
}

void qCGoCptCinematic::UnstickCinematic()
{
    if (m_oCinematic.m_oPlayer.m_bIsStuck)
        m_oCinematic.m_oPlayer.Unstick();
}

void qCGoCptCinematic::SavePlayState(qCCinematicGoCptPlayState& a_roState) const
{
    a_roState.CopyCinePlayState(m_oCinematic.m_oPlayer);
    a_roState.m_bHasEverPlayed = m_bHasEverPlayed;
    // The has-played flag is stored either way, since the once-only rule depends on it even when
    // the play position is not kept.
    if (!m_bSavePlayState)
        a_roState.m_fCurTime = -FLT_MAX;
}

void qCGoCptCinematic::LoadPlayState(qCCinematicGoCptPlayState const& a_roState)
{
    m_bHasEverPlayed = a_roState.m_bHasEverPlayed;
    qCCinematicPlayer& roPlayer = m_oCinematic.m_oPlayer;
    // Only the has-played flag is taken over here. A once-only cinematic that is running although
    // the loaded state says it has played, for instance through play at start, is stopped.
    if (!m_bSavePlayState)
    {
        if (m_bHasEverPlayed && m_bPlayOnlyOnce && roPlayer.m_bIsPlaying)
            StopCinematic();
        return;
    }
    // Takes just the base part of the state, as a local copy that can be corrected without
    // touching the caller's.
    qSCinematicPlayState oState = a_roState;
    // A time that is not finite would drive every bloc test and the loop
    // wrap: such a state restores a stopped player.
    bool const bFinite = std::isfinite(oState.m_fCurTime);
    if (!bFinite)
    {
        oState.m_bIsPlaying = false;
        oState.m_fCurTime = -FLT_MAX;
    }
    roPlayer.ApplyState(oState);
    if (!bFinite)
        roPlayer.m_fCurTime = -FLT_MAX;
    // ApplyState bypasses PlayCinematic and StopCinematic, so the step membership has to be
    // matched to the player here.
    if (roPlayer.m_bIsPlaying && !m_bInUpdateStep)
        _EnterStep();
    else if (!roPlayer.m_bIsPlaying && m_bInUpdateStep)
        _LeaveStep();
}

void qCGoCptCinematic::_GameUpdate(qSTime const& a_roTime)
{
    m_oCinematic.m_oPlayer.Update(a_roTime);
    if (!m_oCinematic.m_oPlayer.m_bIsPlaying)
        _LeaveStep();
}

void qCGoCptCinematic::_EnterStep()
{
    if (m_bInUpdateStep)
        return;
    qCGameScene* const pScene = GetScene();
    if (!pScene)
        return;
    // Raised only once a scene is at hand, so a call made outside a scene can be repeated later
    // with effect.
    m_bInUpdateStep = true;
    qCCinematicCptStep::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), qCCinematicCptStep::c_iPriority,
                                             qCCinematicCptStep::c_uId, qCCinematicCptStep::c_bParallel);
}

void qCGoCptCinematic::_LeaveStep()
{
    if (!m_bInUpdateStep)
        return;
    // Cleared even when there is no scene to unregister from. The priority, id and parallel flag
    // below must equal those used in _EnterStep.
    m_bInUpdateStep = false;
    if (qCGameScene* const pScene = GetScene())
        qCCinematicCptStep::UnregisterFromScheduler(pScene->GrabScheduler(), *this, qCCinematicCptStep::c_iPriority,
                                                    qCCinematicCptStep::c_uId, qCCinematicCptStep::c_bParallel);
}
