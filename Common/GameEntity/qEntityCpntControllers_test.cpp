// The key and basic pad controllers on the input module: a pad driver of the
// test's own holds the buttons and sticks, and each frame runs the module's
// update, then the scene's.
#include "Common/GameEntity/qEntityCpntControllers.h"
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"

#include "Common/Basis/qCamera.h"
#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPadDriver.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qPlatform.h"

namespace qEntityCpntControllersTest
{
class ControllerPad : public qIInputPadDriver
{
public:
    ControllerPad() : qIInputPadDriver(1) {}
    bool UpdateState(qCInputPadState& a_ro) override
    {
        a_ro.m_uButtons = m_uButtons;
        a_ro.m_oLeftStick.SetPosition(m_vLeftStick);
        return true;
    }
    uint32_t m_uButtons = 0;
    qCVec2 m_vLeftStick;
};

// The module with the test's pad in focus; every key action gone at the end.
struct ControllerInput
{
    ControllerInput()
    {
        qPlatform::SetHasFocusFunction([] { return true; });
        g_oInputsModule._qInputPadDriverChangeTo(m_pPad);
    }
    ~ControllerInput()
    {
        while (!qCInputModule::GetKeyActions().IsEmpty())
            qCInputModule::GetKeyActions().GetFirst()->RemoveFromModule();
        g_oInputsModule._qInputPadDriverChangeTo(nullptr);
        g_oInputsModule._UpdateModule(m_oTime);
        qPlatform::SetHasFocusFunction(nullptr);
    }
    template <class W>
    void Frame(W& a_roWorld)
    {
        m_oTime.Increment(0.04f);
        g_oInputsModule._UpdateModule(m_oTime);
        a_roWorld.Frame(0.04f);
    }
    ControllerPad* m_pPad = new ControllerPad;                 // the module's from now on
    qSTime m_oTime;
};
} // namespace qEntityCpntControllersTest

using namespace qEntityCpntControllersTest;

TEST(qCEntityCpntKeyController, HoldingAKeyKeepsItsTargetActive)
{
    ControllerInput in;
    qCEntityLogicWorld w;
    w.Rec("R");
    w.Rec("R2");
    qCEntityCpntKeyControllerSettings* const pK = w.Add<qCEntityCpntKeyControllerSettings>("K");
    pK->m_bAutoActivate = true;
    qEntityLogicPick(pK->m_oTargetCpnt, "R");
    qCEntityCpntKeyControllerSettings* const pK2 = w.Add<qCEntityCpntKeyControllerSettings>("K2");
    pK2->m_eKey = 95;
    qEntityLogicPick(pK2->m_oTargetCpnt, "R2");
    qCEntityCpntKeyControllerSettings* const pFar = w.Add<qCEntityCpntKeyControllerSettings>("Far");
    pFar->m_eKey = 100000;                                     // past the key table: never pressed
    pFar->m_bAutoActivate = true;
    qEntityLogicPick(pFar->m_oTargetCpnt, "R2");
    w.Start();
    qIEntityCpnt* const pR = w.Cpnt("R");
    in.Frame(w);
    EXPECT_FALSE(pR->IsActivated());
    in.m_pPad->m_uButtons = 1;
    in.Frame(w);
    EXPECT_TRUE(pR->IsActivated());
    in.Frame(w);
    EXPECT_TRUE(pR->IsActivated());
    // An eaten key counts as released: another action on the key eats it this frame.
    qCInputKeyAction oUi(94, 0);
    oUi.AddToModule(0);
    g_oInputsModule._UpdateModule(in.m_oTime);
    oUi.SetEatenThisFrame();
    w.Frame(0.04f);
    EXPECT_FALSE(pR->IsActivated());
    in.Frame(w);
    EXPECT_TRUE(pR->IsActivated());
    in.m_pPad->m_uButtons = 0;
    in.Frame(w);
    EXPECT_FALSE(pR->IsActivated());
    EXPECT_FALSE(w.Cpnt("R2")->IsActivated());
    // A controller activated later gets the higher priority.
    w.On("K2");
    qCEntityCpntKeyController* const p1 = w.CpntT<qCEntityCpntKeyController>("K");
    qCEntityCpntKeyController* const p2 = w.CpntT<qCEntityCpntKeyController>("K2");
    EXPECT_GT(p2->m_oKeyAction.GetPriority(), p1->m_oKeyAction.GetPriority());
    EXPECT_TRUE(p2->m_oKeyAction.IsInModule());
    w.Off("K2");
    EXPECT_FALSE(p2->m_oKeyAction.IsInModule());
}

TEST(qCEntityCpntBasicPadController, ButtonsAndSticks)
{
    ControllerInput in;
    qCEntityLogicWorld w;
    for (char const* sz : {"Down", "Right", "Up"})
        w.Rec(sz);
    qCEntityCpntBasicPadControllerSettings* const p = w.Add<qCEntityCpntBasicPadControllerSettings>("Pad");
    p->m_bAutoActivate = true;
    qEntityLogicPick(p->m_oQuadDownCpnt, "Down");
    qEntityLogicPick(p->m_oQuadRightCpnt, "Right");
    qEntityLogicPick(p->m_oQuadUpCpnt, "Up");                   // left picks nothing
    w.Listen("Pad", 268064144);
    w.Listen("Pad", 268064132);
    w.Start();
    qCEntityCpntBasicPadController* const pPad = w.CpntT<qCEntityCpntBasicPadController>("Pad");
    qCInputPadStickState oLeft, oRight;
    oLeft.m_fDeadZone = oRight.m_fDeadZone = 0.0f;
    pPad->m_oLeftStick.SetInputPadStick(&oLeft);
    pPad->m_oRightStick.SetInputPadStick(&oRight);
    in.m_pPad->m_uButtons = 1u | 4u | 8u;                        // down, left, up
    oLeft.SetPosition(qCVec2(0.05f, 0.08f));                   // inside 0.1
    oRight.SetPosition(qCVec2(0.0f, 1.0f));
    w.Take();
    in.Frame(w);
    EXPECT_TRUE(w.Cpnt("Down")->IsActivated());
    EXPECT_FALSE(w.Cpnt("Right")->IsActivated());
    EXPECT_TRUE(w.Cpnt("Up")->IsActivated());
    // The default camera (outside a game) looks from (10, 10, 10) at the origin.
    qCCamera const oCamera;
    qCVec3 const at = oCamera.GetAtDirFlat(), left = oCamera.GetLeftDirFlat();
    char ac[96];
    std::snprintf(ac, sizeof(ac), "Pad.268064132=(%.4g, 0, %.4g)", static_cast<double>(-at.m_fX), static_cast<double>(-at.m_fZ));
    std::vector<std::string> v = w.Take();
    EXPECT_EQ(v, (std::vector<std::string>{"on Down", "on Up", "Pad.268064144=(0, 0, 0)", ac}));
    oLeft.SetPosition(qCVec2(1.0f, 0.0f));
    in.Frame(w);
    std::snprintf(ac, sizeof(ac), "Pad.268064144=(%.4g, 0, %.4g)", static_cast<double>(-left.m_fX), static_cast<double>(-left.m_fZ));
    v = w.Take();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], ac);
}

#include <fstream>
#include <sstream>

#include "Common/Engine/qGame.h"
#include "Common/GameEntity/qEntityCpntCharacterMove.h"
#include "Common/GameEntity/qEntityCpntPadSteering.h"
#include "Common/GameEntity/qEntityCpntTopDownCamera.h"

// The whole chain in a game: the pad's left stick held up (y = -1, as the
// Up key makes it) turned by the game camera into a
// stick direction, pad steering, character move and the top-down camera.
// Each frame's entity position, camera position, look-at and fov, against a
// reference trace (written anew with Q_REGENERATE_REFERENCE_IMAGES set).
TEST(qCEntityCpntBasicPadController, GoldenTraceOfThirtyFramesOfUp)
{
    ControllerInput in;
    struct qCWalkTestGame : qIGame
    {
    } oGame;
    qCEntityLogicWorld w;
    w.m_oScene._SetGame(&oGame);
    w.Add<qCEntityCpntBasicPadControllerSettings>("Pad")->m_bAutoActivate = true;
    qCEntityCpntPadSteeringSettings* const pSteer = w.Add<qCEntityCpntPadSteeringSettings>("Steer");
    pSteer->m_bAutoActivate = true;
    qEntityLogicPick(pSteer->m_oPadValuePicker, "Pad", qCEntityCpntBasicPadController::c_iLeftStickValueId);
    qCEntityCpntCharacterMoveSettings* const pMove = w.Add<qCEntityCpntCharacterMoveSettings>("Move");
    pMove->m_bAutoActivate = true;
    pMove->m_fMaxMoveSpeed = 5.0f;
    pMove->m_fMoveAcceleration = 10.0f;
    qEntityLogicPick(pMove->m_oSteeringValuePicker, "Steer", qCEntityCpntPadSteering::c_iSteeringValueId);
    w.Add<qCEntityCpntTopDownCameraSettings>("Cam")->m_bAutoActivate = true;
    w.Start();
    qCEntityCpntTopDownCamera* const pCam = w.CpntT<qCEntityCpntTopDownCamera>("Cam");
    in.m_pPad->m_vLeftStick = qCVec2(0.0f, -1.0f);
    std::ostringstream oTrace;
    for (int i = 0; i < 30; ++i)
    {
        in.Frame(w);
        qCVec3 const& p = w.m_pEntity->GetPosition();
        qCCamera const& c = pCam->m_oCamera;
        char ac[256];
        std::snprintf(ac, sizeof(ac), "%2d (%.4f, %.4f, %.4f) (%.3f, %.3f, %.3f) (%.4f, %.4f, %.4f) %.3f\n", i, static_cast<double>(p.m_fX),
                      static_cast<double>(p.m_fY), static_cast<double>(p.m_fZ), static_cast<double>(c.m_vPos.m_fX),
                      static_cast<double>(c.m_vPos.m_fY), static_cast<double>(c.m_vPos.m_fZ), static_cast<double>(c.m_vTarget.m_fX),
                      static_cast<double>(c.m_vTarget.m_fY), static_cast<double>(c.m_vTarget.m_fZ), static_cast<double>(c.m_fFovY));
        oTrace << ac;
    }
    // It walks away from the game camera, along its flat at direction.
    qCVec3 const at = oGame.GrabCamera().GetAtDirFlat();
    qCVec3 const& p = w.m_pEntity->GetPosition();
    EXPECT_GT(p.m_fX * at.m_fX + p.m_fZ * at.m_fZ, 1.0f);
    EXPECT_NEAR(p.m_fX * at.m_fZ - p.m_fZ * at.m_fX, 0.0f, 1e-3f);
    std::string const sPath = std::string(Q_TEST_SOURCE_DIR) + "/testdata/WalkUpTrace.txt";
    EXPECT_EQ(oTrace.str(), qReferenceText(sPath, oTrace.str()));
    w.m_oScene.m_pContext->GrabSpawner().DespawnAll();
    w.m_oScene._ClearGame();
}
