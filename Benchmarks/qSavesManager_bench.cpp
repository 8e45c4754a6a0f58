// The saves manager's write of a 1 MB save (a temporary beside the file,
// its sync, the rename, the folder's sync) beside the plain standard way of
// the same bytes: write and fsync over the file in place, which a crash can
// leave half written. The serialization, done when a save starts, is not timed.
#include "Common/Game/qSavesManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qSerializer.h"

namespace
{
// One megabyte of text, the bulk of a save.
class qCBenchSave : public qISerializable
{
    qDECLARE_CLASS(qCBenchSave, qISerializable, 920980)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override { return a_roSerializer.Serialize(m_sData, "Data"); }
    qCTString<char> m_sData;
};

struct SSavesBench
{
    std::string m_sRoot;
    qCBenchSave m_oSave;
    qCSaveHelper m_oSlot;

    SSavesBench()
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true);
        std::string sTemplate = "/tmp/qsavesbench.XXXXXX";
        if (!mkdtemp(sTemplate.data()))
            std::abort();
        m_sRoot = sTemplate + "/";
        g_oSavesMgr.Initialize(qCTStr<char>(m_sRoot.c_str()));
        std::string const sData(1u << 20, 'p');
        m_oSave.m_sData = qCTStr<char>(sData.c_str());
        m_oSlot.Initialize(&m_oSave, "Profile"_qs, ""_qs);
    }
    ~SSavesBench()
    {
        std::remove((m_sRoot + "Profile.ob").c_str());
        std::remove((m_sRoot + "Raw.ob").c_str());
        rmdir(m_sRoot.c_str());
    }
};

SSavesBench& Bench()
{
    static SSavesBench s_oBench;
    return s_oBench;
}
} // namespace
qIMPLEMENT_CLASS(qCBenchSave);

namespace
{
void BM_qCSavesManagerWrite(benchmark::State& a_rState)
{
    SSavesBench& ro = Bench();
    qSTime tFrame;
    tFrame.Increment(1.0f);
    for (auto _ : a_rState)
    {
        a_rState.PauseTiming();
        g_oSavesMgr.StartSaving(ro.m_oSlot, 0.5f);
        g_oSavesMgr.Update(tFrame);                     // the countdown: 0.5 - 1 < 0
        a_rState.ResumeTiming();
        g_oSavesMgr.Update(tFrame);                     // the write
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * ro.m_oSlot.m_oContent.m_vContent.GetLength());
}
BENCHMARK(BM_qCSavesManagerWrite)->Unit(benchmark::kMillisecond);

// The same write with the folder's sync left out, to show what that second
// journal commit costs; never the program's behaviour.
int SavesBenchNoFolderSync(int) { return 0; }
void BM_qCSavesManagerWriteWithoutFolderSync(benchmark::State& a_rState)
{
    qSFileReplaceSteps oSteps;
    oSteps.m_pfSyncFolder = &SavesBenchNoFolderSync;
    _qSetFileReplaceSteps(oSteps);
    BM_qCSavesManagerWrite(a_rState);
    _qSetFileReplaceSteps(qSFileReplaceSteps());
}
BENCHMARK(BM_qCSavesManagerWriteWithoutFolderSync)->Unit(benchmark::kMillisecond);

void BM_WriteFsyncInPlace(benchmark::State& a_rState)
{
    SSavesBench& ro = Bench();
    g_oSavesMgr.StartSaving(ro.m_oSlot, 0.5f);         // the same bytes, serialized once
    qSTime tFrame;
    tFrame.Increment(1.0f);
    g_oSavesMgr.Update(tFrame);
    g_oSavesMgr.Update(tFrame);
    qCMemoryBinaryStream const& roContent = ro.m_oSlot.m_oContent;
    std::string const sPath = ro.m_sRoot + "Raw.ob";
    for (auto _ : a_rState)
    {
        int const iFd = open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (iFd < 0 || write(iFd, roContent.m_vContent.GetData(), roContent.m_vContent.GetLength()) < 0 || fsync(iFd) != 0)
            a_rState.SkipWithError("write failed");
        close(iFd);
    }
    a_rState.SetBytesProcessed(int64_t(a_rState.iterations()) * roContent.m_vContent.GetLength());
}
BENCHMARK(BM_WriteFsyncInPlace)->Unit(benchmark::kMillisecond);
} // namespace
