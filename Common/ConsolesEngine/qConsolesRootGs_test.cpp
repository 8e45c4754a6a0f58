// The generic first state on a real state stack: the press-start screen is
// pushed once the root level is loaded and the root is alone, its pop tells
// the game, the auto-level flag skips only the first screen; the language
// chosen at start.
#include "Common/ConsolesEngine/qConsolesRootGs.h"

#include "Common/ConsolesEngine/qConsolesStates_testutil.h"
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameInputDef.h"
#include "Common/Input/qInputPadDriver.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Steam/qSteamApi.h"
#include "Platform/Store/PfStore.h"
#include "Platform/Store/PfStore_testutil.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Drives a concrete root on a real state stack, frame by frame, and checks what it pushes, what it
// tells the game and what it leaves behind. The fixture enters the root with a press-start
// description; the tests then set the root's public fields, run frames and read the stack's count
// and top. The class below logs each OnEngagementOk, so one finished press-start screen reads as
// ok; and a second would add another. The store, the language kinds and the render module's slot
// are shared by the whole program, so the tests that change them clear or restore them.
class qCConsolesRootTestRoot : public qCConsolesRootGs
{
    qDECLARE_CLASS(qCConsolesRootTestRoot, qCConsolesRootGs, 0x7E57A1B0u)

public:
    void OnEngagementOk() override { m_sLog += "ok;"; }
    std::string m_sLog;
};

// Tells, as it goes, that it was destroyed.
class qCConsolesRootTestAsked : public qIGameState
{
    qDECLARE_CLASS(qCConsolesRootTestAsked, qIGameState, 0x7E57A1B1u)

public:
    ~qCConsolesRootTestAsked() override
    {
        if (m_pbDestroyed)
            *m_pbDestroyed = true;
    }
    // The flag lives in the test, because it has to be read after the state is gone. Null means
    // that nobody is watching.
    bool* m_pbDestroyed = nullptr;
};

// The constructor pushes the root, so a test starts with one state on the stack and the root level
// not yet loaded. Nothing more appears until a test raises that flag, fills the intro list or
// pushes a state itself.
class ConsolesRoot : public qCConsolesStateTest
{
public:
    ConsolesRoot()
        : qCConsolesStateTest({{"Press",
                                [](qCGameLevel& l)
                                {
                                    qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "PressDesc", "ROOT");
                                    qC2dElementDesc* const pPc =
                                        WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "PC_FRAME");
                                    WindowDescTestAdd<qC2dLabelDesc>(*pPc, "PRESS_START_LABEL");
                                }}})
    {
        m_pRoot = NewState<qCConsolesRootTestRoot>();
        qCEngagementGsConfig o;
        o.m_pScene = &m_oScene;
        o.m_pParent = m_pDesktop;
        o.m_oDesc = WindowDescTestRef("Press");
        o.m_iRight = 640;
        o.m_iBottom = 480;
        // The root copies the config, so the local may go out of scope; the scene and the desktop
        // it points to are the fixture's.
        m_pRoot->SetEngagementConfig(o);
        m_oStack.Push(m_tFrame, *m_pRoot);
    }
    // A fresh root in place of the first, entered with the local store of
    // the folder, whose user is then logged in.
    void EnterWithLocalStore(PfStoreTest::TempFolder const& a_roFolder)
    {
        // The old root has to leave first: its OnExit shuts the store down, which would end the
        // new session if it ran after the new root's OnEnter.
        m_oStack.PopAll(m_tFrame);
        PfStoreTest::WriteText(a_roFolder.Path() / "store.ini", PfStoreTest::StoreIni());
        std::string const sSwitch = "-localstore=" + a_roFolder.Path().string();
        char const* const aszArguments[] = {"game", sSwitch.c_str()};
        // Nothing reads this object by name afterwards, but it has to exist while Push runs
        // OnEnter, which starts the store chosen by the switch.
        qCCommandLine oCommandLine(2, aszArguments);
        // This root gets no press-start config. It needs none as long as its root level is not
        // marked loaded, as in the tests that call this.
        m_pRoot = NewState<qCConsolesRootTestRoot>();
        m_oStack.Push(m_tFrame, *m_pRoot);
    }
    qIGameState* Top() const { return m_oStack.GetTop(); }
    bool PressStartOnTop() const { return Top() && Top()->GetMetaClass()->GetId() == qCEngagementGs::c_uClassId; }

    qCConsolesRootTestRoot* m_pRoot = nullptr;
};
} // namespace

qIMPLEMENT_CLASS(qCConsolesRootTestRoot);
qIMPLEMENT_CLASS(qCConsolesRootTestAsked);

TEST_F(ConsolesRoot, PressStartWaitsForTheRootLevelThenItsPopTellsTheGame)
{
    for (int i = 0; i < 3; ++i)
        Frame(c_fConsolesTestDt);
    EXPECT_EQ(m_oStack.GetCount(), 1u) << "nothing before the root level is loaded";
    m_pRoot->m_bRootLevelLoaded = true;
    Frame(c_fConsolesTestDt);   // asked
    Frame(c_fConsolesTestDt);   // pushed
    ASSERT_TRUE(PressStartOnTop());
    // Two more frames without a key show that the root does not stack a second screen while the
    // first is its child.
    Frame(c_fConsolesTestDt);
    Frame(c_fConsolesTestDt);
    EXPECT_EQ(m_oStack.GetCount(), 2u) << "one screen, no key yet";
    EXPECT_EQ(m_pRoot->m_sLog, "");
    // The key is held for one frame only; the next frame, with nothing held, completes the pop.
    Frame(c_fConsolesTestDt, {qSInputKey::KEY_A});
    Frame(c_fConsolesTestDt);
    EXPECT_EQ(m_pRoot->m_sLog, "ok;");
    // Left alone again, the root shows a fresh screen.
    for (int i = 0; i < 3 && !PressStartOnTop(); ++i)
        Frame(c_fConsolesTestDt);
    EXPECT_TRUE(PressStartOnTop());
    // The log still has one entry: showing a fresh screen tells the game nothing, only its pop
    // does.
    EXPECT_EQ(m_pRoot->m_sLog, "ok;");
}

TEST_F(ConsolesRoot, AutoLevelSkipsOnlyTheFirstPressStart)
{
    m_pRoot->m_bRootLevelLoaded = true;
    m_pRoot->m_bAutoLevel = true;
    int iFrames = 0;
    // The cap of 10 frames keeps a screen that never pops from hanging the test.
    while (m_pRoot->m_sLog.empty() && iFrames < 10)
    {
        Frame(c_fConsolesTestDt);
        ++iFrames;
    }
    EXPECT_EQ(m_pRoot->m_sLog, "ok;") << "popped without a key";
    // The ask and the push take a frame each, as in the test above, which leaves two for the
    // screen to pop by itself.
    EXPECT_LE(iFrames, 4);
    EXPECT_FALSE(m_pRoot->IsAutoLevel());
    for (int i = 0; i < 8; ++i)
        Frame(c_fConsolesTestDt);
    EXPECT_TRUE(PressStartOnTop()) << "the next screen waits for a key";
    EXPECT_EQ(m_pRoot->m_sLog, "ok;");
}

TEST_F(ConsolesRoot, AChildOtherThanPressStartPoppingIsNotItsEnd)
{
    // This state stands for a child of another class: its pop reaches the root's OnChildPoping
    // with a class id that is not press-start's.
    qCAutoPopDescGs* const p = NewState<qCAutoPopDescGs>();
    p->SetDesc(WindowDescTestRef("Press"));
    // Raised by hand, so that a pop which wrongly cleared it would show.
    m_pRoot->m_bAutoLevel = true;
    m_oStack.Push(m_tFrame, *p);
    m_oStack.Pop(m_tFrame);
    EXPECT_EQ(m_pRoot->m_sLog, "");
    EXPECT_TRUE(m_pRoot->IsAutoLevel());
}

TEST(ConsolesRootLanguage, StoreThenSystemThenEnglish)
{
    struct Row
    {
        char const* m_szName;
        qSLanguage::EType m_eSystem;
        std::vector<qSLanguage::EType> m_veKind;
        bool m_bLogged;
        char const* m_szStore;
        qSLanguage::EType m_eExpected;
    };
    // Row two passes french while logged out, and German must come back, since the store's name
    // counts only for a logged-in user. In the last row the kind offers the system's French, yet
    // English is expected: a logged-in store replaces the system language, and an unknown name
    // does not fall back to it.
    Row const aRows[] = {
        {"logged in, store french", qSLanguage::DE, {qSLanguage::EN, qSLanguage::FR, qSLanguage::DE}, true, "french",
         qSLanguage::FR},
        {"logged out: the system's", qSLanguage::DE, {qSLanguage::EN, qSLanguage::FR, qSLanguage::DE}, false, "french",
         qSLanguage::DE},
        {"the kind lacks it: English", qSLanguage::DE, {qSLanguage::EN, qSLanguage::FR}, false, "", qSLanguage::EN},
        {"a store name nobody knows: English", qSLanguage::FR, {qSLanguage::EN, qSLanguage::FR}, true, "elvish",
         qSLanguage::EN},
    };
    for (Row const& r : aRows)
    {
        // The table of kinds is global, so each row starts from an empty one and does not see the
        // languages of the row before.
        g_vLocalKinds.Clear();
        qLocal::AddKind(qLocal::SystemKindSymbol, r.m_eSystem);
        qLocal::AddKind("GAM"_qs, qCTBuffer<qSLanguage::EType const>(r.m_veKind.data(),
                                                                     static_cast<unsigned int>(r.m_veKind.size())));
        EXPECT_EQ(qCConsolesRootGs::ChooseLanguage("GAM"_qs, r.m_bLogged, qCTStr<char>(r.m_szStore)), r.m_eExpected)
            << r.m_szName;
    }
    g_vLocalKinds.Clear();
}

TEST_F(ConsolesRoot, UnpluggingThePadTwiceShowsOneBox)
{
    int iPadA = 0, iPadB = 0;
    // Only the pointer values matter. OnPadChanged compares them with null and never calls through
    // them, so the addresses of two local integers can serve as two different drivers.
    qIInputPadDriver* const pA = reinterpret_cast<qIInputPadDriver*>(&iPadA);
    qIInputPadDriver* const pB = reinterpret_cast<qIInputPadDriver*>(&iPadB);
    m_pRoot->ConfigurePadDisconnectedMessage("Pad gone"_qs, "Plug it in"_qs);
    struct Row
    {
        char const* m_szName;
        qIInputPadDriver* m_pPrevious;
        qIInputPadDriver* m_pNew;
        unsigned int m_uCount;
    };
    // The rows share one root and run in order, so each count includes what earlier rows pushed: 1
    // is the root alone, 2 is the root and its box. The fourth row stays at 2 because the root
    // still remembers the open box.
    Row const aRows[] = {
        {"a pad plugged in", nullptr, pA, 1u},
        {"one pad for another", pA, pB, 1u},
        {"unplugged: the box at once", pB, nullptr, 2u},
        {"unplugged again while shown", pA, nullptr, 2u},
        {"plugged back: the box stays", nullptr, pA, 2u},
    };
    for (Row const& r : aRows)
    {
        qSInputPadChange o{r.m_pPrevious, r.m_pNew};
        m_pRoot->OnPadChanged(o);
        EXPECT_EQ(m_oStack.GetCount(), r.m_uCount) << r.m_szName;
    }
    qCModalSystemMessageGs* const pBox = m_pRoot->GetPadDisconnectedMessage();
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(m_oStack.GetTop(), pBox);
    EXPECT_EQ(pBox->GetType(), qCModalSystemMessageGs::OkOnly);
    // Answering runs the callback that clears the root's pointer; the frames after it let the box
    // leave the stack.
    pBox->Ok();
    for (int i = 0; i < 3; ++i)
        Frame(c_fConsolesTestDt);
    EXPECT_EQ(m_pRoot->GetPadDisconnectedMessage(), nullptr) << "answered: forgotten";
    EXPECT_EQ(m_oStack.GetCount(), 1u);
    qSInputPadChange oAgain{pA, nullptr};
    m_pRoot->OnPadChanged(oAgain);
    EXPECT_EQ(m_oStack.GetCount(), 2u) << "a later loss shows it again";
}

TEST_F(ConsolesRoot, IntroScreensComeBeforePressStartOneAtATime)
{
    for (int i = 0; i < 2; ++i)
    {
        qCAutoPopDescInfo& ro = m_pRoot->GrabIntroScreens().Add();
        ro.Set(WindowDescTestRef("Press"), 0.125f, 0.0625f, 0.0625f);
    }
    m_pRoot->m_bRootLevelLoaded = true;
    std::string sSeen;
    qIGameState* pLast = nullptr;
    // Forty frames are only a cap; the loop ends as soon as press-start is on top.
    for (int i = 0; i < 40 && !PressStartOnTop(); ++i)
    {
        Frame(c_fConsolesTestDt);
        EXPECT_LE(m_oStack.GetCount(), 2u) << "one screen above the root at a time";
        // pLast keeps a screen that stays on top from being logged again on each frame, and frames
        // that show the bare root add nothing.
        if (Top() != m_pRoot && Top() != pLast)
        {
            pLast = Top();
            sSeen += Top()->GetMetaClass()->GetId() == qCEngagementGs::c_uClassId ? "press;" : "intro;";
        }
    }
    EXPECT_EQ(sSeen, "intro;intro;press;");
    EXPECT_EQ(m_pRoot->m_uNextIntroScreen, 2u);
}

TEST_F(ConsolesRoot, TheInputModeFollowsTheLastControlTouched)
{
    // PreUpdate changes the mode only when both an input module and the definition list exist, so
    // the test makes sure of both.
    qCInputModule oInput;
    // Remembers who made the list, so that the end of the test removes it only if this test
    // created it.
    bool const bMade = qCGameInputDefList::GrabSingle() == nullptr;   // the program makes it at start
    if (bMade)
        _qZ4CreateGameInputDefSingleton(true);
    qCGameInputDefList* const pDefs = qCGameInputDefList::GrabSingle();
    ASSERT_NE(pDefs, nullptr);
    bool const bWas = pDefs->IsKeyboardMode();
    struct Row
    {
        char const* m_szName;
        std::vector<uint32_t> m_vuHeld;
        bool m_bKeyboard;
    };
    uint32_t const uPad0 = qSInputKey::KEY_PadButton0, uKeyA = qSInputKey::KEY_A;
    // The rows build on each other: an empty row must keep the mode of the row before, tried once
    // after the pad and once after the keyboard. The last row holds both, and the keyboard wins.
    Row const aRows[] = {
        {"a pad button", {uPad0}, false},
        {"nothing held: unchanged", {}, false},
        {"a key", {uKeyA}, true},
        {"nothing held: unchanged", {}, true},
        {"a pad button", {uPad0}, false},
        {"a key and a pad button: the keyboard", {uKeyA, uPad0}, true},
    };
    // Starts opposite to what the first row expects, so the pad button has to cause a change.
    pDefs->SetKeyboardMode(true);
    for (Row const& r : aRows)
    {
        Frame(c_fConsolesTestDt, r.m_vuHeld);
        EXPECT_EQ(pDefs->IsKeyboardMode(), r.m_bKeyboard) << r.m_szName;
    }
    // Back to pad mode, so that the mouse button alone must bring the keyboard mode back.
    pDefs->SetKeyboardMode(false);
    Frame(c_fConsolesTestDt, {qSInputKey::KEY_MouseButtonLeft});
    EXPECT_TRUE(pDefs->IsKeyboardMode()) << "a mouse button";
    pDefs->SetKeyboardMode(bWas);
    if (bMade)
        _qZ4CreateGameInputDefSingleton(false);
}

TEST_F(ConsolesRoot, AChildAskedForButNeverPushedGoesWithTheRoot)
{
    bool bDestroyed = false;
    qCConsolesRootTestAsked* const p = NewState<qCConsolesRootTestAsked>();
    p->m_pbDestroyed = &bDestroyed;
    // The ask only records the child. No frame runs before PopAll, so it is never pushed and its
    // destruction has to come from the root's OnExit.
    m_pRoot->AskPushChildState(*p);
    m_oStack.PopAll(m_tFrame);
    EXPECT_TRUE(bDestroyed);
}

// A logged store user's achievements are asked for on enter: the list
// arrives with the first frame's callbacks, and the root's exit logs out.
TEST_F(ConsolesRoot, ALoggedStoreUsersAchievementsArriveAfterEnter)
{
    PfStoreTest::TempFolder oFolder;
    EnterWithLocalStore(oFolder);
    qCSteamApi& rApi = *qCSteamApi::Get();
    EXPECT_TRUE(rApi.IsLogged());
    Frame(c_fConsolesTestDt);
    EXPECT_TRUE(rApi.IsDataAvailable());
    EXPECT_NE(rApi.TryFindAchievement(qCTStr<char>("ENTER_VENICE")), nullptr);
    m_oStack.PopAll(m_tFrame);
    EXPECT_FALSE(rApi.IsLogged());
    EXPECT_FALSE(rApi.IsDataAvailable());
    // Takes the local store out of its program-wide place while its folder still exists, as
    // oFolder is destroyed only at the end of the test.
    Pf::SetStore(nullptr);
}

namespace
{
// Reads a scripted image as a back end would, into a block of the engine
// allocator that the caller frees.
class qCConsolesRootShotModule : public qIRenderModule
{
public:
    char const* GetName() const override { return "ConsolesRootShotModule"; }
    qCUInt2 GetScreenShotSize() const override { return m_oSize; }
    void TakeScreenShotToMemory(unsigned char*& a_rpPixels, unsigned int& a_ruSize) override
    {
        // Counted before the null answer returns, so a read that yields nothing is still seen as
        // one.
        ++m_uShots;
        a_ruSize = m_uBytes;
        a_rpPixels = nullptr;
        if (m_bNull)
            return;
        a_rpPixels = static_cast<unsigned char*>(qCBasicAllocator::Allocate(m_uBytes ? m_uBytes : 1, 1));
        // Byte u holds 1 + 13u, so the 18 bytes of a 3 x 2 image run from 1 to 222 without a
        // repeat, and a lost or swapped byte shows in the written file.
        for (unsigned int u = 0; u < m_uBytes; ++u)
            a_rpPixels[u] = static_cast<unsigned char>(1 + u * 13);
    }
    qCUInt2 m_oSize;
    unsigned int m_uBytes = 0;
    bool m_bNull = false;
    unsigned int m_uShots = 0;
};

// The gap between the two running totals. If it is the same before and after a call, what was
// allocated in between has been freed.
uint64_t _ConsolesRootOutstanding() { return g_sTotalAlloc.load() - g_sTotalDealloc.load(); }
} // namespace

// The store's screenshot key, once a user is logged in, reaches the render
// module through the root's provider: the image goes to the store with its
// width and height, and its block is freed whatever happens to it.
TEST_F(ConsolesRoot, TheStoresScreenshotKeyIsServedByTheRenderModule)
{
    PfStoreTest::TempFolder oFolder;
    EnterWithLocalStore(oFolder);
    qCSteamApi& rApi = *qCSteamApi::Get();
    ASSERT_TRUE(rApi.IsLogged());
    // Done before the rows, so that the work of receiving the list does not fall between the two
    // readings of the allocator totals.
    rApi.Update();   // the achievements list, asked for on enter
    Pf::LocalStore& rStore = dynamic_cast<Pf::LocalStore&>(Pf::Store());

    // The expected file is a binary PPM: the P6 mark, width 3 and height 2, the top value 255,
    // then 3 x 2 x 3 = 18 raw bytes.
    std::string sImage = "P6\n3 2\n255\n";
    for (unsigned int u = 0; u < 18; ++u)
        sImage += static_cast<char>(1 + u * 13);
    struct Row
    {
        char const* m_szName;
        bool m_bModule;          // false: no render module at all
        bool m_bOwnModule;       // false: the fixture's, which reads no image
        qCUInt2 m_oSize;
        unsigned int m_uBytes;
        bool m_bNull;
        unsigned int m_uShots;   // reads asked of the module
        bool m_bWritten;
    };
    // The last two rows fail on the byte count alone: 3 x 2 needs 18 bytes and gets 12, 2 x 2
    // needs 12 and gets 18. The 0 x 2 row stops earlier, at the size, so no read is asked for.
    Row const aRows[] = {
        {"a 3 x 2 image", true, true, qCUInt2(3, 2), 18, false, 1, true},
        {"no render module", false, false, qCUInt2(3, 2), 18, false, 0, false},
        {"a module that reads no image", true, false, qCUInt2(3, 2), 18, false, 0, false},
        {"a 0 x 2 frame", true, true, qCUInt2(0, 2), 0, false, 0, false},
        {"a null buffer", true, true, qCUInt2(3, 2), 18, true, 1, false},
        {"fewer bytes than the size", true, true, qCUInt2(3, 2), 12, false, 1, false},
        {"more bytes than the size", true, true, qCUInt2(2, 2), 18, false, 1, false},
    };
    qIRenderModule** const ppModule = qCTSingleton<qIRenderModule>::_GrabPointer();
    // Each row puts this module back before its ASSERT, whose early return would otherwise leave
    // the slot pointing at a module that is already destroyed.
    qIRenderModule* const pFixtureModule = *ppModule;
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.m_szName);
        size_t const uWritten = rStore.GetScreenshots().size();
        {
            qCConsolesRootShotModule oModule;
            oModule.m_oSize = r.m_oSize;
            oModule.m_uBytes = r.m_uBytes;
            oModule.m_bNull = r.m_bNull;
            *ppModule = !r.m_bModule ? nullptr : r.m_bOwnModule ? &oModule : pFixtureModule;
            rStore.PressScreenshotKey();
            // Read after the key press and before the Update that serves it, so the two readings
            // enclose the whole life of the image's block.
            uint64_t const uOutstanding = _ConsolesRootOutstanding();
            rApi.Update();
            EXPECT_EQ(_ConsolesRootOutstanding(), uOutstanding) << "the image's block is freed";
            EXPECT_EQ(oModule.m_uShots, r.m_uShots);
        }
        *ppModule = pFixtureModule;
        ASSERT_EQ(rStore.GetScreenshots().size(), uWritten + (r.m_bWritten ? 1u : 0u));
        if (r.m_bWritten)
        {
            EXPECT_EQ(PfStoreTest::ReadText(rStore.GetScreenshots().back()), sImage);
        }
    }
    // Leaving, the root takes its provider away with it.
    m_oStack.PopAll(m_tFrame);
    EXPECT_FALSE(rApi.m_oScreenshotProvider.IsSet());
    Pf::SetStore(nullptr);
}

namespace
{
std::vector<float> g_vfConsolesRootPadAsks;
// Points to the test's clock only while looks are to be recorded. The creator stays registered
// after the test, and with null here it goes on answering without recording.
qSTime const* g_ptConsolesRootClock = nullptr;
qIInputPadDriver* _ConsolesRootCountPadAsks(qIInputPadDriver**, uint32_t)
{
    if (g_ptConsolesRootClock)
        g_vfConsolesRootPadAsks.push_back(g_ptConsolesRootClock->m_fTime);
    return nullptr;   // still no pad
}
} // namespace

// While no pad is connected the driver is asked for again, but at most every
// 2 s of game time.
TEST_F(ConsolesRoot, WithoutAPadTheDriverIsAskedForEveryTwoSeconds)
{
    qCInputModule oInput;
    ASSERT_FALSE(oInput.HasPad());
    // Static, so that a repeated run in the same program does not register the creator twice.
    static bool s_bRegistered = false;
    if (!s_bRegistered)
        qIInputPadDriver::RegisterPadCreator(&_ConsolesRootCountPadAsks);
    s_bRegistered = true;
    g_vfConsolesRootPadAsks.clear();
    g_ptConsolesRootClock = &m_tFrame;
    // 160 frames of 0.0625 s make the 10 s.
    for (int i = 0; i < 160; ++i)   // 10 s
        Frame(c_fConsolesTestDt);
    g_ptConsolesRootClock = nullptr;
    ASSERT_GE(g_vfConsolesRootPadAsks.size(), 4u);
    // With the clock and the last look both starting at 0, looks fall at 2, 4, 6, 8 and 10 s, five
    // in all. A last look left over from an earlier root can shift them, hence the looser bounds
    // of 4 and 6.
    EXPECT_LE(g_vfConsolesRootPadAsks.size(), 6u);
    for (size_t u = 1; u < g_vfConsolesRootPadAsks.size(); ++u)
        EXPECT_GE(g_vfConsolesRootPadAsks[u] - g_vfConsolesRootPadAsks[u - 1], 2.0f) << u;
}
