// Loading a level of 25k nodes each carrying a geometry (50k records) (every geometry
// cloning the first one's atomic, read from the file's "ZQB:" stream), beside
// a memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace
{
constexpr int c_iNodes = 25000;  // 50k records: a handle holds a class index below 32768

struct SGeometryLoadFixture
{
    kwn::CLoadingWorld m_W{nullptr};
    std::unique_ptr<CNode[]> m_pNodes{new CNode[c_iNodes]};
    std::unique_ptr<CGeometry[]> m_pGeometries{new CGeometry[c_iNodes]};
    std::vector<char> m_Bytes;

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
        std::ifstream file(m_W.m_Disk.Path("LVL001/LVL01.KWN"), std::ios::binary);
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
