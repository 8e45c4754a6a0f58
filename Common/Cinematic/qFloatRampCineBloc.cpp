// The float-ramp blocs: curve evaluation over normalised time, the method
// bloc's delegate life cycle and calls, and their stored forms.
#include "Common/Cinematic/qFloatRampCineBloc.h"

#include <algorithm>

#include "Common/Cinematic/qCinematicCommon.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qSerializer.h"

// Turns bloc-local time into a float read from an editable curve. EvaluateRampAt is the shared
// core: it divides the local time by the duration and reads the ramp there. The method bloc calls
// it on each update, multiplies by its magnitude and hands the result to its delegate, which
// LoadData resolves and UnloadData releases. The basic bloc is instead asked for a value at a
// cinematic time, which it first converts to a clamped local time.
qIMPLEMENT_CLASS(qIFloatRampCineBloc);
qIMPLEMENT_CLASS(qCFloatRampMethodCineBloc);
qIMPLEMENT_CLASS(qCBasicFloatRampCineBloc);

void qIFloatRampCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Float ramp"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_line3d_64_line.png"_qs);
    // Abstract: the offset is measured on a concrete kind, the ramp being
    // where this base puts it in every kind.
    qCBasicFloatRampCineBloc const oSample;
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_oRamp, "m_oRamp");
}

qIFloatRampCineBloc::qIFloatRampCineBloc() : qIDurationCineBloc(1.0f)
{
    m_oRamp.SetOrInsertAt(0.0f, 0.0f);
    m_oRamp.SetOrInsertAt(1.0f, 1.0f);
}

unsigned int qIFloatRampCineBloc::GetClassId() const
{
    return c_uClassId;
}

bool qIFloatRampCineBloc::Serialize(qISerializer& a_roSerializer)
{
    return qIDurationCineBloc::Serialize(a_roSerializer) && m_oRamp.Serialize(a_roSerializer, "");
}

void qIFloatRampCineBloc::GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const
{
    float const fDuration = GetDuration();
    // Keys are stored over 0 to 1, so the preview scales them to seconds and adds one point per
    // key, with no sampling between them.
    qCFloatRamp::tKeys const& rvKeys = m_oRamp.GetData();
    for (unsigned int u = 0; u < rvKeys.GetLength(); ++u)
        a_rvPoints.AddParam(qCVec2(rvKeys[u].m_Key * fDuration, rvKeys[u].m_Value));
}

float qIFloatRampCineBloc::EvaluateRampAt(float a_fLocalTime) const
{
    float const fDuration = GetDuration();
    // The local time is not clamped here: a caller that may be outside the bloc has to clamp it
    // first, as EvaluateAtCinematicTime does.
    return m_oRamp.EvalAt(qCinematicLocal::IsUsableDuration(fDuration) ? a_fLocalTime / fDuration : 0.0f);
}

void _qCineBlocInvokeFloat(qCGoDelegate const& a_roDelegate, float a_fValue)
{
    // Update makes this check too, to skip the evaluation; it is repeated here for other callers.
    if (!a_roDelegate.CanInvoke())
        return;
    // The argument list is this single float, so the bound method has to take exactly one.
    qCVariant oArgument;
    oArgument.Construct(&a_fValue, *qTGetNativeMetaClass<float>(), false);
    a_roDelegate.Invoke(qCTBuffer<qCVariant>(&oArgument, 1), nullptr);
}

void qCFloatRampMethodCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Invoke GO method along float ramp"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-script.png"_qs);
    qCFloatRampMethodCineBloc const oSample;
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_fMagnitude, "m_fMagnitude");
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_oDelegate, "m_oDelegate");
}

qCFloatRampMethodCineBloc::qCFloatRampMethodCineBloc()
{
    m_oDelegate.Initialize(*this);
}

qCFloatRampMethodCineBloc::~qCFloatRampMethodCineBloc()
{
    m_oDelegate.Terminate();
}

bool qCFloatRampMethodCineBloc::Serialize(qISerializer& a_roSerializer)
{
    // The order is the stored format, and the chain stops at the first part that fails.
    return qIFloatRampCineBloc::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fMagnitude, "")
        && m_oDelegate.Serialize(a_roSerializer, "");
}

void qCFloatRampMethodCineBloc::LoadData()
{
    qIFloatRampCineBloc::LoadData();
    m_oDelegate.Resolve();
}

void qCFloatRampMethodCineBloc::OnPostGameRegister()
{
    m_oDelegate.SceneChanged();
}

void qCFloatRampMethodCineBloc::UnloadData()
{
    m_oDelegate.Unresolve();
    qIFloatRampCineBloc::UnloadData();
}

void qCFloatRampMethodCineBloc::Update(qSTime const& a_roTime)
{
    if (m_oDelegate.CanInvoke())
        _qCineBlocInvokeFloat(m_oDelegate, EvaluateRampAt(a_roTime.m_fTime) * m_fMagnitude);
}

void qCBasicFloatRampCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // No attribute is added for the ramp: it is registered on the base class, where a lookup
    // through the super classes finds it.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Basic Float ramp"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_line3d_64_line.png"_qs);
}

float qCBasicFloatRampCineBloc::EvaluateAtCinematicTime(float a_fCinematicTime) const
{
    float const fDuration = GetDuration();
    // With a start of 2 and a duration of 4, time 4 gives local 2 and reads the ramp at 0.5, while
    // time 100 gives 98, cut to 4, and reads it at 1.
    float fLocal = a_fCinematicTime - m_fStartTime;
    if (fLocal <= 0.0f)
        fLocal = 0.0f;
    else if (fLocal >= fDuration)
        fLocal = fDuration;
    return EvaluateRampAt(fLocal);
}
