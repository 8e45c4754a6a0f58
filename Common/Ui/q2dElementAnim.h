// qC2dElementAnim: a named 2D element animation (move, scale and rotation
// curves over one eased progress) turned into a window transform, and
// qC2dElementAnimMgr, the one global list where descriptions and windows
// find animations by name. The manager owns nothing it lists.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qMatrix2.h"
#include "Common/Math/qRamp.h"
#include "Common/Serialization/qSerializable.h"

class qCUIWindow;

class qC2dElementAnim : public qISerializable
{
    qDECLARE_CLASS(qC2dElementAnim, qISerializable, 263665083)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qC2dElementAnim();
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // a failed load leaves the animation as it was
    virtual void OnGameRegister() {}
    virtual void OnGameUnregister() {}

    // Scale about the centre, then rotation about it, then the move as a
    // fraction of the size; ramps without keys are left out.
    void UpdateTransform(qCVec2 const& a_roPosition, qCVec2 const& a_roSize, float a_fProgress, qCMatrix2& a_roOut) const;
    void UpdateTransform(qCUIWindow const& a_roWindow, float a_fProgress, qCMatrix2& a_roOut) const;
    static float Ease(float a_fProgress);                     // slow at both ends, in 0..1
    bool HasTimedPlay() const { return m_fDuration > 0.0f; }  // false for NaN too

    qCVec2Ramp m_oMoveAnim;
    qCVec2Ramp m_oScaleAnim;
    qCFloatRamp m_oRotAnim;
    float m_fDuration = 1.0f;                                 // seconds
    qCTString<char> m_sName;                                  // not stored: the owner's name
};

class qC2dElementAnimMgr
{
public:
    virtual ~qC2dElementAnimMgr() = default;

    static qC2dElementAnimMgr* GetAnimManager() { return &GrabAnimManager(); }
    static qC2dElementAnimMgr& GrabAnimManager();

    void Register2dElemAnim(qC2dElementAnim const& a_roAnim);   // no duplicate check
    // Also clears the animation from every window that still points at it.
    void Unregister2dElemAnim(qC2dElementAnim const& a_roAnim);
    qC2dElementAnim const* FindAnim(qCTStr<char> const& a_rsName) const;   // the first registered

    // Windows holding an animation pointer say so, for the unregistration.
    void _AddUser(qCUIWindow& a_roWindow);
    void _RemoveUser(qCUIWindow& a_roWindow);

    qCTVector<qC2dElementAnim const*> m_vpAnims;
    qCTVector<qCUIWindow*> m_vpUsers;
};
