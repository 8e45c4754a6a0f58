// The front-end holder hands the scene's time to the game buttons of the
// screen it builds, and takes it back when the screen goes.
#include "Common/ConsolesEngine/qConsolesUiHolder.h"

#include "Common/Engine/q2dWindowDesc_testutil.h"
#include "Common/Game/qUIGameButton.h"

namespace
{
class ConsolesUiHolder : public qCWindowDescTest
{
public:
    ConsolesUiHolder()
        : qCWindowDescTest({{"Buttons", [](qCGameLevel& l)
                             {
                                 qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "ButtonsDesc", "ROOT");
                                 qC2dElementDesc* const pFrame = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "FRAME");
                                 WindowDescTestAdd<qCUIGameButtonDesc>(*pFrame, "OK_GAMEBUTTON");
                                 WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, "CANCEL_GAMEBUTTON");
                             }}})
    {
    }
};
} // namespace

TEST_F(ConsolesUiHolder, GameButtonsGetTheScenesTimeWhileTheScreenIsBuilt)
{
    // A plain holder keeps a use of the level, so the description outlives
    // the front-end screen and can be read after it.
    qC2dWindowDescHolder oKeep;
    ASSERT_TRUE(oKeep.CreateGameUiFromLevel(m_oScene, WindowDescTestRef("Buttons"), *m_pDesktop, m_pDesktop->m_Rect));
    qCConsolesUiHolder oHolder;
    ASSERT_TRUE(oHolder.CreateGameUiFromLevel(m_oScene, WindowDescTestRef("Buttons"), *m_pDesktop, m_pDesktop->m_Rect));
    qSTime const* const pTime = &m_oScene.GetTime();
    qC2dElementDesc& roRoot = oHolder.GetDescGo()->m_oRootElement;
    char const* const aszButtons[] = {"OK_GAMEBUTTON", "CANCEL_GAMEBUTTON"};
    for (char const* sz : aszButtons)
    {
        qCUIGameButton* const pButton = oHolder.GetWindow()->FindChildByIdentifierRecT<qCUIGameButton>(qCTStr<char>(sz));
        ASSERT_NE(pButton, nullptr) << sz;
        EXPECT_EQ(pButton->m_pSceneTime, pTime) << sz;
        qC2dElementDesc* const pDesc = roRoot.FindChildRec(qCTStr<char>(sz));
        ASSERT_NE(pDesc, nullptr) << sz;
        EXPECT_EQ(static_cast<qCUIGameButtonDesc*>(pDesc)->m_pSceneTime, pTime) << sz;
    }
    // The plain holder's buttons were built before: they have no time.
    EXPECT_EQ(oKeep.GetWindow()->FindChildByIdentifierRecT<qCUIGameButton>("OK_GAMEBUTTON"_qs)->m_pSceneTime, nullptr);
    oHolder.DestroyGameUi();
    EXPECT_EQ(Uses("Buttons"), 1u);
    for (char const* sz : aszButtons)
        EXPECT_EQ(static_cast<qCUIGameButtonDesc*>(roRoot.FindChildRec(qCTStr<char>(sz)))->m_pSceneTime, nullptr) << sz;
    oKeep.DestroyGameUi();
}
