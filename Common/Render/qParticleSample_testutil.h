// Test support (never in the program): the sample particle material of the
// archive "samples" in a temporary resource tree. The source entries go in
// before the scan; after it, qWriteParticleSample (the art cook's own
// writer) writes the cooked texture and material.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Common/Render/qMaterial.h"
#include "Common/Render/qParticleSample.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResource_testutil.h"

// Before the tree under the root is scanned: the source entries the cooked files stand for.
inline void qAddParticleSampleSources(std::filesystem::path const& a_oRoot)
{
    for (char const* sz : {c_szParticleSampleMaterial, c_szParticleSampleTexture})
    {
        std::filesystem::path const oPath = a_oRoot / "samples" / sz;
        std::filesystem::create_directories(oPath.parent_path());
        qCTestFolder::Write(oPath.string(), "x");
    }
}
