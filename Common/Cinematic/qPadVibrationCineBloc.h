// A float-ramp bloc that drives the first pad's vibration: directly from its
// play calls, or, with a schedule priority, from a step of its own in the
// scene's scheduler while it is active. The pad is set to 0 on exit in both
// modes; without a scene the scheduled mode plays as the direct one.
#pragma once

#include <climits>

#include "Common/Cinematic/qFloatRampCineBloc.h"
#include "Common/Kernel/qScheduler.h"

class qCInputPadVibrationCineBloc;

class qCInputPadVibrationScheduleStep : public qIScheduleStep
{
public:
    qCInputPadVibrationScheduleStep(qCInputPadVibrationCineBloc& a_roBloc, float a_fTime, int a_iPriority);
    void StepRun(qSTime const& a_roTime) override;      // the pad from the ramp at the stored time

    qCInputPadVibrationCineBloc* m_pBloc;               // not owned
    float m_fTime;
};

class qCInputPadVibrationCineBloc : public qIFloatRampCineBloc
{
    qDECLARE_CLASS(qCInputPadVibrationCineBloc, qIFloatRampCineBloc, 119976523)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    static constexpr int c_iDirect = INT_MIN;           // no schedule step

    qCInputPadVibrationCineBloc() = default;
    ~qCInputPadVibrationCineBloc() override;

    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;       // magnitude; priority (>= 1)
    void Entering(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;
    void Update(qSTime const& a_roTime) override;
    void UnloadData() override;                                  // leaves the schedule, stills the pad

    void SetSceneSchedulePriority(int a_iPriority);              // ignored while active
    int GetSceneSchedulePriority() const { return m_iSchedulePriority; }
    qCInputPadVibrationScheduleStep* GetScheduleStep() const { return m_pStep; }

    void _SetVibration(float a_fValue) const;                    // value x magnitude clamped to [0, 1]
    void _SetRampVibration(float a_fLocalTime) const { _SetVibration(EvaluateRampAt(a_fLocalTime)); }

    float m_fMagnitude = 1.0f;

private:
    void _LeaveSchedule();
    void _LeaveInside();                                         // the schedule left, the pad stilled

    int m_iSchedulePriority = c_iDirect;
    qCInputPadVibrationScheduleStep* m_pStep = nullptr;          // owned while active in scheduled mode
    qCScheduler* m_pStepScheduler = nullptr;                     // the scene's, where the step runs
};
