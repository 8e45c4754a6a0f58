// The scene tests' recorded scripts and reviewed traces: each frame's line
// against the golden file kept beside the test, written anew with
// Q_UPDATE_GOLDENS set. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"

namespace kmeca
{
// One entry a frame from a recorded script of stretches (each m_iFrames
// long): a_OnlyFirst(frame, first) clears on a stretch's later frames what
// happens on its first alone.
template <class TInput, class TOnlyFirst>
std::vector<TInput> ScriptFrames(std::vector<TInput> const& a_Script, TOnlyFirst a_OnlyFirst)
{
    std::vector<TInput> frames;
    for (TInput const& s : a_Script)
    {
        for (int i = 0; i < s.m_iFrames; ++i)
        {
            frames.push_back(s);
            a_OnlyFirst(frames.back(), i == 0);
        }
    }
    return frames;
}

// a_Lines: the frames' lines, each ending in a new line.
inline void ExpectReviewedTrace(std::string const& a_sPath, std::vector<std::string> const& a_Lines)
{
    std::string sTrace;
    for (std::string const& s : a_Lines)
    {
        sTrace += s;
    }
    std::istringstream want(qReferenceText(a_sPath, sTrace));
    std::string sWant;
    for (size_t i = 0; i < a_Lines.size(); ++i)
    {
        ASSERT_TRUE(std::getline(want, sWant)) << a_sPath << " ends before frame " << i
                                               << " (Q_UPDATE_GOLDENS=1 writes it)";
        ASSERT_EQ(sWant + "\n", a_Lines[i]) << "frame " << i;
    }
    EXPECT_FALSE(std::getline(want, sWant)) << a_sPath << " has more frames";
}
}  // namespace kmeca
