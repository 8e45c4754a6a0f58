// Levels of 1,000 and 10,000 objects of a test kind (a name, game flags, a
// sync pointer and one member component) read from a text level file, from
// a binary one and through the level resource's path (text read, written as
// a binary stream, read back), beside parsing the equivalent JSON document and
// filling the same fields of the same objects from its DOM.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Kernel/qGlobalFunction.h"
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
    qCGoComponent m_oPart;
};
} // namespace

qIMPLEMENT_CLASS(qCBenchLevelGo);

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

void BM_LevelFromText(benchmark::State& a_rState)
{
    SLevelFiles const& ro = BenchFiles(static_cast<unsigned int>(a_rState.range(0)));
    for (auto _ : a_rState)
    {
        qCGameLevel oLevel;
        BenchReadText(ro.m_sText, oLevel);
        a_rState.PauseTiming();
        oLevel.Clear();
        a_rState.ResumeTiming();
    }
}

void BM_LevelFromBinary(benchmark::State& a_rState)
{
    SLevelFiles const& ro = BenchFiles(static_cast<unsigned int>(a_rState.range(0)));
    qCMemoryBinaryStream oStream;
    oStream.m_vContent.CopyFrom(ro.m_vBinary.data(), static_cast<unsigned int>(ro.m_vBinary.size()));
    for (auto _ : a_rState)
    {
        qCGameLevel oLevel;
        if (!oLevel.LoadFromBinaryStream(oStream, nullptr, nullptr))
            std::abort();
        a_rState.PauseTiming();
        oLevel.Clear();
        a_rState.ResumeTiming();
    }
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
BENCHMARK(BM_LevelFromJson)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
