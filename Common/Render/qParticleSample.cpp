// The sample particle material's writer (see the header).
#include "Common/Render/qParticleSample.h"

#include <vector>

#include "Common/Render/qMaterial.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceCooking.h"

namespace
{
// The entry stands for the cooked file; a tool writing into a bare tree adds it.
qCArchiveEntry const* _qParticleSampleEntry(qCResourceRef const& a_roRef)
{
    qCArchive* const pArchive = g_oArchiveManager.FindArchive(a_roRef.m_sArchiveId, false);
    if (!pArchive)
        return nullptr;
    if (!pArchive->FindEntry(a_roRef.m_sStreamId))
        pArchive->AddEntry(qCTStr<char>(), a_roRef.m_sStreamId);
    return g_oArchiveManager.FindArchiveEntry(a_roRef);
}
} // namespace

bool qWriteParticleSample()
{
    qCResourceRef const oTexture("samples"_qs, qCTStr<char>(c_szParticleSampleTexture), qCTRegisterClass<qCTexture>::MetaClass(),
                                 false);
    if (!_qParticleSampleEntry(oTexture))
        return false;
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
    qCArchiveEntry const* const pEntry = _qParticleSampleEntry(oRef);
    if (!pEntry)
        return false;
    qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs,
                                      nullptr, &qCCookingPlatform::PfmEditor);
    return qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath)
           && qISerializable::SaveContentToFile(oMaterial, oInfo.m_sCookedFilePath.m_sz, true);
}
