// The static physical objects: registrations, stored forms, the physical
// object's life and placement, states and debug drawings.
#include "Common/PhysicsGame/qPhysicStaticGo.h"

#include <cmath>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Math/qImRenderer.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Gives four kinds of static game object their collision in the physics world. The box and extent
// objects create one physics object at registration, push their matrix into it, set its activity
// at game start and destroy it at unregistration or destruction. The shape list and collision mesh
// objects hold a shape list component instead and hand it a matrix built from position, rotation
// and scale. Setters update the base class first and then place the collision, so both stay in
// step. Loading uses the stored minor version to decide which fields are present, and the small
// state classes carry the active flag of the box and extent.
qIMPLEMENT_CLASS(qCPhysicStaticBoxGoState);
qIMPLEMENT_CLASS(qCPhysicStaticExtentGoState);
qIMPLEMENT_CLASS(qCPhysicStaticBoxGo);
qIMPLEMENT_CLASS(qCPhysicStaticExtentGo);
qIMPLEMENT_CLASS(qCPhysicStaticShapeListGo);
qIMPLEMENT_CLASS(qCStaticColMeshGO);

namespace
{
// Applied to loaded vectors: one NaN or infinite component makes the load fail. Zero and negative
// values pass.
bool StaticIsFiniteVec(qCVec3 const& a_v)
{
    return std::isfinite(a_v.m_fX) && std::isfinite(a_v.m_fY) && std::isfinite(a_v.m_fZ);
}

// The filter of data older than its own form: two bare words.
bool SerializeFilter(qISerializer& s, qCPhysicFilter& a_ro, bool a_bOwnForm)
{
    // Saving uses the filter's own form whatever a_bOwnForm says; the flag matters only when
    // loading.
    if (s.IsSaving() || a_bOwnForm)
        return a_ro.Serialize(s, "");
    // Both words are read into locals first, flags before mask, so a failed read leaves a_ro as it
    // was.
    unsigned short uFlags = 0, uMask = 0;
    if (!s.Serialize(uFlags, "") || !s.Serialize(uMask, ""))
        return false;
    a_ro.Set(uFlags, uMask);
    return true;
}

qCMatrix4 PosRotScaleMatrix(qCVec3 const& a_vPos, qCQuaternion const& a_qRot, qCVec3 const& a_vScale)
{
    // Starting from identity gives a defined value to elements that neither call below writes. Row
    // 3 is the translation row, the same one OffsetEnginePos rewrites.
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetOrientation(a_qRot, a_vScale);
    m.SetRow(3, a_vPos);
    return m;
}

// Filled with a quarter of the colour's alpha, then outlined.
void DrawFilledThenOutlined(qCImRenderer const& a_roRenderer, qCBox3 const& a_oBox, qCMatrix4 const& a_m, qCColor a_c)
{
    qCImDrawOpt oFill(a_c);
    // Only the fill's copy of the colour is faded: with an alpha of 0.8 the faces are drawn at 0.2
    // and the outline still at 0.8.
    oFill.m_cColor.m_fA *= 0.25f;
    oFill.m_bWireframe = false;
    oFill.m_bAlphaBlend = true;
    a_roRenderer.DrawOBox(a_oBox, a_m, oFill);
    qCImDrawOpt oLine(a_c);
    oLine.m_bWireframe = true;
    a_roRenderer.DrawOBox(a_oBox, a_m, oLine);
}

} // namespace


// Chooses between the disabled colour and the filter's colour. Alternate mode judges the current
// activity, a draw with no switch set judges the start setting, and emphasis without alternate
// mode shows the filter's colour in either case. For example, a box that starts inactive and is
// activated later is drawn disabled normally, but in its filter colour in alternate mode.
qCColor qPhysicStaticDebugColor(qCPhysicFilter const& a_roFilter, bool a_bActive, bool a_bActiveOnStart,
                                qCDebugDrawInfo const& a_roInfo)
{
    bool const bNoSwitch = !a_roInfo.m_bEmphasis && !a_roInfo.m_bSecondaryEmphasis && !a_roInfo.m_bAlternateMode;
    if ((a_roInfo.m_bAlternateMode && !a_bActive) || (bNoSwitch && !a_bActiveOnStart))
        return qColors::Disable;
    return qCPhysicFilter::GetMgr().ComputeColor(a_roFilter.m_uFlags);
}

// ------------------------------------------------------------------ states

void qCPhysicStaticBoxGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Static collision box state"_qs);
    // This default instance exists just so that the member's offset can be measured inside it.
    qCPhysicStaticBoxGoState const o;
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bActive"_qs, qPhysicsGameOffset(o, o.m_bActive));
}

// The base part comes first in the stream. Loading reads in the order that saving wrote, so the
// two calls cannot be swapped without breaking stored states.
bool qCPhysicStaticBoxGoState::Serialize(qISerializer& s) { return qIGoState::Serialize(s) && s.Serialize(m_bActive, ""); }

void qCPhysicStaticExtentGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Static collision extent state"_qs);
    qCPhysicStaticExtentGoState const o;
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bActive"_qs, qPhysicsGameOffset(o, o.m_bActive));
}

bool qCPhysicStaticExtentGoState::Serialize(qISerializer& s)
{
    return qIGoState::Serialize(s) && s.Serialize(m_bActive, "");
}

// --------------------------------------------------------------------- box

void qCPhysicStaticBoxGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Static collision box"_qs);
    // The minor version 3 must match the one Serialize assumes when saving. A new stored field
    // needs both raised, plus a version test on loading.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Physics());
    qRegisterPhysicCollisionMethods<qCPhysicStaticBoxGo>(a_roMetaClass, 43623301);
    a_roMetaClass.SetIcon("Editor/Icon/icon_colmesh.png"_qs);
    qCPhysicStaticBoxGo const o;
    qTRegisterAttribute<qCPhysicFilter>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_oFilter"_qs,
                                        qPhysicsGameOffset(o, o.m_oFilter));
    qTRegisterAttribute<qCVec3>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_v3HalfExtent"_qs,
                                qPhysicsGameOffset(o, o.m_v3HalfExtent))
        .SetUnit(qCUnit::M);
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bActiveOnStart"_qs,
                              qPhysicsGameOffset(o, o.m_bActiveOnStart));
}

// Covers an object destroyed while still registered. After a normal unregistration the pointer is
// already null and _Destroy returns at once.
qCPhysicStaticBoxGo::~qCPhysicStaticBoxGo() { _Destroy(); }

bool qCPhysicStaticBoxGo::Serialize(qISerializer& s)
{
    // When loading, the minor version comes from the data. Minor 1 has a two-word filter and no
    // start flag, minor 2 has the two-word filter and the flag, and minor 3 has the filter's own
    // form and the flag.
    unsigned int const uMinor = s.IsSaving() ? 3 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCMatrixGo::Serialize(s) || !m_v3HalfExtent.Serialize(s, "") || !SerializeFilter(s, m_oFilter, uMinor >= 3))
        return false;
    // Data below minor 2 has no such field, so the member keeps the value it had before loading.
    if ((s.IsSaving() || uMinor >= 2) && !s.Serialize(m_bActiveOnStart, ""))
        return false;
    // The check comes after the members are written, so a rejected load still leaves the bad
    // extent in the object.
    return s.IsSaving() || StaticIsFiniteVec(m_v3HalfExtent);
}

// Does not look for an existing physics object, so a caller must have run _Destroy first or the
// old pointer is lost. Placement and activity are also left to the caller. Without a physics world
// m_pObject is not set, which is why the other methods test it.
void qCPhysicStaticBoxGo::_Create()
{
    qIPhysicWorld* const pWorld = qGetPhysicWorld(GetScene());
    if (!pWorld)
        return;
    m_pObject = pWorld->CreateStaticBox(m_oFilter, m_v3HalfExtent, nullptr);
    // Leads from the physics object back to this game object, together with its actual class.
    m_pObject->m_oUserPtr = qCTypedPtr(this, GetMetaClass());
}

void qCPhysicStaticBoxGo::_Destroy()
{
    if (!m_pObject)
        return;
    // The world is asked from the physics object and not from the scene, so this also works from
    // the destructor without a scene lookup.
    m_pObject->GetWorld()->DestroyStaticBox(m_pObject);
    // Clearing the pointer makes a second call harmless, as when unregistration is followed by
    // destruction.
    m_pObject = nullptr;
}

void qCPhysicStaticBoxGo::_Place()
{
    // The box follows its initial matrix; it has no separate current one here, unlike the extent
    // object.
    if (m_pObject)
        m_pObject->SetTransform(m_m4Initial);
}

void qCPhysicStaticBoxGo::OnGameRegister()
{
    qCMatrixGo::OnGameRegister();
    // Creation must precede placement, because _Place does nothing while there is no physics
    // object.
    _Create();
    _Place();
}

void qCPhysicStaticBoxGo::OnGameUnregister()
{
    qCMatrixGo::OnGameUnregister();
    _Destroy();
}

void qCPhysicStaticBoxGo::GameStart()
{
    qCMatrixGo::GameStart();
    // The start flag takes effect here and not at registration, so until game start the activity
    // is whatever creation gave the object.
    SetColActive(m_bActiveOnStart);
}

void qCPhysicStaticBoxGo::SetInitialPos(qCVec3 const& a_v)
{
    // The base call goes first because _Place reads the matrix that it updates.
    qCMatrixGo::SetInitialPos(a_v);
    _Place();
}

void qCPhysicStaticBoxGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCMatrixGo::SetInitialRot(a_q);
    _Place();
}

void qCPhysicStaticBoxGo::OffsetEnginePos(qCVec3 const& a_vOffset, bool a_bUnused)
{
    qCMatrixGo::OffsetEnginePos(a_vOffset, a_bUnused);
    if (!m_pObject)
        return;
    // Shifts the transform held by the physics object instead of copying m_m4Initial again. Only
    // row 3 changes, so the orientation is kept: an object at (10, 0, 0) with an offset of (-10,
    // 0, 0) ends at the origin.
    qCMatrix4 m;
    m_pObject->GetTransform(m);
    m.SetRow(3, m.GetTranslation() + a_vOffset);
    m_pObject->SetTransform(m);
}

// The size is passed to the physics object at creation, so a new size means destroying and
// rebuilding it. While unregistered, the value is merely stored and used by the next registration.
void qCPhysicStaticBoxGo::SetHalfExtent(qCVec3 const& a_v)
{
    m_v3HalfExtent = a_v;
    if (!m_pObject)
        return;
    // Must be read before _Destroy. The rebuilt object does not inherit the old activity, so it is
    // put back at the end.
    bool const bActive = m_pObject->m_bActive;
    _Destroy();
    _Create();
    _Place();
    SetColActive(bActive);
}

void qCPhysicStaticBoxGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    // The local box is centred on the object: a half extent of (1, 2, 3) spans -1 to 1, -2 to 2
    // and -3 to 3, giving full sides of 2, 4 and 6.
    a_roBox = qCOBox3(m_m4Initial, qCBox3(m_v3HalfExtent * -1.0f, m_v3HalfExtent));
}

void qCPhysicStaticBoxGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCMatrixGo::DebugDraw(a_roRenderer, a_roInfo);
    qCColor const c = qPhysicStaticDebugColor(m_oFilter, IsColActive(), m_bActiveOnStart, a_roInfo);
    // Drawn from the stored extent and matrix, not from the physics object's own transform.
    DrawFilledThenOutlined(a_roRenderer, qCBox3(m_v3HalfExtent * -1.0f, m_v3HalfExtent), m_m4Initial, c);
}

// SaveGoState and LoadGoState cast to this type without a check, so the three must be changed
// together.
qIMetaClass const* qCPhysicStaticBoxGo::GetGoStateType() const
{
    return qCTRegisterClass<qCPhysicStaticBoxGoState>::MetaClass();
}

void qCPhysicStaticBoxGo::SaveGoState(qIGoState& a_roState) const
{
    static_cast<qCPhysicStaticBoxGoState&>(a_roState).m_bActive = IsColActive();
}

void qCPhysicStaticBoxGo::LoadGoState(qIGoState const& a_roState)
{
    SetColActive(static_cast<qCPhysicStaticBoxGoState const&>(a_roState).m_bActive);
}

// ------------------------------------------------------------------ extent

void qCPhysicStaticExtentGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Static collision extent"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Physics());
    qRegisterPhysicCollisionMethods<qCPhysicStaticExtentGo>(a_roMetaClass, 43623311);
    a_roMetaClass.SetIcon("Editor/Icon/icon_colmesh.png"_qs);
    qCPhysicStaticExtentGo const o;
    qTRegisterAttribute<qCPhysicFilter>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_oFilter"_qs,
                                        qPhysicsGameOffset(o, o.m_oFilter));
    qTRegisterAttribute<qCExtentUnion>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_oExtent"_qs,
                                       qPhysicsGameOffset(o, o.m_oExtent))
        .SetUnit(qCUnit::M);
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bCollisionActiveOnStart"_qs,
                              qPhysicsGameOffset(o, o.m_bCollisionActiveOnStart));
}

qCPhysicStaticExtentGo::~qCPhysicStaticExtentGo() { _Destroy(); }

bool qCPhysicStaticExtentGo::Serialize(qISerializer& s)
{
    // Minor 0 has a two-word filter and no start flag, minor 1 adds the flag, and minor 2 stores
    // the filter in its own form. Saving writes the minor 2 layout, matching the registered
    // version.
    unsigned int const uMinor = s.IsSaving() ? 2 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCDynMatrixGo::Serialize(s) || !m_oExtent.Serialize(s, "") || !SerializeFilter(s, m_oFilter, uMinor >= 2))
        return false;
    if ((s.IsSaving() || uMinor >= 1) && !s.Serialize(m_bCollisionActiveOnStart, ""))
        return false;
    // Every dimension is checked, including those the selected kind does not use, because
    // switching the kind later would bring them into play.
    return s.IsSaving() || (StaticIsFiniteVec(m_oExtent.m_v3BoxHalfSize) && std::isfinite(m_oExtent.m_fSphereRadius) &&
                            std::isfinite(m_oExtent.m_fCylinderRadius) && std::isfinite(m_oExtent.m_fCylinderHalfHeight));
}

// Accepts data whose class chain lacks qCDynMatrixGo between this class and qCMatrixGo. The base
// gets the first chance, and its success ends the search.
bool qCPhysicStaticExtentGo::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qCDynMatrixGo::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    return a_roInfo.HandleNewIntermediateClass(qCMatrixGo::ClassName(), qCDynMatrixGo::ClassName(), 1, 0);
}

void qCPhysicStaticExtentGo::OnGameRegister()
{
    qCDynMatrixGo::OnGameRegister();
    qIPhysicWorld* const pWorld = qGetPhysicWorld(GetScene());
    if (!pWorld)
        return;
    // The kind is remembered because m_oExtent can change while the physics object lives. If a
    // sphere's extent is then set to a cylinder, _Destroy still has to treat the object as a
    // sphere.
    m_uCreatedKind = m_oExtent.m_eKind;
    if (m_uCreatedKind == qSExtent::Sphere)
        m_pObject = pWorld->CreateStaticSphere(m_oFilter, nullptr, m_oExtent.m_fSphereRadius);
    else if (m_uCreatedKind == qSExtent::Cylinder)
        m_pObject = pWorld->CreateStaticCylinder(m_oFilter, nullptr, m_oExtent.m_fCylinderRadius,
                                                 m_oExtent.m_fCylinderHalfHeight);
    else    // a cone collides as the box of its extent's box values
        m_pObject = pWorld->CreateStaticBox(m_oFilter, m_oExtent.m_v3BoxHalfSize, nullptr);
    m_pObject->m_oUserPtr = qCTypedPtr(this, GetMetaClass());
    _Place();
}

void qCPhysicStaticExtentGo::OnGameUnregister()
{
    qCDynMatrixGo::OnGameUnregister();
    _Destroy();
}

// Picks the cast and the destroy call by the kind recorded at creation, not by the present extent.
// A wrong choice would cast the pointer to a type the object does not have.
void qCPhysicStaticExtentGo::_Destroy()
{
    if (!m_pObject)
        return;
    qIPhysicWorld* const pWorld = m_pObject->GetWorld();
    if (m_uCreatedKind == qSExtent::Sphere)
        pWorld->DestroyStaticSphere(static_cast<qIStaticSphere*>(m_pObject));
    else if (m_uCreatedKind == qSExtent::Cylinder)
        pWorld->DestroyStaticCylinder(static_cast<qIStaticCylinder*>(m_pObject));
    else
        pWorld->DestroyStaticBox(static_cast<qIStaticBox*>(m_pObject));
    m_pObject = nullptr;
}

void qCPhysicStaticExtentGo::_Place()
{
    // Uses the current matrix, so the collision follows SetPos and SetRot during the game as well
    // as the initial placement.
    if (m_pObject)
        m_pObject->SetTransform(m_m4Current);
}

void qCPhysicStaticExtentGo::GameStart()
{
    qCDynMatrixGo::GameStart();
    SetColActive(m_bCollisionActiveOnStart);
    // Placed once more so that a change the base GameStart makes to the current matrix also
    // reaches the physics object.
    _Place();
}

void qCPhysicStaticExtentGo::SetInitialPos(qCVec3 const& a_v)
{
    qCDynMatrixGo::SetInitialPos(a_v);
    // _Place pushes the current matrix, so the collision moves only as far as the base carries the
    // new initial position into it.
    _Place();
}

void qCPhysicStaticExtentGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCDynMatrixGo::SetInitialRot(a_q);
    _Place();
}

void qCPhysicStaticExtentGo::SetPos(qCVec3 const& a_v)
{
    qCDynMatrixGo::SetPos(a_v);
    _Place();
}

void qCPhysicStaticExtentGo::SetRot(qCQuaternion const& a_q)
{
    qCDynMatrixGo::SetRot(a_q);
    _Place();
}

void qCPhysicStaticExtentGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    qCBox3 oBox;
    m_oExtent.ComputeBounding(oBox);
    a_roBox = qCOBox3(m_m4Current, oBox);
}

void qCPhysicStaticExtentGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCDynMatrixGo::DebugDraw(a_roRenderer, a_roInfo);
    // The flag governs only the collision drawing; the base has already drawn its part.
    if (!a_roInfo.HasFlag(qIPhysicSceneContext::c_iDebugDrawFlag))
        return;
    qCColor const c = qPhysicStaticDebugColor(m_oFilter, IsColActive(), m_bCollisionActiveOnStart, a_roInfo);
    qCBox3 oBox;
    m_oExtent.ComputeBounding(oBox);
    // Every kind is shown by its bounding box, so a sphere or cylinder appears larger than its
    // real collision surface.
    DrawFilledThenOutlined(a_roRenderer, oBox, m_m4Current, c);
}

qIMetaClass const* qCPhysicStaticExtentGo::GetGoStateType() const
{
    return qCTRegisterClass<qCPhysicStaticExtentGoState>::MetaClass();
}

void qCPhysicStaticExtentGo::SaveGoState(qIGoState& a_roState) const
{
    static_cast<qCPhysicStaticExtentGoState&>(a_roState).m_bActive = IsColActive();
}

void qCPhysicStaticExtentGo::LoadGoState(qIGoState const& a_roState)
{
    // Applies the saved activity only; the state holds no position, so this method does not place
    // the object.
    SetColActive(static_cast<qCPhysicStaticExtentGoState const&>(a_roState).m_bActive);
}

// -------------------------------------------------------- shape list object

void qCPhysicStaticShapeListGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Static shape list"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Physics());
    qRegisterPhysicCollisionMethods<qCPhysicStaticShapeListGo>(a_roMetaClass, 43623321);
    a_roMetaClass.SetIcon("Editor/Icon/icon_colmesh.png"_qs);
}

qCPhysicStaticShapeListGo::qCPhysicStaticShapeListGo()
{
    // The component is a member of this object, so it is registered rather than allocated, and the
    // destructor has to take it out again.
    AddExistingComponent(m_oShapeList, "Shape list"_qs);
    SetGameUpdatable(false);
}

// The destructor body runs before members are destroyed, so the component is unlinked while it is
// still alive.
qCPhysicStaticShapeListGo::~qCPhysicStaticShapeListGo() { RemoveComponent(m_oShapeList); }

bool qCPhysicStaticShapeListGo::Serialize(qISerializer& s)
{
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCPosRotGo::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oShapeList), ""))
        return false;
    // Minor 0 data carries no scale, so the member keeps its earlier value, and that value still
    // goes through the finite check below.
    if ((s.IsSaving() || uMinor >= 1) && !m_vInitialScale.Serialize(s, ""))
        return false;
    return s.IsSaving() || StaticIsFiniteVec(m_vInitialScale);
}

bool qCPhysicStaticShapeListGo::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qCPosRotGo::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    // Data stored under the other class name loads as this class. The string must stay as it is
    // for such data to be recognised.
    return a_roInfo.HandleClassNameChange("qCBasicStaticShapeList"_qs, ClassName());
}

void qCPhysicStaticShapeListGo::_Place()
{
    // The scale travels inside the matrix, so a change to any of the three parts needs the whole
    // matrix sent again.
    m_oShapeList.SetTransform(PosRotScaleMatrix(m_v3InitialPos, m_qInitialRot, m_vInitialScale));
}

void qCPhysicStaticShapeListGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    _Place();
}

void qCPhysicStaticShapeListGo::SetInitialPos(qCVec3 const& a_v)
{
    qCPosRotGo::SetInitialPos(a_v);
    _Place();
}

void qCPhysicStaticShapeListGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCPosRotGo::SetInitialRot(a_q);
    _Place();
}

void qCPhysicStaticShapeListGo::SetInitialScale(qCVec3 const& a_v)
{
    // The scale is kept by this class itself, so there is no base setter to call before placing.
    m_vInitialScale = a_v;
    _Place();
}

void qCPhysicStaticShapeListGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    // Prefers the mesh the shape list already holds and falls back to the referenced resource.
    // With neither, a_roBox is left untouched, so the caller must give it a usable value
    // beforehand.
    qCCollisionMesh const* const pMesh = m_oShapeList.GetMesh() ? m_oShapeList.GetMesh()
                                                                : m_oShapeList.m_rrCollisionMesh.GetResource();
    if (!pMesh)
        return;
    qCBox3 oBox;
    pMesh->ComputeBounding(oBox);
    a_roBox = qCOBox3(PosRotScaleMatrix(GetPos(), GetRot(), m_vInitialScale), oBox);
}

void qCPhysicStaticShapeListGo::BuildShortName(qCTString<char>& a_rsOut) const
{
    // With a mesh referenced, its stream id serves as the short name; otherwise the base builds
    // one.
    if (m_oShapeList.m_rrCollisionMesh.IsEmpty())
        qCPosRotGo::BuildShortName(a_rsOut);
    else
        a_rsOut = m_oShapeList.m_rrCollisionMesh.m_sStreamId;
}

// --------------------------------------------------- collision mesh object

void qCStaticColMeshGO::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Static collision mesh"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Physics());
    a_roMetaClass.SetIcon("Editor/Icon/icon_col_geo.png"_qs);
    // The category is global and applies to the methods registered while it is set. It is restored
    // below so that later registrations do not land under "Active".
    qCTStr<char> const sSaved = g_sCurrentCategory;
    g_sCurrentCategory = "Active"_qs;
    qTRegisterMethod(a_roMetaClass, &qCStaticColMeshGO::Sc_SetColActive, 48781801, "Sc_SetColActive"_qs)
        .SetHelp("Activate the collision, while game is running"_qs);
    qTRegisterMethod(a_roMetaClass, &qCStaticColMeshGO::Sc_IsColActive, 48781802, "Sc_IsColActive"_qs)
        .SetHelp("Get whether the collision is active or not, while game is running"_qs);
    qTRegisterMethod(a_roMetaClass, &qCStaticColMeshGO::Sc_ActiveateCol, 48781803, "Sc_ActiveateCol"_qs);
    qTRegisterMethod(a_roMetaClass, &qCStaticColMeshGO::Sc_DeactiveateCol, 48781804, "Sc_DeactiveateCol"_qs);
    qTRegisterMethod(a_roMetaClass, &qCStaticColMeshGO::Sc_ToggleColActivation, 48781805, "Sc_ToggleColActivation"_qs);
    g_sCurrentCategory = sSaved;
}

qCStaticColMeshGO::qCStaticColMeshGO()
{
    AddExistingComponent(m_oShapeList, "Shape list"_qs);
    // Allows a different scale on each axis; the collision matrix likewise takes all three
    // factors.
    m_oGeometry.SetRestrictedToUniformScale(false);
}

qCStaticColMeshGO::~qCStaticColMeshGO() { RemoveComponent(m_oShapeList); }

bool qCStaticColMeshGO::Serialize(qISerializer& s)
{
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCStaticMeshGO::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oShapeList), ""))
        return false;
    if ((s.IsSaving() || uMinor >= 1) && !s.Serialize(m_bLinkCollisionToVisibility, ""))
        return false;
    // Set again after loading so that it holds whatever the base read into the geometry.
    if (!s.IsSaving())
        m_oGeometry.SetRestrictedToUniformScale(false);
    return true;
}

void qCStaticColMeshGO::_Place()
{
    // Setters that the base calls while registering would each send a transform. The flag holds
    // these back, and OnGameRegister sends one when the base has finished.
    if (!m_bRegistering)
        m_oShapeList.SetTransform(PosRotScaleMatrix(GetPos(), GetRot(), GetScale()));
}

void qCStaticColMeshGO::OnGameRegister()
{
    m_bRegistering = true;
    qCStaticMeshGO::OnGameRegister();
    m_bRegistering = false;
    _Place();
}

void qCStaticColMeshGO::SetVisible(bool a_bVisible)
{
    qCStaticMeshGO::SetVisible(a_bVisible);
    // With the link on, hiding the object deactivates its collision, and showing it activates the
    // collision even if it had been switched off separately. With the link off, visibility leaves
    // collision alone.
    if (m_bLinkCollisionToVisibility)
        m_oShapeList.SetActive(a_bVisible);
}

void qCStaticColMeshGO::SetPos(qCVec3 const& a_v)
{
    // Compared before the base call, since afterwards GetPos would already give the new position.
    // An unchanged position saves sending the transform again.
    bool const bChanged = !(a_v == GetPos());
    qCStaticMeshGO::SetPos(a_v);
    if (bChanged)
        _Place();
}

void qCStaticColMeshGO::SetRot(qCQuaternion const& a_q)
{
    qCQuaternion const q = GetRot();
    // The comparison is exact per component. A quaternion and its negation describe the same
    // rotation but count as different, which costs just one redundant placement.
    bool const bChanged = !(a_q.m_fX == q.m_fX && a_q.m_fY == q.m_fY && a_q.m_fZ == q.m_fZ && a_q.m_fW == q.m_fW);
    qCStaticMeshGO::SetRot(a_q);
    if (bChanged)
        _Place();
}

void qCStaticColMeshGO::SetInitialScale(qCVec3 const& a_v)
{
    qCStaticMeshGO::SetInitialScale(a_v);
    // Places without a change test, unlike _SetScale, so setting the same scale again resends the
    // transform.
    _Place();
}

void qCStaticColMeshGO::_SetScale(qCVec3 const& a_v)
{
    // The geometry announces its new scale back through _ScaleChanged: only
    // the outer call places the collision.
    bool const bChanged = !(a_v == GetScale());
    qCStaticMeshGO::_SetScale(a_v);
    if (bChanged)
        _Place();
}

void qCStaticColMeshGO::GetWorldOBox(qCOBox3& a_roBox) const
{
    qCBox3 const oVisual = GetGeoCpt().GetWorldBox();
    // Accepts the visual box only if it is ordered on each axis. A flat box with equal minimum and
    // maximum passes, while an inverted box or one with NaN falls through to the collision shapes.
    if (oVisual.m_v3Min.m_fX <= oVisual.m_v3Max.m_fX && oVisual.m_v3Min.m_fY <= oVisual.m_v3Max.m_fY &&
        oVisual.m_v3Min.m_fZ <= oVisual.m_v3Max.m_fZ)
    {
        // The visual box is already in world space, hence the identity matrix. The fallback box is
        // local and needs the object's own matrix.
        a_roBox = qCOBox3(qCMatrix4::Identity, oVisual);
        return;
    }
    // Starts inverted at the largest float values so that bounds can grow by minimum and maximum:
    // a first point at x = 5 makes both limits 5. If nothing is added, the box stays inverted.
    qCBox3 oBox(qCVec3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f), qCVec3(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f));
    m_oShapeList.ComputeBounding(oBox);
    a_roBox = qCOBox3(PosRotScaleMatrix(GetPos(), GetRot(), GetInitialScale()), oBox);
}

void qCStaticColMeshGO::SetColGeometryRef(qCResourceRef const& a_roRef)
{
    // The cast assigns just the untyped reference part of the typed resource member. Nothing is
    // placed or rebuilt here.
    static_cast<qCResourceRef&>(m_oShapeList.m_rrCollisionMesh) = a_roRef;
}
