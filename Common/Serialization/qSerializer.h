// The serializer: one visitor with a typed operation per value kind, run by
// every persistent object's Serialize both to save and to load. It holds what
// both file kinds share: the class table, the object table, the main object,
// the post-load and deferred-deletion lists and the stored class versions.
// Every operation answers a bool; false travels up at once, nothing throws.
#pragma once

#include "Common/Containers/qMap.h"
#include "Common/Containers/qSortedVector.h"
#include "Common/Containers/qStack.h"
#include "Common/Containers/qVector.h"
#include "Common/Serialization/qSerializable.h"

#include <cstddef>
#include <typeinfo>

// Object addresses to their object-table index: open addressing, kept at most
// half full, growing by doubling. The saving pre-pass fills it while it finds
// the objects and the writers then read it, so one table serves both.
class qCObjectIndexMap
{
public:
    static constexpr unsigned int c_uNone = 0xFFFFFFFF;
    void Build(qCTVector<qISerializable*> const& a_rvpObjects);      // each object under its first index
    // Adds the object under the index unless it is there: its index either way.
    unsigned int Insert(qISerializable const* a_pObject, unsigned int a_uIndex);
    unsigned int Find(qISerializable const* a_pObject) const;       // c_uNone when absent
    unsigned int GetCount() const { return m_uCount; }
    void Clear();

private:
    struct qSSlot
    {
        qISerializable const* m_pObject;
        unsigned int m_uIndex;
    };
    void _Resize(unsigned int a_uSlots);
    qCTVector<qSSlot> m_vSlots;
    unsigned int m_uCount = 0;
};

// What the saving pre-pass saw, so the writers need not look pointers up:
// each pointer to a table object met while walking an object, in the order
// met, and per object (table index; the main object after the table) the
// range of its pointers. A save walks the same Serialize methods in the same
// order, so the pointers come back as recorded; any other order looks up.
struct qSPointerReplay
{
    struct qSRecord
    {
        qISerializable const* m_pObject;
        unsigned int m_uIndex;
    };
    qCTVector<qSRecord> m_vRecords;
    qCTVector<unsigned int> m_vuRanges;     // begin and end per object
};

class qISerializerPostLoad
{
public:
    virtual ~qISerializerPostLoad() = default;
};

// A loaded object as T, as dynamic_cast answers. The answer depends only on the
// object's most-derived type and where p sits in it, so the last such pair and
// its adjustment are remembered per thread and T: the elements an owner reads
// are mostly of one kind, and the full cast walks the type's bases.
template <class T>
T* qTCastLoaded(qISerializable* a_p)
{
    if (!a_p)
        return nullptr;
    struct SLast
    {
        std::type_info const* m_pType = nullptr;
        std::ptrdiff_t m_iFromWhole = 0;
        std::ptrdiff_t m_iShift = 0;
        bool m_bKind = false;
    };
    static thread_local SLast s_oLast;
    std::type_info const* const pType = &typeid(*a_p);
    char* const pSelf = reinterpret_cast<char*>(a_p);
    std::ptrdiff_t const iFromWhole = pSelf - static_cast<char*>(dynamic_cast<void*>(a_p));
    if (s_oLast.m_pType == pType && s_oLast.m_iFromWhole == iFromWhole)
        return s_oLast.m_bKind ? reinterpret_cast<T*>(pSelf + s_oLast.m_iShift) : nullptr;
    T* const pTyped = dynamic_cast<T*>(a_p);
    s_oLast.m_pType = pType;
    s_oLast.m_iFromWhole = iFromWhole;
    s_oLast.m_bKind = pTyped != nullptr;
    s_oLast.m_iShift = pTyped ? reinterpret_cast<char*>(pTyped) - pSelf : 0;
    return pTyped;
}

class qISerializer : public qISerializerPostLoad
{
public:
    static constexpr unsigned int ms_uBeginBlock = 0xAABB1111;
    static constexpr unsigned int ms_uEndBlock = 0xAABB2222;
    static constexpr unsigned int c_uMaxClasses = 512;
    static constexpr unsigned int c_uNoParent = 0xFFFFFFFF;

    typedef qCTMap<unsigned int, qSClassInfo> tLoadInfo;

    qCTStack<tLoadInfo, 30> m_oLoadInfoStack;                       // one level per object being read
    bool m_bUseLoadInfoStack = false;
    qCTVector<qCMetaClassSaveInfo> m_vClassTable;
    qCTIndexVector<unsigned int, qCMetaClassSaveInfo*> m_oClassTableIndex;   // by class id, into the table
    qCTVector<qISerializable*> m_vpObjects;
    qISerializable* m_pMainObject = nullptr;
    qCTVector<qISerializable*> m_vpPostLoad;
    qCTVector<qISerializable*> m_vpDeleteAfterPostLoad;            // owned until post-load is over
    bool m_bSaveGroup1 = true;
    bool m_bSaveGroup2 = true;
    bool m_bSaveGroup3 = false;
    bool m_bCooked = false;
    // Loading: the main object owns every table object that it reaches,
    // through the objects it adopts and those they adopt in turn. One that it
    // reaches and that no such owner took (nor a post-load freed) would be
    // left to nobody: it is freed and the load answers false. Pastes, whose
    // carrier hands every object it reads to the caller, ask for this.
    bool m_bMainOwnsWhatItReaches = false;

    qISerializer() = default;
    qISerializer(qISerializer const&) = delete;
    qISerializer& operator=(qISerializer const&) = delete;
    ~qISerializer() override;

    virtual void AddObjectToDeleteAfterPostLoad(qISerializable& a_roObject) { m_vpDeleteAfterPostLoad.AddParam(&a_roObject); }
    virtual void RemoveObjectFromPostLoad(qISerializable& a_roObject);
    virtual qCTStr<char> GetDebugDataSourceName() const { return "<Unknown>"_qs; }
    virtual bool IsSaving() const = 0;
    // The base is the dependency pre-pass that fills the class and object tables.
    virtual bool ProcessObjectAndPointers(qISerializable& a_roObject, char const* a_szName);
    virtual void AddDebug(char const*) {}
    virtual bool Serialize(qISerializable*& a_rpObject, char const* a_szName) = 0;
    virtual bool Serialize(qISerializable& a_roObject, char const* a_szName) = 0;
    virtual bool Serialize(int& a_ri, char const* a_szName) = 0;
    virtual bool Serialize(unsigned int& a_ru, char const* a_szName) = 0;
    virtual bool Serialize(long long& a_ri, char const* a_szName) = 0;
    virtual bool Serialize(unsigned long long& a_ru, char const* a_szName) = 0;
    virtual bool Serialize(float& a_rf, char const* a_szName) = 0;
    virtual bool Serialize(bool& a_rb, char const* a_szName) = 0;
    virtual bool Serialize(unsigned char& a_ru, char const* a_szName) = 0;
    virtual bool Serialize(qCTString<char>& a_rs, char const* a_szName) = 0;
    virtual bool Serialize(qCTString<wchar_t>& a_rs, char const* a_szName) = 0;
    virtual bool Serialize(char* a_pBuffer, unsigned int a_uSize, char const* a_szName) = 0;
    virtual bool Serialize(wchar_t* a_pBuffer, unsigned int a_uSize, char const* a_szName) = 0;
    virtual bool Serialize(void* a_pBuffer, unsigned int a_uSize, char const* a_szName) = 0;
    // The bytes as they stand, with no length and no name, where that is what
    // writing the same values one by one would give (binary files). False
    // when the serializer has no such form: the caller then goes value by value.
    virtual bool SerializeRawBytes(void*, unsigned int) { return false; }
    // True for the pass before a save that only gathers the objects pointed
    // to: values may be skipped, pointers must all be given.
    virtual bool IsGatheringObjects() const { return false; }
    virtual qCVersion GetFileVersion() const { return qMakeClassVersion(1, 12); }
    // The file is of format 1.a_uMinor or later: the one test for fields that
    // older files lack (a later major counts, a major of 0 does not).
    bool IsFileVersionAtLeast(unsigned int a_uMinor) const
    {
        qSClassInfo const oVersion(GetFileVersion());
        return oVersion.m_uMajor > 1 || (oVersion.m_uMajor == 1 && oVersion.m_uMinor >= a_uMinor);
    }
    // While loading, the bytes left in the input, or all ones when unknown:
    // an upper bound for lengths read from it.
    virtual unsigned long long GetRemainingInput() { return ~0ull; }

    // Through 32-bit temporaries: sign-extended, truncated back.
    bool Serialize(short& a_ri, char const* a_szName);
    bool Serialize(unsigned short& a_ru, char const* a_szName);
    // Rejects pointers to types that are not serializable.
    bool Serialize(void const*, char const*) = delete;
    template <class T>
        requires(std::is_base_of_v<qISerializable, T> && !std::is_same_v<T, qISerializable>)
    bool Serialize(T*& a_rpObject, char const* a_szName)
    {
        qISerializable* p = a_rpObject;
        if (!Serialize(p, a_szName))
            return false;
        if (!IsSaving())
        {
            T* const pTyped = qTCastLoaded<T>(p);
            if (p && !pTyped)
                return false;                               // a stored pointer to an object of another kind
            a_rpObject = pTyped;
        }
        return true;
    }
    void AddDebugNameAndType(char const*, char const*) {}

    // While loading, the stored version of the class (0.0 when unknown). A
    // row remembered in its class's set answers inline (each object read
    // asks several times); any other question goes through the table.
    qSClassInfo GetLoadedClassInfo(unsigned int a_uClassId) const
    {
        if (m_vClassTable.GetLength() && m_oClassTableIndex.GetLength() == m_vClassTable.GetLength())
            for (qSClassInfoSlot const* p = &m_aClassInfoSlots[_ClassInfoSet(a_uClassId)], *pEnd = p + 2; p < pEnd; ++p)
                if (p->m_bSet && p->m_uId == a_uClassId)
                    return p->m_pRow ? qSClassInfo(p->m_pRow->m_uVersionMaj, p->m_pRow->m_uVersionMin) : qSClassInfo();
        return _GetLoadedClassInfo(a_uClassId);
    }
    void AddLoadedClassInfo(unsigned int a_uClassId, qCTStr<char> const& a_rsName, qSClassInfo const& a_roInfo);
    // One stack level per object read inside another: false past 30 levels.
    bool PushLoadInfo();
    void PopLoadInfo();
    qCMetaClassSaveInfo* FindMetaClassSaveInfoFromId(unsigned int a_uId, unsigned int* a_puIndex = nullptr);
    qCMetaClassSaveInfo* FastFindMetaClassSaveInfoFromId(unsigned int a_uId);
    void RebuildBuildMetaClassInfoCache();                          // when the counts differ
    void ProcessFlag(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue);
    void RegisterPostLoad(qISerializable& a_roObject);
    void CallPostLoads();
    void ClearPostLoads();
    void ProcessObjectsToDelete();

    // Why the last load failed, for tests: the rule and where (line or byte
    // offset as the loader counts it). Nothing is logged.
    qCTStr<char> GetFailureRule() const { return m_szFailureRule ? qCTStr<char>(m_szFailureRule) : qCTStr<char>(); }
    unsigned long long GetFailurePosition() const { return m_uFailurePosition; }

    // Creates an empty object of the class for the object table: only a
    // constructible, non-abstract kind of qISerializable.
    static qISerializable* _CreateTableObject(qIMetaClass const* a_pClass);
    static void _DestroyObject(qISerializable* a_pObject);

    // While loading, an owning container takes an object of the table as its
    // own element: a failed load then leaves that object to its owner instead
    // of destroying it. False for an object the table does not hold (null, the
    // main object), that an owner took already, so no object gets two owners,
    // or that owns, directly or not, the object being read, so none owns itself.
    bool AdoptTableObject(qISerializable* a_pObject);
    // During post-load: whether something keeps a table object alive, an
    // owner that adopted it or (when counted) the main object pointing at it.
    // True for an object outside the table (null, the main object), which is
    // not the load's to free.
    bool IsTableObjectHeld(qISerializable const* a_pObject, bool a_bCountMainPointers) const;
    // During post-load: a_pReader, a table object, no longer points at the
    // table object a_pTarget (its post-load put another pointer in that
    // one's place), so that pointer keeps it from being freed as unreached
    // no more. Other pairs are ignored.
    void ForgetPointerRead(qISerializable const* a_pReader, qISerializable const* a_pTarget);

protected:
    // Records the first failure only and answers false, for `return _Fail(...)`.
    bool _Fail(char const* a_szRule, unsigned long long a_uPosition);
    // Where a loader is, as its failures report it (0 for others).
    virtual unsigned long long _ReadPosition() const { return 0; }
    // After a failed load: the main object back to its default content when
    // its reading began (so it reaches none of them; before that it holds the
    // caller's content untouched), then every object made for the table and
    // every object queued for deletion destroyed.
    void _DiscardAfterFailedLoad(bool a_bMainRead);
    // A load's end once its tables are read (a_bOk false when they were not):
    // the table's objects, then the main object, then the post-loads and
    // deletions; a failure discards what the load made.
    bool _LoadObjectsAndMain(bool a_bOk, qISerializable& a_roObject);
    // Before a class table is read: a file of several objects (one after
    // another, each with its pointers) repeats the whole table so far before
    // each object, so the table read replaces the one before.
    void _ResetClassTable();
    // The row index of a class id in the class table, or all ones (the
    // savers' tables hold each id once).
    unsigned int _FindClassIndex(unsigned int a_uId);
    // The class an object-table entry of a class-table row is made of, looked
    // up once per row; null when unknown, abstract or not serializable.
    qIMetaClass const* _GetRowClass(unsigned int a_uRow);
    // An embedded object's class chain against the stored one from a row (the
    // row is below the class count). A chain found equal level by level is
    // remembered for the row, so later objects of that class skip the walk.
    // The remembered match answers inline (each object read asks once).
    bool _CheckStoredChain(qISerializable& a_roObject, unsigned int a_uRow)
    {
        if (a_uRow < m_vRowCache.GetLength())
        {
            qIMetaClass const* const pClass = a_roObject.GetMetaClass();
            if (pClass && m_vRowCache[a_uRow].m_pChecked == pClass)
                return true;
        }
        return _CheckStoredChainFully(a_roObject, a_uRow);
    }
    bool _CheckStoredChainFully(qISerializable& a_roObject, unsigned int a_uRow);
    // A loader hands out a pointer to an object of the table: noted as an edge
    // from the object being read, for the orphans' count at the end (a target
    // of the main object itself is marked reached at once), and remembered
    // for an owner that adopts what it has just read.
    void _NotePointerRead(unsigned int a_uIndex)
    {
        m_uLastPointerRead = a_uIndex;
        if (m_uReadingTop == c_uNoParent || a_uIndex == m_uReadingTop)
            return;
        if (m_uReadingTop == m_vuMainReached.GetLength())
        {
            m_uMainReachedCount += m_vuMainReached[a_uIndex] ^ 1;
            m_vuMainReached[a_uIndex] = 1;
        }
        else
            m_vuPointerEdges.AddParam(m_uReadingTop), m_vuPointerEdges.AddParam(a_uIndex);
    }

    // Saving: the pointers of the object written at the top (table index, or
    // the table's count for the main object) come from the pre-pass's record.
    void _ReplayPointersOf(unsigned int a_uTop);
    // Saving: a pointed object's table index, c_uNone when the pre-pass did not meet it.
    unsigned int _SavedIndexOf(qISerializable const* a_pObject)
    {
        if (m_uReplay < m_uReplayEnd && m_oReplay.m_vRecords[m_uReplay].m_pObject == a_pObject)
            return m_oReplay.m_vRecords[m_uReplay++].m_uIndex;
        m_uReplay = m_uReplayEnd;           // out of step: the rest of this object looks up
        return m_oObjectIndex.Find(a_pObject);
    }

    unsigned int m_uLoadDepth = 0;          // objects being read, one inside another
    qCObjectIndexMap m_oObjectIndex;                    // saving: the table's index; loading: built for adoptions
    qSPointerReplay m_oReplay;
    unsigned int m_uReplay = 0;
    unsigned int m_uReplayEnd = 0;
    qCTVector<unsigned char> m_vuAdopted;               // one mark per table object
    qCTVector<unsigned int> m_vuAdopter;                // per adopted object: the table index of its owner (the count: the main object)
    char const* m_szFailureRule = nullptr;
    unsigned long long m_uFailurePosition = 0;

private:
    // After a successful load: the table objects no pointer from the main
    // object's graph reaches, that no owner adopted and that are not queued
    // already, join the objects deleted once post-load is over. The file
    // loads as before; only what nothing holds is freed.
    void _QueueOrphansForDeletion();
    // With m_bMainOwnsWhatItReaches, after the orphans: every table object
    // whose owners (its adopter, theirs, ...) end neither at the main object
    // nor at an object queued for deletion is queued with the first of them
    // that no one adopted. False when one was.
    bool _QueueWhatNoOwnerTook();

    struct qSRowCache
    {
        qIMetaClass const* m_pClass;        // for the object table
        qIMetaClass const* m_pChecked;      // a class whose chain matched the row's exactly
        bool m_bResolved;
    };
    qCTVector<qSRowCache> m_vRowCache;
    // GetLoadedClassInfo asks the same few classes for every object read: the
    // rows it found, by class id, until the class index changes.
    struct qSClassInfoSlot
    {
        unsigned int m_uId = 0;
        bool m_bSet = false;
        qCMetaClassSaveInfo const* m_pRow = nullptr;
    };
    // Two slots per hashed set, the newer first, so two classes asked in
    // turn that share a set do not keep evicting each other.
    static constexpr unsigned int c_uClassInfoSetBits = 4;
    mutable qSClassInfoSlot m_aClassInfoSlots[2u << c_uClassInfoSetBits];
    // The first slot of the class's set.
    static unsigned int _ClassInfoSet(unsigned int a_uClassId)
    {
        return ((a_uClassId * 0x9E3779B1u) >> (32 - c_uClassInfoSetBits)) * 2;
    }
    qSClassInfo _GetLoadedClassInfo(unsigned int a_uClassId) const;
    void _ClearClassInfoSlots()
    {
        for (qSClassInfoSlot& r : m_aClassInfoSlots)
            r.m_bSet = false;
    }
    unsigned int m_uReadingTop = c_uNoParent;           // table index of the object read at the top, the count for the main object
    qCTVector<unsigned int> m_vuPointerEdges;           // (reader, target) pairs of the current load
    qCTVector<unsigned int> m_vuForgottenEdges;         // such pairs whose pointer a post-load replaced
    qCTVector<unsigned char> m_vuMainReached;           // per table object: the main object points to it
    unsigned int m_uLastClassRow = 0;                   // the row _FindClassIndex found last
    unsigned int m_uLastPointerRead = c_uNoParent;      // table index a loader handed out last
    unsigned int m_uMainReachedCount = 0;
};

// Finds every class and every object reachable by pointer from the main
// object by walking the same Serialize methods; values are not touched.
class qCDependencyParser : public qISerializer
{
public:
    qCTVector<qISerializable*>& m_rvpObjects;
    qCTVector<qCMetaClassSaveInfo>& m_rvClasses;
    qCTVector<qISerializable*> m_vpPending;                        // worked last in, first out
    qISerializable* m_pParsedMain;

    // a_roIndex maps the objects of a_rvpObjects to their indexes and is kept
    // so; a_pReplay, when given, records the pointers met object by object.
    qCDependencyParser(qCTVector<qISerializable*>& a_rvpObjects, qCTVector<qCMetaClassSaveInfo>& a_rvClasses,
                       qISerializable* a_pMain, qCObjectIndexMap& a_roIndex, qSPointerReplay* a_pReplay = nullptr);
    ~qCDependencyParser() override { m_vpPending.Clear(); }

    bool IsSaving() const override { return true; }
    bool ProcessObjectAndPointers(qISerializable& a_roObject, char const* a_szName) override;
    void AddMetaClassIfNeeded(qIMetaClass const& a_roClass);       // with its ancestors not yet listed
    bool ContinueParsing();
    bool ContainsClassInfo(unsigned int a_uId) const;

    using qISerializer::Serialize;
    bool Serialize(qISerializable*& a_rpObject, char const* a_szName) override;
    bool Serialize(qISerializable& a_roObject, char const* a_szName) override;
    bool Serialize(int&, char const*) override { return true; }
    bool Serialize(unsigned int&, char const*) override { return true; }
    bool Serialize(long long&, char const*) override { return true; }
    bool Serialize(unsigned long long&, char const*) override { return true; }
    bool Serialize(float&, char const*) override { return true; }
    bool Serialize(bool&, char const*) override { return true; }
    bool Serialize(unsigned char&, char const*) override { return true; }
    bool Serialize(qCTString<char>&, char const*) override { return true; }
    bool Serialize(qCTString<wchar_t>&, char const*) override { return true; }
    bool SerializeRawBytes(void*, unsigned int) override { return true; }   // no pointer in plain bytes
    bool IsGatheringObjects() const override { return true; }
    bool Serialize(char*, unsigned int, char const*) override { return true; }
    bool Serialize(wchar_t*, unsigned int, char const*) override { return true; }
    bool Serialize(void*, unsigned int, char const*) override { return true; }

private:
    qCObjectIndexMap& m_roIndex;            // objects already in the table: a graph of n objects takes about n steps
    qSPointerReplay* m_pReplay;
    qCTVector<unsigned int> m_vuPendingIndex;   // the table index of each pending object
    // Classes known to be listed with their ancestors, by address: most
    // objects repeat a few classes, so the table is rarely searched.
    qIMetaClass const* m_apListedClasses[16] = {};
};

// Compares a loaded object's class chain with the class table, level by level.
class qCClassInfoLoaderHarvester : public qIClassInfoHarvester
{
public:
    qCClassInfoLoaderHarvester(qISerializer& a_roLoader, qISerializable& a_roObject, unsigned int a_uStoredId)
        : m_roLoader(a_roLoader), m_roObject(a_roObject), m_uExpectedId(a_uStoredId)
    {
    }
    bool OnNewClass(qCTStr<char> const& a_rsName, unsigned int a_uId, unsigned int a_uMajor,
                    unsigned int a_uMinor) override;

    qISerializer& m_roLoader;
    qISerializable& m_roObject;
    unsigned int m_uExpectedId;
    int m_iAddedClasses = 0;
    bool m_bStopped = false;
    bool m_bExact = true;                   // every level matched without a change handler
};

// The generic entry of reflection and container code.
template <class T>
struct qSTSerialize
{
    static bool Serialize(qISerializer& a_roSerializer, T& a_rValue, char const* a_szName)
    {
        return a_roSerializer.Serialize(a_rValue, a_szName);
    }
};

unsigned int qHashObjectAddress(void const* a_p);
