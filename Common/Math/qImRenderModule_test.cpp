/*
 * Exercises the module that ages and draws timed debug spheres, using a recording renderer whose
 * text log shows each sphere's centre, radius and colour. Spheres are added, aged by Update with a
 * hand-made time step, and drawn at their present age. The fixture's tests all work on the one
 * module the singleton pointer names, so its list is emptied after each test.
 */
#include "Common/Math/qImRenderModule.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Kernel/qTime.h"
#include "Common/Math/qImRenderer_testutil.h"

namespace
{
// One increment from a fresh time makes the frame delta, the value Update reads, equal to the
// step.
qSTime ImRenderModuleTest_Step(float a_fDelta)
{
    qSTime t;
    t.Increment(a_fDelta);
    return t;
}

// A module of its own: the static one stays the singleton.
struct qCImRenderModuleTest : public ::testing::Test
{
    // _GrabPointer yields the address of the singleton pointer, hence the two dereferences.
    qCImRenderModule& Module() { return **qCImRenderModule::_GrabPointer(); }
    void TearDown() override { Module().m_vAnimatedSpheres.Clear(); }
};
} // namespace

TEST_F(qCImRenderModuleTest, ASphereLivesOneUpdatePastItsDurationAndIsDrawnAtItsEnd)
{
    qCRecordingImRenderer oRenderer;
    // Through the renderer, which hands it to the module.
    oRenderer.AddAnimatedSphere(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(4.0f, 0.0f, 0.0f), 1.0f, 3.0f, 1.0f, qColors::Red);
    ASSERT_EQ(Module().m_vAnimatedSpheres.GetLength(), 1u);
    // Halfway through, the centre is 0.5 * 4 = 2 and the radius 0.5 * 1 + 0.5 * 3 = 2.
    Module().Update(ImRenderModuleTest_Step(0.5f));
    Module().Draw(oRenderer);
    Module().Update(ImRenderModuleTest_Step(0.5f));   // elapsed == duration: kept
    ASSERT_EQ(Module().m_vAnimatedSpheres.GetLength(), 1u);
    Module().Draw(oRenderer);
    EXPECT_EQ(oRenderer.Log(), "Sphere at (2|0|0) r2 c(1 0 0 1) [WDT s1]\n"
                               "Sphere at (4|0|0) r3 c(1 0 0 1) [WDT s1]\n");
    // The age of 1.001 is now strictly past the duration of 1.
    Module().Update(ImRenderModuleTest_Step(0.001f));
    EXPECT_EQ(Module().m_vAnimatedSpheres.GetLength(), 0u);
}

TEST_F(qCImRenderModuleTest, RemovalsKeepTheSurvivorsOrder)
{
    // After one second the entries 0, 2 and 4 have expired, so removals alternate with survivors.
    float const afDurations[] = {0.1f, 5.0f, 0.2f, 6.0f, 0.1f, 7.0f};
    for (float f : afDurations)
        Module().AddAnimatedSphere(qCVec3(f, 0.0f, 0.0f), qCVec3(f, 0.0f, 0.0f), 1.0f, 1.0f, f, qColors::White);
    Module().Update(ImRenderModuleTest_Step(1.0f));
    ASSERT_EQ(Module().m_vAnimatedSpheres.GetLength(), 3u);
    EXPECT_EQ(Module().m_vAnimatedSpheres[0].m_fDuration, 5.0f);
    EXPECT_EQ(Module().m_vAnimatedSpheres[1].m_fDuration, 6.0f);
    EXPECT_EQ(Module().m_vAnimatedSpheres[2].m_fDuration, 7.0f);
}

TEST_F(qCImRenderModuleTest, ADurationOfZeroOrNaNDrawsTheEndStateNotNaN)
{
    qCRecordingImRenderer oRenderer;
    Module().AddAnimatedSphere(qCVec3(), qCVec3(1.0f, 2.0f, 3.0f), 1.0f, 5.0f, 0.0f, qColors::White);
    Module().AddAnimatedSphere(qCVec3(), qCVec3(1.0f, 2.0f, 3.0f), 1.0f, 5.0f, std::nanf(""), qColors::White);
    // Drawn without an Update, so the age is 0 and the first sphere would divide 0 by 0. Update
    // would not remove the second, as no age compares greater than NaN; TearDown clears it.
    Module().Draw(oRenderer);
    EXPECT_EQ(oRenderer.Log(), "Sphere at (1|2|3) r5 c(1 1 1 1) [WDT s1]\n"
                               "Sphere at (1|2|3) r5 c(1 1 1 1) [WDT s1]\n");
}

TEST(qCImRenderModule, TheSingletonIsTheStaticInstanceAndAnotherDoesNotTakeItsPlace)
{
    qCImRenderModule* const pStatic = *qCImRenderModule::_GrabPointer();
    ASSERT_NE(pStatic, nullptr);
    {
        // Constructing a module points the singleton at it. The pointer is put back while oOther
        // still lives, since the other tests reach their module through it, and the last check
        // shows that oOther's destruction leaves it alone.
        qCImRenderModule oOther;
        EXPECT_EQ(*qCImRenderModule::_GrabPointer(), &oOther);
        *qCImRenderModule::_GrabPointer() = pStatic;
    }
    EXPECT_EQ(*qCImRenderModule::_GrabPointer(), pStatic);
}
