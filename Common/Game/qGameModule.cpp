// The game module's start-up registrations.
#include "Common/Game/qGameModule.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Kernel/qGlobalFunction.h"

// Enters the easing enumeration into reflection, its value ids running on from the class id, and
// saves and loads its values within the bound qSEase::Count. Four empty functions are each tied to
// a priority by a static qCGlobalFunction object, so constructing the statics is what registers
// them. _qSetSampleTestGoClassIcons stands apart from both: it works on whatever class it is
// handed, choosing a category and an icon from the class name alone.
qIMPLEMENT_ENUM(qSEase::EType, 263398159);

void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSEase::EType*)
{
    a_roMetaClass.SetName("qSEase::EType"_qs);
    // Ids follow the position: value 3 gets id 263398163 and value 29 gets 263398189. Inserting a
    // value in the middle would shift the id of each one after it.
    for (unsigned int u = 0; u < qSEase::Count; ++u)
        a_roMetaClass.AddEnumValue(263398160 + u, static_cast<int>(u), qSEase::GetLabel(u), qSEase::GetLabel(u));
}

bool qSTSerialize<qSEase::EType>::Serialize(qISerializer& a_roSerializer, qSEase::EType& a_reValue,
                                            char const* a_szName)
{
    // A local int carries the value, so a failed load returns before a_reValue is written.
    int iValue = static_cast<int>(a_reValue);
    if (a_roSerializer.IsSaving())
        return _qSaveEnumValue(a_roSerializer, iValue, a_szName, 0, qSEase::Count);
    if (!_qLoadEnumValue(a_roSerializer, iValue, a_szName, 0, qSEase::Count))
        return false;
    a_reValue = static_cast<qSEase::EType>(iValue);
    return true;
}

// Places in the start-up order kept for the model importers, the build
// information and the editor icons; nothing to do on this platform.
void _qLoadFbxDynamicModule(bool) {}
void _qRegisterImportersIntoClasses(bool) {}
void _qGameBuildInfos(bool) {}
void _qSetAllSampleTestGoClassIcon(bool) {}

static qCGlobalFunction _qLoadFbxDynamicModule_GlobFunc(&_qLoadFbxDynamicModule, 8999);
static qCGlobalFunction _qRegisterImportersIntoClasses_GlobFunc(&_qRegisterImportersIntoClasses, 6999);
static qCGlobalFunction _qGameBuildInfos_GlobFunc(&_qGameBuildInfos, qSGlobalFunctionPriority::Utilities);
static qCGlobalFunction _qSetAllSampleTestGoClassIcon_GlobFunc(&_qSetAllSampleTestGoClassIcon,
                                                               qSGlobalFunctionPriority::ReflectionSampleTestGoClassIcons);

void _qSetSampleTestGoClassIcons(qIMetaClass& a_roClass)
{
    qCTStr<char> const& rsName = a_roClass.GetName();
    qCGameObjectMetaClassCategory const* pCategory = nullptr;
    qCTStr<char> sIcon;
    // The word may stand anywhere in the name; 0xFFFFFFFF is the result for no match.
    if (rsName.FindFirstIndex("Sample"_qs) != 0xFFFFFFFFu)
    {
        pCategory = &qGameObjectMetaClassCategory::Sample();
        sIcon = "Editor/Icon/icon_help_16.png"_qs;
    }
    else if (rsName.FindFirstIndex("Test"_qs) != 0xFFFFFFFFu)
    {
        pCategory = &qGameObjectMetaClassCategory::Test();
        sIcon = "Editor/Icon/icon_test_24.png"_qs;
    }
    else
        return;
    // Null for a class that is not a qCMetaClass, which then skips the category step but still
    // gets the icon.
    qCMetaClass* const pClass = dynamic_cast<qCMetaClass*>(&a_roClass);
    // Only a class still in the default category, which it has not set itself.
    if (pClass && qIGameObject::GetMetaClassCategory(a_roClass) == qGameObjectMetaClassCategory::Default()
        && !pClass->FindUserData(qCGameObjectMetaClassCategory::c_uUserDataId))
        qIGameObject::SetMetaClassCategory(*pClass, *pCategory);
    // Set even when the category was left alone, so a class with a category of its own still takes
    // the icon.
    a_roClass.SetIcon(sIcon);
}

int _qForceLoadGameTests() { return 0; }
int _qForceLoadGameSamples() { return 0; }
