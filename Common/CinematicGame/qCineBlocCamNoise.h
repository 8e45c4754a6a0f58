// The camera noise bloc: hangs a noise modifier under the root of the scene
// camera context for the bloc's span and drives its weight with an envelope
// that eases in at the start and out at the end. It never joins a camera
// root bloc, and does nothing in a scene without a camera context.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Cinematic/qCineBloc.h"

class qCCameraSceneContext;

class qCCineBlocCamNoise : public qICineBloc
{
    qDECLARE_CLASS(qCCineBlocCamNoise, qICineBloc, 110888494)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCCineBlocCamNoise() = default;
    // Member-wise: the copy shares the camera context.
    qCCineBlocCamNoise(qCCineBlocCamNoise const& a_roOther);
    qCCineBlocCamNoise& operator=(qCCineBlocCamNoise const&) = delete;
    unsigned int GetClassId() const override { return c_uClassId; }

    // Bloc, duration, move amount and frequency, roll amount and frequency, ease, maximum.
    bool Serialize(qISerializer& a_roSerializer) override;
    float GetDuration() const override { return m_fDuration; }
    bool CanSetDuration() const override { return true; }
    void SetDuration(float a_fDuration) override { m_fDuration = a_fDuration; }
    // Four points with an ease time, else the flat two; the vector takes that length.
    void GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const override;

    void LoadData() override;                   // finds the scene's camera context
    void UnloadData() override;                 // leaves the context's tree if still in it
    void Entering(qSTime const& a_roTime) override;
    void Update(qSTime const& a_roTime) override;     // weight = GetIntensityAt(bloc time)
    void Exiting(qSTime const& a_roTime) override;

    // The maximum eased in over the ease time from 0 and out over the ease
    // time to the duration; where both ramps apply the rise wins. An ease time
    // that is not finite eases nothing.
    float GetIntensityAt(float a_fTime) const;

    float m_fDuration = 5.0f;
    float m_fMaxIntensity = 1.0f;
    float m_fEaseInOut = 0.0f;                  // seconds, each way
    qCCameraSceneContext* m_pCameraContext = nullptr;   // not owned
    qCNoiseCameraModifier m_oCamModifier;
};
