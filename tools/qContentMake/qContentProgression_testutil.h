// Test kit of the progression menu on the generated tree: the game with its
// desktop layers, scene and menu keys; ten zone settings and a figurine
// list made by the test and registered as their levels would; a profile
// with a stage per zone; frames fed to the key states and key actions as
// the engine's input step would. The drawing is the including test's.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderVariant.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUi_testutil.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "bridge/qCZ4ShopMenuGs.h"

// The UI kit as a part, holding the game's desktop with its layers.
struct qSProgressionKit : qCUiTest
{
    // Layers go in before the two SetSize calls, so the sizes are applied to the complete tree.
    // The kit has no delete for the game desktop: it is handed to m_pDesktop as a child, and
    // m_pGameDesktop stays as a plain pointer for access.
    explicit qSProgressionKit(int a_iWidth, int a_iHeight)
    {
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_pDesktop->SetSize(a_iWidth, a_iHeight, true);
        m_pGameDesktop->SetSize(a_iWidth, a_iHeight, true);
    }
    // The kit is created as an ordinary object and not run by gtest, so this empty body only makes
    // the class concrete.
    void TestBody() override {}
    qCGameUiDesktop* m_pGameDesktop = nullptr;
};

// Construct it, check m_bTree, fill it with Register, AddZone and SetFigurine, then Open the menu
// and drive it with Frame or Strike. Register hands over pointers to descriptors this object owns,
// so zones may still be filled after it, as long as that happens before Open. Much of what it
// touches is global (key states, archive and library managers, menu colours), so two worlds must
// not live at once.
class qCProgressionWorld
{
public:
    // Modules a zone's profile stage holds: challenge rows (each three grades, done flags),
    // postcards (owned flags) and helmets (done flags).
    struct qSZone
    {
        // Each inner row needs at least three values, since AddZone reads grades 0 to 2 without
        // checking the size.
        std::vector<std::vector<bool>> m_vChallenges;
        std::vector<bool> m_vPostCards;
        std::vector<bool> m_vHelmets;
    };

    qCProgressionWorld(int a_iWidth = 640, int a_iHeight = 360)
    {
        // Key states are global: without this reset a key left down by an earlier test would still
        // count as held.
        for (qCInputKeyState& ro : g_aInputKeyStates)
            ro = qCInputKeyState();
        qCTString<char> const sRoot(Q_RESOURCE_ROOT);
        g_oArchiveManager.Init(sRoot);
        // The result is only stored, and the setup goes on even when the scan fails, so a test has
        // to assert m_bTree before it relies on any resource.
        m_bTree = g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini"));
        g_oLibraryManager.Init(&g_oArchiveManager);
        // The kind outlives this object, as the destructor does not remove it; the check keeps a
        // second world in the same process from adding it again.
        if (!qLocal::IsKindExisting("GAM"_qs))
            qLocal::AddKind("GAM"_qs, qSLanguage::EN);
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, qSLanguage::EN);
        m_pKit = std::make_unique<qSProgressionKit>(a_iWidth, a_iHeight);
        m_pScene = std::make_unique<qCGameScene>();
        m_pGame = std::make_unique<qCZ4Game>();
        m_pGame->m_pGameDesktop = m_pKit->m_pGameDesktop;
        m_pGame->m_pGameScene = m_pScene.get();
        m_pGame->AddMenuKeyActions();
        for (unsigned int z = 0; z < qSZ4GameStages::Count; ++z)
        {
            m_apZones[z] = std::make_unique<qCZ4GameZoneSettingGo>();
            m_apZones[z]->m_uZoneId = z;
        }
        m_pFigurines = std::make_unique<qCZ4FigurineItemDescListGo>();
        // The menu colours as the game sets them at start.
        m_acColours[0] = c_cZ4Menu_Disabled, m_acColours[1] = c_cZ4Menu_PostCard_NotOwned,
        m_acColours[2] = c_cZ4Menu_Figurine_NotOwned;
        // This overwrites the global menu colours, so the three saved above must be read first;
        // the destructor writes them back.
        _qZ4InitColorsForPs4(true);
    }
    ~qCProgressionWorld()
    {
        // States are popped first, while the scene, desktop, registries and descriptors that an
        // open menu may use still exist.
        m_pGame->GrabStack().PopAll();
        m_pGame->RemoveMenuKeyActions();
        m_pGame->m_pGameScene = nullptr;
        // Runs even when the test never called Register.
        Unregister();
        for (unsigned int u : m_vuFigurinesSet)
        {
            qCZ4FigurineItemDesc& ro = m_pFigurines->GrabItemDesc(u);
            ro.m_lsTitle.OnGameUnregister();
            // Assigning an empty reference lets go of the model here, ahead of the geometry flush
            // further down.
            ro.m_oOwnedMesh.m_rrGeometry = qCTResourceRef<qCGeometry>();
            ro.m_oNotOwnedMesh.m_rrGeometry = qCTResourceRef<qCGeometry>();
        }
        // The game goes before the scene and the kit because it was given plain pointers into
        // both.
        m_pGame.reset();
        m_pScene.reset();
        m_pKit.reset();
        m_pFigurines.reset();
        for (auto& rp : m_apZones)
            rp.reset();
        // What the viewers and the screens released, freed while the render module is still there.
        g_oShaderVariantLibrary.FlushPendingResources();
        g_oShaderLibrary.FlushPendingResources();
        g_oMaterialLibrary.FlushPendingResources();
        g_oRenderTargetLibrary.FlushPendingResources();
        qCGeometry::FlushPendingLibraries();
        // Reverse of the constructor: the library manager was initialised with a pointer to the
        // archive manager, so it shuts down first.
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        for (qCInputKeyState& ro : g_aInputKeyStates)
            ro = qCInputKeyState();
        c_cZ4Menu_Disabled = m_acColours[0], c_cZ4Menu_PostCard_NotOwned = m_acColours[1],
        c_cZ4Menu_Figurine_NotOwned = m_acColours[2];
    }

    // Every zone's settings and the figurine list, in the menu's registry
    // and the shop's table (the figurine titles come from the shop's).
    void Register()
    {
        for (unsigned int z = 0; z < qSZ4GameStages::Count; ++z)
            qCZ4ProgressionMenuGs::RegisterGameZoneSettingsGo(m_apZones[z].get(), z);
        qCZ4ProgressionMenuGs::RegisterFigurineDescListGo(m_pFigurines.get());
        qCZ4ShopMenuGs::RegisterItemDescListGo(*m_pFigurines);
    }
    void Unregister()
    {
        for (unsigned int z = 0; z < qSZ4GameStages::Count; ++z)
            qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(m_apZones[z].get(), z);
        qCZ4ProgressionMenuGs::UnregisterFigurineDescListGo(m_pFigurines.get());
        qCZ4ShopMenuGs::UnregisterItemDescListGo(*m_pFigurines, qSZ4CategoryItems::Figurine);
    }

    // Zone z's descriptors and the profile's stage of that zone, named alike.
    void AddZone(unsigned int a_uZone, qSZone const& a_ro)
    {
        // A call appends and never replaces: a second one for the same zone adds more descriptors
        // and another stage to the profile.
        qCZ4GameZoneSettingGo& roZone = *m_apZones[a_uZone];
        qCZ4Profile& roProfile = m_pGame->GrabProfile();
        qCZ4GameStage* const pStage = qZ4NewProfileObject<qCZ4GameStage>();
        pStage->m_sName = qSZ4GameStages::GetGameStageShortName(a_uZone);
        roProfile.m_vpGameStages.AddParam(pStage);
        std::string const sZone = std::to_string(a_uZone);
        for (size_t c = 0; c < a_ro.m_vChallenges.size(); ++c)
        {
            roZone._AddChalenge();
            qCZ4ChalengeDesc& roDesc = *roZone.m_vpChalenges[roZone.m_vpChalenges.GetLength() - 1];
            qCZ4GameStage::SChallengeRow oRow;
            for (unsigned int g = 0; g < 3; ++g)
            {
                std::string const sName = "Z" + sZone + "Challenge" + std::to_string(c) + "Grade" + std::to_string(g);
                // The same string goes into the descriptor and the module, which is what ties the
                // two together. Zone 0, challenge 1, grade 2 gives "Z0Challenge1Grade2" in both.
                roDesc.m_asModuleShortNames[g] = qCTString<char>(sName.c_str());
                oRow.m_apModules[g] = Module(pStage->m_vpGameModules, sName, a_ro.m_vChallenges[c][g]);
            }
            pStage->m_vChallengeRows.AddParam(oRow);
        }
        for (size_t p = 0; p < a_ro.m_vPostCards.size(); ++p)
        {
            std::string const sName = "Z" + sZone + "Card" + std::to_string(p);
            roZone._AddPostCard();
            roZone.m_vpPostCards[roZone.m_vpPostCards.GetLength() - 1]->m_sModuleShortName = qCTString<char>(sName.c_str());
            // The module's state stays false here; whether the card is owned is kept in the
            // profile's own list, filled on the next line.
            pStage->m_vpPostCards.AddParam(Module(pStage->m_vpGameModules, sName, false));
            // This list runs across all zones in the order of the AddZone calls. With two cards in
            // zone 0 and then one in zone 2, the last has index 2, so zones should be added in
            // ascending order to match the menu's grid.
            roProfile.m_vbPostCards.AddParam(a_ro.m_vPostCards[p]);
        }
        for (size_t h = 0; h < a_ro.m_vHelmets.size(); ++h)
        {
            std::string const sName = "Z" + sZone + "Helmet" + std::to_string(h);
            roZone._AddDiamondHelmet();
            roZone.m_vpDiamondHelmets[roZone.m_vpDiamondHelmets.GetLength() - 1]->m_sDiamondHelmetShortName =
                qCTString<char>(sName.c_str());
            // Helmets go into a list of their own, apart from the stage's game modules that hold
            // grades and postcards.
            Module(pStage->m_vpDiamondHelmets, sName, a_ro.m_vHelmets[h]);
        }
    }

    // Figurine i shows that model of the tree's "KModels" (owned or not), titled from the shop's texts.
    void SetFigurine(unsigned int a_uIndex, char const* a_szOwnedModel, char const* a_szNotOwnedModel)
    {
        // A null model name leaves that mesh reference as it was.
        qCZ4FigurineItemDesc& ro = m_pFigurines->GrabItemDesc(a_uIndex);
        if (a_szOwnedModel)
            ro.m_oOwnedMesh.m_rrGeometry = qCTResourceRef<qCGeometry>("KModels"_qs, qCTStr<char>(a_szOwnedModel));
        if (a_szNotOwnedModel)
            ro.m_oNotOwnedMesh.m_rrGeometry = qCTResourceRef<qCGeometry>("KModels"_qs, qCTStr<char>(a_szNotOwnedModel));
        char szId[32];
        // Two digits with a leading zero: index 5 gives "Shop_Figurine_05".
        std::snprintf(szId, sizeof szId, "Shop_Figurine_%02u", a_uIndex);
        ro.m_lsTitle.Set(qCTResourceRef<qCLocalText>("Texts"_qs, "Shop~GAM.xls"_qs), qCTStr<char>(szId));
        ro.m_lsTitle.OnGameRegister(qCRscRequest::Default);
        // Remembered so that the destructor can unregister the title and drop both models.
        m_vuFigurinesSet.push_back(a_uIndex);
    }

    // An index of -1 means nothing to select. Both choices are set before the push because the
    // menu picks its first tab from them on entry, then resets them to -1. One frame is run before
    // returning, which counts in any timing. Use the reference only while the menu is on the
    // stack.
    qCZ4ProgressionMenuGs& Open(int a_iFigurine = -1, int a_iPostCard = -1)
    {
        qCZ4ProgressionMenuGs* const p =
            qCTRegisterClass<qCZ4ProgressionMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4ProgressionMenuGs>();
        p->SetFigurineToSelect(a_iFigurine);
        p->SetPostCardToSelect(a_iPostCard);
        m_pGame->GrabStack().Push(*p);
        Frame();
        return *p;
    }

    // One frame: the keys held now, the key actions, the stack, the UI.
    void Frame(std::vector<uint32_t> const& a_vuHeld = {}, float a_fDt = 0.0625f)
    {
        // The default step of 1/16 s is exact in binary, so sums of frames do not drift: 25 frames
        // make 1.5625 s.
        m_tFrame.Increment(a_fDt);
        // Every key from 1 up is updated, held or not, so that one missing from the list is seen
        // as released. Key states come before key actions, and those before the stack, so a press
        // reaches the menu within the same frame.
        for (uint32_t k = 1; k < qSInputKey::KEY_Count; ++k)
        {
            bool bDown = false;
            for (uint32_t h : a_vuHeld)
                bDown = bDown || h == k;
            g_aInputKeyStates[k].Update(m_tFrame, bDown);
        }
        for (qCInputKeyAction* p = qCInputModule::GetKeyActions().GetFirst(); !qCInputModule::GetKeyActions().IsEnd(p);
             p = p->GetNext())
            p->Update(m_tFrame);
        m_pGame->GrabStack().Update(m_tFrame);
        m_pKit->Run(qSUiFrame(a_fDt));
    }
    void Strike(uint32_t a_uKey)
    {
        // One frame with the key down and one with it up, so that the next strike of the same key
        // is a new press. Time moves on by 0.125 s.
        Frame({a_uKey});
        Frame();
    }

    static qCZ4Module* Module(qCTVector<qCZ4Module*>& a_rvp, std::string const& a_sName, bool a_bState)
    {
        // The returned pointer is the one just added to the list; a challenge row keeps it as a
        // second reference to the same module.
        qCZ4Module* const p = qZ4NewProfileObject<qCZ4Module>();
        p->m_sShortName = qCTString<char>(a_sName.c_str());
        p->m_bState = a_bState;
        // Every module made here counts for progress, so a test's expected percentage has to
        // include them.
        p->m_bCountForProgress = true;
        a_rvp.AddParam(p);
        return p;
    }

    bool m_bTree = false;
    std::unique_ptr<qSProgressionKit> m_pKit;
    std::unique_ptr<qCGameScene> m_pScene;
    std::unique_ptr<qCZ4Game> m_pGame;
    std::unique_ptr<qCZ4GameZoneSettingGo> m_apZones[qSZ4GameStages::Count];
    std::unique_ptr<qCZ4FigurineItemDescListGo> m_pFigurines;
    std::vector<unsigned int> m_vuFigurinesSet;
    // In order: disabled, postcard not owned, figurine not owned.
    qCColor m_acColours[3];
    qSTime m_tFrame;
};
