// Light components (their record, their blink) and scene lights (their
// record, their world box, their extraction into the light manager's sets).
#include "K/KModules/KGL/SceneGraph/CSGLight.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/SceneGraph/CLightComponent.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
using LightBytes = std::vector<unsigned char>;

template <class T>
void LightPut(LightBytes& a_rBytes, T const& a_Value)
{
    // Appends the value's bytes as they lie in memory, so a field's type at the call decides how
    // wide it is in the record: a bare 1 would be an int, hence the explicit uint32_t, uint8_t and
    // uint64_t casts.
    unsigned char const* p = reinterpret_cast<unsigned char const*>(&a_Value);
    a_rBytes.insert(a_rBytes.end(), p, p + sizeof a_Value);
}

// A colour line from black at 0 to (200, 100, 40, 255) at 1.
CColorLine LightTestLine()
{
    CColorLine line;
    LightBytes bytes;
    // The line is filled through its own Load: two 32-bit words, then two pairs of a position and
    // a colour, 8 + 2 * 8 = 24 bytes.
    LightPut(bytes, uint32_t(1));
    LightPut(bytes, uint32_t(2));
    LightPut(bytes, 0.0f);
    LightPut(bytes, CColor{0, 0, 0, 255});
    LightPut(bytes, 1.0f);
    LightPut(bytes, CColor{200, 100, 40, 255});
    CKTestMemFile file(bytes);
    EXPECT_EQ(line.Load(&file), 1);
    return line;
}

// The bytes Save produces for this component, used both as input for a Load and as the expected
// result of a round trip.
LightBytes SavedComponent(CLightComponent& a_Component)
{
    CKTestMemFile file;
    EXPECT_EQ(a_Component.Save(&file, eSerializationLevel), 1);
    return file.m_Bytes;
}
}  // namespace

TEST(CLightComponentTest, WithoutBlinkItReadsTwentyEightBytesAndKeepsItsColour)
{
    CLightComponent source;
    source.m_ui32Flags = CLightComponent::c_u32FlagContributes;
    source.m_Color = CColor{10, 20, 30, 40};
    source.m_ui32Value1 = 7;
    source.m_ui32Value2 = 9;
    source.m_vDirection = CVector3(1.0f, 2.0f, 3.0f);
    LightBytes bytes = SavedComponent(source);
    // Flags, colour and the two values take 4 bytes each and the direction 12: 4 * 4 + 12 = 28.
    // Without the blink flag nothing follows.
    ASSERT_EQ(bytes.size(), 28u);
    bytes.push_back(0xAB);  // what follows is not the component's

    CKTestMemFile file(bytes);
    CLightComponent loaded;
    ASSERT_EQ(loaded.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(file.m_uPosition, 28u);
    EXPECT_EQ(loaded.m_pBlinkData, nullptr);
    EXPECT_EQ(loaded.m_Color, (CColor{10, 20, 30, 40}));
    EXPECT_EQ(loaded.m_ui32Value1, 7u);
    EXPECT_EQ(loaded.m_ui32Value2, 9u);
    EXPECT_EQ(loaded.m_vDirection, CVector3(1.0f, 2.0f, 3.0f));
    kgl::CTestAnimClock clock(0.5f);
    // Four steps of 0.5 make 2 units of time, more than the default blink period of 1, yet with no
    // blink data the colour must stay as loaded.
    for (int i = 0; i < 4; ++i)
    {
        loaded.AutoUpdateBehavior(&clock);
    }
    EXPECT_EQ(loaded.m_Color, (CColor{10, 20, 30, 40}));
}

// The position on the line is the elapsed time divided by the period. Once the time passes the
// period it goes back to 0, and the excess is dropped.
TEST(CLightComponentTest, ABlinkWalksTheLineAndRestartsAtZeroPastThePeriod)
{
    CLightComponent component;
    component.m_ui32Flags = CLightComponent::c_u32FlagBlink;
    ASSERT_TRUE(component.AllocateBlinkData());
    CLightComponent::CBlinkData* pFirst = component.m_pBlinkData;
    ASSERT_TRUE(component.AllocateBlinkData());
    EXPECT_EQ(component.m_pBlinkData, pFirst) << "a second allocation keeps the first";
    EXPECT_EQ(pFirst->m_fPeriod, 1.0f);
    EXPECT_EQ(pFirst->m_fElapsed, 0.0f);
    // Steps of 0.5 over a period of 2 give 0.25, 0.5, 0.75 and 1. Reaching 2.0 exactly still shows
    // the line's end; only the fifth step, at 2.5, restarts, and at 0 rather than at 0.5.
    pFirst->m_fPeriod = 2.0f;
    pFirst->m_oColorLine = LightTestLine();

    kgl::CTestAnimClock clock(0.5f);
    float const afPositions[] = {0.25f, 0.5f, 0.75f, 1.0f, 0.0f};  // t = 2.5 starts again at 0
    for (float fPosition : afPositions)
    {
        component.AutoUpdateBehavior(&clock);
        EXPECT_EQ(component.m_Color, pFirst->m_oColorLine.GetLinearInterpolatedColor(fPosition)) << fPosition;
    }
    EXPECT_EQ(pFirst->m_fElapsed, 0.0f);
    // Guards the loop above: on a line of one single colour its comparisons would hold whatever
    // position the blink had reached.
    EXPECT_NE(pFirst->m_oColorLine.GetLinearInterpolatedColor(0.25f), pFirst->m_oColorLine.GetLinearInterpolatedColor(0.0f));
}

// A blinking record written by hand, every field a different value: read
// field by field, and written back to the same bytes.
TEST(CLightComponentTest, AHandWrittenRecordIsReadAndWrittenInItsFieldOrder)
{
    LightBytes bytes;
    // The extra bit 0x100 goes with the two named flags to show that Load and Save carry the whole
    // word, not just the bits named here.
    LightPut(bytes, CLightComponent::c_u32FlagBlink | CLightComponent::c_u32FlagContributes | 0x100u);
    LightPut(bytes, CColor{11, 22, 33, 44});
    LightPut(bytes, uint32_t(0x01020304));
    LightPut(bytes, uint32_t(0x0A0B0C0D));
    LightPut(bytes, CVector3(0.25f, -0.5f, 0.75f));
    LightPut(bytes, 6.5f);  // period
    LightPut(bytes, uint32_t(1));
    LightPut(bytes, uint32_t(2));
    LightPut(bytes, 0.0f);
    LightPut(bytes, CColor{1, 2, 3, 4});
    LightPut(bytes, 1.0f);
    LightPut(bytes, CColor{5, 6, 7, 8});

    CKTestMemFile file(bytes);
    CLightComponent loaded;
    ASSERT_EQ(loaded.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(file.m_uPosition, bytes.size());
    EXPECT_EQ(loaded.m_ui32Flags, CLightComponent::c_u32FlagBlink | CLightComponent::c_u32FlagContributes | 0x100u);
    EXPECT_EQ(loaded.m_Color, (CColor{11, 22, 33, 44}));
    EXPECT_EQ(loaded.m_ui32Value1, 0x01020304u);
    EXPECT_EQ(loaded.m_ui32Value2, 0x0A0B0C0Du);
    EXPECT_EQ(loaded.m_vDirection, CVector3(0.25f, -0.5f, 0.75f));
    ASSERT_NE(loaded.m_pBlinkData, nullptr);
    EXPECT_EQ(loaded.m_pBlinkData->m_fPeriod, 6.5f);
    // The elapsed time has no place in the record, so a loaded blink starts at 0.
    EXPECT_EQ(loaded.m_pBlinkData->m_fElapsed, 0.0f);
    EXPECT_EQ(loaded.m_pBlinkData->m_oColorLine.GetLinearInterpolatedColor(0.0f), (CColor{1, 2, 3, 4}));
    EXPECT_EQ(loaded.m_pBlinkData->m_oColorLine.GetLinearInterpolatedColor(1.0f), (CColor{5, 6, 7, 8}));
    EXPECT_EQ(SavedComponent(loaded), bytes);
}

TEST(CLightComponentTest, ABlinkingRecordRoundTripsAndSeekToEndSkipsItsBlink)
{
    CLightComponent source;
    source.m_ui32Flags = CLightComponent::c_u32FlagBlink | CLightComponent::c_u32FlagContributes;
    source.m_Color = CColor{1, 2, 3, 4};
    ASSERT_TRUE(source.AllocateBlinkData());
    source.m_pBlinkData->m_fPeriod = 3.0f;
    source.m_pBlinkData->m_oColorLine = LightTestLine();
    LightBytes const saved = SavedComponent(source);
    // The 28 bytes of the plain record, 4 for the period, 8 for the line's two leading words and 8
    // for each of its two colour points: 56 in all.
    ASSERT_EQ(saved.size(), 28u + 4u + 8u + 2u * 8u);

    CKTestMemFile file(saved);
    CLightComponent loaded;
    ASSERT_EQ(loaded.Load(&file, eSerializationLevel), 1);
    ASSERT_NE(loaded.m_pBlinkData, nullptr);
    EXPECT_EQ(loaded.m_pBlinkData->m_fPeriod, 3.0f);
    EXPECT_EQ(loaded.m_pBlinkData->m_oColorLine, source.m_pBlinkData->m_oColorLine);
    EXPECT_EQ(SavedComponent(loaded), saved);

    LightBytes trailed = saved;
    trailed.push_back(0xCD);
    CKTestMemFile skip(trailed);
    // SeekToEnd skips the blink part alone, so the position is first put where that part starts.
    // It must stop at 56, before the extra byte.
    skip.m_uPosition = 28;
    EXPECT_EQ(CLightComponent::CBlinkData::SeekToEnd(&skip, eSerializationLevel), 1);
    EXPECT_EQ(skip.m_uPosition, saved.size()) << "rows 6 and 7 skipped, nothing more";

    // Cut inside the colour line: the load fails and keeps no blink data.
    CKTestMemFile cut(LightBytes(saved.begin(), saved.end() - 3));
    // 53 of the 56 bytes are left, so the last colour has one byte of its four. By then the plain
    // fields and the period have been read, and the blink data has to be given up again.
    CLightComponent failed;
    EXPECT_EQ(failed.Load(&cut, eSerializationLevel), 0);
    EXPECT_EQ(failed.m_pBlinkData, nullptr);
}

namespace
{
// A scene light whose sets and components are set by hand, at a_fX on x,
// with the local box max (1, 1, 1), min (-1, -1, -1).
struct SLightAt
{
    explicit SLightAt(float a_fX)
    {
        // The box takes its max first, then its min.
        m_Light.m_oLocalBox = CBBox{{1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}};
        MoveTo(a_fX);
    }
    void MoveTo(float a_fX)
    {
        m_Light.LocalMatrix().pos = LwV3d{a_fX, 0.0f, 0.0f};
        // UpdateAndExtract reads the world matrix, while the line above writes only the local one.
        // Without this update the light would be extracted at its former place.
        m_Light.UpdateSceneGraph(true);
    }
    CSGLight m_Light;
};
}  // namespace

TEST(CSGLightTest, ItsWorldBoxFollowsOnlyWhenItMoves)
{
    kgl::CGraphicWorld w;
    kgl::CTestAnimClock clock(0.1f);
    // Never extracted before, so its stamp is 0 and the box is computed even without the moving
    // flag: 10 + 1 = 11 and 10 - 1 = 9.
    SLightAt still(10.0f);
    still.m_Light.UpdateAndExtract(nullptr, &clock);
    EXPECT_EQ(still.m_Light.m_oWorldBox.m_vMax, CVector3(11.0f, 1.0f, 1.0f));
    EXPECT_EQ(still.m_Light.m_oWorldBox.m_vMin, CVector3(9.0f, -1.0f, -1.0f));
    EXPECT_EQ(still.m_Light.m_ui16LastRenderFrame, g_ui16ThisRenderFrame);
    // Now the stamp holds the current frame number and the flag is not set, so the box stays
    // around x = 10. This relies on that number not being 0, which would count as never extracted.
    still.MoveTo(20.0f);
    still.m_Light.UpdateAndExtract(nullptr, &clock);
    EXPECT_EQ(still.m_Light.m_oWorldBox.m_vMax, CVector3(11.0f, 1.0f, 1.0f)) << "a static light keeps its first box";

    SLightAt moving(10.0f);
    // With the flag set the stamp no longer matters: the second extraction gives 20 + 1 = 21 and
    // 20 - 1 = 19.
    moving.m_Light.m_ui32Flags |= CSGLight::c_u32FlagMoving;
    moving.m_Light.UpdateAndExtract(nullptr, &clock);
    moving.MoveTo(20.0f);
    moving.m_Light.UpdateAndExtract(nullptr, &clock);
    EXPECT_EQ(moving.m_Light.m_oWorldBox.m_vMax, CVector3(21.0f, 1.0f, 1.0f));
    EXPECT_EQ(moving.m_Light.m_oWorldBox.m_vMin, CVector3(19.0f, -1.0f, -1.0f));
}

// Three lights share one set in turn or have none, and the set's count tells which of them the
// manager passed on.
TEST(CSGLightTest, AHiddenLightBlinksButFeedsNoSetAndAnEmptyListIsOnlyStamped)
{
    kgl::CGraphicWorld w;
    // Not named again in this test: the lights find their manager through g_pLightManager.
    CLightManager manager;
    CLightSet set;
    ASSERT_TRUE(set.InitializeData());
    kgl::CTestAnimClock clock(0.25f);

    CLightComponent component;
    component.m_ui32Flags = CLightComponent::c_u32FlagBlink;
    ASSERT_TRUE(component.AllocateBlinkData());
    // The period keeps its default of 1, so one step of 0.25 lands at position 0.25 of the line.
    component.m_pBlinkData->m_oColorLine = LightTestLine();
    CLightComponent* apComponents[] = {&component};

    SLightAt hidden(0.0f);
    hidden.m_Light.m_vpComponents = apComponents;
    hidden.m_Light.m_ui32NbComponents = 1;
    hidden.m_Light.m_apLightSets[0] = &set;
    hidden.m_Light.m_ui32Flags |= CSGLeaf::eFlagHidden;
    // Raised by hand so that the check after the extraction can see it cleared, although the light
    // returns early as hidden.
    hidden.m_Light.m_pFrame->object.internalFlags |= frameSubtreeObjectsDirty;
    hidden.m_Light.UpdateAndExtract(nullptr, &clock);
    EXPECT_EQ(hidden.m_Light.m_pFrame->object.internalFlags & frameSubtreeObjectsDirty, 0);
    EXPECT_EQ(component.m_pBlinkData->m_fElapsed, 0.25f) << "blinks advance while hidden";
    EXPECT_EQ(component.m_Color, component.m_pBlinkData->m_oColorLine.GetLinearInterpolatedColor(0.25f));
    EXPECT_EQ(set.GetLevel(0).m_u32Count, 0u);
    // A hidden light is not stamped, so its first extraction once shown still computes its world
    // box.
    EXPECT_EQ(hidden.m_Light.m_ui16LastRenderFrame, 0);
    // The light's destructor passes its array to std::free, and this one is on the stack, so it
    // has to be taken away before the light goes.
    hidden.m_Light.m_vpComponents = nullptr;  // the array is the test's
    hidden.m_Light.m_ui32NbComponents = 0;

    // No components and no sets: the extraction has nothing to feed but still runs through to the
    // stamp.
    SLightAt lonely(0.0f);
    lonely.m_Light.UpdateAndExtract(nullptr, &clock);
    EXPECT_EQ(lonely.m_Light.m_ui16LastRenderFrame, g_ui16ThisRenderFrame);

    // Shown, it reaches its set through the manager.
    SLightAt shown(0.0f);
    shown.m_Light.m_apLightSets[0] = &set;
    shown.m_Light.UpdateAndExtract(nullptr, &clock);
    // A count of 1 also shows that neither earlier light was added. The light needs no components
    // to be listed.
    ASSERT_EQ(set.GetLevel(0).m_u32Count, 1u);
    EXPECT_EQ(set.GetLevel(0).m_ppLights[0], &shown.m_Light);
}

// A full list has no null to end it, so only the limit of 16 stops the scan. The entry after the
// last would be the start of m_oLocalBox, read as a pointer.
TEST(CSGLightTest, SixteenSetsWithoutANullAreAllFedAndNoMore)
{
    kgl::CGraphicWorld w;
    CLightManager manager;
    // The seventeenth set is never put in the light's list; it is there to show that it stays
    // empty.
    std::vector<CLightSet> sets(17);
    SLightAt light(0.0f);
    for (unsigned i = 0; i < 17; ++i)
    {
        ASSERT_TRUE(sets[i].InitializeData());
    }
    for (unsigned i = 0; i < CSGLight::c_uMaxLightSets; ++i)
    {
        light.m_Light.m_apLightSets[i] = &sets[i];
    }
    EXPECT_EQ(light.m_Light.GetLightSetCount(), 16u);
    // Called directly, without an extraction, so the test covers the walk over the sets alone.
    manager.AccumulateLight(&light.m_Light);
    for (unsigned i = 0; i < 16; ++i)
    {
        EXPECT_EQ(sets[i].GetLevel(0).m_u32Count, 1u) << i;
    }
    EXPECT_EQ(sets[16].GetLevel(0).m_u32Count, 0u);
}

namespace
{
// The leaf's part of a light record: an identity matrix at x, no parent, the
// flags, no bone, no sibling (raw references).
void LightLeafPart(LightBytes& a_rBytes, float a_fX, uint32_t a_u32Flags)
{
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    m.pos.x = a_fX;
    // Written field by field, because a struct would add padding after the single byte. The part
    // is 64 + 8 + 4 + 1 + 8 = 85 bytes long, the sum that the record test uses to find where the
    // light's own part starts.
    LightPut(a_rBytes, m);
    LightPut(a_rBytes, uint64_t(0));
    LightPut(a_rBytes, a_u32Flags);
    LightPut(a_rBytes, uint8_t(255));
    LightPut(a_rBytes, uint64_t(0));
}
}  // namespace

TEST(CSGLightTest, ItsRecordRoundTripsAndPostLoadHandsItsFrameToTheComponents)
{
    kgl::CGraphicWorld w;
    // Declared before the light, so they outlive it; the light frees its array but not these
    // objects.
    CLightComponent first, second;
    CLightSet set;
    LightBytes bytes;
    LightLeafPart(bytes, 3.0f, CSGLight::c_u32FlagMoving);
    LightPut(bytes, uint32_t(1));  // box type
    LightPut(bytes, uint32_t(2));
    // A reference is stored as the object's raw 8-byte address, so these bytes mean something only
    // while both components live.
    LightPut(bytes, &first);
    LightPut(bytes, &second);
    // The min is not the max negated, so a swapped corner or axis would show in the checks below.
    for (float f : {2.0f, 3.0f, 4.0f, -2.0f, -1.0f, -3.0f})  // max x, y, z, then min
    {
        LightPut(bytes, f);
    }
    LightPut(bytes, &set);
    // The record has no count for the sets: sixteen references are always stored, here one set and
    // fifteen nulls.
    for (int i = 1; i < 16; ++i)
    {
        LightPut(bytes, uint64_t(0));
    }
    LightPut(bytes, int32_t(4));
    // What is left after the leaf's 85 bytes: 4 + 4 for type and count, 16 for two components, 24
    // for the box, 128 for the sets and 4 for the level, 180 in all.
    size_t const uLightPart = bytes.size() - (64 + 8 + 4 + 1 + 8);

    CKTestMemFile file(bytes);
    CSGLight light;
    ASSERT_EQ(light.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(file.m_uPosition, bytes.size());
    EXPECT_EQ(light.m_eLightBoxType, 1u);
    ASSERT_EQ(light.m_ui32NbComponents, 2u);
    EXPECT_EQ(light.m_vpComponents[1], &second);
    EXPECT_EQ(light.m_apLightSets[0], &set);
    EXPECT_EQ(light.GetLightSetCount(), 1u);
    EXPECT_EQ(light.m_i32OcclusionLevel, 4);
    EXPECT_EQ(light.m_oLocalBox.m_vMax, CVector3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(light.m_oLocalBox.m_vMin, CVector3(-2.0f, -1.0f, -3.0f));
    ASSERT_EQ(light.PostLoad(eSerializationLevel), 1);
    // Load leaves the components' frames alone; PostLoad is what makes both point to the light's
    // own frame.
    EXPECT_EQ(first.m_pFrame, light.m_pFrame);
    EXPECT_EQ(second.m_pFrame, light.m_pFrame);

    CKTestMemFile saved;
    ASSERT_EQ(light.Save(&saved, eSerializationLevel), 1);
    // Save writes no leaf part, so its output is compared with the last 180 bytes only.
    EXPECT_EQ(saved.m_Bytes, LightBytes(bytes.end() - long(uLightPart), bytes.end())) << "the light's own part";

    // A component reference of another kind, or a cut, fails and keeps no array.
    for (size_t uCut : {bytes.size() - 1, size_t(64 + 8 + 4 + 1 + 8 + 8 + 4)})
    {
        // The first cut takes one byte off the final level, when the array and its count are
        // already in place and must be undone. The second, at 97, ends in the middle of the first
        // component's reference.
        CKTestMemFile shortFile(LightBytes(bytes.begin(), bytes.begin() + long(uCut)));
        CSGLight failed;
        EXPECT_EQ(failed.Load(&shortFile, eSerializationLevel), 0) << uCut;
        EXPECT_EQ(failed.m_vpComponents, nullptr);
        EXPECT_EQ(failed.m_ui32NbComponents, 0u);
    }
    LightBytes wrong = bytes;
    CSGLight* pNotAComponent = &light;
    // Offset 93 is the 85 bytes of the leaf plus 8 for type and count: the first component's
    // reference. It now names a live light, so the record is complete and only the kind of the
    // object is wrong.
    std::memcpy(wrong.data() + 64 + 8 + 4 + 1 + 8 + 8, &pNotAComponent, 8);
    CKTestMemFile wrongFile(wrong);
    CSGLight failed;
    EXPECT_EQ(failed.Load(&wrongFile, eSerializationLevel), 0);
    EXPECT_EQ(failed.m_vpComponents, nullptr);
}
