// The sphere physics engine: registration, the sub-stepped sphere step, the
// pair tests and ray casts.
#include "Common/Engine/qPhysicEngine.h"

#include <algorithm>
#include <cmath>

#include "Common/Engine/qPhysicEmitter.h"
#include "Common/Math/qGeometry.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qMathReflection_local.h"
#include "Common/Math/qPartitioning.h"
#include "Common/Serialization/qSerializer.h"

// Steps dynamic spheres through time and reports their contacts with other registered objects.
// Update cuts each sphere's frame into sub-steps; after each one _Contacts finds candidates,
// through the partitioning if one is set and by walking the object lists if not, and _TestObject
// turns an overlap into a pair of Collide calls. Ray casts work only through the partitioning.
// Objects are registered by pointer and not owned; their agents belong to the current
// partitioning, so they are rebuilt when it changes. Collision callbacks may disable or unregister
// objects in mid-walk, which is why loops and steps re-check their state.
qIMPLEMENT_CLASS(qCPhysicEngine);

namespace qPhysicEngineLocal
{
// What a partitioning walk's visit function needs. The partitioning
// interface carries no user data, so the walk in progress is kept here; the
// previous one is restored after, so a ray cast from a collision callback
// nests safely. Main thread only.
struct qSSphereWalk
{
    // All three point at things that live only as long as the _Contacts call that fills them in.
    qCPhysicEngine* m_pEngine;
    qCDynamicSphere* m_pSphere;
    qSTime const* m_pTime;
};
struct qSRayWalk
{
    qCVec3 m_vFrom, m_vTo;
    // Fraction of the way from m_vFrom to m_vTo of the nearest hit so far; it starts at 1 and only
    // falls.
    float m_fBest;
    qIPhysicalObject* m_pHit;
};
// Null whenever no walk is running, which the visit functions check first.
qSSphereWalk* g_pSphereWalk = nullptr;
qSRayWalk* g_pRayWalk = nullptr;

}   // namespace qPhysicEngineLocal

void qCPhysicEngine::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Physic Engine"_qs);
    // These two go through accessors, while the attribute further down is reached directly by its
    // member offset.
    _qAddProperty<qCPhysicEngine, &qCPhysicEngine::HasStateImRDraw, &qCPhysicEngine::SetStateImRDraw>(
        a_roMetaClass, 17613717, "HasStateImRDraw/SetStateImRDraw", "Use freeze state as color");
    _qAddProperty<qCPhysicEngine, &qCPhysicEngine::GetPartitioningImRDraw, &qCPhysicEngine::SetPartitioningImRDraw>(
        a_roMetaClass, 17613719, "GetPartitioningImRDraw/SetPartitioningImRDraw", "Draw partitionning");
    _qAddAttribute<bool>(a_roMetaClass, 17621843, "m_bObjectsImRDraw",
                         _qMemberOffset<qCPhysicEngine>(&qCPhysicEngine::m_bObjectsImRDraw), "Display objects");
}

// The bottom entry keeps a new engine running, since Update reads the top of the stack and treats
// an empty one as disabled.
qCPhysicEngine::qCPhysicEngine() { m_vbEnableStack.AddParam(true); }

// Takes settings only. Registered objects, the partitioning and ray-cast agents stay with the
// original, because an object points back to a single engine. The enable stack is copied whole, so
// a copy of a disabled engine is disabled too.
qCPhysicEngine::qCPhysicEngine(qCPhysicEngine const& a_ro)
    : qISerializable(a_ro), m_vGravity(a_ro.m_vGravity), m_fDragCoefficient(a_ro.m_fDragCoefficient),
      m_bRunning(a_ro.m_bRunning), m_vbEnableStack(a_ro.m_vbEnableStack), m_bDebugDraw(a_ro.m_bDebugDraw),
      m_bStateImRDraw(a_ro.m_bStateImRDraw), m_bPartitioningImRDraw(a_ro.m_bPartitioningImRDraw),
      m_bObjectsImRDraw(a_ro.m_bObjectsImRDraw)
{
}

qCPhysicEngine::~qCPhysicEngine()
{
    // Emitters first: their spheres go with them.
    while (m_vpEmitters.GetLength())
        UnregisterObject(*m_vpEmitters[m_vpEmitters.GetLength() - 1]);
    // This loop and its neighbours end because unregistering takes the last entry off the list.
    // The objects themselves are not deleted, only cut loose.
    while (m_vpDynamicSpheres.GetLength())
        UnregisterObject(*m_vpDynamicSpheres[m_vpDynamicSpheres.GetLength() - 1]);
    while (m_vpStaticSpheres.GetLength())
        UnregisterObject(*m_vpStaticSpheres[m_vpStaticSpheres.GetLength() - 1]);
    while (m_vpBoxes.GetLength())
        UnregisterObject(*m_vpBoxes[m_vpBoxes.GetLength() - 1]);
    while (m_vpCylinders.GetLength())
        UnregisterObject(*m_vpCylinders[m_vpCylinders.GetLength() - 1]);
    while (m_vpGrindBars.GetLength())
        UnregisterObject(*m_vpGrindBars[m_vpGrindBars.GetLength() - 1]);
    // Destroys the traverser and the parts of the ray-cast agents while the partitioning that made
    // them is still known.
    SetPartitioning(nullptr);
    // The agents outlive the engine. With a null engine their RayCast returns null, and
    // DestroyRayCastAgent of another engine can still delete them.
    for (qCRayCastAgent* p : m_vpRayCastAgents)
        p->m_pEngine = nullptr;
    m_vpRayCastAgents.Clear();
}

// Covers the four kinds that get a partitioning agent on registering. Grind bars and emitters get
// none, so they are not visited. The visitor must not change the lists while they are being
// walked.
template <class F>
void qCPhysicEngine::_ForEachAgentHolder(F const& a_fVisit)
{
    for (qCDynamicSphere* p : m_vpDynamicSpheres)
        a_fVisit(*p);
    for (qCStaticSphere* p : m_vpStaticSpheres)
        a_fVisit(*p);
    for (qCStaticOBox* p : m_vpBoxes)
        a_fVisit(*p);
    for (qCStaticOCylinder* p : m_vpCylinders)
        a_fVisit(*p);
}

void qCPhysicEngine::SetPartitioning(qIPartitioning* a_pPartitioning)
{
    // Registered objects and ray-cast agents move with the engine: an agent
    // left in the previous partitioning would still name its object there (and
    // be destroyed or cast later through the wrong one, perhaps after it has
    // gone), and the new one would never meet the object.
    bool const bMove = a_pPartitioning != m_pPartitioning;
    // Setting the same partitioning again leaves the agents in place and renews only the
    // traverser.
    if (bMove)
    {
        // Has to come before m_pPartitioning changes, as _DestroyAgent hands the agent to whatever
        // that member names.
        _ForEachAgentHolder([this](qIPhysicalObject& a_ro) { _DestroyAgent(a_ro); });
        for (qCRayCastAgent* p : m_vpRayCastAgents)
            _DestroyRayCastParts(*p);
    }
    if (m_pTraverser && m_pPartitioning)
        m_pPartitioning->DestroyTraverser(*m_pTraverser);
    m_pTraverser = nullptr;
    m_pPartitioning = a_pPartitioning;
    if (m_pPartitioning)
        m_pTraverser = m_pPartitioning->CreateTraverser();
    if (bMove)
    {
        // With a null partitioning this creates nothing, and _Contacts falls back to the lists.
        _ForEachAgentHolder([this](qIPhysicalObject& a_ro) { _CreateAgent(a_ro); });
        for (qCRayCastAgent* p : m_vpRayCastAgents)
            _CreateRayCastParts(*p);
    }
}

// ---------------------------------------------------------------- registering

void qCPhysicEngine::_Register(qIPhysicalObject& a_ro)
{
    a_ro.m_pEngine = this;
    _CreateAgent(a_ro);
}

void qCPhysicEngine::_CreateAgent(qIPhysicalObject& a_ro)
{
    if (!m_pPartitioning)
        return;
    // The result may be null: the object is then registered without an agent, and such a sphere
    // finds no contacts while a partitioning is set.
    qIPartitioningAgent* const pAgent = m_pPartitioning->CreateAgent(static_cast<unsigned int>(a_ro.m_iAgentKind), nullptr);
    a_ro.m_pAgent = pAgent;
    if (!pAgent)
        return;
    // Stored as a qIPhysicalObject pointer; the visit functions must cast the void pointer back to
    // exactly that type.
    pAgent->m_pUserData = &a_ro;
    // The agent is brought up to date before it is activated, and a disabled object's agent stays
    // inactive.
    a_ro.UpdatePartitioningAgent();
    if (a_ro.m_bEnabled)
        pAgent->Activate();
}

void qCPhysicEngine::_DestroyAgent(qIPhysicalObject& a_ro)
{
    if (a_ro.m_pAgent && m_pPartitioning)
        m_pPartitioning->DestroyAgent(*a_ro.m_pAgent);
    // Cleared even without a partitioning, so no stale agent can be used later.
    a_ro.m_pAgent = nullptr;
}

void qCPhysicEngine::_Unregister(qIPhysicalObject& a_ro)
{
    _DestroyAgent(a_ro);
    a_ro.m_pEngine = nullptr;
}

// Returns false and changes nothing for a refused sphere, including one that is already registered
// here or elsewhere. The negated comparison also refuses a radius that is not a number.
bool qCPhysicEngine::RegisterObject(qCDynamicSphere& a_ro)
{
    // A radius that is not positive would make zero-length sub-steps.
    if (!(a_ro.m_fRadius > 0.0f) || !std::isfinite(a_ro.m_fRadius) || a_ro.m_pEngine)
        return false;
    _Register(a_ro);
    // Starts with the full delay, so a sphere registered at rest does not fall asleep at once.
    a_ro.m_fSleepTimer = a_ro.m_fSleepDelay;
    m_vpDynamicSpheres.AddParam(&a_ro);
    return true;
}

// Like the overloads below, ignores an object that already has an engine; to move it to another
// one, unregister it first.
void qCPhysicEngine::RegisterObject(qCStaticSphere& a_ro)
{
    if (a_ro.m_pEngine)
        return;
    _Register(a_ro);
    m_vpStaticSpheres.AddParam(&a_ro);
}

void qCPhysicEngine::RegisterObject(qCStaticOBox& a_ro)
{
    if (a_ro.m_pEngine)
        return;
    _Register(a_ro);
    m_vpBoxes.AddParam(&a_ro);
}

void qCPhysicEngine::RegisterObject(qCStaticOCylinder& a_ro)
{
    if (a_ro.m_pEngine)
        return;
    _Register(a_ro);
    m_vpCylinders.AddParam(&a_ro);
}

// A bar keeps its engine in a field of its own and gets no partitioning agent.
void qCPhysicEngine::RegisterObject(qCGrindBar& a_ro)
{
    if (a_ro.m_pBarEngine)
        return;
    a_ro.m_pBarEngine = this;
    m_vpGrindBars.AddParam(&a_ro);
}

// From here on Emit works. The emitter's spheres are registered one by one as it builds them.
void qCPhysicEngine::RegisterObject(qCPhysicEmitter& a_ro)
{
    if (a_ro.GetEngine())
        return;
    a_ro._SetEngine(this);
    m_vpEmitters.AddParam(&a_ro);
}

// Acts only if the sphere is in this engine's list, so a second call, or a call to the wrong
// engine, does nothing. The other overloads follow the same rule.
void qCPhysicEngine::UnregisterObject(qCDynamicSphere& a_ro)
{
    if (m_vpDynamicSpheres.FindAndRemove(&a_ro))
        _Unregister(a_ro);
}

void qCPhysicEngine::UnregisterObject(qCStaticSphere& a_ro)
{
    if (m_vpStaticSpheres.FindAndRemove(&a_ro))
        _Unregister(a_ro);
}

void qCPhysicEngine::UnregisterObject(qCStaticOBox& a_ro)
{
    if (m_vpBoxes.FindAndRemove(&a_ro))
        _Unregister(a_ro);
}

void qCPhysicEngine::UnregisterObject(qCStaticOCylinder& a_ro)
{
    if (m_vpCylinders.FindAndRemove(&a_ro))
        _Unregister(a_ro);
}

void qCPhysicEngine::UnregisterObject(qCGrindBar& a_ro)
{
    if (m_vpGrindBars.FindAndRemove(&a_ro))
        a_ro.m_pBarEngine = nullptr;
}

void qCPhysicEngine::UnregisterObject(qCPhysicEmitter& a_ro)
{
    // The emitter leaves the list first; its _Unregister then calls back into this engine for each
    // of its spheres.
    if (m_vpEmitters.FindAndRemove(&a_ro))
        a_ro._Unregister();
}

void qCPhysicEngine::UnregisterAny(qIPhysicalObject& a_ro)
{
    // Found by address, with no virtual call: a base destructor calls this.
    qIPhysicalObject* const pObject = &a_ro;
    // Each entry is converted to its base pointer before comparing, since the address of the base
    // part may differ from that of the whole object.
    auto Forget = [this, pObject](auto& a_rv) {
        for (unsigned int u = 0; u < a_rv.GetLength(); ++u)
            if (static_cast<qIPhysicalObject*>(a_rv[u]) == pObject)
            {
                a_rv.Remove(u);
                _Unregister(*pObject);
                return true;
            }
        return false;
    };
    if (Forget(m_vpDynamicSpheres) || Forget(m_vpStaticSpheres) || Forget(m_vpBoxes) || Forget(m_vpCylinders))
        return;
    // Reached when no list holds the object, as for an emitter; only the back pointer is left to
    // clear.
    a_ro.m_pEngine = nullptr;
}

// --------------------------------------------------------------------- frame

void qCPhysicEngine::Update(qSTime const& a_rt)
{
    // Only the top of the stack decides, and an empty stack means no stepping.
    if (m_vbEnableStack.GetLength() && m_vbEnableStack[m_vbEnableStack.GetLength() - 1])
        // Re-read each turn: a callback may unregister spheres.
        for (unsigned int u = 0; u < m_vpDynamicSpheres.GetLength(); ++u)
            if (m_vpDynamicSpheres[u]->m_bEnabled)
                _UpdateDynSphere(a_rt, *m_vpDynamicSpheres[u]);
    // Runs after the spheres have moved, and also while stepping is disabled.
    if (m_pPartitioning)
        m_pPartitioning->Update();
}

// Splits the frame so that the speed, as capped below, covers at most 0.95 of the radius per
// sub-step, which keeps a sphere from jumping over thin objects. With radius 0.1, a steady speed
// of 10 and a delta of 0.02, the travel limit is 0.095: two sub-steps of 0.0095 and a last one of
// 0.001.
void qCPhysicEngine::_UpdateDynSphere(qSTime const& a_rt, qCDynamicSphere& a_roSphere)
{
    a_roSphere.m_bNoContact = true;
    float const dt = a_rt.m_fDelta;
    if (!(dt > 0.0f) || !(a_roSphere.m_fRadius > 0.0f) || !std::isfinite(a_roSphere.m_fRadius))
        return;
    float const fTravel = 0.95f * a_roSphere.m_fRadius;
    float fRemaining = dt;
    // Time still left when the sub-step limit is reached is dropped, not carried into the next
    // frame.
    for (unsigned int uSubStep = 0; fRemaining > 0.0f && uSubStep < c_uMaxSubStepsPerFrame; ++uSubStep)
    {
        float fSpeed = a_roSphere.m_vVelocity.GetNorm();
        if (!std::isfinite(fSpeed))
        {
            // A velocity that is not a number (or overflows) would make the
            // position one for good: the sphere stops where it is instead.
            a_roSphere.m_vVelocity = qCVec3::Null;
            fSpeed = 0.0f;
        }
        // Only the choice of step length uses the capped speed; the velocity itself is left as it
        // is.
        fSpeed = std::min(fSpeed, 100.0f);
        float fStep;
        // A speed of 0 always ends up in this branch, because fTravel is positive, so the division
        // below never meets a zero.
        if (fTravel > fRemaining * fSpeed)
        {
            fStep = fRemaining;
            fRemaining = 0.0f;
        }
        else
        {
            fStep = fTravel / fSpeed;
            fRemaining -= fStep;
        }
        // A threshold of exactly -3 switches sleeping off. Otherwise a speed above the threshold
        // refills the timer, and a slower sphere counts it down by the length of each sub-step.
        if (a_roSphere.m_fSleepThreshold != -3.0f)
        {
            if (fSpeed > a_roSphere.m_fSleepThreshold)
                a_roSphere.m_fSleepTimer = a_roSphere.m_fSleepDelay;
            else if (a_roSphere.m_fSleepTimer > fStep)
                a_roSphere.m_fSleepTimer -= fStep;
            else
            {
                // At -1 the timer stays below any step, so later updates return here too, before
                // the move and gravity, until the speed exceeds the threshold. The sphere stays
                // enabled, and others can still hit it.
                a_roSphere.m_fSleepTimer = -1.0f;
                return;
            }
        }
        qSTime tSub;
        tSub.m_fDelta = fStep;
        // Every sub-step carries the frame's time; only the delta differs.
        tSub.m_fTime = a_rt.m_fTime;
        a_roSphere.Move(tSub);
        // Applied after the move and before the contacts are looked for.
        if (a_roSphere.m_fGravityFactor != 0.0f)
            a_roSphere.ApplyGravity(fStep);
        _Contacts(a_roSphere, tSub);
        // A collision callback may have disabled the sphere, unregistered it or given it to
        // another engine. It must not have deleted it, since the sphere is read here.
        if (!a_roSphere.m_bEnabled || a_roSphere.m_pEngine != this)
            return;
    }
}

void qCPhysicEngine::_Contacts(qCDynamicSphere& a_roSphere, qSTime const& a_rt)
{
    using namespace qPhysicEngineLocal;
    if (m_pPartitioning)
    {
        // With a partitioning set there is no fallback to the lists, even for a sphere that has no
        // agent.
        if (!m_pTraverser || !a_roSphere.m_pAgent)
            return;
        qSSphereWalk oWalk{this, &a_roSphere, &a_rt};
        qSSphereWalk* const pPrevious = g_pSphereWalk;
        g_pSphereWalk = &oWalk;
        m_pTraverser->TraverseAgentNearbies(&_VisitNearby, *a_roSphere.m_pAgent, nullptr);
        g_pSphereWalk = pPrevious;
        return;
    }
    // Objects with equal owners never meet in the loops that compare it, and two null owners count
    // as equal.
    void const* const pOwner = a_roSphere.m_pOwner;
    // Lengths are read again on each turn, and the sphere's own flag is checked each time, because
    // a contact may unregister objects or disable the sphere. Two moving spheres can meet twice in
    // a frame, once from each one's own step.
    for (unsigned int u = 0; u < m_vpDynamicSpheres.GetLength(); ++u)
    {
        if (!a_roSphere.m_bEnabled)
            return;
        qCDynamicSphere* const p = m_vpDynamicSpheres[u];
        if (p != &a_roSphere && p->m_bEnabled && p->m_pOwner != pOwner)
            _TestObject(a_roSphere, *p, qSPhysicAgentKind::DynamicSphere, a_rt);
    }
    for (unsigned int u = 0; u < m_vpStaticSpheres.GetLength(); ++u)
    {
        if (!a_roSphere.m_bEnabled)
            return;
        qCStaticSphere* const p = m_vpStaticSpheres[u];
        if (p->m_bEnabled && p->m_pOwner != pOwner)
            _TestObject(a_roSphere, *p, qSPhysicAgentKind::StaticSphere, a_rt);
    }
    for (unsigned int u = 0; u < m_vpBoxes.GetLength(); ++u)
    {
        if (!a_roSphere.m_bEnabled)
            return;
        qCStaticOBox* const p = m_vpBoxes[u];
        if (p->m_bEnabled && p->m_pOwner != pOwner)
            _TestObject(a_roSphere, *p, qSPhysicAgentKind::StaticOBox, a_rt);
    }
    for (unsigned int u = 0; u < m_vpCylinders.GetLength(); ++u)
    {
        if (!a_roSphere.m_bEnabled)
            return;
        qCStaticOCylinder* const p = m_vpCylinders[u];
        if (p->m_bEnabled && p->m_pOwner != pOwner)
            _TestObject(a_roSphere, *p, qSPhysicAgentKind::StaticOCylinder, a_rt);
    }
    // Bars are met whatever their enabled flag and owner.
    for (unsigned int u = 0; u < m_vpGrindBars.GetLength(); ++u)
    {
        if (!a_roSphere.m_bEnabled)
            return;
        _TestObject(a_roSphere, *m_vpGrindBars[u], qSPhysicAgentKind::GrindBar, a_rt);
    }
}

// Receives one agent at a time from the traverser and takes the moving sphere from g_pSphereWalk.
// It does not read the other object's enabled flag, unlike the list walk; _CreateAgent activates
// agents of enabled objects only.
void qCPhysicEngine::_VisitNearby(qIPartitioningTraverser&, qIPartitioningAgent& a_roAgent)
{
    using namespace qPhysicEngineLocal;
    qSSphereWalk const* const pWalk = g_pSphereWalk;
    if (!pWalk || !pWalk->m_pSphere->m_bEnabled)
        return;
    qIPhysicalObject* const pOther = static_cast<qIPhysicalObject*>(a_roAgent.m_pUserData);
    if (!pOther || pOther == pWalk->m_pSphere || pOther->m_pOwner == pWalk->m_pSphere->m_pOwner)
        return;
    pWalk->m_pEngine->_TestObject(*pWalk->m_pSphere, *pOther, static_cast<int>(a_roAgent.m_uKind), *pWalk->m_pTime);
}

// Looks for one contact between the sphere and the other object. Each shape yields a contact
// point, a unit normal pointing from the other object towards the sphere, and the overlap depth,
// which go to qPhysicalObjectCollide. When the centres or points nearly coincide there is no
// usable direction, so the X axis stands in.
void qCPhysicEngine::_TestObject(qCDynamicSphere& a_roSphere, qIPhysicalObject& a_roOther, int a_iKind, qSTime const& a_rt)
{
    qCVec3 const p = a_roSphere.GetPosition();
    float const r = a_roSphere.m_fRadius;
    switch (a_iKind)
    {
    case qSPhysicAgentKind::StaticOBox:
    case qSPhysicAgentKind::StaticOCylinder:
    {
        // The kind comes from data: the object must really be of it.
        qCVec3 q;
        if (a_iKind == qSPhysicAgentKind::StaticOBox)
        {
            qCStaticOBox const* const pBox = dynamic_cast<qCStaticOBox const*>(&a_roOther);
            if (!pBox)
                return;
            pBox->ComputeNearestPoint(p, q);
        }
        else
        {
            qCStaticOCylinder const* const pCylinder = dynamic_cast<qCStaticOCylinder const*>(&a_roOther);
            if (!pCylinder)
                return;
            pCylinder->ComputeNearestPoint(p, q);
        }
        qCVec3 const d = p - q;
        float const fSq = d.GetSquareNorm();
        // Compares squares, so the limit is a distance of about 0.001, and the square root is
        // taken only for a real hit.
        if (fSq < 1.0000001e-6f)
            qPhysicalObjectCollide(a_roSphere, a_roOther, q, qCVec3::UnitX, r, a_rt);
        else if (fSq < r * r)
        {
            float const fDist = std::sqrt(fSq);
            // With radius 0.5 and the nearest point 0.3 away, the depth is 0.2.
            qPhysicalObjectCollide(a_roSphere, a_roOther, q, d / fDist, r - fDist, a_rt);
        }
        return;
    }
    case qSPhysicAgentKind::StaticSphere:
    {
        qCStaticSphere const* const pStatic = dynamic_cast<qCStaticSphere const*>(&a_roOther);
        if (!pStatic)
            return;
        qCStaticSphere const& s = *pStatic;
        qCVec3 const d = p - s.m_vCentre;
        float const fDist = d.GetNorm();
        float const fSum = r + s.m_fRadius;
        if (fDist < 0.001f)
            qPhysicalObjectCollide(a_roSphere, a_roOther, p, qCVec3::UnitX, fSum, a_rt);
        else if (fDist < fSum)
        {
            qCVec3 const n = d / fDist;
            // The contact lies on the static sphere's surface. With radii 0.5 and 1.0 and centres
            // 1.2 apart, it is 1.0 from the static centre and the depth is 0.3.
            qPhysicalObjectCollide(a_roSphere, a_roOther, s.m_vCentre + n * s.m_fRadius, n, fSum - fDist, a_rt);
        }
        return;
    }
    case qSPhysicAgentKind::GrindBar:
    {
        qCGrindBar const* const pBar = dynamic_cast<qCGrindBar const*>(&a_roOther);
        if (!pBar)
            return;
        qCGrindBar const& b = *pBar;
        // Clamping the centre to the bar's bounds gives their nearest point, a cheap rejection
        // before the segments are tried.
        qCVec3 const c(std::min(std::max(p.m_fX, b.m_oBounds.m_v3Min.m_fX), b.m_oBounds.m_v3Max.m_fX),
                       std::min(std::max(p.m_fY, b.m_oBounds.m_v3Min.m_fY), b.m_oBounds.m_v3Max.m_fY),
                       std::min(std::max(p.m_fZ, b.m_oBounds.m_v3Min.m_fZ), b.m_oBounds.m_v3Max.m_fZ));
        qCVec3 const d = p - c;
        if (std::fabs(d.m_fX) > r || std::fabs(d.m_fY) > r || std::fabs(d.m_fZ) > r || d.GetSquareNorm() > r * r)
            return;
        unsigned int const uCount = b.m_oLine.m_vPoints.GetLength();
        // Joins each point to the one before it, so a line of fewer than two points has no
        // contact. The first segment that is hit ends the search, giving one contact per bar at
        // most.
        for (unsigned int i = 1; i < uCount; ++i)
        {
            qCVec3 v1, v2;
            if (!qIntersect::LineSphere(b.m_oLine.m_vPoints[i - 1], b.m_oLine.m_vPoints[i], p, r, &v1, &v2))
                continue;
            // The middle of a chord is the point on its line nearest to the sphere's centre, so n
            // stands square to the segment and r - fDist is the depth.
            qCVec3 const m = (v1 + v2) * 0.5f;
            qCVec3 n = p - m;
            float const fDist = n.GetNorm();
            // The centre on the bar itself has no direction: take the same axis as the other shapes.
            n = fDist > 0.0f ? n / fDist : qCVec3::UnitX;
            qPhysicalObjectCollide(a_roSphere, a_roOther, m, n, r - fDist, a_rt);
            return;
        }
        return;
    }
    // Ends without a contact; without this case, kind 4 would reach the default branch and be
    // tried as a dynamic sphere.
    case 4:
        return;
    default:
    {
        // Only another dynamic sphere can be met as one.
        qCDynamicSphere* const pB = dynamic_cast<qCDynamicSphere*>(&a_roOther);
        if (!pB)
            return;
        qCVec3 const d = p - pB->GetPosition();
        float const fDist = d.GetNorm();
        float const fSum = r + pB->m_fRadius;
        if (fDist < 0.001f)
            qPhysicalObjectCollide(a_roSphere, *pB, p, qCVec3::UnitX, fSum, a_rt);
        else if (fDist < fSum)
        {
            qCVec3 const n = d / fDist;
            float const fDepth = fSum - fDist;
            // The contact is put in the middle of the overlap. With both radii 0.5 and centres 0.8
            // apart, the depth is 0.2 and the point lies 0.4 from either centre.
            qPhysicalObjectCollide(a_roSphere, *pB, p - n * (r - fDepth * 0.5f), n, fDepth, a_rt);
        }
        return;
    }
    }
}

// Describes the same contact from both sides. Each side's push runs against its own normal and is
// as long as the depth: for a depth of 0.2 along X, the first object gets -0.2 and the second
// +0.2.
void qPhysicalObjectCollide(qIPhysicalObject& a_roFirst, qIPhysicalObject& a_roSecond, qCVec3 const& a_vContact,
                            qCVec3 const& a_vNormal, float a_fDepth, qSTime const& a_rt)
{
    qCCollisionInfo oFirst;
    oFirst.m_vNormal = a_vNormal;
    oFirst.m_vPush = a_vNormal * -a_fDepth;
    oFirst.m_vContact = a_vContact;
    oFirst.m_tTime = a_rt;
    oFirst.m_pSelf = &a_roFirst;
    oFirst.m_pOther = &a_roSecond;
    qCCollisionInfo oSecond = oFirst;
    oSecond.m_vNormal = -a_vNormal;
    oSecond.m_vPush = a_vNormal * a_fDepth;
    oSecond.m_pSelf = &a_roSecond;
    oSecond.m_pOther = &a_roFirst;
    // Both records are complete before either object is told, so what the first one does cannot
    // alter the second one's. Both objects must survive the first call.
    a_roFirst.Collide(oFirst);
    a_roSecond.Collide(oSecond);
}

// ------------------------------------------------------------------ ray casts

qCRayCastAgent* qCPhysicEngine::CreateRayCastAgent()
{
    // Without a partitioning there is nothing to cast through. Otherwise the caller holds the
    // agent until it passes it to DestroyRayCastAgent.
    if (!m_pPartitioning)
        return nullptr;
    qCRayCastAgent* const p = new qCRayCastAgent();
    p->m_pEngine = this;
    _CreateRayCastParts(*p);
    // Listed so that SetPartitioning can rebuild its parts and the destructor can cut it loose.
    m_vpRayCastAgents.AddParam(p);
    return p;
}

void qCPhysicEngine::DestroyRayCastAgent(qCRayCastAgent* a_pAgent)
{
    if (!a_pAgent)
        return;
    // An agent made by another engine is passed on to that one, whose list and partitioning hold
    // it.
    if (a_pAgent->m_pEngine && a_pAgent->m_pEngine != this)
    {
        a_pAgent->m_pEngine->DestroyRayCastAgent(a_pAgent);
        return;
    }
    // An agent whose engine has gone is in no list and has no parts left, so it is only deleted.
    if (m_vpRayCastAgents.FindAndRemove(a_pAgent))
        _DestroyRayCastParts(*a_pAgent);
    delete a_pAgent;
}

void qCPhysicEngine::_CreateRayCastParts(qCRayCastAgent& a_ro)
{
    if (!m_pPartitioning)
        return;
    a_ro.m_pAgent = m_pPartitioning->CreateAgent(qSPhysicAgentKind::RayCast, nullptr);
    a_ro.m_pTraverser = m_pPartitioning->CreateTraverser();
}

// Has to run while m_pPartitioning is still the one that created the parts. Either part may be
// null.
void qCPhysicEngine::_DestroyRayCastParts(qCRayCastAgent& a_ro)
{
    if (m_pPartitioning)
    {
        if (a_ro.m_pTraverser)
            m_pPartitioning->DestroyTraverser(*a_ro.m_pTraverser);
        if (a_ro.m_pAgent)
            m_pPartitioning->DestroyAgent(*a_ro.m_pAgent);
    }
    a_ro.m_pTraverser = nullptr;
    a_ro.m_pAgent = nullptr;
}

// Builds an agent and a traverser for this one cast and destroys both afterwards; a kept
// qCRayCastAgent spares that work for repeated casts. Without a partitioning it returns null, as
// the object lists are not searched.
qIPhysicalObject* qCPhysicEngine::RayCast(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float* a_pT)
{
    if (!m_pPartitioning)
        return nullptr;
    qIPartitioningAgent* const pAgent = m_pPartitioning->CreateAgent(qSPhysicAgentKind::RayCast, nullptr);
    qIPartitioningTraverser* const pTraverser = m_pPartitioning->CreateTraverser();
    qIPhysicalObject* pHit = nullptr;
    if (pAgent && pTraverser)
    {
        // Starts as a single point and grows to the end, so it is valid whichever way the ray
        // runs: from x = 3 to x = 1 it spans 1 to 3.
        qCBox3 oBox(a_vFrom, a_vFrom);
        oBox.Extend(a_vTo);
        pAgent->UpdateBoundingAlignedBox(oBox);
        pHit = _RayCast(*pAgent, *pTraverser, a_vFrom, a_vTo, a_pT);
    }
    if (pTraverser)
        m_pPartitioning->DestroyTraverser(*pTraverser);
    if (pAgent)
        m_pPartitioning->DestroyAgent(*pAgent);
    return pHit;
}

// The agent must have been created by this engine, because its parts are used with this engine's
// partitioning.
qIPhysicalObject* qCPhysicEngine::RayCast(qCRayCastAgent& a_roAgent, qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float* a_pT)
{
    if (!m_pPartitioning || !a_roAgent.m_pAgent || !a_roAgent.m_pTraverser)
        return nullptr;
    qCBox3 oBox(a_vFrom, a_vFrom);
    oBox.Extend(a_vTo);
    a_roAgent.m_pAgent->UpdateBoundingAlignedBox(oBox);
    return _RayCast(*a_roAgent.m_pAgent, *a_roAgent.m_pTraverser, a_vFrom, a_vTo, a_pT);
}

qIPhysicalObject* qCPhysicEngine::_RayCast(qIPartitioningAgent& a_roAgent, qIPartitioningTraverser& a_roTraverser,
                                           qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float* a_pT)
{
    using namespace qPhysicEngineLocal;
    // Only hits with a fraction below 1 count, so one exactly at the end point is a miss.
    qSRayWalk oWalk{a_vFrom, a_vTo, 1.0f, nullptr};
    qSRayWalk* const pPrevious = g_pRayWalk;
    g_pRayWalk = &oWalk;
    a_roTraverser.TraverseAgentNearbies(&_VisitRay, a_roAgent, nullptr);
    g_pRayWalk = pPrevious;
    // Without a hit the caller's value stays untouched.
    if (oWalk.m_pHit && a_pT)
        *a_pT = oWalk.m_fBest;
    return oWalk.m_pHit;
}

// Keeps the nearest box on the ray; other kinds are passed over. If boxes are met at 0.6 and then
// at 0.25, the second replaces the first, and a later one at 0.4 changes nothing.
void qCPhysicEngine::_VisitRay(qIPartitioningTraverser&, qIPartitioningAgent& a_roAgent)
{
    using namespace qPhysicEngineLocal;
    qSRayWalk* const pWalk = g_pRayWalk;
    if (!pWalk || !a_roAgent.m_pUserData || a_roAgent.m_uKind != qSPhysicAgentKind::StaticOBox)
        return;
    qCStaticOBox* const pBox = dynamic_cast<qCStaticOBox*>(static_cast<qIPhysicalObject*>(a_roAgent.m_pUserData));
    if (!pBox)
        return;
    // The segment is taken into the box's own space, where the bounds are aligned with the axes.
    // The fraction along it is the same in both spaces, so hits on different boxes can be
    // compared.
    qCVec3 const a = pBox->m_mTransform.OrthoInvTransformPoint(pWalk->m_vFrom);
    qCVec3 const b = pBox->m_mTransform.OrthoInvTransformPoint(pWalk->m_vTo);
    float t = 1.0f;
    if (pBox->m_oLocalBounds.IntersectsSegment(a, b, &t) && t < pWalk->m_fBest)
    {
        pWalk->m_fBest = t;
        pWalk->m_pHit = pBox;
    }
}

qIPhysicalObject* qCRayCastAgent::RayCast(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float* a_pT)
{
    return m_pEngine ? m_pEngine->RayCast(*this, a_vFrom, a_vTo, a_pT) : nullptr;
}

void qCRayCastAgent::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    if (m_pAgent)
        m_pAgent->DebugDraw(a_roRenderer, a_roInfo);
}

// -------------------------------------------------------------- the helpers

bool qCPhysicEngine::HalfSpaceTest(qCVec3 const& a_p, qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c)
{
    // The order of the points decides the side. For a = (0,0,0), b = (1,0,0), c = (0,1,0) the
    // normal is (0,0,1), so points with positive z pass; swapping b and c reverses that. Points in
    // the plane fail, as does any point when the three lie on one line.
    qCVec3 const n = (a_a - a_b).Cross(a_a - a_c);
    return n.Dot(a_p) > n.Dot(a_a);
}

// Tests whether the line through the two points crosses the circle's plane near its rim, within
// the tolerance; a crossing near the centre of a larger circle does not count.
bool qCPhysicEngine::IntersectionLineCircle(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_vCentre,
                                            qCVec3 const& a_vNormal, float a_fRadius, float a_fTolerance, float& a_rfT)
{
    qCVec3 n = a_vNormal;
    if (!n.SelfNormalizeOr(qCVec3::UnitY))
        return false;
    qCVec3 const d = a_p1 - a_p0;
    float const fDen = n.Dot(d);
    // A line parallel to the plane has no single crossing.
    if (fDen == 0.0f || !std::isfinite(fDen))
        return false;
    // Not limited to the segment, and written even when the rim is then missed. For the points
    // (1,2,0) and (1,1,0) and a circle of radius 1 round the origin with normal Y, it is 2 and the
    // test succeeds.
    a_rfT = n.Dot(a_vCentre - a_p0) / fDen;
    float const fDist = (a_p0 + d * a_rfT - a_vCentre).GetNorm();
    return fDist >= a_fRadius - a_fTolerance && fDist <= a_fRadius + a_fTolerance;
}

// ------------------------------------------------------------------ drawing

void qCPhysicEngine::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    // Switches off everything below, whatever the other two flags say.
    if (!m_bDebugDraw)
        return;
    if (m_bObjectsImRDraw)
    {
        for (qCDynamicSphere const* p : m_vpDynamicSpheres)
        {
            p->DebugDraw(a_roRenderer, a_roInfo);
            // Only dynamic spheres show their partitioning agent as well.
            if (p->m_pAgent)
                p->m_pAgent->DebugDraw(a_roRenderer, a_roInfo);
        }
        for (qCStaticSphere const* p : m_vpStaticSpheres)
            p->DebugDraw(a_roRenderer, a_roInfo);
        for (qCStaticOBox const* p : m_vpBoxes)
            p->DebugDraw(a_roRenderer, a_roInfo);
        for (qCStaticOCylinder const* p : m_vpCylinders)
            p->DebugDraw(a_roRenderer, a_roInfo);
    }
    if (m_bPartitioningImRDraw && m_pPartitioning)
        m_pPartitioning->DebugDraw(a_roRenderer, a_roInfo);
}
