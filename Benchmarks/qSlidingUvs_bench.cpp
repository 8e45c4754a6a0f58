// Sliding texture coordinates: 10,000 registered geometry components with a
// speed, moved by their schedule step, beside the floor (a plain loop over
// the same components doing the work each needs: the 3D object, speed and
// parameter tests, then the enabled mark and the value through the held
// parameter) and a plain loop writing 10,000 qCVec2. A frame must allocate
// nothing: the "allocs" counter shows what one frame allocated.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"

namespace
{
// An owner embedding its component, as the mesh objects do.
class qCBenchSlidingGo : public qCGameObject
{
    qDECLARE_CLASS(qCBenchSlidingGo, qCGameObject, 921593)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // The component is a member and not a separate allocation, so it has to be joined to the
    // object by hand here.
    qCBenchSlidingGo() { AddExistingComponent(m_oGeometry, "Geometry"_qs); }
    // The destructor body runs before members and base are destroyed, so the component leaves the
    // object while both are still whole.
    ~qCBenchSlidingGo() override { RemoveComponent(m_oGeometry); }
    qCGoCptGeometry m_oGeometry;
};
} // namespace

qIMPLEMENT_CLASS(qCBenchSlidingGo);

namespace
{
constexpr unsigned int c_uComponents = 10000;
using tSlidingStep = qCTArrayScheduleStep<qCGoCptGeometry, &qCGoCptGeometry::_UpdateSlidingUvs>;

// A scene of 10,000 moving components on one box geometry written into a
// temporary resource tree.
struct qSBenchSlidingRig
{
    // The order matters: the geometry and settings files must be on disk before ScanArchives, the
    // cooked copy must exist before components ask for the geometry, and the step is looked up
    // only after the level has joined the scene.
    qSBenchSlidingRig()
    {
        // The process id keeps two runs at the same time from writing to, or deleting, each
        // other's tree.
        m_oRoot = std::filesystem::temp_directory_path() / ("qSlidingUvs_bench." + std::to_string(getpid()));
        std::filesystem::create_directories(m_oRoot / "Models");
        qCGeometry oGeometry;
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer->GrabSingle()->AddBox(qCVec3(0, 0, 0), qCVec3(1, 1, 1), qCColor(1, 1, 1, 1), false);
        // Follows AddBox, so that the bounds are computed from the box's vertices and are right
        // when the geometry is saved.
        pMesh->m_pMeshBuffer->RecomputeBBox();
        oGeometry._AddMesh(pMesh);
        qISerializable::SaveContentToFile(oGeometry, (m_oRoot / "Models" / "Box.qgeo").string().c_str(), true);
        oGeometry.Unload();
        std::ofstream(m_oRoot / "EngineSettings.ini") << "[Debug]\nUseRscCache=0\n";
        g_oArchiveManager.Init(qCTStr<char>(m_oRoot.string().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oRoot / "EngineSettings.ini").string().c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        // The components load with the default request, which reads cooked
        // data: the source goes where the editor platform's cooked data lies.
        qCResourceRef const oRef("Models"_qs, "Box.qgeo"_qs, qCTRegisterClass<qCGeometry>::MetaClass(), false);
        // Without an entry for the box no cooked copy is made, and the constructor carries on
        // without reporting it.
        if (qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef))
        {
            qCConfigFileSet oSet;
            qCResourceCookingInfo::ConfigureConfigFileSet(pEntry->m_sSourcePath, oSet, &qCCookingPlatform::PfmEditor);
            qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension,
                                              "_Cooking"_qs, &oSet, &qCCookingPlatform::PfmEditor);
            // The cooked file is a plain copy of the source under the cooked name, made only when
            // the folder call succeeds. A file left at that path is overwritten instead of raising
            // an error.
            if (qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath))
                std::filesystem::copy_file(pEntry->m_sSourcePath.m_sz, oInfo.m_sCookedFilePath.m_sz,
                                           std::filesystem::copy_options::overwrite_existing);
        }
        for (unsigned int u = 0; u < c_uComponents; ++u)
        {
            // The rig hands each object to the level and keeps only a pointer to its component, so
            // m_vpComponents is valid just as long as those objects are.
            qCBenchSlidingGo* const p = qCTRegisterClass<qCBenchSlidingGo>::MetaClass()->CreateObjectPtrT<qCBenchSlidingGo>();
            p->m_oGeometry.m_rrGeometry.Set("Models"_qs, "Box.qgeo"_qs);
            // U speeds run from 0.5 to 0.5 + 0.0001 * 9999 = 1.4999 and V is -0.25 throughout. No
            // speed is zero, so the speed test in the floor loop never skips a component.
            p->m_oGeometry.m_vSlidingUvSpeed = qCVec2(0.5f + 0.0001f * float(u), -0.25f);
            m_oLevel.AddGameObject(*p);
            m_vpComponents.push_back(&p->m_oGeometry);
        }
        m_oScene.AddLevel(m_oLevel, true);
        // Gives null when no step is found or when it has another type; BM_SlidingUvs_Step checks
        // for that before using it.
        m_pStep = dynamic_cast<tSlidingStep*>(m_oScene.GrabScheduler().FindSingleStepByPriorityAndId(
            qCGoCptGeometry::c_iSlidingUvPriority, qCGoCptGeometry::c_uSlidingUvStepId));
    }

    ~qSBenchSlidingRig()
    {
        // The error_code form reports a failed removal through oError. The throwing form could end
        // the program here, since an exception may not leave a destructor.
        std::error_code oError;
        std::filesystem::remove_all(m_oRoot, oError);
    }

    std::filesystem::path m_oRoot;
    // Members are destroyed in reverse order, so the level goes before the scene it was added to.
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    std::vector<qCGoCptGeometry*> m_vpComponents;
    tSlidingStep* m_pStep = nullptr;
};

// The rig is built on the first call and then shared by the step and floor benchmarks, so both
// work on the same 10,000 components and the setup is paid once, outside the timed loops.
qSBenchSlidingRig& BenchSlidingRig()
{
    // The registrations first: the rig's scene and level make objects by class.
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    static qSBenchSlidingRig s_o;
    return s_o;
}

// One frame runs before the allocation count is read, so buffers made on first use are left out.
// The counter is the growth divided by the frames: 3 allocations over 1,000 frames show as 0.003,
// so a value above zero can also mean a rare allocation. With no frames run, the divisor is 1.
template <class F>
void BenchSlidingFrames(benchmark::State& a_rState, F a_fnFrame)
{
    qSTime t;
    t.m_fDelta = 0.016f;
    a_fnFrame(t);
    long const lBefore = g_lCountedAllocations.load();
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        t.Increment(0.016f);
        a_fnFrame(t);
        ++lFrames;
    }
    a_rState.counters["allocs"] = double(g_lCountedAllocations.load() - lBefore) / double(lFrames ? lFrames : 1);
}

void BM_SlidingUvs_Step(benchmark::State& a_rState)
{
    qSBenchSlidingRig& r = BenchSlidingRig();
    // With a missing step or too few objects the run would time less work and look fast, so it
    // ends with an error instead.
    if (!r.m_pStep || r.m_pStep->m_vObjects.GetLength() != c_uComponents)
    {
        a_rState.SkipWithError("the components did not join the step");
        return;
    }
    BenchSlidingFrames(a_rState, [&](qSTime const& t) {
        // Calls the step directly, which leaves the scheduler's own pass out of the figure.
        r.m_pStep->StepRun(t);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_SlidingUvs_Step)->Unit(benchmark::kMicrosecond);

// Walks the rig's own pointer list instead of the step's object list, with the work written out in
// the loop.
void BM_SlidingUvs_Floor(benchmark::State& a_rState)
{
    qSBenchSlidingRig& r = BenchSlidingRig();
    std::vector<qCGoCptGeometry*> const& vp = r.m_vpComponents;
    BenchSlidingFrames(a_rState, [&](qSTime const& t) {
        for (qCGoCptGeometry* p : vp)
        {
            qCVec2 const& v = p->m_vSlidingUvSpeed;
            qCVec2ShaderParam* const pParam = p->GetSlidingUvParam();
            if (!p->GetGraphic3dObject() || (v.m_fX == 0.0f && v.m_fY == 0.0f) || !pParam)
                continue;
            pParam->m_bModified = true;
            // The value is speed times total time, not a sum of deltas: 0.5 at 2 seconds gives
            // 1.0. It does not depend on the frames before it, and rounding errors do not pile up.
            pParam->m_tValue = qCVec2(v.m_fX * t.m_fTime, v.m_fY * t.m_fTime);
        }
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_SlidingUvs_Floor)->Unit(benchmark::kMicrosecond);

// Works on two contiguous arrays with no components, tests or marks. Both are allocated before
// BenchSlidingFrames starts counting, so they do not show in "allocs".
void BM_SlidingUvs_PlainVec2(benchmark::State& a_rState)
{
    std::vector<qCVec2> vSpeeds(c_uComponents, qCVec2(0.5f, -0.25f));
    std::vector<qCVec2> vValues(c_uComponents);
    BenchSlidingFrames(a_rState, [&](qSTime const& t) {
        for (unsigned int u = 0; u < c_uComponents; ++u)
            vValues[u] = qCVec2(vSpeeds[u].m_fX * t.m_fTime, vSpeeds[u].m_fY * t.m_fTime);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_SlidingUvs_PlainVec2)->Unit(benchmark::kMicrosecond);
} // namespace
