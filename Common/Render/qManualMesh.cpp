// The manual mesh's resources and life cycle, and its three settings records.
#include "Common/Render/qManualMesh.h"

#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Serialization/qValueSerialization.h"

// Registers the mesh class with its three settings records, and runs a manual mesh's resources
// from Init to Destroy. Init links buffer to mesh, mesh to geometry, geometry to object and object
// to node, leaving the node hidden until Show. Shape code writes vertices between _Begin and _End,
// which hold the buffer's lock, and _End hands over to GeometryChange so the boxes follow a
// visible shape. A hidden shape gets its boxes from the next Show instead.
qIMPLEMENT_CLASS(qCArcMeshWithBorderSettings);
qIMPLEMENT_CLASS(qCFlatCircleMeshSettings);
qIMPLEMENT_CLASS(qCWidthColorMeshSettings);
qIMPLEMENT_CLASS(qCManualMesh);

namespace qManualMeshSettingsLocal
{
// Registers one member as an attribute. V is deduced from the member pointer, so the attribute's
// type follows the field's declaration without being named twice.
template <class V, class C>
void AddAttribute(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName, V C::*a_pMember,
                  char const* a_szLabel, bool a_bRatio = false)
{
    // A real object is needed to measure the member's offset, so C must be default-constructible.
    // Both addresses are taken as char pointers, which makes the difference a count of bytes from
    // the start of the object, base class included.
    C const o;
    unsigned long const uOffset =
        static_cast<unsigned long>(reinterpret_cast<char const*>(&(o.*a_pMember)) - reinterpret_cast<char const*>(&o));
    qIMetaAttribute& r = qTRegisterAttribute<V>(a_roMetaClass, a_uId, qCTStr<char>(a_szName, true, true), uOffset);
    r.SetLabel(qCTStr<char>(a_szLabel, true, true));
    if (a_bRatio)
        r.SetUnit(qCUnit::Ratio);
}
} // namespace qManualMeshSettingsLocal

void qCArcMeshWithBorderSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qManualMeshSettingsLocal;
    using C = qCArcMeshWithBorderSettings;
    a_roMetaClass.SetLabel("ArcMeshWithBorder Settings"_qs);
    AddAttribute(a_roMetaClass, 239194201, "m_fArcWidth", &C::m_fArcWidth, "Arc Width");
    AddAttribute(a_roMetaClass, 239194202, "m_fArcVLength", &C::m_fArcVLength, "Arc V Ration", true);
    AddAttribute(a_roMetaClass, 239194203, "m_fBorderWidth", &C::m_fBorderWidth, "Border Width");
    AddAttribute(a_roMetaClass, 239194204, "m_fBorderULength", &C::m_fBorderULength, "Border U Ratio", true);
    AddAttribute(a_roMetaClass, 239194205, "m_uCircleDivCount", &C::m_uCircleDivCount, "Circle Div Count");
    AddAttribute(a_roMetaClass, 239194206, "m_Color", &C::m_Color, "Color");
}

// The && chain stops at the first field that fails, leaving the later ones untouched. Reading and
// writing share this order, so moving a field changes the stored layout.
bool qCArcMeshWithBorderSettings::Serialize(qISerializer& s)
{
    return s.Serialize(m_fArcWidth, "") && s.Serialize(m_fArcVLength, "") && s.Serialize(m_fBorderWidth, "") &&
           s.Serialize(m_fBorderULength, "") && s.Serialize(m_uCircleDivCount, "") &&
           qSTSerialize<qCColor>::Serialize(s, m_Color, "");
}

// The base class gets the first say; the rename is tried only when it returns false.
bool qCArcMeshWithBorderSettings::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    return qISerializable::OnLoadingChangedClassHierarchy(a_roInfo) ||
           a_roInfo.HandleClassNameChange("qCArcMeshWithBorderSetttings"_qs, "qCArcMeshWithBorderSettings"_qs);
}

void qCFlatCircleMeshSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qManualMeshSettingsLocal;
    using C = qCFlatCircleMeshSettings;
    a_roMetaClass.SetLabel("FlatCircleMesh Settings"_qs);
    AddAttribute(a_roMetaClass, 239194211, "m_fWidth", &C::m_fWidth, "Width");
    AddAttribute(a_roMetaClass, 239194212, "m_uCircleDivCount", &C::m_uCircleDivCount, "Circle Div Count");
    AddAttribute(a_roMetaClass, 239194213, "m_uMatCycleCount", &C::m_uMatCycleCount, "Mat Cycle Count");
    AddAttribute(a_roMetaClass, 239194214, "m_ColorInt", &C::m_ColorInt, "Color Int");
    AddAttribute(a_roMetaClass, 239194215, "m_ColorExt", &C::m_ColorExt, "Color Ext");
}

bool qCFlatCircleMeshSettings::Serialize(qISerializer& s)
{
    return s.Serialize(m_fWidth, "") && s.Serialize(m_uCircleDivCount, "") && s.Serialize(m_uMatCycleCount, "") &&
           qSTSerialize<qCColor>::Serialize(s, m_ColorInt, "") && qSTSerialize<qCColor>::Serialize(s, m_ColorExt, "");
}

void qCWidthColorMeshSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qManualMeshSettingsLocal;
    using C = qCWidthColorMeshSettings;
    a_roMetaClass.SetLabel("WidthColorMesh Settings"_qs);
    AddAttribute(a_roMetaClass, 239194221, "m_fWidth", &C::m_fWidth, "Width");
    AddAttribute(a_roMetaClass, 239194222, "m_Color", &C::m_Color, "Color");
}

bool qCWidthColorMeshSettings::Serialize(qISerializer& s)
{
    return s.Serialize(m_fWidth, "") && qSTSerialize<qCColor>::Serialize(s, m_Color, "");
}

// ---------------------------------------------------------------- manual mesh

void qCManualMesh::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Manual mesh"_qs);
}

// Destroy runs first, so a second Init replaces the earlier node and object instead of leaking
// them. The steps go from the buffer outwards, because each later resource is given the one made
// before it.
void qCManualMesh::Init(qI3dGraphNode& a_roParent, qCTResourceRef<qCMaterial> const& a_rrMaterial, qCTStr<char> const&,
                        qCMaterialOverride const* a_pOverride)
{
    Destroy();
    m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(5u));
    m_pNode = new qCBasic3dGraphNode;
    a_roParent.AttachChild(*m_pNode);
    m_pNode->SetVisible(false);
    m_pMesh = qCMesh::RequestDynamic(qCRscRequest::Default);
    m_pGeometry = qCGeometry::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
        qCRscRequest::Default);
    if (m_pMesh.Get() != nullptr)
    {
        // Works on a copy because the argument is const and Load is called on the reference.
        // Loading is tried only when there is no resource yet and the reference is not marked
        // empty; if it still yields nothing, the mesh keeps the material it had.
        qCTResourceRef<qCMaterial> rrMaterial = a_rrMaterial;
        if (rrMaterial.GetResource() == nullptr && !rrMaterial.m_bEmpty)
            rrMaterial.Load();
        m_pMesh->Lock();
        m_pMesh->m_pMeshBuffer = m_pMeshBuffer;
        if (rrMaterial.GetResource() != nullptr)
            m_pMesh->m_pMaterial = rrMaterial.m_ptrResource;
        m_pMesh->Unlock();
        if (m_pGeometry.Get() != nullptr)
            m_pGeometry->_AddMesh(m_pMesh);
    }
    // The object and the node are plain allocations owned by this class; Destroy is where they are
    // deleted.
    m_pObject = new qCGraphic3dObject;
    m_pNode->AttachObject(*m_pObject);
    m_pObject->SetGeometry(m_pGeometry);
    if (a_pOverride != nullptr)
        m_pObject->GrabOverrides().m_apOverrides[0] = const_cast<qCMaterialOverride*>(a_pOverride);
}

// Does nothing before Init or when already visible. The boxes are brought up to date before the
// node appears, because builds made while hidden skipped them.
void qCManualMesh::Show()
{
    if (m_pNode == nullptr || m_pNode->IsVisible())
        return;
    if (m_pGeometry.Get() != nullptr)
        m_pGeometry->RecomputeBBox();
    m_pObject->RecomputeGfxObjectBBox();
    m_pNode->SetVisible(true);
}

void qCManualMesh::Hide()
{
    if (m_pNode != nullptr)
        m_pNode->SetVisible(false);
}

// Skipped while hidden, since Show recomputes both boxes anyway; a shape rebuilt many times out of
// sight costs no box work.
void qCManualMesh::GeometryChange()
{
    if (m_pNode == nullptr || !m_pNode->IsVisible())
        return;
    if (m_pGeometry.Get() != nullptr)
        m_pGeometry->RecomputeBBox();
    m_pObject->RecomputeGfxObjectBBox();
}

// Takes things down from the object to the node to the resources. Object and node are detached
// before deletion so that neither the node nor the parent keeps a pointer to freed memory, and the
// nulled m_pNode is what Show, Hide and GeometryChange test afterwards.
void qCManualMesh::Destroy()
{
    if (m_pObject != nullptr)
    {
        if (qI3dGraphNode* const pNode = m_pObject->GetNode())
            pNode->DetachObject(*m_pObject);
        delete m_pObject;
        m_pObject = nullptr;
    }
    if (m_pNode != nullptr)
    {
        m_pNode->DetachFromParent();
        delete m_pNode;
        m_pNode = nullptr;
    }
    m_pMeshBuffer = qCTResourcePtr<qCMeshBuffer>();
    m_pMesh = qCTResourcePtr<qCMesh>();
    m_pGeometry = qCTResourcePtr<qCGeometry>();
}

// If the new material cannot be loaded, or there is no mesh, the current material stays in place.
void qCManualMesh::ChangeMaterial(qCTResourceRef<qCMaterial> const& a_rrMaterial)
{
    qCTResourceRef<qCMaterial> rrMaterial = a_rrMaterial;
    if (rrMaterial.GetResource() == nullptr && !rrMaterial.m_bEmpty)
        rrMaterial.Load();
    if (rrMaterial.GetResource() == nullptr || m_pMesh.Get() == nullptr)
        return;
    m_pMesh->Lock();
    m_pMesh->m_pMaterial = rrMaterial.m_ptrResource;
    m_pMesh->Unlock();
}

void qCManualMesh::ChangeColor(qCColor const& a_cColor)
{
    qCMeshBuffer* const pBuffer = m_pMeshBuffer.Get();
    if (pBuffer == nullptr)
        return;
    pBuffer->Lock();
    for (qSVertex& r : pBuffer->GrabSingle()->m_vVertices)
        r.m_cColor = a_cColor;
    // The box is the user's: only colours changed.
    bool const bKeep = pBuffer->m_bKeepBox;
    // The flag has to be up while Unlock runs, and the caller's own setting is put back only
    // afterwards.
    pBuffer->m_bKeepBox = true;
    pBuffer->InvalidateAllLockFlags();
    pBuffer->Unlock();
    pBuffer->m_bKeepBox = bKeep;
}

// Hands out the triangle mesh without taking the lock, unlike _Begin.
qSTriangleMesh* qCManualMesh::GrabTriangleMesh() const
{
    return m_pMeshBuffer.Get() != nullptr ? m_pMeshBuffer->GrabSingle() : nullptr;
}

// A null result from the missing buffer means no lock was taken, so the caller must return without
// calling _End. After a non-null result each path has to reach _End, or the buffer stays locked.
qSTriangleMesh* qCManualMesh::_Begin()
{
    if (m_pMeshBuffer.Get() == nullptr)
        return nullptr;
    m_pMeshBuffer->Lock();
    return m_pMeshBuffer->GrabSingle();
}

// Uses the buffer without testing it, so it may follow only a _Begin that returned a mesh. The
// boxes are recomputed after the unlock, once the new vertices are in place.
void qCManualMesh::_End()
{
    m_pMeshBuffer->InvalidateAllLockFlags();
    m_pMeshBuffer->Unlock();
    GeometryChange();
}
