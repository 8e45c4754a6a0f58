// Hanging a node under the common sector root (the branch of the yellow pages
// under which objects not tied to a loaded sector hang) where it stands in
// the world: a hero's node taken off a machine, a volume given back by its
// owner. Never creates a root; without one the node is only detached.
#pragma once

class CSGLeaf;

// Detached from its parent and attached under the common sector root, its
// former world matrix becoming its local one (the root does not move). False,
// the node left detached, when there is no root; false for a null node.
bool KAttachToRootNode(CSGLeaf* a_pLeaf);
