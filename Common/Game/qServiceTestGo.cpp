// The audio listener, localization and reader test objects.
#include "Common/Game/qServiceTestGo.h"

#include "Common/Audio/qAudioModule.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCAudioListenerTestGo);
qIMPLEMENT_CLASS(qCLocalTestGo);
qIMPLEMENT_CLASS(qCGoReaderTestGo);

void qCAudioListenerTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Audio listener test"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/speaker-yellow.png"_qs);
}

void qCAudioListenerTestGo::GameStart()
{
    qCPosRotGo::GameStart();
    if (qIAudioModule* const pAudio = qGetAudioModule())
        pAudio->Set3dListenner(GetInitialPos(), GetInitialRot().TransformVector(qCVec3(0.0f, 0.0f, 1.0f)),
                               qCVec3(0.0f, 1.0f, 0.0f), qCVec3::Null);
}

void qCLocalTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Localization test"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qCLocalTestGo const o;
    qTRegisterAttribute<qCLocalSentence>(a_roMetaClass, 85395922, "m_oSentence"_qs, qLogicGoOffset(o, o.m_oSentence));
}

bool qCLocalTestGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGameObject::Serialize(a_roSerializer) || !m_oSentence.Serialize(a_roSerializer, ""))
        return false;
    if (a_roSerializer.IsSaving() || a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor >= 1)
        return true;
    bool bDropped = false;
    return a_roSerializer.Serialize(bDropped, "");
}

void qCLocalTestGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    m_oSentence.OnGameRegister(qCRscRequest::Default);
}

void qCLocalTestGo::OnGameUnregister()
{
    m_oSentence.OnGameUnregister();
    qCPosRotGo::OnGameUnregister();
}

void qCGoReaderTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qCGoReaderTestGo const o;
    qTRegisterAttribute<qCGoReader>(a_roMetaClass, 9956, "m_oReader"_qs, qLogicGoOffset(o, o.m_oReader));
}

qCGoReaderTestGo::qCGoReaderTestGo() { m_oReader.Initialize(*this, *qTGetMetaType<float>()); }

qCGoReaderTestGo::~qCGoReaderTestGo() { m_oReader.Terminate(); }

bool qCGoReaderTestGo::Serialize(qISerializer& a_roSerializer)
{
    return qCGameObject::Serialize(a_roSerializer) && m_oReader.Serialize(a_roSerializer, "");
}
