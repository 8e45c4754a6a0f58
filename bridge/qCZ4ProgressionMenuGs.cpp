// The progression menu: its numbers (totals, percentage, challenge ranks,
// grid places), the three tabs built from the screens of "Ui", the zone
// entries and the two mesh viewers the figurine and postcard grids drive.
#include "bridge/qCZ4GameZoneSettingGo.h"

#include <algorithm>

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIEvents.h"
#include "Common/Ui/qUIPicture.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qZ4MenuWidgets.h"

// Walks the stages in the profile's list and adds up modules, postcards and helmets, each as a
// done count and a full count. A stage pointer is dereferenced without a test, so the list must
// hold no null stage; null modules and helmets are skipped. The result feeds ComputePercentage and
// the three general labels.
qCZ4ProgressionMenuGs::qSTotals qCZ4ProgressionMenuGs::ComputeTotals(qCZ4Profile const& a_roProfile)
{
    qSTotals o;
    for (unsigned int s = 0; s < a_roProfile.m_vpGameStages.GetLength(); ++s)
    {
        qCZ4GameStage const& roStage = *a_roProfile.m_vpGameStages[s];
        // Modules that are not flagged for progress stay out of both counts, so they can neither
        // raise nor lower the percentage.
        for (qCZ4Module const* p : roStage.m_vpGameModules)
            if (p && p->m_bCountForProgress)
            {
                ++o.m_uModules;
                o.m_uModulesDone += p->m_bState ? 1u : 0u;
            }
        // The owned flags are read by the stage's place in the list.
        for (unsigned int j = 0; j < roStage.m_vpPostCards.GetLength(); ++j)
        {
            // Each slot counts, even one whose module pointer is null, because the pointer is not
            // looked at here: only the pair of stage index and slot index matters.
            ++o.m_uPostCards;
            o.m_uPostCardsOwned += a_roProfile.IsPostcardItemOwned(s, j) ? 1u : 0u;
        }
        for (qCZ4Module const* p : roStage.m_vpDiamondHelmets)
            if (p)
            {
                ++o.m_uHelmets;
                o.m_uHelmetsDone += p->m_bState ? 1u : 0u;
            }
    }
    return o;
}

// Weighs modules at 50 points, postcards and helmets at 25 each. With 1 of 2 modules, 1 of 4
// postcards and 3 of 4 helmets the sum is 25 + 6.25 + 18.75 = 50.
unsigned int qCZ4ProgressionMenuGs::ComputePercentage(qSTotals const& a_ro)
{
    // One empty category makes the whole result 0, which also keeps the divisions below from
    // dividing by zero.
    if (!a_ro.m_uModules || !a_ro.m_uPostCards || !a_ro.m_uHelmets)
        return 0;
    float const fHelmets = float(a_ro.m_uHelmetsDone) / float(a_ro.m_uHelmets) * 25.0f;
    float const fModules = float(a_ro.m_uModulesDone) / float(a_ro.m_uModules) * 50.0f;
    float const fPostCards = float(a_ro.m_uPostCardsOwned) / float(a_ro.m_uPostCards) * 25.0f;
    // The cast drops the fraction, so 99.9 gives 99 and a category that is not complete is not
    // rounded up.
    return static_cast<unsigned int>(fHelmets + (fModules + fPostCards));
}

// Looks from the highest grade down and returns the first completed one as a one-based rank, with
// 0 for none. A completed high grade counts even when a lower one is not done. If only grade index
// 0 is done, the result is 1.
unsigned int qCZ4ProgressionMenuGs::ComputeChalengeRank(qCZ4Profile const& a_roProfile, qCZ4ChalengeDesc const& a_roDesc)
{
    // The index is unsigned, so it is tested before it is decremented; a condition such as g >= 0
    // would never end the loop.
    for (unsigned int g = qCZ4ChalengeDesc::c_uGrades; g-- > 0;)
    {
        qCZ4Module const* const p = a_roProfile.FindChallengeModule(a_roDesc.m_asModuleShortNames[g], g);
        if (p && p->m_bState)
            return g + 1;
    }
    return 0;
}

// Returns null when no figurine list is registered or the index is out of range. The pointer leads
// into the registered list, so the caller must not free it.
qCZ4FigurineItemDesc const* qCZ4ProgressionMenuGs::GetFigurineDesc(unsigned int a_uIndex)
{
    if (!g_pFigurineDescListGo || a_uIndex >= qSZ4FigurineItems::Count)
        return nullptr;
    return &g_pFigurineDescListGo->GetItemDesc(a_uIndex);
}

qCBasicAnimaticMeshSettings const* qCZ4ProgressionMenuGs::GetFigurineMesh(qCZ4Profile const& a_roProfile, unsigned int a_uIndex)
{
    qCZ4FigurineItemDesc const* const pDesc = GetFigurineDesc(a_uIndex);
    // This test also guards the array read below: a non-null descriptor proves that the index is
    // within the figurine count.
    if (!pDesc)
        return nullptr;
    return a_roProfile.m_abFigurineItems[a_uIndex] ? &pDesc->m_oOwnedMesh : &pDesc->m_oNotOwnedMesh;
}

// Takes the wished figurine only if it is in range and owned, otherwise index 0, whether or not
// that one is owned. A wish of -1 therefore gives 0.
unsigned int qCZ4ProgressionMenuGs::ChooseFirstFigurine(qCZ4Profile const& a_roProfile, int a_iToSelect)
{
    // The sign is tested before the cast, and the range before the array read; the order of the
    // three conditions matters.
    if (a_iToSelect >= 0 && unsigned(a_iToSelect) < qSZ4FigurineItems::Count && a_roProfile.m_abFigurineItems[a_iToSelect])
        return unsigned(a_iToSelect);
    return 0;
}

// Fills the list in zone order, then in each zone's own postcard order, which fixes the order of
// the cells in the postcard grid. Zones without settings and postcards the profile cannot find by
// module name are left out. The descriptors stay owned by the zone settings.
void qCZ4ProgressionMenuGs::CollectPostCardGrid(qCZ4Profile const& a_roProfile, qCTVector<qCZ4PostCardDesc const*>& a_rvpOut)
{
    // The caller's vector may be reused, so old entries go first.
    a_rvpOut.Clear();
    for (unsigned int z = 0; z < qSZ4GameStages::Count; ++z)
        if (qCZ4GameZoneSettingGo const* const pZone = GetGameZoneSettingsGo(z))
            for (qCZ4PostCardDesc const* pDesc : pZone->m_vpPostCards)
                if (pDesc && a_roProfile.FindPostCard(pDesc->m_sModuleShortName))
                    a_rvpOut.AddParam(pDesc);
}

// ------------------------------------------------------------------- screens

qCResourceRef const c_rrProgressionMenuUiDescLevel("Ui"_qs, "Menus/ProgressionMenuUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrProgressionMenuElementUiDescLevel("Ui"_qs, "Menus/ProgressionMenuElementUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrProgressionMenuChalengeElementUiDescLevel("Ui"_qs, "Menus/ProgressionMenuChalengeElementUiDesc.level.ot"_qs,
                                                                  nullptr);
qCResourceRef const c_rrProgressionMenuPostCardElementUiDescLevel("Ui"_qs, "Menus/ProgressionMenuPostCardElementUiDesc.level.ot"_qs,
                                                                  nullptr);
qCResourceRef const c_rrProgressionMenuDiamondHelmetElementUiDescLevel(
    "Ui"_qs, "Menus/ProgressionMenuDiamondHelmetElementUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrProgressionMenuFigurineButtonElementUiDescLevel(
    "Ui"_qs, "Menus/ProgressionMenuFigurineButtonElementUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrProgressionMenuPostCardButtonElementUiDescLevel(
    "Ui"_qs, "Menus/ProgressionMenuPostCardButtonElementUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrFigurineLevel("Ui"_qs, "Scenes/FigurineScene.level.ot"_qs, nullptr);
qCResourceRef const c_rrPostcardLevel("Ui"_qs, "Scenes/PostcardScene.level.ot"_qs, nullptr);
// Passed along with the figurine meshes only; the pedestal and the postcards are added with an
// empty shader reference.
qCResourceRef const c_rrFigurineShader("shaders"_qs, "Z4_DiffuseNS_Figurine.px.ot"_qs, nullptr);

namespace
{
// Frames and buttons are paired by index, and that index is also used as an ETab value, so both
// tables must keep the order of the enum.
char const* const c_aszZ4ProgressTabFrames[qCZ4ProgressionMenuGs::TabCount] = {"PROGRESSION_FRAME", "FIGURINES_FRAME",
                                                                               "POSTCARDS_FRAME"};
char const* const c_aszZ4ProgressTabButtons[qCZ4ProgressionMenuGs::TabCount] = {"PROGRESSION_BUTTON", "FIGURINES_BUTTON",
                                                                                "POSTCARDS_BUTTON"};

qCUIWindow* Z4ProgressFindWindow(qCUIWindow* a_pWindow, qCTStr<char> const& a_rsId)
{
    return a_pWindow ? a_pWindow->FindChildByIdentifierRec(a_rsId) : nullptr;
}

void Z4ProgressSetText(qCUILabel* a_pLabel, qCTStr<char> const& a_rs)
{
    if (a_pLabel)
        a_pLabel->SetTitle(a_rs);
}

// Writes the pair as done/all, for example 3 and 10 as "3/10"; a missing label is ignored.
void Z4ProgressSetCount(qCUILabel* a_pLabel, unsigned int a_uDone, unsigned int a_uAll)
{
    if (!a_pLabel)
        return;
    qCTString<char> s;
    qStringBlindFormat(s, "{0}/{1}", a_uDone, a_uAll);
    a_pLabel->SetTitle(s);
}

// A child screen built into the parent's area; null (and nothing left behind) when it cannot be.
qCConsolesUiHolder* Z4ProgressBuildChild(qCGameScene& a_roScene, qCResourceRef const& a_roLevel, qCUIWindow& a_roParent)
{
    // On success the caller owns the holder. The callers put it in a list that
    // Z4ProgressDestroyHolders later frees.
    qCConsolesUiHolder* const p = new qCConsolesUiHolder;
    if (!p->CreateGameUiFromLevel(a_roScene, a_roLevel, a_roParent,
                                  qCIntRect(0, 0, a_roParent.GetWidth(), a_roParent.GetHeight())))
    {
        delete p;
        return nullptr;
    }
    return p;
}

// Closes each screen before deleting its holder, then empties the list so that a second call finds
// nothing to free. Entries are not tested for null, so only holders that were really built may be
// added.
template <class T>
void Z4ProgressDestroyHolders(qCTVector<T*>& a_rvp)
{
    for (T* p : a_rvp)
    {
        p->DestroyGameUi();
        delete p;
    }
    a_rvp.Clear();
}

qCUIGameButton* Z4ProgressEventButton(qCUIEvent const& a_roEvent)
{
    qCUIWindow* const p = a_roEvent.m_pWindow;
    // The class is checked first because the static_cast below does no check of its own. Callers
    // get null for an event without a window or from another kind of window.
    if (!p || !p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIGameButton>::MetaClass()))
        return nullptr;
    return static_cast<qCUIGameButton*>(p);
}
} // namespace

// ---- One challenge

void qCZ4ProgressionMenuChalengeElementGameUi::GameUiCreated(qCUIWindow& a_roWindow)
{
    qCConsolesUiHolder::GameUiCreated(a_roWindow);
    // The bound is inclusive: the frames run from RANK_0_FRAME, for no completed grade, up to the
    // top rank, so the array needs c_uRanks + 1 places.
    for (unsigned int u = 0; u <= c_uRanks; ++u)
        m_apRankFrames[u] = a_roWindow.FindChildByIdentifierRec(qZ4MenuNumbered("RANK_{0}_FRAME", u));
    m_pTitleLabel = a_roWindow.FindChildByIdentifierRecT<qCUILabel>("TITLE_LABEL"_qs);
}

// Forgets the window pointers before the base class does its part, the reverse of the order in
// GameUiCreated.
void qCZ4ProgressionMenuChalengeElementGameUi::GameUiDestroying()
{
    for (qCUIWindow*& rp : m_apRankFrames)
        rp = nullptr;
    m_pTitleLabel = nullptr;
    qCConsolesUiHolder::GameUiDestroying();
}

void qCZ4ProgressionMenuChalengeElementGameUi::SetupChalengeFrom(qCZ4Profile const& a_roProfile, qCZ4ChalengeDesc const& a_roDesc)
{
    // The rank is used directly as a frame index. Rank 2 shows RANK_2_FRAME and hides the others,
    // so at most one frame is visible.
    m_uRank = qCZ4ProgressionMenuGs::ComputeChalengeRank(a_roProfile, a_roDesc);
    for (unsigned int u = 0; u <= c_uRanks; ++u)
        qZ4MenuShow(m_apRankFrames[u], u == m_uRank);
    Z4ProgressSetText(m_pTitleLabel, a_roDesc.m_lsTitle.GetSentenceIfSet());
}

// ---- One zone

qCZ4ProgressionMenuElementGameUi::~qCZ4ProgressionMenuElementGameUi()
{
    // The child holders are allocated with new, so they are also freed here; after
    // GameUiDestroying the lists are already empty and this does nothing.
    _DestroyChildren();
}

void qCZ4ProgressionMenuElementGameUi::GameUiCreated(qCUIWindow& a_roWindow)
{
    qCConsolesUiHolder::GameUiCreated(a_roWindow);
    m_pLevelNameLabel = a_roWindow.FindChildByIdentifierRecT<qCUILabel>("LEVEL_NAME_LABEL"_qs);
    // These names count from 1, unlike the rank frames: index 0 looks for CHALENGES_FRAME_1.
    for (unsigned int u = 0; u < c_uChalenges; ++u)
        m_apChalengeFrames[u] = a_roWindow.FindChildByIdentifierRec(qZ4MenuNumbered("CHALENGES_FRAME_{0}", u + 1));
    m_pPostCardFrame = a_roWindow.FindChildByIdentifierRec("POSTCARD_FRAME"_qs);
    m_pDiamondHelmetListFrame = a_roWindow.FindChildByIdentifierRec("DIAMOND_HELMET_LIST_FRAME"_qs);
    m_pPostCardLabel = a_roWindow.FindChildByIdentifierRecT<qCUILabel>("POSTCARD_LABEL"_qs);
    m_pDiamondHelmetLabel = a_roWindow.FindChildByIdentifierRecT<qCUILabel>("DIAMOND_HELMET_LABEL"_qs);
}

void qCZ4ProgressionMenuElementGameUi::GameUiDestroying()
{
    // The child screens sit inside this entry's frames, so they go first, while those frames still
    // exist.
    _DestroyChildren();
    m_pLevelNameLabel = m_pPostCardLabel = m_pDiamondHelmetLabel = nullptr;
    // Both places are cleared by hand, so this line must change along with c_uChalenges.
    m_apChalengeFrames[0] = m_apChalengeFrames[1] = nullptr;
    m_pPostCardFrame = m_pDiamondHelmetListFrame = nullptr;
    qCConsolesUiHolder::GameUiDestroying();
}

void qCZ4ProgressionMenuElementGameUi::_DestroyChildren()
{
    Z4ProgressDestroyHolders(m_vpChalenges);
    Z4ProgressDestroyHolders(m_vpPostCards);
    Z4ProgressDestroyHolders(m_vpDiamondHelmets);
}

// Fills the entry of one zone from two sources: the zone settings give titles and descriptors, the
// profile's stage gives the modules and their state. It appends to the child lists without
// clearing them, so it should run once per created screen. A known zone without a stage in the
// profile still gets its name.
void qCZ4ProgressionMenuElementGameUi::SetupFrom(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile, unsigned int a_uStage)
{
    qCZ4GameZoneSettingGo const* const pZone = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(a_uStage);
    if (!pZone)
        return;   // an unregistered zone: an empty entry
    Z4ProgressSetText(m_pLevelNameLabel, pZone->GetTitle().GetSentenceIfSet());
    qCZ4GameStage const* const pStage = a_roProfile.GetGameStage(a_uStage);
    if (!pStage)
        return;

    // Only the first two challenges have a place.
    unsigned int const uChalenges = std::min<unsigned int>(pStage->m_vChallengeRows.GetLength(), c_uChalenges);
    // The shortest of three limits wins. With 5 challenge rows in the stage, 2 places and 1
    // descriptor, only one challenge is built.
    for (unsigned int k = 0; k < uChalenges && k < pZone->m_vpChalenges.GetLength(); ++k)
    {
        qCZ4ChalengeDesc const* const pDesc = pZone->m_vpChalenges[k];
        // Skips this place only; a later challenge keeps its own frame, since frame and descriptor
        // share the index k.
        if (!pDesc || !m_apChalengeFrames[k])
            continue;
        // Built by hand instead of through Z4ProgressBuildChild because SetupChalengeFrom needs
        // the derived holder type.
        auto* const p = new qCZ4ProgressionMenuChalengeElementGameUi;
        if (!p->CreateGameUiFromLevel(a_roScene, c_rrProgressionMenuChalengeElementUiDescLevel, *m_apChalengeFrames[k],
                                      qCIntRect(0, 0, m_apChalengeFrames[k]->GetWidth(), m_apChalengeFrames[k]->GetHeight())))
        {
            delete p;
            continue;
        }
        p->SetupChalengeFrom(a_roProfile, *pDesc);
        m_vpChalenges.AddParam(p);
    }

    // Matches each module of the stage with a zone descriptor by short name. The position and the
    // owned flag then come from the descriptor index j, not from the module's place, so the order
    // of the stage's list does not change the layout. Null modules fail the loop condition and
    // build nothing.
    if (m_pPostCardFrame)
        for (qCZ4Module const* pModule : pStage->m_vpPostCards)
            for (unsigned int j = 0; pModule && j < pZone->m_vpPostCards.GetLength(); ++j)
            {
                qCZ4PostCardDesc const* const pDesc = pZone->m_vpPostCards[j];
                if (!pDesc || !(pDesc->m_sModuleShortName == pModule->m_sShortName))
                    continue;
                if (qCConsolesUiHolder* const p =
                        Z4ProgressBuildChild(a_roScene, c_rrProgressionMenuPostCardElementUiDescLevel, *m_pPostCardFrame))
                {
                    qCUIWindow& roWindow = *p->GetWindow();
                    // Cells are laid out in a row and keep the height given by their screen. With
                    // a width of 100, descriptor 2 lands at x = 200, and a descriptor without a
                    // module leaves a gap.
                    roWindow._SetPosition(qCInt2(int(j) * roWindow.GetWidth(), roWindow.GetPos().m_iY));
                    if (!a_roProfile.IsPostcardItemOwned(a_uStage, j))
                        if (qCUIPicture* const pPicture = qZ4MenuFind<qCUIPicture>(&roWindow, "POSTCARD_PICTURE"))
                            pPicture->m_cTint = c_cZ4Menu_Disabled;
                    m_vpPostCards.AddParam(p);
                }
                // The descriptor has been found, so the search ends even if its screen could not
                // be built.
                break;
            }
    // The total is the number of descriptors in the zone, not of cells built, so a cell that
    // failed to load does not lower it.
    Z4ProgressSetCount(m_pPostCardLabel, pStage->GetPostCardAccomplishedCount(a_roProfile), pZone->m_vpPostCards.GetLength());

    // Same matching by short name as for the postcards, but the entries are stacked downwards and
    // the done state is read from the module itself.
    if (m_pDiamondHelmetListFrame)
        for (qCZ4Module const* pModule : pStage->m_vpDiamondHelmets)
            for (unsigned int i = 0; pModule && i < pZone->m_vpDiamondHelmets.GetLength(); ++i)
            {
                qCZ4DiamondHelmetDesc const* const pDesc = pZone->m_vpDiamondHelmets[i];
                if (!pDesc || !(pDesc->m_sDiamondHelmetShortName == pModule->m_sShortName))
                    continue;
                if (qCConsolesUiHolder* const p =
                        Z4ProgressBuildChild(a_roScene, c_rrProgressionMenuDiamondHelmetElementUiDescLevel, *m_pDiamondHelmetListFrame))
                {
                    qCUIWindow& roWindow = *p->GetWindow();
                    // With a height of 40, descriptor 3 lands at y = 120.
                    roWindow._SetPosition(qCInt2(roWindow.GetPos().m_iX, int(i) * roWindow.GetHeight()));
                    if (qCUILabel* const pTitle = qZ4MenuFind<qCUILabel>(&roWindow, "TITLE_LABEL"))
                    {
                        qCTStr<char> const& rsTitle = pDesc->m_lsTitle.GetSentenceIfSet();
                        // A helmet without a title sentence shows its short name, so the row still
                        // says which helmet it is.
                        pTitle->SetTitle(rsTitle.GetLength() ? rsTitle : qCTStr<char>(pDesc->m_sDiamondHelmetShortName));
                        if (!pModule->m_bState)
                            pTitle->SetTextColor(c_cZ4Menu_Disabled);
                    }
                    m_vpDiamondHelmets.AddParam(p);
                }
                break;
            }
    Z4ProgressSetCount(m_pDiamondHelmetLabel, pStage->GetDiamondHelmetAccomplishedCount(), pZone->m_vpDiamondHelmets.GetLength());
}

// ---- The menu

qCZ4ProgressionMenuGs::~qCZ4ProgressionMenuGs()
{
    // Covers a menu that is destroyed without passing through OnExit.
    _DestroyUi();
}

qCZ4Game& qCZ4ProgressionMenuGs::_Game() const
{
    return qZ4GetGame(*this);
}

// Reaches the topmost play state in the stack and switches its front HUD. Without a stack or a
// play state nothing happens, so the menu can also run without a game in progress.
void qCZ4ProgressionMenuGs::_SetFrontHud(bool a_bActive) const
{
    if (m_pStack)
        if (qIGameState* const p = m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4PlayGs>::MetaClass()))
            static_cast<qCZ4PlayGs*>(p)->SetActiveFrontHud(a_bActive);
}

// A value of -1 means no request, and a figurine request wins over a postcard one: (3, 7) opens
// the figurines, (-1, 7) the postcards, (-1, -1) the progression tab.
qCZ4ProgressionMenuGs::ETab qCZ4ProgressionMenuGs::ChooseInitialTab(int a_iFigurineToSelect, int a_iPostCardToSelect)
{
    if (a_iFigurineToSelect != -1)
        return TabFigurines;
    if (a_iPostCardToSelect != -1)
        return TabPostCards;
    return TabProgression;
}

// Builds the whole menu on entry. The order matters: _SetupTabs finds the details frame that
// _SetupProgressionTab builds into, that one finds the labels that _SetupTotals writes, and the
// grid tabs read the two requested indices before they are reset.
void qCZ4ProgressionMenuGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    qCZ4Game& roGame = _Game();
    qCZ4Profile const& roProfile = roGame.GrabProfile();
    ETab const eInitial = ChooseInitialTab(m_iFigurineToSelect, m_iPostCardToSelect);
    qCGameUiDesktop* const pDesktop = roGame.GetGameDesktop();
    qCGameScene* const pScene = roGame.GetGameScene();
    if (pDesktop && pScene)
        if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Menu)))
            m_oHolder.CreateGameUiFromLevel(*pScene, c_rrProgressionMenuUiDescLevel, *pLayer, pDesktop->GetRootRect());
    // The window exists only if the creation above ran, and that required a scene, so pScene can
    // be dereferenced in this block.
    if (qCUIWindow* const pWindow = m_oHolder.GetWindow())
    {
        _SetupTabs(eInitial);
        _SetupProgressionTab(*pScene, roProfile);
        _SetupFigurinesTab(*pScene, roProfile);
        _SetupPostCardsTab(*pScene, roProfile);
        // Hidden at once and then shown, so that showing starts from the hidden state.
        m_oHolder.SetVisibleRightNow(false);
        m_oHolder.SetVisible(true);
    }
    // Runs even when no screen was built; the labels are then null and are skipped.
    _SetupTotals(roProfile);
    // A request is good for one visit; the next entry without a new one opens the progression tab.
    m_iFigurineToSelect = -1;
    m_iPostCardToSelect = -1;
    _SetFrontHud(false);
}

// Hides the tab frames, looks up the buttons and connects their callbacks, and only then
// initializes the zone. That last step selects a button and so calls _OnTabBtnPressed, which needs
// both the callbacks and the frame pointers in place.
void qCZ4ProgressionMenuGs::_SetupTabs(ETab a_eInitial)
{
    qCUIWindow* const pWindow = m_oHolder.GetWindow();
    for (unsigned int u = 0; u < TabCount; ++u)
    {
        m_apTabFrames[u] = Z4ProgressFindWindow(pWindow, qCTStr<char>(c_aszZ4ProgressTabFrames[u]));
        qZ4MenuShow(m_apTabFrames[u], false);
    }
    m_pDetailsFrame = Z4ProgressFindWindow(pWindow, "DETAILS_FRAME"_qs);
    m_pBackButton = qZ4MenuFind<qCUIGameButton>(pWindow, "BACK_BUTTON");
    if (m_pBackButton)
        m_pBackButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4ProgressionMenuGs::_OnBackBtnPressed);
    m_pTabZone = qZ4MenuFind<qCUINavigableZone>(pWindow, "CATEGORY_NAVZONE");
    for (unsigned int u = 0; u < TabCount; ++u)
    {
        m_apTabButtons[u] = qZ4MenuFind<qCUIGameButton>(m_pTabZone, c_aszZ4ProgressTabButtons[u]);
        if (m_apTabButtons[u])
            m_apTabButtons[u]->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4ProgressionMenuGs::_OnTabBtnPressed);
    }
    // Selecting the tab's button presses it, which shows its frame.
    if (m_pTabZone)
        m_pTabZone->InitNavigables(true, a_eInitial == TabProgression ? nullptr : m_apTabButtons[a_eInitial]);
}

void qCZ4ProgressionMenuGs::_SetupProgressionTab(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile)
{
    qCUIWindow* const pWindow = m_oHolder.GetWindow();
    m_pGameZonesZone = qZ4MenuFind<qCUINavigableZone>(pWindow, "GAME_ZONES_NAVZONE");
    m_pGeneralProgressionLabel = qZ4MenuFind<qCUILabel>(pWindow, "GENERAL_PROGRESSION_LABEL");
    m_pGeneralPostCardLabel = qZ4MenuFind<qCUILabel>(pWindow, "GENERAL_POSTCARD_LABEL");
    m_pGeneralDiamondHelmetLabel = qZ4MenuFind<qCUILabel>(pWindow, "GENERAL_DIAMOND_HELMET_LABEL");
    // The general labels are looked up before this return, so the totals appear even when the zone
    // list or the details frame is missing.
    if (!m_pGameZonesZone || !m_pDetailsFrame)
        return;
    for (unsigned int i = 0; i < c_uZoneCount; ++i)
    {
        // The zone entries all share the details frame, one on top of the other. They are created
        // hidden, and _OnGameZoneBtnPressed shows the one that belongs to the pressed button.
        qCZ4ProgressionMenuElementGameUi& roZone = m_aoGameZones[i];
        if (roZone.CreateGameUiFromLevel(a_roScene, c_rrProgressionMenuElementUiDescLevel, *m_pDetailsFrame,
                                         qCIntRect(0, 0, m_pDetailsFrame->GetWidth(), m_pDetailsFrame->GetHeight())))
        {
            roZone.SetupFrom(a_roScene, a_roProfile, i);
            roZone.SetVisibleRightNow(false);
        }
        m_apGameZoneButtons[i] =
            m_pGameZonesZone->FindChildByIdentifierRecT<qCUIGameButton>(qZ4MenuNumbered("GAME_ZONE_{0}", i + 1));
        if (!m_apGameZoneButtons[i])
            continue;
        m_apGameZoneButtons[i]->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4ProgressionMenuGs::_OnGameZoneBtnPressed);
        // The entry of a debug zone is built like the others; only its button is hidden.
        if (qSZ4GameStages::IsZoneDebug(i))
            m_apGameZoneButtons[i]->_SetVisible(false, true);
    }
    // Comes after the loop so that the callbacks are already connected when the zone picks its
    // first button.
    m_pGameZonesZone->InitNavigables(true, nullptr);
}

void qCZ4ProgressionMenuGs::_SetupFigurinesTab(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile)
{
    qCUIWindow* const pWindow = m_oHolder.GetWindow();
    m_pFigurinesZone = qZ4MenuFind<qCUINavigableZone>(pWindow, "FIGURINES_NAVZONE");
    m_pFigurineName = qZ4MenuFind<qCUILabel>(pWindow, "FIGURINE_NAME");
    m_pFigurineViewPicture = qZ4MenuFind<qCUIPicture>(pWindow, "FIGURINE_VIEW_PICTURE");
    if (!m_pFigurinesZone)
        return;
    qCUIGameButton* pFirst = nullptr;
    // Without a registered list the grid stays empty.
    for (unsigned int i = 0; g_pFigurineDescListGo && i < c_uFigurineCount; ++i)
    {
        // The loop condition guarantees a registered list. The dereference also relies on
        // c_uFigurineCount being no larger than qSZ4FigurineItems::Count, beyond which
        // GetFigurineDesc returns null.
        qCZ4FigurineItemDesc const& roDesc = *GetFigurineDesc(i);
        // The holders are members, one per figurine, so a cell that fails to build leaves its
        // place in the grid empty and the others where they are.
        qCConsolesUiHolder& roHolder = m_aoFigurineButtons[i];
        if (!roHolder.CreateGameUiFromLevel(a_roScene, c_rrProgressionMenuFigurineButtonElementUiDescLevel, *m_pFigurinesZone,
                                            qCIntRect(0, 0, m_pFigurinesZone->GetWidth(), m_pFigurinesZone->GetHeight())))
            continue;
        qCUIWindow& roCell = *roHolder.GetWindow();
        roCell._SetPosition(GetGridPlace(i, qCInt2(roCell.GetWidth(), roCell.GetHeight())));
        bool const bOwned = a_roProfile.m_abFigurineItems[i];
        qCUIGameButton* const pButton = roCell.FindChildByIdentifierRecT<qCUIGameButton>("MAIN_BUTTON"_qs);
        m_apFigurineButtons[i] = pButton;
        if (pButton)
        {
            // One handler serves both events; it reads the button's state to tell whether to add
            // or remove the mesh.
            pButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4ProgressionMenuGs::_OnFigurineBtnPressed);
            pButton->m_oOnDeactivated = qCTCall1<qCUIEvent&>(this, &qCZ4ProgressionMenuGs::_OnFigurineBtnPressed);
            m_pFigurinesZone->RegisterNavigable(*pButton);
            // A requested figurine is preselected only if it is owned; otherwise pFirst stays null
            // and the zone is initialized without a given button.
            if (bOwned && int(i) == m_iFigurineToSelect && !pFirst)
                pFirst = pButton;
        }
        if (qCUIPicture* const pPicture = roCell.FindChildByIdentifierRecT<qCUIPicture>("FIGURINE_PICTURE"_qs))
        {
            // Without a small texture the picture keeps what its screen gave it.
            if (qCTexture* const pTexture = roDesc.GetSmallTexture().m_pTexture.Get())
                pPicture->SetTexture(pTexture);
            if (!bOwned)
                pPicture->m_cTint = c_cZ4Menu_Figurine_NotOwned;
        }
    }
    // The label is reset before InitNavigables, because a button activated there writes its own
    // name through the handler and a later reset would wipe it.
    if (m_pFigurineName)
    {
        m_pFigurineName->SetTitle(qCTStr<char>(""));
        m_pFigurineName->_SetVisible(true, true);
    }
    // The cell buttons are registered in the loop above, so the zone knows all of them before it
    // is initialized and arranged as a grid.
    m_pFigurinesZone->InitNavigables(true, pFirst);
    m_pFigurinesZone->SetupAsGrid(c_uGridColumns);
    if (m_pFigurineViewPicture)
    {
        // The viewer is bound to its picture first, then loads its scene, and only then takes
        // geometry.
        m_oFigurineViewer.Initialize(_Game(), *m_pFigurineViewPicture);
        m_oFigurineViewer.LoadLevel(c_rrFigurineLevel);
        // The pedestal is added once and stays: _OnFigurineBtnPressed removes only figurine
        // meshes.
        if (g_pFigurineDescListGo && !g_pFigurineDescListGo->m_oPedestalMesh.m_rrGeometry.IsEmpty())
            m_oFigurineViewer.AddGeometry(g_pFigurineDescListGo->m_oPedestalMesh, qCResourceRef());
    }
}

// Builds one cell for each descriptor from CollectPostCardGrid. Three lists grow side by side, the
// holders, the descriptors and the main buttons, and the same index must mean the same postcard in
// all of them, since _OnPostCardBtnPressed goes from button to descriptor by index.
void qCZ4ProgressionMenuGs::_SetupPostCardsTab(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile)
{
    qCUIWindow* const pWindow = m_oHolder.GetWindow();
    m_pPostCardsZone = qZ4MenuFind<qCUINavigableZone>(pWindow, "POSTCARDS_NAVZONE");
    m_pPostCardViewPicture = qZ4MenuFind<qCUIPicture>(pWindow, "POSTCARD_VIEW_PICTURE");
    if (!m_pPostCardsZone)
        return;
    qCTVector<qCZ4PostCardDesc const*> vpDescs;
    CollectPostCardGrid(a_roProfile, vpDescs);
    qCUIGameButton* pFirst = nullptr;
    for (qCZ4PostCardDesc const* pDesc : vpDescs)
    {
        qCConsolesUiHolder* const p = Z4ProgressBuildChild(a_roScene, c_rrProgressionMenuPostCardButtonElementUiDescLevel, *m_pPostCardsZone);
        if (!p)
            continue;
        // The place follows the cells built so far; it is also the postcard's global index.
        unsigned int const uPlace = m_vpPostCardButtons.GetLength();
        m_vpPostCardButtons.AddParam(p);
        m_vpPostCardDescs.AddParam(pDesc);
        qCUIWindow& roCell = *p->GetWindow();
        roCell._SetPosition(GetGridPlace(uPlace, qCInt2(roCell.GetWidth(), roCell.GetHeight())));
        // The flag list may be shorter than the grid; a place beyond its end counts as not owned.
        bool const bOwned = uPlace < a_roProfile.m_vbPostCards.GetLength() && a_roProfile.m_vbPostCards[uPlace];
        qCUIGameButton* const pButton = roCell.FindChildByIdentifierRecT<qCUIGameButton>("MAIN_BUTTON"_qs);
        // A null button is stored too; leaving it out would shift the later buttons against their
        // descriptors.
        m_vpPostCardMainButtons.AddParam(pButton);
        if (pButton)
        {
            pButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4ProgressionMenuGs::_OnPostCardBtnPressed);
            pButton->m_oOnDeactivated = qCTCall1<qCUIEvent&>(this, &qCZ4ProgressionMenuGs::_OnPostCardBtnPressed);
            m_pPostCardsZone->RegisterNavigable(*pButton);
        }
        if (qCUIPicture* const pPicture = roCell.FindChildByIdentifierRecT<qCUIPicture>("POSTCARD_PICTURE"_qs))
        {
            if (!pDesc->m_oPreviewPic.IsEmpty())
                if (qCTexture* const pTexture = pDesc->m_oPreviewPic.GetResource())
                    pPicture->SetTexture(pTexture);
            // Three cases: not owned gets the dimmed tint, the requested and owned one turns
            // white, and the others keep the tint of their screen.
            if (!bOwned)
                pPicture->m_cTint = c_cZ4Menu_PostCard_NotOwned;
            else if (int(uPlace) == m_iPostCardToSelect)
                pPicture->m_cTint = qColors::White;
        }
        if (bOwned && int(uPlace) == m_iPostCardToSelect && !pFirst)
            pFirst = pButton;
    }
    m_pPostCardsZone->InitNavigables(true, pFirst);
    m_pPostCardsZone->SetupAsGrid(c_uGridColumns);
    if (m_pPostCardViewPicture)
    {
        m_oPostCardViewer.Initialize(_Game(), *m_pPostCardViewPicture);
        m_oPostCardViewer.SetPostcardMode(true);
        m_oPostCardViewer.LoadLevel(c_rrPostcardLevel);
    }
}

void qCZ4ProgressionMenuGs::_SetupTotals(qCZ4Profile const& a_roProfile)
{
    qSTotals const o = ComputeTotals(a_roProfile);
    if (m_pGeneralProgressionLabel)
    {
        qCTString<char> s;
        qStringBlindFormat(s, "{0}%", ComputePercentage(o));
        m_pGeneralProgressionLabel->SetTitle(s);
    }
    Z4ProgressSetCount(m_pGeneralPostCardLabel, o.m_uPostCardsOwned, o.m_uPostCards);
    Z4ProgressSetCount(m_pGeneralDiamondHelmetLabel, o.m_uHelmetsDone, o.m_uHelmets);
}

// Hides the tab frames first and then shows the one whose button sent the event, so two tabs are
// never left open together. An event from another window leaves them all hidden.
void qCZ4ProgressionMenuGs::_OnTabBtnPressed(qCUIEvent& a_roEvent)
{
    for (qCUIWindow* p : m_apTabFrames)
        qZ4MenuShow(p, false);
    for (unsigned int u = 0; u < TabCount; ++u)
        if (m_apTabButtons[u] && a_roEvent.m_pWindow == m_apTabButtons[u] && m_apTabFrames[u])
        {
            // Set invisible without further ado so that Show starts from the hidden state, even if
            // this tab was already open.
            m_apTabFrames[u]->_SetVisible(false, true);
            m_apTabFrames[u]->Show();
        }
}

void qCZ4ProgressionMenuGs::_OnGameZoneBtnPressed(qCUIEvent& a_roEvent)
{
    if (m_pDetailsFrame)
    {
        m_pDetailsFrame->_SetVisible(false, true);
        m_pDetailsFrame->Show();
    }
    // Walks all entries, so the one shown before is hidden in the same pass. The null test keeps
    // an event without a window from matching a zone that has no button.
    for (unsigned int i = 0; i < c_uZoneCount; ++i)
        m_aoGameZones[i].SetVisibleRightNow(m_apGameZoneButtons[i] && a_roEvent.m_pWindow == m_apGameZoneButtons[i]);
}

// Serves activation and deactivation alike: finds the figurine by its button, updates the name,
// then adds or removes the mesh in the viewer.
void qCZ4ProgressionMenuGs::_OnFigurineBtnPressed(qCUIEvent& a_roEvent)
{
    qCUIGameButton* const pButton = Z4ProgressEventButton(a_roEvent);
    unsigned int i = 0;
    // The test for a null pButton matters: cells that failed to build hold null in the array, and
    // a null event button would otherwise match the first of them.
    while (i < c_uFigurineCount && (!pButton || m_apFigurineButtons[i] != pButton))
        ++i;
    if (i == c_uFigurineCount)
        return;
    qCZ4Profile const& roProfile = _Game().GrabProfile();
    bool const bOwned = roProfile.m_abFigurineItems[i];
    if (m_pFigurineName)
    {
        qIZ4ShopItemDescListGo const* const pShop = qCZ4ShopMenuGs::GetItemDescListGo(qSZ4CategoryItems::Figurine);
        // The shop's title is read only for an owned figurine, so the name of one still to be
        // found is not given away.
        m_pFigurineName->SetTitle(bOwned && pShop ? pShop->GetItemDesc(i).GetTitle().GetSentenceIfSet() : qCTStr<char>(""));
    }
    // The mesh is chosen by current ownership both when adding and when removing. The two calls
    // match as long as ownership does not change while the figurine is on display.
    qCBasicAnimaticMeshSettings const* const pMesh = GetFigurineMesh(roProfile, i);
    if (!pMesh || pMesh->m_rrGeometry.IsEmpty())
        return;
    if (pButton->GetState() == qSUIGameButtonState::Active)
        m_oFigurineViewer.AddGeometry(*pMesh, c_rrFigurineShader);
    else
        m_oFigurineViewer.RemoveGeometry(*pMesh);
}

void qCZ4ProgressionMenuGs::_OnPostCardBtnPressed(qCUIEvent& a_roEvent)
{
    qCUIGameButton* const pButton = Z4ProgressEventButton(a_roEvent);
    unsigned int u = 0;
    // Null buttons can be in this list as well, so an event without a button must run to the end
    // and return below.
    while (u < m_vpPostCardMainButtons.GetLength() && (!pButton || m_vpPostCardMainButtons[u] != pButton))
        ++u;
    if (u == m_vpPostCardMainButtons.GetLength())
        return;
    qCZ4PostCardDesc const& roDesc = *m_vpPostCardDescs[u];
    qCZ4Profile const& roProfile = _Game().GrabProfile();
    // Ownership is looked up by descriptor and not by grid place; an id outside the flag list
    // counts as not owned.
    unsigned int const uId = roProfile.FindPostCardId(&roDesc);
    bool const bOwned = uId < roProfile.m_vbPostCards.GetLength() && roProfile.m_vbPostCards[uId];
    qCBasicAnimaticMeshSettings const& roMesh = bOwned ? roDesc.m_oOwnedMesh : roDesc.m_oNotOwnedMesh;
    if (roMesh.m_rrGeometry.IsEmpty())
        return;
    if (pButton->GetState() == qSUIGameButtonState::Active)
        m_oPostCardViewer.AddGeometry(roMesh, qCResourceRef());
    else
        m_oPostCardViewer.RemoveGeometry(roMesh);
}

void qCZ4ProgressionMenuGs::_OnBackBtnPressed(qCUIEvent&)
{
    AskPopThisStateRec();
}

// Handles input and viewers while the menu has focus. The tab row is updated first, and a grid is
// driven only while it is visible, so hidden tabs do not react to the same keys and their viewers
// stand still.
void qCZ4ProgressionMenuGs::PreUpdate(qSTime const& a_rt)
{
    if (!HasFocus(true))
        return;
    qCZ4Game& roGame = _Game();
    if (m_pTabZone)
        qZ4UpdateTabNavigation(roGame, *m_pTabZone);
    if (m_pGameZonesZone && m_pGameZonesZone->IsVisibleRecursive())
        qZ4UpdateMenuNavigation(roGame, *m_pGameZonesZone);
    if (m_pFigurinesZone && m_pFigurinesZone->IsVisibleRecursive())
    {
        qZ4UpdateMenuNavigation(roGame, *m_pFigurinesZone);
        if (m_oFigurineViewer.IsInitialized())
            m_oFigurineViewer.Update(a_rt);
    }
    if (m_pPostCardsZone && m_pPostCardsZone->IsVisibleRecursive())
    {
        qZ4UpdateMenuNavigation(roGame, *m_pPostCardsZone);
        if (m_oPostCardViewer.IsInitialized())
            m_oPostCardViewer.Update(a_rt);
    }
    qCInputKeyAction& roBack = roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel);
    // The stroke is consumed as it is read, so that the same key press does not also act on
    // something else that checks this action.
    if (roBack._GetAndEat(roBack.GetJustStroke()))
        AskPopThisStateRec();
}

void qCZ4ProgressionMenuGs::OnGainFocus(qSTime const& a_rt)
{
    qIGameState::OnGainFocus(a_rt);
    m_oHolder.SetVisible(true);
}

// Hides the screen at once, before the base class is told, so nothing of the menu lingers over the
// state that takes the focus.
void qCZ4ProgressionMenuGs::OnLooseFocus(qSTime const& a_rt)
{
    m_oHolder.SetVisibleRightNow(false);
    qIGameState::OnLooseFocus(a_rt);
}

// Takes the menu apart from the inside out: viewers first, since they draw into pictures of the
// window, then the cells and zone entries, then the main screen. The raw pointers are cleared
// last, because the null tests elsewhere rely on them to know that there is no screen.
void qCZ4ProgressionMenuGs::_DestroyUi()
{
    if (m_oFigurineViewer.IsInitialized())
        m_oFigurineViewer.Terminate();
    if (m_oPostCardViewer.IsInitialized())
        m_oPostCardViewer.Terminate();
    for (qCZ4ProgressionMenuElementGameUi& ro : m_aoGameZones)
        ro.DestroyGameUi();
    for (qCConsolesUiHolder& ro : m_aoFigurineButtons)
        ro.DestroyGameUi();
    Z4ProgressDestroyHolders(m_vpPostCardButtons);
    // Cleared together with the holders, since the three lists are only valid side by side.
    m_vpPostCardMainButtons.Clear();
    m_vpPostCardDescs.Clear();
    m_oHolder.DestroyGameUi();
    for (unsigned int u = 0; u < TabCount; ++u)
        m_apTabFrames[u] = nullptr, m_apTabButtons[u] = nullptr;
    for (unsigned int i = 0; i < c_uZoneCount; ++i)
        m_apGameZoneButtons[i] = nullptr;
    for (qCUIGameButton*& rp : m_apFigurineButtons)
        rp = nullptr;
    m_pDetailsFrame = nullptr;
    m_pTabZone = m_pGameZonesZone = m_pFigurinesZone = m_pPostCardsZone = nullptr;
    m_pFigurineName = m_pGeneralProgressionLabel = m_pGeneralPostCardLabel = m_pGeneralDiamondHelmetLabel = nullptr;
    m_pFigurineViewPicture = m_pPostCardViewPicture = nullptr;
    m_pBackButton = nullptr;
}

// Undoes OnEnter: destroys the screens, drops any request still set and gives the play state its
// front HUD back before the base class leaves the state.
void qCZ4ProgressionMenuGs::OnExit(qSTime const& a_rt)
{
    _DestroyUi();
    m_iFigurineToSelect = -1;
    m_iPostCardToSelect = -1;
    _SetFrontHud(true);
    qIGameState::OnExit(a_rt);
}
