// The ".KWN" malformed-input harness: every reader of game-engine data files
// has a row (game file, level, stream over a loaded level, global and level
// texts, memory-card save, memory block, the modules' data) with writer-made seeds; the
// GoogleTest replay (KwnMalformed_test.cpp), the fuzz target
// (KwnMalformed_fuzz.cpp) and the seed writer (KwnMalformed_tool.cpp, run by
// scripts/kwn-seeds.sh) feed each row its seeds and their mutations. A reader
// must load an input or fail with 0x20000 or 0x20002 leaving nothing it made,
// never ask for one block above 64 times the input, and never hang. Tests only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "K/KBasic/CCurve2D.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFile.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSas.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/CMultiGeometryBasic.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/IKPlayer.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestGameStructure.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KCore/KTestMCFile.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CBillboardList2d.h"
#include "K/KModules/KGL/2d/CContainer2d.h"
#include "K/KModules/KGL/2d/CMenuManager.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/2d/CFlashMessageBox2d.h"
#include "K/KModules/KGL/KTestFlash.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KGL/2d/IKButton2d.h"
#include "K/KModules/KGL/KTest2d.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Clone/CClone.h"
#include "K/KModules/KGL/Clone/CCloneManager.h"
#include "K/KModules/KGL/KTestClone.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/Geometry/CParticleGeometry.h"
#include "K/KModules/KGL/Main/CKSpawnPool.h"
#include "K/KModules/KGL/Main/CKSpawnPoolParams.h"
#include "K/KModules/KGL/Main/CSpawnManager.h"
#include "K/KModules/KGL/SceneGraph/CSpawnNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CCloudsNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CGlowNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CKRainNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CZoneNode.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/KinematicsChain/ChainAnimation/CKAnimatedChain.h"
#include "K/KModules/KGL/KinematicsChain/InverseCinematique/CKIKChain.h"
#include "K/KModules/KGL/KinematicsChain/KTestChain.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/Material/CTextureDictionary.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KIL/KTestInput.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KModules/KSL/Speech/CKStreamSpeechParam.h"
#include "SceneLib/tool/2d/Lt2dFont.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"

// The sanitizers' allocation hooks; absent from plain builds, which then skip
// the allocation check.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(void const volatile*, size_t),
                                                         void (*)(void const volatile*)) __attribute__((weak));

namespace kwnmalformed
{
using kwn::Bytes;

// ---- Allocations -------------------------------------------------------------------

// The largest single block asked for while recording, leaving out the file
// layer's own buffers (a disk file's block, the disk file system's read buffer).
struct SAllocations
{
    // Findings sets this to 0 just before a read and compares it with AllocationLimit just after,
    // so it holds the largest block of one input and not a total.
    static inline size_t s_uLargest = 0;
    static inline bool s_bRecording = false;
    static void OnAlloc(void const volatile*, size_t a_uSize)
    {
        // The file layer's buffers are told apart by their exact size alone. If that layer changes
        // the size of its block or of its read buffer, these two numbers have to follow, or the
        // buffers would be charged to the reader.
        bool bLayerBuffer = a_uSize == size_t(CKFile::c_iBlockSize + CKFile::c_iAlignment) || a_uSize == 0x10000;
        if (s_bRecording && !bLayerBuffer && a_uSize > s_uLargest)
        {
            s_uLargest = a_uSize;
        }
    }
    static void OnFree(void const volatile*) {}
    static bool Install()
    {
        // The harness's own logs grow while it records: their room is made now.
        LwTestMemory::s_Requests.reserve(1 << 16);
        // Room made before recording starts means the log's own growth is not taken for a block
        // the input asked for.
        kwn::Log().reserve(1 << 12);
        // The static makes the installation happen once however often Install is called. In a
        // build without sanitizers the weak symbol is null, so the answer is false and the largest
        // block stays 0.
        static bool const s_bInstalled =
            __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(OnAlloc, OnFree);
        return s_bInstalled;
    }
};

// Inputs under 64 bytes count as 64, so the limit is at least 4096 bytes: 10 bytes allow 4096,
// 1000 bytes allow 64000. The floor lets an empty or very short input still pay for the small
// fixed objects a reader makes.
inline size_t AllocationLimit(size_t a_uInputSize)
{
    return std::max<size_t>(a_uInputSize, 64) * 64;
}

// Harness items, of ids no class of the engine's takes (low ones keep the
// class table, and the inputs, small): their arrays refuse what the limit
// would refuse, through the factory's null answer.
inline constexpr unsigned c_uItemAId = 7;
inline constexpr unsigned c_uItemBId = 2;
template <unsigned TId>
class THarnessItem : public kwn::TItem<13, TId>
{
};
// Findings sets it for the time of one read and then back to 0, so the levels and games which the
// world loads for itself beforehand are not capped.
inline size_t g_uArrayLimit = 0;  // 0: none
// The engine's own classes make no arrays here: a file that asks for one (a
// mutated mode) is refused, as the factory refuses what it cannot make.
inline IKBaseClass* KwnRefusedArray(unsigned, unsigned short*)
{
    return nullptr;
}
// Answers null where the allocation would pass the limit, which the loader has to take as a
// factory that cannot make the array. With a limit of 4096 and 24-byte elements, 170 are made
// (4080 + 8 bytes) and 171 are refused (4104 + 8).
template <class T>
IKBaseClass* KwnCappedCreateArray(unsigned a_uCount, unsigned short* a_pSize)
{
    // new[] asks for a size word more than the elements when T has a destructor.
    if (g_uArrayLimit && size_t(a_uCount) * sizeof(T) + sizeof(size_t) > g_uArrayLimit)
    {
        return nullptr;
    }
    return KTCreateArrayClass<T>(a_uCount, a_pSize);
}

// An engine class registered as T, whose arrays the harness makes within the limit.
template <class T>
void KwnAllowArrays(CKCoreFactory& a_rFactory, unsigned a_uType, unsigned a_uId)
{
    // Writes straight into the factory's table, so the class has to be registered under this type
    // and id beforehand; otherwise the row may have no such entry. It must also come after the
    // constructor's loop that sets KwnRefusedArray, which would overwrite it.
    a_rFactory.m_aRows[a_uType].m_pEntries[a_uId].m_pCreateArray = &KwnCappedCreateArray<T>;
}

// The default game manager under an id of the harness's own (49 is the
// recording double's): the game-structure row names it.
inline constexpr unsigned c_uKwnGameManagerId = 1001;
// Only the id differs from the default manager. The game-structure seeds are written from an
// object of this class, and the world registers the same id with the factory so that an import can
// make one.
class CKwnGameManager : public CDefaultGameManager
{
public:
    unsigned GetClassID() const override { return c_uKwnGameManagerId; }
};

// ---- The world -----------------------------------------------------------------------

// One world for a whole row: the loaders, a game loop whose game manager
// registers the level's items for saving, and the baseline the reads must
// come back to.
class CKwnWorld : public kwn::CLoadingWorld
{
public:
    using CItemA = THarnessItem<c_uItemAId>;
    using CItemB = THarnessItem<c_uItemBId>;
    // The order matters. The harness classes are registered first, then every other creatable
    // class loses its array maker, then chosen classes get a capped one back. After that the
    // modules, the level, the loop and the services are published through the yellow pages, since
    // the loaders look them up there.
    CKwnWorld()
    {
        m_World.m_Factory.AddPluginInfo(13, c_uItemAId, &KTCreateClass<CItemA>, &KTDeleteClass<CItemA>,
                                        &KwnCappedCreateArray<CItemA>, &KTDeleteArrayClass<CItemA>);
        m_World.m_Factory.AddPluginInfo(13, c_uItemBId, &KTCreateClass<CItemB>, &KTDeleteClass<CItemB>,
                                        &KwnCappedCreateArray<CItemB>, &KTDeleteArrayClass<CItemB>);
        m_World.m_Factory.AddPluginInfo(12, 900, &KTCreateClass<kwn::CItem>, &KTDeleteClass<kwn::CItem>,
                                        &KwnCappedCreateArray<kwn::CItem>, &KTDeleteArrayClass<kwn::CItem>);
        // Goes through every registered class of every type. The three item classes just added
        // keep their capped makers, and entries without a creator are left alone.
        for (unsigned uType = 0; uType < CKCoreFactory::c_uTypeCount; ++uType)
        {
            SKClassVector& row = m_World.m_Factory.m_aRows[uType];
            for (uint32_t i = 0; i < row.m_u32Count; ++i)
            {
                SKClassEntry& entry = row.m_pEntries[i];
                bool bHarness = (uType == 13 && (i == c_uItemAId || i == c_uItemBId)) || (uType == 12 && i == 900);
                if (entry.m_pCreate && !bHarness)
                {
                    entry.m_pCreateArray = KwnRefusedArray;
                }
            }
        }
        // The scene graph's classes, which the graph rows load, within the limit.
        Capped<CSGMovable>();
        // Each of these calls finds the type and id by making one object of the class, so the list
        // needs no numbers.
        Capped<CSGLeaf>();
        Capped<CSGBranch>();
        Capped<CNode>();
        Capped<CSGRootNode>();
        Capped<CSGSectorRoot>();
        // The graphics data's classes, which the geometry, material and texture rows load.
        Capped<CGeometry>();
        Capped<CSkinGeometry>();
        Capped<CMaterial>();
        Capped<CTextureDictionary>();
        Capped<CAnimationDictionary>();
        // The graphics module over the world's library (started already): its
        // renderer takes the graph rows' renderer blocks and runs their frames.
        // The other rows have the recording module, which hands out the
        // sector level's roots; the graph rows swap the real one in.
        m_World.m_pPages->SetGraphicModule(&m_Graphic);
        // The renderer is made and its first frame run while the real module is the published one.
        // Doing it here puts the lasting buffers into the world's baseline; made during a read,
        // they would look like memory the reader left behind.
        m_Graphic.CreateRender(&m_GraphicParams);
        m_Graphic.Update(nullptr);  // a first frame makes the cameras' lasting buffers
        // The game structure's classes, which the game file creates in arrays,
        // and a default game manager of the harness's own that makes them.
        m_World.m_Factory.AddPluginInfo(12, c_uKwnGameManagerId, &KTCreateClass<CKwnGameManager>,
                                        &KTDeleteClass<CKwnGameManager>, &KwnCappedCreateArray<CKwnGameManager>,
                                        &KTDeleteArrayClass<CKwnGameManager>);
        // Here the type and id are given by hand and have to match the class in the template
        // argument: a wrong id would make arrays of one class under another's entry.
        KwnAllowArrays<CKDefaultPlayer>(m_World.m_Factory, 12, 97);
        KwnAllowArrays<CKGameStage>(m_World.m_Factory, 12, 202);
        KwnAllowArrays<CKGameState>(m_World.m_Factory, 12, 203);
        KwnAllowArrays<CKGameModule>(m_World.m_Factory, 12, 205);
        KwnAllowArrays<CKGameSpawnPoint>(m_World.m_Factory, 12, 198);
        // The sector level's classes, which its file creates in arrays.
        KwnAllowArrays<CKSector>(m_World.m_Factory, 12, 4);
        KwnAllowArrays<CKSas>(m_World.m_Factory, 12, 17);
        KwnAllowArrays<CKMeshKluster>(m_World.m_Factory, 12, 66);
        KwnAllowArrays<CKBeaconKluster>(m_World.m_Factory, 12, 73);
        m_World.m_pPages->SetCurrentLevel(&m_Level);
        // From here on the recording module is the published one. ReadSceneGraph and
        // ReadDynamicTextures put the real one in for the time of their import and then restore
        // this one.
        m_World.m_pPages->SetGraphicModule(&m_RecordingGraphic);
        kwn::KSetBeaconService(m_World.m_pPages, &m_Beacons);
        m_World.m_pPages->SetLocManager(&m_Loc);
        m_pGame = new kwn::CGameManager;
        m_Loop.SetGameManager(m_pGame);
        m_World.m_pPages->SetGameLoop(&m_Loop);
        // An object that lives outside all files and is known to the core by its GUID. The game,
        // level and text seeds refer to it, which exercises references resolved by GUID and not by
        // a position in the file.
        m_Guided.m_Guid = CGuid{{77, 1, 2, 3}};
        m_World.m_Core.RegisterGuidObject(&m_Guided);
        // The shared 16-byte list's first block, had once in a running game:
        // the path-finding rows' overlap cells come from it. Likewise the
        // 24-byte list's: the weather centre's requests and the spawning
        // pass's nodes come from it.
        g_aKFreeLists[3].AllocateBlock();
        g_aKFreeLists[5].AllocateBlock();
    }
    // Takes the world down in dependency order: the loaded game, then the level and its streams,
    // then the services. The real graphics module is published again before DestroyModule, as it
    // was when it was set up, and the game manager is deleted only once the loop has let go of it.
    ~CKwnWorld()
    {
        UnloadGame();
        m_Loading.UnloadStream(-1);
        m_Level.Destroy();
        kwn::KSetBeaconService(m_World.m_pPages, nullptr);
        m_World.m_pPages->SetGraphicModule(&m_Graphic);
        m_Graphic.DestroyModule();
        m_World.m_pPages->SetGraphicModule(nullptr);
        m_World.m_pPages->SetCurrentLevel(nullptr);
        m_World.m_Core.UnregisterGuidObject(&m_Guided);
        m_World.m_pPages->SetGameLoop(nullptr);
        m_Loop.SetGameManager(nullptr);
        delete m_pGame;
        m_World.m_pPages->SetLocManager(nullptr);
    }
    CKwnWorld(CKwnWorld const&) = delete;
    CKwnWorld& operator=(CKwnWorld const&) = delete;

    // A level of items of both harness classes (by GUID, with a GUID object,
    // spread over two streams), the life service and the service manager's list.
    kwn::CLevelWriter& Writer()
    {
        // Built on first use and kept, so the level, stream and save rows share one writer, and
        // the streams' references agree with the level they are read over.
        if (!m_pWriter)
        {
            // The values tell the objects apart: 500 to 507 for the first class and 700 to 707 for
            // the second. Only the first class gets GUIDs, 600 to 607 in the first word.
            for (int i = 0; i < 8; ++i)
            {
                m_aSource[i].m_u32Value = 500 + i;
                m_aSource[i].m_Guid = CGuid{{uint32_t(600 + i), 9, 9, 9}};
                m_aSourceB[i].m_u32Value = 700 + i;
            }
            // These links cover the kinds of reference a level holds: to an object of the same
            // class, to the GUID object, from one class to the other, and, from item 5 to the
            // second class's item 1, between classes within stream 0.
            m_aSource[1].m_pRef = &m_aSource[3];
            m_aSource[2].m_pRef = &m_Guided;
            m_aSourceB[0].m_pRef = &m_aSource[0];
            m_aSource[5].m_pRef = &m_aSourceB[1];
            // Four of these items belong to the level, two to stream 0 and one to stream 1. An
            // item's place within its list is the index GetInstance later finds it by, which
            // SaveSeeds relies on.
            kwn::SLevelClass items(13, c_uItemAId, 1, 1);
            items.m_GuidObjects = {{&m_Guided}};
            items.m_Level = {{&m_aSource[0]}, {&m_aSource[1]}, {&m_aSource[2]}, {&m_aSource[3]}};
            items.m_Streams[0] = {{&m_aSource[4]}, {&m_aSource[5]}};
            items.m_Streams[1] = {{&m_aSource[6]}};
            kwn::SLevelClass others(13, c_uItemBId, 2);
            others.m_Level = {{&m_aSourceB[0]}};
            others.m_Streams[0] = {{&m_aSourceB[1]}, {&m_aSourceB[2]}};
            IKService* pLife = m_Services.FindService(1);
            kwn::SLevelClass life(1, 1, 0);
            life.m_Level = {{pLife}};
            // The service manager's record is written by hand: a count of 1 and the reference to
            // the life service, whose own class has to be in the same level file for that handle
            // to exist.
            kwn::SLevelClass services(0, 1, 0);
            services.m_Level = {{&m_Services, [pLife](IKFile* a_pFile) {
                                     uint32_t u32Count = 1;
                                     return a_pFile->Write(&u32Count, 4) == 4 && KWriteReference(a_pFile, pLife);
                                 }}};
            m_pWriter = std::make_unique<kwn::CLevelWriter>(std::vector<kwn::SLevelClass>{items, others, life, services});
        }
        return *m_pWriter;
    }
    // A level of three sectors (entry 1, streams from 0) with airlocks; with
    // a_bKlusters also mesh and beacon klusters in the level and in stream
    // 0, whose items the klusters list (their class ids make the class
    // table long: the level row goes without).
    kwn::CLevelWriter& SectorWriter(bool a_bKlusters)
    {
        // Two writers are cached, index 0 without klusters and index 1 with them. A reference to
        // the slot is taken, so the assignment at the end fills the cache itself.
        std::unique_ptr<kwn::CLevelWriter>& pWriter = m_apSectorWriters[a_bKlusters ? 1 : 0];
        if (!pWriter)
        {
            auto Sector = [this](uint16_t a_u16Number, std::vector<IKSerializable*> a_Sas, IKSerializable* a_pBeacons,
                                 IKSerializable* a_pMeshes) {
                kwn::SSectorData data;
                data.m_pRoot = &m_RecordingGraphic.m_aRoots[a_u16Number];
                data.m_u16Number = a_u16Number;
                data.m_Sas = std::move(a_Sas);
                data.m_pBeaconHead = a_pBeacons;
                data.m_pMeshHead = a_pMeshes;
                data.m_u32StartTriggers = a_u16Number;
                return kwn::SObject(&m_aSectorSource[a_u16Number], kwn::SectorData(data));
            };
            // Without klusters the sectors' list heads become null, because a record must not name
            // an object whose class the file does not carry.
            auto With = [a_bKlusters](IKSerializable* a_pKluster) { return a_bKlusters ? a_pKluster : nullptr; };
            kwn::SLevelClass roots(11, 2, 0);
            roots.m_Level = {{&m_RecordingGraphic.m_aRoots[0]}, {&m_RecordingGraphic.m_aRoots[1]}, {&m_RecordingGraphic.m_aRoots[2]}};
            kwn::SLevelClass sectors(12, 4);
            // Sector 0 lists no airlock, sector 1 one and sector 2 both. Sector 1 heads no kluster
            // list in either writer, while the heads of sector 2 are klusters written to stream 0,
            // so they arrive only with that stream.
            sectors.m_Level = {Sector(0, {}, With(&m_aBeaconSource[0]), With(&m_aMeshSource[0])),
                               Sector(1, {&m_aSasSource[0]}, nullptr, nullptr),
                               Sector(2, {&m_aSasSource[1], &m_aSasSource[0]}, With(&m_aBeaconSource[2]),
                                      With(&m_aMeshSource[2]))};
            kwn::SLevelClass level(12, 5, 0);
            level.m_Level = {{&m_Level, kwn::LevelData({&m_aSectorSource[0], &m_aSectorSource[1], &m_aSectorSource[2]}, 1, 0)}};
            kwn::SLevelClass sas(12, 17);
            sas.m_Level = {{&m_aSasSource[0], kwn::SasData(2, 1, {10, -1, -1}, {12, 1, 1}, {8, -1, -1}, {9, 1, 1})},
                           {&m_aSasSource[1], kwn::SasData(0, 2, {-2, -1, -1}, {0, 1, 1}, {1, 1, 1}, {2, 2, 2})}};
            // One item is in the level and the other in stream 0. The stream's mesh kluster lists
            // both, so reading that stream has to resolve a handle of its own and one of the level
            // under it.
            kwn::SLevelClass items(13, 2);
            items.m_Level = {{&m_aSectorItems[0]}};
            items.m_Streams[0] = {{&m_aSectorItems[1]}};
            kwn::SLevelClass meshes(12, 66);
            // The level's two mesh klusters form a chain: the first lists an item and names the
            // second as its next, and the second is empty and ends the chain.
            meshes.m_Level = {{&m_aMeshSource[0], kwn::MeshKlusterData({}, {}, {&m_aSectorItems[0]}, &m_aMeshSource[1])},
                              {&m_aMeshSource[1], kwn::MeshKlusterData({}, {}, {}, nullptr)}};
            meshes.m_Streams[0] = {{&m_aMeshSource[2], kwn::MeshKlusterData({}, {}, {&m_aSectorItems[1], &m_aSectorItems[0]}, nullptr)}};
            kwn::SLevelClass beacons(12, 73);
            // The level's beacon klusters are chained in the same way, while the one in stream 0
            // has no next and no beacons at all.
            beacons.m_Level = {{&m_aBeaconSource[0], kwn::BeaconKlusterData(&m_aBeaconSource[1], 2, {1, 0, 1}, 3)},
                               {&m_aBeaconSource[1], kwn::BeaconKlusterData(nullptr, 1, {1, 1}, 2)}};
            beacons.m_Streams[0] = {{&m_aBeaconSource[2], kwn::BeaconKlusterData(nullptr, 0, {})}};
            std::vector<kwn::SLevelClass> classes = {roots, sectors, level, sas};
            // The local class lists are filled either way; only this step decides whether they go
            // into the file.
            if (a_bKlusters)
            {
                classes.push_back(items);
                classes.push_back(meshes);
                classes.push_back(beacons);
            }
            pWriter = std::make_unique<kwn::CLevelWriter>(classes);
        }
        return *pWriter;
    }
    // The sector level with its klusters, as level 4.
    bool LoadSectorLevel()
    {
        // Already loaded is the usual case, since one world serves a whole row of inputs. Both
        // tests are needed: some other level may be the loaded one.
        if (m_Loading.IsLevelLoaded() && m_Loading.m_ui8CurrentLevel == 4)
        {
            return true;
        }
        m_Loading.UnloadStream(-1);
        // The file is written again before each import, because ReadSceneGraph stores its mutated
        // inputs under this same name.
        Put("LVL004\\LVL04.KWN", SectorWriter(true).Level());
        return m_Loading.ImportKLevel(4) == 1;
    }
    // Keeps level 1 loaded between inputs. Anything else that is loaded goes first, with -1 for
    // the level and its streams together.
    bool LoadLevel()
    {
        if (m_Loading.IsLevelLoaded() && m_Loading.m_ui8CurrentLevel == 1)
        {
            return true;
        }
        m_Loading.UnloadStream(-1);
        Put("LVL001\\LVL01.KWN", Writer().Level());
        return m_Loading.ImportKLevel(1) == 1;
    }
    // The game of the structure rows (players with states of their own),
    // loaded once for them; the other rows read without it.
    bool LoadGame()
    {
        // Loaded once and then shared by the inputs of the structure rows. Findings calls
        // UnloadGame before any row that does not ask for this game.
        if (m_pLoadedGame)
        {
            return true;
        }
        m_Loading.UnloadStream(-1);
        // The object serves only to give the written file its manager class; the import makes a
        // manager of its own from that id.
        CKwnGameManager named;
        Put("GAME.KWN", kwn::GameStructureFile(named, true, true));
        if (m_Loading.ImportKGame() != 1)
        {
            return false;
        }
        IKGameManager* pLoaded = m_World.m_pPages->GetKGameManager();
        // An import that succeeded without making a new manager leaves the world's own one
        // published. That counts as no game, so UnloadGame will not destroy the world's manager.
        m_pLoadedGame = pLoaded != m_pGame ? pLoaded : nullptr;
        // Written now: the rows' reads change the game (a save may leave a
        // player without state), not the level its saves were made over.
        if (m_pLoadedGame)
        {
            m_GameLevel = kwn::GameSaveLevel(*m_pLoadedGame);
        }
        return m_pLoadedGame != nullptr;
    }
    // Does nothing when no game is loaded. Otherwise the level goes first, then the game's
    // objects, then the manager that owned the structure.
    void UnloadGame()
    {
        if (!m_pLoadedGame)
        {
            return;
        }
        m_Loading.UnloadStream(-1);
        m_Loading.UnloadKGame();
        m_pLoadedGame->DestroyManager();
        KDeleteClass(m_pLoadedGame);
        m_pLoadedGame = nullptr;
        // The loop still points at the manager deleted above, so the world's own one has to be put
        // back here.
        m_Loop.SetGameManager(m_pGame);
    }
    // Level 0 of that game, which gives its saves handles.
    bool LoadGameLevel()
    {
        // Needs LoadGame to have run, as m_GameLevel is filled there. The bytes are put on disk
        // again before the import because ReadStructureLevel writes its inputs to the same file.
        if (m_Loading.IsLevelLoaded() && m_Loading.m_ui8CurrentLevel == 0)
        {
            return true;
        }
        m_Loading.UnloadStream(-1);
        Put("LVL000\\LVL00.KWN", m_GameLevel);
        return m_Loading.ImportKLevel(0) == 1;
    }
    // Opens bytes as a memory file of the file manager (read or write).
    IKFile* OpenMemory(CFileInMem& a_rBlock, IKFile::EOpenFlags a_eFlags)
    {
        // For a memory file the address of the block goes in place of a file name, hence the cast.
        // The block, and the bytes it was made over, must stay alive until the file is closed.
        return m_World.m_Files.OpenFile(reinterpret_cast<char const*>(&a_rBlock), a_eFlags, CFileIOManager::eFileMemory,
                                        CFileIOManager::ePathData, false, -1, nullptr);
    }

    // Takes the type and id from a default-made object, so T has to be default constructible and
    // already registered. The entry then makes arrays within g_uArrayLimit.
    template <class T>
    void Capped()
    {
        T probe;
        m_World.m_Factory.m_aRows[probe.GetClassType()].m_pEntries[probe.GetClassID()].m_pCreateArray =
            KwnCappedCreateArray<T>;
    }

    CKParams m_GraphicParams;
    CKGraphic m_Graphic;
    // Registered with the core for the whole life of the world, so it is part of the GUID count
    // that Findings takes as its baseline.
    CItemA m_Guided;
    CItemA m_aSource[8];
    CItemB m_aSourceB[8];
    kwn::TItem<12, 59> m_Loc;
    CKGameLoop m_Loop;
    // Owned by the world and published through the loop. Readers of game files compare the current
    // manager with this one to see whether the import made another.
    kwn::CGameManager* m_pGame = nullptr;
    // Null unless LoadGame has loaded the structure rows' game. The world owns the manager and
    // deletes it in UnloadGame.
    IKGameManager* m_pLoadedGame = nullptr;
    Bytes m_GameLevel;  // level 0 of that game as it was loaded
    std::unique_ptr<kwn::CLevelWriter> m_pWriter;
    CKLevel m_Level;
    kwn::CGraphic m_RecordingGraphic;  // the graphics module of every row but the graph's
    kwn::CBeacons m_Beacons;
    // These objects only give the writer identities and classes for its handles; the loaded level
    // makes objects of its own.
    CKSector m_aSectorSource[3];  // what the sector level's writer writes for its objects
    CKSas m_aSasSource[2];
    CKMeshKluster m_aMeshSource[3];
    CKBeaconKluster m_aBeaconSource[3];
    CItemB m_aSectorItems[2];
    std::unique_ptr<kwn::CLevelWriter> m_apSectorWriters[2];  // without, with klusters
};

// ---- Rows ----------------------------------------------------------------------------

// A read answers the import's code; it has unloaded whatever it loaded.
struct SKwnRow
{
    // The name identifies the row for FindRow and for the corpus files, so it has to stay unique
    // and unchanged while a corpus made with it is in use.
    char const* m_pName;
    std::vector<Bytes> (*m_fpSeeds)(CKwnWorld&);
    // Answers 1 for a loaded input and a loader's error code for a refused one. A negative answer
    // such as -1 means the harness itself could not prepare the read, and Findings reports it.
    int (*m_fpRead)(CKwnWorld&, Bytes const&);
    enum EOver
    {
        eNothing,          // reads with no level and no game of the world's
        eOverLevel,        // over the world's loaded level
        eOverSectorLevel,  // over the world's sector level
        eOverGame,         // over the structure rows' game, with no level
        eOverGameLevel,    // over that game and the level its saves need
    };
    // With this default, rows that need nothing loaded can leave out the fourth value in the
    // table.
    EOver m_eOver = eNothing;
};

// An import may replace the game manager even when it fails later on, so the check is on the
// published pointer and not on the result. A new manager is destroyed and deleted, and the earlier
// one goes back into the loop.
inline int ReadGame(CKwnWorld& a_W, Bytes const& a_Input)
{
    a_W.Put("GAME.KWN", a_Input);
    IKGameManager* pBefore = a_W.m_World.m_pPages->GetKGameManager();
    int iResult = a_W.m_Loading.ImportKGame();
    a_W.m_Loading.UnloadKGame();
    IKGameManager* pMade = a_W.m_World.m_pPages->GetKGameManager();
    if (pMade != pBefore)
    {
        pMade->DestroyManager();
        KDeleteClass(pMade);
        a_W.m_Loop.SetGameManager(pBefore);
    }
    return iResult;
}

// Writes one game file of manager class 49 with four class blocks: items, the core's own record,
// the life service and items again.
inline std::vector<Bytes> GameSeeds(CKwnWorld& a_W)
{
    kwn::CItem items[3];
    for (int i = 0; i < 3; ++i)
    {
        items[i].m_u32Value = uint32_t(i);
        items[i].m_Guid = CGuid{{uint32_t(40 + i), 0, 0, 7}};
    }
    // Item 0 refers to item 2, which is in the last block of the file, so its reference points
    // forward to an object whose data has not been read yet. Item 1 refers to the GUID object
    // instead.
    items[0].m_pRef = &items[2];
    items[1].m_pRef = &a_W.m_Guided;
    IKService* pLife = a_W.m_Services.FindService(1);
    CKCoreManager* pCore = &a_W.m_World.m_Core;
    return {kwn::GameFile(49, {{12, 900, true, {{&items[0]}, {&items[1]}}},
                               {12, 9, false, {{pCore, [pLife, &items](IKFile* a_pFile) {
                                                    // The core's record is two references: an item that
                                                    // comes later in the file, and the life service.
                                                    IKSerializable* apRoots[2] = {&items[2], pLife};
                                                    return KWriteReferences(a_pFile, apRoots, 2);
                                                }}}},
                               {1, 1, false, {{pLife}}},
                               {12, 900, true, {{&items[2]}}}})};
}

// A level file read as level TLevel, then unloaded.
template <unsigned char TLevel>
int ReadLevel(CKwnWorld& a_W, Bytes const& a_Input)
{
    // The level number goes into both parts of the name: level 2 is read from "LVL002\\LVL02.KWN".
    // The longest name, for level 255, is 17 characters, so 24 are enough.
    char szName[24];
    std::snprintf(szName, sizeof szName, "LVL%03u\\LVL%02u.KWN", unsigned(TLevel), unsigned(TLevel));
    a_W.Put(szName, a_Input);
    int iResult = a_W.m_Loading.ImportKLevel(TLevel);
    // Called after a failed import as well, so whatever was loaded before the failure is taken
    // down before Findings compares its counts.
    a_W.m_Loading.UnloadKLevel();
    return iResult;
}

inline std::vector<Bytes> LevelSeeds(CKwnWorld& a_W)
{
    return {a_W.Writer().Level()};
}

// Goes through the steps of a stream load itself: opens the file, names the current stream, reads
// the registered classes and closes the file. The level is normally loaded already, so LoadLevel
// returns at once.
inline int ReadStream(CKwnWorld& a_W, Bytes const& a_Input)
{
    if (!a_W.LoadLevel())
    {
        return -1;
    }
    a_W.Put("LVL001\\STR01_00.KWN", a_Input);
    IKFile* pFile = a_W.m_World.m_Files.OpenFile("LVL001\\STR01_00.KWN", IKFile::eOpenRead, CFileIOManager::eFileDisk,
                                                 CFileIOManager::ePathData, true, -1, nullptr);
    // The class loader is called directly here, without LoadStream, so the stream number has to be
    // set by hand before it.
    a_W.m_Loading.m_i8CurrentStream = 0;
    bool bLoaded = pFile && a_W.m_Loading.LoadAllRegisteredClassForStream(pFile, 0);
    a_W.m_World.m_Files.CloseFile(pFile);
    // Run whether or not the load succeeded, so a stream that was refused halfway leaves no
    // objects in the level.
    a_W.m_Loading.UnloadStream(0);
    return bLoaded ? 1 : c_iKErrBadData;
}

inline std::vector<Bytes> StreamSeeds(CKwnWorld& a_W)
{
    a_W.LoadLevel();  // the streams read over it
    // The two seeds differ in content, as stream 0 has both item classes and stream 1 only the
    // first. ReadStream reads either of them as stream 0.
    return {a_W.Writer().Stream(0), a_W.Writer().Stream(1)};
}

// The type chooses the file: global texts come from the root of the data, level texts from the
// folder of level 3, which is also the number passed to the import. The leading 01 in both names
// is the language asked for.
template <ESerializationType TType>
int ReadTexts(CKwnWorld& a_W, Bytes const& a_Input)
{
    a_W.Put(TType == eSerializationGlobalTexts ? "01GLOC.KWN" : "LVL003\\01LLOC03.KWN", a_Input);
    return a_W.m_Loading.ImportKLocalizedDatas(1, TType, 3);
}

template <ESerializationType TType>
std::vector<Bytes> TextSeeds(CKwnWorld& a_W)
{
    // Of the same type and id as the world's m_Loc, which is published as the localization
    // manager, so the written block finds an object to load into.
    kwn::TItem<12, 59> loc;
    loc.m_u32Value = 3;
    loc.m_pRef = &a_W.m_Guided;
    return {kwn::TextFile({{&loc}}, TType)};
}

// A save of the slots read from memory, over whatever the world has loaded.
inline int ImportSlots(CKwnWorld& a_W, Bytes const& a_Input)
{
    // The memory block takes a writable pointer, so it is given a copy, and a_Input stays as it
    // was for the report that may follow. The copy has to outlive the file.
    Bytes copy = a_Input;
    CFileInMem block;
    block.Create(copy.data(), static_cast<unsigned>(copy.size()));
    IKFile* pFile = a_W.OpenMemory(block, IKFile::eOpenRead);
    if (!pFile)
    {
        return c_iKErrBadData;  // no bytes at all: there is no file to open
    }
    // The slots are read over the objects now loaded, so the answer depends on the level: the
    // handles in a save mean nothing without it.
    int iResult = a_W.m_Loading.ImportMemoryCard(pFile, eSerializationSaveSlots, 0);
    a_W.m_World.m_Files.CloseFile(pFile);
    return iResult;
}

// What a save of the slots writes, over whatever the world has loaded.
inline Bytes ExportSlots(CKwnWorld& a_W)
{
    CFileInMem block;
    block.Create(64, 256);
    IKFile* pFile = a_W.OpenMemory(block, IKFile::eOpenWrite);
    a_W.m_Saving.ExportMemoryCard(pFile, eSerializationSaveSlots, 0);
    a_W.m_World.m_Files.CloseFile(pFile);
    return Bytes(block.m_pData, block.m_pData + block.m_i32Length);
}

// An answer of -1 means the level under the save did not load, which Findings tells apart from a
// refused save.
inline int ReadSave(CKwnWorld& a_W, Bytes const& a_Input)
{
    return a_W.LoadLevel() ? ImportSlots(a_W, a_Input) : -1;
}

inline std::vector<Bytes> SaveSeeds(CKwnWorld& a_W)
{
    if (!a_W.LoadLevel())
    {
        return {};
    }
    CKLoadingManager& loading = a_W.m_Loading;
    // The list is static, shared by all managers of that class. It names objects of the loaded
    // level, so it is cleared straight after the export, before the level they belong to can be
    // unloaded.
    kwn::CGameManager::s_ToSave = {loading.GetInstance(13, c_uItemAId, 1), loading.GetInstance(13, c_uItemBId, 0),
                                   a_W.m_Services.FindService(1), loading.GetInstance(13, c_uItemAId, 2)};
    Bytes save = ExportSlots(a_W);
    kwn::CGameManager::s_ToSave.clear();
    return {save};
}

// Reads through a CKFileMem made here and not through the file manager, so this row needs nothing
// of the world. The block that was read is deleted at once, since only the answer matters.
inline int ReadBlock(CKwnWorld&, Bytes const& a_Input)
{
    Bytes copy = a_Input;
    CFileInMem source;
    source.Create(copy.data(), static_cast<unsigned>(copy.size()));
    CKFileMem file;
    file.Open(reinterpret_cast<char const*>(&source), IKFile::eOpenRead, nullptr);
    CFileInMem* pBlock = CFileInMem::LoadAndCreate(&file, 16);
    bool bRead = pBlock != nullptr;
    delete pBlock;
    return bRead ? 1 : c_iKErrBadData;
}

inline std::vector<Bytes> BlockSeeds(CKwnWorld&)
{
    Bytes seeds[2];
    for (int i = 0; i < 2; ++i)
    {
        CFileInMem target;
        target.Create(16, 16);
        CKFileMem file;
        file.Open(reinterpret_cast<char const*>(&target), IKFile::eOpenWrite, nullptr);
        char acData[] = "a block of bytes";
        // The text is exactly 16 characters, so the first seed is a full block without the
        // terminating zero, and the second, of length 0, is an empty block.
        CFileInMem::Save(acData, i == 0 ? 16 : 0, &file, CFileInMem::eCompressionNone, -1);
        seeds[i] = Bytes(target.m_pData, target.m_pData + target.m_i32Length);
    }
    return {seeds[0], seeds[1]};
}

// A level of the scene graph under the graphics module's renderer: the
// renderer's block (root, fog, flags, its list), the root node, a sector root
// numbered 3 with a branch of three leaves (one on a bone) and a node, and a
// lone movable. Links, flags and numbers are written here: the classes' Save
// writes the matrix only.
inline bool KwnWriteLeaf(IKFile* a_pFile, IKSerializable* a_pParent, uint32_t a_u32Flags, uint8_t a_u8Bone,
                         IKSerializable* a_pNext)
{
    // Writes the part that every node record starts with: matrix, parent, flags, bone and next
    // sibling. In the seeds below, 255 as the bone goes with the nodes that hang on none, and 3
    // with the one that does.
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    m.pos = {1.0f, 2.0f, 3.0f};
    return a_pFile->Write(&m, sizeof m) == sizeof m && KWriteReference(a_pFile, a_pParent) &&
           a_pFile->Write(&a_u32Flags, 4) == 4 && a_pFile->Write(&a_u8Bone, 1) == 1 &&
           KWriteReference(a_pFile, a_pNext);
}

// The links make one tree: root, sector, branch, and under the branch leafA, leafB, leafC and the
// node, each naming the next. The parents are written too, so the file carries every link in both
// directions and a mutation can make the two disagree.
inline std::vector<Bytes> SceneGraphSeeds(CKwnWorld& a_W)
{
    CSGRootNode root;
    CSGSectorRoot sector;
    CSGBranch branch;
    CSGLeaf leafA, leafB, leafC;
    CNode node;
    CSGMovable movable;
    kwn::SLevelClass graphic(0, 2, 0), roots(11, 1), sectors(11, 2), branches(11, 9), leaves(11, 8), nodes(11, 3),
        movables(11, 5);
    // The renderer's block belongs to the real module, which has to be the published one when the
    // seed is read. Its second word is a count of 2, matched by the two empty references at the
    // end.
    graphic.m_Level = {{&a_W.m_Graphic, [&](IKFile* f) {
                            uint8_t const aFog[4] = {10, 20, 30, 255};
                            float const fFogStart = 0.5f;
                            uint32_t const au32Words[2] = {0x0F, 2};  // flags (bits 1-3 cleared by the load), N
                            return KWriteReference(f, &root) && f->Write(aFog, 4) == 4 &&
                                   f->Write(&fFogStart, 4) == 4 && f->Write(au32Words, 8) == 8 &&
                                   KWriteReference(f, nullptr) && KWriteReference(f, nullptr);
                        }}};
    roots.m_Level = {{&root, [&](IKFile* f) {
                          return KwnWriteLeaf(f, nullptr, 0, 255, nullptr) && KWriteReference(f, &sector);
                      }}};
    sectors.m_Level = {{&sector, [&](IKFile* f) {
                            int32_t const i32Number = 3;
                            return KwnWriteLeaf(f, &root, 0x10, 255, nullptr) && KWriteReference(f, &branch) &&
                                   KWriteReference(f, nullptr) && f->Write(&i32Number, 4) == 4 &&
                                   KWriteReference(f, nullptr);
                        }}};
    branches.m_Level = {{&branch, [&](IKFile* f) {
                             return KwnWriteLeaf(f, &sector, 0, 255, nullptr) && KWriteReference(f, &leafA);
                         }}};
    // The three leaves and the node share the branch as parent and are chained by their last
    // reference. The chain crosses from one class to another at leafC, whose next is the node.
    leaves.m_Level = {{&leafA, [&](IKFile* f) { return KwnWriteLeaf(f, &branch, 0x08, 255, &leafB); }},
                      {&leafB, [&](IKFile* f) { return KwnWriteLeaf(f, &branch, 0x04, 3, &leafC); }},
                      {&leafC, [&](IKFile* f) { return KwnWriteLeaf(f, &branch, 0x01, 255, &node); }}};
    nodes.m_Level = {{&node, [&](IKFile* f) {
                          return KwnWriteLeaf(f, &branch, 0x20, 255, nullptr) && KWriteReference(f, nullptr) &&
                                 KWriteReference(f, nullptr);
                      }}};
    // Given without a writer function, so the movable's own Save writes its record, unlike the
    // linked nodes above.
    movables.m_Level = {{&movable}};
    kwn::CLevelWriter writer({graphic, roots, sectors, branches, leaves, nodes, movables});
    return {writer.Level()};
}

// An accepted level gets its world matrices brought up to date and one frame.
inline int ReadSceneGraph(CKwnWorld& a_W, Bytes const& a_Input)
{
    // The module has to be exchanged before the import, as the file's first block is loaded into
    // whichever graphics module is published.
    a_W.m_World.m_pPages->SetGraphicModule(&a_W.m_Graphic);
    a_W.Put("LVL004\\LVL04.KWN", a_Input);
    int iResult = a_W.m_Loading.ImportKLevel(4);
    // A refused level may have half its links, so the matrices and the frame are left to levels
    // whose load answered 1.
    if (iResult == 1)
    {
        a_W.m_Graphic.UpdateAllWorldMatrices();
        a_W.m_Graphic.Update(nullptr);
    }
    // The level is unloaded while the real module is still published, and only then does the
    // recording one come back; the other way round, the nodes would be taken down under a module
    // that never held them.
    a_W.m_Loading.UnloadKLevel();
    a_W.m_World.m_pPages->SetGraphicModule(&a_W.m_RecordingGraphic);
    return iResult;
}

inline std::vector<Bytes> SectorLevelSeeds(CKwnWorld& a_W)
{
    return {a_W.SectorWriter(false).Level()};
}

// A sector stream read as the level reads one, over the sector level.
inline int ReadSectorStream(CKwnWorld& a_W, Bytes const& a_Input)
{
    // Uses the loader's own LoadStream, callback and semaphore, where ReadStream calls the class
    // loader directly, so the path of a stream loaded in play is covered too.
    if (!a_W.LoadSectorLevel())
    {
        return -1;
    }
    a_W.Put("LVL004\\STR04_00.KWN", a_Input);
    static bool s_bLoaded = false;
    // The flag is static, so it keeps the last input's answer and has to be cleared before each
    // load.
    s_bLoaded = false;
    bool bStarted = a_W.m_Loading.LoadStream(0, true, &s_bLoaded, [](void* a_pLoaded, char, bool a_bLoaded) {
        *static_cast<bool*>(a_pLoaded) = a_bLoaded;
    });
    if (bStarted)
    {
        // Takes back the signal LoadStream gave. Left in place, it would still be counted when the
        // next input is read.
        KWaitSemaphore(a_W.m_Loading.m_oStreamSemaphore);  // signalled before LoadStream returned
    }
    if (s_bLoaded)
    {
        a_W.m_Loading.UnloadStream(0);  // a failed load has undone itself
    }
    // Three outcomes: the load could not be started, which is the harness's failure; it ran and
    // succeeded; or it ran and the data was refused.
    return !bStarted ? -1 : s_bLoaded ? 1 : c_iKErrBadData;
}

inline std::vector<Bytes> SectorStreamSeeds(CKwnWorld& a_W)
{
    return {a_W.SectorWriter(true).Stream(0)};
}

// Object data read straight by an object's Load from memory.
template <class TRead>
int KwnReadObject(Bytes const& a_Input, TRead a_Read)
{
    // For objects whose records hold no references and no scene-library chunk, since the file gets
    // neither a loading interface nor a stream. Every answer but 1 becomes c_iKErrBadData.
    CKTestMemFile file(a_Input);
    return a_Read(&file) == 1 ? 1 : c_iKErrBadData;
}

template <class TWrite>
Bytes KwnWritten(TWrite a_Write)
{
    // No saving interface is set on this file, so the writer passed in must not write references;
    // KwnWrittenWithHandles is for those.
    CKTestMemFile file;
    a_Write(&file);
    return file.m_Bytes;
}

inline std::vector<Bytes> LocGameSeeds(CKwnWorld&)
{
    // The 2 and the 5 agree with the two texts with ids and the five numbered texts of
    // LocTextSeeds, which are read over this record. The two names are the variables those texts
    // use.
    return {KwnWritten(kwn::LocGameData(10, 2, 5, {{25, "SCORE"}, {3, "LIVES"}}))};
}

inline int ReadLocGame(CKwnWorld&, Bytes const& a_Input)
{
    CLocManager loc;
    return KwnReadObject(a_Input, [&loc](IKFile* a_pFile) { return loc.Load(a_pFile, eSerializationGame); });
}

inline std::vector<Bytes> LocTextSeeds(CKwnWorld&)
{
    // The texts cover the variable marks: a known name, an unknown one beside a known one, and a
    // single percent sign that opens nothing. Empty texts stand in both lists.
    return {KwnWritten(kwn::LocGlobalTexts({100, 200, 300}, {1, 4, 1}, {{5, u"five"}, {6, u""}},
                                           {u"zero", u"", u"%SCORE% pts", u"a%NOPE%b%LIVES%", u"50%"}))};
}

// Global texts over the game file's sizes, then a text looked up and a variable set.
inline int ReadLocTexts(CKwnWorld& a_W, Bytes const& a_Input)
{
    a_W.m_RecordingGraphic.m_Calls.clear();  // its record of the text refreshes keeps its room
    CLocManager loc;
    // The global texts are read over sizes that come from the game record, so a good one is loaded
    // first. If it fails the answer is -1, because the input has not been touched yet.
    if (KwnReadObject(LocGameSeeds(a_W)[0], [&loc](IKFile* a_pFile) { return loc.Load(a_pFile, eSerializationGame); }) != 1)
    {
        return -1;
    }
    int iResult = KwnReadObject(a_Input, [&loc](IKFile* a_pFile) { return loc.Load(a_pFile, eSerializationGlobalTexts); });
    if (iResult == 1)
    {
        // Nine digits make "%SCORE% pts" longer than it was written: "123456789 pts", 13
        // characters, which still fits the 32 of the buffer below.
        loc.SetVarValue("SCORE", 123456789);
        uint16_t au16Text[32];
        // Ids 0 to 4 are places in the numbered list, and the last two are the texts with ids 5
        // and 6 with bit 30 set. A mutated file may have changed any of them, so GetText has to
        // cope with what it finds.
        for (uint32_t u32Id : {0u, 2u, 3u, 4u, 0x40000005u, 0x40000006u})
        {
            loc.GetText(u32Id, au16Text, 32);
        }
    }
    return iResult;
}

inline std::vector<Bytes> GeometrySeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    // One seed for each of three kind bytes, since the kind decides which shape Save writes after
    // it.
    for (uint8_t u8Kind : {0, 1, 0x82})
    {
        CMultiGeometryBasic geometry;
        geometry.m_ui8Kind = u8Kind;
        seeds.push_back(KwnWritten([&geometry](IKFile* a_pFile) { return geometry.Save(a_pFile, eSerializationLevel); }));
    }
    return seeds;
}

inline int ReadGeometry(CKwnWorld&, Bytes const& a_Input)
{
    CMultiGeometryBasic geometry;
    return KwnReadObject(a_Input, [&geometry](IKFile* a_pFile) { return geometry.Load(a_pFile, eSerializationLevel); });
}

inline std::vector<Bytes> CurveSeeds(CKwnWorld&)
{
    return {KwnWritten([](IKFile* a_pFile) {
        // The record is 32 bytes, a head of 8 and three points of two floats each. The count 3 and
        // the 24 bytes have to agree.
        uint32_t au32Head[2] = {1, 3};  // version, points
        float afPoints[6] = {0, 1, 2, 3, 4, 0};
        return a_pFile->Write(au32Head, 8) == 8 && a_pFile->Write(afPoints, 24) == 24;
    })};
}

inline int ReadCurve(CKwnWorld&, Bytes const& a_Input)
{
    CCurve2D curve;
    return KwnReadObject(a_Input, [&curve](IKFile* a_pFile) { return curve.Load(a_pFile); });
}

// ---- The graphics module's data ----------------------------------------------------
// Geometries, materials and the module's own block are read as levels (their
// references need the loading interface); the readers without references
// read a memory file with its "ZQB:" stream, so every chunk reader of the
// scene library runs once more through the device.

// A level of the graphics data's classes, loaded and unloaded.
inline int KwnReadGraphicsLevel(CKwnWorld& a_W, Bytes const& a_Input)
{
    // Level 6 is used by no other reader in this harness file, so its inputs do not overwrite a
    // level the world keeps.
    a_W.Put("LVL006\\LVL06.KWN", a_Input);
    int iResult = a_W.m_Loading.ImportKLevel(6);
    a_W.m_Loading.UnloadKLevel();
    return iResult;
}

// References of object rows read from memory without a level: handle i
// (from 1) names the table's object i - 1, any other none. The seeds write
// them with a handle writer over the same table.
class CKwnObjectTable : public IKLoadingInterfaces
{
public:
    // The table borrows its objects. The structures that hold one therefore declare the objects as
    // members beside it, so that they live as long.
    explicit CKwnObjectTable(std::vector<IKSerializable*> a_Objects) : m_Objects(std::move(a_Objects)) {}
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 7; }
    // Answers the bytes read, 4, or 0 when the file ends too soon. A handle outside the table is
    // no error but gives null: with four objects, 4 names the last, while 0 and 5 both give none.
    // Readers thus have to accept null where the seed had an object.
    unsigned ReadHandle(IKFile* a_pFile, IKSerializable*& a_pObject) override
    {
        uint32_t u32Handle = 0;
        a_pObject = nullptr;
        if (!KFileReadExact(a_pFile, &u32Handle, 4))
        {
            return 0;
        }
        a_pObject = u32Handle >= 1 && u32Handle <= m_Objects.size() ? m_Objects[u32Handle - 1] : nullptr;
        return 4;
    }
    // The first pointer stands for an array of a_uCount, filled one after the other. One short
    // read makes the whole answer 0, though the pointers before it are already set.
    unsigned ReadContiguousHandles(IKFile* a_pFile, IKSerializable*& a_pFirst, unsigned a_uCount) override
    {
        unsigned uRead = 0;
        for (unsigned i = 0; i < a_uCount; ++i)
        {
            unsigned u = ReadHandle(a_pFile, (&a_pFirst)[i]);
            if (u == 0)
            {
                return 0;
            }
            uRead += u;
        }
        return uRead;
    }
    // A name looked up and borrowed, as the loading manager does.
    unsigned ReadTexture(IKFile* a_pFile, CTexture*& a_pTexture) override
    {
        char szName[CTexture::c_iNameSize + 1];
        int iRead = a_pFile->ReadString(szName, sizeof szName);
        // A lookup needs a name that was read, is not empty and is shorter than the name field of
        // a texture. Anything else gives no texture, but the bytes read are still answered, so the
        // caller goes on in the file.
        a_pTexture = iRead && szName[0] && std::strlen(szName) < size_t(CTexture::c_iNameSize)
                         ? CTexture::ReadTexture(szName)
                         : nullptr;
        if (a_pTexture)
        {
            // ReadTexture hands out a reference of its own. It is given back at once, so the
            // caller gets a borrowed pointer and a failed load has nothing to release.
            LwTextureDestroy(a_pTexture);
        }
        return unsigned(iRead);
    }
    // The inverse of ReadHandle: object i gets handle i + 1, and 0 stays free for null. Seeds
    // written through this map are resolved by any table with the same order of objects.
    void FillWriter(kwn::CHandleWriter& a_rWriter) const
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            a_rWriter.m_Handles[m_Objects[i]] = uint32_t(i + 1);
        }
    }

    std::vector<IKSerializable*> m_Objects;
};

// Bytes written through the table's handles.
template <class TWrite>
Bytes KwnWrittenWithHandles(CKwnObjectTable const& a_Table, TWrite a_Write)
{
    // The handle writer is a local that the file points to, so writing has to end within this
    // call; only the bytes leave it.
    kwn::CHandleWriter handles;
    a_Table.FillWriter(handles);
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    a_Write(&file);
    return file.m_Bytes;
}

// Object data read by an object's Load from a memory file with its "ZQB:"
// stream (and a reference table when given).
template <class TRead>
int KwnReadWithStream(CKwnWorld& a_W, Bytes const& a_Input, TRead a_Read, IKLoadingInterfaces* a_pTable = nullptr)
{
    // The block is made over a copy because it takes a writable pointer. The copy, the block and
    // the file end together in this call, so an object that was loaded must not keep pointers into
    // the input.
    Bytes input = a_Input;
    CFileInMem block;
    block.Create(input.data(), unsigned(input.size()));
    IKFile* pFile = a_W.m_World.m_Files.OpenFile(reinterpret_cast<char const*>(&block), IKFile::eOpenRead,
                                                 CFileIOManager::eFileMemory, CFileIOManager::ePathData, true, -1,
                                                 nullptr);
    if (!pFile || !pFile->m_pLwStream)  // an empty input opens no memory file
    {
        // An input that opens no file, or one without its stream, is answered with
        // c_iKErrCannotOpen, one of the three answers Findings accepts.
        a_W.m_World.m_Files.CloseFile(pFile);
        return c_iKErrCannotOpen;
    }
    // Set before the read, because Load resolves its references through the file. Without a table
    // it is null, which is only right for records that hold no reference.
    pFile->m_pLoadingInterface = a_pTable;
    // Whatever the reader's own code is, anything but 1 becomes c_iKErrBadData. Lambdas can
    // therefore return 0 for a failed step, and a row that needs another code has to return it
    // outside this call.
    int iResult = a_Read(pFile) == 1 ? 1 : c_iKErrBadData;
    a_W.m_World.m_Files.CloseFile(pFile);
    return iResult;
}

// Three geometries: an atomic chunk, a clone of it, none (flags bit 13).
struct SKwnGeometries
{
    // Handles 1 to 3 are the geometries in reading order and 4 is the material. The clone's record
    // names handle 1, and a mutation can make it name itself or the material.
    SKwnGeometries() : m_Table({&m_aGeometries[0], &m_aGeometries[1], &m_aGeometries[2], &m_Material}) {}
    ~SKwnGeometries()
    {
        for (CGeometry& g : m_aGeometries)
        {
            // The geometries are destroyed here, after the read has closed its file, and also when
            // an early record failed and later ones were never loaded.
            g.Destroy();
        }
    }
    CGeometry m_aGeometries[3];
    CMaterial m_Material;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> GraphicGeometrySeeds(CKwnWorld&)
{
    SKwnGeometries g;
    kgl::SGeometryData withAtomic, clone, none;
    // The first record carries a name, a next geometry and a material, the second takes its atomic
    // from the first, and the third has the flag that says there is none. One seed so passes
    // through the three ways Load gets an atomic.
    withAtomic.m_sName = "Data\\Model.kif";
    withAtomic.m_pNext = &g.m_aGeometries[1];
    withAtomic.m_pMaterial = &g.m_Material;
    clone.m_iAtomic = 0;
    clone.m_pCloneOf = &g.m_aGeometries[0];
    none.m_u32Flags = CGeometry::eFlagNoAtomic | 0x1C80;
    return {KwnWrittenWithHandles(g.m_Table, [&](IKFile* f) {
        return kgl::WriteTestGeometry(f, withAtomic) && kgl::WriteTestGeometry(f, clone) &&
               kgl::WriteTestGeometry(f, none);
    })};
}

inline int ReadGeometries(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnGeometries g;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            // Loads into the very objects of the table, so when the second record refers to handle
            // 1 it finds the geometry that was loaded just before it. The first failure ends the
            // read.
            for (CGeometry& geometry : g.m_aGeometries)
            {
                if (geometry.Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            return 1;
        },
        &g.m_Table);
}

// Particle geometries with the switch on: one with its atomic in the file's
// stream, one whose tank the file makes with every data bit and a texture.
struct SKwnParticles
{
    // The switch is global. Its value is saved in the initializer list, before the body turns it
    // on, and m_bSaved is the first member so that it is set before the geometries are made.
    SKwnParticles() : m_bSaved(g_bLoadParticleGeometry), m_Table({&m_aGeometries[0], &m_aGeometries[1]})
    {
        g_bLoadParticleGeometry = true;
    }
    ~SKwnParticles()
    {
        for (CParticleGeometry& g : m_aGeometries)
        {
            g.Destroy();
        }
        // Put back last, after the geometries have been destroyed under the same setting they were
        // loaded with.
        g_bLoadParticleGeometry = m_bSaved;
    }
    bool m_bSaved;
    CParticleGeometry m_aGeometries[2];
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> ParticleGeometrySeeds(CKwnWorld&)
{
    SKwnParticles p;
    kgl::SGeometryData withAtomic, tank;
    withAtomic.m_pNext = &p.m_aGeometries[1];
    // The shift binds tighter than the bar: the blend value 2 is moved to its place first and then
    // joined with the flag for no atomic.
    tank.m_u32Flags = CGeometry::eFlagNoAtomic | 2u << CGeometry::eFlagBlendShift;
    kgl::SParticleData data;
    data.m_u32Creation = 0x1F7;  // every per-particle kind but matrices, which would drop three
    return {KwnWrittenWithHandles(p.m_Table, [&](IKFile* f) {
        // Each geometry record is followed by its particle block. The boolean tells the block's
        // writer whether the tank is made from the file, which is true for the geometry without an
        // atomic.
        return kgl::WriteTestGeometry(f, withAtomic) && kgl::WriteTestParticleBlock(f, false, data) &&
               kgl::WriteTestGeometry(f, tank) && kgl::WriteTestParticleBlock(f, true, data);
    })};
}

inline int ReadParticleGeometries(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnParticles p;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (CParticleGeometry& geometry : p.m_aGeometries)
            {
                if (geometry.Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
                // An accepted geometry is also used: its properties updated, its sphere computed
                // and its geometry looked up. Counts or bits that Load let through but that do not
                // fit the tank would show here.
                geometry.UpdateProperties();
                geometry.ComputeBoundingSphereWithFlagPosition();
                (void)geometry.FindLpGeometry();
            }
            return 1;
        },
        &p.m_Table);
}

// Materials of types 0, 5, 6, 7 and 8 over a geometry with an atomic (made
// here, not read), whose scene-library material they take.
struct SKwnMaterials
{
    // The materials take the scene library's material from a geometry, so one with an atomic is
    // made by hand. The local reference to the geometry is let go once the atomic has it.
    SKwnMaterials() : m_Table({&m_Geometry})
    {
        m_Geometry.m_pAtomic = LpAtomicCreate();
        LpGeometry* pGeometry = LpTestGeometrySmall();
        LpAtomicSetGeometry(m_Geometry.m_pAtomic, pGeometry, 0);
        LpGeometryDestroy(pGeometry);
    }
    ~SKwnMaterials()
    {
        // The materials go before the geometry whose scene-library material they took.
        for (CMaterial& m : m_aMaterials)
        {
            m.Destroy();
        }
        m_Geometry.Destroy();
    }
    CGeometry m_Geometry;
    CMaterial m_aMaterials[5];
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> MaterialSeeds(CKwnWorld&)
{
    SKwnMaterials m;
    uint32_t const u32Update = CMaterial::eFlagPerFrameUpdate;
    // The type is written from bit 3 upwards: 5 << 3 is 40 and 8 << 3 is 64, while 0x3 is type 0
    // with two low flags set. Types 5 and 6 also ask for the update on each frame and set further
    // fields above.
    uint32_t const au32Flags[5] = {0x3, 5u << 3 | u32Update | 2u << 9 | 1u << 11, 6u << 3 | u32Update | 1u << 9 | 2u << 13,
                                   7u << 3, 8u << 3};
    return {KwnWrittenWithHandles(m.m_Table, [&](IKFile* f) {
        // The five records go into one seed, in the order of m_aMaterials, and ReadMaterials loads
        // them one after the other until one fails.
        for (uint32_t u32Flags : au32Flags)
        {
            kgl::SMaterialData data;
            data.m_pGeometry = &m.m_Geometry;
            data.m_u32Flags = u32Flags;
            data.m_sTexture = "envmap";
            if (!kgl::WriteTestMaterial(f, data))
            {
                return false;
            }
        }
        return true;
    })};
}

inline int ReadMaterials(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMaterials m;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (CMaterial& material : m.m_aMaterials)
            {
                if (material.Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            return 1;
        },
        &m.m_Table);
}

// The module's block with the texture manager's dynamic textures, and the
// dictionary that receives them.
inline std::vector<Bytes> DynamicTextureSeeds(CKwnWorld& a_W)
{
    CTextureDictionary dictionary;
    SDynamicTextureData records[2];
    std::strcpy(records[0].m_szName, "screen");
    // The length is kept beside the name and has to match it: 6 for "screen", 3 for "map". Only
    // the first record asks for a raster, so only that one has a size.
    records[0].m_i16NameLength = 6;
    records[0].m_u8CreateRaster = 1;
    records[0].m_u32Width = 8;
    records[0].m_u32Height = 4;
    records[0].m_u32Depth = 32;
    std::strcpy(records[1].m_szName, "map");
    records[1].m_i16NameLength = 3;
    kwn::SLevelClass graphic(0, 2, 0), dictionaries(9, 2);
    graphic.m_Level = {{&a_W.m_Graphic, [&](IKFile* f) {
                            // A renderer block with no root and a list count of 0, so no list
                            // references follow it, unlike the block of the scene-graph seed. The
                            // texture records start directly after these 16 bytes.
                            uint32_t const au32Renderer[4] = {0, 0, 0, 0};  // fog colour, start, flags, no list
                            return KWriteReference(f, nullptr) && f->Write(au32Renderer, 16) == 16 &&
                                   kgl::WriteTestDynamicTextures(f, {records[0], records[1]}, &dictionary);
                        }}};
    // The dictionary that receives the textures is an object of the same level, named by the
    // module's block, so its class has to be in the file as well.
    dictionaries.m_Level = {{&dictionary, [](IKFile* f) { return kgl::WriteTestTextureDictionary(f, {"stone"}); }}};
    return {kwn::CLevelWriter({graphic, dictionaries}).Level()};
}

// Read with a texture manager in the graphics module, as the game's has.
inline int ReadDynamicTextures(CKwnWorld& a_W, Bytes const& a_Input)
{
    CTextureManager manager(&a_W.m_Graphic.m_u32RenderOptions);
    a_W.m_World.m_pPages->SetGraphicModule(&a_W.m_Graphic);
    // Set before the import, since the module's block hands its texture records to the manager it
    // finds here.
    a_W.m_Graphic.m_pTextureManager = &manager;
    int iResult = KwnReadGraphicsLevel(a_W, a_Input);
    // The manager is a local, so the module has to forget it before this function ends; otherwise
    // a later frame would use it after it is gone.
    a_W.m_Graphic.m_pTextureManager = nullptr;
    a_W.m_World.m_pPages->SetGraphicModule(&a_W.m_RecordingGraphic);
    return iResult;
}

inline std::vector<Bytes> TextureDictionarySeeds(CKwnWorld&)
{
    return {KwnWritten([](IKFile* f) { return kgl::WriteTestTextureDictionary(f, {"rock", "grass"}); })};
}

inline int ReadTextureDictionary(CKwnWorld& a_W, Bytes const& a_Input)
{
    CTextureDictionary dictionary;
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return dictionary.Load(f, eSerializationLevel); });
    dictionary.Destroy();
    return iResult;
}

inline std::vector<Bytes> LocalizedImageSeeds(CKwnWorld&)
{
    // "sign" is the one texture ReadLocalizedImages puts into its dictionary and "unknown" is not
    // there, so the reader meets an image with a texture to go onto and one without.
    return {KwnWritten([](IKFile* f) { return kgl::WriteTestLocalizedImages(f, {"sign", "unknown"}); })};
}

// A level-texts file's images onto the textures of a current dictionary.
inline int ReadLocalizedImages(CKwnWorld& a_W, Bytes const& a_Input)
{
    LwTexDictionary* pDictionary = LwTexDictionaryCreate();
    // The manager looks its textures up by name in the current dictionary, so one with a single
    // texture "sign" is made current for the read.
    LwTexDictionarySetCurrent(pDictionary);
    LwTexture* pSign = LwTextureCreate(nullptr);
    LwTextureSetName(pSign, "sign");
    LwTexDictionaryAddTexture(pDictionary, pSign);
    CTextureManager manager;
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationLevelTexts); });
    // The current dictionary is cleared before it is destroyed, so that no later lookup goes to
    // freed memory.
    LwTexDictionarySetCurrent(nullptr);
    LwTexDictionaryDestroy(pDictionary);
    return iResult;
}

inline std::vector<Bytes> AnimationManagerSeeds(CKwnWorld&)
{
    CAnimationManager manager;  // the custom data grown, as the written animations have it
    return {KwnWritten([](IKFile* f) { return kgl::WriteTestAnimations(f, 2); })};
}

inline int ReadAnimationManager(CKwnWorld& a_W, Bytes const& a_Input)
{
    CAnimationManager manager;
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationLevel); });
    manager.Destroy();
    return iResult;
}

inline std::vector<Bytes> AnimationDictionarySeeds(CKwnWorld&)
{
    // Index 1, none and index 0: both animations of the manager in reverse order, with an empty
    // entry between them.
    return {KwnWritten([](IKFile* f) { return kgl::WriteTestAnimationDictionary(f, {1, 0xFFFFFFFF, 0}); })};
}

// Resolved against a manager of the animation-manager row's two animations.
inline int ReadAnimationDictionary(CKwnWorld& a_W, Bytes const& a_Input)
{
    CAnimationManager manager;
    Bytes const animations = AnimationManagerSeeds(a_W)[0];
    // The seed of the animation-manager row fills the manager the dictionary is resolved against.
    // Should it fail, the answer is -1, because the input has not been read yet.
    if (KwnReadWithStream(a_W, animations, [&](IKFile* f) { return manager.Load(f, eSerializationLevel); }) != 1)
    {
        return -1;
    }
    a_W.m_World.m_pPages->SetAnimationManager(&manager);
    CAnimationDictionary dictionary;
    int iResult = KwnReadObject(a_Input, [&](IKFile* f) { return dictionary.Load(f, eSerializationLevel); });
    if (iResult == 1)
    {
        // Load only takes the indices; the pointers are there after PostLoad, which finds the
        // manager through the yellow pages. That is why the manager is published first.
        dictionary.PostLoad(eSerializationLevel);
        for (uint32_t i = 0; i < dictionary.m_u32Count; ++i)
        {
            CAnimation* pAnimation = dictionary.m_ppAnimations[i];
            // An entry may be empty or one of the manager's two animations. Anything else means an
            // index was used without a range check, and -2 is an answer Findings reports.
            if (pAnimation && pAnimation != manager.GetAnimation(0) && pAnimation != manager.GetAnimation(1))
            {
                iResult = -2;  // an animation from outside the table
            }
        }
    }
    // The manager is a local and must not stay published after this function.
    a_W.m_World.m_pPages->SetAnimationManager(nullptr);
    return iResult;
}

// Animated nodes with and without their skeleton chunk and names; post-loaded
// with a blend hierarchy when read.
inline std::vector<Bytes> AnimatedNodeSeeds(CKwnWorld&)
{
    kgl::SAnimatedNodeData skeleton, bare;
    // The two flags ask for automatic update and a blend hierarchy, so the first seed makes
    // PostLoad build the hierarchy. The second has no bones and no names, for a node without its
    // skeleton chunk.
    skeleton.m_u32Flags = uint32_t(CSGLeaf::eFlagAutoUpdatable) | uint32_t(CAnimatedNode::eFlagHasBlendHierarchy);
    skeleton.m_u32Animation = 0;
    bare.m_i32Bones = 0;
    bare.m_Names = {};
    CKwnObjectTable const table({});
    return {KwnWrittenWithHandles(table, [&](IKFile* f) { return kgl::WriteTestAnimatedNode(f, skeleton); }),
            KwnWrittenWithHandles(table, [&](IKFile* f) { return kgl::WriteTestAnimatedNode(f, bare); })};
}

inline int ReadAnimatedNode(CKwnWorld& a_W, Bytes const& a_Input)
{
    CAnimatedNode node;
    // The table is empty, so every handle in the record gives null. A mutated reference can then
    // never be taken for an address.
    CKwnObjectTable table({});
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return node.Load(f, eSerializationLevel) == 1 ? node.PostLoad(eSerializationLevel) : 0; },
        &table);
    node.Destroy();
    return iResult;
}

// A clone and an animated clone (bone child 523, clones 779 and 1419).
struct SKwnClones
{
    // Handles are 1 for the bone child, 2 for the clone and 3 for the animated clone, shared by
    // the clone rows and the two clone-manager rows.
    SKwnClones() : m_Table({&m_BoneChild, &m_Clone, &m_Animated}) {}
    ~SKwnClones()
    {
        m_Clone.Destroy();
        m_Animated.Destroy();
        // Destroyed last, as the animated clone may still refer to it while being taken down.
        m_BoneChild.Destroy();
    }
    CSGBranch m_BoneChild;
    CClone m_Clone;
    CAnimatedClone m_Animated;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> CloneSeeds(CKwnWorld&)
{
    SKwnClones c;
    return {KwnWrittenWithHandles(c.m_Table, [&](IKFile* f) {
        // Both records start with a node part and contain a name and these two words. The animated
        // one adds an animation index after its node part, a bone child after its name, and the
        // bone names at its end.
        uint16_t const au16Words[2] = {7, 2};
        uint32_t const u32Animation = 1;
        return kgl::WriteTestNodePart(f, 0) && kgl::WriteTestName(f, "Props\\Fern.kif") &&
               f->Write(au16Words, 4) == 4 && kgl::WriteTestNodePart(f, CSGLeaf::eFlagAutoUpdatable) &&
               f->Write(&u32Animation, 4) == 4 && kgl::WriteTestName(f, "Crowd\\Man.kif") &&
               KWriteReference(f, &c.m_BoneChild) && f->Write(au16Words, 4) == 4 &&
               kgl::WriteTestBoneNames(f, {"hip", "head"});
    })};
}

inline int ReadClones(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnClones c;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            // The animated clone is read from where the plain one stopped, and not at all if that
            // one failed.
            return c.m_Clone.Load(f, eSerializationLevel) == 1 && c.m_Animated.Load(f, eSerializationLevel) == 1
                       ? 1
                       : 0;
        },
        &c.m_Table);
}

// Clone managers: none, and three clones (of both kinds, one missing).
inline std::vector<Bytes> CloneManagerSeeds(CKwnWorld&)
{
    SKwnClones c;
    // Writes the head and the count; the 16 extra bytes, one more reference and the clones follow
    // only when the count is not 0. An empty manager's record thus ends with its count.
    auto WriteManager = [&](IKFile* f, std::vector<IKSerializable*> a_Clones) {
        uint32_t const u32Flags = 6, u32Count = uint32_t(a_Clones.size());
        uint8_t const au8Extra[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        return KWriteReference(f, nullptr) && KWriteReference(f, nullptr) && f->Write(&u32Flags, 4) == 4 &&
               f->Write(&u32Count, 4) == 4 &&
               (a_Clones.empty() || (f->Write(au8Extra, 16) == 16 && KWriteReference(f, nullptr) &&
                                     KWriteReferences(f, a_Clones.data(), u32Count)));
    };
    return {KwnWrittenWithHandles(c.m_Table, [&](IKFile* f) { return WriteManager(f, {}); }),
            KwnWrittenWithHandles(c.m_Table, [&](IKFile* f) {
                // Three entries, the middle one empty, so the count of 3 stands for two real
                // clones of different classes.
                return WriteManager(f, {&c.m_Clone, nullptr, &c.m_Animated});
            })};
}

// Two clones with their player group (its two chunks and the spheres): a
// static and an animated player.
inline std::vector<Bytes> CloneManagerGroupSeeds(CKwnWorld&)
{
    SKwnClones c;
    return {KwnWrittenWithHandles(c.m_Table, [&](IKFile* f) {
        uint32_t const u32Flags = 6, u32Count = 2;
        uint8_t const au8Extra[16] = {};
        // No empty entry here: the two clones go with the two players written at the end, the
        // first static and the second animated.
        IKSerializable* apClones[2] = {&c.m_Clone, &c.m_Animated};
        return KWriteReference(f, nullptr) && KWriteReference(f, nullptr) && f->Write(&u32Flags, 4) == 4 &&
               f->Write(&u32Count, 4) == 4 && f->Write(au8Extra, 16) == 16 && KWriteReference(f, nullptr) &&
               KWriteReferences(f, apClones, 2) && kgl::WriteTestTeam(f, {false, true});
    })};
}

inline int ReadCloneManager(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnClones c;
    CCloneManager manager;
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationLevel); },
                                    &c.m_Table);
    manager.Destroy();
    return iResult;
}

// A manager without chunks is a level without player group; here, where the
// group is the point, a group that did not come (a cut input) is a failure.
inline int ReadCloneManagerGroup(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnClones c;
    CCloneManager manager;
    int iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationLevel) == 1 && manager.m_pTeam ? 1 : 0; },
        &c.m_Table);
    manager.Destroy();
    return iResult;
}

// Pool parameters (1549), a pool of two skeleton records (3021) naming them,
// and the spawn manager (2957) listing both.
struct SKwnSpawn
{
    // Handle 1 is the parameters and 2 the pool. The spawn pool, spawn manager and spawn node rows
    // share this order.
    SKwnSpawn() : m_Table({&m_Params, &m_Pool}) {}
    ~SKwnSpawn()
    {
        // The pool goes first, since it may still name the parameters.
        m_Pool.Destroy();
        m_Params.Destroy();
    }
    CKSpawnPoolParams m_Params;
    CKSpawnPool m_Pool;
    CKwnObjectTable m_Table;
};

inline bool WriteKwnPoolParams(IKFile* a_pFile)
{
    // The second word is the bit pattern of the float 100.0, written as an integer so that the
    // head stays one array. The last word is the number of steps in the loop below and has to
    // match it.
    uint32_t const au32Head[3] = {0x5A, 0x42C80000, 2};  // word, distance 100 squared, two steps
    uint32_t const au32Curve[2] = {1, 2};
    float const afPoints[4] = {0.0f, 1.0f, 1.0f, 3.0f};
    uint32_t const au32Step[2][2] = {{1, 0}, {0, 3}};  // axis, type
    float const afCoefficients[3] = {0.5f, 0.25f, 1.0f};
    uint32_t const u32Flags = 0x05;
    float const fPeriod = 2.0f;
    bool bOk = a_pFile->Write(au32Head, 12) == 12;
    // A step is 44 bytes: axis 4, curve head 8, two points 16, type 4 and coefficients 12. With
    // the head of 12 and the tail of 8 the whole record is 12 + 2 * 44 + 8 = 108 bytes.
    for (auto const& step : au32Step)
    {
        bOk = bOk && a_pFile->Write(&step[0], 4) == 4 && a_pFile->Write(au32Curve, 8) == 8 &&
              a_pFile->Write(afPoints, 16) == 16 && a_pFile->Write(&step[1], 4) == 4 &&
              a_pFile->Write(afCoefficients, 12) == 12;
    }
    return bOk && a_pFile->Write(&u32Flags, 4) == 4 && a_pFile->Write(&fPeriod, 4) == 4;
}

inline std::vector<Bytes> PoolParamsSeeds(CKwnWorld&)
{
    return {KwnWritten(WriteKwnPoolParams)};
}

inline int ReadPoolParams(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKSpawnPoolParams params;
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) {
        // PostLoad works on the curves and steps just read, so it runs only after a load that
        // answered 1, and its failure also counts as refused data.
        return params.Load(f, eSerializationLevel) == 1 ? params.PostLoad(eSerializationLevel) : 0;
    });
    params.Destroy();
    return iResult;
}

inline std::vector<Bytes> SpawnPoolSeeds(CKwnWorld&)
{
    SKwnSpawn s;
    return {KwnWrittenWithHandles(s.m_Table, [&](IKFile* f) {
        uint32_t const au32Head[4] = {2, 0, 0, 0};
        IKSerializable* apParams[2] = {nullptr, &s.m_Params};
        uint32_t const au32Pool[2] = {0x01, 2};  // flags, records
        float const fTime = 0.5f;
        // Only the first word of au32Head goes into the file, the count 2 for the parameter
        // references after it. Then come the pool's flags and record count, and for each record a
        // skeleton with its time.
        return f->Write(au32Head, 4) == 4 && KWriteReferences(f, apParams, 2) && f->Write(au32Pool, 8) == 8 &&
               kgl::WriteTestSkeleton(f) && f->Write(&fTime, 4) == 4 && kgl::WriteTestSkeleton(f, 0) &&
               f->Write(&fTime, 4) == 4;
    })};
}

inline int ReadSpawnPool(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSpawn s;
    CKSpawnPool pool;
    // Loads into a pool of its own and not the one of the table, so the table's objects stay as
    // constructed for the references to name.
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return pool.Load(f, eSerializationLevel); },
                                    &s.m_Table);
    pool.Destroy();
    return iResult;
}

inline std::vector<Bytes> SpawnManagerSeeds(CKwnWorld&)
{
    SKwnSpawn s;
    return {KwnWrittenWithHandles(s.m_Table, [&](IKFile* f) {
        // Two counted lists follow the head: one pool, then two parameter entries of which the
        // second is empty.
        uint32_t const u32Flags = 0, u32One = 1, u32Two = 2;
        IKSerializable* apParams[2] = {&s.m_Params, nullptr};
        return KWriteReference(f, nullptr) && KWriteReference(f, nullptr) && f->Write(&u32Flags, 4) == 4 &&
               f->Write(&u32One, 4) == 4 && KWriteReference(f, &s.m_Pool) && f->Write(&u32Two, 4) == 4 &&
               KWriteReferences(f, apParams, 2);
    })};
}

inline int ReadSpawnManager(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSpawn s;
    CSpawnManager manager;
    // The manager is initialized before the load, as its lists are filled into a manager already
    // set up. Destroy then undoes both steps.
    manager.InitializeManager();
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationLevel); },
                                    &s.m_Table);
    manager.Destroy();
    return iResult;
}

// A spawn node and an animated spawn node on the pool.
inline bool WriteKwnSpawnPart(IKFile* a_pFile, IKSerializable* a_pPool)
{
    // The part both spawn nodes add after their own node record: the pool, an index into it and a
    // sphere of four floats.
    uint32_t const u32Index = 1;
    float const afSphere[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    return KWriteReference(a_pFile, a_pPool) && a_pFile->Write(&u32Index, 4) == 4 && a_pFile->Write(afSphere, 16) == 16;
}

inline std::vector<Bytes> SpawnNodeSeeds(CKwnWorld&)
{
    SKwnSpawn s;
    kgl::SAnimatedNodeData animated;
    // No bones, so the animated record carries no skeleton chunk and the spawn part follows
    // directly.
    animated.m_i32Bones = 0;
    return {KwnWrittenWithHandles(s.m_Table, [&](IKFile* f) {
        return kgl::WriteTestNodePart(f, 0) && WriteKwnSpawnPart(f, &s.m_Pool) &&
               kgl::WriteTestAnimatedNode(f, animated) && WriteKwnSpawnPart(f, &s.m_Pool);
    })};
}

inline int ReadSpawnNodes(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSpawn s;
    CSpawnNode node;
    CSpawnAnimatedNode animated;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            // Four steps in file order; the first that does not answer 1 ends the read. Both nodes
            // are destroyed afterwards, even if the animated one was never reached.
            return node.Load(f, eSerializationLevel) == 1 && node.PostLoad(eSerializationLevel) == 1 &&
                           animated.Load(f, eSerializationLevel) == 1 && animated.PostLoad(eSerializationLevel) == 1
                       ? 1
                       : 0;
        },
        &s.m_Table);
    node.Destroy();
    animated.Destroy();
    return iResult;
}

// Particle nodes: a single emitter and point lists of 0, 64 and 255 points.
// The node part's references go through a table (of no object) so a
// mutated reference is a bad handle, never a raw address.
inline std::vector<Bytes> ParticleNodeSeeds(CKwnWorld&)
{
    CKwnObjectTable const table({});
    std::vector<Bytes> seeds;
    // The list count is a byte, so 0 and 255 are its two ends and 64 lies between. The single
    // emitter below also uses 255 as its own count.
    for (uint8_t u8Count : {0, 64, 255})
    {
        kgl::SParticleFile data;
        data.m_u8ListCount = u8Count;
        seeds.push_back(KwnWrittenWithHandles(table, [&](IKFile* f) { return kgl::WriteTestParticleNode(f, data); }));
    }
    kgl::SParticleFile single;
    single.m_u32Kind = 1;
    single.m_u8Count = 255;
    seeds.push_back(KwnWrittenWithHandles(table, [&](IKFile* f) { return kgl::WriteTestParticleNode(f, single); }));
    return seeds;
}

inline int ReadParticleNode(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKwnObjectTable table({});
    CParticlesNodeFx node;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return node.Load(f, eSerializationLevel) == 1 ? node.PostLoad(eSerializationLevel) : 0; },
        &table);
    node.Destroy();
    return iResult;
}

// Fog boxes of both distributions, one with tables longer than the fog's own.
inline std::vector<Bytes> FogBoxSeeds(CKwnWorld&)
{
    CKwnObjectTable const table({});
    std::vector<Bytes> seeds;
    for (int i = 0; i < 3; ++i)
    {
        CFogBoxNodeFx fog;
        // Only the middle seed uses the other distribution. The first and third share distribution
        // 0, and the third is then lengthened by hand.
        fog.m_ui8Distribution = i == 1 ? 1 : 0;
        fog.m_ui32ParticleCount = 3;
        fog.m_Angles.assign(3, 0.5f);
        fog.m_Radii.assign(3, 2.0f);
        // Two sub-objects are made but one is in use, so the record has a count and a smaller
        // count in use. Each needs its matrix before Save writes it, and fog.Destroy releases them
        // at the end of the pass.
        fog.m_pSubs = new CFogBoxNodeFx::SSub[2];
        fog.m_ui32SubCount = 2;
        fog.m_ui32SubsInUse = 1;
        for (uint32_t u = 0; u < 2; ++u)
        {
            fog.m_pSubs[u].m_pMatrix = CMatrix34::CreateMatrix();
        }
        Bytes seed = KwnWrittenWithHandles(table, [&](IKFile* f) {
            return kgl::WriteTestNodePart(f, 0) && fog.Save(f, eSerializationLevel) == 1;
        });
        if (i == 2)
        {
            // 74 texture pairs and 9 colour keys: two extra pairs, one extra key.
            size_t const uUvCount = seed.size() - (4 + 8 * 72 + 2 + 4 + 4 + 16 * 8 + 28 * 3 + 24 + 12 + 4 + 12 + 8 + 4);
            // The count of texture pairs lies 866 bytes before the end, found by adding up all
            // that Save writes after it. The sum has to be redone when a field of the record
            // changes.
            uint32_t const u32Uvs = 74, u32Keys = 9;
            std::memcpy(seed.data() + uUvCount, &u32Uvs, 4);
            // Two pairs of two floats are 16 bytes. The repeated byte 0x3F makes each float about
            // 0.75, an ordinary number, so only the count is unusual.
            seed.insert(seed.begin() + long(uUvCount + 4), 16, uint8_t(0x3F));
            // Taken after the first insertion, so it steps over 74 pairs and not 72. Computed
            // earlier, it would point 16 bytes too low.
            size_t const uKeyCount = uUvCount + 4 + 8 * 74 + 2 + 4;
            std::memcpy(seed.data() + uKeyCount, &u32Keys, 4);
            // One more key of 16 bytes behind the new count of 9. The seed is now 32 bytes longer
            // than the plain one, with both counts true to the data.
            seed.insert(seed.begin() + long(uKeyCount + 4), 16, uint8_t(0x40));
        }
        seeds.push_back(seed);
        fog.Destroy();
    }
    return seeds;
}

inline int ReadFogBox(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKwnObjectTable table({});
    CFogBoxNodeFx fog;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return fog.Load(f, eSerializationLevel) == 1 ? fog.PostLoad(eSerializationLevel) : 0; },
        &table);
    fog.Destroy();
    return iResult;
}

// Glow nodes: single points, and per-point glows placed in world space.
inline std::vector<Bytes> GlowSeeds(CKwnWorld&)
{
    CKwnObjectTable const table({});
    std::vector<Bytes> seeds;
    // The two flag words give two record shapes: bit 0x100 is what doubles the points' floats
    // below, and 0x1000 comes along in the same seed.
    for (uint32_t u32Flags : {0u, 0x1100u})
    {
        seeds.push_back(KwnWrittenWithHandles(table, [&](IKFile* f) {
            uint32_t const u32Count = 3;
            float const afHead[2] = {2.0f, 0.0f};
            // Three points take 9 floats without bit 0x100 and 18 with it, six for each point. A
            // mutation of the flags alone therefore makes the reader expect a different length.
            std::vector<float> afPoints((u32Flags & 0x100) ? 18 : 9, 0.5f);
            float const afFlicker[3] = {0.5f, 0.25f, 0.75f};
            uint8_t const au8Alpha[2] = {100, 50};
            // The texture is written for its effect alone; the comma makes that step count as
            // true, so the chain goes on to the flicker values.
            return kgl::WriteTestNodePart(f, u32Flags) && f->Write(&u32Count, 4) == 4 && f->Write(afHead, 8) == 8 &&
                   f->Write(afPoints.data(), unsigned(afPoints.size() * 4)) == afPoints.size() * 4 &&
                   (f->m_pSavingInterface->WriteTexture(f, nullptr), true) && f->Write(afFlicker, 12) == 12 &&
                   f->Write(au8Alpha, 2) == 2;
        }));
    }
    return seeds;
}

inline int ReadGlow(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKwnObjectTable table({});
    CGlowNodeFx glow;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return glow.Load(f, eSerializationLevel) == 1 ? glow.PostLoad(eSerializationLevel) : 0; },
        &table);
    glow.Destroy();
    return iResult;
}

// A hot spot on a node of the table; a zone node with a box and a sphere zone.
struct SKwnHotSpotZones
{
    // Handles are 1 for the node, 2 for the box and 3 for the sphere. The node is for the hot spot
    // and the two shapes for the zone node, and a mutated handle mixes them.
    SKwnHotSpotZones() : m_Table({&m_Node, &m_Box, &m_Sphere})
    {
        // The kind says which member of the shape's union is valid, so it is set together with the
        // sphere. m_Box keeps the kind it was constructed with.
        m_Sphere.m_ui8Kind = CMultiGeometryBasic::eKindSphere;
        m_Sphere.m_uGeometry.m_oSphere = {CVector3(1.0f, 2.0f, 3.0f), 2.0f, 4.0f};
    }
    ~SKwnHotSpotZones() { m_Node.Destroy(); }
    CNode m_Node;
    CMultiGeometryBasic m_Box;
    CMultiGeometryBasic m_Sphere;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> HotSpotSeeds(CKwnWorld&)
{
    SKwnHotSpotZones s;
    CSGHotSpot spot;
    // The seed is written by the hot spot's own Save, so the node has to be in the table for its
    // reference to get a handle.
    spot.m_pNode = &s.m_Node;
    spot.m_ui8BoneIndex = 3;
    spot.m_v3Offset = CVector3(0.0f, 1.0f, 0.0f);
    return {KwnWrittenWithHandles(s.m_Table, [&](IKFile* f) { return spot.Save(f, eSerializationLevel) == 1; })};
}

inline int ReadHotSpot(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnHotSpotZones s;
    CSGHotSpot spot;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return spot.Load(f, eSerializationLevel); }, &s.m_Table);
}

inline std::vector<Bytes> ZoneNodeSeeds(CKwnWorld&)
{
    SKwnHotSpotZones s;
    return {KwnWrittenWithHandles(s.m_Table, [&](IKFile* f) {
        uint32_t const u32Count = 2;
        // The count of 2 is written from u32Count and the same number is given to
        // KWriteReferences; a mutated count makes the reader ask for handles the record does not
        // hold.
        IKSerializable* apZones[2] = {&s.m_Box, &s.m_Sphere};
        return kgl::WriteTestNodePart(f, 0) && f->Write(&u32Count, 4) == 4 && KWriteReferences(f, apZones, 2);
    })};
}

inline int ReadZoneNode(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnHotSpotZones s;
    CZoneNode node;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return node.Load(f, eSerializationLevel) == 1 ? node.PostLoad(eSerializationLevel) : 0; },
        &s.m_Table);
    node.Destroy();
    return iResult;
}

// Clouds and rain, their serialization type in a leading byte (0 or 1);
// the clouds' particle geometry a geometry of the table.
struct SKwnWeather
{
    // Handle 1 is the geometry the clouds name, and 2 a leaf, an object of another class for a
    // mutated handle to find.
    SKwnWeather() : m_Table({&m_Geometry, &m_Leaf}) {}
    ~SKwnWeather() { m_Geometry.Destroy(); }
    CGeometry m_Geometry;
    CSGLeaf m_Leaf;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> CloudsSeeds(CKwnWorld&)
{
    SKwnWeather s;
    std::vector<Bytes> seeds;
    // The type byte is written first, for KwnReadTyped. The clouds' node part is in both seeds,
    // and the cloud part is told whether the type is 0.
    for (uint8_t u8Type : {0, 1})
    {
        kgl::SCloudsFile clouds;
        clouds.m_Preset.m_ui32Clusters = 200;
        clouds.m_Preset.m_ui32PerCluster = 12;
        clouds.m_pGeometry = &s.m_Geometry;
        seeds.push_back(KwnWrittenWithHandles(s.m_Table, [&](IKFile* f) {
            return f->Write(&u8Type, 1) == 1 && kgl::WriteTestNodePart(f, 0) &&
                   kgl::WriteTestCloudsPart(f, clouds, u8Type == 0);
        }));
    }
    return seeds;
}

// Reads the type byte, then the object with that type (either bit 0 value).
template <class T>
int KwnReadTyped(CKwnWorld& a_W, Bytes const& a_Input, CKwnObjectTable& a_rTable, T& a_rObject)
{
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            uint8_t u8Type = 0;
            // Only bit 0 of the byte counts, so a mutated byte still picks one of the two types: 4
            // reads as the level type and 255 as type 1. If the byte cannot be read, the level
            // type is used and Load then meets the end of the file.
            ESerializationType const eType = KFileReadExact(f, &u8Type, 1) && (u8Type & 1) ? ESerializationType(1)
                                                                                             : eSerializationLevel;
            return a_rObject.Load(f, eType) == 1 ? a_rObject.PostLoad(eType) : 0;
        },
        &a_rTable);
}

inline int ReadClouds(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnWeather s;
    CCloudsNodeFx clouds;
    int const iResult = KwnReadTyped(a_W, a_Input, s.m_Table, clouds);
    // Done after a refused read too, so cluster numbers that came in before the failure are put to
    // use as well. Destroy has to come after it, to release what this makes.
    clouds.ActivateClouds(true);  // clusters from whatever preset was read
    clouds.Destroy();
    return iResult;
}

inline std::vector<Bytes> RainSeeds(CKwnWorld&)
{
    SKwnWeather s;
    std::vector<Bytes> seeds;
    for (uint8_t u8Type : {0, 1})
    {
        CKRainNodeFx rain;
        rain.m_fScrollSpeed = 2.0f;
        rain.m_fHeight = 30.0f;
        seeds.push_back(KwnWrittenWithHandles(s.m_Table, [&](IKFile* f) {
            // For type 0 the node part comes before the rain's own fields; for type 1 there is
            // none. This differs from the clouds, whose seeds have it for both types.
            return f->Write(&u8Type, 1) == 1 && (u8Type != 0 || kgl::WriteTestNodePart(f, 0)) &&
                   rain.Save(f, ESerializationType(u8Type)) == 1;
        }));
        rain.Destroy();
    }
    return seeds;
}

inline int ReadRain(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnWeather s;
    CKRainNodeFx rain;
    int const iResult = KwnReadTyped(a_W, a_Input, s.m_Table, rain);
    rain.Destroy();
    return iResult;
}

// Trail nodes of one and three trails whose anchors are hot spots of the table.
struct SKwnTrails
{
    // Handles are 1 and 2 for the hot spots and 3 for a leaf, which is a wrong class for an
    // anchor.
    SKwnTrails() : m_Table({&m_aSpots[0], &m_aSpots[1], &m_Leaf}) {}
    CSGHotSpot m_aSpots[2];
    CSGLeaf m_Leaf;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> TrailSeeds(CKwnWorld&)
{
    SKwnTrails s;
    std::vector<Bytes> seeds;
    for (uint32_t u32Trails : {1u, 3u})
    {
        seeds.push_back(KwnWrittenWithHandles(s.m_Table, [&](IKFile* f) {
            bool bOk = kgl::WriteTestNodePart(f, 0x100) && f->Write(&u32Trails, 4) == 4;
            for (uint32_t i = 0; i < u32Trails; ++i)
            {
                // Each trail has two bone bytes, a colour, two anchors and two words. The first
                // trail's second anchor is empty, and the first of the last words grows with the
                // trail: 4, 5 and 6 when there are three.
                uint8_t const au8Bones[2] = {0, 1};
                uint32_t const au32[3] = {0xFF0000FFu, 4 + i, 8};
                bOk = bOk && f->Write(au8Bones, 2) == 2 && f->Write(&au32[0], 4) == 4 &&
                      KWriteReference(f, &s.m_aSpots[0]) && KWriteReference(f, i ? &s.m_aSpots[1] : nullptr) &&
                      f->Write(&au32[1], 8) == 8;
            }
            return bOk;
        }));
    }
    return seeds;
}

inline int ReadTrail(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnTrails s;
    CTrailNodeFx trail;
    int const iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return trail.Load(f, eSerializationLevel) == 1 ? trail.PostLoad(eSerializationLevel) : 0; },
        &s.m_Table);
    trail.Destroy();
    return iResult;
}

// Every bounding volume class in turn, its owner a leaf of the table: the
// leaf part (matrix, parent, flags, bone, next), then the volume's fields.
struct SKwnVolumes
{
    // The order of m_apVolumes is the order of the records, for VolumeSeeds and ReadVolumes alike.
    // Adding a class means extending this list, the array size and, if it has extra fields, the
    // size chosen in VolumeSeeds.
    SKwnVolumes()
        : m_apVolumes{&m_Sphere, &m_Dynamic, &m_Projectile, &m_Box, &m_DynamicBox, &m_Oriented, &m_Cylinder},
          m_Table({&m_Owner})
    {
    }
    ~SKwnVolumes()
    {
        // All seven are destroyed, also those after the record that failed, and the owner they may
        // name goes last.
        for (IKBoundingVolume* p : m_apVolumes)
        {
            p->Destroy();
        }
        m_Owner.Destroy();
    }
    CKBoundingSphere m_Sphere;
    CKDynamicBoundingSphere m_Dynamic;
    CKDynBSphereProjectile m_Projectile;
    CKAABB m_Box;
    CKDynamicAABB m_DynamicBox;
    CKOBB m_Oriented;
    CKAACylinder m_Cylinder;
    IKBoundingVolume* m_apVolumes[7];
    CSGLeaf m_Owner;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> VolumeSeeds(CKwnWorld&)
{
    SKwnVolumes v;
    return {KwnWrittenWithHandles(v.m_Table, [&](IKFile* f) {
        bool bOk = true;
        for (IKBoundingVolume* p : v.m_apVolumes)
        {
            LwMatrix m = {};
            m.right.x = m.up.y = m.at.z = 1.0f;
            m.flags = lwMATRIXTYPEORTHONORMAL;
            uint32_t const u32Flags = 0;
            uint8_t const u8Bone = 255;
            uint8_t const au8Head[4] = {0x3A, 2, 0x34, 0x12};  // flags, type, properties
            float const fRadius = 2.0f;
            float const afValues[6] = {1.0f, 2.0f, 3.0f, 0.5f, 0.25f, 0.125f};
            // The number of extra bytes depends on the class: six floats for the dynamic box,
            // three for other boxes, two for the cylinder and none for the rest. The dynamic box
            // is tested first, so it gets its 24 bytes even though it may also pass as an
            // IKBoundingBox.
            unsigned const uExtra = dynamic_cast<CKDynamicAABB*>(p)  ? 24
                                    : dynamic_cast<IKBoundingBox*>(p) ? 12
                                    : dynamic_cast<CKAACylinder*>(p)  ? 8
                                                                      : 0;
            // The owner's reference comes after the head and the radius, while the two null
            // references before it are the parent and next of the leaf part. With no extra bytes
            // the last write asks for 0 and answers 0, which counts as written.
            bOk = bOk && f->Write(&m, sizeof m) == sizeof m && KWriteReference(f, nullptr) &&
                  f->Write(&u32Flags, 4) == 4 && f->Write(&u8Bone, 1) == 1 && KWriteReference(f, nullptr) &&
                  f->Write(au8Head, 4) == 4 && f->Write(&fRadius, 4) == 4 && KWriteReference(f, &v.m_Owner) &&
                  f->Write(afValues, uExtra) == uExtra;
        }
        return bOk;
    })};
}

inline int ReadVolumes(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnVolumes v;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKBoundingVolume* p : v.m_apVolumes)
            {
                // PostLoad of one volume runs before the next is loaded, so a record that loads
                // but cannot be post-loaded stops the read there.
                if (p->Load(f, eSerializationLevel) != 1 || p->PostLoad(eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            return 1;
        },
        &v.m_Table);
}

// A polyline, a cubic chain with its table and a sampled spline, in turn.
template <class T>
inline bool KwnPut(IKFile* a_pFile, T const& a_Value)
{
    // Writes as many bytes as the argument's type has, so the type at the call decides the layout:
    // uint8_t(2) is one byte, 5.0f is four, and a plain 2 would be four as well.
    return a_pFile->Write(&a_Value, sizeof a_Value) == sizeof a_Value;
}

// A 32-bit count and then the elements, so an empty vector is just the count 0.
template <class T>
inline bool KwnPutArray(IKFile* a_pFile, std::vector<T> const& a_Items)
{
    bool bOk = KwnPut(a_pFile, uint32_t(a_Items.size()));
    for (T const& t : a_Items)
    {
        bOk = bOk && KwnPut(a_pFile, t);
    }
    return bOk;
}

inline std::vector<Bytes> PathSeeds(CKwnWorld&)
{
    CKwnObjectTable table({});
    return {KwnWrittenWithHandles(table, [&](IKFile* f) {
        // Eight control points for two cubic segments, four for each. The first segment ends and
        // the second begins at (4,0,0), which is why that point stands twice.
        std::vector<CVector3> const controls = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0},
                                                {4, 0, 0}, {5, -2, 0}, {7, -2, 1}, {8, 0, 1}};
        // The line has two segments, a total length of 5, three points and the segment lengths 2
        // and 3. These agree: from (0,0,0) to (2,0,0) is 2, from there to (2,3,0) is 3, and the
        // sum is 5.
        return KwnPut(f, uint8_t(2)) && KwnPut(f, 5.0f) && KwnPut(f, CVector3(0, 0, 0)) &&
               KwnPut(f, CVector3(2, 0, 0)) && KwnPut(f, CVector3(2, 3, 0)) && KwnPut(f, 2.0f) && KwnPut(f, 3.0f) &&
               // The cubic chain.
               KwnPut(f, uint8_t(2)) && KwnPut(f, 10.0f) && KwnPut(f, 3.0f) && KwnPut(f, uint8_t(1)) &&
               KwnPutArray(f, controls) && KwnPutArray(f, std::vector<float>{1.0f, 2.0f}) &&
               KwnPutArray(f, std::vector<uint8_t>{0, 0, 1, 1, 1}) &&
               KwnPutArray(f, std::vector<float>{0.0f, 0.6f, 0.2f, 0.7f, 1.0f}) &&
               KwnPutArray(f, std::vector<float>{0.4f, 0.5f}) &&
               // The sampled spline.
               KwnPut(f, uint8_t(1)) && KwnPut(f, 6.0f) && KwnPut(f, 0.5f) && KwnPut(f, uint8_t(0)) &&
               KwnPutArray(f, std::vector<CVector3>{{1, 1, 1}}) &&
               KwnPutArray(f, std::vector<CVector3>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {4, 2, 0}});
    })};
}

// Every accepted path is followed at -1, 0, L/2, L and 2L.
inline void KwnFollowPath(IKPath& a_Path)
{
    // The length comes from the file and need not fit the points. With a length of 5 the path is
    // asked at -1, 0, 2.5, 5 and 10, so before the start and beyond the end as well as on it.
    float const fLength = a_Path.GetTotalLenght();
    for (float s : {-1.0f, 0.0f, fLength / 2, fLength, 2 * fLength})
    {
        CVector3 vTangent;
        (void)a_Path.GetPositionOnPath(s, &vTangent);
    }
}

inline int ReadPaths(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKLine line;
    CKSpline4 spline;
    CKSpline4L sampled;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) {
        for (IKPath* p : {static_cast<IKPath*>(&line), static_cast<IKPath*>(&spline), static_cast<IKPath*>(&sampled)})
        {
            if (p->Load(f, eSerializationLevel) != 1)
            {
                return 0;
            }
            // Each path is followed right after its load, before the next one is read, so the
            // order of work is the same as the order of the records.
            KwnFollowPath(*p);
        }
        // k runs to 2, one past the last segment of the seed's two-segment paths, so the functions
        // have to deal with an index outside the path.
        for (unsigned k = 0; k < 3; ++k)
        {
            (void)line.ComputeSegmentLenght(k);
            (void)spline.ComputeSegmentLenght(k);
        }
        (void)sampled.ComputeProjectionOnPath(CVector3(3, 1, 0));
        return 1;
    });
}

// A flagged path on a line of the table, flags at 2 and 5 with a trigger each.
struct SKwnFlagged
{
    // Handle 1 is the line and 2 the event. Both are of the same class, so a swapped handle still
    // gives a path, although one that was never loaded.
    SKwnFlagged() : m_Table({&m_Line, &m_Event}) {}
    CKLine m_Line;
    CKLine m_Event;  // any object stands for the trigger service's entries
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> FlaggedPathSeeds(CKwnWorld&)
{
    SKwnFlagged s;
    return {KwnWrittenWithHandles(s.m_Table, [&](IKFile* f) {
        // After the line come the count 2, a float, the flags at 2 and 5, and then a trigger list
        // for each flag: the first with one entry, the second empty.
        return KWriteReference(f, &s.m_Line) && KwnPut(f, int32_t(2)) && KwnPut(f, 1.0f) && KwnPut(f, 2.0f) &&
               KwnPut(f, 5.0f) && KwnPut(f, uint32_t(1)) && KWriteReference(f, &s.m_Event) && KwnPut(f, uint32_t(0));
    })};
}

inline int ReadFlaggedPath(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnFlagged s;
    CKFlaggedPath path;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            if (path.Load(f, eSerializationLevel) != 1)
            {
                return 0;
            }
            CVector3 v;
            // The path is moved forward, then back with the position also passed as the last
            // argument, and then reset. Flags are crossed in both directions, and the optional
            // argument is used both as null and as a value.
            path.ComputeNewPos(&v, 6.0f, nullptr);
            path.ComputeNewPos(&v, -1.0f, &v);
            path.ComputeResetPos(&v, 3.0f, nullptr);
            return 1;
        },
        &s.m_Table);
    path.Destroy();
    return iResult;
}

// Kinematic chains over an animated node of the table (three bones in a
// line), each naming another chain of the table as its next.
struct SKwnChains
{
    // The node is built with three bones. Handles are 1 for it, 2 for the next animated chain and
    // 3 for the next inverse-kinematics chain, so each chain row has its own kind of next and can
    // be given the other by a mutation.
    SKwnChains() : m_Node(3), m_Table({&m_Node.m_Node, &m_NextAnimated, &m_NextIK}) {}
    ~SKwnChains()
    {
        // Only the two chains that the rows load are destroyed here; the two named as next are
        // never loaded.
        m_Animated.Destroy();
        m_IK.Destroy();
    }
    kchain::SChainNode m_Node;
    CKAnimatedChain m_NextAnimated, m_Animated;
    CKIKChain m_NextIK, m_IK;
    CKwnObjectTable m_Table;
    kgl::CTestAnimClock m_Clock{0.1f};
};

inline std::vector<Bytes> AnimatedChainSeeds(CKwnWorld&)
{
    SKwnChains c;
    return {KwnWrittenWithHandles(c.m_Table, [&](IKFile* f) {
        // The byte 2 goes with the two bone numbers 1 and 2, and the byte 3 with the two groups of
        // three angles, horizontal and then vertical. Each count has to match its list.
        return KWriteReference(f, &c.m_NextAnimated) && KwnPut(f, uint8_t(2)) && KWriteReference(f, &c.m_Node.m_Node) &&
               KwnPut(f, uint32_t(1)) && KwnPut(f, uint32_t(2)) && KwnPut(f, uint8_t(3)) && KwnPut(f, -30.0f) &&
               KwnPut(f, 0.0f) && KwnPut(f, 30.0f) && KwnPut(f, -20.0f) && KwnPut(f, 0.0f) && KwnPut(f, 20.0f);
    })};
}

// Every accepted chain is given an identity grid of its own shape and run
// once in each of its ways.
inline int ReadAnimatedChain(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnChains c;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            CKAnimatedChain& chain = c.m_Animated;
            if (chain.Load(f, eSerializationLevel) != 1)
            {
                return 0;
            }
            // The values are sized from the angles that were read, so the shape comes from the
            // file; the grid below is built to the same number.
            chain.InitValues(uint8_t(chain.m_HorizontalAngles.size()));
            // At least 1, so that the key and row arrays are never empty and their data pointers
            // can be used.
            size_t const n = std::max<size_t>(chain.m_HorizontalAngles.size(), 1);
            // Every row the same identity row: the grid costs n rotations, not n squared.
            std::vector<CQuaternion> keys(n);
            std::vector<CQuaternion*> rows(n, keys.data());
            // All bones share one list of rows, and all rows one list of keys. With three angles
            // and two bones that is 3 quaternions, 3 row pointers and 2 bone pointers. The vectors
            // have to live through the updates below, since the chain is given pointers to them.
            std::vector<CQuaternion**> bones(chain.m_Bones.size(), rows.data());
            chain.SetNewKeyFrameDatas(bones.data());
            chain.SetTarget(CVector3(1, 2, 3), true);
            chain.Activate(true);
            chain.UpdateChain(&c.m_Clock);
            // The first update runs without this flag and the second with it; the third runs after
            // the chain is switched off. The flag is set by hand so that the way taken does not
            // depend on the file.
            chain.m_u16Flags |= CKAnimatedChain::eFlagWithAnimation;
            chain.UpdateChain(&c.m_Clock);
            chain.Activate(false);
            chain.UpdateChain(&c.m_Clock);
            return 1;
        },
        &c.m_Table);
}

inline std::vector<Bytes> IKChainSeeds(CKwnWorld&)
{
    SKwnChains c;
    return {KwnWrittenWithHandles(c.m_Table, [&](IKFile* f) {
        bool bOk = KWriteReference(f, &c.m_NextIK) && KWriteReference(f, &c.m_Node.m_Node) && KwnPut(f, uint8_t(2)) &&
                   KwnPut(f, uint32_t(0)) && KwnPut(f, uint8_t(2));
        // Each of the two rounds writes two blocks of 3 bytes and 6 floats, 27 bytes each, and
        // then 2 bytes, a float and a vector, 18 bytes: 72 for a round and 144 for both.
        for (int i = 0; i < 2; ++i)
        {
            for (int j = 0; j < 2; ++j)
            {
                bOk = bOk && KwnPut(f, uint8_t(1)) && KwnPut(f, uint8_t(0)) && KwnPut(f, uint8_t(1)) &&
                      KwnPut(f, -45.0f) && KwnPut(f, 45.0f) && KwnPut(f, -90.0f) && KwnPut(f, 90.0f) &&
                      KwnPut(f, -10.0f) && KwnPut(f, 10.0f);
            }
            bOk = bOk && KwnPut(f, uint8_t(0)) && KwnPut(f, uint8_t(1)) && KwnPut(f, 1.0f) && KwnPut(f, CVector3(0, 1, 0));
        }
        return bOk && KwnPut(f, uint32_t(1)) && KwnPut(f, uint32_t(2)) && KwnPut(f, uint8_t(20));
    })};
}

inline int ReadIKChain(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnChains c;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            CKIKChain& chain = c.m_IK;
            if (chain.Load(f, eSerializationLevel) != 1)
            {
                return 0;
            }
            // The target is set before the chain is activated, so that the first update already
            // has one.
            chain.SetTarget(CVector3(2, 1, 0));
            // Both configurations are run, and in each the reach, aim and orientation modes with
            // one update after every change of mode.
            for (unsigned char ucConfig : {0, 1})
            {
                chain.Activate(true, ucConfig);
                chain.SetIKReachMode(CKIKChain::eAnimationMode1, 0.5f, 0.01f, 0.0f);
                chain.UpdateChain(&c.m_Clock);
                chain.SetIKAimAtMode(CKIKChain::eAnimationMode0, 0.1f, 2.0f);
                chain.UpdateChain(&c.m_Clock);
                chain.SetIKOrientateMode(CKIKChain::eAnimationMode0, 1.0f);
                chain.UpdateChain(&c.m_Clock);
                (void)chain.GetDistanceEndEffectorToTarget();
            }
            return 1;
        },
        &c.m_Table);
}

// ---- The game structure and memory-card files ------------------------------------------

// The game file of a new game, with and without its initial state.
inline std::vector<Bytes> GameStructureSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    for (bool bInitial : {true, false})
    {
        // A new manager for each seed, so nothing the writer sets on one carries over into the
        // other.
        CKwnGameManager manager;
        seeds.push_back(kwn::GameStructureFile(manager, bInitial));
    }
    return seeds;
}

// An accepted game file has chosen its first level: the initial state's spawn point's.
inline int ReadGameStructure(CKwnWorld& a_W, Bytes const& a_Input)
{
    // Begins and ends like ReadGame, but between the import and the unload an accepted game is
    // also used: its stages and modules are counted, its state applied and a new game started.
    a_W.Put("GAME.KWN", a_Input);
    IKGameManager* pBefore = a_W.m_World.m_pPages->GetKGameManager();
    int iResult = a_W.m_Loading.ImportKGame();
    IKGameManager* pMade = a_W.m_World.m_pPages->GetKGameManager();
    if (iResult == 1 && pMade && pMade->m_pGameStructure)
    {
        IKGameStructure* pStructure = pMade->m_pGameStructure;
        bool const bResident = true;
        pStructure->GetNbGameStages(&bResident);
        pStructure->GetNbGameModules(nullptr);
        // A file may name no spawn point, or one without a stage, and both are accepted; the state
        // is applied only when both are there.
        if (CKGameSpawnPoint* pSpawn = pStructure->GetCurrentSpawnPoint(); pSpawn && pSpawn->m_pStage)
        {
            pSpawn->m_pStage->ApplyGameStateToLevel();
        }
        pMade->NewGame();
    }
    a_W.m_Loading.UnloadKGame();
    // Asked for again after the unload, so that the comparison is made with the manager published
    // now and not with the one seen before.
    pMade = a_W.m_World.m_pPages->GetKGameManager();
    if (pMade != pBefore)
    {
        pMade->DestroyManager();
        KDeleteClass(pMade);
        a_W.m_Loop.SetGameManager(pBefore);
    }
    return iResult;
}

// A pass-5 save of the slots: the manager, the five slots and their states.
inline std::vector<Bytes> GameSaveSeeds(CKwnWorld& a_W)
{
    if (!a_W.LoadGame() || !a_W.LoadGameLevel())
    {
        return {};
    }
    // Values that differ from a new game's, so that the player's number and the chosen slot can be
    // seen to matter in the save.
    a_W.m_pLoadedGame->GetPlayer(0)->m_u32PlayerValue = 42;
    a_W.m_pLoadedGame->m_i32CurrentSlot = 1;
    // Exported over level 0 of the loaded game, which gives the objects in the save their handles.
    // ImportSlots reads it back over the same level.
    return {ExportSlots(a_W)};
}

// A level of a loaded game with the structure's level parts: the structure
// appends a stage and a state of the level; the game's stage (named by
// GUID) gets its level part; the level's state lists the game's stage in its
// game block and again among its level entries (whose data it then skips),
// and the level's stage, which it adds.
inline std::vector<Bytes> StructureLevelSeeds(CKwnWorld& a_W)
{
    if (!a_W.LoadGame())
    {
        return {};
    }
    IKGameStructure* pStructure = a_W.m_pLoadedGame->m_pGameStructure;
    CKGameStage* pGameStage = pStructure->m_aStages[0];
    // The level's own stage and state, which exist only to be written. Their GUIDs differ from
    // each other, so the structure can tell them from the objects it already has.
    CKGameStage levelStage;
    CKGameState levelState;
    levelStage.m_oGuid = CGuid{{0x6B, 1, 0, 0}};
    levelState.m_oGuid = CGuid{{0x6B, 2, 0, 0}};
    auto Put32 = [](IKFile* f, uint32_t a_u32) { return f->Write(&a_u32, 4) == 4; };
    auto Put8 = [](IKFile* f, uint8_t a_u8) { return f->Write(&a_u8, 1) == 1; };
    auto Common = [](IKFile* f, char const* a_szName) {
        auto const i16Length = static_cast<int16_t>(std::strlen(a_szName));
        uint32_t const u32Flags = 0;  // of the level
        return f->Write(&i16Length, 2) == 2 &&
               f->Write(a_szName, static_cast<unsigned>(i16Length)) == static_cast<unsigned>(i16Length) &&
               f->Write(&u32Flags, 4) == 4;
    };
    // Modules, spawn points, the cinematic scene: none.
    auto StageLevelPart = [&](IKFile* f) { return Put32(f, 0) && Put32(f, 0) && KWriteReference(f, nullptr); };
    kwn::SLevelClass structure(12, 213, 0);
    // The structure's level part is two counted lists with one entry each, the stage and the state
    // that the level appends.
    structure.m_Level.push_back({pStructure, [&](IKFile* f) {
                                     return Put32(f, 1) && KWriteReference(f, &levelStage) && Put32(f, 1) &&
                                            KWriteReference(f, &levelState);
                                 }});
    kwn::SLevelClass stages(12, 202, 1, 1);
    // The game's stage is listed as a GUID object, not as one of the level's own, so the loader
    // has to find it in the loaded game by its GUID.
    stages.m_GuidObjects.push_back({pGameStage, StageLevelPart});
    stages.m_Level.push_back({&levelStage, [&](IKFile* f) {
                                  CGuid const guid{{5, 6, 7, 8}};
                                  return Common(f, "level stage") && KWriteReference(f, pStructure) && Put32(f, 0) &&
                                         guid.Save(f) == 1 && Put32(f, 0) && Put32(f, 0) && StageLevelPart(f);
                              }});
    kwn::SLevelClass states(12, 203, 1, 1);
    // After the head comes a game block with one entry, then a level block with two. Each level
    // entry is a reference, a word of 1 and a byte, so the reader can step over the entry of a
    // stage it already has.
    states.m_Level.push_back({&levelState, [&](IKFile* f) {
                                  return Common(f, "level state") && KWriteReference(f, pStructure) &&
                                         KWriteReference(f, nullptr) && Put32(f, 1) &&
                                         KWriteReference(f, pGameStage) && Put8(f, 1) && Put32(f, 0) &&
                                         // Level entries: the game's stage again (skipped), then the level's.
                                         Put32(f, 2) && KWriteReference(f, pGameStage) && Put32(f, 1) &&
                                         Put8(f, 0) && KWriteReference(f, &levelStage) && Put32(f, 1) &&
                                         Put8(f, 1) && Put32(f, 0);
                              }});
    return {kwn::CLevelWriter({structure, stages, states}).Level()};
}

// Findings has loaded the game before this runs, so m_pLoadedGame is set. The level appends to
// that game's structure, and unloading it has to take the appended stage and state away again.
inline int ReadStructureLevel(CKwnWorld& a_W, Bytes const& a_Input)
{
    a_W.Put("LVL000\\LVL00.KWN", a_Input);
    int iResult = a_W.m_Loading.ImportKLevel(0);
    if (iResult == 1)
    {
        IKGameStructure* pStructure = a_W.m_pLoadedGame->m_pGameStructure;
        pStructure->GetNbGameStages(nullptr);
        pStructure->GetNbGameStates(nullptr);
        // Every state is applied, the game's and those the level added. A state that lists a stage
        // wrongly would be found out here and not by the load.
        for (uint32_t u = 0; u < pStructure->m_aStates.m_u32Count; ++u)
        {
            pStructure->m_aStates[u]->ApplyToStructure();
        }
    }
    a_W.m_Loading.UnloadStream(-1);  // level 0 is the save rows' level
    return iResult;
}

// A memory-card file's medium, read whole after its integrity check.
inline std::vector<Bytes> MCMediumSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    // An empty payload, a short one and a longer one. The bytes are the position times 13 modulo
    // 256, so position 20 holds 4 (260 - 256), and data read at a wrong place would show.
    for (unsigned uSize : {0u, 40u, 300u})
    {
        std::vector<uint8_t> vData(uSize);
        for (unsigned u = 0; u < uSize; ++u)
        {
            vData[u] = static_cast<uint8_t>(u * 13);
        }
        seeds.push_back(KTestMCMedium(vData));
    }
    return seeds;
}

inline int ReadMCMedium(CKwnWorld&, Bytes const& a_Input)
{
    std::vector<uint8_t> vMedium(a_Input.begin(), a_Input.end());
    CTestMCFile oFile(vMedium);
    // The integrity check comes before anything of the content is used, as a mutated medium should
    // be refused there.
    if (!oFile.Open("save", IKFile::eOpenRead, 0) || !oFile.CheckIntegrity())
    {
        return c_iKErrBadData;
    }
    // One byte more than the file says, so that the buffer has an address even for an empty
    // payload; the read asks for the length without that byte.
    std::vector<uint8_t> vData(static_cast<size_t>(oFile.GetFileLength()) + 1);
    bool const bRead = oFile.Read(vData.data(), static_cast<unsigned>(vData.size() - 1)) == vData.size() - 1 &&
                       !oFile.HasReadError();
    oFile.Close();
    return bRead ? 1 : c_iKErrBadData;
}

// ---- The input module's data -------------------------------------------------------

// A game file of the input module's record (the module exists before the
// file: the yellow pages give it) followed by an item, which must load too.
inline std::vector<Bytes> InputRecordSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    for (bool bCombos : {true, false})
    {
        kwn::CItem item;
        item.m_u32Value = 5;
        CKInput input;
        kil::SRecordSpec const spec = kil::StandardRecord(bCombos);
        // The item after the record is there to catch a record read to the wrong length: the
        // item's block would then start at the wrong place and the import would fail.
        seeds.push_back(kwn::GameFile(49, {{0, 4, false, {{&input, [&spec](IKFile* f) { return kil::WriteRecord(f, spec); }}}},
                                           {12, 900, true, {{&item}}}}));
    }
    return seeds;
}

// An accepted record runs a few frames with every configuration on, the
// controls moved and a remapping asked for; the module goes back to what
// InitializeModule makes after every read.
inline int ReadInputRecord(CKwnWorld& a_W, Bytes const& a_Input)
{
    static CKParams s_Params;
    CKInput input;
    input.InitializeModule(&s_Params);
    // Published before the import, because the file's first block is loaded into the module that
    // the yellow pages give.
    a_W.m_World.m_pPages->SetInputModule(&input);
    a_W.Put("GAME.KWN", a_Input);
    IKGameManager* pBefore = a_W.m_World.m_pPages->GetKGameManager();
    int iResult = a_W.m_Loading.ImportKGame();
    if (iResult == 1)
    {
        kil::CTestTime time;
        for (uint8_t c = 0; c < input.m_u8ConfigCount; ++c)
        {
            input.SetActiveInputConfig(c, true);
        }
        input.ActivateMappingConfig(eCommandMappingUser);
        // Four frames with the time going on by 0.3 each. Pad value f * 5 % 24 is changed, so
        // places 0, 5, 10 and 15, to f * 90 cut to a byte: 0, 90, 180 and 14.
        for (int f = 0; f < 4; ++f)
        {
            for (uint8_t p = 0; p < input.m_u8PadCount; ++p)
            {
                input.m_ppPads[p]->m_au8Values[f * 5 % 24] = uint8_t(f * 90);
            }
            time.Set(0.3f * f, 0.3f * f);
            input.PreUpdate(&time);
        }
        for (uint8_t d = 0; d < input.m_u8DicoCount; ++d)
        {
            // A dictionary number below the count may still have no entry for this index, so the
            // pointer is tested before its action and the remapping are asked for.
            if (CKInputDico const* pDico = input.GetInputDico(d, 0))
            {
                SMappingData out;
                uint32_t const au32Indexes[1] = {0};
                CKInputDico const* apDicos[1] = {pDico};
                input.MapMultiAction(au32Indexes, apDicos, 1, out);
                pDico->GetAction(0);
            }
        }
    }
    a_W.m_Loading.UnloadKGame();
    IKGameManager* pMade = a_W.m_World.m_pPages->GetKGameManager();
    if (pMade != pBefore)
    {
        pMade->DestroyManager();
        KDeleteClass(pMade);
        a_W.m_Loop.SetGameManager(pBefore);
    }
    // The module is a local: it is taken out of the yellow pages after the game has been unloaded
    // and before it is destroyed.
    a_W.m_World.m_pPages->SetInputModule(nullptr);
    input.DestroyModule();
    return iResult;
}

inline std::vector<Bytes> VibrationDataSeeds(CKwnWorld&)
{
    // Each field gets a value of its own, so Save has something other than the constructed values
    // to write.
    CKVibrationData data;
    data.m_u8Pad = 1;
    data.m_u8Motor = 1;
    data.m_u8Level = 200;
    data.m_u8Timed = 1;
    data.m_fDuration = 0.5f;
    return {KwnWritten([&data](IKFile* f) { return data.Save(f, eSerializationLevel); })};
}

inline int ReadVibrationData(CKwnWorld&, Bytes const& a_Input)
{
    CKVibrationData data;
    return KwnReadObject(a_Input, [&data](IKFile* f) { return data.Load(f, eSerializationLevel); });
}

// ---- The sound module's data -------------------------------------------------------
// Records read from a memory file with its "ZQB:" stream, references through
// a table: dictionaries, the sound table, sounds and leaves, each of its kind.

struct SKwnSoundObjects
{
    // Handles are 1 and 2 for the dictionaries, 3 for the sound table, 4 and 5 for the sounds and
    // 6 for the leaf.
    SKwnSoundObjects() : m_Table({&m_aDictionaries[0], &m_aDictionaries[1], &m_Objects, &m_aSounds[0], &m_aSounds[1], &m_Leaf}) {}
    CKSoundDictionary m_aDictionaries[2];
    CKSoundDictionaryID m_Objects;
    CKSound m_aSounds[2];
    CSGLeaf m_Leaf;
    CKwnObjectTable m_Table;
};

// One module for the row, its listener, output and streams made before any
// read (at start-up, for the fuzz target too): they are the module's, not the
// file's (the streams alone are 17 KiB).
inline CKSoundManager& KwnSoundModule()
{
    static CKSoundManager s_Module;
    // The parts are made on the first call and again only if the streams are null, so a call for
    // each input costs nothing.
    if (!s_Module.m_pStreams)
    {
        s_Module.m_pListener = new CKListener;
        s_Module.m_pOutput = new CKSoundOutput;
        s_Module.m_pStreams = new CKSoundStreamManager;
        s_Module.m_pStreams->InitializeModule(nullptr);
    }
    return s_Module;
}
// Makes the module while the program starts. Were it first made inside a read, its 17 KiB of
// streams would be held against the input, whose limit may be as low as 4096 bytes.
inline CKSoundManager& g_rKwnSoundModule = KwnSoundModule();

// Both following the camera; objects for both; a fixed position.
inline std::vector<Bytes> SoundModuleSeeds(CKwnWorld&)
{
    SKwnSoundObjects o;
    std::vector<Bytes> seeds;
    for (int i = 0; i < 3; ++i)
    {
        ksl::SModuleData data;
        data.m_Dictionaries = {&o.m_aDictionaries[0], nullptr, &o.m_aDictionaries[1]};
        data.m_pSoundObjects = &o.m_Objects;
        data.m_Managed = {&o.m_aSounds[0], &o.m_aSounds[1]};
        // The first seed follows the camera for both position and orientation, the second takes
        // the leaf for both, and the third uses neither and so keeps the fixed position.
        data.m_Listener.m_u8PositionCamera = data.m_Listener.m_u8OrientationCamera = i == 0 ? 1 : 0;
        data.m_Listener.m_pPosition = data.m_Listener.m_pOrientation = i == 1 ? &o.m_Leaf : nullptr;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return ksl::WriteTestSoundModule(f, data); }));
    }
    return seeds;
}

inline int ReadSoundModule(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSoundObjects o;
    CKSoundManager& sound = KwnSoundModule();
    int iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return sound.Load(f, eSerializationLevel); }, &o.m_Table);
    // The module is shared by all inputs of the row, so what this input loaded is dropped before
    // the next one is read into it.
    sound.Destroy();
    return iResult;
}

// A placed sound, an attached one, a 2D attached one without leaf; each
// followed by its saved-state byte.
inline std::vector<Bytes> SoundSeeds(CKwnWorld&)
{
    SKwnSoundObjects o;
    std::vector<Bytes> seeds;
    for (uint32_t u32Flags : {0u, 0x10u | 0x2u | 0x8u, 0x10u | 0x4u})
    {
        ksl::SSoundData data;
        data.m_u32Flags = u32Flags;
        // The flags 0x10, 0x2 and 0x8 add up to 0x1A, the one seed with a leaf. The last seed,
        // 0x14, is attached as well but names none.
        data.m_pLeaf = u32Flags == 0x1Au ? &o.m_Leaf : nullptr;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            uint8_t const u8Active = 1;
            return ksl::WriteTestSound(f, data) && f->Write(&u8Active, 1) == 1;
        }));
    }
    return seeds;
}

inline int ReadSound(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSoundObjects o;
    CKSound sound;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            // Three steps on one stream: the level record, its post-load, and then the saved
            // state, which is the single byte the seed has after the record.
            return sound.Load(f, eSerializationLevel) == 1 && sound.PostLoad(eSerializationLevel) == 1 &&
                           sound.Load(f, eSerializationActivePlayer) == 1
                       ? 1
                       : 0;
        },
        &o.m_Table);
}

// Absent, empty, and two waves with their data chunk.
inline std::vector<Bytes> SoundDictionarySeeds(CKwnWorld&)
{
    return {Bytes{CKSoundDictionary::c_u8Absent},
            KwnWritten([](IKFile* f) { return ksl::WriteTestSoundDictionary(f, {}, false); }),
            KwnWritten([](IKFile* f) {
                // Two waves of different length, rate and name, with the data chunk asked for by
                // the third argument. The seed before it has no waves and no chunk.
                return ksl::WriteTestSoundDictionary(f, {{1.5f, 22050, "shot"}, {0.5f, 44100, "step"}}, true, 24);
            })};
}

// An absent dictionary (its marker alone) is a sound answer too: its Load says so with 0.
inline int ReadSoundDictionary(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKSoundDictionary dictionary;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) {
        int iResult = dictionary.Load(f, eSerializationLevel);
        // The input must be the marker byte and nothing more. A dictionary marked absent with
        // further bytes behind it is refused, so data after the marker does not pass unnoticed.
        return iResult == 1 || (dictionary.m_u8Absent && a_Input.size() == 1) ? 1 : 0;
    });
}

inline std::vector<Bytes> SoundTableSeeds(CKwnWorld&)
{
    SKwnSoundObjects o;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
                // An empty place between two sounds, and in the other seed no entries at all.
                return ksl::WriteTestSoundDictionaryID(f, {&o.m_aSounds[0], nullptr, &o.m_aSounds[1]});
            }),
            KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return ksl::WriteTestSoundDictionaryID(f, {}); })};
}

inline int ReadSoundTable(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSoundObjects o;
    CKSoundDictionaryID table;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return table.Load(f, eSerializationLevel); }, &o.m_Table);
}

inline std::vector<Bytes> SpeechParamSeeds(CKwnWorld&)
{
    // As many values as a byte can count. They run 0, 1, 2, 0 and so on; the other seed has none.
    std::vector<float> values(255);
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = float(i % 3);
    }
    return {KwnWritten([](IKFile* f) { return ksl::WriteTestSpeechParam(f, 4, {}); }),
            KwnWritten([&](IKFile* f) { return ksl::WriteTestSpeechParam(f, 5, values); })};
}

inline int ReadSpeechParam(CKwnWorld&, Bytes const& a_Input)
{
    CKStreamSpeechParam param;
    return KwnReadObject(a_Input, [&](IKFile* f) { return param.Load(f, eSerializationLevelTexts); });
}

// ---- The 2D layer's data ----------------------------------------------------------------

// A 2D node with no content of its own, for references to nodes.
class CKwnNode2d : public IKNode2d
{
public:
    void GetBoundingBox(CBox2D&) const override {}
    void Scale(CVector2 const&) override {}
    void Render(IKTime*) override {}
};

// Two nodes, three scenes, a text dictionary and a menu manager the
// references name (handles 1 to 7): a reference moved to another handle
// names an object of another kind.
struct SKwn2dObjects
{
    SKwn2dObjects()
        : m_Table({&m_aNodes[0], &m_aNodes[1], &m_aScenes[0], &m_aScenes[1], &m_aScenes[2], &m_Loc, &m_Menu})
    {
    }
    CKwnNode2d m_aNodes[2];
    CScene2d m_aScenes[3];
    CLocManager m_Loc;
    CMenuManager m_Menu;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> Scene2dSeeds(CKwnWorld&)
{
    SKwn2dObjects o;
    // The nodes are linked in only for the time of the save and taken out again afterwards, so
    // that scene and nodes are separate before the objects are destroyed.
    o.m_aScenes[0].AddNode(&o.m_aNodes[0]);
    o.m_aScenes[0].AddNode(&o.m_aNodes[1]);
    Bytes seed = KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return o.m_aScenes[0].Save(f, eSerializationLevel); });
    o.m_aScenes[0].RemoveNode(&o.m_aNodes[0]);
    o.m_aScenes[0].RemoveNode(&o.m_aNodes[1]);
    return {seed};
}

inline int ReadScene2d(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwn2dObjects o;
    CScene2d scene;
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return scene.Load(f, eSerializationLevel); }, &o.m_Table);
    // The load has linked the table's nodes into this scene, so it is emptied while those nodes
    // still exist.
    scene.Destroy();
    return iResult;
}

// The 2D manager's level part (the menu manager, then the three scenes).
inline std::vector<Bytes> Manager2dSeeds(CKwnWorld&)
{
    SKwn2dObjects o;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
                uint32_t const u32Flags = 0;
                // After the head come four references, the menu manager and the three scenes:
                // handles 7, 3, 4 and 5 of the table.
                return KWriteReference(f, nullptr) && KWriteReference(f, nullptr) && f->Write(&u32Flags, 4) == 4 &&
                       KWriteReference(f, &o.m_Menu) && KWriteReference(f, &o.m_aScenes[0]) &&
                       KWriteReference(f, &o.m_aScenes[1]) && KWriteReference(f, &o.m_aScenes[2]);
            })};
}

inline int ReadManager2d(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwn2dObjects o;
    CManager2d manager;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationLevel); }, &o.m_Table);
}

// The localized fonts: an image, then fonts 3 and 7, read by the world's 2D manager.
inline std::vector<Bytes> Fonts2dSeeds(CKwnWorld&)
{
    return {KwnWritten([](IKFile* f) {
        uint32_t u32Count = 1;
        // The one length serves all three names, as "glyp", "fnt3" and "fnt7" have four characters
        // each.
        int16_t i16Length = 4;
        bool bOk = f->Write(&u32Count, 4) == 4 && f->Write(&i16Length, 2) == 2 && f->Write("glyp", 4) == 4 &&
                   kgl::WithFileStream(f, kgl::WriteTestImage);
        u32Count = 2;
        bOk = bOk && f->Write(&u32Count, 4) == 4;
        // For each font: its id, the font in a stream chunk and its name. The font is destroyed
        // outside the chain of conditions, so it goes even when a write before it failed.
        for (uint32_t u32Id : {3u, 7u})
        {
            Lt2dFont* pFont = Lt2dTestFont({{'A', 0.5f}, {'B', 0.75f}}, true);
            bOk = bOk && f->Write(&u32Id, 4) == 4 && kgl::WithFileStream(f, [pFont](LwStream* a_pStream) {
                      return Lt2dFontStreamWrite(pFont, a_pStream) != nullptr;
                  }) && f->Write(&i16Length, 2) == 2 && f->Write(u32Id == 3 ? "fnt3" : "fnt7", 4) == 4;
            Lt2dFontDestroy(pFont);
        }
        return bOk;
    })};
}

inline int ReadFonts2d(CKwnWorld& a_W, Bytes const& a_Input)
{
    // This row loads into the world's own 2D manager and not into a new one, so it depends on the
    // yellow pages having one.
    CManager2d* pManager = g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr;
    if (!pManager)
    {
        return c_iKErrBadData;
    }
    int iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return pManager->Load(f, eSerializationGlobalTexts); });
    // The manager outlives the input, so fonts and textures are dropped here. Otherwise the next
    // input would load on top of them and Findings would count them as memory left behind.
    pManager->DestroyLocalizedData();
    pManager->DropFontTextures();
    return iResult;
}

// A text node: its node part (in the first scene, between the two nodes),
// then its text part with its brush chunk.
inline std::vector<Bytes> Text2dSeeds(CKwnWorld&)
{
    SKwn2dObjects o;
    CText2d text;
    text.m_pLocManager = &o.m_Loc;
    // The brush is made first because Save writes it as a chunk, and the colour set next has a
    // brush to go into.
    text.m_pBrush = Lt2dBrushCreate();
    text.SetColor(CColor{255, 255, 255, 255});
    text.m_HighlightColor = CColor{255, 0, 0, 255};
    text.m_vBoxSize = CVector2{0.5f, 0.2f};
    text.SetText("Score: 120 pts");
    text.m_i32TextId = 2;
    text.m_i32FontId = 3;
    text.m_fSizeFactor = 25.6f;
    text.m_fLineSpacing = 0.1f;
    kgl::SNode2dData node;
    node.m_u8Kind = 1;
    // The node part names the first scene as owner and the two nodes as neighbours: handles 3, 1
    // and 2 of the table.
    node.m_pOwner = &o.m_aScenes[0];
    node.m_pPrevious = &o.m_aNodes[0];
    node.m_pNext = &o.m_aNodes[1];
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        return kgl::WriteTestNode2d(f, node) && kgl::SaveWithStream(f, text);
    })};
}

inline int ReadText2d(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwn2dObjects o;
    CText2d text;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return text.Load(f, eSerializationLevel); }, &o.m_Table);
}

// A billboard node: its node part, then its brush chunk, texture name and fields.
inline std::vector<Bytes> Billboard2dSeeds(CKwnWorld&)
{
    SKwn2dObjects o;
    CBillboard2d board;
    board.m_pBrush = Lt2dBrushCreate();
    board.SetColor(CColor{10, 20, 30, 40});
    CVector2 const uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    board.SetUVs(uv);
    board.SetBillboardSize(CVector2{0.2f, 0.1f});
    LwTexture* pTexture = LpTestRasterlessTexture("face", nullptr);
    // The board is given the texture and the local reference is let go at once. The record written
    // below still names "face", so it relies on the board's own hold on it.
    board.SetTexture(CTexture::Of(pTexture));
    LwTextureDestroy(pTexture);
    kgl::SNode2dData node;
    node.m_pOwner = &o.m_aScenes[1];
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        return kgl::WriteTestNode2d(f, node) && kgl::SaveWithStream(f, board);
    })};
}

inline int ReadBillboard2d(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwn2dObjects o;
    CBillboard2d board;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return board.Load(f, eSerializationLevel); }, &o.m_Table);
}

// A billboard list: two billboards, the second hidden, over two named textures.
inline std::vector<Bytes> BillboardList2dSeeds(CKwnWorld&)
{
    SKwn2dObjects o;
    CBillboardList2d list;
    list.SetColor(CColor{1, 2, 3, 4});
    // The billboards have to exist before one can be hidden, and the list of textures before a
    // texture can be put into it, so the order of these calls is fixed.
    list.AddBillboard();
    list.AddBillboard();
    list.HideBillboard(1);
    list.CreateTexturesList(2);
    for (unsigned t = 0; t < 2; ++t)
    {
        // Texture 0 is "back" and texture 1 is "face", two names so that a mixed-up index would
        // show in the record.
        LwTexture* pTexture = LpTestRasterlessTexture(t ? "face" : "back", nullptr);
        list.SetTexture(CTexture::Of(pTexture), t);
        LwTextureDestroy(pTexture);
    }
    list.LinkTextureToBillboard(1, 0);
    list.SetBillboardsSize(0.1f, 0.1f);
    list.SetSpacing(0.02f);
    kgl::SNode2dData node;
    node.m_pOwner = &o.m_aScenes[2];
    Bytes seed = KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        return kgl::WriteTestNode2d(f, node) && kgl::SaveWithStream(f, list);
    });
    // Releases what the list made for its billboards and textures, once the seed has been written.
    list.FreeMemory();
    return {seed};
}

inline int ReadBillboardList2d(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwn2dObjects o;
    CBillboardList2d list;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return list.Load(f, eSerializationLevel); }, &o.m_Table);
}

// A coloured text button: its node part (a selected button), text part and select colour.
inline std::vector<Bytes> TextButton2dSeeds(CKwnWorld&)
{
    SKwn2dObjects o;
    CColorTextButton2d button;
    button.m_pBrush = Lt2dBrushCreate();
    button.SetColor(CColor{10, 10, 10, 255});
    button.SetSelectColor(CColor{200, 0, 0, 255});
    button.m_vBoxSize = CVector2{0.5f, 0.1f};
    button.SetText("Play");
    kgl::SNode2dData node;
    node.m_u8Kind = IKNode2d::c_u8KindButton;
    // Enabled and selected together, so the button's reader starts from a selected state; the
    // picture button below is only enabled.
    node.m_u8Flags = IKNode2d::c_u8Enabled | IKNode2d::c_u8Selected;
    node.m_pOwner = &o.m_aScenes[0];
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        return kgl::WriteTestNode2d(f, node) && kgl::SaveWithStream(f, button);
    })};
}

inline int ReadTextButton2d(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwn2dObjects o;
    CColorTextButton2d button;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return button.Load(f, eSerializationLevel); }, &o.m_Table);
}

// A picture button: its node part, billboard part and select colour.
inline std::vector<Bytes> BillboardButton2dSeeds(CKwnWorld&)
{
    SKwn2dObjects o;
    CBillboardButton2d button;
    button.m_pBrush = Lt2dBrushCreate();
    button.SetColor(CColor{10, 10, 10, 255});
    // The select colour is the last part of the record, after the billboard part, so it is also
    // the first thing lost when an input is cut short.
    button.SetSelectColor(CColor{200, 0, 0, 255});
    button.SetBillboardSize(CVector2{0.1f, 0.1f});
    LwTexture* pTexture = LpTestRasterlessTexture("face", nullptr);
    button.SetTexture(CTexture::Of(pTexture));
    LwTextureDestroy(pTexture);
    kgl::SNode2dData node;
    node.m_u8Kind = IKNode2d::c_u8KindButton;
    node.m_u8Flags = IKNode2d::c_u8Enabled;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        return kgl::WriteTestNode2d(f, node) && kgl::SaveWithStream(f, button);
    })};
}

inline int ReadBillboardButton2d(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwn2dObjects o;
    CBillboardButton2d button;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return button.Load(f, eSerializationLevel); }, &o.m_Table);
}

// A container named "Main" over the first two scenes, looping; and one without a name.
inline std::vector<Bytes> Container2dSeeds(CKwnWorld&)
{
    SKwn2dObjects o;
    CContainer2d named, unnamed;
    named.SetName("Main");
    // Both containers have the first scene for their buttons. The named one also has a second
    // scene and loops, so between them the seeds cover a name, the other scene and the loop being
    // there or not.
    named.m_pButtons = unnamed.m_pButtons = &o.m_aScenes[0];
    named.m_pOthers = &o.m_aScenes[1];
    named.EnableButtonLoop();
    kgl::SNode2dData node;
    node.m_u8Flags = IKNode2d::c_u8Enabled;
    node.m_pOwner = &o.m_aScenes[2];
    std::vector<Bytes> seeds;
    for (CContainer2d* p : {&named, &unnamed})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return kgl::WriteTestNode2d(f, node) && p->Save(f, eSerializationLevel) == 1;
        }));
    }
    return seeds;
}

inline int ReadContainer2d(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwn2dObjects o;
    CContainer2d container;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return container.Load(f, eSerializationLevel); },
                             &o.m_Table);
}

// The menu manager: its container scene, no message box, enabled.
inline std::vector<Bytes> MenuManager2dSeeds(CKwnWorld&)
{
    SKwn2dObjects o;
    CMenuManager menu;
    // The container scene is handle 3 of the table. The message box stays null, so its reference
    // is written as none.
    menu.m_pContainers = &o.m_aScenes[0];
    menu.Enable();
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return menu.Save(f, eSerializationLevel); })};
}

inline int ReadMenuManager2d(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwn2dObjects o;
    CMenuManager menu;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return menu.Load(f, eSerializationLevel); }, &o.m_Table);
}

}  // namespace kwnmalformed

#include "K/KCore/KTestKwnLights.h"
#include "K/KCore/KTestKwnCollision.h"
#include "K/KCore/KTestKwnMeshes.h"
#include "K/KCore/KTestKwnPathFinding.h"
#include "K/KCore/KTestKwnFx.h"
#include "K/KCore/KTestKwnShadow.h"
#include "K/KCore/KTestKwnBeacons.h"
#include "K/KCore/KTestKwnFxArc.h"
#include "K/KCore/KTestKwnCommon.h"
#include "K/KCore/KTestKwnCamera.h"
#include "K/KCore/KTestKwnCameraTrack.h"
#include "K/KCore/KTestKwnHero.h"
#include "K/KCore/KTestKwnTrigger.h"
#include "K/KCore/KTestKwnFxFire.h"
#include "K/KCore/KTestKwnFxTrail.h"
#include "K/KCore/KTestKwnDetect.h"
#include "K/KCore/KTestKwnHeroGroup.h"
#include "K/KCore/KTestKwnFxSequencer.h"
#include "K/KCore/KTestKwnCinematic.h"
#include "K/KCore/KTestKwnSekensor.h"
#include "K/KCore/KTestKwnCinematicBlocs.h"
#include "K/KCore/KTestKwnEnemy.h"
#include "K/KCore/KTestKwnProjectiles.h"
#include "K/KCore/KTestKwnBonus.h"
#include "K/KCore/KTestKwnSquad.h"
#include "K/KCore/KTestKwnCorridor.h"
#include "K/KCore/KTestKwnR5GameManager.h"
#include "K/KCore/KTestKwnR5Structure.h"
#include "K/KCore/KTestKwnR5Flash.h"
#include "K/KCore/KTestKwnR5Hero.h"
#include "K/KCore/KTestKwnMeca.h"
#include "K/KCore/KTestKwnPassage.h"
#include "K/KCore/KTestKwnChallenge.h"
#include "K/KCore/KTestKwnMecaMachines.h"
#include "K/KCore/KTestKwnMecaMovers.h"
#include "K/KCore/KTestKwnPotion.h"
#include "K/KCore/KTestKwnR5DeathFx.h"
#include "K/KCore/KTestKwnR5Combo.h"
#include "K/KCore/KTestKwnR5Boss.h"
#include "K/KCore/KTestKwnR5Enemy.h"
#include "K/KCore/KTestKwnR5EnemyVariants.h"
#include "K/KCore/KTestKwnR5Meca.h"
#include "K/KCore/KTestKwnBreakables.h"
#include "K/KCore/KTestKwnLevelObjects.h"

namespace kwnmalformed
{
// The Flash interfaces' rows, written over this file's world and helpers.
#include "K/KModules/KGL/KTestFlashKwn.h"  // IWYU pragma: keep

// The seeds [B, E) of a row's seed maker: a reader whose seeds each cost
// seconds of mutations is split over several rows, so over several tests.
template <std::vector<Bytes> (*FSeeds)(CKwnWorld&), size_t B, size_t E>
std::vector<Bytes> KwnSeedsFrom(CKwnWorld& a_W)
{
    // The whole list is made and then the part from B up to E kept. Both ends are held to the
    // list's size: of seven seeds, 5 to 10 gives the last two, and a part that begins past the end
    // is empty and not an error.
    static_assert(B < E);
    std::vector<Bytes> const seeds = FSeeds(a_W);
    return {seeds.begin() + std::ptrdiff_t(std::min(B, seeds.size())),
            seeds.begin() + std::ptrdiff_t(std::min(E, seeds.size()))};
}

inline std::vector<SKwnRow> const& Rows()
{
    // Built on the first call and then constant, so pointers into it stay valid. Each row pairs a
    // seed maker with the reader that expects the same records in the same order; a new row needs
    // its own name, and a fourth value when it reads over a level or a game.
    static std::vector<SKwnRow> const s_Rows = {
        {"game file", GameSeeds, ReadGame},
        {"level", LevelSeeds, ReadLevel<2>},
        {"stream", StreamSeeds, ReadStream, SKwnRow::eOverLevel},
        {"global texts", TextSeeds<eSerializationGlobalTexts>, ReadTexts<eSerializationGlobalTexts>},
        {"level texts", TextSeeds<eSerializationLevelTexts>, ReadTexts<eSerializationLevelTexts>},
        {"memory-card save", SaveSeeds, ReadSave, SKwnRow::eOverLevel},
        {"memory block", BlockSeeds, ReadBlock},
        {"scene graph", SceneGraphSeeds, ReadSceneGraph},
        {"sector level", SectorLevelSeeds, ReadLevel<5>},
        {"sector stream", SectorStreamSeeds, ReadSectorStream, SKwnRow::eOverSectorLevel},
        {"loc game data", LocGameSeeds, ReadLocGame},
        {"loc global texts", LocTextSeeds, ReadLocTexts},
        {"multi-geometry", GeometrySeeds, ReadGeometry},
        {"curve", CurveSeeds, ReadCurve},
        {"geometry", GraphicGeometrySeeds, ReadGeometries},
        {"particle geometry", ParticleGeometrySeeds, ReadParticleGeometries},
        {"material", MaterialSeeds, ReadMaterials},
        {"dynamic textures", DynamicTextureSeeds, ReadDynamicTextures},
        {"texture dictionary", TextureDictionarySeeds, ReadTextureDictionary},
        {"localized images", LocalizedImageSeeds, ReadLocalizedImages},
        {"animation manager", AnimationManagerSeeds, ReadAnimationManager},
        {"animation dictionary", AnimationDictionarySeeds, ReadAnimationDictionary},
        {"animated node", AnimatedNodeSeeds, ReadAnimatedNode},
        {"clone", CloneSeeds, ReadClones},
        {"clone manager", CloneManagerSeeds, ReadCloneManager},
        {"clone manager, player group", CloneManagerGroupSeeds, ReadCloneManagerGroup},
        {"pool parameters", PoolParamsSeeds, ReadPoolParams},
        {"spawn pool", SpawnPoolSeeds, ReadSpawnPool},
        {"spawn manager", SpawnManagerSeeds, ReadSpawnManager},
        {"spawn node", SpawnNodeSeeds, ReadSpawnNodes},
        {"particle node", ParticleNodeSeeds, ReadParticleNode},
        {"fog box", FogBoxSeeds, ReadFogBox},
        {"glow node", GlowSeeds, ReadGlow},
        {"hot spot", HotSpotSeeds, ReadHotSpot},
        {"zone node", ZoneNodeSeeds, ReadZoneNode},
        {"clouds", CloudsSeeds, ReadClouds},
        {"rain", RainSeeds, ReadRain},
        {"trail node", TrailSeeds, ReadTrail},
        {"bounding volume", VolumeSeeds, ReadVolumes},
        {"path", PathSeeds, ReadPaths},
        {"flagged path", FlaggedPathSeeds, ReadFlaggedPath},
        {"animated chain", AnimatedChainSeeds, ReadAnimatedChain},
        {"inverse-kinematics chain", IKChainSeeds, ReadIKChain},
        {"game structure", GameStructureSeeds, ReadGameStructure},
        {"memory-card medium", MCMediumSeeds, ReadMCMedium},
        {"game save", GameSaveSeeds, ImportSlots, SKwnRow::eOverGameLevel},
        {"game structure level", StructureLevelSeeds, ReadStructureLevel, SKwnRow::eOverGame},
        {"input record", InputRecordSeeds, ReadInputRecord},
        {"vibration data", VibrationDataSeeds, ReadVibrationData},
        // The sound module's.
        {"sound module", SoundModuleSeeds, ReadSoundModule},
        {"sound", SoundSeeds, ReadSound},
        {"sound dictionary", SoundDictionarySeeds, ReadSoundDictionary},
        {"sound table", SoundTableSeeds, ReadSoundTable},
        {"speech parameters", SpeechParamSeeds, ReadSpeechParam},
        // The 2D layer's.
        {"2d scene", Scene2dSeeds, ReadScene2d},
        {"2d manager level", Manager2dSeeds, ReadManager2d},
        {"2d manager fonts", Fonts2dSeeds, ReadFonts2d},
        {"2d text", Text2dSeeds, ReadText2d},
        {"2d billboard", Billboard2dSeeds, ReadBillboard2d},
        {"2d billboard list", BillboardList2dSeeds, ReadBillboardList2d},
        {"2d colour text button", TextButton2dSeeds, ReadTextButton2d},
        {"2d billboard button", BillboardButton2dSeeds, ReadBillboardButton2d},
        {"2d container", Container2dSeeds, ReadContainer2d},
        {"2d menu manager", MenuManager2dSeeds, ReadMenuManager2d},
        {"flash manager", kwnflash::ManagerSeeds, kwnflash::Read<CKFlashManager>},
        {"flash interface", kwnflash::UISeeds, kwnflash::ReadUIWithMaestro},
        {"flash interface without Maestro", kwnflash::UIWithoutMaestroSeeds, kwnflash::Read<CKFlashUI>},
        {"flash text", kwnflash::TextSeeds, kwnflash::Read<CKFlashText>},
        {"flash animation", kwnflash::AnimationSeeds, kwnflash::Read<CKFlashAnimation>},
        {"flash animation count", kwnflash::AnimationCountSeeds, kwnflash::Read<CKFlashAnimation, eSerializationGame>},
        {"flash hot spot", kwnflash::HotSpotSeeds, kwnflash::Read<CFlashHotSpot>},
        {"flash message in", kwnflash::MessageInSeeds, kwnflash::Read<CKFlashMessageIn>},
        {"flash message out", kwnflash::MessageOutSeeds, kwnflash::Read<CKFlashMessageOut>},
        {"flash play-sound event", kwnflash::PlaySoundSeeds, kwnflash::Read<CKFlashPlaySoundEvent>},
        {"flash start-event event", kwnflash::StartEventSeeds, kwnflash::Read<CKFlashStartEventEvent>},
        {"flash message box", kwnflash::MessageBoxSeeds, kwnflash::Read<CFlashMessageBox2d>},
        {"light component", LightComponentSeeds, ReadLightComponent},
        {"scene light", SceneLightSeeds, ReadSceneLight},
        {"light set", LightSetSeeds, ReadLightSet},
        {"light manager", LightManagerSeeds, ReadLightManager},
        {"background manager", BackgroundManagerSeeds, ReadBackgroundManager},
        {"colorized effect and data", ColorizedSeeds, ReadColorized},
        {"distortion effect and data", DistortionSeeds, ReadDistortion},
        {"off-screen buffer", OffscreenBufferSeeds, ReadOffscreenBuffer},
        {"post-rendering effect", PostRenderingSeeds, ReadPostRendering},
        {"blur and hdr data", BlurAndHDRSeeds, ReadBlurAndHDR},
        {"video manager", VideoManagerSeeds, ReadVideoManager},
        {"video", VideoSeeds, ReadVideo},
        // The collision and projectiles services'.
        {"collision service", CollisionServiceSeeds, ReadCollisionService},
        {"projectiles service", ProjectilesServiceSeeds, ReadProjectilesService},
        {"test projectile type", ProjectileTypeSeeds, ReadProjectileType},
        // The collision meshes.
        {"collision mesh", MeshSeeds<kwn::CollisionMeshData>, ReadMesh<CCollisionMesh>},
        {"ground", MeshSeeds<kwn::GroundData>, ReadMesh<CGround>},
        {"moving ground", MeshSeeds<kwn::DynamicGroundData>, ReadMesh<CDynamicGround>},
        {"wall", MeshSeeds<kwn::WallData>, ReadMesh<CWall>},
        {"moving wall", MeshSeeds<kwn::DynamicWallData>, ReadMesh<CDynamicWall>},
        // Path finding's.
        {"path-finding node", PFNodeSeeds, ReadPFNode},
        {"path-finding transition", PFTransitionSeeds, ReadPFTransition},
        {"path-finding service", PFServiceSeeds, ReadPFService},
        {"path-following component", PFFollowerSeeds, ReadPFFollower},
        // The effects service's.
        {"effect service", FxServiceSeeds, ReadFxService},
        {"effect data", FxDataSeeds, ReadFxData},
        {"effect objects", FxNodeSeeds, ReadFxNodes},
        {"electric arc", FxArcSeeds, ReadFxArc},
        {"lightning object", FxBoltSeeds, ReadFxBolt},
        // The trail's and the quad's.
        {"trail and quad data", FxTrailDataSeeds, ReadFxTrailData},
        {"trail and quad effects", FxTrailNodeSeeds, ReadFxTrailNodes},
        // The shadow service's.
        {"shadow service", ShadowServiceSeeds, ReadShadowService},
        {"shadow component", ShadowComponentSeeds, ReadShadowComponent},
        // The beacon service's.
        {"beacon service", BeaconServiceSeeds, ReadBeaconService},
        {"beacon sets", BeaconSetSeeds, ReadBeaconSets},
        {"beacon memory-card records", BeaconMemoryCardSeeds, ReadBeaconMemoryCard},
        {"marker beacon", MarkerBeaconSeeds, ReadMarkerBeacon},
        // The common characters'.
        {"water splash data", WaterSplashDataSeeds, ReadWaterSplashData},
        {"water wave data", WaterWaveDataSeeds, ReadWaterWaveData},
        {"water nodes", WaterNodeSeeds, ReadWaterNodes},
        {"power ball data", PowerBallDataSeeds, ReadPowerBallData},
        {"power ball node", PowerBallNodeSeeds, ReadPowerBallNode},
        {"extended marker beacon", ExtendedMarkerBeaconSeeds, ReadExtendedMarkerBeacon},
        {"blur data", BlurDataSeeds, ReadBlurData},
        {"screen tint data", ScreenDescriptionSeeds<CKScreenColorFxData>,
         ReadScreenDescriptionData<CKScreenColorFxData>},
        {"distortion data", ScreenDescriptionSeeds<CKDistortionFxData>, ReadScreenDescriptionData<CKDistortionFxData>},
        // The camera service's.
        {"camera service", CameraServiceSeeds, ReadCameraService},
        {"camera sector", CameraSectorSeeds, ReadCameraSector},
        {"camera quake data", CameraQuakeSeeds, ReadCameraQuake},
        // The camera tracks'.
        {"camera track base", CameraBaseSeeds, ReadCameraTrack<CKwnBareCamera>},
        {"fixed camera", FixedCameraSeeds, ReadCameraTrack<CKCamera>},
        {"classic camera track", ClassicTrackSeeds, ReadCameraTrack<CKCameraClassicTrack>},
        {"second classic camera track", ClassicTrack2Seeds, ReadPostLoadedCameraTrack<CKCameraClassicTrack2>},
        {"rigid camera track", RigidTrackSeeds, ReadServedCameraTrack<CKCameraRigidTrack>},
        {"fix camera track", FixTrackSeeds, ReadServedCameraTrack<CKCameraFixTrack>},
        {"axis camera track", AxisTrackSeeds, ReadServedCameraTrack<CKCameraAxisTrack>},
        {"path camera track", PathTrackSeeds, ReadServedCameraTrack<CKCameraPathTrack>},
        {"spy camera track", SpyTrackSeeds, ReadServedCameraTrack<CKCameraSpyTrack>},
        {"ballistic camera track", BalistTrackSeeds, ReadServedCameraTrack<CKCameraBalistTrack>},
        {"first-person camera track", FirstPersonTrackSeeds, ReadServedCameraTrack<CKCameraFirstPersonTrack>},
        {"passive path camera track", PassivePathTrackSeeds, ReadServedCameraTrack<CKCameraPassivePathTrack>},
        // The hero hook's.
        {"hero", KwnSeedsFrom<HeroSeeds, 0, 5>, ReadHero},
        {"hero part 2", KwnSeedsFrom<HeroSeeds, 5, 10>, ReadHero},
        {"hero part 3", KwnSeedsFrom<HeroSeeds, 10, 15>, ReadHero},
        {"hero part 4", KwnSeedsFrom<HeroSeeds, 15, 20>, ReadHero},
        {"hero part 5", KwnSeedsFrom<HeroSeeds, 20, 25>, ReadHero},
        // The trigger service's.
        {"trigger service", TriggerSeeds, ReadTriggers},
        // The fire ball's, the explosion's and the shock wave's.
        {"fire ball, explosion and shock wave data", FxFireDataSeeds, ReadFxFireData},
        {"fire ball, explosion and shock wave effects", FxFireNodeSeeds, ReadFxFireNodes},
        // The music, counter and detection services'.
        {"music service", MusicSeeds, ReadMusic},
        {"counter service", CounterSeeds, ReadCounters},
        {"detection service", DetectorSeeds, ReadDetectors},
        // The hero group's, the common game manager's, the level manager's and the player's.
        {"hero group", HeroGroupSeeds, ReadHeroGroup},
        {"common game manager", CommonGameManagerSeeds, ReadCommonGameManager},
        {"level manager group", LevelManagerSeeds, ReadLevelManager},
        {"player record", PlayerSeeds, ReadPlayer},
        {"particles sequencer", FxSequencerSeeds, ReadFxSequencer},
        // The cinematic service's.
        {"cinematic service", CinematicSeeds, ReadCinematic},
        // The sequence service's.
        {"sequence service", SekensorSeeds, ReadSekensor},
        {"sequence", SekensSeeds, ReadSekens},
        {"sequence speech parameters", SekensSpeechSeeds, ReadSekensSpeech},
        {"cinematic blocs", CinematicBlocSeeds, ReadCinematicBlocs},
        // The enemy hook's, the enemy group's and the enemy component's.
        {"enemy", EnemySeeds, ReadEnemy},
        {"enemy group", EnemyGroupSeeds, ReadEnemyGroup},
        {"enemy component", EnemyCpntSeeds, ReadEnemyCpnt},
        // The projectile types'.
        {"ballistic projectile type", BallisticSeeds<false>, ReadBallistic<false>},
        {"target-lock projectile type", BallisticSeeds<true>, ReadBallistic<true>},
        {"bomb projectile type", BombSeeds, ReadBomb},
        {"scrap projectile type", ScrapSeeds, ReadScrap},
        {"sandal projectile type", SandalSeeds, ReadSandal},
        // The bonus hook's, the bonus group's and pool's, and the bonus components'.
        {"basic bonus", BasicBonusSeeds, ReadBasicBonus},
        {"bonus group", BonusGroupSeeds, ReadBonusGroup},
        {"bonus pool", BonusPoolSeeds, ReadBonusPool<>},
        {"game bonus pool", R5BonusPoolSeeds, ReadBonusPool<CKGrpR5BonusPool>},
        {"bonus component", BonusCpntSeeds, ReadBonusCpnt},
        {"bonus spitter", BonusSpitterSeeds, ReadBonusSpitter},
        // The squad's, the squad pool's, the fight zone's and its sector root's, a life bundle's, the choreography's
        // and its key's.
        {"squad", SquadSeeds, ReadSquad},
        {"squad pool", SquadPoolSeeds, ReadSquadPool},
        {"fight zone", FightZoneSeeds, ReadFightZone},
        {"fight zone sector root", FightZoneRootSeeds, ReadFightZoneRoot},
        {"life bundle", LifeBundleSeeds, ReadLifeBundle},
        {"choreography", ChoreographySeeds, ReadChoreography},
        {"choreography key", ChoreoKeySeeds, ReadChoreoKey},
        // The corridor enemy's and its component's.
        {"corridor enemy", CorridorSeeds, ReadCorridor},
        {"corridor enemy component", CorridorCpntSeeds, ReadCorridorCpnt},
        // The game's own game manager's three records.
        {"game manager level record", R5GameManagerLevelSeeds, ReadR5GameManagerLevel},
        {"game manager game record", R5GameManagerGameSeeds, ReadR5GameManagerGame},
        {"game manager options record", R5GameManagerOptionsSeeds, ReadR5GameManagerOptions},
        // The game's stage, game state and spawn point.
        {"game stage", R5StageSeeds, ReadR5Stage},
        {"game state", R5StateSeeds, ReadR5State},
        {"game state save", R5StateSaveSeeds, ReadR5StateSave},
        {"game spawn point", R5SpawnSeeds, ReadR5Spawn},
        // The game's collectables and its module.
        {"diamond helmet", R5HelmetSeeds, ReadR5Helmet},
        {"diamond helmet level", R5HelmetLevelSeeds, ReadR5HelmetLevel},
        {"game module", R5ModuleSeeds, ReadR5Module},
        {"unlockable video", R5VideoSeeds, ReadR5Video},
        {"shopping area", R5AreaSeeds, ReadR5Area},
        // The game's Flash interfaces.
        {"flash interface base", R5FlashBaseSeeds, ReadR5Flash<CKR5FlashInterface>},
        {"out-of-game menu", R5FlashMenuOutGameSeeds, ReadR5Flash<CKR5FlashMenuOutGame>},
        {"in-game menu", R5FlashMenuInGameSeeds, ReadR5Flash<CKR5FlashMenuInGame>},
        {"in-game HUD", R5FlashInGameSeeds, ReadR5Flash<CKR5FlashInGame>},
        {"boss HUD", R5FlashInGameBossSeeds, ReadR5Flash<CKR5FlashInGameBoss>},
        {"challenge timer", R5ChallengeTimerSeeds, ReadR5ChallengeTimer},
        // The game's hero.
        {"game hero", KwnSeedsFrom<R5HeroSeeds, 0, 3>, ReadR5Hero},
        {"game hero floats", KwnSeedsFrom<R5HeroSeeds, 3, 5>, ReadR5Hero},
        {"game hero dictionary", KwnSeedsFrom<R5HeroSeeds, 5, 7>, ReadR5Hero},
        {"game hero dictionary handle", KwnSeedsFrom<R5HeroSeeds, 7, 9>, ReadR5Hero},
        {"game hero group", R5GroupSeeds, ReadR5Group},
        // The mechanism base's groups, components and pooled hooks.
        {"mechanism group", GrpMecaSeeds, ReadGrpMeca},
        {"mechanism push component", PushCpntSeeds, ReadPushCpnt},
        {"mechanism lock marker", TargetCpntSeeds, ReadTargetCpnt},
        {"spawnable mechanism group", SpawnGroupSeeds, ReadSpawnGroup},
        {"spawnable mechanism", SpawnableSeeds, ReadSpawnable},
        // The level passages'.
        {"door", DoorSeeds, ReadDoor},
        {"foldaway bridge", BridgeSeeds, ReadBridge},
        {"toll", TollSeeds, ReadToll},
        {"potion stone", R5PotionStoneSeeds, ReadR5PotionStone},
        {"potion stone component", R5PotionStoneCpntSeeds, ReadR5PotionStoneCpnt},
        {"cable car", TelepherSeeds, ReadTelepher},
        {"automatic cable car", TelepherAutoSeeds, ReadTelepherAutoOfType<eSerializationLevel>},
        {"automatic cable car game record", TelepherAutoGameSeeds, ReadTelepherAutoOfType<eSerializationGame>},
        {"towed cable car", TelepherTowedSeeds, ReadTelepherTowed},
        {"towed cable car component", TelepherTowedCpntSeeds, ReadTelepherTowedCpnt},
        // The machines'.
        {"catapult", CatapultSeeds, ReadCatapult},
        {"catapult component", CatapultCpntSeeds, ReadCatapultCpnt},
        {"bumper", BumperSeeds, ReadBumper},
        {"bumper component", BumperCpntSeeds, ReadBumperCpnt},
        {"platform", PlatformSeeds, ReadPlatform},
        {"rolling barrel", BarrelSeeds, ReadBarrel},
        {"rolling barrel component", BarrelCpntSeeds, ReadBarrelCpnt},
        // The level challenges'.
        {"mechanism counter", MecaCounterSeeds, ReadMecaCounter},
        {"mechanism counter digit pool", CounterNumberSeeds, ReadCounterNumber},
        {"enemy target", EnemyTargetSeeds<eSerializationLevel>, ReadEnemyTarget<eSerializationLevel>},
        {"enemy target game record", EnemyTargetSeeds<eSerializationGame>, ReadEnemyTarget<eSerializationGame>},
        {"enemy pit", EnemyPitSeeds, ReadEnemyPit},
        {"checkpoint", CheckPointSeeds<eSerializationLevel>, ReadCheckPoint<eSerializationLevel>},
        {"checkpoint game record", CheckPointSeeds<eSerializationGame>, ReadCheckPoint<eSerializationGame>},
        // The pushed objects' and the water work's.
        {"movable block component", BlocCpntSeeds, ReadBlocCpnt},
        {"movable block", BlocSeeds, ReadBloc},
        {"push bomb component", PushBombCpntSeeds, ReadPushBombCpnt},
        {"push bomb", PushBombSeeds, ReadPushBomb},
        {"water work", WaterWorkSeeds, ReadWaterWork},
        {"pressure stone", StoneSeeds<eSerializationLevel>, ReadStone<eSerializationLevel>},
        {"pressure stone game record", StoneSeeds<eSerializationGame>, ReadStone<eSerializationGame>},
        {"switch", SwitchSeeds, ReadSwitch},
        {"activator", ActivatorSeeds, ReadActivator},
        {"lock machine gun", LockGunSeeds, ReadLockGun},
        // The weather centre's and its presets'.
        {"weather centre", WeatherCenterSeeds, ReadWeatherCenter},
        {"weather preset", WeatherPresetSeeds, ReadWeatherPreset},
        // The level potion group's.
        {"level potion", LevelPotionSeeds, ReadLevelPotion},
        // The death effect's.
        {"death effect", R5DeathFxSeeds, ReadR5DeathFx},
        // The Twister's data object.
        {"twister data", R5TwisterSeeds, ReadR5Twister},
        {"monolith rain data", R5MonolithSeeds, ReadR5Monolith},
        {"monolith rain data other passes", R5MonolithPassSeeds, ReadR5MonolithPass},
        {"lightning data", R5LightningSeeds, ReadR5Lightning},
        // The boss arena's.
        {"boss grid", KwnSeedsFrom<BossGridSeeds, 0, 6>, ReadBossGrid},
        {"boss grid large", KwnSeedsFrom<BossGridSeeds, 6, 7>, ReadBossGrid},
        {"boss cell", BossCellSeeds, ReadBossCell},
        {"boss sequence", BossSequenceSeeds, ReadBossSequence},
        {"boss group", BossGroupSeeds, ReadBossGroup},
        {"boss hook", BossHookSeeds, ReadBossHook},
        {"boss ground patch", BossGroundPatchSeeds, ReadBossGroundPatch},
        // The game's enemy, enemy component and enemy group.
        {"game enemy", R5EnemySeeds, ReadR5Enemy},
        {"game enemy component", R5EnemyCpntSeeds, ReadR5EnemyCpnt},
        {"game enemy group", R5EnemyGroupSeeds, ReadR5EnemyGroup},
        // The breakable level objects'.
        {"crate", CrateSeeds, ReadCrate},
        {"crate group", CrateGroupSeeds, ReadCrateGroup},
        {"crate component", CrateCpntSeeds, ReadCrateCpnt},
        {"crumbly zone", CrumblySeeds<false>, ReadCrumbly<CKHkCrumblyZone>},
        {"animated crumbly zone", CrumblySeeds<true>, ReadCrumbly<CKHkCrumblyZoneAnimated>},
        {"game crumbly zone", CrumblySeeds<false>, ReadCrumbly<CKHkR5CrumblyZone>},
        {"crumbly zone emitters", CrumblyCpntSeeds, ReadCrumblyCpnt},
        {"bonus holder", HolderSeeds, ReadHolder},
        {"bonus holder component", HolderCpntSeeds, ReadHolderCpnt},
        {"food baskets", FoodBasketSeeds, ReadFoodBasket},
        {"bonus spitter hook", SpitterSeeds, ReadSpitter},
        {"boss trap", BossTrapSeeds, ReadBossTrap},
        // The archer and the hopping enemy, hooks and components.
        {"game archer", R5VariantHookSeeds, ReadR5Archer},
        {"game archer component", R5ArcherCpntSeeds, ReadR5ArcherCpnt},
        {"game hopping enemy", R5VariantHookSeeds, ReadR5Hoppek},
        {"game hopping component", R5HoppekCpntSeeds, ReadR5HoppekCpnt},
        // The slot machine, the movable character, the shopping area and the ambience hooks.
        {"slot machine", SlotMachineSeeds, ReadSlotMachine},
        {"slot machine component", SMCpntSeeds, ReadSMCpnt},
        {"movable character", MovableCharacterSeeds, ReadMovableCharacter},
        {"shopping area hook", ShoppingAreaSeeds, ReadShoppingArea},
        {"dynamic object", DynamicObjectSeeds, ReadDynamicObject},
        {"firework", FireWorkSeeds, ReadFireWork},
        {"particles sequencer hook", ParticlesSequencerSeeds, ReadParticlesSequencer},
        // The invincible enemy, the jet pack and the turtle formation, hooks and components.
        {"game invincible enemy", R5EnemySeeds, ReadR5Invincible},
        {"game invincible component", R5InvincibleCpntSeeds, ReadR5InvincibleCpnt},
        {"game jet pack", R5VariantHookSeeds, ReadR5JetPack},
        {"game jet pack component", R5JetPackCpntSeeds, ReadR5JetPackCpnt},
        {"game turtle", R5TurtleSeeds, ReadR5Turtle},
        {"game turtle component", R5TurtleCpntSeeds, ReadR5TurtleCpnt},
    };
    return s_Rows;
}

// Names are compared in full and the first match is taken. The answer points into the static
// table, or is null for a name no row has, which a caller has to test since corpus entries carry
// the name as data.
inline SKwnRow const* FindRow(std::string const& a_sName)
{
    for (SKwnRow const& row : Rows())
    {
        if (a_sName == row.m_pName)
        {
            return &row;
        }
    }
    return nullptr;
}

// ---- Running one input ------------------------------------------------------------------

// Everything wrong with one input, empty when the reader handled it soundly.
inline std::vector<std::string> Findings(CKwnWorld& a_W, SKwnRow const& a_Row, Bytes const& a_Input, bool* a_pbRead = nullptr)
{
    // Works in three steps: bring the world to the state the row reads over, note the counts, then
    // read the input and compare. Several findings may come from one input, in the order of the
    // checks below.
    std::vector<std::string> findings;
    a_W.m_sUnwritten.clear();
    // The structure rows' game is kept only between rows that read over it; any other row has to
    // see the world's own game manager.
    if (a_Row.m_eOver != SKwnRow::eOverGame && a_Row.m_eOver != SKwnRow::eOverGameLevel)
    {
        a_W.UnloadGame();
    }
    bool bReady = false;
    switch (a_Row.m_eOver)
    {
    // The unload with -1 also makes the two game rows and the rows over nothing start without a
    // level. The level loaders return at once when theirs is still there.
    case SKwnRow::eNothing: bReady = a_W.m_Loading.UnloadStream(-1); break;
    case SKwnRow::eOverLevel: bReady = a_W.LoadLevel(); break;
    case SKwnRow::eOverSectorLevel: bReady = a_W.LoadSectorLevel(); break;
    case SKwnRow::eOverGame: bReady = a_W.LoadGame() && a_W.m_Loading.UnloadStream(-1); break;
    case SKwnRow::eOverGameLevel: bReady = a_W.LoadGame() && a_W.LoadGameLevel(); break;
    }
    if (!bReady)
    {
        findings.push_back("the world's level does not load");
    }
    CKCoreManager& core = a_W.m_World.m_Core;
    // The counts are taken after the level or game has been prepared, so what the world itself has
    // loaded belongs to the baseline and only the reader's leftovers differ.
    uint32_t u32Guids = core.m_u32EntryCount;
    size_t uSceneLibLive = LwTestMemory::s_Live.size();
    bool bLevelBefore = a_W.m_Loading.IsLevelLoaded();
    uint32_t const u32GameObjects = a_W.m_Loading.m_ui32NbGameObjects;  // the structure rows' game
    kwn::Log().clear();
    a_W.m_Host.m_Events.clear();
    LwTestMemory::s_Requests.clear();  // nothing reads the log; kept, it would grow without end
    // The array limit and the recording are on for the read alone. Outside it the harness's own
    // loads and messages may allocate as they need.
    g_uArrayLimit = AllocationLimit(a_Input.size());
    SAllocations::s_uLargest = 0;
    SAllocations::s_bRecording = true;
    int iResult = a_Row.m_fpRead(a_W, a_Input);
    SAllocations::s_bRecording = false;
    g_uArrayLimit = 0;
    if (a_pbRead)
    {
        *a_pbRead = iResult == 1;
    }
    // A refused input is as good as a loaded one, as long as it is refused with one of these two
    // codes. Anything else, such as the -1 and -2 of some readers, is reported with its number.
    if (iResult != 1 && iResult != c_iKErrCannotOpen && iResult != c_iKErrBadData)
    {
        findings.push_back("answered " + std::to_string(iResult));
    }
    // The factory already refuses arrays above the limit, so a block found here was asked for in
    // some other way, for example by a buffer sized straight from a count in the file.
    if (SAllocations::s_uLargest > AllocationLimit(a_Input.size()))
    {
        findings.push_back("asked for " + std::to_string(SAllocations::s_uLargest) + " bytes from " +
                           std::to_string(a_Input.size()));
    }
    if (core.m_u32EntryCount != u32Guids)
    {
        // The difference is taken with signs, so entries that the reader removed from the baseline
        // show as a negative number.
        findings.push_back("left " + std::to_string(int(core.m_u32EntryCount) - int(u32Guids)) + " GUID entries");
    }
    if (a_W.m_Loading.IsLevelLoaded() != bLevelBefore || a_W.m_Loading.m_ui32NbGameObjects != u32GameObjects)
    {
        findings.push_back("left a level or game objects behind");
    }
    if (LwTestMemory::s_Live.size() != uSceneLibLive)
    {
        findings.push_back("left scene-library memory behind");
    }
    // Both depths have to be 0 after a read, also a failed one: an early return between entering
    // and leaving a nested read would show here.
    if (g_ui8ReadStackDepth != 0 || g_ui8WriteStackDepth != 0)
    {
        findings.push_back("left the read or write stack unbalanced");
    }
    // A file cut short by the disk is no reader's fault, and what the reader
    // made of it says nothing: that finding alone.
    if (!a_W.m_sUnwritten.empty())
    {
        return {"the disk did not take " + a_W.m_sUnwritten + " whole (full?)"};
    }
    return findings;
}

// ---- Mutations ---------------------------------------------------------------------------

using Mutation = std::pair<std::string, Bytes>;

// The bytes are taken by value, so the seed stays as it was and the changed copy is returned. The
// field has to lie within the bytes, and memcpy lets it start at any offset, aligned or not.
template <class T>
Bytes WithField(Bytes a_Bytes, size_t a_uAt, T a_Value)
{
    std::memcpy(a_Bytes.data() + a_uAt, &a_Value, sizeof a_Value);
    return a_Bytes;
}

// Reads in the machine's own byte order, the same in which WithField writes. The caller has to
// make sure that the whole field lies within the bytes.
template <class T>
T FieldAt(Bytes const& a_Bytes, size_t a_uAt)
{
    T value;
    std::memcpy(&value, a_Bytes.data() + a_uAt, sizeof value);
    return value;
}

// Deterministic variants of a seed: prefixes; every 16- and 32-bit field at
// every offset set to the values a careless reader trusts; words that look
// like end offsets moved about; growth; byte flips.
inline std::vector<Mutation> Mutations(Bytes const& a_Seed, uint32_t a_u32RandomSeed)
{
    // The number of variants grows with the seed. Ten bytes give 10 prefixes, at most 9 * 7 and 7
    // * 13 changed fields, 9 grown copies, one doubled and 96 flipped: at most 270. This is why
    // rows with large seeds are split by KwnSeedsFrom.
    std::vector<Mutation> out;
    size_t const uSize = a_Seed.size();
    // Starts with the empty input and stops one byte before the whole seed, so every place where a
    // file could be cut is tried.
    for (size_t n = 0; n < uSize; ++n)
    {
        out.emplace_back("prefix " + std::to_string(n), Bytes(a_Seed.begin(), a_Seed.begin() + long(n)));
    }
    // Written as a sum so that a seed shorter than the field gives no round at all; uSize - 2
    // would wrap round for an empty one.
    for (size_t at = 0; at + 2 <= uSize; ++at)
    {
        uint16_t u16 = FieldAt<uint16_t>(a_Seed, at);
        // The arithmetic is cut back to 16 bits, so the neighbours wrap: 0 - 1 gives 0xFFFF, and
        // 0x1234 * 16 gives 0x2340.
        for (uint16_t v : {uint16_t(0), uint16_t(1), uint16_t(0x7FFF), uint16_t(0xFFFF), uint16_t(u16 + 1),
                           uint16_t(u16 - 1), uint16_t(u16 * 16)})
        {
            // A value equal to the one already there would only repeat the seed.
            if (v != u16)
            {
                out.emplace_back("u16 " + std::to_string(at) + " = " + std::to_string(v), WithField(a_Seed, at, v));
            }
        }
    }
    for (size_t at = 0; at + 4 <= uSize; ++at)
    {
        uint32_t u32 = FieldAt<uint32_t>(a_Seed, at);
        std::vector<uint32_t> values = {0u, 1u, 0xFFFFFFFFu, 0x7FFFu, 0xFFFFu, 0x7FFFFFFFu, 0x80000000u,
                                        u32 + 1, u32 - 1, u32 * 16};
        // A value that points behind its own field and not past the end may be an offset. In a
        // seed of 100 bytes, 60 at offset 8 is also tried as 64, 56 and 100, while 12 at the same
        // place is not, as it does not pass the field's end.
        if (u32 > at + 4 && u32 <= uSize)  // an end offset, likely: moved about
        {
            for (uint32_t v : {u32 + 4, u32 - 4, uint32_t(uSize)})
            {
                values.push_back(v);
            }
        }
        for (uint32_t v : values)
        {
            if (v != u32)
            {
                out.emplace_back("u32 " + std::to_string(at) + " = " + std::to_string(v), WithField(a_Seed, at, v));
            }
        }
    }
    for (size_t uLength : {1u, 3u, 33u})
    {
        // Bytes are put in at the end, in the middle and after the first word, the last only if
        // the seed has four bytes. What follows the insertion moves, while the counts and offsets
        // before it stay as they were.
        for (size_t uAt : {uSize, uSize / 2, size_t(4)})
        {
            if (uAt <= uSize)
            {
                Bytes grown = a_Seed;
                grown.insert(grown.begin() + long(uAt), uLength, uint8_t(0xA5));
                out.emplace_back("grown by " + std::to_string(uLength) + " at " + std::to_string(uAt), grown);
            }
        }
    }
    Bytes twice = a_Seed;
    twice.insert(twice.end(), a_Seed.begin(), a_Seed.end());
    out.emplace_back("followed by itself", twice);
    // The generator is seeded by the caller and the standard fixes its sequence, so a variant can
    // be made again from the seed number and its name.
    std::mt19937 random(a_u32RandomSeed);
    // The test of uSize keeps an empty seed out of the loop, where the remainder by its size would
    // be a division by zero.
    for (int i = 0; i < 96 && uSize; ++i)
    {
        Bytes b = a_Seed;
        // One to four single-bit changes. They may fall on the same bit and undo each other, so
        // now and then a variant equals the seed.
        for (int f = 1 + int(random() % 4); f > 0; --f)
        {
            b[random() % uSize] ^= uint8_t(1u << (random() % 8));
        }
        out.emplace_back("flips " + std::to_string(i), std::move(b));
    }
    return out;
}

// ---- Seed corpus -------------------------------------------------------------------------
// A corpus file is the row's name, a zero byte, then the input.

inline std::string CorpusFileName(SKwnRow const& a_Row, size_t a_uSeed)
{
    std::string name = a_Row.m_pName;
    for (char& c : name)
    {
        // Anything but a letter or a digit becomes an underscore: seed 0 of "clone manager, player
        // group" is "clone_manager__player_group-0". The cast is needed because isalnum must not
        // be given a negative value.
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name + "-" + std::to_string(a_uSeed);
}

inline Bytes CorpusEntry(SKwnRow const& a_Row, Bytes const& a_Seed)
{
    // The name goes in without its own terminator and the zero byte is added by hand. A "curve"
    // seed of 32 bytes gives 5 + 1 + 32 = 38 bytes. The first zero ends the name, so the input
    // after it may hold zeros freely.
    Bytes entry(a_Row.m_pName, a_Row.m_pName + std::strlen(a_Row.m_pName));
    entry.push_back(0);
    entry.insert(entry.end(), a_Seed.begin(), a_Seed.end());
    return entry;
}
}  // namespace kwnmalformed
