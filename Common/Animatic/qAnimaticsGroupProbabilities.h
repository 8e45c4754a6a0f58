// A stored list of weights, one per alternate of a group, that can be
// applied to the group's current weights. Attached presets sit in the
// group's preset list; the group never owns them.
#pragma once

#include "Common/Animatic/qAnimaticsGroup.h"

class qCAnimaticsGroupProbabilities : public qISerializable
{
    qDECLARE_CLASS(qCAnimaticsGroupProbabilities, qISerializable, 126369050)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCAnimaticsGroupProbabilities() = default;
    qCAnimaticsGroupProbabilities(qCAnimaticsGroupProbabilities const&) = delete;
    qCAnimaticsGroupProbabilities& operator=(qCAnimaticsGroupProbabilities const&) = delete;
    ~qCAnimaticsGroupProbabilities() override { Detach(); }

    bool Serialize(qISerializer& a_roSerializer) override;      // values, animation references

    void Initialize(qCAnimaticsGroup& a_roGroup);               // attaches and copies the default weights
    void Attach(qCAnimaticsGroup& a_roGroup);                   // detaches from a former group first
    void Detach();
    void Apply() const;                                         // nothing while detached
    float GetValuesSum() const;
    // value / sum when the sum is at least 1e-7, else 1 / count; 0 beyond the values.
    float GetValueProbability(unsigned int a_uIndex) const;

    qCAnimaticsGroup* m_pGroup = nullptr;           // not stored
    qCTVector<float> m_vfValues;
    qCTVector<qCResourceRef> m_vrrAnimations;       // stored only
};
