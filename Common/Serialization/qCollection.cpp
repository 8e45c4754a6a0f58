// The serializable collection interface's registration and its reading of
// files that predate it.
#include "Common/Serialization/qCollection.h"

#include "Common/Reflection/qMetaClass.h"

qIMPLEMENT_CLASS(qICollection);

qICollection::~qICollection() = default;

void qICollection::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Collection"_qs);
}

bool qICollection::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (!a_roInfo.m_rsLoadedName.Equals("qISerializable"_qs) || !(a_roInfo.m_roLoadedInfo == qSClassInfo(1, 0)))
        return false;
    a_roInfo.m_rsLoadedName = "qICollection";
    ++a_roInfo.m_riAddedClasses;
    return true;
}
