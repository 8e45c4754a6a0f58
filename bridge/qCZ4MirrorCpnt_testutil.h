// Test kit of the game's mirror components: the game scene's real entity
// context and spawner under the bridge, one entity settings game object the
// test fills with components (then registered with Begin), hook kinds that
// answer the game engine's idents, and an animated node with the three-bone
// test skeleton and names of the test's choice. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KHero/IKBonusEntityCpnt.h"
#include "Commun/K/KHero/IKEnemyEntityCpnt.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/GameEntity/qGameEntity_testutil.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKLockableEntityCpnt.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Entity.h"
#include "bridge/qCZ4EntitySceneContext.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4MirrorEntityHost.h"

// The hook kinds of the game's enemies (also enemies in general), bonuses
// and crumbling zones, holding their components as the real kinds will.
class CZ4TestEnemyHook : public TKTestClass<2, 228, IKHook>, public IKEnemyEntityCpntHolder
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == eIdentEnemyHook || TKTestClass::IsKindOfClass(a_uIdent);
    }
};
class CZ4TestBonusHook : public TKTestClass<2, 114, IKHook>, public IKBonusEntityCpntHolder
{
};
class CZ4TestCrumblyZoneHook : public TKTestClass<2, 230, IKHook>
{
};
class CZ4TestPlainHook : public TKTestClass<2, 1903, IKHook>
{
};

class qCZ4CpntTestScene : public qCZ4GameScene
{
public:
    void Frame()
    {
        qSTime t;
        t.m_fDelta = 0.02f;
        _GameUpdate(t);
    }
};

// Members go in reverse: entities before the scene, the scene before the
// scene library's engine.
struct qCZ4MirrorCpntTest : ::testing::Test
{
    qCZ4MirrorCpntTest()
    {
        m_oWorld.Register<CZ4TestEnemyHook>();
        m_oWorld.Register<CZ4TestBonusHook>();
        m_oWorld.Register<CZ4TestCrumblyZoneHook>();
        m_oWorld.Register<CZ4TestPlainHook>();
        IKMirrorEntityHost::Install(&qCZ4MirrorEntityHost::Grab());
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
        m_oScene.GameAssigned();
        m_oScene.m_pEntitySceneContext->PreGameStart();
        qCZ4Bridge::SetupGameScene(m_oScene);
        m_pGo = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
        m_pGo->SetGoName("Mirror"_qs);
        m_oLeaf.LocalMatrix().pos = {1.0f, 2.0f, 3.0f};
        m_oLeaf.WorldMatrix().pos = {7.0f, 8.0f, 9.0f};
    }
    ~qCZ4MirrorCpntTest() override
    {
        m_oScene.m_pEntitySceneContext->GrabSpawner().DespawnAll();
        m_oScene.m_pEntitySceneContext->PostGameStop();
        if (m_bBegun)
            m_oScene.RemoveLevel(m_oLevel);
        else
            qISerializer::_DestroyObject(m_pGo);
        qCZ4Bridge::UnSetupGameScene();
        m_oScene.GameClearing();
        IKMirrorEntityHost::Install(nullptr);
        for (IKHook* p : m_vpHooks)
            m_oWorld.m_Factory.DeleteClass(p);
        m_oAnimated.Destroy();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }

    // A component settings of the entity, named, auto-activated or not.
    template <class T>
    T* AddCpnt(char const* a_szName, bool a_bAuto = true)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->m_oCpntId.SetName(qCTStr<char>(a_szName));
        p->m_bAutoActivate = a_bAuto;
        m_pGo->GrabEntitySettings().m_vpCpntSettings.AddParam(p);
        return p;
    }
    // A recorder that logs its switches ("on Name", "off Name").
    void AddRecorder(char const* a_szName) { qEntityTestAddRecorder(m_pGo->GrabEntitySettings(), a_szName); }
    static void Pick(qCEntityCpntPicker& a_ro, char const* a_szName) { a_ro.m_oCpntName.SetName(qCTStr<char>(a_szName)); }
    // The settings registered: from now on entities can be spawned.
    void Begin()
    {
        m_oLevel.AddGameObject(*m_pGo);
        m_oScene.AddLevel(m_oLevel, true);
        m_bBegun = true;
    }

    template <class THook>
    THook* MakeHook(IKSerializable* a_pNode)
    {
        THook* const p = dynamic_cast<THook*>(m_oWorld.m_Factory.CreateClass(THook().GetClassType(), THook().GetClassID()));
        if (p)
        {
            p->m_apRefs[1] = a_pNode;
            m_vpHooks.push_back(p);
        }
        return p;
    }
    // An entity of the settings mirroring the object (null: nothing), at the origin.
    qCEntity* Spawn(IKBaseClass* a_pObject)
    {
        qCZ4EntitySpawnData oData;
        oData.m_pKObject = a_pObject;
        qCEntity* const p = m_oScene.m_pEntitySceneContext->CreateNewEntity(m_pGo->GetEntitySettings());
        if (p)
            m_oScene.m_pEntitySceneContext->GrabSpawner().AddSpawnableObject(*p, oData);
        return p;
    }
    template <class T>
    static T* Cpnt(qCEntity& a_ro, char const* a_szName)
    {
        return a_ro.FindFirstEntityCpntT<T>(qCHashId(qCTStr<char>(a_szName), 0), false);
    }
    // The animated node: the test skeleton, its bones named as given (at most three).
    void MakeAnimated(std::vector<char const*> const& a_vszNames)
    {
        m_oAnimated.m_pHierarchyFrame = kgl::MakeTestSkeleton();
        m_oAnimated.m_pHierarchy = LpHAnimFrameGetHierarchy(m_oAnimated.m_pHierarchyFrame);
        size_t const uSize = CAnimatedNode::c_uBoneNameSize;
        m_oAnimated.m_pBoneNames = static_cast<char*>(std::calloc(a_vszNames.size() + 1, uSize));
        m_oAnimated.m_ui32BoneNamesCapacity = static_cast<uint32_t>(a_vszNames.size() + 1);
        for (size_t i = 0; i < a_vszNames.size(); ++i)
            std::strncpy(m_oAnimated.m_pBoneNames + i * uSize, a_vszNames[i], uSize - 1);
        m_oAnimated.m_ui32NbBoneNames = static_cast<uint32_t>(a_vszNames.size());
    }

    qCTestResourceTree m_oTree;
    LtAnimTestEngine m_oLw;   // the nodes' frames, skeletons among them
    CKTestWorld m_oWorld;
    CSGLeaf m_oLeaf;
    CAnimatedNode m_oAnimated;
    std::vector<IKHook*> m_vpHooks;
    qCZ4CpntTestScene m_oScene;
    qCGameLevel m_oLevel;
    qCEntitySettingsGo* m_pGo = nullptr;
    bool m_bBegun = false;
};
