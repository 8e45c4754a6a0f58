// The 2D element animation object: its reflection, publication under the
// object's name while registered, and its stored form.
#include "Common/Game/q2dElementAnimGo.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUiStored_testutil.h"

TEST(qC2dElementAnimGo, ReflectsAsAnImmaterialUiObject)
{
    qCMetaClass const& r = static_cast<qCMetaClass const&>(*qCTRegisterClass<qC2dElementAnimGo>::MetaClass());
    EXPECT_EQ(qC2dElementAnimGo::c_uClassId, 263907419u);
    EXPECT_STREQ(r.GetLabel().m_sz, "2d Element Anim");
    EXPECT_EQ(r.GetSuperClass(), qCTRegisterClass<qIImmaterialGo>::MetaClass());
    ASSERT_NE(r.FindMember(263912597, false), nullptr);
    EXPECT_STREQ(r.FindMember(263912597, false)->GetName().m_sz, "m_oAnim");
}

TEST(qC2dElementAnimGo, PublishesItsAnimationUnderTheNameItHadAtRegistration)
{
    qCLogicTestScene oScene;
    qC2dElementAnimMgr& rMgr = qC2dElementDesc::GrabAnimManager();
    unsigned int const uBefore = rMgr.m_vpAnims.GetLength();
    qC2dElementAnimGo oSpin, oTwin;
    oSpin.SetGoName("Spin"_qs);
    oTwin.SetGoName("Spin"_qs);
    EXPECT_EQ(rMgr.FindAnim("Spin"_qs), nullptr);
    oScene.Add(oSpin);
    oScene.Add(oTwin);
    EXPECT_EQ(rMgr.FindAnim("Spin"_qs), &oSpin.m_oAnim) << "the first registered";
    oSpin.SetGoName("Turn"_qs);
    EXPECT_EQ(rMgr.FindAnim("Turn"_qs), nullptr) << "renamed only at the next registration";
    oSpin.OnGameUnregister();
    EXPECT_EQ(rMgr.FindAnim("Spin"_qs), &oTwin.m_oAnim);
    oSpin.OnGameRegister();
    EXPECT_EQ(rMgr.FindAnim("Turn"_qs), &oSpin.m_oAnim);
    {
        // Destroyed while registered: its animation leaves the manager.
        qC2dElementAnimGo* const p = new qC2dElementAnimGo;
        p->SetGoName("Gone"_qs);
        oScene.Add(*p);
        EXPECT_EQ(rMgr.FindAnim("Gone"_qs), &p->m_oAnim);
        delete p;
        EXPECT_EQ(rMgr.FindAnim("Gone"_qs), nullptr);
    }
    oSpin.OnGameUnregister();
    oTwin.OnGameUnregister();
    EXPECT_EQ(rMgr.FindAnim("Spin"_qs), nullptr);
    EXPECT_EQ(rMgr.m_vpAnims.GetLength(), uBefore);
}

TEST(qC2dElementAnimGo, RoundTripsItsAnimation)
{
    qC2dElementAnimGo oAnim;
    oAnim.SetGoName("Bounce"_qs);
    oAnim.m_oAnim.m_fDuration = 0.75f;
    oAnim.m_oAnim.m_oScaleAnim.SetOrInsertAt(0.5f, qCVec2(1.25f, 1.5f));
    oAnim.m_oAnim.m_oRotAnim.SetOrInsertAt(1.0f, 2.0f);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary);
        qC2dElementAnimGo oBack;
        ASSERT_TRUE(qUiLoadObject(bBinary ? SaveBinary(oAnim) : SaveText(oAnim), oBack, bBinary));
        EXPECT_STREQ(oBack.GetGoName().m_sz, "Bounce");
        EXPECT_EQ(oBack.m_oAnim.m_fDuration, 0.75f);
        EXPECT_EQ(oBack.m_oAnim.m_oScaleAnim.EvalAt(0.5f).m_fY, 1.5f);
        EXPECT_EQ(oBack.m_oAnim.m_oRotAnim.EvalAt(1.0f), 2.0f);
    }
}
