// The basic random component: on each activation a draw of its own small
// generator activates one sibling component with a set probability, another
// otherwise, then it deactivates itself. The generator starts from a seed
// kept in its persistent data, so an entity made again from the same data
// repeats its choices; the seed is never written back. No update phase.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"

class qCEntityCpntBasicRandomPersistentData : public qCEntityCpntPersistentData
{
    qDECLARE_CLASS(qCEntityCpntBasicRandomPersistentData, qCEntityCpntPersistentData, 272801632)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntBasicRandomPersistentData() = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // base, seed

    unsigned int m_uRandomSeed = 0;
};

class qCEntityCpntBasicRandomSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntBasicRandomSettings, qIEntityCpntSettings, 265553612)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntBasicRandomSettings();

    bool Serialize(qISerializer& a_roSerializer) override;     // base, probability, success, failure
    qIEntityCpnt* NewCpnt() const override;
    qCEntityCpntPersistentData* NewPersistentData() const override;
    void InitPersistentData(qCEntityCpntPersistentData& a_roData) const override;  // a fresh seed

    // The C library's rand through the game's seam, all ones kept as 0.
    static unsigned int FreshSeed();

    float m_fProbability = 0.5f;
    qCEntityCpntPicker m_oCpntOnSuccess;
    qCEntityCpntPicker m_oCpntOnFailure;
};

class qCEntityCpntBasicRandom : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntBasicRandom, qIEntityCpnt, 265553615)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntBasicRandom(qCEntityCpntBasicRandomSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roRandomSettings(a_roSettings)
    {
    }

    void Init(qCEntity& a_roEntity) override;                  // the seed of its data, else a fresh one
    void Link() override;
    void Unlink() override;
    void InternActivate() override;
    void InternDeactivate() override {}

    // One step of the generator: bits 16 to 30 of the new state over 32767, in [0, 1].
    float Draw();

    unsigned int m_uState = 1;
    qIEntityCpnt* m_pCpntOnSuccess = nullptr;
    qIEntityCpnt* m_pCpntOnFailure = nullptr;

private:
    qCEntityCpntBasicRandomSettings const& m_roRandomSettings;
};
