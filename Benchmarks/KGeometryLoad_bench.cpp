// Loading a level of 25k nodes each carrying a geometry (50k records) (every geometry
// cloning the first one's atomic, read from the file's "ZQB:" stream), beside
// a memcpy of the same bytes and beside the floor: the same file loaded by the
// least plain code that still does what every record asks for.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Common/Kernel/qHash.h"
#include "Benchmarks/KLevelFloor_bench.h"
#include "Common/Resource/qResourceRef.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpClump.h"

namespace
{
constexpr int c_iNodes = 25000;  // 50k records: a handle holds a class index below 32768

struct SGeometryLoadFixture
{
    kwn::CLoadingWorld m_W{nullptr};
    std::unique_ptr<CNode[]> m_pNodes{new CNode[c_iNodes]};
    std::unique_ptr<CGeometry[]> m_pGeometries{new CGeometry[c_iNodes]};
    std::vector<char> m_Bytes;
    std::string m_sPath;

    SGeometryLoadFixture()
    {
        kwn::Logging() = false;
        kwn::SLevelClass nodes(11, 3), geometries(10, 2);
        for (int i = 0; i < c_iNodes; ++i)
        {
            CGeometry* pGeometry = &m_pGeometries[i];
            nodes.m_Level.push_back({&m_pNodes[i], [pGeometry](IKFile* f) {
                                         LwMatrix m = {};
                                         m.right.x = m.up.y = m.at.z = 1.0f;
                                         m.flags = lwMATRIXTYPEORTHONORMAL;
                                         uint32_t const u32Flags = 0;
                                         uint8_t const u8Bone = 255;
                                         return f->Write(&m, sizeof m) == sizeof m && KWriteReference(f, nullptr) &&
                                                f->Write(&u32Flags, 4) == 4 && f->Write(&u8Bone, 1) == 1 &&
                                                KWriteReference(f, nullptr) && KWriteReference(f, nullptr) &&
                                                KWriteReference(f, pGeometry);
                                     }});
            kgl::SGeometryData data;
            data.m_sName = "Data\\Props\\Crate.kif";
            data.m_iAtomic = i == 0 ? 1 : 0;
            data.m_pCloneOf = i == 0 ? nullptr : &m_pGeometries[0];
            geometries.m_Level.push_back({pGeometry, [data](IKFile* f) { return kgl::WriteTestGeometry(f, data); }});
        }
        m_W.Put("LVL001\\LVL01.KWN", kwn::CLevelWriter({geometries, nodes}).Level());
        m_sPath = m_W.m_Disk.Path("LVL001/LVL01.KWN");
        std::ifstream file(m_sPath, std::ios::binary);
        m_Bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
};
SGeometryLoadFixture& GeometryLoadFixture()
{
    static SGeometryLoadFixture s_Fixture;
    return s_Fixture;
}

void BM_Level25kNodesWithGeometries(benchmark::State& a_State)
{
    CKLoadingManager& loading = GeometryLoadFixture().m_W.m_Loading;
    for (auto _ : a_State)
    {
        if (loading.ImportKLevel(1) != 1)
        {
            a_State.SkipWithError("the level does not load");
            break;
        }
        loading.UnloadKLevel();
    }
    a_State.counters["bytes"] = double(GeometryLoadFixture().m_Bytes.size());
}
BENCHMARK(BM_Level25kNodesWithGeometries)->Unit(benchmark::kMillisecond);

// ---- The floor --------------------------------------------------------------------
// The least a load of this level can do, as plain code over the file's bytes:
// the file read whole from the page cache in one read; the class table walked
// for its counts; one array per class, each object with its class's fields
// and defaults, each node with its own frame (as the node's constructor makes
// it); every block read at a cursor bounded by the block's end offset, each
// handle turned into an array slot of the kind its field allows; both names
// kept (one arena a level) and the first hashed; the first atomic read from
// its chunk and every other one cloned (the scene library's plug-in copy and
// guard words); after the blocks, each node's lists checked for loops and its
// geometries' atomics hung on its frame. The unload destroys the atomics and
// frames and frees the arrays. Nothing the level does not hold is handled
// (GUIDs, materials, light sets, mode-0 classes: the floor refuses them), and
// no host is asked or told: the benchmark's host does nothing with what it
// hears. The table and the block framing cost per level, not per record.
namespace floorload
{
using namespace levelfloor;

constexpr uint32_t c_u32GeometryIdent = CGeometry::c_uIdent;
constexpr uint32_t c_u32NodeIdent = CNode::c_uIdent;
constexpr uint32_t c_u32NoAtomic = 1u << 13;  // geometry flags: no atomic-follows byte
constexpr int c_iNameSize = 1024;

// The fields the classes define, with their defaults; what the file fills
// is read into them, the rest stays as created.
struct SGeometry
{
    SGeometry* m_pAccumulatorNext = nullptr;
    SGeometry* m_pPriorityParent = nullptr;
    float m_fSortingCoef = 0.0f;
    void* m_pLightSet = nullptr;
    uint32_t m_u32Flags = 0;
    SGeometry* m_pNext = nullptr;
    LpAtomic* m_pAtomic = nullptr;
    uint32_t m_u32Color = 0;
    void* m_pMaterial = nullptr;
    char const* m_pszName = "";
    int16_t m_i16NameLength = 0;
    char const* m_pszSecondName = "";
    int16_t m_i16SecondNameLength = 0;
    int32_t m_i32Index = -1;
    float m_afMatrix[16] = {};
    uint32_t m_u32NameId = 0;
    qCResourceRef m_ModelRef;  // the host's to fill; the benchmark's host finds none
};

struct SNode
{
    SNode() : m_pFrame(LwFrameCreate())
    {
        // A terminated default is all the name needs, not 256 written bytes.
        std::memcpy(m_szModelName, "NO_KPS", 7);
    }
    ~SNode()
    {
        if (m_pFrame)
        {
            LwFrameDestroy(m_pFrame);
        }
    }
    SNode(SNode const&) = delete;
    SNode& operator=(SNode const&) = delete;

    LwFrame* m_pFrame;
    char m_szModelName[CSGMovable::c_uModelNameSize];
    SNode* m_pParent = nullptr;
    uint32_t m_u32Flags = 0;
    uint8_t m_u8Bone = 255;
    uint16_t m_u16LastRenderFrame = 0;
    void* m_pAdditionnalData = nullptr;
    uint8_t m_u8SyncNeeded = 1;
    SNode* m_pNext = nullptr;
    SNode* m_pFirstChild = nullptr;
    SGeometry* m_pFirstGeometry = nullptr;
};

template <class T>
bool ListLoops(T* a_pHead)
{
    for (T *pSlow = a_pHead, *pFast = a_pHead; pFast && (pFast = pFast->m_pNext) != nullptr;)
    {
        pFast = pFast->m_pNext;
        pSlow = pSlow->m_pNext;
        if (pFast && pFast == pSlow)
        {
            return true;
        }
    }
    return false;
}

class CLevel
{
public:
    ~CLevel() { Unload(); }
    bool Load(char const* a_szPath);
    void Unload();
    uint32_t GeometryCount() const { return m_u32Geometries; }
    SGeometry const& Geometry(uint32_t a_u32Index) const { return m_pGeometries[a_u32Index]; }
    SNode const& Node(uint32_t a_u32Index) const { return m_pNodes[a_u32Index]; }

private:
    bool ReadGeometry(SCursor a_At, SGeometry& a_rGeometry);
    bool ReadNode(SCursor a_At, SNode& a_rNode);
    bool ReadName(SCursor& a_rAt, char const*& a_rpsz, int16_t& a_ri16Length);
    bool PostLoadNode(SNode& a_rNode);

    bool Geometry(uint32_t a_u32Handle, SGeometry*& a_rp) const
    {
        return ResolveHandle(a_u32Handle, c_u32GeometryIdent, m_pGeometries, m_u32Geometries, a_rp);
    }
    bool Node(uint32_t a_u32Handle, SNode*& a_rp) const
    {
        return ResolveHandle(a_u32Handle, c_u32NodeIdent, m_pNodes, m_u32Nodes, a_rp);
    }

    SBuffer m_File;
    char* m_pBytes = nullptr;
    size_t m_uSize = 0;
    std::vector<SClassEntry> m_Entries;
    SGeometry* m_pGeometries = nullptr;
    uint32_t m_u32Geometries = 0;
    SNode* m_pNodes = nullptr;
    uint32_t m_u32Nodes = 0;
    SBuffer m_Names;  // every name of the level, each zero-terminated
    char* m_pNameEnd = nullptr;
};

bool CLevel::ReadName(SCursor& a_rAt, char const*& a_rpsz, int16_t& a_ri16Length)
{
    int16_t i16Stored = 0;
    if (!a_rAt.Read(i16Stored))
    {
        return false;
    }
    size_t const uStored = i16Stored > 0 ? size_t(i16Stored) : 0;
    size_t const uKept = uStored < c_iNameSize ? uStored : c_iNameSize - 1;
    if (size_t(a_rAt.m_pEnd - a_rAt.m_p) < uStored)
    {
        return false;
    }
    std::memcpy(m_pNameEnd, a_rAt.m_p, uKept);
    m_pNameEnd[uKept] = '\0';
    a_rpsz = m_pNameEnd;
    a_ri16Length = int16_t(uStored);
    m_pNameEnd += uKept + 1;
    a_rAt.m_p += uStored;
    return true;
}

bool CLevel::ReadGeometry(SCursor a_At, SGeometry& a_rGeometry)
{
    uint32_t u32Priority, u32LightSet, u32Next, u32Material;
    if (!a_At.Read(u32Priority) || !a_At.Read(u32LightSet) || !a_At.Read(a_rGeometry.m_u32Flags) ||
        !a_At.Read(u32Next) || !a_At.Read(u32Material) || !a_At.Read(a_rGeometry.m_u32Color) ||
        !Geometry(u32Priority, a_rGeometry.m_pPriorityParent) || u32LightSet != c_u32NullHandle ||
        !Geometry(u32Next, a_rGeometry.m_pNext) || u32Material != c_u32NullHandle ||
        !ReadName(a_At, a_rGeometry.m_pszName, a_rGeometry.m_i16NameLength) ||
        !ReadName(a_At, a_rGeometry.m_pszSecondName, a_rGeometry.m_i16SecondNameLength) ||
        !a_At.Read(a_rGeometry.m_i32Index) || !a_At.Read(a_rGeometry.m_afMatrix))
    {
        return false;
    }
    a_rGeometry.m_u32NameId = qCHashId::BuildId(qCTStr<char>(a_rGeometry.m_pszName), qCHashId::c_uLowerCase);
    uint8_t u8Follows = 0;
    if ((a_rGeometry.m_u32Flags & c_u32NoAtomic) || !a_At.Read(u8Follows))
    {
        return (a_rGeometry.m_u32Flags & c_u32NoAtomic) != 0;
    }
    if (u8Follows)
    {
        LwMemory memory = {reinterpret_cast<LwUInt8*>(const_cast<char*>(a_At.m_p)), LwUInt32(a_At.m_pEnd - a_At.m_p)};
        LwStream* pStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &memory);
        if (!pStream)
        {
            return false;
        }
        if (LwStreamFindChunk(pStream, lpID_ATOMIC, nullptr, nullptr))
        {
            a_rGeometry.m_pAtomic = LpAtomicStreamRead(pStream);
        }
        LwStreamClose(pStream, &memory);
        return a_rGeometry.m_pAtomic != nullptr;
    }
    uint32_t u32Source = 0;
    SGeometry* pSource = nullptr;
    if (!a_At.Read(u32Source) || !Geometry(u32Source, pSource))
    {
        return false;
    }
    if (pSource && pSource != &a_rGeometry && pSource->m_pAtomic)
    {
        a_rGeometry.m_pAtomic = LpAtomicClone(pSource->m_pAtomic);
        return a_rGeometry.m_pAtomic != nullptr;
    }
    return true;
}

bool CLevel::ReadNode(SCursor a_At, SNode& a_rNode)
{
    uint32_t u32Parent, u32Next, u32FirstChild, u32FirstGeometry;
    if (!a_rNode.m_pFrame || !a_At.Read(&a_rNode.m_pFrame->localMatrix, sizeof(LwMatrix)))
    {
        return false;
    }
    a_rNode.m_pFrame->object.internalFlags |= frameSubtreeWorldDirty;
    return a_At.Read(u32Parent) && a_At.Read(a_rNode.m_u32Flags) && a_At.Read(a_rNode.m_u8Bone) &&
           a_At.Read(u32Next) && a_At.Read(u32FirstChild) && a_At.Read(u32FirstGeometry) &&
           Node(u32Parent, a_rNode.m_pParent) && Node(u32Next, a_rNode.m_pNext) &&
           Node(u32FirstChild, a_rNode.m_pFirstChild) && Geometry(u32FirstGeometry, a_rNode.m_pFirstGeometry);
}

bool CLevel::PostLoadNode(SNode& a_rNode)
{
    if (ListLoops(a_rNode.m_pFirstGeometry) || ListLoops(a_rNode.m_pFirstChild))
    {
        return false;
    }
    for (SNode* pChild = a_rNode.m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        if (pChild->m_pParent != &a_rNode)
        {
            return false;
        }
    }
    if (a_rNode.m_pParent)
    {
        uint32_t u32Depth = 0;
        for (SNode const* pUp = a_rNode.m_pParent; pUp; pUp = pUp->m_pParent)
        {
            if (++u32Depth > CSGLeaf::c_u32MaxDepth)
            {
                return false;
            }
        }
        if (a_rNode.m_u8Bone == 255 && !LwFrameAddChildNoUpdate(a_rNode.m_pParent->m_pFrame, a_rNode.m_pFrame))
        {
            return false;
        }
    }
    for (SGeometry* pGeometry = a_rNode.m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        if (pGeometry->m_pAtomic)
        {
            LpAtomicSetFrame(pGeometry->m_pAtomic, a_rNode.m_pFrame);
            pGeometry->m_pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
        }
    }
    if (a_rNode.m_pFirstGeometry)
    {
        LwV3d& vPosition = a_rNode.m_pFrame->localMatrix.pos;
        for (float* pf : {&vPosition.x, &vPosition.y, &vPosition.z})
        {
            *pf = std::isfinite(*pf) ? *pf : 0.0f;
        }
    }
    return true;
}

bool CLevel::Load(char const* a_szPath)
{
    Unload();
    if (!ReadWholeFile(a_szPath, m_File, m_pBytes, m_uSize))
    {
        return false;
    }
    SCursor at = {m_pBytes, m_pBytes + m_uSize};
    if (!ReadClassTable(at, m_Entries,
                        [](uint32_t a_u32Ident) { return a_u32Ident == c_u32GeometryIdent || a_u32Ident == c_u32NodeIdent; }))
    {
        return false;
    }
    for (SClassEntry const& entry : m_Entries)
    {
        if (entry.m_u32Ident == c_u32GeometryIdent)
        {
            m_pGeometries = new SGeometry[entry.m_u32Create];
            m_u32Geometries = entry.m_u32Create;
        }
        else
        {
            m_pNodes = new SNode[entry.m_u32Create];
            m_u32Nodes = entry.m_u32Create;
        }
    }
    // A name takes at most its stored bytes and a terminator.
    m_pNameEnd = m_Names.Get(m_uSize + 2 * size_t(m_u32Geometries));
    auto ReadRecord = [this](SClassEntry const& a_Entry, uint32_t a_u32Index, SCursor& a_rRecord) {
        return a_Entry.m_u32Ident == c_u32GeometryIdent ? ReadGeometry(a_rRecord, m_pGeometries[a_u32Index])
                                                        : ReadNode(a_rRecord, m_pNodes[a_u32Index]);
    };
    if (!ReadClassBlocks(at, m_pBytes, m_uSize, m_Entries, ReadRecord))
    {
        return false;
    }
    for (uint32_t i = 0; i < m_u32Nodes; ++i)
    {
        if (!PostLoadNode(m_pNodes[i]))
        {
            return false;
        }
    }
    return true;
}

void CLevel::Unload()
{
    for (uint32_t i = 0; i < m_u32Geometries; ++i)
    {
        if (m_pGeometries[i].m_pAtomic)
        {
            LpAtomicDestroy(m_pGeometries[i].m_pAtomic);
        }
    }
    delete[] m_pGeometries;
    delete[] m_pNodes;
    m_pGeometries = nullptr;
    m_pNodes = nullptr;
    m_u32Geometries = m_u32Nodes = 0;
    m_pBytes = m_pNameEnd = nullptr;
    m_uSize = 0;
}
}  // namespace floorload

void BM_Floor_Level25kNodesWithGeometries(benchmark::State& a_State)
{
    SGeometryLoadFixture& fixture = GeometryLoadFixture();
    floorload::CLevel level;
    for (auto _ : a_State)
    {
        if (!level.Load(fixture.m_sPath.c_str()))
        {
            a_State.SkipWithError("the floor does not load the level");
            break;
        }
        level.Unload();
    }
    // The floor built what the loader builds: every geometry cloned, hung on
    // its node's frame, with its name's id.
    bool bSame = level.Load(fixture.m_sPath.c_str()) && level.GeometryCount() == c_iNodes;
    uint32_t const u32NameId = qCHashId::BuildId(qCTStr<char>("Data\\Props\\Crate.kif"), qCHashId::c_uLowerCase);
    for (int i = 0; bSame && i < c_iNodes; ++i)
    {
        floorload::SGeometry const& rGeometry = level.Geometry(uint32_t(i));
        bSame = rGeometry.m_pAtomic && LpAtomicGetFrame(rGeometry.m_pAtomic) == level.Node(uint32_t(i)).m_pFrame &&
                rGeometry.m_u32NameId == u32NameId;
    }
    if (!bSame)
    {
        a_State.SkipWithError("the floor's level differs from the loader's");
    }
}
BENCHMARK(BM_Floor_Level25kNodesWithGeometries)->Unit(benchmark::kMillisecond);

void BM_Memcpy_Level25kNodesWithGeometries(benchmark::State& a_State)
{
    std::vector<char> const& bytes = GeometryLoadFixture().m_Bytes;
    std::vector<char> copy(bytes.size());
    for (auto _ : a_State)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy_Level25kNodesWithGeometries)->Unit(benchmark::kMillisecond);
}  // namespace
