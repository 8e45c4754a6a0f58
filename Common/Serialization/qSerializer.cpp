#include "Common/Serialization/qSerializer.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"

qISerializer::~qISerializer() { ProcessObjectsToDelete(); }

bool qISerializer::AdoptTableObject(qISerializable* a_pObject)
{
    if (!a_pObject || IsSaving())
        return false;
    // The table is complete before any object is read; each load starts without marks.
    if (m_vuAdopted.GetLength() != m_vpObjects.GetLength() || !m_vuAdopted.GetLength())
    {
        m_oAdoptIndex.Build(m_vpObjects);
        m_vuAdopted.Clear();
        m_vuAdopted.SetLength(m_vpObjects.GetLength(), true);
    }
    unsigned int const uIndex = m_oAdoptIndex.Find(a_pObject);
    if (uIndex == qCObjectIndexMap::c_uNone || m_vuAdopted[uIndex])
        return false;
    m_vuAdopted[uIndex] = 1;
    return true;
}

void qISerializer::RemoveObjectFromPostLoad(qISerializable& a_roObject)
{
    qISerializable* const p = &a_roObject;
    for (unsigned int u = 0; u < m_vpPostLoad.GetLength(); ++u)
        if (m_vpPostLoad[u] == p)
        {
            m_vpPostLoad.Remove(u);
            return;
        }
}

bool qISerializer::Serialize(short& a_ri, char const* a_szName)
{
    int i = a_ri;
    if (!Serialize(i, a_szName))
        return false;
    a_ri = static_cast<short>(i);
    return true;
}

bool qISerializer::Serialize(unsigned short& a_ru, char const* a_szName)
{
    unsigned int u = a_ru;
    if (!Serialize(u, a_szName))
        return false;
    a_ru = static_cast<unsigned short>(u);
    return true;
}

bool qISerializer::ProcessObjectAndPointers(qISerializable& a_roObject, char const*)
{
    m_pMainObject = &a_roObject;
    qCDependencyParser oParser(m_vpObjects, m_vClassTable, &a_roObject);
    if (qIMetaClass const* const pClass = a_roObject.GetMetaClass())
        oParser.AddMetaClassIfNeeded(*pClass);
    a_roObject.Serialize(oParser);          // its answer is not consulted
    while (oParser.m_vpPending.GetLength())
        if (!oParser.ContinueParsing())
            return false;
    RebuildBuildMetaClassInfoCache();
    return true;
}

qSClassInfo qISerializer::GetLoadedClassInfo(unsigned int a_uClassId) const
{
    if (m_vClassTable.GetLength())
    {
        for (unsigned int u = 0; u < m_vClassTable.GetLength(); ++u)
            if (m_vClassTable[u].m_uId == a_uClassId)
                return qSClassInfo(m_vClassTable[u].m_uVersionMaj, m_vClassTable[u].m_uVersionMin);
        return qSClassInfo();
    }
    if (tLoadInfo const* const pTop = m_oLoadInfoStack.GetTop())
        if (auto const* pPair = const_cast<tLoadInfo*>(pTop)->_Find(a_uClassId))
            return pPair->m_Value;
    return qSClassInfo();
}

void qISerializer::AddLoadedClassInfo(unsigned int a_uClassId, qCTStr<char> const&, qSClassInfo const& a_roInfo)
{
    // With a class table GetLoadedClassInfo never reads the stack: nothing to record.
    if (!m_bUseLoadInfoStack || m_vClassTable.GetLength())
        return;
    if (tLoadInfo* const pTop = m_oLoadInfoStack.GetTop())
        pTop->AddOrSet(a_uClassId, a_roInfo);
}

bool qISerializer::PushLoadInfo()
{
    // The bound holds without the stack too: nesting is bounded by it, not by the input.
    if (m_uLoadDepth == m_oLoadInfoStack.GetCapacity())
        return false;
    ++m_uLoadDepth;
    if (m_bUseLoadInfoStack)
        m_oLoadInfoStack.Push();
    return true;
}

void qISerializer::PopLoadInfo()
{
    if (m_uLoadDepth)
        --m_uLoadDepth;
    if (m_bUseLoadInfoStack)
        m_oLoadInfoStack.Pop();
}

qCMetaClassSaveInfo* qISerializer::FindMetaClassSaveInfoFromId(unsigned int a_uId, unsigned int* a_puIndex)
{
    for (unsigned int u = 0; u < m_vClassTable.GetLength(); ++u)
        if (m_vClassTable[u].m_uId == a_uId)
        {
            if (a_puIndex)
                *a_puIndex = u;
            return &m_vClassTable[u];
        }
    return nullptr;
}

qCMetaClassSaveInfo* qISerializer::FastFindMetaClassSaveInfoFromId(unsigned int a_uId)
{
    RebuildBuildMetaClassInfoCache();
    qCMetaClassSaveInfo** const pp = m_oClassTableIndex.FindByKey(a_uId);
    return pp ? *pp : nullptr;
}

void qISerializer::RebuildBuildMetaClassInfoCache()
{
    if (m_oClassTableIndex.GetLength() == m_vClassTable.GetLength())
        return;
    m_oClassTableIndex.Clear();
    for (unsigned int u = 0; u < m_vClassTable.GetLength(); ++u)
        m_oClassTableIndex.AddCopy(m_vClassTable[u].m_uId, &m_vClassTable[u]);
}

unsigned int qISerializer::_FindClassIndex(unsigned int a_uId)
{
    qCMetaClassSaveInfo* const p = FastFindMetaClassSaveInfoFromId(a_uId);
    return p ? static_cast<unsigned int>(p - m_vClassTable.m_ptData) : 0xFFFFFFFF;
}

void qISerializer::ProcessFlag(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue)
{
    if (a_rsName.Equals("Cooked"_qs))
        m_bCooked = a_rsValue.Equals("1"_qs);
}

void qISerializer::RegisterPostLoad(qISerializable& a_roObject)
{
    if (&a_roObject != m_pMainObject && a_roObject.GetHasPostLoad())
        m_vpPostLoad.AddParam(&a_roObject);
}

void qISerializer::CallPostLoads()
{
    if (m_pMainObject && m_pMainObject->GetHasPostLoad())
        m_pMainObject->OnPostLoad(*this);
    for (unsigned int u = 0; u < m_vpPostLoad.GetLength(); ++u)
        m_vpPostLoad[u]->OnPostLoad(*this);
    for (unsigned int u = 0; u < m_vpObjects.GetLength(); ++u)
        if (m_vpObjects[u]->GetHasPostLoad())
            m_vpObjects[u]->OnPostLoad(*this);
}

void qISerializer::ClearPostLoads()
{
    m_vpObjects.Clear();
    m_vpPostLoad.Clear();
}

void qISerializer::ProcessObjectsToDelete()
{
    // A destructor may queue more: take the list first.
    while (m_vpDeleteAfterPostLoad.GetLength())
    {
        qCTVector<qISerializable*> vpDelete;
        vpDelete.CopyFrom(m_vpDeleteAfterPostLoad.m_ptData, m_vpDeleteAfterPostLoad.GetLength());
        m_vpDeleteAfterPostLoad.Clear();
        for (unsigned int u = 0; u < vpDelete.GetLength(); ++u)
            _DestroyObject(vpDelete[u]);
    }
}

bool qISerializer::_Fail(char const* a_szRule, unsigned long long a_uPosition)
{
    if (!m_szFailureRule)
    {
        m_szFailureRule = a_szRule;
        m_uFailurePosition = a_uPosition;
    }
    return false;
}

static bool _qCanConstruct(qIMetaClass const* a_pClass)
{
    qCMetaClass const* const pConcrete = dynamic_cast<qCMetaClass const*>(a_pClass);
    return pConcrete && pConcrete->m_pfDefaultConstruct && pConcrete->m_pfDestruct
        && !a_pClass->HasFlag(qIMetaItem::c_uFlagAbstract);
}

void qISerializer::_DiscardAfterFailedLoad(bool a_bMainRead)
{
    if (a_bMainRead && m_pMainObject)
    {
        qIMetaClass const* const pClass = m_pMainObject->GetMetaClass();
        if (_qCanConstruct(pClass))
        {
            pClass->DestructObject(m_pMainObject);
            pClass->DefaultConstructObject(m_pMainObject);
        }
    }
    bool const bMarks = m_vuAdopted.GetLength() == m_vpObjects.GetLength();
    for (unsigned int u = 0; u < m_vpObjects.GetLength(); ++u)
        if (!bMarks || !m_vuAdopted[u])             // an adopted object is its owner's to destroy
            _DestroyObject(m_vpObjects[u]);
    ClearPostLoads();
    ProcessObjectsToDelete();
}

bool qISerializer::_LoadObjectsAndMain(bool a_bOk, qISerializable& a_roObject)
{
    for (unsigned int u = 0; a_bOk && u < m_vpObjects.GetLength(); ++u)
        a_bOk = Serialize(*m_vpObjects[u], "");
    bool const bMainRead = a_bOk;
    if (!a_bOk || !Serialize(a_roObject, ""))
    {
        _DiscardAfterFailedLoad(bMainRead);
        m_vuAdopted.Clear();
        return false;
    }
    m_vuAdopted.Clear();                    // the next load starts with no owner taken
    CallPostLoads();
    ClearPostLoads();
    ProcessObjectsToDelete();
    return true;
}

qISerializable* qISerializer::_CreateTableObject(qIMetaClass const* a_pClass)
{
    qIMetaClass const* const pSerializable = qCTRegisterClass<qISerializable>::ms_pMetaClass;
    if (!a_pClass || !pSerializable || !a_pClass->IsKindOf(*pSerializable) || !_qCanConstruct(a_pClass))
        return nullptr;
    return static_cast<qISerializable*>(a_pClass->CreateObject());
}

void qISerializer::_DestroyObject(qISerializable* a_pObject)
{
    if (!a_pObject)
        return;
    if (qIMetaClass const* const pClass = a_pObject->GetMetaClass(); _qCanConstruct(pClass))
        pClass->DestroyObject(a_pObject);
}

// ------------------------------------------------------------ dependencies

qCDependencyParser::qCDependencyParser(qCTVector<qISerializable*>& a_rvpObjects,
                                       qCTVector<qCMetaClassSaveInfo>& a_rvClasses, qISerializable* a_pMain)
    : m_rvpObjects(a_rvpObjects), m_rvClasses(a_rvClasses), m_pParsedMain(a_pMain)
{
    for (unsigned int u = 0; u < m_rvpObjects.GetLength(); ++u)
        _AddKnown(m_rvpObjects[u]);
}

bool qCDependencyParser::ProcessObjectAndPointers(qISerializable&, char const*) { return false; }

void qCDependencyParser::AddMetaClassIfNeeded(qIMetaClass const& a_roClass)
{
    for (qIMetaClass const* pClass = &a_roClass; pClass; pClass = pClass->GetSuperClass())
    {
        if (ContainsClassInfo(pClass->GetId()))
            return;
        m_rvClasses.AddParam(*pClass);
    }
}

bool qCDependencyParser::ContainsClassInfo(unsigned int a_uId) const
{
    for (unsigned int u = 0; u < m_rvClasses.GetLength(); ++u)
        if (m_rvClasses[u].m_uId == a_uId)
            return true;
    return false;
}

bool qCDependencyParser::ContinueParsing()
{
    unsigned int const uLast = m_vpPending.GetLength() - 1;
    qISerializable* const p = m_vpPending[uLast];
    m_vpPending.Remove(uLast);
    return p->Serialize(*this);
}

bool qCDependencyParser::Serialize(qISerializable*& a_rpObject, char const*)
{
    qISerializable* const p = a_rpObject;
    if (!p)
        return true;
    if (qIMetaClass const* const pClass = p->GetMetaClass())
        AddMetaClassIfNeeded(*pClass);
    if (p == m_pParsedMain || !_AddKnown(p))
        return true;
    m_rvpObjects.AddParam(p);
    m_vpPending.AddParam(p);
    return true;
}

bool qCDependencyParser::Serialize(qISerializable& a_roObject, char const*)
{
    if (qIMetaClass const* const pClass = a_roObject.GetMetaClass())
        AddMetaClassIfNeeded(*pClass);
    return a_roObject.Serialize(*this);
}

unsigned int qHashObjectAddress(void const* a_p)
{
    uint64_t u = reinterpret_cast<uintptr_t>(a_p);
    u ^= u >> 33;
    u *= 0xff51afd7ed558ccdULL;
    u ^= u >> 33;
    return static_cast<unsigned int>(u);
}

bool qCDependencyParser::_AddKnown(qISerializable* a_pObject)
{
    // Kept at most half full; grows by doubling and re-inserting.
    if ((m_uKnownCount + 1) * 2 > m_vpKnownSlots.GetLength())
    {
        qCTVector<qISerializable*> vpOld;
        vpOld.CopyFrom(m_vpKnownSlots.m_ptData, m_vpKnownSlots.GetLength());
        unsigned int const uSize = m_vpKnownSlots.GetLength() ? m_vpKnownSlots.GetLength() * 2 : 64;
        m_vpKnownSlots.Clear();
        m_vpKnownSlots.SetLength(uSize, true);         // zero-filled: empty slots
        m_uKnownCount = 0;
        for (unsigned int u = 0; u < vpOld.GetLength(); ++u)
            if (vpOld[u])
                _AddKnown(vpOld[u]);
    }
    unsigned int const uMask = m_vpKnownSlots.GetLength() - 1;
    for (unsigned int u = qHashObjectAddress(a_pObject) & uMask;; u = (u + 1) & uMask)
    {
        if (m_vpKnownSlots[u] == a_pObject)
            return false;
        if (!m_vpKnownSlots[u])
        {
            m_vpKnownSlots[u] = a_pObject;
            ++m_uKnownCount;
            return true;
        }
    }
}

void qCObjectIndexMap::Build(qCTVector<qISerializable*> const& a_rvpObjects)
{
    unsigned int uSize = 64;
    while (uSize < a_rvpObjects.GetLength() * 2)
        uSize *= 2;
    m_vSlots.Clear();
    m_vSlots.SetLength(uSize, true);
    unsigned int const uMask = uSize - 1;
    for (unsigned int uIndex = 0; uIndex < a_rvpObjects.GetLength(); ++uIndex)
    {
        unsigned int u = qHashObjectAddress(a_rvpObjects[uIndex]) & uMask;
        while (m_vSlots[u].m_pObject && m_vSlots[u].m_pObject != a_rvpObjects[uIndex])
            u = (u + 1) & uMask;
        if (!m_vSlots[u].m_pObject)
            m_vSlots[u] = qSSlot{a_rvpObjects[uIndex], uIndex};
    }
}

unsigned int qCObjectIndexMap::Find(qISerializable const* a_pObject) const
{
    if (!m_vSlots.GetLength())
        return c_uNone;
    unsigned int const uMask = m_vSlots.GetLength() - 1;
    for (unsigned int u = qHashObjectAddress(a_pObject) & uMask; m_vSlots[u].m_pObject; u = (u + 1) & uMask)
        if (m_vSlots[u].m_pObject == a_pObject)
            return m_vSlots[u].m_uIndex;
    return c_uNone;
}

// ------------------------------------------------------------ class matching

bool qCClassInfoLoaderHarvester::OnNewClass(qCTStr<char> const& a_rsName, unsigned int a_uId, unsigned int a_uMajor,
                                            unsigned int a_uMinor)
{
    if (m_iAddedClasses > 0)
    {
        --m_iAddedClasses;
        return true;
    }
    if (m_bStopped)
        return true;
    qCMetaClassSaveInfo const* const pRow = m_roLoader.FastFindMetaClassSaveInfoFromId(m_uExpectedId);
    if (!pRow)
        return false;
    unsigned int const uStoredId = pRow->m_uId;
    unsigned int const uParentId = pRow->m_uParentId;
    qSClassInfo oInfo(pRow->m_uVersionMaj, pRow->m_uVersionMin);
    if (uStoredId != a_uId || !pRow->m_sName.Equals(a_rsName))
    {
        // Copied: a change handler may add rows, which moves the table.
        qCTString<char> sStoredName(pRow->m_sName);
        bool const bNamesEqual = sStoredName.Equals(a_rsName);
        qCSerializationChangeInfo oChange(m_roLoader, sStoredName, a_rsName, oInfo, m_iAddedClasses);
        oChange.m_uLoadedId = uStoredId;
        oChange.m_uCurrentId = a_uId;
        if (!m_roObject.OnLoadingChangedClassHierarchy(oChange))
            return false;
        bool bDescribesCurrent;
        if (bNamesEqual)
            bDescribesCurrent = oChange.m_uLoadedId == a_uId;
        else
            bDescribesCurrent = sStoredName.Equals(a_rsName) || (uStoredId != a_uId && oChange.m_uLoadedId == a_uId);
        if (!bDescribesCurrent)
            m_bStopped = true;
    }
    if (oInfo.m_uMajor != a_uMajor || oInfo.m_uMinor > a_uMinor)
        return false;
    m_roLoader.AddLoadedClassInfo(a_uId, a_rsName, oInfo);
    m_roLoader.RebuildBuildMetaClassInfoCache();
    m_uExpectedId = uParentId;
    return true;
}
