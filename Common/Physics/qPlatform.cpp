// Attaching to platforms: the contact test and the attach point's rounds.
#include "Common/Physics/qPlatform.h"

#include "Common/Physics/qPhysicWorld.h"

// Decides whether a rider stands on a platform's surface and keeps both sides of the link in step:
// the rider's point and the point's list. CheckAttach walks the context's attachables and takes
// each free one that passes CanAttachTo, which queries the rider's contacts. CheckPlatformDetach
// repeats that test to let go.
qIMPLEMENT_CLASS(qIPlatformAttachable);
qIMPLEMENT_CLASS(qCPlatformAttachPoint);
qIMPLEMENT_CLASS(qCPlatformingSceneContext);

namespace
{
// The surface travels with the query, so queries may nest.
struct qSSurfaceContact
{
    qIPhysicObject const* m_pSurface = nullptr;
    bool m_bOnTop = false;
};

void SurfaceContactCallback(qIPhysicObject& a_roOther, qCVec3 const&, qCVec3 const& a_vNormal, void* a_pData)
{
    qSSurfaceContact& r = *static_cast<qSSurfaceContact*>(a_pData);
    // One fitting contact is enough, and later ones never clear the flag, so the order of contacts
    // does not matter.
    if (&a_roOther == r.m_pSurface && a_vNormal.m_fY > 0.4f)
        r.m_bOnTop = true;
}
} // namespace

bool qIPlatformAttachable::CanAttachTo(qCPlatformAttachPoint& a_roPoint)
{
    if (!m_pPhysicObject || !m_pPhysicObject->GetWorld())
        return false;
    qSSurfaceContact oContact;
    oContact.m_pSurface = a_roPoint.m_pPhysicObject;
    m_pPhysicObject->GetWorld()->QueryContacts(qCPhysicFilter::All, *m_pPhysicObject, &SurfaceContactCallback, &oContact);
    return oContact.m_bOnTop;
}

void qIPlatformAttachable::CheckPlatformDetach()
{
    if (m_pAttachPoint && !CanAttachTo(*m_pAttachPoint))
        m_pAttachPoint->Detach(*this);
}

void qIPlatformAttachable::Detach()
{
    // The point's Detach clears both sides; with no point there is nothing to undo.
    if (m_pAttachPoint)
        m_pAttachPoint->Detach(*this);
}

qCPlatformAttachPoint::~qCPlatformAttachPoint()
{
    for (unsigned int u = 0; u < m_vpAttached.GetLength(); ++u)
        if (m_vpAttached[u]->m_pAttachPoint == this)
            m_vpAttached[u]->m_pAttachPoint = nullptr;
    m_vpAttached.Clear();
}

void qCPlatformAttachPoint::CheckAttach()
{
    if (!m_pPhysicObject || !m_pContext)
        return;
    qCTVector<qIPlatformAttachable*> const& rv = m_pContext->m_vpAttachables;
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
    {
        qIPlatformAttachable& r = *rv[u];
        // The cheap test comes first and also keeps a rider from being listed twice or taken from
        // another point.
        if (!r.m_pAttachPoint && r.CanAttachTo(*this))
            Attach(r);
    }
}

void qCPlatformAttachPoint::Attach(qIPlatformAttachable& a_roAttachable)
{
    a_roAttachable.m_pAttachPoint = this;
    // No search for an existing entry: the caller makes sure the rider is free.
    m_vpAttached.Add() = &a_roAttachable;
}

void qCPlatformAttachPoint::Move(qCVec3 const& a_vMovement)
{
    for (unsigned int u = 0; u < m_vpAttached.GetLength(); ++u)
    {
        qCVec3 const v = a_vMovement;
        m_vpAttached[u]->MoveWithPlatform(v);
    }
}

void qCPlatformAttachPoint::Detach(qIPlatformAttachable& a_roAttachable)
{
    a_roAttachable.m_pAttachPoint = nullptr;
    m_vpAttached.FindAndRemove(&a_roAttachable);
}
