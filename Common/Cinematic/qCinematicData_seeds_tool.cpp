// Writes the seed corpus of the cinematic library's object-file fuzz target:
// writer-made cinematics holding one bloc of every registered concrete kind,
// text and binary, then older versions of every class row, the bloc base's
// former name, counts 0, 1, 1,000,000, 1,000,001, 0xAABB1111 and all ones,
// typed bloc vectors, null, foreign and shared blocs, NaN and infinite start
// times and durations, and binary cuts. Run by scripts/object-file-seeds.sh.
//   qCinematicData_seeds <corpus folder>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "Common/Cinematic/qCinematic.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// One bloc of every concrete kind, each on its own line with its own name and start.
void CineSeedsFill(qCCinematic& a_ro, float a_fStart, float a_fDuration)
{
    qCTVector<qIMetaClass const*> vpClasses;
    qCCinematic::GetAllBlocClasses(vpClasses);
    for (unsigned int u = 0; u < vpClasses.GetLength(); ++u)
    {
        qCMetaClass const* const pClass = dynamic_cast<qCMetaClass const*>(vpClasses[u]);
        if (!pClass || !pClass->m_pfDefaultConstruct || pClass->HasFlag(qIMetaItem::c_uFlagAbstract))
            continue;
        qICineBloc* const p = pClass->CreateObjectPtrT<qICineBloc>();
        p->m_sBlocName = pClass->GetName();
        p->m_uLine = u;
        p->m_fStartTime = a_fStart + static_cast<float>(u) * 0.25f;
        if (p->CanSetDuration())
            p->SetDuration(a_fDuration);
        a_ro.AddBloc(*p);
    }
}

void CineSeedsCheck(std::string const& a_sName, std::string const& a_sBytes, bool a_bMustLoad)
{
    qCCinematic o;
    bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), o);
    if (bLoaded != a_bMustLoad)
        std::fprintf(stderr, "seed %s %s\n", a_sName.c_str(), bLoaded ? "loads" : "does not load");
}

// Every class row of the text at minors 0 to its own: fields the older
// layouts lack are left in, which the loader must refuse or read cleanly.
void CineSeedsOlderRows(std::string const& a_sFolder, std::string const& a_sText)
{
    for (size_t u = a_sText.find("*Class"); u != std::string::npos; u = a_sText.find("*Class", u + 1))
    {
        size_t const uOpen = a_sText.find("](1.", u);
        size_t const uEnd = a_sText.find('\n', u);
        if (uOpen == std::string::npos || uOpen > uEnd)
            continue;
        size_t const uMinor = uOpen + 4;
        int const iMinor = std::atoi(a_sText.c_str() + uMinor);
        std::string const sRow = a_sText.substr(u + 1, a_sText.find('=', u) - u - 1);
        for (int i = 0; i < iMinor; ++i)
        {
            std::string s = a_sText;
            s.replace(uMinor, std::to_string(iMinor).size(), std::to_string(i));
            Write(a_sFolder, "minor-" + sRow + "-" + std::to_string(i) + ".ot", s);
        }
    }
}
} // namespace

void CineSeedsWrite(std::string const& sFolder);

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qCinematicData_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, 3700, 7000);
    CineSeedsWrite(a_aszArgv[1]);
    qCGlobalFunction::InvokeAll(false, 3700, 7000);
    return 0;
}

// Every seed, its objects gone before the classes are torn down.
void CineSeedsWrite(std::string const& sFolder)
{
    qCCinematic oEvery;
    oEvery.m_fDuration = 4.0f;
    oEvery.m_bExtra = true;
    CineSeedsFill(oEvery, 0.5f, 1.5f);
    std::string const sText = SaveText(oEvery);
    std::string const sBinary = SaveBinary(oEvery);
    Write(sFolder, "every-kind.ot", sText);
    Write(sFolder, "every-kind.ob", sBinary);
    Write(sFolder, "every-kind-cooked.ot", SaveText(oEvery, true));
    Write(sFolder, "every-kind-cooked.ob", SaveBinary(oEvery, true));
    CineSeedsCheck("every-kind.ot", sText, true);
    CineSeedsCheck("every-kind.ob", sBinary, true);
    CineSeedsOlderRows(sFolder, sText);
    Write(sFolder, "renamed-base.ot", Replace(sText, "qICineBloc[20520188](1.4)", "qCCineBloc[20520188](1.0)"));

    qCCinematic oEmpty;
    Write(sFolder, "empty.ot", SaveText(oEmpty));
    Write(sFolder, "empty.ob", SaveBinary(oEmpty));

    // The main object's block comes last: begin mark, class row 0, then the count.
    size_t const uCount = sBinary.rfind(Word(0xAABB1111u) + Word(0)) + 8;
    unsigned int uStored = 0;
    std::memcpy(&uStored, sBinary.data() + uCount, 4);
    for (unsigned int uWord : {0u, 1u, 1000000u, 1000001u, 0xAABB1111u, 0xFFFFFFFFu})
    {
        std::string s = sBinary;
        SetWord(s, uCount, uWord);
        Write(sFolder, "count-" + std::to_string(uWord) + ".ob", s);
        Write(sFolder, "count-" + std::to_string(uWord) + ".ot",
              Replace(sText, "Vector.Length=" + std::to_string(uStored), "Vector.Length=" + std::to_string(uWord)));
    }
    for (bool bSerializable : {true, false})
    {
        std::string const sType = bSerializable ? Word(14) + "qISerializable" + Word(1) + Word(2)
                                                : Word(5) + "qCFoo" + Word(1) + Word(2) + Word(5) + "qCBar" + Word(3) + Word(4);
        std::string const s = sBinary.substr(0, uCount) + Word(0xAABB1111u) + sType + sBinary.substr(uCount, 4 + 4 * uStored)
            + Word(0) + sBinary.substr(uCount + 4 + 4 * uStored);
        Write(sFolder, bSerializable ? "typed-vector.ob" : "typed-vector-other.ob", s);
        CineSeedsCheck(bSerializable ? "typed-vector.ob" : "typed-vector-other.ob", s, true);
    }
    Write(sFolder, "null-bloc.ot", Replace(sText, "Vector[1]=&1", "Vector[1]=NULL"));
    Write(sFolder, "shared-bloc.ot", Replace(sText, "Vector[1]=&1", "Vector[1]=&0"));
    Write(sFolder, "main-as-bloc.ot", Replace(sText, "*SingleObject1=C", "*SingleObject1=C0\n*Ignored=C"));

    // Start times and durations that are not finite, binary (text has no spelling for them).
    float const afOdd[] = {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    char const* const aszOdd[] = {"nan", "inf", "minus-inf"};
    for (unsigned int u = 0; u < 3; ++u)
    {
        qCCinematic oStart;
        CineSeedsFill(oStart, afOdd[u], 1.0f);
        Write(sFolder, std::string("start-") + aszOdd[u] + ".ob", SaveBinary(oStart));
        qCCinematic oDuration;
        oDuration.m_fDuration = afOdd[u];
        CineSeedsFill(oDuration, 0.0f, afOdd[u]);
        Write(sFolder, std::string("duration-") + aszOdd[u] + ".ob", SaveBinary(oDuration));
    }
    qCCinematic oNegative;
    oNegative.m_fDuration = -1.0f;
    CineSeedsFill(oNegative, 0.0f, -2.0f);
    Write(sFolder, "duration-negative.ob", SaveBinary(oNegative));

    for (size_t u = 0; u < sBinary.size(); u += 11)
        Write(sFolder, "cut-" + std::to_string(u) + ".ob", sBinary.substr(0, u));
}
