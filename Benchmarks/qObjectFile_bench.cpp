// Object files of 100,000 objects (a three-level chain of classes holding an
// int, a float, a text, an 8-byte buffer and a pointer to another object),
// beside a JSON document of the same content: our text loader against parsing
// the JSON and setting the same fields from its DOM, our text saver against
// the JSON writer, our binary loader against a plain copy of its bytes, and
// the binary loader on a file against the same bytes in memory.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qTextLoader.h"

namespace
{
// Also the largest count the scene accepts on load and the modulus of the links between leaves.
constexpr unsigned int c_uObjects = 100000;

class qCBenchBase : public qISerializable
{
    // One function both saves and loads, so the order of the calls is the order of the fields in
    // the file. The && chain stops at the first field that fails.
    qDECLARE_CLASS(qCBenchBase, qISerializable, 920001)
    bool Serialize(qISerializer& s) override { return s.Serialize(m_i, "Int") && s.Serialize(m_f, "Float"); }
    int m_i = 0;
    float m_f = 0.0f;
};

class qCBenchMiddle : public qCBenchBase
{
    qDECLARE_CLASS(qCBenchMiddle, qCBenchBase, 920002)
    bool Serialize(qISerializer& s) override { return qCBenchBase::Serialize(s) && s.Serialize(m_s, "Name"); }
    qCTString<char> m_s;
};

class qCBenchLeaf : public qCBenchMiddle
{
    qDECLARE_CLASS(qCBenchLeaf, qCBenchMiddle, 920003)
    bool Serialize(qISerializer& s) override
    {
        // The inherited fields go first, so a leaf is stored as Int, Float, Name, Bytes, Next.
        // Bytes is passed as an address and a size, so changing the array's length changes the
        // format.
        return qCBenchMiddle::Serialize(s) && s.Serialize(static_cast<void*>(m_auc), sizeof(m_auc), "Bytes")
            && s.Serialize(m_pNext, "Next");
    }
    unsigned char m_auc[8] = {};
    // Refers to another leaf without owning it; leaves are destroyed through the scene's list.
    qISerializable* m_pNext = nullptr;
};

// The main object: every leaf by pointer.
class qCBenchScene : public qISerializable
{
    qDECLARE_CLASS(qCBenchScene, qISerializable, 920004)
    bool Serialize(qISerializer& s) override
    {
        // When saving this is the count written; when loading, Serialize replaces it with the
        // count from the file.
        unsigned int uCount = m_vpLeaves.GetLength();
        if (!s.Serialize(uCount, "Count"))
            return false;
        if (!s.IsSaving())
        {
            // Checked before the list is resized, so a file that claims 100,001 leaves is refused
            // without allocating for them.
            if (uCount > c_uObjects)
                return false;
            // The loop below loads into existing elements, so the list must have its full length
            // first.
            m_vpLeaves.SetLength(uCount, true);
        }
        for (unsigned int u = 0; u < uCount; ++u)
            if (!s.Serialize(m_vpLeaves[u], "Leaf"))
                return false;
        return true;
    }
    qCTVector<qISerializable*> m_vpLeaves;
};
} // namespace

qIMPLEMENT_CLASS(qCBenchBase);
qIMPLEMENT_CLASS(qCBenchMiddle);
qIMPLEMENT_CLASS(qCBenchLeaf);
qIMPLEMENT_CLASS(qCBenchScene);

namespace
{
// The same content as a plain C++ graph filled from JSON.
struct SJsonLeaf
{
    int m_i = 0;
    float m_f = 0.0f;
    std::string m_s;
    unsigned char m_auc[8] = {};
    SJsonLeaf* m_pNext = nullptr;
};

// Builds the leaf graph once and keeps it beside its text, binary and JSON forms, which the
// benchmarks load or compare against. The graph must be complete, links included, before the first
// save.
struct SFixture
{
    qCBenchScene m_oScene;
    std::string m_sText;
    std::vector<unsigned char> m_vBinary;
    std::string m_sJson;

    SFixture()
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true);
        for (unsigned int u = 0; u < c_uObjects; ++u)
        {
            qCBenchLeaf* const p = new qCBenchLeaf;
            // The largest product, 99,999 * 7919 = 791,892,081, still fits in an int.
            p->m_i = static_cast<int>(u * 7919u);
            p->m_f = static_cast<float>(u) * 0.37f;
            p->m_s = ("object" + std::to_string(u)).c_str();
            for (unsigned int b = 0; b < 8; ++b)
                p->m_auc[b] = static_cast<unsigned char>(u + b * 31);
            m_oScene.m_vpLeaves.AddParam(p);
        }
        // A second loop, because a link may lead to a leaf created later: leaf 0 points to leaf 5.
        // As 13 shares no factor with 100,000, each leaf is the target of exactly one link, and
        // none points to itself.
        for (unsigned int u = 0; u < c_uObjects; ++u)
            static_cast<qCBenchLeaf*>(m_oScene.m_vpLeaves[u])->m_pNext = m_oScene.m_vpLeaves[(u * 13 + 5) % c_uObjects];
        m_sText = SaveText();
        qCMemoryBinaryStream oBinary;
        qCBinarySaver oSaver;
        if (!oSaver.Open(oBinary) || !oSaver.ProcessObjectAndPointers(m_oScene, "Object"))
            std::abort();
        // Copies the bytes out, since the stream is local to this constructor.
        m_vBinary.assign(oBinary.m_vContent.m_ptData, oBinary.m_vContent.m_ptData + oBinary.m_vContent.GetLength());
        m_sJson = SaveJson();
    }

    // Used by the fixture and timed by the text saver benchmark, so that time includes creating
    // the stream and copying the result into a std::string. SaveJson ends with the same kind of
    // copy.
    std::string SaveText()
    {
        qCMemoryTextStream oStream;
        qCTextSaver oSaver;
        if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(m_oScene, "Object"))
            std::abort();
        return std::string(oStream.m_sContent.m_sz, oStream.m_sContent.GetLength());
    }

    // Objects by index, then the scene's list of indexes: what the text file says.
    std::string SaveJson()
    {
        rapidjson::StringBuffer oBuffer;
        rapidjson::Writer<rapidjson::StringBuffer> oWriter(oBuffer);
        oWriter.StartObject();
        oWriter.Key("objects");
        oWriter.StartArray();
        char acHex[17];
        for (unsigned int u = 0; u < c_uObjects; ++u)
        {
            qCBenchLeaf const* const p = static_cast<qCBenchLeaf const*>(m_oScene.m_vpLeaves[u]);
            oWriter.StartObject();
            oWriter.Key("class");
            // Same number as in qCBenchLeaf's declaration; the JSON reader compares against it, so
            // the three must change together.
            oWriter.Uint(920003);
            oWriter.Key("Int");
            oWriter.Int(p->m_i);
            oWriter.Key("Float");
            oWriter.Double(static_cast<double>(p->m_f));
            oWriter.Key("Name");
            oWriter.String(p->m_s.m_sz, p->m_s.GetLength());
            for (unsigned int b = 0; b < 8; ++b)
            {
                // Writes each byte as two letters from 'a' to 'p', low half first. Byte 31 has
                // halves 15 and 1 and becomes "pb".
                acHex[b * 2] = static_cast<char>('a' + (p->m_auc[b] & 15));
                acHex[b * 2 + 1] = static_cast<char>('a' + (p->m_auc[b] >> 4));
            }
            oWriter.Key("Bytes");
            // The length is given explicitly, so the buffer needs no terminator.
            oWriter.String(acHex, 16);
            oWriter.Key("Next");
            // A leaf holds a pointer and not an index, so the target is computed again with the
            // constructor's formula; the two must stay equal for both files to describe the same
            // graph.
            oWriter.Uint(static_cast<unsigned int>((u * 13 + 5) % c_uObjects));
            oWriter.EndObject();
        }
        oWriter.EndArray();
        oWriter.Key("scene");
        oWriter.StartArray();
        for (unsigned int u = 0; u < c_uObjects; ++u)
            oWriter.Uint(u);
        oWriter.EndArray();
        oWriter.EndObject();
        return std::string(oBuffer.GetString(), oBuffer.GetSize());
    }
};

// Built on the first call and shared afterwards. The benchmarks call it ahead of their timed
// loops, which keeps the construction out of their results.
SFixture& Fixture()
{
    static SFixture s_oFixture;
    return s_oFixture;
}

void DestroyScene(qCBenchScene& a_roScene)
{
    // Walks the list only. Following m_pNext as well would destroy leaves twice, since every leaf
    // is also some other leaf's target. Destruction goes through the metaclass because the list
    // holds base pointers.
    for (unsigned int u = 0; u < a_roScene.m_vpLeaves.GetLength(); ++u)
        a_roScene.m_vpLeaves[u]->GetMetaClass()->DestroyObject(a_roScene.m_vpLeaves[u]);
    // Leaves no dangling pointers in the list.
    a_roScene.m_vpLeaves.Clear();
}

void BM_qCTextLoader(benchmark::State& a_rState)
{
    SFixture& ro = Fixture();
    for (auto _ : a_rState)
    {
        // Copying the text into a fresh stream and constructing the scene stay outside the timing;
        // creating the loader, opening it and loading are inside.
        a_rState.PauseTiming();
        qCMemoryTextStream oStream;
        oStream.m_sContent = ro.m_sText.c_str();
        qCBenchScene oScene;
        a_rState.ResumeTiming();
        qCTextLoader oLoader;
        if (!oLoader.Open(oStream) || !oLoader.ProcessObjectAndPointers(oScene, "Object"))
            a_rState.SkipWithError("load failed");
        a_rState.PauseTiming();
        DestroyScene(oScene);
        // The timer restarts before the scope ends, so the destructors of the loader, the emptied
        // scene and the stream are counted, while destroying the leaves is not.
        a_rState.ResumeTiming();
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(ro.m_sText.size()));
}
BENCHMARK(BM_qCTextLoader)->Unit(benchmark::kMillisecond);

void BM_JsonParseAndFill(benchmark::State& a_rState)
{
    SFixture& ro = Fixture();
    for (auto _ : a_rState)
    {
        // Created anew in each iteration, so building the DOM and releasing it are both part of
        // the time.
        rapidjson::Document oDocument;
        oDocument.Parse(ro.m_sJson.data(), ro.m_sJson.size());
        rapidjson::Value const& roObjects = oDocument["objects"];
        std::vector<SJsonLeaf*> vpObjects;
        // First pass: creates every leaf, so that the second pass can turn a Next index into a
        // pointer even when it leads forward, as from object 0 to object 5.
        for (auto const& roObject : roObjects.GetArray())
        {
            if (roObject["class"].GetUint() != 920003)
                a_rState.SkipWithError("unknown class");
            vpObjects.push_back(new SJsonLeaf);
        }
        unsigned int uIndex = 0;
        for (auto const& roObject : roObjects.GetArray())
        {
            SJsonLeaf& roLeaf = *vpObjects[uIndex++];
            roLeaf.m_i = roObject["Int"].GetInt();
            roLeaf.m_f = static_cast<float>(roObject["Float"].GetDouble());
            roLeaf.m_s.assign(roObject["Name"].GetString(), roObject["Name"].GetStringLength());
            char const* const pHex = roObject["Bytes"].GetString();
            // Reverses SaveJson's encoding: "pb" gives 15 | (1 << 4) = 31.
            for (unsigned int b = 0; b < 8; ++b)
                roLeaf.m_auc[b] = static_cast<unsigned char>((pHex[b * 2] - 'a') | ((pHex[b * 2 + 1] - 'a') << 4));
            unsigned int const uNext = roObject["Next"].GetUint();
            // An index past the end becomes a null link instead of reading outside the vector.
            roLeaf.m_pNext = uNext < vpObjects.size() ? vpObjects[uNext] : nullptr;
        }
        std::vector<SJsonLeaf*> vpScene;
        for (auto const& roIndex : oDocument["scene"].GetArray())
            vpScene.push_back(vpObjects[roIndex.GetUint()]);
        benchmark::DoNotOptimize(vpScene.data());
        // Deleting the leaves is left out, matching DestroyScene in the loader benchmarks.
        a_rState.PauseTiming();
        for (SJsonLeaf* p : vpObjects)
            delete p;
        a_rState.ResumeTiming();
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(ro.m_sJson.size()));
}
BENCHMARK(BM_JsonParseAndFill)->Unit(benchmark::kMillisecond);

void BM_qCTextSaver(benchmark::State& a_rState)
{
    SFixture& ro = Fixture();
    for (auto _ : a_rState)
        benchmark::DoNotOptimize(ro.SaveText().size());
}
BENCHMARK(BM_qCTextSaver)->Unit(benchmark::kMillisecond);

void BM_JsonWriter(benchmark::State& a_rState)
{
    SFixture& ro = Fixture();
    for (auto _ : a_rState)
        benchmark::DoNotOptimize(ro.SaveJson().size());
}
BENCHMARK(BM_JsonWriter)->Unit(benchmark::kMillisecond);

void BM_qCBinaryLoader(benchmark::State& a_rState)
{
    SFixture& ro = Fixture();
    for (auto _ : a_rState)
    {
        a_rState.PauseTiming();
        qCMemoryBinaryStream oStream;
        // The copy into the stream is untimed, so the result covers opening and parsing bytes
        // already in memory.
        oStream.m_vContent.CopyFrom(ro.m_vBinary.data(), static_cast<unsigned int>(ro.m_vBinary.size()));
        qCBenchScene oScene;
        a_rState.ResumeTiming();
        qCBinaryLoader oLoader;
        if (!oLoader.Open(oStream) || !oLoader.ProcessObjectAndPointers(oScene, "Object"))
            a_rState.SkipWithError("load failed");
        a_rState.PauseTiming();
        DestroyScene(oScene);
        a_rState.ResumeTiming();
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(ro.m_vBinary.size()));
}
BENCHMARK(BM_qCBinaryLoader)->Unit(benchmark::kMillisecond);

// The same bytes from a file on disk: the loader reads the file whole, then
// parses it as it parses memory.
void BM_qCBinaryLoaderFromFile(benchmark::State& a_rState)
{
    SFixture& ro = Fixture();
    // The static's initialiser writes the file once, on the first call, even if the benchmark
    // function is run again with another iteration count.
    static std::string const s_sPath = [&ro] {
        char const* szTemp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp.
        std::string sPath = std::string(szTemp && szTemp[0] ? szTemp : "/tmp") + "/qobjectfile_bench.ob";
        std::FILE* pFile = std::fopen(sPath.c_str(), "wb");
        if (!pFile || std::fwrite(ro.m_vBinary.data(), 1, ro.m_vBinary.size(), pFile) != ro.m_vBinary.size())
            std::abort();
        // Closing flushes the buffered bytes, so the loader finds the complete file when it opens
        // the path.
        std::fclose(pFile);
        std::atexit([] { std::remove(s_sPath.c_str()); });
        return sPath;
    }();
    for (auto _ : a_rState)
    {
        a_rState.PauseTiming();
        qCBenchScene oScene;
        a_rState.ResumeTiming();
        qCBinaryLoader oLoader;
        // Opening by path is inside the timing, so the difference from BM_qCBinaryLoader is the
        // cost of reading the file.
        if (!oLoader.Open(qCTStr<char>(s_sPath.c_str())) || !oLoader.ProcessObjectAndPointers(oScene, "Object"))
            a_rState.SkipWithError("load failed");
        a_rState.PauseTiming();
        DestroyScene(oScene);
        a_rState.ResumeTiming();
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(ro.m_vBinary.size()));
}
BENCHMARK(BM_qCBinaryLoaderFromFile)->Unit(benchmark::kMillisecond);

void BM_MemcpyBinaryFile(benchmark::State& a_rState)
{
    SFixture& ro = Fixture();
    // Allocated once, before the loop, so the iterations do not pay for the allocation.
    std::vector<unsigned char> vCopy(ro.m_vBinary.size());
    for (auto _ : a_rState)
    {
        std::memcpy(vCopy.data(), ro.m_vBinary.data(), ro.m_vBinary.size());
        benchmark::ClobberMemory();
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * int64_t(ro.m_vBinary.size()));
}
BENCHMARK(BM_MemcpyBinaryFile)->Unit(benchmark::kMillisecond);
} // namespace
