// Flash texts, animations, positions and hot spots on the fixture's Maestro.
#include <gtest/gtest.h>

#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/KTestFlash.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace
{
using kgl::CFlashWorld;

// The tests load a small Flash world and check texts, animations, screen positions and hot spots
// against its Maestro. Text checks read strings back through this helper, which gives narrow text
// for both narrow and wide strings. PlaceGauges moves the two gauge scenes, and SHotSpotWorld pins
// boards and nodes to them. Hot spot tests place the gauges, let the interface refresh its
// visibility records and then look at the attached nodes. Two tests write records to memory and
// load them back without a world.
std::string Narrow(Lt2dObject* a_pString)
{
    char sz[1024];
    KFlashGetNarrowText(a_pString, sz, sizeof sz);
    return sz;
}

// Takes one text through its sources in turn: the placeholder used for id -1, the scene's own text
// while it is fixed, and the dictionary entry once it is free again. Fonts come last, because a
// wide font changes how the text is stored.
TEST(CKFlashText, PlaceholderFixedTextsAndFonts)
{
    CFlashWorld w;
    ASSERT_EQ(w.Load(), 1);
    w.m_Text.RefreshText();
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Narrow(w.m_Text.m_ppObjects[i]), "NO_ID_SCORE");
        EXPECT_FALSE(KFlashIsUnicode(w.m_Text.m_ppObjects[i]));
    }
    w.m_Text.m_u8Fixed = 1;
    w.m_Text.RestoreTextLabel();
    w.m_Text.RefreshText();
    EXPECT_EQ(Narrow(w.m_Text.m_ppObjects[0]), "SCORE") << "a fixed text keeps the scene's";
    // The id must stay -1 here, or the later change to id 0 would prove nothing.
    w.m_Text.SetTextId(0);
    EXPECT_EQ(w.m_Text.m_i32TextId, -1) << "a fixed text's id cannot change";
    w.m_Text.m_u8Fixed = 0;
    w.m_Text.SetTextId(0);
    EXPECT_EQ(Narrow(w.m_Text.m_ppObjects[2]), "zero") << "the dictionary's text 0";

    // Font -1 and a font past the table are only stored.
    w.m_Text.SetFontId(-1);
    EXPECT_EQ(w.m_Text.m_i32FontId, -1);
    w.m_Text.SetFontId(99);
    EXPECT_EQ(w.m_Text.m_i32FontId, 99);
    EXPECT_EQ(Lt2dObjectStringGetFont(w.m_Text.m_ppObjects[0]), nullptr);

    // A wide-character font of the 2D manager's table gets wide text.
    Lt2dFont* pFont = kgl::RecordingFont();
    // The font has to be known under one name in two places: the font dictionary, and slot 1 of
    // the manager's name table, which is the slot SetFontId(1) uses.
    _lt2dFontDictionaryAddFont(pFont, "FlashFont");
    std::strcpy(w.m_2d.m_pManager->m_aszFontNames[1], "FlashFont");
    // Back to the placeholder, so the wide text has known first letters.
    w.m_Text.SetTextId(-1);
    w.m_Text.SetFontId(1);
    ASSERT_NE(Lt2dObjectStringGetFont(w.m_Text.m_ppObjects[0]), nullptr);
    EXPECT_TRUE(KFlashIsUnicode(w.m_Text.m_ppObjects[0]));
    char const* pWide = Lt2dObjectStringGetText(w.m_Text.m_ppObjects[0]);
    // The length 6 is given because wide text has zero bytes inside it: three characters of two
    // bytes each, low byte first.
    EXPECT_EQ(std::string(pWide, 6), std::string("N\0O\0_\0", 6));
    EXPECT_EQ(Narrow(w.m_Text.m_ppObjects[0]), "NO_ID_SCORE");
    // The strings must let go of the font before it is removed and destroyed, since they live
    // longer than it does.
    for (uint32_t i = 0; i < 3; ++i)
    {
        Lt2dObjectStringSetFont(w.m_Text.m_ppObjects[i], nullptr);
    }
    _lt2dFontDictionaryRemoveFont(pFont);
    Lt2dFontDestroy(pFont);
}

// The width set on the strings is the box width as a share of the clip width, divided by the
// horizontal scale. GetTransformedWidth must give the same number.
TEST(CKFlashText, AlignmentWidthFollowsTheClipAndTheScale)
{
    CFlashWorld w;
    ASSERT_EQ(w.Load(), 1);
    w.m_Text.m_fBoxWidth = 0.5f;
    w.m_Text.m_i32Alignment = 2;
    w.m_Text.ApplyTextAlignment();
    float fH = 0, fV = 0;
    Lt2dBBox clip{};
    w.m_UI.GetMaestroScaleWidthAndHeight(fH, fV, clip);
    // The scale is a divisor below, so a zero has to stop the test here.
    ASSERT_NE(fH, 0.0f);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(w.m_Text.m_ppObjects[i]->string.boxWidth, clip.w * 0.5f / fH);
        EXPECT_EQ(w.m_Text.m_ppObjects[i]->string.justify, 2);
    }
    EXPECT_FLOAT_EQ(w.m_Text.GetTransformedWidth(), clip.w * 0.5f / fH);
}

// Gives the first two strings different scales and positions, so the result shows which of them
// was measured.
TEST(CKFlashText, CenterBoxMeasuresTheVisibleStringsFromTheScreensMiddle)
{
    CFlashWorld w;
    ASSERT_EQ(w.Load(), 1);
    LwMatrixTag m;
    LwMatrixSetIdentity(&m);
    Lt2dObjectSetMTM(w.Scene(), &m);
    m.right.x = 2.0f;  // the object's scale enters through its world right.x
    m.pos = LwV3d{0.25f, 0.5f, 0.0f};
    // The flags are cleared once the matrix is no longer the identity.
    m.flags = 0;
    Lt2dObjectSetMTM(w.Child(0), &m);
    m.right.x = 1.0f;
    m.pos = LwV3d{0.0f, 0.5f, 0.0f};
    Lt2dObjectSetMTM(w.Child(1), &m);
    // The world matrices must be brought up to date before CenterBox reads them.
    Lt2dSceneUpdateLTM(w.Scene());
    float fH = 0, fV = 0;
    Lt2dBBox clip{};
    w.m_UI.GetMaestroScaleWidthAndHeight(fH, fV, clip);
    ASSERT_NE(fH, 0.0f);
    // A value that no measurement here would give, so an unchanged width is easy to tell.
    w.m_Text.m_fBoxWidth = 0.1f;
    w.m_Text.CenterBox();
    EXPECT_EQ(w.m_Text.m_fBoxWidth, 0.1f) << "no string recorded visible: nothing measured";
    // Only the first string is recorded visible: x = 0.25 x 720 = 180 pixels,
    // |180 - 640| x 2 / 1280 = 0.71875, over (2 / horizontal scale).
    w.m_UI.AddObjectRef(w.Child(0), &w.m_Text);
    w.m_UI.SetRt2dObjectState(w.Child(0), true);
    // The second string is known to the interface but not recorded visible. At x = 0 it would
    // measure |0 - 640| x 2 / 1280 = 1, so counting it would change the result.
    w.m_UI.AddObjectRef(w.Child(1), &w.m_Text);
    w.m_Text.CenterBox();
    // Dividing by 2 / fH takes out the string's own scale of 2 along with the Maestro's.
    float const fWant = 0.71875f / (2.0f / fH);
    EXPECT_FLOAT_EQ(w.m_Text.m_fBoxWidth, fWant);
    for (uint32_t i = 0; i < w.m_Text.m_u32Count; ++i)
    {
        EXPECT_FLOAT_EQ(w.m_Text.m_ppObjects[i]->string.boxWidth, clip.w * fWant / fH) << "aligned again, string " << i;
    }
}

// Nearly every field gets a value of its own, so two fields read in the wrong order would show up.
// No world is loaded, so nothing binds the objects to a scene.
TEST(CKFlashText, AWrittenRecordLoadsEachFieldInItsPlace)
{
    kgl::CGraphicWorld g;
    CKFlashUI ui;
    CKFlashText text;
    kwn::Bytes const bytes = kgl::FxWrite(
        [&](IKFile* f) { return kgl::WriteTestFlashText(f, "SCORE", &ui, 7, 1, 0.5f, 3, 2); });
    ASSERT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return text.Load(f, eSerializationLevel); }), 1);
    EXPECT_STREQ(text.m_szName, "SCORE");
    EXPECT_EQ(text.m_pInterface, &ui);
    EXPECT_EQ(text.m_i32LabelIndex, -1);
    EXPECT_EQ(text.m_i32TextId, 7);
    EXPECT_EQ(text.m_u8Fixed, 1);
    EXPECT_EQ(text.m_fBoxWidth, 0.5f);
    EXPECT_EQ(text.m_i32Alignment, 3);
    EXPECT_EQ(text.m_i32FontId, 2);
    // The record carries no string objects, so the count stays 0 after loading.
    EXPECT_EQ(text.m_u32Capacity, 2u);
    EXPECT_EQ(text.m_u32Count, 0u);

    CKFlashAnimation animation;
    kwn::Bytes const anim = kgl::FxWrite([&](IKFile* f) {
        return kgl::WriteTestFlashAnimation(f, "Gauge", &ui, {{3, "Gauge#3"}, {9, "Other#9"}});
    });
    ASSERT_EQ(kgl::FxRead(anim, [&](IKFile* f) { return animation.Load(f, eSerializationLevel); }), 1);
    EXPECT_STREQ(animation.m_szName, "Gauge");
    ASSERT_EQ(animation.m_u32Count, 2u);
    EXPECT_EQ(animation.m_u32Capacity, 2u);
    EXPECT_EQ(animation.m_pInstances[1].m_u8InstanceId, 9);
    EXPECT_EQ(animation.m_pInstances[1].m_sLabel, "Other#9");
    // Loading leaves the animation pointer and the label index at their defaults.
    EXPECT_EQ(animation.m_pInstances[0].m_pAnim, nullptr);
    EXPECT_EQ(animation.m_pInstances[0].m_i32LabelIndex, 0xFFFF);
    // The four bytes are the count 2 with the low byte first.
    EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return animation.Save(f, eSerializationLevel) == 1; }),
              (kwn::Bytes{2, 0, 0, 0}))
        << "the instance count only";
}

// Both extra texts are in the interface's data, so only the spelling of the name can decide which
// one takes the new id.
TEST(CKFlashText, ApplyTextIdToAllSameTextIsCaseSensitive)
{
    CFlashWorld w;
    CKFlashText same, other;
    std::strcpy(same.m_szName, "SCORE");
    std::strcpy(other.m_szName, "Score");
    w.m_Data.m_Texts = {&w.m_Text, &same, &other};
    w.m_Objects.push_back(&same);
    w.m_Objects.push_back(&other);
    ASSERT_EQ(w.Load(), 1);
    // The field is set directly, so that the call below is the only thing that can spread the id.
    w.m_Text.m_i32TextId = 0;
    w.m_UI.ApplyTextIdToAllSameText(&w.m_Text);
    EXPECT_EQ(same.m_i32TextId, 0);
    EXPECT_EQ(other.m_i32TextId, -1);
}

// Goes from the label helper and an object without instances to the bound gauge, which has two
// instances.
TEST(CKFlashAnimation, LabelsFramesAndVisibility)
{
    char sz[32];
    CKFlashAnimation::GetInstanceLabelId("Gauge", 3, sz, sizeof sz);
    EXPECT_STREQ(sz, "Gauge#3");
    CKFlashAnimation empty;
    EXPECT_EQ(empty.GetAnimationFrameNb(), 0u) << "no instance";
    EXPECT_EQ(empty.GetAnimationCurrentFrameIndex(), 0u);

    CFlashWorld w;
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_Gauge.GetAnimationFrameNb(), 3u);
    // Id 4 is found at index 1, which shows that the lookup goes by id and not by position.
    EXPECT_EQ(w.m_Gauge.GetFlashInstanceByInstanceId(4), &w.m_Gauge.m_pInstances[1]);
    EXPECT_EQ(w.m_Gauge.GetFlashInstanceByInstanceId(5), nullptr);
    // Empties the queue, so it holds only what the next call posts.
    w.m_UI.m_pMaestro->messageQueue->count = w.m_UI.m_pMaestro->messageQueue->readIndex = 0;
    w.m_Gauge.SetAnimationCurrentFrameIndex(2, true);
    EXPECT_EQ(w.m_Gauge.GetAnimationCurrentFrameIndex(), 2u);
    EXPECT_EQ(Lt2dAnimGetPrevFrameIndex(w.m_Gauge.m_pInstances[1].m_pAnim), 2);
    // The toolkit resolves each label index to the node it names (1 and 2).
    EXPECT_EQ(w.Queue(), (std::vector<std::vector<int>>{{2, 1, 2, -1}, {2, 2, 2, -1}}));

    CKFlashObjectList scenes;
    w.m_Gauge.GetRt2dObject(scenes);
    // The scenes come in instance order, one for each of the two labels.
    ASSERT_EQ(scenes, (CKFlashObjectList{w.Child(2), w.Child(3)}));
    w.m_Gauge.ShowAnimation(false);
    EXPECT_FALSE(Lt2dObjectIsVisible(w.Child(2)));
    EXPECT_FALSE(Lt2dObjectIsVisible(w.Child(3)));
    w.m_Gauge.ShowAnimation(true);
    EXPECT_TRUE(Lt2dObjectIsVisible(w.Child(3)));
}

// The static conversions take no world as an argument and depend on the current screen size. The
// inner block ends the 1280 x 720 world before one without a screen is made.
TEST(IKFlashObject, PositionsOnTheScreenAndWithoutOne)
{
    {
        CFlashWorld w;
        CVector2 v;
        // x is 0.5 x 720 = 360, scaled by the height and not the width. y is turned over: (1 -
        // 0.25) x 720 = 540.
        IKFlashObject::GetRealPosition(CVector2{0.5f, 0.25f}, v);
        EXPECT_FLOAT_EQ(v.x, 360.0f);
        EXPECT_FLOAT_EQ(v.y, 540.0f);
        IKFlashObject::GetNormalizedRealPosition(CVector2{0.5f, 0.25f}, v);
        // Only x is divided by the aspect ratio: 0.5 / 1.7778 = 0.28125.
        EXPECT_FLOAT_EQ(v.x, 0.5f / (1280.0f / 720.0f));
        EXPECT_FLOAT_EQ(v.y, 0.25f);
        CKFlashAnimation lone;
        // The starting 3 shows that the zeros below were really written.
        v = CVector2{3, 3};
        lone.GetPosition(v);
        EXPECT_EQ(v.x, 0.0f) << "no scene object";
        EXPECT_EQ(v.y, 0.0f);
    }
    CFlashWorld none(0, 0);
    CVector2 v{3, 3};
    IKFlashObject::GetRealPosition(CVector2{0.5f, 0.25f}, v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    v = CVector2{3, 3};
    IKFlashObject::GetNormalizedRealPosition(CVector2{0.5f, 0.25f}, v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
}

// The gauge scenes placed at normalised positions under an identity root.
void PlaceGauges(CFlashWorld& a_rW, CVector2 a_vA, CVector2 a_vB)
{
    // Normalised x is the scene's x divided by this ratio, so it is multiplied in first: 1.25
    // becomes about 2.222 in the scene.
    float const fRatio = 1280.0f / 720.0f;
    LwMatrixTag m;
    LwMatrixSetIdentity(&m);
    Lt2dObjectSetMTM(a_rW.Scene(), &m);
    m.pos = LwV3d{a_vA.x * fRatio, a_vA.y, 0.0f};
    m.flags = 0;
    Lt2dObjectSetMTM(a_rW.Child(2), &m);
    m.pos = LwV3d{a_vB.x * fRatio, a_vB.y, 0.0f};
    Lt2dObjectSetMTM(a_rW.Child(3), &m);
    // Positions are taken from the world matrices, so these are refreshed after the last change.
    Lt2dSceneUpdateLTM(a_rW.Scene());
    // The root is made visible too, along with both gauges, so each case starts from the same
    // state.
    for (Lt2dObject* p : {a_rW.Scene(), a_rW.Child(2), a_rW.Child(3)})
    {
        Lt2dObjectSetVisible(p, 1);
    }
}

// A hot spot on the gauge with two boards and three nodes, whose flags cover hiding, never showing
// and both together. The boards and nodes are destroyed before the hot spot, which works because
// its destructor frees only its records.
struct SHotSpotWorld
{
    SHotSpotWorld()
    {
        // The place and the interface are set first, because AttachObject uses both to position a
        // node and to decide whether to disable it.
        m_Spot.m_pPlace = &m_W.m_Gauge;
        m_Spot.m_pInterface = &m_W.m_UI;
        m_Spot.AttachObject(&m_aBoards[0], 0x1);
        m_Spot.AttachObject(&m_aBoards[1], 0x100);
        m_Spot.AttachObject(&m_aNodes[0], 0x1);
        m_Spot.AttachObject(&m_aNodes[1], 0x100 | 0x1);
        m_Spot.AttachObject(&m_aNodes[2], 0x1);
        m_W.m_Data.m_HotSpots = {&m_Spot};
        m_W.m_Objects.push_back(&m_Spot);
        m_iLoaded = m_W.Load();
        // Called here to bring the attached nodes to the hidden start that the tests expect.
        m_Spot.PostLoad(eSerializationLevel);
    }
    CFlashWorld m_W;
    CFlashHotSpot m_Spot;
    CBillboard2d m_aBoards[2];
    CNode m_aNodes[3];
    int m_iLoaded = 0;
};

TEST(CFlashHotSpot, FollowsTheLastVisiblePlaceAndHidesOffTheScreen)
{
    SHotSpotWorld s;
    ASSERT_EQ(s.m_iLoaded, 1);
    for (CBillboard2d& r : s.m_aBoards)
    {
        EXPECT_FALSE(r.IsEnabled()) << "after PostLoad";
    }
    for (CNode& r : s.m_aNodes)
    {
        EXPECT_TRUE(r.IsHidden()) << "after PostLoad";
    }
    EXPECT_EQ(s.m_W.m_UI.m_ObjectMap.GetCount(), 2u);
    EXPECT_EQ(s.m_W.m_UI.m_ObjectMap.Find(s.m_W.Child(3))->m_pObject, s.m_W.Scene());

    struct SCase
    {
        CVector2 m_vA, m_vB;
        bool m_bHideB;
        bool m_bOn;
        float m_fX;
    };
    SCase const aCases[] = {
        {{0.5f, 0.5f}, {1.25f, 0.5f}, false, true, 1.25f},   // two visible: the later one
        {{0.5f, 0.5f}, {1.35f, 0.5f}, false, false, 1.35f},  // off the screen
        {{0.5f, 0.5f}, {1.35f, 0.5f}, true, true, 0.5f},     // only the first visible
    };
    s.m_W.m_UI.StartInterface(true);
    for (SCase const& c : aCases)
    {
        PlaceGauges(s.m_W, c.m_vA, c.m_vB);
        // Comes after PlaceGauges, which makes both gauges visible again.
        Lt2dObjectSetVisible(s.m_W.Child(3), c.m_bHideB ? 0 : 1);
        s.m_W.m_UI.Render(nullptr);
        s.m_W.m_UI.PreUpdate(nullptr);  // clears 0x40 after hiding the 3D nodes
        // The second pass runs with 0x40 cleared, so the nodes now depend on the position alone.
        s.m_W.m_UI.PreUpdate(nullptr);
        EXPECT_EQ(s.m_Spot.m_bOnScreen, c.m_bOn) << c.m_fX;
        // Checked off the screen as well: the position is stored even when it is beyond the
        // margin.
        EXPECT_NEAR(s.m_Spot.m_vPosition.x, c.m_fX, 1e-4f);
        EXPECT_NEAR(s.m_Spot.m_vPosition.y, 0.5f, 1e-4f);
        EXPECT_EQ(s.m_aBoards[0].IsEnabled(), c.m_bOn) << c.m_fX;
        EXPECT_FALSE(s.m_aBoards[1].IsEnabled()) << "0x100 never enabled";
        EXPECT_EQ(s.m_aNodes[0].IsHidden(), !c.m_bOn) << c.m_fX;
        EXPECT_TRUE(s.m_aNodes[1].IsHidden()) << "0x100 never unhidden";
        // Off the screen the nodes are not moved and keep the previous case's position, so it is
        // compared only while on.
        if (c.m_bOn)
        {
            EXPECT_NEAR(s.m_aBoards[1].m_vPos.x, c.m_fX, 1e-4f) << "moved all the same";
            EXPECT_NEAR(s.m_aNodes[0].LocalMatrix().pos.x, c.m_fX, 1e-4f);
        }
    }
    // Here Render alone has to hide the boards and nodes; no PreUpdate follows.
    s.m_W.m_UI.m_u32Flags |= CKFlashUI::eFlagNotDrawn;
    s.m_W.m_UI.Render(nullptr);
    EXPECT_FALSE(s.m_aBoards[0].IsEnabled()) << "not drawn: hot spots hidden";
    EXPECT_TRUE(s.m_aNodes[0].IsHidden());
    EXPECT_TRUE(s.m_W.m_UI.m_u32Flags & CKFlashUI::eFlagHotSpotsHidden);
}

// Covers the bookkeeping of the arrays first, then attaching to a stopped interface, then the
// difference between hidden and visible places.
TEST(CFlashHotSpot, AttachDetachAndFlags)
{
    SHotSpotWorld s;
    ASSERT_EQ(s.m_iLoaded, 1);
    EXPECT_EQ(s.m_Spot.Get3dObjectNb(), 3u);
    s.m_Spot.DetachObject(&s.m_aNodes[0]);
    EXPECT_EQ(s.m_Spot.Get3dObjectByIndex(0), &s.m_aNodes[2]) << "the last record takes the first's place";
    EXPECT_EQ(s.m_Spot.GetObjectIndexInList(&s.m_aNodes[0]), CFlashHotSpot::c_u32NotFound);
    // A node that was not attached must change neither the count nor any flags.
    CNode stranger;
    s.m_Spot.DetachObject(&stranger);
    s.m_Spot.SetObjectFlags(&stranger, 0x10);
    EXPECT_EQ(s.m_Spot.Get3dObjectNb(), 2u);
    s.m_Spot.SetObjectFlags(&s.m_aBoards[0], 0x100);
    EXPECT_EQ(s.m_Spot.m_p2d[s.m_Spot.GetObjectIndexInList(&s.m_aBoards[0])].m_u32Flags, 0x100u);

    // Attached while stopped: disabled, at the hot spot's position.
    PlaceGauges(s.m_W, {0.5f, 0.5f}, {0.75f, 0.25f});
    // No frame is rendered in this test, so the interface's visibility records are refreshed by
    // hand before the hot spot asks for them.
    s.m_W.m_UI.UpdateRt2dObjectInfo();
    CBillboard2d late;
    // Enabled first, so that a disabled board afterwards is the work of AttachObject.
    late.Enable();
    ASSERT_TRUE(s.m_Spot.AttachObject(&late, 0));
    EXPECT_FALSE(late.IsEnabled());
    EXPECT_NEAR(late.m_vPos.x, 0.75f, 1e-4f);
    EXPECT_NEAR(late.m_vPos.y, 0.25f, 1e-4f);
    // Both slots were taken by the fixture's boards, so the third one made the array grow from 2
    // to 4.
    EXPECT_EQ(s.m_Spot.m_u322dCapacity, 4u) << "grown by 2";
    EXPECT_FALSE(s.m_Spot.IsHotSpotHidden());
    Lt2dObjectSetVisible(s.m_W.Child(2), 0);
    Lt2dObjectSetVisible(s.m_W.Child(3), 0);
    s.m_W.m_UI.UpdateRt2dObjectInfo();
    EXPECT_TRUE(s.m_Spot.IsHotSpotHidden());
}
// The emitter has both the emitter flag and the hide flag, so its particles and its visibility
// should change together as the place crosses the margin.
TEST(CFlashHotSpot, AnEmitterIsSwitchedWithTheHotSpot)
{
    SHotSpotWorld s;
    ASSERT_EQ(s.m_iLoaded, 1);
    kgl::CFxHost host;
    host.m_Settings["Fx"] = true;
    CParticlesNodeFx emitter;
    std::strcpy(emitter.m_szModelName, "Fx");
    ASSERT_TRUE(s.m_Spot.AttachObject(&emitter, 0x10 | 0x1));
    s.m_W.m_UI.StartInterface(true);
    // Plays one frame and returns the host calls it caused. The log is emptied each time, so a
    // call from an earlier frame cannot satisfy a later check.
    auto const frame = [&](CVector2 a_vB) {
        PlaceGauges(s.m_W, {0.5f, 0.5f}, a_vB);
        s.m_W.m_UI.Render(nullptr);
        s.m_W.m_UI.PreUpdate(nullptr);
        std::vector<std::string> calls = host.m_Calls;
        host.m_Calls.clear();
        return calls;
    };
    auto const has = [](std::vector<std::string> const& a_Calls, char const* a_szPrefix) {
        for (std::string const& c : a_Calls)
        {
            // Searching back from position 0 can match only at the start, which makes this a
            // prefix test.
            if (c.rfind(a_szPrefix, 0) == 0)
            {
                return true;
            }
        }
        return false;
    };
    frame({1.35f, 0.5f});  // off the screen (and 0x40 from the start)
    EXPECT_TRUE(emitter.IsHidden());
    // 1.25 is inside the 1.3 limit, so this frame both unhides the node and starts the emitter.
    std::vector<std::string> const on = frame({1.25f, 0.5f});
    EXPECT_FALSE(emitter.IsHidden());
    EXPECT_TRUE(has(on, "spawn")) << "switched on while on the screen";
    std::vector<std::string> const off = frame({1.35f, 0.5f});
    EXPECT_TRUE(emitter.IsHidden());
    EXPECT_TRUE(has(off, "deactivate")) << "switched off when it leaves";
}
}  // namespace

// Builds the bytes by hand and checks that the first record written ends up at the last index.
// Offsets and flags differ between the records, so a swap would be noticed.
TEST(CFlashHotSpot, AWrittenRecordLoadsFromTheLastIndexDown)
{
    kgl::CGraphicWorld g;
    CKFlashUI ui;
    CKFlashText place;
    CBillboard2d aBoards[2];
    CNode aNodes[2];
    // Written by hand: each list from its last record down to index 0.
    kwn::Bytes const bytes = kgl::FxWrite([&](IKFile* f) {
        uint32_t const u32Two = 2;
        float const afBoard1[2] = {0.25f, 0.5f}, afBoard0[2] = {-1.0f, 2.0f};
        float const afNode1[3] = {1.0f, 2.0f, 3.0f}, afNode0[3] = {4.0f, 5.0f, 6.0f};
        // In the order written: board 1, board 0, node 1, node 0.
        uint32_t const au32Flags[4] = {0x100, 0x1, 0x10, 0x101};
        return f->Write(&u32Two, 4) == 4 && KWriteReference(f, &aBoards[1]) && f->Write(afBoard1, 8) == 8 &&
               f->Write(&au32Flags[0], 4) == 4 && KWriteReference(f, &aBoards[0]) && f->Write(afBoard0, 8) == 8 &&
               f->Write(&au32Flags[1], 4) == 4 && f->Write(&u32Two, 4) == 4 && KWriteReference(f, &aNodes[1]) &&
               f->Write(afNode1, 12) == 12 && f->Write(&au32Flags[2], 4) == 4 && KWriteReference(f, &aNodes[0]) &&
               f->Write(afNode0, 12) == 12 && f->Write(&au32Flags[3], 4) == 4 && KWriteReference(f, &place) &&
               KWriteReference(f, &ui);
    });
    CFlashHotSpot spot;
    ASSERT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return spot.Load(f, eSerializationLevel); }), 1);
    ASSERT_EQ(spot.Get2dObjectNb(), 2u);
    ASSERT_EQ(spot.Get3dObjectNb(), 2u);
    EXPECT_EQ(spot.m_p2d[0].m_pNode, &aBoards[0]);
    EXPECT_EQ(spot.m_p2d[0].m_vOffset.x, -1.0f);
    EXPECT_EQ(spot.m_p2d[0].m_vOffset.y, 2.0f);
    EXPECT_EQ(spot.m_p2d[0].m_u32Flags, 0x1u);
    EXPECT_EQ(spot.m_p2d[1].m_pNode, &aBoards[1]);
    EXPECT_EQ(spot.m_p2d[1].m_u32Flags, 0x100u);
    EXPECT_EQ(spot.m_p3d[0].m_pNode, &aNodes[0]);
    EXPECT_EQ(spot.m_p3d[0].m_vOffset.x, 4.0f);
    EXPECT_EQ(spot.m_p3d[0].m_vOffset.z, 6.0f);
    EXPECT_EQ(spot.m_p3d[0].m_u32Flags, 0x101u);
    EXPECT_EQ(spot.m_p3d[1].m_vOffset.y, 2.0f);
    EXPECT_EQ(spot.m_p3d[1].m_u32Flags, 0x10u);
    EXPECT_EQ(spot.m_pPlace, &place);
    EXPECT_EQ(spot.m_pInterface, &ui);
    // Enabled first, so that PostLoad is what disables them.
    for (CBillboard2d& r : aBoards)
    {
        r.Enable();
    }
    spot.PostLoad(eSerializationLevel);
    EXPECT_FALSE(aBoards[1].IsEnabled());
    EXPECT_TRUE(aNodes[0].IsHidden());
    EXPECT_FALSE(spot.m_bOnScreen);
    // The destructor calls Destroy again, which then finds null arrays and counts of 0.
    spot.Destroy();
}
