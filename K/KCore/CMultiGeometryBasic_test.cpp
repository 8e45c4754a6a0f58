// The multi-geometry's file form for each kind, the kind byte kept whole.
#include "K/KCore/CMultiGeometryBasic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "K/KCore/KTestFile.h"

namespace
{
// Checks the file form of the multi-geometry by loading made-up bytes, saving them again and
// comparing the two. This helper supplies a kind byte followed by falling values that are all
// different, so a field read from the wrong place shows. The second test covers what must be
// refused or passed over.
std::vector<unsigned char> GeometryBytes(uint8_t a_u8Kind, unsigned a_uBytes)
{
    std::vector<unsigned char> bytes = {a_u8Kind};
    for (unsigned i = 0; i < a_uBytes; ++i)
    {
        bytes.push_back(static_cast<unsigned char>(0x3F - i));  // floats near 1.5, and a direction byte
    }
    return bytes;
}

TEST(CMultiGeometryBasic, EachKindSavesWhatItLoads)
{
    struct Case
    {
        uint8_t m_u8Kind;
        unsigned m_uBytes;
    };
    // The last three rows set high bits that do not choose a shape: 0xFC is a box, 0x81 a sphere
    // and 0x42 a quad. Comparing the saved bytes shows that those bits survive.
    const Case cases[] = {{0, 24}, {1, 20}, {2, 21}, {0xFC, 24}, {0x81, 20}, {0x42, 21}};
    for (Case const& c : cases)
    {
        std::vector<unsigned char> bytes = GeometryBytes(c.m_u8Kind, c.m_uBytes);
        CKTestMemFile in(bytes);
        CMultiGeometryBasic geometry;
        ASSERT_EQ(geometry.Load(&in, eSerializationLevel), 1) << int(c.m_u8Kind);
        EXPECT_EQ(in.m_uPosition, bytes.size()) << int(c.m_u8Kind);
        EXPECT_EQ(geometry.m_ui8Kind, c.m_u8Kind);
        CKTestMemFile out;
        ASSERT_EQ(geometry.Save(&out, eSerializationLevel), 1);
        EXPECT_EQ(out.m_Bytes, bytes) << int(c.m_u8Kind);
        // A file cut short at any length must be refused, including one that ends inside the last
        // field.
        KForEachStrictPrefix(bytes, [](std::vector<unsigned char> a_Prefix, size_t a_uLength) {
            CKTestMemFile file(a_Prefix);
            CMultiGeometryBasic other;
            EXPECT_EQ(other.Load(&file, eSerializationLevel), 0) << a_uLength;
        });
    }
    // The fields take the bytes in order: the sphere's centre, radius and
    // squared radius; the quad's centre, half size and direction byte.
    std::vector<unsigned char> sphereBytes = GeometryBytes(1, 20);
    CKTestMemFile sphereIn(sphereBytes);
    CMultiGeometryBasic sphere;
    ASSERT_EQ(sphere.Load(&sphereIn, eSerializationLevel), 1);
    EXPECT_EQ(std::memcmp(&sphere.m_uGeometry.m_oSphere, sphereBytes.data() + 1, 20), 0);
    std::vector<unsigned char> quadBytes = GeometryBytes(2, 21);
    CKTestMemFile quadIn(quadBytes);
    CMultiGeometryBasic quad;
    ASSERT_EQ(quad.Load(&quadIn, eSerializationLevel), 1);
    // Offset 13 is the kind byte plus the 12 bytes of the centre; the 8 bytes of the half size
    // then put the direction at 21.
    EXPECT_EQ(std::memcmp(&quad.m_uGeometry.m_oQuad.m_vHalfSize, quadBytes.data() + 13, 8), 0);
    EXPECT_EQ(quad.m_uGeometry.m_oQuad.m_ui8Direction, quadBytes[21]);
}

TEST(CMultiGeometryBasic, KindThreeAndOtherPassesReadNothing)
{
    for (uint8_t u8Kind : {uint8_t(3), uint8_t(0xFF), uint8_t(0x47)})
    {
        // 24 bytes are enough for the largest shape, so the refusal can come from the kind alone.
        CKTestMemFile in(GeometryBytes(u8Kind, 24));
        CMultiGeometryBasic geometry;
        EXPECT_EQ(geometry.Load(&in, eSerializationLevel), 0) << int(u8Kind);
        EXPECT_EQ(geometry.m_ui8Kind, 0) << "a refused kind is not taken";
    }
    CKTestMemFile in(GeometryBytes(1, 20));
    CMultiGeometryBasic geometry;
    // The data would load as a sphere in the level pass. Any other pass reports success and leaves
    // the position at 0.
    EXPECT_EQ(geometry.Load(&in, eSerializationGame), 1);
    EXPECT_EQ(in.m_uPosition, 0u);
    CKTestMemFile out;
    EXPECT_EQ(geometry.Save(&out, eSerializationActivePlayer), 1);
    EXPECT_TRUE(out.m_Bytes.empty());
}
}  // namespace
