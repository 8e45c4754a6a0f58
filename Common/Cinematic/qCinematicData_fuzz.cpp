// Feeds any bytes to the object-file loaders as a cinematic. A load must
// answer, never crash or leak; an accepted input saves again to the same
// bytes, clones into another cinematic, loads its blocs' data and plays
// forward, backward, looping and across its end with every kind of frame.
#include <cstdlib>

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace
{
void CinematicFuzzPlay(qCCinematic& a_ro)
{
    a_ro.LoadBlocsData();
    a_ro.OnPostGameRegister();
    qCCinematicPlayer& roPlayer = a_ro.m_oPlayer;
    roPlayer.Restart(true, 0.0f, true);
    qSTime t;
    for (float f : {0.1f, 0.5f, 2.0f, -1.0f, 7.0f, 0.0f})
    {
        t.Increment(f);
        roPlayer.Update(t);
    }
    roPlayer.SendNamedEvent(qCGameNamedEvent("fuzz"_qs));
    roPlayer.Restart(false, 1.0f, true);
    t.Increment(1000.0f);
    roPlayer.Update(t);
    roPlayer.Stop();
    a_ro.UnloadBlocsData();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = [] {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
        return true;
    }();
    (void)s_bStarted;
    qCCinematic oLoaded;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oLoaded))
    {
        // A failed load keeps no bloc in the player's reach.
        if (oLoaded.m_vpBlocs.GetLength() != 0)
            std::abort();
        return 0;
    }
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    {
        qCCinematic oFresh;
        if (!SavesTheSameTwice(oLoaded, oFresh, !bText))
            std::abort();
    }
    for (unsigned int u = 0; u < oLoaded.m_vpBlocs.GetLength(); ++u)
        if (oLoaded.m_vpBlocs[u]->m_pCinematic != &oLoaded)
            std::abort();
    qCCinematic oCopy;
    oCopy.CopyFrom(oLoaded);
    CinematicFuzzPlay(oLoaded);
    CinematicFuzzPlay(oCopy);
    return 0;
}
