// Test help for light objects and lens flares: a main render window whose
// pipeline holds a lens layer and a query layer, a recording module that
// logs query cancels, a game scene with one level, a settings object with one
// halo element, and a controller that logs what a light hands it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qLensFlareKinds.h"
#include "Common/Game/qBaseLightGo.h"
#include "Common/Game/qDirectionnalLightGo.h"
#include "Common/Game/qLensFlareRuntimeHelper.h"
#include "Common/Game/qLensFlareSettingsGo.h"
#include "Common/Game/qOmniLightGo.h"
#include "Common/Game/qSpotLightGo.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"

// Logs each cancel as "cancel" into the render log.
class qCLightTestRenderModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    void CancelQuery(qCRenderQueryParams& a_ro) override
    {
        ++m_uCancels;
        qCRecordingRenderModule::CancelQuery(a_ro);
    }
    unsigned int m_uCancels = 0;
};

// Logs every call as "<call> <light name>;".
class qCLightTestController : public qCLightControllerGo
{
    qDECLARE_CLASS(qCLightTestController, qCLightControllerGo, 9216301)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    void UpdateLight(qCBaseLightGo& a_ro) override { _Log("update", a_ro); }
    void OnLightStateLoaded(qCBaseLightGo& a_ro) override { _Log("loaded", a_ro); }
    void AddLight(qCBaseLightGo& a_ro) override { _Log("add", a_ro); }
    void RemoveLight(qCBaseLightGo& a_ro) override { _Log("remove", a_ro); }

    std::string m_sLog;

private:
    void _Log(char const* a_szWhat, qCBaseLightGo const& a_ro)
    {
        m_sLog += std::string(a_szWhat) + " " + (a_ro.GetGoName().m_sz ? a_ro.GetGoName().m_sz : "") + ";";
    }
};

class qCLightSceneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oSavedSettings = qCRenderSettings::Get();
        qCLensFlareRuntimeHelper::_ResetDefaultLayers();
        m_oWindow.m_pView = &m_oView;
        m_oEngine.m_pMainRenderWindow = &m_oWindow;
        BuildPipeline(true, true);
    }
    void TearDown() override
    {
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
        m_oView.m_pPipeline = nullptr;
        m_pPipeline.reset();
        m_oEngine.m_pMainRenderWindow = nullptr;
        qCLensFlareRuntimeHelper::_ResetDefaultLayers();
        // The query layers' spheres go now, while their classes are known.
        g_oMeshBufferLibrary.FlushPendingResources();
        qCRenderSettings::Grab() = m_oSavedSettings;
    }
    // A new pipeline in the view, with the layers asked for; the old one goes.
    void BuildPipeline(bool a_bLens, bool a_bQuery)
    {
        m_oView.m_pPipeline = nullptr;
        m_pPipeline.reset();
        m_pPipeline = std::make_unique<qCRenderPipeline>();
        m_pLensLayer = a_bLens ? new qCLensRenderLayer : nullptr;
        m_pQueryLayer = a_bQuery ? new qCQueryRenderLayer : nullptr;
        if (m_pLensLayer)
            m_pPipeline->AddLayer(*m_pLensLayer);
        if (m_pQueryLayer)
            m_pPipeline->AddLayer(*m_pQueryLayer);
        m_oView.m_pPipeline = m_pPipeline.get();
    }
    template <class T>
    T& Add(char const* a_szName)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->SetGoName(qCTStr<char>(a_szName));
        m_oLevel.AddGameObject(*p);
        return *p;
    }
    // A settings object of the given name with one halo element.
    qCLensFlareSettingsGo& AddSettings(char const* a_szName)
    {
        qCLensFlareSettingsGo& ro = Add<qCLensFlareSettingsGo>(a_szName);
        ro.m_oSettingsGroup.AddSetting(*qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()
                                            ->CreateObjectPtrT<qCHaloLensFlareSettings>());
        return ro;
    }
    void Register()
    {
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
    }
    void Unregister()
    {
        m_oScene.RemoveLevel(m_oLevel);
        m_bIn = false;
    }
    // Quads of a pool that sit in the given layer.
    static unsigned int QuadsIn(qCLensFlareRuntimePool const& a_ro, qCLensRenderLayer const* a_pLayer)
    {
        unsigned int u = 0;
        for (unsigned int i = 0; i < a_ro.m_vpRuntimes.GetLength(); ++i)
            if (auto const* p = dynamic_cast<qILensFlareRsRuntime const*>(a_ro.m_vpRuntimes[i]))
                u += p->m_pLayer == a_pLayer && a_pLayer != nullptr;
        return u;
    }
    static bool PrimIn(qCQueryRenderLayer const* a_pLayer, qCQueryRenderLayerPrim const& a_ro)
    {
        if (!a_pLayer)
            return false;
        for (unsigned int u = 0; u < a_pLayer->m_vpPrims.GetLength(); ++u)
            if (a_pLayer->m_vpPrims[u] == &a_ro)
                return true;
        return false;
    }
    unsigned int RenderLightCount()
    {
        qCSceneGraphRenderCache& ro = m_oScene.GrabSceneGraph().GrabRenderCache();
        unsigned int u = 0;
        for (qC3dOmniLight* p = ro.m_oOmniLights.GetFirst(); !ro.m_oOmniLights.IsEnd(p); p = p->qCTNodeListNode<qC3dOmniLight, 0>::GetNext())
            ++u;
        for (qC3dSpotLight* p = ro.m_oSpotLights.GetFirst(); !ro.m_oSpotLights.IsEnd(p); p = p->qCTNodeListNode<qC3dSpotLight, 0>::GetNext())
            ++u;
        for (qC3dDirectionalLight* p = ro.m_oDirectionalLights.GetFirst(); !ro.m_oDirectionalLights.IsEnd(p);
             p = p->qCTNodeListNode<qC3dDirectionalLight, 0>::GetNext())
            ++u;
        return u;
    }

    qSEngineCallLog m_oEngineLog;
    qCTestEngine m_oEngine{m_oEngineLog};
    qSRenderCallLog m_oRenderLog;
    qCLightTestRenderModule m_oModule{m_oRenderLog};
    qCRecordingRenderWindow m_oWindow{m_oRenderLog};
    qCGfxView m_oView;
    std::unique_ptr<qCRenderPipeline> m_pPipeline;
    qCLensRenderLayer* m_pLensLayer = nullptr;      // the pipeline's
    qCQueryRenderLayer* m_pQueryLayer = nullptr;    // the pipeline's
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    bool m_bIn = false;
    qCRenderSettings m_oSavedSettings;
};
