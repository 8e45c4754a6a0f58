// Feeds any bytes to the object-file loaders as a cinematic holding the game
// library's blocs. A load must answer, never crash or leak; an accepted input
// saves again to the same bytes, clones, loads its blocs' data and plays in a
// scene (sounds on no audio module, particle emitters under the scene's root,
// camera blocs on the game's camera through the scene's camera context)
// forward, looping and to a stop, after which no emitter and no camera
// modifier is left. The same bytes are also read as a cinematic object (its
// play run in a level from game start to stop) and as its saved state (taken
// by a saving component: a time that is not finite leaves it stopped).
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "Common/CinematicGame/qCCinematicGo.h"
#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace
{
void CinematicGameFuzzPlay(qCCinematic& a_ro, qCGameScene& a_roScene, qCCameraSceneContext& a_roCameraContext)
{
    a_ro.m_oContext.m_pScene = &a_roScene;
    a_ro.LoadBlocsData();
    a_ro.OnPostGameRegister();
    qCCinematicPlayer& roPlayer = a_ro.m_oPlayer;
    roPlayer.Restart(true, 0.0f, true);
    qSTime t;
    for (float f : {0.1f, 0.5f, 2.0f, 7.0f, 0.0f})
    {
        t.Increment(f);
        a_roScene.m_tTime.m_fTime += f;
        roPlayer.Update(t);
        a_roCameraContext._Update(t);
    }
    roPlayer.Stop();
    a_ro.UnloadBlocsData();
    if (a_roCameraContext.GrabRootModifier().m_vChildren.GetLength() != 0)
        std::abort();
    // Every bloc has left: nothing of theirs stays in the scene.
    if (!a_roScene.GrabSceneGraph().GrabRootNode().m_oObjects.IsEmpty())
        std::abort();
}
// A cinematic object, or a default one taking a saved state, in a level of
// the scene from game start to stop.
void CinematicGameFuzzObject(qCCinematicGo& a_roGo, qCCinematicGoState const* a_pState, qCGameScene& a_roScene)
{
    qCGameLevel oLevel;
    oLevel.AddGameObject(a_roGo);
    a_roScene.AddLevel(oLevel, true);
    a_roScene.GameStart();
    if (a_pState)
    {
        a_roGo.m_oCineCpt.m_bSavePlayState = true;
        a_roGo.LoadGoState(*a_pState);
        float const f = a_roGo.m_oCineCpt.GetCinematicCurrentTime();
        if (!std::isfinite(a_pState->m_oState.m_fCurTime) && (a_roGo.IsPlayingCinematic() || f != -FLT_MAX))
            std::abort();
    }
    a_roGo.Sc_PlayCinematic();
    qSTime t;
    for (float f : {0.1f, 0.5f, 2.0f, 7.0f})
    {
        t.m_fDelta = f;
        t.m_fTime += f;
        a_roScene._GameUpdate(t);
        a_roGo.SetCinematicTime(f);
    }
    a_roScene.GameStop();
    a_roScene.RemoveLevel(oLevel);
    oLevel.RemoveGameObject(a_roGo);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = [] {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
        return true;
    }();
    (void)s_bStarted;
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    {
        qCCinematicGo* const pGo = qCTRegisterClass<qCCinematicGo>::MetaClass()->CreateObjectPtrT<qCCinematicGo>();
        qCCinematicGoState oState;
        bool const bGo = LoadObjectFileBytes(a_pData, a_sSize, *pGo);
        bool const bState = !bGo && LoadObjectFileBytes(a_pData, a_sSize, oState);
        if (bGo || bState)
        {
            qCCinematicGo* const pFresh = qCTRegisterClass<qCCinematicGo>::MetaClass()->CreateObjectPtrT<qCCinematicGo>();
            qCCinematicGoState oFreshState;
            if (bGo ? !SavesTheSameTwice(*pGo, *pFresh, !bText) : !SavesTheSameTwice(oState, oFreshState, !bText))
                std::abort();
            qISerializer::_DestroyObject(pFresh);
            if (bState)
            {
                qISerializer::_DestroyObject(pGo);
                qCCinematicGo* const pDefault = qCTRegisterClass<qCCinematicGo>::MetaClass()->CreateObjectPtrT<qCCinematicGo>();
                qCGameScene oScene;
                CinematicGameFuzzObject(*pDefault, &oState, oScene);
                qISerializer::_DestroyObject(pDefault);
                return 0;
            }
            qCGameScene oScene;
            CinematicGameFuzzObject(*pGo, nullptr, oScene);
        }
        qISerializer::_DestroyObject(pGo);
        if (bGo)
            return 0;
    }
    qCCinematic oLoaded;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oLoaded))
    {
        // A failed load keeps no bloc in the player's reach.
        if (oLoaded.m_vpBlocs.GetLength() != 0)
            std::abort();
        return 0;
    }
    {
        qCCinematic oFresh;
        if (!SavesTheSameTwice(oLoaded, oFresh, !bText))
            std::abort();
    }
    qIGame oGame;
    qCGameScene oScene;
    oScene._SetGame(&oGame);
    qCCameraSceneContext* const pCameraContext =
        qCTRegisterClass<qCCameraSceneContext>::MetaClass()->CreateObjectPtrT<qCCameraSceneContext>();
    oScene.AddSceneContext(*pCameraContext);
    {
        qCCinematic oCopy;
        oCopy.CopyFrom(oLoaded);
        CinematicGameFuzzPlay(oLoaded, oScene, *pCameraContext);
        CinematicGameFuzzPlay(oCopy, oScene, *pCameraContext);
    }
    oScene.DestroySceneContext(*pCameraContext);
    oScene._ClearGame();
    return 0;
}
