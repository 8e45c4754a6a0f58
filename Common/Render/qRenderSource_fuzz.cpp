// Feeds any bytes to the resource layer as the source file of a cube map
// (".cmap"), of a sprite sheet (".ini") and of an animation's matrix text
// (".anm.bak") inside a temporary archive tree, requested through their
// libraries as the game does. Each request must answer: a cube map with the
// faces its keys name (the checker where no such texture exists) or none, a
// sheet with the animations read or none, an animation of one track whose
// times and keys pair up, finite and ascending; never a crash, a leak or a
// read past a buffer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qCubeMapTexture.h"
#include "Common/Render/qSpriteSheet.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResource_testutil.h"

namespace
{
// The tree, scanned once: the files keep their entries and each request
// reads them afresh.
struct qSRenderSourceTree
{
    qCTestResourceTree m_oTree;
    qSRenderSourceTree()
    {
        m_oTree.Add("Sky/Day.cmap", "");
        m_oTree.Add("Sprites/Hero.ini", "");
        m_oTree.Add("Anims/Walk.anm.bak", "");
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oTree / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
    }
    ~qSRenderSourceTree()
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
};

void _qRenderSourceUseCube(qCTResourcePtr<qCCubeMapTexture> const& a_rp)
{
    // A face is a loaded texture or the checker, whole either way.
    for (qCTResourcePtr<qCTexture> const& rpFace : a_rp->m_apFaces)
        if (rpFace.Get() && !rpFace->HasConsistentData())
            std::abort();
    qCTString<char> s;
    qFormatCubeMapPtr(a_rp, s);
}

void _qRenderSourceUseSheet(qCSpriteSheet const& a_ro)
{
    // Each name gives the range of its first entry.
    std::set<std::string> oSeen;
    for (auto it = a_ro.m_oAnimations.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
    {
        qCSpriteAnimDef oDefinition;
        oDefinition.m_sName = it->m_Key;
        a_ro.ApplySettings(oDefinition);
        bool const bFirst = oSeen.insert(std::string(it->m_Key.m_sz)).second;
        if (bFirst && it->m_Key.GetLength()
            && (oDefinition.m_iStart != it->m_Value.m_iStart || oDefinition.m_iEnd != it->m_Value.m_iEnd))
            std::abort();
        (void)oDefinition.ComputeOffset(1.5f);
        (void)oDefinition.IsFinished(1.5f);
    }
}
void _qRenderSourceUseAnimation(qCAnimation const& a_ro)
{
    if (a_ro.m_bDefaultLoaded)
        return;
    if (a_ro.m_vTracks.GetLength() != 1)
        std::abort();
    qCAnimationTrack const& r = a_ro.m_vTracks[0];
    if (r.m_vfTimes.GetLength() != r.GetKeyCount())
        std::abort();
    for (unsigned int u = 0; u < r.GetKeyCount(); ++u)
    {
        qCAnimKeyTr const& k = r.m_vKeys[u];
        float const af[8] = {r.m_vfTimes[u], k.m_qRotation.m_fX, k.m_qRotation.m_fY, k.m_qRotation.m_fZ,
                             k.m_qRotation.m_fW, k.m_v3Translation.m_fX, k.m_v3Translation.m_fY, k.m_v3Translation.m_fZ};
        for (float f : af)
            if (!std::isfinite(f))
                std::abort();
        if (u > 0 && !(r.m_vfTimes[u] > r.m_vfTimes[u - 1]))
            std::abort();
    }
    qCAnimKeyTr oKey;
    (void)r.ComputeValueAtTime(0.5f, oKey, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    static qSRenderSourceTree s_oTree;
    (void)s_bStarted;
    std::string const sBytes(reinterpret_cast<char const*>(a_pData), a_sSize);
    qCTestFolder::Write(s_oTree.m_oTree / "Sky/Day.cmap", sBytes);
    qCTestFolder::Write(s_oTree.m_oTree / "Sprites/Hero.ini", sBytes);
    qCTestFolder::Write(s_oTree.m_oTree / "Anims/Walk.anm.bak", sBytes);
    qCRscRequest const oSource(1 | qCRscRequest::c_uNoCooking);
    {
        qCTResourcePtr<qCCubeMapTexture> const pCube = qCCubeMapTexture::Request(
            qCResourceRef("Sky"_qs, "Day.cmap"_qs, qCTRegisterClass<qCCubeMapTexture>::MetaClass(), false), oSource);
        if (pCube.Get())
            _qRenderSourceUseCube(pCube);
        qCTResourcePtr<qCSpriteSheet> const pSheet = qCSpriteSheet::Request(
            qCResourceRef("Sprites"_qs, "Hero.ini"_qs, qCTRegisterClass<qCSpriteSheet>::MetaClass(), false), oSource);
        if (!pSheet.Get())
            std::abort();                   // a sheet always loads, empty at worst
        _qRenderSourceUseSheet(*pSheet);
        qCTResourcePtr<qCAnimation> const pAnimation = qCAnimation::Request(
            qCResourceRef("Anims"_qs, "Walk.anm.bak"_qs, qCTRegisterClass<qCAnimation>::MetaClass(), false), oSource);
        if (!pAnimation.Get())
            std::abort();                   // the library always answers, the default at worst
        _qRenderSourceUseAnimation(*pAnimation);
    }
    // Unused file resources go (the libraries keep them otherwise), so the
    // next input is read afresh and the faces' textures do not pile up.
    if (g_oLibraryManager.CountFileResources() != 0 && g_oLibraryManager.ForceFlushDynamicAndFileResources() == 0)
        std::abort();
    return 0;
}
