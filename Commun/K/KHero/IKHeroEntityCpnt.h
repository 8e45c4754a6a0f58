// What the hero tells the host's mirror of it: water, shadow and fury looks,
// and the cable car's cross-hair. Set on the hero from outside (the host's
// hero component implements it); null when the hero has no mirror, and the
// hero then tells nobody.
#pragma once

class IKHeroEntityCpnt
{
public:
    virtual ~IKHeroEntityCpnt() = default;
    virtual void SetIsInWater(bool a_bInWater) = 0;
    virtual void UpdateWaterHeight(float a_fHeight) = 0;
    virtual void HideShadow(bool a_bHide) = 0;
    // The three fury looks; a mirror without them ignores them.
    virtual void SetHeroFuryLevel1(bool) {}
    virtual void SetHeroFuryLevel2(bool) {}
    virtual void SetHeroFuryLevel3(bool) {}
    // The cross-hair shown to the rider of a towed cable car; a mirror without it ignores it.
    virtual void ShowTelephericCrossHair(bool) {}
};
