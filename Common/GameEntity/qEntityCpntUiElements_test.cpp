// The game UI element components on the "Hud" description: frame fading,
// label formatting, lookups by id and by class (direct children first),
// visibility at Link and activation, and their stored forms.
#include "Common/GameEntity/qEntityCpntGameUi_testutil.h"

#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Ui/qUIAnimPicture.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIGauge.h"
#include "Common/Ui/qUIPicture.h"

namespace qEntityCpntUiElementsTest
{
// Adds settings of type T to the kind and hands them back, so a test can still change fields; the
// tests here make all such changes before they call Start. A null a_szWindowId leaves m_sWindowId
// as constructed, which sends the lookup by class instead of by id. With a_bAuto false the spawned
// component is linked but not activated, so a test can look at the state Link leaves behind.
template <class T>
T* AddElement(qCEntitySettings& a_roKind, char const* a_szName, char const* a_szWindowId, bool a_bAuto = true)
{
    T* const p = qCGpnTestWorld::AddCpnt<T>(a_roKind, a_szName, a_bAuto);
    if (a_szWindowId)
        p->m_sWindowId = qCTStr<char>(a_szWindowId);
    return p;
}

// A publisher "Pub" whose value id 1 the picker listens to.
void PickPublisher(qCEntityCpntValuePicker& a_ro)
{
    // The name must match the one the test gives its publisher settings in the same kind; the
    // tests here use "Pub" throughout.
    a_ro.m_oCpntId.SetName("Pub"_qs);
    a_ro.m_iValueId = qCEntityTestPublisher::c_iValueId;
}
} // namespace qEntityCpntUiElementsTest

using namespace qEntityCpntUiElementsTest;

TEST_F(qCGameUiTest, FrameFadesToItsHiddenAlphaOrHides)
{
    // A visible frame has alpha 1.0 whatever its hidden alpha. A hidden one with 0.5 stays shown
    // at 0.5, while 0.0 and -1.0 both hide the window. The last two rows still expect alpha 1.0,
    // so hiding must not write the hidden alpha into the window.
    struct
    {
        bool m_bVisible;
        float m_fHiddenAlpha;
        bool m_bShown;
        float m_fAlpha;
    } const aCases[] = {
        {true, 0.5f, true, 1.0f},
        {false, 0.5f, true, 0.5f},
        {false, 0.0f, false, 1.0f},
        {false, -1.0f, false, 1.0f},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_fHiddenAlpha);
        // Each row builds its own world, because the kind is filled in before Start and differs
        // from row to row; the game object is shared through the fixture.
        qCGpnTestWorld oWorld(false, false);
        oWorld.m_oScene._SetGame(&m_oGame);
        oWorld.m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        qCEntitySettings& roKind = oWorld.AddKind("Kind");
        AddGameUi(roKind, "Ui", "Hud");
        qCEntityCpntFrameUiSettings* const p = AddElement<qCEntityCpntFrameUiSettings>(roKind, "Frame", "FRAME");
        p->m_oVisibleValue.m_oDefaultValue.SetValue(c.m_bVisible);
        p->m_fHiddenAlpha = c.m_fHiddenAlpha;
        oWorld.Start();
        qCEntity* const pEntity = oWorld.Spawn(roKind, qCVec3());
        qCEntityCpntFrameUi* const pFrame = qCGpnTestWorld::Cpnt<qCEntityCpntFrameUi>(*pEntity, "Frame");
        ASSERT_NE(pFrame->m_pWindow, nullptr);
        EXPECT_STREQ(pFrame->m_pWindow->m_sIdentifier.m_sz, "FRAME");
        // Visibility and alpha are checked apart: a faded frame still counts as visible, so the
        // second row expects true together with 0.5.
        EXPECT_EQ(pFrame->m_pWindow->IsVisible(), c.m_bShown);
        EXPECT_EQ(pFrame->m_pWindow->m_fAlphaWhenVisible, c.m_fAlpha);
        // Deactivation hides the window even where the hidden alpha would only fade it. The window
        // pointer can still be read afterwards, since it is dropped at Unlink and not here.
        qIEntityCpnt::SafeDeactivate(pFrame);
        EXPECT_FALSE(pFrame->m_pWindow->IsVisible());
        // Despawns while the world and its scene still exist. pEntity, pFrame and the window are
        // not to be used past this line.
        oWorld.m_oScene.m_pContext->m_oSpawner.DespawnAll();
    }
}

TEST_F(qCGameUiTest, LabelWritesItsTypeOfValueOnly)
{
    qCEntitySettings& roKind = m_oWorld.AddKind("Kind");
    AddGameUi(roKind, "Ui", "Hud");
    qCGpnTestWorld::AddCpnt<qCEntityTestPublisherSettings>(roKind, "Pub");
    qCEntityCpntLabelUiSettings* const pFloat = AddElement<qCEntityCpntLabelUiSettings>(roKind, "Float", "NAME");
    pFloat->m_eValueType = qSEntityCpntLabelUiPicker::Float;
    pFloat->m_oFloatValue.m_oDefaultValue.SetValue(2.5f);
    // The string picker is wired to the publisher on purpose although the label shows a float: if
    // the label listened to it by mistake, the publish below would replace "2.5" with "changed".
    PickPublisher(pFloat->m_oStringValue);
    m_oWorld.Start();
    qCEntity* const pEntity = m_oWorld.Spawn(roKind, qCVec3());
    qCEntityCpntLabelUi* const pLabel = qCGpnTestWorld::Cpnt<qCEntityCpntLabelUi>(*pEntity, "Float");
    ASSERT_NE(pLabel->m_pLabel, nullptr);
    EXPECT_STREQ(pLabel->m_pLabel->m_sTitle.m_sz, "2.5");
    qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*pEntity, "Pub")->Publish(qCEntityValueUnion("changed"_qs));
    EXPECT_STREQ(pLabel->m_pLabel->m_sTitle.m_sz, "2.5");   // the string is not this label's value
    // Shows that the title held because the string listener was never connected, not because a
    // value arrived and was dropped.
    EXPECT_FALSE(pLabel->m_oStringListener.m_bConnected);
}

TEST_F(qCGameUiTest, LabelTypesAndValues)
{
    // The types run from 0 to 2, so -1 and 3 are the nearest values outside on either side; 3 is
    // also Count.
    struct
    {
        int m_eType;
        char const* m_szTitle;
    } const aCases[] = {
        {qSEntityCpntLabelUiPicker::String, "text"},
        {qSEntityCpntLabelUiPicker::Float, "0.75"},
        {qSEntityCpntLabelUiPicker::Int, "-12"},
        {-1, ""},   // an unknown type starts nothing: the built text stays
        {3, ""},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_eType);
        qCGpnTestWorld oWorld(false, false);
        oWorld.m_oScene._SetGame(&m_oGame);
        oWorld.m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        qCEntitySettings& roKind = oWorld.AddKind("Kind");
        AddGameUi(roKind, "Ui", "Hud");
        qCEntityCpntLabelUiSettings* const p = AddElement<qCEntityCpntLabelUiSettings>(roKind, "Label", nullptr);
        p->m_eValueType = c.m_eType;
        // All three values are set in every row and differ in text, so a label that reads the
        // wrong picker shows a wrong title instead of passing by chance.
        p->m_oStringValue.m_oDefaultValue.SetValue("text"_qs);
        p->m_oFloatValue.m_oDefaultValue.SetValue(0.75f);
        p->m_oIntValue.m_oDefaultValue.SetValue(-12);
        oWorld.Start();
        qCEntity* const pEntity = oWorld.Spawn(roKind, qCVec3());
        qCEntityCpntLabelUi* const pLabel = qCGpnTestWorld::Cpnt<qCEntityCpntLabelUi>(*pEntity, "Label");
        ASSERT_NE(pLabel->m_pLabel, nullptr);                // without an id: the first label
        EXPECT_STREQ(pLabel->m_pLabel->m_sIdentifier.m_sz, "NAME");
        // The title's pointer may be null when no text was set. EXPECT_STREQ treats null and "" as
        // different, so null is turned into "" before the comparison.
        EXPECT_STREQ(pLabel->m_pLabel->m_sTitle.m_sz ? pLabel->m_pLabel->m_sTitle.m_sz : "", c.m_szTitle);
        oWorld.m_oScene.m_pContext->m_oSpawner.DespawnAll();
    }
}

// Without an id the first window of each class is taken, direct children
// before deeper ones; with an id only that window, and only of its class.
TEST_F(qCGameUiTest, GaugeAndPictureLookups)
{
    // The two gauge classes are looked up separately with the same id. "MP" therefore fills only
    // the plain gauge and "RING" only the circular one, while no id lets each class find its own
    // first window, "HP" and "RING".
    struct
    {
        char const* m_szId;
        char const* m_szGauge;      // null: none found
        char const* m_szCircular;
    } const aCases[] = {
        {nullptr, "HP", "RING"},
        {"MP", "MP", nullptr},
        {"RING", nullptr, "RING"},
        {"NAME", nullptr, nullptr},   // a label: no gauge, and no search past it
        {"NOPE", nullptr, nullptr},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szId ? c.m_szId : "(none)");
        qCGpnTestWorld oWorld(false, false);
        oWorld.m_oScene._SetGame(&m_oGame);
        oWorld.m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        qCEntitySettings& roKind = oWorld.AddKind("Kind");
        AddGameUi(roKind, "Ui", "Hud");
        qCGpnTestWorld::AddCpnt<qCEntityTestPublisherSettings>(roKind, "Pub");
        qCEntityCpntGaugeUiSettings* const p = AddElement<qCEntityCpntGaugeUiSettings>(roKind, "Gauge", c.m_szId);
        PickPublisher(p->m_oRatioValue);
        oWorld.Start();
        qCEntity* const pEntity = oWorld.Spawn(roKind, qCVec3());
        qCEntityCpntGaugeUi* const pGauge = qCGpnTestWorld::Cpnt<qCEntityCpntGaugeUi>(*pEntity, "Gauge");
        // Returns a std::string so that EXPECT_EQ compares text and not pointers; a window that
        // was not found becomes "(null)", which the expected side uses too.
        auto Id = [](qCUIWindow const* a_p) { return std::string(a_p ? a_p->m_sIdentifier.m_sz : "(null)"); };
        EXPECT_EQ(Id(pGauge->m_pGauge), c.m_szGauge ? c.m_szGauge : "(null)");
        EXPECT_EQ(Id(pGauge->m_pCircularGauge), c.m_szCircular ? c.m_szCircular : "(null)");
        // The ratio goes to every found gauge unchanged, past 1 too.
        qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*pEntity, "Pub")->Publish(qCEntityValueUnion(1.75f));
        if (pGauge->m_pGauge)
        {
            EXPECT_EQ(pGauge->m_pGauge->m_fPrimary, 1.75f);
        }
        if (pGauge->m_pCircularGauge)
        {
            EXPECT_EQ(pGauge->m_pCircularGauge->m_fValue, 1.75f);
        }
        qCUIWindow* const pRoot = qCGpnTestWorld::Cpnt<qCEntityCpntGameUi>(*pEntity, "Ui")->GetWindow();
        // Plain gauges the element did not pick must keep their fill of 1.0. For the row without
        // an id, "HP" is skipped because it took 1.75 and "MP" is checked; for "RING", "NAME" and
        // "NOPE" both are checked.
        for (char const* sz : {"HP", "MP"})
            if (!c.m_szGauge || std::string(c.m_szGauge) != sz)
            {
                EXPECT_EQ(pRoot->FindChildByIdentifierRecT<qCUIGauge>(qCTStr<char>(sz))->m_fPrimary, 1.0f) << sz;
            }
        oWorld.m_oScene.m_pContext->m_oSpawner.DespawnAll();
    }
}

TEST_F(qCGameUiTest, ElementVisibilityAtLinkAndActivation)
{
    qCEntitySettings& roKind = m_oWorld.AddKind("Kind");
    AddGameUi(roKind, "Ui", "Hud");
    // The four elements are added without automatic activation. Otherwise spawning would activate
    // them at once and the state after Link could not be told from the state after activation.
    AddElement<qCEntityCpntFrameUiSettings>(roKind, "Frame", "FRAME", false);
    AddElement<qCEntityCpntPictureUiSettings>(roKind, "Picture", nullptr, false);
    AddElement<qCEntityCpntLabelUiSettings>(roKind, "Label", nullptr, false);
    AddElement<qCEntityCpntGaugeUiSettings>(roKind, "Gauge", nullptr, false);
    m_oWorld.Start();
    qCEntity* const pEntity = m_oWorld.Spawn(roKind, qCVec3());
    auto* const pFrame = qCGpnTestWorld::Cpnt<qCEntityCpntFrameUi>(*pEntity, "Frame");
    auto* const pPicture = qCGpnTestWorld::Cpnt<qCEntityCpntPictureUi>(*pEntity, "Picture");
    auto* const pLabel = qCGpnTestWorld::Cpnt<qCEntityCpntLabelUi>(*pEntity, "Label");
    auto* const pGauge = qCGpnTestWorld::Cpnt<qCEntityCpntGaugeUi>(*pEntity, "Gauge");
    ASSERT_TRUE(pFrame->m_pWindow && pLabel->m_pLabel && pGauge->m_pGauge);
    ASSERT_NE(pPicture->m_pPicture, nullptr);
    ASSERT_NE(pPicture->m_pAnimPicture, nullptr);
    EXPECT_STREQ(pPicture->m_pPicture->m_sIdentifier.m_sz, "PIC");
    EXPECT_STREQ(pPicture->m_pAnimPicture->m_sIdentifier.m_sz, "ANIM");
    // Frame and pictures hidden at Link; the label and gauge stay as built.
    EXPECT_FALSE(pFrame->m_pWindow->IsVisible());
    EXPECT_FALSE(pPicture->m_pPicture->IsVisible());
    EXPECT_FALSE(pPicture->m_pAnimPicture->IsVisible());
    EXPECT_TRUE(pLabel->m_pLabel->IsVisible());
    EXPECT_TRUE(pGauge->m_pGauge->IsVisible());
    // The list names its element type because the four pointers have different classes, from which
    // no common type could be deduced.
    for (qIEntityCpnt* p : std::initializer_list<qIEntityCpnt*>{pFrame, pPicture, pLabel, pGauge})
        qIEntityCpnt::SafeActivate(p);
    // The frame's visible value is left at its default of true, so activation shows it.
    EXPECT_TRUE(pFrame->m_pWindow->IsVisible());
    EXPECT_TRUE(pPicture->m_pPicture->IsVisible());
    EXPECT_TRUE(pPicture->m_pAnimPicture->IsVisible());
    EXPECT_TRUE(pGauge->m_pCircularGauge->IsVisible());
    for (qIEntityCpnt* p : std::initializer_list<qIEntityCpnt*>{pFrame, pPicture, pLabel, pGauge})
        qIEntityCpnt::SafeDeactivate(p);
    // Deactivation hides the label and gauges too, although Link left them visible: after one
    // activation cycle they do not return to the state they were built in.
    EXPECT_FALSE(pLabel->m_pLabel->IsVisible());
    EXPECT_FALSE(pGauge->m_pGauge->IsVisible());
    EXPECT_FALSE(pGauge->m_pCircularGauge->IsVisible());
    EXPECT_FALSE(pPicture->m_pAnimPicture->IsVisible());
}

// A game UI without window (empty level reference) leaves its elements inert.
TEST_F(qCGameUiTest, ElementsOfAGameUiWithoutWindowFindNothing)
{
    qCEntitySettings& roKind = m_oWorld.AddKind("Kind");
    AddGameUi(roKind, "Ui", nullptr);
    AddElement<qCEntityCpntFrameUiSettings>(roKind, "Frame", nullptr);
    AddElement<qCEntityCpntLabelUiSettings>(roKind, "Label", nullptr);
    AddElement<qCEntityCpntGaugeUiSettings>(roKind, "Gauge", nullptr);
    m_oWorld.Start();
    qCEntity* const pEntity = m_oWorld.Spawn(roKind, qCVec3());
    EXPECT_EQ(qCGpnTestWorld::Cpnt<qCEntityCpntFrameUi>(*pEntity, "Frame")->m_pWindow, nullptr);
    EXPECT_EQ(qCGpnTestWorld::Cpnt<qCEntityCpntLabelUi>(*pEntity, "Label")->m_pLabel, nullptr);
    EXPECT_EQ(qCGpnTestWorld::Cpnt<qCEntityCpntGaugeUi>(*pEntity, "Gauge")->m_pGauge, nullptr);
    // A missing window does not keep the component from activating, so its code has to cope with
    // null gauge pointers while active.
    EXPECT_TRUE(qCGpnTestWorld::Cpnt<qCEntityCpntGaugeUi>(*pEntity, "Gauge")->IsActivated());
}

// Both pictures take the value's texture; the sheet keeps its cell grid.
TEST_F(qCGameUiTest, PictureTakesTheTextureAndTheSheetKeepsItsGrid)
{
    // Stops here when the fixture did not write the sheet, since the texture requested further
    // down comes from it.
    ASSERT_TRUE(m_oArchive.m_bSheetWritten);
    qCEntitySettings& roKind = m_oWorld.AddKind("Kind");
    AddGameUi(roKind, "Ui", "Hud");
    qCGpnTestWorld::AddCpnt<qCEntityTestPublisherSettings>(roKind, "Pub");
    PickPublisher(AddElement<qCEntityCpntPictureUiSettings>(roKind, "Picture", nullptr)->m_oTextureValue);
    m_oWorld.Start();
    qCEntity* const pEntity = m_oWorld.Spawn(roKind, qCVec3());
    auto* const pPicture = qCGpnTestWorld::Cpnt<qCEntityCpntPictureUi>(*pEntity, "Picture");
    ASSERT_TRUE(pPicture->m_pPicture && pPicture->m_pAnimPicture);
    // The grid of 2 by 3 is read before the publish as well, so the last check compares against a
    // known starting state.
    EXPECT_EQ(pPicture->m_pAnimPicture->m_oInput.m_u2Grid, qCUInt2(2, 3));
    // The value at Link carries no texture: both pictures are cleared.
    EXPECT_EQ(pPicture->m_pAnimPicture->m_oInput.m_pTexture.Get(), nullptr);
    qCEntityValueUnion oValue;
    // The type tag and the pointer are set by hand, and both are needed for the value to count as
    // a texture.
    oValue.m_eType = qCEntityValueUnion::Texture;
    oValue.m_pTexture = qCTexture::Request(GameUiTestSheetRef(), qCRscRequest(9));
    // Without this check a failed request would let the pointer comparisons below pass as null
    // equal to null.
    ASSERT_NE(oValue.GetTexture(), nullptr);
    qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*pEntity, "Pub")->Publish(oValue);
    EXPECT_EQ(pPicture->m_pPicture->m_rTexture.Get(), oValue.GetTexture());
    EXPECT_EQ(pPicture->m_pAnimPicture->m_oInput.m_pTexture.Get(), oValue.GetTexture());
    EXPECT_EQ(pPicture->m_pAnimPicture->m_oInput.m_u2Grid, qCUInt2(2, 3));
}
