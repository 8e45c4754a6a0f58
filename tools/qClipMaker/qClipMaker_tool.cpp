// Makes an Ogg Theora clip of numbered pictures.
//   qClipMaker <out.ogv> [frames WxH] [fps] [pictures] [420|422|444] [vorbis]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/qClipMaker/qClipEncoder.h"

// Maps arguments by position onto one options object for qClipWrite, so a later one needs those
// before it; exits 2 without an output name, 1 when writing fails.
int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc < 2)
    {
        std::fprintf(stderr, "usage: qClipMaker <out.ogv> [WxH] [fps] [pictures] [420|422|444] [vorbis]\n");
        return 2;
    }
    qSClipOptions o;
    // Given 320x240, frame and picture both become 320 by 240 at offset 0, so the picture fills
    // the frame.
    if (a_iArgc > 2 && std::sscanf(a_aszArgv[2], "%ux%u", &o.m_uFrameWidth, &o.m_uFrameHeight) == 2)
    {
        o.m_uPicWidth = o.m_uFrameWidth;
        o.m_uPicHeight = o.m_uFrameHeight;
        o.m_uPicX = o.m_uPicY = 0;
    }
    if (a_iArgc > 3)
        o.m_uFps = unsigned(std::atoi(a_aszArgv[3]));
    if (a_iArgc > 4)
        o.m_uPictures = unsigned(std::atoi(a_aszArgv[4]));
    if (a_iArgc > 5)
        o.m_uChroma = unsigned(std::atoi(a_aszArgv[5]));
    // Assigned either way: only the exact lower-case word turns this on.
    o.m_bVorbis = a_iArgc > 6 && std::strcmp(a_aszArgv[6], "vorbis") == 0;
    if (!qClipWrite(a_aszArgv[1], o))
    {
        std::fprintf(stderr, "qClipMaker: cannot write %s\n", a_aszArgv[1]);
        return 1;
    }
    return 0;
}
