// The static shape-list component: stored form, the physical object's life,
// placement with the scale split off, and the platform it may be.
#include "Common/PhysicsGame/qGoCptStaticShapeList.h"

#include <algorithm>
#include <cmath>

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Math/qImRenderer.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Gives its owner one static body in the scene's physics world: a box around a collision mesh, the
// mesh's own shape list, or a box or cylinder of set size. GetEffectiveType decides the kind, and
// GetCurrentObject finds the matching pointer for the code that moves, scales or switches the
// body. Registration creates it if initially active; unregistration or destruction removes it.
// m_mCurrent keeps the last placement, so a list rebuilt after a mesh reload returns to the same
// spot. With contact following on, a move is also passed to the attach point as a velocity.
qIMPLEMENT_CLASS(qCGoCptStaticShapeList);
qIMPLEMENT_ENUM(qSPhysCpntShapeType::EType, 6057354);

void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSPhysCpntShapeType::EType*)
{
    a_roMetaClass.SetName("qSPhysCpntShapeType::EType"_qs);
    a_roMetaClass.SetLabel("Shape type"_qs);
    a_roMetaClass.AddEnumValue(6057355, qSPhysCpntShapeType::AutoBox, "AutoBox"_qs, "Auto box"_qs);
    // This value and the auto cylinder can be chosen and stored, but GetEffectiveType treats both
    // as the auto box.
    a_roMetaClass.AddEnumValue(6057356, qSPhysCpntShapeType::AutoSphere, "AutoSphere"_qs, "Auto sphere"_qs);
    a_roMetaClass.AddEnumValue(6057357, qSPhysCpntShapeType::AutoCylinder, "AutoCylinder"_qs, "Auto cylinder"_qs);
    a_roMetaClass.AddEnumValue(6057358, qSPhysCpntShapeType::AutoSharedShapeList, "AutoSharedShapeList"_qs,
                               "Auto shared shape list"_qs);
    a_roMetaClass.AddEnumValue(6057359, qSPhysCpntShapeType::ManualBox, "ManualBox"_qs, "Manual box"_qs);
    a_roMetaClass.AddEnumValue(6057360, qSPhysCpntShapeType::ManualCylinder, "ManualCylinder"_qs, "Manual cylinder"_qs);
}

void qCGoCptStaticShapeList::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Physic shape component"_qs);
    // The minor registered here is the one Serialize gets back from saved data and branches on, so
    // a change of layout needs a higher c_uMinor.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
    a_roMetaClass.SetIcon("Editor/Icon/icon_colmesh.png"_qs);
    // A sample object that serves to measure where the two members lie; the attributes keep the
    // offsets, not the object.
    qCGoCptStaticShapeList const o;
    qTRegisterAttribute<qCPhysicFilter>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_oFilter"_qs,
                                        qPhysicsGameOffset(o, o.m_oFilter));
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bInitiallyActive"_qs,
                              qPhysicsGameOffset(o, o.m_bInitiallyActive))
        .SetLabel("Initially active"_qs);
}

qCGoCptStaticShapeList::~qCGoCptStaticShapeList()
{
    // A component destroyed while registered lets its object go first.
    _DestroyObject();
}

// Reads all older layouts and writes the newest. A field missing from an old minor keeps the value
// it has, and any failed step ends the load with false.
bool qCGoCptStaticShapeList::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    unsigned int const uMinor = bSaving ? c_uMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The condition covers saving as well as minors from 5 up. Older data was written with
    // qCGoComponent as the direct base and holds no transform part to read.
    if (bSaving || uMinor >= 5 ? !qITransformedGoCpt::Serialize(s) : !qCGoComponent::Serialize(s))
        return false;
    if (!m_rrCollisionMesh.Serialize(s, ""))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_bInitiallyActive, ""))
        return false;
    if (uMinor >= 6)
    {
        if (!m_oFilter.Serialize(s, ""))
            return false;
    }
    else if (uMinor >= 2)
    {
        // Minors 2 to 5 stored the filter as two bare 16-bit values, flags before mask, which are
        // joined into the filter here.
        unsigned short uFlags = 0, uMask = 0;
        if (!s.Serialize(uFlags, "") || !s.Serialize(uMask, ""))
            return false;
        m_oFilter.Set(uFlags, uMask);
    }
    // Minor 3 alone had a yes/no for the auto box; from 4 on the shape type takes its place. A
    // stored "no" leaves the type as it was.
    if (uMinor == 3)
    {
        bool bAutoBox = false;
        if (!s.Serialize(bAutoBox, ""))
            return false;
        if (bAutoBox)
            m_eShapeType = qSPhysCpntShapeType::AutoBox;
    }
    if (uMinor >= 4)
    {
        // The bare 32-bit value, whatever it is: past 5 it behaves as the auto box.
        unsigned int uType = m_eShapeType;
        if (!s.Serialize(uType, ""))
            return false;
        m_eShapeType = static_cast<qSPhysCpntShapeType::EType>(uType);
    }
    if (uMinor >= 7 && (!s.Serialize(m_fCylinderRadius, "") || !s.Serialize(m_fCylinderHalfHeight, "")))
        return false;
    if (uMinor >= 8 && !m_vManualBoxHalfExtent.Serialize(s, ""))
        return false;
    if (uMinor >= 9 && !m_vManualBoxOffset.Serialize(s, ""))
        return false;
    // The check below concerns values that have just been read, so saving ends here.
    if (bSaving)
        return true;
    // Sizes from data reach a back end: a non-finite one is refused here.
    for (float f : {m_fCylinderRadius, m_fCylinderHalfHeight, m_vManualBoxHalfExtent.m_fX, m_vManualBoxHalfExtent.m_fY,
                    m_vManualBoxHalfExtent.m_fZ, m_vManualBoxOffset.m_fX, m_vManualBoxOffset.m_fY, m_vManualBoxOffset.m_fZ})
        if (!std::isfinite(f))
            return false;
    return true;
}

// Older data names qCGoComponent as the parent, where the class now has qITransformedGoCpt in
// between. Accepting that gap lets such data load, and Serialize then skips the part that was not
// stored.
bool qCGoCptStaticShapeList::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qITransformedGoCpt::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    return a_roInfo.HandleNewIntermediateClass(qCGoComponent::ClassName(), qITransformedGoCpt::ClassName(), 1, 0);
}

// Reduces the stored type to the four kinds that have code behind them. The auto sphere, the auto
// cylinder and unknown numbers from data, such as 9, all end as the auto box, so the switches in
// this class need no case for them.
qSPhysCpntShapeType::EType qCGoCptStaticShapeList::GetEffectiveType() const
{
    switch (m_eShapeType)
    {
    case qSPhysCpntShapeType::AutoSharedShapeList:
    case qSPhysCpntShapeType::ManualBox:
    case qSPhysCpntShapeType::ManualCylinder:
        return m_eShapeType;
    default:
        return qSPhysCpntShapeType::AutoBox;
    }
}

// Null when no body was made: no world, no mesh, an empty box or an inactive start. Callers have
// to test for it.
qIRigidObject* qCGoCptStaticShapeList::GetCurrentObject() const
{
    switch (GetEffectiveType())
    {
    case qSPhysCpntShapeType::AutoBox:
        return m_pAutoBox;
    case qSPhysCpntShapeType::AutoSharedShapeList:
        return m_pSharedList;
    default:
        // The manual box and the manual cylinder share one pointer, since a component has one of
        // them at most.
        return m_pManual;
    }
}

// Builds the placement from the owner, with the rotation in the first three rows and the position
// in row 3. The flag picks the current placement or the initial one; without an owner the result
// starts from the identity.
qCMatrix4 qCGoCptStaticShapeList::_OwnerMatrix(bool a_bCurrent) const
{
    qCMatrix4 m = qCMatrix4::Identity;
    if (qCGameObject const* const pOwner = GetOwnerGo())
    {
        m.SetOrientation(a_bCurrent ? pOwner->GetRot() : pOwner->GetInitialRot());
        m.SetRow(3, a_bCurrent ? pOwner->GetPos() : pOwner->GetInitialPos());
    }
    if (GetEffectiveType() == qSPhysCpntShapeType::ManualBox)
        m.LocalTranslate(m_vManualBoxOffset);
    return m;
}

void qCGoCptStaticShapeList::OnGameRegister()
{
    qITransformedGoCpt::OnGameRegister();
    m_bActive = m_bInitiallyActive;
    // An inactive start requests no mesh and makes no body.
    if (!m_bActive)
        return;
    _CreateObject();
    if (GetFollowGoTransform())
    {
        // At registration the owner's initial placement counts. Creation has already placed the
        // body at the old m_mCurrent, so it is moved here.
        m_mCurrent = _OwnerMatrix(false);
        _ApplyTransform(m_mCurrent);
    }
}

void qCGoCptStaticShapeList::OnGameUnregister()
{
    _DestroyObject();
    // The next registration makes a new, unscaled body, and the remembered scale has to agree with
    // that.
    m_vScale = qCVec3(1.0f, 1.0f, 1.0f);
    qITransformedGoCpt::OnGameUnregister();
}

void qCGoCptStaticShapeList::_CreateSharedList(qIPhysicWorld& a_roWorld)
{
    // Needs m_pMesh to be set, as the list is built on its installed handle. Creation and reload
    // both come through here.
    m_pSharedList = a_roWorld.CreateStaticSharedShapeList(m_oFilter, m_pMesh->GetInstalledHandle(), nullptr);
}

// Makes the body for the effective type, ties it to the owner and puts it at m_mCurrent. A case
// that cannot make one leaves pObject null, and the function then ends without a body.
void qCGoCptStaticShapeList::_CreateObject()
{
    // No world: the component stays inert, the mesh is not even asked for.
    qIPhysicWorld* const pWorld = qGetPhysicWorld(GetScene());
    if (!pWorld)
        return;
    qIRigidObject* pObject = nullptr;
    switch (GetEffectiveType())
    {
    case qSPhysCpntShapeType::AutoSharedShapeList:
        if (m_rrCollisionMesh.IsEmpty())
            break;
        // The mesh is kept in m_pMesh because the list depends on it for as long as it lives; the
        // auto box below needs the mesh just for a moment.
        m_pMesh = qCCollisionMesh::Request(m_rrCollisionMesh, qCRscRequest(qCRscRequest::c_uInstall));
        if (!m_pMesh.Get())
            break;
        // A default in place of the real mesh still gives a body, but GameCheck uses this flag to
        // report the missing file.
        m_bMeshMissing = m_pMesh->m_bDefaultLoaded;
        _CreateSharedList(*pWorld);
        // From here on the list is dropped and rebuilt as the mesh unloads and reloads;
        // _DestroyObject takes the subscription back.
        m_pMesh->m_oEventSignal.Add(this, &qCGoCptStaticShapeList::_OnMeshEvent);
        pObject = m_pSharedList;
        break;
    case qSPhysCpntShapeType::ManualBox:
        m_pManual = pObject = pWorld->CreateStaticBox(m_oFilter, m_vManualBoxHalfExtent, nullptr);
        // A new body has no scale yet. A stale value here would make _ApplyScale take an equal
        // scale as already applied and skip it.
        m_vScale = qCVec3(1.0f, 1.0f, 1.0f);
        break;
    case qSPhysCpntShapeType::ManualCylinder:
        m_pManual = pObject = pWorld->CreateStaticCylinder(m_oFilter, nullptr, m_fCylinderRadius, m_fCylinderHalfHeight);
        m_vScale = qCVec3(1.0f, 1.0f, 1.0f);
        break;
    default:
    {
        qCTResourcePtr<qCCollisionMesh> pMesh = qCCollisionMesh::Request(m_rrCollisionMesh, qCRscRequest(4));
        // Cleared first, so that a mesh that cannot be had does not leave the bounds of an earlier
        // one.
        m_oBounds = qCBox3();
        if (pMesh.Get())
        {
            m_bMeshMissing = pMesh->m_bDefaultLoaded;
            pMesh->ComputeBounding(m_oBounds);
        }
        qCVec3 const& a = m_oBounds.m_v3Min;
        qCVec3 const& b = m_oBounds.m_v3Max;
        // All three sides must have some length: a flat mesh with y from 0 to 0 gets no box.
        // Bounds from -1 to 3 in x give a half extent of 2, and their centre at 1 is added later
        // by _ApplyTransform.
        if (a.m_fX < b.m_fX && a.m_fY < b.m_fY && a.m_fZ < b.m_fZ)
            m_pAutoBox = pWorld->CreateStaticBox(m_oFilter, m_oBounds.GetExtent() * 0.5f, nullptr);
        pObject = m_pAutoBox;
        m_vScale = qCVec3(1.0f, 1.0f, 1.0f);
        break;
    }
    }
    if (!pObject)
        return;
    pObject->m_oUserPtr = qCTypedPtr(GetOwnerGo(), qCTRegisterClass<qCGameObject>::MetaClass());
    _ApplyTransform(m_mCurrent);
}

// Removes whatever body exists and forgets the pointers, so a second call does nothing. That
// matters because unregistration and the destructor both call it.
void qCGoCptStaticShapeList::_DestroyObject()
{
    // The list goes before the mesh is released, since it was built on the mesh's handle.
    if (m_pSharedList)
    {
        m_pSharedList->GetWorld()->DestroyStaticSharedShapeList(m_pSharedList);
        m_pSharedList = nullptr;
    }
    if (m_pMesh.Get())
    {
        // The subscription is found by an equal call, built from the same object and method as the
        // one added.
        m_pMesh->m_oEventSignal.Remove(qCTCall1<qCRscEvent&>(this, &qCGoCptStaticShapeList::_OnMeshEvent));
        m_pMesh._Set(nullptr);
    }
    if (m_pManual)
    {
        // The world is taken from the body before the body is destroyed, so this works without
        // asking the scene.
        qIPhysicWorld* const pWorld = m_pManual->GetWorld();
        // The body's own class decides between cylinder and box, because m_eShapeType may have
        // changed since it was made.
        if (m_pManual->GetMetaClass()->IsKindOf(*qCTRegisterClass<qIStaticCylinder>::MetaClass()))
            pWorld->DestroyStaticCylinder(static_cast<qIStaticCylinder*>(m_pManual));
        else
            pWorld->DestroyStaticBox(static_cast<qIStaticBox*>(m_pManual));
        m_pManual = nullptr;
    }
    if (m_pAutoBox)
    {
        m_pAutoBox->GetWorld()->DestroyStaticBox(m_pAutoBox);
        m_pAutoBox = nullptr;
    }
    // The attach point held a plain pointer to the body and must not keep it once the body is
    // gone.
    m_oAttachPoint.m_pPhysicObject = nullptr;
}

// Keeps the shared list in step with its mesh: it goes when the mesh unloads and comes back once
// the mesh has been reloaded.
void qCGoCptStaticShapeList::_OnMeshEvent(qCRscEvent& a_roEvent)
{
    if (a_roEvent.m_uKind == qCRscEvent::Reloaded)
    {
        qIPhysicWorld* const pWorld = qGetPhysicWorld(GetScene());
        // A list that still exists must not be made twice, and an inactive component, a missing
        // world or a missing mesh leaves nothing to build.
        if (!m_bActive || m_pSharedList || !pWorld || !m_pMesh.Get())
            return;
        _CreateSharedList(*pWorld);
        // A new list knows nothing of the old one, so owner, placement and attach point are all
        // set again.
        m_pSharedList->m_oUserPtr = qCTypedPtr(GetOwnerGo(), qCTRegisterClass<qCGameObject>::MetaClass());
        m_pSharedList->SetTransform(m_mCurrent);
        if (m_bContactFollowMovement)
            m_oAttachPoint.m_pPhysicObject = m_pSharedList;
    }
    else if (a_roEvent.m_uKind == qCRscEvent::Unloading && m_pSharedList)
    {
        m_pSharedList->GetWorld()->DestroyStaticSharedShapeList(m_pSharedList);
        m_pSharedList = nullptr;
        m_oAttachPoint.m_pPhysicObject = nullptr;
    }
}

// Splits a matrix into a placement without scale and a scale taken from the lengths of its first
// three rows. A first row of (2, 0, 0) beside two unit rows gives a scale of (2, 1, 1) and unit
// rows throughout.
void qCGoCptStaticShapeList::SetTransform(qCMatrix4 const& a_m)
{
    float afLength[3];
    bool bScaled = false;
    for (unsigned int u = 0; u < 3; ++u)
    {
        qCVec3 const v = a_m.GetRow(u);
        afLength[u] = std::sqrt(v.m_fX * v.m_fX + v.m_fY * v.m_fY + v.m_fZ * v.m_fZ);
        bScaled |= afLength[u] != 1.0f;
    }
    qCMatrix4 mUnscaled = a_m;
    // A matrix whose rows are exactly of length 1 passes through untouched, without rounding. The
    // floor of 1e-7 keeps a zero row at zero where a division by its length would fail.
    if (bScaled)
        for (unsigned int u = 0; u < 3; ++u)
            mUnscaled.SetRow(u, a_m.GetRow(u) * (1.0f / std::max(afLength[u], 1e-7f)));
    m_mCurrent = a_m;
    if (GetEffectiveType() == qSPhysCpntShapeType::ManualBox)
        m_mCurrent.LocalTranslate(m_vManualBoxOffset);
    _ApplyTransform(mUnscaled);
    // Scale comes after placement because for an auto box it corrects the position the body has
    // just been given.
    _ApplyScale(qCVec3(afLength[0], afLength[1], afLength[2]));
}

// Replaces the position and keeps the rotation already in m_mCurrent; a manual box then gets its
// offset added along those axes.
void qCGoCptStaticShapeList::SetTranslation(qCVec3 const& a_v)
{
    m_mCurrent.SetRow(3, a_v);
    if (GetEffectiveType() == qSPhysCpntShapeType::ManualBox)
        m_mCurrent.LocalTranslate(m_vManualBoxOffset);
    if (m_pSharedList)
        m_pSharedList->SetPosition(m_mCurrent.GetTranslation());
    else
        _ApplyTransform(m_mCurrent);
}

// The arguments are not needed: the placement is read afresh from the owner, the current one while
// the scene runs and the initial one before that.
void qCGoCptStaticShapeList::GoTransformChanged(unsigned int, bool)
{
    qCGameObject const* const pOwner = GetOwnerGo();
    bool const bInPlay = pOwner && pOwner->GetScene() && pOwner->GetScene()->IsStarted();
    m_mCurrent = _OwnerMatrix(bInPlay);
    _ApplyTransform(m_mCurrent);
}

// A repeated value returns early, so the body hears of real changes alone. Switching off keeps the
// body and its placement.
void qCGoCptStaticShapeList::SetActive(bool a_bActive)
{
    if (a_bActive == m_bActive)
        return;
    m_bActive = a_bActive;
    if (qIRigidObject* const p = GetCurrentObject())
        p->Activate(a_bActive);
}

void qCGoCptStaticShapeList::SetContactFollowMovement(bool a_b)
{
    m_bContactFollowMovement = a_b;
    // Switching off leaves the attach point as it is; _ApplyTransform looks at the flag and no
    // longer uses it.
    if (!a_b)
        return;
    m_oAttachPoint.m_pPhysicObject = GetCurrentObject();
    m_oAttachPoint.m_pContext = nullptr;
    // The search compares classes, which makes the cast valid. Without a scene the context stays
    // null.
    if (qCGameScene const* const pScene = GetScene())
        m_oAttachPoint.m_pContext = static_cast<qCPlatformingSceneContext*>(pScene->FindSceneContext(
            [](qIGameSceneContext const& a_ro) {
                return a_ro.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCPlatformingSceneContext>::MetaClass());
            }));
}

// Places the body and, when contacts follow, turns the distance moved into a velocity for the
// attach point.
void qCGoCptStaticShapeList::_ApplyTransform(qCMatrix4 const& a_m)
{
    qIRigidObject* const pObject = GetCurrentObject();
    if (!pObject)
        return;
    qCMatrix4 mOld;
    // The old placement has to be read before SetTransform replaces it, or the distance below
    // would come out as zero.
    pObject->GetTransform(mOld);
    qCMatrix4 mPlaced = a_m;
    // The box is centred on its own origin, while the mesh bounds may not be. With a centre of (0,
    // 1, 0) and a scale of (1, 2, 1) the body sits 2 units up the local y axis.
    if (GetEffectiveType() == qSPhysCpntShapeType::AutoBox)
        mPlaced.SetRow(3, a_m.GetTranslation() + a_m.TransformVector(m_oBounds.GetCenter() * m_vScale));
    qCVec3 const vDelta = mPlaced.GetTranslation() - mOld.GetTranslation();
    pObject->SetTransform(mPlaced);
    if (!m_bContactFollowMovement)
        return;
    m_oAttachPoint.CheckAttach();
    // A frame of no time carries nothing: the move would be a division by zero.
    float const fFrame = GetScene() ? GetScene()->GetTime().m_fDelta : 0.0f;
    // A move of 0.1 m in a frame of 0.02 s is passed on as 5 m/s.
    if (fFrame > 0.0f)
        m_oAttachPoint.Move(vDelta * (1.0f / fFrame));
}

// Gives the body an absolute scale, and remembers it even without a body.
void qCGoCptStaticShapeList::_ApplyScale(qCVec3 const& a_v)
{
    if (a_v == m_vScale)
        return;
    qIRigidObject* const pObject = GetCurrentObject();
    if (pObject && GetEffectiveType() == qSPhysCpntShapeType::AutoBox)
    {
        qCMatrix4 m;
        pObject->GetTransform(m);
        // _ApplyTransform placed the centre with the old scale, so the difference is added here.
        // With a centre of (1, 0, 0) and a scale going from 1 to 2, the body stood at +1 and moves
        // on to +2.
        m.SetRow(3, m.GetTranslation() + m.TransformVector((a_v - m_vScale) * m_oBounds.GetCenter()));
        pObject->SetTransform(m);
    }
    m_vScale = a_v;
    if (pObject)
        pObject->SetScale(a_v);
}

// Leaves the caller's box untouched when there is nothing to measure. The mesh held by the
// component comes first, then one the reference has already loaded; an auto box answers with its
// stored bounds once its body exists.
void qCGoCptStaticShapeList::ComputeBounding(qCBox3& a_roBox) const
{
    if (GetEffectiveType() != qSPhysCpntShapeType::AutoBox)
    {
        if (m_pMesh.Get())
            m_pMesh->ComputeBounding(a_roBox);
        else if (qCCollisionMesh const* const p = m_rrCollisionMesh.GetResource())
            p->ComputeBounding(a_roBox);
    }
    else if (m_pAutoBox)
    {
        a_roBox = m_oBounds;
    }
}

void qCGoCptStaticShapeList::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qITransformedGoCpt::GameCheck(a_eType, a_roReport);
    // Reports in the check before the start, and then just for a reference that names a mesh and
    // got the default in its place.
    if (a_eType != qSGameCheck::PreStart || m_rrCollisionMesh.IsEmpty() || !m_bMeshMissing)
        return;
    qCTString<char> s;
    s.Print("Collision %s not found", m_rrCollisionMesh.m_sStreamId.m_sz);
    a_roReport.AddEntry(qSGameReportLevel::Error, s, 0, GetOwnerGo());
}

void qCGoCptStaticShapeList::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    if (!a_roInfo.HasFlag(qIPhysicSceneContext::c_iDebugDrawFlag))
        return;
    // The colour comes from the filter's flags, so bodies with the same flags look alike.
    qCColor c = qCPhysicFilter::GetMgr().ComputeColor(m_oFilter.m_uFlags);
    bool const bNoSwitch = !a_roInfo.m_bEmphasis && !a_roInfo.m_bSecondaryEmphasis && !a_roInfo.m_bAlternateMode;
    // Grey means inactive, but by two measures: the alternate mode shows the present state, the
    // plain view the state the component will start with.
    if ((a_roInfo.m_bAlternateMode && !m_bActive) || (bNoSwitch && !m_bInitiallyActive))
        c = qColors::Disable;
    qCImDrawOpt oOpt(c);
    switch (GetEffectiveType())
    {
    case qSPhysCpntShapeType::ManualBox:
        a_roRenderer.DrawOBox(m_vManualBoxHalfExtent * -1.0f, m_vManualBoxHalfExtent, m_mCurrent, oOpt);
        break;
    case qSPhysCpntShapeType::ManualCylinder:
    {
        qCCylinder oCylinder;
        oCylinder.m_fRadius = m_fCylinderRadius;
        oCylinder.m_fTop = m_fCylinderHalfHeight;
        // The cylinder reaches as far below its centre as above it, so a half height of 1 draws 2
        // units in all.
        oCylinder.m_fBottom = -m_fCylinderHalfHeight;
        a_roRenderer.DrawCylinder(oCylinder, m_mCurrent, oOpt);
        break;
    }
    default:
        // Serves the shared list and the auto box. A loaded mesh is drawn shape by shape; the
        // plain box is the fallback when no mesh is at hand.
        if (qCCollisionMesh const* const p = m_pMesh.Get() ? m_pMesh.Get() : m_rrCollisionMesh.GetResource())
            for (qI3dShape const* pShape = p->m_oShapes.GetFirst(); !qC3dShapeList::IsEnd(pShape); pShape = pShape->GetNext())
                pShape->Draw3dInfo(m_mCurrent, a_roRenderer, a_roInfo);
        else if (m_pAutoBox)
            a_roRenderer.DrawOBox(m_oBounds, m_mCurrent, oOpt);
        break;
    }
}
