// The service test objects: the input test's pad window on the game's desktop
// and its strikes turned into calls (a pad of the test's own feeding the input
// module), the listener set once at start from the initial transform and its
// drawing, the localization test's stored form at minors 0 and 1 and its text
// over a table written by the test, and the reader test reading another
// object's float.
#include "Common/Game/qServiceTestGo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/Audio/qAudio_testutil.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPadDriver.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Localization/qLocalText_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Ui/qUiInputPadTestWindow.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// Stands in for the audio module and keeps the arguments of each Set3dListenner call, so a test
// can check both the values and, by the vector's size, how often the listener was set.
class ServiceTestListenerModule : public qCScopedRecordingAudioModule
{
public:
    void Set3dListenner(qCVec3 const& a_vPosition, qCVec3 const& a_vForward, qCVec3 const& a_vUp,
                        qCVec3 const& a_vVelocity) override
    {
        // The entry keeps the argument order, and the listener test indexes it that way: 0
        // position, 1 forward, 2 up, 3 velocity.
        m_vListeners.push_back({a_vPosition, a_vForward, a_vUp, a_vVelocity});
    }
    std::vector<std::array<qCVec3, 4>> m_vListeners;
};

// Compares within 1e-5 because the expected values come out of quaternion and arrow arithmetic.
// EXPECT rather than ASSERT lets a mismatch in one component still report the other two under the
// same label.
void ServiceTestNear(qCVec3 const& a_v, float a_fX, float a_fY, float a_fZ, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.m_fX, a_fX, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_fY, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fZ, a_fZ, 1e-5f) << a_szWhat;
}

// The pad the input module reads: the buttons the test holds.
class ServiceTestPad : public qIInputPadDriver
{
public:
    ServiceTestPad() : qIInputPadDriver(1) {}
    bool UpdateState(qCInputPadState& a_ro) override
    {
        // Only the button mask is written, whole at each call. A button therefore stays held until
        // the test passes a mask without its bit, and finding the moment of the strike is left to
        // the reader of the state.
        a_ro.m_uButtons = m_uButtons;
        return true;
    }
    uint32_t m_uButtons = 0;
};

// A game whose desktop is the UI test's (1280 x 720), a logic scene, and the
// input module on the test's pad, in focus. Each frame runs the module's
// update, then the scene's.
class InputTestFixture : public qCUiTest
{
public:
    InputTestFixture()
    {
        // The size must be set before a window is shown, since the expected window position is
        // derived from it.
        m_pDesktop->SetSize(1280, 720, true);
        m_oGame.m_pUIWindowMgr = &m_oMgr;
        m_oTest.SetGame(&m_oGame);
        // The focus function is global to the process, so the destructor has to set it back to
        // null or later tests would run with this answer.
        qPlatform::SetHasFocusFunction([] { return true; });
        // m_pPad is already built here, because member initializers run before the constructor
        // body. After this call the fixture keeps the raw pointer just to change the held buttons.
        g_oInputsModule._qInputPadDriverChangeTo(m_pPad);
    }
    ~InputTestFixture() override
    {
        // m_pPad dangles once the pad is deleted, so no Frame may run after this. The extra update
        // lets the module take one step without the test's pad while the focus function is still
        // in place.
        g_oInputsModule._qInputPadDriverChangeTo(nullptr);      // deletes the pad
        g_oInputsModule._UpdateModule(m_oTime);
        qPlatform::SetHasFocusFunction(nullptr);
        m_oTest.SetGame(nullptr);
        // The log is reached through a free function and is not part of the fixture, so what a
        // test left in it is taken here to keep it out of the next test's expectations.
        qLogicTestTakeLog();
    }
    // Walks the desktop's direct children through the sibling links. Controls nested inside the
    // pad window are not counted, so one shown window gives 1.
    unsigned int CountWindows() const
    {
        unsigned int u = 0;
        for (qCUIWindow* p = m_pDesktop->GetFirstChild(); p; p = p->GetNextSibling())
            ++u;
        return u;
    }
    // Adding to the scene registers the object, which must come before the game start. The window
    // test repeats these steps by hand because it counts windows between them.
    void Start()
    {
        m_oScene.Add(m_oTest);
        qCGameObject* pObject = &m_oTest;
        m_oScene._GameStartGoBuffer(qCTBuffer<qCGameObject*>(&pObject, 1));
    }
    // Undoes Start in reverse: stop, unregister, then detach. The scene pointer is cleared last so
    // that OnGameUnregister still runs with the scene set.
    void Stop()
    {
        qCGameObject* pObject = &m_oTest;
        m_oScene._GameStopGoBuffer(qCTBuffer<qCGameObject*>(&pObject, 1));
        m_oTest.OnGameUnregister();
        m_oTest.SetScene(nullptr);
    }
    // One step of 0.1 s. The mask is set before the module's update, which reads it, and the scene
    // runs last so that the object's GameUpdate sees the strikes of this same frame.
    void Frame(uint32_t a_uButtons, bool a_bEatButton2 = false)
    {
        m_pPad->m_uButtons = a_uButtons;
        m_oTime.Increment(0.1f);
        g_oInputsModule._UpdateModule(m_oTime);
        // The strike has to be marked eaten between the module's update, which finds it, and the
        // scene's frame, which would turn it into a call. The offset 2 matches bit 2 of the mask
        // and the signal recorded as B2.
        if (a_bEatButton2)
            qCInputModule::SetKeyStateEatenThisFrame(qSInputKey::KEY_PadButton0 + 2);
        // The scene advances by the same 0.1 as the module's clock, so the second Frame logs as
        // time 0.2, frame 2.
        m_oScene.Frame(0.1f);
    }

    // Declaration order matters: members are destroyed from the last to the first, so the test
    // object goes before the scene and the game it points to, and the desktop of the base class
    // outlives them.
    qIGame m_oGame;
    qCLogicTestScene m_oScene;
    qCInputTestGo m_oTest;
    ServiceTestPad* m_pPad = new ServiceTestPad();              // the module's once installed
    qSTime m_oTime;
};
} // namespace

TEST_F(InputTestFixture, ThePadWindowShowsInTheEditorOrOnlyWhilePlaying)
{
    struct Case
    {
        bool bOnPlayOnly;
        // With the flag off, the window lives from registration to unregistration, giving 1, 1, 1.
        // With it on, it lives from game start to game stop, giving 0, 1, 0.
        unsigned int uRegistered, uStarted, uStopped;       // windows on the desktop
    } const aCases[] = {{false, 1, 1, 1}, {true, 0, 1, 0}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.bOnPlayOnly);
        // The field is written directly because the setter also shows or hides the window at once,
        // which would spoil the count taken after registration.
        m_oTest.m_bDisplayOnPlayOnly = c.bOnPlayOnly;
        m_oScene.Add(m_oTest);
        EXPECT_EQ(CountWindows(), c.uRegistered);
        qCGameObject* pObject = &m_oTest;
        m_oScene._GameStartGoBuffer(qCTBuffer<qCGameObject*>(&pObject, 1));
        EXPECT_EQ(CountWindows(), c.uStarted);
        // Taken after the start, the one moment at which both cases have a window.
        qCUiInputPadTestWindow* const pWindow = m_oTest.GetWindow();
        ASSERT_NE(pWindow, nullptr);
        EXPECT_EQ(pWindow->m_pParent, m_pDesktop);
        EXPECT_EQ(pWindow->GetWidth(), 640);
        EXPECT_EQ(pWindow->GetHeight(), 600);
        // The y coordinate is the desktop's height less the window's: 720 - 600 = 120.
        EXPECT_EQ(pWindow->GetPos(), qCInt2(0, 120)) << "bottom left of 1280 x 720";
        EXPECT_EQ(pWindow->m_uAttach, 6u);
        // Compares addresses: the window points at the module's own state and not at a copy, so it
        // follows each update without the test object forwarding anything.
        EXPECT_EQ(pWindow->m_pPadState, &qCInputModule::GetFirstPadState());
        m_oScene._GameStopGoBuffer(qCTBuffer<qCGameObject*>(&pObject, 1));
        EXPECT_EQ(CountWindows(), c.uStopped);
        m_oTest.OnGameUnregister();
        m_oTest.SetScene(nullptr);
        // Matters most for the first case, where stopping the game left the window up and
        // unregistering alone must take it down.
        EXPECT_EQ(CountWindows(), 0u);
        EXPECT_EQ(m_oTest.GetWindow(), nullptr);
    }

    // The property: the stored flag and the window together.
    qIMetaField const* const pFlag =
        static_cast<qCMetaClass const*>(qCTRegisterClass<qCInputTestGo>::ms_pMetaClass)->FindField(1454, false);
    // The field is looked up by its id, 1454, the one the registration table below ties to the
    // getter and setter pair. Setting it therefore runs the setter and its window handling.
    ASSERT_NE(pFlag, nullptr);
    EXPECT_STREQ(pFlag->GetLabel().m_sz, "Display on play only");
    m_oTest.m_bDisplayOnPlayOnly = false;
    m_oScene.Add(m_oTest);
    ASSERT_EQ(CountWindows(), 1u);
    // Each value is set twice in a row: the second true finds no window left to hide, and the
    // second false must not add another window to the one already there.
    for (bool b : {true, true, false, false})
    {
        qCVariant oValue;
        oValue.Construct(&b, *qTGetNativeMetaClass<bool>(), false);
        EXPECT_TRUE(pFlag->SetValue(&m_oTest, oValue, 0xFFFFFFFFu, 0));
        EXPECT_EQ(m_oTest._Ui_GetDisplayOnPlayOnly(), b);
        // The object is registered but the game is not started, so the count is the opposite of
        // the flag.
        EXPECT_EQ(CountWindows(), b ? 0u : 1u) << "one window at most";
    }
    m_oTest.OnGameUnregister();
    m_oTest.SetScene(nullptr);
    EXPECT_EQ(CountWindows(), 0u);

    // No game, no desktop: nothing to show.
    m_oTest.SetGame(nullptr);
    // The loop above ended on false, so registration would show a window here if there were a
    // desktop. The missing game is the sole reason none appears, and unregistering must then cope
    // with a null window.
    m_oScene.Add(m_oTest);
    EXPECT_EQ(m_oTest.GetWindow(), nullptr);
    m_oTest.OnGameUnregister();
    m_oTest.SetScene(nullptr);
}

// The desktop may take its children down first (its own destruction or a
// clear): the test forgets the window rather than destroy it again.
TEST_F(InputTestFixture, AWindowTheDesktopDestroyedIsForgotten)
{
    m_oScene.Add(m_oTest);
    ASSERT_NE(m_oTest.GetWindow(), nullptr);
    // The desktop destroys the window without going through the test object, which has to clear
    // its pointer from the destroying event. A stale pointer would be destroyed a second time at
    // unregistration.
    m_pDesktop->DeleteAllChildren();
    EXPECT_EQ(m_oTest.GetWindow(), nullptr);
    // The flag is already false at this point, so the setter must act on the window even when the
    // value does not change.
    m_oTest._Ui_SetDisplayOnPlayOnly(false);                 // shown again
    EXPECT_EQ(CountWindows(), 1u);
    m_oTest.OnGameUnregister();
    m_oTest.SetScene(nullptr);
    EXPECT_EQ(CountWindows(), 0u);
}

TEST_F(InputTestFixture, EachQuadButtonFiresOnceOnTheFrameItGoesDown)
{
    m_oScene.Record(m_oTest.m_oButton0Signal, "B0");
    m_oScene.Record(m_oTest.m_oButton1Signal, "B1");
    m_oScene.Record(m_oTest.m_oButton2Signal, "B2");
    m_oScene.Record(m_oTest.m_oButton3Signal, "B3");
    Start();
    // An empty first frame gives the module a state with the buttons up, against which the next
    // mask counts as a strike.
    Frame(0);
    Frame(1u << 0);         // frame 2: down
    Frame(1u << 0);
    Frame(1u << 0);         // held three frames
    Frame(0);
    // Two buttons go down in the same frame, the sixth, and both signals must be called: neither
    // strike may hide the other.
    Frame((1u << 3) | (1u << 1));
    Frame(0);
    Frame(1u << 2, true);   // struck, but eaten by another reader
    Frame(1u << 2);         // still held: no new strike
    // The release lets the same button strike again in frame 12, which proves that the eaten
    // strike of frame 8 was lost for that press only.
    Frame(0);
    Frame(1u << 4);         // a shoulder: no signal of its own
    Frame(1u << 2);
    Stop();
    // Calls of one frame run in the call step's own order: compared as a set.
    std::vector<std::string> vLog = qLogicTestTakeLog();
    std::sort(vLog.begin(), vLog.end());
    // Sorting the strings puts the tag before the time, which is why B2 of frame 12 stands ahead
    // of B3 of frame 6. Four entries also mean that the held frames, the eaten strike and bit 4
    // added nothing.
    EXPECT_EQ(vLog, (std::vector<std::string>{"B0@0.2#2", "B1@0.6#6", "B2@1.2#12", "B3@0.6#6"}));
}

TEST(qCAudioListenerTestGo, SetsTheListenerOnceAtStartFromTheInitialTransform)
{
    // Declared before the object so that it is in place for the object's calls and is destroyed
    // after it.
    ServiceTestListenerModule oModule;
    qCAudioListenerTestGo oTest;
    oTest.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    qCQuaternion q;
    // Turns the Z axis onto X about Y. Forward must therefore come out as (1, 0, 0), which an
    // unrotated axis could not give, while up stays (0, 1, 0).
    q.SetRotationFromTo(qCVec3(0.0f, 0.0f, 1.0f), qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f));
    oTest.SetInitialRot(q);
    oTest.OnGameRegister();
    // Registration alone must not touch the listener; the start does.
    EXPECT_TRUE(oModule.m_vListeners.empty());
    oTest.GameStart();
    // Moving the object after the start must not reach the listener. The single recorded entry,
    // still at (1, 2, 3), shows that the move, the stop and the unregistration set nothing.
    oTest.SetCurPos(qCVec3(9.0f, 9.0f, 9.0f));
    oTest.GameStop();
    oTest.OnGameUnregister();
    ASSERT_EQ(oModule.m_vListeners.size(), 1u);
    ServiceTestNear(oModule.m_vListeners[0][0], 1.0f, 2.0f, 3.0f, "position");
    ServiceTestNear(oModule.m_vListeners[0][1], 1.0f, 0.0f, 0.0f, "forward: the rotation's Z axis");
    ServiceTestNear(oModule.m_vListeners[0][2], 0.0f, 1.0f, 0.0f, "up");
    ServiceTestNear(oModule.m_vListeners[0][3], 0.0f, 0.0f, 0.0f, "velocity");
}

TEST(qCLocalTestGo, MinorZeroDropsItsBoolAndKeepsTheSentence)
{
    qCLocalTestGo oSource;
    oSource.m_oSentence.Set("Texts"_qs, "Menu.txt"_qs, "TITLE"_qs);
    // The C++ base is qCPosRotGo, but reflection names qCGameObject as the super class, which is
    // what leaves position and rotation out of the stored form.
    EXPECT_EQ(oSource.GetMetaClass()->GetSuperClass(), qCTRegisterClass<qCGameObject>::ms_pMetaClass);
    std::string const sText = qTestSaveText(oSource);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSource);
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCLocalTestGo oLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded));
        EXPECT_STREQ(oLoaded.m_oSentence.GetId().m_sz, "TITLE");
    }
    // Only the version in the class line is lowered here; the body must be changed to match, or
    // the loader would look for a bool that is not there.
    std::string sMinor0 = qTestReplace(sText, "qCLocalTestGo[85395921](1.1)", "qCLocalTestGo[85395921](1.0)");
    // Cuts the text at the last closing brace, which ends the object, then adds the old bool after
    // the sentence and closes the object again. The loader has to read that bool to reach the
    // brace.
    sMinor0 = sMinor0.substr(0, sMinor0.rfind('}')) + "b|=1\n}\n";
    qCLocalTestGo oMinor0;
    ASSERT_TRUE(qTestLoadText(sMinor0, oMinor0)) << sMinor0;
    EXPECT_STREQ(oMinor0.m_oSentence.GetId().m_sz, "TITLE");
}

TEST(qCGoReaderTestGo, ReadsAFloatOfAnotherObject)
{
    // The reader finds this object by its name, so the string must match the part after "level:"
    // in the target set below.
    qCGameCallTestGo oTarget("ReadTarget");
    oTarget.m_fValue = 4.5f;
    qCGameCallTestGo oHolder("ReadHolder");
    qCGoReaderTestGo oTest;
    oTest.m_oReader.Initialize(oHolder, *qTGetMetaType<float>());
    oTest.m_oReader.m_oTarget.SetTargetName("level:ReadTarget"_qs);
    oTest.m_oReader.m_uMemberId = 920704;           // Sc_GetFloat
    std::string const sText = qTestSaveText(oTest);
    qCGoReaderTestGo oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded));
    // The loaded reader is given its holder and value type before Resolve. The target name and the
    // member id were set on oTest alone, so a correct read through oLoaded proves that both passed
    // through the file.
    oLoaded.m_oReader.Initialize(oHolder, *qTGetMetaType<float>());
    EXPECT_EQ(oLoaded.m_oReader.GetValueType(), qTGetMetaType<float>());
    oLoaded.m_oReader.Resolve();
    qCVariant oValue;
    ASSERT_TRUE(oLoaded.m_oReader.TryRead(oValue));
    // Exact comparison is right here: 4.5 has an exact float form and is only carried across, not
    // computed with.
    EXPECT_EQ(oValue.GetValue<float>(), 4.5f);
    // Both readers let go while the target and the holder still exist.
    oLoaded.m_oReader.Unresolve();
    oTest.m_oReader.Unresolve();
}

TEST(qCAudioListenerTestGo, DrawsAnArrowAlongTheInitialForwardOutsideTheAlternateMode)
{
    qCAudioListenerTestGo oTest;
    oTest.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    qCQuaternion q;
    q.SetRotationFromTo(qCVec3(0.0f, 0.0f, 1.0f), qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f));
    oTest.SetInitialRot(q);
    qCRecordingImRenderer oRenderer;
    // The tip is at x = 1 + 3 = 4, and the view stands straight off it in Z, 13 - 3 = 10 away. The
    // head's length is then 0.02 x 10 x 0.3 = 0.06, the value checked below.
    oRenderer.m_v3ViewPos = qCVec3(4.0f, 2.0f, 13.0f);     // 10 from the arrow's tip
    qCDebugDrawInfo oInfo;
    oInfo.m_oDefaultOptions.m_cColor = qColors::Cyan;
    oTest.DebugDraw(oRenderer, oInfo);
    // The icon path is not kept by this build's reflection: the arrow's lines only.
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 21u) << oRenderer.Log();
    // The first entry is the shaft, a single line of two points; the head is checked through the
    // second entry.
    ASSERT_EQ(oRenderer.m_vDrawn[0].m_vPoints.size(), 2u);
    ServiceTestNear(oRenderer.m_vDrawn[0].m_vPoints[0], 1.0f, 2.0f, 3.0f, "from the initial position");
    ServiceTestNear(oRenderer.m_vDrawn[0].m_vPoints[1], 4.0f, 2.0f, 3.0f, "3 along the forward axis");
    // The head's length is 0.02 x the distance to the view x the head size 0.3.
    EXPECT_NEAR(4.0f - oRenderer.m_vDrawn[1].m_vPoints[1].m_fX, 0.06f, 1e-5f);
    // The arrow takes its colour from the default options, set to cyan above.
    EXPECT_NE(oRenderer.m_vDrawn[0].m_sLine.find("c(0 1 1 1)"), std::string::npos) << oRenderer.m_vDrawn[0].m_sLine;

    // Without this the lines of the first drawing would still be in the log and the alternate mode
    // could not be seen to draw nothing.
    oRenderer.Clear();
    oInfo.m_bAlternateMode = true;
    oTest.DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.Log(), "");
}

namespace
{
// The table "Texts/Local~LTK.xls": TITLE and OTHER, in French.
class LocalTestDrawFixture : public qCLocalTextFilesTest
{
protected:
    void SetUp() override
    {
        qCLocalTextFilesTest::SetUp();
        m_oTree.Add("Texts/Local~LTK.xls");
        std::string const sCooked = qStartCookedLocalText(m_oTree, m_oRef);
        // A fatal failure in SetUp makes the test framework skip the test body, so no case runs
        // against a table that was not cooked.
        ASSERT_FALSE(sCooked.empty());
        // The three lists are matched by position: entry 0 is TITLE, Titre and Title, entry 1 is
        // OTHER, Autre and Other. They must keep the same length and order.
        WriteList(sCooked, {"TITLE", "OTHER"});
        WriteList(sCooked + ".FR", {"Titre", "Autre"});
        WriteList(sCooked + ".RAW", {"Title", "Other"});
    }
    // Both managers are global, so what this fixture loaded has to be released here and not be
    // left to the next test.
    void TearDown() override
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }

    qCTResourceRef<qCLocalText> const m_oRef{"Texts"_qs, "Local~LTK.xls"_qs};
    qCTestResourceTree m_oTree;
};
} // namespace

TEST_F(LocalTestDrawFixture, DrawsItsSentenceAboveItselfOnlyWhenItRefersToOne)
{
    struct Case
    {
        char const* szId;
        bool bRegistered;
        char const* szLog;
    } const aCases[] = {
        {"OTHER", false, ""},                                                   // no table loaded
        {"OTHER", true, "Text \"Autre\" (1|3|3) size 1 c(1 1 1 1)\n"},
        {"TITLE", true, "Text \"Titre\" (1|3|3) size 1 c(1 1 1 1)\n"},
        {"NOPE", true, ""},                                                     // not in the table
        {"", true, ""},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szId);
        qCLocalTestGo oTest;
        // The text is expected one unit higher in Y: 2 + 1 = 3, hence (1|3|3) in the log.
        oTest.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
        oTest.m_oSentence.Set(m_oRef, qCTStr<char>(c.szId));
        // Registration is what loads the table. The first case skips it, so a valid id still draws
        // nothing.
        if (c.bRegistered)
            oTest.OnGameRegister();
        qCRecordingImRenderer oRenderer;
        qCDebugDrawInfo oInfo;
        // Cyan is set on purpose: the expected text is white, c(1 1 1 1), so the sentence must not
        // take the default colour as the listener's arrow does.
        oInfo.m_oDefaultOptions.m_cColor = qColors::Cyan;
        oTest.DebugDraw(oRenderer, oInfo);
        EXPECT_EQ(oRenderer.Log(), c.szLog);
        if (c.bRegistered)
        {
            oTest.OnGameUnregister();
            // Cleared so that the next drawing is judged alone. After unregistration even the ids
            // that were drawn before must give an empty log.
            oRenderer.Clear();
            oTest.DebugDraw(oRenderer, oInfo);
            EXPECT_EQ(oRenderer.Log(), "") << "unregistered";
        }
    }
}

TEST(qCInputTestGo, StoredFormAtMinorsZeroAndOne)
{
    qCInputTestGo oSource;
    oSource.m_bDrawLabels = true;
    // Set to true, unlike its default, so that its loss is noticed, and so that the search for
    // "b|=1" at the end of the text finds it.
    oSource.m_bDisplayOnPlayOnly = true;
    // Only the third signal gets a call, so a signal read out of order shows up as a wrong count.
    // The signal holds the new call; the cast is needed just to reach its tag.
    static_cast<qCRecordingGameCall*>(oSource.m_oButton2Signal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
        ->m_sTag = "Two"_qs;
    std::string const sText = qTestSaveText(oSource);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSource);
    // Minor 0 ends after the signals: the last bool is the flag.
    std::string sMinor0 = qTestReplace(sText, "qCInputTestGo[9954](1.1)", "qCInputTestGo[9954](1.0)");
    // Includes the closing brace in the search so that the match is the object's last field and
    // not an earlier true bool such as the labels flag.
    size_t const uFlag = sMinor0.rfind("b|=1\n}");
    ASSERT_NE(uFlag, std::string::npos);
    // Removes the five characters b, |, =, 1 and the line break, and leaves the brace that closes
    // the object.
    sMinor0.erase(uFlag, 5);
    struct Case
    {
        char const* szForm;
        bool bOnPlayOnly;
    } const aCases[] = {{"text", true}, {"binary", true}, {"minor 0", false}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szForm);
        qCInputTestGo oLoaded;
        std::string const sForm = c.szForm;
        ASSERT_TRUE(sForm == "binary" ? qTestLoadBinary(vBinary, oLoaded)
                                      : qTestLoadText(sForm == "text" ? sText : sMinor0, oLoaded));
        EXPECT_TRUE(oLoaded.m_bDrawLabels);
        // In the minor 0 form the flag is absent, so the object must keep the false it was
        // constructed with.
        EXPECT_EQ(oLoaded._Ui_GetDisplayOnPlayOnly(), c.bOnPlayOnly);
        EXPECT_EQ(oLoaded.m_oButton0Signal.GetCallsCount(), 0u);
        EXPECT_EQ(oLoaded.m_oButton1Signal.GetCallsCount(), 0u);
        EXPECT_EQ(oLoaded.m_oButton3Signal.GetCallsCount(), 0u);
        ASSERT_EQ(oLoaded.m_oButton2Signal.GetCallsCount(), 1u);
        EXPECT_STREQ(static_cast<qCRecordingGameCall*>(oLoaded.m_oButton2Signal.GetCall(0))->m_sTag.m_sz, "Two");
    }
    // Cut short anywhere: refused.
    for (size_t uCut : {vBinary.size() / 2, vBinary.size() - 1})
    {
        qCInputTestGo oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + long(uCut)), oCut)) << uCut;
    }
}

// The four classes as the editor and the level files know them: ids, super
// classes, labels, versions, and each member in registration order with its
// id, label and category.
TEST(qServiceTestGo, RegistrationTable)
{
    struct Member
    {
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szLabel;                      // null: the one built from the name
        char const* m_szCategory;
    };
    struct Case
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        qIMetaClass const* m_pSuper;
        char const* m_szLabel;                      // null: none
        qCVersion m_oVersion;                       // not set: the reflection's default
        std::vector<Member> m_vMembers;
    };
    char const* const k = "Key strikes";
    Case const aCases[] = {
        {qCTRegisterClass<qCInputTestGo>::ms_pMetaClass, 9954, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass,
         "Input test", qMakeClassVersion(1, 1),
         {{1454, "_Ui_GetDisplayOnPlayOnly/_Ui_SetDisplayOnPlayOnly", "Display on play only", ""},
          {1449, "m_bDrawLabels", nullptr, ""},
          {1450, "m_oButton0Signal", "ButtonQuadDown", k},
          {1451, "m_oButton1Signal", "ButtonQuadRight", k},
          {1452, "m_oButton2Signal", "ButtonQuadLeft", k},
          {1453, "m_oButton3Signal", "ButtonQuadUp", k}}},
        {qCTRegisterClass<qCAudioListenerTestGo>::ms_pMetaClass, 951, qCTRegisterClass<qCPosRotGo>::ms_pMetaClass,
         "Audio listener test", qCVersion::ReflectionVersion, {}},
        {qCTRegisterClass<qCLocalTestGo>::ms_pMetaClass, 85395921, qCTRegisterClass<qCGameObject>::ms_pMetaClass,
         "Localization test", qMakeClassVersion(1, 1), {{85395922, "m_oSentence", nullptr, ""}}},
        {qCTRegisterClass<qCGoReaderTestGo>::ms_pMetaClass, 9955, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass,
         nullptr, qCVersion::ReflectionVersion, {{9956, "m_oReader", nullptr, ""}}},
    };
    for (Case const& c : aCases)
    {
        // A fatal check, because the next line already dereferences the class for its name.
        ASSERT_NE(c.m_pClass, nullptr);
        SCOPED_TRACE(c.m_pClass->GetName().m_sz);
        EXPECT_EQ(c.m_pClass->GetId(), c.m_uId);
        // The lookup by id must give the very same class object, which would fail if another class
        // had taken the id.
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(c.m_uId), c.m_pClass);
        EXPECT_EQ(c.m_pClass->GetSuperClass(), c.m_pSuper);
        EXPECT_EQ(c.m_pClass->HasLabel(), c.m_szLabel != nullptr);
        if (c.m_szLabel)
        {
            EXPECT_STREQ(c.m_pClass->GetLabel().m_sz, c.m_szLabel);
        }
        // Compares the whole class information built from the version, so a class that declares
        // none must match the reflection's default.
        EXPECT_EQ(qGetClassInfo(*c.m_pClass), qSClassInfo(c.m_oVersion));
        qCTVector<qIMetaField const*, qCBasicAllocator, 0> vpFields;
        c.m_pClass->GetFields(vpFields, false);
        // Fatal on a mismatch, since the loop below indexes m_vMembers by the field's position.
        ASSERT_EQ(vpFields.GetLength(), c.m_vMembers.size());
        for (unsigned int u = 0; u < vpFields.GetLength(); ++u)
        {
            // Pairing by position checks the registration order too: 1454 must come first although
            // 1449 to 1453 follow it.
            Member const& m = c.m_vMembers[u];
            qIMetaField const& ro = *vpFields[u];
            SCOPED_TRACE(m.m_szName);
            EXPECT_EQ(ro.GetId(), m.m_uId);
            EXPECT_STREQ(ro.GetName().m_sz, m.m_szName);
            if (m.m_szLabel)
            {
                EXPECT_STREQ(ro.GetLabel().m_sz, m.m_szLabel);
            }
            // EXPECT_STREQ treats a null pointer and an empty string as different, so a category
            // that was never set is turned into an empty string first.
            EXPECT_STREQ(ro.GetCategory().m_sz ? ro.GetCategory().m_sz : "", m.m_szCategory);
        }
    }
}

// Files this code did not write: the labels flag and the play-only flag set
// apart, each signal holding a call of its own, at both minors.
TEST(qCInputTestGo, AHandWrittenFileFillsEachField)
{
    struct Case
    {
        char const* m_szVersion;
        char const* m_szFlag;                       // the last field, from minor 1
        // The labels flag is true in both files while this one differs, so a loader that mixed the
        // two up would fail the 1.0 case.
        bool m_bOnPlayOnly;
    } const aCases[] = {{"1.1", "b|=1\n", true}, {"1.0", "", false}};
    char const* const aszTags[] = {"Zero", "One", "Two", "Three"};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szVersion);
        // Each class line gives name, id and version, then the super class's id after "<". Classes
        // 0 to 7 form the object's chain up to qISerializable, and 8 to 10 the call's chain, which
        // joins it at id 1941868.
        std::string sFile = std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=11\n"
                                        "*Class0=qCInputTestGo[9954](") +
                            c.m_szVersion +
                            ")<[5488623]\n*Class1=qIImmaterialGo[5488623](1.0)<[6034]\n"
                            "*Class2=qCGameObject[6034](1.11)<[6033]\n*Class3=qIGameObject[6033](1.0)<[45427]\n"
                            "*Class4=qIGameComposite[45427](1.0)<[45428]\n*Class5=qIGameAtom[45428](1.1)<[836570]\n"
                            "*Class6=qISynchronizable[836570](1.1)<[1941868]\n*Class7=qISerializable[1941868](1.0)\n"
                            "*Class8=qCRecordingGameCall[920660](1.0)<[8235]\n*Class9=qIGameCall[8235](1.1)<[8230]\n"
                            "*Class10=qISerializableCall0[8230](1.1)<[1941868]\n*Objects=4\n";
        // C8 refers to Class8, the recording call. The four calls are listed first and their
        // bodies follow in the same order.
        for (int i = 0; i < 4; ++i)
            sFile += "*SingleObject" + std::to_string(i) + "=C8\n";
        for (int i = 0; i < 4; ++i)
            sFile += "SingleObject" + std::to_string(i) + "=C8\n{\nb|Enable=1\nf|Delay=0\ns|Tag=" + aszTags[i] + "\n}\n";
        // The game object at its defaults, the labels flag set, then the signals.
        sFile += "Object=C0\n{\nb|SyncAllowed=0\ns|=\ns|=\nb|=0\nb|=1\nb|=1\nb|=0\nu|=0\nu|=0\nb|=0\nb|=1\n";
        // Each signal holds a vector of one reference, and &0 to &3 point to the SingleObject of
        // that number. Signal 2 must therefore end up with the call tagged Two.
        for (int i = 0; i < 4; ++i)
            sFile += "u|Version=1\nu|Vector.Length=1\nVector[0]=&" + std::to_string(i) + "\nu|=1\nb|=0\n";
        // The play-only flag is the last field before the brace; the 1.0 case adds an empty piece
        // and ends right after the signals.
        sFile += std::string(c.m_szFlag) + "}\n";
        qCInputTestGo oLoaded;
        ASSERT_TRUE(qTestLoadText(sFile, oLoaded)) << sFile;
        EXPECT_TRUE(oLoaded.m_bDrawLabels);
        EXPECT_EQ(oLoaded._Ui_GetDisplayOnPlayOnly(), c.m_bOnPlayOnly);
        // Listed in the order of aszTags, so one index serves for both the signal and its expected
        // tag.
        qCGameCallSignal const* const apSignals[] = {&oLoaded.m_oButton0Signal, &oLoaded.m_oButton1Signal,
                                                     &oLoaded.m_oButton2Signal, &oLoaded.m_oButton3Signal};
        for (unsigned int u = 0; u < 4; ++u)
        {
            ASSERT_EQ(apSignals[u]->GetCallsCount(), 1u) << u;
            EXPECT_STREQ(static_cast<qCRecordingGameCall const*>(apSignals[u]->GetCall(0))->m_sTag.m_sz, aszTags[u]);
        }
    }
}
