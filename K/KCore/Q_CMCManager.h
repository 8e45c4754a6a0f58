// This platform's memory-card manager: a card that is always present,
// formatted and valid, needs no free space, holds no project and opens no
// file, so every save reports that nothing could be written.
#pragma once

#include <cstring>

#include "K/KCore/CIMCManager.h"

class CMCManager : public CIMCManager
{
public:
    bool SetPrefixFileName(char const* a_szName) override
    {
        std::strncpy(m_szPrefixFileName, a_szName ? a_szName : "", sizeof m_szPrefixFileName - 1);
        return true;
    }
    bool CardRemovedDuringProccess() override { return false; }
    bool CheckStillNoCardInserted() override { return false; }
    bool CheckStillCardInserted() override { return true; }
    unsigned GetAvailableSpace() override { return 0; }
    bool HardInitData() override { return true; }
    bool HardInit() override { return true; }
    bool HardEnd() override { return true; }
    int HardCheckSlots() override { return 1; }
    bool HardHasValidSlot() override { return true; }
    bool HardCheckFormat() override { return true; }
    bool HardCheckFreeSpace(unsigned a_uSize) override { return GetAvailableSpace() <= a_uSize; }
    bool HardEndSlot() override { return true; }
    bool HardCreateProject() override { return true; }
    bool HardDeleteProject() override { return true; }
    bool HardProjectExist() override { return false; }
    bool HardFormat() override { return true; }
    bool HardUnFormat() override { return true; }
    IKFile* HardOpenFile(char const*, IKFile::EOpenFlags, IKFile::EInternalOpenMode, int) override { return nullptr; }
    int HardCloseFile(IKFile*) override { return 0; }
};
