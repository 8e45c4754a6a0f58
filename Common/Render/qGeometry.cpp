// The geometry's stored form, its box, locator look-up, install order and
// library; ".qgeo" sources arrive through the resource importers.
#include "Common/Render/qGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Resource/qResourceImporter.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCGeometry);

qCTLibrary<qCGeometry> g_oGeometryLibrary;

void qCGeometry::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Geometry"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Geometry.png"_qs);
    // The minor version 1 marks the stream that ends with the box. Serialize assumes the same
    // number when saving, so the two have to change together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

qCGeometry::~qCGeometry()
{
    m_vLocators.Clear();
    m_vpMeshes.Clear();
    m_pSkeleton._Set(nullptr);
}

// Goes from the geometry to the resources it is built from: meshes, skeletons, mesh buffers and
// materials.
void qCGeometry::FlushPendingLibraries()
{
    g_oGeometryLibrary.FlushPendingResources();
    g_oMeshLibrary.FlushPendingResources();
    g_oSkeletonLibrary.FlushPendingResources();
    g_oMeshBufferLibrary.FlushPendingResources();
    g_oMaterialLibrary.FlushPendingResources();
}

qCTResourcePtr<qCGeometry> qCGeometry::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCGeometry> pGeometry;
    g_oGeometryLibrary.RequestResource(a_roRef, a_roRequest, pGeometry, nullptr);
    return pGeometry;
}

// One order serves both directions: base data, locators, mesh count, skeleton flag, meshes,
// skeleton, box. A new field needs a minor version and a place at the end, or older streams are
// read out of step. A failed load returns false at once and leaves what was read so far in the
// object.
bool qCGeometry::Serialize(qISerializer& a_roSerializer)
{
    if (!qIResource::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned int const uMinor = bSaving ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qSTSerialize<qCTVector<qCLocator>>::Serialize(a_roSerializer, m_vLocators, ""))
        return false;
    unsigned int uCount = m_vpMeshes.GetLength();
    // A skeleton without bones is saved as none, so it comes back as null. When loading, the
    // stream's value replaces this one.
    bool bSkeleton = m_pSkeleton.Get() && m_pSkeleton->GetBoneCount() != 0;
    if (!a_roSerializer.Serialize(uCount, "") || !a_roSerializer.Serialize(bSkeleton, ""))
        return false;
    if (bSaving)
    {
        // The count is already written, so an empty slot cannot be skipped: it fails the save.
        for (qCTResourcePtr<qCMesh> const& rp : m_vpMeshes)
            if (!rp.Get() || !a_roSerializer.Serialize(static_cast<qISerializable&>(*rp), ""))
                return false;
        if (bSkeleton && !a_roSerializer.Serialize(static_cast<qISerializable&>(*m_pSkeleton), ""))
            return false;
    }
    else
    {
        // A count the input cannot hold fails before anything is made.
        if (uCount > a_roSerializer.GetRemainingInput())
            return false;
        qCRscRequest const oRequest(qCRenderSettings::Get().m_bKeepRamCopies ? qCMeshBuffer::c_uRqKeepRam : 0);
        for (unsigned int u = 0; u < uCount; ++u)
        {
            // Each mesh is a new dynamic one filled from the stream. It is appended, so the list
            // has to be empty before a load; LoadFromEntry sees to that.
            qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(oRequest);
            if (!pMesh.Get())
                return false;
            m_vpMeshes.AddParam(pMesh);
            if (!a_roSerializer.Serialize(static_cast<qISerializable&>(*pMesh), ""))
                return false;
        }
        // Dropped even when the stream has no skeleton, so that an old one does not stay attached
        // to new meshes.
        m_pSkeleton._Set(nullptr);
        if (bSkeleton)
        {
            qCTResourcePtr<qCSkeleton> pSkeleton = qCSkeleton::Request(
                qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false),
                qCRscRequest::Default);
            if (!pSkeleton.Get() || !a_roSerializer.Serialize(static_cast<qISerializable&>(*pSkeleton), ""))
                return false;
            // Attached only once it has been read completely.
            m_pSkeleton = pSkeleton;
        }
    }
    // A stream of minor version 0 ends before the box: the load succeeds and m_oBox keeps the
    // value it had.
    return (!bSaving && uMinor < 1) || m_oBox.Serialize(a_roSerializer, "");
}

// The box is rebuilt from all meshes, not just extended by the new one. Code that changes
// m_vpMeshes directly has to update the box itself.
void qCGeometry::_AddMesh(qCTResourcePtr<qCMesh> const& a_rpMesh)
{
    m_vpMeshes.AddParam(a_rpMesh);
    RecomputeBBox();
}

// Meshes without a buffer are passed over. If none has one, the box stays inverted, its minimum at
// FLT_MAX and its maximum at -FLT_MAX, unlike the zero box Unload leaves.
void qCGeometry::RecomputeBBox()
{
    m_oBox = qCBox3(qCVec3(FLT_MAX), qCVec3(-FLT_MAX));
    bool bFirst = true;
    for (qCTResourcePtr<qCMesh> const& rp : m_vpMeshes)
    {
        if (!rp.Get() || !rp->m_pMeshBuffer.Get())
            continue;
        qCBox3 const& rBox = rp->m_pMeshBuffer->GetBBox();
        // The first box replaces the inverted one, so the result does not depend on how Extend
        // treats an inverted box.
        if (bFirst)
            m_oBox = rBox;
        else
            m_oBox.Extend(rBox);
        bFirst = false;
    }
}

// With duplicate names the first locator in the list wins. The result points into m_vLocators and
// holds only until that list changes.
qCLocator const* qCGeometry::FindLocatorByName(qCTStr<char> const& a_rsName, bool a_bIgnoreCase) const
{
    for (qCLocator const& r : m_vLocators)
    {
        bool const bSame = a_bIgnoreCase ? strcasecmp(r.m_sName.m_sz, a_rsName.m_sz) == 0
                                         : std::strcmp(r.m_sName.m_sz, a_rsName.m_sz) == 0;
        if (bSame)
            return &r;
    }
    return nullptr;
}

// Name i belongs to mesh i. The list of names itself is not reordered, so after a call it no
// longer matches the meshes, and a second call with it would mix them up.
void qCGeometry::SortMeshesByName(qCTVector<qCTString<char>> const& a_rvNames)
{
    unsigned int const uCount = a_rvNames.GetLength();
    // A list that does not name every mesh would index past one of the two.
    if (uCount < 2 || uCount != m_vpMeshes.GetLength())
        return;
    // Positions are sorted instead of names, to carry the order over to the meshes: "c", "A", "b"
    // gives 1, 2, 0, so mesh 1 comes first. Case is ignored, and names equal that way may end up
    // in either order.
    qCTVector<unsigned int> vOrder;
    for (unsigned int u = 0; u < uCount; ++u)
        vOrder.AddParam(u);
    std::sort(vOrder.GetData(), vOrder.GetData() + uCount, [&a_rvNames](unsigned int a, unsigned int b)
              { return strcasecmp(a_rvNames[a].m_sz, a_rvNames[b].m_sz) < 0; });
    // Filled completely before the member list is emptied, as it reads its meshes from there.
    qCTVector<qCTResourcePtr<qCMesh>> vSorted;
    for (unsigned int u = 0; u < uCount; ++u)
        vSorted.AddParam(m_vpMeshes[vOrder[u]]);
    m_vpMeshes.Clear();
    for (qCTResourcePtr<qCMesh> const& rp : vSorted)
        m_vpMeshes.AddParam(rp);
}

// Starts at 0, which is also the answer when no mesh has a buffer.
float qCGeometry::GetMaxDistanceBoneToVx() const
{
    float f = 0.0f;
    for (qCTResourcePtr<qCMesh> const& rp : m_vpMeshes)
        if (rp.Get() && rp->m_pMeshBuffer.Get() && rp->m_pMeshBuffer->m_fMaxDistanceBoneToVx > f)
            f = rp->m_pMeshBuffer->m_fMaxDistanceBoneToVx;
    return f;
}

// A null argument matches a mesh that has no buffer, so the answer can then be true.
bool qCGeometry::ContainsBuffer(qCMeshBuffer const* a_pBuffer) const
{
    for (qCTResourcePtr<qCMesh> const& rp : m_vpMeshes)
        if (rp.Get() && rp->m_pMeshBuffer.Get() == a_pBuffer)
            return true;
    return false;
}

void qCGeometry::EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const
{
    qIResource::EstimateMemorySize(a_ruRam, a_ruVram);
    for (qCTResourcePtr<qCMesh> const& rp : m_vpMeshes)
        if (rp.Get())
            rp->EstimateMemorySize(a_ruRam, a_ruVram);
}

void qCGeometry::DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_roRenderer,
                             qCDebugDrawInfo const& a_roInfo) const
{
    for (qCTResourcePtr<qCMesh> const& rp : m_vpMeshes)
        if (rp.Get())
            rp->DebugDrawAt(a_m, a_roRenderer, a_roInfo);
}

void qCGeometry::DumpInfo(qCTString<char>& a_rsOut) const
{
    // The longest count has ten digits, which makes 18 characters with the text and the
    // terminator.
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%u Meshes", m_vpMeshes.GetLength());
    a_rsOut = qCTStr<char>(sz);
}

void qCGeometry::GetDependantResources(qCTVector<qCResourceRef>& a_rvOut) const
{
    qIResource::GetDependantResources(a_rvOut);
    for (qCTResourcePtr<qCMesh> const& rp : m_vpMeshes)
        if (rp.Get())
            rp->GetDependantResources(a_rvOut);
}

// Meshes go first, so that the render module gets the geometry after its parts. Those already
// installed, perhaps through another geometry, are passed over. Without a render module this still
// succeeds.
bool qCGeometry::Install()
{
    for (qCTResourcePtr<qCMesh> const& rp : m_vpMeshes)
        if (rp.Get() && !rp->m_uInstallState)
            g_oMeshLibrary._InstallResourceNow(*rp);
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->InstallGeometry(*this);
}

// Takes the same order as Install, meshes and then the module, and passes over meshes that are not
// installed.
bool qCGeometry::Uninstall()
{
    for (qCTResourcePtr<qCMesh> const& rp : m_vpMeshes)
        if (rp.Get() && rp->m_uInstallState)
            g_oMeshLibrary._UnInstallResourceNow(*rp);
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->UninstallGeometry(*this);
}

// The parts are emptied first because reading appends meshes: a second load would otherwise add to
// the first one's.
bool qCGeometry::LoadFromEntry()
{
    m_pSkeleton._Set(nullptr);
    m_vpMeshes.Clear();
    m_vLocators.Clear();
    qCResourceImportParams oParams;
    oParams.m_oRef = qCResourceRef(GetArchiveId(), GetStreamId(), qCTRegisterClass<qCGeometry>::MetaClass());
    return qIResourceImporter::_TryImport(oParams, qCTRegisterClass<qCGeometry>::MetaClass(), *this);
}

// The default mesh is taken only if it really loaded and is not itself a substitute. Otherwise the
// geometry stays without a mesh, still marked as default, and its box is not touched.
void qCGeometry::LoadDefault()
{
    m_bDefaultLoaded = true;
    qCTResourcePtr<qCMesh> const pMesh = qCMesh::Request(g_DefaultResourceRef, qCRscRequest::Default);
    if (pMesh.Get() && pMesh->GetResourceState() == qIResource::Loaded && !pMesh->m_bDefaultLoaded)
        _AddMesh(pMesh);
}

void qCGeometry::Unload()
{
    m_vpMeshes.Clear();
    m_vLocators.Clear();
    m_pSkeleton._Set(nullptr);
    // An empty box at the origin, where RecomputeBBox would leave an inverted one.
    m_oBox = qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));
    qIResource::Unload();
}
