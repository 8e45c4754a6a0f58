// The texts of the library's result codes, and the event layer's entry point,
// which this library does not provide.
#include "Platform/Sound/PfSound.h"
#include "Platform/Sound/PfSoundEvent.h"
#include "Platform/Sound/PfSound_local.h"

namespace
{
    // Index = code; every code from 1 to PfErr::Last has its own text.
    constexpr const char* c_aszPfSoundErrorTexts[] = {
        "no error",
        "invalid handle",
        "invalid parameter",
        "unsupported",
        "system not initialized",
        "system already initialized",
        "out of memory",
        "file not found",
        "file cannot be read",
        "unsupported file format",
        "malformed file",                                   // 10
        "file ends too early",
        "sound still opening or failed to open",
        "no channel free for this priority",
        "sound group at its audible limit",
        "stream already playing",
        "invalid mode",
        "invalid extended information",
        "sound too long to hold in memory",
        "decoder failure",
        "no output driver",                                 // 20
        "output cannot start",
        "output device lost",
        "DSP already in a chain",
        "DSP not in a chain",
        "unsupported DSP type",
        "DSP parameter index out of range",
        "DSP parameter value out of range",
        "invalid driver index",
        "invalid speaker mode",
        "invalid sample rate",                              // 30
        "invalid channel count",
        "invalid sample format",
        "invalid resampler",
        "invalid listener",
        "invalid vector",
        "minimum distance above maximum distance",
        "invalid frequency",
        "invalid volume",
        "invalid priority",
        "invalid loop count",                               // 40
        "name too long",
        "invalid callback",
        "callback failed",
        "thread cannot start",
        "loader stopped",
        "stream stopped",
        "seek failed",
        "end of data",
        "buffer too small",
        "object released",                                  // 50
        "sound in use",
        "group in use",
        "too many groups",
        "too many DSP units",
        "output format cannot be set",
        "output buffer cannot be created",
        "output rate not supported",
        "output channel count not supported",
        "output device busy",
        "output write failed",                              // 60
        "output not running",
        "capture sink not selected",
        "event system unavailable",
        "event project not found",
        "event group not found",
        "event not found",
        "event parameter not found",
        "event category not found",
        "reverb preset not found",
        "event data not loaded",                            // 70
        "event instance limit reached",
        "event is information only",
        "wave bank not found",
        "music system unavailable",
        "invalid language code",
        "media path too long",
        "event project version not supported",
        "invalid event mode",
        "invalid pitch unit",
        "invalid property index",                           // 80
        "property is read only",
        "invalid identifier",
        "file too large",
        "file offset not supported",
        "memory input missing",
        "raw input needs its format",
        "invalid time unit",
        "position out of range",
        "operation interrupted",
        "version mismatch",                                 // 90
        "internal error",
        "lock cannot be taken",
        "queue full",
        "notification dropped",
        "system released",                                  // 95
    };
    // Ties the table to the codes: index 0 plus the codes up to Last. A forgotten text stops the
    // build, and so does a lost comma, which would join two literals into one entry. Texts in the
    // wrong order are not noticed, so a new one must go at the index of its code.
    static_assert(sizeof(c_aszPfSoundErrorTexts) / sizeof(c_aszPfSoundErrorTexts[0]) == PfErr::Last + 1);
}

// Accepts any value and does not return null. The texts are string literals: they live as long as
// the program, and the caller must not free them.
const char* PfErrorString(PfResult a_iResult)
{
    // Both ends are checked before the table is indexed: 95 gives the last text, while -1 and 96
    // give "unknown error".
    if (a_iResult < 0 || a_iResult > PfErr::Last)
        return "unknown error";
    return c_aszPfSoundErrorTexts[a_iResult];
}

// Returns the slot itself by reference, so a caller can assign through it to install a system or
// put null back. The slot just holds the pointer: nothing here deletes the object, which must stay
// alive while it is installed.
PfEventSystem*& _pfEventSystemHook()
{
    // Starts as null, so creation answers Unsupported until something is installed. No lock guards
    // it, so install before other threads ask for the system.
    static PfEventSystem* s_pSystem = nullptr;
    return s_pSystem;
}

// Constructs nothing: it hands out the installed pointer, so repeated calls give the same object
// until the slot changes.
PfResult PfEventSystemCreate(PfEventSystem** a_ppSystem)
{
    // Written before the result is chosen, so on Unsupported the caller's pointer is null and not
    // left with an old value.
    if (a_ppSystem)
        *a_ppSystem = _pfEventSystemHook();
    if (!a_ppSystem)
        return PfErr::InvalidParam;
    // The pointer just stored decides the result, so Ok always comes with a system that is not
    // null. The null check above must stay ahead of this dereference.
    return *a_ppSystem ? PfErr::Ok : PfErr::Unsupported;
}
