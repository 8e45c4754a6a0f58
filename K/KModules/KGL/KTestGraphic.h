// Test helpers of the graphics module: a host that records the scene
// graph's reports under names the test gives and answers a render-window
// size, doubles of the renderer's managers that log their calls, the module
// started on the null device over a world of the test's own, and the writer
// of the renderer's record in a level file. Tests, benchmarks and the
// program's sample content only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/Resource/qResourceRef.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashManager.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Clone/CClone.h"
#include "K/KModules/KGL/Clone/CCloneManager.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Main/CBackgroundManager.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Main/CSpawnManager.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/src/LwTestHost.h"

namespace kgl
{
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// Records "attach parent leaf bone", "detach parent leaf" and "destroy leaf";
// Take names the objects by m_Names, given before or after the reports
// (objects without a name read "?").
class CSceneHost : public IKMirrorEntityHost
{
public:
    explicit CSceneHost(uint32_t a_u32Width = 320, uint32_t a_u32Height = 180)
        : m_u32Width(a_u32Width), m_u32Height(a_u32Height)
    {
        Install(this);
    }
    ~CSceneHost() override { Install(nullptr); }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}
    void OnBranchAttachChild(CSGBranch& a_rBranch, CSGLeaf& a_rLeaf, int a_iBone) override
    {
        m_Reports.push_back({"attach", &a_rBranch, &a_rLeaf, a_iBone});
    }
    void OnBranchDetachChild(CSGBranch& a_rBranch, CSGLeaf& a_rLeaf) override
    {
        m_Reports.push_back({"detach", &a_rBranch, &a_rLeaf, -1});
    }
    void OnGraphicNodeDestroy(CSGLeaf& a_rLeaf) override { m_Reports.push_back({"destroy", nullptr, &a_rLeaf, -1}); }
    void OnGeometryAddedToNode(CNode& a_rNode, CGeometry& a_rGeometry) override
    {
        m_Reports.push_back({"add", &a_rNode, &a_rGeometry, -1});
    }
    void OnGeometryRemovedFromNode(CNode& a_rNode, CGeometry& a_rGeometry) override
    {
        m_Reports.push_back({"remove", &a_rNode, &a_rGeometry, -1});
    }
    // "find <name>", "loaded <name>", "unloaded <name>" in m_Geometries;
    // a name of m_Models is found in "KModels".
    bool FindGeomEntryFromName(char const* a_szName, unsigned, qCResourceRef& a_rOut) override
    {
        m_Geometries.push_back(std::string("find ") + a_szName);
        if (!m_Models.count(a_szName))
        {
            return false;
        }
        a_rOut.Set("KModels", a_szName);
        return true;
    }
    void OnGeometryLoaded(CGeometry& a_rGeometry) override
    {
        m_Geometries.push_back("loaded " + a_rGeometry.m_sName);
    }
    void OnGeometryUnloaded(CGeometry& a_rGeometry) override
    {
        m_Geometries.push_back("unloaded " + a_rGeometry.m_sName);
    }
    // Clones: "clone loaded", "clone unloaded", "animated clone loaded", ...
    void OnCloneLoaded(CClone& a_rClone) override { m_Reports.push_back({"clone loaded", nullptr, &a_rClone, -1}); }
    void OnCloneUnloaded(CClone& a_rClone) override
    {
        m_Reports.push_back({"clone unloaded", nullptr, &a_rClone, -1});
    }
    void OnAnimatedCloneLoaded(CAnimatedClone& a_rClone) override
    {
        m_Reports.push_back({"animated clone loaded", nullptr, &a_rClone, -1});
    }
    void OnAnimatedCloneUnloaded(CAnimatedClone& a_rClone) override
    {
        m_Reports.push_back({"animated clone unloaded", nullptr, &a_rClone, -1});
    }
    void GetMainRenderWindowSize(uint32_t& a_rWidth, uint32_t& a_rHeight) override
    {
        a_rWidth = m_u32Width;
        a_rHeight = m_u32Height;
    }
    // Texts: "enable <name> <enabled bit then>", "disable ...", "text id <name>
    // <new id> <id the text still holds>", in m_Texts; named by the whole object.
    void OnText2dEnable(CText2d& a_rText) override
    {
        m_Texts.push_back("enable " + Name(&a_rText) + " " + (a_rText.IsEnabled() ? "1" : "0"));
    }
    void OnText2dDisable(CText2d& a_rText) override
    {
        m_Texts.push_back("disable " + Name(&a_rText) + " " + (a_rText.IsEnabled() ? "1" : "0"));
    }
    void OnText2dSetTextId(IKText2d& a_rText, unsigned a_uId) override
    {
        m_Texts.push_back("text id " + Name(dynamic_cast<void const*>(&a_rText)) + " " + std::to_string(a_uId) + " " +
                          std::to_string(a_rText.m_i32TextId));
    }
    std::string Name(void const* a_p) const
    {
        auto it = m_Names.find(a_p);
        return it == m_Names.end() ? "?" : it->second;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> reports;
        for (SReport const& r : m_Reports)
        {
            std::string s = r.m_pKind;
            s += r.m_pBranch ? " " + Name(r.m_pBranch) : "";
            s += " " + Name(r.m_pLeaf);
            s += r.m_iBone >= 0 ? " " + std::to_string(r.m_iBone) : "";
            reports.push_back(s);
        }
        m_Reports.clear();
        return reports;
    }

    struct SReport
    {
        char const* m_pKind;
        void const* m_pBranch;
        void const* m_pLeaf;
        int m_iBone;
    };
    uint32_t m_u32Width;
    uint32_t m_u32Height;
    std::map<void const*, std::string> m_Names;
    std::vector<SReport> m_Reports;
    std::set<std::string> m_Models;
    std::vector<std::string> m_Geometries;
    std::vector<std::string> m_Texts;
};

// A renderable manager double: logs "<name>.<call>" for its frame calls and
// its deletion.
template <class TBase>
class TLoggedRendable : public TBase
{
public:
    ~TLoggedRendable() override { Log().push_back(std::string(Name()) + ".delete"); }
    void PreUpdate(IKTime*) override { Log().push_back(std::string(Name()) + ".PreUpdate"); }
    void UpdateAndExtract(IAccumulator**, IKTime*) override
    {
        Log().push_back(std::string(Name()) + ".UpdateAndExtract");
    }
    static char const* Name();
};

// The same for the managers the renderer starts.
template <class TBase>
class TManager : public TLoggedRendable<TBase>
{
public:
    void InitializeManager() override
    {
        Log().push_back(std::string(TLoggedRendable<TBase>::Name()) + ".InitializeManager");
    }
};

class CManager2dDouble : public TManager<CManager2d>
{
public:
    void DestroyManager() override { Log().push_back("2d.DestroyManager"); }
    // Stands for a manager the frame always updates, whatever the suspend flags.
    bool CanBeUpdated() override { return true; }
    bool UpdateScreen() override
    {
        Log().push_back("2d.UpdateScreen");
        return false;
    }
    void RecursiveNodeReach(uint8_t a_u8Code, void*) override
    {
        Log().push_back("2d.RecursiveNodeReach " + std::to_string(a_u8Code));
    }
};
class CLightManagerDouble : public TManager<CLightManager>
{
public:
    void DestroyManager() override { Log().push_back("light.DestroyManager"); }
};
class CVideoManagerDouble : public TManager<CVideoManager>
{
public:
    void DestroyManager() override { Log().push_back("video.DestroyManager"); }
    unsigned MessageProc(unsigned short a_u16Message, void*) override
    {
        Log().push_back("video.MessageProc " + std::to_string(a_u16Message));
        return 1;
    }
    void Start() override { Log().push_back("video.Start"); }
    void Stop() override { Log().push_back("video.Stop"); }
    void Pause() override { Log().push_back("video.Pause"); }
    void Resume() override { Log().push_back("video.Resume"); }
};
class CSpawnManagerDouble : public TManager<CSpawnManager>
{
public:
    void DestroyManager() override { Log().push_back("spawn.DestroyManager"); }
    void Start() override { Log().push_back("spawn.Start"); }
    void Stop() override { Log().push_back("spawn.Stop"); }
    void PreSectorLoaded(int a_iSector) override { Log().push_back("spawn.PreSectorLoaded " + std::to_string(a_iSector)); }
    void PostSectorUnload(int a_iSector) override
    {
        Log().push_back("spawn.PostSectorUnload " + std::to_string(a_iSector));
    }
};
class CFlashManagerDouble : public CKFlashManager
{
public:
    ~CFlashManagerDouble() override { Log().push_back("flash.delete"); }
    void InitializeManager() override { Log().push_back("flash.InitializeManager"); }
    void DestroyManager() override { Log().push_back("flash.DestroyManager"); }
    void Stop() override { Log().push_back("flash.Stop"); }
};
using CCloneManagerDouble = TLoggedRendable<CCloneManager>;
using CBackgroundManagerDouble = TManager<CBackgroundManager>;

template <>
inline char const* TLoggedRendable<CCloneManager>::Name()
{
    return "clone";
}
template <>
inline char const* TLoggedRendable<CManager2d>::Name()
{
    return "2d";
}
template <>
inline char const* TLoggedRendable<CBackgroundManager>::Name()
{
    return "background";
}
template <>
inline char const* TLoggedRendable<CLightManager>::Name()
{
    return "light";
}
template <>
inline char const* TLoggedRendable<CVideoManager>::Name()
{
    return "video";
}
template <>
inline char const* TLoggedRendable<CSpawnManager>::Name()
{
    return "spawn";
}

// The graphics module started as the game loop starts it (InitializeModule,
// then CreateRender) on a world of the test's own, over the counting memory
// table; the managers' doubles are registered first when asked for.
class CGraphicWorld
{
public:
    explicit CGraphicWorld(bool a_bManagers = false, bool a_bStart = true)
    {
        Log().clear();
        CKGraphic::SetSceneLibMemory(LwTestMemory::Table());
        LwTestMemory::Reset();
        if (a_bManagers)
        {
            ReplaceClass<CCloneManagerDouble>();
            m_World.Register<CManager2dDouble>();
            ReplaceClass<CBackgroundManagerDouble>();
            ReplaceClass<CLightManagerDouble>();
            ReplaceClass<CFlashManagerDouble>();
            ReplaceClass<CVideoManagerDouble>();
            ReplaceClass<CSpawnManagerDouble>();
            Log().clear();  // the probes' deletions
        }
        m_World.m_pPages->SetGraphicModule(&m_Graphic);
        if (a_bStart)
        {
            m_iInitialized = m_Graphic.InitializeModule(&m_Params);
            m_pRenderer = m_iInitialized == 1 ? m_Graphic.CreateRender(&m_Params) : nullptr;
        }
    }
    ~CGraphicWorld()
    {
        m_Graphic.DestroyModule();
        m_World.m_pPages->SetGraphicModule(nullptr);
        CKGraphic::SetSceneLibMemory(nullptr);
    }
    CGraphicWorld(CGraphicWorld const&) = delete;
    CGraphicWorld& operator=(CGraphicWorld const&) = delete;

    CScreen* Screen() const { return m_pRenderer ? m_pRenderer->m_pScreen : nullptr; }

    // The factory keeps the first class of an ident: a class the module
    // registers itself is forgotten in this world before its double goes in.
    template <class T>
    void ReplaceClass()
    {
        T probe;
        SKClassVector* pRow = m_World.m_Factory.GetClassVector(probe.GetClassType());
        if (pRow && probe.GetClassID() < pRow->m_u32Count)
        {
            pRow->m_pEntries[probe.GetClassID()] = SKClassEntry{};
        }
        m_World.Register<T>();
    }

    CKTestWorld m_World;
    CSceneHost m_Host;
    CKParams m_Params;
    CKGraphic m_Graphic;
    int m_iInitialized = 0;
    CRenderer* m_pRenderer = nullptr;
};

// ---- The renderer's record in a level file -------------------------------------------

// The renderer's managers a level may list, by class id (type 13), in the
// order the game data lists them: light, 2D, clone, background, spawn, video.
inline std::vector<unsigned> const& RendererManagerIds()
{
    static std::vector<unsigned> const s_Ids = {36, 16, 3, 26, 46, 39};
    return s_Ids;
}

// Names a manager of the renderer in a level file: the loader takes the
// module's own object for it (CKGraphic::FindNonRecreableInstances).
class CRendererManagerName : public IKSerializable
{
public:
    explicit CRendererManagerName(unsigned a_uId) : m_uId(a_uId) {}
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return m_uId; }
    unsigned m_uId;
};

inline IKSerializable* RendererManagerName(unsigned a_uId)
{
    static std::map<unsigned, std::unique_ptr<CRendererManagerName>> s_Names;
    std::unique_ptr<CRendererManagerName>& rName = s_Names[a_uId];
    if (!rName)
    {
        rName = std::make_unique<CRendererManagerName>(a_uId);
    }
    return rName.get();
}

// A listed manager's own level block, holding nothing: the rendable part (no
// priority parent, no light set, flags 0) and empty lists. False for a class
// that is not one of the six.
inline bool WriteTestEmptyManager(IKFile* a_pFile, unsigned a_uId)
{
    uint32_t const au32Zero[2] = {0, 0};
    uint8_t const au8Zero[3] = {0, 0, 0};
    bool const bRendable = KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, nullptr) &&
                           a_pFile->Write(au32Zero, 4) == 4;
    switch (a_uId)
    {
    case 36:  // no light set
    case 3:   // no clone
        return bRendable && a_pFile->Write(au32Zero, 4) == 4;
    case 16:  // no menu manager, main, back or text-box scene
        return bRendable && KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, nullptr) &&
               KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, nullptr);
    case 26:  // no background, no fog in either pass
        return bRendable && a_pFile->Write(au8Zero, 3) == 3;
    case 46:  // no pool, no parameters
        return bRendable && a_pFile->Write(au32Zero, 8) == 8;
    case 39:  // its videos come with the game file
        return bRendable;
    default:
        return false;
    }
}

// What the renderer reads from the graphics module's level block.
struct SRendererBlock
{
    IKSerializable* m_pRoot = nullptr;
    CColor m_Fog{0, 0, 0, 255};
    float m_fFogStart = 0.8f;
    uint32_t m_u32Flags = 0;
    std::vector<unsigned> m_Listed;  // manager class ids, in file order
};

// Root, fog colour and start, flags, then the listed managers by reference;
// the level needs their class entries (TestRendererManagerClasses).
inline bool WriteTestRendererBlock(IKFile* a_pFile, SRendererBlock const& a_Block)
{
    auto const u32Count = static_cast<uint32_t>(a_Block.m_Listed.size());
    bool bWritten = KWriteReference(a_pFile, a_Block.m_pRoot) && a_pFile->Write(&a_Block.m_Fog, 4) == 4 &&
                    a_pFile->Write(&a_Block.m_fFogStart, 4) == 4 && a_pFile->Write(&a_Block.m_u32Flags, 4) == 4 &&
                    a_pFile->Write(&u32Count, 4) == 4;
    for (unsigned uId : a_Block.m_Listed)
    {
        bWritten = bWritten && KWriteReference(a_pFile, RendererManagerName(uId));
    }
    return bWritten;
}

// One mode-0 class entry for each listed manager (once each), its object the
// existing manager, its block empty.
inline std::vector<kwn::SLevelClass> TestRendererManagerClasses(std::vector<unsigned> const& a_Listed)
{
    std::vector<kwn::SLevelClass> classes;
    std::set<unsigned> done;
    for (unsigned uId : a_Listed)
    {
        if (!done.insert(uId).second)
        {
            continue;
        }
        kwn::SLevelClass& c = classes.emplace_back(13, uId, 0);
        c.m_Level = {{RendererManagerName(uId), [uId](IKFile* a_pFile) { return WriteTestEmptyManager(a_pFile, uId); }}};
    }
    return classes;
}

// A saving interface that lists what registers with it; installed over the
// yellow pages' own for its life.
class CRegistrationLog : public CKTestSavingInterface
{
public:
    CRegistrationLog() : m_pBefore(g_pYellowPages->GetSavingInterface()) { g_pYellowPages->SetSavingInterface(this); }
    ~CRegistrationLog() override { g_pYellowPages->SetSavingInterface(m_pBefore); }
    CRegistrationLog(CRegistrationLog const&) = delete;
    CRegistrationLog& operator=(CRegistrationLog const&) = delete;
    int RegisterSerializableObject(IKSerializable* a_pObject, IKSerializable*) override
    {
        m_Registered.push_back(a_pObject);
        return 1;
    }
    IKSavingInterfaces* m_pBefore;
    std::vector<IKSerializable*> m_Registered;
};
}  // namespace kgl
