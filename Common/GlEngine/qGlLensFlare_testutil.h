// Test kit of the lens flares on the software rasteriser: a scene layer with
// an optional box, the query and lens layers on one target, the program's
// own lens shader, a notched flare texture, and the halo with two advanced
// flares of a light, one frame of the three layers at a time.
#pragma once

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qLensFlareKinds.h"
#include "Common/GlEngine/qGlDispatch.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qRenderTarget.h"

// A soft disc with a bright notch towards the top of the texture (v small),
// so that a flipped or mirrored quad shows.
inline void _qGlLensFlareTexture(qCTexture& a_ro)
{
    constexpr unsigned int c_uSize = 32;
    a_ro.Lock();
    a_ro.SetDimensions(qCUInt2(c_uSize, c_uSize));
    auto* const p = static_cast<qCColor4u*>(a_ro.GetOrAllocPixelsRaw(4, 4));
    for (unsigned int y = 0; y < c_uSize; ++y)
        for (unsigned int x = 0; x < c_uSize; ++x)
        {
            float const fX = (float(x) + 0.5f) / c_uSize * 2.0f - 1.0f, fY = (float(y) + 0.5f) / c_uSize * 2.0f - 1.0f;
            float fA = std::fmax(0.0f, 1.0f - std::sqrt(fX * fX + fY * fY));
            if (fY < -0.5f && std::fabs(fX) < 0.2f)
                fA = 1.0f;
            uint8_t const u = uint8_t(fA * 255.0f + 0.5f);
            p[y * c_uSize + x] = qCColor4u{255, 255, 255, u};
        }
    a_ro.Unlock();
}

// Draws the box, when there is one, through its opaque pass.
class qCGlLensFlareSceneLayer : public qCGlTestViewLayer
{
};

class qCGlLensFlareTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        m_oSaved = qCRenderSettings::Get();
        Module().LoadModuleResources();
        CopyShippedShaders();                 // the flares draw with the program's own "Lens"
        qCTestFolder::Write(m_oFolder / "@shaders/Flat.gl.vx", c_szGlTestPositionVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Flat.gl.px", c_szColorFragment);
        m_pFlat = _Shader(m_oFlatEntry, "Flat.px.ot");
        m_pLens = _Shader(m_oLensEntry, "Lens.px.ot");
        // The query spheres are drawn with the module's query material.
        m_pSavedQuery = m_pModule->m_apBuiltInMaterials[1];
        // Back faces culled: samples, not surfaces, are counted.
        m_pQueryMaterial = _Material(m_pFlat, qCColor(1, 1, 1, 1), qCMaterial::AlphaMode::Opaque, true);
        m_pModule->m_apBuiltInMaterials[1] = m_pQueryMaterial;
        m_pBoxMaterial = _Material(m_pFlat, qCColor(0.2f, 0.3f, 0.6f, 1), qCMaterial::AlphaMode::Opaque);
        m_pLensMaterial = _Material(m_pLens, qCColor(1, 1, 1, 1), qCMaterial::AlphaMode::Additive);
        m_pTexture = qCTexture::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCTexture>::MetaClass(), false),
            qCRscRequest(37));
        _qGlLensFlareTexture(*m_pTexture);
        m_oBox.Lock();
        m_oBox.GrabSingle()->BuildBox(qCVec3(-0.6f, -0.2f, 0.5f), qCVec3(0.05f, 0.2f, 0.6f), qColors::White, true);
        m_oBox.InvalidateAllLockFlags();
        m_oBox.Unlock();
        ASSERT_TRUE(m_pModule->InstallMeshBuffer(m_oBox));
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;

        m_oCamera.SetPos(qCVec3(0, 0, 0));
        m_oCamera.SetLookAt(qCVec3(0, 0, 1), true);
        m_oCamera.SetHeightFovInDegree(60.0f);
        m_oCamera.SetNear(0.1f);
        m_oCamera.SetFar(100.0f);
        m_oView.SetSize(qCUInt2(c_iWidth, c_iHeight));
        m_pScene = new qCGlLensFlareSceneLayer;
        m_pScene->AddDefaultOpaquePass();
        m_pScene->SetEnabled(true);
        m_oCamera.ComputeViewMatrix(m_pScene->m_oView);
        m_oCamera.ComputeProjectionMatrix(m_oView.GetSize(), m_pScene->m_oProjection, true, true);
        m_pScene->SetContexts();
        m_pQuery = new qCQueryRenderLayer;
        m_pQuery->m_pCamera = &m_oCamera;
        m_pLensLayer = new qCLensRenderLayer;
        m_pLensLayer->m_pCamera = &m_oCamera;
        // One target for the three layers: the spheres test the scene's
        // depth there, and colour writes can be switched off on a target.
        m_pTarget = qCRenderTarget::Request(qCRenderTarget::DynamicRef(), qCRscRequest::Default);
        {
            qCRscLocker oLock(m_pTarget.Get());
            m_pTarget->Create(qCUInt2(c_iWidth, c_iHeight));
            m_pTarget->CreateColor(qSTexturePixelFormat::RGBA8, 0);
            m_pTarget->CreateDepth(qSTexturePixelFormat::Depth, false);
        }
        for (qIRenderLayer* p : {static_cast<qIRenderLayer*>(m_pScene), static_cast<qIRenderLayer*>(m_pQuery),
                                 static_cast<qIRenderLayer*>(m_pLensLayer)})
            p->m_pRenderTarget = m_pTarget;
        m_oPipeline.AddLayer(*m_pScene);
        m_oPipeline.AddLayer(*m_pQuery);
        m_oPipeline.AddLayer(*m_pLensLayer);
    }
    void TearDown() override
    {
        if (m_pModule)
        {
            m_oPool.RemoveFromLayer();
            m_oPool.Clear();
            m_oGroup.Clear();
            if (m_pQuery)
            {
                for (qCQueryRenderLayerPrim* p : {&m_oPrim, &m_oCentre})
                {
                    m_pQuery->UnregisterPrimitive(*p);
                    for (auto& r : p->m_aoSlots)
                        if (r.m_oQuery.m_uState == 2)
                            m_pModule->CancelQuery(r.m_oQuery);
                }
            }
            for (qIRenderLayer* p : {static_cast<qIRenderLayer*>(m_pScene), static_cast<qIRenderLayer*>(m_pQuery),
                                     static_cast<qIRenderLayer*>(m_pLensLayer)})
                if (p)
                {
                    m_oPipeline.RemoveLayer(*p);
                    delete p;
                }
            if (g_pCurrentGlStates == &m_oStates)
                g_pCurrentGlStates = nullptr;
            m_pModule->m_apBuiltInMaterials[1] = m_pSavedQuery;
            for (qCTResourcePtr<qCMaterial>* pp : {&m_pQueryMaterial, &m_pBoxMaterial, &m_pLensMaterial})
                pp->_Set(nullptr);
            m_pTexture._Set(nullptr);
            m_pTarget._Set(nullptr);
            g_oRenderTargetLibrary.FlushPendingResources();
            for (qCTResourcePtr<qCShader>* pp : {&m_pFlat, &m_pLens})
                if (pp->Get())
                {
                    (*pp)->ClearAllVariants();
                    (*pp)->m_pArchiveEntry = nullptr;
                    pp->_Set(nullptr);
                }
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            m_pModule->UninstallMeshBuffer(m_oBox);
            m_pModule->FreeModuleResources();
            qCRenderSettings::Grab() = m_oSaved;
        }
        qCGlslModuleTest::TearDown();
    }
    static qCTResourcePtr<qCShader> _Shader(qCArchiveEntry& a_roEntry, char const* a_szName)
    {
        qCTResourcePtr<qCShader> p =
            qCShader::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass()),
                              qCRscRequest::Default);
        a_roEntry.m_oName.SetName(qCTStr<char>(a_szName));
        if (p.Get())
            p->m_pArchiveEntry = &a_roEntry;
        return p;
    }
    static qCTResourcePtr<qCMaterial> _Material(qCTResourcePtr<qCShader> const& a_pShader, qCColor const& a_c,
                                                unsigned int a_uMode, bool a_bCull = false)
    {
        qCTResourcePtr<qCMaterial> p = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()),
            qCRscRequest::Default);
        p->m_pShader = a_pShader;
        p->m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValue(qCVec4(a_c));
        p->m_uAlphaMode = a_uMode;
        if (!a_bCull)
            p->SetFaceCulling(qCMaterial::NoCulling);
        return p;
    }
    // Half-way from the centre to the right edge, a_fDepth ahead.
    qCVec3 _RightOfCentre(float a_fDepth) const
    {
        qCMatrix4 m;
        m_oCamera.ComputeViewProjectionMatrix(m_oView.GetSize(), m, false, false);
        float const fX = a_fDepth * std::tan(3.14159265f / 6.0f) * float(c_iWidth) / float(c_iHeight) * 0.5f;
        return m.TransformPointH(qCVec3(fX, 0, a_fDepth)).m_fX > 0.0f ? qCVec3(fX, 0, a_fDepth) : qCVec3(-fX, 0, a_fDepth);
    }
    void _Light(qSLensFlareEmissionParam& a_ro) { a_ro = m_oLight; }
    // The flare of the light: a halo and two advanced quads, occlusion on.
    void _Flares()
    {
        auto* const pHalo = qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()->CreateObjectPtrT<qCHaloLensFlareSettings>();
        pHalo->m_pMaterial = m_pLensMaterial;
        pHalo->m_pTexture = m_pTexture;
        pHalo->m_fSize = 0.25f;
        pHalo->m_oColor = qCColor(1.0f, 0.7f, 0.3f, 0.9f);
        m_oGroup.AddSetting(*pHalo);
        struct
        {
            float fDispersal, fHalfHeight, fRatio, fRotation;
            qCColor c;
        } const aAdvanced[] = {{-0.6f, 0.12f, 1.0f, 0.0f, {0.3f, 0.5f, 1.0f, 0.7f}},
                               {0.35f, 0.08f, 2.0f, 0.5f, {0.3f, 1.0f, 0.4f, 0.6f}}};
        for (auto const& r : aAdvanced)
        {
            auto* const p = qCTRegisterClass<qCAdvancedLensFlareSettings>::MetaClass()->CreateObjectPtrT<qCAdvancedLensFlareSettings>();
            p->m_oParam.m_pMaterial = m_pLensMaterial;
            p->m_oParam.m_pTexture = m_pTexture;
            p->m_oParam.m_fDispersal = r.fDispersal;
            p->m_oParam.m_fScreenHalfHeight = r.fHalfHeight;
            p->m_oParam.m_fWidthHeightRatio = r.fRatio;
            p->m_oParam.m_fImageRotation = r.fRotation;
            p->m_oParam.m_cColor = r.c;
            m_oGroup.AddSetting(*p);
        }
        m_oGroup.SynchronizeRuntimePool(m_oPool);
        m_oPool.m_oEmissionCall = qCTCall1<qSLensFlareEmissionParam&>(this, &qCGlLensFlareTest::_Light);
        m_oPool.m_pQueryPrim = &m_oPrim;
        m_oPrim.m_fRadius = 0.1f;
        m_pQuery->RegisterPrimitive(m_oPrim);
        m_oPool.AddToLayer(*m_pLensLayer, true);
    }
    // One frame of the three layers in order; the box when asked.
    void _Frame(unsigned int a_uFrame, bool a_bBox)
    {
        m_oPipeline.m_uFrameCounter = a_uFrame;
        if (a_bBox)
        {
            qCDrawPrimitive o;
            o.m_pMeshData = &m_oBox;
            o.m_pMaterial = m_pBoxMaterial.Get();
            o.m_pWorldMatrix = &qCMatrix4::Identity;
            o.m_pWorldBox = &m_oBox.GetBBox();
            m_pScene->m_vpAutoPasses[0]->AddObject(o, nullptr);
        }
        m_pScene->Render(m_oPipeline, m_oView);
        m_pQuery->Render(m_oPipeline, m_oView);
        m_pLensLayer->Render(m_oPipeline, m_oView);
        // The software renderer draws on its own threads: on a busy machine a
        // query can still be running when the next frame waits its bounded
        // time for it, and that frame keeps the older count. Finished here,
        // each frame reads what the frame before it drew, however loaded.
        g_oGl.Finish();
    }
    // The target's colour, top row first.
    qSTestImage _Picture()
    {
        qSTestImage o = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 0, 0);
        m_pModule->GetTextureBufferFromVideoMemory(*m_pTarget->GetColor(0), o.vRgba.data(), unsigned(o.vRgba.size()));
        return o;
    }
    // The fade the flare was drawn with in the frame just rendered.
    float _Fade(unsigned int a_uFrame) const
    {
        return qCLensFlareRuntimePool::ComputeFade(m_oPrim.m_aoSlots[qCQueryRenderLayerPrim::ReadSlot(a_uFrame)].m_fRatio);
    }

    qCRenderSettings m_oSaved;
    qCGlStates m_oStates;
    qCArchiveEntry m_oFlatEntry, m_oLensEntry;
    qCTResourcePtr<qCShader> m_pFlat, m_pLens;
    qCTResourcePtr<qCMaterial> m_pSavedQuery, m_pQueryMaterial, m_pBoxMaterial, m_pLensMaterial;
    qCTResourcePtr<qCTexture> m_pTexture;
    qCTResourcePtr<qCRenderTarget> m_pTarget;
    qCMeshBuffer m_oBox;
    qCCamera m_oCamera;
    qCGfxView m_oView;
    qCRenderPipeline m_oPipeline;
    qCGlLensFlareSceneLayer* m_pScene = nullptr;
    qCQueryRenderLayer* m_pQuery = nullptr;
    qCLensRenderLayer* m_pLensLayer = nullptr;
    qCLensFlareSettingsGroup m_oGroup;
    qCLensFlareRuntimePool m_oPool;
    qCQueryRenderLayerPrim m_oPrim, m_oCentre;
    qSLensFlareEmissionParam m_oLight;
};
