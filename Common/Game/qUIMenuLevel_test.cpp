// A small menu level end to end: a zone of game buttons and a navigable, and
// a button style object, written by the object-file writer and read back;
// the style published in a game scene, the tree built on a desktop, moved
// by navigation, its hover sounds played with the scene's time (and held
// back while the scene is paused).
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Game/qSoundDesc_testutil.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUIStyleGo.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// The hover sound's plays with the scene time they were played at.
class qCMenuLevelSounds : public qCSoundDescRig
{
public:
    explicit qCMenuLevelSounds(qSTime const& a_rtScene) : qCSoundDescRig{"ui/hover.wav"}
    {
        m_oModule.m_fOnPlay = [this, &a_rtScene](qCSoundInstance const& a_ro)
        { m_vPlays.push_back(qUiFormat("%s %.2f", FileOf(a_ro).c_str(), a_rtScene.m_fTime)); };
    }
    std::vector<std::string> m_vPlays;
};

template <class T>
T* MenuLevelChild(qC2dElementDesc& a_roParent, char const* a_szName, float a_fY)
{
    T* const p = static_cast<T*>(a_roParent.NewChild(*qCTRegisterClass<T>::MetaClass()));
    p->m_sName = qCTStr<char>(a_szName);
    p->m_bSizeAbsolute = true;
    p->m_fSizeX = 0.2f;
    p->m_fSizeY = 0.05f;
    p->m_oPos.m_fPosY = a_fY;
    return p;
}
} // namespace

TEST_F(qCUiTest, MenuLevelBuildsNavigatesAndPlaysWithTheSceneTime)
{
    qCLogicTestScene oScene;
    qCMenuLevelSounds oSounds(oScene.GetTime());

    // The level as written: a style object and a zone of two buttons and a navigable.
    qCUIGameButtonStyleGo oStyleWritten;
    oStyleWritten.SetGoName("menu"_qs);
    oStyleWritten.m_oStyle.m_oHoverSound.m_rrSound.Set("snd"_qs, "ui/hover.wav"_qs);
    oStyleWritten.m_oStyle.m_aoTextColors[1] = qCColor(1.0f, 0.0f, 0.0f, 1.0f);
    qCUINavigableZoneDesc oZoneWritten;
    oZoneWritten.m_sName = "zone";
    oZoneWritten.m_bSizeAbsolute = true;
    oZoneWritten.m_fSizeX = oZoneWritten.m_fSizeY = 1.0f;
    for (auto [szName, fY] : {std::pair{"play", 0.1f}, std::pair{"quit", 0.3f}})
    {
        qCUIGameButtonDesc* const p = MenuLevelChild<qCUIGameButtonDesc>(oZoneWritten, szName, fY);
        p->m_sStyleName = "menu";
        p->m_sRawText = qCTStr<char>(szName);
    }
    MenuLevelChild<qCUINavigableDesc>(oZoneWritten, "credits", 0.5f);
    qCTVector<qCUINavigableDesc*> vWritten;
    oZoneWritten.GetNavigableChildren(vWritten);
    qCUINavigableZoneDesc::_AutoSetupAsGrid(vWritten, 1);

    qCUIGameButtonStyleGo oStyle;
    ASSERT_TRUE(qUiLoadObject(SaveBinary(oStyleWritten), oStyle, true));
    qCUINavigableZoneDesc oZone;
    ASSERT_TRUE(qUiLoadObject(SaveBinary(oZoneWritten), oZone, true));
    oZoneWritten.Destroy(false);

    oScene.Add(oStyle);
    oZone.OnGameRegister();
    qUIGameButtonSetSceneTime(oZone, &oScene.GetTime());
    oZone.Build(*m_pDesktop);
    oZone.UpdateWindowsRectRec(qCIntRect(0, 0, 640, 480));
    ASSERT_NE(oZone.m_pWindow, nullptr);
    qCUINavigableZone& rZone = *static_cast<qCUINavigableZone*>(oZone.m_pWindow);
    ASSERT_EQ(rZone.m_vpNavigables.GetLength(), 3u);
    qCUIGameButton& rPlay = *static_cast<qCUIGameButton*>(rZone.m_vpNavigables[0]);
    EXPECT_EQ(rPlay.m_aoTextColors[1], qCColor(1.0f, 0.0f, 0.0f, 1.0f));   // the shared style's
    EXPECT_STREQ(rPlay.m_sTitle.m_sz, "play");
    rZone.InitNavigables(false, nullptr);
    EXPECT_EQ(rZone.GetCurrent(), &rPlay);
    EXPECT_EQ(rPlay.GetState(), qSUIGameButtonState::Hovered);

    // Selecting hovers: sounds 0.1 s of scene time apart play once, then again past the gasp.
    oScene.Frame(1.0f);
    rZone.NavigateDown();
    oScene.Frame(0.1f);
    rZone.NavigateUp();
    oScene.Frame(0.15f);
    rZone.NavigateDown();
    EXPECT_EQ(oSounds.m_vPlays, (std::vector<std::string>{"hover.wav 0.00", "hover.wav 1.00", "hover.wav 1.25"}));
    // A paused scene holds its time: hovers right after the last play wait until it runs again.
    oSounds.m_vPlays.clear();
    oScene.GamePause(true);
    oScene.Frame(1.0f);
    rZone.NavigateUp();
    oScene.Frame(1.0f);
    rZone.NavigateDown();
    EXPECT_EQ(oSounds.m_vPlays, std::vector<std::string>{});
    oScene.GamePause(false);
    oScene.Frame(0.5f);
    rZone.NavigateUp();
    EXPECT_EQ(oSounds.m_vPlays, std::vector<std::string>{"hover.wav 1.75"});
    // The navigable without a style is reached and left like the buttons.
    rZone.NavigateDown();
    rZone.NavigateDown();
    EXPECT_STREQ(rZone.GetCurrent()->m_sIdentifier.m_sz, "credits");

    oZone.Destroy(false);
    oZone.OnGameUnregister();
    oStyle.OnGameUnregister();
}
