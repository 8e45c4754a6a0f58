// Serial descriptions: types known by id, classes made of a list of fields,
// the set that owns the types, and instances pairing a type with the address
// of its data. A registry only: nothing here reads or writes a file, and
// nothing of the engine fills it yet.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Containers/qVector.h"

class qISerializer;
class qCSerialClass;
class qCSerialTypeSet;

class qISerialItem
{
public:
    explicit qISerialItem(unsigned int a_uId) : m_uId(a_uId) {}

    unsigned int GetId() const { return m_uId; }

    unsigned int m_uId;
    unsigned int m_uReserved = 0;
};

class qISerialType : public qISerialItem
{
public:
    explicit qISerialType(unsigned int a_uId) : qISerialItem(a_uId) {}
    virtual ~qISerialType() = default;

    virtual bool Serialize(qISerializer&, char const*) { return true; }
    qCSerialTypeSet* GetOwner() const { return m_pOwner; }     // null until added to a set

    qCSerialTypeSet* m_pOwner = nullptr;
    unsigned int m_uTypeReserved = 0;
};

// A field belongs to at most one class, which lists it but does not own it.
class qCSerialField : public qISerialItem, public qCTNodeListNode<qCSerialField, 0>
{
public:
    explicit qCSerialField(unsigned int a_uId) : qISerialItem(a_uId) {}

    qCSerialClass* GetClass() const { return m_pClass; }

    qCSerialClass* m_pClass = nullptr;
};

class qCSerialClass : public qISerialType
{
public:
    explicit qCSerialClass(unsigned int a_uId) : qISerialType(a_uId) {}
    ~qCSerialClass() override;                          // unlinks every field; none is destroyed

    bool Serialize(qISerializer&, char const*) override { return true; }
    void AddField(qCSerialField& a_roField);            // at the head; the field must not be in a class
    void RemoveField(qCSerialField& a_roField);         // a field of another class is left alone

    qCTNodeList<qCSerialField, 0> m_lFields;
};

// Owns its types: Clear and the destructor destroy them.
class qCSerialTypeSet
{
public:
    qCSerialTypeSet() = default;
    qCSerialTypeSet(qCSerialTypeSet const&) = delete;
    qCSerialTypeSet& operator=(qCSerialTypeSet const&) = delete;
    ~qCSerialTypeSet() { Clear(); }

    void _AddType(qISerialType& a_roType);              // owned from now on; the type must be in no set
    void _RemoveType(qISerialType& a_roType);           // handed back to the caller
    qISerialType* FindType(unsigned int a_uId) const;   // the first with that id, or null
    void Clear();

    qCTVector<qISerialType*> m_vpTypes;
};

struct qCSerialInstance
{
    qISerialType const* m_pType = nullptr;
    void* m_pData = nullptr;
};

class qCSerialInstanceSet
{
public:
    explicit qCSerialInstanceSet(qCSerialTypeSet const& a_roTypes) : m_roTypes(a_roTypes) {}

    qCSerialTypeSet const& m_roTypes;
    qCTVector<qCSerialInstance> m_vInstances;           // empty at first
};
