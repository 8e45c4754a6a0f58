// Feeds any bytes to the object-file loaders as a game object with every
// component kind; a load must answer, never crash, leak or recurse, and a
// loaded object must be consistent and survive its game cycle.
#include "Common/Engine/qEngineData_fuzz.h"

#include <cstdlib>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCEngineDataGo);
qIMPLEMENT_CLASS(qCEngineDataOtherGo);

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    qCEngineDataGo oObject;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oObject))
        return 0;
    // A read heap component is the object's own, listed once.
    if (oObject.m_pHeap && oObject.TryFindFirstComponentOfClass(oObject.m_pHeap->GetClassId(), "Heap"_qs) != oObject.m_pHeap)
        std::abort();
    if (oObject.GetGoName().GetLength() > a_sSize)
        std::abort();
    oObject.OnGameRegister();
    oObject.OnPostGameRegister();
    if (oObject.GetSyncParent() == &oObject)
        std::abort();
    oObject.GameStart();
    oObject.GameStop();
    oObject.GameReinit();
    oObject.OnGameUnregister();
    return 0;
}
