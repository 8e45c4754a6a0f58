// A save and a load of the largest profile the game makes (10 stages of 200
// game modules, 50 diamond helmets and 50 spawn points each, the three
// purchase arrays full, 17 enemy kinds) through the saves manager, beside
// test objects of the same shape (10 stage objects of 200 module objects
// with the same field types and arrays, 17 enemy records) through the same
// binary object file and save helper. The save is what a request does at
// once, the serialization into the save object's memory (the file is
// written later, the same bytes for both: qSavesManager_bench times it); the
// load reads the file into a copy and copies it over. Beside them, a flat
// record of the same values and size in one object, which skips the
// object-file walk the serializer prescribes (per object its class block,
// per field its serializer call): a floor to read, not a peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "Common/Game/qSavesManager.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "bridge/qZ4ProfileSave_fuzz.h"

namespace
{
constexpr unsigned int c_uStages = 10;
constexpr unsigned int c_uModules = 200;
constexpr unsigned int c_uEnemyKinds = 17;

// Serializes a vector that owns its objects. Saving goes straight to the vector's serializer;
// loading first destroys the present objects, so loading over a filled profile neither leaks nor
// appends.
template <class T>
bool BenchSerializeOwned(qISerializer& a_roSerializer, qCTVector<T*>& a_rvp, char const* a_szName)
{
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<T*>>::Serialize(a_roSerializer, a_rvp, a_szName);
    for (T* p : a_rvp)
        qISerializer::_DestroyObject(p);
    // Emptied before the load, so that if the load fails the vector holds no pointers to destroyed
    // objects for BenchDestroyAll to destroy again.
    a_rvp.Clear();
    return qTLoadOwnedVector(a_roSerializer, a_rvp);
}

// The counterpart for destructors. Objects go through the serializer's own destroy call, as in
// loading, because they are created through their meta class and not with a plain new.
template <class T>
void BenchDestroyAll(qCTVector<T*>& a_rvp)
{
    for (T* p : a_rvp)
        qISerializer::_DestroyObject(p);
    a_rvp.Clear();
}

// ---- The test objects: the profile's shape, nothing of its rules ----

class qCBenchModule : public qISerializable
{
    // The ids of the six test classes run from 921410 to 921415 and must stay distinct, since
    // GetClassId returns them to tell the classes apart.
    qDECLARE_CLASS(qCBenchModule, qISerializable, 921410)
public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& s) override
    {
        // The calls are chained with &&, so the base comes first, the fields follow in written
        // order, and the first failure ends the chain. Saving and loading share this one path,
        // which keeps their order the same.
        return qISerializable::Serialize(s) && s.Serialize(m_sName, "ShortName") && s.Serialize(m_bState, "State")
            && s.Serialize(m_bCount, "CountForProgress");
    }
    qCTString<char> m_sName;
    bool m_bState = false;
    bool m_bCount = false;
};

class qCBenchSpawn : public qCBenchModule
{
    qDECLARE_CLASS(qCBenchSpawn, qCBenchModule, 921411)
public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // The base fields come first and the one added flag last, so a spawn point is a module with
    // one more value.
    bool Serialize(qISerializer& s) override { return qCBenchModule::Serialize(s) && s.Serialize(m_bUnlock, "IsUnlock"); }
    bool m_bUnlock = true;
};

class qCBenchStage : public qISerializable
{
    qDECLARE_CLASS(qCBenchStage, qISerializable, 921412)
public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // A stage owns the objects in its three lists. This covers both those made by BenchCopyShape
    // and those made by a load.
    ~qCBenchStage() override
    {
        BenchDestroyAll(m_vpModules);
        BenchDestroyAll(m_vpHelmets);
        BenchDestroyAll(m_vpSpawns);
    }
    bool Serialize(qISerializer& s) override
    {
        // Helmets are plain modules kept in a list of their own; only spawn points have a class
        // that adds a field.
        return qISerializable::Serialize(s) && s.Serialize(m_sName, "Name") && s.Serialize(m_bState, "State")
            && BenchSerializeOwned(s, m_vpModules, "GameModules") && BenchSerializeOwned(s, m_vpHelmets, "DiamondHelmets")
            && BenchSerializeOwned(s, m_vpSpawns, "SpawnPoints");
    }
    qCTString<char> m_sName;
    bool m_bState = false;
    qCTVector<qCBenchModule*> m_vpModules;
    qCTVector<qCBenchModule*> m_vpHelmets;
    qCTVector<qCBenchSpawn*> m_vpSpawns;
};

class qCBenchProgress : public qISerializable
{
    qDECLARE_CLASS(qCBenchProgress, qISerializable, 921413)
public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& s) override
    {
        if (!qISerializable::Serialize(s) || !s.Serialize(m_uFury, ""))
            return false;
        // The counters are written one by one as single fields, each with its own serializer call,
        // not as one array.
        for (uint32_t& ru : m_auCounters)
            if (!s.Serialize(ru, ""))
                return false;
        return qSTSerialize<qCTVector<qCTString<char>>>::Serialize(s, m_vsKinds, "");
    }
    uint32_t m_uFury = 0;
    // BenchCopyShape copies the profile's counters in here with std::copy, which checks no bounds,
    // so this array must be at least as long as the source.
    uint32_t m_auCounters[9] = {};
    qCTVector<qCTString<char>> m_vsKinds;
};

class qCBenchProfile : public qISerializable
{
    qDECLARE_CLASS(qCBenchProfile, qISerializable, 921414)
public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // Only the stages are destroyed. m_pCurrent points at a spawn point that one of them owns, so
    // destroying it too would free it twice.
    ~qCBenchProfile() override { BenchDestroyAll(m_vpStages); }
    bool Serialize(qISerializer& s) override
    {
        if (!qISerializable::Serialize(s) || !s.Serialize(m_uHealth, "Health") || !s.Serialize(m_uShield, "Shield")
            || !s.Serialize(m_uHelmets, "Helmets"))
            return false;
        // Loading destroys the old stages, and with them the spawn point this refers to, so the
        // pointer is dropped first. It then stays null if the load fails before it is read.
        if (!s.IsSaving())
            m_pCurrent = nullptr;
        // The stages come before the pointer, so the spawn point it refers to is already part of
        // the data when the pointer is handled.
        if (!BenchSerializeOwned(s, m_vpStages, "GameStages") || !s.Serialize(m_pCurrent, "CurrentSpawnPoint"))
            return false;
        // The array lengths are part of the serializer's type and must match the members below:
        // 13, 8 and 23.
        return qSTSerialize<bool[13]>::Serialize(s, m_abTechnic, "TechnicItems")
            && qSTSerialize<bool[8]>::Serialize(s, m_abUpgrade, "UpgradeItems")
            && qSTSerialize<bool[23]>::Serialize(s, m_abFigurine, "FigurineItems")
            && qSTSerialize<qCTVector<bool>>::Serialize(s, m_vbPostCards, "PostCards")
            && s.Serialize(m_oProgress, "AchievementProgress") && s.Serialize(m_bNewModel, "HeroesUseNewModel")
            && s.Serialize(m_bAllUnlocked, "AllSpawnPointsUnlocked");
    }
    uint32_t m_uHealth = 0;
    uint32_t m_uShield = 0;
    uint32_t m_uHelmets = 0;
    qCTVector<qCBenchStage*> m_vpStages;
    // Refers to a spawn point inside m_vpStages without owning it; null when none is current.
    qCBenchSpawn* m_pCurrent = nullptr;
    bool m_abTechnic[13] = {};
    bool m_abUpgrade[8] = {};
    bool m_abFigurine[23] = {};
    qCTVector<bool> m_vbPostCards;
    qCBenchProgress m_oProgress;
    bool m_bNewModel = false;
    bool m_bAllUnlocked = false;
};

// The same values in one object: no object per stage or module.
class qCBenchFlatProfile : public qISerializable
{
    qDECLARE_CLASS(qCBenchFlatProfile, qISerializable, 921415)
public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& s) override
    {
        // Three vectors hold everything, so the walk makes three vector calls however many stages
        // and modules there are.
        return qISerializable::Serialize(s) && qSTSerialize<qCTVector<uint32_t>>::Serialize(s, m_vuWords, "Words")
            && qSTSerialize<qCTVector<qCTString<char>>>::Serialize(s, m_vsNames, "Names")
            && qSTSerialize<qCTVector<bool>>::Serialize(s, m_vbFlags, "Flags");
    }
    qCTVector<uint32_t> m_vuWords;
    qCTVector<qCTString<char>> m_vsNames;
    qCTVector<bool> m_vbFlags;
};
} // namespace
// The unnamed namespace is closed for these macros and reopened after them; its classes can still
// be named here, as they belong to the same translation unit.
qIMPLEMENT_CLASS(qCBenchModule);
qIMPLEMENT_CLASS(qCBenchSpawn);
qIMPLEMENT_CLASS(qCBenchStage);
qIMPLEMENT_CLASS(qCBenchProgress);
qIMPLEMENT_CLASS(qCBenchProfile);
qIMPLEMENT_CLASS(qCBenchFlatProfile);

namespace
{
// The test objects copied from the profile, value by value.
void BenchCopyShape(qCZ4Profile const& a_ro, qCBenchProfile& a_roOut)
{
    a_roOut.m_uHealth = a_ro.m_uHealth;
    a_roOut.m_uShield = a_ro.m_uShield;
    a_roOut.m_uHelmets = a_ro.m_uHelmets;
    // Works on the module base of both sides, so spawn points go through it as well and only their
    // extra flag is copied apart.
    auto const Copy = [](qCZ4Module const& a_roFrom, qCBenchModule& a_roTo) {
        a_roTo.m_sName = a_roFrom.m_sShortName;
        a_roTo.m_bState = a_roFrom.m_bState;
        a_roTo.m_bCount = a_roFrom.m_bCountForProgress;
    };
    for (qCZ4GameStage const* pStage : a_ro.m_vpGameStages)
    {
        // Created through the meta class, to fit the serializer's destroy call that
        // BenchDestroyAll and BenchSerializeOwned use.
        qCBenchStage* const p = qCTRegisterClass<qCBenchStage>::ms_pMetaClass->CreateObjectPtrT<qCBenchStage>();
        p->m_sName = pStage->m_sName;
        p->m_bState = pStage->m_bState;
        auto const CopyAll = [&Copy](qCTVector<qCZ4Module*> const& a_rvpFrom, qCTVector<qCBenchModule*>& a_rvpTo) {
            for (qCZ4Module const* pModule : a_rvpFrom)
            {
                qCBenchModule* const pTo = qCTRegisterClass<qCBenchModule>::ms_pMetaClass->CreateObjectPtrT<qCBenchModule>();
                Copy(*pModule, *pTo);
                a_rvpTo.AddParam(pTo);
            }
        };
        CopyAll(pStage->m_vpGameModules, p->m_vpModules);
        CopyAll(pStage->m_vpDiamondHelmets, p->m_vpHelmets);
        for (qCZ4ModuleSpawnpoint const* pSpawn : pStage->m_vpSpawnPoints)
        {
            qCBenchSpawn* const pTo = qCTRegisterClass<qCBenchSpawn>::ms_pMetaClass->CreateObjectPtrT<qCBenchSpawn>();
            Copy(*pSpawn, *pTo);
            pTo->m_bUnlock = pSpawn->m_bIsUnlock;
            p->m_vpSpawns.AddParam(pTo);
            // The current spawn point is found by address and translated to its copy. Keeping the
            // source's pointer would tie the test profile to objects it does not own; with no
            // match the pointer stays null.
            if (pSpawn == a_ro.m_pCurrentSpawnPoint)
                a_roOut.m_pCurrent = pTo;
        }
        a_roOut.m_vpStages.AddParam(p);
    }
    // std::copy takes its length from the source array, so each target must be at least as long.
    std::copy(std::begin(a_ro.m_abTechnicItems), std::end(a_ro.m_abTechnicItems), a_roOut.m_abTechnic);
    std::copy(std::begin(a_ro.m_abUpgradeItems), std::end(a_ro.m_abUpgradeItems), a_roOut.m_abUpgrade);
    std::copy(std::begin(a_ro.m_abFigurineItems), std::end(a_ro.m_abFigurineItems), a_roOut.m_abFigurine);
    a_roOut.m_vbPostCards = a_ro.m_vbPostCards;
    a_roOut.m_oProgress.m_uFury = a_ro.m_oAchievementProgress.m_uNumberOfSoldierBeatWithFury;
    std::copy(std::begin(a_ro.m_oAchievementProgress.m_auCurrentProgression),
              std::end(a_ro.m_oAchievementProgress.m_auCurrentProgression), a_roOut.m_oProgress.m_auCounters);
    a_roOut.m_oProgress.m_vsKinds = a_ro.m_oAchievementProgress.m_vsBeatenEnemyKinds;
    a_roOut.m_bNewModel = a_ro.m_bHeroesUseNewModel;
    a_roOut.m_bAllUnlocked = a_ro.m_bAllSpawnPointsUnlocked;
}

// Appends the profile's values to three lists by type, stage after stage. A stage with 200
// modules, 50 helmets and 50 spawn points adds 301 names and 651 flags: one for the stage, two for
// each of the 300 modules and one more for each spawn point.
void BenchFlatten(qCZ4Profile const& a_ro, qCBenchFlatProfile& a_roOut)
{
    qCTVector<uint32_t>& rvu = a_roOut.m_vuWords;
    for (uint32_t u : {a_ro.m_uHealth, a_ro.m_uShield, a_ro.m_uHelmets, a_ro.m_oAchievementProgress.m_uNumberOfSoldierBeatWithFury})
        rvu.AddParam(u);
    for (uint32_t u : a_ro.m_oAchievementProgress.m_auCurrentProgression)
        rvu.AddParam(u);
    for (qCTString<char> const& rs : a_ro.m_oAchievementProgress.m_vsBeatenEnemyKinds)
        a_roOut.m_vsNames.AddParam(rs);
    auto const Flags = [&](qCZ4Module const& a_roModule) {
        a_roOut.m_vsNames.AddParam(a_roModule.m_sShortName);
        a_roOut.m_vbFlags.AddParam(a_roModule.m_bState);
        a_roOut.m_vbFlags.AddParam(a_roModule.m_bCountForProgress);
    };
    for (qCZ4GameStage const* pStage : a_ro.m_vpGameStages)
    {
        a_roOut.m_vsNames.AddParam(pStage->m_sName);
        a_roOut.m_vbFlags.AddParam(pStage->m_bState);
        for (qCZ4Module const* p : pStage->m_vpGameModules)
            Flags(*p);
        for (qCZ4Module const* p : pStage->m_vpDiamondHelmets)
            Flags(*p);
        for (qCZ4ModuleSpawnpoint const* p : pStage->m_vpSpawnPoints)
        {
            Flags(*p);
            a_roOut.m_vbFlags.AddParam(p->m_bIsUnlock);
        }
        // The number of game modules is the one count kept per stage. Nothing here turns the lists
        // back into a profile; they are only saved and loaded as they are.
        rvu.AddParam(pStage->m_vpGameModules.GetLength());
    }
    for (bool b : a_ro.m_abTechnicItems)
        a_roOut.m_vbFlags.AddParam(b);
    for (bool b : a_ro.m_abUpgradeItems)
        a_roOut.m_vbFlags.AddParam(b);
    for (bool b : a_ro.m_abFigurineItems)
        a_roOut.m_vbFlags.AddParam(b);
    for (bool b : a_ro.m_vbPostCards)
        a_roOut.m_vbFlags.AddParam(b);
}

// The slots are declared after the objects they are given, so they are destroyed first and never
// outlive what they refer to.
struct SProfileBench
{
    std::string m_sRoot;
    qCZ4Profile m_oProfile;
    qCBenchProfile m_oShape;
    qCBenchFlatProfile m_oFlat;
    qCSaveHelper m_oProfileSlot;
    qCSaveHelper m_oShapeSlot;
    qCSaveHelper m_oFlatSlot;

    SProfileBench()
    {
        // The start-up functions are sorted before they are invoked, and both steps come before
        // the saves manager and the meta classes are used in this constructor.
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true);
        m_sRoot = qZ4SaveFileMakeRoot("qz4profilebench");
        // Without a folder there is nothing to write to or load from, so the program ends here
        // instead of reporting times for failed loads.
        if (m_sRoot.empty())
            std::abort();
        g_oSavesMgr.Initialize(qCTStr<char>(m_sRoot.c_str()));
        qZ4SaveFileFillProfile(m_oProfile, 1, c_uStages, c_uModules);
        for (unsigned int u = 0; u < qSZ4TechniqueItems::Count; ++u)
            m_oProfile.m_abTechnicItems[u] = true;
        for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
            m_oProfile.m_abUpgradeItems[u] = true;
        for (unsigned int u = 0; u < qSZ4FigurineItems::Count; ++u)
            m_oProfile.m_abFigurineItems[u] = true;
        qCTVector<qCTString<char>>& rvsKinds = m_oProfile.m_oAchievementProgress.m_vsBeatenEnemyKinds;
        // Whatever kinds the fill put in are removed, so the list holds exactly the c_uEnemyKinds
        // names made below.
        rvsKinds.Clear();
        for (unsigned int u = 0; u < c_uEnemyKinds; ++u)
            rvsKinds.AddParam(qCTString<char>(("enemy_kind_" + std::to_string(u)).c_str()));
        // Both copies are taken after the profile is complete; a value changed later would be
        // missing from them and the comparison would no longer be between equal contents.
        BenchCopyShape(m_oProfile, m_oShape);
        BenchFlatten(m_oProfile, m_oFlat);
        m_oProfileSlot.Initialize(&m_oProfile, "Profile"_qs, ""_qs);
        m_oShapeSlot.Initialize(&m_oShape, "Shape"_qs, ""_qs);
        m_oFlatSlot.Initialize(&m_oFlat, "Flat"_qs, ""_qs);
        for (qCSaveHelper* p : {&m_oProfileSlot, &m_oShapeSlot, &m_oFlatSlot})
            g_oSavesMgr.StartSaving(*p, 0.0f);              // the files the loads read
        // The allocator settles its thresholds on the first large blocks it
        // frees: warmed here, so whichever runs first pays nothing extra.
        for (unsigned int u = 0; u < 3; ++u)
            for (qCSaveHelper* p : {&m_oProfileSlot, &m_oShapeSlot, &m_oFlatSlot})
            {
                // A save and a load of each slot, three rounds over, in the same way the
                // benchmarks use them. The loads bring back values just saved, so the objects keep
                // their content.
                g_oSavesMgr.StartSaving(*p, 60.0f);
                g_oSavesMgr.StartLoading(*p);
            }
    }
    ~SProfileBench()
    {
        // The manager is stopped before the folder is removed and before the slots are destroyed
        // as members.
        g_oSavesMgr.Terminate();
        std::error_code oError;
        // With an error code the removal cannot throw out of the destructor; a failure just leaves
        // the folder behind.
        std::filesystem::remove_all(m_sRoot, oError);
    }
};

SProfileBench& Bench()
{
    // Built on the first call. Each benchmark calls Bench() to get its slot before SaveBench or
    // LoadBench starts its loop, so the set-up is never timed.
    static SProfileBench s_oBench;
    return s_oBench;
}

// The serialization a save request does at once; the write waits for a delay
// the next request drops.
void SaveBench(benchmark::State& a_rState, qCSaveHelper& a_roSlot)
{
    for (auto _ : a_rState)
        g_oSavesMgr.StartSaving(a_roSlot, 60.0f);
    // A last save without delay, outside the timed loop, so that no delayed write is left waiting
    // and the slot's file holds the current content for the loads.
    g_oSavesMgr.StartSaving(a_roSlot, 0.0f);
    // The length of the serialized content in memory, read after the save above has filled it.
    a_rState.counters["bytes"] = double(a_roSlot.m_oContent.m_vContent.GetLength());
}

void LoadBench(benchmark::State& a_rState, qCSaveHelper& a_roSlot)
{
    // Receives the loading signal and keeps its last result for the check in the loop.
    struct SResult
    {
        bool m_b = false;
        void On(bool a_b) { m_b = a_b; }
    } oResult;
    a_roSlot.m_oLoadingCompletedSignal.Add(&oResult, &SResult::On);
    for (auto _ : a_rState)
    {
        g_oSavesMgr.StartLoading(a_roSlot);
        // The result is read straight after the request, so this counts on the signal being sent
        // during StartLoading. The flag starts as false, so a first load that sends no signal is
        // reported as failed too.
        if (!oResult.m_b)
            a_rState.SkipWithError("load failed");
    }
    // The slot outlives this function but oResult does not; left connected, the next load would
    // call into a dead object. The entry is named by an equal pair of object and method.
    a_roSlot.m_oLoadingCompletedSignal.Remove(qCTCall1<bool>(&oResult, &SResult::On));
}

void BM_qZ4ProfileSave(benchmark::State& a_rState) { SaveBench(a_rState, Bench().m_oProfileSlot); }
void BM_ShapeObjectsSave(benchmark::State& a_rState) { SaveBench(a_rState, Bench().m_oShapeSlot); }
void BM_FlatRecordSave(benchmark::State& a_rState) { SaveBench(a_rState, Bench().m_oFlatSlot); }
void BM_qZ4ProfileLoad(benchmark::State& a_rState) { LoadBench(a_rState, Bench().m_oProfileSlot); }
void BM_ShapeObjectsLoad(benchmark::State& a_rState) { LoadBench(a_rState, Bench().m_oShapeSlot); }
void BM_FlatRecordLoad(benchmark::State& a_rState) { LoadBench(a_rState, Bench().m_oFlatSlot); }
// The saves are registered before the loads, and each slot already has its file from the
// constructor, so a load can also be run alone.
BENCHMARK(BM_qZ4ProfileSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeObjectsSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatRecordSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_qZ4ProfileLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeObjectsLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatRecordLoad)->Unit(benchmark::kMicrosecond);
} // namespace
