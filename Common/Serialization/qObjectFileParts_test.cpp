// Files of several objects, each written after the other with its pointers:
// the savers repeat the whole class table so far before each object, and the
// loaders read each object against the table just read.
#include <gtest/gtest.h>

#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qSerialization_testutil.h"
#include "Common/Serialization/qTextLoader.h"

TEST(qISerializer, ObjectsWrittenOneAfterAnotherReadBack)
{
    for (bool bBinary : {false, true})
    {
        qCSerTestRoot oRoot;
        oRoot.m_i = 7;
        qCSerTestPart oPart;
        oPart.m_uTag = 9;
        oPart.m_iValue = -3;
        qCMemoryTextStream oText;
        qCMemoryBinaryStream oBinary;
        {
            qCTextSaver oTextSaver;
            qCBinarySaver oBinarySaver;
            qISerializer& roSaver = bBinary ? static_cast<qISerializer&>(oBinarySaver) : oTextSaver;
            ASSERT_TRUE(bBinary ? oBinarySaver.Open(oBinary) : oTextSaver.Open(oText));
            ASSERT_TRUE(roSaver.ProcessObjectAndPointers(oRoot, "First"));
            ASSERT_TRUE(roSaver.ProcessObjectAndPointers(oPart, "Second"));
        }
        qCSerTestRoot oRootRead;
        qCSerTestPart oPartRead;
        qCTextLoader oTextLoader;
        qCBinaryLoader oBinaryLoader;
        qISerializer& roLoader = bBinary ? static_cast<qISerializer&>(oBinaryLoader) : oTextLoader;
        ASSERT_TRUE(bBinary ? oBinaryLoader.Open(oBinary) : oTextLoader.Open(oText));
        ASSERT_TRUE(roLoader.ProcessObjectAndPointers(oRootRead, "First")) << bBinary;
        // The second table repeats the first one's rows: its class indexes are its own.
        ASSERT_TRUE(roLoader.ProcessObjectAndPointers(oPartRead, "Second")) << bBinary << roLoader.GetFailureRule().m_sz;
        EXPECT_EQ(oRootRead.m_i, 7);
        EXPECT_EQ(oPartRead.m_uTag, 9u);
        EXPECT_EQ(oPartRead.m_iValue, -3);
    }
}
