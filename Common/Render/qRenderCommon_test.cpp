/*
 * Checks the shared pieces of the render core against fixed tables: the order of the corner
 * coordinates, the uniform names, the reset of the render states and the reflected alignment
 * enumeration. The enumeration is fetched by id from the class lister, and each of its values is
 * then compared with one row that also covers the label functions and the plain arrays. The tests
 * share no state, so they can run in any order.
 */
#include "Common/Render/qRenderCommon.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Math/qGfxAlign.h"
#include "Common/Math/qRect.h"
#include "Common/Math/qVec2.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Render/qRenderStates.h"

TEST(qRenderCommon, CornerUvsGoBottomLeftRoundToTopLeft)
{
    struct Case
    {
        qCFloatRect m_oRect;
        qCVec2 m_av[4];
    } const aCases[] = {
        {qCFloatRect(0.0f, 0.0f, 1.0f, 1.0f), {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {qCFloatRect(0.25f, 0.5f, 0.5f, 0.125f), {{0.25f, 0.625f}, {0.75f, 0.625f}, {0.75f, 0.5f}, {0.25f, 0.5f}}},
        {qCFloatRect(1.0f, 1.0f, -1.0f, -1.0f), {{1, 0}, {0, 0}, {0, 1}, {1, 1}}},
    };
    // The last case has a negative size: x + w = 1 - 1 = 0, so left and right as well as top and
    // bottom swap. The sums in the table are exact in binary, which is why the results are
    // compared without a tolerance.
    for (Case const& c : aCases)
    {
        // The fifth element is a guard with the value 9, which shows a write past the fourth
        // corner.
        qCVec2 av[5] = {{}, {}, {}, {}, {9.0f, 9.0f}};
        qComputeUvs(c.m_oRect, av);
        for (unsigned int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(av[i].m_fX, c.m_av[i].m_fX) << i;
            EXPECT_EQ(av[i].m_fY, c.m_av[i].m_fY) << i;
        }
        EXPECT_EQ(av[4].m_fX, 9.0f) << "four corners only";
    }
}

TEST(qRenderCommon, UniformNamesAreTheSharedTexts)
{
    EXPECT_TRUE(g_uShaderUserPrefix.Equals("u_"));
    EXPECT_TRUE(c_uDiffuseVxColor.Equals("u_DiffuseVxColor"));
    EXPECT_TRUE(c_uDiffuseTexture.Equals("u_diffuse"));
}

TEST(qCRenderStates, ResetRestoresEveryDefaultButTheScissor)
{
    qCRenderStates oStates;
    // Each field gets a value other than its default, so a field that Reset forgets is noticed
    // below.
    oStates.m_uDepthTest = 3;
    oStates.m_bDepthWrite = true;
    oStates.m_bColorWrite = false;
    oStates.m_uBlendMode = 2;
    oStates.m_uBlendEquation = 1;
    oStates.m_oScissor = qCIntRect(1, 2, 3, 4);
    oStates.m_fPolygonOffsetFactor = 1.5f;
    oStates.m_fPolygonOffsetUnits = -2.0f;
    oStates.Reset();
    // The rectangle set above has to survive with all four numbers, while the fields after it go
    // back to their defaults.
    EXPECT_EQ(oStates.m_oScissor.m_i2TopLeft.m_iX, 1);
    EXPECT_EQ(oStates.m_oScissor.m_i2TopLeft.m_iY, 2);
    EXPECT_EQ(oStates.m_oScissor.m_i2Size.m_iX, 3);
    EXPECT_EQ(oStates.m_oScissor.m_i2Size.m_iY, 4);
    EXPECT_EQ(oStates.m_uDepthTest, 0u);
    EXPECT_FALSE(oStates.m_bDepthWrite);
    EXPECT_TRUE(oStates.m_bColorWrite);
    EXPECT_EQ(oStates.m_uBlendMode, 0u);
    EXPECT_EQ(oStates.m_uBlendEquation, 0u);
    EXPECT_EQ(oStates.m_fPolygonOffsetFactor, 0.0f);
    EXPECT_EQ(oStates.m_fPolygonOffsetUnits, 0.0f);
}

TEST(qEGfxAlign, IsAReflectedEnumerationWithItsIdsLabelsAndTables)
{
    // The lookup goes by id alone, so it also shows that the enumeration was registered with the
    // lister.
    qIMetaClass* const p = qCMetaClassLister::GrabInstance().TryFindMetaClass(118751313u);
    qCEnumMetaClass const* const pEnum = dynamic_cast<qCEnumMetaClass const*>(p);
    ASSERT_NE(pEnum, nullptr);
    EXPECT_TRUE(pEnum->GetName().Equals("qEGfxAlign"));
    // The reflected size has to be that of the C++ type, as a value is read and written in place
    // with it.
    EXPECT_EQ(pEnum->GetObjectSizeAndAlign().m_uSize, sizeof(qEGfxAlign::Type));
    struct Row
    {
        qEGfxAlign::Type m_eValue;
        char const* m_szName;
        unsigned int m_uId;
        char const* m_szLabel;
        char const* m_szH;
        char const* m_szV;
        float m_fNormalized;
    } const aRows[] = {
        {qEGfxAlign::Left, "qEGfxAlign::Left", 118751314, "Left/Top", "Left", "Top", 0.0f},
        {qEGfxAlign::Center, "qEGfxAlign::Center", 118751315, "Center", "Center", "Center", 0.5f},
        {qEGfxAlign::Right, "qEGfxAlign::Right", 118751318, "Right/Bottom", "Right", "Bottom", 1.0f},
    };
    // Stops the test on another count, which keeps the index in the loop below within range.
    ASSERT_EQ(pEnum->GetEnumValuesCount(), 3u);
    for (unsigned int i = 0; i < 3; ++i)
    {
        Row const& r = aRows[i];
        qCMetaEnumValue const& roValue = pEnum->GetEnumValue(i);
        EXPECT_EQ(roValue.GetValue(), int(r.m_eValue));
        EXPECT_EQ(roValue.GetId(), r.m_uId);
        EXPECT_EQ(std::string(roValue.GetName().m_sz), r.m_szName);
        EXPECT_EQ(std::string(roValue.GetLabel().m_sz), r.m_szLabel);
        // The address is compared: a search by value returns the stored entry itself, not a copy.
        EXPECT_EQ(pEnum->FindEnumValue(int(r.m_eValue)), &roValue);
        EXPECT_EQ(std::string(qEGfxAlign::GetHorizontalLabel(r.m_eValue)), r.m_szH);
        EXPECT_EQ(std::string(qEGfxAlign::GetVerticalLabel(r.m_eValue)), r.m_szV);
        // The arrays are indexed by position and the functions by value; both must agree with the
        // row, so the arrays have to keep the order left, center, right.
        EXPECT_EQ(std::string(c_asGfxAlignHLabels[i]), r.m_szH);
        EXPECT_EQ(std::string(c_asGfxAlignVLabels[i]), r.m_szV);
        EXPECT_EQ(qEGfxAlign::GetNormalizedValue(r.m_eValue), r.m_fNormalized);
        EXPECT_EQ(c_afGfxAlignNormalized[i], r.m_fNormalized);
    }
}
