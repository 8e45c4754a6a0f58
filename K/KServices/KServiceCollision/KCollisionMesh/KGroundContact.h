// The ground query over the loaded level: the sectors that contain a point
// (the current streamed one, then sector 0), their mesh klusters, then each
// kluster's active grounds highest first; the first ground that accepts the
// point wins. The caller's in-out record carries the last face across frames.
#pragma once

#include <cstdint>

#include "K/KCore/CGround.h"

class CKLevel;
class CKMeshKluster;

// A kluster list from a_pFirst: true when a ground of it gave contact.
bool KGetGroundContactOnKlusterList(CKMeshKluster* a_pFirst, CGroundContactDatasIn const& a_In,
                                    CGroundContactDatasInOut& a_rInOut, CVector3 const& a_vPoint);
// Each point with its record; a record whose sector is gone is reset first.
void KGetGroundContact(CKLevel const* a_pLevel, CGroundContactDatasIn const& a_In, CGroundContactDatasInOut* a_pInOut,
                       CVector3 const* a_pPoints, uint32_t a_u32Count);
