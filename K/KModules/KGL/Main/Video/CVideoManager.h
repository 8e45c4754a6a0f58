// The video manager (13, 39) as the graphics module sees it: made, started
// and ended with the renderer, kept first among its renderable objects, and
// told of messages, starts, stops, pauses and language changes. Its videos
// come later; the class is not registered yet.
#pragma once

#include "K/KModules/KGL/Main/IRendableObject.h"

class CKUErrorReporting;

class CVideoManager : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 39);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 39; }
    unsigned GetSerializationFlags() const override { return 0; }
    void Render(IKTime*) override {}

    virtual void InitializeManager() {}
    virtual void DestroyManager() {}
    virtual void InitializeVideoModule() {}
    virtual void Start() {}
    virtual void Stop() {}
    virtual void Pause() {}
    virtual void Resume() {}
    virtual void UpdateLocalizedData(bool, CKUErrorReporting*) {}
};
