// Projectiles: the shadowed sphere, its emitter and the firing component.
#include "Common/Game/qGoCptProjectile.h"

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qPhysicEngine.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGeometry.h"
#include "Common/Serialization/qSerializer.h"

// Gives each shot two scene nodes, the graphic built by the emitter base and a shadow beside it,
// and ties their lifetime to the pooled sphere. Registering the component configures its emitter
// and hands it to the physics engine. Later moves come in through SetPosition, and collisions go
// through the component to the owner's handler. Unregistering the emitter from its engine removes
// the spheres with their nodes, so both destructors do it while the derived parts still exist.
qIMPLEMENT_CLASS(qCEmitedProjectile);
qIMPLEMENT_CLASS(qCProjectileEmitter);
qIMPLEMENT_CLASS(qCGoCptProjectile);

void qCEmitedProjectile::StaticConstructor(qCMetaClass&) {}
void qCProjectileEmitter::StaticConstructor(qCMetaClass&) {}

// ---- qCEmitedProjectile ----

void qCEmitedProjectile::SetPosition(qCVec3 const& a_p)
{
    qCGraphicDynamicSphere::SetPosition(a_p);
    // The cast is unchecked: it relies on ConstructSphere storing a qCBasic3dGraphNode here. The
    // pointer is null until then and again once DestroySphere has begun.
    if (qCBasic3dGraphNode* const pShadow = static_cast<qCBasic3dGraphNode*>(m_pShadowNode))
    {
        pShadow->SetTranslation(qCVec3(a_p.m_fX, c_fShadowY, a_p.m_fZ));
        pShadow->SetScale(qCVec3(c_fShadowScale, c_fShadowScale, c_fShadowScale));
    }
    // A resting projectile keeps the way it last faced: zero speed has no direction.
    if (m_pNode && !(m_vVelocity == qCVec3(0.0f, 0.0f, 0.0f)))
    {
        qCQuaternion const q = qCQuaternion::FromAtAndUp(m_vVelocity, qCVec3(0.0f, 1.0f, 0.0f));
        // In straight flight each move yields the same rotation, so the node is left untouched.
        if (!(q == m_pNode->m_qRotation))
            m_pNode->SetRotation(q);
    }
}

void qCEmitedProjectile::SetEnabled(bool a_bEnabled)
{
    qCGraphicDynamicSphere::SetEnabled(a_bEnabled);
    // The shadow is a sibling of the sphere's node, not its child, so hiding that node would leave
    // the shadow on screen.
    if (m_pShadowNode)
        m_pShadowNode->SetVisible(a_bEnabled);
}

// ---- qCProjectileEmitter ----

qCProjectileEmitter::~qCProjectileEmitter()
{
    // The base destructors would destroy the spheres without their shadows.
    if (m_pEngine)
        m_pEngine->UnregisterObject(*this);
}

qCPooledSphere* qCProjectileEmitter::CreateSphere() { return new qCEmitedProjectile(); }

void qCProjectileEmitter::ConstructSphere(qCPooledSphere& a_roSphere)
{
    qCObjectEmitter::ConstructSphere(a_roSphere);
    qCEmitedProjectile* const pProjectile = dynamic_cast<qCEmitedProjectile*>(&a_roSphere);
    if (!pProjectile)
        return;
    qCBasic3dGraphNode* const pShadow = new qCBasic3dGraphNode();
    pProjectile->m_pShadowNode = pShadow;
    // Without a parent the shadow stays unattached, but m_pShadowNode still holds it, so
    // DestroySphere frees it.
    if (m_pParentNode)
        m_pParentNode->AttachChild(*pShadow);
    qCGraphic3dObject* const pObject = new qCGraphic3dObject();
    qCResourceRef const oRef("dungeon"_qs, "dh_shadow.dae"_qs, qCTRegisterClass<qCGeometry>::MetaClass());
    // A missing geometry leaves the shadow object empty.
    qCTResourcePtr<qCGeometry> const pGeometry = qCGeometry::Request(oRef, qCRscRequest::Default);
    if (pGeometry.Get())
        pObject->SetGeometry(pGeometry);
    pShadow->AttachObject(*pObject);
}

void qCProjectileEmitter::DestroySphere(qCPooledSphere& a_roSphere)
{
    if (qCEmitedProjectile* const pProjectile = dynamic_cast<qCEmitedProjectile*>(&a_roSphere))
        if (qI3dGraphNode* const pShadow = pProjectile->m_pShadowNode)
        {
            // Cleared before anything is deleted, so a later SetPosition or SetEnabled on this
            // sphere skips the shadow instead of reaching a dead node.
            pProjectile->m_pShadowNode = nullptr;
            // Each pass takes the first object afresh because detaching shortens the list.
            while (pShadow->m_oObjects.GetLength())
            {
                qI3dObject* const pObject = pShadow->m_oObjects.GetFirst();
                pShadow->DetachObject(*pObject);
                delete pObject;
            }
            pShadow->DetachFromParent();
            delete pShadow;
        }
    qCObjectEmitter::DestroySphere(a_roSphere);
}

// ---- qCGoCptProjectile ----

void qCGoCptProjectile::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Projectile component"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // Registered through the accessors, not the field, so that an edit passes through
    // UISetGeometryRef and its rebuild.
    _qRegisterAccessorProperty<qCGoCptProjectile>(a_roMetaClass, qIMetaItem::GetNewDynamicId(),
                                                  "UIGetGeometryRef/UISetGeometryRef"_qs,
                                                  &qCGoCptProjectile::UIGetGeometryRef,
                                                  &qCGoCptProjectile::UISetGeometryRef)
        .SetLabel("Geometry"_qs);
}

qCGoCptProjectile::qCGoCptProjectile() : m_rrGeometry(qCTRegisterClass<qCGeometry>::MetaClass()) {}

qCGoCptProjectile::~qCGoCptProjectile()
{
    // Members die in reverse order, m_oCollisionHandler before m_oEmitter, so the emitter leaves
    // the engine here, while its collision call still has a whole component to reach.
    if (qCPhysicEngine* const pEngine = m_oEmitter.GetEngine())
        pEngine->UnregisterObject(m_oEmitter);
}

bool qCGoCptProjectile::Serialize(qISerializer& s)
{
    // If the component part fails, the reference is neither read nor written.
    return qCGoComponent::Serialize(s) && m_rrGeometry.Serialize(s, nullptr);
}

void qCGoCptProjectile::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    // The settings are written anew at each registration, before the engine gets the emitter; a
    // bounce of 0.7 set beforehand ends as 0.
    m_oEmitter.SetLifetime(c_fLife);
    m_oEmitter.SetSphereRadius(c_fRadius);
    m_oEmitter.m_oSurface.SetBounce(0.0f);
    m_oEmitter.m_pParentNode = m_pScene ? &m_pScene->GrabSceneGraph().GrabRootNode() : nullptr;
    m_oEmitter.SetCollisionCall(tPhysicCollisionCall(this, &qCGoCptProjectile::_OnProjectileCollisionCb));
    m_oEmitter.SetGeometryRef(m_rrGeometry);
    if (qCPhysicEngine* const pEngine = m_pGame ? m_pGame->_GetPhysicEngine() : nullptr)
        pEngine->RegisterObject(m_oEmitter);
}

void qCGoCptProjectile::OnGameUnregister()
{
    // Asks the emitter, not the game, so it leaves the engine it actually joined.
    if (qCPhysicEngine* const pEngine = m_oEmitter.GetEngine())
        pEngine->UnregisterObject(m_oEmitter);
    qCGoComponent::OnGameUnregister();
}

void qCGoCptProjectile::UISetGeometryRef(qCResourceRef const& a_roRef)
{
    if (!IsGameRegistered())
    {
        m_rrGeometry = a_roRef;
        return;
    }
    // The old spheres go before the reference changes, and registering again is what passes the
    // new one to the emitter.
    OnGameUnregister();
    m_rrGeometry = a_roRef;
    OnGameRegister();
}

void qCGoCptProjectile::_OnProjectileCollisionCb(qCCollisionInfo const& a_roInfo)
{
    // Checked at each collision, so the owner may set or replace the handler while shots are
    // flying.
    if (m_oCollisionHandler.IsSet())
        m_oCollisionHandler.Call(a_roInfo);
}
