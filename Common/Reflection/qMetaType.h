// A described type: what every type of the reflection can do with objects of
// it (size, creation, copy, destruction, comparison, adapters) and how it
// names and identifies itself. Every meta-type is linked into one process-wide
// list while it lives.
#pragma once

#include "Common/Kernel/qGlobalList.h"
#include "Common/Kernel/qUniqueId.h"
#include "Common/Reflection/qMetaItem.h"
#include "Common/Reflection/qMetaTypeFullId.h"

class qIMetaAdapter;
class qIMetaAspect;
class qIMetaClass;
class qISerializer;

struct qSObjectSizeAndAlign
{
    unsigned long m_uSize = 0;
    unsigned long m_uAlign = 0;
};

class qIMetaType : public qIMetaItem, public qCTGlobalListNode<qIMetaType, 0>
{
public:
    qIMetaType(unsigned int a_uId, bool a_bOption1, bool a_bOption2);
    ~qIMetaType() override;

    virtual void AppendId(qCMetaTypeFullId& a_roId) const;             // own id, flag clear
    virtual void AppendName(qCTString<char>& a_rsOut) const;
    virtual void AppendName(qCTString<wchar_t>& a_rsOut) const;
    virtual void AppendLabel(qCTString<char>& a_rsOut) const;
    virtual void AppendLabel(qCTString<wchar_t>& a_rsOut) const;
    virtual void BuildFinalName() {}
    virtual void CleanFinalName();                                      // empties name and label
    virtual bool IsKindOf(qIMetaType const& a_roType) const = 0;
    virtual bool Equals(qIMetaType const& a_roType) const = 0;
    virtual qSObjectSizeAndAlign const& GetObjectSizeAndAlign() const;  // fatal unless provided
    virtual qIMetaAspect const* GetDefaultAspect() const;               // fatal unless provided
    virtual qIMetaAdapter const* FindAdapter(qIMetaClass const& a_roApiClass, qIMetaAspect const& a_roAspect,
                                             bool a_bRecursive) const;  // null
    virtual qIMetaType const* GetObjectBestMetaType(void const* a_pObject) const;   // the type itself
    virtual void* AllocateObject() const;
    virtual void DeallocateObject(void* a_pObject) const;
    virtual void DefaultConstructObject(void* a_pObject) const;         // fatal unless provided
    virtual void CopyConstructObject(void* a_pObject, void const* a_pSource) const;   // fatal unless provided
    virtual void DestructObject(void*) const {}
    virtual bool TestObjectsEquality(void const* a_p1, void const* a_p2) const;   // byte comparison over the size
    // Objects are saved through their own Serialize; reaching this is fatal.
    virtual void SerializeObject(void* a_pObject, qISerializer& a_roSerializer, char const* a_szName) const;
    virtual qCVersion GetSerializationVersion() const { return qCVersion::Null; }

    void* CreateObject() const;                                         // allocate, then default-construct
    void* CopyCreateObject(void const* a_pSource) const;
    void DestroyObject(void* a_pObject) const;                          // destruct, then free
    void* FindAdaptedApi(qIMetaClass const& a_roApiClass, qIMetaAspect const& a_roAspect, bool a_bRecursive) const;

    // The full id this type appends.
    qCMetaTypeFullId ComputeFullId() const
    {
        qCMetaTypeFullId oId;
        AppendId(oId);
        return oId;
    }
};
