// Writes the seed corpus of the animatic data fuzz target from objects our
// own savers wrote, text and binary, with older minors, huge and short counts
// and cuts at every offset. Run by scripts/object-file-seeds.sh; commit the folder.
//   qAnimaticData_seeds <corpus folder>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "Common/Animatic/qAnimatic.h"
#include "Common/AnimaticGame/qAnimaticGroupData_seeds.h"
#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"
#include "Common/AnimaticGame/qCBasicAnimaticMesh_testutil.h"
#include "Common/Engine/qAnimDictionnary.h"
#include "Common/Engine/qAnimDictionnary_testutil.h"
#include "Common/Game/qGoCptAnimDic.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// A seed the writer meant to load (or to be refused) that does not is a
// broken writer: say so.
template <class T>
void AnimaticSeedsCheck(std::string const& a_sName, std::string const& a_sBytes, bool a_bMustLoad)
{
    T o;
    bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), o);
    if (bLoaded != a_bMustLoad)
        std::fprintf(stderr, "seed %s %s\n", a_sName.c_str(), bLoaded ? "loads" : "does not load");
}

// The object as text and binary, checked to load, then the text cut after
// each line and the binary at every offset.
template <class T>
void AnimaticSeedsWhole(std::string const& a_sFolder, std::string const& a_sName, T& a_ro)
{
    std::string const sText = SaveText(a_ro);
    std::string const sBinary = SaveBinary(a_ro);
    Write(a_sFolder, a_sName + ".ot", sText);
    Write(a_sFolder, a_sName + ".ob", sBinary);
    AnimaticSeedsCheck<T>(a_sName + ".ot", sText, true);
    AnimaticSeedsCheck<T>(a_sName + ".ob", sBinary, true);
    unsigned int uLine = 0;
    for (size_t u = sText.find('\n'); u != std::string::npos; u = sText.find('\n', u + 1))
        Write(a_sFolder, a_sName + "-line-" + std::to_string(++uLine) + ".ot", sText.substr(0, u));
    for (size_t u = 0; u < sBinary.size(); ++u)
        Write(a_sFolder, a_sName + "-cut-" + std::to_string(u) + ".ob", sBinary.substr(0, u));
}

// The text with its class row of a_sRow at each minor below a_uMinor.
void AnimaticSeedsMinors(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sText,
                         std::string const& a_sRow, unsigned int a_uMinor)
{
    for (unsigned int u = 0; u < a_uMinor; ++u)
        Write(a_sFolder, a_sName + "-minor-" + std::to_string(u) + ".ot",
              Replace(a_sText, a_sRow + "(1." + std::to_string(a_uMinor) + ")", a_sRow + "(1." + std::to_string(u) + ")"));
}

// The vector that opens the main object's block (its first field) at the
// counts that meet the limits, as text and binary; then in its typed form,
// with and without the serializable root as the stored element class. The
// vector's bytes end at a_uEnd of the binary.
template <class T>
void AnimaticSeedsVector(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sText,
                         std::string const& a_sBinary, size_t a_uEnd)
{
    // The main object's block comes last: begin mark, class row 0, then the count.
    size_t const uCount = a_sBinary.rfind(Word(0xAABB1111u) + Word(0)) + 8;
    unsigned int uStored = 0;
    std::memcpy(&uStored, a_sBinary.data() + uCount, 4);
    for (unsigned int uWord : {0u, 1u, 1000000u, 1000001u, 0xAABB1111u, 0xFFFFFFFFu})
    {
        std::string s = a_sBinary;
        SetWord(s, uCount, uWord);
        Write(a_sFolder, a_sName + "-count-" + std::to_string(uWord) + ".ob", s);
        Write(a_sFolder, a_sName + "-count-" + std::to_string(uWord) + ".ot",
              Replace(a_sText, "Vector.Length=" + std::to_string(uStored), "Vector.Length=" + std::to_string(uWord)));
    }
    for (bool bSerializable : {true, false})
    {
        std::string const sType = bSerializable ? Word(14) + "qISerializable" + Word(1) + Word(2)
                                                : Word(5) + "qCFoo" + Word(1) + Word(2) + Word(5) + "qCBar" + Word(3) + Word(4);
        std::string const s = a_sBinary.substr(0, uCount) + Word(0xAABB1111u) + sType
            + a_sBinary.substr(uCount, a_uEnd - uCount) + Word(0) + a_sBinary.substr(a_uEnd);
        std::string const sFile = a_sName + (bSerializable ? "-typed-vector.ob" : "-typed-vector-other.ob");
        Write(a_sFolder, sFile, s);
        AnimaticSeedsCheck<T>(sFile, s, true);
    }
}

// Animation sets, dictionaries, their entries, the component that carries a
// dictionary, and the mesh settings' oldest form that embeds one.
void AnimaticSeedsDictionaries(std::string const& a_sFolder)
{
    qCAnimSet oSet;
    qCAnimation& rWalk = *oSet.AddAnim("Walk"_qs)->m_ptrAnimation;
    rWalk.m_fDuration = 1.0f;
    qCAnimKeyTr oKey;
    oKey.m_v3Translation = qCVec3(1.0f, 2.0f, 3.0f);
    rWalk._AddTrack("Root"_qs)->AddEndKey(0.5f, oKey, false);
    oSet.AddAnim("Jump"_qs)->m_ptrAnimation->m_fDuration = 2.0f;
    AnimaticSeedsWhole(a_sFolder, "anim-set", oSet);
    std::string const sSetBinary = SaveBinary(oSet);
    // The set's entries end its block, before its end mark.
    AnimaticSeedsVector<qCAnimSet>(a_sFolder, "anim-set", SaveText(oSet), sSetBinary, sSetBinary.size() - 4);
    AnimaticSeedsWhole(a_sFolder, "anim-set-entry", oSet.m_vEntries[0]);
    // Animations stored under another source path than their entry's name.
    oSet.m_vEntries[1].m_ptrAnimation->m_sSourcePath = "Exported/jump.anm.bak"_qs;
    Write(a_sFolder, "anim-set-exported.ot", SaveText(oSet));
    Write(a_sFolder, "anim-set-exported.ob", SaveBinary(oSet));
    Write(a_sFolder, "anim-set-entry-exported.ob", SaveBinary(oSet.m_vEntries[1]));

    qCAnimDictionnary oDic;
    oDic.AddEntry("Idle"_qs, "Breathe"_qs);
    oDic.AddObsoleteEntry("Walk"_qs);
    oDic.m_vEntries[1].m_rrAnimation.Set("Anims"_qs, "Walk.qanm"_qs);
    oDic.AddEntry("Idle"_qs);
    oDic.m_rrAnimSet.Set("Sets"_qs, "Hero.aset"_qs);
    AnimaticSeedsWhole(a_sFolder, "dictionary", oDic);
    std::string const sDicText = SaveText(oDic);
    std::string const sDicBinary = SaveBinary(oDic);
    // The set reference closes the block, after the entries.
    AnimaticSeedsVector<qCAnimDictionnary>(a_sFolder, "dictionary", sDicText, sDicBinary,
                                           sDicBinary.rfind(Word(4) + "Sets" + Word(9) + "Hero.aset"));
    AnimaticSeedsWhole(a_sFolder, "dictionary-entry", oDic.m_vEntries[1]);
    // Former names and a former base under the dictionary.
    Write(a_sFolder, "dictionary-renamed.ot", Replace(sDicText, "qCAnimDictionnary[47381362]", "qCAnimDictionary[47381362]"));
    Write(a_sFolder, "dictionary-entry-renamed.ot",
          Replace(sDicText, "qCAnimDictionnaryEntry[47382207]", "qCAnimDictionaryEntry[47382207]"));
    Write(a_sFolder, "dictionary-former-base.ot", qAnimDicOnFormerBase(sDicText, "qCAnimBase"));
    Write(a_sFolder, "dictionary-former-base-1.3.ot", qAnimDicOnFormerBase(sDicText, "qCAnimBase", "1.3"));
    AnimaticSeedsCheck<qCAnimDictionnary>("dictionary-former-base.ot", qAnimDicOnFormerBase(sDicText, "qCAnimBase"), true);

    qCGoCptAnimDic oComponent;
    oComponent.m_oAnimDic = oDic;
    AnimaticSeedsWhole(a_sFolder, "anim-dic-component", oComponent);

    // The mesh settings' first form, with its dictionary.
    qCBasicAnimaticMeshSettings oMesh;
    oMesh.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Figurine.qgeo"_qs);
    oMesh.m_fBaseScale = 0.5f;
    std::string sMesh = Replace(SaveText(oMesh), "[207501310](1.3)", "[207501310](1.0)");
    sMesh = Replace(sMesh, "s|=\ns|=\nf|=0.5\nb|=0\n", "f|=0.5\n");
    std::string const sMinorZero = qMeshSettingsWithDictionary(sMesh, sDicText);
    Write(a_sFolder, "mesh-settings-dictionary-minor-0.ot", sMinorZero);
    AnimaticSeedsCheck<qCBasicAnimaticMeshSettings>("mesh-settings-dictionary-minor-0.ot", sMinorZero, true);
    Write(a_sFolder, "mesh-settings-dictionary-minor-1.ot", Replace(sMinorZero, "(1.0)<", "(1.1)<"));
}

void AnimaticSeedsWrite(std::string const& a_sFolder)
{
    AnimaticSeedsDictionaries(a_sFolder);
    qCAnimatic oAnimatic("Anims"_qs, "Bend.anm"_qs);
    oAnimatic.m_fPlaySpeed = 2.0f;
    oAnimatic.m_bRevertAnimation = true;
    AnimaticSeedsWhole(a_sFolder, "animatic", oAnimatic);
    AnimaticSeedsMinors(a_sFolder, "animatic", SaveText(oAnimatic), "qCAnimatic[109162378]", 5);
    Write(a_sFolder, "animatic-former-name.ot",
          Replace(SaveText(oAnimatic), "qCAnimatic[109162378]", "qCAnimRefWithEvents[109162378]"));

    qCBasicAnimaticMeshSettings oMesh;
    oMesh.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Figurine.qgeo"_qs);
    oMesh.m_rrMaterial = qCTResourceRef<qCMaterial>("Materials"_qs, "Figurine.mat.ot"_qs);
    oMesh.m_rrExtraMaterial = qCTResourceRef<qCMaterial>("Materials"_qs, "Glow.mat.ot"_qs);
    oMesh.m_fBaseScale = 2.5f;
    oMesh.m_bNoShadowInLowPerf = true;
    AnimaticSeedsWhole(a_sFolder, "mesh-settings", oMesh);
    AnimaticSeedsMinors(a_sFolder, "mesh-settings", SaveText(oMesh), "qCBasicAnimaticMeshSettings[207501310]",
                        qCBasicAnimaticMeshSettings::c_uCurrentMinor);
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qAnimaticData_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, 3700, 7000);
    AnimaticSeedsWrite(a_aszArgv[1]);
    qAnimaticGroupSeeds::WriteAll(a_aszArgv[1]);
    qCGlobalFunction::InvokeAll(false, 3700, 7000);
    return 0;
}
