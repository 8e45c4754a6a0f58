// Writes the seed corpus of the animatic data fuzz target from objects our
// own savers wrote, text and binary, with older minors, huge and short counts
// and cuts at every offset. Run by scripts/object-file-seeds.sh; commit the folder.
//   qAnimaticData_seeds <corpus folder>
#include <cstdio>
#include <cstdint>
#include <string>

#include "Common/Animatic/qAnimatic.h"
#include "Common/AnimaticGame/qAnimaticGroupData_seeds.h"
#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"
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

void AnimaticSeedsWrite(std::string const& a_sFolder)
{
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
