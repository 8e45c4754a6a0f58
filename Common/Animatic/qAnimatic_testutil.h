// Test support (never in the program): an animatic's stored text at an older
// minor, made from the current text: an empty event track spliced in before
// the timeline (minors 0-4), then the later fields cut. The text must come
// from an animatic saved with speed 2, the reverse flag and a timeline whose
// classes make seven table entries (one bloc of a class with three bases).
#pragma once

#include <string>

#include "Common/Serialization/qObjectFile_seeds.h"

inline std::string qAnimaticOlderText(std::string const& a_sCurrent, unsigned int a_uMinor)
{
    std::string s = Replace(a_sCurrent, "*Classes=7\n", "*Classes=8\n");
    s = Replace(s, "*Objects=", "*Class7=qCEventTrack[109158001](1.0)<[1941868]\n*Objects=");
    size_t const uRef = s.find("Object=C0\n{\n");
    size_t const uTrack = s.find("\n=C2\n", uRef) + 1;
    s.insert(uTrack, "=C7\n{\n// typeof(_qCVector)\nu|Vector.Length=0\n}\n");
    s = Replace(s, "qCAnimatic[109162378](1.5)", "qCAnimatic[109162378](1." + std::to_string(a_uMinor) + ")");
    if (a_uMinor < 4)
        s = Replace(s, "f|=2\nb|=1\n}", "f|=2\n}");
    if (a_uMinor < 3)
        s = Replace(s, "f|=2\n}", "}");
    if (a_uMinor < 1)
    {
        size_t const uStart = s.find("=C2\n", uRef);
        size_t const uEnd = s.find("\n}\n", uStart);
        s.erase(uStart, uEnd + 3 - uStart);
    }
    return s;
}
