/*
 * Lets a saved object report its class chain, and lets a loader fit a stored chain to the current
 * one. The chain is read from the meta-classes, each giving its name, id, version and super class.
 * When a level differs, the handlers of the change information compare the stored and the current
 * side, rewrite the loader's own variables through references and return whether the change
 * applied. A handler that returns false has altered nothing.
 */
#include "Common/Serialization/qSerializable.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qISerializable);
qIMPLEMENT_CLASS(qIApiObject);

qCTStr<char> const g_NoClassId(">NO_CLASS_ID", true, true);

void qISerializable::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Serializable"_qs); }

bool qISerializable::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // Name and version must both match: "qIObject" stored as 1.1 is refused.
    if (a_roInfo.m_rsLoadedName.Equals("qIObject"_qs) && a_roInfo.m_roLoadedInfo == qSClassInfo(1, 0))
    {
        a_roInfo.m_rsLoadedName = "qIApiObject";
        return true;
    }
    return false;
}

void qISerializable::BuildShortName(qCTString<char>& a_rsOut) const
{
    // Without a meta-class the output keeps what it held before.
    if (qIMetaClass const* const pClass = GetMetaClass())
        a_rsOut = pClass->GetLabel();
}

bool qISerializable::HarvestClassInfo(qIClassInfoHarvester& a_roHarvester) const
{
    for (qIMetaClass const* pClass = GetMetaClass(); pClass; pClass = pClass->GetSuperClass())
    {
        qSClassInfo const oVersion = qGetClassInfo(*pClass);
        // A harvester can end the walk early by returning false, which then becomes the result.
        if (!a_roHarvester.OnNewClass(pClass->GetName(), pClass->GetId(), oVersion.m_uMajor, oVersion.m_uMinor))
            return false;
    }
    return true;
}

qIMetaAspect const* qISerializable::DefaultAspect()
{
    // Looked up once, at the first call, so the class must be registered by then.
    static qIMetaAspect const* const s_pAspect = qCTRegisterClass<qISerializable>::ms_pMetaClass->GetDefaultAspect();
    return s_pAspect;
}

qCMetaClassSaveInfo::qCMetaClassSaveInfo(qIMetaClass const& a_roClass)
    : m_sName(a_roClass.GetName()), m_uId(a_roClass.GetId())
{
    qSClassInfo const oVersion = qGetClassInfo(a_roClass);
    // The version word holds 16 bits for each part, so these casts lose nothing: 0x00010002 gives
    // major 2 and minor 1.
    m_uVersionMaj = static_cast<unsigned short>(oVersion.m_uMajor);
    m_uVersionMin = static_cast<unsigned short>(oVersion.m_uMinor);
    // A root class keeps the default parent id 0xFFFFFFFF.
    if (qIMetaClass const* const pSuper = a_roClass.GetSuperClass())
        m_uParentId = pSuper->GetId();
}

bool qCSerializationChangeInfo::HandleClassNameChange(qCTStr<char> const& a_rsOld, qCTStr<char> const& a_rsNew)
{
    if (!m_rsLoadedName.Equals(a_rsOld) || !m_rsCurrentName.Equals(a_rsNew))
        return false;
    m_rsLoadedName = a_rsNew;
    // If no class has the new name the id stays as loaded, yet the rename still counts as handled.
    if (qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().FindMetaClassByName(a_rsNew.m_sz))
        m_uLoadedId = pClass->GetId();
    return true;
}

bool qCSerializationChangeInfo::HandleNewIntermediateClass(qCTStr<char> const& a_rsOld, qCTStr<char> const& a_rsNew,
                                                           unsigned int a_uMajor, unsigned int a_uMinor)
{
    if (!m_rsLoadedName.Equals(a_rsOld) || !m_rsCurrentName.Equals(a_rsNew))
        return false;
    qCTString<char> const sOld(a_rsOld);                    // the loaded name is about to change
    m_rsLoadedName = a_rsNew;
    // From here the stored level passes for the new class. For a stored chain C, A and a current
    // chain C, B, A, the level that loaded A now reads as B, and A is entered in the serializer
    // again below.
    m_roLoadedInfo = qSClassInfo(a_uMajor, a_uMinor);
    if (qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().FindMetaClassByName(a_rsNew.m_sz))
        m_uLoadedId = pClass->GetId();
    AddClassInfoToSerializer(sOld);
    ++m_riAddedClasses;
    return true;
}

bool qCSerializationChangeInfo::HandleClassIdChange(unsigned int a_uOldId, unsigned int a_uNewId)
{
    if (m_uLoadedId != a_uOldId || m_uCurrentId != a_uNewId)
        return false;
    m_uLoadedId = a_uNewId;
    return true;
}

void qCSerializationChangeInfo::AddClassInfoToSerializer(qCTStr<char> const& a_rsName)
{
    qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().FindMetaClassByName(a_rsName.m_sz);
    // An unknown class has nothing to enter, and a class already listed must not get a second row.
    if (!pClass || m_roSerializer.FindMetaClassSaveInfoFromId(pClass->GetId()))
        return;
    m_roSerializer.AddLoadedClassInfo(pClass->GetId(), pClass->GetName(), qGetClassInfo(*pClass));
    m_roSerializer.RebuildBuildMetaClassInfoCache();
}
