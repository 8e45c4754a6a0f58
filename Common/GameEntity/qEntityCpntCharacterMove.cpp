// The character-move component and its settings.
#include "Common/GameEntity/qEntityCpntCharacterMove.h"

#include <cmath>

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Drives an entity over the ground from two input vectors, a steering push and a look-at
// direction. On each step StepUpdate splits the steering into a share along the entity's velocity
// and a share across it, then hands them to the current state, StateStatic or StateMove. The
// heading of travel is not stored here: the states write it into the entity's velocity and the
// next step reads it back. The component reads its settings through a reference, so they must
// outlive it. Link has to come before activation, which enters StateStatic, and deactivation runs
// the exit of whichever state is current.
qIMPLEMENT_CLASS(qCEntityCpntCharacterMoveSettings);
qIMPLEMENT_CLASS(qCEntityCpntCharacterMove);

float qEntityComputeHeadingXZ(float a_fX, float a_fZ)
{
    // The test looks at z alone, so even a tiny vector gets a heading: (1e-9, 0) gives pi/2, and
    // so does (0, 0). A caller that wants "no direction" has to check for it first.
    if (std::fabs(a_fZ) < 1e-6f)
        return a_fX < 0.0f ? -1.5707964f : 1.5707964f;
    // x comes first so that heading 0 is +Z and pi/2 is +X; the states turn a heading back into a
    // vector with sin for x and cos for z, which relies on this.
    return std::atan2(a_fX, a_fZ);
}

void qCEntityCpntCharacterMoveSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The 7 matches the newest gate in Serialize (uMinor >= 7). A field added to the stored form
    // needs a higher minor here and a gate of its own there.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 7));
    a_roMetaClass.SetLabel("Character Locomotion"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/anim-16.png"_qs);
    // The editor's properties, by category, under their field names.
    qCEntityCpntCharacterMoveSettings const o;
    // The offset is the distance between the member's address and that of o, so the argument must
    // be a member of o itself; a copy would register a meaningless offset.
    auto const fAdd = [&a_roMetaClass, &o]<class T>(T const& a_rMember, char const* a_szName) {
        qCTStr<char> const sName(a_szName, true, true);
        qTRegisterAttribute<T>(a_roMetaClass, qCHashId::BuildId(sName, 0), sName,
                               static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rMember) - reinterpret_cast<char const*>(&o)));
    };
    // The category is a global that registration picks up, so it is saved here and put back at the
    // end; otherwise the next class to register would inherit "Perfs".
    qCTStr<char> const sSaved = g_sCurrentCategory;
    g_sCurrentCategory = "Locomotion"_qs;
    fAdd(o.m_fMinMoveSpeed, "m_fMinMoveSpeed");
    fAdd(o.m_fMaxMoveSpeed, "m_fMaxMoveSpeed");
    fAdd(o.m_fMoveAcceleration, "m_fMoveAcceleration");
    fAdd(o.m_fMoveTurningSpeed, "m_fMoveTurningSpeed");
    fAdd(o.m_oTurnSettings, "m_oTurnSettings");
    g_sCurrentCategory = "Look At Input"_qs;
    fAdd(o.m_bOrientWithSpeed, "m_bOrientWithSpeed");
    fAdd(o.m_bStrafe, "m_bStrafe");
    fAdd(o.m_oLookAtValuePicker, "m_oLookAtValuePicker");
    g_sCurrentCategory = "Steering Input"_qs;
    fAdd(o.m_oSteeringValuePicker, "m_oSteeringValuePicker");
    fAdd(o.m_fStaticToMoveSteering, "m_fStaticToMoveSteering");
    fAdd(o.m_fMoveToStaticSteering, "m_fMoveToStaticSteering");
    g_sCurrentCategory = "Anims"_qs;
    fAdd(o.m_oGraphicObject, "m_oGraphicObject");
    fAdd(o.m_fSlowMoveAnimSpeed, "m_fSlowMoveAnimSpeed");
    fAdd(o.m_fFastMoveAnimSpeed, "m_fFastMoveAnimSpeed");
    fAdd(o.m_oLinkToIdleState, "m_oLinkToIdleState");
    fAdd(o.m_oLinkToMoveState, "m_oLinkToMoveState");
    g_sCurrentCategory = "Perfs"_qs;
    fAdd(o.m_bSliceVerticalRaycast, "m_bSliceVerticalRaycast");
    g_sCurrentCategory = sSaved;
}

qCEntityCpntCharacterMoveSettings::qCEntityCpntCharacterMoveSettings()
{
    // Zero means no input for both pickers: zero steering yields zero shares in ApplySteering, and
    // a zero look-at clears the static look-at in StepUpdate.
    m_oSteeringValuePicker.SetOwnerAndDefaultValue(this, qCVec3(0.0f, 0.0f, 0.0f));
    m_oLookAtValuePicker.SetOwnerAndDefaultValue(this, qCVec3(0.0f, 0.0f, 0.0f));
    m_oGraphicObject.SetOwner(this);
    // Link asks this picker for a qCEntityCpnt3dGraphicObject, hence the filter on the matching
    // settings class.
    m_oGraphicObject.SetMetaClassFilter(qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::MetaClass(), false);
    m_oLinkToIdleState.SetOwner(this);
    m_oLinkToMoveState.SetOwner(this);
}

bool qCEntityCpntCharacterMoveSettings::Serialize(qISerializer& a_roSerializer)
{
    // The order of the calls below is the stored format, and it differs from the order of the
    // members: turning speed comes before acceleration. A field whose gate fails is left out and
    // keeps its default. Data of minor 3, for instance, holds both value pickers and the strafe
    // flag, but leaves m_bOrientWithSpeed at true and m_fSlowMoveAnimSpeed at 5.
    unsigned int const uMinor = qEntityCpntStoredMinor(a_roSerializer, c_uClassId, GetMetaClass());
    qISerializer& s = a_roSerializer;
    if (!qIEntityCpntSettings::Serialize(s) || !s.Serialize(m_fMinMoveSpeed, "") || !s.Serialize(m_fMaxMoveSpeed, "")
        || !s.Serialize(m_fMoveTurningSpeed, "") || !s.Serialize(m_fMoveAcceleration, ""))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_oSteeringValuePicker, ""))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_oLookAtValuePicker, ""))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_bStrafe, ""))
        return false;
    // The gates follow the place in the stream, not the age of the field: this one, the newest,
    // sits ahead of ungated fields and must stay there.
    if (uMinor >= 7 && !s.Serialize(m_bOrientWithSpeed, ""))
        return false;
    if (!s.Serialize(m_fStaticToMoveSteering, "") || !s.Serialize(m_fMoveToStaticSteering, "")
        || !s.Serialize(m_oTurnSettings, ""))
        return false;
    if (uMinor >= 6 && !s.Serialize(m_fSlowMoveAnimSpeed, ""))
        return false;
    if (!s.Serialize(m_fFastMoveAnimSpeed, ""))
        return false;
    if (uMinor <= 3)
    {
        // Six animation pickers of old data, no longer used (written empty at such a minor).
        qCEntityCpntPicker aoDropped[6];
        // These still have to be passed over, or the slice flag stored after them would be taken
        // from the wrong place.
        if (!qSTSerialize<qCEntityCpntPicker[6]>::Serialize(s, aoDropped, ""))
            return false;
    }
    if (uMinor >= 5
        && (!s.Serialize(m_oGraphicObject, "") || !s.Serialize(m_oLinkToIdleState, "") || !s.Serialize(m_oLinkToMoveState, "")))
        return false;
    // The eight floats are checked last, once they have been read. A speed or threshold that is
    // not finite would spread through StateMove into the velocity and position.
    return s.Serialize(m_bSliceVerticalRaycast, "")
           && qEntityLoadedAllFinite(s, {m_fMinMoveSpeed, m_fMaxMoveSpeed, m_fMoveAcceleration, m_fMoveTurningSpeed,
                                         m_fStaticToMoveSteering, m_fMoveToStaticSteering, m_fSlowMoveAnimSpeed,
                                         m_fFastMoveAnimSpeed});
}

qIEntityCpnt* qCEntityCpntCharacterMoveSettings::NewCpnt() const { return new qCEntityCpntCharacterMove(*this); }

// The constructor needs a settings object, which reflection could not supply; components are made
// through NewCpnt.
void qCEntityCpntCharacterMove::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntCharacterMove::qCEntityCpntCharacterMove(qCEntityCpntCharacterMoveSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_oCurAngle(a_roSettings.m_oTurnSettings), m_roMoveSettings(a_roSettings)
{
}

qCEntityCpntCharacterMove::~qCEntityCpntCharacterMove()
{
    // Covers a component destroyed while its ticket is still listed; the waiting list must not
    // keep a ticket that lives inside a dead object.
    if (m_oGroundTicket.IsListed())
        m_oGroundTicket.RemoveFromList();
}

void qCEntityCpntCharacterMove::Link()
{
    qIEntityCpnt::Link();
    m_oSteeringListener.Init(*m_pEntity, m_roMoveSettings.m_oSteeringValuePicker);
    m_oLookAtListener.Init(*m_pEntity, m_roMoveSettings.m_oLookAtValuePicker);
    // The pointers found here are kept until Unlink. The graphic object is optional: without one,
    // _PublishAnimRate takes a scale of 1.
    m_pGraphicObject = m_roMoveSettings.m_oGraphicObject.GetCpntT<qCEntityCpnt3dGraphicObject>(*m_pEntity);
    m_pIdleLinkCpnt = m_roMoveSettings.m_oLinkToIdleState.GetCpnt(*m_pEntity);
    m_pMoveLinkCpnt = m_roMoveSettings.m_oLinkToMoveState.GetCpnt(*m_pEntity);
}

void qCEntityCpntCharacterMove::Unlink()
{
    m_pGraphicObject = nullptr;
    m_pIdleLinkCpnt = nullptr;
    m_pMoveLinkCpnt = nullptr;
    m_oSteeringListener.Destroy();
    m_oLookAtListener.Destroy();
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntCharacterMove::GrabValueSignal(int a_iId)
{
    // The addresses returned are those of members, so they hold for as long as the component
    // lives. Ids not listed here are left to the base class.
    switch (a_iId)
    {
    case c_iMinSpeedValueId: return &m_oMinSpeedSignal;
    case c_iMaxSpeedValueId: return &m_oMaxSpeedSignal;
    case c_iStrafeAngleValueId: return &m_oStrafeAngleSignal;
    case c_iAnimRateValueId: return &m_oAnimRateSignal;
    case c_iSpeedRatioValueId: return &m_oSpeedRatioSignal;
    default: return qIEntityCpnt::GrabValueSignal(a_iId);
    }
}

void qCEntityCpntCharacterMove::ApplySteering(qCVec3 const& a_v3Steering)
{
    qCVec3 const& v = m_pEntity->GetVelocity();
    float const fSquare = v.GetSquareNorm();
    // The limit is on the square, so speeds below about 0.0017 count as standing. Dividing by such
    // a length would make the shares depend on noise.
    if (fSquare > 3e-6f)
    {
        float const fLength = std::sqrt(fSquare);
        m_fSpeedSteering = v.Dot(a_v3Steering) / fLength;
        // The sign is negative when the steering points to the side of a growing heading: moving
        // along +Z and pushed toward +X gives a negative share, which StateMove subtracts to turn
        // toward +X.
        m_fTurnSteering = (v.m_fX * a_v3Steering.m_fZ - v.m_fZ * a_v3Steering.m_fX) / fLength;
    }
    else
    {
        // With no direction of travel the whole ground length counts as a forward push, so a
        // standing character can start off in any direction.
        m_fSpeedSteering = std::sqrt(a_v3Steering.m_fX * a_v3Steering.m_fX + a_v3Steering.m_fZ * a_v3Steering.m_fZ);
        m_fTurnSteering = 0.0f;
    }
}

float qCEntityCpntCharacterMove::GetGroundYPos(bool a_bForce)
{
    // With slicing on, an unforced call that its ticket turns down reuses the last height. The
    // ticket is asked last, so a forced or unsliced call does not ask for a turn.
    if (m_roMoveSettings.m_bSliceVerticalRaycast && !a_bForce && !m_oGroundTicket.AskForCall())
        return m_fGroundY;
    if (m_oGroundTicket.IsListed())
        m_oGroundTicket.Reset();
    // The ground is the plane y = 0.
    m_fGroundY = 0.0f;
    return m_fGroundY;
}

void qCEntityCpntCharacterMove::OnEntityTeleport(qCEntity& a_roEntity)
{
    // The state and the velocity are not touched here. If the character was moving, StateMove
    // raises the speed to the minimum at its next update.
    m_fCurSpeed = 0.0f;
    // Sets the current and the target angle together, so the character does not swing round from
    // its old heading after the jump.
    m_oCurAngle.InitCurAngle(a_roEntity.GetOrientation().ComputeAtXZAngle());
}

void qCEntityCpntCharacterMove::_SetOrientationFromAngle()
{
    // A yaw about Y as a quaternion takes half the angle: pi/2 gives (0, 0.707, 0, 0.707). It
    // replaces the whole orientation, so pitch and roll are lost.
    float const fHalf = m_oCurAngle.m_fCurAngle * 0.5f;
    m_pEntity->SetOrientation(qCQuaternion(0.0f, std::sin(fHalf), 0.0f, std::cos(fHalf)));
}

void qCEntityCpntCharacterMove::_PublishAnimRate(float a_fReference)
{
    // Published every step, mostly to nobody: the rate is worked out only for a listener.
    if (m_oAnimRateSignal.GetCount() == 0)
        return;
    float fScale = 1.0f;
    if (m_pGraphicObject)
        fScale = m_pGraphicObject->GetGraphicSettings().m_fBaseScale;
    // The rate is the speed over the speed at which the animation matches the ground. A speed of
    // 2, a reference of 4 and a scale of 1 give 0.5; a scale of 2 halves that to 0.25.
    float const fDivisor = a_fReference * fScale;
    // A reference speed or scale of 0 from data would give an infinite or
    // undefined rate to every reader: such a pose does not play.
    float const fRate = fDivisor != 0.0f ? m_fCurSpeed / a_fReference / fScale : 0.0f;
    // A divisor that is tiny but not zero can still overflow the quotient, so the result is
    // checked as well.
    qEntityPublish(m_oAnimRateSignal, std::isfinite(fRate) ? fRate : 0.0f);
}

namespace
{
// An input that is not a number would stay in the speed, the heading and the
// position for good: it counts as no input.
qCVec3 qFiniteOrZero(qCVec3 const& a_v)
{
    // One bad component drops the whole vector: (NaN, 0, 1) becomes (0, 0, 0), not (0, 0, 1).
    return qEntityIsFinite(a_v) ? a_v : qCVec3(0.0f, 0.0f, 0.0f);
}
} // namespace

void qCEntityCpntCharacterMove::StepUpdate(qSTime const& a_roTime)
{
    // The split uses the velocity left by the previous step, so it has to run before the state
    // changes it.
    ApplySteering(qFiniteOrZero(m_oSteeringListener.m_oValue.m_v3Value));
    qCVec3 const l = qFiniteOrZero(m_oLookAtListener.m_oValue.m_v3Value);
    // The comparison is exact, so the smallest non-zero input counts as a look-at. The flag is set
    // or cleared on each step, so an angle given through SetStaticLookAtAngle lasts only until the
    // next one.
    if (l.m_fX == 0.0f && l.m_fY == 0.0f && l.m_fZ == 0.0f)
        m_bHasStaticLookAt = false;
    else
        SetStaticLookAtAngle(qEntityComputeHeadingXZ(l.m_fX, l.m_fZ));
    if (m_pfState)
        (this->*m_pfState)(qStateEvent::eUpdate, a_roTime);
    m_fSpeedSteering = 0.0f;
    m_fTurnSteering = 0.0f;
}

void qCEntityCpntCharacterMove::StateStatic(qStateEvent::EType a_eEvent, qSTime const& a_roTime)
{
    qCEntityCpntCharacterMoveSettings const& ro = m_roMoveSettings;
    switch (a_eEvent)
    {
    case qStateEvent::eEnter:
    {
        m_fCurSpeed = 0.0f;
        // Without this, ApplySteering would go on measuring pushes against the old direction of
        // travel, and a sideways push could not start the character.
        m_pEntity->SetVelocity(qCVec3(0.0f, 0.0f, 0.0f));
        qCVec3 v = m_pEntity->GetPosition();
        // Forced, so that the state begins at a fresh height instead of waiting for the ticket's
        // turn.
        v.m_fY = GetGroundYPos(true);
        m_pEntity->SetPosition(v);
        qEntityPublish(m_oStrafeAngleSignal, 0.0f);
        SafeActivateCpnt(m_pIdleLinkCpnt);
        break;
    }
    case qStateEvent::eUpdate:
    {
        float const fGround = GetGroundYPos(false);
        if (fGround != m_pEntity->GetPosition().m_fY)
        {
            qCVec3 v = m_pEntity->GetPosition();
            v.m_fY = fGround;
            m_pEntity->SetPosition(v);
        }
        // Without a look-at the target is left alone, and a turn already under way still runs to
        // its end.
        if (m_bHasStaticLookAt)
            m_oCurAngle.SetTargetAngle(m_fStaticLookAtAngle);
        m_oCurAngle.UpdateCurAngle(a_roTime);
        _SetOrientationFromAngle();
        // Standing, the share is the ground length of the steering. With the default threshold of
        // 0.5, a push of 1 starts the character and one of 0.3 does not.
        if (m_fSpeedSteering >= ro.m_fStaticToMoveSteering)
        {
            // The direction is read again from the listener because ApplySteering kept only the
            // length.
            qCVec3 const s = qFiniteOrZero(m_oSteeringListener.m_oValue.m_v3Value);
            float const h = qEntityComputeHeadingXZ(s.m_fX, s.m_fZ);
            // The velocity must be set before the state changes, since the entry of StateMove
            // reads it for the strafe angle. The position does not move until the next step.
            m_pEntity->SetVelocity(qCVec3(std::sin(h), 0.0f, std::cos(h)) * ro.m_fMinMoveSpeed);
            ChangeState(&qCEntityCpntCharacterMove::StateMove, a_roTime);
        }
        break;
    }
    case qStateEvent::eExit: SafeDeactivateCpnt(m_pIdleLinkCpnt); break;
    }
}

void qCEntityCpntCharacterMove::StateMove(qStateEvent::EType a_eEvent, qSTime const& a_roTime)
{
    qCEntityCpntCharacterMoveSettings const& ro = m_roMoveSettings;
    switch (a_eEvent)
    {
    case qStateEvent::eEnter:
    {
        float fStrafe = 0.0f;
        if (m_bHasStaticLookAt && ro.m_bStrafe)
        {
            qCVec3 const& v = m_pEntity->GetVelocity();
            float const fMoving = qCSteeringAngle::_ClampAngle(qEntityComputeHeadingXZ(v.m_fX, v.m_fZ));
            // The difference of two clamped angles can leave the range again, hence the outer
            // clamp. Moving along +X (pi/2) while looking along +Z (0) gives a strafe angle of
            // pi/2.
            fStrafe = qCSteeringAngle::_ClampAngle(fMoving - qCSteeringAngle::_ClampAngle(m_fStaticLookAtAngle));
        }
        qEntityPublish(m_oStrafeAngleSignal, fStrafe);
        m_fCurSpeed = ro.m_fMinMoveSpeed;
        SafeActivateCpnt(m_pMoveLinkCpnt);
        break;
    }
    case qStateEvent::eUpdate:
    {
        float const dt = a_roTime.m_fDelta;
        qCVec3 const v = m_pEntity->GetVelocity();
        float fStrafe = 0.0f;
        if (ro.m_bStrafe)
        {
            // Without a look-at the angle is measured from the way the entity actually faces,
            // whereas the entry above publishes 0.
            float const fFacing = m_bHasStaticLookAt ? m_fStaticLookAtAngle : m_pEntity->GetOrientation().ComputeAtXZAngle();
            float const fMoving = qCSteeringAngle::_ClampAngle(qEntityComputeHeadingXZ(v.m_fX, v.m_fZ));
            fStrafe = qCSteeringAngle::_ClampAngle(fMoving - qCSteeringAngle::_ClampAngle(fFacing));
        }
        qEntityPublish(m_oStrafeAngleSignal, fStrafe);
        // The velocity can be too short to carry a heading, for example with a minimum speed of 0;
        // the facing then stands in for it.
        float const h = v.GetSquareNorm() > 3e-6f ? qEntityComputeHeadingXZ(v.m_fX, v.m_fZ)
                                                  : m_pEntity->GetOrientation().ComputeAtXZAngle();
        m_fCurSpeed += m_fSpeedSteering * ro.m_fMoveAcceleration * dt;
        // Moving never means slower than the minimum. Assigning the limit exactly is also what
        // lets the stop test at the end compare against it.
        if (m_fCurSpeed <= ro.m_fMinMoveSpeed)
            m_fCurSpeed = ro.m_fMinMoveSpeed;
        else if (m_fCurSpeed > ro.m_fMaxMoveSpeed)
            m_fCurSpeed = ro.m_fMaxMoveSpeed;
        // Subtracted because of the sign of the share: with a turn share of -1, a turning speed of
        // 1 and a step of 0.04 s, the heading grows by 0.04 rad, toward +X.
        float const hNew = h - m_fTurnSteering * ro.m_fMoveTurningSpeed * dt;
        qCVec3 const vNew = qCVec3(std::sin(hNew), 0.0f, std::cos(hNew)) * m_fCurSpeed;
        // The step uses the new velocity, so a change of speed or heading shows in the position at
        // once.
        qCVec3 p = m_pEntity->GetPosition() + vNew * dt;
        p.m_fY = GetGroundYPos(false);
        m_pEntity->SetPosition(p);
        m_pEntity->SetVelocity(vNew);
        // A look-at turns a moving character only when strafing is on. Otherwise it faces its
        // travel if m_bOrientWithSpeed is set, or else keeps its last target.
        if (m_bHasStaticLookAt && ro.m_bStrafe)
            m_oCurAngle.SetTargetAngle(m_fStaticLookAtAngle);
        else if (ro.m_bOrientWithSpeed)
            m_oCurAngle.SetTargetAngle(hNew);
        m_oCurAngle.UpdateCurAngle(a_roTime);
        _SetOrientationFromAngle();
        float fReference = ro.m_fFastMoveAnimSpeed;
        float const fRange = ro.m_fMaxMoveSpeed - ro.m_fMinMoveSpeed;
        if (fRange > 1e-7f)
        {
            // k runs from 0 at the minimum speed to 1 at the maximum and blends the two reference
            // speeds. With limits 1 and 3 and references 2 and 6, a speed of 2 gives k = 0.5, a
            // reference of 4 and a rate of 0.5.
            float const k = (m_fCurSpeed - ro.m_fMinMoveSpeed) / fRange;
            qEntityPublish(m_oSpeedRatioSignal, k);
            fReference = ro.m_fFastMoveAnimSpeed * k + ro.m_fSlowMoveAnimSpeed * (1.0f - k);
        }
        else
            qEntityPublish(m_oSpeedRatioSignal, 1.0f);
        _PublishAnimRate(fReference);
        // Stopping takes both a push below the threshold and a speed already down at the minimum.
        // With the default of -0.5, letting go of the steering (0) does not stop the character: it
        // keeps its speed until it is pushed backward.
        if (ro.m_fMoveToStaticSteering > m_fSpeedSteering && ro.m_fMinMoveSpeed >= m_fCurSpeed)
            ChangeState(&qCEntityCpntCharacterMove::StateStatic, a_roTime);
        break;
    }
    case qStateEvent::eExit:
        SafeDeactivateCpnt(m_pMoveLinkCpnt);
        // Leaves neutral values for whoever listens, as StateStatic publishes neither the rate nor
        // the ratio.
        qEntityPublish(m_oAnimRateSignal, 1.0f);
        qEntityPublish(m_oSpeedRatioSignal, 0.0f);
        break;
    }
}

void qCEntityCpntCharacterMove::InternActivate()
{
    m_pEntity->m_oTeleportSignal.Add(this, &qCEntityCpntCharacterMove::OnEntityTeleport);
    // Starts from the entity's present facing, so activation causes no turn.
    m_oCurAngle.InitCurAngle(m_pEntity->GetOrientation().ComputeAtXZAngle());
    m_bHasStaticLookAt = false;
    // The limits are published here and nowhere else, so a later change of the settings does not
    // reach the listeners until the next activation.
    qEntityPublish(m_oMinSpeedSignal, m_roMoveSettings.m_fMinMoveSpeed);
    qEntityPublish(m_oMaxSpeedSignal, m_roMoveSettings.m_fMaxMoveSpeed);
    qEntityPublish(m_oStrafeAngleSignal, 0.0f);
    qSTime const oNoTime;
    // The state is entered before the step is connected, so the first StepUpdate finds one in
    // place.
    ChangeState(&qCEntityCpntCharacterMove::StateStatic, oNoTime);
    ConnectToStepUpdate(c_iStepPriority);
    qCEntitySceneContext* const pContext = m_pEntity->GetEntityContext();
    if (m_roMoveSettings.m_bSliceVerticalRaycast && pContext && !m_oGroundTicket.IsListed())
        pContext->GrabWaitingList().AddTicket(m_oGroundTicket);
}

void qCEntityCpntCharacterMove::InternDeactivate()
{
    // Disconnected first, so that no step can run on a component that is half shut down.
    DisconnectToStepUpdate(c_iStepPriority);
    qSTime const oNoTime;
    // There is no state to go to, so the exit is called directly; it switches off the linked idle
    // or move component. The null state set afterwards makes IsMoving false.
    if (m_pfState)
        (this->*m_pfState)(qStateEvent::eExit, oNoTime);
    m_pfState = nullptr;
    m_fSpeedSteering = 0.0f;
    m_fTurnSteering = 0.0f;
    m_bHasStaticLookAt = false;
    m_pEntity->SetVelocity(qCVec3(0.0f, 0.0f, 0.0f));
    // The removal names the same object and method as the Add in InternActivate, which is how the
    // entry is found.
    m_pEntity->m_oTeleportSignal.Remove(qCTCall1<qCEntity&>(this, &qCEntityCpntCharacterMove::OnEntityTeleport));
    if (m_oGroundTicket.IsListed())
        m_oGroundTicket.RemoveFromList();
}
