// The game engine's plain 2D billboards shown during play: every frame the
// enabled untextured billboards of the 2D manager's back scene, then of its
// main scene, become colour quads drawn by one full-screen window of the game
// UI layer "InGame" (under the black bands and the HUD). It reads the game
// engine's scenes and never changes them. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec2.h"

class CKSrvCinematic;
class CManager2d;
class CScene2d;
class IKNode2d;
class qCUIWindow;
class qCZ4Game;

class qCZ4Billboard2dMirror
{
public:
    // One billboard's rectangle in 2D units (x 0 at the left to 1 at the
    // right, y 0 at the bottom to 1 at the top) and its colour, alpha included.
    struct qSQuad
    {
        qCVec2 m_vMin;
        qCVec2 m_vMax;
        qCColor m_cColor;
    };

    qCZ4Billboard2dMirror() = default;
    qCZ4Billboard2dMirror(qCZ4Billboard2dMirror const&) = delete;
    qCZ4Billboard2dMirror& operator=(qCZ4Billboard2dMirror const&) = delete;
    ~qCZ4Billboard2dMirror();                               // destroys the window if still there

    bool Create(qCZ4Game& a_roGame);                        // false, nothing built, without the game's desktop
    void Update();                                          // from the game engine's 2D manager; none: no quads
    // The cinematic service names the band billboards left out; null: none.
    void Update(CManager2d const* a_pManager, CKSrvCinematic const* a_pCinematic);
    void Destroy();
    bool IsCreated() const { return m_pWindow != nullptr; }

    qCTVector<qSQuad> const& GetQuads() const { return m_vQuads; }   // this frame's, in drawing order
    qCUIWindow* GetWindow() const { return m_pWindow; }

private:
    void _AddScene(CScene2d const* a_pScene, CKSrvCinematic const* a_pCinematic);
    // Enabled, exactly a billboard, untextured, and not one of the cinematic
    // service's two bands (the play state's band window stands for them).
    static bool _IsMirrored(IKNode2d const& a_roNode, CKSrvCinematic const* a_pCinematic);

    qCUIWindow* m_pWindow = nullptr;
    qCTVector<qSQuad> m_vQuads;
};
