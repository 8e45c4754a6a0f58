// The disable-all-lights bloc.
#include "Common/CinematicGame/qCLightOverrideCineBloc.h"

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qBaseLightGo.h"
#include "Common/Serialization/qSerializer.h"

// Switches the scene's lights off for a while by visibility alone. Entering lists and hides the
// lights it finds visible, and Exiting works from that list, so the list is all that connects the
// two. When two such blocs overlap, each one brings back just the lights it hid itself.
qIMPLEMENT_CLASS(qCLightOverrideCineBloc);

void qCLightOverrideCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Disable all lights"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/SpotLight.png"_qs);
}

// The duration goes through the base constructor and the other base values are assigned one by
// one, so a value added to the base must be added here too.
qCLightOverrideCineBloc::qCLightOverrideCineBloc(qCLightOverrideCineBloc const& a_roOther)
    : qIDurationCineBloc(a_roOther.m_fDuration), m_vpHiddenLights(a_roOther.m_vpHiddenLights)
{
    m_uLine = a_roOther.m_uLine;
    m_fStartTime = a_roOther.m_fStartTime;
    m_sBlocName = a_roOther.m_sBlocName;
    m_bEnabled = a_roOther.m_bEnabled;
}

void qCLightOverrideCineBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    qCGameScene const* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    if (!pScene)
        return;
    qIMetaClass const& roLight = *qCTRegisterClass<qCBaseLightGo>::MetaClass();
    qCTVector<qCGameObject*> const& rvpObjects = pScene->GetGameObjects();
    for (unsigned int u = 0; u < rvpObjects.GetLength(); ++u)
    {
        qCGameObject* const p = rvpObjects[u];
        // A light that is already hidden must stay out of the list, or Exiting would show it.
        if (!p->GetMetaClass()->IsKindOf(roLight) || !p->IsVisible())
            continue;
        m_vpHiddenLights.AddParam(static_cast<qCBaseLightGo*>(p));
        p->SetVisible(false);
    }
}

void qCLightOverrideCineBloc::Exiting(qSTime const& a_roTime)
{
    // Only the lights still in the scene: one that left it during the bloc
    // (its level streamed out) may be deleted, and is compared, never reached.
    qCGameScene const* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    for (unsigned int u = 0; pScene && u < m_vpHiddenLights.GetLength(); ++u)
        if (pScene->GetGameObjects().Find(m_vpHiddenLights[u], nullptr))
            m_vpHiddenLights[u]->SetVisible(true);
    // Emptied even without a scene, so the next Entering starts a fresh list.
    m_vpHiddenLights.Clear();
    qIDurationCineBloc::Exiting(a_roTime);
}
