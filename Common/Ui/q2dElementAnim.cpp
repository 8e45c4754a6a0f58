// Element animations: the eased transform, the stored form and the global
// list. Unregistering clears the windows' plain pointers so none dangles.
#include "Common/Ui/q2dElementAnim.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUIWindow.h"

// Turns a progress into a window transform and keeps the list through which animations are found
// by name. A progress is eased once, and the eased value picks the scale, rotation and move from
// their ramps, which are combined into one matrix in that order. The manager keeps plain pointers
// to animations and to the windows using them, so both must leave its lists before they are
// destroyed; Unregister2dElemAnim goes through the windows to clear theirs.
qIMPLEMENT_CLASS(qC2dElementAnim);

void qC2dElementAnim::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("2d Element Anim"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

qC2dElementAnim::qC2dElementAnim()
{
    m_oMoveAnim.SetOrInsertAt(0.0f, qCVec2(0.0f, 0.0f));
    m_oScaleAnim.SetOrInsertAt(0.0f, qCVec2(1.0f, 1.0f));
    m_oRotAnim.SetOrInsertAt(0.0f, 0.0f);
}

bool qC2dElementAnim::Serialize(qISerializer& a_roSerializer)
{
    if (a_roSerializer.IsSaving())
        return a_roSerializer.Serialize(m_fDuration, nullptr) && m_oMoveAnim.Serialize(a_roSerializer, "Move")
            && m_oScaleAnim.Serialize(a_roSerializer, "Scale") && m_oRotAnim.Serialize(a_roSerializer, "Rot");
    // Loading fills locals and assigns the members only once all four parts have been read, so a
    // file cut short cannot leave half an animation.
    float fDuration = 0.0f;
    qCVec2Ramp oMove, oScale;
    qCFloatRamp oRot;
    if (!a_roSerializer.Serialize(fDuration, nullptr) || !oMove.Serialize(a_roSerializer, "Move")
        || !oScale.Serialize(a_roSerializer, "Scale") || !oRot.Serialize(a_roSerializer, "Rot"))
        return false;
    m_fDuration = fDuration;
    m_oMoveAnim = oMove;
    m_oScaleAnim = oScale;
    m_oRotAnim = oRot;
    return true;
}

float qC2dElementAnim::Ease(float a_fProgress)
{
    // Half a cosine wave: 0 gives (cos(-pi) + 1) / 2 = 0, 0.25 gives about 0.146, 1 gives 1. Past
    // 1 the wave comes down again, to 0 at 2, so a caller must hold the progress at 1 to stay at
    // the end.
    float const fEased = (std::cos((a_fProgress - 1.0f) * std::numbers::pi_v<float>) + 1.0f) * 0.5f;
    return fEased > 0.0f ? std::min(fEased, 1.0f) : 0.0f;   // NaN gives 0
}

void qC2dElementAnim::UpdateTransform(qCVec2 const& a_roPosition, qCVec2 const& a_roSize, float a_fProgress,
                                      qCMatrix2& a_roOut) const
{
    float const fEased = Ease(a_fProgress);
    qCVec2 const vCentre(a_roPosition.m_fX + 0.5f * a_roSize.m_fX, a_roPosition.m_fY + 0.5f * a_roSize.m_fY);
    a_roOut = qCMatrix2::Identity;
    if (m_oScaleAnim.IsNotEmpty())
    {
        qCVec2 const vScale = m_oScaleAnim.EvalAt(fEased);
        // The offset c - s * c keeps the centre in place: with centre 125 and scale 2 it is -125,
        // so 125 stays 125 and 100 goes to 75.
        a_roOut = {vScale.m_fX, 0.0f, 0.0f, vScale.m_fY, vCentre.m_fX - vScale.m_fX * vCentre.m_fX,
                   vCentre.m_fY - vScale.m_fY * vCentre.m_fY};
    }
    if (m_oRotAnim.IsNotEmpty())
    {
        float const fAngle = m_oRotAnim.EvalAt(fEased), fCos = std::cos(fAngle), fSin = std::sin(fAngle);
        // The offset is the centre minus the turned centre, which again leaves the centre where it
        // was.
        qCMatrix2 const m2Rot(fCos, fSin, -fSin, fCos, vCentre.m_fX - vCentre.m_fX * fCos + vCentre.m_fY * fSin,
                              vCentre.m_fY - vCentre.m_fX * fSin - vCentre.m_fY * fCos);
        a_roOut.Mul(m2Rot, a_roOut);   // the scale first, then the rotation
    }
    if (m_oMoveAnim.IsNotEmpty())
    {
        qCVec2 const vMove = m_oMoveAnim.EvalAt(fEased);
        // Added to the offset last, so the move is neither scaled nor turned: 1 is one unscaled
        // width or height.
        a_roOut.m_fTx += vMove.m_fX * a_roSize.m_fX;
        a_roOut.m_fTy += vMove.m_fY * a_roSize.m_fY;
    }
}

void qC2dElementAnim::UpdateTransform(qCUIWindow const& a_roWindow, float a_fProgress, qCMatrix2& a_roOut) const
{
    qCInt2 const i2Position = a_roWindow.ComputeScreenPosition();
    UpdateTransform(qCVec2(static_cast<float>(i2Position.m_iX), static_cast<float>(i2Position.m_iY)),
                    qCVec2(static_cast<float>(a_roWindow.GetWidth()), static_cast<float>(a_roWindow.GetHeight())),
                    a_fProgress, a_roOut);
}

// ---------------------------------------------------------------- manager

qC2dElementAnimMgr& qC2dElementAnimMgr::GrabAnimManager()
{
    static qC2dElementAnimMgr s_oMgr;
    return s_oMgr;
}

void qC2dElementAnimMgr::Register2dElemAnim(qC2dElementAnim const& a_roAnim)
{
    m_vpAnims.AddParam(&a_roAnim);
}

void qC2dElementAnimMgr::Unregister2dElemAnim(qC2dElementAnim const& a_roAnim)
{
    // Taken off the list first, so a lookup by name can no longer return it while the windows let
    // go.
    m_vpAnims.FindAndRemove(&a_roAnim);
    for (unsigned int u = 0; u < m_vpUsers.GetLength(); ++u)
        m_vpUsers[u]->_ForgetAnimation(a_roAnim);
}

qC2dElementAnim const* qC2dElementAnimMgr::FindAnim(qCTStr<char> const& a_rsName) const
{
    for (unsigned int u = 0; u < m_vpAnims.GetLength(); ++u)
        if (m_vpAnims[u]->m_sName == a_rsName)
            return m_vpAnims[u];
    return nullptr;
}

void qC2dElementAnimMgr::_AddUser(qCUIWindow& a_roWindow)
{
    // A window is listed once however many animations it holds, and no count is kept, so one
    // _RemoveUser takes it off; after that an unregistration no longer reaches it.
    if (!m_vpUsers.Find(&a_roWindow, nullptr))
        m_vpUsers.AddParam(&a_roWindow);
}

void qC2dElementAnimMgr::_RemoveUser(qCUIWindow& a_roWindow)
{
    m_vpUsers.FindAndRemove(&a_roWindow);
}
