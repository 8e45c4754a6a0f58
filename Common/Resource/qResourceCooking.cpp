// Cooking as the run time sees it: configuration sets, cooked and scratch
// paths, variants and the stock cookers.
#include "Common/Resource/qResourceCooking.h"

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Resource/qArchiveManager.h"

// Works out which configuration files apply to a source, which variant ends its cooked name, and
// where its cooked and scratch files lie. The info's constructor derives the paths that the
// scratch, copy and up-to-date methods read later. A configuration set filled by
// ConfigureConfigFileSet is what GetVariantForPlatform searches, and there the first file that
// answers wins. Climbs and scratch paths both use the global resource root, so it has to be set
// before either is computed.
qCCookingPlatform const qCCookingPlatform::PfmEditor("Editor"_qs);
qCTStr<char> const qCResourceCookingInfo::c_sGenCookExtension = ".gen"_qs;

namespace
{
// The folder above a folder path ("a/b/" gives "a/"); empty at the top.
qCTString<char> _qParentFolder(qCTStr<char> const& a_rsFolder)
{
    // The closing slash is stepped over first, or the scan would stop at once and return the same
    // folder. "a/b/" goes from 4 to 3, then back to 2, giving "a/"; "a/" and "/" both give an
    // empty text, which ends the climb.
    unsigned int uEnd = a_rsFolder.GetLength();
    if (uEnd > 0 && a_rsFolder[uEnd - 1] == '/')
        --uEnd;
    while (uEnd > 0 && a_rsFolder[uEnd - 1] != '/')
        --uEnd;
    qCTString<char> s;
    s.AddRange(a_rsFolder, 0, uEnd);
    return s;
}

// a_rsName in the source's folder and each folder above it.
void _qAddClimb(qCTStr<char> const& a_rsSource, qCTStr<char> const& a_rsName, qCConfigFileSet& a_roSet)
{
    qCTString<char> const& rsRoot = g_sArchiveManagerResourceRootDirectory;
    qCTString<char> sFolder = qFilePath::GetDirectory(a_rsSource);
    qCTString<char> sPath;
    while (sFolder.GetLength() != 0)
    {
        // The file is added before the end tests, so the folder that stops the climb still
        // contributes. With root "R/", a source in "R/a/" yields the name in "R/a/" and then in
        // "R/".
        sPath._Assign(sFolder, a_rsName);
        a_roSet.AddCfgFile(sPath);
        qCTStr<char> const sWithout(sFolder.m_sz, sFolder.GetLength() - 1);
        // The file system's root ends a climb from a source outside the tree.
        if (sFolder.Equals(rsRoot) || sFolder.Equals("/"_qs) || sWithout.EndsWith("CommonResources"_qs))
            return;
        sFolder = _qParentFolder(sFolder);
    }
}
} // namespace

qCResourceCookingInfo::qCResourceCookingInfo(qIMetaClass const& a_roClass, qCArchiveEntry const& a_roEntry,
                                             qCTStr<char> const& a_rsVariant, qCTStr<char> const& a_rsCookingFolder,
                                             qCConfigFileSet* a_pSet, qCCookingPlatform const* a_pPlatform)
    : m_pEntry(&a_roEntry), m_pConfigFileSet(a_pSet), m_pPlatform(a_pPlatform)
{
    // Without a cooking folder the cooked and scratch paths stay empty, so methods that use them
    // need an info built with one.
    if (a_rsCookingFolder.GetLength() == 0)
        return;
    m_sCookingFolder = a_rsCookingFolder;
    a_roEntry.BuildCookedFileName(a_roClass, a_rsVariant, a_rsCookingFolder, m_sCookedFilePath);
    qCTString<char> sFolder(a_rsCookingFolder);
    // Parent steps go before the slashes, since "../" could no longer be matched afterwards. The
    // rest becomes one folder name: "../Cook/PC/" gives "CookPC", and the scratch folder is the
    // root followed by "_Temp/CookPC/".
    sFolder.Replace("../"_qs, ""_qs);
    sFolder.RemoveAny('/');
    qCTStr<char> const asParts[4] = {g_sArchiveManagerResourceRootDirectory, "_Temp/"_qs, sFolder, "/"_qs};
    m_sScratchFolder.Set(asParts, 4);
}

qCTString<char> qCResourceCookingInfo::GetTmpFileFromEntry(qCTStr<char> const& a_rsSuffix, unsigned int a_uIndex) const
{
    qCreateDirectory(m_sScratchFolder, qSDirectoryCreate::ExistingIsSuccess, true);
    qCTString<char> sName;
    qStringBlindFormat(sName, "{}_{}_{}", m_pEntry->GetArchiveId(), qCTStr<char>(m_pEntry->GetName()), a_uIndex);
    // Slashes in the entry's name would point to subfolders that were not created. Only the name
    // is changed, before the scratch folder is put in front, so the folder's own slashes survive.
    sName.Replace('/', '_');
    qCTStr<char> const asParts[3] = {m_sScratchFolder, sName, a_rsSuffix};
    qCTString<char> sPath;
    sPath.Set(asParts, 3);
    return sPath;
}

bool qCResourceCookingInfo::AddExtraResourceToCook(qCResourceRef const& a_roRef, qIMetaClass const* a_pClass)
{
    if (!m_pvExtraResources)
        return false;
    qCResourceRefClass oItem;
    oItem.m_oRef = a_roRef;
    oItem.m_pClass = a_pClass;
    m_pvExtraResources->AddParam(oItem);
    return true;
}

bool qCResourceCookingInfo::CopySourceToCooking(qCTStr<char> const& a_rsFrom, qCTStr<char> const& a_rsTo)
{
    if (!qFile::GetFileExists(a_rsFrom))
        return false;
    // A read-only target has its flag cleared before the copy; if that fails, the method gives up
    // with the old file untouched.
    if (qFile::GetFileExists(a_rsTo) && qFileIsReadOnly(a_rsTo) && !qSetFileReadOnly(a_rsTo, false))
        return false;
    qCTString<char> const sFolder = qFilePath::GetDirectory(a_rsTo);
    if (sFolder.GetLength() != 0)
        qCreateDirectory(sFolder, qSDirectoryCreate::ExistingIsSuccess, true);
    return qCopyFile(a_rsFrom, a_rsTo, true);
}

void qCResourceCookingInfo::ConfigureConfigFileSet(qCTStr<char> const& a_rsSource, qCConfigFileSet& a_roSet,
                                                   qCCookingPlatform const* a_pPlatform)
{
    // For "R/a/t.dds", root "R/" and platform "Editor", the files are t.dds_Editor.ini and
    // qImportEditor.ini in "R/a/", qImportEditor.ini in "R/", then t.dds.ini and qImport.ini in
    // "R/a/" and qImport.ini in "R/". A null platform leaves only the second half.
    qCTString<char> sName;
    if (a_pPlatform)
    {
        qCTStr<char> const asParts[4] = {a_rsSource, "_"_qs, a_pPlatform->m_sName, ".ini"_qs};
        sName.Set(asParts, 4);
        a_roSet.AddCfgFile(sName);
        qCTStr<char> const asImport[3] = {"qImport"_qs, a_pPlatform->m_sName, ".ini"_qs};
        sName.Set(asImport, 3);
        _qAddClimb(a_rsSource, sName, a_roSet);
    }
    sName._Assign(a_rsSource, ".ini"_qs);
    a_roSet.AddCfgFile(sName);
    _qAddClimb(a_rsSource, "qImport.ini"_qs, a_roSet);
}

bool qCResourceCookingInfo::IsSafeVariant(qCTStr<char> const& a_rsVariant)
{
    unsigned int const uLength = a_rsVariant.GetLength();
    // The length test comes first so that the first character is read only when there is one; it
    // also turns down a lone ".".
    if (uLength < 2 || a_rsVariant[0] != '.')
        return false;
    for (unsigned int u = 1; u < uLength; ++u)
    {
        char const c = a_rsVariant[u];
        if (c == '/' || c == '\\' || c == ':' || c == 0)
            return false;
    }
    return true;
}

bool qIResourceCooker::GetVariantForPlatform(qCCookingPlatform const& a_roPlatform, qCResourceRef const& a_rRef,
                                             qCConfigFileSet const& a_roSet, qCTString<char>& a_rsVariant) const
{
    a_rsVariant = qCResourceCookingInfo::c_sGenCookExtension;
    qCTString<char> const sClass(m_pResourceClass ? qCTStr<char>(m_pResourceClass->GetName()) : qCTStr<char>());
    // Reads go through a copy: a failed read may leave part of a value.
    qCTString<char> sValue;
    bool bFound = false;
    // The section is the outer loop, so a platform value in the last file beats a "Default" value
    // in the first.
    for (char const* szSection : {a_roPlatform.m_sName.m_sz, "Default"})
    {
        for (qCConfigFile const& rFile : a_roSet.m_vFiles)
            if (rFile.ReadString(szSection, sClass.m_sz, sValue))
            {
                a_rsVariant = sValue;
                bFound = true;
                break;
            }
        if (bFound)
            break;
    }
    if (!bFound)
    {
        qCTString<char> sPlatforms;
        g_oArchiveManager.GetCookingPlatformsFileName(sPlatforms);
        qCConfigFile oPlatforms;
        // Without the platforms file the answer is ".gen" and true, and IsVariantValid is not
        // asked.
        if (!oPlatforms.Open(sPlatforms))
        {
            a_rsVariant = qCResourceCookingInfo::c_sGenCookExtension;
            return true;
        }
        qCTString<char> const sGenKey(sClass, "_gen");
        qCTString<char> sList;
        // List items are compared whole with archive, backslash and stream, as in "Tex\a/b.dds". A
        // match forces ".gen" ahead of the class's own key below.
        qCTString<char> sWanted(a_rRef.m_sArchiveId, "\\");
        sWanted._AddStr(a_rRef.m_sStreamId);
        if (oPlatforms.ReadString(a_roPlatform.m_sName.m_sz, sGenKey.m_sz, sList))
        {
            qCTVector<qCTString<char>, qCBasicAllocator, 0> vItems;
            sList.Split(',', vItems, false);
            for (qCTString<char> const& rsItem : vItems)
                if (rsItem.Equals(sWanted))
                {
                    a_rsVariant = qCResourceCookingInfo::c_sGenCookExtension;
                    return true;
                }
        }
        // "Default" is read only when the platform's section has no value. If neither has one, the
        // ".gen" set at the top stands.
        if (oPlatforms.ReadString(a_roPlatform.m_sName.m_sz, sClass.m_sz, sValue)
            || oPlatforms.ReadString("Default", sClass.m_sz, sValue))
            a_rsVariant = sValue;
    }
    // The base IsVariantValid accepts ".gen" alone, so a cooker with other variants must override
    // it. On false, the output still holds the rejected text.
    return a_rsVariant.FindFirstIndex('.') != 0xFFFFFFFFu && IsVariantValid(a_rsVariant);
}

bool qIResourceCooker::IsCookUpToDate(qCTStr<char> const&, qCResourceCookingInfo const& a_roInfo) const
{
    qCTString<char> const& rsSource = a_roInfo.GetSourceFilePath();
    qCTString<char> const& rsCooked = a_roInfo.m_sCookedFilePath;
    // Times are read only once both files are known to exist, and equal times count as up to date.
    return qFile::GetFileExists(rsSource) && qFile::GetFileExists(rsCooked)
        && qGetFileLastModifTime(rsCooked) >= qGetFileLastModifTime(rsSource);
}
