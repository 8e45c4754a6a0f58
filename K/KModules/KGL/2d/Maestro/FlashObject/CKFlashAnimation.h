// A Flash animation: one or more animation instances of the scene, each
// named by a string label ("<base>#<id>"), that the game shows, hides and
// moves to a key frame.
#pragma once

#include <string>

#include "K/KModules/KGL/2d/Maestro/FlashObject/IKFlashObject.h"

struct Lt2dAnim;
struct Lt2dAnimProps;

class CKFlashAnimation : public IKFlashObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 30);  // 1933

    struct SFlashAnimInstanceProp
    {
        Lt2dAnim* m_pAnim = nullptr;
        Lt2dAnimProps* m_pProps = nullptr;
        uint8_t m_u8InstanceId = 255;
        int32_t m_i32LabelIndex = 0xFFFF;
        // Cut to 1023 characters as read; owned apart so that a record's memory
        // stays in proportion to its bytes in the file.
        std::string m_sLabel;
    };

    CKFlashAnimation();
    ~CKFlashAnimation() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKFlashObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 30; }
    void Destroy() override;
    int RecursiveRegistration(ESerializationType a_eType) override { return kflash::RegisterForSaving(this, a_eType); }
    int PostLoad(ESerializationType a_eType) override { return RecursiveRegistration(a_eType); }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the instance count
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void GetRt2dObject(CKFlashObjectList& a_rObjects) override;

    SFlashAnimInstanceProp* AddInstance();  // grows by one; null when memory runs out
    void GetInstanceLabelId(char const* a_szBase, char* a_szOut, int a_iSize) const;  // of the first instance
    static void GetInstanceLabelId(char const* a_szBase, uint8_t a_u8Id, char* a_szOut, int a_iSize);
    void ShowAnimation(bool a_bShow);
    uint32_t GetAnimationCurrentFrameIndex() const;  // 0 without an instance or animation
    uint32_t GetAnimationFrameNb() const;            // 0 without an instance or animation
    void SetAnimationCurrentFrameIndex(uint32_t a_u32Frame, bool a_bPost);
    void ActivateAnimationInterpolation(bool a_bOn);
    SFlashAnimInstanceProp* GetFlashInstanceByInstanceId(uint8_t a_u8Id);

    SFlashAnimInstanceProp* m_pInstances = nullptr;
    uint32_t m_u32Capacity = 1;
    uint32_t m_u32Count = 0;
};
