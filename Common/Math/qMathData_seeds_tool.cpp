// Writes the seed corpus of the math data fuzz target from data our own
// savers wrote, as text and binary object files, plus cut and edited copies;
// commit the folder.
//   qMathData_seeds <corpus folder>
#include <cstdio>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qMathData_testutil.h"
#include "Common/Serialization/qObjectFile_seeds.h"

qIMPLEMENT_CLASS(qCMathDataTestHolder);

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qMathData_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    qCMathDataTestHolder oFilled;
    oFilled.Fill();
    qCMathDataTestHolder oEmpty;
    for (auto const& [rsName, roHolder] : {std::pair<std::string, qCMathDataTestHolder*>{"filled", &oFilled}, {"empty", &oEmpty}})
    {
        std::string const sText = SaveText(*roHolder);
        std::string const sBinary = SaveBinary(*roHolder);
        Write(sFolder, "text-" + rsName, sText);
        Write(sFolder, "binary-" + rsName, sBinary);
        // Cut at every line, and every byte.
        unsigned int uLine = 0;
        for (size_t u = sText.find('\n'); u != std::string::npos; u = sText.find('\n', u + 1))
            Write(sFolder, "text-" + rsName + "-cut-" + std::to_string(++uLine), sText.substr(0, u));
        for (size_t u = 0; u < sBinary.size(); u += 3)
            Write(sFolder, "binary-" + rsName + "-cut-" + std::to_string(u), sBinary.substr(0, u));
    }
    // Edited: counts past the limit or the data, an older header, a bad normal
    // pair, a buffer of another size, an older file version (the ramps' map
    // form), flags that do not pair up, an extent of no kind, an extent file
    // of the format before layout numbers.
    std::string const sText = SaveText(oFilled);
    Write(sFolder, "text-count-1000001", Replace(sText, "u|Vector.Length=4", "u|Vector.Length=1000001"));
    Write(sFolder, "text-count-more", Replace(sText, "u|Vector.Length=2", "u|Vector.Length=3"));
    Write(sFolder, "text-legacy-header",
          Replace(sText, "u|Vector.Length=2", "u|Vector.Length=2864386321\ns|ClassName=qISerializable\nu|=1\nu|=2\nu|Vector.Length=2"));
    Write(sFolder, "text-normal-pair", Replace(sText, "uc|=2\nuc|=0", "uc|=1\nuc|=1"));
    Write(sFolder, "text-version-1.11", Replace(sText, "//V1.12", "//V1.11"));
    // The flags: more keys than flags, and a key twice.
    Write(sFolder, "text-flags-unequal",
          Replace(sText, "u|Vector.Length=5\ni|Vector[0]=264442687", "u|Vector.Length=6\ni|Vector[0]=77\ni|Vector[1]=264442687"));
    Write(sFolder, "text-flags-repeated-key", Replace(sText, "i|Vector[4]=12345", "i|Vector[4]=264442687"));
    Write(sFolder, "text-extent-kind-9", Replace(sText, "i|=7", "i|=9"));
    // Format 1.5: the extents have no layout number and may hold negative sizes.
    Write(sFolder, "text-extents-layout-0",
          "//QPROJECT qCTextSaver\n//V1.5\n//FLAGS=0\n*Objects=0\n"
          "Object=qCMathDataTestHolder[910995](1.0)<qISerializable[1941868](1.0)\n"
          "i|=0\nf|=-1\nf|=-2\nf|=0.5\ni|=1\nf|Sphere radius=-2\ni|=2\nf|Cylinder radius=-1\nf|Cylinder half height=3\n"
          "i|=3\nf|Cone half angle=-0.5\nf|Cone half height=-2\ni|=7\nf|=1\nf|=-1\nf|=1\n");
    // The spatial forms: a height map of minor 0 (heights as a float vector),
    // counts that do not fit, steering settings of minors 0 and 1, an edge
    // naming a missing vertex, more widths than points.
    std::string const sHeights = "// typeof(qCTVector<t_Object>)\nu|=12\n";
    size_t const uBlock = sText.find(sHeights);
    size_t const uBlockEnd = sText.find('\n', uBlock + sHeights.size());
    std::string sMinor0 = Replace(sText, "qCHeightMap[2376392](1.1)", "qCHeightMap[2376392](1.0)");
    std::string sVector = "u|Vector.Length=12\n";
    for (unsigned int u = 0; u < 12; ++u)
        sVector += "f|Vector[" + std::to_string(u) + "]=" + std::to_string(u % 5) + "\n";
    sMinor0 = Replace(sMinor0, sText.substr(uBlock, uBlockEnd + 1 - uBlock), sVector);
    Write(sFolder, "text-heightmap-minor-0", sMinor0);
    Write(sFolder, "text-heightmap-minor-0-short", Replace(sMinor0, "u|Vector.Length=12", "u|Vector.Length=11"));
    Write(sFolder, "text-heightmap-count-13", Replace(sText, sHeights, "// typeof(qCTVector<t_Object>)\nu|=13\n"));
    Write(sFolder, "text-heightmap-tiles-0", Replace(sText, "u|=3\nu|=2\n// typeof(qCTVector", "u|=0\nu|=2\n// typeof(qCTVector"));
    Write(sFolder, "text-heightmap-tiles-max",
          Replace(sText, "u|=3\nu|=2\n// typeof(qCTVector", "u|=4294967295\nu|=4294967295\n// typeof(qCTVector"));
    Write(sFolder, "text-heightmap-tile-size-0", Replace(sText, "f|=1\nf|=1\nu|=3\nu|=2", "f|=0\nf|=-3\nu|=3\nu|=2"));
    Write(sFolder, "text-steering-minor-0",
          Replace(Replace(sText, "qCSteeringAngleSettings[205236916](1.2)", "qCSteeringAngleSettings[205236916](1.0)"), "f|=80\nb|=0\n",
                  "f|=80\n"));
    Write(sFolder, "text-steering-minor-1",
          Replace(Replace(sText, "qCSteeringAngleSettings[205236916](1.2)", "qCSteeringAngleSettings[205236916](1.1)"), "f|=80\nb|=0\n",
                  "f|=80\n"));
    Write(sFolder, "text-edge-past-vertices", Replace(sText, "u|=7\nu|=4\n", "u|=7\nu|=40\n"));
    {
        // Lines of 0, 1 and 2 points (the filled holder has 3): sampling must stay inside them.
        std::string const sPoints = "u|Vector.Length=3\nf|=0\nf|=0\nf|=1\nf|=1\nf|=1\nf|=1\nf|=2.5\nf|=6.25\nf|=1\n";
        Write(sFolder, "text-line-0-points", Replace(sText, sPoints, "u|Vector.Length=0\n"));
        Write(sFolder, "text-line-1-point", Replace(sText, sPoints, "u|Vector.Length=1\nf|=2\nf|=0\nf|=1\n"));
        Write(sFolder, "text-line-2-points",
              Replace(sText, sPoints, "u|Vector.Length=2\nf|=2\nf|=0\nf|=1\nf|=2\nf|=0\nf|=1\n"));
        Write(sFolder, "text-line-nan", Replace(sText, sPoints, "u|Vector.Length=2\nf|=nan\nf|=0\nf|=1\nf|=inf\nf|=0\nf|=1\n"));
    }
    {
        // Avoidance settings past the editor's limits: no cells, one, the largest count, no scale, NaN weights.
        std::string const sRVO = "f|=20\nf|=2.5\nf|=0.75\nf|=2\nf|=1\nf|=0\nu|=7\nf|=0.699999988\nu|=3\nf|=1\n";
        Write(sFolder, "text-rvo-cells-0", Replace(sText, sRVO, "f|=20\nf|=2.5\nf|=0.75\nf|=2\nf|=1\nf|=0\nu|=0\nf|=0.7\nu|=0\nf|=1\n"));
        Write(sFolder, "text-rvo-cells-1", Replace(sText, sRVO, "f|=20\nf|=2.5\nf|=0.75\nf|=2\nf|=1\nf|=0\nu|=1\nf|=0.7\nu|=1\nf|=1\n"));
        Write(sFolder, "text-rvo-cells-max",
              Replace(sText, sRVO, "f|=20\nf|=2.5\nf|=0.75\nf|=2\nf|=1\nf|=0\nu|=4294967295\nf|=0.7\nu|=4294967295\nf|=1\n"));
        Write(sFolder, "text-rvo-scale-0", Replace(sText, sRVO, "f|=20\nf|=2.5\nf|=0.75\nf|=2\nf|=1\nf|=0\nu|=7\nf|=0\nu|=3\nf|=0\n"));
        Write(sFolder, "text-rvo-nan-weights",
              Replace(sText, sRVO, "f|=nan\nf|=nan\nf|=inf\nf|=-inf\nf|=nan\nf|=nan\nu|=7\nf|=nan\nu|=3\nf|=nan\n"));
    }
    Write(sFolder, "text-widths-more", Replace(sText, "u|Vector.Length=3\nf|Vector[0]=1", "u|Vector.Length=4\nf|Vector[0]=2\nf|Vector[1]=1"));
    std::string sBinary = SaveBinary(oFilled);
    Write(sFolder, "binary-buffer-shorter", ReplaceWord(sBinary, 24, 18, false));
    Write(sFolder, "binary-buffer-longer", ReplaceWord(sBinary, 24, 30, false));
    Write(sFolder, "binary-count-1000001", ReplaceWord(sBinary, 4, 1000001, true));
    return 0;
}
