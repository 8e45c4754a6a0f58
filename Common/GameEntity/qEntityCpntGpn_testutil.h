// Test kit of the perception components: a scene with an entity context, a
// positioning-node context and, when asked, a line-of-sight context made
// through reflection by its class id (as data make it); entity kinds built
// before the level registers, then spawned at a position facing a direction.
#pragma once

#include "Common/GameEntity/qGameEntity_testutil.h"

#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntityCpntLineOfSight.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"

// Frees the dynamic meshes that manual meshes left to their libraries, which
// would otherwise outlive the classes the test program ends with.
struct qSGpnTestMeshFlush
{
    ~qSGpnTestMeshFlush()
    {
        for (unsigned int u = 1; u != 0;)
            u = g_oGeometryLibrary.FlushPendingResources() + g_oMeshLibrary.FlushPendingResources()
                + g_oMeshBufferLibrary.FlushPendingResources();
    }
};

class qCGpnTestWorld
{
public:
    explicit qCGpnTestWorld(bool a_bGpnContext = true, bool a_bLosContext = false)
    {
        if (a_bGpnContext)
        {
            m_pGpn = qCTRegisterClass<qCGpnSceneContext>::MetaClass()->CreateObjectPtrT<qCGpnSceneContext>();
            m_oScene.AddSceneContext(*m_pGpn);
        }
        if (a_bLosContext)
        {
            qIMetaClass const* const p = qCMetaClassLister::GrabInstance().TryFindMetaClass(263644522);
            m_pLos = p ? p->CreateObjectPtrT<qCLosSceneContext>() : nullptr;
            if (m_pLos)
                m_oScene.AddSceneContext(*m_pLos);
        }
    }
    ~qCGpnTestWorld()
    {
        // Entities go first: their nodes and queries sit in the contexts' trees.
        m_oScene.m_pContext->m_oSpawner.DespawnAll();
        if (m_pLos)
            m_oScene.DestroySceneContext(*m_pLos);
        if (m_pGpn)
            m_oScene.DestroySceneContext(*m_pGpn);
    }

    qCEntitySettings& AddKind(char const* a_szName) { return m_oScene.AddSettingsGo(a_szName).GrabEntitySettings(); }
    template <class T>
    static T* AddCpnt(qCEntitySettings& a_roKind, char const* a_szName, bool a_bAuto = true)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->m_oCpntId.SetName(qCTStr<char>(a_szName));
        p->m_bAutoActivate = a_bAuto;
        a_roKind.m_vpCpntSettings.AddParam(p);
        return p;
    }
    // A kind with one positioning-node component "Gpn" of that radius and root.
    qCEntitySettings& AddGpnKind(char const* a_szName, float a_fRadius, int a_iRoot = 0)
    {
        qCEntitySettings& ro = AddKind(a_szName);
        qCEntityCpntGpnSettings* const p = AddCpnt<qCEntityCpntGpnSettings>(ro, "Gpn");
        p->m_oRadiusPicker.m_oDefaultValue.SetValue(a_fRadius);
        p->m_iGpnRootId = a_iRoot;
        return ro;
    }
    void Start() { m_oScene.RegisterAll(); }
    qCEntity* Spawn(qCEntitySettings& a_roKind, qCVec3 const& a_vAt, qCVec3 const& a_vFacing = qCVec3::UnitZ)
    {
        qCEntitySpawnData oData;
        oData.m_v3Position = a_vAt;
        oData.m_v3Direction = a_vFacing;
        return m_oScene.Spawn(a_roKind, oData);
    }
    // One frame of one fixed step.
    void Step() { m_oScene.Frame(0.04f); }
    template <class T>
    static T* Cpnt(qCEntity& a_roEntity, char const* a_szName)
    {
        return a_roEntity.FindFirstEntityCpntT<T>(qCHashId(qCTStr<char>(a_szName), 0), false);
    }

    qSGpnTestMeshFlush m_oFlush;
    qSEntityTestWarnings m_oWarnings;
    qCEntityTestScene m_oScene;
    qCGpnSceneContext* m_pGpn = nullptr;
    qCLosSceneContext* m_pLos = nullptr;
};

// A settings object saved at an older minor: the meta-class's minor is lowered while it is written.
template <class T>
struct qSGpnTestOlderMinor
{
    explicit qSGpnTestOlderMinor(unsigned int a_uMinor)
        : m_pClass(const_cast<qCMetaClass*>(dynamic_cast<qCMetaClass const*>(qCTRegisterClass<T>::ms_pMetaClass))),
          m_oKept(m_pClass->GetVersion())
    {
        m_pClass->SetVersion(qMakeClassVersion(1, a_uMinor));
    }
    ~qSGpnTestOlderMinor() { m_pClass->SetVersion(m_oKept); }
    qCMetaClass* m_pClass;
    qCVersion m_oKept;
};
