// Test support (never in the program): the stored texts of the entity
// animation settings at their older minors, made from what the text saver
// writes for the current form and edited as the older writers laid them out.
// The entity tests and the stored-object seed writer share them.
#pragma once

#include <string>

#include "Common/GameEntity/qEntityCpntAnimClip.h"
#include "Common/GameEntity/qEntityCpntAnimLayerNode.h"
#include "Common/GameEntity/qEntityCpntAnimatic.h"
#include "Common/GameEntity/qEntityCpntQuadDirAnimatic.h"
#include "Common/GameEntity/qEntityCpntRootMotion.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace qEntityAnimationTexts
{
template <class T>
T* NewSettings()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

template <class T>
std::string SavedText(T* a_p)
{
    std::string const s = SaveText(*a_p);
    qISerializer::_DestroyObject(a_p);
    return s;
}

// Without the class at that index: later classes and references move down by one.
inline std::string RemoveClass(std::string a_s, unsigned int a_uIndex)
{
    size_t const uCount = a_s.find("*Classes=");
    unsigned int const uClasses = static_cast<unsigned int>(std::stoul(a_s.substr(uCount + 9)));
    a_s = Replace(a_s, "*Classes=" + std::to_string(uClasses) + "\n", "*Classes=" + std::to_string(uClasses - 1) + "\n");
    size_t const uLine = a_s.find("*Class" + std::to_string(a_uIndex) + "=");
    a_s.erase(uLine, a_s.find('\n', uLine) + 1 - uLine);
    for (unsigned int u = a_uIndex + 1; u < uClasses; ++u)
    {
        a_s = Replace(a_s, "*Class" + std::to_string(u) + "=", "*Class" + std::to_string(u - 1) + "=");
        std::string const sFrom = "=C" + std::to_string(u) + "\n", sTo = "=C" + std::to_string(u - 1) + "\n";
        for (size_t k = 0; (k = a_s.find(sFrom, k)) != std::string::npos; k += sTo.size())
            a_s.replace(k, sFrom.size(), sTo);
    }
    return a_s;
}

// A single animatic written before the animatic-node base existed (minor 0
// or 1): the settings base, the graphic object, [1: player, blend], the loop
// flag and one embedded animatic (minor 4, with an empty event track)
// carrying the animation, a 2.5 s timeline and speed 3.
inline std::string OlderSingleText(unsigned int a_uMinor)
{
    qCEntityCpntAnimaticSettings* const p = NewSettings<qCEntityCpntAnimaticSettings>();
    p->m_oCpntId.SetName("Walk"_qs);
    std::string s = SavedText(p);
    size_t const uBody = s.find("Object=C0\n{\n") + 12;
    size_t uNode = uBody;
    for (int i = 0; i < 4; ++i)
        uNode = s.find("=C5\n{\n", uNode) + (i < 3 ? 1 : 0);
    std::string sBody = s.substr(uBody, uNode - uBody) + "=C5\n{\ns|=Body\ns|=\n}\n";
    if (a_uMinor == 1)
        sBody += "=C5\n{\ns|=Player\ns|=\n}\nf|=0.5\n";
    sBody += "b|=0\n=C9\n{\ns|=Anims\ns|=Walk.qanm\n=C10\n{\n// typeof(_qCVector)\nu|Vector.Length=0\n}\n"
             "=C6\n{\n// typeof(_qCVector)\nu|Vector.Length=0\nf|=2.5\nb|=0\n}\nf|=3\nb|=1\n}\n}\n";
    s = s.substr(0, uBody) + sBody;
    s = Replace(s, "qCEntityCpntAnimaticSettings[262773781](1.5)<[264351039]",
                "qCEntityCpntAnimaticSettings[262773781](1." + std::to_string(a_uMinor) + ")<[262770537]");
    s = Replace(s, "*Classes=9\n", "*Classes=11\n");
    s = Replace(s, "*Objects=", "*Class9=qCAnimatic[109162378](1.4)<[1941868]\n*Class10=qCEventTrack[109158001](1.0)<[1941868]\n*Objects=");
    return RemoveClass(s, 1);
}

// The clip ("Attack": in "In", loop "Loop", out "Out", loop 0.75 s) at an
// older minor: minors 0 and 1 carry two value pickers (of minor 0, no default
// value), a bool and steering-angle settings, and minor 1 a third value
// picker; minor 3 a picker and a float; none has the on-end picker.
inline std::string OlderClipText(unsigned int a_uMinor)
{
    qCEntityCpntAnimClipSettings* const p = NewSettings<qCEntityCpntAnimClipSettings>();
    p->m_oCpntId.SetName("Attack"_qs);
    p->m_oActivateOnEnd.m_oCpntName.SetName("Next"_qs);
    p->m_oAnimaticIn.m_oCpntName.SetName("In"_qs);
    p->m_oAnimaticLoop.m_oCpntName.SetName("Loop"_qs);
    p->m_oAnimaticOut.m_oCpntName.SetName("Out"_qs);
    p->m_fLoopDuration = 0.75f;
    std::string s = SavedText(p);
    std::string const sValuePicker = "=C4\n{\ns|=\ni|=-1\n}\n";
    std::string sBefore, sAfter;
    if (a_uMinor <= 1)
    {
        sBefore = sValuePicker + sValuePicker;
        sAfter = "b|=1\n=C5\n{\nf|=1\nf|=2\nf|=3\nf|=4\nb|=0\n}\n";
        if (a_uMinor == 1)
            sAfter += sValuePicker;
    }
    else if (a_uMinor == 3)
        sBefore = "=C3\n{\ns|=Extra\ns|=\n}\nf|=9\n";
    s = Replace(s, "=C3\n{\ns|=Next\ns|=\n}\n", sBefore);
    s = Replace(s, "f|=0.75\n", "f|=0.75\n" + sAfter);
    s = Replace(s, "[265213113](1.5)", "[265213113](1." + std::to_string(a_uMinor) + ")");
    s = Replace(s, "*Classes=4\n", "*Classes=6\n");
    return Replace(s, "*Objects=",
                   "*Class4=qCEntityCpntValuePicker[228062178](1.0)<[1941868]\n"
                   "*Class5=qCSteeringAngleSettings[205236916](1.2)<[1941868]\n*Objects=");
}

// The root motion ("Motion", use-direction on, scale picker on "K") at minor
// 1 (no use-direction flag) or 0 (no scale picker either).
inline std::string OlderRootMotionText(unsigned int a_uMinor)
{
    qCEntityCpntRootMotionSettings* const p = NewSettings<qCEntityCpntRootMotionSettings>();
    p->m_oCpntId.SetName("Motion"_qs);
    p->m_oGraphicObject.m_oCpntName.SetName("Body"_qs);
    p->m_bUseDirectionValue = true;
    p->m_oMotionScale.m_oCpntId.SetName("K"_qs);
    std::string s = SavedText(p);
    s = Replace(s, "s|=Body\ns|=\n}\nb|=1\n", "s|=Body\ns|=\n}\n");
    if (a_uMinor == 0)
    {
        size_t const uScale = s.find("s|=K\n");
        size_t const uStart = s.rfind("\n=C", uScale) + 1;
        s = s.substr(0, uStart) + "}\n";
    }
    return Replace(s, "[266158977](1.2)", "[266158977](1." + std::to_string(a_uMinor) + ")");
}

// The layer node ("Layer", graphic "Body", three bone weights, layer weight
// 0.5) at minor 2 (no weights), 1 (no layer weight either) or 0 (no graphic
// object either).
inline std::string OlderLayerText(unsigned int a_uMinor)
{
    qCEntityCpntAnimLayerNodeSettings* const p = NewSettings<qCEntityCpntAnimLayerNodeSettings>();
    p->m_oCpntId.SetName("Layer"_qs);
    p->m_oGraphicObject.m_oCpntName.SetName("Body"_qs);
    p->m_bUseBoneWeights = true;
    for (float f : {0.0f, 1.0f, 0.5f})
        p->m_vfBoneWeights.AddParam(f);
    p->m_fLayerWeight = 0.5f;
    std::string s = SavedText(p);
    size_t const uWeights = s.find("// typeof(_qCVector)\n");
    size_t const uEnd = s.find("f|=0.5\n}\n", uWeights);
    s = s.substr(0, uWeights) + (a_uMinor >= 2 ? "f|=0.5\n}\n" : "}\n") + s.substr(uEnd + 9);
    if (a_uMinor == 0)
        s = Replace(s, "=C4\n{\ns|=Body\ns|=\n}\n", "");
    return Replace(s, "[262781183](1.3)", "[262781183](1." + std::to_string(a_uMinor) + ")");
}
// The cut points of a saved quad-direction text: the settings base (up to
// its three activation pickers), the node block's own part, each value
// picker and what follows them.
struct qSQuadDirCuts
{
    std::string m_sHead;        // classes and the settings base
    std::string m_sCinematic;   // the node block's timeline
    std::string m_asPickers[3];
    std::string m_sTail;        // loop, angle speed, [ratio time], array, reserved..., "}"
};

inline qSQuadDirCuts CutQuadDirText(std::string const& a_s, unsigned int a_uPickers)
{
    qSQuadDirCuts o;
    size_t const uBody = a_s.find("Object=C0\n{\n") + 12;
    size_t uNode = uBody;
    for (int i = 0; i < 4; ++i)
        uNode = a_s.find("=C5\n{\n", uNode) + (i < 3 ? 1 : 0);
    o.m_sHead = a_s.substr(0, uNode);
    size_t const uCine = a_s.find("=C6\n{\n", uNode);
    size_t u = a_s.find("\n}\n", uCine) + 3;
    o.m_sCinematic = a_s.substr(uCine, u - uCine);
    for (unsigned int k = 0; k < a_uPickers; ++k)
    {
        size_t const uEnd = a_s.find("\n}\n}\n", u) + 5;
        o.m_asPickers[k] = a_s.substr(u, uEnd - u);
        u = uEnd;
    }
    o.m_sTail = a_s.substr(u);
    return o;
}

// Without the last n float lines before the closing brace (the reserved values).
inline std::string DropLastFloats(std::string a_s, unsigned int a_uCount)
{
    for (unsigned int k = 0; k < a_uCount; ++k)
    {
        size_t const uClose = a_s.rfind("}\n");
        size_t const uLine = a_s.rfind("\nf|=", uClose) + 1;
        a_s.erase(uLine, uClose - uLine);
    }
    return a_s;
}

// The quad-direction animatic ("Quad": angle speed 3.5, blend 0.25, four
// animations) at minors 0 to 4. Minors up to 3 came before the node base:
// graphic, player, direction, [>= 2: speed], blend, loop, [<= 1: a float],
// [>= 1: angle speed], the array, the timeline; minor 4 lacks the reserved float.
inline std::string OlderQuadDirText(unsigned int a_uMinor)
{
    qCEntityCpntQuadDirAnimaticSettings* const p = NewSettings<qCEntityCpntQuadDirAnimaticSettings>();
    p->m_oCpntId.SetName("Quad"_qs);
    p->m_fAngleSpeed = 3.5f;
    p->m_fBlendDuration = 0.25f;
    p->m_fReserved = 0.125f;
    char const* const aszNames[4] = {"F.qanm", "B.qanm", "L.qanm", "R.qanm"};
    for (unsigned int u = 0; u < 4; ++u)
        p->m_aoAnims[u] = qCTResourceRef<qCAnimation>("Anims"_qs, qCTStr<char>(aszNames[u]));
    std::string const s = SavedText(p);
    if (a_uMinor == 4)
        return Replace(DropLastFloats(s, 1), "[263029962](1.5)", "[263029962](1.4)");
    qSQuadDirCuts const o = CutQuadDirText(s, 2);
    std::string const sLoop = "b|=1\n";
    std::string sRest = o.m_sTail.substr(sLoop.size());                 // angle speed, array, reserved
    std::string const sAngle = sRest.substr(0, sRest.find('\n') + 1);
    std::string const sArray = DropLastFloats(sRest.substr(sAngle.size()), 1);
    std::string sBody = o.m_sHead + "=C5\n{\ns|=Body\ns|=\n}\n=C5\n{\ns|=Player\ns|=\n}\n" + o.m_asPickers[0];
    if (a_uMinor >= 2)
        sBody += o.m_asPickers[1];
    sBody += "f|=0.25\n" + sLoop;
    if (a_uMinor <= 1)
        sBody += "f|=7\n";
    if (a_uMinor >= 1)
        sBody += sAngle;
    sBody += sArray.substr(0, sArray.rfind("}\n")) + o.m_sCinematic + "}\n";
    std::string sOld = Replace(sBody, "qCEntityCpntQuadDirAnimaticSettings[263029962](1.5)<[264351039]",
                               "qCEntityCpntQuadDirAnimaticSettings[263029962](1." + std::to_string(a_uMinor) + ")<[262770537]");
    return RemoveClass(sOld, 1);
}

// The two-speed animatic ("Two": angle speed 3.5, ratio time 0.5, blend 0.25,
// eight animations) at minors 0 to 2. Minors 0 and 1 came before the node
// base: graphic, player, the three values, blend, loop, angle speed, [1:
// ratio time], the array, the timeline; minor 2 lacks the reserved floats.
inline std::string OlderTwoSpeedText(unsigned int a_uMinor)
{
    qCEntityCpntQuadDirTwoSpeedAnimaticSettings* const p = NewSettings<qCEntityCpntQuadDirTwoSpeedAnimaticSettings>();
    p->m_oCpntId.SetName("Two"_qs);
    p->m_fAngleSpeed = 3.5f;
    p->m_fRatioBlendTime = 0.5f;
    p->m_fBlendDuration = 0.25f;
    for (unsigned int u = 0; u < 8; ++u)
        p->m_aoAnims[u] = qCTResourceRef<qCAnimation>("Anims"_qs, qCTStr<char>(("A" + std::to_string(u) + ".qanm").c_str()));
    std::string const s = SavedText(p);
    if (a_uMinor == 2)
        return Replace(DropLastFloats(s, 2), "[263234796](1.3)", "[263234796](1.2)");
    qSQuadDirCuts const o = CutQuadDirText(s, 3);
    std::string sRest = o.m_sTail.substr(std::string("b|=1\nf|=3.5\n").size());   // ratio time, array, reserved
    std::string const sRatioTime = sRest.substr(0, sRest.find('\n') + 1);
    std::string const sArray = DropLastFloats(sRest.substr(sRatioTime.size()), 2);
    std::string sBody = o.m_sHead + "=C5\n{\ns|=Body\ns|=\n}\n=C5\n{\ns|=Player\ns|=\n}\n" + o.m_asPickers[0] + o.m_asPickers[1]
                        + o.m_asPickers[2] + "f|=0.25\nb|=1\nf|=3.5\n";
    if (a_uMinor == 1)
        sBody += sRatioTime;
    sBody += sArray.substr(0, sArray.rfind("}\n")) + o.m_sCinematic + "}\n";
    std::string sOld = Replace(sBody, "qCEntityCpntQuadDirTwoSpeedAnimaticSettings[263234796](1.3)<[264351039]",
                               "qCEntityCpntQuadDirTwoSpeedAnimaticSettings[263234796](1." + std::to_string(a_uMinor) + ")<[262770537]");
    return RemoveClass(sOld, 1);
}
// A single animatic of minor 2, 3 or 4, cut from the current text: minor 4
// lacks the root-motion scale, 3 the extraction flag too, 2 the alternate too.
inline std::string OlderSingleCutText(unsigned int a_uMinor)
{
    qCEntityCpntAnimaticSettings* const p = NewSettings<qCEntityCpntAnimaticSettings>();
    p->m_oCpntId.SetName("Walk"_qs);
    p->m_bExtractRootMotion = true;
    p->m_fRootMotionScale = 0.5f;
    p->m_fPlaySpeed = 2.0f;
    p->m_oAlternateAnimation = qCTResourceRef<qCAnimation>("Anims"_qs, "Alt.qanm"_qs);
    std::string s = SavedText(p);
    size_t const uFlag = s.find("b|=1\nf|=0.5\nf|=2\n");
    if (a_uMinor <= 2)
        s = s.substr(0, s.find("=C7\n", uFlag)) + "}\n";
    s = s.substr(0, uFlag) + (a_uMinor == 4 ? "b|=1\nf|=2\n" : "f|=2\n") + s.substr(uFlag + 17);
    return Replace(s, "[262773781](1.5)", "[262773781](1." + std::to_string(a_uMinor) + ")");
}
} // namespace qEntityAnimationTexts
