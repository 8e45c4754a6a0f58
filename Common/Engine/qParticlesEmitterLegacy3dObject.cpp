// The older emitter object: emission from its points, its modifiers, the
// mean-and-bias views of its intervals and the holder list's insertion that
// draws it through its effect's renderers.
#include "Common/Engine/qParticlesEmitterLegacy3dObject.h"

#include <cmath>

#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qSceneGraph.h"

// Turns emission points into tank particles and draws the result through the render cache. Emit
// and AutoEmit walk the points; for each active one a time loop draws a rate, spreads, size and
// life from one shared generator and fills a sprite requested from the base object's tank. What is
// left of the interval stays in the point as its carry, so spacing holds across updates of
// different length. UpdateTank then runs the owned modifiers over the same tank before the base
// update. The insertion function replaces the holder's, so it must forward other classes.
qIMPLEMENT_CLASS(qCParticlesEmitterLegacy3dObject);

// One state serves all legacy objects, so the values one emitter gets depend on which others draw
// in between. The second argument turns on the concurrent stepping that parallel updates need.
qCRandom qCParticlesEmitterLegacy3dObject::ms_oRandom{1u, true};

namespace qParticlesEmitterLegacyImpl
{
// After the holder's own installation; at exit the holder's function comes back first.
void InstallInsert(bool a_bInit)
{
    qCSceneGraphRenderCache::SetInsertFunction(4, a_bInit ? &qCParticlesEmitterLegacy3dObject::_InsertFromRenderCache
                                                          : &qCPartHolder3dObject::_InsertFromRenderCache);
}
} // namespace qParticlesEmitterLegacyImpl

// One below Utilities puts this call after the holder's at start-up and before it at exit. In the
// other order the holder's function would end up in the slot and these objects would draw as plain
// holders.
static qCGlobalFunction _qParticlesEmitterLegacyInstallInsert_GlobFunc(&qParticlesEmitterLegacyImpl::InstallInsert,
                                                                       qSGlobalFunctionPriority::Utilities - 1);

void qCParticlesEmitterLegacy3dObject::_InsertFromRenderCache(qI3dObject& a_roObject, qIDrawPrimitiveHandler& a_roHandler,
                                                              qI3dGraphNode& a_roNode)
{
    // The id must match exactly: a derived class that reports its own id takes the holder's path
    // below.
    if (a_roObject.GetClassId() == c_uClassId)
    {
        if (qCParticlesEmitter3dObject* const p = dynamic_cast<qCParticlesEmitter3dObject*>(&a_roObject))
            p->InsertToPipeline2(a_roHandler, a_roNode);
        // Outside the cast test on purpose of control flow: an object with this id never goes on
        // to the holder's drawing as well.
        return;
    }
    qCPartHolder3dObject::_InsertFromRenderCache(a_roObject, a_roHandler, a_roNode);
}

// Each interval is exposed as two values, so a property write goes through _SetMean or _SetBias
// and rewrites both ends of the interval.
void qCParticlesEmitterLegacy3dObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    typedef qCParticlesEmitterLegacy3dObject C;
    a_roMetaClass.SetLabel("Particle Emitter"_qs);
    _qRegisterAccessorProperty<C>(a_roMetaClass, 5812001, "UIGetParticleSizeMean/UISetParticleSizeMean"_qs,
                                  &C::UIGetParticleSizeMean, &C::UISetParticleSizeMean)
        .SetLabel("Size mean"_qs);
    _qRegisterAccessorProperty<C>(a_roMetaClass, 5812002, "UIGetParticleSizeBias/UISetParticleSizeBias"_qs,
                                  &C::UIGetParticleSizeBias, &C::UISetParticleSizeBias)
        .SetLabel("Size bias"_qs);
    _qRegisterAccessorProperty<C>(a_roMetaClass, 5812003, "UIGetParticleLifeTimeMean/UISetParticleLifeTimeMean"_qs,
                                  &C::UIGetParticleLifeTimeMean, &C::UISetParticleLifeTimeMean)
        .SetLabel("Life mean"_qs);
    _qRegisterAccessorProperty<C>(a_roMetaClass, 5812004, "UIGetParticleLifeTimeBias/UISetParticleLifeTimeBias"_qs,
                                  &C::UIGetParticleLifeTimeBias, &C::UISetParticleLifeTimeBias)
        .SetLabel("Life bias"_qs);
    _qRegisterAccessorProperty<C>(a_roMetaClass, 5812005, "UIGetParticlePerSecondMean/UISetParticlePerSecondMean"_qs,
                                  &C::UIGetParticlePerSecondMean, &C::UISetParticlePerSecondMean)
        .SetLabel("PPS mean"_qs);
    _qRegisterAccessorProperty<C>(a_roMetaClass, 5812006, "UIGetParticlePerSecondBias/UISetParticlePerSecondBias"_qs,
                                  &C::UIGetParticlePerSecondBias, &C::UISetParticlePerSecondBias)
        .SetLabel("PPS bias"_qs);
}

qCParticlesEmitterLegacy3dObject::qCParticlesEmitterLegacy3dObject()
{
    m_pTank->SetMaxParticleSize(0.5f);
    m_pTank->m_iCompact = 1;
}

qCParticlesEmitterLegacy3dObject::~qCParticlesEmitterLegacy3dObject()
{
    // Modifiers are made through a metaclass and go back through the one they report. Code that
    // puts its own modifier into the public list hands over ownership and must have created it the
    // same way.
    for (unsigned int u = 0; u < m_vpModifiers.GetLength(); ++u)
        m_vpModifiers[u]->GetMetaClass()->DestroyObject(m_vpModifiers[u]);
    m_vpModifiers.Clear();
    m_pPointCursor = nullptr;
    m_lPoints.Clear();
}

// Moves the interval and keeps its half width, which has to be read before the assignment: [1, 5]
// with a new mean of 10 has bias 2 and becomes [8, 12].
void qCParticlesEmitterLegacy3dObject::_SetMean(qCFloatInterval& a_ro, float a_fMean)
{
    float const fBias = _Bias(a_ro);
    a_ro = qCFloatInterval(a_fMean - fBias, a_fMean + fBias);
}

// Keeps the centre and changes the half width. The floor stops a negative bias from swapping the
// ends: [0.5, 0.5] with bias 0 becomes [0.499, 0.501]. The lower end may still fall below 0, as
// mean 3 with bias 5 gives [-2, 8].
void qCParticlesEmitterLegacy3dObject::_SetBias(qCFloatInterval& a_ro, float a_fBias)
{
    float const fMean = _Mean(a_ro);
    float const fBias = a_fBias < 0.001f ? 0.001f : a_fBias;
    a_ro = qCFloatInterval(fMean - fBias, fMean + fBias);
}

// ------------------------------------------------------------------- points

qSParticlesEmitterEmitPoint& qCParticlesEmitterLegacy3dObject::AddEmitPoint(qCVec3 const& a_vPosition,
                                                                             qCVec3 const& a_vSpeed, bool a_bActive)
{
    qSParticlesEmitterEmitPoint& r = m_lPoints.Add();
    r.m_bActive = a_bActive;
    r.m_vPosition = a_vPosition;
    r.m_vSpeed = a_vSpeed;
    r.m_pOwner = this;
    // New points go in front, so the cursor now names the point just added. Spreads, flags and
    // rotation are set by the caller through the returned reference.
    m_pPointCursor = &*m_lPoints.GetFirst();
    return r;
}

void qCParticlesEmitterLegacy3dObject::RemoveEmitPoint(qSParticlesEmitterEmitPoint& a_roPoint)
{
    // Another object's point would be unlinked from the wrong list.
    if (a_roPoint.m_pOwner != this)
    {
        qAssertion::Failure(qCAssertParam("qCParticlesEmitterLegacy3dObject::RemoveEmitPoint", "not a point of this object",
                                          __LINE__, qAssertion::eWarning));
        return;
    }
    m_lPoints.Remove(a_roPoint);
    // The cursor may have named the removed point, so it is taken anew from the list; an empty
    // list has no first element to dereference.
    m_pPointCursor = m_lPoints.IsEmpty() ? nullptr : &*m_lPoints.GetFirst();
}

void qCParticlesEmitterLegacy3dObject::ActiveAllPoints(bool a_bActive)
{
    for (auto it = m_lPoints.GetFirst(); !it.IsEnd(); it.Next())
        it->m_bActive = a_bActive;
}

// ---------------------------------------------------------------- modifiers

template <class T>
T* qCParticlesEmitterLegacy3dObject::_AddModifier()
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    // From here the object owns the modifier and its destructor destroys it; callers get the
    // pointer to adjust parameters. The order of adding is the order in which UpdateTank runs
    // them.
    m_vpModifiers.AddParam(p);
    return p;
}

qC3dParticleEffectorForceField* qCParticlesEmitterLegacy3dObject::AddModifierForceField(qCVec3 const& a_vForce)
{
    qC3dParticleEffectorForceField* const p = _AddModifier<qC3dParticleEffectorForceField>();
    p->m_v3Force = a_vForce;
    return p;
}

qC3dParticleEffectorFadeWithLife* qCParticlesEmitterLegacy3dObject::AddModifierFadeWithLife(float)
{
    return _AddModifier<qC3dParticleEffectorFadeWithLife>();
}

qC3dParticleModSizeWithLifeOld* qCParticlesEmitterLegacy3dObject::AddModifierSizeWithLife(float a_fLife, float a_fSize)
{
    qC3dParticleModSizeWithLifeOld* const p = _AddModifier<qC3dParticleModSizeWithLifeOld>();
    // Stored as a reciprocal, so a life of 4 gives 0.25; the life must not be 0.
    p->m_fInvLife = 1.0f / a_fLife;
    p->m_fAspectRatio = 1.0f;
    p->m_fSize = a_fSize;
    return p;
}

qC3dParticleEffectorColorRampOld* qCParticlesEmitterLegacy3dObject::AddModifierColorRamp(float a_fLife,
                                                                                        qCColorRamp const* a_pRamp)
{
    qC3dParticleEffectorColorRampOld* const p = _AddModifier<qC3dParticleEffectorColorRampOld>();
    p->m_pRamp = a_pRamp;
    p->m_fInvLife = 1.0f / a_fLife;
    return p;
}

qC3dParticleEffectorSizeRampOld* qCParticlesEmitterLegacy3dObject::AddModifierSizeRamp(float a_fLife,
                                                                                      qCFloatRamp const* a_pRamp)
{
    qC3dParticleEffectorSizeRampOld* const p = _AddModifier<qC3dParticleEffectorSizeRampOld>();
    p->m_pRamp = a_pRamp;
    p->m_fInvLife = 1.0f / a_fLife;
    p->m_fAspectRatio = 1.0f;
    // No size parameter here, unlike AddModifierSizeWithLife: size and aspect start at 1 and can
    // be changed through the returned pointer.
    p->m_fSize = 1.0f;
    return p;
}

// ----------------------------------------------------------------- emission

void qCParticlesEmitterLegacy3dObject::AutoEmit(qSTime const& a_roTime)
{
    _EmitFromEmitPoints(a_roTime);
    // Qualified, because a plain Emit would call the override below and emit from the points a
    // second time.
    qCParticlesEmitter3dObject::Emit(a_roTime);
}

void qCParticlesEmitterLegacy3dObject::Emit(qSTime const& a_roTime)
{
    _EmitFromEmitPoints(a_roTime);
    qCParticlesEmitter3dObject::Emit(a_roTime);
}

void qCParticlesEmitterLegacy3dObject::_EmitFromEmitPoints(qSTime const& a_roTime)
{
    // An inactive point is skipped whole, so its carry stands still until it is active again. The
    // walk order also fixes which point takes the next draws of the generator.
    for (auto it = m_lPoints.GetFirst(); !it.IsEnd(); it.Next())
        if (it->m_bActive)
            _EmitFromPoint(*it, a_roTime.m_fDelta);
}

void qCParticlesEmitterLegacy3dObject::_EmitFromPoint(qSParticlesEmitterEmitPoint& a_roPoint, float a_fDt)
{
    qCRandom& rRandom = ms_oRandom;
    qCVec3 const vZero(0.0f, 0.0f, 0.0f);
    qCMatrix4 const* const pWorld = m_pReferenceNode ? &m_pReferenceNode->GetWorldTransform() : nullptr;
    qCParticleTank& rTank = *m_pTank;
    float b = a_roPoint.m_fCarry;
    unsigned int uEmitted = 0;
    // Strictly greater: a particle due exactly at the end belongs to the next update, which then
    // starts with carry 0. A NaN step fails the test at once.
    while (a_fDt > b)
    {
        if (uEmitted == c_uMaxEmitsPerPointPerUpdate)
        {
            // The backlog of a rate too high for one update is dropped, not carried on.
            b = a_fDt;
            break;
        }
        // Drawn anew per particle, and it costs a draw even when it ends the loop. In that case b
        // does not advance, so the carry goes negative: at -1.5, a later rate of 4 with a step of
        // 0.5 emits 8 particles.
        float const fPps = rRandom.GetFloat(m_oParticlesPerSecond.m_fMin, m_oParticlesPerSecond.m_fMax);
        // A rate from data may be negative or NaN: anything not above 0 ends the loop.
        if (!(fPps > 0.0f))
            break;
        qCVec3 vSpeed = a_roPoint.m_vSpeed;
        // A zero spread takes no draws, so switching a spread on shifts all values drawn after it.
        if (!(a_roPoint.m_vSpeedSpread == vZero))
        {
            qCVec3 const& s = a_roPoint.m_vSpeedSpread;
            vSpeed.m_fX += s.m_fX * rRandom.GetFloat(-0.5f, 0.5f);
            vSpeed.m_fY += s.m_fY * rRandom.GetFloat(-0.5f, 0.5f);
            vSpeed.m_fZ += s.m_fZ * rRandom.GetFloat(-0.5f, 0.5f);
        }
        // The results are dropped but the generator still steps; without these draws the position,
        // size and later values would change.
        if (!(a_roPoint.m_vSecondSpread == vZero))
            for (int i = 0; i < 3; ++i)
                (void)rRandom.GetFloat(-0.5f, 0.5f);
        // After the spread, so the spread turns with the node too. The node's translation does not
        // enter a speed.
        if (pWorld && a_roPoint.m_bSpeedInNodeSpace)
            vSpeed = pWorld->TransformVector(vSpeed);
        qCVec3 vPos = a_roPoint.m_vPosition;
        if (!(a_roPoint.m_vPositionSpread == vZero))
        {
            qCVec3 const& s = a_roPoint.m_vPositionSpread;
            vPos.m_fX += s.m_fX * rRandom.GetFloat(-0.5f, 0.5f);
            vPos.m_fY += s.m_fY * rRandom.GetFloat(-0.5f, 0.5f);
            vPos.m_fZ += s.m_fZ * rRandom.GetFloat(-0.5f, 0.5f);
        }
        if (pWorld)
            vPos = a_roPoint.m_bPosInNodeSpace ? pWorld->TransformPoint(vPos) : vPos + pWorld->GetTranslation();
        float const w = rRandom.GetFloat(m_oSize.m_fMin, m_oSize.m_fMax);
        float const h = a_roPoint.m_fHeightRatio * w;
        // The tank gets the position and the larger half extent: w 0.5 with ratio 2 passes 1. The
        // sprite is looked up by the returned index after the request, and the reference is not
        // kept past this pass.
        qCParticleTankSprite& r = rTank.m_vSprites[rTank.RequestParticle(vPos, w > h ? w : h)];
        r.m_v2HalfSize = qCVec2(w, h);
        r.m_cColor = m_cColor;
        r.m_v3Speed = vSpeed;
        r.m_uRandKey = unsigned(rRandom.GetInt(0x7FFF));
        r.m_fAngle = 0.0f;
        r.m_fAngleSpeed = rRandom.GetFloatAround(a_roPoint.m_fRotSpeedMean, a_roPoint.m_fRotSpeedBias);
        float const fLife = rRandom.GetFloat(m_oLife.m_fMin, m_oLife.m_fMax);
        r.m_fLife = fLife;
        r.m_fLifeTime = fLife;
        if (pWorld && a_roPoint.m_bOrientAlongSpeed)
        {
            // A particle at rest has no direction, so the node's X axis stands in. With w 0.5, h
            // 1, an unturned node and speed along Y, up is (0, 0.5, 0), side is (1, 0, 0) and the
            // position moves by (0.5, 0.25, 0).
            qCVec3 d = vSpeed == vZero ? pWorld->GetRow(0) : vSpeed;
            d.SelfNormalizeOr(vZero);
            r.m_v3UpAxis = d * w;
            qCVec3 vSide = r.m_v3UpAxis.Cross(pWorld->GetRow(2));
            // When up runs along the node's Z axis the cross product nearly vanishes and has no
            // usable direction; it is then left at that tiny length.
            if (vSide.GetSquareNorm() > 0.000003f)
            {
                vSide.SelfNormalizeOr(vZero);
                vSide *= h;
            }
            r.m_v3SideAxis = vSide;
            r.m_v3Pos += r.m_v3UpAxis * 0.5f + vSide * 0.5f;
        }
        else
        {
            r.m_v3UpAxis = vZero;
            r.m_v3SideAxis = vZero;
        }
        b += 1.0f / fPps;
        ++uEmitted;
    }
    // After the cap b equals the step, so the carry is 0; with an infinite step the difference is
    // Inf minus Inf, a NaN, which the next line turns into 0.
    float const fCarry = b - a_fDt;
    // A time step of Inf or NaN must not leave the point unable to emit again.
    a_roPoint.m_fCarry = std::isfinite(fCarry) ? fCarry : 0.0f;
}

void qCParticlesEmitterLegacy3dObject::UpdateTank(qSTime const& a_roTime)
{
    if (m_pTank->m_uLivingCount != 0 && a_roTime.m_fDelta > 0.0f)
    {
        // The context's world matrix is not set, so modifiers in this list must work without one.
        qIPartEffectorCtx oCtx;
        oCtx.m_oTime = a_roTime;
        oCtx.m_pParentParticle = m_pParentParticle;
        for (unsigned int u = 0; u < m_vpModifiers.GetLength(); ++u)
            if (m_vpModifiers[u]->m_bActive)
                m_vpModifiers[u]->UpdateTank(*m_pTank, oCtx);
    }
    // Outside the condition: the base update runs even with an empty tank or a step of 0.
    qCParticlesEmitter3dObject::UpdateTank(a_roTime);
}
