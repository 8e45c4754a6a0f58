// The serializable collection interface: a persistent object that lists
// elements of one type. Nothing is stored here; a derived class saves its own
// elements. Files written before the interface existed name qISerializable
// directly under the derived class; those load as if it had been there.
#pragma once

#include "Common/Serialization/qSerializable.h"

class qCVariant;
class qIMetaType;

class qICollection : public qISerializable
{
    qDECLARE_CLASS(qICollection, qISerializable, 6728412)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    ~qICollection() override = 0;                       // only derived collections are made

    unsigned int GetClassId() const override { return c_uClassId; }
    // Accepts only a stored "qISerializable" 1.0, read as "qICollection" inserted above it.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    virtual unsigned int GetCollectionLength() const { return 0; }
    virtual qIMetaClass const* TryGetCollectionElementClass() const { return nullptr; }
    virtual qIMetaType const* GetCollectionElementType() const { return nullptr; }   // null: no type
    virtual void GetCollectionElement(int, qCVariant&) const {}                      // leaves the output as it was
};
