// The bridge's test fixtures shared by its test files: a "KModels" archive
// whose entries the tests list in order with the bridge set up on a game
// scene of its own, models of a few meshes made in memory, and the game
// engine's graphics world with a root branch for the leaf tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qHash.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/Clone/CClone.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LeafAdditionnalData.h"

// "KModels" with entries listed in this order (each added at the front of
// the archive, so the list is walked last added first), the libraries
// started and the bridge set up on a game scene of its own.
class qCZ4BridgeModelsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
        qCArchive& roArchive = g_oArchiveManager._CreateArchive("KModels"_qs, false);
        // Walked newest first: listed here in search order, added in reverse.
        std::vector<char const*> const vEntries = {
            "decor/rock_01.fbx",       "Old/Decor/Rock_01.fbx", "Set/Props/Crate.fbx", "Crate.fbx",
            "Elsewhere/Barrel.fbx",   "Decor/Sky_Dome.fbx",    "Decor/Mountains_BK.fbx", "Decor/Tree.fbx",
            "Decor/Bush.fbx",          "Decor/Clone.fbx",         "Decor/Cube.fbx",
        };
        for (auto it = vEntries.rbegin(); it != vEntries.rend(); ++it)
            roArchive.AddEntry(qCTStr<char>(m_oTree / *it), qCTStr<char>(*it));
        qCZ4Bridge::SetupGameScene(m_oScene);
    }
    void TearDown() override
    {
        qCZ4Bridge::UnloadAllResources();
        qCZ4Bridge::UnSetupGameScene();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }

    // A converted model of a_uMeshes unit boxes, cooked for its "KModels"
    // entry as the cooking tools write it.
    static bool _WriteCookedModel(char const* a_szEntry, unsigned int a_uMeshes)
    {
        qCResourceRef const oRef("KModels"_qs, qCTStr<char>(a_szEntry), qCTRegisterClass<qCGeometry>::MetaClass());
        qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
        if (!pEntry)
            return false;
        qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension,
                                          "_Cooking"_qs, nullptr, &qCCookingPlatform::PfmEditor);
        qCGeometry oModel;
        for (unsigned int u = 0; u < a_uMeshes; ++u)
        {
            qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
            pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
            pMesh->m_pMeshBuffer->GrabSingle()->AddBox(qCVec3(-0.5f), qCVec3(0.5f), qColors::White, false);
            pMesh->m_pMeshBuffer->RecomputeBBox();
            oModel._AddMesh(pMesh);
        }
        bool const bWritten = qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath)
                              && qISerializable::SaveContentToFile(oModel, oInfo.m_sCookedFilePath.m_sz, true);
        oModel.Unload();
        return bWritten;
    }

    static void _Name(CGeometry& a_roGeometry, char const* a_szName)
    {
        a_roGeometry.m_sName = a_szName;
        a_roGeometry.m_i16NameLength = static_cast<int16_t>(std::strlen(a_szName));
        a_roGeometry.m_ui32NameId = _Id(a_szName);
    }
    static void _Name(CCloneLink& a_roClone, char const* a_szName, unsigned int a_uId)
    {
        std::strcpy(a_roClone.m_szGeomName, a_szName);
        a_roClone.m_i16GeomNameLength = static_cast<int16_t>(std::strlen(a_szName));
        a_roClone.m_uiGeomNameId = a_uId;
    }
    static unsigned int _Id(char const* a_szName)
    {
        return *a_szName ? qCHashId::BuildId(qCTStr<char>(a_szName), qCHashId::c_uLowerCase) : 0u;
    }
    static std::string _Stream(qCTResourcePtr<qCGeometry> const& a_rp)
    {
        return a_rp.Get() ? std::string(a_rp->GetStreamId().m_sz, a_rp->GetStreamId().GetLength()) : "<null>";
    }

    qCTestResourceTree m_oTree;
    qCZ4GameScene m_oScene;
};

// A geometry of a_uMeshes unit-box meshes, of no archive.
inline qCTResourcePtr<qCGeometry> qZ4TestModel(unsigned int a_uMeshes)
{
    qCTResourcePtr<qCGeometry> p = qCGeometry::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
        qCRscRequest(0u));
    for (unsigned int u = 0; u < a_uMeshes; ++u)
    {
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer->LoadDefault();
        p->_AddMesh(pMesh);
    }
    return p;
}

// The models made by a test go with it: dynamic resources left to the
// libraries' own exit would unload after their classes are gone.
class qCZ4NodeDataTest : public testing::Test
{
protected:
    void TearDown() override { qCGeometry::FlushPendingLibraries(); }
};

// The bridge set up with its models, the game engine's graphics world with
// a root branch (the renderer's root node, as a level names it), and a node
// under which the cases hang their leaves.
class qCZ4BridgeLeafTest : public qCZ4BridgeModelsTest
{
protected:
    void SetUp() override
    {
        qCZ4BridgeModelsTest::SetUp();
        g_pYellowPages->SetRendererRootNode(&m_oRoot);
    }
    void TearDown() override
    {
        g_pYellowPages->SetRendererRootNode(nullptr);
        qCZ4Bridge::_GraphicNodeDestroyNow(m_oBranch);
        qCZ4BridgeModelsTest::TearDown();
    }
    qCZ4BridgeLeafAdditionnalData* _Data(CSGLeaf const& a_ro)
    {
        return static_cast<qCZ4BridgeLeafAdditionnalData*>(a_ro.m_pAdditionnalData);
    }
    qCZ4NodeAdditionnalData* _NodeData(CSGLeaf const& a_ro)
    {
        return dynamic_cast<qCZ4NodeAdditionnalData*>(a_ro.m_pAdditionnalData);
    }
    CSGRootNode& _Root() { return m_oRoot; }
    qI3dGraphNode& _SceneRoot() { return m_oScene.GrabSceneGraph().GrabRootNode(); }

    kgl::CGraphicWorld w;
    CSGRootNode m_oRoot;
    CNode m_oBranch;
};
