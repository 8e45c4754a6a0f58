// The camera noise bloc.
#include "Common/CinematicGame/qCineBlocCamNoise.h"

#include <algorithm>
#include <cmath>

#include "Common/Cinematic/qCinematic.h"
#include "Common/CinematicGame/qCamRootCineBloc.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Hangs a noise modifier in the scene camera's modifier tree while the bloc is inside and shapes
// its strength over time. LoadData finds the context, Entering adds the modifier to its root,
// Update writes the envelope into the modifier's weight, and Exiting takes it out, or UnloadData
// when no exit came. The tree works on the modifier held inside the bloc itself, so the two must
// be parted before the bloc is deleted.
qIMPLEMENT_CLASS(qCCineBlocCamNoise);

namespace
{
constexpr float c_fNoisePi = 3.14159265358979f;

// The bloc is not standard layout: offsets are measured on a sample.
unsigned long CamNoiseOffset(qCCineBlocCamNoise const& a_roSample, void const* a_pMember)
{
    return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&a_roSample));
}
} // namespace

void qCCineBlocCamNoise::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Camera noise"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/camera-noise.png"_qs);
    // Serves only to measure offsets and dies with this function, so nothing registered may keep
    // its address.
    qCCineBlocCamNoise const o;
    qTRegisterAttribute<float>(a_roMetaClass, 110895920, "m_fMaxIntensity"_qs, CamNoiseOffset(o, &o.m_fMaxIntensity))
        .m_oUnit.Set(&qCUnit::Ratio, &qCUnit::Percent);
    auto& roEase = qTRegisterAttribute<float>(a_roMetaClass, 110888545, "m_fEaseInOut"_qs, CamNoiseOffset(o, &o.m_fEaseInOut));
    roEase.SetLabel("Ease time"_qs);
    roEase.SetUnit(qCUnit::S);
    // The modifier's settings, published under the bloc's own names.
    qCNoiseCameraModifier const& r = o.m_oCamModifier;
    // The published name differs from the field behind it: m_v3MoveAmount reads and writes
    // m_vPosAmplitude. The id, name and offset have to stay matched.
    auto& roMove = qTRegisterAttribute<qCVec3>(a_roMetaClass, 110888546, "m_oCamModifier.m_v3MoveAmount"_qs,
                                               CamNoiseOffset(o, &r.m_vPosAmplitude));
    roMove.SetLabel("Move magnitude"_qs);
    roMove.m_oUnit.Set(&qCUnit::M, &qCUnit::CM);
    qTRegisterAttribute<qCVec3>(a_roMetaClass, 110888547, "m_oCamModifier.m_v3MoveFrequency"_qs,
                                CamNoiseOffset(o, &r.m_vPosFrequency))
        .SetLabel("Move frequency"_qs);
    auto& roRoll = qTRegisterAttribute<qCVec3>(a_roMetaClass, 110888548, "m_oCamModifier.m_v3RollAmount"_qs,
                                               CamNoiseOffset(o, &r.m_vRotAmplitude));
    roRoll.SetLabel("Roll magnitude"_qs);
    roRoll.SetUnit(qCUnit::Rad);
    qTRegisterAttribute<qCVec3>(a_roMetaClass, 110888549, "m_oCamModifier.m_v3RollFrequency"_qs,
                                CamNoiseOffset(o, &r.m_vRotFrequency))
        .SetLabel("Roll frequency"_qs);
}

// The base is not in the initialiser list, so it starts at its defaults and CopyBlocBase then
// brings its fields over.
qCCineBlocCamNoise::qCCineBlocCamNoise(qCCineBlocCamNoise const& a_roOther)
    : m_fDuration(a_roOther.m_fDuration), m_fMaxIntensity(a_roOther.m_fMaxIntensity),
      m_fEaseInOut(a_roOther.m_fEaseInOut), m_pCameraContext(a_roOther.m_pCameraContext),
      m_oCamModifier(a_roOther.m_oCamModifier)
{
    qCameraCineBlocs::CopyBlocBase(*this, a_roOther);
}

// The order of this chain is the stored layout, for reading and writing alike. It stops at the
// first failure, and fields read before that keep their new values. The modifier's weight is left
// out because Update computes it.
bool qCCineBlocCamNoise::Serialize(qISerializer& s)
{
    qCNoiseCameraModifier& r = m_oCamModifier;
    return qICineBloc::Serialize(s) && s.Serialize(m_fDuration, "") && r.m_vPosAmplitude.Serialize(s, "")
        && r.m_vPosFrequency.Serialize(s, "") && r.m_vRotAmplitude.Serialize(s, "") && r.m_vRotFrequency.Serialize(s, "")
        && s.Serialize(m_fEaseInOut, "") && s.Serialize(m_fMaxIntensity, "");
}

// Heights are fractions of the maximum, so m_fMaxIntensity plays no part. An ease of 1 on a
// duration of 4 gives (0,0), (1,1), (3,1), (4,0).
void qCCineBlocCamNoise::GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const
{
    float const E = m_fEaseInOut;
    float const D = m_fDuration;
    a_rvPoints.Clear();
    if (E != 0.0f)
    {
        a_rvPoints.AddParam(qCVec2(0.0f, 0.0f));
        a_rvPoints.AddParam(qCVec2(E, 1.0f));
        a_rvPoints.AddParam(qCVec2(D - E, 1.0f));
        a_rvPoints.AddParam(qCVec2(D, 0.0f));
    }
    else
    {
        a_rvPoints.AddParam(qCVec2(0.0f, 1.0f));
        a_rvPoints.AddParam(qCVec2(D, 1.0f));
    }
}

float qCCineBlocCamNoise::GetIntensityAt(float a_fTime) const
{
    float const I = m_fMaxIntensity;
    float const E = m_fEaseInOut;
    float const D = m_fDuration;
    // An ease time that cannot divide (not finite) eases nothing.
    if (E == 0.0f || I == 0.0f || !std::isfinite(E))
        return I;
    float u = 0.0f;
    // Testing the rise first settles overlapping ramps. With ease 3 on duration 4, 2.5 s lies in
    // both and takes u = 2.5 / 3; 3.5 s is past the rise and takes u = 0.5 / 3.
    if (a_fTime < E)
        u = a_fTime / E;
    else if (a_fTime > D - E)
        u = (D - a_fTime) / E;
    else
        return I;
    // Half a cosine wave turns the straight ramp into one that is flat at both ends: u = 0 gives
    // 0, 0.5 gives 0.5 and 1 gives 1. For u = 2.5 / 3 it gives about 0.933.
    float const c = (std::cos((1.0f - u) * -c_fNoisePi) + 1.0f) * 0.5f;
    // Clamped as a ratio: a negative ease time from a file has no range to clamp into.
    return I * std::clamp(c, 0.0f, 1.0f);
}

void qCCineBlocCamNoise::LoadData()
{
    qICineBloc::LoadData();
    qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    // May be null; the methods that touch the tree test for that.
    m_pCameraContext = qCCameraSceneContext::FindInScene(pScene);
}

void qCCineBlocCamNoise::Entering(qSTime const& a_roTime)
{
    qICineBloc::Entering(a_roTime);
    if (m_pCameraContext)
        m_pCameraContext->GrabRootModifier().AddModifier(m_oCamModifier);
}

// Needs no context, since it writes only the bloc's own modifier.
void qCCineBlocCamNoise::Update(qSTime const& a_roTime)
{
    m_oCamModifier.m_fWeight = GetIntensityAt(a_roTime.m_fTime);
}

// Undoes Entering in reverse: the modifier leaves first, then the base exits.
void qCCineBlocCamNoise::Exiting(qSTime const& a_roTime)
{
    if (m_pCameraContext)
        m_pCameraContext->GrabRootModifier().RemoveModifier(m_oCamModifier);
    qICineBloc::Exiting(a_roTime);
}

void qCCineBlocCamNoise::UnloadData()
{
    // Unloaded while inside (its owner left the game without an exit): the
    // bloc may be deleted while the scene's tree still runs.
    if (m_bActive && m_pCameraContext)
        m_pCameraContext->GrabRootModifier().RemoveModifier(m_oCamModifier);
    qICineBloc::UnloadData();
}
