// Feeds any bytes to the object-file loaders as each stored class of the
// sound-event layer in turn: a load must answer, never crash or leak, and
// whatever it leaves holds volumes within 0 to 1, speeds of at least the
// minimum and a mix priority within its range.
#include <cmath>
#include <cstdlib>

#include "Common/AudioSoundLib/qSoundLibEventGroup.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/SoundLibGame/qSoundLibEventCall.h"
#include "Common/SoundLibGame/qSoundLibEventGo.h"
#include "Common/SoundLibGame/qSoundLibEventMixGo.h"
#include "Common/SoundLibGame/qSoundLibEventVfx.h"

namespace
{
// The test is written as "not inside the range" so that NaN aborts too: each comparison with NaN
// is false, which the negation turns into true. Testing for below 0 or above 1 would let NaN
// through.
void _qSoundLibFuzzUnit(float a_f)
{
    if (!(a_f >= 0.0f && a_f <= 1.0f))
        std::abort();
}

void _qSoundLibFuzzEvent(qCSoundLibDataDrivenEvent const& a_ro)
{
    _qSoundLibFuzzUnit(a_ro.m_fVolume);
}

// The answer of the load is not looked at, so the check also holds for an object that a refused or
// cut input left half filled. Each call has its own object, destroyed before the next class is
// tried, so no state passes from one class to another.
template <class T, class F>
void _qSoundLibFuzzLoad(uint8_t const* a_pData, size_t a_sSize, F const& a_rfCheck)
{
    T o;
    LoadObjectFileBytes(a_pData, a_sSize, o);
    a_rfCheck(o);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    // A static local is initialised once per process, so the start-up functions run before the
    // first input and not again for later ones. Sort has to come before InvokeAll.
    static bool const s_bStarted = [] {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
        return true;
    }();
    (void)s_bStarted;
    // For classes given this check, the load and the destructor are the whole test.
    auto const fNone = [](auto const&) {};
    _qSoundLibFuzzLoad<qCSoundLibEvent>(a_pData, a_sSize, fNone);
    _qSoundLibFuzzLoad<qCSoundLibDataDrivenEvent>(a_pData, a_sSize, _qSoundLibFuzzEvent);
    _qSoundLibFuzzLoad<qCSoundLibCodeDrivenEvent>(a_pData, a_sSize, fNone);
    _qSoundLibFuzzLoad<qCSoundLibEventGroup>(a_pData, a_sSize, fNone);
    _qSoundLibFuzzLoad<qCSoundLibEventGroupsList>(a_pData, a_sSize, fNone);
    _qSoundLibFuzzLoad<qCSoundLibEventReverbPreset>(a_pData, a_sSize, fNone);
    _qSoundLibFuzzLoad<qCBasicSoundLibEventGo>(a_pData, a_sSize,
                                               [](qCBasicSoundLibEventGo const& o) { _qSoundLibFuzzEvent(o.m_oEvent); });
    _qSoundLibFuzzLoad<qCBasicSoundLibEventGoState>(a_pData, a_sSize, fNone);
    _qSoundLibFuzzLoad<qCSoundLibEventGoCpt>(a_pData, a_sSize,
                                             [](qCSoundLibEventGoCpt const& o) { _qSoundLibFuzzEvent(o.m_oEvent); });
    _qSoundLibFuzzLoad<qCSoundLibEventGroupsPreloadGo>(a_pData, a_sSize, fNone);
    _qSoundLibFuzzLoad<qCSoundLibEventPreloadGoState>(a_pData, a_sSize, fNone);
    // Both speeds use the negated comparison as well, so a NaN speed aborts like one below
    // c_fMinSpeed.
    _qSoundLibFuzzLoad<qCSoundLibEventCategoryGo>(a_pData, a_sSize, [](qCSoundLibEventCategoryGo const& o) {
        if (!(o.m_fVolumeUpSpeed >= qCSoundLibEventCategoryGo::c_fMinSpeed) ||
            !(o.m_fVolumeDownSpeed >= qCSoundLibEventCategoryGo::c_fMinSpeed))
            std::abort();
        _qSoundLibFuzzUnit(o.m_fStartVolume);
    });
    _qSoundLibFuzzLoad<qCSoundLibEventMixGo>(a_pData, a_sSize, [](qCSoundLibEventMixGo const& o) {
        // Both ends of the 32-bit range are excluded: 0 and 4294967295 abort, 1 and 4294967294
        // pass.
        if (o.m_uPriority < 1u || o.m_uPriority > 4294967294u)
            std::abort();
        // Each setup must exist and point back to the very object that was loaded; a null entry or
        // a link to another mix aborts before the volume is read.
        for (qCSoundLibEventMixSetup const* p : o.m_vpMixSetups)
            if (!p || p->GetMixGo() != &o)
                std::abort();
            else
                _qSoundLibFuzzUnit(p->m_oSetup.m_fVolume);
    });
    // Loaded on its own, a setup has no mix around it, so only its volume is checked and not the
    // link to an owner.
    _qSoundLibFuzzLoad<qCSoundLibEventMixSetup>(a_pData, a_sSize,
                                                [](qCSoundLibEventMixSetup const& o) { _qSoundLibFuzzUnit(o.m_oSetup.m_fVolume); });
    _qSoundLibFuzzLoad<qCSoundLibEventCall>(a_pData, a_sSize,
                                            [](qCSoundLibEventCall const& o) { _qSoundLibFuzzEvent(o.m_oEvent); });
    _qSoundLibFuzzLoad<qCSoundLibEventGlobalReverbCall>(a_pData, a_sSize, fNone);
    _qSoundLibFuzzLoad<qCPlaySoundLibEventCineBloc>(a_pData, a_sSize,
                                                    [](qCPlaySoundLibEventCineBloc const& o) { _qSoundLibFuzzEvent(o.m_oEvent); });
    _qSoundLibFuzzLoad<qCStopSoundLibEventCineBloc>(a_pData, a_sSize, fNone);
    _qSoundLibFuzzLoad<qCSampleSoundLibCodeDrivenEventGo>(a_pData, a_sSize, fNone);
    return 0;
}
