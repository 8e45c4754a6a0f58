// Script parameters: named, authored values a script component hands to its
// script as member variables of the same name. Only parameters whose
// override switch is set are handed over; the others record the script's own
// default. Small records owned by the component's list, not game objects.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Serialization/qSerializable.h"
#include "Common/Serialization/qSerializer.h"

class qCRecSubject;

class qIScriptParameter : public qISerializable
{
    qDECLARE_CLASS(qIScriptParameter, qISerializable, 67898052)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qIScriptParameter() = default;
    unsigned int GetClassId() const override { return c_uClassId; }
    // The name, then the switch; the kinds add their value.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTString<char> const& GetName() const { return m_sName; }
    // The editor's test for a parameter's value field, asked with the field's
    // record subject: the value is edited only while the owning parameter's
    // "Set" is on. False when the subject reaches no parameter.
    static bool UiEditionEnabled(qCRecSubject const& a_roSubject);

    qCTString<char> m_sName;
    bool m_bOverride = false;
};

class qCScriptParameterInt : public qIScriptParameter
{
    qDECLARE_CLASS(qCScriptParameterInt, qIScriptParameter, 67898246)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    int m_iValue = 0;
};

class qCScriptParameterFloat : public qIScriptParameter
{
    qDECLARE_CLASS(qCScriptParameterFloat, qIScriptParameter, 67898263)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    float m_fValue = 0.0f;
};

class qCScriptParameterString : public qIScriptParameter
{
    qDECLARE_CLASS(qCScriptParameterString, qIScriptParameter, 67899993)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTString<char> m_sValue;
};

// Resolves names exactly as its owner object would; without an owner object
// it lists nothing, resolves nothing and offers no context.
class qCScriptParameterGoPtr : public qIScriptParameter, public qIGoPtrOwner
{
    qDECLARE_CLASS(qCScriptParameterGoPtr, qIScriptParameter, 67902416)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCScriptParameterGoPtr();
    qCScriptParameterGoPtr(qCScriptParameterGoPtr const&) = delete;
    qCScriptParameterGoPtr& operator=(qCScriptParameterGoPtr const&) = delete;
    ~qCScriptParameterGoPtr() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTBuffer<qCGameObject*> const& GetSelectableGoList(qCTStr<char> const& a_rsContext) const override;
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const override;
    void GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const override;

    qCGameObject* m_pOwnerObject = nullptr;         // the component's object; not owned, not stored
    qCTGoPtr<qCGameObject> m_pValue;
};

// Made through the meta-class, as a loaded parameter is, so one destruction
// (qISerializer::_DestroyObject) serves both.
template <class T>
T* qNewScriptParameter()
{
    return static_cast<T*>(qISerializer::_CreateTableObject(qCTRegisterClass<T>::ms_pMetaClass));
}
