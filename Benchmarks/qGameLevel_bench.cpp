// Levels of 1,000 and 10,000 objects of a test kind (a name, game flags, a
// sync pointer and one member component) read from a text level file, from
// a binary one and through the level resource's path (text read, written as
// a binary stream, read back), beside parsing the equivalent JSON document and
// filling the same fields of the same objects from its DOM. Beside them, a
// hand-written floor for the binary read: the least any reader of that file
// must do per object, in plain code that knows the test kind's stored form.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qTextLoader.h"

namespace
{
class qCBenchLevelGo : public qCGameObject
{
    qDECLARE_CLASS(qCBenchLevelGo, qCGameObject, 920701)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCBenchLevelGo() { AddExistingComponent(m_oPart, "Part"_qs); }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qCGameObject::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oPart, "");
    }
    // The floor's read of one stored object (after its block marker and class
    // row): the fields in stored order, straight into the members.
    template <class Cursor>
    void ReadFloor(Cursor& a_roIn, unsigned int a_uPartRow);
    qCGoComponent m_oPart;
};
} // namespace

qIMPLEMENT_CLASS(qCBenchLevelGo);

namespace
{
// A bounds-checked cursor over the stored bytes; the floor's files are the
// writer's own, so anything unexpected ends the program.
struct SFloorCursor
{
    unsigned char const* m_p;
    unsigned char const* m_pEnd;

    unsigned int U32()
    {
        if (m_pEnd - m_p < 4)
            std::abort();
        unsigned int u;
        std::memcpy(&u, m_p, 4);
        m_p += 4;
        return u;
    }
    bool Bool()
    {
        if (m_p == m_pEnd)
            std::abort();
        return *m_p++ != 0;
    }
    qCTStr<char> Str()
    {
        unsigned int const uLength = U32();
        if (static_cast<unsigned long>(m_pEnd - m_p) < uLength)
            std::abort();
        qCTStr<char> const s(reinterpret_cast<char const*>(m_p), uLength);
        m_p += uLength;
        return s;
    }
    void Expect(unsigned int a_u)
    {
        if (U32() != a_u)
            std::abort();
    }
};

// The synchronizable part every atom stores: allowed, then the default mode
// and the field entries (none for the test kind).
void ReadFloorSync(SFloorCursor& a_roIn, qISynchronizable& a_roAtom)
{
    if (!a_roIn.Bool())
        std::abort();
    if (a_roIn.U32() != a_roAtom.GetSyncDefaultMode() || a_roIn.U32() != 0)
        std::abort();
    a_roAtom.SetSyncAllowed(true);
}
} // namespace

template <class Cursor>
void qCBenchLevelGo::ReadFloor(Cursor& a_roIn, unsigned int a_uPartRow)
{
    ReadFloorSync(a_roIn, *this);
    SetGoName(a_roIn.Str());
    m_sTvFolderName = a_roIn.Str();
    m_bExcludedFromPrefab = a_roIn.Bool();
    m_bVisibleOnStart = a_roIn.Bool();
    m_bVisibleInEdition = a_roIn.Bool();
    m_bPickAllowed = a_roIn.Bool();
    a_roIn.U32();                           // reserved word of the flags
    m_uGameFlags = a_roIn.U32();
    m_oSyncParent.SpecializeTargetType(*GetMetaClass());
    m_bSyncEnabled = a_roIn.Bool();
    if (m_bSyncEnabled)
    {
        a_roIn.Expect(2);                   // the pointer's stored version
        m_oSyncParent.SetTargetName(a_roIn.Str());
    }
    a_roIn.Expect(qISerializer::ms_uBeginBlock);
    a_roIn.Expect(a_uPartRow);
    ReadFloorSync(a_roIn, m_oPart);
    a_roIn.Expect(qISerializer::ms_uEndBlock);
}

namespace
{
struct SLevelFiles
{
    std::string m_sText;
    std::vector<unsigned char> m_vBinary;
    std::string m_sJson;
};

qCBenchLevelGo* BenchCreate() { return qCTRegisterClass<qCBenchLevelGo>::MetaClass()->CreateObjectPtrT<qCBenchLevelGo>(); }

SLevelFiles const& BenchFiles(unsigned int a_uCount)
{
    static SLevelFiles s_aFiles[2];
    SLevelFiles& ro = s_aFiles[a_uCount > 1000 ? 1 : 0];
    if (!ro.m_sText.empty())
        return ro;
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    qCGameLevel oLevel;
    rapidjson::StringBuffer oBuffer;
    rapidjson::Writer<rapidjson::StringBuffer> oWriter(oBuffer);
    oWriter.StartArray();
    for (unsigned int u = 0; u < a_uCount; ++u)
    {
        qCBenchLevelGo* const p = BenchCreate();
        std::string const sName = "Crate" + std::to_string(u);
        std::string const sSync = "level:Crate" + std::to_string(u / 2);
        p->SetGoName(qCTStr<char>(sName.c_str()));
        p->SetGameFlags(u & 0xFF);
        p->SetSyncEnabled(true);
        p->GrabSyncParentPtr().SetTargetName(qCTStr<char>(sSync.c_str()));
        oLevel.AddGameObject(*p);
        oWriter.StartObject();
        oWriter.Key("class");
        oWriter.Uint(qCBenchLevelGo::c_uClassId);
        oWriter.Key("name");
        oWriter.String(sName.c_str(), static_cast<unsigned int>(sName.size()));
        oWriter.Key("flags");
        oWriter.Uint(u & 0xFF);
        oWriter.Key("sync");
        oWriter.String(sSync.c_str(), static_cast<unsigned int>(sSync.size()));
        oWriter.Key("component");
        oWriter.String("Part");
        oWriter.EndObject();
    }
    oWriter.EndArray();
    ro.m_sJson.assign(oBuffer.GetString(), oBuffer.GetSize());
    qCMemoryTextStream oText;
    qCTextSaver oTextSaver;
    qCMemoryBinaryStream oBinary;
    if (!oTextSaver.Open(oText) || !qCGameLevel::_ProcessSerializer(oTextSaver, &oLevel, nullptr, nullptr)
        || !oLevel.SaveToBinaryStream(oBinary, true, nullptr, nullptr))
        std::abort();
    ro.m_sText.assign(oText.m_sContent.m_sz, oText.m_sContent.GetLength());
    ro.m_vBinary.assign(oBinary.m_vContent.m_ptData, oBinary.m_vContent.m_ptData + oBinary.m_vContent.GetLength());
    return ro;
}

void BenchReadText(std::string const& a_sText, qCGameLevel& a_roLevel)
{
    qCMemoryTextStream oStream;
    oStream.m_sContent = a_sText.c_str();
    qCTextLoader oLoader;
    if (!oLoader.Open(oStream) || !qCGameLevel::_ProcessSerializer(oLoader, &a_roLevel, nullptr, nullptr))
        std::abort();
}

// One level read per iteration; its objects are destroyed untimed.
template <class Read>
void TimeLevelReads(benchmark::State& a_rState, Read const& a_Read)
{
    for (auto _ : a_rState)
    {
        qCGameLevel oLevel;
        a_Read(oLevel);
        a_rState.PauseTiming();
        oLevel.Clear();
        a_rState.ResumeTiming();
    }
}

void BM_LevelFromText(benchmark::State& a_rState)
{
    SLevelFiles const& ro = BenchFiles(static_cast<unsigned int>(a_rState.range(0)));
    TimeLevelReads(a_rState, [&](qCGameLevel& a_roLevel) { BenchReadText(ro.m_sText, a_roLevel); });
}

void BM_LevelFromBinary(benchmark::State& a_rState)
{
    SLevelFiles const& ro = BenchFiles(static_cast<unsigned int>(a_rState.range(0)));
    qCMemoryBinaryStream oStream;
    oStream.m_vContent.CopyFrom(ro.m_vBinary.data(), static_cast<unsigned int>(ro.m_vBinary.size()));
    TimeLevelReads(a_rState, [&](qCGameLevel& a_roLevel) {
        if (!a_roLevel.LoadFromBinaryStream(oStream, nullptr, nullptr))
            std::abort();
    });
}

// What the level resource does: the text read, the level written into a
// binary memory stream; then the scene reads that stream.
void BM_LevelThroughGameStream(benchmark::State& a_rState)
{
    SLevelFiles const& ro = BenchFiles(static_cast<unsigned int>(a_rState.range(0)));
    for (auto _ : a_rState)
    {
        qCGameStream oStream;
        {
            qCGameLevel oConverted;
            BenchReadText(ro.m_sText, oConverted);
            if (!oConverted.SaveToBinaryStream(oStream.m_oStream, true, nullptr, nullptr))
                std::abort();
        }
        qCGameLevel oLevel;
        if (!oLevel.LoadFromGameStream(oStream, nullptr, nullptr))
            std::abort();
        a_rState.PauseTiming();
        oLevel.Clear();
        a_rState.ResumeTiming();
    }
}

// The floor: the file's header, class table and object table read by hand;
// each object of the test kind made through its meta-class, its block read
// into its members, then handed to the level as a read does. Nothing a
// general reader needs (class-chain checks, post-load lists, ownership marks,
// pointer bookkeeping) is done; the level's graph, the one object of another
// kind, is left unread.
void FloorReadBinary(std::vector<unsigned char> const& a_vBytes, qCGameLevel& a_roLevel)
{
    SFloorCursor oIn{a_vBytes.data(), a_vBytes.data() + a_vBytes.size()};
    oIn.U32();                              // minor
    for (unsigned int u = oIn.U32(); u > 0; --u)
        oIn.Str(), oIn.Str();               // flags
    oIn.Expect(1);
    oIn.Bool(), oIn.Bool(), oIn.Bool();     // parts present
    oIn.Expect(qISerializer::ms_uBeginBlock);
    unsigned int const uRows = oIn.U32();
    unsigned int uKindRow = ~0u;
    unsigned int uPartRow = ~0u;
    for (unsigned int u = 0; u < uRows; ++u)
    {
        oIn.Str();
        unsigned int const uId = oIn.U32();
        oIn.U32(), oIn.U32(), oIn.U32();    // version, parent
        if (uId == qCBenchLevelGo::c_uClassId)
            uKindRow = u;
        else if (uId == qCGoComponent::c_uClassId)
            uPartRow = u;
    }
    oIn.Expect(qISerializer::ms_uEndBlock);
    oIn.Expect(qISerializer::ms_uBeginBlock);
    unsigned int const uObjects = oIn.U32();
    qIMetaClass const* const pKind = qCMetaClassLister::GrabInstance().TryFindMetaClass(qCBenchLevelGo::c_uClassId);
    qCTVector<qCGameObject*>& rvpObjects = a_roLevel.m_vpGameObjects;
    rvpObjects.SetLength(uObjects, true);
    unsigned int uMade = 0;
    for (unsigned int u = 0; u < uObjects; ++u)
        if (oIn.U32() == uKindRow)
            rvpObjects[uMade++] = static_cast<qCBenchLevelGo*>(pKind->CreateObject());
    rvpObjects.SetLength(uMade, true);
    oIn.Expect(qISerializer::ms_uEndBlock);
    for (unsigned int u = 0; u < uMade; ++u)
    {
        oIn.Expect(qISerializer::ms_uBeginBlock);
        oIn.Expect(uKindRow);
        qCBenchLevelGo& ro = *static_cast<qCBenchLevelGo*>(rvpObjects[u]);
        ro.ReadFloor(oIn, uPartRow);
        oIn.Expect(qISerializer::ms_uEndBlock);
        ro.SetLevel(&a_roLevel);
    }
}

// The floor must read what the real reader reads, field for field.
void FloorCheck(SLevelFiles const& a_ro)
{
    qCGameLevel oFloor;
    FloorReadBinary(a_ro.m_vBinary, oFloor);
    qCMemoryBinaryStream oStream;
    oStream.m_vContent.CopyFrom(a_ro.m_vBinary.data(), static_cast<unsigned int>(a_ro.m_vBinary.size()));
    qCGameLevel oReal;
    if (!oReal.LoadFromBinaryStream(oStream, nullptr, nullptr)
        || oFloor.GetGameObjects().GetLength() != oReal.GetGameObjects().GetLength())
        std::abort();
    for (unsigned int u = 0; u < oReal.GetGameObjects().GetLength(); ++u)
    {
        auto const& rA = *static_cast<qCBenchLevelGo const*>(oFloor.GetGameObjects()[u]);
        auto const& rB = *static_cast<qCBenchLevelGo const*>(oReal.GetGameObjects()[u]);
        auto& rPtrA = const_cast<qCBenchLevelGo&>(rA).GrabSyncParentPtr();
        auto& rPtrB = const_cast<qCBenchLevelGo&>(rB).GrabSyncParentPtr();
        if (!rA.GetGoName().Equals(rB.GetGoName()) || rA.GetGameFlags() != rB.GetGameFlags()
            || rA.IsSyncEnabled() != rB.IsSyncEnabled() || !rPtrA.GetTargetName().Equals(rPtrB.GetTargetName())
            || rPtrA.GetTargetType() != rPtrB.GetTargetType() || rA.IsSyncAllowed() != rB.IsSyncAllowed()
            || rA.m_oPart.IsSyncAllowed() != rB.m_oPart.IsSyncAllowed() || rA.GetLevel() != &oFloor
            || !rA.m_oPart.GetComponentName().Equals(rB.m_oPart.GetComponentName()))
            std::abort();
    }
}

void BM_LevelFloorFromBinary(benchmark::State& a_rState)
{
    SLevelFiles const& ro = BenchFiles(static_cast<unsigned int>(a_rState.range(0)));
    FloorCheck(ro);
    TimeLevelReads(a_rState, [&](qCGameLevel& a_roLevel) { FloorReadBinary(ro.m_vBinary, a_roLevel); });
}

// The JSON peer: parse, then make each object through its meta-class and set
// the same fields the level's reader sets.
void BM_LevelFromJson(benchmark::State& a_rState)
{
    SLevelFiles const& ro = BenchFiles(static_cast<unsigned int>(a_rState.range(0)));
    for (auto _ : a_rState)
    {
        rapidjson::Document oDocument;
        oDocument.Parse(ro.m_sJson.c_str(), ro.m_sJson.size());
        if (oDocument.HasParseError() || !oDocument.IsArray())
            std::abort();
        qCTVector<qCGameObject*> vpObjects;
        for (auto const& rItem : oDocument.GetArray())
        {
            if (rItem["class"].GetUint() != qCBenchLevelGo::c_uClassId)
                std::abort();
            qCBenchLevelGo* const p = BenchCreate();
            auto const& rName = rItem["name"];
            p->SetGoName(qCTStr<char>(rName.GetString(), rName.GetStringLength()));
            p->SetGameFlags(rItem["flags"].GetUint());
            auto const& rSync = rItem["sync"];
            p->SetSyncEnabled(true);
            p->GrabSyncParentPtr().SetTargetName(qCTStr<char>(rSync.GetString(), rSync.GetStringLength()));
            auto const& rPart = rItem["component"];
            p->m_oPart.m_sName = qCTStr<char>(rPart.GetString(), rPart.GetStringLength());
            vpObjects.AddParam(p);
        }
        a_rState.PauseTiming();
        for (unsigned int u = 0; u < vpObjects.GetLength(); ++u)
            qISerializer::_DestroyObject(vpObjects[u]);
        a_rState.ResumeTiming();
    }
}
} // namespace

BENCHMARK(BM_LevelFromText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFromBinary)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelThroughGameStream)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFloorFromBinary)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFromJson)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
