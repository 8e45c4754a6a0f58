// The physical objects: stored forms, contact responses and the shapes'
// nearest points.
#include "Common/Engine/qPhysicalObject.h"

#include <algorithm>
#include <cmath>

#include "Common/Engine/qGameAtom.h"
#include "Common/Engine/qPhysicEngine.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qPartitioning.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Implements the collision shapes and moving bodies of a physics engine: how they are stored, how
// they react to contacts and how they keep a partitioning agent informed. Loading goes through
// chained Serialize calls that stop at the first failure and use the stored minor version to
// decide which fields exist. For moving bodies, ApplyGravity changes the velocity, and Move
// applies drag and then shifts the position. On contact, Collide records the hit and runs the
// callback, while the Repulse and Bounce methods correct position and velocity. Engine and agent
// pointers may be null, and the code tests them before each use.
qIMPLEMENT_CLASS(qIPhysicalObject);
qIMPLEMENT_CLASS(qIStaticObject);
qIMPLEMENT_CLASS(qCStaticSphere);
qIMPLEMENT_CLASS(qCStaticOBox);
qIMPLEMENT_CLASS(qCStaticOCylinder);
qIMPLEMENT_CLASS(qCGrindBar);
qIMPLEMENT_CLASS(qIDynamicObject);
qIMPLEMENT_CLASS(qCDynamicSphere);

namespace qPhysicalObjectLocal
{
// Gives the minor version that decides which fields to process. Saving yields the current one, so
// every field is written; loading yields the one stored for that class id, so a base and a derived
// class can each be at a different version in the same data.
unsigned int LoadedMinor(qISerializer& a_roSerializer, unsigned int a_uClassId, unsigned int a_uCurrent)
{
    return a_roSerializer.IsSaving() ? a_uCurrent : a_roSerializer.GetLoadedClassInfo(a_uClassId).m_uMinor;
}

float Clamp01(float a_f) { return a_f > 1.0f ? 1.0f : (a_f > 0.0f ? a_f : 0.0f); }   // NaN: 0
}   // namespace qPhysicalObjectLocal

// Bounce comes before adhesion in the stored data. The order is the format, so swapping the two
// would exchange the values of existing data.
bool qCSurface::Serialize(qISerializer& a_roSerializer, char const*)
{
    return a_roSerializer.Serialize(m_fBounce, "") && a_roSerializer.Serialize(m_fAdhesion, "");
}

// ------------------------------------------------------------ physical object

void qIPhysicalObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The minor number here matches the 2 handed to LoadedMinor in Serialize. Raise both together
    // when a field is added, and guard the new field with the new minor.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
}

// The engine and agent pointers are not taken over from the source. Registration belongs to one
// object, and the destructor unregisters through m_pEngine.
qIPhysicalObject::qIPhysicalObject(qIPhysicalObject const& a_ro)
    : qISerializable(a_ro), m_bCollided(a_ro.m_bCollided), m_oSurface(a_ro.m_oSurface),
      m_oCollisionCall(a_ro.m_oCollisionCall), m_pOwner(a_ro.m_pOwner), m_bEnabled(a_ro.m_bEnabled),
      m_uFlags(a_ro.m_uFlags), m_iAgentKind(a_ro.m_iAgentKind), m_cDebugColor(a_ro.m_cDebugColor)
{
}

// Unregisters so that the engine keeps no reference to a dead object. The derived parts are
// already destroyed when this body runs, so virtual calls made from here reach only this class's
// versions.
qIPhysicalObject::~qIPhysicalObject()
{
    if (m_pEngine)
        m_pEngine->UnregisterAny(*this);
}

bool qIPhysicalObject::Serialize(qISerializer& a_roSerializer)
{
    using namespace qPhysicalObjectLocal;
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    unsigned int const uMinor = LoadedMinor(a_roSerializer, c_uClassId, 2);
    if (a_roSerializer.m_bSaveGroup1)
    {
        // These three fields exist in every minor version, so they need no version test.
        if (!m_oSurface.Serialize(a_roSerializer, "") || !a_roSerializer.Serialize(m_bEnabled, "") ||
            !qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cDebugColor, ""))
            return false;
        if (uMinor >= 1 && !a_roSerializer.Serialize(m_uFlags, ""))
            return false;
        // True only when loading data of minor 0, which has no flags. Clearing them keeps values
        // from before the load from surviving.
        if (uMinor < 1)
            m_uFlags = 0;
    }
    // With both groups active, m_bEnabled is handled twice and the value read here wins. Data of
    // minor 1, for example, has flags but none of this block.
    if (a_roSerializer.m_bSaveGroup3 && uMinor >= 2)
        return a_roSerializer.Serialize(m_bEnabled, "") && a_roSerializer.Serialize(m_iAgentKind, "");
    return true;
}

// Lets older data load after a change of base class. The parent gets the first chance; after that
// only a stored base called qIApiObject at exactly version 1.0 is accepted, by replacing its name
// with qISerializable. Returning false means the change was not resolved here.
bool qIPhysicalObject::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qISerializable::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    if (!a_roInfo.m_rsLoadedName.Equals("qIApiObject"_qs) || !(a_roInfo.m_roLoadedInfo == qSClassInfo(1, 0)))
        return false;
    a_roInfo.m_rsLoadedName = "qISerializable";
    return true;
}

// Copies settings only. The target keeps its own collided mark, agent kind, engine and agent.
void qIPhysicalObject::CopyFrom(qIPhysicalObject const& a_roOther)
{
    m_oSurface = a_roOther.m_oSurface;
    m_oCollisionCall = a_roOther.m_oCollisionCall;
    m_pOwner = a_roOther.m_pOwner;
    m_bEnabled = a_roOther.m_bEnabled;
    m_cDebugColor = a_roOther.m_cDebugColor;
    m_uFlags = a_roOther.m_uFlags;
}

void qIPhysicalObject::Collide(qCCollisionInfo& a_roInfo)
{
    m_bCollided = true;
    if (m_oCollisionCall.IsSet())
        m_oCollisionCall.Call(a_roInfo);
}

// Passes a change of state on to the agent, if there is one. The early return means the agent gets
// one Activate or Deactivate per real change, not one per call.
void qIPhysicalObject::SetEnabled(bool a_bEnabled)
{
    if (a_bEnabled == m_bEnabled)
        return;
    if (m_pAgent)
    {
        if (a_bEnabled)
            m_pAgent->Activate();
        else
            m_pAgent->Deactivate();
    }
    m_bEnabled = a_bEnabled;
}

void qIStaticObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    qRefuseReflectedConstruction(a_roMetaClass);
}

// -------------------------------------------------------------- static sphere

void qCStaticSphere::StaticConstructor(qCMetaClass&) {}

bool qCStaticSphere::Serialize(qISerializer& a_roSerializer)
{
    return qIPhysicalObject::Serialize(a_roSerializer) && m_vCentre.Serialize(a_roSerializer, "") &&
           a_roSerializer.Serialize(m_fRadius, "");
}

void qCStaticSphere::UpdatePartitioningAgent()
{
    if (m_pAgent)
        m_pAgent->UpdateBoundingSphere(m_vCentre, m_fRadius);
}

// Pushes the sphere along the normal by the penetration depth, which is the radius minus the
// distance from centre to contact, scaled by the factor. With radius 2, contact 1.5 away and
// factor 0.5, it moves 0.25 times the normal. A contact on or outside the surface moves nothing.
void qCStaticSphere::RepulseFromCollision(qCCollisionInfo const& a_roInfo, float a_fFactor)
{
    float const fDist = (m_vCentre - a_roInfo.m_vContact).GetNorm();
    if (m_fRadius > fDist)
        m_vCentre += a_roInfo.m_vNormal * ((m_fRadius - fDist) * a_fFactor);
}

void qCStaticSphere::RepulseXZFromCollision(qCCollisionInfo const& a_roInfo, float a_fFactor)
{
    m_vCentre.m_fX -= a_roInfo.m_vPush.m_fX * a_fFactor;
    m_vCentre.m_fZ -= a_roInfo.m_vPush.m_fZ * a_fFactor;
}

void qCStaticSphere::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    if (m_bEnabled)
        a_roRenderer.DrawSphere(m_vCentre, m_fRadius, qCImDrawOpt(m_cDebugColor));
}

// ----------------------------------------------------------------- static box

void qCStaticOBox::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

bool qCStaticOBox::Serialize(qISerializer& a_roSerializer)
{
    return qIPhysicalObject::Serialize(a_roSerializer) && m_mTransform.Serialize(a_roSerializer, "") &&
           m_oLocalBounds.m_v3Min.Serialize(a_roSerializer, "") && m_oLocalBounds.m_v3Max.Serialize(a_roSerializer, "");
}

// The bounds stay in the box's own space, and the whole placement goes into one matrix combining
// a_m with the box's transform. The agent is refreshed last because it reads both members.
void qCStaticOBox::SetTransformedOBox(qCMatrix4 const& a_m, qCOBox3 const& a_roBox)
{
    m_oLocalBounds = a_roBox.m_b3Box;
    m_mTransform.Mul(a_m, a_roBox.m_m4Transform);
    UpdatePartitioningAgent();
}

void qCStaticOBox::ComputeNearestPoint(qCVec3 const& a_p, qCVec3& a_rOut) const
{
    qCOBox3(m_mTransform, m_oLocalBounds).ComputeNearestPoint(a_p, a_rOut);
}

void qCStaticOBox::UpdatePartitioningAgent()
{
    if (m_pAgent)
        m_pAgent->UpdateBoundingBox(m_oLocalBounds, m_mTransform);
}

void qCStaticOBox::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    if (m_bEnabled)
        a_roRenderer.DrawOBox(m_oLocalBounds, m_mTransform, qCImDrawOpt(m_cDebugColor));
}

// ------------------------------------------------------------ static cylinder

void qCStaticOCylinder::StaticConstructor(qCMetaClass&) {}

bool qCStaticOCylinder::Serialize(qISerializer& a_roSerializer)
{
    return qIPhysicalObject::Serialize(a_roSerializer) && m_mTransform.Serialize(a_roSerializer, "") &&
           a_roSerializer.Serialize(m_fRadius, "") && a_roSerializer.Serialize(m_fTop, "") &&
           a_roSerializer.Serialize(m_fBottom, "");
}

// Overwrites only the translation row of the matrix, so the orientation stays as it was.
void qCStaticOCylinder::SetPosition(qCVec3 const& a_p)
{
    m_mTransform.m_af[3][0] = a_p.m_fX;
    m_mTransform.m_af[3][1] = a_p.m_fY;
    m_mTransform.m_af[3][2] = a_p.m_fZ;
}

// The cylinder's axis is its local Y, running from m_fBottom to m_fTop. The local box around it is
// transformed as a whole, so for a tilted cylinder the result can be larger than the tightest fit.
void qCStaticOCylinder::ComputeAABBox(qCBox3& a_rOut) const
{
    a_rOut.Transform(m_mTransform, qCVec3(-m_fRadius, m_fBottom, -m_fRadius), qCVec3(m_fRadius, m_fTop, m_fRadius));
}

// Splits the offset from the centre into a height t along the axis and a sideways rest r, then
// limits each on its own. With the centre at the origin, axis Y, radius 1, bottom -1 and top 2,
// the point (3, 5, 4) gives t = 5 and r = (3, 0, 4) of length 5, so the result is (0.6, 2, 0.8). A
// point inside comes back unchanged.
void qCStaticOCylinder::ComputeNearestPoint(qCVec3 const& a_p, qCVec3& a_rOut) const
{
    qCVec3 const c = GetPosition();
    // Row 1 must have unit length, since t is used directly as a distance along it.
    qCVec3 const a = m_mTransform.GetRow(1);
    qCVec3 const d = a_p - c;
    float const t = d.Dot(a);
    qCVec3 const r = d - a * t;
    // Relies on m_fBottom not being above m_fTop; otherwise the top would win for every t.
    float const tc = std::min(std::max(t, m_fBottom), m_fTop);
    float const fR = r.GetNorm();
    // Besides keeping r as it is within the radius, this branch takes points on the axis, where fR
    // is 0 and the division below would fail.
    if (fR <= m_fRadius)
        a_rOut = c + a * tc + r;
    else
        a_rOut = c + a * tc + r * (m_fRadius / fR);
}

void qCStaticOCylinder::UpdatePartitioningAgent()
{
    if (!m_pAgent)
        return;
    qCBox3 oBox;
    ComputeAABBox(oBox);
    m_pAgent->UpdateBoundingAlignedBox(oBox);
}

void qCStaticOCylinder::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    if (m_bEnabled)
        a_roRenderer.DrawCylinder(m_fRadius, m_fTop, m_fBottom, m_mTransform, qCImDrawOpt(m_cDebugColor));
}

// ------------------------------------------------------------------ grind bar

void qCGrindBar::StaticConstructor(qCMetaClass&) {}

qCGrindBar::~qCGrindBar()
{
    if (m_pBarEngine)
        m_pBarEngine->UnregisterObject(*this);
}

bool qCGrindBar::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_iValue, "") ||
        !m_oLine.Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_bValue, ""))
        return false;
    // The bounding data is not stored but derived from the line, so it must be rebuilt after a
    // load has succeeded.
    if (!a_roSerializer.IsSaving())
        RecalcBounding();
    return true;
}

// ------------------------------------------------------------- dynamic object

void qIDynamicObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
}

// Group 1 holds the settings and group 3 the running state. Fields that the loaded minor version
// lacks are skipped and keep the values the object already had.
bool qIDynamicObject::Serialize(qISerializer& a_roSerializer)
{
    using namespace qPhysicalObjectLocal;
    if (!qIPhysicalObject::Serialize(a_roSerializer))
        return false;
    unsigned int const uMinor = LoadedMinor(a_roSerializer, c_uClassId, 2);
    if (a_roSerializer.m_bSaveGroup1)
    {
        if (!a_roSerializer.Serialize(m_fMass, "") || !a_roSerializer.Serialize(m_fGravityFactor, ""))
            return false;
        if (uMinor >= 1 && !a_roSerializer.Serialize(m_fExtra, ""))
            return false;
        if (uMinor >= 2 &&
            (!a_roSerializer.Serialize(m_fSleepThreshold, "") || !a_roSerializer.Serialize(m_fSleepDelay, "")))
            return false;
    }
    if (a_roSerializer.m_bSaveGroup3)
    {
        if (uMinor >= 1 && !m_vVelocity.Serialize(a_roSerializer, ""))
            return false;
        if (uMinor >= 2 && !a_roSerializer.Serialize(m_fSleepTimer, ""))
            return false;
    }
    return true;
}

// Repeats the base class's test because the base returns without reporting whether anything
// changed. Without it, enabling an already enabled object would restart its sleep timer.
void qIDynamicObject::SetEnabled(bool a_bEnabled)
{
    if (a_bEnabled == m_bEnabled)
        return;
    qIPhysicalObject::SetEnabled(a_bEnabled);
    if (a_bEnabled)
        m_fSleepTimer = m_fSleepDelay;
}

// Drag grows with the square of the speed: k holds one factor of speed and the velocity itself the
// other. With speed 10, drag coefficient 0.1, step 0.1 and mass 2, k is 0.1 and the speed falls to
// 9.5. The position then advances with the reduced velocity. Without an engine or a positive mass
// there is no drag, but the object still moves.
void qIDynamicObject::Move(qSTime const& a_rt)
{
    float const fDelta = a_rt.m_fDelta;
    if (m_fMass > 0.0f && m_pEngine)
    {
        float const k = m_vVelocity.GetNorm() * m_pEngine->GetDragCoefficient() * fDelta;
        m_vVelocity -= m_vVelocity * (k / m_fMass);
    }
    // An object at rest skips SetPosition, and with it any partitioning update that the override
    // makes.
    if (!(m_vVelocity == qCVec3::Null))
        SetPosition(GetPosition() + m_vVelocity * fDelta);
}

// Mass plays no part, so bodies with equal gravity factors gain speed equally; a factor of 0
// switches gravity off. Only the velocity changes here, and the position follows in Move.
void qIDynamicObject::ApplyGravity(float a_fDelta)
{
    if (m_pEngine)
        m_vVelocity += m_pEngine->GetGravity() * (a_fDelta * m_fGravityFactor);
}

// ------------------------------------------------------------- dynamic sphere

void qCDynamicSphere::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
}

bool qCDynamicSphere::Serialize(qISerializer& a_roSerializer)
{
    if (!qIPhysicalObject::Serialize(a_roSerializer) || !m_vPosition.Serialize(a_roSerializer, "") ||
        !a_roSerializer.Serialize(m_fRadius, ""))
        return false;
    // The contact mark belongs to the group 3 state. When that group is off, the fields above are
    // enough for success.
    return !a_roSerializer.m_bSaveGroup3 || a_roSerializer.Serialize(m_bNoContact, "");
}

// Position changes should go through here so that the agent's bounding sphere follows the new
// centre.
void qCDynamicSphere::SetPosition(qCVec3 const& a_p)
{
    m_vPosition = a_p;
    UpdatePartitioningAgent();
}

void qCDynamicSphere::UpdatePartitioningAgent()
{
    if (m_pAgent)
        m_pAgent->UpdateBoundingSphere(m_vPosition, m_fRadius);
}

void qCDynamicSphere::Collide(qCCollisionInfo& a_roInfo)
{
    qIPhysicalObject::Collide(a_roInfo);
    m_bNoContact = false;
    // The overlap is measured again after the callback has run, so a callback that already moved
    // the sphere clear leaves nothing to push out.
    if (m_oCollisionCall.IsSet())
        RepulseFromCollision(a_roInfo, 1.0f);
}

void qCDynamicSphere::RepulseFromCollision(qCCollisionInfo const& a_roInfo, float a_fFactor)
{
    float const fDist = (m_vPosition - a_roInfo.m_vContact).GetNorm();
    if (m_fRadius > fDist)
        SetPosition(m_vPosition + a_roInfo.m_vNormal * ((m_fRadius - fDist) * a_fFactor));
}

// Measures the depth in three dimensions but drops the vertical part of the push, so the height
// never changes. With normal (0.6, 0.8, 0), depth 0.5 and factor 1, the sphere moves 0.3 along X
// only.
void qCDynamicSphere::RepulseXZFromCollision(qCCollisionInfo const& a_roInfo, float a_fFactor)
{
    float const fDist = (m_vPosition - a_roInfo.m_vContact).GetNorm();
    if (!(m_fRadius > fDist))
        return;
    qCVec3 const v = a_roInfo.m_vNormal * ((m_fRadius - fDist) * a_fFactor);
    SetPosition(qCVec3(m_vPosition.m_fX + v.m_fX, m_vPosition.m_fY, m_vPosition.m_fZ + v.m_fZ));
}

// Derives the response from both surfaces, using a default surface when the contact has no other
// object. Adhesions multiply and bounces add. Adhesions 0.5 and 0.8 over a step of 0.1 give 0.04,
// while bounces 0.7 and 0.6 are held at 1.
void qCDynamicSphere::BounceFromCollision(qCCollisionInfo const& a_roInfo)
{
    using namespace qPhysicalObjectLocal;
    qCSurface const oOther = a_roInfo.m_pOther ? a_roInfo.m_pOther->m_oSurface : qCSurface();
    // The clamp comes before the time step, so adhesion acts as a loss rate per unit of time, at
    // most 1.
    float const a = Clamp01(m_oSurface.m_fAdhesion * oOther.m_fAdhesion) * a_roInfo.m_tTime.m_fDelta;
    float const b = Clamp01(m_oSurface.m_fBounce + oOther.m_fBounce);
    BounceFromCollision(a_roInfo, a, b);
}

// Splits the velocity into a part N along the normal and a part T along the surface, then damps T
// and reverses N. With velocity (3, -4, 0), normal (0, 1, 0), adhesion 0.1 and bounce 0.5, N is
// (0, -4, 0) and the new speed is (2.7, 2, 0).
void qCDynamicSphere::BounceFromCollision(qCCollisionInfo const& a_roInfo, float a_fAdhesion, float a_fBounce)
{
    qCVec3 const v = m_vVelocity;
    qCVec3 const n = a_roInfo.m_vNormal;
    float const fVn = v.Dot(n);
    // Only a body moving against the normal is changed. One already separating would otherwise be
    // turned back into the surface; the negated test also stops on NaN.
    if (!(fVn < 0.0f))
        return;
    float const fN = n.GetNorm();
    if (!(fN > 0.0f))
        return;
    qCVec3 const N = n * (fVn / fN);
    qCVec3 const T = v - N;
    SetSpeed(T * (1.0f - a_fAdhesion) - N * a_fBounce);
}

void qCDynamicSphere::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    if (!m_bEnabled)
        return;
    qCColor c = m_cDebugColor;
    // When the engine shows states, the frozen or moving colour replaces the object's own debug
    // colour.
    if (m_pEngine && m_pEngine->HasStateImRDraw())
        c = IsFrozen() ? qCPhysicEngine::mc_oFrozenDynamicImRDrawColor : qCPhysicEngine::mc_oDynamicImRDrawColor;
    a_roRenderer.DrawSphere(m_vPosition, m_fRadius, qCImDrawOpt(c));
}
