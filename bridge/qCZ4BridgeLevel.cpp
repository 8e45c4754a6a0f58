// Levels and sectors: the engine levels that come with each game-engine
// level, the game objects sorted into per-sector lists, the attachments held
// until a level or sector is ready, the loading screen shown while a level
// loads, the flush countdown and the list of the game engine's lights. Main
// thread only, but for the hold (qCZ4Bridge.cpp), which any thread reaches.
#include <cstdint>

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameState.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/GameEntity/qEntitySpawnerGo.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qStringUtil.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Ui/qUIWindow.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Ui/qUiDrawer.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLight.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4EntitySceneContext.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4InputBridge.h"
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4RootGs.h"

namespace
{
// Above this level a sector change to 0 also hides the sectors' objects.
constexpr unsigned int c_uLastLevelKeepingSectorsAtZero = 8;
constexpr char c_szSectorNamePrefix[] = "Sector";
constexpr unsigned int c_uSectorNamePrefixLength = sizeof(c_szSectorNamePrefix) - 1;
// The loading screen's rotating frame turns by this step at each display.
constexpr float c_fProgressTick = 0.0833333f;

qCStreamedGameLevel* g_pCurrentStreamedLevel = nullptr;
qCGameScene* g_pCurrentStreamedScene = nullptr;     // whose streamer holds it
unsigned int g_uLoadingScreenRequestCount = 0;
int g_iAskForFlushInXFrame = -1;
qCTVector<CSGLight*> g_vpLights;

// The render window's progress signal calls an object's member.
struct SProgressHandler
{
    void Display(qCRenderWindowProgress& a_roProgress) { qCZ4Bridge::OnDisplayProgress(a_roProgress); }
} g_oProgressHandler;

// Objects of a level leaving the streamer leave the sector lists first, so
// that no list keeps a freed object.
struct SSectorListPruner
{
    void OnLevelRemoving(qCStreamedGameLevel& a_roEntry)
    {
        for (qCTVector<qCGameObject*>& rvpList : qCZ4Bridge::GrabSectorGameObjectLists())
            for (unsigned int u = rvpList.GetLength(); u-- > 0;)
                if (rvpList[u]->GetLevel() == &a_roEntry.m_oLevel)
                    rvpList.Remove(u);
    }
} g_oSectorListPruner;

qIRenderWindow* _GetMainRenderWindow()
{
    qIEngine const* const pEngine = *qIEngine::_GrabPointer();
    return pEngine ? pEngine->GetMainRenderWindow() : nullptr;
}

// The root state's loading window; null while there is none built.
qCUIWindow* _GetLoadingWindow(qC2dWindowDescHolder** a_ppHolder)
{
    qCZ4RootGs* const pRoot = qCZ4Bridge::GetRootGameState();
    *a_ppHolder = pRoot ? &pRoot->GrabLoadingWindow() : nullptr;
    return *a_ppHolder ? (*a_ppHolder)->GetWindow() : nullptr;
}

// A "Levels" level added to the scene's streamer as a manual level; null
// when it cannot be loaded (nothing is kept then).
qCStreamedGameLevel* _AddManualLevel(qCZ4GameScene& a_roScene, char const* a_szFormat, unsigned int a_uLevel)
{
    qCTString<char> sPath;
    sPath.AddPrint(a_szFormat, a_uLevel, a_uLevel);
    qCResourceRef const oRef("Levels"_qs, sPath, nullptr);
    qCStreamedGameLevel* pEntry = nullptr;
    if (!a_roScene.GrabStreamer().AddManualLevel(oRef, &pEntry))
        return nullptr;
    return pEntry;
}

void _EmptySectorLists()
{
    for (qCTVector<qCGameObject*>& rvpList : qCZ4Bridge::GrabSectorGameObjectLists())
        rvpList.Clear();
}

// Forgets the "Sets" level after taking it out of its streamer.
void _RemoveSetsLevel()
{
    if (!g_pCurrentStreamedLevel)
        return;
    if (g_pCurrentStreamedScene)
        g_pCurrentStreamedScene->GrabStreamer().RemoveManualLevel(*g_pCurrentStreamedLevel);
    g_pCurrentStreamedLevel = nullptr;
    g_pCurrentStreamedScene = nullptr;
    _EmptySectorLists();
}

void _SortSectorObjects(qCZ4GameScene const& a_roScene)
{
    qCTVector<qCTVector<qCGameObject*>>& rvvpLists = qCZ4Bridge::GrabSectorGameObjectLists();
    qCTBuffer<qCGameObject*> const& rvpObjects = a_roScene.GetGameObjectsForGoPtr();
    for (unsigned int u = 0; u < rvpObjects.GetLength(); ++u)
    {
        qCGameObject* const pObject = rvpObjects[u];
        unsigned int uSector = 0;
        if (!pObject || !qCZ4Bridge::ParseSectorFolderName(pObject->GetTvFolderName(), uSector))
            continue;
        if (uSector == 0)
        {
            pObject->SetVisible(true);
            continue;
        }
        // Sector numbers run from 1 to 15: a folder beyond the lists is ignored.
        if (uSector >= rvvpLists.GetLength())
            continue;
        if (!rvvpLists[uSector].Find(pObject, nullptr))
            rvvpLists[uSector].AddParam(pObject);
    }
}

void _ReplayHeldAttachments()
{
    qCTVector<qSBranchLeafPair> vHeld;
    qCZ4Bridge::_TakeHeldAttachments(vHeld);
    for (unsigned int u = 0; u < vHeld.GetLength(); ++u)
        qCZ4Bridge::_BranchAttachChildNow(*vHeld[u].m_pBranch, *vHeld[u].m_pLeaf, vHeld[u].m_iBoneIndex);
}

// Loaded trees are no deeper than this (the game engine refuses deeper
// parent chains); the walk stops there rather than recurse without end.
void _FindLightRec(CSGLeaf* a_pLeaf, unsigned int a_uDepth)
{
    if (!a_pLeaf || a_uDepth > CSGLeaf::c_u32MaxDepth)
        return;
    if (a_pLeaf->IsKindOfClass(CSGLight::c_uIdent))
    {
        CSGLight* const pLight = static_cast<CSGLight*>(a_pLeaf);
        if (!g_vpLights.Find(pLight, nullptr))
            g_vpLights.AddParam(pLight);
    }
    if (!a_pLeaf->IsBranch())
        return;
    for (CSGLeaf* pChild = static_cast<CSGBranch*>(a_pLeaf)->m_pFirstChild; pChild; pChild = pChild->m_pNext)
        _FindLightRec(pChild, a_uDepth + 1);
    if (a_pLeaf->IsKindOfClass(CAnimatedNode::c_uIdent))
        for (CSGLeaf* pChild = static_cast<CAnimatedNode*>(a_pLeaf)->m_pFirstBoneChild; pChild; pChild = pChild->m_pNext)
            _FindLightRec(pChild, a_uDepth + 1);
}
} // namespace

// ---- Levels ----

void qCZ4Bridge::OnLevelStartLoading(unsigned int) { RequestStartLoadingScreen(); }

void qCZ4Bridge::OnLevelLoaded(unsigned int a_uLevel)
{
    FlushUnusedLevel();

    qCZ4GameScene* const pScene = GetGameScene();
    qCStreamedGameLevel* pAll = nullptr;
    if (pScene)
    {
        // A level loaded over another that was never unloaded: the old one goes.
        _RemoveSetsLevel();
        g_pCurrentStreamedLevel = _AddManualLevel(*pScene, "Level%u/Level%uSets.level.ot", a_uLevel);
        g_pCurrentStreamedScene = g_pCurrentStreamedLevel ? pScene : nullptr;
        pAll = _AddManualLevel(*pScene, "Level%u/Level%u_All.level.ot", a_uLevel);
        _SortSectorObjects(*pScene);
    }

    _SetLevelLoaded(a_uLevel);
    if (a_uLevel > c_uLastLevelHeldAtSectorZero || GetCurrentSector() != 0)
        _ReplayHeldAttachments();

    g_vpLights.Clear();
    if (g_pYellowPages)
        FindLightRec(g_pYellowPages->GetRendererRootNode());

    if (pAll)
    {
        qCGameStreamer& roStreamer = pScene->GrabStreamer();
        qCTCall1<qCStreamedGameLevel&> const oPrune(&g_oSectorListPruner, &SSectorListPruner::OnLevelRemoving);
        roStreamer.m_oLevelRemoving.Add(oPrune);
        roStreamer.RemoveManualLevel(*pAll);
        roStreamer.m_oLevelRemoving.Remove(oPrune);
    }

    RequestStopLoadingScreen();
    if (qCZ4InputBridge* const pInputs = *qCZ4InputBridge::_GrabPointer())
        pInputs->StartInputs();
}

void qCZ4Bridge::OnLevelUnloaded()
{
    if (qCZ4InputBridge* const pInputs = *qCZ4InputBridge::_GrabPointer())
        pInputs->StopInputs();
    if (qCZ4PlayGs* const pPlay = GetPlayGameState())
        pPlay->GetMessageBoxHud().HideAll();
    qCZ4HudBridge::GetHudCallback()->ResetHUD();
    _RemoveSetsLevel();
    qCZ4GameScene* const pScene = GetGameScene();
    if (pScene && pScene->m_pEntitySceneContext)
        pScene->m_pEntitySceneContext->GrabSpawner().DespawnAll();
    ClearAllAsync();
    UnloadAllResources();
    _SetCurrentNumLevel(0);
}

qCStreamedGameLevel* qCZ4Bridge::GetCurrentStreamedLevel() { return g_pCurrentStreamedLevel; }

bool qCZ4Bridge::ParseSectorFolderName(qCTStr<char> const& a_rsFolder, unsigned int& a_ruSector)
{
    qCTStr<char> const sPrefix(c_szSectorNamePrefix, c_uSectorNamePrefixLength);
    if (a_rsFolder.FindFirstIndex(sPrefix) == 0xFFFFFFFFu)
        return false;
    // From index 6 whatever precedes "Sector"; a terminated copy for the parse.
    qCTString<char> const sNumber(qCTStr<char>(a_rsFolder.m_sz + c_uSectorNamePrefixLength,
                                               a_rsFolder.GetLength() - c_uSectorNamePrefixLength));
    bool bOk = false;
    unsigned int const uSector = qStrToUInt(sNumber.m_sz ? sNumber.m_sz : "", bOk);
    if (!bOk)
        return false;
    a_ruSector = uSector;
    return true;
}

// ---- Sectors ----

void qCZ4Bridge::_SectorChangeNow(unsigned int a_uSector)
{
    if (a_uSector != 0 || GetCurrentNumLevel() > c_uLastLevelKeepingSectorsAtZero)
        OnSectorLoad(a_uSector);
    else
        OnSectorUnload();
}

void qCZ4Bridge::OnSectorLoad(unsigned int a_uSector)
{
    _SetCurrentSector(a_uSector);
    qCTVector<qCTVector<qCGameObject*>>& rvvpLists = GrabSectorGameObjectLists();
    qIMetaClass const& roSpawnerClass = *qCTRegisterClass<qCEntitySpawnerGo>::MetaClass();
    for (unsigned int uList = 1; uList < rvvpLists.GetLength(); ++uList)
    {
        bool const bCurrent = uList == a_uSector;
        // By index: a spawn may add objects to the scene, never to these lists.
        for (unsigned int u = 0; u < rvvpLists[uList].GetLength(); ++u)
        {
            qCGameObject* const pObject = rvvpLists[uList][u];
            pObject->SetVisible(bCurrent);
            if (!pObject->GetMetaClass()->IsKindOf(roSpawnerClass))
                continue;
            qCEntitySpawnerGo* const pSpawner = static_cast<qCEntitySpawnerGo*>(pObject);
            if (bCurrent && !pSpawner->GetEntity())
                pSpawner->Spawn();
            else if (!bCurrent && pSpawner->GetEntity())
                pSpawner->Despawn();
        }
    }
    if (IsLevelLoaded())
        _ReplayHeldAttachments();
}

void qCZ4Bridge::OnSectorUnload() { _SetCurrentSector(0); }

// ---- The loading screen ----

qCZ4RootGs* qCZ4Bridge::GetRootGameState()
{
    qCZ4GameScene* const pScene = GetGameScene();
    qIGame* const pGame = pScene ? pScene->GetGame() : nullptr;
    if (!pGame)
        return nullptr;
    return static_cast<qCZ4RootGs*>(pGame->GrabStack().FindTopMostOfKind(*qCTRegisterClass<qCZ4RootGs>::MetaClass()));
}

void qCZ4Bridge::RequestStartLoadingScreen()
{
    if (g_uLoadingScreenRequestCount == 0)
    {
        qC2dWindowDescHolder* pHolder = nullptr;
        qCUIWindow* const pWindow = _GetLoadingWindow(&pHolder);
        if (pHolder)
            pHolder->SetVisibleRightNow(true);
        if (qIRenderWindow* const pRenderWindow = _GetMainRenderWindow())
            pRenderWindow->m_oProgressSignal.Add(&g_oProgressHandler, &SProgressHandler::Display);
        qCRenderSettings::Grab().m_bShowLoadingProgress = true;
        if (pWindow)
        {
            if (qCUIWindow* const pPc = pWindow->FindChildByIdentifierRec("LOAD_PC"_qs))
                pPc->_SetVisible(true, true);
            if (qCUIWindow* const pFrame = pWindow->FindChildByIdentifierRec("ROTATING_FRAME"_qs))
                pFrame->PlayAnimation("LoadingRotation"_qs, true);
        }
        if (qCUIWindow* const pFade = _FindPlayHudWindow("FAST_BLACK_FADE_PICTURE"_qs))
            pFade->Show();
    }
    ++g_uLoadingScreenRequestCount;
}

void qCZ4Bridge::RequestStopLoadingScreen()
{
    // A stop without a pending start would wrap the count, and the screen
    // would never show again.
    if (g_uLoadingScreenRequestCount == 0)
        return;
    if (--g_uLoadingScreenRequestCount != 0)
        return;
    qC2dWindowDescHolder* pHolder = nullptr;
    qCUIWindow* const pWindow = _GetLoadingWindow(&pHolder);
    if (pHolder)
        pHolder->SetVisibleRightNow(false);
    if (qIRenderWindow* const pRenderWindow = _GetMainRenderWindow())
    {
        // The first callback goes; a running emission's position moves back with it.
        qCTCallSafeSignal1<qCRenderWindowProgress&>& roSignal = pRenderWindow->m_oProgressSignal;
        if (roSignal.GetCount() != 0)
        {
            roSignal.m_vCalls.Remove(0u);
            if (roSignal.m_uNextCall != 0 && roSignal.m_uNextCall != qCTCallSafeSignal1<qCRenderWindowProgress&>::c_uIdle)
                --roSignal.m_uNextCall;
        }
    }
    qCRenderSettings::Grab().m_bShowLoadingProgress = false;
    if (pWindow)
        if (qCUIWindow* const pFrame = pWindow->FindChildByIdentifierRec("ROTATING_FRAME"_qs))
            pFrame->StopAnimation();
    if (qCUIWindow* const pFade = _FindPlayHudWindow("FAST_BLACK_FADE_PICTURE"_qs))
        pFade->Hide();
}

unsigned int qCZ4Bridge::GetLoadingScreenRequestCount() { return g_uLoadingScreenRequestCount; }

void qCZ4Bridge::OnDisplayProgress(qCRenderWindowProgress& a_roProgress)
{
    qC2dWindowDescHolder* pHolder = nullptr;
    qCUIWindow* const pWindow = _GetLoadingWindow(&pHolder);
    if (!pWindow)
        return;
    qCInt2 const oPos = pWindow->ComputeScreenPosition();
    qCGfxView const& roView = a_roProgress.m_roWindow.GetGfxView();
    if (qCUIDesktop* const pDesktop = pWindow->m_pDesktop)
    {
        qSTime oTick;
        oTick.m_fDelta = c_fProgressTick;
        oTick.m_fTime = 0.0f;
        pDesktop->m_TimeSignal.Call(oTick);
    }
    qCUiDrawer oDrawer;
    oDrawer.m_i2WindowOrigin = oPos;
    oDrawer.m_i2ClientOrigin = qCInt2(oPos.m_iX + pWindow->m_InnerMargin.m_iLeft, oPos.m_iY + pWindow->m_InnerMargin.m_iTop);
    oDrawer.m_oUiClip = qCIntRect(oPos.m_iX, oPos.m_iY, pWindow->GetWidth(), pWindow->GetHeight());
    oDrawer.m_pView = &roView;
    pWindow->DrawWithChildren(oDrawer);
}

// ---- The flush countdown ----

void qCZ4Bridge::IncrementUnloadCount()
{
    if (g_iAskForFlushInXFrame == -1)
        return;
    if (--g_iAskForFlushInXFrame <= 0)
        FlushUnusedLevel();
}

void qCZ4Bridge::FlushUnusedLevel()
{
    g_oLibraryManager.ForceFlushDynamicAndFileResources();
    g_iAskForFlushInXFrame = -1;
}

void qCZ4Bridge::AskForUnload() { FlushUnusedLevel(); }

// ---- Lights ----

void qCZ4Bridge::FindLightRec(CSGLeaf* a_pLeaf) { _FindLightRec(a_pLeaf, 0); }

qCTVector<CSGLight*> const& qCZ4Bridge::GetLights() { return g_vpLights; }
