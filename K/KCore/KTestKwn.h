// A writer of ".KWN" files for tests and sample content: headers, class
// tables and text lists field by field (the engine writes none of them), the
// class blocks through CKTypeBundleSave, and object data through each
// object's Save, or through a writer function where Save does not match Load.
// References are written as the handles the loader resolves: game objects by
// their place in their run, level objects by their class entry's handle
// bundle. Everything goes through CKFileMem into bytes.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "K/KBasic/CGuid.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/CKTypeBundleSave.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKLoadingInterfaces.h"

namespace kwn
{
using Bytes = std::vector<uint8_t>;
using Writer = std::function<bool(IKFile*)>;

// An object to write: its data comes from a_Write, or from its Save.
struct SObject
{
    // Not explicit, so a bare pointer can stand in a list of objects. The object is borrowed and
    // must outlive the writing; an empty a_Write selects its Save.
    SObject(IKSerializable* a_pObject, Writer a_Write = {}) : m_pObject(a_pObject), m_Write(std::move(a_Write)) {}
    IKSerializable* m_pObject;
    Writer m_Write;
};

// Writes references as the handles recorded for their objects.
class CHandleWriter : public IKSavingInterfaces
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 6; }
    int RegisterSerializableObject(IKSerializable*, IKSerializable*) override { return 1; }
    void SetCurrentlyRegisteringStream(char) override {}
    char GetCurrentlyRegisteringStream() override { return -1; }
    bool KUIsClassRegistered(IKSerializable*) override { return false; }
    bool KUSaveFileName(IKFile*, char const*) override { return false; }
    int KUWriteGuidHandle(IKSerializable*) override { return 0; }
    int KUGetCurrentGuidFile() override { return 0; }
    int GetTargetPlateform() override { return 5; }
    unsigned WriteAsHandle(IKFile* a_pFile, IKSerializable* a_pObject) override
    {
        auto it = m_Handles.find(a_pObject);
        // The GUID form needs both an entry in m_ByGuid and an object that answers a GUID;
        // otherwise the recorded handle is used. An object with neither comes out as null, so a
        // reference to something left out of the file raises no error here.
        bool bGuid = a_pObject && m_ByGuid.count(a_pObject) && a_pObject->GetGuid();
        uint32_t u32Handle = bGuid ? 0xFFFFFFFD : it == m_Handles.end() ? 0xFFFFFFFF : it->second;
        unsigned uWritten = a_pFile->Write(&u32Handle, 4);
        if (bGuid)
        {
            a_pObject->GetGuid()->Save(a_pFile);
        }
        return uWritten;
    }
    unsigned WriteAsContiguousHandles(IKFile* a_pFile, IKSerializable*& a_pFirst, unsigned a_uCount) override
    {
        unsigned uTotal = 0;
        for (unsigned i = 0; i < a_uCount; ++i)
        {
            uTotal += WriteAsHandle(a_pFile, (&a_pFirst)[i]);
        }
        return uTotal;
    }
    // A texture is referred to by its name, not by a handle. A null texture gives an empty name,
    // which is just the two length bytes.
    unsigned WriteTexture(IKFile* a_pFile, CTexture* a_pTexture) override
    {
        return WriteName(a_pFile, a_pTexture ? a_pTexture->name : "");
    }
    int ExportMemoryCard(IKFile*, ESerializationType, unsigned) override { return 0; }

    // A 16-bit length, then the characters without a terminator: "abc" takes 5 bytes. Names must
    // be shorter than 32768 characters for the length to fit.
    static unsigned WriteName(IKFile* a_pFile, std::string const& a_sName)
    {
        auto i16Length = static_cast<int16_t>(a_sName.size());
        return a_pFile->Write(&i16Length, 2) + a_pFile->Write(a_sName.data(), static_cast<unsigned>(a_sName.size()));
    }

    std::map<IKSerializable const*, uint32_t> m_Handles;
    std::set<IKSerializable const*> m_ByGuid;  // written as their GUID
};

// A memory file that writes through a handle writer; Take gives the bytes.
class COut
{
public:
    explicit COut(CHandleWriter* a_pHandles)
    {
        m_Block.Create(256, 4096);
        // The file is opened on a memory block, whose address is passed where a path would go.
        m_File.Open(reinterpret_cast<char const*>(&m_Block), IKFile::eOpenWrite, nullptr);
        m_File.m_pSavingInterface = a_pHandles;
    }
    // Copies the value's bytes as they lie in memory, so the argument's type decides the field's
    // width. Callers cast for that reason: an int passed where the format has 16 bits would shift
    // everything after it.
    template <class T>
    bool Put(T const& a_Value)
    {
        return m_File.Write(&a_Value, sizeof a_Value) == sizeof a_Value;
    }
    // Reserves 4 bytes, writes the data, then fills the reserved bytes in with the end offset. If
    // the data fails, the chain stops there and the placeholder stays unpatched.
    bool Block(SObject const& a_Object, ESerializationType a_eType)
    {
        return KPushPlaceholder(&m_File, 4) &&
               (a_Object.m_Write ? a_Object.m_Write(&m_File) : a_Object.m_pObject->Save(&m_File, a_eType) == 1) &&
               KPatchEndOffset(&m_File);
    }
    // Gives a copy, so the bytes outlive this object.
    Bytes Take() const { return Bytes(m_Block.m_pData, m_Block.m_pData + m_Block.m_i32Length); }
    IKFile* File() { return &m_File; }

private:
    // Declared before m_File so that it is destroyed after the file opened on it.
    CFileInMem m_Block;
    CKFileMem m_File;
};

// Packs the type into bits 0 to 5, the id into bits 6 to 16 and the index from bit 17 up. Type 12,
// id 97, index 2 gives 12 + 6208 + 262144 = 268364. A type above 63 or an id above 2047 would
// spill into the next field.
inline uint32_t Handle(unsigned a_uType, unsigned a_uId, uint32_t a_u32Index)
{
    return a_uType + (a_uId << 6) + (a_u32Index << 17);
}

// ---- The game file ----------------------------------------------------------------

struct SGameRun
{
    unsigned m_uType;
    unsigned m_uId;
    bool m_bCreated;
    std::vector<SObject> m_Objects;  // for a created run, objects of the class whose data and GUIDs the file gets
};

// Works in passes over the runs: record every object's handle, count the objects, write the run
// headers, then write the data. Handles come first because an object may refer to one in a later
// run.
inline Bytes GameFile(uint32_t a_u32ManagerId, std::vector<SGameRun> const& a_Runs, CGuid const& a_GameGuid = {})
{
    CHandleWriter handles;
    for (SGameRun const& run : a_Runs)
    {
        for (size_t i = 0; i < run.m_Objects.size(); ++i)
        {
            // The index restarts at 0 in each run, so two runs with the same type and id would
            // give different objects the same handle. An object listed twice keeps its first
            // handle.
            handles.m_Handles.emplace(run.m_Objects[i].m_pObject, Handle(run.m_uType, run.m_uId, uint32_t(i)));
        }
    }
    COut out(&handles);
    uint32_t u32Count = 0;
    for (SGameRun const& run : a_Runs)
    {
        u32Count += uint32_t(run.m_Objects.size());
    }
    out.Put(u32Count);
    a_GameGuid.Save(out.File());
    out.Put(a_u32ManagerId);
    for (SGameRun const& run : a_Runs)
    {
        // The same packing as Handle with index 0: type 12 and id 203 give 13004.
        out.Put(uint32_t(run.m_uType | run.m_uId << 6));
        out.Put(uint32_t(run.m_Objects.size()));
        out.Put(uint8_t(run.m_bCreated ? 1 : 0));
        for (SObject const& object : run.m_Objects)
        {
            // One GUID per object, all zeros for an object that has none, so the list stays in
            // step with the count above.
            if (run.m_bCreated)
            {
                (object.m_pObject->GetGuid() ? *object.m_pObject->GetGuid() : CGuid{}).Save(out.File());
            }
        }
    }
    // Data starts after the last run header. A block does not name its object, so it must come in
    // the same order as the headers.
    for (SGameRun const& run : a_Runs)
    {
        for (SObject const& object : run.m_Objects)
        {
            out.Block(object, eSerializationGame);
        }
    }
    out.Put(uint32_t(0));  // no debug records
    return out.Take();
}

// ---- Levels and streams -----------------------------------------------------------

struct SLevelClass
{
    SLevelClass(unsigned a_uType, unsigned a_uId, uint8_t a_u8Mode = 1, uint8_t a_u8ByGuid = 0, int a_iCreateCount = -1)
        : m_uType(a_uType), m_uId(a_uId), m_u8Mode(a_u8Mode), m_u8ByGuid(a_u8ByGuid), m_iCreateCount(a_iCreateCount)
    {
    }
    unsigned m_uType;
    unsigned m_uId;
    // 0 means existing objects and a create count of 0 by default. With 1 the default count makes
    // room for the objects of all streams together, with other values only for the largest stream.
    uint8_t m_u8Mode;
    uint8_t m_u8ByGuid;
    int m_iCreateCount;                            // A; -1: what the level and its streams need
    std::vector<SObject> m_Level;                  // B objects (mode 0: the existing ones, in the order found)
    std::vector<SObject> m_GuidObjects;            // C existing objects named by GUID
    // The key is narrowed to 8 bits when the objects are added, and it indexes the bundle's stream
    // counts, so it must be within that array.
    std::map<int, std::vector<SObject>> m_Streams; // per stream index
};

// Stands for an object whose data a writer function gives.
class CWriterProxy : public IKSerializable
{
public:
    // Copies the SObject, writer included, so the caller's list may go away; the object it points
    // to must stay. Type and id are forwarded so that the proxy passes for that object's class.
    explicit CWriterProxy(SObject const& a_Object) : m_Object(a_Object) {}
    unsigned GetClassType() const override { return m_Object.m_pObject->GetClassType(); }
    unsigned GetClassID() const override { return m_Object.m_pObject->GetClassID(); }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override
    {
        // Turns the writer's bool into the 1 or 0 that a Save returns.
        return m_Object.m_Write ? (m_Object.m_Write(a_pFile) ? 1 : 0) : m_Object.m_pObject->Save(a_pFile, a_eType);
    }
    SObject m_Object;
};

// One record of a level's debug list: the object and the name GetName answers.
struct SDbgRecord
{
    IKSerializable* m_pObject;
    std::string m_sName;
};

// The classes of a level as the writer groups them: one CKTypeBundleSave per
// type, entries for class ids 0 to the highest used.
class CLevelWriter
{
public:
    // Sizes the tables first and fills them second, since an entry is reached by its class id as
    // an index. A type must be below 15, and each type and id pair should be listed once, because
    // Find stops at the first match.
    explicit CLevelWriter(std::vector<SLevelClass> const& a_Classes) : m_Classes(a_Classes)
    {
        for (SLevelClass const& c : m_Classes)
        {
            // Ids 3 and 7 of one type give 8 entries; the unused ones between are written as
            // empty.
            m_auCounts[c.m_uType] = std::max(m_auCounts[c.m_uType], c.m_uId + 1);
        }
        for (unsigned t = 0; t < 15; ++t)
        {
            m_aTypes[t].Allocate(m_auCounts[t]);
        }
        for (SLevelClass const& c : m_Classes)
        {
            CKIDBundleSave& bundle = m_aTypes[c.m_uType].m_pIDBundles[c.m_uId];
            bundle.SetClass(c.m_uType, c.m_uId, c.m_u8Mode);
            auto Add = [&](SObject const& a_Object, int a_iStream, bool a_bGuid) {
                IKSerializable* pWritten = a_Object.m_pObject;
                if (a_Object.m_Write)
                {
                    m_Proxies.push_back(std::make_unique<CWriterProxy>(a_Object));
                    pWritten = m_Proxies.back().get();
                }
                // Stream -1 stands for the level itself.
                CKHandleBundle* pBundle = a_bGuid ? bundle.AddGuidObject(pWritten)
                                                  : bundle.AddInstance(pWritten, static_cast<int8_t>(a_iStream));
                if (pBundle)
                {
                    // Keyed by the real object even when a proxy was added, because references in
                    // the data point to the real one. If the bundle gives nothing back, no handle
                    // is recorded.
                    m_Handles.m_Handles[a_Object.m_pObject] = pBundle->m_u32Handle;
                }
            };
            for (SObject const& o : c.m_GuidObjects)
            {
                Add(o, -1, true);
                // From here on, references to this object carry its GUID although it may also have
                // a handle.
                m_Handles.m_ByGuid.insert(o.m_pObject);
            }
            for (SObject const& o : c.m_Level)
            {
                Add(o, -1, false);
            }
            for (auto const& [iStream, objects] : c.m_Streams)
            {
                for (SObject const& o : objects)
                {
                    Add(o, iStream, false);
                }
            }
            bundle.Sort();
        }
    }

    // Writes the header, the class table, the level's own objects and the debug lists, in that
    // order. m_DebugLists must be filled before this call. The table runs through types 0 to 14,
    // while the objects follow g_aui32TypeOrder.
    Bytes Level(uint8_t a_u8HeaderByte = 0, CGuid const& a_LevelGuid = {})
    {
        COut out(&m_Handles);
        out.Put(uint32_t(0));
        out.Put(a_u8HeaderByte);
        a_LevelGuid.Save(out.File());
        uint32_t u32Entries = 0;
        for (unsigned uCount : m_auCounts)
        {
            u32Entries += uCount;
        }
        // The total includes the empty entries: highest ids 203 in one type and 3 in another give
        // 204 + 4 = 208.
        out.Put(u32Entries);
        for (unsigned t = 0; t < 15; ++t)
        {
            out.Put(uint16_t(m_auCounts[t]));
            for (unsigned id = 0; id < m_auCounts[t]; ++id)
            {
                WriteEntry(out, t, id);
            }
        }
        out.Put(uint32_t(0));
        out.Put(uint32_t(0));
        for (uint32_t t : g_aui32TypeOrder)
        {
            m_aTypes[t].SaveAllIDs(out.File(), -1);
        }
        out.Put(uint32_t(0));  // a value nothing reads
        WriteDebugLists(out);
        return out.Take();
    }

    // The debug lists the core manager reads after the level's objects, one
    // per sector from sector 0 (none: the level's objects have no names).
    std::vector<std::vector<SDbgRecord>> m_DebugLists;

    // A stream has no header of its own: a count for each class entry, then the stream's objects.
    // The counts have the same shape as the level's class table, so both must come from the same
    // writer.
    Bytes Stream(int a_iStream)
    {
        COut out(&m_Handles);
        for (unsigned t = 0; t < 15; ++t)
        {
            out.Put(uint16_t(m_auCounts[t]));
            for (unsigned id = 0; id < m_auCounts[t]; ++id)
            {
                CKIDBundleSave& bundle = m_aTypes[t].m_pIDBundles[id];
                out.Put(uint16_t(bundle.m_ai16StreamCounts[a_iStream]));
            }
        }
        for (uint32_t t : g_aui32TypeOrder)
        {
            m_aTypes[t].SaveAllIDs(out.File(), static_cast<char>(a_iStream));
        }
        return out.Take();
    }

    // Filled by the constructor and shared by Level and Stream, so an object in a stream can refer
    // to one in the level.
    CHandleWriter m_Handles;

private:
    // Type 9 goes first and the rest ascend. Level and Stream both write their objects in this
    // order.
    static constexpr uint32_t g_aui32TypeOrder[15] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};

    // Returns null for an id that only fills a gap below the highest one used.
    SLevelClass const* Find(unsigned a_uType, unsigned a_uId) const
    {
        for (SLevelClass const& c : m_Classes)
        {
            if (c.m_uType == a_uType && c.m_uId == a_uId)
            {
                return &c;
            }
        }
        return nullptr;
    }
    void WriteDebugLists(COut& a_Out)
    {
        a_Out.Put(uint32_t(m_DebugLists.size()));
        // A list's place is its sector number, so a sector without records still needs an empty
        // list, which writes a count of 0.
        for (std::vector<SDbgRecord> const& list : m_DebugLists)
        {
            a_Out.Put(uint32_t(list.size()));
            for (SDbgRecord const& r : list)
            {
                // After the reference and the name, the remaining fields are zeros and null
                // references. With 4-byte references, a record named "box" takes 4 + 2 + 3 + 4 + 4
                // + 16 + 4 + 4 = 41 bytes.
                uint8_t const au8Raw[16] = {};
                KWriteReference(a_Out.File(), r.m_pObject);
                a_Out.Put(int16_t(r.m_sName.size()));
                a_Out.File()->Write(r.m_sName.data(), unsigned(r.m_sName.size()));
                a_Out.Put(uint32_t(0));
                KWriteReference(a_Out.File(), nullptr);
                a_Out.File()->Write(au8Raw, 16);
                KWriteReference(a_Out.File(), nullptr);
                KWriteReference(a_Out.File(), nullptr);
            }
        }
    }
    // Writes the three counts and two flag bytes of one class entry, then its GUIDs if it has any
    // to list. An id with no class gets zeros throughout, which keeps the later entries at their
    // places.
    void WriteEntry(COut& a_Out, unsigned a_uType, unsigned a_uId)
    {
        SLevelClass const* pClass = Find(a_uType, a_uId);
        CKIDBundleSave& bundle = m_aTypes[a_uType].m_pIDBundles[a_uId];
        int iStreamSlots = 0, iStreamMax = 0;
        for (int16_t i16Count : bundle.m_ai16StreamCounts)
        {
            iStreamSlots += i16Count;
            iStreamMax = std::max<int>(iStreamMax, i16Count);
        }
        // An explicit create count wins. Otherwise, with 3 level objects and streams of 2 and 5,
        // mode 1 gives 3 + 7 = 10 and a mode above 1 gives 3 + 5 = 8.
        int iA = !pClass ? 0
                 : pClass->m_iCreateCount >= 0 ? pClass->m_iCreateCount
                 : pClass->m_u8Mode == 0       ? 0
                                               : bundle.m_i16LevelCount + (pClass->m_u8Mode == 1 ? iStreamSlots : iStreamMax);
        a_Out.Put(uint16_t(iA));
        a_Out.Put(uint16_t(bundle.m_i16LevelCount));
        a_Out.Put(uint16_t(bundle.m_i16GuidObjectCount));
        a_Out.Put(uint8_t(pClass ? pClass->m_u8ByGuid : 0));
        a_Out.Put(uint8_t(pClass ? pClass->m_u8Mode : 0));
        // The bitwise or is zero only when all three counts are zero; such an entry lists no
        // GUIDs.
        if (pClass && pClass->m_u8Mode && pClass->m_u8ByGuid && (iA | bundle.m_i16LevelCount | bundle.m_i16GuidObjectCount))
        {
            // GUIDs are taken from the class description, not from the bundle, which may hold
            // proxies that do not forward GetGuid. These objects must have a GUID, as the pointer
            // is used unchecked; the level objects below get zeros instead.
            for (SObject const& o : pClass->m_GuidObjects)
            {
                o.m_pObject->GetGuid()->Save(a_Out.File());
            }
            for (SObject const& o : pClass->m_Level)
            {
                (o.m_pObject->GetGuid() ? *o.m_pObject->GetGuid() : CGuid{}).Save(a_Out.File());
            }
        }
    }

    std::vector<SLevelClass> m_Classes;
    unsigned m_auCounts[15] = {};
    CKTypeBundleSave m_aTypes[15];
    // Owns the proxies for as long as the writer lives, since Level and Stream save through them
    // later. Holding them by pointer keeps their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<CWriterProxy>> m_Proxies;
};

// ---- Texts --------------------------------------------------------------------------

inline Bytes TextFile(std::vector<SObject> const& a_Objects, ESerializationType a_eType)
{
    // Left empty, so a reference written by a text object comes out as null. Unlike the game file,
    // type and id are two separate 32-bit values in front of each block.
    CHandleWriter handles;
    COut out(&handles);
    out.Put(uint32_t(a_Objects.size()));
    for (SObject const& object : a_Objects)
    {
        out.Put(uint32_t(object.m_pObject->GetClassType()));
        out.Put(uint32_t(object.m_pObject->GetClassID()));
        out.Block(object, a_eType);
    }
    return out.Take();
}
}  // namespace kwn
