// Picture fades and black bars on the desktop of the context's game (a 1280
// by 720 desktop laid out without drawing): alphas along the bloc, windows
// only where the blocs put them, bar heights and places, no desktop without a
// scene.
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Cinematic/qPictureFadeCineBloc.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// Plays picture fades and black bars in a real cinematic and reads the windows they put on a
// desktop. The fixture builds the chain that leads the blocs to that desktop: the cinematic's
// context points to the scene, the scene to the game, the game to the window manager. A test adds
// blocs, loads them where a window is made at load, starts the player and moves it with Step, then
// checks alphas, sizes and the count of desktop children against m_uBaseline. Other tests call the
// static formulas directly, or pass blocs through text files and reflection.
class qPictureFadeTest : public qCUiTest
{
public:
    qPictureFadeTest()
    {
        m_pDesktop->SetSize(1280, 720, true);
        m_oGame.m_pUIWindowMgr = &m_oMgr;
        m_oScene._SetGame(&m_oGame);
        m_oCinematic.m_oContext.m_pScene = &m_oScene;
        m_oCinematic.m_fDuration = 100.0f;
        m_oTexture._SetDimensions(qCUInt2(4, 2));
        // Counted last, so that children the desktop already has are not taken for windows of the
        // blocs: tests expect this number plus what their blocs add.
        m_uBaseline = Count();
    }
    ~qPictureFadeTest() override
    {
        // The player stops first, so that blocs still active exit while the scene can still lead
        // them to the desktop. Unloading then removes the fades' windows, and the scene loses its
        // game last.
        m_oCinematic.m_oPlayer.Stop();
        m_oCinematic.UnloadBlocsData();
        m_oScene._SetGame(nullptr);
    }
    // Walks the sibling list of the desktop's direct children; a window nested inside another
    // would not be counted.
    unsigned int Count() const
    {
        unsigned int u = 0;
        for (qCUIWindow* p = m_pDesktop->GetFirstChild(); p; p = p->GetNextSibling())
            ++u;
        return u;
    }
    // The duration is set before the still time because Ui_SetTimeToStayStill clamps to the
    // duration the bloc has at that moment. In the other order the still time would be held
    // against the default duration.
    template <class T>
    T& AddFade(float a_fDuration, float a_fStill)
    {
        T* const p = qCineTestNew<T>();
        p->m_fDuration = a_fDuration;
        p->Ui_SetTimeToStayStill(a_fStill);
        p->m_pTexture._Set(&m_oTexture);      // as if its picture had loaded
        m_oCinematic.AddBloc(*p);
        return *p;
    }
    // Moves the play by a delta, not to a time. A bloc's local time is the restart time plus the
    // steps so far, less its start: restarted at 0 with a start of 1, steps of 1 and 1.25 give
    // local 1.25.
    void Step(float a_fDelta) { m_oCinematic.m_oPlayer.Update(qSTime{a_fDelta, 0.0f}); }

    // Members are destroyed in reverse order, so the cinematic goes before the texture, the scene
    // and the game that it and its blocs point to.
    qIGame m_oGame;
    qCGameScene m_oScene;
    qCTexture m_oTexture;
    qCCinematic m_oCinematic;
    unsigned int m_uBaseline = 0;
};
} // namespace

TEST(qCPictureCineBlocFade, AlphaAlongTheBloc)
{
    // A fade in starts opaque, holds for the still time, then falls to 0 at the end: at 1.25 of 2
    // with 0.5 still, 1 - (1.25 - 0.5) / (2 - 0.5) = 0.5. A fade out is the mirror: it rises from
    // 0 and is opaque for the last part, so at 0.75 it gives 0.75 / 1.5 = 0.5. A still time equal
    // to or above the duration leaves no time to fade, and the alpha stays 1 instead of coming
    // from a division by zero or a negative span.
    struct
    {
        bool m_bIn;
        float m_fDuration, m_fStill, m_fTime, m_fAlpha;
    } const aCases[] = {
        {true, 2.0f, 0.5f, 0.0f, 1.0f},   {true, 2.0f, 0.5f, 0.49f, 1.0f}, {true, 2.0f, 0.5f, 1.25f, 0.5f},
        {true, 2.0f, 0.5f, 2.0f, 0.0f},   {true, 2.0f, 2.0f, 1.9f, 1.0f},  {true, 2.0f, 3.0f, 2.0f, 1.0f},
        {false, 2.0f, 0.5f, 0.0f, 0.0f},  {false, 2.0f, 0.5f, 0.75f, 0.5f}, {false, 2.0f, 0.5f, 1.5f, 1.0f},
        {false, 2.0f, 0.5f, 2.0f, 1.0f},  {false, 2.0f, 2.0f, 0.0f, 1.0f},  {false, 2.0f, 3.0f, 1.0f, 1.0f},
    };
    for (auto const& r : aCases)
    {
        float const f = r.m_bIn ? qCPictureCineBlocFadeIn::ComputeAlpha(r.m_fTime, r.m_fDuration, r.m_fStill)
                                : qCPictureCineBlocFadeOut::ComputeAlpha(r.m_fTime, r.m_fDuration, r.m_fStill);
        EXPECT_FLOAT_EQ(f, r.m_fAlpha) << (r.m_bIn ? "in " : "out ") << r.m_fStill << " at " << r.m_fTime;
    }
}

TEST_F(qPictureFadeTest, TheWindowLivesFromLoadToUnloadAndShowsWhileActive)
{
    qCPictureCineBlocFadeIn& roIn = AddFade<qCPictureCineBlocFadeIn>(2.0f, 0.5f);
    // With a start of 1 and a duration of 2 the bloc covers play times 1 to 3, so a restart at 0
    // leaves it inactive and its window hidden.
    roIn.m_fStartTime = 1.0f;
    m_oCinematic.LoadBlocsData();
    qCUIPicture* const pWindow = roIn.GetPictureWindow();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(Count(), m_uBaseline + 1);
    EXPECT_FALSE(pWindow->IsVisible());
    // The picture covers the whole desktop while shown, so it must not take the mouse from the
    // windows under it.
    EXPECT_FALSE(pWindow->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    m_oCinematic.m_oPlayer.Restart(false, 0.0f, true);
    EXPECT_FALSE(pWindow->IsVisible());
    Step(1.0f);                                  // local 0: stretched over the desktop, opaque
    EXPECT_TRUE(pWindow->IsVisible());
    EXPECT_EQ(pWindow->GetWidth(), 1280);
    EXPECT_EQ(pWindow->GetHeight(), 720);
    EXPECT_FLOAT_EQ(pWindow->m_fAlpha, 1.0f);
    Step(1.25f);                                 // local 1.25
    EXPECT_FLOAT_EQ(pWindow->m_fAlpha, 0.5f);
    Step(0.75f);                                 // local 2
    EXPECT_FLOAT_EQ(pWindow->m_fAlpha, 0.0f);
    // Play time 3.5, local 2.5, is past the duration of 2: the bloc exits, which hides the window
    // but does not destroy it.
    Step(0.5f);
    EXPECT_FALSE(roIn.m_bActive);
    EXPECT_FALSE(pWindow->IsVisible());
    EXPECT_EQ(roIn.GetPictureWindow(), pWindow); // hidden, kept until unloaded
    m_oCinematic.m_oPlayer.Stop();
    m_oCinematic.UnloadBlocsData();
    // Unloading must both destroy the window and clear the bloc's pointer; the count proves the
    // first, the null the second.
    EXPECT_EQ(roIn.GetPictureWindow(), nullptr);
    EXPECT_EQ(Count(), m_uBaseline);
}

TEST_F(qPictureFadeTest, TimeToStayStillIsClampedToTheDuration)
{
    qCPictureCineBlocFadeOut& ro = AddFade<qCPictureCineBlocFadeOut>(2.0f, 0.0f);
    struct
    {
        // Values above the duration of 2 drop to 2, and negative ones rise to 0. NaN needs its own
        // case, since every ordered comparison with it is false and a plain clamp can let it
        // through; here it must become 0. A stored NaN would fail the check, because NaN equals
        // nothing.
        float m_fIn, m_fStored;
    } const aCases[] = {{0.5f, 0.5f}, {3.0f, 2.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}, {2.0f, 2.0f}};
    for (auto const& r : aCases)
    {
        ro.Ui_SetTimeToStayStill(r.m_fIn);
        EXPECT_EQ(ro.GetTimeToStayStill(), r.m_fStored) << r.m_fIn;
    }
}

TEST_F(qPictureFadeTest, NoSceneNoWindow)
{
    // Cleared before LoadBlocsData, because the fade makes its window at load while the bars make
    // theirs on entering. The restart then covers the second path.
    m_oCinematic.m_oContext.m_pScene = nullptr;
    qCPictureCineBlocFadeIn& roIn = AddFade<qCPictureCineBlocFadeIn>(2.0f, 0.5f);
    qCCineBlocBlackBars* const pBars = qCineTestNew<qCCineBlocBlackBars>();
    m_oCinematic.AddBloc(*pBars);
    m_oCinematic.LoadBlocsData();
    m_oCinematic.m_oPlayer.Restart(false, 0.5f, true);
    EXPECT_EQ(roIn.GetPictureWindow(), nullptr);
    EXPECT_EQ(pBars->m_oBars.m_pTop, nullptr);
    EXPECT_EQ(Count(), m_uBaseline);
    // A scene without a game has no desktop either.
    m_oScene._SetGame(nullptr);
    // Now the chain breaks one link later: the context has a scene, but the scene has no game. The
    // blocs are not loaded again, so this part tests the bars alone.
    m_oCinematic.m_oContext.m_pScene = &m_oScene;
    m_oCinematic.m_oPlayer.Restart(false, 0.5f, true);
    EXPECT_EQ(pBars->m_oBars.m_pTop, nullptr);
    m_oCinematic.m_oPlayer.Stop();
    // The game is given back after the stop, so the fixture's teardown unloads the blocs with the
    // same chain as in the other tests.
    m_oScene._SetGame(&m_oGame);
}

TEST(qCCineBlocBlackBars, BarHeights)
{
    // The picture keeps the full width, so its height is width / aspect and each bar takes half of
    // what is left: 1280 / 2.35 = 544.7, (720 - 544.7) / 2 = 87.7, giving 88. An aspect of 1.5
    // would need 853 lines, more than the 720 there are, so there is no bar; 16:9 fits exactly.
    // Zero height, NaN and a negative aspect give 0 too. An infinite aspect shrinks the picture to
    // nothing, and the two bars of 360 meet in the middle.
    struct
    {
        int m_iW, m_iH;
        float m_fAspect;
        int m_iBar;
    } const aCases[] = {{1280, 720, 2.35f, 88}, {320, 180, 2.35f, 22}, {1280, 720, 1.5f, 0}, {1280, 720, 16.0f / 9.0f, 0},
                        {1280, 0, 2.35f, 0},     {1280, 720, std::nanf(""), 0}, {1280, 720, -2.0f, 0},
                        {1280, 720, std::numeric_limits<float>::infinity(), 360}};
    for (auto const& r : aCases)
        EXPECT_EQ(qCCineBlocBlackBars::qCBlackBars::ComputeBarHeight(r.m_iW, r.m_iH, r.m_fAspect), r.m_iBar)
            << r.m_iW << "x" << r.m_iH << " " << r.m_fAspect;
}

TEST_F(qPictureFadeTest, BarsWhileActiveFadedAndPlaced)
{
    // Added before the bars exist, so that finding a bar as first child shows it was put behind an
    // older window and not merely added first.
    qCUIWindow* const pOther = m_pDesktop->AddWindow();
    qCCineBlocBlackBars* const pBars = qCineTestNew<qCCineBlocBlackBars>();
    pBars->m_fStartTime = 1.0f;
    m_oCinematic.AddBloc(*pBars);
    // The bars need no LoadBlocsData: they are made on entering, so at play time 0, before the
    // bloc's start of 1, there are none.
    m_oCinematic.m_oPlayer.Restart(false, 0.0f, true);
    EXPECT_EQ(pBars->m_oBars.m_pTop, nullptr);
    unsigned int const uBefore = Count();
    Step(1.5f);                                  // local 0.5 of a fade of 1
    qCUIPicture* const pTop = pBars->m_oBars.m_pTop;
    qCUIPicture* const pBottom = pBars->m_oBars.m_pBottom;
    ASSERT_TRUE(pTop && pBottom);
    EXPECT_EQ(Count(), uBefore + 2);
    EXPECT_EQ(pTop->GetHeight(), 88);
    EXPECT_EQ(pBottom->GetHeight(), 88);
    EXPECT_EQ(pTop->GetWidth(), 1280);
    EXPECT_EQ(pTop->GetPos().m_iY, 0);
    EXPECT_EQ(pBottom->GetPos().m_iY, 720 - 88);
    EXPECT_FLOAT_EQ(pTop->m_fAlpha, 0.5f);
    EXPECT_FLOAT_EQ(pBottom->m_fAlpha, 0.5f);
    // Behind every other window: drawn first.
    EXPECT_TRUE(m_pDesktop->GetFirstChild() == pTop || m_pDesktop->GetFirstChild() == pBottom);
    // Either bar may come first, since their order between themselves does not matter; the older
    // window may not.
    EXPECT_NE(m_pDesktop->GetFirstChild(), pOther);
    Step(2.0f);                                  // local 2.5: opaque
    EXPECT_FLOAT_EQ(pTop->m_fAlpha, 1.0f);
    // The bars fade out as they fade in: at local 4.75 of the default duration of 5, 0.25 is left
    // of a fade of 1, so the alpha is 0.25.
    Step(2.25f);                                 // local 4.75
    EXPECT_FLOAT_EQ(pTop->m_fAlpha, 0.25f);
    Step(1.0f);                                  // out
    // Unlike the fade's window, which is kept hidden until unload, the bars are destroyed on exit
    // and their pointers cleared.
    EXPECT_EQ(pBars->m_oBars.m_pTop, nullptr);
    EXPECT_EQ(Count(), uBefore);
    // A fade of 0: opaque from the first update to the last.
    pBars->SetFadeDuration(0.0f);
    // Restarting at the bloc's start gives local 0, where a fade above 0 would still be
    // transparent. The step of 5 then lands on local 5, the very end, where the bloc is still
    // active and its bars must not have begun to fade.
    m_oCinematic.m_oPlayer.Restart(false, 1.0f, true);
    ASSERT_NE(pBars->m_oBars.m_pTop, nullptr);
    EXPECT_FLOAT_EQ(pBars->m_oBars.m_pTop->m_fAlpha, 1.0f);
    Step(5.0f);
    ASSERT_NE(pBars->m_oBars.m_pTop, nullptr);
    EXPECT_FLOAT_EQ(pBars->m_oBars.m_pTop->m_fAlpha, 1.0f);
    m_oCinematic.m_oPlayer.Stop();
    EXPECT_EQ(pBars->m_oBars.m_pTop, nullptr);
    // This window belongs to the test, not to a bloc, so stopping and unloading would leave it on
    // the desktop.
    pOther->DestroyAndDelete();
}

TEST(qCCineBlocBlackBars, StoresDurationBeforeFade)
{
    qCCineBlocBlackBars* const p = qCineTestNew<qCCineBlocBlackBars>();
    // The values differ from one another, so each row of the text can be matched to one field, and
    // they are exact in binary, so they can be compared with EXPECT_EQ after the round trip.
    p->m_fDuration = 7.5f;
    p->m_fFadeDuration = 0.25f;
    p->m_fAspectRatio = 2.5f;
    p->m_bBehindAllWindows = false;
    std::string const s = SaveText(*p);
    EXPECT_NE(s.find("f|=7.5\nf|=0.25\nf|=2.5\nb|=0\n"), std::string::npos) << s;
    // Turns the text into a 1.0 file. The version and the last row must change together: the
    // version tells the reader whether the flag's row is there. Without it the flag must be true,
    // the opposite of the value saved above.
    std::string sOld = Replace(s, "qCCineBlocBlackBars[120420961](1.1)", "qCCineBlocBlackBars[120420961](1.0)");
    sOld = Replace(sOld, "f|=2.5\nb|=0\n", "f|=2.5\n");
    qCCineBlocBlackBars* const pOld = qCineTestNew<qCCineBlocBlackBars>();
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sOld.data()), sOld.size(), *pOld)) << sOld;
    EXPECT_EQ(pOld->m_fDuration, 7.5f);
    EXPECT_EQ(pOld->m_fFadeDuration, 0.25f);
    EXPECT_TRUE(pOld->m_bBehindAllWindows);
    // These blocs never joined a cinematic, so the test has to destroy them itself.
    qISerializer::_DestroyObject(p);
    qISerializer::_DestroyObject(pOld);
}

TEST(qIPictureDurationCineBloc, OlderDataStayStillNoTime)
{
    qCPictureCineBlocFadeOut* const p = qCineTestNew<qCPictureCineBlocFadeOut>();
    p->m_fDuration = 3.0f;
    p->Ui_SetTimeToStayStill(1.25f);
    std::string const s = SaveText(*p);
    qCPictureCineBlocFadeOut* const pBack = qCineTestNew<qCPictureCineBlocFadeOut>();
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), *pBack)) << s;
    EXPECT_EQ(pBack->GetTimeToStayStill(), 1.25f);
    EXPECT_EQ(pBack->m_fDuration, 3.0f);
    // The version that matters is that of the base class holding the still time, not that of the
    // concrete fade. As a 1.0 file has no such row, it is removed as well, and the time must come
    // back as 0 with the duration intact.
    std::string sOld = Replace(s, "qIPictureDurationCineBloc[20520190](1.1)", "qIPictureDurationCineBloc[20520190](1.0)");
    sOld = Replace(sOld, "f|=1.25\n", "");
    qCPictureCineBlocFadeOut* const pOld = qCineTestNew<qCPictureCineBlocFadeOut>();
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sOld.data()), sOld.size(), *pOld)) << sOld;
    EXPECT_EQ(pOld->GetTimeToStayStill(), 0.0f);
    EXPECT_EQ(pOld->m_fDuration, 3.0f);
    for (qCPictureCineBlocFadeOut* pDone : {p, pBack, pOld})
        qISerializer::_DestroyObject(pDone);
}

// A file written by hand: the duration bloc's fields, the picture, then the
// time to stay still.
TEST(qIPictureDurationCineBloc, ReadsAHandWrittenFileFieldByField)
{
    // Each class row gives its version and, after the <, the id of its parent. The picture base is
    // at 1.1, which is why the final 0.75 is read as the still time; it lies below the duration of
    // 2.5, so clamping could not change it.
    std::string const s = qCineTestTextFile(
        qCineTestDurationBlocRows({"qCPictureCineBlocFadeIn[111331870](1.0)<[20520190]",
                                   "qIPictureDurationCineBloc[20520190](1.1)<[20520189]"}),
        "f|=0.5\nb|=1\ns|=Cover\nu|=4\nf|=2.5\ns|=Tex\ns|=A.png\nf|=0.75\n");
    qCPictureCineBlocFadeIn* const p = qCineTestNew<qCPictureCineBlocFadeIn>();
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), *p)) << s;
    EXPECT_EQ(p->m_fStartTime, 0.5f);
    EXPECT_STREQ(p->m_sBlocName.m_sz, "Cover");
    EXPECT_EQ(p->m_uLine, 4u);
    EXPECT_EQ(p->m_fDuration, 2.5f);
    EXPECT_STREQ(p->m_rrPicture.m_sArchiveId.m_sz, "Tex");
    EXPECT_STREQ(p->m_rrPicture.m_sStreamId.m_sz, "A.png");
    EXPECT_EQ(p->GetTimeToStayStill(), 0.75f);
    qISerializer::_DestroyObject(p);
}

// What the editor reaches: the picture and the still time through the blocs'
// own accessors (so the time is clamped), the bars' fade (never below 0) and
// their place behind the other windows.
TEST_F(qPictureFadeTest, TheEditorsMembers)
{
    // Climbs from the class to its parents, because a property may be registered on a base class;
    // returns null once no parent is left.
    auto const FindProperty = [](qIMetaClass const& a_roClass, char const* a_szName) -> qIMetaProperty const*
    {
        for (qIMetaClass const* pClass = &a_roClass; pClass; pClass = pClass->GetSuperClass())
            for (qIMetaProperty const* p : pClass->GetProperties())
                if (p->GetName().Equals(qCTStr<char>(a_szName, true, true)))
                    return p;
        return nullptr;
    };
    qCPictureCineBlocFadeIn& roFade = AddFade<qCPictureCineBlocFadeIn>(2.0f, 0.0f);
    qIMetaClass const& roFadeClass = *qCTRegisterClass<qCPictureCineBlocFadeIn>::MetaClass();
    // A property built on accessors is named after its getter and setter joined by a slash, so
    // renaming either accessor changes the name looked up here.
    qIMetaProperty const* const pPicture = FindProperty(roFadeClass, "Ui_GetTexture/Ui_SetTexture");
    qIMetaProperty const* const pStill = FindProperty(roFadeClass, "GetTimeToStayStill/Ui_SetTimeToStayStill");
    ASSERT_NE(pPicture, nullptr);
    ASSERT_NE(pStill, nullptr);
    EXPECT_STREQ(pPicture->GetLabel().m_sz, "Picture");
    EXPECT_STREQ(pStill->GetLabel().m_sz, "Time to stay still");
    EXPECT_EQ(pStill->m_oUnit.m_pCompute, &qCUnit::S);
    // 5 is above the fade's duration of 2, so reading back 2 shows that the write went through the
    // clamping setter and not straight into the field.
    float fStill = 5.0f;
    qCVariant oStill;
    oStill.Construct(&fStill, *qTGetMetaType<float>(), false);
    ASSERT_TRUE(pStill->SetValue(&roFade, oStill, 0xFFFFFFFFu, 0));
    EXPECT_EQ(roFade.GetTimeToStayStill(), 2.0f);
    qCResourceRef const oRef("Tex"_qs, "B.png"_qs, qCTRegisterClass<qCTexture>::MetaClass());
    qCVariant oPicture;
    oPicture.Construct(const_cast<qCResourceRef*>(&oRef), *pPicture->GetType(), false);
    ASSERT_TRUE(pPicture->SetValue(&roFade, oPicture, 0xFFFFFFFFu, 0));
    EXPECT_STREQ(roFade.m_rrPicture.m_sStreamId.m_sz, "B.png");

    qCCineBlocBlackBars oBars;
    qIMetaClass const& roBarsClass = *qCTRegisterClass<qCCineBlocBlackBars>::MetaClass();
    qIMetaAttribute const* const pFade = qCineTestFindAttribute(roBarsClass, "m_fFadeDuration");
    qIMetaAttribute const* const pBehind = qCineTestFindAttribute(roBarsClass, "m_bBehindAllWindows");
    ASSERT_NE(pFade, nullptr);
    ASSERT_NE(pBehind, nullptr);
    EXPECT_EQ(pFade->m_oUnit.m_pCompute, &qCUnit::S);
    // An attribute reaches its member by offset, so a wrong offset would read or write a
    // neighbour; the check compares it with the address of the real member.
    EXPECT_EQ(reinterpret_cast<char const*>(&oBars) + pFade->m_uOffset, reinterpret_cast<char const*>(&oBars.m_fFadeDuration));
    EXPECT_EQ(reinterpret_cast<char const*>(&oBars) + pBehind->m_uOffset,
              reinterpret_cast<char const*>(&oBars.m_bBehindAllWindows));
    EXPECT_EQ(pBehind->GetType(), qTGetMetaType<bool>());
    // The fade is registered as an attribute, yet a write through it must still be limited: -1 is
    // accepted and stored as 0.
    float fFade = -1.0f;
    qCVariant oFade;
    oFade.Construct(&fFade, *qTGetMetaType<float>(), false);
    ASSERT_TRUE(pFade->SetValue(&oBars, oFade, 0xFFFFFFFFu, 0));
    EXPECT_EQ(oBars.m_fFadeDuration, 0.0f);
}
