// Persistent objects: qISerializable, the base every saved class derives from,
// the stored class versions and class-table rows, and the change information
// a loader hands to an object whose stored class chain differs from its own.
// Nothing here reads or writes a file; the serializers do (qSerializer.h).
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qUniqueId.h"
#include "Common/Reflection/qRegisterClass.h"

class qISerializer;
class qISerializerPostLoad;
class qCSerializationChangeInfo;
class qIMetaAspect;
class qIWriteBinaryStream;
class qIReadBinaryStream;
class qIWriteTextStream;
class qIReadTextStream;

class qIBase
{
public:
    virtual ~qIBase() = default;
};

// A stored class version.
struct qSClassInfo
{
    unsigned int m_uMajor = 0;
    unsigned int m_uMinor = 0;

    qSClassInfo() = default;
    qSClassInfo(unsigned int a_uMajor, unsigned int a_uMinor) : m_uMajor(a_uMajor), m_uMinor(a_uMinor) {}
    // A version word keeps the major in its low 16 bits and the minor in the high ones.
    explicit qSClassInfo(qCVersion a_oVersion) : m_uMajor(a_oVersion.m_uValue & 0xFFFF), m_uMinor(a_oVersion.m_uValue >> 16) {}
    bool IsValid() const { return m_uMajor != 0 && m_uMinor != 0; }
    bool operator==(qSClassInfo const&) const = default;
};

// The version word of (major, minor), as a class gives it in its StaticConstructor.
constexpr qCVersion qMakeClassVersion(unsigned int a_uMajor, unsigned int a_uMinor)
{
    return qCVersion((a_uMajor & 0xFFFF) | (a_uMinor << 16));
}

class qIClassInfoHarvester
{
public:
    virtual ~qIClassInfoHarvester() = default;
    virtual bool OnNewClass(qCTStr<char> const& a_rsName, unsigned int a_uId, unsigned int a_uMajor,
                            unsigned int a_uMinor) = 0;
};

class qISerializable : public qIBase
{
    qDECLARE_VIRTUAL_CLASS(qISerializable, qCNullClass, 1941868)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual bool Serialize(qISerializer&) { return true; }
    // Accepts only "qIObject" 1.0, read as "qIApiObject".
    virtual bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo);
    virtual void OnPostLoad(qISerializerPostLoad&) {}
    virtual bool GetHasPostLoad() const { return false; }
    virtual void BuildShortName(qCTString<char>& a_rsOut) const;                  // the meta-class's label

    // The object's class and each super class up to the root, most derived first.
    bool HarvestClassInfo(qIClassInfoHarvester& a_roHarvester) const;
    static qIMetaAspect const* DefaultAspect();

    // Whole graphs to and from files, streams and memory; the main object is
    // named "Object" ("Object Vector" for several objects copied as text).
    // A file save writes a temporary file beside the target and renames it
    // over the target only when the whole save succeeded.
    static bool SaveContentToBinaryStream(qISerializable& a_roObject, qIWriteBinaryStream& a_roStream);
    static bool LoadContentFromBinaryStream(qISerializable& a_roObject, qIReadBinaryStream& a_roStream);
    static bool SaveContentToTextStream(qISerializable& a_roObject, qIWriteTextStream& a_roStream);
    static bool LoadContentFromTextStream(qISerializable& a_roObject, qIReadTextStream& a_roStream);
    static bool SaveContentToFile(qISerializable& a_roObject, char const* a_szPath, bool a_bBinary);
    static bool LoadContentFromFile(qISerializable& a_roObject, char const* a_szPath, bool a_bBinary);
    static bool CloneObject(qISerializable& a_roObject, qISerializable*& a_rpOut);
    // Every slot gets a new object of the object's class; on failure none is left.
    static bool CloneObject(qISerializable& a_roObject, unsigned int a_uCount, qCTBuffer<qISerializable*>& a_rapOut);
    // Through binary memory; then one more post-load of the destination.
    static bool CopyValues(qISerializable& a_roDestination, qISerializable& a_roSource);
    static bool CopyToString(qISerializable& a_roObject, qCTString<char>& a_rsOut);
    static bool CopyToString(qCTBuffer<qISerializable*>& a_rapObjects, qCTString<char>& a_rsOut);
    static bool CopyInstanceToString(qISerializable& a_roObject, qCTString<char>& a_rsOut);
    static bool CopyInstanceToMemory(qISerializable& a_roObject, qCTVector<unsigned char>& a_rvOut);
    static bool PasteFromString(qCTStr<char> const& a_rsText, qCTVector<qISerializable*>& a_rvpOut);
    // Exactly one object; several are destroyed and refused.
    static bool PasteFromString(qCTStr<char> const& a_rsText, qISerializable*& a_rpOut);
    static bool PasteInstanceFromString(qCTStr<char> const& a_rsText, qISerializable& a_roObject);
    static bool PasteInstanceFromMemory(qCTVector<unsigned char> const& a_rvBytes, qISerializable& a_roObject);
};

class qIApiObject : public qISerializable
{
    qDECLARE_CLASS(qIApiObject, qISerializable, 126890)
    unsigned int GetClassId() const override { return c_uClassId; }
    ~qIApiObject() override = default;

    void* m_pApi = nullptr;

protected:
    qIApiObject() = default;                    // never built through its meta-class
    qIApiObject(qIApiObject const&) = delete;
};

// One row of the class table.
struct qCMetaClassSaveInfo
{
    qCTString<char> m_sName;
    unsigned int m_uId = 0;
    unsigned short m_uVersionMaj = 0;
    unsigned short m_uVersionMin = 0;
    unsigned int m_uParentId = 0xFFFFFFFF;

    qCMetaClassSaveInfo() = default;
    explicit qCMetaClassSaveInfo(qIMetaClass const& a_roClass);
};

// Filled by a loader for one class level whose stored class differs from the
// current one; the object's handler may rename, re-version or re-id the stored class.
class qCSerializationChangeInfo
{
public:
    qISerializer& m_roSerializer;
    qCTString<char>& m_rsLoadedName;
    qCTStr<char> const& m_rsCurrentName;
    unsigned int m_uLoadedId = 0;
    unsigned int m_uCurrentId = 0;
    qSClassInfo& m_roLoadedInfo;
    int& m_riAddedClasses;

    qCSerializationChangeInfo(qISerializer& a_roSerializer, qCTString<char>& a_rsLoadedName,
                              qCTStr<char> const& a_rsCurrentName, qSClassInfo& a_roLoadedInfo, int& a_riAddedClasses)
        : m_roSerializer(a_roSerializer), m_rsLoadedName(a_rsLoadedName), m_rsCurrentName(a_rsCurrentName),
          m_roLoadedInfo(a_roLoadedInfo), m_riAddedClasses(a_riAddedClasses)
    {
    }

    bool HandleClassNameChange(qCTStr<char> const& a_rsOld, qCTStr<char> const& a_rsNew);
    bool HandleNewIntermediateClass(qCTStr<char> const& a_rsOld, qCTStr<char> const& a_rsNew, unsigned int a_uMajor,
                                    unsigned int a_uMinor);
    bool HandleClassIdChange(unsigned int a_uOldId, unsigned int a_uNewId);
    void AddClassInfoToSerializer(qCTStr<char> const& a_rsName);
};

extern qCTStr<char> const g_NoClassId;     // ">NO_CLASS_ID"

// The current version of a class as (major, minor).
inline qSClassInfo qGetClassInfo(qIMetaClass const& a_roClass) { return qSClassInfo(a_roClass.GetVersion()); }
