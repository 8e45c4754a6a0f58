// The reflected classes the reflection tests register: a three-level chain,
// an abstract class, a class laid out for the memory-layout text, two
// enumerations, and the start-up the test program runs before any test.
#pragma once

#include <gtest/gtest.h>

#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qVariant.h"

class qCTestRoot
{
    qDECLARE_VIRTUAL_CLASS(qCTestRoot, qCNullClass, 900001)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    virtual ~qCTestRoot() = default;

    unsigned int m_uCount = 0;
    float m_fSpeedMean = 0.0f;
    bool m_b = false;
};

class qCTestMiddle : public qCTestRoot
{
    qDECLARE_CLASS(qCTestMiddle, qCTestRoot, 900002)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    int m_iLevel = 0;
};

class qCTestLeaf : public qCTestMiddle
{
    qDECLARE_CLASS(qCTestLeaf, qCTestMiddle, 900003)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    double m_dWeight = 0.0;
};

// A second root beside qCTestRoot.
class qCTestOther
{
    qDECLARE_CLASS(qCTestOther, qCNullClass, 900004)
    int m_i = 0;
};

class qITestAbstract
{
    qDECLARE_VIRTUAL_CLASS(qITestAbstract, qCNullClass, 900020)
    virtual ~qITestAbstract() = default;
    virtual void Run() = 0;
};

// An interface registered as a kind, and a kind derived from it.
class qITestKind
{
    qDECLARE_KIND_CLASS(qITestKind, qCNullClass, 900060)
    virtual ~qITestKind() = default;
    virtual void Pick() = 0;
};

class qCTestKind : public qITestKind
{
    qDECLARE_KIND_CLASS(qCTestKind, qITestKind, 900061)
    void Pick() override {}
};

// A class of its own, derived from a kind.
class qCTestFromKind : public qITestKind
{
    qDECLARE_CLASS(qCTestFromKind, qITestKind, 900062)
    void Pick() override {}
};

class qCTestLayoutRoot
{
    qDECLARE_VIRTUAL_CLASS(qCTestLayoutRoot, qCNullClass, 900030)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    virtual ~qCTestLayoutRoot() = default;

    unsigned int m_uA = 0;
    bool m_b = false;
};

class qCTestLayoutChild : public qCTestLayoutRoot
{
    qDECLARE_CLASS(qCTestLayoutChild, qCTestLayoutRoot, 900031)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    double m_dD = 0.0;
};

// Compiled with the id of qCTestRoot: registered by hand in a test only.
class qCTestDuplicate
{
    qDECLARE_CLASS(qCTestDuplicate, qCNullClass, 900001)
    int m_i = 0;
};

enum ETestColour : int
{
    TestRed,
    TestGreen,
    TestBlue = 7,
};
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, ETestColour*);

enum class ETestSmall : signed char
{
    Zero,
    One,
};
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, ETestSmall*);

constexpr unsigned int c_uTestColourId = 900040;
template <> inline constexpr unsigned int qTEnumClassId<ETestColour> = c_uTestColourId;
constexpr unsigned int c_uTestSmallId = 900041;
constexpr unsigned int c_uTestNamedId = 900050;     // a meta-class that builds a final name

// What the start-up phases showed, recorded as they ran.
struct qSTestStartUp
{
    unsigned int m_uClassesBeforeStartUp = 0;
    unsigned int m_uClassesAfter7000 = 0;
    unsigned int m_uClassesAfterSecondInit = 0;
    bool m_bRootInitializedAfter7000 = false;
    bool m_bRootHasDefaultAspectAfter7000 = false;
    unsigned int m_uRootAttributesAfter7000 = 0;
    unsigned int m_uFloatAdaptersAfter7000 = 0;
    unsigned int m_uFloatAdaptersAfter6000 = 0;
    unsigned int m_uRootAttributesAfter4000 = 0;
    unsigned int m_uInitFunctionsAfter4000 = 0;
    bool m_bLabelledAfter4000 = false;
    bool m_bLabelledAfter3800 = false;
    bool m_bNamedAfter3800 = false;
    bool m_bNamedAfter3700 = false;
    bool m_bColorPlaceholderBeforeStartUp = false;
    bool m_bBufferObjectsAfter4000 = false;
    bool m_bBufferObjectsAfter3900 = false;
};
extern qSTestStartUp g_oTestStartUp;

template <class T>
qCMetaClass& qTTestMetaClass()
{
    return *static_cast<qCMetaClass*>(qCTRegisterClass<T>::ms_pMetaClass);
}

// A field with accessors, for the label rules.
class qCTestProperty : public qIMetaProperty
{
public:
    explicit qCTestProperty(bool a_bSetter) : m_bSetter(a_bSetter) {}
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return m_bSetter; }
    // Reads and writes an int at the start of the object.
    void _GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int, unsigned int) const override
    {
        a_roOut.Construct(a_pObject, *qTGetNativeMetaClass<int>(), false);
    }
    void _SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int, unsigned int) const override
    {
        *static_cast<int*>(a_pObject) = a_roValue.GetValue<int>();
    }
    bool m_bSetter;
};

// An adapter for the lookups; its API class is given.
class qCTestAdapter : public qIMetaAdapter
{
public:
    explicit qCTestAdapter(qIMetaClass const& a_roApi) : m_pApi(&a_roApi) {}
    void* GetApiPtr() const override { return const_cast<qCTestAdapter*>(this); }
    qIMetaClass const* GetApiMetaClass() const override { return m_pApi; }
    qIMetaClass const* m_pApi;
};
