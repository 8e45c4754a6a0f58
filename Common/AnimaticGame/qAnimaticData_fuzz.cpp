// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as the object file of each stored class of the animatic libraries
// and of the objects that carry them. A load must answer, never crash or
// leak; what loaded is used, saves again to the same bytes and copies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Animatic/qAnimatic.h"
#include "Common/AnimaticGame/qAnimaticGroupData_fuzz.h"
#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace
{
template <class T>
void AnimaticFuzzOne(uint8_t const* a_pData, size_t a_sSize, void (*a_pfUse)(T&))
{
    T oLoaded;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oLoaded))
        return;
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    {
        T oFresh;
        if (!SavesTheSameTwice(oLoaded, oFresh, !bText))
            std::abort();
    }
    a_pfUse(oLoaded);
}

void AnimaticFuzzUseAnimatic(qCAnimatic& a_ro)
{
    qCAnimatic oCopy;
    oCopy.CopyFromAnimatic(a_ro);
    if (oCopy.m_fPlaySpeed != a_ro.m_fPlaySpeed && oCopy.m_fPlaySpeed == oCopy.m_fPlaySpeed)
        std::abort();
    // Nothing is loaded: the duration is known only with an animation.
    if (a_ro.GetAnimDuration() != 0.0f)
        std::abort();
    a_ro.Unload();
}

void AnimaticFuzzUseMeshSettings(qCBasicAnimaticMeshSettings& a_ro)
{
    qCBasicAnimaticMeshSettings const oCopy(a_ro);
    if (!(oCopy.m_rrGeometry == a_ro.m_rrGeometry) || oCopy.m_bNoShadowInLowPerf != a_ro.m_bNoShadowInLowPerf)
        std::abort();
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
    AnimaticFuzzOne<qCAnimatic>(a_pData, a_sSize, &AnimaticFuzzUseAnimatic);
    AnimaticFuzzOne<qCBasicAnimaticMeshSettings>(a_pData, a_sSize, &AnimaticFuzzUseMeshSettings);
    qAnimaticGroupFuzz::FuzzAll(a_pData, a_sSize);
    return 0;
}
