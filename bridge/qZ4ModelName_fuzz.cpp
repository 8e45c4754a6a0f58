// Feeds any bytes to the model look-up as a geometry name, over a "KModels"
// of a few entries, to the audio look-up as a path, over a "KAudio" of a
// few, and to the sector folder parse: each must answer with an agreeing
// reference or number, never crash nor read past its input. The first bytes
// are a bone-name record too, matched with a small skeleton, and a visual
// effect's model name looked up by a bridge settings object outside a scene.
#include "bridge/qZ4ModelName_fuzz.h"

#include <cstdint>
#include <cstdlib>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "bridge/qCZ4BridgeSettingsGo.h"
#include "bridge/qCZ4GameScene.h"

namespace
{
// Before the meta-classes go at exit: the hero models held since the set-up
// are released while their libraries can still unload them.
void _qStop()
{
    qCZ4Bridge::UnSetupGameScene();
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}

bool _qStart()
{
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Utilities, qSGlobalFunctionPriority::ReflectionClasses);
    g_oArchiveManager.Init("/fuzz/root/"_qs);
    g_oLibraryManager.Init(&g_oArchiveManager);
    qCArchive& roArchive = g_oArchiveManager._CreateArchive("KModels"_qs, false);
    std::vector<char const*> const vEntries = qZ4ModelNameEntries();
    for (auto it = vEntries.rbegin(); it != vEntries.rend(); ++it)
        roArchive.AddEntry(qCTStr<char>(*it), qCTStr<char>(*it));
    qCArchive& roAudio = g_oArchiveManager._CreateArchive("KAudio"_qs, false);
    for (char const* sz : qZ4AudioPathEntries())
        roAudio.AddEntry(qCTStr<char>(sz), qCTStr<char>(sz));
    static qCZ4GameScene s_oScene;
    qCZ4Bridge::SetupGameScene(s_oScene);
    std::atexit(&_qStop);
    return qCZ4Bridge::GetArchiveKModels() == &roArchive && qCZ4Bridge::GetArchiveKAudio() == &roAudio;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = _qStart();
    if (!s_bStarted)
        std::abort();
    if (a_sSize > 1u << 16)
        return 0;
    qCTStr<char> const sInput(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize));
    if (!qZ4CheckModelName(sInput) || !qZ4CheckAudioPath(sInput) || !qZ4CheckSectorFolderName(sInput))
        std::abort();
    if (!qZ4CheckBoneRecord(sInput, qZ4BoneNameTestSkeleton()))
        std::abort();
    qCZ4BridgeSettingsGo const oSettings;
    if (oSettings.GetVfxSettingsFromModelName(sInput))
        std::abort();   // no scene to search and no default effect settings
    return 0;
}
