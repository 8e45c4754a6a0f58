// The play state's scene copy over 10,000 game-engine nodes with a model
// each (5 % of them moved by the game engine every frame) and 200 animated
// nodes of 60 bones each, among 64 light boxes, beside a hand-written loop
// over flat arrays doing the same required work: per visible leaf the
// 64-byte comparison with its engine node, the matrix copy with its axis
// normalisation and validity test, the visibility and colour writes (the
// colour refresh reads the material's own colour anew each frame); for the
// moved leaves the transform writes, the light-box lighting of their sampling
// box and the override pointed at it; for the animated nodes the bone
// matrices into their poses.
// Both count the program's allocations over the timed frames: none is
// expected.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4DynamicLightSettings.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LeafAdditionnalData.h"
#include "bridge/qCZ4LightBlocGo.h"
#include "bridge/qCZ4PlayGsSync.h"

namespace
{
constexpr unsigned int c_uLeaves = 10000;
// 10,000 / 20 = 500 nodes a frame. MoveFrame relies on this staying well below c_uLeaves to pick
// different nodes.
constexpr unsigned int c_uMovedPerFrame = c_uLeaves / 20;   // 5 %
constexpr unsigned int c_uAnimated = 200;
constexpr unsigned int c_uBones = 60;
constexpr unsigned int c_uLightBoxes = 64;
qCColor const c_cMaterial(1.0f, 0.5f, 0.25f, 1.0f);

struct SSyncRandom
{
    uint32_t m_u = 2024u;
    float Next(float a_fMin, float a_fMax)
    {
        // Wraps modulo 2^32; the top 24 bits then become a fraction from 0 to just under 1. The
        // fixed seed gives the same scene on every run of the program.
        m_u = m_u * 1664525u + 1013904223u;
        return a_fMin + (a_fMax - a_fMin) * float(m_u >> 8) / float(1u << 24);
    }
};

// Writes unit axes and a position. The unit axes matter to FlatCopy: normalising them changes no
// bit, so an unmoved leaf still compares equal to its stored world.
void SyncPlace(LwMatrix& a_rm, float a_fX, float a_fY, float a_fZ)
{
    a_rm.right = LwV3d{1.0f, 0.0f, 0.0f};
    a_rm.up = LwV3d{0.0f, 1.0f, 0.0f};
    a_rm.at = LwV3d{0.0f, 0.0f, 1.0f};
    a_rm.pos = LwV3d{a_fX, a_fY, a_fZ};
}

// The game engine's world and the bridge's data for it, made once.
struct SSyncScene
{
    // The order counts: start-up functions first, then the settings file, the archives that read
    // it, the libraries on top of the archives, and the game scene. Only then are resources
    // requested and nodes given their bridge data.
    SSyncScene()
    {
        // The program's start-up functions (classes, libraries), as the game's start runs them.
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true);
        // The process id keeps two runs at the same time from sharing a folder, which the
        // destructor of either would remove.
        m_oFolder = std::filesystem::temp_directory_path() / ("qZ4PlayGsSync_bench." + std::to_string(::getpid()));
        std::filesystem::create_directories(m_oFolder);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before ScanArchives is given its path.
        std::ofstream(m_oFolder / "EngineSettings.ini") << "[Debug]\nUseRscCache=0\n";
        g_oArchiveManager.Init(qCTStr<char>(m_oFolder.c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oFolder / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        qCZ4Bridge::SetupGameScene(m_oScene);
        g_pYellowPages->SetRendererRootNode(&m_oRoot);

        // One model for the nodes: a 1 m box mesh whose material tints it.
        m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
        // SFlatScene looks this parameter up by the same name and reads it as a four-component
        // value, so name and type must stay in step with the lookup there.
        m_pMaterial->m_oParams.AddParamVec4(qCGfxId("u_objectColor"))->SetValueColor(c_cMaterial);
        m_pModel = _Model(qCTResourcePtr<qCSkeleton>());
        qCTResourcePtr<qCSkeleton> pSkeleton = qCSkeleton::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false), qCRscRequest(0u));
        for (unsigned int b = 0; b < c_uBones; ++b)
            {
            char szName[16];
            // The skeleton holds the bones in reverse order: its bone 0 is "Bip:Bone59" and its
            // bone 59 is "Bip:Bone00", while the nodes below name theirs from "Bone00" up.
            // Matching therefore has to go by name, and an index copied straight across would be
            // wrong. SFlatScene writes the same reversal into m_auMap.
            std::snprintf(szName, sizeof(szName), "Bip:Bone%02u", c_uBones - 1 - b);
            pSkeleton->_AddBone(qCTStr<char>(szName));
        }
        m_pSkinned = _Model(pSkeleton);

        SSyncRandom r;
        // Points at the link the next node has to fill, at first the root's first child. Both
        // loops below share it, so the animated nodes follow the plain ones in a single sibling
        // list.
        CSGLeaf** ppLink = &m_oRoot.m_pFirstChild;
        // Fixed arrays, never resized: the sibling links, the bridge data and the flat leaves all
        // hold addresses into them.
        m_vNodes.reset(new CNode[c_uLeaves]);
        // One array for both kinds of node: the first c_uLeaves entries belong to the plain nodes,
        // the rest to the animated ones.
        m_vGeometries.reset(new CGeometry[c_uLeaves + c_uAnimated]);
        for (unsigned int u = 0; u < c_uLeaves; ++u)
        {
            CNode& ro = m_vNodes[u];
            CGeometry& roGeometry = m_vGeometries[u];
            // The casts keep the low byte, so node 300 gets red 44 and green 1. Red and green
            // together differ for every plain node, as 10,000 is below 65,536.
            roGeometry.m_Color = LwRGBA{uint8_t(u), uint8_t(u >> 8), 128, 255};
            ro.m_pFirstGeometry = &roGeometry;
            SyncPlace(ro.LocalMatrix(), r.Next(-100.0f, 100.0f), r.Next(0.0f, 10.0f), r.Next(-100.0f, 100.0f));
            // World equals local because the nodes hang directly under the root; it is written by
            // hand here and again in MoveFrame.
            ro.WorldMatrix() = ro.LocalMatrix();
            _Hang(ro, ppLink);
            // Must come before the next line, which goes through m_pAdditionnalData to attach the
            // model.
            qCZ4Bridge::InitLeafAdditionnalData(&ro);
            static_cast<qCZ4NodeAdditionnalData*>(ro.m_pAdditionnalData)->AddGraphicObject(m_pModel);
        }
        m_vAnimated.reset(new CAnimatedNode[c_uAnimated]);
        std::vector<LwInt32> viFlags(c_uBones, 0), viIds(c_uBones);
        for (unsigned int b = 0; b < c_uBones; ++b)
            viIds[b] = LwInt32(b + 1);
        for (unsigned int u = 0; u < c_uAnimated; ++u)
        {
            CAnimatedNode& ro = m_vAnimated[u];
            ro.m_pHierarchy = LpHAnimHierarchyCreate(int(c_uBones), viFlags.data(), viIds.data(), hAnimHierarchyLocalSpace, 48);
            size_t const uSize = CAnimatedNode::c_uBoneNameSize;
            // One zeroed block of fixed-size slots: the name of bone b starts at b * uSize.
            ro.m_pBoneNames = static_cast<char*>(std::calloc(c_uBones, uSize));
            for (unsigned int b = 0; b < c_uBones; ++b)
                std::snprintf(ro.m_pBoneNames + b * uSize, uSize, "Bone%02u", b);
            ro.m_ui32BoneNamesCapacity = ro.m_ui32NbBoneNames = c_uBones;
            CGeometry& roGeometry = m_vGeometries[c_uLeaves + u];
            roGeometry.m_Color = LwRGBA{uint8_t(u), 64, 128, 255};
            ro.m_pFirstGeometry = &roGeometry;
            SyncPlace(ro.LocalMatrix(), r.Next(-100.0f, 100.0f), 0.0f, r.Next(-100.0f, 100.0f));
            ro.WorldMatrix() = ro.LocalMatrix();
            _Hang(ro, ppLink);
            qCZ4Bridge::InitLeafAdditionnalData(&ro);
            static_cast<qCZ4NodeAdditionnalData*>(ro.m_pAdditionnalData)->AddGraphicObject(m_pSkinned);
        }
        for (unsigned int u = 0; u < c_uLightBoxes; ++u)
        {
            auto p = std::make_unique<qCZ4LightBlocGo>();
            qCVec3 const vHalf(r.Next(5.0f, 30.0f), r.Next(2.0f, 10.0f), r.Next(5.0f, 30.0f));
            qCVec3 const vCentre(r.Next(-100.0f, 100.0f), r.Next(0.0f, 10.0f), r.Next(-100.0f, 100.0f));
            // The box is given in world space at once, without the local box and position pair.
            p->SetWorldBox(qCBox3(vCentre - vHalf, vCentre + vHalf));
            p->m_uOcclusionLevel = unsigned(r.Next(0.0f, 10.99f));
            for (unsigned int n = 0; n < 3; ++n)
                p->SetLightConfig({qCColor(r.Next(0, 1), r.Next(0, 1), r.Next(0, 1), r.Next(0.2f, 1.0f)),
                                   qCVec3(r.Next(-1, 1), r.Next(-1, 1), r.Next(-1, 1))},
                                  n);
            // The scene gets a plain pointer while m_vpBoxes owns the object. The pointer has to
            // be taken before the move on the next line empties p.
            m_oScene.m_vpLightBlocs.AddParam(p.get());
            m_vpBoxes.push_back(std::move(p));
        }
    }
    // Takes down by hand what the constructor linked, in an order that lets nothing reach a freed
    // object: bridge data of the nodes, the root, the scene's light boxes, the models, then the
    // libraries and the archives. Runs at program exit, since the scene is a function-local
    // static.
    ~SSyncScene()
    {
        for (unsigned int u = 0; u < c_uLeaves; ++u)
        {
            qCZ4Bridge::_GraphicNodeDestroyNow(m_vNodes[u]);
            // The geometry belongs to m_vGeometries, which is destroyed before m_vNodes because
            // members go in reverse order of declaration. Without this the nodes would still point
            // at freed geometries in their own destructors.
            m_vNodes[u].m_pFirstGeometry = nullptr;
        }
        for (unsigned int u = 0; u < c_uAnimated; ++u)
        {
            CAnimatedNode& ro = m_vAnimated[u];
            qCZ4Bridge::_GraphicNodeDestroyNow(ro);
            ro.m_pFirstGeometry = nullptr;
            LpHAnimHierarchyDestroy(ro.m_pHierarchy);
            ro.m_pHierarchy = nullptr;
        }
        qCZ4Bridge::_GraphicNodeDestroyNow(m_oRoot);
        // The children live in the node arrays, which are gone before m_oRoot is destroyed, so the
        // root must not keep a link to them.
        m_oRoot.m_pFirstChild = nullptr;
        // m_vpBoxes is declared after m_oScene and so destroyed first; clearing the list keeps the
        // scene from holding pointers to deleted light boxes.
        m_oScene.m_vpLightBlocs.Clear();
        // The yellow pages are global and would otherwise go on pointing at a destroyed root.
        g_pYellowPages->SetRendererRootNode(nullptr);
        // The last references held here are dropped before the unloading below, so that the models
        // can go with it.
        m_pModel = qCTResourcePtr<qCGeometry>();
        m_pSkinned = qCTResourcePtr<qCGeometry>();
        m_pMaterial = qCTResourcePtr<qCMaterial>();
        qCZ4Bridge::UnloadAllResources();
        qCZ4Bridge::UnSetupGameScene();
        // What the models held goes now, while the libraries' classes live.
        qCGeometry::FlushPendingLibraries();
        g_oMaterialLibrary.FlushPendingResources();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        std::error_code e;
        // The overload with an error code reports a failure without throwing, which matters inside
        // a destructor.
        std::filesystem::remove_all(m_oFolder, e);
    }
    // Makes a model of one box mesh using the shared material. A null skeleton gives a plain
    // model; the animated nodes get one with c_uBones bones. The mesh has its buffer, its bounding
    // box and its material before it is added to the model.
    qCTResourcePtr<qCGeometry> _Model(qCTResourcePtr<qCSkeleton> const& a_pSkeleton)
    {
        qCTResourcePtr<qCGeometry> p = qCGeometry::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
            qCRscRequest(0u));
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer->GrabSingle()->AddBox(qCVec3(-0.5f), qCVec3(0.5f), qColors::White, false);
        pMesh->m_pMeshBuffer->RecomputeBBox();
        pMesh->m_pMaterial = m_pMaterial;
        p->_AddMesh(pMesh);
        p->m_pSkeleton = a_pSkeleton;
        return p;
    }
    // Appends to the sibling list in constant time. The caller's link pointer is taken by
    // reference: the node is written where it points, then it moves on to that node's own m_pNext,
    // ready for the next call.
    void _Hang(CSGLeaf& a_ro, CSGLeaf**& a_rppLink)
    {
        *a_rppLink = &a_ro;
        a_rppLink = &a_ro.m_pNext;
        a_ro.m_pParent = &m_oRoot;
    }
    // The game engine's frame: 5 % of the nodes moved, every animated node
    // posed in this render frame with its bones turned a little.
    void MoveFrame(unsigned int a_uFrame)
    {
        // The animated nodes get this new number as their last render frame below, which is what
        // marks them as posed in the current frame.
        ++g_ui16ThisRenderFrame;
        for (unsigned int k = 0; k < c_uMovedPerFrame; ++k)
        {
            // Each frame starts 500 nodes further and takes every seventh: frame 0 moves 0, 7, up
            // to 3493, and frame 1 moves 500, 507, up to 3993. As 499 * 7 is below c_uLeaves, no
            // node comes twice in one frame. The pattern repeats after 20 frames.
            CNode& ro = m_vNodes[(a_uFrame * c_uMovedPerFrame + k * 7u) % c_uLeaves];
            // The height only ever grows, so a moved node's matrix differs from the one copied
            // last time and the byte comparison finds it.
            ro.LocalMatrix().pos.y += 0.01f;
            ro.WorldMatrix() = ro.LocalMatrix();
            ro.m_bSyncNeeded = 1;
        }
        for (unsigned int u = 0; u < c_uAnimated; ++u)
        {
            CAnimatedNode& ro = m_vAnimated[u];
            ro.m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
            // The offset runs from 0 to 0.15 and starts again every 16 frames: bone 5 in frame 18
            // is at 5 + 0.02.
            for (unsigned int b = 0; b < c_uBones; ++b)
                ro.m_pHierarchy->matrices[b].pos.x = float(a_uFrame % 16) * 0.01f + float(b);
        }
    }
    // The engine graph after the copy: each node's world from its transform
    // (the scene graph's own step in a frame, not part of the copy).
    void UpdateEngineGraph()
    {
        // Without this step the engine nodes would keep their old world, and the next copy would
        // find the leaves of earlier frames different as well as the newly moved ones.
        for (unsigned int u = 0; u < c_uLeaves; ++u)
            static_cast<qCZ4BridgeLeafAdditionnalData*>(m_vNodes[u].m_pAdditionnalData)->m_oNode.ForceUpdateWorldTransformRec();
        for (unsigned int u = 0; u < c_uAnimated; ++u)
            static_cast<qCZ4BridgeLeafAdditionnalData*>(m_vAnimated[u].m_pAdditionnalData)->m_oNode.ForceUpdateWorldTransformRec();
    }

    std::filesystem::path m_oFolder;
    kgl::CGraphicWorld w;
    qCZ4GameScene m_oScene;
    CSGRootNode m_oRoot;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCTResourcePtr<qCGeometry> m_pModel, m_pSkinned;
    std::unique_ptr<CNode[]> m_vNodes;
    std::unique_ptr<CGeometry[]> m_vGeometries;
    std::unique_ptr<CAnimatedNode[]> m_vAnimated;
    std::vector<std::unique_ptr<qCZ4LightBlocGo>> m_vpBoxes;
};

SSyncScene& SyncScene()
{
    // One scene for both benchmarks, so node heights and frame numbers carry on from one to the
    // other.
    static SSyncScene s_Scene;
    return s_Scene;
}

void BM_SceneGraphCopy(benchmark::State& a_rState)
{
    SSyncScene& s = SyncScene();
    // Made anew each time the library calls this function, so the warm-up frames below run before
    // every measurement and not just the first.
    qCZ4PlayGsSync oSync;
    unsigned int uFrame = 0;
    // Two frames first: every node copied and lit once, the maps made.
    for (int i = 0; i < 2; ++i)
    {
        s.MoveFrame(uFrame++);
        oSync._SynchronizeSceneGraph();
        s.UpdateEngineGraph();
    }
    long lAllocations = 0;
    uint64_t uBytes = 0;
    for (auto _ : a_rState)
    {
        a_rState.PauseTiming();
        // Moving the nodes is the game engine's work, so it runs with the clock stopped. Both
        // allocation readings are taken after it and before the graph update, and cover the copy
        // alone.
        s.MoveFrame(uFrame++);
        a_rState.ResumeTiming();
        long const lBefore = g_lCountedAllocations;
        // A relaxed load is enough: only the difference of two readings of one counter is used,
        // and no other data depends on its order.
        uint64_t const uBefore = g_sTotalAlloc.load(std::memory_order_relaxed);
        oSync._SynchronizeSceneGraph();
        lAllocations += g_lCountedAllocations - lBefore;
        uBytes += g_sTotalAlloc.load(std::memory_order_relaxed) - uBefore;
        a_rState.PauseTiming();
        s.UpdateEngineGraph();
        a_rState.ResumeTiming();
    }
    a_rState.counters["allocations"] = double(lAllocations);
    a_rState.counters["engine_bytes"] = double(uBytes);
}
BENCHMARK(BM_SceneGraphCopy)->Unit(benchmark::kMicrosecond);

// ---- The hand-written loop over flat arrays -----------------------------------------------

struct SFlatLeaf
{
    // These pointers lead into the game engine's own nodes, so what MoveFrame writes is seen
    // without a further step. They stay valid because the node arrays are never resized and the
    // scene outlives the flat copy.
    LwMatrix const* m_pLocal;           // the game engine's, read in place
    LwMatrix const* m_pWorld;
    uint32_t const* m_pFlags;
    // The one pointer that is written through: FlatCopy clears the node's own flag after treating
    // it.
    uint8_t* m_pRefresh;
    LwRGBA const* m_pColor;
    qCVec4ShaderParam const* m_pOwnColor;   // its mesh material's object colour, found once; null: no mesh colour
    // The rows as FlatRows lays them out, 16 floats or 64 bytes, which is the size that is
    // compared.
    float m_afEngineWorld[16];          // the engine node's world, as the graph left it
    float m_afTranslation[3], m_afRotation[4], m_afScale[3];
    bool m_bVisible = true;
    float m_afColor[4];                 // the model's colour
    float m_afMeshColor[4];             // its mesh's object colour
    qCRenderLightConfig* m_pConfig;
    qCRenderLightConfig const* m_pLitBy = nullptr;   // the mesh override's light set
};

struct SFlatAnimated
{
    LwMatrix const* m_pBones;
    // For each bone of the game engine's hierarchy, the position of the same bone in the
    // skeleton's pose.
    unsigned int m_auMap[c_uBones];
    float m_afPose[c_uBones][16];
};

struct SFlatScene
{
    explicit SFlatScene(SSyncScene& a_ro)
    {
        qCVec4ShaderParam const* const pOwnColor =
            static_cast<qCVec4ShaderParam const*>(a_ro.m_pMaterial->m_oParams._FindParam(qCGfxId("u_objectColor")));
        m_oBox = a_ro.m_pModel->m_oBox;
        m_vLeaves.resize(c_uLeaves + c_uAnimated);
        m_vConfigs.reserve(c_uLeaves + c_uAnimated);
        for (unsigned int u = 0; u < c_uLeaves + c_uAnimated; ++u)
        {
            // Indices below c_uLeaves are plain nodes and the rest animated ones. The cast gives
            // both branches the type CNode, so one reference serves either.
            CNode& ro = u < c_uLeaves ? a_ro.m_vNodes[u] : static_cast<CNode&>(a_ro.m_vAnimated[u - c_uLeaves]);
            SFlatLeaf& r = m_vLeaves[u];
            r.m_pLocal = &ro.LocalMatrix();
            r.m_pWorld = &ro.WorldMatrix();
            r.m_pFlags = &ro.m_ui32Flags;
            r.m_pRefresh = &ro.m_bSyncNeeded;
            r.m_pColor = &ro.m_pFirstGeometry->m_Color;
            // Characters' models take no object colour: only the model's own.
            r.m_pOwnColor = u < c_uLeaves ? pOwnColor : nullptr;
            // Starts from the world the engine graph holds now, so leaves already up to date there
            // are not treated as changed in the first frame.
            std::memcpy(r.m_afEngineWorld,
                        &static_cast<qCZ4BridgeLeafAdditionnalData*>(ro.m_pAdditionnalData)->m_oNode.GetWorldTransform(), 64);
            m_vConfigs.push_back(std::make_unique<qCRenderLightConfig>(3));
            // The config is a separate heap object, so this address holds however m_vConfigs
            // stores its elements.
            r.m_pConfig = m_vConfigs.back().get();
        }
        m_vAnimated.resize(c_uAnimated);
        for (unsigned int u = 0; u < c_uAnimated; ++u)
        {
            m_vAnimated[u].m_pBones = a_ro.m_vAnimated[u].m_pHierarchy->matrices;
            // Follows from the reversed names in the skeleton: hierarchy bone 0 goes to pose entry
            // 59, and bone 59 to entry 0.
            for (unsigned int b = 0; b < c_uBones; ++b)
                m_vAnimated[u].m_auMap[b] = c_uBones - 1 - b;
        }
        m_pBoxes = &a_ro.m_oScene.m_vpLightBlocs;
    }
    qCBox3 m_oBox;
    std::vector<SFlatLeaf> m_vLeaves;
    std::vector<std::unique_ptr<qCRenderLightConfig>> m_vConfigs;
    std::vector<SFlatAnimated> m_vAnimated;
    qCTVector<qCZ4LightBlocGo*> const* m_pBoxes;
    qCZ4DynamicLightSettings m_oSettings;
};

// Lays the four vectors out as rows of four floats, with the position in elements 12 to 14. The
// fourth column is written as constants instead of being read from the source, so the result can
// be compared byte by byte.
inline void FlatRows(LwMatrix const& a_m, float* a_pf)
{
    LwV3d const* const apRows[4] = {&a_m.right, &a_m.up, &a_m.at, &a_m.pos};
    for (unsigned int r = 0; r < 4; ++r)
    {
        a_pf[r * 4 + 0] = apRows[r]->x;
        a_pf[r * 4 + 1] = apRows[r]->y;
        a_pf[r * 4 + 2] = apRows[r]->z;
        a_pf[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
    }
}

// One frame of the copy. Colours and visibility are written for every leaf; transform, rotation
// and lighting only for visible leaves that changed or ask for a refresh; bone matrices always.
void FlatCopy(SFlatScene& f)
{
    for (SFlatLeaf& r : f.m_vLeaves)
    {
        float m[16];
        FlatRows(*r.m_pLocal, m);
        float s[3];
        for (unsigned int a = 0; a < 3; ++a)
            s[a] = std::sqrt(m[a * 4] * m[a * 4] + m[a * 4 + 1] * m[a * 4 + 1] + m[a * 4 + 2] * m[a * 4 + 2]);
        // All three axes must be long enough or none is normalised. The lengths are squared again
        // for the test, so the limit is a length of about 0.0017, and the division below never
        // meets zero. An axis of length 2 is scaled by 0.5 and its 2 is kept as the scale.
        bool const bNormalise = s[0] * s[0] > 3e-6f && s[1] * s[1] > 3e-6f && s[2] * s[2] > 3e-6f;
        if (bNormalise)
            for (unsigned int a = 0; a < 3; ++a)
                for (unsigned int k = 0; k < 3; ++k)
                    m[a * 4 + k] *= 1.0f / s[a];
        bool bValid = true;
        // Elements 3, 7, 11 and 15 are the constants from FlatRows and need no test. The check
        // comes after the normalisation, so it also catches values that only became infinite or
        // NaN there.
        for (unsigned int k = 0; k < 16; ++k)
            bValid &= (k % 4 == 3) || std::isfinite(m[k]);
        // Colours: the geometry's bytes, times the material's object colour
        // as it is this frame.
        float const afColor[4] = {r.m_pColor->red / 255.0f, r.m_pColor->green / 255.0f, r.m_pColor->blue / 255.0f,
                                  r.m_pColor->alpha / 255.0f};
        for (unsigned int k = 0; k < 4; ++k)
            r.m_afColor[k] = afColor[k];
        if (r.m_pOwnColor)
        {
            qCColor const oOwn = r.m_pOwnColor->GetValueColor();
            float const afOwn[4] = {oOwn.m_fR, oOwn.m_fG, oOwn.m_fB, oOwn.m_fA};
            // A blue byte of 128 is about 0.502; times the material's 0.25 it gives about 0.1255.
            for (unsigned int k = 0; k < 4; ++k)
                r.m_afMeshColor[k] = afColor[k] * afOwn[k];
        }
        r.m_bVisible = (*r.m_pFlags & CSGLeaf::eFlagHidden) == 0;
        // A hidden leaf leaves here with its refresh flag still set, so the work is done in the
        // first frame it is shown again. The comparison is on bytes, not values: 0 and -0 count as
        // different.
        if (!r.m_bVisible || (std::memcmp(m, r.m_afEngineWorld, 64) == 0 && !*r.m_pRefresh))
            continue;
        for (unsigned int k = 0; k < 3; ++k)
        {
            r.m_afTranslation[k] = m[12 + k];
            r.m_afScale[k] = s[k];
        }
        // If an axis was too short or an element is not finite, the leaf keeps its previous
        // rotation; translation and scale above are written either way.
        if (bNormalise && bValid)
        {
            qCMatrix4 mRotation;
            std::memcpy(mRotation.m_af, m, 64);
            qCQuaternion q;
            q.SetFromMatrix(mRotation);
            r.m_afRotation[0] = q.m_fX;
            r.m_afRotation[1] = q.m_fY;
            r.m_afRotation[2] = q.m_fZ;
            r.m_afRotation[3] = q.m_fW;
        }
        qCVec3 const vPos(r.m_pWorld->pos.x, r.m_pWorld->pos.y, r.m_pWorld->pos.z);
        // The middle of the model's box moved to the node's world position; the node's rotation
        // and scale play no part.
        qCVec3 const vCentre = (f.m_oBox.m_v3Min + f.m_oBox.m_v3Max) * 0.5f + vPos;
        qCVec3 const vSize = f.m_oBox.m_v3Max - f.m_oBox.m_v3Min;
        // vSize is the full extent, not half of it, so the sampling box is twice the model's box
        // on each axis. A model from -0.5 to 0.5 is sampled from -1 to 1 around the node.
        qZ4ComputeLightBoxLighting(qCBox3(vCentre - vSize, vCentre + vSize), vPos, *f.m_pBoxes, f.m_oSettings, *r.m_pConfig);
        r.m_pLitBy = r.m_pConfig;
        *r.m_pRefresh = 0;
        // The engine graph's step, as in the measured frame: outside the copy.
    }
    // No comparison here: every bone of every animated node is copied in every frame, 200 * 60 =
    // 12,000 matrices.
    for (SFlatAnimated& a : f.m_vAnimated)
        for (unsigned int b = 0; b < c_uBones; ++b)
            FlatRows(a.m_pBones[b], a.m_afPose[a.m_auMap[b]]);
}

void BM_FlatSceneGraphLoop(benchmark::State& a_rState)
{
    SSyncScene& s = SyncScene();
    // Built on the first call and kept for later ones. It is constructed after the scene it points
    // into and therefore destroyed before it.
    static SFlatScene s_Flat(s);
    // The starting number is of little weight: which nodes move depends on the frame modulo 20,
    // and the bone offset on the frame modulo 16.
    unsigned int uFrame = 1000;
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        a_rState.PauseTiming();
        s.MoveFrame(uFrame++);
        a_rState.ResumeTiming();
        long const lBefore = g_lCountedAllocations;
        FlatCopy(s_Flat);
        benchmark::DoNotOptimize(s_Flat.m_vLeaves.data());
        // With the line above, this makes the compiler treat all the leaves as read, so no write
        // of the copy can be left out.
        benchmark::ClobberMemory();
        lAllocations += g_lCountedAllocations - lBefore;
        a_rState.PauseTiming();
        // The engine graph's step: each moved leaf's world from its transform.
        for (SFlatLeaf& r : s_Flat.m_vLeaves)
            FlatRows(*r.m_pLocal, r.m_afEngineWorld);
        // Between the two pauses every leaf's stored world was rewritten, not just the moved ones,
        // so in the next frame only newly moved nodes differ.
        a_rState.ResumeTiming();
    }
    a_rState.counters["allocations"] = double(lAllocations);
}
BENCHMARK(BM_FlatSceneGraphLoop)->Unit(benchmark::kMicrosecond);
} // namespace
