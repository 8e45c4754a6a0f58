// The mesh buffer resource: its stored form, the lock/unlock bookkeeping
// that decides what the device upload redoes, and the install through the
// render module.
#include "Common/Render/qMeshBuffer.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Serialization/qSerializer.h"

// Keeps a mesh's triangles in RAM, stores them, and passes them to the render module. An edit runs
// from Lock, which zeroes the change bits and records the counts, through the user setting bits,
// to Unlock, which refreshes the box and reinstalls an installed buffer. Install may then empty
// the RAM copy, which is why the installed counts are held apart from the live ones.
qIMPLEMENT_CLASS(qCMeshBuffer);

qCTLibrary<qCMeshBuffer> g_oMeshBufferLibrary;

// Buffers still alive at the end free their triangle meshes through the
// reflection classes: empty the library while those still exist.
static void _qMeshBufferLibraryTerm(bool a_bInit)
{
    // The work belongs to the call with false; the call with true returns at once.
    if (a_bInit)
        return;
    // Geometries and meshes hold buffers: they go first.
    g_oGeometryLibrary.Clear();
    // Each library is cleared and flushed before the next is touched, so holders have let go of
    // their buffers by the time the buffer library is emptied.
    g_oGeometryLibrary.FlushPendingResources();
    g_oMeshLibrary.Clear();
    g_oMeshLibrary.FlushPendingResources();
    g_oMeshBufferLibrary.Clear();
    g_oMeshBufferLibrary.FlushPendingResources();
}
// This static object hands the function over for calling; nothing else here refers to it, so
// without it the cleanup would not run.
static qCGlobalFunction _qMeshBufferLibraryTerm_GlobFunc(&_qMeshBufferLibraryTerm, qSGlobalFunctionPriority::Utilities);

void qCMeshBuffer::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("MeshBuffer"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Geometry.png"_qs);
    // Keep the minor number equal to the 4u in Serialize, which picks the fields written on
    // saving.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
    // Device loss uninstalls every buffer; the restore installs them again.
    g_oMeshBufferLibrary.m_eHardwareContext = EHardwareRessourceContext::Graphics;
}

qCTResourcePtr<qCMeshBuffer> qCMeshBuffer::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCMeshBuffer> pBuffer;
    // An empty reference never reaches the library, and the caller gets a null pointer.
    if (!a_roRef.IsEmpty())
        g_oMeshBufferLibrary.RequestResource(a_roRef, a_roRequest, pBuffer, nullptr);
    return pBuffer;
}

qCTResourcePtr<qCMeshBuffer> qCMeshBuffer::RequestDynamic(qCRscRequest const& a_roRequest)
{
    return Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMeshBuffer>::MetaClass(), false),
                   a_roRequest);
}

bool qCMeshBuffer::Serialize(qISerializer& a_roSerializer)
{
    if (!qIResource::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    // Each later test compares against this number. A 1.2 stream, for example, has no instanced
    // flag, then the single mesh, the box and one skipped float, and no bone distance.
    unsigned int const uMinor = bSaving ? 4u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    bool bInstanced = false;
    if (uMinor >= 4)
    {
        bInstanced = bSaving && !m_oInstances.IsFlattened();
        if (!a_roSerializer.Serialize(bInstanced, ""))
            return false;
    }
    if (bInstanced)
    {
        if (!m_oInstances.Serialize(a_roSerializer))
            return false;
    }
    else
    {
        // Loading drops the old instances so the single mesh is read into an empty set. Saving
        // must not clear, since these instances are the data to write.
        if (!bSaving)
            m_oInstances.Clear();
        qSTriangleMesh* const pMesh = GrabSingle();
        if (!pMesh || !pMesh->Serialize(a_roSerializer))
            return false;
    }
    if (uMinor >= 1 && !m_oBox.Serialize(a_roSerializer, ""))
        return false;
    if (!bSaving && uMinor == 2)
    {
        // The value is unused but must be consumed, because the mesh's Serialize goes on reading
        // from the same stream after the buffer.
        float fSkipped = 0.0f;
        if (!a_roSerializer.Serialize(fSkipped, ""))
            return false;
    }
    return uMinor < 3 || a_roSerializer.Serialize(m_fMaxDistanceBoneToVx, "");
}

void qCMeshBuffer::Lock()
{
    qIResource::Lock();
    m_uChangeFlags = 0;
    m_uLockedVertexCount = GetVertexCount();
    m_uLockedTriangleCount = GetTriangleCount();
}

void qCMeshBuffer::InvalidateAllLockFlags()
{
    // Call this between Lock and Unlock: Lock zeroes the bits and records the counts again, which
    // would undo it.
    m_uChangeFlags = 0xFFFFFFFFu;
    m_uLockedVertexCount = 0;
    m_uLockedTriangleCount = 0;
}

void qCMeshBuffer::Unlock()
{
    if (m_uChangeFlags)
    {
        // Bits 0x21 include 0x1, so the box is recomputed; 0x20 alone leaves it as it is.
        if ((m_uChangeFlags & c_uChangePositions) && !m_bKeepBox)
            RecomputeBBox();
        if (m_uInstallState)
        {
            // The change bits and the counts from Lock stay in place until InstallResource
            // returns, since the upload consults them; resetting them earlier would hide what was
            // edited. A buffer that is not installed keeps its bits until the next Lock.
            UninstallResource(false);
            InstallResource();
            m_uLockedVertexCount = GetVertexCount();
            m_uLockedTriangleCount = GetTriangleCount();
            m_uChangeFlags = 0;
        }
    }
    qIResource::Unlock();
}

void qCMeshBuffer::EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const
{
    qIResource::EstimateMemorySize(a_ruRam, a_ruVram);
    // The estimate takes 12 bytes per triangle and 48 per vertex: 12 triangles and 16 vertices add
    // 144 + 768 = 912 bytes.
    a_ruRam += GetTriangleCount() * 12 + GetVertexCount() * 48;
    // Video memory uses the counts saved at install, because the live ones no longer describe the
    // device copy once the RAM data is freed.
    if (m_uInstallState)
        a_ruVram += m_uInstalledTriangleCount * 12 + m_uInstalledVertexCount * 48;
}

void qCMeshBuffer::DumpInfo(qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    a_rsOut.AddPrint("%u Vx %u Tri", GetVertexCount(), GetTriangleCount());
}

bool qCMeshBuffer::ReinstallAfterHardwareContextRestored()
{
    if (!InstallResource())
        return false;
    return qIResource::ReinstallAfterHardwareContextRestored();
}

bool qCMeshBuffer::Install()
{
    // Flattening changes m_oInstances itself, even if the install then fails, so the separate
    // placements are not kept for a later save.
    FlattenTriMeshInstances();
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (!pModule || !pModule->InstallMeshBuffer(*this))
        return false;
    // The counts must be taken before FreeRamData empties the instances they are read from.
    m_uInstalledVertexCount = GetVertexCount();
    m_uInstalledTriangleCount = GetTriangleCount();
    if (!qCRenderSettings::Get().m_bKeepRamCopies && !m_oRequest.Has(c_uRqKeepRam))
        FreeRamData();
    return true;
}

bool qCMeshBuffer::Uninstall()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    // If the module refuses, the installed counts stay, so the memory estimate still has them;
    // without a module the uninstall succeeds.
    if (pModule && !pModule->UninstallMeshBuffer(*this))
        return false;
    m_uInstalledVertexCount = 0;
    m_uInstalledTriangleCount = 0;
    return true;
}

void qCMeshBuffer::LoadDefault()
{
    m_bDefaultLoaded = true;
    // Old instances go first so the box is built as the only mesh, and the bounds are computed
    // once it exists.
    m_oInstances.Clear();
    GrabSingle()->BuildCenteredBox(qCVec3::UnitAll, qCColor(1.0f, 1.0f, 1.0f, 1.0f), true);
    RecomputeBBox();
}

void qCMeshBuffer::Unload()
{
    // Only the triangle data is dropped here; m_oBox is not reset by this step.
    m_oInstances.Clear();
    qIResource::Unload();
}
