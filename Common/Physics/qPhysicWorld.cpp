// The physics interfaces' registrations, the nearest-hit casts, the scene
// context's attachment and the empty default-module start-up.
#include "Common/Physics/qPhysicWorld.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Reflection/qMetaProperty.h"

// Registers the physics interfaces, reduces a back end's stream of hits to the nearest one, and
// ties a physics world to the scene it belongs to. The world's casts put a hit record on the
// stack, pass it through a void pointer to a callback that keeps the smallest fraction, and then
// let _ReportNearest fill the caller's outputs. The back end must therefore make all its callbacks
// before the cast call returns. The scene context gives its world to the scene and passes the
// game's start, update and stop on to it. qCPhysicRayCast follows the same scheme but keeps the
// best hit in its own members, so one object can run only one cast at a time.
qIMPLEMENT_CLASS(qIPhysicWorld);
qIMPLEMENT_CLASS(qIPhysicSceneContext);
qIMPLEMENT_CLASS(qIPhysicObject);
qIMPLEMENT_CLASS(qIRigidObject);
qIMPLEMENT_CLASS(qIStaticBox);
qIMPLEMENT_CLASS(qIStaticSphere);
qIMPLEMENT_CLASS(qIStaticCylinder);
qIMPLEMENT_CLASS(qIStaticConvex);
qIMPLEMENT_CLASS(qIStaticTriangleMesh);
qIMPLEMENT_CLASS(qIStaticShapeList);
qIMPLEMENT_CLASS(qIStaticSharedShapeList);
qIMPLEMENT_CLASS(qIPhysicTerrain);
qIMPLEMENT_CLASS(qIGhostBox);
qIMPLEMENT_CLASS(qIGhostSphere);
qIMPLEMENT_CLASS(qIGhostCylinder);
qIMPLEMENT_CLASS(qIDynamicBody);
qIMPLEMENT_CLASS(qIDynamicBox);
qIMPLEMENT_CLASS(qIDynamicSphere);
qIMPLEMENT_CLASS(qIDynamicCapsule);
qIMPLEMENT_CLASS(qIDynamicConvex);
qIMPLEMENT_CLASS(qIPhysicCharacter);
qIMPLEMENT_CLASS(qISoftRope);

namespace
{
// Where a project's back end would load its default module; the engine has none.
void _qInitTermDefaultPhysicModule(bool) {}
qCGlobalFunction _qInitTermDefaultPhysicModule_GlobFunc(&_qInitTermDefaultPhysicModule,
                                                        qSGlobalFunctionPriority::DefaultDynamicModules,
                                                        "DefaultDynamicModules");
} // namespace

// ------------------------------------------------------------------- world

void qIPhysicWorld::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Physic world"_qs);
    // Registered with the getter and setter, so a change made through reflection takes the same
    // path as a direct call.
    _qRegisterAccessorProperty<qIPhysicWorld>(a_roMetaClass, 21165609, "Gravity"_qs, &qIPhysicWorld::GetGravity,
                                              &qIPhysicWorld::SetGravity);
}

void qIPhysicWorld::_AddObject(qIPhysicObject& a_roObject, qCPhysicFilter const& a_roFilter)
{
    // Written directly, since SetFilter would skip a filter whose words are equal and so lose a
    // new preset id. It comes before _AddedToWorld so that an override there already sees the
    // filter.
    a_roObject.m_oFilter = a_roFilter;
    a_roObject._AddedToWorld(*this);
}

void qIPhysicWorld::_NearestHitCallback(qIPhysicObject& a_roObject, qCVec3 const& a_vNormal, float a_fFraction,
                                        void* a_pData)
{
    // The data pointer has to be the qSNearestHit the cast passed in; nothing checks its type.
    qSNearestHit& r = *static_cast<qSNearestHit*>(a_pData);
    // Hits may arrive in any order. The comparison is strict, so of two hits at the same fraction
    // the first one reported stays.
    if (a_fFraction < r.m_fFraction)
    {
        r.m_fFraction = a_fFraction;
        r.m_vNormal = a_vNormal;
        r.m_pObject = &a_roObject;
    }
}

void qIPhysicWorld::_NearestHitIgnoreCallback(qIPhysicObject& a_roObject, qCVec3 const& a_vNormal, float a_fFraction,
                                              void* a_pData)
{
    qSNearestHit& r = *static_cast<qSNearestHit*>(a_pData);
    // The cheap comparison comes first, so the ignore list is searched only for hits that could
    // win. The negated form also turns away a fraction that is not a number.
    if (!(a_fFraction < r.m_fFraction))
        return;
    qIPhysicObject* const* const pp = r.m_ppIgnore;
    // Objects are matched by address. An ignored one leaves the record untouched, so with an
    // ignored hit at 0.2 and another object at 0.6 the answer is 0.6.
    for (unsigned int u = 0, uCount = r.m_uIgnoreCount; u < uCount; ++u)
        if (pp[u] == &a_roObject)
            return;
    r.m_fFraction = a_fFraction;
    r.m_vNormal = a_vNormal;
    r.m_pObject = &a_roObject;
}

bool qIPhysicWorld::_ReportNearest(qSNearestHit const& a_roHit, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                                   qCVec3* a_pHitPoint, qCVec3* a_pHitNormal, qIPhysicObject** a_ppHitObject)
{
    // The largest float marks that no hit was recorded, and the exact comparison works because the
    // mark is stored and never calculated. The outputs are left untouched in that case.
    if (a_roHit.m_fFraction == 3.4028235e38f)
        return false;
    // The fraction runs along the segment: from x 10 to x 20 with fraction 0.25, the point is 20 *
    // 0.25 + 10 * 0.75 = 12.5.
    float const f = a_roHit.m_fFraction;
    // Per component, so that fraction 0 gives 'from' and 1 gives 'to' exactly.
    if (a_pHitPoint)
        *a_pHitPoint = qCVec3(a_vTo.m_fX * f + a_vFrom.m_fX * (1.0f - f), a_vTo.m_fY * f + a_vFrom.m_fY * (1.0f - f),
                              a_vTo.m_fZ * f + a_vFrom.m_fZ * (1.0f - f));
    // The normal goes out just as the back end reported it, whereas
    // qCPhysicRayCast::RayCastNearest turns it by a rigid object's transform.
    if (a_pHitNormal)
        *a_pHitNormal = a_roHit.m_vNormal;
    if (a_ppHitObject)
        *a_ppHitObject = a_roHit.m_pObject;
    return true;
}

bool qIPhysicWorld::RayCast(qCPhysicFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                            qCVec3* a_pHitPoint, qCVec3* a_pHitNormal, qIPhysicObject** a_ppHitObject)
{
    qSNearestHit oHit;
    RayCastEach(a_roFilter, a_vFrom, a_vTo, &_NearestHitCallback, &oHit);
    return _ReportNearest(oHit, a_vFrom, a_vTo, a_pHitPoint, a_pHitNormal, a_ppHitObject);
}

bool qIPhysicWorld::RayCast(qCPhysicFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                            qCTBuffer<qIPhysicObject*> const& a_rvIgnore, qCVec3* a_pHitPoint, qCVec3* a_pHitNormal,
                            qIPhysicObject** a_ppHitObject)
{
    qSNearestHit oHit;
    // The record borrows the caller's array without copying it, so the list must not change while
    // the cast runs.
    oHit.m_ppIgnore = a_rvIgnore.GetData();
    oHit.m_uIgnoreCount = a_rvIgnore.GetLength();
    RayCastEach(a_roFilter, a_vFrom, a_vTo, &_NearestHitIgnoreCallback, &oHit);
    return _ReportNearest(oHit, a_vFrom, a_vTo, a_pHitPoint, a_pHitNormal, a_ppHitObject);
}

bool qIPhysicWorld::RayCastRequest(qCPhysicRaycastFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                                   qCVec3* a_pHitPoint, qCVec3* a_pHitNormal, qIPhysicObject** a_ppHitObject)
{
    qSNearestHit oHit;
    // The same callback serves both kinds of cast; only the filter type handed to the back end
    // differs.
    RayCastRequestEach(a_roFilter, a_vFrom, a_vTo, &_NearestHitCallback, &oHit);
    return _ReportNearest(oHit, a_vFrom, a_vTo, a_pHitPoint, a_pHitNormal, a_ppHitObject);
}

bool qIPhysicWorld::RayCastRequest(qCPhysicRaycastFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                                   qCTBuffer<qIPhysicObject*> const& a_rvIgnore, qCVec3* a_pHitPoint,
                                   qCVec3* a_pHitNormal, qIPhysicObject** a_ppHitObject)
{
    qSNearestHit oHit;
    oHit.m_ppIgnore = a_rvIgnore.GetData();
    oHit.m_uIgnoreCount = a_rvIgnore.GetLength();
    RayCastRequestEach(a_roFilter, a_vFrom, a_vTo, &_NearestHitIgnoreCallback, &oHit);
    return _ReportNearest(oHit, a_vFrom, a_vTo, a_pHitPoint, a_pHitNormal, a_ppHitObject);
}

// Null comes back for a null scene and also after the context has been removed, so callers have to
// test the result.
qIPhysicWorld* qGetPhysicWorld(qIGameScene const* a_pScene) { return a_pScene ? a_pScene->_GetPhysicWorld() : nullptr; }

// ----------------------------------------------------------- scene context

void qIPhysicSceneContext::AddToScene(qIGameScene& a_roScene)
{
    qIGameSceneContext::AddToScene(a_roScene);
    // The scene gets the pointer once, here. A world that the context gains or replaces later does
    // not reach the scene through this call.
    a_roScene._SetPhysicWorld(GetPhysicWorld());
    qCDebugDrawFlagsMgr& roFlags = g_oDebugDrawFlagMgr;
    // The flag manager is global and this runs for every scene a context joins, so the test keeps
    // the flag from being registered a second time.
    if (!roFlags.IsFlagRegistered(c_iDebugDrawFlag))
        roFlags.RegisterFlag(c_iDebugDrawFlag, "Physic"_qs, "Editor/Icon/icon_colmesh.png"_qs);
}

void qIPhysicSceneContext::RemoveFromScene(qIGameScene& a_roScene)
{
    // The reverse of AddToScene: the scene loses the world before the base class detaches the
    // context.
    a_roScene._SetPhysicWorld(nullptr);
    qIGameSceneContext::RemoveFromScene(a_roScene);
}

void qIPhysicSceneContext::PreGameStart()
{
    // A context may have no world, in which case the start, update and stop calls do nothing.
    if (qIPhysicWorld* const p = GetPhysicWorld())
        p->GameStart();
}

void qIPhysicSceneContext::PostGameUpdate(qSTime const& a_rTime)
{
    if (qIPhysicWorld* const p = GetPhysicWorld())
        p->Update(a_rTime);
}

void qIPhysicSceneContext::PreGameStop()
{
    if (qIPhysicWorld* const p = GetPhysicWorld())
        p->GameStop();
}

// ---------------------------------------------------------------- ray cast

void qCPhysicRayCast::_Callback(qIPhysicObject& a_roObject, qCVec3 const& a_vNormal, float a_fFraction, void* a_pData)
{
    // RayCastNearest passes its own this pointer as the data, which is how this static function
    // reaches the members.
    qCPhysicRayCast& r = *static_cast<qCPhysicRayCast*>(a_pData);
    if (a_fFraction < r.m_fBestFraction)
    {
        r.m_fBestFraction = a_fFraction;
        r.m_vBestNormal = a_vNormal;
        r.m_pBestObject = &a_roObject;
    }
}

bool qCPhysicRayCast::RayCastNearest(qCPhysicFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                                     float* a_pfFraction, qCVec3* a_pNormal, qIPhysicObject** a_ppObject)
{
    // The object can be used for many casts, so the previous result has to be cleared; otherwise a
    // nearer hit from an earlier cast would beat the new ones.
    m_fBestFraction = 3.4028235e38f;
    m_pBestObject = nullptr;
    m_roWorld.RayCastEach(a_roFilter, a_vFrom, a_vTo, &_Callback, this);
    // A miss returns before any output is written, so the caller's variables keep their old
    // values.
    if (!m_pBestObject)
        return false;
    if (a_ppObject)
        *a_ppObject = m_pBestObject;
    if (a_pfFraction)
        *a_pfFraction = m_fBestFraction;
    if (a_pNormal)
    {
        qIMetaClass const* const pClass = m_pBestObject->GetMetaClass();
        // Characters and ropes derive straight from qIPhysicObject and have no GetTransform, so
        // the class must be checked before the cast. IsKindOf also accepts derived classes such as
        // boxes and terrain; the others get the normal unchanged.
        if (pClass && pClass->IsKindOf(*qCTRegisterClass<qIRigidObject>::MetaClass()))
        {
            qCMatrix4 m;
            static_cast<qIRigidObject*>(m_pBestObject)->GetTransform(m);
            *a_pNormal = m.TransformVector(m_vBestNormal);
        }
        else
        {
            *a_pNormal = m_vBestNormal;
        }
    }
    return true;
}
