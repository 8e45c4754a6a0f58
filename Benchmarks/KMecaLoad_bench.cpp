// Loading the mechanism base's records: 2,000 mechanism records (500 zoned
// mechanisms chained into the mechanism group's hook list, 500 activation
// effect, 500 push and 500 lock marker components) and the records the game
// manager holds for them (the mechanism group, listing 1,000 components and a
// key table, and the last mechanism group), through the loader, beside the
// floor: the same file read by the least plain code that still does what
// every record asks for. Allocations per load are counted on both sides.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KLevelFloor_bench.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KCore/KTestLoading.h"

namespace
{
// Four kinds of 500 make the 2,000 records. FloorMatchesLoader also expects a hook chain of this
// length and walks this many push components.
constexpr uint32_t c_u32PerKind = 500;
constexpr uint32_t c_u32PushEntries = 2;
constexpr uint32_t c_u32Keys = 8;

using CZoned = kmeca::CTestZonable;

// The record writers keep raw pointers into these arrays and to the two groups, so all of them
// must stay in place until the level's bytes have been produced.
struct SMecaLoadFixture
{
    kwn::CLoadingWorld m_W{nullptr};
    std::unique_ptr<CZoned[]> m_pHooks{new CZoned[c_u32PerKind]};
    std::unique_ptr<CKMecaCpnt[]> m_pEffects{new CKMecaCpnt[c_u32PerKind]};
    std::unique_ptr<CKPushCpnt[]> m_pPushes{new CKPushCpnt[c_u32PerKind]};
    std::unique_ptr<CKTargetCpnt[]> m_pTargets{new CKTargetCpnt[c_u32PerKind]};
    CKGrpMeca m_Group;
    CKGrpMecaLast m_Last;
    std::string m_sPath;
    size_t m_uBytes = 0;

    SMecaLoadFixture()
    {
        kwn::Logging() = false;
        m_W.m_World.Register<CZoned>();
        // The first number is the class's category: 2 for hooks, 4 for groups, 6 for components.
        // FloorMatchesLoader has to pass the same 4 and 6 to GetInstance to find the loaded
        // objects.
        kwn::SLevelClass hooks(2, CZoned().GetClassID()), effects(6, CKMecaCpnt::c_uClassID),
            pushes(6, CKPushCpnt::c_uClassID), targets(6, CKTargetCpnt::c_uClassID), group(4, CKGrpMeca::c_uClassID),
            last(4, CKGrpMecaLast::c_uClassID);
        kmeca::SGrpMecaData groupData;
        for (uint32_t i = 0; i < c_u32PerKind; ++i)
        {
            // Hook i names hook i + 1 and hook 499 names none, so a walk from hook 0 meets all 500
            // once and ends.
            IKSerializable* pNext = i + 1 < c_u32PerKind ? &m_pHooks[i + 1] : nullptr;
            int32_t const i32Sector = int32_t(i % 4);
            // The next hook and the sector are captured by value because the lambda outlives this
            // pass of the loop.
            hooks.m_Level.push_back({&m_pHooks[i], [pNext, i32Sector](IKFile* f) {
                                         return kmeca::WriteHookBasics(f, nullptr, 0, pNext, i32Sector) &&
                                                KWriteReference(f, nullptr);  // no detector
                                     }});
            effects.m_Level.push_back({&m_pEffects[i], [](IKFile* f) { return KWriteReference(f, nullptr); }});
            // The second reference wraps round: push 7 refers to hooks 7 and 8, push 499 to hooks
            // 499 and 0. Neither entry is null, which FloorMatchesLoader relies on for entry 1.
            std::vector<IKSerializable*> anims = {&m_pHooks[i], &m_pHooks[(i + 1) % c_u32PerKind]};
            pushes.m_Level.push_back({&m_pPushes[i], [i, anims](IKFile* f) {
                                          return kmeca::WritePushCpnt(f, c_u32PushEntries, {i, i + 1}, anims);
                                      }});
            targets.m_Level.push_back({&m_pTargets[i], [](IKFile* f) {
                                           return kmeca::WriteTargetCpnt(f, nullptr, 3.0f, 1.0f, 0.5f);
                                       }});
            // Only lock markers and effects join the group, in turn: marker 0, effect 0, marker 1
            // and so on, 1,000 in all. The push components are in the level but not in this list.
            groupData.m_Components.push_back(&m_pTargets[i]);
            groupData.m_Components.push_back(&m_pEffects[i]);
        }
        for (uint32_t k = 0; k < c_u32Keys; ++k)
        {
            // The keys run 0, 3, 6 up to 21, so a key read into the wrong slot shows up in the
            // comparison.
            groupData.m_Keys.push_back(k * 3);
        }
        IKSerializable* pFirst = &m_pHooks[0];
        // The lambda takes a copy of groupData, so the components and keys must be complete before
        // this point; later additions would not be written.
        group.m_Level.push_back({&m_Group, [pFirst, groupData](IKFile* f) {
                                     return kmeca::WriteGroupBasics(f, pFirst) &&
                                            kmeca::WriteGrpMecaTail(f, groupData, eSerializationLevel);
                                 }});
        last.m_Level.push_back({&m_Last, [](IKFile* f) { return kmeca::WriteGroupBasics(f); }});
        kwn::Bytes const level = kwn::CLevelWriter({hooks, effects, pushes, targets, group, last}).Level();
        m_uBytes = level.size();
        m_W.Put("LVL001\\LVL01.KWN", level);
        // The loader asks for the level by its number, while the floor opens this path itself.
        // Both therefore read the same bytes.
        m_sPath = m_W.m_Disk.Path("LVL001/LVL01.KWN");
    }
};
SMecaLoadFixture& MecaLoadFixture()
{
    // Built on the first call and then shared by both benchmarks. Each of them makes that call
    // before its timed loop, so writing the level is not measured.
    static SMecaLoadFixture s_Fixture;
    return s_Fixture;
}

// One iteration is a whole load and unload, so the unload is part of both the time and the
// allocation count.
void BM_MecaRecords2000(benchmark::State& a_State)
{
    CKLoadingManager& loading = MecaLoadFixture().m_W.m_Loading;
    long lAllocations = 0, lLoads = 0;
    for (auto _ : a_State)
    {
        long const lBefore = g_lCountedAllocations;
        if (loading.ImportKLevel(1) != 1)
        {
            a_State.SkipWithError("the level does not load");
            // SkipWithError does not leave the loop by itself, so the break is needed. The failed
            // load is not counted in lLoads either.
            break;
        }
        loading.UnloadKLevel();
        lAllocations += g_lCountedAllocations - lBefore;
        ++lLoads;
    }
    a_State.counters["bytes"] = double(MecaLoadFixture().m_uBytes);
    // If the first load fails, lLoads is still 0 and the test avoids a division by zero.
    a_State.counters["allocations/load"] = lLoads ? double(lAllocations) / double(lLoads) : 0.0;
}
BENCHMARK(BM_MecaRecords2000)->Unit(benchmark::kMicrosecond);

// ---- The floor --------------------------------------------------------------------
// The least a load of this level can do, as plain code over the file's bytes:
// the file read whole in one read; the class table walked for its counts; one
// array per class (one factory object per record), each object with its
// class's fields and defaults; every record read at a cursor bounded by the
// record's end, each field checked against the bytes left; each handle turned
// into an array slot and checked against the kinds its field allows (a life,
// a hook, a component, a detector: none in this level); the push
// component's arrays sized by its count once the bytes for them are known to
// be there, the key table likewise. After the blocks, the post-load: every
// life marked as waiting for its sector, the group's zero-filled list of 250
// lockable mechanisms, the components initialised. The unload frees what the
// records made and the arrays. Nothing the level does not hold is handled.
namespace floorload
{
using namespace levelfloor;

constexpr uint32_t c_u32ZonedIdent = kmeca::CTestZonable::c_uTestIdent;
constexpr uint32_t c_u32LifeSectorNotLoaded = eLifeSectorNotLoaded;

// The fields hooks and groups have in common. The flags, the sector and the next life come from
// the record; the lock count does not and starts at 0.
struct SLife
{
    uint32_t m_u32Flags = 0;
    int32_t m_i32Sector = 0;
    SLife* m_pNextLife = nullptr;
    int32_t m_i32LockCount = 0;
};
struct SHook : SLife
{
    SHook* m_pNext = nullptr;
    void* m_apRefs[2] = {};
    // Stays null: ReadHook refuses a record whose detector handle is not the null handle.
    void* m_pDetector = nullptr;
};
struct SGroup : SLife
{
    SGroup* m_pSibling = nullptr;
    void* m_apRefs[3] = {};
    SGroup* m_pFirstChild = nullptr;
    SHook* m_pFirstHook = nullptr;
};
// Owns its three arrays but not the objects their entries point to, which belong to the level's
// arrays. It must not be copied, as two copies would delete the same memory.
struct SGrpMeca : SGroup
{
    // All three pointers start null, so this also works for a group whose record was refused
    // halfway.
    ~SGrpMeca()
    {
        delete[] m_ppLockable;
        delete[] m_pu32Keys;
        delete[] m_ppComponents;
    }
    void** m_ppLockable = nullptr;
    uint32_t m_u32LockableCount = 0;
    uint32_t* m_pu32Keys = nullptr;
    uint16_t m_u16Keys = 0;
    void** m_ppComponents = nullptr;
    uint32_t m_u32ComponentCapacity = CKGrpMeca::c_u32InitialComponentCapacity;
    uint32_t m_u32Components = 0;
};
struct SEffect
{
    void* m_pFx = nullptr;
};
// Owns both arrays and, like the group, must not be copied. The anims point at objects held
// elsewhere in the level.
struct SPush
{
    ~SPush()
    {
        delete[] m_pu32Values;
        delete[] m_ppAnims;
    }
    uint8_t m_u8Count = 0;
    uint32_t* m_pu32Values = nullptr;
    void** m_ppAnims = nullptr;
};
struct STarget
{
    void* m_pMarker = nullptr;
    float m_fSpin = 0.0f, m_fPeriod = 0.0f, m_fAmplitude = 0.0f;
    void* m_pTarget = nullptr;
    float m_fElapsed = 0.0f;
    uint8_t m_u8ShowRequested = 0;
};

// One block of objects for a class. It has no destructor, so the owner must call Free; CLevel does
// so through Unload.
template <class T>
struct SArray
{
    T* m_p = nullptr;
    uint32_t m_u32Count = 0;
    // The new expression runs each object's member initialisers, which is how fields absent from
    // the record get their defaults. Make does not release an earlier block, so Free must come
    // first.
    void Make(uint32_t a_u32Count)
    {
        m_p = new T[a_u32Count];
        m_u32Count = a_u32Count;
    }
    void Free()
    {
        // Clearing the pointer and the count makes a second Free harmless, as happens when a level
        // is unloaded and then destroyed.
        delete[] m_p;
        m_p = nullptr;
        m_u32Count = 0;
    }
    bool Resolve(uint32_t a_u32Handle, uint32_t a_u32Ident, T*& a_rp) const
    {
        return ResolveHandle(a_u32Handle, a_u32Ident, m_p, m_u32Count, a_rp);
    }
    // For callers that want a base class or void pointer. A reference to such a pointer cannot
    // bind to a T*, so the handle is resolved into a local and then converted.
    template <class TOut>
    bool Resolve(uint32_t a_u32Handle, uint32_t a_u32Ident, TOut*& a_rp) const
    {
        T* p = nullptr;
        bool const bOk = Resolve(a_u32Handle, a_u32Ident, p);
        a_rp = p;
        return bOk;
    }
};

class CLevel
{
public:
    // The arrays do not free themselves, so a level that goes out of scope while loaded depends on
    // this call.
    ~CLevel() { Unload(); }
    bool Load(char const* a_szPath);
    void Unload();
    // The first mechanism group, or null when no group array has been made. The pointer is good
    // only until the next Load or Unload.
    SGrpMeca const* Group() const { return m_Groups.m_p; }
    // The index is not checked: it must be below the number of push components, with a level
    // loaded.
    SPush const& Push(uint32_t a_u32Index) const { return m_Pushes.m_p[a_u32Index]; }

private:
    bool ReadRecord(SClassEntry const& a_Entry, uint32_t a_u32Index, SCursor& a_rAt);
    bool ReadLife(SCursor& a_rAt, SLife& a_rLife) const;
    bool ReadHook(SCursor& a_rAt, SHook& a_rHook) const;
    bool ReadGroup(SCursor& a_rAt, SGroup& a_rGroup) const;
    bool ReadGrpMeca(SCursor& a_rAt, SGrpMeca& a_rGroup) const;
    bool ReadPush(SCursor& a_rAt, SPush& a_rPush) const;
    bool ReadTarget(SCursor& a_rAt, STarget& a_rTarget) const;

    // Any object of the level (a reference the record keeps without a kind).
    bool Object(uint32_t a_u32Handle, void*& a_rp) const;
    bool Life(uint32_t a_u32Handle, SLife*& a_rp) const;
    bool Group(uint32_t a_u32Handle, SGroup*& a_rp) const;
    bool Component(uint32_t a_u32Handle, void*& a_rp) const;

    // Unload leaves m_File and m_Entries alone and resets only the byte pointer, the size and the
    // object arrays. One CLevel can thus serve many loads with the same buffer object and table
    // vector.
    SBuffer m_File;
    char* m_pBytes = nullptr;
    size_t m_uSize = 0;
    std::vector<SClassEntry> m_Entries;
    SArray<SHook> m_Hooks;
    SArray<SEffect> m_Effects;
    SArray<SPush> m_Pushes;
    SArray<STarget> m_Targets;
    SArray<SGrpMeca> m_Groups;
    SArray<SGroup> m_Lasts;
};

bool CLevel::Object(uint32_t a_u32Handle, void*& a_rp) const
{
    a_rp = nullptr;
    if (a_u32Handle == c_u32NullHandle)
    {
        return true;
    }
    // The low 17 bits of a handle name the class and choose the array. A class that is not a hook
    // or a group goes on to Component, which refuses what it does not know.
    switch (a_u32Handle & 0x1FFFF)
    {
    case c_u32ZonedIdent:
        return m_Hooks.Resolve(a_u32Handle, c_u32ZonedIdent, a_rp);
    case CKGrpMeca::c_uIdent:
        return m_Groups.Resolve(a_u32Handle, CKGrpMeca::c_uIdent, a_rp);
    case CKGrpMecaLast::c_uIdent:
        return m_Lasts.Resolve(a_u32Handle, CKGrpMecaLast::c_uIdent, a_rp);
    default:
        return Component(a_u32Handle, a_rp);
    }
}

bool CLevel::Life(uint32_t a_u32Handle, SLife*& a_rp) const
{
    if ((a_u32Handle & 0x1FFFF) == c_u32ZonedIdent)
    {
        return m_Hooks.Resolve(a_u32Handle, c_u32ZonedIdent, a_rp);
    }
    // Group needs a real SGroup pointer to write to, so the result passes through a local before
    // it becomes an SLife pointer. Unlike Object, neither Life nor Group tests for the null
    // handle; it goes on to ResolveHandle.
    SGroup* pGroup = nullptr;
    bool const bOk = Group(a_u32Handle, pGroup);
    a_rp = pGroup;
    return bOk;
}

bool CLevel::Group(uint32_t a_u32Handle, SGroup*& a_rp) const
{
    if ((a_u32Handle & 0x1FFFF) == CKGrpMeca::c_uIdent)
    {
        return m_Groups.Resolve(a_u32Handle, CKGrpMeca::c_uIdent, a_rp);
    }
    // Whatever is not a mechanism group is tried as a last group. The expected identity goes along
    // with the handle so that ResolveHandle can judge it.
    return m_Lasts.Resolve(a_u32Handle, CKGrpMecaLast::c_uIdent, a_rp);
}

bool CLevel::Component(uint32_t a_u32Handle, void*& a_rp) const
{
    a_rp = nullptr;
    if (a_u32Handle == c_u32NullHandle)
    {
        return true;
    }
    switch (a_u32Handle & 0x1FFFF)
    {
    case CKMecaCpnt::c_uIdent:
        return m_Effects.Resolve(a_u32Handle, CKMecaCpnt::c_uIdent, a_rp);
    case CKPushCpnt::c_uIdent:
        return m_Pushes.Resolve(a_u32Handle, CKPushCpnt::c_uIdent, a_rp);
    case CKTargetCpnt::c_uIdent:
        return m_Targets.Resolve(a_u32Handle, CKTargetCpnt::c_uIdent, a_rp);
    // A hook or group handle ends here, so a group's component list that names one makes the whole
    // record fail.
    default:
        return false;
    }
}

bool CLevel::ReadLife(SCursor& a_rAt, SLife& a_rLife) const
{
    uint32_t u32Next = 0;
    a_rLife.m_i32LockCount = 0;
    // The chained reads follow the order of the fields in the record and stop at the first
    // failure. Reordering them would put values in the wrong fields.
    return a_rAt.Read(a_rLife.m_u32Flags) && a_rAt.Read(a_rLife.m_i32Sector) && a_rAt.Read(u32Next) &&
           Life(u32Next, a_rLife.m_pNextLife);
}

bool CLevel::ReadHook(SCursor& a_rAt, SHook& a_rHook) const
{
    uint32_t au32Handles[4];
    // The life fields come first, then four handles read in one go: next hook, two references of
    // any kind, detector. The next hook must be a zoned hook, so it skips the wider Object lookup.
    return ReadLife(a_rAt, a_rHook) && a_rAt.Read(au32Handles) &&
           m_Hooks.Resolve(au32Handles[0], c_u32ZonedIdent, a_rHook.m_pNext) &&
           Object(au32Handles[1], a_rHook.m_apRefs[0]) && Object(au32Handles[2], a_rHook.m_apRefs[1]) &&
           au32Handles[3] == c_u32NullHandle;  // the level holds no detector
}

bool CLevel::ReadGroup(SCursor& a_rAt, SGroup& a_rGroup) const
{
    uint32_t au32Handles[6];
    // After the life fields come six handles: sibling, three references of any kind, first child
    // and first hook. Sibling and child must be groups, and the hook must be a zoned one.
    return ReadLife(a_rAt, a_rGroup) && a_rAt.Read(au32Handles) && Group(au32Handles[0], a_rGroup.m_pSibling) &&
           Object(au32Handles[1], a_rGroup.m_apRefs[0]) && Object(au32Handles[2], a_rGroup.m_apRefs[1]) &&
           Object(au32Handles[3], a_rGroup.m_apRefs[2]) && Group(au32Handles[4], a_rGroup.m_pFirstChild) &&
           m_Hooks.Resolve(au32Handles[5], c_u32ZonedIdent, a_rGroup.m_pFirstHook);
}

bool CLevel::ReadGrpMeca(SCursor& a_rAt, SGrpMeca& a_rGroup) const
{
    uint16_t u16Count = 0;
    // The count is checked against the bytes left before anything is allocated: 1,000 components
    // need 4,000 bytes. A damaged count therefore fails here and does not size an array.
    if (!ReadGroup(a_rAt, a_rGroup) || !a_rAt.Read(u16Count) || size_t(a_rAt.m_pEnd - a_rAt.m_p) < 4u * u16Count)
    {
        return false;
    }
    // An empty list still gets an array, of the initial capacity and zero-filled, so the pointer
    // is never null after a successful read.
    uint32_t const u32Capacity = u16Count ? u16Count : CKGrpMeca::c_u32InitialComponentCapacity;
    a_rGroup.m_ppComponents = new void*[u32Capacity]();
    a_rGroup.m_u32ComponentCapacity = u32Capacity;
    for (uint32_t i = 0; i < u16Count; ++i)
    {
        uint32_t u32Handle = 0;
        if (!a_rAt.Read(u32Handle) || !Component(u32Handle, a_rGroup.m_ppComponents[i]))
        {
            return false;
        }
    }
    // Set only once every handle has resolved. On an earlier return the count stays 0, and the
    // array is freed by the group's destructor.
    a_rGroup.m_u32Components = u16Count;
    uint16_t u16Keys = 0;
    if (!a_rAt.Read(u16Keys) || size_t(a_rAt.m_pEnd - a_rAt.m_p) < 4u * u16Keys)
    {
        return false;
    }
    if (u16Keys)
    {
        a_rGroup.m_pu32Keys = new uint32_t[u16Keys];
        // The result needs no test, because the check above has already found 4 bytes for every
        // key. With no keys the pointer stays null.
        a_rAt.Read(a_rGroup.m_pu32Keys, 4u * u16Keys);
    }
    a_rGroup.m_u16Keys = u16Keys;
    return true;
}

bool CLevel::ReadPush(SCursor& a_rAt, SPush& a_rPush) const
{
    uint8_t u8Count = 0;
    // Each entry takes 8 bytes, 4 for its value and 4 for its handle, so a count of 2 needs 16
    // bytes left.
    if (!a_rAt.Read(u8Count) || size_t(a_rAt.m_pEnd - a_rAt.m_p) < 8u * u8Count)
    {
        return false;
    }
    // A count of 0 still allocates one zeroed element in each array, so both pointers are set
    // after any successful read.
    a_rPush.m_pu32Values = new uint32_t[u8Count ? u8Count : 1]();
    a_rPush.m_ppAnims = new void*[u8Count ? u8Count : 1]();
    // The record holds all the values first and then all the handles, not pairs, so the values can
    // be copied in one read.
    a_rAt.Read(a_rPush.m_pu32Values, 4u * u8Count);
    for (uint32_t i = 0; i < u8Count; ++i)
    {
        uint32_t u32Handle = 0;
        if (!a_rAt.Read(u32Handle) || !Object(u32Handle, a_rPush.m_ppAnims[i]))
        {
            return false;
        }
    }
    a_rPush.m_u8Count = u8Count;
    return true;
}

bool CLevel::ReadTarget(SCursor& a_rAt, STarget& a_rTarget) const
{
    uint32_t u32Marker = 0;
    float afValues[3];
    if (!a_rAt.Read(u32Marker) || u32Marker != c_u32NullHandle || !a_rAt.Read(afValues))  // no movable node here
    {
        return false;
    }
    // One infinite or NaN value refuses the record. The fields are assigned after the loop, so a
    // refused record leaves the defaults in place.
    for (float f : afValues)
    {
        if (!std::isfinite(f))
        {
            return false;
        }
    }
    a_rTarget.m_fSpin = afValues[0];
    a_rTarget.m_fPeriod = afValues[1];
    a_rTarget.m_fAmplitude = afValues[2];
    return true;
}

bool CLevel::ReadRecord(SClassEntry const& a_Entry, uint32_t a_u32Index, SCursor& a_rAt)
{
    switch (a_Entry.m_u32Ident)
    {
    case c_u32ZonedIdent:
        return ReadHook(a_rAt, m_Hooks.m_p[a_u32Index]);
    case CKMecaCpnt::c_uIdent:
    {
        uint32_t u32Fx = 0;
        // The handle is read to move the cursor and to check it, but nothing is stored: m_pFx is
        // already null.
        return a_rAt.Read(u32Fx) && u32Fx == c_u32NullHandle;  // no particle node here
    }
    case CKPushCpnt::c_uIdent:
        return ReadPush(a_rAt, m_Pushes.m_p[a_u32Index]);
    case CKTargetCpnt::c_uIdent:
        return ReadTarget(a_rAt, m_Targets.m_p[a_u32Index]);
    case CKGrpMeca::c_uIdent:
        return ReadGrpMeca(a_rAt, m_Groups.m_p[a_u32Index]);
    // Taking every other class as a last group relies on IsKnown, which accepts just the six
    // identities handled here. A new class needs a case here, in Load's switch and in IsKnown.
    default:
        return ReadGroup(a_rAt, m_Lasts.m_p[a_u32Index]);
    }
}

bool CLevel::Load(char const* a_szPath)
{
    // Frees the previous level first, since Make would otherwise overwrite pointers still in use.
    // After a failed load the arrays stay partly filled until the next Unload.
    Unload();
    if (!ReadWholeFile(a_szPath, m_File, m_pBytes, m_uSize))
    {
        return false;
    }
    SCursor at = {m_pBytes, m_pBytes + m_uSize};
    auto IsKnown = [](uint32_t a_u32Ident) {
        return a_u32Ident == c_u32ZonedIdent || a_u32Ident == CKMecaCpnt::c_uIdent ||
               a_u32Ident == CKPushCpnt::c_uIdent || a_u32Ident == CKTargetCpnt::c_uIdent ||
               a_u32Ident == CKGrpMeca::c_uIdent || a_u32Ident == CKGrpMecaLast::c_uIdent;
    };
    if (!ReadClassTable(at, m_Entries, IsKnown))
    {
        return false;
    }
    // Every array must exist before the first record is read, because a handle becomes an address
    // at once and may name an object whose own record comes later. The arrays are not resized
    // afterwards, so those addresses hold.
    for (SClassEntry const& entry : m_Entries)
    {
        switch (entry.m_u32Ident)
        {
        case c_u32ZonedIdent: m_Hooks.Make(entry.m_u32Create); break;
        case CKMecaCpnt::c_uIdent: m_Effects.Make(entry.m_u32Create); break;
        case CKPushCpnt::c_uIdent: m_Pushes.Make(entry.m_u32Create); break;
        case CKTargetCpnt::c_uIdent: m_Targets.Make(entry.m_u32Create); break;
        case CKGrpMeca::c_uIdent: m_Groups.Make(entry.m_u32Create); break;
        default: m_Lasts.Make(entry.m_u32Create); break;
        }
    }
    auto Read = [this](SClassEntry const& a_Entry, uint32_t a_u32Index, SCursor& a_rAt) {
        return ReadRecord(a_Entry, a_u32Index, a_rAt);
    };
    if (!ReadClassBlocks(at, m_pBytes, m_uSize, m_Entries, Read))
    {
        return false;
    }
    // The post-load.
    for (uint32_t i = 0; i < m_Hooks.m_u32Count; ++i)
    {
        // The bit is added with OR so that the flags read from the record are kept.
        m_Hooks.m_p[i].m_u32Flags |= c_u32LifeSectorNotLoaded;
    }
    for (uint32_t i = 0; i < m_Lasts.m_u32Count; ++i)
    {
        m_Lasts.m_p[i].m_u32Flags |= c_u32LifeSectorNotLoaded;
    }
    for (uint32_t i = 0; i < m_Groups.m_u32Count; ++i)
    {
        m_Groups.m_p[i].m_u32Flags |= c_u32LifeSectorNotLoaded;
        m_Groups.m_p[i].m_ppLockable = new void*[CKGrpMeca::c_u32LockableSize]();
    }
    // These are the values the objects already have from construction. The writes stand for the
    // initialisation step of the post-load and belong to the measured work.
    for (uint32_t i = 0; i < m_Targets.m_u32Count; ++i)
    {
        STarget& rTarget = m_Targets.m_p[i];
        rTarget.m_pTarget = nullptr;
        rTarget.m_fElapsed = 0.0f;
        rTarget.m_u8ShowRequested = 0;
    }
    return true;
}

void CLevel::Unload()
{
    // The pointers between objects own nothing, so the arrays can be freed in any order.
    m_Hooks.Free();
    m_Effects.Free();
    m_Pushes.Free();
    m_Targets.Free();
    m_Groups.Free();
    m_Lasts.Free();
    m_pBytes = nullptr;
    m_uSize = 0;
}
}  // namespace floorload

// Whether the floor built what the loader builds: the group's hook chain,
// its components and keys, and the push components' values.
bool FloorMatchesLoader(floorload::CLevel const& a_Floor)
{
    CKLoadingManager& loading = MecaLoadFixture().m_W.m_Loading;
    // The loader's level has to stay loaded until the last comparison, as the pointers taken below
    // lead into it. The caller must have loaded a_Floor beforehand.
    if (loading.ImportKLevel(1) != 1)
    {
        return false;
    }
    auto* pGroup = static_cast<CKGrpMeca*>(loading.GetInstance(4, CKGrpMeca::c_uClassID, 0));
    floorload::SGrpMeca const* pFloor = a_Floor.Group();
    // The null tests come first, so the fields are read only when both groups exist.
    bool bSame = pGroup && pFloor && pGroup->m_uiComponentCount == pFloor->m_u32Components &&
                 pGroup->m_usPriorityCount == pFloor->m_u16Keys && pGroup->m_ppLockableMecas && pFloor->m_ppLockable;
    uint32_t u32Hooks = 0, u32FloorHooks = 0;
    // When the first checks have failed, the walk starts at null and pGroup is not touched.
    for (IKHook* p = bSame ? pGroup->m_pFirstHook : nullptr; p; p = p->m_pNext)
    {
        ++u32Hooks;
    }
    for (floorload::SHook const* p = bSame ? pFloor->m_pFirstHook : nullptr; p; p = p->m_pNext)
    {
        ++u32FloorHooks;
    }
    bSame = bSame && u32Hooks == c_u32PerKind && u32FloorHooks == c_u32PerKind;
    // Testing bSame in the loop condition stops at the first difference and also keeps a null
    // pGroup from being read.
    for (uint32_t i = 0; bSame && i < pGroup->m_usPriorityCount; ++i)
    {
        bSame = pGroup->m_puiPriorityKeys[i] == pFloor->m_pu32Keys[i];
    }
    for (uint32_t i = 0; bSame && i < c_u32PerKind; ++i)
    {
        auto* pPush = static_cast<CKPushCpnt*>(loading.GetInstance(6, CKPushCpnt::c_uClassID, i));
        floorload::SPush const& rFloor = a_Floor.Push(i);
        // Both counts are known to be 2 before entry 1 is read. For push 7 that value is 8 on both
        // sides. The anims are only tested for being set, since each side points to its own
        // objects.
        bSame = pPush && pPush->m_ucCount == rFloor.m_u8Count && pPush->m_ucCount == c_u32PushEntries &&
                pPush->m_puiValues[1] == rFloor.m_pu32Values[1] && pPush->m_ppHeroAnims[1] && rFloor.m_ppAnims[1];
    }
    loading.UnloadKLevel();
    return bSame;
}

void BM_Floor_MecaRecords2000(benchmark::State& a_State)
{
    SMecaLoadFixture& fixture = MecaLoadFixture();
    // Declared outside the loop, so its construction is not timed and its file buffer and table
    // vector live on from one load to the next.
    floorload::CLevel level;
    long lAllocations = 0, lLoads = 0;
    for (auto _ : a_State)
    {
        long const lBefore = g_lCountedAllocations;
        if (!level.Load(fixture.m_sPath.c_str()))
        {
            a_State.SkipWithError("the floor does not load the level");
            break;
        }
        level.Unload();
        lAllocations += g_lCountedAllocations - lBefore;
        ++lLoads;
    }
    a_State.counters["allocations/load"] = lLoads ? double(lAllocations) / double(lLoads) : 0.0;
    // The loop leaves the level unloaded, so it is loaded once more for the comparison. This comes
    // after the timing and after the allocation figure is taken.
    if (!level.Load(fixture.m_sPath.c_str()) || !FloorMatchesLoader(level))
    {
        a_State.SkipWithError("the floor's level differs from the loader's");
    }
}
BENCHMARK(BM_Floor_MecaRecords2000)->Unit(benchmark::kMicrosecond);
}  // namespace
