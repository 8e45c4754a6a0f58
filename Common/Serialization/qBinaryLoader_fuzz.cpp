// Feeds any bytes to the binary loader as a binary object file whose main
// object is a leaf of the test chain, a nesting node, a holder of every value
// layout, a reflected record, a synchronizable, an external-value set and a
// call signal; the load must answer, never crash or leak.
#include <cstddef>
#include <cstdint>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qSerializationTestClasses.h"
#include "Common/Serialization/qSyncAndSignal_testutil.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    // Once with a leaf of the test chain as the main object, once with a nesting node.
    for (int iPass = 0; iPass < 7; ++iPass)
    {
        qCMemoryBinaryStream oStream;
        oStream.m_vContent.CopyFrom(a_pData, static_cast<unsigned int>(a_sSize));
        qCSerTestLeaf oLeaf;
        qCSerTestNest oNest;
        qCSerTestValues oValues;
        qCSerTestFieldsHolder oFields;
        oFields.m_iWhich = 2;              // the current record: stored fields it lacks are dropped
        qCBinaryLoader oLoader;
        if (!oLoader.Open(oStream))
            return 0;
        if (iPass == 1)
            oLoader.ProcessObjectAndPointers(oNest, "Object");
        else if (iPass == 2)
        {
            if (oLoader.ProcessObjectAndPointers(oValues, "Object"))
                qDestroyLoadedParts(oValues);
        }
        else if (iPass == 3)
            oLoader.ProcessObjectAndPointers(oFields, "Object");
        else if (iPass >= 4)
            qSyncAndSignalLoad(oLoader, iPass - 4);
        else if (oLoader.ProcessObjectAndPointers(oLeaf, "Object"))
            qDestroyLoadedParts(oLeaf);
    }
    return 0;
}
