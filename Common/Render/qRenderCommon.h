// Shared pieces of the render core: editor icon textures of reflected items,
// the corners of a rectangle as texture coordinates and the names of the
// common material uniforms.
#pragma once

#include "Common/Kernel/qString.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Render/qTexture.h"

class qIMetaItem;
class qCFloatRect;
class qCVec2;

extern qCTStr<char> const g_uShaderUserPrefix;     // "u_": a user parameter shown in materials
extern qCTStr<char> const c_uDiffuseVxColor;       // "u_DiffuseVxColor"
extern qCTStr<char> const c_uDiffuseTexture;       // "u_diffuse"

// The item's icon texture of that type (any type past red is the normal one).
// A class falls back on its super classes' icon data, any other item has only
// its own. Null without icon data or picture.
qCTexture* qGetMetaItemIconTexture(qIMetaItem const& a_roItem, qEMetaIconType::Type a_eType);
// The same into a_rpOut; false, a_rpOut untouched, without icon data.
bool qGetMetaItemIconTexture(qCTResourcePtr<qCTexture>& a_rpOut, qIMetaItem const& a_roItem,
                             qEMetaIconType::Type a_eType);

// (x, y + h), (x + w, y + h), (x + w, y), (x, y) into a_pUvs[0..3].
void qComputeUvs(qCFloatRect const& a_roRect, qCVec2* a_pUvs);
