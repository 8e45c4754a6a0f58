// The offer the level inputs make to the heroes: each leader standing near
// a point and facing it gets the object as its player's usable object.
#pragma once

struct CVector3;
class IKSerializable;

// Last leader first, player index = leader slot, priority 1. Facing: the
// direction from the leader to the point has a positive dot product with
// the leader's direction, so a leader exactly at the point is never offered.
// Nothing without a game manager or hero group.
void KMecaOfferToFacingLeaders(IKSerializable* a_pObject, CVector3 const& a_vPoint, float a_fDistance);
