// The cinematic service, its scenes and actors, the logical doors and the
// bloc base: registration, level data and its refusal, and how control runs
// through a scene's graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "K/KCore/CKSekens.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKLife.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"
#include "K/KServices/KServiceCinematic/KTestCinematic.h"

using namespace kcin;

namespace
{
using Strings = std::vector<std::string>;
constexpr uint32_t c_u32Flow = IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks;

class CCinematicTest : public ::testing::Test
{
protected:
    CCinematicWorld m_W;
};

// ---- Registration -----------------------------------------------------------------------

TEST_F(CCinematicTest, ClassesRegisterWithTheirNamesAndKinds)
{
    struct SRow
    {
        unsigned m_uIdent;
        char const* m_szName;
        std::vector<unsigned> m_Kinds;
    };
    SRow const aRows[] = {
        {257, "CKSrvCinematic", {257, 1, 1022, 12}},
        {2380, "CKCinematicScene", {2380, 12}},
        {2700, "CKCinematicSceneData", {2700, 12}},
        {72, "CKLogicalAnd", {72, 2188, 2056, 12}},
        {136, "CKLogicalOr", {136, 2188, 2056, 12}},
        {1096, "CKStartDoor", {1096, 2188, 2056, 12}},
        {1992, "CKEndDoor", {1992, 2188, 2056, 12}},
    };
    for (SRow const& row : aRows)
    {
        auto* p = m_W.Make<IKSerializable>(row.m_uIdent);
        ASSERT_NE(p, nullptr) << row.m_szName;
        EXPECT_EQ(KMakeIdent(p->GetClassType(), p->GetClassID()), row.m_uIdent);
        for (unsigned uKind : row.m_Kinds)
        {
            EXPECT_TRUE(p->IsKindOfClass(uKind)) << row.m_szName << " " << uKind;
        }
        EXPECT_FALSE(p->IsKindOfClass(2124)) << row.m_szName;
    }
    for (unsigned uAbstract : {2056u, 2188u, 2124u})
    {
        EXPECT_EQ(InternKCreateClassIdent(uAbstract), nullptr) << uAbstract;
    }
    CTestBloc bloc;
    for (unsigned uKind : {2124u, 2056u, 12u})
    {
        EXPECT_TRUE(bloc.IsKindOfClass(uKind)) << uKind;
    }
    EXPECT_FALSE(bloc.IsKindOfClass(2188));
    CKSrvCinematic service;
    EXPECT_EQ(service.m_i32Priority, 110);
    EXPECT_EQ(m_W.m_World.m_pPages->GetServiceCinematic(), &service);
}

// ---- Level data ---------------------------------------------------------------------------

TEST_F(CCinematicTest, ServiceRoundTripsItsLevelDataAndChecksItsReferences)
{
    auto* pService = m_W.Make<CKSrvCinematic>(CKSrvCinematic::c_uIdent);
    auto* pScene = m_W.Make<CKCinematicScene>(CKCinematicScene::c_uIdent);
    auto* pA = m_W.Make<CBillboard2d>(CBillboard2d::c_uIdent);
    auto* pB = m_W.Make<CBillboard2d>(CBillboard2d::c_uIdent);
    auto* pFade = m_W.Make<CBillboard2d>(CBillboard2d::c_uIdent);
    auto* pListener = m_W.Make<CListener>(CListener::c_uIdent);
    auto const Data = [&](IKSerializable* a_pBandB) {
        return SBytes()
            .U32(2).U32(m_W.Handle(pScene)).U32(c_u32Null)
            .U32(m_W.Handle(pA)).U32(m_W.Handle(a_pBandB)).U32(m_W.Handle(pFade))
            .U32(1).U32(m_W.Handle(pListener)).U32(0xABCD);
    };
    SBytes const data = Data(pB);
    ASSERT_EQ(m_W.Load(pService, data), 1);
    unsigned uCount = 0;
    CKCinematicScene** ppScenes = pService->GetSceneList(uCount);
    ASSERT_EQ(uCount, 2u);
    EXPECT_EQ(ppScenes[0], pScene);
    EXPECT_EQ(ppScenes[1], nullptr);
    EXPECT_EQ(pService->m_pBandB, pB);
    EXPECT_EQ(pService->m_u32Spare, 0xABCDu);
    EXPECT_EQ(m_W.Save(pService), data.m_Bytes);
    EXPECT_TRUE(m_W.Save(pService, eSerializationActivePlayer).empty());
    EXPECT_EQ(m_W.Load(pService, SBytes().U32(1), eSerializationActivePlayer), 1) << "other passes read nothing";
    EXPECT_EQ(pService->m_u32SceneCount, 2u);

    EXPECT_EQ(m_W.Load(pService, Data(pListener)), 0) << "a band that is no billboard";
    EXPECT_EQ(m_W.Load(pService, SBytes().U32(0x7FFFFFFF)), 0) << "more scenes than the file holds";
    KForEachStrictPrefix(data.m_Bytes, [&](std::vector<unsigned char> const& a_Prefix, size_t a_uLength) {
        EXPECT_EQ(m_W.Load(pService, SBytes{a_Prefix}), 0) << a_uLength;
    });
}

// The scene's eighteen rows with the given state word and band flags.
SBytes SceneData(CCinematicWorld& a_W, uint16_t a_u16State, uint8_t a_u8BandFlags, IKSerializable* a_pActor,
                 IKSerializable* a_pLink, IKSerializable* a_pStart, IKSerializable* a_pGroup)
{
    return SBytes()
        .U16(a_u16State)
        .U32(1).U32(a_W.Handle(a_pActor))
        .U32(2).U32(a_W.Handle(a_pLink)).U32(c_u32Null)
        .U32(a_W.Handle(a_pStart))
        .U8(a_u8BandFlags).U32(0x11223344).F32(0.125f)
        .F32(1.0f).F32(2.0f).F32(3.0f).F32(4.0f).F32(5.0f)
        .U32(77)
        .U32(0)  // no end triggers
        .U32(1).U32(a_W.Handle(a_pGroup))
        .U32(c_u32Null)
        .U8(1).F32(0.75f);
}

class CGroup : public TKTestClass<4, 61, IKLife>
{
};
class CHook : public TKTestClass<2, 60, IKHook>
{
};

TEST_F(CCinematicTest, SceneRoundTripsPassZeroAndKeepsOnlyTheMaskedStateWordInPassFour)
{
    m_W.m_World.Register<CGroup>();
    auto* pScene = m_W.Make<CKCinematicScene>(CKCinematicScene::c_uIdent);
    auto* pActor = m_W.Make<CKCinematicSceneData>(CKCinematicSceneData::c_uIdent);
    auto* pStart = m_W.Make<CKStartDoor>(CKStartDoor::c_uIdent);
    auto* pGroup = m_W.Make<CGroup>(CGroup::c_uIdent);
    SBytes const clean = SceneData(m_W, 0x5412, 0x1B, pActor, pStart, pStart, pGroup);
    ASSERT_EQ(m_W.Load(pScene, clean), 1);
    EXPECT_EQ(pScene->m_pStartDoor, pStart);
    EXPECT_EQ(pScene->m_u32LinkCount, 2u);
    EXPECT_EQ(pScene->m_ppLinks[1], nullptr);
    EXPECT_EQ(pScene->m_u32BandColour, 0x11223344u);
    EXPECT_EQ(pScene->m_fFadeBandTime, 5.0f);
    EXPECT_EQ(pScene->m_fCameraReturnTime, 0.75f);
    EXPECT_EQ(m_W.Save(pScene), clean.m_Bytes);

    // Run-time state read from the file is dropped.
    pScene->m_u8FadeAlpha = 3;
    pScene->m_fSlideOffset = 2.0f;
    ASSERT_EQ(m_W.Load(pScene, SceneData(m_W, 0xFFFF, 0xFF, pActor, pStart, pStart, pGroup)), 1);
    EXPECT_EQ(pScene->m_u16State, 0xF79A);
    EXPECT_EQ(pScene->m_u8BandFlags, 0x1F);
    EXPECT_EQ(pScene->m_u8FadeAlpha, 255);
    EXPECT_EQ(pScene->m_fSlideOffset, 0.0f);

    // Pass 4: the state word alone, both ways.
    pScene->m_u16State = 0x0401;
    EXPECT_EQ(m_W.Save(pScene, eSerializationActivePlayer), (std::vector<unsigned char>{0x01, 0x04}));
    ASSERT_EQ(m_W.Load(pScene, SBytes().U16(0xFFFF), eSerializationActivePlayer), 1);
    EXPECT_EQ(pScene->m_u16State, 0xF79A);
    EXPECT_EQ(pScene->m_u32LinkCount, 2u) << "pass 4 reads nothing else";
    EXPECT_EQ(m_W.Load(pScene, SBytes().U8(1), eSerializationActivePlayer), 0);
    EXPECT_TRUE(m_W.Save(pScene, eSerializationLevelTexts).empty());
    pScene->m_u16State = 0xFFFF;
    pScene->InitializeMemCardData();
    EXPECT_EQ(pScene->m_u16State, 0xF79A);
}

TEST_F(CCinematicTest, SceneRefusesShortDataAndReferencesOfAnotherKind)
{
    m_W.m_World.Register<CGroup>();
    auto* pScene = m_W.Make<CKCinematicScene>(CKCinematicScene::c_uIdent);
    auto* pActor = m_W.Make<CKCinematicSceneData>(CKCinematicSceneData::c_uIdent);
    auto* pStart = m_W.Make<CKStartDoor>(CKStartDoor::c_uIdent);
    auto* pEnd = m_W.Make<CKEndDoor>(CKEndDoor::c_uIdent);
    auto* pGroup = m_W.Make<CGroup>(CGroup::c_uIdent);
    SBytes const good = SceneData(m_W, 0, 0, pActor, pEnd, pStart, pGroup);
    ASSERT_EQ(m_W.Load(pScene, good), 1);
    struct SRow
    {
        SBytes m_Data;
        char const* m_szWhat;
    };
    SRow const aRows[] = {
        {SceneData(m_W, 0, 0, pStart, pEnd, pStart, pGroup), "an actor that is a door"},
        {SceneData(m_W, 0, 0, pActor, pActor, pStart, pGroup), "a link that is an actor"},
        {SceneData(m_W, 0, 0, pActor, pEnd, pEnd, pGroup), "a start door that is an end door"},
        {SceneData(m_W, 0, 0, pActor, pEnd, pStart, pActor), "a group that is no life"},
        {SBytes().U16(0).U32(0x40000000), "more actors than the file holds"},
    };
    for (SRow const& row : aRows)
    {
        EXPECT_EQ(m_W.Load(pScene, row.m_Data), 0) << row.m_szWhat;
    }
    KForEachStrictPrefix(good.m_Bytes, [&](std::vector<unsigned char> const& a_Prefix, size_t a_uLength) {
        EXPECT_EQ(m_W.Load(pScene, SBytes{a_Prefix}), 0) << a_uLength;
    });
}

TEST_F(CCinematicTest, SceneDataReadsItsFieldsAndItsSaveWritesNothing)
{
    // The actor's Save writes nothing at all: what it read is checked field by field.
    auto* pActor = m_W.Make<CKCinematicSceneData>(CKCinematicSceneData::c_uIdent);
    m_W.m_World.Register<CHook>();
    auto* pHook = m_W.Make<CHook>(CHook::c_uIdent);
    auto* pDictionary = m_W.Make<CListener>(CListener::c_uIdent);
    ASSERT_NE(pHook, nullptr);
    SBytes const data = SBytes().U32(m_W.Handle(pHook)).U32(m_W.Handle(pDictionary)).U8(5).U8(1).U8(2).U8(3).U8(4);
    pActor->m_pShadow = reinterpret_cast<IKComponent*>(pActor);
    ASSERT_EQ(m_W.Load(pActor, data), 1);
    EXPECT_EQ(static_cast<IKSerializable*>(pActor->m_pHook), pHook);
    EXPECT_EQ(pActor->m_pAnimationDictionary, pDictionary);
    EXPECT_EQ(pActor->m_u8Flags, 5);
    EXPECT_EQ(std::vector<uint8_t>(pActor->m_au8Marker, pActor->m_au8Marker + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(pActor->HasMarker());
    EXPECT_EQ(pActor->m_pShadow, nullptr);
    EXPECT_TRUE(m_W.Save(pActor).empty());
    pActor->CreateOriginalMatrix();
    EXPECT_EQ(pActor->PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(pActor->m_pPoseMatrix, nullptr);
    ASSERT_EQ(m_W.Load(pActor, SBytes().U32(c_u32Null).U32(c_u32Null).U8(0).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF)), 1);
    EXPECT_FALSE(pActor->HasMarker());
    EXPECT_EQ(m_W.Load(pActor, SBytes().U32(m_W.Handle(pDictionary)).U32(c_u32Null).U8(0).U32(0)), 0)
        << "a hook that is no hook";
    KForEachStrictPrefix(data.m_Bytes, [&](std::vector<unsigned char> const& a_Prefix, size_t a_uLength) {
        EXPECT_EQ(m_W.Load(pActor, SBytes{a_Prefix}), 0) << a_uLength;
    });
}

TEST_F(CCinematicTest, DoorsReadSevenRowsSaveNothingAndStartIdle)
{
    auto* pScene = m_W.Make<CKCinematicScene>(CKCinematicScene::c_uIdent);
    auto* pSpare = m_W.Make<CListener>(CListener::c_uIdent);
    SBytes const data = SBytes().U32(3).U16(1).U16(4).U16(5).U32(0x1F).U32(m_W.Handle(pSpare)).U32(m_W.Handle(pScene));
    for (unsigned uIdent : {CKLogicalAnd::c_uIdent, CKLogicalOr::c_uIdent, CKStartDoor::c_uIdent, CKEndDoor::c_uIdent})
    {
        auto* pDoor = m_W.Make<IKLogicalDoor>(uIdent);
        pDoor->m_u32InputCount = 9;
        pDoor->m_pActor = reinterpret_cast<CKCinematicSceneData*>(pScene);
        ASSERT_EQ(m_W.Load(pDoor, data), 1) << uIdent;
        EXPECT_EQ(pDoor->m_u32RequiredCount, 3u);
        EXPECT_EQ(pDoor->m_u16SuccessorStart, 1);
        EXPECT_EQ(pDoor->m_u16InterruptStart, 4);
        EXPECT_EQ(pDoor->m_u16LinkCount, 5);
        EXPECT_EQ(pDoor->m_u32Flags, 0x1Eu) << "active cleared";
        EXPECT_EQ(pDoor->m_pSpare, pSpare);
        EXPECT_EQ(pDoor->m_pScene, pScene);
        EXPECT_EQ(pDoor->m_u32InputCount, 0u);
        EXPECT_EQ(pDoor->m_pActor, nullptr);
        EXPECT_TRUE(m_W.Save(pDoor).empty());

        // Other passes read nothing but still leave the door inactive, without an actor.
        pDoor->m_u32Flags |= IKCinematicElement::eActive;
        pDoor->m_u32InputCount = 2;
        pDoor->m_pActor = reinterpret_cast<CKCinematicSceneData*>(pScene);
        ASSERT_EQ(m_W.Load(pDoor, SBytes(), eSerializationActivePlayer), 1);
        EXPECT_FALSE(pDoor->IsActive());
        EXPECT_EQ(pDoor->m_pActor, nullptr);
        EXPECT_EQ(pDoor->m_u32InputCount, 2u);

        EXPECT_EQ(m_W.Load(pDoor, SBytes().U32(3).U16(1).U16(4).U16(5).U32(0).U32(c_u32Null).U32(m_W.Handle(pSpare))),
                  0)
            << "a scene that is no scene";
        KForEachStrictPrefix(data.m_Bytes, [&](std::vector<unsigned char> const& a_Prefix, size_t a_uLength) {
            EXPECT_EQ(m_W.Load(pDoor, SBytes{a_Prefix}), 0) << a_uLength;
        });
    }
}

TEST_F(CCinematicTest, BlocBaseRoundTripsItsTenRowsAndEveryReadClearsActiveAndPlayed)
{
    auto* pScene = m_W.Make<CKCinematicScene>(CKCinematicScene::c_uIdent);
    auto* pActor = m_W.Make<CKCinematicSceneData>(CKCinematicSceneData::c_uIdent);
    auto* pSpare = m_W.Make<CListener>(CListener::c_uIdent);
    CTestBloc* pBloc = m_W.Bloc("b", 0);
    auto const Data = [&](uint32_t a_u32Flags, IKSerializable* a_pActor) {
        return SBytes().U16(2).U16(0xFFFF).U16(3).U32(m_W.Handle(a_pActor)).U32(m_W.Handle(pSpare)).U32(a_u32Flags)
            .U32(7).U32(0xFFFFFFFF).F32(0.25f).U32(m_W.Handle(pScene)).U32(9);
    };
    SBytes const clean = Data(0x7A, pActor);
    ASSERT_EQ(m_W.Load(pBloc, clean), 1);
    EXPECT_EQ(pBloc->m_pActor, pActor);
    EXPECT_EQ(pBloc->m_i32SekensIndex, 7);
    EXPECT_EQ(pBloc->m_i32BlockIndex, -1);
    EXPECT_EQ(pBloc->m_fBlendDuration, 0.25f);
    EXPECT_EQ(pBloc->m_pScene, pScene);
    EXPECT_EQ(m_W.Save(pBloc), clean.m_Bytes);

    ASSERT_EQ(m_W.Load(pBloc, Data(0x7F, pActor)), 1);
    EXPECT_EQ(pBloc->m_u32Flags, 0x7Au);
    for (ESerializationType eType : {eSerializationActivePlayer, eSerializationGame})
    {
        pBloc->m_u32Flags = 0x3F;
        ASSERT_EQ(m_W.Load(pBloc, SBytes(), eType), 1);
        EXPECT_EQ(pBloc->m_u32Flags, 0x3Au) << eType;
        EXPECT_TRUE(m_W.Save(pBloc, eType).empty());
    }
    EXPECT_EQ(m_W.Load(pBloc, Data(0, pSpare)), 0) << "an actor that is no actor";
    KForEachStrictPrefix(clean.m_Bytes, [&](std::vector<unsigned char> const& a_Prefix, size_t a_uLength) {
        EXPECT_EQ(m_W.Load(pBloc, SBytes{a_Prefix}), 0) << a_uLength;
    });
}

TEST_F(CCinematicTest, LinkRangesOutsideTheTableFailTheScenesLoad)
{
    CTestBloc* pA = m_W.Bloc("a", 1);
    CTestBloc* pB = m_W.Bloc("b", 1);
    CKCinematicScene* pScene = m_W.Scene({pA, pB}, 1);
    struct SRow
    {
        uint16_t m_u16Successor, m_u16Interrupt, m_u16Count;
        int m_iResult;
    };
    SRow const aRows[] = {
        {0, 0xFFFF, 2, 1}, {1, 0xFFFF, 2, 0}, {0xFFFF, 1, 1, 1}, {0xFFFF, 1, 2, 0}, {0xFFFF, 0xFFFF, 9, 1},
        {0, 1, 2, 1},      {1, 0, 2, 0},      {0, 3, 3, 0},      {2, 0xFFFF, 0, 1}, {5, 0xFFFF, 0, 1},
    };
    for (SRow const& row : aRows)
    {
        CCinematicWorld::Links(pB, row.m_u16Successor, row.m_u16Interrupt, row.m_u16Count);
        EXPECT_EQ(pScene->PostLoad(eSerializationLevel), row.m_iResult)
            << row.m_u16Successor << " " << row.m_u16Interrupt << " " << row.m_u16Count;
    }
}

// ---- Graph --------------------------------------------------------------------------------

TEST_F(CCinematicTest, LinkCountsFollowTheStartsInSixteenBits)
{
    CTestBloc* pE = m_W.Bloc("e", 1);
    CKCinematicScene* pScene = m_W.Scene(std::vector<IKCinematicElement*>(8, pE), 0);
    struct SRow
    {
        uint16_t m_u16Successor, m_u16Interrupt, m_u16Count;
        unsigned m_uSuccessors, m_uInterrupts;
        int m_iFirstSuccessor, m_iFirstInterrupt;
    };
    SRow const aRows[] = {
        {0xFFFF, 0xFFFF, 3, 0, 0, -1, -1},
        {2, 0xFFFF, 3, 3, 0, 2, -1},
        {0xFFFF, 4, 3, 0, 3, -1, 4},
        {1, 3, 5, 2, 3, 1, 3},
        {3, 3, 2, 0, 2, -1, 3},  // no successors: count 0
        {3, 1, 2, 0, 4, -1, 1},  // interrupt start first: the successor count wraps past the table
    };
    for (SRow const& row : aRows)
    {
        CCinematicWorld::Links(pE, row.m_u16Successor, row.m_u16Interrupt, row.m_u16Count);
        unsigned uCount = 99;
        IKCinematicElement** pp = pScene->GetFirstLinkPointer(uCount, CKCinematicScene::eLinkSuccessor, pE);
        EXPECT_EQ(uCount, row.m_uSuccessors) << row.m_u16Successor << "/" << row.m_u16Interrupt;
        EXPECT_EQ(pp ? int(pp - pScene->m_ppLinks) : -1, row.m_iFirstSuccessor);
        pp = pScene->GetFirstLinkPointer(uCount, CKCinematicScene::eLinkInterrupt, pE);
        EXPECT_EQ(uCount, row.m_uInterrupts) << row.m_u16Successor << "/" << row.m_u16Interrupt;
        EXPECT_EQ(pp ? int(pp - pScene->m_ppLinks) : -1, row.m_iFirstInterrupt);
    }
}

TEST_F(CCinematicTest, StartDoorWithoutLinksStartsNothingAndTheSceneStopsAtItsFirstUpdate)
{
    CKCinematicScene* pScene = m_W.Scene({}, 0);
    pScene->StartCinematic();
    EXPECT_TRUE(pScene->IsPlaying());
    EXPECT_EQ(pScene->m_pCurrent, nullptr);
    m_W.Run(pScene, 1);
    EXPECT_FALSE(pScene->IsPlaying());
    EXPECT_TRUE(pScene->m_u16State & CKCinematicScene::ePlayed);
}

TEST_F(CCinematicTest, AndDoorEndsInTheUpdateAfterItsLastRequiredInput)
{
    // a (1 update) and b (2 updates) feed the and-door, which starts c.
    CTestBloc* pA = m_W.Bloc("a", 1);
    CTestBloc* pB = m_W.Bloc("b", 2);
    auto* pAnd = m_W.Door<CKLogicalAnd>(2);
    CTestBloc* pC = m_W.Bloc("c", 0);
    CKCinematicScene* pScene = m_W.Scene({pA, pB, pAnd, pAnd, pC}, 2);
    CCinematicWorld::Links(pA, 2, 0xFFFF, 1);
    CCinematicWorld::Links(pB, 3, 0xFFFF, 1);
    CCinematicWorld::Links(pAnd, 4, 0xFFFF, 1);
    pScene->StartCinematic();
    m_W.Run(pScene, 4);
    EXPECT_EQ(m_W.Take(), (Strings{"a:start", "b:start", "frame 1", "b:update", "a:update", "a:end", "frame 2",
                                   "b:update", "b:end", "frame 3", "c:start", "frame 4", "c:update"}));
    EXPECT_EQ(pAnd->m_u32InputCount, 0u);
    EXPECT_TRUE(pAnd->m_u32Flags & IKCinematicElement::ePlayed);
    EXPECT_FALSE(pScene->IsElementInCurrentList(pAnd));
}

TEST_F(CCinematicTest, DoorsWhoseInputsArriveInOnePassStillEnd)
{
    // Two blocs end in the same frame into the door: its count passes its rule before its update.
    for (bool bOr : {false, true})
    {
        CTestBloc* pA = m_W.Bloc("a", 1);
        CTestBloc* pB = m_W.Bloc("b", 1);
        IKLogicalDoor* pDoor = bOr ? static_cast<IKLogicalDoor*>(m_W.Door<CKLogicalOr>())
                                   : static_cast<IKLogicalDoor*>(m_W.Door<CKLogicalAnd>(1));
        CTestBloc* pC = m_W.Bloc("c", 0);
        CKCinematicScene* pScene = m_W.Scene({pA, pB, pDoor, pC}, 2);
        CCinematicWorld::Links(pA, 2, 0xFFFF, 1);
        CCinematicWorld::Links(pB, 2, 0xFFFF, 1);
        CCinematicWorld::Links(pDoor, 3, 0xFFFF, 1);
        pScene->StartCinematic();
        m_W.Take();
        m_W.Run(pScene, 2);
        EXPECT_EQ(m_W.Take(), (Strings{"frame " + std::to_string(m_W.m_iFrame - 1), "b:update", "b:end", "a:update",
                                       "a:end", "frame " + std::to_string(m_W.m_iFrame), "c:start"}))
            << (bOr ? "or" : "and");
        pScene->StopCinematic();
    }
}

TEST_F(CCinematicTest, EndDoorFedInTwoFramesEndsTwiceAndOrDoorFiresAgainAfterItEnded)
{
    for (bool bOr : {false, true})
    {
        CTestBloc* pA = m_W.Bloc("a", 1);
        CTestBloc* pB = m_W.Bloc("b", 3);
        IKLogicalDoor* pDoor = bOr ? static_cast<IKLogicalDoor*>(m_W.Door<CKLogicalOr>())
                                   : static_cast<IKLogicalDoor*>(m_W.Door<CKEndDoor>());
        CTestBloc* pC = m_W.Bloc("c", 1);
        CKCinematicScene* pScene = m_W.Scene({pA, pB, pDoor, pC}, 2);
        CCinematicWorld::Links(pA, 2, 0xFFFF, 1);
        CCinematicWorld::Links(pB, 2, 0xFFFF, 1);
        CCinematicWorld::Links(pDoor, 3, 0xFFFF, 1);
        pScene->StartCinematic();
        m_W.Take();
        m_W.Run(pScene, 6);
        Strings log = m_W.Take();
        EXPECT_EQ(std::count(log.begin(), log.end(), "c:start"), 2) << (bOr ? "or" : "end");
        EXPECT_EQ(std::count(log.begin(), log.end(), "c:end"), 2) << (bOr ? "or" : "end");
        pScene->StopCinematic();
    }
}

TEST_F(CCinematicTest, DoorStartedDuringTheWalkGoesToTheHeadAndIsFirstUpdatedNextFrame)
{
    // a ends into the end door, whose successor logs its start when the door ends.
    CTestBloc* pA = m_W.Bloc("a", 1);
    CTestBloc* pLong = m_W.Bloc("long", 0);
    auto* pEnd = m_W.Door<CKEndDoor>();
    CTestBloc* pC = m_W.Bloc("c", 0);
    CKCinematicScene* pScene = m_W.Scene({pLong, pA, pEnd, pC}, 2);
    CCinematicWorld::Links(pA, 2, 0xFFFF, 1);
    CCinematicWorld::Links(pEnd, 3, 0xFFFF, 1);
    pScene->StartCinematic();
    m_W.Take();
    m_W.Run(pScene, 1);
    EXPECT_EQ(pScene->m_pCurrent, pEnd);
    EXPECT_EQ(m_W.Take(), (Strings{"frame 1", "a:update", "a:end", "long:update"}));
    m_W.Run(pScene, 1);
    EXPECT_EQ(m_W.Take(), (Strings{"frame 2", "c:start", "long:update"}))
        << "the door ends first in its frame; c, pushed at the head, waits for the next";
}

TEST_F(CCinematicTest, MessagesToRunningElementsAndDoorsAreAnsweredAndIgnored)
{
    CTestBloc* pA = m_W.Bloc("a", 0);
    auto* pAnd = m_W.Door<CKLogicalAnd>(2);
    CKCinematicScene* pScene = m_W.Scene({pA, pAnd}, 1);
    pScene->StartCinematic();
    m_W.Take();
    EXPECT_EQ(pA->MessageProc(0x0500, nullptr), 0u);
    EXPECT_EQ(m_W.Take(), Strings{}) << "already active";
    EXPECT_EQ(pAnd->MessageProc(0x0500, nullptr), 0u);
    EXPECT_EQ(pAnd->m_u32InputCount, 1u);
    EXPECT_EQ(pAnd->MessageProc(0x0501, nullptr), 0u);
    EXPECT_TRUE(pAnd->IsActive()) << "a door cannot be interrupted";
    EXPECT_EQ(pAnd->m_u32InputCount, 1u);
    EXPECT_EQ(pA->MessageProc(0x0502, nullptr), 1u);
    EXPECT_EQ(pA->MessageProc(0x0501, nullptr), 0u);
    EXPECT_EQ(m_W.Take(), (Strings{"a:interrupt", "a:end"}));
    EXPECT_FALSE(pA->IsActive());
    EXPECT_EQ(pA->MessageProc(0x0501, nullptr), 0u);
    EXPECT_EQ(m_W.Take(), Strings{}) << "inactive: nothing to interrupt";
    EXPECT_EQ(pScene->MessageProc(0x0500, nullptr), 0u) << "playing: nothing";
    EXPECT_EQ(pScene->MessageProc(0x0502, nullptr), 1u);
}

TEST_F(CCinematicTest, ElementEndedDuringTheWalkWhileNextIsSkippedSafely)
{
    // List after the start: x, y, z (newest first). x's end interrupts y,
    // the next one to visit; the walk reads x's next pointer again, which
    // x's own end has cleared: z waits for the next frame.
    CTestBloc* pZ = m_W.Bloc("z", 0);
    CTestBloc* pY = m_W.Bloc("y", 0);
    CTestBloc* pX = m_W.Bloc("x", 1);
    CKCinematicScene* pScene = m_W.Scene({pZ, pY, pX, pY}, 3);
    CCinematicWorld::Links(pX, 0xFFFF, 3, 1);
    pScene->StartCinematic();
    m_W.Take();
    m_W.Run(pScene, 1);
    EXPECT_EQ(m_W.Take(), (Strings{"frame 1", "x:update", "y:interrupt", "y:end", "x:end"}));
    EXPECT_EQ(pScene->m_pCurrent, pZ);
    EXPECT_EQ(pZ->m_pNext, nullptr);
    m_W.Run(pScene, 1);
    EXPECT_EQ(m_W.Take(), (Strings{"frame 2", "z:update"}));
}

TEST_F(CCinematicTest, EndsSceneBitStopsTheSceneBeforeThatElementUpdates)
{
    CTestBloc* pLast = m_W.Bloc("last", 0);
    CTestBloc* pStopper = m_W.Bloc("stopper", 0, c_u32Flow | IKCinematicElement::eEndsScene);
    CTestBloc* pFirst = m_W.Bloc("first", 0);
    CKCinematicScene* pScene = m_W.Scene({pLast, pStopper, pFirst}, 3);
    pScene->StartCinematic();
    m_W.Take();
    m_W.Run(pScene, 1);
    EXPECT_EQ(m_W.Take(), (Strings{"frame 1", "first:update", "first:stop", "stopper:stop", "last:stop"}));
    EXPECT_FALSE(pScene->IsPlaying());
    EXPECT_EQ(pScene->m_pCurrent, nullptr);
}

TEST_F(CCinematicTest, BlocsFollowLinksOnlyWithTheirBitAndPlayOnceBlocsDoNotReplay)
{
    CTestBloc* pA = m_W.Bloc("a", 1, IKCinematicElement::eUpdated);
    CTestBloc* pB = m_W.Bloc("b", 1);
    CKCinematicScene* pScene = m_W.Scene({pA, pB}, 1);
    CCinematicWorld::Links(pA, 1, 0xFFFF, 1);
    pScene->StartCinematic();
    m_W.Take();
    m_W.Run(pScene, 1);
    EXPECT_EQ(m_W.Take(), (Strings{"frame 1", "a:update", "a:end"}));

    CTestBloc* pOnce = m_W.Bloc("once", 1, c_u32Flow | IKCinematicElement::ePlayOnce | IKCinematicElement::ePlayed);
    CTestBloc* pAfter = m_W.Bloc("after", 1);
    CKCinematicScene* pOther = m_W.Scene({pOnce, pAfter}, 1);
    CCinematicWorld::Links(pOnce, 1, 0xFFFF, 1);
    pOther->StartCinematic();
    EXPECT_EQ(m_W.Take(), (Strings{"once:end", "once:start-skipped"}));
    EXPECT_FALSE(pOnce->IsActive());
    EXPECT_EQ(pOther->m_pCurrent, nullptr);
}

TEST_F(CCinematicTest, InterruptOfAnInactiveBlocRunsOnlyItsOwnCleanUp)
{
    CTestBloc* pA = m_W.Bloc("a", 0);
    CTestBloc* pB = m_W.Bloc("b", 0);
    CKCinematicScene* pScene = m_W.Scene({pA, pB}, 0);
    CCinematicWorld::Links(pA, 1, 0xFFFF, 1);
    pA->InterruptElement();
    EXPECT_EQ(m_W.Take(), (Strings{"a:interrupt", "a:end"}));
    EXPECT_EQ(pScene->m_pCurrent, nullptr);
    EXPECT_FALSE(pA->m_u32Flags & IKCinematicElement::ePlayed);
}

TEST_F(CCinematicTest, ElementsThatEndAsTheyStartCannotRecurseWithoutEnd)
{
    // a and b end as they start and start each other: a cycle inside one start.
    CTestBloc* pA = m_W.Bloc("a", 1);
    CTestBloc* pB = m_W.Bloc("b", 1);
    pA->m_bEndAtStart = pB->m_bEndAtStart = true;
    CKCinematicScene* pScene = m_W.Scene({pA, pB, pA}, 1);
    CCinematicWorld::Links(pA, 1, 0xFFFF, 1);
    CCinematicWorld::Links(pB, 2, 0xFFFF, 1);
    pScene->StartCinematic();
    Strings const log = m_W.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:start") + std::count(log.begin(), log.end(), "b:start"),
              1 + CKCinematicScene::c_uNestedStartLimit);
    EXPECT_EQ(pScene->m_pCurrent, nullptr);
    m_W.Run(pScene, 1);
    EXPECT_FALSE(pScene->IsPlaying());
}
// Two sequences; the current one is chosen by the test.
class CSekensor : public CKSrvSekensor
{
public:
    CSekensor() { g_pYellowPages->SetServiceSekensor(this); }
    ~CSekensor() override { g_pYellowPages->SetServiceSekensor(nullptr); }
    void SetInputConfig(uint8_t) override {}
    CKSekens* GetSekens(int32_t a_i) const override
    {
        return a_i >= 0 && a_i < 2 ? const_cast<CKSekens*>(&m_aSekens[a_i]) : nullptr;
    }
    int32_t GetCurrentSekens() const override { return m_i32Current; }
    CKSekens m_aSekens[2];
    int32_t m_i32Current = -1;
};

TEST_F(CCinematicTest, BlockEditNoticesMoveTheBlocsBlockIndex)
{
    CSekensor sekensor;
    CTestBloc* pBloc = m_W.Bloc("b", 0);
    struct SRow
    {
        unsigned short m_usMessage;
        int32_t m_i32Sekens, m_i32Block;
        int m_iEditedSekens;
        int32_t m_i32C, m_i32D, m_i32After;
    };
    SRow const aRows[] = {
        {0x0F01, 1, 4, 1, 4, 0, 5},   {0x0F01, 1, 4, 1, 5, 0, 4},  {0x0F01, 1, 4, 0, 1, 0, 4},
        {0x0F01, -1, 4, 1, 1, 0, 4},  {0x0F01, 1, -1, 1, 0, 0, -1}, {0x0F02, 1, 4, 1, 4, 0, -1},
        {0x0F02, 1, 4, 1, 2, 0, 3},   {0x0F02, 1, 4, 1, 6, 0, 4},  {0x0F03, 1, 4, 1, 4, 7, 7},
        {0x0F03, 1, 4, 1, 7, 4, 7},   {0x0F03, 1, 4, 1, 2, 3, 4},
    };
    for (SRow const& row : aRows)
    {
        pBloc->m_i32SekensIndex = row.m_i32Sekens;
        pBloc->m_i32BlockIndex = row.m_i32Block;
        IKCinematicBloc::SBlockEdit edit{&sekensor.m_aSekens[row.m_iEditedSekens], row.m_i32C, row.m_i32D};
        EXPECT_EQ(pBloc->MessageProc(row.m_usMessage, &edit), 1u);
        EXPECT_EQ(pBloc->m_i32BlockIndex, row.m_i32After)
            << std::hex << row.m_usMessage << std::dec << " c " << row.m_i32C << " block " << row.m_i32Block;
    }
    EXPECT_EQ(m_W.Take(), Strings{});
}

TEST_F(CCinematicTest, BlocTiedToABlockIsInterruptedWhenItsSequenceShowsIt)
{
    CTestBloc* pBloc = m_W.Bloc("b", 0);
    CTestBloc* pNext = m_W.Bloc("next", 0);
    CKCinematicScene* pScene = m_W.Scene({pBloc, pNext}, 1);
    CCinematicWorld::Links(pBloc, 1, 0xFFFF, 1);
    pBloc->m_i32SekensIndex = 1;
    pBloc->m_i32BlockIndex = 2;
    pScene->StartCinematic();
    m_W.Run(pScene, 1);
    EXPECT_EQ(m_W.Take(), (Strings{"b:start", "frame 1", "b:update"})) << "no sequence service: the check answers true";
    CSekensor sekensor;
    sekensor.m_aSekens[1].m_u32CurrentBlock = 2;
    sekensor.m_i32Current = 0;
    m_W.Run(pScene, 1);
    EXPECT_EQ(m_W.Take(), (Strings{"frame 2", "b:update"})) << "another sequence shown";
    sekensor.m_i32Current = 1;
    m_W.Run(pScene, 1);
    EXPECT_EQ(m_W.Take(), (Strings{"frame 3", "b:interrupt", "next:start", "b:end"}));
}
}  // namespace

namespace
{
TEST_F(CCinematicTest, ElementsThatInterruptEachOtherCannotRecurseWithoutEnd)
{
    // a interrupts b and b interrupts a; c interrupts itself. Each stays
    // active until its links have run, so each interrupt finds the other
    // still running.
    CTestBloc* pA = m_W.Bloc("a", 1);
    CTestBloc* pB = m_W.Bloc("b", 0);
    CTestBloc* pC = m_W.Bloc("c", 1);
    CKCinematicScene* pScene = m_W.Scene({pA, pB, pC, pB, pA, pC}, 3);
    CCinematicWorld::Links(pA, 0xFFFF, 3, 1);
    CCinematicWorld::Links(pB, 0xFFFF, 4, 1);
    CCinematicWorld::Links(pC, 0xFFFF, 5, 1);
    pScene->StartCinematic();
    m_W.Run(pScene, 2);
    EXPECT_FALSE(pA->IsActive());
    EXPECT_FALSE(pB->IsActive());
    EXPECT_FALSE(pC->IsActive());
    EXPECT_EQ(pScene->m_pCurrent, nullptr);
    Strings const log = m_W.Take();
    EXPECT_LE(std::count(log.begin(), log.end(), "a:interrupt") + std::count(log.begin(), log.end(), "b:interrupt") +
                  std::count(log.begin(), log.end(), "c:interrupt"),
              2 * CKCinematicScene::c_uNestedStartLimit);
}
}  // namespace
