// Camera matrices, frustum and directions; modifier transitions and kinds.
#include "Common/Basis/qCamera.h"

#include "Common/Math/qImDrawShape.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qPerlinNoise.h"

#include "Common/Reflection/qKernelTypesReflection.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qValueSerialization.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Turns a camera's position, target and required up into view, projection and frustum data, and
// changes the camera over time through a tree of modifiers. A modifier's Update moves its fade
// time, derives a weight, applies itself to the camera in place and passes the combined weight to
// its children, so later modifiers build on what earlier ones left. A forced view matrix replaces
// the computed one until SetPos, SetLookAt or SetRequiredUp is called, which modifiers that move
// the camera do as well. The fog and modifier classes also describe and store themselves for
// reflection and serialization.
qIMPLEMENT_CLASS(qCCamera);
qIMPLEMENT_CLASS(qCFogSettings);
qIMPLEMENT_CLASS(qCCameraModifier);
qIMPLEMENT_CLASS(qCNoiseCameraModifier);
qIMPLEMENT_CLASS(qCPositionCameraModifier);
qIMPLEMENT_CLASS(qCNearFarCameraModifier);
qIMPLEMENT_CLASS(qCFogCameraModifier);
qIMPLEMENT_CLASS(qCDecalCameraModifier);

namespace
{
constexpr float c_fPi = 3.14159265358979f;

// Takes the vector by value so that it can be normalised in place without touching the caller's.
qCVec3 _NormalizedOr(qCVec3 a_v, qCVec3 const& a_vFallback)
{
    a_v.SelfNormalizeOr(a_vFallback);
    return a_v;
}

// The factor is not clamped, so values outside 0 to 1 extrapolate.
qCVec3 _Lerp(qCVec3 const& a_v0, qCVec3 const& a_v1, float a_fT)
{
    return a_v0 * (1.0f - a_fT) + a_v1 * a_fT;
}

float _Lerp(float a_f0, float a_f1, float a_fT)
{
    return a_f0 * (1.0f - a_fT) + a_f1 * a_fT;
}
// The members have no fixed ids (the fog is stored by its own Serialize, not
// by member), so they take dynamic ones.
template <class T>
void _AddFogAttribute(qCMetaClass& a_roMetaClass, char const* a_szName, std::size_t a_uOffset, char const* a_szLabel)
{
    qTRegisterAttribute<T>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), qCTStr<char>(a_szName, true, true),
                           static_cast<unsigned long>(a_uOffset))
        .SetLabel(qCTStr<char>(a_szLabel, true, true));
}
} // namespace

// The template type has to agree with the member at the offset; the compiler does not compare the
// two.
void qCFogSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _AddFogAttribute<bool>(a_roMetaClass, "m_bEnabled", offsetof(qCFogSettings, m_bEnabled), "Enabled");
    _AddFogAttribute<float>(a_roMetaClass, "m_fNear", offsetof(qCFogSettings, m_fNear), "Near");
    _AddFogAttribute<float>(a_roMetaClass, "m_fFar", offsetof(qCFogSettings, m_fFar), "Far");
    _AddFogAttribute<qCColor>(a_roMetaClass, "m_cColor", offsetof(qCFogSettings, m_cColor), "Color");
}

// The order of the calls is the stored format: version, colour, near, far, enabled. The first
// failure ends the chain, and when reading, the fields before it have already been changed.
bool qCFogSettings::Serialize(qISerializer& a_roSerializer, char const*)
{
    unsigned int uVersion = 0;
    return a_roSerializer.Serialize(uVersion, "") && qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cColor, "")
        && a_roSerializer.Serialize(m_fNear, "") && a_roSerializer.Serialize(m_fFar, "")
        && a_roSerializer.Serialize(m_bEnabled, "");
}

void qCCameraModifier::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Constructing or copying a plain modifier through reflection stops the program.
    a_roMetaClass.m_pfDefaultConstruct = nullptr;
    a_roMetaClass.m_pfCopyConstruct = nullptr;
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagAbstract, true);
}

// The distance to the target is not updated here. Callers that move both points call SetPos first
// and then SetLookAt with the update, which measures from the new position.
void qCCamera::SetPos(qCVec3 const& a_vPos)
{
    m_vPos = a_vPos;
    m_bForced = false;
}

// The distance is kept at 1e-7 or more, so it stays above zero when the target is the position
// itself.
void qCCamera::SetLookAt(qCVec3 const& a_vTarget, bool a_bUpdateDistance)
{
    m_vTarget = a_vTarget;
    m_bForced = false;
    if (a_bUpdateDistance)
        m_fDistanceToTarget = std::max((m_vPos - m_vTarget).GetNorm(), 1e-7f);
}

void qCCamera::SetRequiredUp(qCVec3 const& a_vUp)
{
    m_vRequiredUp = a_vUp;
    m_bForced = false;
}

// The matrix is a view matrix, from world to camera. Position, target and up keep their old
// values, so the direction getters and DebugDraw do not follow it.
void qCCamera::SetForcedMatrix(qCMatrix4 const& a_m)
{
    m_mForced = a_m;
    m_bForced = true;
}

// With a camera far of 1000, fog ending at 300 gives 300 and fog ending at 2000 gives 1000.
float qCCamera::GetBestFarUsingFog() const
{
    return m_oFog.m_bEnabled ? std::min(m_oFog.m_fFar, m_fFar) : m_fFar;
}

// Rows 0 to 2 of the result are the camera's axes in the world and row 3 is its position. Z points
// from the target back to the camera, so the view runs along -Z. From (0, 0, 5) to the origin with
// up +Y, Z is (0, 0, 1), X is up cross Z = (1, 0, 0) and Y is (0, 1, 0).
void qCCamera::ComputeInvertedViewMatrix(qCMatrix4& a_rOut) const
{
    if (m_bForced)
    {
        // A forced matrix that cannot be inverted gives the identity.
        if (!a_rOut.TryInvert(m_mForced))
            a_rOut = qCMatrix4::Identity;
        return;
    }
    a_rOut = qCMatrix4::Identity;
    if (!(m_vPos == m_vTarget))
    {
        qCVec3 const vZ = _NormalizedOr(m_vPos - m_vTarget, qCVec3::UnitZ);
        qCVec3 const vUpCrossZ = m_vRequiredUp.Cross(vZ);
        // An up along the view direction has a cross product near zero and defines no X axis; the
        // axes then stay those of the identity.
        if (vUpCrossZ.GetSquareNorm() > c_fNormalizableSquareEpsilon)
        {
            qCVec3 const vX = _NormalizedOr(vUpCrossZ, qCVec3::UnitX);
            qCVec3 const vY = _NormalizedOr(vZ.Cross(vX), qCVec3::UnitY);
            a_rOut.SetRow(0, vX);
            a_rOut.SetRow(1, vY);
            a_rOut.SetRow(2, vZ);
        }
    }
    // Set in the fallback cases too, so a camera without a usable direction still stands at its
    // position.
    a_rOut.SetRow(3, m_vPos);
}

void qCCamera::ComputeViewMatrix(qCMatrix4& a_rOut) const
{
    if (m_bForced)
    {
        a_rOut = m_mForced;
        return;
    }
    qCMatrix4 mWorld;
    ComputeInvertedViewMatrix(mWorld);
    if (!a_rOut.TryInvert(mWorld))
        a_rOut = qCMatrix4::Identity;
}

void qCCamera::ComputeProjectionMatrix(qCUInt2 const& a_vViewport, qCMatrix4& a_rOut, bool a_bFogAsFar, bool) const
{
    // An override of 0 means the aspect comes from the viewport: 1920 by 1080 gives about 1.78. A
    // height of 0 gives 1 instead of a division by zero.
    float fAspect = m_fAspectOverride;
    if (fAspect == 0.0f)
        fAspect = a_vViewport.m_uY ? static_cast<float>(a_vViewport.m_uX) / static_cast<float>(a_vViewport.m_uY) : 1.0f;
    float const fFar = a_bFogAsFar ? GetBestFarUsingFog() : m_fFar;
    // The orthographic height is in world units and the width follows from the aspect: 10 high at
    // 1.5 is 15 wide. The perspective angle is converted from degrees to radians.
    if (m_bOrthographic)
        a_rOut.OrthographicRH(fAspect * m_fOrthographicHeight, m_fOrthographicHeight, m_fNear, fFar);
    else
        a_rOut.PerspectiveRH(m_fFovY * 0.017453292f, fAspect, m_fNear, fFar, false);
}

// The projection uses the camera's own far distance, not the fog's. The product does not commute,
// so the projection has to stay the first argument of Mul.
void qCCamera::ComputeViewProjectionMatrix(qCUInt2 const& a_vViewport, qCMatrix4& a_rOut, bool, bool) const
{
    qCMatrix4 mView, mProjection;
    ComputeViewMatrix(mView);
    ComputeProjectionMatrix(a_vViewport, mProjection, false, false);
    a_rOut.Mul(mProjection, mView);
}

// The result holds the inverse, from clip space back to the world; false means the matrix could
// not be inverted.
bool qCCamera::ComputeViewProjection(qCViewProjection& a_rOut, qCUInt2 const& a_vViewport, bool) const
{
    qCMatrix4 m;
    ComputeViewProjectionMatrix(a_vViewport, m, false, false);
    return a_rOut.m_mInverse.TryInvert(m);
}

bool qCCamera::ComputeScreenProjection(qCScreenProjection& a_rOut, qCUInt2 const& a_vViewport, bool a_b) const
{
    // A zero-size window has no pixel to project from.
    if (!a_vViewport.m_uX || !a_vViewport.m_uY || !ComputeViewProjection(a_rOut, a_vViewport, a_b))
        return false;
    // The size of one pixel as a part of the window: 800 wide gives 0.00125. On the false return
    // above these two are left untouched.
    a_rOut.m_fInvWidth = 1.0f / static_cast<float>(a_vViewport.m_uX);
    a_rOut.m_fInvHeight = 1.0f / static_cast<float>(a_vViewport.m_uY);
    return true;
}

void qCCamera::ComputeFrustum(qCFrustum& a_rOut, qCUInt2 const& a_vViewport) const
{
    qCMatrix4 m;
    ComputeViewProjectionMatrix(a_vViewport, m, false, false);
    // Has to come before the loop below, which changes the matrix.
    a_rOut.ComputePlanesFromMatrix(m);
    // The matrix reader takes its near plane from a 0..w clip depth; the
    // camera's runs from -w, so its near plane is c3 + c2: read with column 2
    // replaced by c2 + c3.
    for (auto& rafRow : m.m_af)
        rafRow[2] += rafRow[3];
    qCFrustum oShifted;
    oShifted.ComputePlanesFromMatrix(m);
    // Plane 4 is the near plane. The others are kept from the first reading, because the shifted
    // column would spoil the far plane, which also depends on column 2.
    a_rOut.m_aPlanes[4] = oShifted.m_aPlanes[4];
}

qCVec3 qCCamera::GetAtDirFlat() const
{
    qCVec3 vAt = m_vTarget - m_vPos;
    if (vAt.GetSquareNorm() < 1e-7f)
        vAt = qCVec3::UnitZ;
    else
        vAt = vAt / vAt.GetNorm();
    qCVec3 const vFlat(vAt.m_fX, 0.0f, vAt.m_fZ);
    float const fNorm = vFlat.GetNorm();
    return fNorm > 0.0f ? vFlat / fNorm : qCVec3::UnitX;
}

// Up cross view direction: looking along -Z with up +Y gives (-1, 0, 0), the opposite of the
// camera matrix's X axis. An up along the view gives +X.
qCVec3 qCCamera::GetLeftDir() const
{
    qCVec3 vAt = m_vTarget - m_vPos;
    vAt = vAt.GetSquareNorm() < 1e-7f ? qCVec3::UnitZ : vAt / vAt.GetNorm();
    return _NormalizedOr(m_vRequiredUp.Cross(vAt), qCVec3::UnitX);
}

qCVec3 qCCamera::GetLeftDirFlat() const
{
    qCVec3 const vLeft = GetLeftDir();
    return _NormalizedOr(qCVec3(vLeft.m_fX, 0.0f, vLeft.m_fZ), qCVec3::UnitX);
}

// The roll is in radians and turns the up about the line from a_vFrom to a_vTo. Along +Z the side
// is +X and the up +Y, so a quarter turn gives -X. For a vertical line the side falls back to +X;
// for two equal points the up falls back to +Y.
qCVec3 qCCamera::ComputeRollUp(float a_fRoll, qCVec3 const& a_vFrom, qCVec3 const& a_vTo)
{
    if (a_fRoll == 0.0f)
        return qCVec3::UnitY;
    qCVec3 const d = a_vTo - a_vFrom;
    qCVec3 vSide = qCVec3::UnitX;
    if (d.GetSquareNorm() > c_fNormalizableSquareEpsilon)
        vSide = _NormalizedOr(qCVec3::UnitY.Cross(d), qCVec3::UnitX);
    qCVec3 const vUp = _NormalizedOr(d.Cross(vSide), qCVec3::UnitY);
    return vUp * std::cos(a_fRoll) - vSide * std::sin(a_fRoll);
}

void qCCamera::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCImDrawOpt const oYellow(a_roInfo.m_oDefaultOptions, qColors::Yellow);
    // Looking at its own position it has no direction: no arrow, a frustum up +Y.
    qCVec3 const vDirection = _NormalizedOr(m_vTarget - m_vPos, qCVec3::Null);
    a_roRenderer.DrawArrow(m_vPos, m_vPos + vDirection, 0.3f, oYellow);
    a_roRenderer.DrawArrow(m_vPos, m_vTarget, 0.3f, oYellow);
    a_roRenderer.DrawFrustum(qSImDrawFrustum(m_vPos, vDirection, m_fFovY * c_fPi / 180.0f, 0.0f, m_fNear, m_fFar), oYellow);
}

qCTStr<char> qECameraTransitionMode::GetLabel(EType a_eMode)
{
    // Indexed by the mode's value, so the order has to follow the enum; a mode past EaseInOut gets
    // an empty string.
    static char const* const s_aszLabels[] = {"None", "Linear", "EaseIn", "EaseOut", "EaseInOut"};
    return a_eMode <= EaseInOut ? qCTStr<char>(s_aszLabels[a_eMode]) : qCTStr<char>();
}

void qCCameraModifier::Update(qSTime const& a_rt, qCCamera& a_roCamera, float a_fParentWeight)
{
    // In mode None neither time nor weight is touched here, so the weight stays as it was last
    // set.
    if (m_eMode != qECameraTransitionMode::None)
    {
        if (m_bActive)
        {
            if (m_fTime < m_fDuration)
                m_fTime = std::min(m_fTime + a_rt.m_fDelta, m_fDuration);
        }
        else if (m_fTime > 0.0f)
            m_fTime = std::max(m_fTime - a_rt.m_fDelta, 0.0f);
        // Fading out runs the same time backwards, so the weight returns along the curve it came
        // by. At 0.5 of a duration of 2, p is 0.25: Linear gives 0.25, EaseIn about 0.076, EaseOut
        // about 0.383 and EaseInOut about 0.146.
        float const p = m_fTime / m_fDuration;
        if (m_eMode == qECameraTransitionMode::Linear)
            m_fWeight = p;
        else if (p <= 0.0f)
            m_fWeight = 0.0f;
        else if (p >= 1.0f)
            m_fWeight = 1.0f;
        else
        {
            float w = 0.0f;
            if (m_eMode == qECameraTransitionMode::EaseIn)
                w = 1.0f - std::cos(p * c_fPi * 0.5f);
            else if (m_eMode == qECameraTransitionMode::EaseOut)
                w = std::sin(p * c_fPi * 0.5f);
            else
                w = (1.0f - std::cos(p * c_fPi)) * 0.5f;
            m_fWeight = std::clamp(w, 0.0f, 1.0f);
        }
    }
    // Weights multiply down the tree: 0.5 under a parent at 0.5 applies at 0.25.
    float const w = a_fParentWeight * m_fWeight;
    if (w > 0.0f)
        Apply(a_rt, a_roCamera, w);
    // Children run after their parent has changed the camera, and also at weight 0, so that their
    // fades go on and finished ones can leave.
    for (unsigned int i = 0; i < m_vChildren.GetLength();)
    {
        qCCameraModifier& roChild = *m_vChildren[i];
        roChild.Update(a_rt, a_roCamera, w);
        // A stopped child stays until its fade time is back at 0. After a removal the index is not
        // advanced, because another child may now stand at it.
        if (roChild.m_bFinished && !roChild.m_bActive && roChild.m_fTime <= 0.0f)
            m_vChildren.Remove(i);
        else
            ++i;
    }
}

// Unless a_bFullyIn is set, the time is not reset here, so a modifier caught while fading out
// fades in again from where it was. The weight is set along with the time because mode None would
// not derive it.
void qCCameraModifier::Start(qCCameraModifier& a_roParent, bool a_bFullyIn)
{
    a_roParent.AddModifier(*this);
    m_bActive = true;
    m_bFinished = false;
    if (a_bFullyIn)
    {
        m_fTime = m_fDuration;
        m_fWeight = 1.0f;
    }
}

// Only marks the modifier; the parent's Update takes it out of the list. With a_bAtOnce the time
// is already 0, so this happens at the next one.
void qCCameraModifier::StopAndRemove(bool a_bAtOnce)
{
    m_bActive = false;
    m_bFinished = true;
    if (a_bAtOnce)
    {
        m_fTime = 0.0f;
        m_fWeight = 0.0f;
    }
}

// Compares addresses among the direct children; grandchildren are not searched.
bool qCCameraModifier::HasModifier(qCCameraModifier const& a_roChild) const
{
    for (unsigned int i = 0; i < m_vChildren.GetLength(); ++i)
        if (m_vChildren[i] == &a_roChild)
            return true;
    return false;
}

void qCNoiseCameraModifier::Apply(qSTime const& a_rt, qCCamera& a_roCamera, float a_fWeight)
{
    float const T = a_rt.m_fTime;
    auto const N = [](float a_f) { return qCPerlinNoise1d::InterpolatedNoise25(a_f); };
    qCMatrix4 mWorld;
    // The axes are read before SetPos, which would end a forced matrix and with it the axes to
    // shake along.
    a_roCamera.ComputeInvertedViewMatrix(mWorld);
    // The noise is a function of absolute time, so nothing accumulates. The added 50, 0 and 10
    // keep axes of equal frequency from moving together.
    qCVec3 const vOffset = (mWorld.GetRow(0) * (N(m_vPosFrequency.m_fX * T + 50.0f) * m_vPosAmplitude.m_fX)
                            + mWorld.GetRow(1) * (N(m_vPosFrequency.m_fY * T) * m_vPosAmplitude.m_fY)
                            + mWorld.GetRow(2) * (N(m_vPosFrequency.m_fZ * T + 10.0f) * m_vPosAmplitude.m_fZ))
                         * a_fWeight;
    a_roCamera.SetPos(a_roCamera.m_vPos + vOffset);
    a_roCamera.SetLookAt(a_roCamera.m_vTarget + vOffset, true);

    qCVec3 const vAngles = qCVec3(N(m_vRotFrequency.m_fX * T + 13.0f) * m_vRotAmplitude.m_fX,
                                  N(m_vRotFrequency.m_fY * T + 50.0f) * m_vRotAmplitude.m_fY,
                                  N(m_vRotFrequency.m_fZ * T + 131.0f) * m_vRotAmplitude.m_fZ)
                         * a_fWeight;
    qCMatrix4 mRotation;
    mRotation.SetRotation(vAngles);
    qCVec3 const vPos = a_roCamera.m_vPos;
    // The target turns about the camera. A rotation keeps its length, so the distance is not
    // updated.
    a_roCamera.SetLookAt(vPos + mRotation.TransformVector(a_roCamera.m_vTarget - vPos), false);

    qCVec3 vUp = a_roCamera.m_vRequiredUp;
    if (vAngles.m_fZ != 0.0f)
    {
        // Roll: the up vector turns about the view direction. An up along the
        // view direction spans no plane to turn in and is kept.
        qCVec3 vDir = a_roCamera.m_vTarget - vPos;
        vDir.SelfNormalizeOr(qCVec3::UnitZ);
        qCVec3 vSide = vUp.Cross(vDir);
        // The part of the up perpendicular to the view. It is built from the side before that is
        // normalised, which changes its length but not its direction.
        qCVec3 vUpInPlane = vDir.Cross(vSide);
        if (vSide.SelfNormalizeOr(qCVec3::Null) && vUpInPlane.SelfNormalizeOr(qCVec3::Null))
            vUp = vUpInPlane * std::cos(vAngles.m_fZ) - vSide * std::sin(vAngles.m_fZ);
    }
    a_roCamera.SetRequiredUp(vUp);
}

// No version is stored, so the order of the four vectors is the whole format.
bool qCNoiseCameraModifier::Serialize(qISerializer& a_roSerializer, char const*)
{
    return m_vPosAmplitude.Serialize(a_roSerializer, "") && m_vPosFrequency.Serialize(a_roSerializer, "")
        && m_vRotAmplitude.Serialize(a_roSerializer, "") && m_vRotFrequency.Serialize(a_roSerializer, "");
}

void qCPositionCameraModifier::Apply(qSTime const&, qCCamera& a_roCamera, float a_fWeight)
{
    // At full weight the values are copied, free of rounding and of whatever earlier modifiers
    // did.
    if (a_fWeight == 1.0f)
    {
        a_roCamera.SetPos(m_vPos);
        a_roCamera.SetLookAt(m_vTarget, true);
        a_roCamera.SetRequiredUp(m_vUp);
        a_roCamera.SetHeightFovInDegree(m_fFovY);
        return;
    }
    // Below full weight it blends from the camera as it stands now: a field of view of 60 going to
    // 40 at 0.25 becomes 55.
    a_roCamera.SetPos(_Lerp(a_roCamera.m_vPos, m_vPos, a_fWeight));
    a_roCamera.SetLookAt(_Lerp(a_roCamera.m_vTarget, m_vTarget, a_fWeight), true);
    a_roCamera.SetRequiredUp(_Lerp(a_roCamera.m_vRequiredUp, m_vUp, a_fWeight));
    a_roCamera.SetHeightFovInDegree(_Lerp(a_roCamera.m_fFovY, m_fFovY, a_fWeight));
}

void qCPositionCameraModifier::CopyCamPosition(qCCamera const& a_roCamera)
{
    m_vPos = a_roCamera.m_vPos;
    m_vTarget = a_roCamera.m_vTarget;
    m_vUp = a_roCamera.m_vRequiredUp;
    m_fFovY = a_roCamera.m_fFovY;
}

void qCNearFarCameraModifier::Apply(qSTime const&, qCCamera& a_roCamera, float a_fWeight)
{
    a_roCamera.SetNear(_Lerp(a_roCamera.m_fNear, m_oNearFar.m_fMin, a_fWeight));
    a_roCamera.SetFar(_Lerp(a_roCamera.m_fFar, m_oNearFar.m_fMax, a_fWeight));
}

// The switch has no halfway state: it takes effect at the first weight above 0. Turning fog off
// leaves its colour and distances as they are.
void qCFogCameraModifier::Apply(qSTime const&, qCCamera& a_roCamera, float a_fWeight)
{
    qCFogSettings& roFog = a_roCamera.m_oFog;
    roFog.m_bEnabled = m_bFogEnabled;
    if (!m_bFogEnabled)
        return;
    // A copy, because Lerp writes into the colour it would otherwise be reading from.
    qCColor const cFrom = roFog.m_cColor;
    roFog.m_cColor.Lerp(cFrom, m_cFogColor, a_fWeight);
    roFog.m_fNear = _Lerp(roFog.m_fNear, m_oFogNearFar.m_fMin, a_fWeight);
    roFog.m_fFar = _Lerp(roFog.m_fFar, m_oFogNearFar.m_fMax, a_fWeight);
}

// Position and target move together along the world's axes, so the view direction is kept.
void qCDecalCameraModifier::Apply(qSTime const&, qCCamera& a_roCamera, float a_fWeight)
{
    qCVec3 const vOffset = m_vOffset * a_fWeight;
    a_roCamera.SetPos(a_roCamera.m_vPos + vOffset);
    a_roCamera.SetLookAt(a_roCamera.m_vTarget + vOffset, true);
}
