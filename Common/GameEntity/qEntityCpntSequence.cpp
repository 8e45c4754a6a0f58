// The sequence component and its settings.
#include "Common/GameEntity/qEntityCpntSequence.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Steps are found at Link and run by index: m_uIndex names the running step, and only that step's
// deactivation signal holds this component's call. The end of a step reaches _OnEntryDeactivation,
// which moves the index on and asks _NextEntry for the following one. An index equal to the number
// of steps means that no step is running, and the removal code relies on this.
qIMPLEMENT_CLASS(qCEntityCpntSequenceSettings);
qIMPLEMENT_CLASS(qCEntityCpntSequence);

void qCEntityCpntSequenceSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Sequence"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Sequence.png"_qs);
}

bool qCEntityCpntSequenceSettings::Serialize(qISerializer& a_roSerializer)
{
    return qIEntityCpntSettings::Serialize(a_roSerializer)
           && qSTSerialize<qCTVector<qCEntityCpntPicker>>::Serialize(a_roSerializer, m_vSteps, "");
}

// The component keeps a reference to these settings, so they must outlive it.
qIEntityCpnt* qCEntityCpntSequenceSettings::NewCpnt() const { return new qCEntityCpntSequence(*this); }

void qCEntityCpntSequenceSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    for (unsigned int u = 0; u < m_vSteps.GetLength(); ++u)
        m_vSteps[u].SetOwner(this);
}

void qCEntityCpntSequence::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntSequence::Link()
{
    qIEntityCpnt::Link();
    m_vpSteps.Clear();
    // Null results are kept, so an index here matches the picker at the same index in the
    // settings; _NextEntry skips them.
    for (unsigned int u = 0; u < m_roSequenceSettings.m_vSteps.GetLength(); ++u)
        m_vpSteps.AddParam(m_roSequenceSettings.m_vSteps[u].GetCpnt(*m_pEntity));
}

void qCEntityCpntSequence::Unlink()
{
    if (m_uIndex < m_vpSteps.GetLength() && m_vpSteps[m_uIndex])
        m_vpSteps[m_uIndex]->m_oDeactivatedSignal.Remove(
            qCTCall1<qIEntityCpnt&>(this, &qCEntityCpntSequence::_OnEntryDeactivation));
    // With the list empty, no value of m_uIndex passes the length checks, so a later call touches
    // no step.
    m_vpSteps.Clear();
    qIEntityCpnt::Unlink();
}

void qCEntityCpntSequence::InternActivate()
{
    m_uIndex = 0;
    _NextEntry();
}

void qCEntityCpntSequence::_NextEntry()
{
    // Reached when a step ends inside the SafeActivate call below: the request is noted, and the
    // loop further down starts the next step after that call returns.
    if (m_bStarting)
    {
        m_bNextAsked = true;
        return;
    }
    m_bStarting = true;
    do
    {
        // Cleared on each round, so the loop repeats only if the step started in this round has
        // already ended. With one-shot A, a null and B, the rounds start index 0, then index 2,
        // then find index 3 past the end and stop the sequence.
        m_bNextAsked = false;
        while (m_uIndex < m_vpSteps.GetLength() && !m_vpSteps[m_uIndex])
            ++m_uIndex;
        if (m_uIndex < m_vpSteps.GetLength())
        {
            qIEntityCpnt* const p = m_vpSteps[m_uIndex];
            // Before the activation, so a step that ends within it advances at once.
            p->m_oDeactivatedSignal.Add(this, &qCEntityCpntSequence::_OnEntryDeactivation);
            SafeActivate(p);
        }
        else
            SafeDeactivate(this);
    } while (m_bNextAsked);
    m_bStarting = false;
}

void qCEntityCpntSequence::_OnEntryDeactivation(qIEntityCpnt&)
{
    // Done while m_uIndex still names the step that ended; after the increment the call would be
    // looked for on the wrong component.
    if (m_uIndex < m_vpSteps.GetLength() && m_vpSteps[m_uIndex])
        m_vpSteps[m_uIndex]->m_oDeactivatedSignal.Remove(
            qCTCall1<qIEntityCpnt&>(this, &qCEntityCpntSequence::_OnEntryDeactivation));
    // The entity stopping ends the run: no later step starts (a one-shot
    // step would fire while the entity goes).
    if (m_pEntity && m_pEntity->IsStoppingCpnts())
    {
        // Marks the run as over, so that InternDeactivate finds no running step to leave.
        m_uIndex = m_vpSteps.GetLength();
        return;
    }
    ++m_uIndex;
    _NextEntry();
}

void qCEntityCpntSequence::InternDeactivate()
{
    // Leaving the running step first: otherwise stopping it would start the
    // next one (one-shot steps would fire) on the way to the last.
    if (m_uIndex < m_vpSteps.GetLength() && m_vpSteps[m_uIndex])
        m_vpSteps[m_uIndex]->m_oDeactivatedSignal.Remove(
            qCTCall1<qIEntityCpnt&>(this, &qCEntityCpntSequence::_OnEntryDeactivation));
    m_uIndex = m_vpSteps.GetLength();
    // Drops a request noted earlier, so _NextEntry's loop does not go round again if the sequence
    // is stopped from inside a step's activation.
    m_bNextAsked = false;
    // Goes over all steps and not just the running one, so a step that something else switched on
    // is stopped as well.
    for (unsigned int u = 0; u < m_vpSteps.GetLength(); ++u)
        if (m_vpSteps[u])
            SafeDeactivate(m_vpSteps[u]);
}
