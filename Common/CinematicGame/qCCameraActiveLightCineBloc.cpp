// The force-light-activation bloc.
#include "Common/CinematicGame/qCCameraActiveLightCineBloc.h"

#include "Common/Cinematic/qCinematic.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Sets the camera switch of one light to a chosen state when the bloc is entered. The light is
// held as a game-object pointer that is resolved when the bloc's data loads and let go when it
// unloads, so Entering finds a light only between the two. A state of Default means the bloc
// leaves the light alone.
qIMPLEMENT_CLASS(qCCameraActiveLightCineBloc);

void qCCameraActiveLightCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Force light activation"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Camera.png"_qs);
    // A sample object is built to measure each member's distance from the object's start, which is
    // the offset the attribute stores.
    qCCameraActiveLightCineBloc const o;
    char const* const pBase = reinterpret_cast<char const*>(&o);
    qTRegisterAttribute<qCTGoPtr<qCBaseLightGo>>(a_roMetaClass, 141391090, "m_pLight"_qs,
                                                 static_cast<unsigned long>(reinterpret_cast<char const*>(&o.m_pLight) - pBase));
    qTRegisterAttribute<qCTriBool>(a_roMetaClass, 141391142, "m_bEnable"_qs,
                                   static_cast<unsigned long>(reinterpret_cast<char const*>(&o.m_bEnable) - pBase));
}

qCCameraActiveLightCineBloc::qCCameraActiveLightCineBloc()
    : qIDurationCineBloc(1.0f), m_pLight(this, static_cast<qCBaseLightGo*>(nullptr), qSGoPtrContext::Default)
{
}

qCCameraActiveLightCineBloc::~qCCameraActiveLightCineBloc() { m_pLight._Terminate(); }

// The order is the file format: the duration bloc, the light, then the state. The && stops at the
// first part that fails.
bool qCCameraActiveLightCineBloc::Serialize(qISerializer& s)
{
    return qIDurationCineBloc::Serialize(s) && m_pLight.Serialize(s, "") && m_bEnable.Serialize(s, "");
}

void qCCameraActiveLightCineBloc::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport,
                                            qIGameAtom const* a_pAtom) const
{
    // A missing light is reported in the PreStart check; other check types add nothing.
    if (a_eType == qSGameCheck::PreStart)
        qWarnIfGoPtrNotFound(a_roReport, m_pLight, "CameraActiveLightCineBloc : Light"_qs, 0, a_pAtom);
}

void qCCameraActiveLightCineBloc::LoadData()
{
    qIDurationCineBloc::LoadData();
    m_pLight._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCCameraActiveLightCineBloc::UnloadData()
{
    // Undoes LoadData in reverse: the light is let go before the base unloads.
    m_pLight.Unresolve();
    qIDurationCineBloc::UnloadData();
}

void qCCameraActiveLightCineBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    // Null when the light was not resolved, in which case entering changes nothing.
    if (qCBaseLightGo* const pLight = m_pLight.Get())
        if (m_bEnable.m_eState != qCTriBool::Default)
            pLight->SetCameraEnabled(m_bEnable.m_eState == qCTriBool::True);
}

void qCCameraActiveLightCineBloc::Exiting(qSTime const& a_roTime)
{
    qCBaseLightGo* const pLight = m_pLight.Get();
    if (pLight && m_bEnable.m_eState != qCTriBool::Default)
    {
        pLight->SetCameraEnabled(m_bEnable.m_eState == qCTriBool::True);
        qCGameScene const* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
        qCCameraSceneContext const* const pContext = qCCameraSceneContext::FindInScene(pScene);
        if (qCCameraGameObject const* const pCamera = pContext ? pContext->GetCurrentCamera() : nullptr)
            pCamera->_ApplyLightSettings();
    }
    qIDurationCineBloc::Exiting(a_roTime);
}
