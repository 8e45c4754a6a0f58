// Level 0's in-game HUD on the game engine's side: the interface the game
// manager drives (its level record names it), its player with a small 2D
// scene, and its named outgoing messages. Shared by the HUD's builder and
// the tests that read what it wrote.
#pragma once

#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"

class IKSerializable;

namespace qContentHud
{
// The HUD, its player (its Maestro holds one label per message, then the
// stop label), one outgoing message per name the HUD looks up, and the
// potion pie's node (a bare node under the common sector's root: the host
// draws the pie). The objects live as long as this, so the level writer can
// write them; made before the level's scene, it owns the scene library's
// engine the Maestro needs.
class CLevelHud
{
public:
    // a_pCommonRoot: the common sector's root the pie's node hangs under;
    // a_pNextNode: the sibling after it there.
    CLevelHud(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode);
    ~CLevelHud();
    CLevelHud(CLevelHud const&) = delete;
    CLevelHud& operator=(CLevelHud const&) = delete;

    IKSerializable* Hud() const;        // the in-game HUD the game manager names
    IKSerializable* FirstNode() const;  // the pie's node
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentHud
