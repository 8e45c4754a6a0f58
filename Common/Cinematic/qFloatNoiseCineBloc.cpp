// The noise bloc: evaluation with its fades, the editor preview and the
// stored form (whose order differs from the fields').
#include "Common/Cinematic/qFloatNoiseCineBloc.h"

#include <cmath>

#include "Common/Cinematic/qCinematicCommon.h"
#include "Common/Cinematic/qFloatRampCineBloc.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Math/qPerlinNoise.h"
#include "Common/Serialization/qSerializer.h"

// Sends a game object's method a smooth noise value on each update of the bloc. Update passes the
// bloc-local time to _EvaluateAt, which scales the noise, fades it near the two ends and adds the
// mean, and the result goes to the delegate through _qCineBlocInvokeFloat. The editor preview runs
// the same evaluation with a fixed magnitude and mean, so it shows the frequency, phase and fades
// but not the real amplitude. LoadData resolves the delegate and UnloadData undoes that.
qIMPLEMENT_CLASS(qCFloatNoiseMethodCineBloc);

namespace qFloatNoiseCineBlocLocal
{
// The preview never makes more points than this, whatever the duration says.
constexpr float c_fMaxPreviewSteps = 100000.0f;
} // namespace qFloatNoiseCineBlocLocal

void qCFloatNoiseMethodCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 1 is the version whose data hold the two fades. Serialize writes and tests the same
    // number, so a newly stored field needs a higher minor in both places.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Invoke GO method with float noise"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-script.png"_qs);
    qCFloatNoiseMethodCineBloc const oSample;
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_fMagnitude, "m_fMagnitude");
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_fMean, "m_fMean");
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_fFrequency, "m_fFrequency");
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_fPhase, "m_fPhase").SetUnit(qCUnit::S);
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_fFadeInDuration, "m_fFadeInDuration").SetUnit(qCUnit::S);
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_fFadeOutDuration, "m_fFadeOutDuration").SetUnit(qCUnit::S);
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_oDelegate, "m_oDelegate");
}

qCFloatNoiseMethodCineBloc::qCFloatNoiseMethodCineBloc() : qIDurationCineBloc(1.0f)
{
    m_oDelegate.Initialize(*this);
}

qCFloatNoiseMethodCineBloc::~qCFloatNoiseMethodCineBloc()
{
    m_oDelegate.Terminate();
}

bool qCFloatNoiseMethodCineBloc::Serialize(qISerializer& a_roSerializer)
{
    // Fields are stored by position with empty names, so their order is the format. Data of minor
    // 0 go straight from the phase to the delegate; reading fades there would consume the
    // delegate's values. The fades then keep what the constructor gave them, 0.3 each.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIDurationCineBloc::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_fMean, "")
        || !a_roSerializer.Serialize(m_fMagnitude, "") || !a_roSerializer.Serialize(m_fFrequency, "")
        || !a_roSerializer.Serialize(m_fPhase, ""))
        return false;
    if (uMinor >= 1
        && (!a_roSerializer.Serialize(m_fFadeInDuration, "") || !a_roSerializer.Serialize(m_fFadeOutDuration, "")))
        return false;
    return m_oDelegate.Serialize(a_roSerializer, "");
}

void qCFloatNoiseMethodCineBloc::LoadData()
{
    qIDurationCineBloc::LoadData();
    m_oDelegate.Resolve();
}

void qCFloatNoiseMethodCineBloc::OnPostGameRegister()
{
    m_oDelegate.SceneChanged();
}

void qCFloatNoiseMethodCineBloc::UnloadData()
{
    m_oDelegate.Unresolve();
    qIDurationCineBloc::UnloadData();
}

float qCFloatNoiseMethodCineBloc::_EvaluateAt(float a_fTime, float a_fMagnitude, float a_fMean) const
{
    float fValue = qCPerlinNoise1d::InterpolatedNoise25(m_fFrequency * a_fTime - m_fPhase) * a_fMagnitude;
    // The fades scale the noise before the mean is added, so the ends settle on the mean and not
    // on 0. With a fade-in of 0.3, time 0.15 gives half the noise. Where the two fades overlap,
    // the fade-in is the one applied.
    float const fDuration = GetDuration();
    // A fade of 0 never applies, so it never divides.
    if (a_fTime < m_fFadeInDuration)
        fValue = fValue * a_fTime / m_fFadeInDuration;
    else if (a_fTime > fDuration - m_fFadeOutDuration)
        fValue = fValue * (fDuration - a_fTime) / m_fFadeOutDuration;
    return fValue + a_fMean;
}

void qCFloatNoiseMethodCineBloc::Update(qSTime const& a_roTime)
{
    if (m_oDelegate.CanInvoke())
        _qCineBlocInvokeFloat(m_oDelegate, _EvaluateAt(a_roTime.m_fTime, m_fMagnitude, m_fMean));
}

void qCFloatNoiseMethodCineBloc::GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const
{
    using namespace qFloatNoiseCineBlocLocal;
    float const fDuration = GetDuration();
    // Data durations may be anything: no count comes from a value that is not
    // a finite, bounded number of steps.
    float const fSteps = std::floor(fDuration / 0.1f);
    // A NaN fails both comparisons and so gives 0 steps, as do negative and oversized counts; only
    // the closing point is then added.
    unsigned int const uSteps = fSteps >= 0.0f && fSteps <= c_fMaxPreviewSteps ? static_cast<unsigned int>(fSteps) : 0u;
    for (unsigned int u = 0; u < uSteps; ++u)
    {
        // The step is stretched to fit the duration: 0.25 s gives 2 steps, at 0 and 0.125, and the
        // point after the loop lands on 0.25 itself.
        float const fTime = fDuration / static_cast<float>(uSteps) * static_cast<float>(u);
        a_rvPoints.AddParam(qCVec2(fTime, _EvaluateAt(fTime, 0.5f, 0.5f)));
    }
    a_rvPoints.AddParam(qCVec2(fDuration, _EvaluateAt(fDuration, 0.5f, 0.5f)));
}
