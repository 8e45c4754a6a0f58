// Saved states of game objects: qIGoState, the base of each savable kind's
// state, and qCGoStateBuffer, one owned state (or null) per object of an
// ordered set, matched by index. Objects write and read their states
// themselves (qCGameObject::SaveGoState, LoadGoState).
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Serialization/qSerializable.h"

class qCGameObject;

class qIGoState : public qISerializable
{
    qDECLARE_CLASS(qIGoState, qISerializable, 112028224)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    ~qIGoState() override = default;

protected:
    qIGoState() = default;
    qIGoState(qIGoState const&) = default;
};

class qCGoStateBuffer : public qISerializable
{
    qDECLARE_CLASS(qCGoStateBuffer, qISerializable, 112028913)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoStateBuffer() = default;
    qCGoStateBuffer(qCGoStateBuffer const&) = delete;       // owns its states
    qCGoStateBuffer& operator=(qCGoStateBuffer const&) = delete;
    ~qCGoStateBuffer() override { Clear(); }

    // The base, then the states as a pointer vector (null entries kept).
    bool Serialize(qISerializer& a_roSerializer) override;

    void Clear();
    // One entry per object: null for a null object or a kind without state;
    // a state of the object's state class kept with its values; else a new one.
    void Synchronize(qCTBuffer<qCGameObject*> const& a_rvpObjects);
    // Index by index; an entry whose class is not exactly the object's state
    // class (a buffer read from a file, or objects that changed kind) is skipped.
    void Save(qCTBuffer<qCGameObject*> const& a_rvpObjects);
    void Load(qCTBuffer<qCGameObject*> const& a_rvpObjects);

    qCTVector<qIGoState*> m_vpGoStates;         // owned, null entries allowed
};
