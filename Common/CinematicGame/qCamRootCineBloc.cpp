// The camera root bloc and the camera blocs' modifier root.
#include "Common/CinematicGame/qCamRootCineBloc.h"

#include <cmath>

#include "Common/Cinematic/qCinematic.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Serialization/qSerializer.h"

// Hangs one camera modifier in the scene's camera modifier tree while a bloc runs, and tells the
// other camera blocs which modifier to hang theirs under. Loading finds the parent, entering picks
// the transition and either starts the modifier or turns a fading one back, exiting begins its
// removal, and unloading cuts whatever is still linked. The later steps share the parent found at
// load, so loading has to come first.
qIMPLEMENT_CLASS(qCCamRootCineBloc);

namespace qCameraCineBlocs
{
qCCameraModifier* FindSceneModifierRoot(qICineBloc const& a_roBloc, qCCameraModifier* a_pCurrent)
{
    // A bloc without a cinematic counts as having no scene, so the caller's earlier pointer is
    // dropped rather than kept.
    qCGameScene* const pScene = a_roBloc.m_pCinematic ? a_roBloc.m_pCinematic->m_oContext.m_pScene : nullptr;
    if (!pScene)
        return nullptr;
    qCCameraSceneContext* const pContext = qCCameraSceneContext::FindInScene(pScene);
    return pContext ? &pContext->GrabRootModifier() : a_pCurrent;
}

qCCameraModifier* FindModifierRoot(qICineBloc const& a_roBloc, qCCameraModifier* a_pCurrent)
{
    if (qCCinematic const* const pCinematic = a_roBloc.m_pCinematic)
    {
        qIMetaClass const& roRootClass = *qCTRegisterClass<qCCamRootCineBloc>::MetaClass();
        qCTVector<qICineBloc*> const& rvpBlocs = pCinematic->m_vpBlocs;
        // IsKindOf also accepts classes derived from the root bloc, and it is what makes the cast
        // valid. The result points into the bloc itself, so it holds only as long as that bloc
        // lives.
        for (unsigned int u = 0; u < rvpBlocs.GetLength(); ++u)
            if (rvpBlocs[u]->GetMetaClass()->IsKindOf(roRootClass))
                return &static_cast<qCCamRootCineBloc*>(rvpBlocs[u])->m_oModifier;
    }
    return FindSceneModifierRoot(a_roBloc, a_pCurrent);
}

// Needed because a copy constructor may build its base from the duration alone, as the root bloc's
// does. The copy points at the same cinematic but is not added to its bloc list here.
void CopyBlocBase(qICineBloc& a_roTo, qICineBloc const& a_roFrom)
{
    a_roTo.m_uLine = a_roFrom.m_uLine;
    a_roTo.m_fStartTime = a_roFrom.m_fStartTime;
    a_roTo.m_sBlocName = a_roFrom.m_sBlocName;
    a_roTo.m_bEnabled = a_roFrom.m_bEnabled;
    a_roTo.m_bDataLoaded = a_roFrom.m_bDataLoaded;
    a_roTo.m_bActive = a_roFrom.m_bActive;
    a_roTo.m_pCinematic = a_roFrom.m_pCinematic;
}
} // namespace qCameraCineBlocs

void qCCamRootCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Camera Root"_qs);
    a_roMetaClass.SetIcon(qCameraCineBlocs::c_sIcon);
}

qCCamRootCineBloc::qCCamRootCineBloc(qCCamRootCineBloc const& a_roOther)
    : qIDurationCineBloc(a_roOther.m_fDuration), m_iTransition(a_roOther.m_iTransition),
      m_fTransitionTime(a_roOther.m_fTransitionTime), m_pParentModifier(a_roOther.m_pParentModifier),
      m_oModifier(a_roOther.m_oModifier)
{
    qCameraCineBlocs::CopyBlocBase(*this, a_roOther);
}

bool qCCamRootCineBloc::Serialize(qISerializer& a_roSerializer)
{
    // The parent and the modifier are not stored: LoadData finds the one, Entering sets up the
    // other.
    return qIDurationCineBloc::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_iTransition, "")
        && a_roSerializer.Serialize(m_fTransitionTime, "");
}

void qCCamRootCineBloc::LoadData()
{
    qIDurationCineBloc::LoadData();
    // Goes straight to the scene's root, since FindModifierRoot could return this bloc's own
    // modifier as its parent.
    m_pParentModifier = qCameraCineBlocs::FindSceneModifierRoot(*this, m_pParentModifier);
}

void qCCamRootCineBloc::UnloadData()
{
    // The modifier is a member of this bloc, so an entry left behind could outlive it. This cuts a
    // fade short and repeats until the parent lists it no more.
    if (m_pParentModifier)
        while (m_pParentModifier->HasModifier(m_oModifier))
            m_pParentModifier->RemoveModifier(m_oModifier);
    qIDurationCineBloc::UnloadData();
}

void qCCamRootCineBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    if (!m_pParentModifier)
        return;
    // The modifier divides by its transition time: a mode it does not know,
    // or a time that is not a positive number, switches at once instead.
    bool const bTimed = m_iTransition >= int32_t(qECameraTransitionMode::Linear) && m_iTransition <= int32_t(qECameraTransitionMode::EaseInOut)
                     && m_fTransitionTime > 0.0f && std::isfinite(m_fTransitionTime);
    m_oModifier.m_eMode = bTimed ? static_cast<qECameraTransitionMode::EType>(m_iTransition) : qECameraTransitionMode::None;
    m_oModifier.m_fDuration = bTimed ? m_fTransitionTime : 1.0f;
    // A timed entry leaves the weight alone, so a fade turned back below goes on from, say, 0.4.
    if (!bTimed)
        m_oModifier.m_fWeight = 1.0f;
    // Entered again while still fading out (a loop shorter than the fade): it
    // turns back in place, once in the list, its clock going on from where it is.
    if (m_pParentModifier->HasModifier(m_oModifier))
    {
        m_oModifier.m_bActive = true;
        m_oModifier.m_bFinished = false;
        return;
    }
    m_oModifier.Start(*m_pParentModifier, false);
}

void qCCamRootCineBloc::Exiting(qSTime const& a_roTime)
{
    // The modifier may stay in the parent for the length of the fade, so the bloc must outlast it
    // or be unloaded first.
    if (m_pParentModifier)
        m_oModifier.StopAndRemove(false);
    qIDurationCineBloc::Exiting(a_roTime);
}
