// What the run time relies on of cooking: the platforms, the variant that
// ends a cooked name, the configuration files that apply to a source file,
// the cooked path and scratch files of one resource, and the cooker
// interface with its two stock cookers. No cooking pass runs in the game.
#pragma once

#include "Common/Kernel/qConfigFile.h"
#include "Common/Resource/qArchive.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Resource/qResourceTools.h"
#include "Common/Serialization/qCookingPlatform.h"

class qCCookingPlatform
{
public:
    explicit qCCookingPlatform(qCTStr<char> const& a_rsName) : m_sName(a_rsName) {}
    static qCCookingPlatform const PfmEditor;      // "Editor", the run time's platform

    qCTString<char> m_sName;
};

class qCResourceCookingInfo
{
public:
    static qCTStr<char> const c_sGenCookExtension;  // ".gen"

    // With an empty cooking folder only the entry, the set and the platform are kept.
    qCResourceCookingInfo(qIMetaClass const& a_roClass, qCArchiveEntry const& a_roEntry, qCTStr<char> const& a_rsVariant,
                          qCTStr<char> const& a_rsCookingFolder, qCConfigFileSet* a_pSet,
                          qCCookingPlatform const* a_pPlatform);

    qCTString<char> const& GetSourceFilePath() const { return m_pEntry->m_sSourcePath; }
    // Scratch folder + "<archive>_<stream>_<n>" with '/' as '_', + suffix;
    // the folder is made first.
    qCTString<char> GetTmpFileFromEntry(qCTStr<char> const& a_rsSuffix, unsigned int a_uIndex) const;
    bool CopySourceToCooking() const { return CopySourceToCooking(GetSourceFilePath(), m_sCookedFilePath); }
    static bool CopySourceToCooking(qCTStr<char> const& a_rsFrom, qCTStr<char> const& a_rsTo);
    // S_P.ini and qImportP.ini up the folders, then S.ini and qImport.ini up
    // the folders. A climb ends at the root, after a folder whose name ends
    // with "CommonResources", or at the file system's root.
    static void ConfigureConfigFileSet(qCTStr<char> const& a_rsSource, qCConfigFileSet& a_roSet,
                                       qCCookingPlatform const* a_pPlatform);
    // '.' then at least one character, none of them a separator, ':' or NUL.
    static bool IsSafeVariant(qCTStr<char> const& a_rsVariant);
    // Appends {ref, class} to the extra resources; false (nothing kept) while
    // the info has no list.
    bool AddExtraResourceToCook(qCResourceRef const& a_roRef, qIMetaClass const* a_pClass);

    qCArchiveEntry const* m_pEntry;
    qCTString<char> m_sCookedFilePath;
    qCTString<char> m_sCookingFolder;
    qCTString<char> m_sScratchFolder;
    qCConfigFileSet* m_pConfigFileSet;
    qCTVector<qCResourceRefClass>* m_pvExtraResources = nullptr;   // not owned; the cooking pass sets it
    qCCookingPlatform const* m_pPlatform;
};

class qIResourceCooker
{
public:
    virtual ~qIResourceCooker() = default;
    virtual qIMetaClass const* GetResourceClass() const { return m_pResourceClass; }
    // The variant from the set, then "qCookingPlatforms.ini"; ".gen" by default.
    virtual bool GetVariantForPlatform(qCCookingPlatform const& a_roPlatform, qCResourceRef const& a_rRef,
                                       qCConfigFileSet const& a_roSet, qCTString<char>& a_rsVariant) const;
    virtual bool PatchVariant(qCResourceCookingInfo&, qCTString<char>&) const { return true; }
    virtual bool IsVariantValid(qCTStr<char> const& a_rsVariant) const { return a_rsVariant.Equals(qCResourceCookingInfo::c_sGenCookExtension); }
    // Both files exist and the cooked one is not older.
    virtual bool IsCookUpToDate(qCTStr<char> const& a_rsVariant, qCResourceCookingInfo const& a_roInfo) const;
    virtual bool Cook(qCTStr<char> const& a_rsVariant, qCResourceCookingInfo& a_roInfo) = 0;
    virtual void OnNotifyPreCook(void*) {}
    virtual void OnNotifyPostCook(void*) {}
    virtual bool CanBeThreaded() const { return false; }

    qIMetaClass const* m_pResourceClass = nullptr;
};

class qCNullResourceCooker : public qIResourceCooker
{
public:
    bool IsCookUpToDate(qCTStr<char> const&, qCResourceCookingInfo const&) const override { return true; }
    bool Cook(qCTStr<char> const&, qCResourceCookingInfo&) override { return true; }
};

class qCCopyResourceCooker : public qIResourceCooker
{
public:
    bool Cook(qCTStr<char> const&, qCResourceCookingInfo& a_roInfo) override { return a_roInfo.CopySourceToCooking(); }
};
