// The bridge's game hooks over a play state whose HUDs are built from the
// level writer's screens in the game UI desktop of a qCZ4Game: one table of
// the hooks run with the play state and both its HUDs, with the play state
// before its message-box HUD exists, and with no play state; the walk of a
// sequence into subtitle lines; the video question; the loading screen's
// fade. The HUD callback records what reaches it.
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4FastTravelMenuGs.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qCZ4Hud_testutil.h"

#include "Common/Engine/q2dWindowDesc_testutil.h"
#include "Common/Engine/qGameState.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Ui/qUIWindow.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKSekens.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qCZ4MirrorEntityHost.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4Video.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace
{
// A play state without the game engine: entering builds its HUD and, unless
// told not to, its message-box HUD; nothing else runs.
class qCZ4HooksTestPlayGs : public qCZ4PlayGs
{
    qDECLARE_CLASS(qCZ4HooksTestPlayGs, qCZ4PlayGs, 0x7E57C143u)

public:
    // Only the base state's entering is called. The play state's own OnEnter is skipped on
    // purpose, because it would need the rest of the game running. The HUDs are then built by hand
    // from the game that owns the stack.
    void OnEnter(qSTime const& a_rt) override
    {
        qIGameState::OnEnter(a_rt);
        qCZ4Game& roGame = static_cast<qCZ4Game&>(*GetGame());
        GetHud().Create(roGame);
        // The flag is read while the state is being entered, so it has to be set before the state
        // is pushed, as Enter does. Without the message-box HUD its holder has no window, and Find
        // then answers null for every MSG_ window and for SKIP_INFO.
        if (s_bWithMessageBoxHud)
            GetMessageBoxHud().Create(roGame);
    }
    void OnExit(qSTime const& a_rt) override
    {
        // Both HUDs are destroyed whether or not the message-box HUD was created, so Destroy also
        // runs on one that never was. This happens before the base state's exit, the reverse of
        // the order used on entering.
        GetHud().Destroy();
        GetMessageBoxHud().Destroy();
        qIGameState::OnExit(a_rt);
    }
    void OnChildPushing(qSTime const&) override {}
    void OnChildPoped(qSTime const&) override {}
    void PreUpdate(qSTime const&) override {}
    // Static because the state is created through its class object, which leaves no way to pass it
    // an argument. It therefore outlives each state, and Leave sets it back to true for whatever
    // runs next.
    static inline bool s_bWithMessageBoxHud = true;
};
qIMPLEMENT_CLASS(qCZ4HooksTestPlayGs);

// A video state that only stands on the stack.
class qCZ4HooksTestVideoGs : public qCZ4VideoGs
{
    qDECLARE_CLASS(qCZ4HooksTestVideoGs, qCZ4VideoGs, 0x7E57C144u)

public:
    void OnEnter(qSTime const& a_rt) override { qIGameState::OnEnter(a_rt); }
    void OnExit(qSTime const& a_rt) override { qIGameState::OnExit(a_rt); }
    // Emptied like the play state's updates, so that updating the stack runs none of the real
    // state's code. Only the type of the state matters to the hooks under test.
    void PostUpdate(qSTime const&) override {}
};
qIMPLEMENT_CLASS(qCZ4HooksTestVideoGs);

// A fast-travel menu and a shop menu that only stand on the stack.
class qCZ4HooksTestTravelGs : public qCZ4FastTravelMenuGs
{
    qDECLARE_CLASS(qCZ4HooksTestTravelGs, qCZ4FastTravelMenuGs, 0x7E57F15Bu)

public:
    void OnEnter(qSTime const& a_rt) override { qIGameState::OnEnter(a_rt); }
    void OnExit(qSTime const& a_rt) override { qIGameState::OnExit(a_rt); }
    void PreUpdate(qSTime const&) override {}
};
qIMPLEMENT_CLASS(qCZ4HooksTestTravelGs);

class qCZ4HooksTestShopGs : public qCZ4ShopMenuGs
{
    qDECLARE_CLASS(qCZ4HooksTestShopGs, qCZ4ShopMenuGs, 0x7E57F15Cu)

public:
    void OnEnter(qSTime const& a_rt) override { qIGameState::OnEnter(a_rt); }
    void OnExit(qSTime const& a_rt) override { qIGameState::OnExit(a_rt); }
    void PreUpdate(qSTime const&) override {}
};
qIMPLEMENT_CLASS(qCZ4HooksTestShopGs);

// Stands in for the HUD as the listener of the bridge's notifications. Each call is stored by name
// in the order it came, so a test can check which calls were made and also their sequence.
class qCZ4HooksRecordingCallback : public qIZ4HudCallback
{
public:
    void OnKHidePotion() override { m_vCalls.push_back("OnKHidePotion"); }
    void OnKHideCanonAim() override { m_vCalls.push_back("OnKHideCanonAim"); }
    void OnFailureBonusTip() override { m_vCalls.push_back("OnFailureBonusTip"); }
    void ResetHUD() override { m_vCalls.push_back("ResetHUD"); }
    // Grows until Enter clears it, so what is read after a hook belongs to the current run only.
    std::vector<std::string> m_vCalls;
};

// The message boxes: each box with its label, the skip prompt.
qSWindowDescTestLevel HooksMessageBoxLevel()
{
    // Each label is a child of its box and is named after it, so MSG_TOBB holds MSG_TOBB_TEXT. The
    // tests look at the box for visibility and at the label for the title. SKIP_INFO has no label,
    // as only its visibility is checked.
    return {"InGame/MessageBoxHudUiDesc", [](qCGameLevel& l)
            {
                qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "MessageBoxHudDesc", "MSG_ROOT");
                for (char const* sz : {"MSG_SUBTITLE", "MSG_TOBB", "MSG_INTERACT", "MSG_CASQUE"})
                    WindowDescTestAdd<qC2dLabelDesc>(*WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, sz),
                                                     (std::string(sz) + "_TEXT").c_str());
                WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "SKIP_INFO");
            }};
}

std::vector<qSWindowDescTestLevel> HooksLevels()
{
    // The message-box level is added to the HUD's own levels, because the fixture's base class
    // takes the whole list once, in its constructor.
    std::vector<qSWindowDescTestLevel> v = qZ4HudTest::HudLevels("");
    v.push_back(HooksMessageBoxLevel());
    return v;
}

// The play state's three situations in the table.
enum EZ4HooksPlay : unsigned int { HooksWithBoth, HooksBeforeMessageBoxHud, HooksNoPlayState, HooksPlayCount };

// Wires a game, its scene, the UI desktop and a small game engine structure together, so that the
// bridge finds them as it would in play. A test calls Enter to choose the situation, Set to
// prepare windows, then a hook, then Seen, Title or Calls to read the result, and Leave to empty
// the state stack. Tests that read the spawn point also call ResetProfile first.
class qCZ4BridgeHooksTest : public qCWindowDescTest
{
public:
    qCZ4BridgeHooksTest() : qCWindowDescTest(HooksLevels())
    {
        // The desktop is handed to the base fixture's desktop as a child and is not deleted by
        // this class.
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        m_pGameDesktop->SetSize(640, 360, true);
        // Ids and labels are two tables read with the same index, so both have to keep the order
        // of qSZ4GameUiLayer.
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        m_oGame.m_pGameScene = &m_oScene;
        m_oZ4Scene._SetGame(&m_oGame);
        qCZ4Bridge::SetupGameScene(m_oZ4Scene);

        // The game engine's structure: Venice with module A; the profile
        // holds another zone first, then Venice with its spawn point Dock.
        m_oManager.m_pGameStructure = &m_oStructure;
        // The links are set in both directions, manager to structure and back, then stage to
        // structure and module to stage, because the lookups may start from either end. A spawn
        // point, for instance, is only known to the hooks by its own object.
        m_oStructure.m_pGameManager = &m_oManager;
        m_oPages.SetKGameManager(&m_oManager);
        // The game engine's names carry prefixes which the profile's names lack. STG_Niv_Venice
        // corresponds to Niv_Venice, GameModule__A to A and SpawnPoint_01Dock to Dock. The tests
        // of fast travel and of the loaded structure depend on these pairs matching.
        Name(m_oKStage, "STG_Niv_Venice");
        m_oKStage.m_pStructure = &m_oStructure;
        m_oStructure.m_aStages.Add(&m_oKStage);
        Name(m_oKModule, "GameModule__A");
        m_oKModule.m_pStage = &m_oKStage;
        m_oKStage.m_aModules.Add(&m_oKModule);
        Name(m_oKSpawnPoint, "SpawnPoint_01Dock");
        m_oKSpawnPoint.m_pStage = &m_oKStage;
    }
    ~qCZ4BridgeHooksTest() override
    {
        // The states go first, while the scene and the bridge are still bound, since their exits
        // destroy HUD windows. Only then are the pointers to this fixture's members withdrawn, so
        // that nothing outside keeps an address of a member about to be destroyed. Tests that run
        // without a game rely on this as well.
        Leave();
        m_oPages.SetKGameManager(nullptr);
        qCZ4HudBridge::SetHudCallback(nullptr);
        qCZ4Bridge::UnSetupGameScene();
        m_oZ4Scene._SetGame(nullptr);
        m_oGame.m_pGameScene = nullptr;
    }

    static void Name(IKGameObject& a_ro, char const* a_sz)
    {
        // The length is taken from the whole source string, so a name has to be shorter than
        // c_iMaxName for the stored text and the stored length to agree.
        std::strncpy(a_ro.m_szName, a_sz, IKGameObject::c_iMaxName);
        a_ro.m_i16NameLength = static_cast<int16_t>(std::strlen(a_sz));
    }
    qCZ4Profile& Profile() { return m_oGame.GrabProfile(); }

    // The profile's stages: Louxor with module M off, Venice with module A
    // on and the spawn point Dock shown and unlocked.
    void ResetProfile()
    {
        qCZ4Profile& ro = Profile();
        // The list holds plain pointers, so each stage is destroyed before the list is cleared.
        // The current spawn point is reset along with them, as it could otherwise still point into
        // a stage that is gone.
        for (qCZ4GameStage* p : ro.m_vpGameStages)
            qISerializer::_DestroyObject(p);
        ro.m_vpGameStages.Clear();
        ro.m_pCurrentSpawnPoint = nullptr;
        ro.m_bAllSpawnPointsUnlocked = false;
        ro.StopChallenge();
        // The completed flags are cleared because the achievement cases list every index that is
        // set. One left over from an earlier case would appear in their result.
        for (bool& b : ro.m_oAchievementProgress.m_abCompleted)
            b = false;
        // The order matters: Louxor comes first and Venice second, so Venice is index 1 both below
        // and in Dock. Louxor has no counterpart in the game engine's structure, which lets the
        // post-load case check that such a stage is dropped.
        for (auto const& [szStage, szModule, bOn] : {std::tuple{"Niv_Louxor", "M", false}, std::tuple{"Niv_Venice", "A", true}})
        {
            qCZ4GameStage* const pStage = qZ4NewProfileObject<qCZ4GameStage>();
            pStage->m_sName = szStage;
            qCZ4Module* const pModule = qZ4NewProfileObject<qCZ4Module>();
            pModule->m_sShortName = szModule;
            pModule->m_bState = bOn;
            pStage->m_vpGameModules.AddParam(pModule);
            ro.m_vpGameStages.AddParam(pStage);
        }
        qCZ4ModuleSpawnpoint* const pDock = qZ4NewProfileObject<qCZ4ModuleSpawnpoint>();
        pDock->m_sShortName = "Dock";
        // Both flags start as true, so a case that hides or locks the spawn point shows a change
        // without any preparation. Cases that show or unlock it first turn a flag off with
        // SetDock.
        pDock->m_bState = pDock->m_bIsUnlock = true;
        ro.m_vpGameStages[1]->m_vpSpawnPoints.AddParam(pDock);
        // The game engine's module starts off while the profile's module A is on. The two
        // disagree, so the post-load case can tell that the profile's value was copied over.
        m_oKModule.SetStateBit(false);
    }
    qCZ4ModuleSpawnpoint* Dock() const
    {
        // GrabProfile is not const, hence the cast; nothing is modified here. The length checks
        // matter after the post-load hook, which removes Louxor and leaves Venice at index 0. The
        // profile then has a single stage and the answer is null.
        qCZ4Profile& ro = const_cast<qCZ4BridgeHooksTest*>(this)->Profile();
        return ro.m_vpGameStages.GetLength() > 1 && ro.m_vpGameStages[1]->m_vpSpawnPoints.GetLength()
                   ? ro.m_vpGameStages[1]->m_vpSpawnPoints[0]
                   : nullptr;
    }

    void Enter(EZ4HooksPlay a_ePlay)
    {
        // Cleared before the push, so calls from an earlier run are forgotten. The recorder is
        // installed only after the push, because building the HUD registers the HUD itself and
        // would replace the recorder.
        m_oCallback.m_vCalls.clear();
        if (a_ePlay != HooksNoPlayState)
        {
            // Has to precede the push, as the state reads the flag while it is being entered. Only
            // HooksWithBoth turns it on.
            qCZ4HooksTestPlayGs::s_bWithMessageBoxHud = a_ePlay == HooksWithBoth;
            m_oGame.GrabStack().Push(*qCTRegisterClass<qCZ4HooksTestPlayGs>::MetaClass()->CreateObjectPtrT<qCZ4HooksTestPlayGs>());
        }
        // The HUD registered itself; the recorder stands in for it.
        qCZ4HudBridge::SetHudCallback(&m_oCallback);
    }
    void Leave()
    {
        // The count is checked first because in the situation without a play state nothing was
        // pushed. Leave can therefore be called more than once, as happens when a test calls it
        // and the destructor calls it again.
        if (m_oGame.GrabStack().GetCount())
            m_oGame.GrabStack().PopAll();
        qCZ4HooksTestPlayGs::s_bWithMessageBoxHud = true;
    }

    qCUIWindow* Find(char const* a_sz) const
    {
        // The search asks the bridge for the play state each time instead of keeping a pointer, so
        // it follows every Enter and Leave. The front HUD is searched first, then the back one,
        // then the message boxes, and the first match wins. Holders without a window are passed
        // over.
        qCZ4PlayGs* const pPlay = qCZ4Bridge::GetPlayGameState();
        if (!pPlay)
            return nullptr;
        for (qC2dWindowDescHolder const* p : {&pPlay->GetHud().GetFrontHolder(), &pPlay->GetHud().GetBackHolder(),
                                              &pPlay->GetMessageBoxHud().GetHolder()})
            if (qCUIWindow* const pRoot = p->GetWindow())
                if (qCUIWindow* const pFound = pRoot->FindChildByIdentifierRec(qCTStr<char>(a_sz)))
                    return pFound;
        return nullptr;
    }
    // Shown or hidden at once, fading over half a second from then on.
    void Set(char const* a_sz, bool a_bShown)
    {
        // A missing window is ignored, so one preparation step can serve all three situations of
        // the table.
        if (qCUIWindow* const p = Find(a_sz))
        {
            // The duration is stored for the hook that comes later, while the change made here is
            // immediate. A hook that fades leaves the window part of the way, and one that
            // switches at once does not, which is how Seen tells the two apart.
            p->m_fFadeDuration = 0.5f;
            p->_SetVisible(a_bShown, true);
        }
    }
    // "none" without the window; "shown", "hidden", "fading in" or "fading out".
    std::string Seen(char const* a_sz) const
    {
        qCUIWindow const* const p = Find(a_sz);
        if (!p)
            return "none";
        // Visibility is the target and alpha is where the fade has got to. A window just asked to
        // show is visible with alpha still 0, and counts as fading in even before a frame has run.
        // One just asked to hide is invisible with alpha still full, and counts as fading out.
        bool const bFading = p->m_fAlpha > 0.0f && p->m_fAlpha < p->m_fAlphaWhenVisible;
        if (p->IsVisible())
            return bFading || p->m_fAlpha == 0.0f ? "fading in" : "shown";
        return bFading || p->m_fAlpha != 0.0f ? "fading out" : "hidden";
    }
    std::string Title(char const* a_sz) const
    {
        qCUIWindow const* const p = Find(a_sz);
        // The quotes keep an empty title apart from a missing window: the first reads as two
        // quotes, the second as none. A title without text is shown as empty.
        return p ? "\"" + std::string(p->m_sTitle.m_sz ? p->m_sTitle.m_sz : "") + "\"" : "none";
    }
    std::string Calls() const
    {
        std::string s;
        for (std::string const& r : m_oCallback.m_vCalls)
            s += (s.empty() ? "" : " ") + r;
        return s;
    }
    // A state asked for but never pushed goes as the stack's states go.
    static void DropPendingChild(qIGameState& a_roState)
    {
        // The pending state is destroyed through its own class object, matching the way it was
        // created. The pointer is cleared afterwards, so the next request starts from an empty
        // slot and the state is not destroyed twice.
        if (qIGameState* const p = a_roState.m_pPendingChild)
            p->GetMetaClass()->DestroyObject(p);
        a_roState.m_pPendingChild = nullptr;
    }
    std::string DockFlags() const
    {
        // Reports both flags together, so a case that should change one of them also proves that
        // the other was left alone.
        qCZ4ModuleSpawnpoint const* const p = Dock();
        return p ? std::string(p->m_bState ? "shown" : "hidden") + (p->m_bIsUnlock ? " unlocked" : " locked") : "none";
    }

    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCZ4Game m_oGame;
    qCZ4GameScene m_oZ4Scene;
    // Records calls made to the front-end host. The potion case expects none, so the table empties
    // the record after each Enter.
    qCZ4RecordingFrontEndHost m_oHost;
    qCZ4HooksRecordingCallback m_oCallback;
    CKTestYellowPages m_oPages;
    CDefaultGameManager m_oManager;
    CKDefaultGameStructure m_oStructure;
    CKGameStage m_oKStage;
    CKGameModule m_oKModule;
    CKGameSpawnPoint m_oKSpawnPoint;
};

// A 2D text node named as the game engine's data names it.
class qCZ4HooksText
{
public:
    explicit qCZ4HooksText(char const* a_szName)
    {
        // One byte is left over at the end, and m_oInfo starts zeroed, so the name is terminated
        // even when it has to be cut.
        std::strncpy(m_oInfo.m_szName, a_szName, sizeof m_oInfo.m_szName - 1);
        m_oText.m_pDbgInfo = &m_oInfo;
    }
    // The name is detached before the node's own destructor runs, because the info is a member of
    // this object and not something the node owns.
    ~qCZ4HooksText() { m_oText.m_pDbgInfo = nullptr; }
    SDbgObjectInfo m_oInfo{};
    CText2d m_oText;
};

// A sequence whose start timer is read per block, as the walk reads it.
struct qSZ4HooksTestSekens
{
    struct SBlock
    {
        unsigned int m_uTextId;
        float m_fStart;
        float m_fDuration;
    };
    std::vector<SBlock> m_vBlocks;
    unsigned int m_uCurrent = 0;

    unsigned int BlocksCount() const { return static_cast<unsigned int>(m_vBlocks.size()); }
    unsigned int GetCurrentBlock() const { return m_uCurrent; }
    // A block out of range answers 0xFFFFFFFF, the id that also means no text and gives an empty
    // line.
    unsigned int GetTextId(unsigned int a_u) const { return a_u < m_vBlocks.size() ? m_vBlocks[a_u].m_uTextId : 0xFFFFFFFFu; }
    // The timers are read without a range check, so the walk has to compare the current block with
    // the count first. The case named "ended", whose current block is 0xFFFFFFFF, depends on that.
    float GetStartTimer() const { return m_vBlocks[m_uCurrent].m_fStart; }
    float GetDuration() const { return m_vBlocks[m_uCurrent].m_fDuration; }
    bool ForceNextBlock()
    {
        // On the last block the answer is false and the position stays there, so a finished walk
        // leaves the sequence on its last block and not past it.
        if (m_uCurrent + 1 >= m_vBlocks.size())
            return false;
        ++m_uCurrent;
        return true;
    }
};

// A text box for the game engine's sequences, which step only with their box:
// box 0 of a 2D manager's text-box scene, without a dictionary.
struct qSHooksSekensBox
{
    qSHooksSekensBox()
    {
        m_oManager.m_pTextBoxScene = &m_oScene;
        m_oText.m_u8Kind = IKNode2d::c_u8KindTextBox;
        m_oScene.AddNode(&m_oText);
    }
    ~qSHooksSekensBox()
    {
        // The scene is emptied here, in the destructor's body, while m_oText still exists. The
        // members are destroyed in reverse order of declaration, so the text node would otherwise
        // be gone before the scene that lists it.
        m_oScene.Destroy();
        m_oManager.m_pTextBoxScene = nullptr;
    }
    void Link(CKSekens& a_roSekens)
    {
        // The sequence only borrows the manager, so the box has to stay alive for as long as the
        // sequence is stepped. Id 0 is the one node added to the scene above.
        a_roSekens.m_p2dManager = &m_oManager;
        a_roSekens.m_u32TextBoxId = 0;
    }
    CManager2d m_oManager;
    CScene2d m_oScene;
    CText2d m_oText;
};

// The play state's saving hold: "ready" or "not ready, <n> held"; "no play state".
std::string HooksSaving()
{
    qCZ4PlayGs const* const p = qCZ4Bridge::GetPlayGameState();
    if (!p)
        return "no play state";
    // The count is printed as well as the state, so that holds which add up can be told from a
    // simple switch.
    return p->IsReadyForSave() ? "ready" : "not ready, " + std::to_string(p->GetVideoCount()) + " held";
}

// The play state's message boxes: "allowed", "forbidden"; "no play state".
std::string HooksAllowed()
{
    qCZ4PlayGs* const p = qCZ4Bridge::GetPlayGameState();
    if (!p)
        return "no play state";
    // The message-box HUD is a part of the play state and can be asked even before its windows are
    // built. That is why the table expects the same answer in its first two situations.
    return p->GetMessageBoxHud().IsAllowedToShow() ? "allowed" : "forbidden";
}

std::string HooksLine(qCTStr<char> const& a_rsText, float a_fDuration, float a_fBegin, float a_fEnd)
{
    char sz[160];
    // %g drops trailing zeros, so the expected strings stay short: a duration of 2.0 from 1.0 to
    // 3.0 with no text prints as "" 2 [1, 3]. A text too long for the buffer is cut.
    std::snprintf(sz, sizeof sz, "\"%s\" %g [%g, %g]", a_rsText.m_sz ? a_rsText.m_sz : "", static_cast<double>(a_fDuration),
                  static_cast<double>(a_fBegin), static_cast<double>(a_fEnd));
    return sz;
}
} // namespace

// Every hook with the play state and both its HUDs, with the play state
// before its message-box HUD exists, and with no play state at all.
TEST_F(qCZ4BridgeHooksTest, HooksActOnThePlayStateAndDoNothingWithoutIt)
{
    using tStep = std::function<void(qCZ4BridgeHooksTest&)>;
    using tSeen = std::function<std::string(qCZ4BridgeHooksTest&)>;
    // One row of the table. The preparation runs after Enter and in all three situations, so it
    // has to cope with missing windows. The hook is the call under test, and the last function
    // turns what can be observed into one string.
    struct qSCase
    {
        char const* m_szWhat;
        tStep m_fnPrepare;
        tStep m_fnHook;
        tSeen m_fnSeen;
        char const* m_aszExpected[HooksPlayCount];   // with both HUDs, before the message-box HUD, no play state
    };
    qCZ4MirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    char const* const szDialogue = qEZ4MsgBoxType::c_asStringMsg[qEZ4MsgBoxType::Dialogue];
    auto const Nothing = [](qCZ4BridgeHooksTest&) {};
    // Builds a hook for one kind of event. The kind is captured by value because the returned
    // function outlives this call. Going by the cases below, 1 hides, 2 locks, 3 unlocks, and the
    // others tried, 0 and 7, show. Each changes one flag only: kind 0 on a hidden, locked spawn
    // point gives "shown locked".
    auto const FastTravel = [&roHost](int a_iKind)
    { return [&roHost, a_iKind](qCZ4BridgeHooksTest& t) { roHost.OnFastTravelEvent(&t.m_oKSpawnPoint, a_iKind); }; };
    auto const DockSeen = [](qCZ4BridgeHooksTest& t) { return t.DockFlags(); };
    auto const SetDock = [](bool a_bShown, bool a_bUnlocked)
    {
        // The flags are captured by value for the same reason. The spawn point is used without a
        // null check, which holds because ResetProfile has just built it when a preparation runs.
        return [a_bShown, a_bUnlocked](qCZ4BridgeHooksTest& t)
        {
            t.Dock()->m_bState = a_bShown;
            t.Dock()->m_bIsUnlock = a_bUnlocked;
        };
    };

    // The expected columns follow a pattern. Windows of the HUD proper, such as the fade pictures
    // and the spam input, exist in the first two situations. The MSG_ boxes and SKIP_INFO exist
    // only in the first. Hooks that touch the profile alone give the same answer in all three.
    qSCase const aCases[] = {
        {"player death", [](qCZ4BridgeHooksTest& t) { t.Profile().StartChallenge(); t.Set("SLOW_BLACK_FADE_PICTURE", false); },
         [](qCZ4BridgeHooksTest&) { qCZ4Bridge::OnPlayerDeath(); },
         [](qCZ4BridgeHooksTest& t)
         {
             // Joins three effects of one hook. Without a play state the hook does none of them:
             // no call is recorded, so the string starts with a blank, and the challenge begun in
             // the preparation is still running.
             return t.Calls() + " | " + t.Seen("SLOW_BLACK_FADE_PICTURE") + " | challenge " +
                    (t.Profile().GetChallenge() ? "running" : "stopped");
         },
         {"OnKHideCanonAim OnKHidePotion OnFailureBonusTip | fading in | challenge stopped",
          "OnKHideCanonAim OnKHidePotion OnFailureBonusTip | fading in | challenge stopped", " | none | challenge running"}},
        {"death fade out", [](qCZ4BridgeHooksTest& t) { t.Set("SLOW_BLACK_FADE_PICTURE", true); },
         [](qCZ4BridgeHooksTest&) { qCZ4Bridge::FadeOutPlayerDeath(); },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("SLOW_BLACK_FADE_PICTURE"); }, {"fading out", "fading out", "none"}},
        {"text box shown",
         [](qCZ4BridgeHooksTest& t)
         {
             // Both boxes start hidden, so the result shows which one the dialogue name leads to.
             // MSG_TOBB fades in, while MSG_SUBTITLE has to stay hidden.
             t.Set("MSG_TOBB", false);
             t.Set("MSG_SUBTITLE", false);
         },
         [&](qCZ4BridgeHooksTest&)
         {
             // The node needs nothing but its name, which is what picks the message box. It lives
             // only for the length of the call.
             qCZ4HooksText oText(szDialogue);
             roHost.OnText2dEnable(oText.m_oText);
         },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("MSG_TOBB") + " " + t.Seen("MSG_SUBTITLE"); },
         {"fading in hidden", "none none", "none none"}},
        {"text box hidden", [](qCZ4BridgeHooksTest& t) { t.Set("MSG_TOBB", true); t.Set("MSG_INTERACT", true); },
         [&](qCZ4BridgeHooksTest&)
         {
             // MSG_INTERACT was shown in the preparation as a control: hiding the dialogue's text
             // may only fade out its own box.
             qCZ4HooksText oText(szDialogue);
             roHost.OnText2dDisable(oText.m_oText);
         },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("MSG_TOBB") + " " + t.Seen("MSG_INTERACT"); },
         {"fading out shown", "none none", "none none"}},
        {"text box given text 12", Nothing,
         [&](qCZ4BridgeHooksTest&)
         {
             // No texts are loaded in this test, so looking up any real id gives the placeholder
             // title. Seeing it proves that the id reached the lookup, in contrast to the next
             // case, where 0xFFFFFFFF gives an empty title.
             qCZ4HooksText oText(szDialogue);
             roHost.OnText2dSetTextId(oText.m_oText, 12);
         },
         [](qCZ4BridgeHooksTest& t) { return t.Title("MSG_TOBB_TEXT"); }, {"\"KTexts not loaded\"", "none", "none"}},
        {"text box given no text",
         [](qCZ4BridgeHooksTest& t)
         {
             // The label gets a title first, so an emptied label can be told from one the hook
             // never touched.
             if (qCUIWindow* const p = t.Find("MSG_TOBB_TEXT"))
                 p->SetTitle("before"_qs);
         },
         [&](qCZ4BridgeHooksTest&)
         {
             qCZ4HooksText oText(szDialogue);
             roHost.OnText2dSetTextId(oText.m_oText, 0xFFFFFFFFu);
         },
         [](qCZ4BridgeHooksTest& t) { return t.Title("MSG_TOBB_TEXT"); }, {"\"\"", "none", "none"}},
        {"box of no kind given a text",
         [](qCZ4BridgeHooksTest& t)
         {
             // Three labels are filled beforehand, so a text written to the wrong one would show.
             // An unknown name has to leave all of them as they were.
             for (char const* sz : {"MSG_SUBTITLE_TEXT", "MSG_TOBB_TEXT", "MSG_INTERACT_TEXT"})
                 if (qCUIWindow* const p = t.Find(sz))
                     p->SetTitle("before"_qs);
         },
         [&](qCZ4BridgeHooksTest&)
         {
             qCZ4HooksText oText("Text2d_Unknown");
             roHost.OnText2dSetTextId(oText.m_oText, 12);
         },
         [](qCZ4BridgeHooksTest& t)
         { return t.Title("MSG_SUBTITLE_TEXT") + " " + t.Title("MSG_TOBB_TEXT") + " " + t.Title("MSG_INTERACT_TEXT"); },
         {"\"before\" \"before\" \"before\"", "none none none", "none none none"}},
        {"text variables changed",
         [](qCZ4BridgeHooksTest&)
         {
             // Only the stored template is changed here, not the label. The label can show the new
             // words only if the hook builds its title again from the template.
             if (qCZ4PlayGs* const p = qCZ4Bridge::GetPlayGameState())
                 p->GetMessageBoxHud().m_sInteractTemplate = "Open the gate"_qs;
         },
         [&](qCZ4BridgeHooksTest&) { roHost.OnLocVarValueModified(); },
         [](qCZ4BridgeHooksTest& t) { return t.Title("MSG_INTERACT_TEXT"); }, {"\"Open the gate\"", "none", "none"}},
        {"skip button shown", [](qCZ4BridgeHooksTest& t) { t.Set("SKIP_INFO", false); },
         [](qCZ4BridgeHooksTest&) { qCZ4Bridge::OnShowSkipButton(); },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("SKIP_INFO"); }, {"fading in", "none", "none"}},
        {"skip button hidden", [](qCZ4BridgeHooksTest& t) { t.Set("SKIP_INFO", true); },
         [](qCZ4BridgeHooksTest&) { qCZ4Bridge::OnHideSkipButton(); },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("SKIP_INFO"); }, {"fading out", "none", "none"}},
        // The game engine's sequences and videos, through the host.
        {"host shows the skip button", [](qCZ4BridgeHooksTest& t) { t.Set("SKIP_INFO", false); },
         [&roHost](qCZ4BridgeHooksTest&) { roHost.OnShowSkipButton(); },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("SKIP_INFO"); }, {"fading in", "none", "none"}},
        {"host hides the skip button", [](qCZ4BridgeHooksTest& t) { t.Set("SKIP_INFO", true); },
         [&roHost](qCZ4BridgeHooksTest&) { roHost.OnHideSkipButton(); },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("SKIP_INFO"); }, {"fading out", "none", "none"}},
        {"host holds saving back twice, releases once", Nothing,
         [&roHost](qCZ4BridgeHooksTest&)
         {
             // Two holds and one release leave 2 - 1 = 1 hold, so saving is still not ready. If
             // this were a plain switch, the last call would have made it ready.
             roHost.SetReadyForSave(false);
             roHost.SetReadyForSave(false);
             roHost.SetReadyForSave(true);
         },
         [](qCZ4BridgeHooksTest&) { return HooksSaving(); },
         {"not ready, 1 held", "not ready, 1 held", "no play state"}},
        {"host turns the video background on", [](qCZ4BridgeHooksTest& t) { t.Set("VIDEO_BLACK_BCKGRND_PICTURE", false); },
         [&roHost](qCZ4BridgeHooksTest&) { roHost.ActiveVideoBackgrnd(); },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("VIDEO_BLACK_BCKGRND_PICTURE"); }, {"shown", "shown", "none"}},
        {"host turns the video background off", [](qCZ4BridgeHooksTest& t) { t.Set("VIDEO_BLACK_BCKGRND_PICTURE", true); },
         [&roHost](qCZ4BridgeHooksTest&) { roHost.DeactiveVideoBckgrnd(); },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("VIDEO_BLACK_BCKGRND_PICTURE"); }, {"hidden", "hidden", "none"}},
        {"host keeps the video background while saving is held",
         [&roHost](qCZ4BridgeHooksTest& t)
         {
             // With one hold in place the background has to stay, whereas the case before this one
             // has no hold and sees it hidden at once. The hold is counted by the play state, so
             // it goes when Leave pops that state.
             t.Set("VIDEO_BLACK_BCKGRND_PICTURE", true);
             roHost.SetReadyForSave(false);
         },
         [&roHost](qCZ4BridgeHooksTest&) { roHost.DeactiveVideoBckgrnd(); },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("VIDEO_BLACK_BCKGRND_PICTURE"); }, {"shown", "shown", "none"}},
        {"host forbids message boxes", Nothing, [&roHost](qCZ4BridgeHooksTest&) { roHost.AllowToShow(false); },
         [](qCZ4BridgeHooksTest&) { return HooksAllowed(); }, {"forbidden", "forbidden", "no play state"}},
        {"host forbids twice, allows once",
         [&roHost](qCZ4BridgeHooksTest&)
         {
             // Forbidding is counted too: after two calls, a single permission is not enough to
             // show boxes again.
             roHost.AllowToShow(false);
             roHost.AllowToShow(false);
         },
         [&roHost](qCZ4BridgeHooksTest&) { roHost.AllowToShow(true); },
         [](qCZ4BridgeHooksTest&) { return HooksAllowed(); }, {"forbidden", "forbidden", "no play state"}},
        {"host hides every message box",
         [](qCZ4BridgeHooksTest& t)
         {
             // Both windows were given a fade time of half a second by Set, so the expected
             // "hidden" means that the hook skips the fade.
             t.Set("MSG_TOBB", true);
             t.Set("SKIP_INFO", true);
         },
         [&roHost](qCZ4BridgeHooksTest&) { roHost.HideAll(); },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("MSG_TOBB") + " " + t.Seen("SKIP_INFO"); },
         {"hidden hidden", "none none", "none none"}},
        {"restart",
         [](qCZ4BridgeHooksTest& t)
         {
             // The two counts differ so that the copy is visible: a restart takes the helmets back
             // from 10 to the stored 3. Without a play state the hook leaves the profile alone and
             // 10 remains.
             t.Profile().m_uHelmets = 10;
             t.Profile().m_uRestartHelmets = 3;
         },
         [&](qCZ4BridgeHooksTest&) { roHost.OnRestart(); },
         [](qCZ4BridgeHooksTest& t) { return std::to_string(t.Profile().m_uHelmets) + " helmets"; },
         {"3 helmets", "3 helmets", "10 helmets"}},
        {"spam input shown", [](qCZ4BridgeHooksTest& t) { t.Set("SPAM_INPUT_FRAME", false); },
         [](qCZ4BridgeHooksTest&) { qCZ4Bridge::PlaySpamInputForPotionCombo(); },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("SPAM_INPUT_FRAME"); }, {"fading in", "fading in", "none"}},
        {"spam input hidden", [](qCZ4BridgeHooksTest& t) { t.Set("SPAM_INPUT_FRAME", true); },
         [](qCZ4BridgeHooksTest&) { qCZ4Bridge::StopSpamInputForPotionCombo(); },
         [](qCZ4BridgeHooksTest& t) { return t.Seen("SPAM_INPUT_FRAME"); }, {"fading out", "fading out", "none"}},
        {"end of the game", Nothing, [](qCZ4BridgeHooksTest&) { qCZ4Bridge::LaunchEndGameGs(); },
         [](qCZ4BridgeHooksTest& t) { return std::to_string(t.m_oGame.GrabStack().GetCount()) + " states"; },
         {"1 states", "1 states", "0 states"}},
        {"potions", Nothing,
         [](qCZ4BridgeHooksTest&)
         {
             // The fixture's manager is a plain CDefaultGameManager and supplies no potion, so
             // these calls have nothing to reach. The case that has a potion is tested separately
             // at the end.
             qCZ4Bridge::StopPotionSounds();
             qCZ4Bridge::SetTribalPotionInPause(true);
         },
         [](qCZ4BridgeHooksTest& t)
         {
             return std::string(qCZ4Bridge::IsPlayerUnderPotionEffect() ? "under potion" : "no potion") + " | " +
                    std::to_string(t.m_oHost.m_vCalls.size()) + " host calls";
         },
         {"no potion | 0 host calls", "no potion | 0 host calls", "no potion | 0 host calls"}},
        // The profile's hooks need no play state.
        {"fast travel 1 hides", Nothing, FastTravel(1), DockSeen, {"hidden unlocked", "hidden unlocked", "hidden unlocked"}},
        {"fast travel 2 locks", Nothing, FastTravel(2), DockSeen, {"shown locked", "shown locked", "shown locked"}},
        {"fast travel 3 unlocks", SetDock(true, false), FastTravel(3), DockSeen,
         {"shown unlocked", "shown unlocked", "shown unlocked"}},
        {"fast travel 0 shows", SetDock(false, false), FastTravel(0), DockSeen,
         {"shown locked", "shown locked", "shown locked"}},
        {"fast travel 7 shows", SetDock(false, true), FastTravel(7), DockSeen,
         {"shown unlocked", "shown unlocked", "shown unlocked"}},
        {"fast travel of no spawn point", SetDock(false, true),
         [&roHost](qCZ4BridgeHooksTest& t) { roHost.OnFastTravelEvent(&t.m_oKModule, 0); }, DockSeen,
         {"hidden unlocked", "hidden unlocked", "hidden unlocked"}},
        {"every spawn point unlocked", SetDock(false, false), [](qCZ4BridgeHooksTest&) { qCZ4Bridge::UnlockEverySpawnPoints(); },
         [](qCZ4BridgeHooksTest& t) { return t.DockFlags() + (t.Profile().m_bAllSpawnPointsUnlocked ? " all" : " some"); },
         {"shown unlocked all", "shown unlocked all", "shown unlocked all"}},
        {"ten soldiers stunned", Nothing, [](qCZ4BridgeHooksTest&) { qCZ4Bridge::SetAchievementStun10Soldiers(); },
         [](qCZ4BridgeHooksTest& t)
         {
             // Every completed index is listed, not just the expected one, so a hook that
             // completed a further achievement would fail too.
             std::string s;
             for (unsigned int u = 0; u < qSZ4Achievement::Count; ++u)
                 if (t.Profile().m_oAchievementProgress.m_abCompleted[u])
                     s += std::to_string(u) + " ";
             return s + "completed";
         },
         {"16 completed", "16 completed", "16 completed"}},
        {"ten soldiers stunned, told by the game engine", Nothing,
         [&roHost](qCZ4BridgeHooksTest&) { static_cast<IKMirrorEntityHost&>(roHost).SetAchievementStun10Soldiers(); },
         [](qCZ4BridgeHooksTest& t)
         {
             // The same check with the call made through the game engine's interface type, which
             // is how the engine sees the host.
             std::string s;
             for (unsigned int u = 0; u < qSZ4Achievement::Count; ++u)
                 if (t.Profile().m_oAchievementProgress.m_abCompleted[u])
                     s += std::to_string(u) + " ";
             return s + "completed";
         },
         {"16 completed", "16 completed", "16 completed"}},
        // Venice's module A is on in the profile, off in the structure; the
        // profile's first stage (Louxor, M off) is no stage of the structure.
        {"game structure loaded", Nothing, [&roHost](qCZ4BridgeHooksTest&) { roHost.OnPlateformPostLoad(); },
         [](qCZ4BridgeHooksTest& t)
         {
             // The module's bit was cleared by ResetProfile and can only be on if the hook copied
             // it from the profile. The stage names that follow show that Louxor was removed and
             // Venice kept.
             std::string s = std::string("A ") + (t.m_oKModule.GetStateBit() ? "on" : "off") + " |";
             for (qCZ4GameStage const* p : t.Profile().m_vpGameStages)
                 s += " " + std::string(p->m_sName.m_sz);
             return s;
         },
         {"A on | Niv_Venice", "A on | Niv_Venice", "A on | Niv_Venice"}},
    };
    for (qSCase const& c : aCases)
        for (unsigned int uPlay = 0; uPlay < HooksPlayCount; ++uPlay)
        {
            // Every run starts from a rebuilt profile and a new play state, so no case depends on
            // the one before it. The profile is prepared before the state that may read it is
            // pushed.
            ResetProfile();
            Enter(static_cast<EZ4HooksPlay>(uPlay));
            // Emptied after Enter, so calls caused by entering the play state are not charged to
            // the hook.
            m_oHost.m_vCalls.clear();
            c.m_fnPrepare(*this);
            c.m_fnHook(*this);
            EXPECT_EQ(c.m_fnSeen(*this), c.m_aszExpected[uPlay]) << c.m_szWhat << ", situation " << uPlay;
            // Pops the play state with its windows, holds and permissions before the next
            // situation begins.
            Leave();
        }
}

// The level's unloading empties the play state's message boxes at once and resets the HUD.
TEST_F(qCZ4BridgeHooksTest, LevelUnloadHidesEveryMessageBox)
{
    for (EZ4HooksPlay ePlay : {HooksWithBoth, HooksNoPlayState})
    {
        Enter(ePlay);
        Set("MSG_TOBB", true);
        Set("SKIP_INFO", true);
        // The reset is expected in both situations, because the callback is held by the bridge and
        // not by the play state. This differs from the player's death, which tells the callback
        // nothing when there is no play state.
        qCZ4Bridge::OnLevelUnloaded();
        EXPECT_EQ(Seen("MSG_TOBB") + " " + Seen("SKIP_INFO") + " | " + Calls(),
                  ePlay == HooksWithBoth ? "hidden hidden | ResetHUD" : "none none | ResetHUD");
        Leave();
    }
}

// The loading screen's requests fade the play state's fast black picture in
// at the first start and out at the last stop.
TEST_F(qCZ4BridgeHooksTest, LoadingScreenFadesThePlayStatesBlackPicture)
{
    // The request count belongs to the bridge and survives from test to test. The fades depend on
    // the step from 0 to 1 and back, so a leftover request would make the rest meaningless.
    ASSERT_EQ(qCZ4Bridge::GetLoadingScreenRequestCount(), 0u);
    Enter(HooksWithBoth);
    Set("FAST_BLACK_FADE_PICTURE", false);
    qCZ4Bridge::RequestStartLoadingScreen();
    EXPECT_EQ(Seen("FAST_BLACK_FADE_PICTURE"), "fading in");
    // Twenty frames of 0.05 seconds make one second, twice the fade time given by Set, so the
    // picture is fully shown before the next request.
    Frames(20, 0.05f);
    // The count goes from 1 to 2 and back to 1. The picture must not react, since neither the
    // first start nor the last stop is involved.
    qCZ4Bridge::RequestStartLoadingScreen();
    qCZ4Bridge::RequestStopLoadingScreen();
    EXPECT_EQ(Seen("FAST_BLACK_FADE_PICTURE"), "shown") << "one request still pending";
    qCZ4Bridge::RequestStopLoadingScreen();
    EXPECT_EQ(Seen("FAST_BLACK_FADE_PICTURE"), "fading out");
    Leave();

    // Without a play state the requests count all the same.
    qCZ4Bridge::RequestStartLoadingScreen();
    EXPECT_EQ(qCZ4Bridge::GetLoadingScreenRequestCount(), 1u);
    // Besides being checked, this brings the count back to 0, which the start of this test
    // requires if it is run again.
    qCZ4Bridge::RequestStopLoadingScreen();
    EXPECT_EQ(qCZ4Bridge::GetLoadingScreenRequestCount(), 0u);
}

// A death closes every fast-travel and shop menu on the stack (with what is
// above them) at the next update, and leaves other states.
TEST_F(qCZ4BridgeHooksTest, PlayerDeathClosesTheFastTravelAndShopMenusAtTheNextUpdate)
{
    // The letters spell the stack above the play state, from the bottom up; any other letter gives
    // a video state. For "sv" the shop goes and takes the video above it along, which leaves 1
    // state. For "vt" only the travel menu goes, which leaves the play state and the video, so 2.
    enum EZ4Above : char { Travel = 't', Shop = 's', Video = 'v' };
    struct qSCase
    {
        char const* m_szAbove;      // the states above play, bottom up
        unsigned int m_uLeft;       // states left after the update, play included
    } const aCases[] = {{"t", 1}, {"s", 1}, {"ts", 1}, {"st", 1}, {"sv", 1}, {"v", 2}, {"vt", 2}, {"", 1}};
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szAbove);
        Enter(HooksWithBoth);
        qCGameStateStack& roStack = m_oGame.GrabStack();
        for (char const* p = c.m_szAbove; *p; ++p)
        {
            if (*p == Travel)
                roStack.Push(*qCTRegisterClass<qCZ4HooksTestTravelGs>::MetaClass()->CreateObjectPtrT<qCZ4HooksTestTravelGs>());
            else if (*p == Shop)
                roStack.Push(*qCTRegisterClass<qCZ4HooksTestShopGs>::MetaClass()->CreateObjectPtrT<qCZ4HooksTestShopGs>());
            else
                roStack.Push(*qCTRegisterClass<qCZ4HooksTestVideoGs>::MetaClass()->CreateObjectPtrT<qCZ4HooksTestVideoGs>());
        }
        // The hook may only ask for the menus to be closed. The count is compared right after it,
        // because popping a state inside the hook could remove one that is still running.
        unsigned int const uBefore = roStack.GetCount();
        qCZ4Bridge::OnPlayerDeath();
        EXPECT_EQ(roStack.GetCount(), uBefore) << "nothing pops during the hook";
        qSTime t;
        t.Increment(0.05f);
        // One update has to be enough, even where two menus are stacked as in "ts" and "st".
        roStack.Update(t);
        EXPECT_EQ(roStack.GetCount(), c.m_uLeft);
        Leave();
    }
}

// The video question, through the host as the cinematic service asks it.
TEST_F(qCZ4BridgeHooksTest, VideoIsUnfinishedExactlyWhileAVideoStateIsOnTheStack)
{
    qCZ4MirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    EXPECT_TRUE(roHost.IsTheCurrentVideoFinished()) << "empty stack";
    Enter(HooksWithBoth);
    EXPECT_TRUE(roHost.IsTheCurrentVideoFinished()) << "play state alone";
    // The state pushed is derived from qCZ4VideoGs, and its presence on the stack is all that the
    // answer depends on; no video is opened.
    m_oGame.GrabStack().Push(*qCTRegisterClass<qCZ4HooksTestVideoGs>::MetaClass()->CreateObjectPtrT<qCZ4HooksTestVideoGs>());
    EXPECT_FALSE(roHost.IsTheCurrentVideoFinished());
    // The pop takes effect at once, so the answer changes back without an update in between.
    m_oGame.GrabStack().Pop();
    EXPECT_TRUE(roHost.IsTheCurrentVideoFinished()) << "video state popped";
    Leave();
}

// A sequence's blocks become subtitle lines one after the other.
TEST(qCZ4BridgeHooks, SequenceBlocksBecomeSubtitleLines)
{
    struct qSCase
    {
        char const* m_szWhat;
        qSZ4HooksTestSekens m_oSekens;
        std::vector<std::string> m_vLines;
        float m_fTotal;
    };
    // In "two blocks" the first line starts at its timer, 1, and ends at 1 + 2 = 3. The second
    // waits its own 0.5 from there, so it runs from 3.5 to 6.5, and the total is the end of the
    // last line. The array is not const, as the walk moves each sequence's current block.
    qSCase aCases[] = {
        {"two blocks", {{{5, 1.0f, 2.0f}, {0xFFFFFFFFu, 0.5f, 3.0f}}, 0},
         {"\"KTexts not loaded\" 2 [1, 3]", "\"\" 3 [3.5, 6.5]"}, 6.5f},
        {"from the current block", {{{0xFFFFFFFFu, 1.0f, 2.0f}, {0xFFFFFFFFu, 0.5f, 3.0f}}, 1}, {"\"\" 3 [0.5, 3.5]"}, 3.5f},
        {"ended", {{{0xFFFFFFFFu, 1.0f, 2.0f}}, 0xFFFFFFFFu}, {}, 0.0f},
        {"no blocks", {{}, 0}, {}, 0.0f},
    };
    for (qSCase& c : aCases)
    {
        std::vector<std::string> vLines;
        // The walk hands over the text, the duration, the start and the end, in that order.
        // HooksLine turns them into one string, so a whole case can be compared at once.
        float const fTotal = qCZ4Bridge::_AddSekensLines(
            c.m_oSekens, [&vLines](qCTString<char> const& s, float d, float b, float e) { vLines.push_back(HooksLine(s, d, b, e)); });
        EXPECT_EQ(vLines, c.m_vLines) << c.m_szWhat;
        EXPECT_FLOAT_EQ(fTotal, c.m_fTotal) << c.m_szWhat;
    }

    // The game engine's own sequence: its start timer, each block's duration and text.
    CKSekens::SBlock aBlocks[3] = {{0xFFFFFFFFu, 2.0f, 2.0f, -1}, {0xFFFFFFFFu, 3.0f, 3.0f, -1}, {0xFFFFFFFFu, 1.0f, 1.0f, -1}};
    CKSekens oSekens;
    qSHooksSekensBox oBox;
    oBox.Link(oSekens);
    oSekens.m_pBlocks = aBlocks;
    oSekens.m_u32BlockCount = 3;
    // Starts on the second block, so the first one must not appear in the lines.
    oSekens.m_u32CurrentBlock = 1;
    // This sequence has a single start timer, which is applied before each block. The first line
    // runs from 0.25 to 3.25, the next from 3.25 + 0.25 = 3.5 to 4.5.
    oSekens.m_fStartTimer = 0.25f;
    std::vector<std::string> vLines;
    float const fTotal = qCZ4Bridge::_AddSekensLines(
        oSekens, [&vLines](qCTString<char> const& s, float d, float b, float e) { vLines.push_back(HooksLine(s, d, b, e)); });
    EXPECT_EQ(vLines, (std::vector<std::string>{"\"\" 3 [0.25, 3.25]", "\"\" 1 [3.5, 4.5]"}));
    EXPECT_FLOAT_EQ(fTotal, 4.5f);
    // The walk steps the caller's own sequence and does not set it back. Code that needs the
    // earlier position has to keep it.
    EXPECT_EQ(oSekens.GetCurrentBlock(), 2u) << "walked to the last block";
}

// Without a play state no video plays and no line is made.
TEST_F(qCZ4BridgeHooksTest, PlayVideoWithoutAPlayStateAnswersZero)
{
    CKSekens::SBlock aBlocks[1] = {{0xFFFFFFFFu, 2.0f, 2.0f, -1}};
    CKSekens oSekens;
    oSekens.m_pBlocks = aBlocks;
    oSekens.m_u32BlockCount = 1;
    oSekens.m_u32CurrentBlock = 0;
    // The sequence has no text box linked here, so the call has to answer before it tries to step
    // through the blocks.
    EXPECT_EQ(qCZ4Bridge::PlayVideo("Videos\\INTRO12.vid"_qs, &oSekens), 0.0f);
    EXPECT_EQ(qCZ4Bridge::PlayVideo("Videos\\INTRO12.vid"_qs, nullptr), 0.0f);
    IKMirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    EXPECT_EQ(roHost.PlayVideo("Videos\\INTRO12.vid", &oSekens), 0.0f);
    EXPECT_EQ(roHost.PlayVideo(nullptr, &oSekens), 0.0f);
    // A request that was refused must leave no state behind on the stack either.
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), 0u);
}

// The play state is asked for the video and its state gets the sequence's
// lines; paths from game data that leave no name play nothing and answer 0.
TEST_F(qCZ4BridgeHooksTest, PlayVideoGivesTheVideoStateTheSequencesLines)
{
    struct qSCase
    {
        std::string m_sPath;
        bool m_bPlays;
    };
    // The long path is built as 7 + 287 + 6 = 300 characters. In the paths with raw bytes, the
    // letter after \x80 has to be one that is not a hexadecimal digit, because the escape would
    // otherwise take it in as well.
    qSCase const aCases[] = {
        {"Videos\\Intro\\INTRO12.vid", true},
        {"", false},
        {"a", false},
        {"\\\\\\", false},
        {".vid", false},
        {"Videos\\" + std::string(287, 'x') + "A1.vid", true},   // 300 characters
        {"Videos\\\xC3\xA9\xFF\x80Z1.vid", true},
        {"\xC3\xA9\xFF\x80", false},
    };
    Enter(HooksWithBoth);
    qCZ4PlayGs* const pPlay = qCZ4Bridge::GetPlayGameState();
    ASSERT_NE(pPlay, nullptr);
    for (qSCase const& c : aCases)
    {
        // Blocks and sequence are made anew for each path, since a successful call leaves the
        // current block on the last one. With a timer of 1 the lines run from 1 to 3 and from 4 to
        // 4.5, which gives the total of 4.5.
        CKSekens::SBlock aBlocks[2] = {{0xFFFFFFFFu, 2.0f, 2.0f, -1}, {0xFFFFFFFFu, 0.5f, 0.5f, -1}};
        CKSekens oSekens;
        qSHooksSekensBox oBox;
        oBox.Link(oSekens);
        oSekens.m_pBlocks = aBlocks;
        oSekens.m_u32BlockCount = 2;
        oSekens.m_u32CurrentBlock = 0;
        oSekens.m_fStartTimer = 1.0f;
        float const fTotal = qCZ4Bridge::PlayVideo(qCTStr<char>(c.m_sPath.c_str(), static_cast<unsigned int>(c.m_sPath.size())),
                                                   &oSekens);
        // The video state waits to be pushed over the play state.
        qCZ4VideoGs* const pVideo = dynamic_cast<qCZ4VideoGs*>(pPlay->m_pPendingChild);
        // The pending child is what decides whether a video was accepted. The cast also gives null
        // when nothing is pending, so the refused paths need no separate check.
        EXPECT_EQ(pVideo != nullptr, c.m_bPlays) << c.m_sPath.size() << " characters";
        EXPECT_FLOAT_EQ(fTotal, c.m_bPlays ? 4.5f : 0.0f) << c.m_sPath.size() << " characters";
        std::vector<std::string> vLines;
        if (pVideo)
            for (qCZ4Dialogue const& ro : pVideo->GetDialogLines())
                vLines.push_back(HooksLine(ro.m_sText, ro.m_fDuration, ro.m_fStart, ro.m_fEnd));
        std::vector<std::string> const vExpected =
            c.m_bPlays ? std::vector<std::string>{"\"\" 2 [1, 3]", "\"\" 0.5 [4, 4.5]"} : std::vector<std::string>{};
        EXPECT_EQ(vLines, vExpected) << c.m_sPath.size() << " characters";
        // The stack is never updated in this test, so the waiting state would stay in place and be
        // mistaken for the answer to the next path.
        DropPendingChild(*pPlay);

        // Without a sequence the video still plays, with no line.
        if (c.m_bPlays)
        {
            EXPECT_EQ(qCZ4Bridge::PlayVideo(qCTStr<char>(c.m_sPath.c_str(), static_cast<unsigned int>(c.m_sPath.size())), nullptr), 0.0f);
            // The returned 0 is the same as for a refused path, so only the pending state shows
            // that the video was accepted. This check has to stop the test on failure, as the next
            // line uses the pointer.
            ASSERT_NE(dynamic_cast<qCZ4VideoGs*>(pPlay->m_pPendingChild), nullptr);
            EXPECT_EQ(static_cast<qCZ4VideoGs*>(pPlay->m_pPendingChild)->GetDialogLines().GetLength(), 0u);
            DropPendingChild(*pPlay);
        }
    }
    // The game engine's video bloc asks through the host: the same video and lines.
    {
        CKSekens::SBlock aBlocks[2] = {{0xFFFFFFFFu, 2.0f, 2.0f, -1}, {0xFFFFFFFFu, 0.5f, 0.5f, -1}};
        CKSekens oSekens;
        qSHooksSekensBox oBox;
        oBox.Link(oSekens);
        oSekens.m_pBlocks = aBlocks;
        oSekens.m_u32BlockCount = 2;
        oSekens.m_u32CurrentBlock = 0;
        // The start timer is left as constructed here, and no wait is added before the blocks: 2 +
        // 0.5 = 2.5.
        EXPECT_FLOAT_EQ(qCZ4MirrorEntityHost::Grab().PlayVideo("Videos\\Intro\\INTRO12.vid", &oSekens), 2.5f);
        qCZ4VideoGs* const pVideo = dynamic_cast<qCZ4VideoGs*>(pPlay->m_pPendingChild);
        ASSERT_NE(pVideo, nullptr);
        EXPECT_EQ(pVideo->GetDialogLines().GetLength(), 2u);
        DropPendingChild(*pPlay);
        EXPECT_EQ(qCZ4MirrorEntityHost::Grab().PlayVideo("", nullptr), 0.0f);
        // Checks that the refused request put nothing in the slot which was emptied just before.
        EXPECT_EQ(pPlay->m_pPendingChild, nullptr);
    }
    Leave();
}

// With the bridge's host installed, the game engine's text node and spawn
// point reach the hooks by themselves.
TEST_F(qCZ4BridgeHooksTest, TheGameEnginesTextsAndSpawnPointsReachTheHooks)
{
    // The installed host is shared by the whole program, so the previous one is kept and put back
    // at the end of the test.
    IKMirrorEntityHost* const pPrevious = IKMirrorEntityHost::Get();
    IKMirrorEntityHost::Install(&qCZ4MirrorEntityHost::Grab());
    ResetProfile();
    Enter(HooksWithBoth);
    Set("MSG_TOBB", false);
    {
        qCZ4HooksText oText(qEZ4MsgBoxType::c_asStringMsg[qEZ4MsgBoxType::Dialogue]);
        // Nothing calls the bridge directly from here on: the node and the spawn point have to
        // find the installed host themselves.
        oText.m_oText.Enable();
        EXPECT_EQ(Seen("MSG_TOBB"), "fading in");
        oText.m_oText.SetTextId(12);
        EXPECT_EQ(Title("MSG_TOBB_TEXT"), "\"KTexts not loaded\"");
        // Lets the fade in finish, so the fade out that follows starts from a fully shown box.
        Frames(20, 0.05f);
        oText.m_oText.Disable();
        EXPECT_EQ(Seen("MSG_TOBB"), "fading out");
    }
    m_oKSpawnPoint.MessageProc(eGameMessageSpawnHide, nullptr);
    EXPECT_EQ(DockFlags(), "hidden unlocked");
    // The spawn point is still hidden from the message before, so "hidden locked" also shows that
    // locking leaves the other flag alone.
    m_oKSpawnPoint.MessageProc(eGameMessageSpawnLock, nullptr);
    EXPECT_EQ(DockFlags(), "hidden locked");
    Leave();
    IKMirrorEntityHost::Install(pPrevious);
}

// The game's manager asks the installed host for the difficulty and the
// profile's hearts, health and shield, and hands it its messages by name.
TEST_F(qCZ4BridgeHooksTest, TheGameManagersHostCallsReachTheProfileAndTheListeners)
{
    IKMirrorEntityHost* const pPrevious = IKMirrorEntityHost::Get();
    IKMirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    IKMirrorEntityHost::Install(&roHost);
    // The difficulty comes from the local settings, while the hearts, health and shield come from
    // the profile. All the values differ, so an answer taken from the wrong field would be
    // noticed.
    m_oGame.GrabLocalSettings().m_uDifficulty = 2;
    Profile().m_uLifeContainers = 6;
    Profile().m_uHealth = 19;
    Profile().m_uShield = 7;
    EXPECT_EQ(roHost.GetCurrentDifficultyLvl(), 2u);
    EXPECT_EQ(roHost.GetHeartCount(), 6u);
    EXPECT_EQ(roHost.GetStoredHealth(), 19u);
    EXPECT_EQ(roHost.GetStoredShield(), 7u);
    // The catch's reads: the whip limit, and an enemy launched onto a mechanism.
    Profile().m_uWhipLimit = 5;
    EXPECT_EQ(roHost.GetProfileWhipLimit(), 5u);
    // The progress is read beforehand and compared as an increase, so the test does not depend on
    // what the profile already holds.
    uint32_t const u32Launched = Profile().m_oAchievementProgress.m_auCurrentProgression[26 - 21];
    roHost.IncSoldierLaunched();
    EXPECT_EQ(Profile().m_oAchievementProgress.m_auCurrentProgression[26 - 21], u32Launched + 1);
    struct SHeard
    {
        std::vector<std::string> m_v;
        // Copies the text by its length, so what is kept does not depend on the caller's string
        // after the call.
        void Message(qCTStr<char> const& a_rs) { m_v.push_back(std::string(a_rs.m_sz, a_rs.GetLength())); }
    } oHeard;
    auto& roMessages = qCZ4Bridge::GrabGameManagerMessageCall();
    roMessages.Add(&oHeard, &SHeard::Message);
    roHost.OnGameManagerMessage("KMSG_R5_GM_THE_END");
    roHost.OnGameManagerMessage("!");
    // The listener is a local object and has to be taken off the bridge's list before it goes. It
    // is found again by the same object and method that were added.
    roMessages.Remove(qCTCall1<qCTStr<char> const&>(&oHeard, &SHeard::Message));
    EXPECT_EQ(oHeard.m_v, (std::vector<std::string>{"KMSG_R5_GM_THE_END", "!"}));
    // The end of the game through the host: the profile's spawn points all
    // unlocked; the end-game launch leaves the state stack as it is.
    Profile().m_bAllSpawnPointsUnlocked = false;
    unsigned const uStates = m_oGame.GrabStack().GetCount();
    roHost.UnlockEverySpawnPoints();
    roHost.LaunchEndGameGs();
    EXPECT_TRUE(Profile().m_bAllSpawnPointsUnlocked);
    // No play state was entered in this test, so these two hooks are also shown to work on the
    // profile alone.
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), uStates);
    IKMirrorEntityHost::Install(pPrevious);
}

// The enemies' profile calls: entry n of the 13 technique items answers the
// upgrade, of the 8 upgrade items the skill, each 0 past its array; the hit
// limit is the thrown-hit bonus limit; a beaten enemy counts by its kind.
TEST_F(qCZ4BridgeHooksTest, TheEnemiesProfileCallsReadTheProfilesArraysAndCountBeatenSoldiers)
{
    IKMirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    qCZ4Profile& roProfile = Profile();
    // Both arrays are cleared first, so the four entries set below are the only ones that can
    // answer 1.
    for (bool& b : roProfile.m_abTechnicItems)
        b = false;
    for (bool& b : roProfile.m_abUpgradeItems)
        b = false;
    roProfile.m_abTechnicItems[qSZ4TechniqueItems::Snibbet] = true;        // entry 6
    roProfile.m_abTechnicItems[qSZ4TechniqueItems::MarteauPilon] = true;   // the last, 12
    roProfile.m_abUpgradeItems[qSZ4UpgradeItems::Etourdissement] = true;   // entry 7
    roProfile.m_abUpgradeItems[qSZ4UpgradeItems::Vie1] = true;             // entry 0
    roProfile.m_uHitLimit = 6;
    struct SCase
    {
        unsigned m_uEntry, m_uUpgrade, m_uSkill;
    };
    // The entries sit around the ends of the arrays. Entry 7 is the last upgrade item, so 8 is
    // past that array but still inside the technique items, whose last is 12. Entry 13 is past
    // both, and 0xFFFFFFFF shows that a huge index is not used to read memory.
    SCase const aCases[] = {
        {0, 0, 1}, {6, 1, 0}, {7, 0, 1}, {8, 0, 0}, {12, 1, 0}, {13, 0, 0}, {0xFFFFFFFFu, 0, 0},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_uEntry);
        EXPECT_EQ(roHost.GetProfileUpgrade(c.m_uEntry), c.m_uUpgrade);
        EXPECT_EQ(roHost.GetProfileSkill(c.m_uEntry), c.m_uSkill);
    }
    EXPECT_EQ(roHost.GetProfileThrownHitBonusLimit(), 6u);
    qCZ4AchievementProgress const& roProgress = roProfile.m_oAchievementProgress;
    // The progress array holds only the achievements that count up, so an index into it is the
    // achievement's number less that of the first such one.
    unsigned const uBeaten = qSZ4Achievement::BeatSoldiers - qSZ4Achievement::c_uFirstProgressive;
    unsigned const uKinds = qSZ4Achievement::BeatEachSoldier - qSZ4Achievement::c_uFirstProgressive;
    unsigned const uBeatenBefore = roProgress.m_auCurrentProgression[uBeaten];
    unsigned const uKindsBefore = roProgress.m_auCurrentProgression[uKinds];
    roHost.Achievement_BeatOneSoldier("Enemies/Soldier");
    roHost.Achievement_BeatOneSoldier("Enemies/SOLDIER");  // the same kind
    roHost.Achievement_BeatOneSoldier(nullptr);            // no kind
    // All three calls count as a beaten enemy, the one without a name included. Only one new kind
    // is added, because the two spellings differ in case alone and null names no kind.
    EXPECT_EQ(roProgress.m_auCurrentProgression[uBeaten], uBeatenBefore + 3);
    EXPECT_EQ(roProgress.m_auCurrentProgression[uKinds], uKindsBefore + 1);
}

// Without a game scene the bridge's own answers stand: difficulty 0, and the
// host interface's 4 hearts and nothing stored; the enemies' profile calls
// answer 0 and a beaten enemy goes nowhere.
TEST(qCZ4BridgeHooks, TheGameManagersHostCallsWithoutAGame)
{
    IKMirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    EXPECT_EQ(roHost.GetCurrentDifficultyLvl(), 0u);
    EXPECT_EQ(roHost.GetHeartCount(), 4u);
    EXPECT_EQ(roHost.GetStoredHealth(), 0u);
    EXPECT_EQ(roHost.GetStoredShield(), 0u);
    // The rest of the test is about a missing profile, so it stops here if another test left a
    // game bound to the bridge.
    ASSERT_EQ(qCZ4Bridge::GetZ4Profile(), nullptr);
    // Entries 6 and 7 lie inside the arrays when a profile exists, so the 0 here comes from the
    // missing profile and not from the range check.
    EXPECT_EQ(roHost.GetProfileUpgrade(6), 0u);
    EXPECT_EQ(roHost.GetProfileSkill(7), 0u);
    EXPECT_EQ(roHost.GetProfileThrownHitBonusLimit(), 0u);
    roHost.Achievement_BeatOneSoldier("Enemies/Soldier");
    // The whip limit falls back to 3, unlike the hit limit above, which falls back to 0.
    EXPECT_EQ(roHost.GetProfileWhipLimit(), 3u);
    roHost.IncSoldierLaunched();  // no profile: nothing to count
}

// A level potion that logs what the bridge asks of it.
class qCLoggingPotion : public IKSerializable, public IKR5LevelPotion
{
public:
    unsigned GetClassType() const override { return 4; }
    unsigned GetClassID() const override { return 88; }
    bool ExtActivatePotion() override { return false; }
    // Answers for any potion asked about, so the test switches the effect on and off with the one
    // flag.
    bool IsPotionActive(unsigned) const override { return m_bActive; }
    void PausePotion() override {}
    void ResumePotion() override {}
    void ExtStopPotionSound() override { m_Log.push_back("stop sounds"); }
    void SetGamePaused(bool a_bPaused) override { m_Log.push_back(a_bPaused ? "paused" : "running"); }
    bool m_bActive = false;
    std::vector<std::string> m_Log;
};

TEST(qCZ4BridgeHooks, PotionHooksReachTheGameManagersPotionGroup)
{
    CKTestWorld oWorld;
    // The manager registered globally is replaced by a local one, so the old pointer is kept and
    // restored as the last step.
    IKGameManager* const pSaved = g_pYellowPages->GetKGameManager();
    CKR5GameManager manager;
    g_pYellowPages->SetKGameManager(&manager);
    // A manager without a potion group: false, and nothing to call.
    EXPECT_FALSE(qCZ4Bridge::IsPlayerUnderPotionEffect());
    qCZ4Bridge::StopPotionSounds();
    qCZ4Bridge::SetTribalPotionInPause(true);
    qCLoggingPotion potion;
    manager.m_pLevelPotionGroup = &potion;
    // The group is there but reports no active potion. The hook has to ask it, since having a
    // group does not yet mean being under an effect.
    EXPECT_FALSE(qCZ4Bridge::IsPlayerUnderPotionEffect());
    potion.m_bActive = true;
    EXPECT_TRUE(qCZ4Bridge::IsPlayerUnderPotionEffect());
    qCZ4Bridge::StopPotionSounds();
    qCZ4Bridge::SetTribalPotionInPause(true);
    qCZ4Bridge::SetTribalPotionInPause(false);
    // Only the calls made after the group was attached are logged, in their order. The questions
    // about an active potion leave no entry.
    EXPECT_EQ(potion.m_Log, (std::vector<std::string>{"stop sounds", "paused", "running"}));
    // The manager is declared before the potion and therefore outlives it, so the pointer is
    // withdrawn while the potion still exists.
    manager.m_pLevelPotionGroup = nullptr;
    g_pYellowPages->SetKGameManager(pSaved);
}
