// Test support and sample content (never in the program itself): the sample
// cube of the archive "KModels", "Decor/Sample_Cube.fbx", written the way the
// cooking tools write a converted model: a cooked geometry of one mesh, a unit
// cube centred on its origin, whose embedded material draws with the shader
// "u_EmissiveColor" in one colour ("u_color") and casts and receives no shadow.
#pragma once

#include <filesystem>
#include <system_error>

#include "Common/Kernel/qColor.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qSerializable.h"

inline char const* const c_szSampleCubeArchive = "KModels";
inline char const* const c_szSampleCubeStream = "Decor/Sample_Cube.fbx";
inline constexpr float c_fSampleCubeSide = 1.0f;

// The cube's one colour: warm orange, far from any clear colour of the stand-in game.
inline qCColor qSampleCubeColor()
{
    return qCColor(240.0f / 255.0f, 160.0f / 255.0f, 32.0f / 255.0f, 1.0f);
}

// Before the tree under the root is scanned: the archive's cooking folder, by
// which the archive exists. False when it cannot be made.
inline bool qAddSampleCubeArchive(std::filesystem::path const& a_oRoot)
{
    std::error_code oError;
    std::filesystem::create_directories(a_oRoot / "_Cooking" / c_szSampleCubeArchive, oError);
    return !oError;
}

// After the scan: the cooked geometry under its entry's cooked name (the entry
// listed first when the archive lacks it); false when it cannot be written.
inline bool qWriteSampleCube()
{
    qCTStr<char> const sStream(c_szSampleCubeStream);
    qCArchive* const pArchive = g_oArchiveManager.FindArchive(qCTStr<char>(c_szSampleCubeArchive), false);
    if (!pArchive)
        return false;
    if (!pArchive->FindEntry(sStream))
        pArchive->AddEntry(qCTStr<char>(), sStream);
    qCResourceRef const oRef(qCTStr<char>(c_szSampleCubeArchive), sStream, qCTRegisterClass<qCGeometry>::MetaClass(), false);
    qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
    if (!pEntry)
        return false;

    qCTResourcePtr<qCMaterial> const pMaterial = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
    qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
    if (!pMaterial.Get() || !pMesh.Get())
        return false;
    pMaterial->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "u_EmissiveColor.px.ot"_qs);
    pMaterial->m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValueColor(qSampleCubeColor());
    pMaterial->m_oCastsShadows = qCTriBool::False;
    pMaterial->m_oReceivesShadows = qCTriBool::False;
    pMesh->m_sName = "Sample_Cube"_qs;
    pMesh->m_pMaterial = pMaterial;
    pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
    if (!pMesh->m_pMeshBuffer.Get())
        return false;
    pMesh->m_pMeshBuffer->GrabSingle()->BuildCenteredBox(qCVec3(c_fSampleCubeSide, c_fSampleCubeSide, c_fSampleCubeSide),
                                                         qCColor(1.0f, 1.0f, 1.0f, 1.0f), false);
    pMesh->m_pMeshBuffer->RecomputeBBox();
    qCGeometry oGeometry;
    oGeometry._AddMesh(pMesh);

    qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs,
                                      nullptr, &qCCookingPlatform::PfmEditor);
    bool const bWritten = qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath)
                          && qISerializable::SaveContentToFile(oGeometry, oInfo.m_sCookedFilePath.m_sz, true);
    oGeometry.Unload();
    return bWritten;
}
