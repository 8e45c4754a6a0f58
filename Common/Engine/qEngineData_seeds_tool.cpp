// Writes the seed corpus of the engine library's object-file fuzz target:
// game objects our own savers wrote (text and binary), older minors, pointer
// versions, a long name and sync names that meet the refusals. Run by
// scripts/object-file-seeds.sh; commit the folder.
//   qEngineData_seeds <corpus folder>
#include <cstdio>
#include <string>

#include "Common/Engine/qEngineData_fuzz.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_seeds.h"

qIMPLEMENT_CLASS(qCEngineDataGo);
qIMPLEMENT_CLASS(qCEngineDataOtherGo);

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qEngineData_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    struct
    {
        char const* m_szName;
        char const* m_szObject;
        char const* m_szSync;
        bool m_bHeap;
    } const aCases[] = {
        {"plain", "Door", "", false},
        {"heap-sync", "Door", "scene:Frame", true},
        {"sync-self", "Door", "Door", true},
        {"sync-other-kind", "Door", "Other", false},
    };
    for (auto const& r : aCases)
    {
        qCEngineDataGo oObject;
        oObject.SetGoName(qCTStr<char>(r.m_szObject));
        oObject.SetGameFlags(0x5A);
        oObject.m_oTransformed.SetFollowGoTransform(true);
        oObject.m_oSentence.m_oSentence.Set("Texts"_qs, "Menu~LTK.xls"_qs, "B"_qs);
        if (r.m_bHeap)
        {
            qCGoComponent* const pHeap = qCTRegisterClass<qITransformedGoCpt>::ms_pMetaClass->CreateObjectPtrT<qITransformedGoCpt>();
            oObject.m_pHeap = pHeap;
            oObject.AddOwnedComponent(*pHeap, "Heap"_qs);
        }
        if (r.m_szSync[0])
        {
            oObject.SetSyncEnabled(true);
            oObject.GrabSyncParentPtr().SpecializeTargetType(*oObject.GetMetaClass());
            oObject.GrabSyncParentPtr().SetTargetName(qCTStr<char>(r.m_szSync));
        }
        std::string const sText = SaveText(oObject);
        Write(sFolder, std::string(r.m_szName) + ".ot", sText);
        Write(sFolder, std::string(r.m_szName) + ".ob", SaveBinary(oObject));
        if (std::string(r.m_szName) != "heap-sync")
            continue;
        // Older minors of the game object and of the components, and pointer versions.
        for (char const* szMinor : {"1", "2", "7", "9", "10"})
            Write(sFolder, std::string("minor-") + szMinor + ".ot",
                  Replace(sText, "qCGameObject[6034](1.11)", std::string("qCGameObject[6034](1.") + szMinor + ")"));
        for (char const* szMinor : {"0", "1", "2"})
            Write(sFolder, std::string("component-minor-") + szMinor + ".ot",
                  Replace(sText, "qCGoComponent[3845428](1.3)", std::string("qCGoComponent[3845428](1.") + szMinor + ")"));
        for (char const* szVersion : {"0", "1", "3", "-1"})
            Write(sFolder, std::string("pointer-v") + szVersion + ".ot",
                  Replace(sText, "i|=2\n", std::string("i|=") + szVersion + "\n"));
        Write(sFolder, "long-name.ot", Replace(sText, "s|=Door\n", "s|=" + std::string(70000, 'n') + "\n"));
        Write(sFolder, "old-parent.ot", Replace(sText, "qCGameObject[6034](1.11)<[6033]", "qCGameObject[6034](1.11)<[1941868]"));
    }
    return 0;
}
