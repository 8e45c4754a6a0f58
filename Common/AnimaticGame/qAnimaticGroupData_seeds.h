// The animatic data seeds of alternates, groups, weight presets, sets and
// players: each whole (text, binary, cut after each line and at every byte),
// older groups, plain groups where an external one is expected, list counts
// from 0 to all ones, the older typed list form, null, shared and foreign
// list entries, and weights, blend-ins and speeds that are not finite.
// Included by the seeds tool only.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "Common/Animatic/qAnimaticsGroupProbabilities.h"
#include "Common/Animatic/qAnimaticsPlayer.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace qAnimaticGroupSeeds
{
// A seed that does not load (or is not refused) as the writer meant is a broken writer: say so.
template <class T>
void Check(std::string const& a_sName, std::string const& a_sBytes, bool a_bMustLoad)
{
    T o;
    bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), o);
    // A mismatch is only printed: the run goes on, the seed stays in the folder and the tool's
    // exit code does not change, so stderr has to be read after a run.
    if (bLoaded != a_bMustLoad)
        std::fprintf(stderr, "seed %s %s\n", a_sName.c_str(), bLoaded ? "loads" : "does not load");
}

// Each form is saved once, and that one string is written, checked and cut, so every cut is a true
// prefix of the whole seed. The cuts are written without a check.
template <class T>
void Whole(std::string const& a_sFolder, std::string const& a_sName, T& a_ro)
{
    std::string const sText = SaveText(a_ro);
    std::string const sBinary = SaveBinary(a_ro);
    Write(a_sFolder, a_sName + ".ot", sText);
    Write(a_sFolder, a_sName + ".ob", sBinary);
    Check<T>(a_sName + ".ot", sText, true);
    Check<T>(a_sName + ".ob", sBinary, true);
    unsigned int uLine = 0;
    // The cut leaves out the newline it was found at: "a\nb\n" gives "a" and then "a\nb".
    for (size_t u = sText.find('\n'); u != std::string::npos; u = sText.find('\n', u + 1))
        Write(a_sFolder, a_sName + "-line-" + std::to_string(++uLine) + ".ot", sText.substr(0, u));
    // Offset 0 gives an empty file and the last offset a file one byte short; the full length is
    // already the plain .ob seed.
    for (size_t u = 0; u < sBinary.size(); ++u)
        Write(a_sFolder, a_sName + "-cut-" + std::to_string(u) + ".ob", sBinary.substr(0, u));
}

// The text with a_sFrom replaced in its main object (the last block) only.
inline std::string ReplaceInMain(std::string const& a_sText, std::string const& a_sFrom, std::string const& a_sTo)
{
    // Nested objects are saved in earlier blocks and can hold the very same rows, which must stay
    // as they are. The text must contain a main block: with none found, the second substr throws.
    size_t const uMain = a_sText.rfind("Object=C0\n{");
    return a_sText.substr(0, uMain) + Replace(a_sText.substr(uMain), a_sFrom, a_sTo);
}

// Expects a group without alternates, since indices 0 and 1 are taken to be the two added here.
// The count of two and the weights 2 and 0.5 are also spelled out in the text that WriteAll
// searches for, so change them together.
inline void FillGroup(qCAnimaticsGroup& a_ro, char const* a_szName)
{
    a_ro.m_sName = qCTStr<char>(a_szName);
    a_ro.m_fBlendInDuration = 0.3f;
    char const* const aszPaths[] = {"Anims/Bend.anm", "Anims/Sway.anm"};
    for (unsigned int u = 0; u < 2; ++u)
    {
        qCAlternateAnimatic* const p = a_ro.AddAlternate();
        p->m_rrAnimation = qCTResourceRef<qCAnimation>("Anims"_qs, qCTStr<char>(aszPaths[u]));
        p->m_fProbability = u ? 0.5f : 2.0f;
        p->m_fPlaySpeed = 1.5f;
        a_ro.SetDefaultProbability(u, u ? 0.5f : 2.0f);
    }
    // Comes after the loop so that both defaults are set before the current weights are reset to
    // them.
    a_ro.ResetProbabilitiesToDefault();
}

// Runs between the two InvokeAll calls in main; the objects built here are locals, so they are
// gone before the second call.
inline void WriteAll(std::string const& a_sFolder)
{
    qCAlternateAnimatic oAlternate("Anims"_qs, "Bend.anm"_qs);
    oAlternate.m_fProbability = 3.0f;
    Whole(a_sFolder, "alternate", oAlternate);

    // Groups: current, older minors, read where an external group is expected.
    qCAnimaticsGroup oGroup;
    FillGroup(oGroup, "Bend");
    Whole(a_sFolder, "group", oGroup);
    std::string const sGroup = SaveText(oGroup);
    std::string const sRow = "qCAnimaticsGroup[109162380]";
    std::string const sWeights = "// typeof(_qCVector)\nu|Vector.Length=2\nf|Vector[0]=2\nf|Vector[1]=0.5\n";
    // Minor 0 has no weight list, so its rows go along with the lowered number; minor 1 below
    // keeps the list and changes the number only.
    std::string const sGroup10 = Replace(Replace(sGroup, sRow + "(1.2)", sRow + "(1.0)"), sWeights, "");
    std::string const sGroup11 = Replace(sGroup, sRow + "(1.2)", sRow + "(1.1)");
    Write(a_sFolder, "group-minor-0.ot", sGroup10);
    Write(a_sFolder, "group-minor-1.ot", sGroup11);
    Check<qCExternalAnimaticsGroup>("group-minor-0.ot", sGroup10, true);
    Check<qCExternalAnimaticsGroup>("group-minor-1.ot", sGroup11, true);
    // The same group at its current minor, 1.2, must be refused as an external group, while 1.0
    // and 1.1 load.
    Check<qCExternalAnimaticsGroup>("group.ot", sGroup, false);
    // Starts from the 1.1 text, which does load as an external group, so the class name alone
    // causes the refusal.
    std::string const sOtherName = Replace(sGroup11, sRow, "qCAnimaticsGroupOld[109162380]");
    Write(a_sFolder, "group-other-name.ot", sOtherName);
    Check<qCExternalAnimaticsGroup>("group-other-name.ot", sOtherName, false);
    // One weight too many here and one too few in the next seed, against two alternates. Neither
    // result is checked here; the fuzz target aborts if a loaded group's lists differ in length.
    Write(a_sFolder, "group-weights-3.ot", Replace(sGroup, sWeights, "// typeof(_qCVector)\nu|Vector.Length=3\nf|Vector[0]=2\nf|Vector[1]=0.5\nf|Vector[2]=7\n"));
    Write(a_sFolder, "group-weights-1.ot", Replace(sGroup, sWeights, "// typeof(_qCVector)\nu|Vector.Length=1\nf|Vector[0]=2\n"));
    // In the foreign case, object 1 is given class row 0, the main object's own, so a group stands
    // where an alternate is expected. The rest of the old row moves to a row of its own: "=C1"
    // becomes "=C0" followed by "*Ignored=C1".
    struct
    {
        char const* szName;
        std::string sText;
    } const aRefused[] = {
        {"group-null-alternate.ot", Replace(sGroup, "Vector[1]=&1", "Vector[1]=NULL")},
        {"group-shared-alternate.ot", Replace(sGroup, "Vector[1]=&1", "Vector[1]=&0")},
        {"group-foreign-alternate.ot", Replace(sGroup, "*SingleObject1=C", "*SingleObject1=C0\n*Ignored=C")},
    };
    for (auto const& r : aRefused)
    {
        Write(a_sFolder, r.szName, r.sText);
        Check<qCAnimaticsGroup>(r.szName, r.sText, false);
    }
    qCExternalAnimaticsGroup oExternal;
    FillGroup(oExternal, "Lent");
    Whole(a_sFolder, "external-group", oExternal);

    // Weights, blend-ins and speeds that are not finite (binary only: text has no spelling for them).
    float const afOdd[] = {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    char const* const aszOdd[] = {"nan", "inf", "minus-inf"};
    for (unsigned int u = 0; u < 3; ++u)
    {
        qCAnimaticsGroup oOdd;
        FillGroup(oOdd, "Odd");
        // Only the first default weight turns odd; the second stays 0.5, so the list mixes finite
        // and non-finite values.
        oOdd.SetDefaultProbability(0, afOdd[u]);
        oOdd.GetAlternate(1)->m_fProbability = afOdd[u];
        oOdd.GetAlternate(1)->m_fPlaySpeed = afOdd[u];
        oOdd.m_fBlendInDuration = afOdd[u];
        Write(a_sFolder, std::string("group-odd-") + aszOdd[u] + ".ob", SaveBinary(oOdd));
    }

    qCAnimaticsGroupProbabilities oPreset;
    // Uses the group filled above, which is declared earlier and so outlives the preset.
    oPreset.Initialize(oGroup);
    oPreset.m_vrrAnimations.AddParam(qCResourceRef("Anims"_qs, "Anims/Bend.anm"_qs, nullptr, false));
    Whole(a_sFolder, "group-weights", oPreset);
    oPreset.Detach();

    // Sets and players, with the set's own list varied.
    qCAnimaticsSet oSet;
    // Only group 0 is filled below, so the two groups of the set differ.
    oSet.SetInternalGroupsCount(2);
    FillGroup(*oSet.GetInternalGroup(0), "Bend");
    Whole(a_sFolder, "animatic-set", oSet);
    qCAnimaticsPlayer oPlayer;
    oPlayer.SetInternalGroupsCount(1);
    FillGroup(*oPlayer.m_oAnimaticSet.GetInternalGroup(0), "Wave");
    Whole(a_sFolder, "animatics-player", oPlayer);

    std::string const sSet = SaveText(oSet);
    std::string const sSetBinary = SaveBinary(oSet);
    // The filled group's weight list has this same row, which is why the replacements below go
    // through ReplaceInMain.
    std::string const sLength = "u|Vector.Length=2\n";
    for (unsigned int uWord : {0u, 1u, 1000000u, 1000001u, 0xAABB1111u, 0xFFFFFFFFu})
        Write(a_sFolder, "set-count-" + std::to_string(uWord) + ".ot",
                ReplaceInMain(sSet, sLength, "u|Vector.Length=" + std::to_string(uWord) + "\n"));
    // The main object's block comes last: begin mark, class row 0, then the count.
    size_t const uCount = sSetBinary.rfind(Word(0xAABB1111u) + Word(0)) + 8;
    // Only the four count bytes change. Counts 0 and 1 leave entry bytes over, and the larger ones
    // claim more entries than were saved.
    for (unsigned int uWord : {0u, 1u, 1000000u, 1000001u, 0xAABB1111u, 0xFFFFFFFFu})
    {
        std::string s = sSetBinary;
        SetWord(s, uCount, uWord);
        Write(a_sFolder, "set-count-" + std::to_string(uWord) + ".ob", s);
    }
    for (bool bSerializable : {true, false})
    {
        std::string const sType = bSerializable ? "s|ClassName=qISerializable\nu|=1\nu|=0\n"
                                                : "s|ClassName=qCTVector\nu|=1\nu|=2\ns|ClassName=qCAnimaticsGroup\nu|=1\nu|=2\n";
        // 2864386321 is 0xAABB1111, the begin mark, standing where the count was; the class rows
        // follow it, then the real count of 2.
        std::string s = ReplaceInMain(sSet, sLength, "u|Vector.Length=2864386321\n" + sType + sLength);
        // The last brace closes the main block, so the end row lands after the list's entries.
        s.insert(s.rfind('}'), "u|End=0\n");
        char const* const szName = bSerializable ? "set-typed-list.ot" : "set-typed-list-other.ot";
        Write(a_sFolder, szName, s);
        Check<qCAnimaticsSet>(szName, s, true);
    }
    // The added "//" turns what is left of the old reference into a comment row: "Vector[1]=&3"
    // becomes "Vector[1]=NULL" and "//3". The count of 1000001 is one above the largest round
    // count written earlier and must be refused.
    struct
    {
        char const* szName;
        std::string sText;
    } const aSetRefused[] = {
        {"set-null-group.ot", ReplaceInMain(sSet, "Vector[1]=&", "Vector[1]=NULL\n//")},
        {"set-shared-group.ot", ReplaceInMain(sSet, "Vector[1]=&", "Vector[1]=&0\n//")},
        {"set-count-over.ot", ReplaceInMain(sSet, sLength, "u|Vector.Length=1000001\n")},
    };
    for (auto const& r : aSetRefused)
    {
        Write(a_sFolder, r.szName, r.sText);
        Check<qCAnimaticsSet>(r.szName, r.sText, false);
    }
}
} // namespace qAnimaticGroupSeeds
