// The input module's mouse interface: a platform supplies its reader behind it.
#pragma once

struct CKParams;

class IKMouse
{
public:
    virtual ~IKMouse() = default;
    virtual int InitializeData(CKParams*) = 0;
    virtual int Destroy() = 0;
    virtual int InitMouse() = 0;
    virtual int ReadMouse() = 0;
};
