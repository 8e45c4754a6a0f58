// The service's smoothing, securing, freeze and ground steps.
#include "K/KCore/CKSrvCamera.h"

void CKSrvCamera::ApplyTargetObjectifConstraint(float, CVector3&) {}
void CKSrvCamera::SmoothTarget(unsigned, float) {}
void CKSrvCamera::SmoothCamera(unsigned, float) {}
void CKSrvCamera::FindGroundContactOnFinalCamPos(CVector3&, CVector3 const&, CVector3 const&, CVector3 const&, float) {}
void CKSrvCamera::SecuritizeTarget(unsigned, CVector3 const&, CVector3 const&, float) {}
void CKSrvCamera::ApplyAntiTwistSystemOnCalculationCamera(float) {}
