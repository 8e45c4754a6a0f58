// Emitters: emission, ageing, the pool, and the object emitter's visuals.
#include "Common/Engine/qPhysicEmitter.h"

#include "Common/Engine/qPhysicEngine.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGeometry.h"
#include "Common/Serialization/qSerializer.h"

// Launches spheres into a physics engine and reuses them instead of building one per shot. Emit
// takes a sphere from the pool, or builds and registers one when the pool is empty; Update counts
// its life down and _PutToSleep moves it back to the pool. _Unregister walks both lists to destroy
// what they hold. The object emitter changes how a sphere is created, constructed and destroyed,
// adding a scene node that follows its position and enabled state. An emitter must be registered
// before it can emit.
qIMPLEMENT_CLASS(qCPooledSphere);
qIMPLEMENT_CLASS(qCGraphicDynamicSphere);
qIMPLEMENT_CLASS(qCPhysicEmitter);
qIMPLEMENT_CLASS(qCObjectEmitter);

void qCPooledSphere::StaticConstructor(qCMetaClass&) {}
void qCGraphicDynamicSphere::StaticConstructor(qCMetaClass&) {}
void qCObjectEmitter::StaticConstructor(qCMetaClass&) {}

void qCPhysicEmitter::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
}

// Runs at the end of Emit for new and reused spheres alike, so a changed lifetime counts from the
// next emission and leaves awake spheres alone.
void qCPooledSphere::OnAwake(qCPhysicEmitter& a_roEmitter) { m_fLifeLeft = a_roEmitter.m_fLifetime; }

void qCGraphicDynamicSphere::SetPosition(qCVec3 const& a_p)
{
    qCDynamicSphere::SetPosition(a_p);
    if (m_pNode && !(m_pNode->GetTranslation() == a_p))
        m_pNode->SetTranslation(a_p);
}

void qCGraphicDynamicSphere::SetEnabled(bool a_bEnabled)
{
    qIDynamicObject::SetEnabled(a_bEnabled);
    if (m_pNode)
        m_pNode->SetVisible(a_bEnabled);
}

// A pooled sphere may have been built before SetGeometryRef chose another geometry, so the node's
// first object, the one ConstructSphere attached, takes the emitter's present one here.
void qCGraphicDynamicSphere::OnAwake(qCPhysicEmitter& a_roEmitter)
{
    qCPooledSphere::OnAwake(a_roEmitter);
    if (!m_pNode || m_pNode->m_oObjects.GetLength() == 0)
        return;
    qCGraphic3dObject* const pObject = dynamic_cast<qCGraphic3dObject*>(m_pNode->m_oObjects.GetFirst());
    qCObjectEmitter* const pEmitter = dynamic_cast<qCObjectEmitter*>(&a_roEmitter);
    if (!pObject || !pEmitter)
        return;
    pObject->RemoveGeometry();
    pObject->SetGeometry(pEmitter->m_pGeometry);
}

// ------------------------------------------------------------------- emitter

qCPhysicEmitter::qCPhysicEmitter(qCPhysicEmitter const& a_ro)
    : qIPhysicalObject(a_ro), m_fLifetime(a_ro.m_fLifetime), m_fSphereRadius(a_ro.m_fSphereRadius),
      m_uCount(a_ro.m_uCount)
{
}

// By now any derived part is gone and DestroySphere resolves to this class's version. A derived
// class that overrides it has to unregister in its own destructor; m_pEngine is then null and
// nothing happens here.
qCPhysicEmitter::~qCPhysicEmitter()
{
    // The base destructor would only forget the engine; the spheres must go with it.
    if (m_pEngine)
        m_pEngine->UnregisterObject(*this);
}

bool qCPhysicEmitter::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fLifetime, "") &&
           a_roSerializer.Serialize(m_fSphereRadius, "") && a_roSerializer.Serialize(m_uCount, "");
}

qCPooledSphere* qCPhysicEmitter::CreateSphere() { return new qCPooledSphere(); }

void qCPhysicEmitter::DestroySphere(qCPooledSphere& a_roSphere) { delete &a_roSphere; }

qCPooledSphere* qCPhysicEmitter::Emit(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity)
{
    if (!m_pEngine)
        return nullptr;
    qCPooledSphere* pSphere;
    if (m_vpPool.GetLength())
    {
        pSphere = m_vpPool[m_vpPool.GetLength() - 1];
        pSphere->SetEnabled(true);
        m_vpPool.Remove(m_vpPool.GetLength() - 1);
        pSphere->SetPosition(a_vPosition);
        pSphere->SetSpeed(a_vVelocity);
    }
    else
    {
        // Settings are given only when a sphere is built: after a change of radius from 0.1 to
        // 0.2, a pooled sphere still comes back with 0.1.
        pSphere = CreateSphere();
        pSphere->m_oCollisionCall = m_oCollisionCall;
        pSphere->m_cDebugColor = m_cDebugColor;
        pSphere->m_oSurface = m_oSurface;
        // The engine skips contacts between objects of equal owner, so spheres of one emitter pass
        // through each other.
        pSphere->m_pOwner = this;
        pSphere->m_fRadius = m_fSphereRadius;
        // The node has to exist before SetPosition, which moves it along, and the position has to
        // be set before registering, which updates the new partitioning agent.
        ConstructSphere(*pSphere);
        pSphere->SetPosition(a_vPosition);
        pSphere->SetSpeed(a_vVelocity);
        // A radius the engine refuses still gives an owned sphere: it never moves.
        m_pEngine->RegisterObject(static_cast<qCDynamicSphere&>(*pSphere));
    }
    m_vpAwake.AddParam(pSphere);
    pSphere->OnAwake(*this);
    return pSphere;
}

void qCPhysicEmitter::_PutToSleep(unsigned int a_uAwakeIndex)
{
    qCPooledSphere* const pSphere = m_vpAwake[a_uAwakeIndex];
    // OnAsleep runs while the sphere is still in the awake list, and the index must still name it
    // afterwards, as the removal uses it again.
    pSphere->SetEnabled(false);
    pSphere->OnAsleep(*this);
    m_vpPool.AddParam(pSphere);
    m_vpAwake.Remove(a_uAwakeIndex);
}

void qCPhysicEmitter::Update(qSTime const& a_rt)
{
    // Backwards, so removing entry u does not make the loop miss one.
    for (unsigned int u = m_vpAwake.GetLength(); u-- > 0;)
    {
        if (u >= m_vpAwake.GetLength())
            continue;
        qCPooledSphere* const p = m_vpAwake[u];
        // Life is tested before it is reduced: with 2.0 left and a delta of 0.5, four updates
        // bring it to 0 and the fifth puts the sphere to sleep.
        if (p->m_fLifeLeft > 0.0f)
            p->m_fLifeLeft -= a_rt.m_fDelta;
        else
            _PutToSleep(u);
    }
}

void qCPhysicEmitter::Asleep(qCPooledSphere& a_roSphere)
{
    for (unsigned int u = m_vpAwake.GetLength(); u-- > 0;)
        if (m_vpAwake[u] == &a_roSphere)
        {
            _PutToSleep(u);
            return;
        }
}

void qCPhysicEmitter::_Unregister()
{
    qCPhysicEngine* const pEngine = m_pEngine;
    for (qCTVector<qCPooledSphere*>* pList : {&m_vpPool, &m_vpAwake})
    {
        for (qCPooledSphere* p : *pList)
        {
            // The engine must drop its pointer before the sphere is deleted; a sphere it refused
            // at registration is simply not found.
            if (pEngine)
                pEngine->UnregisterObject(static_cast<qCDynamicSphere&>(*p));
            DestroySphere(*p);
        }
        pList->Clear();
    }
    m_pEngine = nullptr;
}

// ------------------------------------------------------------ object emitter

qCObjectEmitter::qCObjectEmitter(qCObjectEmitter const& a_ro)
    : qCPhysicEmitter(a_ro), m_pParentNode(a_ro.m_pParentNode), m_pGeometry(a_ro.m_pGeometry),
      m_oGeometryRef(a_ro.m_oGeometryRef)
{
}

qCObjectEmitter::~qCObjectEmitter()
{
    if (m_pEngine)
        m_pEngine->UnregisterObject(*this);
}

void qCObjectEmitter::SetGeometryRef(qCResourceRef const& a_roRef)
{
    // Awake spheres keep showing the old geometry until they are emitted again.
    m_oGeometryRef = a_roRef;
    if (a_roRef.IsEmpty())
        m_pGeometry = qCTResourcePtr<qCGeometry>();
    else
        m_pGeometry = qCGeometry::Request(a_roRef, qCRscRequest::Default);
}

qCPooledSphere* qCObjectEmitter::CreateSphere() { return new qCGraphicDynamicSphere(); }

void qCObjectEmitter::ConstructSphere(qCPooledSphere& a_roSphere)
{
    qCGraphicDynamicSphere* const pSphere = dynamic_cast<qCGraphicDynamicSphere*>(&a_roSphere);
    if (!pSphere || !m_pGeometry.Get() || m_pGeometry->GetMeshCount() == 0)
        return;
    qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode();
    if (m_pParentNode)
        m_pParentNode->AttachChild(*pNode);
    qCGraphic3dObject* const pObject = new qCGraphic3dObject();
    pObject->SetGeometry(m_pGeometry);
    pNode->AttachObject(*pObject);
    pSphere->m_pNode = pNode;
}

void qCObjectEmitter::DestroySphere(qCPooledSphere& a_roSphere)
{
    if (qCGraphicDynamicSphere* const pSphere = dynamic_cast<qCGraphicDynamicSphere*>(&a_roSphere))
        if (qCBasic3dGraphNode* const pNode = pSphere->m_pNode)
        {
            pSphere->m_pNode = nullptr;
            if (pNode->m_oObjects.GetLength())
            {
                qI3dObject* const pObject = pNode->m_oObjects.GetFirst();
                // Detached before deletion, so the node keeps no pointer to a dead object; the
                // same goes for the parent and the node below.
                pNode->DetachObject(*pObject);
                delete pObject;
            }
            pNode->DetachFromParent();
            delete pNode;
        }
    qCPhysicEmitter::DestroySphere(a_roSphere);
}
