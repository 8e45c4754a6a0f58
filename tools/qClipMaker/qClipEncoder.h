// Writes Ogg Theora clips of generated pictures: by default picture i shows
// its index as eight black-or-white bands (bit 7 first, from the top) on the
// left half and a colour ramp on the right half, or the caller draws each
// picture; in 4:2:0, 4:2:2 or 4:4:4, optionally with a Vorbis tone or chord.
// Also audio-only Ogg Vorbis files of a chord. Tools and tests only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Fills picture a_uIndex as full-frame Y, Cb, Cr planes, already sized for
// the frame and the chroma layout (chroma planes at their own resolution).
using qFClipPicture = std::function<void(unsigned int a_uIndex, std::vector<uint8_t>& a_rvY, std::vector<uint8_t>& a_rvCb,
                                         std::vector<uint8_t>& a_rvCr)>;

struct qSClipOptions
{
    unsigned int m_uFrameWidth = 80, m_uFrameHeight = 48;        // multiples of 16
    unsigned int m_uPicWidth = 74, m_uPicHeight = 44, m_uPicX = 2, m_uPicY = 2;
    unsigned int m_uFps = 25;
    unsigned int m_uPictures = 50;
    unsigned int m_uChroma = 420;                                 // 420, 422 or 444
    bool m_bVorbis = false;
    std::vector<float> m_vfToneHz = {440.0f};                     // the Vorbis stream's notes, summed
    float m_fToneSeconds = 1.0f;
    qFClipPicture m_fPicture;                                     // empty: the numbered bands
};

// The picture of that index as full-frame Y, Cb, Cr planes (chroma planes
// at the layout's resolution).
void qClipMakePicture(qSClipOptions const& a_roOptions, unsigned int a_uIndex, std::vector<uint8_t>& a_rvY,
                      std::vector<uint8_t>& a_rvCb, std::vector<uint8_t>& a_rvCr);
// False when the encoder refuses the options or the file cannot be written.
bool qClipWrite(std::string const& a_sPath, qSClipOptions const& a_roOptions);
// An Ogg Vorbis file alone: the notes summed (mono, 22050 Hz) for that long,
// faded in and out over 10 ms. False on no note, no length or a write failure.
bool qClipWriteAudio(std::string const& a_sPath, std::vector<float> const& a_vfToneHz, float a_fSeconds);
// The index the bands of an RGBA picture (display rectangle at its offset,
// rows of a_uStride pixels) show: each band's middle pixel, dark or light.
unsigned int qClipReadIndex(uint8_t const* a_pRgba, unsigned int a_uStride, qSClipOptions const& a_roOptions);
