// The classes the synchronisation, external-value and call-signal tests and
// the loaders' fuzz targets share: synchronizable objects with one field per
// admission rule, external-value targets, and calls with a signal that logs
// its hooks. Registration is idempotent, so each including file registers.
#pragma once

#include "Common/Serialization/qExternalValue.h"
#include "Common/Serialization/qSerializableCallSignal.h"
#include "Common/Serialization/qSerialization_testutil.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qSynchronizable.h"

// Its sync mode, Desync, reaches fields whose type derives from it.
struct qCSyncTestBase
{
    qDECLARE_CLASS(qCSyncTestBase, qCNullClass, 910301)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { qSetSyncMode(a_roMetaClass, qSSyncMode::Desync); }
    // No attribute is registered for this member, so the class contributes only its mode and its
    // place in the ancestry.
    int m_i = 0;
};

// Its empty StaticConstructor hides the inherited one. Without it the name would resolve to
// qCSyncTestBase's function, which would set Desync on this class directly, and the mode would no
// longer have to be found through the ancestor.
struct qCSyncTestValue : qCSyncTestBase
{
    qDECLARE_CLASS(qCSyncTestValue, qCSyncTestBase, 910302)
    static void StaticConstructor(qCMetaClass&) {}
};

// An attribute whose element count is fixed.
class qCSyncTestIndexedAttribute : public qIMetaAttribute
{
public:
    bool _IsIndexed() const override { return true; }
    // The object pointer is ignored because the count is the same for every instance. The 2 must
    // match the length of m_afArray and m_afPair, the two arrays registered with this attribute.
    unsigned int _GetIndexMax(void const*) const override { return 2; }
};

// Registers one field on the class and returns its attribute, so the caller can go on to set a
// mode, flag or aspect on it. Passing null gives a plain qIMetaAttribute; pass another instance to
// change how the field behaves, as the indexed fields do. The attribute is allocated with new and
// is not freed here.
inline qIMetaAttribute& qSyncTestAddAttribute(qCMetaClass& a_roClass, qIMetaType const* a_pType, unsigned int a_uId,
                                              char const* a_szName, unsigned long a_uOffset,
                                              qIMetaAttribute* a_pAttribute = nullptr)
{
    qIMetaAttribute* const p = a_pAttribute ? a_pAttribute : new qIMetaAttribute();
    // Registration ties the attribute to the class by id, name and byte offset; the value type is
    // not part of this call and follows separately.
    __qRegisterAttribute(0, a_roClass, *p, a_uId, qCTStr<char>(a_szName, true, true), g_sCurrentCategory, a_uOffset);
    p->SetType(a_pType);
    return *p;
}

// One field per rule: plain (the default mode), its own Desync, a type whose
// ancestor says Desync, its own Disabled, indexed, read-only, another aspect.
class qCSyncTestObject : public qISynchronizable
{
    qDECLARE_CLASS(qCSyncTestObject, qISynchronizable, 910310)
    unsigned int GetClassId() const override { return c_uClassId; }
    static void StaticConstructor(qCMetaClass& a_ro)
    {
        // In this header the classes that override GetClassId set a version; the plain structs set
        // none.
        a_ro.SetVersion(qMakeClassVersion(1, 0));
        qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<float>(), 910311, "m_fSpeed", qSerTestOffsetOf(&qCSyncTestObject::m_fSpeed));
        // The mode goes on the returned attribute, not on the int type, which m_iAspect shares.
        // Only this field is affected.
        qSetSyncMode(qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<int>(), 910312, "m_iLevel",
                                           qSerTestOffsetOf(&qCSyncTestObject::m_iLevel)),
                     qSSyncMode::Desync);
        // No mode is set on this attribute. Desync can only come from its type, whose parent
        // qCSyncTestBase carries it.
        qSyncTestAddAttribute(a_ro, qCTRegisterClass<qCSyncTestValue>::ms_pMetaClass, 910313, "m_oValue",
                              qSerTestOffsetOf(&qCSyncTestObject::m_oValue));
        qSetSyncMode(qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<unsigned int>(), 910314, "m_uDisabled",
                                           qSerTestOffsetOf(&qCSyncTestObject::m_uDisabled)),
                     qSSyncMode::Disabled);
        // The type given is that of one element and the offset is that of the first; the element
        // count comes from the indexed attribute.
        qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<float>(), 910315, "m_afArray",
                              qSerTestOffsetOf(&qCSyncTestObject::m_afArray), new qCSyncTestIndexedAttribute());
        // The sync mode is left alone, so the read-only flag is the only thing that sets this
        // field apart from a plain one.
        qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<unsigned int>(), 910316, "m_uReadOnly",
                              qSerTestOffsetOf(&qCSyncTestObject::m_uReadOnly))
            .SetFlag(qIMetaField::c_uFlagReadOnly, true);
        // The aspect is registered on the class before the attribute points to it. The other
        // attributes leave m_pAspect as it was.
        qCBasicMetaAspect* const pAspect = new qCBasicMetaAspect();
        a_ro.RegisterAspect(*pAspect, 910318, "Tool aspect"_qs);
        qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<int>(), 910317, "m_iAspect",
                              qSerTestOffsetOf(&qCSyncTestObject::m_iAspect))
            .m_pAspect = pAspect;
    }

    float m_fSpeed = 0.0f;
    int m_iLevel = 0;
    qCSyncTestValue m_oValue;
    unsigned int m_uDisabled = 0;
    float m_afArray[2] = {};
    unsigned int m_uReadOnly = 0;
    int m_iAspect = 0;
};

// Registers only its own field; the inherited ones stay registered on qCSyncTestObject. GetClassId
// has to be overridden again, because the inherited body would still return 910310 instead of
// 910320.
class qCSyncTestDerived : public qCSyncTestObject
{
    qDECLARE_CLASS(qCSyncTestDerived, qCSyncTestObject, 910320)
    unsigned int GetClassId() const override { return c_uClassId; }
    static void StaticConstructor(qCMetaClass& a_ro)
    {
        a_ro.SetVersion(qMakeClassVersion(1, 0));
        qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<int>(), 910321, "m_iExtra", qSerTestOffsetOf(&qCSyncTestDerived::m_iExtra));
    }
    int m_iExtra = 0;
};

// A synchronizable of another class, with one float field.
class qCSyncTestOther : public qISynchronizable
{
    qDECLARE_CLASS(qCSyncTestOther, qISynchronizable, 910330)
    unsigned int GetClassId() const override { return c_uClassId; }
    static void StaticConstructor(qCMetaClass& a_ro)
    {
        a_ro.SetVersion(qMakeClassVersion(1, 0));
        qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<float>(), 910331, "m_fOther", qSerTestOffsetOf(&qCSyncTestOther::m_fOther));
    }
    float m_fOther = 0.0f;
};

// ------------------------------------------------------------ external values

// The target of external values: three simple fields and one indexed.
struct qCExtTestTarget
{
    qDECLARE_CLASS(qCExtTestTarget, qCNullClass, 910350)
    static void StaticConstructor(qCMetaClass& a_ro)
    {
        qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<float>(), 910351, "m_fSpeed", qSerTestOffsetOf(&qCExtTestTarget::m_fSpeed));
        qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<int>(), 910352, "m_iCount", qSerTestOffsetOf(&qCExtTestTarget::m_iCount));
        qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<unsigned int>(), 910353, "m_uFlags", qSerTestOffsetOf(&qCExtTestTarget::m_uFlags));
        qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<float>(), 910354, "m_afPair", qSerTestOffsetOf(&qCExtTestTarget::m_afPair),
                              new qCSyncTestIndexedAttribute());
    }
    float m_fSpeed = 0.0f;
    int m_iCount = 0;
    unsigned int m_uFlags = 0;
    float m_afPair[2] = {};
};

// Has a field of its own next to the inherited ones, which are registered on the parent's meta
// class only.
struct qCExtTestDerived : qCExtTestTarget
{
    qDECLARE_CLASS(qCExtTestDerived, qCExtTestTarget, 910360)
    static void StaticConstructor(qCMetaClass& a_ro)
    {
        qSyncTestAddAttribute(a_ro, qTGetNativeMetaClass<float>(), 910361, "m_fExtra", qSerTestOffsetOf(&qCExtTestDerived::m_fExtra));
    }
    float m_fExtra = 0.0f;
};

// A set saved inside an object, with its own values.
class qCExtTestHolder : public qISerializable
{
    qDECLARE_CLASS(qCExtTestHolder, qISerializable, 910370)
    unsigned int GetClassId() const override { return c_uClassId; }
    static void StaticConstructor(qCMetaClass& a_ro) { a_ro.SetVersion(qMakeClassVersion(1, 0)); }
    // The set is the whole stored content, and its result is the result of the object.
    bool Serialize(qISerializer& a_roSerializer) override { return a_roSerializer.Serialize(m_oSet, "Set"); }

    qCExternalValueSet m_oSet;
};

// --------------------------------------------------------------- call signals

// What calls and signals did, in order.
inline qCTString<char> g_sCallTestLog;

// Writes each event to g_sCallTestLog with its tag. Nothing in these classes clears that log, so a
// test must do so before comparing it.
class qCCallTest : public qISerializableCall0
{
    qDECLARE_CLASS(qCCallTest, qISerializableCall0, 910380)
    unsigned int GetClassId() const override { return c_uClassId; }
    static void StaticConstructor(qCMetaClass& a_ro) { a_ro.SetVersion(qMakeClassVersion(1, 0)); }
    // Needed because declaring the copy constructor suppresses the implicit default one.
    qCCallTest() = default;
    // A copy carries the same tag, so its log entries read like those of the original.
    qCCallTest(qCCallTest const&) = default;

    bool Serialize(qISerializer& a_roSerializer) override
    {
        // The base state comes before the tag in the stored order, and if the base fails the tag
        // is not touched.
        return qISerializableCall0::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sTag, "Tag");
    }
    void Call() override
    {
        // A disabled call leaves no entry. The two signal hooks below log regardless of m_bEnable.
        if (m_bEnable)
            _Log("call ");
    }
    void AddedToSignal(qCSerializableCallSignal0 const&) override { _Log("added "); }
    void RemovingFromSignal(qCSerializableCallSignal0 const&) override { _Log("removing "); }

    qCTString<char> m_sTag;

private:
    // Appends the event, the tag and a semicolon: Call on an enabled object tagged "a" adds "call
    // a;".
    void _Log(char const* a_szWhat)
    {
        g_sCallTestLog += a_szWhat;
        g_sCallTestLog._AddStr(m_sTag);
        g_sCallTestLog += ";";
    }
};

// Logs the signal's side of adding and removing, with words that differ from the call's own, so
// the log shows which hook ran first. Both hooks cast without a check, so only qCCallTest objects
// may be put into this signal.
class qCCallTestSignal : public qCSerializableCallSignal0
{
public:
    void AddedCall(qISerializableCall0& a_roCall, bool a_bCreated) override
    {
        // For a call tagged "a" this gives "hook+new a;" when a_bCreated is true and "hook+ a;"
        // otherwise.
        g_sCallTestLog += a_bCreated ? "hook+new " : "hook+ ";
        g_sCallTestLog._AddStr(static_cast<qCCallTest&>(a_roCall).m_sTag);
        g_sCallTestLog += ";";
    }
    void RemovingCall(qISerializableCall0& a_roCall) override
    {
        g_sCallTestLog += "hook- ";
        // The tag is read from the call itself, so the call must still exist when this hook runs.
        g_sCallTestLog._AddStr(static_cast<qCCallTest&>(a_roCall).m_sTag);
        g_sCallTestLog += ";";
    }
};

// Saves its signal; tells it once the objects are complete. Its calls are
// freed by whoever holds the owner (Clear), never by its destructor, since a
// failed load frees the calls it made itself.
class qCCallTestOwner : public qISerializable
{
    qDECLARE_CLASS(qCCallTestOwner, qISerializable, 910390)
    unsigned int GetClassId() const override { return c_uClassId; }
    static void StaticConstructor(qCMetaClass& a_ro) { a_ro.SetVersion(qMakeClassVersion(1, 0)); }
    bool Serialize(qISerializer& a_roSerializer) override { return m_oSignal.Serialize(a_roSerializer, "Signal"); }
    // OnPostLoad is the only place here that calls the signal's PostLoad, so the owner has to
    // report that it has such a step.
    bool GetHasPostLoad() const override { return true; }
    void OnPostLoad(qISerializerPostLoad&) override { m_oSignal.PostLoad(); }

    qCCallTestSignal m_oSignal;
};

// Every class above that uses qDECLARE_CLASS has its line here, parents before children; a new one
// needs a line too. The indexed attribute and the test signal do not use that macro and so are
// absent.
qIMPLEMENT_CLASS(qCSyncTestBase);
qIMPLEMENT_CLASS(qCSyncTestValue);
qIMPLEMENT_CLASS(qCSyncTestObject);
qIMPLEMENT_CLASS(qCSyncTestDerived);
qIMPLEMENT_CLASS(qCSyncTestOther);
qIMPLEMENT_CLASS(qCExtTestTarget);
qIMPLEMENT_CLASS(qCExtTestDerived);
qIMPLEMENT_CLASS(qCExtTestHolder);
qIMPLEMENT_CLASS(qCCallTest);
qIMPLEMENT_CLASS(qCCallTestOwner);
