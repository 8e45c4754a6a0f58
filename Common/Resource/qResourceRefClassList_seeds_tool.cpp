// Writes the seed corpus of the reference/class cache reader's fuzz target
// (qResourceRefClassList_fuzz) into the folder given, through SaveToCache.
#include <cstdio>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Resource/qResourceTools.h"
#include "Common/Resource/qResourceUniqueId.h"

// Grows one list in stages and saves it after each, giving an empty file, a file of two ordinary
// lines and one whose last line the reader refuses. The global functions run first because the
// first item needs a live meta-class, whose name goes into the file.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = argv[1];
    qCResourceRefClassList oList;
    bool bOk = oList.SaveToCache(qCTStr<char>((sFolder + "/empty").c_str()));
    qCResourceRefClass oItem;
    oItem.m_oRef.Set("Levels"_qs, "World/Forest.level.ot"_qs);
    oItem.m_pClass = qCTRegisterClass<qCResourceUniqueId>::ms_pMetaClass;
    oList.Add(oItem);
    oItem.m_oRef.Set("Texts"_qs, "Common~GAM.xls"_qs);
    oItem.m_pClass = nullptr;
    oList.Add(oItem);
    // The save stands left of && so that it runs even after an earlier one failed, while bOk stays
    // false.
    bOk = oList.SaveToCache(qCTStr<char>((sFolder + "/two-items").c_str())) && bOk;
    // The line becomes 4 + 1 + 1100 + 1 + 4 = 1110 characters, above the reader's limit of 1024.
    oItem.m_oRef.Set("Long"_qs, qCTString<char>(std::string(1100, 'x').c_str()));
    oList.Add(oItem);
    bOk = oList.SaveToCache(qCTStr<char>((sFolder + "/long-line").c_str())) && bOk;
    qCGlobalFunction::InvokeAll(false);
    if (!bOk)
        std::fprintf(stderr, "cannot write the seeds\n");
    return bOk ? 0 : 1;
}
