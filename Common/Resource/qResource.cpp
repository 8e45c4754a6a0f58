// The resource base class, its loading through cooked or source files, the
// loading entry point of references and the user data of resource classes.
#include "Common/Resource/qResource.h"

#include "Common/Kernel/qApplication.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"

qIMPLEMENT_CLASS(qIResource);

namespace
{
constexpr unsigned int c_uLibraryUserDataIdResource = 5486157;
constexpr unsigned int c_uFileExtensionsUserDataId = 4467238;
constexpr unsigned int c_uEditorUserDataId = 107191336;

// The cast is unchecked: T must be the type that was stored under the key. Each of the three keys
// above is therefore used with one value type throughout. The callers treat null as "nothing
// registered".
template <class T>
qCTMetaItemUserData<T>* _qFindUserData(qIMetaClass const& a_roClass, unsigned int a_uKey)
{
    return static_cast<qCTMetaItemUserData<T>*>(a_roClass.FindUserData(a_uKey));
}
} // namespace

void qIResource::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Resource"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    RegisterResourceFileExtensions(a_roMetaClass, "*.*"_qs);
    // The null setter makes the name read-only.
    _qRegisterAccessorProperty<qIResource>(a_roMetaClass, 22892710, "Ui_GetName"_qs, &qIResource::Ui_GetName,
                                           tNullSetter(nullptr))
        .SetLabel("Resource name"_qs);
    _qRegisterAccessorProperty<qIResource>(a_roMetaClass, 22890428, "Ui_GetLocked/Ui_SetLocked"_qs,
                                           &qIResource::Ui_GetLocked, &qIResource::Ui_SetLocked)
        .SetLabel("Lock"_qs);
}

// The event lives on the stack for the length of the call, so a listener must not keep its
// address.
void qIResource::_Notify(unsigned int a_uKind)
{
    qCRscEvent oEvent;
    oEvent.m_pResource = this;
    oEvent.m_uKind = a_uKind;
    m_oEventSignal.Call(oEvent);
}

void qIResource::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_pArchiveEntry)
    {
        a_rsOut = m_pArchiveEntry->GetName();
        return;
    }
    qCTStr<char> const asParts[3] = {"[dynamic "_qs, GetMetaClass()->GetLabel(), "]"_qs};
    a_rsOut.Set(asParts, 3);
}

// Adds to the caller's total and does not reset it. The size is that of the object's actual class,
// without memory it points to; the second total is left alone.
void qIResource::EstimateMemorySize(unsigned int& a_ruRam, unsigned int&) const
{
    a_ruRam += static_cast<unsigned int>(GetMetaClass()->GetObjectSizeAndAlign().m_uSize);
}

bool qIResource::ReinstallAfterHardwareContextRestored()
{
    m_bContextLost = false;
    return true;
}

// A resource without an archive entry cannot be named by a reference and is left out. One that is
// already listed is not added twice.
void qIResource::GetDependantResources(qCTVector<qCResourceRef>& a_rvOut) const
{
    if (!m_pArchiveEntry)
        return;
    qCResourceRef const oRef = ComputeResourceRef();
    for (qCResourceRef const& r : a_rvOut)
        if (r == oRef)
            return;
    a_rvOut.AddParam(oRef);
}

// Resets state only. A derived class frees its own content and calls this as well, as the flags
// would otherwise still describe the old load.
void qIResource::Unload()
{
    m_bDefaultLoaded = false;
    m_eLoadState = NotLoaded;
    m_uInstallState = 0;
}

bool qIResource::LoadFromCooking(qCTStr<char> const& a_rsPath)
{
    qCTString<char> const sPath(a_rsPath);
    return qISerializable::LoadContentFromFile(*this, sPath.m_sz, true);
}

// The state changes only after Install succeeds, so a failure leaves it as it was.
bool qIResource::InstallResource()
{
    if (!Install())
        return false;
    m_uInstallState = 1;
    return true;
}

bool qIResource::UninstallResource(bool a_bContextLost)
{
    // Set before Uninstall so that an override can read the reason. It stays set even if Uninstall
    // fails, until ReinstallAfterHardwareContextRestored clears it.
    m_bContextLost = a_bContextLost;
    if (!Uninstall())
        return false;
    m_uInstallState = 0;
    return true;
}

// Asks the platform first, then tries the resource cache, then the cooked or the source file.
// False means that no content was loaded.
bool qIResource::LoadResource(bool a_bUseCooking)
{
    unsigned int const uAnswer = qPlatform::NotifyProcessUpdate(1.0f);
    if (uAnswer == 2)
    {
        LoadSkipped();
        return false;
    }
    // The answer 1 warns the application, if there is one, and the load goes on.
    if (uAnswer == 1)
        if (qIApplication* const pApplication = *qCTSingleton<qIApplication>::_GrabPointer())
            pApplication->OnLowMemory();
    qCArchiveEntry const& rEntry = GetArchiveEntry();
    qIMetaClass const& rClass = *GetMetaClass();
    // This branch does not look at a_bUseCooking. An empty cached name ends the load with false,
    // while a cached file that fails to load falls through to the steps below.
    if (g_oArchiveManager.UsesResourceCache() && UsesCooking())
    {
        qCTString<char> sCooked;
        rEntry.BuildCookedFileNameUsingCache(rClass, sCooked);
        if (sCooked.GetLength() == 0)
            return false;
        if (LoadFromCooking(sCooked))
        {
            InvalidateAllLockFlags();
            return true;
        }
    }
    qCTString<char> sVariant(qCResourceCookingInfo::c_sGenCookExtension);
    qCConfigFileSet oSet;
    // An entry without a source path has no place to look for configuration files and keeps the
    // default variant.
    if (rEntry.m_sSourcePath.GetLength() != 0)
    {
        qCResourceCookingInfo::ConfigureConfigFileSet(rEntry.m_sSourcePath, oSet, &qCCookingPlatform::PfmEditor);
        // Gives for example "Main.level.ot|All": the file's own section or the general one.
        qCTString<char> const sSection(qFilePath::GetFileName(rEntry.GetName()), "|All");
        // Skips the first two characters of the class name: qCTestResource gives
        // "TestResourceDefaultCooking".
        qCTString<char> const sKey(rClass.GetName() + 2u, "DefaultCooking");
        qCTString<char> sValue;
        for (qCConfigFile const& rFile : oSet.m_vFiles)
            if (rFile.ReadString(sSection.m_sz, sKey.m_sz, sValue))
            {
                // The value becomes part of a file path, so one like "/../../x" is replaced by the
                // default variant. An empty value also keeps the default, yet still ends the
                // search, because the first file that has the key decides.
                if (sValue.GetLength() != 0)
                    sVariant = qCResourceCookingInfo::IsSafeVariant(sValue) ? qCTStr<char>(sValue)
                                                                           : qCResourceCookingInfo::c_sGenCookExtension;
                break;
            }
    }
    qCResourceCookingInfo const oInfo(rClass, rEntry, sVariant, "_Cooking"_qs, &oSet, &qCCookingPlatform::PfmEditor);
    // The cooked path is worked out in both cases but used only when cooking is asked for.
    bool const bLoaded = a_bUseCooking ? LoadFromCooking(oInfo.m_sCookedFilePath) : LoadFromEntry();
    if (!bLoaded)
        return false;
    InvalidateAllLockFlags();
    return true;
}

qCTStr<char> qIResource::GetArchiveId() const
{
    return m_pArchiveEntry ? m_pArchiveEntry->GetArchiveId() : qCTStr<char>();
}

qCTStr<char> qIResource::GetStreamId() const
{
    return m_pArchiveEntry ? qCTStr<char>(m_pArchiveEntry->GetName()) : qCTStr<char>();
}

// Acts on a change only, so setting the same value twice does not call Lock or Unlock again.
void qIResource::Ui_SetLocked(bool a_bLocked)
{
    if (a_bLocked && !m_bLocked)
    {
        Lock();
        InvalidateAllLockFlags();
    }
    else if (!a_bLocked && m_bLocked)
        Unlock();
}

// Without an archive entry both ids are empty.
qCResourceRef qIResource::ComputeResourceRef() const
{
    return qCResourceRef(GetArchiveId(), GetStreamId(), nullptr);
}

// Does nothing for a resource that has no archive entry or no library, since there is no file to
// read again or nobody to do it.
void qIResource::ForceDiskReload()
{
    if (!m_pArchiveEntry)
        return;
    if (qILibrary* const pLibrary = static_cast<qILibrary*>(m_pLibrary))
        pLibrary->ReloadResource(*this);
}

bool qIResource::_CreateCookingFolderIfNeeded(qCTStr<char> const& a_rsPath)
{
    qCTString<char> const sFolder = qFilePath::GetDirectory(a_rsPath);
    // A path without a folder part needs nothing created and counts as success, as does a folder
    // that already exists.
    return sFolder.GetLength() == 0 || qCreateDirectory(sFolder, qSDirectoryCreate::ExistingIsSuccess, true);
}

// Free functions.

qILibrary* qFindLibraryFromResourceClass(qIMetaClass const& a_roClass)
{
    qCTMetaItemUserData<qILibrary*>* const pData = _qFindUserData<qILibrary*>(a_roClass, c_uLibraryUserDataIdResource);
    return pData ? pData->m_tValue : nullptr;
}

void _qLoadResourceByType(qCResourceRef const& a_rRef, qIMetaClass const& a_roClass, qCResourcePtr& a_rPtr,
                          qCRscRequest const* a_pRequest, qIRscListenerNode* a_pNode)
{
    // Loading an empty reference is how a holder lets go of its resource.
    if (a_rRef.IsEmpty())
    {
        a_rPtr._Set(nullptr);
        return;
    }
    qILibrary* const pLibrary = qFindLibraryFromResourceClass(a_roClass);
    if (!pLibrary)
    {
        // Every resource class has a library; a class without one holds nothing.
        a_rPtr._Set(nullptr);
        return;
    }
    // The caller's request word wins; the library's default applies when none is given.
    qCRscRequest const oRequest = a_pRequest ? *a_pRequest : pLibrary->GetDefaultRscRequest();
    pLibrary->RequestResource(a_rRef, oRequest, a_rPtr, a_pNode);
}

bool _qFindFirstMatchResourceRequest(qCResourceRef const& a_rRef, qIMetaClass const& a_roClass,
                                     qCRscRequest& a_rRequest)
{
    qILibrary* const pLibrary = qFindLibraryFromResourceClass(a_roClass);
    if (!pLibrary)
        return false;
    // Stops at the first match from the head of the list. Without a match a_rRequest keeps its old
    // value, so the caller must check the result.
    for (qIResource* p = pLibrary->m_lFileResources.GetFirst(); !qILibrary::tResourceList::IsEnd(p); p = p->GetNext())
        if (p->m_pArchiveEntry && p->GetArchiveId().Equals(a_rRef.m_sArchiveId)
            && p->GetStreamId().Equals(a_rRef.m_sStreamId))
        {
            a_rRequest = p->m_oRequest;
            return true;
        }
    return false;
}

void RegisterResourceFileExtensions(qIMetaClass& a_roClass, qCTStr<char> const& a_rsPatterns)
{
    if (qCTMetaItemUserData<qCTString<char>>* const pData =
            _qFindUserData<qCTString<char>>(a_roClass, c_uFileExtensionsUserDataId))
    {
        // Later patterns are appended: "*.a" followed by "*.b" gives "*.a;*.b". Repeated patterns
        // are not filtered out.
        pData->m_tValue._AddChar(';');
        pData->m_tValue._AddStr(a_rsPatterns);
        return;
    }
    a_roClass.AddUserData(
        *new qCTMetaItemUserData<qCTString<char>>(c_uFileExtensionsUserDataId, qCTString<char>(a_rsPatterns)));
}

qCTString<char> const* TryGetResourceFileExtensions(qIMetaClass const& a_roClass)
{
    qCTMetaItemUserData<qCTString<char>>* const pData =
        _qFindUserData<qCTString<char>>(a_roClass, c_uFileExtensionsUserDataId);
    // Points into the class's user data, so a later registration changes the text behind the
    // pointer.
    return pData ? &pData->m_tValue : nullptr;
}

// A class has one editor; registering another replaces it in place.
void RegisterResourceFileEditor(qIMetaClass& a_roClass, qIResourceEditor* a_pEditor)
{
    if (qCTMetaItemUserData<qIResourceEditor*>* const pData =
            _qFindUserData<qIResourceEditor*>(a_roClass, c_uEditorUserDataId))
        pData->m_tValue = a_pEditor;
    else
        a_roClass.AddUserData(*new qCTMetaItemUserData<qIResourceEditor*>(c_uEditorUserDataId, a_pEditor));
}

void UnregisterResourceFileEditor(qIMetaClass& a_roClass, qIResourceEditor* a_pEditor)
{
    // Removes the editor only if it is still the current one, so an editor that was replaced
    // cannot remove its successor.
    if (TryGetResourceFileEditor(a_roClass) == a_pEditor)
        a_roClass.RemoveUserDataValue(c_uEditorUserDataId);
}

qIResourceEditor* TryGetResourceFileEditor(qIMetaClass const& a_roClass)
{
    qCTMetaItemUserData<qIResourceEditor*>* const pData =
        _qFindUserData<qIResourceEditor*>(a_roClass, c_uEditorUserDataId);
    return pData ? pData->m_tValue : nullptr;
}
