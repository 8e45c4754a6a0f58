// The typed references' meta-classes.
#include "Common/Resource/qResourceRefMetaClass.h"

// Gives a typed reference its own identity and leaves its behaviour to qCResourceRef. Init only
// stores the two ids, since the resource's meta-class may not exist yet; StaticConstructor later
// resolves the stored id and composes name and label from what it finds. Initialize links the
// super class, and kind, aspect and adapter queries are answered by qCResourceRef's meta-class.
void qIResourceRefMetaClass::Init(unsigned int a_uResourceClassId)
{
    SetId(c_uClassId);
    m_uResourceClassId = a_uResourceClassId;
}

void qIResourceRefMetaClass::StaticConstructor(qIMetaClass& a_roMetaClass)
{
    qIResourceRefMetaClass& ro = static_cast<qIResourceRefMetaClass&>(a_roMetaClass);
    qIMetaClass* const pResource = qCMetaClassLister::GrabInstance().TryFindMetaClass(ro.m_uResourceClassId);
    ro.m_pResourceClass = pResource;
    ro.m_sComposedName = "qCTResourceRef<"_qs;
    ro.m_sComposedLabel = "Reference to "_qs;
    // An id that finds no class leaves the pointer null and the name "qCTResourceRef<>".
    if (pResource)
    {
        ro.m_sComposedName._AddStr(pResource->GetName());
        ro.m_sComposedLabel._AddStr(pResource->GetLabel());
    }
    ro.m_sComposedName._AddChar('>');
    ro.SetName(ro.m_sComposedName);
    ro.SetLabel(ro.m_sComposedLabel);
}

void qIResourceRefMetaClass::Initialize()
{
    if (qIMetaClass* const pReference = qCTRegisterClass<qCResourceRef>::MetaClass())
        SetSuperClass(*pReference);
    qCMetaClass::Initialize();
}

// The order must match AppendIdT in the template, whose id is used to look for an already
// registered meta-class.
void qIResourceRefMetaClass::AppendId(qCMetaTypeFullId& a_roId) const
{
    a_roId.Append(c_uClassId, false);
    a_roId.Append(m_uResourceClassId, false);
}

// Typed references to different resources are not kinds of each other; they meet only at
// qCResourceRef and its bases.
bool qIResourceRefMetaClass::IsKindOf(qIMetaType const& a_roType) const
{
    if (&a_roType == this)
        return true;
    qIMetaClass const* const pReference = qCTRegisterClass<qCResourceRef>::MetaClass();
    return pReference && pReference->IsKindOf(a_roType);
}

qIMetaAspect const* qIResourceRefMetaClass::GetDefaultAspect() const
{
    return qCTRegisterClass<qCResourceRef>::MetaClass()->GetDefaultAspect();
}

qIMetaAdapter const* qIResourceRefMetaClass::FindAdapter(qIMetaClass const& a_roApiClass,
                                                         qIMetaAspect const& a_roAspect, bool a_bRecursive) const
{
    return qCTRegisterClass<qCResourceRef>::MetaClass()->FindAdapter(a_roApiClass, a_roAspect, a_bRecursive);
}

void qIResourceRefMetaClass::Clear()
{
    qCMetaClass::Clear();
    m_sComposedName.Clear();
    m_sComposedLabel.Clear();
}
