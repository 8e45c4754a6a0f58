// The manifest of the generated tree: what the program asks the tree for,
// as rows that each content test file adds at static initialisation, and the
// checks that a row resolves and loads (not a default resource). Rows are
// transcribed from what the program names, never from the builders' own
// tables, so that an entry the tool forgets is named by the test.
//   Resource rows: archive, stream and the class it is read as.
//   File rows: files the game engine reads as they are, from the root.
//   Screen rows: a UI-description level of "Ui", its description object,
//   (parent, identifier, class) triples and (window, animation) pairs.
#pragma once

#include <string>
#include <vector>

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Kernel/qFile.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUIWindow.h"

extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

// Classes are resolved when checked: rows are made during static
// initialisation, before the classes are.
using qFContentClass = qIMetaClass const* (*)();
template <class T>
qIMetaClass const* qContentClassOf()
{
    return qCTRegisterClass<T>::MetaClass();
}

struct qSContentResourceRow
{
    std::string m_sArchive;
    std::string m_sStream;
    qFContentClass m_pfnClass = nullptr;
    std::string m_sWho;  // who asks for it, for the failure message
};

struct qSContentFileRow
{
    std::string m_sPath;  // from the root; '\\' is read as '/', case is resolved as the file layer does
    std::string m_sWho;
};

struct qSContentWindowRow
{
    std::string m_sParent;             // the window it is looked up in; empty: the screen's root
    std::string m_sId;
    qFContentClass m_pfnClass = nullptr;  // what the typed lookup asks for; null: any window
};

struct qSContentAnimRow
{
    std::string m_sWindow;  // empty: the screen's root
    std::string m_sAnim;
};

struct qSContentScreenRow
{
    std::string m_sLevel;      // stream of "Ui" ("Menus/SplashScreenUiDesc.level.ot")
    std::string m_sDescName;   // the description object's name; empty: the first of its class
    std::vector<qSContentWindowRow> m_vWindows;
    std::vector<qSContentAnimRow> m_vAnims;
};

inline std::vector<qSContentResourceRow>& qContentManifestResources()
{
    static std::vector<qSContentResourceRow> s_v;
    return s_v;
}
inline std::vector<qSContentFileRow>& qContentManifestFiles()
{
    static std::vector<qSContentFileRow> s_v;
    return s_v;
}
inline std::vector<qSContentScreenRow>& qContentManifestScreens()
{
    static std::vector<qSContentScreenRow> s_v;
    return s_v;
}

// In a test file: static qCContentManifestAdd const s_oMine({resource rows}, {file rows}, {screen rows});
struct qCContentManifestAdd
{
    explicit qCContentManifestAdd(std::vector<qSContentResourceRow> const& a_vResources,
                                  std::vector<qSContentFileRow> const& a_vFiles = {},
                                  std::vector<qSContentScreenRow> const& a_vScreens = {})
    {
        qContentManifestResources().insert(qContentManifestResources().end(), a_vResources.begin(), a_vResources.end());
        qContentManifestFiles().insert(qContentManifestFiles().end(), a_vFiles.begin(), a_vFiles.end());
        qContentManifestScreens().insert(qContentManifestScreens().end(), a_vScreens.begin(), a_vScreens.end());
    }
};

inline std::string qContentClassName(qIMetaClass const* a_pClass)
{
    if (!a_pClass)
        return "any class";
    qCTString<char> s;
    a_pClass->AppendName(s);
    return s.m_sz;
}

// Empty when the reference resolves and loads as itself; else why not.
// Levels (game streams) must also read as a game level.
inline std::string qContentCheckResource(qCResourceRef const& a_oRef)
{
    std::string const sName = std::string(a_oRef.m_sArchiveId.m_sz) + "/" + a_oRef.m_sStreamId.m_sz;
    if (!a_oRef.m_pClass)
        return sName + ": no class to read it as";
    if (!g_oArchiveManager.FindArchiveEntry(a_oRef))
        return sName + ": not in the tree";
    qILibrary* const pLibrary = g_oLibraryManager.FindLibrary(*a_oRef.m_pClass);
    if (!pLibrary)
        return sName + ": no library reads " + qContentClassName(a_oRef.m_pClass);
    qCResourcePtr pResource;
    pLibrary->RequestResource(a_oRef, pLibrary->GetDefaultRscRequest(), pResource, nullptr);
    qIResource const* const p = pResource.Get();
    if (!p)
        return sName + ": not loaded as " + qContentClassName(a_oRef.m_pClass);
    if (p->m_bDefaultLoaded)
        return sName + ": loads the default " + qContentClassName(a_oRef.m_pClass);
    if (a_oRef.m_pClass->IsKindOf(*qCTRegisterClass<qCGameStream>::MetaClass()))
    {
        qCGameLevel oLevel;
        if (!oLevel.LoadFromGameStream(*const_cast<qCGameStream*>(static_cast<qCGameStream const*>(p)), nullptr, nullptr))
            return sName + ": does not read as a level";
    }
    return std::string();
}

inline std::string qContentCheckResource(qSContentResourceRow const& a_oRow)
{
    qCResourceRef const oRef(qCTStr<char>(a_oRow.m_sArchive.c_str()), qCTStr<char>(a_oRow.m_sStream.c_str()),
                             a_oRow.m_pfnClass ? a_oRow.m_pfnClass() : nullptr);
    std::string const s = qContentCheckResource(oRef);
    return s.empty() ? s : s + " (" + a_oRow.m_sWho + ")";
}

inline std::string qContentCheckFile(std::string const& a_sRoot, qSContentFileRow const& a_oRow)
{
    std::string sPath = a_sRoot + a_oRow.m_sPath;
    for (char& c : sPath)
        if (c == '\\')
            c = '/';
    if (!qFile::GetFileExists(qCTStr<char>(sPath.c_str())))
        return a_oRow.m_sPath + ": no such file (" + a_oRow.m_sWho + ")";
    if (qGetFileSize(qCTStr<char>(sPath.c_str())) == 0)
        return a_oRow.m_sPath + ": empty (" + a_oRow.m_sWho + ")";
    return std::string();
}

// Builds the screen under a_roParent as the front end does (its level
// loaded, the description object built into a window) and checks every
// triple and pair; one line per failure, empty when all hold.
inline std::string qContentCheckScreen(qCUIWindow& a_roParent, qSContentScreenRow const& a_oRow)
{
    std::string sFailures;
    std::string const sScreen = a_oRow.m_sLevel + ": ";
    qC2dWindowDescWindow* const pScreen = new qC2dWindowDescWindow;
    a_roParent.AddChild(*pScreen);
    qCResourceRef const oLevel("Ui"_qs, qCTStr<char>(a_oRow.m_sLevel.c_str()), qCTRegisterClass<qCGameStream>::MetaClass());
    // The front end streams a screen's level into its scene, which registers
    // the level's objects: its animation objects publish their animations.
    qCGameScene oScene;
    qCStreamedGameLevel* pStreamed = nullptr;
    if (!oScene.GrabStreamer().AddManualLevelIfNotExist(oLevel, &pStreamed) || !pStreamed)
        sFailures += sScreen + "does not stream into a scene\n";
    if (!pScreen->LoadAndBuildFromLevel(oLevel, qCTStr<char>(a_oRow.m_sDescName.c_str())))
        sFailures += sScreen + "no description object" +
                     (a_oRow.m_sDescName.empty() ? std::string() : " named " + a_oRow.m_sDescName) + "\n";
    else
    {
        auto const fnFind = [&](std::string const& a_sId) -> qCUIWindow* {
            return a_sId.empty() ? pScreen : pScreen->FindChildByIdentifierRec(qCTStr<char>(a_sId.c_str()));
        };
        for (qSContentWindowRow const& ro : a_oRow.m_vWindows)
        {
            qCUIWindow* const pParent = fnFind(ro.m_sParent);
            std::string const sIn = ro.m_sParent.empty() ? std::string() : " in " + ro.m_sParent;
            if (!pParent)
            {
                sFailures += sScreen + ro.m_sId + sIn + ": no " + ro.m_sParent + "\n";
                continue;
            }
            qCUIWindow* const pWindow = pParent->FindChildByIdentifierRec(qCTStr<char>(ro.m_sId.c_str()));
            qIMetaClass const* const pClass = ro.m_pfnClass ? ro.m_pfnClass() : nullptr;
            if (!pWindow)
                sFailures += sScreen + ro.m_sId + sIn + ": missing\n";
            else if (pClass && !pWindow->GetMetaClass()->IsKindOf(*pClass))
                sFailures += sScreen + ro.m_sId + sIn + ": a " + qContentClassName(pWindow->GetMetaClass()) + ", not a " +
                             qContentClassName(pClass) + "\n";
        }
        for (qSContentAnimRow const& ro : a_oRow.m_vAnims)
        {
            qCUIWindow* const pWindow = fnFind(ro.m_sWindow);
            if (!pWindow)
                sFailures += sScreen + "animation " + ro.m_sAnim + ": no window " + ro.m_sWindow + "\n";
            else if (!pWindow->PlayAnimation(qCTStr<char>(ro.m_sAnim.c_str()), false))
                sFailures += sScreen + "animation " + ro.m_sAnim + " of " + ro.m_sWindow + ": cannot play\n";
            else
                pWindow->StopAnimation();
        }
    }
    pScreen->DestroyAndDelete();
    if (pStreamed)
        oScene.GrabStreamer().RemoveManualLevel(*pStreamed);
    return sFailures;
}
