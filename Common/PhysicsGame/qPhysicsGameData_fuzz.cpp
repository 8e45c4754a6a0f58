// Feeds any bytes to the object-file loaders as each physical object and
// component kind. A load must answer, never crash, leak or read past the
// input; an accepted object saves again to the same bytes, then runs its game
// cycle in a scene without a physics world (nothing may be made) and in one
// with the recording back end (everything made is let go at unregistration).
#include <cstdlib>
#include <cstring>

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Physics/qPhysics_testutil.h"
#include "Common/PhysicsGame/qBasicHeroGo.h"
#include "Common/PhysicsGame/qMergeMeshCookConfigGo.h"
#include "Common/PhysicsGame/qPhysicCharacterGoCpt.h"
#include "Common/PhysicsGame/qPhysicDynamicGo.h"
#include "Common/PhysicsGame/qPhysicStaticGo.h"
#include "Common/PhysicsGame/qTestCameraGo.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace
{
// Runs one whole game life on an object that has already been loaded. The caller keeps the object
// for another run, so this must leave it stopped, unregistered and without a scene.
template <class T>
void PhysicsFuzzCycle(T& a_ro, bool a_bWorld)
{
    qCGameScene oScene;
    // Declared after the scene, so it is destroyed first. That is why it is taken out of the scene
    // by hand at the end.
    qCPhysicsTestSceneContext oContext;
    if (a_bWorld)
        oScene.AddSceneContext(oContext);
    // Must come before registration, which looks for the physics world through the object's scene.
    a_ro.SetScene(&oScene);
    a_ro.OnGameRegister();
    a_ro.OnPostGameRegister();
    a_ro.GameStart();
    qSTime t;
    t.m_fDelta = 1.0f / 60.0f;
    oScene.m_tTime.m_fDelta = t.m_fDelta;
    // Moving after registration and start takes the path that shifts an object already made, not
    // just the one that stores a starting place.
    a_ro.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    a_ro.SetInitialRot(qCQuaternion::Identity);
    qCOBox3 oBox;
    a_ro.GetWorldOBox(oBox);
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    a_ro.DebugDraw(oRenderer, oInfo);
    a_ro.GameStop();
    a_ro.OnGameUnregister();
    // The scene is local and dies on return while the object lives on, so its pointer must not
    // stay behind.
    a_ro.SetScene(nullptr);
    // Checked in both modes: without a world the context was never added to the scene, so its
    // count must still be zero.
    if (oContext.m_oWorld.CountObjects() != 0)
        std::abort();                           // every body let go at unregistration
    if (a_bWorld)
        oScene.RemoveSceneContext(oContext);
}

// Refused input is a normal result and ends here quietly. Accepted input goes through the save
// comparison first, while the object is still as loaded, then through both cycles.
template <class T>
void PhysicsFuzzKind(uint8_t const* a_pData, size_t a_sSize)
{
    T oLoaded;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oLoaded))
        return;
    // Input opening with "//" is treated as text. The size test comes first so that a lone "/"
    // gives false without reading a second byte.
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    {
        T oFresh;
        if (!SavesTheSameTwice(oLoaded, oFresh, !bText))
            std::abort();
    }
    PhysicsFuzzCycle(oLoaded, false);
    // Same object as the run before, so this also covers registering again after an
    // unregistration.
    PhysicsFuzzCycle(oLoaded, true);
}

// A component cannot run alone, so a plain owner carries it through registration. The component is
// declared before the owner and outlives it, hence its removal before the end.
void PhysicsFuzzComponent(uint8_t const* a_pData, size_t a_sSize)
{
    qCGoCptStaticShapeList oLoaded;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oLoaded))
        return;
    qCGameScene oScene;
    qCPhysicsTestSceneContext oContext;
    oScene.AddSceneContext(oContext);
    qCPosRotGo oOwner;
    oOwner.SetScene(&oScene);
    oOwner.AddExistingComponent(oLoaded, "Shapes"_qs);
    oOwner.OnGameRegister();
    qCMatrix4 m = qCMatrix4::Identity;
    // Stretches the first axis to length 2 and leaves the others at 1, giving an uneven scale.
    m.SetRow(0, qCVec3(2.0f, 0.0f, 0.0f));
    oLoaded.SetTransform(m);
    // Flips whatever the input stored, so the input decides whether this switches on or off.
    oLoaded.SetActive(!oLoaded.IsActive());
    oLoaded.SetTranslation(qCVec3(1.0f, 0.0f, 0.0f));
    oOwner.OnGameUnregister();
    oOwner.RemoveComponent(oLoaded);
    if (oContext.m_oWorld.CountObjects() != 0)
        std::abort();
    oScene.RemoveSceneContext(oContext);
}

// The character component started in both modes' scenes, driven, stopped.
void PhysicsFuzzCharacter(uint8_t const* a_pData, size_t a_sSize)
{
    // Loaded once for both passes, so the second one starts a component that has already been
    // stopped.
    qCPhysicCharacterGoCpt oLoaded;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oLoaded))
        return;
    for (bool bWorld : {false, true})
    {
        qCGameScene oScene;
        qCPhysicsTestSceneContext oContext;
        if (bWorld)
            oScene.AddSceneContext(oContext);
        qCPosRotGo oOwner;
        oOwner.SetScene(&oScene);
        oOwner.AddExistingComponent(oLoaded, "Character"_qs);
        oOwner.OnGameRegister();
        oOwner.GameStart();
        oLoaded.SetPos(qCVec3(1.0f, 2.0f, 3.0f));
        oLoaded.Move(qCVec3(1.0f, 0.0f, 0.0f), 1.0f / 60.0f);
        oLoaded.Jump(1.0f / 60.0f, 1.0f);
        qSTime t;
        t.m_fDelta = 1.0f / 60.0f;
        // One frame of 1/60 second, run by hand so that scheduled work gets its turn before the
        // stop.
        oScene.GrabScheduler().Run(t);
        (void)oLoaded.IsOnGround();
        oOwner.GameStop();
        oOwner.OnGameUnregister();
        oOwner.RemoveComponent(oLoaded);
        oOwner.SetScene(nullptr);
        if (oContext.m_oWorld.CountObjects() != 0)
            std::abort();
        if (bWorld)
            oScene.RemoveSceneContext(oContext);
    }
}
} // namespace

// Offers the same bytes to each kind in turn. A kind that refuses them does not stop the next, and
// a broken rule ends the process through abort.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    // The static's initialiser runs on the first input only, before any load, and later inputs
    // skip it.
    static bool const s_bStarted = [] {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
        return true;
    }();
    (void)s_bStarted;
    PhysicsFuzzKind<qCPhysicStaticBoxGo>(a_pData, a_sSize);
    PhysicsFuzzKind<qCPhysicStaticExtentGo>(a_pData, a_sSize);
    PhysicsFuzzKind<qCPhysicStaticShapeListGo>(a_pData, a_sSize);
    PhysicsFuzzKind<qCPhysicDynamicBoxGo>(a_pData, a_sSize);
    PhysicsFuzzKind<qCPhysicTerrainGo>(a_pData, a_sSize);
    PhysicsFuzzKind<qCBasicCamGo>(a_pData, a_sSize);
    PhysicsFuzzKind<qCSphericalCameraGo>(a_pData, a_sSize);
    PhysicsFuzzKind<qCBasicHeroGo>(a_pData, a_sSize);
    {
        // The merge tool from level data: its directory name stays under the root or is refused.
        qCMergeMeshCookConfigGo o;
        if (LoadObjectFileBytes(a_pData, a_sSize, o))
        {
            qCTString<char> const s = o.ComputeRepertoryName();
            // The path is tested only when the stored name passes the check: an accepted name
            // giving "root/../x" would abort.
            if (qCMergeMeshCookConfigGo::IsSafeDirectoryName(o.m_sDirectoryName) && std::strstr(s.m_sz, "/../"))
                std::abort();
            o.ClusterMaterials();
        }
    }
    PhysicsFuzzComponent(a_pData, a_sSize);
    PhysicsFuzzCharacter(a_pData, a_sSize);
    {
        // The visible mesh's own cycle needs the render libraries: stored form only.
        qCStaticColMeshGO oLoaded;
        bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
        qCStaticColMeshGO oFresh;
        // The comparison runs only after a successful load, since && stops at a refusal.
        if (LoadObjectFileBytes(a_pData, a_sSize, oLoaded) && !SavesTheSameTwice(oLoaded, oFresh, !bText))
            std::abort();
    }
    {
        qCPhysicStaticBoxGoState o;
        // The result is ignored: the load only has to return, whether it accepts or refuses.
        LoadObjectFileBytes(a_pData, a_sSize, o);
    }
    {
        qCBasicHeroAiMoveCall o;
        bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
        qCBasicHeroAiMoveCall oFresh;
        if (LoadObjectFileBytes(a_pData, a_sSize, o) && !SavesTheSameTwice(o, oFresh, !bText))
            std::abort();
    }
    {
        qCPhysicStaticExtentGoState o;
        LoadObjectFileBytes(a_pData, a_sSize, o);
    }
    return 0;
}
