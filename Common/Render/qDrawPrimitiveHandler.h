// The interface through which 3D objects hand their draw primitives to a view
// layer's collection. The handler copies each primitive it takes.
#pragma once

#include "Common/Render/qDrawPrimitive.h"

class qCCamera;
class qCMaterial;
class qIRenderCuller;

class qIDrawPrimitiveHandler
{
public:
    virtual ~qIDrawPrimitiveHandler() = default;
    virtual bool _InsertPrimitive(qCDrawPrimitive const& a_roPrimitive) = 0;   // true when a pass took it
    virtual qCRenderLightConfig const* GetLightConfig() const = 0;
    virtual qCMaterial* GetErrorMaterial() const = 0;
    virtual qCCamera const* GetCamera() const = 0;
    virtual qIRenderCuller const* GetCuller() const = 0;

    bool InsertPrimitive(qCDrawPrimitive const& a_roPrimitive) { return _InsertPrimitive(a_roPrimitive); }
};
