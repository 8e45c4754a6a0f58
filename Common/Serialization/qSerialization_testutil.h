// The persistent classes the serialization tests, fuzz targets and seed
// writer share: a three-level chain holding every value kind, parts reached
// by pointer (with a base class of their own), a nesting node, an abstract
// class and a class that is not serializable. Each program registers them
// once with qSerializationTestClasses.h's qIMPLEMENT_CLASS lines.
#pragma once

#include <cstring>

#include "Common/Reflection/qKernelTypesReflection.h"
#include "Common/Serialization/qCookingPlatform.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qStringPtr.h"
#include "Common/Serialization/qTextSerializationAccess.h"
#include "Common/Serialization/qValueSerialization.h"

// Post-load calls as they happen, and the parts alive.
struct qSSerTestLog
{
    // Holds the first 64 calls. The writers test m_uPostLoads before they store, so later calls
    // are dropped and the count stops at 64.
    unsigned int m_auPostLoads[64] = {};
    // Number of logged calls and also the index of the next free entry.
    unsigned int m_uPostLoads = 0;
    // Signed on purpose of use: clearing the log while parts are alive lets their destructors take
    // it below 0. Tests compare it with a value read at their start.
    int m_iPartsAlive = 0;
    int m_iTemporariesAlive = 0;
    // Resets the count of living parts as well as the log, whatever parts still exist.
    void Clear() { *this = qSSerTestLog(); }
};
// An inline variable, so all source files that include this header share one log.
inline qSSerTestLog g_oSerTestLog;

// Gives the parts a base with a class id and version of its own, so a saved part involves two
// classes below qISerializable. It has the tag but no post-load.
class qCSerTestPartBase : public qISerializable
{
    qDECLARE_CLASS(qCSerTestPartBase, qISerializable, 910010)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override { return a_roSerializer.Serialize(m_uTag, "Tag"); }

    unsigned int m_uTag = 0;
};

// Reached by pointer; with a post-load that logs its tag.
class qCSerTestPart : public qCSerTestPartBase
{
    qDECLARE_CLASS(qCSerTestPart, qCSerTestPartBase, 910011)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    qCSerTestPart() { ++g_oSerTestLog.m_iPartsAlive; }
    // Copies must be counted too, because the destructor lowers the count for every part however
    // it was made.
    qCSerTestPart(qCSerTestPart const& a_ro) : qCSerTestPartBase(a_ro) { ++g_oSerTestLog.m_iPartsAlive; }
    ~qCSerTestPart() override { --g_oSerTestLog.m_iPartsAlive; }

    bool Serialize(qISerializer& a_roSerializer) override
    {
        // The same lines save and load, so their order is the order of the data: the base's tag,
        // the value, then the link. The first failure ends the chain.
        return qCSerTestPartBase::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_iValue, "Value")
            && a_roSerializer.Serialize(m_pLink, "Link");
    }
    // A test can clear m_bPostLoad to get a part that asks for no post-load and so leaves no entry
    // in the log.
    bool GetHasPostLoad() const override { return m_bPostLoad; }
    void OnPostLoad(qISerializerPostLoad&) override
    {
        // The check comes first, so call 65 and later ones are ignored and do not write past the
        // array.
        if (g_oSerTestLog.m_uPostLoads < 64)
            g_oSerTestLog.m_auPostLoads[g_oSerTestLog.m_uPostLoads++] = m_uTag;
    }

    int m_iValue = 0;
    // Not owned: the destructor leaves it alone. Loaded graphs are freed with qDestroyLoadedParts,
    // which follows this link.
    qISerializable* m_pLink = nullptr;
    bool m_bPostLoad = true;
};

// The root of the three-level chain and the one that reads older data. Its class version decides
// whether the last field is expected.
class qCSerTestRoot : public qISerializable
{
    qDECLARE_CLASS(qCSerTestRoot, qISerializable, 910001)
    // 1.2: the bool arrived in minor 2.
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 2)); }
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& s) override
    {
        if (!s.Serialize(m_i, "Int") || !s.Serialize(m_u, "UInt") || !s.Serialize(m_f, "Float"))
            return false;
        // Saving writes the bool in any case. On loading, data of version 1.1 has minor 1, which
        // is below 2, so the function succeeds without reading and m_b keeps its value; data of
        // 1.2 goes on to read it. Asking for a field the old data does not have would break the
        // load.
        if (!s.IsSaving() && s.GetLoadedClassInfo(c_uClassId).m_uMinor < 2)
            return true;
        return s.Serialize(m_b, "Bool");
    }

    int m_i = 0;
    unsigned int m_u = 0;
    float m_f = 0.0f;
    bool m_b = false;
};

// The middle level adds the wide integers, the small ones and both kinds of string to the root's
// fields.
class qCSerTestMiddle : public qCSerTestRoot
{
    qDECLARE_CLASS(qCSerTestMiddle, qCSerTestRoot, 910002)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& s) override
    {
        // The root's part goes first, and returns true for old data too, so this level's fields
        // follow directly after it.
        return qCSerTestRoot::Serialize(s) && s.Serialize(m_ll, "LongLong") && s.Serialize(m_ull, "ULongLong")
            && s.Serialize(m_uc, "UChar") && s.Serialize(m_s, "Text") && s.Serialize(m_ws, "Wide")
            && s.Serialize(m_sh, "Short") && s.Serialize(m_ush, "UShort");
    }

    long long m_ll = 0;
    unsigned long long m_ull = 0;
    unsigned char m_uc = 0;
    qCTString<char> m_s;
    qCTString<wchar_t> m_ws;
    short m_sh = 0;
    unsigned short m_ush = 0;
};

// The last level adds what the others lack: fixed-size arrays, pointers to other objects and an
// object held by value.
class qCSerTestLeaf : public qCSerTestMiddle
{
    qDECLARE_CLASS(qCSerTestLeaf, qCSerTestMiddle, 910003)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& s) override
    {
        // The cast to void* picks the overload for raw memory, while the char array goes through
        // the one for text. Both sizes come from the arrays, 16 and 4, so resizing a member
        // changes what is passed here.
        return qCSerTestMiddle::Serialize(s) && s.Serialize(m_acName, sizeof(m_acName), "Name")
            && s.Serialize(static_cast<void*>(m_aucBytes), sizeof(m_aucBytes), "Bytes") && s.Serialize(m_pA, "A")
            && s.Serialize(m_pB, "B") && s.Serialize(m_pMain, "Main") && s.Serialize(m_pNull, "Null")
            && s.Serialize(m_oPart, "Part");
    }
    bool GetHasPostLoad() const override { return true; }
    void OnPostLoad(qISerializerPostLoad&) override
    {
        // 1000 marks the leaf in a log where parts write their tags. A part with the tag 1000
        // could not be told from it.
        if (g_oSerTestLog.m_uPostLoads < 64)
            g_oSerTestLog.m_auPostLoads[g_oSerTestLog.m_uPostLoads++] = 1000;
    }

    char m_acName[16] = {};
    unsigned char m_aucBytes[4] = {};
    // The leaf owns none of the objects behind its four pointers and has no destructor for them.
    // After a load, qDestroyLoadedParts frees them.
    qISerializable* m_pA = nullptr;
    qISerializable* m_pB = nullptr;
    qISerializable* m_pMain = nullptr;
    qISerializable* m_pNull = nullptr;
    qCSerTestPart m_oPart;                  // embedded
};

// Nests one more node of itself per level while its depth is above 0.
class qCSerTestNest : public qISerializable
{
    qDECLARE_CLASS(qCSerTestNest, qISerializable, 910020)
    unsigned int GetClassId() const override { return c_uClassId; }
    qCSerTestNest() = default;
    // The destructor deletes m_pChild, so a copied node would delete the same child a second time.
    qCSerTestNest(qCSerTestNest const&) = delete;
    ~qCSerTestNest() override { delete m_pChild; }

    bool Serialize(qISerializer& s) override
    {
        // The depth goes first because it decides whether a child follows in the data.
        if (!s.Serialize(m_uDepth, "Depth"))
            return false;
        if (m_uDepth == 0)
            return true;
        // Loading into a node without a child creates one, and an existing child is reused. A node
        // made here starts at depth 0, so when saving it ends the chain: to save three levels, the
        // nodes must already be linked with depths such as 2, 1 and 0.
        if (!m_pChild)
            m_pChild = new qCSerTestNest;
        return s.Serialize(*m_pChild, "Child");
    }

    unsigned int m_uDepth = 0;
    qCSerTestNest* m_pChild = nullptr;
};

// Queues a temporary for deletion after post-load, as loaders of old data do.
class qCSerTestQueuer : public qISerializable
{
    qDECLARE_CLASS(qCSerTestQueuer, qISerializable, 910021)
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& s) override
    {
        // Saving skips this, so the data holds only the int and the temporary leaves no trace in
        // it.
        if (!s.IsSaving())
        {
            qCSerTestPart* const pTemporary =
                static_cast<qCSerTestPart*>(qCTRegisterClass<qCSerTestPart>::ms_pMetaClass->CreateObject());
            ++g_oSerTestLog.m_iTemporariesAlive;
            // The temporary is handed to the serializer for deletion. No pointer to it is kept
            // here, so nothing else in this class can free it.
            s.AddObjectToDeleteAfterPostLoad(*pTemporary);
        }
        return s.Serialize(m_i, "Int");
    }
    int m_i = 0;
};

// Once saved as "qCSerTestOldName", and before that under the id 777.
class qCSerTestRenamed : public qISerializable
{
    qDECLARE_CLASS(qCSerTestRenamed, qISerializable, 910040)
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& s) override { return s.Serialize(m_i, "Int"); }
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override
    {
        // The handlers are tried in turn and the first that returns true ends the search: the old
        // name, then the old id, then whatever the base class knows.
        return a_roInfo.HandleClassNameChange("qCSerTestOldName"_qs, "qCSerTestRenamed"_qs)
            || a_roInfo.HandleClassIdChange(777, c_uClassId) || qISerializable::OnLoadingChangedClassHierarchy(a_roInfo);
    }
    int m_i = 0;
};

// The pure virtual Run keeps it abstract, so no object of exactly this class can exist.
class qISerTestAbstract : public qISerializable
{
    qDECLARE_CLASS(qISerTestAbstract, qISerializable, 910030)
    virtual void Run() = 0;
};

// Registered like the others but not derived from qISerializable, so it has a meta-class and no
// Serialize.
class qCSerTestPlain
{
    qDECLARE_CLASS(qCSerTestPlain, qCNullClass, 910031)
    int m_i = 0;
};

// Holds one of every value layout that is not a persistent object.
class qCSerTestValues : public qISerializable
{
    qDECLARE_CLASS(qCSerTestValues, qISerializable, 910050)
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& s) override
    {
        // The specialization is named for each value, so each layout is tested on its own. The
        // chain stops at the first failure: with a non-empty m_wsShared nothing from "Texts" on is
        // handled.
        return qSTSerialize<qCDate>::Serialize(s, m_oDate, "Date")
            && qSTSerialize<qCVersion>::Serialize(s, m_oVersion, "Version")
            && qSTSerialize<qCHashId>::Serialize(s, m_oHash, "Hash")
            && qSTSerialize<qCUniqueId>::Serialize(s, m_oUnique, "Unique")
            && qSTSerialize<qCColor>::Serialize(s, m_oColor, "Color")
            && qSTSerialize<qCMetaTypeFullId>::Serialize(s, m_oFullId, "FullId")
            && qSTSerialize<qCBitsVector>::Serialize(s, m_oBits, "Bits")
            && qSTSerialize<qCTSharedString<char>>::Serialize(s, m_sShared, "Shared")
            && qSTSerialize<qCTSharedString<wchar_t>>::Serialize(s, m_wsShared, "WideShared")
            && qSTSerialize<qCTVector<qCTString<wchar_t>>>::Serialize(s, m_vwsTexts, "Texts")
            && qSTSerialize<qCTVector<qISerializable*>>::Serialize(s, m_vpObjects, "Objects")
            && qSTSerialize<qCTMapStorage<unsigned int, bool>>::Serialize(s, m_oMap, "Map")
            && qSTSerialize<qCTMapStorage<float, qCColor>>::Serialize(s, m_oColors, "Colors")
            && qSTSerialize<qSCookingPlatform::EType>::Serialize(s, m_ePlatform, "Platform")
            && qSTSerialize<qIStringPtr>::Serialize(s, m_oTarget, "Target");
    }

    qCDate m_oDate;
    qCVersion m_oVersion;
    qCHashId m_oHash;
    qCUniqueId m_oUnique;
    qCColor m_oColor;
    qCMetaTypeFullId m_oFullId;
    qCBitsVector m_oBits;
    qCTSharedString<char> m_sShared;
    qCTSharedString<wchar_t> m_wsShared;        // non-empty fails: see _qSerializeSharedString
    qCTVector<qCTString<wchar_t>> m_vwsTexts;
    qCTVector<qISerializable*> m_vpObjects;     // not owned
    qCTMapStorage<unsigned int, bool> m_oMap;
    qCTMapStorage<float, qCColor> m_oColors;
    qSCookingPlatform::EType m_ePlatform = qSCookingPlatform::Win;
    qIStringPtr m_oTarget;
};

// Reflected records written field by field.
// An array attribute whose element count lives in the object.
class qCTestCountedAttribute : public qIMetaAttribute
{
public:
    bool _IsIndexed() const override { return true; }
    unsigned int _GetIndexMax(void const* a_pObject) const override
    {
        // Reads the count from the object itself, m_uCountOffset bytes from its start. The member
        // there must be an unsigned int, and a_pObject must be of the class the offset was
        // measured in. A new qCSerTestRecordB gives 4, a new qCSerTestRecordC gives 2.
        return *reinterpret_cast<unsigned int const*>(static_cast<char const*>(a_pObject) + m_uCountOffset);
    }
    // Must be set after construction, as qSerTestAddCounted does. Left at 0 it would make the
    // first bytes of the object count as the number of elements.
    unsigned long m_uCountOffset = 0;
};

// A member's byte offset; offsetof is not defined for classes with a base.
template <class C, class M>
inline unsigned long qSerTestOffsetOf(M C::*a_pMember)
{
    // Measures on a real object, so C needs a default constructor. The offset is the distance
    // between the member's address and that of the object.
    C const o{};
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&(o.*a_pMember)) - reinterpret_cast<char const*>(&o));
}

// Registers one plain field of a record. With a_bSerialized false the field is known to reflection
// but not marked for saving.
inline void qSerTestAddAttribute(qCMetaClass& a_roClass, qIMetaType const* a_pType, unsigned int a_uId, char const* a_szName,
                  unsigned long a_uOffset, bool a_bSerialized = true)
{
    qIMetaAttribute* const p = new qIMetaAttribute();
    __qRegisterAttribute(0, a_roClass, *p, a_uId, qCTStr<char>(a_szName, true, true), g_sCurrentCategory, a_uOffset);
    // The type and the flag are set on the attribute after its registration, so both must be
    // complete before the class is used for saving.
    p->SetType(a_pType);
    p->SetFlag(qIMetaField::c_uFlagSerialized, a_bSerialized);
}

// Registers an array of floats whose length is a member of the same object. Both offsets must be
// measured in the class that a_roClass describes.
inline void qSerTestAddCounted(qCMetaClass& a_roClass, unsigned int a_uId, char const* a_szName, unsigned long a_uOffset,
                unsigned long a_uCountOffset)
{
    qCTestCountedAttribute* const p = new qCTestCountedAttribute();
    __qRegisterAttribute(0, a_roClass, *p, a_uId, qCTStr<char>(a_szName, true, true), g_sCurrentCategory, a_uOffset);
    p->SetType(qTGetNativeMetaClass<float>());
    p->m_uCountOffset = a_uCountOffset;
}

// Three fields, one of them serialized.
class qCSerTestRecordA
{
    qDECLARE_CLASS(qCSerTestRecordA, qCNullClass, 910061)
    static void StaticConstructor(qCMetaClass& a_ro)
    {
        qSerTestAddAttribute(a_ro, qTGetNativeMetaClass<int>(), 501, "m_iA", qSerTestOffsetOf(&qCSerTestRecordA::m_iA));
        // This field and the next are registered with the flag off, so only m_iA of the three is
        // meant to be written.
        qSerTestAddAttribute(a_ro, qTGetNativeMetaClass<unsigned int>(), 503, "m_uB", qSerTestOffsetOf(&qCSerTestRecordA::m_uB), false);
        qSerTestAddAttribute(a_ro, qTGetNativeMetaClass<float>(), 505, "m_fC", qSerTestOffsetOf(&qCSerTestRecordA::m_fC), false);
    }
    int m_iA = 0;
    unsigned int m_uB = 0;
    float m_fC = 0.0f;
};

// The shared start of the older and the current record. Each of them registers only its own
// fields; m_iA is registered here under the id 501.
class qCSerTestRecordBase
{
    qDECLARE_CLASS(qCSerTestRecordBase, qCNullClass, 910065)
    static void StaticConstructor(qCMetaClass& a_ro)
    {
        qSerTestAddAttribute(a_ro, qTGetNativeMetaClass<int>(), 501, "m_iA", qSerTestOffsetOf(&qCSerTestRecordBase::m_iA));
    }
    int m_iA = 0;
};

// The older record: a field since removed, four list values.
class qCSerTestRecordB : public qCSerTestRecordBase
{
    qDECLARE_CLASS(qCSerTestRecordB, qCSerTestRecordBase, 910062)
    static void StaticConstructor(qCMetaClass& a_ro)
    {
        // The id 506 exists in this record only. 502 and 504 appear again in qCSerTestRecordC,
        // where they are registered in the opposite order.
        qSerTestAddAttribute(a_ro, qTGetNativeMetaClass<unsigned int>(), 506, "m_uGone", qSerTestOffsetOf(&qCSerTestRecordB::m_uGone));
        qSerTestAddCounted(a_ro, 502, "m_afList", qSerTestOffsetOf(&qCSerTestRecordB::m_afList), qSerTestOffsetOf(&qCSerTestRecordB::m_uCount));
        qSerTestAddAttribute(a_ro, qCTRegisterClass<qCColor>::ms_pMetaClass, 504, "m_oColor", qSerTestOffsetOf(&qCSerTestRecordB::m_oColor));
    }
    unsigned int m_uGone = 0;
    // Gives the number of elements in m_afList through the counted attribute. It must not exceed
    // 4, the size of the array, because the attribute returns it unchecked.
    unsigned int m_uCount = 4;
    float m_afList[4] = {};
    qCColor m_oColor;
};

// The current record: two list values now, the removed field gone.
class qCSerTestRecordC : public qCSerTestRecordBase
{
    qDECLARE_CLASS(qCSerTestRecordC, qCSerTestRecordBase, 910063)
    static void StaticConstructor(qCMetaClass& a_ro)
    {
        qSerTestAddAttribute(a_ro, qCTRegisterClass<qCColor>::ms_pMetaClass, 504, "m_oColor", qSerTestOffsetOf(&qCSerTestRecordC::m_oColor));
        qSerTestAddCounted(a_ro, 502, "m_afList", qSerTestOffsetOf(&qCSerTestRecordC::m_afList), qSerTestOffsetOf(&qCSerTestRecordC::m_uCount));
    }
    // Matches the array of 2 below, and must not go above it for the same reason as in the older
    // record.
    unsigned int m_uCount = 2;
    float m_afList[2] = {};
    qCColor m_oColor;
};

// Writes one record field by field (which one is not stored), then a variant.
class qCSerTestFieldsHolder : public qISerializable
{
    qDECLARE_CLASS(qCSerTestFieldsHolder, qISerializable, 910064)
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& s) override
    {
        qCVariant oRecord;
        // Any value other than 0 and 1 selects the current record. As the choice is not in the
        // data, the loading side must set it first. Saving with 1 and loading with 2 gives the
        // older record's data to the current class.
        if (m_iWhich == 0)
            oRecord.Construct(&m_oA, *qCTRegisterClass<qCSerTestRecordA>::ms_pMetaClass, false);
        else if (m_iWhich == 1)
            oRecord.Construct(&m_oB, *qCTRegisterClass<qCSerTestRecordB>::ms_pMetaClass, false);
        else
            oRecord.Construct(&m_oC, *qCTRegisterClass<qCSerTestRecordC>::ms_pMetaClass, false);
        // The variant follows the record's fields, so it is reached only when all of them were
        // handled.
        return qReflectionSerialization::SerializeFields(s, qCSubject(oRecord, nullptr, 0))
            && qSTSerialize<qCVariant>::Serialize(s, m_oVariant, "Variant");
    }
    int m_iWhich = 0;
    qCSerTestRecordA m_oA;
    qCSerTestRecordB m_oB;
    qCSerTestRecordC m_oC;
    qCVariant m_oVariant;
};


// Every value layout with edge values; the vector points at the part twice.
inline void qFillTestValues(qCSerTestValues& o, qCSerTestPart& a_roPart)
{
    o.m_oDate.m_u16Year = 2026;
    o.m_oDate.m_u16Month = 12;
    o.m_oDate.m_u16DayOfWeek = 2;
    o.m_oDate.m_u16Day = 14;
    o.m_oDate.m_u16Hour = 23;
    o.m_oDate.m_u16Minute = 59;
    o.m_oDate.m_u16Second = 58;
    // The largest 16-bit value, far beyond the 999 of a real time, so the field has to be kept as
    // a number and not checked as a date.
    o.m_oDate.m_u16Millisecond = 65535;
    // The minor number takes the largest 16-bit value as well.
    o.m_oVersion = qMakeClassVersion(3, 65535);
    o.m_oHash.SetName("Some Name"_qs);
    // All bits set here and only the top bit in the third value, so a conversion through a signed
    // type would show.
    o.m_oUnique.m_u32Val1 = 0xFFFFFFFF;
    o.m_oUnique.m_u32Val2 = 2;
    o.m_oUnique.m_u32Val3 = 0x80000000;
    o.m_oUnique.m_u32Val4 = 4;
    // Includes a negative part and one beyond the range of a 32-bit integer, neither of which may
    // be limited to the range from 0 to 1.
    o.m_oColor = qCColor(0.25f, -1.5f, 3e10f, 0.0f);
    // Adds the ids 1000 to 1007, with true for u = 0, 3 and 6, which are 1000, 1003 and 1006.
    for (unsigned int u = 0; u < 8; ++u)
        o.m_oFullId.Append(1000 + u, u % 3 == 0);
    unsigned char const aucBits[2] = {0xA5, 0x01};
    // 9 bits do not end on a byte boundary: the second byte counts for a single bit.
    o.m_oBits.Add(aucBits, 9);
    // Destroyed and rebuilt in place. The wide shared string is left empty, since a non-empty one
    // makes the holder's Serialize fail.
    o.m_sShared.~qCTSharedString();
    new (&o.m_sShared) qCTSharedString<char>(qCTString<char>("shared text"));
    o.m_vwsTexts.AddParam(qCTString<wchar_t>(L"one"));
    // An empty string between two others must keep its place in the vector.
    o.m_vwsTexts.AddParam(qCTString<wchar_t>());
    // The escape takes all five hex digits as one character above 0xFFFF, which needs a wchar_t
    // wider than 16 bits.
    o.m_vwsTexts.AddParam(qCTString<wchar_t>(L"thr\x1F600"));
    a_roPart.m_uTag = 77;
    o.m_vpObjects.AddParam(&a_roPart);
    // A null entry between two pointers to the same part: the load has to keep the null and give
    // both others the same object. The part must outlive the holder's use of it.
    o.m_vpObjects.AddParam(nullptr);
    o.m_vpObjects.AddParam(&a_roPart);
    // The keys go in as 7, then 3, so they are not added in ascending order.
    o.m_oMap.AddOrSet(7, true);
    o.m_oMap.AddOrSet(3, false);
    o.m_oColors.AddOrSet(0.5f, qCColor(0.1f, 0.2f, 0.3f, 0.4f));
    o.m_ePlatform = qSCookingPlatform::Android;
    o.m_oTarget.m_sText = "Levels/Main Hall";
}

// Destroys every object reached from the given pointers and the parts' links
// (never the main object).
inline void qDestroyReachedParts(qISerializable const* a_pMain, qISerializable* const* a_apStart, unsigned int a_uStart)
{
    // The objects are collected first and destroyed at the end, each once. Both arrays hold 64
    // entries, so at most 64 different objects are handled.
    qISerializable* apFound[64];
    unsigned int uFound = 0;
    qISerializable* apPending[64];
    unsigned int uPending = 0;
    for (unsigned int u = 0; u < a_uStart && uPending < 64; ++u)
        apPending[uPending++] = a_apStart[u];
    while (uPending)
    {
        qISerializable* const p = apPending[--uPending];
        // Null entries and links back to the main object end here; the main object belongs to the
        // caller.
        if (!p || p == a_pMain)
            continue;
        bool bKnown = false;
        // Looks for the object among those already found. A part that two pointers reach is
        // entered once, and a ring such as A to B to A ends when A comes up again.
        for (unsigned int u = 0; u < uFound; ++u)
            bKnown = bKnown || apFound[u] == p;
        if (bKnown || uFound == 64)
            continue;
        apFound[uFound++] = p;
        // Only qCSerTestPart has a link to follow. An object of another class is still destroyed,
        // but nothing behind it is visited.
        if (auto* const pPart = dynamic_cast<qCSerTestPart*>(p); pPart && uPending < 64)
            apPending[uPending++] = pPart->m_pLink;
    }
    // Runs after the walk is complete, so no link is read from an object that was already
    // destroyed.
    for (unsigned int u = 0; u < uFound; ++u)
        apFound[u]->GetMetaClass()->DestroyObject(apFound[u]);
}

// Destroys every object reached by the parts' links from a loaded leaf (never
// the leaf). Every pointer field counts: a file may point any of them at a
// table object, which the load then keeps for the leaf.
inline void qDestroyLoadedParts(qCSerTestLeaf& a_roLeaf)
{
    // The embedded part is a member of the leaf and must not be destroyed itself, so only its link
    // is a starting point.
    qISerializable* const apStart[5] = {a_roLeaf.m_pA, a_roLeaf.m_pB, a_roLeaf.m_pMain, a_roLeaf.m_pNull,
                                        a_roLeaf.m_oPart.m_pLink};
    qDestroyReachedParts(&a_roLeaf, apStart, 5);
    // Nulled so that the leaf keeps no pointers to destroyed objects and a second call finds
    // nothing to do.
    a_roLeaf.m_pA = a_roLeaf.m_pB = a_roLeaf.m_pMain = a_roLeaf.m_pNull = nullptr;
    a_roLeaf.m_oPart.m_pLink = nullptr;
}

// The same for the objects a loaded value holder points at.
inline void qDestroyLoadedParts(qCSerTestValues& a_roValues)
{
    qDestroyReachedParts(&a_roValues, a_roValues.m_vpObjects.m_ptData, a_roValues.m_vpObjects.GetLength());
    // The vector does not own its objects, so its entries have to be dropped once they are
    // destroyed.
    a_roValues.m_vpObjects.Clear();
}
