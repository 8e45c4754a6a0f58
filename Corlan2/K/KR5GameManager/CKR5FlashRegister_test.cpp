// The class factory's rows of the game's interfaces and game objects: one
// table of idents, the kinds each answers and what each class fixes.
#include <gtest/gtest.h>

#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5ChallengeTimer.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"

namespace
{
TEST(CKR5FlashRegister, TheFactoryMakesEachRegisteredClassFromItsIdent)
{
    CKTestWorld world;
    constexpr int c_iNoPairs = -1;  // not an interface
    struct SRow
    {
        unsigned m_uIdent;
        char const* m_szName;
        std::vector<unsigned> m_Kinds;  // further idents it answers
        int m_iPairs;                   // the interface's fixed pairs
    };
    SRow const aRows[] = {
        {14348, "CKR5FlashMenuOutGame", {14028, 12}, 44},
        {14476, "CKR5FlashMenuInGame", {14028, 12}, 9},
        {14412, "CKR5FlashInGame", {14028, 12}, 31},
        {2508, "CKR5FlashInGameBoss", {14028, 12}, 0},
        {14860, "CKR5DiamondHelmet", {13068, 12}, c_iNoPairs},
        {14604, "CKR5GameModule", {13132, 13068, 12}, c_iNoPairs},
        {14796, "CKR5Video", {13068, 12}, c_iNoPairs},
        {2444, "CKR5ShoppingArea", {13068, 12}, c_iNoPairs},
        {15820, "CKR5ChallengeTimer", {12}, c_iNoPairs},
    };
    for (SRow const& r : aRows)
    {
        IKBaseClass* pObject = world.m_Factory.CreateClass(KIdentType(r.m_uIdent), KIdentId(r.m_uIdent));
        ASSERT_NE(pObject, nullptr) << r.m_szName;
        EXPECT_TRUE(pObject->IsKindOfClass(r.m_uIdent)) << r.m_szName;
        for (unsigned uKind : r.m_Kinds)
        {
            EXPECT_TRUE(pObject->IsKindOfClass(uKind)) << r.m_szName << " " << uKind;
        }
        EXPECT_EQ(KMakeIdent(pObject->GetClassType(), pObject->GetClassID()), r.m_uIdent) << r.m_szName;
        if (r.m_iPairs != c_iNoPairs)
        {
            auto* pInterface = dynamic_cast<CKR5FlashInterface*>(pObject);
            ASSERT_NE(pInterface, nullptr) << r.m_szName;
            EXPECT_EQ(pInterface->GetCompAttObjNb(), unsigned(r.m_iPairs)) << r.m_szName;
            EXPECT_EQ(pInterface->GetCompAttObjArray() != nullptr, r.m_iPairs != 0) << r.m_szName;
        }
        world.m_Factory.DeleteClass(pObject);
    }
    // The base is for the interfaces' use only: never made from the data.
    EXPECT_EQ(world.m_Factory.CreateClass(12, CKR5FlashInterface::c_uClassID), nullptr);
    // No interface answers another's ident.
    CKR5FlashMenuOutGame out;
    CKR5FlashMenuInGame in;
    CKR5FlashInGame hud;
    CKR5FlashInGameBoss boss;
    EXPECT_FALSE(out.IsKindOfClass(14476));
    EXPECT_FALSE(in.IsKindOfClass(14348));
    EXPECT_FALSE(hud.IsKindOfClass(2508));
    EXPECT_FALSE(boss.IsKindOfClass(14412));
    // Nor does a collectable answer another's, nor a module's.
    CKR5DiamondHelmet helmet;
    CKR5Video video;
    CKR5ShoppingArea area;
    EXPECT_FALSE(helmet.IsKindOfClass(13132));
    EXPECT_FALSE(helmet.IsKindOfClass(14796));
    EXPECT_FALSE(video.IsKindOfClass(2444));
    EXPECT_FALSE(area.IsKindOfClass(14860));
}
}  // namespace
