// Writes the seed corpus of the parameter sets' fuzz target from sets and ids
// our own savers wrote, as text and binary object files, plus cut and edited
// copies (older and framed forms, an array parameter, a count past the bound,
// an unknown class, one parameter listed twice). Commit the folder.
//   qShaderParamSet_seeds <corpus folder>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qShaderParamBloc.h"
#include "Common/Render/qShaderParamSet_testutil.h"

// Builds small parameter sets, an id holder and a bloc definition with its values in memory, saves
// each through qSaveRenderTestObject and writes the results as separate files. WriteCuts adds
// shortened copies of a saved file. The malformed and older variants are made by Replace on saved
// text, so their search strings must match what the savers write, line for line. Change the stored
// form and those strings have to change with it.
qIMPLEMENT_CLASS(qCGfxIdTestHolder);

namespace
{
// Writes the whole file, then its prefixes. Binary input is cut at every byte: 3 bytes give cuts
// 0, 1 and 2, the first of them empty. Text is cut before each newline and numbered from 1:
// "a\nb\n" gives "a" as cut 1 and "a\nb" as cut 2.
void WriteCuts(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sFile, bool a_bBinary)
{
    Write(a_sFolder, a_sName, a_sFile);
    if (a_bBinary)
    {
        for (size_t u = 0; u < a_sFile.size(); ++u)
            Write(a_sFolder, a_sName + "-cut-" + std::to_string(u), a_sFile.substr(0, u));
        return;
    }
    unsigned int uLine = 0;
    for (size_t u = a_sFile.find('\n'); u != std::string::npos; u = a_sFile.find('\n', u + 1))
        Write(a_sFolder, a_sName + "-cut-" + std::to_string(++uLine), a_sFile.substr(0, u));
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qShaderParamSet_seeds <corpus folder>\n");
        return 2;
    }
    // The same two calls, in the same order, as the fuzz target makes before its first load.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];

    qCShaderParamSet oAll;
    qFillRenderTestSet(oAll);
    qCShaderParamSet oOne;
    oOne.AddParamFloat("time")->SetValue(1.5f);
    qCGfxIdTestHolder oId;
    oId.m_oId.SetName("abc"_qs);

    std::string const sAll = qSaveRenderTestObject(oAll, false);
    WriteCuts(sFolder, "text-all", sAll, false);
    Write(sFolder, "binary-all", qSaveRenderTestObject(oAll, true));
    WriteCuts(sFolder, "binary-one", qSaveRenderTestObject(oOne, true), true);
    WriteCuts(sFolder, "text-id", qSaveRenderTestObject(oId, false), false);
    WriteCuts(sFolder, "binary-id", qSaveRenderTestObject(oId, true), true);

    std::string const sOne = qSaveRenderTestObject(oOne, false);
    // The inner Replace lowers the version in the class entry, the outer drops the Version and Id
    // lines and keeps Name.
    std::string const sOld = Replace(Replace(sOne, "qIShaderParam[1941981](1.1)", "qIShaderParam[1941981](1.0)"),
                                     "u|Version=0\ns|Name=time\nu|Id=3044050307\n", "s|Name=time\n");
    Write(sFolder, "text-version-1.0", sOld);
    Write(sFolder, "text-version-1.0-full-id", Replace(sOne, "qIShaderParam[1941981](1.1)", "qIShaderParam[1941981](1.0)"));
    std::string const sFramed = Replace(sOne, "u|Vector.Length=1\n",
                                        "u|=2864386321\ns|ClassName=qISerializable\nu|=1\nu|=0\nu|Vector.Length=1\n");
    // The set's Serialize reads End after the elements only when the count was loaded as legacy;
    // the next file leaves that line out.
    Write(sFolder, "text-framed", Replace(sFramed, "Vector[0]=&0\n", "Vector[0]=&0\nu|End=0\n"));
    Write(sFolder, "text-framed-no-end", sFramed);
    Write(sFolder, "text-framed-other-class",
          Replace(sFramed, "s|ClassName=qISerializable\nu|=1\nu|=0\n",
                  "s|ClassName=qCShaderParamSet\nu|=1\nu|=0\ns|ClassName=qISerializable\nu|=1\nu|=0\n"));
    Write(sFolder, "text-array", Replace(sOne, "qCFloatShaderParam[5819]", "qCFloatArrayShaderParam[41875461]"));
    // One past the bound of 1,000,000, then exactly on it, while the file still lists a single
    // element.
    Write(sFolder, "text-count-1000001", Replace(sOne, "Vector.Length=1", "Vector.Length=1000001"));
    Write(sFolder, "text-count-1000000", Replace(sOne, "Vector.Length=1", "Vector.Length=1000000"));
    Write(sFolder, "text-unknown-class", Replace(sOne, "qCFloatShaderParam[5819]", "qCNoSuchParam[5819777]"));
    // The element becomes a set, so the loader's cast to qIShaderParam gives null and the load
    // fails.
    Write(sFolder, "text-not-a-parameter", Replace(sOne, "qCFloatShaderParam[5819](1.0)<[1941981]",
                                                   "qCShaderParamSet[40046466](1.0)<[1941868]"));
    // The count drops from 6 to 2 and both elements name object 0, which the set may adopt only
    // once.
    Write(sFolder, "text-twice", Replace(Replace(sAll, "Vector.Length=6", "Vector.Length=2"),
                                         "Vector[1]=&1", "Vector[1]=&0"));
    Write(sFolder, "text-main", Replace(sOne, "Vector[0]=&0", "Vector[0]=MAIN"));
    Write(sFolder, "text-id-letters", Replace(qSaveRenderTestObject(oId, false), "851708461", "abc"));

    // A bloc definition and bloc values, each holding an embedded set.
    qCShaderParamBlocDef oDef;
    qFillRenderTestSet(oDef.m_oParams);
    qCShaderParamBlocValues oValues;
    // oDef is filled before it is handed over and, being declared first, is destroyed after
    // oValues.
    oValues._SetDef(oDef);
    WriteCuts(sFolder, "text-bloc-def", qSaveRenderTestObject(oDef, false), false);
    Write(sFolder, "binary-bloc-def", qSaveRenderTestObject(oDef, true));
    Write(sFolder, "text-bloc-values", qSaveRenderTestObject(oValues, false));
    WriteCuts(sFolder, "binary-bloc-values", qSaveRenderTestObject(oValues, true), true);
    return 0;
}
