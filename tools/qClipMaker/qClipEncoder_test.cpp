// The clip encoder's own checks: a caller's picture source is asked for every
// picture in order with planes of the frame's size, chords go into audio-only
// Ogg files as long as asked, and what cannot be written fails cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/qClipMaker/qClipEncoder.h"

namespace
{
// The process id keeps test programs running at the same time off each other's files.
std::string _qClipTestPath(char const* a_szName)
{
    return (std::filesystem::temp_directory_path() / ("qClipEncoder_test_" + std::to_string(::getpid()) + "_" + a_szName)).string();
}

// A file that cannot be opened reads as an empty string, so the content checks fail on it.
std::string _qClipTestRead(std::string const& a_sPath)
{
    std::ifstream o(a_sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>());
}
} // namespace

TEST(qClipEncoder, ACallersPictureSourceIsAskedForEveryPictureWithFramePlanes)
{
    qSClipOptions o;
    o.m_uFrameWidth = 64;
    o.m_uFrameHeight = 48;
    o.m_uPicWidth = 64;
    // A picture 40 rows high, 4 rows down in a frame of 48, shows that the planes follow the frame
    // and not the visible part.
    o.m_uPicHeight = 40;
    o.m_uPicX = 0;
    o.m_uPicY = 4;
    o.m_uPictures = 7;
    std::vector<unsigned int> vuAsked;
    std::vector<bool> vbSized;
    o.m_fPicture = [&](unsigned int a_u, std::vector<uint8_t>& a_rvY, std::vector<uint8_t>& a_rvCb, std::vector<uint8_t>& a_rvCr) {
        vuAsked.push_back(a_u);
        // Sizes are noted before drawing. The layout is the default 4:2:0, so chroma is half of
        // 64x48 each way, 32x24.
        vbSized.push_back(a_rvY.size() == 64u * 48u && a_rvCb.size() == 32u * 24u && a_rvCr.size() == 32u * 24u);
        // Refilling at the same size keeps the planes acceptable to the writer; luma rises from 16
        // to 196 over the seven pictures.
        a_rvY.assign(a_rvY.size(), uint8_t(16 + 30 * a_u));
    };
    std::string const sPath = _qClipTestPath("source.ogv");
    ASSERT_TRUE(qClipWrite(sPath, o));
    EXPECT_EQ(vuAsked, (std::vector<unsigned int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(vbSized, std::vector<bool>(7, true));
    std::string const s = _qClipTestRead(sPath);
    // Every Ogg page starts with these four letters.
    EXPECT_EQ(s.substr(0, 4), "OggS");
    EXPECT_NE(s.find("theora"), std::string::npos);
    EXPECT_EQ(s.find("vorbis"), std::string::npos) << "no sound was asked for";
    std::filesystem::remove(sPath);
}

TEST(qClipEncoder, AChordGoesAloneIntoAnOggFileAsLongAsAsked)
{
    std::string const sShort = _qClipTestPath("short.ogg"), sLong = _qClipTestPath("long.ogg");
    ASSERT_TRUE(qClipWriteAudio(sShort, {220.0f, 277.18f, 329.63f}, 0.5f));
    ASSERT_TRUE(qClipWriteAudio(sLong, {220.0f, 277.18f, 329.63f}, 4.0f));
    std::string const a = _qClipTestRead(sShort), b = _qClipTestRead(sLong);
    EXPECT_EQ(a.substr(0, 4), "OggS");
    EXPECT_NE(a.find("vorbis"), std::string::npos);
    EXPECT_EQ(a.find("theora"), std::string::npos);
    // Only twice the size is asked for eight times the length, because both files carry the same
    // headers and the bitrate varies.
    EXPECT_GT(b.size(), a.size() * 2) << "eight times the sound";
    // The same notes give the same bytes.
    ASSERT_TRUE(qClipWriteAudio(sLong, {220.0f, 277.18f, 329.63f}, 0.5f));
    // This holds because the stream's serial number is fixed, and because writing to the existing
    // longer file truncates it first.
    EXPECT_EQ(_qClipTestRead(sLong), a);
    std::filesystem::remove(sShort);
    std::filesystem::remove(sLong);
}

TEST(qClipEncoder, WhatCannotBeWrittenFailsCleanly)
{
    std::string const sNowhere = _qClipTestPath("no/such/folder/x");
    qSClipOptions oShrinking;
    oShrinking.m_fPicture = [](unsigned int, std::vector<uint8_t>& a_rvY, std::vector<uint8_t>&, std::vector<uint8_t>&) {
        a_rvY.resize(a_rvY.size() / 2);   // the encoder would read past it
    };
    std::string const sShrinking = _qClipTestPath("shrinking.ogv");
    EXPECT_FALSE(qClipWrite(sShrinking, oShrinking));
    // The file is opened before the first picture is asked for, so the failed clip leaves one
    // behind to remove.
    std::filesystem::remove(sShrinking);
    // The default options are valid, which leaves the missing folder as the only cause of failure.
    EXPECT_FALSE(qClipWrite(sNowhere + ".ogv", qSClipOptions()));
    struct
    {
        char const* m_szWhat;
        std::string m_sPath;
        std::vector<float> m_vfHz;
        float m_fSeconds;
    } const aCases[] = {
        {"no note", _qClipTestPath("none.ogg"), {}, 1.0f},
        {"no length", _qClipTestPath("empty.ogg"), {440.0f}, 0.0f},
        {"a negative length", _qClipTestPath("negative.ogg"), {440.0f}, -1.0f},
        {"no folder", sNowhere + ".ogg", {440.0f}, 1.0f},
    };
    for (auto const& ro : aCases)
    {
        EXPECT_FALSE(qClipWriteAudio(ro.m_sPath, ro.m_vfHz, ro.m_fSeconds)) << ro.m_szWhat;
        // Bad notes and lengths are turned down before the file is opened, so not even an empty
        // file may appear.
        EXPECT_FALSE(std::filesystem::exists(ro.m_sPath)) << ro.m_szWhat;
    }
}
