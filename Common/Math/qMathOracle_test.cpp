// An independent oracle, for tests only: a widely used header-only math
// library, when installed, must give the same 16 floats in memory as our
// matrices (its column-major storage of M^T is our row-major storage of M), and
// the same quaternions and Euler angles. Quaternion interpolation is left out:
// the oracle's differs on purpose (no negation of the first argument, another
// threshold for the linear case).
#if __has_include(<glm/glm.hpp>)
#define Q_HAS_ORACLE 1
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#endif

#include "Common/Math/qMatrix4.h"

#include "Common/Kernel/qRandom.h"

#include <gtest/gtest.h>

#include <cmath>

#ifdef Q_HAS_ORACLE
namespace
{
void _ExpectSameFloats(qCMatrix4 const& a_m, glm::mat4 const& a_g, float a_fTolerance)
{
    float const* const pfOurs = &a_m.m_af[0][0];
    float const* const pfTheirs = glm::value_ptr(a_g);
    for (unsigned int i = 0; i < 16; ++i)
        EXPECT_NEAR(pfOurs[i], pfTheirs[i], a_fTolerance * std::fmax(1.0f, std::fabs(pfTheirs[i]))) << "float " << i;
}

glm::mat4 _ToOracle(qCMatrix4 const& a_m)
{
    return glm::make_mat4(&a_m.m_af[0][0]);
}

struct qCOracleTest : ::testing::Test
{
    qCRandom m_oRandom;
    qCOracleTest() { m_oRandom.m_uSeed = 4242; }
    float Get(float a_fMin, float a_fMax) { return m_oRandom.GetFloat(a_fMin, a_fMax); }
    qCVec3 GetVec(float a_fRange) { return {Get(-a_fRange, a_fRange), Get(-a_fRange, a_fRange), Get(-a_fRange, a_fRange)}; }
};
} // namespace

TEST_F(qCOracleTest, ProjectionsAndViews)
{
    for (int i = 0; i < 50; ++i)
    {
        float const fFov = Get(0.2f, 2.5f), fAspect = Get(0.5f, 3.0f), fNear = Get(0.01f, 2.0f), fFar = fNear + Get(1, 500);
        qCMatrix4 m;
        m.PerspectiveRH(fFov, fAspect, fNear, fFar, true);
        _ExpectSameFloats(m, glm::perspectiveRH_ZO(fFov, fAspect, fNear, fFar), 1e-5f);
        m.PerspectiveRH(fFov, fAspect, fNear, fFar, false);
        _ExpectSameFloats(m, glm::perspectiveRH_NO(fFov, fAspect, fNear, fFar), 1e-5f);

        qCVec3 const vEye = GetVec(10), vTarget = GetVec(10);
        qCVec3 const vUp = qCVec3(Get(-0.3f, 0.3f), 1.0f, Get(-0.3f, 0.3f));
        m.LookAtRH(vEye, vTarget, vUp);
        _ExpectSameFloats(m,
                          glm::lookAtRH(glm::vec3(vEye.m_fX, vEye.m_fY, vEye.m_fZ),
                                        glm::vec3(vTarget.m_fX, vTarget.m_fY, vTarget.m_fZ),
                                        glm::vec3(vUp.m_fX, vUp.m_fY, vUp.m_fZ)),
                          1e-4f);
    }
}

TEST_F(qCOracleTest, QuaternionsAndEulerAngles)
{
    for (int i = 0; i < 200; ++i)
    {
        // Away from the poles of the Y angle, where both sides choose freely.
        qCVec3 const vAngles(Get(-3.1f, 3.1f), Get(-1.5f, 1.5f), Get(-3.1f, 3.1f));
        qCQuaternion q;
        q.SetFromEuler(vAngles);
        glm::quat const g(glm::vec3(vAngles.m_fX, vAngles.m_fY, vAngles.m_fZ));
        EXPECT_NEAR(q.m_fX, g.x, 1e-6f);
        EXPECT_NEAR(q.m_fY, g.y, 1e-6f);
        EXPECT_NEAR(q.m_fZ, g.z, 1e-6f);
        EXPECT_NEAR(q.m_fW, g.w, 1e-6f);

        glm::vec3 const vTheirs = glm::eulerAngles(g);
        qCVec3 const vOurs = q.ComputeEuler();
        EXPECT_NEAR(vOurs.m_fX, vTheirs.x, 1e-4f);
        EXPECT_NEAR(vOurs.m_fY, vTheirs.y, 1e-4f);
        EXPECT_NEAR(vOurs.m_fZ, vTheirs.z, 1e-4f);

        qCMatrix4 m;
        m.SetOrientation(q);
        _ExpectSameFloats(m, glm::mat4_cast(g), 1e-6f);
    }
}

TEST_F(qCOracleTest, ProductsAndInverses)
{
    for (int i = 0; i < 100; ++i)
    {
        qCMatrix4 a, b;
        for (auto* pm : {&a, &b})
            for (auto& row : pm->m_af)
                for (float& f : row)
                    f = Get(-3, 3);
        qCMatrix4 m;
        m.Mul(a, b);
        _ExpectSameFloats(m, _ToOracle(a) * _ToOracle(b), 1e-5f);
        if (std::fabs(a.GetDeterminent()) > 0.1f)
        {
            m.Invert(a);
            _ExpectSameFloats(m, glm::inverse(_ToOracle(a)), 1e-3f);
            EXPECT_NEAR(a.GetDeterminent(), glm::determinant(_ToOracle(a)),
                        1e-4f * std::fmax(1.0f, std::fabs(a.GetDeterminent())));
        }
    }
}
#else
TEST(qCOracleTest, SkippedWithoutTheOracle)
{
    GTEST_SKIP() << "the oracle's headers are not installed";
}
#endif
