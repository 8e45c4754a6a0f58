// The mesh's stored form, install order and library.
#include "Common/Render/qMesh.h"

#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderSettings.h"

// Stores, loads and installs a mesh, which ties one mesh buffer to one optional material. Meshes
// come out of the library through Request. Serialize fills in both parts when loading, asking the
// material and buffer classes for the objects it reads into. Install brings up the two parts
// before the render module gets the mesh, while Uninstall takes down only the buffer and the
// module's side. The material pointer may be null, so code that follows it tests it first.
qIMPLEMENT_CLASS(qCMesh);

qCTLibrary<qCMesh> g_oMeshLibrary;

void qCMesh::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Mesh"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Geometry.png"_qs);
    // The minor number has to match the 2u that Serialize uses while saving, because a later load
    // picks its branches from the stored class version.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    // Both properties get a null setter, so they show the held pointers without offering a way to
    // replace them.
    _qRegisterAccessorProperty<qCMesh>(a_roMetaClass, 0, "UiGetMaterial"_qs, &qCMesh::UiGetMaterial,
                                       tNullSetter(nullptr))
        .SetLabel("Runtime material"_qs);
    _qRegisterAccessorProperty<qCMesh>(a_roMetaClass, 0, "UiGetMeshBuffer"_qs, &qCMesh::UiGetMeshBuffer,
                                       tNullSetter(nullptr))
        .SetLabel("Runtime mesh buffer"_qs);
}

qCTResourcePtr<qCMesh> qCMesh::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCMesh> pMesh;
    g_oMeshLibrary.RequestResource(a_roRef, a_roRequest, pMesh, nullptr);
    return pMesh;
}

qCTResourcePtr<qCMesh> qCMesh::RequestDynamic(qCRscRequest const& a_roRequest)
{
    return Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMesh>::MetaClass(), false),
                   a_roRequest);
}

// Takes over the two ready-made resources and cannot fail. The two strings are ignored, so m_sName
// keeps its value.
bool qCMesh::LoadFromCollada(qCTResourcePtr<qCMeshBuffer> const& a_rpBuffer,
                             qCTResourcePtr<qCMaterial> const& a_rpMaterial, qCTStr<char> const&, qCTStr<char> const&)
{
    m_pMeshBuffer = a_rpBuffer;
    m_pMaterial = a_rpMaterial;
    return true;
}

// Fields go in a fixed order: embedded flag, material or reference, buffer, name. Saving and
// loading are separate branches for the material, so a change to one needs the same change in the
// other.
bool qCMesh::Serialize(qISerializer& a_roSerializer)
{
    if (!qIResource::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned int const uMinor = bSaving ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (bSaving)
    {
        // A mesh without a material (the default one) stores an empty reference.
        qCMaterial* const pMaterial = m_pMaterial.Get();
        // A material without an archive entry has nothing a reference could point to, so its whole
        // content is written. A null material gives false here and takes the reference branch.
        bool bEmbedded = pMaterial && !pMaterial->m_pArchiveEntry;
        if (!a_roSerializer.Serialize(bEmbedded, ""))
            return false;
        if (bEmbedded)
        {
            if (!a_roSerializer.Serialize(static_cast<qISerializable&>(*pMaterial), ""))
                return false;
        }
        else
        {
            qCResourceRef oRef = pMaterial ? pMaterial->ComputeResourceRef() : qCResourceRef();
            if (!oRef.Serialize(a_roSerializer, ""))
                return false;
        }
    }
    else
    {
        // The true default serves minor 0, where no flag is stored: the read is skipped and the
        // material is taken from the stream in place.
        bool bEmbedded = true;
        if (uMinor >= 1 && !a_roSerializer.Serialize(bEmbedded, ""))
            return false;
        if (bEmbedded)
        {
            // The stream needs an existing object to read into, so a dynamic material is requested
            // first; a null result fails the load.
            m_pMaterial = qCMaterial::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(),
                                                            qCTRegisterClass<qCMaterial>::MetaClass(), false),
                                              qCRscRequest::DefaultMaterial);
            if (!m_pMaterial.Get() || !a_roSerializer.Serialize(static_cast<qISerializable&>(*m_pMaterial), ""))
                return false;
        }
        else
        {
            qCResourceRef oRef(qCTRegisterClass<qCMaterial>::MetaClass());
            if (!oRef.Serialize(a_roSerializer, ""))
                return false;
            // The result is not tested, so a null material does not fail the load.
            m_pMaterial = qCMaterial::Request(oRef, qCRscRequest::DefaultMaterial);
        }
    }
    if (bSaving)
    {
        // A mesh without a buffer cannot be saved. The material part is already written by then,
        // so a false result leaves a partial record in the stream.
        if (!m_pMeshBuffer.Get())
            return false;
    }
    else
    {
        bool const bKeep = qCRenderSettings::Get().m_bKeepRamCopies;
        // The buffer's Install looks for this request bit as well as the setting before it frees
        // the RAM copy.
        m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(bKeep ? qCMeshBuffer::c_uRqKeepRam : 0));
        if (!m_pMeshBuffer.Get())
            return false;
    }
    if (!a_roSerializer.Serialize(static_cast<qISerializable&>(*m_pMeshBuffer), ""))
        return false;
    // Loading minor 1 makes the left side true, so no name is read and m_sName stays as it was.
    // Saving makes it false, so the name is always written.
    return (!bSaving && uMinor < 2) || a_roSerializer.Serialize(m_sName, "");
}

void qCMesh::Unlock()
{
    if (m_uInstallState)
        InstallResource();
    qIResource::Unlock();
}

void qCMesh::EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const
{
    qIResource::EstimateMemorySize(a_ruRam, a_ruVram);
    if (m_pMeshBuffer.Get())
        m_pMeshBuffer->EstimateMemorySize(a_ruRam, a_ruVram);
}

void qCMesh::GetDependantResources(qCTVector<qCResourceRef>& a_rvOut) const
{
    qIResource::GetDependantResources(a_rvOut);
    if (m_pMeshBuffer.Get())
        m_pMeshBuffer->GetDependantResources(a_rvOut);
    if (m_pMaterial.Get())
        m_pMaterial->GetDependantResources(a_rvOut);
}

bool qCMesh::Install()
{
    // Buffer and material go first so that both have had their install by the time InstallMesh
    // runs. Their outcomes are not examined here; the module's answer alone decides the result.
    if (m_pMeshBuffer.Get() && !m_pMeshBuffer->m_uInstallState)
        g_oMeshBufferLibrary._InstallResourceNow(*m_pMeshBuffer);
    if (m_pMaterial.Get() && !m_pMaterial->m_uInstallState)
        g_oMaterialLibrary._InstallResourceNow(*m_pMaterial);
    qIRenderModule* const pModule = qIRenderModule::Get();
    // Having no render module counts as success for a mesh, whereas qCMeshBuffer::Install fails
    // without one.
    return !pModule || pModule->InstallMesh(*this);
}

bool qCMesh::Uninstall()
{
    if (m_pMeshBuffer.Get() && m_pMeshBuffer->m_uInstallState)
        g_oMeshBufferLibrary._UnInstallResourceNow(*m_pMeshBuffer);
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->UninstallMesh(*this);
}

void qCMesh::DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    if (m_pMeshBuffer.Get())
        a_roRenderer.DrawMeshBuffer(m_pMeshBuffer, a_m, a_roInfo.m_oDefaultOptions);
}

void qCMesh::LoadDefault()
{
    m_bDefaultLoaded = true;
    // m_pMaterial is not assigned here; while it is null, Serialize stores an empty reference for
    // it.
    m_pMeshBuffer = qCMeshBuffer::Request(g_DefaultResourceRef, qCRscRequest::Default);
}

void qCMesh::Unload()
{
    qIResource::Unload();
}
