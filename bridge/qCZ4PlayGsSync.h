// The play state's copy of the game engine's world into the general engine,
// once per stepped frame on the main thread: the game engine's camera into
// the game's main camera and the 3D-sound listener, and every scene leaf into
// the graph node of its leaf data (transform, visibility, bones, light-box
// lights). Reads the game engine, never changes it beyond the leaves'
// light-refresh flags. Not re-entrant: the light work data is file-scope.
#pragma once

struct CMatrix34;
class CNode;
class CSGLeaf;
class qCMatrix4;
class qCZ4NodeAdditionnalData;
class qI3dGraphNode;

// The three axes and the position into the rows; the fourth column (0, 0, 0, 1).
void ConvertCMatrix34TooCMatrix4(CMatrix34 const& a_roIn, qCMatrix4& a_roOut);

class qCZ4PlayGsSync
{
public:
    // What the copy reads of a 16:9 picture: a horizontal field of view is
    // turned into a vertical one with this height over width.
    static constexpr float c_fAspectHeightOverWidth = 0.5625f;
    static constexpr float c_fLookAtDistance = 50.0f;
    // A squared axis length at or below this keeps a leaf's rows as they are.
    static constexpr float c_fMinAxisLength2 = 3e-6f;
    static constexpr unsigned int c_uMaxOverrides = 32;   // lit sub-meshes per model

    qCZ4PlayGsSync() = default;
    qCZ4PlayGsSync(qCZ4PlayGsSync const&) = delete;
    qCZ4PlayGsSync& operator=(qCZ4PlayGsSync const&) = delete;

    // The game engine's main camera into the game's main camera and the
    // audio listener; nothing without a game-engine screen or a game.
    void _SynchronizeCamera();
    // Every leaf under the game engine's renderer root; nothing without one.
    void _SynchronizeSceneGraph();
    // One leaf and, depth first, its children and bone-attached leaves; the
    // graph nodes are only handed down.
    void _SynchronizeSceneGraphRec(qI3dGraphNode& a_roParent, CSGLeaf* a_pLeaf, qI3dGraphNode& a_roRoot);
    // Clones light their first model only; other nodes every model.
    void ApplyLightOnNode(CNode& a_roNode, qCMatrix4 const& a_rm4World);
    // Model m's light configuration from the light boxes around its sampling
    // box; its first 32 overrides point at it.
    void ApplyLightToGeometry(qCZ4NodeAdditionnalData& a_roData, unsigned int a_uModel, qCMatrix4 const& a_rm4World);
    float GetCurrentFOVHeight() const { return m_fFOVHeight; }   // tan of the vertical field of view

    float m_fFOVHeight = 1.0f;

private:
    // The node's lighting with its data already in hand (the copy has it).
    void _LightNode(CNode const& a_roNode, qCZ4NodeAdditionnalData& a_roData, qCMatrix4 const& a_rm4World);
};
