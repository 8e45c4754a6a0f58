// Screen flash, screen filter and HDR change: billboard sizes and colours
// frame by frame, the HDR default and stack, its messages and the
// post-rendering pass's HDR switch; data round trips.
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"

#include <gtest/gtest.h>

#include <vector>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/ScreenFx/CPostRenderingFx.h"
#include "SceneLib/world/LpTestTextures.h"

namespace
{
constexpr float c_fDt = 0.125f;  // exact in binary: the steps below add up exactly

// The graphics module on the null device with a main 2D scene of the test's own.
struct SScreenWorld
{
    SScreenWorld()
    {
        m_pManager = m_W.m_pRenderer ? m_W.m_pRenderer->m_pManager2d : nullptr;
        if (m_pManager)
        {
            m_pManager->m_pMainScene = &m_Scene;
        }
        m_Board.m_vPos = CVector2{0.1f, 0.9f};
    }
    ~SScreenWorld()
    {
        m_Scene.RemoveNode(&m_Board);
        m_Board.Destroy();
        if (m_pManager)
        {
            m_pManager->m_pMainScene = nullptr;
        }
    }
    bool Shown() const { return m_Board.m_pOwner == &m_Scene; }

    kgl::CGraphicWorld m_W;
    CManager2d* m_pManager = nullptr;
    CScene2d m_Scene;
    CBillboard2d m_Board;
    kgl::CFxClock m_Clock{IKTime::eRunning, c_fDt, c_fDt, c_fDt};
};

bool SameSize(CVector2 const& a_A, CVector2 const& a_B)
{
    return a_A.x == a_B.x && a_A.y == a_B.y;
}

struct SFrame
{
    float m_fSizeX, m_fSizeY;
    CColor m_Color;
    uint8_t m_u8State;
};
}  // namespace

TEST(CKScreenFxTest, AFlashGrowsOnceItsSizeIsReachedThenFadesAndStops)
{
    SScreenWorld s;
    ASSERT_NE(s.m_pManager, nullptr);
    CKFlashFxData data;
    data.m_fGrowthSpeed = 0.4f;
    data.m_fFadeSpeed = 1020.0f;  // 127.5 colour units a frame
    data.m_vSize = CVector2{0.25f, 0.125f};
    data.m_Color = CColor{200, 100, 50, 255};
    CKFlashNode2dFx flash;
    flash.m_pNode = &s.m_Board;
    flash.SetFxData(&data);
    flash.StartFx();
    EXPECT_TRUE(s.Shown());
    EXPECT_TRUE(SameSize(s.m_Board.m_vPos, CVector2{0.5f, 0.5f}));
    EXPECT_TRUE(s.m_Board.m_bStretch);
    float const fGrown = 0.4f * c_fDt;
    // Equal to its size at the start: it grows one frame, then fades.
    SFrame const aFrames[] = {
        {0.25f, 0.125f, {200, 100, 50, 255}, 2},
        {0.25f + fGrown, 0.125f + fGrown, {200, 100, 50, 255}, 2},
        {0.25f + fGrown, 0.125f + fGrown, {200, 100, 50, 127}, 2},
        {0.25f + fGrown, 0.125f + fGrown, {200, 100, 50, 0}, 1},
    };
    for (size_t i = 0; i < std::size(aFrames); ++i)
    {
        SCOPED_TRACE(i);
        if (i)
        {
            flash.UpdateFx(&s.m_Clock);
        }
        EXPECT_TRUE(SameSize(s.m_Board.m_vSize, CVector2{aFrames[i].m_fSizeX, aFrames[i].m_fSizeY}));
        EXPECT_EQ(s.m_Board.m_Color, aFrames[i].m_Color);
        EXPECT_EQ(flash.m_u8State, aFrames[i].m_u8State);
    }
    // Stopped: free, hidden, the billboard's texture removed (a fresh brush).
    EXPECT_FALSE(s.Shown());
    EXPECT_NE(s.m_Board.m_pBrush, nullptr);
    EXPECT_EQ(s.m_Board.GetTexture(), nullptr);

    // The option starts it small.
    data.m_u8Options = CKFlashFxData::c_u8OptionGrowFromSmall;
    flash.StartFx();
    EXPECT_TRUE(SameSize(s.m_Board.m_vSize, CVector2{0.01f, 0.01f}));
    flash.StopFx();
}

TEST(CKScreenFxTest, ATexturedFlashShowsItsTextureOpaqueWhileItRuns)
{
    SScreenWorld s;
    ASSERT_NE(s.m_pManager, nullptr);
    ASSERT_TRUE(s.m_Board.RemoveTexture());  // a fresh brush, as a loaded billboard has
    CTexture* pTexture = CTexture::Of(LpTestRasterlessTexture("flare", nullptr));
    ASSERT_NE(pTexture, nullptr);
    CKFlashFxData data;
    data.m_pTexture = pTexture;  // the data's own reference, released by its Destroy
    data.m_fGrowthSpeed = 0.4f;
    data.m_fFadeSpeed = 1020.0f;  // 127.5 colour units a frame
    data.m_vSize = CVector2{0.25f, 0.125f};
    data.m_Color = CColor{200, 100, 50, 60};
    TKTestClass<12, 900, IKSerializable> owner;
    CKFlashNode2dFx flash;
    flash.m_pNode = &s.m_Board;
    flash.SetFxData(&data);
    flash.SetFxOwner(&owner);
    struct SRow
    {
        char const* m_szName;
        int m_iOwnerStopsAfter;  // frames before the owner's release; -1: it stops by itself
    };
    SRow const aRows[] = {{"faded out", -1}, {"released while growing", 0}, {"released while fading", 2}};
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_szName);
        flash.StartFx();
        ASSERT_EQ(flash.m_u8State, 2);
        // Opaque from the start whatever the data's alpha; it fades from there.
        uint8_t const au8Alpha[] = {255, 255, 127, 0};
        for (int i = 0; flash.m_u8State == 2; ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_LT(i, 4);
            EXPECT_EQ(s.m_Board.GetTexture(), pTexture);
            EXPECT_EQ(pTexture->referenceCount, 2);
            EXPECT_EQ(s.m_Board.m_Color, (CColor{200, 100, 50, au8Alpha[i]}));
            EXPECT_TRUE(s.Shown());
            if (i == row.m_iOwnerStopsAfter)
            {
                flash.ReleaseFx(&owner);
                break;
            }
            flash.UpdateFx(&s.m_Clock);
        }
        // Stopped: free, hidden, and the billboard holds the texture no more.
        EXPECT_EQ(flash.m_u8State, 1);
        EXPECT_FALSE(s.Shown());
        EXPECT_EQ(s.m_Board.GetTexture(), nullptr);
        EXPECT_EQ(pTexture->referenceCount, 1);
        flash.SetFxOwner(&owner);
    }
    EXPECT_EQ(data.m_Color, (CColor{200, 100, 50, 60})) << "the data is not changed";
    data.Destroy();
    EXPECT_EQ(data.m_pTexture, nullptr);
}

TEST(CKScreenFxTest, AFilterMovesToItsColourAndStaysUntilStopped)
{
    SScreenWorld s;
    ASSERT_NE(s.m_pManager, nullptr);
    CKFilterFxData data;
    data.m_fColorSpeed = 2.0f;  // 63.75 colour units a frame
    data.m_StartColor = CColor{0, 40, 0, 255};
    data.m_TargetColor = CColor{200, 40, 0, 255};
    CKFilterNode2dFx filter;
    filter.m_pNode = &s.m_Board;
    filter.SetFxData(&data);
    filter.StartFx();
    EXPECT_TRUE(s.Shown());
    EXPECT_EQ(filter.m_u8State, 2);
    EXPECT_TRUE(SameSize(s.m_Board.m_vPos, CVector2{0.5f, 0.5f}));
    EXPECT_TRUE(SameSize(s.m_Board.m_vSize, CVector2{1.0f, 1.0f}));
    EXPECT_EQ(s.m_Board.m_Color, g_opacWhite);  // until the first update
    uint8_t const au8Red[] = {63, 127, 191, 200, 200, 200};
    for (uint8_t u8Red : au8Red)
    {
        filter.UpdateFx(&s.m_Clock);
        EXPECT_EQ(s.m_Board.m_Color, (CColor{u8Red, 40, 0, 255}));
        EXPECT_EQ(filter.m_u8State, 2);  // it never stops by itself
    }
    filter.StopFx();
    EXPECT_EQ(filter.m_u8State, 1);
    EXPECT_FALSE(s.Shown());

    // Equal colours: that colour from the first update on.
    data.m_StartColor = data.m_TargetColor = CColor{10, 20, 30, 40};
    filter.StartFx();
    for (int i = 0; i < 2; ++i)
    {
        filter.UpdateFx(&s.m_Clock);
        EXPECT_EQ(s.m_Board.m_Color, (CColor{10, 20, 30, 40}));
    }
    filter.StopFx();
}

namespace
{
// The level's post-rendering pass, as the unique instance the HDR effect finds.
class CPostCore : public CKCoreManager
{
public:
    IKSerializable* GetUniqueInstance(unsigned a_uIdent) override
    {
        return a_uIdent == CPostRenderingFx::c_uIdent ? &m_Post : CKCoreManager::GetUniqueInstance(a_uIdent);
    }
    CPostRenderingFx m_Post;
};

// A setting's values (settings themselves are objects, not copied).
struct SHDRValues
{
    uint32_t m_u32Mode;
    float m_fLevel;
    uint8_t m_u8Flag;
    CColor m_Color;
    bool operator==(SHDRValues const&) const = default;
};

SHDRValues Values(CHDRData const& a_Setting)
{
    return {a_Setting.m_ui32HDRMode, a_Setting.m_fHDRLevel, a_Setting.m_ui8Enabled, a_Setting.m_Color};
}

void Set(CHDRData& a_Setting, SHDRValues const& a_Values)
{
    a_Setting.m_ui32HDRMode = a_Values.m_u32Mode;
    a_Setting.m_fHDRLevel = a_Values.m_fLevel;
    a_Setting.m_ui8Enabled = a_Values.m_u8Flag;
    a_Setting.m_Color = a_Values.m_Color;
}

bool SameSetting(CHDRData const& a_A, CHDRData const& a_B)
{
    return Values(a_A) == Values(a_B);
}

// The service with the HDR effect as its unique, and HDR data on three targets.
struct SHDRWorld
{
    SHDRWorld()
    {
        m_pBeforeCore = m_World.m_pPages->GetCoreManager();
        m_World.m_pPages->SetCoreManager(&m_Core);
        Set(m_Stack, {1, 0.5f, 1, g_opacWhite});
        Set(m_Default, {1, 0.5f, 1, g_opacWhite});
        Set(m_TargetA, {3, 2.0f, 0, CColor{10, 20, 30, 40}});
        Set(m_TargetB, {4, 1.0f, 1, CColor{250, 200, 100, 255}});
        Set(m_TargetC, {5, 3.0f, 0, CColor{0, 0, 255, 255}});
        m_HDR.m_pStackSetting = &m_Stack;
        m_HDR.m_pDefaultSetting = &m_Default;
        m_Service.m_u8UniqueCount = 1;
        m_Service.m_ppUniques = static_cast<IKFx**>(std::calloc(1, sizeof(IKFx*)));
        m_Service.m_ppUniques[0] = &m_HDR;
        m_Service.PostLoad(eSerializationLevel);
        CHDRData* apTargets[3] = {&m_TargetA, &m_TargetB, &m_TargetC};
        CKHDRFxData* apData[3] = {&m_A, &m_B, &m_C};
        for (int i = 0; i < 3; ++i)
        {
            apData[i]->m_u8Unique = 1;
            apData[i]->m_pTarget = apTargets[i];
            apData[i]->m_fSpeed = 1.0f;
            apData[i]->PostLoad(eSerializationLevel);
        }
    }
    ~SHDRWorld()
    {
        m_Service.Stop();
        m_World.m_pPages->SetCoreManager(m_pBeforeCore);
    }
    unsigned Send(CKHDRFxData& a_Data, unsigned short a_u16Message, float a_fSpeed)
    {
        return a_Data.MessageProc(a_u16Message, &a_fSpeed);
    }

    CKTestWorld m_World;
    CKCoreManager* m_pBeforeCore = nullptr;
    CPostCore m_Core;
    CKSrvFx m_Service;
    CKHDRNodeFx m_HDR;
    CHDRData m_Stack, m_Default, m_TargetA, m_TargetB, m_TargetC;
    CKHDRFxData m_A, m_B, m_C;
    kgl::CFxClock m_Clock{IKTime::eRunning, c_fDt, c_fDt, c_fDt};
};
}  // namespace

TEST(CKScreenFxTest, HDRMessagesAnswerByKindAndKeepTheSpeedWithoutPayload)
{
    SHDRWorld h;
    struct SRow
    {
        unsigned short m_u16Message;
        unsigned m_uAnswer;
    };
    SRow const aRows[] = {{0x1B00, 0}, {0x1B01, 1}, {0x1B02, 0}, {0x1B03, 0}, {0x1B04, 1}, {0x1AFF, 1}};
    for (SRow const& row : aRows)
    {
        EXPECT_EQ(h.Send(h.m_A, row.m_u16Message, 2.0f), row.m_uAnswer) << row.m_u16Message;
    }
    // Only the handled messages take the payload's speed.
    h.m_B.m_fCurrentSpeed = 7.0f;
    h.Send(h.m_B, 0x1B04, 3.0f);
    EXPECT_EQ(h.m_B.m_fCurrentSpeed, 7.0f);
    h.Send(h.m_B, 0x1B00, 3.0f);
    EXPECT_EQ(h.m_B.m_fCurrentSpeed, 3.0f);
    // No payload: the speed stays.
    EXPECT_EQ(h.m_B.MessageProc(0x1B02, nullptr), 0u);
    EXPECT_EQ(h.m_B.m_fCurrentSpeed, 3.0f);
    EXPECT_EQ(h.m_HDR.GetStackSize(), 1u);
    // The flash answers its start only.
    CKFlashFxData flash;
    EXPECT_EQ(flash.MessageProc(0x1B00, nullptr), 0u);
    EXPECT_EQ(flash.MessageProc(0x1B01, nullptr), 1u);
}

TEST(CKScreenFxTest, HDRPushesAtSpeedZeroOrLessApplyAtOnce)
{
    for (float fSpeed : {0.0f, -1.0f})
    {
        SCOPED_TRACE(fSpeed);
        SHDRWorld h;
        EXPECT_EQ(h.Send(h.m_A, 0x1B02, fSpeed), 0u);
        EXPECT_EQ(h.m_HDR.m_u8State, 0);
        EXPECT_EQ(h.m_HDR.m_fStackRate, fSpeed);
        EXPECT_TRUE(SameSetting(h.m_Stack, h.m_TargetA));
        EXPECT_FALSE(h.m_Core.m_Post.m_bHDREnabled);
        h.m_HDR.UpdateFx(&h.m_Clock);
        EXPECT_TRUE(h.m_Core.m_Post.m_bHDREnabled);
        EXPECT_EQ(h.m_Core.m_Post.m_pHDRSetting, &h.m_Stack);
        if (fSpeed == 0.0f)
        {
            // No transition runs: a setting moved by hand stays.
            h.m_Stack.m_fHDRLevel = 0.25f;
            h.m_HDR.UpdateFx(&h.m_Clock);
            EXPECT_EQ(h.m_Stack.m_fHDRLevel, 0.25f);
        }
        // The service's stop: HDR off, the stack back to its list.
        h.m_Service.Stop();
        EXPECT_TRUE(h.m_HDR.IsFree());
        EXPECT_EQ(h.m_HDR.GetStackSize(), 0u);
        EXPECT_FALSE(h.m_Core.m_Post.m_bHDREnabled);
        EXPECT_EQ(h.m_Core.m_Post.m_pHDRSetting, nullptr);
    }
}

TEST(CKScreenFxTest, RemovingTheOlderOfTwoPushesLeavesTheStackMovingToTheNewer)
{
    SHDRWorld h;
    h.Send(h.m_C, 0x1B00, 0.0f);  // a default target, applied at once
    SHDRValues const defaultBefore = Values(h.m_Default);
    h.Send(h.m_A, 0x1B02, 1.0f);
    h.Send(h.m_B, 0x1B02, 1.0f);
    EXPECT_EQ(h.m_HDR.GetStackSize(), 2u);
    EXPECT_EQ(h.Send(h.m_A, 0x1B03, 1.0f), 0u);
    ASSERT_EQ(h.m_HDR.GetStackSize(), 1u);
    EXPECT_EQ(h.m_HDR.m_pStack->m_pData, &h.m_B);
    EXPECT_EQ(h.m_HDR.m_fStackRate, 1.0f);
    // A removal of data not on the stack does nothing.
    h.Send(h.m_C, 0x1B03, 1.0f);
    EXPECT_EQ(h.m_HDR.GetStackSize(), 1u);
    // One frame: colour 1 x 0.125 x 255 = 31.875 units towards B's, intensity an eighth of the way.
    CSmoothedCColorLinear expected;
    expected.m_Target = h.m_TargetB.m_Color;
    expected.SetCurrentColor(h.m_Stack.m_Color);
    CColor const Expected = expected.Step(1.0f * c_fDt * 255.0f);
    float const fLevel = h.m_Stack.m_fHDRLevel + 1.0f * c_fDt * (h.m_TargetB.m_fHDRLevel - h.m_Stack.m_fHDRLevel);
    h.m_HDR.UpdateFx(&h.m_Clock);
    EXPECT_EQ(h.m_Stack.m_Color, Expected);
    EXPECT_NE(h.m_Stack.m_Color, g_opacWhite);
    EXPECT_EQ(h.m_Stack.m_fHDRLevel, fLevel);
    EXPECT_EQ(h.m_Stack.m_ui32HDRMode, h.m_TargetB.m_ui32HDRMode);
    EXPECT_EQ(Values(h.m_Default), defaultBefore);
    EXPECT_EQ(h.m_Core.m_Post.m_pHDRSetting, &h.m_Stack);
    // Many frames later it has arrived exactly and the transition ends.
    for (int i = 0; i < 400 && h.m_HDR.m_fStackRate != 0.0f; ++i)
    {
        h.m_HDR.UpdateFx(&h.m_Clock);
    }
    EXPECT_EQ(h.m_HDR.m_fStackRate, 0.0f);
    EXPECT_TRUE(SameSetting(h.m_Stack, h.m_TargetB));
}

// Removing the newest push at once shows the push below it, not the one removed.
TEST(CKScreenFxTest, RemovingTheNewerPushAtSpeedZeroTakesTheOlderTargetAtOnce)
{
    SHDRWorld h;
    h.Send(h.m_A, 0x1B02, 1.0f);
    h.Send(h.m_B, 0x1B02, 0.0f);
    EXPECT_TRUE(SameSetting(h.m_Stack, h.m_TargetB));
    EXPECT_EQ(h.Send(h.m_B, 0x1B03, 0.0f), 0u);
    ASSERT_EQ(h.m_HDR.GetStackSize(), 1u);
    EXPECT_EQ(h.m_HDR.m_pStack->m_pData, &h.m_A);
    EXPECT_EQ(h.m_Stack.m_Color, h.m_TargetA.m_Color);
    EXPECT_EQ(h.m_Stack.m_fHDRLevel, h.m_TargetA.m_fHDRLevel);
    h.m_HDR.UpdateFx(&h.m_Clock);
    EXPECT_EQ(h.m_Stack.m_Color, h.m_TargetA.m_Color);
    EXPECT_EQ(h.m_Core.m_Post.m_pHDRSetting, &h.m_Stack);
}

TEST(CKScreenFxTest, StoppingHDRAtSpeedZeroDropsTheStackAndKeepsTheDefault)
{
    SHDRWorld h;
    h.Send(h.m_C, 0x1B00, 0.0f);
    h.Send(h.m_A, 0x1B02, 1.0f);
    h.Send(h.m_B, 0x1B02, 1.0f);
    SHDRValues const defaultBefore = Values(h.m_Default);
    EXPECT_EQ(h.Send(h.m_C, 0x1B01, 0.0f), 1u);
    EXPECT_EQ(h.m_HDR.GetStackSize(), 0u);
    EXPECT_EQ(h.m_HDR.m_pDefaultData, nullptr);
    EXPECT_EQ(h.m_HDR.m_pOwner, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        h.m_HDR.UpdateFx(&h.m_Clock);
    }
    EXPECT_EQ(Values(h.m_Default), defaultBefore);
    EXPECT_EQ(h.m_HDR.m_u8State, 0);  // runs on until stopped
    EXPECT_TRUE(h.m_Core.m_Post.m_bHDREnabled);
    EXPECT_EQ(h.m_Core.m_Post.m_pHDRSetting, &h.m_Default);

    // A stop with a speed fades the default to no target, then the effect ends.
    h.Send(h.m_C, 0x1B01, 100.0f);
    h.m_HDR.UpdateFx(&h.m_Clock);
    EXPECT_EQ(h.m_Default.m_Color, g_opacWhite);
    EXPECT_EQ(h.m_Default.m_fHDRLevel, 0.0f);
    EXPECT_TRUE(h.m_HDR.IsFree());
    EXPECT_FALSE(h.m_Core.m_Post.m_bHDREnabled);
}

TEST(CKScreenFxTest, FlashAndFilterDataRoundTrip)
{
    CKTestWorld w;
    auto RoundTrip = [](IKFxData& a_From, IKFxData& a_To) {
        kwn::COut out(nullptr);
        EXPECT_EQ(a_From.Save(out.File(), eSerializationLevel), 1);
        kwn::Bytes bytes = out.Take();
        CFileInMem block;
        block.Create(bytes.data(), unsigned(bytes.size()));
        CKFileMem file;
        EXPECT_TRUE(file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr));
        EXPECT_EQ(a_To.Load(&file, eSerializationLevel), 1);
        EXPECT_EQ(KFileBytesLeft(&file), 0);
    };
    CKFlashFxData flash, flashBack;
    flash.m_u8Unique = 1;
    flash.m_u8Variant = 3;
    flash.m_fGrowthSpeed = 1.5f;
    flash.m_fFadeSpeed = 300.0f;
    flash.m_vSize = CVector2{0.3f, 0.7f};
    flash.m_Color = CColor{1, 2, 3, 4};
    RoundTrip(flash, flashBack);
    EXPECT_EQ(flashBack.m_u8Unique, 1);
    EXPECT_EQ(flashBack.m_u8Variant, 3);
    EXPECT_EQ(flashBack.m_fGrowthSpeed, 1.5f);
    EXPECT_EQ(flashBack.m_fFadeSpeed, 300.0f);
    EXPECT_TRUE(SameSize(flashBack.m_vSize, CVector2{0.3f, 0.7f}));
    EXPECT_EQ(flashBack.m_Color, (CColor{1, 2, 3, 4}));

    CKFilterFxData filter, filterBack;
    filter.m_u8Variant = 2;
    filter.m_fColorSpeed = 0.5f;
    filter.m_TargetColor = CColor{5, 6, 7, 8};
    filter.m_StartColor = CColor{9, 10, 11, 12};
    filter.m_u8Flag = 1;
    filter.m_u8Byte = 0x5A;
    RoundTrip(filter, filterBack);
    EXPECT_EQ(filterBack.m_u8Variant, 2);
    EXPECT_EQ(filterBack.m_fColorSpeed, 0.5f);
    EXPECT_EQ(filterBack.m_TargetColor, (CColor{5, 6, 7, 8}));
    EXPECT_EQ(filterBack.m_StartColor, (CColor{9, 10, 11, 12}));
    EXPECT_EQ(filterBack.m_u8Flag, 1);
    EXPECT_EQ(filterBack.m_u8Byte, 0x5A);
}
