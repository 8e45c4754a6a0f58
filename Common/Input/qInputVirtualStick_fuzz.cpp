// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as an object file holding one virtual stick; the load must answer,
// never crash or leak, and the stick always follows a stick.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Input/qInputVirtualStick_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCInputTestStickHolder);

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    qCInputTestStickHolder oHolder;
    oHolder.m_oStick.SetLeftStick(false, false);
    oHolder.m_oStick.m_auKeys[qCInputVirtualStickState::Up][1] = 7;
    bool const bLoaded = LoadObjectFileBytes(a_pData, a_sSize, oHolder);
    // Loaded, refused or reset by the loader, the stick follows one of the first pad's sticks.
    if (!oHolder.m_oStick.m_pStick || (bLoaded && !oHolder.m_oStick.m_bSecondFlag))
        std::abort();
    oHolder.m_oStick.GetPosition();
    return 0;
}
