// Feeds any bytes to the object-file loaders as stored fades: a load must
// answer, never crash, and every fade it leaves is -1 or a usable duration.
#include "Common/Audio/qAudioData_fuzz.h"

#include <cmath>
#include <cstdlib>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCAudioDataFades);

namespace
{
void _qAudioDataCheck(float a_f)
{
    if (a_f != -1.0f && !(std::isfinite(a_f) && a_f > 0.0f))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    qCAudioDataFades oFades;
    LoadObjectFileBytes(a_pData, a_sSize, oFades);
    // Whatever was read, failed or not, went through the fade rule.
    for (qCSoundFade const* p : {&oFades.m_oFirst, &oFades.m_oSecond})
    {
        _qAudioDataCheck(p->m_fFadeIn);
        _qAudioDataCheck(p->m_fFadeOut);
    }
    return 0;
}
