// A bloc that hands smooth noise around a mean to a game object's method
// each update, faded in and out at its ends.
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Engine/qGoDelegate.h"

class qCFloatNoiseMethodCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCFloatNoiseMethodCineBloc, qIDurationCineBloc, 119976522)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCFloatNoiseMethodCineBloc();
    qCFloatNoiseMethodCineBloc(qCFloatNoiseMethodCineBloc const&) = delete;  // cloned through serialization
    ~qCFloatNoiseMethodCineBloc() override;

    unsigned int GetClassId() const override { return c_uClassId; }
    // Mean, magnitude, frequency, phase; fades (>= 1); delegate.
    bool Serialize(qISerializer& a_roSerializer) override;
    void LoadData() override;
    void OnPostGameRegister() override;
    void UnloadData() override;
    void Update(qSTime const& a_roTime) override;
    // floor(D / 0.1) + 1 points of the preview at magnitude and mean 0.5.
    void GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const override;

    float _EvaluateAt(float a_fTime, float a_fMagnitude, float a_fMean) const;

    float m_fMagnitude = 1.0f;
    float m_fMean = 1.0f;
    float m_fFrequency = 10.0f;
    float m_fPhase = 0.0f;
    float m_fFadeInDuration = 0.3f;
    float m_fFadeOutDuration = 0.3f;
    qCGoDelegate m_oDelegate;
};
