// The optimiser over a scene-library geometry: the adapter that shows an
// LpGeometry to the welding core, and the pass that rewrites the geometry
// with the welded vertices, re-indexed triangles, a rebuilt skin and merged
// materials.
#pragma once

#include <vector>

#include "K/KModules/KGL/Geometry/ZQBGeometryOptimize.h"

struct LpGeometry;

class CGeoToOptimLW : public IGeoToOptim
{
public:
    explicit CGeoToOptimLW(LpGeometry* a_pGeometry);

    int GetNumVert() override;
    int GetNumKeyFrames() override;
    float const* GetVxNormals(int a_iKeyFrame) override;
    float const* GetVxPositions(int a_iKeyFrame) override;
    float const* GetVxUVs(int a_iSet) override;  // the first set only
    uint8_t const* GetVxColors(int a_iSet) override;  // the pre-light colours
    float const* GetVxWeights() override;
    uint8_t const* GetVxBonesIds() override;  // copied once from the skin's packed indices
    int const* GetVxMaterialIds() override { return nullptr; }
    int GetMaterialCount() override { return 1; }

private:
    LpGeometry* m_pGeometry;
    std::vector<uint8_t> m_BonesIds;
};

// Null when the geometry is null or the weld fails; else the geometry.
LpGeometry* ZQBGeometryOptimizeLW(LpGeometry* a_pGeometry, CGeometryOptimOption& a_rOption,
                                  CGeometryOptimResultInfo& a_rResult);
