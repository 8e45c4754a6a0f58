// Game-object class categories and editions as meta-class user data, the
// walk over the classes the editor may create.
#include "Common/Engine/qGameObjectCategory.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qIcons.h"

namespace qGameObjectMetaClassCategory
{
// Each use defines an accessor whose category is built on the first call, so a class's
// StaticConstructor can ask for it however early it runs. The object then lives to the end of the
// program, and the returned reference can be kept. The macro is undefined after the list, so its
// short name reaches no other code.
#define _qGAME_OBJECT_CATEGORY(Function, Label, Icon)                                                            \
    qCGameObjectMetaClassCategory const& Function()                                                              \
    {                                                                                                            \
        static qCGameObjectMetaClassCategory const s_oCategory(Label, Icon);                                     \
        return s_oCategory;                                                                                      \
    }
_qGAME_OBJECT_CATEGORY(Default, "Default"_qs, qIcons::Actor)
_qGAME_OBJECT_CATEGORY(Sample, "Sample"_qs, qIcons::Help)
_qGAME_OBJECT_CATEGORY(Test, "Test"_qs, qIcons::Test)
_qGAME_OBJECT_CATEGORY(Build, "Level building"_qs, qIcons::Level)
_qGAME_OBJECT_CATEGORY(Code, "Script & structure"_qs, qIcons::Script)
_qGAME_OBJECT_CATEGORY(Render, "Render"_qs, qIcons::Actor)
_qGAME_OBJECT_CATEGORY(Audio, "Audio"_qs, qIcons::Sound)
_qGAME_OBJECT_CATEGORY(Ui, "Ui"_qs, "Editor/Icon/2dDesc.png"_qs)
_qGAME_OBJECT_CATEGORY(Physics, "Physics"_qs, qIcons::ColMesh)
#undef _qGAME_OBJECT_CATEGORY
} // namespace qGameObjectMetaClassCategory

bool qCGameObjectEdition::CanBeCreated(qCTString<char>* a_psReason) const
{
    // The text is written for a creatable class too. Default() has the empty text, so a reason
    // string that held "unchanged" comes back empty with the answer true.
    if (a_psReason)
        *a_psReason = m_sText;
    return m_sText.GetLength() == 0;
}

qCGameObjectEdition const& qCGameObjectEdition::Default()
{
    static qCGameObjectEdition const s_oEdition(""_qs);
    return s_oEdition;
}

qCGameObjectEdition const& qCGameObjectEdition::Internal()
{
    // The launch mode is read once, on the first call, and the text stays as it was then. A mode
    // set later does not change this edition.
    static qCGameObjectEdition const s_oEdition(qPlatform::GetLaunchMode() != 0 ? "Internal"_qs : ""_qs);
    return s_oEdition;
}

qCGameObjectEdition const& qCGameObjectEdition::WorkInProgress()
{
    static qCGameObjectEdition const s_oEdition("Work in progress"_qs);
    return s_oEdition;
}

namespace
{
// Looks up T's user data by T::c_uUserDataId, on the class or up its ancestors, and answers null
// when there is none. The cast is unchecked: it holds only while that id is used for no type but
// T, which the two setters below keep to.
template <class T>
T const* FindGameObjectClassData(qIMetaClass const& a_roClass)
{
    if (qIMetaItemUserData const* const p = a_roClass.FindUserDataRec(T::c_uUserDataId))
        return &static_cast<qCTMetaItemUserData<T> const*>(p)->m_tValue;
    return nullptr;
}
} // namespace

qCGameObjectMetaClassCategory const& qIGameObject::GetMetaClassCategory(qIMetaClass const& a_roClass)
{
    qCGameObjectMetaClassCategory const* const p = FindGameObjectClassData<qCGameObjectMetaClassCategory>(a_roClass);
    return p ? *p : qGameObjectMetaClassCategory::Default();
}

void qIGameObject::SetMetaClassCategory(qCMetaClass& a_roClass, qCGameObjectMetaClassCategory const& a_roCategory)
{
    // This asks the class itself, not its ancestors as the getter does, so a subclass can set its
    // own category over an inherited one. Only a second one on the same class is fatal.
    if (a_roClass.FindUserData(qCGameObjectMetaClassCategory::c_uUserDataId))
        qAssertion::_Fatal("qIGameObject::SetMetaClassCategory", "the class has its category already", __LINE__);
    a_roClass.AddUserData(
        *new qCTMetaItemUserData<qCGameObjectMetaClassCategory>(qCGameObjectMetaClassCategory::c_uUserDataId, a_roCategory));
}

qCGameObjectEdition const& qIGameObject::GetMetaClassEdition(qIMetaClass const& a_roClass)
{
    qCGameObjectEdition const* const p = FindGameObjectClassData<qCGameObjectEdition>(a_roClass);
    return p ? *p : qCGameObjectEdition::Default();
}

void qIGameObject::SetMetaClassEdition(qCMetaClass& a_roClass, qCGameObjectEdition const& a_roEdition)
{
    if (a_roClass.FindUserData(qCGameObjectEdition::c_uUserDataId))
        qAssertion::_Fatal("qIGameObject::SetMetaClassEdition", "the class has its edition already", __LINE__);
    a_roClass.AddUserData(*new qCTMetaItemUserData<qCGameObjectEdition>(qCGameObjectEdition::c_uUserDataId, a_roEdition));
}

bool qIGameObject::CanMetaClassBeCreated(qIMetaClass const& a_roClass, qCTString<char>* a_psReason)
{
    qCTStr<char> const sRefusal = a_roClass.HasFlag(qIMetaItem::c_uFlagAbstract)   ? "Abstract"_qs
                                  : a_roClass.HasFlag(qIMetaItem::c_uFlagObsolete) ? "Obsolete"_qs
                                                                                    : qCTStr<char>();
    // An empty refusal means neither flag is set, and the edition then decides and writes the
    // reason itself. A class both abstract and obsolete is refused as "Abstract".
    if (!sRefusal.GetLength())
        return GetMetaClassEdition(a_roClass).CanBeCreated(a_psReason);
    if (a_psReason)
        *a_psReason = sRefusal;
    return false;
}

void qIGameObject::IterateCreatableClasses(qCTCall1<qIMetaClass const&, qIteration::EType> const& a_roCall)
{
    // The whole list is gathered before the first call. Flags and edition are still asked for
    // class by class during the walk, with a null reason so no text is copied, and an answer other
    // than Continue ends the walk.
    qCMetaClassLister::tConstMetaClasses vpClasses;
    qCMetaClassLister::GrabInstance().ComputeAllInheritedClasses(*qCTRegisterClass<qIGameObject>::ms_pMetaClass,
                                                                 vpClasses);
    for (unsigned int u = 0; u < vpClasses.GetLength(); ++u)
        if (CanMetaClassBeCreated(*vpClasses[u], nullptr) && a_roCall.Call(*vpClasses[u]) != qIteration::Continue)
            return;
}
