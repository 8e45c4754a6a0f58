// The physical character component: stored form, the body's life, the
// movement calls for either kind of body, and the capsule's ground test.
#include "Common/PhysicsGame/qPhysicCharacterGoCpt.h"

#include <cmath>

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Physics/qPhysicWorld.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Kernel/qTime.h"
#include "Common/Serialization/qSerializer.h"

// Gives a game object a physical body in one of two forms and hides the difference behind one set
// of movement calls. GameStart makes either the world's character or a dynamic capsule, by the
// mode flag, so at most one of the two body pointers is set and calls test the character first,
// then the capsule. The character answers ground tests itself. The capsule relies on a scheduled
// step that refreshes the air time IsOnGround compares with a threshold. GameStop leaves that step
// before it destroys the body.
qIMPLEMENT_CLASS(qCPhysicCharacterGoCpt);

namespace qPhysicCharacterLocal
{
using Step = qCTGameAtomArrayScheduleStep<qCPhysicCharacterGoCpt, &qCPhysicCharacterGoCpt::_GameUpdateCapsuleBody,
                                          qCPhysicCharacterGoCpt::c_iStepPriority, qCPhysicCharacterGoCpt::c_uClassId,
                                          false>;

// What the contact callback needs, handed through the query's user data so
// that ground tests never share state.
struct GroundQuery
{
    float m_fBottomY;
    // Stays false when no contact qualifies and when the query is skipped; the step takes both as
    // no ground.
    bool m_bGrounded = false;
};

void OnContact(qIPhysicObject&, qCVec3 const& a_vPoint, qCVec3 const& a_vNormal, void* a_pData)
{
    // Contacts can only set the flag, so one good contact is enough and their order does not
    // matter.
    GroundQuery& r = *static_cast<GroundQuery*>(a_pData);
    // For a unit normal, Y above 0.3 admits surfaces up to about 72° from level. Both comparisons
    // are strict, so a normal of exactly 0.3 is refused.
    if (a_vPoint.m_fY < r.m_fBottomY && a_vNormal.m_fY > 0.3f)
        r.m_bGrounded = true;
}

qCMatrix4 StartMatrix(qCGameObject const* a_pOwner)
{
    qCMatrix4 m = qCMatrix4::Identity;
    qCVec3 vPos;
    if (a_pOwner)
    {
        m.SetOrientation(a_pOwner->GetInitialRot());
        vPos = a_pOwner->GetInitialPos();
    }
    // Ten metres up: the owner places the body where it wants right after.
    m.SetRow(3, vPos + qCVec3(0.0f, 10.0f, 0.0f));
    return m;
}
} // namespace qPhysicCharacterLocal

void qCPhysicCharacterGoCpt::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Character component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Character.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
    // Only serves to give qPhysicsGameOffset an object and its members. It is never started, so
    // its destructor finds no body to stop.
    qCPhysicCharacterGoCpt const o;
    auto const Float = [&](char const* a_szName, float const& a_rf) -> qIMetaAttribute& {
        return qTRegisterAttribute<float>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), qCTStr<char>(a_szName),
                                          qPhysicsGameOffset(o, a_rf));
    };
    Float("m_fWidth", o.m_fWidth).SetUnit(qCUnit::M);
    Float("m_fHeight", o.m_fHeight).SetUnit(qCUnit::M);
    Float("m_fGravity", o.m_fGravity).m_oUnit.Set(&qCUnit::M_S2, &qCUnit::G);
    Float("m_fFallSpeed", o.m_fFallSpeed).SetUnit(qCUnit::M_S);
    Float("m_fStepHeight", o.m_fStepHeight).SetUnit(qCUnit::M);
    Float("m_fMaxSlope", o.m_fMaxSlope).SetUnit(qCUnit::Rad);
    Float("m_fJumpUpSpeed", o.m_fJumpUpSpeed).SetUnit(qCUnit::M_S);
    Float("m_fJumpForceForward", o.m_fJumpForceForward).SetUnit(qCUnit::M_S);
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bUseBuiltInCharacter"_qs,
                              qPhysicsGameOffset(o, o.m_bUseBuiltInCharacter));
}

// A virtual call from a destructor runs this class's GameStop, as any derived part is already
// gone. After a normal stop both pointers are null and nothing is done twice.
qCPhysicCharacterGoCpt::~qCPhysicCharacterGoCpt()
{
    // A component destroyed while started lets its body go first.
    if (m_pCharacter || m_pCapsule)
        GameStop();
}

bool qCPhysicCharacterGoCpt::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    // Saving uses the current minor; loading uses the one recorded for this class in the data, and
    // the reads below must keep the stored order.
    unsigned int const uMinor = bSaving ? c_uMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoComponent::Serialize(s) || !s.Serialize(m_fWidth, "") || !s.Serialize(m_fHeight, "") ||
        !s.Serialize(m_fGravity, "") || !s.Serialize(m_fFallSpeed, "") || !s.Serialize(m_fStepHeight, ""))
        return false;
    // The two words sit between the step height and the mode, so they must be consumed or the
    // later fields would shift. At minors 0 and 5 the filter keeps the value it had.
    if (!bSaving && uMinor >= 1 && uMinor <= 4)
    {
        unsigned short uFlags = 0, uMask = 0;
        if (!s.Serialize(uFlags, "") || !s.Serialize(uMask, ""))
            return false;
        m_oFilter.Set(uFlags, uMask);
    }
    // A field newer than the data is skipped and keeps its member value. In a fresh component,
    // minor 1 data therefore leaves the mode at true.
    if (uMinor >= 2 && !s.Serialize(m_bUseBuiltInCharacter, ""))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_fJumpUpSpeed, ""))
        return false;
    if (uMinor >= 4 && !s.Serialize(m_fMaxSlope, ""))
        return false;
    // A save writes whatever the members hold; only a load is tested. The members are already
    // assigned when the test below refuses them.
    if (bSaving)
        return true;
    // Sizes and speeds from data reach a back end: a non-finite one is refused.
    for (float f : {m_fWidth, m_fHeight, m_fGravity, m_fFallSpeed, m_fStepHeight, m_fJumpUpSpeed, m_fMaxSlope})
        if (!std::isfinite(f))
            return false;
    return true;
}

bool qCPhysicCharacterGoCpt::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    return a_roInfo.HandleClassNameChange("qCGoCptCharacter"_qs, ClassName()) ||
           qCGoComponent::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCPhysicCharacterGoCpt::GameStart()
{
    qCGoComponent::GameStart();
    if (m_bStartEnabled)
        _Create();
}

void qCPhysicCharacterGoCpt::_Create()
{
    using namespace qPhysicCharacterLocal;
    // No world: nothing is made and the owner moves itself.
    qIPhysicWorld* const pWorld = qGetPhysicWorld(GetScene());
    // An existing body also ends the call, so a second start cannot overwrite the pointer and lose
    // the first body.
    if (!pWorld || m_pCharacter || m_pCapsule)
        return;
    if (m_bUseBuiltInCharacter)
    {
        qIPhysicCharacter* const p = pWorld->CreateCharacter(m_oFilter, m_fWidth, m_fHeight, m_fStepHeight);
        if (!p)
            return;
        // These settings reach the character only here. Later edits of slope or fall speed do not
        // touch a living body; only gravity and jump speed are sent again, by SetEnableGravity and
        // Jump.
        p->SetMaxSlope(m_fMaxSlope);
        p->SetFallSpeed(m_fFallSpeed);
        p->SetGravity(m_fGravity);
        p->SetTransform(StartMatrix(GetOwnerGo()));
        p->SetJumpSpeed(m_fJumpUpSpeed);
        m_pCharacter = p;
        return;
    }
    // The capsule gets a mass of 1 but none of the gravity, fall speed, step height or slope
    // settings.
    m_pCapsule = pWorld->CreateDynamicCapsule(m_oFilter, 1.0f, m_fWidth, m_fHeight);
    if (!m_pCapsule)
        return;
    m_pCapsule->SetTransform(StartMatrix(GetOwnerGo()));
    // Only turning about Y stays free, so contacts cannot tip the capsule over. SetPos and GetPos
    // measure half its height straight along Y and rely on this.
    m_pCapsule->SetAllowedRotationAxes(false, true, false);
    Step::RegisterToSchedulerT(GetScene()->GrabScheduler(), *this, qCTStr<char>(), Step::c_iPriority, Step::c_uId,
                               Step::c_bParallel);
    m_bInStep = true;
}

void qCPhysicCharacterGoCpt::GameStop()
{
    using namespace qPhysicCharacterLocal;
    if (m_pCharacter)
    {
        // The world is asked from the body, so the body can be returned even when the component
        // has no scene.
        if (qIPhysicWorld* const pWorld = m_pCharacter->GetWorld())
            pWorld->DestroyCharacter(m_pCharacter);
        m_pCharacter = nullptr;
    }
    else if (m_pCapsule)
    {
        // The step is left first, with the same priority, id and parallel flag it was registered
        // with, while the capsule still exists.
        if (m_bInStep && GetScene())
            Step::UnregisterFromScheduler(GetScene()->GrabScheduler(), *this, Step::c_iPriority, Step::c_uId,
                                          Step::c_bParallel);
        m_bInStep = false;
        if (qIPhysicWorld* const pWorld = m_pCapsule->GetWorld())
            pWorld->DestroyDynamicCapsule(m_pCapsule);
        m_pCapsule = nullptr;
    }
    qCGoComponent::GameStop();
}

void qCPhysicCharacterGoCpt::SetPos(qCVec3 const& a_v)
{
    if (m_pCharacter)
        m_pCharacter->SetPosition(a_v);
    else if (m_pCapsule)
        m_pCapsule->SetPosition(a_v + qCVec3(0.0f, 0.5f * m_pCapsule->GetHeight(), 0.0f));
}

qCVec3 qCPhysicCharacterGoCpt::GetPos() const
{
    if (m_pCharacter)
        return m_pCharacter->GetPosition();
    if (m_pCapsule)
        return m_pCapsule->GetPosition() - qCVec3(0.0f, 0.5f * m_pCapsule->GetHeight(), 0.0f);
    return qCVec3(0.0f, 0.0f, 0.0f);
}

void qCPhysicCharacterGoCpt::SetRot(qCQuaternion const& a_q)
{
    if (m_pCharacter)
        m_pCharacter->SetOrientation(a_q);
    else if (m_pCapsule)
    {
        // The translation is saved and written back around SetOrientation, so the capsule turns
        // about its centre without moving.
        qCMatrix4 m;
        m_pCapsule->GetTransform(m);
        qCVec3 const vTranslation = m.GetTranslation();
        m.SetOrientation(a_q);
        m.SetRow(3, vTranslation);
        m_pCapsule->SetTransform(m);
    }
}

void qCPhysicCharacterGoCpt::Move(qCVec3 const& a_vVelocity, float a_fDelta)
{
    if (m_pCharacter)
        m_pCharacter->Move(a_vVelocity, a_fDelta);
    else if (m_pCapsule)
    {
        // Only X and Z are replaced, so a fall or a jump in progress goes on. The frame time plays
        // no part for a capsule.
        qCVec3 v = m_pCapsule->GetLinearVelocity();
        v.m_fX = a_vVelocity.m_fX;
        v.m_fZ = a_vVelocity.m_fZ;
        m_pCapsule->SetLinearVelocity(v);
    }
}

void qCPhysicCharacterGoCpt::Jump(float a_fDelta, float a_fFactor)
{
    if (m_pCharacter)
    {
        // The scaled speed stays set on the character until the next Jump sends its own.
        m_pCharacter->SetJumpSpeed(a_fFactor * m_fJumpUpSpeed);
        m_pCharacter->Jump();
    }
    // A frame of no time (or a broken one) has no impulse to give: the
    // division would push the body by an infinite or NaN amount for good.
    else if (m_pCapsule && a_fDelta > 0.0f)
        m_pCapsule->ApplyImpulse(qCVec3(0.0f, m_pCapsule->GetMass() * m_fJumpUpSpeed / a_fDelta * a_fFactor, 0.0f));
}

bool qCPhysicCharacterGoCpt::IsOnGround() const
{
    if (m_pCharacter)
        return m_pCharacter->IsOnGround();
    // Short gaps in contact are tolerated: 0.06 s in the air still counts as ground, 0.12 s does
    // not.
    return m_fAirTime < c_fAirborneTime;
}

qIPhysicObject* qCPhysicCharacterGoCpt::TryGetPhysicObject() const
{
    if (m_pCharacter)
        return m_pCharacter;
    return m_pCapsule;
}

void qCPhysicCharacterGoCpt::ActivatePhysicCharacter(bool a_b)
{
    if (qIPhysicObject* const p = TryGetPhysicObject())
        p->Activate(a_b);
}

void qCPhysicCharacterGoCpt::SetEnableGravity(bool a_b)
{
    m_bGravity = a_b;
    if (m_pCharacter)
        m_pCharacter->SetGravity(a_b ? m_fGravity : 0.0f);
}

void qCPhysicCharacterGoCpt::_GameUpdateCapsuleBody(qSTime const& a_rTime)
{
    using namespace qPhysicCharacterLocal;
    qIPhysicWorld* const pWorld = qGetPhysicWorld(GetScene());
    if (!m_pCapsule || !pWorld)
        return;
    // With a height of 1.8 the limit lies 0.81 below the centre while the feet are at 0.9, so only
    // contacts in the lowest 0.09 count.
    GroundQuery oQuery{m_pCapsule->GetPosition().m_fY - 0.45f * m_pCapsule->GetHeight()};
    // Horizontal speed is taken as |x| + |z|. Velocity (0.3, 1, 0.3) gives 0.6 and skips the
    // query, while (0.6, 1, 0.6) gives 1.2 and asks the world. The 0.05 floor also keeps the
    // division away from zero.
    qCVec3 const v = m_pCapsule->GetLinearVelocity();
    // Rising more steeply than 45°: airborne without asking the world.
    bool const bRising = v.m_fY > 0.05f && (std::fabs(v.m_fX) + std::fabs(v.m_fZ)) / v.m_fY < 1.0f;
    if (!bRising)
        pWorld->QueryContacts(qCPhysicFilter::All, *m_pCapsule, &OnContact, &oQuery);
    // The reset stores an exact zero, which the friction line compares against. Friction thus
    // drops in the first frame without ground, while IsOnGround holds until 0.1 s.
    if (oQuery.m_bGrounded)
        m_fAirTime = 0.0f;
    else
        m_fAirTime += a_rTime.m_fDelta;
    // Full friction only while standing, so the capsule does not stick to walls.
    m_pCapsule->SetFriction(m_fAirTime == 0.0f ? 1.0f : 0.0f);
}
