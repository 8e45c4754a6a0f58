// UI style objects: their registration table, publication under the
// object's name while registered (renaming, duplicates, unregistering one of
// two, destruction while registered) and their stored forms, one of them
// hand-written.
#include <gtest/gtest.h>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Game/qUIStyleGo.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Ui/qUiStored_testutil.h"

// These tests check the class table against literal ids and labels, then follow styles into and
// out of the shared style manager, and last save and reload each concrete class. The publication
// test depends on its order of steps, since each count builds on the registrations before it. The
// storage tests go through text and binary, and one splices its own edition block into saved text
// to pin the order of the fields.
TEST(qIUIStyleGo, RegistrationTable)
{
    struct
    {
        qIMetaClass const* p;
        unsigned int uId;
        char const* szLabel;
    } const aCases[] = {
        {qCTRegisterClass<qIUIStyleGo>::MetaClass(), 256120660, "Ui Style"},
        {qCTRegisterClass<qCUITextStyleGo>::MetaClass(), 256120663, "Ui Text Style"},
        {qCTRegisterClass<qCUISplitPictureStyleGo>::MetaClass(), 256120667, "Ui SplitPicture Style"},
        {qCTRegisterClass<qCUISplitScrollBarStyleGo>::MetaClass(), 262184936, "Ui Scrollbar Style"},
        {qCTRegisterClass<qCUIGameButtonStyleGo>::MetaClass(), 256146698, "Ui Button Style"},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szLabel);
        EXPECT_EQ(c.p->GetId(), c.uId);
        EXPECT_STREQ(c.p->GetLabel().m_sz, c.szLabel);
        EXPECT_EQ(qGetClassInfo(*c.p), qSClassInfo(1, 0));
        // The id 256120660 marks the abstract base in this table; the four other rows must derive
        // from it directly.
        EXPECT_EQ(c.p->GetSuperClass(), c.uId == 256120660 ? qCTRegisterClass<qIImmaterialGo>::MetaClass()
                                                            : qCTRegisterClass<qIUIStyleGo>::MetaClass());
        EXPECT_EQ(c.p->HasFlag(qIMetaItem::c_uFlagAbstract), c.uId == 256120660);
        // The base is left out because only the concrete classes get a category, through
        // qUIStyleGoMeta::Concrete.
        if (c.uId != 256120660)
        {
            qCGameObjectMetaClassCategory const& rCategory = qIGameObject::GetMetaClassCategory(*c.p);
            EXPECT_STREQ(rCategory.m_sLabel.m_sz, "Ui");
            EXPECT_STREQ(rCategory.m_sIcon.m_sz, "Editor/Icon/2dDesc.png");
        }
    }
    qCMetaClass const& r = static_cast<qCMetaClass const&>(*qCTRegisterClass<qIUIStyleGo>::MetaClass());
    // The lookup is asserted first, since the next line dereferences its result.
    ASSERT_NE(r.FindMember(1489078, false), nullptr);
    EXPECT_STREQ(r.FindMember(1489078, false)->GetLabel().m_sz, "Edition Param");
    ASSERT_NE(r.FindMember(1489278, false), nullptr);
    EXPECT_STREQ(r.FindMember(1489278, false)->GetLabel().m_sz, "Settings");
}

TEST(qIUIStyleGo, PublishesItsStyleUnderTheNameItHadAtRegistration)
{
    qCLogicTestScene oScene;
    qC2dElementStyleMgr& rMgr = qC2dElementStyleMgr::GrabStyleManager();
    // The manager is shared and may already hold other styles, so later counts are compared with
    // this one instead of with zero.
    unsigned int const uBefore = rMgr.m_vpStyles.GetLength();
    qCUIGameButtonStyleGo oFirst, oSecond;
    oFirst.SetGoName("menu"_qs);
    oSecond.SetGoName("menu"_qs);
    // Naming an object publishes nothing; its style can be found only after registration.
    EXPECT_EQ(rMgr.FindStyleT<qCUIGameButtonStyle>("menu"_qs), nullptr);
    oScene.Add(oFirst);
    // A second style of the same type and name is accepted. Both stay in the manager, and a lookup
    // returns the earlier one.
    oScene.Add(oSecond);
    EXPECT_STREQ(oFirst.m_oStyle.m_sName.m_sz, "menu");
    EXPECT_EQ(rMgr.FindStyleT<qCUIGameButtonStyle>("menu"_qs), &oFirst.m_oStyle);   // the first registered
    // The style keeps the name copied at registration, so the old name still finds it and the new
    // one finds nothing.
    oFirst.SetGoName("renamed"_qs);
    EXPECT_EQ(rMgr.FindStyleT<qCUIGameButtonStyle>("menu"_qs), &oFirst.m_oStyle);
    EXPECT_EQ(rMgr.FindStyleT<qCUIGameButtonStyle>("renamed"_qs), nullptr);
    EXPECT_EQ(oFirst.GetStyle(), &oFirst.m_oStyle);
    // Passing another object's style shows that the setter leaves m_pStyle on the object's own
    // member.
    oFirst.Ui_SetStyle(&oSecond.m_oStyle);
    EXPECT_EQ(oFirst.Ui_GetStyle(), &oFirst.m_oStyle);
    // Unregistering removes exactly that one, whatever its name.
    oFirst.OnGameUnregister();
    EXPECT_EQ(rMgr.FindStyleT<qCUIGameButtonStyle>("menu"_qs), &oSecond.m_oStyle);
    // Two styles were published, so one is left above the starting count: oSecond's.
    EXPECT_EQ(rMgr.m_vpStyles.GetLength(), uBefore + 1);
    {
        // Destroyed while registered: its style leaves the manager.
        qCUITextStyleGo* const pText = new qCUITextStyleGo;
        pText->SetGoName("body"_qs);
        oScene.Add(*pText);
        EXPECT_EQ(rMgr.FindStyleT<qCTextStyle>("body"_qs), &pText->m_oStyle);
        // No OnGameUnregister comes first, so the withdrawal has to come from the concrete
        // destructor, which runs while m_oStyle still exists.
        delete pText;
        EXPECT_EQ(rMgr.FindStyleT<qCTextStyle>("body"_qs), nullptr);
    }
    {
        // Registered twice: published once, so nothing of it stays once it is gone.
        qCUITextStyleGo* const pText = new qCUITextStyleGo;
        pText->SetGoName("twice"_qs);
        oScene.Add(*pText);
        oScene.Add(*pText);
        // One for oSecond and one for this object. A second entry for the same style would make it
        // uBefore + 3.
        EXPECT_EQ(rMgr.m_vpStyles.GetLength(), uBefore + 2);
        delete pText;
        EXPECT_EQ(rMgr.m_vpStyles.GetLength(), uBefore + 1);
        EXPECT_EQ(rMgr.FindStyleT<qCTextStyle>("twice"_qs), nullptr);
    }
    // With oFirst already out, this brings the manager back to its starting count, so the test
    // leaves nothing behind for others.
    oSecond.OnGameUnregister();
    EXPECT_EQ(rMgr.m_vpStyles.GetLength(), uBefore);
}

TEST(qIUIStyleGo, ConcreteStyleObjectsRoundTripTheirStyle)
{
    qCUITextStyleGo oText;
    oText.SetGoName("t"_qs);
    // 0.125 and 0.5 are exact binary fractions, so the reloaded floats can be compared with
    // EXPECT_EQ.
    oText.m_oStyle.m_fSize = 0.125f;
    oText.m_oEditionParam.m_fRatio = 0.5f;
    qCUISplitPictureStyleGo oSplit;
    oSplit.m_oStyle.m_i2Corner = qCInt2(3, 4);
    qCUIGameButtonStyleGo oButton;
    oButton.m_oStyle.m_aoStateAnims[2].m_uLoopFrame = 6;
    qCUISplitScrollBarStyleGo oBar;
    oBar.m_oStyle.m_bHideBar = true;
    oBar.m_oStyle.m_au2Repeat[1] = qCUInt2(2, 3);
    // The same four objects are saved as text in the first pass and as binary in the second.
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary);
        // The targets are created anew in each pass, so a value loaded from text cannot hide a
        // failed binary load.
        qCUITextStyleGo oTextBack;
        ASSERT_TRUE(qUiLoadObject(bBinary ? SaveBinary(oText) : SaveText(oText), oTextBack, bBinary));
        EXPECT_EQ(oTextBack.m_oStyle.m_fSize, 0.125f);
        EXPECT_EQ(oTextBack.m_oEditionParam.m_fRatio, 0.5f);
        EXPECT_STREQ(oTextBack.GetGoName().m_sz, "t");
        qCUISplitPictureStyleGo oSplitBack;
        ASSERT_TRUE(qUiLoadObject(bBinary ? SaveBinary(oSplit) : SaveText(oSplit), oSplitBack, bBinary));
        EXPECT_EQ(oSplitBack.m_oStyle.m_i2Corner, qCInt2(3, 4));
        qCUIGameButtonStyleGo oButtonBack;
        ASSERT_TRUE(qUiLoadObject(bBinary ? SaveBinary(oButton) : SaveText(oButton), oButtonBack, bBinary));
        EXPECT_EQ(oButtonBack.m_oStyle.m_aoStateAnims[2].m_uLoopFrame, 6u);
        qCUISplitScrollBarStyleGo oBarBack;
        ASSERT_TRUE(qUiLoadObject(bBinary ? SaveBinary(oBar) : SaveText(oBar), oBarBack, bBinary));
        EXPECT_TRUE(oBarBack.m_oStyle.m_bHideBar);
        EXPECT_EQ(oBarBack.m_oStyle.m_au2Repeat[1], qCUInt2(2, 3));
    }
}
// A hand-written edition block between the game-object part and the style,
// each field a different value: the object's own order, read by position.
TEST(qIUIStyleGo, HandWrittenRecordsReadTheEditionParametersBeforeTheStyle)
{
    qCUITextStyleGo oText;
    oText.m_oStyle.m_fSize = 0.125f;
    qCUISplitPictureStyleGo oSplit;
    oSplit.m_oStyle.m_i2Corner = qCInt2(3, 4);
    qCUISplitScrollBarStyleGo oBar;
    oBar.m_oStyle.m_bHideBar = true;
    qCUIGameButtonStyleGo oButton;
    oButton.m_oStyle.m_aoStateAnims[2].m_uLoopFrame = 6;
    qIUIStyleGo* const apFresh[] = {&oText, &oSplit, &oBar, &oButton};
    // Eight fields in stored order: three width and height pairs, a flag and a ratio. As the
    // numbers all differ, two swapped fields would show up in the checks below.
    std::string const sEdition = "{\nu|=11\nu|=12\nu|=21\nu|=22\nu|=31\nu|=32\nb|=1\nf|=0.25\n}\n";
    for (qIUIStyleGo* const pFresh : apFresh)
    {
        SCOPED_TRACE(pFresh->GetMetaClass()->GetLabel().m_sz);
        pFresh->SetGoName("fresh"_qs);
        std::string s = SaveText(*pFresh);
        size_t const uName = s.find("s|=fresh\n");
        // Finds where the edition block starts. The match begins at the equals sign, so the brace
        // that opens the block is four characters further on.
        size_t const uEdition = s.find("=C9\n{\n");
        ASSERT_NE(uName, std::string::npos);
        ASSERT_NE(uEdition, std::string::npos);
        // Confirms that class number 9 in this text is the edition parameter class; otherwise the
        // marker above would point at some other block.
        ASSERT_NE(s.find("*Class9=qC2dElementEditionParam["), std::string::npos);
        // The block holds plain fields only, so the first closing brace after its start is its
        // own. Adding 2 steps over the brace and its newline.
        size_t const uEditionEnd = s.find("}\n", uEdition) + 2;
        // Keeps the text up to and including the "=C9" line, puts in the hand-written block, and
        // goes on with the style that followed the old one.
        s = s.substr(0, uEdition + 4) + sEdition + s.substr(uEditionEnd);
        // Done after the splice because the new record is 8 characters instead of 9: replacing the
        // name first would shift the edition offsets by one. The name's own offset still holds, as
        // the game-object part is stored before the block.
        s.replace(uName, 9, "s|=hand\n");
        qISerializable* pBack = nullptr;
        // Cloning gives a target of the same concrete class as pFresh, so one loop body serves all
        // four classes.
        ASSERT_TRUE(qISerializable::CloneObject(*pFresh, pBack));
        qIUIStyleGo& roBack = static_cast<qIUIStyleGo&>(*pBack);
        // A name different from both "fresh" and "hand", so the check below passes only if the
        // name was really read from the text.
        roBack.SetGoName("before"_qs);
        EXPECT_TRUE(qUiLoadObject(s, roBack, false));
        EXPECT_STREQ(roBack.GetGoName().m_sz, "hand");
        qC2dElementEditionParam const& r = roBack.m_oEditionParam;
        // The first two numbers of the block, 11 and 12, land in the first size; the later pairs
        // follow in the same way.
        EXPECT_EQ(r.m_u2Size0, qCUInt2(11, 12));
        EXPECT_EQ(r.m_u2Size1, qCUInt2(21, 22));
        EXPECT_EQ(r.m_u2Size2, qCUInt2(31, 32));
        EXPECT_TRUE(r.m_bFlag);
        EXPECT_EQ(r.m_fRatio, 0.25f);
        qISerializer::_DestroyObject(pBack);
    }
}
