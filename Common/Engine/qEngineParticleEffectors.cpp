// Fading particles near the game camera.
#include "Common/Engine/qEngineParticleEffectors.h"

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qParticleEffectorKit.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qC3dParticleEffectorFadeNearCamSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorFadeNearCam);

void qC3dParticleEffectorFadeNearCamSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Fade Near Cam"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qParticleEffectorKit::AddAttribute(a_roMetaClass, "m_oFadeInterval",
                                       &qC3dParticleEffectorFadeNearCamSettings::m_oFadeInterval, nullptr, &qCUnit::M);
}

// Pairs these settings with their effector. The cast of m_pSettings in UpdateTank relies on this
// pairing.
qIMetaClass* qC3dParticleEffectorFadeNearCamSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorFadeNearCam>::MetaClass();
}

// The base part comes first, and a failure there skips the interval. This order is the stored
// layout.
bool qC3dParticleEffectorFadeNearCamSettings::Serialize(qISerializer& s)
{
    return qI3dParticleEffectorSetting::Serialize(s) && m_oFadeInterval.Serialize(s, "");
}

// Scales alpha by the distance to the camera: with an interval of 1 to 3 m, a particle at 2 m
// keeps half its alpha.
void qC3dParticleEffectorFadeNearCam::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx)
{
    qC3dParticleEffectorFadeNearCamSettings const* const p =
        static_cast<qC3dParticleEffectorFadeNearCamSettings const*>(m_pSettings);
    if (!p || !a_roCtx.m_pGameScene || a_roTank.m_uLivingCount == 0)
        return;
    qIGame* const pGame = a_roCtx.m_pGameScene->GetGame();
    if (!pGame)
        return;
    qCMatrix4 mCamera;
    // The inverted view matrix maps camera space to the world, so its translation is the camera's
    // position.
    pGame->GrabCamera().ComputeInvertedViewMatrix(mCamera);
    qCVec3 vCamera = mCamera.GetTranslation();
    // Moving the one camera point into the particles' frame spares transforming every particle.
    if (a_roCtx.m_pWorldMatrix)
        vCamera = a_roCtx.m_pWorldMatrix->OrthoInvTransformPoint(vCamera);
    float const fLo = p->m_oFadeInterval.m_fMin;
    float const fHi = p->m_oFadeInterval.m_fMax;
    // Infinite when both ends are equal, but then no distance reaches the line that uses it.
    float const fInvRange = 1.0f / (fHi - fLo);
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        float const d2 = (r.m_v3Pos - vCamera).GetSquareNorm();
        // Squared distances avoid the root for particles out of range. The negated test also
        // leaves a particle alone when its distance is NaN.
        if (!(d2 < fHi * fHi))
            return;
        if (d2 < fLo * fLo)
            r.m_cColor.m_fA = 0.0f;
        else
            r.m_cColor.m_fA *= (std::sqrt(d2) - fLo) * fInvRange;
    });
}
