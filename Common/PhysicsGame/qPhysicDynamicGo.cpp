// The dynamic box and the terrain: registrations, stored forms, the bodies'
// life, and the terrain's world box and height sampling.
#include "Common/PhysicsGame/qPhysicDynamicGo.h"

#include <cmath>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/PhysicsGame/qPhysicStaticGo.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Serialization/qSerializer.h"

// Provides a dynamic box that takes its position and rotation from its body, and a terrain whose
// grid of heights becomes a physical surface. Both make their body at registration and give it
// back at unregistration or destruction; without a physics world they go on without one. Terrain
// heights are either loaded or sampled by casting along Y onto a source object's meshes, over an
// area given by the world box. That box is the local box moved by the owner's position, and has to
// be current before sampling.
qIMPLEMENT_CLASS(qCPhysicDynamicBoxGo);
qIMPLEMENT_CLASS(qCPhysicTerrainGoCpt);
qIMPLEMENT_CLASS(qCPhysicTerrainGo);

namespace
{
// One NaN or infinite coordinate is enough to fail the whole vector.
bool IsFiniteVec(qCVec3 const& a_v)
{
    return std::isfinite(a_v.m_fX) && std::isfinite(a_v.m_fY) && std::isfinite(a_v.m_fZ);
}

bool IsFiniteBox(qCBox3 const& a_o) { return IsFiniteVec(a_o.m_v3Min) && IsFiniteVec(a_o.m_v3Max); }
} // namespace

// ------------------------------------------------------------- dynamic box

void qCPhysicDynamicBoxGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Dynamic box"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Physics());
    a_roMetaClass.SetIcon("Editor/Icon/icon_colmesh.png"_qs);
    qCPhysicDynamicBoxGo const o;
    qTRegisterAttribute<qCVec3>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_v3HalfExtent"_qs,
                                qPhysicsGameOffset(o, o.m_v3HalfExtent))
        .SetUnit(qCUnit::M);
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bActiveOnStart"_qs,
                              qPhysicsGameOffset(o, o.m_bActiveOnStart));
    qTRegisterAttribute<float>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_fWeight"_qs,
                               qPhysicsGameOffset(o, o.m_fWeight))
        .SetUnit(qCUnit::Kg);
    qRegisterPhysicCollisionMethods<qCPhysicDynamicBoxGo>(a_roMetaClass, 48613301);
}

// Covers a box destroyed while still registered. After unregistration the pointer is null and
// _Destroy returns at once.
qCPhysicDynamicBoxGo::~qCPhysicDynamicBoxGo() { _Destroy(); }

bool qCPhysicDynamicBoxGo::Serialize(qISerializer& s)
{
    if (!qCMatrixGo::Serialize(s) || !m_v3HalfExtent.Serialize(s, "") || !s.Serialize(m_bActiveOnStart, "") ||
        !s.Serialize(m_fWeight, ""))
        return false;
    // A save skips the finite test. On load the members are already assigned when it fails.
    return s.IsSaving() || (IsFiniteVec(m_v3HalfExtent) && std::isfinite(m_fWeight));
}

void qCPhysicDynamicBoxGo::_Create()
{
    // Without a world the pointer stays null, and position, rotation and box are answered from the
    // initial transform.
    qIPhysicWorld* const pWorld = qGetPhysicWorld(GetScene());
    if (!pWorld)
        return;
    // The pointer is overwritten without a look at the old one, so a caller must have let any
    // earlier body go, as SetHalfExtent does.
    m_pObject = pWorld->CreateDynamicBox(qCPhysicFilter::DefaultDynamic, m_v3HalfExtent, m_fWeight);
    m_pObject->SetTransform(m_m4Initial);
}

void qCPhysicDynamicBoxGo::_Destroy()
{
    if (!m_pObject)
        return;
    // The body names its own world, so this works even when the box can no longer reach a scene.
    m_pObject->GetWorld()->DestroyDynamicBox(m_pObject);
    m_pObject = nullptr;
}

void qCPhysicDynamicBoxGo::OnGameRegister()
{
    qCMatrixGo::OnGameRegister();
    _Create();
}

void qCPhysicDynamicBoxGo::OnGameUnregister()
{
    qCMatrixGo::OnGameUnregister();
    _Destroy();
}

void qCPhysicDynamicBoxGo::GameStart()
{
    qCMatrixGo::GameStart();
    // The body has existed since registration; whether it starts out active is settled here.
    SetColActive(m_bActiveOnStart);
}

void qCPhysicDynamicBoxGo::SetInitialPos(qCVec3 const& a_v)
{
    // The base call comes first, so the body gets the matrix after the change. The whole initial
    // matrix is sent, so a body that has moved or turned also returns to its initial rotation.
    qCMatrixGo::SetInitialPos(a_v);
    if (m_pObject)
        m_pObject->SetTransform(m_m4Initial);
}

void qCPhysicDynamicBoxGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCMatrixGo::SetInitialRot(a_q);
    if (m_pObject)
        m_pObject->SetTransform(m_m4Initial);
}

qCVec3 qCPhysicDynamicBoxGo::GetPos() const
{
    if (!m_pObject)
        return GetInitialPos();
    // The member is written from a const method and only follows the living body. Once the body is
    // gone the answer is the initial position, not this last one.
    m_vLastPos = m_pObject->GetPosition();
    return m_vLastPos;
}

qCQuaternion qCPhysicDynamicBoxGo::GetRot() const
{
    if (!m_pObject)
        return GetInitialRot();
    qCMatrix4 m;
    m_pObject->GetTransform(m);
    m_qLastRot.SetFromMatrix(m);
    return m_qLastRot;
}

void qCPhysicDynamicBoxGo::SetHalfExtent(qCVec3 const& a_v)
{
    m_v3HalfExtent = a_v;
    if (!m_pObject)
        return;
    // Read before the body is destroyed, because the state lives in the body. The replacement
    // starts at the initial transform, not where the old body had got to.
    bool const bActive = m_pObject->m_bActive;
    _Destroy();
    _Create();
    SetColActive(bActive);
}

void qCPhysicDynamicBoxGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    // The initial matrix is only a fallback; a living body overwrites it. A half extent of (0.5,
    // 1, 2) gives a box of 1 × 2 × 4 around its centre.
    qCMatrix4 m = m_m4Initial;
    if (m_pObject)
        m_pObject->GetTransform(m);
    a_roBox = qCOBox3(m, qCBox3(m_v3HalfExtent * -1.0f, m_v3HalfExtent));
}

void qCPhysicDynamicBoxGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCMatrixGo::DebugDraw(a_roRenderer, a_roInfo);
    qCBox3 const oBox(m_v3HalfExtent * -1.0f, m_v3HalfExtent);
    // The body's own transform is drawn only in a started scene, white when active and gray when
    // not. Otherwise the initial placement is drawn in blue.
    if (m_pObject && GetScene() && GetScene()->IsStarted())
    {
        qCMatrix4 m;
        m_pObject->GetTransform(m);
        a_roRenderer.DrawOBox(oBox, m, qCImDrawOpt(m_pObject->m_bActive ? qColors::White : qColors::Gray));
    }
    else
    {
        a_roRenderer.DrawOBox(oBox, m_m4Initial, qCImDrawOpt(qColors::Blue));
    }
}

// -------------------------------------------------------- terrain component

void qCPhysicTerrainGoCpt::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Terrain Col component"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
}

qCPhysicTerrainGoCpt::qCPhysicTerrainGoCpt() : m_oSource(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

qCPhysicTerrainGoCpt::~qCPhysicTerrainGoCpt() { DestroyTerrain(); }

bool qCPhysicTerrainGoCpt::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    // The 4 repeats the minor set in StaticConstructor, and the two have to be raised together.
    unsigned int const uMinor = bSaving ? 4 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qITransformedGoCpt::Serialize(s) || !m_oWorldBox.Serialize(s, "") || !m_oSource.Serialize(s, "") ||
        !m_vCellSize.Serialize(s, ""))
        return false;
    if (bSaving || uMinor >= 2)
    {
        // Local copies let saving and loading share one path; on load the grid is not touched
        // until the three numbers have been checked.
        unsigned int uRowLength = m_vHeights.m_uRowLength, uRows = m_vHeights.m_uRowsCount;
        unsigned int uCount = m_vHeights.m_vElements.GetLength();
        if (!s.Serialize(uRowLength, "RowLength") || !s.Serialize(uRows, "RowsCount") || !s.Serialize(uCount, "Values"))
            return false;
        // The product is taken in 64 bits: 65536 × 65536 would wrap to 0 in 32 bits and match a
        // count of 0. The test precedes SetLength, so a false count cannot ask for a huge
        // allocation.
        if (!bSaving)
        {
            // The values must fill the rows exactly, and fit in what is left.
            if (uint64_t(uRowLength) * uRows != uCount || uCount > s.GetRemainingInput())
                return false;
            m_vHeights.m_vElements.SetLength(uCount, true);
            m_vHeights.m_uRowLength = uRowLength;
            m_vHeights.m_uRowsCount = uRows;
        }
        for (unsigned int u = 0; u < uCount; ++u)
            if (!s.Serialize(m_vHeights.m_vElements[u], ""))
                return false;
    }
    // Data below minor 3 has no filter, and the member keeps the one it had.
    if ((bSaving || uMinor >= 3) && !m_oFilter.Serialize(s, ""))
        return false;
    if (bSaving || uMinor >= 4)
    {
        if (!m_oLocalBox.Serialize(s, ""))
            return false;
    }
    else
    {
        // Older data has no local box, so it is worked back from the world box, the reverse of
        // ComputeWorldBox. A world minimum of 11 with the owner at 10 gives a local 1.
        qCVec3 const vOwner = GetOwnerGo() ? GetOwnerGo()->GetPos() : qCVec3(0.0f, 0.0f, 0.0f);
        m_oLocalBox = qCBox3(m_oWorldBox.m_v3Min - vOwner, m_oWorldBox.m_v3Max - vOwner);
    }
    if (bSaving)
        return true;
    for (float f : m_vHeights.m_vElements)
        if (!std::isfinite(f))
            return false;
    // A zero or negative cell size still loads; HasUsableHeights then keeps a terrain from being
    // made of it.
    return IsFiniteBox(m_oWorldBox) && IsFiniteBox(m_oLocalBox) && std::isfinite(m_vCellSize.m_fX) &&
           std::isfinite(m_vCellSize.m_fY);
}

bool qCPhysicTerrainGoCpt::HasUsableHeights() const
{
    // The count must equal row length times rows, 12 for 4 × 3. DebugDraw relies on this to index
    // the heights without a further bounds test.
    unsigned int const uCount = m_vHeights.m_vElements.GetLength();
    return uCount > 0 && uint64_t(m_vHeights.m_uRowLength) * m_vHeights.m_uRowsCount == uCount &&
           std::isfinite(m_vCellSize.m_fX) && std::isfinite(m_vCellSize.m_fY) && m_vCellSize.m_fX > 0.0f &&
           m_vCellSize.m_fY > 0.0f;
}

void qCPhysicTerrainGoCpt::OnGameRegister()
{
    qITransformedGoCpt::OnGameRegister();
    // Resolving the source samples nothing: the terrain below is made from the heights already
    // held, and only RecomputeHeightMapFromGo reads the source.
    m_oSource._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    CreateTerrain();
}

void qCPhysicTerrainGoCpt::OnGameUnregister()
{
    DestroyTerrain();
    m_oSource.Unresolve();
    qITransformedGoCpt::OnGameUnregister();
}

void qCPhysicTerrainGoCpt::CreateTerrain()
{
    qIPhysicWorld* const pWorld = qGetPhysicWorld(GetScene());
    // A terrain that exists is kept as it is, so new heights take effect only after
    // DestroyTerrain.
    if (!pWorld || m_pTerrain || !HasUsableHeights())
        return;
    m_pTerrain = pWorld->CreateTerrain(m_oFilter, m_vHeights, m_vHeights.m_uRowLength, m_vHeights.m_uRowsCount,
                                       m_oWorldBox.m_v3Min.m_fY, m_oWorldBox.m_v3Max.m_fY);
    m_pTerrain->SetCellSize(m_vCellSize);
    m_pTerrain->SetPosition(m_oWorldBox.GetCenter());
}

void qCPhysicTerrainGoCpt::DestroyTerrain()
{
    if (!m_pTerrain)
        return;
    m_pTerrain->GetWorld()->DestroyTerrain(m_pTerrain);
    m_pTerrain = nullptr;
}

void qCPhysicTerrainGoCpt::ComputeWorldBox()
{
    // Only the owner's position counts; its rotation leaves the box aligned to the axes. A local
    // span of -1 to 1 with the owner at 10 becomes 9 to 11.
    qCVec3 const vOwner = GetOwnerGo() ? GetOwnerGo()->GetPos() : qCVec3(0.0f, 0.0f, 0.0f);
    m_oWorldBox = qCBox3(m_oLocalBox.m_v3Min + vOwner, m_oLocalBox.m_v3Max + vOwner);
}

void qCPhysicTerrainGoCpt::Ui_SetBox(qCBox3 const& a_oBox)
{
    m_oLocalBox = a_oBox;
    ComputeWorldBox();
}

// The arguments are not needed, since the world box is worked out afresh from the local one and
// repeated calls do not add up.
void qCPhysicTerrainGoCpt::GoTransformChanged(unsigned int, bool) { ComputeWorldBox(); }

void qCPhysicTerrainGoCpt::SampleHeights(qCTBuffer<qSTriangleMesh const*> const& a_rvMeshes, qCMatrix4 const& a_mPlacement)
{
    // Emptied before the checks, so each early return below leaves a grid that HasUsableHeights
    // refuses.
    m_vHeights.m_vElements.Clear();
    m_vHeights.m_uRowLength = 0;
    m_vHeights.m_uRowsCount = 0;
    qCVec3 const& a = m_oWorldBox.m_v3Min;
    qCVec3 const& b = m_oWorldBox.m_v3Max;
    // No rows from a bad cell or box: the terrain then has no heights.
    if (!(m_vCellSize.m_fX > 0.0f) || !(m_vCellSize.m_fY > 0.0f) || !std::isfinite(m_vCellSize.m_fX) ||
        !std::isfinite(m_vCellSize.m_fY) || !IsFiniteBox(m_oWorldBox) || !(a.m_fX <= b.m_fX) || !(a.m_fZ <= b.m_fZ))
        return;
    // The extra one counts the sample on the starting edge. A width of 10 with cells of 2.5 gives
    // 5 columns, a width of 9 gives 4 with the last at 7.5, and a width of zero still gives one.
    double const dColumns = std::floor(double(b.m_fX - a.m_fX) / m_vCellSize.m_fX) + 1.0;
    double const dRows = std::floor(double(b.m_fZ - a.m_fZ) / m_vCellSize.m_fY) + 1.0;
    // A grid beyond what one vector holds is refused rather than wrapped.
    if (dColumns * dRows > 16.0 * 1024.0 * 1024.0)
        return;
    // At most 16,777,216 samples get this far, 4096 × 4096 being the largest square, so the casts
    // and the 32-bit product stay in range.
    unsigned int const uRowLength = unsigned(dColumns), uRows = unsigned(dRows);
    m_vHeights.m_vElements.SetLength(uRowLength * uRows, true);
    m_vHeights.m_uRowLength = uRowLength;
    m_vHeights.m_uRowsCount = uRows;
    for (unsigned int j = 0; j < uRows; ++j)
        for (unsigned int i = 0; i < uRowLength; ++i)
        {
            // The second coordinate is world Z. Each point is computed from the corner rather than
            // by adding steps, so rounding errors do not build up along a row.
            qCVec2 const vXZ(a.m_fX + float(i) * m_vCellSize.m_fX, a.m_fZ + float(j) * m_vCellSize.m_fY);
            // The box floor is the lowest possible height: a point that hits nothing, or only hits
            // below the floor, keeps it. Among several meshes the highest hit wins.
            float fHeight = a.m_fY;
            for (unsigned int u = 0; u < a_rvMeshes.GetLength(); ++u)
            {
                qCVec3 vHit;
                if (a_rvMeshes[u]->RayCastY(vXZ, a_mPlacement, true, vHit, nullptr) && vHit.m_fY > fHeight)
                    fHeight = vHit.m_fY;
            }
            // Rows follow one another along Z: with 5 columns, column 2 of row 3 is element 17.
            m_vHeights.m_vElements[i + j * uRowLength] = fHeight;
        }
}

void qCPhysicTerrainGoCpt::RecomputeHeightMapFromGo()
{
    // Without a source or its geometry component the call ends before the old heights and terrain
    // are touched.
    qCGameObject* const pSource = m_oSource.Get();
    if (!pSource)
        return;
    qCGoCptGeometry* const pGeometry =
        static_cast<qCGoCptGeometry*>(pSource->TryFindFirstComponentOfClass(qCGoCptGeometry::c_uClassId, qCTStr<char>()));
    if (!pGeometry)
        return;
    // The resource is loaded on demand and asked for again below, since the load may not have
    // produced one.
    if (!pGeometry->m_rrGeometry.GetResource())
        pGeometry->m_rrGeometry.Load();
    // If nothing is collected the sampling still runs and gives a flat grid at the box floor.
    qCTVector<qSTriangleMesh const*> vpMeshes;
    if (qCGeometry const* const p = pGeometry->m_rrGeometry.GetResource())
        for (unsigned int u = 0; u < p->m_vpMeshes.GetLength(); ++u)
            if (qCMesh const* const pMesh = p->m_vpMeshes[u].Get())
                if (qCMeshBuffer const* const pBuffer = pMesh->m_pMeshBuffer.Get())
                    for (unsigned int v = 0; v < pBuffer->m_oInstances.m_vpMeshes.GetLength(); ++v)
                        vpMeshes.Add() = pBuffer->m_oInstances.m_vpMeshes[v];
    // Builds the source's world placement, scale included, because the sample points come from the
    // world box. The position row is written last, so it stands whatever SetOrientation does to
    // the matrix.
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetOrientation(pSource->GetRot(), pGeometry->m_vScale);
    m.SetRow(3, pSource->GetPos());
    SampleHeights(qCTBuffer<qSTriangleMesh const*>(vpMeshes.GetData(), vpMeshes.GetLength()), m);
    // CreateTerrain declines while a terrain exists, so the old one has to go first.
    DestroyTerrain();
    CreateTerrain();
}

void qCPhysicTerrainGoCpt::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    // The box is already in world space, hence the identity matrix.
    a_roRenderer.DrawOBox(m_oWorldBox, qCMatrix4::Identity, a_roInfo.m_oDefaultOptions);
    if (!a_roInfo.m_bEmphasis || !HasUsableHeights())
        return;
    qCImDrawOpt const oOpt(qColors::Blue);
    unsigned int const uLength = m_vHeights.m_uRowLength;
    auto const Sample = [&](unsigned int i, unsigned int j) {
        // Uses the same X and Z formula as SampleHeights, so the lines pass through the sampled
        // points.
        return qCVec3(m_oWorldBox.m_v3Min.m_fX + float(i) * m_vCellSize.m_fX, m_vHeights.m_vElements[i + j * uLength],
                      m_oWorldBox.m_v3Min.m_fZ + float(j) * m_vCellSize.m_fY);
    };
    // Adding one on the left avoids subtracting from an unsigned zero, so a grid with fewer than
    // two rows or columns draws no lines. Each cell draws two edges: 3 × 3 samples make 4 cells
    // and 8 lines.
    for (unsigned int j = 0; j + 1 < m_vHeights.m_uRowsCount; ++j)
        for (unsigned int i = 0; i + 1 < uLength; ++i)
        {
            a_roRenderer.DrawLine(Sample(i, j), Sample(i + 1, j), oOpt);
            a_roRenderer.DrawLine(Sample(i + 1, j), Sample(i + 1, j + 1), oOpt);
        }
}

// ------------------------------------------------------------ terrain object

void qCPhysicTerrainGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Terrain Col"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_colmesh.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Physics());
    qTRegisterMethod(a_roMetaClass, &qCPhysicTerrainGo::Sc_RecomputeHeightMapFromGo, 246976301,
                     "Sc_RecomputeHeightMapFromGo"_qs);
}

qCPhysicTerrainGo::qCPhysicTerrainGo()
{
    // The component is a member of this object, so the destructor must detach it again.
    AddExistingComponent(m_oTerrain, "Terrain"_qs);
    m_oTerrain.SetFollowGoTransform(true);
}

// A destructor's body runs before the members are destroyed, so the component is still alive when
// it is removed.
qCPhysicTerrainGo::~qCPhysicTerrainGo() { RemoveComponent(m_oTerrain); }

bool qCPhysicTerrainGo::Serialize(qISerializer& s)
{
    // The terrain is stored in place after the base object's data, and loading fills the embedded
    // component rather than making a new one.
    return qCPosRotGo::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oTerrain), "");
}
