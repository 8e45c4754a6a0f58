// Blocs that turn the bloc-local time into a float along an editable curve
// over the normalised time (0 the start, 1 the end): the base, the bloc that
// hands the value to a game object's method each update, and the bloc that
// others evaluate at a cinematic time. A duration of 0 or not finite reads
// the curve at 0: it never divides.
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Engine/qGoDelegate.h"
#include "Common/Math/qRamp.h"

class qIFloatRampCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qIFloatRampCineBloc, qIDurationCineBloc, 119975288)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    unsigned int GetClassId() const override = 0;
    bool Serialize(qISerializer& a_roSerializer) override;       // the duration bloc, then the ramp
    void GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const override;   // appends (key x * D, value)

    float EvaluateRampAt(float a_fLocalTime) const;

    qCFloatRamp m_oRamp;

protected:
    qIFloatRampCineBloc();                                       // keys (0, 0) and (1, 1), 1 s
};

class qCFloatRampMethodCineBloc : public qIFloatRampCineBloc
{
    qDECLARE_CLASS(qCFloatRampMethodCineBloc, qIFloatRampCineBloc, 119976521)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCFloatRampMethodCineBloc();
    qCFloatRampMethodCineBloc(qCFloatRampMethodCineBloc const&) = delete;   // cloned through serialization
    ~qCFloatRampMethodCineBloc() override;

    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;       // magnitude, delegate
    void LoadData() override;
    void OnPostGameRegister() override;
    void UnloadData() override;
    void Update(qSTime const& a_roTime) override;                // ramp x magnitude to the method

    float m_fMagnitude = 1.0f;
    qCGoDelegate m_oDelegate;
};

class qCBasicFloatRampCineBloc : public qIFloatRampCineBloc
{
    qDECLARE_CLASS(qCBasicFloatRampCineBloc, qIFloatRampCineBloc, 231608989)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    unsigned int GetClassId() const override { return c_uClassId; }
    // The local time clamped to [0, duration], so before and after give ramp(0) and ramp(1).
    float EvaluateAtCinematicTime(float a_fCinematicTime) const;
};

// Hands a float to a delegate's method; nothing when it cannot be invoked.
void _qCineBlocInvokeFloat(qCGoDelegate const& a_roDelegate, float a_fValue);
