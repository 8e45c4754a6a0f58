// The pad-vibration bloc: its two modes and its stored form.
#include "Common/Cinematic/qPadVibrationCineBloc.h"

#include <algorithm>

#include "Common/Cinematic/qCinematic.h"
#include "Common/Cinematic/qCinematicCommon.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Input/qInputModule.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCInputPadVibrationCineBloc);

qCInputPadVibrationScheduleStep::qCInputPadVibrationScheduleStep(qCInputPadVibrationCineBloc& a_roBloc, float a_fTime,
                                                                 int a_iPriority)
    : qIScheduleStep("Schedule step"_qs), m_pBloc(&a_roBloc), m_fTime(a_fTime)
{
    SetPriority(a_iPriority);
}

void qCInputPadVibrationScheduleStep::StepRun(qSTime const&)
{
    m_pBloc->_SetRampVibration(m_fTime);
}

void qCInputPadVibrationCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Input pad vibration along float ramp"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-pad.png"_qs);
    qCInputPadVibrationCineBloc const oSample;
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_fMagnitude, "m_fMagnitude");
}

qCInputPadVibrationCineBloc::~qCInputPadVibrationCineBloc()
{
    _LeaveInside();
}

void qCInputPadVibrationCineBloc::UnloadData()
{
    _LeaveInside();
    qIFloatRampCineBloc::UnloadData();
}

void qCInputPadVibrationCineBloc::_LeaveInside()
{
    // An owner that leaves the game, or a cinematic deleted, without a stop
    // never exits its blocs: the pad must not keep vibrating after the bloc
    // that drove it, nor the scene run a step of a bloc that may be deleted.
    _LeaveSchedule();
    if (m_bActive)
        _SetVibration(0.0f);
}

bool qCInputPadVibrationCineBloc::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIFloatRampCineBloc::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_fMagnitude, ""))
        return false;
    return uMinor < 1 || a_roSerializer.Serialize(m_iSchedulePriority, "");
}

void qCInputPadVibrationCineBloc::_SetVibration(float a_fValue) const
{
    float const fValue = a_fValue * m_fMagnitude;
    // Not-a-number asks for nothing: the comparison sends it to 0.
    qCInputModule::GrabFirstPadState().SetVibration(fValue > 0.0f ? std::min(fValue, 1.0f) : 0.0f);
}

void qCInputPadVibrationCineBloc::Entering(qSTime const& a_roTime)
{
    qIFloatRampCineBloc::Entering(a_roTime);
    qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    if (m_iSchedulePriority == c_iDirect || !pScene)
    {
        _SetRampVibration(0.0f);
        return;
    }
    m_pStep = new qCInputPadVibrationScheduleStep(*this, a_roTime.m_fTime, m_iSchedulePriority);
    m_pStepScheduler = &pScene->GrabScheduler();
    m_pStepScheduler->AddStep(*m_pStep);
}

void qCInputPadVibrationCineBloc::Update(qSTime const& a_roTime)
{
    if (m_pStep)
        m_pStep->m_fTime = a_roTime.m_fTime;
    else
        _SetRampVibration(a_roTime.m_fTime);
}

void qCInputPadVibrationCineBloc::Exiting(qSTime const& a_roTime)
{
    qIFloatRampCineBloc::Exiting(a_roTime);
    _LeaveSchedule();
    // Scheduled mode too: a pad left vibrating after the bloc is a fault.
    _SetVibration(0.0f);
}

void qCInputPadVibrationCineBloc::_LeaveSchedule()
{
    qCInputPadVibrationScheduleStep* const pStep = m_pStep;
    if (!pStep)
        return;
    m_pStep = nullptr;
    m_pStepScheduler->RemoveStep(*pStep);
    m_pStepScheduler = nullptr;
    delete pStep;
}

void qCInputPadVibrationCineBloc::SetSceneSchedulePriority(int a_iPriority)
{
    if (!m_bActive)
        m_iSchedulePriority = a_iPriority;
}
