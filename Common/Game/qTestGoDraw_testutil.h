// A short form of what a test object drew through the recording back end:
// each primitive as its kind and logged colour (circles and spheres with their
// radius), runs of equal ones counted, e.g. "Circle r1 c(0 0 1 1) x2; Line c(1 0 0 1)".
#pragma once

#include <string>

#include "Common/Math/qImRenderer_testutil.h"

inline std::string qTestDrawSummary(qCRecordingImRenderer const& a_roRenderer, size_t a_uFirst = 0)
{
    std::string s, sPrevious;
    unsigned int uRun = 0;
    auto const Flush = [&]() {
        if (uRun)
            s += (s.empty() ? "" : "; ") + sPrevious + (uRun > 1 ? " x" + std::to_string(uRun) : "");
    };
    for (size_t u = a_uFirst; u < a_roRenderer.m_vDrawn.size(); ++u)
    {
        std::string const& rsLine = a_roRenderer.m_vDrawn[u].m_sLine;
        std::string sItem = rsLine.substr(0, rsLine.find(' '));
        if (sItem == "Circle" || sItem == "Sphere")
        {
            size_t const uRadius = rsLine.find(" r");
            sItem += rsLine.substr(uRadius, rsLine.find(' ', uRadius + 1) - uRadius);
        }
        // The colour drawn with, as logged: a width-and-colour line's own, not its options'.
        size_t const uColour = rsLine.find(" c(");
        if (uColour != std::string::npos)
            sItem += rsLine.substr(uColour, rsLine.find(')', uColour) + 1 - uColour);
        if (sItem == sPrevious)
        {
            ++uRun;
            continue;
        }
        Flush();
        sPrevious = sItem;
        uRun = 1;
    }
    Flush();
    return s;
}
