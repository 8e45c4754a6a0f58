/*
 * Checks how vertex layers compare two of their elements by index and how many bytes they report
 * per element. A vec3 element compares by float value, so a NaN component makes it unequal even to
 * itself, while a skinning record compares as raw bytes.
 */
#include "Common/Math/qVertexLayer.h"

#include <gtest/gtest.h>

#include <limits>

TEST(qIVertexLayer, ElementsCompareExactlyAndSkinningRecordsByTheirBytes)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    qCVec3VertexLayer oVec3;
    oVec3.SetVerticesCount(3);
    oVec3.m_vtData[0] = qCVec3(1.0f, 2.0f, 3.0f);
    oVec3.m_vtData[1] = qCVec3(1.0f, 2.0f, 3.0f);
    oVec3.m_vtData[2] = qCVec3(1.0f, fNaN, 3.0f);
    EXPECT_TRUE(oVec3.CompareElementsByIndex(0, 1));
    EXPECT_FALSE(oVec3.CompareElementsByIndex(2, 2)) << "NaN never equals";
    EXPECT_FALSE(oVec3.CompareElementsByIndex(0, 2));

    // Skinning records: all 20 bytes, so the weights bit for bit.
    qCSkinningVertexLayer oSkin;
    oSkin.SetVerticesCount(6);
    oSkin.m_vtData[0].SetRigidX(3);
    oSkin.m_vtData[1].SetRigidX(3);
    oSkin.m_vtData[2].SetRigidX(3);
    oSkin.m_vtData[2].m_auIndices[3] = 7;        // the last index differs
    oSkin.m_vtData[4].m_afWeights[1] = -0.0f;    // element 3 stays all zero
    // Set against itself by value this NaN would differ; by bytes it matches, which tells the two
    // ways of comparing apart.
    oSkin.m_vtData[5].m_afWeights[3] = fNaN;
    EXPECT_TRUE(oSkin.CompareElementsByIndex(0, 1));
    EXPECT_FALSE(oSkin.CompareElementsByIndex(0, 2));
    EXPECT_FALSE(oSkin.CompareElementsByIndex(3, 4)) << "-0 and 0 are other bytes";
    EXPECT_TRUE(oSkin.CompareElementsByIndex(5, 5)) << "the same bytes";
}

TEST(qIVertexLayer, ElementSizesFollowTheirTypes)
{
    qCVec2VertexLayer o2;
    qCVec3VertexLayer o3;
    qCVec4VertexLayer o4;
    qCSkinningVertexLayer oSkin;
    // The sizes are asked through the common base: two, three and four floats give 8, 12 and 16.
    qIVertexLayer const* const ap[] = {&o2, &o3, &o4, &oSkin};
    unsigned int const auSizes[] = {8, 12, 16, 20};
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(ap[i]->GetDataElementSize(), auSizes[i]) << i;
}
