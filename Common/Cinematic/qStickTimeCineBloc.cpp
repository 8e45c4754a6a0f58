// The stick-time and level-load blocs.
#include "Common/Cinematic/qStickTimeCineBloc.h"

#include "Common/Cinematic/qCinematic.h"
#include "Common/Cinematic/qCinematicCommon.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Resource/qResourceRefMetaClass.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCStickTimeBloc);
qIMPLEMENT_CLASS(qCLevelLoadBloc);

namespace qStickTimeCineBlocLocal
{
// The stream reference is reflected as its typed kind, which must exist
// before the classes are built.
[[maybe_unused]] qIMetaClass* const s_pStreamRefClass = qCTRegisterClass<qCTResourceRef<qCGameStream>>::Register();
} // namespace qStickTimeCineBlocLocal

void qCStickTimeBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Stick time bloc"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_clock.png"_qs);
    qCStickTimeBloc const oSample;
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_sUnstickEventName, "m_sUnstickEventName");
}

bool qCStickTimeBloc::Serialize(qISerializer& a_roSerializer)
{
    return qICineBloc::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sUnstickEventName, "");
}

void qCStickTimeBloc::LoadData()
{
    qIInstantCineBloc::LoadData();
    m_bStuckByThisBloc = false;
    m_bEventReceived = false;
}

void qCStickTimeBloc::Entering(qSTime const& a_roTime)
{
    qIInstantCineBloc::Entering(a_roTime);
    if (m_bEventReceived || !m_pCinematic)
        return;
    m_bStuckByThisBloc = true;
    m_pCinematic->m_oPlayer.Stick();
}

void qCStickTimeBloc::OnEvent(qCGameNamedEvent const&)
{
    if (m_bStuckByThisBloc && m_pCinematic && m_pCinematic->m_oPlayer.m_bIsStuck)
    {
        m_pCinematic->m_oPlayer.Unstick();
        m_bStuckByThisBloc = false;
    }
    m_bEventReceived = true;
}

void qCStickTimeBloc::Exiting(qSTime const& a_roTime)
{
    qIInstantCineBloc::Exiting(a_roTime);
    // The player exits nothing while stuck, so only a bloc taken out of its
    // cinematic gets here holding the play: nothing could release it after.
    if (m_bStuckByThisBloc && m_pCinematic && m_pCinematic->m_oPlayer.m_bIsStuck)
        m_pCinematic->m_oPlayer.Unstick();
    m_bStuckByThisBloc = false;
    m_bEventReceived = false;
}

void qCLevelLoadBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Level Load Bloc"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_clock.png"_qs);
    qCLevelLoadBloc const oSample;
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_rrStream, "m_rrStream");
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_bLogEnable, "m_bLogEnable");
}

bool qCLevelLoadBloc::Serialize(qISerializer& a_roSerializer)
{
    return qIDurationCineBloc::Serialize(a_roSerializer) && m_rrStream.Serialize(a_roSerializer, "");
}

void qCLevelLoadBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    if (qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr)
        pScene->GrabStreamer().AddMasterLevel(m_rrStream, &m_pStreamedLevel, true);
}

void qCLevelLoadBloc::Exiting(qSTime const& a_roTime)
{
    qIDurationCineBloc::Exiting(a_roTime);
    qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    // Only what entering added goes: a level that did not load was never a master here.
    if (pScene && m_pStreamedLevel)
        pScene->GrabStreamer().RemoveMasterLevel(m_rrStream, true);
    m_pStreamedLevel = nullptr;
}
