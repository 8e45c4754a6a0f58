// The builders' registry, the run over a tree and the writing helpers.
#include "tools/qContentMake/qContentMake.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Common/Render/qTexture.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qSerializable.h"

namespace
{
// Filled during static initialisation, whatever the order of the sources.
std::vector<qSContentBuilder>& _qContentRegistry()
{
    // A function-local static is built on the first call, so a registrar in another source can
    // push into it before this source's own statics are initialised.
    static std::vector<qSContentBuilder> s_vBuilders;
    return s_vBuilders;
}

// The result is false in every case, so callers can write "return _qContentFail(...)" or put it
// after "||". A later message replaces an earlier one.
bool _qContentFail(qSContentContext& a_rContext, std::string const& a_sWhat)
{
    a_rContext.m_sError = a_sWhat;
    return false;
}
} // namespace

// Constructing the object is what registers the builder. The name and folders are copied into
// strings, so the caller's pointers need not outlive the call.
qCContentBuilderRegistrar::qCContentBuilderRegistrar(char const* a_szName, int a_iOrder, qFContentBuilder a_pfnBuild,
                                                     std::initializer_list<char const*> a_lArchiveFolders)
{
    qSContentBuilder o;
    o.m_sName = a_szName;
    o.m_iOrder = a_iOrder;
    o.m_pfnBuild = a_pfnBuild;
    for (char const* sz : a_lArchiveFolders)
        o.m_vArchiveFolders.emplace_back(sz);
    _qContentRegistry().push_back(std::move(o));
}

// Returns a sorted copy; the registry keeps its registration order. Orders 10 "b", 10 "a" and 5
// "z" come out as z, a, b, so the run does not depend on the order of static initialisation.
std::vector<qSContentBuilder> qContentBuilders()
{
    std::vector<qSContentBuilder> v = _qContentRegistry();
    std::sort(v.begin(), v.end(), [](qSContentBuilder const& a, qSContentBuilder const& b) {
        return a.m_iOrder != b.m_iOrder ? a.m_iOrder < b.m_iOrder : a.m_sName < b.m_sName;
    });
    return v;
}

bool qContentMake(std::string const& a_sRoot, std::string const& a_sSourceDir, std::vector<std::string> const& a_vOnly,
                  std::string& a_rsError)
{
    std::vector<qSContentBuilder> vBuilders = qContentBuilders();
    // Names are checked before any folder is made, so a mistyped one leaves the tree untouched.
    for (std::string const& sName : a_vOnly)
        if (std::none_of(vBuilders.begin(), vBuilders.end(), [&](qSContentBuilder const& o) { return o.m_sName == sName; }))
        {
            a_rsError = "no builder named " + sName;
            return false;
        }
    // An empty list means every builder. Filtering keeps the sorted order, so the order of names
    // in a_vOnly has no effect.
    if (!a_vOnly.empty())
        std::erase_if(vBuilders, [&](qSContentBuilder const& o) {
            return std::find(a_vOnly.begin(), a_vOnly.end(), o.m_sName) == a_vOnly.end();
        });

    qSContentContext oContext;
    // "out" becomes "out/", while "out/" and "" stay as they are. The config path below is plain
    // concatenation and relies on that slash.
    oContext.m_sRoot = a_sRoot.empty() || a_sRoot.back() == '/' ? a_sRoot : a_sRoot + "/";
    oContext.m_sSourceDir = a_sSourceDir.empty() || a_sSourceDir.back() == '/' ? a_sSourceDir : a_sSourceDir + "/";
    // An archive of the tree exists once its cooking folder does: all are made
    // before the one scan.
    for (qSContentBuilder const& o : vBuilders)
        for (std::string const& sFolder : o.m_vArchiveFolders)
        {
            // With an error_code, failure is reported rather than thrown, and a folder that
            // already exists is no error.
            std::error_code oError;
            std::filesystem::create_directories(std::filesystem::path(oContext.m_sRoot) / "_Cooking" / sFolder, oError);
            if (oError)
            {
                a_rsError = o.m_sName + ": cannot create _Cooking/" + sFolder;
                // Returning directly is fine here because neither manager has been initialised
                // yet.
                return false;
            }
        }

    std::string const sConfig = oContext.m_sRoot + "EngineSettings.ini";
    g_oArchiveManager.Init(qCTStr<char>(oContext.m_sRoot.c_str()));
    g_oArchiveManager.ScanArchives(qCTStr<char>(sConfig.c_str()));
    g_oLibraryManager.Init(&g_oArchiveManager);
    oContext.m_pArchives = &g_oArchiveManager;
    oContext.m_pLibraries = &g_oLibraryManager;
    bool bDone = true;
    for (qSContentBuilder const& o : vBuilders)
    {
        // Cleared for each builder, so one that fails without a message reports "failed" and not
        // text left by an earlier one.
        oContext.m_sError.clear();
        if (!o.m_pfnBuild(oContext))
        {
            a_rsError = o.m_sName + ": " + (oContext.m_sError.empty() ? std::string("failed") : oContext.m_sError);
            bDone = false;
            // Leaves the loop instead of the function, so the two shutdowns below still run. Later
            // builders are not started.
            break;
        }
    }
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
    return bDone;
}

// Replaces any existing file and creates missing parent folders; the path is relative to the
// context's root.
bool qContentWriteFile(qSContentContext& a_rContext, std::string const& a_sRelativePath, void const* a_pData,
                       std::size_t a_uSize)
{
    std::filesystem::path const oPath = std::filesystem::path(a_rContext.m_sRoot) / a_sRelativePath;
    std::error_code oError;
    std::filesystem::create_directories(oPath.parent_path(), oError);
    if (oError)
        return _qContentFail(a_rContext, "cannot create the folder of " + a_sRelativePath);
    std::ofstream oFile(oPath, std::ios::binary | std::ios::trunc);
    oFile.write(static_cast<char const*>(a_pData), std::streamsize(a_uSize));
    // Closing flushes the buffer, so a late write error shows in good(). A failed open is caught
    // there too, as the stream stays in its failed state.
    oFile.close();
    return oFile.good() || _qContentFail(a_rContext, "cannot write " + a_sRelativePath);
}

bool qContentWriteFile(qSContentContext& a_rContext, std::string const& a_sRelativePath,
                       std::vector<std::uint8_t> const& a_vBytes)
{
    return qContentWriteFile(a_rContext, a_sRelativePath, a_vBytes.data(), a_vBytes.size());
}

// Finds the stream's entry or adds one, so asking twice gives the same entry. Null means the
// archive is unknown, and the error is then already set.
qCArchiveEntry* qContentEntry(qSContentContext& a_rContext, char const* a_szArchive, std::string const& a_sStream)
{
    qCArchive* const pArchive = a_rContext.m_pArchives->FindArchive(qCTStr<char>(a_szArchive), false);
    if (!pArchive)
    {
        _qContentFail(a_rContext, std::string("no archive ") + a_szArchive + " (is its folder declared?)");
        return nullptr;
    }
    qCTStr<char> const sStream(a_sStream.c_str());
    if (qCArchiveEntry* const pEntry = pArchive->FindEntry(sStream))
        return pEntry;
    return &pArchive->AddEntry(qCTStr<char>(), sStream);
}

bool qContentCookedPath(qSContentContext& a_rContext, char const* a_szArchive, std::string const& a_sStream,
                        qIMetaClass const& a_roClass, std::string& a_rsPath)
{
    qCArchiveEntry const* const pEntry = qContentEntry(a_rContext, a_szArchive, a_sStream);
    // No message here: qContentEntry has set a more exact one.
    if (!pEntry)
        return false;
    qCResourceCookingInfo const oInfo(a_roClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs,
                                      nullptr, &qCCookingPlatform::PfmEditor);
    // Only the folder is created; writing the file at the returned path is left to the caller.
    if (!qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath))
        return _qContentFail(a_rContext, std::string("cannot create the cooking folder of ") + a_szArchive + "/" + a_sStream);
    a_rsPath = oInfo.m_sCookedFilePath.m_sz;
    return true;
}

bool qContentSaveCooked(qSContentContext& a_rContext, char const* a_szArchive, std::string const& a_sStream,
                        qIMetaClass const& a_roClass, qISerializable& a_roObject)
{
    std::string sPath;
    if (!qContentCookedPath(a_rContext, a_szArchive, a_sStream, a_roClass, sPath))
        return false;
    return qISerializable::SaveContentToFile(a_roObject, sPath.c_str(), true) ||
           _qContentFail(a_rContext, std::string("cannot write ") + a_szArchive + "/" + a_sStream);
}

bool qContentWriteTexture(qSContentContext& a_rContext, char const* a_szArchive, std::string const& a_sStream,
                          unsigned int a_uWidth, unsigned int a_uHeight, std::vector<std::uint8_t> const& a_vRgba)
{
    // Four bytes per pixel: 320 x 180 needs 230400. Widening the first factor makes the product
    // std::size_t, so large sizes do not wrap at unsigned int.
    if (a_vRgba.size() != std::size_t(a_uWidth) * a_uHeight * 4u)
        return _qContentFail(a_rContext, std::string("wrong pixel count for ") + a_szArchive + "/" + a_sStream);
    // Called for its effect: the entry must exist in the archive before the reference below names
    // it.
    if (!qContentEntry(a_rContext, a_szArchive, a_sStream))
        return false;
    qCResourceRef const oRef(qCTStr<char>(a_szArchive), qCTStr<char>(a_sStream.c_str()),
                             qCTRegisterClass<qCTexture>::MetaClass(), false);
    return qWriteCookedTexture(oRef, qCUInt2(a_uWidth, a_uHeight), qSTexturePixelFormat::RGBA8, a_vRgba.data(),
                               a_vRgba.size()) ||
           _qContentFail(a_rContext, std::string("cannot write ") + a_szArchive + "/" + a_sStream);
}
