// The sample camera of level 0: names shared by the camera builder and the
// tests that read what it wrote, and the level's camera objects that the
// world's level writer takes in.
#pragma once

#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"

class IKSerializable;

namespace qContentCameraSectors
{
// Where the stand-in target (the camera service's default target, a plain
// node of the common sector) starts, and the floor-wide first sector's camera.
inline constexpr float c_afTargetStart[3] = {0.0f, 0.0f, 8.0f};
inline constexpr float c_afOverviewPosition[3] = {0.0f, 6.0f, 12.0f};
inline constexpr float c_afOverviewTarget[3] = {0.0f, 0.5f, 0.0f};

// The second sector over the props: x and z bounds (y from -5 to 10). Its
// two tracks: the passive path track on a spline 3.5 above the props along
// x from -6 to 6 at z = -1, and the fix track at the floor's far corner.
inline constexpr float c_afPropsMin[2] = {-7.0f, -7.0f};  // x, z
inline constexpr float c_afPropsMax[2] = {7.0f, 5.0f};
inline constexpr float c_fSplineHeight = 3.5f;
inline constexpr float c_fSplineZ = -1.0f;
inline constexpr float c_fSplineHalfLength = 6.0f;
inline constexpr float c_afFarCorner[3] = {9.0f, 5.0f, -9.0f};

// Level 0's camera: the camera service's record (one sector mode: the props
// sector, then the floor-wide one), the two sectors, the three tracks (the
// overview's fixed camera, the passive path track, the fix track), the
// spline, and the stand-in target node. The objects live as long as this.
class CLevelCameras
{
public:
    CLevelCameras(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextSibling);
    ~CLevelCameras();
    CLevelCameras(CLevelCameras const&) = delete;
    CLevelCameras& operator=(CLevelCameras const&) = delete;

    IKSerializable* TargetNode() const;  // first under the common sector's root, before a_pNextSibling
    IKSerializable* Service() const;     // for the level's list of running services
    IKSerializable* FixTrack() const;    // the far corner's fix track
    // Adds the target to the level's node class (11, 3) and the camera classes to the list.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentCameraSectors
