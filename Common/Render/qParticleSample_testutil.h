// Test support (never in the program): the sample particle material of the
// archive "samples", written into a scanned temporary resource tree the way
// the cooking tools write it: "Materials/default_particle.mat.ot", additive,
// two-sided, vertex-coloured, shader "shaders"/"Particle.px.ot", with the
// white texture "Textures/default_particle.png" on "u_texture".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Common/Render/qMaterial.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"

inline char const* const c_szParticleSampleMaterial = "Materials/default_particle.mat.ot";
inline char const* const c_szParticleSampleTexture = "Textures/default_particle.png";

// Before the tree under the root is scanned: the source entries the cooked files stand for.
inline void qAddParticleSampleSources(std::filesystem::path const& a_oRoot)
{
    for (char const* sz : {c_szParticleSampleMaterial, c_szParticleSampleTexture})
    {
        std::filesystem::path const oPath = a_oRoot / "samples" / sz;
        std::filesystem::create_directories(oPath.parent_path());
        qCTestFolder::Write(oPath.string(), "x");
    }
}

// After the scan: the cooked texture and material; false when either cannot be written.
inline bool qWriteParticleSample()
{
    qCResourceRef const oTexture("samples"_qs, qCTStr<char>(c_szParticleSampleTexture), qCTRegisterClass<qCTexture>::MetaClass(),
                                 false);
    std::vector<unsigned char> const vWhite(4 * 4 * 4, 255);
    if (!qWriteCookedTexture(oTexture, qCUInt2(4, 4), qSTexturePixelFormat::RGBA8, vWhite.data(), vWhite.size()))
        return false;
    qCMaterial oMaterial;
    oMaterial.m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "Particle.px.ot"_qs);
    oMaterial.m_uAlphaMode = qCMaterial::AlphaMode::Additive;
    oMaterial.m_bUsesVertexColor = true;
    oMaterial.SetFaceCulling(qCMaterial::NoCulling);
    qCTextureShaderParam* const pParam = oMaterial.m_oParams.AddParamTexture(qCGfxId("u_texture"));
    pParam->m_tValue = qCTexture::Request(oTexture, qCRscRequest::Default);
    if (!pParam->m_tValue.Get())
        return false;
    qCResourceRef const oRef("samples"_qs, qCTStr<char>(c_szParticleSampleMaterial), qCTRegisterClass<qCMaterial>::MetaClass(),
                             false);
    qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
    if (!pEntry)
        return false;
    qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs,
                                      nullptr, &qCCookingPlatform::PfmEditor);
    return qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath)
           && qISerializable::SaveContentToFile(oMaterial, oInfo.m_sCookedFilePath.m_sz, true);
}
