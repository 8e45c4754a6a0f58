// The emitter kinds' placement, speeds, boxes and stored forms.
#include "Common/Engine/qParticleEmitterShapes.h"

#include <cmath>

#include "Common/Engine/qParticleEmitSeries.h"
#include "Common/Engine/qParticleReflection.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Engine/qParticlesEmitterLegacy3dObject.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qSpherical.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Serialization/qSerializer.h"

// Places new particles at a point, in a box, in a cylinder or in a sphere and gives them their
// starting speed. For each shape a settings class holds the edited and stored values, and a
// runtime emitter, named by GetRuntimeClass, reads them through GetEmitterSettings. _EmitWith
// draws a position and a speed in the emitter's space, carries both through m_mTransform and, for
// a world-space effect on a node, through the node's matrix, then hands them to _FinishParticle.
// _EmitSeries makes a run of particles: box and cylinder go through _TEmitSeries, while point and
// sphere have template loops that repeat _EmitWith's draws in the same order. A change to the
// draws of either of those two shapes therefore has to be made in both places.
qIMPLEMENT_CLASS(qC3dParticleEmitterPointSettings);
qIMPLEMENT_CLASS(qC3dParticleEmitterPoint);
qIMPLEMENT_CLASS(qC3dParticleEmitterBoxSettings);
qIMPLEMENT_CLASS(qC3dParticleEmitterBox);
qIMPLEMENT_CLASS(qC3dParticleEmitterCylinderSettings);
qIMPLEMENT_CLASS(qC3dParticleEmitterCylinder);
qIMPLEMENT_CLASS(qC3dParticleEmitterSphereSettings);
qIMPLEMENT_CLASS(qC3dParticleEmitterSphere);

namespace qParticleEmitterShapesImpl
{
// Drawn from parallel steps like the emitter generator: a concurrent step.
qCRandVec3 MakeAuxRandom()
{
    // Components lie between -1 and 1, and the seed is the same 1 that
    // _qResetParticleEmitterGenerators puts back later.
    qCRandVec3 o(-1.0f, 1.0f, 1u);
    o.m_oRandom.m_bConcurrent = true;
    return o;
}
} // namespace qParticleEmitterShapesImpl

qCRandVec3 qC3dParticleEmitterPoint::ms_oAuxRandom = qParticleEmitterShapesImpl::MakeAuxRandom();
qCRandVec3 qC3dParticleEmitterCylinder::ms_oAuxRandom = qParticleEmitterShapesImpl::MakeAuxRandom();
qCRandVec3 qC3dParticleEmitterSphere::ms_oAuxRandom = qParticleEmitterShapesImpl::MakeAuxRandom();

// Puts the shared generators back to seed 1, so that the draws after a reset repeat those after a
// fresh start. m_uSeed is the running state itself, not just a starting value, and m_bConcurrent
// is left as it was. An emitter whose m_pRandom points to some other generator is not affected.
void _qResetParticleEmitterGenerators()
{
    qI3dParticleEmitter::ms_oSharedRandom.m_uSeed = 1u;
    qI3dParticleEffector::ms_oSharedRandom.m_uSeed = 1u;
    qC3dParticleEmitterPoint::ms_oAuxRandom.m_oRandom.m_uSeed = 1u;
    qC3dParticleEmitterCylinder::ms_oAuxRandom.m_oRandom.m_uSeed = 1u;
    qC3dParticleEmitterSphere::ms_oAuxRandom.m_oRandom.m_uSeed = 1u;
    qCParticlesEmitterLegacy3dObject::ms_oRandom.m_uSeed = 1u;
}

namespace qParticleEmitterShapesImpl
{
// World-space effects on a node carry their particles in the node's frame.
qCMatrix4 const* WorldMatrix(qCParticlesEmitter3dObject const& a_roObject)
{
    // Null tells the callers to stop after the emitter's own transform. Otherwise the pointer
    // leads to the node's matrix itself, so the series code copies the matrix before its loop.
    if (a_roObject.m_bLocalSpace || !a_roObject.GetNode())
        return nullptr;
    return &a_roObject.GetNode()->GetWorldTransform();
}

// The matrix's transforms written out, so that the per-particle code inlines them.
inline qCVec3 Vector(qCMatrix4 const& a_m, qCVec3 const& a_v)
{
    // Vectors are rows multiplied from the left: (1, 0, 0) comes out as row 0 of the matrix. Row
    // 3, the translation, is left out, which is what a speed or direction needs.
    return qCVec3(a_v.m_fX * a_m.m_af[0][0] + a_v.m_fY * a_m.m_af[1][0] + a_v.m_fZ * a_m.m_af[2][0],
                  a_v.m_fX * a_m.m_af[0][1] + a_v.m_fY * a_m.m_af[1][1] + a_v.m_fZ * a_m.m_af[2][1],
                  a_v.m_fX * a_m.m_af[0][2] + a_v.m_fY * a_m.m_af[1][2] + a_v.m_fZ * a_m.m_af[2][2]);
}

inline qCVec3 Point(qCMatrix4 const& a_m, qCVec3 const& a_v)
{
    // Row 3 holds the translation, so a position is the rotated and scaled vector plus that row;
    // there is no divide by a fourth component.
    return Vector(a_m, a_v) + a_m.GetRow(3);
}

void ToWorld(qCParticlesEmitter3dObject const& a_roObject, qCVec3& a_rvPos, qCVec3& a_rvSpeed)
{
    // The position takes the translation and the speed does not. With no world matrix both stay as
    // they came in.
    if (qCMatrix4 const* const pWorld = WorldMatrix(a_roObject))
    {
        a_rvPos = pWorld->TransformPoint(a_rvPos);
        a_rvSpeed = pWorld->TransformVector(a_rvSpeed);
    }
}

bool IsZero(qCVec3 const& a_v)
{
    // The comparison is exact: -0 counts as zero, while a tiny speed does not and still goes
    // through the full calculation.
    return a_v.m_fX == 0.0f && a_v.m_fY == 0.0f && a_v.m_fZ == 0.0f;
}

// The particle icon, seen at a constant size.
void DrawIcon(qCImRenderer const& a_r, qCVec3 const& a_vAt)
{
    a_r.DrawIcon(qIcons::Particle, a_vAt, 0.0f, qCColor(1.0f, 1.0f, 1.0f, 1.0f));
}

// A unit arrow from the centre along the mean speed, when there is one.
void DrawSpeedArrow(qCImRenderer const& a_r, qCMatrix4 const& a_m, qCVec3 const& a_vCentre, qCVec3 const& a_vMean,
                    qCImDrawOpt const& a_o)
{
    // Written as a negation so that a NaN speed also returns here instead of reaching the
    // normalisation.
    if (!(a_vMean.GetSquareNorm() > c_fNormalizableSquareEpsilon))
        return;
    qCVec3 vDir = a_vMean;
    vDir.SelfNormalizeOr(qCVec3::UnitY);
    // Both ends pass through the matrix, so the arrow has unit length in the emitter's space and
    // is scaled on screen along with the emitter.
    a_r.DrawArrow(a_m.TransformPoint(a_vCentre), a_m.TransformPoint(a_vCentre + vDir), 0.3f, a_o);
}

// The box around the emitter's place within the effect.
void ExtendAround(qCBox3& a_roBox, qCVec3 const& a_vCentre, float a_fRadius)
{
    qCVec3 const v(a_fRadius, a_fRadius, a_fRadius);
    // Two opposite corners are enough for an axis-aligned box: centre (1, 0, 0) with radius 2
    // takes in everything from (-1, -2, -2) to (3, 2, 2).
    a_roBox.Extend(a_vCentre - v);
    a_roBox.Extend(a_vCentre + v);
}
} // namespace qParticleEmitterShapesImpl

void qC3dParticleEmitterPointSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qParticleReflection;
    using C = qC3dParticleEmitterPointSettings;
    a_roMetaClass.SetLabel("Point emitter"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-emit-point.png"_qs);
    // The minor number 4 has to agree with the 4u that Serialize uses when saving; a new stored
    // field raises both.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
    AddProperty<C>(a_roMetaClass, "GetLocalOffset/UiSetLocalOffset", &C::GetLocalOffset, &C::UiSetLocalOffset,
                   "Local offset", &qCUnit::M);
    // The lower bound belongs to the property, as the setter stores what it is given.
    // ComputeLocalSpawnPosition treats a radius that is not above 0 as no spread.
    AtLeast(AddProperty<C>(a_roMetaClass, "GetRandomRadius/UiSetRandomRadius", &C::GetRandomRadius,
                           &C::UiSetRandomRadius, "Random radius", &qCUnit::M),
            0.0f);
    AddProperty<C>(a_roMetaClass, "GetSpeedMean/UiSetSpeedMean", &C::GetSpeedMean, &C::UiSetSpeedMean, "Speed mean",
                   &qCUnit::M_S);
    AddProperty<C>(a_roMetaClass, "GetSpeedBias/UiSetSpeedBias", &C::GetSpeedBias, &C::UiSetSpeedBias, "Speed bias",
                   &qCUnit::M_S);
    AddProperty<C>(a_roMetaClass, "GetInterpolate/UiSetInterpolate", &C::GetInterpolate, &C::UiSetInterpolate,
                   "Interpolate between frames");
}

void qC3dParticleEmitterPointSettings::UiSetLocalOffset(qCVec3 const& a_v)
{
    // The value is stored before the notification, so that whatever reacts to it reads the new
    // one. The other setters keep this order.
    m_vLocalOffset = a_v;
    NotifyValueModified();
}

void qC3dParticleEmitterPointSettings::UiSetRandomRadius(float a_v)
{
    m_fRandomRadius = a_v;
    NotifyValueModified();
}

void qC3dParticleEmitterPointSettings::UiSetSpeedMean(qCVec3 const& a_v)
{
    m_vSpeedMean = a_v;
    NotifyValueModified();
}

void qC3dParticleEmitterPointSettings::UiSetInterpolate(bool a_v)
{
    m_bInterpolateBetweenFrames = a_v;
    NotifyValueModified();
}

qIMetaClass* qC3dParticleEmitterPointSettings::GetRuntimeClass() const
{
    // The emitter class named here casts its settings back to this class without a check, so the
    // pairing must hold in both directions.
    return qCTRegisterClass<qC3dParticleEmitterPoint>::MetaClass();
}

// Reads older layouts by minor version and writes the newest one. The radius is present in each
// version, the two speeds from 2, the offset from 3 and the interpolation flag from 4. Loading
// minor 2, for example, reads radius, mean and bias and leaves offset and flag at the values they
// already have. The order of the calls is the stored order, and the first failure ends the read.
bool qC3dParticleEmitterPointSettings::Serialize(qISerializer& s)
{
    if (!qI3dParticleEmitterSetting::Serialize(s))
        return false;
    bool const bSaving = s.IsSaving();
    // Saving counts as minor 4, so that each of the version tests below passes and the full set of
    // fields is written.
    unsigned int const uMinor = bSaving ? 4u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!bSaving && uMinor == 0)
    {
        // Minor 0 has one more vector ahead of the radius. Its value is not kept, but it must be
        // read so that the radius is taken from the right place in the stream.
        qCVec3 vDropped;
        if (!vDropped.Serialize(s, ""))
            return false;
    }
    if (!s.Serialize(m_fRandomRadius, ""))
        return false;
    if (uMinor >= 2 && !(m_vSpeedMean.Serialize(s, "") && m_vSpeedBias.Serialize(s, "")))
        return false;
    if (uMinor >= 3 && !m_vLocalOffset.Serialize(s, ""))
        return false;
    if (uMinor >= 4 && !s.Serialize(m_bInterpolateBetweenFrames, ""))
        return false;
    return true;
}

void qC3dParticleEmitterPointSettings::ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const
{
    qCVec3 const v(m_fRandomRadius, m_fRandomRadius, m_fRandomRadius);
    a_roBox = qCOBox3(a_m, qCBox3(-v, v));
}

// Gives a position in the emitter's space: the offset plus an even draw in a cube of side 2r. With
// offset (1, 0, 0) and r = 0.5, x falls between 0.5 and 1.5. A radius of 0 takes no draws at all,
// and PointSeries mirrors that with bSpread.
qCVec3 qC3dParticleEmitterPointSettings::ComputeLocalSpawnPosition(qCRandom& a_roRandom) const
{
    qCVec3 v = m_vLocalOffset;
    float const r = m_fRandomRadius;
    if (r > 0.0f)
    {
        // Three separate statements fix the order x, y, z. As arguments of one constructor call
        // the draws could run in any order, because C++ leaves that order open.
        float const fX = a_roRandom.GetFloat(-r, r);
        float const fY = a_roRandom.GetFloat(-r, r);
        float const fZ = a_roRandom.GetFloat(-r, r);
        v += qCVec3(fX, fY, fZ);
    }
    return v;
}

void qC3dParticleEmitterPointSettings::UiSetSpeedBias(qCVec3 const& a_v)
{
    // The bias is a half-width around the mean, so negative components become 0 one by one: (-1,
    // 2, 0) is stored as (0, 2, 0).
    m_vSpeedBias = qCVec3(a_v.m_fX < 0.0f ? 0.0f : a_v.m_fX, a_v.m_fY < 0.0f ? 0.0f : a_v.m_fY,
                          a_v.m_fZ < 0.0f ? 0.0f : a_v.m_fZ);
    NotifyValueModified();
}

// The draws run in a fixed order: the spread if there is one, speed x, y, z, then whatever
// _FinishParticle takes from the same generator. PointSeries follows the same order, and moving a
// draw here would make the two paths give different particles from one seed.
qCParticleTankSprite* qC3dParticleEmitterPoint::_EmitWith(qCRandom& a_rRandom,
                                                qCParticlesEmitter3dObject& a_roObject, qSEmitLerp const& a_roLerp)
{
    qC3dParticleEmitterPointSettings const& rSettings =
        static_cast<qC3dParticleEmitterPointSettings const&>(*GetEmitterSettings());
    qCRandom& rRandom = a_rRandom;
    qCVec3 vPos = qParticleEmitterShapesImpl::Point(m_mTransform, rSettings.ComputeLocalSpawnPosition(rRandom));
    // Each component lies within mean ± bias: a mean of 2 with a bias of 0.5 gives 1.5 to 2.5.
    float const fX = rRandom.GetFloatAround(rSettings.m_vSpeedMean.m_fX, rSettings.m_vSpeedBias.m_fX);
    float const fY = rRandom.GetFloatAround(rSettings.m_vSpeedMean.m_fY, rSettings.m_vSpeedBias.m_fY);
    float const fZ = rRandom.GetFloatAround(rSettings.m_vSpeedMean.m_fZ, rSettings.m_vSpeedBias.m_fZ);
    qCVec3 vSpeed = qParticleEmitterShapesImpl::Vector(m_mTransform, qCVec3(fX, fY, fZ));
    // The emitter's own origin, without the local offset or the spread. It is brought into the
    // same frame as vPos below, because the step back is a difference of two such origins.
    qCVec3 vEmitter = m_mTransform.GetRow(3);
    if (qCMatrix4 const* const pWorld = qParticleEmitterShapesImpl::WorldMatrix(a_roObject))
    {
        vPos = pWorld->TransformPoint(vPos);
        vSpeed = pWorld->TransformVector(vSpeed);
        vEmitter = pWorld->TransformPoint(vEmitter);
    }
    // No draw happens here: the size draw that comes first in the fill sees the same state.
    if (rSettings.m_bInterpolateBetweenFrames)
    {
        // The largest float in all three components marks that no previous position has been
        // stored, and one differing component is enough to count as a real one. Without the test
        // the first particles would be thrown out to enormous distances. The factor runs back
        // along the path: from (0, 0, 0) to (10, 0, 0), a factor of 0.25 moves the particle by
        // -2.5 in x, and a factor of 1 puts it at the previous origin.
        if (m_vPreviousPos.m_fX != 3.402823466e+38f || m_vPreviousPos.m_fY != 3.402823466e+38f
            || m_vPreviousPos.m_fZ != 3.402823466e+38f)
            vPos += (m_vPreviousPos - vEmitter) * a_roLerp.m_fFactor;
        // Stored only after the last particle of a series. Earlier, the difference above would
        // become zero and the remaining particles would bunch up at the current origin.
        if (a_roLerp.m_bLast)
            m_vPreviousPos = vEmitter;
    }
    return &_FinishParticle(a_rRandom, a_roObject, vPos, vSpeed);
}

qCParticleTankSprite* qC3dParticleEmitterPoint::Emit(qCParticlesEmitter3dObject& a_roObject,
                                         qSEmitLerp const& a_roLerp)
{
    return _EmitWith(*m_pRandom, a_roObject, a_roLerp);
}

namespace qParticleEmitterShapesImpl
{
// What a point emitter's particles share over one series, read once: the
// spread, the speed ranges, both transforms and the step back along the path.
struct qSPointSeries
{
    qCVec3 m_vOffset;
    float m_fSpreadMin = 0.0f, m_fSpreadSpan = 0.0f;   // GetFloat(-r, r)
    qCVec3 m_vSpeedMin, m_vSpeedSpan;                  // GetFloatAround(mean, bias) per component
    // m_mWorld is filled only when the effect has a world matrix, and only the bWorld variants
    // read it.
    qCMatrix4 m_mEmitter, m_mWorld;
    qCVec3 m_vBack;                                     // previous position minus the emitter's
};

// One series of _EmitWith's draws and arithmetic, the invariant choices made
// by the caller: a cube spread, the node's world matrix, interpolation back.
template <bool bSpread, bool bWorld, bool bBack>
unsigned int PointSeries(qSPointSeries const& a_roShared, qI3dParticleEmitterSetting const& a_roSettings,
                         qCParticleTank& a_roTank, uint32_t& a_ruState, float& a_rt, float a_fPeriod, float a_fStep,
                         float a_fDt)
{
    // The closure owns a copy of the shared values, so they stay fixed for the whole series. The
    // draws inside must keep _EmitWith's order: spread first, then speed x, y, z.
    auto fnPlace = [o = a_roShared](qParticleEmitSeries::qSLocalRandom& a_rRandom, float a_fFactor, qCVec3& a_rvPos,
                                    qCVec3& a_rvSpeed)
    {
        qCVec3 vLocal = o.m_vOffset;
        if constexpr (bSpread)
        {
            float const fX = a_rRandom.From(o.m_fSpreadMin, o.m_fSpreadSpan);
            float const fY = a_rRandom.From(o.m_fSpreadMin, o.m_fSpreadSpan);
            float const fZ = a_rRandom.From(o.m_fSpreadMin, o.m_fSpreadSpan);
            vLocal += qCVec3(fX, fY, fZ);
        }
        float const fX = a_rRandom.From(o.m_vSpeedMin.m_fX, o.m_vSpeedSpan.m_fX);
        float const fY = a_rRandom.From(o.m_vSpeedMin.m_fY, o.m_vSpeedSpan.m_fY);
        float const fZ = a_rRandom.From(o.m_vSpeedMin.m_fZ, o.m_vSpeedSpan.m_fZ);
        // Emitter space first, then the node's matrix, as in _EmitWith. The two do not commute.
        a_rvPos = Point(o.m_mEmitter, vLocal);
        a_rvSpeed = Vector(o.m_mEmitter, qCVec3(fX, fY, fZ));
        if constexpr (bWorld)
        {
            a_rvPos = Point(o.m_mWorld, a_rvPos);
            a_rvSpeed = Vector(o.m_mWorld, a_rvSpeed);
        }
        if constexpr (bBack)
            a_rvPos += o.m_vBack * a_fFactor;
    };
    return qParticleEmitSeries::RunLocal(fnPlace, a_roSettings, a_roTank, a_ruState, a_rt, a_fPeriod, a_fStep, a_fDt);
}

// The template arguments do not show in the function type, so the eight variants fit into one
// table of this pointer type.
typedef unsigned int (*tPointSeries)(qSPointSeries const&, qI3dParticleEmitterSetting const&, qCParticleTank&,
                                     uint32_t&, float&, float, float, float);
} // namespace qParticleEmitterShapesImpl

// A private generator runs the series on a register copy of its state, with
// everything the particles share read once; the concurrent shared generator
// keeps its in-place steps, draw by draw.
unsigned int qC3dParticleEmitterPoint::_EmitSeries(qCParticlesEmitter3dObject& a_roObject, float& a_rt,
                                                   float a_fPeriod, float a_fStep, float a_fDt)
{
    using namespace qParticleEmitterShapesImpl;
    // Several threads may step a concurrent generator at once. Working on a copy and writing it
    // back at the end would undo the steps the others took in the meantime.
    if (m_pRandom->m_bConcurrent)
        return _TEmitSeries(*this, a_roObject, a_rt, a_fPeriod, a_fStep, a_fDt);
    qC3dParticleEmitterPointSettings const& rSettings =
        static_cast<qC3dParticleEmitterPointSettings const&>(*GetEmitterSettings());
    qSPointSeries o;
    o.m_vOffset = rSettings.m_vLocalOffset;
    float const r = rSettings.m_fRandomRadius;
    o.m_fSpreadMin = -r;
    // Maximum minus minimum of GetFloat(-r, r), so r = 0.5 gives a minimum of -0.5 and a span of
    // 1.
    o.m_fSpreadSpan = r - -r;
    qCVec3 const& vMean = rSettings.m_vSpeedMean;
    qCVec3 const& vBias = rSettings.m_vSpeedBias;
    o.m_vSpeedMin = vMean - vBias;
    // Taken as maximum minus minimum rather than as twice the bias, since the two can round
    // differently when the mean is large against the bias. For mean 2 and bias 0.5 the minimum is
    // 1.5 and the span 1.
    o.m_vSpeedSpan = (vMean + vBias) - o.m_vSpeedMin;
    o.m_mEmitter = m_mTransform;
    qCVec3 vEmitter = m_mTransform.GetRow(3);
    qCMatrix4 const* const pWorld = WorldMatrix(a_roObject);
    if (pWorld)
    {
        o.m_mWorld = *pWorld;
        // The origin must be in the same frame as m_vPreviousPos, which was stored after this same
        // transform.
        vEmitter = Point(*pWorld, vEmitter);
    }
    bool const bInterpolate = rSettings.m_bInterpolateBetweenFrames;
    // The test for a stored previous position from _EmitWith, made once here because
    // m_vPreviousPos does not change until the series has ended.
    bool const bBack = bInterpolate
                       && (m_vPreviousPos.m_fX != 3.402823466e+38f || m_vPreviousPos.m_fY != 3.402823466e+38f
                           || m_vPreviousPos.m_fZ != 3.402823466e+38f);
    // Computed in any case, but only the bBack variants read it, so the value that results when no
    // previous position exists is not used.
    o.m_vBack = m_vPreviousPos - vEmitter;

    // The index is built from three bits in the order of the template arguments: spread 4, world
    // 2, back 1. A radius of 0.5 on a node without a previous position gives 4 + 2 + 0 = 6, the
    // entry <true, true, false>. Entries and weights have to be changed together.
    static tPointSeries const s_apfnSeries[8] = {
        &PointSeries<false, false, false>, &PointSeries<false, false, true>, &PointSeries<false, true, false>,
        &PointSeries<false, true, true>,   &PointSeries<true, false, false>, &PointSeries<true, false, true>,
        &PointSeries<true, true, false>,   &PointSeries<true, true, true>};
    unsigned int const uEmitted = s_apfnSeries[(r > 0.0f ? 4 : 0) + (pWorld ? 2 : 0) + (bBack ? 1 : 0)](
        o, rSettings, *a_roObject.m_pTank, m_pRandom->m_uSeed, a_rt, a_fPeriod, a_fStep, a_fDt);
    // Only the series' last particle is at or past dt; the cap can stop it before.
    if (bInterpolate && uEmitted != 0 && a_rt >= a_fDt)
        m_vPreviousPos = vEmitter;
    return uEmitted;
}

// Grows the box by a cube around the emitter's origin. Without settings the radius counts as 0 and
// the origin is still taken in, whereas the other shapes leave the box alone in that case.
void qC3dParticleEmitterPoint::GetWorldBox(qCBox3& a_roBox) const
{
    float const r = static_cast<qC3dParticleEmitterPointSettings const*>(GetEmitterSettings())
                        ? static_cast<qC3dParticleEmitterPointSettings const*>(GetEmitterSettings())->m_fRandomRadius
                        : 0.0f;
    qCVec3 const vCentre = m_mTransform.GetRow(3);
    qCVec3 const v(r, r, r);
    a_roBox.Extend(vCentre - v);
    a_roBox.Extend(vCentre + v);
}

void qC3dParticleEmitterPointSettings::DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r,
                                                   qCDebugDrawInfo const& a_o) const
{
    qCVec3 const vAt = a_m.TransformPoint(m_vLocalOffset);
    qParticleEmitterShapesImpl::DrawIcon(a_r, vAt);
    // The circle is left out for a radius of practically zero, and the icon alone then marks the
    // place.
    if (m_fRandomRadius > 0.0000001f)
        a_r.DrawSphereCircle(vAt, m_fRandomRadius, a_o.m_oDefaultOptions);
    qParticleEmitterShapesImpl::DrawSpeedArrow(a_r, a_m, m_vLocalOffset, m_vSpeedMean, a_o.m_oDefaultOptions);
}

// Box.

void qC3dParticleEmitterBoxSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qParticleReflection;
    using C = qC3dParticleEmitterBoxSettings;
    a_roMetaClass.SetLabel("Box emitter"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-emit-box.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    AddProperty<C>(a_roMetaClass, "GetExtent/UiSetExtent", &C::GetExtent, &C::UiSetExtent, "Extent");
    AddProperty<C>(a_roMetaClass, "GetSpeedMean/UiSetSpeedMean", &C::GetSpeedMean, &C::UiSetSpeedMean, "Speed mean",
                   &qCUnit::M_S);
    AddProperty<C>(a_roMetaClass, "GetSpeedBias/UiSetSpeedBias", &C::GetSpeedBias, &C::UiSetSpeedBias, "Speed bias",
                   &qCUnit::M_S);
}

void qC3dParticleEmitterBoxSettings::UiSetExtent(qCBox3 const& a_v)
{
    m_oExtent = a_v;
    NotifyValueModified();
}

void qC3dParticleEmitterBoxSettings::UiSetSpeedMean(qCVec3 const& a_v)
{
    m_vSpeedMean = a_v;
    NotifyValueModified();
}

qIMetaClass* qC3dParticleEmitterBoxSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEmitterBox>::MetaClass();
}

bool qC3dParticleEmitterBoxSettings::Serialize(qISerializer& s)
{
    // The chain stops at the first failure, and its order is the stored layout. With minor version
    // 0 there are no older forms to tell apart.
    return qI3dParticleEmitterSetting::Serialize(s) && m_oExtent.Serialize(s, "") && m_vSpeedMean.Serialize(s, "")
           && m_vSpeedBias.Serialize(s, "");
}

void qC3dParticleEmitterBoxSettings::ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const
{
    a_roBox = qCOBox3(a_m, m_oExtent);
}

void qC3dParticleEmitterBoxSettings::DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r,
                                                 qCDebugDrawInfo const& a_o) const
{
    // The extent need not surround the origin, so icon and arrow start from its centre.
    qCVec3 const vCentre = m_oExtent.GetCenter();
    qParticleEmitterShapesImpl::DrawIcon(a_r, a_m.TransformPoint(vCentre));
    a_r.DrawOBox(m_oExtent, a_m, a_o.m_oDefaultOptions);
    qParticleEmitterShapesImpl::DrawSpeedArrow(a_r, a_m, vCentre, m_vSpeedMean, a_o.m_oDefaultOptions);
}

void qC3dParticleEmitterBoxSettings::UiSetSpeedBias(qCVec3 const& a_v)
{
    // The same clamp as the point's: the bias is a half-width, so a negative component is stored
    // as 0.
    m_vSpeedBias = qCVec3(a_v.m_fX < 0.0f ? 0.0f : a_v.m_fX, a_v.m_fY < 0.0f ? 0.0f : a_v.m_fY,
                          a_v.m_fZ < 0.0f ? 0.0f : a_v.m_fZ);
    NotifyValueModified();
}

// Copies the extent into the emitter, and _EmitWith places particles from that copy. A new extent
// therefore takes effect for spawning only once this has run, while GetWorldBox reads the settings
// directly. Without settings the last copy stays.
void qC3dParticleEmitterBox::OnSettingsChanged()
{
    if (GetEmitterSettings())
        m_oExtent = static_cast<qC3dParticleEmitterBoxSettings const*>(GetEmitterSettings())->m_oExtent;
}

qCParticleTankSprite* qC3dParticleEmitterBox::_EmitWith(qCRandom& a_rRandom,
                                                qCParticlesEmitter3dObject& a_roObject, qSEmitLerp const&)
{
    qC3dParticleEmitterBoxSettings const& rSettings =
        static_cast<qC3dParticleEmitterBoxSettings const&>(*GetEmitterSettings());
    qCRandom& rRandom = a_rRandom;
    // The position is drawn in a statement of its own, ahead of the speed, which fixes the order
    // in which the generator is used. The interpolation argument is ignored: a box emitter does
    // not spread its particles along its path.
    qCVec3 const vLocal = qCRandVec3::GetBetween(rRandom, m_oExtent.m_v3Min, m_oExtent.m_v3Max);
    qCVec3 vPos = qParticleEmitterShapesImpl::Point(m_mTransform, vLocal);
    qCVec3 vSpeed = qParticleEmitterShapesImpl::Vector(m_mTransform, qCRandVec3::GetAround(rRandom, rSettings.m_vSpeedMean, rSettings.m_vSpeedBias));
    qParticleEmitterShapesImpl::ToWorld(a_roObject, vPos, vSpeed);
    return &_FinishParticle(a_rRandom, a_roObject, vPos, vSpeed);
}

qCParticleTankSprite* qC3dParticleEmitterBox::Emit(qCParticlesEmitter3dObject& a_roObject,
                                         qSEmitLerp const& a_roLerp)
{
    return _EmitWith(*m_pRandom, a_roObject, a_roLerp);
}

// Flattened: the draws, the tank request and the generator's steps inline in one loop.
[[gnu::flatten]]
unsigned int qC3dParticleEmitterBox::_EmitSeries(qCParticlesEmitter3dObject& a_roObject, float& a_rt,
                                                 float a_fPeriod, float a_fStep, float a_fDt)
{
    return _TEmitSeries(*this, a_roObject, a_rt, a_fPeriod, a_fStep, a_fDt);
}

void qC3dParticleEmitterBox::GetWorldBox(qCBox3& a_roBox) const
{
    qC3dParticleEmitterBoxSettings const* const p = static_cast<qC3dParticleEmitterBoxSettings const*>(GetEmitterSettings());
    if (!p)
        return;
    qCBox3 o;
    // The extent is transformed as a whole instead of by its two extreme corners, because a
    // rotation can carry other corners further out. A box from -1 to 1 turned 45 degrees about Y
    // reaches about 1.41 along X as well as Z, while its minimum and maximum corners both end up
    // at X = 0.
    o.Transform(m_mTransform, p->m_oExtent.m_v3Min, p->m_oExtent.m_v3Max);
    a_roBox.Extend(o);
}

// Cylinder.

void qC3dParticleEmitterCylinderSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qParticleReflection;
    using C = qC3dParticleEmitterCylinderSettings;
    a_roMetaClass.SetLabel("Cylinder emitter"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-emit-cylinder.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // The three parts are factors, not a vector in space: the first goes outwards from the axis,
    // the second around it, the third along Y. _EmitWith combines them.
    AddProperty<C>(a_roMetaClass, "GetSpeed/UiSetSpeed", &C::GetSpeed, &C::UiSetSpeed, "Speed *(N,T,Y)", &qCUnit::M_S);
    AtLeast(AddProperty<C>(a_roMetaClass, "GetRadius/UiSetRadius", &C::GetRadius, &C::UiSetRadius, "Radius",
                           &qCUnit::M),
            0.0f);
    AtLeast(AddProperty<C>(a_roMetaClass, "GetHeight/UiSetHeight", &C::GetHeight, &C::UiSetHeight, "Height",
                           &qCUnit::M),
            0.0f);
    // Registered with a null label. When set, particles start on the rim of the circle; otherwise
    // they fill the disc.
    AddProperty<C>(a_roMetaClass, "GetCorrolarPosition/UiSetCorrolarPosition", &C::GetCorrolarPosition,
                   &C::UiSetCorrolarPosition, nullptr);
}

void qC3dParticleEmitterCylinderSettings::UiSetSpeed(qCVec3 const& a_v)
{
    m_vSpeed = a_v;
    NotifyValueModified();
}

void qC3dParticleEmitterCylinderSettings::UiSetRadius(float a_v)
{
    m_fRadius = a_v;
    NotifyValueModified();
}

void qC3dParticleEmitterCylinderSettings::UiSetHeight(float a_v)
{
    m_fHeight = a_v;
    NotifyValueModified();
}

qIMetaClass* qC3dParticleEmitterCylinderSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEmitterCylinder>::MetaClass();
}

bool qC3dParticleEmitterCylinderSettings::Serialize(qISerializer& s)
{
    return qI3dParticleEmitterSetting::Serialize(s) && m_vSpeed.Serialize(s, "") && s.Serialize(m_fRadius, "")
           && s.Serialize(m_fHeight, "") && s.Serialize(m_bCorrolarPosition, "");
}

void qC3dParticleEmitterCylinderSettings::ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const
{
    qCVec3 const v(m_fRadius, m_fRadius, m_fRadius);
    a_roBox = qCOBox3(a_m, qCBox3(-v, v));
}

void qC3dParticleEmitterCylinderSettings::DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r,
                                                      qCDebugDrawInfo const& a_o) const
{
    qParticleEmitterShapesImpl::DrawIcon(a_r, a_m.GetTranslation());
    if (m_fRadius > 0.0000001f)
        a_r.DrawCylinder(m_fRadius, m_fRadius * 0.5f, -m_fRadius * 0.5f, a_m, a_o.m_oDefaultOptions);
}

void qC3dParticleEmitterCylinderSettings::UiSetCorrolarPosition(bool a_b)
{
    m_bCorrolarPosition = a_b;
    NotifyValueModified();
}

// Gives a position and a direction in the emitter's space, for _EmitWith to build the speed from.
// The direction's Y is drawn between -0.5 and 0.5 and, times the height, becomes the position's Y,
// so the cylinder is centred on the origin: a height of 4 spans -2 to 2.
void qC3dParticleEmitterCylinderSettings::ComputeSpawnPosition(qCRandom& a_roRandom, qCVec3& a_rvPos,
                                                               qCVec3& a_rvDir) const
{
    float const r = m_fRadius;
    // Also true for a NaN radius. The particle then sits at the origin whatever the height, and
    // its direction comes from the auxiliary generator, so a_roRandom does not advance here.
    if (!(r > 0.0f))
    {
        a_rvPos = qCVec3(0.0f, 0.0f, 0.0f);
        a_rvDir = qC3dParticleEmitterCylinder::ms_oAuxRandom.Get();
        a_rvDir.SelfNormalizeOr(qCVec3(0.0f, 0.0f, 0.0f));
        return;
    }
    if (m_bCorrolarPosition)
    {
        float const c = a_roRandom.GetFloat(-1.0f, 1.0f);
        float const d = a_roRandom.GetFloat(-1.0f, 1.0f);
        qCVec3 vDir(c, 0.0f, d);
        // A pair too close to the centre has no dependable direction, so it becomes zero and the
        // particle starts on the axis.
        if (!(c * c + d * d > 0.000003f))
            vDir = qCVec3(0.0f, 0.0f, 0.0f);
        else
            vDir.SelfNormalizeOr(qCVec3(0.0f, 0.0f, 0.0f));
        // Y is set after the normalisation, so that the horizontal part keeps length 1 and the
        // particle lands on the rim. With c = 0.3 and d = 0.4 the direction is (0.6, y, 0.8), and
        // a radius of 2 places it at x = 1.2, z = 1.6.
        vDir.m_fY = a_roRandom.GetFloatAround(0.0f, 0.5f);
        a_rvDir = vDir;
        a_rvPos = qCVec3(vDir.m_fX * r, 0.0f, vDir.m_fZ * r);
    }
    else
    {
        // Rejection inside the unit square: about one pair in five is drawn again.
        float c = 0.0f, d = 0.0f;
        // Keeping only pairs inside the unit circle spreads the particles evenly over the disc.
        // The pair (0.6, 0.9) has length 1.08 and is drawn again. The number of draws per particle
        // therefore varies.
        do
        {
            c = a_roRandom.GetFloat(-1.0f, 1.0f);
            d = a_roRandom.GetFloat(-1.0f, 1.0f);
        } while (std::sqrt(c * c + d * d) > 1.0f);
        float const fY = a_roRandom.GetFloatAround(0.0f, 0.5f);
        // The horizontal part is not normalised: its length runs from 0 on the axis to 1 on the
        // rim, so the outward and tangential speeds grow with the distance from the axis.
        a_rvDir = qCVec3(c, fY, d);
        a_rvPos = qCVec3(c * r, 0.0f, d * r);
    }
    a_rvPos.m_fY = a_rvDir.m_fY * m_fHeight;
}

qCParticleTankSprite* qC3dParticleEmitterCylinder::_EmitWith(qCRandom& a_rRandom,
                                                qCParticlesEmitter3dObject& a_roObject, qSEmitLerp const&)
{
    qC3dParticleEmitterCylinderSettings const& rSettings =
        static_cast<qC3dParticleEmitterCylinderSettings const&>(*GetEmitterSettings());
    qCVec3 vPos, vDir;
    rSettings.ComputeSpawnPosition(a_rRandom, vPos, vDir);
    vPos = qParticleEmitterShapesImpl::Point(m_mTransform, vPos);
    qCVec3 vSpeed(0.0f, 0.0f, 0.0f);
    qCVec3 const& v = rSettings.m_vSpeed;
    // Sums the outward direction, its perpendicular around Y and the vertical part, each times its
    // factor. Direction (1, 0.5, 0) with speed (2, 3, 4) gives (2, 2, -3). A positive third factor
    // sends particles above the centre up and those below it down. The direction has been drawn by
    // now, so skipping this for zero speed does not shift the generator.
    if (!qParticleEmitterShapesImpl::IsZero(v))
        vSpeed = qParticleEmitterShapesImpl::Vector(m_mTransform, qCVec3(vDir.m_fX, 0.0f, vDir.m_fZ) * v.m_fX
                                              + qCVec3(vDir.m_fZ, 0.0f, -vDir.m_fX) * v.m_fY
                                              + qCVec3(0.0f, vDir.m_fY, 0.0f) * v.m_fZ);
    qParticleEmitterShapesImpl::ToWorld(a_roObject, vPos, vSpeed);
    return &_FinishParticle(a_rRandom, a_roObject, vPos, vSpeed);
}

qCParticleTankSprite* qC3dParticleEmitterCylinder::Emit(qCParticlesEmitter3dObject& a_roObject,
                                         qSEmitLerp const& a_roLerp)
{
    return _EmitWith(*m_pRandom, a_roObject, a_roLerp);
}

// Flattened: the draws, the tank request and the generator's steps inline in one loop.
[[gnu::flatten]]
unsigned int qC3dParticleEmitterCylinder::_EmitSeries(qCParticlesEmitter3dObject& a_roObject, float& a_rt,
                                                      float a_fPeriod, float a_fStep, float a_fDt)
{
    return _TEmitSeries(*this, a_roObject, a_rt, a_fPeriod, a_fStep, a_fDt);
}

void qC3dParticleEmitterCylinder::GetWorldBox(qCBox3& a_roBox) const
{
    if (qC3dParticleEmitterCylinderSettings const* p =
            static_cast<qC3dParticleEmitterCylinderSettings const*>(GetEmitterSettings()))
        qParticleEmitterShapesImpl::ExtendAround(a_roBox, m_mTransform.GetTranslation(), p->m_fRadius);
}

// Sphere.

void qC3dParticleEmitterSphereSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qParticleReflection;
    using C = qC3dParticleEmitterSphereSettings;
    a_roMetaClass.SetLabel("Sphere emitter"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-emit-sphere.png"_qs);
    // Minor 1 is what Serialize writes; its check for minor 0 handles the older layout.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // Unlike the cylinder's, the first factor acts along the full direction from the centre, Y
    // included. The second goes around the Y axis and the third scales the direction's Y part
    // alone.
    AddProperty<C>(a_roMetaClass, "GetSpeed/UiSetSpeed", &C::GetSpeed, &C::UiSetSpeed, "Speed *(N,XZ,Y)",
                   &qCUnit::M_S);
    AtLeast(AddProperty<C>(a_roMetaClass, "GetRadius/UiSetRadius", &C::GetRadius, &C::UiSetRadius, "Radius",
                           &qCUnit::M),
            0.0f);
    AddProperty<C>(a_roMetaClass, "GetOnSurface/UiSetOnSurface", &C::GetOnSurface, &C::UiSetOnSurface,
                   "On surface");
}

void qC3dParticleEmitterSphereSettings::UiSetSpeed(qCVec3 const& a_v)
{
    m_vSpeed = a_v;
    NotifyValueModified();
}

void qC3dParticleEmitterSphereSettings::UiSetRadius(float a_v)
{
    m_fRadius = a_v;
    NotifyValueModified();
}

void qC3dParticleEmitterSphereSettings::UiSetOnSurface(bool a_v)
{
    m_bOnSurface = a_v;
    NotifyValueModified();
}

qIMetaClass* qC3dParticleEmitterSphereSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEmitterSphere>::MetaClass();
}

bool qC3dParticleEmitterSphereSettings::Serialize(qISerializer& s)
{
    if (!qI3dParticleEmitterSetting::Serialize(s))
        return false;
    // Minor 0 has an extra vector ahead of the speed. It is read and dropped to reach the fields
    // that follow, and saving never writes it.
    if (!s.IsSaving() && s.GetLoadedClassInfo(c_uClassId).m_uMinor == 0)
    {
        qCVec3 vDropped;
        if (!vDropped.Serialize(s, ""))
            return false;
    }
    return m_vSpeed.Serialize(s, "") && s.Serialize(m_fRadius, "") && s.Serialize(m_bOnSurface, "");
}

void qC3dParticleEmitterSphereSettings::ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const
{
    qCVec3 const v(m_fRadius, m_fRadius, m_fRadius);
    a_roBox = qCOBox3(a_m, qCBox3(-v, v));
}

void qC3dParticleEmitterSphereSettings::DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r,
                                                    qCDebugDrawInfo const& a_o) const
{
    qParticleEmitterShapesImpl::DrawIcon(a_r, a_m.GetTranslation());
    if (m_fRadius > 0.0000001f)
        a_r.DrawSphereCircle(a_m.GetTranslation(), m_fRadius, a_o.m_oDefaultOptions);
}

// Spawning uses this copy of the radius, and _EmitSeries picks its path by it, so a new radius
// takes effect there only after this call. Without settings the old radius stays.
void qC3dParticleEmitterSphere::OnSettingsChanged()
{
    if (GetEmitterSettings())
        m_fRadius = static_cast<qC3dParticleEmitterSphereSettings const*>(GetEmitterSettings())->m_fRadius;
}

// Draws a unit direction and then, unless the particle belongs on the surface, a distance along
// it. The order matters, because SphereSeries repeats these draws one for one.
void qC3dParticleEmitterSphere::ComputeSpawnPosition(qCRandom& a_roRandom, bool a_bOnSurface, qCVec3& a_rvPos,
                                                     qCVec3& a_rvDir) const
{
    float r = m_fRadius;
    // With no radius the particle stays at the origin but still gets a random direction, so that
    // its speed has somewhere to point. The direction comes from the auxiliary generator, and a
    // draw of exactly zero stays zero.
    if (!(r > 0.0f))
    {
        a_rvPos = qCVec3(0.0f, 0.0f, 0.0f);
        a_rvDir = ms_oAuxRandom.Get();
        a_rvDir.SelfNormalizeOr(qCVec3(0.0f, 0.0f, 0.0f));
        return;
    }
    qCSpherical oDirection;
    oDirection.RandomizeOnSphere(a_roRandom);
    a_rvDir.Set(oDirection);
    if (!a_bOnSurface)
        r *= a_roRandom.GetFloat(0.0f, 1.0f);
    a_rvPos = a_rvDir * r;
}

qCParticleTankSprite* qC3dParticleEmitterSphere::_EmitWith(qCRandom& a_rRandom,
                                                qCParticlesEmitter3dObject& a_roObject, qSEmitLerp const&)
{
    qC3dParticleEmitterSphereSettings const& rSettings =
        static_cast<qC3dParticleEmitterSphereSettings const&>(*GetEmitterSettings());
    qCVec3 vPos, vDir;
    ComputeSpawnPosition(a_rRandom, rSettings.m_bOnSurface, vPos, vDir);
    vPos = qParticleEmitterShapesImpl::Point(m_mTransform, vPos);
    qCVec3 vSpeed(0.0f, 0.0f, 0.0f);
    qCVec3 const& v = rSettings.m_vSpeed;
    // The first factor scales the whole direction, so the third adds to its vertical part:
    // direction (0.6, 0.8, 0) with speed (1, 0, 1) gives (0.6, 1.6, 0). The part around the axis
    // fades towards the poles, where X and Z go to zero.
    if (!qParticleEmitterShapesImpl::IsZero(v))
        vSpeed = qParticleEmitterShapesImpl::Vector(m_mTransform, vDir * v.m_fX + qCVec3(vDir.m_fZ, 0.0f, -vDir.m_fX) * v.m_fY
                                              + qCVec3(0.0f, vDir.m_fY, 0.0f) * v.m_fZ);
    qParticleEmitterShapesImpl::ToWorld(a_roObject, vPos, vSpeed);
    return &_FinishParticle(a_rRandom, a_roObject, vPos, vSpeed);
}

qCParticleTankSprite* qC3dParticleEmitterSphere::Emit(qCParticlesEmitter3dObject& a_roObject,
                                         qSEmitLerp const& a_roLerp)
{
    return _EmitWith(*m_pRandom, a_roObject, a_roLerp);
}

namespace qParticleEmitterShapesImpl
{
// qCSpherical's constants.
constexpr float c_fSphereSeriesPi = 3.1415927f;
constexpr float c_fSphereSeriesTwoPi = 6.2831855f;

// What a sphere emitter's particles share over one series, read once.
struct qSSphereSeries
{
    float m_fRadius = 0.0f;
    qCVec3 m_vSpeed;                        // along the direction, around the axis, up
    // The world matrix is set and read only when the effect has one, as in qSPointSeries.
    qCMatrix4 m_mEmitter, m_mWorld;
};

// One series of _EmitWith's draws and arithmetic for a radius above 0, the
// invariant choices made by the caller: on the surface, a speed, the node's
// world matrix.
template <bool bOnSurface, bool bSpeed, bool bWorld>
unsigned int SphereSeries(qSSphereSeries const& a_roShared, qI3dParticleEmitterSetting const& a_roSettings,
                          qCParticleTank& a_roTank, uint32_t& a_ruState, float& a_rt, float a_fPeriod, float a_fStep,
                          float a_fDt)
{
    // The unnamed float is the interpolation factor, which a sphere does not use. The draws follow
    // ComputeSpawnPosition: longitude, latitude, then the distance.
    auto fnPlace = [o = a_roShared](qParticleEmitSeries::qSLocalRandom& a_rRandom, float, qCVec3& a_rvPos,
                                    qCVec3& a_rvSpeed)
    {
        // qCSpherical::RandomizeOnSphere's draws and arithmetic without its
        // branch on the sign of u, which goes either way at random and is
        // mispredicted half the time: -pi·u·u is -(pi·u·u) to the bit, and
        // u, a difference, is never -0, so copysign gives the same latitude.
        qCSpherical oDirection;
        oDirection.m_fLongitude = a_rRandom.From(0.0f, 1.0f) * c_fSphereSeriesTwoPi;
        // Maps the draw from 0..1 to -1..1. A draw of 0.25 gives u = -0.5, and the latitude
        // becomes -(pi * 0.25), about -0.785.
        float const u = 2.0f * a_rRandom.From(0.0f, 1.0f) - 1.0f;
        oDirection.m_fLatitude = std::copysign(c_fSphereSeriesPi * u * u, u);
        oDirection.m_fRadius = 1.0f;
        qCVec3 vDir;
        vDir.Set(oDirection);
        float r = o.m_fRadius;
        if constexpr (!bOnSurface)
            r *= a_rRandom.From(0.0f, 1.0f);   // GetFloat(0, 1)
        a_rvPos = Point(o.m_mEmitter, vDir * r);
        // The variants without a speed leave this zero in place, and the world step below keeps it
        // zero because Vector adds no translation.
        a_rvSpeed = qCVec3(0.0f, 0.0f, 0.0f);
        if constexpr (bSpeed)
        {
            qCVec3 const& v = o.m_vSpeed;
            a_rvSpeed = Vector(o.m_mEmitter, vDir * v.m_fX + qCVec3(vDir.m_fZ, 0.0f, -vDir.m_fX) * v.m_fY
                                                 + qCVec3(0.0f, vDir.m_fY, 0.0f) * v.m_fZ);
        }
        if constexpr (bWorld)
        {
            a_rvPos = Point(o.m_mWorld, a_rvPos);
            a_rvSpeed = Vector(o.m_mWorld, a_rvSpeed);
        }
    };
    return qParticleEmitSeries::RunLocal(fnPlace, a_roSettings, a_roTank, a_ruState, a_rt, a_fPeriod, a_fStep, a_fDt);
}
} // namespace qParticleEmitterShapesImpl

// As the point's: a private generator's series on a register copy of its
// state. The radius-0 fallback draws the concurrent auxiliary generator and
// keeps the per-particle loop, as does the shared generator.
unsigned int qC3dParticleEmitterSphere::_EmitSeries(qCParticlesEmitter3dObject& a_roObject, float& a_rt,
                                                    float a_fPeriod, float a_fStep, float a_fDt)
{
    using namespace qParticleEmitterShapesImpl;
    if (m_pRandom->m_bConcurrent || !(m_fRadius > 0.0f))
        return _TEmitSeries(*this, a_roObject, a_rt, a_fPeriod, a_fStep, a_fDt);
    qC3dParticleEmitterSphereSettings const& rSettings =
        static_cast<qC3dParticleEmitterSphereSettings const&>(*GetEmitterSettings());
    qSSphereSeries o;
    // The emitter's own copy, the same one ComputeSpawnPosition uses, and known to be above 0
    // after the test at the top.
    o.m_fRadius = m_fRadius;
    o.m_vSpeed = rSettings.m_vSpeed;
    o.m_mEmitter = m_mTransform;
    qCMatrix4 const* const pWorld = WorldMatrix(a_roObject);
    if (pWorld)
        o.m_mWorld = *pWorld;
    typedef unsigned int (*tSeries)(qSSphereSeries const&, qI3dParticleEmitterSetting const&, qCParticleTank&,
                                    uint32_t&, float&, float, float, float);
    // The bits follow the template arguments: on the surface 4, a speed 2, a world matrix 1. On
    // the surface with zero speed on a node gives 4 + 0 + 1 = 5, the entry <true, false, true>.
    static tSeries const s_apfnSeries[8] = {
        &SphereSeries<false, false, false>, &SphereSeries<false, false, true>, &SphereSeries<false, true, false>,
        &SphereSeries<false, true, true>,   &SphereSeries<true, false, false>, &SphereSeries<true, false, true>,
        &SphereSeries<true, true, false>,   &SphereSeries<true, true, true>};
    // m_uSeed goes in by reference, so the series can leave the generator advanced for the next
    // call. IsZero is the same test _EmitWith makes, which keeps both paths agreed on when a
    // particle has no speed.
    return s_apfnSeries[(rSettings.m_bOnSurface ? 4 : 0) + (IsZero(o.m_vSpeed) ? 0 : 2) + (pWorld ? 1 : 0)](
        o, rSettings, *a_roObject.m_pTank, m_pRandom->m_uSeed, a_rt, a_fPeriod, a_fStep, a_fDt);
}

void qC3dParticleEmitterSphere::GetWorldBox(qCBox3& a_roBox) const
{
    // The radius comes from the settings here, not from the emitter's copy, and without settings
    // the box is left as it was.
    if (qC3dParticleEmitterSphereSettings const* p = static_cast<qC3dParticleEmitterSphereSettings const*>(GetEmitterSettings()))
        qParticleEmitterShapesImpl::ExtendAround(a_roBox, m_mTransform.GetTranslation(), p->m_fRadius);
}
