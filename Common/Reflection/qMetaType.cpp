// Meta-types: the defaults every concrete meta-type builds on.
#include "Common/Reflection/qMetaType.h"

#include "Common/Kernel/qBaseUtils.h"
#include "Common/Reflection/qMetaMember.h"

// Supplies the fallback behaviour of a meta-type. Creation is split into steps: the create methods
// allocate and then construct, and DestroyObject destructs and then frees. Both sides take size
// and alignment from GetObjectSizeAndAlign, so a concrete type gets working storage by overriding
// that one method. Construction and serialization have no fallback and must be overridden where
// used. The constructor links the object into the process-wide list and the destructor takes it
// out.
qIMetaType::qIMetaType(unsigned int a_uId, bool a_bOption1, bool a_bOption2) : qIMetaItem(a_uId, a_bOption1, a_bOption2)
{
    _Register();
}

// Without this the list would keep a node whose memory is gone.
qIMetaType::~qIMetaType()
{
    _Unregister();
}

void qIMetaType::AppendId(qCMetaTypeFullId& a_roId) const
{
    a_roId.Append(m_uId, false);
}

void qIMetaType::AppendName(qCTString<char>& a_rsOut) const
{
    a_rsOut._AddStr(m_sName);
}

void qIMetaType::AppendName(qCTString<wchar_t>& a_rsOut) const
{
    a_rsOut._AddStr(m_sName);
}

void qIMetaType::AppendLabel(qCTString<char>& a_rsOut) const
{
    a_rsOut._AddStr(GetLabel());
}

void qIMetaType::AppendLabel(qCTString<wchar_t>& a_rsOut) const
{
    a_rsOut._AddStr(GetLabel());
}

// BuildFinalName does nothing by default, so a type that doesn't override it stays nameless after
// this until its name is set again.
void qIMetaType::CleanFinalName()
{
    m_sName.Clear();
    m_sLabel.Clear();
}

qSObjectSizeAndAlign const& qIMetaType::GetObjectSizeAndAlign() const
{
    __qGetNullRef();
}

qIMetaAspect const* qIMetaType::GetDefaultAspect() const
{
    __qGetNullRef();
}

qIMetaAdapter const* qIMetaType::FindAdapter(qIMetaClass const&, qIMetaAspect const&, bool) const
{
    return nullptr;
}

// The object is ignored here; types whose objects know their own class override this.
qIMetaType const* qIMetaType::GetObjectBestMetaType(void const*) const
{
    return this;
}

void* qIMetaType::AllocateObject() const
{
    qSObjectSizeAndAlign const& roSize = GetObjectSizeAndAlign();
    // An alignment of 0 means none was set and is passed as 1: size 12, align 0 becomes
    // Allocate(12, 1). DeallocateObject must apply the same rule so that both calls agree.
    return qCBasicAllocator::Allocate(roSize.m_uSize, roSize.m_uAlign ? roSize.m_uAlign : 1);
}

void qIMetaType::DeallocateObject(void* a_pObject) const
{
    qSObjectSizeAndAlign const& roSize = GetObjectSizeAndAlign();
    qCBasicAllocator::Deallocate(a_pObject, roSize.m_uSize, roSize.m_uAlign ? roSize.m_uAlign : 1);
}

void qIMetaType::DefaultConstructObject(void*) const
{
    __qGetNullRef();
}

void qIMetaType::CopyConstructObject(void*, void const*) const
{
    __qGetNullRef();
}

bool qIMetaType::TestObjectsEquality(void const* a_p1, void const* a_p2) const
{
    // Padding bytes count too, and floats compare by bits: 0.0 and -0.0 differ here. Native types
    // override this with their own ==.
    return std::memcmp(a_p1, a_p2, GetObjectSizeAndAlign().m_uSize) == 0;
}

void qIMetaType::SerializeObject(void*, qISerializer&, char const*) const
{
    __qGetNullRef();
}

void* qIMetaType::CreateObject() const
{
    void* const pObject = AllocateObject();
    DefaultConstructObject(pObject);
    return pObject;
}

void* qIMetaType::CopyCreateObject(void const* a_pSource) const
{
    void* const pObject = AllocateObject();
    CopyConstructObject(pObject, a_pSource);
    return pObject;
}

void qIMetaType::DestroyObject(void* a_pObject) const
{
    // Destruct first, while the memory is still valid. The object must come from this same
    // meta-type, whose size and alignment go to the allocator.
    DestructObject(a_pObject);
    DeallocateObject(a_pObject);
}

void* qIMetaType::FindAdaptedApi(qIMetaClass const& a_roApiClass, qIMetaAspect const& a_roAspect,
                                 bool a_bRecursive) const
{
    qIMetaAdapter const* const pAdapter = FindAdapter(a_roApiClass, a_roAspect, a_bRecursive);
    return pAdapter ? pAdapter->GetApiPtr() : nullptr;
}
