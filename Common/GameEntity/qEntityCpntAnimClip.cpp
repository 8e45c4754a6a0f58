// The anim clip's stored forms and its three states.
#include "Common/GameEntity/qEntityCpntAnimClip.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntAnimaticNode.h"
#include "Common/Math/qSteering.h"
#include "Common/Serialization/qSerializer.h"

// Runs an anim clip as a small state machine and loads or saves the settings that describe it.
// Link turns the settings' pickers into component pointers, so it has to come before activation;
// activation connects the post-update and enters the first state. PostUpdate then hands each tick
// to the state held in m_pfState, which moves on through ChangeState or finishes through _ClipEnd.
// A stage without a node passes control to the next one, so a clip with no nodes runs straight
// through to its end.
qIMPLEMENT_CLASS(qCEntityCpntAnimClipSettings);
qIMPLEMENT_CLASS(qCEntityCpntAnimClip);

void qCEntityCpntAnimClipSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
    a_roMetaClass.SetLabel("Anim Clip"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/jump-across.png"_qs);
}

qCEntityCpntAnimClipSettings::qCEntityCpntAnimClipSettings()
{
    m_oActivateOnEnd.SetOwner(this);
    qIMetaClass const* const pNodes = qCTRegisterClass<qIEntityCpntAnimaticNodeSettings>::ms_pMetaClass;
    // The three stages accept animatic nodes only, because Link fetches them as that type and the
    // states ask them IsAnimaticFinished. The follow-up is left unfiltered, as it is merely
    // activated.
    for (qCEntityCpntPicker* p : {&m_oAnimaticIn, &m_oAnimaticLoop, &m_oAnimaticOut})
    {
        p->SetOwner(this);
        p->SetMetaClassFilter(pNodes, false);
    }
}

qIEntityCpnt* qCEntityCpntAnimClipSettings::NewCpnt() const { return new qCEntityCpntAnimClip(*this); }

bool qCEntityCpntAnimClipSettings::Serialize(qISerializer& a_roSerializer)
{
    // Saving writes the minor 5 layout, the number given in StaticConstructor, so both have to be
    // raised together. Loading follows the stored minor, and the order of the reads is part of the
    // format: the fields carry empty names.
    unsigned int const m = a_roSerializer.IsSaving() ? 5u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qISerializer& s = a_roSerializer;
    if (!qIEntityCpntSettings::Serialize(s) || (m >= 5 && !s.Serialize(m_oActivateOnEnd, "")))
        return false;
    if (m <= 1)
    {
        qCEntityCpntValuePicker oDropped1, oDropped2;
        if (!s.Serialize(oDropped1, "") || !s.Serialize(oDropped2, ""))
            return false;
    }
    // Minor 3 alone has this picker and float; minors 2 and 4 have neither, hence a test for
    // equality rather than a range.
    if (m == 3)
    {
        qCEntityCpntPicker oDropped;
        float fDropped = 0.0f;
        if (!s.Serialize(oDropped, "") || !s.Serialize(fDropped, ""))
            return false;
    }
    if (!s.Serialize(m_oAnimaticIn, "") || !s.Serialize(m_oAnimaticLoop, "") || !s.Serialize(m_oAnimaticOut, "")
        || !s.Serialize(m_fLoopDuration, ""))
        return false;
    if (m <= 1)
    {
        bool bDropped = false;
        qCSteeringAngleSettings oDropped;
        if (!s.Serialize(bDropped, "") || !s.Serialize(oDropped, ""))
            return false;
    }
    // Minor 1 ends with a value picker that minor 0 lacks. After the base data it reads two value
    // pickers, the three stage pickers, the loop duration, a bool, the angle settings and then
    // this one.
    if (m == 1)
    {
        qCEntityCpntValuePicker oDropped;
        if (!s.Serialize(oDropped, ""))
            return false;
    }
    return true;
}

bool qCEntityCpntAnimClipSettings::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    return a_roInfo.HandleClassNameChange("qCEntityCpntBasicAttackSettings"_qs, ClassName())
           || qIEntityCpntSettings::OnLoadingChangedClassHierarchy(a_roInfo);
}

// --------------------------------------------------------------- component

void qCEntityCpntAnimClip::StaticConstructor(qCMetaClass&) {}

qCEntityCpntAnimClip::qCEntityCpntAnimClip(qCEntityCpntAnimClipSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roSettings(a_roSettings)
{
}

void qCEntityCpntAnimClip::Link()
{
    qIEntityCpnt::Link();
    // A picker that yields no component leaves its pointer null, which the states take to mean
    // that the stage is absent.
    m_pActivateOnEnd = m_roSettings.m_oActivateOnEnd.GetCpnt(*m_pEntity);
    m_pAnimaticIn = m_roSettings.m_oAnimaticIn.GetCpntT<qIEntityCpntAnimaticNode>(*m_pEntity);
    m_pAnimaticLoop = m_roSettings.m_oAnimaticLoop.GetCpntT<qIEntityCpntAnimaticNode>(*m_pEntity);
    m_pAnimaticOut = m_roSettings.m_oAnimaticOut.GetCpntT<qIEntityCpntAnimaticNode>(*m_pEntity);
}

void qCEntityCpntAnimClip::Unlink()
{
    m_pActivateOnEnd = nullptr;
    m_pAnimaticIn = m_pAnimaticLoop = m_pAnimaticOut = nullptr;
    qIEntityCpnt::Unlink();
}

void qCEntityCpntAnimClip::InternActivate()
{
    ConnectToPostUpdate(c_iPostUpdatePriority);
    m_fLoopTimeLeft = m_roSettings.m_fLoopDuration;
    qSTime const oZero;
    // Set before the enter call: without an in node StateAnimIn changes state itself, and an
    // assignment made afterwards would overwrite its choice.
    m_pfState = &qCEntityCpntAnimClip::StateAnimIn;
    StateAnimIn(qStateEvent::eEnter, oZero);
}

void qCEntityCpntAnimClip::PostUpdate(qSTime const& a_roTime)
{
    if (m_pfState)
        (this->*m_pfState)(qStateEvent::eUpdate, a_roTime);
}

void qCEntityCpntAnimClip::InternDeactivate()
{
    qSTime const oZero;
    // The exit event goes out while m_pfState still names the state; clearing it afterwards makes
    // PostUpdate do nothing.
    if (m_pfState)
        (this->*m_pfState)(qStateEvent::eExit, oZero);
    m_pfState = nullptr;
    if (m_bPostUpdateConnected)
        DisconnectToPostUpdate(c_iPostUpdatePriority);
}

// Natural end of the clip, reached from any of the three states. A deactivation from outside does
// not pass through here, so it does not start the follow-up.
void qCEntityCpntAnimClip::_ClipEnd()
{
    SafeActivateCpnt(m_pActivateOnEnd);
    SafeDeactivate(this);
}

void qCEntityCpntAnimClip::StateAnimIn(qStateEvent::EType a_eEvent, qSTime const& a_roTime)
{
    if (a_eEvent == qStateEvent::eEnter)
    {
        if (m_pAnimaticIn)
            SafeActivateCpnt(m_pAnimaticIn);
        else
            ChangeState(&qCEntityCpntAnimClip::StateAnimLoop, a_roTime);
    }
    else if (a_eEvent == qStateEvent::eUpdate && m_pAnimaticIn && m_pAnimaticIn->IsAnimaticFinished(a_roTime.m_fDelta))
    {
        // Picks the next stage that has a node, so a clip with only an in and an out goes directly
        // from one to the other.
        if (m_pAnimaticLoop)
            ChangeState(&qCEntityCpntAnimClip::StateAnimLoop, a_roTime);
        else if (m_pAnimaticOut)
            ChangeState(&qCEntityCpntAnimClip::StateAnimOut, a_roTime);
        else
            _ClipEnd();
    }
}

void qCEntityCpntAnimClip::StateAnimLoop(qStateEvent::EType a_eEvent, qSTime const& a_roTime)
{
    if (a_eEvent == qStateEvent::eEnter)
    {
        if (m_pAnimaticLoop)
            SafeActivateCpnt(m_pAnimaticLoop);
        else
            ChangeState(&qCEntityCpntAnimClip::StateAnimOut, a_roTime);
    }
    else if (a_eEvent == qStateEvent::eUpdate && m_roSettings.m_fLoopDuration > 0.0f)
    {
        // Time alone ends the loop; the node is not asked whether it has finished. With a duration
        // of 1.0 and ticks of 0.4 the counter goes 0.6, 0.2, -0.2, so the third tick ends it and
        // the overshoot is not carried into the next stage.
        m_fLoopTimeLeft -= a_roTime.m_fDelta;
        if (m_fLoopTimeLeft <= 0.0f)
        {
            if (m_pAnimaticOut)
                ChangeState(&qCEntityCpntAnimClip::StateAnimOut, a_roTime);
            else
                _ClipEnd();
        }
    }
}

void qCEntityCpntAnimClip::StateAnimOut(qStateEvent::EType a_eEvent, qSTime const& a_roTime)
{
    if (a_eEvent == qStateEvent::eEnter)
    {
        if (m_pAnimaticOut)
            SafeActivateCpnt(m_pAnimaticOut);
        else
            _ClipEnd();
    }
    else if (a_eEvent == qStateEvent::eUpdate && m_pAnimaticOut && m_pAnimaticOut->IsAnimaticFinished(a_roTime.m_fDelta))
        _ClipEnd();
}
