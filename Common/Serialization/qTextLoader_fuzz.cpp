// Feeds any bytes to the text loader as a text object file whose main object
// is a leaf of the test chain, a nesting node, a holder of every value layout,
// a reflected record, a synchronizable, an external-value set or a call
// signal; the load must answer, never crash or leak.
#include <cstddef>
#include <cstdint>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qSerializationTestClasses.h"
#include "Common/Serialization/qSyncAndSignal_testutil.h"
#include "Common/Serialization/qTextLoader.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    // The legacy per-object creation is reached by a first byte of 'L'; other
    // inputs load once into a leaf of the test chain, once into a nesting node.
    bool const bCreate = a_sSize && a_pData[0] == 'L';
    for (int iPass = 0; iPass < (bCreate ? 1 : 7); ++iPass)
    {
        qCMemoryTextStream oStream;
        if (a_sSize)                        // an empty input may come without a buffer
            oStream.m_sContent.AddRange(
                qCTStr<char>(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize)), 0,
                static_cast<unsigned int>(a_sSize));
        qCSerTestLeaf oLeaf;
        qCSerTestNest oNest;
        qCSerTestValues oValues;
        qCSerTestFieldsHolder oFields;
        oFields.m_iWhich = 2;              // the current record: stored fields it lacks are dropped
        qCTextLoader oLoader;
        if (!oLoader.Open(oStream))
            return 0;
        if (bCreate)
        {
            qISerializable* pObject = nullptr;
            if (oLoader.CreateAndUnSerializeObject(pObject))
                pObject->GetMetaClass()->DestroyObject(pObject);
        }
        else if (iPass == 1)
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
